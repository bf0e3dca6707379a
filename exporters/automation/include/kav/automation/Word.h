// Client wrappers of the word processor's objects ("Word.Application"), by their dispatch ids.
#pragma once
#include <cstdint>

#include "kav/automation/Dispatch.h"

namespace kav::automation::word {

namespace dispid {
// ServerObject::Invoke matches an id together with the invoke kind, so each id must go out with
// the right kind: Documents as a property get, DocumentsAdd as a method.
constexpr int32_t Visible = 0x17;
constexpr int32_t Documents = 6;
constexpr int32_t DocumentsAdd = 0xB;
constexpr int32_t Paragraphs = 0x10;
constexpr int32_t TabStops = 0x44F;
constexpr int32_t TabStopsAdd = 0x64;
constexpr int32_t Range = 0x7D0;
constexpr int32_t End = 4;
constexpr int32_t Text = 0;
constexpr int32_t Font = 5;
constexpr int32_t Size = 0x8D;
constexpr int32_t Bold = 0x82;
constexpr int32_t Italic = 0x83;
}  // namespace dispid

class Font : public DispatchDriver {
public:
  using DispatchDriver::DispatchDriver;
  void SetSize(float v) const { SetProperty(dispid::Size, Variant(v)); }
  // Sent as I4, not Bool, so the number given here reaches the server unchanged.
  void SetBold(int32_t v) const { SetProperty(dispid::Bold, Variant(v)); }
  void SetItalic(int32_t v) const { SetProperty(dispid::Italic, Variant(v)); }
};

class Range : public DispatchDriver {
public:
  using DispatchDriver::DispatchDriver;
  // I2 and I4 both pass because Variant keeps either in the same integer field, which Int() reads.
  // A float or double sits in another field of the union, so it is rejected instead of being
  // misread.
  int32_t GetEnd() const {
    Variant v = GetProperty(dispid::End);
    if (v.Type() != VarType::I4 && v.Type() != VarType::I2) throw AutomationError(kDispTypeMismatch, "Type mismatch.");
    return v.Int();
  }
  // A null `text` is sent as an empty String, since Variant's constructor replaces it.
  void SetText(const char* text) const { SetProperty(dispid::Text, Variant(text)); }
  // Throws a type mismatch rather than returning null. The pointer is not counted with AddRef yet;
  // attaching it to a driver does that.
  DispatchPtr GetFont() const { return InvokeForObject(dispid::Font, kPropertyGet); }
};

class TabStops : public DispatchDriver {
public:
  using DispatchDriver::DispatchDriver;
  // Arguments go by position, so an optional one is left out with Variant::Missing(), not by
  // shortening the list.
  DispatchPtr Add(float position, const Variant& alignment, const Variant& leader) const {
    return InvokeForObject(dispid::TabStopsAdd, kMethod, {Variant(position), alignment, leader});
  }
};

class Paragraphs : public DispatchDriver {
public:
  using DispatchDriver::DispatchDriver;
  DispatchPtr GetTabStops() const { return InvokeForObject(dispid::TabStops, kPropertyGet); }
};

class Document : public DispatchDriver {
public:
  using DispatchDriver::DispatchDriver;
  DispatchPtr GetParagraphs() const { return InvokeForObject(dispid::Paragraphs, kPropertyGet); }
  DispatchPtr GetRange(int32_t start, int32_t end) const {
    return InvokeForObject(dispid::Range, kMethod, {Variant(start), Variant(end)});
  }
};

class Documents : public DispatchDriver {
public:
  using DispatchDriver::DispatchDriver;
  // Both arguments are sent even when omitted; pass Variant::Missing() to keep the second in its
  // place.
  DispatchPtr Add(const Variant& templ, const Variant& newTemplate) const {
    return InvokeForObject(dispid::DocumentsAdd, kMethod, {templ, newTemplate});
  }
};

class Application : public DispatchDriver {
public:
  using DispatchDriver::DispatchDriver;
  void SetVisible(bool v) const { SetProperty(dispid::Visible, Variant(v)); }
  DispatchPtr GetDocuments() const { return InvokeForObject(dispid::Documents, kPropertyGet); }
};

}  // namespace kav::automation::word
