// The frame every AMPS measurement item shares: its name, the description for the editor, the attenuations from the common settings, the report's headings and the check of the answer's parts; for the transmitter items also the level search's judging, demo and heading, and the carrier's report lines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "AmpsCommon.h"
#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::amps {

// The settings of the preparation, from a block that names its fields like every measurement item's.
template <class P>
VoiceChannel VoiceOf(const P& p) {
  return {p.VoiceChannel, p.VoiceMac, p.Scc, p.VoiceLevel, p.AttenuationIn, p.AttenuationOut};
}

// Which results of the level search's answer a transmitter item judges (and its demo invents): the carrier frequency
// error (kHz), the RF power (dBm) and the AF level found (mV).
struct SearchJudged {
  bool error, power, level;
};

// Whether the voice-channel heading of an item's table shows the SAT colour code after the RF level.
enum class SccInHeading { No, Yes };

// The default description every AMPS library holds under the same id.
extern const int kDefaultDescriptionId;

// The untemplated halves of the frame, with the shared texts' ids.
bool EnoughParts(SubModuleLink& link, ModuleHandle module, size_t parts);
std::string Text(ModuleHandle module, int id);
void VoiceHeading(SubModuleLink& link, ModuleHandle module, int headingId, SccInHeading scc, const VoiceChannel& voice);
void FilterHeading(SubModuleLink& link, ModuleHandle module, int32_t bandPass, int32_t weighting);

// The connector comes from the tester at every run: of the common settings only the attenuations are taken.
template <class P, class M>
class MeasItem : public FramedItem<P, M, Takes::Attenuations> {
public:
  MeasItem(std::span<const Field> paramFields, std::span<const Field> measFields, int nameId)
      : FramedItem<P, M, Takes::Attenuations>(paramFields, measFields, nameId, kDefaultDescriptionId) {}

  // Every item runs the voice channel's preparation (steps 0 to 9) alike, after its own check at the start; its own
  // steps follow.
  bool ExecuteTest(void* link, void* initset) override {
    this->Use(link);
    auto& p = *static_cast<P*>(initset);
    if (RefusedAtStart(p)) return true;
    if (!PrepareExecute(*this->Link, this->ModuleHandle, VoiceOf(p), p.Connector)) RunStep(p);
    return true;
  }
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    this->Use(link);
    auto& p = *static_cast<P*>(initset);
    if (!PrepareEvaluate(*this->Link, this->ModuleHandle, VoiceOf(p), p.Connector))
      EvaluateStep(p, *static_cast<M*>(measset));
    return true;
  }
  bool DemoResult(void* link, void* initset, void* measset) override {
    this->Use(link);
    auto& p = *static_cast<P*>(initset);
    if (!PrepareDemo(*this->Link, p.Connector)) DemoStep(p, *static_cast<M*>(measset));
    return true;
  }

protected:
  // The item's check of its settings before anything is sent; true when it stopped the item.
  virtual bool RefusedAtStart(const P&) { return false; }
  // The item's own steps after the preparation: the commands, the evaluation of the answers and the demo.
  virtual void RunStep(P& p) = 0;
  virtual void EvaluateStep(P& p, M& m) = 0;
  virtual void DemoStep(P& p, M& m) = 0;

  std::string Text(int id) const { return amps::Text(this->ModuleHandle, id); }
  void Header(const std::string& text) { this->Link->ShowTestSetHeader(text.c_str(), true); }
  // Splits the newest answer; too few parts stop the item with the message, and it stores nothing of them.
  bool Enough(size_t parts) { return EnoughParts(*this->Link, this->ModuleHandle, parts); }
  // The voice channel's heading (string `headingId` of the item's table) and the analyzer filters' line.
  void VoiceHeaders(const P& p, int headingId, SccInHeading scc) {
    VoiceHeading(*this->Link, this->ModuleHandle, headingId, scc, VoiceOf(p));
    FilterHeading(*this->Link, this->ModuleHandle, p.BandPass, p.Weighting);
  }

  // The level search of a transmitter item, from the block's start level toward its target and tolerance.
  void QueueSearch(const P& p) {
    QueueLevelSearch(*this->Link, p.StartAfLevel, p.TargetDeviation, p.TargetTolerance);
  }
  // The deviation the search reached (kHz) names the report's heading and is the single tones' reference: no
  // verdict; one the tester gave no number for is kept as none, and no tone has a ratio over it.
  void TakeSearchDeviation(M& m) {
    const std::optional<double> hz = ReadPart(this->Link->AnswerParts, kSearchDeviation);
    m.SearchPeakDeviation = hz ? *hz / 1000.0 : kNoNumber;
    m.SearchPeakDeviationExecuted = kExecuted;
  }
  // The carrier's results of the split answer where `error` and `power` say: the frequency error (Hz) at part
  // `errorPart`, the RF power (dBm) at `powerPart`, each judged and counted.
  void JudgeCarrier(const P& p, M& m, bool error, size_t errorPart, bool power, size_t powerPart) {
    const auto& parts = this->Link->AnswerParts;
    if (error)
      JudgeResult(*this->Link, ReadPart(parts, errorPart), 1e-3, LimitTest::Magnitude, 0, p.FrequencyErrorUpper,
                  m.FrequencyError, m.FrequencyErrorPassed, m.FrequencyErrorExecuted);
    if (power)
      JudgeResult(*this->Link, ReadPart(parts, powerPart), 1.0, LimitTest::Range, p.RfPowerLower, p.RfPowerUpper,
                  m.RfPower, m.RfPowerPassed, m.RfPowerExecuted);
  }
  // The demo's carrier results, each within its limits.
  void DemoCarrier(const P& p, M& m, bool error, bool power) {
    if (error)
      DemoResultWithin(*this->Link, -p.FrequencyErrorUpper, p.FrequencyErrorUpper, m.FrequencyError,
                       m.FrequencyErrorPassed, m.FrequencyErrorExecuted);
    if (power)
      DemoResultWithin(*this->Link, p.RfPowerLower, p.RfPowerUpper, m.RfPower, m.RfPowerPassed, m.RfPowerExecuted);
  }
  // The search's answer, already split: the judged results, each counted, and the deviation it reached.
  void JudgeSearch(const P& p, M& m, SearchJudged judged) {
    JudgeCarrier(p, m, judged.error, kSearchError, judged.power, kSearchPower);
    TakeSearchDeviation(m);
    if (judged.level)
      JudgeResult(*this->Link, ReadPart(this->Link->AnswerParts, kSearchLevel), 1000.0, LimitTest::Range,
                  p.AfVoltageLower, p.AfVoltageUpper, m.Voltage, m.VoltagePassed, m.VoltageExecuted);
  }
  // The demo's search: a deviation within the tolerance and every judged result within its limits.
  void DemoSearch(const P& p, M& m, SearchJudged judged) {
    DemoCarrier(p, m, judged.error, judged.power);
    DemoSearchDeviation(p, m);
    if (judged.level)
      DemoResultWithin(*this->Link, p.AfVoltageLower, p.AfVoltageUpper, m.Voltage, m.VoltagePassed, m.VoltageExecuted);
  }
  void DemoSearchDeviation(const P& p, M& m) {
    m.SearchPeakDeviation =
        this->Link->Randomize(p.TargetDeviation - p.TargetTolerance, p.TargetDeviation + p.TargetTolerance);
    m.SearchPeakDeviationExecuted = kExecuted;
  }
  // The search's heading (strings of the item's table): target and tolerance, and the deviation reached once it ran
  // and gave one.
  void SearchHeader(const P& p, const M& m, int targetId, int measuredId) {
    if (m.SearchPeakDeviationExecuted != 0 && !IsNoNumber(m.SearchPeakDeviation))
      Header(Format(Text(measuredId).c_str(), p.TargetDeviation, p.TargetTolerance, m.SearchPeakDeviation));
    else
      Header(Format(Text(targetId).c_str(), p.TargetDeviation, p.TargetTolerance));
  }
  // The heading of a transmitter item that may take its AF level by hand: the entered level (string `manualId`)
  // when it does, else the search's.
  void LevelHeader(const P& p, const M& m, int manualId, int targetId, int measuredId) {
    if (p.SetManualAfLevel != 0) Header(Format(Text(manualId).c_str(), p.ManualAfLevel));
    else SearchHeader(p, m, targetId, measuredId);
  }
  // The RF power and carrier frequency error lines of a transmitter item's report, each where `power` and `error`
  // say; whether it drew any.
  bool CarrierLines(const P& p, const M& m, bool power, bool error, int powerNameId, int errorNameId) {
    SubModuleLink& link = *this->Link;
    if (power) {
      link.ShowTestName(this->ModuleHandle, powerNameId, nullptr, nullptr);
      ShowNumberInRange(link, p.RfPowerLower, p.RfPowerUpper, m.RfPower, "dBm", m.RfPowerPassed != 0,
                        m.RfPowerExecuted);
    }
    if (error) {
      link.ShowTestName(this->ModuleHandle, errorNameId, nullptr, nullptr);
      ShowNumberInRange(link, -p.FrequencyErrorUpper, p.FrequencyErrorUpper, m.FrequencyError, "kHz",
                        m.FrequencyErrorPassed != 0, m.FrequencyErrorExecuted);
    }
    return power || error;
  }
};

}  // namespace kav::amps
