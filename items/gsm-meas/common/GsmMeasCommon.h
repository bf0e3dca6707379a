// What the GSM measurement items share: the item frame (tester commands, path losses, shared dialog parts), the band table, the step-0 check, the call-state and connector answers, the count of an answer's parts, and the tester's confidence BER.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "GsmCallCommon.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::gsmmeas {

// ---------------------------------------------------------------- bands

// Power classes of the bands: the high bands (GSM1800, GSM1900) reach their highest power at
// PCL 0, the low ones at PCL 5.
enum class BandClass { Low, High };

// One row of the band table, by "Network" (0 GSM 400 … 4 GSM 1900). The band's function group is
// kav::gsmcall::GsmSignallingAddress of the same value, its number in report texts
// kav::gsmcall::GsmBandNumber.
struct GsmBand {
  int32_t network;
  const char* dualBandName;  // the handover target's network name, single quotes included
  BandClass bandClass;
  int32_t maxPowerPcl;       // the PCL of the highest power
};

// The row of a "Network" value; null outside 0–4, where a band has no target, class or PCL.
const GsmBand* BandOf(int32_t network);

// ---------------------------------------------------------------- step 0

// Step 0 of a GSM measurement item: the call must stand on one of the five GSM signalling groups;
// otherwise the item stops with the shared string 20 (nothing queued, ItemDone, StepResult 4).
bool AcceptRun(SubModuleLink& link, ModuleHandle module);
// The same for an item whose block names a band: a "Network" value outside 0–4 stops it the same way,
// before anything is looked up for it.
bool AcceptRun(SubModuleLink& link, ModuleHandle module, int32_t network);

// ---------------------------------------------------------------- answers

// A circuit-switched call stands: the signalling state is "CEST" or "CED" (exactly).
bool InCallState(std::string_view answer);
// A packet-data connection stands in test mode: the state is "TEST" or "TED" (exactly).
bool InPacketTestMode(std::string_view answer);
// The state query's answer decides whether the item goes on: without a call (or without the packet
// test mode) it stops with the shared "must be in call state" text (ItemDone, StepResult 4).
bool RequireCall(SubModuleLink& link, ModuleHandle module, std::string_view answer);
bool RequirePacketTestMode(SubModuleLink& link, ModuleHandle module, std::string_view answer);
// The tester's RF input: "RF1" is connector 0, any other answer connector 1.
int32_t ConnectorOf(std::string_view answer);
// Splits the newest answer into the link's AnswerParts. With fewer than `needed` parts the item stops
// with the shared "too few values" text (ItemDone, StepResult 4) and the caller reads none of them.
bool EnoughParts(SubModuleLink& link, ModuleHandle module, size_t needed);

// ---------------------------------------------------------------- waits for measurement reports

// The phone sends a measurement report about every 480 ms, and the items wait for a few new ones
// before they read what it reports. A phone that stops reporting (the tester's counter never rises)
// must not hold an unattended run for ever: after kSeconds the wait is over and the value invalid.
class ReportWait {
public:
  static constexpr double kSeconds = 10.0;
  // Whether the wait in `step` has gone on longer than kSeconds; the first call in a step starts it.
  bool Over(int step);
  // The wait is done, or a run starts.
  void Reset() { step_ = -1; }

private:
  int step_ = -1;
  double since_ = 0;
};

// ---------------------------------------------------------------- confidence BER

// The tester's code of a confidence level by its list index (0 "C980", 1 "C998", 2 "C900", 3 "C500"),
// and of a result window (0 "OFF", 1 "P10", 2 "P20", 3 "P30"); null outside 0–3.
const char* ConfidenceLevelCode(int32_t index);
const char* ResultWindowCode(int32_t index);
// The fail level, the pass level and the result window as the tester takes them
// ("%i;CONF:RXQ:CONT:CONF:FAIL …", "…:PASS …", "…:RWIN …"); an index outside 0–3 queues no command of its kind.
void QueueConfidenceLevels(SubModuleLink& link, int32_t failIndex, int32_t passIndex, int32_t windowIndex);
// The entries of the dialogs' lists, in index order (not sorted): "99.80 %", "99.98 %", "99.00 %",
// "95.00 %" and "OFF", "10.0 %", "20.0 %", "30.0 %".
std::vector<dlg::Choice> ConfidenceLevelChoices();
std::vector<dlg::Choice> ResultWindowChoices();

// What the items do with a confidence word that is none of the tester's four verdicts.
enum class UnknownConfidenceWord { CountAsInvalid, CountNothing };
// Judges the tester's confidence word: "EPAS" passed early, "EFA" failed early, "PASS" passed, "FAIL"
// failed (exactly), each counted with the Executed byte 1. Any other word leaves the Passed and Early
// bytes, sets Executed to 0xFF, and counts in NanCount or not at all as `unknown` says.
void JudgeConfidenceWord(SubModuleLink& link, std::string_view word, uint8_t& passed, uint8_t& early,
                         uint8_t& executed, UnknownConfidenceWord unknown);

// ---------------------------------------------------------------- the item frame

// The texts the configuration dialogs share, by the ids of each library's own table: their German
// differs from library to library ("Dämpfung" or "Dämpfungen", "Abbruch" or "Abbrechen").
struct DialogTexts {
  int attenuations, input, output, description, cancel;
};

// The losses the attenuation edits take, in dB.
struct LossRange {
  double min, max;
};
// A description longer than its field: refused with the standard message, or stored cut to the field.
enum class DescriptionEntry { UpToField, CutToField };

// What every GSM measurement item does alike around its own steps: commands on the group it runs on,
// texts of its module, the path losses of the common settings, of the table or of its dialog, and the
// shared parts of its configuration dialog. `Params` has AttenuationIn, AttenuationOut and Description.
// Of the common settings only the losses: an item with a connector takes it from the tester during the run.
template <class Params, class Meas>
class MeasItem : public FramedItem<Params, Meas, Takes::Attenuations> {
public:
  using FramedItem<Params, Meas, Takes::Attenuations>::FramedItem;

protected:
  static constexpr int IDD_CONFIG = 9000;
  static constexpr int IDB_PICTURE = 9001;
  static constexpr int IDC_PICTURE = 9002;
  static constexpr int IDC_STATIC = -1;
  static constexpr int IDC_DESCRIPTION = 9019;
  static constexpr int IDC_ATT_IN = 9020;
  static constexpr int IDC_ATT_OUT = 9021;

  int Address() const { return this->Link->CurrentSecAddress; }
  void Add(std::string command) { this->Link->TesterCommands.push_back(std::move(command)); }
  // A command whose only argument is the group's address.
  void Queue(const char* command) { Add(Format(command, Address())); }
  std::string Text(int id) const { return LoadString(this->ModuleHandle, id); }

  // The value of answer part `valuePart` judged and counted: the tester's "NAN" in part `nanPart` (the part the
  // rule tests) makes it invalid unjudged; a value part the tester did not give (a text, no finite number) is
  // judged as the rule reads it (a text as 0) where that fails, and is invalid where it would pass.
  void JudgeAnswerPart(size_t nanPart, size_t valuePart, LimitTest test, double lower, double upper,
                       uint8_t& passed, uint8_t& executed) {
    gsmcall::JudgeAnswerPart(*this->Link, nanPart, valuePart, test, lower, upper, passed, executed);
  }

  // Whether the newest answer reads back the value that was set (see gsmcall::ReadsBack).
  bool AnswerReadsBack(double set) {
    SplitNewestAnswer(*this->Link);
    return gsmcall::ReadsBack(this->Link->AnswerParts, 0, set);
  }
  bool AnswerReadsBackInt(int64_t set) {
    SplitNewestAnswer(*this->Link);
    return gsmcall::ReadsBackInt(this->Link->AnswerParts, 0, set);
  }

  // The path losses of `channel` when the table gives them, then their correction on `connector`.
  void TakeChannelLosses(Params& p, uint32_t channel, int32_t connector) {
    if (this->AttTakenFromTable(false)) {
      p.AttenuationIn = this->Link->GetCurrentAttIn(static_cast<int>(channel));
      p.AttenuationOut = this->Link->GetCurrentAttOut(static_cast<int>(channel));
    }
    gsmcall::QueueLossCorrection(*this->Link, connector, p.AttenuationIn, p.AttenuationOut);
  }

  // The "Attenuations" box. With `lockedByTable` (an item that looks the losses up in the table) the two
  // edits are greyed while the table gives them; without it they stay editable. With `range` both edits
  // refuse a loss outside it.
  void AttenuationControls(dlg::DialogModel& model, const DialogTexts& texts, bool lockedByTable,
                           std::optional<LossRange> range = std::nullopt) {
    const bool fromTable = lockedByTable && this->AttTakenFromTable(false);
    const auto ownLoss = [fromTable](const dlg::DialogSession&) { return !fromTable; };
    const auto edit = [this, &model, &range](int id, size_t offset) -> dlg::Control& {
      return range ? model.Double(id, this->BindAt(offset), range->min, range->max)
                   : model.Double(id, this->BindAt(offset));
    };
    model.Group(IDC_STATIC, texts.attenuations);
    model.Label(IDC_STATIC, texts.input);
    dlg::Control& in = edit(IDC_ATT_IN, offsetof(Params, AttenuationIn));
    if (lockedByTable) in.enabled = ownLoss;
    model.Label(IDC_STATIC, texts.output);
    dlg::Control& out = edit(IDC_ATT_OUT, offsetof(Params, AttenuationOut));
    if (lockedByTable) out.enabled = ownLoss;
  }
  // The "Description" box and the OK and Cancel buttons that end every configuration dialog; `below` declares
  // what stands under the box, outside it, before OK and Cancel (the buttons to the limits dialogs). `entry`
  // says whether a description longer than the field is refused or stored cut to it.
  void DescriptionAndButtons(dlg::DialogModel& model, const DialogTexts& texts, DescriptionEntry entry,
                             const std::function<void()>& below = nullptr) {
    model.Group(IDC_STATIC, texts.description);
    model.Text(IDC_DESCRIPTION, this->BindAt(offsetof(Params, Description))).cut =
        entry == DescriptionEntry::CutToField;
    if (below) {
      model.GroupEnd();
      below();
    }
    model.Button(IDOK, 0, IDOK);
    model.Button(IDCANCEL, texts.cancel, IDCANCEL);
  }
};

}  // namespace kav::gsmmeas
