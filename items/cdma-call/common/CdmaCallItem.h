// The item frames the cdma2000, IS-95 and 1xEV-DO call items share: commands on a signalling group, polls, stops, verdicts and set steps the tester already holds; the frame of an item with a description; the call set-ups' name, common settings, path loss from the phone table, the operator's cell input and the two power tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "CdmaCall.h"
#include "CdmaDialogs.h"
#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/Numbers.h"
#include "kav/ResultLines.h"

namespace kav::cdma {

// The commands, polls, stops and verdicts of a call item on the kit's frame (name, description, what it takes of
// the common settings).
template <class P, class M, Takes takes>
class CallItem : public FramedItem<P, M, takes> {
public:
  using FramedItem<P, M, takes>::FramedItem;

protected:
  int Current() const { return this->Link->CurrentSecAddress; }

  // One command with the group's "%i;" prefix: on the call's group, or on `address`.
  template <class... Args>
  void Queue(const char* format, Args... args) {
    QueueAt(Current(), format, args...);
  }
  template <class... Args>
  void QueueAt(int address, const char* format, Args... args) {
    this->Link->TesterCommands.push_back(Format(format, address, args...));
  }
  // Commands built without the prefix (the shared command lists).
  void QueueAll(const std::vector<std::string>& commands) { QueueAllAt(Current(), commands); }
  void QueueAllAt(int address, const std::vector<std::string>& commands) {
    for (const std::string& c : commands) this->Link->TesterCommands.push_back(Format("%i;", address) + c);
  }

  void PollAgain(int ms) { kav::PollAgain(*this->Link, ms); }

  void Stop(int stringId) { StopItemWithMessage(*this->Link, this->ModuleHandle, stringId); }

  std::string Text(int id) const { return LoadString(this->ModuleHandle, id); }

  void Count(uint8_t& passedByte, uint8_t& executedByte, bool passed) {
    RecordVerdict(*this->Link, passed, passedByte, executedByte);
  }

  // The tester already holds the value: the sequencer's advance passes over the set step.
  void SkipSetWhen(bool same) {
    if (same) this->Link->StepNumber += 1;
  }
  // Whether a read-back holds the value about to be set. "NAN" or a text is no value: it never equals a setting of
  // 0, so the set is sent. A number is compared as the whole number the tester's integer setting reads as.
  static bool ReadsAs(const std::string& answer, double set) {
    const std::optional<double> reading = ReadNumber(answer);
    return reading && *reading == set;
  }
  static bool ReadsAsInt(const std::string& answer, int32_t set) {
    return ReadNumber(answer) && ParseInt(answer.c_str()) == set;
  }
};

// An item on a running call that the sequence editor shows with its description. P holds "Description",
// "Attenuation In" and "Attenuation Out"; `nameId` and `descriptionId` are strings of the library (its name, and
// the placeholder description that shows as none). The connector is the tester's: only the attenuations are taken.
template <class P, class M>
class DescribedItem : public CallItem<P, M, Takes::Attenuations> {
public:
  DescribedItem(std::span<const Field> paramFields, std::span<const Field> measFields, int nameId, int descriptionId)
      : CallItem<P, M, Takes::Attenuations>(paramFields, measFields, nameId, descriptionId) {}
};

// The two power tests of "Selected Tests" in the IS-95 and cdma2000 call set-ups.
constexpr uint32_t kStandbyPowerTest = 0x01, kAccessProbePowerTest = 0x02;

// A call set-up: P holds "Attenuation In", "Attenuation Out" and "Connector"; `nameId` is the library's name.
template <class P, class M>
class CallSetupItem : public CallItem<P, M, Takes::AttenuationsAndConnector> {
public:
  CallSetupItem(std::span<const Field> paramFields, std::span<const Field> measFields, int nameId)
      : CallItem<P, M, Takes::AttenuationsAndConnector>(paramFields, measFields, nameId) {}

protected:
  // With the path loss from the phone table: the phone's entry (after the positioning dialog unless the block
  // skips it) for the channel on the call's group in `bandClass`.
  void TakeAttFromTable(P& p, int bandClass) {
    if (!this->AttTakenFromTable(true)) return;
    SubModuleLink& link = *this->Link;
    link.GetAttFromTable(0, p.SkipPositioningDialog != 0);
    const int channel = static_cast<int>(p.RFChannel);
    p.AttenuationIn = link.GetCurrentAttIn(channel, link.CurrentSecAddress, bandClass);
    p.AttenuationOut = link.GetCurrentAttOut(channel, link.CurrentSecAddress, bandClass);
  }

  // "User Input Active": the operator may change channel, SID and NID before the cell is configured.
  void AskCellInput(P& p) {
    if (p.UserInputActive == 0) return;
    UserInput input{p.RFChannel, p.SID, p.NID};
    if (AskUserInput(this->ModuleHandle, input)) {
      p.RFChannel = input.rfChannel;
      p.SID = input.sid;
      p.NID = input.nid;
    }
  }

  // Steps 1 and 3 of a kept connection ("Already In Synchronization"): a tester RF input that does not agree
  // with the block's connector sets the connection up anew; the answer to the cell's query gives the channel and PN
  // offset the kept connection runs on.
  static void CheckKeptInput(P& p, const std::string& answer) {
    if (p.AlreadyInSynchronization != 0 && !KeptInputAgrees(p.Connector, answer)) p.AlreadyInSynchronization = 0;
  }
  void ReadKeptCell(P& p) {
    if (p.AlreadyInSynchronization == 0) return;
    SplitNewestAnswer(*this->Link);
    p.RFChannel = static_cast<uint32_t>(PartInt(this->Link->AnswerParts, 0));
    p.PNOffset = static_cast<uint32_t>(PartInt(this->Link->AnswerParts, 1));
  }

  static bool PowerSelected(const P& p, uint32_t bits) { return (p.SelectedTests & bits) != 0; }

  // Judges power `k` of the split answer to "READ:SAPP?" (0 standby, 1 access probe) into `value` and its
  // bytes. "NAN", a text and a missing part are no power and fail; the value is kept, and shown, as none.
  void JudgePower(size_t k, double lower, double upper, double& value, uint8_t& passed, uint8_t& executed) {
    const std::optional<double> reading = ReadPart(this->Link->AnswerParts, k);
    value = KeptReading(reading);
    JudgeReading(*this->Link, reading, kUnreadFails, LimitTest::Range, lower, upper, passed, executed);
  }
  void JudgePowers(const P& p, M& m) {
    if (PowerSelected(p, kAccessProbePowerTest))
      JudgePower(1, p.AccessProbePowerLowerLimit, p.AccessProbePowerUpperLimit, m.AccessProbePower,
                 m.AccessProbePowerPassed, m.AccessProbePowerExecuted);
    if (PowerSelected(p, kStandbyPowerTest))
      JudgePower(0, p.StandbyPowerLowerLimit, p.StandbyPowerUpperLimit, m.StandbyPower, m.StandbyPowerPassed,
                 m.StandbyPowerExecuted);
  }

  // The demo's powers: each selected one within its limits, passed.
  void DemoPowers(const P& p, M& m) {
    SubModuleLink& link = *this->Link;
    if (PowerSelected(p, kAccessProbePowerTest)) {
      m.AccessProbePower = link.Randomize(p.AccessProbePowerLowerLimit, p.AccessProbePowerUpperLimit);
      this->Count(m.AccessProbePowerPassed, m.AccessProbePowerExecuted, true);
    }
    if (PowerSelected(p, kStandbyPowerTest)) {
      m.StandbyPower = link.Randomize(p.StandbyPowerLowerLimit, p.StandbyPowerUpperLimit);
      this->Count(m.StandbyPowerPassed, m.StandbyPowerExecuted, true);
    }
  }

  // The report lines of the selected powers under the test names `standbyId` and `accessId` of the library.
  void PowerLines(const P& p, const M& m, int standbyId, int accessId) {
    SubModuleLink& link = *this->Link;
    if (PowerSelected(p, kStandbyPowerTest)) {
      link.ShowTestName(this->ModuleHandle, standbyId, nullptr, nullptr);
      ShowNumberInRange(link, p.StandbyPowerLowerLimit, p.StandbyPowerUpperLimit, m.StandbyPower, "dBm",
                        m.StandbyPowerPassed, m.StandbyPowerExecuted);
    }
    if (PowerSelected(p, kAccessProbePowerTest)) {
      link.ShowTestName(this->ModuleHandle, accessId, nullptr, nullptr);
      ShowNumberInRange(link, p.AccessProbePowerLowerLimit, p.AccessProbePowerUpperLimit, m.AccessProbePower, "dBm",
                        m.AccessProbePowerPassed, m.AccessProbePowerExecuted);
    }
    if (PowerSelected(p, kStandbyPowerTest | kAccessProbePowerTest)) link.ShowSingleLine();
  }
};

}  // namespace kav::cdma
