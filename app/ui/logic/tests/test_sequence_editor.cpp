// Tests of the sequence editor's model: dragging, selection, list commands, files, clipboard, OK and Cancel.
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ItemTestKit.h"
#include "kav/Dialogs.h"
#include "kav/DialogModel.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/ui/SequenceEditor.h"

namespace {

using kav::ui::ClipboardResult;
using kav::ui::CommonSettingsChoice;
using kav::ui::EditorKey;
using kav::ui::SequenceEditor;

// Blocks are copied and compared as raw bytes, so the layout must hold no padding: 24 characters,
// two doubles of 8 and four int32_t of 4 make 56. The last int32_t takes the place of the tail
// padding that 52 bytes with 8-byte alignment would get.
struct FakeParams {
  char Description[24];
  double AttenuationIn;
  double AttenuationOut;
  int32_t Connector;
  // Counted inside the block and not in the item, since one item serves all entries of its name.
  // This shows which of two copies was configured.
  int32_t Configured;  // ConfigureTest calls on this block
  // BlockFor writes the position 0, 1, 2 and so on; LoadDefaults writes -1. A tag of 0 or more
  // therefore marks a block that was moved or copied from the original sequence, -1 one that was
  // built anew.
  int32_t Tag;         // which entry of the original sequence the block came from
  int32_t reserved;
};
static_assert(sizeof(FakeParams) == 56);

// An item whose block tells which operations reached it.
class FakeItem : public TestItems {
public:
  explicit FakeItem(std::string name) : name_(std::move(name)) {}
  int32_t GetInitParamSize() override { return sizeof(FakeParams); }
  void GetName(char* buffer, int length) override { kav::CopyText(buffer, static_cast<size_t>(length), name_.c_str()); }
  // The attenuations differ from the zeros that BlockFor leaves, and the tag is -1, so a test can
  // tell a block filled here from one of the original sequence even though both carry the
  // description "about" plus the name.
  void LoadDefaults(void* initset) override {
    auto* p = static_cast<FakeParams*>(initset);
    kav::CopyText(p->Description, sizeof(p->Description), ("about " + name_).c_str());
    p->AttenuationIn = 1.5;
    p->AttenuationOut = 2.5;
    p->Connector = 0;
    p->Tag = -1;
  }
  void ConfigureTest(void* initset) override { ++static_cast<FakeParams*>(initset)->Configured; }
  // Bit 0x1 of ValidFlags covers both attenuations, bit 0x2 the connector; a field whose bit is
  // clear keeps its old value. The first bit also rewrites the description, so 3.5 for item A
  // gives "A at 3.5 dB" and a description column that was not read again would be noticed.
  void CommonSettings(void* initset, void* block) override {
    auto* p = static_cast<FakeParams*>(initset);
    const auto* common = static_cast<const CommonSettingsBlock*>(block);
    if ((common->ValidFlags & 0x1) != 0) {
      p->AttenuationIn = common->AttenuationIn;
      p->AttenuationOut = common->AttenuationOut;
      kav::CopyText(p->Description, sizeof(p->Description), kav::Format("%s at %3.1f dB", name_.c_str(), p->AttenuationIn).c_str());
    }
    if ((common->ValidFlags & 0x2) != 0) p->Connector = common->Connector;
  }
  // An empty description is reported as a null pointer and not as "", so callers have to cope with
  // null. The clipboard test uses this to get a line without a description.
  const char* GetDescription(void* initset) override {
    auto* p = static_cast<FakeParams*>(initset);
    return p->Description[0] != '\0' ? p->Description : nullptr;
  }
  const std::string& Name() const { return name_; }

private:
  std::string name_;
};

// The window's side, scripted.
class FakeHost : public kav::ui::SequenceEditorHost {
public:
  // Logs the start directory even when the scripted answer is a cancel, so the size of openDirs
  // tells whether the dialog was opened at all.
  std::string OpenSequenceFile(const std::string& initialDir) override {
    openDirs.push_back(initialDir);
    return Next(openPaths);
  }
  std::string SaveSequenceFile(const std::string& initialDir, const std::string& proposedName) override {
    saveDirs.push_back(initialDir);
    proposals.push_back(proposedName);
    return Next(savePaths);
  }
  // The offered values are stored before the answer is looked at, so they can be checked in either
  // case. Without a scripted answer the dialog counts as cancelled and the caller's values stay
  // untouched.
  bool EditCommonSettings(CommonSettingsChoice& values) override {
    offered = values;
    if (!commonAnswer) return false;
    values = *commonAnswer;
    return true;
  }
  // The call is counted whatever the result, but the text is stored on success alone, as a failing
  // clipboard would keep its old content.
  ClipboardResult SetClipboardText(const std::string& text) override {
    ++clipboardCalls;
    if (clipboardResult == ClipboardResult::Ok) clipboard = text;
    return clipboardResult;
  }

  std::deque<std::string> openPaths, savePaths;  // "" or none: cancelled
  std::vector<std::string> openDirs, saveDirs, proposals;
  std::optional<CommonSettingsChoice> commonAnswer;
  std::optional<CommonSettingsChoice> offered;
  ClipboardResult clipboardResult = ClipboardResult::Ok;
  std::string clipboard;
  int clipboardCalls = 0;

private:
  // Takes paths from the front, so they are used in the order a test queued them. A queue that has
  // run out gives "", the same as a cancelled dialog: a test that scripts nothing can't hang or
  // pick a file by accident.
  static std::string Next(std::deque<std::string>& queue) {
    if (queue.empty()) return {};
    std::string path = queue.front();
    queue.pop_front();
    return path;
  }
};

class SequenceEditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The tests compare message texts word for word, so the language must be fixed before anything
    // is shown.
    kav::SetLanguage(kav::LangEnglish);
    // mkdtemp replaces the X characters in place and needs a writable buffer, hence the local
    // string. Afterwards it holds the name of the new directory, one per test, so tests running
    // side by side don't share files.
    std::string pattern = (std::filesystem::temp_directory_path() / "kavro-seqedit-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    // File dialogs start from here as long as the configuration names no absolute sequence
    // directory.
    app.config->programDir = dir;
    // Registered out of order: the available list sorts them.
    for (const char* name : {"F", "C", "A", "E", "B", "D"}) {
      // The fixture owns the items and the application gets plain pointers to them. The two
      // application lists run in parallel: an item and its name must be added together, at the
      // same index.
      items.push_back(std::make_unique<FakeItem>(name));
      app.loadedItems.push_back(items.back().get());
      app.itemNames.push_back(name);
    }
    // Dialog host and message port are process-wide, so the previous ones are kept and put back in
    // TearDown; otherwise later tests would talk to members of a destroyed fixture.
    oldHost = kav::GetDialogHost();
    oldPort = kav::GetMainWindowPort();
    kav::SetDialogHost(&dialogs);
    kav::SetMainWindowPort(&port);
  }
  void TearDown() override {
    // The editor refers to app and host and goes first, while the scripted dialog host and port
    // are still installed.
    editor.reset();
    kav::SetDialogHost(oldHost);
    kav::SetMainWindowPort(oldPort);
    // The overload with an error code doesn't throw, so a directory that can't be deleted doesn't
    // fail the test.
    std::error_code error;
    std::filesystem::remove_all(dir, error);
  }

  // Makes a block without asking the item: the braces zero attenuations, connector and configure
  // count. Tests rely on those zeros when they check that the application's block was not touched.
  static Block BlockFor(const std::string& name, int32_t tag) {
    FakeParams p{};
    kav::CopyText(p.Description, sizeof(p.Description), ("about " + name).c_str());
    p.Tag = tag;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&p);
    return Block(bytes, bytes + sizeof(p));
  }
  // The application's sequence from blank-separated idents, each block tagged with its position.
  void SetAppSequence(const std::string& idents) {
    app.ClearSequence();
    int32_t tag = 0;
    for (const std::string& ident : Split(idents)) {
      app.sequenceIdents.push_back(ident);
      app.sequenceParams.push_back(BlockFor(ident, tag++));
    }
  }
  // The application's sequence has to be in place before the editor is constructed, because the
  // editor starts with it as its working copy. A second call replaces the editor and its changes.
  SequenceEditor& Open(const std::string& idents, int visibleLines = 10) {
    SetAppSequence(idents);
    editor = std::make_unique<SequenceEditor>(app, host, visibleLines);
    return *editor;
  }
  static std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      // Two blanks in a row give end == start and add no word, and an empty text never enters the
      // loop, so Open("") means an empty sequence. For "A B" the starts are 0, 2 and 4, and 4 is
      // past the end.
      if (end > start) words.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return words;
  }
  // The working copy as one string, in the notation that Open takes, so a whole order can be
  // compared at once. An empty sequence gives "".
  std::string Working() const {
    std::string out;
    for (int i = 0; i < editor->Count(); ++i) out += (i ? " " : "") + editor->Ident(i);
    return out;
  }
  std::string AppIdents() const {
    std::string out;
    for (size_t i = 0; i < app.sequenceIdents.size(); ++i) out += (i ? " " : "") + app.sequenceIdents[i];
    return out;
  }
  static FakeParams Params(const Block& block) {
    FakeParams p{};
    EXPECT_EQ(block.size(), sizeof(FakeParams));
    // Copied out because a byte vector promises no alignment for the doubles. The minimum keeps
    // the copy within the block if its size is wrong: EXPECT_EQ only records the failure and goes
    // on.
    std::memcpy(&p, block.data(), std::min(block.size(), sizeof(p)));
    return p;
  }
  FakeParams WorkingParams(int index) const { return Params(editor->BlockOf(index)); }
  // Blocks still belong to their idents: each tag names the ident the block was made for.
  void ExpectBlocksFollowIdents(const std::string& original) const {
    const std::vector<std::string> idents = Split(original);
    for (int i = 0; i < editor->Count(); ++i) {
      const int32_t tag = WorkingParams(i).Tag;
      // The tag is an index into the original idents, so -1 must stop the loop here. The check
      // therefore suits sequences made of original entries and their copies, not ones with newly
      // added items; the assertion leaves this helper, not the test.
      ASSERT_GE(tag, 0);
      EXPECT_EQ(idents[static_cast<size_t>(tag)], editor->Ident(i)) << "line " << i;
    }
  }
  // Gives the index in the editor's sorted list, so "F" is 5 among A to F, whatever the order of
  // registration. Needs an open editor. An unknown name gives the list's size, one past the last
  // line.
  int AvailableLine(const std::string& name) const {
    const auto& names = editor->AvailableNames();
    return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
  }
  // Counts since the port's log was last cleared. WriteSequenceFile and FileIdents clear it too,
  // so read the count before calling them.
  int Resets() const {
    int count = 0;
    for (const auto& record : port.Log()) count += record.message == kav::UM_RESET_SEQUENCE_SELECTION ? 1 : 0;
    return count;
  }
  // The log also takes other kinds of entries, so only message boxes are picked out, in the order
  // they were shown.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& shown : dialogs.Log()) {
      if (shown.kind == "message") texts.push_back(shown.text);
    }
    return texts;
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  // Writes a sequence file through the application and leaves its sequence as it was.
  void WriteSequenceFile(const std::string& name, const std::string& idents) {
    // SaveSequence writes the application's current sequence, so the wanted one is put there for
    // the moment and the old one put back. The log is cleared at the end so that this preparation
    // doesn't add to Resets().
    const kav::StringList keepIdents = app.sequenceIdents;
    const std::vector<Block> keepBlocks = app.sequenceParams;
    SetAppSequence(idents);
    app.SaveSequence(Path(name).c_str(), nullptr);
    app.sequenceIdents = keepIdents;
    app.sequenceParams = keepBlocks;
    port.ClearLog();
  }
  // Reads the file through the application's own loader and restores the sequence afterwards. That
  // lets a test look at the file first and still check AppIdents() for what the editor left there.
  std::string FileIdents(const std::string& name) {
    const kav::StringList keepIdents = app.sequenceIdents;
    const std::vector<Block> keepBlocks = app.sequenceParams;
    app.LoadSequence(Path(name).c_str(), false);
    const std::string idents = AppIdents();
    app.sequenceIdents = keepIdents;
    app.sequenceParams = keepBlocks;
    port.ClearLog();
    return idents;
  }

  std::string dir;
  CKavroApp app;
  std::vector<std::unique_ptr<FakeItem>> items;
  FakeHost host;
  kav::ScriptedDialogHost dialogs;
  kav::HeadlessMessagePort port;
  kav::DialogHost* oldHost = nullptr;
  kav::MessagePort* oldPort = nullptr;
  // Empty until Open is called; Working, WorkingParams and AvailableLine use it without a check.
  std::unique_ptr<SequenceEditor> editor;
};

// ---------------------------------------------------------------------------------------------
// Dragging within the sequence

struct SequenceDropCase {
  const char* name;
  // Must be ascending: the first index is the entry that gets pressed, and the dragged idents are
  // compared with a sorted list without being sorted themselves.
  std::vector<int> selected;
  int target;  // -1: below the last entry
  // False means that the button was released outside the list. The order then stays as it was,
  // even if target names an entry.
  bool inside;
  const char* expected;
};

class SequenceEditorSequenceDrop : public SequenceEditorTest,
                                   public ::testing::WithParamInterface<SequenceDropCase> {};

TEST_P(SequenceEditorSequenceDrop, MovesTheSelectionToTheDropPlace) {
  const SequenceDropCase& c = GetParam();
  SequenceEditor& e = Open("A B C D E F");
  e.SetSequenceSelection(c.selected);
  e.PressSequence(c.selected.front(), false, false);  // a plain press inside the selection starts the drag
  // An assertion and not an expectation, since a drop without a running drag would tell nothing
  // about the order.
  ASSERT_TRUE(e.BeginSequenceDrag());
  e.DropSequence(c.target, c.inside);
  EXPECT_EQ(c.expected, Working());
  EXPECT_FALSE(e.SequenceDragActive());
  ExpectBlocksFollowIdents("A B C D E F");
  // The dragged entries stay selected wherever they went.
  std::vector<std::string> selectedIdents;
  for (int index : e.Selection()) selectedIdents.push_back(e.Ident(index));
  std::vector<std::string> draggedIdents;
  // Turns an index of the starting order into its letter, 1 into "B". It holds because this test
  // opens with the letters from A upwards in order.
  for (int index : c.selected) draggedIdents.push_back(std::string(1, static_cast<char>('A' + index)));
  std::sort(selectedIdents.begin(), selectedIdents.end());
  EXPECT_EQ(draggedIdents, selectedIdents);
  // The number column follows the positions, the descriptions their entries.
  for (int i = 0; i < e.Count(); ++i) {
    // Numbers count from 1 and are padded to three places: the first line reads "  1".
    EXPECT_EQ(kav::Format("%3i", i + 1), e.NumberText(i));
    EXPECT_EQ("about " + e.Ident(i), e.Description(i));
  }
}

// An entry goes in front of the target. In OneDown, B leaves index 1, E slides from 4 to 3, and B
// takes index 3. In BothSidesOfTheTarget, A lands before C at index 1, while F from behind goes to
// 2 + 1 = 3. A target of -1 puts the entries at the end in their old order. The names become part
// of the test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, SequenceEditorSequenceDrop,
    ::testing::Values(
        SequenceDropCase{"TwoDownOntoE", {1, 2}, 4, true, "A D B C E F"},
        SequenceDropCase{"TwoUpOntoB", {3, 4}, 1, true, "A D E B C F"},
        SequenceDropCase{"BothSidesOfTheTarget", {0, 5}, 2, true, "B A C F D E"},
        SequenceDropCase{"BelowTheLastEntry", {1, 3}, -1, true, "A C E F B D"},
        SequenceDropCase{"OutsideTheList", {1, 3}, -1, false, "A B C D E F"},
        SequenceDropCase{"OutsideOverAnEntry", {1, 3}, 4, false, "A B C D E F"},
        SequenceDropCase{"OneDown", {1}, 4, true, "A C D B E F"},
        SequenceDropCase{"OneUp", {4}, 1, true, "A E B C D F"},
        SequenceDropCase{"OneOntoItself", {2}, 2, true, "A B C D E F"},
        SequenceDropCase{"LastBelowTheLast", {5}, -1, true, "A B C D E F"},
        SequenceDropCase{"TwoUpToTheTop", {2, 3}, 0, true, "C D A B E F"},
        // The last selected entry is the target: it goes to the target's place plus one.
        SequenceDropCase{"OntoTheLastOfTheSelection", {1, 2}, 2, true, "A B D C E F"},
        SequenceDropCase{"OntoTheFirstOfTheSelection", {1, 2}, 1, true, "A B C D E F"},
        // Entries from both sides: one from behind the target goes to the target's place plus the
        // number moved before it, which the entries from above have pushed on.
        SequenceDropCase{"TwoFromAboveOneFromBelow", {0, 1, 5}, 3, true, "C A B D E F"},
        SequenceDropCase{"TwoFromAboveTwoFromBelow", {0, 1, 4, 5}, 3, true, "C A B D F E"},
        SequenceDropCase{"TwoFromAboveTargetSelectedOneBelow", {0, 1, 3, 5}, 3, true, "C A B E F D"}),
    [](const ::testing::TestParamInfo<SequenceDropCase>& info) { return std::string(info.param.name); });

TEST_F(SequenceEditorTest, SequenceDragSendsTheResetPerMoveAndPutsTheCaretOnTheLastMovedEntry) {
  SequenceEditor& e = Open("A B C D E F");
  e.SetSequenceSelection({1, 2});
  e.PressSequence(1, false, false);
  ASSERT_TRUE(e.BeginSequenceDrag());
  e.DropSequence(4, true);
  // One message per moved entry and none for the drop as a whole; selecting, pressing and starting
  // the drag add none. After the drop the order is A D B C E F with the caret on C, which was
  // moved after B.
  EXPECT_EQ(2, Resets());
  EXPECT_EQ("C", e.Ident(e.Caret()));
}

TEST_F(SequenceEditorTest, ShiftOrControlPressNeverStartsADrag) {
  SequenceEditor& e = Open("A B C D");
  e.PressSequence(0, false, false);
  // Shift extends the selection from 0 to 2, and the control press below adds 3. Both leave
  // entries selected, so it is the kind of press that forbids the drag and not a missing
  // selection.
  e.PressSequence(2, true, false);
  EXPECT_FALSE(e.BeginSequenceDrag());
  e.PressSequence(3, false, true);
  EXPECT_FALSE(e.BeginSequenceDrag());
  // The same entry pressed without a modifier does start a drag, with no release in between: the
  // latest press decides.
  e.PressSequence(3, false, false);
  EXPECT_TRUE(e.BeginSequenceDrag());
  e.CancelSequenceDrag();
  EXPECT_FALSE(e.SequenceDragActive());
  EXPECT_EQ("A B C D", Working());
}

// ---------------------------------------------------------------------------------------------
// Dragging from the available list

struct AvailableDropCase {
  const char* name;
  // Not looked at when the drag is cancelled. Index 3 is the extra line that exists only during a
  // drag, behind the three entries.
  int line;  // line of the sequence list under the pointer, -1 none
  bool overSequence;
  bool cancel;  // Esc during the drag
  const char* expected;
};

class SequenceEditorAvailableDrop : public SequenceEditorTest,
                                    public ::testing::WithParamInterface<AvailableDropCase> {};

TEST_P(SequenceEditorAvailableDrop, InsertsBeforeTheLineUnderThePointer) {
  const AvailableDropCase& c = GetParam();
  SequenceEditor& e = Open("A B C");
  // AvailableLine reads the open editor, so the line is looked up after Open. Starting the drag
  // also selects that line in the available list.
  ASSERT_TRUE(e.BeginAvailableDrag(AvailableLine("F")));
  EXPECT_EQ(e.AvailableSelection(), AvailableLine("F"));
  EXPECT_EQ(4, e.LineCount());  // the drop line behind the last entry
  if (c.cancel) e.CancelAvailableDrag();
  else e.DropAvailable(c.line, c.overSequence);
  EXPECT_FALSE(e.AvailableDragActive());
  // The extra line goes away with the drag, whether it ended in a drop, outside the list or by
  // cancelling.
  EXPECT_EQ(e.Count(), e.LineCount());
  EXPECT_EQ(c.expected, Working());
  // Idents are single letters with a blank between them, so the entry index is half the text
  // position: in "A F B C" the F is at 2 and its entry is 1. Where no F is expected, the cast
  // turns "not found" into -1 and the block checks are skipped.
  const int f = static_cast<int>(std::string(c.expected).find('F'));
  if (f >= 0) {
    const FakeParams p = WorkingParams(f / 2);
    EXPECT_STREQ("about F", p.Description);  // a new block with the item's defaults
    // The tag -1 comes from LoadDefaults, so the block was filled by the item and not copied from
    // a neighbour.
    EXPECT_EQ(-1, p.Tag);
    EXPECT_EQ(1.5, p.AttenuationIn);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SequenceEditorAvailableDrop,
    ::testing::Values(AvailableDropCase{"OntoTheFirstLine", 0, true, false, "F A B C"},
                      AvailableDropCase{"OntoAMiddleLine", 1, true, false, "A F B C"},
                      AvailableDropCase{"OntoTheDropLine", 3, true, false, "A B C F"},
                      AvailableDropCase{"NoLineUnderThePointer", -1, true, false, "A B C F"},
                      AvailableDropCase{"OutsideTheSequenceList", 1, false, false, "A B C"},
                      AvailableDropCase{"EscapeDuringTheDrag", -1, false, true, "A B C"}),
    [](const ::testing::TestParamInfo<AvailableDropCase>& info) { return std::string(info.param.name); });

TEST_F(SequenceEditorTest, AvailableListIsSortedAndDropIntoAnEmptySequenceWorks) {
  SequenceEditor& e = Open("");
  EXPECT_EQ((kav::StringList{"A", "B", "C", "D", "E", "F"}), e.AvailableNames());
  ASSERT_TRUE(e.BeginAvailableDrag(AvailableLine("D")));
  // No entries plus the extra line, so even an empty list has a line to drop on.
  EXPECT_EQ(1, e.LineCount());
  e.DropAvailable(0, true);  // the drop line is the only line
  EXPECT_EQ("D", Working());
  EXPECT_EQ(1, Resets());
}

TEST_F(SequenceEditorTest, AvailableListSortsByteWiseAndCaseSensitive) {
  // Capitals have the smaller byte values, so "Z" sorts before "a"; an order that ignored case
  // would mix them with A and B.
  for (const char* name : {"b", "Z", "a"}) {
    items.push_back(std::make_unique<FakeItem>(name));
    app.loadedItems.push_back(items.back().get());
    app.itemNames.push_back(name);
  }
  SequenceEditor& e = Open("");
  EXPECT_EQ((kav::StringList{"A", "B", "C", "D", "E", "F", "Z", "a", "b"}), e.AvailableNames());
}

// ---------------------------------------------------------------------------------------------
// Selecting

TEST_F(SequenceEditorTest, PlainClickIntoASelectionKeepsItUntilTheButtonIsReleased) {
  SequenceEditor& e = Open("A B C D E");
  // Sets the anchor at 1; the press with Shift on 3 then selects from there to 3.
  e.PressSequence(1, false, false);
  e.PressSequence(3, true, false);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), e.Selection());
  // The entry is already selected, and the user may be about to drag the whole group. Reducing the
  // selection at this point would make it impossible to drag several entries.
  e.PressSequence(2, false, false);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), e.Selection());
  // Released on the pressed entry without a drag, the press turns out to be a plain click: the
  // selection shrinks to that entry, and caret and anchor move there.
  e.ReleaseSequence(2);
  EXPECT_EQ((std::vector<int>{2}), e.Selection());
  EXPECT_EQ(2, e.Caret());
  EXPECT_EQ(2, e.Anchor());
}

TEST_F(SequenceEditorTest, ReleasingElsewhereKeepsTheSelection) {
  SequenceEditor& e = Open("A B C D E");
  e.SetSequenceSelection({1, 2, 3});
  e.PressSequence(2, false, false);
  // The button comes up on another entry than the one pressed, so the postponed shrinking to a
  // single entry doesn't take place.
  e.ReleaseSequence(4);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), e.Selection());
}

struct ClickCase {
  const char* name;
  // Three numbers per click, the last two used as flags: {5, 1, 0} is a click on entry 5 with
  // Shift.
  std::vector<std::vector<int>> presses;  // {index, shift, control}
  std::vector<int> expected;
};

class SequenceEditorClicks : public SequenceEditorTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(SequenceEditorClicks, BuildTheSelection) {
  SequenceEditor& e = Open("A B C D E F G");
  for (const std::vector<int>& press : GetParam().presses) {
    e.PressSequence(press[0], press[1] != 0, press[2] != 0);
    // A release on the same entry completes the click; without it a plain press into a selection
    // would not reduce it.
    e.ReleaseSequence(press[0]);
  }
  EXPECT_EQ(GetParam().expected, e.Selection());
}

// Shift replaces the selection by the range from the anchor, so after 2 to 5 a further Shift click
// on 3 leaves 2 to 3. A control click toggles and moves the anchor: in ShiftControlAddsTheRange it
// sits at 4, and the range 4 to 6 joins the 0 selected before. Without an anchor, the Shift click
// sets one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SequenceEditorClicks,
    ::testing::Values(ClickCase{"PlainClick", {{2, 0, 0}}, {2}},
                      ClickCase{"PlainClickReplaces", {{2, 0, 0}, {4, 0, 0}}, {4}},
                      ClickCase{"ShiftSelectsFromTheAnchor", {{2, 0, 0}, {5, 1, 0}}, {2, 3, 4, 5}},
                      ClickCase{"ShiftUpwards", {{4, 0, 0}, {1, 1, 0}}, {1, 2, 3, 4}},
                      ClickCase{"ShiftAgainKeepsTheAnchor", {{2, 0, 0}, {5, 1, 0}, {3, 1, 0}}, {2, 3}},
                      ClickCase{"FirstShiftClickAnchorsThere", {{3, 1, 0}}, {3}},
                      ClickCase{"ControlToggles", {{1, 0, 0}, {3, 0, 1}, {5, 0, 1}, {3, 0, 1}}, {1, 5}},
                      ClickCase{"ShiftControlAddsTheRange", {{0, 0, 0}, {4, 0, 1}, {6, 1, 1}}, {0, 4, 5, 6}},
                      ClickCase{"PlainClickAfterControl", {{1, 0, 0}, {3, 0, 1}, {5, 0, 0}}, {5}}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(SequenceEditorTest, SelectionsOfTheTwoListsExcludeEachOther) {
  SequenceEditor& e = Open("A B C");
  e.PressSequence(1, false, false);
  // Selecting on the left clears the sequence's selection together with its anchor, so a later
  // Shift click can't extend from an entry that no longer looks selected. -1 stands for none in
  // both lists.
  e.SelectAvailable(AvailableLine("D"));
  EXPECT_TRUE(e.Selection().empty());
  EXPECT_EQ(-1, e.Anchor());
  e.PressSequence(2, false, false);
  EXPECT_EQ(-1, e.AvailableSelection());
  EXPECT_EQ((std::vector<int>{2}), e.Selection());
}

TEST_F(SequenceEditorTest, ButtonStatesFollowTheSelection) {
  SequenceEditor& e = Open("A B C");
  kav::ui::EditorButtons b = e.Buttons();
  EXPECT_FALSE(b.add || b.remove || b.properties || b.duplicate || b.appendCopies || b.insertSequence ||
               b.saveSelection);
  // A selected available item allows adding and nothing that needs a sequence entry.
  e.SelectAvailable(0);
  EXPECT_TRUE(e.Buttons().add);
  EXPECT_FALSE(e.Buttons().remove);
  e.PressSequence(0, false, false);
  b = e.Buttons();
  EXPECT_FALSE(b.add);
  EXPECT_TRUE(b.remove && b.properties && b.duplicate && b.appendCopies && b.insertSequence && b.saveSelection);
  // The control press makes it two selected entries. Duplicating needs exactly one, the other
  // operations take a group.
  e.PressSequence(2, false, true);
  b = e.Buttons();
  EXPECT_FALSE(b.duplicate);
  EXPECT_TRUE(b.remove && b.properties && b.appendCopies && b.insertSequence && b.saveSelection);
}

struct KeyCase {
  const char* name;
  std::vector<int> selected;
  EditorKey key;
  std::vector<int> expected;
};

class SequenceEditorKeys : public SequenceEditorTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SequenceEditorKeys, MoveTheSelection) {
  SequenceEditor& e = Open("A B C D E");
  e.SetSequenceSelection(GetParam().selected);
  e.KeyDown(GetParam().key);
  EXPECT_EQ(GetParam().expected, e.Selection());
}

// A group moves to the neighbour of its edge and becomes a single entry: Up from {2, 3} gives 1,
// and Down from {0, 3} gives 4, one below the highest. At either end the selection stays as it is,
// a group included. With nothing selected, Down starts at entry 0 and Up does nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, SequenceEditorKeys,
    ::testing::Values(KeyCase{"UpFromOne", {2}, EditorKey::Up, {1}},
                      KeyCase{"UpAtTheTop", {0}, EditorKey::Up, {0}},
                      KeyCase{"UpWithNone", {}, EditorKey::Up, {}},
                      KeyCase{"UpFromABlock", {2, 3}, EditorKey::Up, {1}},
                      KeyCase{"DownFromOne", {2}, EditorKey::Down, {3}},
                      KeyCase{"DownFromABlock", {1, 2}, EditorKey::Down, {3}},
                      KeyCase{"DownWithNone", {}, EditorKey::Down, {0}},
                      KeyCase{"DownAtTheEnd", {4}, EditorKey::Down, {4}},
                      KeyCase{"DownFromABlockAtTheEnd", {3, 4}, EditorKey::Down, {3, 4}},
                      KeyCase{"DownFromAGappedSelection", {0, 3}, EditorKey::Down, {4}},
                      KeyCase{"PageDownKeepsTheSelection", {1}, EditorKey::PageDown, {1}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(SequenceEditorTest, ScrollingKeepsTheTopLineInRangeAndShowsWhatTheKeysSelect) {
  // Ten entries on four visible lines: the top line may be at most 10 - 4 = 6. Idents without a
  // loaded item, such as G, are enough for scrolling.
  SequenceEditor& e = Open("A B C D E F G H I J", 4);
  EXPECT_EQ(6, e.MaxTopIndex());
  e.Scroll(kav::ui::ScrollAction::PageDown);
  EXPECT_EQ(4, e.TopIndex());
  // A page is four lines; 4 + 4 = 8 is cut to the limit of 6.
  e.Scroll(kav::ui::ScrollAction::PageDown);
  EXPECT_EQ(6, e.TopIndex());
  e.Scroll(kav::ui::ScrollAction::LineUp);
  EXPECT_EQ(5, e.TopIndex());
  e.Scroll(kav::ui::ScrollAction::Thumb, 2);
  EXPECT_EQ(2, e.TopIndex());
  e.Scroll(kav::ui::ScrollAction::Top);
  EXPECT_EQ(0, e.TopIndex());
  // With the top line at 0 the visible entries are 0 to 3, so stepping down to 4 has to scroll by
  // one line.
  e.SetSequenceSelection({3});
  e.KeyDown(EditorKey::Down);
  EXPECT_EQ(1, e.TopIndex());  // entry 4 became the last visible line
  e.Scroll(kav::ui::ScrollAction::Bottom);
  e.KeyDown(EditorKey::Up);
  EXPECT_EQ(3, e.TopIndex());
  // Adding at the end beyond the visible lines shows the new entry as the last line.
  e.Scroll(kav::ui::ScrollAction::Top);
  e.SelectAvailable(0);
  e.OnAdd();
  EXPECT_EQ(7, e.TopIndex());
  EXPECT_EQ(7, e.MaxTopIndex());
  // Removing entries keeps the top line in range.
  e.SetSequenceSelection({0, 1, 2, 3, 4, 5, 6, 7, 8});
  dialogs.QueueAnswer(kav::IDYES);
  e.OnRemove();
  EXPECT_EQ(0, e.TopIndex());
  EXPECT_EQ(0, e.MaxTopIndex());
}

// ---------------------------------------------------------------------------------------------
// The list buttons

TEST_F(SequenceEditorTest, RemovingOneEntryAsksNothingRemovingSeveralAsks) {
  SequenceEditor& e = Open("A B C D");
  e.SetSequenceSelection({1});
  e.OnRemove();
  EXPECT_EQ("A C D", Working());
  EXPECT_TRUE(Messages().empty());

  // The indexes refer to what is left, A C D, so this selects A and D.
  e.SetSequenceSelection({0, 2});
  // Answers have to be queued before the call, because the message box takes its answer while
  // OnRemove is running.
  dialogs.QueueAnswer(kav::IDNO);
  e.OnRemove();
  EXPECT_EQ("A C D", Working());
  ASSERT_EQ(1u, Messages().size());
  EXPECT_EQ("Are you sure to remove multiple test items?", Messages()[0]);
  EXPECT_EQ(kav::MB_YESNO | kav::MB_ICONEXCLAMATION, dialogs.Log().back().type);

  // Refusing leaves the selection alone, so the same two entries go this time without being
  // selected again.
  dialogs.QueueAnswer(kav::IDYES);
  e.OnRemove();
  EXPECT_EQ("C", Working());
  ExpectBlocksFollowIdents("A B C D");
  EXPECT_EQ("A B C D", AppIdents());  // only OK changes the application's sequence
}

TEST_F(SequenceEditorTest, RemovingAllAsksFirst) {
  SequenceEditor& e = Open("A B C");
  dialogs.QueueAnswer(kav::IDNO);
  e.OnRemoveAll();
  EXPECT_EQ("A B C", Working());
  // The refused question must not disturb the main window.
  EXPECT_EQ(0, Resets());
  dialogs.QueueAnswer(kav::IDYES);
  e.OnRemoveAll();
  EXPECT_EQ("", Working());
  // One message for the list as a whole, unlike a drag, which sends one per moved entry.
  EXPECT_EQ(1, Resets());
  ASSERT_EQ(2u, Messages().size());
  // Both calls asked, so the text checked here belongs to the second question.
  EXPECT_EQ("Do you really want to delete all test items ?", Messages()[1]);
}

TEST_F(SequenceEditorTest, DuplicateMakesAnIndependentBlockBeforeItsOriginal) {
  SequenceEditor& e = Open("A B C");
  e.SetSequenceSelection({1, 2});
  e.OnDuplicate();  // two selected: nothing
  EXPECT_EQ("A B C", Working());

  e.PressSequence(1, false, false);
  // Both entries are still selected after the press; the release reduces the selection to entry 1.
  // Without it OnDuplicate would see two entries and do nothing again.
  e.ReleaseSequence(1);
  e.OnDuplicate();
  EXPECT_EQ("A B B C", Working());
  // Equal tags show that the block was copied from the original and not filled with defaults,
  // where the tag would be -1.
  EXPECT_EQ(1, WorkingParams(1).Tag);
  EXPECT_EQ(1, WorkingParams(2).Tag);
  EXPECT_NE(e.BlockOf(1).data(), e.BlockOf(2).data());
  // The copy takes index 1 and pushes the original to 2, and the selection follows the original.
  EXPECT_EQ((std::vector<int>{2}), e.Selection());  // the original keeps the selection

  e.ConfigureItemAt(1);  // the copy
  EXPECT_EQ(1, WorkingParams(1).Configured);
  EXPECT_EQ(0, WorkingParams(2).Configured);
  // Hands the working blocks to the application. The differing counts and addresses checked
  // afterwards show that the copies don't become shared on the way.
  e.OnOk();
  ASSERT_EQ(4u, app.sequenceParams.size());
  EXPECT_EQ(1, Params(app.sequenceParams[1]).Configured);
  EXPECT_EQ(0, Params(app.sequenceParams[2]).Configured);
  EXPECT_NE(app.sequenceParams[1].data(), app.sequenceParams[2].data());
}

TEST_F(SequenceEditorTest, DuplicateCopiesTheCurrentItemNotTheSelectedOne) {
  SequenceEditor& e = Open("A B C D");
  e.PressSequence(1, false, false);
  e.ReleaseSequence(1);
  e.PressSequence(3, false, true);  // Control adds D ...
  e.PressSequence(3, false, true);  // ... and takes it out again: B stays selected, D is the current item
  ASSERT_EQ((std::vector<int>{1}), e.Selection());
  ASSERT_EQ(3, e.Caret());
  // Needs exactly one selected entry, which is B, but copies the entry at the caret, which is D.
  // The tags 3 and 3 prove that both blocks come from D.
  e.OnDuplicate();
  EXPECT_EQ("A B C D D", Working());
  EXPECT_EQ(3, WorkingParams(3).Tag);
  EXPECT_EQ(3, WorkingParams(4).Tag);
}

TEST_F(SequenceEditorTest, AppendCopiesAddsCopiesOfTheSelectionInOrder) {
  SequenceEditor& e = Open("A B C D");
  e.OnAppendCopies();  // no current item: nothing
  EXPECT_EQ("A B C D", Working());
  // D is clicked before B on purpose: the copies must come in list order, B D, and not in the
  // order of the clicks.
  e.PressSequence(3, false, false);
  e.PressSequence(1, false, true);
  e.OnAppendCopies();
  EXPECT_EQ("A B C D B D", Working());
  ExpectBlocksFollowIdents("A B C D");
  // Entry 4 is the copy of B and entry 1 its original; configuring the copy must leave the
  // original's count at 0.
  e.ConfigureItemAt(4);
  EXPECT_EQ(0, WorkingParams(1).Configured);
  EXPECT_EQ(1, WorkingParams(4).Configured);
}

TEST_F(SequenceEditorTest, PropertiesConfigureTheCurrentEntryOnly) {
  SequenceEditor& e = Open("A B C");
  // Without a caret nothing is configured, and no message is sent either.
  e.OnProperties();  // no current item
  EXPECT_EQ(0, Resets());
  e.PressSequence(2, false, false);
  e.OnProperties();
  EXPECT_EQ(0, WorkingParams(0).Configured);
  EXPECT_EQ(0, WorkingParams(1).Configured);
  EXPECT_EQ(1, WorkingParams(2).Configured);
  EXPECT_EQ(1, Resets());
  EXPECT_EQ(0, Params(app.sequenceParams[2]).Configured);  // the application's block is not the working one
}

TEST_F(SequenceEditorTest, WhichOperationsResetTheMainWindowsSelection) {
  SequenceEditor& e = Open("A B C");
  struct Step {
    const char* name;
    std::function<void()> run;
    int resets;
  };
  // The steps share one editor and build on each other, so their order matters. Inserting D at 1
  // gives A D B C, moving 0 to 2 gives D B A C, and removing entry 0 leaves B A C for the rest. A
  // move that changes nothing sends nothing. Common settings send the message even when cancelled,
  // as the host has no answer scripted here.
  const std::vector<Step> steps = {
      {"insert", [&] { e.InsertItemAt(AvailableLine("D"), 1); }, 1},
      {"move", [&] { e.MoveItem(0, 2); }, 1},
      {"move onto itself", [&] { e.MoveItem(1, 1); }, 0},
      {"remove", [&] { e.RemoveItemAt(0); }, 1},
      {"configure", [&] { e.ConfigureItemAt(0); }, 1},
      {"duplicate", [&] { e.SetSequenceSelection({0}); e.OnDuplicate(); }, 0},
      {"append copies", [&] { e.PressSequence(0, false, false); e.OnAppendCopies(); }, 0},
      {"common settings cancelled", [&] { e.OnCommonSettings(); }, 1},
      {"ok", [&] { e.OnOk(); }, 0},
  };
  for (const Step& step : steps) {
    // Cleared per step, so the expected number is that of the step alone and not a running total.
    port.ClearLog();
    step.run();
    EXPECT_EQ(step.resets, Resets()) << step.name;
  }
}

// ---------------------------------------------------------------------------------------------
// Common settings

TEST_F(SequenceEditorTest, CommonSettingsReachEveryWorkingBlock) {
  SequenceEditor& e = Open("A B C");
  CommonSettingsChoice answer;
  answer.attenuationIn = 3.5;
  answer.attenuationOut = 4.5;
  answer.skipAttenuation = false;
  answer.connector = 1;
  answer.skipConnector = false;
  host.commonAnswer = answer;
  e.OnCommonSettings();
  // The host was asked, and the values it got are what the dialog starts with: attenuations of 0
  // that are applied and a connector of 1 that is skipped until the user decides otherwise.
  ASSERT_TRUE(host.offered.has_value());
  EXPECT_EQ(0.0, host.offered->attenuationIn);
  EXPECT_EQ(0.0, host.offered->attenuationOut);
  EXPECT_FALSE(host.offered->skipAttenuation);
  EXPECT_EQ(1, host.offered->connector);
  EXPECT_TRUE(host.offered->skipConnector);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(3.5, WorkingParams(i).AttenuationIn);
    EXPECT_EQ(4.5, WorkingParams(i).AttenuationOut);
    EXPECT_EQ(1, WorkingParams(i).Connector);
    EXPECT_EQ(e.Ident(i) + " at 3.5 dB", e.Description(i));  // the column shows the new descriptions
  }
  // The working blocks have changed, the application's block still has the 0 from BlockFor.
  EXPECT_EQ(0.0, Params(app.sequenceParams[0]).AttenuationIn);
  // Three blocks changed, but the message is sent once for the operation.
  EXPECT_EQ(1, Resets());
}

struct CommonBlockCase {
  bool skipAttenuation;
  bool skipConnector;
  int connector;
  int32_t flags;
  int32_t blockConnector;
};

TEST(SequenceEditorCommonSettings, BlockCarriesWhatIsNotSkipped) {
  // Bit 0x1 stands for attenuations that are not skipped, bit 0x2 for the connector, so skipping
  // just the attenuations gives 0x2. Skipped values are still copied into the block, which is why
  // the numbers are checked in all four cases: the receiver must go by the flags.
  const CommonBlockCase cases[] = {
      {false, false, 0, 0x3, 0}, {true, false, 1, 0x2, 1}, {false, true, 1, 0x1, 1}, {true, true, 0, 0x0, 0}};
  for (const CommonBlockCase& c : cases) {
    CommonSettingsChoice choice;
    choice.attenuationIn = -1.25;
    choice.attenuationOut = 7.0;
    choice.skipAttenuation = c.skipAttenuation;
    choice.skipConnector = c.skipConnector;
    choice.connector = c.connector;
    const CommonSettingsBlock block = kav::ui::MakeCommonSettingsBlock(choice);
    EXPECT_EQ(c.flags, block.ValidFlags);
    EXPECT_EQ(c.blockConnector, block.Connector);
    EXPECT_EQ(-1.25, block.AttenuationIn);
    EXPECT_EQ(7.0, block.AttenuationOut);
  }
}

TEST_F(SequenceEditorTest, CommonSettingsDialogDisablesWhatIsSkippedAndReturnsTheValues) {
  // Runs when the dialog is opened further down and plays the user. Fields 7012 and 7013 end up as
  // the incoming and outgoing attenuation and 11007 as the connector; the boxes 1088 and 1089 skip
  // the attenuations and the connector.
  dialogs.QueueDialog([](kav::dlg::DialogSession& s) {
    EXPECT_EQ("Common Settings", s.Model().Caption());
    // The program's picture of the tester on the left: bitmap 137, installed beside the program.
    EXPECT_EQ(s.Model().Controls().front().kind, kav::dlg::ControlKind::Picture);
    EXPECT_EQ(s.Model().Controls().front().bitmapId, 137);
    // Returns the pictures that can't be found in the program's directory, so an empty list means
    // that all are there.
    EXPECT_EQ(kav::test::MissingPictures(s.Model(), KAV_BIN_DIR), std::vector<std::string>{});
    EXPECT_TRUE(s.IsEnabled(7012));
    EXPECT_TRUE(s.IsEnabled(7013));
    EXPECT_FALSE(s.IsEnabled(11007));  // the connector is skipped at first
    EXPECT_EQ(1, s.GetSelection(11007));
    s.SetCheck(1089, false);
    // The enabled states are read after a refresh, which brings them in line with the check boxes.
    s.Refresh();
    EXPECT_TRUE(s.IsEnabled(11007));
    s.Select(11007, 0);
    s.SetCheck(1088, true);
    s.Refresh();
    EXPECT_FALSE(s.IsEnabled(7012));
    EXPECT_FALSE(s.IsEnabled(7013));
    s.SetCheck(1088, false);
    s.SetText(7012, "2.5");
    s.SetText(7013, "-3");
    s.Click(kav::IDOK);
    return kav::IDOK;
  });
  CommonSettingsChoice values;
  ASSERT_TRUE(kav::ui::RunCommonSettingsDialog(values));
  EXPECT_EQ(2.5, values.attenuationIn);
  EXPECT_EQ(-3.0, values.attenuationOut);
  EXPECT_EQ(0, values.connector);
  EXPECT_FALSE(values.skipAttenuation);
  EXPECT_FALSE(values.skipConnector);

  // A text that is no number is refused; Cancel keeps the values.
  dialogs.QueueDialog([](kav::dlg::DialogSession& s) {
    // OK has to leave the dialog open on such a text, so Ended() is still false after the click
    // and the script closes it by returning the Cancel result.
    s.SetText(7012, "abc");
    s.Click(kav::IDOK);
    EXPECT_FALSE(s.Ended());
    return kav::IDCANCEL;
  });
  EXPECT_FALSE(kav::ui::RunCommonSettingsDialog(values));
  // Still the 2.5 from the first dialog; the refused text never reached the caller's values.
  EXPECT_EQ(2.5, values.attenuationIn);
}

// ---------------------------------------------------------------------------------------------
// Files, OK and Cancel

TEST_F(SequenceEditorTest, CancelAfterOnlyEditingAsksAndLeavesTheApplicationsSequence) {
  SequenceEditor& e = Open("A B C");
  EXPECT_FALSE(e.HasUnappliedChanges());
  // True means that the editor may close.
  EXPECT_TRUE(e.OnCancel());  // nothing changed: nothing to ask
  EXPECT_TRUE(Messages().empty());

  e.SelectAvailable(AvailableLine("E"));
  e.OnAdd();
  // Adding makes it A B C E, and A then moves from 0 to index 3, which gives B C E A.
  e.MoveItem(0, 3);
  EXPECT_TRUE(e.HasUnappliedChanges());
  dialogs.QueueAnswer(kav::IDNO);
  EXPECT_FALSE(e.OnCancel());  // the editor stays open with its changes
  EXPECT_EQ("B C E A", Working());
  ASSERT_EQ(1u, Messages().size());
  EXPECT_EQ("The sequence has changes that OK would apply. Do you want to discard them?", Messages()[0]);
  EXPECT_EQ(kav::MB_YESNO | kav::MB_ICONEXCLAMATION, dialogs.Log().back().type);
  dialogs.QueueAnswer(kav::IDYES);
  EXPECT_TRUE(e.OnCancel());
  EXPECT_EQ("A B C", AppIdents());
  // The ident alone would not show a replaced block; tag 0 says it is still the original one of A.
  EXPECT_EQ(0, Params(app.sequenceParams[0]).Tag);
  EXPECT_EQ(0, Resets() - 2);  // the two edits, nothing from Cancel
}

TEST_F(SequenceEditorTest, AChangedBlockIsAChangeToAskAbout) {
  SequenceEditor& e = Open("A B C");
  // The idents stay the same and just the count inside the block goes from 0 to 1, so the
  // comparison with the application's sequence has to cover the block contents.
  e.ConfigureItemAt(1);
  EXPECT_TRUE(e.HasUnappliedChanges());
}

struct LoadCase {
  const char* name;
  bool ok;
  const char* expectedApp;
};

class SequenceEditorLoad : public SequenceEditorTest, public ::testing::WithParamInterface<LoadCase> {};

// Cancel keeps what the load left: the loaded file is the application's sequence.
TEST_P(SequenceEditorLoad, OkKeepsTheEditedCopyCancelKeepsTheLoadedFile) {
  // Puts the application's sequence back when done, so the file is the only thing left over and
  // the editor below starts with A B C.
  WriteSequenceFile("two.seq", "D E");
  SequenceEditor& e = Open("A B C");
  host.openPaths = {Path("two.seq")};
  e.OnLoadSequence();
  ASSERT_EQ(1u, host.openDirs.size());
  EXPECT_EQ(dir, host.openDirs[0]);
  EXPECT_EQ("D E", Working());
  EXPECT_EQ("two.seq", e.FileNameLine());
  EXPECT_EQ("D E", AppIdents());  // the load made the file the current sequence
  // Working copy and application both hold the loaded file now, so there is nothing to apply
  // although the editor started with A B C.
  EXPECT_FALSE(e.HasUnappliedChanges());
  e.SelectAvailable(AvailableLine("F"));
  e.OnAdd();
  // Drops the messages of the load and the add, so the count at the end shows what OK or Cancel
  // sent by itself.
  port.ClearLog();
  if (GetParam().ok) {
    e.OnOk();
  } else {
    // The added F is not applied yet, so Cancel asks before it is thrown away.
    dialogs.QueueAnswer(kav::IDYES);
    EXPECT_TRUE(e.OnCancel());
  }
  EXPECT_EQ(GetParam().expectedApp, AppIdents());
  // The main window still names the loaded file, which stays the current sequence.
  EXPECT_EQ(0, Resets());
}

INSTANTIATE_TEST_SUITE_P(Cases, SequenceEditorLoad,
                         ::testing::Values(LoadCase{"Ok", true, "D E F"}, LoadCase{"Cancel", false, "D E"}),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(SequenceEditorTest, LoadCancelledInTheFileDialogChangesNothing) {
  SequenceEditor& e = Open("A B C");
  // No path is queued, so the host answers as if the user had cancelled.
  e.OnLoadSequence();
  EXPECT_EQ("A B C", Working());
  EXPECT_EQ("", e.FileNameLine());
  e.OnCancel();
  EXPECT_EQ("A B C", AppIdents());
  EXPECT_EQ(0, Resets());
}

TEST_F(SequenceEditorTest, LoadUsesTheSequenceDirectory) {
  // A relative directory is appended to the program directory, an absolute one is taken as it is.
  kav::CopyText(app.config->sequenceDir, sizeof(app.config->sequenceDir), "seqs");
  SequenceEditor& e = Open("");
  e.OnLoadSequence();
  ASSERT_EQ(1u, host.openDirs.size());
  EXPECT_EQ(dir + "/seqs", host.openDirs[0]);
  kav::CopyText(app.config->sequenceDir, sizeof(app.config->sequenceDir), "/abs/seq");
  // The editor was opened before the setting changed, so the directory is worked out on each call
  // and not kept from the start.
  EXPECT_EQ("/abs/seq", e.SequenceDirectory());
}

TEST_F(SequenceEditorTest, InsertSequencePutsTheFileAfterTheHighestSelectedEntry) {
  WriteSequenceFile("ins.seq", "E F");
  SequenceEditor& e = Open("A B C D A B C");
  e.OnInsertSequence();  // nothing selected: no dialog
  EXPECT_TRUE(host.openDirs.empty());
  // The highest index is 5, so the file's entries go in at 6: A B C D A B, then E F, then the
  // remaining C. The gaps in the selection don't matter.
  e.SetSequenceSelection({0, 3, 5});
  host.openPaths = {Path("ins.seq")};
  e.OnInsertSequence();
  EXPECT_EQ("A B C D A B E F C", Working());
  // An inserted file does not give the sequence its name, in contrast to a loaded one.
  EXPECT_EQ("", e.FileNameLine());
  EXPECT_EQ("E F", AppIdents());  // the file alone, until OK
  e.OnOk();
  EXPECT_EQ("A B C D A B E F C", AppIdents());
}

TEST_F(SequenceEditorTest, SaveWritesTheWorkingCopyAndProposesTheLoadedName) {
  WriteSequenceFile("first.seq", "B");
  SequenceEditor& e = Open("A B C");
  host.savePaths = {Path("all.seq")};
  // No file was loaded yet, so the proposed name is the bare pattern.
  e.OnSaveSequence();
  ASSERT_EQ(1u, host.proposals.size());
  EXPECT_EQ("*.SEQ", host.proposals[0]);
  EXPECT_EQ(dir, host.saveDirs[0]);
  EXPECT_EQ("A B C", FileIdents("all.seq"));
  EXPECT_TRUE(Messages().empty());  // a new file: no question

  host.openPaths = {Path("first.seq")};
  e.OnLoadSequence();
  e.SelectAvailable(AvailableLine("D"));
  e.OnAdd();
  // Saving under the loaded name meets the existing file and asks, so a Yes is queued before the
  // call.
  host.savePaths = {Path("first.seq")};
  dialogs.QueueAnswer(kav::IDYES);
  e.OnSaveSequence();
  EXPECT_EQ("first.seq", host.proposals[1]);
  EXPECT_EQ("B D", FileIdents("first.seq"));
  // OK was never pressed: saving itself makes the working copy the application's sequence.
  // FileIdents has put back what was there before it read the file, so this sees the editor's
  // doing.
  EXPECT_EQ("B D", AppIdents());
}

struct OverwriteCase {
  const char* name;
  bool selection;
  // One answer is used per question, so this list must be as long as questions says.
  std::vector<int> answers;             // to the replace question
  // An empty name stands for a cancelled dialog.
  std::vector<std::string> savePaths;   // what the save dialogs return, in order
  const char* expectedFile;             // content of old.seq afterwards
  int questions;
};

class SequenceEditorOverwrite : public SequenceEditorTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(SequenceEditorOverwrite, AsksBeforeReplacingAFile) {
  const OverwriteCase& c = GetParam();
  WriteSequenceFile("old.seq", "F");
  SequenceEditor& e = Open("A B C D");
  // Selected in all cases, so the cases that save the whole sequence also show that the selection
  // doesn't narrow what is written.
  e.SetSequenceSelection({1, 3});
  for (int answer : c.answers) dialogs.QueueAnswer(answer);
  // An empty name must stay empty: Path("") would give the directory with a slash, which is not a
  // cancel.
  for (const std::string& name : c.savePaths) host.savePaths.push_back(name.empty() ? "" : Path(name));
  if (c.selection) e.OnSaveSelection();
  else e.OnSaveSequence();
  EXPECT_EQ(c.expectedFile, FileIdents("old.seq"));
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(static_cast<size_t>(c.questions), messages.size());
  for (const std::string& text : messages) EXPECT_EQ("old.seq already exists.\nDo you want to replace it?", text);
  if (c.selection) {
    // The name proposed for a selection is the pattern, also when the dialog opens a second time.
    for (const std::string& proposal : host.proposals) EXPECT_EQ("*.SEQ", proposal);
  }
}

// After a No the save dialog opens again. With "old.seq" and then "" there is one question and the
// file keeps its F; choosing the same file twice asks twice, and the Yes to the second question
// writes B D.
INSTANTIATE_TEST_SUITE_P(
    Cases, SequenceEditorOverwrite,
    ::testing::Values(OverwriteCase{"SelectionYes", true, {kav::IDYES}, {"old.seq"}, "B D", 1},
                      OverwriteCase{"SelectionNoThenCancel", true, {kav::IDNO}, {"old.seq", ""}, "F", 1},
                      OverwriteCase{"SelectionNoThenYes", true, {kav::IDNO, kav::IDYES}, {"old.seq", "old.seq"}, "B D", 2},
                      OverwriteCase{"WholeYes", false, {kav::IDYES}, {"old.seq"}, "A B C D", 1},
                      OverwriteCase{"WholeNoThenCancel", false, {kav::IDNO}, {"old.seq", ""}, "F", 1}),
    [](const ::testing::TestParamInfo<OverwriteCase>& info) { return std::string(info.param.name); });

TEST_F(SequenceEditorTest, SaveSelectionWritesTheSelectedEntriesAndMakesTheWholeCopyCurrent) {
  SequenceEditor& e = Open("A B C D E");
  e.OnSaveSelection();  // nothing selected: no dialog
  EXPECT_TRUE(host.proposals.empty());
  // Gives B C D E A, so the indexes 1 and 4 selected next are C and A and not the letters of the
  // starting order.
  e.MoveItem(0, 4);
  e.SetSequenceSelection({1, 4});
  host.savePaths = {Path("sel.seq")};
  e.OnSaveSelection();
  EXPECT_EQ("C A", FileIdents("sel.seq"));
  // The file has two entries, but the application gets the whole working copy, moved entry
  // included.
  EXPECT_EQ("B C D E A", AppIdents());
  EXPECT_TRUE(e.OnCancel());  // nothing left to apply: Cancel keeps what the save made current
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ("B C D E A", AppIdents());
}

// ---------------------------------------------------------------------------------------------
// Clipboard

TEST_F(SequenceEditorTest, ClipboardListsOneLinePerEntry) {
  SequenceEditor& e = Open("A B C");
  e.OnCopyToClipboard();
  // Number padded to three places, ident and description with tabs between them. The last line
  // ends with a line break as well.
  EXPECT_EQ("  1\tA\tabout A\r\n  2\tB\tabout B\r\n  3\tC\tabout C\r\n", host.clipboard);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SequenceEditorTest, ClipboardLineOfAnEntryWithoutDescriptionAndOfAnEmptySequence) {
  SequenceEditor& e = Open("");
  // Old content makes the difference visible: an empty sequence still sets the clipboard, to an
  // empty text.
  host.clipboard = "old";
  e.OnCopyToClipboard();
  EXPECT_EQ(1, host.clipboardCalls);
  EXPECT_EQ("", host.clipboard);
  e.SelectAvailable(AvailableLine("A"));
  e.OnAdd();
  // A real working block is taken and its description cut to nothing, so the item reports null for
  // it. The block goes into the application's sequence by hand, since the editor offers no way to
  // clear a description.
  FakeParams p = WorkingParams(0);
  p.Description[0] = '\0';
  app.ClearSequence();
  app.sequenceIdents = {"A"};
  app.sequenceParams = {Block(reinterpret_cast<uint8_t*>(&p), reinterpret_cast<uint8_t*>(&p) + sizeof(p))};
  // A second editor is needed because the first one keeps the working copy it was opened with. The
  // line keeps both tabs though the description is missing, so the columns stay in place.
  SequenceEditor second(app, host);
  EXPECT_EQ("  1\tA\t\r\n", second.ClipboardText());
}

TEST_F(SequenceEditorTest, ClipboardNeedsLoadedItems) {
  // With no items loaded the host isn't called at all, unlike an empty sequence with loaded items,
  // which does set the clipboard.
  app.loadedItems.clear();
  app.itemNames.clear();
  SequenceEditor& e = Open("");
  e.OnCopyToClipboard();
  EXPECT_EQ(0, host.clipboardCalls);
}

TEST_F(SequenceEditorTest, ClipboardFailuresShowTheirMessages) {
  const std::pair<ClipboardResult, const char*> cases[] = {
      {ClipboardResult::CannotOpen, "Cannot open the clipboard !"},
      {ClipboardResult::CannotEmpty, "Cannot empty the clipboard !"},
      {ClipboardResult::CannotSet, "Unable to set clipboard data !"}};
  SequenceEditor& e = Open("A");
  for (const auto& [result, text] : cases) {
    // Cleared per pass, so that exactly one message is expected each time and index 0 is the
    // current one.
    dialogs.ClearLog();
    host.clipboardResult = result;
    e.OnCopyToClipboard();
    ASSERT_EQ(1u, Messages().size());
    EXPECT_EQ(text, Messages()[0]);
  }
}

}  // namespace
