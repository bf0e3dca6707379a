// "AUX RS232 Binary Command": sends up to 80 bytes, entered in a small hex editor, raw to the auxiliary serial port.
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

// The hex editor's own members: the bytes of its fields, the count of bytes it sends, the
// description and the check box. The parameter block changes only when the dialog ends with
// OK. These copies are no stored fields, so no row gives their bindings: the controls take
// their places here.
struct HexEditorBlock {
  uint8_t Bytes[kBytes];  // kNoByte where a field holds no whole byte
  int32_t Length;         // the whole bytes from the first field up to the first field without one
  char Description[40];
  bool ViewInReport;
};

int ClampedLength(int32_t length) { return length < 0 ? 0 : (length > kBytes ? kBytes : length); }

// Fields behind a gap keep their bytes but are not sent: the count ends at the first field
// without both digits (its value alone cannot tell, an erased field and "FF" hold the same).
void CountBytes(kav::dlg::DialogSession& s) {
  int32_t count = 0;
  while (count < kBytes && s.GetText(kCellIds[count]).size() == 2) ++count;
  s.SetWorkingField<int32_t>(offsetof(HexEditorBlock, Length), count);
}

int32_t Counted(const kav::dlg::DialogSession& s) { return s.WorkingField<int32_t>(offsetof(HexEditorBlock, Length)); }

// One row's counted bytes as characters; bytes outside 0x20..0x7F show as blanks.
std::string RowText(const kav::dlg::DialogSession& s, int row) {
  const int counted = Counted(s);
  std::string text;
  for (int i = row * kRowBytes; i < (row + 1) * kRowBytes && i < counted; ++i) {
    const uint8_t value = s.Working()[offsetof(HexEditorBlock, Bytes) + static_cast<size_t>(i)];
    text += (value >= 0x20 && value <= 0x7F) ? static_cast<char>(value) : ' ';
  }
  return text;
}

class myTestItem : public kav::FramedItem<SerialRawParams, SerialRawMeas> {
public:
  myTestItem() : FramedItem(kParamFields, {}, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

  void ConfigureTest(void* initset) override {
    auto* params = static_cast<SerialRawParams*>(initset);
    HexEditorBlock editor{};
    std::memcpy(editor.Bytes, params->Command, sizeof editor.Bytes);
    const int length = ClampedLength(params->CommandLength);
    editor.Length = length;
    kav::CopyToField(editor.Description, kav::FieldText(params->Description, sizeof params->Description));
    editor.ViewInReport = params->ViewInReport != 0;

    kav::dlg::DialogModel model(ModuleHandle, IDD_DIRECT_COMMAND, IDD_DIRECT_COMMAND);
    model.Picture(IDB_TESTER, IDB_TESTER);
    model.Group(IDS_GROUP_COMMAND, IDS_GROUP_COMMAND);
    for (int row = 0; row < kRows; ++row) {
      // Each row on one line: its offset, its sixteen byte fields, its bytes as characters.
      const int y = 20 + 14 * row;
      model.Label(IDC_ROW_LABEL + row, 0, kav::Format("%04X:", row * kRowBytes)).y = y;
      for (int i = row * kRowBytes; i < (row + 1) * kRowBytes; ++i) {
        kav::dlg::Control& cell = model.HexBytes(kCellIds[i], static_cast<long>(offsetof(HexEditorBlock, Bytes)) + i);
        cell.y = y;
        cell.onChange = CountBytes;
        // Byte 0 never, and the next byte to fill is not struck out either.
        cell.struckOut = [i](const kav::dlg::DialogSession& s) { return i > Counted(s); };
      }
      kav::dlg::Control& display =
          model.Derived(kDisplayIds[row], [row](const kav::dlg::DialogSession& s) { return RowText(s, row); });
      display.enabled = [](const kav::dlg::DialogSession&) { return false; };
      display.monospace = true;
      display.y = y;
      display.w = 90;  // sixteen characters and the frame
    }
    // The fields show the bytes that are sent; those behind the count open empty.
    model.onInit = [length](kav::dlg::DialogSession& s) {
      for (int i = length; i < kBytes; ++i) s.SetText(kCellIds[i], "");
    };
    model.Group(IDS_GROUP_DESCRIPTION, IDS_GROUP_DESCRIPTION);
    model.Text(IDC_DESCRIPTION, offsetof(HexEditorBlock, Description), sizeof editor.Description);
    // The report switch stands below the description's frame.
    model.GroupEnd();
    model.Check(IDC_VIEW_IN_REPORT, IDC_VIEW_IN_REPORT, offsetof(HexEditorBlock, ViewInReport));
    model.OkCancel();
    if (kav::dlg::RunDialog(model, &editor, sizeof editor) != kav::IDOK) return;

    // Every field without a whole byte is stored as 255; only the counted bytes are sent.
    std::memcpy(params->Command, editor.Bytes, sizeof params->Command);
    params->CommandLength = editor.Length;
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
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, SerialRawParams, SerialRawMeas)
