// What the item tests share: loading once, block fields, stand-ins, scripts, notices, clocks, folders, dialog frames and report texts.
#include "ItemTestKit.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "kav/Bitmap.h"
#include "kav/Format.h"
#include "kav/ModuleBitmaps.h"
#include "kav/Tick.h"

namespace kav::test {

// ---------------------------------------------------------------- the library under test

namespace {
// Gives item tests a shared kit: plug-ins are loaded once and cached by path, block bytes are read
// and written with bounds checks, and finished runs, dialogs and drawn reports are boiled down to
// plain lists a test can compare. Stored values travel by key through a temporary SubModuleLink,
// which the item's own save and load methods fill and read. Both clocks drive one process-wide
// state behind a plain function pointer, so the clock made last decides what is read. Misuse is
// mostly reported as a test failure and a harmless value is returned, so the calling test runs on.
struct Loaded {
  std::unique_ptr<LoadedItem> item;
  bool tried = false;
};
std::map<std::string, Loaded>& LoadedLibraries() {
  static std::map<std::string, Loaded> libraries;
  return libraries;
}
}  // namespace

LoadedItem* LoadOnce(const std::string& path, std::string* error) {
  // The reference stays good even if other paths are added later, because a std::map does not move
  // its entries.
  Loaded& loaded = LoadedLibraries()[path];
  if (!loaded.tried) {
    // Marked before the attempt, so a library that failed is not tried again: later callers get
    // null and their `error` is left untouched.
    loaded.tried = true;
    std::string why;
    loaded.item = LoadedItem::Load(path, &why);
    if (!loaded.item && error) *error = why;
  }
  return loaded.item.get();
}

const LoadedItem& RequireItem(const std::string& path) {
  std::string error;
  const LoadedItem* item = LoadOnce(path, &error);
  if (!item) {
    // The reason is empty when an earlier call already used up the one attempt, so the path is
    // printed instead.
    std::fprintf(stderr, "%s\n", error.empty() ? (path + ": cannot be loaded").c_str() : error.c_str());
    std::abort();
  }
  return *item;
}

LoadedItem* ItemOrFailure(const std::string& path) {
  std::string error;
  LoadedItem* item = LoadOnce(path, &error);
  // An empty reason means the failure was reported before; later tests get null without a second
  // failure.
  if (!item && !error.empty()) ADD_FAILURE() << error;
  return item;
}

// ---------------------------------------------------------------- blocks

bool detail::FieldFits(size_t blockSize, size_t offset, size_t size) {
  // The size is compared with what remains after the offset, because offset + size could wrap
  // around. In a block of 8, 4 bytes at 6 fail (4 > 2), while 2 bytes at 6 just fit.
  if (offset <= blockSize && size <= blockSize - offset) return true;
  ADD_FAILURE() << "a field of " << size << " bytes at " << offset << " lies outside the block of " << blockSize
                << " bytes";
  return false;
}

std::string TextAt(const std::vector<uint8_t>& block, size_t offset, size_t width) {
  // An offset equal to the block size passes and gives an empty text.
  if (offset > block.size()) {
    ADD_FAILURE() << "a text at " << offset << " lies outside the block of " << block.size() << " bytes";
    return {};
  }
  const char* text = reinterpret_cast<const char*>(block.data() + offset);
  // A width that runs past the block is clipped, not failed: in a block of 10, a text at 6 with
  // width 8 is searched for its terminator in 4 bytes only.
  return std::string(text, strnlen(text, std::min(width, block.size() - offset)));
}

void PutText(std::vector<uint8_t>& block, size_t offset, size_t width, const std::string& text) {
  // The whole width must fit, however short the text is; otherwise nothing is written.
  if (!detail::FieldFits(block.size(), offset, width)) return;
  // Clearing first keeps the tail of a longer old text from surviving: "AB" put over "WXYZ" leaves
  // A, B and two zero bytes.
  std::memset(block.data() + offset, 0, width);
  std::memcpy(block.data() + offset, text.data(), std::min(width, text.size()));
}

// ---------------------------------------------------------------- stand-in items

void Marker::GetName(char* buffer, int length) { std::strncpy(buffer, name_, static_cast<size_t>(length)); }

// Demo runs arrive here too through DemoResult, so `runs` counts both kinds. The link and both
// blocks stay untouched.
bool Marker::EvaluateResult(void*, void*, void*) {
  ++runs;
  return true;
}

void StandIn::GetName(char* buffer, int length) { std::strncpy(buffer, name_, static_cast<size_t>(length)); }

bool StandIn::ExecuteTest(void* link, void*) {
  if (setUp_) setUp_(*static_cast<SubModuleLink*>(link));
  return true;
}

// Pairs are applied in order, so for a repeated entry the last address holds.
void InstallGroups(SubModuleLink& link, const std::vector<std::pair<int, int>>& groups, int current) {
  for (const auto& [entry, address] : groups) link.SecAddressTable[entry] = address;
  link.CurrentSecAddress = current;
}

StandIn GroupsStandIn(const char* name, std::vector<std::pair<int, int>> groups, int current) {
  return StandIn(name, [groups = std::move(groups), current](SubModuleLink& l) { InstallGroups(l, groups, current); });
}

// ---------------------------------------------------------------- scripts, runs and single steps

std::vector<Exchange> operator+(std::vector<Exchange> first, const std::vector<Exchange>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

std::vector<std::string> CommandsIn(const std::vector<Exchange>& script) {
  std::vector<std::string> commands;
  for (const Exchange& e : script) commands.push_back(e.command);
  return commands;
}

std::vector<std::string> SentCommands(const SequenceHarness& h) {
  std::vector<std::string> sent;
  for (const StepRecord& s : h.Steps()) sent.insert(sent.end(), s.commands.begin(), s.commands.end());
  return sent;
}

// Matching by name merges the occurrences of an item that was added more than once; StepNumbers
// tells them apart by index.
std::vector<std::string> SentCommands(const SequenceHarness& h, const std::string& itemName,
                                      std::optional<Channel> channel) {
  std::vector<std::string> sent;
  for (const StepRecord& s : h.Steps())
    if (s.itemName == itemName && (!channel || s.channel == *channel))
      sent.insert(sent.end(), s.commands.begin(), s.commands.end());
  return sent;
}

std::vector<int> StepNumbers(const SequenceHarness& h, int index) {
  std::vector<int> steps;
  for (const StepRecord& s : h.Steps())
    if (s.itemIndex == index) steps.push_back(s.stepNumber);
  return steps;
}

const StepRecord& LastStepOf(const SequenceHarness& h, const std::string& itemName) {
  // Static, because the function returns a reference and an empty run has no record to refer to.
  // Its item index and step number of -1 match no real step.
  static const StepRecord none{-1, {}, -1, 0, false, Channel::None, {}, {}, 0, {}, {}};
  if (h.Steps().empty()) {
    ADD_FAILURE() << "the run took no step";
    return none;
  }
  // An item that did not run gives no failure here, so a caller in doubt should compare itemName
  // in the record it gets.
  const StepRecord* last = &h.Steps().front();
  for (const StepRecord& s : h.Steps())
    if (s.itemName == itemName) last = &s;
  return *last;
}

// ExecuteTest is not called, so whatever an earlier step would have left in the link or the blocks
// must be set by the caller. The verdict of EvaluateResult is dropped; read the outcome from the
// link and `meas`.
void EvaluateStep(const LoadedItem& item, SubModuleLink& link, int step, const std::string& answer,
                  std::vector<uint8_t>& params, std::vector<uint8_t>& meas) {
  link.StepNumber = step;
  link.TesterAnswers = {answer};
  link.TesterAnswerCount = 1;
  item.Item()->EvaluateResult(&link, params.data(), meas.data());
}

// ---------------------------------------------------------------- notices

NoticeRecorder::NoticeRecorder(HeadlessMessagePort& port) {
  // Both handlers capture `this`, so the recorder must stay in place for as long as the port can
  // deliver notices.
  port.SetHandler(UM_SHOW_NOTICE, [this](WPARAM text, LPARAM picture) {
    events.push_back(static_cast<int>(picture));
    texts.push_back(*reinterpret_cast<const std::string*>(text));
    return LRESULT{0};
  });
  port.SetHandler(UM_HIDE_NOTICE, [this](WPARAM, LPARAM) {
    events.push_back(-1);
    return LRESULT{0};
  });
}

void ExpectRegistrationWaitEnd(SequenceHarness& h, int item, uint8_t callPassed, uint8_t callExecuted,
                               bool registered, int waitStep, const NoticeRecorder& notices) {
  EXPECT_EQ(callExecuted, 1);
  EXPECT_EQ(callPassed, registered ? 1 : 0);
  // The counts are compared exactly, so the run may contain no other counted call.
  EXPECT_EQ(h.Link().PassedCount, registered ? 1 : 0);
  EXPECT_EQ(h.Link().FailedCount, registered ? 0 : 1);
  if (!registered) {
    const std::vector<int> steps = StepNumbers(h, item);
    // Fatal, unlike the other checks, because back() on an empty list is undefined. It leaves only
    // this function, not the calling test.
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), waitStep);
    EXPECT_TRUE(notices.events.empty());
  }
}

std::vector<std::string> NoticeRecorder::Lines() const {
  std::vector<std::string> lines;
  // Hides have no entry in `texts`, so shows need an index of their own: events 3, -1, 5 with
  // texts A, B give "show A #3", "hide", "show B #5".
  size_t shown = 0;
  for (int event : events) {
    if (event < 0) {
      lines.push_back("hide");
    } else {
      lines.push_back("show " + (shown < texts.size() ? texts[shown] : std::string()) + " #" + std::to_string(event));
      ++shown;
    }
  }
  return lines;
}

// ---------------------------------------------------------------- clocks

// The tick source is a plain function, so the clocks keep their state here.
namespace {
// Both clocks fill this by position, so the order of the fields matters.
struct ClockState {
  std::vector<uint32_t> ticks;
  size_t reads = 0;
  uint32_t now = 0;
  uint32_t perRead = 0;
};
ClockState& Clock() {
  static ClockState state;
  return state;
}
uint32_t NextScripted() {
  ClockState& c = Clock();
  if (c.ticks.empty()) return 0;
  // The read count runs on past the script while the index stops at its last entry: ticks 10, 20
  // read three times give 10, 20, 20 and count 3 reads. An empty script gives 0 above and counts
  // nothing.
  return c.ticks[std::min(c.reads++, c.ticks.size() - 1)];
}
uint32_t NextManual() {
  ClockState& c = Clock();
  ++c.reads;
  // The count is taken before it moves on: from 100 with 5 per read, the reads give 100, 105, 110.
  const uint32_t now = c.now;
  c.now += c.perRead;
  return now;
}
}  // namespace

ScriptedClock::ScriptedClock(std::vector<uint32_t> ticks) {
  // Replacing the whole state also resets the read count, and it happens before the source is
  // installed so that the first read sees the new script.
  Clock() = ClockState{std::move(ticks)};
  SetTickSource(&NextScripted);
}

ScriptedClock::~ScriptedClock() { SetTickSource(nullptr); }

// Reads the shared state, which the destructor leaves alone, so the count can still be asked after
// the clock's scope has ended, until another clock is made.
size_t ScriptedClock::Reads() { return Clock().reads; }

ManualClock::ManualClock(uint32_t now, uint32_t perRead) {
  Clock() = ClockState{{}, 0, now, perRead};
  SetTickSource(&NextManual);
}

ManualClock::~ManualClock() { SetTickSource(nullptr); }

// `perRead` stays in force, so later reads move on from the new count.
void ManualClock::Set(uint32_t now) { Clock().now = now; }

// ---------------------------------------------------------------- folders

TempDir::TempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp writes the real name over the X's in `pattern`. `path_` is set only on success, which
  // tells the destructor whether there is anything to remove.
  if (mkdtemp(pattern.data())) path_ = pattern;
  else ADD_FAILURE() << "cannot make a folder " << pattern;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

// ---------------------------------------------------------------- the drawn report

std::vector<std::string> ReportLines(const std::vector<std::string>& calls) {
  std::vector<std::string> lines;
  for (const std::string& call : calls)
    if (call.rfind("text ", 0) == 0 || call.rfind("line ", 0) == 0) lines.push_back(call);
  return lines;
}

std::vector<std::string> ReportTexts(const std::vector<std::string>& calls) {
  std::vector<std::string> texts;
  for (const std::string& call : calls) {
    if (call.rfind("text ", 0) != 0) continue;
    const size_t open = call.find('"');
    // Takes what lies between the first quote and the call's last character, which is dropped as
    // the closing quote. For a call such as text 10 20 "OK" the quote is at 11 of 15 characters,
    // so 2 are kept. Quotes inside the text survive.
    texts.push_back(open == std::string::npos ? std::string() : call.substr(open + 1, call.size() - open - 2));
  }
  return texts;
}

std::vector<std::string> GreenTexts(const std::vector<std::string>& calls) {
  std::vector<std::string> texts;
  std::string colour;
  for (const std::string& call : calls) {
    // A colour holds for the texts after it until the next "textcolor" call, so it is carried from
    // call to call.
    if (call.rfind("textcolor ", 0) == 0) colour = call.substr(10);
    if (call.rfind("text ", 0) != 0 || colour != "008000") continue;
    const size_t open = call.find('"');
    texts.push_back(open == std::string::npos ? std::string() : call.substr(open + 1, call.size() - open - 2));
  }
  return texts;
}

size_t LinesInPen(const std::vector<std::string>& calls, const std::string& colour) {
  size_t lines = 0;
  bool inPen = false;
  for (const std::string& call : calls) {
    // Each pen call decides afresh, so a pen that is not solid ends the counting. The colour must
    // be the last word, with a blank before it, so that a longer word ending in the same digits
    // does not match.
    if (call.rfind("pen ", 0) == 0)
      inPen = call.rfind("pen solid ", 0) == 0 && call.size() > colour.size() &&
              call.compare(call.size() - colour.size(), colour.size(), colour) == 0 &&
              call[call.size() - colour.size() - 1] == ' ';
    if (inPen && call.rfind("line ", 0) == 0) ++lines;
  }
  return lines;
}

// ---------------------------------------------------------------- dialogs

std::string FramesOf(const dlg::DialogSession& session) {
  const dlg::DialogModel& model = session.Model();
  std::string shown;
  for (const dlg::Control& c : model.Controls()) {
    if (c.kind == dlg::ControlKind::Group || c.kind == dlg::ControlKind::GroupEnd ||
        c.kind == dlg::ControlKind::Label)
      continue;
    // Find gives the first control with an id, so comparing addresses leaves out the later ones
    // that share it.
    if (c.id < 0 || model.Find(c.id) != &c) continue;
    if (c.kind == dlg::ControlKind::Button && (c.result == IDOK || c.result == IDCANCEL)) continue;
    const dlg::Control* frame = session.FrameOf(c.id);
    std::string where = "-";
    if (frame != nullptr) where = model.CaptionOf(*frame);
    if (where.empty()) where = "(untitled)";
    shown += (shown.empty() ? "" : " ") + std::to_string(c.id) + ":" + where;
  }
  return shown;
}

int DialogWalker::RunModal(dlg::DialogSession& session) {
  const dlg::DialogModel& model = session.Model();
  // A dialog is known by its model and what it shows: a model built in a handler may lie where another lay.
  const std::pair<const dlg::DialogModel*, std::string> key{&model, Format("%d ", model.DialogId()) + model.Caption()};
  // Clicked buttons open further dialogs through this same method, so depth 0 marks the outermost
  // dialog, where a new walk begins.
  if (depth_ == 0) walked_.clear();
  // Applies only while choices are tried; in the plain pass a dialog that two buttons open is
  // walked both times. The hooks do not see a dialog skipped here.
  if (std::find(walked_.begin(), walked_.end(), key) != walked_.end() && trying_ > 0)
    return ScriptedDialogHost::RunModal(session);
  walked_.push_back(key);
  Opened(session);
  // A dialog at the limit still reaches Opened and Closed, but its buttons are not clicked. With a
  // depth of 3 the fourth nested dialog is only opened and ended.
  if (depth_ < maxDepth_) {
    ++depth_;
    ClickButtons(session);
    if (choices_ == Choices::Each) {
      ++trying_;
      for (const dlg::Control& c : model.Controls()) {
        if (session.Ended()) break;
        const bool choice = c.kind == dlg::ControlKind::Combo || c.kind == dlg::ControlKind::List ||
                            c.kind == dlg::ControlKind::Radio;
        if (!choice || model.Find(c.id) != &c || !session.IsEnabled(c.id) || !session.IsVisible(c.id)) continue;
        // Remembered so that the choice can be put back before the next control is tried, which
        // varies one control at a time. With three entries and 1 selected, the order is 0, 2, then
        // 1 again.
        const int opened = session.GetSelection(c.id);
        for (int k = 0; k < static_cast<int>(c.choices.size()) && !session.Ended(); ++k) {
          if (k == opened) continue;
          session.Select(c.id, k);
          ClickButtons(session);
        }
        if (!session.Ended()) session.Select(c.id, opened);
      }
      --trying_;
    }
    --depth_;
  }
  // Taken before the base host runs, because afterwards it could no longer be told whether a click
  // ended the dialog.
  const bool byClick = session.Ended();
  const int result = byClick ? session.Result() : ScriptedDialogHost::RunModal(session);
  Closed(session, byClick, result);
  return result;
}

void DialogWalker::ClickButtons(dlg::DialogSession& session) {
  const dlg::DialogModel& model = session.Model();
  for (const dlg::Control& c : model.Controls()) {
    if (session.Ended()) break;
    // OK and Cancel are recognised by result as well as by id. Enabled and visible are asked just
    // before each click, since an earlier click may have changed them.
    if (c.kind != dlg::ControlKind::Button || !c.onClick || c.result == IDOK || c.result == IDCANCEL ||
        c.id == IDOK || c.id == IDCANCEL || model.Find(c.id) != &c || !session.IsEnabled(c.id) ||
        !session.IsVisible(c.id))
      continue;
    Clicking(session, c);
    session.Click(c.id);
    Clicked(session, c);
  }
}

std::vector<std::string> MissingPictures(const dlg::DialogModel& model, const std::string& resourceDir) {
  std::vector<std::string> missing;
  for (const dlg::Control& c : model.Controls()) {
    // Pictures with an image of their own and standard icons need no bitmap file, so they cannot
    // be missing.
    if (c.kind != dlg::ControlKind::Picture || c.image || IsStandardIcon(c.bitmapId)) continue;
    const std::string where =
        Format("dialog %d \"", model.DialogId()) + model.Caption() + Format("\", picture %d: bitmap %d", c.id, c.bitmapId);
    const std::string path = ModuleBitmapPath(model.Module(), c.bitmapId, resourceDir);
    Bitmap bitmap;
    if (path.empty())
      missing.push_back(where + " is not among the library's bitmaps");
    else if (!LoadBmpFile(path, bitmap))
      missing.push_back(where + " does not load from " + path);
  }
  return missing;
}

// ---------------------------------------------------------------- blocks by key

namespace {

std::string TagOf(const std::string& key) {
  std::string tag;
  SubModuleLink::ConvertToTag(tag, key.c_str());
  return tag;
}

StoredValues FromLink(const SubModuleLink& link) { return {link.ParamTags, link.ParamValues}; }

std::vector<uint8_t> MeasBlockFor(const LoadedItem& item, const std::vector<uint8_t>& params,
                                  const std::vector<uint8_t>& meas) {
  std::vector<uint8_t> params2 = params;
  const int32_t size = item.Item()->GetMeasDataSize(params2.data());
  // The sign is tested first, because a negative size would turn into a huge one when cast.
  if (size < 0 || static_cast<size_t>(size) != meas.size())
    ADD_FAILURE() << "measurement block of " << meas.size() << " bytes, the item declares " << size;
  return meas;
}

// Replaces the stored values and loads them back with `load`.
template <class Load>
void Replace(SubModuleLink& link, const std::vector<std::pair<std::string, std::string>>& values, Load load) {
  // Copied because the link's own lists are cleared and refilled below, in the same order.
  StringList tags = link.ParamTags, texts = link.ParamValues;
  for (const auto& [key, value] : values) {
    const std::string tag = TagOf(key);
    bool found = false;
    // The search runs on after a hit, so a key stored twice is replaced in both places, whereas
    // StoredValues gives back the first.
    for (size_t i = 0; i < tags.size(); ++i) {
      if (tags[i] == tag || tags[i] == key) {
        texts[i] = value;
        found = true;
      }
    }
    if (!found) ADD_FAILURE() << "the item stores no key \"" << key << "\"";
  }
  link.ClearParams();
  link.ParamDefaults = false;
  for (size_t i = 0; i < tags.size(); ++i) link.AddParam(tags[i], texts[i]);
  load();
}

}  // namespace

bool StoredValues::Has(const std::string& key) const {
  const std::string tag = TagOf(key);
  for (const std::string& t : tags)
    if (t == tag || t == key) return true;
  return false;
}

std::string StoredValues::operator[](const std::string& key) const {
  const std::string tag = TagOf(key);
  // Bounded by both lists, so a tag without a value counts as missing here although Has finds it.
  for (size_t i = 0; i < tags.size() && i < values.size(); ++i)
    if (tags[i] == tag || tags[i] == key) return values[i];
  ADD_FAILURE() << "no stored key \"" << key << "\"";
  return {};
}

StoredValues SavedParams(const LoadedItem& item, const std::vector<uint8_t>& params) {
  SubModuleLink link;
  // A copy, because SaveParameter takes a writable block and the caller's is const.
  std::vector<uint8_t> block = params;
  link.ClearParams();
  item.Item()->SaveParameter(&link, block.data());
  return FromLink(link);
}

StoredValues SavedMeas(const LoadedItem& item, const std::vector<uint8_t>& params, const std::vector<uint8_t>& meas) {
  SubModuleLink link;
  std::vector<uint8_t> p = params;
  std::vector<uint8_t> m = MeasBlockFor(item, params, meas);
  link.ClearParams();
  item.Item()->SaveMeasdata(&link, p.data(), m.data());
  return FromLink(link);
}

void SetParams(const LoadedItem& item, std::vector<uint8_t>& params,
               const std::vector<std::pair<std::string, std::string>>& values) {
  SubModuleLink link;
  link.ClearParams();
  item.Item()->SaveParameter(&link, params.data());
  // The loader is handed over as a lambda so that it runs only after the link holds the replaced
  // values.
  Replace(link, values, [&] { item.Item()->LoadParameter(&link, params.data()); });
}

}  // namespace kav::test
