// Tests of the Qt dialog host: message boxes and the Save As dialog, called from worker threads, file filters and the page set-up.
#include "kav/qt/QtDialogHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QListView>
#include <QTreeView>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "QtTestSupport.h"
#include "kav/Module.h"
#include "kav/qt/QtLanguage.h"

namespace {

using kav::QtDialogHost;

// One row of the message box table: `type` goes in, `press` is the button the script clicks, and
// `buttons`, `expected` and `icon` are what must come out. YesNoNo, for instance, shows Yes and
// No, has No clicked and expects IDNO without an icon.
struct BoxCase {
  const char* name;
  unsigned type;
  std::vector<QMessageBox::StandardButton> buttons;  // in the order shown
  // Has to be one of `buttons`: the script clicks what `box->button()` returns, and that is null
  // for a button the box does not have.
  QMessageBox::StandardButton press;
  int expected;
  QMessageBox::Icon icon;
};

// GoogleTest finds this by the argument's type, so it stays in the namespace of BoxCase. Without
// it a failing row would be printed as raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class QtMessageBoxTest : public ::testing::TestWithParam<BoxCase> {};

// Every box is asked for from a worker thread, as the sequencer does; it must appear on
// the UI thread, show the type's buttons, and answer with the pressed button's id.
TEST_P(QtMessageBoxTest, ShowsTheTypesButtonsAndAnswersThePressedOne) {
  const BoxCase& c = GetParam();
  QtDialogHost host;
  QThread* const uiThread = QThread::currentThread();
  std::vector<QMessageBox::StandardButton> shown;
  QString text, title;
  QThread* boxThread = nullptr;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Set up before the call, because RunOnWorker returns only once the box has been answered. The
  // script copies what it sees into locals, so the checks further down need no box.
  kavtest::WhenModal<QMessageBox>([&](QMessageBox* box) {
    boxThread = box->thread();
    text = box->text();
    title = box->windowTitle();
    icon = box->icon();
    for (QAbstractButton* b : box->buttons()) shown.push_back(box->standardButton(b));
    // Comes last in the script: the click closes the box and lets the worker's call return.
    box->button(c.press)->click();
  });
  int answer = 0;
  // The bytes are single Windows-1252 characters: FC is ü, DF is ß and 80 is the euro sign. The
  // last one tells this code page from Latin-1, where 80 is a control character. `answer` is
  // written on the worker and read only after RunOnWorker has joined it, so it needs no lock.
  kavtest::RunOnWorker([&] { answer = host.MessageBox("Gr\xFC\xDF <b>e</b>", "Caption \x80", c.type); });
  EXPECT_EQ(answer, c.expected);
  EXPECT_EQ(boxThread, uiThread);
  // Both lists are sorted because the order of the buttons depends on the platform's style. A
  // missing, extra or repeated button still makes them differ.
  std::sort(shown.begin(), shown.end());
  std::vector<QMessageBox::StandardButton> expected = c.buttons;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(text, QString::fromUtf8("Gr\xC3\xBC\xC3\x9F <b>e</b>"));  // Windows-1252, shown as plain text
  EXPECT_EQ(title, QString::fromUtf8("Caption \xE2\x82\xAC"));
  EXPECT_EQ(icon, c.icon);
}

// Each row's name ends the name of its test, as in
// Types/QtMessageBoxTest.ShowsTheTypesButtonsAndAnswersThePressedOne/YesNoNo. GoogleTest therefore
// needs the names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Types, QtMessageBoxTest,
    ::testing::Values(
        BoxCase{"Ok", kav::MB_OK, {QMessageBox::Ok}, QMessageBox::Ok, kav::IDOK, QMessageBox::NoIcon},
        BoxCase{"OkCancelCancel", kav::MB_OKCANCEL | kav::MB_ICONQUESTION, {QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Cancel,
                kav::IDCANCEL, QMessageBox::Question},
        BoxCase{"YesNoYes", kav::MB_YESNO | kav::MB_ICONEXCLAMATION, {QMessageBox::Yes, QMessageBox::No}, QMessageBox::Yes,
                kav::IDYES, QMessageBox::Warning},
        BoxCase{"YesNoNo", kav::MB_YESNO, {QMessageBox::Yes, QMessageBox::No}, QMessageBox::No, kav::IDNO, QMessageBox::NoIcon},
        BoxCase{"YesNoCancelCancel", kav::MB_YESNOCANCEL | kav::MB_ICONINFORMATION,
                {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
                QMessageBox::Cancel,
                kav::IDCANCEL,
                QMessageBox::Information},
        BoxCase{"RetryCancelRetry", kav::MB_RETRYCANCEL | kav::MB_ICONSTOP, {QMessageBox::Retry, QMessageBox::Cancel}, QMessageBox::Retry,
                kav::IDRETRY, QMessageBox::Critical},
        BoxCase{"AbortRetryIgnoreIgnore", kav::MB_ABORTRETRYIGNORE,
                {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore},
                QMessageBox::Ignore,
                kav::IDIGNORE,
                QMessageBox::NoIcon},
        BoxCase{"AbortRetryIgnoreAbort", kav::MB_ABORTRETRYIGNORE,
                {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore},
                QMessageBox::Abort,
                kav::IDABORT,
                QMessageBox::NoIcon}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// Calls the host on the user-interface thread itself, without a worker. The script still runs,
// since the watch posts its look to the event loop that the open box keeps going.
TEST(QtMessageBoxDirectTest, EscapeOnTheUiThreadAnswersCancelAndTheSecondButtonCanBeTheDefault) {
  QtDialogHost host;
  QAbstractButton* defaultButton = nullptr;
  kavtest::WhenModal<QMessageBox>([&](QMessageBox* box) {
    defaultButton = box->defaultButton();
    EXPECT_EQ(box->standardButton(defaultButton), QMessageBox::No);
    // No button is clicked here: Qt itself maps Escape to the box's Cancel button, although No is
    // the default.
    QTest::keyClick(box, Qt::Key_Escape);
  });
  // With 0x100 added to the type, the default moves to No, the second of Yes, No and Cancel.
  EXPECT_EQ(host.MessageBox("Continue?", "Kavro", kav::MB_YESNOCANCEL | 0x100u), kav::IDCANCEL);
  // Shows that the script ran and found a default button. The pointer is only compared with null,
  // as the box that owned the button may be gone by now.
  EXPECT_NE(defaultButton, nullptr);
}

// `filter` holds raw Windows-1252 bytes, as the row with E4 for ä shows; `expected` is the list of
// name filters Qt is to get.
struct FilterCase {
  std::string filter;
  QStringList expected;
};

TEST(QtNameFiltersTest, ConvertsTheSystemsFilterText) {
  // The text is pairs of description and patterns, split by single bars. "Reports|*.mrp;*.xml||"
  // becomes "Reports (*.mrp *.xml)": the semicolon turns into a space and the patterns go into
  // brackets. Patterns the description already shows are not repeated, but different ones are
  // added, as for Sheets. A description without patterns gets (*), a bare pattern stays as it is,
  // and a text without any entry gives All Files.
  const std::vector<FilterCase> cases = {
      {"Export Text Files (*.txt)||", {"Export Text Files (*.txt)"}},
      {"Text (*.txt)|*.txt|All Files (*.*)|*.*||", {"Text (*.txt)", "All Files (*.*)"}},
      {"Reports|*.mrp;*.xml||", {"Reports (*.mrp *.xml)"}},
      {"Sheets (*.xls)|*.xlsx||", {"Sheets (*.xls) (*.xlsx)"}},
      {"*.csv", {"*.csv"}},
      {"Plain text||", {"Plain text (*)"}},
      {"Dat\xE4ien (*.dat)||", {QString::fromUtf8("Dat\xC3\xA4ien (*.dat)")}},
      {"", {"All Files (*)"}},
      {"||", {"All Files (*)"}},
  };
  // The loop goes on after a mismatch, so the filter text is printed to tell which row failed.
  for (const FilterCase& c : cases) EXPECT_EQ(kav::QtNameFilters(c.filter), c.expected) << c.filter;
}

// What the page set-up chose reaches the printer, and reads back as chosen.
TEST(QtPageSetupTest, TheChosenLayoutReachesThePrinter) {
  struct Case {
    const char* name;
    // The paper is given upright even for landscape: Letter stays 215.9 by 279.4 with the flag
    // set, and has to read back that way, not with its sides swapped.
    kav::PageSetup page;
    QPageSize::PageSizeId size;
  } cases[] = {
      {"A4 portrait", {210, 297, false, 20, 15, 20, 15}, QPageSize::A4},
      {"Letter landscape", {215.9, 279.4, true, 12.7, 12.7, 12.7, 12.7}, QPageSize::Letter},
      {"custom paper", {100, 150, false, 5, 5, 5, 5}, QPageSize::Custom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QPrinter printer(QPrinter::HighResolution);
    // PDF output keeps the test independent of the printers installed on the machine and of their
    // paper sizes and margins.
    printer.setOutputFormat(QPrinter::PdfFormat);
    kav::ApplyPageSetup(c.page, printer);
    // Known sizes must be recognised from their millimetres, while 100 by 150 must stay custom and
    // not snap to a similar standard size.
    EXPECT_EQ(printer.pageLayout().pageSize().id(), c.size);
    const kav::PageSetup back = kav::FromPageLayout(printer.pageLayout());
    // Qt describes paper sizes in whole points of about 0.35 mm, so a size may come back slightly
    // off; half a millimetre allows for that.
    EXPECT_NEAR(back.paperWidthMm, c.page.paperWidthMm, 0.5);
    EXPECT_NEAR(back.paperHeightMm, c.page.paperHeightMm, 0.5);
    EXPECT_EQ(back.landscape, c.page.landscape);
    EXPECT_NEAR(back.marginLeftMm, c.page.marginLeftMm, 0.1);
    EXPECT_NEAR(back.marginTopMm, c.page.marginTopMm, 0.1);
    EXPECT_NEAR(back.marginRightMm, c.page.marginRightMm, 0.1);
    EXPECT_NEAR(back.marginBottomMm, c.page.marginBottomMm, 0.1);
  }
  // Nothing chosen yet: the printer keeps its own page.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  // Taken before the call, to have something to compare with. A default-constructed PageSetup
  // means that nothing was chosen and must leave this layout alone.
  const QPageLayout own = printer.pageLayout();
  kav::ApplyPageSetup(kav::PageSetup{}, printer);
  EXPECT_TRUE(printer.pageLayout().isEquivalentTo(own));
}

// A page left at the printer's default is printed with half-inch margins (the printer's own may lie on the paper's
// edge), and the page set-up offers those; margins the operator chose stay as chosen.
TEST(QtPageSetupTest, ThePrinterDefaultPageGetsHalfInchMargins) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  kav::ApplyDefaultMargins(printer);
  // Asked for in millimetres whatever unit the layout uses: half an inch is 25.4 / 2 = 12.7 mm.
  const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Millimeter);
  EXPECT_NEAR(margins.left(), 12.7, 0.05);
  EXPECT_NEAR(margins.top(), 12.7, 0.05);
  EXPECT_NEAR(margins.right(), 12.7, 0.05);
  EXPECT_NEAR(margins.bottom(), 12.7, 0.05);

  kav::QtDialogHost host;
  const kav::PageSetup chosen{210, 297, false, 20, 15, 20, 15};
  for (const kav::PageSetup& start : {kav::PageSetup{}, chosen}) {
    // Accepts the dialog untouched, so the page that comes back is exactly what the dialog
    // offered. A script acts once, hence a new one for each start.
    kavtest::WhenModal<QPageSetupDialog>([](QPageSetupDialog* dialog) { dialog->accept(); });
    kav::PageSetup page = start;
    ASSERT_TRUE(host.PageSetupDialog(page));
    // One value serves left and right, another top and bottom, because `chosen` has equal margins
    // on opposite sides.
    const double left = start.IsPrinterDefault() ? 12.7 : chosen.marginLeftMm;
    const double top = start.IsPrinterDefault() ? 12.7 : chosen.marginTopMm;
    EXPECT_NEAR(page.marginLeftMm, left, 0.1);
    EXPECT_NEAR(page.marginTopMm, top, 0.1);
    EXPECT_NEAR(page.marginRightMm, left, 0.1);
    EXPECT_NEAR(page.marginBottomMm, top, 0.1);
  }
}

// Gives each test its own empty folder and host. Members are destroyed in reverse order, so the
// host goes before the folder is removed.
class QtSaveFileTest : public ::testing::Test {
protected:
  QTemporaryDir dir_;
  QtDialogHost host_;
};

TEST_F(QtSaveFileTest, ChoosesANewFileFromAWorkerAndAddsTheDefaultExtension) {
  ASSERT_TRUE(dir_.isValid());
  QStringList filters;
  QString suffix;
  // Has no extension on purpose: the dialog's default suffix must turn "report" into "report.txt".
  const QString target = dir_.filePath("report");
  kavtest::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    filters = dialog->nameFilters();
    suffix = dialog->defaultSuffix();
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    dialog->selectFile(target);
    // QFileDialog makes accept() protected while QDialog has it public, hence the cast. The call
    // is virtual, so the file dialog's own handling still runs.
    static_cast<QDialog*>(dialog)->accept();
  });
  std::string path;
  kavtest::RunOnWorker([&] { path = host_.SaveFileName("Export Text Files (*.txt)||", "txt", "*.TXT"); });
  EXPECT_EQ(filters, QStringList{"Export Text Files (*.txt)"});
  EXPECT_EQ(suffix, QString("txt"));
  EXPECT_EQ(path, (target + ".txt").toStdString());
  // Choosing a name must not create the file; the host only returns the path.
  EXPECT_FALSE(QFileInfo::exists(target + ".txt"));
}

// An empty path is how the caller learns of a cancel, so the default extension must not be added
// to it.
TEST_F(QtSaveFileTest, CancelAnswersEmpty) {
  kavtest::WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(host_.SaveFileName("Export XML Files (*.xml)||", "xml", "*.XML"), "");
}

// A folder that is not there cannot take the file: the operator is told and chooses again.
TEST_F(QtSaveFileTest, AMissingFolderIsRefusedAndTheDialogStaysOpen) {
  ASSERT_TRUE(dir_.isValid());
  QString told;
  int opened = 0;
  // The three scripts are nested in the order the windows open: file dialog, message box, file
  // dialog again. Each is set up before the step that opens its window, otherwise nobody would
  // answer that window until the safety net.
  kavtest::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    ++opened;
    kavtest::WhenModal<QMessageBox>([&](QMessageBox* box) {
      told = box->text();
      kavtest::WhenModal<QFileDialog>([&](QFileDialog* again) {
        ++opened;
        again->reject();
      });
      box->button(QMessageBox::Ok)->click();
    });
    dialog->selectFile(dir_.filePath("missing/report.txt"));
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(host_.SaveFileName("Export Text Files (*.txt)||", "txt", ""), "");
  // Two openings prove that the refusal led back to the dialog; the empty path alone would also
  // come from a plain cancel.
  EXPECT_EQ(opened, 2);
  EXPECT_TRUE(told.contains("missing")) << told.toStdString();
}

// Qt's own texts in the host's windows (standard buttons, the file dialog's title and buttons)
// speak the program's language, from the first window on and back again; the file dialog is
// Qt's own, which that language reaches (a desktop's native one would follow the desktop).
TEST(QtDialogHostLanguageTest, QtsOwnTextsSpeakTheProgramsLanguage) {
  // Without this file Qt has no German texts to show, and the German row would fail for a reason
  // outside the host.
  if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"))
    GTEST_SKIP() << "Qt's German translation is not installed (scripts/install-deps installs it)";
  struct Case {
    int language;
    const char* saveTitle;
    const char* cancel;
    const char* yes;
    const char* no;
  } cases[] = {{kav::LangGerman, "Speichern unter", "Abbrechen", "&Ja", "&Nein"},
               {kav::LangEnglish, "Save As", "Cancel", "&Yes", "&No"}};
  // German comes first and English second, so the second turn also proves that the German texts
  // are taken away again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    kav::SetLanguage(c.language);
    // Created after the language is set, so its very first window must already speak it.
    QtDialogHost host;
    QString title;
    QStringList buttons;
    bool qtsOwn = false;
    kavtest::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
      title = dialog->windowTitle();
      qtsOwn = dialog->testOption(QFileDialog::DontUseNativeDialog);
      // The buttons can be found as child widgets only because the dialog is Qt's own; a native
      // one has no such children.
      for (const QPushButton* b : dialog->findChildren<QPushButton*>()) buttons << b->text();
      dialog->reject();
    });
    kavtest::RunOnWorker([&] { host.SaveFileName("Export Text Files (*.txt)||", "txt", "*.TXT"); });
    EXPECT_EQ(title, QString(c.saveTitle));
    EXPECT_TRUE(qtsOwn);
    EXPECT_TRUE(buttons.contains(c.cancel)) << buttons.join(", ").toStdString();

    QStringList answers;
    kavtest::WhenModal<QMessageBox>([&](QMessageBox* box) {
      // The ampersand in the expected texts marks the shortcut letter and is part of what text()
      // returns.
      answers << box->button(QMessageBox::Yes)->text() << box->button(QMessageBox::No)->text();
      box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(host.MessageBox("Continue?", "Kavro", kav::MB_YESNO), kav::IDNO);
    EXPECT_EQ(answers, (QStringList{c.yes, c.no}));
  }
  // The language belongs to the whole program, not to a host, so English is put back for the tests
  // that follow.
  kav::SetLanguage(kav::LangEnglish);
  EXPECT_TRUE(kav::FollowProgramLanguage());
}

// Qt's windows write dates in the program's language: the file dialog's list says "Dez." in German, "Dec" in English.
TEST(QtDialogHostLanguageTest, QtsLocaleFollowsTheProgramsLanguage) {
  const QDate date(2026, 12, 18);
  kav::SetLanguage(kav::LangGerman);
  kav::FollowProgramLanguage();
  // QLocale() without arguments is the program-wide default, which widgets use unless given
  // another, so checking it covers Qt's windows.
  EXPECT_EQ(QLocale().language(), QLocale::German);
  EXPECT_EQ(QLocale().toString(date, QStringLiteral("d MMM")), QStringLiteral("18 Dez."));
  kav::SetLanguage(kav::LangEnglish);
  kav::FollowProgramLanguage();
  EXPECT_EQ(QLocale().language(), QLocale::English);
  EXPECT_EQ(QLocale().toString(date, QStringLiteral("d MMM")), QStringLiteral("18 Dec"));
}

// The file dialog's list as the operator reads it in both languages: the date and the size in the program's
// language, every heading and what its column shows whole and in sight, the places beside the list whole.
TEST(QtDialogHostLanguageTest, TheFileListIsReadWholeInTheProgramsLanguage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The long name makes the first column need much room, which puts the width checks to the test;
  // the short one is the row whose texts are read.
  for (const char* name : {"P_262-07-0123456789.MRP", "F_00000002.MRP"}) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("report");
  }
  // Read after the loop, when the files are written and closed, so the time no longer changes.
  const QDateTime modified = QFileInfo(dir.filePath("F_00000002.MRP")).lastModified();
  for (const int language : {kav::LangGerman, kav::LangEnglish}) {
    SCOPED_TRACE(language);
    kav::SetLanguage(language);
    const QLocale programs(language == kav::LangGerman ? QLocale::German : QLocale::English);
    QtDialogHost host;
    kavtest::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
      // The object name Qt gives the detailed list inside its own file dialog.
      auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
      ASSERT_NE(list, nullptr);
      dialog->setDirectory(dir.path());
      // Qt reads the folder in the background, so the rows arrive some time after setDirectory.
      // Waiting inside the script is fine, since WaitUntil keeps handling events.
      ASSERT_TRUE(kavtest::WaitUntil([&] { return list->model()->rowCount(list->rootIndex()) == 2; }));
      // The list lays its columns out and the dialog grows once the files are in.
      QApplication::processEvents();
      // A second pass for what the first one set off, such as the resizing that follows a new
      // layout; the widths below must be final.
      QApplication::processEvents();
      const QHeaderView* heads = list->header();
      ASSERT_EQ(list->model()->rowCount(list->rootIndex()), 2);
      QModelIndex row;
      for (int r = 0; r < 2; ++r) {
        const QModelIndex at = list->model()->index(r, 0, list->rootIndex());
        // Found by name, so the test does not depend on how the list is sorted.
        if (at.data().toString() == QStringLiteral("F_00000002.MRP")) row = at;
      }
      ASSERT_TRUE(row.isValid());
      EXPECT_EQ(row.siblingAtColumn(3).data().toString().toStdString(),
                programs.toString(modified, QLocale::ShortFormat).toStdString());
      // Six is the length of "report", the content of each file.
      EXPECT_EQ(row.siblingAtColumn(1).data().toString().toStdString(), programs.formattedDataSize(6).toStdString());
      int total = 0;
      for (int column = 0; column < heads->count(); ++column) {
        // A hidden column has width 0 and would fail the checks below.
        if (heads->isSectionHidden(column)) continue;
        SCOPED_TRACE(heads->model()->headerData(column, Qt::Horizontal).toString().toStdString());
        EXPECT_GE(heads->sectionSize(column), heads->sectionSizeHint(column)) << "the heading is cut";
        // The cast is needed because QTreeView makes sizeHintForColumn protected; the virtual call
        // still gives the tree's own answer.
        EXPECT_GE(heads->sectionSize(column), static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(column))
            << "what the column shows is cut";
        total += heads->sectionSize(column);
      }
      // If the visible columns together fit the viewport, nothing has to be scrolled sideways.
      EXPECT_LE(total, list->viewport()->width()) << "a column lies out of sight";
      if (auto* places = dialog->findChild<QListView*>(QStringLiteral("sidebar"))) {
        EXPECT_LE(places->sizeHintForColumn(0), places->viewport()->width()) << "a place is cut";
      }
      // Ends the dialog and with it the worker's call. The returned path is ignored, as only the
      // list matters here.
      dialog->reject();
    });
    kavtest::RunOnWorker([&] { host.OpenFileName("Kavro Files (*.mrp)||", "MRP", "*.MRP"); });
  }
}

}  // namespace
