// kav_golden: a fixed text dump of one item plug-in (blocks, store, report, dialogs) to hold against its golden file.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/Codepage.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Module.h"

namespace {

using kav::dlg::Control;
using kav::dlg::ControlList;
using kav::dlg::ControlKind;
using kav::dlg::DialogModel;
using kav::dlg::DialogSession;
using kav::dlg::FieldType;
using kav::test::LoadedItem;
using Block = std::vector<uint8_t>;

// Bounds every part loop: an item whose report never ends still gives a finite dump.
constexpr int kMaxParts = 1000;
// How deep buttons that open further dialogs are followed.
constexpr int kMaxDialogDepth = 3;

// Gathers the whole dump in memory as one string, so two dumps can be compared before either is
// written. Line puts the current indent in front of its text once; that fits as long as the text
// holds no line break, and Quote escapes those as control bytes.
class Out {
public:
  void Line(const std::string& text) { text_ += indent_ + text + "\n"; }
  // Takes text that already has its own indents and line ends, such as the finished store part in
  // Dump.
  void Raw(const std::string& text) { text_ += text; }
  void In() { indent_ += "  "; }
  // Takes away the two spaces one In added; at the left margin it stays there rather than wrapping
  // the unsigned size.
  void Back() { indent_.resize(indent_.size() >= 2 ? indent_.size() - 2 : 0); }
  const std::string& Text() const { return text_; }

private:
  std::string text_;
  std::string indent_;
};

// Stored texts are Windows-1252: shown as UTF-8 in quotes, control bytes escaped, so every byte
// of the original stays visible and a changed byte changes the dump. A run of one control byte
// (a filled field without terminator) is written \{count*xNN}, which nothing else writes.
std::string Quote(std::string_view text) {
  std::string plain;
  std::string out = "\"";
  // Ordinary bytes wait in plain and are converted together. Each escape must flush them first, or
  // it would land in front of the text that precedes it.
  auto flush = [&] {
    out += kav::Cp1252ToUtf8(plain);
    plain.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    // Compared as unsigned: where char is signed, bytes from 0x80 up are negative and would pass
    // for control bytes.
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      flush();
      out += '\\';
      out += ch;
    } else if (byte < 0x20 || byte == 0x7F) {
      flush();
      size_t run = 1;
      while (i + run < text.size() && text[i + run] == ch) ++run;
      // Five zero bytes become \{5*x00}. Three are written singly as \x00\x00\x00, because i does
      // not skip ahead and the next two passes count runs of 2 and 1.
      if (run >= 4) {
        out += kav::Format("\\{%zu*x%02X}", run, byte);
        // One less than the run, since the loop's own ++i takes the last step.
        i += run - 1;
      } else {
        out += kav::Format("\\x%02X", byte);
      }
    } else {
      plain += ch;
    }
  }
  flush();
  return out + "\"";
}

// A recorded drawing call: its text part re-quoted, the rest as recorded.
std::string DrawnLine(const std::string& call) {
  const size_t open = call.find('"');
  // The size check keeps the length below from wrapping: with nothing after the opening quote,
  // size - open - 2 would be -1 in an unsigned type.
  if (call.rfind("text ", 0) != 0 || open == std::string::npos || call.size() < open + 2) return call;
  // Takes everything between the first quote and the call's last character as the text, so quotes
  // inside it need no parsing. For text 3,4 "ab" the quote is at 9 and the size is 13, which gives
  // two characters from position 10.
  return call.substr(0, open) + Quote(std::string_view(call).substr(open + 1, call.size() - open - 2));
}

// Sixteen bytes a line with the offset; a run of lines equal to the one before is folded into one
// line that counts them, which keeps every byte's value and place.
void HexDump(Out& out, const Block& block) {
  if (block.empty()) {
    out.Line("(empty)");
    return;
  }
  std::string previous;
  size_t folded = 0;
  // Writes the count of the lines skipped so far, if there are any, and starts counting anew. It
  // has to run before the next differing line is written.
  auto fold = [&] {
    if (folded > 0) out.Line(kav::Format("* %zu more line%s the same", folded, folded == 1 ? "" : "s"));
    folded = 0;
  };
  for (size_t at = 0; at < block.size(); at += 16) {
    std::string bytes;
    for (size_t i = at; i < std::min(block.size(), at + 16); ++i)
      bytes += kav::Format(i == at ? "%02x" : " %02x", block[i]);
    if (bytes == previous && at + 16 < block.size()) {
      ++folded;
      continue;
    }
    fold();
    out.Line(kav::Format("%04zx: ", at) + bytes);
    previous = bytes;
  }
}

// Writes one line when the block equals its reference in both size and bytes, and the full hex
// dump otherwise, so a difference shows up with its offset and value.
void BlockOrSame(Out& out, const std::string& title, const Block& block, const Block& reference,
                 const std::string& referenceName) {
  if (block == reference) {
    out.Line(title + ": same as " + referenceName);
    return;
  }
  out.Line(title + kav::Format(": %zu bytes", block.size()));
  out.In();
  HexDump(out, block);
  out.Back();
}

void Pairs(Out& out, const SubModuleLink& link) {
  // The longer of the two lists counts, so a tag without a value or a value without a tag appears
  // in the dump instead of being dropped.
  const size_t count = std::max(link.ParamTags.size(), link.ParamValues.size());
  out.Line(kav::Format("%zu pairs", count));
  out.In();
  for (size_t i = 0; i < count; ++i) {
    const std::string tag = i < link.ParamTags.size() ? Quote(link.ParamTags[i]) : "(no tag)";
    const std::string value = i < link.ParamValues.size() ? Quote(link.ParamValues[i]) : "(no value)";
    out.Line(tag + " = " + value);
  }
  out.Back();
}

// Pairs as a file gives them back to the item.
void Refill(SubModuleLink& link, const SubModuleLink& saved, bool defaults) {
  link.ClearParams();
  link.ParamDefaults = defaults;
  for (size_t i = 0; i < std::min(saved.ParamTags.size(), saved.ParamValues.size()); ++i)
    link.AddParam(saved.ParamTags[i], saved.ParamValues[i]);
}

// A measurement block of the size the item asks for with these parameters, each byte set to fill.
// A negative size counts as 0; cast directly to size_t it would become a huge allocation.
Block MeasBlock(TestItems* item, Block& params, uint8_t fill) {
  return Block(static_cast<size_t>(std::max(0, item->GetMeasDataSize(params.data()))), fill);
}

// ---------------------------------------------------------------- what does not depend on the language

void Store(Out& out, const LoadedItem& loaded) {
  TestItems* item = loaded.Item();
  Block params = loaded.DefaultParams();
  out.Line(kav::Format("GetInitParamSize: %d", item->GetInitParamSize()));
  out.Line(kav::Format("GetMeasDataSize(defaults): %d", item->GetMeasDataSize(params.data())));
  out.Line(kav::Format("GetMeasDataSize(nullptr): %d", item->GetMeasDataSize(nullptr)));
  out.Line(kav::Format("defaults: %zu bytes", params.size()));
  out.In();
  HexDump(out, params);
  out.Back();

  SubModuleLink saved;
  saved.ClearParams();
  item->SaveParameter(&saved, params.data());
  out.Line("SaveParameter(defaults):");
  out.In();
  Pairs(out, saved);
  out.Back();
  // Loads the same pairs with the ParamDefaults flag off and on, each time into a fresh block, so
  // neither result can hide the other.
  for (bool defaults : {false, true}) {
    SubModuleLink link;
    Refill(link, saved, defaults);
    Block back(params.size(), 0);
    item->LoadParameter(&link, back.data());
    BlockOrSame(out, kav::Format("LoadParameter(zeroed, ParamDefaults %s)", defaults ? "true" : "false"), back, params,
                "defaults");
  }

  // Two fills, because one alone leaves a gap: in the zeroed pass a byte that loading leaves alone
  // looks restored, while in the 0x01 pass it shows as 00.
  for (uint8_t fill : {uint8_t{0x00}, uint8_t{0x01}}) {
    const std::string name = fill == 0 ? "zeroed meas" : "meas of 0x01 bytes";
    Block meas = MeasBlock(item, params, fill);
    // Kept because saving gets a writable pointer; the comparison after the call shows whether the
    // item changed the block it was saving.
    const Block original = meas;
    SubModuleLink link;
    link.ClearParams();
    item->SaveMeasdata(&link, params.data(), meas.data());
    out.Line("SaveMeasdata(defaults, " + name + kav::Format(" of %zu bytes):", meas.size()));
    out.In();
    Pairs(out, link);
    out.Back();
    BlockOrSame(out, "meas after SaveMeasdata", meas, original, "before");
    SubModuleLink back;
    Refill(back, link, true);
    Block loadedMeas(meas.size(), 0);
    item->LoadMeasdata(&back, params.data(), loadedMeas.data());
    BlockOrSame(out, "LoadMeasdata(zeroed, ParamDefaults true)", loadedMeas, original, "the saved block");
  }
}

// ---------------------------------------------------------------- the report

void Report(Out& out, TestItems* item, Block params, Block meas) {
  // One canvas serves both passes: its recorded calls are cleared before each part, but nothing
  // here sets its current line back, so the second pass goes on from where the first left it. The
  // blocks came by value, so what drawing writes into them carries over to the second pass but not
  // to the caller.
  kav::test::RecordingCanvas canvas;
  const struct {
    const char* name;
    bool (TestItems::*draw)(void*, void*, void*, int);
  } passes[] = {{"DisplayResult", &TestItems::DisplayResult}, {"DisplayGraphic", &TestItems::DisplayGraphic}};
  for (const auto& pass : passes) {
    // Parts that draw nothing and leave the line where it was come in long runs (a
    // report walking its tables): one line stands for the run.
    int quietFrom = -1, quietTo = -1, quietLine = 0;
    // Writes the pending run of quiet parts and marks it as done; a quietFrom of -1 means no run
    // is pending, so calling it again does nothing.
    auto flushQuiet = [&] {
      if (quietFrom < 0) return;
      if (quietFrom == quietTo)
        out.Line(kav::Format("%s part %d: more, nothing drawn, line now %d", pass.name, quietFrom, quietLine));
      else
        out.Line(
            kav::Format("%s parts %d..%d: more, nothing drawn, line now %d", pass.name, quietFrom, quietTo, quietLine));
      quietFrom = -1;
    };
    bool ended = false;
    for (int part = 0; part < kMaxParts && !ended; ++part) {
      canvas.surface.Clear();
      // The item draws one part for each call and returns true with its last one.
      ended = (item->*pass.draw)(&canvas.link, params.data(), meas.data(), part);
      std::vector<std::string> drawn;
      // Keeps the calls that put something on the page. A part whose calls are all of other kinds
      // counts as having drawn nothing.
      for (const std::string& call : canvas.surface.Calls())
        if (call.rfind("text ", 0) == 0 || call.rfind("line ", 0) == 0 || call.rfind("rect ", 0) == 0 ||
            call.rfind("fill ", 0) == 0 || call.rfind("bitmap ", 0) == 0)
          drawn.push_back(DrawnLine(call));
      const int line = canvas.link.Canvas.CurrentLine;
      // The last part is written out even if it drew nothing, so the dump shows where the report
      // ended.
      if (!ended && drawn.empty()) {
        if (quietFrom >= 0 && quietLine == line) {
          quietTo = part;
          continue;
        }
        flushQuiet();
        quietFrom = quietTo = part;
        quietLine = line;
        continue;
      }
      // The pending run belongs to earlier parts, so it goes out before this one to keep the dump
      // in part order.
      flushQuiet();
      out.Line(kav::Format("%s part %d: %s, line now %d", pass.name, part, ended ? "last" : "more", line));
      out.In();
      for (const std::string& d : drawn) out.Line(d);
      out.Back();
    }
    // Needed when the loop stops at the part limit in the middle of a quiet run; after a last part
    // nothing is pending.
    flushQuiet();
    if (!ended) out.Line(kav::Format("%s did not end within %d parts", pass.name, kMaxParts));
  }
  canvas.link.Canvas.ReportDC = nullptr;
}

// ---------------------------------------------------------------- configuration dialogs

const char* KindName(ControlKind kind) {
  // Without a default branch, a compiler that checks enum switches can point out a newly added
  // kind; a value outside the list reads "?".
  switch (kind) {
    case ControlKind::Label: return "Label";
    case ControlKind::Group: return "Group";
    case ControlKind::Picture: return "Picture";
    case ControlKind::Text: return "Text";
    case ControlKind::Int: return "Int";
    case ControlKind::UInt: return "UInt";
    case ControlKind::Double: return "Double";
    case ControlKind::Check: return "Check";
    case ControlKind::Bit: return "Bit";
    case ControlKind::Radio: return "Radio";
    case ControlKind::Combo: return "Combo";
    case ControlKind::List: return "List";
    case ControlKind::Derived: return "Derived";
    case ControlKind::HexBytes: return "HexBytes";
    case ControlKind::Button: return "Button";
    case ControlKind::Page: return "Page";
    case ControlKind::Spin: return "Spin";
    case ControlKind::LevelBar: return "LevelBar";
    case ControlKind::Hex: return "Hex";
    case ControlKind::IpAddress: return "IpAddress";
    case ControlKind::GroupEnd: return "GroupEnd";
  }
  return "?";
}

// Words, not the enum's numbers: the list may be reordered or grow without any dialog changing.
// The dialog takes Long and ULong as the 32-bit integers they are and Char as a signed byte, so
// they read as those; members that one version of the list lacks are looked for, never named.
template <class T>
std::string TypeName(T type, int size) {
  // The test for a missing member works because T is a template parameter: inside a template the
  // requires expression yields false, where a fixed type would be a compile error.
  if constexpr (requires { T::Long; }) {
    if (type == T::Long) return "i32";
  }
  if constexpr (requires { T::ULong; }) {
    if (type == T::ULong) return "u32";
  }
  if constexpr (requires { T::Char; }) {
    if (type == T::Char) return "i8";
  }
  const struct {
    T type;
    const char* word;
  } words[] = {{T::None, "none"},  {T::Bool, "bool"}, {T::Int8, "i8"},    {T::UInt8, "u8"},   {T::Int16, "i16"},
               {T::UInt16, "u16"}, {T::Int32, "i32"}, {T::UInt32, "u32"}, {T::Double, "f64"}, {T::Float, "f32"}};
  for (const auto& w : words)
    if (type == w.type) return w.word;
  // The one type whose word carries a size: 32 bytes read as chars[32].
  if (type == T::Chars) return kav::Format("chars[%d]", size);
  // A type without a word falls back to its number, which does change if the list is reordered.
  return kav::Format("type #%d", static_cast<int>(type));
}

// A unit scale between what a control shows and what it stores, where the model has one.
template <class C>
int64_t ScaleOf(const C& control) {
  // Needs the template parameter for the same reason as TypeName: a control type without the
  // member then counts as scale 1, which DumpModel leaves out.
  if constexpr (requires { control.scale; })
    return static_cast<int64_t>(control.scale);
  else
    return 1;
}

// Seventeen significant digits tell any two different doubles apart, so the smallest change of a
// limit changes the dump; 0.1 reads 0.10000000000000001.
std::string Number(double value) { return kav::Format("%.17g", value); }

bool IsChoice(ControlKind kind) {
  return kind == ControlKind::Radio || kind == ControlKind::Combo || kind == ControlKind::List;
}

// What control `index` shows now, where it is more than its caption; a password is never shown,
// only its length. Empty when there is nothing more to say.
std::string StateOf(const DialogSession& session, size_t i) {
  // Each piece of the state begins with a space, so callers can append the result to a word or an
  // index directly. Text, enabled and visible are asked by index, which also works for controls
  // that share an id.
  const DialogModel& model = session.Model();
  const Control& c = model.Controls()[i];
  const std::string shown = session.GetTextAt(i);
  std::string state;
  if (c.password)
    state += kav::Format(" shows %zu characters", shown.size());
  else if (shown != model.CaptionOf(c))
    state += " shows " + Quote(shown);
  // Check, selection and strike-out are asked by id. With a repeated id the answer would belong to
  // the control Find returns, so the others leave these out.
  const bool first = model.Find(c.id) == &c;
  if (first && (c.kind == ControlKind::Check || c.kind == ControlKind::Bit))
    state += session.GetCheck(c.id) ? " checked" : " unchecked";
  if (first && IsChoice(c.kind)) state += kav::Format(" selection %d", session.GetSelection(c.id));
  if (c.kind == ControlKind::LevelBar) {
    const kav::dlg::LevelBarState bar = session.GetLevelBarAt(i);
    state += kav::Format(" bar %d..%d at %d colour %08x", bar.lower, bar.upper, bar.position, bar.color);
  }
  if (!session.IsEnabledAt(i)) state += " disabled";
  if (!session.IsVisibleAt(i)) state += " hidden";
  if (first && session.IsStruckOut(c.id)) state += " struck-out";
  return state;
}

// One entry for each control in model order, so that two lists taken before and after a click can
// be compared index by index.
std::vector<std::string> StatesOf(const DialogSession& session) {
  std::vector<std::string> states;
  for (size_t i = 0; i < session.Model().Controls().size(); ++i) states.push_back(StateOf(session, i));
  return states;
}

// The model as declared and the state the dialog opens in.
void DumpModel(Out& out, const DialogSession& session) {
  const DialogModel& model = session.Model();
  out.Line(kav::Format("dialog %d ", model.DialogId()) + Quote(model.Caption()));
  out.In();
  // A rule is code and cannot be printed, so the dump notes that it exists.
  if (model.onOk) out.Line("a rule on OK");
  if (model.autoCloseMs != 0)
    out.Line(kav::Format("closes itself after %u ms by %d", model.autoCloseMs, model.autoCloseId));
  if (model.background) {
    // The background is computed from the session, so this is the colour for the state the dialog
    // opens in; the rule may also give no colour.
    const auto colour = model.background(session);
    out.Line(colour ? kav::Format("background %06x", *colour) : std::string("background none"));
  }
  const ControlList& controls = model.Controls();
  // Most properties are written only where they differ from their plain value, which keeps lines
  // short. An Int control with index 2, id 1001, no caption, a 32-bit field at offset 16 and
  // limits 0 and 100 reads: [2] id 1001 Int "" at 16 i32 range 0..100.
  for (size_t i = 0; i < controls.size(); ++i) {
    const Control& c = controls[i];
    std::string line = kav::Format("[%zu] id %d %s ", i, c.id, KindName(c.kind)) + Quote(model.CaptionOf(c));
    if (c.page != 0) line += kav::Format(" page %d", c.page);
    // An offset below 0 with a type still set is written too, so a control that has just one of
    // the two stays visible.
    if (c.offset >= 0 || c.type != FieldType::None)
      line += kav::Format(" at %ld ", c.offset) + TypeName(c.type, c.size);
    if (c.size != 0) line += kav::Format(" size %d", c.size);
    if (ScaleOf(c) != 1) line += kav::Format(" scale %lld", static_cast<long long>(ScaleOf(c)));
    if (c.password) line += " password";
    if (c.multiline) line += " multiline";
    if (c.ranged || c.kind == ControlKind::LevelBar) line += " range " + Number(c.min) + ".." + Number(c.max);
    if (c.mask != 0) line += kav::Format(" mask 0x%08x", c.mask);
    // A Double shows its format even when it is the usual "%g"; other kinds show it when it
    // differs from that.
    if (c.kind == ControlKind::Double || c.format != "%g") line += " format " + Quote(c.format);
    if (c.kind == ControlKind::Button) line += kav::Format(" result %d", c.result);
    if (c.wide) line += " wide";
    if (c.bitmapId != 0) line += kav::Format(" bitmap %d", c.bitmapId);
    if (c.buddy != 0) line += kav::Format(" buddy %d", c.buddy);
    if (c.buddy != 0 && c.kind == ControlKind::Check) line += kav::Format(" keeps %d", c.keepCode);
    if (c.digits != 0) line += kav::Format(" digits %d", c.digits);
    if (c.emptyKeeps) line += " empty keeps";
    if (c.refusalId != 0) line += kav::Format(" refusal string %d", c.refusalId);
    for (const kav::dlg::Binding& part : c.parts)
      line += kav::Format(" part at %ld ", part.offset) + TypeName(part.type, part.size);
    if (c.cut) line += " cut to its field";
    if (c.fraction) line += " fraction cut";
    if (c.nesting != 0) line += kav::Format(" nesting %d", c.nesting);
    if (c.onLeave) line += " on leave";
    if (c.x != 0 || c.y != 0 || c.w != 0 || c.h != 0) line += kav::Format(" layout %d,%d,%d,%d", c.x, c.y, c.w, c.h);
    out.Line(line);
    out.In();
    for (const auto& choice : c.choices)
      out.Line(kav::Format("choice %d ", choice.code) + Quote(model.ChoiceText(choice)));
    const std::string state = StateOf(session, i);
    if (!state.empty()) out.Line("opens" + state);
    out.Back();
  }
  out.Back();
}

// The walking host that writes down every dialog, message box and file dialog into the dump;
// every dialog is cancelled after the buttons that open further dialogs were tried.
class RecordingHost : public kav::test::DialogWalker {
public:
  explicit RecordingHost(Out& out) : DialogWalker(kMaxDialogDepth), out_(out) {}

  int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
    // The scripted answer is fetched first because the dump line includes it; the same answer then
    // goes back to the item.
    const int answer = ScriptedDialogHost::MessageBox(text, caption, type);
    out_.Line(kav::Format("message box type 0x%x answered %d: ", type, answer) + Quote(caption) + " " + Quote(text));
    return answer;
  }

  std::string SaveFileName(const std::string& filter, const std::string& defaultExt,
                           const std::string& proposedName) override {
    out_.Line("save file dialog " + Quote(filter) + " " + Quote(defaultExt) + " " + Quote(proposedName) +
              ": cancelled");
    return ScriptedDialogHost::SaveFileName(filter, defaultExt, proposedName);
  }

  std::string OpenFileName(const std::string& filter, const std::string& defaultExt,
                           const std::string& proposedName) override {
    out_.Line("open file dialog " + Quote(filter) + " " + Quote(defaultExt) + " " + Quote(proposedName) +
              ": cancelled");
    return ScriptedDialogHost::OpenFileName(filter, defaultExt, proposedName);
  }

protected:
  // The indent opened here is closed in Closed, and the one from Clicking in Clicked. The calls
  // must stay paired, or the rest of the dump shifts; through them, a dialog opened by a click
  // appears beneath that click.
  void Opened(DialogSession& session) override {
    DumpModel(out_, session);
    out_.In();
  }
  void Clicking(DialogSession& session, const Control& c) override {
    out_.Line(kav::Format("click %d ", c.id) + Quote(session.Model().CaptionOf(c)));
    out_.In();
    // Pushed on a stack, since the click may open a dialog whose own clicks run before this one is
    // finished.
    before_.push_back(StatesOf(session));
  }
  void Clicked(DialogSession& session, const Control&) override {
    const std::vector<std::string> before = std::move(before_.back());
    before_.pop_back();
    const std::vector<std::string> after = StatesOf(session);
    // Compares by index, which relies on the click leaving the model's list of controls as it was.
    for (size_t i = 0; i < after.size(); ++i)
      if (after[i] != before[i])
        out_.Line(kav::Format("[%zu] now", i) + (after[i].empty() ? " shows its caption, enabled and visible" : after[i]));
    // Some buttons close their dialog; the result is noted here, within the click that caused it.
    if (session.Ended()) out_.Line(kav::Format("the dialog ended with %d", session.Result()));
    out_.Back();
  }
  void Closed(DialogSession&, bool byClick, int result) override {
    out_.Line(kav::Format("%s: result %d", byClick ? "closed" : "cancelled", result));
    out_.Back();
  }

private:
  Out& out_;
  std::vector<std::vector<std::string>> before_;  // the states before each click under way, innermost last
};

// Runs the item's configuration on a copy of the defaults with the recording host in place, then
// notes whether the block changed although the dialogs were cancelled.
void Configure(Out& out, const LoadedItem& loaded) {
  Block params = loaded.DefaultParams();
  const Block before = params;
  RecordingHost host(out);
  // The previous host must be put back before this function returns, because the recording host is
  // a local object and the global pointer would outlive it.
  kav::DialogHost* old = kav::GetDialogHost();
  kav::SetDialogHost(&host);
  loaded.Item()->ConfigureTest(params.data());
  kav::SetDialogHost(old);
  if (host.Log().empty()) out.Line("nothing shown");
  BlockOrSame(out, "block after cancel", params, before, "before");
}

// ---------------------------------------------------------------- one language

void Texts(Out& out, const LoadedItem& loaded) {
  TestItems* item = loaded.Item();
  out.Line("name: " + Quote(loaded.Name()));
  Block params = loaded.DefaultParams();
  const char* description = item->GetDescription(params.data());
  // Null is tested first, since Quote builds a string_view and that must not be made from a null
  // pointer.
  out.Line(description ? "GetDescription(defaults): " + Quote(description) : "GetDescription(defaults): null");
  for (uint8_t fill : {uint8_t{0x00}, uint8_t{0x01}}) {
    out.Line(fill == 0 ? "report of defaults, zeroed meas:" : "report of defaults, meas of 0x01 bytes:");
    out.In();
    // Report takes its own copy of the parameters, so anything drawing changes in them does not
    // reach the second fill.
    Report(out, item, params, MeasBlock(item, params, fill));
    out.Back();
  }
  out.Line("ConfigureTest(defaults), every dialog cancelled:");
  out.In();
  Configure(out, loaded);
  out.Back();
}

// Uses an Out of its own, so the text starts at the left margin and the runs in two languages can
// be compared as strings.
std::string StoreText(const LoadedItem& loaded) {
  Out out;
  Store(out, loaded);
  return out.Text();
}

// Assembles the dump: the store part once, a second time if German changes it, then the texts of
// each language. The language has to be set before each part, as the items read it while they run.
std::string Dump(const LoadedItem& loaded, const std::string& libraryName) {
  Out out;
  out.Line("library " + libraryName);
  out.Line("");
  kav::SetLanguage(kav::LangEnglish);
  const std::string store = StoreText(loaded);
  out.Raw(store);
  kav::SetLanguage(kav::LangGerman);
  const std::string germanStore = StoreText(loaded);
  if (germanStore != store) {
    out.Line("");
    out.Line("in German the blocks and the store differ:");
    out.Raw(germanStore);
  }
  for (int language : {kav::LangEnglish, kav::LangGerman}) {
    kav::SetLanguage(language);
    out.Line("");
    out.Line(language == kav::LangEnglish ? "== English" : "== German");
    Texts(out, loaded);
  }
  // Leaves the process in English, whatever was dumped last.
  kav::SetLanguage(kav::LangEnglish);
  return out.Text();
}

// Whatever the items read from the process's surroundings is fixed here: the time zone and locale,
// and the working folder (files found there are read by some dialogs) is a new empty one.
class Surroundings {
public:
  Surroundings() {
    setenv("TZ", "UTC", 1);
    setenv("LC_ALL", "C", 1);
    // Changing the variables is not enough for a running process: tzset makes the C library read
    // TZ again, and setlocale switches the current locale.
    tzset();
    std::setlocale(LC_ALL, "C");
    std::string pattern = (std::filesystem::temp_directory_path() / "kav-golden-XXXXXX").string();
    // mkdtemp replaces the six X in place, which is why pattern is a writable string. The folder
    // is remembered only when it was made and entered, and Ready reports just that.
    if (mkdtemp(pattern.data()) != nullptr && chdir(pattern.c_str()) == 0) folder_ = pattern;
  }
  ~Surroundings() {
    if (folder_.empty()) return;
    std::error_code ignored;
    // The process steps out of the folder before it is deleted along with whatever the item left
    // there. Errors from both steps go into an error code that is dropped, as a failed cleanup
    // should not change the result.
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(folder_, ignored);
  }
  bool Ready() const { return !folder_.empty(); }

private:
  std::string folder_;
};

}  // namespace

// Exit codes: 2 for wrong arguments or no working folder, 1 when the item does not load or writing
// the dump fails, 0 otherwise.
int main(int argc, char** argv) {
  std::string path, output;
  bool usable = true;
  // An -o without a value, an unknown option or a second path makes the call unusable instead of
  // being skipped.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc)
      output = argv[++i];
    else if (path.empty() && !arg.empty() && arg[0] != '-')
      path = arg;
    else
      usable = false;
  }
  if (!usable || path.empty()) {
    std::fprintf(stderr, "usage: kav_golden <item.so> [-o <file>]\n");
    return 2;
  }
  // Must come before Surroundings changes the working folder, or a relative path to the item would
  // be looked up in the new empty one.
  path = std::filesystem::absolute(path).string();
  // Declared before the loaded item and so destroyed after it: the item is released while its
  // working folder still exists.
  Surroundings surroundings;
  if (!surroundings.Ready()) {
    std::fprintf(stderr, "kav_golden: cannot make an empty working folder\n");
    return 2;
  }
  std::string error;
  std::unique_ptr<LoadedItem> loaded = LoadedItem::Load(path, &error);
  if (!loaded) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // The file name without folder and extension, so the dump is the same wherever the library lies.
  const std::string text = Dump(*loaded, std::filesystem::path(path).stem().string());
  if (output.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Standard output is buffered, so a write error may not appear until the flush; its result
    // decides the exit code.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file << text;
  // Closing writes out what is still buffered, and a failure then marks the stream, so the check
  // has to follow it.
  file.close();
  if (!file) {
    std::fprintf(stderr, "kav_golden: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
