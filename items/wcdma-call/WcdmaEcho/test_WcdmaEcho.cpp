// "WCDMA Echotest" through the item harness: the opening checks, the cell commands, the operator's answer, demo, report, dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "WcdmaEchoBlocks.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"

namespace {

using namespace wcdmaecho;
using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Exchange;
using kav::test::Item;
using kav::test::SequenceHarness;

constexpr int kWcdma = 12;
// Puts the group address in front, so T("INP:STAT?", "RF1") stands for the command "12;INP:STAT?"
// answered by "RF1".
Exchange T(const std::string& command, std::string answer = {}) {
  return kav::test::Tester(std::to_string(kWcdma) + ";" + command, std::move(answer));
}
EchoParams Defaults() { return kav::test::DefaultsAs<EchoParams>(Item()); }

TEST(WcdmaEcho, NameSizesAndKeys) {
  EXPECT_EQ(Item().Name(), "WCDMA Echotest");
  EXPECT_EQ(Item().Item()->GetMeasDataSize(nullptr), 2);
  const auto saved = kav::test::SavedParams(Item(), BytesOf(Defaults()));
  // One key for each named field and none for the reserved bytes. Counted in block order
  // Description is the fourteenth field, hence index 13.
  ASSERT_EQ(saved.tags.size(), 23u);
  EXPECT_EQ(saved.tags[13], "Description");
  EXPECT_EQ(saved.tags.back(), "Operating_Band_Index");
}

struct RunCase {
  const char* name;
  int current;
  // Null keeps the default parameters.
  void (*tune)(EchoParams&);
  std::vector<Exchange> script;
  std::vector<int> answers;  // the operator's answers to the question
  const char* message;       // the stop message, if any
  uint8_t passed, state;
  // Mode expected in the parameter block afterwards: "ALG1,1" gives 1, "ALG1,2" gives 2 and
  // "ALG2,1" gives 3. It stays 0 when the run stops before a complete answer.
  int tpcMode;
};

TEST(WcdmaEcho, RunsTheCellStepsAndAsksTheOperator) {
  const std::vector<Exchange> cell = {
      T("CONF:BSS:OPOW -50.60"), T("CONF:BSS:PHYS:LEV:CPIC:PRIM -3.30"), T("CONF:BSS:PHYS:LEV:SCH:PRIM -8.30"),
      T("CONF:BSS:PHYS:LEV:SCH:SEC -8.30"), T("CONF:BSS:PHYS:LEV:CCPC:PRIM -5.30"),
      T("CONF:BSS:PHYS:LEV:CCPC:SEC -5.30"), T("CONF:BSS:PHYS:LEV:DPDC -10.30"), T("CONF:BSS:PHYS:DPCH:POFF 0.00")};
  const std::vector<Exchange> onCell = {T("INP:STAT?", "RF1"), T("SIGN:STAT?", "CEST"), T("CONF:NETW:OBAN?", "OB1"),
                                        T("CONF:BSS:CHAN?", "10562")};
  const std::vector<Exchange> aut = {T("LEV:MODE AUT"), T("SENS:CORR:LOSS:INP1 0.0"), T("SENS:CORR:LOSS:OUTP1 0.0")};
  const std::vector<Exchange> target = {T("CONF:BSS:TPC:PTYP CLOP"), T("CONF:UES:PCON:TPOW:REF TPOW"),
                                        T("CONF:UES:PCON:TPOW:VAL 0.0")};
  using kav::test::operator+;
  const RunCase cases[] = {
      {"yes", kWcdma, nullptr, onCell + cell + aut + std::vector<Exchange>{T("CONF:BSS:TPC:MODE?;SSIZ?", "ALG2,1")} + target,
       {kav::IDOK}, nullptr, 1, 1, 3},
      {"no", kWcdma, nullptr, onCell + cell + aut + std::vector<Exchange>{T("CONF:BSS:TPC:MODE?;SSIZ?", "ALG1,2")} + target,
       {kav::IDCANCEL}, nullptr, 0, 1, 2},
      {"escape, level unchanged, other band and channel, RF2", kWcdma,
       [](EchoParams& p) {
         // With this flag the three target power commands drop out of the expected script.
         // Switching autoranging off swaps the AUT command for MAN with a level of 5.0.
         p.NoTargetPowerSelected = 1;
         p.Autoranging = 0;
         p.ManualLevel = 5.0;
       },
       std::vector<Exchange>{T("INP:STAT?", "RF2"), T("SIGN:STAT?", "CEST"), T("CONF:NETW:OBAN?", "OB2"),
                             T("CONF:NETW:OBAN OB1"), T("CONF:BSS:CHAN?", "10700"), T("CONF:BSS:CHAN 10562 CH")} +
           cell +
           std::vector<Exchange>{T("LEV:MODE MAN"), T("LEV:MAX 5.0"), T("SENS:CORR:LOSS:INP2 0.0"),
                                 T("SENS:CORR:LOSS:OUTP2 0.0"), T("CONF:BSS:TPC:MODE?;SSIZ?", "ALG1,1")},
       {0}, nullptr, 0, 1, 1},
      {"one TPC value", kWcdma, nullptr, onCell + cell + aut + std::vector<Exchange>{T("CONF:BSS:TPC:MODE?;SSIZ?", "ALG2")},
       {}, "The number of return values was unexpected low !", 0, 0, 0},
      {"no call", kWcdma, nullptr, {T("INP:STAT?", "RF1"), T("SIGN:STAT?", "REG")}, {},
       "The Dorn must be in call state to perform this testitem !", 0, 0, 0},
      {"non-signalling group", 11, nullptr, {}, {}, "This testitem does not support the current instrument state !", 0, 0, 0},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The table holds address 12 while the current address comes from the case, so the last case
    // with 11 is refused before a command goes out.
    auto setup = kav::test::GroupsStandIn("WCDMA Call Setup", {{SecAddrWCDMASig, kWcdma}}, c.current);
    SequenceHarness h;
    h.Add(&setup, nullptr, {});
    EchoParams p = Defaults();
    if (c.tune) c.tune(p);
    const int index = h.Add(Item(), BytesOf(p));
    for (int answer : c.answers)
      h.Dialogs().QueueDialog([answer](kav::dlg::DialogSession&) { return answer; });
    h.Expect(c.script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto log = h.Dialogs().Log();
    // One entry in either case: the question to the operator, or the stop message that takes its
    // place.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, c.message ? c.message : "User Input");
    const EchoResult m = BlockAs<EchoResult>(h.Meas(index));
    EXPECT_EQ(m.EchoPassed, c.passed);
    EXPECT_EQ(m.EchoState, c.state);
    EXPECT_EQ(h.Link().PassedCount, c.passed);
    // The difference is 1 for a refused echo (1 - 0) and 0 for a passed one (1 - 1) or a stopped
    // run (0 - 0), which must not count as a failure.
    EXPECT_EQ(h.Link().FailedCount, c.state - c.passed);
    EXPECT_EQ(BlockAs<EchoParams>(h.Params(index)).TpcAlgorithmMode, c.tpcMode);
  }
}

TEST(WcdmaEcho, DemoAsksTooAndReportsTheAnswer) {
  for (int answer : {kav::IDOK, kav::IDCANCEL}) {
    auto setup = kav::test::GroupsStandIn("WCDMA Call Setup", {{SecAddrWCDMASig, kWcdma}}, kWcdma);
    SequenceHarness h;
    h.SetDemo(true);
    h.Add(&setup, nullptr, {});
    const int index = h.Add(Item(), BytesOf(Defaults()));
    h.Dialogs().QueueDialog([answer](kav::dlg::DialogSession&) { return answer; });
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const EchoParams p = BlockAs<EchoParams>(h.Params(index));
    // The demo run has no tester answers to read, so the connector and the TPC mode are values the
    // item fills in itself.
    EXPECT_EQ(p.Connector, 1);
    EXPECT_EQ(p.TpcAlgorithmMode, 1);
    EXPECT_EQ(BlockAs<EchoResult>(h.Meas(index)).EchoPassed, answer == kav::IDOK ? 1 : 0);
    const auto report = h.DrawReport();
    bool header = false, line = false;
    for (const auto& l : report) {
      header = header || l.find("DL Channel 10562, Attenuation (In/Out) 0.0 / 0.0 dB, RF Target Level  0.0 dBm") != std::string::npos;
      line = line || l.find("Echotest:") != std::string::npos;
    }
    EXPECT_TRUE(header);
    EXPECT_TRUE(line);
  }
}

// Autoranging and the manual level are set away from what the dialog touches, to prove that
// pressing OK leaves them as they were.
TEST(WcdmaEcho, DialogKeepsHiddenSettingsAndGuardsTheBudget) {
  kav::test::ScopedDialogs dialogs;
  EchoParams p = Defaults();
  p.Autoranging = 0;
  p.ManualLevel = 5.0;
  std::vector<uint8_t> params = BytesOf(p);
  dialogs->QueueDialog([](kav::dlg::DialogSession& s) {
    s.SetText(7029, "-10.0");
    EXPECT_TRUE(s.IsVisible(1012));
    // At -10.0 the warning control 1012 is visible and OK must not close the dialog; at -11 the
    // warning goes and the same button ends it.
    s.Click(2002);
    EXPECT_FALSE(s.Ended());
    s.SetText(7029, "-11");
    EXPECT_FALSE(s.IsVisible(1012));
    s.Select(1000, 4);  // band V: channel 10562 moves to 4458
    s.Click(2002);
    return s.Result();
  });
  Item().Item()->ConfigureTest(params.data());
  const EchoParams after = BlockAs<EchoParams>(params);
  EXPECT_EQ(after.Autoranging, 0);
  EXPECT_EQ(after.ManualLevel, 5.0);
  EXPECT_EQ(after.DpdchLevel, -11.0);
  EXPECT_EQ(after.OperatingBandIndex, 4);
  EXPECT_EQ(after.DownlinkChannel, 4458u);
}

}  // namespace
