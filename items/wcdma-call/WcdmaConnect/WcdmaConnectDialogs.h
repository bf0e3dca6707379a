// The configuration dialogs of "WCDMA Call Setup": the call setup dialog 7011 with its additional settings (7013), open-loop (7014) and AMR (7012) dialogs.
#pragma once
#include <span>

#include "WcdmaConnectBlocks.h"
#include "kav/ItemKit.h"
#include "kav/Module.h"

namespace wcdmaconnect {

// Runs dialog 7011 over `params`; the block changes only on OK, sub-dialogs included. The
// attenuation edits are disabled while `attFromTable`.
void RunCallSetupDialog(kav::ModuleHandle module, bool attFromTable, std::span<const kav::Field> fields,
                        ConnectParams& params);

// Longest wait the dialogs take for "Maximum Time": its milliseconds fit the 32-bit tick difference.
constexpr uint32_t kMaxSeconds = 4294967;

}  // namespace wcdmaconnect
