// The dialog groups every AMPS measurement item's configuration shows alike: voice channel, attenuations, analyzer filters.
#pragma once
#include <cstddef>
#include <span>

#include "kav/DialogModel.h"
#include "kav/ItemKit.h"
#include "kav/Module.h"

namespace kav::amps {

// Each group is bound to the fields of the block that `fields` describes, found by offset, so that one
// form serves every item whose block names the fields alike.

// Channel, VMAC, RF level and SAT colour code (0 to 2).
void VoiceChannelGroup(dlg::DialogModel& model, std::span<const Field> fields, size_t channel, size_t mac, size_t level,
                       size_t scc);
template <class P>
void VoiceChannelGroup(dlg::DialogModel& model, std::span<const Field> fields) {
  VoiceChannelGroup(model, fields, offsetof(P, VoiceChannel), offsetof(P, VoiceMac), offsetof(P, VoiceLevel),
                    offsetof(P, Scc));
}

// Input and output attenuation.
void AttenuationGroup(dlg::DialogModel& model, std::span<const Field> fields, size_t in, size_t out);
template <class P>
void AttenuationGroup(dlg::DialogModel& model, std::span<const Field> fields) {
  AttenuationGroup(model, fields, offsetof(P, AttenuationIn), offsetof(P, AttenuationOut));
}

// The description and its frame; what the item declares next (its limits button) stands below the frame.
void DescriptionGroup(dlg::DialogModel& model, std::span<const Field> fields, size_t description);
template <class P>
void DescriptionGroup(dlg::DialogModel& model, std::span<const Field> fields) {
  DescriptionGroup(model, fields, offsetof(P, Description));
}

// The analyzer group's heading with its band-pass and weighting lists; the item adds its own settings after them.
void AnalyzerFilters(dlg::DialogModel& model, ModuleHandle module, std::span<const Field> fields, size_t bandPass,
                     size_t weighting);
template <class P>
void AnalyzerFilters(dlg::DialogModel& model, ModuleHandle module, std::span<const Field> fields) {
  AnalyzerFilters(model, module, fields, offsetof(P, BandPass), offsetof(P, Weighting));
}

}  // namespace kav::amps
