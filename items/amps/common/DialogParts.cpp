// The dialog groups the AMPS measurement items' configurations share.
#include "DialogParts.h"

#include "Amps.ids.h"
#include "ToneResponse.h"

namespace kav::amps {

namespace {
constexpr int kStatic = -1;
}  // namespace

void VoiceChannelGroup(dlg::DialogModel& model, std::span<const Field> fields, size_t channel, size_t mac, size_t level,
                       size_t scc) {
  model.Group(kStatic, IDS_VOICE_CHANNEL_GROUP);
  model.Label(kStatic, IDS_CHANNEL);
  model.UInt(7005, BindAt(fields, channel));
  model.Label(kStatic, IDS_VMAC);
  model.UInt(7030, BindAt(fields, mac));
  model.Label(kStatic, IDS_RF_LEVEL);
  model.Double(7011, BindAt(fields, level));
  model.Label(kStatic, IDS_SCC);
  model.Int(28000, BindAt(fields, scc), 0, 2);
}

void AttenuationGroup(dlg::DialogModel& model, std::span<const Field> fields, size_t in, size_t out) {
  model.Group(kStatic, IDS_ATTENUATIONS);
  model.Label(kStatic, IDS_INPUT);
  model.Double(7023, BindAt(fields, in));
  model.Label(kStatic, IDS_OUTPUT);
  model.Double(7024, BindAt(fields, out));
}

void DescriptionGroup(dlg::DialogModel& model, std::span<const Field> fields, size_t description) {
  model.Group(kStatic, IDS_DESCRIPTION_GROUP);
  model.Text(9019, BindAt(fields, description));
  model.GroupEnd();
}

void AnalyzerFilters(dlg::DialogModel& model, ModuleHandle module, std::span<const Field> fields, size_t bandPass,
                     size_t weighting) {
  model.Group(kStatic, IDS_ANALYZER_GROUP);
  model.Label(kStatic, IDS_BANDPASS_LABEL);
  model.Combo(26007, BindAt(fields, bandPass), BandPassChoices(module));
  model.Label(kStatic, IDS_WEIGHTING_LABEL);
  model.Combo(26004, BindAt(fields, weighting), WeightingChoices());
}

}  // namespace kav::amps
