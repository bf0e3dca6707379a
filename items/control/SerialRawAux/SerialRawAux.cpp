// "AUX RS232 Binary Command": sends up to 80 bytes, entered in a small hex editor, raw to the auxiliary serial port.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

#include "ItemStrings.h"
#include "SerialRawAuxBlocks.h"

namespace {

using serialraw::kBytes;
using serialraw::SerialRawMeas;
using serialraw::SerialRawParams;

// Dialog controls without a text of their own.
constexpr int IDB_TESTER = 7001;
constexpr int IDC_DESCRIPTION = 9019;
constexpr int IDC_ROW_LABEL = 9110;  // five labels "0000:" ... "0040:"

constexpr int kRowBytes = 16;
constexpr int kRows = kBytes / kRowBytes;

// The byte fields in byte order, which is also their tab order.
constexpr int kCellIds[kBytes] = {
    9001, 7011, 7012, 7013, 7027, 7028, 7030, 7031, 7032, 7033, 7034, 7035, 7036, 7037, 7038, 7039,
    9002, 7014, 7015, 7016, 7029, 7040, 7041, 7042, 7043, 7044, 7045, 7046, 7047, 7048, 7049, 7050,
    9003, 7017, 7018, 7019, 7051, 7052, 7053, 7054, 7055, 7056, 7057, 7058, 7059, 7060, 7061, 7062,
    9004, 7020, 7021, 7022, 7063, 7064, 7065, 7066, 7067, 7068, 7069, 7070, 7071, 7072, 7073, 7074,
    9005, 7023, 7024, 7025, 7075, 7076, 7077, 7078, 7079, 7080, 7081, 7082, 7083, 7084, 7085, 7086,
};
constexpr int kDisplayIds[kRows] = {9000, 9006, 9007, 9008, 9009};

// LoadDefaults leaves "View in Report" as the block has it.
const kav::Field kParamFields[] = {
    KAV_TEXT(SerialRawParams, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(SerialRawParams, Command, "Command", 0),
    KAV_FIELD(SerialRawParams, CommandLength, "Command Length", 0),
    KAV_FLAG(SerialRawParams, ViewInReport, "View in Report", 0).Keep(),
};

// The hex editor's own members: the text of every byte field, the description and
// the check box. The parameter block changes only when the dialog ends with OK. These
// copies are no stored fields, so no row gives their bindings: the controls take their places here.
struct HexEditorBlock {
  char Cells[kBytes][3];  // at most two characters each
  char Description[40];
  bool ViewInReport;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A byte field is valid when its first two characters are both hexadecimal digits.
bool CellValue(const char* cell, uint8_t* value) {
  const int high = HexDigit(cell[0]);
  const int low = high < 0 ? -1 : HexDigit(cell[1]);
  if (high < 0 || low < 0) return false;
  *value = static_cast<uint8_t>(high * 16 + low);
  return true;
}

// The valid fields from byte 0 up to the first invalid one; fields behind a gap are not sent.
int CountedBytes(const HexEditorBlock& editor) {
  uint8_t value = 0;
  int count = 0;
  while (count < kBytes && CellValue(editor.Cells[count], &value)) ++count;
  return count;
}

int ClampedLength(int32_t length) { return length < 0 ? 0 : (length > kBytes ? kBytes : length); }

// What typing leaves in a byte field: hexadecimal digits only, in upper case, at most two.
std::string TypedCell(const std::string& text) {
  std::string cell;
  for (char c : text) {
    if (HexDigit(c) < 0) continue;
    cell += (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
    if (cell.size() == 2) break;
  }
  return cell;
}

HexEditorBlock Working(const kav::dlg::DialogSession& s) {
  HexEditorBlock editor;
  std::memcpy(&editor, s.Working(), sizeof editor);
  return editor;
}

// One row's counted bytes as characters; bytes outside 0x20..0x7F show as blanks.
std::string RowText(const HexEditorBlock& editor, int row) {
  const int counted = CountedBytes(editor);
  std::string text;
  for (int i = row * kRowBytes; i < (row + 1) * kRowBytes && i < counted; ++i) {
    uint8_t value = 0;
    CellValue(editor.Cells[i], &value);
    text += (value >= 0x20 && value <= 0x7F) ? static_cast<char>(value) : ' ';
  }
  return text;
}

class myTestItem : public kav::TableItem<SerialRawParams, SerialRawMeas> {
public:
  myTestItem() : TableItem(kParamFields, {}) {}
  void GetName(char* buffer, int length) override { kav::CopyItemName(ModuleHandle, IDS_NAME, buffer, length); }

  const char* GetDescription(void* initset) override {
    auto* params = static_cast<SerialRawParams*>(initset);
    return kav::DescriptionForEditor(ModuleHandle, IDS_DEFAULT_DESCRIPTION, params->Description, descriptionCopy_);
  }

  void ConfigureTest(void* initset) override {
    auto* params = static_cast<SerialRawParams*>(initset);
    HexEditorBlock editor{};
    const int length = ClampedLength(params->CommandLength);
    for (int i = 0; i < length; ++i) kav::FormatTo(editor.Cells[i], sizeof editor.Cells[i], "%02X", params->Command[i]);
    kav::CopyToField(editor.Description, kav::FieldText(params->Description, sizeof params->Description));
    editor.ViewInReport = params->ViewInReport != 0;

    kav::dlg::DialogModel model(ModuleHandle, IDD_DIRECT_COMMAND, IDD_DIRECT_COMMAND);
    model.Picture(IDB_TESTER, IDB_TESTER);
    model.Group(IDS_GROUP_COMMAND, IDS_GROUP_COMMAND);
    for (int row = 0; row < kRows; ++row) {
      model.Label(IDC_ROW_LABEL + row, 0, kav::Format("%04X:", row * kRowBytes));
      for (int i = row * kRowBytes; i < (row + 1) * kRowBytes; ++i) {
        const int id = kCellIds[i];
        kav::dlg::Control& cell = model.Text(id, static_cast<long>(offsetof(HexEditorBlock, Cells) + 3 * i), 3);
        cell.onChange = [id](kav::dlg::DialogSession& s) {
          const std::string typed = TypedCell(s.GetText(id));
          if (typed != s.GetText(id)) s.SetText(id, typed);
        };
        // Byte 0 never, and the next byte to fill is not struck out either.
        cell.struckOut = [i](const kav::dlg::DialogSession& s) { return i > CountedBytes(Working(s)); };
      }
      model.Derived(kDisplayIds[row], [row](const kav::dlg::DialogSession& s) { return RowText(Working(s), row); })
          .enabled = [](const kav::dlg::DialogSession&) { return false; };
    }
    model.Group(IDS_GROUP_DESCRIPTION, IDS_GROUP_DESCRIPTION);
    model.Text(IDC_DESCRIPTION, offsetof(HexEditorBlock, Description), sizeof editor.Description);
    model.Check(IDC_VIEW_IN_REPORT, IDC_VIEW_IN_REPORT, offsetof(HexEditorBlock, ViewInReport));
    model.OkCancel();
    if (kav::dlg::RunDialog(model, &editor, sizeof editor) != kav::IDOK) return;

    // Every invalid or empty field is stored as 255; only the counted bytes are sent.
    for (int i = 0; i < kBytes; ++i) {
      uint8_t value = 0;
      params->Command[i] = CellValue(editor.Cells[i], &value) ? value : 0xFF;
    }
    params->CommandLength = CountedBytes(editor);
    kav::CopyToField(params->Description, kav::FieldText(editor.Description, sizeof editor.Description));
    params->ViewInReport = editor.ViewInReport ? 1 : 0;
  }

  // The sequencer turns the hex text into bytes and writes them without waiting.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    if (Link->StepNumber != 0) return true;
    auto* params = static_cast<SerialRawParams*>(initset);
    std::string text;
    const int length = ClampedLength(params->CommandLength);
    for (int i = 0; i < length; ++i) text += kav::Format("%02X", params->Command[i]);
    Link->TransferFlags |= TransferNoAnswer | TransferBinary;
    Link->AuxSerialCommands.push_back(text);
    Link->ItemDone = true;
    return true;
  }

  bool EvaluateResult(void* link, void*, void*) override {
    Use(link);
    return true;
  }
  bool DemoResult(void* link, void* initset, void* measset) override { return EvaluateResult(link, initset, measset); }

  bool DisplayResult(void* link, void* initset, void*, int part) override {
    Use(link);
    const auto* params = static_cast<const SerialRawParams*>(initset);
    if (part == 0)
      kav::ShowDescriptionPart(*Link, ModuleHandle, IDS_DEFAULT_DESCRIPTION, params->ViewInReport != 0,
                               params->Description, sizeof params->Description);
    return true;
  }


private:
  char descriptionCopy_[41] = {};  // GetDescription's text when the field lacks its terminator
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, SerialRawParams, SerialRawMeas)
