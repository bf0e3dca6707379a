// "GSM Call AMR" through the item harness: function group and call checks, the level sweeps with their logged codec modes, demo, report, keys, dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "GsmAmrCallBlocks.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "../common/GsmGroupCheckTest.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"

namespace {

using kav::test::Channel;
using kav::test::CommandsIn;
using kav::test::Exchange;
using kav::test::Get;
using kav::test::Item;
using kav::test::LastStepOf;
using kav::test::Marker;
using kav::test::Put;
using kav::test::ReportTexts;
using kav::test::ScopedDialogs;
using kav::test::SentCommands;
using kav::test::SequenceHarness;
using kav::test::StandIn;

using gsmamr::AmrMeas;
using gsmamr::AmrParams;

// Where the tests reach into the blocks: the item's own layout.
constexpr size_t kFlag = offsetof(AmrParams, codecModeRequested), kDescription = offsetof(AmrParams, description),
                 kStep = offsetof(AmrParams, stepSize), kLower = offsetof(AmrParams, lowerTchLevel),
                 kUpper = offsetof(AmrParams, upperTchLevel), kDlCodec = offsetof(AmrParams, downlinkCodecMode),
                 kUlCodec = offsetof(AmrParams, uplinkCodecMode), kDownCount = offsetof(AmrParams, downCount),
                 kUpCount = offsetof(AmrParams, upCount), kTrafficMode = offsetof(AmrParams, trafficMode),
                 kParamSize = sizeof(AmrParams);
// The modes are four bytes each and the states one byte each, so reading i lies at kModes + 4 * i
// and its state at kStates + i.
constexpr size_t kModes = offsetof(AmrMeas, requestedMode), kStates = offsetof(AmrMeas, requestedModeState),
                 kDownDone = offsetof(AmrMeas, downDone), kUpDone = offsetof(AmrMeas, upDone),
                 kMeasSize = sizeof(AmrMeas);
// Secondary addresses. The item puts the current one before each command, which is why the scripts
// below begin with "3;".
constexpr int kGsm900 = 3, kGsm1800 = 9;

// The defaults equal the item's own, so a case names only what it changes. dl and ul are the
// downlink and uplink codec modes.
struct Sweep {
  double upper = -95.0, lower = -102.0, step = 1.0;
  bool requested = true;
  uint32_t dl = 3, ul = 3;
};

// Starts from the item's default block, so the description, both counts at 0 and the traffic mode
// at -1 stay as a new item has them.
std::vector<uint8_t> Params(const Sweep& s) {
  std::vector<uint8_t> p = Item().DefaultParams();
  p[kFlag] = s.requested ? 1 : 0;
  Put(p, kUpper, s.upper);
  Put(p, kLower, s.lower);
  Put(p, kStep, s.step);
  Put(p, kDlCodec, s.dl);
  Put(p, kUlCodec, s.ul);
  return p;
}

// Stands for the call set-up item before: the tester's function groups and the one in use.
StandIn CallUp(std::vector<std::pair<int, int>> table, int current) {
  return kav::test::GroupsStandIn("GSM Call Setup", std::move(table), current);
}

// A single GSM 900 signalling group that is also the one in use, which lets the item get past its
// group check in step 0.
StandIn Gsm900Call() { return CallUp({{SecAddrGSM900Sig, kGsm900}}, kGsm900); }

TEST(GsmAmrCall, NameSizesAndDefaults) {
  EXPECT_EQ(Item().Name(), "GSM Call AMR");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 304);
  std::vector<uint8_t> p = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 504);
  // Comparing the whole block from zeroed bytes also covers the counts, the reserved bytes and the
  // tail of the description.
  std::vector<uint8_t> expected(kParamSize, 0);
  expected[kFlag] = 1;
  const char text[] = "Enter your description here";
  // The terminator is left out of the copy because the zeroed block already supplies it.
  std::memcpy(&expected[kDescription], text, sizeof text - 1);
  Put(expected, kStep, 1.0);
  Put(expected, kLower, -102.0);
  Put(expected, kUpper, -95.0);
  Put(expected, kDlCodec, uint32_t{3});
  Put(expected, kUlCodec, uint32_t{3});
  // -1 means the traffic mode has not been read yet; step 2 replaces it by 0 or 1 before step 3
  // chooses between the FRAT and HRAT commands.
  Put(expected, kTrafficMode, int32_t{-1});
  EXPECT_EQ(p, expected);
  // With the default text still in place the item reports no description of its own.
  EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);
}

TEST(GsmAmrCall, StoresItsKeysInOrder) {
  TestItems* item = Item().Item();
  SubModuleLink link;
  std::vector<uint8_t> p = Item().DefaultParams();
  // Values other than the defaults 0 and -1 show that the run state is saved with the settings:
  // they come back as "7" and "1" below.
  Put(p, kDownCount, uint32_t{7});
  Put(p, kTrafficMode, int32_t{1});
  link.ClearParams();
  item->SaveParameter(&link, p.data());
  EXPECT_EQ(link.ParamTags,
            (kav::StringList{"Codec_Mode_Requested_by_Mobile", "Description", "Step_Size", "Lower_TCH_Level",
                             "Upper_TCH_Level", "Downlink_Codec_Mode", "Uplink_Codec_Mode", "Down_Count", "Up_Count",
                             "Traffic_Mode"}));
  EXPECT_EQ(link.ParamValues,
            (kav::StringList{"1", "Enter your description here", "1.000000", "-102.000000", "-95.000000", "3", "3", "7",
                             "0", "1"}));

  std::vector<uint8_t> m(kMeasSize, 0);
  // Offset 4 is the second mode, index 1. Its state is set to 0xFF, which is saved as the decimal
  // 255.
  Put(m, kModes + 4, int32_t{4});
  m[kStates + 1] = 0xFF;
  m[kUpDone] = 1;
  link.ClearParams();
  item->SaveMeasdata(&link, p.data(), m.data());
  EXPECT_EQ(link.ParamTags, (kav::StringList{"MS_Requested_Setting_Values", "MS_Requested_Setting_Values_Executed",
                                             "Down_Flag", "Up_Flag"}));
  // An array is saved as one text with semicolons between its elements. The first two are written
  // out here and the loop adds the other 98 zeros.
  std::string modes = "0;4", states = "0;255";
  for (int i = 2; i < 100; ++i) modes += ";0", states += ";0";
  EXPECT_EQ(link.ParamValues, (kav::StringList{modes, states, "0", "1"}));
  // Every key missing from a report reads as 0, false or an empty text.
  link.ClearParams();
  // Both blocks still hold values from above, so the loads must overwrite every field and not just
  // skip the missing keys. The step size becomes 0 this way, a value the dialog would refuse,
  // which is one reason why the sweeps have their own end at the array size.
  link.ParamDefaults = true;
  item->LoadParameter(&link, p.data());
  EXPECT_EQ(p, std::vector<uint8_t>(kParamSize, 0));
  item->LoadMeasdata(&link, p.data(), m.data());
  EXPECT_EQ(m, std::vector<uint8_t>(kMeasSize, 0));
}

// The item runs only on the function group of a running GSM call.
TEST(GsmAmrCall, RunsOnlyOnAGsmSignallingGroup) {
  // The report must stay empty because DisplayResult draws a sweep only once its done flag is set,
  // and a refused item takes no reading.
  kav::test::ExpectRunsOnlyOnAGsmSignallingGroup(
      Item(), "SENS:SIGN:STAT?", "This testitem does not support the current instrument state !",
      [](SequenceHarness& h) { EXPECT_TRUE(ReportTexts(h.DrawReport()).empty()); });
}

// The null fields shorten the script: without traffic it ends after the state query, and without
// rate after the traffic query. A refused item must therefore send nothing further.
struct CallCase {
  const char* name;
  const char* state;
  const char* traffic;    // null: not asked
  const char* refusal;    // null: the item goes on to the codec modes
  const char* rate;       // FRAT or HRAT
};

// Both answers are compared as whole texts, so "cest" in lower case and "AMRF " with a trailing
// blank are refused. AMRF leads to the FRAT commands and AMRH to the HRAT ones.
TEST(GsmAmrCall, NeedsAnEstablishedAmrCall) {
  const CallCase cases[] = {
      {"established, full rate", "CEST", "AMRF", nullptr, "FRAT"},
      {"connected, half rate", "CED", "AMRH", nullptr, "HRAT"},
      {"synchronised only", "SYNC", nullptr, "The Dorn must be in call state to perform this testitem !", nullptr},
      {"state in lower case", "cest", nullptr, "The Dorn must be in call state to perform this testitem !", nullptr},
      {"no answer text", "", nullptr, "The Dorn must be in call state to perform this testitem !", nullptr},
      {"a full-rate speech call", "CEST", "FR", "The traffic mode must be AMR to perform this testitem !", nullptr},
      {"a single-slot answer", "CEST", "SSL", "The traffic mode must be AMR to perform this testitem !", nullptr},
      {"traffic mode with a tail", "CEST", "AMRF ", "The traffic mode must be AMR to perform this testitem !", nullptr},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.name);
    StandIn call = Gsm900Call();
    // Its run count shows that a refused item goes on to the test end and does not just halt the
    // sequence.
    Marker end("Test End");
    SequenceHarness h;
    h.Add(&call, nullptr, {});
    // Equal end levels keep the script short: -100 > -100 is false, so the downward sweep ends
    // after one reading, and the upward one does the same.
    const int amr = h.Add(Item(), Params(Sweep{.upper = -100.0, .lower = -100.0}));
    h.Add(&end, nullptr, {});
    std::vector<Exchange> script{{Channel::Tester, "3;SENS:SIGN:STAT?", c.state}};
    if (c.traffic) script.push_back({Channel::Tester, "3;CONF:NETW:SMOD:TRAF?", c.traffic});
    if (c.rate) {
      const std::string rate = c.rate;
      script.push_back({Channel::Tester, "3;PROC:NETW:AMR:" + rate + ":DLCM CM3", ""});
      script.push_back({Channel::Tester, "3;PROC:NETW:AMR:" + rate + ":ULCM CM3", ""});
      script.push_back({Channel::Tester, "3;PROC:BSS:LEV:UTIM -100.0;*OPC?", "1"});
      script.push_back({Channel::Tester, "3;MSS:AMR:" + rate + ":DLCM?", "CM2"});
      script.push_back({Channel::Tester, "3;PROC:BSS:LEV:UTIM -100.0;*OPC?", "1"});
      script.push_back({Channel::Tester, "3;MSS:AMR:" + rate + ":DLCM?", "CM1"});
    }
    h.Expect(script);
    // The streamed text is evaluated only when the assertion fails, so front() is not called on an
    // empty error list after a good run.
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(SentCommands(h, "GSM Call AMR"), CommandsIn(script));
    const auto log = h.Dialogs().Log();
    if (c.refusal) {
      // An ASSERT is needed here because the next line reads log[0], which must exist.
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].text, c.refusal);
      EXPECT_EQ(LastStepOf(h, "GSM Call AMR").stepResult, StepToTestEnd);
      EXPECT_EQ(end.runs, 1);
      EXPECT_TRUE(ReportTexts(h.DrawReport()).empty());
    } else {
      EXPECT_TRUE(log.empty());
      EXPECT_EQ(Get<int32_t>(h.Params(amr), kTrafficMode), std::string(c.rate) == "FRAT" ? 0 : 1);
      // Upper equal to lower: one reading per sweep, both at index 0, the second replacing the first.
      EXPECT_EQ(Get<int32_t>(h.Meas(amr), kModes), 1);
      // Both readings count as passed although they share one place in the array.
      EXPECT_EQ(h.Link().PassedCount, 2);
      EXPECT_EQ(ReportTexts(h.DrawReport()), (std::vector<std::string>{"Codec Mode requested by MS:", "@ -100.0 dBm",
                                                                  "  1 ", "Codec Mode requested by MS:",
                                                                  "@ -100.0 dBm", "  1 "}));
    }
  }
}

// The levels are written out as the text the item sends, with one decimal, so the format is
// checked together with the arithmetic.
struct SweepCase {
  const char* name;
  Sweep sweep;
  std::vector<const char*> down, up;  // the levels as sent
};

// Down from the upper level and back up, one codec-mode query per level; each reading lands
// at its index, the first upward one on the last downward one.
TEST(GsmAmrCall, SweepsTheLevelAndLogsTheRequestedCodecMode) {
  // With 2 dB steps from -95 to -100.5, -99 is still above the lower level, so -101 follows and
  // ends the sweep: the last level may pass the limit by less than a step. The upward sweep starts
  // at -100.5 itself, not at -101, and ends at -94.5 in the same way. With upper below lower, each
  // sweep takes its one starting level and stops.
  const SweepCase cases[] = {
      {"defaults", Sweep{},
       {"-95.0", "-96.0", "-97.0", "-98.0", "-99.0", "-100.0", "-101.0", "-102.0"},
       {"-102.0", "-101.0", "-100.0", "-99.0", "-98.0", "-97.0", "-96.0", "-95.0"}},
      {"range not a multiple of the step", Sweep{.upper = -95.0, .lower = -100.5, .step = 2.0},
       {"-95.0", "-97.0", "-99.0", "-101.0"},
       {"-100.5", "-98.5", "-96.5", "-94.5"}},
      {"upper below lower", Sweep{.upper = -100.0, .lower = -90.0, .step = 5.0}, {"-100.0"}, {"-90.0"}},
  };
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.name);
    StandIn call = Gsm900Call();
    SequenceHarness h;
    h.Add(&call, nullptr, {});
    const int amr = h.Add(Item(), Params(c.sweep));
    std::vector<Exchange> script{{Channel::Tester, "3;SENS:SIGN:STAT?", "CEST"},
                                 {Channel::Tester, "3;CONF:NETW:SMOD:TRAF?", "AMRF"},
                                 {Channel::Tester, "3;PROC:NETW:AMR:FRAT:DLCM CM3", ""},
                                 {Channel::Tester, "3;PROC:NETW:AMR:FRAT:ULCM CM3", ""}};
    // Reading n answers "CM" followed by n % 4 + 1, except one "NAN" at reading 2.
    std::vector<int> expectedAt(100, -1);
    // 0 means not measured, which must remain the state of all places no reading reaches.
    std::vector<uint8_t> stateAt(100, 0);
    int reading = 0, passed = 0;
    // Adds the two exchanges of one level and notes what its place must hold afterwards. A later
    // call for the same index overwrites the earlier expectation, just as the item overwrites its
    // reading.
    auto add = [&](const char* level, size_t index) {
      script.push_back({Channel::Tester, std::string("3;PROC:BSS:LEV:UTIM ") + level + ";*OPC?", "1"});
      const bool nan = reading == 2;
      const std::string answer = nan ? "NAN" : kav::Format("CM%i", reading % 4 + 1);
      script.push_back({Channel::Tester, "3;MSS:AMR:FRAT:DLCM?", answer});
      expectedAt[index] = nan ? 0 : reading % 4 + 1;
      stateAt[index] = nan ? 0xFF : 1;
      passed += nan ? 0 : 1;
      ++reading;
    };
    for (size_t k = 0; k < c.down.size(); ++k) add(c.down[k], k);
    // The index is downCount + upCount, as in the item. With the defaults, reading 7 (CM4) goes to
    // index 7, and reading 8 (CM1), the first upward one, replaces it there.
    for (size_t j = 0; j < c.up.size(); ++j) add(c.up[j], c.down.size() - 1 + j);
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(SentCommands(h, "GSM Call AMR"), CommandsIn(script));
    // Every level command waits for its ";*OPC?" and gives the phone 100 ms.
    for (const auto& s : h.Steps())
      if (s.itemName == "GSM Call AMR" && (s.stepNumber == 4 || s.stepNumber == 6)) {
        EXPECT_EQ(s.stepDelay, 100);
      }

    const auto& p = h.Params(amr);
    const auto& m = h.Meas(amr);
    // The counts are the index of the last level, hence one less than the number of levels.
    EXPECT_EQ(Get<uint32_t>(p, kDownCount), c.down.size() - 1);
    EXPECT_EQ(Get<uint32_t>(p, kUpCount), c.up.size() - 1);
    EXPECT_EQ(m[kDownDone], 1);
    EXPECT_EQ(m[kUpDone], 1);
    for (size_t i = 0; i < 100; ++i) {
      // Places without a reading are marked -1 in expectedAt, while the block holds 0 there, so
      // max() turns the mark into 0.
      EXPECT_EQ(Get<int32_t>(m, kModes + 4 * i), std::max(expectedAt[i], 0)) << i;
      EXPECT_EQ(m[kStates + i], stateAt[i]) << i;
    }
    // An invalid reading counts nothing.
    EXPECT_EQ(h.Link().PassedCount, passed);
    EXPECT_EQ(h.Link().FailedCount, 0);
    // The phone's own "NAN" raises no counter at all, unlike an unreadable answer, which raises
    // this one.
    EXPECT_EQ(h.Link().NanCount, 0);

    std::vector<std::string> report;
    auto line = [&](const char* level, size_t index) {
      report.push_back("Codec Mode requested by MS:");
      report.push_back(std::string("@ ") + level + " dBm");
      // Evaluated after the run, so the last downward line and the first upward line both show the
      // newer value of their shared place: with the defaults, mode 1 twice.
      report.push_back(stateAt[index] == 0xFF ? "NAN" : kav::Format("%3i ", expectedAt[index]));
    };
    for (size_t k = 0; k < c.down.size(); ++k) line(c.down[k], k);
    for (size_t j = 0; j < c.up.size(); ++j) line(c.up[j], c.down.size() - 1 + j);
    const auto calls = h.DrawReport();
    EXPECT_EQ(ReportTexts(calls), report);
    // Each line ends with a rule across the report; the invalid reading is drawn as not performed.
    size_t rules = 0, nanLines = 0;
    for (const std::string& call : calls) {
      // rfind with position 0 tests only whether the text starts with the prefix.
      rules += call.rfind("line 10 ", 0) == 0 ? 1 : 0;
      if (call.find("\"NAN\"") != std::string::npos) {
        ++nanLines;
        EXPECT_NE(call.find(" 800000 "), std::string::npos) << call;  // dark blue
      }
    }
    EXPECT_EQ(rules, c.down.size() + c.up.size());
    EXPECT_EQ(nanLines, static_cast<size_t>(std::count(report.begin(), report.end(), "NAN")));
  }
}

// The answer's third character is the mode; only a digit is one. The phone's "NAN" is invalid uncounted, any other
// answer without a digit there is invalid and counted so, never passed as mode 0.
TEST(GsmAmrCall, ReadsTheThirdCharacterOfTheAnswer) {
  // The numeric rows show why a digit in third place is not enough: "9.91E37" and "1e999" both
  // have a 9 there, but neither is a usable number. "-1e999" already fails on its third character,
  // 'e'. "CM12" gives mode 1, as only one character is read.
  const struct {
    const char* answer;
    int32_t mode;
    uint8_t state;
    int nan;
  } cases[] = {{"CM4", 4, 1, 0},    {"CM0", 0, 1, 0},   {"CM12", 1, 1, 0},     {"NAN", 0, 0xFF, 0},
               {"CMX", 0, 0xFF, 1}, {"ERR", 0, 0xFF, 1}, {"-1e999", 0, 0xFF, 1}, {"9.91E37", 0, 0xFF, 1},
               {"1e999", 0, 0xFF, 1}, {"CM", 0, 0xFF, 1},  {"4", 0, 0xFF, 1},    {"", 0, 0xFF, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    StandIn call = Gsm900Call();
    SequenceHarness h;
    h.Add(&call, nullptr, {});
    const int amr = h.Add(Item(), Params(Sweep{.upper = -100.0, .lower = -100.0}));
    // The downward reading is a good CM2 and the answer under test comes upward into the same
    // place, so an expected mode of 0 proves that the old 2 was overwritten.
    h.Expect({{Channel::Tester, "3;SENS:SIGN:STAT?", "CEST"},
              {Channel::Tester, "3;CONF:NETW:SMOD:TRAF?", "AMRF"},
              {Channel::Tester, "3;PROC:NETW:AMR:FRAT:DLCM CM3", ""},
              {Channel::Tester, "3;PROC:NETW:AMR:FRAT:ULCM CM3", ""},
              {Channel::Tester, "3;PROC:BSS:LEV:UTIM -100.0;*OPC?", "1"},
              {Channel::Tester, "3;MSS:AMR:FRAT:DLCM?", "CM2"},
              {Channel::Tester, "3;PROC:BSS:LEV:UTIM -100.0;*OPC?", "1"},
              {Channel::Tester, "3;MSS:AMR:FRAT:DLCM?", c.answer}});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(Get<int32_t>(h.Meas(amr), kModes), c.mode);
    EXPECT_EQ(h.Meas(amr)[kStates], c.state);
    // One pass comes from the CM2 reading, the second only if the answer under test is valid.
    EXPECT_EQ(h.Link().PassedCount, c.state == 1 ? 2 : 1);
    EXPECT_EQ(h.Link().NanCount, c.nan);
    EXPECT_EQ(h.Link().FailedCount, 0);
  }
}

// Without the query the item only sets the codec modes and the two end levels.
TEST(GsmAmrCall, WithoutTheQuerySetsTheEndLevelsOnly) {
  StandIn call = Gsm900Call();
  SequenceHarness h;
  h.Add(&call, nullptr, {});
  // With the query off, no reading is taken, so neither count advances and no step is repeated.
  // Step 4 sends the upper level once and step 6 the lower level once.
  const int amr = h.Add(Item(), Params(Sweep{.requested = false, .dl = 1, .ul = 4}));
  h.Expect({{Channel::Tester, "3;SENS:SIGN:STAT?", "CED"},
            {Channel::Tester, "3;CONF:NETW:SMOD:TRAF?", "AMRH"},
            {Channel::Tester, "3;PROC:NETW:AMR:HRAT:DLCM CM1", ""},
            {Channel::Tester, "3;PROC:NETW:AMR:HRAT:ULCM CM4", ""},
            {Channel::Tester, "3;PROC:BSS:LEV:UTIM -95.0;*OPC?", "1"},
            {Channel::Tester, "3;PROC:BSS:LEV:UTIM -102.0;*OPC?", "1"}});
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(SentCommands(h, "GSM Call AMR").size(), 6u);
  // The done flags stay 0 as well, since only the end of a sweep with readings sets them; that is
  // why the report is empty.
  EXPECT_EQ(h.Meas(amr), std::vector<uint8_t>(kMeasSize, 0));
  EXPECT_EQ(h.Link().PassedCount, 0);
  EXPECT_TRUE(ReportTexts(h.DrawReport()).empty());
}

// A block from a file may hold a step that never reaches the other end: each sweep ends at
// the last reading the arrays hold.
TEST(GsmAmrCall, ASweepEndsAtTheLastReadingTheArraysHold) {
  // With step 0 the level stays at -95, and with -0.5 it climbs, so neither comes down to -102.
  // Only the bound downCount + 1 < kReadings ends the sweep.
  const struct {
    const char* name;
    Sweep sweep;
    const char* firstUp;
  } cases[] = {
      {"step 0", Sweep{.step = 0.0}, "-102.0"},
      {"negative step", Sweep{.step = -0.5}, "-102.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StandIn call = Gsm900Call();
    SequenceHarness h;
    // Demo mode invents the readings, so no script of a hundred levels is needed.
    h.SetDemo(true);
    h.Add(&call, nullptr, {});
    const int amr = h.Add(Item(), Params(c.sweep));
    ASSERT_TRUE(h.Run(2000)) << h.Errors().front();
    const auto& p = h.Params(amr);
    const auto& m = h.Meas(amr);
    EXPECT_EQ(Get<uint32_t>(p, kDownCount), 99u);
    // The downward sweep has used index 99, so the first upward reading lands there too and, with
    // no place after it, is also the last.
    EXPECT_EQ(Get<uint32_t>(p, kUpCount), 0u);
    EXPECT_EQ(m[kDownDone], 1);
    EXPECT_EQ(m[kUpDone], 1);
    // 100 readings downward and one upward, the last two sharing index 99.
    EXPECT_EQ(h.Link().PassedCount, 101);
    for (size_t i = 0; i < 100; ++i) EXPECT_EQ(m[kStates + i], 1) << i;
    const auto texts = ReportTexts(h.DrawReport());
    EXPECT_EQ(texts.size(), 3u * 101u);
    // Each reading draws three texts: name, level and value. Index 3 * 100 + 1 is therefore the
    // level of the 101st reading, the first upward one.
    EXPECT_EQ(texts[3 * 100 + 1], std::string("@ ") + c.firstUp + " dBm");
  }
}

// Counts from a hand-edited report never draw beyond the arrays.
TEST(GsmAmrCall, ReportOfCountsBeyondTheArrays) {
  std::vector<uint8_t> p = Params(Sweep{});
  std::vector<uint8_t> m(kMeasSize, 0);
  m[kDownDone] = 2;  // any byte but 0 is set
  m[kUpDone] = 1;
  // A down count of 4000000000 fills all 100 downward lines and leaves no place for upward ones.
  // With 98 and 7, indices 0 to 98 give 99 lines downward, and only 98 and 99 remain upward. The
  // item adds in 64 bits, so a huge count cannot wrap round to a valid index.
  for (auto [down, up, downLines, upLines] : {std::tuple{4000000000u, 5u, 100u, 0u}, std::tuple{98u, 7u, 99u, 2u}}) {
    Put(p, kDownCount, down);
    Put(p, kUpCount, up);
    kav::test::RecordingCanvas canvas;
    EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, p.data(), m.data(), 0));
    const size_t afterDown = ReportTexts(canvas.surface.Calls()).size();
    EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, p.data(), m.data(), 1));
    // Part 1 is the last one, reported by true. A further part must draw nothing, which the line
    // count below includes.
    EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, p.data(), m.data(), 2));
    EXPECT_EQ(afterDown, 3 * downLines);
    EXPECT_EQ(ReportTexts(canvas.surface.Calls()).size() - afterDown, 3 * upLines);
  }
}

// DemoResult takes its readings without looking at the query flag, so both settings must give the
// same counts.
TEST(GsmAmrCall, DemoRecordsRandomModesAlsoWithoutTheQuery) {
  for (bool requested : {true, false}) {
    SCOPED_TRACE(requested);
    StandIn call = Gsm900Call();
    SequenceHarness h;
    h.SetDemo(true);
    h.Add(&call, nullptr, {});
    const int amr = h.Add(Item(), Params(Sweep{.requested = requested}));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto& m = h.Meas(amr);
    EXPECT_EQ(Get<int32_t>(h.Params(amr), kTrafficMode), 0);
    EXPECT_EQ(m[kDownDone], 1);
    EXPECT_EQ(m[kUpDone], 1);
    for (size_t i = 0; i < 100; ++i) {
      const int32_t mode = Get<int32_t>(m, kModes + 4 * i);
      // The default range has 8 levels each way, and the shared one leaves 8 + 8 - 1 = 15 places
      // in use. All 16 readings still count and are drawn.
      EXPECT_EQ(m[kStates + i], i < 15 ? 1 : 0) << i;
      EXPECT_TRUE(mode >= 0 && mode <= 4) << i << ": " << mode;
    }
    EXPECT_EQ(h.Link().PassedCount, 16);
    EXPECT_EQ(ReportTexts(h.DrawReport()).size(), 3u * 16u);
  }
}

// The dialog: what it shows, the refused sweeps, what OK stores and that Cancel keeps every byte.
TEST(GsmAmrCall, DialogRefusesSweepsTheArraysCannotHold) {
  ScopedDialogs host;
  std::vector<uint8_t> p = Item().DefaultParams();
  std::string caption;
  std::vector<std::string> messages;
  // The callback runs only when ConfigureTest opens the dialog further down, so it collects the
  // caption and the messages for checks made afterwards.
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    caption = s.Model().Caption();
    EXPECT_EQ(s.GetText(7012), "-95");
    EXPECT_EQ(s.GetText(7011), "-102");
    EXPECT_EQ(s.GetText(7006), "1");
    EXPECT_EQ(s.GetText(7007), "3");
    EXPECT_EQ(s.GetText(7008), "3");
    EXPECT_TRUE(s.GetCheck(9008));
    EXPECT_EQ(s.GetText(9019), "Enter your description here");
    // The step size is checked before the levels are counted, so the first two rows give the step
    // message and the others the level message. For -50.5 to -100, step 49 gives -99.5, still
    // above the lower level, so a 51st level would follow. Counting stops at 51, so the 0.001 row
    // does not walk through its whole range.
    const struct {
      const char *upper, *lower, *step;
    } refused[] = {
        {"-95", "-102", "0"},     // the level never moves
        {"-95", "-102", "-1"},    // it moves the wrong way
        {"-52", "-102", "1"},     // 51 levels
        {"-50.5", "-100", "1"},   // 51 levels, the last one below the lower level
        {"0", "-200", "0.001"},
        {"-102", "-136.3", "0.7"},  // 50 levels down, 51 up: the upward sum stays just below the upper level
    };
    for (const auto& r : refused) {
      // Clearing the log for each row lets the size check below see just this row's message.
      host->ClearLog();
      s.SetText(7012, r.upper);
      s.SetText(7011, r.lower);
      s.SetText(7006, r.step);
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended()) << r.upper << " " << r.lower << " " << r.step;
      const auto log = host->Log();
      EXPECT_EQ(log.size(), 1u);
      if (!log.empty()) messages.push_back(log[0].text);
    }
    // 50 levels a sweep, 99 readings in all, is the most it takes.
    s.SetText(7012, "-53");
    s.SetText(7011, "-102");
    s.SetText(7006, "1");
    s.SetText(7007, "1");
    s.SetText(7008, "4");
    s.SetCheck(9008, false);
    s.SetText(9019, std::string(300, 'x'));
    s.Click(kav::IDOK);
    EXPECT_FALSE(s.Ended());  // the description is longer than its field
    // 254 characters and the terminator exactly fill the 255 bytes of the field.
    s.SetText(9019, std::string(254, 'x'));
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  EXPECT_EQ(caption, "GSM AMR Configuration");
  const std::string step = "Please enter a step size greater than 0 dB.";
  const std::string levels =
      "A sweep may set at most 50 levels: please enlarge the step size or narrow the level range.";
  EXPECT_EQ(messages, (std::vector<std::string>{step, step, levels, levels, levels, levels}));
  // The counts and the traffic mode keep their defaults here: OK stores the edited fields and
  // leaves the run state alone.
  std::vector<uint8_t> expected = Params(Sweep{.upper = -53.0, .lower = -102.0, .requested = false, .dl = 1, .ul = 4});
  std::memset(&expected[kDescription], 'x', 254);
  expected[kDescription + 254] = 0;
  EXPECT_EQ(p, expected);

  // Cancel after changes keeps every byte, also the run state a report's copy carries.
  Put(p, kDownCount, uint32_t{7});
  Put(p, kTrafficMode, int32_t{1});
  const std::vector<uint8_t> kept = p;
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    s.SetText(7006, "2");
    s.SetText(9019, "changed");
    s.SetCheck(9008, true);
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  // This opens the dialog on the block stored by OK above, now with run state set, and the
  // comparison covers every byte of it.
  Item().Item()->ConfigureTest(p.data());
  EXPECT_EQ(p, kept);
}

}  // namespace
