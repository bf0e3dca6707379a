// Offscreen walk over the program's own dialogs in English and German: every field stands beside its label, under its
// column head or right under a label that names it alone, as the item dialogs' walk checks theirs. The path-loss
// editors, the print preview and a message box are walked too.
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../platform/qt/tests/FieldLabels.h"
#include "../../../platform/qt/tests/QtTestSupport.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Module.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/Password.h"
#include "kav/app/ReportDocument.h"
#include "kav/attenuation/PathLossDialogsQt.h"
#include "kav/attenuation/PathLossFiles.h"
#include "kav/attenuation/PhoneLookup.h"
#include "kav/qt/QtDialogHost.h"
#include "kav/ui/PortDialogsQt.h"
#include "kav/ui/ReportDialogsQt.h"
#include "kav/ui/SelectionDialogs.h"
#include "kav/ui/SelectionDialogsQt.h"
#include "kav/ui/SequenceEditorDialog.h"
#include "kav/ui/SmallDialogs.h"
#include "kav/ui/KavroView.h"
#include "kav/ui/SmallDialogsQt.h"

namespace {

namespace fs = std::filesystem;
using namespace kav::ui;

// Fields the program's dialogs place without a text beside or over them, each with the reason, as
// "<dialog's name> <field's name>".
const std::map<std::string, std::string> kPlacedWithoutLabel = {
    {"140 1074", "the password prompt's one field: the dialog's caption, \"Enter Password\", names it"},
    {"139 1144", "the sequence editor's file line under the file buttons shows the name of the file last loaded; "
                 "it takes no input"},
    {"9018 7018", "the sequence of the shortcut chosen in the list right above it, beside the \"...\" that picks it"},
    {"9018 7019", "a new shortcut, beside \"Update...\", which writes it with the sequence above it"},
    {"9005 1125", "the scanner prompt's one field: the caption names it (\"Scanner Code\", or the title the "
                  "settings give)"},
    {"167 1240", "the file list is the dialog's one field: the caption says what to choose"},
    {"9025 1248", "the shortcut list is the dialog's one field: the caption says what to choose"},
    {"QPrintPreviewDialog QComboBox", "Qt's zoom of the print preview, in its tool bar between the zoom buttons: the "
                                      "percentage it shows says what it is"},
    {"QPrintPreviewDialog LineEdit", "Qt's page number of the print preview, in its tool bar between the page arrows: "
                                     "the page count after it (\"/ 3\") names it"},
};

class DialogLabelsTest : public testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/kav_dialog_labels_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    host_ = std::make_unique<kav::QtDialogHost>();
    kav::SetDialogHost(host_.get());
    app_ = std::make_unique<CKavroApp>();
    app_->config->programDir = dir_.string();
    app_->libraryDir = dir_.string();
    app_->LoadSettings();
  }
  void TearDown() override {
    kav::SetDialogHost(nullptr);
    host_.reset();
    app_.reset();
    kav::SetLanguage(kav::LangEnglish);
    fs::remove_all(dir_);
  }

  // Opens a dialog with `open`, checks the first modal dialog it shows, every page of it, and the dialogs `within`
  // opens from it (by clicking), then closes it as Escape does.
  void Check(const std::string& what, const std::function<void()>& open, int within = 0) {
    bool shown = false;
    kavtest::WhenModal<QDialog>([&](QDialog* dialog) {
      shown = true;
      Look(what, dialog);
      if (within != 0) {
        if (auto* button = dialog->findChild<QPushButton*>(QString::number(within))) {
          kavtest::WhenModal<QDialog>(
              [&](QDialog* inner) {
                Look(what + " > " + inner->windowTitle().toStdString(), inner);
                inner->reject();
              },
              dialog);
          button->click();
        } else {
          ADD_FAILURE() << what << ": no button " << within;
        }
      }
      dialog->reject();
    });
    open();
    EXPECT_TRUE(shown) << what;
  }

  void Look(const std::string& what, QWidget* dialog) {
    const std::string name = dialog->objectName().isEmpty() ? std::string(dialog->metaObject()->className())
                                                            : dialog->objectName().toStdString();
    std::vector<kavtest::LabelFault> faults = kavtest::FieldsWithoutLabels(dialog);
    // Every page, of a tab widget or of a row of tabs over fields that follow it (the band pages).
    for (QTabBar* tabs : dialog->findChildren<QTabBar*>()) {
      if (!tabs->isVisible()) continue;
      const int current = tabs->currentIndex();
      for (int page = 0; page < tabs->count(); ++page) {
        if (page == current || !tabs->isTabEnabled(page)) continue;
        tabs->setCurrentIndex(page);
        QApplication::processEvents();
        for (kavtest::LabelFault& fault : kavtest::FieldsWithoutLabels(dialog)) faults.push_back(std::move(fault));
      }
      tabs->setCurrentIndex(current);
    }
    for (const kavtest::LabelFault& fault : faults) {
      if (kPlacedWithoutLabel.count(name + " " + fault.name + (fault.inRow ? " on its row" : "")) != 0) continue;
      ADD_FAILURE() << what << " (dialog " << name << ", language " << kav::GetLanguage() << "): " << fault.name << " "
                    << fault.what;
    }
    // KAV_DIALOG_SHOTS=<folder> keeps a picture of each, for a look at what the operator sees.
    if (const char* shots = getenv("KAV_DIALOG_SHOTS"); shots != nullptr && *shots != '\0')
      dialog->grab().save(QString("%1/program-%2-%3.png").arg(shots).arg(kav::GetLanguage()).arg(QString::fromStdString(name)));
    ++looked_;
  }

  fs::path dir_;
  std::unique_ptr<kav::QtDialogHost> host_;
  std::unique_ptr<CKavroApp> app_;
  int looked_ = 0;
};

TEST_F(DialogLabelsTest, EveryFieldOfTheProgramsDialogsStandsByItsLabel) {
  for (const int language : {kav::LangEnglish, kav::LangGerman}) {
    kav::SetLanguage(language);
    CKavroApp& app = *app_;
    ConfigRecord& config = *app.config;
    // The password prompt first, while a password guards the settings; the rest with none.
    std::string form;
    ASSERT_TRUE(kav::app::HashPassword("SECRET", form));
    kav::CopyText(config.password, sizeof config.password, form.c_str());
    config.passwordActive = 1;
    app.passwordEntered = false;
    Check("Enter Password", [&app] { app.CheckPassword(); });
    config.passwordActive = 0;
    Check("Password", [&app] { app.OnPasswordSetting(); });
    Check("Remote Port", [&app] { RunRemotePortDialog(app, nullptr); });
    Check("Auxiliary Port (RS232)", [&app] { RunAuxPortDialog(app, nullptr); });
    Check("Auxiliary GPIB Port 1", [&app] { RunAuxGpibPortDialog(app, 1, nullptr); });
    Check("Measurement Report", [&app] { RunReportSettingsDialog(app, nullptr); });
    Check("Text Export", [&app] { RunTextExportDialog(app, nullptr); });
    Check("P/F Indication", [&app] { RunPFIndicatorDialog(app, nullptr); });
    Check("Directories", [&app] { RunDirectoriesDialog(app, nullptr); });
    Check("List Box Configuration", [&app] { RunListBoxConfigDialog(app, nullptr); });
    Check("Scanner Configuration", [&app] { RunScannerConfigDialog(app, nullptr); });
    Check("Softkey", [&app] { RunSoftkeyDialog(app, nullptr); });
    Check("Installed TestItems", [&app] { RunInstalledItemsDialog(app, nullptr); });
    Check("View Filter", [&app] { ViewFilterCommand(app); });
    Check("Configure Tests", [&app] { RunSequenceEditor(app, nullptr); }, SequenceEditorIds::CommonSettings);
    std::string chosen;
    Check("Select File", [this, &chosen] { RunSelectFileDialog({dir_.string(), "SEQ", false, {}}, chosen); });
    Check("Scanner Code", [&chosen] { RunScannerInputDialog({}, chosen); });
    Check("No Sequence found", [this, &chosen] { RunNonIniSequenceDialog(dir_.string(), "CODE", 1, chosen); });
    Check("Administrator", [] { RunAdministratorQuestion(); });
    Check("Shortcut", [&chosen] { RunShortcutChoiceDialog({"ABC", "XYZ"}, 0, {}, chosen); });
  }
  // Twenty dialogs and the sequence editor's common settings, in each language.
  EXPECT_EQ(looked_, 2 * 21);
}

// The path-loss editors from the menu and during a run, with the choices they open; the print preview; a message box.
TEST_F(DialogLabelsTest, ThePathLossEditorsThePrintPreviewAndAMessageBoxToo) {
  namespace att = kav::attenuation;
  ConfigRecord& config = *app_->config;
  kav::CopyText(config.tacDatabaseDir, sizeof config.tacDatabaseDir, "KnownTAC");
  kav::CopyText(config.tacBitmapDir, sizeof config.tacBitmapDir, "Pics");
  config.phoneListSection = 1;
  const fs::path tables = dir_ / "KnownTAC";
  fs::create_directories(tables);
  const auto line = [](const std::string& key, int count, const std::string& ending) {
    std::string text = key;
    for (int i = 0; i < count; ++i) text += "\t1.5";
    return text + ending + "\r\n";
  };
  std::ofstream(tables / "PATHLOSS.TXT", std::ios::binary)
      << att::TacHeaderLine() << "\r\n" << line("alpha\t10", 80, "\tSlot 1\ta.bmp\tyes\t60");
  std::ofstream(tables / "GSMWCDMAPATHLOSS.TXT", std::ios::binary)
      << att::ShortcutHeaderLine() << "\r\n" << line("mid", 80, "\tTop\tm.bmp\tno\t60");
  std::ofstream(tables / "C2KPATHLOSS.TXT", std::ios::binary)
      << att::C2kHeaderLine() << "\r\n" << line("abc", 24, "\tRight\tc.bmp\tno");
  std::ofstream(dir_ / "Shortcut.ini", std::ios::binary) << "[PHONELIST1]\r\nNEW1=SEQ1\r\nmid=SEQ2\r\n";
  if (!app_->document) app_->document = std::make_unique<CKavroDoc>();
  host_->SetResourceDir(KAV_BIN_DIR);  // the program's pictures, as the program finds them beside it
  for (const int language : {kav::LangEnglish, kav::LangGerman}) {
    kav::SetLanguage(language);
    att::QtPathLossEditorUi menu(config);
    att::QtPhoneHandlingUi run(config);
    int32_t section = 0;
    Check("Phone Database (TAC)", [&] { menu.RunTacDatabaseEditor(att::MakeTacEditorRequest(config, 0)); });
    Check("Phone Database (shortcut)",
          [&] { menu.RunShortcutDatabaseEditor(att::MakeShortcutEditorRequest(config, std::string()), section); });
    ShortcutAttenuationEntry shortcut{};
    Check("New Phone (shortcut)", [&] { run.EnterShortcutPhone(att::MakeShortcutEditorRequest(config, "XYZ"), shortcut); },
          1238);  // "Import values...": the phone types of the TAC database
    Check("Phone Database (cdma2000)",
          [&] { menu.RunC2kDatabaseEditor(att::MakeShortcutEditorRequest(config, std::string()), section); });
    Check("Default Path Loss", [&] { menu.RunDefaultEditor("KnownTAC"); });
    Check("Default Path Loss (cdma2000)", [&] { menu.RunDefaultC2kEditor("KnownTAC"); });
    TacAttenuationEntry tac{};
    Check("New Phone (TAC)", [&] { run.EnterTacPhone(att::MakeTacEditorRequest(config, 4242), tac); });
    std::string chosen;
    Check("Shortcut Selection",
          [&] { att::RunShortcutInputDialog(dir_.string(), "KnownTAC", {"mid", "abc"}, 0, "", 12, 1, chosen); });
    Check("Placement", [&] { att::RunPlacementDialog({att::kDlgHandlingTac, "10", "Slot 1", std::string()}); });
    CKavroView view(*app_);
    Check("Print Preview", [&] { view.OnCommand(kav::ui::kCmdPrintPreview); });
    Check("Message", [] { kav::MessageBox("The report could not be printed.", "Kavro", kav::MB_OKCANCEL); });
  }
  // Eleven windows and the import choice, in each language.
  EXPECT_EQ(looked_, 2 * 12);
}

}  // namespace
