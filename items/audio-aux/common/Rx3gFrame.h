// The frame the WCDMA receiver items with an auxiliary generator share: downlink frequency of a channel, the call's channel and band, the BER test, the generator's type and modulation, report lines, the dialog's shared groups and the steps of the items that measure at interferer positions.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

#include "AuxItem.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::rx3g {

// String ids every receiver library carries: its name and its report label.
constexpr int kNameId = 1;
constexpr int kLabelId = 2;
// The signal generator with WCDMA modulation and the CW generator on the first auxiliary channel.
inline const char* const kGenerator = "Genix";
inline const char* const kCwGenerator = "Rilon";
// Ids the receiver dialogs share.
constexpr int IDD_SETTINGS = 9001;
constexpr int IDC_STATIC = -1;
constexpr int IDC_PICTURE = 9002;
constexpr int IDC_STD_VALUES = 3;
constexpr int IDC_BER_LIMIT = 7017;
constexpr int IDC_TRANSPORT_BLOCKS = 7018;

// The generator's command sets, chosen by the identity it gives.
constexpr int32_t kOrdalSet = 0;
constexpr int32_t kTavexSet = 1;

// Downlink carrier of a UTRA FDD channel in bands I to IX, in MHz; a band outside them takes the
// general rule of band I (channel / 5), since a loaded file may hold any band.
double CalcRXFrequency(int band, int channel);

// ---------------------------------------------------------------- the call's channel and band

// Queues the channel and band query on the tester.
void QueueChannelQuery(SubModuleLink& link);
// Reads the newest answer into channel, band and centre frequency. A missing channel keeps the one
// held; a band that is not "OB1" … "OB9" exactly keeps the band held.
void ReadChannelAndBand(SubModuleLink& link, int32_t& channel, int32_t& band, double& centre);

// ---------------------------------------------------------------- the BER test

// The tester's level, power control and BER settings. `blank`: the four commands after the levels
// carry a blank after the address, as most receiver items send them.
void QueueBerSetup(SubModuleLink& link, double ior, double uePower, uint32_t blocks, bool blank);
void QueueCallCheck(SubModuleLink& link);
// "CEST" sets the flag; anything else clears it and counts one failure.
void JudgeCallCheck(SubModuleLink& link, uint8_t& callFlag);
// With a call: the notice and the BER measurement; without: the operator is told and the item ends,
// the run going on with the next item.
void StartBer(SubModuleLink& link, uint8_t callFlag);
// Judges a BER answer. "NAN" is invalid (NAN flag, executed 0xFF, one failure); a value up to the limit passes.
// Any other answer without a reading (a text, an empty one, "-1e999", an SCPI code) is judged as the number it
// reads as, so the measurement goes on as after a reading: where that fails it fails; where it would pass the
// result is not passed (kept as 0 %) and the function returns true, so that the item's close is invalid rather
// than passed. Nothing is judged when the measurement was not made (no call).
bool JudgeBer(SubModuleLink& link, double limit, uint8_t callFlag, double& value, uint8_t& passed,
              uint8_t& executed, uint8_t& nanFlag);
// The demo's BER: a value the limit admits, judged as a real one would be.
void DemoBer(SubModuleLink& link, double limit, double& value, uint8_t& passed);
// With the NAN flag set the item ends with the synchronisation message; returns whether it did.
bool EndOnLostSync(SubModuleLink& link, uint8_t nanFlag);
// Without a call the item ends with the connection message; returns whether it did.
bool EndOnLostCall(SubModuleLink& link, uint8_t callFlag);
// The item's verdict over its results, once: not after a lost synchronisation (the invalid result
// was counted already and the item stays invalid). A pass that rests on a result without a reading
// (`unread`) is invalid (executed 0xFF, NanCount).
void CloseItem(SubModuleLink& link, std::span<const uint8_t> passed, uint8_t& executed, uint8_t nanFlag,
               bool unread = false);
inline void CloseItem(SubModuleLink& link, std::initializer_list<uint8_t> passed, uint8_t& executed, uint8_t nanFlag,
                      bool unread = false) {
  CloseItem(link, std::span<const uint8_t>(passed.begin(), passed.size()), executed, nanFlag, unread);
}

void ShowNotice(const std::string& text);
void HideNotice();

// ---------------------------------------------------------------- the generator

// Addresses the generator and asks for its identity after a reset.
void QueueIdentity(SubModuleLink& link);
// The command set the identity answer asks for.
int32_t GeneratorTypeOf(const SubModuleLink& link);
// The WCDMA test-model interferer of that command set with the scrambling code; `channelCode` adds the
// channelization code of channel 24. Nothing for another type.
void QueueModulation(SubModuleLink& link, int32_t type, uint32_t scramblingCode, bool channelCode);
// A command for an instrument of the first auxiliary channel, which the step names with it.
template <class... Args>
void Instrument(SubModuleLink& link, const char* device, const char* format, Args... args) {
  link.Aux1DeviceName = device;
  link.Aux1Commands.push_back(Format(format, args...));
}
template <class... Args>
void Generator(SubModuleLink& link, const char* format, Args... args) {
  Instrument(link, kGenerator, format, args...);
}

// ---------------------------------------------------------------- report and dialog

struct BerLine {
  const char* condition;
  double value;
  uint8_t passed;
};
// The item's result lines, or the one fallback line when the item did not measure or lost the call; the
// fallback line fails unless the item says otherwise.
void ShowBerLines(SubModuleLink& link, ModuleHandle module, double limit, std::span<const BerLine> lines,
                  uint8_t executed, uint8_t callFlag, bool fallbackPassed = false);

// A standard value a button writes into one field.
struct StdValue {
  long offset;
  double value;
};
// "Use Std Values": takes what the edits hold, then sets only its own fields.
void StdValuesButton(dlg::DialogModel& model, std::initializer_list<StdValue> values);
// The level group (caption `groupId`) with its first rows under `y`: the phone's power and the tester's
// level Ior; returns the last row's y.
int LevelRows(dlg::DialogModel& model, int y, int groupId, int uePowerId, dlg::Binding uePower, int iorLabelId,
              int iorId, dlg::Binding ior);
// The dialog's BER group under the rows that end at `y`: the limit and the number of transport blocks.
void BerRows(dlg::DialogModel& model, int y, dlg::Binding limit, dlg::Binding blocks);
// OK and Cancel, then the dialog over `block`, which takes the dialog's values on OK only.
void RunSettingsDialog(dlg::DialogModel& model, void* block, size_t size);
// A row of the dialog: the label, the edit `make` declares, and its unit (0: none).
template <class MakeEdit>
void Row(dlg::DialogModel& model, int y, int labelId, int unitId, MakeEdit make) {
  model.Label(IDC_STATIC, labelId).y = y;
  make().y = y;
  model.Label(IDC_STATIC, unitId).y = y;
}

// What every receiver item does alike around its steps. `Params` has CenterFrequency, BerUpperLimit,
// DornIorLevel, UePower, NumberOfBlocks, CallEstablished, NanFlag, DlChannel and Band.
template <class Params, class Meas>
class ReceiverItem : public audioaux::AuxItem<Params, Meas, kNameId> {
public:
  using audioaux::AuxItem<Params, Meas, kNameId>::AuxItem;

  double CalcRXFrequency(int band, int channel) { return rx3g::CalcRXFrequency(band, channel); }

protected:
  // The dialog's level group with the phone's power and the tester's level Ior; returns the last row's y.
  int LevelRows(dlg::DialogModel& model, int y, int groupId, int uePowerId, int iorLabelId, int iorId) {
    return rx3g::LevelRows(model, y, groupId, uePowerId, this->BindAt(offsetof(Params, UePower)), iorLabelId, iorId,
                           this->BindAt(offsetof(Params, DornIorLevel)));
  }
  // The dialog's close under the level rows that end at `y`: the BER group, the standard values' button when
  // there are any, OK and Cancel; runs the dialog over the block.
  void RunSettings(dlg::DialogModel& model, int y, void* initset, std::initializer_list<StdValue> standard = {}) {
    BerRows(model, y, this->BindAt(offsetof(Params, BerUpperLimit)), this->BindAt(offsetof(Params, NumberOfBlocks)));
    if (standard.size() != 0) StdValuesButton(model, standard);
    RunSettingsDialog(model, initset, sizeof(Params));
  }
  void ReadCall(Params& p) {
    p.NanFlag = 0;
    ReadChannelAndBand(*this->Link, p.DlChannel, p.Band, p.CenterFrequency);
  }
  void BerSetup(const Params& p, bool blank) {
    QueueBerSetup(*this->Link, p.DornIorLevel, p.UePower, p.NumberOfBlocks, blank);
    QueueCallCheck(*this->Link);
  }
  void Ber(const Params& p) { StartBer(*this->Link, p.CallEstablished); }
  // Returns whether the result passed only as an answer without a reading reads.
  bool Judge(Params& p, double& value, uint8_t& passed, uint8_t& executed) {
    return JudgeBer(*this->Link, p.BerUpperLimit, p.CallEstablished, value, passed, executed, p.NanFlag);
  }
  void Demo(const Params& p, double& value, uint8_t& passed) {
    HideNotice();
    DemoBer(*this->Link, p.BerUpperLimit, value, passed);
  }
  // Every step that goes on clears ItemDone; the last one and the aborts leave it set.
  void GoOn() { this->Link->ItemDone = false; }
};

// One interferer position of a PositionItem: the step whose BER evaluation fills it and its report line.
struct Position {
  int berStep;
  const char* condition;
};
// The steps every PositionItem has at its own place.
struct PositionSteps {
  int lastStep;              // the close: no commands, the verdict over all positions
  int firstSyncCheckedStep;  // from here on a lost synchronisation ends the item
  double demoCentre;         // MHz, the centre frequency the demo's step 0 sets
  int demoExecutedBelow;     // the demo's BER steps of the positions below this one mark the block executed
};

// The receiver items that measure the BER at a few interferer positions, one BER step each, and pass when
// every position passes: `Meas` has Ber and Passed, one element a position, and Executed. The channel query
// of step 0, the BER steps, the end on a lost synchronisation, the close and the report are the same for all;
// the item gives its generator's steps and its call checks.
template <class Params, class Meas>
class PositionItem : public ReceiverItem<Params, Meas> {
public:
  static constexpr size_t kPositionCount = std::extent_v<decltype(Meas::Ber)>;
  static_assert(std::extent_v<decltype(Meas::Passed)> == kPositionCount);

  PositionItem(std::span<const Field> paramFields, std::span<const Field> measFields,
               const Position (&positions)[kPositionCount], const PositionSteps& steps)
      : ReceiverItem<Params, Meas>(paramFields, measFields), positions_(positions), steps_(steps) {}

  bool ExecuteTest(void* link, void* initset) final {
    this->Use(link);
    const auto& p = *static_cast<const Params*>(initset);
    const int step = this->Link->StepNumber;
    if (step >= steps_.firstSyncCheckedStep && EndOnLostSync(*this->Link, p.NanFlag)) return true;
    if (step == 0) {
      QueueChannelQuery(*this->Link);
    } else if (PositionOfStep(step) >= 0) {
      this->Ber(p);
    } else if (step < steps_.lastStep) {
      QueueStep(step, p);  // a step that queues nothing is a pause
      this->GoOn();
    }
    return true;  // the close queues nothing and leaves ItemDone set
  }

  bool EvaluateResult(void* link, void* initset, void* measset) final {
    this->Use(link);
    auto& p = *static_cast<Params*>(initset);
    auto& m = *static_cast<Meas*>(measset);
    const int step = this->Link->StepNumber;
    if (const int k = PositionOfStep(step); k >= 0)
      unread_[k] = this->Judge(p, m.Ber[k], m.Passed[k], m.Executed);
    else if (step == 0)
      this->ReadCall(p), std::fill(std::begin(unread_), std::end(unread_), false);
    else if (step == steps_.lastStep)
      Close(p, m);
    else
      EvaluateStep(step, p);
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) final {
    this->Use(link);
    auto& p = *static_cast<Params*>(initset);
    auto& m = *static_cast<Meas*>(measset);
    const int step = this->Link->StepNumber;
    if (const int k = PositionOfStep(step); k >= 0) {
      this->Demo(p, m.Ber[k], m.Passed[k]);
      if (k < steps_.demoExecutedBelow) m.Executed = kExecuted;
    } else if (step == 0) {
      p.CenterFrequency = steps_.demoCentre;
      p.NanFlag = 0;  // a flag an earlier run left would end the demo at its first check
      std::fill(std::begin(unread_), std::end(unread_), false);
    } else if (step == steps_.lastStep) {
      Close(p, m);
    } else {
      DemoStep(step, p);
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) final {
    this->Use(link);
    if (part != 0) return true;
    const auto& p = *static_cast<const Params*>(initset);
    const auto& m = *static_cast<const Meas*>(measset);
    BerLine lines[kPositionCount];
    for (size_t k = 0; k < kPositionCount; ++k) lines[k] = {positions_[k].condition, m.Ber[k], m.Passed[k]};
    ShowBerLines(*this->Link, this->ModuleHandle, p.BerUpperLimit, lines, m.Executed, p.CallEstablished);
    return true;
  }

protected:
  // The item's own commands of a step before the close that is neither step 0 nor a BER step.
  virtual void QueueStep(int step, const Params& p) = 0;
  // The item's own evaluation, and the demo's, of such a step.
  virtual void EvaluateStep(int step, Params& p) = 0;
  virtual void DemoStep(int step, Params& p) = 0;

private:
  int PositionOfStep(int step) const {
    for (size_t k = 0; k < kPositionCount; ++k)
      if (positions_[k].berStep == step) return static_cast<int>(k);
    return -1;
  }
  // A position that passed only on an answer without a reading counts as passed for the close, which is then
  // invalid.
  void Close(Params& p, Meas& m) {
    uint8_t asRead[kPositionCount];
    bool unread = false;
    for (size_t k = 0; k < kPositionCount; ++k) {
      asRead[k] = unread_[k] ? 1 : m.Passed[k];
      unread = unread || unread_[k];
    }
    CloseItem(*this->Link, asRead, m.Executed, p.NanFlag, unread);
  }
  bool unread_[kPositionCount] = {};

  const Position* positions_;
  PositionSteps steps_;
};

}  // namespace kav::rx3g
