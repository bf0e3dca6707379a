// "1xEVDO Measuerements" through the item harness: blocks and keys, the group check, the commands, the evaluation and its mends, demo, report, ACP graph and dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"

#include "../common/CdmaTestSupport.h"
#include "EvdoMeasBlocks.h"

namespace {

using namespace kav::test;
using namespace evdomeas;
using cdma::test::Groups;
using cdma::test::kEvdoNSig;
using cdma::test::Stage;
using P = EvdoMeasParams;
using M = EvdoMeasData;

P Defaults() { return DefaultsAs<P>(Item()); }
// Builds a zeroed result block of the size the item asks for with these parameters: 304 bytes, or
// 376 with AcpGraphicsActivated set. A test must therefore finish editing P before calling this,
// or the graph has no room behind the results.
std::vector<uint8_t> MeasFor(const P& p) {
  std::vector<uint8_t> params = BytesOf(p);
  return std::vector<uint8_t>(static_cast<size_t>(Item().Item()->GetMeasDataSize(params.data())), 0);
}
// Puts the secondary address of the non-signalling group and a semicolon before a command, the
// form in which the item addresses that part of the tester. The scripts compare whole command
// texts, so the prefix belongs to what is tested.
std::string At(const std::string& command) { return std::to_string(kEvdoNSig) + ";" + command; }
// Filters the dialog log down to message boxes. An empty result means that the item ran without
// showing one.
std::vector<std::string> Messages(SequenceHarness& h) {
  std::vector<std::string> texts;
  for (const auto& shown : h.Dialogs().Log())
    if (shown.kind == "message") texts.push_back(shown.text);
  return texts;
}
// An answer of `count` parts, every one `fill`, with the named parts set.
std::string Answer(size_t count, const std::string& fill, const std::vector<std::pair<size_t, std::string>>& set = {}) {
  std::vector<std::string> parts(count, fill);
  // The pairs are applied in order, so a later pair for the same part wins; WithLowCarrier and the
  // ACP test build on that. An index has to lie below `count`, because nothing here checks it.
  for (const auto& [k, v] : set) parts[k] = v;
  std::string text;
  // The comma goes before each part except the first: three parts of "0" give "0,0,0", and a count
  // of 0 gives an empty text.
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? "," : "") + parts[i];
  return text;
}

// ---------------------------------------------------------------- blocks and keys

TEST(EvdoMeas, SizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "1xEVDO Measuerements");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 200);
  P p = Defaults();
  // The two sizes differ by 72 bytes, the room of nine doubles: eight offset values and the bar of
  // the channel itself.
  EXPECT_EQ(Item().Item()->GetMeasDataSize(&p), 304);
  p.AcpGraphicsActivated = 1;
  EXPECT_EQ(Item().Item()->GetMeasDataSize(&p), 376);
  EXPECT_EQ(Item().Item()->GetDescription(&p), nullptr);

  const StoredValues stored = SavedParams(Item(), Item().DefaultParams());
  EXPECT_EQ(stored.tags.size(), 39u);
  // The stored tags carry underscores where the lookups below use blanks. Their spelling is
  // compared letter for letter, since saved files are read back by these keys.
  EXPECT_EQ(stored.tags.front(), "AT_Power_Activated");
  EXPECT_EQ(stored.tags[1], "Carrier_Feedtrough_Activated");
  EXPECT_EQ(stored.tags.back(), "TX_Statistic_Count");
  EXPECT_EQ(stored["Description"], "Enter your description here");
  EXPECT_EQ(stored["Maximum Power Activated"], "0");
  EXPECT_EQ(stored["ACP Graphics Activated"], "0");
  // Doubles are stored as text with six decimals, which limits how exactly a value can come back
  // from a file.
  EXPECT_EQ(stored["ACP Offset Frequency 4"], "1980.000000");
  EXPECT_EQ(stored["Waveform Quality Lower Limit"], "0.994000");
  EXPECT_EQ(stored["Carrier Feedthru Upper Limit"], "-25.000000");
  EXPECT_EQ(stored["ACP Offset Frequency 4 Enabled"], "1");
  EXPECT_EQ(stored["Measurement Mode"], "1");
  EXPECT_EQ(stored["ACP Statistic Count"], "100");

  // A description of 40 characters or more is kept as 39 and its terminator.
  std::vector<uint8_t> params = Item().DefaultParams();
  SetParams(Item(), params, {{"Description", std::string(45, 'd')}});
  EXPECT_EQ(BlockAs<P>(params).Description, std::string(39, 'd'));
}

// "ACP Graph" is stored only with the graph; the graph slot is written 0 whatever it held, and every value
// comes back from the key list.
TEST(EvdoMeas, MeasurementBlockSurvivesTheKeyList) {
  for (const bool graph : {false, true}) {
    SCOPED_TRACE(graph);
    P p = Defaults();
    p.AcpGraphicsActivated = graph ? 1 : 0;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    M m{};
    // The members stand in the order value, executed, passed. The numbers in this block are chosen
    // to survive six decimals, so the byte comparison at the end can ask for exact equality.
    m.AtPower = {12.5, 1, 1, {}};
    // 0xFF in the executed byte is the mark for an invalid value. It has to reach the file as 255
    // and not be reduced to a yes or no.
    m.WaveformQuality = {0.99, 0xFF, 0, {}};
    m.AcpChannelPower = 7.5;
    m.AcpExecuted = 1;
    m.AcpPassed = 1;
    m.Acp[7] = -61.0;
    m.TimimgError = -0.25;
    m.TimimgErrorExecuted = 1;
    m.GraphSlot = 0x12345678;
    // Only the fixed part is copied here; the graph points lie behind it at kAcpGraphAt and are
    // written separately, and only if the block was sized for them.
    std::memcpy(meas.data(), &m, sizeof m);
    if (graph)
      for (int i = 0; i < kAcpGraphPoints; ++i) {
        // Each point gets a different value, -10, -20, -30 and so on, so that a swapped or shifted
        // point shows up in the comparison.
        const double v = -10.0 * (i + 1);
        std::memcpy(meas.data() + kAcpGraphAt + i * sizeof(double), &v, sizeof v);
      }
    const StoredValues saved = SavedMeas(Item(), params, meas);
    // The graph is one key holding a list of values, not one key for each point, so it adds 1 to
    // the 46 others.
    EXPECT_EQ(saved.tags.size(), graph ? 47u : 46u);
    EXPECT_EQ(saved.tags[1], "AT_Power_Executed");
    EXPECT_EQ(saved["Waveform Quality Executed"], "255");
    EXPECT_TRUE(saved.Has("Timimg_Error_Passed"));
    EXPECT_EQ(saved.Has("ACP Graph"), graph);
    if (graph) {
      // 21 characters cover the first two points and the semicolon between them: 10 + 1 + 10.
      EXPECT_EQ(saved["ACP Graph"].substr(0, 21), "-10.000000;-20.000000");
    }

    SubModuleLink link;
    // Saving works on a copy, because it takes a writable pointer and `meas` is still needed as
    // the source of the expected bytes.
    std::vector<uint8_t> copy = meas;
    Item().Item()->SaveMeasdata(&link, params.data(), copy.data());
    link.ParamDefaults = true;
    // The target starts as zeros, so a value that is not loaded differs from the expected block.
    std::vector<uint8_t> back(meas.size(), 0);
    Item().Item()->LoadMeasdata(&link, params.data(), back.data());
    M expected = m;
    expected.GraphSlot = 0;
    std::memcpy(meas.data(), &expected, sizeof expected);
    // This compares every byte, the graph points included. The graph slot is the one field
    // expected to differ from what was saved.
    EXPECT_EQ(back, meas);
  }
}

// ---------------------------------------------------------------- runs

struct RunCase {
  const char* name;
  // The secondary address that the stage before the item leaves as current. The run has to leave
  // it as it was, which is checked after each case.
  int current;
  std::vector<int> missing;
  // Changes the default parameters before the run; null leaves them alone. The lambdas in the
  // table capture nothing and so convert to this plain function pointer.
  void (*edit)(P&);
  // The exchanges expected with the tester, in order. A refused run has none, because the item
  // must stop before it sends anything.
  std::vector<Exchange> script;
  // The step numbers the item is expected to go through. They stay 0 to 5 when a measurement is
  // switched off: its step still comes up but sends no commands.
  std::vector<int> steps;
  std::vector<std::string> messages;
  int passed, failed, nan;
};

// The script of the modulation step. `count` is the TX statistic count as text, and only the
// closing fetch carries an answer.
std::vector<Exchange> Modulation(const char* count, const std::string& answer) {
  return {Tester(At("CONF:MOD:OVER:HPSK:CONT:REP SING,NONE,NONE")),
          Tester(At(std::string("CONF:MOD:OVER:HPSK:CONT:STAT ") + count)), Tester(At("INIT:MOD:OVER:HPSK")),
          Tester(At("FETC:MOD:OVER:HPSK?"), answer)};
}
// The script of one power step: "AUP", "30" and "-104" for the maximum, "ADOW", "-30" and "-20"
// for the minimum. The statistic count is fixed at 7, so a case using this has to set
// TxStatisticCount to 7.
std::vector<Exchange> Power(const char* bits, const char* max, const char* level, const std::string& answer) {
  return {Tester(At("CONF:NPOW:CONT:REP SING,NONE,NONE")),
          Tester(At("CONF:NPOW:CONT:STAT 7")),
          Tester(At(std::string("SOUR:RFG:AT1:PCB ") + bits)),
          Tester(At(std::string("LEV:MAX ") + max)),
          Tester(At(std::string("SOUR:RFG:POW:OUTP ") + level)),
          Tester(At("INIT:NPOW")),
          Tester(At("FETC:NPOW?"), answer)};
}
// The script of the ACP step. The statistic count is fixed at 50, so a case using this has to set
// AcpStatisticCount to 50. The offsets stand between the limit switch and the start of the
// measurement.
std::vector<Exchange> Acp(const std::vector<std::string>& offsets, const std::string& answer) {
  std::vector<Exchange> s = {Tester(At("LEV:MAX 0.0")),
                             Tester(At("SOUR:RFG:POW:OUTP -70")),
                             Tester(At("SOUR:RFG:AT1:PCB HOLD")),
                             Tester(At("CONF:SPEC:ACP:CONT:REP SING,NONE,NONE")),
                             Tester(At("CONF:SPEC:ACP:CONT:STAT 50")),
                             Tester(At("DEF:SPEC:ACP:LIM ON"))};
  // An entry names the offset and then either "OFF" or the stored frequency times 1000 with two
  // decimals: 870.0 becomes "870000.00" and 1.234 becomes "1234.00".
  for (const auto& o : offsets) s.push_back(Tester(At("CONF:SPEC:ACP:CONT:FOFF:" + o)));
  s.push_back(Tester(At("INIT:SPEC:ACP")));
  s.push_back(Tester(At("FETC:SPEC:ACP?"), answer));
  return s;
}
// Feedthrough and I/Q imbalance within their negative default limits, in either mode.
const std::vector<std::pair<size_t, std::string>> kLowCarrier = {{19, "-40"}, {20, "-40"}, {22, "-40"}, {23, "-40"}};
// The carrier parts go in front, so a pair of the caller for the same part is applied later and
// wins.
std::vector<std::pair<size_t, std::string>> WithLowCarrier(std::vector<std::pair<size_t, std::string>> parts) {
  parts.insert(parts.begin(), kLowCarrier.begin(), kLowCarrier.end());
  return parts;
}
// A modulation answer whose values all pass the default limits (rho 0.999, the carrier -40 dB, the rest 0.5).
const std::string kGoodModulation = Answer(37, "0.5", WithLowCarrier({{32, "0.999"}, {33, "0.999"}}));
// Part 25 is the channel power. The -60 everywhere else lies below both fixed limits, -43 and -54,
// so the ACP verdict is a pass.
const std::string kGoodAcp = Answer(27, "-60", {{25, "10.0"}});

TEST(EvdoMeas, RunsItsStepsOnTheNonSignallingGroup) {
  const std::string modeMsg = "This testItem does not support the current instrument state!";
  const RunCase cases[] = {
      {"no generator item before", 0, {}, nullptr, {}, {0}, {modeMsg}, 0, 0, 0},
      {"signalling group", cdma::test::kEvdo, {}, nullptr, {}, {0}, {modeMsg}, 0, 0, 0},
      {"-1 while the tester lacks the group", -1, {SecAddrEVDONSig}, nullptr, {}, {0}, {modeMsg}, 0, 0, 0},
      {"defaults: modulation and ACP", kEvdoNSig, {},
       [](P& p) { p.AcpStatisticCount = 50; },
       Modulation("100", kGoodModulation) +
           Acp({"ACP1 870000.00", "ACP2 885000.00", "ACP3 900000.00", "ACP4 1980000.00"}, kGoodAcp),
       {0, 1, 2, 3, 4, 5}, {}, 13, 0, 0},
      {"powers on, ACP off, offsets 2 and 4 off", kEvdoNSig, {},
       [](P& p) {
         // Both powers are off by default. Here the maximum of 23.5 passes and the minimum
         // answered with "NAN" fails, which with the 12 modulation values gives 13 passed and 1
         // failed.
         p.MaximumPowerActivated = p.MinimumPowerActivated = 1;
         p.AcpActivated = 0;
         p.AcpOffsetEnabled[1] = p.AcpOffsetEnabled[3] = 0;
         // Has to match the count written into Power() and the "7" handed to Modulation(): one
         // parameter feeds both kinds of step.
         p.TxStatisticCount = 7;
       },
       Modulation("7", kGoodModulation) + Power("AUP", "30", "-104", "23.5") + Power("ADOW", "-30", "-20", "NAN"),
       {0, 1, 2, 3, 4, 5}, {}, 13, 1, 0},
      {"ACP with offsets 2 and 4 off", kEvdoNSig, {},
       [](P& p) {
         p.AcpStatisticCount = 50;
         // The flags count from 0, so elements 1 and 3 are ACP2 and ACP4. They are expected as
         // "OFF" commands and not simply left out, so the tester does not keep an earlier offset.
         p.AcpOffsetEnabled[1] = p.AcpOffsetEnabled[3] = 0;
         p.AcpOffsetFrequency[0] = 1.234;
       },
       Modulation("100", kGoodModulation) + Acp({"ACP1 1234.00", "ACP2 OFF", "ACP3 900000.00", "ACP4 OFF"}, kGoodAcp),
       {0, 1, 2, 3, 4, 5}, {}, 13, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh harness, so counters, dialogs and the expected script start empty.
    SequenceHarness h;
    // The stage stands in for the generator item: it sets the current group and takes the
    // addresses in `missing` away before the item under test starts.
    Stage before(Groups(c.current, false, -1, c.missing));
    h.Add(&before, nullptr, {});
    P p = Defaults();
    if (c.edit) c.edit(p);
    const int item = h.Add(Item(), BytesOf(p));
    h.Expect(c.script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(StepNumbers(h, item), c.steps);
    EXPECT_EQ(Messages(h), c.messages);
    // A refusal has to end the whole test and not just this item, so the last step must carry
    // StepToTestEnd.
    if (!c.messages.empty()) {
      EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    }
    EXPECT_EQ(h.Link().PassedCount, c.passed);
    EXPECT_EQ(h.Link().FailedCount, c.failed);
    EXPECT_EQ(h.Link().NanCount, c.nan);
    // The item uses the group claimed before it and must neither claim nor release one itself.
    EXPECT_EQ(h.Link().CurrentSecAddress, c.current);
  }
}

// ---------------------------------------------------------------- evaluation

// The modulation answer: the part each value comes from by mode, limits at their bounds, "NAN" and parts the
// answer lacks.
TEST(EvdoMeas, JudgesTheModulationValues) {
  // The tests compare this mark with ordinary equality, so it has to be a normal double: a real
  // NaN equals nothing, itself included.
  constexpr double kNo = kav::kNoNumber;
  const struct {
    const char* name;
    // 1 judges the maximum values, 0 the averages. For a given value the maximum stands one part
    // behind the average, as with parts 34 and 35 for the AT power.
    int mode;
    // The numbers sit on or just past the default limits: an EVM peak of 33.4 passes and 33.5
    // fails, a phase peak of -19.6 passes and 19.7 fails, a rho of 0.994 passes and 0.993 fails.
    std::string answer;
    double evmPeak, phasePeak, rho, atPower;
    // Executed is 1 for a judged value and 0xFF for an invalid one. The two marks do not settle
    // the counter: an AT power of "NAN" gets 0xFF and still counts as failed.
    uint8_t evmPassed, evmExecuted, phasePassed, rhoPassed, rhoExecuted, atPassed, atExecuted;
    // The three counts add up to 12 in each row, one for each modulation value switched on by
    // default.
    int passed, failed, nan;
  } cases[] = {
      {"maximum reads parts 2, 5, ... 35", 1,
       Answer(36, "0", WithLowCarrier({{1, "99"}, {2, "33.4"}, {14, "-19.6"}, {32, "0.994"}, {35, "3.5"}})),
       33.4, -19.6, 0.994, 3.5, 1, 1, 1, 1, 1, 1, 1, 12, 0, 0},
      {"an EVM peak far below zero passes its upper-only limit", 1,
       Answer(36, "0", WithLowCarrier({{1, "99"}, {2, "-99"}, {14, "-19.6"}, {32, "0.994"}, {35, "3.5"}})),
       -99.0, -19.6, 0.994, 3.5, 1, 1, 1, 1, 1, 1, 1, 12, 0, 0},
      {"average reads parts 1, 4, ... 34", 0,
       Answer(36, "0", WithLowCarrier({{1, "33.5"}, {2, "0"}, {13, "19.7"}, {31, "0.993"}, {34, "-1"}})),
       33.5, 19.7, 0.993, -1.0, 0, 1, 0, 0, 1, 1, 1, 9, 3, 0},
      // A value the tester did not give is kept, and shown, as no number.
      {"NAN values are invalid, a NAN AT power fails", 1, Answer(36, "0", WithLowCarrier({{2, "NAN"}, {35, "NAN"}})),
       kNo, 0.0, 0.0, kNo, 0, 0xFF, 1, 0, 1, 0, 0xFF, 9, 2, 1},
      {"a short answer marks the missing values invalid", 1, Answer(30, "0", WithLowCarrier({{2, "1.0"}, {14, "0.5"}})),
       1.0, 0.5, kNo, kNo, 1, 1, 1, 0, 0xFF, 0, 0xFF, 10, 1, 1},
      // Text is no value: judged as the 0 it reads as where that fails, invalid where it would pass.
      {"every value ERR: none passes", 1, Answer(36, "ERR"), kNo, kNo, kNo, kNo, 0, 0xFF, 0, 0, 1, 0, 0xFF, 0, 3, 9},
      {"codes and infinities", 1,
       Answer(36, "0", WithLowCarrier({{2, "9.91E37"}, {14, "-9.9E37"}, {32, "1e999"}, {35, "-1e999"}})), kNo, kNo,
       kNo, kNo, 0, 1, 0, 0, 0xFF, 0, 0xFF, 8, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Defaults();
    p.MeasurementMode = c.mode;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    SubModuleLink link;
    // Hands the answer straight to the evaluation of step 1, without a run or a tester script.
    EvaluateStep(Item(), link, 1, c.answer, params, meas);
    const M m = BlockAs<M>(meas);
    EXPECT_DOUBLE_EQ(m.EvmPeak.Value, c.evmPeak);
    EXPECT_DOUBLE_EQ(m.PeakPhaseError.Value, c.phasePeak);
    EXPECT_DOUBLE_EQ(m.WaveformQuality.Value, c.rho);
    EXPECT_DOUBLE_EQ(m.AtPower.Value, c.atPower);
    EXPECT_EQ(m.EvmPeak.Passed, c.evmPassed);
    EXPECT_EQ(m.EvmPeak.Executed, c.evmExecuted);
    EXPECT_EQ(m.PeakPhaseError.Passed, c.phasePassed);
    EXPECT_EQ(m.WaveformQuality.Passed, c.rhoPassed);
    EXPECT_EQ(m.WaveformQuality.Executed, c.rhoExecuted);
    EXPECT_EQ(m.AtPower.Passed, c.atPassed);
    EXPECT_EQ(m.AtPower.Executed, c.atExecuted);
    EXPECT_EQ(link.PassedCount, c.passed);
    EXPECT_EQ(link.FailedCount, c.failed);
    EXPECT_EQ(link.NanCount, c.nan);
  }
}

// Without any flag the values are still stored, but nothing is judged or counted.
TEST(EvdoMeas, StoresUnjudgedValuesWithoutFlags) {
  P p = Defaults();
  // These are the flags of the 12 modulation values. Going through pointers clears them by name,
  // so the test does not depend on where they lie in the block.
  for (uint8_t* flag : {&p.AtPowerActivated, &p.CarrierFeedtroughActivated, &p.FrequencyErrorActivated,
                        &p.EvmPeakActivated, &p.EvmRmsActivated, &p.IqImbalanceActivated,
                        &p.PeakMagnitudeErrorActivated, &p.RmsMagnitudeErrorActivated, &p.PeakPhaseErrorActivated,
                        &p.RmsPhaseErrorActivated, &p.WaveformQualityActivated, &p.TransmitTimeErrorActivated})
    *flag = 0;
  std::vector<uint8_t> params = BytesOf(p);
  std::vector<uint8_t> meas = MeasFor(p);
  SubModuleLink link;
  // In the default maximum mode part 35 is the AT power and part 29 the transmit time error. The
  // "NAN" in all other parts would be counted if anything were still judged.
  EvaluateStep(Item(), link, 1, Answer(36, "NAN", {{35, "4.5"}, {29, "0.25"}}), params, meas);
  const M m = BlockAs<M>(meas);
  EXPECT_DOUBLE_EQ(m.AtPower.Value, 4.5);
  EXPECT_DOUBLE_EQ(m.TimimgError, 0.25);
  EXPECT_EQ(m.AtPower.Executed, 0);
  EXPECT_EQ(m.EvmPeak.Executed, 0);
  EXPECT_EQ(link.PassedCount + link.FailedCount + link.NanCount, 0);
}

// Maximum and minimum power: "NAN" is a measured failure, an empty answer an invalid one.
TEST(EvdoMeas, JudgesThePowerSteps) {
  const struct {
    const char* name;
    // Step 2 evaluates the maximum power and step 3 the minimum. Only the first part of the answer
    // is the power: "-55.0,1" gives -55.0.
    int step;
    std::string answer;
    double value;
    uint8_t passed, executed;
    int nan = 0;
  } cases[] = {{"maximum measured", 2, "23.5", 23.5, 1, 1},
               // A power the tester did not give is kept, and shown, as no number.
               {"maximum NAN", 2, "NAN", kav::kNoNumber, 0, 1},
               {"maximum as text: no power, invalid", 2, "ERR", kav::kNoNumber, 0, 0xFF, 1},
               {"maximum as a code: no power, invalid", 2, "9.91E37", kav::kNoNumber, 0, 0xFF, 1},
               {"minimum measured", 3, "-55.0,1", -55.0, 1, 1},
               {"minimum without answer", 3, "", kav::kNoNumber, 0, 0xFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Defaults();
    // Both powers are off by default and would not be judged without this.
    p.MaximumPowerActivated = p.MinimumPowerActivated = 1;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    SubModuleLink link;
    EvaluateStep(Item(), link, c.step, c.answer, params, meas);
    const M m = BlockAs<M>(meas);
    const Result& r = c.step == 2 ? m.MaximumPower : m.MinimumPower;
    EXPECT_DOUBLE_EQ(r.Value, c.value);
    EXPECT_EQ(r.Passed, c.passed);
    EXPECT_EQ(r.Executed, c.executed);
    EXPECT_EQ(link.PassedCount, c.passed);
    // One step yields one verdict, so the failed count is what remains: "ERR" gives 1 - 0 - 1 = 0,
    // while the empty answer gives 1 - 0 - 0 = 1 although its executed byte is 0xFF.
    EXPECT_EQ(link.FailedCount, 1 - c.passed - c.nan);
    EXPECT_EQ(link.NanCount, c.nan);
  }
}

// The fixed ACP limits at their bounds, a disabled offset that is not judged, and a "NAN" channel power.
TEST(EvdoMeas, JudgesAcpAgainstTheFixedLimits) {
  const struct {
    const char* name;
    // Parts that replace the base answer. Parts 8 to 15 are the offsets from the lower side to the
    // upper: 11 and 12 belong to offset 1, 8 and 15 to offset 4.
    std::vector<std::pair<size_t, std::string>> parts;
    int disabled;  // offset (1-4) left out, 0 none
    // The number of parts in the answer. With 20 the eight offsets are still there but the channel
    // power in part 25 is missing.
    size_t count;
    // A channel power of "NAN" leaves the verdict at 1 with 0xFF as executed, even though part 12
    // at 0 dB lies above its limit: without a reference the offsets are not judged.
    uint8_t passed, executed;
    int passedCount, failedCount, nanCount;
    // The graph's subtitle, and the ACP value the tester did not give (kept as no number, no bar), if any.
    const char* reference = "Reference Power: 12.5 dBm";
    // An index into Acp, whose element k comes from part k + 8. Part 12 is therefore element 4 and
    // part 9 element 1.
    int unreadAcp = -1;
  } cases[] = {
      {"offset 1 at -43.0 passes", {{11, "-43.0"}, {12, "-43.0"}}, 0, 27, 1, 1, 1, 0, 0},
      {"offset 1 at -42.9 fails", {{12, "-42.9"}}, 0, 27, 0, 1, 0, 1, 0},
      {"offset 3 at -42.9 fails", {{9, "-42.9"}}, 0, 27, 0, 1, 0, 1, 0},
      {"offset 4 at -54.0 passes", {{8, "-54.0"}, {15, "-54.0"}}, 0, 27, 1, 1, 1, 0, 0},
      {"offset 4 at -53.9 fails", {{15, "-53.9"}}, 0, 27, 0, 1, 0, 1, 0},
      {"a disabled offset is not judged", {{15, "-10"}}, 4, 27, 1, 1, 1, 0, 0},
      {"NAN channel power", {{25, "NAN"}, {12, "0"}}, 0, 27, 1, 0xFF, 0, 0, 1, "Reference Power: NAN dBm"},
      {"an offset value as text fails as 0 dB", {{12, "ERR"}}, 0, 27, 0, 1, 0, 1, 0, "Reference Power: 12.5 dBm", 4},
      {"an offset value of -1e999 would pass as it reads: invalid", {{12, "-1e999"}}, 0, 27, 0, 0xFF, 0, 0, 1,
       "Reference Power: 12.5 dBm", 4},
      {"the SCPI code for minus infinity would pass: invalid", {{9, "-9.9E37"}}, 0, 27, 0, 0xFF, 0, 0, 1,
       "Reference Power: 12.5 dBm", 1},
      {"the SCPI no-value code fails", {{9, "9.91E37"}}, 0, 27, 0, 1, 0, 1, 0, "Reference Power: 12.5 dBm", 1},
      {"an answer without the channel power", {}, 0, 20, 1, 0xFF, 0, 0, 1, "Reference Power: NAN dBm"},
      // A channel power without a reading in any form does what "NAN" does where the offsets pass; a failing
      // offset stays failed.
      {"a coded channel power", {{25, "-9.9E37"}}, 0, 27, 0, 0xFF, 0, 0, 1, "Reference Power: NAN dBm"},
      {"a channel power as text beside a failing offset", {{25, "ERR"}, {12, "-42.9"}}, 0, 27, 0, 1, 0, 1, 0,
       "Reference Power: NAN dBm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Defaults();
    p.AcpGraphicsActivated = 1;
    if (c.disabled) p.AcpOffsetEnabled[c.disabled - 1] = 0;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    std::vector<std::pair<size_t, std::string>> parts = {{25, "12.5"}};
    for (size_t i = 8; i < 16; ++i) parts.emplace_back(i, "-60");
    // The parts of the case follow the base values, so Answer() lets them win over the 12.5 and
    // the -60.
    for (const auto& part : c.parts) parts.push_back(part);
    // Answer() needs indexes below its count. With 20 parts the base channel power in part 25 has
    // to go, or it would be written behind the end of the list.
    parts.erase(std::remove_if(parts.begin(), parts.end(), [&c](const auto& part) { return part.first >= c.count; }),
                parts.end());
    SubModuleLink link;
    EvaluateStep(Item(), link, 4, Answer(c.count, "0", parts), params, meas);
    const M m = BlockAs<M>(meas);
    EXPECT_EQ(m.AcpPassed, c.passed);
    EXPECT_EQ(m.AcpExecuted, c.executed);
    EXPECT_EQ(link.PassedCount, c.passedCount);
    EXPECT_EQ(link.FailedCount, c.failedCount);
    EXPECT_EQ(link.NanCount, c.nanCount);
    double graph[kAcpGraphPoints];
    std::memcpy(graph, meas.data() + kAcpGraphAt, sizeof graph);
    // The channel itself is the reference and stands as 0 dB in the middle. Acp elements 0 to 3
    // keep their index in the graph, and 4 to 7 move up by one.
    EXPECT_EQ(graph[4], 0.0);
    EXPECT_EQ(graph[3], m.Acp[3]);
    EXPECT_EQ(graph[8], m.Acp[7]);
    EXPECT_EQ(m.GraphSlot, 0u);
    if (c.unreadAcp >= 0) {
      EXPECT_EQ(m.Acp[c.unreadAcp], kav::kNoNumber);
    }
    RecordingCanvas canvas;
    EXPECT_TRUE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 0));
    const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
    // Compares only the start of each text, because the subtitle goes on with the offset
    // frequencies after the power.
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [&c](const std::string& t) { return t.rfind(c.reference, 0) == 0; }),
              texts.end())
        << ::testing::PrintToString(texts);
    // Eight bars of -60 dB and the channel's bar, less the one the tester gave no value for.
    long bars = 0;
    for (const std::string& call : canvas.surface.Calls()) bars += call.rfind("fill ", 0) == 0;
    // A count of 20 still holds parts 8 to 15 and so gives all nine bars; an offset without a
    // value takes one away and leaves eight.
    EXPECT_EQ(bars, c.count > 15 ? (c.unreadAcp >= 0 ? 8 : 9) : 1) << c.count;
  }
}

// ---------------------------------------------------------------- demo

// Invented values lie within their limits and pass, also below the negative defaults of feedthrough and I/Q
// imbalance; the graph follows the ACP values.
TEST(EvdoMeas, DemoValuesLieWithinTheirLimits) {
  P p = Defaults();
  p.MaximumPowerActivated = p.MinimumPowerActivated = 1;
  p.AcpGraphicsActivated = 1;
  SequenceHarness h;
  Stage before(Groups(kEvdoNSig));
  h.Add(&before, nullptr, {});
  const int item = h.Add(Item(), BytesOf(p));
  // Set before the run, so that the values are invented. That is why no tester script is given
  // here.
  h.SetDemo(true);
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  // 12 modulation values, the two powers and the single ACP verdict make 15.
  EXPECT_EQ(h.Link().PassedCount, 15);
  EXPECT_EQ(h.Link().FailedCount, 0);
  const M m = BlockAs<M>(h.Meas(item));
  EXPECT_LE(m.CarrierFeedthru.Value, p.CarrierFeedthruUpperLimit);
  EXPECT_LE(m.IqImbalance.Value, p.IqImbalanceUpperLimit);
  EXPECT_GE(m.WaveformQuality.Value, p.WaveformQualityLowerLimit);
  EXPECT_EQ(m.CarrierFeedthru.Passed, 1);
  EXPECT_EQ(m.IqImbalance.Executed, 1);
  EXPECT_GE(m.MaximumPower.Value, 10.0);
  EXPECT_LE(m.MinimumPower.Value, -50.0);
  // Element 0 belongs to offset 4 with its limit of -54, element 4 to offset 1 with -43.
  EXPECT_LE(m.Acp[0], -54.0);
  EXPECT_LE(m.Acp[4], -43.0);
  double graph[kAcpGraphPoints];
  std::memcpy(graph, h.Meas(item).data() + kAcpGraphAt, sizeof graph);
  // Element 4 is the first one above the channel's own bar and so lands at index 5.
  EXPECT_EQ(graph[5], m.Acp[4]);
}

// ---------------------------------------------------------------- report

TEST(EvdoMeas, WritesItsReportLines) {
  const struct {
    const char* name;
    int language;
    void (*edit)(P&);
    std::vector<std::string> texts;  // the item's own texts, in order
    // Horizontal rules expected over all parts: 2 when lines are printed, 1 when nothing is
    // selected.
    int rules;
  } cases[] = {
      {"defaults", 1, nullptr,
       {"Error Vector Magnitude Peak:", "StatisticCount 100", "Error Vector Magnitude RMS:", "Magnitude Error Peak:",
        "Magnitude Error RMS:", "Phase Error Peak:", "Phase Error RMS:", "Carrier Feedthrough:", "I/Q Imbalance:",
        "Carrier Frequency Error:", "Transmit Time Error:", "Rho:", "AT Power:", "ACP:"},
       2},
      {"German, powers only", 2,
       [](P& p) {
         // The two wipes clear flags that lie next to each other as single bytes, so their lengths
         // depend on the layout of P. A flag added or moved there needs new lengths.
         std::memset(&p.AtPowerActivated, 0, 3);
         std::memset(&p.EvmPeakActivated, 0, 13);
         p.MaximumPowerActivated = p.MinimumPowerActivated = 1;
         // Must come after the wipes, which also clear this flag: the case with nothing selected
         // uses only the wipes and prints no ACP line.
         p.AcpActivated = 1;
         p.AcpStatisticCount = 9;
       },
       {"Max Leistung:", "StatisticCount 100", "Min Leistung:", "ACP:", "StatisticCount 9"},
       2},
      {"German, the maximum power alone", 2,
       [](P& p) {
         std::memset(&p.AtPowerActivated, 0, 3);
         std::memset(&p.EvmPeakActivated, 0, 13);
         p.MaximumPowerActivated = 1;
         p.MinimumPowerActivated = 0;
       },
       {"Max Leistung:", "StatisticCount 100"},
       2},
      {"nothing selected: only the closing rule", 1,
       [](P& p) {
         std::memset(&p.AtPowerActivated, 0, 3);
         std::memset(&p.EvmPeakActivated, 0, 13);
       },
       {},
       1},
  };
  // The report also draws values, limits and headings. Only texts in this list are compared, so a
  // new line name or condition has to be added here to be checked at all.
  const std::vector<std::string> own = {
      "Error Vector Magnitude Peak:", "Error Vector Magnitude RMS:", "Magnitude Error Peak:", "Magnitude Error RMS:",
      "Phase Error Peak:", "Phase Error RMS:", "Carrier Feedthrough:", "I/Q Imbalance:", "Carrier Frequency Error:",
      "Transmit Time Error:", "Rho:", "AT Power:", "ACP:", "Max Leistung:", "Min Leistung:", "StatisticCount 100",
      "StatisticCount 9"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The language is a global setting of the process. It is put back to 1 after the loop, because
    // later tests look for English texts.
    kav::SetLanguage(c.language);
    P p = Defaults();
    if (c.edit) c.edit(p);
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    RecordingCanvas canvas;
    std::vector<bool> last;
    // Parts 0 to 2 make up the report, and true marks the last one. Part 3 lies behind the end and
    // has to answer false.
    for (int part = 0; part <= 3; ++part)
      last.push_back(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), part));
    EXPECT_EQ(last, (std::vector<bool>{false, false, true, false}));
    // The item's own texts in the order drawn: each line's name followed by its condition.
    std::vector<std::string> texts;
    for (const auto& t : ReportTexts(canvas.surface.Calls()))
      if (std::find(own.begin(), own.end(), t) != own.end()) texts.push_back(t);
    // Writes out the short form of the table. For the German case, "Min Leistung:" has no
    // condition of its own and gets "StatisticCount 100" from the line before it, while "ACP:"
    // keeps its "StatisticCount 9".
    std::vector<std::string> expected;
    for (size_t i = 0; i < c.texts.size(); ++i) {
      const bool name = c.texts[i].rfind("Statistic", 0) != 0;
      expected.push_back(c.texts[i]);
      // A name without a condition listed takes the one before it.
      if (name && (i + 1 == c.texts.size() || c.texts[i + 1].rfind("Statistic", 0) != 0)) {
        std::string previous = "StatisticCount 100";
        // Counts down from i - 1 to 0 without the unsigned index ever being used below zero. For i
        // = 0 the body does not run and the default condition stays.
        for (size_t j = i; j-- > 0;)
          if (c.texts[j].rfind("Statistic", 0) == 0) {
            previous = c.texts[j];
            break;
          }
        expected.push_back(previous);
      }
    }
    EXPECT_EQ(texts, expected);
    const auto calls = ReportLines(canvas.surface.Calls());
    // A rule is the one horizontal line; the columns' lines stand upright.
    const auto rule = [](const std::string& l) {
      int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      return std::sscanf(l.c_str(), "line %d %d %d %d", &x1, &y1, &x2, &y2) == 4 && y1 == y2;
    };
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), rule), c.rules);
  }
  kav::SetLanguage(1);
}

// The units of the lines: the degree sign as the single byte of the code page, "us" for the time error.
TEST(EvdoMeas, ReportsUnitsInTheCodePage) {
  P p = Defaults();
  std::vector<uint8_t> params = BytesOf(p);
  std::vector<uint8_t> meas = MeasFor(p);
  M m{};
  m.PeakPhaseError = {1.5, 1, 1, {}};
  m.TimimgError = 0.25;
  m.TimimgErrorExecuted = 1;
  m.TimimgErrorPassed = 1;
  std::memcpy(meas.data(), &m, sizeof m);
  RecordingCanvas canvas;
  Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0);
  const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
  const auto has = [&texts](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  // Values are printed with two decimals, a blank and the unit, so 1.5 has to appear as "1.50".
  EXPECT_TRUE(has("1.50 \xB0")) << ::testing::PrintToString(texts);
  // This is the lower limit of the phase error peak, which carries the same unit as the value.
  EXPECT_TRUE(has("-19.60 \xB0"));
  EXPECT_TRUE(has("0.25 us"));
}

// The ACP bars with the limit mask on the page; nothing in the annex without the graph, no mask in an export.
TEST(EvdoMeas, DrawsTheAcpBarsWithTheLimitMask) {
  const struct {
    const char* name;
    bool graph, exporting;
    int maskLines;
    bool title;
  } cases[] = {{"page", true, false, 7, true}, {"export", true, true, 0, false}, {"no graph", false, false, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Defaults();
    p.AcpGraphicsActivated = c.graph ? 1 : 0;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    M m{};
    m.AcpChannelPower = 11.0;
    // A value other than 0, so that the check after the drawing proves the slot was cleared.
    m.GraphSlot = 77;
    std::memcpy(meas.data(), &m, sizeof m);
    RecordingCanvas canvas;
    canvas.link.Canvas.ExportMode = c.exporting;
    // Returns true in all three cases, also when there is nothing to draw.
    EXPECT_TRUE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 0));
    EXPECT_EQ(BlockAs<M>(meas).GraphSlot, 0u);
    int lines = 0;
    bool maskPen = false;
    for (const std::string& call : canvas.surface.Calls()) {
      // Follows the pen in use: lines count as mask only while this pen is the last one selected,
      // so axes and frames drawn with another pen are left out.
      if (call.rfind("pen ", 0) == 0) maskPen = call == "pen solid 1 000080";
      else if (maskPen && call.rfind("line ", 0) == 0) ++lines;
    }
    EXPECT_EQ(lines, c.maskLines);
    const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
    const auto has = [&texts](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_EQ(has("ACP Graphic"), c.title);
    // The channel power and the stored offset frequencies are both printed with one decimal. An
    // export carries neither this subtitle nor the title.
    EXPECT_EQ(has("Reference Power: 11.0 dBm, ACP1: 870.0, ACP2: 885.0, ACP3: 900.0, ACP4: 1980.0"), c.title);
    EXPECT_EQ(has("Chann"), c.title);
  }
}

// ---------------------------------------------------------------- dialogs

TEST(EvdoMeas, LimitsReachTheBlockOnlyWithTheMainOk) {
  const struct {
    const char* name;
    int mainEnd;
    // Whether the first limits dialog ends with OK. It decides what reaches the main dialog, and
    // `mainEnd` then decides what reaches the block.
    bool limitsOk;
    double evmPeak;
    int mode;
    uint8_t maxPower;
  } cases[] = {{"limits OK, main OK", kav::IDOK, true, 12.5, 0, 1},
               {"limits OK, main Cancel", kav::IDCANCEL, true, 33.4, 1, 0},
               {"limits closed without OK", kav::IDOK, false, 33.4, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = Item().DefaultParams();
    ScopedDialogs host;
    std::string shownSecondTime;
    // The queued functions answer the dialogs in the order they open: the main dialog first, then
    // the limits dialog twice, each opened from within the main one by its button 3.
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      s.SetCheck(9023, true);
      s.Click(3);
      // The second opening shows what the main dialog holds after the first, before anything is
      // written to the parameter block.
      s.Click(3);
      s.Click(c.mainEnd);
      return c.mainEnd;
    });
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      s.SetText(9035, "12.5");
      s.Select(9029, 0);
      if (c.limitsOk) s.Click(kav::IDOK);
      else s.Cancel();
      return c.limitsOk ? kav::IDOK : kav::IDCANCEL;
    });
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      // Expected as "12.5" even where the main dialog is cancelled later: an OK in the limits
      // dialog hands its values to the main dialog at once.
      shownSecondTime = s.GetText(9035);
      s.Cancel();
      return kav::IDCANCEL;
    });
    Item().Item()->ConfigureTest(params.data());
    const P p = BlockAs<P>(params);
    // 33.4 is the default limit. It stays unless both dialogs end with OK.
    EXPECT_DOUBLE_EQ(p.EvmPeakUpperLimit, c.evmPeak);
    EXPECT_EQ(p.MeasurementMode, c.mode);
    EXPECT_EQ(p.MaximumPowerActivated, c.maxPower);
    EXPECT_EQ(shownSecondTime, c.limitsOk ? "12.5" : "33.4");
  }
}

}  // namespace
