// "AMPS RX Frequency Response Test" through the item harness: group and call checks, the analyzer and generator settings, the multitone mask with its out-of-band tones, single tones against the 1004 Hz voltage, demo, report, graph and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AmpsRxResponseBlocks.h"
#include "AmpsItemTest.h"
#include "kav/ItemSteps.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/Codepage.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Module.h"

namespace {

using ampsrxresponse::RxResponseMeas;
using ampsrxresponse::RxResponseParams;
using namespace kav::test::amps;
namespace rx = ampsrxresponse;

RxResponseParams Defaults() { return kav::test::DefaultsAs<RxResponseParams>(Item()); }

// Twenty multitone values 1 dB below their upper limits, one of them replaced.
std::string MultiAnswer(int count = 20, int odd = -1, const char* oddValue = "") {
  return MultiToneAnswer(Defaults().MultiTones, [](const auto& tone) { return tone.Upper - 1.0; }, count, odd,
                         oddValue);
}

TEST(AmpsRxResponse, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "AMPS RX Frequency Response Test");
  std::vector<uint8_t> p(808, 0xAB);
  Item().Item()->LoadDefaults(p.data());
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 312);
  const auto d = BlockAs<RxResponseParams>(p);
  EXPECT_EQ(d.Connector, static_cast<int32_t>(0xABABABAB));
  EXPECT_EQ(d.ModGenDeviation, 2900.0);
  EXPECT_EQ(d.MultiTones[13].Lower, -80.0);
  const auto saved = kav::test::SavedParams(Item(), p);
  ASSERT_EQ(saved.tags.size(), 100u);
  EXPECT_EQ(saved.tags[4], "ModGen_Frequency");
  EXPECT_EQ(saved.tags[15], "Selected_Single_Tones");
  EXPECT_EQ(saved.tags[16], "Single_Tone1_Frequency");
  EXPECT_EQ(saved.tags[99], "Multi_Tone20_Upper_Limit");
  const auto meas = kav::test::SavedMeas(Item(), p, std::vector<uint8_t>(312, 0));
  ASSERT_EQ(meas.tags.size(), 29u);
  EXPECT_EQ(meas.tags[2], "Multi_Tones");
}

TEST(AmpsRxResponse, RunsOnlyInAnAmpsCall) {
  ExpectRunsOnlyInAnAmpsCall(
      Item(), BytesOf(Defaults()), "RF1", "SON",
      [](const std::vector<uint8_t>&) {});
}

// The multitone mask: tones 2 to 10 between both limits, tones 1 and 11 to 20 only below their upper ones;
// a value without a number is judged as 0: it fails where 0 fails, and is invalid where 0 would pass; nineteen
// values stop the item.
TEST(AmpsRxResponse, JudgesTheMultitoneMask) {
  const MultiToneCase cases[] = {
      {"all below their upper limits", MultiAnswer(), 1, 0, false},
      {"tone 14 far below its lower limit", MultiAnswer(20, 13, "-90"), 1, 0, false},
      {"tone 14 above its upper limit", MultiAnswer(20, 13, "-13.0"), 0, 1, false},
      {"tone 11 below its stored lower limit", MultiAnswer(20, 10, "-20"), 1, 0, false},
      {"tone 1 at -85", MultiAnswer(20, 0, "-85"), 1, 0, false},
      {"tone 2 below its lower limit", MultiAnswer(20, 1, "3.0"), 0, 1, false},
      {"tone 2 at its lower edge", MultiAnswer(20, 1, "3.1"), 1, 0, false},
      {"tone 7 NAN", MultiAnswer(20, 6, "NAN"), 0, 1, false},
      {"tone 1 NAN fails where 0 dB lies below its upper limit", MultiAnswer(20, 0, "NAN"), 0, 1, false},
      {"tone 3 of minus infinity fails", MultiAnswer(20, 2, "-1e999"), 0, 1, false},
      {"tone 20 as a code fails", MultiAnswer(20, 19, "-9.9E37"), 0, 1, false},
      {"nineteen values", MultiAnswer(19), 0, 0, true},
  };
  ExpectMultiTones<RxResponseMeas>(
      {std::begin(cases), std::end(cases)}, BytesOf(Defaults()),
      Prepared() + Script{Tester("12;AFL:MAX 0.5"), Tester("12;AFL:MODE MAN"), Tester("12;CONF:RXAF:FILT BP16,OFF"),
                          Tester("12;CONF:RXAF:MODG:FDEV:FDM TDEV"), Tester("12;CONF:RXAF:MODG:FDEV:TFD 2900.0"),
                          Tester("12;READ:ARR:RXAF?")},
      {Tester("12;ABOR:RXAF")}, [](const MultiToneCase& c, SequenceHarness& h, int item, const RxResponseMeas&) {
        if (!c.stopped) {
          EXPECT_EQ(StepNumbers(h, item).back(), 24);
          EXPECT_TRUE(h.Steps().back().itemDone);
        }
      });
}

// Single tones against the voltage at 1004 Hz; a reference or a voltage of 0 or without a number gives no
// ratio: the tone fails, stored -999.99 dB where the tester gave both voltages, as no number where it gave one of
// them none. Autoranging sends no maximum level.
TEST(AmpsRxResponse, JudgesSingleTonesAgainstTheReference) {
  const struct {
    const char* name;
    std::string reference, tone1, tone2;
    double value1, value2;
    bool passed1, passed2;
  } cases[] = {
      {"double and equal", "0.030,0,0", "0.060,0,0", "0.030,0,0", 20 * std::log10(2.0), 0.0, true, true},
      {"tone 2 at double fails its upper 3.0 dB", "0.030,0,0", "0.090,0,0", "0.060,0,0", 20 * std::log10(3.0),
       20 * std::log10(2.0), true, false},
      {"zero reference", "0,0,0", "0.060,0,0", "0.030,0,0", -999.99, -999.99, false, false},
      {"tones at 0 and NAN", "0.030,0,0", "0,0,0", "NAN,0,0", -999.99, kav::kNoNumber, false, false},
      {"reference as text", "ERR,0,0", "0.060,0,0", "0.030,0,0", kav::kNoNumber, kav::kNoNumber, false, false},
      {"tones as codes", "0.030,0,0", "9.91E37,0,0", "1e999,0,0", kav::kNoNumber, kav::kNoNumber, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = rx::kSingleTones;
    p.SelectedSingleTones = 0x03;
    p.Autoranging = 1;
    AmpsRun run(BytesOf(p));
    run.h.Expect(Prepared() + std::vector<Exchange>{Tester("12;AFL:MODE AUT"), Tester("12;CONF:RXT:AFAN:FILT BP16,OFF"),
                                                    Tester("12;SOUR:MODG:DEV 2900.0"), Tester("12;ABOR:RXAF"),
                                                    Tester("12;CONF:RXT:AFAN:VMS:CONT:MTIM 0.025"),
                                                    Tester("12;SOUR:MODG:FREQ 1004"), Tester("12;INIT:MODG;*OPC?", "1"),
                                                    Tester("12;READ:RXT:AFAN:VMS?", c.reference),
                                                    Tester("12;SOUR:MODG:FREQ 300.0"),
                                                    Tester("12;READ:RXT:AFAN:VMS?", c.tone1),
                                                    Tester("12;SOUR:MODG:FREQ 800.0"),
                                                    Tester("12;READ:RXT:AFAN:VMS?", c.tone2), Tester("12;ABOR:MODG")});
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    const auto m = BlockAs<RxResponseMeas>(run.h.Meas(run.item));
    EXPECT_NEAR(m.SingleTones[0].Value, c.value1, 1e-9);
    EXPECT_NEAR(m.SingleTones[1].Value, c.value2, 1e-9);
    EXPECT_EQ(m.SingleTones[0].Passed, c.passed1 ? 1 : 0);
    EXPECT_EQ(m.SingleTones[1].Passed, c.passed2 ? 1 : 0);
    EXPECT_EQ(m.AfSearchVoltageExecuted, 1);
    EXPECT_EQ(kav::IsNoNumber(m.AfSearchVoltage), !kav::ReadNumber(c.reference).has_value());
    EXPECT_EQ(run.h.Link().PassedCount + run.h.Link().FailedCount, 2);
  }
  // A short voltmeter answer stops the item with the message.
  auto p = Defaults();
  p.SelectedTests = rx::kSingleTones;
  p.Autoranging = 1;
  auto before = CallSetup(kAmps);
  SequenceHarness h;
  h.Add(&before, nullptr, {});
  h.Add(Item(), BytesOf(p));
  h.Expect(Prepared() + std::vector<Exchange>{Tester("12;AFL:MODE AUT"), Tester("12;CONF:RXT:AFAN:FILT BP16,OFF"),
                                              Tester("12;SOUR:MODG:DEV 2900.0"), Tester("12;ABOR:RXAF"),
                                              Tester("12;CONF:RXT:AFAN:VMS:CONT:MTIM 0.025"),
                                              Tester("12;SOUR:MODG:FREQ 1004"), Tester("12;INIT:MODG;*OPC?", "1"),
                                              Tester("12;READ:RXT:AFAN:VMS?", "0.030,0")});
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  ASSERT_EQ(h.Dialogs().Log().size(), 1u);
  EXPECT_EQ(h.Dialogs().Log()[0].text, kTooFew);
}

// The demo draws the multitones within the mask the evaluation judges and the tones within their limits.
TEST(AmpsRxResponse, DemoValuesLieWithinTheMask) {
  auto p = Defaults();
  p.SelectedTests = rx::kSingleTones | rx::kMultiTone;
  AmpsRun demo(BytesOf(p), true);
  ASSERT_TRUE(demo.h.Run()) << demo.h.Errors().front();
  const auto m = BlockAs<RxResponseMeas>(demo.h.Meas(demo.item));
  for (int i = 0; i < 20; ++i) {
    EXPECT_LE(m.MultiTones[i], p.MultiTones[i].Upper) << i;
    if (i >= 1 && i <= 9) {
      EXPECT_GE(m.MultiTones[i], p.MultiTones[i].Lower) << i;
    }
  }
  EXPECT_GE(m.AfSearchVoltage, 20.0);
  EXPECT_LE(m.AfSearchVoltage, 40.0);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(m.SingleTones[k].Passed, 1);
  EXPECT_EQ(demo.h.Link().PassedCount, 9);
  EXPECT_EQ(demo.h.Link().FailedCount, 0);
}

// The report in both languages, measured or not; the graph with the upper staircase over all tones and the
// lower one over tones 2 to 11.
TEST(AmpsRxResponse, ReportsAndDrawsTheMask) {
  const struct {
    const char* name;
    int language;
    bool executed;
    std::vector<std::string> present;
    double reference = 25.0;
  } cases[] = {
      {"English, measured",
       kav::LangEnglish,
       true,
       {"Voice Channel 1, VMAC 2, AVC RF Level -50.0 dBm, Attenuation (In/Out) 0.0 / 0.0 dB",
        "Analyzer Filters: Bandpass 0 Hz to 21000 Hz, Weighting: off", "RX Audio Frequency Response (Multitone):",
        "Reference 25.0 mV @ 1004 Hz", "RX Audio Singletone Test 8:", "@ Frequency 3000.0 Hz"}},
      {"German, not run",
       kav::LangGerman,
       false,
       {"Sprachkanal 1, VMAC 2, AVC HF Pegel -50.0 dBm, Dämpfungen (Eing./Ausg.) 0.0 / 0.0 dB",
        "Analysatorfilter: Bandpass 0 Hz bis 21000 Hz, Gewichtung: aus", "Referenz --.- mV @ 1004 Hz",
        "RX Audio Singleton Test 1:", "@ Frequenz 300.0 Hz"}},
      // A reference the tester gave no number for shows as none measured.
      {"English, reference without a number",
       kav::LangEnglish,
       true,
       {"Reference --.- mV @ 1004 Hz"},
       kav::kNoNumber},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = rx::kSingleTones | rx::kMultiTone;
    RxResponseMeas m{};
    m.AfSearchVoltage = c.reference;
    m.AfSearchVoltageExecuted = c.executed ? 1 : 0;
    const auto [calls, texts] = DrawReport(c.language, BytesOf(p), BytesOf(m), {true}, {true});
    for (const auto& want : c.present) EXPECT_TRUE(Has(texts, want)) << want;
    for (const auto& t : texts) EXPECT_EQ(t.find("99100000"), std::string::npos) << t;
    EXPECT_EQ(MaskLines(calls), 39 + 19);
  }
}

// The dialog: ranges refused, Cancel keeps the block, OK rebuilds the tests and tones from their boxes.
TEST(AmpsRxResponse, DialogRefusesRangesAndTakesTheBoxes) {
  ScopedDialogs host;
  std::vector<uint8_t> p = BytesOf(Defaults());
  ExpectDialogRefuses(host, p, "RX Frequency Response Test Configuration",
                      {{"colour code 3", 28000, "3"}, {"deviation 20001", 7047, "20001"}, {"level 31 V", 7006, "31"}});
  auto stored = Defaults();
  stored.SelectedTests = 0xF2;
  p = BytesOf(stored);
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    s.SetCheck(24001, true);
    s.SetCheck(24009, false);
    s.SetCheck(25001, true);
    s.SetText(7045, "-1.5");
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  const auto q = BlockAs<RxResponseParams>(p);
  EXPECT_EQ(q.SelectedTests, rx::kSingleTones | rx::kMultiTone);
  EXPECT_EQ(q.SelectedSingleTones, 0x7Fu);
  EXPECT_EQ(q.Autoranging, 1);
  EXPECT_EQ(q.SingleTones[3].Upper, -1.5);
}

}  // namespace
