// The configuration dialogs of "HSDPA Call Setup": the call setup dialog 7011 with its additional settings (7013), open-loop (7014) and extended settings (20000) dialogs.
#pragma once
#include <span>

#include "HsdpaConnectBlocks.h"
#include "kav/ItemKit.h"
#include "kav/Module.h"

namespace hsdpaconnect {

// Runs dialog 7011 over `params`; the block changes only on OK, sub-dialogs included. The
// attenuation edits are disabled while `attFromTable`.
void RunCallSetupDialog(kav::ModuleHandle module, bool attFromTable, std::span<const kav::Field> fields,
                        HsdpaParams& params);

}  // namespace hsdpaconnect
