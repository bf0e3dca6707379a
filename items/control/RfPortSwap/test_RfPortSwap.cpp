// "Toggle RF Port" through the item harness: the state file, the connectors sent per scope, report lines, keys, dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "RfPortSwapBlocks.h"
#include "kav/DialogModel.h"
#include "kav/ExportData.h"
#include "kav/Files.h"

namespace {

using kav::test::Item;
using kav::test::SequenceHarness;

// The block holds whatever number it is given, so a test can also store a scope outside the enum,
// such as 7.
std::vector<uint8_t> Scope(int32_t scope) { return kav::test::BytesOf(rfportswap::RfPortSwapParams{scope}); }

// The connector counts from 0 while the state file counts from 1: a run that writes Port=2 returns
// 1 here.
int32_t Connector(const std::vector<uint8_t>& meas) {
  return kav::test::BlockAs<rfportswap::RfPortSwapMeas>(meas).NewConnector;
}

// A program directory of its own per test.
class RfPortSwapTest : public ::testing::Test {
protected:
  // A fatal failure in SetUp keeps the test body from running, so no test works with a path built
  // on an empty directory.
  void SetUp() override {
    dir = temp_.Path();
    ASSERT_FALSE(dir.empty());
    file = dir + "/ToggleRF.INI";
  }
  // ASSERT_TRUE leaves only this helper; after a failed write the calling test is marked as failed
  // but goes on.
  void WriteState(const std::string& text) { ASSERT_TRUE(kav::WriteFileAtomic(file, text)); }
  // The marker tells a file that cannot be read from an empty one, which gives "".
  std::string State() const {
    std::string text;
    return kav::ReadFile(file, text) ? text : "<none>";
  }
  // One run of `count` items with the toggle item at `at`; returns the (connector, index) pairs sent.
  std::vector<std::pair<kav::WPARAM, kav::LPARAM>> Run(int32_t scope, int at, int count, bool demo = false,
                                                      std::vector<uint8_t>* meas = nullptr) {
    // Each call builds a new harness, so the state file in the test's directory is what carries
    // the port from one run to the next.
    SequenceHarness h;
    h.SetDemo(demo);
    // The handler captures `this` and reads dir when the item asks, so a test may change dir
    // before the run. The item gets a bare pointer into the string, which must stay unchanged
    // until the run ends.
    h.Port().SetHandler(kav::UM_GET_PROGRAM_DIR,
                        [this](kav::WPARAM, kav::LPARAM) { return reinterpret_cast<kav::LRESULT>(dir.c_str()); });
    kav::test::Marker body("Body");
    // Stays -1 if `at` lies outside 0..count-1, so a caller that asks for meas needs a valid
    // position.
    int index = -1;
    for (int i = 0; i < count; ++i) {
      if (i == at) index = h.Add(Item(), Scope(scope));
      else h.Add(&body, nullptr, {});
    }
    EXPECT_TRUE(h.Run());
    std::vector<std::pair<kav::WPARAM, kav::LPARAM>> sent;
    // The log holds every message of the run, so the connector messages are picked out by number.
    // Their order is kept, and the comparisons depend on it.
    for (const auto& r : h.Port().Log()) {
      EXPECT_FALSE(r.posted);
      if (r.message == kav::UM_SET_ITEM_RF_PORT) sent.emplace_back(r.wParam, r.lParam);
    }
    if (meas) *meas = h.Meas(index);
    return sent;
  }
  kav::test::TempDir temp_{"rfportswap"};
  std::string dir, file;
};

// An empty index list gives an empty result, the expectation for "previous items" on the first
// item.
std::vector<std::pair<kav::WPARAM, kav::LPARAM>> To(kav::WPARAM connector, std::vector<int> indices) {
  std::vector<std::pair<kav::WPARAM, kav::LPARAM>> v;
  for (int i : indices) v.emplace_back(connector, i);
  return v;
}

// One run from a known file. `connector` is the value sent, one less than the port in fileAfter:
// connector 1 goes with Port=2.
struct ToggleCase {
  const char* what;
  const char* fileBefore;  // null: no file
  int32_t scope;
  int at, count;
  kav::WPARAM connector;
  std::vector<int> indices;
  const char* fileAfter;
};

// With Port=1 the item computes inUse 0 and next 1, sends 1 and writes Port=2. Without a file the
// default "2" gives inUse 1 and next 0. Port=5 gives inUse 4, and anything but 0 leads to 0, hence
// Port=1.
TEST_F(RfPortSwapTest, TogglesTheStateFileAndSendsTheScope) {
  const std::vector<ToggleCase> cases = {
      {"no file: RF1 from here on", nullptr, 1, 1, 4, 0, {1, 2, 3}, "[Connector]\r\nPort=1\r\n"},
      {"RF1 in use: RF2", "[Connector]\r\nPort=1\r\n", 1, 1, 4, 1, {1, 2, 3}, "[Connector]\r\nPort=2\r\n"},
      {"RF2 in use: RF1", "[Connector]\r\nPort=2\r\n", 1, 1, 4, 0, {1, 2, 3}, "[Connector]\r\nPort=1\r\n"},
      {"previous items", "[Connector]\r\nPort=1\r\n", 0, 2, 4, 1, {0, 1}, "[Connector]\r\nPort=2\r\n"},
      {"previous items of the first: none, but the file toggles", nullptr, 0, 0, 3, 0, {}, "[Connector]\r\nPort=1\r\n"},
      {"from the last item: only itself", nullptr, 1, 3, 4, 0, {3}, "[Connector]\r\nPort=1\r\n"},
      {"all items", "[Connector]\r\nPort=1\r\n", 2, 1, 3, 1, {0, 1, 2}, "[Connector]\r\nPort=2\r\n"},
      {"any other scope: all items", nullptr, 7, 1, 3, 0, {0, 1, 2}, "[Connector]\r\nPort=1\r\n"},
      {"another value in the file counts as RF2", "[Connector]\r\nPort=5\r\n", 2, 0, 1, 0, {0},
       "[Connector]\r\nPort=1\r\n"},
      {"a text that is no number counts as RF2", "[connector]\r\nport=RF1\r\n", 2, 0, 1, 0, {0},
       "[connector]\r\nport=1\r\n"},
      {"other lines stay", "; station 4\r\n[Other]\r\nx=1\r\n[Connector]\r\nPort=1\r\n", 2, 0, 1, 1, {0},
       "; station 4\r\n[Other]\r\nx=1\r\n[Connector]\r\nPort=2\r\n"},
  };
  for (const ToggleCase& c : cases) {
    SCOPED_TRACE(c.what);
    // All rows share one directory. Without the removal a "no file" row would start from the port
    // the row before it wrote.
    std::remove(file.c_str());
    if (c.fileBefore) WriteState(c.fileBefore);
    std::vector<uint8_t> meas;
    EXPECT_EQ(Run(c.scope, c.at, c.count, false, &meas), To(c.connector, c.indices));
    EXPECT_EQ(Connector(meas), static_cast<int32_t>(c.connector));
    // Byte 4 is ToggleDone, an offset the block header asserts.
    EXPECT_EQ(meas[4], 1);
    EXPECT_EQ(meas[5] | meas[6] | meas[7], 0) << "the tail of the block stays zero";
    // The whole text is compared, so the spelling of existing keys, the other sections and the
    // line ends count too.
    EXPECT_EQ(State(), c.fileAfter);
  }
}

// The file starts missing, so the runs send 0, 1 and 0 and write ports 1, 2 and 1.
TEST_F(RfPortSwapTest, ConsecutiveRunsAlternateAndDemoTogglesToo) {
  EXPECT_EQ(Run(1, 0, 2), To(0, {0, 1}));
  EXPECT_EQ(Run(1, 0, 2), To(1, {0, 1}));
  EXPECT_EQ(Run(1, 0, 2, true), To(0, {0, 1}));
  EXPECT_EQ(State(), "[Connector]\r\nPort=1\r\n");
}

// The second item reads what the first has just written: a sends 0 and writes Port=1, then b finds
// 1, sends 1 and writes Port=2. Two toggles in a run thus end on the port a missing file stands
// for.
TEST_F(RfPortSwapTest, TwoInstancesInOneRunToggleTwice) {
  SequenceHarness h;
  h.Port().SetHandler(kav::UM_GET_PROGRAM_DIR,
                      [this](kav::WPARAM, kav::LPARAM) { return reinterpret_cast<kav::LRESULT>(dir.c_str()); });
  int a = h.Add(Item(), Scope(1));
  int b = h.Add(Item(), Scope(1));
  ASSERT_TRUE(h.Run());
  // Each takes its one step only.
  EXPECT_EQ(kav::test::StepNumbers(h, a), std::vector<int>{0});
  EXPECT_EQ(kav::test::StepNumbers(h, b), std::vector<int>{0});
  EXPECT_EQ(Connector(h.Meas(a)), 0);
  EXPECT_EQ(Connector(h.Meas(b)), 1);
  EXPECT_EQ(State(), "[Connector]\r\nPort=2\r\n");
}

TEST_F(RfPortSwapTest, AnUnwritableFileStillSwitchesThisRun) {
  const std::string real = dir;
  // Nothing can be loaded from this path either, so the item starts from the default "2" and
  // switches to 0.
  dir += "/missing-folder";
  std::vector<uint8_t> meas;
  EXPECT_EQ(Run(2, 0, 2, false, &meas), To(0, {0, 1}));
  EXPECT_EQ(meas[4], 1);
  dir = real;
  // `file` was set in SetUp and does not follow dir, so this looks in the real directory and shows
  // that nothing was written there instead.
  EXPECT_EQ(State(), "<none>");
}

TEST_F(RfPortSwapTest, ReportLineNamesTheConnector) {
  SequenceHarness h;
  h.Port().SetHandler(kav::UM_GET_PROGRAM_DIR,
                      [this](kav::WPARAM, kav::LPARAM) { return reinterpret_cast<kav::LRESULT>(dir.c_str()); });
  WriteState("[Connector]\r\nPort=1\r\n");
  h.Add(Item(), Scope(1));
  ASSERT_TRUE(h.Run());
  std::vector<std::string> calls = h.DrawReport();
  // Test name on line 0, the rule under it drawn at the top of line 1.
  ASSERT_FALSE(calls.empty());
  std::vector<std::string> texts, lines;
  for (const auto& c : calls) {
    // rfind with position 0 can match only at the start of the string, which makes it a prefix
    // test.
    if (c.rfind("text ", 0) == 0) texts.push_back(c);
    if (c.rfind("line ", 0) == 0) lines.push_back(c);
  }
  EXPECT_EQ(texts, std::vector<std::string>{"text 10 0 000000 \"RF Port Toggle to RF2\""});
  EXPECT_EQ(lines, std::vector<std::string>{"line 10 17 640 17"});
  EXPECT_EQ(h.Link().Canvas.CurrentLine, 1);

  // The first four bytes are NewConnector, low byte first, and the fifth is ToggleDone. While that
  // is 0 the connector is ignored, so the last two rows expect the same text.
  struct DrawCase {
    std::vector<uint8_t> meas;
    std::string text;
  };
  const std::vector<DrawCase> draws = {
      {{0, 0, 0, 0, 1, 0, 0, 0}, "RF Port Toggle to RF1"},
      {{1, 0, 0, 0, 1, 0, 0, 0}, "RF Port Toggle to RF2"},
      {{1, 0, 0, 0, 0, 0, 0, 0}, "RF Port Toggle"},
      {{0, 0, 0, 0, 0, 0, 0, 0}, "RF Port Toggle"},
  };
  for (const DrawCase& d : draws) {
    kav::test::RecordingCanvas canvas;
    std::vector<uint8_t> params = Scope(1), meas = d.meas;
    // Calling the item directly allows blocks that an evaluated step does not leave behind, such
    // as ToggleDone 0.
    EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
    EXPECT_EQ(canvas.surface.CallsStartingWith("text "),
              std::vector<std::string>{"text 10 0 000000 \"" + d.text + "\""});
    EXPECT_TRUE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 0));
  }
}

// An exporter that records the test names it receives.
class NameRecorder : public ExportData {
public:
  void ShowTestName(uint32_t row, const char* name, const char* condition, const char* label) override {
    // A condition or label that is not null adds a suffix, so an expected name without one also
    // proves that the item passed null for both.
    names.push_back(std::to_string(row) + " " + name + (condition ? " c" : "") + (label ? " l" : ""));
  }
  std::vector<std::string> names;
};

TEST_F(RfPortSwapTest, ExportsTheTestNameAtItsRow) {
  for (bool xml : {false, true}) {
    kav::test::RecordingCanvas canvas;
    SubModuleLink& link = canvas.link;
    NameRecorder recorder;
    link.Canvas.ExportMode = true;
    link.Canvas.CurrentLine = 7;
    link.ExportDat = !xml;
    link.ExportXmlFile = xml;
    link.ActiveExporter = &recorder;
    std::vector<uint8_t> params = Scope(1), meas = {0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_TRUE(Item().Item()->DisplayResult(&link, params.data(), meas.data(), 0));
    EXPECT_EQ(recorder.names, std::vector<std::string>{"7 RF Port Toggle to RF1"});
    EXPECT_EQ(link.Canvas.CurrentLine, 8) << "the next item's rows follow";
    EXPECT_TRUE(canvas.surface.Calls().empty()) << "nothing drawn while exporting";
  }
}

TEST(RfPortSwap, DefaultsAndKeysInOrder) {
  EXPECT_EQ(Item().Name(), "Toggle RF Port");
  EXPECT_EQ(Item().DefaultParams(), Scope(1));
  TestItems* item = Item().Item();
  SubModuleLink link;
  std::vector<uint8_t> params = Scope(2);
  std::vector<uint8_t> meas = {1, 0, 0, 0, 1, 0, 0, 0};
  link.ClearParams();
  item->SaveParameter(&link, params.data());
  EXPECT_EQ(link.ParamTags, kav::StringList{"Mode"});
  EXPECT_EQ(link.ParamValues, kav::StringList{"2"});
  link.ClearParams();
  item->SaveMeasdata(&link, params.data(), meas.data());
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Connector", "Connector_Change_Executed"}));
  EXPECT_EQ(link.ParamValues, (kav::StringList{"1", "1"}));
  // The reserved bytes have no key, so the target starts at zero for the whole block to compare
  // equal.
  std::vector<uint8_t> back(8, 0);
  item->LoadMeasdata(&link, params.data(), back.data());
  EXPECT_EQ(back, meas);

  // A report without the keys: a new mode reads as 0 ("previous items").
  link.ClearParams();
  link.ParamDefaults = true;
  // Starts at 1 so that a load which leaves the block untouched would fail the check.
  std::vector<uint8_t> loaded = Scope(1);
  item->LoadParameter(&link, loaded.data());
  EXPECT_EQ(loaded, Scope(0));
}

TEST(RfPortSwap, DialogSelectsTheScope) {
  kav::ScriptedDialogHost host;
  // The dialog host is global, so the old one is put back after the last dialog. The checks in
  // between are EXPECTs, which do not return early and skip that.
  kav::DialogHost* old = kav::GetDialogHost();
  kav::SetDialogHost(&host);
  std::vector<uint8_t> params = Scope(1);
  std::string caption, second;
  int opened = -2;
  // The script is only queued here and runs inside ConfigureTest, so the locals it captures by
  // reference are checked after that call.
  host.QueueDialog([&](kav::dlg::DialogSession& s) {
    caption = s.Model().Caption();
    opened = s.GetSelection(5000);
    s.Select(5000, 2);
    second = s.GetText(5000);
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(params.data());
  EXPECT_EQ(params, Scope(2));
  // Opens on the scope 2 stored by the first dialog; the changed choice must not reach the block.
  host.QueueDialog([](kav::dlg::DialogSession& s) {
    s.Select(5000, 0);
    s.Cancel();
    return s.Result();
  });
  Item().Item()->ConfigureTest(params.data());
  kav::SetDialogHost(old);
  EXPECT_EQ(caption, "Configure RF Port Toggle");
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(second, "For all testitems");
  EXPECT_EQ(params, Scope(2)) << "Cancel leaves the block unchanged";
}

}  // namespace
