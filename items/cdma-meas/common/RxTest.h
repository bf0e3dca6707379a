// The frame of the cdma2000 receiver tests with an auxiliary generator: the FER record, the stored rows they share, the tester steps around the generator step, their evaluation, demo and report, and the predefined-test matching of their dialogs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "CdmaMeas.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::cdmameas {

// The measurement block of every receiver test.
struct FerRecord {
  double Fer;
  uint8_t FerPassed;    // flag
  uint8_t FerExecuted;  // 0 not performed, 1 measured, 0xFF "NAN"
  uint8_t reserved0[6];
  double OcnsLevel;
  uint8_t OcnsLevelMeasured;  // flag
  uint8_t reserved1[7];
};
static_assert(sizeof(FerRecord) == 32);
static_assert(offsetof(FerRecord, OcnsLevel) == 16);

extern const Field kFerRecordFields[5];

// The fields the tone and blocking tests' parameter blocks begin with, in their stored order (bytes 0 to 155): the
// call's channels and offsets, the levels, the attenuations, the description, the FER limit, averaging and
// confidence level, and the connector the tester names. RxParamRows gives their keys.
#define KAV_CDMA_RX_FIELDS    \
  uint32_t PnOffset;          \
  uint32_t FchFrameOffset;    \
  uint32_t Fch;               \
  uint8_t reserved0[4];       \
  double FchLevel;            \
  uint32_t Sch0;              \
  uint8_t reserved1[4];       \
  double Sch0Level;           \
  uint32_t Sch0FrameOffset;   \
  uint32_t Sch0Qof;           \
  uint32_t RfChannel;         \
  uint8_t reserved2[4];       \
  double RfLevel;             \
  double PilotLevel;          \
  double AttenuationIn;       \
  double AttenuationOut;      \
  char Description[40];       \
  double FerUpperLimit;       \
  uint32_t RxAveraging;       \
  uint8_t reserved3[4];       \
  double ConfidenceLevel;     \
  int32_t Connector

// The places of those fields, checked once for every block that begins with them.
struct RxFieldsLayout {
  KAV_CDMA_RX_FIELDS;
};
static_assert(offsetof(RxFieldsLayout, FchLevel) == 16);
static_assert(offsetof(RxFieldsLayout, Sch0Level) == 32);
static_assert(offsetof(RxFieldsLayout, RfChannel) == 48);
static_assert(offsetof(RxFieldsLayout, RfLevel) == 56);
static_assert(offsetof(RxFieldsLayout, Description) == 88);
static_assert(offsetof(RxFieldsLayout, FerUpperLimit) == 128);
static_assert(offsetof(RxFieldsLayout, ConfidenceLevel) == 144);
static_assert(offsetof(RxFieldsLayout, Connector) == 152);

// What the shared steps read and write of an item's parameter block.
struct RxView {
  CallValues call;
  double rfLevel, pilotLevel, fchLevel, sch0Level;
  double attenuationIn, attenuationOut;
  uint32_t rxAveraging;
  double ferUpperLimit, confidenceLevel;
  int32_t* connector;
  int32_t* bandClass;
  std::string auxName;
};

// The view of a receiver test's parameter block, whose fields every such item names alike. The tester takes and
// reports the PN offset as a whole number: a block that holds it as a real one gives its whole part, 0 below zero
// or for no number, the largest offset a field holds above it.
template <class Block>
RxView RxViewOf(Block& p) {
  uint32_t pn = 0;
  if constexpr (std::is_floating_point_v<decltype(p.PnOffset)>)
    pn = SaturatedInt<uint32_t>(p.PnOffset);
  else
    pn = p.PnOffset;
  return RxView{{p.RfChannel, p.Fch, p.FchFrameOffset, pn},
                p.RfLevel,
                p.PilotLevel,
                p.FchLevel,
                p.Sch0Level,
                p.AttenuationIn,
                p.AttenuationOut,
                p.RxAveraging,
                p.FerUpperLimit,
                p.ConfidenceLevel,
                &p.Connector,
                &p.BandClass,
                FieldText(p.AuxDeviceName)};
}

// The defaults in which the receiver tests' shared rows differ from one item to the next.
struct RxDefaults {
  double attenuation;  // in and out alike
  double ferUpperLimit, confidenceLevel;
};

// The stored rows "PN Offset" to "Connector" that the tone and blocking items keep alike (the description's default
// is string `descriptionId`), followed by the item's own rows.
template <class P>
std::vector<Field> RxParamRows(int descriptionId, const RxDefaults& d, std::initializer_list<Field> own) {
  std::vector<Field> rows = {
      KAV_LONG(P, PnOffset, "PN Offset", 0),
      KAV_LONG(P, FchFrameOffset, "FCH Frame Offset", 0),
      KAV_LONG(P, Fch, "FCH", 8),
      KAV_FIELD(P, FchLevel, "FCH Level", -15.6),
      KAV_LONG(P, Sch0, "SCH0", 36),
      KAV_FIELD(P, Sch0Level, "SCH0 Level", -13.5),
      KAV_LONG(P, Sch0FrameOffset, "SCH0 Frame Offset", 0),
      KAV_LONG(P, Sch0Qof, "SCH0 Qof", 0),
      KAV_LONG(P, RfChannel, "RF Channel", 283),
      KAV_FIELD(P, RfLevel, "RF Level", -101.0),
      KAV_FIELD(P, PilotLevel, "Pilot Level", -7.0),
      KAV_FIELD(P, AttenuationIn, "Attenuation In", d.attenuation),
      KAV_FIELD(P, AttenuationOut, "Attenuation Out", d.attenuation),
      KAV_TEXT(P, Description, "Description", nullptr).DefaultText(descriptionId),
      KAV_FIELD(P, FerUpperLimit, "FER Upper Limit", d.ferUpperLimit),
      KAV_LONG(P, RxAveraging, "RX Averaging", 100),
      KAV_FIELD(P, ConfidenceLevel, "Confidence Level", d.confidenceLevel),
      KAV_FIELD(P, Connector, "Connector", 0).Keep(),
  };
  rows.insert(rows.end(), own.begin(), own.end());
  return rows;
}

// The step numbers of the frame: the generator step comes between the band class and the FER set-up.
constexpr int kGeneratorStep = 15;
constexpr int kLastRxStep = 17;

// The function-group check of a receiver test: on a cdma2000 call the item goes on, else it stops with string
// `wrongStateId`. Returns whether it goes on.
bool EnterOnCdma2000Call(SubModuleLink& link, ModuleHandle module, int wrongStateId);
// A CW tone on the generator named `device` at `mhz` and `level`, then "OUTP ON" and "*OPC?", so that the sequencer
// waits until the generator is set; with `reset` a "*rst" first, so that nothing of an earlier set-up stays.
void QueueTone(SubModuleLink& link, const std::string& device, double mhz, double level, bool reset = false);

// The tester's steps 0 to 17 but the generator step: step 0 checks the call (string `wrongStateId`) and resets
// the generator. Returns false for a step the frame does not know (the caller's own, or past the last).
bool QueueRxStep(SubModuleLink& link, ModuleHandle module, int step, const RxView& v, int wrongStateId);
// The generator's name for the commands of this step.
void NameGenerator(SubModuleLink& link, const std::string& auxName);
// The evaluation of steps 1 to 17: connector, call state (string `notInCallId`), skips, band class, the FER
// (fewer than two parts: string `tooFewId`; "NAN" or no number: an invalid result).
void EvaluateRxStep(SubModuleLink& link, ModuleHandle module, int step, const RxView& v, FerRecord& m,
                    int notInCallId, int tooFewId);
void DemoRxStep(SubModuleLink& link, int step, const RxView& v, FerRecord& m);
// The report's header lines: strings 31 and 32 with the channels, levels, offsets and attenuations, then the item's
// generator lines. They are the test's settings, optional lines of every receiver test alike: the condensed views
// leave them out.
void ShowRxHeaders(SubModuleLink& link, ModuleHandle module, const RxView& v,
                   const std::vector<std::string>& generatorLines);
// Parts 0 and 1 of the report: the two header lines (strings 31 and 32), the item's generator lines, then the
// FER result (strings 33 and 35). Returns true for part 1.
bool ShowRxReport(SubModuleLink& link, ModuleHandle module, int part, const RxView& v, const FerRecord& m,
                  const std::vector<std::string>& generatorLines);

// The string ids of a receiver test with the FER record.
struct RxStrings {
  int name, description;
  int wrongState, notInCall, tooFew;
};

// A receiver test whose measurement block is the FER record: the frame's steps with the item's own around them, their
// evaluation, demo and report. An item names which of its steps are the frame's, queues its own (the generator) and
// gives the generator lines of its report.
template <class Params>
class RxFerItem : public ItemFrame<Params, FerRecord, Takes::Attenuations> {
public:
  RxFerItem(std::span<const Field> paramFields, const RxStrings& ids)
      : ItemFrame<Params, FerRecord, Takes::Attenuations>(paramFields, kFerRecordFields, ids.name, ids.description),
        ids_(ids) {}

  bool ExecuteTest(void* link, void* initset) override {
    SubModuleLink& l = *this->Use(link);
    auto& p = *static_cast<Params*>(initset);
    const int step = l.StepNumber;
    const int frame = FrameStep(step);
    if (frame < 0 || !QueueRxStep(l, this->ModuleHandle, frame, RxViewOf(p), ids_.wrongState)) QueueOwnStep(p, step);
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    SubModuleLink& l = *this->Use(link);
    const int frame = FrameStep(l.StepNumber);
    if (frame > 0)
      EvaluateRxStep(l, this->ModuleHandle, frame, RxViewOf(*static_cast<Params*>(initset)),
                     *static_cast<FerRecord*>(measset), ids_.notInCall, ids_.tooFew);
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    SubModuleLink& l = *this->Use(link);
    const int frame = DemoStep(l.StepNumber);
    if (frame >= 0) DemoRxStep(l, frame, RxViewOf(*static_cast<Params*>(initset)), *static_cast<FerRecord*>(measset));
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    SubModuleLink& l = *this->Use(link);
    auto& p = *static_cast<Params*>(initset);
    return ShowRxReport(l, this->ModuleHandle, part, RxViewOf(p), *static_cast<const FerRecord*>(measset),
                        GeneratorLines(p));
  }

protected:
  // The frame's step of the item's step `step`, or -1 for a step of the item's own.
  virtual int FrameStep(int step) const { return step; }
  // The frame's step the demo evaluation takes for `step`.
  virtual int DemoStep(int step) const { return FrameStep(step); }
  // A step the frame does not queue: the generator's, and any the item adds (nothing past the last).
  virtual void QueueOwnStep(Params& p, int step) = 0;
  // The report's header lines of the generator or generators.
  virtual std::vector<std::string> GeneratorLines(const Params& p) const = 0;

private:
  RxStrings ids_;
};

// Whether a number edit's text is complete enough to match the predefined tests against: not empty, not a lone
// "-", not ending in its first '.', and not only zeros after it (more digits may follow).
bool CompleteNumber(std::string_view text);

// A predefined test of a receiver test's dialog: what it sets beyond the values every test of the list shares.
struct RxPreset {
  int textId;
  double fchLevel, cwOffset, cwFrequency, cwLevel;
  int32_t mode;  // 0: the tone at cwOffset kHz from the carrier, else at cwFrequency MHz
};
// Where the preset values lie in an item's parameter block (doubles, the test mode int32); negative: not there.
struct RxPresetFields {
  long pilotLevel, rfLevel, fchLevel, confidenceLevel, ferUpperLimit, cwOffset, cwFrequency, cwLevel, testMode;
};
// The places of the preset values in a block that names the shared ones alike, given those of its generator.
template <class P>
constexpr RxPresetFields RxPresetFieldsOf(size_t cwOffset, size_t cwFrequency, size_t cwLevel, long testMode = -1) {
  const auto at = [](size_t offset) { return static_cast<long>(offset); };
  return {at(offsetof(P, PilotLevel)),    at(offsetof(P, RfLevel)), at(offsetof(P, FchLevel)),
          at(offsetof(P, ConfidenceLevel)), at(offsetof(P, FerUpperLimit)), at(cwOffset),
          at(cwFrequency),                at(cwLevel),              testMode};
}
// An item's list of predefined tests; only the first `matchable` take part in matching the typed values.
struct RxPresetTable {
  const RxPreset* presets;
  size_t count, matchable;
  double rfLevel, pilotLevel, ferUpperLimit, confidenceLevel;
  RxPresetFields at;
};
// The list position (1 up) of the first matchable test whose values the working copy holds exactly, else 0.
int MatchingPreset(const dlg::DialogSession& s, const RxPresetTable& t);
void SelectMatchingPreset(dlg::DialogSession& s, int listId, const RxPresetTable& t);
// A list of predefined tests: entry 0 `userDefinedId`, then one entry a text of `texts`, numbered from 1.
dlg::Control& PresetCombo(dlg::DialogModel& model, int listId, int userDefinedId, const std::vector<int>& texts);
// The list of `t` (entry 0 `userDefinedId`, then the first `shown` tests); choosing a test writes its values.
dlg::Control& PresetList(dlg::DialogModel& model, int listId, int userDefinedId, const RxPresetTable& t, size_t shown);

}  // namespace kav::cdmameas
