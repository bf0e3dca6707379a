// Tests of the sequence and configuration files: binary fixtures, golden XML, damaged files, round trips, writing.
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FileTestItems.h"
#include "ItemHarness.h"
#include "kav/DialogModel.h"
#include "kav/ModuleBitmaps.h"
#include "kav/app/AppStrings.h"

namespace {

using namespace filetest;

// The numbers of the message text and the tick box in the failed-loading dialog. Press finds the
// controls by them, so they have to match the dialog itself.
constexpr int IDC_MESSAGE_TEXT = 1076;
constexpr int IDC_DONT_SHOW_AGAIN = 1129;

// A sequence file item: ident length, ident, block size, block.
Bytes& SeqItem(Bytes& b, const std::string& ident, const Block& block) {
  // Both lengths are taken from the data, so this helper can only write well-formed items; the
  // damaged cases append their lengths and bytes by hand. It returns b so that calls can be
  // nested, the innermost item being the first in the file.
  return b.I32(static_cast<int32_t>(ident.size())).Raw(ident).I32(static_cast<int32_t>(block.size())).Raw(block);
}

const Block kInit = BytesOf(InitBlock(0x1234, true));
const Block kPower = BytesOf(PowerBlock("second", 2.5, -70, 3.5));
// The same item as version 1 stored it (no Offset) and as version 3 (8 bytes more).
const Block kPowerV1(kPower.begin(), kPower.begin() + kPowerV1Size);
Block PowerV3() {
  Block b = kPower;
  // The added bytes are 0xAB, a pattern that stands out if any of them found its way into a loaded
  // block.
  b.resize(kPowerV3Size, 0xAB);
  return b;
}
// A version-1 block brought up to date: its bytes over the defaults of the new fields.
Block Rebuilt() {
  PowerParams p;
  // The blocks are compared byte by byte, so padding between the fields has to be zero as well,
  // not whatever was on the stack.
  std::memset(&p, 0, sizeof(p));
  kav::LoadFieldDefaults(kPowerFields, &p);
  Block b = BytesOf(p);
  // The defaults have to be in place first: the shorter old block then overwrites the front part,
  // and the field it lacks keeps its default. The other order would wipe out the stored values.
  std::copy(kPowerV1.begin(), kPowerV1.end(), b.begin());
  return b;
}

std::string Msg49(const std::string& ident) { return kav::AppStringWith(49, ident); }
std::string NotInstalled(const std::string& ident) { return kav::AppStringWith(30200, ident); }
// The box of a file that could not be read to its end.
std::string ReadInPart(const std::string& file, size_t items, const std::string& kept) {
  // The last argument is where the whole file can still be found. For a file loaded by name that
  // is the file itself, for the program's own configuration it is the copy ending in .damaged.
  return kav::AppStringWith(30207, file, std::to_string(items), kept);
}

// A scripted answer to the failed-loading dialog.
struct Answer {
  int button;
  bool tick;
};

// Makes a script that plays the operator for one dialog. The text is read and the box ticked
// before the button is pressed, because the button gives the dialog its result. A caller that
// wants the text must keep the string alive until the load is done.
kav::ScriptedDialogHost::DialogScript Press(Answer a, std::string* text = nullptr) {
  return [a, text](kav::dlg::DialogSession& s) {
    // The question carries the system's exclamation icon.
    EXPECT_EQ(s.Model().Controls().front().kind, kav::dlg::ControlKind::Picture);
    EXPECT_EQ(s.Model().Controls().front().bitmapId, kav::IDI_EXCLAMATION);
    if (text != nullptr) *text = s.GetText(IDC_MESSAGE_TEXT);
    if (a.tick) s.Click(IDC_DONT_SHOW_AGAIN);
    s.Click(a.button);
    return s.Result();
  };
}

// One file with the operator's answers and all that the load should show. The number of dialogs is
// stated apart from the answers because a dialog may find no scripted answer; it then counts as
// closed.
struct BinaryCase {
  const char* name;
  std::string file;
  std::vector<Answer> answers;
  std::vector<std::pair<std::string, Block>> expected;
  int dialogs;
  std::vector<std::string> messages;
  int damagedAfter = -1;  // the items read before the damage, told in a box (-1: no damage)
};

std::string Header() { return kSequenceHeader; }

std::vector<BinaryCase> BinaryCases() {
  const std::string init = kInitName;
  const std::string power = kPowerName;
  std::vector<BinaryCase> cases;
  {
    Bytes b;
    b.Raw(Header());
    cases.push_back({"empty file of 29 bytes", b.data, {}, {}, 0, {}});
  }
  // The header is 28 characters and a zero byte, 29 in all. One byte less is not recognised as a
  // sequence and gives an empty one without any message, the same result as a header that differs
  // in its last letter.
  cases.push_back({"shorter than the header", Header().substr(0, 28), {}, {}, 0, {}});
  {
    Bytes b;
    b.Raw("Q&N Pavix Configuration Filf").U8(0);
    SeqItem(b, init, kInit);
    cases.push_back({"another header, no XML", b.data, {}, {}, 0, {}});
  }
  {
    Bytes b;
    SeqItem(b.Raw(Header()), init, kInit);
    cases.push_back({"one item", b.data, {}, {{init, kInit}}, 0, {}});
  }
  {
    Bytes b;
    SeqItem(SeqItem(b.Raw(Header()), init, kInit), power, kPower);
    cases.push_back({"two items", b.data, {}, {{init, kInit}, {power, kPower}}, 0, {}});
  }
  {
    Bytes b;
    SeqItem(SeqItem(b.Raw(Header()), init, kInit), power, kPowerV1);
    // No, or closing the dialog, keeps the item and rebuilds its block, followed by message 49
    // asking the operator to check it. Yes removes the item, so there is nothing to check and no
    // message.
    cases.push_back({"smaller block, No rebuilds it", b.data, {{kav::IDNO, false}}, {{init, kInit}, {power, Rebuilt()}}, 1,
                     {Msg49(power)}});
    cases.push_back({"smaller block, Yes drops it", b.data, {{kav::IDYES, false}}, {{init, kInit}}, 1, {}});
    cases.push_back({"smaller block, dialog closed: rebuilt", b.data, {}, {{init, kInit}, {power, Rebuilt()}}, 1,
                     {Msg49(power)}});
  }
  {
    Bytes b;
    SeqItem(SeqItem(SeqItem(b.Raw(Header()), init, kInit), power, PowerV3()), init, kInit);
    // A block longer than the item knows cannot be rebuilt, so it is dropped with either answer;
    // No still brings message 49. The initialisation behind it is loaded in both cases, which
    // shows that the reader skips the full stored length and goes on.
    cases.push_back({"larger block, No still drops it", b.data, {{kav::IDNO, false}}, {{init, kInit}, {init, kInit}}, 1,
                     {Msg49(power)}});
    cases.push_back({"larger block, Yes drops it", b.data, {{kav::IDYES, false}}, {{init, kInit}, {init, kInit}}, 1, {}});
  }
  {
    Bytes b;
    SeqItem(SeqItem(SeqItem(SeqItem(b.Raw(Header()), init, kInit), power, kPowerV1), power, PowerV3()), power, kPowerV1);
    SeqItem(b, power, kPower);
    // The file holds the initialisation, then blocks of version 1, 3 and 1, and a current one.
    // With the box ticked, the first answer serves all three mismatches: one dialog and, for No,
    // one message 49. Without it there are three dialogs, and the answers No, No, Yes rebuild the
    // first, drop the larger one with a message and drop the last silently.
    cases.push_back({"box ticked with Yes drops every later mismatch unasked", b.data, {{kav::IDYES, true}},
                     {{init, kInit}, {power, kPower}}, 1, {}});
    cases.push_back({"box ticked with No rebuilds smaller, drops larger, unasked", b.data, {{kav::IDNO, true}},
                     {{init, kInit}, {power, Rebuilt()}, {power, Rebuilt()}, {power, kPower}}, 1, {Msg49(power)}});
    cases.push_back({"without the box every mismatch asks", b.data,
                     {{kav::IDNO, false}, {kav::IDNO, false}, {kav::IDYES, false}},
                     {{init, kInit}, {power, Rebuilt()}, {power, kPower}}, 3, {Msg49(power), Msg49(power)}});
  }
  {
    Bytes b;
    // The item announces 48 bytes but 20 follow. The item before it is kept, and the box tells
    // that one was read.
    SeqItem(b.Raw(Header()), init, kInit).I32(static_cast<int32_t>(power.size())).Raw(power).I32(48).Raw(
        std::string(20, 'x'));
    cases.push_back({"truncated block", b.data, {}, {{init, kInit}}, 0, {}, 1});
  }
  {
    Bytes b;
    SeqItem(b.Raw(Header()), init, kInit).Raw("\x05\x00");
    cases.push_back({"truncated length", b.data, {}, {{init, kInit}}, 0, {}, 1});
  }
  {
    Bytes b;
    // One byte over the limit. 161 is treated as damage and ends the reading, while the next case
    // shows that 160 is still read as an ident and merely names an item that is not installed.
    SeqItem(b.Raw(Header()), init, kInit).I32(161).Raw(std::string(161, 'A')).I32(8).Raw(kInit);
    cases.push_back({"ident of 161 bytes", b.data, {}, {{init, kInit}}, 0, {}, 1});
  }
  {
    Bytes b;
    SeqItem(SeqItem(b.Raw(Header()), init, kInit), std::string(160, 'A'), kInit);
    cases.push_back({"ident of 160 bytes is read (no such item)", b.data, {}, {{init, kInit}}, 0,
                     {NotInstalled(std::string(160, 'A'))}});
  }
  {
    Bytes b;
    // An ident that is not installed ends the load even though the file is sound: the good
    // initialisation behind it is not taken over. The operator gets the message naming the item,
    // and not the one about a file read in part.
    SeqItem(SeqItem(SeqItem(SeqItem(b.Raw(Header()), init, kInit), power, kPower), "Ghost Item", kInit), init, kInit);
    cases.push_back({"unknown ident at position 2", b.data, {}, {{init, kInit}, {power, kPower}}, 0,
                     {NotInstalled("Ghost Item")}});
  }
  {
    Bytes b;
    SeqItem(b.Raw(Header()), init, kInit).I32(-1).Raw(init);
    cases.push_back({"negative ident length", b.data, {}, {{init, kInit}}, 0, {}, 1});
  }
  {
    Bytes b;
    SeqItem(b.Raw(Header()), init, kInit).I32(static_cast<int32_t>(power.size())).Raw(power).I32(-48).Raw(kPower);
    cases.push_back({"negative block length", b.data, {}, {{init, kInit}}, 0, {}, 1});
  }
  {
    Bytes b;
    // The announced 0x7FFFFFFF bytes must be checked against what is left in the file; the number
    // by itself is a valid positive length.
    SeqItem(b.Raw(Header()), init, kInit).I32(static_cast<int32_t>(power.size())).Raw(power).I32(0x7FFFFFFF).Raw(kPower);
    cases.push_back({"block length far beyond the file", b.data, {}, {{init, kInit}}, 0, {}, 1});
  }
  {
    Bytes b;
    SeqItem(SeqItem(b.Raw(Header()), init, kInit), power, kPower);
    const std::string whole = b.data;
    Bytes cutIdent = b;
    // The length says 10 and five letters follow, so the cut is inside the ident. In the case
    // after it the length 5 fits and the file ends before the block size.
    cutIdent.I32(10).Raw("Basic");
    cases.push_back({"cut in the ident of the third item", cutIdent.data, {}, {{init, kInit}, {power, kPower}}, 0, {}, 2});
    Bytes cutAfterIdent = b;
    cutAfterIdent.I32(5).Raw("Basic");
    cases.push_back({"cut right after an ident", cutAfterIdent.data, {}, {{init, kInit}, {power, kPower}}, 0, {}, 2});
    // Keeps the 29 header bytes, the ident with its length, the block size and three bytes of the
    // block. Nothing was read before the damage, and it is still told with a count of 0, which is
    // why -1 and not 0 stands for no damage.
    cases.push_back({"cut in the first block", whole.substr(0, 29 + 4 + init.size() + 4 + 3), {}, {}, 0, {}, 0});
  }
  return cases;
}

class SequenceBinary : public FileFixture {};

TEST_F(SequenceBinary, LoadTable) {
  for (const BinaryCase& c : BinaryCases()) {
    SCOPED_TRACE(c.name);
    host.ClearLog();
    for (const Answer& a : c.answers) host.QueueDialog(Press(a));
    Write("case.SEQ", c.file);
    // Leftovers from before the load: they must be gone in each case, also when the file gives no
    // items at all.
    app.sequenceIdents = {"stale"};
    app.sequenceParams = {Block{1}};
    app.LoadSequence(Path("case.SEQ").c_str(), false);
    std::vector<std::pair<std::string, Block>> got;
    // The at() call throws if there are fewer blocks than idents, so the two lists are checked for
    // matching lengths while the pairs are built.
    for (size_t i = 0; i < app.sequenceIdents.size(); ++i) got.emplace_back(app.sequenceIdents[i], app.sequenceParams.at(i));
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(Dialogs(), c.dialogs);
    std::vector<std::string> messages = c.messages;
    // A named file is only ever written by the operator: it stays where it is.
    if (c.damagedAfter >= 0) messages.push_back(ReadInPart(Path("case.SEQ"), c.damagedAfter, Path("case.SEQ")));
    EXPECT_EQ(Messages(), messages);
    // Loading must leave a named file untouched, even after items were dropped or rebuilt; the
    // repaired sequence reaches the disk when it is saved.
    EXPECT_EQ(Read("case.SEQ"), c.file);
  }
}

TEST_F(SequenceBinary, DialogNamesTheItemAndAsksWithItsBox) {
  Bytes b;
  SeqItem(b.Raw(Header()), kPowerName, kPowerV1);
  Write("old.SEQ", b.data);
  std::string text;
  host.QueueDialog(Press({kav::IDNO, false}, &text));
  app.LoadSequence(Path("old.SEQ").c_str(), false);
  EXPECT_EQ(text, "Failed to load item 'Power Level'. Should this item be deleted from the sequence ?");
  ASSERT_EQ(Messages().size(), 1u);
  // The texts are written out here, while the table above builds its expectations from the string
  // table and so would not notice a changed wording.
  EXPECT_EQ(Messages()[0], "Kavro tries to recover the parameters of the item 'Power Level'. Please check them !");
}

TEST_F(SequenceBinary, LoadNotifiesTheWindowOnlyForANamedFile) {
  Bytes b;
  SeqItem(b.Raw(Header()), kInitName, kInit);
  Write("Kavro.cfg", b.data);
  // A null path stands for Kavro.cfg in the program directory. Loading it sends the window
  // nothing, whereas the load by name further down is announced even though the file doesn't
  // exist.
  app.LoadSequence(nullptr, false);
  EXPECT_EQ(app.sequenceIdents.size(), 1u);
  EXPECT_TRUE(sent.empty());

  app.LoadSequence(Path("missing.SEQ").c_str(), true);  // nothing to read: still told
  EXPECT_TRUE(app.sequenceIdents.empty());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, kav::UM_SEQUENCE_CHANGED);
  EXPECT_EQ(sent[0].path, Path("missing.SEQ"));
  EXPECT_EQ(sent[0].lParam, 1);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SequenceBinary, SaveWritesTheDocumentedLayout) {
  app.sequenceIdents = {kInitName, kPowerName};
  app.sequenceParams = {kInit, kPower};
  app.SaveSequence(Path("out.SEQ").c_str(), nullptr);
  Bytes b;
  SeqItem(SeqItem(b.Raw(Header()), kInitName, kInit), kPowerName, kPower);
  EXPECT_EQ(Read("out.SEQ"), b.data);
  // The order is part of the check: the sequence list is refilled first, then the change is
  // announced with the path of the file.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].message, kav::UM_FILL_SEQUENCE_LIST);
  EXPECT_EQ(sent[1].message, kav::UM_SEQUENCE_CHANGED);
  EXPECT_EQ(sent[1].path, Path("out.SEQ"));
  EXPECT_EQ(sent[1].lParam, 0);
}

TEST_F(SequenceBinary, EmptySequenceIs29BytesAndLoadsBackEmpty) {
  app.SaveSequence(Path("empty.SEQ").c_str(), nullptr);
  EXPECT_EQ(Read("empty.SEQ"), Header());
  app.sequenceIdents = {kInitName};
  app.sequenceParams = {kInit};
  app.LoadSequence(Path("empty.SEQ").c_str(), false);
  EXPECT_TRUE(app.sequenceIdents.empty());
  EXPECT_TRUE(app.sequenceParams.empty());
}

// Six items whose blocks tell them apart.
void FillSix(CKavroApp& app) {
  app.ClearSequence();
  for (int i = 0; i < 6; ++i) {
    app.sequenceIdents.push_back(kPowerName);
    // The position goes into several fields of the block, so a selection that picked the wrong
    // item or changed the order gives different bytes. The idents are the same in all six and
    // would not show it.
    app.sequenceParams.push_back(BytesOf(PowerBlock("pos", i, -i, i + 0.5)));
  }
}

TEST_F(SequenceBinary, SelectionWritesOnlyPositions2And5) {
  FillSix(app);
  // Handed over in descending order on purpose: the file must have position 2 before position 5,
  // the order of the sequence and not that of the selection.
  const std::vector<int> selection{5, 2};
  app.SaveSequence(Path("sel.SEQ").c_str(), &selection);
  Bytes b;
  SeqItem(SeqItem(b.Raw(Header()), kPowerName, app.sequenceParams[2]), kPowerName, app.sequenceParams[5]);
  EXPECT_EQ(Read("sel.SEQ"), b.data);
}

// ---- XML form

class SequenceXml : public FileFixture {
protected:
  void FillGolden() {
    app.ClearSequence();
    app.sequenceIdents = {kInitName, kPowerName, kPowerName};
    PowerParams defaults;
    // Zeroes the padding too, since these blocks are compared byte for byte with those the loader
    // builds.
    std::memset(&defaults, 0, sizeof(defaults));
    power.LoadDefaults(&defaults);
    app.sequenceParams = {BytesOf(InitBlock(262143, false)), BytesOf(defaults),
                          BytesOf(PowerBlock("Cable 'B'", 2.5, -70, 3.5))};
  }
};

TEST_F(SequenceXml, GoldenFileByteForByte) {
  FillGolden();
  SetXml(true);
  app.SaveSequence(Path("golden.SEQ").c_str(), nullptr);
  EXPECT_EQ(Read("golden.SEQ"), ReadData("sequence.xml"));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].message, kav::UM_FILL_SEQUENCE_LIST);
  EXPECT_EQ(sent[1].path, Path("golden.SEQ"));
}

TEST_F(SequenceXml, GoldenFileLoadsIntoTheSameBlocks) {
  FillGolden();
  // Copied before the load, which replaces app.sequenceParams; otherwise the loaded blocks would
  // be compared with themselves.
  const std::vector<Block> expected = app.sequenceParams;
  Write("golden.SEQ", ReadData("sequence.xml"));
  app.LoadSequence(Path("golden.SEQ").c_str(), false);  // the form is told by the content
  EXPECT_EQ(app.sequenceIdents, (kav::StringList{kInitName, kPowerName, kPowerName}));
  EXPECT_EQ(app.sequenceParams, expected);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SequenceXml, EmptySequenceHasAnEmptyDataElement) {
  SetXml(true);
  app.SaveSequence(nullptr, nullptr);
  EXPECT_EQ(Read("Kavro.cfg"), ReadData("sequence_empty.xml"));
  EXPECT_TRUE(sent.empty());
  app.sequenceIdents = {kInitName};
  app.sequenceParams = {kInit};
  app.LoadSequence(nullptr, false);
  EXPECT_TRUE(app.sequenceIdents.empty());
}

TEST_F(SequenceXml, SelectionKeepsThePositionNumbers) {
  FillSix(app);
  const std::vector<Block> all = app.sequenceParams;
  SetXml(true);
  const std::vector<int> selection{2, 5};
  app.SaveSequenceXml(Path("sel.xml").c_str(), &selection);
  const std::string text = Read("sel.xml");
  size_t items = 0;
  for (size_t at = text.find("<test_item>"); at != std::string::npos; at = text.find("<test_item>", at + 1)) ++items;
  EXPECT_EQ(items, 2u);
  // The number element keeps the position in the full sequence, so a selection shows 2 and 5, not
  // 0 and 1. When the file is loaded the gaps do not matter: the two items become positions 0 and
  // 1.
  EXPECT_NE(text.find("<number>2</number>\n<ident>Power Level</ident>"), std::string::npos);
  EXPECT_NE(text.find("<number>5</number>\n<ident>Power Level</ident>"), std::string::npos);
  app.LoadSequence(Path("sel.xml").c_str(), false);
  EXPECT_EQ(app.sequenceParams, (std::vector<Block>{all[2], all[5]}));
}

TEST_F(SequenceXml, ReportLoadsAsSequence) {
  FillGolden();
  const std::vector<Block> expected = app.sequenceParams;
  // A report is XML with the test items and more besides. The loader has to take idents and
  // parameters from it and pass over the rest, ending with the same blocks as the sequence file
  // gives.
  Write("report.MRP", ReadData("report.xml"));
  app.LoadSequence(Path("report.MRP").c_str(), false);
  EXPECT_EQ(app.sequenceIdents.size(), 3u);
  EXPECT_EQ(app.sequenceParams, expected);
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // Replaces the first match and reports a missing one as a failure. Without that check a changed
  // data file could turn a damaged case into an undamaged one. Callers pass several lines as the
  // text to find when one line alone would match too early.
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST_F(SequenceXml, DamagedFiles) {
  FillGolden();
  const std::vector<Block> golden = app.sequenceParams;
  PowerParams defaults;
  std::memset(&defaults, 0, sizeof(defaults));
  power.LoadDefaults(&defaults);
  PowerParams noDescription = PowerBlock("Cable 'B'", 2.5, -70, 3.5);
  // An empty element leaves the field as the defaults set it, so the expected description is the
  // item's default text and not an empty string.
  kav::CopyText(noDescription.Description, sizeof(noDescription.Description), "Tx & Rx <power>");
  PowerParams twoOnALine = PowerBlock("Cable 'B'", 2.5, -70, 3.5);
  twoOnALine.AttenuationIn = 1.5;  // the second element of the line is not read

  const std::string xml = ReadData("sequence.xml");
  struct Case {
    const char* name;
    std::string file;
    std::vector<Block> expected;
    std::vector<std::string> messages;
    int damagedAfter = -1;  // the items read before the damage, told in a box (-1: no damage)
  };
  // Points just behind the first item's closing line. Cutting there gives a file with one complete
  // item, and 75 characters more ends inside the second.
  const size_t firstItemEnd = xml.find("</test_item>\n") + std::string("</test_item>\n").size();
  // A damaged item still counts once its ident was read: with the wrong end tag in the third item,
  // that item stays with its default parameters and the box says 3. A lost end of the file is told
  // even when all items are whole, as in the case without the last two lines. A foreign header
  // gives the general read error, and a file without the XML declaration gives no message.
  const Case cases[] = {
      {"CRLF line ends", WithCrLf(xml), golden, {}},
      {"no LF after the last line", xml.substr(0, xml.size() - 1), golden, {}},
      {"mismatched closing tag", Replace(xml, "</Skip_Reset>\n</parameter>", "</Skip_Reset>\n</paramter>"),
       {BytesOf(InitBlock(262143, false))}, {}, 1},
      {"mismatched closing tag in the third item",
       Replace(xml, "<_2nd_Offset>3.500000</_2nd_Offset>\n</parameter>", "<_2nd_Offset>3.500000</_2nd_Offset>\n</test_item>"),
       {golden[0], golden[1], BytesOf(defaults)}, {}, 3},
      {"foreign header", Replace(xml, "Configuration XML File", "Something Else"), {},
       {"Error while reading the sequence file !"}},
      {"no XML declaration", Replace(xml, "<?xml", "<?xmk"), {}, {}},
      {"empty value keeps the default",
       Replace(xml, "<Description>Cable &apos;B&apos;</Description>", "<Description></Description>"),
       {golden[0], golden[1], BytesOf(noDescription)}, {}},
      {"two elements on one line",
       Replace(xml, "<Attenuation_In>2.500000</Attenuation_In>\n<Levels__dBm_>-70;-70;-70</Levels__dBm_>",
               "<Levels__dBm_>-70;-70;-70</Levels__dBm_><Attenuation_In>2.500000</Attenuation_In>"),
       {golden[0], golden[1], BytesOf(twoOnALine)}, {}},
      {"unknown item", Replace(xml, "<ident>Power Level</ident>", "<ident>Ghost Item</ident>"), {golden[0]},
       {NotInstalled("Ghost Item")}},
      {"cut between two items", xml.substr(0, firstItemEnd), {golden[0]}, {}, 1},
      {"cut in the middle of an item", xml.substr(0, firstItemEnd + 75), {golden[0], BytesOf(defaults)}, {}, 2},
      {"without its last two lines", Replace(xml, "</data>\n</root>\n", ""), golden, {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.ClearLog();
    Write("damaged.SEQ", c.file);
    app.LoadSequence(Path("damaged.SEQ").c_str(), false);
    EXPECT_EQ(app.sequenceParams, c.expected);
    EXPECT_EQ(app.sequenceIdents.size(), app.sequenceParams.size());
    std::vector<std::string> messages = c.messages;
    if (c.damagedAfter >= 0) messages.push_back(ReadInPart(Path("damaged.SEQ"), c.damagedAfter, Path("damaged.SEQ")));
    EXPECT_EQ(Messages(), messages);
  }
}

TEST(SequenceXmlLine, SplitTable) {
  struct Case {
    const char* line;
    bool ok;
    const char* tag;
    const char* value;
    bool oneLine;
  };
  // A line is one element when the closing tag matches the opening one exactly; <a>1</ab> is
  // refused. If what follows is no plain closing tag, as in <a>x</a or with a nested element, the
  // line counts as an opening tag with an empty value. Blanks around the line and a CR at its end
  // are ignored.
  const Case cases[] = {
      {"<root>", true, "root", "", false},
      {"</root>", true, "/root", "", false},
      {"<Count>2</Count>", true, "Count", "2", true},
      {"<Count>2</Count>\r", true, "Count", "2", true},
      {"  <a>x y</a>  ", true, "a", "x y", true},
      {"<a></a>", true, "a", "", true},
      {"<a>1</b>", false, "", "", false},
      {"<a>1</ab>", false, "", "", false},
      {"no tag at all", false, "", "", false},
      {"x>y<z", false, "", "", false},
      {"<a>1<b>2</b></a>", true, "a", "", false},
      {"<a>x</a", true, "a", "", false},
      {"<?xml version=\"1.0\"?>", true, "?xml version=\"1.0\"?", "", false},
      {"<>", true, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string tag = "unset";
    std::string value = "unset";
    // Starts as the opposite of the expected value, like the "unset" strings above, so a result
    // the parser forgets to write is noticed. For a refused line the three outputs are not
    // checked.
    bool oneLine = !c.oneLine;
    const bool ok = CKavroApp::ParseXmlLine(c.line, tag, value, oneLine);
    EXPECT_EQ(ok, c.ok);
    if (ok) {
      EXPECT_EQ(tag, c.tag);
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(oneLine, c.oneLine);
    }
  }
}

// Each name's tag is worked out once and kept: names that differ only in letter case are
// written under their own tags, and every tag stays right however many names came between
// (more than are ever kept), on every thread that saves.
struct CaseParams {
  int32_t Level;
  int32_t LevelUpper;
  double Time;
  double TimeUpper;
};
// Two pairs of names that are equal apart from letter case. Each field has its own default, so the
// saved text shows whether a value went out under the tag of its twin: Time (s) becomes Time__s_
// and TIME (S) becomes TIME__S_.
const kav::Field kCaseFields[] = {
    KAV_FIELD(CaseParams, Level, "Level", 1),
    KAV_FIELD(CaseParams, LevelUpper, "LEVEL", 2),
    KAV_FIELD(CaseParams, Time, "Time (s)", 0.5),
    KAV_FIELD(CaseParams, TimeUpper, "TIME (S)", 1.5),
};

TEST_F(SequenceXml, NamesDifferingInCaseKeepTheirOwnTags) {
  FakeItem item("Cased", kCaseFields, sizeof(CaseParams), {}, 0);
  Register(&item, "Cased");
  CaseParams block{};
  item.LoadDefaults(&block);
  app.sequenceIdents = {"Cased"};
  app.sequenceParams = {BytesOf(block)};
  SetXml(true);
  app.SaveSequence(Path("cased.SEQ").c_str(), nullptr);
  EXPECT_NE(Read("cased.SEQ").find("<parameter>\n<Level>1</Level>\n<LEVEL>2</LEVEL>\n<Time__s_>0.500000</Time__s_>\n"
                                   "<TIME__S_>1.500000</TIME__S_>\n</parameter>\n"),
            std::string::npos)
      << Read("cased.SEQ");

  // Compares the tag WriteParam used with a fresh conversion of the same name. Nine hand-picked
  // names and 6000 generated ones are written in two rounds, so in the second round each name
  // returns after thousands of others. Each call has its own link and result list, so the two
  // threads share no data of the test's own.
  const auto writeMany = [](std::vector<std::string>& wrong) {
    SubModuleLink link;
    const char* const cased[] = {"Level",       "LEVEL",       "level", "Time (s)", "TIME (S)",
                                 "2nd Carrier", "2ND CARRIER", "S+N",   "s+n"};
    std::vector<std::string> names(cased, cased + std::size(cased));
    for (int i = 0; i < 6000; ++i) names.push_back(kav::Format("Level %i (dB)", i));
    for (int round = 0; round < 2; ++round) {
      for (const std::string& name : names) {
        link.ClearParams();
        link.WriteParam(name.c_str(), 1);
        std::string tag;
        SubModuleLink::ConvertToTag(tag, name.c_str());
        if (link.ParamTags.at(0) != tag) wrong.push_back(name + " -> " + link.ParamTags.at(0));
      }
    }
  };
  std::vector<std::string> wrongHere, wrongThere;
  std::thread other(writeMany, std::ref(wrongThere));
  writeMany(wrongHere);
  // The other thread writes to wrongThere until it is joined. In the checks below, front() is
  // evaluated only when the list is not empty, because the text after << is built on failure
  // alone.
  other.join();
  EXPECT_TRUE(wrongHere.empty()) << wrongHere.front();
  EXPECT_TRUE(wrongThere.empty()) << wrongThere.front();
}

// ---- Round trips

class SequenceRoundTrip : public FileFixture {};

TEST_F(SequenceRoundTrip, BinaryToXmlToBinaryGivesTheSameBytes) {
  app.sequenceIdents = {kInitName, kPowerName, kPowerName, kInitName};
  // The description holds the five characters XML has to escape. The numbers fit the six decimals
  // of the XML form, 0.001 as 0.001000 and -0.125 as -0.125000, so the last binary file can equal
  // the first.
  app.sequenceParams = {kInit, kPower, BytesOf(PowerBlock("a&b<c>\"d'", -0.125, 12, 1e-3)), BytesOf(InitBlock(0, false))};
  app.SaveSequence(Path("a.SEQ").c_str(), nullptr);
  app.LoadSequence(Path("a.SEQ").c_str(), false);
  SetXml(true);
  app.SaveSequence(Path("b.SEQ").c_str(), nullptr);
  // Without this check the test could pass with the XML setting ignored, as three binary files
  // would match as well.
  ASSERT_EQ(Read("b.SEQ").substr(0, 5), "<?xml");
  app.ClearSequence();
  app.LoadSequence(Path("b.SEQ").c_str(), false);
  SetXml(false);
  app.SaveSequence(Path("c.SEQ").c_str(), nullptr);
  EXPECT_EQ(Read("c.SEQ"), Read("a.SEQ"));
}

TEST_F(SequenceRoundTrip, RealLoopFinishPlugin) {
  std::string error;
  auto loop = kav::test::LoadedItem::Load(KAV_BIN_DIR "/LoopFinish.so", &error);
  ASSERT_NE(loop, nullptr) << error;
  Register(loop->Item(), loop->Name());
  Block counted = loop->DefaultParams();
  // The flag starts at byte 0 and the count at byte 4, lowest byte first, so setting one byte
  // gives 17 as long as the default count fits in that byte. The tags looked for below confirm
  // both values.
  counted[0] = 0;   // ForeverFlag off
  counted[4] = 17;  // Count 17
  app.sequenceIdents = {kInitName, loop->Name(), loop->Name()};
  app.sequenceParams = {kInit, loop->DefaultParams(), counted};
  app.SaveSequence(Path("a.SEQ").c_str(), nullptr);
  SetXml(true);
  app.LoadSequence(Path("a.SEQ").c_str(), false);
  app.SaveSequence(Path("b.SEQ").c_str(), nullptr);
  EXPECT_NE(Read("b.SEQ").find("<ident>Loop End</ident>\n<parameter>\n<Forever_Flag>0</Forever_Flag>\n<Count>17</Count>"),
            std::string::npos);
  app.LoadSequence(Path("b.SEQ").c_str(), false);
  SetXml(false);
  app.SaveSequence(Path("c.SEQ").c_str(), nullptr);
  EXPECT_EQ(Read("c.SEQ"), Read("a.SEQ"));
  // The application holds a plain pointer to the plug-in's item, and loop is destroyed at the end
  // of the test. Its entry, the last one registered, is therefore taken out of both lists first.
  app.loadedItems.pop_back();
  app.itemNames.pop_back();
}

// ---- Writing safely

class SequenceWrite : public FileFixture {};

TEST_F(SequenceWrite, FailedWriteKeepsTheOldFileAndSays69) {
  struct Case {
    const char* name;
    bool xml;
    bool directory;  // the target is a directory (else its folder does not exist)
  };
  const Case cases[] = {{"binary over a directory", false, true},
                        {"XML over a directory", true, true},
                        {"binary into a missing folder", false, false},
                        {"XML into a missing folder", true, false}};
  app.sequenceIdents = {kInitName};
  app.sequenceParams = {kInit};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.ClearLog();
    sent.clear();
    SetXml(c.xml);
    std::string target;
    if (c.directory) {
      target = Path("taken.SEQ");
      std::filesystem::create_directories(target);
      // With a file inside it, the directory cannot be replaced by a simple rename or removal, and
      // the file's content shows that the failed save left the target alone.
      Write("taken.SEQ/keep.txt", "old");
    } else {
      target = Path("no/such/folder/x.SEQ");
    }
    app.SaveSequence(target.c_str(), nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error while writing the sequence file !"});
    ASSERT_EQ(sent.size(), 2u);  // the window is told all the same
    EXPECT_EQ(sent[1].path, target);
    if (c.directory) {
      EXPECT_TRUE(std::filesystem::is_directory(target));
      EXPECT_EQ(Read("taken.SEQ/keep.txt"), "old");
    } else {
      // A missing folder is not created on the way: even the first part of the path must still be
      // absent after the failed save.
      EXPECT_FALSE(std::filesystem::exists(Path("no")));
    }
  }
}

TEST_F(SequenceWrite, ReplacedFileIsWhole) {
  Write("s.SEQ", "old content");
  app.sequenceIdents = {kInitName};
  app.sequenceParams = {kInit};
  app.SaveSequence(Path("s.SEQ").c_str(), nullptr);
  Bytes b;
  SeqItem(b.Raw(Header()), kInitName, kInit);
  EXPECT_EQ(Read("s.SEQ"), b.data);
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    EXPECT_EQ(entry.path().filename(), "s.SEQ");  // no temporary file left behind
  }
}

TEST_F(SequenceWrite, MissingPluginIsNamedAndTheOldConfigurationKept) {
  Bytes full;
  SeqItem(SeqItem(SeqItem(full.Raw(Header()), kInitName, kInit), kPowerName, kPower), kInitName, kInit);
  Write("Kavro.cfg", full.data);
  app.loadedItems.pop_back();  // the power item's plug-in is gone
  app.itemNames.pop_back();

  // The file holds three items, but the load ends at the power item whose plug-in is missing, so
  // one ident remains even though the last item is installed.
  app.LoadSequence(nullptr, false);
  EXPECT_EQ(app.sequenceIdents, kav::StringList{kInitName});
  EXPECT_EQ(Messages(), std::vector<std::string>{NotInstalled(kPowerName)});
  app.SaveSequence(nullptr, nullptr);  // at exit: the sequence read in part is not written over the file
  EXPECT_EQ(Read("Kavro.cfg"), full.data);
  EXPECT_EQ(Read("Kavro.cfg.damaged"), full.data);

  // The next start without the plug-in finds the whole sequence again.
  app.LoadSequence(nullptr, false);
  app.SaveSequence(nullptr, nullptr);
  EXPECT_EQ(Read("Kavro.cfg"), full.data);

  // A sequence the operator changed is written; the whole file stays beside it.
  app.sequenceIdents.push_back(kInitName);
  app.sequenceParams.push_back(kInit);
  app.SaveSequence(nullptr, nullptr);
  Bytes changed;
  SeqItem(SeqItem(changed.Raw(Header()), kInitName, kInit), kInitName, kInit);
  EXPECT_EQ(Read("Kavro.cfg"), changed.data);
  EXPECT_EQ(Read("Kavro.cfg.bak"), full.data);
  EXPECT_EQ(Read("Kavro.cfg.damaged"), full.data);
  EXPECT_TRUE(sent.empty());
}

// A configuration damaged in its middle: the operator learns at start which file, how much of
// it was read and where the whole file is; the exit does not write the shorter sequence over
// it until the operator has changed the sequence, and the whole file stays in its copy.
TEST_F(SequenceWrite, ADamagedConfigurationIsToldAndKeptWhole) {
  Bytes binary;
  SeqItem(SeqItem(binary.Raw(Header()), kInitName, kInit), kPowerName, kPower);
  // Two whole items and a third that announces 48 bytes with 20 present, so two are read.
  binary.I32(static_cast<int32_t>(std::string(kPowerName).size())).Raw(kPowerName).I32(48).Raw(std::string(20, 'x'));
  const std::string xml = ReadData("sequence.xml");
  // Finds the end tag of the first Power Level item, the second item in the file, and misspells
  // it. The 13 skipped characters are the 12 of the tag and its line end, which the replacement
  // brings along again.
  const std::string misspelt = xml.substr(0, xml.find("</test_item>", xml.find("Power Level"))) + "</test_iten>\n" +
                               xml.substr(xml.find("</test_item>", xml.find("Power Level")) + 13);
  struct Case {
    const char* name;
    std::string file;
    bool xml;
    size_t read;
  };
  const Case cases[] = {{"binary, cut in a block", binary.data, false, 2},
                        {"XML, a misspelt end tag", misspelt, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.ClearLog();
    SetXml(c.xml);
    // Removes the copy left by the previous case, so the one compared below was made by this load.
    std::filesystem::remove(Path("Kavro.cfg.damaged"));
    Write("Kavro.cfg", c.file);
    app.LoadSequence(nullptr, false);
    EXPECT_EQ(app.sequenceIdents.size(), c.read);
    EXPECT_EQ(Messages(), std::vector<std::string>{ReadInPart(Path("Kavro.cfg"), c.read, Path("Kavro.cfg.damaged"))});
    EXPECT_EQ(Read("Kavro.cfg.damaged"), c.file);

    app.SaveSequence(nullptr, nullptr);  // the exit
    EXPECT_EQ(Read("Kavro.cfg"), c.file);
    // The next start tells it again.
    app.LoadSequence(nullptr, false);
    // One box from the first load and one from this one: the log is not cleared in between. The
    // save in the middle adds none, since holding back the shorter sequence is no error.
    EXPECT_EQ(Messages().size(), 2u);

    // Both lists are shortened together, as idents and parameters go by position. One item is
    // left, and from here on the sequence is the operator's own and may replace the file.
    app.sequenceParams.pop_back();  // the operator removes an item
    app.sequenceIdents.pop_back();
    app.SaveSequence(nullptr, nullptr);
    EXPECT_NE(Read("Kavro.cfg"), c.file);
    EXPECT_EQ(Read("Kavro.cfg.damaged"), c.file);
    app.LoadSequence(nullptr, false);
    EXPECT_EQ(app.sequenceIdents, kav::StringList{kInitName});
    EXPECT_EQ(Messages().size(), 2u) << "the file written is whole";
  }
}

TEST_F(SequenceWrite, ConfigurationInAMissingProgramDirectory) {
  // The directory doesn't exist, so the configuration cannot be written. The error is shown as for
  // a named file, but the window gets no message, as with the other saves that have no path.
  app.config->programDir = Path("gone");
  app.sequenceIdents = {kInitName};
  app.sequenceParams = {kInit};
  app.SaveSequence(nullptr, nullptr);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Error while writing the sequence file !"});
  EXPECT_TRUE(sent.empty());
}

}  // namespace
