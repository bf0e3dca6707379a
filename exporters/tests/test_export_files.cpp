// Tests of how the text, HTML and XML exporters reach their file: the save dialog, atomic writes, write errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ExportFile.h"
#include "ExportHTML.h"
#include "ExportTestSupport.h"
#include "ExportXML.h"
#include "ReportScript.h"

namespace {

using kav::test::ExportTest;

// One row per exporter, so the tests below hold the three formats to the same rules. The filter
// and the proposed name are compared literally with what the dialog logged, and the extension is
// what a name typed without one must end up with.
struct Exporter {
  const char* name;
  std::function<std::unique_ptr<ExportData>()> make;
  const char* filter;
  const char* proposed;
  const char* extension;
};

// The order counts: the language test pairs its German filters with these rows by index.
const Exporter kExporters[] = {
    {"text", [] { return std::make_unique<ExportFile>(); }, "Export Text Files (*.txt)||", "*.TXT", ".TXT"},
    {"HTML", [] { return std::make_unique<ExportHTML>(); }, "Export HTML Files (*.htm)||", "*.HTM", ".HTM"},
    {"XML", [] { return std::make_unique<ExportXML>(); }, "Export XML Files (*.xml)||", "*.XML", ".XML"},
};

class ExportFilesTest : public ExportTest {
protected:
  // The files of the folder that are not the text exporter's settings.
  std::vector<std::string> Exports() const {
    std::vector<std::string> names;
    for (const auto& name : folder_.Files())
      if (name != "DatReport.INI") names.push_back(name);
    return names;
  }
};

TEST_F(ExportFilesTest, CancelledSaveDialogWritesNothing) {
  for (const Exporter& x : kExporters) {
    SCOPED_TRACE(x.name);
    // The logs outlive one pass of the loop. Left uncleared, the HTML pass would find two dialogs
    // where exactly one is expected.
    dialogs_.ClearLog();
    port_.ClearLog();
    {
      // The exporter is destroyed at the end of this block, so the checks after it also cover
      // whatever its destructor does.
      auto e = x.make();
      kav::test::PlayReportScript(*e, 0);  // ExportPath empty: the dialog asks, nobody chooses
      EXPECT_TRUE(e->ExportPath.empty());
    }
    EXPECT_TRUE(Exports().empty());
    EXPECT_EQ(Sent(kav::UM_EXPORT_WRITE_ERROR), 0);
    const auto shown = dialogs_.Log();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "save");
    EXPECT_EQ(shown[0].text, x.filter);
    EXPECT_EQ(shown[0].caption, x.proposed);
    EXPECT_EQ(shown[0].result, kav::IDCANCEL);
  }
}

TEST_F(ExportFilesTest, SaveDialogFiltersComeInTheProgramsLanguage) {
  kav::SetLanguage(kav::LangGerman);
  const char* filters[] = {"Export Textdatei (*.txt)||", "Export HTML Datei (*.htm)||", "Export XML Datei (*.xml)||"};
  for (size_t i = 0; i < std::size(kExporters); ++i) {
    dialogs_.ClearLog();
    auto e = kExporters[i].make();
    // Ending an export that was never started and has no path is enough to bring up the dialog, so
    // no report needs to be played here.
    e->ExportEnd();
    ASSERT_EQ(dialogs_.Log().size(), 1u);
    EXPECT_EQ(dialogs_.Log()[0].text, filters[i]);
  }
}

TEST_F(ExportFilesTest, SaveDialogCreatesANewFile) {
  for (const Exporter& x : kExporters) {
    SCOPED_TRACE(x.name);
    const std::string chosen = folder_.File(std::string("new_") + x.name + x.extension);
    ASSERT_FALSE(kav::FileExists(chosen));
    // The answer has to be queued before the report is played, because the dialog is answered
    // during that call.
    dialogs_.QueueSaveFileName(chosen);
    auto e = x.make();
    kav::test::PlayReportScript(*e, 0);
    EXPECT_TRUE(kav::FileExists(chosen));
    EXPECT_TRUE(e->ExportPath.empty());
    // A name typed without extension gets the default one.
    dialogs_.QueueSaveFileName(folder_.File(std::string("typed_") + x.name));
    auto f = x.make();
    f->ExportEnd();
    EXPECT_TRUE(kav::FileExists(folder_.File(std::string("typed_") + x.name + x.extension)));
  }
  EXPECT_EQ(Sent(kav::UM_EXPORT_WRITE_ERROR), 0);
}

TEST_F(ExportFilesTest, AnExportReplacesTheOldFileWhole) {
  for (const Exporter& x : kExporters) {
    SCOPED_TRACE(x.name);
    const std::string path = folder_.File(std::string("old_") + x.name);
    // The old file is made far longer than the report, so overwriting it in place without cutting
    // it would leave a tail of x behind.
    ASSERT_TRUE(kav::WriteFileAtomic(path, std::string(100000, 'x')));
    auto e = x.make();
    e->ExportPath = path;
    kav::test::PlayReportScript(*e, 0);
    const std::string text = Read(path);
    // Looks for 21 x in a row, since a single x may well occur in a genuine report.
    EXPECT_EQ(text.find('x' + std::string(20, 'x')), std::string::npos);
    EXPECT_LT(text.size(), 100000u);
  }
}

TEST_F(ExportFilesTest, FailedWriteIsReportedOnceAndKeepsTheOldFile) {
  // Two different causes of failure: the parent folder does not exist, or the target name is
  // already a directory.
  struct Target {
    const char* what;
    std::string path;
  } targets[] = {
      {"folder missing", folder_.File("missing/report.out")},
      {"a folder in the way", folder_.Path()},
  };
  for (const Exporter& x : kExporters) {
    for (const Target& t : targets) {
      SCOPED_TRACE(std::string(x.name) + ": " + t.what);
      port_.ClearLog();
      auto e = x.make();
      e->ExportPath = t.path;
      kav::test::PlayReportScript(*e, 0);
      EXPECT_EQ(Sent(kav::UM_EXPORT_WRITE_ERROR), 1);
      // The path is cleared after a failure just as after a success, so the exporter does not keep
      // the bad target.
      EXPECT_TRUE(e->ExportPath.empty());
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder_.Path()));
  EXPECT_FALSE(std::filesystem::exists(folder_.File("missing")));
}

TEST(SaveFileDialog, WithoutAHostNothingIsChosen) {
  // The host is global and this test has no fixture to restore it, so the old one is put back by
  // hand for the tests that follow.
  kav::DialogHost* old = kav::GetDialogHost();
  kav::SetDialogHost(nullptr);
  EXPECT_EQ(kav::SaveFileDialog("Export Text Files (*.txt)||", "TXT", "*.TXT"), "");
  kav::SetDialogHost(old);
}

TEST(SaveFileDialog, DefaultExtensionOnlyForNamesWithoutOne) {
  kav::ScriptedDialogHost host;
  kav::DialogHost* old = kav::GetDialogHost();
  kav::SetDialogHost(&host);
  // A dot counts as an extension only in the last path component: "/tmp/dir.d/report" still gets
  // ".TXT", and a backslash separates folders as a slash does. An empty answer stays empty instead
  // of turning into ".TXT".
  struct Case {
    const char* chosen;
    const char* result;
  } cases[] = {
      {"/tmp/report", "/tmp/report.TXT"},
      {"/tmp/report.csv", "/tmp/report.csv"},
      {"/tmp/dir.d/report", "/tmp/dir.d/report.TXT"},
      {"C:\\dir.d\\report", "C:\\dir.d\\report.TXT"},
      {"", ""},
  };
  for (const Case& c : cases) {
    host.QueueSaveFileName(c.chosen);
    EXPECT_EQ(kav::SaveFileDialog("f", "TXT", "*.TXT"), c.result) << c.chosen;
  }
  // A host that has no file dialogs of its own cancels.
  struct Bare : kav::DialogHost {
    // Both overrides return IDOK, so the empty name expected below cannot come from them; it comes
    // from what DialogHost does by default for saving.
    int MessageBox(const std::string&, const std::string&, unsigned) override { return kav::IDOK; }
    int RunModal(kav::dlg::DialogSession&) override { return kav::IDOK; }
  } bare;
  kav::SetDialogHost(&bare);
  EXPECT_EQ(kav::SaveFileDialog("f", "TXT", "*.TXT"), "");
  kav::SetDialogHost(old);
}

}  // namespace
