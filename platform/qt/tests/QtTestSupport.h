// Helpers of the Qt tests: waits on the user-interface thread that end on the event itself, scripts that act on the
// next modal window, and worker threads the user-interface thread waits for.
#pragma once
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace kavtest {

// The bound of every wait here. Only a test that would otherwise hang reaches it: what a test waits for comes long
// before, however slow and busy the machine.
constexpr std::chrono::milliseconds kSafetyNet{60000};

// Wakes a WaitUntil of the user-interface thread from any thread. A condition that another thread makes true
// without sending anything to the user-interface thread comes with this call.
inline void WakeUi() {
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
}

// Runs this thread's events until `done()` holds. The condition is looked at first (the event may have happened
// already) and again after every batch of events; between them the thread sleeps until an event arrives. A quit
// cannot get lost, and a nested event loop that handles the event is as good as this one. False only when the
// deadline passed without it.
template <class Condition>
[[nodiscard]] bool WaitUntil(Condition done, std::chrono::milliseconds limit = kSafetyNet) {
  if (done()) return true;
  const QDeadlineTimer deadline(limit);
  QTimer alarm;  // wakes the sleeping thread at the deadline
  alarm.setSingleShot(true);
  alarm.start(limit);
  while (!done()) {
    if (deadline.hasExpired()) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // Outside an event loop nothing else deletes what asked for a later deletion, and a deletion left waiting
    // would wake this loop again at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// The window of `widget` is on the screen (the offscreen one too), and so can paint and take input.
[[nodiscard]] inline bool WaitExposed(QWidget* widget) {
  return WaitUntil([widget] {
    const QWindow* window = widget->window()->windowHandle();
    return window != nullptr && window->isExposed();
  });
}

// The window of `widget` is the active one, with the keyboard.
[[nodiscard]] inline bool WaitActive(QWidget* widget) {
  return WaitUntil([widget] {
    const QWindow* window = widget->window()->windowHandle();
    return window != nullptr && window->isActive();
  });
}

namespace detail {

// Looks for the modal window a script waits for whenever a window shows, hides, is blocked or unblocked or
// activated, and once at the next turn of the event loop; acts on it once, then goes.
class ModalWatch : public QObject {
public:
  ModalWatch(std::function<QWidget*(QWidget*)> match, std::function<void(QWidget*)> act, std::string what)
      : match_(std::move(match)), act_(std::move(act)), what_(std::move(what)) {
    QCoreApplication::instance()->installEventFilter(this);
    QPointer<ModalWatch> self(this);
    QTimer::singleShot(kSafetyNet, QCoreApplication::instance(), [self] {
      if (self) self->GiveUp();
    });
    Schedule();
  }
  ~ModalWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

  bool eventFilter(QObject* object, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::WindowActivate:
      case QEvent::WindowBlocked:
      case QEvent::WindowUnblocked:
        if (object->isWidgetType() && static_cast<QWidget*>(object)->isWindow()) Schedule();
        break;
      default: break;
    }
    return false;
  }

private:
  // A window becomes the modal one only once its showing is over: look after the event that announced it.
  void Schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    QPointer<ModalWatch> self(this);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self] { if (self) self->Look(); }, Qt::QueuedConnection);
  }
  void Look() {
    scheduled_ = false;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    QWidget* found = match_(modal);
    if (found == nullptr) return;
    std::function<void(QWidget*)> act = std::move(act_);
    delete this;  // before acting: the act may open the next window a script waits for
    act(found);
  }
  void GiveUp() {
    ADD_FAILURE() << what_ << " did not open";
    QWidget* modal = QApplication::activeModalWidget();
    delete this;
    if (modal != nullptr) modal->close();  // so that the test ends
  }

  std::function<QWidget*(QWidget*)> match_;
  std::function<void(QWidget*)> act_;
  std::string what_;
  bool scheduled_ = false;
};

}  // namespace detail

// Runs `act` on the user-interface thread as soon as a modal window of type T other than `except` is open. When
// none opens the test fails at the safety net and the modal window, if any, is closed, so that the test ends.
template <class T>
void WhenModal(std::function<void(T*)> act, QWidget* except = nullptr) {
  new detail::ModalWatch(
      [except](QWidget* modal) -> QWidget* { return modal != except ? dynamic_cast<T*>(modal) : nullptr; },
      [act = std::move(act)](QWidget* found) { act(dynamic_cast<T*>(found)); }, "the expected modal window");
}

// As WhenModal, for the modal window named `name` (its object name), whatever its type.
inline void WhenShown(const QString& name, std::function<void(QWidget*)> act) {
  new detail::ModalWatch([name](QWidget* modal) { return modal->objectName() == name ? modal : nullptr; },
                         std::move(act), "window " + name.toStdString());
}

// Runs `work` on a new thread while this (the user-interface) thread handles its events, until the work is done.
// A work that never ends is a deadlock: the test program stops.
inline void RunOnWorker(const std::function<void()>& work) {
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    work();
    finished = true;
    WakeUi();
  });
  if (!WaitUntil([&] { return finished.load(); })) {
    std::fprintf(stderr, "worker thread did not finish: deadlock\n");
    std::_Exit(3);
  }
  worker.join();
}

}  // namespace kavtest
