// Inside the automation layer: the host with its class registry and call log, and the base of every server object.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kav/automation/Dispatch.h"
#include "kav/automation/Host.h"

namespace kav::automation::detail {

class HostImpl final : public Host {
public:
  using Factory = std::function<DispatchPtr()>;
  static HostImpl& Get();

  void SetAvailability(const std::string& progId, Availability availability) override;
  void SetLogging(bool on) override;
  std::vector<CallRecord> CallLog() const override;
  void ClearLog() override;
  std::vector<std::string> WrittenFiles() const override;
  void InjectFault(const std::string& type, const std::string& member, uint32_t skip) override;
  void Reset() override;

  bool Lookup(const std::string& progId) const;
  DispatchPtr Running(const std::string& progId) const;
  DispatchPtr Start(const std::string& progId, std::string* error);

  uint32_t NewObjectId();
  bool Logging() const;
  void Log(CallRecord record);
  void AddWrittenFile(const std::string& path);
  // True when this call is the one a test asked to fail.
  bool FaultDue(const char* type, const char* member);

private:
  struct ServerClass {
    Factory create;
    Availability availability = Availability::Registered;
    DispatchPtr running;
  };
  HostImpl();
  mutable std::mutex mutex_;
  std::map<std::string, ServerClass> classes_;
  bool logging_ = false;
  std::vector<CallRecord> log_;
  std::vector<std::string> written_;
  uint32_t nextObjectId_ = 1;
  struct Fault {
    std::string type, member;
    uint32_t skip = 0;
    bool armed = false;
  } fault_;
};

// A member of a server object: its dispatch id, the kinds it may be invoked with and
// its name for the log.
struct Member {
  int32_t dispId;
  uint16_t kinds;
  const char* name;
};

// Base of every object of the stand-in servers: finds the member, logs the call and
// hands it to Call. Argument helpers coerce as an automation server does and throw
// AutomationError where it would reject the call.
class ServerObject : public DispatchObject {
public:
  ServerObject(const char* type, const Member* members, size_t memberCount);
  Variant Invoke(int32_t dispId, InvokeKind kind, const std::vector<Variant>& args) final;
  uint32_t Id() const { return id_; }

protected:
  virtual Variant Call(int32_t dispId, InvokeKind kind, const std::vector<Variant>& args) = 0;

  static void CheckCount(const std::vector<Variant>& args, size_t min, size_t max);
  static int32_t ArgInt(const Variant& v);
  static double ArgReal(const Variant& v);
  static bool ArgBool(const Variant& v);
  static const std::string& ArgText(const Variant& v);
  static bool Given(const std::vector<Variant>& args, size_t i) {
    return i < args.size() && !args[i].IsEmptyOrMissing();
  }

private:
  const char* type_;
  const Member* members_;
  size_t memberCount_;
  uint32_t id_;
};

// The two stand-in applications.
DispatchPtr NewSpreadsheetApplication();
DispatchPtr NewWordApplication();

}  // namespace kav::automation::detail
