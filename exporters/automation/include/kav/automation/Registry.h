// The class registry of automation servers: program ids, running instances, starting a new instance.
#pragma once
#include <string>

#include "kav/automation/Variant.h"

namespace kav::automation {

// A registered server class, named by its program id.
struct ClassId {
  std::string progId;
};

// Looks the program id up; false when no server of that name is registered.
bool ClassIdFromProgId(const std::string& progId, ClassId& id);
// The running instance of the class, or null when none is running.
DispatchPtr GetActiveObject(const ClassId& id);
// Starts a new instance (which then is the running one); null when it cannot be
// started, and `error` says why.
DispatchPtr CreateInstance(const ClassId& id, std::string* error = nullptr);

}  // namespace kav::automation
