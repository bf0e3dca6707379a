// "Bluetooth Spectrum 20 dB" through the item harness: the commands of a run in both test-mode types, edges and
// bandwidth in kHz judged (the limit inclusive, "NAN" per value), traces and their length, short answers, stops,
// demo, keys, report lines, the trace graph with its two grey lines, and the dialog's receive-channel rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "BtBandwidth20Blocks.h"
#include "../common/BtTest.h"
#include "kav/DialogModel.h"
#include "kav/ItemSteps.h"

namespace {

using namespace btbandwidth20;
using namespace kav::test::bt;

BandwidthParams Defaults() { return kav::test::DefaultsAs<BandwidthParams>(Item()); }

// A scalar answer: the peak in part 2, fL, fH and fH - fL (Hz) in parts 9 to 11, padded to `count` parts.
std::string Scalar(const char* fL, const char* fH, const char* span, size_t count = 12, const char* peak = "-1.5") {
  std::string answer;
  for (size_t k = 0; k < count; ++k) {
    const char* part = k == 2 ? peak : k == 9 ? fL : k == 10 ? fH : k == 11 ? span : "0";
    answer += (k == 0 ? "" : ",") + std::string(part);
  }
  return answer;
}
std::string Trace(size_t count, const std::string& value) {
  std::string answer;
  for (size_t k = 0; k < count; ++k) answer += (k == 0 ? "" : ",") + value;
  return answer;
}
const std::string kGood = Scalar("-450000", "460000", "910000");

// A whole run with the default channels; traces are fetched only when `traces` is given.
Script WholeRun(int32_t scenario, const std::string (&answers)[3], const std::vector<std::string>& traces = {}) {
  const bool tx = scenario == 0;
  Script s = TxOpening(scenario, "DH5", 339, "SPRS");
  const char* channel[3] = {"0", "39", "78"};
  const char* rx[3] = {"78", "0", "0"};
  for (int k = 0; k < 3; ++k) {
    s = s + Script{Tester("12;PROC:SIGN:FREQ:UNIT CH"),
                   tx ? Tester(std::string("12;PROC:SSIG:TXT:FREQ ") + channel[k] + ";*OPC?", "1")
                      : Tester(std::string("12;PROC:SSIG:LBT:FREQ ") + channel[k] + "," + rx[k])};
    if (k == 0)
      s = s + Script{Tester("12;CONF:SPEC:BWID:CONT:REP SING,NONE,NONE"), Tester("12;CONF:SPEC:BWID:CONT:STAT 10"),
                     Tester("12;CONF:SPEC:BWID:CONT:RMOD ARR"), Tester("12;CONF:SPEC:BWID:MMOD SING")};
    s = s + Script{Tester(std::string("12;CONF:SPEC:BWID:MCH ") + channel[k])};
    if (k == 0) s = s + Script{Tester("12;CONF:SPEC:BWID:DLEV -20.0")};
    s = s + Script{Tester("12;INIT:SPEC:BWID"), Tester("12;FETC:SPEC:BWID?", answers[k])};
    if (!traces.empty()) s = s + Script{Tester("12;FETC:ARR:SPEC:BWID:CURR?", traces[static_cast<size_t>(k)])};
  }
  return s + Script{Tester("12;ABOR:SPEC:BWID")};
}

TEST(BtBandwidth20, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "Bluetooth Spectrum 20 dB");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 112);
  auto p = Defaults();
  EXPECT_EQ(Item().Item()->GetMeasDataSize(&p), 184);
  EXPECT_EQ(p.PacketType, 2);
  EXPECT_EQ(p.Bursts, 10u);
  EXPECT_EQ(p.Limit, 1000.0);
  EXPECT_EQ(p.Tx1, 0u);
  EXPECT_EQ(p.Tx3, 78u);
  EXPECT_EQ(p.DetectionLevel, -20.0);
  const auto stored = kav::test::SavedParams(Item(), BytesOf(p));
  ASSERT_EQ(stored.tags.size(), 16u);
  EXPECT_EQ(stored.tags[5], "Limit_fH__minus__fL");
  EXPECT_EQ(stored.tags.back(), "Length_of_Testsequence");

  BandwidthMeas m{};
  m.record[1].span = {905.5, 1, 0xFF, {}};
  m.record[2].peak = -3.25;
  const auto meas = kav::test::SavedMeas(Item(), BytesOf(p), BytesOf(m));
  ASSERT_EQ(meas.tags.size(), 30u);
  EXPECT_EQ(meas.tags[0], "fH_Channel_1");
  EXPECT_EQ(meas.tags[3], "fL_Channel_1");
  EXPECT_EQ(meas.tags[8], "fH__minus__fL_Channel_1_Executed");
  EXPECT_EQ(meas.tags[9], "Emission_Peak_Channel_1");
  EXPECT_EQ(meas["fH - fL Channel 2"], "905.500000");
  EXPECT_EQ(meas["fH - fL Channel 2 Executed"], "255");
  EXPECT_EQ(meas["Emission Peak Channel 3"], "-3.250000");
  ExpectSpectraStored(p, 13720, kTraceAt, kTracePoints, 30);
}

TEST(BtBandwidth20, StopsBeforeMeasuringWithoutTheConnection) { ExpectStops(Defaults(), ConnectionStops()); }

// The first channel judged from its answer (the others pass): Hz become kHz, the bandwidth at its limit passes,
// each "NAN" makes only its own value invalid, and the edges pass whenever measured.
TEST(BtBandwidth20, JudgesTheBandwidthAndPassesTheEdges) {
  constexpr double kNo = kav::kNoNumber;
  const struct {
    const char* name;
    int32_t scenario;
    std::string answer;
    double fL, fH, span;
    uint8_t spanPassed, fLState, fHState, spanState;
    int passed, failed, nans;
    const char* spanShown = nullptr;  // the value column of the first channel's bandwidth line
  } cases[] = {
      {"exactly at the limit, loopback", 1, Scalar("-500000", "500000", "1000000"), -500.0, 500.0, 1000.0, 1, 1, 1, 1,
       3, 0, 0},
      {"0.1 kHz above, TX test", 0, Scalar("-500000", "500100", "1000100"), -500.0, 500.1, 1000.1, 0, 1, 1, 1, 2, 1, 0},
      {"bandwidth NAN", 1, Scalar("-400000", "400000", "NAN"), -400.0, 400.0, kNo, 0, 1, 1, 0xFF, 2, 0, 1, "NAN"},
      {"edges NAN", 1, Scalar("NAN", "NAN", "900000"), kNo, kNo, 900.0, 1, 0xFF, 0xFF, 1, 1, 0, 2, "900.00 kHz"},
      // Text is no more a measurement than "NAN": kept, and shown, as no number, never passed.
      {"edges and bandwidth as text", 1, Scalar("ERR", "ERR", "ERR"), kNo, kNo, kNo, 0, 0xFF, 0xFF, 0xFF, 0, 0, 3,
       "NAN"},
      // A number too large is kept as no number but judged as the infinity it reads: that fails the limit.
      {"bandwidth not finite fails", 1, Scalar("-400000", "400000", "1e999"), -400.0, 400.0, kNo, 0, 1, 1, 1, 2, 1, 0,
       "NAN"},
      {"bandwidth as a code fails as the number it reads", 1, Scalar("-400000", "400000", "9.91E37"), -400.0, 400.0,
       kNo, 0, 1, 1, 1, 2, 1, 0, "NAN"},
      {"an empty bandwidth within the limit is invalid", 1, Scalar("-400000", "400000", "", 13), -400.0, 400.0, kNo, 0,
       1, 1, 0xFF, 2, 0, 1, "NAN"},
      // Only the upper limit is judged: a bandwidth below zero, however far, is within it.
      {"a negative bandwidth passes the upper limit", 1, Scalar("-400000", "400000", "-1500000"), -400.0, 400.0,
       -1500.0, 1, 1, 1, 1, 3, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.Scenario = c.scenario;
    Bench b(p);
    const std::string answers[3] = {c.answer, kGood, kGood};
    b.h.Expect(WholeRun(c.scenario, answers));
    ASSERT_TRUE(b.h.Run()) << b.h.Errors().front();
    EXPECT_EQ(StepNumbers(b.h, b.item).back(), 14);
    const auto m = BlockAs<BandwidthMeas>(b.h.Meas(b.item));
    const BandRecord& r = m.record[0];
    EXPECT_DOUBLE_EQ(r.fL.value, c.fL);
    EXPECT_DOUBLE_EQ(r.fH.value, c.fH);
    EXPECT_DOUBLE_EQ(r.span.value, c.span);
    EXPECT_EQ(r.peak, -1.5);
    EXPECT_EQ(r.span.passed, c.spanPassed);
    EXPECT_EQ(r.fL.executed, c.fLState);
    EXPECT_EQ(r.fH.executed, c.fHState);
    EXPECT_EQ(r.span.executed, c.spanState);
    EXPECT_EQ(r.fL.passed, c.fLState == 1 ? 1 : 0);
    EXPECT_EQ(m.record[2].span.value, 910.0);
    EXPECT_EQ(b.h.Link().PassedCount, c.passed + 6);
    EXPECT_EQ(b.h.Link().FailedCount, c.failed);
    EXPECT_EQ(b.h.Link().NanCount, c.nans);
    EXPECT_TRUE(b.h.Dialogs().Log().empty());
    if (c.spanShown != nullptr) {
      const auto calls = b.h.DrawReport();
      std::string all;
      for (const auto& t : kav::test::ReportTexts(calls)) all += t + "|";
      EXPECT_NE(all.find(std::string("Channel:  0|f (L) :||") + (c.fLState == 1 ? "-400.00 kHz" : "NAN")),
                std::string::npos)
          << all;
      EXPECT_NE(all.find(std::string("f (H)  - f (L) :||1000.00 kHz|") + c.spanShown + "|"), std::string::npos)
          << all;
      for (const auto& t : kav::test::GreenTexts(calls)) EXPECT_NE(t, "NAN");
    }
  }
}

// Traces need 564 values (more are ignored); a shorter trace or scalar answer stores nothing of itself and ends
// the item.
TEST(BtBandwidth20, TracesAndShortAnswers) {
  const std::string full = Trace(564, "-30.5"), longer = Trace(600, "-20"), shorter = Trace(563, "-10");
  const struct {
    const char* name;
    uint8_t graphics;
    std::string first;
    std::vector<std::string> traces;
    size_t cut;  // exchanges of the run that are sent; 0 for all
    int lastStep;
    double trace1Last, trace2First;
    double span1;
  } cases[] = {
      {"564 and 600 values", 1, kGood, {full, longer, full}, 0, 14, -30.5, -20.0, 910.0},
      // A point the tester did not give is kept as no number, which the report file keeps as the SCPI code.
      {"NAN and text points are no number", 1, kGood, {Trace(564, "NAN"), Trace(564, "ERR"), full}, 0, 14,
       kav::kNoNumber, kav::kNoNumber, 910.0},
      {"infinite and coded points are no number", 1, kGood, {Trace(564, "-1e999"), Trace(564, "9.91E37"), full}, 0,
       14, kav::kNoNumber, kav::kNoNumber, 910.0},
      {"563 values stop", 1, kGood, {full, shorter, full}, 1, 9, -30.5, 0.0, 910.0},
      {"eleven scalar parts stop", 0, Scalar("-1", "1", "2", 11), {}, 2, 5, 0.0, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.GraphicsSelected = c.graphics;
    Bench b(p);
    const std::string answers[3] = {c.first, kGood, kGood};
    Script s = WholeRun(1, answers, c.traces);
    if (c.cut != 0) {
      const std::string& stopAt = c.cut == 1 ? shorter : c.first;
      for (size_t k = 0; k < s.size(); ++k)
        if (s[k].answer == stopAt) {
          s.resize(k + 1);
          break;
        }
    }
    b.h.Expect(s);
    ASSERT_TRUE(b.h.Run()) << b.h.Errors().front();
    EXPECT_EQ(StepNumbers(b.h, b.item).back(), c.lastStep);
    const auto& meas = b.h.Meas(b.item);
    if (c.cut != 0) {
      EXPECT_EQ(b.h.Steps().back().stepResult, StepToTestEnd);
      ASSERT_EQ(b.h.Dialogs().Log().size(), 1u);
      EXPECT_EQ(b.h.Dialogs().Log()[0].text, kShort);
    }
    EXPECT_EQ(BlockAs<BandwidthMeas>(meas).record[0].span.value, c.span1);
    if (c.graphics != 0) {
      EXPECT_EQ(kav::test::Get<double>(meas, kTraceAt + 563 * sizeof(double)), c.trace1Last);
      EXPECT_EQ(kav::test::Get<double>(meas, kTraceAt + kTraceBytes), c.trace2First);
    } else {
      EXPECT_EQ(meas.size(), sizeof(BandwidthMeas));
    }
  }
}

// The demo draws each bandwidth within the block's limit and judges it by that limit, so that a lower limit never
// shows a passed value above it; the later traces copy the first.
TEST(BtBandwidth20, DemoPassesNineResultsWithinTheLimitAndCopiesTheFirstTrace) {
  for (const double limit : {1000.0, 800.0, 100.0, 0.0}) {
    SCOPED_TRACE(limit);
    auto p = Defaults();
    p.GraphicsSelected = 1;
    p.Limit = limit;
    Bench b(p);
    b.h.SetDemo(true);
    ASSERT_TRUE(b.h.Run()) << b.h.Errors().front();
    EXPECT_EQ(b.h.Link().PassedCount, 9);
    EXPECT_EQ(b.h.Link().FailedCount, 0);
    const auto& meas = b.h.Meas(b.item);
    const auto m = BlockAs<BandwidthMeas>(meas);
    for (const auto& r : m.record) {
      EXPECT_GE(r.span.value, 0.0);
      EXPECT_LE(r.span.value, limit);
      EXPECT_DOUBLE_EQ(r.span.value, r.fH.value - r.fL.value);
      EXPECT_EQ(r.span.passed, 1);
      EXPECT_EQ(r.fL.executed + r.fH.executed + r.span.executed, 3);
    }
    bool drawn = false;  // an untouched first trace is all zeros, inside the range as well
    for (int i = 0; i < kTracePoints; i += 97) {
      const double first = kav::test::Get<double>(meas, kTraceAt + i * sizeof(double));
      EXPECT_GE(first, -60.0);
      EXPECT_LE(first, 0.0);
      drawn = drawn || first != 0.0;
      EXPECT_EQ(kav::test::Get<double>(meas, kTraceAt + 2 * kTraceBytes + i * sizeof(double)), first);
    }
    EXPECT_TRUE(drawn);
  }
}

TEST(BtBandwidth20, ReportHeadingsAndLines) {
  const struct {
    const char* name;
    int language;
    int32_t packet;
    std::vector<std::string> present;
    uint32_t length;
  } cases[] = {
      {"English DH3", kav::LangEnglish, 1,
       {"Hopping Scheme: RX/TX single frequency, Packet Type: DH3, Length of Testsequence: 183, Testmode: Loopback",
        "10 Bursts, Detection Level: -20.0 dB, Pattern: Static PRBS, Tx Level: -30.0 dBm", "Channel:  39", "f (L) :",
        "f (H)  - f (L) :", "-450.00 kHz", "910.00 kHz", "1000.00 kHz"},
       183},
      {"German, packet type off the list", kav::LangGerman, 7,
       {"Hoppschema: RX/TX single frequency, Paket Typ: , Länge d. Testsequenz: 5, Testmodus: Loopback",
        "Kanal:  78"},
       5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.PacketType = c.packet;
    p.TestLength = 5;
    BandwidthMeas m{};
    for (auto& r : m.record) {
      r.fL = {-450.0, 1, 1, {}};
      r.fH = {460.0, 1, 1, {}};
      r.span = {910.0, 1, 1, {}};
    }
    const DrawnReport drawn = ReportIn(c.language, BytesOf(p), BytesOf(m), false);
    ExpectShown(drawn.texts, c.present);
    EXPECT_EQ(BlockAs<BandwidthParams>(drawn.params).TestLength, c.length);
  }
  kav::test::RecordingCanvas canvas;
  auto p = Defaults();
  BandwidthMeas m{};
  std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
  EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 2));
  EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 3));
  EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 4));
}

// Three traces in blue, green and red, then the detection and centre lines in grey; an export draws no line, and
// without graphics nothing is drawn.
TEST(BtBandwidth20, TraceGraphWithDetectionAndCentreLines) {
  const std::string kPeaks =
      "Blue: Ch: 0: P Emission: 0.0 dBm,  Green: Ch: 39: P Emission: 2.2 dBm , Red: Ch: 78: P Emission: 0.0 dBm";
  const struct {
    const char* name;
    uint8_t graphics;
    bool exporting;
    size_t greyLines;
    bool drawn;
    double firstPeak = 0.0;
    std::string subtitle = {};
  } cases[] = {
      {"graphics", 1, false, 2, true},
      {"during an export", 1, true, 0, false},
      {"without graphics", 0, false, 0, false},
      // A peak the tester gave no number for shows as none.
      {"a peak without a number", 1, false, 2, true, kav::kNoNumber,
       "Blue: Ch: 0: P Emission: NAN dBm,  Green: Ch: 39: P Emission: 2.2 dBm , Red: Ch: 78: P Emission: 0.0 dBm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.GraphicsSelected = c.graphics;
    std::vector<uint8_t> params = BytesOf(p), meas(kMeasWithTraces);
    BandwidthMeas m{};
    m.record[0].peak = c.firstPeak;
    m.record[1].peak = 2.25;
    std::memcpy(meas.data(), &m, sizeof m);
    kav::test::RecordingCanvas canvas;
    canvas.link.Canvas.ExportMode = c.exporting;
    EXPECT_TRUE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 0));
    EXPECT_FALSE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 1));
    const auto calls = canvas.surface.Calls();
    EXPECT_EQ(LinesInPen(calls, "808080"), c.greyLines);
    const auto texts = kav::test::ReportTexts(calls);
    EXPECT_EQ(Has(texts, c.subtitle.empty() ? kPeaks : c.subtitle), c.drawn);
  }
}

TEST(BtBandwidth20, DialogEnablesTheReceiveChannelsForLoopbackOnOneFrequency) {
  ConfigureInBothLanguages<BandwidthParams>(
      Defaults(),
      [](kav::dlg::DialogSession& s, int language) {
        EXPECT_EQ(s.Model().Caption(),
                  language == kav::LangEnglish ? "Bluetooth Spectrum 20 dB" : "Bluetooth Spektrum 20 dB");
        EXPECT_EQ(s.GetText(7002), language == kav::LangEnglish ? "RX/TX on single" : "Hopping RX/TX on single");
        for (int id : {7008, 7010, 7014}) EXPECT_TRUE(s.IsEnabled(id)) << id;
        s.Select(7002, 0);
        for (int id : {7008, 7010, 7014}) EXPECT_FALSE(s.IsEnabled(id)) << id;
        s.Select(7002, 1);
        s.Select(7001, 0);
        EXPECT_FALSE(s.IsEnabled(7010));
        EXPECT_TRUE(s.IsEnabled(7009));
        s.SetCheck(1003, true);
        s.SetText(7012, "-25");
        s.SetText(7015, "950.5");
        s.SetText(9043, "4");
        s.SetText(9019, std::string(45, 'e'));
      },
      [](const BandwidthParams& p) {
        EXPECT_EQ(p.Scenario, 0);
        EXPECT_EQ(p.GraphicsSelected, 1);
        EXPECT_EQ(p.DetectionLevel, -25.0);
        EXPECT_EQ(p.Limit, 950.5);
        EXPECT_EQ(p.Bursts, 4u);
        EXPECT_EQ(std::string(p.Description), std::string(39, 'e'));
      });
}

}  // namespace
