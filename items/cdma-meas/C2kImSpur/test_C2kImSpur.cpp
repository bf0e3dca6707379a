// "CDMA 2000 Int.Spur.Resp.Atten." through the item harness: keys, the run with both generators and the skips, the FER verdicts and mends, demo, report and the dialog's IS-98 tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"

#include "C2kImSpurBlocks.h"
#include "RxTestSupport.h"

namespace {

using namespace kav::test;
using namespace kav::cdmameas::test;
using c2kimspur::ImSpurMeas;
using c2kimspur::ImSpurParams;
using P = ImSpurParams;
using M = ImSpurMeas;

TEST(C2kImSpur, SizesDefaultsAndKeys) {
  const StoredValues stored = StoredIdentity(Item(), "CDMA 2000 Int.Spur.Resp.Atten.", 304, 32);
  EXPECT_EQ(stored.tags,
            (std::vector<std::string>{"PN_Offset", "FCH_Frame_Offset", "FCH", "FCH_Level", "SCH0", "SCH0_Level",
                                      "SCH0_Frame_Offset", "SCH0_Qof", "RF_Channel", "RF_Level", "Pilot_Level",
                                      "Attenuation_In", "Attenuation_Out", "Description", "FER_Upper_Limit",
                                      "RX_Averaging", "Confidence_Level", "Connector", "Band_Class", "CW_Offset",
                                      "CW_Frequency", "CW_Level", "Genix_Attenuation", "AUX_Device_Name", "CW_Offset_2",
                                      "CW_Frequency_2", "CW_Level_2", "Genix_Attenuation_2", "AUX_Device_Name_2"}));
  EXPECT_EQ(stored["AUX Device Name"], "Genix");
  EXPECT_EQ(stored["AUX Device Name 2"], "Genix2");
  EXPECT_EQ(stored["Attenuation In"], "3.900000");
  EXPECT_EQ(stored["Genix Attenuation 2"], "17.900000");
  // The fields a run fills start at 0 in a new block.
  EXPECT_EQ(stored["Connector"], "0");
  EXPECT_EQ(stored["Band Class"], "0");
  EXPECT_EQ(stored["CW Frequency"], "0.000000");
  const StoredValues m = SavedMeas(Item(), Item().DefaultParams(), std::vector<uint8_t>(32, 0));
  EXPECT_EQ(m.tags, (std::vector<std::string>{"FER", "FER_Passed", "FER_Executed", "OCNS_Level", "OCNS_Level_Measured"}));

  // Loading the defaults leaves the fields a run fills as they were.
  std::vector<uint8_t> params = Item().DefaultParams();
  SetParams(Item(), params, {{"Connector", "1"}, {"Band Class", "6"}, {"CW Frequency 2", "12.5"}});
  Item().Item()->LoadDefaults(params.data());
  const P p = BlockAs<P>(params);
  EXPECT_EQ(p.Connector, 1);
  EXPECT_EQ(p.BandClass, 6);
  EXPECT_EQ(p.CwFrequency2, 12.5);

  const std::vector<uint8_t> defaults = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetDescription(const_cast<uint8_t*>(defaults.data())), nullptr);
}

// Both generators are named on their own steps, reset first and asked "*OPC?" last; both tones lie at their
// offsets from the carrier of the band the tester names, or from the stored carrier when it names none it knows.
TEST(C2kImSpur, TunesBothTonesFromTheBandTheTesterNames) {
  const struct {
    const char* name;
    const char* input;
    bool held;
    const char* standard;
    uint32_t channel;
    double offset, offset2, level2;
    int32_t storedBand;
    double storedCarrier;
    const char* frequency;
    const char* frequency2;
    const char* power2;
    int32_t band;
    double carrier;
  } cases[] = {
      {"cellular defaults on RF1, values held", "RF1", true, "USC", 283, 900, 1700, -40, 0, 0,
       "SOUR:FREQ 879.39000 MHz", "SOUR:FREQ 880.19000 MHz", "POW -22.10", 0, 878.49},
      {"PCS below the carrier on RF2, values set", "RF2", false, "NAPC", 25, -1250, -2050, -43, 0, 0,
       "SOUR:FREQ 1930.00000 MHz", "SOUR:FREQ 1929.20000 MHz", "POW -25.10", 1, 1931.25},
      {"the standard in lower case", "RF1", true, "tacs", 1001, 900, 1700, -40, 0, 0, "SOUR:FREQ 909.71250 MHz",
       "SOUR:FREQ 910.51250 MHz", "POW -22.10", 2, 908.8125},
      {"band class above 10 keeps the stored carrier", "RF1", true, "XYZ", 283, 900, 1700, -40, 11, 0,
       "SOUR:FREQ 0.90000 MHz", "SOUR:FREQ 1.70000 MHz", "POW -22.10", 11, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = DefaultsAs<P>(Item());
    p.RfChannel = c.channel;
    p.CwOffset = c.offset;
    p.CwOffset2 = c.offset2;
    p.CwLevel2 = c.level2;
    p.BandClass = c.storedBand;
    p.CwFrequency = c.storedCarrier;
    CallRun<P, M> run(p, Groups(kC2kCell));
    const std::string port = std::string(c.input) == "RF1" ? "1" : "2";
    const CallAnswers values{std::to_string(c.channel)};
    const CallAnswers held = c.held ? values : CallAnswers{"999", "999", "999", "999"};
    ASSERT_TRUE(run.Go(CallRows(c.input, held, values) + LossAndStandard(port, "3.9", c.standard) +
                       Tone(c.frequency, "POW -22.40", true) + Tone(c.frequency2, c.power2, true) +
                       FerSetUp("1.00", "95.0") + FerRead("0.4,OK")));
    const std::vector<int> steps = StepNumbers(run.h, run.item);
    EXPECT_EQ(steps.size(), c.held ? 14u : 19u);
    EXPECT_EQ(steps.back(), 18);
    const P after = run.Params();
    EXPECT_EQ(after.Connector, port == "1" ? 0 : 1);
    EXPECT_EQ(after.BandClass, c.band);
    EXPECT_NEAR(after.CwFrequency, c.carrier, 1e-9);
    EXPECT_EQ(after.CwFrequency2, 0.0);
    const M m = run.Meas();
    EXPECT_EQ(m.Fer, 0.4);
    EXPECT_EQ(m.FerPassed, 1);
    EXPECT_EQ(m.FerExecuted, 1);
    EXPECT_EQ(m.OcnsLevelMeasured, 0);
    EXPECT_EQ(run.h.Link().PassedCount, 1);
  }
}

// Every generator step names its own generator before its commands (the sequencer forgets the name after a step).
TEST(C2kImSpur, NamesEachGeneratorOnItsStep) {
  std::vector<uint8_t> params = Item().DefaultParams();
  SetParams(Item(), params, {{"AUX Device Name", "SigA"}, {"AUX Device Name 2", "SigB"}});
  for (const auto& [step, device] : {std::pair{15, "SigA"}, std::pair{16, "SigB"}}) {
    SCOPED_TRACE(step);
    SubModuleLink link;
    link.StepNumber = step;
    ASSERT_TRUE(Item().Item()->ExecuteTest(&link, params.data()));
    EXPECT_EQ(link.Aux1DeviceName, device);
    ASSERT_EQ(link.Aux1Commands.size(), 5u);
    EXPECT_EQ(link.Aux1Commands.front(), "*rst");
    EXPECT_EQ(link.Aux1Commands.back(), "*OPC?");
    EXPECT_TRUE(link.TesterCommands.empty());
    EXPECT_FALSE(link.ItemDone);
  }
}

// The FER is judged inclusive at the last step only; "NAN" or text is an invalid result; a short answer or a
// missing call ends the item.
TEST(C2kImSpur, JudgesTheFrameErrorRate) {
  kav::cdmameas::test::CheckFerVerdicts(Item(), {
      {"at the limit", 18, "1.0,OK", 1, 1, 1, 0, 0, nullptr},
      {"over the limit", 18, "1.01,FAIL", 0, 1, 0, 1, 0, nullptr},
      {"NAN first of several", 18, "NAN,NAN", 0, 0xFF, 0, 0, 1, nullptr},
      {"not a number", 18, "INV,OK", 0, 0xFF, 0, 0, 1, nullptr},
      {"NAN alone", 18, "NAN", 0, 0, 0, 0, 0, "The number of return values was unexpected low !"},
      {"one field", 18, "0.5", 0, 0, 0, 0, 0, "The number of return values was unexpected low !"},
      {"the set-up step reads no rate", 17, "0.5,OK", 0, 0, 0, 0, 0, nullptr},
      {"no call", 2, "REG", 0, 0, 0, 0, 0, "The Dorn must be in call state to perform this testitem !"},
  });
  kav::cdmameas::test::CheckUnreadRates(Item(), 18, "OK");
}

TEST(C2kImSpur, RunsOnlyOnACdma2000Call) {
  CheckRefusedOffCdma2000(Item(), {0, cdma::test::kEvdo, cdma::test::kGsm900, cdma::test::kCdmaCell}, {0});
}

TEST(C2kImSpur, DemoPassesWithinTheLimitAndReports) {
  SequenceHarness h;
  Stage before(Groups(kC2kCell));
  h.SetDemo(true);
  h.Add(&before, nullptr, {});
  const int item = h.Add(Item(), Item().DefaultParams());
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(StepNumbers(h, item).back(), 18);
  const M m = BlockAs<M>(h.Meas(item));
  EXPECT_GE(m.Fer, 0.0);
  EXPECT_LE(m.Fer, 1.0);
  EXPECT_EQ(m.FerPassed, 1);
  EXPECT_EQ(m.FerExecuted, 1);
  EXPECT_EQ(m.OcnsLevelMeasured, 1);
  EXPECT_EQ(h.Link().PassedCount, 1);
  const P p = BlockAs<P>(h.Params(item));
  EXPECT_EQ(p.Connector, 1);
  EXPECT_EQ(p.BandClass, 0);
  EXPECT_NEAR(p.CwFrequency, 878.49, 1e-9);

  std::vector<uint8_t> params = h.Params(item), meas = h.Meas(item);
  SetParams(Item(), params, {{"PN Offset", "12"}, {"CW Level 2", "-43"}});
  RecordingCanvas canvas;
  EXPECT_TRUE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 0));
  const std::vector<std::string> headers = {
      "RF Channel 283, RF Level -101.0 dBm, Traffic Channel 8, Traffic Level -15.6dB,Pilot Level -7.0 dB",
      "Frame Offset 0, PN Offset 12, Attenuation (In/Out) 3.9 / 3.9",
      "Genix 1:  CW Offset: 900.00 kHz, CW Level: -40.00 dBm, CW Pathloss 17.60 dB",
      "Genix 2:  CW Offset: 1700.00 kHz, CW Level: -43.00 dBm, CW Pathloss 17.90 dB",
  };
  EXPECT_TRUE(ReportTexts(canvas.surface.Calls()).empty());
  const std::vector<std::string> texts = FerReport(Item(), params, meas);
  for (const std::string& line : headers) EXPECT_TRUE(Has(texts, line)) << line;
  EXPECT_TRUE(Has(texts, "CDMA2000  Int.Spur.Resp.Attenuation  FER: "));
  EXPECT_TRUE(Has(texts, "(100 Frames)"));

  // The header lines are details: the condensed view leaves them out but keeps the result.
  const std::vector<std::string> shown = FerReport(Item(), params, meas, ViewCondensed);
  for (const std::string& line : headers) EXPECT_FALSE(Has(shown, line)) << line;
  EXPECT_TRUE(Has(shown, "CDMA2000  Int.Spur.Resp.Attenuation  FER: "));
}

TEST(C2kImSpur, CommonSettingsTakeOnlyValidAttenuations) {
  const struct {
    const char* name;
    int32_t flags;
    double in, out;
  } cases[] = {{"valid", 0x1, 2.5, 4.5}, {"connector only", 0x2, 3.9, 3.9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = Item().DefaultParams();
    CommonSettingsBlock block{2.5, 4.5, 1, c.flags};
    Item().Item()->CommonSettings(params.data(), &block);
    const P p = BlockAs<P>(params);
    EXPECT_EQ(p.AttenuationIn, c.in);
    EXPECT_EQ(p.AttenuationOut, c.out);
    EXPECT_EQ(p.Connector, 0);
  }
}

// The list follows the values typed once they form a complete number; a chosen test sets its values only.
TEST(C2kImSpur, DialogMatchesThePredefinedTests) {
  const struct {
    const char* name;
    std::vector<std::pair<int, std::string>> typed;  // edits in order
    int choose;                                      // then the list entry chosen (-1: none)
    int entry;                                       // the list's selection afterwards
    double rfLevel, cwLevel, cwLevel2, cwOffset2;
  } cases[] = {
      {"defaults are test 1", {}, -1, 1, -101, -40, -40, 1700},
      {"choosing test 5 at -79 dBm", {}, 19, 19, -79, -32, -32, 1700},
      {"choosing test 2 SR3 BC 6", {}, 16, 16, -101, -48, -48, -9700},
      {"user defined changes nothing", {}, 0, 0, -101, -40, -40, 1700},
      {"the second level alone is user defined", {{25003, "-43"}}, -1, 0, -101, -40, -43, 1700},
      {"both levels typed by hand match again", {{25003, "-43"}, {25001, "-43"}}, -1, 2, -101, -43, -43, 1700},
      {"a lone minus waits", {{25003, "-43"}, {25001, "-"}}, -1, 0, -101, -40, -43, 1700},
      {"a trailing point waits", {{25000, "1."}}, -1, 1, -101, -40, -40, 1700},
      {"zeros after the point wait", {{25000, "2.00"}}, -1, 1, -101, -40, -40, 1700},
      {"2.5 matches", {{25000, "2.5"}}, -1, 0, -101, -40, -40, 1700},
      {"a whole number matches", {{7006, "-90"}, {25001, "-32"}, {25003, "-32"}}, -1, 17, -90, -32, -32, 1700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = Item().DefaultParams();
    int selection = -1;
    WorkDialog(Item(), params, [&](kav::dlg::DialogSession& s) {
      for (const auto& [id, text] : c.typed) s.SetText(id, text);
      if (c.choose >= 0) s.Select(26004, c.choose);
      selection = s.GetSelection(26004);
      s.Cancel();
      return s.Result();
    });
    EXPECT_EQ(selection, c.entry);
    EXPECT_EQ(params, Item().DefaultParams());
    // The same once more, confirmed, for the values a chosen test or a typed number leaves.
    WorkDialog(Item(), params, [&](kav::dlg::DialogSession& s) {
      for (const auto& [id, text] : c.typed) s.SetText(id, text);
      if (c.choose >= 0) s.Select(26004, c.choose);
      for (const auto& [id, text] : c.typed)
        if (!kav::cdmameas::CompleteNumber(text)) s.SetText(id, id == 25000 ? "900" : "-40");  // refused otherwise
      s.Click(kav::IDOK);
      return s.Result();
    });
    const P p = BlockAs<P>(params);
    EXPECT_EQ(p.RfLevel, c.rfLevel);
    EXPECT_EQ(p.CwLevel, c.cwLevel);
    EXPECT_EQ(p.CwLevel2, c.cwLevel2);
    EXPECT_EQ(p.CwOffset2, c.cwOffset2);
    EXPECT_EQ(p.RfChannel, 283u);
  }
}

// What OK stores of the edits that are not plain copies: the PN offset cut toward zero, names cut to their field.
TEST(C2kImSpur, DialogStoresCutValues) {
  const std::string longName(40, 'G');
  std::vector<uint8_t> params = Item().DefaultParams();
  WorkDialog(Item(), params, [&](kav::dlg::DialogSession& s) {
    s.SetText(7011, "12.7");
    s.SetText(7014, longName);
    s.SetText(7019, "Gen B");
    s.Click(kav::IDOK);
    return s.Result();
  });
  const P p = BlockAs<P>(params);
  EXPECT_EQ(p.PnOffset, 12u);
  EXPECT_EQ(kav::FieldText(p.AuxDeviceName), longName.substr(0, 39));
  EXPECT_EQ(kav::FieldText(p.AuxDeviceName2), "Gen B");
}

// The entry rules of the dialog's PN offset, first device name and description (the second name: above).
TEST(C2kImSpur, DialogStoresTypedEntries) {
  CheckDialogEntries<P>(Item(), {kPnCut, kNameCut, kDescriptionUpToField});
}

}  // namespace
