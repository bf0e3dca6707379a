// The frame the fading items share: the fading generator, the call-state check, the measurement poll, the cable losses and baseband level chain, the result and its verdict, stored-list checks, WCDMA channel ranges, the dialogs' shared groups and their "User Def" marks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AuxItem.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/Numbers.h"
#include "kav/SilentPoll.h"
#include "kav/SubModuleLink.h"

namespace kav::fading {

// String ids every fading library carries: its name and its report test name (the shared texts are in Fading.tsv).
constexpr int kNameId = 22;
constexpr int kReportNameId = 23;
constexpr int kDefaultDescriptionId = 1;
// The fading generator on the first auxiliary channel, and the tester's call state.
inline const char* const kGenerator = "Tavex";
inline const char* const kInCall = "CEST";

// Ids the fading dialogs share.
constexpr int IDD_TAVEX = 9001;
constexpr int IDC_STATIC = -1;
constexpr int IDC_PICTURE = 24000;
constexpr int IDB_PICTURE = 24000;
constexpr int IDC_DESCRIPTION = 9019;
constexpr int IDC_CALIBRATION = 13000;
constexpr int IDC_USER_DEFINED = 13001;

// ---------------------------------------------------------------- commands and answers

// A tester command: the format's first conversion takes the current function group.
template <class... Args>
void Tester(SubModuleLink& link, const char* format, Args... args) {
  link.TesterCommands.push_back(Format(format, link.CurrentSecAddress, args...));
}
// A generator command (no group prefix).
template <class... Args>
void Generator(SubModuleLink& link, const char* format, Args... args) {
  link.Aux1Commands.push_back(Format(format, args...));
}
// The generator's newest answer, or an empty text when there is none.
std::string NewestGeneratorAnswer(const SubModuleLink& link);
// A level the generator reports back (not judged): its newest answer read as the stored files read a number, 0
// for "NAN", a text or no answer, so that no "nan" travels on into a later command.
inline double GeneratorReadBack(const SubModuleLink& link) { return ParseDouble(NewestGeneratorAnswer(link).c_str()); }

// ---------------------------------------------------------------- checks and stops

// The newest tester answer must be `word`, whole and case-sensitively; otherwise the item stops with
// the call-state text. Returns whether the item goes on.
bool CheckCallState(SubModuleLink& link, ModuleHandle module, const char* word);
// The measurement's state: "RUN" asks again a second later, "ERR" stops the item like a lost call,
// anything else goes on. No notice asks the operator for anything meanwhile: a measurement still
// running after `limitS` stops the item with its own text.
void PollMeasurement(SubModuleLink& link, ModuleHandle module, SilentPoll& poll, double limitS);
// A measurement runs as long as its configured count of frames; the tester and the fading generator may
// take twice that (repeated frames, a slow fading profile), and the settling before the first frame is
// the silent bound's. So the poll's bound: the silent bound plus twice the count's length (a count from a
// file below 0 counts as none).
constexpr double kMeasurementMargin = 2.0;
double MeasurementBoundS(int32_t count, double frameS);
// A measurement whose length the item does not send runs on the tester's own count, which the item cannot know:
// a bound from any setting of the item could cut a working measurement. Its poll goes on for an hour while the
// tester keeps answering "RUN" (Stop still ends the run at once).
constexpr double kUntoldLengthBoundS = 3600.0;
// A stored list index the run uses must lie in its list: otherwise the item stops before it sends
// anything (a block from a file may hold any number). Returns whether the item goes on.
bool InList(SubModuleLink& link, ModuleHandle module, int32_t index, size_t size);
inline bool Within(int32_t index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

// ---------------------------------------------------------------- baseband level chain

// The tester's losses on its downlink output and uplink input, in dB.
void QueueCableLosses(SubModuleLink& link, double downlink, double uplink);

// The generator levels its baseband input only when asked to; no command otherwise.
void QueueCalibration(SubModuleLink& link, uint8_t calibrate);
void QueueCrestFactor(SubModuleLink& link);
void QueuePeakLevel(SubModuleLink& link);
void QueueBasebandRms(SubModuleLink& link);
// The input's RMS level: its peak level (the newest answer) less its crest factor.
double InputRmsLevel(const SubModuleLink& link, double crestFactor);

// ---------------------------------------------------------------- the result

// The result step's answer: the notices go, the newest answer is split. Returns the number of parts.
size_t SplitResult(SubModuleLink& link);
// An invalid value (the tester's "NAN", or an answer without the part): 0xFF, failed and counted as
// such; the invalid-value counter of the run is not the fading items' to touch.
void Invalid(SubModuleLink& link, uint8_t& passedByte, uint8_t& executedByte);
// The result of an answer split into `parts`: "NAN" at `nanPart` sets the not-a-number flag and is invalid, as is
// an answer of fewer than `partsNeeded` parts; otherwise the value is judged `passed`, the rule reading a text as 0.
// A pass that rests on a judged part the tester did not give (`judgedRead` false: a text, or a number out of
// range) is invalid and counted as such, never passed; a fail stays failed.
void JudgeResult(SubModuleLink& link, size_t parts, size_t nanPart, size_t partsNeeded, bool passed,
                 uint8_t& notANumber, uint8_t& passedByte, uint8_t& executedByte, bool judgedRead);

// ---------------------------------------------------------------- WCDMA channels

struct ChannelRange {
  int32_t first, last;
};
// The downlink channels of the operating bands the WCDMA dialogs list.
inline constexpr ChannelRange kWcdmaBands[] = {{10562, 10838}, {9662, 9938}, {9037, 9388},
                                               {10562, 10763}, {4357, 4458}, {4162, 4413}};
constexpr size_t kWcdmaBandCount = sizeof kWcdmaBands / sizeof kWcdmaBands[0];
// Their names in the dialogs' band lists, as the operator knows them.
inline const char* const kWcdmaBandNames[] = {"Op. Band I",  "Op. Band II", "Op. Band III",
                                               "Op. Band iV", "Op. Band V",  "Op. Band VI"};
static_assert(sizeof kWcdmaBandNames / sizeof kWcdmaBandNames[0] == kWcdmaBandCount);
// The channel kept by band `band`: one outside its range becomes the range's first; a band outside
// the list keeps the channel.
int32_t ChannelInBand(int32_t band, int32_t channel);
// The reference measurement channel of a data rate, or null for a rate outside the four.
const char* ChannelTypeOf(const char* dataRate);

// ---------------------------------------------------------------- the dialogs

// A list's choices: the texts in their order, each coded by its index.
std::vector<dlg::Choice> Choices(const char* const* texts, size_t count);
// The description group with its one edit.
void DescriptionRows(dlg::DialogModel& model, dlg::Binding description);
// The group of the call's WCDMA channel (caption `groupId`) with the channel and its operating band (labelled
// `bandLabelId`): a band chosen moves a channel outside its range to the range's first.
void WcdmaChannelRows(dlg::DialogModel& model, int groupId, int bandLabelId, int channelId, int bandId,
                      dlg::Binding channel, dlg::Binding band, long channelOffset, long bandOffset);
// The generator's baseband group with its calibration box.
void BasebandRows(dlg::DialogModel& model, dlg::Binding calibration);
// OK and Cancel, then the dialog over `block`, which takes the dialog's values on OK only.
void RunSettingsDialog(dlg::DialogModel& model, void* block, size_t size);


// The operator's own test parameters: an edit of a marked field marks it, and when the focus leaves a
// marked field the "User Def" box (the flag at `flagOffset`) is set and the mark cleared. A field left
// unchanged marks nothing, so that looking through the dialog keeps the preset's parameters.
dlg::Control& Marked(dlg::Control& edit, long flagOffset);

// ---------------------------------------------------------------- the item

// What the fading items do alike: name, description, no common settings, the dialogs' shared groups, the
// report's condition. `Params` has Description.
template <class Params, class Meas>
class FadingItem : public audioaux::DescribedAuxItem<Params, Meas, kNameId, kDefaultDescriptionId> {
public:
  using audioaux::DescribedAuxItem<Params, Meas, kNameId, kDefaultDescriptionId>::DescribedAuxItem;

protected:
  // The dialog groups every fading item shows alike; `Params` has Description and Calibration, and for the
  // WCDMA channel RfChannel and Band.
  void DescriptionRows(dlg::DialogModel& model) {
    fading::DescriptionRows(model, this->BindAt(offsetof(Params, Description)));
  }
  void WcdmaChannelRows(dlg::DialogModel& model, int groupId, int bandLabelId, int channelId, int bandId) {
    fading::WcdmaChannelRows(model, groupId, bandLabelId, channelId, bandId, this->BindAt(offsetof(Params, RfChannel)),
                             this->BindAt(offsetof(Params, Band)), offsetof(Params, RfChannel), offsetof(Params, Band));
  }
  void BasebandRows(dlg::DialogModel& model) { fading::BasebandRows(model, this->BindAt(offsetof(Params, Calibration))); }
  void RunSettings(dlg::DialogModel& model, void* initset) { RunSettingsDialog(model, initset, sizeof(Params)); }
  // The measurement's poll; step 0 resets it.
  SilentPoll measurementPoll_;
  // The description as the report's condition (a field from a file may lack its terminator).
  static std::string Condition(const Params& p) {
    return std::string(p.Description, strnlen(p.Description, sizeof p.Description));
  }
};

}  // namespace kav::fading
