// "CDMA 2000 1-Tone Desensitization" through the item harness: keys, the run with its generator, the FER verdicts and mends, demo, report and the dialog's predefined tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"

#include "C2kSingleToneBlocks.h"
#include "RxTestSupport.h"

namespace {

using namespace kav::test;
using namespace kav::cdmameas::test;
using c2ksingletone::SingleToneMeas;
using c2ksingletone::SingleToneParams;
using P = SingleToneParams;
using M = SingleToneMeas;

TEST(C2kSingleTone, SizesDefaultsAndKeys) {
  const StoredValues stored = StoredIdentity(Item(), "CDMA 2000 1-Tone Desensitization", 240, 32);
  EXPECT_EQ(stored.tags, (std::vector<std::string>{
                             "PN_Offset", "FCH_Frame_Offset", "FCH", "FCH_Level", "SCH0", "SCH0_Level",
                             "SCH0_Frame_Offset", "SCH0_Qof", "RF_Channel", "RF_Level", "Pilot_Level", "Attenuation_In",
                             "Attenuation_Out", "Description", "FER_Upper_Limit", "RX_Averaging", "Confidence_Level",
                             "Connector", "CW_Offset", "CW_Frequency", "CW_Level", "Genix_Attenuation", "Band_Class",
                             "AUX_Device_Name"}));
  EXPECT_EQ(stored["AUX Device Name"], "Genix");
  EXPECT_EQ(stored["Genix Attenuation"], "16.800000");
  const StoredValues m = SavedMeas(Item(), Item().DefaultParams(), std::vector<uint8_t>(32, 0));
  EXPECT_EQ(m.tags, (std::vector<std::string>{"FER", "FER_Passed", "FER_Executed", "OCNS_Level", "OCNS_Level_Measured"}));
}

// The generator gets its name on every step it is talked to, a reset first and "*OPC?" last; the tone lies at the
// offset from the carrier of the band the tester names, or from the stored carrier when it names none it knows.
TEST(C2kSingleTone, TunesTheToneFromTheBandTheTesterNames) {
  const struct {
    const char* name;
    const char* standard;
    uint32_t channel;
    double offset, level;
    int32_t storedBand;
    double storedCarrier;
    const char* frequency;
    const char* power;
    int32_t band;
  } cases[] = {
      {"cellular, defaults", "USC", 283, 900, -30, 0, 0, "SOUR:FREQ 879.39000 MHz", "POW -13.20", 0},
      {"PCS at +1250 kHz", "NAPC", 100, 1250, -56, 0, 0, "SOUR:FREQ 1936.25000 MHz", "POW -39.20", 1},
      {"the name in lower case", "kcel", 10, 1600, -30, 5, 0, "SOUR:FREQ 871.90000 MHz", "POW -13.20", 0},
      {"unknown standard keeps the stored carrier", "XYZ", 283, -900, -30, 99, 1930.9, "SOUR:FREQ 1930.00000 MHz",
       "POW -13.20", 99},
      {"band class 5 gap channel below the band", "N45T", 400, 0, -30, 0, 0, "SOUR:FREQ 418.20000 MHz", "POW -13.20", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = DefaultsAs<P>(Item());
    p.RfChannel = c.channel;
    p.CwOffset = c.offset;
    p.CwLevel = c.level;
    p.BandClass = c.storedBand;
    p.CwFrequency = c.storedCarrier;
    CallRun<P, M> run(p, Groups(kC2kCell));
    ASSERT_TRUE(run.Go(std::vector<Exchange>{Genix("*rst")} + CallRows("RF2", {std::to_string(c.channel)}) +
                       LossAndStandard("2", "6.8", c.standard) + Tone(c.frequency, c.power) +
                       FerSetUp("1.00", "95.0") + FerRead("0.4,OK")));
    const P after = run.Params();
    EXPECT_EQ(after.Connector, 1);
    EXPECT_EQ(after.BandClass, c.band);
    const M m = run.Meas();
    EXPECT_EQ(m.Fer, 0.4);
    EXPECT_EQ(m.FerPassed, 1);
    EXPECT_EQ(m.FerExecuted, 1);
    EXPECT_EQ(m.OcnsLevelMeasured, 0);
  }
}

// The FER is judged inclusive; "NAN" or text is an invalid result; a short answer or a missing call ends the item.
TEST(C2kSingleTone, JudgesTheFrameErrorRate) {
  kav::cdmameas::test::CheckFerVerdicts(Item(), {
      {"at the limit", 17, "1.0,OK", 1, 1, 1, 0, 0, nullptr},
      {"over the limit", 17, "1.01,FAIL", 0, 1, 0, 1, 0, nullptr},
      {"NAN", 17, "NAN,NAN", 0, 0xFF, 0, 0, 1, nullptr},
      {"not a number", 17, "INV,INV", 0, 0xFF, 0, 0, 1, nullptr},
      {"one field", 17, "0.5", 0, 0, 0, 0, 0, "The number of return values was unexpected low !"},
      {"no call", 2, "REG", 0, 0, 0, 0, 0, "The Dorn must be in call state to perform this testitem !"},
  });
  kav::cdmameas::test::CheckUnreadRates(Item(), 17, "OK");
}

TEST(C2kSingleTone, RunsOnlyOnACdma2000Call) {
  CheckRefusedOffCdma2000(Item(), {0, cdma::test::kEvdo, cdma::test::kGsm900}, {0});
}

TEST(C2kSingleTone, DemoPassesWithinTheLimitAndReports) {
  SequenceHarness h;
  Stage before(Groups(kC2kCell));
  h.SetDemo(true);
  h.Add(&before, nullptr, {});
  const int item = h.Add(Item(), Item().DefaultParams());
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  const M m = BlockAs<M>(h.Meas(item));
  EXPECT_GE(m.Fer, 0.0);
  EXPECT_LE(m.Fer, 1.0);
  EXPECT_EQ(m.FerPassed, 1);
  EXPECT_EQ(m.OcnsLevelMeasured, 1);
  EXPECT_EQ(h.Link().PassedCount, 1);
  EXPECT_EQ(BlockAs<P>(h.Params(item)).Connector, 1);

  const std::vector<std::string> headers = {
      "RF Channel 283, RF Level -101.0 dBm, Traffic Channel 8, Traffic Level -15.6dB,Pilot Level -7.0 dB",
      "Frame Offset 0, PN Offset 0, Attenuation (In/Out) 6.8 / 6.8",
      "CW Offset: 900.00 kHz, CW Level: -30.00 dBm, CW Pathloss 16.80 dB",
  };
  const std::vector<std::string> texts = FerReport(Item(), h.Params(item), h.Meas(item));
  for (const std::string& line : headers) EXPECT_TRUE(Has(texts, line)) << line;
  EXPECT_TRUE(Has(texts, "CDMA2000  Single Tone Desensitization   FER: "));
  EXPECT_TRUE(Has(texts, "(100 Frames)"));

  // The header lines are the test's settings, optional as in every receiver test: the condensed view leaves them out.
  const std::vector<std::string> condensed = FerReport(Item(), h.Params(item), h.Meas(item), ViewCondensed);
  for (const std::string& line : headers) EXPECT_FALSE(Has(condensed, line)) << line;
  EXPECT_TRUE(Has(condensed, "CDMA2000  Single Tone Desensitization   FER: "));
}

// The list follows the values typed once they form a complete number; a chosen test sets its values only.
TEST(C2kSingleTone, DialogMatchesThePredefinedTests) {
  const struct {
    const char* name;
    int id;          // 0: choose `entry` from the list
    std::string text;
    int entry;       // the list's selection afterwards
    double cwOffset, cwLevel, fchLevel;
  } cases[] = {
      {"defaults are test 1", 0, "", 1, 900, -30, -15.6},
      {"choosing test 2 SR3", 0, "", 6, -2500, -30, -20.6},
      {"CW level -31 is user defined", 25001, "-31", 0, 900, -31, -15.6},
      {"a lone minus waits", 25001, "-", 1, 900, -30, -15.6},
      {"-40. waits", 25001, "-40.", 1, 900, -30, -15.6},
      {"-40.0 waits", 25001, "-40.0", 1, 900, -30, -15.6},
      {"-40 is test 3", 25001, "-40", 7, 900, -40, -15.6},
      {"-30.5 is user defined", 25001, "-30.5", 0, 900, -30.5, -15.6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = Item().DefaultParams();
    int selection = -1;
    WorkDialog(Item(), params, [&](kav::dlg::DialogSession& s) {
      if (c.id == 0) {
        if (c.entry != 1) s.Select(26004, c.entry);
      } else {
        s.SetText(c.id, c.text);
      }
      selection = s.GetSelection(26004);
      if (c.id != 0 && !kav::cdmameas::CompleteNumber(c.text)) s.SetText(c.id, "-30");
      s.Click(kav::IDOK);
      return s.Result();
    });
    EXPECT_EQ(selection, c.entry);
    const P p = BlockAs<P>(params);
    EXPECT_EQ(p.CwOffset, c.cwOffset);
    EXPECT_EQ(p.CwLevel, c.id != 0 && !kav::cdmameas::CompleteNumber(c.text) ? -30 : c.cwLevel);
    EXPECT_EQ(p.FchLevel, c.fchLevel);
    EXPECT_EQ(p.RfChannel, 283u);
  }
}

// The PN offset is typed as a decimal number and stored cut toward zero; a device name of 40 characters keeps the
// 39 that fit before its terminator, while the description takes at most 39.
TEST(C2kSingleTone, DialogStoresTypedEntries) {
  CheckDialogEntries<P>(Item(), {kPnCut, kNameCut, kDescriptionUpToField});
}

}  // namespace
