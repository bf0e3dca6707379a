// The audio item frame: the group check, the answer check and the report headings.
#include "AudioFrame.h"

#include <string>

#include "Audio.ids.h"
#include "kav/Module.h"

namespace kav::audio {

int32_t AudioAddress(const SubModuleLink& link) { return link.SecAddressTable[SecAddrAudioNSig]; }

bool AcceptAudioGroup(SubModuleLink& link, ModuleHandle module) {
  // The audio group needs no call: the current group is neither asked for nor changed.
  if (AudioAddress(link) == -1) {
    StopItemWithMessage(link, module, IDS_NO_AUDIO_GROUP);
    return false;
  }
  link.ItemDone = false;
  return true;
}

bool EnoughParts(SubModuleLink& link, ModuleHandle module, size_t needed) {
  if (SplitNewestAnswer(link) >= needed) return true;
  StopItemWithMessage(link, module, IDS_TOO_FEW_VALUES);
  return false;
}

void ShowFrameHeadings(SubModuleLink& link, ModuleHandle module, double frequency, double level, int32_t coupling) {
  const std::string generator = Format(LoadString(module, kGeneratorHeadingId).c_str(), frequency, level);
  link.ShowTestSetHeader(generator.c_str(), true);
  link.ShowTestSetHeader(LoadString(module, IsDc(coupling) ? kDcCoupledId : kAcCoupledId).c_str(), true);
}

void CouplingRadio(dlg::DialogModel& model, const dlg::Binding& coupling, int acTextId, int dcTextId) {
  model.Radio(IDC_COUPLING, coupling, {{acTextId, {}, 0}, {dcTextId, {}, 1}});
}

}  // namespace kav::audio
