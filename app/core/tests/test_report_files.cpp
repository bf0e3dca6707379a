// Tests of the report document's files: archive strings, binary fixtures, golden XML, damaged files, round trips.
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "FileTestItems.h"

namespace {

using namespace filetest;

using Entry = std::tuple<std::string, Block, Block>;  // ident, parameter block, measurement block

// Flattens the three parallel lists of the document into one tuple per item, so a test can compare
// a whole document with a single EXPECT_EQ. Lists of unequal length are reported as a failure but
// do not end the test; the loop therefore stops at the shortest list and never indexes past an
// end.
std::vector<Entry> Contents(const CKavroDoc& doc) {
  EXPECT_EQ(doc.idents.size(), doc.paramBlocks.size());
  EXPECT_EQ(doc.idents.size(), doc.measBlocks.size());
  std::vector<Entry> entries;
  for (size_t i = 0; i < doc.idents.size() && i < doc.paramBlocks.size() && i < doc.measBlocks.size(); ++i) {
    entries.emplace_back(doc.idents[i], doc.paramBlocks[i], doc.measBlocks[i]);
  }
  return entries;
}

// Replaces whatever the document held, so one document can be refilled for each row of a table.
// Each entry adds one element to each of the three lists, which keeps them equal in length as
// Contents expects.
void Fill(CKavroDoc& doc, const std::vector<Entry>& entries) {
  doc.DeleteContents();
  for (const auto& [ident, params, meas] : entries) {
    doc.idents.push_back(ident);
    doc.paramBlocks.push_back(params);
    doc.measBlocks.push_back(meas);
  }
}

// Builds the struct whose raw bytes the tests compare. Everything is zeroed first, since padding
// and the tail of TesterId would otherwise hold random bytes and make equal results look
// different.
InitMeas InitResult(int32_t verdict, const char* tester) {
  InitMeas m;
  std::memset(&m, 0, sizeof(m));
  m.Verdict = verdict;
  kav::CopyText(m.TesterId, sizeof(m.TesterId), tester);
  return m;
}

// Zeroed before the fields are set for the same reason as InitResult: the blocks are compared byte
// by byte, padding included.
PowerMeas PowerResult(double power, int32_t verdict) {
  PowerMeas m;
  std::memset(&m, 0, sizeof(m));
  m.Power = power;
  m.Verdict = verdict;
  return m;
}

// Takes the defaults from the kPowerFields table instead of repeating the values here, so this
// helper follows the table when a default changes.
PowerParams PowerDefaults() {
  PowerParams p;
  std::memset(&p, 0, sizeof(p));
  kav::LoadFieldDefaults(kPowerFields, &p);
  return p;
}

// The items of the golden report file.
std::vector<Entry> Golden() {
  // The same items must stand in report.xml, so a changed value here needs the matching change in
  // that data file. The power item appears twice with different blocks, which shows that items are
  // told apart by position and not by ident.
  return {
      {kInitName, BytesOf(InitBlock(262143, false)), BytesOf(InitResult(1, "Dorn60 1.2"))},
      {kPowerName, BytesOf(PowerDefaults()), BytesOf(PowerResult(-12.345, 1))},
      {kPowerName, BytesOf(PowerBlock("Cable 'B'", 2.5, -70, 3.5)), BytesOf(PowerResult(0, 0))},
  };
}

// A binary report item: ident length, ident as archive string, both blocks with their sizes.
Bytes& ReportItem(Bytes& b, const std::string& ident, const Block& params, const Block& meas) {
  // The ident length goes out twice: here as a 32-bit word and again inside the prefix of the
  // archive string that follows.
  b.I32(static_cast<int32_t>(ident.size()));
  kav::AppendArchiveString(b.data, ident);
  // Returns the buffer it was given, so calls can be nested; the innermost call runs first and its
  // item comes first in the file.
  return b.I32(static_cast<int32_t>(params.size())).Raw(params).I32(static_cast<int32_t>(meas.size())).Raw(meas);
}

// Takes the block by value, so the caller's copy keeps its size. Shrinking cuts bytes off the end,
// growing appends the fill byte.
Block Resized(Block block, size_t size, uint8_t fill = 0) {
  block.resize(size, fill);
  return block;
}

// ---- Archive strings

TEST(ReportArchiveString, LengthPrefixRules) {
  // The lengths sit on both sides of each change of prefix form. Up to 254 the length is a single
  // byte; from 255 it is FF and a 16-bit word; from 0xFFFE it is FF, FF FF and a 32-bit word.
  // Words are little endian: 0x1234 becomes 34 12, and 70000, which is 0x11170, becomes 70 11 01
  // 00.
  struct Case {
    size_t length;
    std::string prefix;
  };
  // Prefixes that contain a zero byte are built with an explicit length, because a string made
  // from a plain literal would end at the first zero.
  const Case cases[] = {
      {0, std::string("\x00", 1)},
      {28, "\x1C"},
      {254, "\xFE"},
      {255, std::string("\xFF\xFF\x00", 3)},
      {0x1234, "\xFF\x34\x12"},
      {0xFFFD, "\xFF\xFD\xFF"},
      {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
      {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string text(c.length, 'x');
    std::string out;
    kav::AppendArchiveString(out, text);
    EXPECT_EQ(out.substr(0, c.prefix.size()), c.prefix);
    EXPECT_EQ(out.size(), c.prefix.size() + c.length);
    // Reading the string back must also use up the whole buffer; a prefix misread by a byte would
    // leave a rest or fail.
    kav::ByteReader in(out);
    std::string_view back;
    ASSERT_TRUE(in.ReadArchiveString(back));
    EXPECT_EQ(back, text);
    EXPECT_EQ(in.Remaining(), 0u);
    // One byte short: nothing is read and nothing consumed.
    kav::ByteReader cut(std::string_view(out).substr(0, out.size() - 1));
    // With length 0 the output is the prefix byte alone, so cutting it leaves an empty buffer with
    // no text to fall short; that case is left out. In the others the prefix is whole and one byte
    // of the text is missing.
    if (c.length > 0) {
      EXPECT_FALSE(cut.ReadArchiveString(back));
      EXPECT_EQ(cut.Remaining(), out.size() - 1);
    }
  }
  // 0xFFFE announces wide characters, which the report files never hold.
  kav::ByteReader wide(std::string_view("\xFF\xFE\xFF\x02\x00\x00\x00", 7));
  std::string_view text;
  EXPECT_FALSE(wide.ReadArchiveString(text));
}

// ---- Binary form

class ReportBinary : public FileFixture {
protected:
  CKavroDoc doc;
};

// Serialize with only the application writes the document and returns the bytes; with file data in
// front it reads. An empty document consists of just the header.
TEST_F(ReportBinary, EmptyDocumentIs29BytesAndLoadsBackEmpty) {
  EXPECT_EQ(doc.Serialize(app), kReportHeader);
  ASSERT_TRUE(doc.Store(Path("empty.MRP"), app));
  EXPECT_EQ(Read("empty.MRP"), kReportHeader);
  // The document is filled and the flag cleared before loading, so the empty result and the flag
  // of 1 can only come from the load itself.
  Fill(doc, Golden());
  app.config->eraseBackground = 0;
  ASSERT_TRUE(doc.Load(Path("empty.MRP"), app));
  EXPECT_TRUE(Contents(doc).empty());
  EXPECT_EQ(app.config->eraseBackground, 1);
}

TEST_F(ReportBinary, StoreWritesTheDocumentedLayout) {
  Fill(doc, Golden());
  Bytes b;
  b.Raw(kReportHeader);
  for (const auto& [ident, params, meas] : Golden()) ReportItem(b, ident, params, meas);
  EXPECT_EQ(doc.Serialize(app), b.data);
  // The first item spelled out byte by byte.
  const std::string first = b.data.substr(29, 4 + 1 + 18 + 4);
  // The literal is split after the prefix byte because the B and a of the ident are hex digits and
  // would be taken into the \x12 escape. 0x12 is the ident length 18, written once as a word and
  // once as prefix.
  EXPECT_EQ(first, std::string("\x12\x00\x00\x00\x12" "Basic Initializing" "\x08\x00\x00\x00", 27));
}

// One file and what loading it must leave behind. A load that is not complete can still have items
// in expected: those read before the fault are kept.
struct BinaryCase {
  const char* name;
  std::string file;
  std::vector<Entry> expected;
  bool complete;  // read to its end (the view's background is erased)
};

// Builds each file from its own fresh header, so a fault put into one case cannot reach another.
std::vector<BinaryCase> BinaryCases() {
  const std::string init = kInitName;
  const std::string power = kPowerName;
  const Block initParams = BytesOf(InitBlock(0x55, true));
  const Block initMeas = BytesOf(InitResult(2, "T"));
  const Block powerParams = BytesOf(PowerBlock("p", 1.25, -3, 0.5));
  const Block powerMeas = BytesOf(PowerResult(-7.5, 1));
  const Entry initEntry{init, initParams, initMeas};
  const Entry powerEntry{power, powerParams, powerMeas};
  const auto start = [] {
    Bytes b;
    b.Raw(kReportHeader);
    return b;
  };
  std::vector<BinaryCase> cases;
  cases.push_back({"nothing at all", "", {}, false});
  cases.push_back({"header only", kReportHeader, {}, true});
  cases.push_back({"header cut short", kReportHeader.substr(0, 20), {}, false});
  {
    Bytes b = start();
    ReportItem(b, init, initParams, initMeas);
    cases.push_back({"one item", b.data, {initEntry}, true});
    std::string other = b.data;
    // Offset 5 lies inside the 29-byte header. One changed character there is enough for the file
    // to yield no items, although the item behind it is whole.
    other[5] = 'x';
    cases.push_back({"another header text is no binary report", other, {}, false});
  }
  {
    Bytes b = start();
    ReportItem(ReportItem(b, init, initParams, initMeas), power, powerParams, powerMeas);
    cases.push_back({"two items", b.data, {initEntry, powerEntry}, true});
  }
  {
    Bytes b = start();
    // The expected blocks are these cut ones grown back to full size with zeros. The bytes cut off
    // had values in the source block, so the zeros show that nothing is carried over.
    const Block oldParams = Resized(powerParams, kPowerV1Size);
    const Block oldMeas = Resized(powerMeas, 8);
    ReportItem(b, power, oldParams, oldMeas);
    cases.push_back({"smaller blocks: stored bytes, zeros behind, no defaults", b.data,
                     {{power, Resized(oldParams, sizeof(PowerParams)), Resized(oldMeas, sizeof(PowerMeas))}}, true});
  }
  {
    Bytes b = start();
    // A block larger than the current struct drops only its own item, and the load still counts as
    // complete. The 0xAB filler must be skipped using the stored size; otherwise it would be read
    // as the start of the next item and the Init item behind it would be lost.
    ReportItem(b, power, Resized(powerParams, kPowerV3Size, 0xAB), powerMeas);
    ReportItem(b, init, initParams, initMeas);
    cases.push_back({"larger parameter block drops the position", b.data, {initEntry}, true});
  }
  {
    Bytes b = start();
    // The same rule for the second block: the parameters are usable here, yet the item is dropped
    // whole.
    ReportItem(b, power, powerParams, Resized(powerMeas, 24, 0xAB));
    ReportItem(b, init, initParams, initMeas);
    cases.push_back({"larger measurement block drops the position", b.data, {initEntry}, true});
  }
  {
    Bytes b = start();
    // An unknown ident ends the load. The two items before it stay, and the valid item after it is
    // not reached.
    ReportItem(ReportItem(ReportItem(b, init, initParams, initMeas), power, powerParams, powerMeas), "Ghost Item",
               initParams, initMeas);
    ReportItem(b, init, initParams, initMeas);
    cases.push_back({"unknown ident at position 2", b.data, {initEntry, powerEntry}, false});
  }
  {
    Bytes b = start();
    ReportItem(ReportItem(b, init, initParams, initMeas), std::string(161, 'A'), initParams, initMeas);
    cases.push_back({"ident of 161 bytes", b.data, {initEntry}, false});
  }
  {
    Bytes b = start();
    ReportItem(b, init, initParams, initMeas);
    // Written by hand because ReportItem takes the size from the block and could not store a false
    // one. A negative size makes the load fail.
    b.I32(static_cast<int32_t>(power.size())).U8(static_cast<uint8_t>(power.size())).Raw(power).I32(-1).Raw(powerParams);
    cases.push_back({"negative parameter block size", b.data, {initEntry}, false});
  }
  {
    Bytes b = start();
    ReportItem(b, init, initParams, initMeas);
    b.I32(static_cast<int32_t>(power.size())).U8(static_cast<uint8_t>(power.size())).Raw(power);
    // The parameters are valid here and only the second size is negative. No half item may remain,
    // or the three lists of the document would differ in length.
    b.I32(static_cast<int32_t>(powerParams.size())).Raw(powerParams).I32(INT32_MIN).Raw(powerMeas);
    cases.push_back({"negative measurement block size", b.data, {initEntry}, false});
  }
  {
    Bytes b = start();
    ReportItem(b, init, initParams, initMeas);
    b.I32(static_cast<int32_t>(power.size())).U8(static_cast<uint8_t>(power.size())).Raw(power);
    // A large positive size is treated like a file that ends early, so the load counts as
    // complete, while a negative size does not.
    b.I32(0x7FFFFFFF).Raw(powerParams);
    cases.push_back({"parameter block size beyond the file", b.data, {initEntry}, true});
  }
  {
    Bytes b = start();
    ReportItem(ReportItem(b, init, initParams, initMeas), power, powerParams, powerMeas);
    // Three missing bytes cost the whole last item, not just the end of its block.
    cases.push_back({"cut inside the last measurement block", b.data.substr(0, b.data.size() - 3), {initEntry}, true});
  }
  {
    Bytes b = start();
    // The ident would fit the one-byte prefix but is stored as FF with a 16-bit length, low byte
    // first. The 999 in front does not match the ident and must not matter.
    b.I32(999).U8(0xFF).U8(static_cast<uint8_t>(init.size())).U8(0).Raw(init);
    b.I32(static_cast<int32_t>(initParams.size())).Raw(initParams).I32(static_cast<int32_t>(initMeas.size())).Raw(initMeas);
    cases.push_back({"ident in the 16-bit prefix form, its length word ignored", b.data, {initEntry}, true});
  }
  return cases;
}

TEST_F(ReportBinary, LoadTable) {
  for (const BinaryCase& c : BinaryCases()) {
    SCOPED_TRACE(c.name);
    Fill(doc, Golden());  // whatever was there goes
    app.config->eraseBackground = 0;
    // The return value and the erase flag have to agree in each row: both say whether the data was
    // read to its end.
    EXPECT_EQ(doc.Serialize(c.file, app), c.complete);
    EXPECT_EQ(Contents(doc), c.expected);
    EXPECT_EQ(app.config->eraseBackground, c.complete ? 1 : 0);
  }
  // Checked once after all rows: Serialize reports damaged data through its return value alone,
  // with neither message nor dialog.
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Dialogs(), 0);
}

// ---- XML form

class ReportXml : public FileFixture {
protected:
  CKavroDoc doc;
};

// The XML setting decides the form Store writes. The comparison covers number format, escaping and
// line ends, so a change in any of them shows up here.
TEST_F(ReportXml, GoldenFileByteForByte) {
  Fill(doc, Golden());
  SetXml(true);
  ASSERT_TRUE(doc.Store(Path("golden.MRP"), app));
  EXPECT_EQ(Read("golden.MRP"), ReadData("report.xml"));
}

TEST_F(ReportXml, EmptyDocument) {
  SetXml(true);
  EXPECT_EQ(doc.Serialize(app), ReadData("report_empty.xml"));
  // Filled again before reading, so the empty result shows that the load cleared the old items.
  Fill(doc, Golden());
  EXPECT_TRUE(doc.Serialize(ReadData("report_empty.xml"), app));
  EXPECT_TRUE(Contents(doc).empty());
}

// Load picks the form from the file's content, so each of the two forms is opened under each
// setting.
TEST_F(ReportXml, EitherFormOpensWhateverTheSetting) {
  for (bool xmlSetting : {false, true}) {
    SCOPED_TRACE(xmlSetting);
    SetXml(xmlSetting);
    Write("golden.MRP", ReadData("report.xml"));
    ASSERT_TRUE(doc.Load(Path("golden.MRP"), app));
    EXPECT_EQ(Contents(doc), Golden());
    // The setting is switched to binary only for writing this file and then put back, so the load
    // below runs under the setting being tested.
    SetXml(false);
    Fill(doc, Golden());
    ASSERT_TRUE(doc.Store(Path("binary.MRP"), app));
    SetXml(xmlSetting);
    doc.DeleteContents();
    ASSERT_TRUE(doc.Load(Path("binary.MRP"), app));
    EXPECT_EQ(Contents(doc), Golden());
  }
}

// A sequence file is accepted as readable but holds no report items. The old contents are gone
// afterwards, and no message is given.
TEST_F(ReportXml, SequenceFileLoadsNothing) {
  Fill(doc, Golden());
  EXPECT_TRUE(doc.Serialize(ReadData("sequence.xml"), app));
  EXPECT_TRUE(Contents(doc).empty());
  EXPECT_TRUE(Messages().empty());
}

// Changes the first match only, so replacing the power ident hits the second item and leaves the
// third as it was. The check on the search catches text that is no longer in the data file;
// without it the case would run on an undamaged file.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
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

TEST_F(ReportXml, DamagedFiles) {
  const std::string xml = ReadData("report.xml");
  const std::vector<Entry> golden = Golden();
  const Entry first = golden[0];
  const Entry second = golden[1];
  const Block zeroMeas(sizeof(PowerMeas), 0);
  PowerParams readDefaults = PowerBlock("Cable 'B'", 2.5, -70, 3.5);
  readDefaults.Offset = 9.75;  // a missing or empty value reads as the item's default
  // These texts must match report.xml exactly, down to the six decimals and the line ends, since
  // Replace searches for them literally.
  const std::string secondMeas = "<measvalues>\n<Power>-12.345000</Power>\n<Verdict>1</Verdict>\n</measvalues>\n";
  const std::string thirdMeas = "<measvalues>\n<Power>0.000000</Power>\n<Verdict>0</Verdict>\n</measvalues>\n";
  // Items are numbered from 0, so number 2 is the third. The search for the closing tag starts
  // from there, because the earlier items have the same tag.
  const size_t thirdItem = xml.find("<test_item>\n<number>2</number>");
  const size_t thirdParamsEnd = xml.find("</parameter>", thirdItem);

  struct Case {
    const char* name;
    std::string file;
    std::vector<Entry> expected;
  };
  // Damage in the measurement values keeps the item, damage in the parameters loses it. A missing
  // or broken measurement block becomes zeros, while a single empty value takes its default: the
  // Verdict of 0 reads back as 7. In the cut after the parameters, 13 is the 12 characters of the
  // closing tag plus its line end.
  const Case cases[] = {
      {"CRLF line ends", WithCrLf(xml), golden},
      {"no LF after the last line", xml.substr(0, xml.size() - 1), golden},
      {"item without measurement values gets a zeroed block", Replace(xml, secondMeas, ""),
       {first, {kPowerName, std::get<1>(second), zeroMeas}, golden[2]}},
      {"empty measurement value reads the default", Replace(xml, "<Verdict>0</Verdict>", "<Verdict></Verdict>"),
       {first, second, {kPowerName, std::get<1>(golden[2]), BytesOf(PowerResult(0, 7))}}},
      {"missing parameter reads the default", Replace(xml, "<_2nd_Offset>3.500000</_2nd_Offset>\n", ""),
       {first, second, {kPowerName, BytesOf(readDefaults), std::get<2>(golden[2])}}},
      {"empty parameter value reads the default",
       Replace(xml, "<_2nd_Offset>3.500000</_2nd_Offset>", "<_2nd_Offset></_2nd_Offset>"),
       {first, second, {kPowerName, BytesOf(readDefaults), std::get<2>(golden[2])}}},
      {"mismatched closing tag in the measurement values", Replace(xml, thirdMeas, "<measvalues>\n</measvlaues>\n"),
       {first, second, {kPowerName, std::get<1>(golden[2]), zeroMeas}}},
      {"mismatched closing tag in the parameters",
       Replace(xml, "<_2nd_Offset>3.500000</_2nd_Offset>\n</parameter>", "</test_item>"), {first, second}},
      {"cut after the parameters", xml.substr(0, thirdParamsEnd + 13), {first, second, {kPowerName, std::get<1>(golden[2]), zeroMeas}}},
      {"cut inside the parameters", xml.substr(0, thirdParamsEnd), {first, second}},
      {"unknown item", Replace(xml, "<ident>Power Level</ident>", "<ident>Ghost Item</ident>"), {first}},
      {"foreign header", Replace(xml, "MeasReport XML File", "Configuration XML File"), {}},
      {"no XML declaration", Replace(xml, "<?xml", "<xml"), {}},
      {"ident of 161 characters", Replace(xml, "<ident>Power Level</ident>", "<ident>" + std::string(161, 'P') + "</ident>"),
       {first}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(doc, golden);
    doc.Serialize(c.file, app);
    EXPECT_EQ(Contents(doc), c.expected);
  }
  EXPECT_TRUE(Messages().empty());
}

// ---- Round trips and writing

class ReportRoundTrip : public FileFixture {
protected:
  CKavroDoc doc;
};

TEST_F(ReportRoundTrip, BinaryToXmlToBinaryGivesTheSameBytes) {
  std::vector<Entry> entries = Golden();
  // The texts hold the characters XML has to escape. The numbers fit the six decimals of the XML
  // form: 1e-6 is written as 0.000001, and anything finer would not come back as the same bytes.
  entries.emplace_back(kPowerName, BytesOf(PowerBlock("a&b<c>\"d'", -0.125, 12, 1e-3)), BytesOf(PowerResult(1e-6, -1)));
  entries.emplace_back(kInitName, BytesOf(InitBlock(0, true)), BytesOf(InitResult(-5, "&<>'\"")));
  Fill(doc, entries);
  ASSERT_TRUE(doc.Store(Path("a.MRP"), app));
  // Loaded back first, so the XML file is written from data that has already been through the
  // binary reader.
  ASSERT_TRUE(doc.Load(Path("a.MRP"), app));
  SetXml(true);
  ASSERT_TRUE(doc.Store(Path("b.MRP"), app));
  // Stops the test if the middle file is not XML, since the round trip would then pass without
  // touching the XML code.
  ASSERT_EQ(Read("b.MRP").substr(0, 5), "<?xml");
  ASSERT_TRUE(doc.Load(Path("b.MRP"), app));
  SetXml(false);
  ASSERT_TRUE(doc.Store(Path("c.MRP"), app));
  EXPECT_EQ(Read("c.MRP"), Read("a.MRP"));
  EXPECT_EQ(Contents(doc), entries);
}

TEST_F(ReportRoundTrip, FailedStoreKeepsTheOldFileAndSaysSo) {
  Fill(doc, Golden());
  // A directory under the target name cannot be overwritten by a file. The second path fails for
  // another reason: its parent folder does not exist.
  std::filesystem::create_directories(Path("taken.MRP"));
  EXPECT_FALSE(doc.Store(Path("taken.MRP"), app));
  EXPECT_TRUE(std::filesystem::is_directory(Path("taken.MRP")));
  EXPECT_FALSE(doc.Store(Path("no/such/folder/r.MRP"), app));
  const std::vector<std::string> expected{
      kav::AppStringWith(30204, Path("taken.MRP")),
      kav::AppStringWith(30204, Path("no/such/folder/r.MRP")),
  };
  EXPECT_EQ(Messages(), expected);
  EXPECT_EQ(Contents(doc), Golden());  // storing never changes the document
}

// A file that cannot be read leaves the document alone, unlike a damaged one, whose load has
// already cleared the old items.
TEST_F(ReportRoundTrip, UnreadableFileSaysSoAndKeepsTheDocument) {
  Fill(doc, Golden());
  EXPECT_FALSE(doc.Load(Path("missing.MRP"), app));
  EXPECT_EQ(Messages(), std::vector<std::string>{kav::AppStringWith(30205, Path("missing.MRP"))});
  EXPECT_EQ(Contents(doc), Golden());
}

TEST_F(ReportRoundTrip, NewDocumentIsEmpty) {
  Fill(doc, Golden());
  EXPECT_TRUE(doc.OnNewDocument());
  EXPECT_TRUE(Contents(doc).empty());
}

}  // namespace
