// Client wrappers of the spreadsheet application's objects ("Excel.Application"), by their dispatch ids.
#pragma once
#include <cstdint>

#include "kav/automation/Dispatch.h"

namespace kav::automation::excel {

namespace dispid {
// The wrappers call by these numbers and never by name, so each must match the id the server gives
// that member.
constexpr int32_t Visible = 0x22E;
constexpr int32_t Workbooks = 0x23C;
constexpr int32_t UserControl = 0x4BA;
constexpr int32_t Add = 0xB5;
constexpr int32_t Sheets = 0x1E5;
constexpr int32_t Item = 0xAA;
constexpr int32_t Range = 0xC5;
constexpr int32_t Value = 6;
constexpr int32_t NumberFormat = 0xC1;
constexpr int32_t Font = 0x92;
constexpr int32_t Bold = 0x60;
constexpr int32_t Italic = 0x65;
constexpr int32_t Size = 0x68;
}  // namespace dispid

class Font : public DispatchDriver {
public:
  using DispatchDriver::DispatchDriver;
  void SetBold(const Variant& v) const { SetProperty(dispid::Bold, v); }
  void SetItalic(const Variant& v) const { SetProperty(dispid::Italic, v); }
  void SetSize(const Variant& v) const { SetProperty(dispid::Size, v); }
};

class Range : public DispatchDriver {
public:
  using DispatchDriver::DispatchDriver;
  // The Variant's type decides what the cell holds: a number stays a number, a string becomes
  // text.
  void SetValue(const Variant& v) const { SetProperty(dispid::Value, v); }
  // How the cell shows its number ("0.00", "General"); the stored value stays whole.
  void SetNumberFormat(const Variant& v) const { SetProperty(dispid::NumberFormat, v); }
  // Returns the bare object; the caller wraps it in a Font, which then holds it and lets go when
  // destroyed.
  DispatchPtr GetFont() const { return InvokeForObject(dispid::Font, kPropertyGet); }
};

class Worksheet : public DispatchDriver {
public:
  using DispatchDriver::DispatchDriver;
  // Takes the two corners of the area. For a single cell the caller passes the same address twice,
  // as in A1 and A1.
  DispatchPtr GetRange(const Variant& cell1, const Variant& cell2) const {
    return InvokeForObject(dispid::Range, kPropertyGet, {cell1, cell2});
  }
};

class Sheets : public DispatchDriver {
public:
  using DispatchDriver::DispatchDriver;
  // The index counts from 1, so the first sheet is 1 and not 0.
  DispatchPtr GetItem(const Variant& index) const { return InvokeForObject(dispid::Item, kPropertyGet, {index}); }
};

class Workbook : public DispatchDriver {
public:
  using DispatchDriver::DispatchDriver;
  DispatchPtr GetSheets() const { return InvokeForObject(dispid::Sheets, kPropertyGet); }
};

class Workbooks : public DispatchDriver {
public:
  using DispatchDriver::DispatchDriver;
  // A method call, unlike the property gets around it. Variant::Missing() for `templ` leaves the
  // template out and gives a blank workbook.
  DispatchPtr Add(const Variant& templ) const { return InvokeForObject(dispid::Add, kMethod, {templ}); }
};

class Application : public DispatchDriver {
public:
  using DispatchDriver::DispatchDriver;
  // An instance started through automation stays hidden until this is set.
  void SetVisible(bool v) const { SetProperty(dispid::Visible, Variant(v)); }
  DispatchPtr GetWorkbooks() const { return InvokeForObject(dispid::Workbooks, kPropertyGet); }
  // With true, the application stays open once the last client reference is gone, so it has to be
  // set before ReleaseDispatch.
  void SetUserControl(bool v) const { SetProperty(dispid::UserControl, Variant(v)); }
};

}  // namespace kav::automation::excel
