// Automation objects reached by dispatch id, and the client-side driver that holds and calls one.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "kav/automation/Variant.h"

namespace kav::automation {

// How a member is invoked.
enum InvokeKind : uint16_t { kMethod = 1, kPropertyGet = 2, kPropertyPut = 4 };

// An object of an automation server. Invoke throws AutomationError when the server
// rejects the call (unknown member, wrong argument count or type, bad value).
class DispatchObject {
public:
  virtual ~DispatchObject() = default;
  // Arguments in the order of the member's parameter list; a property put passes the
  // new value as its last argument.
  virtual Variant Invoke(int32_t dispId, InvokeKind kind, const std::vector<Variant>& args) = 0;
  // Client references, counted by the drivers that hold the object. A server may act
  // when its last client lets go (an application hands its documents to the operator).
  virtual void AddRef() noexcept {}
  virtual void Release() noexcept {}
};

struct ClassId;

// Holds one object for a client, the way a generated wrapper class does: copies share
// the object and count as client references; ReleaseDispatch lets go of it.
class DispatchDriver {
public:
  DispatchDriver() = default;
  explicit DispatchDriver(DispatchPtr object) { AttachDispatch(std::move(object)); }
  DispatchDriver(const DispatchDriver& other) { AttachDispatch(other.object_); }
  DispatchDriver& operator=(const DispatchDriver& other);
  DispatchDriver(DispatchDriver&& other) noexcept : object_(std::move(other.object_)) {}
  DispatchDriver& operator=(DispatchDriver&& other) noexcept;
  ~DispatchDriver() { ReleaseDispatch(); }

  void AttachDispatch(DispatchPtr object);
  void ReleaseDispatch() noexcept;
  // Starts a new instance of the class; false (and `error` says why) when it cannot.
  bool CreateDispatch(const ClassId& id, std::string* error = nullptr);

  const DispatchPtr& Dispatch() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // Calls a member of the held object; throws AutomationError when there is none
  // or the server rejects the call.
  Variant InvokeHelper(int32_t dispId, InvokeKind kind, std::initializer_list<Variant> args = {}) const;
  void SetProperty(int32_t dispId, const Variant& value) const { InvokeHelper(dispId, kPropertyPut, {value}); }
  Variant GetProperty(int32_t dispId) const { return InvokeHelper(dispId, kPropertyGet); }
  // A property get or method call whose result is an object.
  DispatchPtr InvokeForObject(int32_t dispId, InvokeKind kind, std::initializer_list<Variant> args = {}) const;

private:
  DispatchPtr object_;
};

}  // namespace kav::automation
