// "CDMAone Handoff": hands a running IS-95 call over to AMPS or to the other IS-95 group, with or without
// fallback, or changes its channels within the group, and judges whether the call came up again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <cstdlib>
#include <string>
#include <vector>

#include "CdmaCall.h"
#include "CdmaDialogs.h"
#include "CdmaHandoffItem.h"
#include "CdmaHandoverBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/ResultLines.h"
#include "kav/Tick.h"

namespace {

namespace cdma = kav::cdma;
namespace dlg = kav::dlg;
using cdmahandover::HandoverMeas;
using cdmahandover::HandoverParams;

// This library's pictures: the dialogs show bitmap 9001.
constexpr int IDB_PICTURE = 9001;

// The valid targets are 0 to 5, in pairs: 0 and 1 are AMPS, 2 and 3 the cell group, 4 and 5 the
// PCS group. The odd one of each pair is the handoff with fallback, and the fallback tests below
// rely on that numbering.
constexpr int kTargetCount = 6;

// The step blocks the item jumps into after step 3 (the sequencer's advance adds one).
constexpr int kAmpsBlock = 10, kCellInBand = 20, kToCell = 40, kPcsInBand = 50, kToPcs = 70;

// Indexed by CallModeIndex. The order must stay in step with kCallModeNames and with the values in
// the Call Mode combo: 3 is "Voice Loopback 8k Enhanced" in the dialog and goes out as VL8E.
constexpr const char* kCallModes[5] = {"DL8", "DL13", "VL8", "VL8E", "VL13"};
constexpr int kCallModeNames[5] = {IDS_DL8, IDS_DL13, IDS_VL8, IDS_VL8E, IDS_VL13};
// Indexed by FrameRate, in the same order as kFrameRateNames and the Frame Rate combo: 2 is the
// quarter rate and goes out as QUAR.
constexpr const char* kFrameRates[4] = {"FULL", "HALF", "QUAR", "EIGH"};
constexpr int kFrameRateNames[4] = {IDS_FULL_RATE, IDS_HALF_RATE, IDS_QUARTER_RATE, IDS_EIGHTH_RATE};
// Indexed by HandoffTarget; DisplayResult checks the range before it reads an entry.
constexpr int kTestNames[kTargetCount] = {IDS_TEST_NAME_AMPS, IDS_TEST_NAME_AMPS_FALLBACK,
                                          IDS_TEST_NAME_CELL, IDS_TEST_NAME_CELL_FALLBACK,
                                          IDS_TEST_NAME_PCS,  IDS_TEST_NAME_PCS_FALLBACK};

// The key texts are what the dialog bindings look up, so a renamed key must be changed in
// Field()'s callers too.
const kav::Field kParamFields[] = {
    KAV_FIELD(HandoverParams, HandoffTarget, "Handoff Target", 0),
    KAV_FIELD(HandoverParams, CallModeIndex, "Call Mode Index", 0),
    KAV_FIELD(HandoverParams, FrameRate, "Frame Rate", 0),
    KAV_LONG(HandoverParams, NID, "NID", 1),
    KAV_LONG(HandoverParams, SID, "SID", 1),
    KAV_LONG(HandoverParams, PNOffset, "PN Offset", 0),
    KAV_LONG(HandoverParams, FrameOffset, "Frame Offset", 0),
    KAV_LONG(HandoverParams, RFChannel, "RF Channel", 25),
    KAV_FIELD(HandoverParams, RFLevel, "RF Level", -70.0),
    KAV_LONG(HandoverParams, TrafficChannel, "Traffic Channel", 8),
    KAV_CDMA_HANDOFF_ROWS(HandoverParams, IDS_DESCRIPTION),
};
// Ten rows are written out above and the shared handoff macro supplies the other 13. A row added
// or dropped on either side breaks the build here.
static_assert(std::size(kParamFields) == 23);

const kav::Field kMeasFields[] = {
    KAV_CDMA_HANDOFF_MEAS_ROWS(HandoverMeas),
};
static_assert(std::size(kMeasFields) == 3);

// ---------------------------------------------------------------- dialogs

constexpr int IDC_STATIC = -1;
// Dialog 7011.
constexpr int IDC_CALL_MODE = 7002, IDC_FRAME_RATE = 7012, IDC_SID = 7003, IDC_FRAME_OFFSET = 7008, IDC_NID = 7007;
constexpr int IDC_PN_OFFSET = 7011, IDC_RF_CHANNEL = 7001, IDC_RF_LEVEL = 7006, IDC_TRAFFIC_CHANNEL = 7004;

// Ties a dialog control to the row of kParamFields with this key, so dialog and parameter table
// work on the same struct member.
dlg::Binding Field(const char* key) { return kav::Bind(kParamFields, key); }

// "CDMA Configuration" (dialog 7011): the IS-95 target; only OK.
dlg::DialogModel CdmaTargetDialog(kav::ModuleHandle module) {
  dlg::DialogModel m(module, IDD_CDMA_TARGET, IDD_CDMA_TARGET);
  m.Picture(IDC_STATIC, IDB_PICTURE);
  m.Group(IDC_STATIC, 0, "Call Mode");
  // The third value of each entry is the number kept in CallModeIndex, which later picks the
  // command word from kCallModes.
  m.Combo(IDC_CALL_MODE, Field("Call Mode Index"),
          {{0, "Test Loopback 8k", 0}, {0, "Test Loopback 13k", 1}, {0, "Voice Loopback 8k Basic", 2},
           {0, "Voice Loopback 8k Enhanced", 3}, {0, "Voice Loopback 13k", 4}});
  m.Group(IDC_STATIC, 0, "Frame Rate");
  m.Combo(IDC_FRAME_RATE, Field("Frame Rate"),
          {{IDS_FULL_RATE, "", 0}, {IDS_HALF_RATE, "", 1}, {IDS_QUARTER_RATE, "", 2}, {IDS_EIGHTH_RATE, "", 3}});
  m.Group(IDC_STATIC, 0, "Parameter");
  m.Label(IDC_STATIC, 0, "SID:");
  m.UInt(IDC_SID, Field("SID"));
  m.Label(IDC_STATIC, 0, "NID:");
  m.UInt(IDC_NID, Field("NID"));
  m.Label(IDC_STATIC, 0, "Frame Offset:");
  m.UInt(IDC_FRAME_OFFSET, Field("Frame Offset"));
  m.Label(IDC_STATIC, 0, "PN Offset:");
  m.UInt(IDC_PN_OFFSET, Field("PN Offset"));
  m.Group(IDC_STATIC, IDS_GROUP_PHYSICAL);
  m.Label(IDC_STATIC, IDS_RF_CHANNEL_LABEL);
  m.UInt(IDC_RF_CHANNEL, Field("RF Channel"));
  m.Label(IDC_STATIC, IDS_RF_LEVEL_LABEL);
  m.Double(IDC_RF_LEVEL, Field("RF Level"));
  m.Group(IDC_STATIC, 0, "Traffic Channel");
  m.Label(IDC_STATIC, IDS_CDMA_CHANNEL);
  m.UInt(IDC_TRAFFIC_CHANNEL, Field("Traffic Channel"));
  m.Button(kav::IDOK, IDS_CDMA_OK, kav::IDOK);
  return m;
}

// Builds the two target dialogs first, because the main handoff dialog is made from them. All
// three models are locals that live until RunDialog returns.
void RunConfiguration(kav::ModuleHandle module, HandoverParams& params) {
  const dlg::DialogModel target = CdmaTargetDialog(module);
  const dlg::DialogModel amps = cdma::AmpsHandoverDialog(module, kParamFields, IDD_AMPS, IDS_AUTO_RANGING, IDB_PICTURE);
  // The numbers 0 to 5 beside the target texts become HandoffTarget. BlockOf, kTestNames and the
  // odd-means-fallback tests all depend on them.
  const cdma::HandoffForm form{IDD_HANDOFF,
                               IDS_TARGET_PARAMETER,
                               IDB_PICTURE,
                               {{IDS_TARGET_AMPS, "", 0},
                                {IDS_TARGET_AMPS_FALLBACK, "", 1},
                                {IDS_TARGET_CELL, "", 2},
                                {IDS_TARGET_CELL_FALLBACK, "", 3},
                                {IDS_TARGET_PCS, "", 4},
                                {IDS_TARGET_PCS_FALLBACK, "", 5}},
                               2,
                               false,
                               false};
  const dlg::DialogModel main = cdma::HandoffDialog(module, kParamFields, form, amps, target);
  dlg::RunDialog(main, &params, sizeof params);
}

// ---------------------------------------------------------------- the item

class myTestItem : public kav::cdma::HandoffItem<HandoverParams, HandoverMeas> {
public:
  myTestItem() : HandoffItem(kParamFields, kMeasFields, IDS_NAME, IDS_DESCRIPTION) {}

  void ConfigureTest(void* initset) override {
    RunConfiguration(ModuleHandle, *static_cast<HandoverParams*>(initset));
  }

  // Runs the one step that StepNumber names. Steps 0 to 3 check the call and choose a block, and
  // the steps after that belong to the chosen block. ItemDone is cleared on each call, so an item
  // ends only where a step or its evaluation sets it again. Target 2 with the call on the PCS
  // group runs 0, 1, 2, 3, then 40 to 43, and ends at 44.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<HandoverParams*>(initset);
    const int step = Link->StepNumber;
    Link->ItemDone = false;
    switch (step) {
      case 0:
        // -1 (a group the tester lacks) is never the call's group.
        if (!IsIs95Call()) Stop(IDS_WRONG_STATE);
        break;
      case 1: Queue("%i;INP:STAT?"); break;
      case 2: Queue("%i;SIGN:STAT?"); break;
      // Stores one less than the block start because of the advance. For target 4 with the call
      // already on the PCS group, BlockOf gives 50, 49 is stored and the next step is 50.
      case 3: Link->StepNumber = BlockOf(p.HandoffTarget) - 1; break;
      // AMPS.
      case kAmpsBlock: AmpsConfiguration(p); break;
      case kAmpsBlock + 1: {
        // BlockOf sends only targets 0 and 1 to this block, so comparing with 1 is enough.
        const bool fallback = p.HandoffTarget == 1;
        // The target type has to be queued ahead of HandOver, which queues the command that starts
        // the handoff.
        Queue(fallback ? "%i;CONF:HAND:TARG 'AMPSMSFallback'" : "%i;CONF:HAND:TARG 'AMPSMS'");
        HandOver(fallback, Link->SecAddressTable[SecAddrAMPSSig]);
        break;
      }
      case kAmpsBlock + 2: Queue("%i;SIGN:STAT?"); break;
      // Within the running group.
      case kCellInBand:
      case kCellInBand + 1:
      case kCellInBand + 2:
      case kCellInBand + 3:
      case kCellInBand + 4:
      case kCellInBand + 5:
      case kCellInBand + 6:
      case kCellInBand + 7:
      case kCellInBand + 8:
      // Steps 20 to 29 become offsets 0 to 9, as steps 50 to 59 do below, so both groups share one
      // sequence.
      case kCellInBand + 9: InBandStep(p, step - kCellInBand); break;
      case kPcsInBand:
      case kPcsInBand + 1:
      case kPcsInBand + 2:
      case kPcsInBand + 3:
      case kPcsInBand + 4:
      case kPcsInBand + 5:
      case kPcsInBand + 6:
      case kPcsInBand + 7:
      case kPcsInBand + 8:
      case kPcsInBand + 9: InBandStep(p, step - kPcsInBand); break;
      // To the other group.
      case kToCell:
      case kToCell + 1:
      case kToCell + 2:
      case kToCell + 3: ToGroupStep(p, step - kToCell, SecAddrCDMACellSig); break;
      case kToPcs:
      case kToPcs + 1:
      case kToPcs + 2:
      case kToPcs + 3: ToGroupStep(p, step - kToPcs, SecAddrCDMAPCSSig); break;
      default: Link->ItemDone = true; break;  // 13, 44, 74, and a target that hands over to nothing
    }
    return true;
  }

  // Judges the newest answer for the step that ExecuteTest has just queued. Steps that only send
  // settings, such as 10, 40 or 21, have no case and pass through.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<HandoverParams*>(initset);
    auto& m = *static_cast<HandoverMeas*>(measset);
    const std::string answer = kav::NewestAnswer(*Link);
    const int step = Link->StepNumber;
    switch (step) {
      // Any answer other than RF1, an empty one included, selects connector 1. The value is kept
      // in the parameters because PathLoss needs it in later steps.
      case 1: p.Connector = answer == "RF1" ? 0 : 1; break;
      case 2:
        // Step 0 only proved that an IS-95 group is current. This proves that a call is up on it;
        // the same two states later count as success after a move to IS-95.
        if (answer != "TCES" && answer != "VCES") Stop(IDS_NOT_IN_CALL);
        break;
      case kAmpsBlock + 1:
      case kToCell + 2:
      case kToPcs + 2:
      // The change within the group starts the wait too: the call state is polled after it as after a handoff.
      case kCellInBand + 8:
      case kPcsInBand + 8:
        // The start tick is kept in the measurement struct, which Poll passes on to WaitForCall in
        // the next step. It must be set before the first poll.
        m.CallStartingTime = kav::GetTickCount();
        break;
      // An AMPS call reports a different state from an IS-95 call, so only CEST counts here. A
      // pass leaves the item running, and step 13 ends it.
      case kAmpsBlock + 2: Poll(m, answer == "CEST", false); break;
      case kToCell + 3:
      case kToPcs + 3: Poll(m, answer == "TCES" || answer == "VCES", false); break;
      case kCellInBand + 9:
      case kPcsInBand + 9: Poll(m, answer == "TCES" || answer == "VCES", true); break;
      // The even offsets 0 to 6 read a value and the odd offset after each one sets it. When the
      // answer already equals the wanted value, the set step is not needed: with RFChannel 25 and
      // an answer of 25, step 21 can be left out.
      case kCellInBand:
      case kPcsInBand: SkipSetWhen(ReadsAsInt(answer, static_cast<int>(p.RFChannel))); break;
      case kCellInBand + 2:
      case kPcsInBand + 2: SkipSetWhen(ReadsAsInt(answer, static_cast<int>(p.TrafficChannel))); break;
      case kCellInBand + 4:
      case kPcsInBand + 4: SkipSetWhen(ReadsAsInt(answer, static_cast<int>(p.FrameOffset))); break;
      case kCellInBand + 6:
      case kPcsInBand + 6: SkipSetWhen(ReadsAsInt(answer, static_cast<int>(p.PNOffset))); break;
      default: break;
    }
    return true;
  }

  // Reads no answers. The steps that poll the call state in EvaluateResult, 12, 29, 43, 59 and 73,
  // give a pass at once here, so a new block needs its poll step listed in both methods.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<HandoverParams*>(initset);
    auto& m = *static_cast<HandoverMeas*>(measset);
    switch (Link->StepNumber) {
      case 1: p.Connector = 1; break;
      case kAmpsBlock + 1:
      case kToCell + 2:
      case kToPcs + 2: m.CallStartingTime = kav::GetTickCount(); break;
      case kAmpsBlock + 2:
      case kCellInBand + 9:
      case kToCell + 3:
      case kPcsInBand + 9:
      case kToPcs + 3: Verdict(m, true); break;
      default: break;
    }
    return true;
  }

  // Part 0 shows the parameters and part 1 the test name with the verdict.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const HandoverParams*>(initset);
    const auto& m = *static_cast<const HandoverMeas*>(measset);
    const int t = p.HandoffTarget;
    // Guards the index into kTestNames and keeps parameter lines from being shown for a target
    // that no block handles.
    const bool known = t >= 0 && t < kTargetCount;
    switch (part) {
      case 0:
        if (known && t <= 1) AmpsLines(p, IDS_AMPS_LINE, IDS_AMPS_NETWORK_LINE);
        else if (known) NetworkLines(p);
        return false;
      case 1:
        // A target outside the list has no test name: its verdict line stands alone.
        if (known) Link->ShowTestName(ModuleHandle, kTestNames[t], nullptr, nullptr);
        kav::ShowVerdict(*Link, m.HandoffPassed != 0, m.HandoffExecuted);
        Link->ShowSingleLine();
        return true;
      default: return false;
    }
  }

private:
  int Cell() const { return Link->SecAddressTable[SecAddrCDMACellSig]; }
  int Pcs() const { return Link->SecAddressTable[SecAddrCDMAPCSSig]; }
  // Without the check for 0 or more, a current address of -1 would equal the -1 of a missing group
  // and count as a running call.
  bool IsIs95Call() const { return Current() >= 0 && (Current() == Cell() || Current() == Pcs()); }

  // The block a target's steps start at; 4 (the item ends without a verdict) for a target outside the list.
  int BlockOf(int target) const {
    switch (target) {
      case 0:
      case 1: return kAmpsBlock;
      case 2:
      // The running call's group decides between a channel change and a handoff, so targets 2 and
      // 3 do the same thing when the call is already on the cell group. A missing group cannot
      // match the current one; it leads to kToCell, whose first step stops the item.
      case 3: return Current() == Cell() ? kCellInBand : kToCell;
      case 4:
      case 5: return Current() == Pcs() ? kPcsInBand : kToPcs;
      default: return 4;
    }
  }

  // Takes the address explicitly because a handoff target is set up while the call is still on the
  // source group. Connector must have been read in step 1 before this runs.
  void PathLoss(const HandoverParams& p, int address) {
    QueueAllAt(address, cdma::RfPathCommands(p.Connector, true, p.AttenuationIn, p.AttenuationOut));
  }

  void StopForMissingGroup() { Stop(IDS_NO_OPTION); }

  // With fallback the source group stays as the way back; the call then belongs to `target`.
  void HandOver(bool fallback, int target) {
    // The current address must be saved before CurrentSecAddress is overwritten below, or the way
    // back would point at the target. Without fallback, -1 marks that there is none.
    Link->SystemSwitched = fallback;
    Link->SavedSecAddress = fallback ? Current() : -1;
    Queue("%i;PROC:SIGN:ACT HAND;*OPC?");
    // Set after the handoff command is queued, since that command is for the group that still
    // holds the call. The state query in the next step is then for the new group.
    Link->CurrentSecAddress = target;
  }

  void AmpsConfiguration(const HandoverParams& p) {
    const int amps = Link->SecAddressTable[SecAddrAMPSSig];
    // Stops before anything is queued for an AMPS group that the tester lacks.
    if (amps < 0) return StopForMissingGroup();
    QueueAmpsTarget(amps, p);
    PathLoss(p, amps);
  }

  // Prepares the target group with QueueAt while the call stays where it is (offsets 0 and 1),
  // starts the handoff (2) and asks for the call state (3). Only offset 0 checks that the group
  // exists; the later offsets rely on the item having stopped there.
  void ToGroupStep(const HandoverParams& p, int offset, int groupIndex) {
    const int g = Link->SecAddressTable[groupIndex];
    const bool cell = groupIndex == SecAddrCDMACellSig;
    switch (offset) {
      case 0:
        if (g < 0) return StopForMissingGroup();
        // The parameters are long while %i expects an int, hence the casts here and in the other
        // commands.
        QueueAt(g, "%i;CONF:HAND:TCH %i", static_cast<int>(p.TrafficChannel));
        QueueAt(g, "%i;CONF:HAND:RFCH %i", static_cast<int>(p.RFChannel));
        QueueAt(g, "%i;CONF:HAND:PNOF %i", static_cast<int>(p.PNOffset));
        QueueAt(g, "%i;CONF:HAND:FOFF %i", static_cast<int>(p.FrameOffset));
        if (p.CallModeIndex >= 0 && p.CallModeIndex < 5)
          QueueAt(g, "%i;CONF:HAND:CMOD %s", kCallModes[p.CallModeIndex]);
        // An index outside the table sends no command, so the group keeps the frame rate it had;
        // the call mode above is treated the same way.
        if (p.FrameRate >= 0 && p.FrameRate < 4) QueueAt(g, "%i;CONF:HAND:FRAT %s", kFrameRates[p.FrameRate]);
        // Only the first level comes from the parameters: an RFLevel of -70 goes out as -70.0,
        // followed by the four fixed values.
        QueueAt(g, "%i;CONF:HAND:LEV %3.1f,-14.0,-12.0,-16.0,-7.0", p.RFLevel);
        break;
      case 1:
        QueueAt(g, "%i;CONF:NETW:IDEN:SID %i", static_cast<int>(p.SID));
        QueueAt(g, "%i;CONF:NETW:IDEN:NID %i", static_cast<int>(p.NID));
        PathLoss(p, g);
        break;
      case 2: {
        // This block sees only targets 2 to 5, where the odd ones mean fallback: 3 % 2 is 1, 4 % 2
        // is 0.
        const bool fallback = p.HandoffTarget % 2 == 1;
        if (cell)
          Queue(fallback ? "%i;CONF:HAND:TARG 'CDMACellMsInterCellFallback'"
                                    : "%i;CONF:HAND:TARG 'CDMACellMsInterCell'");
        else
          Queue(fallback ? "%i;CONF:HAND:TARG 'CDMAPCSMsInterCellFallback'"
                                    : "%i;CONF:HAND:TARG 'CDMAPCSMsInterCell'");
        HandOver(fallback, g);
        break;
      }
      case 3: Queue("%i;SIGN:STAT?"); break;
      default: break;
    }
  }

  // Changes the running call in place, one value at a time, each read before it is set. No handoff
  // takes place, so fallback plays no part, and SID and NID are not sent.
  void InBandStep(const HandoverParams& p, int offset) {
    switch (offset) {
      case 0: Queue("%i;PROC:BSS:SIGN:RFCH?"); break;
      case 1: Queue("%i;PROC:BSS:SIGN:RFCH %i", static_cast<int>(p.RFChannel)); break;
      case 2: Queue("%i;PROC:BSS:SIGN:TCH?"); break;
      case 3: Queue("%i;PROC:BSS:SIGN:TCH %i", static_cast<int>(p.TrafficChannel)); break;
      case 4: Queue("%i;PROC:BSS:SIGN:FOFF?"); break;
      case 5: Queue("%i;PROC:BSS:SIGN:FOFF %i", static_cast<int>(p.FrameOffset)); break;
      case 6: Queue("%i;PROC:BSS:SIGN:PNOF?"); break;
      case 7: Queue("%i;PROC:BSS:SIGN:PNOF %i", static_cast<int>(p.PNOffset)); break;
      case 8:
        // The call stays on its group, so the path loss goes to the current address, unlike in a
        // handoff.
        PathLoss(p, Current());
        if (p.FrameRate >= 0 && p.FrameRate < 4) Queue("%i;CONF:BSS:SIGN:FRAT %s", kFrameRates[p.FrameRate]);
        if (p.CallModeIndex >= 0 && p.CallModeIndex < 5)
          Queue("%i;PROC:BSS:SIGN:CMOD %s", kCallModes[p.CallModeIndex]);
        Queue("%i;CONF:OVER:MCQ:LEV %3.1f,-14.0,-12.0", p.RFLevel);
        break;
      case 9: Queue("%i;SIGN:STAT?"); break;
      default: break;
    }
  }

  // The call state after a change: up is passed; otherwise the step is polled again for 10 s, then failed.
  // `last`: no step follows, so the verdict ends the item.
  void Poll(HandoverMeas& m, bool up, bool last) {
    if (up) {
      Verdict(m, true);
      if (last) Link->ItemDone = true;
    } else if (!WaitForCall(m)) {
      Verdict(m, false);
      Link->ItemDone = true;
    }
  }

  void NetworkLines(const HandoverParams& p) {
    // Shown in place of a frame rate or call mode whose index is outside its table, matching the
    // commands that are then not sent.
    const std::string none = Text(IDS_NONE);
    // Kept in a named string, like the mode below, so that the pointer given to Format stays valid
    // during the call.
    const std::string rate = (p.FrameRate >= 0 && p.FrameRate < 4) ? Text(kFrameRateNames[p.FrameRate]) : none;
    const std::string mode =
        (p.CallModeIndex >= 0 && p.CallModeIndex < 5) ? Text(kCallModeNames[p.CallModeIndex]) : none;
    Link->ShowTestSetHeader(kav::Format(Text(IDS_NETWORK_LINE).c_str(), static_cast<int>(p.RFChannel), p.RFLevel,
                                        static_cast<int>(p.TrafficChannel), rate.c_str(), mode.c_str())
                                .c_str(),
                            true);
    Link->ShowTestSetHeader(kav::Format(Text(IDS_CELL_LINE).c_str(), static_cast<int>(p.SID), static_cast<int>(p.NID),
                                        static_cast<int>(p.FrameOffset), static_cast<int>(p.PNOffset),
                                        p.AttenuationIn, p.AttenuationOut)
                                .c_str(),
                            true);
    Link->ShowSingleLine();
  }
};

}  // namespace

// The two struct types must be the ones myTestItem casts its void pointers to; those casts are
// unchecked.
KAV_ITEM_LIBRARY(myTestItem, HandoverParams, HandoverMeas)
