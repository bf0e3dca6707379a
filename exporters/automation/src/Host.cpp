// The class registry, the call log and the driver: how a client reaches and calls the stand-in servers.
#include <cmath>
#include <utility>

#include "Server.h"
#include "kav/Dialogs.h"
#include "kav/Trace.h"
#include "kav/automation/Registry.h"

namespace kav::automation {

namespace detail {

// The factories are only stored here. Calling one would construct a ServerObject, whose
// constructor calls Get() and would re-enter the initialization of the static host.
HostImpl::HostImpl() {
  classes_["Excel.Application"].create = NewSpreadsheetApplication;
  classes_["Word.Application"].create = NewWordApplication;
}

HostImpl& HostImpl::Get() {
  // Never destroyed: objects of the servers may be let go during the process's exit.
  static HostImpl& host = *new HostImpl;
  return host;
}

// An unknown program id is ignored; operator[] would add a class without a factory. A running
// instance is kept, though Running() hides it while the class is NotRegistered.
void HostImpl::SetAvailability(const std::string& progId, Availability availability) {
  std::lock_guard lock(mutex_);
  auto it = classes_.find(progId);
  if (it != classes_.end()) it->second.availability = availability;
}

void HostImpl::SetLogging(bool on) {
  std::lock_guard lock(mutex_);
  logging_ = on;
}

std::vector<CallRecord> HostImpl::CallLog() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void HostImpl::ClearLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

std::vector<std::string> HostImpl::WrittenFiles() const {
  std::lock_guard lock(mutex_);
  return written_;
}

// There is one fault slot, so a second call replaces the first. `skip` counts the matching calls
// that still succeed.
void HostImpl::InjectFault(const std::string& type, const std::string& member, uint32_t skip) {
  std::lock_guard lock(mutex_);
  fault_ = Fault{type, member, skip, true};
}

// With skip 2, the first two matching calls lower it to 1 and 0 and pass; the third disarms the
// fault and returns true, so a fault fires once.
bool HostImpl::FaultDue(const char* type, const char* member) {
  std::lock_guard lock(mutex_);
  if (!fault_.armed || fault_.type != type || fault_.member != member) return false;
  if (fault_.skip > 0) {
    --fault_.skip;
    return false;
  }
  fault_.armed = false;
  return true;
}

// Clears the fault, the running instances, the log and the list of files. Availability, the
// logging switch and the id counter stay, so object ids are not reused after a reset. Dropping the
// pointers does not call Release().
void HostImpl::Reset() {
  std::vector<DispatchPtr> ended;  // destroyed outside the lock
  {
    std::lock_guard lock(mutex_);
    fault_ = Fault{};
    for (auto& [name, cls] : classes_) ended.push_back(std::move(cls.running));
    log_.clear();
    written_.clear();
  }
}

// A class set to StartFails still counts as registered; its failure shows up in Start().
bool HostImpl::Lookup(const std::string& progId) const {
  std::lock_guard lock(mutex_);
  auto it = classes_.find(progId);
  return it != classes_.end() && it->second.availability != Availability::NotRegistered;
}

DispatchPtr HostImpl::Running(const std::string& progId) const {
  std::lock_guard lock(mutex_);
  auto it = classes_.find(progId);
  if (it == classes_.end() || it->second.availability == Availability::NotRegistered) return nullptr;
  return it->second.running;
}

// Returns the instance without AddRef; the driver that attaches it does the counting. `error` is
// written only on failure and may be null.
DispatchPtr HostImpl::Start(const std::string& progId, std::string* error) {
  Factory create;
  {
    std::lock_guard lock(mutex_);
    auto it = classes_.find(progId);
    if (it == classes_.end() || it->second.availability == Availability::NotRegistered) {
      if (error) *error = "Class not registered.";
      return nullptr;
    }
    if (it->second.availability == Availability::StartFails) {
      if (error) *error = "Server execution failed.";
      return nullptr;
    }
    // Copied so that it can run without the lock: constructing a ServerObject calls NewObjectId(),
    // which takes the same non-recursive mutex and would deadlock.
    create = it->second.create;
  }
  DispatchPtr app = create();
  std::lock_guard lock(mutex_);
  classes_[progId].running = app;  // the new instance is the running one from now on
  return app;
}

// Ids start at 1, which leaves 0 free for a result object that is not a ServerObject.
uint32_t HostImpl::NewObjectId() {
  std::lock_guard lock(mutex_);
  return nextObjectId_++;
}

bool HostImpl::Logging() const {
  std::lock_guard lock(mutex_);
  return logging_;
}

void HostImpl::Log(CallRecord record) {
  std::lock_guard lock(mutex_);
  // Checked again under the lock, since logging may have been switched off after Invoke() read it.
  if (logging_) log_.push_back(std::move(record));
}

void HostImpl::AddWrittenFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  written_.push_back(path);
}

// The member table is kept by pointer, not copied, so it must outlive the object; the servers pass
// static arrays.
ServerObject::ServerObject(const char* type, const Member* members, size_t memberCount)
    : type_(type), members_(members), memberCount_(memberCount), id_(HostImpl::Get().NewObjectId()) {}

Variant ServerObject::Invoke(int32_t dispId, InvokeKind kind, const std::vector<Variant>& args) {
  const Member* member = nullptr;
  for (size_t i = 0; i < memberCount_; ++i) {
    // `kinds` is a bit mask, so one entry can serve both a property get and a method call.
    if (members_[i].dispId == dispId && (members_[i].kinds & kind)) member = &members_[i];
  }
  HostImpl& host = HostImpl::Get();
  // Read once, so that a switch during the call cannot leave a half-filled record.
  const bool logging = host.Logging();
  CallRecord record;
  if (logging) {
    record.object = id_;
    record.type = type_;
    record.member = member ? member->name : "?";
    record.dispId = dispId;
    record.kind = kind;
    // Objects are logged as Empty; storing them would keep server objects alive as long as the
    // log.
    for (const Variant& a : args) record.args.push_back(a.Type() == VarType::Object ? Variant() : a);
  }
  try {
    // Thrown inside the try so that an unknown member is logged too, under the name "?".
    if (!member) throw AutomationError(kDispMemberNotFound, "Unknown name.");
    // Comes before Call(), so an injected failure leaves the server's state untouched.
    if (host.FaultDue(type_, member->name)) throw AutomationError(kDispException, "The server rejected the call.");
    Variant result = Call(dispId, kind, args);
    if (logging) {
      if (result.Type() == VarType::Object) {
        auto* object = dynamic_cast<ServerObject*>(result.Object().get());
        record.resultObject = object ? object->Id() : 0;
      } else {
        record.result = result;
      }
      host.Log(std::move(record));
    }
    return result;
  } catch (const std::exception& e) {
    if (logging) {
      record.error = e.what();
      host.Log(std::move(record));
    }
    // Rethrows the original exception, so the caller still gets its type and status code.
    throw;
  }
}

void ServerObject::CheckCount(const std::vector<Variant>& args, size_t min, size_t max) {
  if (args.size() < min || args.size() > max) throw AutomationError(kDispBadParamCount, "Invalid number of parameters.");
}

int32_t ServerObject::ArgInt(const Variant& v) {
  if (v.Type() == VarType::I2 || v.Type() == VarType::I4) return v.Int();
  const double d = std::nearbyint(v.ToDouble());
  // Written as a negated range test so that NaN, which fails every comparison, is rejected before
  // the cast.
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) throw AutomationError(kDispException, "Overflow.");
  return static_cast<int32_t>(d);
}

double ServerObject::ArgReal(const Variant& v) {
  const double d = v.ToDouble();
  if (!std::isfinite(d)) throw AutomationError(kDispException, "Invalid procedure call or argument.");
  return d;
}

bool ServerObject::ArgBool(const Variant& v) { return v.ToDouble() != 0.0; }

// Numbers are not turned into text. The reference points into `v` and lives only as long as it
// does.
const std::string& ServerObject::ArgText(const Variant& v) {
  if (v.Type() != VarType::String) throw AutomationError(kDispTypeMismatch, "Type mismatch.");
  return v.Text();
}

}  // namespace detail

Host& ThisHost() { return detail::HostImpl::Get(); }

bool ClassIdFromProgId(const std::string& progId, ClassId& id) {
  if (!detail::HostImpl::Get().Lookup(progId)) return false;
  id.progId = progId;
  return true;
}

DispatchPtr GetActiveObject(const ClassId& id) { return detail::HostImpl::Get().Running(id.progId); }

DispatchPtr CreateInstance(const ClassId& id, std::string* error) { return detail::HostImpl::Get().Start(id.progId, error); }

// `keep` holds the object while the old one is released, in case that release changes `other`.
DispatchDriver& DispatchDriver::operator=(const DispatchDriver& other) {
  if (this != &other) {
    DispatchPtr keep = other.object_;
    ReleaseDispatch();
    AttachDispatch(std::move(keep));
  }
  return *this;
}

// The count moves along with the pointer, so there is no AddRef here, and `other`, left null,
// releases nothing later.
DispatchDriver& DispatchDriver::operator=(DispatchDriver&& other) noexcept {
  if (this != &other) {
    ReleaseDispatch();
    object_ = std::move(other.object_);
  }
  return *this;
}

void DispatchDriver::AttachDispatch(DispatchPtr object) {
  ReleaseDispatch();
  object_ = std::move(object);
  if (object_) object_->AddRef();
}

// The member is emptied before Release() runs, so the driver already reads as detached during that
// call, while the local pointer keeps the object alive. For the spreadsheet application the last
// Release() also writes its new workbooks, so this can take time and show a message.
void DispatchDriver::ReleaseDispatch() noexcept {
  if (!object_) return;
  DispatchPtr object = std::move(object_);
  object_.reset();
  object->Release();
}

// When the start fails, the driver keeps whatever it was attached to before.
bool DispatchDriver::CreateDispatch(const ClassId& id, std::string* error) {
  DispatchPtr object = CreateInstance(id, error);
  if (!object) return false;
  AttachDispatch(std::move(object));
  return true;
}

Variant DispatchDriver::InvokeHelper(int32_t dispId, InvokeKind kind, std::initializer_list<Variant> args) const {
  if (!object_) throw AutomationError(kDispException, "The object is not attached.");
  return object_->Invoke(dispId, kind, std::vector<Variant>(args));
}

// Never returns null: a Variant built from a null pointer has the type Empty and is rejected here.
DispatchPtr DispatchDriver::InvokeForObject(int32_t dispId, InvokeKind kind, std::initializer_list<Variant> args) const {
  Variant v = InvokeHelper(dispId, kind, args);
  if (v.Type() != VarType::Object) throw AutomationError(kDispTypeMismatch, "Type mismatch.");
  return v.Object();
}

// The caller owns `stopped`, which is set before anything is shown, so later failures of the same
// export stay silent. Exceptions are swallowed because one leaving a noexcept function would end
// the program.
void StopExportOnce(bool& stopped, const char* library, const std::string& text, const char* why) noexcept {
  const bool first = !stopped;
  stopped = true;
  if (!first) return;
  try {
    kav::Trace("%s: %s\n", library, why);
    kav::MessageBox(text + why, "Kavro", kav::MB_OK | kav::MB_ICONERROR);
  } catch (...) {
  }
}

}  // namespace kav::automation
