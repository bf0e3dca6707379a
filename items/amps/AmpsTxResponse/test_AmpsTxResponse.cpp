// "AMPS TX Frequency Response Test" through the item harness: the group and call checks, the level search as one answer, AF voltage, frequency error and RF power at their limits, multitone and single tones with their reference, demo, report, graph and dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kav/ItemSteps.h"
#include "AmpsTxResponseBlocks.h"
#include "AmpsItemTest.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/Codepage.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Module.h"

namespace {

using ampstxresponse::TxResponseMeas;
using ampstxresponse::TxResponseParams;
using namespace kav::test::amps;
namespace tx = ampstxresponse;

TxResponseParams Defaults() { return kav::test::DefaultsAs<TxResponseParams>(Item()); }

Script Search(const std::string& answer) { return LevelSearch("0.02000", "2900.00", "29.00", answer); }

// Twenty multitone values: the default plan's centres, one of them replaced.
std::string MultiAnswer(int count = 20, int odd = -1, const char* oddValue = "") {
  return MultiToneAnswer(Defaults().MultiTones, [](const auto& tone) { return (tone.Lower + tone.Upper) / 2.0; },
                         count, odd, oddValue);
}

TEST(AmpsTxResponse, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "AMPS TX Frequency Response Test");
  std::vector<uint8_t> p(856, 0xAB);
  Item().Item()->LoadDefaults(p.data());
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 376);
  const auto d = BlockAs<TxResponseParams>(p);
  EXPECT_EQ(d.Connector, static_cast<int32_t>(0xABABABAB));  // the tester's, never reset
  EXPECT_EQ(d.SingleTones[7].Upper, 10.5);
  EXPECT_EQ(d.MultiTones[19].Frequency, 3000.0);
  EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);
  const auto saved = kav::test::SavedParams(Item(), p);
  ASSERT_EQ(saved.tags.size(), 106u);
  EXPECT_EQ(saved.tags[3], "Description");
  EXPECT_EQ(saved.tags[21], "Selected_Single_Tones");
  EXPECT_EQ(saved.tags[22], "Single_Tone1_Frequency");
  EXPECT_EQ(saved.tags[45], "Single_Tone8_Upper_Limit");
  EXPECT_EQ(saved.tags[46], "Multi_Tone1_Frequency");
  EXPECT_EQ(saved.tags[105], "Multi_Tone20_Upper_Limit");
  EXPECT_EQ(saved.values[105], "10.500000");
  const auto meas = kav::test::SavedMeas(Item(), p, std::vector<uint8_t>(376, 0));
  ASSERT_EQ(meas.tags.size(), 40u);
  EXPECT_EQ(meas.tags[13], "Multi_Tones");
  EXPECT_EQ(meas.tags[16], "Single_Tone1");
  EXPECT_EQ(meas.tags[39], "Single_Tone8_Executed");
}

// Step 0 goes on only on the AMPS group; step 2 only in an established call. Nothing is measured otherwise.
TEST(AmpsTxResponse, RunsOnlyInAnAmpsCall) {
  ExpectRunsOnlyInAnAmpsCall(
      Item(), BytesOf(Defaults()), "RF2", "REG",
      [](const std::vector<uint8_t>& meas) { EXPECT_EQ(BlockAs<TxResponseMeas>(meas).AfSearchVoltageExecuted, 0); });
}

// The level search is one answer and never judged; the values it yields are judged at their limits, and
// a part that is "NAN" or missing fails at 0; too few parts stop the item.
TEST(AmpsTxResponse, JudgesTheLevelSearchAnswer) {
  const struct {
    const char* name;
    uint32_t tests;
    std::string answer;
    double voltage, error, power;
    int passed, failed;
    bool stopped;
    int nans = 0;  // no result of the AMPS items is ever invalid
    // The reference level (mV) and deviation (kHz) kept: none where the tester gave no number.
    double searchVoltage = 0.0, searchDeviation = 2.9;
  } cases[] = {
      {"AF voltage at its lower edge", tx::kAfVoltage, "123,0,2900,27,0.020", 20.0, 0, 0, 1, 0, false, 0, 20.0},
      {"AF voltage at its upper edge, errors at theirs", 0x07, "-2000,0,2900,30.0,0.060", 60.0, -2.0, 30.0, 3, 0,
       false, 0, 60.0},
      {"just beyond", 0x07, "2010,0,2900,23.99,0.0601", 60.1, 2.01, 23.99, 0, 3, false, 0, 60.1},
      {"NAN parts fail, the frequency error too", 0x07, "NAN,0,2900,NAN,NAN", kav::kNoNumber, kav::kNoNumber, kav::kNoNumber, 0, 3, false, 0, kav::kNoNumber},
      {"RF power alone still searches", tx::kRfPower, "0,0,2900,24.0,0.030", 0, 0, 24.0, 1, 0, false, 0, 30.0},
      {"a deviation and a level as codes", tx::kRfPower, "0,0,9.91E37,24.0,-9.9E37", 0, 0, 24.0, 1, 0, false, 0,
       kav::kNoNumber, kav::kNoNumber},
      {"four parts stop", 0x07, "1,2,3,4", 0, 0, 0, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = c.tests;
    AmpsRun run(BytesOf(p));
    run.h.Expect(Prepared() + std::vector<Exchange>{Tester("12;CONF:TXT:AFLS:FILT BP10,OFF,OFF,OFF")} +
                 Search(c.answer));
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    const auto m = BlockAs<TxResponseMeas>(run.h.Meas(run.item));
    EXPECT_NEAR(m.Voltage, c.voltage, 1e-9);
    EXPECT_NEAR(m.FrequencyError, c.error, 1e-9);
    EXPECT_NEAR(m.RfPower, c.power, 1e-9);
    EXPECT_EQ(run.h.Link().PassedCount, c.passed);
    EXPECT_EQ(run.h.Link().FailedCount, c.failed);
    EXPECT_EQ(run.h.Link().NanCount, c.nans);
    EXPECT_EQ(m.VoltageExecuted, (!c.stopped && (c.tests & tx::kAfVoltage)) ? 1 : 0);
    EXPECT_EQ(m.SearchPeakDeviationExecuted, c.stopped ? 0 : 1);
    if (c.stopped) {
      ASSERT_EQ(run.h.Dialogs().Log().size(), 1u);
      EXPECT_EQ(run.h.Dialogs().Log()[0].text, kTooFew);
    } else {
      EXPECT_NEAR(m.SearchPeakDeviation, c.searchDeviation, 1e-12);
      EXPECT_NEAR(m.AfSearchVoltage, c.searchVoltage, 1e-9);
      EXPECT_EQ(StepNumbers(run.h, run.item).back(), 22);
    }
  }
}

// The multitone verdict: one for all twenty, failed by a single tone out of its limits or without a
// number; nineteen values stop the item.
TEST(AmpsTxResponse, JudgesTheMultitonesAsOne) {
  const MultiToneCase cases[] = {
      {"all within", MultiAnswer(), 1, 0, false},
      {"tone 1 at its lower edge", MultiAnswer(20, 0, "-13.5"), 1, 0, false},
      {"tone 20 above its upper limit", MultiAnswer(20, 19, "10.51"), 0, 1, false},
      {"tone 5 NAN", MultiAnswer(20, 4, "NAN"), 0, 1, false},
      {"nineteen values", MultiAnswer(19), 0, 0, true},
  };
  auto p = Defaults();
  p.SelectedTests = tx::kMultiTone;
  p.SetManualAfLevel = 1;
  ExpectMultiTones<TxResponseMeas>(
      {std::begin(cases), std::end(cases)}, BytesOf(p),
      Prepared() + Script{Tester("12;CONF:TXAF:FILT BP10,OFF,OFF,OFF"), Tester("12;CONF:TXAF:AFG:LEV:LMOD TLEV"),
                          Tester("12;CONF:TXAF:AFG:LEV:TLEV 0.04000"), Tester("12;READ:ARR:TXAF?")},
      {}, [](const MultiToneCase&, SequenceHarness&, int, const TxResponseMeas& m) {
        // The manual level is the reference voltage; no search was made.
        EXPECT_EQ(m.AfSearchVoltage, 40.0);
        EXPECT_EQ(m.SearchPeakDeviationExecuted, 0);
      });
  // Searching the level first: the multitones are read at the level the search found.
  p.SetManualAfLevel = 0;
  ExpectMultiTones<TxResponseMeas>(
      {std::begin(cases), std::end(cases)}, BytesOf(p),
      Prepared() +
          Script{Tester("12;CONF:TXT:AFLS:FILT BP10,OFF,OFF,OFF"), Tester("12;CONF:TXAF:FILT BP10,OFF,OFF,OFF")} +
          Search("0,0,2900,27,0.030") +
          Script{Tester("12;CONF:TXAF:AFG:LEV:LMOD SRES"), Tester("12;ABOR:TXT:AFLS"), Tester("12;READ:ARR:TXAF?")},
      {}, [](const MultiToneCase&, SequenceHarness&, int, const TxResponseMeas& m) {
        EXPECT_EQ(m.AfSearchVoltage, 30.0);
        EXPECT_EQ(m.SearchPeakDeviationExecuted, 1);
      });
}

// Single tones against the 1004 Hz deviation: the search's in the searching mode, measured at the manual
// level otherwise. A reference or deviation of 0 or without a number gives no ratio: the tone fails, stored
// -999.99 dB where the tester gave both values, as no number where it gave one of them none.
TEST(AmpsTxResponse, JudgesSingleTonesAgainstTheirReference) {
  const std::vector<Exchange> searchTail = {Tester("12;INIT:AFG"), Tester("12;SOUR:AFG:LEV 0.03000")};
  const struct {
    const char* name;
    bool manual;
    std::string reference;  // the search's deviation, or the 1004 Hz answer in manual mode
    std::string tone1, tone3;
    double value1, value3;
    bool passed1, passed3;
  } cases[] = {
      {"search: half and equal", false, "0,0,2900,27,0.030", "0,0,1450", "0,0,2900", 20 * std::log10(0.5), 0.0, true,
       true},
      {"manual: equal and double", true, "0,0,1450", "0,0,1450", "0,0,2900", 0.0, 20 * std::log10(2.0), false,
       false},
      {"manual: zero reference", true, "0,0,0", "0,0,1450", "0,0,2900", -999.99, -999.99, false, false},
      {"manual: NAN reference", true, "0,0,NAN", "0,0,1450", "0,0,2900", kav::kNoNumber, kav::kNoNumber, false,
       false},
      {"search: tones without deviation", false, "0,0,2900,27,0.030", "0,0,0", "0,0,NAN", -999.99, kav::kNoNumber,
       false, false},
      {"search: a reference beyond any number", false, "0,0,1e999,27,0.030", "0,0,1450", "0,0,2900", kav::kNoNumber,
       kav::kNoNumber, false, false},
      {"search: a tone as a code", false, "0,0,2900,27,0.030", "0,0,9.91E37", "0,0,ERR", kav::kNoNumber,
       kav::kNoNumber, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = tx::kSingleTones;
    p.SelectedSingleTones = 0x05;
    p.SetManualAfLevel = c.manual ? 1 : 0;
    p.SingleTones[0].Lower = -6.1;
    p.SingleTones[0].Upper = -6.0;
    AmpsRun run(BytesOf(p));
    std::vector<Exchange> script = Prepared();
    if (!c.manual) {
      script = script + std::vector<Exchange>{Tester("12;CONF:TXT:AFLS:FILT BP10,OFF,OFF,OFF"),
                                              Tester("12;CONF:TXT:MOD:FILT BP10,OFF,OFF,OFF")} +
               Search(c.reference) + searchTail;
    } else {
      script = script + std::vector<Exchange>{Tester("12;CONF:TXT:MOD:FILT BP10,OFF,OFF,OFF"), Tester("12;INIT:AFG"),
                                              Tester("12;SOUR:AFG:FREQ 1004"), Tester("12;SOUR:AFG:LEV 0.04000"),
                                              Tester("12;READ:TXT:MOD:TAD?", c.reference)};
    }
    script = script + std::vector<Exchange>{Tester("12;SOUR:AFG:FREQ 300.0"), Tester("12;READ:TXT:MOD:TAD?", c.tone1),
                                            Tester("12;SOUR:AFG:FREQ 1000.0"),
                                            Tester("12;READ:TXT:MOD:TAD?", c.tone3)};
    run.h.Expect(script);
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    const auto m = BlockAs<TxResponseMeas>(run.h.Meas(run.item));
    EXPECT_NEAR(m.SingleTones[0].Value, c.value1, 1e-9);
    EXPECT_NEAR(m.SingleTones[2].Value, c.value3, 1e-9);
    EXPECT_EQ(m.SingleTones[0].Passed, c.passed1 ? 1 : 0);
    EXPECT_EQ(m.SingleTones[2].Passed, c.passed3 ? 1 : 0);
    EXPECT_EQ(m.SingleTones[1].Executed, 0);
    EXPECT_EQ(run.h.Link().PassedCount + run.h.Link().FailedCount, 2);
    EXPECT_EQ(StepNumbers(run.h, run.item).back(), 22);
  }
}

// The demo draws every selected value within its limits and counts each as passed.
TEST(AmpsTxResponse, DemoValuesLieWithinTheirLimits) {
  for (uint8_t manual : {0, 1}) {
    SCOPED_TRACE(manual);
    auto p = Defaults();
    p.SelectedTests = 0x1F;
    p.SetManualAfLevel = manual;
    AmpsRun demo(BytesOf(p), true);
    ASSERT_TRUE(demo.h.Run()) << demo.h.Errors().front();
    const auto m = BlockAs<TxResponseMeas>(demo.h.Meas(demo.item));
    EXPECT_GE(m.Voltage, 20.0);
    EXPECT_LE(m.Voltage, 60.0);
    EXPECT_LE(std::abs(m.FrequencyError), 2.0);
    EXPECT_GE(m.RfPower, 24.0);
    EXPECT_LE(m.RfPower, 30.0);
    for (int i = 0; i < 20; ++i) {
      EXPECT_GE(m.MultiTones[i], p.MultiTones[i].Lower);
      EXPECT_LE(m.MultiTones[i], p.MultiTones[i].Upper);
    }
    for (int k = 0; k < 8; ++k) {
      EXPECT_GE(m.SingleTones[k].Value, p.SingleTones[k].Lower);
      EXPECT_LE(m.SingleTones[k].Value, p.SingleTones[k].Upper);
      EXPECT_EQ(m.SingleTones[k].Passed, 1);
    }
    EXPECT_EQ(m.AfSearchVoltageExecuted, 0);
    EXPECT_EQ(demo.h.Link().PassedCount, 4 + 8);
    EXPECT_EQ(demo.h.Link().FailedCount, 0);
  }
}

// The three report parts in both languages, measured or not.
TEST(AmpsTxResponse, ReportsItsThreeParts) {
  const struct {
    const char* name;
    int language;
    bool manual, executed;
    std::vector<std::string> present, absent;
    double deviation = 2.91, voltage = 30.0;
  } cases[] = {
      {"English, searched",
       kav::LangEnglish,
       false,
       true,
       {"Voice Channel 1, VMAC 2, AVC RF Level -50.0 dBm, SAT SCC 0, Attenuation (In/Out) 0.0 / 0.0 dB",
        "Analyzer Filters: Bandpass 50 Hz to 4000 Hz, Weighting: off",
        "Audio Peak Deviation: Target 2.90 kHz, Tolerance 0.029 kHz, Measured 2.91 kHz", "AF Voltmeter",
        "Reference 30.0 mV @ 1004 Hz", "TX Audio Frequency Response (Multitone):", "TX Audio Singletone Test 1:",
        "@ Frequency 300.0 Hz", "TX Audio Singletone Test 3:", "RF Power:", "Carrier Frequency Error:"},
       {"TX Audio Singletone Test 2:"}},
      // A deviation and a level the tester gave no number for show as none measured.
      {"English, searched, no numbers given",
       kav::LangEnglish,
       false,
       true,
       {"Audio Peak Deviation: Target 2.90 kHz, Tolerance 0.029 kHz", "Reference --.- mV @ 1004 Hz"},
       {"Reference 30.0 mV @ 1004 Hz"},
       kav::kNoNumber,
       kav::kNoNumber},
      {"German, manual, not run",
       kav::LangGerman,
       true,
       false,
       {"Sprachkanal 1, VMAC 2, AVC HF Pegel -50.0 dBm, SAT SCC 0, Dämpfungen (Eing./Ausg.) 0.0 / 0.0 dB",
        "Analysatorfilter: Bandpass 50 Hz bis 4000 Hz, Gewichtung: aus", "NF Spannung: 40.00 mV",
        "Referenz --.- mV @ 1004 Hz", "TX Audio Einzelton Test 3:", "@ Frequenz 1000.0 Hz", "HF Leistung:",
        "Träger Frequenzfehler:"},
       {"NF Spannung"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = 0x1F;
    p.SelectedSingleTones = 0x05;
    p.SetManualAfLevel = c.manual ? 1 : 0;
    TxResponseMeas m{};
    m.SearchPeakDeviation = c.deviation;
    m.SearchPeakDeviationExecuted = c.executed ? 1 : 0;
    m.AfSearchVoltage = c.voltage;
    m.AfSearchVoltageExecuted = c.executed ? 1 : 0;
    const auto texts = DrawReport(c.language, BytesOf(p), BytesOf(m), {false, false, true}, {true}).texts;
    for (const auto& want : c.present) EXPECT_TRUE(Has(texts, want)) << want;
    for (const auto& not_wanted : c.absent) EXPECT_FALSE(Has(texts, not_wanted)) << not_wanted;
    for (const auto& t : texts) EXPECT_EQ(t.find("99100000"), std::string::npos) << t;
    if (c.voltage == kav::kNoNumber) {
      EXPECT_TRUE(Has(texts, "Voice Channel 1, VMAC 2, AVC RF Level -50.0 dBm, SAT SCC 0, Attenuation (In/Out) 0.0 / "
                             "0.0 dB, Ref.: -.-- mV (@1004 Hz)"));
    }
  }
}

// The bar graph under the tone frequencies with the two limit staircases in the mask pen after it; no
// staircase during an export, no graph without the multitone test.
TEST(AmpsTxResponse, DrawsTheMultitoneBarsAndTheirMask) {
  auto p = Defaults();
  p.SelectedTests = tx::kMultiTone;
  TxResponseMeas m{};
  m.AfSearchVoltage = 30.0;
  m.AfSearchVoltageExecuted = 1;
  {
    const auto [calls, texts] = DrawReport(kav::LangEnglish, BytesOf(p), BytesOf(m), {}, {true});
    for (const char* label : {"TX Audio Frequency Response (Multitone)", "300", "1004", "3000",
                              "Voice Channel 1, VMAC 2, AVC RF Level -50.0 dBm, SAT SCC 0, Attenuation (In/Out) "
                              "0.0 / 0.0 dB, Ref.: 30.0 mV (@1004 Hz)"})
      EXPECT_TRUE(Has(texts, label)) << label;
    // Two staircases of twenty tones: 39 segments each, all after the mask pen.
    EXPECT_EQ(MaskLines(calls), 2 * 39);
  }
  const auto exported = DrawReport(kav::LangEnglish, BytesOf(p), BytesOf(m), {}, {true}, true);
  EXPECT_EQ(std::count_if(exported.calls.begin(), exported.calls.end(),
                          [](const std::string& s) { return s.rfind("line", 0) == 0; }),
            0);
  p.SelectedTests = tx::kSingleTones;
  EXPECT_TRUE(DrawReport(kav::LangEnglish, BytesOf(p), BytesOf(m), {}, {true}).calls.empty());
}

// The dialogs: the manual entry switches five controls, the limits dialog swaps reversed AF limits and
// keeps its values while the dialog is open, ranges are refused, Cancel drops everything.
TEST(AmpsTxResponse, DialogsEnableSwapAndRefuse) {
  ScopedDialogs host;
  std::vector<uint8_t> p = BytesOf(Defaults());
  ExpectCancelDropsLimits(
      host, p,
      [](kav::dlg::DialogSession& s) {
        s.SetText(7015, "70");
        s.Click(kav::IDOK);
      },
      [](kav::dlg::DialogSession& s) {
        EXPECT_EQ(s.Model().Caption(), "TX Frequency Response Test Configuration");
        EXPECT_FALSE(s.IsEnabled(23000));
        for (int id : {23001, 23002, 23003, 9023}) EXPECT_TRUE(s.IsEnabled(id)) << id;
        s.SetCheck(23004, true);
        EXPECT_TRUE(s.IsEnabled(23000));
        for (int id : {23001, 23002, 23003, 9023}) EXPECT_FALSE(s.IsEnabled(id)) << id;
      });
  ExpectDialogRefuses(host, p, nullptr,
                      {{"level 5001", 23000, "5001"}, {"start level -1", 23001, "-1"}, {"colour code 3", 28000, "3"}},
                      [](kav::dlg::DialogSession& s, const Refusal& c) { s.SetCheck(23004, c.id == 23000); });

  // Lower 70 above upper 60: swapped on the limits dialog's OK; a second opening shows the swapped values.
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    s.Click(kLimitsButton);
    s.Click(kLimitsButton);
    s.SetCheck(24000, true);
    s.Click(kav::IDOK);
    return s.Result();
  });
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    s.SetText(7015, "70");
    s.SetCheck(24003, false);
    s.Click(kav::IDOK);
    return s.Result();
  });
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    EXPECT_EQ(std::stod(s.GetText(7015)), 60.0);
    EXPECT_EQ(std::stod(s.GetText(7009)), 70.0);
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  const auto q = BlockAs<TxResponseParams>(p);
  EXPECT_EQ(q.AfVoltageLower, 60.0);
  EXPECT_EQ(q.AfVoltageUpper, 70.0);
  EXPECT_EQ(q.SelectedTests, tx::kAfVoltage | tx::kMultiTone);
  EXPECT_EQ(q.SelectedSingleTones, 0xFDu);
}

}  // namespace
