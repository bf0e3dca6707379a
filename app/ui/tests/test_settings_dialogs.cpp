// Offscreen tests of the settings dialogs on the window: report settings with its preview, the tester search's progress box, P/F symbols.
#include <unistd.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointF>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionViewItem>
#include <QTest>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../platform/qt/tests/QtTestSupport.h"
#include "kav/Bitmap.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Module.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/RunControl.h"
#include "kav/qt/QtDialogHost.h"
#include "kav/qt/QtText.h"
#include "kav/ui/PortDialogs.h"
#include "kav/ui/PortDialogsQt.h"
#include "kav/ui/ReportDialogsQt.h"
#include "kav/ui/ReportLayout.h"
#include "kav/ui/SmallDialogsQt.h"

namespace {

namespace fs = std::filesystem;
using namespace kav::ui;

using kavtest::WhenShown;

// Controls carry their numeric id as object name, so id 133 is looked up as "133". A missing
// control fails the test but doesn't stop it: the result is null, and callers that go on using it
// must check.
template <class T> T* Child(QWidget* window, int id) {
  T* found = window->findChild<T*>(QString::number(id));
  EXPECT_NE(found, nullptr) << "control " << id;
  return found;
}

// Presses the button in code and returns only when its handler is done. A message box or progress
// box opened by the handler therefore lives and ends inside this call, and any callback for it
// must be registered before.
void Click(QWidget* window, const QString& name) {
  auto* button = window->findChild<QAbstractButton*>(name);
  ASSERT_NE(button, nullptr) << name.toStdString();
  button->click();
}

// A bus whose listener search blocks until the test releases it.
struct SlowBus {
  // Guards the flags and the call counter that the search's worker thread and the test's thread
  // share.
  std::mutex mutex;
  std::condition_variable cv;
  // Set by the test before the search starts; when false, BusFind returns at once.
  bool block = false;
  bool released = false;
  bool entered = false;  // the listener search is running
  int ibdevCalls = 0;
  int status = 0;
  int32_t count = 0;
  int32_t read = 0;
  // The primary address at which BusFind reports its one listener.
  int testerPad = 9;
  // Sets the flag under the lock before waking the waiter. BusFind checks the flag as its wait
  // condition, so a release that comes before the wait isn't lost.
  void Release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    cv.notify_all();
  }
};
// The bus functions take no context argument, so they reach the current test's bus through this
// pointer. It is valid only between SetUp and TearDown.
SlowBus* g_bus = nullptr;

// Clears the status and returns that same 0 as its result.
int BusIfc(int, const char*) { return g_bus->status = 0; }
int BusSta() { return g_bus->status; }
int32_t BusCntl() { return g_bus->count; }
int32_t BusThreadCntl() { return g_bus->read; }
int BusAsk(int, int, int* value) {
  *value = 0;
  return 0;
}
// Reports one listener, and if the test asked for it, holds the calling thread inside the driver
// call until Release. The flag entered is set first, so the test can tell that the call has begun.
int BusFind(int, const uint16_t*, uint16_t* results, int) {
  std::unique_lock<std::mutex> lock(g_bus->mutex);
  g_bus->entered = true;
  kavtest::WakeUi();
  // Waiting gives up the mutex, which is what lets the test read entered and call Release
  // meanwhile.
  if (g_bus->block) g_bus->cv.wait(lock, [] { return g_bus->released; });
  // The low byte is the primary address and the high byte is 0x60, so address 9 gives 0x6009.
  results[0] = static_cast<uint16_t>(g_bus->testerPad | (0x60 << 8));
  g_bus->count = 1;
  return 0;
}
// Counts how often a device is opened, so a test can prove that a cancelled search went no
// further. The 20 is just a handle, which the functions below ignore.
int BusDev(int, int, int, int, int, int, const char*) {
  std::lock_guard<std::mutex> lock(g_bus->mutex);
  ++g_bus->ibdevCalls;
  return 20;
}
int BusLn(int, int, int, int16_t* listening) {
  *listening = 1;
  return 0;
}
int BusOnl(int, int) { return 0; }
int BusWrt(int, const void*, int32_t) { return 0; }
// Answers each read with the same six characters and no terminating zero. The length goes into
// read, where BusThreadCntl picks it up.
int BusRd(int, void* buffer, int32_t) {
  std::memcpy(buffer, "Dorn60", 6);
  g_bus->read = 6;
  return 0;
}

// Fills only the functions written here. A test has to put the table into app_->gpib before it
// opens the port dialog.
kav::GpibFunctions BusTable() {
  kav::GpibFunctions g;
  g.SendIFC = BusIfc;
  g.ibsta = BusSta;
  g.ibcntl = BusCntl;
  g.ThreadIbcntl = BusThreadCntl;
  g.ibask = BusAsk;
  g.FindLstn = BusFind;
  g.ibdev = BusDev;
  g.ibln = BusLn;
  g.ibonl = BusOnl;
  g.ibwrt = BusWrt;
  g.ibrd = BusRd;
  return g;
}

// Runs the settings dialogs as real Qt windows on an application with a folder of its own. The
// dialogs are modal, so each test first registers what to do when the window shows and then calls
// the function that runs it.
class SettingsDialogsTest : public testing::Test {
protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
    char tmpl[] = "/tmp/kav_settings_dialogs_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    kav::SetLanguage(kav::LangEnglish);
    host_ = std::make_unique<kav::QtDialogHost>();
    kav::SetDialogHost(host_.get());
    app_ = std::make_unique<CKavroApp>();
    // Both folders are set before LoadSettings, so the settings are loaded with the new, empty
    // folder in place.
    app_->config->programDir = dir_;
    app_->libraryDir = dir_;
    app_->LoadSettings();
    g_bus = &bus_;
  }
  void TearDown() override {
    g_bus = nullptr;
    // The global pointer is cleared before the host it names is destroyed.
    kav::SetDialogHost(nullptr);
    host_.reset();
    // The application goes before its folder is deleted.
    app_.reset();
    fs::remove_all(dir_);
  }
  ConfigRecord& Config() { return *app_->config; }
  // Writes a 24-bit bitmap, two pixels wide and one high, into the test's folder, byte by byte so
  // that the layout doesn't depend on the machine.
  void WriteBmp(const std::string& name) {
    std::string b = "BM";
    // Lowest byte first, as the format demands: 62 becomes 3E 00 00 00.
    auto u32 = [&b](uint32_t v) {
      for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&b](uint16_t v) { b += static_cast<char>(v & 0xFF), b += static_cast<char>(v >> 8); };
    // The file size 62 is 14 bytes of file header, 40 of info header and 8 of pixels, so the
    // pixels begin at 54. After these come width 2, height 1, one plane and 24 bits.
    u32(62), u32(0), u32(54), u32(40), u32(2), u32(1), u16(1), u16(24), u32(0), u32(8), u32(0), u32(0), u32(0), u32(0);
    // Two pixels take 6 bytes, and a bitmap row is padded to a multiple of 4, hence 8. The length
    // is given because the string would otherwise end at the first zero byte.
    b += std::string("\x10\x20\x30\x40\x50\x60\x00\x00", 8);
    // The stream is a temporary, closed at the end of the statement, so the file is complete when
    // the function returns.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << b;
  }

  std::string dir_;
  std::unique_ptr<kav::QtDialogHost> host_;
  std::unique_ptr<CKavroApp> app_;
  SlowBus bus_;
};

TEST_F(SettingsDialogsTest, ReportSettingsShowTheBuiltInPreviewAndStoreTheOperator) {
  WhenShown("136", [](QWidget* dialog) {
    auto* preview = Child<QLabel>(dialog, IDC_HEADER_PREVIEW);
    ASSERT_NE(preview, nullptr);
    const QImage shown = preview->pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(QtReportDialogUi::kPreviewWidth - 4, QtReportDialogUi::kPreviewHeight - 4));
    // The report's own header picture, stretched over the frame: inside points show its colours.
    const kav::Bitmap& header = kav::ui::BuiltInHeaderBitmap();
    for (const QPointF at : {QPointF(0.2, 0.3), QPointF(0.5, 0.5), QPointF(0.8, 0.3), QPointF(0.6, 0.9)}) {
      // Turns the fractions into an index into the row-by-row pixels. In a picture of 400 by 100,
      // the point (0.5, 0.5) is row 50, column 200, index 50 * 400 + 200 = 20200.
      const QRgb want = header.pixels[static_cast<size_t>(at.y() * header.height) * header.width +
                                      static_cast<size_t>(at.x() * header.width)];
      const QRgb got = shown.pixel(static_cast<int>(at.x() * shown.width()), static_cast<int>(at.y() * shown.height()));
      // Stretching blends neighbouring pixels, so each colour channel may differ by up to 8.
      EXPECT_NEAR(qRed(got), qRed(want), 8) << at.x() << "," << at.y();
      EXPECT_NEAR(qGreen(got), qGreen(want), 8) << at.x() << "," << at.y();
      EXPECT_NEAR(qBlue(got), qBlue(want), 8) << at.x() << "," << at.y();
    }
    auto* op = Child<QLineEdit>(dialog, IDC_OPERATOR);
    ASSERT_NE(op, nullptr);
    // Selects the old name so that typing replaces it instead of adding to it.
    op->selectAll();
    QTest::keyClicks(op, "Lumx");
    Click(dialog, QString::number(kav::IDOK));
  });
  // The callback above runs inside this call, which returns true because the callback ended with
  // OK.
  EXPECT_TRUE(RunReportSettingsDialog(*app_, nullptr));
  EXPECT_STREQ(Config().operatorName, "Lumx");
}

TEST_F(SettingsDialogsTest, RestrictedReportSettingsGreyTheLockedControls) {
  // The lock needs both: a password in force and not yet entered in this session.
  Config().passwordActive = 1;
  app_->passwordEntered = false;
  WhenShown("136", [](QWidget* dialog) {
    for (const int id : {int{IDC_AUTOSAVE_PATH}, int{IDC_PICK_AUTOSAVE_FOLDER}, int{IDC_BROWSE_BITMAP}, int{IDC_AUTOSAVE}}) {
      auto* w = Child<QWidget>(dialog, id);
      ASSERT_NE(w, nullptr);
      EXPECT_FALSE(w->isEnabled()) << id;
    }
    // The operator's own fields stay usable while the paths, the bitmap and the autosave switch
    // are locked.
    for (const int id : {int{IDC_OPERATOR}, int{IDC_COMMENT}, int{IDC_OPTIONS}}) {
      auto* w = Child<QWidget>(dialog, id);
      ASSERT_NE(w, nullptr);
      EXPECT_TRUE(w->isEnabled()) << id;
    }
    Click(dialog, QString::number(kav::IDCANCEL));
  });
  EXPECT_FALSE(RunReportSettingsDialog(*app_, nullptr));
}

// The Header frame holds the picture and its file alone; the autosave, print and run options stand
// outside it. The folder buttons show their folder picture, each at the right of its path.
TEST_F(SettingsDialogsTest, TheHeaderFrameEndsAtItsPictureAndFolderButtonsStandBesideTheirPaths) {
  // Checks one path field and its folder button, so that the same rules hold in both dialogs and
  // both languages.
  const auto besideItsField = [](QWidget* dialog, int field, int button, const char* tip) {
    auto* edit = Child<QLineEdit>(dialog, field);
    auto* pick = Child<QPushButton>(dialog, button);
    ASSERT_TRUE(edit != nullptr && pick != nullptr);
    EXPECT_FALSE(pick->icon().isNull()) << "the folder picture";
    // The picture alone: its tooltip and accessible name say what it does.
    EXPECT_EQ(pick->toolTip(), QString::fromUtf8(tip));
    EXPECT_EQ(pick->accessibleName(), QString::fromUtf8(tip));
    // Field and button may sit in different parents, so both are converted to dialog coordinates
    // before they are compared.
    const QRect e(edit->mapTo(dialog, QPoint(0, 0)), edit->size());
    const QRect p(pick->mapTo(dialog, QPoint(0, 0)), pick->size());
    // right() is the last pixel inside the field: one that starts at 10 and is 100 wide ends at
    // 109, so the button may start at 110 at the earliest.
    EXPECT_GT(p.left(), e.right());
    EXPECT_LE(std::abs(p.center().y() - e.center().y()), 2) << "on the path's row";
    // A button 24 pixels high must stay narrower than 72.
    EXPECT_LT(p.width(), 3 * p.height()) << "a button, not a bar";
  };
  WhenShown("136", [&](QWidget* dialog) {
    // The frame is found by its English title, which works because SetUp chose English.
    QGroupBox* header = nullptr;
    for (auto* box : dialog->findChildren<QGroupBox*>())
      if (box->title() == QStringLiteral("Header")) header = box;
    ASSERT_NE(header, nullptr);
    for (const int id : {int{IDC_HEADER_PREVIEW}, int{IDC_USER_BITMAP}, int{IDC_HEADER_PATH}, int{IDC_BROWSE_BITMAP}})
      EXPECT_TRUE(header->isAncestorOf(Child<QWidget>(dialog, id))) << id;
    for (const int id : {int{IDC_AUTOSAVE}, int{IDC_OPTIONS}, int{IDC_PRINT}, int{IDC_STOP_ON_FAIL}, int{IDC_ON_THE_FLY}})
      EXPECT_FALSE(header->isAncestorOf(Child<QWidget>(dialog, id))) << id;
    besideItsField(dialog, IDC_AUTOSAVE_PATH, IDC_PICK_AUTOSAVE_FOLDER, "Choose the folder for the autosaved reports");
    Click(dialog, QString::number(kav::IDCANCEL));
  });
  EXPECT_FALSE(RunReportSettingsDialog(*app_, nullptr));
  WhenShown("9004", [&](QWidget* dialog) {
    // This dialog uses the same button id as the report settings do for the bitmap. The search
    // covers only the given window, so the two don't collide.
    besideItsField(dialog, IDC_SEQUENCE_DIR, IDC_BROWSE_BITMAP, "Choose the folder of the standard sequences");
    Click(dialog, QString::number(kav::IDCANCEL));
  });
  EXPECT_FALSE(RunDirectoriesDialog(*app_, nullptr));
  kav::SetLanguage(kav::LangGerman);
  WhenShown("9004", [&](QWidget* dialog) {
    besideItsField(dialog, IDC_SEQUENCE_DIR, IDC_BROWSE_BITMAP, "Ordner der Standardsequenzen wählen");
    Click(dialog, QString::number(kav::IDCANCEL));
  });
  EXPECT_FALSE(RunDirectoriesDialog(*app_, nullptr));
  kav::SetLanguage(kav::LangEnglish);
}

TEST_F(SettingsDialogsTest, HeaderPreviewShowsTheStoredPicture) {
  WriteBmp("logo.bmp");
  // The setting holds the bare file name, while the file itself lies in the test's folder.
  kav::CopyText(Config().headerBitmap, sizeof Config().headerBitmap, "logo.bmp");
  WhenShown("136", [](QWidget* dialog) {
    auto* preview = Child<QLabel>(dialog, IDC_HEADER_PREVIEW);
    ASSERT_NE(preview, nullptr);
    const QImage image = preview->pixmap().toImage();
    ASSERT_FALSE(image.isNull());
    // The stored picture is only 2 by 1 pixels, so this size shows that it was stretched to fill
    // the preview.
    EXPECT_EQ(image.size(), QSize(QtReportDialogUi::kPreviewWidth - 4, QtReportDialogUi::kPreviewHeight - 4));
    EXPECT_TRUE(Child<QCheckBox>(dialog, IDC_USER_BITMAP)->isChecked());
    // Clearing the check box drops the picture: the built-in one shows.
    Child<QCheckBox>(dialog, IDC_USER_BITMAP)->click();
    EXPECT_NE(preview->pixmap().toImage(), image);
    Click(dialog, QString::number(kav::IDOK));
  });
  EXPECT_TRUE(RunReportSettingsDialog(*app_, nullptr));
  // OK stores the cleared check box as an empty name.
  EXPECT_STREQ(Config().headerBitmap, "");
}

TEST_F(SettingsDialogsTest, TesterSearchKeepsTheWindowAliveAndCanBeCancelled) {
  Config().gpibActive = 1;
  Config().gpibCard = 1;
  Config().testerGpib.primaryAddress = 20;
  app_->gpib = BusTable();
  // Set before the dialog opens, so the worker finds it when it reaches BusFind.
  bus_.block = true;
  bool sawProgress = false;
  bool sawWait = false;
  std::function<void(QWidget*)> cancelInDriver = [&](QWidget* progress) {
    // The search's worker gets into the driver call on its own time.
    ASSERT_TRUE(kavtest::WaitUntil([&] {
      std::lock_guard<std::mutex> lock(bus_.mutex);
      return bus_.entered;
    })) << "the search never called the driver";
    // This runs from the event loop while the driver call blocks: the window is alive.
    sawProgress = true;
    EXPECT_EQ(Child<QLabel>(progress, IDC_SEARCH_STATUS)->text(), "Please wait ...");
    Click(progress, "cancel");
  };
  WhenShown("133", [&](QWidget* dialog) {
    // Registered before the click, because the click returns only after the progress box has been
    // closed again.
    WhenShown(QtSearchPresenter::kProgressName, cancelInDriver);
    Click(dialog, QString::number(IDC_SEARCH));
    // Back in the dialog at once, although the driver has not returned.
    EXPECT_EQ(Child<QLineEdit>(dialog, IDC_PRIMARY_ADDRESS)->text(), "20");
    // The worker is still held in BusFind. OK brings up the progress box a second time, and this
    // callback lets the driver call end from there.
    WhenShown(QtSearchPresenter::kProgressName, [&](QWidget*) {
      // Closing the dialog waits for the driver call without freezing; it ends now.
      sawWait = true;
      g_bus->Release();
    });
    Click(dialog, QString::number(kav::IDOK));
  });
  EXPECT_TRUE(RunRemotePortDialog(*app_, nullptr));
  EXPECT_TRUE(sawProgress);
  EXPECT_TRUE(sawWait);
  // The cancelled search must not touch the address, although BusFind reports a listener at 9 once
  // it is released.
  EXPECT_EQ(Config().testerGpib.primaryAddress, 20);
  // After the release BusFind still reports one listener, which a search that went on would open
  // with ibdev. A count of 0 shows that the cancel was obeyed.
  EXPECT_EQ(bus_.ibdevCalls, 0) << "nothing asked on the bus after the cancel";
}

TEST_F(SettingsDialogsTest, TesterSearchFillsTheAddress) {
  Config().gpibActive = 1;
  Config().gpibCard = 1;
  app_->gpib = BusTable();
  bus_.testerPad = 9;
  WhenShown("133", [&](QWidget* dialog) {
    Click(dialog, QString::number(IDC_SEARCH));
    // The field can be read right after the click, since nothing blocks this search and it is over
    // when Click returns.
    EXPECT_EQ(Child<QLineEdit>(dialog, IDC_PRIMARY_ADDRESS)->text(), "9");
    Click(dialog, QString::number(kav::IDOK));
  });
  EXPECT_TRUE(RunRemotePortDialog(*app_, nullptr));
  EXPECT_EQ(Config().testerGpib.primaryAddress, 9);
}

// The serial device path as the window shows it in both languages: the caption beside the
// field (its Windows-1252 text reaches the window as UTF-8), and the refusal of a path that is
// not there, which keeps the dialog open and the stored path as it was.
TEST_F(SettingsDialogsTest, DevicePathFieldAndItsRefusalInBothLanguages) {
  const struct {
    int language;
    QString caption;
    QString refusal;
  } cases[] = {
      {kav::LangEnglish, "Device Path:", "The device \"/dev/ttyUSB_kavro_absent\" does not exist."},
      {kav::LangGerman, QString::fromUtf8("Ger\u00e4tepfad:"),
       QString::fromUtf8("Das Ger\u00e4t \"/dev/ttyUSB_kavro_absent\" gibt es nicht.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    kav::SetLanguage(c.language);
    // With the GPIB port off the tester is on the serial port, and the path field is enabled.
    Config().gpibActive = 0;
    // A device present on any Unix system, so the path the dialog starts with passes as existing.
    Config().testerSerialDevice = "/dev/null";
    QString shown;
    bool stayedOpen = false;
    WhenShown("133", [&](QWidget* dialog) {
      auto* edit = Child<QLineEdit>(dialog, IDC_DEVICE_PATH);
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->text(), "/dev/null");
      EXPECT_TRUE(edit->isEnabled());
      QLabel* caption = nullptr;
      for (QLabel* label : dialog->findChildren<QLabel*>()) {
        // The caption is found by its link to the field and not by its text, so a wrong text shows
        // up as such in the comparison below.
        if (label->buddy() == edit) caption = label;
      }
      ASSERT_NE(caption, nullptr);
      EXPECT_EQ(caption->text(), c.caption);
      edit->selectAll();
      QTest::keyClicks(edit, "/dev/ttyUSB_kavro_absent");
      // The refusal is a message box of its own, shown while OK is being clicked.
      kavtest::WhenModal<QMessageBox>([&shown](QMessageBox* box) {
        shown = box->text();
        box->button(QMessageBox::Ok)->click();
      });
      Click(dialog, QString::number(kav::IDOK));
      // Read after the refusal and before Cancel, as this is the only moment that shows whether OK
      // left the dialog open.
      stayedOpen = dialog->isVisible();
      Click(dialog, QString::number(kav::IDCANCEL));
    });
    EXPECT_FALSE(RunRemotePortDialog(*app_, nullptr));
    // Compares only the beginning, so the message may go on after this sentence.
    EXPECT_TRUE(shown.startsWith(c.refusal)) << shown.toStdString();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(Config().testerSerialDevice, "/dev/null");
  }
  kav::SetLanguage(kav::LangEnglish);
}

TEST_F(SettingsDialogsTest, SymbolsDialogShowsThePicturesAndStoresTheChoice) {
  // Only one passed and one failed picture exist, so both a found and a missing file are covered.
  WriteBmp("PASSED1.BMP");
  WriteBmp("FAILED3.BMP");
  Config().passedSymbol = 1;
  Config().failedSymbol = 9;  // not a symbol: opens at the first
  WhenShown("9003", [](QWidget* dialog) {
    EXPECT_FALSE(Child<QLabel>(dialog, 1109)->pixmap().isNull());
    EXPECT_TRUE(Child<QLabel>(dialog, 1074)->pixmap().isNull()) << "PASSED2.BMP is missing";
    EXPECT_FALSE(Child<QLabel>(dialog, 1078)->pixmap().isNull());
    EXPECT_TRUE(Child<QRadioButton>(dialog, 1115)->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(dialog, 1117)->isChecked());
    // The ids don't follow the symbols in order: 1115 and 1116 are passed symbols 1 and 2, while
    // 1117 is the first failed symbol and 1114 the fourth.
    Child<QRadioButton>(dialog, 1116)->click();
    Child<QRadioButton>(dialog, 1114)->click();
    Click(dialog, QString::number(kav::IDOK));
  });
  EXPECT_TRUE(RunPFIndicatorDialog(*app_, nullptr));
  // Both choices are stored although neither PASSED2.BMP nor a fourth failed picture was written:
  // a symbol can be chosen without its picture.
  EXPECT_EQ(Config().passedSymbol, 2);
  EXPECT_EQ(Config().failedSymbol, 4);
}

// A new station has no symbol files of its own: the dialog shows the eight installed with the program.
TEST_F(SettingsDialogsTest, SymbolsDialogOfANewStationShowsTheProgramsOwnPictures) {
  // Only the library folder changes. The program folder stays the test's empty one, which plays
  // the new station.
  app_->libraryDir = KAV_BIN_DIR;
  WhenShown("9003", [](QWidget* dialog) {
    int shown = 0;
    // Counts each label that carries a picture; text labels have none and add 0.
    for (const QLabel* picture : dialog->findChildren<QLabel*>())
      shown += picture->pixmap().isNull() ? 0 : 1;
    EXPECT_EQ(shown, 8);
    EXPECT_GE(dialog->width(), kav::TitleBarWidth(*dialog));
    Click(dialog, QString::number(kav::IDCANCEL));
  });
  EXPECT_FALSE(RunPFIndicatorDialog(*app_, nullptr));
}

// The port's switch stands below the frames, not in the time-out's; the title names the port whole.
TEST_F(SettingsDialogsTest, AuxiliaryGpibPortShowsItsSwitchOutsideTheTimeoutFrame) {
  for (const int language : {kav::LangEnglish, kav::LangGerman}) {
    kav::SetLanguage(language);
    WhenShown(QString::number(IDD_AUX_GPIB), [](QWidget* dialog) {
      auto* enable = Child<QCheckBox>(dialog, IDC_ENABLE_PORT);
      ASSERT_NE(enable, nullptr);
      // Checks against every frame in the dialog, not only the time-out's, so moving the switch
      // into another one fails as well.
      for (const QGroupBox* box : dialog->findChildren<QGroupBox*>())
        EXPECT_FALSE(box->isAncestorOf(enable)) << box->title().toStdString();
      EXPECT_TRUE(dialog->windowTitle().endsWith(QStringLiteral(" 10"))) << dialog->windowTitle().toStdString();
      EXPECT_GE(dialog->width(), kav::TitleBarWidth(*dialog));
      Click(dialog, QString::number(kav::IDCANCEL));
    });
    // The 10 passed here is the number that the title has to end with.
    EXPECT_FALSE(RunAuxGpibPortDialog(*app_, 10, nullptr));
  }
  kav::SetLanguage(kav::LangEnglish);
}

// The view filter leaves the report view at its top, repainted, whether the operator confirmed
// or cancelled it.
TEST_F(SettingsDialogsTest, TheViewFilterResetsTheViewAfterOkAndAfterCancel) {
  // Stands for the main window: it declines each question and counts how often the view was reset.
  class Window : public kav::app::CommandUi {
  public:
    bool AskScannedCode(const std::string&, std::string&) override { return false; }
    bool AskProceedAsAdministrator() override { return false; }
    bool AskSequenceForCode(const std::string&, const std::string&, int, std::string&) override { return false; }
    bool AskShortcut(const std::string&, const kav::StringList&, int, const std::string&, int, std::string&) override {
      return false;
    }
    void ResetAndRepaint() override { ++resets; }
    int resets = 0;
  };
  struct Case {
    const char* button;
    int id;
    bool stored;
    const char* filter;  // what the context object holds afterwards
  };
  // Cancel has to come first. The filter starts out empty, and once OK has stored "3" a cancelled
  // dialog would no longer leave it empty.
  const Case cases[] = {{"Cancel", kav::IDCANCEL, false, ""}, {"OK", kav::IDOK, true, "3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // A new window for each pass, so the count starts at 0 and must be exactly 1 afterwards.
    Window window;
    WhenShown("9026", [&c](QWidget* dialog) {
      auto* filter = Child<QLineEdit>(dialog, 1250);
      ASSERT_NE(filter, nullptr);
      QTest::keyClicks(filter, "3");
      Click(dialog, QString::number(c.id));
    });
    EXPECT_EQ(RunViewFilterDialog(*app_, window), c.stored);
    EXPECT_EQ(window.resets, 1);
    EXPECT_STREQ(app_->link->ViewFilter, c.filter);
  }
}

// The list of installed test items opens wide enough for its longest name and version: no line is cut.
TEST_F(SettingsDialogsTest, TheInstalledItemsListShowsItsLongestLineWhole) {
  app_->itemNames = {"Loop Start", "Overwrite Seq. Attenuation Settings", "Search for Occupied WCDMA Channels"};
  // Versions match the names by index. The long name gets the longest version, so that its line is
  // clearly the widest.
  app_->itemVersions = {"1.0.0", "10.20.30.40", "2.0.0"};
  bool checked = false;
  WhenShown("149", [&checked](QWidget* dialog) {
    auto* list = dialog->findChild<QListWidget*>("1066");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    for (int row = 0; row < list->count(); ++row) {
      // Asks the list's own delegate how much room it wants for the line, so its margins are
      // included in the width.
      const QSize line = list->itemDelegate()->sizeHint(QStyleOptionViewItem(), list->model()->index(row, 0));
      EXPECT_LE(line.width(), list->viewport()->width()) << list->item(row)->text().toStdString();
    }
    // RunInstalledItemsDialog gives no result to check, so this flag proves that the checks above
    // ran.
    checked = true;
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  RunInstalledItemsDialog(*app_, nullptr);
  EXPECT_TRUE(checked);
}

}  // namespace
