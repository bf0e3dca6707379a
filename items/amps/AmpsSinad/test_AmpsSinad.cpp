// "AMPS SINAD Test" through the item harness: the group and call checks, the query each selection needs, the three results at their limits, "NAN" and short answers, demo, report and dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kav/ItemSteps.h"
#include "AmpsSinadBlocks.h"
#include "AmpsItemTest.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/Codepage.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Module.h"

namespace {

using ampssinad::SinadMeas;
using ampssinad::SinadParams;
using namespace kav::test::amps;
namespace sin = ampssinad;

SinadParams Defaults() { return kav::test::DefaultsAs<SinadParams>(Item()); }

const Script kPrepared = Prepared() + Script{Tester("12;AFL:MAX 0.5"),
                                             Tester("12;AFL:MODE MAN"),
                                             Tester("12;CONF:RXT:AFAN:FILT BP10,CME"),
                                             Tester("12;SOUR:MODG:DEV 8000.0"),
                                             Tester("12;SOUR:MODG:FREQ 1004.0"),
                                             Tester("12;INIT:MODG;*OPC?", "1")};

// The read and the stop of a selection; the distortion needs the analyzer's full answer.
Script Read(uint32_t selected, const std::string& answer) {
  if ((selected & sin::kDistortion) != 0) return {Tester("12;READ:RXT:AFAN?", answer)};
  if (selected != 0)
    return {Tester("12;CONF:RXT:AFAN:VMS:CONT:MTIM 0.100"), Tester("12;READ:RXT:AFAN:VMS?", answer)};
  return {};
}
Script Stop(uint32_t selected) {
  if ((selected & sin::kDistortion) != 0) return {Tester("12;ABOR:RXT:AFAN"), Tester("12;ABOR:MODG")};
  if (selected != 0) return {Tester("12;ABOR:RXT:AFAN:VMS"), Tester("12;ABOR:MODG")};
  return {Tester("12;ABOR:MODG")};
}

TEST(AmpsSinad, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "AMPS SINAD Test");
  std::vector<uint8_t> p(160, 0xAB);
  Item().Item()->LoadDefaults(p.data());
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 48);
  const auto d = BlockAs<SinadParams>(p);
  EXPECT_EQ(d.Connector, static_cast<int32_t>(0xABABABAB));  // the tester's, never reset
  EXPECT_EQ(d.SelectedTests, sin::kSinad);
  EXPECT_EQ(d.Autoranging, 0);
  const auto saved = kav::test::SavedParams(Item(), p);
  ASSERT_EQ(saved.tags.size(), 19u);
  EXPECT_EQ(saved.tags[14], "Selected_Tests");
  EXPECT_EQ(saved.tags[18], "SCC");
  const auto meas = kav::test::SavedMeas(Item(), p, std::vector<uint8_t>(48, 0));
  ASSERT_EQ(meas.tags.size(), 9u);
  EXPECT_EQ(meas.tags[3], "SINAD");
  EXPECT_EQ(meas.tags[8], "Distortion_Executed");
}

// Step 0 goes on only on the AMPS group; step 2 only in an established call. Nothing is measured otherwise.
TEST(AmpsSinad, RunsOnlyInAnAmpsCall) {
  ExpectRunsOnlyInAnAmpsCall(
      Item(), BytesOf(Defaults()), "RF1", "REG",
      [](const std::vector<uint8_t>& meas) { EXPECT_EQ(BlockAs<SinadMeas>(meas).Sinad.Executed, 0); });
}

// Each selection reads its query; each selected result is judged at its limits and counted once; a part
// that is "NAN" or no number fails at 0, even where 0 would pass; an answer short of what the selection needs
// stops the item with
// nothing stored.
TEST(AmpsSinad, MeasuresTheSelectedResults) {
  const struct {
    const char* name;
    uint32_t selected;
    std::string answer;
    double voltage, sinad, distortion;
    int voltagePassed, sinadPassed, distortionPassed;  // -1: not measured, 2: invalid
    int passed, failed;
    bool stopped;
    int nans = 0;
  } cases[] = {
      {"SINAD at its limit", sin::kSinad, "0.3,12.0,1", 0, 12.0, 0, -1, 1, -1, 1, 0, false},
      {"SINAD just below", sin::kSinad, "0.3,11.99,1", 0, 11.99, 0, -1, 0, -1, 0, 1, false},
      {"SINAD NAN", sin::kSinad, "0.3,NAN,1", 0, kav::kNoNumber, 0, -1, 0, -1, 0, 1, false},
      {"SINAD with two parts stops", sin::kSinad, "0.3,12", 0, 0, 0, -1, -1, -1, 0, 0, true},
      {"voltage at the lower limit", sin::kAfVoltage, "0.2,0,0", 0.2, 0, 0, 1, -1, -1, 1, 0, false},
      {"voltage at the upper limit", sin::kAfVoltage, "0.4,0,0", 0.4, 0, 0, 1, -1, -1, 1, 0, false},
      {"voltage above", sin::kAfVoltage, "0.41,0,0", 0.41, 0, 0, 0, -1, -1, 0, 1, false},
      {"all three", sin::kAllTests, "0.3,20,5.0,1", 0.3, 20, 5.0, 1, 1, 1, 3, 0, false},
      {"distortion above its limit", sin::kDistortion, "0.3,20,5.01,1", 0, 0, 5.01, -1, -1, 0, 0, 1, false},
      {"distortion NAN never passes as 0 %", sin::kDistortion, "0.3,20,NAN,1", 0, 0, kav::kNoNumber, -1, -1, 0, 0, 1, false},
      {"voltage NAN fails as 0 V", sin::kAfVoltage, "NAN,20,1,1", kav::kNoNumber, 0, 0, 0, -1, -1, 0, 1, false},
      // The SCPI codes for a missing value are no reading: failed, and kept as no number.
      {"SCPI codes fail, none kept", sin::kAllTests, "9.91E37,9.9E37,-9.9E37,1", kav::kNoNumber, kav::kNoNumber, kav::kNoNumber, 0, 0, 0, 0, 3, false},
      {"SINAD 9.91E37 fails", sin::kSinad, "0.3,9.91E37,1", 0, kav::kNoNumber, 0, -1, 0, -1, 0, 1, false},
      {"all three with three parts stops", sin::kAllTests, "0.3,20,5.0", 0, 0, 0, -1, -1, -1, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = c.selected;
    AmpsRun run(BytesOf(p));
    Script script = kPrepared + Read(c.selected, c.answer);
    if (!c.stopped) script = script + Stop(c.selected);
    run.h.Expect(script);
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    const auto m = BlockAs<SinadMeas>(run.h.Meas(run.item));
    const struct {
      const sin::SinadResult& result;
      double value;
      int passed;
    } results[] = {{m.Voltage, c.voltage, c.voltagePassed},
                   {m.Sinad, c.sinad, c.sinadPassed},
                   {m.Distortion, c.distortion, c.distortionPassed}};
    for (const auto& r : results) {
      EXPECT_EQ(r.result.Executed, r.passed < 0 ? 0 : r.passed == 2 ? 0xFF : 1);
      if (r.passed < 0) continue;
      EXPECT_NEAR(r.result.Value, r.value, 1e-12);
      EXPECT_EQ(r.result.Passed, r.passed == 2 ? 0 : r.passed);
    }
    EXPECT_EQ(run.h.Link().PassedCount, c.passed);
    EXPECT_EQ(run.h.Link().FailedCount, c.failed);
    EXPECT_EQ(run.h.Link().NanCount, c.nans);
    ExpectStoppedOrThrough(run.h, run.item, c.stopped, 13);
  }
}

// With no test selected the item only stops the generator and counts nothing.
TEST(AmpsSinad, RunsThroughWithNothingSelected) {
  auto p = Defaults();
  p.SelectedTests = 0x8;  // a bit of no test
  auto before = CallSetup(kAmps);
  SequenceHarness h;
  h.Add(&before, nullptr, {});
  h.Add(Item(), BytesOf(p));
  h.Expect(kPrepared + Stop(0));
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(h.Link().PassedCount + h.Link().FailedCount, 0);
}

// The demo's values lie within their limits, each selected one passed and counted.
TEST(AmpsSinad, DemoValuesLieWithinTheLimits) {
  auto p = Defaults();
  p.SelectedTests = sin::kAllTests;
  AmpsRun demo(BytesOf(p), true);
  ASSERT_TRUE(demo.h.Run()) << demo.h.Errors().front();
  const auto m = BlockAs<SinadMeas>(demo.h.Meas(demo.item));
  EXPECT_GE(m.Voltage.Value, 0.2);
  EXPECT_LE(m.Voltage.Value, 0.4);
  EXPECT_GE(m.Sinad.Value, 12.0);
  EXPECT_LE(m.Sinad.Value, 24.0);
  EXPECT_GE(m.Distortion.Value, 0.0);
  EXPECT_LE(m.Distortion.Value, 5.0);
  EXPECT_EQ(m.Voltage.Passed + m.Sinad.Passed + m.Distortion.Passed, 3);
  EXPECT_EQ(demo.h.Link().PassedCount, 3);
  EXPECT_EQ(BlockAs<SinadParams>(demo.h.Params(demo.item)).Connector, 1);
}

// The report part in both languages: a line per selected result, the rule only under a result.
TEST(AmpsSinad, ReportsTheSelectedResults) {
  const struct {
    const char* name;
    int language;
    uint32_t selected;
    std::vector<std::string> present, absent;
    bool rule;
  } cases[] = {
      {"English, all",
       kav::LangEnglish,
       sin::kAllTests,
       {"Voice Channel 1, VMAC 2, AVC RF Level -50.0 dBm, SAT SCC 0, Attenuation (In/Out) 0.0 / 0.0 dB",
        "Analyzer Filters: Bandpass 50 Hz to 4000 Hz, Weighting: C-Message", "AF Voltmeter", "AF SINAD:",
        "AF Distortion:", "0.31 V", "14.50 dB", "2.25 %"},
       {},
       true},
      {"German, SINAD only",
       kav::LangGerman,
       sin::kSinad,
       {"Sprachkanal 1, VMAC 2, AVC HF Pegel -50.0 dBm, SAT SCC 0, Dämpfungen (Eing./Ausg.) 0.0 / 0.0 dB",
        "Analysatorfilter: Bandpass 50 Hz bis 4000 Hz, Gewichtung: C-Message", "NF SINAD:"},
       {"NF Spannung", "NF Verzerrung:"},
       true},
      {"none selected", kav::LangEnglish, 0, {"Analyzer Filters: Bandpass 50 Hz to 4000 Hz, Weighting: C-Message"},
       {"AF SINAD:"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = c.selected;
    SinadMeas m{};
    m.Voltage = {0.31, 1, 1, {}};
    m.Sinad = {14.5, 1, 1, {}};
    m.Distortion = {2.25, 1, 1, {}};
    const auto [calls, texts] = DrawReport(c.language, BytesOf(p), BytesOf(m), {true, false});
    for (const auto& want : c.present) EXPECT_TRUE(Has(texts, want)) << want;
    for (const auto& not_wanted : c.absent) EXPECT_FALSE(Has(texts, not_wanted)) << not_wanted;
    EXPECT_EQ(std::any_of(calls.begin(), calls.end(), [](const std::string& s) { return s.rfind("line ", 0) == 0; }),
              c.rule);
  }
}

// The dialogs: ranges refused, reversed AF voltage limits swapped, Cancel drops the limits dialog's edits,
// OK rebuilds the selection from the three boxes.
TEST(AmpsSinad, DialogsSwapRefuseAndRebuildTheSelection) {
  ScopedDialogs host;
  std::vector<uint8_t> p = BytesOf(Defaults());
  ExpectDialogRefuses(host, p, "SINAD Test Configuration",
                      {{"frequency 19", 7025, "19"},
                       {"frequency 16000", 7025, "16000"},
                       {"deviation 20001", 7026, "20001"},
                       {"manual level 31", 7006, "31"},
                       {"colour code 3", 28000, "3"}});
  ExpectCancelDropsLimits(host, p, [](kav::dlg::DialogSession& s) {
    s.SetText(7016, "101");
    s.Click(kav::IDOK);
    EXPECT_FALSE(s.Ended());
    s.SetText(7016, "20");
    s.SetText(7008, "3");
    s.Click(kav::IDOK);
  });

  auto stored = Defaults();
  stored.SelectedTests = 0xF2;
  stored.AfVoltageLower = 0.4;
  stored.AfVoltageUpper = 0.2;
  p = BytesOf(stored);
  ConfigureWithLimits(
      host, p,
      [](kav::dlg::DialogSession& s) {
        s.SetText(7016, "15");
        s.Click(kav::IDOK);
      },
      [](kav::dlg::DialogSession& s) {
        s.SetCheck(9023, true);
        s.SetCheck(25001, true);
      });
  const auto q = BlockAs<SinadParams>(p);
  EXPECT_EQ(q.AfVoltageLower, 0.2);
  EXPECT_EQ(q.AfVoltageUpper, 0.4);
  EXPECT_EQ(q.SinadLower, 15.0);
  EXPECT_EQ(q.SelectedTests, sin::kAfVoltage | sin::kSinad);
  EXPECT_EQ(q.Autoranging, 1);
}

}  // namespace
