// The main window's message port and the headless port used by tests and runs without a window.
#include "kav/Messages.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace kav {

namespace {
std::atomic<MessagePort*> g_mainWindowPort{nullptr};
}

MessagePort::~MessagePort() = default;

void SetMainWindowPort(MessagePort* port) { g_mainWindowPort.store(port); }

MessagePort* GetMainWindowPort() { return g_mainWindowPort.load(); }

LRESULT SendToMainWindow(unsigned message, WPARAM wParam, LPARAM lParam) {
  MessagePort* port = GetMainWindowPort();
  return port != nullptr ? port->Send(message, wParam, lParam) : 0;
}

void PostToMainWindow(unsigned message, WPARAM wParam, LPARAM lParam) {
  if (MessagePort* port = GetMainWindowPort()) port->Post(message, wParam, lParam);
}

struct HeadlessMessagePort::Impl {
  // Held while a handler runs, so handlers of two threads never overlap, as they would
  // not on one window thread. Recursive: a handler may send another message itself.
  std::recursive_mutex dispatch;
  // Guards the tables below; never held while a handler runs.
  mutable std::mutex state;
  std::map<unsigned, Handler> handlers;
  std::deque<Record> queue;
  std::vector<Record> log;

  Handler HandlerFor(unsigned message) {
    std::lock_guard<std::mutex> lock(state);
    auto it = handlers.find(message);
    return it != handlers.end() ? it->second : Handler();
  }

  LRESULT Dispatch(unsigned message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::recursive_mutex> lock(dispatch);
    // Looked up under the dispatch lock so a handler replaced meanwhile is not run afterwards.
    Handler handler = HandlerFor(message);
    return handler ? handler(wParam, lParam) : 0;
  }
};

HeadlessMessagePort::HeadlessMessagePort() : impl_(new Impl) {}

HeadlessMessagePort::~HeadlessMessagePort() { delete impl_; }

void HeadlessMessagePort::SetHandler(unsigned message, Handler handler) {
  std::lock_guard<std::mutex> lock(impl_->state);
  if (handler) {
    impl_->handlers[message] = std::move(handler);
  } else {
    impl_->handlers.erase(message);
  }
}

LRESULT HeadlessMessagePort::Send(unsigned message, WPARAM wParam, LPARAM lParam) {
  {
    std::lock_guard<std::mutex> lock(impl_->state);
    impl_->log.push_back({message, wParam, lParam, false});
  }
  return impl_->Dispatch(message, wParam, lParam);
}

void HeadlessMessagePort::Post(unsigned message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> lock(impl_->state);
  impl_->log.push_back({message, wParam, lParam, true});
  impl_->queue.push_back({message, wParam, lParam, true});
}

int HeadlessMessagePort::ProcessPosted() {
  // Only what is queued now: posts made by these handlers wait for the next call.
  std::deque<Record> batch;
  {
    std::lock_guard<std::mutex> lock(impl_->state);
    batch.swap(impl_->queue);
  }
  int count = 0;
  for (const Record& record : batch) {
    impl_->Dispatch(record.message, record.wParam, record.lParam);
    ++count;
  }
  return count;
}

std::vector<HeadlessMessagePort::Record> HeadlessMessagePort::Log() const {
  std::lock_guard<std::mutex> lock(impl_->state);
  return impl_->log;
}

void HeadlessMessagePort::ClearLog() {
  std::lock_guard<std::mutex> lock(impl_->state);
  impl_->log.clear();
}

}  // namespace kav
