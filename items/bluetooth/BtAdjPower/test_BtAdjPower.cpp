// "Bluetooth Spectrum ACP" through the item harness: the commands of single and all-channels runs, the judging
// pattern, the sweep walks and where their groups land, state polls and their bound, short answers, stops, demo,
// keys, report lines, bar graphs with their limit lines, and the dialog's enabling rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "BtAdjPowerBlocks.h"
#include "../common/BtTest.h"
#include "kav/DialogModel.h"
#include "kav/ItemSteps.h"

namespace {

using namespace btadjpower;
using namespace kav::test::bt;

AcpParams Defaults() { return kav::test::DefaultsAs<AcpParams>(Item()); }

// An answer whose parts from 12 on are `values`, padded to `count` parts.
std::string Answer(const std::vector<std::string>& values, size_t count) {
  std::string answer;
  for (size_t k = 0; k < count; ++k) {
    const std::string part = k >= 12 && k - 12 < values.size() ? values[k - 12] : "0";
    answer += (k == 0 ? "" : ",") + part;
  }
  return answer;
}
// A fixed measurement in the tester's order: -3, -2, -1, +1, +2, +3, then the transmit channel.
std::string Fixed(std::vector<std::string> values = {"-40", "-20", "5", "5", "-20", "-40", "0"}, size_t count = 19) {
  return Answer(values, count);
}
std::string Group(const std::string& value, size_t count = 18) { return Answer(std::vector<std::string>(6, value), count); }

Script Busy(int n) {
  return Script(static_cast<size_t>(n), Tester("12;FETC:SPEC:ACP:STAT?", "BUSY"));
}
Script Measure(const std::string& offsets, int centre) {
  return {Tester("12;CONF:SPEC:ACP:MCH:REL " + offsets), Tester("12;CONF:SPEC:ACP:CCH " + std::to_string(centre)),
          Tester("12;INIT:SPEC:ACP")};
}
Script Device(int32_t scenario, int tx, int rx) {
  const std::string t = std::to_string(tx);
  return {Tester("12;PROC:SIGN:FREQ:UNIT CH"),
          scenario == 0 ? Tester("12;PROC:SSIG:TXT:FREQ " + t + ";*OPC?", "1")
                        : Tester("12;PROC:SSIG:LBT:FREQ " + t + "," + std::to_string(rx))};
}
Script Opening(int32_t scenario, int tx1, int rx1) {
  return TxOpening(scenario, "DH1", 27, "SPRS") + Device(scenario, tx1, rx1) +
         Script{Tester("12;CONF:SPEC:ACP:CONT:REP SING,NONE,NONE"), Tester("12;CONF:SPEC:ACP:CONT:STAT 1"),
                Tester("12;CONF:SPEC:ACP:DMOD AVG"), Tester("12;CONF:SPEC:ACP:LUN ABS")} +
         Measure("-3,-2,-1,1,2,3", tx1);
}
Script Fetch(const std::string& answer) {
  return {Tester("12;FETC:SPEC:ACP:STAT?", "RDY"), Tester("12;FETC:SPEC:ACP?", answer)};
}

// A single-mode run on the default channels; `busy[k]` not-ready answers before each measurement is ready.
Script SingleRun(int32_t scenario, const std::string (&answers)[3], const int (&busy)[3] = {0, 0, 0}) {
  Script s = Opening(scenario, 3, 78) + Busy(busy[0]) + Fetch(answers[0]);
  s = s + Device(scenario, 39, 0) + Measure("-3,-2,-1,1,2,3", 39) + Busy(busy[1]) + Fetch(answers[1]);
  s = s + Device(scenario, 75, 0) + Measure("-3,-2,-1,1,2,3", 75) + Busy(busy[2]) + Fetch(answers[2]);
  return s + Script{Tester("12;ABOR:SPEC:ACP")};
}

// An all-channels run in loopback: group i of each sweep answers -(50 + i) on all six channels. `beforeHighSweep`
// ends it after the high transmit channel's fixed measurement.
Script AllChannelsRun(int tx2, bool beforeHighSweep = false) {
  const auto group = [](int i) { return Group(std::to_string(-(50 + i))); };
  Script s = Opening(1, 3, 78) + Fetch(Fixed());
  for (int c = 10, i = 0; c < 78 + 6 && c <= 76; c += 6, ++i) s = s + Measure("-3,-2,-1,0,1,2", c) + Fetch(group(i));
  s = s + Device(1, tx2, 0) + Measure("-3,-2,-1,1,2,3", tx2) + Fetch(Fixed());
  for (int c = 1, i = 0; c <= 37; c += 3, ++i) {
    const std::string rel = std::to_string(-c - 2) + "," + std::to_string(-c - 1) + "," + std::to_string(-c) + "," +
                            std::to_string(c) + "," + std::to_string(c + 1) + "," + std::to_string(c + 2);
    s = s + Measure(rel, 39) + Fetch(group(i));
  }
  s = s + Device(1, 75, 0) + Measure("-3,-2,-1,1,2,3", 75) + Fetch(Fixed());
  if (beforeHighSweep) return s;
  for (int c = 68, i = 0; c >= 2; c -= 6, ++i) s = s + Measure("-2,-1,0,1,2,3", c) + Fetch(group(i));
  return s + Script{Tester("12;ABOR:SPEC:ACP")};
}

TEST(BtAdjPower, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "Bluetooth Spectrum ACP");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 128);
  auto p = Defaults();
  EXPECT_EQ(Item().Item()->GetMeasDataSize(&p), 2728);
  EXPECT_EQ(p.AllChannels, 0);
  EXPECT_EQ(p.HoppingScheme, 1);
  EXPECT_EQ(p.Scenario, 1);
  EXPECT_EQ(p.Bursts, 1u);
  EXPECT_EQ(p.Limit2, -20.0);
  EXPECT_EQ(p.Limit3, -40.0);
  EXPECT_EQ(p.Rx1, 78u);
  EXPECT_EQ(p.Tx3, 75u);
  const auto stored = kav::test::SavedParams(Item(), BytesOf(p));
  ASSERT_EQ(stored.tags.size(), 18u);
  EXPECT_EQ(stored.tags[0], "All_Channels_Selected");
  EXPECT_EQ(stored.tags[6], "Limit_Channels__plus__minus_2");
  EXPECT_EQ(stored.tags.back(), "Counter_Center");

  AcpMeas m{};
  m.block[1].value[78] = -61.5;
  m.block[1].passed[78] = 1;
  m.block[1].state = 0xFF;
  const auto meas = kav::test::SavedMeas(Item(), BytesOf(p), BytesOf(m));
  ASSERT_EQ(meas.tags.size(), 9u);
  EXPECT_EQ(meas.tags[4], "ACP_Channel_2_Passed");
  EXPECT_EQ(meas["ACP Channel 2 Executed"], "255");
  EXPECT_NE(meas["ACP Channel 2"].find(";-61.500000"), std::string::npos);
  EXPECT_FALSE(meas.Has("Graphical Spectrum 1"));
  ExpectSpectraStored(p, 5128, kGraphAt, kGraphPoints, 9);
}

TEST(BtAdjPower, StopsBeforeMeasuringWithoutTheConnection) {
  std::vector<StopCase> cases = ConnectionStops();
  cases.push_back({"case matters", kBt, {Tester("12;SIGN:STAT?", "conn")}, kNoCall});
  // Nothing of the block was touched.
  ExpectStops(Defaults(), cases,
              [](const std::vector<uint8_t>& meas) { EXPECT_EQ(BlockAs<AcpMeas>(meas).block[0].value[0], 0.0); });
}

// One transmit channel judged from its answer (the other two pass): limits inclusive, -1 and +1 passed and counted
// when the tester gave them, the transmit channel passed uncounted when the tester gave it, the first value's "NAN"
// invalid unjudged.
TEST(BtAdjPower, JudgesTheSevenEntriesOfEachTransmitChannel) {
  const std::string good = Fixed({"-50", "-30", "1", "1", "-30", "-50", "2"});
  const struct {
    const char* name;
    int32_t scenario;
    std::string answer;
    uint8_t passed[7];
    uint8_t state;
    double first;
    int passedCount, failed, nans;
    const char* firstShown = nullptr;  // the value column of the line "-3"
  } cases[] = {
      {"at the limits, loopback", 1, Fixed(), {1, 1, 1, 1, 1, 1, 1}, 1, -40.0, 6, 0, 0},
      {"0.1 dB above each limit, TX test", 0, Fixed({"-39.9", "-19.9", "9", "9", "-19.9", "-39.9", "9"}),
       {0, 0, 1, 1, 1, 0, 0}, 1, -39.9, 2, 4, 0},
      {"first value NAN", 1, Fixed({"NAN", "-20", "5", "5", "NAN", "-40", "NAN"}), {0, 1, 1, 0, 1, 0, 1}, 0xFF,
       kav::kNoNumber, 4, 1, 2, "NAN"},
      // The transmit channel passes only on a power the tester gave; one it did not give is invalid, not passed.
      {"transmit channel ERR", 1, Fixed({"-50", "-30", "1", "1", "-30", "-50", "ERR"}), {1, 1, 1, 0, 1, 1, 1}, 0xFF,
       -50.0, 6, 0, 1},
      {"transmit channel 9.91E37", 1, Fixed({"-50", "-30", "1", "1", "-30", "-50", "9.91E37"}), {1, 1, 1, 0, 1, 1, 1},
       0xFF, -50.0, 6, 0, 1},
      {"transmit channel empty", 1, Fixed({"-50", "-30", "1", "1", "-30", "-50", ""}, 20), {1, 1, 1, 0, 1, 1, 1}, 0xFF,
       -50.0, 6, 0, 1},
      // The codes for a missing value are judged as the numbers they are: +9.91E37 fails every upper limit, -9.9E37
      // would pass and is invalid.
      {"SCPI codes", 1, Fixed({"9.91E37", "-9.9E37", "1", "1", "9.9E37", "-50", "2"}), {0, 0, 1, 1, 1, 0, 1}, 0xFF,
       kav::kNoNumber, 3, 2, 1, "NAN"},
      // A power the tester did not give that fails its limit leaves the block measured: its line shows the failure
      // without a number, never the 0 dBm it was judged as.
      {"-3 as a code fails alone", 1, Fixed({"9.91E37", "-30", "1", "1", "-30", "-50", "2"}), {0, 1, 1, 1, 1, 1, 1},
       1, kav::kNoNumber, 5, 1, 0, "NAN"},
      {"-3 beyond any number fails alone", 0, Fixed({"1e999", "-30", "1", "1", "-30", "-50", "2"}),
       {0, 1, 1, 1, 1, 1, 1}, 1, kav::kNoNumber, 5, 1, 0, "NAN"},
      {"-3 measured", 1, good, {1, 1, 1, 1, 1, 1, 1}, 1, -50.0, 6, 0, 0, "-50.00 dBm"},
      // -1 and +1 pass on any power the tester gives, and on none.
      {"-1 NAN and +1 as text: invalid, not passed", 1, Fixed({"-50", "-30", "NAN", "ERR", "-30", "-50", "2"}),
       {1, 1, 0, 1, 0, 1, 1}, 0xFF, -50.0, 4, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.Scenario = c.scenario;
    Bench r(p);
    const std::string answers[3] = {c.answer, good, good};
    r.h.Expect(SingleRun(c.scenario, answers));
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(StepNumbers(r.h, r.item).back(), 26);
    const auto m = BlockAs<AcpMeas>(r.h.Meas(r.item));
    EXPECT_EQ(m.block[0].state, c.state);
    EXPECT_EQ(m.block[0].value[0], c.first);
    for (int e = 0; e < 7; ++e) EXPECT_EQ(m.block[0].passed[e], c.passed[e]) << e;
    // The tester's part 18 is the transmit channel, filed between -1 and +1.
    EXPECT_EQ(m.block[1].value[3], 2.0);
    EXPECT_EQ(m.block[1].value[4], 1.0);
    EXPECT_EQ(m.block[1].value[5], -30.0);
    EXPECT_EQ(m.block[2].value[7], -999.0);
    EXPECT_EQ(m.block[2].value[78], -999.0);
    EXPECT_EQ(r.h.Link().PassedCount, c.passedCount + 12);
    EXPECT_EQ(r.h.Link().FailedCount, c.failed);
    EXPECT_EQ(r.h.Link().NanCount, c.nans);
    EXPECT_TRUE(r.h.Dialogs().Log().empty());
    if (c.firstShown != nullptr) {
      const auto calls = r.h.DrawReport();
      std::string all;
      for (const auto& t : kav::test::ReportTexts(calls)) all += t + "|";
      EXPECT_NE(all.find(std::string("Channel:  3|ACPower:|-3|") + c.firstShown + "|"), std::string::npos) << all;
      for (const auto& t : kav::test::GreenTexts(calls)) EXPECT_NE(t, "NAN");
    }
  }
}

// Status answers not beginning with "RDY" ask again, every 100 ms for the first measurement and 250 ms for the
// others; a tester that never gets ready ends the item instead of holding the run.
TEST(BtAdjPower, PollsTheMeasurementStateWithABound) {
  const std::string answers[3] = {Fixed(), Fixed(), Fixed()};
  {
    Bench r(Defaults());
    Script s = SingleRun(1, answers, {2, 1, 0});
    // "RDY" followed by anything goes on.
    for (auto& e : s)
      if (e.answer == "RDY") e.answer = "RDY,1";
    r.h.Expect(s);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    std::vector<int> delays;
    for (const auto& step : r.h.Steps())
      if (step.stepResult == StepRepeat) delays.push_back(step.stepDelay);
    EXPECT_EQ(delays, (std::vector<int>{100, 100, 250}));
    EXPECT_EQ(r.h.Link().PassedCount, 18);
  }
  {
    Bench r(Defaults());
    r.h.Expect(Opening(1, 3, 78) + Busy(1201));
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.h.Steps().back().stepResult, StepToTestEnd);
    ASSERT_EQ(r.h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(r.h.Dialogs().Log()[0].text, "The ACP measurement did not become ready in time !");
  }
}

// The whole band: 12 low, 13 middle and 12 high groups; the walks file every group under its channels, the fixed
// measurements under 0-6, 36-42 and 72-78, and group values replace fixed ones they overlap.
TEST(BtAdjPower, AllChannelsWalksTheBandAroundThreeTransmitChannels) {
  auto p = Defaults();
  p.AllChannels = 1;
  p.Tx2 = 20;  // the device goes there, the sweep stays centred on 39
  p.CounterCenter = 4000;  // a stale counter from a file is reset
  Bench r(p);
  r.h.Expect(AllChannelsRun(20));
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  const auto m = BlockAs<AcpMeas>(r.h.Meas(r.item));
  const struct {
    int block, channel;
    double value;
  } expected[] = {
      {0, 0, -40.0}, {0, 3, 0.0},    {0, 6, -40.0},  {0, 7, -50.0},  {0, 78, -61.0},
      {1, 0, -62.0}, {1, 35, -51.0}, {1, 36, -50.0}, {1, 39, 0.0},   {1, 42, -50.0}, {1, 78, -62.0},
      {2, 0, -61.0}, {2, 66, -50.0}, {2, 71, -50.0}, {2, 72, -40.0}, {2, 75, 0.0},   {2, 78, -40.0},
  };
  for (const auto& e : expected) EXPECT_EQ(m.block[e.block].value[e.channel], e.value) << e.block << "/" << e.channel;
  for (const auto& b : m.block) {
    for (int n = 0; n <= 78; ++n) EXPECT_NE(b.value[n], -999.0) << n;
    EXPECT_EQ(b.state, 1);
  }
  // Six counted verdicts per fixed measurement and per group, all within the limits.
  EXPECT_EQ(r.h.Link().PassedCount, 6 * (3 + 12 + 13 + 12));
  EXPECT_EQ(r.h.Link().FailedCount, 0);
  EXPECT_EQ(BlockAs<AcpParams>(r.h.Params(r.item)).CounterCenter, static_cast<uint32_t>(2 - 6));
}

// A short answer stores nothing of itself and ends the item; a channel no sweep reached stays unmeasured.
TEST(BtAdjPower, ShortAnswersStopTheItem) {
  const struct {
    const char* name;
    uint8_t all;
    Script script;
    int lastStep;
    int block, channel;
  } cases[] = {
      {"eighteen parts of a fixed measurement", 0, Opening(1, 3, 78) + Fetch(Fixed({"-50", "-50"}, 18)), 7, 0, 0},
      {"seventeen parts of a sweep group", 1,
       Opening(1, 3, 78) + Fetch(Fixed()) + Measure("-3,-2,-1,0,1,2", 10) + Fetch(Group("-50", 17)), 10, 0, 7},
      {"seventeen parts of the high sweep's first group", 1,
       AllChannelsRun(39, true) + Measure("-2,-1,0,1,2,3", 68) + Fetch(Group("-50", 17)), 24, 2, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.AllChannels = c.all;
    Bench r(p);
    r.h.Expect(c.script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(StepNumbers(r.h, r.item).back(), c.lastStep);
    EXPECT_EQ(r.h.Steps().back().stepResult, StepToTestEnd);
    ASSERT_EQ(r.h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(r.h.Dialogs().Log()[0].text, kShort);
    const auto m = BlockAs<AcpMeas>(r.h.Meas(r.item));
    EXPECT_EQ(m.block[c.block].value[c.channel], -999.0);
  }
}

TEST(BtAdjPower, DemoInventsNothing) {
  auto p = Defaults();
  p.GraphicsSelected = 1;
  Bench r(p);
  r.h.SetDemo(true);
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  EXPECT_EQ(r.h.Link().PassedCount + r.h.Link().FailedCount + r.h.Link().NanCount, 0);
  EXPECT_EQ(r.h.Meas(r.item), std::vector<uint8_t>(kMeasWithGraphs, 0));
}

// Single mode: seven lines per transmit channel; all channels: 79 lines split after
// channel 39, under the configured transmit channel.
TEST(BtAdjPower, ReportLinesPerTransmitChannel) {
  const struct {
    const char* name;
    int language;
    uint8_t all;
    int32_t packet;
    size_t acpLines;
    std::vector<std::string> present;
  } cases[] = {
      {"single", kav::LangEnglish, 0, 2, 21,
       {"Hopping Scheme: RX/TX single frequency, Packet Type: DH5, Length of Testsequence: 339, Testmode: Loopback",
        "1 Sweeps,  Pattern: Static PRBS, Tx Level: -30.0 dBm", "Channel:  3", "Center", "+3", "-45.00 dBm"}},
      {"all channels, German", kav::LangGerman, 1, 1, 3 * 79,
       {"Hoppschema: RX/TX single frequency, Pakettyp: DH3, Länge: 183, Testmodus: Loopback", "Channel:  75", " 39",
        " 40", " 78"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.AllChannels = c.all;
    p.PacketType = c.packet;
    AcpMeas m{};
    for (auto& b : m.block) {
      for (double& v : b.value) v = -45.0;
      b.state = 1;
    }
    const std::vector<std::string> texts = ReportIn(c.language, BytesOf(p), BytesOf(m)).texts;
    ExpectShown(texts, c.present);
    EXPECT_EQ(static_cast<size_t>(std::count(texts.begin(), texts.end(), "ACPower:")), c.acpLines);
  }
  // Every line shows its own verdict byte, the transmit channel's too (one the tester did not give never shows as
  // passed).
  auto p = Defaults();
  AcpMeas m{};
  m.block[0].state = 1;
  m.block[0].passed[0] = 1;
  m.block[0].passed[3] = 1;
  kav::test::RecordingCanvas canvas;
  std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
  EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 1));
  const auto values = canvas.surface.CallsStartingWith("text ");
  const auto coloured = [&](const char* colour) {
    return std::count_if(values.begin(), values.end(), [colour](const std::string& s) {
      return s.find(" dBm\"") != std::string::npos && s.find(colour) != std::string::npos;
    });
  };
  EXPECT_EQ(coloured("008000"), 2);
  EXPECT_EQ(coloured("000080"), 5);
  {
    AcpMeas unread = m;
    unread.block[0].passed[3] = 0;
    kav::test::RecordingCanvas other;
    std::vector<uint8_t> bytes = BytesOf(unread);
    Item().Item()->DisplayResult(&other.link, params.data(), bytes.data(), 1);
    const auto texts = other.surface.CallsStartingWith("text ");
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.find(" dBm\"") != std::string::npos &&
                                                              t.find("008000") != std::string::npos; }),
              1)
        << "the transmit channel shows its own verdict";
  }
  // Single mode has nothing after a transmit channel's lines; part 6 ends the report and nothing follows it.
  EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 2));
  EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 6));
  EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 7));
  EXPECT_EQ(canvas.surface.CallsStartingWith("text ").size(), values.size());
}

// Bar graphs draw the block's values (a block never measured keeps its array) and then the limit line's two runs in
// dark red; an export draws no line, no graphics draws nothing.
TEST(BtAdjPower, BarGraphsWithTheirLimitLines) {
  const struct {
    const char* name;
    uint8_t all;
    uint8_t graphics;
    bool exporting;
    uint8_t state;
    size_t lines;
    double graphValue;
  } cases[] = {
      {"single mode", 0, 1, false, 1, 6, -33.0},
      {"all channels", 1, 1, false, 1, 6, -33.0},
      {"never measured keeps the array", 0, 1, false, 0, 6, -1.0},
      {"during an export", 0, 1, true, 1, 0, -33.0},
      {"without graphics", 0, 0, false, 1, 0, -1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.AllChannels = c.all;
    p.GraphicsSelected = c.graphics;
    std::vector<uint8_t> meas(kMeasWithGraphs);
    AcpMeas m{};
    m.block[1].value[5] = -33.0;
    m.block[1].state = c.state;
    std::memcpy(meas.data(), &m, sizeof m);
    kav::test::Put(meas, kGraphAt + kGraphBytes + 5 * sizeof(double), -1.0);
    std::vector<uint8_t> params = BytesOf(p);
    kav::test::RecordingCanvas canvas;
    canvas.link.Canvas.ExportMode = c.exporting;
    EXPECT_FALSE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 1));
    EXPECT_EQ(kav::test::Get<double>(meas, kGraphAt + kGraphBytes + 5 * sizeof(double)), c.graphValue);
    const auto calls = canvas.surface.Calls();
    EXPECT_EQ(LinesInPen(calls, "000080"), c.lines);
    kav::test::RecordingCanvas last;
    EXPECT_TRUE(Item().Item()->DisplayGraphic(&last.link, params.data(), meas.data(), 2));
    if (c.graphics != 0 && !c.exporting) {
      const auto texts = kav::test::ReportTexts(calls);
      EXPECT_TRUE(Has(texts, "Channel: 39"));
      EXPECT_TRUE(Has(texts, c.all != 0 ? "70" : "C"));
    }
  }
}

TEST(BtAdjPower, DialogEnablesChannelsByModeAndKeepsTheHoppingScheme) {
  ConfigureInBothLanguages<AcpParams>(
      Defaults(),
      [](kav::dlg::DialogSession& s, int language) {
        EXPECT_EQ(s.Model().Caption(),
                  language == kav::LangEnglish ? "Bluetooth Spectrum ACP" : "Bluetooth Spektrum ACP");
        EXPECT_FALSE(s.IsEnabled(7002));
        for (int id : {7007, 7008, 7009, 7010, 7013, 7014}) EXPECT_TRUE(s.IsEnabled(id)) << id;
        s.Select(7001, 0);
        for (int id : {7008, 7010, 7014}) EXPECT_FALSE(s.IsEnabled(id)) << id;
        EXPECT_TRUE(s.IsEnabled(7009));
        s.Select(7001, 1);
        s.SetCheck(1004, true);
        for (int id : {7007, 7008, 7009, 7010, 7013, 7014}) EXPECT_FALSE(s.IsEnabled(id)) << id;
        s.SetCheck(1003, true);
        s.SetText(7015, "-25.5");
        s.SetText(7016, "-45");
        s.SetText(9043, "20");
        s.SetText(9019, std::string(45, 'd'));
      },
      [](const AcpParams& p) {
        EXPECT_EQ(p.AllChannels, 1);
        EXPECT_EQ(p.GraphicsSelected, 1);
        EXPECT_EQ(p.HoppingScheme, 1);
        EXPECT_EQ(p.Limit2, -25.5);
        EXPECT_EQ(p.Limit3, -45.0);
        EXPECT_EQ(p.Bursts, 20u);
        EXPECT_EQ(std::string(p.Description), std::string(39, 'd'));
      });
}

}  // namespace
