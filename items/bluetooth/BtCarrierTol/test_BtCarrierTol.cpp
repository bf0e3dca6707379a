// "Bluetooth ICFT" through the item harness: the commands of a run, the larger reading judged against the window,
// short and "NAN" answers, demo, keys, report and the dialog's burst count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BtCarrierTolBlocks.h"
#include "../common/BtTest.h"
#include "kav/DialogModel.h"
#include "kav/ItemSteps.h"

namespace {

using namespace btcarriertol;
using namespace kav::test::bt;

// Plays whole measuring runs against scripted answers and checks the stored slots, the verdict
// counts, the last step and the messages. WholeRun builds the expected traffic from the default
// channels, and the judging test varies the scenario, the limits and the first set's answer around
// it. Other tests cover the stored names, a missing connection, demo mode with its report, and the
// dialog.
ToleranceParams Defaults() { return kav::test::DefaultsAs<ToleranceParams>(Item()); }

// The traffic of a whole run with DH1; `answers[s]` answers set s.
Script WholeRun(int32_t scenario, const std::string answers[3]) {
  // Scenario 0 is the transmitter test; the other value used here, 1, is loopback, which is also
  // the default.
  const bool tx = scenario == 0;
  const std::string mode = tx ? "TXT" : "LBT";
  Script s = {Tester("12;SIGN:STAT?", "CONN"), Tester("12;CONF:MSIG:TXL -30.0"),
              Tester("12;CONF:MOD:DEV:CONT:REP SING,NONE,NONE"), Tester("12;CONF:MOD:DEV:CONT:RMOD SCAL"),
              Tester("12;CONF:MOD:DEV:CONT:STAT 10"), Tester("12;CONF:MOD:DEV:MMOD SING"),
              Tester("12;CONF:MOD:DEV:MFR:UNIT CH"), Tester("12;PROC:SIGN:HSCH EUSA;*OPC?", "1"),
              Tester("12;PROC:SSIG:TMOD:" + mode + ":PTYP DH1"), Tester("12;PROC:SSIG:TMOD:" + mode + ":LOTS:DH1P 27"),
              Tester("12;PROC:SSIG:TMOD:TMTY " + mode)};
  // The completion query sits on the last command of the setup. In loopback the whitening command
  // comes after the pattern and carries it, so the pattern command goes without.
  if (tx) s = s + Script{Tester("12;PROC:SSIG:TMOD:TXT:PATT SPRS;*OPC?", "1")};
  else s = s + Script{Tester("12;PROC:SSIG:TMOD:LBT:PATT SPRS"), Tester("12;PROC:SSIG:TMOD:LBT:WHIT OFF;*OPC?", "1")};
  // These repeat the default Tx1 to Tx3 and Rx1 to Rx3, so the script fits only parameters that
  // leave the channels unchanged.
  const char* channel[3] = {"0", "39", "78"};
  const char* rx[3] = {"78", "0", "0"};
  // Five exchanges for each set: unit, measuring channel, device channel, start and fetch. The
  // transmitter test sends one channel to the device, while loopback sends the pair, such as
  // "39,0" for the second set.
  for (int k = 0; k < 3; ++k) {
    s = s + Script{Tester("12;PROC:SIGN:FREQ:UNIT CH"), Tester(std::string("12;CONF:MOD:DEV:MFR ") + channel[k]),
                   tx ? Tester(std::string("12;PROC:SSIG:TXT:FREQ ") + channel[k] + ";*OPC?", "1")
                      : Tester(std::string("12;PROC:SSIG:LBT:FREQ ") + channel[k] + "," + rx[k] + ";*OPC?", "1"),
                   Tester("12;INIT:MOD:DEV"), Tester("12;FETC:MOD:DEV?", answers[k])};
  }
  return s + Script{Tester("12;ABOR:MOD:DEV")};
}

TEST(BtCarrierTol, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "Bluetooth ICFT");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 112);
  const auto p = Defaults();
  EXPECT_EQ(p.LimitLow, -75.0);
  EXPECT_EQ(p.Scenario, 1);
  EXPECT_EQ(p.PacketType, 0);
  const auto stored = kav::test::SavedParams(Item(), BytesOf(p));
  // One tag for each row of the parameter table, in table order, with blanks turned into
  // underscores; index 5 is therefore "Limit_low".
  ASSERT_EQ(stored.tags.size(), 16u);
  EXPECT_EQ(stored.tags[5], "Limit_low");
  ToleranceMeas m{};
  m.set[2] = {-31.0, 0, 1, {}};
  const auto meas = kav::test::SavedMeas(Item(), BytesOf(p), BytesOf(m));
  EXPECT_EQ(meas.tags, (std::vector<std::string>{
                           "Max_Frequency_Tolerance_Channel_1", "Max_Frequency_Tolerance_Channel_1_Passed",
                           "Max_Frequency_Tolerance_Channel_1_Executed", "Max_Frequency_Tolerance_Channel_2",
                           "Max_Frequency_Tolerance_Channel_2_Passed", "Max_Frequency_Tolerance_Channel_2_Executed",
                           "Max_Frequency_Tolerance_Channel_3", "Max_Frequency_Tolerance_Channel_3_Passed",
                           "Max_Frequency_Tolerance_Channel_3_Executed"}));
  // The lookup takes the field name with its blanks, although the stored tag has underscores. The
  // number is saved with six decimals.
  EXPECT_EQ(meas["Max Frequency Tolerance Channel 3"], "-31.000000");
}

// Set 1's answer judged (sets 2 and 3 pass with 0): the larger reading, limits inclusive, "NAN", a short answer.
TEST(BtCarrierTol, JudgesTheLargerReading) {
  // The counts cover all three sets. In the first case -31.0 is outside -30 to 30, which gives one
  // failure beside the two passes of sets 2 and 3; in the "NAN" case the third verdict goes to
  // `nans` and `fails` stays 0.
  const struct {
    const char* name;
    int32_t scenario;
    double low, upp;
    std::string answer;
    double value;
    uint8_t passed, executed;
    int passes, fails, nans;
    bool stopped;
  } cases[] = {
      {"second larger fails a narrow window", 0, -30, 30, "0,0,20.5,-31.0", -31.0, 0, 1, 2, 1, 0, false},
      {"second larger passes the defaults", 1, -75, 75, "0,0,20.5,-31.0", -31.0, 1, 1, 3, 0, 0, false},
      {"equal magnitudes keep the first", 1, -30, 30, "0,0,30.0,-30.0", 30.0, 1, 1, 3, 0, 0, false},
      {"at the lower limit", 1, -30, 30, "0,0,-30.0,1", -30.0, 1, 1, 3, 0, 0, false},
      {"one reading NAN", 1, -75, 75, "0,0,NAN,5", 5.0, 0, 0xFF, 2, 0, 1, false},
      {"one reading as text", 1, -75, 75, "0,0,ERR,5", 5.0, 0, 0xFF, 2, 0, 1, false},
      // The codes for a missing value are the larger as the numbers they are: they fail; the value kept is the
      // larger of the readings the tester gave.
      {"one reading 9.91E37", 1, -75, 75, "0,0,5,9.91E37", 5.0, 0, 1, 2, 1, 0, false},
      {"one reading -1e999", 1, -75, 75, "0,0,-1e999,5", 5.0, 0, 1, 2, 1, 0, false},
      {"both readings without a number", 1, -75, 75, "0,0,1e999,ERR", kav::kNoNumber, 0, 1, 2, 1, 0, false},
      {"both readings as text", 1, -75, 75, "0,0,ERR,-9.9E37", kav::kNoNumber, 0, 1, 2, 1, 0, false},
      {"three parts", 1, -75, 75, "0,0,5", 0.0, 0, 0, 0, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
    auto p = Defaults();
    p.Scenario = c.scenario;
    p.LimitLow = c.low;
    p.LimitUpp = c.upp;
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    // Zeros lie inside each window used above, so sets 2 and 3 add two passes whenever the run
    // gets that far.
    const std::string answers[3] = {c.answer, "0,0,0,0", "0,0,0,0"};
    Script script = WholeRun(c.scenario, answers);
    // After a short answer nothing more may be sent, not even the abort, so the script is cut
    // right behind the first set's fetch. Finding that place by its answer works because "0,0,5"
    // appears nowhere else in the script.
    if (c.stopped) {
      for (size_t k = 0; k < script.size(); ++k) {
        if (script[k].answer == c.answer) {
          script.resize(k + 1);
          break;
        }
      }
    }
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto m = BlockAs<ToleranceMeas>(h.Meas(item));
    EXPECT_EQ(m.set[0].value, c.value);
    EXPECT_EQ(m.set[0].passed, c.passed);
    EXPECT_EQ(m.set[0].executed, c.executed);
    EXPECT_EQ(h.Link().PassedCount, c.passes);
    EXPECT_EQ(h.Link().FailedCount, c.fails);
    EXPECT_EQ(h.Link().NanCount, c.nans);
    // Step 6 is the first measuring step, where a short answer stops the run. A full run ends with
    // 12, the step after the abort, in which ExecuteTest has nothing left to queue.
    EXPECT_EQ(StepNumbers(h, item).back(), c.stopped ? 6 : 12);
    EXPECT_EQ(h.Steps().back().stepResult, c.stopped ? StepToTestEnd : StepContinue);
    ASSERT_EQ(h.Dialogs().Log().size(), c.stopped ? 1u : 0u);
    if (c.stopped) {
      EXPECT_EQ(h.Dialogs().Log()[0].text, kShort);
    }
  }
}

TEST(BtCarrierTol, StopsWithoutAConnection) {
  // 0 matches neither group in the list and 5 is the GSM one; both must end in the wrong-group
  // message. No traffic is scripted, since the item has to stop before its first command.
  for (const int current : {0, 5}) {
    auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}, {SecAddrGSM900Sig, 5}}, current);
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    h.Add(Item(), BytesOf(Defaults()));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    ASSERT_EQ(h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(h.Dialogs().Log()[0].text, kWrongGroup);
  }
}

TEST(BtCarrierTol, DemoAndReport) {
  auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(&stage, nullptr, {});
  const int item = h.Add(Item(), BytesOf(Defaults()));
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(h.Link().PassedCount, 3);
  for (const auto& r : BlockAs<ToleranceMeas>(h.Meas(item)).set) {
    EXPECT_GE(r.value, -75.0);
    EXPECT_LE(r.value, 75.0);
    // Both flags must be 1; a reading without a number would give 0 + 255.
    EXPECT_EQ(r.passed + r.executed, 2);
  }
  const auto texts = kav::test::ReportTexts(h.DrawReport());
  // Stops the test here if texts are missing, since the lines below index up to 3.
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts[0], "Hopping Scheme: Europe/USA, Testmode: Loopback, Tx Level: -30.0 dBm");
  EXPECT_EQ(texts[1], "10 Bursts, Packet Type: DH1");
  EXPECT_EQ(texts[2], "Channel:  0");
  EXPECT_EQ(texts[3], "Max. Frequency Tolerance");
}

// The burst count is typed as a number and kept cut toward zero; Cancel keeps the block.
TEST(BtCarrierTol, DialogCutsTheBurstCount) {
  // "12.9" is stored as 12, not rounded to 13. The cancelled case types the same text but must
  // leave the default of 10.
  const struct {
    int language;
    bool ok;
    const char* typed;
    uint32_t bursts;
  } cases[] = {
      {kav::LangEnglish, true, "12.9", 12},
      {kav::LangGerman, true, "7", 7},
      {kav::LangEnglish, false, "12.9", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ScopedDialogs host;
    kav::SetLanguage(c.language);
    auto p = Defaults();
    // The session is queued first because ConfigureTest runs the dialog to its end before it
    // returns.
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "ICFT");
      EXPECT_EQ(s.GetText(9043), "10");
      s.SetText(9043, c.typed);
      // The limit and the packet type are edited as well, so the cancelled case shows that no
      // control writes to the block early.
      s.SetText(9036, "-50");
      s.Select(7003, 2);
      s.Click(c.ok ? kav::IDOK : kav::IDCANCEL);
      return s.Result();
    });
    Item().Item()->ConfigureTest(&p);
    // The language outlives the dialog, so it is set back before the checks and the next case.
    kav::SetLanguage(kav::LangEnglish);
    EXPECT_EQ(p.Bursts, c.bursts);
    EXPECT_EQ(p.LimitLow, c.ok ? -50.0 : -75.0);
    EXPECT_EQ(p.PacketType, c.ok ? 2 : 0);
  }
}

}  // namespace
