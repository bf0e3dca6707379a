// The Qt message port: direct calls on the user-interface thread, queued (blocking or not) from others.
#include "kav/qt/QtMessagePort.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <exception>
#include <utility>

#include "kav/Trace.h"

namespace kav {

namespace {

// The object whose thread runs the handlers: the application's thread.
std::unique_ptr<QObject> MakeReceiver() {
  auto receiver = std::make_unique<QObject>();
  if (QCoreApplication* app = QCoreApplication::instance()) receiver->moveToThread(app->thread());
  return receiver;
}

}  // namespace

QtMessagePort::QtMessagePort() : receiver_(MakeReceiver()) {}

QtMessagePort::~QtMessagePort() {
  // Deleting the receiver drops its queued calls and releases any sender still blocked on one.
  receiver_.reset();
}

void QtMessagePort::SetHandler(unsigned message, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (handler) {
    handlers_[message] = std::move(handler);
  } else {
    handlers_.erase(message);
  }
}

bool QtMessagePort::OnUiThread() const { return QThread::currentThread() == receiver_->thread(); }

LRESULT QtMessagePort::Dispatch(unsigned message, WPARAM wParam, LPARAM lParam) {
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = handlers_.find(message);
    if (it != handlers_.end()) handler = it->second;
  }
  if (!handler) return 0;
  // A handler's exception must not unwind through Qt's event loop.
  try {
    return handler(wParam, lParam);
  } catch (const std::exception& e) {
    Trace("message 0x%X: handler failed: %s\n", message, e.what());
  } catch (...) {
    Trace("message 0x%X: handler failed\n", message);
  }
  return 0;
}

LRESULT QtMessagePort::Send(unsigned message, WPARAM wParam, LPARAM lParam) {
  if (OnUiThread()) return Dispatch(message, wParam, lParam);
  LRESULT result = 0;
  QMetaObject::invokeMethod(
      receiver_.get(), [this, &result, message, wParam, lParam] { result = Dispatch(message, wParam, lParam); },
      Qt::BlockingQueuedConnection);
  return result;
}

void QtMessagePort::Post(unsigned message, WPARAM wParam, LPARAM lParam) {
  QMetaObject::invokeMethod(
      receiver_.get(), [this, message, wParam, lParam] { Dispatch(message, wParam, lParam); }, Qt::QueuedConnection);
}

}  // namespace kav
