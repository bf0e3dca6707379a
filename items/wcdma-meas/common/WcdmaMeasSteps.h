// The opening steps the WCDMA measurement items share (group, connector, call state, band, channel), their evaluation, and the limit ordering.
#pragma once
#include <cstdint>
#include <string>

#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::wmeas {

// Queues a command whose "%i" takes the tester's current address.
void Queue(SubModuleLink& link, const std::string& command);

// What an item's opening steps need: its band and channel, the call-state query and the word it
// needs (the HSDPA items ask the packet state), and the ids of its texts.
struct Opening {
  int32_t band;
  uint32_t downlinkChannel;
  const char* stateQuery = "%i;SIGN:STAT?";
  const char* stateWord = "CEST";
  int wrongGroupText = 2;
  int noCallText = 5;
};

// Steps 0 to 5: step 0 stops the item (text `wrongGroupText`) unless the current function group is
// the installed WCDMA signalling group; 1 asks the RF input, 2 the call state, 3 the band; 4 sets the
// band unless the tester is on it already and asks the channel; 5 sets the channel. Returns false
// for any other step. ItemDone is left to the caller.
bool QueueOpeningStep(SubModuleLink& link, ModuleHandle module, int step, const Opening& o, bool bandAlreadySet);

// Evaluation of steps 1 to 4: the connector (0 for "RF1", else 1), the call state (anything but the
// needed word stops the item with `noCallText`), whether the tester is on the band, and a matching
// channel raises StepNumber so that step 5 is skipped. Returns false for any other step.
bool EvaluateOpeningStep(SubModuleLink& link, ModuleHandle module, int step, const Opening& o, int32_t& connector,
                         bool& bandAlreadySet);

// Whether the split answer holds at least `needed` parts; otherwise the item stops with `shortText`.
bool HasParts(SubModuleLink& link, ModuleHandle module, size_t needed, int shortText);

// The pair in order: lower and upper exchanged when the lower is greater.
void CheckUL_Limits(double& lower, double& upper);

}  // namespace kav::wmeas
