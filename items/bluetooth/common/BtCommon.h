// What the Bluetooth items share: the function-group checks of their first steps, commands on the current group, polls.
#pragma once
#include <string>
#include <string_view>

#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::bt {

// The delay of a state poll that asks again, in ms.
constexpr int kPollMs = 200;

// Step 0 of the call setup: the tester is free (0) or already on the Bluetooth signalling group, which then becomes
// current. Another group stops the item with string `wrongGroupId`, a tester without the group with `missingId`.
bool TakeBluetoothGroup(SubModuleLink& link, ModuleHandle module, int wrongGroupId, int missingId);
// Step 0 of an item that works on the connection: the current group is the Bluetooth signalling group (never 0, and
// never a group the tester lacks); otherwise the item stops with string `stringId`.
bool InBluetoothGroup(SubModuleLink& link, ModuleHandle module, int stringId);
// Queues `command` for the tester with the "%i;" prefix of the current group.
void Queue(SubModuleLink& link, std::string_view command);
// The step is asked again after `delayMs`.
void PollAgain(SubModuleLink& link, int delayMs = kPollMs);

}  // namespace kav::bt
