// Where the controls of an open dialog stand: the frame of each, for tests of a dialog's layout.
#pragma once
#include <string>

#include "kav/DialogModel.h"

namespace kav::test {

// Where each control of an open dialog stands, in the order declared: "id:frame caption", "-" for no
// frame. Frames, labels, ends and further controls of a shared id are left out (what holds, not what
// is held), and so are OK and Cancel, which stand in the row at the bottom wherever they are declared.
std::string FramesOf(const dlg::DialogSession& session);

}  // namespace kav::test
