// "CDMA 2000 Adj. Chan. Selectivity" through the item harness: keys, the generator's reset before the call check, its cdma2000 interferer, the PN offset as a real number, demo, report and the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"

#include "../../cdma-call/common/CdmaTestSupport.h"
#include "C2kAcsBlocks.h"
#include "RxTestSupport.h"

namespace {

using namespace kav::test;
using kav::cdmameas::test::At;
using kav::cdmameas::test::Genix;
using c2kacs::AcsMeas;
using c2kacs::AcsParams;
using cdma::test::Groups;
using cdma::test::kC2kCell;
using cdma::test::Stage;
using P = AcsParams;
using M = AcsMeas;

TEST(C2kAcs, SizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "CDMA 2000 Adj. Chan. Selectivity");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 240);
  EXPECT_EQ(Item().Item()->GetMeasDataSize(Item().DefaultParams().data()), 32);
  const StoredValues stored = SavedParams(Item(), Item().DefaultParams());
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
  std::vector<Exchange> e = {Genix(frequency), Genix(level), Genix("SOUR:POW:OFFS 16.80")};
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

// The interferer sits at the offset in MHz from the carrier, its loss sent as the level offset; the PN offset
// held as a real number is compared and sent as a whole one.
TEST(C2kAcs, RunsTheInterfererAtItsOffset) {
  const struct {
    const char* name;
    const char* standard;
    double offset, level, pn;
    const char* pnAnswer;
    const char* frequency;
    const char* power;
  } cases[] = {
      {"cellular +2.5 MHz", "USC", 2.5, -37, 0, "0", "SOUR:FREQ 880.99000 MHz", "SOUR:POW -37.00"},
      {"PCS -2.5 MHz, PN 12 held", "NAPC", -2.5, -37, 12, "12", "SOUR:FREQ 1941.65000 MHz", "SOUR:POW -37.00"},
      {"PN 12 differs", "USC", 2.5, -30, 12, "0", "SOUR:FREQ 880.99000 MHz", "SOUR:POW -30.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = DefaultsAs<P>(Item());
    p.InterfererOffset = c.offset;
    p.InterfererLevel = c.level;
    p.PnOffset = c.pn;
    SequenceHarness h;
    Stage before(Groups(kC2kCell));
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    std::vector<Exchange> script = {Genix("*rst"),
                                    Tester(At("INP:STAT?"), "RF2"),
                                    Tester(At("SIGN:STAT?"), "CEST"),
                                    Tester(At("PROC:BSS:CHAN?"), "283"),
                                    Tester(At("PROC:BSS:CHAN:FFCH?"), "8"),
                                    Tester(At("PROC:BSS:FROF:FFCH?"), "0"),
                                    Tester(At("PROC:BSS:PROP:PNOF?"), c.pnAnswer)};
    if (std::string(c.pnAnswer) != "12" && c.pn == 12) script.push_back(Tester(At("PROC:BSS:PROP:PNOF 12")));
    script = script + std::vector<Exchange>{Tester(At("PROC:BSS:FROF:FFCH?"), "0"),
                                            Tester(At("SENS:CORR:LOSS:INP2 6.8")),
                                            Tester(At("SENS:CORR:LOSS:OUTP2 6.8")),
                                            Tester(At("CONF:BSS:LEV:OCNS:ENAB ON")),
                                            Tester(At("CONF:BSS:LEV:OCNS:VAL?"), "-3.0"),
                                            Tester(At("CONF:NETW:STAN?"), c.standard)};
    script = script + Interferer(c.frequency, c.power) +
             std::vector<Exchange>{Tester(At("CONF:RXQ:FER:FSSC:TSET T1")),
                                   Tester(At("CONF:RXQ:FER:FSSC:TSET1:ENV:ENAB ON")),
                                   Tester(At("CONF:RXQ:FER:FSSC:CONT:TSET1:POW:CDMA -101.0")),
                                   Tester(At("CONF:RXQ:FER:FSSC:CONT:TSET1:LEV -7.0,-15.6,-13.5")),
                                   Tester(At("CONF:RXQ:FER:FCH:CONT:TSET1:FRAM 100")),
                                   Tester(At("CONF:RXQ:FER:FCH:CONT:TSET1:REP SING,CLEX,NONE")),
                                   Tester(At("CONF:RXQ:FER:FCH:LIM:TSET1:MFER 1.00")),
                                   Tester(At("CONF:RXQ:FER:FCH:LIM:TSET1:CLEV 95.0")),
                                   Tester(At("READ:RXQ:FER:FCH?"), "1.0,OK")};
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const P after = BlockAs<P>(h.Params(item));
    EXPECT_EQ(after.Connector, 1);
    const M m = BlockAs<M>(h.Meas(item));
    EXPECT_EQ(m.FerPassed, 1);
    EXPECT_EQ(m.FerExecuted, 1);
  }
}

// The generator is reset before the call is checked; the checks and the short answer end the item with this
// library's own wording.
TEST(C2kAcs, EndsOnTheChecksAfterTheReset) {
  {
    SequenceHarness h;
    Stage before(Groups(cdma::test::kGsm900));
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), Item().DefaultParams());
    h.Expect({Genix("*rst")});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(StepNumbers(h, item), (std::vector<int>{0, 1}));
    ASSERT_EQ(h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(h.Dialogs().Log()[0].text, "This testitem does not support the current instrument state !");
  }
  kav::cdmameas::test::CheckFerVerdicts(Item(), {
      {"no call", 3, "REG", 0, 0, 0, 0, 0, "The Dorn must be in call state to perform this testitem !"},
      {"one field", 18, "0.5", 0, 0, 0, 0, 0, "The number of return values was unexpectedly low !"},
      {"NAN", 18, "NAN,NAN", 0, 0xFF, 0, 0, 1, nullptr},
  });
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

  RecordingCanvas canvas;
  std::vector<uint8_t> params = h.Params(item), meas = h.Meas(item);
  EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
  EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 1));
  const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
  const auto has = [&texts](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  EXPECT_TRUE(has("Frame Offset 0, PN Offset 12, Attenuation (In/Out) 6.8 / 6.8"));
  EXPECT_TRUE(has("Interferer Offset: 900.00 MHz, Interferer Level: -30.00 dBm, Interferer Pathloss 16.80 dB"));
  EXPECT_TRUE(has("CDMA2000  Adjacent Channel Selectivity: "));

  RecordingCanvas condensed;
  condensed.link.ViewMode = ViewCondensed;
  EXPECT_FALSE(Item().Item()->DisplayResult(&condensed.link, params.data(), meas.data(), 0));
  EXPECT_TRUE(ReportTexts(condensed.surface.Calls()).empty());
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
    {
      ScopedDialogs host;
      host->QueueDialog([&](kav::dlg::DialogSession& s) {
        if (c.choose >= 0) s.Select(26004, c.choose);
        if (c.id != 0) s.SetText(c.id, c.text);
        selection = s.GetSelection(26004);
        s.Click(kav::IDOK);
        return s.Result();
      });
      Item().Item()->ConfigureTest(params.data());
    }
    EXPECT_EQ(selection, c.selection);
    const P p = BlockAs<P>(params);
    EXPECT_EQ(p.InterfererOffset, c.offset);
    EXPECT_EQ(p.InterfererLevel, c.level);
    EXPECT_EQ(std::string(p.Description), c.description);
  }
}

}  // namespace
