// The frame of the cdma2000 receiver tests with an auxiliary generator: the FER record, the tester steps around the generator step, their evaluation, demo and report, and the predefined-test matching of their dialogs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "CdmaMeas.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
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
// reports the PN offset as a whole number: a block that holds it as a real one gives its whole part, 0 below zero.
template <class Block>
RxView RxViewOf(Block& p) {
  uint32_t pn = 0;
  if constexpr (std::is_floating_point_v<decltype(p.PnOffset)>)
    pn = static_cast<uint32_t>(p.PnOffset > 0 ? static_cast<int64_t>(p.PnOffset) : 0);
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

// The step numbers of the frame: the generator step comes between the band class and the FER set-up.
constexpr int kGeneratorStep = 15;
constexpr int kLastRxStep = 17;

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
// Parts 0 and 1 of the report: the two header lines (strings 31 and 32), the item's generator line, then the
// FER result (strings 33 and 35). Returns true for part 1. Optional header lines give way in the condensed views.
bool ShowRxReport(SubModuleLink& link, ModuleHandle module, int part, const RxView& v, const FerRecord& m,
                  const std::string& generatorLine, bool optionalHeaders = false);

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
// The list (entry 0 `userDefinedId`, then the first `shown` tests); choosing a test writes its values.
dlg::Control& PresetList(dlg::DialogModel& model, int listId, int userDefinedId, const RxPresetTable& t, size_t shown);
// For a number edit that takes part in matching: match once its text is a complete number.
std::function<void(dlg::DialogSession&)> MatchWhenComplete(int editId, int listId, const RxPresetTable& t);

}  // namespace kav::cdmameas
