// The main program's string lookup over its generated module descriptor.
#include "kav/app/AppStrings.h"

namespace kav::app {

std::string AppString(int id) { return kav::LoadString(KavThisModule(), id); }

}  // namespace kav::app
