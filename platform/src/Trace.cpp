// Debugger trace output: stderr when KAV_TRACE asks for it, and a sink for tests.
#include "kav/Trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "kav/Format.h"

namespace kav {
namespace {

std::mutex& TraceMutex() {
  static std::mutex mutex;
  return mutex;
}
std::atomic<TraceSink> g_sink{nullptr};

}  // namespace

bool TraceEnabled() {
  // Read once: the environment must not be read while another thread may change it.
  static const bool enabled = [] {
    const char* value = std::getenv("KAV_TRACE");
    return value != nullptr && std::strcmp(value, "0") != 0;
  }();
  return enabled;
}

void SetTraceSink(TraceSink sink) {
  std::lock_guard<std::mutex> lock(TraceMutex());
  g_sink.store(sink);
}

void Trace(const char* fmt, ...) {
  if (fmt == nullptr) return;
  const bool enabled = TraceEnabled();
  if (!enabled && g_sink.load() == nullptr) return;
  va_list args;
  va_start(args, fmt);
  std::string text = FormatV(fmt, args);
  va_end(args);
  std::lock_guard<std::mutex> lock(TraceMutex());
  if (TraceSink sink = g_sink.load()) sink(text.c_str());
  if (enabled) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
}

}  // namespace kav
