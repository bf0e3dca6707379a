// "Bluetooth Carrier Frequency Drift" through the item harness: the checks of steps 0 and 1, the commands of a run,
// the larger reading judged, short and "NAN" answers, demo, stored keys, report and dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BtDriftBlocks.h"
#include "../common/BtTest.h"
#include "kav/DialogModel.h"

namespace {

using namespace btdrift;
using namespace kav::test::bt;

// The values come from the item's own table, so a changed default reaches the tests. Preparation
// and the scripts spell out the resulting commands and would then need the same change.
DriftParams Defaults() { return kav::test::DefaultsAs<DriftParams>(Item()); }

// A result answer of `count` parts: the drift at parts 6 and 7, the rate at 10 and 11.
std::string Result(const char* d1, const char* d2, const char* r1 = "0", const char* r2 = "0", int count = 12) {
  // Joins the parts with commas and fills the places the item does not read with "1". Result("1",
  // "2") gives "1,1,1,1,1,1,1,2,1,1,0,0"; a count of 11 drops the second rate reading.
  std::string answer;
  for (int k = 0; k < count; ++k) {
    const char* part = k == 6 ? d1 : k == 7 ? d2 : k == 10 ? r1 : k == 11 ? r2 : "1";
    answer += (k == 0 ? "" : ",") + std::string(part);
  }
  return answer;
}

// The tester traffic of a run up to the first measurement (step 5), for a test-mode type.
std::vector<Exchange> Preparation(int32_t scenario) {
  // The texts are written for the default level, bursts and channels and for hopping scheme 0, so
  // a test that changes one of these needs its own list. The status query belongs to step 1, the
  // lines from the level to "MFR 0" to step 2, the hopping scheme to step 3.
  std::vector<Exchange> s = {Tester("12;SIGN:STAT?", "CONN"),           Tester("12;CONF:MSIG:TXL -30.0"),
                             Tester("12;CONF:MOD:DEV:CONT:REP SING,NONE,NONE"), Tester("12;CONF:MOD:DEV:CONT:RMOD SCAL"),
                             Tester("12;CONF:MOD:DEV:CONT:STAT 10"),     Tester("12;CONF:MOD:DEV:MMOD SING"),
                             Tester("12;CONF:MOD:DEV:MFR:UNIT CH"),      Tester("12;CONF:MOD:DEV:MFR 0"),
                             Tester("12;PROC:SIGN:HSCH EUSA;*OPC?", "1")};
  // The TX test sends one device channel, the loopback a pair of transmit and receive channel
  // (0,78) and also switches whitening off. Any scenario other than 0 gets the loopback commands
  // here, so the helper suits 0 and 1.
  if (scenario == 0)
    s = s + std::vector<Exchange>{Tester("12;PROC:SSIG:TMOD:TMTY TXT"), Tester("12;PROC:SSIG:TMOD:TXT:PATT P11;*OPC?", "1"),
                                  Tester("12;PROC:SIGN:FREQ:UNIT CH"), Tester("12;PROC:SSIG:TXT:FREQ 0;*OPC?", "1")};
  else
    s = s + std::vector<Exchange>{Tester("12;PROC:SSIG:TMOD:TMTY LBT"), Tester("12;PROC:SSIG:TMOD:LBT:PATT P11"),
                                  Tester("12;PROC:SSIG:TMOD:LBT:WHIT OFF;*OPC?", "1"),
                                  Tester("12;PROC:SIGN:FREQ:UNIT CH"), Tester("12;PROC:SSIG:LBT:FREQ 0,78;*OPC?", "1")};
  return s;
}
// The four exchanges of one measuring step: packet type, its length, start and fetch. The caller
// passes a length that fits the packet type, 27, 183 or 339 bytes, the largest payloads of DH1,
// DH3 and DH5.
std::vector<Exchange> Measure(const char* mode, const char* packet, const char* length, const std::string& answer) {
  return {Tester(std::string("12;PROC:SSIG:TMOD:") + mode + ":PTYP " + packet),
          Tester(std::string("12;PROC:SSIG:TMOD:") + mode + ":LOTS:" + packet + "P " + length),
          Tester("12;INIT:MOD:DEV"), Tester("12;FETC:MOD:DEV?", answer)};
}

// Pins what stored files depend on: the block sizes, the defaults, and the number, order and
// spelling of the keys.
TEST(BtDrift, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "Bluetooth Carrier Frequency Drift");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 168);
  // A fill other than zero shows which bytes LoadDefaults leaves alone; in a zeroed block an
  // untouched field would look like a default of 0.
  std::vector<uint8_t> raw(168, 0xAB);
  Item().Item()->LoadDefaults(raw.data());
  const auto p = BlockAs<DriftParams>(raw);
  EXPECT_EQ(p.Dh1Selected + p.Dh3Selected + p.Dh5Selected, 3);
  EXPECT_EQ(p.Filter, static_cast<int32_t>(0xABABABAB));  // left as it was
  EXPECT_EQ(p.DeviationAlgorithm, static_cast<int32_t>(0xABABABAB));
  EXPECT_EQ(p.Scenario, 1);
  EXPECT_EQ(p.Bursts, 10u);
  EXPECT_EQ(p.Dh1Low, -25.0);
  EXPECT_EQ(p.RateUpp, 20.0);
  EXPECT_EQ(p.Rx1, 78u);
  EXPECT_EQ(p.Tx2, 39u);
  EXPECT_EQ(Item().Item()->GetMeasDataSize(raw.data()), 288);
  const auto stored = kav::test::SavedParams(Item(), BytesOf(Defaults()));
  ASSERT_EQ(stored.tags.size(), 24u);
  EXPECT_EQ(stored.tags.front(), "DH1_Selected");
  EXPECT_EQ(stored.tags.back(), "Deviation_Algorithmus");
  DriftMeas m{};
  // RecordOf(1, 1) is DH3 on the second set. The flags are given as executed 0xFF and passed 1,
  // two different values, so that exchanged offsets in the measurement rows would show in the
  // checks below.
  m.rate[RecordOf(1, 1)] = {4.5, 0xFF, 1, {}};
  const auto meas = kav::test::SavedMeas(Item(), BytesOf(Defaults()), BytesOf(m));
  // Two kinds of result, three sets and three packet types make 18 records with three rows each,
  // so 54.
  ASSERT_EQ(meas.tags.size(), 54u);
  EXPECT_EQ(meas.tags[0], "Max_Drift_DH1_Channel_1");
  EXPECT_EQ(meas.tags[1], "Max_Drift_DH1_Channel_1_Executed");
  EXPECT_EQ(meas.tags[2], "Max_Drift_DH1_Channel_1_Passed");
  // The lookup takes the key with blanks, while the tag list above holds it with underscores.
  EXPECT_EQ(meas["Max Drift Rate DH3 Channel 2"], "4.500000");
  EXPECT_EQ(meas["Max Drift Rate DH3 Channel 2 Executed"], "255");
  EXPECT_EQ(meas["Max Drift Rate DH3 Channel 2 Passed"], "1");
}

// Each case must end the whole sequence with exactly one message. The first two stop at step 0
// before any traffic, the third at step 1 after the status answer.
TEST(BtDrift, StopsWithoutAConnection) {
  const struct {
    const char* name;
    int current;
    std::vector<Exchange> script;
    int lastStep;
    const char* message;
  } cases[] = {
      {"no set-up before", 0, {}, 0, "This testitem does not support the current instrument state !"},
      {"foreign group", 5, {}, 0, "This testitem does not support the current instrument state !"},
      {"test mode is no call", kBt, {Tester("12;SIGN:STAT?", "TEST")}, 1,
       "The Dorn must be in call state to perform this testitem !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}, {SecAddrGSM900Sig, 5}}, c.current);
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), BytesOf(Defaults()));
    h.Expect(c.script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(StepNumbers(h, item).back(), c.lastStep);
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    ASSERT_EQ(h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(h.Dialogs().Log()[0].text, c.message);
  }
}

// Whole runs: the packet types measured per channel set, the loopback receive channel second, an unselected packet
// type sending nothing, and a test-mode type outside the list sending neither mode nor packet commands.
TEST(BtDrift, RunsTheSelectedPacketTypesOnThreeChannelSets) {
  // The larger drift is 2 and the rate 0, both inside the default limits, so each measured result
  // passes and the passed count tells how many were measured.
  const std::string r = Result("1", "2");
  // Channel 39 is the default transmit channel of the second set. The tester's channel comes
  // first, then the device's, which in loopback also carries receive channel 0.
  const auto setTwo = [](int32_t scenario) {
    return std::vector<Exchange>{Tester("12;CONF:MOD:DEV:MFR 39"),
                                 scenario == 0 ? Tester("12;PROC:SSIG:TXT:FREQ 39;*OPC?", "1")
                                               : Tester("12;PROC:SSIG:LBT:FREQ 39,0;*OPC?", "1")};
  };
  const auto setThree = [](int32_t scenario) {
    return std::vector<Exchange>{Tester("12;CONF:MOD:DEV:MFR 78"),
                                 scenario == 0 ? Tester("12;PROC:SSIG:TXT:FREQ 78;*OPC?", "1")
                                               : Tester("12;PROC:SSIG:LBT:FREQ 78,0;*OPC?", "1")};
  };
  // DH1, DH3, DH5 in the order of three successive steps. The same list serves each set, since the
  // packet commands do not depend on the channel.
  const auto all = Measure("LBT", "DH1", "27", r) + Measure("LBT", "DH3", "183", r) + Measure("LBT", "DH5", "339", r);
  const auto dh3 = Measure("TXT", "DH3", "183", r);
  // Compared with Preparation, the hopping scheme, the test mode and the device channel are
  // absent, as neither 7 nor 9 is on its list. The frequency unit is still expected, because step
  // 5 queues it without looking at the scenario.
  std::vector<Exchange> strange = {Tester("12;SIGN:STAT?", "CONN"), Tester("12;CONF:MSIG:TXL -30.0"),
                                   Tester("12;CONF:MOD:DEV:CONT:REP SING,NONE,NONE"),
                                   Tester("12;CONF:MOD:DEV:CONT:RMOD SCAL"), Tester("12;CONF:MOD:DEV:CONT:STAT 10"),
                                   Tester("12;CONF:MOD:DEV:MMOD SING"), Tester("12;CONF:MOD:DEV:MFR:UNIT CH"),
                                   Tester("12;CONF:MOD:DEV:MFR 0"), Tester("12;PROC:SIGN:FREQ:UNIT CH")};
  // Without a known test mode no packet type or length is sent, but the measurement still starts
  // and is fetched.
  const auto bare = std::vector<Exchange>{Tester("12;INIT:MOD:DEV"), Tester("12;FETC:MOD:DEV?", r)};
  const struct {
    const char* name;
    int32_t scenario, hopping;
    bool dh1, dh3, dh5;
    std::vector<Exchange> script;
    // Two results per selected packet type on three sets: 2 * 3 * 3 = 18 with all types, 2 * 1 * 3
    // = 6 with one.
    int passed;
  } cases[] = {
      {"loopback, all packet types", 1, 0, true, true, true,
       Preparation(1) + all + setTwo(1) + all + setThree(1) + all + std::vector<Exchange>{Tester("12;ABOR:MOD:DEV")}, 18},
      {"TX test, DH3 only", 0, 0, false, true, false,
       Preparation(0) + dh3 + setTwo(0) + dh3 + setThree(0) + dh3 + std::vector<Exchange>{Tester("12;ABOR:MOD:DEV")}, 6},
      {"test-mode type and hopping off the lists", 7, 9, true, false, false,
       strange + bare + std::vector<Exchange>{Tester("12;CONF:MOD:DEV:MFR 39")} + bare +
           std::vector<Exchange>{Tester("12;CONF:MOD:DEV:MFR 78")} + bare + std::vector<Exchange>{Tester("12;ABOR:MOD:DEV")},
       6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
    auto p = Defaults();
    p.Scenario = c.scenario;
    p.HoppingScheme = c.hopping;
    p.Dh1Selected = c.dh1;
    p.Dh3Selected = c.dh3;
    p.Dh5Selected = c.dh5;
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    h.Expect(c.script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // Step 17 sends the abort; step 18 is the first that queues nothing, and the item ends there.
    EXPECT_EQ(StepNumbers(h, item).back(), 18);
    EXPECT_EQ(h.Steps().back().stepResult, StepContinue);
    EXPECT_EQ(h.Link().PassedCount, c.passed);
    EXPECT_EQ(h.Link().FailedCount + h.Link().NanCount, 0);
    const auto m = BlockAs<DriftMeas>(h.Meas(item));
    // The last set is looked at, which is filled only if the run got through both channel changes.
    // Records of unselected types must still be unexecuted.
    for (int k = 0; k < kPackets; ++k) {
      const bool selected = k == 0 ? c.dh1 : k == 1 ? c.dh3 : c.dh5;
      EXPECT_EQ(m.drift[RecordOf(2, k)].executed, selected ? 1 : 0);
      EXPECT_EQ(m.rate[RecordOf(2, k)].executed, selected ? 1 : 0);
    }
  }
}

// Each packet type against its own drift limits, none of them the defaults, every edge and just beyond it, with
// the rate's own limits on the side.
TEST(BtDrift, EachPacketTypeHasItsOwnLimits) {
  const struct {
    const char* name;
    const char *dh1, *dh3, *dh5, *rate;
    // One verdict serves the three drifts and the rate of a case, as each of them sits at, or just
    // beyond, its own limit.
    bool passed;
  } cases[] = {
      {"at each upper limit", "12", "22", "32", "6", true},
      {"just over each upper limit", "12.01", "22.01", "32.01", "6.01", false},
      {"at each lower limit", "-11", "-21", "-31", "-5", true},
      {"just under each lower limit", "-11.01", "-21.01", "-31.01", "-5.01", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
    auto p = Defaults();
    // The limits differ between the packet types and between the two signs, so a mix-up changes a
    // verdict: 22 is the edge for DH3 but far above the 12 of DH1, and -11 is allowed where 12 is
    // the upper limit.
    p.Dh1Low = -11.0;
    p.Dh1Upp = 12.0;
    p.Dh3Low = -21.0;
    p.Dh3Upp = 22.0;
    p.Dh5Low = -31.0;
    p.Dh5Upp = 32.0;
    p.RateLow = -5.0;
    p.RateUpp = 6.0;
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    // Zero lies inside the limits, so the second and third sets add passes whatever the case does.
    const std::string zero = Result("0", "0");
    const auto others = Measure("LBT", "DH1", "27", zero) + Measure("LBT", "DH3", "183", zero) +
                        Measure("LBT", "DH5", "339", zero);
    // The case values go to the first set. Their second reading is 0, so the first one has the
    // larger magnitude and is the one judged.
    h.Expect(Preparation(1) + Measure("LBT", "DH1", "27", Result(c.dh1, "0", c.rate)) +
             Measure("LBT", "DH3", "183", Result(c.dh3, "0", c.rate)) +
             Measure("LBT", "DH5", "339", Result(c.dh5, "0", c.rate)) +
             std::vector<Exchange>{Tester("12;CONF:MOD:DEV:MFR 39"), Tester("12;PROC:SSIG:LBT:FREQ 39,0;*OPC?", "1")} +
             others +
             std::vector<Exchange>{Tester("12;CONF:MOD:DEV:MFR 78"), Tester("12;PROC:SSIG:LBT:FREQ 78,0;*OPC?", "1")} +
             others + std::vector<Exchange>{Tester("12;ABOR:MOD:DEV")});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto m = BlockAs<DriftMeas>(h.Meas(item));
    for (int k = 0; k < kPackets; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(m.drift[RecordOf(0, k)].passed, c.passed ? 1 : 0);
      EXPECT_EQ(m.rate[RecordOf(0, k)].passed, c.passed ? 1 : 0);
      EXPECT_EQ(m.drift[RecordOf(0, k)].executed, 1);
    }
    // Sets 2 and 3 give 2 * 3 * 2 = 12 passes; the first set adds its six results either to the
    // passes or to the failures.
    EXPECT_EQ(h.Link().PassedCount, 12 + (c.passed ? 6 : 0));
    EXPECT_EQ(h.Link().FailedCount, c.passed ? 0 : 6);
  }
}

// One DH1 measurement on set 1: the larger reading (equal magnitudes keep the first), limits inclusive, "NAN" in one
// reading, and an answer too short to hold the readings.
TEST(BtDrift, JudgesTheLargerReading) {
  const struct {
    const char* name;
    std::string answer;
    double drift, rate;
    uint8_t driftExecuted, driftPassed, rateExecuted, ratePassed;
    // These counts cover the first set alone: two results, or none when the answer is too short.
    // An invalid drift counts as a NaN and leaves the rate's verdict untouched, hence one pass and
    // one NaN in those cases.
    int passed, failed, nans;
    bool stopped;
  } cases[] = {
      {"equal magnitudes keep the first", Result("-12.5", "12.5", "3", "-3"), -12.5, 3.0, 1, 1, 1, 1, 2, 0, 0, false},
      {"second larger", Result("3.0", "-20.0", "1", "-19.5"), -20.0, -19.5, 1, 1, 1, 1, 2, 0, 0, false},
      {"at the limit passes", Result("25.0", "0", "-20", "0"), 25.0, -20.0, 1, 1, 1, 1, 2, 0, 0, false},
      {"just over fails", Result("25.01", "0", "0", "20.01"), 25.01, 20.01, 1, 0, 1, 0, 0, 2, 0, false},
      {"one reading NAN", Result("10.0", "NAN", "2", "1"), 10.0, 2.0, 0xFF, 0, 1, 1, 1, 0, 1, false},
      // Any other text is no reading either: the larger of 0 and 4 would pass, so the drift is invalid.
      {"nan in small letters is no number", Result("nan", "4", "2", "1"), 4.0, 2.0, 0xFF, 0, 1, 1, 1, 0, 1, false},
      {"eleven parts", Result("1", "2", "3", "4", 11), 0.0, 0.0, 0, 0, 0, 0, 0, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
    auto p = Defaults();
    // With DH1 alone, a single measurement per set remains, and the channel change follows it
    // directly in the traffic.
    p.Dh3Selected = p.Dh5Selected = 0;
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    auto script = Preparation(1) + Measure("LBT", "DH1", "27", c.answer);
    // After a short answer nothing more is expected, not even the abort of step 17, so the script
    // ends with the fetch.
    if (!c.stopped) {
      const std::string ok = Result("0", "0");
      script = script + std::vector<Exchange>{Tester("12;CONF:MOD:DEV:MFR 39"), Tester("12;PROC:SSIG:LBT:FREQ 39,0;*OPC?", "1")} +
               Measure("LBT", "DH1", "27", ok) +
               std::vector<Exchange>{Tester("12;CONF:MOD:DEV:MFR 78"), Tester("12;PROC:SSIG:LBT:FREQ 78,0;*OPC?", "1")} +
               Measure("LBT", "DH1", "27", ok) + std::vector<Exchange>{Tester("12;ABOR:MOD:DEV")};
    }
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto m = BlockAs<DriftMeas>(h.Meas(item));
    const DriftResult& d = m.drift[RecordOf(0, 0)];
    const DriftResult& r = m.rate[RecordOf(0, 0)];
    EXPECT_EQ(d.value, c.drift);
    EXPECT_EQ(r.value, c.rate);
    EXPECT_EQ(d.executed, c.driftExecuted);
    EXPECT_EQ(d.passed, c.driftPassed);
    EXPECT_EQ(r.executed, c.rateExecuted);
    EXPECT_EQ(r.passed, c.ratePassed);
    const int others = c.stopped ? 0 : 4;  // the passed zero readings of sets 2 and 3
    EXPECT_EQ(h.Link().PassedCount, c.passed + others);
    EXPECT_EQ(h.Link().FailedCount, c.failed);
    EXPECT_EQ(h.Link().NanCount, c.nans);
    // The short answer ends the whole test sequence, whereas failed or invalid results let it
    // continue.
    EXPECT_EQ(h.Steps().back().stepResult, c.stopped ? StepToTestEnd : StepContinue);
    ASSERT_EQ(h.Dialogs().Log().size(), c.stopped ? 1u : 0u);
    if (c.stopped) {
      EXPECT_EQ(h.Dialogs().Log()[0].text, "The number of return values was unexpected low !");
      // Step 6 is the first measuring step, so the run stopped right where the short answer came
      // in.
      EXPECT_EQ(StepNumbers(h, item).back(), 6);
    }
  }
}

// No script is given, so the demo run has to get by without tester traffic. The counts match those
// of a real run with the same selection.
TEST(BtDrift, DemoPassesEverySelectedResultWithinItsLimits) {
  for (const bool all : {true, false}) {
    SCOPED_TRACE(all ? "all packet types" : "DH5 only");
    auto p = Defaults();
    if (!all) p.Dh1Selected = p.Dh3Selected = 0;
    auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
    SequenceHarness h;
    h.SetDemo(true);
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(h.Link().PassedCount, all ? 18 : 6);
    const auto m = BlockAs<DriftMeas>(h.Meas(item));
    for (int s = 0; s < kSets; ++s) {
      // Index 2 is DH5, the one type selected in both rounds, so its values can be checked each
      // time. The bounds are its default limits of -40 and 40.
      const DriftResult& d = m.drift[RecordOf(s, 2)];
      EXPECT_EQ(d.executed, 1);
      EXPECT_GE(d.value, -40.0);
      EXPECT_LE(d.value, 40.0);
      EXPECT_LE(m.rate[RecordOf(s, 2)].value, 20.0);
      // DH1 is selected in the first round alone; in the second its record must stay untouched.
      EXPECT_EQ(m.drift[RecordOf(s, 0)].executed, all ? 1 : 0);
    }
  }
}

// Draws the report without a run and compares the headings and result names, not the measured
// values.
TEST(BtDrift, ReportShowsTheSelectedResultsPerChannelSet) {
  const struct {
    const char* name;
    int language;
    int32_t hopping, scenario;
    bool dh1, dh3, dh5;
    // The first two texts belong to part 0 and appear once; those after them belong to a channel
    // set and come again for the other two, which the count at the end relies on.
    std::vector<std::string> first;  // the texts of parts 0 and 1
  } cases[] = {
      {"rates follow the drifts, DH3 before DH5", kav::LangEnglish, 1, 0, false, true, true,
       {"Hopping Scheme: RX/TX single frequency, Testmode: TX Test, Tx Level: -30.0 dBm", "10 Bursts", "Channel:  0",
        "Max. Drift (DH3)", "Max. Drift (DH5)", "Max. Drift Rate (DH3)", "Max. Drift Rate (DH5)"}},
      {"German, no packet type", kav::LangGerman, 0, 1, false, false, false,
       {"Hoppschema: Hopping Europe/USA, Testmodus: Loopback, Tx Pegel: -30.0 dBm", "10 Bursts", "Kanal:  0"}},
      {"lists off their range", kav::LangEnglish, 4, -1, false, false, false,
       {"Hopping Scheme: , Testmode: , Tx Level: -30.0 dBm", "10 Bursts", "Channel:  0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::SetLanguage(c.language);
    auto p = Defaults();
    p.HoppingScheme = c.hopping;
    p.Scenario = c.scenario;
    p.Dh1Selected = c.dh1;
    p.Dh3Selected = c.dh3;
    p.Dh5Selected = c.dh5;
    SequenceHarness h;
    const int item = h.Add(Item(), BytesOf(p));
    // The zeroed block takes the place of a run. The names are drawn from the selection, so
    // unexecuted results are listed as well.
    h.Meas(item) = BytesOf(DriftMeas{});
    std::vector<std::string> texts;
    for (const auto& t : kav::test::ReportTexts(h.DrawReport())) {
      // Keeps the two header lines, the result names and the channel headings, which are
      // recognised by a colon followed by two blanks, and drops the rest of the drawn text.
      if (t.rfind("Max.", 0) == 0 || t.find("Bursts") != std::string::npos || t.find("Hopp") != std::string::npos ||
          t.find(":  ") != std::string::npos)
        texts.push_back(t);
    }
    // Set back before the checks, because a failing ASSERT leaves the test at once and the
    // following tests would run in German.
    kav::SetLanguage(kav::LangEnglish);
    ASSERT_GE(texts.size(), c.first.size());
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + static_cast<long>(c.first.size())), c.first);
    // Two header lines plus three times the texts of one set: the first case lists 7, so 2 + 3 * 5
    // = 17 are drawn; without a packet type it is 2 + 3 * 1 = 5.
    EXPECT_EQ(texts.size(), 2 + 3 * (c.first.size() - 2));
  }
}

// The first function checks the opened dialog and edits it, the second checks the parameters that
// come out. Both serve the two languages, so just the hopping text depends on the language.
TEST(BtDrift, DialogEditsTheParameters) {
  ConfigureInBothLanguages<DriftParams>(
      Defaults(),
      [](kav::dlg::DialogSession& s, int language) {
        EXPECT_EQ(s.Model().Caption(), "Carrier Frequency Drift");
        EXPECT_EQ(s.GetText(7002), language == kav::LangEnglish ? "Europe/USA" : "Hopping Europe/USA");
        // Selection 1 is the default scenario, loopback; choosing 0 below must arrive as Scenario
        // 0.
        EXPECT_EQ(s.GetSelection(7001), 1);
        EXPECT_TRUE(s.IsEnabled(7008));  // the receive channels stay enabled here
        s.Select(7001, 0);
        // One edit for each kind of control: a list, a check box, a whole number and a decimal
        // number. 4001 is the DH3 box, 7010 the second receive channel and 9046 the upper rate
        // limit, so a control bound to the wrong key fails below.
        s.SetCheck(4001, false);
        s.SetText(7010, "12");
        s.SetText(9046, "18.5");
      },
      [](const DriftParams& p) {
        EXPECT_EQ(p.Scenario, 0);
        EXPECT_EQ(p.Dh3Selected, 0);
        EXPECT_EQ(p.Rx2, 12u);
        EXPECT_EQ(p.RateUpp, 18.5);
      });
}

}  // namespace
