// "WCDMA Fading Tavex" through the item harness: keys, the run's commands and answers, its stops, demo, report and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../common/FadingTest.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "WcdmaFadingBlocks.h"
#include "kav/DialogModel.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"

namespace {

using namespace kav::test;
using namespace kav::test::fading;
using wcdmafading::FadingMeas;
using wcdmafading::FadingParams;

constexpr int kWcdma = 5;

// Starts from the item's own defaults and gives the two cable losses different values, so that a
// swap shows in the commands: 1.5 belongs to OUTP2, 0.5 to INP2. Test 7 is the lowest number for
// which Script expects the fading simulator.
FadingParams Params(int test = 7) {
  FadingParams p = DefaultsAs<FadingParams>(Item());
  p.TestNumber = test;
  p.DownlinkCableLoss = 1.5;
  p.UplinkCableLoss = 0.5;
  return p;
}

// The group number goes in front: W("INIT:RXQ:BER") expects "5;INIT:RXQ:BER". The empty default
// answer serves commands that ask nothing.
Exchange W(const std::string& command, std::string answer = {}) {
  return Tester(std::to_string(kWcdma) + ";" + command, std::move(answer));
}

// What the item sends for the defaults with test `test`, as far as the answers let it go.
struct Answers {
  // Answers to the two "SIGN:STAT?" queries; any text but "CEST" ends the script at that point.
  std::string call0 = "CEST", call10 = "CEST";
  // One answer per poll, in order. The list must not be empty, since Script looks at its last
  // entry to decide whether a result is fetched.
  std::vector<std::string> states = {"RDY"};
  std::string result;
  // Has to equal the TransmittedBlocks of the parameters under test, because it is written into
  // the expected TBL command.
  int32_t blocks = 2000;
};
// Builds the expected exchanges in sending order and returns early where the item should stop, so
// comparing them with the sent commands also catches commands sent after a stop. The values
// written out as text assume the block from Params.
std::vector<Exchange> Script(int test, bool calibrate, const Answers& a) {
  std::vector<Exchange> s = {W("CONF:IQIF:RXTX BYP"), W("SOUR:CORR:LOSS:OUTP2 1.500000"),
                             W("SOUR:CORR:LOSS:INP2 0.500000"), W("SIGN:STAT?", a.call0)};
  if (a.call0 != "CEST") return s;
  // The output power is the noise level plus Ior/Ioc: -60.0 + 9.6 = -50.4 dBm. The unit is
  // switched to HZ just for the channel query and then back to CH: channel 10562 at 0.2 MHz a step
  // is 2112.4 MHz, answered as 2112400000.
  s = s + std::vector<Exchange>{W("CONF:BSS:LREF OPOW"), W("CONF:BSS:OPOW -50.400000"),
                                W("CONF:BSS:PHYS:LEV:DPDC -14.9"), W(" CONF:RXQ:BER:CURR:LIM:ASYM:UPP:VAL 0.1, 1.0, 1.0"),
                                W("CONF:RXQ:BER:CONT:REP SING,NONE,NONE"), W("CONF:RXQ:BER:CONT:TBL " + std::to_string(a.blocks)),
                                W("CONF:BSS:DCH:TYPE RMC"), W("CONF:BSS:DCH:RMC:TYPE RMC12"),
                                W("UNIT:BSS:CHAN CH"), W("CONF:BSS:CHAN 10562"), W("UNIT:BSS:CHAN HZ"),
                                W("CONF:BSS:CHAN?", "2112400000"), W("UNIT:BSS:CHAN CH"),
                                Gen("BBIN:STAT ON"), Gen("FSIM:ILOS:MODE NORM")};
  // Tests below 7 leave these four commands out. The simulator's frequency is the tester's answer
  // in Hz, so the channel query has to come first.
  if (test >= 7)
    s = s + std::vector<Exchange>{Gen("FSIM ON"), Gen("FSIM:STAN G3UEC1"), Gen("FSIM:FREQ 2112400000.000000"),
                                  Gen("FSIM:SDES BB")};
  s = s + std::vector<Exchange>{Gen("AWGN:STAT ON"), Gen("AWGN:POW:RMOD NOIS"), Gen("AWGN:BWID:RAT 1.5"),
                                Gen("AWGN:POW:NOIS -60.000000"), Gen("AWGN:CNR 9.600000"),
                                W("CONF:IQIF:RXTX FPAT;*OPC?", "1")};
  // With calibration on, the input level is adjusted before the queries below read it; "*OPC?"
  // answers once the adjustment is complete.
  if (calibrate) s.push_back(Gen("BBIN:ALEV:EXEC;*OPC?", "1"));
  // Crest factor 12.5 and peak 7.5 give the input's RMS -5.0; with the generator's -3.0 and the
  // cable's 1.5 the output correction is 1.5 + 3.0 - 5.0 + 3.0.
  s = s + std::vector<Exchange>{Gen("BBIN:CFAC?", "12.5"), Gen("BBIN:POW:PEAK?", "7.5"), Gen("BB:POW:RMS?", "-3.0"),
                                W("SOUR:CORR:LOSS:OUTP2 2.500000"), W("SOUR:CORR:LOSS:INP2 0.500000"),
                                W("SIGN:STAT?", a.call10)};
  // The call is checked again after the generator set-up. If it was lost meanwhile, no measurement
  // starts, though the levels read before are already stored.
  if (a.call10 != "CEST") return s;
  s.push_back(W("INIT:RXQ:BER"));
  for (const auto& state : a.states) s.push_back(W("FETC:RXQ:BER:STAT?", state));
  // A list ending in "RUN" stands for a run cut by the time bound, one ending in "ERR" for a
  // failed measurement; in neither case is the BLER fetched.
  if (a.states.back() == "RUN" || a.states.back() == "ERR") return s;
  s.push_back(W("FETC:RXQ:BER?", a.result));
  return s;
}

// The call set-up leaves another group current: the item chooses the WCDMA group itself.
struct WcdmaRun : FadingRun {
  explicit WcdmaRun(const FadingParams& p)
      : FadingRun("WCDMA Call Setup",
                  [](SubModuleLink& l) {
                    l.SecAddressTable[SecAddrWCDMASig] = kWcdma;
                    // Has to differ from kWcdma: were it 5 too, an item that did not switch groups
                    // would still send the right prefixes.
                    l.CurrentSecAddress = 3;
                  },
                  BytesOf(p)) {}
};

TEST(WcdmaFading, SizesDefaultsAndKeysInOrder) {
  EXPECT_EQ(Item().Name(), "WCDMA Fading Tavex");
  std::vector<uint8_t> bytes = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 256);
  EXPECT_EQ(Item().Item()->GetMeasDataSize(bytes.data()), 16);
  const StoredValues saved = SavedParams(Item(), bytes);
  // The keys follow the field order of FadingParams, and the reserved bytes have none. Some keys
  // read unlike their field: "Block_Error_Rate" holds the place of DemoBlerBound,
  // "External_Input_Attenuation" that of UplinkCableLoss.
  EXPECT_EQ(saved.tags,
            (std::vector<std::string>{
                "IDD_Type", "Test_Number", "AWGN_Level", "Dedicated_Packet_Channel", "BLER_Limit",
                "Signal_to_Noise_Ratio", "Transmitted_Blocks", "Not_A_Number", "Block_Error_Rate", "Name",
                "Information_Data_Rate", "Information_Data_Command", "RF_Channel", "Band_Selection", "RF_Frequency",
                "External_Input_Attenuation", "Description", "Insertion_Loss", "Crest_Factor",
                "Baseband_Input_RMS_Level", "Baseband_Input_Crest_Factor", "Baseband_RMS_Level",
                "Baseband_Input_Calibration_Flag", "Dorn_Downlink_Cable_Loss", "User_Defined_Parameters_Flag",
                "Old_Information_Data_Command"}));
  const FadingParams d = BlockAs<FadingParams>(bytes);
  EXPECT_EQ(d.AwgnLevel, -60.0);
  EXPECT_EQ(d.DpchEcIor, -14.9);
  EXPECT_EQ(d.IorIoc, 9.6);
  EXPECT_EQ(d.TransmittedBlocks, 2000);
  EXPECT_EQ(d.RfChannel, 10562);
  EXPECT_EQ(d.RfFrequency, 2112.4);
  EXPECT_STREQ(d.DataRate, "12.2");
  EXPECT_STREQ(d.DataCommand, "RMC12");
  // The default description is no description, also after a store and load.
  SetParams(Item(), bytes, {{"Name", "Fading run"}, {"User Defined Parameters Flag", "1"}});
  EXPECT_EQ(Item().Item()->GetDescription(bytes.data()), nullptr);
  const FadingParams loaded = BlockAs<FadingParams>(bytes);
  EXPECT_STREQ(loaded.Name, "Fading run");
  // Run state and stored-only fields survive new defaults.
  Item().Item()->LoadDefaults(bytes.data());
  // LoadDefaults gets a block already in use here, so it may not simply overwrite all 256 bytes:
  // the name and the user-defined mark have to stay.
  EXPECT_STREQ(BlockAs<FadingParams>(bytes).Name, "Fading run");
  EXPECT_EQ(BlockAs<FadingParams>(bytes).UserDefined, 1);
  const StoredValues meas = SavedMeas(Item(), bytes, BytesOf(FadingMeas{}));
  EXPECT_EQ(meas.tags, (std::vector<std::string>{"BLER", "BLER_Passed", "BLER_Executed"}));
}

TEST(WcdmaFading, RunsTheFadingChainAndJudgesTheBler) {
  const struct {
    const char* name;
    int test;
    bool calibrate;
    Answers answers;
    // Totals of the link after the run. A stopped run counts in neither. A reading such as
    // "-1e999", which would lie under the limit but is rejected, counts in neither and goes to
    // nanCount instead.
    int passed, failed;
    // The executed byte is 0 for a stopped run, 1 for a judged value and 0xFF for an invalid one.
    // In these rows nanFlag is set by the literal "NAN" alone, not by other unreadable answers.
    uint8_t passedByte, executed, nanFlag;
    double bler;
    std::vector<std::string> messages;
    // 13 is a complete run; 0 and 10 are the two call checks, 12 is the measurement poll.
    int lastStep;
    int nanCount = 0;
  } cases[] = {
      {"StaticTestAtTheLimitPasses", 0, false, {"CEST", "CEST", {"RDY"}, "0,1.0,2000"}, 1, 0, 1, 1, 0, 1.0, {}, 13},
      {"FadingTestWithCalibration", 7, true, {"CEST", "CEST", {"RDY"}, "0,0.4,2000"}, 1, 0, 1, 1, 0, 0.4, {}, 13},
      {"AboveTheLimitFails", 7, false, {"CEST", "CEST", {"RDY"}, "0,1.01,2000"}, 0, 1, 0, 1, 0, 1.01, {}, 13},
      {"NanIsInvalidAndFails", 7, false, {"CEST", "CEST", {"RDY"}, "0,NAN,2000"}, 0, 1, 0, 0xFF, 1, kav::kNoNumber, {},
       13},
      {"AnAnswerWithoutTheBlerIsInvalid", 7, false, {"CEST", "CEST", {"RDY"}, "0.5"}, 0, 1, 0, 0xFF, 0, kav::kNoNumber, {},
       13},
      // A text where the BLER belongs reads as 0, which the limit would pass: invalid, not passed.
      {"TextBlerIsInvalidNotPassed", 7, false, {"CEST", "CEST", {"RDY"}, "0,ERR,2000"}, 0, 0, 0, 0xFF, 0, kav::kNoNumber, {},
       13, 1},
      // Values without a reading are judged as they read, but kept as no number, never as the number they read as.
      {"OutOfRangeBlerIsInvalidNotPassed", 7, false, {"CEST", "CEST", {"RDY"}, "0,-1e999,2000"}, 0, 0, 0, 0xFF, 0,
       kav::kNoNumber, {}, 13, 1},
      {"InfiniteBlerFails", 7, false, {"CEST", "CEST", {"RDY"}, "0,1e999,2000"}, 0, 1, 0, 1, 0, kav::kNoNumber, {},
       13},
      {"ScpiCodeBlerFails", 7, false, {"CEST", "CEST", {"RDY"}, "0,9.91E37,2000"}, 0, 1, 0, 1, 0, kav::kNoNumber, {},
       13},
      {"ScpiMinusInfinityBlerIsInvalid", 7, false, {"CEST", "CEST", {"RDY"}, "0,-9.9E37,2000"}, 0, 0, 0, 0xFF, 0,
       kav::kNoNumber, {}, 13, 1},
      {"PollsWhileTheMeasurementRuns", 7, false, {"CEST", "CEST", {"RUN", "RUN", "RDY"}, "0,0.2"}, 1, 0, 1,
       1, 0, 0.2, {}, 13},
      {"NoCallAtTheStart", 7, false, {"PEST", "CEST", {"RDY"}, ""}, 0, 0, 0, 0, 0, 0.0, {kNotInCall}, 0},
      {"CallLostBeforeTheMeasurement", 7, false, {"CEST", "IDLE", {"RDY"}, ""}, 0, 0, 0, 0, 0, 0.0, {kNotInCall}, 10},
      {"MeasurementError", 7, false, {"CEST", "CEST", {"RUN", "ERR"}, ""}, 0, 0, 0, 0, 0, 0.0, {kNotInCall}, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WcdmaRun r(Params(c.test));
    FadingParams p = Params(c.test);
    p.Calibration = c.calibrate ? 1 : 0;
    r.h.Params(r.item) = BytesOf(p);
    const std::vector<Exchange> script = Script(c.test, c.calibrate, c.answers);
    r.h.Expect(script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(SentCommands(r.h, Item().Name()), CommandsIn(script));
    // A stop ends the item, not the sequence: "Test End" is still reached after a lost call.
    EXPECT_EQ(r.h.ItemsRun().back(), "Test End");
    EXPECT_EQ(r.Messages(), c.messages);
    const StepRecord& last = LastStepOf(r.h, Item().Name());
    EXPECT_EQ(last.stepNumber, c.lastStep);
    EXPECT_TRUE(last.itemDone);
    EXPECT_EQ(last.stepResult, c.messages.empty() ? 0 : 4);
    EXPECT_EQ(r.h.Link().PassedCount, c.passed);
    EXPECT_EQ(r.h.Link().FailedCount, c.failed);
    EXPECT_EQ(r.h.Link().NanCount, c.nanCount);
    const auto m = BlockAs<FadingMeas>(r.h.Meas(r.item));
    EXPECT_EQ(m.Passed, c.passedByte);
    EXPECT_EQ(m.Executed, c.executed);
    // EXPECT_DOUBLE_EQ fails for a NaN even against itself, so kNoNumber has to be a value that
    // compares equal to itself.
    EXPECT_DOUBLE_EQ(m.Bler, c.bler);
    const auto after = BlockAs<FadingParams>(r.h.Params(r.item));
    EXPECT_EQ(after.NotANumber, c.nanFlag);
    EXPECT_EQ(r.hides, c.lastStep == 13 ? 1 : 0);
    // From step 10 on the read-backs are stored. The input RMS is peak minus crest factor: 7.5 -
    // 12.5 = -5.0. A run stopped at step 0 has asked for none of them.
    if (c.lastStep >= 10) {
      EXPECT_EQ(after.RfFrequency, 2112400000.0);
      EXPECT_EQ(after.BasebandInputCrest, 12.5);
      EXPECT_EQ(after.BasebandInputRms, -5.0);
      EXPECT_EQ(after.BasebandRms, -3.0);
    }
    // Each "RUN" repeats step 12 with result 1 and a delay of 1000 ms, while the closing state
    // does not: "RUN", "RUN", "RDY" gives 2 polls. Rows that stop before the measurement keep a
    // single state and so expect 0.
    int polls = 0;
    for (const auto& step : r.h.Steps())
      if (step.itemName == Item().Name() && step.stepNumber == 12 && step.stepResult == 1) {
        ++polls;
        EXPECT_EQ(step.stepDelay, 1000);
      }
    EXPECT_EQ(polls, static_cast<int>(c.answers.states.size()) - 1);
  }
}

// What the tester and generator report back (the carrier frequency, the baseband levels) is kept as a stored
// number reads: a "NAN" or a text is 0, never a NaN that would travel on into the cable-loss command.
TEST(WcdmaFading, ReadBacksKeepNoNaN) {
  const struct {
    int step;
    // The last entry is the newest answer and the one that counts: {"x", "12.5"} reads as 12.5. An
    // empty list stands for no answer, which is kept as 0.
    std::vector<std::string> answers;  // the tester's on step 2, the generator's otherwise
    double FadingParams::*field;
    double expected;
  } cases[] = {
      {2, {"2112400000"}, &FadingParams::RfFrequency, 2112400000.0},
      {2, {"NAN"}, &FadingParams::RfFrequency, 0.0},
      {7, {"x", "12.5"}, &FadingParams::BasebandInputCrest, 12.5},
      {7, {"NAN"}, &FadingParams::BasebandInputCrest, 0.0},
      {9, {"-3.0"}, &FadingParams::BasebandRms, -3.0},
      {9, {"nan"}, &FadingParams::BasebandRms, 0.0},
      {9, {"ERR"}, &FadingParams::BasebandRms, 0.0},
      {9, {}, &FadingParams::BasebandRms, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.step << " " << testing::PrintToString(c.answers));
    FadingParams p = Params(7);
    // A value that no row expects, so an expected 0.0 proves that the field was written and not
    // left alone.
    p.*c.field = 99.0;
    FadingMeas m{};
    SubModuleLink link;
    link.StepNumber = c.step;
    // The answer count is kept apart from the list, so both have to be filled for the same
    // channel.
    auto& answers = c.step == 2 ? link.TesterAnswers : link.Aux1Answers;
    for (const auto& a : c.answers) answers.push_back(a);
    (c.step == 2 ? link.TesterAnswerCount : link.Aux1AnswerCount) = static_cast<int32_t>(c.answers.size());
    Item().Item()->EvaluateResult(&link, &p, &m);
    EXPECT_EQ(p.*c.field, c.expected);
  }
}

// No notice asks the operator for anything while the measurement runs: "RUN" is asked again a second later
// up to the bound of its configured length (from the first repeat): the silent bound (600 s) and twice the
// transport blocks at 20 ms, then the item stops with its own text. A long measurement is never cut.
TEST(WcdmaFading, TheRunningMeasurementEndsAtTheBoundOfItsLength) {
  // The bound in ms is 600000 + 2 * 20 * blocks, counted from the first tick: 2000 blocks give
  // 680000, so 681000 is still allowed after a start at 1000. 50000 blocks give 2600000. With -5
  // blocks the bound stays at 600000 instead of shrinking to 599800.
  const struct {
    const char* name;
    int32_t blocks;
    // The first tick starts the time and the second is judged against it.
    std::vector<uint32_t> ticks;  // one per "RUN"
    std::vector<std::string> states;
    bool stops;
  } cases[] = {
      {"2000 blocks: at the bound the poll goes on", 2000, {1000, 681000}, {"RUN", "RUN", "RDY"}, false},
      {"2000 blocks: 1 ms over stops", 2000, {1000, 681001}, {"RUN", "RUN"}, true},
      {"50000 blocks: 1000 s of a long measurement go on", 50000, {1000, 1001000}, {"RUN", "RUN", "RDY"}, false},
      {"50000 blocks: at the bound the poll goes on", 50000, {1000, 2601000}, {"RUN", "RUN", "RDY"}, false},
      {"50000 blocks: 1 ms over stops", 50000, {1000, 2601001}, {"RUN", "RUN"}, true},
      {"a count below 0 from a file: the silent bound", -5, {1000, 601000}, {"RUN", "RUN", "RDY"}, false},
      {"a count below 0 from a file: 1 ms over stops", -5, {1000, 601001}, {"RUN", "RUN"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock(c.ticks);
    FadingParams p = Params(7);
    p.TransmittedBlocks = c.blocks;
    WcdmaRun r(p);
    // The count goes into the TBL command as stored, so -5 is expected there too; only the bound
    // treats it as 0.
    const std::vector<Exchange> script = Script(7, false, {"CEST", "CEST", c.states, "0,0.2", c.blocks});
    r.h.Expect(script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.Messages(),
              c.stops ? std::vector<std::string>{"The measurement did not finish within the time limit !"}
                      : std::vector<std::string>{});
    const StepRecord& last = LastStepOf(r.h, Item().Name());
    // A stopped run ends in the poll step itself, before any judgement, so its passed count stays
    // 0.
    EXPECT_EQ(last.stepNumber, c.stops ? 12 : 13);
    EXPECT_EQ(last.stepResult, c.stops ? 4 : 0);
    EXPECT_EQ(r.h.Link().PassedCount, c.stops ? 0 : 1);
  }
}

// Single steps: the device and group every step names, the channel type of a data rate, a test outside the list.
TEST(WcdmaFading, StepsNameTheirDeviceAndChannelType) {
  const struct {
    const char* name;
    int test;
    const char* rate;
    // For the unknown rate this is "RMC64" and not the default "RMC12", so that a fall back to the
    // default would be noticed.
    const char* typeBefore;
    const char* typeAfter;
  } cases[] = {
      {"Rate144", 3, "144", "RMC12", "RMC144"}, {"Rate384", 5, "384", "RMC12", "RMC384"},
      {"UnknownRateKeepsTheType", 0, "100", "RMC64", "RMC64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FadingParams p = Params(c.test);
    kav::CopyToField(p.DataRate, c.rate);
    kav::CopyToField(p.DataCommand, c.typeBefore);
    std::vector<uint8_t> bytes = BytesOf(p);
    SubModuleLink link;
    ScopedPort port;
    link.SecAddressTable[SecAddrWCDMASig] = kWcdma;
    // Step 1 is called alone, without step 0 before it, so it has to set the device name and the
    // group by itself.
    link.StepNumber = 1;
    Item().Item()->ExecuteTest(&link, bytes.data());
    EXPECT_EQ(link.Aux1DeviceName, "Tavex");
    EXPECT_EQ(link.CurrentSecAddress, kWcdma);
    EXPECT_FALSE(link.ItemDone);
    // The channel type is the last command step 1 queues, which is why back() finds it; a command
    // queued behind it would break this check.
    EXPECT_EQ(link.TesterCommands.back(), std::string("5;CONF:BSS:DCH:RMC:TYPE ") + c.typeAfter);
    EXPECT_STREQ(BlockAs<FadingParams>(bytes).DataCommand, c.typeAfter);
  }
  // One number below the list and one above it. No exchanges are scripted, because the item has to
  // stop with one message before it sends anything.
  for (int test : {-1, 45}) {
    SCOPED_TRACE(test);
    WcdmaRun r(Params(test));
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_TRUE(SentCommands(r.h, Item().Name()).empty());
    EXPECT_EQ(r.Messages().size(), 1u);
    EXPECT_EQ(LastStepOf(r.h, Item().Name()).stepResult, 4);
    EXPECT_EQ(r.h.ItemsRun().back(), "Test End");
  }
}

TEST(WcdmaFading, DemoPassesWithinTheLimitAndReports) {
  // The demo value may not exceed the smaller of its bound and the limit. With the default limit
  // of 1.0, the bound decides at 0.5 and the limit at 5.0, so the result passes both times.
  for (double bound : {0.5, 5.0}) {
    SCOPED_TRACE(bound);
    FadingParams p = Params();
    p.DemoBlerBound = bound;
    WcdmaRun r(p);
    r.h.SetDemo(true);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    const auto m = BlockAs<FadingMeas>(r.h.Meas(r.item));
    EXPECT_EQ(m.Passed, 1);
    EXPECT_EQ(m.Executed, 1);
    EXPECT_GE(m.Bler, 0.0);
    EXPECT_LE(m.Bler, std::min(bound, p.BlerLimit));
    EXPECT_EQ(r.h.Link().PassedCount, 1);
  }
  // The report is drawn from blocks filled by hand, with no run before it.
  FadingParams p = Params();
  kav::CopyToField(p.Description, "Case 1 at 10700");
  FadingMeas m{};
  m.Bler = 0.25;
  m.Passed = 1;
  m.Executed = 1;
  RecordingCanvas canvas;
  std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
  EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
  const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
  auto has = [&texts](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  EXPECT_TRUE(has("BLER Measurement"));
  EXPECT_TRUE(has("Case 1 at 10700"));
}

enum : int { kTest = 7002, kBand = 7003, kIoc = 7007, kIorIoc = 7009, kChannel = 7010, kBlocks = 7018, kUserDef = 13001 };

TEST(WcdmaFading, DialogPresetsAndChannelRanges) {
  FadingParams start = Params(7);
  start.UserDefined = 1;
  const FadingParams preset = RunItemDialog(start, [](kav::dlg::DialogSession& s) {
    // Choosing a test loads its presets at once and clears the mark set above. The noise level of
    // -60.0 equals the default, so it is the other values that prove the preset.
    s.Select(kTest, 24);
    EXPECT_FALSE(s.GetCheck(kUserDef));
    s.Click(kav::IDOK);
  });
  EXPECT_EQ(preset.TestNumber, 24);
  EXPECT_EQ(preset.IorIoc, -2.4);
  EXPECT_EQ(preset.AwgnLevel, -60.0);
  EXPECT_EQ(preset.DpchEcIor, -6.7);
  EXPECT_EQ(preset.BlerLimit, 0.1);
  EXPECT_STREQ(preset.DataRate, "64");
  EXPECT_EQ(preset.UserDefined, 0);

  ExpectChannelsFollowTheBand(Params(), kBand);
  // A band from a file outside the list reads past no table, and OK keeps the channel.
  FadingParams odd = Params();
  odd.Band = 9;
  odd.TestNumber = 60;
  odd.RfChannel = 1234;
  const FadingParams kept = RunItemDialog(odd, [](kav::dlg::DialogSession& s) { s.Click(kav::IDOK); });
  EXPECT_EQ(kept.RfChannel, 1234);
}

TEST(WcdmaFading, UserDefWhenAMarkedFieldLosesTheFocus) {
  const struct {
    const char* name;
    // Runs inside the open dialog and may check the box on the way; userDefined is what the block
    // holds after closing. The two can differ when Cancel ends the dialog.
    std::function<void(kav::dlg::DialogSession&)> act;
    uint8_t userDefined;
  } cases[] = {
      {"TypedThenAnotherField",
       [](kav::dlg::DialogSession& s) {
         s.SetText(kIorIoc, "5.5");
         EXPECT_FALSE(s.GetCheck(kUserDef));
         // Writing into another field takes the focus from kIorIoc, and that sets the mark, not
         // the typing itself.
         s.SetText(kChannel, "10600");
         EXPECT_TRUE(s.GetCheck(kUserDef));
         s.Click(kav::IDOK);
       },
       1},
      {"TypedThenOk",
       [](kav::dlg::DialogSession& s) {
         s.SetText(kIoc, "-61");
         // OK takes the focus as well, so an edit followed directly by OK is still marked.
         s.Click(kav::IDOK);
       },
       1},
      {"TypedThenCancel",
       [](kav::dlg::DialogSession& s) {
         s.SetText(kIoc, "-61");
         s.Click(kav::IDCANCEL);
       },
       0},
      {"TypedThenATestClearsIt",
       [](kav::dlg::DialogSession& s) {
         s.SetText(kIorIoc, "5.5");
         s.Select(kTest, 3);
         // The field was edited and then left, yet the box is clear: the chosen test has the last
         // word over the mark.
         EXPECT_FALSE(s.GetCheck(kUserDef));
         s.Click(kav::IDOK);
       },
       0},
      {"TypingIntoTheSameFieldKeepsTheFocus",
       [](kav::dlg::DialogSession& s) {
         s.SetText(kIorIoc, "5");
         // A second text in the same field is no loss of focus, so the mark waits until OK.
         s.SetText(kIorIoc, "5.5");
         EXPECT_FALSE(s.GetCheck(kUserDef));
         s.Click(kav::IDOK);
       },
       1},
      {"TypedThenTabbedAway",
       [](kav::dlg::DialogSession& s) {
         s.SetText(kIorIoc, "5.5");
         s.SetFocus(kBlocks);
         EXPECT_TRUE(s.GetCheck(kUserDef));
         // The box is ticked by now, but Cancel drops the change and the block keeps 0.
         s.Click(kav::IDCANCEL);
       },
       0},
      {"AMarkedFieldVisitedUnchanged",
       [](kav::dlg::DialogSession& s) {
         s.SetFocus(kIorIoc);
         s.SetFocus(kChannel);
         EXPECT_FALSE(s.GetCheck(kUserDef));
         s.Click(kav::IDOK);
       },
       0},
      {"AnUnmarkedFieldSetsNothing",
       [](kav::dlg::DialogSession& s) {
         s.SetText(kChannel, "10600");
         s.SetText(kBlocks, "100");
         s.Click(kav::IDOK);
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FadingParams out = RunItemDialog(Params(), c.act);
    EXPECT_EQ(out.UserDefined, c.userDefined);
  }
  // Transport blocks outside 1 to 50000 keep the dialog open.
  RunItemDialog(Params(), [](kav::dlg::DialogSession& s) {
    // One below the lowest allowed count. OK is refused, so the session has not ended when it is
    // asked.
    s.SetText(kBlocks, "0");
    s.Click(kav::IDOK);
    EXPECT_FALSE(s.Ended());
  });
}

}  // namespace
