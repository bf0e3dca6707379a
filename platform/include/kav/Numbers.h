// Number texts: the conversions the stored files rely on, independent of the process locale.
#pragma once
#include <cstdint>
#include <string>
#include "kav/Export.h"

namespace kav {

// The conversions of the parameter store: skip leading blanks (space, tab, CR, LF,
// VT, FF), accept one optional sign, take the longest prefix that is a decimal
// number and give 0 when there is none. Hexadecimal forms, "NAN" and "INF" read as 0.
// ParseLong wraps like the C library's conversion to a 32-bit long did.
KAV_API int32_t ParseInt(const char* text);
KAV_API int32_t ParseLong(const char* text);
KAV_API double ParseDouble(const char* text);

// Same as Format("%f"), "%i", ...: kept here for readers who only need a number text.
KAV_API std::string DoubleToText(double value, const char* fmt = "%f");

}  // namespace kav
