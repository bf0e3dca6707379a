// The value type of automation calls: empty, omitted, bool, 16/32-bit integer, float, double, text or object.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace kav::automation {

class DispatchObject;
using DispatchPtr = std::shared_ptr<DispatchObject>;

// Status codes an automation server answers with, the values callers of such servers know.
enum : int32_t {
  kDispMemberNotFound = static_cast<int32_t>(0x80020003u),
  kDispTypeMismatch = static_cast<int32_t>(0x80020005u),
  kDispBadParamCount = static_cast<int32_t>(0x8002000Eu),
  kDispBadIndex = static_cast<int32_t>(0x8002000Bu),
  kDispException = static_cast<int32_t>(0x80020009u),
};

// The "dispatch exception": a call the server rejected. It never leaves the library
// that made the call; the exporters catch it at their entry points.
class AutomationError : public std::runtime_error {
public:
  AutomationError(int32_t code, const std::string& description) : std::runtime_error(description), code_(code) {}
  int32_t Code() const { return code_; }

private:
  int32_t code_;
};

enum class VarType : uint8_t { Empty, Missing, Bool, I2, I4, R4, R8, String, Object };

// Texts are Windows-1252 bytes, as everywhere in the system; a server recodes them
// where its file format wants something else.
class Variant {
public:
  Variant() = default;
  Variant(bool v) : type_(VarType::Bool) { num_.b = v; }
  Variant(int16_t v) : type_(VarType::I2) { num_.i = v; }
  Variant(int32_t v) : type_(VarType::I4) { num_.i = v; }
  Variant(float v) : type_(VarType::R4) { num_.d = v; }
  Variant(double v) : type_(VarType::R8) { num_.d = v; }
  Variant(const char* v) : type_(VarType::String), text_(v ? v : "") {}
  Variant(std::string v) : type_(VarType::String), text_(std::move(v)) {}
  Variant(DispatchPtr v) : type_(v ? VarType::Object : VarType::Empty), object_(std::move(v)) {}

  // An optional argument left out (the caller's "omitted" marker).
  static Variant Missing() {
    Variant v;
    v.type_ = VarType::Missing;
    return v;
  }

  VarType Type() const { return type_; }
  bool IsNumber() const {
    return type_ == VarType::Bool || type_ == VarType::I2 || type_ == VarType::I4 || type_ == VarType::R4 ||
           type_ == VarType::R8;
  }
  bool IsEmptyOrMissing() const { return type_ == VarType::Empty || type_ == VarType::Missing; }

  // Raw access; the caller has checked the type.
  bool Bool() const { return num_.b; }
  int32_t Int() const { return num_.i; }
  double Real() const { return num_.d; }
  const std::string& Text() const { return text_; }
  const DispatchPtr& Object() const { return object_; }

  // The numeric value of any number type; throws a type mismatch for the others,
  // as a server's argument coercion does.
  double ToDouble() const {
    switch (type_) {
      case VarType::Bool: return num_.b ? -1.0 : 0.0;  // automation's true is -1
      case VarType::I2:
      case VarType::I4: return num_.i;
      case VarType::R4:
      case VarType::R8: return num_.d;
      default: throw AutomationError(kDispTypeMismatch, "Type mismatch.");
    }
  }

private:
  VarType type_ = VarType::Empty;
  union {
    bool b;
    int32_t i;
    double d;
  } num_{};
  std::string text_;
  DispatchPtr object_;
};

inline const char* VarTypeName(VarType t) {
  switch (t) {
    case VarType::Empty: return "Empty";
    case VarType::Missing: return "Missing";
    case VarType::Bool: return "Bool";
    case VarType::I2: return "I2";
    case VarType::I4: return "I4";
    case VarType::R4: return "R4";
    case VarType::R8: return "R8";
    case VarType::String: return "String";
    case VarType::Object: return "Object";
  }
  return "?";
}

}  // namespace kav::automation
