// A GPIB driver that offers only the status functions and ibonl, for the binding rules of GpibAccess.
#define KAV_PARTIAL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
thread_local int t_status = 0;
thread_local long t_count = 0;
}  // namespace

KAV_PARTIAL_EXPORT int ThreadIbsta(void) { return t_status; }
KAV_PARTIAL_EXPORT int ThreadIberr(void) { return 0; }
KAV_PARTIAL_EXPORT long ThreadIbcntl(void) { return t_count; }

// Completes at once and counts the descriptor, so a test sees the call arrive.
KAV_PARTIAL_EXPORT int ibonl(int ud, int /*online*/) {
  t_status = 0x100;
  t_count = ud;
  return t_status;
}
