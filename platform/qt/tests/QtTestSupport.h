// Helpers of the Qt backend tests: scripts that act on the next modal window, and worker threads the UI waits for.
#pragma once
#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>

namespace kavtest {

// Runs `act` on the user-interface thread as soon as a modal window of type T other than
// `except` is open. Looked for from the event loop every few milliseconds; after some
// seconds without one the test fails and the modal window, if any, is closed.
template <class T>
void WhenModal(std::function<void(T*)> act, QWidget* except = nullptr, int attemptsLeft = 2000) {
  QTimer::singleShot(attemptsLeft == 2000 ? 0 : 5, [act = std::move(act), except, attemptsLeft]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    if (T* found = dynamic_cast<T*>(modal); found != nullptr && modal != except) {
      act(found);
      return;
    }
    if (attemptsLeft > 0) {
      WhenModal<T>(std::move(act), except, attemptsLeft - 1);
      return;
    }
    ADD_FAILURE() << "the expected modal window did not open";
    if (modal != nullptr) modal->close();
  });
}

// Runs `work` on a new thread while this (the user-interface) thread runs its event loop,
// until the work is done. A work that never ends is a deadlock: the test program stops.
inline void RunOnWorker(const std::function<void()>& work, int timeoutMs = 30000) {
  QEventLoop loop;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    work();
    finished = true;
    QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  while (!finished) {
    loop.exec();
    if (!finished) {
      std::fprintf(stderr, "worker thread did not finish: deadlock\n");
      std::_Exit(3);
    }
  }
  worker.join();
}

}  // namespace kavtest
