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
// The same reading, but a number beyond [lo, hi] (however many digits it has) takes the
// nearer bound instead of wrapping; a text without a number reads as 0 before that.
KAV_API int64_t ParseClamped(const char* text, int64_t lo, int64_t hi);
KAV_API double ParseDouble(const char* text);

// Same as Format("%f"), "%i", ...: kept here for readers who only need a number text.
KAV_API std::string DoubleToText(double value, const char* fmt = "%f");

}  // namespace kav
