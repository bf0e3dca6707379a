// "Bluetooth Test Set" through the item harness: block sizes, the checks of steps 0 and 1, the multi-packet result
// and its judging, the channel scan, the traces, demo, stored keys, report and dialogs.
#include <gtest/gtest.h>
#include <cstdio>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "BtSuiteBlocks.h"
#include "../common/BtTest.h"
#include "kav/DialogModel.h"
#include "kav/ItemSteps.h"

namespace {

using namespace btsuite;
using namespace kav::test::bt;

SuiteParams Defaults() { return kav::test::DefaultsAs<SuiteParams>(Item()); }

// A multi-packet answer of `count` values, all "0" but those given as (part, text).
std::string MultiPacket(std::vector<std::pair<int, std::string>> set = {}, int count = 43) {
  std::vector<std::string> parts(count, "0");
  for (const auto& [k, text] : set) parts.at(k) = text;
  std::string answer;
  for (const auto& part : parts) answer += (answer.empty() ? "" : ",") + part;
  return answer;
}
std::string Values(int count, const char* value) {
  std::string answer;
  for (int k = 0; k < count; ++k) answer += (k == 0 ? "" : ",") + std::string(value);
  return answer;
}

// Steps 1 to 5 of the defaults (loopback, Europe/USA, DH1, pattern 10101010).
std::vector<Exchange> Preparation(const char* state = "CONN") {
  return {Tester("12;SIGN:STAT?", state),
          Tester("12;CONF:MSIG:TXL -30.0"),
          Tester("12;PROC:SSIG:TMOD:LBT:PTYP DH1"),
          Tester("12;PROC:SIGN:HSCH EUSA;*OPC?", "1"),
          Tester("12;PROC:SSIG:TMOD:LBT:PATT P11"),
          Tester("12;PROC:SSIG:TMOD:TMTY LBT;*OPC?", "1"),
          Tester("12;CONF:POW:MPR:CONT:REP SING,NONE,NONE"),
          Tester("12;CONF:POW:MPR:CONT:STAT 100"),
          Tester("12;PROC:SIGN:FREQ:UNIT CH"),
          Tester("12;CONF:POW:MPR:MMOD ALL")};
}
std::vector<Exchange> Measure(const std::string& answer) {
  return {Tester("12;INIT:POW:MPR"), Tester("12;FETC:POW:MPR?", answer)};
}
// One channel of a scan that hops (step 6 names the measured channel), then its measurement.
std::vector<Exchange> ScanChannel(uint32_t channel, const std::string& answer) {
  const std::string n = std::to_string(channel);
  return std::vector<Exchange>{Tester("12;CONF:POW:MPR:MMOD SING"), Tester("12;CONF:POW:MPR:MFR:UNIT CH"),
                               Tester("12;CONF:POW:MPR:MFR " + n + ";*OPC?", "1")} +
         Measure(answer);
}

struct SuiteRun {
  SequenceHarness h;
  int item = 0;
  bool ok = false;
};
void RunWith(SuiteRun& r, const SuiteParams& p, const std::vector<Exchange>& script) {
  static auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}, {SecAddrGSM900Sig, 5}}, kBt);
  r.h.Add(&stage, nullptr, {});
  r.item = r.h.Add(Item(), BytesOf(p));
  r.h.Expect(script);
  r.ok = r.h.Run();
}

// The report of `p` over a measurement block of the size `p` asks for: zeroed, with `m` at its start where given.
std::vector<std::string> Drawn(SuiteParams p, const SuiteMeas* m = nullptr) {
  std::vector<uint8_t> meas(Item().Item()->GetMeasDataSize(&p), 0);
  if (m != nullptr) std::memcpy(meas.data(), m, sizeof *m);
  SequenceHarness h;
  const int item = h.Add(Item(), BytesOf(p));
  h.Meas(item) = meas;
  return h.DrawReport();
}

TEST(BtSuite, MeasurementBlockSize) {
  const struct {
    const char* name;
    bool graphics, scan;
    uint32_t start, stop;
    int32_t size;
  } cases[] = {
      {"neither", false, false, 0, 78, 24760},
      {"graphics", true, false, 0, 78, 104760},
      {"full scan with graphics", true, true, 0, 78, 119928},
      {"scan 5 to 9", false, true, 5, 9, 24760 + 8 * 24 * 5},
      {"a stop outside the channels gives no curves", false, true, 0, 79, 24760},
      {"a start above the stop gives no curves", true, true, 9, 5, 104760},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteParams p = Defaults();
    p.IncludingGraphics = c.graphics;
    p.ChannelScanEnabled = c.scan;
    p.StartChannel = c.start;
    p.StopChannel = c.stop;
    EXPECT_EQ(Item().Item()->GetMeasDataSize(&p), c.size);
  }
}

TEST(BtSuite, StopsBeforeMeasuring) {
  const char* const wrongGroup = "This testitem does not support the current instrument state !";
  const char* const channels =
      "The channels must lie between 0 and 78, the start channel not above the stop channel !";
  const struct {
    const char* name;
    int current;
    uint32_t start, stop, display;
    const char* state;  // null: nothing is sent
    int lastStep;
    const char* message;
  } cases[] = {
      {"no set-up before (0)", 0, 0, 78, 0, nullptr, 0, wrongGroup},
      {"foreign group", 5, 0, 78, 0, nullptr, 0, wrongGroup},
      {"stop channel 79", kBt, 0, 79, 0, nullptr, 0, channels},
      {"start above stop", kBt, 10, 9, 0, nullptr, 0, channels},
      {"display channel 79", kBt, 0, 78, 79, nullptr, 0, channels},
      {"test mode is no connection", kBt, 0, 78, 0, "TEST", 1,
       "The Dorn must be in call state to perform this testitem !"},
      {"conn in small letters", kBt, 0, 78, 0, "conn", 1, "The Dorn must be in call state to perform this testitem !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}, {SecAddrGSM900Sig, 5}}, c.current);
    SuiteParams p = Defaults();
    p.StartChannel = c.start;
    p.StopChannel = c.stop;
    p.DisplayChannel = c.display;
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    if (c.state != nullptr) h.Expect({Tester("12;SIGN:STAT?", c.state)});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(StepNumbers(h, item).back(), c.lastStep);
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    const auto log = h.Dialogs().Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, c.message);
  }
}

// Values 4t+1..4t+3 are test t's average, minimum and maximum; only selected tests are judged (limits inclusive), a
// "NAN" average makes all three invalid, and an answer without all 43 values stores nothing and ends the item.
TEST(BtSuite, JudgesTheMultiPacketResult) {
  constexpr double kNo = kav::kNoNumber;
  const struct {
    const char* name;
    uint32_t selected;
    bool minimumToo;
    std::string answer;
    int passed, failed, nans;
    uint8_t nominalPassed, nominalExecuted;  // channel 0, average
    double nominalAverage;
    bool stops;
    const char* nominalShown = nullptr;  // the value column of the nominal power's average line
  } cases[] = {
      {"nominal power at both limits", 0x1, true, MultiPacket({{1, "-6.0"}, {2, "4.0"}}), 2, 0, 0, 1, 1, -6.0, false,
       "-6.00 dBm"},
      {"nominal power just above", 0x1, false, MultiPacket({{1, "4.01"}}), 0, 1, 0, 0, 1, 4.01, false, "4.01 dBm"},
      {"peak power NAN: three invalid", 0x5, false, MultiPacket({{9, "NAN"}, {1, "1.5"}}), 1, 0, 3, 1, 1, 1.5, false},
      {"not selected: stored, not judged", 0x2, false, MultiPacket({{1, "99"}, {5, "-50"}}), 1, 0, 0, 0, 0, 99, false},
      // A value the tester did not give is judged as atof reads it: invalid where that would pass, failed where it
      // fails. It is kept, and shown, as no number.
      {"nan in small letters is no number either", 0x1, false, MultiPacket({{1, "nan"}}), 0, 0, 1, 0, 0xFF, kNo, false,
       "NAN"},
      {"every average ERR: none passes", 0x3FF, false,
       MultiPacket({{1, "ERR"}, {5, "ERR"}, {9, "ERR"}, {13, "ERR"}, {17, "ERR"}, {21, "ERR"}, {25, "ERR"}, {29, "ERR"},
                    {33, "ERR"}, {37, "ERR"}}),
       0, 2, 8, 0, 0xFF, kNo, false, "NAN"},
      {"a minimum not finite fails as the infinity it reads", 0x1, true, MultiPacket({{1, "1.0"}, {2, "-1e999"}}), 1,
       1, 0, 1, 1, 1.0, false},
      {"an average as a code fails as the number it reads", 0x1, false, MultiPacket({{1, "9.91E37"}}), 0, 1, 0, 0, 1,
       kNo, false, "NAN"},
      {"an average of minus infinity fails", 0x1, false, MultiPacket({{1, "-9.9E37"}}), 0, 1, 0, 0, 1, kNo, false,
       "NAN"},
      {"an empty average within the limits is invalid", 0x1, false, MultiPacket({{1, ""}}), 0, 0, 1, 0, 0xFF, kNo,
       false, "NAN"},
      {"42 values", 0x1, false, MultiPacket({{1, "1.0"}}, 42), 0, 0, 0, 0, 0, 0.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteParams p = Defaults();
    p.SelectedTests = c.selected;
    p.MinimumIncluded = c.minimumToo;
    std::vector<Exchange> script = Preparation() + Measure(c.answer);
    if (!c.stops) script = script + std::vector<Exchange>{Tester("12;ABOR:POW:MPR")};
    SuiteRun r;
    RunWith(r, p, script);
    ASSERT_TRUE(r.ok) << r.h.Errors().front();
    const auto m = BlockAs<SuiteMeas>(r.h.Meas(r.item));
    EXPECT_EQ(r.h.Link().PassedCount, c.passed);
    EXPECT_EQ(r.h.Link().FailedCount, c.failed);
    EXPECT_EQ(r.h.Link().NanCount, c.nans);
    EXPECT_EQ(m.tests[kNominalPower].passed[0][kAverage], c.nominalPassed);
    EXPECT_EQ(m.tests[kNominalPower].executed[0][kAverage], c.nominalExecuted);
    EXPECT_EQ(m.tests[kNominalPower].value[0][kAverage], c.nominalAverage);
    EXPECT_EQ(StepNumbers(r.h, r.item).back(), c.stops ? 7 : 9);
    if (c.nominalShown != nullptr) {
      const auto calls = r.h.DrawReport();
      std::string all;
      for (const auto& t : kav::test::ReportTexts(calls)) all += t + "|";
      EXPECT_NE(all.find(std::string("Nominal Power:|Average|-6.00 dBm|4.00 dBm|") + c.nominalShown + "|"),
                std::string::npos)
          << all;
      for (const auto& t : kav::test::GreenTexts(calls)) EXPECT_NE(t, "NAN");
    }
    if (c.stops) {
      ASSERT_EQ(r.h.Dialogs().Log().size(), 1u);
      EXPECT_EQ(r.h.Dialogs().Log()[0].text, "The number of return values was unexpected low !");
      EXPECT_EQ(r.h.Steps().back().stepResult, StepToTestEnd);
    }
  }
}

// Steps 6 and 7 repeat per channel through the rewritten step number; a scan lists without judging, and its last
// channel leaves the curves and their extremes in the block.
TEST(BtSuite, ScanWalksTheChannels) {
  const struct {
    const char* name;
    int32_t hopping;
    uint32_t start, stop;
  } cases[] = {{"10 to 12", 0, 10, 12}, {"one channel at the top", 0, 78, 78}, {"single frequency", 3, 0, 1},
               {"a hopping scheme and a packet type off the lists send neither", 4, 5, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteParams p = Defaults();
    p.ChannelScanEnabled = 1;
    p.HoppingSchemeIndex = c.hopping;
    p.StartChannel = c.start;
    p.StopChannel = c.stop;
    p.ChannelCount = 40;  // from an earlier run: step 0 starts again
    std::vector<Exchange> script = Preparation();
    if (c.hopping == 3) script[3] = Tester("12;PROC:SIGN:HSCH RXTX;*OPC?", "1");
    if (c.hopping == 4) {
      p.PacketTypeIndex = 3;
      script.erase(script.begin() + 2, script.begin() + 4);
    }
    std::vector<int> steps = {0, 1, 2, 3, 4, 5};
    for (uint32_t ch = c.start; ch <= c.stop; ++ch) {
      const std::string n = std::to_string(ch);
      if (c.hopping == 3) {
        script = script + std::vector<Exchange>{Tester("12;PROC:SSIG:LBT:FREQ " + n + ",78"),
                                                Tester("12;PROC:SSIG:TXT:FREQ " + n + ";*OPC?", "1")} +
                 Measure(MultiPacket({{1, n}}));
      } else {
        script = script + ScanChannel(ch, MultiPacket({{1, n}}));
      }
      steps.insert(steps.end(), {6, 7});
    }
    script = script + std::vector<Exchange>{Tester("12;ABOR:POW:MPR")};
    steps.insert(steps.end(), {8, 9});
    SuiteRun r;
    RunWith(r, p, script);
    ASSERT_TRUE(r.ok) << r.h.Errors().front();
    EXPECT_EQ(StepNumbers(r.h, r.item), steps);
    EXPECT_EQ(BlockAs<SuiteParams>(r.h.Params(r.item)).ChannelCount, c.stop + 1);
    const auto m = BlockAs<SuiteMeas>(r.h.Meas(r.item));
    for (uint32_t ch = c.start; ch <= c.stop; ++ch) {
      EXPECT_EQ(m.tests[kNominalPower].value[ch][kAverage], ch);
      EXPECT_EQ(m.tests[kNominalPower].executed[ch][kAverage], 1);
      EXPECT_EQ(m.tests[kNominalPower].passed[ch][kAverage], 0);
    }
    EXPECT_EQ(r.h.Link().PassedCount + r.h.Link().FailedCount, 0);
    // The last channel completes the curves and their extremes, before any graph is drawn.
    EXPECT_EQ(m.extremes[0][kAverage].maxValue, c.stop);
    EXPECT_EQ(m.extremes[0][kAverage].maxChannel, c.stop);
    EXPECT_EQ(kav::test::Get<double>(r.h.Meas(r.item), sizeof(SuiteMeas) + (c.stop - c.start) * sizeof(double)),
              c.stop);
  }
}

// One run with graphics: its packet type and spans, how many values each trace answers, and which traces the item
// is expected to take (a short trace ends the item with its message, a long one is cut).
struct TraceCase {
  std::string name;
  int32_t packet, powerSpan, modulationSpan;
  int powerValues, modulationValues;
  bool powerTaken, modulationTaken;
};

void ExpectTraces(const TraceCase& c) {
  SCOPED_TRACE(c.name);
  static const char* const kSpan[] = {"0.0625", "0.125", "0.25", "0.5", "1", "3", "5"};
  SuiteParams p = Defaults();
  p.IncludingGraphics = 1;
  p.PacketTypeIndex = c.packet;
  p.SpanPower = c.powerSpan;
  p.SpanModulation = c.modulationSpan;
  std::vector<Exchange> script = Preparation();
  static const char* const kPacket[] = {"DH1", "DH3", "DH5"};
  script[2] = Tester(std::string("12;PROC:SSIG:TMOD:LBT:PTYP ") + kPacket[c.packet]);
  script = script + Measure(MultiPacket()) +
           std::vector<Exchange>{Tester("12;ABOR:POW:MPR"),
                                 Tester(std::string("12;CONF:POW:TIME:MRAN -100.000000,") + kSpan[c.powerSpan]),
                                 Tester("12;READ:ARR:POW:TIME:CURR?", Values(c.powerValues, "-5.5"))};
  if (c.powerTaken) {
    script = script + std::vector<Exchange>{
                          Tester("12;ABOR:POW:TIME"), Tester("12;CONF:MOD:DEV:CONT:REP SING,NONE,NONE"),
                          Tester(std::string("12;CONF:MOD:DEV:MRAN -100.000000,") + kSpan[c.modulationSpan]),
                          Tester("12;READ:ARR:MOD:DEV:CURR?", Values(c.modulationValues, "160000"))};
    if (c.modulationTaken) script = script + std::vector<Exchange>{Tester("12;ABOR:MOD:DEV")};
  }
  SuiteRun r;
  RunWith(r, p, script);
  ASSERT_TRUE(r.ok) << r.h.Errors().front();
  const auto params = BlockAs<SuiteParams>(r.h.Params(r.item));
  EXPECT_EQ(params.PowerGraphicsFlag, c.powerTaken ? 1 : 0);
  EXPECT_EQ(params.ModulationGraphicsFlag, c.modulationTaken ? 1 : 0);
  const bool stopped = !c.powerTaken || !c.modulationTaken;
  EXPECT_EQ(r.h.Dialogs().Log().size(), stopped ? 1u : 0u);
  const auto& meas = r.h.Meas(r.item);
  ASSERT_EQ(meas.size(), 104760u);
  const double firstPower = kav::test::Get<double>(meas, sizeof(SuiteMeas));
  EXPECT_EQ(firstPower, c.powerTaken ? -5.5 : 0.0);
  const double firstModulation = kav::test::Get<double>(meas, sizeof(SuiteMeas) + kTracePoints * sizeof(double));
  EXPECT_EQ(firstModulation, c.modulationTaken ? 160.0 : 0.0);
}

// The trace lengths by packet type and span; a short trace ends the item, a long one is cut.
TEST(BtSuite, ReadsTracesOfTheExpectedLength) {
  const TraceCase cases[] = {
      {"DH3, one slot: 1251 needed, 1250 short", 1, 4, 4, 1250, 0, false, false},
      {"DH3, one slot: 1251 taken", 1, 4, 4, 1251, 2500, true, true},
      {"DH1, 1/16 slot, longer answers are cut", 0, 0, 3, 200, 1300, true, true},
      {"modulation 1/2 slot: 1248 short", 2, 6, 3, 2500, 1248, true, false},
  };
  for (const auto& c : cases) ExpectTraces(c);
}

// Every span's trace length, for every packet type: one value short ends the item, the length itself is taken.
TEST(BtSuite, EverySpanHasItsOwnTraceLength) {
  // Power: span index (1/16, 1/8, 1/4, 1/2, 1, 3, 5 slots) by DH1, DH3, DH5.
  const int power[7][3] = {{157, 79, 40},     {313, 157, 79},    {625, 313, 157},  {1249, 625, 313},
                           {2500, 1251, 626}, {2500, 2500, 1876}, {2500, 2500, 2500}};
  for (int32_t span = 0; span < 7; ++span) {
    for (int32_t packet = 0; packet < 3; ++packet) {
      const int n = power[span][packet];
      const std::string name = "power span " + std::to_string(span) + ", packet " + std::to_string(packet);
      ExpectTraces({name + ": one short", packet, span, 0, n - 1, 157, false, false});
      ExpectTraces({name + ": taken", packet, span, 0, n, 157, true, true});
    }
  }
  // Modulation: span index (1/16 … 1 slot), whatever the packet type.
  const int modulation[5] = {157, 313, 625, 1249, 2500};
  for (int32_t span = 0; span < 5; ++span) {
    const std::string name = "modulation span " + std::to_string(span);
    ExpectTraces({name + ": one short", 1, 0, span, 79, modulation[span] - 1, true, false});
    ExpectTraces({name + ": taken", 1, 0, span, 79, modulation[span], true, true});
  }
}

// A trace point the tester gave no number for ("NAN" too, which the power trace once kept at a floor of -999) is
// kept as none, and the trace breaks there: the two segments that would join it are not drawn.
TEST(BtSuite, UnreadTracePointsBreakTheTrace) {
  const char* const forms[] = {"NAN", "ERR", "", "9.91E37", "-9.9E37", "1e999"};
  for (const char* form : forms) {
    SCOPED_TRACE(form);
    SuiteParams p = Defaults();
    p.IncludingGraphics = 1;
    p.SpanPower = 0;
    p.SpanModulation = 0;
    std::vector<std::string> power(157, "-5.5"), modulation(157, "160000");
    power[5] = form;
    modulation[3] = form;
    const auto join = [](const std::vector<std::string>& v) {
      std::string answer;
      for (const auto& x : v) answer += (answer.empty() ? "" : ",") + x;
      return answer;
    };
    const std::vector<Exchange> script =
        Preparation() + Measure(MultiPacket()) +
        std::vector<Exchange>{Tester("12;ABOR:POW:MPR"), Tester("12;CONF:POW:TIME:MRAN -100.000000,0.0625"),
                              Tester("12;READ:ARR:POW:TIME:CURR?", join(power)), Tester("12;ABOR:POW:TIME"),
                              Tester("12;CONF:MOD:DEV:CONT:REP SING,NONE,NONE"),
                              Tester("12;CONF:MOD:DEV:MRAN -100.000000,0.0625"),
                              Tester("12;READ:ARR:MOD:DEV:CURR?", join(modulation)), Tester("12;ABOR:MOD:DEV")};
    SuiteRun r;
    RunWith(r, p, script);
    ASSERT_TRUE(r.ok) << r.h.Errors().front();
    const auto& meas = r.h.Meas(r.item);
    const auto at = [&meas](int trace, int k) {
      return kav::test::Get<double>(meas, sizeof(SuiteMeas) + (trace * kTracePoints + k) * sizeof(double));
    };
    EXPECT_EQ(at(0, 5), kav::kNoNumber);
    EXPECT_EQ(at(0, 4), -5.5);
    EXPECT_EQ(at(1, 3), kav::kNoNumber);
    EXPECT_EQ(at(1, 4), 160.0);
    const auto lines = [&r](const std::vector<uint8_t>& block) {
      SequenceHarness h;
      const int item = h.Add(Item(), r.h.Params(r.item));
      h.Meas(item) = block;
      const auto calls = h.DrawReport();
      return std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("line ", 0) == 0; });
    };
    // The same traces with those points measured draw the two segments either side of each point more.
    std::vector<uint8_t> measured = meas;
    kav::test::Put<double>(measured, sizeof(SuiteMeas) + 5 * sizeof(double), -5.5);
    kav::test::Put<double>(measured, sizeof(SuiteMeas) + (kTracePoints + 3) * sizeof(double), 160.0);
    EXPECT_EQ(lines(meas), lines(measured) - 4);
  }
}

TEST(BtSuite, DemoPassesTheSelectedTestsOnTheStartChannel) {
  SuiteParams p = Defaults();
  p.ChannelScanEnabled = 1;
  p.StartChannel = 7;
  p.StopChannel = 9;
  auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(&stage, nullptr, {});
  const int item = h.Add(Item(), BytesOf(p));
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(h.Link().PassedCount, 30);
  const auto m = BlockAs<SuiteMeas>(h.Meas(item));
  for (int t = 0; t < kTests; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(m.tests[t].executed[7][kMaximum], 1);
    EXPECT_EQ(m.tests[t].executed[8][kAverage], 0);
  }
  EXPECT_GE(m.tests[kNominalPower].value[7][kAverage], -6.0);
  EXPECT_LE(m.tests[kNominalPower].value[7][kAverage], 4.0);
  // Nothing is written behind the test records: the scan curves' slots stay as they were.
  for (const auto& row : m.scan) {
    for (const CurveSlot& slot : row) {
      EXPECT_EQ(slot.ref, 0u);
      EXPECT_EQ(slot.executed, 0);
    }
  }
}

// 93 keys always, 4 more with graphics, 144 more with the scan; the per-channel arrays go out and back by channel.
TEST(BtSuite, StoredMeasurementKeys) {
  const struct {
    const char* name;
    bool graphics, scan;
    size_t keys;
  } cases[] = {{"plain", false, false, 93}, {"graphics", true, false, 97}, {"everything", true, true, 241}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteParams p = Defaults();
    p.IncludingGraphics = c.graphics;
    p.ChannelScanEnabled = c.scan;
    p.StartChannel = 5;
    p.StopChannel = 9;
    std::vector<uint8_t> meas(Item().Item()->GetMeasDataSize(&p), 0);
    SuiteMeas fixed{};
    fixed.tests[kPeakPower].value[78][kMaximum] = 7.25;
    fixed.tests[kPeakPower].executed[78][kMaximum] = 0xFF;
    std::memcpy(meas.data(), &fixed, sizeof fixed);
    const auto stored = kav::test::SavedMeas(Item(), BytesOf(p), meas);
    EXPECT_EQ(stored.tags.size(), c.keys);
    EXPECT_EQ(stored.tags.front(), "Average_Nominal_Power_versus_Channel");
    const std::string values = stored["Maximum Peak Power versus Channel"];
    EXPECT_EQ(values.substr(values.rfind(';') + 1), "7.250000");
    const std::string executed = stored["Maximum Peak Power versus Channel Executed"];
    EXPECT_EQ(executed.substr(executed.rfind(';') + 1), "255");
    if (c.scan) {
      EXPECT_TRUE(stored.Has("Average Drift Rate Curve Maximum Value"));
      EXPECT_EQ(stored["Maximum Max. Frequency Deviation Scan"], "0.000000;0.000000;0.000000;0.000000;0.000000");
    }
  }
}

TEST(BtSuite, SingleChannelReportLines) {
  SuiteParams p = Defaults();
  p.SelectedTests = 0x41;  // nominal power and drift rate
  p.MinimumIncluded = 1;
  SuiteMeas m{};
  m.tests[kNominalPower].value[0][kAverage] = 1.5;
  m.tests[kNominalPower].executed[0][kAverage] = 1;
  m.tests[kNominalPower].passed[0][kAverage] = 1;
  SequenceHarness h;
  const int item = h.Add(Item(), BytesOf(p));
  h.Meas(item) = BytesOf(m);
  const auto texts = kav::test::ReportTexts(h.DrawReport());
  const std::vector<std::string> expected = {
      "Hop Scheme: Hopping Europe/USA, Packet Type: DH1", "Tx Level: -30.0 dBm,  100 Bursts , Mode: All",
      "Testmode Type: Loopback,  Pattern: 10101010"};
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 3), expected);
  const std::string all = [&] {
    std::string s;
    for (const auto& t : texts) s += t + "|";
    return s;
  }();
  EXPECT_NE(all.find("Nominal Power:|Average|"), std::string::npos) << all;
  EXPECT_NE(all.find("Maximum Drift Rate|Minimum ( / 50 us)|"), std::string::npos) << all;
  EXPECT_EQ(all.find("Leakage"), std::string::npos) << all;
}

// With details the channel lists of a scan split at the middle from a span of 40 on; a stop channel that was not
// measured leaves its test out; only part 47 ends the report.
TEST(BtSuite, ScanListsSplitAtTheMiddle) {
  const struct {
    const char* name;
    uint32_t start, stop;
    bool stopMeasured;
    std::vector<uint32_t> part2, part3;  // first and last channel listed, or empty
  } cases[] = {
      {"0 to 78", 0, 78, true, {0, 39}, {40, 78}},
      {"20 to 78", 20, 78, true, {20, 49}, {50, 78}},
      {"0 to 39 in one part", 0, 39, true, {0, 39}, {}},
      {"stop not measured", 0, 39, false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteParams p = Defaults();
    p.ChannelScanEnabled = 1;
    p.ShowDetailedValues = 1;
    p.StartChannel = c.start;
    p.StopChannel = c.stop;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas(Item().Item()->GetMeasDataSize(&p), 0);
    SuiteMeas m{};
    for (uint32_t ch = c.start; ch <= c.stop; ++ch) m.tests[kNominalPower].executed[ch][kAverage] = 1;
    if (!c.stopMeasured) m.tests[kNominalPower].executed[c.stop][kAverage] = 0;
    std::memcpy(meas.data(), &m, sizeof m);
    std::vector<bool> last;
    std::vector<uint32_t> listed[2];
    for (int part = 0; part <= 48; ++part) {
      kav::test::RecordingCanvas canvas;
      last.push_back(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), part));
      for (const auto& t : kav::test::ReportTexts(canvas.surface.Calls())) {
        if ((part == 2 || part == 3) && t.rfind("Average, Channel: ", 0) == 0)
          listed[part - 2].push_back(static_cast<uint32_t>(std::stoul(t.substr(18))));
      }
    }
    EXPECT_EQ(std::count(last.begin(), last.end(), true), 1);
    EXPECT_TRUE(last[47]);
    const auto ends = [](const std::vector<uint32_t>& v) {
      return v.empty() ? std::vector<uint32_t>{} : std::vector<uint32_t>{v.front(), v.back()};
    };
    EXPECT_EQ(ends(listed[0]), c.part2);
    EXPECT_EQ(ends(listed[1]), c.part3);
  }
}

// Without the detailed values the summary of the scan comes in three parts: the first two scan tests, the next
// three, the last three; each lists the highest and the lowest value of every statistic included.
TEST(BtSuite, ScanSummaryInThreeParts) {
  const struct {
    const char* name;
    bool minimumToo;
    size_t part1, part44, part45;  // summary rows
  } cases[] = {{"average only", false, 4, 6, 6}, {"average and minimum", true, 8, 12, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteParams p = Defaults();
    p.ChannelScanEnabled = 1;
    p.ShowDetailedValues = 0;
    p.StartChannel = 0;
    p.StopChannel = 3;
    p.MinimumIncluded = c.minimumToo;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas(Item().Item()->GetMeasDataSize(&p), 0);
    SuiteMeas m{};
    for (int t = 0; t < kTests; ++t) m.tests[t].executed[3][kAverage] = 1;
    std::memcpy(meas.data(), &m, sizeof m);
    const auto rows = [&](int part) {
      kav::test::RecordingCanvas canvas;
      Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), part);
      size_t n = 0;
      for (const auto& t : kav::test::ReportTexts(canvas.surface.Calls())) n += t.rfind("@ Channel: ", 0) == 0 ? 1 : 0;
      return n;
    };
    EXPECT_EQ(rows(1), c.part1);
    EXPECT_EQ(rows(44), c.part44);
    EXPECT_EQ(rows(45), c.part45);
  }
}

// Each scan graph draws the curves of the statistics included: the average in the pen's colour, the minimum in dark
// green, the maximum in dark red.
TEST(BtSuite, ScanGraphsDrawTheIncludedCurves) {
  struct Case {
    bool average, minimum, maximum;
  };
  const auto draw = [](const Case& c) {
    SuiteParams p = Defaults();
    p.ChannelScanEnabled = 1;
    p.StartChannel = 3;
    p.StopChannel = 6;
    p.AverageIncluded = c.average;
    p.MinimumIncluded = c.minimum;
    p.MaximumIncluded = c.maximum;
    SuiteMeas m{};
    for (int k = 0; k < 4; ++k) {
      for (int s = 0; s < kStatistics; ++s) {
        m.tests[kNominalPower].value[3 + k][s] = k + s;
        m.tests[kNominalPower].executed[3 + k][s] = 1;
      }
    }
    return Drawn(p, &m);
  };
  const auto lines = [](const std::vector<std::string>& calls) {
    return std::count_if(calls.begin(), calls.end(), [](const std::string& s) { return s.rfind("line ", 0) == 0; });
  };
  // One curve of the four channels draws as many lines as any other; all three draw more.
  const auto one = lines(draw({false, false, true}));
  const Case cases[] = {{true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.average) + std::to_string(c.minimum) + std::to_string(c.maximum));
    const auto calls = draw(c);
    if (c.average + c.minimum + c.maximum == 1) {
      EXPECT_EQ(lines(calls), one);
    } else {
      EXPECT_GT(lines(calls), one);
    }
    const auto pens = [&calls](const std::string& colour) {
      return std::count_if(calls.begin(), calls.end(), [&colour](const std::string& call) {
        return call.rfind("pen ", 0) == 0 && call.size() >= colour.size() &&
               call.compare(call.size() - colour.size(), colour.size(), colour) == 0;
      });
    };
    EXPECT_EQ(pens("008000") > 0, c.minimum);
    EXPECT_EQ(pens("000080") > 0, c.maximum);
  }
}

// Each trace graph draws as many points as its span holds for the packet type: one segment fewer than points.
TEST(BtSuite, TraceGraphsDrawEverySpansPoints) {
  const int power[7][3] = {{157, 79, 40},     {313, 157, 79},    {625, 313, 157},  {1249, 625, 313},
                           {2500, 1251, 626}, {2500, 2500, 1876}, {2500, 2500, 2500}};
  const int modulation[5] = {157, 313, 625, 1249, 2500};
  // Segments of the curve: short horizontal lines inside the plot (a zero trace is flat; the axis ticks start
  // left of it).
  const auto segments = [](const std::vector<std::string>& calls) {
    return std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
      int x1, y1, x2, y2;
      return std::sscanf(call.c_str(), "line %d %d %d %d", &x1, &y1, &x2, &y2) == 4 && y1 == y2 && x1 >= 200 &&
             x2 - x1 >= 0 && x2 - x1 <= 12;
    });
  };
  for (int32_t span = 0; span < 7; ++span) {
    for (int32_t packet = 0; packet < 3; ++packet) {
      SCOPED_TRACE("power span " + std::to_string(span) + ", packet " + std::to_string(packet));
      SuiteParams p = Defaults();
      p.IncludingGraphics = 1;
      p.PowerGraphicsFlag = 1;
      p.SpanPower = span;
      p.PacketTypeIndex = packet;
      EXPECT_EQ(segments(Drawn(p)), power[span][packet] - 1);
    }
  }
  for (int32_t span = 0; span < 5; ++span) {
    SCOPED_TRACE("modulation span " + std::to_string(span));
    SuiteParams p = Defaults();
    p.IncludingGraphics = 1;
    p.ModulationGraphicsFlag = 1;
    p.SpanModulation = span;
    EXPECT_EQ(segments(Drawn(p)), modulation[span] - 1);
  }
}

// With graphics the power trace comes first, the modulation trace second, each under its own title and a subtitle
// naming the measure mode (the display channel only in single mode).
TEST(BtSuite, TraceGraphsPowerFirst) {
  const struct {
    int32_t mode;
    const char* subtitle;
  } cases[] = {{0, "|Mode: All, Display Channel: ---|"}, {1, "|Mode: Single, Display Channel: 40|"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subtitle);
    SuiteParams p = Defaults();
    p.IncludingGraphics = 1;
    p.PowerGraphicsFlag = 1;
    p.ModulationGraphicsFlag = 1;
    p.MeasureMode = c.mode;
    p.DisplayChannel = 40;
    std::string all;
    for (const auto& t : kav::test::ReportTexts(Drawn(p))) all += t + "|";
    const size_t power = all.find("|Power Graphic|"), modulation = all.find("|Modulation Graphic|");
    ASSERT_NE(power, std::string::npos) << all;
    ASSERT_NE(modulation, std::string::npos) << all;
    EXPECT_LT(power, modulation) << all;
    EXPECT_EQ(all.find(c.subtitle, power), power + std::string("|Power Graphic").size()) << all;
  }
}

// The power trace graph spans its own span, ticked in tenths of it ("%2.0f": a one-digit tick has a leading blank).
TEST(BtSuite, PowerTraceGraphSpansItsSpan) {
  const struct {
    int32_t span;
    const char* firstTick;
  } cases[] = {{0, " 3"}, {1, " 7"}, {2, "15"}, {3, "31"}, {4, "62"}, {5, "187"}, {6, "312"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.span);
    SuiteParams p = Defaults();
    p.IncludingGraphics = 1;
    p.PowerGraphicsFlag = 1;
    p.ModulationGraphicsFlag = 0;
    p.SpanPower = c.span;
    p.StartPointPower = 0;
    const auto texts = kav::test::ReportTexts(Drawn(p));
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.firstTick), texts.end());
  }
}

// A scan graph ticks its channel axis by 1 up to 10 channels apart, by 2 up to 49, and by 10 beyond ("%2.0f");
// without a scan, or with a start above the stop, there is no scan graph even where the stop channel was measured.
TEST(BtSuite, ScanGraphChannelAxisAndWhenThereIsNone) {
  const struct {
    const char* name;
    int32_t scan;
    uint32_t start, stop;
    std::vector<std::string> ticks, noTicks;  // empty ticks: no scan graph
  } cases[] = {
      {"10 apart", 1, 0, 10, {" 9"}, {}},
      {"11 apart", 1, 0, 11, {"10"}, {" 9"}},
      {"49 apart", 1, 0, 49, {"48"}, {}},
      {"50 apart", 1, 0, 50, {"50"}, {"48"}},
      {"no scan", 0, 3, 6, {}, {}},
      {"start above the stop", 1, 6, 3, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteParams p = Defaults();
    p.ChannelScanEnabled = c.scan;
    p.StartChannel = c.start;
    p.StopChannel = c.stop;
    SuiteMeas m{};
    for (uint32_t ch = std::min(c.start, c.stop); ch <= std::max(c.start, c.stop); ++ch) {
      for (int s = 0; s < kStatistics; ++s) m.tests[kNominalPower].executed[ch][s] = 1;
    }
    const auto texts = kav::test::ReportTexts(Drawn(p, &m));
    const bool graph = std::any_of(texts.begin(), texts.end(),
                                   [](const std::string& t) { return t.rfind("Start Channel: ", 0) == 0; });
    EXPECT_EQ(graph, !c.ticks.empty());
    for (const auto& tick : c.ticks) EXPECT_NE(std::find(texts.begin(), texts.end(), tick), texts.end()) << tick;
    for (const auto& tick : c.noTicks) EXPECT_EQ(std::find(texts.begin(), texts.end(), tick), texts.end()) << tick;
  }
}

// The scan graphs fill the curves and their extremes; among equal extremes the lower channel stays.
TEST(BtSuite, ScanGraphExtremes) {
  SuiteParams p = Defaults();
  p.ChannelScanEnabled = 1;
  p.StartChannel = 3;
  p.StopChannel = 6;
  std::vector<uint8_t> meas(Item().Item()->GetMeasDataSize(&p), 0);
  SuiteMeas m{};
  const double averages[] = {1.0, 2.5, 2.5, -1.25};
  for (int k = 0; k < 4; ++k) {
    m.tests[kNominalPower].value[3 + k][kAverage] = averages[k];
    m.tests[kNominalPower].executed[3 + k][kAverage] = 1;
  }
  std::memcpy(meas.data(), &m, sizeof m);
  SequenceHarness h;
  const int item = h.Add(Item(), BytesOf(p));
  h.Meas(item) = meas;
  h.DrawReport();
  const auto after = BlockAs<SuiteMeas>(h.Meas(item));
  EXPECT_EQ(after.extremes[0][kAverage].maxValue, 2.5);
  EXPECT_EQ(after.extremes[0][kAverage].maxChannel, 4u);
  EXPECT_EQ(after.extremes[0][kAverage].minValue, -1.25);
  EXPECT_EQ(after.extremes[0][kAverage].minChannel, 6u);
  EXPECT_EQ(kav::test::Get<double>(h.Meas(item), sizeof(SuiteMeas) + 3 * sizeof(double)), -1.25);
}

// A scan over channels the tester gave no number for: each such channel breaks its curve and takes no part in the
// extremes, which are those of the channels measured; a curve without one measured channel has no extremes, and its
// summary rows show none, never a start bound as a measured value nor "NAN" as passed.
TEST(BtSuite, ScanExtremesComeFromTheChannelsMeasured) {
  constexpr double kNo = kav::kNoNumber;
  const struct {
    const char* name;
    const char* averages[4];  // channels 0 to 3
    const char* minimums[4];
    double maxValue, minValue;  // of the average curve
    uint32_t maxChannel, minChannel;
    std::vector<std::string> shown;  // the summary's values, in order: average max, min, minimum max, min
  } cases[] = {
      {"all measured", {"1.0", "2.5", "2.5", "-1.25"}, {"0", "0", "0", "0"}, 2.5, -1.25, 1, 3,
       {"2.50 dBm", "-1.25 dBm", "0.00 dBm", "0.00 dBm"}},
      {"the highest channel unread", {"1.0", "9.91E37", "2.0", "-1.25"}, {"0", "0", "0", "0"}, 2.0, -1.25, 2, 3,
       {"2.00 dBm", "-1.25 dBm", "0.00 dBm", "0.00 dBm"}},
      {"the lowest channel as text", {"-3.0", "2.5", "ERR", "-1.25"}, {"0", "0", "0", "0"}, 2.5, -3.0, 1, 0,
       {"2.50 dBm", "-3.00 dBm", "0.00 dBm", "0.00 dBm"}},
      // The summary takes its state from the stop channel's average: one without a number marks every row so.
      {"the stop channel as text", {"1.0", "2.5", "2.5", "ERR"}, {"0", "0", "0", "0"}, 2.5, 1.0, 1, 0,
       {"NAN", "NAN", "NAN", "NAN"}},
      {"no minimum measured", {"1.0", "2.5", "2.5", "-1.25"}, {"NAN", "-1e999", "", "-9.9E37"}, 2.5, -1.25, 1, 3,
       {"2.50 dBm", "-1.25 dBm", "NAN", "NAN"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteParams p = Defaults();
    p.ChannelScanEnabled = 1;
    p.ShowDetailedValues = 0;
    p.SelectedTests = 0x1;
    p.MinimumIncluded = 1;
    p.StartChannel = 0;
    p.StopChannel = 3;
    std::vector<Exchange> script = Preparation();
    for (uint32_t ch = 0; ch < 4; ++ch)
      script = script + ScanChannel(ch, MultiPacket({{1, c.averages[ch]}, {2, c.minimums[ch]}}));
    script = script + std::vector<Exchange>{Tester("12;ABOR:POW:MPR")};
    SuiteRun r;
    RunWith(r, p, script);
    ASSERT_TRUE(r.ok) << r.h.Errors().front();
    const auto m = BlockAs<SuiteMeas>(r.h.Meas(r.item));
    EXPECT_EQ(m.extremes[0][kAverage].maxValue, c.maxValue);
    EXPECT_EQ(m.extremes[0][kAverage].maxChannel, c.maxChannel);
    EXPECT_EQ(m.extremes[0][kAverage].minValue, c.minValue);
    EXPECT_EQ(m.extremes[0][kAverage].minChannel, c.minChannel);
    for (int ch = 0; ch < 4; ++ch) {
      const bool read = kav::ReadNumber(c.averages[ch]).has_value();
      EXPECT_EQ(m.tests[kNominalPower].value[ch][kAverage] == kNo, !read) << ch;
      EXPECT_EQ(kav::test::Get<double>(r.h.Meas(r.item), sizeof(SuiteMeas) + ch * sizeof(double)) == kNo, !read)
          << ch;
    }
    const bool minimumRead = c.minimums[0][0] == '0';
    EXPECT_EQ(m.extremes[0][kMinimum].maxValue == kNo, !minimumRead);
    EXPECT_EQ(m.extremes[0][kMinimum].minValue == kNo, !minimumRead);
    const auto calls = r.h.DrawReport();
    const auto texts = kav::test::ReportTexts(calls);
    std::vector<std::string> shown;
    for (size_t k = 0; k + 1 < texts.size(); ++k) {
      if (texts[k].rfind("@ Channel: ", 0) == 0) shown.push_back(texts[k + 1]);
    }
    EXPECT_EQ(shown, c.shown);
    for (const auto& t : kav::test::GreenTexts(calls)) EXPECT_NE(t, "NAN");
    // The graph's axis spans the values measured: no tick shows a code or a start bound of 50.
    for (const auto& t : texts) {
      EXPECT_EQ(t.find("99100000"), std::string::npos) << t;
      EXPECT_EQ(t.find("50.00 dBm"), std::string::npos) << t;
    }
  }
}

// OK is refused for a start above the stop; OK clears bits no box shows
// and lets the scan start where the start channel says; Cancel keeps everything.
TEST(BtSuite, ConfigurationDialog) {
  const struct {
    const char* name;
    int32_t testMode, pattern;
    uint32_t start;
    const char* refusal;
  } cases[] = {
      {"start above stop", 0, 5, 78, "The start channel must not lie above the stop channel !"},
      {"accepted", 1, 4, 12, nullptr},
      {"one channel: start equal to stop", 1, 4, 40, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedDialogs host;
    SuiteParams p = Defaults();
    p.SelectedTests = 0xFFFF;
    p.StopChannel = 40;
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "Test Set Configuration");
      // The test boxes in two frames: "Power" above the first four, "Modulation" above the rest.
      const auto& controls = s.Model().Controls();
      std::vector<std::string> frames;
      int boxes = 0;
      for (const auto& control : controls) {
        if (control.kind == kav::dlg::ControlKind::Bit) ++boxes;
        if (control.kind == kav::dlg::ControlKind::Group && (s.Model().CaptionOf(control) == "Power" ||
                                                             s.Model().CaptionOf(control) == "Modulation"))
          frames.push_back(s.Model().CaptionOf(control) + " before box " + std::to_string(boxes));
      }
      EXPECT_EQ(frames, (std::vector<std::string>{"Power before box 0", "Modulation before box 4"}));
      EXPECT_FALSE(s.IsEnabled(7009));
      s.SetCheck(9009, true);
      EXPECT_TRUE(s.IsEnabled(7009));
      s.Select(2003, c.testMode);
      s.Select(7005, c.pattern);
      s.SetText(7009, std::to_string(c.start == 78 ? 41 : c.start));
      s.Click(kav::IDOK);
      if (s.Ended()) return s.Result();
      if (c.refusal != nullptr) {
        EXPECT_EQ(s.LastError(), c.refusal);
      }
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    const SuiteParams before = p;
    Item().Item()->ConfigureTest(&p);
    if (c.refusal != nullptr) {
      EXPECT_EQ(BytesOf(p), BytesOf(before));
      continue;
    }
    EXPECT_EQ(p.SelectedTests, 0x3FFu);
    EXPECT_EQ(p.StartChannel, c.start);
    EXPECT_EQ(p.ChannelCount, c.start);
    EXPECT_EQ(p.DataPatternType, 4);
  }
}

// TX test has no dynamic pseudo-random pattern: choosing the pair in either order, or opening a block that holds
// it, switches the pattern to the static one and shows "Wrong Pattern!" once; OK then stores the static one.
// The transmit and receive channels are open only on the single frequency without a scan; the receive channel only
// in loopback.
TEST(BtSuite, DialogOpensTheChannelsOnASingleFrequency) {
  const struct {
    int hopping;
    bool scan;
    int testMode;
    bool tx, rx;
  } cases[] = {
      {3, false, 0, true, true},
      {3, false, 1, true, false},
      {2, false, 0, false, false},
      {3, true, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hopping) + (c.scan ? " scan" : "") + " mode " + std::to_string(c.testMode));
    kav::test::ScopedDialogs host;
    SuiteParams p = Defaults();
    host->QueueDialog([&c](kav::dlg::DialogSession& s) {
      s.Select(7002, c.hopping);
      s.SetCheck(9009, c.scan);
      s.Select(2003, c.testMode);
      EXPECT_EQ(s.IsEnabled(7007), c.tx);
      EXPECT_EQ(s.IsEnabled(7008), c.rx);
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    Item().Item()->ConfigureTest(&p);
  }
}

TEST(BtSuite, DynamicPatternInTxTestTurnsStatic) {
  const struct {
    const char* name;
    int32_t storedMode, storedPattern;
    std::vector<std::pair<int, int>> choices;  // list id, index, in order
    int32_t pattern;
    bool warned;
  } cases[] = {
      {"TX test, then the dynamic pattern", 0, 2, {{2003, 1}, {7005, 5}}, 4, true},
      {"the dynamic pattern, then TX test", 0, 2, {{7005, 5}, {2003, 1}}, 4, true},
      {"a block that holds both", 1, 5, {}, 4, true},
      {"the dynamic pattern in loopback", 0, 2, {{2003, 0}, {7005, 5}}, 5, false},
      {"TX test with the static pattern", 0, 2, {{2003, 1}, {7005, 4}}, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteParams p = Defaults();
    p.TestModeType = c.storedMode;
    p.DataPatternType = c.storedPattern;
    ScopedDialogs host;
    const auto warning = [](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().DialogId(), 9002);
      const auto& controls = s.Model().Controls();
      EXPECT_TRUE(std::any_of(controls.begin(), controls.end(), [&s](const kav::dlg::Control& control) {
        return s.Model().CaptionOf(control) == "No Dynamic PRBS pattern for TX mode possible!";
      }));
      s.Click(kav::IDOK);
      return s.Result();
    };
    const auto main = [&c](kav::dlg::DialogSession& s) {
      for (const auto& [id, index] : c.choices) s.Select(id, index);
      EXPECT_EQ(s.GetSelection(7005), c.pattern);
      s.Click(kav::IDOK);
      EXPECT_EQ(s.LastError(), "");
      return s.Result();
    };
    // The warning of a block that holds both comes while the dialog opens, before the operator acts.
    if (c.storedPattern == 5) host->QueueDialog(warning);
    host->QueueDialog(main);
    if (c.storedPattern != 5) host->QueueDialog(warning);
    Item().Item()->ConfigureTest(&p);
    EXPECT_EQ(p.DataPatternType, c.pattern);
    int warnings = 0;
    for (const auto& shown : host->Log()) warnings += shown.text == "Wrong Pattern!" ? 1 : 0;
    EXPECT_EQ(warnings, c.warned ? 1 : 0);
  }
}

}  // namespace
