// "Bluetooth Power" through the item harness: the checks of steps 0 and 1, output power against the power class,
// the power-control loops with their level control and bound, demo, stored keys, report, graph and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "BtOutputPowerBlocks.h"
#include "../common/BtTest.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"

namespace {

using namespace btoutputpower;
using namespace kav::test::bt;

PowerParams Defaults() { return kav::test::DefaultsAs<PowerParams>(Item()); }

// A power answer: the average at part 1, the peak at part 9, of `count` parts.
std::string Power(const std::string& average, const std::string& peak = "0", int count = 10) {
  std::string answer;
  for (int k = 0; k < count; ++k) {
    const std::string part = k == 1 ? average : k == 9 ? peak : "0";
    answer += (k == 0 ? "" : ",") + part;
  }
  return answer;
}
std::vector<Exchange> MeasureOn(const std::string& answer) {
  return {Tester("12;INIT:POW:TIME"), Tester("12;FETC:POW:TIME?", answer)};
}
// Steps 1 to 5 of the defaults (loopback, Europe/USA, DH5, channel 1 on TX 0 / RX 78).
std::vector<Exchange> Preparation() {
  return {Tester("12;SIGN:STAT?", "CONN"),
          Tester("12;CONF:MSIG:TXL -30.0"),
          Tester("12;PROC:SSIG:TMOD:LBT:PTYP DH5"),
          Tester("12;PROC:SSIG:TMOD:LBT:LOTS:DH5P 339"),
          Tester("12;LEV:MAX?", "10.0"),
          Tester("12;PROC:SIGN:HSCH EUSA;*OPC?", "1"),
          Tester("12;PROC:SSIG:TMOD:TMTY LBT"),
          Tester("12;PROC:SSIG:TMOD:LBT:PATT SPRS"),
          Tester("12;PROC:SSIG:TMOD:LBT:WHIT OFF;*OPC?", "1"),
          Tester("12;CONF:POW:TIME:CONT:REP SING,NONE,NONE"),
          Tester("12;CONF:POW:TIME:CONT:RMOD SCAL"),
          Tester("12;CONF:POW:TIME:CONT:STAT 1"),
          Tester("12;CONF:POW:TIME:MMOD SING"),
          Tester("12;CONF:POW:TIME:MFR:UNIT CH"),
          Tester("12;PROC:SIGN:FREQ:UNIT CH"),
          Tester("12;CONF:POW:TIME:MFR 0"),
          Tester("12;PROC:SSIG:LBT:FREQ 0,78;*OPC?", "1")};
}
std::vector<Exchange> SwitchTo(int tx, int rx) {
  return {Tester("12;CONF:POW:TIME:MFR " + std::to_string(tx)),
          Tester("12;PROC:SSIG:LBT:FREQ " + std::to_string(tx) + "," + std::to_string(rx) + ";*OPC?", "1")};
}

struct PowerRun {
  SequenceHarness h;
  int item = 0;
  bool ok = false;
};
void RunWith(PowerRun& r, const PowerParams& p, const std::vector<Exchange>& script, int current = kBt) {
  // Outlives the run: the report is drawn after it.
  static std::deque<kav::test::StandIn> stages;
  auto& stage = stages.emplace_back(kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}, {SecAddrGSM900Sig, 5}}, current));
  r.h.Add(&stage, nullptr, {});
  r.item = r.h.Add(Item(), BytesOf(p));
  r.h.Expect(script);
  r.ok = r.h.Run();
}

TEST(BtOutputPower, StopsBeforeMeasuring) {
  const struct {
    const char* name;
    int current;
    int32_t mode;
    std::vector<Exchange> script;
    int lastStep;
    const char* message;
  } cases[] = {
      {"no set-up before (0)", 0, kPowerControl, {}, 0, "This testitem does not support the current instrument state !"},
      {"foreign group", 5, kOutputPower, {}, 0, "This testitem does not support the current instrument state !"},
      {"no power control", kBt, kPowerControl, {Tester("12;SINF:FEAT:PCON?", "OFF")}, 0,
       "Power Control not supported by the device"},
      {"test mode is no call", kBt, kOutputPower, {Tester("12;SIGN:STAT?", "TEST")}, 1,
       "The Dorn must be in call state to perform this testitem !"},
      {"conn in small letters", kBt, kPowerControl, {Tester("12;SINF:FEAT:PCON?", "ON"), Tester("12;SIGN:STAT?", "conn")},
       1, "The Dorn must be in call state to perform this testitem !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PowerParams p = Defaults();
    p.Mode = c.mode;
    PowerRun r;
    RunWith(r, p, c.script, c.current);
    ASSERT_TRUE(r.ok) << r.h.Errors().front();
    EXPECT_EQ(StepNumbers(r.h, r.item).back(), c.lastStep);
    EXPECT_EQ(r.h.Steps().back().stepResult, StepToTestEnd);
    ASSERT_EQ(r.h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(r.h.Dialogs().Log()[0].text, c.message);
  }
}

// Output power: the average by power class (limits inclusive, class 3 upper only), the peak against its upper limit,
// "NAN" invalid, a short answer ends the item.
TEST(BtOutputPower, JudgesOutputPowerByClass) {
  const struct {
    const char* name;
    int32_t powerClass;
    std::string first;  // channel 1's answer; channels 2 and 3 answer in range
    uint8_t averagePassed, averageExecuted, peakPassed, peakExecuted;
    int passed, failed, nans;
    bool stops;
    // Channel 1's average and peak as the report shows them (a value the tester did not give shows as none).
    const char* averageShown = nullptr;
    const char* peakShown = nullptr;
  } cases[] = {
      {"class 3 at its upper limit, peak at its limit", 2, Power("0.0", "23.0"), 1, 1, 1, 1, 6, 0, 0, false},
      {"class 1 at the lower limit", 0, Power("0.0", "1"), 1, 1, 1, 1, 6, 0, 0, false},
      // The peak has an upper limit only: a peak far below zero passes.
      {"class 3, peak far below zero", 2, Power("0.0", "-40.0"), 1, 1, 1, 1, 6, 0, 0, false},
      {"class 1 just above", 0, Power("20.01", "1"), 0, 1, 1, 1, 5, 1, 0, false},
      {"class 2 NAN average, valid peak", 1, Power("NAN", "23.5"), 0, 0xFF, 0, 1, 4, 1, 1, false, "NAN", "23.50 dBm"},
      // A text is no power: read as 0 it would pass class 3, so it is invalid.
      {"class 3 average as text", 2, Power("ERR", "23.0"), 0, 0xFF, 1, 1, 5, 0, 1, false, "NAN", "23.00 dBm"},
      // Infinities and codes are judged as the numbers atof reads: beyond a limit they fail, within one they would
      // pass and are invalid; none is shown as a number.
      {"class 1 average beyond any number fails", 0, Power("1e999", "1"), 0, 1, 1, 1, 5, 1, 0, false, "NAN",
       "1.00 dBm"},
      {"class 3 average of minus infinity is invalid", 2, Power("-9.9E37", "1"), 0, 0xFF, 1, 1, 5, 0, 1, false, "NAN",
       "1.00 dBm"},
      {"a coded peak fails", 2, Power("0.0", "9.91E37"), 1, 1, 0, 1, 5, 1, 0, false, "0.00 dBm", "NAN"},
      {"an empty peak below its limit is invalid", 2, Power("0.0", "", 11), 1, 1, 0, 0xFF, 5, 0, 1, false, "0.00 dBm",
       "NAN"},
      {"nine parts", 1, Power("1", "1", 9), 0, 0, 0, 0, 0, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PowerParams p = Defaults();
    p.PowerClass = c.powerClass;
    std::vector<Exchange> script = Preparation() + MeasureOn(c.first);
    if (!c.stops) {
      script = script + SwitchTo(39, 0) + MeasureOn(Power("0.0", "1")) + SwitchTo(78, 0) +
               MeasureOn(Power("0.0", "1")) + std::vector<Exchange>{Tester("12;ABOR:POW:TIME")};
    }
    PowerRun r;
    RunWith(r, p, script);
    ASSERT_TRUE(r.ok) << r.h.Errors().front();
    const auto m = BlockAs<PowerMeas>(r.h.Meas(r.item));
    EXPECT_EQ(m.AveragePassed[0], c.averagePassed);
    EXPECT_EQ(m.AverageExecuted[0], c.averageExecuted);
    EXPECT_EQ(m.PeakPassed[0], c.peakPassed);
    EXPECT_EQ(m.PeakExecuted[0], c.peakExecuted);
    EXPECT_EQ(r.h.Link().PassedCount, c.passed);
    EXPECT_EQ(r.h.Link().FailedCount, c.failed);
    EXPECT_EQ(r.h.Link().NanCount, c.nans);
    EXPECT_EQ(r.h.Dialogs().Log().size(), c.stops ? 1u : 0u);
    EXPECT_EQ(BlockAs<PowerParams>(r.h.Params(r.item)).Done1, 0);
    if (c.averageShown != nullptr) {
      EXPECT_EQ(kav::IsNoNumber(m.Average[0]), std::string(c.averageShown) == "NAN");
      EXPECT_EQ(kav::IsNoNumber(m.Peak[0]), std::string(c.peakShown) == "NAN");
      if (kav::IsNoNumber(m.Average[0])) {
        EXPECT_EQ(m.Average[0], kav::kNoNumber);
      }
      if (kav::IsNoNumber(m.Peak[0])) {
        EXPECT_EQ(m.Peak[0], kav::kNoNumber);
      }
      const auto calls = r.h.DrawReport();
      std::string all;
      for (const auto& t : kav::test::ReportTexts(calls)) all += t + "|";
      const size_t from = all.find("Channel:  0|"), to = all.find("Channel:  39|");
      ASSERT_NE(from, std::string::npos) << all;
      ASSERT_NE(to, std::string::npos) << all;
      const std::string first = all.substr(from, to - from);
      EXPECT_NE(first.find(std::string("|") + c.averageShown + "|Peak Power||"), std::string::npos) << first;
      EXPECT_TRUE(first.ends_with(std::string("|") + c.peakShown + "|")) << first;
      for (const auto& t : kav::test::GreenTexts(calls)) EXPECT_NE(t, "NAN");
    }
  }
}

// The defaults with limits of their own for each power class (no two alike, none the default), so that a class
// judged or reported against a neighbour's limits shows.
PowerParams WithClassLimits(int32_t powerClass) {
  PowerParams p = Defaults();
  p.PowerClass = powerClass;
  p.Class1Low = 1.0;
  p.Class1Upp = 11.0;
  p.Class2Low = -3.0;
  p.Class2Upp = 3.0;
  p.Class3Upp = -1.0;
  p.PeakUpp = 12.0;
  return p;
}

// Each power class against its own limits, none of them the defaults: every edge and just beyond it, so that a
// class judged by another's limits fails a row; a class off the list judges only the peak.
TEST(BtOutputPower, EachPowerClassHasItsOwnLimits) {
  const struct {
    int32_t powerClass;
    const char* average;
    const char* peak;
    uint8_t averagePassed, averageExecuted, peakPassed;
  } cases[] = {
      {0, "1.0", "12.0", 1, 1, 1},   {0, "11.0", "1", 1, 1, 1},   {0, "0.99", "12.01", 0, 1, 0},
      {0, "11.01", "1", 0, 1, 1},    {1, "-3.0", "1", 1, 1, 1},   {1, "3.0", "1", 1, 1, 1},
      {1, "-3.01", "1", 0, 1, 1},    {1, "3.01", "1", 0, 1, 1},   {2, "-1.0", "1", 1, 1, 1},
      {2, "-0.99", "1", 0, 1, 1},    {2, "-50", "1", 1, 1, 1},    {3, "5", "12.01", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("class ") + std::to_string(c.powerClass) + ", average " + c.average);
    const PowerParams p = WithClassLimits(c.powerClass);
    // Channels 2 and 3 pass whatever the class.
    const std::string good = Power(c.powerClass == 0 ? "5" : c.powerClass == 1 ? "0" : "-5", "1");
    PowerRun r;
    RunWith(r, p, Preparation() + MeasureOn(Power(c.average, c.peak)) + SwitchTo(39, 0) + MeasureOn(good) +
                      SwitchTo(78, 0) + MeasureOn(good) + std::vector<Exchange>{Tester("12;ABOR:POW:TIME")});
    ASSERT_TRUE(r.ok) << r.h.Errors().front();
    const auto m = BlockAs<PowerMeas>(r.h.Meas(r.item));
    EXPECT_EQ(m.AveragePassed[0], c.averagePassed);
    EXPECT_EQ(m.AverageExecuted[0], c.averageExecuted);
    EXPECT_EQ(m.PeakPassed[0], c.peakPassed);
    const int judged = c.powerClass <= 2 ? 6 : 3;
    const int failed = (c.averageExecuted != 0 && c.averagePassed == 0 ? 1 : 0) + (c.peakPassed == 0 ? 1 : 0);
    EXPECT_EQ(r.h.Link().PassedCount, judged - failed);
    EXPECT_EQ(r.h.Link().FailedCount, failed);
  }
}

// One channel's loops in power control: down until "RMIN", up until "RMAX"; the step sizes, the level the tester's
// input follows (capped at 26 dBm) and the counters the report reads.
TEST(BtOutputPower, PowerControlLoops) {
  PowerParams p = Defaults();
  p.Mode = kPowerControl;
  p.LevelControl = 1;
  p.Class2Upp = 4.0;
  std::vector<Exchange> script = std::vector<Exchange>{Tester("12;SINF:FEAT:PCON?", "ON")} + Preparation();
  const auto channel = [](double first) {
    const auto f = [](double v) { return kav::Format("%.1f", v); };
    return MeasureOn(Power(f(first))) +
           std::vector<Exchange>{Tester("12;PROC:PCON:STEP DOWN"), Tester(kav::Format("12;LEV:MAX %3.1f", std::min(first + 5, 26.0))),
                                 Tester("12;PCON:STAT?", "NONE")} +
           MeasureOn(Power(f(first - 4))) +
           std::vector<Exchange>{Tester("12;PROC:PCON:STEP DOWN"), Tester(kav::Format("12;LEV:MAX %3.1f", std::min(first + 5, 26.0))),
                                 Tester("12;PCON:STAT?", "RMIN"), Tester("12;PROC:PCON:STEP UP"),
                                 Tester(kav::Format("12;LEV:MAX %3.1f", std::min(first - 4 + 13, 26.0))),
                                 Tester("12;PCON:STAT?", "NONE")} +
           MeasureOn(Power(f(first - 7))) +
           std::vector<Exchange>{Tester("12;PROC:PCON:STEP UP"),
                                 Tester(kav::Format("12;LEV:MAX %3.1f", std::min(first - 7 + 13, 26.0))),
                                 Tester("12;PCON:STAT?", "RMAX")};
  };
  script = script + channel(22.0) + std::vector<Exchange>{Tester("12;LEV:MAX 10.0")} + SwitchTo(39, 0) +
           channel(0.0) + std::vector<Exchange>{Tester("12;LEV:MAX 10.0")} + SwitchTo(78, 0) + channel(1.0) +
           std::vector<Exchange>{Tester("12;ABOR:POW:TIME"), Tester("12;LEV:MAX 10.0")};
  PowerRun r;
  RunWith(r, p, script);
  ASSERT_TRUE(r.ok) << r.h.Errors().front();
  const auto params = BlockAs<PowerParams>(r.h.Params(r.item));
  EXPECT_EQ(params.DownCounter1, 1);
  EXPECT_EQ(params.Counter1, 2);
  EXPECT_EQ(params.DownCounter3, 7);
  EXPECT_EQ(params.Counter3, 8);
  EXPECT_EQ(params.Done3, 1);
  const auto m = BlockAs<PowerMeas>(r.h.Meas(r.item));
  EXPECT_EQ(m.Trace[0], 22.0);
  EXPECT_EQ(m.Step[1], 4.0);                 // down: the size
  EXPECT_EQ(m.Step[2], -3.0);                // up: signed, so a fall fails
  EXPECT_EQ(m.StepPassed[2], 0);
  EXPECT_EQ(m.MinPower[0], 18.0);
  EXPECT_EQ(m.MinPassed[0], 0);              // above "Limit Control Average", counted nowhere
  EXPECT_EQ(r.h.Link().PassedCount, 3);      // the three down steps of 4 dB
  EXPECT_EQ(r.h.Link().FailedCount, 3);      // the three up steps of -3 dB
  for (const auto& s : r.h.Steps()) {
    if (s.itemIndex != r.item) continue;
    const int inChannel = s.stepNumber >= 12 && s.stepNumber <= 34 ? (s.stepNumber - 12) % 8 : -1;
    if (inChannel == 1 || inChannel == 4) {
      EXPECT_EQ(s.stepDelay, 500);
    }
    if (inChannel == 2 || inChannel == 5) {
      EXPECT_EQ(s.stepDelay, 100);
    }
  }
}

// The texts of the report the item draws of `params` and `meas`, joined with '|'.
std::string ReportOf(const PowerParams& params, std::vector<uint8_t> meas) {
  SequenceHarness h;
  const int item = h.Add(Item(), BytesOf(params));
  h.Meas(item) = std::move(meas);
  std::string all;
  for (const auto& t : kav::test::ReportTexts(h.DrawReport())) all += t + "|";
  return all;
}

// Powers the tester gave no number for in the loops of the first channel: a step from or to one, or the minimum on
// one, that would pass is invalid; one that fails stays failed. The other two channels measure 20, 16, 19 dBm
// (two passing steps each, a failing minimum).
TEST(BtOutputPower, UnreadPowersInTheLoopsNeverPass) {
  struct Case {
    const char* name;
    const char* first;       // trace 0
    const char* afterDown;   // trace 1: the down step |1 - 0| and the minimum
    const char* afterUp;     // trace 2: the up step 2 - 1
    uint8_t downExecuted, upExecuted, minPassed, minExecuted;
    int passed, failed, invalid;
    // Trace 1 as stored and shown: a power the tester did not give is kept as no number and shown invalid.
    double afterDownStored;
    uint8_t afterDownExecuted;
    // The down step 1 as stored: none where a power it rests on was not given.
    double downStep;
  };
  constexpr double kNo = kav::kNoNumber;
  const Case cases[] = {
      {"all read", "10", "6", "9", 1, 1, 0, 1, 6, 0, 0, 6.0, 1, 4.0},
      {"NAN after the step down, the up step from it would pass", "10", "NAN", "3", 0xFF, 0xFF, 1, 0xFF, 4, 0, 3, kNo,
       0xFF, kNo},
      {"NAN after the step down, the up step from it fails", "10", "NAN", "9", 0xFF, 1, 1, 0xFF, 4, 1, 2, kNo, 0xFF,
       kNo},
      {"text after the step down: the down step fails, minimum and up step would pass", "10", "ERR", "3", 1, 0xFF, 1,
       0xFF, 4, 1, 1, kNo, 0xFF, kNo},
      {"text first: the down step from it would pass", "ERR", "4", "7", 0xFF, 1, 1, 1, 5, 0, 1, 4.0, 1, kNo},
      {"text first: the down step from it fails", "ERR", "10", "13", 1, 1, 0, 1, 5, 1, 0, 10.0, 1, kNo},
      {"a power beyond any number after the step up: the step fails as it would on it", "10", "6", "1e999", 1, 1, 0,
       1, 5, 1, 0, 6.0, 1, 4.0},
      // The codes for a missing value, judged as the numbers they are: +9.91E37 fails both steps and the minimum,
      // -9.9E37 fails both steps and would pass the minimum, which is then invalid.
      {"9.91E37 after the step down", "10", "9.91E37", "3", 1, 1, 0, 1, 4, 2, 0, kNo, 0xFF, kNo},
      {"-9.9E37 after the step down", "10", "-9.9E37", "3", 1, 1, 1, 0xFF, 4, 2, 0, kNo, 0xFF, kNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PowerParams p = Defaults();
    p.Mode = kPowerControl;
    p.LevelControl = 0;
    p.StepLow = 2.0;
    p.StepUpp = 6.0;
    p.ControlAverage = 5.0;
    const auto channel = [](const std::string& first, const std::string& down, const std::string& up) {
      return MeasureOn(Power(first)) +
             std::vector<Exchange>{Tester("12;PROC:PCON:STEP DOWN"), Tester("12;PCON:STAT?", "NONE")} +
             MeasureOn(Power(down)) +
             std::vector<Exchange>{Tester("12;PROC:PCON:STEP DOWN"), Tester("12;PCON:STAT?", "RMIN"),
                                   Tester("12;PROC:PCON:STEP UP"), Tester("12;PCON:STAT?", "NONE")} +
             MeasureOn(Power(up)) +
             std::vector<Exchange>{Tester("12;PROC:PCON:STEP UP"), Tester("12;PCON:STAT?", "RMAX")};
    };
    const std::vector<Exchange> script = std::vector<Exchange>{Tester("12;SINF:FEAT:PCON?", "ON")} + Preparation() +
                                         channel(c.first, c.afterDown, c.afterUp) + SwitchTo(39, 0) +
                                         channel("20", "16", "19") + SwitchTo(78, 0) + channel("20", "16", "19") +
                                         std::vector<Exchange>{Tester("12;ABOR:POW:TIME")};
    PowerRun r;
    RunWith(r, p, script);
    ASSERT_TRUE(r.ok) << r.h.Errors().front();
    const auto m = BlockAs<PowerMeas>(r.h.Meas(r.item));
    EXPECT_EQ(m.StepExecuted[1], c.downExecuted);
    EXPECT_EQ(m.StepExecuted[2], c.upExecuted);
    EXPECT_EQ(m.MinPassed[0], c.minPassed);
    EXPECT_EQ(m.MinExecuted[0], c.minExecuted);
    EXPECT_EQ(m.MinPassed[1], 0);
    EXPECT_EQ(m.MinExecuted[1], 1);
    EXPECT_EQ(m.Trace[1], c.afterDownStored);
    EXPECT_EQ(m.TraceExecuted[1], c.afterDownExecuted);
    EXPECT_EQ(m.MinPower[0], c.afterDownStored);
    EXPECT_EQ(m.Step[1], c.downStep);
    EXPECT_EQ(r.h.Link().PassedCount, c.passed);
    EXPECT_EQ(r.h.Link().FailedCount, c.failed);
    EXPECT_EQ(r.h.Link().NanCount, c.invalid);
    // No power or step the tester did not give shows as a number, nor green.
    const std::string all = ReportOf(BlockAs<PowerParams>(r.h.Params(r.item)), r.h.Meas(r.item));
    if (c.afterDownStored == kNo) {
      EXPECT_NE(all.find("|Power at Minimum||NAN|"), std::string::npos) << all;
    }
    EXPECT_EQ(all.find("|0.00 dB"), std::string::npos) << all;
  }
}

// With level control the tester's input level follows each power as its answer reads, capped at 26 dBm: a first
// power the tester gave no number for is never taken as the 0 dBm the block keeps. A power below every number
// leaves the level as it was.
TEST(BtOutputPower, LevelControlFollowsThePowerAsRead) {
  const struct {
    const char* first;
    const char* level;  // after the first two steps down
  } cases[] = {
      {"21.0", "26.0"}, {"12.0", "17.0"}, {"9.91E37", "26.0"}, {"9.9E37", "26.0"}, {"1e999", "26.0"},
      {"ERR", "5.0"},   {"NAN", "5.0"},   {"", "5.0"},          {"-1e999", "12.0"}, {"-9.9E37", "12.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    PowerParams p = Defaults();
    p.Mode = kPowerControl;
    p.LevelControl = 1;
    p.MaxLevelAdjust = 12.0;
    const auto channel = [](const std::string& first, const std::string& level) {
      return MeasureOn(Power(first)) +
             std::vector<Exchange>{Tester("12;PROC:PCON:STEP DOWN"), Tester("12;LEV:MAX " + level),
                                   Tester("12;PCON:STAT?", "NONE")} +
             MeasureOn(Power("6")) +
             std::vector<Exchange>{Tester("12;PROC:PCON:STEP DOWN"), Tester("12;LEV:MAX " + level),
                                   Tester("12;PCON:STAT?", "RMIN"), Tester("12;PROC:PCON:STEP UP"),
                                   Tester("12;LEV:MAX 19.0"), Tester("12;PCON:STAT?", "NONE")} +
             MeasureOn(Power("9")) +
             std::vector<Exchange>{Tester("12;PROC:PCON:STEP UP"), Tester("12;LEV:MAX 22.0"),
                                   Tester("12;PCON:STAT?", "RMAX")};
    };
    const std::vector<Exchange> script =
        std::vector<Exchange>{Tester("12;SINF:FEAT:PCON?", "ON")} + Preparation() + channel(c.first, c.level) +
        std::vector<Exchange>{Tester("12;LEV:MAX 10.0")} + SwitchTo(39, 0) + channel("10", "15.0") +
        std::vector<Exchange>{Tester("12;LEV:MAX 10.0")} + SwitchTo(78, 0) + channel("10", "15.0") +
        std::vector<Exchange>{Tester("12;ABOR:POW:TIME"), Tester("12;LEV:MAX 10.0")};
    PowerRun r;
    RunWith(r, p, script);
    ASSERT_TRUE(r.ok) << r.h.Errors().front();
  }
}

// A device that never reports its minimum fills the trace: at the 100th entry the item ends with a message.
TEST(BtOutputPower, EndsWhenTheTraceIsFull) {
  PowerParams p = Defaults();
  p.Mode = kPowerControl;
  std::vector<Exchange> script =
      std::vector<Exchange>{Tester("12;SINF:FEAT:PCON?", "ON")} + Preparation() + MeasureOn(Power("0"));
  for (int k = 1; k < kTraceSize; ++k)
    script = script + std::vector<Exchange>{Tester("12;PROC:PCON:STEP DOWN"), Tester("12;PCON:STAT?", "NONE")} +
             MeasureOn(Power("0"));
  script = script + std::vector<Exchange>{Tester("12;PROC:PCON:STEP DOWN"), Tester("12;PCON:STAT?", "NONE")} +
           MeasureOn(Power("0"));
  PowerRun r;
  RunWith(r, p, script);
  ASSERT_TRUE(r.ok) << r.h.Errors().front();
  EXPECT_EQ(BlockAs<PowerParams>(r.h.Params(r.item)).StepCounter, 99u);
  EXPECT_EQ(r.h.Steps().back().stepResult, StepToTestEnd);
  ASSERT_EQ(r.h.Dialogs().Log().size(), 1u);
  EXPECT_EQ(r.h.Dialogs().Log()[0].text, "The device did not reach its power limit within 100 measurements !");
  EXPECT_FALSE(r.h.DrawReport().empty());
}

// The demo invents the three channels' loops and nothing past them in the trace.
TEST(BtOutputPower, DemoCounters) {
  const struct {
    const char* name;
    int32_t mode;
    int passed;
    int traced;
  } cases[] = {{"output power", kOutputPower, 6, 0}, {"power control", kPowerControl, 18, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PowerParams p = Defaults();
    p.Mode = c.mode;
    Bench b(p);
    b.h.SetDemo(true);
    ASSERT_TRUE(b.h.Run()) << b.h.Errors().front();
    EXPECT_EQ(b.h.Link().PassedCount, c.passed);
    const auto m = BlockAs<PowerMeas>(b.h.Meas(b.item));
    for (int k = 0; k < kTraceSize; ++k) {
      EXPECT_EQ(m.TraceExecuted[k] != 0, k < c.traced) << k;
      if (k >= c.traced) {
        EXPECT_EQ(m.Trace[k], 0.0) << k;
      }
    }
    const auto params = BlockAs<PowerParams>(b.h.Params(b.item));
    if (c.mode == kPowerControl) {
      EXPECT_EQ(std::vector<int>({params.DownCounter1, params.Counter1, params.DownCounter2, params.Counter2,
                                  params.DownCounter3, params.Counter3}),
                std::vector<int>({3, 6, 10, 13, 16, 18}));
      EXPECT_EQ(params.Done3 + params.DownDone3, 2);
    }
  }
}

// In a power control demo each channel starts at a class 2 level and falls four powers by steps within the step
// limits, then rises again from its minimum; each step shown is the difference of its two powers, in its own slot.
TEST(BtOutputPower, DemoPowersStepFromTheClassLevel) {
  PowerParams p = Defaults();
  p.Mode = kPowerControl;
  p.Class2Low = p.Class2Upp = 30.0;  // far from any power a fault could leave near 0 dBm
  Bench b(p);
  b.h.SetDemo(true);
  ASSERT_TRUE(b.h.Run()) << b.h.Errors().front();
  const auto m = BlockAs<PowerMeas>(b.h.Meas(b.item));
  const int downStep[3] = {1, 7, 13}, upStep[3] = {4, 10, 16};
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    const int t = 8 * c;
    EXPECT_EQ(m.Trace[t], 30.0);
    for (int k = 1; k < 4; ++k) {
      const double fall = m.Trace[t + k - 1] - m.Trace[t + k];
      EXPECT_GE(fall, p.StepLow) << k;
      EXPECT_LE(fall, p.StepUpp) << k;
      EXPECT_DOUBLE_EQ(m.Step[downStep[c] + k - 1], fall) << k;
      EXPECT_EQ(m.StepExecuted[downStep[c] + k - 1], 1) << k;
    }
    EXPECT_EQ(m.MinPower[c], m.Trace[t + 3]);
    EXPECT_EQ(m.Trace[t + 4], m.Trace[t + 3]);
    for (int k = 5; k < 8; ++k) {
      const double rise = m.Trace[t + k] - m.Trace[t + k - 1];
      EXPECT_GE(rise, p.StepLow) << k;
      EXPECT_LE(rise, p.StepUpp) << k;
      EXPECT_DOUBLE_EQ(m.Step[upStep[c] + k - 5], rise) << k;
      EXPECT_EQ(m.StepExecuted[upStep[c] + k - 5], 1) << k;
    }
  }
}

// The graph's 100 values travel only in power control with graphics on.
TEST(BtOutputPower, SizeAndStoredKeys) {
  const struct {
    const char* name;
    bool graphics;
    int32_t mode;
    int32_t size;
    bool graphKey;
  } cases[] = {{"plain", false, kPowerControl, 2008, false},
               {"graphics in output power", true, kOutputPower, 2808, false},
               {"graphics in power control", true, kPowerControl, 2808, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PowerParams p = Defaults();
    p.GraphicsSelected = c.graphics;
    p.Mode = c.mode;
    EXPECT_EQ(Item().Item()->GetMeasDataSize(&p), c.size);
    const auto stored = kav::test::SavedMeas(Item(), BytesOf(p), std::vector<uint8_t>(c.size, 0));
    EXPECT_EQ(stored.Has("Power Graph"), c.graphKey);
    EXPECT_EQ(stored.tags.back(), "Power_Graph_Executed");
  }
}


// The output power report shows each class's own limits beside the average, and the peak's limit.
TEST(BtOutputPower, OutputPowerReportShowsTheLimitsOfTheClass) {
  const struct {
    int32_t powerClass;
    const char* expected;
  } cases[] = {
      {0, "Channel:  0|Average Power||1.00 dBm|11.00 dBm|5.50 dBm|Peak Power||12.00 dBm|7.25 dBm|"},
      {1, "Channel:  0|Average Power||-3.00 dBm|3.00 dBm|5.50 dBm|Peak Power||12.00 dBm|7.25 dBm|"},
      {2, "Channel:  0|Average Power||-1.00 dBm|5.50 dBm|Peak Power||12.00 dBm|7.25 dBm|"},
      {3, "Channel:  0|Peak Power||12.00 dBm|7.25 dBm|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.powerClass);
    const PowerParams p = WithClassLimits(c.powerClass);
    PowerMeas m{};
    m.Average[0] = 5.5;
    m.AverageExecuted[0] = 1;
    m.Peak[0] = 7.25;
    m.PeakExecuted[0] = 1;
    m.PeakPassed[0] = 1;
    const std::string all = ReportOf(p, BytesOf(m));
    EXPECT_NE(all.find(c.expected), std::string::npos) << all;
  }
}

// The two heading lines name each setting from its own list, and nothing for an index outside it.
TEST(BtOutputPower, ReportHeadingsNameNoSettingOutsideItsList) {
  const struct {
    int32_t hopping, scenario, packet, powerClass;
    const char* first;
    const char* second;
  } cases[] = {
      {0, 1, 2, 1, "Hopping Scheme: Europe/USA, Test Mode: Loopback, Tx Level: -30.0 dBm",
       "1 Bursts,  Packet Type: DH5, Power Class: Class 2, Automatic Level Control: Off"},
      {1, 0, 0, 2, "Hopping Scheme: RX/TX single frequency, Test Mode: TX Test, Tx Level: -30.0 dBm",
       "1 Bursts,  Packet Type: DH1, Power Class: Class 3, Automatic Level Control: Off"},
      {2, 2, 3, 3, "Hopping Scheme: , Test Mode: , Tx Level: -30.0 dBm",
       "1 Bursts,  Packet Type: , Power Class: , Automatic Level Control: Off"},
      {-1, -1, -1, -1, "Hopping Scheme: , Test Mode: , Tx Level: -30.0 dBm",
       "1 Bursts,  Packet Type: , Power Class: , Automatic Level Control: Off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    PowerParams p = Defaults();
    p.HoppingScheme = c.hopping;
    p.Scenario = c.scenario;
    p.PacketType = c.packet;
    p.PowerClass = c.powerClass;
    const std::string all = ReportOf(p, BytesOf(PowerMeas{}));
    EXPECT_EQ(all.rfind(std::string(c.first) + "|" + c.second + "|", 0), 0u) << all;
  }
}

TEST(BtOutputPower, PowerControlReport) {
  PowerParams p = Defaults();
  p.Mode = kPowerControl;
  p.DownDone1 = 1;  // minimum at once, two steps up
  p.Done1 = 1;
  p.DownCounter1 = 0;
  p.Counter1 = 2;
  PowerMeas m{};
  m.Trace[0] = -1.5;
  m.TraceExecuted[0] = 1;
  m.Step[1] = 4.0;
  m.StepExecuted[1] = 1;
  m.StepPassed[1] = 1;
  m.Trace[2] = 6.5;
  m.TraceExecuted[2] = 1;
  const std::string all = ReportOf(p, BytesOf(m));
  EXPECT_NE(all.find("Channel:  0|Power at Maximum||-1.50 dBm|Power at Minimum||"), std::string::npos) << all;
  EXPECT_NE(all.find("Power Step|Up|2.00 dB|8.00 dB|4.00 dB|"), std::string::npos) << all;
  EXPECT_NE(all.find("|Power at Maximum||6.50 dBm|Channel:  39|Channel:  78|"), std::string::npos) << all;
  EXPECT_EQ(all.find("Down"), std::string::npos) << all;
}

// A power control run with graphics whose three channels end at trace entries 1, 4 and 6, and its block with the
// seven powers of `trace` (one with no number shown invalid).
PowerParams GraphRun() {
  PowerParams p = Defaults();
  p.Mode = kPowerControl;
  p.GraphicsSelected = 1;
  p.Done1 = p.Done2 = p.Done3 = p.DownDone1 = p.DownDone2 = p.DownDone3 = 1;
  p.DownCounter1 = 0;
  p.Counter1 = 1;
  p.DownCounter2 = 3;
  p.Counter2 = 4;
  p.DownCounter3 = 5;
  p.Counter3 = 6;
  return p;
}
std::vector<uint8_t> GraphMeas(const double (&trace)[7]) {
  PowerMeas m{};
  for (size_t k = 0; k < std::size(trace); ++k) {
    m.Trace[k] = trace[k];
    m.TraceExecuted[k] = kav::IsNoNumber(trace[k]) ? 0xFF : 1;
  }
  std::vector<uint8_t> meas(kMeasWithGraph, 0);
  std::memcpy(meas.data(), &m, sizeof m);
  return meas;
}

// The graph of a power control run: one bar per trace entry of the three channels, labelled with its channel.
TEST(BtOutputPower, PowerControlGraphHasABarPerTraceEntry) {
  const std::string all = ReportOf(GraphRun(), GraphMeas({-10.0, -14.0, 3.0, -1.0, 2.0, 8.0, 12.0}));
  EXPECT_NE(all.find("Channel 3: 78|1|1|2|2|2|3|3|-14.10 dB|"), std::string::npos) << all;
}

// A trace entry the tester gave no number for draws no bar and takes no part in the axis: the axis spans the powers
// measured, never a code or a level that was not.
TEST(BtOutputPower, PowerControlGraphLeavesOutAnUnreadPower) {
  const auto draw = [](const std::vector<uint8_t>& meas) {
    SequenceHarness h;
    const int item = h.Add(Item(), BytesOf(GraphRun()));
    h.Meas(item) = meas;
    return h.DrawReport();
  };
  const auto bars = [](const std::vector<std::string>& calls) {
    return std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("fill", 0) == 0; });
  };
  const auto calls = draw(GraphMeas({-10.0, kav::kNoNumber, 3.0, -1.0, 2.0, 8.0, 12.0}));
  std::string all;
  for (const auto& t : kav::test::ReportTexts(calls)) all += t + "|";
  EXPECT_NE(all.find("Channel 3: 78|1|1|2|2|2|3|3|-10.10 dB|"), std::string::npos) << all;
  EXPECT_EQ(all.find("9910000"), std::string::npos) << all;
  // Six bars, one fewer than with that power measured.
  EXPECT_EQ(bars(calls) + 1, bars(draw(GraphMeas({-10.0, -14.0, 3.0, -1.0, 2.0, 8.0, 12.0}))));
}

// The class decides which limits may be edited.
TEST(BtOutputPower, DialogEnablesTheLimitsOfTheClass) {
  ScopedDialogs host;
  PowerParams p = Defaults();
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.Model().Caption(), "Power");
    const struct {
      int radio;
      std::vector<int> enabled, disabled;
    } classes[] = {{0, {9036, 9037, 9038}, {9042, 9044, 9046}},
                   {1, {9042, 9044}, {9036, 9037, 9046, 9038}},
                   {2, {9046}, {9036, 9037, 9042, 9044, 9038}}};
    EXPECT_EQ(s.GetSelection(1010), 1);
    for (const auto& c : classes) {
      s.Select(1010, c.radio);
      for (int id : c.enabled) EXPECT_TRUE(s.IsEnabled(id)) << c.radio << " " << id;
      for (int id : c.disabled) EXPECT_FALSE(s.IsEnabled(id)) << c.radio << " " << id;
      EXPECT_TRUE(s.IsEnabled(9050));
      EXPECT_TRUE(s.IsEnabled(9047));
    }
    s.SetCheck(6001, true);
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(&p);
  EXPECT_EQ(p.PowerClass, 2);
  EXPECT_EQ(p.LevelControl, 1);
}

}  // namespace
