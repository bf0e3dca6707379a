// The dialog groups every AMPS measurement item's configuration shows alike: voice channel, attenuations, analyzer filters and range, the generators, the limits dialogs' rows, and the description with the closing buttons.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "kav/DialogModel.h"
#include "kav/ItemKit.h"
#include "kav/Module.h"

namespace kav::amps {

// Each group is bound to the fields of the block that `fields` describes, found by offset, so that one
// form serves every item whose block names the fields alike.

// The item's picture, then the voice channel group: channel, VMAC, RF level and SAT colour code (0 to 2).
void PictureAndVoiceChannel(dlg::DialogModel& model, std::span<const Field> fields, size_t channel, size_t mac,
                            size_t level, size_t scc);
template <class P>
void PictureAndVoiceChannel(dlg::DialogModel& model, std::span<const Field> fields) {
  PictureAndVoiceChannel(model, fields, offsetof(P, VoiceChannel), offsetof(P, VoiceMac), offsetof(P, VoiceLevel),
                         offsetof(P, Scc));
}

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

// The analyzer group's heading with its band-pass and weighting lists; the item adds its own settings after them.
void AnalyzerFilters(dlg::DialogModel& model, ModuleHandle module, std::span<const Field> fields, size_t bandPass,
                     size_t weighting);
template <class P>
void AnalyzerFilters(dlg::DialogModel& model, ModuleHandle module, std::span<const Field> fields) {
  AnalyzerFilters(model, module, fields, offsetof(P, BandPass), offsetof(P, Weighting));
}

// The receiver items' analyzer range after the filters: the manual maximum (V, 0 to 30, label `levelLabelId`) and the
// automatic ranging box (text `autoTextId`).
void AnalyzerRange(dlg::DialogModel& model, std::span<const Field> fields, int levelLabelId, int autoTextId,
                   size_t manualLevel, size_t autoranging);
template <class P>
void AnalyzerRange(dlg::DialogModel& model, std::span<const Field> fields, int levelLabelId, int autoTextId) {
  AnalyzerRange(model, fields, levelLabelId, autoTextId, offsetof(P, ManualLevel), offsetof(P, Autoranging));
}

// The modulation generator group of the receiver items (the item's string ids): its heading, the tone's frequency (Hz,
// 20 to 15999) and deviation (Hz, 0 to 20000).
struct ModGenTexts {
  int group, frequency, deviation;
};
void ModGenGroup(dlg::DialogModel& model, std::span<const Field> fields, const ModGenTexts& texts, size_t frequency,
                 size_t deviation);
template <class P>
void ModGenGroup(dlg::DialogModel& model, std::span<const Field> fields, const ModGenTexts& texts) {
  ModGenGroup(model, fields, texts, offsetof(P, ModGenFrequency), offsetof(P, ModGenDeviation));
}

// The AF generator group of the transmitter items (the item's string ids): its heading, then the level search's start
// level (mV, 0 to 5000), target and tolerance (kHz). With the manual entry the entered level (mV, 0 to 5000) stands
// before them and its box after them, and the box decides which of the two can be edited.
struct SearchTexts {
  int group, start, target, tolerance;
  int level = 0, manual = 0;  // the entered level's label and the box's text, for the manual entry
};
struct SearchFields {
  size_t start, target, tolerance;
  size_t level = 0, manual = 0;
};
void SearchGroup(dlg::DialogModel& model, std::span<const Field> fields, const SearchTexts& texts,
                 const SearchFields& at, bool manualEntry);
// Enable rules for the controls that go with the manual entry box, or with the search while it is clear.
bool ManualChecked(const dlg::DialogSession& s);
bool SearchChecked(const dlg::DialogSession& s);
template <class P>
void SearchGroup(dlg::DialogModel& model, std::span<const Field> fields, const SearchTexts& texts) {
  SearchGroup(model, fields, texts,
              {offsetof(P, StartAfLevel), offsetof(P, TargetDeviation), offsetof(P, TargetTolerance)}, false);
}
template <class P>
void SearchOrManualGroup(dlg::DialogModel& model, std::span<const Field> fields, const SearchTexts& texts) {
  SearchGroup(model, fields, texts,
              {offsetof(P, StartAfLevel), offsetof(P, TargetDeviation), offsetof(P, TargetTolerance),
               offsetof(P, ManualAfLevel), offsetof(P, SetManualAfLevel)},
              true);
}

// The limits dialogs are tables: a head row over the lower and the upper column, then a row per value, each limit
// under the head of its column.
// The item's picture where `picture` says so, and the head row over both columns (none where `heads` is false: in a
// dialog of frames each frame heads its own table).
void LimitColumns(dlg::DialogModel& limits, bool picture, bool heads = true);
// A head row: over both columns, or (`lower` false) over the upper column alone, for a frame of upper limits.
void LimitHeads(dlg::DialogModel& limits, bool lower = true);
// Starts a row with its label (`upperOnly`: its lower column left empty); the limits declared next take the row
// returned as their `y`.
int LimitRow(dlg::DialogModel& limits, int labelId, bool upperOnly = false);
// The AF voltage row of a limits dialog (label `labelId`): lower and upper limit, each 0 to `maximum`.
void AfVoltageRow(dlg::DialogModel& limits, std::span<const Field> fields, int labelId, double maximum, size_t lower,
                  size_t upper);
template <class P>
void AfVoltageRow(dlg::DialogModel& limits, std::span<const Field> fields, int labelId, double maximum) {
  AfVoltageRow(limits, fields, labelId, maximum, offsetof(P, AfVoltageLower), offsetof(P, AfVoltageUpper));
}
// The carrier rows of the transmitter items' limits dialogs: the frequency error's upper limit (kHz), then the RF
// power's lower and upper limit (dBm), each under its label.
void CarrierRows(dlg::DialogModel& limits, std::span<const Field> fields, int errorLabelId, int powerLabelId,
                 size_t errorUpper, size_t powerLower, size_t powerUpper);
template <class P>
void CarrierRows(dlg::DialogModel& limits, std::span<const Field> fields, int errorLabelId, int powerLabelId) {
  CarrierRows(limits, fields, errorLabelId, powerLabelId, offsetof(P, FrequencyErrorUpper), offsetof(P, RfPowerLower),
              offsetof(P, RfPowerUpper));
}

// The description group and the buttons a configuration dialog ends with. With a limits dialog, its button (text
// `limitsTextId`) stands before OK and opens it; the limits dialog's OK puts reversed AF voltage limits in order.
// `limits` must outlive the dialog's run.
void DialogEnd(dlg::DialogModel& model, std::span<const Field> fields, size_t description);
void DialogEnd(dlg::DialogModel& model, std::span<const Field> fields, size_t description,
               const dlg::DialogModel& limits, int limitsTextId, size_t afLower, size_t afUpper);
template <class P>
void DialogEnd(dlg::DialogModel& model, std::span<const Field> fields) {
  DialogEnd(model, fields, offsetof(P, Description));
}
template <class P>
void DialogEnd(dlg::DialogModel& model, std::span<const Field> fields, const dlg::DialogModel& limits,
               int limitsTextId) {
  DialogEnd(model, fields, offsetof(P, Description), limits, limitsTextId, offsetof(P, AfVoltageLower),
            offsetof(P, AfVoltageUpper));
}

// A selection word the dialog's boxes rebuild: the bits outside `mask` of a stored block go on OK.
struct BoxedWord {
  size_t offset;
  uint32_t mask;
};
void KeepBoxedBits(dlg::DialogModel& model, std::initializer_list<BoxedWord> words);

}  // namespace kav::amps
