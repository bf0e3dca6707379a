// The untemplated halves of the AMPS measurement items' frame: the shared texts they load by id.
#include "MeasItem.h"

#include "Amps.ids.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"

namespace kav::amps {

const int kDefaultDescriptionId = IDS_DEFAULT_DESCRIPTION;

bool EnoughParts(SubModuleLink& link, ModuleHandle module, size_t parts) {
  // The split fills the link's AnswerParts, which the judging methods read by index, so this check
  // has to come before them; surplus parts are accepted.
  if (SplitNewestAnswer(link) >= parts) return true;
  StopItemWithMessage(link, module, IDS_TOO_FEW_VALUES);
  return false;
}

// Id 0 stands for no text and gives an empty string without a lookup.
std::string Text(ModuleHandle module, int id) { return id == 0 ? std::string() : LoadString(module, id); }

void VoiceHeading(SubModuleLink& link, ModuleHandle module, int headingId, SccInHeading scc,
                  const VoiceChannel& voice) {
  const std::string format = Text(module, headingId);
  const int channel = static_cast<int>(voice.channel), vmac = static_cast<int>(voice.vmac);
  // The string behind headingId must fit scc: with Yes it takes six values, the colour code
  // fourth, with No five; a mismatch would shift the attenuations to wrong placeholders.
  const std::string text =
      scc == SccInHeading::Yes
          ? Format(format.c_str(), channel, vmac, voice.level, static_cast<int>(voice.scc), voice.attenuationIn,
                   voice.attenuationOut)
          : Format(format.c_str(), channel, vmac, voice.level, voice.attenuationIn, voice.attenuationOut);
  link.ShowTestSetHeader(text.c_str(), true);
}

void FilterHeading(SubModuleLink& link, ModuleHandle module, int32_t bandPass, int32_t weighting) {
  // The temporary strings live until the full expression ends, so the pointers stay valid while
  // Format runs.
  const std::string text = Format(Text(module, IDS_FILTERS).c_str(), Text(module, BandPassTextId(bandPass)).c_str(),
                                  Text(module, WeightingTextId(weighting)).c_str());
  link.ShowTestSetHeader(text.c_str(), true);
}

}  // namespace kav::amps
