// The configuration dialogs of "GSM Handover": the target network (23000) with its call setup (7013) and AMR (7012) dialogs.
#pragma once
#include "HandoffBlocks.h"
#include "kav/Module.h"

namespace kav::handoff {

// Edits the block through dialog 23000 and its sub-dialogs; the block changes only when the
// operator leaves 23000 with OK. `attFromTable`: path losses come from the phone database,
// so the attenuation edits only show the stored values.
void RunTargetNetworkDialog(ModuleHandle module, bool attFromTable, HandoffParams& params);

}  // namespace kav::handoff
