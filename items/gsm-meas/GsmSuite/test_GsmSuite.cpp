// "GSM Call Testset" through the item harness: blocks and keys, derived flags, the steps of a run, handover, evaluations, demo, report and graphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/ItemSteps.h"
#include "kav/Format.h"
#include "kav/Messages.h"

#include "../common/GsmMeasTest.h"
#include "GsmSuiteBlocks.h"
#include "GsmSuiteMasks.h"

namespace {

using namespace kav::test;
using namespace gsmsuite;
using P = GsmSuiteParams;
using M = GsmSuiteMeas;

// Starts from the item's own defaults, so whatever a test leaves alone is a default that its
// expected commands and texts rely on: channel 62, timeslot 3, PCL 5, level -85.0 dBm, a wait of
// 10 s. The receiver test is switched off unless asked for, although the stored default is mode 1.
// The two losses differ on purpose: a swap of input and output would show as 2.5 where a command
// or heading should carry 1.5.
P Params(uint32_t selected, int32_t rxMode = kNoRxTest) {
  P p = DefaultsAs<P>(Item());
  p.SelectedTests = selected;
  p.RxTestMode = rxMode;
  p.AttenuationIn = 1.5;
  p.AttenuationOut = 2.5;
  return p;
}

// A measurement block as large as the selection makes it, zeroed as the program creates it.
std::vector<uint8_t> MeasFor(const P& p) {
  // The size comes from the selection in the block, so the selection has to be final before this
  // is called. A test that adds a trace bit later needs a new measurement block, since the old one
  // is too short for the added trace.
  std::vector<uint8_t> params = BytesOf(p);
  return std::vector<uint8_t>(static_cast<size_t>(Item().Item()->GetMeasDataSize(params.data())), 0);
}
// Gives a copy of the fixed 536 bytes at the front and leaves out the traces behind them. Changing
// the copy does not change the block; tests that want to plant values copy the struct back with
// memcpy.
M MeasOf(const std::vector<uint8_t>& meas) { return BlockAs<M>(meas); }
// The trace must be selected in p, and the block must have been sized for that same selection. For
// a bit that is not set TraceOffset returns kAbsent, and the copy would then read far outside the
// block. The place moves with the selection: the switching trace starts at byte 536 when it stands
// alone and at 536 + 73 * 8 = 1120 when the modulation trace is packed in front of it.
std::vector<double> TraceOf(const P& p, const std::vector<uint8_t>& meas, int t) {
  std::vector<double> v(kTraces[t].points);
  std::memcpy(v.data(), meas.data() + TraceOffset(p.SelectedTests, t), v.size() * sizeof(double));
  return v;
}

// ---------------------------------------------------------------- blocks and keys

TEST(GsmSuite, BlockSizesFollowTheSelection) {
  EXPECT_EQ(Item().Name(), "GSM Call Testset");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 400);
  const struct {
    // Eight bytes for a trace point: 536 + 668 * 8 = 5880 for the power trace, 536 + (588 + 73) *
    // 8 = 5824 for phase error with switching, and 536 + 1402 * 8 = 11752 with all four traces.
    uint32_t selected;
    int size;
  } cases[] = {{0, 536}, {kPowerGraph, 5880}, {kPhaseErrorGraph | kSwitchingGraph, 5824}, {kAllTests, 11752}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected);
    std::vector<uint8_t> p = BytesOf(Params(c.selected));
    EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), c.size);
  }
  // Stored values are compared as text: the full selection 0x1FFFF is written in decimal as
  // 131071, and the doubles carry six decimals. The last check shows that a block still holding
  // the default description yields a null pointer and not that text.
  const StoredValues stored = SavedParams(Item(), Item().DefaultParams());
  EXPECT_EQ(stored["Selected Tests"], "131071");
  EXPECT_EQ(stored["Rx Test Mode"], "1");
  EXPECT_EQ(stored["TCH Level"], "-85.000000");
  EXPECT_EQ(stored["Maximum Time"], "10.000000");
  EXPECT_EQ(stored["Description"], "Enter your description here");
  EXPECT_EQ(Item().Item()->GetDescription(Item().DefaultParams().data()), nullptr);
}

// The traces are written only when selected, under their own keys; the two keys written twice carry a flag each,
// so every flag and every trace comes back from the key list.
TEST(GsmSuite, MeasurementBlockSurvivesTheKeyList) {
  // Saves a block to a link and loads it back from the same link, for selections that place the
  // traces differently. With the switching trace alone its data begin at byte 536, so code that
  // reckons with fixed trace places fails here.
  const struct {
    const char* name;
    uint32_t selected;
    int traceKeys;
  } cases[] = {{"no trace", kAvgPower, 0},
               {"phase error trace only", kPhaseErrorGraph, 1},
               {"switching trace only, where the modulation trace would lie", kSwitchingGraph, 1},
               {"all", kAllTests, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const P p = Params(c.selected);
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    M m{};
    // The values are picked so that a mix-up shows. Neighbouring graph flags differ (1, 0 and then
    // 0, 1), the last of the sixteen variable points is set to catch a loop that stops early, and
    // the counter 4000000000 lies above 2147483647, so passing it through a signed 32-bit number
    // would change it.
    m.AvgBurstPower = 33.25;
    m.PowerGraphExecuted = 1;
    m.PhaseErrorGraphExecuted = 0;
    m.ModulationGraphExecuted = 0;
    m.SwitchingGraphExecuted = 1;
    m.HandoverExecuted = 1;
    std::strcpy(m.ConfidenceText, "EPAS");
    m.VarPoints[15] = -42.5;
    m.MeasReportCounter = 4000000000u;
    std::memcpy(meas.data(), &m, sizeof m);
    // Fills whatever lies behind the fixed part; without a trace the loop does not run. The values
    // are multiples of 0.5, which a short decimal text keeps exactly, and 97 points pass before
    // one repeats, as the step 8 and the modulus 97 share no factor. The first point, at byte 536,
    // is -0.5 * 51 = -25.5 and the next -29.5, so a trace read from a shifted place does not
    // compare equal.
    for (size_t i = sizeof m; i + 8 <= meas.size(); i += 8) {
      const double v = -0.5 * static_cast<double>(i % 97);
      std::memcpy(meas.data() + i, &v, 8);
    }
    const StoredValues saved = SavedMeas(Item(), params, meas);
    int traceKeys = 0;
    for (const char* key : {"Power_Graph", "Phase_Error_Graph", "Spectrum_due_to_Modulation_Graph",
                            "Spectrum_due_to_Switching_Graph"})
      traceKeys += static_cast<int>(std::count(saved.tags.begin(), saved.tags.end(), key));
    EXPECT_EQ(traceKeys, c.traceKeys);
    // The key stands in the list twice for these blocks, so looking it up by name cannot tell the
    // two flags apart. Loading has to follow the order in which the keys were written.
    EXPECT_EQ(std::count(saved.tags.begin(), saved.tags.end(), "Power_Graph_Executed"), 2);
    SubModuleLink link;
    // Saving gets its own copy of the block, which keeps meas untouched as the reference for the
    // comparison. The block loaded into starts at zero, so a value that is set in meas but not
    // loaded shows as a difference.
    std::vector<uint8_t> copy = meas;
    Item().Item()->SaveMeasdata(&link, params.data(), copy.data());
    link.ParamDefaults = true;
    std::vector<uint8_t> back(meas.size(), 0);
    Item().Item()->LoadMeasdata(&link, params.data(), back.data());
    EXPECT_EQ(back, meas);
  }
}

// ---------------------------------------------------------------- derived flags

TEST(GsmSuite, DerivesItsFlagsAtEveryStep) {
  // The expected Optimization sums up the other columns: 0 is a combined power and modulation
  // measurement with a receiver test, 1 the two measured apart with a receiver test, 2 combined
  // without one, 3 the receiver alone, and 4 the remaining cases. Receiver mode 7 lies outside the
  // known modes 0 to 3 and ends in 4 like no receiver test.
  const struct {
    const char* name;
    uint32_t selected;
    int32_t rxMode;
    bool guardTail, varOffset;
    // What the item should derive: mpr stands for power and modulation taken in one measurement,
    // only for modulation measured on its own because guard and tail bits are decoded, spectrum
    // for both spectra in one measurement, and var for at least one variable point in use.
    bool power, modulation, only, mpr, spectrum, var;
    int optimization;
  } cases[] = {
      {"power and modulation with BER", kAvgPower | kPeakPhaseError, kRxBer, false, false, true, true, false, true,
       false, false, 0},
      {"power and modulation without receiver test", kAvgPower | kPeakPhaseError, kNoRxTest, false, false, true, true,
       false, true, false, false, 2},
      {"power trace breaks the combined measurement", kAvgPower | kPeakPhaseError | kPowerGraph, kRxBer, false, false,
       true, true, false, false, false, false, 1},
      {"the same without receiver test", kAvgPower | kPeakPhaseError | kPowerGraph, kNoRxTest, false, false, true, true,
       false, false, false, false, 4},
      {"guard and tail bits decoding", kAvgPower | kPeakPhaseError, kRxBbb, true, false, true, true, true, false, false,
       false, 1},
      {"only the receiver", kRxQual, kRxRfer, false, false, false, false, false, false, false, false, 3},
      {"both spectra and a variable point", kSpectrumModulation | kSpectrumSwitching, 7, false, true, false, false,
       false, false, true, true, 4},
      {"one spectrum", kSpectrumModulation, kNoRxTest, false, false, false, false, false, false, false, false, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Params(c.selected, c.rxMode);
    p.DecodeGuardTailBits = c.guardTail;
    p.VarOffsetActive[2] = c.varOffset;
    // Stale values are planted before the step. 99 is no result the item derives, and the combined
    // flag is set even for cases that must end without it, so a step that sets flags but forgets
    // to clear them fails.
    p.Optimization = 99;
    p.PowerMprMeasFlag = 1;
    std::vector<uint8_t> params = BytesOf(p);
    SubModuleLink link;
    link.StepNumber = 1;
    Item().Item()->ExecuteTest(&link, params.data());
    const P d = BlockAs<P>(params);
    EXPECT_EQ(d.PowerMeasFlag != 0, c.power);
    EXPECT_EQ(d.ModulationMeasFlag != 0, c.modulation);
    EXPECT_EQ(d.OnlyModulationMeasFlag != 0, c.only);
    EXPECT_EQ(d.PowerMprMeasFlag != 0, c.mpr);
    EXPECT_EQ(d.SpectrumMeasActivated != 0, c.spectrum);
    EXPECT_EQ(d.VarOffsetAny != 0, c.var);
    EXPECT_EQ(d.Optimization, c.optimization);
    EXPECT_FALSE(link.ItemDone);
  }
}

// ---------------------------------------------------------------- runs

// The item goes on past its first query, so the family's group-check table (which stops after it) does not fit:
// the same groups here, and a "Network" outside the five bands refused the same way.
TEST(GsmSuite, RunsOnlyOnAGsmSignallingGroup) {
  // The table of a case pairs a group kind with the address it is installed at; current is the
  // address the tester is on. What counts is whether that address belongs to a GSM signalling
  // group, not whether it is the configured band: the GSM1800 case is accepted with Network 2,
  // because changing the band is left to the later handover steps. An address of -1 with an empty
  // table must not pass as a match.
  constexpr int kGsm1800 = 9;
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> table;
    int current;
    int32_t network;
    bool own;
  } cases[] = {
      {"own group GSM900", {{SecAddrGSM900Sig, kGsm900}}, kGsm900, 2, true},
      {"own group GSM1800", {{SecAddrGSM900Sig, kGsm900}, {SecAddrGSM1800Sig, kGsm1800}}, kGsm1800, 2, true},
      {"no call set up before (0)", {{SecAddrGSM900Sig, kGsm900}}, 0, 2, false},
      {"foreign group (WCDMA signalling)", {{SecAddrGSM900Sig, kGsm900}, {SecAddrWCDMASig, 7}}, 7, 2, false},
      {"GSM900 without signalling", {{SecAddrGSM900NSig, 4}}, 4, 2, false},
      {"address -1 while no group is installed", {}, -1, 2, false},
      {"a band outside the five", {{SecAddrGSM900Sig, kGsm900}}, kGsm900, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Params(0);
    p.Network = c.network;
    std::vector<uint8_t> params = BytesOf(p);
    ScopedDialogs host;
    SubModuleLink link;
    InstallGroups(link, c.table, c.current);
    // ItemDone is set before each step, so the accepted cases prove that the step itself clears
    // it. A refused case stops after step 0, since the item has then ended the test and no later
    // step would be run.
    for (int step = 0; step <= 2; ++step) {
      link.StepNumber = step;
      link.ItemDone = true;
      link.StepResult = 0;
      Item().Item()->ExecuteTest(&link, params.data());
      if (!c.own) break;
    }
    if (c.own) {
      EXPECT_EQ(link.TesterCommands, std::vector<std::string>{std::to_string(c.current) + ";LEV:MODE?"});
      EXPECT_FALSE(link.ItemDone);
      EXPECT_TRUE(host->Log().empty());
      continue;
    }
    // A refusal must come before anything is sent: the foreign group gets no command at all, the
    // result jumps to the test's end, and the user sees one message.
    EXPECT_TRUE(link.TesterCommands.empty());
    EXPECT_TRUE(link.ItemDone);
    EXPECT_EQ(link.StepResult, StepToTestEnd);
    ASSERT_EQ(host->Log().size(), 1u);
    EXPECT_EQ(host->Log()[0].text, "This testitem does not support the current instrument state !");
  }
}

// With the packet option: the call's kind from the service query, the measured slot's gamma from the slot
// configuration, and the handover's end on a packet call, each asked only where the option and the call say so.
TEST(GsmSuite, PacketDataStepsFollowTheOptionAndTheCall) {
  // Thirty-four parts, each holding its own index, so the gamma found afterwards names the part it
  // was read from. Slot 5 gives 30 and slot 3 gives 28, which puts the gamma of slot s at part 25
  // + s.
  std::string slotConfiguration;
  for (int i = 0; i < 34; ++i) slotConfiguration += (i == 0 ? "" : ",") + std::to_string(i);
  const std::function<void(P&)> none = [](P&) {};
  const struct {
    const char* name;
    std::function<void(P&)> setup;
    int step;
    std::vector<std::string> commands;
    std::string answer;
    // Packet is the PacketDataActive flag left after the step, whether the setup set it or the
    // service query found it. HandoverExecuted stands for the Passed flag too, because the one
    // case that checks a handover also succeeds.
    uint8_t packet, handoverExecuted;
    uint32_t gamma;
  } cases[] = {
      {"no packet option: no service query", none, 6, {}, "PDA", 0, 0, 0},
      {"option on a circuit-switched call", [](P& p) { p.GprsOption = 1; }, 6, {"3;NETW:MSER?"}, "CSW", 0, 0, 0},
      {"option on a packet call", [](P& p) { p.GprsOption = 1; }, 6, {"3;NETW:MSER?"}, "PDA", 1, 0, 0},
      {"circuit-switched call: no slot configuration", none, 7, {}, slotConfiguration, 0, 0, 0},
      {"packet call: the gamma of the measured slot",
       [](P& p) { p.PacketDataActive = 1; p.MeasSlot = 5; }, 7, {"3;PROC:SIGN:PDAT:TCH:MSL:SCON?"}, slotConfiguration,
       1, 0, 30},
      {"packet call: a slot past 7 reads slot 3", [](P& p) { p.PacketDataActive = 1; p.MeasSlot = 9; }, 7,
       {"3;PROC:SIGN:PDAT:TCH:MSL:SCON?"}, slotConfiguration, 1, 0, 28},
      {"packet handover ends on TED", [](P& p) { p.PacketDataActive = 1; p.HandoverFlag = 1; }, 11,
       {"3;SENS:SIGN:PDAT:STAT?"}, "TED", 1, 1, 0},
      {"packet call without handover checks none", [](P& p) { p.PacketDataActive = 1; }, 11, {}, "TED", 1, 0, 0},
  };
  // Takes a single step out of a run: the step is executed to see what it sends, then evaluated
  // with the given answer. The answer is handed over even when no query was sent, so a "PDA"
  // without the packet option must leave the packet flag at 0, and "TED" without a handover must
  // not record one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Params(kAvgPower);
    // Cleared first so that a handover is pending only where the case's setup says so; step 11
    // asks for the packet state only with both this flag and the packet call set.
    p.HandoverFlag = 0;
    c.setup(p);
    std::vector<uint8_t> params = BytesOf(p), meas = MeasFor(p);
    ScopedDialogs host;
    SubModuleLink link;
    link.CurrentSecAddress = kGsm900;
    link.StepNumber = c.step;
    Item().Item()->ExecuteTest(&link, params.data());
    EXPECT_EQ(link.TesterCommands, c.commands);
    EvaluateStep(Item(), link, c.step, c.answer, params, meas);
    const P after = BlockAs<P>(params);
    const M m = MeasOf(meas);
    EXPECT_EQ(after.PacketDataActive, c.packet);
    EXPECT_EQ(m.Gamma, c.gamma);
    EXPECT_EQ(m.HandoverExecuted, c.handoverExecuted);
    EXPECT_EQ(m.HandoverPassed, c.handoverExecuted);
    EXPECT_TRUE(host->Log().empty());
  }
}

// A scripted run of the whole item. Unless told otherwise only the GSM900 signalling group is
// installed, which is the band of the defaults, so the run stays on the standing call and needs no
// handover. A test that changes the band has to pass the groups it wants to reach.
struct SuiteRun : MeasRun<P, M> {
  explicit SuiteRun(const GsmSuiteParams& p, std::vector<std::pair<int, int>> groups = {{SecAddrGSM900Sig, kGsm900}})
      : MeasRun(p, std::move(groups)) {}
};

// The state queries of steps 2 to 8 on a circuit-switched call without the packet option.
std::vector<Exchange> States(const char* level, const char* mode, const char* input) {
  // The order is the order in which the run asks: level mode, call state, slot mode, input. "CEST"
  // means that a call stands, so no call has to be set up; "SSL" is the single-slot mode, and the
  // input word decides which connector the losses are sent to.
  return {Tester("3;LEV:MODE?", level), Tester("3;SENS:SIGN:STAT?", "CEST"), Tester("3;CONF:SIGN:SMOD?", mode),
          Tester("3;INP:STAT?", input)};
}
// Step 12 to 15 with the tester already on the block's level, channel, slot and PCL.
std::vector<Exchange> Held(int port) {
  // The losses are the 1.5 and 2.5 dB of Params, sent to the input and output of the connector in
  // use. The last answer reads channel 62, slot 3, PCL 5; as it and the level agree with the
  // block, no setting command follows either query. Change the defaults of Params and these
  // answers must change with them.
  const std::string n = std::to_string(port);
  return {Tester("3;SENS:CORR:LOSS:INP" + n + " 1.5"), Tester("3;SENS:CORR:LOSS:OUTP" + n + " 2.5"),
          Tester("3;CONF:RXQ:CONT:HTIM 0,0.20"), Tester("3;CONF:RXQ:BER1:CONT:REP NONE,NONE"),
          Tester("3;PROC:BSS:TCH:LEV:UTIM?", "-85.0"), Tester("3;PROC:SIGN:CHCC?", "62,3,5")};
}
// The configuration for a selection that holds power results only. The counter answered at the end
// becomes the base that the later wait for new measurement reports counts from.
std::vector<Exchange> PowerConfig(const char* counter) {
  return {Tester("3;CONF:MCON:MSL:MESL 3"), Tester("3;CONF:POW:CONT:REP SING,NONE,NONE"),
          Tester("3;CONF:POW:CONT ARR,10"), Tester("3;RREP:COUNT?", counter)};
}

// Power results of step 19: window limits at and past both edges, the timing error symmetric, "NAN" invalid,
// the template word, and answers too short for the parts read. A value the tester gave no number for is kept, and
// shown, as none: never as the 0 or the code it reads as.
TEST(GsmSuite, PowerResults) {
  // The parts read are 0 for the average power, 1 for the peak, 3 for the timing error and 5 for
  // the template word, so six parts are the least that can be judged. Both powers are held to the
  // window from 31.0 to 35.0 dBm with the edges included, the timing error to 2.0 bits either way:
  // 31.0 and -2.0 pass, 30.99 and 2.01 fail.
  const uint32_t all = kAvgPower | kPeakPower | kTemplate | kTimingError;
  constexpr double kNone = kav::kNoNumber;
  const struct {
    const char* name;
    const char* input;
    int port;
    std::string answer;
    // The executed bytes expected: 1 for a judged result, 0xFF for an invalid one, 0 where the
    // answer was too short to judge. An invalid result counts in the NAN counter and in neither of
    // the other two.
    uint8_t avgExec, peakExec, timingExec, templExec;
    bool avgPassed, peakPassed, timingPassed, templPassed;
    int passed, failed, nan;
    bool tooFew;
    double avg, peak, timing;  // as kept
    int noneShown;             // lines of the power part that show no number
  } cases[] = {
      {"at the limits", "RF1", 1, "31.0,35.0,x,-2.0,x,MATC", 1, 1, 1, 1, true, true, true, true, 4, 0, 0, false, 31.0,
       35.0, -2.0, 0},
      {"past the limits on RF2", "RF2", 2, "30.99,35.01,x,2.01,x,NOTM", 1, 1, 1, 1, false, false, false, false, 0, 4, 0,
       false, 30.99, 35.01, 2.01, 0},
      {"NAN", "RF1", 1, "NAN,33,x,NAN,x,NAN", 0xFF, 1, 0xFF, 0xFF, false, true, false, false, 1, 0, 3, false, kNone,
       33.0, kNone, 3},
      // Text is no value: judged as the 0 the rule reads it as where that fails, invalid where it would pass.
      {"timing error as text: invalid, not passed", "RF1", 1, "33,33,x,ERR,x,MATC", 1, 1, 0xFF, 1, true, true, false,
       true, 3, 0, 1, false, 33.0, 33.0, kNone, 1},
      {"average power as text fails as 0 dBm", "RF1", 1, "ERR,33,x,0,x,MATC", 1, 1, 1, 1, false, true, true, true, 3,
       1, 0, false, kNone, 33.0, 0.0, 1},
      {"empty average power fails as 0 dBm", "RF1", 1, ",33,x,0,x,MATC", 1, 1, 1, 1, false, true, true, true, 3, 1, 0,
       false, kNone, 33.0, 0.0, 1},
      {"timing error not finite fails as the infinity it reads", "RF1", 1, "33,33,x,-1e999,x,MATC", 1, 1, 1, 1, true,
       true, false, true, 3, 1, 0, false, 33.0, 33.0, kNone, 1},
      {"SCPI codes fail as the numbers they read as", "RF1", 1, "9.91E37,-9.9E37,x,9.9E37,x,MATC", 1, 1, 1, 1, false,
       false, false, true, 1, 3, 0, false, kNone, kNone, kNone, 3},
      {"five parts", "RF1", 1, "33,33,x,0,x", 0, 0, 0, 0, false, false, false, false, 0, 0, 0, true, 0.0, 0.0, 0.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteRun r(Params(all));
    // The script is the full talk with the tester in order; a command that is missing, extra or
    // out of place makes the run fail. This selection ends with one start and one fetch of the
    // power measurement.
    r.h.Expect(States("PCL", "SSL", c.input) + Held(c.port) + PowerConfig("12") +
               std::vector<Exchange>{Tester("3;INIT:POW"), Tester("3;FETC:POW?", c.answer)});
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    const M m = r.M();
    EXPECT_EQ(m.AvgBurstPowerExecuted, c.avgExec);
    EXPECT_EQ(m.PeakBurstPowerExecuted, c.peakExec);
    EXPECT_EQ(m.TimingErrorExecuted, c.timingExec);
    EXPECT_EQ(m.TemplateExecuted, c.templExec);
    EXPECT_EQ(m.AvgBurstPowerPassed != 0, c.avgPassed);
    EXPECT_EQ(m.PeakBurstPowerPassed != 0, c.peakPassed);
    EXPECT_EQ(m.TimingErrorPassed != 0, c.timingPassed);
    EXPECT_EQ(m.TemplatePassed != 0, c.templPassed);
    EXPECT_EQ(r.h.Link().PassedCount, c.passed);
    EXPECT_EQ(r.h.Link().FailedCount, c.failed);
    EXPECT_EQ(r.h.Link().NanCount, c.nan);
    EXPECT_EQ(r.P().Connector, c.port - 1);
    EXPECT_EQ(m.MeasReportCounter, 12u);
    EXPECT_EQ(m.AvgBurstPower, c.avg);
    EXPECT_EQ(m.PeakBurstPower, c.peak);
    EXPECT_EQ(m.TimingError, c.timing);
    const std::vector<std::string> texts = ReportTextsOfPart(r.h.Params(r.item), r.h.Meas(r.item), 2);
    // Lines without a number must say "NAN". The two searches below catch values printed as they
    // were read: an infinity as "inf", and a code such as 9.91E37, which in fixed notation is 991
    // followed by a long row of zeros.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "NAN"), c.noneShown) << ::testing::PrintToString(texts);
    for (const std::string& t : texts) {
      EXPECT_EQ(t.find("inf"), std::string::npos) << t;
      EXPECT_EQ(t.find("0000000000"), std::string::npos) << t;
      // A power without a reading must not turn into a line of 0.00 dBm. The short answer is left
      // out, because its block still holds the zeros it was created with.
      if (!c.tooFew) {
        EXPECT_NE(t, "0.00 dBm");
      }
    }
    // Too few parts show one message and end the whole test. In the other cases the run goes
    // through to step 35, including the steps that send nothing for this selection.
    if (c.tooFew) {
      ASSERT_EQ(r.h.Dialogs().Log().size(), 1u);
      EXPECT_EQ(r.h.Dialogs().Log()[0].text, kTooFew);
      EXPECT_EQ(LastStepOf(r.h, "GSM Call Testset").stepResult, StepToTestEnd);
    } else {
      EXPECT_TRUE(r.h.Dialogs().Log().empty());
      // Step 4 is passed over on a standing call, 13 and 15 where the tester holds the values.
      EXPECT_EQ(StepNumbers(r.h, r.item),
                (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                                  26, 27, 28, 29, 30, 31, 32, 33, 34, 35}));
    }
  }
}

// Steps 12 to 15 set only what the tester does not hold; a packet or multislot call sets none of it.
TEST(GsmSuite, SetsLevelAndChannelOnlyWhereTheTesterDiffers) {
  const std::vector<Exchange> losses = {Tester("3;SENS:CORR:LOSS:INP1 1.5"), Tester("3;SENS:CORR:LOSS:OUTP1 2.5"),
                                        Tester("3;CONF:RXQ:CONT:HTIM 0,0.20"),
                                        Tester("3;CONF:RXQ:BER1:CONT:REP NONE,NONE")};
  // The channel answer holds channel, slot and PCL in that order, and one differing part is enough
  // to send all three again: in the first case it is the PCL, 6 instead of 5, in the second the
  // slot. A level of "-85" equals the -85.0 of the block, while -85.1 is set anew. On the
  // multislot call -70 is left as it is.
  const struct {
    const char* name;
    const char* mode;
    std::vector<Exchange> script;
  } cases[] = {
      {"level -85.1, channel differs", "SSL",
       losses + std::vector<Exchange>{Tester("3;PROC:BSS:TCH:LEV:UTIM?", "-85.1"),
                                      Tester("3;PROC:BSS:TCH:LEV:UTIM -85.0"), Tester("3;PROC:SIGN:CHCC?", "62,3,6"),
                                      Tester("3;PROC:SIGN:CHCC 62,3,5;*OPC?", "1")}},
      {"level -85, slot differs", "SSL",
       losses + std::vector<Exchange>{Tester("3;PROC:BSS:TCH:LEV:UTIM?", "-85"), Tester("3;PROC:SIGN:CHCC?", "62,2,5"),
                                      Tester("3;PROC:SIGN:CHCC 62,3,5;*OPC?", "1")}},
      {"multislot: the level query is answered but nothing set", "MSL",
       losses + std::vector<Exchange>{Tester("3;PROC:BSS:TCH:LEV:UTIM?", "-70")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing is selected, so after the level and channel steps only the measured slot and the
    // report counter remain to be scripted. The level mode "AUT" is what the Autoranging check
    // below expects to have been remembered.
    SuiteRun r(Params(0));
    r.h.Expect(States("AUT", c.mode, "RF1") + c.script +
               std::vector<Exchange>{Tester("3;CONF:MCON:MSL:MESL 3"), Tester("3;RREP:COUNT?", "0")});
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.P().MultiSlotActive != 0, std::string(c.mode) != "SSL");
    EXPECT_EQ(r.P().Autoranging, 1);
  }
}

// A handover to the configured band: the new group's settings, the order on the old group, the wait for "CED".
TEST(GsmSuite, HandoverWaitsForTheCallOnTheNewBand) {
  // The tester stands on GSM900 at address 3 while Network 3 asks for GSM1800 at address 9.
  // MaximumTime is the default 10 s. The limit itself still waits: 11000 - 1000 = 10000 ms goes
  // on, 10001 ms fails. Over the wrap of the 32-bit tick count, from 0xFFFFFF00 to 0x100 is 512 ms
  // and to 9000 is 9256 ms, so both are still within the limit.
  constexpr int kGsm1800 = 9;
  const struct {
    const char* name;
    std::vector<uint32_t> ticks;  // the start, then one read per answer that is not yet "CED"
    // The answers of the new group to the state query, one for each poll. A list that does not end
    // in "CED" must run out exactly when the clock passes the limit, or the script has no answer
    // for the next poll.
    std::vector<const char*> states;
    bool passed;
    int repeats;
    const char* levelMode = "PCL";  // the tester's, restored after the handover commands
  } cases[] = {
      {"at once", {1000}, {"CED"}, true, 0},
      {"after two waits, autoranging", {1000, 1200, 1400}, {"CEST", "CEST", "CED"}, true, 2, "AUT"},
      {"at the limit the wait goes on", {1000, 11000}, {"CEST", "CED"}, true, 1},
      {"1 ms past it fails", {1000, 11001}, {"CEST"}, false, 0},
      {"across the tick wrap", {0xFFFFFF00u, 0x00000100u, 9000}, {"CEST", "CEST", "CED"}, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Params(0);
    p.Network = 3;
    p.TchChannel = 740;
    SuiteRun r(p, {{SecAddrGSM900Sig, kGsm900}, {SecAddrGSM1800Sig, kGsm1800}});
    // Must live as long as the run: the handover's start and the polls take their times from it,
    // in the order listed.
    ScriptedClock clock(c.ticks);
    // The new group gets connector, losses, level, slot, channel, PCL and level mode before the
    // handover is ordered, so that it is ready when the phone arrives. Target and order go to the
    // old group at address 3, which still holds the call; the state is then asked at address 9.
    std::vector<Exchange> script = States(c.levelMode, "SSL", "RF1") +
                                   std::vector<Exchange>{Tester("9;INP:STAT RF1"), Tester("9;OUTP:STAT RF1"),
                                                         Tester("9;SENS:CORR:LOSS:INP1 1.5"),
                                                         Tester("9;SENS:CORR:LOSS:OUTP1 2.5"),
                                                         Tester("9;CONF:BSS:TCH:LEV:UTIM -85.0"),
                                                         Tester("9;CONF:BSS:TCH:TIM 3"), Tester("9;CONF:BSS:TCH:CHAN 740"),
                                                         Tester("9;CONF:NETW:MS:POW 5"),
                                                         Tester(std::string("9;LEV:MODE ") + c.levelMode),
                                                         Tester("3;CONF:HAND:TARG 'GSM1800MsDualBand'"),
                                                         Tester("3;PROC:SIGN:ACT HAND;*OPC?", "1")};
    for (const char* state : c.states) script.push_back(Tester("9;SENS:SIGN:STAT?", state));
    // The run continues on the new group in the same way after success and after a timeout: a
    // failed handover counts as one failed result but does not stop the item. The losses are sent
    // once more by the ordinary steps, and level and channel are found as configured.
    r.h.Expect(script + std::vector<Exchange>{
                            Tester("9;SENS:CORR:LOSS:INP1 1.5"), Tester("9;SENS:CORR:LOSS:OUTP1 2.5"),
                            Tester("9;CONF:RXQ:CONT:HTIM 0,0.20"), Tester("9;CONF:RXQ:BER1:CONT:REP NONE,NONE"),
                            Tester("9;PROC:BSS:TCH:LEV:UTIM?", "-85"), Tester("9;PROC:SIGN:CHCC?", "740,3,5"),
                            Tester("9;CONF:MCON:MSL:MESL 3"), Tester("9;RREP:COUNT?", "0")});
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.M().HandoverExecuted, 1);
    EXPECT_EQ(r.M().HandoverPassed != 0, c.passed);
    EXPECT_EQ(r.h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(r.h.Link().FailedCount, c.passed ? 0 : 1);
    // The switch of address holds after a failed handover too. The old address is kept in
    // SavedSecAddress, and SystemSwitched marks that the group in use is no longer the one the
    // test began on.
    EXPECT_EQ(r.h.Link().CurrentSecAddress, kGsm1800);
    EXPECT_EQ(r.h.Link().SavedSecAddress, kGsm900);
    EXPECT_TRUE(r.h.Link().SystemSwitched);
    // A poll that has to be repeated leaves a step with a delay of 200 ms. The poll that ends the
    // wait leaves none, neither on "CED" nor when the time is up.
    int waits = 0;
    for (const StepRecord& s : r.h.Steps())
      if (s.stepDelay == 200) ++waits;
    EXPECT_EQ(waits, c.repeats);
  }
}

// A band whose signalling group the tester lacks takes no handover: the item stops with the option text.
TEST(GsmSuite, RefusesAHandoverToAnUninstalledGroup) {
  P p = Params(0);
  p.Network = 4;
  // Only the GSM900 group is installed while Network 4 asks for GSM1900. The script ends after the
  // state queries: the item must find the missing group before it sends any setting or handover
  // command, and the tester stays at its old address.
  SuiteRun r(p);
  r.h.Expect(States("PCL", "SSL", "RF1"));
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  ASSERT_EQ(r.h.Dialogs().Log().size(), 1u);
  EXPECT_EQ(r.h.Dialogs().Log()[0].text, "This testitem requires an option, which was not installed on the Dorn!");
  EXPECT_EQ(LastStepOf(r.h, "GSM Call Testset").stepResult, StepToTestEnd);
  EXPECT_EQ(r.h.Link().CurrentSecAddress, kGsm900);
  EXPECT_EQ(r.P().HandoverFlag, 0);
}

// Step 16: receiver test with its confidence codes, the measured slot, the spectrum switches and number formats.
TEST(GsmSuite, ConfiguresEverySelectedMeasurement) {
  // The confidence settings are list indices, which the item turns into the tester's words: with
  // the indices below, failed 1 gives C998, passed 3 gives C500 and result window 2 gives P20. The
  // measured slot is sent as it is up to 7; slot 8 falls back to 3, as slot 9 does in the slot
  // configuration step. The switching offsets are single bits, so 0x18 switches on points 1 (0x8)
  // and 2 (0x10) and leaves points 3 and 4 off.
  const struct {
    const char* name;
    uint32_t selected;
    int32_t rxMode;
    bool confidence;
    uint32_t measSlot;
    std::vector<std::string> commands;
  } cases[] = {
      {"BER with confidence, slot 7", kRxQual, kRxBer, true, 7,
       {"3;CONF:MCON:MSL:MESL 7", "3;CONF:RXQ:BER1:CONT:REP CLEV,NONE", "3;CONF:RXQ:CONT:CONF:MTT 0.0",
        "3;CONF:RXQ:BER1:LIM:CLII 0.2", "3;CONF:RXQ:CONT:CONF:FAIL C998", "3;CONF:RXQ:CONT:CONF:PASS C500",
        "3;CONF:RXQ:CONT:CONF:RWIN P20", "3;CONF:RXQ:BER1:CONT BER,88", "3;CONF:RXQ:BER1:CONT:LEV:UTIM -85.0",
        "3;CONF:RXQ:BER:TSET T1", "3;RREP:COUNT?"}},
      {"BBB without confidence, slot 8 is sent as 3", 0, kRxBbb, false, 8,
       {"3;CONF:MCON:MSL:MESL 3", "3;CONF:RXQ:BER1:CONT:REP NONE,NONE", "3;CONF:RXQ:BER1:CONT BBB,88",
        "3;CONF:RXQ:BER1:CONT:LEV:UTIM -85.0", "3;CONF:RXQ:BER:TSET T1", "3;RREP:COUNT?"}},
      {"combined power and modulation", kAvgPower | kRmsPhaseError, kNoRxTest, false, 3,
       {"3;CONF:MCON:MSL:MESL 3", "3;CONF:POW:MPR:CONT:REP SING,NONE,NONE", "3;CONF:POW:MPR:CONT SCAL,10",
        "3;RREP:COUNT?"}},
      {"modulation alone, origin offset", kOriginOffset | kFrequencyError, kNoRxTest, false, 3,
       {"3;CONF:MCON:MSL:MESL 3", "3;CONF:MOD:XPER:CONT:REP SING,NONE,NONE", "3;CONF:MOD:XPER:CONT ARR,10",
        "3;CONF:MOD:XPER:TIME:DEC STAN", "3;RREP:COUNT?"}},
      {"switching spectrum, offsets 0x18, point 1", kSpectrumSwitching, kNoRxTest, false, 3,
       {"3;CONF:MCON:MSL:MESL 3", "3;CONF:SPEC:SWIT:CONT:MPO1:ENAB ON", "3;CONF:SPEC:SWIT:CONT:MPO2:ENAB ON",
        "3;CONF:SPEC:SWIT:CONT:MPO3:ENAB OFF", "3;CONF:SPEC:SWIT:CONT:MPO4:ENAB OFF",
        "3;CONF:SPEC:SWIT:CONT:VMP1 0.80", "3;CONF:SPEC:SWIT:CONT ARR,10", "3;CONF:SPEC:SWIT:CONT:REP SING,NONE,NONE",
        "3;CONF:SPEC:SWIT:NOSL 1", "3;RREP:COUNT?"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Params(c.selected, c.rxMode);
    p.Confidence = c.confidence;
    p.ConfidenceFailed = 1;
    p.ConfidencePassed = 3;
    p.ResultWindow = 2;
    p.MeasSlot = c.measSlot;
    // Variable point 1 is in use in every case, but its frequency is sent only where a spectrum is
    // selected, as the 0.80 MHz of the switching case. The commands of the other cases prove that
    // it does not leak into them.
    p.VarOffsetActive[0] = 1;
    std::vector<uint8_t> params = BytesOf(p);
    SubModuleLink link;
    link.CurrentSecAddress = kGsm900;
    link.StepNumber = 16;
    Item().Item()->ExecuteTest(&link, params.data());
    EXPECT_EQ(link.TesterCommands, c.commands);
  }
  // All eleven modulation offsets are switched, points 4 and 5 on for 0x18.
  P p = Params(kSpectrumModulation);
  std::vector<uint8_t> params = BytesOf(p);
  SubModuleLink link;
  link.CurrentSecAddress = kGsm900;
  link.StepNumber = 16;
  Item().Item()->ExecuteTest(&link, params.data());
  // Command 0 is the measured slot and commands 1 to 11 the offsets, so the loop below needs
  // twelve entries; without this stop a shorter list would be read past its end. Bits count from 0
  // and points from 1: 0x18 has bits 3 and 4 set, which are points 4 and 5.
  ASSERT_GE(link.TesterCommands.size(), 12u);
  for (int n = 1; n <= 11; ++n)
    EXPECT_EQ(link.TesterCommands[static_cast<size_t>(n)],
              kav::Format("3;CONF:SPEC:MOD:CONT:MPO%i:ENAB %s", n, n == 4 || n == 5 ? "ON" : "OFF"));
  // Then single shots of the modulation spectrum and of the combined one.
  for (const char* command :
       {"3;CONF:SPEC:MOD:CONT:REP SING,NONE,NONE", "3;CONF:SPEC:MSW:CONT ARR", "3;CONF:SPEC:MSW:CONT:REP SING,NONE,NONE"})
    EXPECT_NE(std::find(link.TesterCommands.begin(), link.TesterCommands.end(), command), link.TesterCommands.end())
        << command;
}

// The measuring steps 17 to 32 query only what the selection asks for, each step its own measurement.
TEST(GsmSuite, QueriesEachSelectedMeasurementAtItsStep) {
  using Steps = std::map<int, std::vector<std::string>>;
  // Commands expected by step number, where a step that is not listed must send nothing. The
  // receiver test starts at 17 and is fetched at 32, so it runs behind the other measurements. The
  // variable offset matters to the spectrum steps alone: the power and modulation case has one in
  // use and queries none. In the combined spectrum one graph bit is enough for the array query at
  // step 30.
  const struct {
    const char* name;
    uint32_t selected;
    int32_t rxMode;
    bool varOffset;
    Steps steps;
  } cases[] = {
      {"BER with power and modulation in one measurement", kAvgPower | kRmsPhaseError, kRxBer, false,
       {{17, {"3;INIT:RXQ:BER"}}, {18, {"3;INIT:POW:MPR", "3;FETC:POW:MPR?"}}, {32, {"3;FETC:RXQ:BER?"}}}},
      {"power and modulation apart, with their graphs", kAvgPower | kPowerGraph | kRmsPhaseError | kPhaseErrorGraph,
       kNoRxTest, true,
       {{19, {"3;INIT:POW", "3;FETC:POW?"}},
        {20, {"3;FETC:ARR:POW?"}},
        {21, {"3;INIT:MOD:XPER", "3;FETC:MOD:XPER?"}},
        {22, {"3;FETC:ARR:MOD:XPER?"}}}},
      {"modulation spectrum with its graph and a variable offset", kSpectrumModulation | kModulationGraph, kNoRxTest,
       true,
       {{23, {"3;INIT:SPEC:MOD", "3;FETC:SPEC:MOD?"}},
        {24, {"3;FETC:ARR:SPEC:MOD?"}},
        {25, {"3;FETC:ARR:SPEC:MOD:VMP?"}}}},
      {"modulation spectrum alone", kSpectrumModulation, kNoRxTest, false,
       {{23, {"3;INIT:SPEC:MOD", "3;FETC:SPEC:MOD?"}}}},
      {"switching spectrum with its graph and a variable offset", kSpectrumSwitching | kSwitchingGraph, kNoRxTest, true,
       {{26, {"3;INIT:SPEC:SWIT", "3;FETC:SPEC:SWIT?"}},
        {27, {"3;FETC:ARR:SPEC:SWIT?"}},
        {28, {"3;FETC:ARR:SPEC:SWIT:VMP?"}}}},
      {"both spectra in one measurement", kSpectrumModulation | kSpectrumSwitching | kSwitchingGraph, kNoRxTest, true,
       {{29, {"3;INIT:SPEC:MSW", "3;FETC:SPEC:MSW?"}},
        {30, {"3;FETC:ARR:SPEC:MSW?"}},
        {31, {"3;FETC:ARR:SPEC:MSW:VMP?"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Params(c.selected, c.rxMode);
    // The defaults may have variable points in use, so the four flags are cleared and the case
    // alone decides about point 3.
    std::fill(std::begin(p.VarOffsetActive), std::end(p.VarOffsetActive), uint8_t{0});
    p.VarOffsetActive[2] = c.varOffset ? 1 : 0;
    std::vector<uint8_t> params = BytesOf(p);
    Steps queried;
    // A new link for every step keeps the commands apart. Steps without a command are not entered
    // in the map, so the one comparison at the end checks both what is sent and where nothing is.
    // No step 1 is needed beforehand, as the item derives its flags at the step it is asked to
    // run.
    for (int step = 17; step <= 32; ++step) {
      SubModuleLink link;
      link.CurrentSecAddress = kGsm900;
      link.StepNumber = step;
      Item().Item()->ExecuteTest(&link, params.data());
      if (!link.TesterCommands.empty()) queried[step] = link.TesterCommands;
    }
    EXPECT_EQ(queried, c.steps);
  }
}

// ---------------------------------------------------------------- evaluations of single steps

// The spectrum steps: match words, "NAN" references, traces from their parts, short answers.
TEST(GsmSuite, SpectrumAnswers) {
  // Builds an answer of n parts: the same text n times, or, for an empty text, the numbers 0, -1,
  // -2 and so on, which tell the parts apart.
  const auto parts = [](int n, const std::string& each) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + (each.empty() ? std::to_string(-i) : each);
    return s;
  };
  // A single spectrum answers with reference and match word. The combined one has four parts, with
  // the modulation word at 2 and the switching word at 3, and one reference that serves both. A
  // reference without a reading therefore invalidates two passes at once, but "9.9E37,x,MATC,NMAT"
  // gives one invalid modulation result and one failed switching result. A modulation trace needs
  // 23 parts, so 22 stop the item.
  const struct {
    const char* name;
    uint32_t selected;
    int step;
    std::string answer;
    uint8_t modExec, switchExec;
    bool modPassed, switchPassed;
    int passed, failed, nan;
    bool tooFew;
  } cases[] = {
      {"modulation matches", kSpectrumModulation, 23, "-3.5,MATC", 1, 0, true, false, 1, 0, 0, false},
      {"switching NAN reference", kSpectrumSwitching, 26, "NAN,MATC", 0, 0xFF, false, false, 0, 0, 1, false},
      {"combined: NAN makes both invalid", kSpectrumModulation | kSpectrumSwitching, 29, "NAN,x,MATC,MATC", 0xFF, 0xFF,
       false, false, 0, 0, 2, false},
      {"combined: modulation passes, switching fails", kSpectrumModulation | kSpectrumSwitching, 29, "10,x,MATC,NMAT", 1,
       1, true, false, 1, 1, 0, false},
      {"combined: three parts", kSpectrumModulation | kSpectrumSwitching, 29, "10,x,MATC", 0, 0, false, false, 0, 0, 0,
       true},
      // Every reference without a reading does what "NAN" does to a match; a word that fails still fails.
      {"combined: ERR reference", kSpectrumModulation | kSpectrumSwitching, 29, "ERR,x,MATC,MATC", 0xFF, 0xFF, false,
       false, 0, 0, 2, false},
      {"combined: empty reference", kSpectrumModulation | kSpectrumSwitching, 29, ",x,MATC,MATC", 0xFF, 0xFF, false,
       false, 0, 0, 2, false},
      {"combined: -1e999 reference", kSpectrumModulation | kSpectrumSwitching, 29, "-1e999,x,MATC,MATC", 0xFF, 0xFF,
       false, false, 0, 0, 2, false},
      {"combined: 9.91E37 reference", kSpectrumModulation | kSpectrumSwitching, 29, "9.91E37,x,MATC,MATC", 0xFF, 0xFF,
       false, false, 0, 0, 2, false},
      {"combined: -9.9E37 reference", kSpectrumModulation | kSpectrumSwitching, 29, "-9.9E37,x,MATC,MATC", 0xFF, 0xFF,
       false, false, 0, 0, 2, false},
      {"combined: 9.9E37 reference, switching fails", kSpectrumModulation | kSpectrumSwitching, 29,
       "9.9E37,x,MATC,NMAT", 0xFF, 1, false, false, 0, 1, 1, false},
      {"modulation: 1e999 reference", kSpectrumModulation, 23, "1e999,MATC", 0xFF, 0, false, false, 0, 0, 1, false},
      {"switching: ERR reference", kSpectrumSwitching, 26, "ERR,MATC", 0, 0xFF, false, false, 0, 0, 1, false},
      {"modulation trace of 22 parts", kSpectrumModulation | kModulationGraph, 24, parts(22, ""), 0, 0, false, false, 0,
       0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const P p = Params(c.selected);
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    ScopedDialogs host;
    SubModuleLink link;
    link.StepNumber = 1;
    Item().Item()->ExecuteTest(&link, params.data());  // derives the flags
    // The answer is judged without a query having been sent. The flags derived just before are
    // needed here, since the combined steps depend on both spectra being recognised as one
    // measurement.
    EvaluateStep(Item(), link, c.step, c.answer, params, meas);
    const M m = MeasOf(meas);
    EXPECT_EQ(m.ModulationExecuted, c.modExec);
    EXPECT_EQ(m.SwitchingExecuted, c.switchExec);
    EXPECT_EQ(m.ModulationPassed != 0, c.modPassed);
    EXPECT_EQ(m.SwitchingPassed != 0, c.switchPassed);
    EXPECT_EQ(link.PassedCount, c.passed);
    EXPECT_EQ(link.FailedCount, c.failed);
    EXPECT_EQ(link.NanCount, c.nan);
    EXPECT_EQ(host->Log().size(), c.tooFew ? 1u : 0u);
  }
}

// Traces are wider than the answers that fill them. Their 73 elements lie 50 kHz apart with the
// carrier at element 36, and the tester reports a few of these offsets; what lies between is
// filled with -90. The three blocks below follow a modulation trace, a switching trace from the
// combined array and the variable points.
TEST(GsmSuite, SpectrumTracesTakeTheirParts) {
  // Step 24, all parts "NAN": no number on every point a part fills, −90 between them, the carrier 0; part 11
  // never reaches the trace.
  {
    const P p = Params(kSpectrumModulation | kModulationGraph);
    std::vector<uint8_t> params = BytesOf(p), meas = MeasFor(p);
    SubModuleLink link;
    std::string answer = "NAN";
    for (int i = 1; i < 23; ++i) answer += ",NAN";
    EvaluateStep(Item(), link, 24, answer, params, meas);
    const std::vector<double> t = TraceOf(p, meas, kModulationTrace);
    // Tells whether a part of the answer lands on trace element i, by looking it up in the
    // family's list of modulation points. Using that list keeps the test in step with the offsets
    // the item really writes.
    const auto filled = [](size_t i) {
      return std::find(std::begin(kav::gsmmeas::kModulationPoints), std::end(kav::gsmmeas::kModulationPoints),
                       static_cast<int>(i)) != std::end(kav::gsmmeas::kModulationPoints);
    };
    for (size_t i = 0; i < t.size(); ++i)
      EXPECT_EQ(t[i], i == kCarrier ? 0.0 : filled(i) ? kav::kNoNumber : -90.0) << i;
    EXPECT_EQ(MeasOf(meas).ModulationGraphExecuted, 1);
    // Storing a trace is no verdict: 23 parts without a number set the executed flag and leave the
    // three counters alone.
    EXPECT_EQ(link.PassedCount + link.FailedCount + link.NanCount, 0);
  }
  // Step 30 with the switching trace only: parts 23 to 31, part 27 on the carrier.
  {
    const P p = Params(kSpectrumModulation | kSpectrumSwitching | kSwitchingGraph);
    std::vector<uint8_t> params = BytesOf(p), meas = MeasFor(p);
    SubModuleLink link;
    link.StepNumber = 1;
    Item().Item()->ExecuteTest(&link, params.data());
    // Part i holds -i, so a stored value names its source. The combined array has 23 modulation
    // parts followed by nine for switching: part 23 goes to element 0 (-1800 kHz), part 27 to the
    // carrier at 36 and part 31 to element 72 (+1800 kHz). Element 1, at -1750 kHz, has no part
    // and shows the filler. Only the switching trace is selected, so it must also land at the
    // front of the trace area.
    std::string answer = "0";
    for (int i = 1; i < 32; ++i) answer += "," + std::to_string(-i);
    EvaluateStep(Item(), link, 30, answer, params, meas);
    const std::vector<double> t = TraceOf(p, meas, kSwitchingTrace);
    EXPECT_EQ(t[0], -23.0);
    EXPECT_EQ(t[kCarrier], -27.0);
    EXPECT_EQ(t[72], -31.0);
    EXPECT_EQ(t[1], -90.0);
    EXPECT_EQ(MeasOf(meas).SwitchingGraphExecuted, 1);
    EXPECT_EQ(MeasOf(meas).ModulationGraphExecuted, 0);
  }
  // Step 28: the switching spectrum's variable points take the upper eight places, in order.
  {
    P p = Params(kSpectrumSwitching);
    std::fill(std::begin(p.VarOffsetActive), std::end(p.VarOffsetActive), uint8_t{0});
    p.VarOffsetActive[2] = 1;
    std::vector<uint8_t> params = BytesOf(p), meas = MeasFor(p);
    SubModuleLink link;
    link.StepNumber = 1;
    Item().Item()->ExecuteTest(&link, params.data());
    EvaluateStep(Item(), link, 28, "-1,-2,-3,-4,-5,-6,-7,-8", params, meas);
    const M m = MeasOf(meas);
    // One variable point is in use, yet all eight values of the answer are stored. The modulation
    // half must stay 0, because this spectrum was not measured.
    for (size_t i = 0; i < 8; ++i) {
      EXPECT_EQ(m.VarPoints[i], 0.0) << i;
      EXPECT_EQ(m.VarPoints[8 + i], -1.0 - static_cast<double>(i)) << i;
    }
  }
}

// Points and references the tester gave no reading for are kept as no number and drawn as values without one,
// never as green levels; a point measured at exactly -90 shows its level: the combined measurement, each form.
TEST(GsmSuite, SpectrumPointsWithoutReadingsShowNoLevel) {
  // The word and the reference come in at step 29, the fixed offsets at 30 and the variable points
  // at 31; then both spectrum parts of the report are drawn. The -90 case is the counterpart of
  // the others: a level really measured there equals the filler of the traces and must still be
  // shown.
  const struct {
    const char* name;
    const char* reference;
    const char* point;
    const char* words;
  } cases[] = {
      {"NAN point", "12.5", "NAN", "MATC,MATC"},
      {"ERR point", "12.5", "ERR", "MATC,MATC"},
      {"empty point", "12.5", "", "MATC,MATC"},
      {"-1e999 point", "12.5", "-1e999", "MATC,MATC"},
      {"9.91E37 point", "12.5", "9.91E37", "MATC,MATC"},
      {"-9.9E37 point", "12.5", "-9.9E37", "MATC,MATC"},
      {"a point of -90", "12.5", "-90", "MATC,MATC"},
      {"ERR reference", "ERR", "-45", "MATC,MATC"},
      {"9.91E37 reference", "9.91E37", "-45", "MATC,MATC"},
      {"NAN reference", "NAN", "-45", "MATC,MATC"},
      // A failing word stays failed, and its reference line shows no number and is not green.
      {"ERR reference, words fail", "ERR", "-45", "NMAT,NMAT"},
      {"-1e999 reference, words fail", "-1e999", "-45", "NMAT,NMAT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Params(kSpectrumModulation | kSpectrumSwitching | kModulationGraph | kSwitchingGraph);
    p.SpectrumModOffsets = 0x1;     // ±100 kHz: parts 10 and 12 of the array
    p.SpectrumSwitchOffsets = 0x8;  // ±400 kHz: parts 23 + 3 and 23 + 5
    std::fill(std::begin(p.VarOffsetActive), std::end(p.VarOffsetActive), uint8_t{0});
    p.VarOffsetActive[0] = 1;  // variable point 1: places 3 and 4 of each eight
    std::vector<uint8_t> params = BytesOf(p), meas = MeasFor(p);
    SubModuleLink link;
    link.StepNumber = 1;
    Item().Item()->ExecuteTest(&link, params.data());  // derives the flags
    EvaluateStep(Item(), link, 29, std::string(c.reference) + ",x," + c.words, params, meas);
    std::string array, points;
    // The chosen point goes to four of the 32 parts: 10 and 12 lie on either side of the
    // modulation carrier at part 11, 26 and 28 on either side of the switching carrier at part 27.
    // The next loop does the same for the variable points, where places 3 and 4 of each eight are
    // the point below and the one above the carrier. The rest reads -45, so a wrong index shows as
    // a plain level.
    for (int i = 0; i < 32; ++i)
      array += (i ? "," : "") + std::string(i == 10 || i == 12 || i == 26 || i == 28 ? c.point : "-45");
    for (int i = 0; i < 16; ++i)
      points += (i ? "," : "") + std::string(i == 3 || i == 4 || i == 11 || i == 12 ? c.point : "-45");
    EvaluateStep(Item(), link, 30, array, params, meas);
    EvaluateStep(Item(), link, 31, points, params, meas);
    const M m = MeasOf(meas);
    const bool referenceRead = std::string(c.reference) == "12.5";
    const bool fails = std::string(c.words) == "NMAT,NMAT";
    EXPECT_EQ(m.SpectrumRefPower, referenceRead ? 12.5 : kav::kNoNumber);
    // A reference without a reading turns a match into an invalid result but leaves a mismatch as
    // a measured failure. Hence the byte is 1 when the reference was read or when the word fails.
    EXPECT_EQ(m.ModulationExecuted, referenceRead || fails ? 1 : 0xFF);
    EXPECT_EQ(link.FailedCount, fails ? 2 : 0);
    const bool pointRead = std::string(c.point) == "-45" || std::string(c.point) == "-90";
    // The sentinel is compared with ==, here and in the checks of the stored values, so it has to
    // be an ordinary double that equals itself; an IEEE NaN would fail each of these comparisons.
    const double level = pointRead ? std::stod(c.point) : kav::kNoNumber;
    // One place from each half of the array: 3 belongs to the modulation spectrum and 12 = 8 + 4
    // to the switching spectrum.
    EXPECT_EQ(m.VarPoints[3], level);
    EXPECT_EQ(m.VarPoints[12], level);
    for (int part : {5, 6}) {
      SCOPED_TRACE(part);
      RecordingCanvas canvas;
      Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), part);
      const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
      const std::vector<std::string> green = GreenTexts(canvas.surface.Calls());
      for (const std::string& t : texts) {
        // -90.00 in the report would mean that the filler between the measured points was drawn as
        // a level. The prefix test further down looks for lines that begin with 0.00 dBm, so a
        // longer number such as 10.00 dBm does not trip it.
        if (std::string(c.point) != "-90") {
          EXPECT_EQ(t.find("-90.00"), std::string::npos) << t;
        }
        EXPECT_EQ(t.find("inf"), std::string::npos) << t;
        EXPECT_EQ(t.find("0000000000"), std::string::npos) << t;
        EXPECT_NE(t.rfind("0.00 dBm", 0), 0u) << t;
      }
      for (const std::string& t : green) EXPECT_NE(t, "NAN");
      // The match passed on a reference without a reading is invalid: nothing of it is green.
      if (!referenceRead && !fails) {
        EXPECT_TRUE(green.empty()) << ::testing::PrintToString(green);
      }
      // The reference power's line, in the modulation part, shows no number for a reference without one.
      const auto carrier = std::find(texts.begin(), texts.end(), "@ 0 MHz");
      // The reference is the text that follows the carrier's label. The assertion keeps the access
      // to the next entry inside the list when the label is missing or stands last.
      if (part == 6) {
        ASSERT_TRUE(carrier != texts.end() && carrier + 1 != texts.end()) << ::testing::PrintToString(texts);
        EXPECT_EQ(carrier[1], referenceRead ? "12.50 dBm" : "NAN");
      }
      // Each part shows four lines with the chosen point: two fixed offsets and two variable ones,
      // below and above the carrier. With the reference read, these are the only lines that can
      // lack a number, so the count is 4 or 0.
      if (referenceRead) {
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "NAN"), pointRead ? 0 : 4) << ::testing::PrintToString(texts);
      }
      // The four lines must not merely show the level but pass in green, as -90 lies below the
      // limits. The lambda compares the start of the text, since the unit follows the number.
      if (std::string(c.point) == "-90") {
        const auto level = [](const std::string& t) { return t.rfind("-90.00 ", 0) == 0; };
        EXPECT_EQ(std::count_if(green.begin(), green.end(), level), 4) << ::testing::PrintToString(green);
      }
    }
  }
}

// The phase and frequency errors are judged by their magnitude, in the combined answer (step 18) and in the
// modulation answer alone (step 21): a negative overshoot fails as a positive one does. Averaging type 1 moves
// every value one part on.
TEST(GsmSuite, ErrorsJudgedByTheirMagnitude) {
  // With averaging type 1 the combined answer has peak, RMS and frequency error at parts 7, 10 and
  // 13, behind the power parts 0 to 5. The modulation answer alone has them at 2, 5 and 14, with
  // the origin offset at 8. Each limit is tried on both sides of zero: -20 passes against 20,
  // while -20.1 fails as 20.1 does.
  const uint32_t alone = kPeakPhaseError | kRmsPhaseError | kFrequencyError, combined = kAvgPower | alone;
  const struct {
    const char* name;
    uint32_t selected;
    int step;
    const char *peak, *rms, *freq;
    bool peakPassed, rmsPassed, freqPassed;
  } cases[] = {
      {"combined, at the limits", combined, 18, "-20", "5", "-90", true, true, true},
      {"combined, past them below 0", combined, 18, "-20.1", "-5.1", "-90.1", false, false, false},
      {"combined, past them above 0", combined, 18, "20.1", "5.1", "90.1", false, false, false},
      {"alone, at the limits", alone, 21, "20", "-5", "90", true, true, true},
      {"alone, past them below 0", alone, 21, "-20.1", "-5.1", "-90.1", false, false, false},
      {"alone, past them above 0", alone, 21, "20.1", "5.1", "90.1", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Params(c.selected);
    p.AveragingType = 1;
    p.PeakPhaseErrorUpperLimit = 20.0;
    p.RmsPhaseErrorUpperLimit = 5.0;
    p.FrequencyErrorUpperLimit = 90.0;
    std::vector<uint8_t> params = BytesOf(p), meas = MeasFor(p);
    ScopedDialogs host;
    SubModuleLink link;
    link.StepNumber = 1;
    Item().Item()->ExecuteTest(&link, params.data());  // derives the flags
    const bool both = c.step == 18;
    // Fourteen or fifteen parts make the frequency error the last one. The remaining parts are 0,
    // which is within these limits, so a value read from a neighbouring part would turn an
    // expected failure into a pass and is noticed.
    std::vector<std::string> parts(both ? 14 : 15, "0");
    if (both) parts[0] = "33.0", parts[1] = "34.0", parts[5] = "MATC";
    parts[both ? 7 : 2] = c.peak;
    parts[both ? 10 : 5] = c.rms;
    parts[both ? 13 : 14] = c.freq;
    if (!both) parts[8] = "1.5";  // the origin offset, one part on too
    std::string answer;
    for (const std::string& part : parts) answer += (answer.empty() ? "" : ",") + part;
    EvaluateStep(Item(), link, c.step, answer, params, meas);
    const M m = MeasOf(meas);
    EXPECT_EQ(m.PeakPhaseErrorExecuted, 1);
    EXPECT_EQ(m.RmsPhaseErrorExecuted, 1);
    EXPECT_EQ(m.FrequencyErrorExecuted, 1);
    EXPECT_EQ(m.PeakPhaseErrorPassed != 0, c.peakPassed);
    EXPECT_EQ(m.RmsPhaseErrorPassed != 0, c.rmsPassed);
    EXPECT_EQ(m.FrequencyErrorPassed != 0, c.freqPassed);
    EXPECT_EQ(m.PeakPhaseError, std::stod(c.peak));
    EXPECT_EQ(m.RmsPhaseError, std::stod(c.rms));
    EXPECT_EQ(m.FrequencyError, std::stod(c.freq));
    // The origin offset is kept from the modulation answer although its test is not selected, and
    // it is not counted: the sums below allow for the three errors alone, plus the average power
    // in the combined answer. The combined step leaves the field at 0.
    EXPECT_EQ(m.OriginOffset, both ? 0.0 : 1.5);
    const int errorsPassed = c.peakPassed + c.rmsPassed + c.freqPassed;
    EXPECT_EQ(link.PassedCount, errorsPassed + (both ? 1 : 0));
    EXPECT_EQ(link.FailedCount, 3 - errorsPassed);
    EXPECT_EQ(link.NanCount, 0);
    EXPECT_TRUE(host->Log().empty());
  }
}

// Origin offset and IQ imbalance (in dB, below 0) are judged against their upper limits only, each from its own part.
// One the tester gave no number for is judged as it reads (a text as 0, "-1e999" as −inf): a fail stays failed, a
// pass is invalid; it is kept and shown as none.
TEST(GsmSuite, OffsetAndImbalanceJudgedAgainstTheirUpperLimits) {
  constexpr double kNone = kav::kNoNumber;
  // The limits are negative and compared with their sign: -45 passes against -30 although its
  // magnitude is larger, and -29.9 fails. The same rule settles values without a number. A text
  // reads as 0, which lies above -30 and fails; -1e999 and -9.9E37 lie below the limit and would
  // pass, so they become invalid.
  const struct {
    const char* name;
    const char *origin, *iq;
    bool originPassed, iqPassed;
    uint8_t originExec, iqExec;
    double originKept, iqKept;
    int failed, nan;
  } cases[] = {
      {"at the limits", "-30", "-25", true, true, 1, 1, -30, -25, 0, 0},
      {"just above them", "-29.9", "-24.9", false, false, 1, 1, -29.9, -24.9, 2, 0},
      {"far below them, past their magnitudes", "-45", "-40", true, true, 1, 1, -45, -40, 0, 0},
      {"above 0", "1", "2", false, false, 1, 1, 1, 2, 2, 0},
      {"a text fails as 0, -1e999 would pass and is invalid", "ERR", "-1e999", false, false, 1, 0xFF, kNone, kNone, 1,
       1},
      {"the no-value codes fail as the numbers they read as", "9.91E37", "9.9E37", false, false, 1, 1, kNone, kNone, 2,
       0},
      {"NAN is invalid, -9.9E37 would pass and is invalid", "NAN", "-9.9E37", false, false, 0xFF, 0xFF, kNone, kNone, 0,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Params(kPeakPhaseError | kOriginOffset | kIqImbalance);  // the peak phase error makes it a modulation measurement
    p.AveragingType = 1;
    p.OriginOffsetUpperLimit = -30.0;
    p.IqImbalanceUpperLimit = -25.0;
    std::vector<uint8_t> params = BytesOf(p), meas = MeasFor(p);
    ScopedDialogs host;
    SubModuleLink link;
    link.StepNumber = 1;
    Item().Item()->ExecuteTest(&link, params.data());  // derives the flags
    // Step 21's parts hold three values per result; the second (averaged) one is read. The neighbours fail both.
    std::vector<std::string> parts(15, "9");
    // The peak phase error of 0 passes and is the constant 1 in the expected pass count. Other
    // parts hold 9, which is above both negative limits, so reading a part beside 8 or 11 would
    // fail the cases that should pass and store a wrong value.
    parts[2] = "0";
    parts[8] = c.origin;
    parts[11] = c.iq;
    std::string answer;
    for (const std::string& part : parts) answer += (answer.empty() ? "" : ",") + part;
    EvaluateStep(Item(), link, 21, answer, params, meas);
    const M m = MeasOf(meas);
    EXPECT_EQ(m.OriginOffsetExecuted, c.originExec);
    EXPECT_EQ(m.IqImbalanceExecuted, c.iqExec);
    EXPECT_EQ(m.OriginOffsetPassed != 0, c.originPassed);
    EXPECT_EQ(m.IqImbalancePassed != 0, c.iqPassed);
    EXPECT_EQ(m.OriginOffset, c.originKept);
    EXPECT_EQ(m.IqImbalance, c.iqKept);
    EXPECT_EQ(link.PassedCount, 1 + c.originPassed + c.iqPassed);
    EXPECT_EQ(link.FailedCount, c.failed);
    EXPECT_EQ(link.NanCount, c.nan);
    EXPECT_TRUE(host->Log().empty());
    // The lines show the value as kept: a value without a number as none, never as a number, never green.
    RecordingCanvas canvas;
    Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 3);
    const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
    // Counts the lines that must say "NAN". The comparison with == works because the sentinel
    // equals itself; it would not for an IEEE NaN.
    const long unread = (c.originKept == kNone) + (c.iqKept == kNone);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "NAN"), unread) << ::testing::PrintToString(texts);
    for (const std::string& t : texts) EXPECT_EQ(t.find("0000000000"), std::string::npos) << t;
    for (const std::string& t : GreenTexts(canvas.surface.Calls())) EXPECT_NE(t, "NAN");
  }
}

// The power and phase error traces are read whole or not at all: one part short stops the item.
TEST(GsmSuite, TracesTakeTheirFullLength) {
  // A trace one part short must leave no half-filled curve behind. The answer counts down by 0.5,
  // so the last point is -333.5 for 668 parts and -293.5 for 588. The first point is 0 whether the
  // trace was read or not, so the last one and the executed flag tell the two apart.
  const struct {
    const char* name;
    uint32_t selected;
    int step, t, count;
    bool read;
  } cases[] = {
      {"power trace of 668 parts", kAvgPower | kPowerGraph, 20, kPowerTrace, 668, true},
      {"power trace of 667 parts", kAvgPower | kPowerGraph, 20, kPowerTrace, 667, false},
      {"phase error trace of 588 parts", kPeakPhaseError | kPhaseErrorGraph, 22, kPhaseErrorTrace, 588, true},
      {"phase error trace of 587 parts", kPeakPhaseError | kPhaseErrorGraph, 22, kPhaseErrorTrace, 587, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const P p = Params(c.selected);
    std::vector<uint8_t> params = BytesOf(p), meas = MeasFor(p);
    ScopedDialogs host;
    SubModuleLink link;
    link.StepNumber = 1;
    Item().Item()->ExecuteTest(&link, params.data());  // derives the flags
    std::string answer;
    for (int i = 0; i < c.count; ++i) answer += (i ? "," : "") + kav::Format("%.1f", -0.5 * i);
    EvaluateStep(Item(), link, c.step, answer, params, meas);
    const M m = MeasOf(meas);
    EXPECT_EQ(c.t == kPowerTrace ? m.PowerGraphExecuted : m.PhaseErrorGraphExecuted, c.read ? 1 : 0);
    const std::vector<double> trace = TraceOf(p, meas, c.t);
    EXPECT_EQ(trace.front(), 0.0);
    EXPECT_EQ(trace.back(), c.read ? -0.5 * (c.count - 1) : 0.0);
    EXPECT_EQ(host->Log().size(), c.read ? 0u : 1u);
  }
}

// A trace point the tester gave no number for is kept as none and breaks the curve, never drawn as a 0 it did not
// measure; a graph's subtitle names no reference power the tester did not give.
TEST(GsmSuite, TracePointsWithoutANumberBreakTheCurve) {
  // The graph takes its reference power from the average burst power of an earlier step, so each
  // case evaluates the power step before the trace step. The subtitle rounds to one decimal: 32.96
  // is shown as 33.0. The phase error graph names the same reference, though its trace comes from
  // the modulation measurement.
  const struct {
    const char* name;
    uint32_t selected;
    int powerStep, traceStep, t, count, part;
    const char* power;  // the average burst power of the power step (the power graph's reference)
    const char* subtitle;
  } cases[] = {
      {"power trace", kAvgPower | kPowerGraph, 19, 20, kPowerTrace, 668, 0, "ERR,33,x,0,x,MATC",
       "PCL: 5,  Channel: 62, Reference Power: NAN dBm"},
      {"power trace, a code for the power", kAvgPower | kPowerGraph, 19, 20, kPowerTrace, 668, 0,
       "9.91E37,33,x,0,x,MATC", "PCL: 5,  Channel: 62, Reference Power: NAN dBm"},
      {"power trace, a measured power", kAvgPower | kPowerGraph, 19, 20, kPowerTrace, 668, 0, "32.96,33,x,0,x,MATC",
       "PCL: 5,  Channel: 62, Reference Power: 33.0 dBm"},
      {"phase error trace", kAvgPower | kPeakPhaseError | kPhaseErrorGraph, 19, 22, kPhaseErrorTrace, 588, 1,
       "ERR,33,x,0,x,MATC", "PCL: 5,  Channel: 62, Reference Power: NAN dBm"},
  };
  const char* const unread[] = {"NAN", "ERR", "9.91E37", "-1e999"};  // points 1 to 4
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const P p = Params(c.selected);
    // The curve's segments, without and with the points the tester gave no number for.
    size_t lines[2] = {0, 0};
    // The same graph is drawn twice, first with a full curve and then with points 1 to 4 unread.
    // Both runs start from new blocks, so nothing of the first trace can stand in for a point the
    // second did not get.
    for (int withUnread = 0; withUnread < 2; ++withUnread) {
      std::vector<uint8_t> params = BytesOf(p), meas = MeasFor(p);
      ScopedDialogs host;
      SubModuleLink link;
      link.StepNumber = 1;
      Item().Item()->ExecuteTest(&link, params.data());  // derives the flags
      EvaluateStep(Item(), link, c.powerStep, c.power, params, meas);
      std::string answer;
      for (int i = 0; i < c.count; ++i)
        answer += (i ? "," : "") + (withUnread && i >= 1 && i <= 4 ? std::string(unread[i - 1]) : "-1.5");
      EvaluateStep(Item(), link, c.traceStep, answer, params, meas);
      const std::vector<double> trace = TraceOf(p, meas, c.t);
      for (int i = 1; i <= 4; ++i) EXPECT_EQ(trace[static_cast<size_t>(i)], withUnread ? kav::kNoNumber : -1.5) << i;
      EXPECT_EQ(trace[5], -1.5);
      RecordingCanvas canvas;
      Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), c.part);
      const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
      EXPECT_TRUE(Contains(texts, c.subtitle)) << ::testing::PrintToString(texts);
      // Counts the lines drawn in the pen colour 800000, which is the curve's own; grid and limit
      // lines in other colours do not enter the count.
      lines[withUnread] = LinesInPen(canvas.surface.Calls(), "800000");
    }
    // Points 1 to 4 take the five segments from point 0 to point 5 with them.
    EXPECT_EQ(lines[0], static_cast<size_t>(c.count - 1));
    // A full curve of n points has n - 1 segments. The four missing points take away 0-1, 1-2,
    // 2-3, 3-4 and 4-5, so n - 6 remain: 662 of 667 for the power trace and 582 of 587 for the
    // phase error.
    EXPECT_EQ(lines[1], static_cast<size_t>(c.count - 6));
  }
}

// The receiver: the rates of each mode, the confidence words, RX Qual and RX Lev at their limits, the report counter wait.
TEST(GsmSuite, ReceiverAnswers) {
  // The rates begin at part 1: two of them for BER, three for RFER and one for BBB. The confidence
  // word follows after two more parts, at 5, 6 and 4. So "0,0.21,0,0,x,x,FAIL" has two passing
  // rates, one failing rate and a failing word, which gives 2 passed and 2 failed. A BER answer of
  // five parts cannot hold its word and stops the item with nothing counted.
  const struct {
    const char* name;
    int32_t mode;
    bool confidence;
    int step;
    std::string answer;
    int passed, failed, nan;
    uint8_t confidenceExec;
    // 1 asks for the same step again and 0 lets the run go on. An answer with too few parts ends
    // the whole test.
    int stepResult;
  } cases[] = {
      {"BER with EPAS", kRxBer, true, 32, "0,0.2,0.0,x,x,EPAS", 3, 0, 0, 1, 0},
      {"RFER with FAIL", kRxRfer, true, 32, "0,0.21,0,0,x,x,FAIL", 2, 2, 0, 1, 0},
      {"BBB without confidence", kRxBbb, false, 32, "0,NAN", 0, 0, 1, 0, 0},
      // A rate the tester did not give is judged as the 0 %, the infinity or the code's number it reads as:
      // where that fails it fails, where it would pass it is invalid, never passed.
      {"BER and class Ib as texts are invalid", kRxBer, false, 32, "0,ERR,ERR", 0, 0, 2, 0, 0},
      {"RFER empty and -inf parts are invalid", kRxRfer, false, 32, "0,,-1e999,ERR", 0, 0, 3, 0, 0},
      {"RFER +inf and a no-value code fail, -9.9E37 is invalid", kRxRfer, false, 32, "0,1e999,9.91E37,-9.9E37", 0, 2,
       1, 0, 0},
      {"BBB as a text is invalid", kRxBbb, false, 32, "0,ERR", 0, 0, 1, 0, 0},
      {"unknown confidence word", kRxBbb, true, 32, "0,0.1,x,x,MAYBE", 1, 0, 1, 0xFF, 0},
      {"BER too short for its confidence word", kRxBer, true, 32, "0,0.1,0.1,x,x", 0, 0, 0, 0, StepToTestEnd},
      {"report counter 14 waits", kRxBer, false, 33, "14", 0, 0, 0, 0, 1},
      {"report counter 15 goes on", kRxBer, false, 33, "15", 0, 0, 0, 0, 0},
      {"RX Qual 1 passes", kRxBer, false, 34, "1", 1, 0, 0, 0, 0},
      {"RX Qual -1 fails", kRxBer, false, 34, "-1", 0, 1, 0, 0, 0},
      {"RX Lev 23 passes", kRxBer, false, 35, "23", 1, 0, 0, 0, 0},
      {"RX Lev 28 fails", kRxBer, false, 35, "28", 0, 1, 0, 0, 0},
      {"RX Qual as a text is invalid, never passed", kRxBer, false, 34, "ERR", 0, 0, 1, 0, 0},
      {"RX Lev as a text fails as 0", kRxBer, false, 35, "ERR", 0, 1, 0, 0, 0},
      {"RX Lev NAN", kRxBer, false, 35, "NAN", 0, 0, 1, 0, 0},
      // A number no 32-bit field holds stands above every limit, as an unsigned one would.
      {"RX Qual as a no-value code fails", kRxBer, false, 34, "9.91E37", 0, 1, 0, 0, 0},
      {"RX Lev +inf fails", kRxBer, false, 35, "1e999", 0, 1, 0, 0, 0},
      {"RX Lev -inf fails", kRxBer, false, 35, "-1e999", 0, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Params(kRxQual | kRxLev, c.mode);
    p.Confidence = c.confidence;
    std::vector<uint8_t> params = BytesOf(p), meas = MeasFor(p);
    M m{};
    // The base for the report wait. Counter 14 is two reports past it and waits, 15 is three past
    // it and goes on.
    m.MeasReportCounter = 12;
    std::memcpy(meas.data(), &m, sizeof m);
    ScopedDialogs host;
    SubModuleLink link;
    EvaluateStep(Item(), link, c.step, c.answer, params, meas);
    EXPECT_EQ(link.PassedCount, c.passed);
    EXPECT_EQ(link.FailedCount, c.failed);
    EXPECT_EQ(link.NanCount, c.nan);
    EXPECT_EQ(MeasOf(meas).ConfidenceExecuted, c.confidenceExec);
    EXPECT_EQ(link.StepResult, c.stepResult);
  }
  // Each rate is stored in its own field, and only the rates of the mode.
  // A rate the tester gave no number for is kept, and its line shows it, as none.
  constexpr double kNone = kav::kNoNumber;
  // The mode decides which parts are taken: class II from part 1 in all three modes, class Ib from
  // part 2 for BER and RFER, erased frames from part 3 for RFER alone. A BBB answer with a third
  // part must leave class Ib at 0, and a rate that the mode does not have adds no "NAN" line.
  const struct {
    int32_t mode;
    std::string answer;
    double classII, classIb, erased;
    long noneShown;
  } stored[] = {{kRxBer, "0,0.15,0.05", 0.15, 0.05, 0.0, 0},
                {kRxRfer, "0,0.15,0.05,0.25", 0.15, 0.05, 0.25, 0},
                {kRxBbb, "0,0.15,0.05", 0.15, 0.0, 0.0, 0},
                {kRxRfer, "0,ERR,-1e999,9.91E37", kNone, kNone, kNone, 3},
                {kRxBer, "0,1e999,,0", kNone, kNone, 0.0, 2},
                {kRxBbb, "0,NAN,0.05", kNone, 0.0, 0.0, 1}};
  for (const auto& c : stored) {
    SCOPED_TRACE(c.answer);
    std::vector<uint8_t> params = BytesOf(Params(kRxQual, c.mode)), meas = MeasFor(Params(kRxQual, c.mode));
    SubModuleLink link;
    EvaluateStep(Item(), link, 32, c.answer, params, meas);
    const M m = MeasOf(meas);
    EXPECT_EQ(m.BerClassII, c.classII);
    EXPECT_EQ(m.BerClassIb, c.classIb);
    EXPECT_EQ(m.BerErasedFrames, c.erased);
    const std::vector<std::string> texts = ReportTextsOfPart(params, meas, 7);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "NAN"), c.noneShown) << ::testing::PrintToString(texts);
    for (const std::string& t : texts) {
      EXPECT_EQ(t.find("inf"), std::string::npos) << t;
      EXPECT_EQ(t.find("0000000000"), std::string::npos) << t;
    }
  }
}

// A phone whose report counter stops rising holds the run for ten seconds at most; RX Qual and RX Lev are then
// invalid, and the next pass waits afresh.
TEST(GsmSuite, ReportWaitEndsAfterTenSeconds) {
  // Follows one link and one block through two passes. The base counter is 12, so the answer 14 is
  // too low in both and only the clock can end the first wait.
  P p = Params(kRxQual | kRxLev, kRxBer);
  std::vector<uint8_t> params = BytesOf(p), meas = MeasFor(p);
  M m{};
  m.MeasReportCounter = 12;
  std::memcpy(meas.data(), &m, sizeof m);
  ScopedDialogs host;
  ManualClock clock(1000);
  // The wait starts at 1000 ms. At 11000 exactly ten seconds have gone and the step still repeats;
  // at 11001 it gives up, and the next two steps count their results as invalid although the
  // answers 1 and 23 would pass. At 20000 a wait measured from the old start would be over at
  // once, so the repeat shows that a new one began. RX Lev stays 0xFF at the end because its step
  // is not run again.
  const struct {
    uint32_t now;
    int step;
    const char* answer;
    int stepResult, nan;
    uint8_t qualExec, levExec;
  } steps[] = {
      {1000, 33, "14", 1, 0, 0, 0},    // the wait starts
      {11000, 33, "14", 1, 0, 0, 0},   // ten seconds: still waiting
      {11001, 33, "14", 0, 0, 0, 0},   // past them: over
      {11001, 34, "1", 0, 1, 0xFF, 0},
      {11001, 35, "23", 0, 2, 0xFF, 0xFF},
      {20000, 33, "14", 1, 2, 0xFF, 0xFF},  // a new wait
      {20000, 33, "15", 0, 2, 0xFF, 0xFF},
      {20000, 34, "1", 0, 2, 1, 0xFF},
  };
  // Shared by the whole table, so the NAN count adds up from row to row. StepResult has to be
  // cleared before each row, as a leftover 1 would look like a new request to repeat.
  SubModuleLink link;
  for (const auto& s : steps) {
    SCOPED_TRACE(std::to_string(s.now) + " step " + std::to_string(s.step));
    clock.Set(s.now);
    link.StepResult = 0;
    EvaluateStep(Item(), link, s.step, s.answer, params, meas);
    EXPECT_EQ(link.StepResult, s.stepResult);
    EXPECT_EQ(link.NanCount, s.nan);
    EXPECT_EQ(MeasOf(meas).RxQualExecuted, s.qualExec);
    EXPECT_EQ(MeasOf(meas).RxLevExecuted, s.levExec);
  }
}

// ---------------------------------------------------------------- demo, report, graphs

// A demo run with the defaults: every result within its limits, counted passed once.
TEST(GsmSuite, DemoRunPassesEverything) {
  // The power and phase error graphs are left out. The limits for class Ib and erased frames are
  // raised to 1 %, so that passing the demo's rates does not hang on the defaults for these two.
  P p = Params(kAllTests & ~kPowerGraph & ~kPhaseErrorGraph, kRxRfer);
  p.BerClassIbUpperLimit = 1.0;
  p.BerErasedFramesUpperLimit = 1.0;
  SuiteRun r(p);
  r.h.SetDemo(true);
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  const M m = r.M();
  // Origin offset and IQ imbalance keep power and modulation apart: four power results, five of modulation;
  // RX Qual and RX Lev, two spectra, three rates and the confidence.
  EXPECT_EQ(r.h.Link().PassedCount, 4 + 5 + 2 + 2 + 3 + 1);
  EXPECT_EQ(r.h.Link().FailedCount, 0);
  EXPECT_GE(m.AvgBurstPower, p.AvgBurstPowerLowerLimit);
  EXPECT_LE(m.AvgBurstPower, p.AvgBurstPowerUpperLimit);
  EXPECT_EQ(m.SpectrumRefPower, 20.0);
  const std::vector<std::string> report = r.h.DrawReport();
  EXPECT_FALSE(report.empty());
  // A modulation spectrum of its own draws all eight variable points, over whatever the block held.
  P q = Params(kSpectrumModulation | kModulationGraph);
  std::vector<uint8_t> params = BytesOf(q), meas = MeasFor(q);
  // 5.0 lies outside the demo's range of -90 to 0, so a point that was not drawn is recognised.
  // After step 25 the lower eight must have moved into the range, while the upper eight, which
  // belong to the switching spectrum, must still be exactly 5.0.
  M held{};
  std::fill(std::begin(held.VarPoints), std::end(held.VarPoints), 5.0);
  std::memcpy(meas.data(), &held, sizeof held);
  SubModuleLink link;
  link.StepNumber = 1;
  Item().Item()->ExecuteTest(&link, params.data());  // derives the flags
  // Makes sure that the case is what it claims to be: with both spectra combined the variable
  // points would come at step 31 and step 25 would have nothing to draw.
  ASSERT_EQ(BlockAs<P>(params).SpectrumMeasActivated, 0);
  link.StepNumber = 25;
  Item().Item()->DemoResult(&link, params.data(), meas.data());
  const M drawn = MeasOf(meas);
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_GE(drawn.VarPoints[i], i < 8 ? -90.0 : 5.0) << i;
    EXPECT_LE(drawn.VarPoints[i], i < 8 ? 0.0 : 5.0) << i;
  }
}

TEST(GsmSuite, ReportParts) {
  // One block serves most of the parts checked here: 0 is the heading, 2 the power results, 5 the
  // switching spectrum, 6 the modulation spectrum and 7 the receiver. With offset bit 0 alone the
  // modulation part may show 0.1 MHz on both sides and the carrier, but not 0.2 MHz.
  P p = Params(kAvgPower | kRxQual | kSpectrumModulation | kModulationGraph, kRxRfer);
  p.Confidence = 1;
  p.SpectrumModOffsets = 0x1;
  p.BerFrames = 100;
  std::vector<uint8_t> params = BytesOf(p), meas = MeasFor(p);
  M m{};
  m.ModulationGraphExecuted = 1;
  m.ModulationExecuted = 1;
  m.SpectrumRefPower = 12.5;
  std::memcpy(meas.data(), &m, sizeof m);
  EXPECT_EQ(ReportTextsOfPart(params, meas, 0)[0],
            "GSM 900, Channel 62, PCL 5, Timeslot: 3, BS RF Level -85.0 dBm, Attenuation (In/Out) 1.5 dB / 2.5 dB, "
            "Meas. Slot: 3");
  const std::vector<std::string> power = ReportTextsOfPart(params, meas, 2);
  EXPECT_TRUE(Contains(power, "Average Power:"));
  EXPECT_TRUE(Contains(power, "10 Bursts"));
  const std::vector<std::string> spectrum = ReportTextsOfPart(params, meas, 6);
  EXPECT_TRUE(Contains(spectrum, "@ -0.1 MHz"));
  EXPECT_TRUE(Contains(spectrum, "@ 0 MHz"));
  EXPECT_TRUE(Contains(spectrum, "@ 0.1 MHz"));
  EXPECT_FALSE(Contains(spectrum, "@ 0.2 MHz"));
  // Each variable point shows its own value: the second pair, points 2 and 5 of each spectrum's eight.
  {
    P v = p;
    // Adding the switching trace makes the block longer, so this case gets its own from MeasFor.
    // Value i is -20.25 - i and thereby names its place: the second pair sits at 2 and 5, shown as
    // -22.25 and -25.25, and for switching at 10 and 13, shown as -30.25 and -33.25.
    v.SelectedTests |= kSpectrumSwitching | kSwitchingGraph;
    v.VarOffsetActive[1] = 1;
    M vm = m;
    vm.SwitchingGraphExecuted = vm.SwitchingExecuted = 1;
    for (size_t i = 0; i < 16; ++i) vm.VarPoints[i] = -20.25 - static_cast<double>(i);
    std::vector<uint8_t> vParams = BytesOf(v), vMeas = MeasFor(v);
    std::memcpy(vMeas.data(), &vm, sizeof vm);
    const std::vector<std::string> mod = ReportTextsOfPart(vParams, vMeas, 6), swit = ReportTextsOfPart(vParams, vMeas, 5);
    EXPECT_TRUE(Contains(mod, "-22.25 dBm"));
    EXPECT_TRUE(Contains(mod, "-25.25 dBm"));
    EXPECT_TRUE(Contains(swit, "-30.25 dBm"));
    EXPECT_TRUE(Contains(swit, "-33.25 dBm"));
  }
  const std::vector<std::string> rx = ReportTextsOfPart(params, meas, 7);
  EXPECT_TRUE(Contains(rx, "FER  100 Frames"));
  EXPECT_FALSE(Contains(rx, "for limit 0.20 : Early"));
  // The confidence line names its limit when the rate ended early.
  {
    // Only the early flag changes, so the limit named in the confidence line can come from nowhere
    // else. 0.20 is the class II limit of the defaults.
    M early = m;
    early.ConfidenceEarly = 1;
    std::vector<uint8_t> earlyMeas = meas;
    std::memcpy(earlyMeas.data(), &early, sizeof early);
    EXPECT_TRUE(Contains(ReportTextsOfPart(params, earlyMeas, 7), "for limit 0.20 : Early"));
  }
  RecordingCanvas canvas;
  // For results a true return means that the part exists: 7 is the last one and 8 is refused. The
  // graphs answer the other way round, with true at their end.
  EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 7));
  EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 8));
  // Multislot headings show no PCL, slot or level; a band outside the five shows none.
  p.MultiSlotActive = 1;
  // Neither change touches the selection, so the measurement block made before still fits. The
  // measured slot and the channel stay in the multislot heading, while PCL, timeslot and level are
  // replaced by dashes.
  p.Network = 7;
  EXPECT_EQ(ReportTextsOfPart(BytesOf(p), meas, 0)[0],
            "GSM ---, Channel 62, PCL ---, Timeslot: ---, BS RF Level --- dBm, Attenuation (In/Out) 1.5 dB / 2.5 dB, "
            "Meas. Slot: 3");
}

// The template's levels by band class, power and level number; A and B fall back to their floors without a power.
TEST(GsmSuite, PowerTemplateLevels) {
  // At 5 dBm in the low band A is max(-36 - 5, -59) = -41, B is max(-54 - 5, -59) = -59 and C is
  // max(-17 - 5, -30) = -22. In the high band at -10 dBm A and B are -48 + 10 = -38 and C is -20 +
  // 10 = -10. D depends on the level number alone: it steps from -6 through -4 and -2 to -1,
  // starting at 16 in the low band and 11 in the high one. A packet call with Gamma 3 gives n = 2
  // - 3 = -1, well below that.
  const struct {
    const char* name;
    bool high, measured;
    double power;
    int n;
    double a, b, c, d;
  } cases[] = {
      {"GSM900 PCL 5 at 33 dBm", false, true, 33.0, 5, -59, -59, -30, -6},
      {"GSM900 PCL 5 at 5 dBm", false, true, 5.0, 5, -41, -59, -22, -6},
      {"GSM900 PCL 16", false, true, 33.0, 16, -59, -59, -30, -4},
      {"GSM900 PCL 17", false, true, 33.0, 17, -59, -59, -30, -2},
      {"GSM900 PCL 18", false, true, 33.0, 18, -59, -59, -30, -1},
      {"GSM1800 PCL 11", true, true, 30.0, 11, -48, -48, -30, -4},
      {"GSM1800 packet data, Gamma 3 (n = -1)", true, true, 30.0, -1, -48, -48, -30, -6},
      {"GSM1800 at -10 dBm", true, true, -10.0, 0, -38, -38, -10, -6},
      {"no power measured, low band", false, false, 0.0, 5, -59, -59, -30, -6},
      {"no power measured, high band", true, false, 0.0, 12, -48, -48, -30, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TemplateLevels t = TemplateOf(c.high, c.measured, c.power, c.n);
    EXPECT_EQ(t.a, c.a);
    EXPECT_EQ(t.b, c.b);
    EXPECT_EQ(t.c, c.c);
    EXPECT_EQ(t.d, c.d);
  }
  // The mask is the one shared by the GSM items, reached through this namespace. Checking one
  // power here shows that the shared name gives the values this item draws.
  const ModulationMask mask = ModulationMaskOf(10.0);
  EXPECT_EQ(mask.a, 0.5);
  EXPECT_EQ(mask.b, -30.0);
  EXPECT_EQ(mask.c, -33.0);
  EXPECT_EQ(mask.d, -46.0);
  EXPECT_EQ(mask.e, -60.0);
}

TEST(GsmSuite, SwitchingLimitsByBandAndPcl) {
  // The low bands 0 to 2 are expected to share one table, so their PCL rows are spread over the
  // three. At 400 kHz the limit tightens by 2 dB for each PCL from -13 at PCL 2 to -23 at PCL 7
  // and then stays. In the high bands PCL 29 to 31 are no weaker levels than 15: for GSM1800 29
  // gives -16, wider than the -22 of PCL 0. GSM1900 differs, with the tightest row at 29 and -19
  // at 30.
  const struct {
    int32_t network;
    uint32_t pcl;
    double at400, at600, at1200, at1800;
  } cases[] = {
      {2, 0, -13, -21, -21, -24}, {0, 5, -19, -21, -21, -24}, {1, 10, -23, -26, -31, -34}, {2, 11, -23, -26, -32, -36},
      {3, 0, -22, -24, -24, -27}, {4, 4, -23, -26, -31, -35}, {3, 29, -16, -21, -21, -24}, {4, 29, -23, -26, -32, -36},
      {3, 30, -18, -21, -21, -24}, {4, 30, -19, -22, -22, -25}, {4, 31, -20, -22, -22, -25}, {3, 15, -23, -26, -32, -36},
      {0, 3, -15, -21, -21, -24}, {1, 4, -17, -21, -21, -24}, {2, 6, -21, -23, -23, -26}, {0, 7, -23, -25, -25, -28},
      {1, 8, -23, -26, -27, -30}, {2, 9, -23, -26, -29, -32}, {3, 1, -23, -25, -26, -29}, {4, 2, -23, -26, -28, -31},
      {3, 3, -23, -26, -30, -33}, {0, 1, -13, -21, -21, -24}, {1, 2, -13, -21, -21, -24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.network << " PCL " << c.pcl);
    const SwitchingLimits l = SwitchingLimitsOf(c.network, c.pcl);
    EXPECT_EQ(l.at400, c.at400);
    EXPECT_EQ(l.at600, c.at600);
    EXPECT_EQ(l.at1200, c.at1200);
    EXPECT_EQ(l.at1800, c.at1800);
  }
}

// Graphs: only part 3 ends them; nothing is drawn without a trace bit.
TEST(GsmSuite, GraphsEndAtPartThree) {
  // The measurement block is all zeros, with no graph marked as executed. Text still appears for
  // the full selection, so it is the selected bits that decide whether a graph is drawn.
  for (uint32_t selected : {0u, static_cast<uint32_t>(kAllTests)}) {
    SCOPED_TRACE(selected);
    const P p = Params(selected);
    std::vector<uint8_t> params = BytesOf(p), meas = MeasFor(p);
    RecordingCanvas canvas;
    for (int part = 0; part < 3; ++part)
      EXPECT_FALSE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), part));
    EXPECT_TRUE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 3));
    EXPECT_EQ(ReportTexts(canvas.surface.Calls()).empty(), selected == 0);
  }
}

// ---------------------------------------------------------------- dialog

TEST(GsmSuite, DialogKeepsTheBlockOnCancelAndRebuildsTheBitsOnOk) {
  // Bit 31 belongs to no test. It must survive a cancel, because the block is then unchanged byte
  // for byte, and vanish on OK, because the bits are built anew from the check boxes.
  P p = Params(kAllTests | 0x80000000u);
  p.IqImbalanceUpperLimit = 0.0;
  const std::vector<uint8_t> before = BytesOf(p);
  {
    std::vector<uint8_t> block = before;
    ScopedDialogs host;
    // Handlers are used up in the order in which dialogs open. The main dialog is first, and its
    // buttons 9042 and 9043 open the two limits dialogs, served by the second and third handler
    // while this one is still running. Both are confirmed with OK, yet the cancel at the end has
    // to discard their edits too. Choosing band 3 also puts that band's channel 740 into the
    // channel field.
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      s.Select(9000, 3);
      EXPECT_EQ(s.GetText(9004), "740");
      s.Click(9042);
      s.Click(9043);
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      s.SetText(9027, "40");
      s.Click(kav::IDOK);
      return s.Result();
    });
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      s.SetCheck(9042, true);
      s.Click(kav::IDOK);
      return s.Result();
    });
    Item().Item()->ConfigureTest(block.data());
    EXPECT_EQ(block, before);
  }
  std::vector<uint8_t> block = before;
  ScopedDialogs host;
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(block.data());
  const P after = BlockAs<P>(block);
  // An IQ imbalance limit of 0 clears that dialog flag, while the origin offset with its default
  // limit sets its own. The test bits do not follow these flags: both measurements remain
  // selected.
  EXPECT_EQ(after.SelectedTests, static_cast<uint32_t>(kAllTests));
  EXPECT_EQ(after.IqImbalanceSelected, 0);
  EXPECT_EQ(after.OriginOffsetSelected, 1);
}

// Both limits dialogs open in either language; a description keeps its terminator.
TEST(GsmSuite, LimitsDialogsAndDescription) {
  for (int language : {kav::LangEnglish, kav::LangGerman}) {
    SCOPED_TRACE(language);
    ScopedLanguage scoped(language);
    std::vector<uint8_t> block = BytesOf(Params(kAllTests));
    // Collects the dialog numbers in the order of opening. The handlers keep a reference to it and
    // run inside ConfigureTest, so it has to be declared out here.
    std::vector<int> opened;
    ScopedDialogs host;
    host->QueueDialog([&opened](kav::dlg::DialogSession& s) {
      opened.push_back(s.Model().DialogId());
      // 45 characters are more than the 40-byte field can take. 39 of them remain and the last
      // byte is the terminator; without it, reading the text would run on into the fields behind
      // it.
      s.SetText(9019, std::string(45, 'd'));
      s.Click(9042);
      s.Click(9043);
      s.Click(kav::IDOK);
      return s.Result();
    });
    for (int i = 0; i < 2; ++i)
      host->QueueDialog([&opened](kav::dlg::DialogSession& s) {
        opened.push_back(s.Model().DialogId());
        if (s.Model().DialogId() == 9002) s.SetCheck(9042, true);
        s.Click(kav::IDOK);
        return s.Result();
      });
    Item().Item()->ConfigureTest(block.data());
    EXPECT_EQ(opened, (std::vector<int>{9000, 9001, 9002}));
    const P after = BlockAs<P>(block);
    EXPECT_EQ(after.VarOffsetActive[0], 1);
    EXPECT_EQ(after.Description[sizeof after.Description - 1], '\0');
    EXPECT_EQ(std::string(after.Description), std::string(39, 'd'));
  }
}

// Both losses take -40.0 to 50.0 dB: a value beyond either bound keeps the dialog open with the standard
// message on that edit, and the block keeps its losses.
TEST(GsmSuite, AttenuationEditsTakeMinus40To50Db) {
  // Control 9020 is the input loss and 9021 the output loss. Both bounds belong to the range, and
  // values 0.1 beyond them show that the check works on the typed decimal and not on a rounded
  // number.
  const struct {
    const char* name;
    int id;
    const char* text;
    bool taken;
  } cases[] = {
      {"input at the upper bound", 9020, "50", true},   {"input above it", 9020, "150", false},
      {"input 0.1 above it", 9020, "50.1", false},      {"input at the lower bound", 9020, "-40", true},
      {"input below it", 9020, "-40.1", false},         {"output at the upper bound", 9021, "50", true},
      {"output above it", 9021, "150", false},          {"output at the lower bound", 9021, "-40", true},
      {"output below it", 9021, "-40.1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Params(kAllTests);
    p.AttenuationIn = 1.5;
    p.AttenuationOut = 2.5;
    std::vector<uint8_t> block = BytesOf(p);
    ScopedDialogs host;
    host->QueueDialog([&c](kav::dlg::DialogSession& s) {
      s.SetText(c.id, c.text);
      s.Click(kav::IDOK);
      // A value that was taken has closed the dialog, and nothing more is to be done. Otherwise
      // the message and the focus are checked, and Cancel is needed to close the dialog, as
      // ConfigureTest would not return before that. A value beyond the bounds that was taken after
      // all skips these checks but is caught by the losses compared below.
      if (s.Ended()) return s.Result();
      EXPECT_EQ(s.LastError(), "Please enter a number between -40 and 50.");
      EXPECT_EQ(s.Focus(), c.id);
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    Item().Item()->ConfigureTest(block.data());
    const P after = BlockAs<P>(block);
    const double typed = std::stod(c.text);
    // Each line also proves that the other loss was left alone: typing 50 into the input field
    // must keep the output at 2.5, and the other way round.
    EXPECT_EQ(after.AttenuationIn, c.taken && c.id == 9020 ? typed : 1.5);
    EXPECT_EQ(after.AttenuationOut, c.taken && c.id == 9021 ? typed : 2.5);
  }
}

// The check itself is shared between the GSM items. This item adds its own block, with all tests
// selected, and the way to leave its main dialog, which is Cancel.
TEST(GsmSuite, AttenuationEditsFollowThePhoneTable) {
  ExpectAttenuationEditsFollowThePhoneTable(BytesOf(Params(kAllTests)), [](kav::dlg::DialogSession& s) { s.Click(kav::IDCANCEL); });
}

}  // namespace
