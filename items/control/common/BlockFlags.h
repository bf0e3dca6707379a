// Reading a flag of a stored block: the framework's rule, under the name the control items use.
#pragma once
#include "kav/ItemKit.h"

namespace kav::control {
using kav::Flag;
}  // namespace kav::control
