// "Overwrite Report Settings": hands its autosave folder and report settings word to the main window when it runs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/Messages.h"

#include "ItemStrings.h"
#include "ReportOverrideBlocks.h"

namespace {

using reportoverride::ReportOverrideMeas;
using reportoverride::ReportOverrideParams;

// Dialog controls without a text of their own.
constexpr int IDC_PICTURE = 137;
constexpr int IDB_TESTER = 137;
constexpr int IDC_STATIC = -1;

// Bits of the report settings word ("Setting" of "Measurement Report").
enum : uint32_t {
  RepNameSubscriber = 0x2, RepNameSerial = 0x4, RepStopOnFail = 0x8, RepAsText = 0x10, RepAutosave = 0x20,
  RepPrint = 0x40, RepPrintSummary = 0x80, RepPrintFailed = 0x100, RepPrintNoAnnex = 0x200, RepAsXml = 0x400,
  RepAsHtml = 0x800
};

const kav::Field kParamFields[] = {
    KAV_TEXT(ReportOverrideParams, AutoSavePath, "Auto Save Path", nullptr).DefaultText(IDS_DEFAULT_PATH),
    KAV_FIELD(ReportOverrideParams, ReportMode, "Report Mode", 0),
};

// What the dialog edits: the settings word taken apart into its check boxes and two
// choices. Bits the dialog does not know do not survive an OK.
struct ReportSettingsMembers {
  char AutoSavePath[260];
  bool Autosave;
  bool SerialName;
  bool SubscriberName;
  bool Print;
  bool StopOnFail;
  uint8_t reserved[3];
  int32_t FileFormat;    // 0 report file, 1 text, 2 XML, 3 HTML
  int32_t PrintVariant;  // 0 complete, 1 summary, 2 failed tests, 3 without annex
};
// The dialog's controls bind through these rows; the members are no stored block, so
// their keys are never written.
const kav::Field kMemberFields[] = {
    KAV_TEXT(ReportSettingsMembers, AutoSavePath, "Auto Save Path", nullptr),
    KAV_FIELD(ReportSettingsMembers, Autosave, "Autosave", false),
    KAV_FIELD(ReportSettingsMembers, SerialName, "Serial Name", false),
    KAV_FIELD(ReportSettingsMembers, SubscriberName, "Subscriber Name", false),
    KAV_FIELD(ReportSettingsMembers, Print, "Print", false),
    KAV_FIELD(ReportSettingsMembers, StopOnFail, "Stop On Fail", false),
    KAV_FIELD(ReportSettingsMembers, FileFormat, "File Format", 0),
    KAV_FIELD(ReportSettingsMembers, PrintVariant, "Print Variant", 0),
};

ReportSettingsMembers ToMembers(const ReportOverrideParams& p) {
  ReportSettingsMembers m{};
  std::memcpy(m.AutoSavePath, p.AutoSavePath, sizeof m.AutoSavePath);
  m.AutoSavePath[sizeof m.AutoSavePath - 1] = '\0';
  const uint32_t w = p.ReportMode;
  m.Autosave = (w & RepAutosave) != 0;
  m.SerialName = (w & RepNameSerial) != 0;
  m.SubscriberName = (w & RepNameSubscriber) != 0;
  m.Print = (w & RepPrint) != 0;
  m.StopOnFail = (w & RepStopOnFail) != 0;
  // The first format bit found is the format; of the print variants the last one wins.
  m.FileFormat = (w & RepAsText) ? 1 : (w & RepAsXml) ? 2 : (w & RepAsHtml) ? 3 : 0;
  m.PrintVariant = 0;
  if (w & RepPrintSummary) m.PrintVariant = 1;
  if (w & RepPrintFailed) m.PrintVariant = 2;
  if (w & RepPrintNoAnnex) m.PrintVariant = 3;
  return m;
}

void FromMembers(const ReportSettingsMembers& m, ReportOverrideParams& p) {
  kav::CopyText(p.AutoSavePath, sizeof p.AutoSavePath, m.AutoSavePath);
  uint32_t w = 0;
  if (m.StopOnFail) w |= RepStopOnFail;
  if (m.SubscriberName) w |= RepNameSubscriber;
  if (m.SerialName) w |= RepNameSerial;
  if (m.Print) w |= RepPrint;
  if (m.Autosave) w |= RepAutosave;
  static const uint32_t kFormatBits[4] = {0, RepAsText, RepAsXml, RepAsHtml};
  static const uint32_t kVariantBits[4] = {0, RepPrintSummary, RepPrintFailed, RepPrintNoAnnex};
  if (m.FileFormat >= 0 && m.FileFormat < 4) w |= kFormatBits[m.FileFormat];
  if (m.PrintVariant >= 0 && m.PrintVariant < 4) w |= kVariantBits[m.PrintVariant];
  p.ReportMode = w;
}

class myTestItem : public kav::FramedItem<ReportOverrideParams, ReportOverrideMeas> {
public:
  myTestItem() : FramedItem(kParamFields, {}, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    using kav::dlg::Choice;
    using kav::dlg::DialogSession;
    const auto bind = [](const char* key) { return kav::Bind(kMemberFields, key); };
    auto* params = static_cast<ReportOverrideParams*>(initset);
    ReportSettingsMembers members = ToMembers(*params);

    kav::dlg::DialogModel model(ModuleHandle, IDD_REPORT_SETTINGS, IDD_REPORT_SETTINGS);
    model.Picture(IDC_PICTURE, IDB_TESTER);
    model.Label(IDC_STATIC, IDC_AUTOSAVE_PATH);
    model.Text(IDC_AUTOSAVE_PATH, bind("Auto Save Path"));
    auto whileAutosave = [](const DialogSession& s) { return s.GetCheck(IDC_AUTOSAVE); };
    auto whilePrint = [](const DialogSession& s) { return s.GetCheck(IDC_PRINT); };
    model.Group(IDC_STATIC, IDS_GROUP_FILE);
    model.Check(IDC_AUTOSAVE, IDC_AUTOSAVE, bind("Autosave"));
    model.Check(IDC_SERIAL_NAME, IDC_SERIAL_NAME, bind("Serial Name")).enabled = whileAutosave;
    model.Check(IDC_SUBSCRIBER_NAME, IDC_SUBSCRIBER_NAME, bind("Subscriber Name")).enabled = whileAutosave;
    model.Radio(IDC_FORMAT_REPORT, bind("File Format"),
                {Choice{IDC_FORMAT_REPORT, {}, 0}, Choice{IDC_FORMAT_TEXT, {}, 1}, Choice{IDC_FORMAT_XML, {}, 2},
                 Choice{IDC_FORMAT_HTML, {}, 3}})
        .enabled = whileAutosave;
    model.Group(IDC_STATIC, IDS_GROUP_PRINT);
    model.Check(IDC_PRINT, IDC_PRINT, bind("Print"));
    model.Radio(IDC_PRINT_ALL, bind("Print Variant"),
                {Choice{IDC_PRINT_ALL, {}, 0}, Choice{IDC_PRINT_SUMMARY, {}, 1}, Choice{IDC_PRINT_FAILED, {}, 2},
                 Choice{IDC_PRINT_NO_ANNEX, {}, 3}})
        .enabled = whilePrint;
    model.Check(IDC_STOP_ON_FAIL, IDC_STOP_ON_FAIL, bind("Stop On Fail"));
    model.OkCancel();
    if (kav::dlg::RunDialog(model, &members, sizeof members) == kav::IDOK) FromMembers(members, *params);
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    if (Link->StepNumber == 0) {
      const auto* p = static_cast<const ReportOverrideParams*>(initset);
      // A path read from a damaged file may fill its field: the main window gets a terminated copy.
      const std::string path = kav::FieldText(p->AutoSavePath);
      kav::SendToMainWindow(kav::UM_SET_AUTOSAVE_PATH, reinterpret_cast<kav::WPARAM>(path.c_str()), 0);
      kav::SendToMainWindow(kav::UM_SET_REPORT_SETTINGS, p->ReportMode, 0);
      Link->ItemDone = true;
    }
    return true;
  }

  bool EvaluateResult(void* link, void*, void*) override {
    Use(link);
    return true;
  }
  bool DemoResult(void* link, void* initset, void* measset) override { return EvaluateResult(link, initset, measset); }

  bool DisplayResult(void* link, void*, void*, int) override {
    Use(link);
    return true;
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, ReportOverrideParams, ReportOverrideMeas)
