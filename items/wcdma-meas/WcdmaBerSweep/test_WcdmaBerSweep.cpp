// "WCDMA BER Search" through the item harness: the search phases and their bounds, demo, report, graph and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../common/WcdmaMeasTest.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "WcdmaBerSweepBlocks.h"
#include "kav/Format.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemSteps.h"

namespace {

using namespace wcdmabersweep;
using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Item;
using kav::test::SequenceHarness;
using namespace kav::test::wmeas;

BerSweepParams Defaults() { return kav::test::DefaultsAs<BerSweepParams>(Item()); }

TEST(WcdmaBerSweep, DefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "WCDMA BER Search");
  const auto saved = kav::test::SavedParams(Item(), BytesOf(Defaults()));
  ASSERT_EQ(saved.tags.size(), 33u);
  EXPECT_EQ(saved["Start RF Level"], "-100.000000");
  EXPECT_EQ(saved["BER Averaging"], "82");
  EXPECT_EQ(saved.tags[28], "Count");
  BerSweepMeas m{};
  EXPECT_EQ(kav::test::SavedMeas(Item(), BytesOf(Defaults()), BytesOf(m)).tags.size(), 9u);
}

// One search answer: the step it answers, the BER, and what the item does with it.
struct Point {
  int step;
  std::string ber;
  double txAfter;
  int indexAfter;
  int stepResult;  // 1 repeat, 0 go on
};

struct SearchCase {
  const char* name;
  double startTx;
  int startIndex;
  std::vector<Point> points;
  uint8_t executed;
  int passed, failed, nan;
};

TEST(WcdmaBerSweep, SearchesInThreePhasesAndEndsBounded) {
  const SearchCase cases[] = {
      {"start with errors: up, down once, fine phase on the error-free level", -100.0, 0,
       {{12, "0.5", -98.0, 0, 1}, {12, "0", -100.0, 1, 1}, {12, "0.3", -98.0, 0, 0}}, 0, 0, 0, 0},
      {"start without errors: down until errors", -100.0, 0,
       {{12, "0", -102.0, 1, 1}, {12, "0", -104.0, 1, 1}, {12, "0.01", -102.0, 0, 0}}, 0, 0, 0, 0},
      {"fine: T/5 exactly goes to the final phase", -107.0, 0, {{13, "0.2", -107.1, 1, 0}}, 0, 0, 0, 0},
      {"fine: T exactly goes to the final phase", -107.0, 0, {{13, "1.0", -107.1, 1, 0}}, 0, 0, 0, 0},
      {"fine: below T/5 steps twice the resolution", -107.0, 0, {{13, "0.19", -107.2, 1, 1}}, 0, 0, 0, 0},
      {"fine: above T at the first point keeps the index at 0", -107.0, 0, {{13, "1.5", -106.8, 0, 1}}, 0, 0, 0, 0},
      {"final: T exactly at the limit passes", -108.0, 3, {{14, "1.0", -108.0, 3, 0}}, 1, 1, 0, 0},
      {"final: below T steps on, then a miss of the limit", -107.8, 3,
       {{14, "0.9", -107.9, 4, 1}, {14, "1.2", -107.9, 4, 0}}, 1, 0, 1, 0},
      // A BER the tester did not give is searched on as the rule reads it (a text 0, "1e999" +inf, an SCPI code
      // the number it is); a level found on it is invalid, a miss of the limit stays failed.
      {"a NAN BER reads 0: the search goes on", -107.0, 2, {{14, "NAN", -107.1, 3, 1}}, 0, 0, 0, 0},
      {"a BER as text, then the target within the limit: invalid", -108.0, 3,
       {{14, "ERR", -108.1, 4, 1}, {14, "1.0", -108.1, 4, 0}}, 0xFF, 0, 0, 1},
      {"a BER as text, then a miss of the limit: failed", -107.8, 3,
       {{14, "ERR", -107.9, 4, 1}, {14, "1.2", -107.9, 4, 0}}, 1, 0, 1, 0},
      {"a BER of 1e999 ends the search within the limit: invalid", -108.0, 3, {{14, "1e999", -108.0, 3, 0}}, 0xFF, 0,
       0, 1},
      {"an SCPI-coded BER ends the search over the limit: failed", -107.8, 3, {{14, "9.91E37", -107.8, 3, 0}}, 1, 0,
       1, 0},
      {"an empty BER in the coarse phase reads 0: down 2 dB", -100.0, 0, {{12, "", -102.0, 1, 1}}, 0, 0, 0, 0},
      {"below the tester's lowest level: not found, failed", -139.0, 1, {{12, "0", -141.0, 1, 0}}, 1, 0, 1, 0},
      {"above the tester's highest level: not found, failed", -11.0, 0, {{12, "5", -9.0, 0, 0}}, 1, 0, 1, 0},
      {"54 dB above the start the search goes on", -48.0, 0, {{12, "0.5", -46.0, 0, 1}}, 0, 0, 0, 0},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::ScopedDialogs dialogs;
    BerSweepParams p = Defaults();
    p.StartRfLevel = c.startTx;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas(sizeof(BerSweepMeas), 0);
    SubModuleLink link;
    link.StepNumber = 6;  // the search starts at the start level
    Item().Item()->ExecuteTest(&link, params.data());
    p = BlockAs<BerSweepParams>(params);
    p.PointIndex = c.startIndex;
    params = BytesOf(p);
    for (const Point& point : c.points) {
      link.StepResult = 0;
      const int at = std::clamp(BlockAs<BerSweepParams>(params).PointIndex, 0, kPoints - 1);
      kav::test::EvaluateStep(Item(), link, point.step, "CEST," + point.ber + ",0,0", params, meas);
      // The point keeps the tester's BER, or no number where it gave none: never the 0 the search read.
      const std::optional<double> given = kav::ReadNumber(point.ber);
      EXPECT_EQ(BlockAs<BerSweepMeas>(meas).BerValues[at], given ? *given : kav::kNoNumber) << point.ber;
      const BerSweepParams after = BlockAs<BerSweepParams>(params);
      EXPECT_NEAR(after.TxLevel, point.txAfter, 1e-9) << point.ber;
      EXPECT_EQ(after.PointIndex, point.indexAfter) << point.ber;
      EXPECT_EQ(link.StepResult, point.stepResult) << point.ber;
    }
    const BerSweepMeas m = BlockAs<BerSweepMeas>(meas);
    EXPECT_EQ(m.SearchExecuted, c.executed);
    EXPECT_EQ(link.PassedCount, c.passed);
    EXPECT_EQ(link.FailedCount, c.failed);
    EXPECT_EQ(link.NanCount, c.nan);
    EXPECT_EQ(link.ItemDone, c.executed != 0);
  }
}

// A search `s` of block `p` as step 6 starts it, then step 13 measured with `answer(n)` for the n-th measurement
// until the item is done or `most` measurements were taken; `after` sees the search after each one.
struct Search {
  std::vector<uint8_t> params, meas;
  SubModuleLink link;
  int measured = 0;
};
void RunSearch(Search& s, const BerSweepParams& p, int most, const std::function<const char*(int)>& answer,
               const std::function<void(const Search&)>& after = {}) {
  kav::test::ScopedDialogs dialogs;
  s.params = BytesOf(p);
  s.meas.assign(sizeof(BerSweepMeas), 0);
  s.link.StepNumber = 6;
  Item().Item()->ExecuteTest(&s.link, s.params.data());
  while (!s.link.ItemDone && s.measured < most) {
    s.link.StepResult = 0;
    kav::test::EvaluateStep(Item(), s.link, 13, answer(s.measured), s.params, s.meas);
    ++s.measured;
    if (after) after(s);
  }
}

// A fine search at the finest resolution runs down to the tester's lowest level (the 2000 points from -100 dBm
// at 0.02 dB each) and fails there; the arrays keep the latest 40 points on the way.
TEST(WcdmaBerSweep, KeepsTheLatestFortyPointsAndEndsFailedAtTheTestersLowestLevel) {
  BerSweepParams p = Defaults();
  p.TxLevel = -100.0;
  p.StartRfLevel = -100.0;
  p.TargetResolution = 0.01;
  // Bit errors below a fifth of the target: the fine phase steps down 0.02 dB a point.
  Search s;
  // Each point's bit errors its own, a little above 0.1 %.
  auto ber = [](int n) { return 0.1 + n * 1e-7; };
  RunSearch(
      s, p, 3000,
      [&ber](int n) {
        static std::string text;
        text = kav::Format("CEST,%.9f,0,0", ber(n));
        return text.c_str();
      },
      [&ber](const Search& now) {
        if (now.measured != 45) return;
        const BerSweepMeas m = BlockAs<BerSweepMeas>(now.meas);
        EXPECT_EQ(BlockAs<BerSweepParams>(now.params).PointIndex, 38);
        // From the 39th point on each point drops the oldest: entry 0 holds the 8th, 0.02 dB apart.
        EXPECT_NEAR(m.UsedRfLevels[0], -100.0 - 7 * 0.02, 1e-9);
        EXPECT_NEAR(m.UsedRfLevels[37], -100.0 - 44 * 0.02, 1e-9);
        EXPECT_NEAR(m.BerValues[0], ber(7), 1e-10);
        EXPECT_NEAR(m.BerValues[37], ber(44), 1e-10);
      });
  EXPECT_NEAR(s.measured, 2000, 1) << "the last level sent lies within the range";
  EXPECT_LT(BlockAs<BerSweepParams>(s.params).TxLevel, -140.0);
  const BerSweepMeas m = BlockAs<BerSweepMeas>(s.meas);
  EXPECT_EQ(m.SearchExecuted, 1);
  EXPECT_EQ(m.SearchPassed, 0);
  EXPECT_EQ(s.link.FailedCount, 1);
  EXPECT_EQ(s.link.NanCount + s.link.PassedCount, 0);
}

// A BER that jumps across the target turns the fine phase back and forth on two levels: the search ends failed
// after the coarse and fine walks across the range (65 + 2 * 130 dB / 0.5 dB = 585 measurements).
TEST(WcdmaBerSweep, ASearchTurningBackAndForthEnds) {
  BerSweepParams p = Defaults();
  p.TxLevel = -100.0;
  p.TargetResolution = 0.5;
  Search s;
  RunSearch(s, p, 1000, [](int n) { return n % 2 == 0 ? "CEST,0.1,0,0" : "CEST,1.5,0,0"; });
  EXPECT_EQ(s.measured, 585);
  EXPECT_NEAR(BlockAs<BerSweepParams>(s.params).TxLevel, -101.0, 1e-9);
  EXPECT_EQ(BlockAs<BerSweepMeas>(s.meas).SearchExecuted, 1);
  EXPECT_EQ(s.link.FailedCount, 1);
}

TEST(WcdmaBerSweep, ShortAnswersAndALostCallStopTheItem) {
  const struct {
    const char* answer;
    const char* message;
  } cases[] = {{"CEST,0.1,0", "The number of return values was unexpected low !"}, {"REG,0.1,0,0", "The call was dropped !"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    kav::test::ScopedDialogs dialogs;
    std::vector<uint8_t> params = BytesOf(Defaults());
    std::vector<uint8_t> meas(sizeof(BerSweepMeas), 0);
    SubModuleLink link;
    kav::test::EvaluateStep(Item(), link, 13, c.answer, params, meas);
    EXPECT_EQ(link.StepResult, 4);
    EXPECT_EQ(meas, std::vector<uint8_t>(sizeof(BerSweepMeas), 0));
    ASSERT_EQ(dialogs->Log().size(), 1u);
    EXPECT_EQ(dialogs->Log()[0].text, c.message);
  }
}

// A graph axis over an empty range still spans one step (a search value of 0, a search at one level), and the level
// axis's step at the bounds of its span.
TEST(WcdmaBerSweep, GraphAxesNeverCollapse) {
  const struct {
    const char* name;
    double searchValue;
    uint8_t executed;
    double txLevel, firstLevel;
    const char* tick;
  } cases[] = {
      {"no search value: the BER axis spans 0.1", 0.0, 0, 0.0, 0.0, "0.1"},
      {"searched at one whole level: the level axis spans 0.2", 1.0, 1, -70.0, -70.0, "-69.8"},
      // The level step grows with the span (0.2, 0.5, 1, 2 dB); a span at a bound keeps the finer step.
      {"a 2 dB span keeps 0.2 dB steps", 1.0, 1, -70.0, -68.0, "-69.8"},
      {"a 5 dB span keeps 0.5 dB steps", 1.0, 1, -70.0, -65.0, "-69.5"},
      {"a 10 dB span keeps 1 dB steps", 1.0, 1, -70.0, -60.0, "-69.0"},
      {"an 11 dB span takes 2 dB steps", 1.0, 1, -70.0, -59.0, "-68.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BerSweepParams p = Defaults();
    p.SearchValue = c.searchValue;
    p.TxLevel = c.txLevel;
    MeasRun r(p);
    BerSweepMeas m{};
    m.SearchExecuted = c.executed;
    m.UsedRfLevels[0] = c.firstLevel;
    r.h.Meas(r.index) = BytesOf(m);
    const auto texts = kav::test::ReportTexts(r.h.DrawReport());
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.tick), texts.end()) << c.tick;
  }
}

// The measuring steps' block size: at most 39 blocks on the first point, the full count from the second on.
TEST(WcdmaBerSweep, MeasuresWithTheBlockCountOfItsStep) {
  const struct {
    int step;
    uint32_t averaging;
    const char* blocks;
  } cases[] = {
      {12, 50, "12;CONF:RXQ:BER:CONT:TBL 10"},
      {12, 39, "12;CONF:RXQ:BER:CONT:TBL 7"},
      {13, 50, "12;CONF:RXQ:BER:CONT:TBL 50"},
      {14, 50, "12;CONF:RXQ:BER:CONT:TBL 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blocks);
    BerSweepParams p = Defaults();
    p.BerAveraging = c.averaging;
    p.ActualBerAveraging = 7;
    p.TxLevel = -95.5;
    std::vector<uint8_t> params = BytesOf(p);
    SubModuleLink link;
    link.CurrentSecAddress = kWcdma;
    link.StepNumber = c.step;
    Item().Item()->ExecuteTest(&link, params.data());
    EXPECT_EQ(link.TesterCommands,
              (std::vector<std::string>{c.blocks, "12;CONF:BSS:OPOW -95.50", "12;SIGN:STAT?;:READ:RXQ:BER?"}));
  }
}

// Step 6 sets the start level and, with the channel set-up on, the downlink channel levels before the search, each
// from its own field; with it skipped only the start level is sent.
// What step `step` of a run over `params` sends.
std::vector<std::string> CommandsOfStep(std::vector<uint8_t>& params, int step) {
  SubModuleLink link;
  link.CurrentSecAddress = kWcdma;
  link.StepNumber = step;
  Item().Item()->ExecuteTest(&link, params.data());
  return link.TesterCommands;
}

TEST(WcdmaBerSweep, SetsTheStartLevelAndTheChannelLevels) {
  const struct {
    const char* name;
    bool skip;
    std::vector<std::string> commands;
  } cases[] = {
      {"channel set-up on", false,
       {"12;CONF:BSS:OPOW -98.70", "12;CONF:BSS:PHYS:LEV:CPIC:PRIM -3.10", "12;CONF:BSS:PHYS:LEV:SCH:PRIM -8.20",
        "12;CONF:BSS:PHYS:LEV:SCH:SEC -8.40", "12;CONF:BSS:PHYS:LEV:CCPC:PRIM -5.50",
        "12;CONF:BSS:PHYS:LEV:CCPC:SEC -5.60", "12;CONF:BSS:PHYS:LEV:DPDC -10.70",
        "12;CONF:BSS:PHYS:DPCH:POFF 1.25"}},
      {"channel set-up skipped", true, {"12;CONF:BSS:OPOW -98.70"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BerSweepParams p = Defaults();
    p.StartRfLevel = -98.7;
    p.CpichLevel = -3.1;
    p.PschLevel = -8.2;
    p.SschLevel = -8.4;
    p.PccpchLevel = -5.5;
    p.SccpchLevel = -5.6;
    p.DpdchLevel = -10.7;
    p.DpcchDpdchOffset = 1.25;
    p.BerAveraging = 82;
    p.SelectedTests = c.skip ? SkipChannelSetup : 0;
    std::vector<uint8_t> params = BytesOf(p);
    EXPECT_EQ(CommandsOfStep(params, 6), c.commands);
    const BerSweepParams after = BlockAs<BerSweepParams>(params);
    EXPECT_EQ(after.TxLevel, -98.7);
    EXPECT_EQ(after.ActualBerAveraging, 10u);
    EXPECT_EQ(after.PointIndex, 0);
  }
}

// Step 7 sets the level mode (a manual one with its highest level) and the losses of the item's connector.
TEST(WcdmaBerSweep, SetsTheLevelModeAndTheLosses) {
  const struct {
    const char* name;
    bool autoranging;
    int32_t connector;
    std::vector<std::string> commands;
  } cases[] = {
      {"autoranging, first connector", true, 0,
       {"12;LEV:MODE AUT", "12;SENS:CORR:LOSS:INP1 1.5", "12;SENS:CORR:LOSS:OUTP1 2.5"}},
      {"manual level, second connector", false, 1,
       {"12;LEV:MODE MAN", "12;LEV:MAX -3.5", "12;SENS:CORR:LOSS:INP2 1.5", "12;SENS:CORR:LOSS:OUTP2 2.5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BerSweepParams p = Defaults();
    p.Autoranging = c.autoranging;
    p.ManualLevel = -3.5;
    p.Connector = c.connector;
    p.AttenuationIn = 1.5;
    p.AttenuationOut = 2.5;
    std::vector<uint8_t> params = BytesOf(p);
    EXPECT_EQ(CommandsOfStep(params, 7), c.commands);
  }
}

// Step 10 asks for the OCNS level; the level the tester sends is shown in the report's heading only where the tester
// gave it.
TEST(WcdmaBerSweep, ShowsTheOcnsLevelOnlyWhereTheTesterGaveIt) {
  {
    std::vector<uint8_t> params = BytesOf(Defaults());
    SubModuleLink link;
    link.CurrentSecAddress = kWcdma;
    link.StepNumber = 10;
    Item().Item()->ExecuteTest(&link, params.data());
    EXPECT_EQ(link.TesterCommands, (std::vector<std::string>{"12;CONF:BSS:OCNS?"}));
  }
  const struct {
    const char* answer;
    uint8_t measured;
    double level;
  } cases[] = {{"-6.5", 1, -6.5}, {"ERR", 0, kav::kNoNumber}, {"9.91E37", 0, kav::kNoNumber}, {"NAN", 0, kav::kNoNumber}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    std::vector<uint8_t> params = BytesOf(Defaults());
    std::vector<uint8_t> meas(sizeof(BerSweepMeas), 0);
    SubModuleLink link;
    kav::test::EvaluateStep(Item(), link, 10, c.answer, params, meas);
    const BerSweepMeas m = BlockAs<BerSweepMeas>(meas);
    EXPECT_EQ(m.OcnsLevelMeasured, c.measured);
    EXPECT_EQ(m.OcnsLevel, c.level);
  }
}

// The power control algorithm read back before the search.
TEST(WcdmaBerSweep, ReadsTheTpcAlgorithm) {
  const struct {
    const char* answer;
    int32_t mode;
  } cases[] = {{"ALG1,1", 1}, {"ALG1,2", 2}, {"ALG2,1", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    BerSweepParams p = Defaults();
    p.TpcAlgorithmMode = 0;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas(sizeof(BerSweepMeas), 0);
    SubModuleLink link;
    kav::test::EvaluateStep(Item(), link, 8, c.answer, params, meas);
    EXPECT_EQ(BlockAs<BerSweepParams>(params).TpcAlgorithmMode, c.mode);
  }
}

// A step the item does not have neither sends nor takes back the end of the item.
TEST(WcdmaBerSweep, StepsOutsideTheItemSendNothing) { ExpectStepsSendNothing(Defaults(), {-1, 15, 1000}); }

// The search curve runs through the points the tester gave a BER for: one kept as no number breaks it, never a
// point at the top of the axis.
TEST(WcdmaBerSweep, DrawsTheSearchCurveOnlyThroughMeasuredPoints) {
  const auto curveLines = [](int noNumberAt) {
    BerSweepParams p = Defaults();
    p.TxLevel = -96.0;
    p.SearchValue = 1.0;
    BerSweepMeas m{};
    m.SearchExecuted = 1;
    m.LastPointIndex = 2;
    for (int i = 0; i < 3; ++i) {
      m.UsedRfLevels[i] = -90.0 - 2.0 * i;
      m.BerValues[i] = noNumberAt == 3 || noNumberAt == i ? kav::kNoNumber : 0.2 * (i + 1);
    }
    std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
    kav::test::RecordingCanvas canvas;
    Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 0);
    size_t lines = 0;
    for (const auto& call : canvas.surface.Calls()) lines += call.rfind("line ", 0) == 0 ? 1 : 0;
    return lines;
  };
  const size_t grid = curveLines(3);  // no point has a number: the grid alone
  const struct {
    const char* name;
    int noNumberAt;
    size_t segments;  // the first point's own, then one to each next point
  } cases[] = {{"three points", -1, 3}, {"the second without a number", 1, 1}, {"the first without a number", 0, 1}};
  for (const auto& c : cases) EXPECT_EQ(curveLines(c.noNumberAt) - grid, c.segments) << c.name;
}

TEST(WcdmaBerSweep, DemoConvergesAndPassesAndDrawsItsGraph) {
  const struct {
    const char* name;
    double start, limit;
    bool limitCheck;
  } cases[] = {
      {"defaults", -100.0, -108.0, true},
      {"fine phase starting below the limit", -110.0, -100.0, false},
      {"fine phase starting at the limit", -100.0, -100.0, true},
      {"start -70 dBm, limit -108 dBm: some 340 measurements", -70.0, -108.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BerSweepParams p = Defaults();
    p.StartRfLevel = c.start;
    p.RfLevelUpperLimit = c.limit;
    p.IncludingLimitCheck = c.limitCheck ? 1 : 0;
    auto setup = kav::test::GroupsStandIn("WCDMA Call Setup", {{SecAddrWCDMASig, kWcdma}}, kWcdma);
    SequenceHarness h;
    h.SetDemo(true);
    h.Add(&setup, nullptr, {});
    const int index = h.Add(Item(), BytesOf(p));
    ASSERT_TRUE(h.Run(5000)) << h.Errors().front();
    const BerSweepMeas m = BlockAs<BerSweepMeas>(h.Meas(index));
    EXPECT_EQ(m.SearchExecuted, 1);
    EXPECT_EQ(m.SearchPassed, 1);
    EXPECT_EQ(h.Link().PassedCount, 1);
    EXPECT_LE(BlockAs<BerSweepParams>(h.Params(index)).TxLevel, c.limit);
    const auto report = h.DrawReport();
    bool title = false, line = false;
    for (const auto& l : report) {
      title = title || l.find("BER Search Graphic") != std::string::npos;
      line = line || l.find("lineto") != std::string::npos || l.find("line ") != std::string::npos;
    }
    EXPECT_TRUE(title);
    EXPECT_TRUE(line);
  }
}

TEST(WcdmaBerSweep, DialogRangesBandAndSelection) {
  kav::test::ScopedDialogs dialogs;
  BerSweepParams p = Defaults();
  p.SelectedTests = 0x12345678 | SkipChannelSetup;
  p.OperatingBandIndex = 3;
  p.DownlinkChannel = 1600;
  std::vector<uint8_t> params = BytesOf(p);
  dialogs->QueueDialog([](kav::dlg::DialogSession& s) {
    s.SetText(16002, "50.1");
    s.Click(2002);
    EXPECT_FALSE(s.Ended());
    s.SetText(16002, "50");
    s.SetText(2011, "0.009");
    s.Click(2002);
    EXPECT_FALSE(s.Ended());
    s.SetText(2011, "0.01");
    s.Select(1000, 9);
    s.Click(2002);
    return s.Result();
  });
  Item().Item()->ConfigureTest(params.data());
  const BerSweepParams after = BlockAs<BerSweepParams>(params);
  EXPECT_EQ(after.SearchValue, 50.0);
  EXPECT_EQ(after.TargetResolution, 0.01);
  EXPECT_EQ(after.OperatingBandIndex, 3);
  EXPECT_EQ(after.SelectedTests, SkipChannelSetup);
}

}  // namespace
