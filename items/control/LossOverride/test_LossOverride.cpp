// "Overwrite Seq. Attenuation Settings" through the item harness: the file per sequence, the requests, keys, dialog.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <ftw.h>
#include <string>
#include <tuple>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "LossOverrideBlocks.h"
#include "kav/DialogModel.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/PathLossRecords.h"

namespace {

using kav::test::Channel;
using kav::test::Item;
using kav::test::Marker;
using kav::test::SequenceHarness;

using lossoverride::LossOverrideParams;

// Reads the raw parameter bytes through the block struct and returns the field as text, so a
// mismatch prints a serial instead of a 40-byte array.
std::string DetectedSerial(const std::vector<uint8_t>& params) {
  return kav::FieldText(kav::test::BlockAs<LossOverrideParams>(params).DetectedSerial);
}

// Builds a complete 136-byte block from the four fields. Because whole vectors are compared with
// ==, bytes that carry no text must be the same in both blocks.
std::vector<uint8_t> Params(const std::string& detected, const std::string& name, const std::string& serial,
                            uint32_t step) {
  // The braces zero the struct, including reserved and the unused tails of the text fields.
  // Without them two blocks made from the same arguments could differ in stray bytes.
  LossOverrideParams p{};
  kav::CopyToField(p.DetectedSerial, detected);
  kav::CopyToField(p.EnteredSequenceName, name);
  kav::CopyToField(p.EnteredSerial, serial);
  p.EnteredStep = step;
  return kav::test::BytesOf(p);
}

using Request = std::tuple<int32_t, double, double>;

// A sequence folder of its own per test, with a folder beside it that no name may reach.
class LossOverrideTest : public ::testing::Test {
protected:
  // Builds root/seq and root/seq/sub. The root is checked before it is used in a path: with an
  // empty one, dir would become "/seq" at the top of the file system.
  void SetUp() override {
    root = temp_.Path();
    ASSERT_FALSE(root.empty());
    dir = root + "/seq";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    // The sub-folder really exists, so a title such as "sub/SEQ" has a file it could reach. An
    // empty result then comes from the refusal of the name and not from a missing folder.
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
  }
  // ASSERT_TRUE leaves only this helper. After a failed write the calling test is marked as failed
  // but carries on.
  void Write(const std::string& path, const std::string& text) { ASSERT_TRUE(kav::WriteFileAtomic(path, text)); }
  std::string Read(const std::string& path) {
    std::string text;
    return kav::ReadFile(path, text) ? text : "<none>";
  }
  // Makes the harness answer the folder query with a pointer into dir, passed as an integer. The
  // fixture therefore has to outlive the run, and dir must not change while the pointer is in use.
  void Answer(SequenceHarness& h) {
    h.Port().SetHandler(kav::UM_GET_SEQUENCE_DIR,
                        [this](kav::WPARAM, kav::LPARAM) { return reinterpret_cast<kav::LRESULT>(dir.c_str()); });
  }
  kav::test::TempDir temp_{"lossoverride"};
  std::string root, dir;
};

// One run of the ten-item sequence: the file put on disk, the title and identity the item sees,
// and what it must send and store.
struct RunCase {
  const char* what;
  std::string file;  // relative to the sequence folder; empty: none
  std::string text;
  std::string title;  // SequenceName
  std::string idn;
  bool demo;
  // Expected requests in sending order, each as item index, input and output value. The index
  // counts from 0 while the keys count from 1, so 5_AttIn=12.50 with 5_AttOut=11.00 is {4, 12.5,
  // 11.0}.
  std::vector<Request> requests;
  std::string detected;  // DetectedSerial afterwards
};

// The third comma-separated value is the serial. Here it is 123456/123, which selects the first
// section of kFile.
const char* kIdn = "Tellmark,Dorn60,123456/123,V3.10";
// For an item at position 4, the entry for position 2 lies before it and is skipped, while 5 and 9
// go out as indexes 4 and 8. The values without decimals and below zero check the number reading
// as well. The second section holds different numbers for position 5, so a mix-up of testers would
// show.
const std::string kFile =
    "[123456/123]\r\n2_AttIn=1.00\r\n2_AttOut=2.00\r\n5_AttIn=12.50\r\n5_AttOut=11.00\r\n9_AttIn=3\r\n9_AttOut=-4.25\r\n"
    "[999999/999]\r\n5_AttIn=0.50\r\n5_AttOut=0.75\r\n";

// The item sits at position 4 (index 3) of ten items.
TEST_F(LossOverrideTest, AppliesTheTestersSectionFromItsOwnPositionOn) {
  // A position is sent when both of its keys hold a number. In the row with bad numbers, "abc",
  // "12,5" and the empty text rule out positions 5, 6 and 7, while " 2.5 " and "+1e1" are read as
  // 2.5 and 10, so index 7 is the single request left.
  const std::vector<RunCase> cases = {
      {"positions 2, 5 and 9: the later ones", "SEQ1.INI", kFile, "SEQ1 <SEQ1>", kIdn, false,
       {{4, 12.5, 11.0}, {8, 3.0, -4.25}}, "123456/123"},
      {"another tester: its own section", "SEQ1.INI", kFile, "SEQ1 <SEQ1>", "Tellmark,Dorn60,999999/999,V3.10", false,
       {{4, 0.5, 0.75}}, "999999/999"},
      {"a tester without a section: nothing", "SEQ1.INI", kFile, "SEQ1 <SEQ1>", "T,D,111111/111,V", false, {},
       "111111/111"},
      {"demo mode uses the dialog's default serial", "SEQ1.INI", kFile, "SEQ1 <SEQ1>", "", true,
       {{4, 12.5, 11.0}, {8, 3.0, -4.25}}, "123456/123"},
      {"the title before \" <\" names the file", "ABC.INI", kFile, "ABC <SHORTCUT 7>", kIdn, false,
       {{4, 12.5, 11.0}, {8, 3.0, -4.25}}, "123456/123"},
      {"a title without list entry", "ABC.INI", kFile, "ABC", kIdn, false, {{4, 12.5, 11.0}, {8, 3.0, -4.25}},
       "123456/123"},
      {"its own position is sent too", "SEQ1.INI", "[123456/123]\r\n4_AttIn=7\r\n4_AttOut=8\r\n", "SEQ1 <SEQ1>", kIdn,
       false, {{3, 7.0, 8.0}}, "123456/123"},
      {"only the input key: nothing", "SEQ1.INI", "[123456/123]\r\n5_AttIn=7\r\n6_AttOut=8\r\n", "SEQ1 <SEQ1>", kIdn,
       false, {}, "123456/123"},
      {"NAN is no value", "SEQ1.INI", "[123456/123]\r\n5_AttIn=NAN\r\n5_AttOut=8\r\n6_AttIn=1\r\n6_AttOut=NAN\r\n",
       "SEQ1 <SEQ1>", kIdn, false, {}, "123456/123"},
      {"a value that is no number is no value, not 0 dB", "SEQ1.INI",
       "[123456/123]\r\n5_AttIn=abc\r\n5_AttOut=8\r\n6_AttIn=12,5\r\n6_AttOut=1\r\n7_AttIn=\r\n7_AttOut=1\r\n"
       "8_AttIn= 2.5 \r\n8_AttOut=+1e1\r\n",
       "SEQ1 <SEQ1>", kIdn, false, {{7, 2.5, 10.0}}, "123456/123"},
      {"no sequence loaded: nothing is read", "SEQ1.INI", kFile, "", kIdn, false, {}, "123456/123"},
      {"no file: nothing", "", "", "SEQ1 <SEQ1>", kIdn, false, {}, "123456/123"},
      {"a file whose name differs in case only", "seq1.ini", kFile, "SEQ1 <SEQ1>", kIdn, false,
       {{4, 12.5, 11.0}, {8, 3.0, -4.25}}, "123456/123"},
      {"a title climbing out of the folder is refused", "../OUT.INI", kFile, "../OUT <x>", kIdn, false, {},
       "123456/123"},
      {"a title naming a sub-folder is refused", "sub/SEQ.INI", kFile, "sub/SEQ <x>", kIdn, false, {}, "123456/123"},
      {"a backslash is a separator too", "sub/SEQ.INI", kFile, "sub\\SEQ <x>", kIdn, false, {}, "123456/123"},
      {"a serial like a path only names a section of the sequence's file", "SEQ1.INI",
       "[../../x]\r\n5_AttIn=1\r\n5_AttOut=2\r\n", "SEQ1 <SEQ1>", "T,D,../../x,V", false, {{4, 1.0, 2.0}}, "../../x"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the sequence folder between rows but keeps its directories, because the rows with
    // "sub/" need that folder again. FTW_PHYS keeps the walk from following symbolic links, and a
    // failed remove returns non-zero and ends the walk.
    nftw(dir.c_str(), [](const char* path, const struct stat* st, int, FTW*) {
      return S_ISDIR(st->st_mode) ? 0 : ::remove(path);
    }, 8, FTW_DEPTH | FTW_PHYS);
    ::remove((root + "/OUT.INI").c_str());
    // The name is joined without any check, so "../OUT.INI" really lands in root. The climbing
    // title thus has a readable file to find, and an empty request list proves that it was
    // refused.
    if (!c.file.empty()) Write(dir + "/" + c.file, c.text);
    SequenceHarness h;
    Answer(h);
    h.SetDemo(c.demo);
    h.Link().SequenceName = c.title;
    std::vector<Request> sent;
    // The request arrives as a pointer in the first message parameter. Its values are copied
    // inside the handler, so nothing depends on how long the sender keeps the structure.
    h.Port().SetHandler(kav::UM_SET_ITEM_ATTENUATION, [&](kav::WPARAM w, kav::LPARAM l) {
      EXPECT_EQ(l, 0);
      const auto* r = reinterpret_cast<const ItemAttenuationRequest*>(w);
      sent.emplace_back(r->ItemIndex, r->AttenuationIn, r->AttenuationOut);
      return kav::LRESULT{0};
    });
    Marker body("Body");
    int index = -1;
    for (int i = 0; i < 10; ++i) {
      // Index 3 gets the item under test and the other nine get markers. The stored serial "old"
      // must be replaced by the run, which shows that DetectedSerial comes from the identity or
      // the demo default and not from the block.
      if (i == 3) index = h.Add(Item(), Params("old", "", "123456/123", 2));
      else h.Add(&body, nullptr, {});
    }
    // In demo mode no exchange is scripted, as the serial then comes without a query.
    if (!c.demo) h.Expect({{Channel::Tester, "*IDN?", c.idn}});
    // The streamed part is evaluated only when the assertion fails, so front() is not called on an
    // empty error list after a good run.
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(sent, c.requests);
    EXPECT_EQ(DetectedSerial(h.Params(index)), c.detected);
    EXPECT_TRUE(h.Dialogs().Log().empty()) << "no message";
    // The item's two steps: the identity query, then the file without a command.
    std::vector<int> own;
    for (const auto& s : h.Steps())
      if (s.itemIndex == index) own.push_back(s.stepNumber);
    EXPECT_EQ(own, (std::vector<int>{0, 1}));
    // The three markers in front take one step record each, which puts the item's two steps at
    // records 3 and 4.
    EXPECT_EQ(h.Steps()[3].commands, kav::StringList{"*IDN?"});
    EXPECT_TRUE(h.Steps()[4].commands.empty());
    EXPECT_TRUE(h.Steps()[4].itemDone);
    EXPECT_EQ(h.ItemsRun().size(), 10u);
    // Every message is a send; the folder is asked before any request.
    const auto log = h.Port().Log();
    // With requests expected, the log holds the folder query plus one entry per request, so the
    // first row gives 1 + 2 = 3. Rows without requests leave open whether the folder is asked for
    // at all.
    if (!c.requests.empty()) {
      ASSERT_EQ(log.size(), 1 + c.requests.size());
      EXPECT_EQ(log[0].message, kav::UM_GET_SEQUENCE_DIR);
    }
    for (const auto& r : log) EXPECT_FALSE(r.posted);
    // The climbing row put its own file here, so there the content must be unchanged; in the other
    // rows the file must not exist.
    EXPECT_EQ(Read(root + "/OUT.INI"), c.file == "../OUT.INI" ? kFile : "<none>") << "nothing written outside";
  }
}

TEST_F(LossOverrideTest, TooFewValuesInTheIdentityEndTheItem) {
  // Three values are one too few, since "T,D,111111/111,V" with four is accepted elsewhere. The
  // semicolons in the last text do not separate, so it counts as a single value.
  for (const char* idn : {"Tellmark,Dorn60,123456/123", "", "a;b;c"}) {
    SCOPED_TRACE(idn);
    SequenceHarness h;
    Answer(h);
    h.Link().SequenceName = "SEQ1 <SEQ1>";
    Marker body("Body");
    int index = h.Add(Item(), Params("before", "", "123456/123", 2));
    h.Add(&body, nullptr, {});
    h.Expect({{Channel::Tester, "*IDN?", idn}});
    ASSERT_TRUE(h.Run());
    // The marker behind the item leaves no step record either, so the run ended inside step 0.
    ASSERT_EQ(h.Steps().size(), 1u) << "no step 1, and no test end to continue at";
    EXPECT_TRUE(h.Steps()[0].itemDone);
    EXPECT_EQ(h.Steps()[0].stepResult, StepToTestEnd);
    const auto shown = h.Dialogs().Log();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "message");
    EXPECT_EQ(shown[0].text, "The number of return values was unexpected low !");
    EXPECT_EQ(shown[0].type, kav::MB_OK);
    // The early end comes before anything is stored: the old serial survives, and the empty port
    // log shows that not even the folder was asked for.
    EXPECT_EQ(DetectedSerial(h.Params(index)), "before");
    EXPECT_TRUE(h.Port().Log().empty());
  }
}

TEST_F(LossOverrideTest, ALongSerialIsCutToItsField) {
  SequenceHarness h;
  Answer(h);
  // Without a title there is no file to look up, which leaves the storing of the serial as the one
  // thing under test.
  h.Link().SequenceName = "";
  int index = h.Add(Item(), Params("", "", "", 2));
  h.Expect({{Channel::Tester, "*IDN?", "a,b," + std::string(60, 's') + ",d"}});
  ASSERT_TRUE(h.Run());
  const auto params = kav::test::BlockAs<LossOverrideParams>(h.Params(index));
  // 60 characters arrive for a field of 40 bytes. 39 are kept and the last byte stays the
  // terminator, so the field can still be read as a C string.
  EXPECT_EQ(kav::FieldText(params.DetectedSerial), std::string(39, 's'));
  EXPECT_EQ(params.DetectedSerial[39], 0);
}

TEST(LossOverride, DefaultsKeepTheDetectedSerialAndKeysInOrder) {
  EXPECT_EQ(Item().Name(), "Overwrite Seq. Attenuation Settings");
  std::vector<uint8_t> p = Params("654321/1", "x", "y", 9);
  // Loading defaults resets the three entered fields, to an empty name, serial 123456/123 and step
  // 2, and leaves the serial of the last run alone.
  Item().Item()->LoadDefaults(p.data());
  EXPECT_EQ(p, Params("654321/1", "", "123456/123", 2));

  TestItems* item = Item().Item();
  SubModuleLink link;
  std::vector<uint8_t> params = Params("123456/123", "SEQ1", "999999/999", 17);
  // Empties the lists first, so that the comparison below sees just what SaveParameter added.
  link.ClearParams();
  item->SaveParameter(&link, params.data());
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Detected_Dorn_Serial_Number", "Entered_Sequence_Name",
                                             "Entered_Dorn_Serial_Number", "Entered_Step"}));
  EXPECT_EQ(link.ParamValues, (kav::StringList{"123456/123", "SEQ1", "999999/999", "17"}));
  // Loading goes into a zeroed block, so equality with params proves that all four fields came
  // back from the texts, including step 17 from "17".
  std::vector<uint8_t> back(sizeof(LossOverrideParams), 0);
  item->LoadParameter(&link, back.data());
  EXPECT_EQ(back, params);
}

// The dialog over the same folder.
class LossOverrideDialog : public LossOverrideTest {
protected:
  // An override replaces the base SetUp, so the base has to be called by hand to create the
  // folders. The handler goes to the fixture's own port because these tests open the dialog
  // without a sequence harness.
  void SetUp() override {
    LossOverrideTest::SetUp();
    port->SetHandler(kav::UM_GET_SEQUENCE_DIR,
                     [this](kav::WPARAM, kav::LPARAM) { return reinterpret_cast<kav::LRESULT>(dir.c_str()); });
  }
  // Field texts: input, output, indicator states.
  static std::tuple<std::string, std::string, bool, bool> Shown(const kav::dlg::DialogSession& s) {
    return {s.GetText(7009), s.GetText(12003), s.GetCheck(12004), s.GetCheck(12005)};
  }
  // Keeps the texts of the logged message boxes in order and drops other kinds of log entries.
  std::vector<std::string> Messages() const {
    std::vector<std::string> m;
    for (const auto& e : host->Log())
      if (e.kind == "message") m.push_back(e.text);
    return m;
  }
  kav::test::ScopedDialogs host;
  kav::test::ScopedPort port;
};

using Fields = std::tuple<std::string, std::string, bool, bool>;

TEST_F(LossOverrideDialog, LooksUpThePositionOnOpeningTypingAndSpinning) {
  // The entries cover the lookup's cases: 1 and 2 complete, 3 absent, 4 with an input only, 5 and
  // 6 with one unusable value each, and 10000 at the upper end of the range.
  Write(dir + "/SEQ1.INI",
        "[123456/123]\r\n1_AttIn=0.50\r\n1_AttOut=0.25\r\n2_AttIn=12.50\r\n2_AttOut=11.00\r\n4_AttIn=3.00\r\n"
        "5_AttIn=NAN\r\n5_AttOut=1.00\r\n6_AttIn=x\r\n6_AttOut=1.00\r\n10000_AttIn=9\r\n10000_AttOut=8\r\n");
  std::vector<uint8_t> params = Params("", "SEQ1", "123456/123", 2);
  const std::vector<uint8_t> before = params;
  std::string caption;
  // The script plays the user while ConfigureTest has the dialog open. It returns a result, and
  // gtest's ASSERT macros only work in functions returning void, hence EXPECT throughout.
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    caption = s.Model().Caption();
    EXPECT_EQ(Shown(s), (Fields{"12.5", "11", true, true}));
    EXPECT_FALSE(s.IsEnabled(12004));
    EXPECT_FALSE(s.IsEnabled(12005));
    s.SetText(7010, "3");
    EXPECT_EQ(Shown(s), (Fields{"0", "0", false, false})) << "missing values show as 0";
    s.SetText(7010, "4");
    EXPECT_EQ(Shown(s), (Fields{"3", "0", false, false})) << "one value: shown, but not both";
    // Position 2 would show 12.5 and 11, so the unchanged 3 and 0 prove that no lookup took place
    // for the unfinished number.
    s.SetText(7010, "2.");
    EXPECT_EQ(Shown(s), (Fields{"3", "0", false, false})) << "a text ending in '.' waits";
    s.SetText(7010, "");
    EXPECT_EQ(Shown(s), (Fields{"3", "0", false, false})) << "an empty text waits";
    s.SetText(7010, "5");
    EXPECT_EQ(Shown(s), (Fields{"0", "1", false, false})) << "NAN shows as 0";
    s.SetText(7010, "6");
    EXPECT_EQ(Shown(s), (Fields{"0", "1", false, false})) << "no number shows as 0";
    s.SetText(7010, " 4  ");
    EXPECT_EQ(Shown(s), (Fields{"3", "0", false, false})) << "spaces around the number are dropped";
    s.SetText(7010, "1");
    s.Spin(12000, -1);
    EXPECT_EQ(s.GetText(7010), "1") << "the down arrow stops at 1";
    EXPECT_EQ(Shown(s), (Fields{"0.5", "0.25", true, true})) << "and looks up again";
    s.Spin(12000, +1);
    EXPECT_EQ(s.GetText(7010), "2");
    EXPECT_EQ(Shown(s), (Fields{"12.5", "11", true, true}));
    s.SetText(7010, "10000");
    s.Spin(12000, +1);
    EXPECT_EQ(s.GetText(7010), "10000") << "the up arrow stops at 10000";
    EXPECT_EQ(Shown(s), (Fields{"9", "8", true, true}));
    s.Spin(12000, -1);
    EXPECT_EQ(s.GetText(7010), "9999");
    s.SetText(12001, "999999/999");  // another section: looked up at the next position change
    // Position 2 has values under the old serial. The zeros can therefore only come from a lookup
    // with the new one, whose section the file lacks.
    s.SetText(7010, "2");
    EXPECT_EQ(Shown(s), (Fields{"0", "0", false, false}));
    s.Cancel();
    return s.Result();
  });
  Item().Item()->ConfigureTest(params.data());
  EXPECT_EQ(caption, "Overwrite the Attenuation Settings of a Sequence");
  EXPECT_EQ(params, before) << "Cancel leaves the block unchanged";
}

TEST_F(LossOverrideDialog, SetWritesBothValuesWithAPointAndOkStoresTheEntries) {
  // The leading remark and the entries of position 2 must survive the writing below unchanged.
  Write(dir + "/SEQ1.INI", "; station 3\r\n[123456/123]\r\n2_AttIn=12.50\r\n2_AttOut=11.00\r\n");
  std::vector<uint8_t> params = Params("keep", "seq1", "123456/123", 2);
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    EXPECT_EQ(Shown(s), (Fields{"12.5", "11", true, true})) << "found although the name differs in case";
    // The position is typed before the values, because a position change looks up the file and
    // would replace values typed earlier.
    s.SetText(7010, "7");
    s.SetText(7009, "1.5");
    s.SetText(12003, "-0.254");
    // Control 3 writes the file and leaves the dialog open. The fields keep what was typed: -0.254
    // stays on screen although the file gets -0.25.
    s.Click(3);
    EXPECT_FALSE(s.Ended());
    EXPECT_EQ(Shown(s), (Fields{"1.5", "-0.254", false, false})) << "indicators wait for the next lookup";
    s.SetText(12001, "777");
    s.SetText(7009, "100");
    s.SetText(12003, "0");
    s.Click(3);  // a new section in the same file
    s.SetText(12001, "123456/123");
    // The position text is already 7, but setting it again starts the lookup for the restored
    // serial. The fields now show the rounded value from the file.
    s.SetText(7010, "7");
    EXPECT_EQ(Shown(s), (Fields{"1.5", "-0.25", true, true}));
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(params.data());
  // New keys go to the end of their own section, and the unknown serial 777 gets a new section
  // after an empty line. Values carry two decimals, so 100 is written as 100.00.
  EXPECT_EQ(Read(dir + "/SEQ1.INI"),
            "; station 3\r\n[123456/123]\r\n2_AttIn=12.50\r\n2_AttOut=11.00\r\n7_AttIn=1.50\r\n7_AttOut=-0.25\r\n"
            "\r\n[777]\r\n7_AttIn=100.00\r\n7_AttOut=0.00\r\n");
  EXPECT_EQ(Read(dir + "/seq1.INI"), "<none>") << "the existing file was written";
  // OK stores the last position typed and the name as entered, in lower case. DetectedSerial is
  // not a dialog entry and keeps its text.
  EXPECT_EQ(params, Params("keep", "seq1", "123456/123", 7));
  EXPECT_TRUE(Messages().empty());
}

// Follows one value through both halves: 4.126 typed in the dialog is written as 4.13, read back
// by a run, and sent for index 2, which is position 3.
TEST_F(LossOverrideDialog, WhatTheFileThenGivesARun) {
  std::vector<uint8_t> params = Item().DefaultParams();
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    s.SetText(12002, "NEW");
    s.SetText(7010, "3");
    s.SetText(7009, "4.126");
    s.SetText(12003, "5");
    s.Click(3);
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(params.data());
  EXPECT_EQ(Read(dir + "/NEW.INI"), "[123456/123]\r\n3_AttIn=4.13\r\n3_AttOut=5.00\r\n");
  SequenceHarness h;
  // The harness has a port of its own, so the folder query needs an answer there too.
  Answer(h);
  h.SetDemo(true);
  h.Link().SequenceName = "NEW <NEW>";
  std::vector<Request> sent;
  h.Port().SetHandler(kav::UM_SET_ITEM_ATTENUATION, [&](kav::WPARAM w, kav::LPARAM) {
    const auto* r = reinterpret_cast<const ItemAttenuationRequest*>(w);
    sent.emplace_back(r->ItemIndex, r->AttenuationIn, r->AttenuationOut);
    return kav::LRESULT{0};
  });
  Marker body("Body");
  // The item is first of three, which makes position 3 the last item of the sequence.
  h.Add(Item(), params);
  h.Add(&body, nullptr, {});
  h.Add(&body, nullptr, {});
  ASSERT_TRUE(h.Run());
  EXPECT_EQ(sent, (std::vector<Request>{{2, 4.13, 5.0}}));
}

// Texts typed before the Set button and the message expected. The position is a string too, so
// that values outside its range can be typed.
struct RefusedSet {
  const char* what;
  std::string serial, name, position, in, out;
  std::string message;  // empty: silently nothing
};

TEST_F(LossOverrideDialog, SetRefusesWhatCannotBeWritten) {
  ASSERT_EQ(mkdir((dir + "/DIR.INI").c_str(), 0700), 0);  // a folder where the file would be
  // The length limits follow from the block: 11 bytes hold a serial of 10 characters and 80 bytes
  // a name of 79, one byte being kept for the terminator. The last two rows type exactly one
  // character more.
  const std::vector<RefusedSet> cases = {
      {"empty sequence name: nothing", "123456/123", "", "2", "1", "2", ""},
      {"a name climbing out", "123456/123", "../OUT", "2", "1", "2",
       "The sequence name must be a file name without a folder !"},
      {"a name with a folder", "123456/123", "sub/X", "2", "1", "2",
       "The sequence name must be a file name without a folder !"},
      {"a name with a backslash", "123456/123", "sub\\X", "2", "1", "2",
       "The sequence name must be a file name without a folder !"},
      {"only dots", "123456/123", "..", "2", "1", "2", "The sequence name must be a file name without a folder !"},
      {"a serial that breaks its section line", "12]34", "SEQ", "2", "1", "2",
       "The Dorn serial number must not be empty or contain \"]\" or control characters !"},
      {"a serial with a line break", "12\r\n[x", "SEQ", "2", "1", "2",
       "The Dorn serial number must not be empty or contain \"]\" or control characters !"},
      {"an empty serial", " ", "SEQ", "2", "1", "2",
       "The Dorn serial number must not be empty or contain \"]\" or control characters !"},
      {"a file that cannot be written", "123456/123", "DIR", "2", "1", "2",
       "The attenuation file could not be written !"},
      {"no number", "123456/123", "SEQ", "2", "abc", "2", "Please enter a number."},
      {"position out of range", "123456/123", "SEQ", "0", "1", "2", "Please enter an integer between 1 and 10000."},
      {"position above the range", "123456/123", "SEQ", "10001", "1", "2",
       "Please enter an integer between 1 and 10000."},
      {"a serial one character longer than its field", "12345678901", "SEQ", "2", "1", "2", kav::dlg::MsgMaxChars(10)},
      {"a sequence name one character longer than its field", "123456/123", std::string(80, 'S'), "2", "1", "2",
       kav::dlg::MsgMaxChars(79)},
  };
  for (const RefusedSet& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one dialog host, so messages of the previous row have to go first.
    host->ClearLog();
    std::vector<uint8_t> params = Item().DefaultParams();
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      s.SetText(12001, c.serial);
      s.SetText(12002, c.name);
      s.SetText(7010, c.position);
      // Typed after name and position, since a lookup triggered by the position would overwrite
      // them.
      s.SetText(7009, c.in);
      s.SetText(12003, c.out);
      s.Click(3);
      EXPECT_FALSE(s.Ended());
      s.Cancel();
      return s.Result();
    });
    Item().Item()->ConfigureTest(params.data());
    EXPECT_EQ(Messages(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    // These are the places the tried names could lead to: the plain file, the one above the folder
    // and the one in the sub-folder. None may appear after a refusal.
    EXPECT_EQ(Read(dir + "/SEQ.INI"), "<none>");
    EXPECT_EQ(Read(root + "/OUT.INI"), "<none>");
    EXPECT_EQ(Read(dir + "/sub/X.INI"), "<none>");
    EXPECT_EQ(params, Item().DefaultParams());
  }
}

TEST_F(LossOverrideDialog, AStoredNameThatFillsItsFieldOpensCutToWhatOkKeeps) {
  // A block from a file may hold the name without a terminator.
  std::vector<uint8_t> params = Params("", "", "123456/123", 2);
  // Fills all 80 bytes, so the text runs right up to EnteredSerial with no zero between them.
  // Reading it as a plain C string would carry on into the serial.
  std::memset(params.data() + offsetof(LossOverrideParams, EnteredSequenceName), 'N', 80);
  std::string shown;
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    shown = s.GetText(12002);
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(params.data());
  EXPECT_EQ(shown, std::string(79, 'N'));
  EXPECT_EQ(params, Params("", std::string(79, 'N'), "123456/123", 2));
}

TEST_F(LossOverrideDialog, AnEmptyNameLeavesTheFieldsAndOkValidates) {
  std::vector<uint8_t> params = Params("", "", "123456/123", 2);
  std::string refused;
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    EXPECT_EQ(Shown(s), (Fields{"0", "0", false, false}));
    // The typed 3.5 would be replaced by 0 if the position change that follows did a lookup, so
    // its survival shows that an empty name suppresses it.
    s.SetText(7009, "3.5");
    s.SetText(7010, "4");
    EXPECT_EQ(Shown(s), (Fields{"3.5", "0", false, false})) << "no lookup without a name";
    // Ten characters fill the serial field exactly and must be accepted.
    s.SetText(12001, "0123456789");
    s.SetText(12002, "LINE-2");
    s.SetText(7010, "10001");
    // A refused OK leaves the dialog open with the focus on the offending field, so the script can
    // correct the position and confirm again.
    EXPECT_FALSE(s.Ok());
    refused = s.LastError();
    EXPECT_EQ(s.Focus(), 7010);
    s.SetText(7010, "42");
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(params.data());
  EXPECT_EQ(refused, "Please enter an integer between 1 and 10000.");
  EXPECT_EQ(params, Params("", "LINE-2", "0123456789", 42));
}

}  // namespace
