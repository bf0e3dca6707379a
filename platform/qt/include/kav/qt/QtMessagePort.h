// The main window's message port on the Qt event loop.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "kav/Messages.h"

class QObject;

namespace kav {

// Handlers run on the user-interface thread (the thread of the application object).
// Send from that thread calls the handler at once; from any other thread it queues the
// call there and blocks until the handler returned, also while that thread sits in a
// modal dialog (whose event loop runs the call). Post queues and returns; posted and
// sent messages from one thread are handled in the order they were issued.
// Create and destroy the port on the user-interface thread; messages still queued when
// it is destroyed are dropped, and a sender still waiting gets 0.
class QtMessagePort : public MessagePort {
public:
  using Handler = std::function<LRESULT(WPARAM, LPARAM)>;

  QtMessagePort();
  ~QtMessagePort() override;
  QtMessagePort(const QtMessagePort&) = delete;
  QtMessagePort& operator=(const QtMessagePort&) = delete;

  // An empty handler removes the message's handler; a message without one answers 0.
  void SetHandler(unsigned message, Handler handler);
  LRESULT Send(unsigned message, WPARAM wParam, LPARAM lParam) override;
  void Post(unsigned message, WPARAM wParam, LPARAM lParam) override;

  // Whether the calling thread is the one the handlers run on.
  bool OnUiThread() const;

private:
  LRESULT Dispatch(unsigned message, WPARAM wParam, LPARAM lParam);

  std::unique_ptr<QObject> receiver_;
  mutable std::mutex mutex_;  // guards handlers_; never held while a handler runs
  std::map<unsigned, Handler> handlers_;
};

}  // namespace kav
