// Tests of the Qt message port: sends from workers run on the UI thread and block, posts queue in order, modal loops.
#include "kav/qt/QtMessagePort.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "QtTestSupport.h"

namespace {

using kav::LRESULT;
using kav::LPARAM;
using kav::WPARAM;

constexpr unsigned kMsgA = kav::UM_REDRAW_REPORT;
constexpr unsigned kMsgB = kav::UM_COUNT_YIELD;

TEST(QtMessagePortTest, SendOnTheUiThreadCallsTheHandlerDirectly) {
  kav::QtMessagePort port;
  EXPECT_TRUE(port.OnUiThread());
  int calls = 0;
  port.SetHandler(kMsgA, [&](WPARAM w, LPARAM l) -> LRESULT {
    ++calls;
    return static_cast<LRESULT>(w) + l;
  });
  EXPECT_EQ(port.Send(kMsgA, 40, 2), 42);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(port.Send(kMsgB, 1, 1), 0);  // no handler
  port.SetHandler(kMsgA, nullptr);
  EXPECT_EQ(port.Send(kMsgA, 40, 2), 0);
  EXPECT_EQ(calls, 1);
}

TEST(QtMessagePortTest, SendFromAWorkerRunsOnTheUiThreadAndWaitsForTheHandler) {
  kav::QtMessagePort port;
  QThread* const uiThread = QThread::currentThread();
  QThread* handlerThread = nullptr;
  std::atomic<bool> senderReturned{false};
  bool senderWasWaiting = false;
  port.SetHandler(kMsgA, [&](WPARAM w, LPARAM) -> LRESULT {
    handlerThread = QThread::currentThread();
    senderWasWaiting = !senderReturned.load();
    return static_cast<LRESULT>(w * 2);
  });
  LRESULT result = 0;
  bool workerSawUiThread = true;
  kavtest::RunOnWorker([&] {
    workerSawUiThread = port.OnUiThread();
    result = port.Send(kMsgA, 21, 0);
    senderReturned = true;
  });
  EXPECT_FALSE(workerSawUiThread);
  EXPECT_EQ(handlerThread, uiThread);
  EXPECT_TRUE(senderWasWaiting);
  EXPECT_EQ(result, 42);
}

TEST(QtMessagePortTest, PostsRunLaterInTheOrderIssued) {
  kav::QtMessagePort port;
  std::vector<int> seen;
  port.SetHandler(kMsgA, [&](WPARAM w, LPARAM) -> LRESULT {
    seen.push_back(static_cast<int>(w));
    return 0;
  });
  port.SetHandler(kMsgB, [&](WPARAM w, LPARAM) -> LRESULT {
    seen.push_back(100 + static_cast<int>(w));
    return 7;
  });
  // From the UI thread itself a post still waits for the event loop.
  port.Post(kMsgA, 1, 0);
  port.Post(kMsgA, 2, 0);
  EXPECT_TRUE(seen.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));

  // From a worker: posts and a send keep their order.
  seen.clear();
  LRESULT sent = 0;
  kavtest::RunOnWorker([&] {
    port.Post(kMsgA, 3, 0);
    port.Post(kMsgA, 4, 0);
    sent = port.Send(kMsgB, 5, 0);
    port.Post(kMsgA, 6, 0);
  });
  QCoreApplication::processEvents();
  EXPECT_EQ(sent, 7);
  EXPECT_EQ(seen, (std::vector<int>{3, 4, 105, 6}));
}

TEST(QtMessagePortTest, AFailingHandlerAnswersZeroAndLeavesTheLoopRunning) {
  kav::QtMessagePort port;
  port.SetHandler(kMsgA, [](WPARAM, LPARAM) -> LRESULT { throw std::runtime_error("broken"); });
  LRESULT result = -1;
  kavtest::RunOnWorker([&] { result = port.Send(kMsgA, 0, 0); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(port.Send(kMsgA, 0, 0), 0);
}

// The UI thread sits in a modal dialog's event loop when the worker sends: that loop
// must run the handler, and the dialog closes afterwards as usual.
TEST(QtMessagePortTest, SendWhileAModalDialogIsOpenNeitherDeadlocksNorCrashes) {
  kav::QtMessagePort port;
  QThread* const uiThread = QThread::currentThread();
  bool handledInsideModal = false;
  QThread* handlerThread = nullptr;
  port.SetHandler(kMsgA, [&](WPARAM w, LPARAM) -> LRESULT {
    handlerThread = QThread::currentThread();
    handledInsideModal = QApplication::activeModalWidget() != nullptr;
    return static_cast<LRESULT>(w + 1);
  });
  std::atomic<LRESULT> result{0};
  bool dialogClosed = false;
  std::thread worker;
  QTimer::singleShot(0, [&] {
    QDialog dialog;
    dialog.setModal(true);
    QTimer::singleShot(0, &dialog, [&] {
      worker = std::thread([&] {
        result = port.Send(kMsgA, 9, 0);
        // Closed by a later call once the send came back.
        QMetaObject::invokeMethod(&dialog, [&dialog] { QTimer::singleShot(0, &dialog, &QDialog::accept); },
                                  Qt::QueuedConnection);
      });
    });
    dialog.exec();
    dialogClosed = true;
  });
  if (!kavtest::WaitUntil([&] { return dialogClosed; })) {
    std::fprintf(stderr, "send during a modal dialog did not come back: deadlock\n");
    std::_Exit(3);
  }
  worker.join();
  EXPECT_TRUE(dialogClosed);
  EXPECT_TRUE(handledInsideModal);
  EXPECT_EQ(handlerThread, uiThread);
  EXPECT_EQ(result.load(), 10);
}

}  // namespace
