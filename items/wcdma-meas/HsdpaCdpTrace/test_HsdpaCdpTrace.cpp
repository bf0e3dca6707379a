// "HSDPA CDP versus Time" through the item harness: block layout, steps and their stops, summaries and traces, demo, report, graphs and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "HsdpaCdpTraceBlocks.h"
#include "../common/WcdmaMeasTest.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemSteps.h"

namespace {

using namespace hsdpacdptrace;
using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Exchange;
using kav::test::Item;
using kav::test::SequenceHarness;
using namespace kav::test::wmeas;


// The item's own default block, read through the CdpTraceParams layout. Tests start from it and
// change only the fields they are about, so the other commands in a script follow from the item's
// defaults.
CdpTraceParams Defaults() { return kav::test::DefaultsAs<CdpTraceParams>(Item()); }
// Trace `t` must be set in `selection`: TraceAt gives 0 for a trace that is not selected, and the
// read would then return bytes of the head. With selection 0x40004, trace 1, point 469, the read
// is at 480 + 3760 + 469 * 8 = 7992, the last eight bytes of an 8000-byte block. The copy avoids
// reading a double through a byte pointer.
double TracePoint(const std::vector<uint8_t>& meas, uint32_t selection, int t, int i) {
  double v = 0;
  std::memcpy(&v, meas.data() + TraceAt(selection, t) + i * sizeof(double), sizeof v);
  return v;
}
// Matches a part of a line, not the whole line, so a short text is also found inside a longer one:
// "DPCCH Code Power (Max):" would be found in "HS-DPCCH Code Power (Max):" too.
bool Shows(const std::vector<std::string>& report, const std::string& text) {
  for (const auto& line : report)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// Arrays are packed in trace order, not in bit order. 0x40004 selects traces 0 and 1, and trace 0
// comes first although its bit is the higher one, so trace 1 starts at 480 + 3760 = 4240. Selected
// alone (0x4), the same trace starts at 480.
TEST(HsdpaCdpTrace, SizesKeysAndTracePlaces) {
  EXPECT_EQ(Item().Name(), "HSDPA CDP versus Time");
  const struct {
    uint32_t tests;
    size_t size;
    int trace;
    size_t at;
  } cases[] = {{0xE0E0F, 26800, 16, 480 + 6 * 3760}, {0x3FFFC, 480 + 16 * 3760, 1, 480}, {0x40004, 8000, 1, 4240},
               {0x4, 4240, 1, 480}, {0x3, 480, 0, 0}, {0x7FFFC, 64400, 0, 480}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tests);
    CdpTraceParams p = Defaults();
    p.SelectedTests = c.tests;
    std::vector<uint8_t> meas = MeasFor(p);
    ASSERT_EQ(meas.size(), c.size);
    // A place of 0 stands for a selection without traces (0x3): only the block size is checked,
    // since there is no array to mark.
    if (c.at == 0) continue;
    const double marker = 123.5;
    std::memcpy(meas.data() + c.at, &marker, sizeof marker);
    const auto saved = kav::test::SavedMeas(Item(), BytesOf(p), meas);
    // Names only the traces that the table marks: 16, 1 and otherwise 0. A new case with another
    // trace needs its own key here.
    const char* key = c.trace == 16 ? "HS DPCCH Gain Factor Graph" : c.trace == 1 ? "DPCCH Power Graph" : "UE Power Graph";
    ASSERT_TRUE(saved.Has(key)) << key;
    // The marker is the trace's first point, so the saved text must begin with it. This ties the
    // offset from the table to the key under which the item saves that array.
    EXPECT_EQ(saved[key].substr(0, 5), "123.5");
  }
  CdpTraceParams all = Defaults();
  all.SelectedTests = 0x7FFFF;
  const auto saved = kav::test::SavedMeas(Item(), BytesOf(all), MeasFor(all));
  // The sum follows the block: one executed flag, 17 summaries of three fields each (Max, Min,
  // State) and 17 trace arrays.
  EXPECT_EQ(saved.tags.size(), 1u + 51u + 17u);
  EXPECT_TRUE(saved.Has("DPDCH6 Gain Factor Graph"));
  EXPECT_TRUE(saved.Has("HS DPCCH Gain Factor Executed"));
}

struct TraceRun {
  TraceRun(const CdpTraceParams& p, int current, int own, const char* options)
      : setup("HSDPA Call Setup", [current, own, options](SubModuleLink& l) {
          kav::test::InstallGroups(l, {{SecAddrWCDMASig, own}}, current);
          l.TesterOptions = options;
        }) {
    // Added before the item, so that the groups and the options are in the link by the time the
    // item looks at them.
    h.Add(&setup, nullptr, {});
    index = h.Add(Item(), BytesOf(p));
  }
  // Declared before the harness, which is given its address, and therefore destroyed after it.
  kav::test::StandIn setup;
  SequenceHarness h;
  int index = 0;
};

// The report of block `p` over a measurement block whose head (summaries and states) is `head`, after a run.
auto ReportOver(const CdpTraceParams& p, const CdpTraceMeas& head) {
  // Run is not called here: the measurement block is written straight into the harness, so what
  // the report shows depends on `p` and `head`, not on a scripted tester.
  TraceRun r(p, kWcdma, kWcdma, "J74");
  std::vector<uint8_t> meas = MeasFor(p);
  // Replaces only the first 480 bytes; the trace arrays behind them stay as MeasFor made them.
  std::memcpy(meas.data(), &head, sizeof head);
  r.h.Meas(r.index) = meas;
  return r.h.DrawReport();
}

// Eighteen numbers, read as nine pairs of maximum and minimum: UE power, then the eight code
// powers. The second value pair belongs to entry 1, "-35,-50" to entry 2 and "NAN,-60" to entry 3,
// which must come out as not measured. The ten zeros fill entries 4 to 8.
const std::string kSummary = "1.5,-3.5,0.05,-1.1,-35,-50,NAN,-60," + Repeat(10, "0");

// The scripts fix the order of the checks. A wrong group stops the item before any exchange, the
// option is judged after the INP:STAT? query, and the connection state comes next, where only PEST
// is followed by the setup commands.
TEST(HsdpaCdpTrace, RunsItsStepsAndStopsWhereItMust) {
  const std::vector<Exchange> setup = {T("CONF:UES:PCON:TPOW:REF TPOW"), T("CONF:BSS:TPC:PTYP CLOP"),
                                       T("CONF:UES:PCON:TPOW:VAL 0.0"), T("CONF:NETW:OBAN?", "OB1"),
                                       T("CONF:BSS:OPOW -50.60"), T("TRIG:SOUR HSDP"), T("LEV:MODE AUT"),
                                       T("SENS:CORR:LOSS:INP1 0.0"), T("SENS:CORR:LOSS:OUTP1 0.0"),
                                       T("CONF:BSS:TPC:PTYP CLOP"), T("CONF:BSS:TPC:PSET SET1"),
                                       T("READ:CDP:TIME:CPOW?", kSummary)};
  // The trace cases set SkipChannelSetup, so no channel levels are sent, only the output power.
  // The last case selects no summary, yet READ:CDP:TIME:CPOW? is still expected before the trace
  // is fetched. Its 469 values are one too few: the item stops with a message, leaves the executed
  // flag at 0 and sends no TRIG:SOUR SIGN.
  const struct {
    const char* name;
    int current, own;
    const char* options;
    uint32_t tests;
    std::vector<Exchange> script;
    const char* message;
    uint8_t executed;
  } cases[] = {
      {"another function group", 11, kWcdma, "J74", 0xE0E0F, {}, kWrongGroup, 0},
      {"no J74 option", kWcdma, kWcdma, "K42,J70", 0xE0E0F, {T("INP:STAT?", "RF1")}, kNoOption, 0},
      {"no packet connection", kWcdma, kWcdma, "J74", 0xE0E0F, {T("INP:STAT?", "RF1"), T("SIGN:PSW:STAT?", "CEST")},
       kNoCall, 0},
      {"UE power and DPCCH traces", kWcdma, kWcdma, "K11,J74", SkipChannelSetup | CodePowerSummary | 0x40004,
       std::vector<Exchange>{T("INP:STAT?", "RF1"), T("SIGN:PSW:STAT?", "PEST")} + setup +
           std::vector<Exchange>{T("FETC:ARR:CDP:TIME:UEP?", Repeat(469, "1.0") + ",NAN"),
                                 T("FETC:ARR:CDP:TIME:DPCC:CPOW?", Repeat(471, "-1.0")), T("TRIG:SOUR SIGN")},
       nullptr, 1},
      {"a short trace stops the item", kWcdma, kWcdma, "J74", SkipChannelSetup | 0x4,
       std::vector<Exchange>{T("INP:STAT?", "RF1"), T("SIGN:PSW:STAT?", "PEST")} + setup +
           std::vector<Exchange>{T("FETC:ARR:CDP:TIME:DPCC:CPOW?", Repeat(469, "-1.0"))},
       kShort, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CdpTraceParams p = Defaults();
    p.SelectedTests = c.tests;
    TraceRun r(p, c.current, c.own, c.options);
    r.h.Expect(c.script);
    // A stop with a message still counts as a successful run, so this holds for the stopped cases
    // too; what tells them apart is the dialog log and the executed flag.
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    const auto log = r.h.Dialogs().Log();
    if (c.message) {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].text, c.message);
    } else {
      EXPECT_TRUE(log.empty());
    }
    const std::vector<uint8_t>& meas = r.h.Meas(r.index);
    // The block goes on with the trace arrays, so the head is cut out before it is read as a
    // CdpTraceMeas.
    const CdpTraceMeas m = BlockAs<CdpTraceMeas>(std::vector<uint8_t>(meas.begin(), meas.begin() + 480));
    EXPECT_EQ(m.CdpExecuted, c.executed);
    // The item measures without limits: whether it ends or stops, it adds nothing to the passed,
    // failed or NaN counts.
    EXPECT_EQ(r.h.Link().PassedCount + r.h.Link().FailedCount + r.h.Link().NanCount, 0);
    if (c.executed) {
      EXPECT_EQ(m.Summary[0].Max, 1.5);
      EXPECT_EQ(m.Summary[2].State, 1);
      // One missing bound is enough: entry 3 was answered "NAN,-60", and its valid minimum does
      // not make it measured.
      EXPECT_EQ(m.Summary[3].State, 0xFF);
      EXPECT_EQ(TracePoint(meas, c.tests, 0, 468), 1.0);
      EXPECT_EQ(TracePoint(meas, c.tests, 0, 469), kav::kNoNumber);
      // The tester answered 471 values here. The array takes the first 470 and the extra one is
      // dropped without a message, unlike a short answer.
      EXPECT_EQ(TracePoint(meas, c.tests, 1, 469), -1.0);
      const auto report = r.h.DrawReport();
      EXPECT_TRUE(Shows(report, "UE Power (Min):"));
      EXPECT_TRUE(Shows(report, "DPDCH1 Code Power (Max):"));
      // DPDCH2 is entry 3, whose state is 0xFF, so its line is left out although the code power
      // box is ticked. DPDCH1, entry 2, was read and is shown.
      EXPECT_FALSE(Shows(report, "DPDCH2 Code Power (Max):"));
      EXPECT_TRUE(Shows(report, "DPCCH Code Power versus Time"));
    }
  }
}

// SkipChannelSetup is clear here, so the channel levels are sent. Each level has its own decimals,
// so that two swapped fields would show up as a wrong command.
TEST(HsdpaCdpTrace, SendsEachChannelItsOwnLevel) {
  const struct {
    const char* name;
    bool noTarget;
    std::vector<Exchange> target;
  } cases[] = {
      {"closed loop to the target power", false,
       {T("CONF:UES:PCON:TPOW:REF TPOW"), T("CONF:BSS:TPC:PTYP CLOP"), T("CONF:UES:PCON:TPOW:VAL 12.3")}},
      {"no target power: the reference only", true, {T("CONF:UES:PCON:TPOW:REF TPOW")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CdpTraceParams p = Defaults();
    p.SelectedTests = CodePowerSummary;
    // Without a target power the item sends only the reference command from the first group; the
    // closed loop is still set later, just before the measurement.
    p.NoTargetPowerSelected = c.noTarget;
    p.UeTargetLevel = 12.3;
    p.CpichLevel = -3.11;
    p.PschLevel = -8.12;
    p.SschLevel = -9.13;
    p.PccpchLevel = -5.14;
    p.SccpchLevel = -6.15;
    p.DpcchDpdchOffset = 1.16;
    p.DpdchLevel = -10.17;
    p.HsScch1Level = -11.18;
    p.HsPdschLevel = -4.19;
    p.RfLevel = -60.21;
    // The AICH and PICH levels get values of their own as well, but the script has no command for
    // either.
    p.AichLevel = -1.22;
    p.PichLevel = -2.23;
    TraceRun r(p, kWcdma, kWcdma, "J74");
    // The band answer OB2 differs from the selected band, so CONF:NETW:OBAN OB1 must follow. In
    // the runs where the tester answers OB1, the query stands alone.
    r.h.Expect(std::vector<Exchange>{T("INP:STAT?", "RF1"), T("SIGN:PSW:STAT?", "PEST")} + c.target +
               std::vector<Exchange>{T("CONF:NETW:OBAN?", "OB2"), T("CONF:NETW:OBAN OB1"),
                                     T("CONF:BSS:PHYS:LEV:CPIC:PRIM -3.11"), T("CONF:BSS:PHYS:LEV:SCH:PRIM -8.12"),
                                     T("CONF:BSS:PHYS:LEV:SCH:SEC -9.13"), T("CONF:BSS:PHYS:LEV:CCPC:PRIM -5.14"),
                                     T("CONF:BSS:PHYS:LEV:CCPC:SEC -6.15"), T("CONF:BSS:PHYS:DPCH:POFF 1.16"),
                                     T("CONF:BSS:PHYS:LEV:DPDC -10.17"), T("CONF:BSS:PHYS:LEV:HSSC1 -11.18"),
                                     T("CONF:BSS:PHYS:LEV:HSPD -4.19"), T("CONF:BSS:OPOW -60.21"),
                                     T("TRIG:SOUR HSDP"), T("LEV:MODE AUT"), T("SENS:CORR:LOSS:INP1 0.0"),
                                     T("SENS:CORR:LOSS:OUTP1 0.0"), T("CONF:BSS:TPC:PTYP CLOP"),
                                     T("CONF:BSS:TPC:PSET SET1"), T("READ:CDP:TIME:CPOW?", kSummary),
                                     T("TRIG:SOUR SIGN")});
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_TRUE(r.h.Dialogs().Log().empty());
  }
}

// Summary bounds and trace points the tester did not give: kept as no number (no point of the curve, never one at a
// placeholder level below the axis), the summary marked as not measured.
TEST(HsdpaCdpTrace, ReadsOnlyNumbersTheTesterGave) {
  // Step 7 stores pair k in entry k, for k from 0 to 8. Step 8 passes over its first pair, the
  // "9,9", and stores pair k in entry 8 + k, so "15,14" lands in entry 9 and the last pair in
  // entry 16. A bound that is a word or overflows to infinity becomes kNoNumber, while the other
  // bound of the pair is kept.
  const struct {
    const char* name;
    int step;
    std::string answer;
    int entry;
    double max, min;
    uint8_t state;
  } summaries[] = {
      {"UE power read", 7, "1.5,-3.5," + Repeat(16, "0"), 0, 1.5, -3.5, 1},
      {"a word for a maximum", 7, "9,9,OFF,-1.1," + Repeat(14, "0"), 1, kav::kNoNumber, -1.1, 0xFF},
      {"an endless minimum", 7, "9,9,0.5,-1e999," + Repeat(14, "0"), 1, 0.5, kav::kNoNumber, 0xFF},
      {"the HS-DPCCH code power in the last pair", 7, Repeat(16, "0") + ",-6.4,ERR", 8, -6.4, kav::kNoNumber, 0xFF},
      {"a gain factor read", 8, "9,9,15,14," + Repeat(14, "0"), 9, 15.0, 14.0, 1},
      {"an empty gain factor", 8, "9,9,---,14," + Repeat(14, "0"), 9, kav::kNoNumber, 14.0, 0xFF},
      {"the HS-DPCCH gain factor in the last pair", 8, Repeat(16, "0") + ",8.1,1e999", 16, 8.1, kav::kNoNumber, 0xFF},
  };
  for (const auto& c : summaries) {
    SCOPED_TRACE(c.name);
    CdpTraceParams p = Defaults();
    p.SelectedTests = CodePowerSummary | GainFactorSummary;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    SubModuleLink link;
    kav::test::EvaluateStep(Item(), link, c.step, c.answer, params, meas);
    const CdpTraceMeas m = BlockAs<CdpTraceMeas>(std::vector<uint8_t>(meas.begin(), meas.begin() + 480));
    // Entry 16 has no place in Summary, which holds kTraces - 1 = 16 entries; its values are in
    // the separate Last fields.
    const double max = c.entry == 16 ? m.LastMax : m.Summary[c.entry].Max;
    const double min = c.entry == 16 ? m.LastMin : m.Summary[c.entry].Min;
    const uint8_t state = c.entry == 16 ? m.LastState : m.Summary[c.entry].State;
    EXPECT_EQ(max, c.max);
    EXPECT_EQ(min, c.min);
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(link.PassedCount + link.FailedCount + link.NanCount, 0);
  }
  // Traces 0 to 8 are powers and 9 to 16 gain factors; both kinds must turn an unreadable point
  // into kNoNumber.
  const struct {
    const char* name;
    int trace;
    std::string first;
    double point;
  } traces[] = {
      {"a power point read", 2, "-35.5", -35.5},
      {"a word for a power point", 2, "OFF", kav::kNoNumber},
      {"an endless power point", 8, "-1e999", kav::kNoNumber},
      {"a gain factor read", 10, "0.25", 0.25},
      {"a word for a gain factor", 10, "ERR", kav::kNoNumber},
      {"an endless gain factor", 16, "1e999", kav::kNoNumber},
  };
  // The UE power lines are drawn whatever their state: a bound the tester did not give shows as no number.
  {
    CdpTraceParams p = Defaults();
    p.SelectedTests = CodePowerSummary;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    SubModuleLink link;
    kav::test::EvaluateStep(Item(), link, 7, "1.5,ERR," + Repeat(16, "0"), params, meas);
    CdpTraceMeas head = BlockAs<CdpTraceMeas>(std::vector<uint8_t>(meas.begin(), meas.begin() + 480));
    // Only the one evaluation step was run, so the flag that a finished run would set is set by
    // hand.
    head.CdpExecuted = 1;
    const auto texts = kav::test::ReportTexts(ReportOver(p, head));
    // The value is the text drawn right after its label, so the label is looked up by its full
    // text and the next entry is compared.
    const auto at = std::find(texts.begin(), texts.end(), std::string("UE Power (Min):"));
    ASSERT_NE(at, texts.end());
    ASSERT_NE(at + 1, texts.end());
    EXPECT_EQ(*(at + 1), "NAN");
  }
  for (const auto& c : traces) {
    SCOPED_TRACE(c.name);
    CdpTraceParams p = Defaults();
    p.SelectedTests = TraceBit(c.trace);
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    SubModuleLink link;
    // Trace t is read by step 9 + t, so trace 16 belongs to step 25. The first value and 469 more
    // make up the 470 points a trace needs.
    kav::test::EvaluateStep(Item(), link, 9 + c.trace, c.first + "," + Repeat(469, "-2.5"), params, meas);
    EXPECT_EQ(TracePoint(meas, p.SelectedTests, c.trace, 0), c.point);
    // A bad first point must not shift or spoil the ones after it.
    EXPECT_EQ(TracePoint(meas, p.SelectedTests, c.trace, 1), -2.5);
  }
}

// Every trace and summary at once: each fetched by its own command into its own place, each with its own values.
TEST(HsdpaCdpTrace, FetchesEveryTraceIntoItsOwnPlace) {
  CdpTraceParams p = Defaults();
  // 0x7FFFC holds the bits of all 17 traces, from bit 2 to bit 18.
  p.SelectedTests = SkipChannelSetup | CodePowerSummary | GainFactorSummary | 0x7FFFC;
  std::string gains = "9,9";
  // Pair k is "10 + k, k": 11 and 1 for entry 9, up to 18 and 8 for the Last fields. The leading
  // "9,9" must not turn up in any entry.
  for (int k = 1; k <= 8; ++k) gains += "," + std::to_string(10 + k) + "," + std::to_string(k);
  std::vector<Exchange> script = {T("INP:STAT?", "RF1"),
                                  T("SIGN:PSW:STAT?", "PEST"),
                                  T("CONF:UES:PCON:TPOW:REF TPOW"),
                                  T("CONF:BSS:TPC:PTYP CLOP"),
                                  T("CONF:UES:PCON:TPOW:VAL 0.0"),
                                  T("CONF:NETW:OBAN?", "OB1"),
                                  T("CONF:BSS:OPOW -50.60"),
                                  T("TRIG:SOUR HSDP"),
                                  T("LEV:MODE AUT"),
                                  T("SENS:CORR:LOSS:INP1 0.0"),
                                  T("SENS:CORR:LOSS:OUTP1 0.0"),
                                  T("CONF:BSS:TPC:PTYP CLOP"),
                                  T("CONF:BSS:TPC:PSET SET1"),
                                  T("READ:CDP:TIME:CPOW?", Values(18, -20.0, 1.0)),
                                  T("FETC:CDP:TIME:BFAC?", gains)};
  // Listed by trace number, which is also the order of the fetches: UE power goes first although
  // its bit is the highest.
  const char* const fetches[kTraces] = {
      "UEP", "DPCC:CPOW", "DPDC1:CPOW", "DPDC2:CPOW", "DPDC3:CPOW", "DPDC4:CPOW", "DPDC5:CPOW", "DPDC6:CPOW",
      "HSDP:CPOW", "DPCC:BFAC", "DPDC1:BFAC", "DPDC2:BFAC", "DPDC3:BFAC", "DPDC4:BFAC", "DPDC5:BFAC", "DPDC6:BFAC",
      "HSDP:BFAC"};
  // Gives each trace a value of its own, such as -33 for trace 3 and 9.5 for trace 9. All are
  // multiples of 0.5, so they pass through the decimal text unchanged and can be compared exactly.
  auto pointOf = [](int t) { return t <= 8 ? -30.0 - t : 0.5 + t; };
  for (int t = 0; t < kTraces; ++t)
    script.push_back(T(std::string("FETC:ARR:CDP:TIME:") + fetches[t] + "?", Repeat(470, std::to_string(pointOf(t)))));
  script.push_back(T("TRIG:SOUR SIGN"));
  TraceRun r(p, kWcdma, kWcdma, "J74");
  r.h.Expect(script);
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  const std::vector<uint8_t>& meas = r.h.Meas(r.index);
  const CdpTraceMeas m = BlockAs<CdpTraceMeas>(std::vector<uint8_t>(meas.begin(), meas.begin() + 480));
  EXPECT_EQ(m.CdpExecuted, 1);
  // The answer rises by 1 from -20, so pair 3 is -14 and -13. The maximum is below the minimum
  // here, which shows that the item stores the bounds in the order received and does not sort
  // them.
  for (int k = 0; k <= 8; ++k) {
    EXPECT_EQ(m.Summary[k].Max, -20.0 + 2 * k) << k;
    EXPECT_EQ(m.Summary[k].Min, -19.0 + 2 * k) << k;
  }
  for (int k = 1; k <= 7; ++k) {
    EXPECT_EQ(m.Summary[8 + k].Max, 10.0 + k) << k;
    EXPECT_EQ(m.Summary[8 + k].Min, k) << k;
  }
  EXPECT_EQ(m.LastMax, 18.0);
  EXPECT_EQ(m.LastMin, 8.0);
  for (int t = 0; t < kTraces; ++t) {
    // The first and last points together show that an array neither starts late nor is overwritten
    // by its neighbour.
    EXPECT_EQ(TracePoint(meas, p.SelectedTests, t, 0), pointOf(t)) << t;
    EXPECT_EQ(TracePoint(meas, p.SelectedTests, t, 469), pointOf(t)) << t;
  }
}

// The demo marks a missing DPDCH6 differently by kind: its code power trace has no number, its
// gain factor trace holds 0.0. The gain entries keep state 0 when their box is clear.
TEST(HsdpaCdpTrace, DemoFillsOnlyTheSelectedSummariesAndTraces) {
  const struct {
    const char* name;
    uint32_t tests;
    int trace;
    double point;
    uint8_t gainState;
  } cases[] = {
      {"code powers; the demo has no DPDCH6 power", CodePowerSummary | TraceBit(7), 7, kav::kNoNumber, 0},
      {"gain factors; the demo has no DPDCH6 gain", GainFactorSummary | TraceBit(15), 15, 0.0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CdpTraceParams p = Defaults();
    p.SelectedTests = c.tests;
    TraceRun r(p, kWcdma, kWcdma, "J74");
    r.h.SetDemo(true);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    const std::vector<uint8_t>& meas = r.h.Meas(r.index);
    const CdpTraceMeas m = BlockAs<CdpTraceMeas>(std::vector<uint8_t>(meas.begin(), meas.begin() + 480));
    // The UE power entry is filled in both cases, also when only the gain factor summary is
    // ticked.
    EXPECT_EQ(m.Summary[0].State, 1);
    EXPECT_EQ(m.Summary[9].State, c.gainState);
    EXPECT_EQ(m.LastState, c.gainState);
    EXPECT_EQ(TracePoint(meas, c.tests, c.trace, 15), c.point);
  }
}

TEST(HsdpaCdpTrace, GainFactorSummaryAndNanPoints) {
  kav::test::ScopedDialogs dialogs;
  CdpTraceParams p = Defaults();
  p.SelectedTests = GainFactorSummary | 0x400;  // trace 9
  std::vector<uint8_t> params = BytesOf(p);
  std::vector<uint8_t> meas = MeasFor(p);
  SubModuleLink link;
  // Pairs 3 to 7 are the ten NAN values, entries 11 to 15. The last pair ends in 0.0, which is a
  // real number, so LastState must still be 1.
  kav::test::EvaluateStep(Item(), link, 8, "9,9,15,15,0.5,0.1," + Repeat(10, "NAN") + ",8.1,0.0", params, meas);
  kav::test::EvaluateStep(Item(), link, 18, "NAN," + Repeat(469, "15"), params, meas);
  const CdpTraceMeas m = BlockAs<CdpTraceMeas>(std::vector<uint8_t>(meas.begin(), meas.begin() + 480));
  EXPECT_EQ(m.Summary[9].Max, 15.0);
  EXPECT_EQ(m.Summary[10].Min, 0.1);
  EXPECT_EQ(m.Summary[11].State, 0xFF);
  EXPECT_EQ(m.LastMax, 8.1);
  EXPECT_EQ(m.LastState, 1);
  EXPECT_EQ(TracePoint(meas, p.SelectedTests, 9, 0), kav::kNoNumber);
  EXPECT_EQ(TracePoint(meas, p.SelectedTests, 9, 1), 15.0);
  SubModuleLink shortLink;
  std::vector<uint8_t> before = meas;
  // Seventeen values are one short of the nine pairs. The step must refuse the whole answer: the
  // block stays as it was, the step result is 4 and one message appears. The separate link keeps
  // this result apart from the two good steps.
  kav::test::EvaluateStep(Item(), shortLink, 7, Repeat(17, "1"), params, meas);
  EXPECT_EQ(meas, before);
  EXPECT_EQ(shortLink.StepResult, 4);
  EXPECT_TRUE(dialogs->Log().size() == 1 && dialogs->Log()[0].text == kShort);
}

// The code power summary (UE power and code powers) and the gain factor summary are each reported only when
// their own box is ticked; with neither, the item reports nothing, not even a heading.
TEST(HsdpaCdpTrace, ReportsEachSummaryOnlyWithItsOwnBox) {
  const struct {
    const char* name;
    uint32_t tests;
    bool codePowers, gainFactors;
  } cases[] = {
      {"code powers only", CodePowerSummary, true, false},
      {"gain factors only", GainFactorSummary, false, true},
      {"both", CodePowerSummary | GainFactorSummary, true, true},
      {"neither", 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CdpTraceParams p = Defaults();
    p.SelectedTests = c.tests;
    CdpTraceMeas head{};
    head.CdpExecuted = 1;
    // All entries are marked as measured, so the boxes alone decide which lines appear.
    for (auto& e : head.Summary) e.State = 1;
    head.LastState = 1;
    const auto report = ReportOver(p, head);
    EXPECT_EQ(Shows(report, "UE Power (Min):"), c.codePowers);
    EXPECT_EQ(Shows(report, "DPCCH Code Power (Max):"), c.codePowers);
    EXPECT_EQ(Shows(report, "HS-DPCCH Gain Factor (Max):"), c.gainFactors);
    // The heading comes with either summary. Its RF Target Level is UeTargetLevel, 0.0 by default,
    // and not RfLevel.
    EXPECT_EQ(Shows(report, "DL Channel 10562, Attenuation (In/Out) 0.0 / 0.0 dB, RF Target Level  0.0 dBm"),
              c.codePowers || c.gainFactors);
  }
}

// For the dB graphs the minimum is moved down and the maximum up to a multiple of 5: -23.4 and
// 21.7 give -25 and 25. The swapped pair is rounded the same way, 0.3 down to 0 and -30.5 up to
// -30, and then put in order.
TEST(HsdpaCdpTrace, GraphHeightsAndAxesFollowTheSummary) {
  const struct {
    const char* name;
    uint32_t trace;
    double min, max;
    std::vector<std::string> ticks;
  } cases[] = {
      {"UE power -23.4 to 21.7", 0x40000, -23.4, 21.7, {"-25.0 dB", "25.0 dB"}},
      {"DPCCH code power -12.1 to -0.2", 0x4, -12.1, -0.2, {"-15.0 dB", "0.0 dB"}},
      {"DPCCH code power -30.5 to 0.3: steps of 2", 0x4, -30.5, 0.3, {"-35.0 dB", "5.0 dB"}},
      {"swapped bounds still give an ordered axis", 0x4, 0.3, -30.5, {"-30.0 dB", "0.0 dB"}},
      {"a damaged summary gets a graph no taller than a page", 0x4, -1e300, 1e300, {}},
      {"gain factor maximum 15", 0x400, 0.0, 15.0, {"16"}},
      // A bound the tester gave no number for sizes the axis as the 0 it reads as, never as a code's 10^37.
      {"UE power minimum without a number", 0x40000, kav::kNoNumber, 21.7, {"0.0 dB", "25.0 dB"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CdpTraceParams p = Defaults();
    // Only the trace bit is set, no summary box: the axis takes its bounds from the trace's
    // summary entry all the same.
    p.SelectedTests = c.trace;
    CdpTraceMeas head{};
    head.CdpExecuted = 1;
    // Translates the three bits used in the table to trace numbers, which are also the summary
    // entries for traces below 16.
    const int t = c.trace == 0x40000 ? 0 : c.trace == 0x4 ? 1 : 9;
    head.Summary[t].Min = c.min;
    head.Summary[t].Max = c.max;
    head.Summary[t].State = 1;
    const auto report = ReportOver(p, head);
    // The damaged summary lists no ticks; there the case only requires that the report gets drawn
    // to its end.
    for (const auto& tick : c.ticks) EXPECT_TRUE(Shows(report, tick)) << tick;
  }
}

// The DPCCH traces are drawn green, the HS-DPCCH traces dark red, every other trace in the curve's own colour.
TEST(HsdpaCdpTrace, DrawsEachTraceInItsOwnColour) {
  // The colour codes have red in their last two digits: 000080 is the dark red of the HS-DPCCH
  // traces, and 800000 is the curve's own colour.
  const struct {
    int trace;
    const char* colour;
  } cases[] = {{0, "800000"}, {1, "008000"}, {2, "800000"}, {8, "000080"},
               {9, "008000"}, {10, "800000"}, {16, "000080"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace);
    CdpTraceParams p = Defaults();
    p.SelectedTests = TraceBit(c.trace);
    CdpTraceMeas head{};
    head.CdpExecuted = 1;
    for (auto& e : head.Summary) {
      e.Max = -10.0;
      e.Min = -20.0;
      e.State = 1;
    }
    head.LastMax = -10.0;
    head.LastMin = -20.0;
    head.LastState = 1;
    const auto report = ReportOver(p, head);
    // All three colours are looked for each time, so a trace drawn in the right colour and also in
    // a wrong one fails.
    for (const char* colour : {"800000", "008000", "000080"}) {
      const bool drawn = std::any_of(report.begin(), report.end(), [colour](const std::string& call) {
        // Counts only calls that begin with "pen solid" and end in the colour code.
        return call.rfind("pen solid", 0) == 0 && call.size() >= 6 && call.compare(call.size() - 6, 6, colour) == 0;
      });
      EXPECT_EQ(drawn, std::string(colour) == c.colour) << colour;
    }
  }
}

// Runs the default selection, traces 0, 1, 2, 8, 9, 10 and 16, without a script, since the demo
// supplies the values.
TEST(HsdpaCdpTrace, DemoFillsTheSelectedTracesAndShowsNoVerdict) {
  CdpTraceParams p = Defaults();
  p.UeTargetLevel = 10.0;
  TraceRun r(p, kWcdma, kWcdma, "J74");
  r.h.SetDemo(true);
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  const std::vector<uint8_t>& meas = r.h.Meas(r.index);
  const CdpTraceMeas m = BlockAs<CdpTraceMeas>(std::vector<uint8_t>(meas.begin(), meas.begin() + 480));
  EXPECT_EQ(m.CdpExecuted, 1);
  // The demo's UE power follows the target level: with a target of 10 the maximum lies between 10
  // and 12.
  EXPECT_GE(m.Summary[0].Max, 10.0);
  EXPECT_LE(m.Summary[0].Max, 12.0);
  EXPECT_EQ(m.Summary[5].State, 0xFF);
  // The demo has no DPDCH2 to DPDCH6, neither code powers nor gain factors: each of them is marked unread.
  for (int k : {3, 4, 5, 6, 7, 11, 12, 13, 14, 15}) EXPECT_EQ(m.Summary[k].State, 0xFF) << k;
  EXPECT_EQ(m.Summary[9].Max, 15.0);
  EXPECT_EQ(TracePoint(meas, p.SelectedTests, 0, 30), 2.0);
  EXPECT_EQ(TracePoint(meas, p.SelectedTests, 0, 31), 1.0);
  // 469 is 49 points into its 60-point period, the end of the run of zeros from 40 to 49.
  EXPECT_EQ(TracePoint(meas, p.SelectedTests, 0, 469), 0.0);
  // The first trace's shape over two 60-point periods: its runs of equal values, by their first and last position.
  const struct {
    int first, last;
    double value;
  } runs[] = {{0, 9, 0.0}, {10, 19, 2.0}, {20, 29, 1.0}, {30, 30, 2.0}, {31, 39, 1.0}, {40, 49, 0.0}, {50, 59, 1.0}};
  // The runs cover positions 0 to 59 without gap or overlap, so each point is compared exactly
  // once. Position 30 is a single 2.0 inside a run of 1.0.
  for (int i = 0; i < 120; ++i) {
    for (const auto& run : runs) {
      if (i % 60 >= run.first && i % 60 <= run.last) {
        EXPECT_EQ(TracePoint(meas, p.SelectedTests, 0, i), run.value) << i;
      }
    }
  }
  // The DPDCH1 code power jumps up by at least 4 dB between points 9 and 10, where the UE power
  // trace also steps from 0 to 2.
  EXPECT_GE(TracePoint(meas, p.SelectedTests, 2, 10), -41.0);
  EXPECT_LE(TracePoint(meas, p.SelectedTests, 2, 9), -45.0);
  EXPECT_EQ(r.h.Link().PassedCount + r.h.Link().FailedCount + r.h.Link().NanCount, 0);
  const auto report = r.h.DrawReport();
  EXPECT_TRUE(Shows(report, "DL Channel 10562, Attenuation (In/Out) 0.0 / 0.0 dB, RF Target Level  10.0 dBm"));
  EXPECT_TRUE(Shows(report, "HS-DPCCH Gain Factor (Max):"));
  EXPECT_FALSE(Shows(report, "DPDCH2 Gain Factor (Max):"));
  EXPECT_TRUE(Shows(report, "HS-DPCCH Gain Factor versus Time"));
}

// In linear terms, -5.23 dB is a share of about 0.30, while 0 dB is a share of 1 and leaves no
// room for the other channels.
TEST(HsdpaCdpTrace, DialogCountsTheHsdpaLevelsAndKeepsOnlyItsBits) {
  const struct {
    const char* name;
    const char* hsPdsch;
    bool refused;
  } cases[] = {{"defaults stay within the budget", "-5.23", false}, {"HS-PDSCH at 0 dB exceeds it", "0", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::ScopedDialogs dialogs;
    CdpTraceParams p = Defaults();
    // Bits 0 and 1 are the two summaries; bit 25 is not one of the item's. Accepting the dialog
    // drops it and gives 0x3, cancelling leaves the block as it was.
    p.SelectedTests = 0x2000003;
    p.OperatingBandIndex = 12;
    std::vector<uint8_t> params = BytesOf(p);
    // Queued before ConfigureTest, which opens the dialog and plays this function while it is
    // open.
    dialogs->QueueDialog([&c](kav::dlg::DialogSession& s) {
      s.SetText(20026, c.hsPdsch);
      s.Click(2002);
      EXPECT_EQ(s.Ended(), !c.refused);
      if (c.refused) {
        EXPECT_TRUE(s.IsVisible(1012));
        // A refused dialog stays open, so it has to be cancelled for ConfigureTest to return.
        s.Click(kav::IDCANCEL);
      }
      return s.Result();
    });
    Item().Item()->ConfigureTest(params.data());
    const CdpTraceParams after = BlockAs<CdpTraceParams>(params);
    EXPECT_EQ(after.SelectedTests, c.refused ? 0x2000003u : 0x3u);
    // The band index must come back unchanged whether the dialog was accepted or cancelled.
    EXPECT_EQ(after.OperatingBandIndex, 12);
  }
}

}  // namespace
