// "GPRS Call Change": hands a running packet-data connection to another GSM band and sets new slots, channel and coding scheme.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Numbers.h"
#include "GsmCallCommon.h"
#include "GprsReconfigBlocks.h"
#include "ItemStrings.h"
#include "SlotKeys.h"

namespace {

using kav::gsmcall::BcchModeSlotList;
using kav::gsmcall::CodingSchemeWord;

using gprsreconfig::ChangeMeas;
using gprsreconfig::ChangeParams;

// Delay in milliseconds between two state queries while step 4 waits for the handover. With the
// default limit of 10 s that makes at most about 50 queries.
constexpr int kPollMs = 200;

// The table order is the order in which the keys are stored, with spaces saved as underscores
// ("Reference Level" becomes "Reference_Level"). Fields marked Keep() are left untouched when
// defaults are loaded.
const kav::Field kParamFields[] = {
    GPRS_SLOT_KEYS(ChangeParams),
    KAV_LONG(ChangeParams, Tch, "TCH", 62),
    KAV_LONG(ChangeParams, TimeSlot, "TimeSlot", 3),
    KAV_FIELD(ChangeParams, ReferenceLevel, "Reference Level", -85.0),
    KAV_TEXT(ChangeParams, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(ChangeParams, Network, "Network", 2),
    KAV_FIELD(ChangeParams, CodingScheme, "Coding Scheme", 0),
    KAV_FIELD(ChangeParams, MaximumTime, "Maximum Time", 10.0),
    KAV_FLAG(ChangeParams, HandoverFlag, "Handover Flag", false),
    KAV_FIELD(ChangeParams, CallStartTime, "Call Start Time", 0.0).Keep(),  // run state
    KAV_FLAG(ChangeParams, BCCHMode, "BCCHMode", false).Keep(),  // run state
    KAV_FLAG(ChangeParams, Autoranging, "Autoranging", false),
};

const kav::Field kMeasFields[] = {
    KAV_FLAG(ChangeMeas, HandoverPassed, "Handover Passed", false),
    KAV_FLAG(ChangeMeas, HandoverExecuted, "Handover Executed", false),
    KAV_FIELD(ChangeMeas, ReportTimer1, "Report Timer 1", 0.0),
    KAV_FIELD(ChangeMeas, ReportTimer2, "Report Timer 2", 0.0),
};

// The handover targets of the five bands: the tester's names of the dual-band groups, quotes included.
constexpr const char* kTargetNames[5] = {"'GSM400MsDualBand'", "'GSM850MsDualBand'", "'GSM900MsDualBand'",
                                         "'GSM1800MsDualBand'", "'GSM1900MsDualBand'"};

// Each step number is handled twice: ExecuteTest queues its commands, then EvaluateResult reads
// the answer, or DemoResult stands in for it. What one step learns reaches later steps through the
// run-state fields of the parameter block. The group address lives in the link, so once step 3 has
// moved it, the following steps talk to the target group.
class myTestItem : public kav::FramedItem<ChangeParams, ChangeMeas> {
public:
  myTestItem() : FramedItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

  void ConfigureTest(void* initset) override;

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto* p = static_cast<ChangeParams*>(initset);
    switch (Link->StepNumber) {
      case 0:
        // A refused group returns before ItemDone is cleared, so the item ends at step 0 and
        // nothing is sent to the tester.
        if (!kav::InGsmSignallingGroup(*Link, ModuleHandle, IDS_WRONG_GROUP)) return true;
        break;
      case 1:
        // The level mode has to be known before step 3, which copies it to the target group.
        Queue("%i;LEV:MODE?");
        break;
      case 2:
        // The block may still hold the flag of an earlier run. Without this reset, step 4 would
        // wait for a handover that was not started, and the report would show a verdict for it.
        p->HandoverFlag = 0;
        Queue("%i;SENS:SIGN:PDAT:STAT?");
        break;
      case 3:
        StartHandover(*p);
        break;
      case 4:
        // Without a handover nothing is asked and the step passes without a verdict. Each repeat
        // of the step sends the query again, to the target group.
        if (p->HandoverFlag != 0) Queue("%i;SENS:SIGN:PDAT:STAT?");
        break;
      case 5:
        // Asked only after the handover, so the mode is that of the group whose slots step 6 sets.
        Queue("%i;CONF:BSS:CCH:MODE?");
        break;
      case 6: {
        const bool bcch = p->BCCHMode != 0;
        // With bcch false, slots 0, 1 and 7 are listed as OFF even when ticked: eight set flags
        // give OFF,OFF,ON,ON,ON,ON,ON,OFF.
        const std::string downlink = BcchModeSlotList(p->EnableDownlink, bcch);
        const std::string uplink = BcchModeSlotList(p->EnableUplink, bcch);
        const double* l = p->DownlinkLevel;
        const uint32_t* g = p->GammaUplink;
        // The arguments follow the format strictly: address, main timeslot, downlink list, eight
        // levels, uplink list, eight gammas. The casts give %i the int it expects for the unsigned
        // fields.
        Link->TesterCommands.push_back(kav::Format(
            "%i;PROC:SIGN:PDAT:MSL:SCON %i,%s,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%s,%i,%i,%i,%i,%i,%i,%i,%i",
            Link->CurrentSecAddress, static_cast<int>(p->TimeSlot), downlink.c_str(), l[0], l[1], l[2], l[3], l[4],
            l[5], l[6], l[7], uplink.c_str(), static_cast<int>(g[0]), static_cast<int>(g[1]), static_cast<int>(g[2]),
            static_cast<int>(g[3]), static_cast<int>(g[4]), static_cast<int>(g[5]), static_cast<int>(g[6]),
            static_cast<int>(g[7])));
        break;
      }
      case 7:
        Queue("%i;PROC:SIGN:PDAT:MSL:CHAN?");
        break;
      case 8:
        // The appended *OPC? is the IEEE 488.2 query that answers 1 once the operation is
        // complete, so the setting yields an answer too.
        Link->TesterCommands.push_back(
            kav::Format("%i;PROC:SIGN:PDAT:MSL:CHAN %i;*OPC?", Link->CurrentSecAddress, static_cast<int>(p->Tch)));
        break;
      case 9:
        Queue("%i;PROC:NETW:PDAT:CSCH?");
        break;
      case 10:
        // An index without a word, such as 13, sends nothing. The item ends in this step either
        // way.
        if (const std::string word(CodingSchemeWord(p->CodingScheme)); !word.empty())
          Link->TesterCommands.push_back(
              kav::Format("%i;PROC:NETW:PDAT:CSCH %s;*OPC?", Link->CurrentSecAddress, word.c_str()));
        return true;  // the last step
      default:
        return true;  // after a skipped step 10: the item ends
    }
    // Steps 0 to 9 keep the item running by reaching this line; the last steps return before it.
    Link->ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<ChangeParams*>(initset);
    auto* m = static_cast<ChangeMeas*>(measset);
    // A step may have asked nothing, as step 4 does without a handover, so such a step must not
    // draw conclusions from this text.
    const std::string answer = kav::NewestAnswer(*Link);
    switch (Link->StepNumber) {
      case 1:
        // Anything but exactly "AUT", an empty answer included, counts as no autoranging, and step
        // 3 then sends PCL.
        p->Autoranging = answer == "AUT" ? 1 : 0;
        break;
      case 2:
        // Both states are accepted as a starting point, whereas in step 4 only "TED" ends the wait
        // successfully.
        if (answer != "TEST" && answer != "TED") kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NOT_IN_CALL);
        break;
      case 4:
        if (p->HandoverFlag == 0) break;
        // The difference is taken on the 32-bit tick count: a wrap during the wait changes nothing.
        if (answer == "TED") {
          // The state is looked at before the clock, so "TED" passes whatever the elapsed time.
          Judge(*m, true);
        } else if (kav::WaitOver(p->CallStartTime, p->MaximumTime)) {
          // The limit itself still belongs to the wait: started at tick 1000 with 10 s, tick 11000
          // polls again and 11001 fails. A failure does not stop the item; steps 5 onwards still
          // run on the target group.
          Judge(*m, false);
        } else {
          kav::PollAgain(*Link, kPollMs);
        }
        break;
      case 5:
        if (answer != "BATC") p->BCCHMode = 1;  // never cleared during the run
        break;
      // The answer is compared as a truncated number, so "62.9" matches channel 62 and "740.0"
      // matches 740.
      case 7:
        // The channel in force needs no setting: the sequencer's advance passes over step 8.
        if (std::trunc(kav::ParseDouble(answer.c_str())) == static_cast<double>(p->Tch)) Link->StepNumber = 8;
        break;
      // The coding scheme is compared as text. An empty word never counts as a match, so an index
      // without a word goes on to step 10, which sends nothing.
      case 9:
        // The same for the coding scheme; step 11 then ends the item.
        if (const std::string_view word = CodingSchemeWord(p->CodingScheme); !word.empty() && answer == word)
          Link->StepNumber = 10;
        break;
      default:
        break;
    }
    return true;
  }

  // No step is skipped here, so steps 8 and 10 run as well. Step 3 still moves the link to the
  // target group, and a pending handover passes at once without a wait.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<ChangeParams*>(initset);
    switch (Link->StepNumber) {
      case 1:
        p->Autoranging = 0;
        break;
      case 2:
        p->BCCHMode = 0;
        break;
      case 4:
        if (p->HandoverFlag != 0) Judge(*static_cast<ChangeMeas*>(measset), true);
        break;
      default:
        break;
    }
    return true;
  }

  // Part 0 draws the three headings and returns false; part 1 adds the handover verdict and
  // returns true.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto* p = static_cast<const ChangeParams*>(initset);
    const auto* m = static_cast<const ChangeMeas*>(measset);
    if (part == 0) {
      // The mode found in step 5 is used again, so the report lists the slots as step 6 sent them.
      const bool bcch = p->BCCHMode != 0;
      const double* l = p->DownlinkLevel;
      const uint32_t* g = p->GammaUplink;
      Header(kav::Format(kav::LoadString(ModuleHandle, IDS_DOWNLINK).c_str(),
                         BcchModeSlotList(p->EnableDownlink, bcch).c_str(), l[0], l[1], l[2], l[3], l[4], l[5], l[6],
                         l[7]));
      Header(kav::Format(kav::LoadString(ModuleHandle, IDS_UPLINK).c_str(),
                         BcchModeSlotList(p->EnableUplink, bcch).c_str(), static_cast<int>(g[0]),
                         static_cast<int>(g[1]), static_cast<int>(g[2]), static_cast<int>(g[3]), static_cast<int>(g[4]),
                         static_cast<int>(g[5]), static_cast<int>(g[6]), static_cast<int>(g[7])));
      // An unknown band index yields 0 and is shown as empty text, leaving "GSM ," in the line.
      const int bandNumber = kav::gsmcall::GsmBandNumber(p->Network);
      const std::string band = bandNumber != 0 ? std::to_string(bandNumber) : std::string();
      // The string numbers from IDS_CS1 on must stay consecutive in index order: 8 loads "MCS5",
      // 12 loads "MCS9". Other indexes show an empty name.
      const bool knownScheme = p->CodingScheme >= 0 && p->CodingScheme <= 12;
      const std::string scheme = knownScheme ? kav::LoadString(ModuleHandle, IDS_CS1 + p->CodingScheme) : std::string();
      Header(kav::Format(kav::LoadString(ModuleHandle, IDS_CHANNEL).c_str(), static_cast<int>(p->TimeSlot),
                         band.c_str(), static_cast<int>(p->Tch), scheme.c_str()));
      Link->ShowSingleLine();
      return false;
    }
    if (part == 1) {
      if (p->HandoverFlag != 0) {
        Link->ShowTestName(ModuleHandle, IDS_HANDOVER, nullptr, nullptr);
        kav::ShowVerdict(*Link, m->HandoverPassed != 0, m->HandoverExecuted);
        Link->ShowSingleLine();
      }
      return true;
    }
    return false;
  }

private:
  // The address is put in when the command is queued, not when it is sent, so StartHandover can
  // address two groups by changing CurrentSecAddress between calls.
  void Queue(const char* command) { Link->TesterCommands.push_back(kav::Format(command, Link->CurrentSecAddress)); }
  void Header(const std::string& text) { Link->ShowTestSetHeader(text.c_str(), true); }

  // Step 3: the level mode and the coding scheme on the target group, the handover command on
  // the group in use; afterwards the item (and the items after it) talk to the target group.
  void StartHandover(ChangeParams& p) {
    // A band outside the five, or one whose group the tester lacks, has nowhere to go.
    const int target = kav::gsmcall::GsmSignallingAddress(*Link, p.Network);
    if (target < 0 || Link->CurrentSecAddress == target) return;
    p.HandoverFlag = 1;
    // Handing back to the group an earlier switch left undoes that switch.
    Link->SystemSwitched = Link->SavedSecAddress != target;
    // Must come after the comparison above, which needs the group saved by the earlier switch.
    Link->SavedSecAddress = Link->CurrentSecAddress;
    Link->CurrentSecAddress = target;
    Queue(p.Autoranging != 0 ? "%i;LEV:MODE AUT" : "%i;LEV:MODE PCL");
    if (const std::string word(CodingSchemeWord(p.CodingScheme)); !word.empty())
      Link->TesterCommands.push_back(kav::Format("%i;CONF:NETW:PDAT:CSCH %s", target, word.c_str()));
    // The handover itself is commanded on the group that carries the connection.
    Link->CurrentSecAddress = Link->SavedSecAddress;
    Link->TesterCommands.push_back(
        kav::Format("%i;CONF:HAND:TARG %s", Link->CurrentSecAddress, kTargetNames[p.Network]));
    Queue("%i;PROC:SIGN:PDAT:ACT HAND;*OPC?");
    // From here on the move is lasting: steps 4 to 10 and later items use the target.
    Link->CurrentSecAddress = target;
    // The stamp is taken as the commands are queued, so the time for carrying them out counts
    // towards MaximumTime.
    p.CallStartTime = kav::TickStamp();
  }

  void Judge(ChangeMeas& m, bool passed) { kav::RecordVerdict(*Link, passed, m.HandoverPassed, m.HandoverExecuted); }
};

// Works on a copy of the values: the dialog edits v, and the block is written only after OK.
void myTestItem::ConfigureTest(void* initset) {
  auto* p = static_cast<ChangeParams*>(initset);
  kav::gsmcall::MultiSlotValues v;
  v.referenceLevel = p->ReferenceLevel;
  v.trafficChannel = static_cast<int32_t>(p->Tch);
  v.mainTimeslot = static_cast<int32_t>(p->TimeSlot);
  kav::gsmcall::FlagsToValues(p->EnableDownlink, v.downlinkEnabled);
  kav::gsmcall::FlagsToValues(p->EnableUplink, v.uplinkEnabled);
  for (int n = 0; n < 8; ++n) {
    v.uplinkGamma[n] = static_cast<double>(p->GammaUplink[n]);
    v.downlinkLevel[n] = p->DownlinkLevel[n];
  }
  // The 40-byte field may be full without a terminator, so it is read through FieldText and not as
  // a plain C string.
  kav::CopyText(v.description, sizeof v.description, kav::FieldText(p->Description).c_str());
  v.networkIndex = p->Network;
  v.codingSchemeIndex = p->CodingScheme;
  if (kav::gsmcall::RunMultiSlotDialog(ModuleHandle, kav::gsmcall::SlotDialogKind::GprsCallChange, v) != kav::IDOK)
    return;  // Cancel: the block stays as it was
  p->ReferenceLevel = v.referenceLevel;
  p->Tch = static_cast<uint32_t>(v.trafficChannel);
  p->TimeSlot = static_cast<uint32_t>(v.mainTimeslot);
  kav::gsmcall::ValuesToFlags(v.downlinkEnabled, p->EnableDownlink);
  kav::gsmcall::ValuesToFlags(v.uplinkEnabled, p->EnableUplink);
  for (int n = 0; n < 8; ++n) {
    p->GammaUplink[n] = kav::TruncatedUInt32(v.uplinkGamma[n]);  // a gamma as the block stores it: 3.9 is 3
    p->DownlinkLevel[n] = v.downlinkLevel[n];
  }
  // Longer input is cut to leave room for the terminator: 45 typed characters are stored as 39.
  kav::CopyToField(p->Description, kav::FieldText(v.description));
  p->Network = v.networkIndex;
  p->CodingScheme = v.codingSchemeIndex;
}

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, ChangeParams, ChangeMeas)
