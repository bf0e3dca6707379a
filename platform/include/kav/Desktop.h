// Opening a written file with the application the desktop chooses for its kind, where there is a desktop.
#pragma once
#include <functional>
#include <string>

#include "kav/Export.h"

namespace kav {

// Hands `path` to the desktop's own choice of program and returns at once.
using DesktopOpener = std::function<bool(const std::string& path)>;

// Whether files can be shown to someone: a display is there (DISPLAY or WAYLAND_DISPLAY), and
// the program does not run under continuous integration (CI set), where a viewer would only
// pile up unattended.
KAV_API bool DesktopAvailable();

// Replaces the opener (tests record here); an empty one restores the default, which starts
// "xdg-open" with the path as its one argument, never through a shell.
KAV_API void SetDesktopOpener(DesktopOpener opener);

// Opens `path` when DesktopAvailable(); false when nothing was opened. Never waits for the viewer.
KAV_API bool OpenWithDesktop(const std::string& path);

}  // namespace kav
