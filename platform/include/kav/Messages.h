// The user messages to the main window and the message port that carries them.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>
#include "kav/Export.h"

namespace kav {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

constexpr unsigned WM_USER = 0x0400;

enum UserMessage : unsigned {
  UM_SHOW_NOTICE = WM_USER + 1,
  UM_HIDE_NOTICE = WM_USER + 2,
  UM_RUN_FINISHED = WM_USER + 3,
  UM_REDRAW_REPORT = WM_USER + 5,
  UM_DEMO_COMMAND = WM_USER + 6,
  UM_DEMO_CLEAR = WM_USER + 7,
  UM_SHOW_PICTURE = WM_USER + 8,
  UM_LOAD_SEQUENCE_FILE = WM_USER + 10,
  UM_FILL_SEQUENCE_LIST = WM_USER + 11,
  UM_RESET_SEQUENCE_SELECTION = WM_USER + 12,
  UM_SEQUENCE_CHANGED = WM_USER + 13,
  UM_PRINT_REPORT = WM_USER + 14,
  UM_GET_PROGRAM_DIR = WM_USER + 16,
  UM_SET_AUTOSAVE_PATH = WM_USER + 17,
  UM_SET_REPORT_SETTINGS = WM_USER + 18,
  UM_SET_ITEM_ATTENUATION = WM_USER + 19,
  UM_GET_SEQUENCE_DIR = WM_USER + 20,
  UM_RESTART_SEQUENCE = WM_USER + 21,
  UM_REFRESH_MAIN_WINDOW = WM_USER + 22,
  UM_COUNT_YIELD = WM_USER + 23,
  UM_GET_ATTENUATION_MODE = WM_USER + 24,
  UM_APPLY_PHONE_ENTRY = WM_USER + 25,
  UM_SOFTKEY_ACTION = WM_USER + 26,
  UM_SOFTKEY_REFRESH = WM_USER + 27,
  UM_EXPORT_WRITE_ERROR = WM_USER + 28,
  UM_GET_SCANNED_CODE = WM_USER + 29,
  UM_SET_ITEM_RF_PORT = WM_USER + 30,
  UM_LOAD_SHORTCUT_SEQUENCE = WM_USER + 31,
  UM_EDIT_TAC_ENTRY = WM_USER + 32,
  UM_GET_SEQUENCE_LIST = WM_USER + 33,
  UM_GET_SEQUENCE_SELECTION = WM_USER + 34,
  UM_SELECT_SEQUENCE = WM_USER + 35,
  UM_APPLY_PHONE_ENTRY_QUIET = WM_USER + 37,
  // Sent: a text (const char*, wParam) for the message pane of the status bar, and the path of
  // a file it names (const char*, lParam; 0 for none), which the pane keeps in sight.
  UM_STATUS_TEXT = WM_USER + 40,
};

// The main window's side of the messages. Send blocks until the message was handled
// (on the user-interface thread; a send from that thread runs the handler directly);
// Post queues it and returns at once. Texts passed by address stay valid during a
// Send because the sender waits; a posted message carries no address.
class KAV_API MessagePort {
public:
  virtual ~MessagePort();
  virtual LRESULT Send(unsigned message, WPARAM wParam, LPARAM lParam) = 0;
  virtual void Post(unsigned message, WPARAM wParam, LPARAM lParam) = 0;
};

// The process's main window port; null until the main window (or a test) installs one.
KAV_API void SetMainWindowPort(MessagePort* port);
KAV_API MessagePort* GetMainWindowPort();
// Send/post to the main window; without a port a send answers 0 and a post is dropped.
KAV_API LRESULT SendToMainWindow(unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);
KAV_API void PostToMainWindow(unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);

// A port without a window: handlers registered per message, called on the sending
// thread one at a time; posted messages wait in a queue until ProcessPosted().
// Every message is logged so tests can check what was sent.
class KAV_API HeadlessMessagePort : public MessagePort {
public:
  using Handler = std::function<LRESULT(WPARAM, LPARAM)>;
  struct Record {
    unsigned message;
    WPARAM wParam;
    LPARAM lParam;
    bool posted;
  };
  HeadlessMessagePort();
  ~HeadlessMessagePort() override;
  void SetHandler(unsigned message, Handler handler);
  LRESULT Send(unsigned message, WPARAM wParam, LPARAM lParam) override;
  void Post(unsigned message, WPARAM wParam, LPARAM lParam) override;
  // Runs the queued posts in order; returns how many ran.
  int ProcessPosted();
  std::vector<Record> Log() const;
  void ClearLog();

private:
  struct Impl;
  Impl* impl_;
};

}  // namespace kav
