// "CDMA 2000 Blocking Tests 1-4" through the item harness: keys, the tone in band and out of band, the verdicts, demo, report and the dialog's test mode and predefined tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Module.h"

#include "C2kBlockingBlocks.h"
#include "RxTestSupport.h"

namespace {

using namespace kav::test;
using namespace kav::cdmameas::test;
using c2kblocking::BlockingMeas;
using c2kblocking::BlockingParams;
using P = BlockingParams;
using M = BlockingMeas;

TEST(C2kBlocking, SizesDefaultsAndKeys) {
  const StoredValues stored = StoredIdentity(Item(), "CDMA 2000 Blocking Tests 1-4", 240, 32);
  EXPECT_EQ(stored.tags, (std::vector<std::string>{
                             "PN_Offset", "FCH_Frame_Offset", "FCH", "FCH_Level", "SCH0", "SCH0_Level",
                             "SCH0_Frame_Offset", "SCH0_Qof", "RF_Channel", "RF_Level", "Pilot_Level", "Attenuation_In",
                             "Attenuation_Out", "Description", "FER_Upper_Limit", "RX_Averaging", "Confidence_Level",
                             "Connector", "CW_Offset", "CW_Frequency", "CW_Level", "Genix_Attenuation", "Testmode",
                             "Band_Class", "AUX_Device_Name"}));
  const P p = DefaultsAs<P>(Item());
  EXPECT_EQ(p.FerUpperLimit, 10.0);
  EXPECT_EQ(p.ConfidenceLevel, 90.0);
  EXPECT_EQ(p.CwOffset, 5000.0);
  EXPECT_EQ(p.CwFrequency, 2051.0);
  EXPECT_EQ(p.CwLevel, -56.0);
  EXPECT_EQ(p.Testmode, 0);
  EXPECT_EQ(stored["AUX Device Name"], "Genix");
}

// In band the tone follows the carrier of the band the tester names, which the run stores; any other mode sends
// the stored frequency as it is and leaves it.
TEST(C2kBlocking, TunesTheToneByTestMode) {
  const struct {
    const char* name;
    int32_t mode;
    const char* standard;
    uint32_t channel;
    double offset, level;
    const char* frequency;
    const char* power;
    double storedAfter;
  } cases[] = {
      {"in band, PCS channel 25", 0, "NAPC", 25, 5000, -56, "SOUR:FREQ 1936.25000 MHz", "POW -39.20", 1931.25},
      {"in band below the carrier", 0, "USC", 283, -5000, -44, "SOUR:FREQ 873.49000 MHz", "POW -27.20", 878.49},
      {"out of band", 1, "NAPC", 25, 5000, -44, "SOUR:FREQ 2051.00000 MHz", "POW -27.20", 2051.0},
      {"a stored mode 2 is out of band", 2, "USC", 283, 5000, -15, "SOUR:FREQ 2051.00000 MHz", "POW 1.80", 2051.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = DefaultsAs<P>(Item());
    p.Testmode = c.mode;
    p.RfChannel = c.channel;
    p.CwOffset = c.offset;
    p.CwLevel = c.level;
    CallRun<P, M> run(p, Groups(kC2kCell));
    ASSERT_TRUE(run.Go(std::vector<Exchange>{Genix("*rst")} + CallRows("RF1", {std::to_string(c.channel)}) +
                       LossAndStandard("1", "6.8", c.standard) + Tone(c.frequency, c.power) +
                       FerSetUp("10.00", "90.0") + FerRead("10.0,OK")));
    const P after = run.Params();
    EXPECT_DOUBLE_EQ(after.CwFrequency, c.storedAfter);
    EXPECT_EQ(after.Testmode, c.mode);
    EXPECT_EQ(after.Connector, 0);
    EXPECT_EQ(run.Meas().FerPassed, 1);
    EXPECT_EQ(run.h.Link().PassedCount, 1);
  }
}

// The FER against this item's limit: inclusive, "NAN" invalid.
TEST(C2kBlocking, JudgesTheFrameErrorRateAgainstItsLimit) {
  kav::cdmameas::test::CheckFerVerdicts(Item(), {
      {"at the limit", 17, "10.0,OK", 1, 1, 1, 0, 0, nullptr},
      {"over the limit", 17, "10.01,FAIL", 0, 1, 0, 1, 0, nullptr},
      {"NAN", 17, "NAN,NAN", 0, 0xFF, 0, 0, 1, nullptr},
  });
  kav::cdmameas::test::CheckUnreadRates(Item(), 17, "OK");
}

TEST(C2kBlocking, RunsOnlyOnACdma2000Call) { CheckRefusedOffCdma2000(Item(), {cdma::test::kEvdo}, {0}); }

// The demo passes within the limit; the generator line of the report follows the test mode.
TEST(C2kBlocking, DemoPassesAndReportsTheGeneratorOfItsMode) {
  const struct {
    const char* name;
    int32_t mode;
    const char* line;
  } cases[] = {
      {"in band", 0, "CW Offset: 5000.00 kHz, CW Level: -56.00 dBm, CW Pathloss 16.80 dB"},
      {"out of band", 1, "CW Frequency: 2051.00 MHz, CW Level: -56.00 dBm, CW Pathloss 16.80 dB"},
      {"stored mode 2", 2, "CW Frequency: 2051.00 MHz, CW Level: -56.00 dBm, CW Pathloss 16.80 dB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = DefaultsAs<P>(Item());
    p.Testmode = c.mode;
    SequenceHarness h;
    Stage before(Groups(kC2kCell));
    h.SetDemo(true);
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const M m = BlockAs<M>(h.Meas(item));
    EXPECT_GE(m.Fer, 0.0);
    EXPECT_LE(m.Fer, 10.0);
    EXPECT_EQ(m.FerPassed, 1);
    EXPECT_EQ(h.Link().PassedCount, 1);

    const std::vector<std::string> texts = FerReport(Item(), h.Params(item), h.Meas(item));
    const auto has = [&texts](const std::string& t) { return Has(texts, t); };
    EXPECT_TRUE(has(c.line));
    EXPECT_TRUE(has("CDMA2000  Receiver Blocking Test"));
    EXPECT_TRUE(has("(100 Frames)"));

    // The header lines are optional, as in every receiver test: the condensed view keeps only the result.
    const std::vector<std::string> condensed = FerReport(Item(), h.Params(item), h.Meas(item), ViewCondensed);
    EXPECT_FALSE(Has(condensed, c.line));
    EXPECT_FALSE(Has(condensed, "Frame Offset 0, PN Offset 0, Attenuation (In/Out) 6.8 / 6.8"));
    EXPECT_TRUE(Has(condensed, "CDMA2000  Receiver Blocking Test"));
  }
}

// The list per language, the test mode behind it and the generator field it shows, matching of in-band tests only.
TEST(C2kBlocking, DialogFollowsTheTestMode) {
  const struct {
    const char* name;
    int language;
    int32_t storedMode;
    int choose;              // -1: keep the list as it opened
    const char* cwLevelText;  // typed into the CW level, or null
    bool ok;
    size_t listSize;
    int selection;  // after the actions
    bool frequencyShown;
    int32_t mode;  // stored afterwards
    double cwOffset, cwFrequency, cwLevel;
  } cases[] = {
      {"defaults are test 1", kav::LangEnglish, 0, -1, nullptr, true, 9, 1, false, 0, 5000, 2051, -56},
      {"English ends with the in-band tests", kav::LangEnglish, 0, 8, nullptr, true, 9, 8, false, 0, -15000, 2051, -44},
      {"German test 6 SR1 is out of band", kav::LangGerman, 0, 11, nullptr, true, 15, 11, true, 1, 5000, 2026, -30},
      {"out of band is never preselected", kav::LangGerman, 1, -1, "-44", true, 15, 0, true, 1, 5000, 2051, -44},
      {"a stored mode 1 opens out of band in English", kav::LangEnglish, 1, -1, nullptr, true, 9, 0, true, 1, 5000,
       2051, -56},
      {"a stored mode 2 becomes 1 on OK", kav::LangEnglish, 2, -1, nullptr, true, 9, 0, true, 1, 5000, 2051, -56},
      {"a stored mode 2 stays on Cancel", kav::LangEnglish, 2, -1, nullptr, false, 9, 0, true, 2, 5000, 2051, -56},
      {"CW level -57 is user defined", kav::LangEnglish, 0, -1, "-57", true, 9, 0, false, 0, 5000, 2051, -57},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::SetLanguage(c.language);
    P p = DefaultsAs<P>(Item());
    p.Testmode = c.storedMode;
    std::vector<uint8_t> params = BytesOf(p);
    size_t listSize = 0;
    int selection = -1;
    bool frequencyShown = false, offsetShown = false;
    WorkDialog(Item(), params, [&](kav::dlg::DialogSession& s) {
      if (c.choose >= 0) s.Select(26004, c.choose);
      if (c.cwLevelText != nullptr) s.SetText(25001, c.cwLevelText);
      listSize = s.Model().Find(26004)->choices.size();
      selection = s.GetSelection(26004);
      frequencyShown = s.IsVisible(25008) && s.IsVisible(25005);
      offsetShown = s.IsVisible(25000) && s.IsVisible(25006);
      s.Click(c.ok ? kav::IDOK : kav::IDCANCEL);
      return s.Result();
    });
    EXPECT_EQ(listSize, c.listSize);
    EXPECT_EQ(selection, c.selection);
    EXPECT_EQ(frequencyShown, c.frequencyShown);
    EXPECT_EQ(offsetShown, !c.frequencyShown);
    const P after = BlockAs<P>(params);
    EXPECT_EQ(after.Testmode, c.mode);
    EXPECT_EQ(after.CwOffset, c.cwOffset);
    EXPECT_EQ(after.CwFrequency, c.cwFrequency);
    EXPECT_EQ(after.CwLevel, c.cwLevel);
    EXPECT_EQ(after.RfChannel, 283u);
  }
  kav::SetLanguage(kav::LangEnglish);
}

// Unlike the single tone dialog it extends, the PN offset is a whole number; the names are as there.
TEST(C2kBlocking, DialogStoresTypedEntries) {
  CheckDialogEntries<P>(Item(), {kPnWhole, kNameCut, kDescriptionUpToField});
}

}  // namespace
