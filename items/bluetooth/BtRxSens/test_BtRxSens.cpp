// "Bluetooth Sensitivity" through the item harness: the commands of a run on three pairs or once, rates judged
// against their limits, short and "NAN" answers, keys, demo, report and the dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BtRxSensBlocks.h"
#include "../common/BtTest.h"
#include "kav/DialogModel.h"

namespace {

using namespace btrxsens;
using namespace kav::test::bt;

SensParams Defaults() { return kav::test::DefaultsAs<SensParams>(Item()); }

// A whole run with the defaults' settings; `answers` answer the measurements in order.
Script WholeRun(bool pairs, const std::vector<std::string>& answers, const char* whitening = "OFF") {
  // The commands stand in the order the item is expected to send them, each with the answer it
  // gets. All settings come before the first measurement, and only the hopping scheme, the
  // whitening and the channel commands depend on the arguments.
  Script s = {Tester("12;SIGN:STAT?", "CONN"),
              Tester(pairs ? "12;CONF:RXQ:BER:TSET1:HSCH RXTX;*OPC?" : "12;CONF:RXQ:BER:TSET1:HSCH EUSA;*OPC?", "1"),
              Tester("12;CONF:RXQ:BER:TSET1:DEL OFF"),
              Tester("12;CONF:RXQ:BER:TSET1:PATT SPRS"),
              Tester(std::string("12;CONF:RXQ:BER:TSET1:WHIT ") + whitening + ";*OPC?", "1"),
              Tester("12;CONF:RXQ:BER:TSET1:LEV -70.0"),
              Tester("12;CONF:RXQ:BER:TSET1:PTYP DH1"),
              Tester("12;CONF:RXQ:BER:TSET1:LOTS:DH1P 27"),
              Tester("12;CONF:MSIG:DTR:MIND OFF"),
              Tester("12;CONF:MSIG:DTR:FOFF OFF"),
              Tester("12;CONF:RXQ:BER:TSET1:CONT:REP SING,NONE,NONE"),
              Tester("12;CONF:RXQ:BER:TSET1:CONT:STAT 7408"),
              Tester("12;CONF:RXQ:BER:TSET T1")};
  if (pairs) s.push_back(Tester("12;PROC:SIGN:FREQ:UNIT CH"));
  // Each entry names the transmit channel first and the receive channel second; the demo report
  // further down shows the first pair as RX 0, TX 78. Answer i goes with entry i, so a run over
  // pairs can take three answers at most.
  const char* channels[] = {"78CH,0CH", "0CH,39CH", "0CH,78CH"};
  for (size_t i = 0; i < answers.size(); ++i) {
    if (pairs) s.push_back(Tester(std::string("12;CONF:RXQ:BER:TSET1:FREQ ") + channels[i] + ";*OPC?", "1"));
    s.push_back(Tester("12;INIT:RXQ:BER"));
    s.push_back(Tester("12;FETC:RXQ:BER?", answers[i]));
  }
  // Fewer answers than measurements mean that the item gave up on the last one, so the abort and
  // the two closing commands are not expected. One answer is a whole run without pairs, but a
  // stopped run with them.
  if (answers.size() < (pairs ? 3u : 1u)) return s;  // stopped
  return s + Script{Tester("12;ABOR:RXQ:BER"), Tester("12;CONF:MSIG:DTR:MIND OFF"),
                    Tester("12;CONF:MSIG:DTR:FOFF OFF")};
}

TEST(BtRxSens, NameDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "Bluetooth Sensitivity");
  // These sizes are those the asserts in the block header fix; the measurement size is asked with
  // a null parameter block because it does not depend on the settings here.
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 432);
  EXPECT_EQ(Item().Item()->GetMeasDataSize(nullptr), 64);
  const auto p = Defaults();
  EXPECT_EQ(p.HoppingScheme, 2);
  EXPECT_EQ(p.LimitPer, 100.0f);
  EXPECT_EQ(p.DtDriftTable, 1);
  EXPECT_EQ(p.DtOffsetTable[7], -42.0);
  const auto stored = kav::test::SavedParams(Item(), BytesOf(p));
  // The tags are compared with their exact stored spelling, since existing files are read back by
  // these keys. Changing a key or the order of the rows shows up here first.
  ASSERT_EQ(stored.tags.size(), 29u);
  EXPECT_EQ(stored.tags[1], "Loopback_Delay_Ebnable");
  EXPECT_EQ(stored.tags[8], "Number_of_Bit");
  EXPECT_EQ(stored.tags[12], "RX_Frequency_1");
  EXPECT_EQ(stored["Limit PER"], "100.000000");
}

// Three pairs with hopping scheme 2, one measurement otherwise; rates judged with inclusive limits.
TEST(BtRxSens, JudgesEveryPair) {
  // The rows fix where the judging turns. With BER only, 0.1 passes, 0.2 fails and "NAN" counts as
  // neither. With PER as well, three pairs give 3 * 2 = 6 verdicts, and 100 passes against the
  // limit of 100 while 101 fails. A PER that is not selected is still stored, as 5 in the first
  // row, but gets no verdict.
  const struct {
    const char* name;
    int32_t hopping;
    bool per;
    std::vector<std::string> answers;
    double ber0, per0;
    uint8_t berState0, perPassed0;
    int passes, fails, nans;
    bool stopped;
  } cases[] = {
      {"three pairs, BER only", 2, false, {"0.1,5", "0.2,5", "NAN,5"}, 0.1, 5, 1, 0, 1, 1, 1, false},
      {"PER at its limit", 2, true, {"0,100", "0,0", "0,0"}, 0.0, 100, 1, 1, 6, 0, 0, false},
      {"Europe/USA once", 0, true, {"0.05,101"}, 0.05, 101, 1, 0, 1, 1, 0, false},
      {"short answer stops", 2, true, {"0.05"}, 0.0, 0, 0, 0, 0, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
    auto p = Defaults();
    p.HoppingScheme = c.hopping;
    p.PerSelected = c.per;
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    h.Expect(WholeRun(c.hopping == 2, c.answers));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto m = BlockAs<SensMeas>(h.Meas(item));
    EXPECT_EQ(m.Ber[0], c.ber0);
    EXPECT_EQ(m.Per[0], c.per0);
    EXPECT_EQ(m.BerExecuted[0], c.berState0);
    EXPECT_EQ(m.PerPassed[0], c.perPassed0);
    EXPECT_EQ(h.Link().PassedCount, c.passes);
    EXPECT_EQ(h.Link().FailedCount, c.fails);
    EXPECT_EQ(h.Link().NanCount, c.nans);
    ASSERT_EQ(h.Dialogs().Log().size(), c.stopped ? 1u : 0u);
    // An answer with one value instead of two ends the whole sequence: one message appears, the
    // step result leads to the test end, and the rates, states and counters keep their zeros.
    if (c.stopped) {
      EXPECT_EQ(h.Dialogs().Log()[0].text, kShort);
      EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    }
  }
}

TEST(BtRxSens, StopsWithoutAConnection) {
  // Without a current group the script is empty, so the item must stop before it sends anything.
  // In the second case it may ask for the state, but "TEST" is not the "CONN" that a run needs.
  const struct {
    const char* name;
    int current;
    Script script;
    const char* message;
  } cases[] = {
      {"no group", 0, {}, kWrongGroup},
      {"test mode", kBt, {Tester("12;SIGN:STAT?", "TEST")}, kNoCall},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, c.current);
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    h.Add(Item(), BytesOf(Defaults()));
    h.Expect(c.script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    ASSERT_EQ(h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(h.Dialogs().Log()[0].text, c.message);
  }
}

TEST(BtRxSens, DemoAndReport) {
  // No script is set here because the demo sends nothing to a tester. Six passes are three pairs
  // with BER and PER each, and whitening is switched on only so that the report line shows a value
  // other than the default.
  auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
  auto p = Defaults();
  p.Whitening = 1;
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(&stage, nullptr, {});
  const int item = h.Add(Item(), BytesOf(p));
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(h.Link().PassedCount, 6);
  const auto m = BlockAs<SensMeas>(h.Meas(item));
  for (int i = 0; i < kPairs; ++i) {
    EXPECT_LE(m.Ber[i], 0.1);
    EXPECT_EQ(m.PerExecuted[i], 1);
  }
  const auto texts = kav::test::ReportTexts(h.DrawReport());
  const std::vector<std::string> expected = {
      "Hop Scheme: RX/TX single frequency, Packet Type: DH1, Pattern: SPRS, Whitening: On",
      "Tx Level: -70.0 dBm, Packets: 7408, Loopback Delay Off, Dirty Transmitter: Off",
      "BER:", "@ Channel: RX: 0, TX: 78",
  };
  // The size is asserted before the loop so that a short report ends the test instead of being
  // read past its end. Later lines are not compared.
  ASSERT_GE(texts.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(texts[k], expected[k]);
}

// DH3 gives 1093 packets and their bits; the channels follow the hopping scheme; the single values are range-checked.
TEST(BtRxSens, ConfigurationDialog) {
  ScopedDialogs host;
  auto p = Defaults();
  // The sessions are queued before ConfigureTest runs and are taken in order: the first drives the
  // main dialog, and its click on 7022 opens the dialog that the second one drives.
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.Model().Caption(), "Sensitivity");
    // Packets times bits per packet: 7408 * 216 = 1600128, and after the change to DH3 1093 * 1464
    // = 1600152. Both counts are the smallest that reach 1600000 bits, so the count must be worked
    // out anew when the packet type changes.
    EXPECT_EQ(s.GetText(7015), std::to_string(7408 * 216));
    s.Select(7003, 1);
    EXPECT_EQ(s.GetText(7014), "1093");
    EXPECT_EQ(s.GetText(7015), std::to_string(1093 * 1464));
    EXPECT_TRUE(s.IsEnabled(9031));
    s.Select(7002, 0);
    EXPECT_FALSE(s.IsEnabled(9031));
    EXPECT_FALSE(s.IsEnabled(7022));
    s.Select(7020, 1);
    EXPECT_TRUE(s.IsEnabled(7022));
    s.Click(7022);
    s.Click(kav::IDOK);
    return s.Result();
  });
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    // A modulation index of 0.5 is refused and the dialog stays open, so the same session can
    // correct it to 0.44 and leave with OK.
    s.SetText(7025, "0.5");
    s.Click(kav::IDOK);
    EXPECT_FALSE(s.Ended());
    s.SetText(7025, "0.44");
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(&p);
  EXPECT_EQ(p.PacketType, 1);
  EXPECT_EQ(p.Packets, 1093u);
  EXPECT_EQ(p.HoppingScheme, 0);
  EXPECT_EQ(p.DirtyTransmitter, 1);
  EXPECT_EQ(p.DtIndexSingle, 0.44);
}

}  // namespace
