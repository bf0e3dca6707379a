// The fading item frame: checks, the poll, the baseband chain, the verdicts, channel ranges and the dialogs' marks.
#include "FadingFrame.h"

#include <algorithm>
#include <memory>
#include <cstring>
#include <string>

#include "Fading.ids.h"
#include "kav/Dialogs.h"
#include "kav/Messages.h"

namespace kav::fading {

std::string NewestGeneratorAnswer(const SubModuleLink& link) {
  const int32_t count = link.Aux1AnswerCount;
  // The count is one-based, so a count of 3 reads element 2. A zero or negative count, or one
  // beyond the stored answers, gives the empty text instead of an index outside the list.
  if (count <= 0 || static_cast<size_t>(count) > link.Aux1Answers.size()) return {};
  return link.Aux1Answers[static_cast<size_t>(count) - 1];
}

bool CheckCallState(SubModuleLink& link, ModuleHandle module, const char* word) {
  if (NewestAnswer(link) == word) return true;
  StopItemWithMessage(link, module, IDS_NOT_IN_CALL);
  return false;
}

// With 100 frames of 0.01 s the bound is the silent limit plus 2 s. The count becomes a double
// before it is multiplied, so a huge count cannot overflow.
double MeasurementBoundS(int32_t count, double frameS) {
  return kSilentWaitLimitS + kMeasurementMargin * std::max(0.0, static_cast<double>(count)) * frameS;
}

// A state other than "RUN" or "ERR" neither stops the item nor asks for another poll, so the step
// sequence simply continues. The time limit is consulted only while the answer is "RUN", so a
// result that arrives late is still taken.
void PollMeasurement(SubModuleLink& link, ModuleHandle module, SilentPoll& poll, double limitS) {
  SplitNewestAnswer(link);
  const std::string& state = PartAt(link.AnswerParts, 0);
  if (state == "RUN") {
    if (poll.Over(link, limitS)) StopItemWithMessage(link, module, IDS_MEASUREMENT_UNFINISHED);
    else PollAgain(link, 1000);
  } else if (state == "ERR") {
    StopItemWithMessage(link, module, IDS_NOT_IN_CALL);
  }
}

bool InList(SubModuleLink& link, ModuleHandle module, int32_t index, size_t size) {
  if (Within(index, size)) return true;
  StopItemWithMessage(link, module, IDS_SETTING_OUT_OF_LIST);
  return false;
}

void QueueCableLosses(SubModuleLink& link, double downlink, double uplink) {
  Tester(link, "%i;SOUR:CORR:LOSS:OUTP2 %lf", downlink);
  Tester(link, "%i;SOUR:CORR:LOSS:INP2 %lf", uplink);
}

void QueueCalibration(SubModuleLink& link, uint8_t calibrate) {
  // The appended *OPC? makes the generator answer once the levelling has finished.
  if (calibrate != 0) Generator(link, "BBIN:ALEV:EXEC;*OPC?");
}
void QueueCrestFactor(SubModuleLink& link) { Generator(link, "BBIN:CFAC?"); }
void QueuePeakLevel(SubModuleLink& link) { Generator(link, "BBIN:POW:PEAK?"); }
void QueueBasebandRms(SubModuleLink& link) { Generator(link, "BB:POW:RMS?"); }

// The newest answer must be the peak level here, so the caller has to keep the crest factor from
// its own earlier query. A peak of -10 with a crest factor of 3.5 gives -13.5.
double InputRmsLevel(const SubModuleLink& link, double crestFactor) {
  return GeneratorReadBack(link) - crestFactor;
}

size_t SplitResult(SubModuleLink& link) {
  SendToMainWindow(UM_HIDE_NOTICE, 0, 0);
  return SplitNewestAnswer(link);
}

void Invalid(SubModuleLink& link, uint8_t& passedByte, uint8_t& executedByte) {
  passedByte = 0;
  executedByte = kExecutedInvalid;
  CountVerdict(link, false);
}

void JudgeResult(SubModuleLink& link, size_t parts, size_t nanPart, size_t partsNeeded, bool passed,
                 uint8_t& notANumber, uint8_t& passedByte, uint8_t& executedByte, bool judgedRead) {
  // "NAN" is tested before the number of parts, so a short answer that holds it still raises the
  // flag. The flag is only ever set here; clearing it before a run is up to the caller.
  if (PartIsNan(link.AnswerParts, nanPart)) {
    notANumber = 1;
    Invalid(link, passedByte, executedByte);
  } else if (parts < partsNeeded) {
    Invalid(link, passedByte, executedByte);
  } else {
    RecordJudgement(link, passed, judgedRead, passedByte, executedByte);
  }
}

int32_t ChannelInBand(int32_t band, int32_t channel) {
  // Both ends of a range belong to it. In band 1, channel 9938 stays and 10700 becomes 9662; band
  // 6 is outside the list and leaves any channel alone.
  if (!Within(band, kWcdmaBandCount)) return channel;
  const ChannelRange& range = kWcdmaBands[band];
  return channel < range.first || channel > range.last ? range.first : channel;
}

const char* ChannelTypeOf(const char* dataRate) {
  static const struct {
    const char* rate;
    const char* type;
  } kTypes[] = {{"12.2", "RMC12"}, {"64", "RMC64"}, {"144", "RMC144"}, {"384", "RMC384"}};
  // The match is on the exact text, so "12.20" finds nothing. Callers must handle the null before
  // they put the result into a command.
  for (const auto& t : kTypes)
    if (std::strcmp(dataRate, t.rate) == 0) return t.type;
  return nullptr;
}

std::vector<dlg::Choice> Choices(const char* const* texts, size_t count) {
  std::vector<dlg::Choice> choices;
  // The code equals the table index, so the stored band can index kWcdmaBands directly.
  for (size_t i = 0; i < count; ++i) choices.push_back({0, texts[i], static_cast<int32_t>(i)});
  return choices;
}

void DescriptionRows(dlg::DialogModel& model, dlg::Binding description) {
  model.Group(IDC_STATIC, IDS_GROUP_DESCRIPTION);
  model.Text(IDC_DESCRIPTION, description);
}

void WcdmaChannelRows(dlg::DialogModel& model, int groupId, int bandLabelId, int channelId, int bandId,
                      dlg::Binding channel, dlg::Binding band, long channelOffset, long bandOffset) {
  model.Group(IDC_STATIC, groupId);
  model.Label(IDC_STATIC, IDS_RF_CHANNEL);
  model.Int(channelId, channel);
  model.Label(IDC_STATIC, bandLabelId);
  // Only a new band choice triggers the correction; a channel typed afterwards is not checked
  // here. The offsets are captured by value because the handler runs after this function has
  // returned.
  model.Combo(bandId, band, Choices(kWcdmaBandNames, kWcdmaBandCount)).onChange =
      [channelOffset, bandOffset](dlg::DialogSession& s) {
        const int32_t kept = ChannelInBand(s.WorkingField<int32_t>(bandOffset), s.WorkingField<int32_t>(channelOffset));
        s.SetWorkingField<int32_t>(channelOffset, kept);
      };
}

void BasebandRows(dlg::DialogModel& model, dlg::Binding calibration) {
  model.Group(IDC_STATIC, IDS_GROUP_BASEBAND);
  model.Check(IDC_CALIBRATION, IDS_CALIBRATION, calibration);
}

// Call this after all rows are added, since it runs the dialog at once.
void RunSettingsDialog(dlg::DialogModel& model, void* block, size_t size) {
  model.Button(IDOK, 0, IDOK);
  model.Button(IDCANCEL, IDS_CANCEL, IDCANCEL);
  dlg::RunDialog(model, block, size);
}

dlg::Control& Marked(dlg::Control& edit, long flagOffset) {
  // Both handlers share this one mark, and the shared pointer keeps it alive for as long as the
  // control holds them. They replace any onChange or onLeave the edit already had.
  auto changed = std::make_shared<bool>(false);
  edit.onChange = [changed](dlg::DialogSession&) { *changed = true; };
  edit.onLeave = [changed, flagOffset](dlg::DialogSession& s) {
    if (!*changed) return;
    *changed = false;
    s.SetWorkingField<uint8_t>(flagOffset, 1);
  };
  return edit;
}

}  // namespace kav::fading
