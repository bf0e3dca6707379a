// Debugger trace: goes to stderr when the environment variable KAV_TRACE is set (to anything but "0").
#pragma once
#include "kav/Export.h"

namespace kav {

KAV_API void Trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
KAV_API bool TraceEnabled();
// Tests capture the trace: every traced text also goes to this sink when set.
using TraceSink = void (*)(const char* text);
KAV_API void SetTraceSink(TraceSink sink);

}  // namespace kav
