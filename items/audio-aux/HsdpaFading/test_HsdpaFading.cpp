// "HSDPA Enhanced, Type 1" through the item harness: keys, the run's commands and answers, its stops, demo, report and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../common/FadingTest.h"
#include "HsdpaFadingBlocks.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"

namespace {

using namespace kav::test;
using namespace kav::test::fading;
using hsdpafading::FadingMeas;
using hsdpafading::FadingParams;

// The group the HSDPA call set-up leaves current; the item never chooses one itself.
constexpr int kHsdpa = 6;

// The test number is set without the dialog's presets, so levels and limits stay those of the
// defaults whichever test is run; Script relies on this when it expects the same level commands
// for tests 0 and 122. The three losses differ from one another, so a loss sent to the wrong place
// shows up as a wrong number.
FadingParams Params(int test = 0) {
  FadingParams p = DefaultsAs<FadingParams>(Item());
  p.TestNumber = test;
  p.DownlinkCableLoss = 1.5;
  p.UplinkCableLoss = 0.5;
  p.GeneratorCableLoss = 2.0;
  return p;
}

// Puts the group number in front, so "INP RF2;OUTP RF2" becomes "6;INP RF2;OUTP RF2". A run that
// changed group would then no longer match the script.
Exchange H(const std::string& command, std::string answer = {}) {
  return Tester(std::to_string(kHsdpa) + ";" + command, std::move(answer));
}

// A result answer: `first` in part 0, each of the four P(Em) parts `pem`, the throughput in part 18, cut to `parts`.
std::string ResultAnswer(const std::string& first, const std::string& pem, const std::string& throughput,
                         size_t parts = 19) {
  // Parts that a case does not set stay "0", a readable number, so only the parts under test can
  // disturb the verdict.
  std::vector<std::string> p(19, "0");
  p[0] = first;
  // The measured P(Em) is the sum of these four parts: "0.25" gives 1.0, exactly the default
  // maximum, and "0.3" gives 1.2, which is over it.
  for (size_t k = 12; k < 16; ++k) p[k] = pem;
  p[18] = throughput;
  std::string text;
  // The comma goes before each part except the first, so the answer has no trailing comma. `parts`
  // may not exceed the 19 entries of p; 18 drops the last one, the throughput.
  for (size_t k = 0; k < parts; ++k) text += (k ? "," : "") + p[k];
  return text;
}

// The defaults describe a run that gets through to its result. call1 and call11 answer the same
// call state question in steps 1 and 11, and `states` holds one answer for each poll. `states` may
// not be empty, since Script looks at its last entry.
struct Answers {
  std::string call1 = "PEST", call11 = "PEST";
  std::vector<std::string> states = {"RDY"};
  std::string result;
};
// What the item sends for the defaults with test `test`, as far as the answers let it go.
std::vector<Exchange> Script(int test, bool calibrate, const Answers& a) {
  // These go out before the first look at the call. The output power of -59.4 is the Ioc of -60
  // plus the Ior/Ioc of 0.6, and S1QP is the channel for H-Set index 0 with mode 0.
  std::vector<Exchange> s = {
      H("CONF:IQIF:RXTX BYP"), H("INP RF2;OUTP RF2"), H("SOUR:CORR:LOSS:OUTP2 1.500000"),
      H("SOUR:CORR:LOSS:INP2 0.500000"), H("CONF:BSS:LREF OPOW"), H("CONF:BSS:OPOW -59.400000"),
      H("CONF:BSS:HSDP:PHYS:LEV -9.900000,-14.900000,-14.900000,-14.900000,-14.900000,-14.900000,-5.000000,"
        "-5.000000,0.000000,-8.400000,OFF,OFF,OFF,-5.900000"),
      H("SOUR:HSDP:UDCH:HARQ 2"), H("CONF:BSS:HSDS:FRCH:HSET S1QP"), H("SIGN:PSW:STAT?", a.call1)};
  // Any answer other than "PEST" stops the item in step 1, so the script has to end with the
  // question. Further exchanges would be expected but not sent.
  if (a.call1 != "PEST") return s;
  // The channel is set as a number, then the unit is switched to Hz so that the tester itself
  // tells the frequency: channel 10562 times 0.2 MHz is 2112.4 MHz. The unit goes back to CH
  // afterwards. The answer returns below in the generator's FREQ commands.
  s = s + std::vector<Exchange>{H("UNIT:BSS:CHAN CH"), H("CONF:BSS:CHAN 10562"), H("UNIT:BSS:CHAN HZ"),
                                H("CONF:BSS:CHAN?", "2112400000"), H("UNIT:BSS:CHAN CH"), Gen("BBIN:ROUT AB"),
                                Gen("BB:IQO:SOUR B"), Gen("OUTP ON")};
  // From test 75 on, the generator's first path is faded as well and its output stays on. Below 75
  // that output is switched off and just the second path, set up next, carries fading and noise.
  if (test >= 75)
    s = s + std::vector<Exchange>{Gen("AWGN:STAT OFF"), Gen("BBIN:STAT ON"), Gen("FSIM:ILOS:MODE NORM"),
                                  Gen("FSIM ON"), Gen("FSIM:STAN G3UEPA3"), Gen("FREQ 2112400000.000000"),
                                  Gen("FSIM:SDES RF"), Gen("AWGN:STAT ON"), Gen("AWGN:POW:RMOD NOIS"),
                                  Gen("AWGN:BWID:RAT 1.3"), Gen("AWGN:POW:NOIS -60.000000"),
                                  Gen("AWGN:CNR 0.600000"), Gen("OUTP ON")};
  else
    s.push_back(Gen("OUTP OFF"));
  // The second path gets the same sequence under SOUR2, with two differences: the frequency goes
  // to FSIM:FREQ, and SDES is BB instead of RF. The RMS answer of -3.0 enters the output
  // correction further down.
  s = s + std::vector<Exchange>{Gen("SOUR2:AWGN:STAT OFF"), Gen("BBIN:STAT ON"), Gen("SOUR2:FSIM:ILOS:MODE NORM"),
                                Gen("SOUR2:FSIM ON"), Gen("SOUR2:FSIM:STAN G3UEPA3"),
                                Gen("SOUR2:FSIM:FREQ 2112400000.000000"), Gen("SOUR2:FSIM:SDES BB"),
                                Gen("SOUR2:AWGN:STAT ON"), Gen("SOUR2:AWGN:POW:RMOD NOIS"),
                                Gen("SOUR2:AWGN:BWID:RAT 1.3"), Gen("SOUR2:AWGN:POW:NOIS -60.000000"),
                                Gen("SOUR2:AWGN:CNR 0.600000"), Gen("BB:POW:RMS?", "-3.0")};
  // Calibration adds four commands in three places, interleaved with the normal ones, so their
  // position matters as much as their text. This first attenuation comes before the tester's I/Q
  // path is switched to FPAT.
  if (calibrate) s.push_back(H("IQIF:ATT 2.0"));
  // *OPC? answers once the command before it has finished, so the path is settled before the
  // generator's input is levelled or its crest factor and peak are read.
  s.push_back(H("CONF:IQIF:RXTX FPAT;*OPC?", "1"));
  if (calibrate) s.push_back(Gen("BBIN:ALEV:EXEC;*OPC?", "1"));
  // Crest factor 12.5 and peak 7.5 give the input's RMS -5.0; the output correction is 1.5 + 3.0 - 5.0 + 7.5.
  s = s + std::vector<Exchange>{Gen("BBIN:CFAC?", "12.5"), Gen("BBIN:POW:PEAK?", "7.5")};
  // The final attenuation of 9.5 is the first setting of 2.0 plus the peak of 7.5, so it can
  // follow only after the peak has been read. The input is then levelled again, because its level
  // has changed.
  if (calibrate) s = s + std::vector<Exchange>{H("IQIF:ATT 9.500000;*OPC?", "1"), Gen("BBIN:ALEV:EXEC;*OPC?", "1")};
  // The output loss replaces the plain cable loss of 1.5 sent in the first batch, while the input
  // loss is sent again unchanged. The call is asked about once more after both, as the path has
  // been switched since the first check.
  s = s + std::vector<Exchange>{H("SOUR:CORR:LOSS:OUTP2 7.000000"), H("SOUR:CORR:LOSS:INP2 0.500000"),
                                H("SIGN:PSW:STAT?", a.call11)};
  // A call lost here ends the run before the generator's offset and the measurement start are
  // sent.
  if (a.call11 != "PEST") return s;
  s = s + std::vector<Exchange>{Gen("POW:OFFS -2.000000"), Gen("AWGN:POW:NOIS -60.000000"), H("INIT:RXQ:HACK")};
  for (const auto& state : a.states) s.push_back(H("FETC:RXQ:HACK:STAT?", state));
  // A list that ends in "RUN" stands for a run stopped by the time limit, one that ends in "ERR"
  // for a failed measurement. Neither asks for a result, so a.result is not used then.
  if (a.states.back() == "RUN" || a.states.back() == "ERR") return s;
  s.push_back(H("FETC:RXQ:HACK?", a.result));
  return s;
}

// Runs the item behind a call set-up that leaves group 6 current, which the item needs because it
// sends its commands with whatever group it finds. Fill in the block before building this; its
// bytes are taken in the constructor.
struct HsdpaRun : FadingRun {
  explicit HsdpaRun(const FadingParams& p)
      : FadingRun("HSDPA Call Setup", [](SubModuleLink& l) { l.CurrentSecAddress = kHsdpa; }, BytesOf(p)) {}
};

TEST(HsdpaFading, SizesDefaultsAndKeysInOrder) {
  EXPECT_EQ(Item().Name(), "HSDPA Enhanced, Type 1");
  std::vector<uint8_t> bytes = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 296);
  EXPECT_EQ(Item().Item()->GetMeasDataSize(bytes.data()), 32);
  // The tags follow the order of the block's fields. BasebandInputCrest is the one field besides
  // the reserved bytes that has no tag, so its value is not found in a saved file.
  EXPECT_EQ(SavedParams(Item(), bytes).tags,
            (std::vector<std::string>{
                "IDD_Type", "Description", "AUX_Device_Name", "Test_Number", "Signal_to_Noise_Ratio", "AWGN_Level",
                "High_Speed_Physical_Downlink_Shared_Channel", "High_Speed_Shared_Control_Channel",
                "Primary_Common_Pilot_Channel", "Primary_Common_Control_Physical_Channel", "Synchronisation_Channel",
                "Pilot_Channel", "Dedicated_Packet_Channel", "Orthogonal_Channel_Noise_Simulator", "Maximum_Frames",
                "RF_Channel", "Band_Selection", "Dorn_Downlink_Cable_Loss", "Tavex_Downlink_Cable_Loss",
                "External_Input_Attenuation", "User_Defined_Parameters_Flag", "Not_A_Number", "RF_Frequency",
                "Insertion_Loss", "Crest_Factor", "Baseband_Input_RMS_Level", "Baseband_Input_Peak_Level",
                "Baseband_RMS_Level", "Baseband_Input_Calibration_Flag", "Propagation_Condition",
                "Minimum_Throughput", "H_minus_Set", "Maximum_Data_Transmission", "Mode"}));
  const FadingParams d = BlockAs<FadingParams>(bytes);
  EXPECT_STREQ(d.AuxDeviceName, "Tavex");
  EXPECT_EQ(d.IorIoc, 0.6);
  EXPECT_EQ(d.HsScch, -8.4);
  EXPECT_EQ(d.Ocns, -5.0);
  EXPECT_EQ(d.MaximumFrames, 2000);
  EXPECT_EQ(d.RfFrequency, 2112.4);
  EXPECT_EQ(d.MinimumThroughput, 65.0);
  EXPECT_EQ(d.MaximumPem, 1.0);
  EXPECT_EQ(Item().Item()->GetDescription(bytes.data()), nullptr);
  // Run state and stored-only fields survive new defaults.
  SetParams(Item(), bytes, {{"Description", "Cell 2"}, {"Crest Factor", "4.5"}, {"Not A Number", "1"}});
  const FadingParams loaded = BlockAs<FadingParams>(bytes);
  EXPECT_STREQ(loaded.Description, "Cell 2");
  Item().Item()->LoadDefaults(bytes.data());
  EXPECT_EQ(BlockAs<FadingParams>(bytes).CrestFactor, 4.5);
  EXPECT_EQ(BlockAs<FadingParams>(bytes).NotANumber, 1);
  EXPECT_EQ(SavedMeas(Item(), bytes, BytesOf(FadingMeas{})).tags,
            (std::vector<std::string>{"Throughput", "Throughput_Passed", "Throughput_Executed", "Data_Transmission",
                                      "Data_Transmission_Passed", "Data_Transmission_Executed", "Frames"}));
}

TEST(HsdpaFading, RunsTheFadingChainAndJudgesTheTestsOwnValue) {
  // Tests below 121 are judged by throughput, the others by P(Em), and the line that is not judged
  // keeps Executed at 0 although its value is still stored. With default limits of 65.0 and 1.0,
  // both limits are inclusive: 65.0 passes and 64.9 fails.
  const struct {
    const char* name;
    int test;
    bool calibrate;
    Answers answers;
    int passed, failed;
    // nanFlag and nanCount differ. A "NAN" answer sets the flag in the parameters and counts as
    // failed. An unreadable value that would have passed leaves the flag alone and raises NanCount
    // instead of the passed or failed count.
    uint8_t tputPassed, tputExecuted, pemPassed, pemExecuted, nanFlag;
    double throughput, pem;
    std::vector<std::string> messages;
    int lastStep;
    // Last and with a default, so that the rows without an invalid pass can leave it out.
    int nanCount = 0;
  } cases[] = {
      {"ThroughputAtItsMinimumPasses", 0, false, {"PEST", "PEST", {"RDY"}, ResultAnswer("0", "0.5", "65.0")}, 1, 0,
       1, 1, 0, 0, 0, 65.0, 2.0, {}, 15},
      {"TwoFadedSignalsWithCalibration", 75, true, {"PEST", "PEST", {"RDY"}, ResultAnswer("0", "0", "64.9")}, 0, 1,
       0, 1, 0, 0, 0, 64.9, 0.0, {}, 15},
      {"PemAtItsMaximumPasses", 121, false, {"PEST", "PEST", {"RDY"}, ResultAnswer("0", "0.25", "300")}, 1, 0, 0, 0,
       1, 1, 0, 300.0, 1.0, {}, 15},
      {"PemOverItsMaximumFails", 122, false, {"PEST", "PEST", {"RDY"}, ResultAnswer("0", "0.3", "300")}, 0, 1, 0, 0,
       0, 1, 0, 300.0, 1.2, {}, 15},
      {"NanMarksOnlyThePemLine", 121, false, {"PEST", "PEST", {"RDY"}, ResultAnswer("NAN", "NAN", "NAN")}, 0, 1, 0,
       0, 0, 0xFF, 1, kav::kNoNumber, kav::kNoNumber, {}, 15},
      {"NanMarksTheThroughputLine", 3, false, {"PEST", "PEST", {"RDY"}, ResultAnswer("NAN", "0", "NAN")}, 0, 1, 0,
       0xFF, 0, 0, 1, kav::kNoNumber, 0.0, {}, 15},
      {"AnAnswerWithoutTheThroughputIsInvalid", 0, false,
       {"PEST", "PEST", {"RDY"}, ResultAnswer("0", "0.1", "65", 18)}, 0, 1, 0, 0xFF, 0, 0, 0, kav::kNoNumber, 0.4, {},
       15},
      // Texts where the judged values belong read as 0: a pass resting on them is invalid, a fail stays failed.
      {"TextPemIsInvalidNotPassed", 121, false, {"PEST", "PEST", {"RDY"}, ResultAnswer("0", "ERR", "300")}, 0, 0, 0,
       0, 0, 0xFF, 0, 300.0, kav::kNoNumber, {}, 15, 1},
      {"TextThroughputStaysFailed", 0, false, {"PEST", "PEST", {"RDY"}, ResultAnswer("0", "ERR", "ERR")}, 0, 1, 0, 1,
       0, 0, 0, kav::kNoNumber, kav::kNoNumber, {}, 15},
      // The SCPI codes are judged as the numbers they are, but never kept as a value: a throughput of 9.91E37 would
      // pass (invalid), a P(Em) of 9.91E37 fails; both are kept as no number.
      {"ScpiCodeThroughputIsInvalid", 0, false, {"PEST", "PEST", {"RDY"}, ResultAnswer("0", "0", "9.91E37")}, 0, 0, 0,
       0xFF, 0, 0, 0, kav::kNoNumber, 0.0, {}, 15, 1},
      {"ScpiCodePemFails", 121, false, {"PEST", "PEST", {"RDY"}, ResultAnswer("0", "9.91E37", "300")}, 0, 1, 0, 0, 0,
       1, 0, 300.0, kav::kNoNumber, {}, 15},
      {"MinusInfinityThroughputFails", 0, false, {"PEST", "PEST", {"RDY"}, ResultAnswer("0", "0", "-9.9E37")}, 0, 1, 0,
       1, 0, 0, 0, kav::kNoNumber, 0.0, {}, 15},
      {"TextInTheFirstPartLeavesTheThroughputJudged", 0, false,
       {"PEST", "PEST", {"RDY"}, ResultAnswer("ERR", "0", "65.0")}, 1, 0, 1, 1, 0, 0, 0, 65.0, 0.0, {}, 15},
      {"PollsWhileTheMeasurementRuns", 0, false,
       {"PEST", "PEST", {"RUN", "RUN", "RDY"}, ResultAnswer("0", "0", "100")}, 1, 0, 1, 1, 0, 0, 0, 100.0, 0.0, {},
       15},
      {"CircuitCallAtTheStart", 0, false, {"CEST", "PEST", {"RDY"}, ""}, 0, 0, 0, 0, 0, 0, 0, 0.0, 0.0, {kNotInCall},
       1},
      {"CallLostBeforeTheMeasurement", 0, true, {"PEST", "IDLE", {"RDY"}, ""}, 0, 0, 0, 0, 0, 0, 0, 0.0, 0.0,
       {kNotInCall}, 11},
      {"MeasurementError", 0, false, {"PEST", "PEST", {"RUN", "ERR"}, ""}, 0, 0, 0, 0, 0, 0, 0, 0.0, 0.0,
       {kNotInCall}, 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FadingParams p = Params(c.test);
    p.Calibration = c.calibrate ? 1 : 0;
    HsdpaRun r(p);
    const std::vector<Exchange> script = Script(c.test, c.calibrate, c.answers);
    r.h.Expect(script);
    // The message is built only when the assertion fails, so front() is not called on the empty
    // error list of a good run.
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    // Compares the whole list, so a command that is missing, extra or out of order fails here.
    EXPECT_EQ(SentCommands(r.h, Item().Name()), CommandsIn(script));
    EXPECT_EQ(r.h.ItemsRun().back(), "Test End");
    EXPECT_EQ(r.Messages(), c.messages);
    const StepRecord& last = LastStepOf(r.h, Item().Name());
    EXPECT_EQ(last.stepNumber, c.lastStep);
    EXPECT_TRUE(last.itemDone);
    // A result of 4 marks a stop with a message. A value outside its limit is no stop: the step
    // still ends with 0 and the verdict shows in the counts and the measurement block.
    EXPECT_EQ(last.stepResult, c.messages.empty() ? 0 : 4);
    EXPECT_EQ(r.h.Link().PassedCount, c.passed);
    EXPECT_EQ(r.h.Link().FailedCount, c.failed);
    EXPECT_EQ(r.h.Link().NanCount, c.nanCount);
    EXPECT_EQ(r.h.Link().CurrentSecAddress, kHsdpa);
    const auto m = BlockAs<FadingMeas>(r.h.Meas(r.item));
    EXPECT_EQ(m.ThroughputPassed, c.tputPassed);
    EXPECT_EQ(m.ThroughputExecuted, c.tputExecuted);
    EXPECT_EQ(m.PemPassed, c.pemPassed);
    EXPECT_EQ(m.PemExecuted, c.pemExecuted);
    EXPECT_DOUBLE_EQ(m.Throughput, c.throughput);
    EXPECT_DOUBLE_EQ(m.Pem, c.pem);
    const auto after = BlockAs<FadingParams>(r.h.Params(r.item));
    EXPECT_EQ(after.NotANumber, c.nanFlag);
    EXPECT_EQ(r.hides, c.lastStep == 15 ? 1 : 0);
    // By step 11 the frequency and the baseband levels have been read and stored, so a run that
    // loses its call there must hold them too. The input's RMS is the peak less the crest factor:
    // 7.5 - 12.5 = -5.0.
    if (c.lastStep >= 11) {
      EXPECT_EQ(after.RfFrequency, 2112400000.0);
      EXPECT_EQ(after.BasebandInputCrest, 12.5);
      EXPECT_EQ(after.BasebandInputPeak, 7.5);
      EXPECT_EQ(after.BasebandInputRms, -5.0);
      EXPECT_EQ(after.BasebandRms, -3.0);
    }
    // Counts the repeats of step 14, which are marked by result 1 and wait 1000 ms. The last state
    // ends the polling and is no repeat: "RUN", "RUN", "RDY" gives two. A run stopped before step
    // 14 gives none, matching its single unused state.
    int polls = 0;
    for (const auto& step : r.h.Steps())
      if (step.itemName == Item().Name() && step.stepNumber == 14 && step.stepResult == 1) {
        ++polls;
        EXPECT_EQ(step.stepDelay, 1000);
      }
    EXPECT_EQ(polls, static_cast<int>(c.answers.states.size()) - 1);
  }
}

// "Maximum Frames" goes to no command: the tester measures its own count, so "RUN" is asked again a second later
// for an hour from the first repeat whatever the block holds, then the item stops with its own text.
TEST(HsdpaFading, TheRunningMeasurementGoesOnForAnHour) {
  const struct {
    const char* name;
    int32_t frames;
    // The first tick starts the hour. From 1000 to 3601000 is exactly 3600000 ms and still goes
    // on; 3601001 makes it 3600001 and stops.
    std::vector<uint32_t> ticks;  // one per "RUN"
    std::vector<std::string> states;
    bool stops;
  } cases[] = {
      {"2000 frames: past their length the poll goes on", 2000, {1000, 641001}, {"RUN", "RUN", "RDY"}, false},
      {"at the hour the poll goes on", 2000, {1000, 3601000}, {"RUN", "RUN", "RDY"}, false},
      {"1 ms over the hour stops", 2000, {1000, 3601001}, {"RUN", "RUN"}, true},
      {"a huge count changes nothing: 1 ms over stops", 2000000000, {1000, 3601001}, {"RUN", "RUN"}, true},
      {"a count below 0 changes nothing", -5, {1000, 3601000}, {"RUN", "RUN", "RDY"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to exist before the run starts and stay in scope until it ends, since the item takes its
    // ticks from it.
    ScriptedClock clock(c.ticks);
    FadingParams p = Params(0);
    p.MaximumFrames = c.frames;
    HsdpaRun r(p);
    Answers a;
    a.states = c.states;
    a.result = ResultAnswer("0", "0", "100");
    // Where the case stops, its states end in "RUN" and the script ends there too, so a result
    // fetched after the time limit would be an unexpected command.
    r.h.Expect(Script(0, false, a));
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.Messages(),
              c.stops ? std::vector<std::string>{"The measurement did not finish within the time limit !"}
                      : std::vector<std::string>{});
    const StepRecord& last = LastStepOf(r.h, Item().Name());
    EXPECT_EQ(last.stepNumber, c.stops ? 14 : 15);
    EXPECT_EQ(last.stepResult, c.stops ? 4 : 0);
    EXPECT_EQ(r.h.Link().PassedCount, c.stops ? 0 : 1);
  }
}

// Step 1 alone: the reference channel of H-Set and mode, and the generator's name the block holds.
TEST(HsdpaFading, StepsNameTheirGeneratorAndReferenceChannel) {
  const struct {
    const char* name;
    int hset, mode;
    // The 14 characters of "FadingUnit0123" and the terminator fill the 15-byte field exactly, and
    // an empty name has to arrive as an empty one.
    const char* device;
    // The digit is the H-Set index plus one, and the ending is QP for mode 0 and Q for mode 1:
    // index 3 with mode 0 gives S4QP. A null pointer means that no channel command may be sent.
    const char* channel;
  } cases[] = {
      {"HSet1Mode0", 0, 0, "Tavex", "S1QP"},     {"HSet1Mode1", 0, 1, "Tavex", "S1Q"},
      {"HSet4Mode0", 3, 0, "Fader 2", "S4QP"},  {"HSet6Mode1", 5, 1, "", "S6Q"},
      {"FullLengthName", 2, 0, "FadingUnit0123", "S3QP"},
      // Indexes outside their lists (step 0 stops such a block; the step itself reads nothing outside them).
      {"HSetOutsideTheList", 6, 0, "Tavex", nullptr},
      {"ModeOutsideTheList", 0, 2, "Tavex", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FadingParams p = Params();
    p.HSet = c.hset;
    p.Mode = c.mode;
    kav::CopyToField(p.AuxDeviceName, c.device);
    std::vector<uint8_t> bytes = BytesOf(p);
    SubModuleLink link;
    ScopedPort port;
    link.CurrentSecAddress = kHsdpa;
    // Entering at step 1 passes over the index check of step 0, so the step's own handling of a
    // bad H-Set or mode is what gets tested.
    link.StepNumber = 1;
    Item().Item()->ExecuteTest(&link, bytes.data());
    EXPECT_EQ(link.Aux1DeviceName, c.device);
    EXPECT_EQ(link.CurrentSecAddress, kHsdpa);
    EXPECT_FALSE(link.ItemDone);
    // Guards the size() - 2 below, which would wrap round to a huge index with fewer than two
    // commands.
    ASSERT_GE(link.TesterCommands.size(), 2u);
    if (c.channel == nullptr) {
      for (const auto& command : link.TesterCommands) EXPECT_EQ(command.find("FRCH:HSET"), std::string::npos);
      continue;
    }
    // Step 1 ends with the call state question, so the channel command is the last but one.
    EXPECT_EQ(link.TesterCommands[link.TesterCommands.size() - 2], std::string("6;CONF:BSS:HSDS:FRCH:HSET ") + c.channel);
  }
  // Stored list indexes outside their lists stop the item before it sends anything.
  const struct {
    const char* name;
    int test, propagation, hset, mode;
  } stored[] = {
      {"TestBelow", -1, 0, 0, 0}, {"TestAbove", 123, 0, 0, 0}, {"Propagation", 0, 4, 0, 0},
      {"HSet", 0, 0, 6, 0},       {"Mode", 0, 0, 0, 2},
  };
  for (const auto& c : stored) {
    SCOPED_TRACE(c.name);
    FadingParams p = Params(c.test);
    p.Propagation = c.propagation;
    p.HSet = c.hset;
    p.Mode = c.mode;
    HsdpaRun r(p);
    // A stop by the item is no harness error, so Run still succeeds. No exchanges are expected
    // here because nothing may be sent.
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_TRUE(SentCommands(r.h, Item().Name()).empty());
    EXPECT_EQ(r.Messages().size(), 1u);
    EXPECT_EQ(LastStepOf(r.h, Item().Name()).stepNumber, 0);
    EXPECT_EQ(LastStepOf(r.h, Item().Name()).stepResult, 4);
    EXPECT_EQ(r.h.ItemsRun().back(), "Test End");
  }
}

TEST(HsdpaFading, DemoDrawsWithinTheLimitAndTheReportJudgesAgain) {
  // One test of each kind: 0 is judged by throughput, 121 by P(Em).
  for (int test : {0, 121}) {
    SCOPED_TRACE(test);
    FadingParams p = Params(test);
    // Both limits are moved away from their defaults of 65.0 and 1.0, which shows that the demo
    // draws around the limits in the block and not around fixed numbers.
    p.MinimumThroughput = 200.0;
    p.MaximumPem = 2.0;
    HsdpaRun r(p);
    r.h.SetDemo(true);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    const auto m = BlockAs<FadingMeas>(r.h.Meas(r.item));
    if (test == 0) {
      EXPECT_EQ(m.ThroughputPassed, 1);
      EXPECT_EQ(m.ThroughputExecuted, 1);
      // The drawn value varies, so only its range is checked: from the minimum up to 240, a fifth
      // above it. For P(Em) the range runs from 0 to the maximum.
      EXPECT_GE(m.Throughput, 200.0);
      EXPECT_LE(m.Throughput, 240.0);
      EXPECT_EQ(m.PemExecuted, 0);
    } else {
      EXPECT_EQ(m.PemPassed, 1);
      EXPECT_EQ(m.PemExecuted, 1);
      EXPECT_GE(m.Pem, 0.0);
      EXPECT_LE(m.Pem, 2.0);
      EXPECT_EQ(m.ThroughputExecuted, 0);
    }
    EXPECT_EQ(r.h.Link().PassedCount, 1);
  }
  // The stored verdicts of the three valid rows contradict their values on purpose: 70.0 against a
  // minimum of 65.0 is stored as failed and must turn to passed, 60.0 the reverse. An Executed of
  // 0xFF outweighs the value, so that 70.0 stays failed.
  const struct {
    const char* name;
    int test;
    double throughput, pem;
    uint8_t passed, executed;
    const char* testName;
    uint8_t passedAfter;
  } reports[] = {
      {"ThroughputRejudgedAgainstTheMinimum", 0, 70.0, 0.0, 0, 1, "T-put Measurement", 1},
      {"ThroughputUnderTheMinimum", 0, 60.0, 0.0, 1, 1, "T-put Measurement", 0},
      {"InvalidThroughputStaysFailed", 0, 70.0, 0.0, 0, 0xFF, "T-put Measurement", 0},
      {"PemRejudgedAgainstTheMaximum", 122, 0.0, 1.0, 0, 1, "P (Em) Measurement", 1},
  };
  for (const auto& c : reports) {
    SCOPED_TRACE(c.name);
    FadingParams p = Params(c.test);
    kav::CopyToField(p.Description, "Cell edge");
    FadingMeas m{};
    m.Throughput = c.throughput;
    m.Pem = c.pem;
    (c.test < 121 ? m.ThroughputPassed : m.PemPassed) = c.passed;
    (c.test < 121 ? m.ThroughputExecuted : m.PemExecuted) = c.executed;
    RecordingCanvas canvas;
    std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
    EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
    // Index 0 draws the result and reports true; index 1 has nothing to draw and reports false.
    EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 1));
    const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
    auto has = [&texts](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(has(c.testName));
    EXPECT_TRUE(has("Cell edge"));
    // Read from the same buffer that was handed to DisplayResult, because drawing the report also
    // writes the new verdict back into the measurement block.
    const auto shown = BlockAs<FadingMeas>(meas);
    EXPECT_EQ(c.test < 121 ? shown.ThroughputPassed : shown.PemPassed, c.passedAfter);
  }
}


// The session finds the controls by these numbers, so they have to agree with the ids in the
// item's dialog.
enum : int {
  kBand = 7003, kPropagation = 7006, kHsPdsch = 7007, kHSet = 7008, kIoc = 7009, kChannel = 7010, kIorIoc = 7011,
  kHsScch = 7014, kPCpich = 7016, kTputMin = 7017, kPemMax = 7020, kTest = 7021, kMode = 7027, kUserDef = 13001,
};

TEST(HsdpaFading, DialogPresetsHSetsAndShownFields) {
  const struct {
    const char* name;
    int test;
    int hset;  // -1: keep the preset's
    // The values expected in the block after OK. For test 3 the H-Set scales the minimum of 23:
    // H-Set 2 gives 1.5 times, 34.5 rounded up to 35, and H-Set 3 gives three times, 69. The limit
    // of the kind not judged is preset to 0.
    double tputMin, iorIoc, hsPdsch, hsScch, ocns, pemMax;
    int32_t propagation, hsetAfter, mode;
  } cases[] = {
      {"Test3", 3, -1, 23.0, 0.6, -5.9, -8.4, -10.75, 0.0, 1, 0, 0},
      {"Test3HSet2RoundsHalvesUp", 3, 1, 35.0, 0.6, -5.9, -8.4, -10.75, 0.0, 1, 1, 0},
      {"Test3HSet3", 3, 2, 69.0, 0.6, -5.9, -8.4, -10.75, 0.0, 1, 2, 0},
      {"Test16Mode1", 16, -1, 368.0, 10.6, -2.9, -8.4, 0.0, 0.0, 0, 0, 1},
      {"Test23HSet4", 23, -1, 72.0, 0.6, -5.9, -7.4, -13.3, 0.0, 0, 3, 0},
      {"Test54TakesRow1", 54, -1, 2090.0, 10.6, -5.9, -8.4, -10.75, 0.0, 0, 5, 0},
      {"Test75TakesRow4", 75, -1, 247.0, 10.6, -11.9, -8.4, -5.6, 0.0, 0, 0, 0},
      {"Test76TakesRow3", 76, -1, 349.0, 10.6, -8.9, -8.4, -6.75, 0.0, 0, 0, 0},
      {"Test121TakesRow5", 121, -1, 0.0, 0.6, -9.9, -11.9, 0.0, 1.0, 0, 0, 0},
      {"Test122RunsPa3", 122, -1, 0.0, 15.5, -9.9, -15.5, 0.0, 1.0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FadingParams start = Params();
    // The mark and the level of -70 are there to be overwritten: choosing a test has to clear the
    // one and bring the other back to -60.
    start.UserDefined = 1;
    start.AwgnLevel = -70.0;
    const FadingParams out = RunItemDialog(start, [&c](kav::dlg::DialogSession& s) {
      s.Select(kTest, c.test);
      EXPECT_FALSE(s.GetCheck(kUserDef));
      // Comes after the test, because a test's preset chooses an H-Set of its own, such as index 3
      // for test 23, and would replace an earlier choice.
      if (c.hset >= 0) s.Select(kHSet, c.hset);
      EXPECT_FALSE(s.GetCheck(kUserDef));
      // The same boundary as in the run decides which fields are shown, so the operator sees the
      // level and the limit that belong to the judged value.
      const bool throughput = c.test < 121;
      EXPECT_EQ(s.IsVisible(kHsPdsch), throughput);
      EXPECT_EQ(s.IsVisible(kTputMin), throughput);
      EXPECT_EQ(s.IsVisible(kHsScch), !throughput);
      EXPECT_EQ(s.IsVisible(kPemMax), !throughput);
      EXPECT_TRUE(s.IsVisible(kIoc));
      // These two stay hidden for both kinds of test, yet the preset still fills them, as the
      // checks on PCpich and Mode after OK show.
      EXPECT_FALSE(s.IsVisible(kPCpich));
      EXPECT_FALSE(s.IsVisible(kMode));
      s.Click(kav::IDOK);
    });
    EXPECT_EQ(out.TestNumber, c.test);
    EXPECT_EQ(out.MinimumThroughput, c.tputMin);
    EXPECT_EQ(out.IorIoc, c.iorIoc);
    EXPECT_EQ(out.AwgnLevel, -60.0);
    EXPECT_EQ(out.HsPdsch, c.hsPdsch);
    EXPECT_EQ(out.HsScch, c.hsScch);
    EXPECT_EQ(out.PCpich, -9.9);
    EXPECT_EQ(out.Ocns, c.ocns);
    EXPECT_EQ(out.MaximumPem, c.pemMax);
    EXPECT_EQ(out.Propagation, c.propagation);
    EXPECT_EQ(out.HSet, c.hsetAfter);
    EXPECT_EQ(out.Mode, c.mode);
    EXPECT_EQ(out.UserDefined, 0);
  }
  // A test from a file outside the list: the dialog reads past no table, an H-Set keeps the minimum.
  FadingParams odd = Params(500);
  // Neither the band index nor the channel fits a list entry, so this also checks that OK leaves
  // channel 1234 as it was stored.
  odd.Band = 9;
  odd.RfChannel = 1234;
  odd.MinimumThroughput = 80.0;
  const FadingParams kept = RunItemDialog(odd, [](kav::dlg::DialogSession& s) {
    // A number of 121 or more counts as a P(Em) test for the display, even one past the end of the
    // list.
    EXPECT_TRUE(s.IsVisible(kPemMax));
    s.Select(kHSet, 2);
    s.Click(kav::IDOK);
  });
  EXPECT_EQ(kept.MinimumThroughput, 80.0);
  EXPECT_EQ(kept.RfChannel, 1234);
  EXPECT_EQ(kept.TestNumber, 500);
}

TEST(HsdpaFading, UserDefinedMarksAndBandRanges) {
  const struct {
    const char* name;
    // Each action has to close the dialog itself, with OK or Cancel; the mark is then read from
    // the block that comes back.
    std::function<void(kav::dlg::DialogSession&)> act;
    uint8_t userDefined;
  } cases[] = {
      {"APropagationIsTheOperatorsOwn",
       [](kav::dlg::DialogSession& s) {
         // A choice from a list takes effect at once, so the mark is already set before OK.
         s.Select(kPropagation, 2);
         EXPECT_TRUE(s.GetCheck(kUserDef));
         s.Click(kav::IDOK);
       },
       1},
      {"MinimumTypedThenAnotherField",
       [](kav::dlg::DialogSession& s) {
         // Typing alone does not set the mark yet; it appears when the next field is changed.
         s.SetText(kTputMin, "70");
         EXPECT_FALSE(s.GetCheck(kUserDef));
         s.SetText(kChannel, "10600");
         EXPECT_TRUE(s.GetCheck(kUserDef));
         s.Click(kav::IDOK);
       },
       1},
      {"IorIocTypedThenOk",
       [](kav::dlg::DialogSession& s) {
         // No other field is touched after the typing, so OK itself has to take in the pending
         // text and set the mark.
         s.SetText(kIorIoc, "3");
         s.Click(kav::IDOK);
       },
       1},
      {"TypedThenCancel",
       [](kav::dlg::DialogSession& s) {
         // Cancel drops the pending text along with its mark, so the block keeps the 0 it started
         // with.
         s.SetText(kHsPdsch, "-3");
         s.Click(kav::IDCANCEL);
       },
       0},
      {"TypedThenATestClearsIt",
       [](kav::dlg::DialogSession& s) {
         // The pending text must not set the mark after the test has been chosen, since the preset
         // replaces the typed level.
         s.SetText(kIoc, "-65");
         s.Select(kTest, 4);
         EXPECT_FALSE(s.GetCheck(kUserDef));
         s.Click(kav::IDOK);
       },
       0},
      {"AnHSetMarksNothing",
       [](kav::dlg::DialogSession& s) {
         // Neither the H-Set nor the P(Em) limit counts as the operator's own setting, so the mark
         // stays clear even after OK.
         s.Select(kHSet, 1);
         s.SetText(kPemMax, "2");
         s.Click(kav::IDOK);
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunItemDialog(Params(), c.act).UserDefined, c.userDefined);
  }
  ExpectChannelsFollowTheBand(Params(), kBand);
}

}  // namespace
