// Declarative dialogs: controls bound to fields of a block, drawn by a backend, driven by scripts in tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "kav/Bitmap.h"
#include "kav/Export.h"
#include "kav/FieldType.h"
#include "kav/Module.h"

namespace kav::dlg {

class DialogSession;

enum class ControlKind {
  Label,     // static text
  Group,     // group box (a caption only)
  Picture,   // a bitmap of the module (bitmapId)
  Text,      // text edit bound to a char[size] field; max length size - 1
  Int,       // signed whole-number edit
  UInt,      // unsigned whole-number edit
  Double,    // number edit
  Check,     // check box bound to a bool or integer field (stored 0 or 1)
  Bit,       // check box bound to `mask` bits of an integer word
  Radio,     // radio group: one choice per entry of `choices`; field holds the choice's code
  Combo,     // drop-down list: as Radio
  List,      // list box: as Radio
  Derived,   // read-only text computed from the working block
  HexBytes,  // one byte as two hexadecimal digits, typed field by field (DialogSession::TypeChar)
  Button,    // ends the dialog with `result`, or runs `onClick`
  Page,      // starts a new page (tab); controls after it belong to that page
  Spin,      // up-down control beside a whole-number edit (`buddy`): its arrows step that value by one
  LevelBar,  // vertical bar over a range (min..max): position from `level` or the bound field, colour from `barColor`
  Hex,       // unsigned whole number typed in hexadecimal: at most `digits` digits, at most `max`
  IpAddress, // four parts of 0-255, each bound to a field of `parts`; its text is "a.b.c.d"
  GroupEnd,  // ends a frame: the controls after it belong to the level outside that frame again
};

// Level bar colours are 0x00BBGGRR; kNoBar draws no bar, only the middle line.
constexpr uint32_t kNoBar = 0xFFFFFFFFu;
constexpr uint32_t kDefaultBarColor = 0x00800000u;  // dark blue

// What a level bar shows now: its range, its position (held within a non-empty range) and colour.
struct LevelBarState {
  int32_t lower = 0;
  int32_t upper = 100;
  int32_t position = 0;
  uint32_t color = kDefaultBarColor;
};

// Height in pixels of the filled part of a bar `height` pixels high: the position's share of
// the range, truncated toward zero. An empty range or kNoBar gives no bar (0).
KAV_API int LevelBarFill(const LevelBarState& bar, int height);

// What a byte field (HexBytes) without both of its digits stores: the value of an erased byte.
constexpr uint8_t kNoByte = 0xFF;

// The caret in an edit: the characters [start, end) are selected; start == end is the caret alone, before character start.
struct Caret {
  int start = 0;
  int end = 0;
};

// Why OK was refused by a dialog's own rule: the message shown and the control that takes the focus.
struct Refusal {
  std::string message;
  int focus = 0;  // 0: the focus stays where it is
};

// The stored type of a bound field: the same list the parameter store uses.
using FieldType = ::kav::FieldType;

// Where a control's value lies in the block: offset, stored type and size (a text's bytes, a
// byte grid's count), and the unit conversion between what the control shows and what is
// stored (stored = shown x scale, e.g. 1000 for a field kept in ms and shown in s). Item code
// takes bindings from its field rows (kav::Bind), never by restating offsets and types.
struct Binding {
  long offset = -1;
  FieldType type = FieldType::None;
  int size = 0;
  int64_t scale = 1;
  // The same field shown in units `factor` times larger than it is stored in.
  Binding Scaled(int64_t factor) const {
    Binding b = *this;
    b.scale = factor;
    return b;
  }
};

struct Choice {
  int textId = 0;        // string id in the module (0: use text)
  std::string text;
  int32_t code = 0;      // value stored in the field for this choice
};

struct Control {
  int id = 0;
  ControlKind kind = ControlKind::Label;
  int textId = 0;              // caption from the module's string table (0: use text)
  std::string text;            // literal caption (Windows-1252)
  int bitmapId = 0;            // Picture
  // Binding: byte offset and type of the field in the block; offset < 0 is unbound.
  long offset = -1;
  FieldType type = FieldType::None;
  int size = 0;                // Chars: field size in bytes
  // Int/UInt/Double: stored = shown x scale, computed in 64 bits; an untouched edit keeps
  // the exact stored value (1500 ms shown as 1 s stays 1500 ms).
  int64_t scale = 1;
  bool password = false;       // Text: the backend shows the text masked and never logs it
  bool multiline = false;      // Text: several lines; Return inserts a line break, lines scroll sideways
  bool monospace = false;      // Text, Derived: a fixed-pitch font, so that characters stand in columns
  bool ranged = false;         // Int/UInt/Double: value must lie in [min, max]
  double min = 0, max = 0;     // LevelBar: the bar's range (whole numbers)
  uint32_t mask = 0;           // Bit
  std::vector<Choice> choices; // Radio, Combo, List
  std::string format = "%g";   // Double: how the value is shown; Hex: "%X", or "%0nX" for n digits with leading zeros
  int result = 0;              // Button: end code (IDOK validates and copies back)
  int page = 0;                // set by the model: page the control lies on
  std::function<std::string(const DialogSession&)> derive;  // Derived
  std::function<bool(const DialogSession&)> enabled;        // re-evaluated on every change
  // Re-evaluated on every change like `enabled`. A hidden control takes no input from the
  // user but still takes part in the data exchange.
  std::function<bool(const DialogSession&)> visible;
  std::function<void(DialogSession&)> onClick;              // Button, Check, Radio: extra behaviour
  // Any edit: extra behaviour. The working copy already holds the edit; the handler may
  // change other controls or write fields (SetWorkingField).
  std::function<void(DialogSession&)> onChange;
  // Picture, Button: a picture the item computes (the preview of a chosen file, a drawn
  // icon); when set it replaces bitmapId and is asked again after every change. The
  // backend scales it to the control.
  std::function<Bitmap(const DialogSession&)> image;
  std::function<bool(const DialogSession&)> struckOut;      // drawn in a struck-out font while this says so
  int buddy = 0;               // Spin: id of the Int/UInt edit it steps; a keep box (KeepCheck) and its radio group: each other
  int32_t keepCode = 0;        // a keep box (KeepCheck): what the field holds while it is ticked
  int digits = 0;              // Hex: the most digits the edit takes
  bool emptyKeeps = false;     // Hex: an empty edit on OK leaves the stored value as it is instead of refusing
  // Group: 0 a frame of the dialog (or page); n a frame inside the last frame of nesting n - 1.
  // A frame holds the controls after it up to the next frame of its nesting or less, or up to
  // the end (GroupEnd) of it or of a frame it stands in. GroupEnd: the nesting of the frame it
  // ends, with the frames inside it. DialogModel::Frames() says which frame holds each control.
  int nesting = 0;
  // Hex: a string of the module shown when OK finds the edit empty, a printf format given the
  // maximum (0: the standard message).
  int refusalId = 0;
  std::vector<Binding> parts;  // IpAddress: the four fields, first part first
  // Text: a longer text than the field holds is cut to the field on OK instead of refused, and
  // the edit takes any length.
  bool cut = false;
  // Int, UInt: the edit takes a decimal number and stores it cut toward zero (2.9 stores 2).
  bool fraction = false;
  // Button: stands alone on a row across the whole width of the dialog, below every other
  // control and the row of closing buttons (a prompt's single button, say).
  bool wide = false;
  // Any control: run when it loses the focus to another control or to OK (an edit finished),
  // after its value was taken into the working copy.
  std::function<void(DialogSession&)> onLeave;
  // Button showing a picture: what it does, for its tooltip and screen readers (a string of the
  // module; 0: its caption).
  int tipId = 0;
  // LevelBar: the position, computed from the working copy (unset: the bound field, truncated)
  // and the colour (unset: kDefaultBarColor). Both are asked again after every change.
  std::function<int32_t(const DialogSession&)> level;
  std::function<uint32_t(const DialogSession&)> barColor;
  // Optional layout hint in dialog units (0: automatic). Consecutive controls with the same
  // non-zero y stand side by side in one row of equal cells, in the order declared; a w there
  // is the control's least width.
  int x = 0, y = 0, w = 0, h = 0;
};

// The controls of a model in declaration order. A deque, so that the reference each builder
// call returns stays valid while further controls are declared.
using ControlList = std::deque<Control>;

// A dialog described as data. Build it with the helpers; they return the control
// so that rules can be attached: model.UInt(7010, offsetof(P, Count)).enabled = ...
class KAV_API DialogModel {
public:
  DialogModel(ModuleHandle module, int dialogId, int captionId, std::string caption = {});

  Control& Add(Control control);
  Control& Label(int id, int textId, std::string text = {});
  Control& Group(int id, int textId, std::string text = {});
  Control& Picture(int id, int bitmapId);
  Control& Text(int id, long offset, int size);
  Control& Int(int id, long offset, FieldType type = FieldType::Int32);
  Control& Int(int id, long offset, FieldType type, double min, double max);
  Control& UInt(int id, long offset, FieldType type = FieldType::UInt32);
  Control& UInt(int id, long offset, FieldType type, double min, double max);
  Control& Double(int id, long offset, FieldType type = FieldType::Double);
  Control& Double(int id, long offset, FieldType type, double min, double max);
  Control& Check(int id, int textId, long offset, FieldType type = FieldType::Bool);
  Control& Bit(int id, int textId, long offset, FieldType type, uint32_t mask);
  Control& Radio(int id, long offset, FieldType type, std::vector<Choice> choices);
  Control& Combo(int id, long offset, FieldType type, std::vector<Choice> choices);
  Control& List(int id, long offset, FieldType type, std::vector<Choice> choices);
  Control& Derived(int id, std::function<std::string(const DialogSession&)> derive);
  // A byte field of a hex editor: a field without both digits stores kNoByte.
  Control& HexBytes(int id, long offset);
  Control& Button(int id, int textId, int result, std::string text = {});
  Control& Page(int id, int textId, std::string text = {});
  // Ends the open frame of `nesting` and the frames inside it (-1: the innermost frame open now),
  // so that the controls declared next stand in the frame outside it, or in the dialog (or page)
  // itself. An end with no such frame open ends nothing (traced when a session starts).
  Control& GroupEnd(int nesting = -1);
  // An up-down control that steps the whole-number edit `buddy` within its range.
  Control& Spin(int id, int buddy);
  // A level bar over [lower, upper]; set `level` (and `barColor`) on the control returned,
  // or bind it to a number field whose value is the position.
  Control& LevelBar(int id, int32_t lower = 0, int32_t upper = 100);
  Control& LevelBar(int id, long offset, FieldType type, int32_t lower, int32_t upper);
  // The same controls bound through a field's Binding (offset, type, size and scale from one place).
  Control& Text(int id, const Binding& field);
  Control& Int(int id, const Binding& field);
  Control& Int(int id, const Binding& field, double min, double max);
  Control& UInt(int id, const Binding& field);
  Control& UInt(int id, const Binding& field, double min, double max);
  Control& Double(int id, const Binding& field);
  Control& Double(int id, const Binding& field, double min, double max);
  Control& Check(int id, int textId, const Binding& field);
  Control& Bit(int id, int textId, const Binding& field, uint32_t mask);
  // A radio group, drop-down or list stores its choice's code; in a decimal field the code as a
  // number (a stored value that is no code selects nothing and stays as it is).
  Control& Radio(int id, const Binding& field, std::vector<Choice> choices);
  Control& Combo(int id, const Binding& field, std::vector<Choice> choices);
  Control& List(int id, const Binding& field, std::vector<Choice> choices);
  Control& HexBytes(int id, const Binding& field);  // the byte at the field's offset
  Control& LevelBar(int id, const Binding& field, int32_t lower, int32_t upper);
  // A hexadecimal number edit over an unsigned whole-number field: at most `digits` digits and
  // at most `max`. Typing anything else puts the last good text back; an empty edit refuses OK
  // (with `emptyKeeps` it keeps the stored value).
  Control& Hex(int id, const Binding& field, int digits, uint32_t max);
  // An IP address: four parts of 0-255 bound to four whole-number fields, first part first.
  Control& IpAddress(int id, const Binding& part0, const Binding& part1, const Binding& part2, const Binding& part3);
  // A check box over the radio group `radioId` (declared before it) that makes one stored value
  // with it: ticked, the radio's field holds `keepCode` (keep the setting as it is); clear, the
  // radio's choice. A field holding no choice's code opens ticked, the radio on its first choice.
  Control& KeepCheck(int id, int textId, int radioId, int32_t keepCode);
  // The usual OK (IDOK) and Cancel (IDCANCEL) buttons.
  void OkCancel();
  // Tables (limit tables above all): a row of cells side by side, the label first, then its fields.
  // Row() gives the `y` of a new row, never that of a row declared before it; rows declared one
  // after the other form one table, their cells lined up in columns under the head row. Gap(row)
  // leaves a cell of that row empty: the corner over the row labels, or a column the row has no
  // field in (an upper limit alone stands in the upper column).
  int Row();
  Control& Gap(int row);

  ModuleHandle Module() const { return module_; }
  int DialogId() const { return dialogId_; }
  std::string Caption() const;  // in the current language, Windows-1252
  // A control's caption (textId in the current language, else text; the standard
  // OK and Cancel buttons have theirs) and a choice's text, for backends.
  std::string CaptionOf(const Control& control) const;
  // What a picture button says it does (tipId, else its caption).
  std::string TipOf(const Control& control) const;
  std::string ChoiceText(const Choice& choice) const;
  const ControlList& Controls() const { return controls_; }
  const Control* Find(int id) const;
  // Which frame holds each control, by position in Controls(): the position of the Group, or -1
  // when the control stands in the dialog (or page) itself; for a frame, the frame it stands in.
  // Worked out from the declarations as they are now (a frame's nesting is set after its builder
  // returns): every view of the dialog takes it from one session (DialogSession::FrameAt).
  std::vector<int> Frames() const;
  // Called once when the session starts, after the controls were filled from the block.
  std::function<void(DialogSession&)> onInit;
  // A dialog that closes itself: `autoCloseMs` milliseconds after it opened (0: never)
  // the backend clicks control `autoCloseId`, as a timer of the dialog would.
  uint32_t autoCloseMs = 0;
  int autoCloseId = 0;
  // The colour (0x00BBGGRR) that fills the client area whenever the dialog is painted;
  // none keeps the ordinary background. Asked again after every change.
  std::function<std::optional<uint32_t>(const DialogSession&)> background;
  // Run on OK before the controls are validated and copied back, over the working copy as
  // the controls hold it: a refusal shows its message and keeps the dialog open.
  std::function<std::optional<Refusal>(const DialogSession&)> okGuard;
  // Run on OK after the controls passed validation and were taken into the working copy, before
  // it is copied back: a rule over several fields the dialog applies on its own.
  std::function<void(DialogSession&)> onOk;

private:
  ModuleHandle module_;
  int dialogId_;
  int captionId_;
  std::string caption_;
  int page_ = 0;
  int lastRow_ = 0;
  ControlList controls_;
};

// A running dialog over a block: the controls' current values, the working copy of
// the block, enable states, the focus and the end code. Backends (Qt, the script
// runner) only call these; the block itself changes only when OK passes validation.
class KAV_API DialogSession {
public:
  DialogSession(const DialogModel& model, void* block, size_t blockSize);
  ~DialogSession();

  const DialogModel& Model() const { return model_; }

  // Control values as the user sees them.
  std::string GetText(int id) const;       // edits, Derived, and a choice control's selected text
  void SetText(int id, const std::string& text);
  bool GetCheck(int id) const;
  void SetCheck(int id, bool checked);     // also runs the control's onClick
  int GetSelection(int id) const;          // choice index, -1 for none
  void Select(int id, int index);          // also runs onClick of a Radio
  bool IsEnabled(int id) const;
  bool IsVisible(int id) const;
  // A level bar's range, position and colour (defaults for any other control).
  LevelBarState GetLevelBar(int id) const;
  // By position in Model().Controls(), for backends drawing controls that share an id
  // (static texts often do): the text shown and the enable state.
  std::string GetTextAt(size_t index) const;
  bool IsEnabledAt(size_t index) const;
  bool IsVisibleAt(size_t index) const;
  LevelBarState GetLevelBarAt(size_t index) const;
  // The frame holding control `index` (its position in Controls(), -1 none), as the model's
  // declarations stood when the session started; and the frame (Group) holding the first control
  // with `id`, null when it stands in no frame.
  int FrameAt(size_t index) const { return index < frames_.size() ? frames_[index] : -1; }
  const Control* FrameOf(int id) const;
  void SetEnabled(int id, bool enabled);   // for onInit/onClick handlers; rules still apply
  // Clicks a button: IDOK validates (on failure: message, focus, dialog stays open),
  // IDCANCEL ends at once, any other result ends with it; onClick runs first.
  void Click(int id);
  // Ends the dialog like the buttons do: Ok() validates and copies back.
  bool Ok();
  void Cancel();
  // The keyboard in a byte field (HexBytes), as a hex editor's field takes it. The field takes
  // the focus with the key. A hexadecimal digit is entered in upper case at the caret, over the
  // selection, or over the digit behind the caret when the field is full; any other character
  // is ignored. The second digit of a byte moves the focus on to the next byte field, with the
  // caret at its start; a digit typed at the end of a full field goes into the next field.
  // Backspace erases as in any edit; when it leaves the field empty, the focus moves back to
  // the previous byte field, with the caret at its end. The first and the last byte field (in
  // the order declared, among those that take input) keep the focus.
  void TypeChar(int id, char key);
  void Backspace(int id);
  // The operator puts the focus on control `id` (a click, Tab), or the caret within an edit.
  // The control losing the focus runs its onLeave first; typing into an edit or clicking a
  // control puts the focus on it too.
  void SetFocus(int id);
  void SetCaret(int id, Caret caret);
  Caret GetCaret(int id) const;
  // A click on an arrow of up-down control `id` (or its arrow key): `delta` +1 up, -1
  // down. The buddy edit's value moves by delta, held within the edit's range, and the
  // edit's onChange runs as if the user had typed the new value.
  void Spin(int id, int delta);
  void End(int code);
  // For a button's onClick: runs `sub` (e.g. a limits dialog) over this session's working
  // copy through the dialog host; on IDOK its values become part of the working copy and
  // this dialog's controls show them. The caller's block still changes only on OK here.
  int RunSubDialog(const DialogModel& sub);

  bool Ended() const { return ended_; }
  int Result() const { return result_; }
  // The control that has the focus: the one the operator last typed into or put it on, a byte
  // field's move, or the field a refused OK names (0: none yet).
  int Focus() const { return focus_; }
  // The message of the last failed validation (empty when none).
  const std::string& LastError() const { return lastError_; }
  // Whether a number field's text is a number its kind takes (letters are not); true for every other control.
  // A handler that shows the working copy anew leaves a field without one alone, for OK to refuse.
  bool HoldsNumber(int id) const;
  // Whether the control is drawn struck out now (its struckOut rule over the working copy).
  bool IsStruckOut(int id) const {
    const Control* control = model_.Find(id);
    return control != nullptr && control->struckOut && control->struckOut(*this);
  }

  // The working copy: what the controls would store now (fields whose control text
  // does not parse keep their last good value). Enable rules and derived fields read it.
  const uint8_t* Working() const { return working_.data(); }
  template <class T> T WorkingField(long offset) const {
    T value{};
    std::memcpy(&value, working_.data() + offset, sizeof(T));
    return value;
  }
  // For handlers: writes `size` bytes at `offset` of the working copy (a field no control
  // shows, or one a control shows: that control then shows the new value). Other controls
  // keep what the user typed. Refused (traced) when the bytes lie outside the block.
  void WriteWorking(long offset, const void* data, size_t size);
  template <class T> void SetWorkingField(long offset, T value) { WriteWorking(offset, &value, sizeof(T)); }
  // Called by backends after any change: takes control values into the working copy
  // and re-evaluates enable rules and derived texts.
  void Refresh();
  // Increments on every Refresh, so a backend knows when to redraw.
  unsigned Revision() const { return revision_; }

private:
  struct Value {
    std::string text;
    bool checked = false;
    int selection = -1;
    bool enabled = true;
    bool visible = true;
    bool forcedDisabled = false;
    bool bound = false;      // binding lies inside the block
    std::string shownText;   // number text as last loaded; unchanged means the field keeps its exact value
    double shownValue = 0;   // the exact value behind shownText
    LevelBarState bar;
    Caret caret;             // an edit's caret (kept for byte fields)
    std::string goodText;    // Hex: the last text that was a number within its limits
  };
  bool Exchange(bool validate, int* failedId, std::string* message);
  void LoadFromBlock();
  void LoadControl(size_t index);
  // Whether the control takes a change now: the user's only while it is enabled and shown.
  bool TakesInput(const Value& value) const { return handlerDepth_ > 0 || (value.enabled && value.visible); }
  void UpdateBar(size_t index);
  // values_ is keyed by the control's position; ids map to the first control with that id.
  const Control* ControlOf(int id, Value** value);
  const Control* ControlOf(int id, const Value** value) const;
  bool Store(size_t index, bool validate, std::string* message);
  void AfterUserChange(const Control& control, bool click);
  void UpdateDerived();
  // The byte field next to control `index` in the order declared (step +1 or -1) that takes
  // input now; 0 when there is none.
  int NeighbourByteField(size_t index, int step) const;
  void MoveFocus(int id, Caret caret);
  // The operator moves the focus to control `id`: the one losing it runs its onLeave.
  void Enter(int id);
  // A keep box's radio group and the radio's keep box (null when the control has none).
  const Control* KeepPartner(const Control& control, Value** value);
  const DialogModel& model_;
  void* block_;
  size_t blockSize_;
  std::vector<uint8_t> working_;
  std::map<int, Value> values_;
  bool ended_ = false;
  int result_ = 0;
  int focus_ = 0;
  unsigned revision_ = 0;
  std::string lastError_;
  std::map<int, size_t> index_;
  std::vector<int> frames_;  // DialogModel::Frames() when the session started
  int handlerDepth_ = 0;  // > 0 while onInit/onChange/onClick run: their changes are the program's
};

// Runs `model` over `block` through the installed dialog host; the block changes only
// when the dialog ends with IDOK. Returns the end code (IDCANCEL without a host).
KAV_API int RunDialog(const DialogModel& model, void* block, size_t blockSize);

// The class library's standard validation messages, in the current language (kav::GetLanguage).
// Numbers in them are written as the fields read them, in the "C" form, in either language.
KAV_API std::string MsgEnterInteger();                          // "Please enter an integer."
KAV_API std::string MsgEnterNumber();                           // "Please enter a number."
KAV_API std::string MsgEnterPositiveInteger();                  // "Please enter a positive integer."
KAV_API std::string MsgIntegerRange(double min, double max);    // "Please enter an integer between %1 and %2."
KAV_API std::string MsgNumberRange(double min, double max);     // "Please enter a number between %1 and %2."
KAV_API std::string MsgMaxChars(int count);                     // "Please enter no more than %1 characters."
KAV_API std::string MsgHexRange(uint32_t max);                  // "Please enter a hexadecimal number from 0 to %1."

}  // namespace kav::dlg
