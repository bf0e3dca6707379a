// Tests of the export dispatch: flags, rows and switches on a recording exporter, refusals, failures, the real file exporters.
#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExportTestItems.h"
#include "kav/ui/ExportDispatch.h"
#include "kav/ui/ReportLayout.h"

namespace {

using namespace exporttest;
using kav::ui::ExportCaller;
using kav::ui::ExportFormat;
using kav::ui::ExportOptions;
using kav::ui::ExportOutcome;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Keeps the calls in one list, so a test can check their order as well as their number.
class RecordingView : public kav::ui::ExportView {
public:
  void SetExportRunning(bool running) override { calls.push_back(running ? "running" : "stopped"); }
  void InvalidateReport() override { calls.push_back("invalidate"); }
  std::vector<std::string> calls;
};

class ExportDispatchTest : public AppFixture {
protected:
  // Runs the export with the recording exporter in place of a real one. That exporter writes to
  // the fixture's log, and `created` counts how many were made.
  ExportOutcome Export(ExportFormat format, ExportCaller caller = ExportCaller::Menu) {
    ExportOptions options;
    options.caller = caller;
    options.view = &view;
    options.createExporter = Recorder();
    return kav::ui::ExportReport(app, format, options);
  }
  // What each export has to leave behind, whether it succeeded, was refused or failed: no format
  // switch on, no active exporter, the canvas out of export mode and the target path used up. A
  // path or switch left over would leak into the next export.
  void ExpectLinkAtRest() {
    const SubModuleLink& l = *app.link;
    EXPECT_FALSE(l.ExportDat || l.ExportXmlFile || l.ExportExcelSheet || l.ExportWordDoc || l.ExportHtmlPage);
    EXPECT_EQ(l.ActiveExporter, nullptr);
    EXPECT_FALSE(l.Canvas.ExportMode);
    EXPECT_TRUE(app.exportTargetPath.empty());
  }
  RecordingView view;
};

// ---- Flags and commands

TEST(ExportDispatchFlags, FollowExactViewModes) {
  // The view mode is compared as a whole and not bit by bit. 0x10 and 0x20 each give their flag,
  // but 0x30, 0x11 and 0x21 give none.
  struct Case {
    int32_t viewMode;
    uint32_t flags;
  } cases[] = {{0, 0}, {0x10, ExportVerdictOnly}, {0x20, ExportNoLimits}, {0x30, 0}, {0x11, 0}, {0x21, 0}, {0x4, 0}};
  for (const Case& c : cases) EXPECT_EQ(kav::ui::ExportFlagsOf(c.viewMode), c.flags) << c.viewMode;
}

TEST(ExportDispatchFlags, CommandsMapToFormatsAndSwitches) {
  struct Case {
    int command;
    ExportFormat format;
    bool usesPath;
  } cases[] = {{32803, ExportFormat::Text, true},
               {32845, ExportFormat::Xml, true},
               {32804, ExportFormat::Excel, false},
               {32805, ExportFormat::Word, false},
               {32843, ExportFormat::Html, true}};
  SubModuleLink link;
  for (const Case& c : cases) {
    ExportFormat format;
    // `format` has no value until the call succeeds, so the test stops here on failure.
    ASSERT_TRUE(kav::ui::ExportFormatOfCommand(c.command, format)) << c.command;
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(kav::ui::ExportCommandOf(format), c.command);
    EXPECT_EQ(kav::ui::UsesExportPath(format), c.usesPath);
  }
  ExportFormat format;
  EXPECT_FALSE(kav::ui::ExportFormatOfCommand(57608, format));
  // The addresses are compared, so ExportSwitchOf must return a reference into the link itself.
  // Setting a copy would switch nothing on.
  EXPECT_EQ(&kav::ui::ExportSwitchOf(link, ExportFormat::Text), &link.ExportDat);
  EXPECT_EQ(&kav::ui::ExportSwitchOf(link, ExportFormat::Xml), &link.ExportXmlFile);
  EXPECT_EQ(&kav::ui::ExportSwitchOf(link, ExportFormat::Excel), &link.ExportExcelSheet);
  EXPECT_EQ(&kav::ui::ExportSwitchOf(link, ExportFormat::Word), &link.ExportWordDoc);
  EXPECT_EQ(&kav::ui::ExportSwitchOf(link, ExportFormat::Html), &link.ExportHtmlPage);
}

// ---- The walk over the report

TEST_F(ExportDispatchTest, RowsFollowTheScreenLayout) {
  // The path shows up in the exporter's "header" line. In tests that set none, the line ends after
  // "header ".
  std::strcpy(app.link->HeaderBitmapPath, "head.bmp");
  // The five digits after "switches=" are the text, XML, Excel, Word and HTML switches in that
  // order, so "10000" means text alone.
  EXPECT_EQ(Export(ExportFormat::Text), ExportOutcome::Exported);
  // Header (2) + 1; the first item's part 0 only; the heading row between two blank rows.
  EXPECT_THAT(log, ElementsAre("start flags=0 active=1 switches=10000 path=", "header head.bmp",
                               "entry 3 Operator=Ann", "entry 4 Tester=Dorn", "rowheader 6",
                               "name 8 Power Level", "result 8 -10 10 -3.5 dBm 1",
                               "name 9 Power Level", "result 9 -10 10 -3.5 dBm 1",
                               "name 10 Test End", "result 10 -10 10 0.0 dBm 1", "end", "deleted"));
  EXPECT_EQ(init.calls, 1);  // its part 1 never reaches an exporter
  ExpectLinkAtRest();
  // The view hears that the export has stopped before it is asked to repaint.
  EXPECT_THAT(view.calls, ElementsAre("running", "stopped", "invalidate"));
  EXPECT_TRUE(Messages().empty());
}

// The same path is set for each format. Excel and Word get an empty one and still use it up, so it
// can't reach a later text export.
TEST_F(ExportDispatchTest, EachFormatSetsOnlyItsSwitchAndGetsThePathWhenItUsesOne) {
  struct Case {
    ExportFormat format;
    const char* start;
  } cases[] = {{ExportFormat::Text, "start flags=0 active=1 switches=10000 path=/t/r.TXT"},
               {ExportFormat::Xml, "start flags=0 active=1 switches=01000 path=/t/r.TXT"},
               {ExportFormat::Excel, "start flags=0 active=1 switches=00100 path="},
               {ExportFormat::Word, "start flags=0 active=1 switches=00010 path="},
               {ExportFormat::Html, "start flags=0 active=1 switches=00001 path=/t/r.TXT"}};
  for (const Case& c : cases) {
    log.clear();
    app.link->ExportDat = true;  // a switch left from elsewhere does not join in
    app.exportTargetPath = "/t/r.TXT";
    Export(c.format);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), c.start);
    ExpectLinkAtRest();  // one-shot: the target path is gone, whatever the format
  }
}

TEST_F(ExportDispatchTest, FlagsComeFromTheViewMode) {
  // The view mode must be exactly this value, since any further bit would clear the flag.
  app.link->ViewMode = ViewVerdictsOnly;
  Export(ExportFormat::Text);
  EXPECT_EQ(log.front().substr(0, 13), "start flags=1");
}

TEST_F(ExportDispatchTest, SummaryOnlyWritesNoHeadingRow) {
  app.link->ViewMode = ViewSummaryOnly;
  Export(ExportFormat::Text);
  // Results are not shown in summary mode either: only the header entries remain.
  EXPECT_THAT(log, ElementsAre(HasSubstr("start"), "header ", "entry 3 Operator=Ann", "entry 4 Tester=Dorn", "end",
                               "deleted"));
}

// The filter "2" picks the power item, which has two parts and so two rows, and "3" picks the test
// end. "-2" runs from the start up to 2, "3-" from 3 to the end, and "1;3" is a list. "2+" still
// gives the power rows, while "2+3" matches nothing. In the last row the filter "9" matches no
// item, yet the view mode brings the test end in.
TEST_F(ExportDispatchTest, ViewFilterAndAlwaysShownItems) {
  struct Case {
    const char* filter;
    int32_t viewMode;
    std::vector<std::string> names;
  } cases[] = {
      {"", 0, {"name 8 Power Level", "name 9 Power Level", "name 10 Test End"}},
      // Without the first item's two header entries the rows start two earlier.
      {"2", 0, {"name 6 Power Level", "name 7 Power Level"}},
      {"3", 0, {"name 6 Test End"}},
      {"-2", 0, {"name 8 Power Level", "name 9 Power Level"}},
      {"3-", 0, {"name 6 Test End"}},
      {"1;3", 0, {"name 8 Test End"}},
      {"2+", 0, {"name 6 Power Level", "name 7 Power Level"}},
      {"2+3", 0, {}},
      {"9", ViewShowTestEnd, {"name 6 Test End"}},
  };
  for (const Case& c : cases) {
    log.clear();
    kav::CopyText(app.link->ViewFilter, sizeof app.link->ViewFilter, c.filter);
    app.link->ViewMode = c.viewMode;
    Export(ExportFormat::Text);
    std::vector<std::string> names;
    for (const std::string& line : log) {
      // Keeps only the lines that begin with "name ". Header entries, limits and the heading row
      // would blur the comparison.
      if (line.rfind("name ", 0) == 0) names.push_back(line);
    }
    EXPECT_EQ(names, c.names) << "filter '" << c.filter << "'";
  }
}

// An item that is filtered out is not called at all. With ViewShowInit it is called once, since
// the first item still gives only its part 0.
TEST_F(ExportDispatchTest, TheFirstItemObeysTheFilterUnlessAlwaysShown) {
  kav::CopyText(app.link->ViewFilter, sizeof app.link->ViewFilter, "2");
  Export(ExportFormat::Text);
  EXPECT_EQ(init.calls, 0);
  log.clear();
  app.link->ViewMode = ViewShowInit;
  Export(ExportFormat::Text);
  EXPECT_EQ(init.calls, 1);
}

// The first initialisation gives one call, for its part 0. The second one, at the end, is called
// for both of its parts in a text export, which makes 3. XML skips it, which leaves 1.
TEST_F(ExportDispatchTest, XmlLeavesOutLaterInitialisationItems) {
  Add(kInitName, 0, 1);  // a second initialisation at the end
  for (ExportFormat format : {ExportFormat::Text, ExportFormat::Xml}) {
    // Both rounds share the one fake item, so its count has to start again.
    init.calls = 0;
    Export(format);
    EXPECT_EQ(init.calls, format == ExportFormat::Xml ? 1 : 3);
  }
}

// The fonts a view had before an export (the items must see the export's own).
kav::ReportFont screenFont;

// ---- Refusals and failures

TEST_F(ExportDispatchTest, NoItemsExportsNothingAndSaysSo) {
  // The document itself stays and only its contents go, so this is the case of an empty report,
  // not of a missing document.
  app.document->DeleteContents();
  app.exportTargetPath = "/t/r.TXT";
  EXPECT_EQ(Export(ExportFormat::Xml), ExportOutcome::NoReport);
  // The refusal comes before an exporter is made, so no file can be started.
  EXPECT_EQ(created, 0);
  ExpectLinkAtRest();
  EXPECT_THAT(Messages(), ElementsAre("There is no report to export."));
  // A later export of another format exports only that format.
  Add(kPowerName, 1, 1);
  Export(ExportFormat::Text);
  EXPECT_EQ(log.front().substr(0, 30), "start flags=0 active=1 switche");
  // The refused XML export must not have left its own switch on.
  EXPECT_THAT(log.front(), HasSubstr("switches=10000"));
}

// A pending stop or pause still counts as running, because the items may still be changing. Only
// once the run is paused, idle or failed at its start may the menu export. Autosave is the
// exception.
TEST_F(ExportDispatchTest, MenuExportWaitsForTheRunToRest) {
  struct Case {
    int runMode;
    ExportCaller caller;
    ExportOutcome outcome;
  } cases[] = {
      {RunModeRunning, ExportCaller::Menu, ExportOutcome::RefusedDuringRun},
      {RunModeSingleStep, ExportCaller::Menu, ExportOutcome::RefusedDuringRun},
      {RunModeStopRequested, ExportCaller::Menu, ExportOutcome::RefusedDuringRun},
      {RunModePauseRequested, ExportCaller::Menu, ExportOutcome::RefusedDuringRun},
      {RunModePaused, ExportCaller::Menu, ExportOutcome::Exported},
      {RunModeIdle, ExportCaller::Menu, ExportOutcome::Exported},
      {RunModeInitFailed, ExportCaller::Menu, ExportOutcome::Exported},
      // The autosave runs while the sequencer waits for it.
      {RunModeRunning, ExportCaller::Autosave, ExportOutcome::Exported},
  };
  for (const Case& c : cases) {
    created = 0;
    host.ClearLog();
    app.runMode = c.runMode;
    EXPECT_EQ(Export(ExportFormat::Text, c.caller), c.outcome) << c.runMode;
    const bool refused = c.outcome == ExportOutcome::RefusedDuringRun;
    // A refusal must come before the exporter is created, and the operator gets exactly one
    // message.
    EXPECT_EQ(created, refused ? 0 : 1);
    EXPECT_EQ(Messages().size(), refused ? 1u : 0u);
  }
}

// The power item throws at its second part, so its first row stays and the second is missing. The
// test end follows directly and moves up from row 10 to row 9. The export as a whole still counts
// as successful.
TEST_F(ExportDispatchTest, AnItemThatThrowsEndsOnlyItsOwnParts) {
  power.throwAtPart = 1;
  EXPECT_EQ(Export(ExportFormat::Text), ExportOutcome::Exported);
  EXPECT_THAT(log, ElementsAre(HasSubstr("start"), "header ", "entry 3 Operator=Ann", "entry 4 Tester=Dorn",
                               "rowheader 6", "name 8 Power Level", "result 8 -10 10 -3.5 dBm 1", "name 9 Test End",
                               "result 9 -10 10 0.0 dBm 1", "end", "deleted"));
  ExpectLinkAtRest();
}

TEST_F(ExportDispatchTest, AnExporterThatThrowsAbandonsTheExportCleanly) {
  // The screen surface is set beforehand so that the test can see it put back after the exception
  // too.
  kav::RecordingSurface screen;
  app.link->Canvas.ReportDC = &screen;
  app.exportTargetPath = "/t/r.TXT";
  ExportOptions options;
  options.view = &view;
  // With true, the recorder's exporter throws.
  options.createExporter = Recorder(true);
  EXPECT_EQ(kav::ui::ExportReport(app, ExportFormat::Text, options), ExportOutcome::Failed);
  // The exporter is destroyed even though "end" was never called.
  EXPECT_EQ(log.back(), "deleted");
  EXPECT_EQ(std::count(log.begin(), log.end(), "end"), 0);  // a partial report is not written
  ExpectLinkAtRest();
  EXPECT_EQ(app.link->Canvas.ReportDC, &screen);
  EXPECT_THAT(view.calls, ElementsAre("running", "stopped", "invalidate"));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_THAT(Messages()[0], HasSubstr("exporter failed"));
}

// The filter matches no item, so the exporter gets its header but no result. It is still finished
// in the normal way, and the operator is told why the report is empty.
TEST_F(ExportDispatchTest, AnExportThatGetsNoLineSaysSo) {
  kav::CopyText(app.link->ViewFilter, sizeof app.link->ViewFilter, "7");
  EXPECT_EQ(Export(ExportFormat::Text), ExportOutcome::NoLines);
  EXPECT_EQ(std::count(log.begin(), log.end(), "end"), 1);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_THAT(Messages()[0], HasSubstr("no report lines"));
}

// An item that never reports its last part would loop for ever. The walk stops after 0xFFFF =
// 65535 calls and goes on with the next item, so the test end is still exported.
TEST_F(ExportDispatchTest, AnItemWithoutLastPartIsCut) {
  power.neverEnds = true;
  EXPECT_EQ(Export(ExportFormat::Text), ExportOutcome::Exported);
  EXPECT_EQ(power.calls, 0xFFFF);
  EXPECT_EQ(end.calls, 1);
}

TEST_F(ExportDispatchTest, TheViewsCanvasComesBack) {
  kav::RecordingSurface screen;
  kav::ReportFont& font = screenFont;
  ReportCanvas& c = app.link->Canvas;
  c.ReportDC = &screen;
  // Each font slot gets the screen font, so a slot that the export failed to replace or to restore
  // would show.
  for (auto& f : c.Fonts) f = &font;
  c.LineHeight = 33;
  c.CurrentLine = 77;
  c.PartLines = {1, 2, 3};
  // The items see a prepared measuring canvas, not the screen.
  class Peek : public FakeItem {
  public:
    using FakeItem::FakeItem;
    // Notes what the canvas looks like during the export and then lets the fake item write its row
    // as usual.
    bool DisplayResult(void* link, void* p, void* m, int part) override {
      auto& l = *static_cast<SubModuleLink*>(link);
      dc = l.Canvas.ReportDC;
      lineHeight = l.Canvas.LineHeight;
      fonts = l.Canvas.Fonts[7] != nullptr && l.Canvas.Fonts[7] != &screenFont;
      // Measures through the export's surface. The check that the screen recorded no calls then
      // proves that the two are separate.
      l.Canvas.ReportDC->GetTextExtent("measured");
      return FakeItem::DisplayResult(link, p, m, part);
    }
    // Kept only to compare addresses after the export. The surface itself must not be used then,
    // since it belongs to the export.
    const kav::ReportSurface* dc = nullptr;
    int lineHeight = 0;
    bool fonts = false;
  } peek("Peek", FakeItem::Kind::Results, 1);
  Register(&peek);
  Add("Peek", 1, 1);
  Export(ExportFormat::Text);
  EXPECT_NE(peek.dc, nullptr);
  EXPECT_NE(peek.dc, &screen);
  EXPECT_EQ(peek.lineHeight, 21);   // 50 lines on an 11-inch page at 96 dpi
  EXPECT_TRUE(peek.fonts);
  EXPECT_TRUE(screen.Calls().empty());
  EXPECT_EQ(c.ReportDC, &screen);
  EXPECT_EQ(c.Fonts[0], &font);
  EXPECT_EQ(c.LineHeight, 33);
  EXPECT_EQ(c.CurrentLine, 77);
  EXPECT_EQ(c.PartLines, (std::vector<uint16_t>{1, 2, 3}));
}

TEST_F(ExportDispatchTest, TheViewsLayoutKnowsAnExportRuns) {
  kav::ui::ReportLayout layout(app);
  layout.zoomPercent = 150;
  bool runningSeen = false;
  ExportOptions options;
  options.layout = &layout;
  // Wraps the recorder so that the layout's state is read at the moment the exporter is created,
  // which lies inside the export.
  options.createExporter = [&, recorder = Recorder()](ExportFormat format) {
    runningSeen = layout.exportRunning && layout.ExportInProgress();
    return recorder(format);
  };
  EXPECT_EQ(kav::ui::ExportReport(app, ExportFormat::Html, options), ExportOutcome::Exported);
  EXPECT_TRUE(runningSeen);
  EXPECT_FALSE(layout.exportRunning);
  // The operator's zoom must survive an export that uses the view's own layout.
  EXPECT_EQ(layout.zoomPercent, 150);
  EXPECT_THAT(log, ::testing::Contains("rowheader 6"));
  ExpectLinkAtRest();
}

// The return value tells the caller whether the command was an export command. For any other it is
// false and no exporter is created.
TEST_F(ExportDispatchTest, OnlyExportCommandsAreHandled) {
  ExportOptions options;
  options.createExporter = Recorder();
  EXPECT_FALSE(kav::ui::OnExportCommand(app, 57608, options));
  EXPECT_EQ(created, 0);
  EXPECT_TRUE(kav::ui::OnExportCommand(app, kav::ui::ID_EXPORT_HTML, options));
  EXPECT_THAT(log.front(), HasSubstr("switches=00001"));
}

// ---- The real file exporters

TEST_F(ExportDispatchTest, FileExportersWriteTheTargetPathOnce) {
  struct Case {
    ExportFormat format;
    const char* file;
    const char* expected;
  } cases[] = {{ExportFormat::Text, "r.TXT", "Power Level cond"},
               {ExportFormat::Xml, "r.XML", "Power"},
               {ExportFormat::Html, "r.HTML", "Power Level"}};
  for (const Case& c : cases) {
    const std::string path = kav::JoinPath(dir, c.file);
    app.exportTargetPath = path;
    // No createExporter is set, so the real exporters write the files.
    ExportOptions options;
    options.caller = ExportCaller::Autosave;
    EXPECT_EQ(kav::ui::ExportReport(app, c.format, options), ExportOutcome::Exported);
    const std::string text = Read(path);
    EXPECT_THAT(text, HasSubstr(c.expected)) << c.file;
    EXPECT_THAT(text, HasSubstr("Operator")) << c.file;
    ExpectLinkAtRest();
  }
  EXPECT_EQ(SaveDialogs(), 0);
  EXPECT_TRUE(Messages().empty());
  // After the autosave's export the menu command asks for the file again.
  host.QueueSaveFileName("");
  kav::ui::OnExportCommand(app, kav::ui::ID_EXPORT_FILE);
  EXPECT_EQ(SaveDialogs(), 1);
}

TEST_F(ExportDispatchTest, TextExportRowsAndVerdicts) {
  const std::string path = kav::JoinPath(dir, "rows.txt");
  app.exportTargetPath = path;
  ASSERT_EQ(kav::ui::ExportReport(app, ExportFormat::Text), ExportOutcome::Exported);
  std::vector<std::string> lines;
  std::string text = Read(path), line;
  for (char ch : text) {
    // Splits at the line feed and drops the carriage return, so the lines can be compared without
    // their ends.
    if (ch == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (ch != '\r') {
      line += ch;
    }
  }
  // The checks below read up to lines[10]. The index of a line equals the row number the recording
  // exporter sees: entry 3, heading 6, results 8 and 10.
  ASSERT_GE(lines.size(), 11u);
  EXPECT_EQ(lines[0], "Measurement Report");
  EXPECT_EQ(lines[3], "Operator\tAnn\t\t\t\t\t");
  EXPECT_THAT(lines[6], HasSubstr("Lower Limit"));
  // Name and condition share the first column, and the values get two decimals, so -3.5 is written
  // as "-3.50".
  EXPECT_EQ(lines[8], "Power Level cond\t-10.00\t10.00\t-3.50\tdBm\tPassed\t");
  EXPECT_EQ(lines[10], "Test End cond\t-10.00\t10.00\t0.00\tdBm\tPassed\t");
}

TEST_F(ExportDispatchTest, AWriteFailureReachesTheMainWindow) {
  // The folder "missing" does not exist, so the file can't be opened for writing.
  app.exportTargetPath = kav::JoinPath(dir, "missing/r.TXT");
  kav::ui::ExportReport(app, ExportFormat::Text);
  int errors = 0;
  // The failure arrives as a message posted to the main window. There must be exactly one, or the
  // operator would be told twice.
  for (const auto& r : port.Log()) errors += r.message == kav::UM_EXPORT_WRITE_ERROR ? 1 : 0;
  EXPECT_EQ(errors, 1);
  ExpectLinkAtRest();
}

}  // namespace
