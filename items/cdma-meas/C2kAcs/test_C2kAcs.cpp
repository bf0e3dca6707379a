// "CDMA 2000 Adj. Chan. Selectivity" through the item harness: keys, the generator's reset before the call check, its cdma2000 interferer, the PN offset as a real number, demo, report and the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"

#include "C2kAcsBlocks.h"
#include "RxTestSupport.h"

namespace {

using namespace kav::test;
using namespace kav::cdmameas::test;
using c2kacs::AcsMeas;
using c2kacs::AcsParams;
using P = AcsParams;
using M = AcsMeas;

TEST(C2kAcs, SizesDefaultsAndKeys) {
  const StoredValues stored = StoredIdentity(Item(), "CDMA 2000 Adj. Chan. Selectivity", 240, 32);
  EXPECT_EQ(stored.tags, (std::vector<std::string>{
                             "PN_Offset", "FCH_Frame_Offset", "FCH", "FCH_Level", "Pilot_Level", "SCH0", "SCH0_Level",
                             "SCH0_Frame_Offset", "SCH0_Qof", "RF_Channel", "RF_Level", "Attenuation_In",
                             "Attenuation_Out", "Description", "FER_Upper_Limit", "RX_Averaging", "Confidence_Level",
                             "Connector", "Interferer_Offset", "Interferer_Frequency", "Interferer_Level",
                             "Genix_Attenuation", "Band_Class", "AUX_Device_Name"}));
  EXPECT_EQ(stored["PN Offset"], "0.000000");
  EXPECT_EQ(stored["Interferer Frequency"], "0.000000");
  EXPECT_EQ(stored["AUX Device Name"], "Tavex");
}

std::vector<Exchange> Interferer(const char* frequency, const char* level) {
  std::vector<Exchange> e = {Genix(frequency), Genix(level)};
  for (const char* c :
       {"SOUR:BB:C2K:PRES", "SOUR:BB:C2K:LINK DOWN", "SOUR:BB:C2K:BST1:STAT ON", "SOUR:BB:C2K:BST1:TDIV OFF",
        "SOUR:BB:C2K:BST1:PNOF 0", "SOUR:BB:C2K:PPAR:RCON 3", "SOUR:BB:C2K:PPAR:PICH ON", "SOUR:BB:C2K:PPAR:SCH ON",
        "SOUR:BB:C2K:PPAR:PCH ON", "SOUR:BB:C2K:PPAR:TCH:COUN 6", "SOUR:BB:C2K:PPAR:TCH:SCH:COUN 0",
        "SOUR:BB:C2K:PPAR:TCH:DCCH OFF", "SOUR:BB:C2K:PPAR:TCH:FLEN 20ms", "SOUR:BB:C2K:PPAR:CRES MIN",
        "SOUR:BB:C2K:PPAR:EXEC", "SOUR:BB:C2K:BST1:CGR0:COFF1:POW -7", "SOUR:BB:C2K:BST1:CGR0:COFF5:POW -13.3",
        "SOUR:BB:C2K:BST1:CGR0:COFF6:POW -7.3", "SOUR:BB:C2K:BST1:CGR1:COFF1:POW -10.3",
        "SOUR:BB:C2K:BST1:CGR2:COFF1:POW -10.3", "SOUR:BB:C2K:BST1:CGR3:COFF1:POW -10.3",
        "SOUR:BB:C2K:BST1:CGR4:COFF1:POW -10.3", "SOUR:BB:C2K:BST1:CGR5:COFF1:POW -10.3",
        "SOUR:BB:C2K:BST1:CGR6:COFF1:POW -10.3", "SOUR:BB:C2K:STAT ON", "OUTP ON"})
    e.push_back(Genix(c));
  e.push_back(Genix("*OPC?", "1"));
  return e;
}

// The interferer sits at the offset in MHz from the carrier, its loss made up in the level sent as in the CW tests
// (no level offset); the PN offset held as a real number is compared and sent as a whole one.
TEST(C2kAcs, RunsTheInterfererAtItsOffset) {
  const struct {
    const char* name;
    const char* standard;
    double offset, level, attenuation, pn;
    const char* pnAnswer;
    const char* frequency;
    const char* power;
  } cases[] = {
      {"cellular +2.5 MHz", "USC", 2.5, -37, 16.8, 0, "0", "SOUR:FREQ 880.99000 MHz", "SOUR:POW -20.20"},
      {"PCS -2.5 MHz, PN 12 held", "NAPC", -2.5, -37, 3.5, 12, "12", "SOUR:FREQ 1941.65000 MHz", "SOUR:POW -33.50"},
      {"PN 12 differs, no loss", "USC", 2.5, -30, 0.0, 12, "0", "SOUR:FREQ 880.99000 MHz", "SOUR:POW -30.00"},
      {"PN answered NAN is no PN 0: it is set", "USC", 2.5, -37, 16.8, 0, "NAN", "SOUR:FREQ 880.99000 MHz",
       "SOUR:POW -20.20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = DefaultsAs<P>(Item());
    p.InterfererOffset = c.offset;
    p.InterfererLevel = c.level;
    p.GenixAttenuation = c.attenuation;
    p.PnOffset = c.pn;
    CallRun<P, M> run(p, Groups(kC2kCell));
    const std::string pn = c.pn == 12 ? "12" : "0";
    ASSERT_TRUE(run.Go(std::vector<Exchange>{Genix("*rst")} +
                       CallRows("RF2", {"283", "8", "0", c.pnAnswer}, {"283", "8", "0", pn}) +
                       LossAndStandard("2", "6.8", c.standard) + Interferer(c.frequency, c.power) +
                       FerSetUp("1.00", "95.0") + FerRead("1.0,OK")));
    EXPECT_EQ(run.Params().Connector, 1);
    const M m = run.Meas();
    EXPECT_EQ(m.FerPassed, 1);
    EXPECT_EQ(m.FerExecuted, 1);
  }
}

// The generator is reset before the call is checked; the checks and the short answer end the item with this
// library's own wording.
TEST(C2kAcs, EndsOnTheChecksAfterTheReset) {
  CheckRefusedOffCdma2000(Item(), {cdma::test::kGsm900}, {0, 1}, {Genix("*rst")});
  kav::cdmameas::test::CheckFerVerdicts(Item(), {
      {"no call", 3, "REG", 0, 0, 0, 0, 0, "The Dorn must be in call state to perform this testitem !"},
      {"one field", 18, "0.5", 0, 0, 0, 0, 0, "The number of return values was unexpectedly low !"},
      {"NAN", 18, "NAN,NAN", 0, 0xFF, 0, 0, 1, nullptr},
  });
  kav::cdmameas::test::CheckUnreadRates(Item(), 18, "OK");
}

// The demo passes at the set-up step and still reads at the last; the report's headers are optional lines.
TEST(C2kAcs, DemoAndReport) {
  SequenceHarness h;
  Stage before(Groups(kC2kCell));
  h.SetDemo(true);
  h.Add(&before, nullptr, {});
  P p = DefaultsAs<P>(Item());
  p.PnOffset = 12.0;
  const int item = h.Add(Item(), BytesOf(p));
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  const std::vector<int> steps = StepNumbers(h, item);
  EXPECT_EQ(steps.back(), 18);
  const M m = BlockAs<M>(h.Meas(item));
  EXPECT_LE(m.Fer, 1.0);
  EXPECT_EQ(m.FerPassed, 1);
  EXPECT_EQ(h.Link().PassedCount, 1);

  const std::vector<std::string> headers = {
      "RF Channel 283, RF Level -101.0 dBm, Traffic Channel 8, Traffic Level -15.6dB,Pilot Level -7.0 dB",
      "Frame Offset 0, PN Offset 12, Attenuation (In/Out) 6.8 / 6.8",
      "Interferer Offset: 900.00 MHz, Interferer Level: -30.00 dBm, Interferer Pathloss 16.80 dB",
  };
  const std::vector<std::string> texts = FerReport(Item(), h.Params(item), h.Meas(item));
  for (const std::string& line : headers) EXPECT_TRUE(Has(texts, line)) << line;
  EXPECT_TRUE(Has(texts, "CDMA2000  Adjacent Channel Selectivity: "));

  // The condensed view leaves the optional header lines out.
  const std::vector<std::string> condensed = FerReport(Item(), h.Params(item), h.Meas(item), ViewCondensed);
  for (const std::string& line : headers) EXPECT_FALSE(Has(condensed, line)) << line;
  EXPECT_TRUE(Has(condensed, "CDMA2000  Adjacent Channel Selectivity: "));
}

TEST(C2kAcs, DialogMatchesItsTwoTests) {
  const std::string long45(45, 'x');
  const struct {
    const char* name;
    int choose;
    int id;
    std::string text;
    int selection;
    double offset, level;
    std::string description;
  } cases[] = {
      {"defaults are user defined", -1, 0, "", 0, 900, -30, "Enter your description here"},
      {"test 2", 2, 0, "", 2, -2.5, -37, "Enter your description here"},
      {"test 2, then -2.4", 2, 25000, "-2.4", 0, -2.4, -37, "Enter your description here"},
      {"a long description keeps 39", -1, 9019, long45, 0, 900, -30, std::string(39, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = Item().DefaultParams();
    int selection = -1;
    WorkDialog(Item(), params, [&](kav::dlg::DialogSession& s) {
      if (c.choose >= 0) s.Select(26004, c.choose);
      if (c.id != 0) s.SetText(c.id, c.text);
      selection = s.GetSelection(26004);
      s.Click(kav::IDOK);
      return s.Result();
    });
    EXPECT_EQ(selection, c.selection);
    const P p = BlockAs<P>(params);
    EXPECT_EQ(p.InterfererOffset, c.offset);
    EXPECT_EQ(p.InterfererLevel, c.level);
    EXPECT_EQ(std::string(p.Description), c.description);
  }
}

// The PN offset is kept as the decimal number typed; the device name takes at most 39 characters (the description,
// any length: DialogMatchesItsTwoTests).
TEST(C2kAcs, DialogStoresTypedEntries) {
  CheckDialogEntries<P>(Item(), {kPnReal, kNameUpToField});
}

}  // namespace
