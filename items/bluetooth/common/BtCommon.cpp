// The function-group checks and command helpers of the Bluetooth items.
#include "BtCommon.h"

#include "kav/Format.h"
#include "kav/ItemSteps.h"

namespace kav::bt {

namespace {
int BluetoothGroup(const SubModuleLink& link) { return link.SecAddressTable[SecAddrBluetoothSig]; }
}  // namespace

bool TakeBluetoothGroup(SubModuleLink& link, ModuleHandle module, int wrongGroupId, int missingId) {
  const int group = BluetoothGroup(link);
  if (link.CurrentSecAddress != 0 && link.CurrentSecAddress != group) {
    StopItemWithMessage(link, module, wrongGroupId);
    return false;
  }
  if (group == -1) {
    StopItemWithMessage(link, module, missingId);
    return false;
  }
  link.CurrentSecAddress = group;
  return true;
}

bool InBluetoothGroup(SubModuleLink& link, ModuleHandle module, int stringId) {
  const int group = BluetoothGroup(link);
  if (group == -1 || link.CurrentSecAddress == 0 || link.CurrentSecAddress != group) {
    StopItemWithMessage(link, module, stringId);
    return false;
  }
  return true;
}

void Queue(SubModuleLink& link, std::string_view command) {
  link.TesterCommands.push_back(Format("%i;", link.CurrentSecAddress) + std::string(command));
}

void PollAgain(SubModuleLink& link, int delayMs) {
  link.StepResult = StepRepeat;
  link.StepDelay = delayMs;
}

}  // namespace kav::bt
