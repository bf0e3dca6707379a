// What a library's automation servers let a test see and steer: availability, the call log, the files written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kav/automation/Variant.h"

namespace kav::automation {

// How a program id answers: registered and startable; unknown to the registry; or
// registered but its instance cannot be started.
enum class Availability : uint8_t { Registered, NotRegistered, StartFails };

// One automation call as the server saw it. Objects are numbered in the order the
// servers created them; a call whose result is an object names it in resultObject.
struct CallRecord {
  uint32_t object = 0;
  std::string type;    // the object's class: "Application", "Range", "Font", ...
  std::string member;  // "Value", "Font", "Add", ...
  int32_t dispId = 0;
  uint16_t kind = 0;   // InvokeKind
  std::vector<Variant> args;  // object arguments are recorded as Empty
  Variant result;             // Empty for an object result
  uint32_t resultObject = 0;
  std::string error;          // set when the server rejected the call
};

// Every library that links the automation layer has its own servers and its own
// host; the library hands it out to tests. The interface is all virtual so that a
// caller outside the library reaches it without linking the layer.
class Host {
public:
  virtual void SetAvailability(const std::string& progId, Availability availability) = 0;
  // The call log is kept only while logging is on (off by default: a program that
  // runs for weeks must not collect every call it ever made).
  virtual void SetLogging(bool on) = 0;
  virtual std::vector<CallRecord> CallLog() const = 0;
  virtual void ClearLog() = 0;
  // The files the servers wrote, oldest first.
  virtual std::vector<std::string> WrittenFiles() const = 0;
  // Makes the server reject one call: the call after `skip` calls of `member` on an
  // object of class `type` throws, as a server refusing it would. Once only. Class "File",
  // member "Write" is the writing of a document's file: it throws once the file is
  // written, before the file takes its name.
  virtual void InjectFault(const std::string& type, const std::string& member, uint32_t skip) = 0;
  // Ends the running instances, as if the operator closed the office programs;
  // availability and logging are kept; the log, the list of files and a pending fault
  // are cleared.
  virtual void Reset() = 0;

protected:
  ~Host() = default;
};

// The host of the library this code is linked into.
Host& ThisHost();

// Ends an export's traffic after the office program refused a call: traces `why` under
// the library's name and tells the operator once (`text` is the message before the
// reason); later calls only keep `stopped` set. Never throws.
void StopExportOnce(bool& stopped, const char* library, const std::string& text, const char* why) noexcept;

}  // namespace kav::automation
