// Tests of the run start: the link's run fields, default path loss, the report's copy of the sequence, refusals, demo mode and instrument failures.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunControlFakes.h"
#include "kav/Format.h"
#include "kav/Ini.h"
#include "kav/app/AppStrings.h"

namespace {

using namespace kav::app;
using runtest::FakeGpib;
using runtest::RunFixture;
using seqtest::Exec;

// A GSM/WCDMA default table whose GSM900 M_IN (loss index 12) is 31.5.
std::string DefaultTable() {
  std::string line = "Default\t0";
  // The loop writes 80 loss fields after the name and the TAC, so i == 12 lands on the thirteenth
  // of them. That one is written with a decimal comma and the others with a point. A loader that
  // doesn't take the comma form cannot give the 31.5 the tests look for.
  for (int i = 0; i < 80; ++i) line += i == 12 ? "\t31,5" : "\t1.0";
  return "Mobiletype\tTAC\n" + line + "\tPos\tpic.bmp\tno\t60\n";
}

// StartRun resets the link and then the run's own thread starts changing it again, so the reset
// can't be checked after the run. The fixture therefore dirties the link beforehand, hooks the
// first item's execution to copy the link into seen_, and the tests compare that copy once the run
// is joined.
class RunStartTest : public RunFixture {
protected:
  // The link's state as the first item finds it.
  struct Seen {
    bool captured = false;
    int32_t secAddresses[SecAddrCount] = {};
    std::string testerOptions;
    // Kept beside the copied text because the two answer different questions: the string shows
    // what the options were, the pointer shows whose memory they were in.
    const char* testerOptionsPointer = nullptr;
    int32_t counters[3] = {};
    // The starting values here differ on purpose from what the reset must leave, for instance -1
    // against 0 for itemIndex and 0 against -1 for savedSecAddress. If the hook misses one of
    // these fields, the comparison fails instead of passing by chance. The 99 of answers and the
    // true flags below serve the same end.
    int32_t itemIndex = -1, stepNumber = -1, currentSecAddress = -1, savedSecAddress = 0, stepDelay = -1;
    size_t answers = 99;
    std::string operatorName, comment, bitmap, serial, subscriber;
    bool systemSwitched = true, autosave = true, exportWord = true, exportExcel = true;
  };
  void CaptureAtFirstStep(const std::string& item) {
    Item(item).onExecute = [this](SubModuleLink& l) {
      // The hook stays installed for the whole run and for later runs of the same test, so without
      // this guard a second execution would overwrite the first picture. A test that runs several
      // times rearms it by assigning a fresh Seen.
      if (seen_.captured) return;
      seen_.captured = true;
      std::copy(std::begin(l.SecAddressTable), std::end(l.SecAddressTable), seen_.secAddresses);
      seen_.testerOptions = l.TesterOptions;
      seen_.testerOptionsPointer = l.TesterOptions;
      seen_.counters[0] = l.PassedCount;
      seen_.counters[1] = l.FailedCount;
      seen_.counters[2] = l.NanCount;
      seen_.itemIndex = l.ItemIndex;
      seen_.stepNumber = l.StepNumber;
      seen_.currentSecAddress = l.CurrentSecAddress;
      seen_.savedSecAddress = l.SavedSecAddress;
      seen_.stepDelay = l.StepDelay;
      // Adds the sizes of four answer lists and two separate counters into one number.
      // DirtyTheLink fills two of the lists and both counters, which makes 4, so the expected 0
      // shows that lists and counters were cleared together.
      seen_.answers = l.TesterAnswers.size() + l.Aux1Answers.size() + l.Aux2Answers.size() + l.AuxSerialAnswers.size() +
                      static_cast<size_t>(l.TesterAnswerCount + l.AuxSerialAnswerCount);
      seen_.operatorName = l.OperatorName;
      seen_.comment = l.ReportComment;
      seen_.bitmap = l.HeaderBitmapPath;
      seen_.serial = l.MsSerialNumber;
      seen_.subscriber = l.MsSubscriberId;
      seen_.systemSwitched = l.SystemSwitched;
      seen_.autosave = l.AutosaveRequest;
      seen_.exportWord = l.ExportWordDoc;
      seen_.exportExcel = l.ExportExcelSheet;
    };
  }
  // Leaves what a previous run could have left in the link.
  void DirtyTheLink() {
    // Each value set here differs from what the reset is expected to leave, so a field StartRun
    // forgets shows up in the comparison. A new run field needs a dirty value here, a member in
    // Seen and a line in the hook, or its reset goes untested.
    SubModuleLink& l = *app_.link;
    std::fill(std::begin(l.SecAddressTable), std::end(l.SecAddressTable), 5);
    l.PassedCount = 3;
    l.FailedCount = 2;
    l.NanCount = 1;
    l.ItemIndex = 4;
    l.StepNumber = 2;
    l.CurrentSecAddress = 7;
    l.SavedSecAddress = 3;
    l.StepDelay = 500;
    l.TesterAnswers = {"old"};
    l.TesterAnswerCount = 1;
    l.AuxSerialAnswers = {"old"};
    l.AuxSerialAnswerCount = 1;
    l.MsSerialNumber = "3512345";
    l.MsSubscriberId = "26201";
    l.SystemSwitched = true;
    l.AutosaveRequest = true;
    l.ExportWordDoc = true;
    l.ExportExcelSheet = true;
  }
  // Builds the expected message box texts from string ids, in the order the boxes should appear.
  // The comparisons with MessageBoxes() therefore check the number and order of the boxes as well
  // as their wording.
  std::vector<std::string> Texts(std::initializer_list<int> ids) {
    std::vector<std::string> out;
    for (int id : ids) out.push_back(AppString(id));
    return out;
  }

  // Filled by the item's hook while the run is going on, so tests read it after Seq().Join().
  Seen seen_;
};

TEST_F(RunStartTest, ResetsTheLinkAndCopiesTheSequenceIntoTheReport) {
  ConfigRecord& config = *app_.config;
  kav::CopyText(config.operatorName, sizeof config.operatorName, "Ann");
  kav::CopyText(config.comment, sizeof config.comment, "Line 3");
  kav::CopyText(config.headerBitmap, sizeof config.headerBitmap, "logo.bmp");
  Load({"Basic Initializing", "Meas", "Test End"});
  CaptureAtFirstStep("Basic Initializing");
  DirtyTheLink();
  app_.passwordEntered = true;
  // The caller sets the running mode before it calls StartRun. A refused start has to put it back
  // to idle itself, while after an accepted one it is idle again once the run has ended, which is
  // why the tests look at it after the join.
  app_.runMode = RunModeRunning;

  // A true result means that the run was started, not that it is finished. The report, the message
  // counts and seen_ can still change until Join returns, so the checks must stay below it.
  ASSERT_TRUE(StartRun(app_, ui_));
  Seq().Join();

  ASSERT_TRUE(seen_.captured);
  for (int32_t a : seen_.secAddresses) EXPECT_EQ(a, -1);
  EXPECT_EQ(seen_.testerOptions, "");
  EXPECT_EQ(seen_.counters[0] + seen_.counters[1] + seen_.counters[2], 0);
  EXPECT_EQ(seen_.itemIndex, 0);
  EXPECT_EQ(seen_.stepNumber, 0);
  EXPECT_EQ(seen_.currentSecAddress, 0);
  EXPECT_EQ(seen_.savedSecAddress, -1);
  EXPECT_EQ(seen_.stepDelay, 0);
  EXPECT_EQ(seen_.answers, 0u);
  EXPECT_EQ(seen_.operatorName, "Ann");
  EXPECT_EQ(seen_.comment, "Line 3");
  EXPECT_EQ(seen_.bitmap, "logo.bmp");
  EXPECT_EQ(seen_.serial, "");
  EXPECT_EQ(seen_.subscriber, "");
  EXPECT_FALSE(seen_.systemSwitched || seen_.autosave || seen_.exportWord || seen_.exportExcel);
  EXPECT_FALSE(app_.passwordEntered.load());

  // The report holds its own copy of every block; the measurement blocks began zeroed (each
  // item counted its one evaluation into byte 0).
  const CKavroDoc& doc = *app_.document;
  EXPECT_EQ(doc.idents, app_.sequenceIdents);
  ASSERT_EQ(doc.paramBlocks.size(), 3u);
  ASSERT_EQ(doc.measBlocks.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(doc.paramBlocks[i], app_.sequenceParams[i]);
    // Equal contents alone would also pass if the report shared the sequence's storage. Comparing
    // the data addresses shows that they are separate, so editing the sequence later cannot change
    // the parameters the report holds.
    EXPECT_NE(doc.paramBlocks[i].data(), app_.sequenceParams[i].data());
    Block expected(16, 0);
    expected[0] = 1;
    EXPECT_EQ(doc.measBlocks[i], expected);
  }
  EXPECT_EQ(ui_.titles, std::vector<std::string>{"Untitled"});
  EXPECT_EQ(ui_.invalidations, 1);
  EXPECT_EQ(config.eraseBackground, 1);
  EXPECT_EQ(Messages(kav::UM_HIDE_NOTICE), 2);  // at the start and at the end of the run
  EXPECT_EQ(Messages(kav::UM_DEMO_CLEAR), 0);
  EXPECT_EQ(app_.runMode.load(), RunModeIdle);
  EXPECT_TRUE(MessageBoxes().empty());
}

// A phone on a line of its database that cannot be read would take the missing phone's road
// without a word: the run start names each such line of the databases the run looks phones up
// in, and the run goes on.
TEST_F(RunStartTest, TellsTheLinesOfThePhoneDatabasesThatCannotBeRead) {
  // The second column holds n/a where a readable line has a number, while its 80 losses are well
  // formed. The TAC field alone is what makes this line unreadable.
  std::string line = "Phone\tn/a";
  for (int i = 0; i < 80; ++i) line += "\t1.0";
  std::ofstream(programDir_ / "PATHLOSS.TXT", std::ios::binary) << "Mobiletype\tTAC\r\nGood\t1\r\n" + line + "\tP\tp\tno\t60\r\n";
  Load({"Basic Initializing", "Test End"});
  // The same damaged database is used for both option values. With 0 no phone is looked up and the
  // file stays unmentioned; with OptionAttenuationByTac it is consulted and exactly one box
  // appears. The log is cleared in each round so that the counts don't add up.
  for (const int32_t options : {0, static_cast<int32_t>(OptionAttenuationByTac)}) {
    SCOPED_TRACE(options);
    dialogs_.ClearLog();
    app_.config->options = options;
    app_.runMode = RunModeRunning;
    ASSERT_TRUE(StartRun(app_, ui_));
    Seq().Join();
    if (options == 0) {
      EXPECT_TRUE(MessageBoxes().empty()) << "no lookup, no database";
      continue;
    }
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_NE(MessageBoxes()[0].find((programDir_ / "PATHLOSS.TXT").string() + ", line 3"), std::string::npos)
        << MessageBoxes()[0];
    EXPECT_EQ(Seq().StepsStarted() > 0, true) << "the run went on";
  }
}

TEST_F(RunStartTest, TesterOptionsNeverPointIntoThePreviousReport) {
  Load({"Basic Initializing"});
  // The initialisation item points the option list into its measurement block.
  int runs = 0;
  Item("Basic Initializing").onExecute = [&](SubModuleLink& l) {
    ++runs;
    // Must come before the assignment below: in the second run it picks up what StartRun left in
    // TesterOptions, before this hook points it into the new report's block. The first run's
    // assignment is the leftover that the second start has to replace with an empty string.
    if (runs == 2) seen_.testerOptionsPointer = l.TesterOptions;
    l.TesterOptions = reinterpret_cast<const char*>(app_.document->measBlocks[0].data());
  };
  for (int i = 0; i < 2; ++i) {
    app_.runMode = RunModeRunning;
    ASSERT_TRUE(StartRun(app_, ui_));
    Seq().Join();
  }
  ASSERT_EQ(runs, 2);
  ASSERT_NE(seen_.testerOptionsPointer, nullptr);
  EXPECT_STREQ(seen_.testerOptionsPointer, "");
  EXPECT_NE(seen_.testerOptionsPointer, reinterpret_cast<const char*>(app_.document->measBlocks[0].data()));
}

TEST_F(RunStartTest, RefusedStarts) {
  struct Case {
    const char* name;
    std::vector<std::string> sequence;
    int message;
  };
  // The cases separate the two refusals. An initialisation in second place doesn't count, since
  // the first position decides, and a first ident that has no loaded item is refused with the same
  // text as one that is loaded but is no initialisation.
  const Case cases[] = {
      {"empty", {}, IDS_SEQUENCE_EMPTY},
      {"no initialisation first", {"GSM Call", "Basic Initializing"}, IDS_NO_INITIALISATION},
      {"unknown first item", {"Not Loaded"}, IDS_NO_INITIALISATION},
      {"the check is case-sensitive", {"initializing"}, IDS_NO_INITIALISATION},
  };
  std::ofstream(programDir_ / "DEFAULT.TXT", std::ios::binary) << DefaultTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.sequence);
    if (!c.sequence.empty() && c.sequence[0] == "Not Loaded") {
      // The last entry is removed from all three lists together, so that names and items still
      // match by position. The ident stays in the sequence, which gives exactly the state of a
      // sequence that names an item the program has not loaded.
      app_.itemNames.pop_back();  // an ident without a loaded item
      app_.loadedItems.pop_back();
      items_.pop_back();
    }
    events_.Clear();
    dialogs_.ClearLog();
    // Cleared for each case, so the 31.5 found after the refusal was loaded by this very start and
    // is not left over from the case before. It shows that the path loss is read ahead of the
    // checks that refuse the run.
    app_.link->TacEntry = TacAttenuationEntry{};
    app_.runMode = RunModeRunning;

    EXPECT_FALSE(StartRun(app_, ui_));
    EXPECT_EQ(app_.runMode.load(), RunModeIdle);
    // The refusal comes after the open event, so it has to be balanced by one close. A refusal
    // that returned early without it would leave the list at a lone "open".
    EXPECT_EQ(events_.Events(), (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(MessageBoxes(), Texts({c.message}));
    EXPECT_FALSE(Seq().Running());
    EXPECT_EQ(Seq().StepsStarted(), 0u);
    EXPECT_TRUE(app_.document->idents.empty());
    // The default path loss was loaded all the same.
    EXPECT_DOUBLE_EQ(app_.link->TacEntry.Loss[12], 31.5);
    EXPECT_DOUBLE_EQ(app_.link->ShortcutEntry.Loss[12], 31.5);
  }
  EXPECT_EQ(AppString(IDS_SEQUENCE_EMPTY), "The selected sequence is empty !");
  EXPECT_EQ(AppString(IDS_NO_INITIALISATION), "The selected sequence does not start with an initialisation !");
}

TEST_F(RunStartTest, ABlockThatCannotBeMadeRefusesTheStart) {
  class HugeItem : public TestItems {
  public:
    // 0x7FFFFFFF is 2147483647, the largest int32_t, so the size is still positive and the request
    // fails for its amount, not for its sign.
    int32_t GetMeasDataSize(void*) override { return 0x7FFFFFFF; }
    void GetName(char* buffer, int length) override { kav::CopyText(buffer, static_cast<size_t>(length), "Huge"); }
  };
  HugeItem huge;
  Load({"Basic Initializing", "Huge"});
  app_.loadedItems.back() = &huge;
  app_.runMode = RunModeRunning;
  EXPECT_FALSE(StartRun(app_, ui_));
  EXPECT_EQ(app_.runMode.load(), RunModeIdle);
  EXPECT_EQ(MessageBoxes(), Texts({IDS_ALLOCATION_FAILED}));
  EXPECT_EQ(events_.Events(), (std::vector<std::string>{"open", "close"}));
  // The first item's blocks are of ordinary size, yet the report stays empty. A start that fails
  // on a later item must not leave the idents of the earlier ones behind.
  EXPECT_TRUE(app_.document->idents.empty());
}

// An item whose measurement block holds one 4-byte value per entry its parameters ask for.
class CountedItem : public TestItems {
public:
  struct Params {
    int32_t entries;
    int32_t tag;
  };
  static constexpr int32_t kNoBlockSize = 1;  // what it asks for when given no block at all
  void GetName(char* buffer, int length) override { kav::CopyText(buffer, static_cast<size_t>(length), "Counted"); }
  int32_t GetInitParamSize() override { return sizeof(Params); }
  void LoadDefaults(void* initset) override { *static_cast<Params*>(initset) = Params{2, 0x4D4D}; }
  // The answer depends on the block it is given: entries 3 gives 12 bytes. Without a block it is
  // 1, which no whole number of 4-byte entries can give, so a run that asked for the size without
  // passing the parameters would be noticed at once.
  int32_t GetMeasDataSize(void* initset) override {
    return initset != nullptr ? 4 * static_cast<Params*>(initset)->entries : kNoBlockSize;
  }
};

Block BytesOf(const CountedItem::Params& p) {
  // Copies the bytes of the struct as they lie in memory. Two int32_t members leave no padding, so
  // blocks built from equal values compare equal.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&p);
  return Block(bytes, bytes + sizeof p);
}

// The measurement block is sized with the run's own parameter block, which is never shorter
// than the item's: what the sequence lacks comes from the item's defaults.
TEST_F(RunStartTest, MeasurementBlockIsSizedFromTheRunsParameterBlock) {
  struct Case {
    const char* name;
    bool stored;  // false: the sequence has no block for the position
    Block block;
    Block params;
    size_t measSize;
  };
  // In the short case the two bytes 5, 0 replace the low half of the default entries (2) on a
  // little-endian machine; the rest and the tag 0x4D4D come from the defaults, so the size is 4 *
  // 5 = 20. In the long case entries is 1, giving 4 bytes, and the ninth byte 0xEE must survive in
  // the report's copy.
  const Case cases[] = {
      {"the sequence's block", true, BytesOf({3, 7}), BytesOf({3, 7}), 12},
      {"a short block completed with the defaults", true, Block{5, 0}, BytesOf({5, 0x4D4D}), 20},
      {"no block at all: the defaults", false, {}, BytesOf({2, 0x4D4D}), 8},
      {"a longer block kept whole", true, Block{1, 0, 0, 0, 9, 0, 0, 0, 0xEE}, Block{1, 0, 0, 0, 9, 0, 0, 0, 0xEE}, 4},
  };
  CountedItem counted;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load({"Basic Initializing", "Counted"});
    app_.loadedItems.back() = &counted;
    // Removing the last block leaves two idents but one parameter block. The start has to cope
    // with this shorter list and fill the position from the item's defaults.
    if (c.stored)
      app_.sequenceParams[1] = c.block;
    else
      app_.sequenceParams.pop_back();
    app_.runMode = RunModeRunning;
    ASSERT_TRUE(StartRun(app_, ui_));
    Seq().Join();
    const CKavroDoc& doc = *app_.document;
    ASSERT_EQ(doc.paramBlocks.size(), 2u);
    EXPECT_EQ(doc.paramBlocks[1], c.params);
    EXPECT_EQ(doc.measBlocks[1].size(), c.measSize);
    EXPECT_EQ(app_.sequenceParams.size(), c.stored ? 2u : 1u);  // the sequence itself is not changed
  }
}

TEST_F(RunStartTest, DefaultPathLossBelowTheSequenceDirectory) {
  ConfigRecord& config = *app_.config;
  kav::CopyText(config.sequenceDir, sizeof config.sequenceDir, "seq");
  std::filesystem::create_directories(programDir_ / "seq" / "KnownTAC");
  std::ofstream(programDir_ / "seq" / "KnownTAC" / "DEFAULT.TXT", std::ios::binary) << DefaultTable();
  // A row of this table has 24 losses: the first is 2,5 with a decimal comma, the loop adds the
  // other 23. The test looks at Loss[0] to see that the row was read from its first loss column.
  std::string c2k = "Shortcut\tNMT450_L_IN\nC\t2,5";
  for (int i = 1; i < 24; ++i) c2k += "\t1";
  std::ofstream(programDir_ / "seq" / "KnownTAC" / "C2KDEFAULT.TXT", std::ios::binary) << c2k + "\tP\tQ\tno\n";
  LoadDefaultPathLoss(app_);
  EXPECT_DOUBLE_EQ(app_.link->TacEntry.Loss[12], 31.5);
  EXPECT_DOUBLE_EQ(app_.link->ShortcutEntry.Loss[12], 31.5);
  EXPECT_STREQ(app_.link->ShortcutEntry.Shortcut, "");
  // 60 is the last field of the row in DefaultTable. The losses and the bands are taken over into
  // ShortcutEntry, while its Shortcut name stays empty because the entry is the default and not a
  // chosen shortcut.
  EXPECT_EQ(app_.link->ShortcutEntry.SelectedBands, 60);
  EXPECT_DOUBLE_EQ(app_.link->C2kEntry.Loss[0], 2.5);

  // Tables gone: every value is 0 again at the next start.
  std::filesystem::remove_all(programDir_ / "seq");
  LoadDefaultPathLoss(app_);
  for (double v : app_.link->TacEntry.Loss) EXPECT_EQ(v, 0.0);
  for (double v : app_.link->ShortcutEntry.Loss) EXPECT_EQ(v, 0.0);
  for (double v : app_.link->C2kEntry.Loss) EXPECT_EQ(v, 0.0);
}

// A default table with lines that cannot be read is told at the run start (which table, which
// lines) and noted in the report's comment, also when the phones are then measured with 0 dB;
// a missing table, or one that reads whole, says nothing.
TEST_F(RunStartTest, UnreadableDefaultTableLinesAreToldAndNotedInTheReport) {
  // The losses are 7.5, a value no case expects. If the line were used in spite of its unreadable
  // TAC, Loss[12] would show 7.5 instead of 0 or 31.5.
  std::string damagedLine = "Default\tn/a";
  for (int i = 0; i < 80; ++i) damagedLine += "\t7.5";
  damagedLine += "\tPos\tpic.bmp\tno\t60";
  std::string c2kGood = "C\t2,5";
  for (int i = 1; i < 24; ++i) c2kGood += "\t1";
  c2kGood += "\tP\tQ\tno";
  const std::string tacPath = (programDir_ / "DEFAULT.TXT").string();
  const std::string c2kPath = (programDir_ / "C2KDEFAULT.TXT").string();
  struct Case {
    const char* name;
    std::string tac;  // empty: no table
    std::string c2k;
    double gsmIn;     // TacEntry.Loss[12]
    std::vector<std::string> boxes;
    std::string comment;
  };
  const std::string readable = DefaultTable();
  const Case cases[] = {
      {"no table", "", "", 0.0, {}, "Line 3"},
      {"a table read whole", readable, "Shortcut\tNMT450_L_IN\n" + c2kGood + "\n", 31.5, {}, "Line 3"},
      {"its only entry unreadable: 0 dB", "Mobiletype\tTAC\n" + damagedLine + "\n", "", 0.0,
       {kav::AppStringWith(IDS_DEFAULT_TABLE_LINES_UNREAD, "2", tacPath)},
       "Path-loss table DEFAULT.TXT: line(s) 2 unreadable; Line 3"},
      {"an unreadable line after the entry", readable + damagedLine + "\r\n\r\n" + damagedLine + "\n", "", 31.5,
       {kav::AppStringWith(IDS_DEFAULT_TABLE_LINES_UNREAD, "3, 5", tacPath)},
       "Path-loss table DEFAULT.TXT: line(s) 3, 5 unreadable; Line 3"},
      {"both tables", "Mobiletype\tTAC\n" + damagedLine + "\n", "x\tnot a loss\n", 0.0,
       {kav::AppStringWith(IDS_DEFAULT_TABLE_LINES_UNREAD, "2", tacPath),
        kav::AppStringWith(IDS_DEFAULT_TABLE_LINES_UNREAD, "1", c2kPath)},
       "Path-loss table DEFAULT.TXT: line(s) 2 unreadable; Path-loss table C2KDEFAULT.TXT: line(s) 1 unreadable; Line 3"},
  };
  ConfigRecord& config = *app_.config;
  Load({"Basic Initializing", "Test End"});
  CaptureAtFirstStep("Basic Initializing");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(tacPath);
    std::filesystem::remove(c2kPath);
    if (!c.tac.empty()) std::ofstream(tacPath, std::ios::binary) << c.tac;
    if (!c.c2k.empty()) std::ofstream(c2kPath, std::ios::binary) << c.c2k;
    kav::CopyText(config.comment, sizeof config.comment, "Line 3");
    dialogs_.ClearLog();
    // Rearms the capture hook; with captured still true it would skip this run and the comment
    // compared below would be the previous case's.
    seen_ = Seen{};
    app_.runMode = RunModeRunning;
    ASSERT_TRUE(StartRun(app_, ui_));
    Seq().Join();
    EXPECT_EQ(MessageBoxes(), c.boxes);
    EXPECT_DOUBLE_EQ(app_.link->TacEntry.Loss[12], c.gsmIn);
    ASSERT_TRUE(seen_.captured);
    EXPECT_EQ(seen_.comment, c.comment) << "the initialisation item records it for the report";
  }
  // The note leaves no run's comment behind, and goes first where the comment is long.
  std::filesystem::remove(c2kPath);
  std::ofstream(tacPath, std::ios::binary) << "Mobiletype\tTAC\n" + damagedLine + "\n";
  kav::CopyText(config.comment, sizeof config.comment, std::string(300, 'c').c_str());
  // The order matters: ResetRunFields puts the configured comment into the link, and
  // LoadDefaultPathLoss then sets its note in front of it. The 300 characters make the joined text
  // too long for the field, so the end of the comment is what gets cut.
  ResetRunFields(app_);
  LoadDefaultPathLoss(app_);
  // rfind with position 0 can match at the very start alone, so this is a test for the prefix. The
  // size check after it shows that room for the terminating zero was kept.
  EXPECT_EQ(std::string(app_.link->ReportComment).rfind("Path-loss table DEFAULT.TXT: line(s) 2 unreadable; ccc", 0), 0u);
  EXPECT_LT(std::string(app_.link->ReportComment).size(), sizeof app_.link->ReportComment);
}

// ===== Common settings of the running report

TEST_F(RunStartTest, CommonSettingsReachTheReportsCopyOnly) {
  class CommonItem : public TestItems {
  public:
    void GetName(char* buffer, int length) override { kav::CopyText(buffer, static_cast<size_t>(length), "Override"); }
    void CommonSettings(void* initset, void* block) override {
      const CommonSettingsBlock& b = *static_cast<CommonSettingsBlock*>(block);
      // The address of the parameter block is recorded along with the values, so the test can tell
      // whether the report's copy or the sequence's own block was handed to the item.
      calls.push_back(kav::Format("%p %.1f %.1f %d %d", initset, b.AttenuationIn, b.AttenuationOut, b.Connector, b.ValidFlags));
    }
    std::vector<std::string> calls;
  };
  CommonItem item;
  Load({"Basic Initializing", "Override"});
  app_.loadedItems.back() = &item;
  app_.runMode = RunModeRunning;
  ASSERT_TRUE(StartRun(app_, ui_));
  Seq().Join();
  CKavroDoc& doc = *app_.document;
  const std::string block = kav::Format("%p", static_cast<void*>(doc.paramBlocks[1].data()));

  SetItemAttenuation(app_, 1, 1.5, 2.5);
  SetItemConnector(app_, 1, 1);
  // Outside the running sequence, or an ident without a loaded item: nothing.
  SetItemAttenuation(app_, -1, 9, 9);
  // The sequence has positions 0 and 1, so -1 and 2 lie just outside either end. Renaming entry 0
  // then leaves a valid position whose ident no longer finds an item. None of the three calls may
  // reach an item, and item.calls keeps its two entries.
  SetItemAttenuation(app_, 2, 9, 9);
  app_.itemNames[0] = "renamed";
  SetItemConnector(app_, 0, 1);
  // ValidFlags tells the item which fields to take: 1 comes with the attenuations and 2 with the
  // connector. The fields not meant are zero, so an item that ignored the flags would overwrite
  // good settings with 0.
  EXPECT_EQ(item.calls, (std::vector<std::string>{block + " 1.5 2.5 0 1", block + " 0.0 0.0 1 2"}));
}

// ===== Serial device paths in the settings

TEST_F(RunStartTest, SerialDevicePathsAreSettings) {
  const std::filesystem::path ini = programDir_ / "Kavro.ini";
  std::ofstream(ini, std::ios::binary) << "[Remote]\r\nDevice Path=/dev/ttyUSB3\r\n[Auxilary RS232 Port]\r\nDevice Path=/dev/pts/9\r\n";
  app_.LoadSettings();
  EXPECT_EQ(app_.config->testerSerialDevice, "/dev/ttyUSB3");
  EXPECT_EQ(app_.config->auxSerialDevice, "/dev/pts/9");
  app_.config->auxSerialDevice.clear();
  ASSERT_TRUE(app_.SaveSettings());
  char value[64] = {};
  // The "-" is what the call returns when the key is missing. For the second path it tells an
  // absent key from a key with an empty value, which would give an empty string.
  kav::GetPrivateProfileString("Remote", "Device Path", "-", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "/dev/ttyUSB3");
  // An empty path is no key at all, so files of stations without one stay as they were.
  kav::GetPrivateProfileString("Auxilary RS232 Port", "Device Path", "-", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "-");
}

// ===== With the real channel layer

class RunStartChannels : public RunStartTest {
protected:
  void SetUp() override {
    RunStartTest::SetUp();
    // Replaces the fixture's channels with the real InstrumentChannels, while the bus calls below
    // them go to FakeGpib. The base SetUp has to run first, since app_ and its settings are used
    // from here on.
    app_.channels = std::make_shared<InstrumentChannels>(app_);
    FakeGpib::Install(app_);
    ConfigRecord& config = *app_.config;
    config.gpibActive = 1;
    config.testerGpib.primaryAddress = 20;
    config.testerGpib.secondaryAddress = 96;
    kav::CopyText(config.siclInterface, sizeof config.siclInterface, "hpib");
    port_.SetHandler(kav::UM_DEMO_COMMAND, [this](kav::WPARAM w, kav::LPARAM) -> kav::LRESULT {
      // The message carries a pointer to the command text, so the string itself is copied into the
      // list for the check after the run.
      demoCommands_.push_back(*reinterpret_cast<const std::string*>(w));
      return 0;
    });
  }
  std::vector<std::string> GpibCalls() {
    std::vector<std::string> out;
    // Each call becomes "name a b c text". A call without text keeps the blank before it, which is
    // why expected entries such as "ibonl 1 0 0 " end in a space.
    for (const FakeGpib::Call& c : FakeGpib::Calls()) out.push_back(kav::Format("%s %d %d %d %s", c.name.c_str(), c.a, c.b, c.c, c.text.c_str()));
    return out;
  }
  std::vector<std::string> demoCommands_;
};

TEST_F(RunStartChannels, DemoModeOpensNothingAndClearsTheCommandList) {
  ConfigRecord& config = *app_.config;
  // Everything that could open a device or a file is switched on together with demo mode: debug
  // log, auxiliary serial port, auxiliary GPIB device and local lockout. An empty call list and a
  // missing log file then show that demo mode overrides them all.
  config.demoMode = 1;
  config.debugLog = 1;
  config.auxSerial.enabled = 1;
  config.auxGpib[0].enabled = 1;
  config.options = OptionGpibLocalLockout;
  Load({"Basic Initializing", "Meas"});
  Item("Basic Initializing").execs = {Exec({"*IDN?"})};
  Item("Meas").execs = {Exec({"2;MEAS:POW?"})};

  app_.runMode = RunModeRunning;
  ASSERT_TRUE(StartRun(app_, ui_));
  Seq().Join();
  EXPECT_TRUE(GpibCalls().empty());
  EXPECT_FALSE(std::filesystem::exists(programDir_ / "KavDebug.txt"));
  EXPECT_EQ(Messages(kav::UM_DEMO_CLEAR), 1);
  EXPECT_EQ(demoCommands_, (std::vector<std::string>{"*IDN?", "2;MEAS:POW?"}));
  EXPECT_EQ(ItemTrace(), (std::vector<std::string>{"Basic Initializing0", "=demo Basic Initializing0:0", "Meas0", "=demo Meas0:0"}));
  EXPECT_EQ(app_.runMode.load(), RunModeIdle);
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(RunStartChannels, AnInstrumentThatFailsToOpenEndsTheRunAtOnce) {
  struct Case {
    const char* name;
    std::vector<int> failing;
    std::vector<int> messages;
    std::vector<std::string> calls;
  };
  ConfigRecord& config = *app_.config;
  // Entries 0 and 2 are enabled and entry 1 is left out, so the messages must go by the position
  // in the array: a failure of entry 2 is told as auxiliary 3, not as the second device in use.
  config.auxGpib[0].enabled = 1;
  config.auxGpib[0].primaryAddress = 5;
  config.auxGpib[2].enabled = 1;
  config.auxGpib[2].primaryAddress = 7;
  config.testerGpib.timeoutSec = 10;
  config.auxGpib[0].timeoutSec = 3;
  config.auxGpib[2].timeoutSec = 4;
  // The ibonl numbers are the handles of the devices that did open, counted from 1. When primary 7
  // fails, the tester holds 1 and primary 5 holds 2, and the auxiliary is closed before the
  // tester. When the tester fails, 5 and 7 hold 1 and 2. A failed device gets no ibonl call.
  const Case cases[] = {
      {"tester", {20}, {IDS_GPIB_INIT_TESTER},
       {"ibdev 0 20 96 10 hpib", "ibconfig 0 23 1 ", "ibdev 0 5 0 3 hpib", "ibconfig 0 23 1 ", "ibdev 0 7 0 4 hpib",
        "ibonl 1 0 0 ", "ibonl 2 0 0 "}},
      // The tester and the other auxiliary device are opened all the same, and closed again.
      {"auxiliary 3", {7}, {IDS_GPIB_INIT_AUX3},
       {"ibdev 0 20 96 10 hpib", "ibconfig 0 23 1 ", "ibdev 0 5 0 3 hpib", "ibconfig 0 23 1 ", "ibdev 0 7 0 4 hpib",
        "ibonl 2 0 0 ", "ibonl 1 0 0 "}},
      {"two", {5, 7}, {IDS_GPIB_INIT_AUX1, IDS_GPIB_INIT_AUX3},
       {"ibdev 0 20 96 10 hpib", "ibconfig 0 23 1 ", "ibdev 0 5 0 3 hpib", "ibconfig 0 23 1 ", "ibdev 0 7 0 4 hpib",
        "ibonl 1 0 0 "}},
  };
  Load({"Basic Initializing"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGpib::Reset();
    FakeGpib::failingPrimaries = c.failing;
    dialogs_.ClearLog();
    events_.Clear();
    app_.runMode = RunModeRunning;
    // The start completes and starts the thread, which closes what opened and goes idle.
    ASSERT_TRUE(StartRun(app_, ui_));
    Seq().Join();
    EXPECT_EQ(app_.runMode.load(), RunModeIdle);
    std::vector<std::string> texts;
    for (int id : c.messages) texts.push_back(AppString(id));
    EXPECT_EQ(MessageBoxes(), texts);
    EXPECT_EQ(GpibCalls(), c.calls);
    EXPECT_EQ(Seq().StepsStarted(), 0u);
    // At rest a GPIB handle is -1, also for the entries that were not enabled. A handle left from
    // one case could be closed again in the next.
    EXPECT_EQ(config.testerGpib.deviceHandle, -1);
    for (const GpibDeviceConfig& d : config.auxGpib) EXPECT_EQ(d.deviceHandle, -1);
  }
}

TEST_F(RunStartChannels, SerialTesterPortThatCannotOpen) {
  ConfigRecord& config = *app_.config;
  config.gpibActive = 0;
  config.testerSerial.comPort = 0;  // no device at all
  config.options = OptionGpibLocalLockout;  // nothing on the bus: no interface clear, no lockout
  Load({"Basic Initializing"});
  app_.runMode = RunModeRunning;
  ASSERT_TRUE(StartRun(app_, ui_));
  Seq().Join();
  EXPECT_EQ(MessageBoxes(), Texts({IDS_SERIAL_INIT_TESTER}));
  EXPECT_TRUE(GpibCalls().empty());
  EXPECT_EQ(app_.runMode.load(), RunModeIdle);
  // The serial side uses 0 for no open device, unlike the -1 of the GPIB handles above.
  EXPECT_EQ(config.testerSerial.deviceHandle, 0);
}

}  // namespace
