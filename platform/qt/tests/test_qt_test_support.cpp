// Tests of the Qt tests' own waits: a wait ends on its event however the event comes, and a modal script finds
// its window however late it opens.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "QtTestSupport.h"

namespace {

// Where the event a wait is for comes from. Each is a way a quit posted to an event loop got lost: it ran before
// the loop did, or inside another loop.
TEST(QtTestSupportTest, AWaitEndsOnItsEventHoweverItComes) {
  struct Case {
    const char* name;
    std::function<void(bool& done)> arrange;  // makes `done` true, now or from the event loop
  };
  const Case cases[] = {
      {"before the wait began", [](bool& done) { done = true; }},
      {"handled by the event loop before the wait",
       [](bool& done) {
         QMetaObject::invokeMethod(qApp, [&done] { done = true; }, Qt::QueuedConnection);
         QCoreApplication::processEvents();
       }},
      {"from a call queued for the wait's loop",
       [](bool& done) { QMetaObject::invokeMethod(qApp, [&done] { done = true; }, Qt::QueuedConnection); }},
      {"inside a modal dialog's own loop",
       [](bool& done) {
         QTimer::singleShot(0, [&done] {
           QDialog dialog;
           QTimer::singleShot(0, &dialog, [&] {
             done = true;
             dialog.accept();
           });
           dialog.exec();
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool done = false;
    c.arrange(done);
    EXPECT_TRUE(kavtest::WaitUntil([&] { return done; }));
  }
}

TEST(QtTestSupportTest, AConditionAnotherThreadMakesTrueWakesTheWait) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    done = true;
    kavtest::WakeUi();
  });
  EXPECT_TRUE(kavtest::WaitUntil([&] { return done.load(); }));
  worker.join();
}

TEST(QtTestSupportTest, AWaitForWhatNeverComesEndsAtItsDeadline) {
  EXPECT_FALSE(kavtest::WaitUntil([] { return false; }, std::chrono::milliseconds(20)));
}

// A modal script acts on its window when the window opens later than the script was set, when it is open already,
// and when it shows again after another modal window above it closed.
TEST(QtTestSupportTest, AModalScriptFindsItsWindowHoweverLateItOpens) {
  int acted = 0;
  kavtest::WhenModal<QMessageBox>([&](QMessageBox* box) {
    ++acted;
    box->reject();
  });
  // Opened only after some turns of the event loop.
  QTimer::singleShot(0, [] {
    QTimer::singleShot(0, [] {
      QMessageBox box(QMessageBox::Information, "Later", "Later");
      box.exec();
    });
  });
  ASSERT_TRUE(kavtest::WaitUntil([&] { return acted == 1; }));

  QDialog below;
  bool belowSeenAgain = false;
  kavtest::WhenModal<QDialog>([&](QDialog* dialog) {
    // Set while this dialog is open: the box above it, then this dialog once the box has gone.
    kavtest::WhenModal<QMessageBox>([&](QMessageBox* box) {
      kavtest::WhenModal<QDialog>(
          [&](QDialog* again) {
            belowSeenAgain = again == &below;
            again->accept();
          },
          box);  // a message box is a dialog too
      box->accept();
    });
    QMessageBox above(QMessageBox::Question, "Above", "Above", QMessageBox::Ok, dialog);
    above.exec();
  });
  EXPECT_EQ(below.exec(), QDialog::Accepted);
  EXPECT_TRUE(belowSeenAgain);
}

}  // namespace
