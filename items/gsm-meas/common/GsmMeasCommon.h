// What the GSM measurement items share: the band table, the step-0 check, the call-state and connector answers, and the count of an answer's parts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::gsmmeas {

// ---------------------------------------------------------------- bands

// Power classes of the bands: the high bands (GSM1800, GSM1900) reach their highest power at
// PCL 0, the low ones at PCL 5.
enum class BandClass { Low, High };

// One row of the band table, by "Network" (0 GSM 400 … 4 GSM 1900). The band's function group is
// kav::gsmcall::GsmSignallingAddress of the same value, its number in report texts
// kav::gsmcall::GsmBandNumber.
struct GsmBand {
  int32_t network;
  const char* dualBandName;  // the handover target's network name, single quotes included
  BandClass bandClass;
  int32_t maxPowerPcl;       // the PCL of the highest power
};

// The row of a "Network" value; null outside 0–4, where a band has no target, class or PCL.
const GsmBand* BandOf(int32_t network);

// ---------------------------------------------------------------- step 0

// Step 0 of a GSM measurement item: the call must stand on one of the five GSM signalling groups;
// otherwise the item stops with the shared string 20 (nothing queued, ItemDone, StepResult 4).
bool AcceptRun(SubModuleLink& link, ModuleHandle module);
// The same for an item whose block names a band: a "Network" value outside 0–4 stops it the same way,
// before anything is looked up for it.
bool AcceptRun(SubModuleLink& link, ModuleHandle module, int32_t network);

// ---------------------------------------------------------------- answers

// A circuit-switched call stands: the signalling state is "CEST" or "CED" (exactly).
bool InCallState(std::string_view answer);
// The tester's RF input: "RF1" is connector 0, any other answer connector 1.
int32_t ConnectorOf(std::string_view answer);
// Splits the newest answer into the link's AnswerParts. With fewer than `needed` parts the item stops
// with the shared "too few values" text (ItemDone, StepResult 4) and the caller reads none of them.
bool EnoughParts(SubModuleLink& link, ModuleHandle module, size_t needed);

}  // namespace kav::gsmmeas
