// "CDMA 2000 FER Search" through the item harness: keys, the search's decisions and mends, a whole search against a scripted phone, its bound, demo, report and graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/ItemSteps.h"
#include "kav/Format.h"

#include "../../cdma-call/common/CdmaTestSupport.h"
#include "FerBlocks.h"
#include "RxTestSupport.h"

namespace {

using namespace kav::test;
using namespace kav::cdmameas::test;
using P = kav::cdmafer::FerSearchParams;
using M = kav::cdmafer::FerSearchMeas;

Exchange At(const std::string& command, std::string answer = {}) { return Tester("10;" + command, std::move(answer)); }

TEST(C2kFerSweep, SizesDefaultsAndKeys) {
  const StoredValues stored = StoredIdentity(Item(), "CDMA 2000 FER Search", 232, 672);
  EXPECT_EQ(stored.tags,
            (std::vector<std::string>{"Frame_Rate", "PN_Offset", "FCH_Frame_Offset", "FCH", "FCH_Level", "SCH0",
                                      "SCH0_Level", "SCH0_Frame_Offset", "SCH0_Qof", "RF_Channel", "Pilot_Level",
                                      "AWGN_Active", "AWGN_Level", "OCNS_Active", "Frequency_Offset", "Attenuation_In",
                                      "Attenuation_Out", "Description", "Connector", "Confidence_Level",
                                      "Target_Resolution", "RF_Level_Upper_Limit", "Including_Limit_Check",
                                      "Start_RF_Level", "Search_Value", "Tx_Level", "Count", "FER_Averaging",
                                      "Actual_FER_Averaging", "Band_Class"}));
  EXPECT_EQ(stored["FER Averaging"], "2000");
  EXPECT_EQ(stored["FCH Level"], "-15.600000");
  const StoredValues m = SavedMeas(Item(), Item().DefaultParams(), std::vector<uint8_t>(672, 0));
  EXPECT_EQ(m.tags, (std::vector<std::string>{"FER_Values", "Search_Executed", "Search_Passed", "Used_RF_Levels",
                                              "Number_of_Measured_Points", "OCNS_Level", "OCNS_Level_Measured"}));

  // Both arrays keep all their 40 elements through the store.
  M full{};
  for (int i = 0; i < 40; ++i) {
    full.FerValues[i] = 0.25 * i;
    full.UsedRfLevels[i] = -90.0 - 0.5 * i;
  }
  std::vector<uint8_t> params = Item().DefaultParams();
  std::vector<uint8_t> meas = BytesOf(full);
  const StoredValues saved = SavedMeas(Item(), params, meas);
  std::vector<uint8_t> back(672, 0);
  SubModuleLink link;
  for (size_t i = 0; i < saved.tags.size(); ++i) link.WriteParam(saved.tags[i].c_str(), saved.values[i].c_str());
  Item().Item()->LoadMeasdata(&link, params.data(), back.data());
  const M loaded = BlockAs<M>(back);
  EXPECT_EQ(loaded.FerValues[39], 9.75);
  EXPECT_EQ(loaded.UsedRfLevels[39], -109.5);
}

// One decision of the search phases: the level and index that follow a measurement, and whether the phase repeats.
TEST(C2kFerSweep, DecidesEachPhaseStep) {
  const struct {
    const char* name;
    int step;
    double level;
    int count;
    std::string answer;
    double nextLevel;
    int nextCount;
    int stepResult;
    double fer;       // stored at the old index
  } cases[] = {
      {"coarse, no errors, first", 16, -90, 0, "CEST,0.0,100,85", -92, 1, StepRepeat, 0.0},
      {"coarse, no errors again", 16, -92, 1, "CEST,0.0,100,85", -94, 1, StepRepeat, 0.0},
      {"coarse, errors while climbing", 16, -90, 0, "CEST,1.5,100,85", -88, 0, StepRepeat, 1.5},
      {"coarse, errors after an error-free level", 16, -94, 1, "CEST,0.8,100,85", -92, 0, StepContinue, 0.8},
      // A rate the tester gave no number for steers as the rule reads it and is kept as no point.
      {"coarse, NAN steers as no errors", 16, -94, 1, "CEST,NAN,100,85", -96, 1, StepRepeat, kav::kNoNumber},
      {"coarse, a text steers as no errors", 16, -94, 1, "CEST,ERR,100,85", -96, 1, StepRepeat, kav::kNoNumber},
      {"coarse, 1e999 counts as errors", 16, -94, 1, "CEST,1e999,100,85", -92, 0, StepContinue, kav::kNoNumber},
      {"coarse, 9.91E37 counts as errors", 16, -94, 1, "CEST,9.91E37,100,85", -92, 0, StepContinue, kav::kNoNumber},
      {"ramp, far below the target", 17, -92, 0, "CEST,0.05,2000", -92.2, 1, StepRepeat, 0.05},
      {"ramp, exactly a fifth of the target", 17, -92, 2, "CEST,0.1,2000", -92.1, 3, StepContinue, 0.1},
      {"ramp, exactly the target", 17, -92, 2, "CEST,0.5,2000", -92.1, 3, StepContinue, 0.5},
      {"ramp, above the target", 17, -92, 3, "CEST,0.7,2000", -91.8, 2, StepRepeat, 0.7},
      {"ramp, above the target at the first point stays there", 17, -92, 0, "CEST,0.7,2000", -91.8, 0, StepRepeat,
       0.7},
      {"ramp, NAN is far below the target", 17, -92, 3, "CEST,NAN,2000", -92.2, 4, StepRepeat, kav::kNoNumber},
      {"ramp, an empty rate is far below the target", 17, -92, 3, "CEST,,2000", -92.2, 4, StepRepeat, kav::kNoNumber},
      {"ramp, -9.9E37 is far below the target", 17, -92, 3, "CEST,-9.9E37,2000", -92.2, 4, StepRepeat, kav::kNoNumber},
      {"ramp, 9.9E37 is above the target", 17, -92, 3, "CEST,9.9E37,2000", -91.8, 2, StepRepeat, kav::kNoNumber},
      {"final, below the target", 18, -92.5, 4, "CEST,0.49,2000", -92.6, 5, StepRepeat, 0.49},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = DefaultsAs<P>(Item());
    p.TxLevel = c.level;
    p.Count = c.count;
    p.Measurements = 0;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas(672, 0);
    ScopedDialogs host;
    SubModuleLink link;
    EvaluateStep(Item(), link, c.step, c.answer, params, meas);
    const P after = BlockAs<P>(params);
    const M m = BlockAs<M>(meas);
    EXPECT_NEAR(after.TxLevel, c.nextLevel, 1e-9);
    EXPECT_EQ(after.Count, c.nextCount);
    EXPECT_EQ(link.StepResult, c.stepResult);
    EXPECT_EQ(link.StepNumber, c.step);
    EXPECT_EQ(m.FerValues[c.count], c.fer);
    if (c.step != 16) {
      EXPECT_EQ(m.UsedRfLevels[c.count], c.level);
    }
    EXPECT_EQ(m.SearchExecuted, 0);
    EXPECT_EQ(link.PassedCount + link.FailedCount, 0);
    EXPECT_TRUE(host->Log().empty());
  }
}

// The final phase ends at the target and judges the level found, whether or not the report shows the limit; a short
// answer or a dropped call ends the item without a result.
TEST(C2kFerSweep, EndsTheSearchOrStops) {
  const struct {
    const char* name;
    int step;
    double level, limit;
    std::string answer;
    uint8_t executed, passed;
    int passedCount, failedCount;
    const char* message;
  } cases[] = {
      {"target reached within the limit", 18, -104.0, -104.0, "CEST,0.5,2000", 1, 1, 1, 0, nullptr},
      {"target reached above the limit", 18, -103.9, -104.0, "CEST,0.6,2000", 1, 0, 0, 1, nullptr},
      {"stopped on a rate too large to hold, within the limit: invalid", 18, -104.0, -104.0, "CEST,1e999,2000",
       0xFF, 0, 0, 0, nullptr},
      {"stopped on the SCPI no-value code, above the limit: failed", 18, -103.9, -104.0, "CEST,9.91E37,2000", 1, 0,
       0, 1, nullptr},
      {"coarse answer of three parts", 16, -90, -104, "CEST,0.0,100", 0, 0, 0, 0,
       "The number of return values was unexpected low !"},
      {"final answer of two parts", 18, -90, -104, "CEST,0.0", 0, 0, 0, 0,
       "The number of return values was unexpected low !"},
      {"call dropped in the coarse phase", 16, -90, -104, "REG,0.0,100,85", 0, 0, 0, 0, "The call was dropped !"},
      {"call dropped in the ramp", 17, -90, -104, "IDLE,0.0,2000", 0, 0, 0, 0, "The call was dropped !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = DefaultsAs<P>(Item());
    p.TxLevel = c.level;
    p.RfLevelUpperLimit = c.limit;
    p.Count = 4;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas(672, 0);
    ScopedDialogs host;
    SubModuleLink link;
    EvaluateStep(Item(), link, c.step, c.answer, params, meas);
    const M m = BlockAs<M>(meas);
    EXPECT_EQ(m.SearchExecuted, c.executed);
    EXPECT_EQ(m.SearchPassed, c.passed);
    EXPECT_EQ(link.PassedCount, c.passedCount);
    EXPECT_EQ(link.FailedCount, c.failedCount);
    EXPECT_EQ(link.NanCount, c.executed == kav::kExecutedInvalid ? 1 : 0);
    if (c.executed != 0) {
      EXPECT_EQ(m.NumberOfMeasuredPoints, 4);
      EXPECT_TRUE(link.ItemDone);
      EXPECT_EQ(BlockAs<P>(params).TxLevel, c.level);
    }
    EXPECT_EQ(link.StepResult == StepToTestEnd, c.message != nullptr);
    if (c.message != nullptr) {
      ASSERT_EQ(host->Log().size(), 1u);
      EXPECT_EQ(host->Log()[0].text, c.message);
    }
  }
}

// A search rests on every rate it took: one the tester did not give at its first measurement leaves the level found
// at the end invalid, never passed, however well the later rates read.
TEST(C2kFerSweep, ARateUnreadEarlierInTheSearchLeavesNoPass) {
  const struct {
    const char* first;
    uint8_t executed, passed;
  } cases[] = {{"CEST,0.8,100,85", 1, 1}, {"CEST,NAN,100,85", kav::kExecutedInvalid, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    P p = DefaultsAs<P>(Item());
    p.TxLevel = -94;
    p.Count = 1;
    p.Measurements = 0;
    p.RfLevelUpperLimit = 0.0;  // any level found lies within it
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas(672, 0);
    ScopedDialogs host;
    SubModuleLink link;
    EvaluateStep(Item(), link, 16, c.first, params, meas);
    EvaluateStep(Item(), link, 17, "CEST,0.1,2000", params, meas);
    EvaluateStep(Item(), link, 18, "CEST,0.5,2000", params, meas);
    const M m = BlockAs<M>(meas);
    EXPECT_EQ(m.SearchExecuted, c.executed);
    EXPECT_EQ(m.SearchPassed, c.passed);
  }
}

// Once the index reaches the last slot the oldest point is dropped and the index stays at 38.
TEST(C2kFerSweep, KeepsTheNewestPoints) {
  // A full array takes the point of a ramp step (17, a FER far below the target: one slot on) and of a fine step (18)
  // alike: the oldest point goes.
  const struct {
    int step;
    const char* answer;
    double fer;
  } cases[] = {{18, "CEST,0.2,2000", 0.2}, {17, "CEST,0.05,2000", 0.05}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    P p = DefaultsAs<P>(Item());
    p.TxLevel = -95.0;
    p.Count = 38;
    M before{};
    for (int i = 0; i < 40; ++i) {
      before.FerValues[i] = i;
      before.UsedRfLevels[i] = -i;
    }
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = BytesOf(before);
    SubModuleLink link;
    EvaluateStep(Item(), link, c.step, c.answer, params, meas);
    const M m = BlockAs<M>(meas);
    EXPECT_EQ(BlockAs<P>(params).Count, 38);
    EXPECT_EQ(m.FerValues[0], 1.0);
    EXPECT_EQ(m.FerValues[37], c.fer);
    EXPECT_EQ(m.UsedRfLevels[37], -95.0);
    EXPECT_EQ(m.UsedRfLevels[0], -1.0);
  }
}

// A search that never meets its condition gives up after its bound with a message instead of running for ever.
TEST(C2kFerSweep, GivesUpAfterItsBound) {
  P p = DefaultsAs<P>(Item());
  p.TxLevel = -150.0;
  p.Count = 1;
  p.Measurements = kav::cdmafer::kMaxSearchMeasurements - 1;
  std::vector<uint8_t> params = BytesOf(p);
  std::vector<uint8_t> meas(672, 0);
  ScopedDialogs host;
  SubModuleLink link;
  EvaluateStep(Item(), link, 16, "CEST,0.0,100,85", params, meas);
  EXPECT_EQ(link.StepResult, StepToTestEnd);
  ASSERT_EQ(host->Log().size(), 1u);
  EXPECT_EQ(host->Log()[0].text, "The FER search did not reach its target !");
  EXPECT_EQ(BlockAs<M>(meas).SearchExecuted, 0);
}

// A whole search against a phone whose FER the script gives per level: the coarse walk down to the first errors,
// the ramp from 2 dB above them, the final phase to the target.
TEST(C2kFerSweep, SearchesTheLevelOfTheTargetFer) {
  std::vector<uint8_t> params = Item().DefaultParams();
  SetParams(Item(), params, {{"Including Limit Check", "1"}, {"RF Level Upper Limit", "-92.0"}});
  const auto coarse = [](const char* level, const char* fer) {
    return std::vector<Exchange>{At(std::string("CONF:RXQ:FER:FSSC:CONT:TSET1:POW:CDMA ") + level),
                                 At("CONF:RXQ:FER:FCH:CONT:TSET1:FRAM 100"), At("CONF:RXQ:FER:FCH:LIM:TSET1:CLEV 85"),
                                 At("SIGN:STAT?;:READ:RXQ:FER:FCH?", std::string("CEST,") + fer + ",100,85")};
  };
  const auto ramp = [](const char* level, const char* fer) {
    return std::vector<Exchange>{At(std::string("CONF:RXQ:FER:FSSC:CONT:TSET1:POW:CDMA ") + level),
                                 At("CONF:RXQ:FER:FCH:CONT:TSET1:FRAM 2000"), At("CONF:RXQ:FER:FCH:LIM:TSET1:CLEV 85"),
                                 At("SIGN:STAT?;:READ:RXQ:FER:FCH?", std::string("CEST,") + fer + ",2000")};
  };
  const auto final = [](const char* level, const char* fer) {
    return std::vector<Exchange>{At(std::string("CONF:RXQ:FER:FSSC:CONT:TSET1:POW:CDMA ") + level),
                                 At("CONF:RXQ:FER:FCH:LIM:TSET1:CLEV 95.0"),
                                 At("SIGN:STAT?;:READ:RXQ:FER:FCH?", std::string("CEST,") + fer + ",2000")};
  };
  const std::vector<Exchange> setUp = {
      At("INP:STAT?", "RF1"), At("SIGN:STAT?", "CEST"), At("PROC:BSS:CHAN?", "283"), At("PROC:BSS:CHAN:FFCH?", "8"),
      At("PROC:BSS:FROF:FFCH?", "0"), At("PROC:BSS:PROP:PNOF?", "0"), At("PROC:BSS:FROF:FFCH?", "0"),
      At("CONF:NETW:STAN?", "NAPC"), At("SENS:CORR:LOSS:INP1 0.0"), At("SENS:CORR:LOSS:OUTP1 0.0"),
      At("CONF:BSS:LEV:OCNS:ENAB ON"), At("CONF:BSS:LEV:OCNS:VAL?", "-11.0"), At("CONF:RXQ:FER:FSSC:TSET T1"),
      At("CONF:RXQ:FER:FSSC:TSET1:ENV:ENAB ON"), At("CONF:RXQ:FER:FSSC:CONT:TSET1:LEV -7.0,-15.6,-13.5"),
      At("CONF:RXQ:FER:FSSC:CONT:TSET1:IMP OFF,OFF"), At("CONF:RXQ:FER:FSSC:CONT:TSET1:FRAT:FFCH FULL"),
      At("CONF:RXQ:FER:FCH:CONT:TSET1:REP SING,CLEX,NONE"), At("CONF:RXQ:FER:FCH:LIM:TSET1:MFER 0.50")};
  SequenceHarness h;
  Stage before(Groups(kC2kCell));
  h.Add(&before, nullptr, {});
  const int at = h.Add(Item(), params);
  h.Expect(setUp + coarse("-90.0", "0.0") + coarse("-92.0", "0.0") + coarse("-94.0", "0.8") + ramp("-92.0", "0.0") +
           ramp("-92.2", "0.3") + final("-92.3", "0.4") + final("-92.4", "0.6"));
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  const P p = BlockAs<P>(h.Params(at));
  const M m = BlockAs<M>(h.Meas(at));
  EXPECT_NEAR(p.TxLevel, -92.4, 1e-9);
  EXPECT_EQ(m.SearchExecuted, 1);
  EXPECT_EQ(m.SearchPassed, 1);
  EXPECT_EQ(m.NumberOfMeasuredPoints, 3);
  EXPECT_EQ(m.OcnsLevel, -11.0);
  EXPECT_EQ(m.FerValues[3], 0.6);
  EXPECT_NEAR(m.UsedRfLevels[1], -92.2, 1e-9);
  EXPECT_EQ(h.Link().PassedCount, 1);

  // The report shows the level against its limit, and the graph draws the points 0 to 3 as one curve.
  const std::vector<std::string> calls = h.DrawReport();
  const std::vector<std::string> texts = ReportTexts(calls);
  const auto has = [&texts](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  EXPECT_TRUE(has("RF Channel 283, Traffic Channel 8, Traffic Level -15.6dB,Pilot Level -7.0 dBm, Target Value: 0.50%"));
  EXPECT_TRUE(has("Frame Offset 0, PN Offset 0, Attenuation (In/Out) 0.0 / 0.0"));
  EXPECT_TRUE(has("FER Search:"));
  EXPECT_TRUE(has("-92.40 dBm"));
  EXPECT_TRUE(has("-92.00 dBm"));
  EXPECT_TRUE(has("FER Search Graphic"));
}

// The curve: a zero-length first segment at point 0, then one segment per point; a stored count beyond the arrays
// is held to them, a negative one to the first point.
TEST(C2kFerSweep, DrawsTheSearchGraph) {
  const struct {
    const char* name;
    uint8_t executed;
    int32_t points;
    size_t segments;
    int noNumberAt = -1;  // a point kept as no number: the curve skips it
  } cases[] = {{"three points", 1, 3, 4},
               {"count from a damaged file", 1, 1000, 40},
               {"negative count", 1, -5, 1},
               {"three points, the second without a number", 1, 3, 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = DefaultsAs<P>(Item());
    p.TxLevel = -96.0;
    M m{};
    m.SearchExecuted = c.executed;
    m.NumberOfMeasuredPoints = c.points;
    for (int i = 0; i < 40; ++i) {
      m.UsedRfLevels[i] = -90.0 - 0.15 * i;
      m.FerValues[i] = 0.02 * i;
    }
    if (c.noNumberAt >= 0) m.FerValues[c.noNumberAt] = kav::kNoNumber;
    std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
    RecordingCanvas canvas;
    EXPECT_TRUE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 0));
    const std::vector<std::string>& calls = canvas.surface.Calls();
    // The curve begins with the segment from point 0 to itself.
    size_t start = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
      int a = 0, b = 0, x = 0, y = 0;
      if (std::sscanf(calls[i].c_str(), "line %d %d %d %d", &a, &b, &x, &y) == 4 && a == x && b == y) start = i;
    }
    ASSERT_LT(start, calls.size());
    size_t segments = 0;
    for (size_t i = start; i < calls.size(); ++i) segments += calls[i].rfind("line ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(segments, c.segments);
    EXPECT_TRUE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 1));
  }
}

// The level axis of a search that ran spans from the level found to the first level, in steps of 0.2, 0.5, 1 or
// 2 dB as the span passes 2, 5 and 10 dB; a span at a bound keeps the finer step, so its first tick is drawn.
TEST(C2kFerSweep, LevelAxisStepAtItsBounds) {
  const struct {
    double span;
    const char* firstTick;
  } cases[] = {{2.0, "-69.8"}, {5.0, "-69.5"}, {10.0, "-69.0"}, {11.0, "-68.0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.span);
    P p = DefaultsAs<P>(Item());
    p.TxLevel = -70.0;
    M m{};
    m.SearchExecuted = 1;
    m.UsedRfLevels[0] = -70.0 + c.span;
    std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
    RecordingCanvas canvas;
    EXPECT_TRUE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 0));
    const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.firstTick), texts.end());
  }
}

// Demo searches end: from a start above the limit near the limit, from a start at or below it at once, with a pass.
TEST(C2kFerSweep, DemoSearchEnds) {
  const struct {
    const char* name;
    const char* start;
    const char* limit;
    double lowest, highest;
  } cases[] = {
      {"start above the limit", "-90.0", "-104.0", -104.2, -104.0},
      {"start at the limit", "-104.0", "-104.0", -104.2, -104.0},
      {"start below the limit", "-110.0", "-104.0", -110.2, -110.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = Item().DefaultParams();
    SetParams(Item(), params, {{"Start RF Level", c.start}, {"RF Level Upper Limit", c.limit}});
    SequenceHarness h;
    h.SetDemo(true);
    Stage before(Groups(kC2kCell));
    h.Add(&before, nullptr, {});
    const int at = h.Add(Item(), params);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const P p = BlockAs<P>(h.Params(at));
    const M m = BlockAs<M>(h.Meas(at));
    EXPECT_EQ(m.SearchExecuted, 1);
    EXPECT_EQ(m.SearchPassed, 1);
    EXPECT_GE(p.TxLevel, c.lowest);
    EXPECT_LE(p.TxLevel, c.highest);
    EXPECT_LE(m.NumberOfMeasuredPoints, 38);
    EXPECT_EQ(h.Link().PassedCount, 1);
    EXPECT_TRUE(Messages(h).empty());
  }
}

// Without the limit check the level is shown without limits or verdict mark; a search that never ran shows "not
// performed" and its graph spans the 20 dB below the start level.
TEST(C2kFerSweep, ReportsTheLevelFound) {
  const struct {
    const char* name;
    const char* check;
    uint8_t executed;
    bool limitShown;
  } cases[] = {{"with the limit check", "1", 1, true}, {"without it", "0", 1, false}, {"not run", "1", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = Item().DefaultParams();
    SetParams(Item(), params, {{"Including Limit Check", c.check}, {"Tx Level", "-100.5"}, {"AWGN Active", "1"}});
    M m{};
    m.SearchExecuted = c.executed;
    m.SearchPassed = 1;
    std::vector<uint8_t> meas = BytesOf(m);
    RecordingCanvas canvas;
    EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
    EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 1));
    const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
    const auto has = [&texts](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(has("RF Channel 283, Traffic Channel 8, Traffic Level -15.6dB, Pilot Level -7.0 dBm, AWGN Level 1.0 dB, "
                    "Target Value: 0.50%"));
    EXPECT_EQ(has("-104.00 dBm"), c.limitShown);
    EXPECT_EQ(has("-100.50 dBm"), c.executed != 0);
  }
}

}  // namespace
