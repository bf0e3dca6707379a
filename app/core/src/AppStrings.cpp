// The main program's string lookup over its generated module descriptor.
#include "kav/app/AppStrings.h"

#include <cerrno>
#include <cstring>

namespace kav::app {

namespace {

// Maps the errno of a failed write to a readable text from this module's strings; codes without
// their own text get a general one with the system's wording filled in.
enum : int {
  IDS_WRITE_NO_FOLDER = 30769,
  IDS_WRITE_NOT_A_FOLDER = 30770,
  IDS_WRITE_NOT_PERMITTED = 30771,
  IDS_WRITE_DISK_FULL = 30772,
  IDS_WRITE_FOLDER_IN_THE_WAY = 30773,
  IDS_WRITE_SYSTEM_SAYS = 30774,
};

}  // namespace

std::string AppString(int id) { return kav::LoadString(KavThisModule(), id); }

std::string WriteFailureReason(int err) {
  switch (err) {
    case ENOENT: return AppString(IDS_WRITE_NO_FOLDER);
    case ENOTDIR: return AppString(IDS_WRITE_NOT_A_FOLDER);
    // Missing rights and a read-only file system share one text.
    case EACCES:
    case EPERM:
    case EROFS: return AppString(IDS_WRITE_NOT_PERMITTED);
    case ENOSPC:
    case EDQUOT: return AppString(IDS_WRITE_DISK_FULL);
    case EISDIR: return AppString(IDS_WRITE_FOLDER_IN_THE_WAY);
    default: break;
  }
  std::string text = AppString(IDS_WRITE_SYSTEM_SAYS);
  const size_t at = text.find("%s");
  // A text without the placeholder is returned unchanged; err 0 names no error, so it shows "?"
  // instead of strerror's wording.
  if (at != std::string::npos) text.replace(at, 2, err != 0 ? std::strerror(err) : "?");
  return text;
}

}  // namespace kav::app
