// The recorded report as the one-unread-answer check reads it: what a report of a run with one unread answer shows
// that the good run's does not, in its lines, its graphs and its exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReportReading.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/SubModuleLink.h"

namespace {

using kav::kNoNumber;

// What an item kept of its run, and how it draws it: a header line with the reference power, a result line with its
// limits, a graph of a curve with the reference in its subtitle, and a bar graph.
struct Kept {
  double reference = -10.5;
  double power = 0.5;
  unsigned char verdict = 1;
  unsigned char state = 1;
  std::vector<double> curve = {-10.5, -10.5, -10.5, -10.5, -10.5};
  std::vector<double> bars = {-60.5, -60.5, -60.5};
  std::string serial = "0.5,0.5,0.5";  // a text the tester gave, shown as it came
  std::string identity = "0.5: 0.5";   // a line that starts with what the tester gave
  bool lineAbove = false;              // a line more above the others, so that all below moves down
  bool exportsZero = false;            // the exports are handed 0 where the screen shows the kept value
};

std::string Level(double value) { return kav::IsNoNumber(value) ? "NAN" : kav::Format("%3.1f dBm", value); }

class DrawingItem : public TestItems {
public:
  explicit DrawingItem(Kept kept) : kept_(std::move(kept)) {}

  bool DisplayResult(void* l, void*, void*, int) override {
    SubModuleLink& link = *static_cast<SubModuleLink*>(l);
    if (kept_.lineAbove) link.ShowHeaderEntry("Remark:", "repeated once");
    link.ShowTestSetHeader(kept_.identity.c_str(), false);
    link.ShowHeaderEntry("Serial Number:", kept_.serial.c_str());
    link.ShowHeaderEntry("Reference Power:", Level(kept_.reference).c_str());
    link.ShowTestName("Average Power:", "10 Bursts", nullptr);
    const double shown = kept_.exportsZero && link.Canvas.ExportMode ? 0.0 : kept_.power;
    link.ShowResult(31.0, 35.0, shown, "dBm", kept_.verdict, kept_.state);
    link.ShowTestName("Timing Error:", "10 Bursts", nullptr);
    link.ShowResult(-2.0, 2.0, 0.5, "Bit", static_cast<unsigned char>(1), static_cast<unsigned char>(1));
    return true;
  }

  bool DisplayGraphic(void* l, void*, void*, int part) override {
    SubModuleLink& link = *static_cast<SubModuleLink*>(l);
    kav::Rect plot;
    graphaxis y{-100.0, 0.0, 20.0, "%3.1f"};
    if (part == 0) {
      graphaxis x{0.0, 4.0, 1.0, "%1.0f"};
      const std::string subtitle = "Reference Power: " + Level(kept_.reference);
      if (link.ShowGraphicGrid(plot, 12, &x, &y, "Power Graphic", subtitle.c_str()))
        link.ShowGraphicCurve(plot, kept_.curve.data(), static_cast<int>(kept_.curve.size()), &y);
      return false;
    }
    const kav::StringList labels = {"-1", "0", "+1"};
    link.ShowBarGraphic(plot, 12, &y, kept_.bars.data(), static_cast<int>(kept_.bars.size()), &labels, "Spectrum",
                        "");
    return true;
  }

private:
  Kept kept_;
};

kav::test::RecordedReport Recorded(const Kept& kept) {
  DrawingItem item(kept);
  return kav::test::RecordReport(&item, nullptr, nullptr);
}

std::string Joined(const std::vector<std::string>& faults) {
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  return all;
}

// Each case: what the item kept in the run with one unread answer, the text a text showing the tester's answer as it
// came holds, and the finding expected (empty: none).
TEST(ReportReading, AnUnreadValueShownAsANumberIsFoundInLinesAndGraphs) {
  const struct {
    const char* name;
    Kept kept;
    const char* echo;
    const char* found;
  } cases[] = {
      {"the good run itself", {}, "", ""},
      {"a value kept as 0 and drawn red",
       {.power = 0.0, .verdict = 0},
       "",
       "\"Average Power: | 10 Bursts\" shows \"0.00 dBm\" (the good run: \"0.50 dBm\")"},
      {"a value kept as no number: drawn as NAN", {.power = kNoNumber, .verdict = 0}, "", ""},
      {"an invalid line", {.power = 0.0, .state = 0xFF}, "", ""},
      {"a value that came out as a limit's number",
       {.power = 31.0, .verdict = 0},
       "",
       "\"Average Power: | 10 Bursts\" shows \"31.00 dBm\" (the good run: \"0.50 dBm\")"},
      {"a line more above: the lines and graphs below move down, unchanged", {.lineAbove = true}, "", ""},
      {"a reference kept as 0, in a header line and a graph's subtitle",
       {.reference = 0.0},
       "",
       "graph \"Power Graphic\" shows \"Reference Power: 0.0 dBm\" (the good run: \"Reference Power: -10.5 dBm\")"},
      {"a reference kept as no number", {.reference = kNoNumber}, "", ""},
      {"a curve's point kept at a placeholder level",
       {.curve = {-10.5, -10.5, -90.0, -10.5, -10.5}},
       "",
       "graph \"Power Graphic\" draws lines (pen solid 1 800000) where the good run drew none"},
      {"a curve's point kept as no number: the curve breaks there", {.curve = {-10.5, -10.5, kNoNumber, -10.5, -10.5}},
       "", ""},
      {"a bar kept at a placeholder level",
       {.bars = {-60.5, -90.0, -60.5}},
       "",
       "graph \"Spectrum\" draws bars (800000) where the good run drew none"},
      {"a bar kept as no number", {.bars = {-60.5, kNoNumber, -60.5}}, "", ""},
      {"the tester's text with a code in it, as it came", {.serial = "0.5,9.91E37,0.5"}, "0.5,9.91E37,0.5", ""},
      {"a code as the tester wrote it, which printf never writes", {.serial = "9.91E37"}, "", ""},
      {"a line that starts with what the tester gave, unread", {.identity = "NAN: 0.5"}, "", ""},
      {"a line that starts with what the tester gave, with a value it never gave",
       {.identity = "NAN: 0.0"},
       "",
       "\"NAN: 0.0\" shows \"NAN: 0.0\" (the good run: \"0.5: 0.5\")"},
      {"a text with a number that is not what the tester answered",
       {.serial = "0.5,0,0.5"},
       "0.5,9.91E37,0.5",
       "\"Serial Number: | 0.5,0,0.5\" shows \"0.5,0,0.5\""},
  };
  const kav::test::RecordedReport good = Recorded({});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> faults =
        kav::test::NumbersNotShownByTheGoodRun(good, Recorded(c.kept), {c.echo});
    if (std::string(c.found).empty()) {
      EXPECT_TRUE(faults.empty()) << Joined(faults);
      continue;
    }
    EXPECT_NE(Joined(faults).find(c.found), std::string::npos) << Joined(faults);
  }
}

// A text the good run did not draw at the same place and in the same colour is never green and never shows a value
// that is none as a number.
TEST(ReportReading, AnUnreadValueIsNeverGreenNorShownAsInfinityNaNOrCode) {
  const struct {
    const char* name;
    Kept kept;
    const char* found;
  } cases[] = {
      {"the good run itself", {}, ""},
      {"a value kept as 0 and drawn as passed", {.power = 0.0}, "draws \"0.00 dBm\" green"},
      {"the same value drawn green again", {.power = 0.5}, ""},
      {"an infinity printed by the item", {.serial = "-inf"}, "draws \"-inf\" as a value"},
      {"a code printed by the item", {.serial = "99100000000000000000000000000000000000.00"},
       "draws \"99100000000000000000000000000000000000.00\" as a value"},
      {"the word for an invalid value", {.serial = "NAN"}, ""},
  };
  const kav::test::RecordedReport good = Recorded({});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> faults = kav::test::GreenOrNoNumberTexts(good, Recorded(c.kept));
    if (std::string(c.found).empty()) {
      EXPECT_TRUE(faults.empty()) << Joined(faults);
      continue;
    }
    EXPECT_NE(Joined(faults).find(c.found), std::string::npos) << Joined(faults);
  }
}

// The exports take every result line through the same report operations as the screen: a line whose value the
// exports are handed otherwise than the screen shows it is found.
TEST(ReportReading, ExportsHoldTheNumbersTheScreenShows) {
  EXPECT_TRUE(kav::test::ExportDiffersFromScreen(Recorded({})).empty());
  EXPECT_TRUE(kav::test::ExportDiffersFromScreen(Recorded({.power = kNoNumber, .verdict = 0})).empty());
  const std::vector<std::string> faults =
      kav::test::ExportDiffersFromScreen(Recorded({.power = kNoNumber, .verdict = 0, .exportsZero = true}));
  ASSERT_EQ(faults.size(), 1u) << Joined(faults);
  EXPECT_EQ(faults[0],
            "the exports' result line 1 \"Average Power: | 10 Bursts\" holds \"31.00 dBm | 35.00 dBm | 0.00 dBm\", the "
            "screen shows \"31.00 dBm | 35.00 dBm | NAN\"");
}

}  // namespace
