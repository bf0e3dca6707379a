// Bounded printf-style formatting, always in the "C" locale.
#pragma once
#include <cstring>
#include <cstdarg>
#include <cstddef>
#include <string>
#include "kav/Export.h"

namespace kav {

// Formats like printf into a std::string of whatever length the result needs.
// Numbers always use the "C" locale (a point as decimal separator), whatever the
// process locale is, because every number text ends up in a file or an instrument.
KAV_API std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
KAV_API std::string FormatV(const char* fmt, va_list args);

// Formats into a fixed buffer of `size` bytes; never writes past it and always
// terminates (when size > 0). Returns the length the full text would have had.
KAV_API int FormatTo(char* buffer, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// Copies `text` into `buffer` of `size` bytes, cut and always terminated.
KAV_API void CopyText(char* buffer, size_t size, const char* text);

// A fixed char field of a stored block read as text: up to its first NUL, never beyond the
// field (a field from a file need not be terminated).
inline std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }
template <size_t N>
std::string FieldText(const char (&field)[N]) { return FieldText(field, N); }

}  // namespace kav
