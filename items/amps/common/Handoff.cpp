// The handoff that the AMPS and the TDMA handoff items share: step machine, report and configuration dialogs.
#include "Handoff.h"

#include <cstdlib>
#include <string>
#include <strings.h>

#include "AmpsCommon.h"
#include "Handoff.ids.h"
#include "TdmaCall.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"
#include "kav/Tick.h"

namespace kav::amps {

namespace {

constexpr int kPollMs = 100;
// Unsigned like the tick difference it is compared with in Evaluate, so that comparison needs no
// sign conversion.
constexpr uint32_t kHandoffWaitMs = 10 * 1000;

// The first step of each branch, less one: the sequencer's advance runs the branch's first step.
constexpr int kToAmps = 9, kWithin800 = 19, kTo800 = 39, kWithin1900 = 49, kTo1900 = 69;

// Indexed by DtchSlot, as is kSlotTexts below: slot 1 is sent to the tester as C25 and printed in
// the report as 2&5. The radio buttons in ConfigureHandoff store the same numbers, so the order of
// all three must stay in step.
const char* const kSlotWords[kSlotPairs] = {"C14", "C25", "C36"};
const char* const kSlotTexts[kSlotPairs] = {"1&4", "2&5", "3&6"};

bool IsAmpsTarget(int32_t target) { return target == kTargetAmps || target == kTargetAmpsFallback; }
bool IsKnownTarget(int32_t target) { return target >= 0 && target < kTargets; }
bool IsKnownSlot(int32_t slot) { return slot >= 0 && slot < kSlotPairs; }
// Relies on the numbering of the targets, where the odd ones (1, 3, 5) are the fallback variants
// of the even number before them.
bool WithFallback(int32_t target) { return target % 2 == 1; }

int32_t Group(const SubModuleLink& link, int entry) { return link.SecAddressTable[entry]; }

// Tells whether the call is on one of the two IS-136 groups. The test for 0 and below has to come
// first: a group the tester lacks is -1 in the table, so a current address of -1 would otherwise
// equal that entry and count as a match.
bool OnIs136Group(const SubModuleLink& link) {
  const int32_t current = link.CurrentSecAddress;
  if (current <= 0) return false;  // 0: no group chosen yet; -1: a group the tester lacks
  return current == Group(link, SecAddrIS136800Sig) || current == Group(link, SecAddrIS1361900Sig);
}

// Addresses a group by number, whereas Queue writes to the current one. The address fills the
// first conversion of the format, so every format passed here must begin with %i and list its own
// values after it.
template <class... Args>
void QueueTo(SubModuleLink& link, int32_t address, const char* format, Args... args) {
  link.TesterCommands.push_back(Format(format, address, args...));
}

// Connector must already hold this run's answer from step 1: 0 selects INP1 and OUTP1, any other
// value INP2 and OUTP2. Losses go out with one decimal.
void QueueLosses(SubModuleLink& link, int32_t address, const HandoffParams& p) {
  if (p.Connector == 0) {
    QueueTo(link, address, "%i;SENS:CORR:LOSS:INP1 %3.1f", p.AttenuationIn);
    QueueTo(link, address, "%i;SENS:CORR:LOSS:OUTP1 %3.1f", p.AttenuationOut);
  } else {
    QueueTo(link, address, "%i;SENS:CORR:LOSS:INP2 %3.1f", p.AttenuationIn);
    QueueTo(link, address, "%i;SENS:CORR:LOSS:OUTP2 %3.1f", p.AttenuationOut);
  }
}

// The first step of the branch (10, 20, 40, 50 or 70) a step lies in.
int BranchOf(int step) { return step / 10 * 10; }

// The target group of an inter-group branch.
int32_t TargetGroupOf(const SubModuleLink& link, int branch) {
  // Meant for 10, 40 and 70 alone. Any other number falls to the 1900 group, so a new inter-group
  // branch needs its own case here.
  switch (branch) {
    case 10: return Group(link, SecAddrAMPSSig);
    case 40: return Group(link, SecAddrIS136800Sig);
    default: return Group(link, SecAddrIS1361900Sig);
  }
}

const char* TargetName(int32_t target) {
  // The default stands for target 5, since step 0 has refused numbers off the list before a name
  // is needed.
  switch (target) {
    case kTargetAmps: return "AMPSMS";
    case kTargetAmpsFallback: return "AMPSMSFallback";
    case kTarget800: return "IS136800MS";
    case kTarget800Fallback: return "IS136800MSFallback";
    case kTarget1900: return "IS1361900MS";
    default: return "IS1361900MSFallback";
  }
}

void Heading(SubModuleLink& link, const std::string& text) { link.ShowTestSetHeader(text.c_str(), true); }

// Writes through the two verdict pointers, which belong to the measurement block. ExecuteTest
// passes no such block, so verdicts are given from Evaluate and Demo and must not be given from
// Execute.
void Judge(SubModuleLink& link, const HandoffBlocks& b, bool passed) {
  RecordVerdict(link, passed, *b.passed, *b.executed);
}

}  // namespace

// Queues the commands of one step; Evaluate then reads the answer and may move StepNumber or
// repeat the step. Steps 0 to 3 check the state and choose a branch. Branches 10, 40 and 70
// configure another group, order the handoff and wait for the call there; 20 and 50 change
// channel, MAC and slot within the current group. A case that breaks asks for a further step, one
// that returns does not.
bool HandoffMachine::Execute(SubModuleLink& link, ModuleHandle module, HandoffBlocks b) const {
  const HandoffParams& p = *b.params;
  const int step = link.StepNumber;
  switch (step) {
    case 0:
      if (!OnIs136Group(link)) {
        StopItemWithMessage(link, module, texts_.wrongGroup);
        return true;
      }
      // A target or slot off its list (a hand-edited file) would end without a verdict or send an empty
      // command: refused before anything is sent.
      if (!IsKnownTarget(p.HandoffTarget) || (!IsAmpsTarget(p.HandoffTarget) && !IsKnownSlot(p.DtchSlot))) {
        StopItemWithMessage(link, module, texts_.badSettings);
        return true;
      }
      break;
    case 1: Queue(link, "%i;INP:STAT?"); break;
    case 2: Queue(link, "%i;SIGN:STAT?"); break;
    case 3:
      // Chosen by target and current group. With target 2 and the call on the 800 group,
      // StepNumber becomes 19 and the advance leads to step 20; from the 1900 group it becomes 39
      // and leads to 40. Within the band a fallback target takes the same path as its plain one.
      if (IsAmpsTarget(p.HandoffTarget)) {
        link.StepNumber = kToAmps;
      } else if (p.HandoffTarget == kTarget800 || p.HandoffTarget == kTarget800Fallback) {
        link.StepNumber = link.CurrentSecAddress == Group(link, SecAddrIS136800Sig) ? kWithin800 : kTo800;
      } else {
        link.StepNumber = link.CurrentSecAddress == Group(link, SecAddrIS1361900Sig) ? kWithin1900 : kTo1900;
      }
      break;
    case 10:
    case 40:
    case 70: {
      // The target group is configured under its own address while the call is still on the old
      // group, so CurrentSecAddress must not change yet.
      const int32_t target = TargetGroupOf(link, step);
      if (target == -1) {
        StopItemWithMessage(link, module, texts_.missingGroup);
        return true;
      }
      if (step == 10) {
        QueueTo(link, target, "%i;CONF:BSS:ACC:CHAN %i", static_cast<int>(p.AmpsControlChannel));
        QueueTo(link, target, "%i;CONF:BSS:ACC:LEV %3.1f", p.AmpsControlLevel);
        QueueTo(link, target, "%i;CONF:NETW:CMAC %i", static_cast<int>(p.AmpsControlMac));
        QueueTo(link, target, "%i;CONF:BSS:OCH:AVC:CHAN %i", static_cast<int>(p.AmpsVoiceChannel));
        QueueTo(link, target, "%i;CONF:BSS:OCH:AVC:LEV %3.1f", p.AmpsVoiceLevel);
        QueueTo(link, target, "%i;CONF:NETW:OCH:VMAC %i", static_cast<int>(p.AmpsVoiceMac));
        QueueTo(link, target, "%i;CONF:BSS:OCH:SAT:SCC %i", static_cast<int>(p.AmpsScc));
        QueueTo(link, target, "%i;CONF:NETW:IDEN:SID1 %i", static_cast<int>(p.AmpsSid1));
        QueueLosses(link, target, p);
        QueueTo(link, target, p.Autoranging != 0 ? "%i;LEV:MODE AUT" : "%i;LEV:MODE VMAC");
      } else {
        QueueTo(link, target, "%i;CONF:BSS:DTC:CHAN %i", static_cast<int>(p.DtchChannel));
        QueueTo(link, target, "%i;CONF:NETW:MS:DTCM %i", static_cast<int>(p.DtchMac));
        QueueTo(link, target, "%i;CONF:BSS:DTC:LEV %3.1f", p.DtchLevel);
        QueueLosses(link, target, p);
        QueueTo(link, target, p.Autoranging != 0 ? "%i;LEV:MODE AUT" : "%i;LEV:MODE DMAC");
      }
      break;
    }
    case 11:
    case 41:
    case 71:
      // Both this command and the order below go to the old group, which still holds the call.
      Queue(link, "%i;CONF:HAND:TARG '%s'", TargetName(p.HandoffTarget));
      if (WithFallback(p.HandoffTarget)) {
        // The old address is saved before CurrentSecAddress is overwritten further down. Without
        // fallback both fields are reset, so nothing from an earlier handoff remains in the link.
        link.SystemSwitched = true;
        link.SavedSecAddress = link.CurrentSecAddress;
      } else {
        link.SystemSwitched = false;
        link.SavedSecAddress = -1;
      }
      // The pointer may be null here because Execute runs without a measurement block. With
      // AtOrder the tick has to be reachable through the parameters to be stored at all.
      if (rule_ == StartTickTaken::AtOrder && b.startTick != nullptr) *b.startTick = GetTickCount();
      Queue(link, "%i;PROC:SIGN:ACT HAND;*OPC?");
      // Must follow the two Queue calls, which take their address from this field. From here on
      // the status queries go to the new group, and the link stays switched even if the handoff
      // then fails.
      link.CurrentSecAddress = TargetGroupOf(link, BranchOf(step));
      break;
    case 12:
    case 42:
    case 72: Queue(link, "%i;SIGN:STAT?"); break;
    case 20:
    case 50: Queue(link, "%i;PROC:SIGN:CHAN?"); break;
    case 21:
    case 51: Queue(link, "%i;PROC:SIGN:CHAN %i", static_cast<int>(p.DtchChannel)); break;
    case 22:
    case 52: Queue(link, "%i;PROC:SIGN:MAC?"); break;
    case 23:
    case 53: Queue(link, "%i;PROC:SIGN:MAC %i", static_cast<int>(p.DtchMac)); break;
    case 24:
    case 54: Queue(link, "%i;PROC:SIGN:SLOT?"); break;
    case 25:
    case 55:
      if (!IsKnownSlot(p.DtchSlot)) return true;  // refused at step 0; never an empty command
      Queue(link, "%i;PROC:SIGN:SLOT %s", kSlotWords[p.DtchSlot]);
      break;
    case 26:
    case 56:
      // No group changes in this branch, so losses, level mode and level go to the current
      // address.
      QueueLosses(link, link.CurrentSecAddress, p);
      Queue(link, p.Autoranging != 0 ? "%i;LEV:MODE AUT" : "%i;LEV:MODE DMAC");
      Queue(link, "%i;PROC:BSS:DTC:LEV %3.1f", p.DtchLevel);
      break;
    case 27:
    case 57: Queue(link, "%i;SIGN:STAT?"); return true;  // the last step
    default: return true;  // 13, 43, 73 and any step without a row end the item
  }
  // Reached by the cases that break; the early returns skip it, which is how the item ends after a
  // stop or its last step.
  link.ItemDone = false;
  return true;
}

// Works on the newest answer to what Execute queued for the same step. Skipping is done by raising
// StepNumber by one: a matching channel at step 20 makes it 21, and the advance then goes to 22,
// so the setting in 21 is never sent.
bool HandoffMachine::Evaluate(SubModuleLink& link, ModuleHandle module, HandoffBlocks b) const {
  HandoffParams& p = *b.params;
  const std::string answer = NewestAnswer(link);
  switch (link.StepNumber) {
    // Stored in the parameters for QueueLosses to use in a later step. Any answer other than RF1
    // counts as the second connector.
    case 1: p.Connector = answer == "RF1" ? 0 : 1; break;
    case 2:
      if (answer != "CEST") StopItemWithMessage(link, module, texts_.notInCall);
      break;
    case 10:
    case 40:
    case 70:
      // Taken here and not in Execute, because under this rule the tick may lie in the measurement
      // block, which Execute does not get.
      if (rule_ == StartTickTaken::AtConfiguration) *b.startTick = GetTickCount();
      break;
    case 12:
    case 42:
    case 72:
      if (answer == "CEST") {
        Judge(link, b, true);
      } else if (static_cast<uint32_t>(GetTickCount() - *b.startTick) <= kHandoffWaitMs) {
        PollAgain(link, kPollMs);
      } else {
        // Execute cleared this flag for the step, so it is set again to end the item at the
        // timeout.
        link.ItemDone = true;
        Judge(link, b, false);
      }
      break;
    case 20:
    case 50:
      // Compared as 64-bit values, so a large unsigned channel cannot turn negative and match by
      // accident.
      if (tdma::ReadBackInt(answer) == static_cast<int64_t>(p.DtchChannel)) link.StepNumber += 1;
      break;
    case 22:
    case 52:
      // An answer without a number, such as NAN, does not count as MAC 0, so the MAC is then sent.
      if (tdma::MacMatches(answer, p.DtchMac)) link.StepNumber += 1;
      break;
    case 24:
    case 54:
      // The slot is checked before it indexes the table. Case is ignored, so c25 read back matches
      // C25.
      if (IsKnownSlot(p.DtchSlot) && strcasecmp(answer.c_str(), kSlotWords[p.DtchSlot]) == 0) link.StepNumber += 1;
      break;
    case 27:
    // One query decides here; unlike steps 12, 42 and 72 there is no polling, and anything but
    // CEST fails.
    case 57: Judge(link, b, answer == "CEST"); break;
    default: break;
  }
  return true;
}

// Leaves StepNumber alone, so no setting is skipped and every step of the branch runs. The waiting
// steps pass at the first visit.
bool HandoffMachine::Demo(SubModuleLink& link, HandoffBlocks b) const {
  switch (link.StepNumber) {
    case 1: b.params->Connector = 1; break;
    case 10:
    case 40:
    case 70:
      // With AtOrder the tick is already taken in Execute, which the demo also runs.
      if (rule_ == StartTickTaken::AtConfiguration) *b.startTick = GetTickCount();
      break;
    case 12:
    case 42:
    case 72:
    case 27:
    case 57: Judge(link, b, true); break;
    default: break;
  }
  return true;
}

// Returns true just for part 1, the last one; part 0 and any number beyond 1 return false. A
// target off the list prints no settings in part 0 but still gets its verdict line in part 1.
bool HandoffDisplayResult(SubModuleLink& link, ModuleHandle module, const HandoffReportTexts& texts,
                          const HandoffParams& p, uint8_t executed, uint8_t passed, int part) {
  if (part == 0) {
    if (IsAmpsTarget(p.HandoffTarget)) {
      // The loaded text is itself the format, so the order and types of these arguments must fit
      // the string in every language: channel, MAC and level, first for the control channel, then
      // for the voice channel.
      Heading(link, Format(LoadString(module, texts.ampsSettingsId).c_str(), static_cast<int>(p.AmpsControlChannel),
                           static_cast<int>(p.AmpsControlMac), p.AmpsControlLevel,
                           static_cast<int>(p.AmpsVoiceChannel), static_cast<int>(p.AmpsVoiceMac), p.AmpsVoiceLevel));
      Heading(link, Format(LoadString(module, texts.ampsSidId).c_str(), static_cast<int>(p.AmpsSid1),
                           static_cast<int>(p.AmpsScc), p.AttenuationIn, p.AttenuationOut));
      link.ShowSingleLine();
    } else if (IsKnownTarget(p.HandoffTarget)) {
      const char* slot = IsKnownSlot(p.DtchSlot) ? kSlotTexts[p.DtchSlot] : "---";
      Heading(link, Format(LoadString(module, texts.dtchSettingsId).c_str(), static_cast<int>(p.DtchChannel),
                           static_cast<int>(p.DtchMac), p.DtchLevel, slot, p.AttenuationIn, p.AttenuationOut));
    }
    return false;
  }
  if (part != 1) return false;
  // The check keeps a stored target such as 9 from reading past the six name ids.
  const int nameId = IsKnownTarget(p.HandoffTarget) ? texts.testNameIds[p.HandoffTarget] : texts.unknownTargetId;
  link.ShowTestName(module, nameId, nullptr, nullptr);
  ShowVerdict(link, passed != 0, executed);
  link.ShowSingleLine();
  return true;
}

bool ConfigureHandoff(ModuleHandle module, std::span<const Field> fields, HandoffParams& p) {
  constexpr int IDC_STATIC = -1, IDC_PICTURE = 9007, IDB_PICTURE = 9001;
  constexpr int IDC_TARGET = 26004, IDC_TARGET_PARAMETER = 3;
  // Controls are tied to the block by field offset, so a member bound here must also be in the
  // item's field table.
  const auto at = [&](size_t offset) { return BindAt(fields, offset); };

  dlg::DialogModel amps(module, IDD_HANDOFF_AMPS, IDD_HANDOFF_AMPS);
  amps.Picture(IDC_PICTURE, IDB_PICTURE);
  amps.Group(IDC_STATIC, IDS_HO_CONTROL_CHANNEL);
  amps.Label(IDC_STATIC, IDS_HO_CHANNEL);
  amps.UInt(7002, at(offsetof(HandoffParams, AmpsControlChannel)));
  amps.Label(IDC_STATIC, IDS_HO_CMAC);
  amps.UInt(7008, at(offsetof(HandoffParams, AmpsControlMac)));
  amps.Label(IDC_STATIC, IDS_HO_RF_LEVEL);
  amps.Double(7010, at(offsetof(HandoffParams, AmpsControlLevel)));
  amps.Group(IDC_STATIC, IDS_HO_VOICE_CHANNEL);
  amps.Label(IDC_STATIC, IDS_HO_CHANNEL);
  amps.UInt(7005, at(offsetof(HandoffParams, AmpsVoiceChannel)));
  amps.Label(IDC_STATIC, IDS_HO_VMAC);
  amps.UInt(7009, at(offsetof(HandoffParams, AmpsVoiceMac)));
  amps.Label(IDC_STATIC, IDS_HO_RF_LEVEL);
  amps.Double(7011, at(offsetof(HandoffParams, AmpsVoiceLevel)));
  amps.Group(IDC_STATIC, IDS_HO_PARAMETER);
  amps.Label(IDC_STATIC, IDS_HO_SID1);
  amps.UInt(7003, at(offsetof(HandoffParams, AmpsSid1)));
  amps.Label(IDC_STATIC, IDS_HO_SCC);
  amps.UInt(28000, at(offsetof(HandoffParams, AmpsScc)));
  // The target dialogs have no Cancel button; their values are dropped by cancelling the main
  // dialog.
  amps.Button(IDOK, 0, IDOK);

  dlg::DialogModel tdma(module, IDD_HANDOFF_TDMA, IDD_HANDOFF_TDMA);
  tdma.Picture(IDC_PICTURE, IDB_PICTURE);
  tdma.Group(IDC_STATIC, IDS_HO_DTCH);
  tdma.Label(IDC_STATIC, IDS_HO_CHANNEL);
  tdma.UInt(7007, at(offsetof(HandoffParams, DtchChannel)));
  tdma.Label(IDC_STATIC, IDS_HO_MAC);
  tdma.UInt(7012, at(offsetof(HandoffParams, DtchMac)));
  tdma.Label(IDC_STATIC, IDS_HO_LEVEL);
  // Control ids count within one dialog: 7008 is the level here and the control MAC in the AMPS
  // dialog.
  tdma.Double(7008, at(offsetof(HandoffParams, DtchLevel)));
  tdma.Radio(11000, at(offsetof(HandoffParams, DtchSlot)),
             {{IDS_HO_SLOT14, {}, 0}, {IDS_HO_SLOT25, {}, 1}, {IDS_HO_SLOT36, {}, 2}});
  tdma.Button(IDOK, 0, IDOK);

  dlg::DialogModel model(module, IDD_HANDOFF, IDD_HANDOFF);
  model.Picture(IDC_PICTURE, IDB_PICTURE);
  model.Group(IDC_STATIC, IDS_HO_TARGET_GROUP);
  // The values run from 0 to 5 in list order, so the selection can go straight into IsAmpsTarget
  // and IsKnownTarget below.
  model.Combo(IDC_TARGET, at(offsetof(HandoffParams, HandoffTarget)),
              {{IDS_HO_TARGET_AMPS, {}, kTargetAmps},
               {IDS_HO_TARGET_AMPS_FALLBACK, {}, kTargetAmpsFallback},
               {IDS_HO_TARGET_800, {}, kTarget800},
               {IDS_HO_TARGET_800_FALLBACK, {}, kTarget800Fallback},
               {IDS_HO_TARGET_1900, {}, kTarget1900},
               {IDS_HO_TARGET_1900_FALLBACK, {}, kTarget1900Fallback}});
  model.Group(IDC_STATIC, IDS_HO_ATTENUATIONS);
  model.Label(IDC_STATIC, IDS_HO_INPUT);
  model.Double(7009, at(offsetof(HandoffParams, AttenuationIn)));
  model.Label(IDC_STATIC, IDS_HO_OUTPUT);
  model.Double(7010, at(offsetof(HandoffParams, AttenuationOut)));
  model.Check(25001, IDS_HO_AUTORANGING, at(offsetof(HandoffParams, Autoranging)));
  model.Group(IDC_STATIC, IDS_HO_DESCRIPTION);
  // The field holds 40 bytes, so 39 characters and the terminator fit.
  model.Text(9019, at(offsetof(HandoffParams, Description)));
  model.GroupEnd();
  // The target dialog follows the list as it is now, not the stored target.
  model.Button(IDC_TARGET_PARAMETER, IDS_HO_TARGET_PARAMETER, 0).onClick = [&amps, &tdma](dlg::DialogSession& s) {
    // With nothing valid selected neither dialog opens. Both models are captured by reference and
    // must live until RunDialog returns.
    const int selected = s.GetSelection(IDC_TARGET);
    if (IsAmpsTarget(selected)) s.RunSubDialog(amps);
    else if (IsKnownTarget(selected)) s.RunSubDialog(tdma);
  };
  model.Button(IDOK, 0, IDOK);
  model.Button(IDCANCEL, IDS_HO_CANCEL, IDCANCEL);
  return dlg::RunDialog(model, &p, sizeof p) == IDOK;
}

}  // namespace kav::amps
