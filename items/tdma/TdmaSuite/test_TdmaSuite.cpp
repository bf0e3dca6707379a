// "TDMA IS136 Call Testset" through the item harness: the call and stored-index checks, the measurement plans and their commands, answers judged at their limits and "NAN", ACP and MAHO, the demo, report, graphs and dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/ItemSteps.h"
#include "TdmaItemTest.h"
#include "kav/Codepage.h"
#include "kav/DialogModel.h"

#include "TdmaSuiteBlocks.h"

namespace {

using namespace tdmasuite;
using namespace kav::test::tdma;
using kav::test::RecordingCanvas;
using kav::test::ReportTexts;

SuiteParams Params(uint32_t selected) {
  SuiteParams p = kav::test::DefaultsAs<SuiteParams>(Item());
  p.SelectedTests = selected;
  return p;
}

// An answer of `n` parts, all `fill`, with the given parts set.
std::string Answer(size_t n, const std::vector<std::pair<size_t, std::string>>& set, const std::string& fill = "0") {
  std::vector<std::string> parts(n, fill);
  for (const auto& [k, v] : set) parts[k] = v;
  std::string a;
  for (size_t k = 0; k < n; ++k) a += (k ? "," : "") + parts[k];
  return a;
}

// Steps 1 to 9 with the tester on channel 1, MAC 6, slots 1&4, input RF2.
std::vector<Exchange> Settings() {
  return {Tester("21;INP:STAT?", "RF2"),        Tester("21;SIGN:STAT?", "CEST"),
          Tester("21;PROC:SIGN:CHAN?", "1"),    Tester("21;PROC:SIGN:MAC?", "6"),
          Tester("21;PROC:SIGN:SLOT?", "C14"),  Tester("21;SENS:CORR:LOSS:INP2 0.0"),
          Tester("21;SENS:CORR:LOSS:OUTP2 0.0"), Tester("21;PROC:BSS:DTC:LEV -80.0")};
}

TEST(TdmaSuite, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "TDMA IS136 Call Testset");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 520);
  SuiteParams p = Params(kDefaultTests);
  EXPECT_EQ(Item().Item()->GetMeasDataSize(&p), 528);
  p.SelectedTests = kAllTests;
  p.SamplingRate = 0;
  EXPECT_EQ(Item().Item()->GetMeasDataSize(&p), 14344);
  p.SamplingRate = 1;
  EXPECT_EQ(Item().Item()->GetMeasDataSize(&p), 35848);
  EXPECT_EQ(Item().Item()->GetDescription(&p), nullptr);

  p = Params(kDefaultTests);
  EXPECT_EQ(p.DTCHMac, 6u);
  EXPECT_EQ(p.Limits[UpperAt(2)], 30.0);
  p.Limits[LowerAt(2)] = 21.5;
  p.Optimization = 0x12;
  p.Connector = 1;
  const auto saved = kav::test::SavedParams(Item(), BytesOf(p));
  ASSERT_EQ(saved.tags.size(), 68u);
  EXPECT_EQ(saved.tags[43], "MAC2_Lower_Limits");
  EXPECT_EQ(saved.values[43], "21.500000");
  EXPECT_EQ(saved.tags[44], "MAC2_Upper_Limit");
  EXPECT_EQ(saved["Optimization"], "18");
  // Loading restores every field, the MAC2 pair, the plan and the connector too.
  std::vector<uint8_t> bytes = BytesOf(p);
  SubModuleLink link;
  Item().Item()->SaveParameter(&link, bytes.data());
  std::vector<uint8_t> loaded(520, 0);
  link.ParamDefaults = true;
  Item().Item()->LoadParameter(&link, loaded.data());
  EXPECT_EQ(loaded, bytes);
}

// Every trace present: 114 keys (one array per burst trace); the peak +3 bytes and the RMS +3 bytes share their keys and each comes back
// from its own entry.
TEST(TdmaSuite, MeasurementKeysRoundTrip) {
  for (const uint32_t rate : {0u, 1u}) {
    SCOPED_TRACE(rate);
    SuiteParams p = Params(kAllTests);
    p.SamplingRate = rate;
    const std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas(MeasSizeOf(p), 0);
    SuiteMeas m{};
    m.AcpPeak[5] = {-50.0, 1, 1, {}};
    m.AcpRms[2] = {-40.0, 0, 1, {}};
    m.Modulation[kMagnitudeRms] = {3.5, 1, 1, 1, {}};
    m.Traces[rate ? kNormal8x : kNormal1x].Executed = 1;
    m.Traces[kAcpTraceSlot].Slot = 0x1234;  // an address left by an old block is never stored
    std::memcpy(meas.data(), &m, sizeof m);
    const double last = 7.25;
    std::memcpy(meas.data() + meas.size() - sizeof last, &last, sizeof last);
    const auto saved = kav::test::SavedMeas(Item(), params, meas);
    EXPECT_EQ(saved.tags.size(), 114u);
    EXPECT_EQ(saved["Magnitude Error RMS)"], "3.500000");
    EXPECT_TRUE(saved.Has(rate ? "Normal Burst Graphic Sample 8x" : "Normal Burst Graphic Sample 1x"));
    EXPECT_FALSE(saved.Has(rate ? "Normal Burst Graphic Sample 1x" : "Normal Burst Graphic Sample 8x"));
    std::vector<std::string> plus3;
    for (size_t k = 0; k < saved.tags.size(); ++k)
      if (saved.tags[k] == "ACP_RMS_Channel__plus_3_Passed") plus3.push_back(saved.values[k]);
    EXPECT_EQ(plus3, (std::vector<std::string>{"1", "0"}));

    SubModuleLink link;
    std::vector<uint8_t> copy = meas;
    Item().Item()->SaveMeasdata(&link, const_cast<uint8_t*>(params.data()), copy.data());
    link.ParamDefaults = true;
    std::vector<uint8_t> back(meas.size(), 0);
    Item().Item()->LoadMeasdata(&link, const_cast<uint8_t*>(params.data()), back.data());
    const SuiteMeas b = BlockAs<SuiteMeas>(back);
    EXPECT_EQ(b.AcpPeak[5].Passed, 1);
    EXPECT_EQ(b.AcpRms[2].Passed, 0);
    EXPECT_EQ(b.AcpRms[2].Executed, 1);
    EXPECT_EQ(b.Traces[kAcpTraceSlot].Slot, 0u);
    double lastBack = 0;
    std::memcpy(&lastBack, back.data() + back.size() - sizeof lastBack, sizeof lastBack);
    EXPECT_EQ(lastBack, 7.25);
  }
}

// Step 0 needs an IS-136 group, a slot pair on its list and a MAC with limits; step 2 a call. Nothing is sent
// before the stop.
TEST(TdmaSuite, StopsWithoutAnIs136CallOrWithStoredIndexesOffTheirLists) {
  const auto untouched = [](const std::vector<uint8_t>& meas) {
    const auto m = BlockAs<SuiteMeas>(meas);
    EXPECT_EQ(m.MsPower.Executed, 0);
    EXPECT_EQ(m.Modulation[kEvmRms].Executed, 0);
  };
  const auto withMac = [](uint32_t mac) {
    return [mac](int32_t slot) {
      SuiteParams p = Params(kDefaultTests);
      p.DTCHSlotCombination = slot;
      p.DTCHMac = mac;
      return BytesOf(p);
    };
  };
  ExpectStops(
      {
          {"no group", 0, {}, 0, nullptr, kWrongGroup},
          {"AMPS", kAmps, {}, 0, nullptr, kWrongGroup},
          {"-1 while both lack", -1, {SecAddrIS136800Sig, SecAddrIS1361900Sig}, 0, nullptr, kWrongGroup},
          {"slot 3", kIs800, {}, 3, nullptr, kBadSlot},
      },
      withMac(6), "RF1", untouched);
  // MAC 10 is the table's last level: the run gets as far as the call state.
  ExpectStops({{"registered only", kIs800, {}, 0, "REG", kNoVoiceCall}}, withMac(10), "RF1", untouched);
  ExpectStops({{"MAC 11", kIs1900, {}, 0, nullptr,
                "The stored DTCH MAC lies above 10: the test item has no power limits for it and cannot run !"}},
              withMac(11), "RF1", untouched);
}

// The plan of a selection decides which measurement delivers which result: the commands of steps 10 to 25.
TEST(TdmaSuite, MeasurementPlans) {
  const std::string mod32 = Answer(32, {{2, "0.5"}, {30, "10.0"}});
  const std::string trace20 = Answer(20, {{18, "11.0"}});
  const std::string pow9 = Answer(9, {{2, "9.5"}, {5, "MATC"}});
  const struct {
    const char* name;
    uint32_t selected;
    uint32_t plan;
    std::vector<Exchange> script;
    double msPower;
    uint32_t samplingRate = 1;  // 0: one sample per symbol
    double droop = 0.0;
    int32_t evaluationMode = 0;  // 1: the first 10 symbols
  } cases[] = {
      {"MS power alone", kMsPower, 0x8,
       {Tester("21;CONF:POW:CONT SCAL,1"), Tester("21;CONF:POW:TIME:OVER 8"), Tester("21;READ:POW?", pow9),
        Tester("21;ABOR:POW")},
       9.5},
      {"MS power with EVM", kMsPower | kEvm, 0x1,
       {Tester("21;CONF:MOD:CONT SCAL,10"), Tester("21;READ:MOD?", mod32), Tester("21;ABOR:MOD")}, 10.0},
      {"MS power with EVM over the first 10 symbols", kMsPower | kEvm, 0x1,
       {Tester("21;CONF:MOD:CONT SCAL,10"), Tester("21;READ:MOD:FTSY?", mod32), Tester("21;ABOR:MOD")}, 10.0, 1, 0.0,
       1},
      {"MS power with the normal burst", kMsPower | kNormalBurstTrace, 0x4,
       {Tester("21;CONF:POW:CONT ARR,1"), Tester("21;CONF:POW:TIME:OVER 8"), Tester("21;READ:POW?", pow9),
        Tester("21;FETC:ARR:POW:CURR?", Answer(1616, {})), Tester("21;ABOR:POW")},
       9.5},
      {"phase error with its trace", kMsPower | kPhaseError | kPhaseErrorTrace, 0x2,
       {Tester("21;CONF:MOD:PERR:CONT ARR,10"), Tester("21;READ:MOD:PERR?", trace20),
        Tester("21;FETC:ARR:MOD:PERR:CURR?", Answer(157, {})), Tester("21;ABOR:MOD:PERR")},
       11.0},
      {"phase trace with EVM", kPhaseErrorTrace | kEvm, 0x1,
       {Tester("21;CONF:MOD:CONT SCAL,10"), Tester("21;READ:MOD?", mod32), Tester("21;ABOR:MOD"),
        Tester("21;CONF:MOD:PERR:CONT ARR,10"), Tester("21;READ:ARR:MOD:PERR:CURR?", Answer(157, {})),
        Tester("21;ABOR:MOD:PERR")},
       10.0},
      {"magnitude error with its trace", kMsPower | kMagnitudeError | kMagnitudeErrorTrace, 0x2,
       {Tester("21;CONF:MOD:MERR:CONT ARR,10"), Tester("21;READ:MOD:MERR?", trace20),
        Tester("21;FETC:ARR:MOD:MERR:CURR?", Answer(157, {})), Tester("21;ABOR:MOD:MERR")},
       11.0},
      // Two traces with their modulation: the amplitude droop is the first one's.
      {"the droop of the first trace's modulation", kMsPower | kPhaseError | kPhaseErrorTrace | kMagnitudeError |
                                                        kMagnitudeErrorTrace,
       0x2,
       {Tester("21;CONF:MOD:PERR:CONT ARR,10"), Tester("21;READ:MOD:PERR?", Answer(20, {{16, "1.5"}, {18, "11.0"}})),
        Tester("21;FETC:ARR:MOD:PERR:CURR?", Answer(157, {})), Tester("21;ABOR:MOD:PERR"),
        Tester("21;CONF:MOD:MERR:CONT ARR,10"), Tester("21;READ:MOD:MERR?", Answer(20, {{16, "2.5"}, {18, "12.0"}})),
        Tester("21;FETC:ARR:MOD:MERR:CURR?", Answer(157, {})), Tester("21;ABOR:MOD:MERR")},
       11.0, 1, 1.5},
      {"short burst alone", kShortBurstTrace, 0x0,
       {Tester("21;CONF:POW:SBUR:CONT ARR,1"), Tester("21;CONF:POW:SBUR:TIME:OVER 8"),
        Tester("21;READ:ARR:POW:SBUR:CURR?", Answer(1456, {})), Tester("21;ABOR:POW:SBUR")},
       0.0},
      {"short burst at one sample per symbol", kShortBurstTrace, 0x0,
       {Tester("21;CONF:POW:SBUR:CONT ARR,1"), Tester("21;CONF:POW:SBUR:TIME:OVER 1"),
        Tester("21;READ:ARR:POW:SBUR:CURR?", Answer(182, {})), Tester("21;ABOR:POW:SBUR")},
       0.0, 0},
      {"ACP with its trace: the trace fetched from the same measurement", kAcp | kAcpTrace, 0x0,
       {Tester("21;CONF:SPEC:CONT ARR,10"), Tester("21;CONF:SPEC:CONT:ACH 2"), Tester("21;READ:SPEC?", Answer(33, {})),
        Tester("21;FETC:ARR:SPEC:TDOM:CURR?", Answer(872, {})), Tester("21;ABOR:SPEC")},
       0.0},
      {"normal burst alone", kNormalBurstTrace, 0x10,
       {Tester("21;CONF:POW:CONT ARR,1"), Tester("21;CONF:POW:TIME:OVER 8"),
        Tester("21;READ:ARR:POW:CURR?", Answer(1616, {})), Tester("21;ABOR:POW")},
       0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stage before(kIs800);
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    SuiteParams start = Params(c.selected);
    start.SamplingRate = c.samplingRate;
    start.EvaluationMode = c.evaluationMode;
    const int item = h.Add(Item(), BytesOf(start));
    h.Expect(Settings() + c.script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto p = BlockAs<SuiteParams>(h.Params(item));
    // The trace steps keep only the trace bit of the plan.
    const bool traced = (c.selected & (kPhaseErrorTrace | kMagnitudeErrorTrace | kEvmTrace)) != 0;
    EXPECT_EQ(p.Optimization, traced ? (c.plan & kPlanTraceModulation) : c.plan);
    const auto m = BlockAs<SuiteMeas>(h.Meas(item));
    EXPECT_EQ(m.MsPower.Value, c.msPower);
    EXPECT_EQ(m.AmplitudeDroop, c.droop);
    EXPECT_EQ(StepNumbers(h, item).back(), 31);
  }
}


// A trace point the tester did not give ("NAN", text, an empty part, a number out of range, an SCPI code) is stored
// as no number (the SCPI code, never NaN and never a 0 it did not measure), nothing is counted, and the curve breaks
// there; the points it gave are stored as given.
TEST(TdmaSuite, TracesKeepUnreadPointsAsNone) {
  const std::vector<std::pair<size_t, std::string>> points = {
      {0, "NAN"}, {1, "-1.5"}, {2, "abc"}, {3, ""}, {4, "2.25"}, {5, "-1e999"}, {6, "nan"}, {7, "9.91E37"}};
  constexpr double kNone = kav::kNoNumber;
  const double stored[] = {kNone, -1.5, kNone, kNone, 2.25, kNone, kNone, kNone};
  const struct {
    const char* name;
    uint32_t selected;
    Area area;
    std::vector<Exchange> script;
    size_t slot;
    int part;  // of the graphs
  } cases[] = {
      {"normal burst", kNormalBurstTrace, kNormalArea,
       {Tester("21;CONF:POW:CONT ARR,1"), Tester("21;CONF:POW:TIME:OVER 8"),
        Tester("21;READ:ARR:POW:CURR?", Answer(1616, points, "1.0")), Tester("21;ABOR:POW")},
       kNormal8x, 0},
      {"ACP over time", kAcpTrace, kAcpArea,
       {Tester("21;CONF:SPEC:CONT ARR,10"), Tester("21;CONF:SPEC:CONT:ACH 2"),
        Tester("21;READ:ARR:SPEC:TDOM:CURR?", Answer(872, points, "1.0")), Tester("21;ABOR:SPEC")},
       kAcpTraceSlot, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stage before(kIs800);
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const SuiteParams p = Params(c.selected);
    const int item = h.Add(Item(), BytesOf(p));
    h.Expect(Settings() + c.script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const std::vector<uint8_t>& meas = h.Meas(item);
    const size_t at = AreaAt(p, c.area);
    ASSERT_GE(meas.size(), at + 8 * sizeof(double));
    for (size_t k = 0; k < 8; ++k) {
      double v = 0;
      std::memcpy(&v, meas.data() + at + k * sizeof(double), sizeof v);
      EXPECT_EQ(v, k < std::size(stored) ? stored[k] : 1.0) << k;
    }
    EXPECT_EQ(BlockAs<SuiteMeas>(meas).Traces[c.slot].Executed, 1);
    EXPECT_EQ(h.Link().PassedCount + h.Link().FailedCount + h.Link().NanCount, 0);
    // Points 0, 2, 3, 5, 6 and 7 hold no number: each of the eight segments from point 0 to point 8 touches one of
    // them and is not drawn.
    std::vector<uint8_t> params = h.Params(item), block = meas;
    RecordingCanvas canvas;
    Item().Item()->DisplayGraphic(&canvas.link, params.data(), block.data(), c.part);
    const size_t points = static_cast<size_t>(AreaPoints(p, c.area));
    EXPECT_EQ(kav::test::LinesInPen(canvas.surface.Calls(), "800000"), points - 1 - 8);
  }
}

// The scalar answers: limits inclusive, magnitudes both ways, a part that is "NAN" or no number fails and is kept as
// none; the template is "MATC" in any case; MS power comes from the modulation answer and is judged by the MAC pair.
TEST(TdmaSuite, JudgesTheScalarAnswers) {
  const uint32_t selected = kMsPower | kPhaseError | kMagnitudeError | kEvm | kOriginOffset | kIqImbalance |
                            kFrequencyError | kTimingError | kLeakage | kTemplate;
  const struct {
    const char* name;
    std::vector<std::pair<size_t, std::string>> modulation;  // parts of the "READ:MOD?" answer (maximum values)
    std::vector<std::pair<size_t, std::string>> power;       // parts of the "READ:POW?" answer
    std::vector<std::pair<ModulationResult, int>> verdicts;
    int msPower, peakLeakage, rmsLeakage, templ;
  } cases[] = {
      {"at the edges",
       {{2, "-12.0"}, {5, "5.0"}, {8, "35.0"}, {11, "12.5"}, {14, "-35.0"}, {17, "12.5"}, {20, "-20.0"}, {23, "-20.0"},
        {26, "-200.0"}, {29, "0.5"}, {30, "14.0"}},
       {{3, "-60.0"}, {4, "-60.0"}, {5, "matc"}},
       {{kPhasePeak, 1}, {kPhaseRms, 1}, {kMagnitudePeak, 1}, {kMagnitudeRms, 1}, {kEvmPeak, 1}, {kEvmRms, 1},
        {kOrigin, 1}, {kIq, 1}, {kFrequency, 1}, {kTiming, 1}},
       1, 1, 1, 1},
      {"just outside",
       {{2, "12.01"}, {5, "5.01"}, {8, "-35.01"}, {11, "12.51"}, {14, "35.01"}, {17, "12.51"}, {20, "-19.99"},
        {23, "-19.99"}, {26, "200.01"}, {29, "-0.51"}, {30, "14.01"}},
       {{3, "-59.99"}, {4, "-59.99"}, {5, "NMAT"}},
       {{kPhasePeak, 0}, {kPhaseRms, 0}, {kMagnitudePeak, 0}, {kMagnitudeRms, 0}, {kEvmPeak, 0}, {kEvmRms, 0},
        {kOrigin, 0}, {kIq, 0}, {kFrequency, 0}, {kTiming, 0}},
       0, 0, 0, 0},
      {"just outside on the negative side",
       {{2, "-12.01"}, {5, "5.01"}, {8, "35.01"}, {11, "12.51"}, {14, "-35.01"}, {17, "12.51"}, {20, "-19.99"},
        {23, "-19.99"}, {26, "-200.01"}, {29, "0.51"}, {30, "14.01"}},
       {{3, "-59.99"}, {4, "-59.99"}, {5, "NMAT"}},
       {{kPhasePeak, 0}, {kPhaseRms, 0}, {kMagnitudePeak, 0}, {kMagnitudeRms, 0}, {kEvmPeak, 0}, {kEvmRms, 0},
        {kOrigin, 0}, {kIq, 0}, {kFrequency, 0}, {kTiming, 0}},
       0, 0, 0, 0},
      {"NAN and no number fail, even where 0 would pass",
       {{2, "NAN"}, {5, "abc"}, {8, "NAN"}, {11, "NAN"}, {14, ""}, {17, "NAN"}, {20, "NAN"}, {23, "NAN"},
        {26, "NAN"}, {28, "NAN"}, {29, "NAN"}, {30, "NAN"}},
       {{3, "NAN"}, {4, "x"}, {5, "NAN"}},
       {{kPhasePeak, 0}, {kPhaseRms, 0}, {kMagnitudePeak, 0}, {kMagnitudeRms, 0}, {kEvmPeak, 0}, {kEvmRms, 0},
        {kOrigin, 0}, {kIq, 0}, {kFrequency, 0}, {kTiming, 0}},
       0, 0, 0, 0},
      // An RMS value, origin offset or IQ imbalance has an upper limit only: far below zero it passes.
      {"RMS values and offsets far below zero pass",
       {{2, "0"}, {5, "-5.01"}, {8, "0"}, {11, "-12.51"}, {14, "0"}, {17, "-12.51"}, {20, "-60.0"}, {23, "-60.0"},
        {26, "0"}, {29, "0"}, {30, "14.0"}},
       {{3, "-60.0"}, {4, "-60.0"}, {5, "MATC"}},
       {{kPhasePeak, 1}, {kPhaseRms, 1}, {kMagnitudePeak, 1}, {kMagnitudeRms, 1}, {kEvmPeak, 1}, {kEvmRms, 1},
        {kOrigin, 1}, {kIq, 1}, {kFrequency, 1}, {kTiming, 1}},
       1, 1, 1, 1},
      // The SCPI codes for a missing value fail like no number and are kept as no number.
      {"SCPI codes fail, none kept",
       {{2, "9.91E37"}, {5, "9.9E37"}, {8, "-9.9E37"}, {11, "9.91E37"}, {14, "-9.9E37"}, {17, "9.91E37"},
        {20, "9.9E37"}, {23, "9.91E37"}, {26, "-9.9E37"}, {28, "9.91E37"}, {29, "9.91E37"}, {30, "9.91E37"}},
       {{3, "9.91E37"}, {4, "-9.9E37"}, {5, "NAN"}},
       {{kPhasePeak, 0}, {kPhaseRms, 0}, {kMagnitudePeak, 0}, {kMagnitudeRms, 0}, {kEvmPeak, 0}, {kEvmRms, 0},
        {kOrigin, 0}, {kIq, 0}, {kFrequency, 0}, {kTiming, 0}},
       0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stage before(kIs800);
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), BytesOf(Params(selected)));
    h.Expect(Settings() + std::vector<Exchange>{
                              Tester("21;CONF:POW:CONT SCAL,1"), Tester("21;CONF:POW:TIME:OVER 8"),
                              Tester("21;READ:POW?", Answer(9, c.power)), Tester("21;ABOR:POW"),
                              Tester("21;CONF:MOD:CONT SCAL,10"), Tester("21;READ:MOD?", Answer(32, c.modulation)),
                              Tester("21;ABOR:MOD")});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto m = BlockAs<SuiteMeas>(h.Meas(item));
    int passes = 0, invalid = 0;
    for (const auto& [r, passed] : c.verdicts) {
      SCOPED_TRACE(r);
      EXPECT_EQ(m.Modulation[r].Passed, passed == 2 ? 0 : passed);
      EXPECT_EQ(m.Modulation[r].Executed, passed == 2 ? 0xFF : 1);
      EXPECT_EQ(m.Modulation[r].Measured, 1);
      // A value the tester gave no number for is kept, and shown, as none.
      if (std::string(c.name).rfind("NAN", 0) == 0 || std::string(c.name).rfind("SCPI", 0) == 0) {
        EXPECT_EQ(m.Modulation[r].Value, kav::kNoNumber);
      }
      passes += passed == 1 ? 1 : 0;
      invalid += passed == 2 ? 1 : 0;
    }
    // The power answer's MS power (parts[2] is 0) is taken first; the modulation answer does not overwrite it.
    EXPECT_EQ(m.MsPower.Value, 0.0);
    EXPECT_EQ(m.MsPower.Passed, 0);
    EXPECT_EQ(m.PeakLeakagePassed, c.peakLeakage);
    EXPECT_EQ(m.RmsLeakagePassed, c.rmsLeakage);
    EXPECT_EQ(m.TemplatePassed, c.templ);
    if (std::string(c.name).rfind("SCPI", 0) == 0) {
      EXPECT_EQ(m.PeakLeakage, kav::kNoNumber);
      EXPECT_EQ(m.RmsLeakage, kav::kNoNumber);
    }
    EXPECT_EQ(m.TemplateExecuted, 1);
    // The droop the tester gave no number for is kept as none, and its heading shows none.
    const bool droopUnread = std::string(c.name).rfind("NAN", 0) == 0 || std::string(c.name).rfind("SCPI", 0) == 0;
    EXPECT_EQ(m.AmplitudeDroop, droopUnread ? kav::kNoNumber : 0.0);
    {
      RecordingCanvas canvas;
      Item().Item()->DisplayResult(&canvas.link, h.Params(item).data(), h.Meas(item).data(), 2);
      const auto texts = ReportTexts(canvas.surface.Calls());
      const std::string heading = std::string("10 Frames, whole burst, Amplitude Droop ") +
                                  (droopUnread ? "NAN" : "0.0") + " dB, (Maximum Values)";
      EXPECT_NE(std::find(texts.begin(), texts.end(), heading), texts.end()) << ::testing::PrintToString(texts);
      for (const auto& t : texts) EXPECT_EQ(t.find("0000000000"), std::string::npos) << t;
    }
    passes += c.peakLeakage + c.rmsLeakage + c.templ;
    EXPECT_EQ(h.Link().PassedCount, passes);
    EXPECT_EQ(h.Link().FailedCount, 14 - passes - invalid);
    EXPECT_EQ(h.Link().NanCount, invalid);
  }
}

// MS power from the modulation answer alone, by the MAC pair of the traffic channel (MAC 2 upper first).
TEST(TdmaSuite, JudgesMsPowerByTheMacPair) {
  const struct {
    const char* name;
    uint32_t mac;
    const char* power;
    int passed;
    const char* macReadBack = "6";
    const char* slotReadBack = "c14";
    const char* channelReadBack = "1.9";
  } cases[] = {{"MAC 2 lower edge", 2, "24.0", 1}, {"MAC 2 upper edge", 2, "30.0", 1}, {"MAC 2 above", 2, "30.01", 0},
               {"MAC 10 lower edge", 10, "-13.0", 1}, {"MAC 10 below", 10, "-13.01", 0}, {"NAN", 6, "NAN", 0},
               {"MAC 0 is set when the tester reads back no number", 0, "27.0", 1, "NAN"},
               // The tester on other slots gets the configured ones.
               {"slots set where the tester differs", 2, "24.0", 1, "6", "C25"},
               {"channel set where the tester differs", 2, "24.0", 1, "6", "c14", "7"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stage before(kIs1900);
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    SuiteParams p = Params(kMsPower | kFrequencyError);
    p.DTCHMac = c.mac;
    const int item = h.Add(Item(), BytesOf(p));
    std::vector<Exchange> s = {Tester("22;INP:STAT?", "RF1"),      Tester("22;SIGN:STAT?", "CEST"),
                               Tester("22;PROC:SIGN:CHAN?", c.channelReadBack), Tester("22;PROC:SIGN:MAC?", c.macReadBack),
                               Tester("22;PROC:SIGN:MAC " + std::to_string(c.mac)), Tester("22;PROC:SIGN:SLOT?", c.slotReadBack),
                               Tester("22;SENS:CORR:LOSS:INP1 0.0"), Tester("22;SENS:CORR:LOSS:OUTP1 0.0"),
                               Tester("22;PROC:BSS:DTC:LEV -80.0"),  Tester("22;CONF:MOD:CONT SCAL,10"),
                               Tester("22;READ:MOD?", Answer(32, {{30, c.power}})), Tester("22;ABOR:MOD")};
    if (std::string(c.slotReadBack) != "c14") s.insert(s.begin() + 6, Tester("22;PROC:SIGN:SLOT C14"));
    if (c.mac == 6) s.erase(s.begin() + 4);
    if (std::string(c.channelReadBack) != "1.9")
      s.insert(s.begin() + 3, Tester("22;PROC:SIGN:CHAN " + std::to_string(p.DTCHChannel)));
    h.Expect(s);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto m = BlockAs<SuiteMeas>(h.Meas(item));
    EXPECT_EQ(m.MsPower.Passed, c.passed);
    EXPECT_EQ(m.MsPower.Executed, 1);
    EXPECT_EQ(BlockAs<SuiteParams>(h.Params(item)).Connector, 0);
  }
}

// ACP: the including mode decides what is judged; the measurement mode where the RMS values lie; MAHO strips its
// words, and a report without its number is judged as 0 (invalid where 0 would pass).
TEST(TdmaSuite, JudgesAcpAndMaho) {
  // The tester lists each kind's channels -3, -2, -1, +1, +2, +3; every channel has a value of its own, so that a
  // channel stored in another's place shows.
  const std::vector<std::pair<size_t, std::string>> acp = {
      {0, "1.5"},    {1, "2.5"},
      // peak: the -45 limits pass, the -26 ones too
      {14, "-46.0"}, {15, "-46.5"}, {16, "-47.0"}, {17, "-47.5"}, {18, "-48.0"}, {19, "-48.5"},
      // RMS at maximum values: fail where -45
      {20, "-30.0"}, {21, "-31.0"}, {22, "-32.0"}, {23, "-33.0"}, {24, "-34.0"}, {25, "-35.0"},
      // RMS at average values: all pass
      {26, "-50.0"}, {27, "-51.0"}, {28, "-52.0"}, {29, "-53.0"}, {30, "-54.0"}, {31, "-55.0"}};
  // As stored: peak channels -1, -2, -3, +1, +2, +3; RMS channels +1, +2, +3, -1, -2, -3.
  const double peakStored[6] = {-47.0, -46.5, -46.0, -47.5, -48.0, -48.5};
  const double rmsMaxStored[6] = {-33.0, -34.0, -35.0, -32.0, -31.0, -30.0};
  const double rmsAverageStored[6] = {-53.0, -54.0, -55.0, -52.0, -51.0, -50.0};
  const struct {
    const char* name;
    int32_t including, mode;
    const char* maho;
    int passed, failed;
    int ber, rssi;
    int nans = 0;
    uint8_t berExecuted = 1, rssiExecuted = 1;
  } cases[] = {
      {"RMS, maximum values", 1, 1, "BER3,RS17", 2 + 1, 4 + 1, 0, 1},
      {"peak only", 0, 1, "BER2,RS19", 6 + 2, 0, 1, 1},
      {"both, average values, BER without its number fails", 2, 0, "BER,RS14", 12, 2, 0, 0},
      {"RSSI without its number fails as 0", 0, 0, "BER1,RS", 6 + 1, 1, 1, 0, 0, 1, 1},
      {"RSSI above its upper limit fails", 0, 0, "BER1,RS20", 6 + 1, 1, 1, 0, 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stage before(kIs800);
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    SuiteParams p = Params(kAcp | kMaho);
    p.AcpIncludingMode = c.including;
    p.AcpMeasurementMode = c.mode;
    p.MahoDelay = 1500;
    const int item = h.Add(Item(), BytesOf(p));
    h.Expect(Settings() + std::vector<Exchange>{Tester("21;CONF:SPEC:CONT SCAL,10"), Tester("21;CONF:SPEC:CONT:ACH 2"),
                                                Tester("21;READ:SPEC?", Answer(33, acp)), Tester("21;ABOR:SPEC"),
                                                Tester("21;RXQ:MAHO:CQU?", c.maho)});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto m = BlockAs<SuiteMeas>(h.Meas(item));
    EXPECT_EQ(m.AcpPeakCenter.Value, 1.5);
    EXPECT_EQ(m.AcpRmsCenter.Value, 2.5);
    for (size_t i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(m.AcpPeak[i].Value, peakStored[i]);
      EXPECT_EQ(m.AcpPeak[i].Executed, c.including != 1 ? 1 : 0);
      EXPECT_EQ(m.AcpRms[i].Value, c.mode == 0 ? rmsAverageStored[i] : rmsMaxStored[i]);
      EXPECT_EQ(m.AcpRms[i].Executed, c.including != 0 ? 1 : 0);
    }
    EXPECT_EQ(m.BerPassed, c.ber);
    EXPECT_EQ(m.RssiPassed, c.rssi);
    EXPECT_EQ(m.BerExecuted, c.berExecuted);
    EXPECT_EQ(m.RssiExecuted, c.rssiExecuted);
    EXPECT_EQ(h.Link().PassedCount, c.passed);
    EXPECT_EQ(h.Link().FailedCount, c.failed);
    EXPECT_EQ(h.Link().NanCount, c.nans);
    bool delayed = false;
    for (const auto& st : h.Steps())
      if (st.itemIndex == item && st.stepNumber == 30) delayed = st.stepDelay == 1500;
    EXPECT_TRUE(delayed);
  }
  // References and channels the tester gave no number for are kept as none, judged or not (a judged one fails), and
  // the heading and lines show none.
  {
    Stage before(kIs800);
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    SuiteParams p = Params(kAcp);
    p.AcpIncludingMode = 1;  // RMS judged, peak only stored
    p.AcpMeasurementMode = 1;
    const int item = h.Add(Item(), BytesOf(p));
    std::vector<std::pair<size_t, std::string>> unread = acp;
    unread[0].second = "NAN";
    unread[1].second = "ERR";
    unread[2].second = "9.91E37";   // peak -3, stored as peak channel -3
    unread[8].second = "-1e999";    // RMS -3 at maximum values, stored as RMS channel -3
    h.Expect(Settings() + std::vector<Exchange>{Tester("21;CONF:SPEC:CONT SCAL,10"), Tester("21;CONF:SPEC:CONT:ACH 2"),
                                                Tester("21;READ:SPEC?", Answer(33, unread)), Tester("21;ABOR:SPEC")});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto m = BlockAs<SuiteMeas>(h.Meas(item));
    EXPECT_EQ(m.AcpPeakCenter.Value, kav::kNoNumber);
    EXPECT_EQ(m.AcpRmsCenter.Value, kav::kNoNumber);
    EXPECT_EQ(m.AcpPeak[2].Value, kav::kNoNumber);
    EXPECT_EQ(m.AcpRms[5].Value, kav::kNoNumber);
    EXPECT_EQ(m.AcpRms[5].Executed, 1);
    EXPECT_EQ(m.AcpRms[5].Passed, 0);
    EXPECT_EQ(h.Link().FailedCount, 4);  // -1e999 and the three at -31, -34 and -35 dBc
    RecordingCanvas canvas;
    Item().Item()->DisplayResult(&canvas.link, h.Params(item).data(), h.Meas(item).data(), 4);
    const auto texts = ReportTexts(canvas.surface.Calls());
    const std::string heading = "10 Frames, Reference at NAN dBm (Peak), NAN dBm (RMS), (Maximum Values)";
    EXPECT_NE(std::find(texts.begin(), texts.end(), heading), texts.end()) << ::testing::PrintToString(texts);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "NAN"), 1);
    for (const auto& t : texts) EXPECT_EQ(t.find("0000000000"), std::string::npos) << t;
  }
  // An answer short of parts stops the item with what it has.
  Stage before(kIs800);
  SequenceHarness h;
  h.Add(&before, nullptr, {});
  const int item = h.Add(Item(), BytesOf(Params(kAcp)));
  h.Expect(Settings() + std::vector<Exchange>{Tester("21;CONF:SPEC:CONT SCAL,10"), Tester("21;CONF:SPEC:CONT:ACH 2"),
                                              Tester("21;READ:SPEC?", Answer(32, acp))});
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  ASSERT_EQ(h.Dialogs().Log().size(), 1u);
  EXPECT_EQ(h.Dialogs().Log()[0].text, "The number of return values was unexpected low !");
  EXPECT_EQ(BlockAs<SuiteMeas>(h.Meas(item)).AcpRmsCenter.Executed, 0);
}

// The demo with the default selection: 11 passes at step 26, every value within its limits, none failed; with
// everything selected the traces are filled and marked.
TEST(TdmaSuite, DemoDrawsWithinTheLimits) {
  for (const uint32_t selected : {kDefaultTests, kAllTests}) {
    SCOPED_TRACE(selected);
    Stage before(kIs800);
    SequenceHarness h;
    h.SetDemo(true);
    h.Add(&before, nullptr, {});
    const SuiteParams p = Params(selected);
    const int item = h.Add(Item(), BytesOf(p));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto m = BlockAs<SuiteMeas>(h.Meas(item));
    EXPECT_EQ(h.Link().FailedCount, 0);
    const int leakage = selected == kAllTests ? 3 : 0;
    EXPECT_EQ(h.Link().PassedCount, 11 + 6 + 2 + leakage);
    EXPECT_GE(m.MsPower.Value, 8.0);
    EXPECT_LE(m.MsPower.Value, 14.0);
    EXPECT_LE(m.Modulation[kOrigin].Value, p.OriginOffsetUpper);
    EXPECT_LE(m.Modulation[kIq].Value, p.IqImbalanceUpper);
    EXPECT_GE(m.Rssi, p.RssiLower);
    EXPECT_LE(m.Rssi, p.RssiUpper);
    EXPECT_LE(m.Ber, p.BerUpper);
    if (selected == kAllTests) {
      EXPECT_LE(m.PeakLeakage, p.PeakLeakageUpper);
      EXPECT_LE(m.RmsLeakage, p.RmsLeakageUpper);
      EXPECT_EQ(m.Traces[kNormal8x].Executed, 1);
      EXPECT_EQ(m.Traces[kShort8x].Executed, 1);
      EXPECT_EQ(m.Traces[kNormal1x].Executed, 0);
      EXPECT_EQ(m.Traces[kEvmTraceSlot].Executed, 1);
      EXPECT_EQ(m.Traces[kAcpTraceSlot].Executed, 1);
    }
  }
}

// The report parts in both languages: the DTCH heading with its slot text ("---" off the list), the modulation
// heading with or without droop, the ACP heading with the references only when both were taken, MS power limits
// "---" for a MAC off the table.
TEST(TdmaSuite, ReportInBothLanguages) {
  const struct {
    const char* name;
    int language;
    uint32_t selected;
    int32_t slot;
    uint32_t mac;
    bool droop, references;
    std::vector<std::string> texts;
  } cases[] = {
      {"English, default selection", kav::LangEnglish, kMsPower | kEvm | kAcp | kMaho, 1, 6, true, true,
       {"DTCH Channel 1, DTCH MAC 6, DTCH RF Level -80.0dBm, DTCH Slot 2&5, Attenuation (In/Out) 0.0 / 0.0 dB",
        "MS Power:", "10 Frames, whole burst, Amplitude Droop 0.5 dB, (Maximum Values)",
        "Error Vector Magnitude (RMS):", "Error Vector Magnitude (Peak):",
        "10 Frames, Reference at 1.0 dBm (Peak), 2.0 dBm (RMS), (Maximum Values)", "ACP Channel -3 (RMS):",
        "ACP Channel -2 (RMS):", "ACP Channel -1 (RMS):", "ACP Channel +1 (RMS):", "ACP Channel +2 (RMS):",
        "ACP Channel +3 (RMS):", "BER:", "RSSI:"}},
      // MAC 11, the first level off the table, has no limits either.
      {"English, MAC 11 off the table", kav::LangEnglish, kMsPower, 1, 11, false, false,
       {"DTCH Channel 1, DTCH MAC 11, DTCH RF Level -80.0dBm, DTCH Slot 2&5, Attenuation (In/Out) 0.0 / 0.0 dB",
        "MS Power:"}},
      {"German, nothing measured, slot off its list", kav::LangGerman, kMsPower | kTimingError | kAcp, 5, 12, false, false,
       {"DTCH Kanal 1, DTCH MAC 12, DTCH HF Pegel -80.0dBm, DTCH Slot ---, Dämpfung (Ein/Aus) 0.0 / 0.0 dB",
        "MS Leistung:",
        "10 Rahmen, ganzer Burst, (Maximalwerte)", "Tx Zeitfehler:", "10 Rahmen, (Maximalwerte)",
        "ACP Kanal -3 (RMS):", "ACP Kanal -2 (RMS):", "ACP Kanal -1 (RMS):", "ACP Kanal +1 (RMS):",
        "ACP Kanal +2 (RMS):", "ACP Kanal +3 (RMS):"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::SetLanguage(c.language);
    SuiteParams p = Params(c.selected);
    p.DTCHSlotCombination = c.slot;
    p.DTCHMac = c.mac;
    std::vector<uint8_t> params = BytesOf(p);
    SuiteMeas m{};
    m.AmplitudeDroop = 0.5;
    m.DroopExecuted = c.droop;
    m.AcpPeakCenter = {1.0, static_cast<uint8_t>(c.references), {}};
    m.AcpRmsCenter = {2.0, static_cast<uint8_t>(c.references), {}};
    std::vector<uint8_t> meas = BytesOf(m);
    RecordingCanvas canvas;
    std::vector<bool> last;
    for (int part = 0; part <= 5; ++part)
      last.push_back(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), part));
    EXPECT_EQ(last, (std::vector<bool>{false, false, false, false, false, true}));
    std::vector<std::string> own;
    for (const auto& t : ReportTexts(canvas.surface.Calls())) {
      const std::string u = kav::Cp1252ToUtf8(t);
      for (const auto& e : c.texts)
        if (u == e) own.push_back(u);
    }
    EXPECT_EQ(own, c.texts);
    if (c.mac > 10) {
      const auto texts = ReportTexts(canvas.surface.Calls());
      EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("---", 0) == 0; }), 2);
    }
  }
  kav::SetLanguage(kav::LangEnglish);
}

// The burst template's line shows the verdict the block holds.
TEST(TdmaSuite, ReportsTheTemplateVerdictItHolds) {
  for (const uint8_t passed : {uint8_t{1}, uint8_t{0}}) {
    SCOPED_TRACE(passed);
    std::vector<uint8_t> params = BytesOf(Params(kTemplate));
    SuiteMeas m{};
    m.TemplatePassed = passed;
    m.TemplateExecuted = 1;
    std::vector<uint8_t> meas = BytesOf(m);
    RecordingCanvas canvas;
    for (int part = 0; part <= 5; ++part) Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), part);
    const auto texts = ReportTexts(canvas.surface.Calls());
    const auto at = std::find(texts.begin(), texts.end(), "Burst Template Matching:");
    ASSERT_NE(at, texts.end());
    EXPECT_NE(std::find(at, texts.end(), passed ? "passed" : "failed"), texts.end());
    EXPECT_EQ(std::find(at, texts.end(), passed ? "failed" : "passed"), texts.end());
  }
}

// The masks and limit lines go onto the page with the item's pen, never into an export; a limit at or above the
// axis end draws no line.
TEST(TdmaSuite, DrawsGraphsWithMasksOnlyOnThePage) {
  const struct {
    const char* name;
    bool exporting;
    double phaseLimit;
    std::vector<int> lines;
  } cases[] = {
      {"page", false, 12.0, {6, 6, 2, 2, 1, 0}},
      {"phase limit at 15", false, 15.0, {6, 6, 0, 2, 1, 0}},
      {"export", true, 12.0, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteParams p = Params(kAllTests);
    p.PeakPhaseUpper = c.phaseLimit;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas(MeasSizeOf(p), 0);
    RecordingCanvas canvas;
    canvas.link.Canvas.ExportMode = c.exporting;
    std::vector<int> lines;
    for (int part = 0; part <= 5; ++part) {
      const size_t before = canvas.surface.Calls().size();
      EXPECT_EQ(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), part), part == 5);
      int n = 0;
      bool maskPen = false;
      for (size_t i = before; i < canvas.surface.Calls().size(); ++i) {
        const std::string& call = canvas.surface.Calls()[i];
        if (call.rfind("pen ", 0) == 0) maskPen = call == "pen solid 1 000080";
        else if (maskPen && call.rfind("line ", 0) == 0) {
          ++n;
          // Every mask is drawn of flat and upright pieces: a corner given the wrong way round slants one.
          int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
          ASSERT_EQ(std::sscanf(call.c_str(), "line %d %d %d %d", &x0, &y0, &x1, &y1), 4) << call;
          EXPECT_TRUE(x0 == x1 || y0 == y1) << part << ": " << call;
        }
      }
      lines.push_back(n);
    }
    EXPECT_EQ(lines, c.lines);
  }
}

// A graph draws its curve only from a trace that was measured: an unmeasured one shows the grid and the mask.
TEST(TdmaSuite, DrawsACurveOnlyOfAMeasuredTrace) {
  for (const uint8_t executed : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(static_cast<int>(executed));
    SuiteParams p = Params(kAllTests);
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas(MeasSizeOf(p), 0);
    SuiteMeas m = BlockAs<SuiteMeas>(meas);
    for (auto& trace : m.Traces) trace.Executed = executed;
    std::memcpy(meas.data(), &m, sizeof m);
    RecordingCanvas canvas;
    std::vector<int> curveLines;
    for (int part = 0; part <= 5; ++part) {
      const size_t before = canvas.surface.Calls().size();
      Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), part);
      int n = 0;
      bool curvePen = false;
      for (size_t i = before; i < canvas.surface.Calls().size(); ++i) {
        const std::string& call = canvas.surface.Calls()[i];
        if (call.rfind("pen ", 0) == 0) curvePen = call.rfind("pen solid", 0) == 0 && call.ends_with(" 800000");
        else if (curvePen && call.rfind("line ", 0) == 0) ++n;
      }
      curveLines.push_back(n);
    }
    for (int part = 0; part <= 5; ++part)
      EXPECT_EQ(curveLines[static_cast<size_t>(part)] > 0, executed != 0) << "graph " << part;
  }
}

// The test-set dialog: the boxes make the selection word; the ACP limits enable the edits of the judged
// channels and refuse an adjacent channel off -3 to 3; the power limits show the matching set; a sub-dialog's
// values are taken only with the main OK.
TEST(TdmaSuite, Dialogs) {
  ScopedDialogs host;
  SuiteParams p = Params(kDefaultTests);
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.Model().Caption(), "Test Set Configuration");
    EXPECT_TRUE(s.GetCheck(9010));
    EXPECT_FALSE(s.GetCheck(9025));
    s.SetCheck(9025, true);
    s.Click(5);
    s.Click(4);
    s.Click(kav::IDOK);
    return s.Result();
  });
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    EXPECT_TRUE(s.IsEnabled(13000));
    EXPECT_FALSE(s.IsEnabled(13011));
    s.Select(13018, 2);
    EXPECT_TRUE(s.IsEnabled(13011));
    s.Select(13018, 0);
    EXPECT_FALSE(s.IsEnabled(13000));
    s.SetText(13012, "4");
    s.Click(kav::IDOK);
    EXPECT_FALSE(s.Ended());
    s.SetText(13012, "-3");
    s.SetText(13006, "-40");
    s.Click(kav::IDOK);
    return s.Result();
  });
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.GetText(26004), "Power Class 4 Cellular Band 800 MHz");
    s.Select(26004, 5);
    s.Select(13013, 0);
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(&p);
  EXPECT_EQ(p.SelectedTests, kDefaultTests | kNormalBurstTrace);
  EXPECT_EQ(p.AcpIncludingMode, 0);
  EXPECT_EQ(p.TimeDomainChannel, -3);
  EXPECT_EQ(p.AcpPeakUpper[5], -40.0);
  EXPECT_EQ(p.SamplingRate, 0u);
  EXPECT_EQ(p.Limits[LowerAt(0)], 26.0);  // set 5: 30 dBm at MAC0

  const std::vector<uint8_t> kept = BytesOf(p);
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    s.Click(6);
    EXPECT_EQ(s.GetText(9019), "Enter your description here");
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.GetText(9040), "2");
    s.SetText(9040, "7");
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(&p);
  EXPECT_EQ(BytesOf(p), kept);
}

}  // namespace
