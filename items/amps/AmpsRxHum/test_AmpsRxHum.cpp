// "AMPS RX Hum & Noise Test" through the item harness: the group and call checks, analyzer ranging, the generator, hum and noise at its limit, "NAN" and short answers, demo, report and dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kav/ItemSteps.h"
#include "AmpsRxHumBlocks.h"
#include "AmpsItemTest.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/Codepage.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Module.h"

namespace {

using ampsrxhum::RxHumMeas;
using ampsrxhum::RxHumParams;
using namespace kav::test::amps;

RxHumParams Defaults() { return kav::test::DefaultsAs<RxHumParams>(Item()); }

const Script kManualRange = {Tester("12;AFL:MAX 0.5"), Tester("12;AFL:MODE MAN"),
                             Tester("12;CONF:RXT:AFAN:FILT BP10,CME")};
const Script kGenerator = {Tester("12;SOUR:MODG:DEV 8000.0"), Tester("12;SOUR:MODG:FREQ 1004.0"),
                           Tester("12;INIT:MODG;*OPC?", "1")};
const Script kStop = {Tester("12;ABOR:RXT:HNO"), Tester("12;ABOR:MODG")};

TEST(AmpsRxHum, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "AMPS RX Hum & Noise Test");
  std::vector<uint8_t> p(152, 0xAB);
  Item().Item()->LoadDefaults(p.data());
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 16);
  const auto d = BlockAs<RxHumParams>(p);
  EXPECT_EQ(d.Connector, static_cast<int32_t>(0xABABABAB));  // the tester's, never reset
  EXPECT_EQ(d.ManualLevel, 0.5);
  EXPECT_EQ(d.Autoranging, 0);
  const auto saved = kav::test::SavedParams(Item(), p);
  ASSERT_EQ(saved.tags.size(), 17u);
  EXPECT_EQ(saved.tags[4], "ModGen_Frequency");
  EXPECT_EQ(saved.tags[13], "Autoranging");
  EXPECT_EQ(saved.tags[16], "SCC");
  const auto meas = kav::test::SavedMeas(Item(), p, std::vector<uint8_t>(16, 0));
  ASSERT_EQ(meas.tags.size(), 3u);
  EXPECT_EQ(meas.tags[2], "Hum_&_Noise_Executed");
}

// Step 0 goes on only on the AMPS group; step 2 only in an established call. Nothing is sent or measured otherwise.
TEST(AmpsRxHum, RunsOnlyInAnAmpsCall) {
  ExpectRunsOnlyInAnAmpsCall(
      Item(), BytesOf(Defaults()), "RF1", "REG",
      [](const std::vector<uint8_t>& meas) { EXPECT_EQ(BlockAs<RxHumMeas>(meas).HumNoiseExecuted, 0); });
}

// The analyzer ranges itself or takes the manual maximum; the second part of the read is judged against the
// lower limit alone; "NAN" or an empty part fails at 0; a one-part answer stops the item and leaves the
// generator running.
TEST(AmpsRxHum, MeasuresHumAndNoise) {
  const struct {
    const char* name;
    bool autoranging;
    std::string answer;
    double value;
    int passed, failed;
    bool stopped;
  } cases[] = {
      {"at the limit", false, "99,12.0", 12.0, 1, 0, false},
      {"far above, autoranging", true, "0,80", 80.0, 1, 0, false},
      {"just below", false, "0,11.99", 11.99, 0, 1, false},
      {"NAN fails", false, "12,NAN", kav::kNoNumber, 0, 1, false},
      {"a trailing comma is one part: stops", false, "12,", 0.0, 0, 0, true},
      {"one part stops", true, "40", 0.0, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.Autoranging = c.autoranging ? 1 : 0;
    AmpsRun run(BytesOf(p));
    const Script range =
        c.autoranging ? Script{Tester("12;AFL:MODE AUT"), Tester("12;CONF:RXT:AFAN:FILT BP10,CME")} : kManualRange;
    Script script = Prepared() + range + kGenerator + Script{Tester("12;READ:RXT:HNO?", c.answer)};
    if (!c.stopped) script = script + kStop;
    run.h.Expect(script);
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    const auto m = BlockAs<RxHumMeas>(run.h.Meas(run.item));
    EXPECT_NEAR(m.HumNoise, c.value, 1e-12);
    EXPECT_EQ(m.HumNoisePassed, c.passed);
    EXPECT_EQ(m.HumNoiseExecuted, c.stopped ? 0 : 1);
    EXPECT_EQ(run.h.Link().PassedCount, c.passed);
    EXPECT_EQ(run.h.Link().FailedCount, c.failed);
    ExpectStoppedOrThrough(run.h, run.item, c.stopped, 13);
  }
}

// Another channel, VMAC and colour code on RF2: each setting is sent, the losses go to the second connector,
// and the weighting off its list sends an empty token.
TEST(AmpsRxHum, SetsTheVoiceChannelAndFilters) {
  auto p = Defaults();
  p.VoiceChannel = 300;
  p.Scc = 2;
  p.Weighting = 3;
  p.Autoranging = 1;
  AmpsRun run(BytesOf(p));
  run.h.Expect(Script{Tester("12;INP:STAT?", "RF2"), Tester("12;SIGN:STAT?", "CEST"),
                      Tester("12;PROC:SIGN:CHAN?", "299.9"), Tester("12;PROC:SIGN:CHAN 300"),
                      Tester("12;PROC:SIGN:MAC?", "NAN"), Tester("12;PROC:SIGN:MAC 2"),
                      Tester("12;PROC:SIGN:SAT:SCC?", "1"), Tester("12;PROC:SIGN:SAT:SCC 2"),
                      Tester("12;PROC:BSS:LEV -50.0"), Tester("12;SENS:CORR:LOSS:INP2 0.0"),
                      Tester("12;SENS:CORR:LOSS:OUTP2 0.0"), Tester("12;AFL:MODE AUT"),
                      Tester("12;CONF:RXT:AFAN:FILT BP10,")} +
               kGenerator + Script{Tester("12;READ:RXT:HNO?", "0,20")} + kStop);
  ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
  EXPECT_EQ(BlockAs<RxHumParams>(run.h.Params(run.item)).Connector, 1);
  EXPECT_EQ(run.h.Link().PassedCount, 1);
}

// The demo's value lies between the limit and twice the limit and passes.
TEST(AmpsRxHum, DemoValueLiesAboveTheLimit) {
  AmpsRun demo(BytesOf(Defaults()), true);
  ASSERT_TRUE(demo.h.Run()) << demo.h.Errors().front();
  const auto m = BlockAs<RxHumMeas>(demo.h.Meas(demo.item));
  EXPECT_GE(m.HumNoise, 12.0);
  EXPECT_LE(m.HumNoise, 24.0);
  EXPECT_EQ(m.HumNoisePassed, 1);
  EXPECT_EQ(demo.h.Link().PassedCount, 1);
  EXPECT_EQ(BlockAs<RxHumParams>(demo.h.Params(demo.item)).Connector, 1);
}

// The one report part in both languages, measured or not.
TEST(AmpsRxHum, ReportsHumAndNoise) {
  const struct {
    const char* name;
    int language;
    uint8_t executed;
    std::vector<std::string> present;
  } cases[] = {
      {"English, measured",
       kav::LangEnglish,
       1,
       {"Voice Channel 1, VMAC 2, AVC RF Level -50.0 dBm, Attenuation (In/Out) 0.0 / 0.0 dB",
        "Analyzer Filters: Bandpass 50 Hz to 4000 Hz, Weighting: C-Message", "RX Hum & Noise:", "12.00 dB", "20.50 dB"}},
      {"German, not measured",
       kav::LangGerman,
       0,
       {"Sprachkanal 1, VMAC 2, AVC HF Pegel -50.0 dBm, Dämpfungen (Eing./Ausg.) 0.0 / 0.0 dB",
        "Analysatorfilter: Bandpass 50 Hz bis 4000 Hz, Gewichtung: C-Message", "RX Hum & Noise:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RxHumMeas m{};
    m.HumNoise = 20.5;
    m.HumNoisePassed = c.executed;
    m.HumNoiseExecuted = c.executed;
    const auto texts = DrawReport(c.language, BytesOf(Defaults()), BytesOf(m), {true, false}).texts;
    for (const auto& want : c.present) EXPECT_TRUE(Has(texts, want)) << want;
  }
}

// The dialogs: ranges refused, reversed AF voltage limits swapped, Cancel drops the limits dialog's edits.
TEST(AmpsRxHum, DialogsSwapAndRefuse) {
  ScopedDialogs host;
  std::vector<uint8_t> p = BytesOf(Defaults());
  ExpectDialogRefuses(host, p, "RX Hum & Noise Test Configuration",
                      {{"frequency 19", 7025, "19"},
                       {"frequency 16000", 7025, "16000"},
                       {"deviation 20001", 7026, "20001"},
                       {"manual level 31", 7006, "31"},
                       {"colour code 3", 28000, "3"}},
                      [](kav::dlg::DialogSession& s, const Refusal&) {
                        EXPECT_TRUE(s.IsEnabled(7006));
                        s.SetCheck(25001, true);
                        EXPECT_TRUE(s.IsEnabled(7006));  // the manual level stays editable
                      });
  ExpectCancelDropsLimits(host, p, [](kav::dlg::DialogSession& s) {
    s.SetText(21001, "101");
    s.Click(kav::IDOK);
    EXPECT_FALSE(s.Ended());
    s.SetText(21001, "20");
    s.Click(kav::IDOK);
  });

  ConfigureWithLimits(
      host, p,
      [](kav::dlg::DialogSession& s) {
        s.SetText(7015, "0.6");
        s.Click(kav::IDOK);
      },
      [](kav::dlg::DialogSession& s) { s.SetCheck(25001, true); });
  const auto q = BlockAs<RxHumParams>(p);
  EXPECT_EQ(q.AfVoltageLower, 0.4);
  EXPECT_EQ(q.AfVoltageUpper, 0.6);
  EXPECT_EQ(q.Autoranging, 1);
}

}  // namespace
