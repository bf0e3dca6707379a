// "WCDMA Call Testset" through the item harness: opening steps, command tables, evaluation per step, demo, report and dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../common/WcdmaMeasTest.h"
#include "ItemTestKit.h"
#include "ItemHarness.h"
#include "WcdmaSuiteBlocks.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"

namespace {

using namespace wcdmasuite;
using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Item;
using kav::test::SequenceHarness;
using namespace kav::test::wmeas;
using kav::test::Tester;

// The cases start from the item's own default block, so the limits they lean on are the item's
// defaults. RSCP of -60 and -50 dBm, for instance, is met exactly only as long as those defaults
// stand, and a changed default shows up as failures in cases that seem unrelated.
SuiteParams Defaults() { return kav::test::DefaultsAs<SuiteParams>(Item()); }

// Pins what saved files depend on: the item's name, its defaults, and the number and spelling of
// the keys. The harness saves the two blocks and the tags are compared as text, so a renamed,
// added or removed key fails here before it makes older files unreadable.
TEST(WcdmaSuite, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "WCDMA Call Testset");
  const SuiteParams p = Defaults();
  EXPECT_EQ(p.SelectedTests, 0x0FC0F3FDu);
  EXPECT_EQ(p.SelectedTests2, 0u);
  EXPECT_EQ(p.DownlinkChannel, 10562u);
  EXPECT_EQ(p.HoldoffTime, 2000u);
  EXPECT_EQ(Item().Item()->GetDescription(BytesOf(p).data()), nullptr);
  const auto saved = kav::test::SavedParams(Item(), BytesOf(p));
  // The count guards against a key lost or added in the middle, which the checks of the first and
  // last key would not notice.
  ASSERT_EQ(saved.tags.size(), 90u);
  EXPECT_EQ(saved.tags.front(), "AICH_Level");
  EXPECT_EQ(saved.tags.back(), "Selected_Tests_2");
  // The selection word is saved in decimal: 0x0FC0F3FD is 264303613. This key is written with
  // spaces while the last one has underscores, and both have to stay exactly so.
  EXPECT_EQ(saved["Selected Tests"], "264303613");
  SuiteMeas m{};
  const auto meas = kav::test::SavedMeas(Item(), BytesOf(p), BytesOf(m));
  EXPECT_EQ(meas.tags.size(), 165u);
  // These keys are matched letter for letter with the spelling they are saved under. A tidier
  // spelling in the item would be a different key.
  EXPECT_TRUE(meas.Has("Code Domain Power Maimum at Channel"));
  EXPECT_TRUE(meas.Has("Reported Maximum UE Timming Error Executed"));
}

// Puts the group's secondary address and a semicolon in front of the command, the form in which
// the item queues its commands for the tester.
std::string C(const std::string& command) { return std::to_string(kWcdma) + ";" + command; }
// One scripted exchange. Queries, which contain a question mark, are given their answer; plain
// settings leave the answer empty.
kav::test::Exchange T(const std::string& command, std::string answer = {}) { return Tester(C(command), std::move(answer)); }

// Builds the opening conversation from the state the tester reports. The defaults describe a
// tester that is already right: call established, band OB1, channel 10562. Those values have to
// agree with the item's default block, because a difference is exactly what makes the item send a
// band or channel command.
std::vector<kav::test::Exchange> Opening(const char* state = "CEST", const char* band = "OB1", const char* channel = "10562") {
  std::vector<kav::test::Exchange> s = {T("INP:STAT?", "RF1"), T("SIGN:STAT?", state)};
  // Without an established call the item stops after the second query, so the script must end
  // there too; further expected exchanges would stay unanswered.
  if (std::string(state) != "CEST") return s;
  s.push_back(T("CONF:NETW:OBAN?", band));
  // The setting follows its query only when the tester stands on another band. The channel works
  // alike: an answer of 1200 adds the command for 10562, an answer of 10562 adds nothing.
  if (std::string(band) != "OB1") s.push_back(T("CONF:NETW:OBAN OB1"));
  s.push_back(T("CONF:BSS:CHAN?", channel));
  if (std::string(channel) != "10562") s.push_back(T("CONF:BSS:CHAN 10562 CH"));
  return s;
}

// Covers the two ways the run ends before it measures anything. Each shows one message and leaves
// the measurement block untouched.
TEST(WcdmaSuite, StopsOnAForeignGroupAndWithoutACall) {
  const struct {
    const char* name;
    // The group currently addressed and the WCDMA group that is installed, -1 standing for none.
    // The run goes on only when the current one is the WCDMA group.
    int current, own;
    const char* state;
    const char* message;
  } cases[] = {
      {"WCDMA non-signalling group", 11, kWcdma, "CEST", kWrongGroup},
      {"no WCDMA group installed", -1, -1, "CEST", kWrongGroup},
      {"registered only", kWcdma, kWcdma, "REG", kNoCall},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeasRun r(Defaults(), c.current, c.own);
    // With a foreign group not even the first query may go out, so the script is empty. With the
    // right group the queries run up to the call state and stop at REG.
    r.h.Expect(c.current == kWcdma ? Opening(c.state) : std::vector<kav::test::Exchange>{});
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    const auto log = r.h.Dialogs().Log();
    // Exactly one message: a second one would mean that a later step still ran after the stop.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, c.message);
    // The block must be zero in all its bytes, so that no result of a stopped run can be taken for
    // a measured one.
    EXPECT_EQ(r.h.Meas(r.index), std::vector<uint8_t>(sizeof(SuiteMeas), 0));
  }
}

// Nothing selected: the steps that send anyway, in order; band and channel commands only when needed.
TEST(WcdmaSuite, SendsTheFixedStepsWithNothingSelected) {
  const struct {
    const char* name;
    const char* band;
    const char* channel;
  } cases[] = {{"tester on band and channel", "OB1", "10562"}, {"other band and channel", "OB3", "1200"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteParams p = Defaults();
    // Clears the whole word, the report bits included, which leaves the steps that do not depend
    // on a selection.
    p.SelectedTests = 0;
    // Autoranging off makes the level commands predictable: manual mode followed by the maximum of
    // 5.0, which appears in the script below.
    p.Autoranging = 0;
    p.ManualLevel = 5.0;
    MeasRun r(p);
    // The script is matched in order, so moving a step in the item means moving its line here. The
    // power answer 0.5 matters: it is within 5 dB of the 0 dBm target, so the settling step passes
    // at once. An answer such as 6.0 would repeat that step and send its query again.
    r.h.Expect(Opening("CEST", c.band, c.channel) +
               std::vector<kav::test::Exchange>{
                   T("CONF:BSS:OPOW -50.60"), T("CONF:BSS:PHYS:LEV:CPIC:PRIM -3.30"),
                   T("CONF:BSS:PHYS:LEV:SCH:PRIM -8.30"), T("CONF:BSS:PHYS:LEV:SCH:SEC -8.30"),
                   T("CONF:BSS:PHYS:LEV:CCPC:PRIM -5.30"), T("CONF:BSS:PHYS:LEV:CCPC:SEC -5.30"),
                   T("CONF:BSS:PHYS:LEV:DPDC -10.30"), T("CONF:BSS:PHYS:DPCH:POFF 0.00"), T("LEV:MODE MAN"),
                   T("LEV:MAX 5.0"), T("SENS:CORR:LOSS:INP1 0.0"), T("SENS:CORR:LOSS:OUTP1 0.0"),
                   T("CONF:BSS:TPC:MODE?;SSIZ?", "ALG1,1"), T("CONF:BSS:TPC:PTYP CLOP"),
                   T("CONF:UES:PCON:TPOW:REF TPOW"), T("CONF:UES:PCON:TPOW:VAL 0.0"), T("CONF:BSS:OPOW -50.60"),
                   T("SIGN:STAT?", "CEST"), T("CONF:BSS:TPC:PTYP CLOP;*OPC?", "1"), T("TRIG:SOUR FRUN"),
                   T("CONF:NPOW:CONT 1,SING,NONE,NONE"), T("READ:NPOW?", "0.5,0,0,0,0,0"), T("TRIG:SOUR SIGN"),
                   T("CONF:BSS:TPC:PTYP CLOP")});
    // The settling step hands the view bit to the main window instead of writing it from the run's thread.
    // The filter it hands on is the link's whole, even at the longest the link holds.
    const std::string filter(sizeof r.h.Link().ViewFilter - 1, 'F');
    // The filter is one character shorter than the array, and the copy takes one byte more for the
    // terminating zero, so the array is filled to its last byte.
    std::memcpy(r.h.Link().ViewFilter, filter.c_str(), filter.size() + 1);
    std::vector<std::pair<int32_t, int32_t>> requests;
    // Stands in for the main window. The request is read and copied inside the handler, so the
    // test does not depend on how long the sender keeps it.
    r.h.Port().SetHandler(kav::UM_REFRESH_MAIN_WINDOW, [&](kav::WPARAM w, kav::LPARAM) {
      const auto* request = reinterpret_cast<const ViewFilterRequest*>(w);
      // The bit must still be clear when the message arrives. If the run had set it itself before
      // asking, this is where it would show.
      EXPECT_EQ(r.h.Link().ViewMode.load() & 0x40, 0);
      // A message without a request is accepted and passed over; only those carrying one are
      // collected.
      if (request) {
        requests.emplace_back(request->ViewModeMask, request->ViewModeBits);
        EXPECT_EQ(std::string(request->ViewFilter), filter);
      }
      return kav::LRESULT{0};
    });
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_TRUE(r.h.Dialogs().Log().empty());
    // The scripted answer "ALG1,1" was written back into the item's parameters as mode 1.
    EXPECT_EQ(BlockAs<SuiteParams>(r.h.Params(r.index)).TpcAlgorithmMode, 1);
    // One request for the whole run, with mask and bits both 0x40: it sets that bit and leaves the
    // others of the view mode alone.
    EXPECT_EQ(requests, (std::vector<std::pair<int32_t, int32_t>>{{0x40, 0x40}}));
  }
}

// One evaluated step at a time, over the defaults with the named changes.
struct StepCase {
  const char* name;
  uint32_t tests, tests2;
  // The step number as the item counts it. Inserting a step in the item shifts the numbers behind
  // it, and with them the cases in these tables.
  int step;
  std::string answer;
  // Runs after the selections and the algorithm mode are set, so it can override either. Null when
  // the defaults will do.
  void (*tune)(SuiteParams&);
  // Receives the parameters too, because step 8 stores its result there and not in the measurement
  // block.
  void (*check)(const SuiteParams&, const SuiteMeas&, const SubModuleLink&);
};

// Evaluates one step per case without running the steps before it. What those would have left
// behind has to be supplied by the case or by the lines below; the blocks and the link are new
// each time, so no case depends on its neighbours.
void RunSteps(const StepCase* cases, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    const StepCase& c = cases[k];
    SCOPED_TRACE(c.name);
    kav::test::ScopedDialogs dialogs;
    SuiteParams p = Defaults();
    // Replaces the selection completely instead of adding to the defaults, so the pass and fail
    // counts belong to the case's own bits.
    p.SelectedTests = c.tests;
    p.SelectedTests2 = c.tests2;
    // Step 8 would normally supply the mode. Setting it here gives cases on later steps algorithm
    // 1 with 1 dB steps unless their tune function says otherwise.
    p.TpcAlgorithmMode = 1;
    if (c.tune) c.tune(p);
    std::vector<uint8_t> params = BytesOf(p);
    // Starting from zero makes an Executed byte of 0 mean that the step left that result alone.
    std::vector<uint8_t> meas(sizeof(SuiteMeas), 0);
    SubModuleLink link;
    kav::test::EvaluateStep(Item(), link, c.step, c.answer, params, meas);
    c.check(BlockAs<SuiteParams>(params), BlockAs<SuiteMeas>(meas), link);
  }
}

std::string Parts(int n, const std::string& value) {
  std::string s;
  // The comma goes in front of all but the first part, so Parts(3, "0") is "0,0,0" with no comma
  // at either end. Callers that join several groups write the commas between them.
  for (int i = 0; i < n; ++i) s += (i ? "," : "") + value;
  return s;
}

// Inner loop limits of their own for each pair, and the algorithm mode.
void IlpLimits(SuiteParams& p, int32_t mode) {
  p.TpcAlgorithmMode = mode;
  // Six different numbers, so that a value compared with the wrong limit changes a verdict. An
  // average error of 0.32 misses the 1 dB limit of 0.31 but would pass the 2 dB limit of 0.41.
  p.Ilp0AvgUpper = 0.11;
  p.Ilp0MaxUpper = 0.21;
  p.Ilp1AvgUpper = 0.31;
  p.Ilp1MaxUpper = 0.61;
  p.Ilp2AvgUpper = 0.41;
  p.Ilp2MaxUpper = 0.81;
}

// Feeds single answers to the steps for power, error rates, UE reports, emission mask and OCNS
// level. The cases fix which part of an answer feeds which result, which limits are inclusive, and
// which results are counted and which are only shown.
TEST(WcdmaSuite, EvaluatesPowerBerReportsAndMask) {
  const StepCase cases[] = {
      {"TPC mode ALG2", 0, 0, 8, "ALG2,2", nullptr,
       [](const SuiteParams& p, const SuiteMeas&, const SubModuleLink&) { EXPECT_EQ(p.TpcAlgorithmMode, 3); }},
      {"TPC mode 2 dB", 0, 0, 8, "ALG1,2", nullptr,
       [](const SuiteParams& p, const SuiteMeas&, const SubModuleLink&) { EXPECT_EQ(p.TpcAlgorithmMode, 2); }},
      {"TPC short answer", 0, 0, 8, "ALG1", nullptr,
       [](const SuiteParams&, const SuiteMeas&, const SubModuleLink& l) { EXPECT_EQ(l.StepResult, 4); }},
      {"max power at the limits", MaxPowerRms, MaxPowerPeak, 23, "0,29,0,0,19,0", nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // Part 1 (29) is the peak and part 4 (19) the RMS power. Both lie exactly on a default
         // limit, the peak on its upper and the RMS on its lower one, and both pass, so the limits
         // are inclusive.
         EXPECT_EQ(m.MaxPowerPeak.Passed, 1);
         EXPECT_EQ(m.MaxPowerRms.Passed, 1);
         EXPECT_EQ(l.PassedCount, 2);
       }},
      {"max power missed by a hair", MaxPowerRms, MaxPowerPeak, 23, "0,29.01,0,0,18.99,0", nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // The same limits missed by 0.01: 29.01 is above the peak's upper limit and 18.99 below
         // the lower RMS limit, so both sides are really checked.
         EXPECT_EQ(m.MaxPowerPeak.Passed, 0);
         EXPECT_EQ(l.FailedCount, 2);
       }},
      // Each power from the statistic "Power Mode" names: parts 1 and 4 for the average, 2 and 5 for the maximum.
      {"min power peak and RMS from the average statistic", MinPowerRms, MinPowerPeak, 33, "0,-60,-40,0,-70,-45",
       [](SuiteParams& p) { p.PowerMode = 0; },
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // Average statistic: the peak is read from part 1 and the RMS from part 4. The maxima
         // beside them, -40 and -45, would fail, so reading the wrong statistic changes the
         // verdict as well as the value.
         EXPECT_EQ(m.MinPowerPeak.Value, -60.0);
         EXPECT_EQ(m.MinPowerPeak.Passed, 1);
         EXPECT_EQ(m.MinPowerRms.Value, -70.0);
         EXPECT_EQ(m.MinPowerRms.Passed, 1);
         EXPECT_EQ(l.PassedCount, 2);
       }},
      {"min power peak and RMS from the maximum statistic", MinPowerRms, MinPowerPeak, 33, "0,-60,-40,0,-70,-45",
       [](SuiteParams& p) { p.PowerMode = 1; },
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // The same answer with mode 1 takes parts 2 and 5 instead, and now both results fail
         // their upper limits.
         EXPECT_EQ(m.MinPowerPeak.Value, -40.0);
         EXPECT_EQ(m.MinPowerPeak.Passed, 0);
         EXPECT_EQ(m.MinPowerRms.Value, -45.0);
         EXPECT_EQ(m.MinPowerRms.Passed, 0);
         EXPECT_EQ(l.FailedCount, 2);
       }},
      {"min power peak alone from the maximum statistic", 0, MinPowerPeak, 33, "0,-40,-60,0,-45,-70",
       [](SuiteParams& p) { p.PowerMode = 1; },
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         EXPECT_EQ(m.MinPowerPeak.Value, -60.0);
         EXPECT_EQ(m.MinPowerPeak.Passed, 1);
         // Only the peak bit of the second word is set, so the RMS result stays untouched although
         // its part was in the answer.
         EXPECT_EQ(m.MinPowerRms.Executed, 0);
         EXPECT_EQ(l.PassedCount, 1);
       }},
      {"min power RMS alone: the peak is still kept from the maximum statistic", MinPowerRms, 0, 33,
       "0,-40,-60,0,-45,-70", [](SuiteParams& p) { p.PowerMode = 1; },
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         EXPECT_EQ(m.MinPowerRms.Value, -70.0);
         EXPECT_EQ(m.MinPowerRms.Passed, 1);
         // An unselected peak is still stored as a reading, but without a verdict: its Executed
         // byte stays 0 and it is not counted.
         EXPECT_EQ(m.MinPowerPeak.Value, -60.0);
         EXPECT_EQ(m.MinPowerPeak.Executed, 0);
         EXPECT_EQ(l.PassedCount, 1);
       }},
      {"max power peak and RMS from the maximum statistic", MaxPowerRms, MaxPowerPeak, 23, "0,30,25,0,30,22",
       [](SuiteParams& p) { p.PowerMode = 1; },
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         EXPECT_EQ(m.MaxPowerPeak.Value, 25.0);
         EXPECT_EQ(m.MaxPowerRms.Value, 22.0);
         EXPECT_EQ(l.PassedCount, 2);
       }},
      {"max power short: nothing stored", MaxPowerRms, 0, 23, "0,20,0,0,20", nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // Five parts where six are needed. The length is checked before anything is stored, so
         // even the RMS value that was present does not get into the block, and the step reports
         // 4.
         EXPECT_EQ(m.MaxPowerRms.Executed, 0);
         EXPECT_EQ(m.MaxPowerRms.Value, 0.0);
         EXPECT_EQ(l.StepResult, 4);
       }},
      {"BER NAN, BLER off", Ber | BlerOff, 0, 13, "NAN,5,0.5", nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // Three independent results from one answer: the NAN makes the BER invalid, the BLER of 5
         // has no verdict because BlerOff is set, and the DBLER of 0.5 is judged as usual.
         EXPECT_EQ(m.Ber.Executed, 0xFF);
         EXPECT_EQ(m.Bler.Executed, 0);
         EXPECT_EQ(m.Dbler.Passed, 1);
         EXPECT_EQ(l.NanCount, 1);
         EXPECT_EQ(l.PassedCount, 1);
       }},
      {"Ec/No NAN minimum keeps the maximum", UeReport | ReportEcNo, 0, 15, "NAN,-4.0", nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // The invalid minimum does not keep the maximum of -4.0 from being judged; it lies
         // exactly on its upper limit and passes.
         EXPECT_EQ(m.EcNoMin.Executed, 0xFF);
         EXPECT_EQ(m.EcNoMax.Passed, 1);
         EXPECT_EQ(m.EcNoMax.Executed, 1);
         EXPECT_EQ(l.NanCount, 1);
       }},
      {"Ec/No NAN maximum fails as the 0 it reads", UeReport | ReportEcNo, 0, 15, "-6,NAN", nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // The maximum is judged as 0, which is above its limit of -4, so it counts as measured
         // and failed. The minimum of -6 beside it adds nothing to the counts.
         EXPECT_EQ(m.EcNoMax.Executed, 1);
         EXPECT_EQ(m.EcNoMax.Passed, 0);
         EXPECT_EQ(l.FailedCount, 1);
         EXPECT_EQ(l.NanCount + l.PassedCount, 0);
       }},
      {"Ec/No maximum from its own part", UeReport | ReportEcNo, 0, 15, "-9,-3.9", nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // -3.9 comes from part 1 and misses the limit of -4. Had the step used part 0, the -9
         // there would have passed.
         EXPECT_EQ(m.EcNoMax.Value, -3.9);
         EXPECT_EQ(m.EcNoMax.Passed, 0);
         EXPECT_EQ(l.FailedCount, 1);
       }},
      {"RSCP limits met exactly", UeReport | ReportRscp, 0, 14, "-60,-50", nullptr,
       [](const SuiteParams&, const SuiteMeas&, const SubModuleLink& l) { EXPECT_EQ(l.PassedCount, 2); }},
      {"RSCP minimum above 0 dBm passes its lower-only limit", UeReport | ReportRscp, 0, 14, "1,-50", nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // The minimum has a lower limit alone, so 1 dBm passes although it lies far above the -50
         // dBm allowed for the maximum.
         EXPECT_EQ(m.RscpMin.Passed, 1);
         EXPECT_EQ(l.PassedCount, 2);
       }},
      {"timing errors and NAN", UeReport | ReportRxTxTimeDiff, 0, 18, "-3.7,NAN", nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // The conversion to a whole number cuts towards zero: -3.7 becomes -3, not -4.
         EXPECT_EQ(m.TimingErrorMin, -3);
         EXPECT_EQ(m.TimingErrorMinExecuted, 1);
         EXPECT_EQ(m.TimingErrorMaxExecuted, 0xFF);
         EXPECT_EQ(l.NanCount, 0) << "shown, never counted";
       }},
      {"reported UE TX power maximum as text", UeReport | ReportTxPower, 0, 17, "20,---", nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // Text in place of the maximum marks that half invalid and leaves the minimum as
         // measured. Reported transmit power takes no part in the verdict, so all three counters
         // stay at 0.
         EXPECT_EQ(m.UeTxPowerMin.Executed, 1);
         EXPECT_EQ(m.UeTxPowerMaxExecuted, 0xFF);
         EXPECT_EQ(l.NanCount, 0);
         EXPECT_EQ(l.PassedCount + l.FailedCount, 0);
       }},
      {"emission mask with one FAIL", EmissionMask, 0, 29, "OK,OK,OK,FAIL,OK,OK,OK,OK", nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // The mask has one verdict for its eight answers, and a single FAIL decides it. It still
         // counts as executed, and as one failure rather than one per answer.
         EXPECT_EQ(m.EmissionMaskPassed, 0);
         EXPECT_EQ(m.EmissionMaskExecuted, 1);
         EXPECT_EQ(l.FailedCount, 1);
       }},
      {"emission mask with all eight OK", EmissionMask, 0, 29, "OK,OK,OK,OK,OK,OK,OK,OK", nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         EXPECT_EQ(m.EmissionMaskPassed, 1);
         EXPECT_EQ(l.PassedCount, 1);
       }},
      {"emission trace of 1340 points", EmissionMask | EmissionMaskGraph, 0, 30, Parts(1340, "-40.5"), nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink&) {
         // Checking the last of the 1340 points shows that the trace is stored to its end.
         EXPECT_EQ(m.EmissionMaskGraphic[1339], -40.5);
         EXPECT_EQ(m.EmissionMaskGraphicExecuted, 1);
       }},
      {"OCNS level read", Ber, 0, 10, "-6.5", nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink&) {
         EXPECT_EQ(m.OcnsLevel, -6.5);
         EXPECT_EQ(m.OcnsLevelMeasured, 1);
       }},
      {"OCNS level not given: never shown as the one sent", Ber, 0, 10, "9.91E37", nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink&) {
         // 9.91E37 is the SCPI code for "not a number". It is kept as kNoNumber with the measured
         // flag clear, so the report cannot take it for a level.
         EXPECT_EQ(m.OcnsLevel, kav::kNoNumber);
         EXPECT_EQ(m.OcnsLevelMeasured, 0);
       }},
      {"call dropped at 21", 0, 0, 21, "REG", nullptr,
       [](const SuiteParams&, const SuiteMeas&, const SubModuleLink& l) { EXPECT_EQ(l.StepResult, 4); }},
  };
  RunSteps(cases, std::size(cases));
}

TEST(WcdmaSuite, EvaluatesModulationAndAclr) {
  // 37 parts: part k holds k/100 (UE power at part 36).
  std::string wcdma, qpsk;
  // Each part holds its own index divided by 100, so a stored value names the part it came from:
  // 0.31 can only be part 31.
  for (int k = 0; k < 37; ++k) wcdma += (k ? "," : "") + std::to_string(k / 100.0);
  // The QPSK answer is shorter, 31 parts from 0 to 30, with the UE power last.
  for (int k = 0; k < 31; ++k) qpsk += (k ? "," : "") + std::to_string(k / 100.0);
  const StepCase cases[] = {
      {"WCDMA average parts", Evm | UePower | PeakCodeDomainError, 0, 12, wcdma, nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink&) {
         // Under the average statistic the EVM peak comes from part 1 and its RMS from part 4.
         // Parts 31 and 36 hold the code domain error and the UE power.
         EXPECT_DOUBLE_EQ(m.EvmPeak.Value, 0.01);
         EXPECT_DOUBLE_EQ(m.EvmRms.Value, 0.04);
         EXPECT_DOUBLE_EQ(m.CodePeakDomainError.Value, 0.31);
         EXPECT_DOUBLE_EQ(m.UePowerModulation.Value, 0.36);
       }},
      {"WCDMA maximum parts", Evm | CarrierFreqError, 0, 12, wcdma, [](SuiteParams& p) { p.ModulationMode = 1; },
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink&) {
         // The maximum statistic moves each quantity to another part: the EVM peak from 1 to 2,
         // while the carrier error is read from part 26.
         EXPECT_DOUBLE_EQ(m.EvmPeak.Value, 0.02);
         EXPECT_DOUBLE_EQ(m.CarrierFreqError.Value, 0.26);
       }},
      {"QPSK: 31 parts, no code domain error", UePower | PeakCodeDomainError, 0, 12, qpsk,
       [](SuiteParams& p) { p.DemodulationType = 1; },
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink&) {
         // UE power sits at part 30 here and not at 36, so the part numbers depend on the
         // demodulation type.
         EXPECT_DOUBLE_EQ(m.UePowerModulation.Value, 0.30);
         // The bit is selected, yet QPSK gives no such value, so the result stays not performed
         // instead of failing.
         EXPECT_EQ(m.CodePeakDomainError.Executed, 0);
       }},
      {"signed quantities far below zero pass; peaks judged by their magnitude fail",
       Evm | MagnitudeError | PhaseError | IqOriginOffset | IqImbalance | PeakCodeDomainError, 0, 12, Parts(37, "-100"),
       nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // With -100 in all parts, these six are compared as signed numbers with an upper limit
         // and pass however far below zero they are.
         for (const Result* r : {&m.EvmRms, &m.RmsMagnitudeError, &m.RmsPhaseError, &m.OriginOffset, &m.IqImbalance,
                                 &m.CodePeakDomainError})
           EXPECT_EQ(r->Passed, 1);
         // The three peaks are judged by magnitude, so -100 counts as 100 and fails. Six passes
         // and three failures make up the nine results selected.
         for (const Result* r : {&m.EvmPeak, &m.PeakMagnitudeError, &m.PeakPhaseError}) EXPECT_EQ(r->Passed, 0);
         EXPECT_EQ(l.PassedCount, 6);
         EXPECT_EQ(l.FailedCount, 3);
       }},
      {"WCDMA with 36 parts is short", Evm, 0, 12, Parts(36, "1"), nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // One part too few rejects the answer as a whole: nothing is stored, and the step reports
         // 4.
         EXPECT_EQ(l.StepResult, 4);
         EXPECT_EQ(m.EvmPeak.Executed, 0);
       }},
      // FFT ratios at parts 6-9: -30 misses the -33 and -43 channel limits; centre - ratio against -50.
      {"ACLR absolute rule: centre - ratio exactly at the limit passes", AclrFft, 0, 26,
       "0,-80," + Parts(4, "0") + ",-30,-30,-30,-30," + Parts(9, "0"), nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // -80 - (-30) = -50, exactly the absolute limit, so the four ratios pass although -30
         // misses both channel limits. The centre used is part 1, the RMS one; part 0 holds 0 here
         // and would fail.
         EXPECT_EQ(m.AclrM2Rms.Passed, 1);
         EXPECT_EQ(l.PassedCount, 4);
       }},
      {"ACLR absolute rule missed by a hair", AclrFft, 0, 26,
       "0,-79.99," + Parts(4, "0") + ",-30,-30,-30,-30," + Parts(9, "0"), nullptr,
       [](const SuiteParams&, const SuiteMeas&, const SubModuleLink& l) { EXPECT_EQ(l.FailedCount, 4); }},
      {"ACLR centre -20, ratio -30: 10 dB over the absolute limit fails (the sum -50 would pass)", AclrFft, 0, 26,
       "0,-20," + Parts(4, "0") + ",-30,-30,-30,-30," + Parts(9, "0"), nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // -20 - (-30) = 10, well above -50, and -30 misses the channel limits too, so neither
         // rule saves it. Adding instead of subtracting would give -50 and turn the four failures
         // into passes.
         EXPECT_EQ(m.AclrP1Rms.Passed, 0);
         EXPECT_EQ(m.AclrP1Rms.Executed, 1);
         EXPECT_EQ(l.FailedCount, 4);
         EXPECT_EQ(l.PassedCount, 0);
       }},
      {"ACLR centre -90 passes on the absolute rule", AclrFft, 0, 26,
       "0,-90," + Parts(4, "0") + ",-30,-30,-30,-30," + Parts(9, "0"), nullptr,
       [](const SuiteParams&, const SuiteMeas&, const SubModuleLink& l) { EXPECT_EQ(l.PassedCount, 4); }},
      {"ACLR ratios on their channel limits alone, centre -20", AclrFft, 0, 26,
       "0,-20," + Parts(4, "0") + ",-43,-33,-33,-43," + Parts(9, "0"), nullptr,
       [](const SuiteParams&, const SuiteMeas&, const SubModuleLink& l) { EXPECT_EQ(l.PassedCount, 4); }},
      {"ACLR filter peak ratios and UE power", AclrFilter | AclrWithUePower, 0, 24,
       "-20,-20," + Parts(12, "0") + ",-44,-34,-34,-44," + Parts(4, "0") + ",3", nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // Parts 14 to 17 are the peak ratios and meet their channel limits. The RMS ratios at
         // parts 10 to 13 are 0 and fail, and the UE power of 3 at part 22 lies on its upper
         // limit. That makes 4 + 1 passes and 4 failures.
         EXPECT_EQ(m.AclrM2Peak.Passed, 1);
         EXPECT_EQ(m.AclrM1Rms.Passed, 0);  // 0 dBc RMS ratios, centre -20: -20 > -50
         EXPECT_EQ(m.UePowerAclr.Passed, 1);
         EXPECT_EQ(l.PassedCount, 5);
         EXPECT_EQ(l.FailedCount, 4);
       }},
      // The UE power beside the ACLR is judged on both sides of its range (-3 to 3 dBm).
      {"ACLR UE power above its range fails", AclrFilter | AclrWithUePower, 0, 24,
       "-20,-20," + Parts(12, "0") + ",-44,-34,-34,-44," + Parts(4, "0") + ",3.1", nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink&) {
         // 3.1 dBm is just above the range. It is a measured failure, not an invalid value.
         EXPECT_EQ(m.UePowerAclr.Passed, 0);
         EXPECT_EQ(m.UePowerAclr.Executed, 1);
       }},
      {"ACLR UE power below its range fails", AclrFilter | AclrWithUePower, 0, 24,
       "-20,-20," + Parts(12, "0") + ",-44,-34,-34,-44," + Parts(4, "0") + ",-3.1", nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink&) {
         // The lower side is checked as well: -3.1 dBm fails just like 3.1.
         EXPECT_EQ(m.UePowerAclr.Passed, 0);
         EXPECT_EQ(m.UePowerAclr.Executed, 1);
       }},
      // The RMS ratios come from the parts of the statistic the ACLR mode names: average 10 to 13, maximum 18 to 21.
      {"ACLR filter RMS ratios of the average statistic", AclrFilter, 0, 24,
       "-20,-20," + Parts(8, "0") + ",-50,-51,-52,-53," + Parts(4, "-45") + ",-60,-61,-62,-63",
       [](SuiteParams& p) { p.AclrMode = 0; },
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink&) {
         // The four parts run M2, M1, P1, P2, from the lowest channel to the highest, while the
         // block lists M1 before M2. Checking both ends, -50 and -53, catches a mix-up of the two
         // orders.
         EXPECT_EQ(m.AclrM2Rms.Value, -50.0);
         EXPECT_EQ(m.AclrP2Rms.Value, -53.0);
       }},
      {"ACLR filter RMS ratios of the maximum statistic", AclrFilter, 0, 24,
       "-20,-20," + Parts(8, "0") + ",-50,-51,-52,-53," + Parts(4, "-45") + ",-60,-61,-62,-63",
       [](SuiteParams& p) { p.AclrMode = 1; },
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink&) {
         // The maximum statistic starts eight parts later, at part 18, so M2 reads -60 instead of
         // -50.
         EXPECT_EQ(m.AclrM2Rms.Value, -60.0);
         EXPECT_EQ(m.AclrP2Rms.Value, -63.0);
       }},
      {"ACLR filter peak ratios against each channel's own limit, centre -20", AclrFilter, 0, 24,
       "-20,-20," + Parts(12, "0") + ",-40.9,-31.1,-31.9,-42.1," + Parts(4, "0"),
       [](SuiteParams& p) {
         // Each channel gets a limit of its own, chosen so that neighbouring answers fall on
         // different sides: -40.9 misses -41, -31.1 meets -31, -31.9 misses -32 and -42.1 meets
         // -42. Swapped limits would change the verdicts.
         p.AclrM2PeakUpper = -41.0;
         p.AclrM1PeakUpper = -31.0;
         p.AclrP1PeakUpper = -32.0;
         p.AclrP2PeakUpper = -42.0;
       },
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         EXPECT_EQ(m.AclrM2Peak.Passed, 0);
         EXPECT_EQ(m.AclrM1Peak.Passed, 1);
         EXPECT_EQ(m.AclrP1Peak.Passed, 0);
         EXPECT_EQ(m.AclrP2Peak.Passed, 1);
         EXPECT_EQ(l.PassedCount, 2);
         // Two of the failures are peaks; the other four are the RMS ratios of 0 dBc, which miss
         // their channel limits and, with the centre at -20, the absolute rule too.
         EXPECT_EQ(l.FailedCount, 6);
       }},
      {"ACLR FFT RMS ratios against each channel's own limit, centre -20", AclrFft, 0, 26,
       "0,-20," + Parts(4, "0") + ",-40.9,-31.1,-31.9,-42.1," + Parts(9, "0"),
       [](SuiteParams& p) {
         // The same four numbers through the FFT method, this time against the RMS limits, since
         // that method delivers RMS ratios only.
         p.AclrM2RmsUpper = -41.0;
         p.AclrM1RmsUpper = -31.0;
         p.AclrP1RmsUpper = -32.0;
         p.AclrP2RmsUpper = -42.0;
       },
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         EXPECT_EQ(m.AclrM2Rms.Passed, 0);
         EXPECT_EQ(m.AclrM1Rms.Passed, 1);
         EXPECT_EQ(m.AclrP1Rms.Passed, 0);
         EXPECT_EQ(m.AclrP2Rms.Passed, 1);
         EXPECT_EQ(l.PassedCount, 2);
         // Two failures here and not six, because the FFT answer has no peak ratios to judge.
         EXPECT_EQ(l.FailedCount, 2);
       }},
  };
  RunSteps(cases, std::size(cases));
}

// An answer of n parts, all `fill` but the named ones.
std::string PartsWith(int n, const std::string& fill, std::initializer_list<std::pair<int, const char*>> set) {
  // Fills the answer first and then replaces single parts by index. The indexes count from 0 and
  // have to be below n; nothing checks them.
  std::vector<std::string> parts(static_cast<size_t>(n), fill);
  for (const auto& [k, text] : set) parts[static_cast<size_t>(k)] = text;
  std::string s;
  for (size_t i = 0; i < parts.size(); ++i) s += (i ? "," : "") + parts[i];
  return s;
}

// The defaults with these selections, under algorithm 1.
SuiteParams Selected(uint32_t tests, uint32_t tests2) {
  SuiteParams p = Defaults();
  p.SelectedTests = tests;
  p.SelectedTests2 = tests2;
  p.TpcAlgorithmMode = 1;
  return p;
}
// The block step `step` of a new run of `p` leaves on `answer`, evaluated on `link`.
SuiteMeas EvaluatedInANewRun(const SuiteParams& p, int step, const std::string& answer, SubModuleLink& link) {
  // Builds both blocks new, evaluates step 1 and then the step under test on the same link. The
  // caller keeps the link and can read the counters afterwards, while the measurement block comes
  // back as a copy.
  kav::test::ScopedDialogs dialogs;
  std::vector<uint8_t> params = BytesOf(p);
  std::vector<uint8_t> meas(sizeof(SuiteMeas), 0);
  // Step 1 begins a run, so what follows is judged as part of this run and not as a continuation
  // of the case before.
  kav::test::EvaluateStep(Item(), link, 1, "RF1", params, meas);
  kav::test::EvaluateStep(Item(), link, step, answer, params, meas);
  return BlockAs<SuiteMeas>(meas);
}

// A "NAN", a text or a number that is not finite where a number belongs measured nothing; it is kept as no number. The
// result is judged as the rule reads the part (a text as 0, a number too large as its infinity) where that fails
// (a 0 dBm minimum power, a 0 waveform quality), invalid where it would pass (a 0 EVM), invalid too where its step
// asks for the tester's "NAN"; a UE report value, never judged nor counted, is only marked invalid. The other parts
// are judged.
TEST(WcdmaSuite, UnreadPartsFailWhereZeroFailsAndNeverPass) {
  // Three outcomes for a part without a number. Invalid gives state 0xFF and one NanCount; Failed
  // gives state 1 and one FailedCount; Shown gives state 0xFF as well but no count at all.
  enum class Unread { Invalid, Failed, Shown };
  const struct {
    const char* name;
    uint32_t tests, tests2;
    int step;
    std::string answer;
    int demodulation;
    // Points at the one result whose part was not given. It is null for the case in which a centre
    // power is missing but no verdict depends on it.
    Result SuiteMeas::*unread;
    Unread verdict;
    // How many of the other results still pass. It shows that one unread part does not spoil its
    // neighbours: of the eight ACLR filter ratios, one NAN leaves seven.
    int passed;
  } cases[] = {
      {"EVM peak NAN", Evm, 0, 12, PartsWith(37, "0", {{1, "NAN"}}), 0, &SuiteMeas::EvmPeak, Unread::Invalid, 1},
      {"EVM RMS as text", Evm, 0, 12, PartsWith(37, "0", {{4, "---"}}), 0, &SuiteMeas::EvmRms, Unread::Invalid, 1},
      {"waveform quality NAN (a 0 fails)", WaveformQuality, 0, 12, PartsWith(37, "0.999", {{28, "NAN"}}), 0,
       &SuiteMeas::WaveformQuality, Unread::Failed, 0},
      {"waveform quality as the SCPI code for no value (as the number it would pass)", WaveformQuality, 0, 12,
       PartsWith(37, "0.999", {{28, "9.91E37"}}), 0, &SuiteMeas::WaveformQuality, Unread::Invalid, 0},
      {"EVM peak as the SCPI code for -infinity (its magnitude fails)", Evm, 0, 12, PartsWith(37, "0", {{1, "-9.9E37"}}),
       0, &SuiteMeas::EvmPeak, Unread::Failed, 1},
      {"UE power as the SCPI code for no value (over the range)", UePower, 0, 12, PartsWith(37, "0", {{36, "9.91E37"}}),
       0, &SuiteMeas::UePowerModulation, Unread::Failed, 0},
      {"maximum power peak as the SCPI code for infinity", MaxPowerRms, MaxPowerPeak, 23, "0,9.9E37,0,0,21,0", 0,
       &SuiteMeas::MaxPowerPeak, Unread::Failed, 1},
      {"UE power NAN in the WCDMA modulation", UePower, 0, 12, PartsWith(37, "0", {{36, "NAN"}}), 0,
       &SuiteMeas::UePowerModulation, Unread::Invalid, 0},
      {"UE power NAN in the QPSK modulation", UePower, 0, 12, PartsWith(31, "0", {{30, "NAN"}}), 1,
       &SuiteMeas::UePowerModulation, Unread::Invalid, 0},
      {"maximum power RMS NAN (a 0 fails)", MaxPowerRms, MaxPowerPeak, 23, "0,24,0,0,NAN,0", 0,
       &SuiteMeas::MaxPowerRms, Unread::Failed, 1},
      {"maximum power peak as text", MaxPowerRms, MaxPowerPeak, 23, "0,OVER,0,0,21,0", 0, &SuiteMeas::MaxPowerPeak,
       Unread::Failed, 1},
      {"minimum power RMS NAN (a 0 fails)", MinPowerRms, 0, 33, "0,0,0,0,NAN,0", 0, &SuiteMeas::MinPowerRms,
       Unread::Failed, 0},
      {"minimum power RMS not finite (as -inf it would pass)", MinPowerRms, 0, 33, "0,0,0,0,-1e999,0", 0,
       &SuiteMeas::MinPowerRms, Unread::Invalid, 0},
      {"maximum power RMS not finite (as +inf it fails)", MaxPowerRms, 0, 23, "0,0,0,0,1e999,0", 0,
       &SuiteMeas::MaxPowerRms, Unread::Failed, 0},
      {"minimum power peak NAN", MinPowerRms, MinPowerPeak, 33, "0,NAN,0,0,-55,0", 0, &SuiteMeas::MinPowerPeak,
       Unread::Failed, 1},
      {"UE power NAN in the ACLR filter answer", AclrFilter | AclrWithUePower, 0, 24,
       PartsWith(23, "-60", {{0, "-20"}, {1, "-20"}, {22, "NAN"}}), 0, &SuiteMeas::UePowerAclr, Unread::Invalid, 8},
      {"ACLR filter peak ratio NAN (0 dBc fails both rules)", AclrFilter, 0, 24,
       PartsWith(22, "-60", {{0, "-20"}, {1, "-20"}, {15, "NAN"}}), 0, &SuiteMeas::AclrM1Peak, Unread::Failed, 7},
      {"ACLR FFT ratio NAN", AclrFft, 0, 26, PartsWith(19, "-50", {{0, "-20"}, {1, "-20"}, {6, "NAN"}}), 0,
       &SuiteMeas::AclrM2Rms, Unread::Failed, 3},
      {"ACLR ratio over its channel limit, centre NAN (0 + 30 dB fails)", AclrFft, 0, 26,
       PartsWith(19, "-50", {{1, "NAN"}, {9, "-30"}}), 0, &SuiteMeas::AclrP2Rms, Unread::Failed, 3},
      {"ACLR ratio NAN, centre -60 (0 dBc would pass the absolute rule)", AclrFft, 0, 26,
       PartsWith(19, "-50", {{0, "-60"}, {1, "-60"}, {7, "NAN"}}), 0, &SuiteMeas::AclrM1Rms, Unread::Invalid, 3},
      {"ACLR ratios within their channel limits, centre NAN", AclrFft, 0, 26, PartsWith(19, "-50", {{1, "NAN"}}), 0,
       nullptr, Unread::Invalid, 4},
      {"occupied bandwidth NAN", AclrFft | AclrWithOccupiedBw, 0, 26,
       PartsWith(19, "-50", {{0, "-20"}, {1, "-20"}, {15, "NAN"}}), 0, &SuiteMeas::OccupiedBw, Unread::Invalid, 4},
      {"BER as text (a 0 would pass)", Ber, 0, 13, "---,0,0", 0, &SuiteMeas::Ber, Unread::Invalid, 2},
      {"BLER as text", Ber, 0, 13, "0,x,0", 0, &SuiteMeas::Bler, Unread::Invalid, 2},
      {"DBLER as text", Ber, 0, 13, "0,0,OFF", 0, &SuiteMeas::Dbler, Unread::Invalid, 2},
      {"RSCP minimum as text (a 0 would pass)", UeReport | ReportRscp, 0, 14, "---,-55", 0, &SuiteMeas::RscpMin,
       Unread::Invalid, 1},
      {"RSCP maximum as text (a 0 fails)", UeReport | ReportRscp, 0, 14, "-55,---", 0, &SuiteMeas::RscpMax,
       Unread::Failed, 1},
      {"RSCP maximum NAN, invalid as its step asks", UeReport | ReportRscp, 0, 14, "-55,NAN", 0, &SuiteMeas::RscpMax,
       Unread::Invalid, 1},
      {"Ec/No maximum as text (a 0 fails)", UeReport | ReportEcNo, 0, 15, "-6,---", 0, &SuiteMeas::EcNoMax,
       Unread::Failed, 0},
      {"Ec/No maximum NAN (a 0 fails)", UeReport | ReportEcNo, 0, 15, "-6,NAN", 0, &SuiteMeas::EcNoMax,
       Unread::Failed, 0},
      {"reported Ec/No minimum as text", UeReport | ReportEcNo, 0, 15, "---,-5", 0, &SuiteMeas::EcNoMin,
       Unread::Shown, 1},
      {"reported UE BLER minimum NAN", UeReport | ReportBler, 0, 16, "NAN,0.1", 0, &SuiteMeas::UeBlerMin,
       Unread::Shown, 0},
      {"reported UE BLER maximum as text", UeReport | ReportBler, 0, 16, "0.1,---", 0, &SuiteMeas::UeBlerMax,
       Unread::Shown, 0},
      {"reported UE TX power minimum NAN", UeReport | ReportTxPower, 0, 17, "NAN,20", 0, &SuiteMeas::UeTxPowerMin,
       Unread::Shown, 0},
      {"reported path loss as text", UeReport | ReportPathloss, 0, 19, "N/A", 0, &SuiteMeas::Pathloss, Unread::Shown,
       0},
      {"inner loop average NAN (a 0 would pass)", InnerLoopPower, 0, 43, "NAN,0,0.1,0,0,0,0,0", 0,
       &SuiteMeas::IlpAvgTpc1, Unread::Invalid, 1},
      {"inner loop maximum as text", InnerLoopPower, 0, 43, "0.1,0,---,0,0,0,0,0", 0, &SuiteMeas::IlpMaxTpc1,
       Unread::Invalid, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteParams p = Selected(c.tests, c.tests2);
    p.DemodulationType = c.demodulation;
    SubModuleLink link;
    const SuiteMeas m = EvaluatedInANewRun(p, c.step, c.answer, link);
    // An unread part is a matter for the result, not for the step, which must end normally. Only a
    // short answer makes it report 4.
    EXPECT_EQ(link.StepResult, 0);
    // A Shown case makes both flags false, so the count checks below expect neither a failure nor
    // an invalid result from it.
    const bool failed = c.unread != nullptr && c.verdict == Unread::Failed;
    const bool invalid = c.unread != nullptr && c.verdict == Unread::Invalid;
    if (c.unread != nullptr) {
      // Invalid and Shown look the same in the block, both 0xFF; the link's counters tell them
      // apart.
      EXPECT_EQ((m.*c.unread).Executed, failed ? 1 : 0xFF);
      EXPECT_EQ((m.*c.unread).Passed, 0);
      // A value the tester did not give is kept, and shown, as none, never as the 0 it is judged as, the UE report
      // values that are only shown too (a ratio read beside an unread centre keeps its reading).
      if (std::string(c.name).find("centre NAN") == std::string::npos) {
        // Cases with "centre NAN" in their name are left out by that text, because their ratio was
        // read and only its reference was missing. The case name therefore steers this check, and
        // rewording one of those names would change what is tested.
        EXPECT_EQ((m.*c.unread).Value, kav::kNoNumber);
      }
    }
    // With an EVM peak of NAN, a magnitude of 0 would pass, so it is invalid and counted once
    // here; the EVM RMS of 0 is the one pass. A waveform quality of NAN reads as 0, misses its
    // lower limit and counts as a failure instead.
    EXPECT_EQ(link.NanCount, invalid ? 1 : 0);
    EXPECT_EQ(link.PassedCount, c.passed);
    EXPECT_EQ(link.FailedCount, failed ? 1 : 0);
  }
}

// What the block keeps of a value the tester gave no number for, where no verdict is taken on it (a level, a point of
// a trace or a ramp, a code power, a result its selection leaves unjudged): no number, never the 0 it reads as.
TEST(WcdmaSuite, KeepsEveryUnreadValueAsNoNumber) {
  const struct {
    const char* name;
    uint32_t tests, tests2;
    int step;
    std::string answer;
    // Captureless functions, because the values sit in places of different type: plain doubles,
    // array elements and the Value of a Result.
    double (*kept)(const SuiteMeas&);
    double (*neighbour)(const SuiteMeas&);  // a value read beside it, kept as given, or null
    double given;
  } cases[] = {
      {"the OCNS level as text", Ber, 0, 10, "ERR", [](const SuiteMeas& m) { return m.OcnsLevel; }, nullptr, 0},
      {"a BLER its selection leaves unjudged, as text", Ber | BlerOff, 0, 13, "0,---,0",
       [](const SuiteMeas& m) { return m.Bler.Value; }, [](const SuiteMeas& m) { return m.Ber.Value; }, 0},
      {"a peak power not selected, NAN", MaxPowerRms, 0, 23, "0,NAN,0,0,21,0",
       [](const SuiteMeas& m) { return m.MaxPowerPeak.Value; }, [](const SuiteMeas& m) { return m.MaxPowerRms.Value; },
       21},
      {"an ACLR centre power NAN", AclrFft, 0, 26, PartsWith(19, "-50", {{0, "NAN"}}),
       [](const SuiteMeas& m) { return m.AclrCenterPeak; }, [](const SuiteMeas& m) { return m.AclrCenterRms; }, -50},
      {"an emission mask point as text", EmissionMask | EmissionMaskGraph, 0, 30, PartsWith(kMaskPoints, "-50", {{7, "---"}}),
       [](const SuiteMeas& m) { return m.EmissionMaskGraphic[7]; },
       [](const SuiteMeas& m) { return m.EmissionMaskGraphic[6]; }, -50},
      {"a code power as the SCPI code for no value", CodeDomainPower, 0, 40, "-40,9.91E37",
       [](const SuiteMeas& m) { return m.CdpIValues[1]; }, [](const SuiteMeas& m) { return m.CdpIValues[0]; }, -40},
      {"an unjudged TPC0 error NAN (algorithm 1)", InnerLoopPower, 0, 43, "0.1,NAN,0.1,0,0,0,0,0",
       [](const SuiteMeas& m) { return m.IlpAvgTpc0.Value; }, [](const SuiteMeas& m) { return m.IlpAvgTpc1.Value; },
       0.1},
      {"an inner loop power NAN", InnerLoopPower, 0, 44, PartsWith(22, "-1", {{3, "NAN"}}),
       [](const SuiteMeas& m) { return m.IlpValues[3]; }, [](const SuiteMeas& m) { return m.IlpValues[4]; }, -1},
      {"an inner loop step as -1e999", InnerLoopPower, 0, 45, PartsWith(20, "1", {{19, "-1e999"}}),
       [](const SuiteMeas& m) { return m.IlpSteps[19]; }, [](const SuiteMeas& m) { return m.IlpSteps[18]; }, 1},
      {"a ramp point empty", FullRangeDown, 0, 49, PartsWith(22, "10", {{2, ""}}),
       [](const SuiteMeas& m) { return m.StepDownValues[2]; }, [](const SuiteMeas& m) { return m.StepDownValues[3]; },
       10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SubModuleLink link;
    // Selects only the test the case is about and evaluates its single step in a new run.
    const SuiteMeas m = EvaluatedInANewRun(Selected(c.tests, c.tests2), c.step, c.answer, link);
    // Unread values do not stop the step, whether they get a verdict or not.
    EXPECT_EQ(link.StepResult, 0);
    EXPECT_EQ(c.kept(m), kav::kNoNumber);
    if (c.neighbour != nullptr) {
      // The neighbour proves that one part alone was lost and that the parts did not shift. For
      // the emission mask, point 7 is text while point 6 still reads -50.
      EXPECT_DOUBLE_EQ(c.neighbour(m), c.given);
    }
  }
}

// A result the item derives from a value the tester gave no number for (the code domain's maximum, a ramp's step
// error) fails as the rule reads that value, and shows as no number in the failed colour, never as "0.00 dB" or the
// 17 dB step an unread point read as 0 makes.
TEST(WcdmaSuite, ShowsAResultDerivedFromAnUnreadValueAsNan) {
  const struct {
    const char* name;
    uint32_t tests;
    // The steps to evaluate in order, each with its answer. Both cases need two, because the first
    // only stores values and the second derives the result.
    std::vector<std::pair<int, std::string>> steps;
    // One of these two pointers is set per case: the ramp error is a full Result, while the code
    // domain maximum is a bare double.
    Result SuiteMeas::*result;
    double SuiteMeas::*value;
    const char* line;
  } cases[] = {
      {"a code power NAN read as 0 is the maximum under a 1 dB threshold", CodeDomainPower,
       {{40, "-40,NAN"}, {41, "-45,-60"}}, nullptr, &SuiteMeas::CdpMaximum, "Code Domain Power:"},
      {"a ramp point NAN read as 0 makes a 17 dB step", FullRangeDown,
       {{55, PartsWith(22, "0", {{0, "-13"}, {1, "-14"}, {2, "-15"}, {3, "-16"}, {4, "NAN"}, {5, "-18"},
                                  {6, "-19"}, {7, "-20"}, {8, "-21"}, {9, "-22"}, {10, "-23"}})},
        {81, ""}},
       &SuiteMeas::FullRangeMaxDown, nullptr, "Fullrange Ramp Down Max. Error:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::ScopedDialogs dialogs;
    SuiteParams p = Defaults();
    p.SelectedTests = c.tests;
    // With a threshold of 1 dB, a code power read as 0 lies below it and is searched; it then
    // beats -40, -45 and -60 and becomes the maximum.
    p.CdpThreshold = 1.0;
    std::vector<uint8_t> params = BytesOf(p);
    SuiteMeas exact{};
    // An exact falling ramp of 1 dB per point. Step 55 then overwrites points 33 to 43, whose
    // values run from -13 to -23; part 4, which would be -17, is the one not given. From -16 to 0
    // is a rise of 16 where a fall of 1 is due, hence an error of 17 dB.
    for (int i = 0; i < kRampPoints; ++i) exact.StepDownValues[i] = 20.0 - i;
    std::vector<uint8_t> meas = BytesOf(exact);
    SubModuleLink link;
    kav::test::EvaluateStep(Item(), link, 1, "RF1", params, meas);  // a new run
    for (const auto& [step, answer] : c.steps) kav::test::EvaluateStep(Item(), link, step, answer, params, meas);
    const SuiteMeas m = BlockAs<SuiteMeas>(meas);
    // The derived result keeps kNoNumber although its verdict was worked out with a 0.
    EXPECT_EQ(c.result != nullptr ? (m.*c.result).Value : m.*c.value, kav::kNoNumber);
    // At least one failure is asked for, not an exact count, since the ramp case also yields an
    // average that is judged separately.
    EXPECT_GE(link.FailedCount, 1);
    MeasRun r(p);
    // Puts the evaluated block into a run that is never started, so the report draws exactly these
    // values.
    r.h.Meas(r.index) = meas;
    const auto calls = r.h.DrawReport(false);
    const auto texts = kav::test::ReportTexts(calls);
    // The label is found first and "NAN" is looked for from there on, so a NAN drawn before the
    // label does not count.
    const auto name = std::find(texts.begin(), texts.end(), std::string(c.line));
    ASSERT_NE(name, texts.end());
    EXPECT_NE(std::find(name, texts.end(), std::string("NAN")), texts.end());
    // The text must not appear in green, since this result failed.
    for (const auto& green : kav::test::GreenTexts(calls)) EXPECT_EQ(green.find("NAN"), std::string::npos) << green;
  }
}

// Covers the results that are computed from stored arrays: the code domain maximum, the inner loop
// errors and the full range ramps. The table takes single steps; the blocks after it chain several
// steps, because an unread value shows its effect only when the stored arrays are judged.
TEST(WcdmaSuite, EvaluatesCodeDomainInnerLoopAndFullRange) {
  const StepCase cases[] = {
      {"I and Q sizes differ: invalid, not passed", CodeDomainPower, 0, 41, "-40,-41", [](SuiteParams&) {},
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         EXPECT_EQ(m.CdpQSize, 2);
         EXPECT_EQ(m.CdpMaximum, -999.9);
         EXPECT_EQ(m.CdpErrorExecuted, 0xFF);
         EXPECT_EQ(l.NanCount, 1);
         EXPECT_EQ(l.PassedCount, 0);
       }},
      {"more than 256 codes are cut", CodeDomainPower, 0, 40, Parts(300, "-50"), nullptr,
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink&) { EXPECT_EQ(m.CdpISize, 256); }},
      {"algorithm 2 judges TPC_cmd 1 with the 1 dB pair", InnerLoopPower, 0, 43, "0.2,0.1,0.5,0.2,0,0,0,0",
       [](SuiteParams& p) { p.TpcAlgorithmMode = 3; },
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // Mode 3 judges both pairs. TPC_cmd 1 uses the 1 dB limits, which 0.2 and 0.5 meet
         // exactly, and TPC_cmd 0 has limits of its own, met by 0.1 and 0.2. That gives four
         // passes.
         EXPECT_EQ(m.IlpAvgTpc1.Passed, 1);
         EXPECT_EQ(m.IlpMaxTpc1.Passed, 1);
         EXPECT_EQ(m.IlpMaxTpc0.Passed, 1);
         EXPECT_EQ(l.PassedCount, 4);
       }},
      {"algorithm 2: 1 dB pair missed", InnerLoopPower, 0, 43, "0.21,0,0.51,0,0,0,0,0",
       [](SuiteParams& p) { p.TpcAlgorithmMode = 3; },
       [](const SuiteParams&, const SuiteMeas&, const SubModuleLink& l) { EXPECT_EQ(l.FailedCount, 2); }},
      {"algorithm 1 within its own limits, negative side", InnerLoopPower, 0, 43, "-0.3,-0.9,-0.6,-0.9,0,0,0,0",
       [](SuiteParams& p) { IlpLimits(p, 1); },
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // The errors are judged by magnitude: 0.3 against 0.31 and 0.6 against 0.61. The -0.9
         // values belong to TPC_cmd 0, which has no verdict in mode 1, so they do no harm.
         EXPECT_EQ(m.IlpAvgTpc1.Passed, 1);
         EXPECT_EQ(m.IlpMaxTpc1.Passed, 1);
         EXPECT_EQ(m.IlpAvgTpc0.Executed, 0);
         EXPECT_EQ(l.PassedCount, 2);
       }},
      {"algorithm 1 just over its own limits", InnerLoopPower, 0, 43, "0.32,0,0.62,0,0,0,0,0",
       [](SuiteParams& p) { IlpLimits(p, 1); },
       [](const SuiteParams&, const SuiteMeas&, const SubModuleLink& l) { EXPECT_EQ(l.FailedCount, 2); }},
      {"algorithm 2 within its own limits, negative side", InnerLoopPower, 0, 43, "-0.4,0,-0.8,0,0,0,0,0",
       [](SuiteParams& p) { IlpLimits(p, 2); },
       [](const SuiteParams&, const SuiteMeas&, const SubModuleLink& l) { EXPECT_EQ(l.PassedCount, 2); }},
      {"algorithm 2 just over its own limits", InnerLoopPower, 0, 43, "0.42,0,0.82,0,0,0,0,0",
       [](SuiteParams& p) { IlpLimits(p, 2); },
       [](const SuiteParams&, const SuiteMeas&, const SubModuleLink& l) { EXPECT_EQ(l.FailedCount, 2); }},
      {"algorithm 2 in 1 dB steps within the 1 dB and 0 dB limits", InnerLoopPower, 0, 43, "-0.3,-0.1,-0.6,-0.2,0,0,0,0",
       [](SuiteParams& p) { IlpLimits(p, 3); },
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // Mode 3 with separate limits: -0.3 and -0.6 against 0.31 and 0.61, -0.1 and -0.2 against
         // 0.11 and 0.21. Each value has only 0.01 to spare, so a wrong pairing of the TPC_cmd 1
         // errors with the other limits would fail.
         EXPECT_EQ(m.IlpAvgTpc0.Passed, 1);
         EXPECT_EQ(m.IlpMaxTpc0.Passed, 1);
         EXPECT_EQ(l.PassedCount, 4);
       }},
      {"algorithm 2 in 1 dB steps just over every limit", InnerLoopPower, 0, 43, "0.32,0.12,0.62,0.22,0,0,0,0",
       [](SuiteParams& p) { IlpLimits(p, 3); },
       [](const SuiteParams&, const SuiteMeas&, const SubModuleLink& l) { EXPECT_EQ(l.FailedCount, 4); }},
      {"full range up alone leaves the falling ramp unjudged", FullRangeUp, 0, 81, "",
       [](SuiteParams&) {},
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink&) {
         // The falling ramp is not selected and keeps its state of 0, even though step 81 is where
         // both ramps are judged.
         EXPECT_EQ(m.FullRangeMaxDown.Executed, 0);
         EXPECT_EQ(m.FullRangeAvgDown.Executed, 0);
         // An unmeasured rising ramp (all 0 inside the thresholds) is flat: 1 dB off per step.
         EXPECT_EQ(m.FullRangeAvgUp.Value, 1.0);
         // A step of 0 where +1 dB is expected is off by 1.0 each time, so average and maximum are
         // both 1.0 and the average fails.
         EXPECT_EQ(m.FullRangeAvgUp.Passed, 0);
         EXPECT_EQ(m.FullRangeMaxUp.Value, 1.0);
       }},
      {"no pair inside the thresholds: averages not performed", FullRangeUp | FullRangeDown, 0, 81, "",
       [](SuiteParams& p) { p.TpcUpperThreshold = -60.0; },
       [](const SuiteParams&, const SuiteMeas& m, const SubModuleLink& l) {
         // The points are all 0 and lie above an upper threshold of -60, so no pair is left to
         // average. The maxima are still performed and pass, which accounts for the two passes.
         EXPECT_EQ(m.FullRangeAvgDown.Executed, 0);
         EXPECT_EQ(m.FullRangeAvgUp.Executed, 0);
         EXPECT_EQ(m.FullRangeMaxUp.Executed, 1);
         EXPECT_EQ(l.PassedCount, 2);
       }},
  };
  RunSteps(cases, std::size(cases));

  // A code power the tester did not give is kept as 0 for the search: a maximum that fails with it fails; a
  // pass over it is invalid (its real value might have been the failing maximum).
  {
    using kav::Verdict;
    const struct {
      const char* name;
      const char* i;
      const char* q;
      // Decides which codes are searched. A value that was not given is read as 0, so the same NAN
      // is searched under a threshold of 1 and left out under one of -10.
      double threshold;
      Verdict verdict;
    } codes[] = {
        {"all read", "-40,-50", "-45,-60", -10.0, Verdict::Passed},
        {"NAN kept as 0 under a 1 dB threshold is the maximum and fails", "-40,NAN", "-45,-60", 1.0, Verdict::Failed},
        {"NAN over a -10 dB threshold: the pass rests on it", "-40,-50", "NAN,-60", -10.0, Verdict::Invalid},
        // As the rule reads it, -inf lies below the threshold: its code is searched and the I power found fails.
        {"a Q code of -1e999 leaves its code's I power to the search", "-40,-5", "-45,-1e999", -1.0,
         Verdict::Failed},
        {"a Q code of 1e999 lies over the threshold: its code is left out, the pass rests on it", "-40,-5",
         "-45,1e999", -1.0, Verdict::Invalid},
    };
    for (const auto& c : codes) {
      SCOPED_TRACE(c.name);
      kav::test::ScopedDialogs dialogs;
      SuiteParams cp = Defaults();
      cp.SelectedTests = CodeDomainPower;
      cp.CdpThreshold = c.threshold;
      std::vector<uint8_t> params = BytesOf(cp);
      std::vector<uint8_t> meas(sizeof(SuiteMeas), 0);
      SubModuleLink link;
      kav::test::EvaluateStep(Item(), link, 40, c.i, params, meas);
      kav::test::EvaluateStep(Item(), link, 41, c.q, params, meas);
      const SuiteMeas m = BlockAs<SuiteMeas>(meas);
      // "-40,-50" with "NAN,-60" at -10 shows the invalid case: the NAN reads as 0, its code is
      // left out, and -40 would pass. As the real value might have been a failing maximum, the
      // pass does not stand.
      EXPECT_EQ(m.CdpErrorExecuted, c.verdict == Verdict::Invalid ? 0xFF : 1);
      EXPECT_EQ(m.CdpErrorPassed, c.verdict == Verdict::Passed ? 1 : 0);
      EXPECT_EQ(link.PassedCount, c.verdict == Verdict::Passed ? 1 : 0);
      EXPECT_EQ(link.FailedCount, c.verdict == Verdict::Failed ? 1 : 0);
      EXPECT_EQ(link.NanCount, c.verdict == Verdict::Invalid ? 1 : 0);
    }
  }

  // Exact 1 dB steps inside the thresholds give no error in either direction.
  kav::test::ScopedDialogs dialogs;
  // The thresholds of the default block apply here, and both ramps run well past them at either
  // end.
  SuiteParams p = Defaults();
  p.SelectedTests = FullRangeUp | FullRangeDown;
  std::vector<uint8_t> params = BytesOf(p);
  SuiteMeas m{};
  for (int i = 0; i < kRampPoints; ++i) {
    // The falling ramp goes from 20 down to -67 and the rising one from -49 up to 38, each in 88
    // points 1 dB apart.
    m.StepDownValues[i] = 20.0 - i;
    m.StepUpValues[i] = -49.0 + i;
  }
  std::vector<uint8_t> meas = BytesOf(m);
  SubModuleLink link;
  // Step 81 takes no answer. It judges what the block already holds, so the ramps can be written
  // there directly.
  kav::test::EvaluateStep(Item(), link, 81, "", params, meas);
  m = BlockAs<SuiteMeas>(meas);
  for (const Result* r : {&m.FullRangeAvgDown, &m.FullRangeMaxDown, &m.FullRangeAvgUp, &m.FullRangeMaxUp}) {
    EXPECT_NEAR(r->Value, 0.0, 1e-9);
    EXPECT_EQ(r->Passed, 1);
  }
  EXPECT_EQ(link.PassedCount, 4);

  // The same exact ramps with one answered point replaced by one the tester did not give, kept as 0: an error
  // that fails with it fails; one that passes with it is invalid; the other ramp is judged.
  using kav::Verdict;
  const struct {
    const char* name;
    // Falling ramp blocks are read by the odd steps 49 to 63, rising ones by the even steps 66 to
    // 80.
    int step;
    // The position within the 22 parts of the answer. Only parts 0 to 10 are stored, so a NAN at
    // 15 has no effect.
    size_t part;
    const char* text;
    // The expected verdicts for all four results, so that each case also shows the other ramp to
    // be unaffected.
    Verdict avgDown, maxDown, avgUp, maxUp;
  } points[] = {
      {"NAN at -17 dBm in the falling ramp: a 17 dB step fails, the average rests on it", 55, 4, "NAN",
       Verdict::Invalid, Verdict::Failed, Verdict::Passed, Verdict::Passed},
      {"text outside the thresholds in the rising ramp: both would pass", 80, 10, "---", Verdict::Passed,
       Verdict::Passed, Verdict::Invalid, Verdict::Invalid},
      {"NAN beyond the 11 stored parts", 49, 15, "NAN", Verdict::Passed, Verdict::Passed, Verdict::Passed,
       Verdict::Passed},
      // As the rule reads them, an infinity or an SCPI code lies outside the thresholds and leaves its pairs out.
      {"1e999 at -17 dBm in the falling ramp: its pairs left out, the passes rest on it", 55, 4, "1e999",
       Verdict::Invalid, Verdict::Invalid, Verdict::Passed, Verdict::Passed},
      {"an SCPI code at -4 dBm in the rising ramp: its pairs left out, the passes rest on it", 74, 1, "9.91E37",
       Verdict::Passed, Verdict::Passed, Verdict::Invalid, Verdict::Invalid},
  };
  for (const auto& c : points) {
    SCOPED_TRACE(c.name);
    const bool down = c.step <= 63;
    // Turns the step into its block number: step 55 is (55 - 49) / 2 = 3 of the falling ramp, step
    // 74 is (74 - 66) / 2 = 4 of the rising one.
    const int block = down ? (c.step - 49) / 2 : (c.step - 66) / 2;
    std::vector<std::string> parts(22, "0");
    for (int i = 0; i < 11; ++i) {
      const int at = 11 * block + i;
      // Repeats the exact ramp values for this block, so the answer changes nothing but the one
      // part replaced below. Step 74, part 1 is point 45, which is -49 + 45 = -4 dBm.
      parts[static_cast<size_t>(i)] = std::to_string(down ? 20.0 - at : -49.0 + at);
    }
    parts[c.part] = c.text;
    std::string answer;
    for (size_t i = 0; i < parts.size(); ++i) answer += (i ? "," : "") + parts[i];
    SuiteMeas exact{};
    for (int i = 0; i < kRampPoints; ++i) {
      exact.StepDownValues[i] = 20.0 - i;
      exact.StepUpValues[i] = -49.0 + i;
    }
    // The exact ramps are restored for each case, since the one before has overwritten a block of
    // them.
    meas = BytesOf(exact);
    SubModuleLink run;
    // The same link then takes step 1, the block's step and step 81, so the missing point is known
    // when the ramps are judged.
    kav::test::EvaluateStep(Item(), run, 1, "RF1", params, meas);  // a new run
    kav::test::EvaluateStep(Item(), run, c.step, answer, params, meas);
    kav::test::EvaluateStep(Item(), run, 81, "", params, meas);
    m = BlockAs<SuiteMeas>(meas);
    // Indexed by the verdict itself, which requires the three values of Verdict to be 0, 1 and 2
    // in some order.
    int counts[3] = {0, 0, 0};
    for (const auto& [r, verdict] : {std::pair{&m.FullRangeAvgDown, c.avgDown},
                                     {&m.FullRangeMaxDown, c.maxDown},
                                     {&m.FullRangeAvgUp, c.avgUp},
                                     {&m.FullRangeMaxUp, c.maxUp}}) {
      // A failed result counts as executed. Only an invalid one has 0xFF, and its Passed byte is 0
      // as well.
      EXPECT_EQ(r->Executed, verdict == Verdict::Invalid ? 0xFF : 1);
      EXPECT_EQ(r->Passed, verdict == Verdict::Passed ? 1 : 0);
      ++counts[static_cast<int>(verdict)];
    }
    // The totals come from the expected verdicts of the case, so a result counted twice or not at
    // all is noticed even when its bytes are right.
    EXPECT_EQ(run.PassedCount, counts[static_cast<int>(Verdict::Passed)]);
    EXPECT_EQ(run.FailedCount, counts[static_cast<int>(Verdict::Failed)]);
    EXPECT_EQ(run.NanCount, counts[static_cast<int>(Verdict::Invalid)]);
  }
}

// The falling ramp's last block (step 63) holds points 77 to 87; with the thresholds around the whole ramp a 0.6 dB
// step at its very end fails the maximum step error. A ramp with a point the tester did not give and no pair
// inside the thresholds has no average to judge, and is invalid for it, not "not performed".
TEST(WcdmaSuite, JudgesTheFallingRampToItsLastBlockAndAnUnreadRampWithoutPairs) {
  kav::test::ScopedDialogs dialogs;
  const struct {
    const char* name;
    int step;
    // They decide which pairs are judged. -80 to 21 takes in the whole ramp from 20 to -67; -80 to
    // -75 lies below it and takes in none of its pairs.
    double lower, upper;  // the thresholds
    const char* pointText;  // replaces the block's last point, or null
    double lastPoint;       // the block's last point otherwise
    // Average and maximum are listed apart because they part ways: with no pair inside the
    // thresholds the average is not performed, while the maximum is executed and passes.
    uint8_t avgExecuted, avgPassed, maxExecuted, maxPassed;
    int passed, failed, nan;
  } cases[] = {
      {"points 77 to 87: 0.6 dB off at the end fails the maximum", 63, -80.0, 21.0, nullptr, -67.6, 1, 1, 1, 0, 1, 1,
       0},
      {"points 77 to 87 exact", 63, -80.0, 21.0, nullptr, -67.0, 1, 1, 1, 1, 2, 0, 0},
      {"no pair inside the thresholds, every point read: no average", 49, -80.0, -75.0, nullptr, 10.0, 0, 0, 1, 1, 1, 0,
       0},
      {"no pair inside the thresholds, a point not given: the average invalid", 49, -80.0, -75.0, "ERR", 0, 0xFF, 0,
       0xFF, 0, 0, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteParams p = Defaults();
    p.SelectedTests = FullRangeDown;
    p.TpcLowerThreshold = c.lower;
    p.TpcUpperThreshold = c.upper;
    std::vector<uint8_t> params = BytesOf(p);
    SuiteMeas exact{};
    for (int i = 0; i < kRampPoints; ++i) exact.StepDownValues[i] = 20.0 - i;
    std::vector<uint8_t> meas = BytesOf(exact);
    // Step 63 gives block 7, whose points are 77 to 87; step 49 gives block 0 with points 0 to 10.
    const int block = (c.step - 49) / 2;
    std::string answer;
    for (int i = 0; i < 22; ++i) {
      const int at = 11 * block + i;
      std::string part = i < 11 ? kav::Format("%.1f", 20.0 - at) : "0";
      // Part 10 is the last one stored. Replacing -67.0 by -67.6 makes the final step -1.6 instead
      // of -1, which is 0.6 off: enough to fail the maximum, but lost in the average over the
      // whole ramp.
      if (i == 10) part = c.pointText != nullptr ? c.pointText : kav::Format("%.1f", c.lastPoint);
      answer += (i ? "," : "") + part;
    }
    SubModuleLink link;
    kav::test::EvaluateStep(Item(), link, 1, "RF1", params, meas);  // a new run
    kav::test::EvaluateStep(Item(), link, c.step, answer, params, meas);
    kav::test::EvaluateStep(Item(), link, 81, "", params, meas);
    const SuiteMeas m = BlockAs<SuiteMeas>(meas);
    const int last = 11 * block + 10;
    if (c.pointText != nullptr) {
      // The point is stored as no number, even though the judgement reads it as 0.
      EXPECT_EQ(m.StepDownValues[last], kav::kNoNumber);
    } else {
      EXPECT_DOUBLE_EQ(m.StepDownValues[last], c.lastPoint);
    }
    if (block > 0) {
      // The last point of the block before must be unchanged. For step 63 that is point 76 at -56
      // dBm, so the step writes its own 11 points and no others.
      EXPECT_DOUBLE_EQ(m.StepDownValues[last - 11], 20.0 - (last - 11));
    }
    EXPECT_EQ(m.FullRangeAvgDown.Executed, c.avgExecuted);
    EXPECT_EQ(m.FullRangeAvgDown.Passed, c.avgPassed);
    EXPECT_EQ(m.FullRangeMaxDown.Executed, c.maxExecuted);
    EXPECT_EQ(m.FullRangeMaxDown.Passed, c.maxPassed);
    // Only the falling ramp is selected, so the rising one, all zeros here, must not be judged.
    EXPECT_EQ(m.FullRangeAvgUp.Executed, 0);
    EXPECT_EQ(link.PassedCount, c.passed);
    EXPECT_EQ(link.FailedCount, c.failed);
    EXPECT_EQ(link.NanCount, c.nan);
  }
}

// Step 37 repeats while the UE is more than 5 dB off its target and 3000 ms have not passed since step 33.
// Each measurement step's commands for its selection and settings, one step executed at a time.
TEST(WcdmaSuite, QueuesEachMeasurementStepForItsSelection) {
  // Calls the item's ExecuteTest for one step and compares the commands it queues. No tester
  // answers, so these cases show what is sent for a selection and a setting but not what becomes
  // of the reply.
  const struct {
    const char* name;
    uint32_t tests, tests2;
    int step;
    void (*tune)(SuiteParams&);
    // The commands in their order, without the address. An empty list states that the step sends
    // nothing for this selection.
    std::vector<std::string> commands;
  } cases[] = {
      {"WCDMA modulation", Evm, 0, 12, [](SuiteParams& p) { p.ModulationSlots = 7; },
       {"CONF:MOD:OVER:WCDM:DPCH:CONT:STAT 7", "READ:MOD:OVER:WCDM:DPCH?"}},
      {"QPSK over 640 chips", UePower, 0, 12,
       [](SuiteParams& p) {
         // QPSK has its own length list: index 0 is 640 chips here, while for the ACLR and mask
         // measurements index 0 is 320.
         p.DemodulationType = 1;
         p.ModulationLength = 0;
         p.ModulationSlots = 3;
       },
       {"CONF:MOD:OVER:QPSK:CONT:STAT 3", "CONF:MOD:OVER:QPSK:CONT:MLEN 640", "READ:MOD:OVER:QPSK?"}},
      {"QPSK over 2560 chips", PhaseError, 0, 12,
       [](SuiteParams& p) {
         p.DemodulationType = 1;
         p.ModulationLength = 1;
         p.ModulationSlots = 3;
       },
       {"CONF:MOD:OVER:QPSK:CONT:STAT 3", "CONF:MOD:OVER:QPSK:CONT:MLEN 2560", "READ:MOD:OVER:QPSK?"}},
      {"QPSK with another length sets none", PhaseError, 0, 12,
       [](SuiteParams& p) {
         // Index 2 is outside the QPSK list, so the length command is dropped while the slot count
         // and the reading still go out.
         p.DemodulationType = 1;
         p.ModulationLength = 2;
         p.ModulationSlots = 3;
       },
       {"CONF:MOD:OVER:QPSK:CONT:STAT 3", "READ:MOD:OVER:QPSK?"}},
      {"no modulation quantity", Ber, 0, 12, nullptr, {}},
      {"BER blocks", Ber, 0, 10, [](SuiteParams& p) { p.BerBlocks = 150; },
       {"CONF:RXQ:BER:CONT:TBL 150", "INIT:RXQ:BER", "CONF:BSS:OCNS?"}},
      {"the UE reports switched one by one", UeReport | ReportEcNo | ReportTxPower, 0, 11, nullptr,
       {"CONF:RXQ:UER1:ENAB OFF", "CONF:RXQ:UER2:ENAB ON", "CONF:RXQ:UER3:ENAB OFF", "CONF:RXQ:UER4:ENAB ON",
        "CONF:RXQ:UER5:ENAB OFF", "CONF:RXQ:UER6:ENAB OFF", "INIT:RXQ:UER"}},
      {"the BLER report read", UeReport | ReportBler, 0, 16, nullptr, {"SENS:RXQ:UER3?"}},
      {"the path loss report not selected", UeReport | ReportBler, 0, 19, nullptr, {}},
      {"maximum power: manual level and all ones", MaxPowerRms, 0, 22, nullptr,
       {"LEV:MODE MAN", "LEV:MAX 35.0", "CONF:BSS:TPC:PTYP ALL1"}},
      {"ACLR alone asks the same level", AclrFft, 0, 22, nullptr,
       {"LEV:MODE MAN", "LEV:MAX 35.0", "CONF:BSS:TPC:PTYP ALL1"}},
      {"minimum power alone needs no maximum level", MinPowerRms, 0, 22, nullptr, {}},
      {"peak maximum power", 0, MaxPowerPeak, 23, [](SuiteParams& p) { p.PowerSlots = 4; },
       {"CONF:POW:MAX:TPC MAN", "CONF:POW:MAX:CONT:STAT 4", "READ:POW:MAX?"}},
      {"ACLR by filter over 2560 chips", AclrFilter, 0, 24,
       [](SuiteParams& p) {
         // The slot count goes into the STAT command, and index 3 selects 2560 chips.
         p.AclrSlots = 5;
         p.AclrLength = 3;
       },
       {"CONF:SPEC:MFIL:CONT:STAT 5", "CONF:SPEC:MFIL:CONT:MLEN 2560", "READ:SPEC:MFIL:REL?"}},
      {"a chip length past the list sets none", AclrFilter, 0, 24,
       [](SuiteParams& p) {
         // Index 4 is one past the end of the list and must lead to no length command, not to a
         // read beyond it.
         p.AclrSlots = 5;
         p.AclrLength = 4;
       },
       {"CONF:SPEC:MFIL:CONT:STAT 5", "READ:SPEC:MFIL:REL?"}},
      {"ACLR by filter ended", AclrFilter, 0, 25, nullptr, {"ABOR:SPEC:MFIL"}},
      {"ACLR by FFT over 320 chips", AclrFft, 0, 26,
       [](SuiteParams& p) {
         // ACLR by filter, ACLR by FFT and the emission mask share AclrSlots and AclrLength; index
         // 0 is 320 chips.
         p.AclrSlots = 6;
         p.AclrLength = 0;
       },
       {"CONF:SPEC:MFFT:CONT:STAT 6", "CONF:SPEC:MFFT:CONT:MLEN 320", "READ:SPEC:MFFT:REL?"}},
      {"ACLR by FFT ended", AclrFft, 0, 27, nullptr, {"ABOR:SPEC:MFFT"}},
      {"emission mask over 640 chips", EmissionMask, 0, 28,
       [](SuiteParams& p) {
         p.AclrSlots = 2;
         p.AclrLength = 1;
       },
       {"CONF:SPEC:EMASK:CONT:STAT 2", "CONF:SPEC:EMASK:CONT:MLEN 640", "READ:SPEC:EMASK?"}},
      {"emission mask judged", EmissionMask, 0, 29, nullptr, {"CALC:ARR:SPEC:EMAS:CURR:MATC:LIM?"}},
      {"emission mask graph", EmissionMask | EmissionMaskGraph, 0, 30, nullptr, {"FETC:ARR:SPEC:EMAS:AVER?"}},
      {"emission mask without its graph", EmissionMask, 0, 30, nullptr, {}},
      {"emission mask ended", EmissionMask, 0, 31, nullptr, {"ABOR:SPEC:EMASK"}},
      {"minimum power below 19 dB input attenuation", MinPowerRms, 0, 32,
       [](SuiteParams& p) { p.AttenuationIn = 18.9; }, {"LEV:MODE MAN", "LEV:MAX -35.0", "CONF:BSS:TPC:PTYP ALL0"}},
      {"minimum power from 19 dB input attenuation", 0, MinPowerPeak, 32,
       [](SuiteParams& p) { p.AttenuationIn = 19.0; }, {"LEV:MODE MAN", "LEV:MAX MIN", "CONF:BSS:TPC:PTYP ALL0"}},
      {"peak minimum power", 0, MinPowerPeak, 33, [](SuiteParams& p) { p.PowerSlots = 9; },
       {"CONF:POW:MIN:TPC MAN", "CONF:POW:MIN:CONT:STAT 9", "READ:POW:MIN?"}},
      {"the level back to autoranging", MaxPowerRms, 0, 35, [](SuiteParams& p) { p.Autoranging = 1; },
       {"LEV:MODE AUT;*OPC?"}},
      {"the level back to the manual maximum", MinPowerRms, 0, 35,
       [](SuiteParams& p) {
         // The power and ACLR tests set a level of their own, so step 35 has to bring back the
         // user's setting. With autoranging off, that is manual mode with the stored maximum.
         p.Autoranging = 0;
         p.ManualLevel = 7.5;
       },
       {"LEV:MODE MAN", "LEV:MAX 7.5;*OPC?"}},
      {"no power or ACLR test leaves the level", Ber, 0, 35, nullptr, {}},
      {"BER level instead of the RF level", Ber | SkipChannelSetup, 0, 6,
       [](SuiteParams& p) {
         // Flag and BER test are both present, so -70.50 is sent in place of the usual level.
         p.UseExtraBerLevel = 1;
         p.BerRfLevel = -70.5;
       },
       {"CONF:BSS:OPOW -70.50"}},
      {"the BER level needs the BER test", UePower | SkipChannelSetup, 0, 6,
       [](SuiteParams& p) {
         // The same flag and level without the BER test: the command goes back to -50.60.
         p.UseExtraBerLevel = 1;
         p.BerRfLevel = -70.5;
       },
       {"CONF:BSS:OPOW -50.60"}},
      {"BER fetched", Ber, 0, 13, nullptr, {"FETC:RXQ:BER?"}},
      {"UE reports alone fetch nothing yet", UeReport | ReportBler, 0, 13, nullptr, {}},
      {"UE reports ended", UeReport, 0, 20, nullptr, {"ABOR:RXQ:UER"}},
      {"call state without the RF level", SkipChannelSetup, 0, 21, nullptr, {"SIGN:STAT?"}},
      {"free-running trigger without power control tests", Ber, 0, 36, nullptr,
       {"TRIG:SOUR FRUN", "CONF:NPOW:CONT 1,SING,NONE,NONE"}},
      {"no free-running trigger with a power control test", InnerLoopPower, 0, 36, nullptr, {}},
      {"signalling trigger back without power control tests", Ber, 0, 38, nullptr, {"TRIG:SOUR SIGN"}},
      {"code domain power read", CodeDomainPower, 0, 38, nullptr, {"READ:CDP:AUT?"}},
      {"code domain spreading factor", CodeDomainPower, 0, 39, nullptr, {"CONF:CDP:AUT:CONT:DSF?"}},
      {"code domain I branch", CodeDomainPower, 0, 40, nullptr, {"FETC:ARR:CDP:AUT:ISIG:CURR?"}},
      {"code domain Q branch", CodeDomainPower, 0, 41, nullptr, {"FETC:ARR:CDP:AUT:QSIG:CURR?"}},
      {"inner loop pattern started", InnerLoopPower, 0, 42, nullptr,
       {"CONF:POW:ILTP:CONT:REP SING,NONE,NONE", "CONF:POW:ILTP:CONT:TPCP:ALG 0,0,0,0,0,0,0,0,0,0",
        "CONF:BSS:TPC:PATT '00000000001111111111'", "CONF:POW:ILTP:CONT:BSEC ON", "CONF:BSS:TPC:PTYP CPAT",
        "INIT:POW:ILTP;*OPC?"}},
      {"inner loop results", InnerLoopPower, 0, 43, nullptr, {"FETC:POW:ILTP:CURR?"}},
      {"inner loop powers", InnerLoopPower, 0, 44, nullptr, {"FETC:ARR:POW:ILTP:UEP:CURR?"}},
      {"inner loop steps", InnerLoopPower, 0, 45, nullptr, {"FETC:ARR:POW:ILTP:STEP:CURR?"}},
      {"inner loop ended", InnerLoopPower, 0, 46, nullptr, {"CONF:BSS:TPC:PTYP CLOP"}},
      {"no inner loop test", CodeDomainPower, 0, 42, nullptr, {}},
      {"falling ramp prepared", FullRangeDown, 0, 47, [](SuiteParams& p) { p.TpcAlgorithmMode = 1; },
       {"CONF:POW:ILTP:CONT:TPCP:ALG 0,0,0,0,0,0,0,0,0,0", "CONF:BSS:TPC:PATT '000000000000'",
        "CONF:POW:ILTP:CONT:BSEC OFF", "LEV:MAX 37.0", "LEV:MODE MAN", "CONF:BSS:TPC:PTYP ALL1"}},
      {"rising ramp prepared", FullRangeUp, 0, 64, [](SuiteParams& p) { p.TpcAlgorithmMode = 1; },
       {"CONF:POW:ILTP:CONT:TPCP:ALG 1,1,1,1,1,1,1,1,1,1", "CONF:BSS:TPC:PATT '111111111111'",
        "CONF:POW:ILTP:CONT:BSEC OFF", "LEV:MAX -29.0", "LEV:MODE MAN", "CONF:BSS:TPC:PTYP ALL0"}},
      {"falling ramp started", FullRangeDown, 0, 48, nullptr, {"CONF:BSS:TPC:PTYP SPAL", "INIT:POW:ILTP;*OPC?"}},
      {"falling ramp read", FullRangeDown, 0, 49, nullptr, {"CONF:BSS:TPC:RPAT ON", "FETC:ARR:POW:ILTP:UEP:CURR?"}},
      {"falling ramp's first segment", FullRangeDown, 0, 50, nullptr, {"LEV:MAX 26.0", "INIT:POW:ILTP;*OPC?"}},
      {"falling ramp's second segment", FullRangeDown, 0, 52, nullptr, {"LEV:MAX 15.0", "INIT:POW:ILTP;*OPC?"}},
      {"falling ramp's third segment", FullRangeDown, 0, 54, nullptr, {"LEV:MAX 4.0", "INIT:POW:ILTP;*OPC?"}},
      {"falling ramp's fourth segment", FullRangeDown, 0, 56, nullptr, {"LEV:MAX -7.0", "INIT:POW:ILTP;*OPC?"}},
      {"falling ramp's fifth segment", FullRangeDown, 0, 58, nullptr, {"LEV:MAX -18.0", "INIT:POW:ILTP;*OPC?"}},
      {"falling ramp's sixth segment", FullRangeDown, 0, 60, nullptr, {"LEV:MAX -29.0", "INIT:POW:ILTP;*OPC?"}},
      {"falling ramp's last segment", FullRangeDown, 0, 62, nullptr, {"LEV:MAX -36.0", "INIT:POW:ILTP;*OPC?"}},
      {"rising ramp's first segment", FullRangeUp, 0, 67, nullptr, {"LEV:MAX -18.0", "INIT:POW:ILTP;*OPC?"}},
      {"rising ramp's second segment", FullRangeUp, 0, 69, nullptr, {"LEV:MAX -7.0", "INIT:POW:ILTP;*OPC?"}},
      {"rising ramp's third segment", FullRangeUp, 0, 71, nullptr, {"LEV:MAX 4.0", "INIT:POW:ILTP;*OPC?"}},
      {"rising ramp's fourth segment", FullRangeUp, 0, 73, nullptr, {"LEV:MAX 15.0", "INIT:POW:ILTP;*OPC?"}},
      {"rising ramp's fifth segment", FullRangeUp, 0, 75, nullptr, {"LEV:MAX 26.0", "INIT:POW:ILTP;*OPC?"}},
      {"rising ramp's last level", FullRangeUp, 0, 77, nullptr, {"LEV:MAX 37.0", "INIT:POW:ILTP;*OPC?"}},
      {"rising ramp past its levels", FullRangeUp, 0, 79, nullptr, {"INIT:POW:ILTP;*OPC?"}},
      {"the rising ramp is not selected", FullRangeDown, 0, 66, nullptr, {}},
      {"after the ramps: autoranging again", FullRangeUp, 0, 81, [](SuiteParams& p) { p.Autoranging = 1; },
       {"LEV:MODE AUT", "CONF:BSS:TPC:PTYP CLOP"}},
      {"after the ramps: the manual maximum again", FullRangeDown, 0, 81,
       [](SuiteParams& p) {
         // The ramps set the input level segment by segment, for the falling one 37, 26, 15 and so
         // on, 11 dB lower for the 11 points of a block. Step 81 therefore restores the user's
         // level before it returns to closed loop control.
         p.Autoranging = 0;
         p.ManualLevel = 12.5;
       },
       {"LEV:MODE MAN", "LEV:MAX 12.5", "CONF:BSS:TPC:PTYP CLOP"}},
      {"no ramp: closed loop only", Ber, 0, 81, nullptr, {"CONF:BSS:TPC:PTYP CLOP"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteParams p = Defaults();
    p.SelectedTests = c.tests;
    p.SelectedTests2 = c.tests2;
    if (c.tune) c.tune(p);
    std::vector<uint8_t> params = BytesOf(p);
    SubModuleLink link;
    // The address has to be on the link before the step runs, as it becomes the prefix of each
    // queued command.
    link.CurrentSecAddress = kWcdma;
    link.StepNumber = c.step;
    // Only the parameters are handed in; the chosen commands depend on them and on the step
    // number.
    Item().Item()->ExecuteTest(&link, params.data());
    std::vector<std::string> expected;
    for (const auto& command : c.commands) expected.push_back(std::to_string(kWcdma) + ";" + command);
    // Comparing the whole list also catches an extra command or a changed order.
    EXPECT_EQ(link.TesterCommands, expected);
  }
}

// The code domain bars are labelled at a spacing that follows their count.
TEST(WcdmaSuite, CodeDomainBarsAreLabelledByTheirCount) {
  // Each row names labels that must appear and some that must not, which brackets the spacing: 64
  // codes show 5 but not 1, 128 show 10 but not 5, and 256 show 20 but not 10.
  const struct {
    int32_t size;
    std::vector<std::string> shown, hidden;
  } cases[] = {
      {16, {"1", "15"}, {}},
      {64, {"5", "60"}, {"1", "63"}},
      {128, {"10", "120"}, {"5", "125"}},
      {256, {"20", "240"}, {"10", "250"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    SuiteParams p = Defaults();
    p.SelectedTests = CodeDomainPower;
    MeasRun r(p);
    SuiteMeas m{};
    // The count alone drives the labels. The powers stay 0, and the Q branch gets no codes, so it
    // cannot add labels of its own.
    m.CdpISize = c.size;
    m.CdpQSize = 0;
    r.h.Meas(r.index) = BytesOf(m);
    const auto texts = kav::test::ReportTexts(r.h.DrawReport());
    // Compares whole texts. A search inside the texts would find "5" in "15" and make the hidden
    // labels meaningless.
    auto has = [&texts](const std::string& text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
    for (const auto& label : c.shown) EXPECT_TRUE(has(label)) << label;
    for (const auto& label : c.hidden) EXPECT_FALSE(has(label)) << label;
  }
}

// The code domain error belongs to the WCDMA demodulation: QPSK measures none and the report shows none.
TEST(WcdmaSuite, ReportsTheCodeDomainErrorOnlyForWcdmaDemodulation) {
  const struct {
    const char* name;
    int32_t demodulation;
    bool shown;
  } cases[] = {{"WCDMA", 0, true}, {"QPSK", 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteParams p = Defaults();
    // UE power is selected as well, so the modulation section still has something to report when
    // QPSK leaves the code domain line out.
    p.SelectedTests = PeakCodeDomainError | UePower;
    p.DemodulationType = c.demodulation;
    MeasRun r(p);
    SuiteMeas m{};
    m.CodePeakDomainError.Value = -31.5;
    // The value is marked as measured in both cases, so the missing line for QPSK comes from the
    // demodulation type and not from an absent result.
    m.CodePeakDomainError.Executed = kav::kExecuted;
    r.h.Meas(r.index) = BytesOf(m);
    const auto report = r.h.DrawReport();
    bool shown = false;
    for (const auto& line : report) shown = shown || line.find("Code Peak Domain Error:") != std::string::npos;
    EXPECT_EQ(shown, c.shown);
  }
}

// Each power line shows its own limits beside its value, and each ACLR heading its measurement length from the list
// (none for a length outside it).
TEST(WcdmaSuite, ReportsPowerLinesAndAclrHeadingsWithTheirOwnSettings) {
  const struct {
    // Besides two lengths of the list, the cases take one index past its end and one below its
    // start. Both must give a heading with nothing between the comma and the bracket.
    int32_t length;
    const char* heading;
  } cases[] = {
      {0, "ACLR FFT/OBW, 320 Chips (Average Values)"},
      {3, "ACLR FFT/OBW, 2560 Chips (Average Values)"},
      {4, "ACLR FFT/OBW,  (Average Values)"},
      {-1, "ACLR FFT/OBW,  (Average Values)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    SuiteParams p = Defaults();
    p.SelectedTests = MaxPowerRms | MinPowerRms | AclrFft;
    p.SelectedTests2 = MaxPowerPeak | MinPowerPeak;
    p.AclrLength = c.length;
    // Each limit is different while the measured value is the same on all four lines, so a limit
    // printed on the wrong line is noticed.
    p.MaxPowerPeakLower = 18.0, p.MaxPowerPeakUpper = 28.5;
    p.MaxPowerRmsLower = 17.0, p.MaxPowerRmsUpper = 22.5;
    p.MinPowerPeakUpper = -46.5, p.MinPowerRmsUpper = -49.5;
    MeasRun r(p);
    SuiteMeas m{};
    for (auto* result : {&m.MaxPowerPeak, &m.MaxPowerRms, &m.MinPowerPeak, &m.MinPowerRms}) {
      result->Value = 1.25;
      result->Executed = kav::kExecuted;
    }
    r.h.Meas(r.index) = BytesOf(m);
    std::string all;
    // Joining the texts with bars makes their order and adjacency testable: label, limits and
    // value have to follow one another with nothing between. The minimum power lines carry only an
    // upper limit.
    for (const auto& t : kav::test::ReportTexts(r.h.DrawReport(false))) all += t + "|";
    for (const char* line : {"Maximum Peak Power:|18.00 dBm|28.50 dBm|1.25 dBm|",
                             "Maximum RMS Power:|17.00 dBm|22.50 dBm|1.25 dBm|", "Minimum Peak Power:|-46.50 dBm|1.25 dBm|",
                             "Minimum RMS Power:|-49.50 dBm|1.25 dBm|"})
      EXPECT_NE(all.find(line), std::string::npos) << line << "\n" << all;
    // The bars on both sides ask for the heading as a complete text, so extra words in it would
    // not go unnoticed.
    EXPECT_NE(all.find(std::string("|") + c.heading + "|"), std::string::npos) << all;
  }
}

// The inner loop's lines: the 1 dB pair alone when it was not measured, else every pair of the algorithm with its
// own limits and the algorithm named.
TEST(WcdmaSuite, ReportsTheInnerLoopByItsAlgorithm) {
  const struct {
    const char* name;
    // As stored by step 8: 1 and 2 are algorithm 1 with 1 dB and 2 dB steps, 3 is algorithm 2.
    int32_t mode;
    uint8_t executed;
    // The hidden texts matter as much as the shown ones: with 0.61 and 0.81 as limits of different
    // pairs, a line printed with the wrong limit gives itself away.
    std::vector<std::string> shown, hidden;
  } cases[] = {
      {"not measured", 2, 0, {"Innerloop TPCcmd 1 Max. Error:"}, {"Algorithm"}},
      // Each algorithm's own limits (IlpLimits: TPC_cmd 0 0.21/0.11, 1 dB 0.61/0.31, 2 dB 0.81/0.41); the TPC_cmd 0
      // pair only for algorithm 2.
      {"algorithm 1 in 2 dB steps", 2, 1, {"Algorithm 1, 2dB Steps", "0.81 dB", "0.41 dB"},
       {"Algorithm 1, 1dB Steps", "0.61 dB", "0.31 dB", "Innerloop TPCcmd 0 Max. Error:"}},
      {"algorithm 1 in 1 dB steps", 1, 1, {"Algorithm 1, 1dB Steps", "0.61 dB", "0.31 dB"},
       {"Algorithm 2", "0.81 dB", "0.41 dB", "Innerloop TPCcmd 0 Avg. Error:"}},
      {"algorithm 2", 3, 1,
       {"Algorithm 2", "Innerloop TPCcmd 0 Max. Error:", "Innerloop TPCcmd 0 Avg. Error:", "0.21 dB", "0.11 dB", "0.61 dB",
        "0.31 dB"},
       {"Algorithm 1", "0.81 dB"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteParams p = Defaults();
    p.SelectedTests = InnerLoopPower;
    IlpLimits(p, c.mode);
    MeasRun r(p);
    SuiteMeas m{};
    for (Result* res : {&m.IlpAvgTpc1, &m.IlpMaxTpc1, &m.IlpAvgTpc0, &m.IlpMaxTpc0}) {
      // 0.05 lies below all six limits and equals none, so it cannot be mistaken for a limit in
      // the report.
      res->Value = 0.05;
      res->Passed = 1;
      // The four results share the state of the case. With 0 the mode is still 2, yet the
      // algorithm must not be named.
      res->Executed = c.executed;
    }
    r.h.Meas(r.index) = BytesOf(m);
    const auto report = r.h.DrawReport(false);
    auto shows = [&report](const std::string& text) {
      for (const auto& line : report)
        if (line.find(text) != std::string::npos) return true;
      return false;
    };
    for (const auto& text : c.shown) EXPECT_TRUE(shows(text)) << text;
    for (const auto& text : c.hidden) EXPECT_FALSE(shows(text)) << text;
  }
}

// The emission mask graph draws its curve only once the trace was measured: an unmeasured trace draws the grid alone.
TEST(WcdmaSuite, EmissionMaskCurveOnlyWhenMeasured) {
  SuiteParams p = Defaults();
  p.SelectedTests = EmissionMask | EmissionMaskGraph;
  // Draws the report with the trace marked as measured or not and counts the line calls. The trace
  // values are the same both times, so the flag is the only difference.
  auto lines = [&p](uint8_t executed) {
    MeasRun r(p);
    SuiteMeas m{};
    // Alternating between -30 and -60 makes the curve change at each point, so it cannot be drawn
    // as one flat line.
    for (size_t i = 0; i < std::size(m.EmissionMaskGraphic); ++i) m.EmissionMaskGraphic[i] = i % 2 ? -30.0 : -60.0;
    m.EmissionMaskGraphicExecuted = executed;
    r.h.Meas(r.index) = BytesOf(m);
    size_t n = 0;
    // rfind with position 0 looks at the start of the call only, so a text that contains "line "
    // elsewhere is not counted.
    for (const auto& call : r.h.DrawReport()) n += call.rfind("line ", 0) == 0 ? 1 : 0;
    return n;
  };
  const size_t grid = lines(0);
  // Asks for more than 100 lines beyond the grid instead of an exact number, which leaves room for
  // changes in how the curve is drawn.
  EXPECT_GT(lines(1), grid + 100);
}

// Without either inner loop result the bars stand at the bottom of their axes; with either, they show the values.
TEST(WcdmaSuite, InnerLoopBarsShowTheValuesOnlyWhenMeasured) {
  const struct {
    const char* name;
    uint8_t tpc1, tpc0;
    bool shown;
  } cases[] = {{"TPC 1 measured", 1, 0, true}, {"TPC 0 measured", 0, 1, true}, {"neither measured", 0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteParams p = Defaults();
    p.SelectedTests = InnerLoopPower;
    IlpLimits(p, 1);
    // Fills all values and all steps with one number each, so a bar that ignores its value shows
    // up when two drawings are compared.
    auto draw = [&p, &c](double value, double step) {
      MeasRun r(p);
      SuiteMeas m{};
      // The state comes from the case, not from the values: the block holds numbers even when
      // neither result was measured.
      m.IlpAvgTpc1.Executed = c.tpc1;
      m.IlpAvgTpc0.Executed = c.tpc0;
      std::fill(std::begin(m.IlpValues), std::end(m.IlpValues), value);
      std::fill(std::begin(m.IlpSteps), std::end(m.IlpSteps), step);
      r.h.Meas(r.index) = BytesOf(m);
      return r.h.DrawReport();
    };
    // The reference drawing, with the powers 14 dB under the target and the steps at -2, where the
    // bars stand at the foot of their axes.
    const auto bottom = draw(p.UeTargetPower - 14.0, -2.0);
    // The second drawing uses visibly higher values. When neither result was measured both
    // drawings must be equal; with one of them measured they must differ.
    EXPECT_EQ(draw(p.UeTargetPower + 1.0, 1.0) != bottom, c.shown);
  }
}

// The UE's reports: each minimum and maximum in its own place, "'---'" for one the UE did not give.
TEST(WcdmaSuite, ReportsEachUeValueInItsOwnPlace) {
  const struct {
    const char* name;
    // Applied to all three maxima together, the BLER, transmit power and timing ones, while the
    // minima stay given.
    uint8_t maxExecuted;
    const char* bler;
    const char* timing;
  } cases[] = {
      {"all given", 1, "Transport Channel BLER log10 (-2.5) - log10 (-1.5), UE Transmitted Power -10.0 - 20.0 dBm",
       "RX/TX time difference -3.0 - 4.0 Chip, Pathloss 80.0 dB"},
      {"no maximum given", 0xFF, "Transport Channel BLER log10 (-2.5) - log10 ('---'), UE Transmitted Power -10.0 - '---' dBm",
       "RX/TX time difference -3.0 - '---' Chip, Pathloss 80.0 dB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteParams p = Defaults();
    p.SelectedTests = UeReport;
    MeasRun r(p);
    SuiteMeas m{};
    auto set = [](Result& result, double value, uint8_t executed) {
      result.Value = value;
      result.Executed = executed;
    };
    set(m.UeBlerMin, -2.5, 1);
    set(m.UeBlerMax, -1.5, c.maxExecuted);
    set(m.UeTxPowerMin, -10.0, 1);
    // This maximum and the timing errors are separate fields and not Results, so the helper above
    // cannot set them.
    m.UeTxPowerMax = 20.0;
    m.UeTxPowerMaxExecuted = c.maxExecuted;
    m.TimingErrorMin = -3;
    m.TimingErrorMinExecuted = 1;
    m.TimingErrorMax = 4;
    m.TimingErrorMaxExecuted = c.maxExecuted;
    set(m.Pathloss, 80.0, 1);
    r.h.Meas(r.index) = BytesOf(m);
    // The lines are compared as complete texts. Each value is different, so a minimum and a
    // maximum in each other's place would not match.
    const auto texts = kav::test::ReportTexts(r.h.DrawReport(false));
    for (const char* line : {c.bler, c.timing})
      EXPECT_NE(std::find(texts.begin(), texts.end(), std::string(line)), texts.end()) << line;
  }
}

// The code domain search takes only codes below the threshold; with the I/Q leakage excluded, a code whose other
// branch reaches the threshold is left out whole. A code exactly at the threshold is not below it.
TEST(WcdmaSuite, SearchesTheCodeDomainBelowTheThreshold) {
  const struct {
    const char* name;
    // With 0 each branch is judged for itself; with 1 a code needs both branches below the
    // threshold to be searched.
    uint8_t exclude;
    const char* i;
    const char* q;
    double maximum;
    int32_t channel;
    uint8_t atQ;
  } cases[] = {
      {"a Q code at the threshold is left out", 0, "-40,-50", "-20,-45", -40.0, 0, 0},
      {"an I code at the threshold is left out", 0, "-20,-50", "-40,-45", -40.0, 0, 1},
      {"leakage excluded: Q at the threshold leaves the pair out", 1, "-40,-50", "-20,-45", -45.0, 1, 1},
      {"leakage excluded: I at the threshold leaves the pair out", 1, "-20,-50", "-40,-45", -45.0, 1, 1},
      {"leakage excluded: both below, the higher I wins", 1, "-30,-50", "-40,-45", -30.0, 0, 0},
      {"a later Q code equal to the maximum leaves the first one found", 0, "-40,-50", "-45,-40", -40.0, 0, 0},
      {"one code in each branch is searched", 0, "-30", "-40", -30.0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::ScopedDialogs dialogs;
    SuiteParams p = Defaults();
    p.SelectedTests = CodeDomainPower;
    // The threshold equals the -20 used in the rows, which puts those codes exactly on the border.
    p.CdpThreshold = -20.0;
    p.ExcludeIqLeakage = c.exclude;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas(sizeof(SuiteMeas), 0);
    SubModuleLink link;
    kav::test::EvaluateStep(Item(), link, 40, c.i, params, meas);
    kav::test::EvaluateStep(Item(), link, 41, c.q, params, meas);
    const SuiteMeas m = BlockAs<SuiteMeas>(meas);
    EXPECT_EQ(m.CdpMaximum, c.maximum);
    EXPECT_EQ(m.CdpMaximumChannel, c.channel);
    EXPECT_EQ(m.CdpMaximumAtQ, c.atQ);
  }
}

// The occupied bandwidth belongs to the FFT method, the UE power to the filter method.
TEST(WcdmaSuite, ReportsEachAclrMethodWithItsOwnExtraLine) {
  const struct {
    const char* name;
    uint32_t tests;
    bool bandwidth, power;
  } cases[] = {
      {"filter alone", AclrFilter, false, false},
      {"filter with UE power", AclrFilter | AclrWithUePower, false, true},
      {"FFT with occupied bandwidth", AclrFft | AclrWithOccupiedBw, true, false},
      {"FFT with the UE power bit", AclrFft | AclrWithUePower, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteParams p = Defaults();
    p.SelectedTests = c.tests;
    MeasRun r(p);
    // A block of zeros is enough, since the lines depend on the selection and not on measured
    // values.
    r.h.Meas(r.index) = BytesOf(SuiteMeas{});
    const auto report = r.h.DrawReport(false);
    auto shows = [&report](const std::string& text) {
      for (const auto& line : report)
        if (line.find(text) != std::string::npos) return true;
      return false;
    };
    EXPECT_EQ(shows("Occupied Bandwidth:"), c.bandwidth);
    // The UE power bit belongs to the filter answer, so together with the FFT method it must bring
    // no line.
    EXPECT_EQ(shows("UE Power"), c.power);
  }
}

TEST(WcdmaSuite, SettlesUntilFiveDecibelsOrThreeSeconds) {
  const struct {
    const char* name;
    // The start tick is stored in the parameters and the current one comes from the scripted
    // clock. For the wrap case the elapsed time is 256 + 500 = 756 ms, still under 3000, although
    // the plain numbers seem to run backwards.
    uint32_t start, now;
    const char* power;
    bool repeat;
  } cases[] = {
      {"6 dB off after 1 s", 1000, 2000, "6.0", true},
      {"6 dB off after 3 s", 1000, 4000, "6.0", false},
      {"5 dB off exactly", 1000, 1500, "5.0", false},
      {"across the tick wrap", 0xFFFFFF00u, 500, "-7.0", true},
      {"a power not given has not settled on a 0 dBm target", 1000, 2000, "ERR", true},
      {"an SCPI code has not settled", 1000, 2000, "9.91E37", true},
      {"a power not given after 3 s", 1000, 4000, "ERR", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::ScriptedClock clock({c.now});
    SuiteParams p = Defaults();
    p.SelectedTests = 0;
    // The cast keeps the bits: 0xFFFFFF00 becomes a negative number in the field and has to be
    // read back as unsigned.
    p.PowerControlStartTick = static_cast<int32_t>(c.start);
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas(sizeof(SuiteMeas), 0);
    SubModuleLink link;
    kav::test::EvaluateStep(Item(), link, 37, std::string(c.power) + ",0,0,0,0,0", params, meas);
    // 1 asks for the step again and 0 lets the run go on. Exactly 5 dB off counts as settled, and
    // after 3000 ms the run goes on even without a usable power, so a lost signal cannot hold it
    // here.
    EXPECT_EQ(link.StepResult, c.repeat ? 1 : 0);
  }
}

TEST(WcdmaSuite, FullRangeNeedsAlgorithmOneWithOneDecibelSteps) {
  // The two ramps are prepared in different steps, 47 and 64, and each has to make the check for
  // itself.
  for (uint32_t tests : {FullRangeDown, FullRangeUp}) {
    SCOPED_TRACE(tests);
    kav::test::ScopedDialogs dialogs;
    SuiteParams p = Defaults();
    p.SelectedTests = tests;
    // Mode 2 is algorithm 1 with 2 dB steps. The judgement expects 1 dB per point, so such a ramp
    // could not be evaluated.
    p.TpcAlgorithmMode = 2;
    std::vector<uint8_t> params = BytesOf(p);
    SubModuleLink link;
    link.StepNumber = tests == FullRangeDown ? 47 : 64;
    Item().Item()->ExecuteTest(&link, params.data());
    // The check comes before the first command, so the tester's pattern and level stay as they
    // were.
    EXPECT_TRUE(link.TesterCommands.empty());
    EXPECT_EQ(link.StepResult, 4);
    // One message for the refused step, which also reports 4.
    ASSERT_EQ(dialogs->Log().size(), 1u);
    EXPECT_EQ(dialogs->Log()[0].text, "The measurement is only supported in TPC Algorithm 1 with step size 1 dB!");
  }
}

// Runs the whole sequence on the item's own demo answers. It is the one case in which the steps,
// their evaluation and the report work together for nearly the full selection, so it catches
// answers whose shape no longer fits the step that reads them.
TEST(WcdmaSuite, DemoRunWithEverythingPassesAndReports) {
  SuiteParams p = Defaults();
  // Four bits stay clear. SkipChannelSetup would leave steps out, the two Off bits would leave
  // error rates without a verdict, and the ACLR is taken by FFT instead of by filter.
  p.SelectedTests = 0xFFFFFFFFu & ~(SkipChannelSetup | BlerOff | DblerOff | AclrFilter);
  p.SelectedTests2 = MaxPowerPeak | MinPowerPeak;
  // The changed thresholds turn up again in the ramp graph's caption, which is checked further
  // down as -45.5 and 20.5 dBm.
  p.TpcLowerThreshold = -45.5;
  p.TpcUpperThreshold = 20.5;
  MeasRun r(p);
  r.h.SetDemo(true);
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  // The demo must give no invalid and no failed result, so its answers have to stay within the
  // default limits.
  EXPECT_EQ(r.h.Link().NanCount, 0);
  EXPECT_EQ(r.h.Link().FailedCount, 0);
  const SuiteMeas m = BlockAs<SuiteMeas>(r.h.Meas(r.index));
  // Keeps the demo values consistent with one another: an RMS power above the peak power would be
  // impossible.
  EXPECT_LE(m.MaxPowerRms.Value, m.MaxPowerPeak.Value);
  EXPECT_GE(m.CarrierFreqError.Value, -200.0);
  EXPECT_EQ(m.TimingErrorMin, 1023);
  // Two single points of the trace are pinned, so the demo curve has to be the same in each run.
  EXPECT_NEAR(m.EmissionMaskGraphic[571], -17.5, 1e-9);
  EXPECT_NEAR(m.EmissionMaskGraphic[975], -62.88, 1e-9);
  // The first ten steps go down by 1 dB with a small spread.
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(m.IlpSteps[i], -1.0, 0.41);
  // After the turn the steps rise by 1 dB each, between the powers that follow it.
  for (int i = 10; i < 20; ++i) EXPECT_NEAR(m.IlpSteps[i], m.IlpValues[i + 2] - m.IlpValues[i + 1], 1e-9) << i;
  // One strong code on each branch (I16, Q0), every other code far below the threshold.
  for (int i = 0; i < 64; ++i) {
    // The comparison is true for one index on each branch and false for the other 63, so a second
    // strong code would fail just like a missing one.
    EXPECT_EQ(m.CdpIValues[i] > p.CdpThreshold - 30.0, i == 16) << "I" << i;
    EXPECT_EQ(m.CdpQValues[i] > p.CdpThreshold - 30.0, i == 0) << "Q" << i;
  }
  const auto report = r.h.DrawReport();
  auto shows = [&report](const std::string& text) {
    for (const auto& line : report)
      if (line.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(shows("DL Channel 10562, Attenuation (In/Out) 0.0 / 0.0 dB, Averaging: 10, 640 Chips"));
  EXPECT_TRUE(shows("ACLR FFT/OBW, 640 Chips (Average Values)"));
  // The minimum of 1023 is printed with one decimal, and the maximum, which the demo does not
  // give, appears as '---'.
  EXPECT_TRUE(shows("1023.0 - '---' Chip"));
  EXPECT_TRUE(shows("@ Channel "));
  EXPECT_TRUE(shows("Fullrange Ramp Down Avg. Error:"));
  EXPECT_TRUE(shows("Emission Mask Graph"));
  EXPECT_TRUE(shows("Attenuation (In/Out) 0.0 / 0.0 dB, Lower Threshold: -45.5 dBm, Upper Threshold 20.5 dBm"));
  // The graphs in their order: the inner loop's values before its steps, the falling ramp before the rising one.
  auto lineOf = [&report](const std::string& text) {
    for (size_t i = 0; i < report.size(); ++i)
      if (report[i].find(text) != std::string::npos) return i;
    return report.size();
  };
  const size_t order[] = {lineOf("Inner Loop TPC Graph"), lineOf("Inner Loop TPC Step Graph"),
                          lineOf("Fullrange TPC Ramp Down"), lineOf("Fullrange TPC Ramp Up"), report.size()};
  // Strictly smaller: two headings in the same line, or one not found, fail.
  for (size_t i = 0; i + 1 < std::size(order); ++i) EXPECT_LT(order[i], order[i + 1]) << i;
}

// The configuration dialog: limit order on OK, the inverted BLER box, the holdoff in whole seconds, Cancel.
TEST(WcdmaSuite, DialogStoresWhatTheControlsShow) {
  // Drives the configuration dialog through scripted sessions. A queued script runs when a dialog
  // opens, so each script for a limit dialog is queued just before the click that opens it.
  kav::test::ScopedDialogs dialogs;
  // Power limits: lower 30, upper 20; BER: BLER box cleared; report limits: holdoff 1.9 s.
  dialogs->QueueDialog([&dialogs](kav::dlg::DialogSession& s) {
    dialogs->QueueDialog([](kav::dlg::DialogSession& sub) {
      // The larger number goes into the field checked below as the lower limit. OK has to put the
      // pair in order, so 20 is stored as lower and 30 as upper.
      sub.SetText(7012, "30");
      sub.SetText(7006, "20");
      sub.Click(kav::IDOK);
      return kav::IDOK;
    });
    s.Click(4);
    dialogs->QueueDialog([](kav::dlg::DialogSession& sub) {
      // Clearing the box must set BlerOff, as the stored bit says the opposite of what the box
      // shows.
      sub.SetCheck(2024, false);
      sub.Click(kav::IDOK);
      return kav::IDOK;
    });
    s.Click(7);
    dialogs->QueueDialog([](kav::dlg::DialogSession& sub) {
      // Half a second is refused and the dialog stays open, which the check on Ended shows. The
      // same session then goes on with a valid value.
      sub.SetText(2033, "0.5");
      sub.Click(kav::IDOK);
      EXPECT_FALSE(sub.Ended());
      // Only whole seconds are stored: 1.9 is cut to 1, which is 1000 ms, and not rounded to 2.
      sub.SetText(2033, "1.9");
      sub.Click(kav::IDOK);
      return kav::IDOK;
    });
    s.Click(2021);
    // Entry 2 of the ACLR list is "none", so both method flags have to be cleared.
    s.Select(6009, 2);
    s.Click(2002);
    return s.Result();
  });
  std::vector<uint8_t> params = BytesOf(Defaults());
  // The call returns after the queued sessions have ended. The block is changed in place, and only
  // if the dialog was left with OK.
  Item().Item()->ConfigureTest(params.data());
  SuiteParams p = BlockAs<SuiteParams>(params);
  EXPECT_EQ(p.MaxPowerPeakLower, 20.0);
  EXPECT_EQ(p.MaxPowerPeakUpper, 30.0);
  EXPECT_NE(p.SelectedTests & BlerOff, 0u);
  // The DBLER box was left as it was shown: its judgement stays as the block had it.
  EXPECT_EQ(p.SelectedTests & DblerOff, Defaults().SelectedTests & DblerOff);
  EXPECT_EQ(p.SelectedTests & (AclrFft | AclrFilter), 0u);
  EXPECT_EQ(p.HoldoffTime, 1000u);
  EXPECT_EQ(p.BlerUpper, 1.0);

  // Cancel after a limit dialog's OK changes no byte.
  dialogs->QueueDialog([&dialogs](kav::dlg::DialogSession& s) {
    dialogs->QueueDialog([](kav::dlg::DialogSession& sub) {
      // This change is confirmed in the limit dialog and one more is made in the main dialog. Both
      // must be dropped when the main dialog is cancelled, so OK in a limit dialog may only reach
      // a working copy.
      sub.SetText(2007, "5");
      sub.Click(kav::IDOK);
      return kav::IDOK;
    });
    s.Click(7);
    s.SetText(1006, "-2");
    return kav::IDCANCEL;
  });
  const std::vector<uint8_t> before = params;
  Item().Item()->ConfigureTest(params.data());
  // Compares all 704 bytes, not only the two fields edited.
  EXPECT_EQ(params, before);
}

// The ACLR method list sets the one flag of the chosen method, and none for "none".
TEST(WcdmaSuite, DialogStoresTheChosenAclrMethod) {
  // The block starts with the FFT flag set, so entry 0 has to clear that flag as well as set its
  // own, and entry 2 has to clear it without setting another.
  const struct {
    int entry;
    uint32_t flags;
  } cases[] = {{0, AclrFilter}, {1, AclrFft}, {2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    kav::test::ScopedDialogs dialogs;
    dialogs->QueueDialog([&c](kav::dlg::DialogSession& s) {
      s.Select(6009, c.entry);
      s.Click(2002);
      return s.Result();
    });
    std::vector<uint8_t> params = BytesOf(Defaults());
    Item().Item()->ConfigureTest(params.data());
    // The mask leaves out the other selections, so the case speaks for the two method flags only.
    EXPECT_EQ(BlockAs<SuiteParams>(params).SelectedTests & (AclrFft | AclrFilter), c.flags);
  }
}

// Each control stands in the frame its resource names; each measurement's selections and its limit
// button stand below the attenuations in an untitled frame of their own, and the description frame
// follows them.
TEST(WcdmaSuite, DialogControlsStandInTheirFrames) {
  // One untitled frame each: ACLR, BER, UE report, modulation, power, the other measurements.
  const std::vector<std::vector<int>> measurements = {
      {6009, 9018, 9020, 6003, 9021, 9023, 6, 7018},
      {2004, 7, 2010},
      {2009, 2021},
      {9006, 9007, 9008, 9015, 9022, 9011, 9009, 9017, 9013, 6007, 6005, 5, 7012},
      {2006, 2013, 2005, 2014, 4, 7011},
      {2007, 2008, 2019, 2011, 8},
  };
  kav::test::ScopedDialogs dialogs;
  std::string frames;
  std::set<const kav::dlg::Control*> measurementFrames;
  // The frames are read while the dialog is open, because the controls exist only during the
  // session. Cancel then leaves the block as it was.
  dialogs->QueueDialog([&](kav::dlg::DialogSession& s) {
    frames = kav::test::FramesOf(s);
    // One control stands for each group. The set keeps different frames only, so two groups in one
    // frame would make it smaller than the list.
    for (const std::vector<int>& ids : measurements) measurementFrames.insert(s.FrameOf(ids.front()));
    return kav::IDCANCEL;
  });
  std::vector<uint8_t> params = BytesOf(Defaults());
  Item().Item()->ConfigureTest(params.data());
  EXPECT_EQ(measurementFrames.size(), measurements.size()) << "each measurement in a frame of its own";
  std::string inMeasurementFrames;
  for (const std::vector<int>& ids : measurements)
    for (int id : ids) inMeasurementFrames += (inMeasurementFrames.empty() ? "" : " ") + std::to_string(id) + ":(untitled)";
  // One comparison for the whole dialog: a control that is moved, added or removed changes the
  // text. The "-" after 7005 marks a control that stands in no frame.
  EXPECT_EQ(frames,
            "7005:- 1000:BS Signal 7007:BS Signal 1011:BS Signal 7006:BS Signal 7008:BS Signal 2012:BS Signal "
            "5012:Channel Configuration 1006:Channel Configuration 1007:Channel Configuration "
            "1008:Channel Configuration 7021:Channel Configuration 7022:Channel Configuration "
            "7025:Channel Configuration 7027:Channel Configuration 7029:Channel Configuration "
            "1019:Channel Configuration 1012:Channel Configuration 2001:UE Settings 2003:UE Settings "
            "1017:Analyzer Settings 1018:Analyzer Settings 7009:Allenuations 7010:Allenuations " +
                inMeasurementFrames + " 9019:Description");
}

}  // namespace
