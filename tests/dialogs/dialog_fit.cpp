// Opens every item library's configuration dialogs and the dialogs their buttons open (limits, further settings) offscreen
// on a laptop's screen, in English and German, and checks that each dialog and its OK and Cancel lie on the screen, that
// none scrolls but those named with their reason, and that no button stands empty.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Module.h"
#include "kav/qt/DialogRenderer.h"
#include "../../platform/qt/tests/FieldLabels.h"

namespace {

std::string g_folder;
int g_screenHeight = 768;  // a laptop's screen; 700 is what is left of it under a panel and a title bar

using kav::test::PluginsIn;

struct Placed {
  std::string caption;  // the dialogs that led to it too: "Configuration > Limits"
  QRect frame;
  std::vector<std::pair<const char*, QRect>> buttons;  // OK and Cancel where the operator sees them
  bool scrollsSideways = false;
  bool scrolls = false;  // some of the body lies out of sight until the operator scrolls
  std::vector<std::string> emptyButtons;  // buttons showing neither a caption nor a picture
  int dialogId = 0;
  std::vector<kavtest::LabelFault> unlabelled;  // fields without their label and headings over nothing, on any page
};

// Draws every dialog an item opens as the program does, without its modal loop, and notes where the dialog and its
// closing buttons lie; then clicks every button that opens a dialog of its own, under every choice of the dialog's
// lists too, draws that one the same way, and cancels. A question on the way is answered no, a file dialog cancelled.
class FittingHost : public kav::test::DialogWalker {
public:
  FittingHost(std::string resourceDir, std::string library)
      : DialogWalker(3, Choices::Each), resourceDir_(std::move(resourceDir)), library_(std::move(library)) {
    SetDefaultAnswer(kav::IDCANCEL);
  }

  std::vector<Placed> placed;

protected:
  void Opened(kav::dlg::DialogSession& session) override {
    path_.push_back(session.Model().Caption());
    std::string caption;
    for (const std::string& each : path_) caption += (caption.empty() ? "" : " > ") + each;
    kav::DialogRenderer dialog(session, resourceDir_);
    dialog.show();
    QApplication::processEvents();
    Placed shown{caption, dialog.frameGeometry(), {}, false, false, {}, 0, {}};
    if (const auto* body = dialog.findChild<QScrollArea*>(QStringLiteral("body"))) {
      shown.scrollsSideways = body->horizontalScrollBar()->isVisible();
      shown.scrolls = shown.scrollsSideways || body->verticalScrollBar()->isVisible();
    }
    for (const auto& [id, name] : {std::pair{kav::IDOK, "OK"}, std::pair{kav::IDCANCEL, "Cancel"}}) {
      const auto* button = dialog.findChild<QPushButton*>(QString::number(id));
      if (button == nullptr) continue;
      // A button scrolled out of sight or hidden is none the operator can press.
      const QRect visible = button->visibleRegion().boundingRect();
      shown.buttons.emplace_back(name, visible.size() == button->size()
                                           ? QRect(button->mapToGlobal(QPoint(0, 0)), button->size())
                                           : QRect());
    }
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
      if (button->isVisible() && button->text().trimmed().isEmpty() && button->icon().isNull())
        shown.emptyButtons.push_back(button->objectName().toStdString());
    }
    shown.dialogId = session.Model().DialogId();
    shown.unlabelled = kavtest::FieldsWithoutLabels(&dialog);
    // Every page of tabs as the operator turns to it.
    for (QTabWidget* tabs : dialog.findChildren<QTabWidget*>()) {
      const int current = tabs->currentIndex();
      for (int page = 0; page < tabs->count(); ++page) {
        if (page == current) continue;
        tabs->setCurrentIndex(page);
        QApplication::processEvents();
        for (kavtest::LabelFault& fault : kavtest::FieldsWithoutLabels(&dialog)) {
          fault.what += " (page \"" + tabs->tabText(page).toStdString() + "\")";
          shown.unlabelled.push_back(std::move(fault));
        }
      }
      tabs->setCurrentIndex(current);
    }
    // KAV_DIALOG_SHOTS=<folder> keeps a picture of every dialog, for a look at what the operator sees.
    if (const char* shots = getenv("KAV_DIALOG_SHOTS"); shots != nullptr && *shots != '\0') {
      QString name = QString::fromStdString(library_ + " " + caption).replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
      dialog.grab().save(QString("%1/%2-%3-%4-%5.png")
                             .arg(shots)
                             .arg(g_screenHeight)
                             .arg(++shot_, 4, 10, QLatin1Char('0'))
                             .arg(kav::GetLanguage())
                             .arg(name));
    }
    placed.push_back(std::move(shown));
    dialog.hide();
  }
  void Closed(kav::dlg::DialogSession&, bool, int) override { path_.pop_back(); }

private:
  std::string resourceDir_;
  std::string library_;
  std::vector<std::string> path_;  // the captions of the dialogs open now, the first one first
  inline static int shot_ = 0;
};

// Dialogs that scroll even with their frames side by side, each with the reason, as "<library>: <caption>" (with
// " (German)" after the library for the German drawing). None so far.
const std::set<std::string> kScrollingDialogs = {};

// Fields the dialog itself places without a text beside or over them, each with the reason, as
// "<library> <dialog id> <field's id>" (a heading by its text; "*" for every field of a dialog drawn as a grid), with
// " on its row" for a field that stands on its label's row after another, under no column head.
const std::map<std::string, std::string> kPlacedWithoutLabel = {
    {"AUX RS232 Binary Command 9001 *", "a hex editor: each line's bytes follow its address, sixteen side by side"},
    {"Audio Test (Secondary Channel) 9001 7008 on its row",
     "the frequency counter's lower and upper limit after their one label, in a frame of its own with no heads"},
    {"Bluetooth Power 9000 *", "the limits frame's heads \"Lower\" and \"Upper\" stand over the nested frames of "
                               "output power and power control, whose rows keep their own columns"},
    {"Bluetooth SubMode 9000 7007 on its row", "the hold interval in slots after the same value in seconds, on its one label"},
    {"Extended Test End 30000 7012", "a text the signet prints; the frame \"Description of the lower fields\" names "
                                     "its three texts together"},
    {"Extended Test End 30000 7013", "a text the signet prints; the frame \"Description of the lower fields\" names "
                                     "its three texts together"},
    {"Extended Test End 30000 7016", "the signet's second text, under its first in the frame \"Signet\""},
    {"GSM Handover 7013 1007", "the second half of the authentication key, under the first in the frame that names "
                               "the key"},
    {"HSDPA Call Setup 7013 1007", "the second half of the authentication key, under the first in the frame that "
                                   "names the key"},
    {"WCDMA Call Setup 7013 1007", "the second half of the authentication key, under the first in the frame that "
                                   "names the key"},
    {"HSDPA Call Setup 20000 20003 on its row", "the CQI sequence's last value beside its first, both after their one label"},
    {"Overwrite Seq. Attenuation Settings 136 12004 on its row",
     "shows whether the file holds the position's attenuations: beside the input attenuation, with no text"},
    {"Overwrite Seq. Attenuation Settings 136 12005 on its row",
     "shows whether the file holds the position's attenuations: beside the output attenuation, with no text"},
    {"WCDMA Call Testset 7012 2024 on its row", "judges the BLER limit or not: beside the limit it switches, with no text"},
    {"WCDMA Call Testset 7012 2035 on its row", "judges the DBLER limit or not: beside the limit it switches, with no text"},
    {"WCDMA UE RX Intermod. (2 chan. Tavex) 9001 Instruments:  2-channel Tavex",
     "a note naming the instruments the item drives, no heading"},
    {"WCDMA UE RX Intermod. (Tavex/Ordal+Rilon) 9001 Instruments:     Tavex or Ordal, Rilon,",
     "a note naming the instruments the item drives, no heading"},
    {"WCDMA UE TX Intermod. (Tavex/Ordal+Lumx) 9001 Instruments:     Tavex, Ordal, or Rilon",
     "a note naming the instruments the item drives, no heading"},
    {"WCDMA UE TX Intermod. (Tavex/Ordal+Lumx) 9001 Dorn60", "a line of the note naming the instruments the item drives"},
};

std::string Text(const QRect& r) {
  return std::to_string(r.width()) + " x " + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," +
         std::to_string(r.y());
}

TEST(DialogFit, EveryConfigurationDialogAndTheDialogsItOpensFitALaptopScreen) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->geometry().size(), QSize(1366, g_screenHeight));
  const QRect area = screen->availableGeometry();
  const std::vector<std::string> plugins = PluginsIn(g_folder);
  ASSERT_FALSE(plugins.empty()) << "no plug-ins in " << g_folder;
  int checked = 0;
  std::set<std::string> scrolling;
  int scrollingIn[2] = {0, 0};
  int unlabelled = 0;
  std::set<std::string> reached;  // "<library> <dialog id>"
  for (const std::string& path : plugins) {
    std::string error;
    std::unique_ptr<kav::test::LoadedItem> loaded = kav::test::LoadedItem::Load(path, &error);
    if (!loaded) continue;  // an exporter or the GPIB library beside the items
    for (const int language : {kav::LangEnglish, kav::LangGerman}) {
      kav::SetLanguage(language);
      FittingHost host(g_folder, loaded->Name());
      kav::SetDialogHost(&host);
      std::vector<uint8_t> params = loaded->DefaultParams();
      loaded->Item()->ConfigureTest(params.data());
      kav::SetDialogHost(nullptr);
      for (const Placed& shown : host.placed) {
        const std::string name = loaded->Name() + (language == kav::LangGerman ? " (German): " : ": ") + shown.caption;
        SCOPED_TRACE(name);
        ++checked;
        reached.insert(loaded->Name() + " " + std::to_string(shown.dialogId));
        if (shown.scrolls) {
          scrolling.insert(name);
          ++scrollingIn[language == kav::LangGerman ? 1 : 0];
          std::printf("scrolls: %s (%s)\n", name.c_str(), Text(shown.frame).c_str());
        }
        EXPECT_TRUE(area.contains(shown.frame)) << "the dialog is " << Text(shown.frame);
        // Only a dialog as wide as the screen may need its body moved sideways.
        EXPECT_FALSE(shown.scrollsSideways && shown.frame.width() < area.width() - 32) << Text(shown.frame);
        for (const auto& [name, where] : shown.buttons)
          EXPECT_TRUE(!where.isNull() && area.contains(where)) << name << " is out of sight: " << Text(where);
        // A button the model gives a picture shows it; any other shows its caption.
        for (const std::string& id : shown.emptyButtons) ADD_FAILURE() << "button " << id << " shows nothing";
        for (const kavtest::LabelFault& fault : shown.unlabelled) {
          const std::string key =
              loaded->Name() + " " + std::to_string(shown.dialogId) + " " + fault.name + (fault.inRow ? " on its row" : "");
          if (kPlacedWithoutLabel.count(key) != 0 ||
              kPlacedWithoutLabel.count(loaded->Name() + " " + std::to_string(shown.dialogId) + " *") != 0)
            continue;
          ++unlabelled;
          std::printf("unlabelled: [%s] %s %s\n", key.c_str(), name.c_str(), fault.what.c_str());
          ADD_FAILURE() << fault.name << " " << fault.what;
        }
      }
    }
  }
  kav::SetLanguage(kav::LangEnglish);
  EXPECT_GT(checked, 0);
  std::printf("%d dialogs, %d scroll (English %d, German %d), %d fields or headings without their place\n", checked,
              scrollingIn[0] + scrollingIn[1], scrollingIn[0], scrollingIn[1], unlabelled);
  // The operator sees every setting at once, but where a dialog cannot show them all.
  EXPECT_EQ(scrolling, kScrollingDialogs);
  // Dialogs that only a choice opens are drawn too: the packet data service option's settings, the AT commands.
  for (const char* dialog : {"CDMA 2000 Call Setup 9003", "GSM Call Setup 9001"})
    EXPECT_EQ(reached.count(dialog), 1u) << dialog << " was not reached";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) g_folder = argv[1];
  if (argc > 2) g_screenHeight = std::atoi(argv[2]);
  // One screen of a laptop, drawn offscreen.
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("kav-dialog-fit-" + std::to_string(getpid()) + ".json");
  std::ofstream(config) << R"({"windowFrameMargins": true, "screens": [{"name": "Laptop", "x": 0, "y": 0,
      "width": 1366, "height": )" + std::to_string(g_screenHeight) + R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
  int result = 1;
  {
    QApplication application(argc, argv);
    result = RUN_ALL_TESTS();
  }
  std::error_code ignored;
  std::filesystem::remove(config, ignored);
  return result;
}
