// "WCDMA Phase Discontinutity" through the item harness: steps, verdicts, curves, demo, report, graphs and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "../common/WcdmaMeasTest.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "WcdmaPhaseJumpBlocks.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemSteps.h"

namespace {

using namespace wcdmaphasejump;
using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Exchange;
using kav::test::Item;
using kav::test::SequenceHarness;
using namespace kav::test::wmeas;


// Returns a separate copy on each call, so a case can edit its block without changing the next
// one.
PhaseJumpParams Defaults() { return kav::test::DefaultsAs<PhaseJumpParams>(Item()); }

TEST(WcdmaPhaseJump, DefaultsAndKeysInStoredOrder) {
  EXPECT_EQ(Item().Name(), "WCDMA Phase Discontinutity");
  PhaseJumpParams p = Defaults();
  EXPECT_EQ(Item().Item()->GetDescription(BytesOf(p).data()), nullptr);
  // One character in the field is enough to turn the null description into a real one.
  p.Description[0] = 'e';
  EXPECT_NE(Item().Item()->GetDescription(BytesOf(p).data()), nullptr);
  // The saved block comes from a new Defaults() call, so the edited description above does not
  // reach the tags.
  const auto saved = kav::test::SavedParams(Item(), BytesOf(Defaults()));
  ASSERT_EQ(saved.tags.size(), 28u);
  EXPECT_EQ(saved["Downlink Channel"], "10562");
  EXPECT_EQ(saved["Selected Tests"], "7");
  EXPECT_EQ(saved["PHD Direction"], "1");
  EXPECT_EQ(saved["Autoranging"], "1");
  // Tags are compared as exact text, spaces and underscores included, and by position: index 17 is
  // the eighteenth tag written. Renaming or moving a key fails here.
  EXPECT_EQ(saved.tags[17], "No_Target_Power_Selected");
  EXPECT_EQ(saved.tags.back(), "Frequency_Error_Upper_Limit");
  PhaseJumpMeas m{};
  const auto meas = kav::test::SavedMeas(Item(), BytesOf(Defaults()), BytesOf(m));
  ASSERT_EQ(meas.tags.size(), 21u);
  EXPECT_TRUE(meas.Has("Maximum Phase Discuotinuity Executed"));
  EXPECT_TRUE(meas.Has("Graphics Eexecuted"));
}

// Nine fields in the order the item reads them: phase, frequency error, EVM, EVM below the
// threshold, count above the static limit, count above the dynamic limit, minimum distance,
// highest and lowest power. The phase of -70 is beyond the 60 degree limit but still passes
// because the distance is 3, so a run with all three tests counts three passes.
const std::string kScalars = "-70,150,12.5,3.5,2,4,3,10.0,-5.0";

// Each case replays a script of commands and answers through the whole item, then checks dialogs,
// counters and the stored block. The scripts pin both the order of the commands and the point
// where the item gives up.
TEST(WcdmaPhaseJump, SendsItsStepsAndStopsWhereItMust) {
  // Common end of every script that gets past the call check. The power control command stands
  // first on purpose: the case without a target power sends its own variant and joins the list
  // from the second entry.
  const std::vector<Exchange> tail = {T("CONF:BSS:TPC:PCON AUTO"),
                                      T("CONF:BSS:TPC:PSET SET1"),
                                      T("CONF:BSS:TPC:PSET PDOW"),
                                      T("CONF:MOD:PHD:CONT:REP SING,NONE,NONE"),
                                      T("INIT:MOD:PHD;*OPC?", "1"),
                                      T("CONF:BSS:TPC:RPAT ON"),
                                      T("FETC:MOD:PHD?", kScalars)};
  // Expected only where the SkipChannelSetup bit is clear, which among these cases is 0x35; the
  // value 7 contains 0x02 and goes straight from the channel query to the output power.
  const std::vector<Exchange> levels = {
      T("CONF:UES:PCON:TPOW:REF TPOW"),      T("CONF:BSS:PHYS:LEV:CPIC:PRIM -3.30"),
      T("CONF:BSS:PHYS:LEV:SCH:PRIM -8.30"), T("CONF:BSS:PHYS:LEV:SCH:SEC -8.30"),
      T("CONF:BSS:PHYS:LEV:CCPC:PRIM -5.30"), T("CONF:BSS:PHYS:LEV:CCPC:SEC -5.30"),
      T("CONF:BSS:PHYS:DPCH:POFF 0.00"),     T("CONF:BSS:PHYS:LEV:DPDC -10.30")};
  const struct {
    const char* name;
    int current, own;
    uint32_t tests;
    int32_t band;
    bool noTarget;
    std::vector<Exchange> script;
    // Null means the run must finish without opening a dialog.
    const char* message;
    int passed, failed;
    uint8_t curvesDone;
  } cases[] = {
      {"another function group", 11, kWcdma, 7, 0, false, {}, kWrongGroup, 0, 0, 0},
      {"no WCDMA group installed", -1, -1, 7, 0, false, {}, kWrongGroup, 0, 0, 0},
      {"no call", kWcdma, kWcdma, 7, 0, false, {T("INP:STAT?", "RF1"), T("SIGN:STAT?", "REG")}, kNoCall, 0, 0, 0},
      {"defaults: on band and channel, levels skipped, phase curve fetched", kWcdma, kWcdma, 7, 0, false,
       std::vector<Exchange>{T("INP:STAT?", "RF1"), T("SIGN:STAT?", "CEST"), T("CONF:NETW:OBAN?", "OB1"),
                             T("CONF:BSS:CHAN?", "10562"), T("CONF:BSS:OPOW -50.60"), T("CONF:BSS:TPC:PTYP CLOP"),
                             T("CONF:UES:PCON:TPOW:REF TPOW"), T("CONF:UES:PCON:TPOW:VAL 0.0"), T("LEV:MODE AUT"),
                             T("SENS:CORR:LOSS:INP1 0.0"), T("SENS:CORR:LOSS:OUTP1 0.0")} +
           tail +
           std::vector<Exchange>{T("FETC:ARR:MOD:PHD:UEP?", Values(46, -10, 0.5)),
                                 T("FETC:ARR:MOD:PHD:PHD?", Values(45, -20, 1)), T("CONF:BSS:TPC:PTYP ALT")},
       nullptr, 1, 0, 1},
      {"all tests on RF2, other band and channel, levels sent, no target power", kWcdma, kWcdma, 0x35, 2, true,
       std::vector<Exchange>{T("INP:STAT?", "RF2"), T("SIGN:STAT?", "CEST"), T("CONF:NETW:OBAN?", "OB1"),
                             T("CONF:NETW:OBAN OB3"), T("CONF:BSS:CHAN?", "1200"), T("CONF:BSS:CHAN 10562 CH")} +
           levels +
           std::vector<Exchange>{T("CONF:BSS:OPOW -50.60"), T("LEV:MODE AUT"), T("SENS:CORR:LOSS:INP2 0.0"),
                                 T("SENS:CORR:LOSS:OUTP2 0.0"), T("CONF:BSS:TPC:PCON MAN")} +
           std::vector<Exchange>(tail.begin() + 1, tail.end()) +
           std::vector<Exchange>{T("FETC:ARR:MOD:PHD:UEP?", Values(46, -10, 0.5)),
                                 T("FETC:ARR:MOD:PHD:PHD?", Values(45, -20, 1)),
                                 T("FETC:ARR:MOD:PHD:EVM?", Values(45, 1, 0.1)),
                                 T("FETC:ARR:MOD:PHD:CFER?", Values(45, -0.05, 0.001))},
       nullptr, 3, 0, 1},
      {"band index 9: no band command; skip only: no curves", kWcdma, kWcdma, SkipChannelSetup, 9, false,
       std::vector<Exchange>{T("INP:STAT?", "RF1"), T("SIGN:STAT?", "CEST"), T("CONF:NETW:OBAN?", "OB1"),
                             T("CONF:BSS:CHAN?", "10562"), T("CONF:BSS:OPOW -50.60"), T("CONF:BSS:TPC:PTYP CLOP"),
                             T("CONF:UES:PCON:TPOW:REF TPOW"), T("CONF:UES:PCON:TPOW:VAL 0.0"), T("LEV:MODE AUT"),
                             T("SENS:CORR:LOSS:INP1 0.0"), T("SENS:CORR:LOSS:OUTP1 0.0")} +
           tail + std::vector<Exchange>{T("CONF:BSS:TPC:PTYP ALT")},
       nullptr, 0, 0, 0},
      {"a short curve stops the item", kWcdma, kWcdma, 7, 0, false,
       std::vector<Exchange>{T("INP:STAT?", "RF1"), T("SIGN:STAT?", "CEST"), T("CONF:NETW:OBAN?", "OB1"),
                             T("CONF:BSS:CHAN?", "10562"), T("CONF:BSS:OPOW -50.60"), T("CONF:BSS:TPC:PTYP CLOP"),
                             T("CONF:UES:PCON:TPOW:REF TPOW"), T("CONF:UES:PCON:TPOW:VAL 0.0"), T("LEV:MODE AUT"),
                             T("SENS:CORR:LOSS:INP1 0.0"), T("SENS:CORR:LOSS:OUTP1 0.0")} +
           tail + std::vector<Exchange>{T("FETC:ARR:MOD:PHD:UEP?", Values(45, -10, 0.5))},
       kShort, 1, 0, 0},
  };
  // The band index counts from 0 while the command counts from 1: index 0 matches the answer OB1
  // and sends nothing, index 2 sends OB3, and index 9 sends no band command at all.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PhaseJumpParams p = Defaults();
    p.SelectedTests = c.tests;
    p.OperatingBandIndex = c.band;
    p.NoTargetPowerSelected = c.noTarget ? 1 : 0;
    MeasRun r(p, c.current, c.own);
    r.h.Expect(c.script);
    // The streamed text is evaluated only when the assertion fails, so front() is not called on an
    // empty error list after a good run.
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    const auto log = r.h.Dialogs().Log();
    if (c.message) {
      // Exactly one dialog: the step that stops the item reports once and no later step adds its
      // own message.
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].text, c.message);
    } else {
      EXPECT_TRUE(log.empty());
    }
    // The short-curve case still counts one pass, because the scalar results are judged before the
    // curves are fetched.
    EXPECT_EQ(r.h.Link().PassedCount, c.passed);
    EXPECT_EQ(r.h.Link().FailedCount, c.failed);
    const PhaseJumpMeas m = BlockAs<PhaseJumpMeas>(r.h.Meas(r.index));
    EXPECT_EQ(m.CurvesDone, c.curvesDone);
    // The item writes the connector it found back into the parameter block: RF1 gives 0 and RF2
    // gives 1. With an empty script nothing was asked, so the default 0 must remain.
    EXPECT_EQ(BlockAs<PhaseJumpParams>(r.h.Params(r.index)).Connector, c.script.empty() || c.script[0].answer == "RF1" ? 0 : 1);
    // The answer starts at -0.05 kHz and rises by 0.001 per point, so point 0 is -50 Hz and point
    // 44 is -0.05 + 0.044 = -0.006 kHz, or -6 Hz.
    if (c.curvesDone && (c.tests & FrequencyErrorTest)) {
      EXPECT_NEAR(m.FrequencyErrorCurve[0], -50.0, 1e-9);
      EXPECT_NEAR(m.FrequencyErrorCurve[44], -6.0, 1e-9);
    }
    if (c.message == kShort) {
      // 45 of the 46 values did arrive, the first being -10, yet none may be stored: a short
      // answer is refused as a whole.
      EXPECT_EQ(m.UePowerCurve[0], 0.0);
    }
  }
}

// Feeds one scalar answer straight into the evaluation step and checks three outcomes that must
// stay apart: passed, failed, and invalid for want of a number.
TEST(WcdmaPhaseJump, JudgesEachSelectedResultByItsOwnRule) {
  const struct {
    const char* name;
    uint32_t tests;
    std::string answer;
    // belowState does not depend on the selection: it is 1 even with no test selected. It has no
    // verdict either, so a NAN there gives 0xFF without raising the NAN counter.
    uint8_t phdState, phdPassed, evmState, evmPassed, freqState, freqPassed, belowState;
    int passed, failed, nan;
    // Matches the 17.5 limit the cases are built around. Two rows with a word or NAN for the EVM
    // use -1.0 instead, so that the 0 a word reads as lies over the limit: 0 > -1 stays a failure,
    // whereas under 17.5 the same word would be a pass resting on nothing and becomes invalid.
    double evmUpper = 17.5;
  } cases[] = {
      {"-70 degrees over the limit but jumps 3 apart passes", PhdTest, "-70,0,0,0,0,0,3,0,0", 1, 1, 0, 0, 0, 0, 1, 1, 0, 0},
      {"-70 degrees with jumps 5 apart fails", PhdTest, "-70,0,0,0,0,0,5,0,0", 1, 0, 0, 0, 0, 0, 1, 0, 1, 0},
      {"exactly the static limit passes", PhdTest, "60,0,0,0,0,0,9,0,0", 1, 1, 0, 0, 0, 0, 1, 1, 0, 0},
      {"a NAN phase is invalid, not judged", PhdTest, "NAN,0,0,0,0,0,9,0,0", 0xFF, 0, 0, 0, 0, 0, 1, 0, 0, 1},
      {"EVM exactly the limit passes", EvmTest, "0,0,17.5,1,0,0,0,0,0", 0, 0, 1, 1, 0, 0, 1, 1, 0, 0},
      {"a negative EVM passes", EvmTest, "0,0,-1,1,0,0,0,0,0", 0, 0, 1, 1, 0, 0, 1, 1, 0, 0},
      {"EVM over the limit fails; NAN below the threshold", EvmTest, "0,0,17.6,NAN,0,0,0,0,0", 0, 0, 1, 0, 0, 0, 0xFF,
       0, 1, 0},
      {"frequency error -200 Hz passes by magnitude", FrequencyErrorTest, "0,-200,0,0,0,0,0,0,0", 0, 0, 0, 0, 1, 1, 1,
       1, 0, 0},
      {"frequency error -200.1 Hz fails", FrequencyErrorTest, "0,-200.1,0,0,0,0,0,0,0", 0, 0, 0, 0, 1, 0, 1, 0, 1, 0},
      {"all three, frequency error NAN", PhdTest | EvmTest | FrequencyErrorTest, "10,NAN,5,5,0,0,0,0,0", 1, 1, 1, 1,
       0xFF, 0, 1, 2, 0, 1},
      {"nothing selected judges nothing", 0, "99,999,99,1,0,0,9,0,0", 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
      {"a word for the phase reads as 0 and never passes", PhdTest, "ERR,0,0,0,0,0,9,0,0", 0xFF, 0, 0, 0, 0, 0, 1, 0,
       0, 1},
      {"over the limit without a distance: the pass rests on it", PhdTest, "-70,0,0,0,0,0,NAN,0,0", 0xFF, 0, 0, 0, 0,
       0, 1, 0, 0, 1},
      {"within the limit a missing distance changes nothing", PhdTest, "59.9,0,0,0,0,0,NAN,0,0", 1, 1, 0, 0, 0, 0, 1,
       1, 0, 0},
      {"an endless phase with jumps 5 apart stays failed", PhdTest, "-1e999,0,0,0,0,0,5,0,0", 1, 0, 0, 0, 0, 0, 1, 0,
       1, 0},
      {"a word for the EVM within the limit is invalid", EvmTest, "0,0,OFF,OFF,0,0,0,0,0", 0, 0, 0xFF, 0, 0, 0, 0xFF,
       0, 0, 1},
      {"a word for the EVM under a negative limit stays failed", EvmTest, "0,0,OFF,1,0,0,0,0,0", 0, 0, 1, 0, 0, 0, 1,
       0, 1, 0, -1.0},
      {"a NAN EVM is invalid even under a negative limit", EvmTest, "0,0,NAN,1,0,0,0,0,0", 0, 0, 0xFF, 0, 0, 0, 1, 0,
       0, 1, -1.0},
      {"an endless frequency error fails", FrequencyErrorTest, "0,-1e999,0,0,0,0,0,0,0", 0, 0, 0, 0, 1, 0, 1, 0, 1, 0},
      {"dashes for the frequency error are invalid", FrequencyErrorTest, "0,---,0,0,0,0,0,0,0", 0, 0, 0, 0, 0xFF, 0,
       1, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new dialog log for each case, so the check for an empty log at the end covers this answer
    // alone.
    kav::test::ScopedDialogs dialogs;
    PhaseJumpParams p = Defaults();
    p.SelectedTests = c.tests;
    p.EvmUpperLimit = c.evmUpper;
    std::vector<uint8_t> params = BytesOf(p);
    // Starting from zero makes a state of 0 proof that an unselected result was left alone.
    std::vector<uint8_t> meas(sizeof(PhaseJumpMeas), 0);
    SubModuleLink link;
    // Step 11 is the one that takes the answer to FETC:MOD:PHD?; calling it directly needs no
    // script and no earlier steps.
    kav::test::EvaluateStep(Item(), link, 11, c.answer, params, meas);
    const PhaseJumpMeas m = BlockAs<PhaseJumpMeas>(meas);
    EXPECT_EQ(m.MaxPhaseDiscontinuityState, c.phdState);
    EXPECT_EQ(m.MaxPhaseDiscontinuityPassed, c.phdPassed);
    EXPECT_EQ(m.MaxEvmState, c.evmState);
    EXPECT_EQ(m.MaxEvmPassed, c.evmPassed);
    EXPECT_EQ(m.MaxFrequencyErrorState, c.freqState);
    EXPECT_EQ(m.MaxFrequencyErrorPassed, c.freqPassed);
    EXPECT_EQ(m.MaxEvmBelowThresholdState, c.belowState);
    EXPECT_EQ(link.PassedCount, c.passed);
    EXPECT_EQ(link.FailedCount, c.failed);
    // Invalid results have a counter of their own and must not show up as failures. With all three
    // tests selected and a NAN frequency error the counts are 2 passed, 0 failed, 1 NAN.
    EXPECT_EQ(link.NanCount, c.nan);
    EXPECT_TRUE(dialogs->Log().empty());
  }
}

TEST(WcdmaPhaseJump, ReadsCountsAndPowersAndRefusesShortAnswers) {
  kav::test::ScopedDialogs dialogs;
  std::vector<uint8_t> params = BytesOf(Defaults());
  std::vector<uint8_t> meas(sizeof(PhaseJumpMeas), 0);
  SubModuleLink link;
  // Counts are cut to whole numbers, so 5.9 becomes 5, and exponents are understood, so 1e1
  // becomes 10. The tenth field is ignored: a longer answer is accepted, a shorter one is not.
  kav::test::EvaluateStep(Item(), link, 11, "1,2,3,4,5.9,1e1,7,8.5,-9.5,extra", params, meas);
  PhaseJumpMeas m = BlockAs<PhaseJumpMeas>(meas);
  EXPECT_EQ(m.PhdAboveStaticCount, 5);
  EXPECT_EQ(m.PhdAboveDynamicCount, 10);
  EXPECT_EQ(m.PhdMinimumDistance, 7);
  EXPECT_EQ(m.MaxUePower, 8.5);
  EXPECT_EQ(m.MinUePower, -9.5);
  EXPECT_EQ(m.MaxEvmBelowThreshold, 4.0);
  // Values the tester did not give are kept as no number, never as an infinity or a 0 it never measured; a count
  // it never reported is kept as 0.
  std::vector<uint8_t> unread(sizeof(PhaseJumpMeas), 0);
  SubModuleLink unreadLink;
  kav::test::EvaluateStep(Item(), unreadLink, 11, "-1e999,NAN,1e999,ERR,1e999,NAN,-1e999,1e999,-1e999", params,
                          unread);
  m = BlockAs<PhaseJumpMeas>(unread);
  // The stored value alone cannot reproduce a verdict: an endless phase can be judged as failed,
  // yet it is kept here as no number. The plain equality also relies on kNoNumber being an
  // ordinary value, since a real NaN would not equal itself.
  for (double v : {m.MaxPhaseDiscontinuity, m.MaxFrequencyError, m.MaxEvm, m.MaxEvmBelowThreshold, m.MaxUePower,
                   m.MinUePower})
    EXPECT_EQ(v, kav::kNoNumber);
  for (int32_t count : {m.PhdAboveStaticCount, m.PhdAboveDynamicCount, m.PhdMinimumDistance}) EXPECT_EQ(count, 0);
  // The report shows the UE powers as no number, never as "0.00 dBm".
  {
    PhaseJumpParams shown = Defaults();
    shown.SelectedTests = PhdTest;
    MeasRun r(shown);
    // Set by hand so that the report has an executed phase result to show beside the unread
    // powers.
    m.MaxPhaseDiscontinuityState = kav::kExecuted;
    r.h.Meas(r.index) = BytesOf(m);
    const auto texts = kav::test::ReportTexts(r.h.DrawReport(false));
    for (const char* name : {"Maximum UE Power:", "Minimum UE Power:"}) {
      // The report texts form a flat list in which a value directly follows its label, so the
      // entry after the match is the number shown. Both iterators are checked before the second
      // one is read.
      const auto at = std::find(texts.begin(), texts.end(), std::string(name));
      ASSERT_NE(at, texts.end()) << name;
      ASSERT_NE(at + 1, texts.end()) << name;
      EXPECT_EQ(*(at + 1), "NAN") << name;
    }
  }

  std::vector<uint8_t> untouched(sizeof(PhaseJumpMeas), 0);
  SubModuleLink shortLink;
  // Eight fields are one short of the nine required. The block must stay zero in every byte,
  // including the fields whose values did arrive, and the item must end.
  kav::test::EvaluateStep(Item(), shortLink, 11, "1,2,3,4,5,6,7,8", params, untouched);
  EXPECT_EQ(untouched, std::vector<uint8_t>(sizeof(PhaseJumpMeas), 0));
  EXPECT_EQ(shortLink.StepResult, 4);
  EXPECT_TRUE(shortLink.ItemDone);
  // The log is shared by all evaluations in this test, so a count of one also shows that the long
  // answer and the unreadable one opened no dialog.
  ASSERT_EQ(dialogs->Log().size(), 1u);
  EXPECT_EQ(dialogs->Log()[0].text, kShort);
}

// A curve step fills its own curve, the frequency error scaled from kHz to Hz, and nothing beside it, even from
// an answer longer than the curve.
TEST(WcdmaPhaseJump, StoresEachCurveInItsOwnPlace) {
  const struct {
    int step;
    // Byte offset and length within the result block, which let one loop check curves of different
    // lengths and compare the complete block afterwards.
    size_t offset, points;
    double scale;
  } cases[] = {
      {12, offsetof(PhaseJumpMeas, UePowerCurve), kPowerPoints, 1.0},
      {13, offsetof(PhaseJumpMeas, PhdCurve), kSlotPoints, 1.0},
      {14, offsetof(PhaseJumpMeas, EvmCurve), kSlotPoints, 1.0},
      {15, offsetof(PhaseJumpMeas, FrequencyErrorCurve), kSlotPoints, 1000.0},
  };
  PhaseJumpParams p = Defaults();
  // Every curve needs its bit here, because a run without the EVM or frequency error bit does not
  // fetch those curves.
  p.SelectedTests = WithGraphics | PhdTest | EvmTest | FrequencyErrorTest;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas(sizeof(PhaseJumpMeas), 0);
    SubModuleLink link;
    // The extra 99 would land just behind the curve if the step trusted the length of the answer.
    // For the phase curve that is 448 + 45 * 8 = 808, the first EVM point.
    kav::test::EvaluateStep(Item(), link, c.step, Values(static_cast<int>(c.points), 1.0, 1.0) + ",99", params, meas);
    std::vector<uint8_t> expected(sizeof(PhaseJumpMeas), 0);
    for (size_t i = 0; i < c.points; ++i) {
      // Whole numbers times 1000 are exact in a double, so the byte-for-byte comparison below
      // needs no tolerance. The last frequency point is 45 * 1000 = 45000.
      const double v = (1.0 + static_cast<double>(i)) * c.scale;
      std::memcpy(expected.data() + c.offset + i * sizeof v, &v, sizeof v);
    }
    // Only the last curve step raises the flag; the three before it must leave it 0.
    if (c.step == 15) expected[offsetof(PhaseJumpMeas, CurvesDone)] = 1;
    EXPECT_EQ(meas, expected);
    // A point the tester did not give is kept as no number, scaled or not: the curve breaks there.
    std::vector<uint8_t> unread(sizeof(PhaseJumpMeas), 0);
    SubModuleLink unreadLink;
    // The unreadable word takes the place of the first point and the generated values are one
    // fewer, so the total is still full length and the answer is not refused as short.
    kav::test::EvaluateStep(Item(), unreadLink, c.step, "ERR," + Values(static_cast<int>(c.points) - 1, 2.0, 1.0),
                            params, unread);
    double first = 0.0, second = 0.0;
    std::memcpy(&first, unread.data() + c.offset, sizeof first);
    std::memcpy(&second, unread.data() + c.offset + sizeof second, sizeof second);
    // The marker must be stored unscaled: multiplied by 1000 it would no longer equal kNoNumber
    // and would be drawn as a point.
    EXPECT_EQ(first, kav::kNoNumber);
    EXPECT_DOUBLE_EQ(second, 2.0 * c.scale);
  }
}

// Matches any part of a line, so a search for "1.0 dB" is also satisfied by "-1.0 dB". Where that
// matters, compare whole texts instead.
bool Shows(const std::vector<std::string>& report, const std::string& text) {
  for (const auto& line : report)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TEST(WcdmaPhaseJump, DemoPassesAndDrawsThePowerPattern) {
  // Every slot of the down pattern as offsets from slot 0 (five falling, four rising, each run one lower); the up
  // pattern mirrors them.
  const double down[kPowerPoints] = {0,  -1, -2, -3, -4, -5, -4, -3, -2, -1, -2, -3, -4, -5, -6, -5,
                                     -4, -3, -2, -3, -4, -5, -6, -7, -6, -5, -4, -3, -4, -5, -6, -7,
                                     -8, -7, -6, -5, -4, -5, -6, -7, -8, -9, -8, -7, -6, -5};
  // The targets of -60 and 60 lie outside the range of -55 to 24 dBm, so the curve is pushed
  // against both ends.
  const struct {
    const char* name;
    double target;
    int32_t direction;
  } cases[] = {
      {"defaults: down pattern from the highest power", 0.0, 1},
      {"down pattern around 10 dBm", 10.0, 1},
      {"up pattern from far below: held at -55 dBm", -60.0, 0},
      {"up pattern from far above: held at 24 dBm", 60.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PhaseJumpParams p = Defaults();
    p.UeTargetPower = c.target;
    p.PhdDirection = c.direction;
    MeasRun r(p);
    // In demo mode the item makes up its own results, so no script is set before the run.
    r.h.SetDemo(true);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    const PhaseJumpMeas m = BlockAs<PhaseJumpMeas>(r.h.Meas(r.index));
    EXPECT_EQ(r.h.Link().PassedCount, 1);
    EXPECT_EQ(r.h.Link().FailedCount, 0);
    EXPECT_EQ(m.CurvesDone, 1);
    EXPECT_EQ(m.MaxUePower - m.MinUePower, 8.0);
    // The power the pattern starts from is drawn around the target, never left at the block's zero.
    const double start = c.direction == 1 ? m.MaxUePower : m.MinUePower;
    // The start lies between zero and the target in magnitude. A target of 0 therefore forces a
    // start of exactly 0, which is why only the other targets must give something else.
    EXPECT_LE(std::fabs(start), std::fabs(c.target));
    if (c.target != 0.0) {
      EXPECT_NE(start, 0.0);
    }
    // With the highest power still under the threshold there is no EVM value below it to report,
    // and the demo marks that as 0xFF, just as a measured NAN would be.
    EXPECT_EQ(m.MaxEvmBelowThresholdState, m.MaxUePower < p.EvmThreshold ? 0xFF : 1);
    const double base = c.direction == 1 ? m.MaxUePower : m.MinUePower;
    EXPECT_EQ(m.UePowerCurve[0], base);
    // Point 0 is the start power itself and is compared without limits, so clamping is expected
    // from point 1 on. In the up pattern point 5 is start + 5: a start of 22 would give 27 and be
    // held at 24.
    for (size_t i = 1; i < std::size(down); ++i) {
      const double offset = c.direction == 1 ? down[i] : -down[i];
      EXPECT_NEAR(m.UePowerCurve[i], std::clamp(base + offset, -55.0, 24.0), 1e-9) << i;
    }
    // The comparison above allows 1e-9 of difference; this loop does not, so a point even slightly
    // outside the range fails.
    for (int i = 1; i < kPowerPoints; ++i) {
      EXPECT_GE(m.UePowerCurve[i], -55.0) << i;
      EXPECT_LE(m.UePowerCurve[i], 24.0) << i;
    }
    for (double v : m.PhdCurve) EXPECT_LE(std::fabs(v), p.DynamicPhdUpperLimit);
    const auto report = r.h.DrawReport();
    EXPECT_TRUE(Shows(report, "Attenuation (In/Out) 0.0 / 0.0 dB"));
    EXPECT_TRUE(Shows(report, "Phase Discontinuity:"));
    EXPECT_TRUE(Shows(report, "PHD Minimum Distance:"));
    EXPECT_TRUE(Shows(report, "Power versus Slot (PHD)"));
    EXPECT_TRUE(Shows(report, "Phase Discontinuity versus Slot"));
    // The default selection of 7 has no EVM bit, so its graph must be missing although the curves
    // are marked as done.
    EXPECT_FALSE(Shows(report, "EVM versus Slot (PHD)"));
    EXPECT_TRUE(Shows(report, "DL Channel: 10562, Attenuation(In/Out) 0.0 / 0.0 dB"));
  }
}

TEST(WcdmaPhaseJump, GraphAxesFollowTheResults) {
  const struct {
    const char* name;
    // The size of the phase or frequency result, without its sign, picks the axis, and a limit
    // belongs to the wider range. Phase below 15 gives 15, below 30 gives 30, otherwise 90;
    // frequency error below 50 gives 50, below 100 gives 100, otherwise 400.
    double phd, freq, maxPower, minPower;
    std::vector<std::string> ticks;
    // Compared as whole texts, for ticks that a partial match would find inside another one, such
    // as "1.0 dB" inside "-1.0 dB".
    std::vector<std::string> exactTicks = {};
    std::vector<std::string> absent = {};
  } cases[] = {
      {"small results: the narrow ranges", 10.0, -40.0, 0.0, -8.0, {"-15.0 \xB0", "-50.0 Hz", "-9.0 dB"}},
      {"exactly 15 degrees and -50 Hz take the next range", 15.0, -50.0, 0.0, -8.0, {"-30.0 \xB0", "-100.0 Hz"},
       {"-80.0 Hz"}},
      {"large results: the widest ranges", -95.0, 150.0, 0.0, -8.0, {"-90.0 \xB0", "-400.0 Hz"}, {"-350.0 Hz"}},
      {"between 15 and 30 degrees: steps of 5", 20.0, -40.0, 0.0, -8.0, {"-30.0 \xB0"}, {"-25.0 \xB0"}},
      {"exactly 30 degrees and 100 Hz take the widest ranges", 30.0, 100.0, 0.0, -8.0, {"-90.0 \xB0", "-400.0 Hz"}},
      {"under 50 Hz the narrowest range alone", 10.0, -40.0, 0.0, -8.0, {"-50.0 Hz"}, {}, {"-100.0 Hz", "-60.0 Hz"}},
      {"a damaged block with the powers swapped still gets an ordered axis", 0.0, 0.0, -8.0, 0.0, {"-7.0 dB", "-1.0 dB"}},
      {"powers swapped 2 dB apart meet: the axis still spans a step", 0.0, 0.0, -2.0, 0.0, {"-1.0 dB"}, {"1.0 dB"}},
      // A result the tester gave no number for sizes its axis as the 0 it reads as, never as a code's 10^37.
      {"results without a number: the narrow ranges", kav::kNoNumber, kav::kNoNumber, kav::kNoNumber, -8.0,
       {"-15.0 \xB0", "-50.0 Hz", "-9.0 dB"}, {}, {"-90.0 \xB0", "-400.0 Hz"}},
  };
  // The power axis leaves 1 dB beyond each extreme, so a minimum of -8 gives a -9.0 tick. With the
  // powers swapped as -8 and 0 the ends become -7 and -1 and must be put in order; as -2 and 0
  // both ends fall on -1, and the axis has to be widened to reach 1.0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PhaseJumpParams p = Defaults();
    p.SelectedTests = WithGraphics | PhdTest | EvmTest | FrequencyErrorTest;
    MeasRun r(p);
    // The block is filled by hand rather than by a run, so the drawing is tested alone, even with
    // power values that a measurement would not give.
    PhaseJumpMeas m{};
    m.MaxPhaseDiscontinuity = c.phd;
    m.MaxFrequencyError = c.freq;
    m.MaxUePower = c.maxPower;
    m.MinUePower = c.minPower;
    m.CurvesDone = 1;
    r.h.Meas(r.index) = BytesOf(m);
    const auto report = r.h.DrawReport();
    for (const auto& tick : c.ticks) EXPECT_TRUE(Shows(report, tick)) << tick;
    const auto texts = kav::test::ReportTexts(report);
    for (const auto& tick : c.exactTicks) EXPECT_NE(std::find(texts.begin(), texts.end(), tick), texts.end()) << tick;
    for (const auto& tick : c.absent) EXPECT_FALSE(Shows(report, tick)) << tick;
    EXPECT_TRUE(Shows(report, "Frequency Error versus Slot (PHD)"));
  }
}

// Opens the settings dialog on a block with one bit it does not show, 0x40, and follows what OK
// and Cancel do to the stored bytes.
TEST(WcdmaPhaseJump, DialogKeepsOnlyItsBitsAndTheChosenDirection) {
  const struct {
    const char* name;
    int32_t direction;
    bool ok;
    int chooseDirection;  // -1: leave
    uint32_t testsAfter;
    int32_t directionAfter;
  } cases[] = {
      {"OK drops bits the dialog does not show", 1, true, -1, 0x07, 1},
      {"Cancel keeps every bit", 1, false, -1, 0x47, 1},
      {"an unknown direction opens unselected and stores -1", 5, true, -1, 0x07, -1},
      {"choosing up stores 0", 5, true, 0, 0x07, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::ScopedDialogs dialogs;
    PhaseJumpParams p = Defaults();
    // 0x47 is 0x40 + 0x07: OK rebuilds the selection from what is shown and stores 0x07, while
    // Cancel must keep 0x47.
    p.SelectedTests = 0x47;
    p.PhdDirection = c.direction;
    std::vector<uint8_t> params = BytesOf(p);
    const std::vector<uint8_t> before = params;
    // Must be queued before ConfigureTest, which runs it as the user's part of the dialog.
    // Capturing c by reference is fine because the dialog ends within the same pass of the loop.
    dialogs->QueueDialog([&c](kav::dlg::DialogSession& s) {
      // A direction of 5 matches no entry, so nothing is selected; unless the user chooses one, OK
      // then stores -1 and not the old 5.
      EXPECT_EQ(s.GetSelection(1001), c.direction == 5 ? -1 : c.direction);
      EXPECT_FALSE(s.IsEnabled(1017));
      EXPECT_FALSE(s.IsEnabled(1006));
      // Clearing this check enables field 1017 at once and is stored on OK as Autoranging 0.
      s.SetCheck(1018, false);
      EXPECT_TRUE(s.IsEnabled(1017));
      if (c.chooseDirection >= 0) s.Select(1001, c.chooseDirection);
      s.Click(c.ok ? 2002 : kav::IDCANCEL);
      return s.Result();
    });
    Item().Item()->ConfigureTest(params.data());
    if (!c.ok) {
      // Compares the whole block, so the autoranging check cleared in the dialog must not have
      // leaked into it before Cancel.
      EXPECT_EQ(params, before);
      continue;
    }
    const PhaseJumpParams after = BlockAs<PhaseJumpParams>(params);
    EXPECT_EQ(after.SelectedTests, c.testsAfter);
    EXPECT_EQ(after.PhdDirection, c.directionAfter);
    EXPECT_EQ(after.Autoranging, 0);
  }
}

TEST(WcdmaPhaseJump, DialogRefusesAnExceededBudgetAndKeepsTheBandOnTheEmptyEntry) {
  kav::test::ScopedDialogs dialogs;
  PhaseJumpParams p = Defaults();
  // With no bits set the skip of the channel setup is off too, and the level field 1006, disabled
  // in the previous test, is written here.
  p.SelectedTests = 0;
  p.OperatingBandIndex = 3;
  p.DownlinkChannel = 1600;
  std::vector<uint8_t> params = BytesOf(p);
  dialogs->QueueDialog([](kav::dlg::DialogSession& s) {
    // A level of 0 is refused: OK leaves the dialog open and shows 1012. Putting back -3.3 lets
    // the same button succeed, so a refusal must not block a second try.
    s.SetText(1006, "0");
    s.Click(2002);
    EXPECT_FALSE(s.Ended());
    EXPECT_TRUE(s.IsVisible(1012));
    s.SetText(1006, "-3.3");
    // Entry 9 is the empty one and names no band, so choosing it must leave the stored index at 3
    // instead of replacing it with 9, and the channel at 1600.
    s.Select(1000, 9);
    s.Click(2002);
    return s.Result();
  });
  Item().Item()->ConfigureTest(params.data());
  const PhaseJumpParams after = BlockAs<PhaseJumpParams>(params);
  EXPECT_EQ(after.OperatingBandIndex, 3);
  EXPECT_EQ(after.CpichLevel, -3.3);
  EXPECT_EQ(after.DownlinkChannel, 1600u);
}

}  // namespace
