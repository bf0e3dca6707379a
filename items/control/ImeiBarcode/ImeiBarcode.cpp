// "Compare IMEI to Scanner": checks the device's signalled IMEI (or its TAC) against a scanned or entered barcode.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"

#include "ImeiBarcodeBlocks.h"
#include "ItemStrings.h"

namespace {

using imeibarcode::CodeFromDialog;
using imeibarcode::CodeFromStart;
using imeibarcode::CompareImei;
using imeibarcode::CompareTac;
using imeibarcode::ImeiMeas;
using imeibarcode::ImeiParams;

// Controls without a text of their own; the picture is no string of the table.
constexpr int IDB_TESTER = 9002;
constexpr int IDC_STATIC = -1;
constexpr int IDC_COMPARE_MODE = 2002;
constexpr int IDC_CODE_SOURCE = 2004;
constexpr int IDC_BARCODE = 7016;
constexpr int IDC_DESCRIPTION = 7017;
constexpr int IDC_TITLE = 7018;
constexpr int IDC_DESCRIPTION_SHOWN = 18000;

constexpr size_t kTacLength = 8;
constexpr size_t kImeiWithoutCheckDigit = 14;
constexpr size_t kImeiLength = 15;

// A missing key reads as 0 or empty.
const kav::Field kParamFields[] = {
    KAV_FIELD(ImeiParams, CompareMode, "Mode", CompareImei),
    KAV_TEXT(ImeiParams, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_TEXT(ImeiParams, InputTitle, "Title", nullptr),
    KAV_FIELD(ImeiParams, CodeSource, "Including Dialog", CodeFromStart),
};
const kav::Field kMeasFields[] = {
    KAV_TEXT(ImeiMeas, ScannedPart, "Scanned IMEI", nullptr),
    KAV_TEXT(ImeiMeas, DevicePart, "Detected Signaled IMEI", nullptr),
    KAV_FLAG(ImeiMeas, CodePassed, "Scanned Code Passed", 0),
    KAV_FIELD(ImeiMeas, CodeState, "Scanned Code Executed", 0),
    KAV_TEXT(ImeiMeas, EnteredCode, "Remark", nullptr),
};

// The input dialog's own member: the code as typed or scanned into it.
struct BarcodeInput {
  char Code[255];
};

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::string Cut(const std::string& text, size_t length) { return text.substr(0, length); }

class myTestItem : public kav::FramedItem<ImeiParams, ImeiMeas> {
public:
  myTestItem() : FramedItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDD_CONFIG);
    model.Picture(IDB_TESTER, IDB_TESTER);
    model.Group(IDC_STATIC, IDS_GROUP_DESCRIPTION);
    model.Text(IDC_DESCRIPTION, KAV_BIND(ImeiParams, Description));
    model.Group(IDC_STATIC, IDS_GROUP_TITLE);
    model.Text(IDC_TITLE, KAV_BIND(ImeiParams, InputTitle));
    model.Radio(IDC_COMPARE_MODE, KAV_BIND(ImeiParams, CompareMode),
                {{IDS_COMPARE_TAC, {}, CompareTac}, {IDS_COMPARE_IMEI, {}, CompareImei}});
    model.Radio(IDC_CODE_SOURCE, KAV_BIND(ImeiParams, CodeSource),
                {{IDS_CODE_AT_START, {}, CodeFromStart}, {IDS_CODE_IN_DIALOG, {}, CodeFromDialog}});
    model.OkCancel();
    kav::dlg::RunDialog(model, initset, sizeof(ImeiParams));
  }

  bool ExecuteTest(void* link, void*) override {
    Use(link);
    if (Link->StepNumber == 0) Link->ItemDone = true;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    if (Link->StepNumber != 0) return true;
    const auto* params = static_cast<const ImeiParams*>(initset);
    auto* meas = static_cast<ImeiMeas*>(measset);

    std::string code;
    if (params->CodeSource == CodeFromDialog) {
      AskForCode(*params, *meas);  // the sequencer thread waits here
      code = kav::FieldText(meas->EnteredCode, sizeof meas->EnteredCode);
    } else {
      // The text lives in the main window's settings; it is copied at once.
      const kav::LRESULT answer = kav::SendToMainWindow(kav::UM_GET_SCANNED_CODE, 0, 0);
      if (answer != 0) code = reinterpret_cast<const char*>(answer);
    }
    std::string device;
    for (char c : Link->MsSerialNumber)
      if (c != '-') device += c;

    if (params->CompareMode == CompareTac) {
      code = Cut(code, kTacLength);
      device = Cut(device, kTacLength);
    } else if (code.size() >= kImeiWithoutCheckDigit) {
      code = Cut(code, kImeiLength);
      device = Cut(device, code.size());
    }
    // Only a check with nothing on either side is invalid. A missing scan or a missing identity
    // alone is a mismatch: an invalid result fails no device at the test end and does not stop
    // the run, and a device that could not be compared must not pass. A code too short for an
    // IMEI is compared as it is, and so fails against the signalled one.
    const bool valid = !code.empty() || !device.empty();

    kav::CopyToField(meas->ScannedPart, code);
    kav::CopyToField(meas->DevicePart, device);
    if (!valid) {
      meas->CodePassed = 0;
      meas->CodeState = kav::kExecutedInvalid;
      ++Link->NanCount;
      return true;
    }
    kav::RecordVerdict(*Link, EqualIgnoringCase(code, device), meas->CodePassed, meas->CodeState);
    return true;
  }
  // Demo mode compares the same way and asks for the code when configured to.
  bool DemoResult(void* link, void* initset, void* measset) override { return EvaluateResult(link, initset, measset); }

  // Drawn at the first call; the second call ends the item's part of the report.
  bool DisplayResult(void* link, void*, void* measset, int part) override {
    Use(link);
    if (part != 0) return true;
    const auto* meas = static_cast<const ImeiMeas*>(measset);
    const std::string entered = kav::FieldText(meas->EnteredCode, sizeof meas->EnteredCode);
    Link->ShowHeaderEntry(ModuleHandle, IDS_BARCODE, entered.c_str());
    Link->ShowSingleLine();
    std::string condition;
    if (meas->CodeState != 0) {
      condition = kav::Format("%s / %s", kav::FieldText(meas->ScannedPart, sizeof meas->ScannedPart).c_str(),
                              kav::FieldText(meas->DevicePart, sizeof meas->DevicePart).c_str());
    }
    Link->ShowTestName(ModuleHandle, IDS_TAC_COMPARE, condition.c_str(), "");
    kav::ShowVerdict(*Link, meas->CodePassed != 0, meas->CodeState);
    Link->ShowSingleLine();
    return false;
  }

private:
  // The input dialog: OK stores the code; "Skip" leaves EnteredCode as it is.
  void AskForCode(const ImeiParams& params, ImeiMeas& meas) {
    const std::string title = kav::FieldText(params.InputTitle, sizeof params.InputTitle);
    kav::dlg::DialogModel model(ModuleHandle, IDD_BARCODE, title.empty() ? IDD_BARCODE : 0, title);
    model.Picture(IDB_TESTER, IDB_TESTER);
    const bool ownDescription = !kav::IsDefaultDescription(ModuleHandle, IDS_DEFAULT_DESCRIPTION, params.Description,
                                                           sizeof params.Description);
    model.Label(IDC_DESCRIPTION_SHOWN, 0,
                ownDescription ? kav::FieldText(params.Description, sizeof params.Description) : "");
    model.Label(IDC_STATIC, IDS_BARCODE);
    // The edit takes no more than 254 characters: a scanner's further keys are lost, as they always were.
    model.Text(IDC_BARCODE, offsetof(BarcodeInput, Code), sizeof(BarcodeInput::Code)).onChange =
        [](kav::dlg::DialogSession& s) {
          const std::string text = s.GetText(IDC_BARCODE);
          if (text.size() > sizeof(BarcodeInput::Code) - 1) s.SetText(IDC_BARCODE, text.substr(0, sizeof(BarcodeInput::Code) - 1));
        };
    model.Button(kav::IDOK, 0, kav::IDOK);
    model.Button(kav::IDCANCEL, IDS_SKIP, kav::IDCANCEL);
    BarcodeInput input{};
    if (kav::dlg::RunDialog(model, &input, sizeof input) == kav::IDOK)
      kav::CopyToField(meas.EnteredCode, kav::FieldText(input.Code, sizeof input.Code));
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, ImeiParams, ImeiMeas)
