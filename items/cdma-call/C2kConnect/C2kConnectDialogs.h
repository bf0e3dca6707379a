// The configuration dialogs of "CDMA 2000 Call Setup": the call setup, its limits and the test data settings.
#pragma once
#include <span>

#include "C2kConnectBlocks.h"
#include "kav/ItemKit.h"
#include "kav/Module.h"

namespace c2kconnect {

// Opens the call setup configuration (dialog 7011) over `params`; its sub-dialogs edit the same copy, which
// reaches `params` only when the main dialog ends with OK. `fromTable`: the path loss comes from the phone table.
void RunConfiguration(kav::ModuleHandle module, std::span<const kav::Field> fields, ConnectParams& params,
                      bool fromTable);

}  // namespace c2kconnect
