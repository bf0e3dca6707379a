// "WCDMA Testpatterns A..H" through the item harness: block layout per selection, steps, pattern verdicts, powers, demo, report and dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../common/WcdmaMeasTest.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "WcdmaPatternsBlocks.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemSteps.h"

namespace {

using namespace wcdmapatterns;
using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Exchange;
using kav::test::Item;
using kav::test::SequenceHarness;
using namespace kav::test::wmeas;

// The index is the pattern number k used throughout: bit k of SelectedTests, entry k of the head
// and element k of kPoints and kResultSize. C is therefore k = 2, bit 0x004.
const char* const kLetters[kPatterns] = {"A", "B", "C", "D", "E", "F", "G", "H"};

PatternsParams Defaults() { return kav::test::DefaultsAs<PatternsParams>(Item()); }
template <class R>
R& ResultIn(std::vector<uint8_t>& meas, uint32_t selection, int k) {
  // Pattern k has to be selected: for any other, ResultAt gives 0 and the reference would lie over
  // the head. With selection 0x006, C (k = 2) starts at 96 + 880 = 976. R has to match the
  // pattern's letter, and the reference is valid only while the vector keeps its storage.
  return *reinterpret_cast<R*>(meas.data() + ResultAt(selection, k));
}
// The absolute powers of pattern k in a block of every selection.
template <class R>
std::vector<double> AbsoluteOf(std::vector<uint8_t>& meas, int k) {
  // The mask is fixed at 0xFF, so this reads correctly only from a block that holds all eight
  // parts. In a smaller block the offsets would point past the parts that are there.
  const R& r = ResultIn<R>(meas, 0xFF, k);
  return std::vector<double>(std::begin(r.Absolute), std::end(r.Absolute));
}

TEST(WcdmaPatterns, DefaultsAndParameterKeys) {
  EXPECT_EQ(Item().Name(), "WCDMA Testpatterns A..H");
  const PatternsParams p = Defaults();
  // 0xFFF is all eight patterns plus both power tests, the graphics bit and SkipChannelSetup, so
  // tests that start from the defaults have to replace or mask SelectedTests to get a smaller run.
  EXPECT_EQ(p.SelectedTests, 0xFFFu);
  const auto saved = kav::test::SavedParams(Item(), BytesOf(p));
  // 27 is the number of fields in PatternsParams without the reserved bytes, so a field that is
  // added but not saved, or a reserved gap that is saved, shows up here.
  ASSERT_EQ(saved.tags.size(), 27u);
  // The keys are compared letter by letter, with the singular Step at index 19 and the plural
  // Steps at index 21. Making the spelling uniform would change the stored keys.
  EXPECT_EQ(saved.tags[19], "Limit_Stepsize_0dB_1_Step");
  EXPECT_EQ(saved.tags[21], "Limit_Stepsize_1dB_1_Steps");
  EXPECT_EQ(saved.tags.back(), "Operating_Band_Index");
}

// Every selection of patterns: the block's size, and each selected pattern's values stored from
// where its part lies (the parts of the selected patterns follow the head in the order A to H).
TEST(WcdmaPatterns, PlacesThePatternPartsForEverySelection) {
  // The sizes are written out rather than taken from kResultSize, so a change of the header's
  // layout cannot move the expectation along with it.
  const size_t sizes[kPatterns] = {1048, 880, 880, 2408, 2408, 2408, 1832, 1832};
  for (uint32_t mask = 0; mask < 256; ++mask) {
    SCOPED_TRACE(mask);
    PatternsParams p = Defaults();
    p.SelectedTests = mask;
    size_t expected = 96;
    for (int k = 0; k < kPatterns; ++k)
      if (mask & (1u << k)) expected += sizes[k];
    std::vector<uint8_t> meas = MeasFor(p);
    // This has to stop the test on a mismatch, because the memcpy below writes at offsets that are
    // inside the block only if its size is right. For mask 0x05 the size is 96 + 1048 + 880 =
    // 2024.
    ASSERT_EQ(meas.size(), expected);
    size_t at = 96;
    for (int k = 0; k < kPatterns; ++k) {
      if (!(mask & (1u << k))) continue;
      // The marker lands in Absolute[0], the first field of each part, and differs per pattern, so
      // a part read from a neighbour's offset gives the wrong number. For mask 0x05, A's 100 goes
      // to offset 96 and C's 102 to 96 + 1048 = 1144.
      const double marker = 100.0 + k;
      std::memcpy(meas.data() + at, &marker, sizeof marker);
      at += sizes[k];
    }
    const auto saved = kav::test::SavedMeas(Item(), BytesOf(p), meas);
    for (int k = 0; k < kPatterns; ++k) {
      const std::string key = std::string("Test Pattern ") + kLetters[k] + " Absolute Values";
      EXPECT_EQ(saved.Has(key), (mask & (1u << k)) != 0) << key;
      if (saved.Has(key)) {
        // Only the first three characters are compared, since the key holds the whole list of
        // points and the marker is just its first value.
        EXPECT_EQ(saved[key].substr(0, 3), std::to_string(100 + k)) << key;
      }
      // The Executed keys come from the head, which has an entry for every pattern, so they are
      // saved for unselected patterns too, unlike the absolute values above.
      EXPECT_TRUE(saved.Has(std::string("Test Pattern ") + kLetters[k] + " Executed"));
    }
    EXPECT_TRUE(saved.Has("Minimum Power Executed"));
  }
}

std::vector<Exchange> Opening() {
  // Every case of the run test sets SkipChannelSetup and starts with these exchanges in this
  // order. The last one carries seven tolerances in a single command, as many as the block has
  // StepTol fields.
  return {T("INP:STAT?", "RF1"),
          T("SIGN:STAT?", "CEST"),
          T("CONF:NETW:OBAN?", "OB1"),
          T("CONF:BSS:CHAN?", "10562"),
          T("CONF:BSS:OPOW -50.60"),
          T("LEV:MODE AUT"),
          T("SENS:CORR:LOSS:INP1 0.0"),
          T("SENS:CORR:LOSS:OUTP1 0.0"),
          T("CONF:POW:XSL:STEP:DELT:LIM:SYMM:VAL 0.50,0.50,1.00,1.00,2.00,4.00,4.00")};
}
std::vector<Exchange> Prepare(const std::string& target) {
  // Brings the power to the target in closed loop and reads it once before a pattern starts. The
  // scripts use it ahead of A, C and D; F and H get only the ALL0 pattern type, and B after A or E
  // after D get nothing.
  return {T("CONF:UES:PCON:TPOW:VAL " + target), T("CONF:UES:PCON:TPOW:REF TPOW"), T("CONF:BSS:TPC:PTYP CLOP"),
          T("CONF:BSS:TPC:PSET SET1"), T("CONF:NPOW:CONT 1,SING,NONE,NONE"), T("READ:NPOW?", "0.0")};
}
// One pattern measured: absolute values from `first` by `step`, every step within its tolerance but `failedStep`.
std::vector<Exchange> Measure(const char* letter, int n, double first, double step, int failedStep = -1,
                              const char* accJudgement = "OK") {
  // The list has one judgement per point, and the first belongs to no step. Step i - 1 leads from
  // point i - 1 to point i, so failedStep 2 puts FAIL in the fourth place, which the report shows
  // as "Index 2 - 3".
  std::string checks = "OK";
  for (int i = 1; i < n; ++i) checks += i - 1 == failedStep ? ",FAIL" : ",OK";
  // The step answer also has n parts, with a leading 0 that is no step. The overall step judgement
  // stays OK even when failedStep marks one step, so such a pattern still counts as passed and
  // only the report's "Level Step:" line tells of it. The 7 in the error answer becomes "@ Index
  // 7".
  return {T(std::string("CONF:BSS:TPC:PSET T") + letter),
          T("INIT:POW:XSL;*OPC?", "1"),
          T("CONF:BSS:TPC:RPAT ON"),
          T("FETC:POW:XSL:ABS?", Values(n, first, step)),
          T("FETC:POW:XSL:DELT?", "0," + Repeat(n - 1, std::to_string(step))),
          T("FETC:POW:XSL:MAER?", "0.4,7"),
          T("CALC:POW:XSL:DELT:MATC:LIM?", "OK"),
          T("CALC:ARR:POW:XSL:DELT:MATC:LIM?", checks),
          T("CALC:POW:XSL:MAER:MATC:LIM?", accJudgement)};
}
// Sent once at the end of a run, however many patterns were measured, and leaves the tester in
// closed loop with SET1 again.
const std::vector<Exchange> kEnd = {T("CONF:BSS:TPC:PTYP CLOP"), T("CONF:BSS:TPC:PSET SET1")};

// The text has to lie within one report line; a text split over two lines is not found.
bool Shows(const std::vector<std::string>& report, const std::string& text) {
  for (const auto& line : report)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// Runs whole scripts to pin which commands go out between patterns. A pattern that starts where
// the one before it ended needs no preparation: A stays at -10 dBm, where B begins. Without that
// predecessor the power has to be set first.
TEST(WcdmaPatterns, PreparesOnlyPatternsWithoutTheirPredecessorAndJudgesEach) {
  const struct {
    const char* name;
    uint32_t tests;
    std::vector<Exchange> script;
    // Each power test counts as a verdict of its own beside the patterns. D and E with both power
    // tests give 4 passes: the maximum is D's last point, -10 + 99 * 0.3 = 19.7, and the minimum
    // is E's, 22 - 99 = -77.0.
    int passed, failed, nan;
    uint8_t maxExecuted, minExecuted;
    std::vector<std::string> shown, hidden;
  } cases[] = {
      {"only C: prepared at 0 dBm, one step out of tolerance", SkipChannelSetup | 0x004,
       Opening() + Prepare("0.0") + Measure("C", 51, 0.0, -0.2, 2) + kEnd, 1, 0, 0, 0, 0,
       {"Testpattern C:", "@ Index 7", "Index 2 - 3", "Level Step:"}, {"Testpattern A:", "Maximum Power:"}},
      {"A and B: one preparation; B's accumulated error fails it", SkipChannelSetup | 0x003,
       Opening() + Prepare("-10.0") + Measure("A", 61, -10.0, 0.0) + Measure("B", 51, -10.0, 0.2, -1, "FAIL") + kEnd,
       1, 1, 0, 0, 0, {"Testpattern A:", "Testpattern B:"}, {"Level Step:"}},
      {"D and E with both power tests: E follows D unprepared", SkipChannelSetup | MaxPowerTest | MinPowerTest | 0x018,
       Opening() + Prepare("-10.0") + Measure("D", 100, -10.0, 0.3) + Measure("E", 100, 22.0, -1.0) + kEnd, 4, 0, 0,
       1, 1, {"Maximum Power:", "Minimum Power:", "19.7", "-77.0"}, {}},
      {"only F: the power control type alone; the maximum from F", SkipChannelSetup | MaxPowerTest | 0x020,
       Opening() + std::vector<Exchange>{T("CONF:BSS:TPC:PTYP ALL0")} + Measure("F", 100, -58.0, 0.8) + kEnd, 2, 0,
       0, 1, 0, {"Maximum Power:", "21.2"}, {"Minimum Power:"}},
      {"only H: minimum power test without E or G counts as invalid", SkipChannelSetup | MinPowerTest | 0x080,
       Opening() + std::vector<Exchange>{T("CONF:BSS:TPC:PTYP ALL0")} +
           Measure("H", 76, -58.0, 1.0) + kEnd,
       1, 0, 1, 1, 0, {"Minimum Power:"}, {"Maximum Power:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PatternsParams p = Defaults();
    p.SelectedTests = c.tests;
    MeasRun r(p);
    r.h.Expect(c.script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_TRUE(r.h.Dialogs().Log().empty());
    EXPECT_EQ(r.h.Link().PassedCount, c.passed);
    EXPECT_EQ(r.h.Link().FailedCount, c.failed);
    EXPECT_EQ(r.h.Link().NanCount, c.nan);
    const PatternsMeas m = BlockAs<PatternsMeas>(r.h.Meas(r.index));
    EXPECT_EQ(m.MaxPowerExecuted, c.maxExecuted);
    EXPECT_EQ(m.MinPowerExecuted, c.minExecuted);
    // The run has to leave the stored address at 0, as a block that carried a memory address would
    // differ from run to run.
    for (const PatternEntry& e : m.Entries) EXPECT_EQ(e.Location, 0u);
    const auto report = r.h.DrawReport();
    for (const auto& text : c.shown) EXPECT_TRUE(Shows(report, text)) << text;
    for (const auto& text : c.hidden) EXPECT_FALSE(Shows(report, text)) << text;
  }
}

// Feeds single answers to C's steps without running the item. Offsets s + 2 to s + 7 follow the
// last six exchanges of Measure: absolute values, steps, accumulated error, overall step
// judgement, the judgement per step, and the judgement of the error.
TEST(WcdmaPatterns, EvaluatesAnswersIntoThePatternPart) {
  const uint32_t selection = 0x006;  // B and C: C's part follows B's
  const int c = 2, s = 28;
  const struct {
    const char* name;
    int step;
    std::string answer;
    bool stops;
    uint8_t absNan, relNan;
    // Counts steps, not parts of the answer. In "FAIL,OK,OK,FAIL,..." the first part belongs to no
    // step and is dropped, so the second FAIL, part 3, is step 2 and clears LimitCheck[2].
    int limitFalse;  // index of a step judged outside, -1 none
  } cases[] = {
      {"absolute values with one NAN", s + 2, Repeat(50, "1.0") + ",NAN", false, 1, 0, -1},
      {"too few absolute values store nothing", s + 2, Repeat(50, "1.0"), true, 0, 0, -1},
      {"the first relative part is not a step", s + 3, "NAN," + Repeat(50, "0.5"), false, 0, 0, -1},
      {"a NAN step", s + 3, "0,0.5,NAN," + Repeat(48, "0.5"), false, 0, 1, -1},
      {"a word among the absolute values", s + 2, "OFF," + Repeat(50, "1.0"), false, 1, 0, -1},
      {"an endless absolute value", s + 2, Repeat(50, "1.0") + ",1e999", false, 1, 0, -1},
      {"an endless step", s + 3, "0,0.5,-1e999," + Repeat(48, "0.5"), false, 0, 1, -1},
      {"step judgements from the second part on", s + 6, "FAIL,OK,OK,FAIL," + Repeat(47, "OK"), false, 0, 0, 2},
      {"too few judgements", s + 6, Repeat(50, "OK"), true, 0, 0, -1},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    kav::test::ScopedDialogs dialogs;
    PatternsParams p = Defaults();
    p.SelectedTests = selection;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    // 7 is neither of the flags 0 and 1 that the evaluation stores. If a short answer were stored
    // up to the point where it ends, this byte would change and the comparison with the copy below
    // would fail.
    ResultIn<ResultBC>(meas, selection, c).LimitCheck[0] = 7;
    const std::vector<uint8_t> before = meas;
    SubModuleLink link;
    kav::test::EvaluateStep(Item(), link, t.step, t.answer, params, meas);
    const ResultBC& r = ResultIn<ResultBC>(meas, selection, c);
    if (t.stops) {
      // An answer with too few parts is refused as a whole: 50 parts where C needs 51 leave every
      // byte of the block as it was, set StepResult to 4 and open exactly one dialog.
      EXPECT_EQ(meas, before);
      EXPECT_EQ(link.StepResult, 4);
      ASSERT_EQ(dialogs->Log().size(), 1u);
      EXPECT_EQ(dialogs->Log()[0].text, kShort);
      // The checks after this one read stored values, and a refused answer has stored none.
      continue;
    }
    EXPECT_EQ(r.AbsoluteHasNan, t.absNan);
    EXPECT_EQ(r.RelativeHasNan, t.relNan);
    // A value the tester did not give is kept, and drawn, as no number, never as a 0 dB point.
    if (t.step == s + 3) {
      EXPECT_EQ(r.Relative[0], 0.5);
      // Only the step that was not given is replaced; its neighbour at index 0 keeps 0.5.
      // EXPECT_EQ compares with ==, under which a NaN is unequal even to itself, so kNoNumber has
      // to be a value that equals itself.
      EXPECT_EQ(r.Relative[1], t.relNan ? kav::kNoNumber : 0.5);
    }
    if (t.step == s + 2) {
      // The first letter tells where the unread value lies: "OFF" is at the front, so point 0 has
      // no number, while the other such answers end with theirs, so point 50 has none. The
      // opposite end has to keep its 1.0.
      EXPECT_EQ(r.Absolute[0], t.absNan && t.answer[0] == 'O' ? kav::kNoNumber : 1.0);
      EXPECT_EQ(r.Absolute[50], t.absNan && t.answer[0] != 'O' ? kav::kNoNumber : 1.0);
    }
    if (t.step == s + 6) {
      // 51 points have 50 steps, so the last element of LimitCheck belongs to no step and is not
      // compared.
      for (int i = 0; i < 50; ++i) EXPECT_EQ(r.LimitCheck[i], i == t.limitFalse ? 0 : 1) << i;
    }
    // B's part before C's is never touched.
    EXPECT_TRUE(std::equal(meas.begin() + 96, meas.begin() + 96 + 880, before.begin() + 96));
  }
}

// Plants only the last points of D, E and F and runs the closing step. The maximum comes from the
// last points of D and F, the minimum here from E's. The limits themselves still pass: 23.0 and
// -50.0 are within, 23.01 fails.
TEST(WcdmaPatterns, JudgesPowersFromTheLastPatternEvaluated) {
  const struct {
    const char* name;
    uint32_t patterns;
    bool dInvalid;
    double dEnd, fEnd, eEnd;
    // 0 means no pattern gave a value, 1 a verdict that stands, and 0xFF a value that may not be
    // the real one. With D invalid and F at 20.5, D might have been higher, so the maximum is
    // 0xFF; with F at 23.5 over the limit, nothing D did could save it, so it is a plain fail.
    uint8_t maxExecuted;
    double maxPower;
    uint8_t maxPassed;
    uint8_t minExecuted;
    // Both power tests are selected in every case, but no case measures patterns for both, so the
    // power without a pattern adds one to nan. D invalid with F at 20.5 gives 2: the doubtful
    // maximum and the missing minimum.
    int passed, failed, nan;
  } cases[] = {
      {"D within the limits", 0x008, false, 23.0, 0, 0, 1, 23.0, 1, 0, 1, 0, 1},
      {"D above the upper limit", 0x008, false, 23.01, 0, 0, 1, 23.01, 0, 0, 0, 1, 1},
      {"F higher than D wins", 0x028, false, 19.0, 20.5, 0, 1, 20.5, 1, 0, 1, 0, 1},
      {"D invalid, F valid far below: the start value stays", 0x028, true, 21.0, -120.0, 0, 1, -99.9, 0, 0, 0, 1, 1},
      {"E exactly at the minimum's upper limit", 0x010, false, 0, 0, -50.0, 0, -99.9, 0, 1, 1, 0, 1},
      {"D invalid, F within the limits: the maximum may be D's, invalid", 0x028, true, 21.0, 20.5, 0, 0xFF, 20.5, 0, 0,
       0, 0, 2},
      {"D invalid, F over the upper limit: failed whatever D was", 0x028, true, 21.0, 23.5, 0, 1, 23.5, 0, 0, 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PatternsParams p = Defaults();
    p.SelectedTests = MaxPowerTest | MinPowerTest | c.patterns;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    if (c.patterns & 0x008) {
      // A pattern's power is its last point, index 99 of 100.
      ResultIn<ResultDEF>(meas, p.SelectedTests, 3).Absolute[99] = c.dEnd;
      ResultIn<ResultDEF>(meas, p.SelectedTests, 3).AbsoluteHasNan = c.dInvalid ? 1 : 0;
    }
    if (c.patterns & 0x020) ResultIn<ResultDEF>(meas, p.SelectedTests, 5).Absolute[99] = c.fEnd;
    if (c.patterns & 0x010) ResultIn<ResultDEF>(meas, p.SelectedTests, 4).Absolute[99] = c.eEnd;
    SubModuleLink link;
    kav::test::EvaluateStep(Item(), link, 1, "RF1", params, meas);  // a new run: the block is all there is
    kav::test::EvaluateStep(Item(), link, 84, "", params, meas);
    const PatternsMeas m = BlockAs<PatternsMeas>(std::vector<uint8_t>(meas.begin(), meas.begin() + 96));
    EXPECT_EQ(m.MaxPowerExecuted, c.maxExecuted);
    // With Executed at 0 there was no pattern to take a maximum from, so MaxPower is not compared.
    if (c.maxExecuted) {
      EXPECT_DOUBLE_EQ(m.MaxPower, c.maxPower);
    }
    EXPECT_EQ(m.MaxPowerPassed, c.maxPassed);
    EXPECT_EQ(m.MinPowerExecuted, c.minExecuted);
    EXPECT_EQ(link.PassedCount, c.passed);
    EXPECT_EQ(link.FailedCount, c.failed);
    EXPECT_EQ(link.NanCount, c.nan);
  }
}

// The verdict falls at s + 7, where the error's judgement joins what the earlier steps left in the
// block. A pass needs both judgements OK and no unread value; an unread value turns a pass into
// invalid (Passed 0, Executed 0xFF, nan 1), while a fail remains a fail and is counted as both.
TEST(WcdmaPatterns, JudgesAPatternByTheTesterAndItsUnreadValues) {
  const uint32_t selection = 0x006;  // C's part follows B's
  const int c = 2, s = 28;
  const struct {
    const char* name;
    uint8_t absNan, relNan, relPassed;
    const char* accJudgement;
    uint8_t passedByte, executed;
    int passed, failed, nan;
  } cases[] = {
      {"every value read, both judgements OK", 0, 0, 1, "OK", 1, 1, 1, 0, 0},
      {"the steps judged outside", 0, 0, 0, "OK", 0, 1, 0, 1, 0},
      {"the accumulated error judged outside", 0, 0, 1, "FAIL", 0, 1, 0, 1, 0},
      {"an unread absolute value makes the tester's pass invalid", 1, 0, 1, "OK", 0, 0xFF, 0, 0, 1},
      {"an unread step makes the tester's pass invalid", 0, 1, 1, "OK", 0, 0xFF, 0, 0, 1},
      {"the tester's fail over unread values stays failed", 1, 1, 1, "FAIL", 0, 0xFF, 0, 1, 1},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    PatternsParams p = Defaults();
    p.SelectedTests = selection;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    ResultBC& r = ResultIn<ResultBC>(meas, selection, c);
    // These three fields stand in for the steps s + 2, s + 3 and s + 5, so every combination can
    // be tried without composing answers for it. They are set before step 1, which therefore must
    // not clear them.
    r.AbsoluteHasNan = t.absNan;
    r.RelativeHasNan = t.relNan;
    r.RelativePassed = t.relPassed;
    SubModuleLink link;
    kav::test::EvaluateStep(Item(), link, 1, "RF1", params, meas);  // a new run: the block is all there is
    kav::test::EvaluateStep(Item(), link, s + 7, t.accJudgement, params, meas);
    const PatternsMeas m = BlockAs<PatternsMeas>(std::vector<uint8_t>(meas.begin(), meas.begin() + 96));
    EXPECT_EQ(m.Entries[c].Passed, t.passedByte);
    EXPECT_EQ(m.Entries[c].Executed, t.executed);
    // B is selected too but was not judged; C's verdict may write only to its own entry.
    EXPECT_EQ(m.Entries[1].Executed, 0);
    EXPECT_EQ(link.PassedCount, t.passed);
    EXPECT_EQ(link.FailedCount, t.failed);
    EXPECT_EQ(link.NanCount, t.nan);
  }
}

// A whole pattern D (its fetches, the tester's judgements, then the powers), with values the tester did not give
// among its points: each judged as the rule reads it (a text 0, "1e999" +inf, an SCPI code the number it is). A
// fail stays failed, a pass that rests on such a value is invalid; the tester's "NAN" leaves the pattern out of the
// power, as the rule does.
TEST(WcdmaPatterns, JudgesAPatternWithUnreadPointsAsTheRuleReadsThem) {
  const int d = 3, s = 38;
  const struct {
    const char* name;
    std::string absolute;  // D's 100 points
    double upper;          // "Maximum Power Upper Limit"
    const char* accJudgement;
    uint8_t patternPassed, patternExecuted;
    uint8_t maxPassed, maxExecuted;
    // The pattern and the maximum power are counted separately. An ERR point with 31 dBm over 29
    // gives failed 1 for the power and nan 1 for the pattern; the tester's NAN with a FAIL gives
    // failed 1 and nan 2, as the failed pattern is also marked invalid.
    int passed, failed, nan;
    const char* shown;  // the maximum power's value column: the last point, or no number where it had none
  } cases[] = {
      {"every point read, 31 dBm within 35", Repeat(99, "20.0") + ",31.0", 35.0, "OK", 1, 1, 1, 1, 2, 0, 0,
       "31.00 dBm"},
      {"every point read, 31 dBm over 29", Repeat(99, "20.0") + ",31.0", 29.0, "OK", 1, 1, 0, 1, 1, 1, 0, "31.00 dBm"},
      {"one ERR point, 31 dBm over 29: the power fails", "ERR," + Repeat(98, "20.0") + ",31.0", 29.0, "OK", 0, 0xFF,
       0, 1, 0, 1, 1, "31.00 dBm"},
      {"one ERR point, 31 dBm within 35: invalid, not passed", "ERR," + Repeat(98, "20.0") + ",31.0", 35.0, "OK", 0,
       0xFF, 0, 0xFF, 0, 0, 2, "NAN"},
      {"the tester's fail over an ERR point stays a plain fail", "ERR," + Repeat(98, "20.0") + ",31.0", 35.0, "FAIL",
       0, 1, 0, 0xFF, 0, 1, 1, "NAN"},
      {"the last point ERR reads 0: below the lower limit, failed", Repeat(99, "20.0") + ",ERR", 35.0, "OK", 0, 0xFF,
       0, 1, 0, 1, 1, "NAN"},
      {"the last point 1e999: over any limit, failed", Repeat(99, "20.0") + ",1e999", 35.0, "OK", 0, 0xFF, 0, 1, 0, 1,
       1, "NAN"},
      {"the last point an SCPI code: over the limit, failed", Repeat(99, "20.0") + ",9.91E37", 35.0, "OK", 0, 0xFF, 0,
       1, 0, 1, 1, "NAN"},
      {"the last point -1e999: below the lower limit, failed", Repeat(99, "20.0") + ",-1e999", 35.0, "OK", 0, 0xFF, 0,
       1, 0, 1, 1, "NAN"},
      {"the tester's NAN: the pattern's fail is marked invalid and the power not taken",
       "NAN," + Repeat(98, "20.0") + ",31.0", 29.0, "FAIL", 0, 0xFF, 0, 0xFF, 0, 1, 2, "NAN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PatternsParams p = Defaults();
    p.SelectedTests = MaxPowerTest | (1u << d);
    // With 25 as the lower limit, a last point that reads as 0 falls below the range and fails,
    // rather than passing or counting as invalid.
    p.MaxPowerLowerLimit = 25.0;
    p.MaxPowerUpperLimit = c.upper;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    SubModuleLink link;
    kav::test::EvaluateStep(Item(), link, 1, "RF1", params, meas);  // a new run
    // The order is that of a run: the points set the unread flag, s + 5 and s + 7 judge the
    // pattern with it, and step 84 takes the power last. The steps s + 4 and s + 6 are left out,
    // as the verdicts checked here do not rest on them.
    kav::test::EvaluateStep(Item(), link, s + 2, c.absolute, params, meas);
    kav::test::EvaluateStep(Item(), link, s + 3, Repeat(100, "1.0"), params, meas);
    kav::test::EvaluateStep(Item(), link, s + 5, "OK", params, meas);
    kav::test::EvaluateStep(Item(), link, s + 7, c.accJudgement, params, meas);
    kav::test::EvaluateStep(Item(), link, 84, "", params, meas);
    const PatternsMeas m = BlockAs<PatternsMeas>(std::vector<uint8_t>(meas.begin(), meas.begin() + 96));
    EXPECT_EQ(m.Entries[d].Passed, c.patternPassed);
    EXPECT_EQ(m.Entries[d].Executed, c.patternExecuted);
    EXPECT_EQ(m.MaxPowerPassed, c.maxPassed);
    EXPECT_EQ(m.MaxPowerExecuted, c.maxExecuted);
    EXPECT_EQ(link.PassedCount, c.passed);
    EXPECT_EQ(link.FailedCount, c.failed);
    EXPECT_EQ(link.NanCount, c.nan);
    // The maximum power's line: its value, never green on a last point the tester did not give.
    MeasRun r(p);
    // The evaluated block replaces that of a fresh run, so the report is drawn from the stored
    // bytes alone and nothing is measured again.
    r.h.Meas(r.index) = meas;
    const auto calls = r.h.DrawReport(false);
    const auto texts = kav::test::ReportTexts(calls);
    const auto name = std::find(texts.begin(), texts.end(), std::string("Maximum Power:"));
    ASSERT_NE(name, texts.end());
    // The search starts at the "Maximum Power:" name, so the same text earlier in the report
    // cannot satisfy it.
    EXPECT_NE(std::find(name, texts.end(), std::string(c.shown)), texts.end()) << c.shown;
    for (const auto& green : kav::test::GreenTexts(calls)) EXPECT_EQ(green.find("NAN"), std::string::npos) << green;
  }
}

// A step outside the item's (a jump, a damaged step number) sends nothing and leaves the item ended as it was.
TEST(WcdmaPatterns, StepsOutsideTheItemSendNothing) { ExpectStepsSendNothing(Defaults(), {-1, 85, 1000}); }

// Runs the defaults with generated values in place of a tester, then checks the verdicts, the
// shape of all eight curves and the report. The defaults select every pattern, which is why the
// mask 0xFF fits the block below.
TEST(WcdmaPatterns, DemoPassesEveryPatternAndDrawsTheirGraphs) {
  MeasRun r(Defaults());
  r.h.SetDemo(true);
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  EXPECT_EQ(r.h.Link().PassedCount, 8);
  EXPECT_EQ(r.h.Link().FailedCount, 0);
  EXPECT_EQ(r.h.Link().NanCount, 0);
  std::vector<uint8_t>& meas = r.h.Meas(r.index);
  const PatternsMeas m = BlockAs<PatternsMeas>(std::vector<uint8_t>(meas.begin(), meas.begin() + 96));
  EXPECT_EQ(m.MaxPowerPassed, 1);
  EXPECT_EQ(m.MinPowerPassed, 1);
  EXPECT_NEAR(m.MaxPower, 22.0, 0.2);
  EXPECT_NEAR(m.MinPower, -58.0, 0.2);
  for (const PatternEntry& e : m.Entries) EXPECT_EQ(e.Executed, 1);
  const ResultBC& b = ResultIn<ResultBC>(meas, 0xFF, 1);
  // B rises 1 dB every five points, so the first rise lies between points 4 and 5. Each point may
  // be 0.05 dB off its level, hence 0.1 for the difference.
  EXPECT_NEAR(b.Absolute[5] - b.Absolute[4], 1.0, 0.1);
  // Steps are the differences of the stored points, spread included: Relative[i] is Absolute[i +
  // 1] - Absolute[i]. The tolerance covers rounding only.
  EXPECT_NEAR(b.Relative[4], b.Absolute[5] - b.Absolute[4], 1e-12);
  // C falls from 0 dBm by 1 dB every five points, each point within 0.05 dB of its level.
  const ResultBC& cPart = ResultIn<ResultBC>(meas, 0xFF, 2);
  EXPECT_NEAR(cPart.Absolute[0], 0.0, 0.05);
  EXPECT_NEAR(cPart.Absolute[5] - cPart.Absolute[4], -1.0, 0.1);
  // D climbs 1 dB a point from -10 dBm and holds at 22 dBm.
  const ResultDEF& dPart = ResultIn<ResultDEF>(meas, 0xFF, 3);
  EXPECT_NEAR(dPart.Absolute[1] - dPart.Absolute[0], 1.0, 0.41);
  // Unbounded, the ramp would reach -10 + 99 = 89 dBm here, so this point shows that the curve is
  // held at 22.
  EXPECT_NEAR(dPart.Absolute[99], 22.0, 0.2);
  // Every pattern's demo curve: each point within its spread of a level that starts at the pattern's start and moves
  // by its change every `every` points, held at its bound.
  const struct {
    double start, change;
    int every;
    double bound, spread;
  } curves[kPatterns] = {{-10.0, 0.0, 1, -10.0, 0.2},  {-10.0, 1.0, 5, 0.0, 0.05},   {0.0, -1.0, 5, -10.0, 0.05},
                         {-10.0, 1.0, 1, 22.0, 0.2},   {22.0, -1.0, 1, -58.0, 0.2},  {-58.0, 1.0, 1, 22.0, 0.2},
                         {22.0, -2.0, 1, -58.0, 0.2},  {-58.0, 2.0, 1, 22.0, 0.2}};
  for (int k = 0; k < kPatterns; ++k) {
    SCOPED_TRACE(kLetters[k]);
    // The part types differ in their number of points, so the type has to follow k: 0 is A, 1 and
    // 2 are B and C, 3 to 5 are D to F, and 6 and 7 are G and H.
    const std::vector<double> points = k == 0  ? AbsoluteOf<ResultA>(meas, k)
                                       : k < 3 ? AbsoluteOf<ResultBC>(meas, k)
                                       : k < 6 ? AbsoluteOf<ResultDEF>(meas, k)
                                               : AbsoluteOf<ResultGH>(meas, k);
    const auto& c = curves[k];
    for (size_t i = 0; i < points.size(); ++i) {
      // The division is between integers on purpose, so the level moves in stairs: point 14 of B
      // gives 14 / 5 = 2 and so -8 dBm, the same as point 10.
      const double moved = c.start + c.change * static_cast<double>(static_cast<int>(i) / c.every);
      // The bound is a ceiling for rising curves and a floor for falling ones. G falls 2 dB a
      // point and reaches -58 at point 40, where it stays.
      const double level = c.change >= 0 ? std::min(moved, c.bound) : std::max(moved, c.bound);
      EXPECT_NEAR(points[i], level, c.spread + 1e-9) << i;
    }
  }
  const auto report = r.h.DrawReport();
  for (const char* text : {"Testpattern A:", "Testpattern H:", "Max. Acc. Error:", "Maximum Power:", "Minimum Power:",
                           "Test Pattern A (absolute values)", "Test Pattern H (relative values)",
                           "DL Channel: 10562, Attenuation(In/Out) 0.0 / 0.0 dB"})
    EXPECT_TRUE(Shows(report, text)) << text;
  // The line appears only for a step judged outside its tolerance, and the demo has none.
  EXPECT_FALSE(Shows(report, "Level Step:"));
}

// Changes a tolerance in the inner dialog and ends both dialogs in different ways. The new value
// reaches the parameters only when both are confirmed: with the inner one confirmed and the outer
// one cancelled, 0.5 stays.
TEST(WcdmaPatterns, DialogsKeepTheirBitsAndTolerancesOnlyOnOk) {
  const struct {
    const char* name;
    int toleranceEnd;  // how the tolerance dialog ends
    int end;           // how the configuration ends
    uint32_t testsAfter;
    double tolAfter;
  } cases[] = {
      {"OK drops the bits above the dialog's twelve", kav::IDOK, 2002, 0xFFF, 0.7},
      {"the tolerance dialog closed otherwise changes no tolerance", kav::IDCANCEL, 2002, 0xFFF, 0.5},
      {"Cancel keeps everything", kav::IDOK, kav::IDCANCEL, 0xF000FFF, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::ScopedDialogs dialogs;
    PatternsParams p = Defaults();
    // Four bits above the twelve known ones are set as well. Confirming writes back only what the
    // dialog holds, 0xFFF, while Cancel has to leave the odd value untouched.
    p.SelectedTests = 0xF000FFF;
    std::vector<uint8_t> params = BytesOf(p);
    dialogs->QueueDialog([&](kav::dlg::DialogSession& s) {
      // The inner dialog has to be queued before the click on 5013 opens it. It returns early for
      // any end but OK, so the typed 0.7 is never confirmed in that case.
      dialogs->QueueDialog([&c](kav::dlg::DialogSession& sub) {
        sub.SetText(133, "0.7");
        if (c.toleranceEnd != kav::IDOK) return c.toleranceEnd;
        sub.Click(kav::IDOK);
        return sub.Result();
      });
      s.Click(5013);
      EXPECT_FALSE(s.IsEnabled(1006));
      s.Click(c.end);
      return s.Result();
    });
    Item().Item()->ConfigureTest(params.data());
    const PatternsParams after = BlockAs<PatternsParams>(params);
    EXPECT_EQ(after.SelectedTests, c.testsAfter);
    EXPECT_EQ(after.StepTol0dB1, c.tolAfter);
  }
}

}  // namespace
