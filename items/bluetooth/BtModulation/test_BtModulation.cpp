// "Bluetooth Modulation Characteristics" through the item harness: the commands of a run in both test-mode types,
// delta F1, delta F2 max and the ratio judged (never on an invalid or zero delta F1), short answers, demo, keys,
// report and dialog with its receive-channel rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BtModulationBlocks.h"
#include "../common/BtTest.h"
#include "kav/Codepage.h"
#include "kav/DialogModel.h"

namespace {

using namespace btmodulation;
using namespace kav::test::bt;

ModulationParams Defaults() { return kav::test::DefaultsAs<ModulationParams>(Item()); }

// An answer of `count` parts with part 13 and part 24 given.
std::string Answer(const char* at13, const char* at24 = "0", int count = 25) {
  std::string answer;
  for (int k = 0; k < count; ++k) answer += (k == 0 ? "" : ",") + std::string(k == 13 ? at13 : k == 24 ? at24 : "1");
  return answer;
}

// The traffic of a whole run with the default packet type DH5; `f1[s]` and `f2[s]` answer set s.
Script WholeRun(int32_t scenario, const std::string f1[3], const std::string f2[3]) {
  const bool tx = scenario == 0;
  const std::string mode = tx ? "TXT" : "LBT";
  Script s = TxOpening(scenario, "DH5", 339, "P44");
  s = s + Script{Tester("12;PROC:SIGN:FREQ:UNIT CH"),
                 tx ? Tester("12;PROC:SSIG:TXT:FREQ 0;*OPC?", "1") : Tester("12;PROC:SSIG:LBT:FREQ 0,78;*OPC?", "1"),
                 Tester("12;CONF:MOD:DEV:CONT:REP SING,NONE,NONE"), Tester("12;CONF:MOD:DEV:CONT:STAT 10"),
                 Tester("12;CONF:MOD:DEV:CONT:RMOD SCAL"), Tester("12;CONF:MOD:DEV:MMOD SING"),
                 Tester("12;CONF:MOD:DEV:MFR:UNIT CH"), Tester("12;CONF:MOD:DEV:MFR 0"),
                 Tester("12;CONF:MOD:DEV:BATH:THR 115.0"), Tester("12;INIT:MOD:DEV"), Tester("12;FETC:MOD:DEV?", f1[0]),
                 tx ? Tester("12;PROC:SSIG:TMOD:TXT:PATT P11;*OPC?", "1") : Tester("12;PROC:SSIG:TMOD:LBT:PATT P11"),
                 Tester("12;INIT:MOD:DEV"), Tester("12;FETC:MOD:DEV:EXT?", f2[0])};
  const char* channel[3] = {"0", "39", "78"};
  const char* rx[3] = {"78", "0", "0"};
  for (int k = 1; k < 3; ++k) {
    s = s + Script{Tester("12;PROC:SSIG:TMOD:" + mode + ":PATT P44"),
                   tx ? Tester(std::string("12;PROC:SSIG:TXT:FREQ ") + channel[k] + ";*OPC?", "1")
                      : Tester(std::string("12;PROC:SSIG:LBT:FREQ ") + channel[k] + "," + rx[k]),
                   Tester(std::string("12;CONF:MOD:DEV:MFR ") + channel[k]), Tester("12;INIT:MOD:DEV"),
                   Tester("12;FETC:MOD:DEV?", f1[k]), Tester("12;PROC:SSIG:TMOD:" + mode + ":PATT P11"),
                   Tester("12;INIT:MOD:DEV"), Tester("12;FETC:MOD:DEV:EXT?", f2[k])};
  }
  return s + Script{Tester("12;ABOR:MOD:DEV")};
}

TEST(BtModulation, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "Bluetooth Modulation Characteristics");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 152);
  const auto p = Defaults();
  EXPECT_EQ(p.HoppingScheme, 1);
  EXPECT_EQ(p.PacketType, 2);
  EXPECT_EQ(p.DeltaLimit, 0.8);
  EXPECT_EQ(p.Threshold, 99.9);
  EXPECT_EQ(p.DeviationAlgorithm, 1);
  EXPECT_EQ(p.TestSequenceLength, 27u);
  const auto stored = kav::test::SavedParams(Item(), BytesOf(p));
  ASSERT_EQ(stored.tags.size(), 20u);
  EXPECT_EQ(stored.tags[4], "Delta_Limit");
  EXPECT_EQ(stored.tags.back(), "Deviation_Algorithmus");
  ModulationMeas m{};
  m.set[1].f2Average = {101.5, 1, 0xFF, {}};
  const auto meas = kav::test::SavedMeas(Item(), BytesOf(p), BytesOf(m));
  ASSERT_EQ(meas.tags.size(), 27u);
  EXPECT_EQ(meas.tags[1], "Delta_F1_Average_Channel_1_Passed");
  EXPECT_EQ(meas.tags[2], "Delta_F1_Average_Channel_1_Executed");
  EXPECT_EQ(meas["Delta F2 Average Channel 2"], "101.500000");
  EXPECT_EQ(meas["Delta F2 Average Channel 2 Executed"], "255");
}

// Set 1 judged from its two answers (sets 2 and 3 pass): limits inclusive, the ratio on all sets, and the ratio
// never judged over an invalid or zero delta F1.
TEST(BtModulation, JudgesDeltaF1DeltaF2MaxAndTheRatio) {
  const std::string good1 = Answer("150"), good2 = Answer("150", "100");
  const struct {
    const char* name;
    int32_t scenario;
    std::string f1, f2;
    uint8_t f1Executed, f2MaxPassed, ratioExecuted, ratioPassed;
    int passed, failed, nans;
    // Set 1's delta F1, delta F2 max and ratio lines as the report shows them: none shows a value the tester did
    // not give, nor one derived from it, as a number.
    std::vector<std::string> shown = {};
  } cases[] = {
      {"all at their limits, TX test", 0, Answer("140"), Answer("112", "99.9"), 1, 1, 1, 1, 3, 0, 0},
      {"upper limit of delta F1, loopback", 1, Answer("175"), Answer("140", "99.8"), 1, 0, 1, 1, 2, 1, 0},
      {"ratio 0.8667 passes", 1, Answer("150"), Answer("130", "100"), 1, 1, 1, 1, 3, 0, 0,
       {"150.00 kHz", "100.00 %", "0.87 "}},
      {"ratio 0.7333 fails", 1, Answer("150"), Answer("110", "100"), 1, 1, 1, 0, 2, 1, 0},
      {"delta F2 average NAN", 1, Answer("150"), Answer("NAN", "100"), 1, 1, 0xFF, 0, 2, 0, 1},
      {"delta F2 max NAN", 1, Answer("150"), Answer("130", "NAN"), 1, 0, 1, 1, 2, 0, 1},
      {"delta F1 NAN leaves the ratio invalid", 1, Answer("NAN"), Answer("130", "100"), 0xFF, 1, 0xFF, 0, 1, 0, 2},
      // Text is no deviation: delta F1 read as 0 fails its range; delta F2 max read as 0 fails its threshold; a
      // delta F2 average read as 0 fails the ratio.
      {"delta F1 as text fails as 0", 1, Answer("ERR"), Answer("130", "100"), 1, 1, 0xFF, 0, 1, 1, 1,
       {"NAN", "100.00 %", "NAN"}},
      {"delta F2 average as text fails the ratio as 0", 1, Answer("150"), Answer("ERR", "100"), 1, 1, 1, 0, 2, 1, 0,
       {"150.00 kHz", "100.00 %", "NAN"}},
      {"delta F2 max as a code fails its threshold", 1, Answer("150"), Answer("130", "-9.9E37"), 1, 0, 1, 1, 2, 1, 0,
       {"150.00 kHz", "NAN", "0.87 "}},
      {"zero delta F1 leaves the ratio invalid", 1, Answer("0"), Answer("130", "100"), 1, 1, 0xFF, 0, 1, 1, 1},
      // An infinite or coded delta F1 is judged on as the number it reads as: the ratio over it is about 0 and
      // fails, as delta F1 itself does.
      {"delta F1 1e999 fails the ratio", 1, Answer("1e999"), Answer("130", "100"), 1, 1, 1, 0, 1, 2, 0,
       {"NAN", "100.00 %", "NAN"}},
      {"delta F1 -1e999 fails the ratio", 1, Answer("-1e999"), Answer("130", "100"), 1, 1, 1, 0, 1, 2, 0},
      {"delta F1 9.91E37 fails the ratio", 1, Answer("9.91E37"), Answer("130", "100"), 1, 1, 1, 0, 1, 2, 0},
      {"delta F1 -9.9E37 fails the ratio", 1, Answer("-9.9E37"), Answer("130", "100"), 1, 1, 1, 0, 1, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
    auto p = Defaults();
    p.Scenario = c.scenario;
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    const std::string f1[3] = {c.f1, good1, good1}, f2[3] = {c.f2, good2, good2};
    h.Expect(WholeRun(c.scenario, f1, f2));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(StepNumbers(h, item).back(), 17);
    const auto m = BlockAs<ModulationMeas>(h.Meas(item));
    EXPECT_EQ(m.set[0].f1Average.executed, c.f1Executed);
    EXPECT_EQ(m.set[0].f2Max.passed, c.f2MaxPassed);
    EXPECT_EQ(m.set[0].f2Average.executed, c.ratioExecuted);
    EXPECT_EQ(m.set[0].f2Average.passed, c.ratioPassed);
    EXPECT_EQ(m.set[2].f2Average.passed, 1);
    EXPECT_EQ(h.Link().PassedCount, c.passed + 6);
    EXPECT_EQ(h.Link().FailedCount, c.failed);
    EXPECT_EQ(h.Link().NanCount, c.nans);
    EXPECT_TRUE(h.Dialogs().Log().empty());
    if (!c.shown.empty()) {
      const auto texts = kav::test::ReportTexts(h.DrawReport());
      std::vector<std::string> shown;
      for (size_t k = 0; k + 1 < texts.size() && shown.size() < 3; ++k) {
        // Each line: its name, its condition, its limits, then its value.
        if (texts[k] == "Delta F1 Avg" || texts[k].rfind("Delta F2 Max", 0) == 0 ||
            texts[k] == "Delta F2 Avg / Delta F1 Avg")
          shown.push_back(texts[std::min(texts.size() - 1, k + (texts[k] == "Delta F1 Avg" ? 4 : 3))]);
      }
      EXPECT_EQ(shown, c.shown);
    }
  }
}

TEST(BtModulation, ShortAnswersStopTheItem) {
  const std::string good1 = Answer("150"), good2 = Answer("150", "100");
  const struct {
    const char* name;
    std::string f1, f2;
    int lastStep;
  } cases[] = {
      {"thirteen parts for delta F1", Answer("150", "0", 13), good2, 6},
      {"fourteen parts for delta F1 are enough, 24 for delta F2 are not", Answer("150", "0", 14),
       Answer("130", "100", 24), 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), BytesOf(Defaults()));
    const std::string f1[3] = {c.f1, good1, good1}, f2[3] = {c.f2, good2, good2};
    Script script = WholeRun(1, f1, f2);
    // Everything after the short answer stays unsent.
    for (size_t k = 0; k < script.size(); ++k) {
      if (script[k].answer == (c.lastStep == 6 ? c.f1 : c.f2)) {
        script.resize(k + 1);
        break;
      }
    }
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(StepNumbers(h, item).back(), c.lastStep);
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    ASSERT_EQ(h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(h.Dialogs().Log()[0].text, kShort);
    const auto m = BlockAs<ModulationMeas>(h.Meas(item));
    EXPECT_EQ(m.set[0].f2Average.executed, 0);
    EXPECT_EQ(m.set[0].f2Average.value, 0.0);
  }
}

TEST(BtModulation, DemoPassesNineResultsWithinTheirLimits) {
  auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(&stage, nullptr, {});
  const int item = h.Add(Item(), BytesOf(Defaults()));
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(h.Link().PassedCount, 9);
  const auto m = BlockAs<ModulationMeas>(h.Meas(item));
  for (const auto& r : m.set) {
    EXPECT_GE(r.f1Average.value, 140.0);
    EXPECT_LE(r.f1Average.value, 175.0);
    EXPECT_GE(r.f2Max.value, 99.9);
    EXPECT_GE(r.f2Average.value / r.f1Average.value, 0.8);
    EXPECT_EQ(r.f2Average.executed + r.f2Max.executed + r.f1Average.executed, 3);
  }
}

// The report sets the payload length from the packet type before it draws, and shows a quotient without dividing
// by a zero delta F1.
TEST(BtModulation, ReportHeadingsLengthAndRatio) {
  const struct {
    const char* name;
    int language;
    int32_t packet;
    double f1;
    uint32_t length;
    std::string header, ratio;
  } cases[] = {
      {"DH3", kav::LangEnglish, 1, 150.0, 183,
       "Hopping Scheme: RX/TX single frequency, Packet Type: DH3, Length of Testsequence: 183, Testmode: Loopback",
       "|0.87 |"},
      {"German, packet type off the list", kav::LangGerman, 5, 0.0, 99,
       "Hoppschema: RX/TX single frequency, Paket Typ: , Länge Testsequenz: 99, Testmodus: Loopback", "|0.00 |"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.PacketType = c.packet;
    p.TestSequenceLength = 99;
    ModulationMeas m{};
    for (auto& r : m.set) {
      r.f1Average = {c.f1, 1, 1, {}};
      r.f2Average = {130.0, 1, 1, {}};
    }
    const DrawnReport drawn = ReportIn(c.language, BytesOf(p), BytesOf(m));
    const std::vector<std::string>& texts = drawn.texts;
    EXPECT_EQ(BlockAs<ModulationParams>(drawn.params).TestSequenceLength, c.length);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], c.header);
    std::string all;
    for (const auto& t : texts) all += t + "|";
    EXPECT_NE(all.find(c.ratio), std::string::npos) << all;
  }
}

// The receive channels are enabled only with both lists at their second entry.
TEST(BtModulation, DialogEnablesTheReceiveChannelsForLoopbackOnOneFrequency) {
  ConfigureInBothLanguages<ModulationParams>(
      Defaults(),
      [](kav::dlg::DialogSession& s, int) {
        EXPECT_EQ(s.Model().Caption(), "Modulation Characteristics");
        EXPECT_TRUE(s.IsEnabled(7008));
        s.Select(7002, 0);
        EXPECT_FALSE(s.IsEnabled(7010));
        s.Select(7002, 1);
        s.Select(7001, 0);
        EXPECT_FALSE(s.IsEnabled(7014));
        EXPECT_TRUE(s.IsEnabled(7013));
        s.Select(7003, 0);
        s.SetText(9035, "95.5");
        s.SetText(9034, "0.75");
      },
      [](const ModulationParams& p) {
        EXPECT_EQ(p.Scenario, 0);
        EXPECT_EQ(p.PacketType, 0);
        EXPECT_EQ(p.Threshold, 95.5);
        EXPECT_EQ(p.DeltaLimit, 0.75);
      });
}

}  // namespace
