// "GSM Handover": configures a WCDMA cell beside the running GSM call, hands the call over to it and waits for it to stand there.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "HandoffBlocks.h"
#include "HandoffDialogs.h"
#include "ItemStrings.h"
#include "WcdmaCell.h"
#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/Secret.h"
#include "kav/Tick.h"

namespace {

using kav::handoff::kMeasFields;
using kav::handoff::kParamFields;
using kav::handoff::HandoffMeas;
using kav::handoff::HandoffParams;

// ExecuteTest has a case for each step from 0 to this number and ends the item at the first step
// beyond it, so a new step at the end also needs this raised.
constexpr int kLastStep = 14;
constexpr int kPollDelayMs = 50;

// The commands of a WCDMA call type ("Call Mode"): the channel type, the reference
// channel's rate where it has one, and the signalling radio bearer.
struct CallType {
  const char* type;
  const char* rmcRate;  // null: none
  const char* bearer;
  int textId;           // its name in the report
  bool rmc;             // a reference measurement channel: the report adds test mode and CRC
};

// The stored CallMode is the row number, so rows must keep their order: mode 2 gives VOIC on K3_4,
// mode 13 the video echo. The table is static, so the returned pointer stays valid.
const CallType* CallTypeOf(int32_t mode) {
  static const CallType kTypes[] = {
      {"RMC", "12.2", "K2_5", IDS_CALL_RMC_12_2, true},
      {"RMC", "64", "K2_5", IDS_CALL_RMC_64, true},
      {"VOIC", nullptr, "K3_4", IDS_CALL_VOICE, false},
      {"SRAB", nullptr, "K2_5", IDS_CALL_SRAB_2_5, false},
      {"SRAB", nullptr, "K3_4", IDS_CALL_SRAB_3_4, false},
      {"SRAB", nullptr, "K13_6", IDS_CALL_SRAB_13_6, false},
      {"RMC", "144", "K2_5", IDS_CALL_RMC_144, true},
      {"RMC", "64", "K2_5", IDS_CALL_RMC_144_64, true},
      {"SRAB", nullptr, "K1_7", IDS_CALL_SRAB_1_7, false},
      {"SRF", nullptr, "K1_7", IDS_CALL_FACH_1_7, false},
      {"SRF", nullptr, "K2_5", IDS_CALL_FACH_2_5, false},
      {"SRF", nullptr, "K3_4", IDS_CALL_FACH_3_4, false},
      {"SRF", nullptr, "K13_6", IDS_CALL_FACH_13_6, false},
      {"VID", nullptr, "K3_4", IDS_CALL_VIDEO_ECHO, false},
  };
  // A mode outside 0 to 13 gives null. QueueCellAndCallType then sends no call type commands, and
  // ShowSettings leaves the call type text empty.
  return mode >= 0 && mode < static_cast<int32_t>(std::size(kTypes)) ? &kTypes[mode] : nullptr;
}

// Must stay equal to the row of VOIC in CallTypeOf's table. The AMR set is sent and reported for
// this mode alone.
constexpr int32_t kCallModeVoice = 2;

// A selection value's entry in a list of words, or null outside it.
template <size_t N>
const char* Pick(const char* const (&words)[N], int64_t value) {
  // The 64-bit parameter holds signed and unsigned 32-bit selections without wrapping, so both -1
  // and 4294967295 fail the test instead of indexing the list.
  return value >= 0 && value < static_cast<int64_t>(N) ? words[value] : nullptr;
}

// ExecuteTest queues the commands of one step, and EvaluateResult or DemoResult then acts on the
// same Link->StepNumber. A step's query and the reading of its answer must therefore be renumbered
// together. State that lasts from step to step lives in Link and in the two blocks, not in members
// of this class.
class myTestItem : public kav::FramedItem<HandoffParams, HandoffMeas, kav::Takes::AttenuationsAndConnector> {
public:
  myTestItem() : FramedItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    if (initset == nullptr) return;
    // The dialog gets the caller's block by reference, not a copy. It is also told whether the
    // attenuations come from the table, the same question QueueConnectorAndLoss asks at step 10.
    kav::handoff::RunTargetNetworkDialog(ModuleHandle, AttTakenFromTable(false), *static_cast<HandoffParams*>(initset));
  }

  // The return value is true on every path, even when the item is refused. What tells the outcomes
  // apart is ItemDone, which is cleared only at the bottom, so an early return leaves it as it
  // was.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<HandoffParams*>(initset);
    const int step = Link->StepNumber;
    if (step < 0 || step > kLastStep) return true;  // ItemDone stays set: the item ends
    // G: the group of the running call (the WCDMA group from step 12 on), W: the WCDMA group.
    const int g = Link->CurrentSecAddress;
    // Only step 0 tests this for -1. The later steps format it into their commands unchecked and
    // rely on step 0 having stopped the item.
    const int w = Link->SecAddressTable[SecAddrWCDMASig];
    kav::StringList& out = Link->TesterCommands;
    switch (step) {
      case 0:
        // Step 0 queues no command of its own. It settles the preconditions: the call's group, the
        // presence of a WCDMA group and a key that can be sent.
        if (!kav::InGsmSignallingGroup(*Link, ModuleHandle, IDS_WRONG_STATE)) return true;
        if (w == -1) {
          kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NO_OPTION);
          return true;
        }
        // A block from a file may hold a key the dialog refuses: stop before anything is sent.
        if (p.AuthenticationActive != 0 && !KeySendable(p)) {
          kav::StopItemWithMessage(*Link, ModuleHandle, IDS_BAD_KEY_AT_RUN);
          return true;
        }
        break;
      case 1:
        // EvaluateResult stops the item unless the answer shows a call that can be handed over.
        out.push_back(kav::Format("%i;SENS:SIGN:STAT?", g));
        break;
      case 2:
        // Must run before step 10, because with KeepRfPort set the answer replaces p.Connector,
        // from which step 10 picks the port.
        out.push_back(kav::Format("%i;INP:STAT?", g));
        break;
      case 3:
        QueueCellAndCallType(p, w, out);
        break;
      case 4:
        QueueNetworkAndLevels(p, w, out);
        break;
      case 5:
        out.push_back(kav::Format("%i;CONF:BSS:CHAN %i CH", w, static_cast<int>(p.DownlinkChannel)));
        // Scrambling codes go out in hexadecimal behind the #H prefix, so a code of 26 is sent as
        // #H1a.
        out.push_back(kav::Format("%i;CONF:BSS:SCOD:PRIM #H%x", w, p.PrimaryScramblingCode));
        out.push_back(kav::Format("%i;CONF:BSS:SCOD:SEC #H%x", w, p.SecondaryScramblingCode));
        out.push_back(kav::Format("%i;CONF:UES:SCOD:SEC #H%x", w, p.UplinkScramblingCode));
        break;
      case 6:
        if (p.Autoranging != 0) {
          out.push_back(kav::Format("%i;LEV:MODE AUT", w));
        } else {
          out.push_back(kav::Format("%i;LEV:MODE MAN", w));
          // When the manual level follows the downlink, it rises as the downlink falls. With
          // RfLevel -60 and CpichLevel -3 the sum is -63, so the result is -78 + 63 + 23 = 8.0.
          // Otherwise ManualLevel is sent as entered.
          const double level =
              p.ManualLevelFollows != 0 ? (-78.0 - (p.RfLevel + p.CpichLevel)) + 23.0 : p.ManualLevel;
          out.push_back(kav::Format("%i;LEV:MAX %3.1f", w, level));
        }
        // Sent after the level setting in both the automatic and the manual case.
        out.push_back(kav::Format("%i;CONF:BSS:TPC:PTYP CLOP", w));
        break;
      case 7:
        out.push_back(kav::Format("%i;CONF:UES:PCON:OLPC:INT %3.2f", w, p.UplinkInterference));
        break;
      case 8:
        out.push_back(kav::Format("%i;CONF:UES:PCON:OLPC:CVAL %3.2f", w, p.ConstantValue));
        break;
      case 9:
        out.push_back(kav::Format("%i;CONF:UES:PCON:OLPC:PCP:RPOW %3.2f", w, p.ReportedCpichPower));
        break;
      case 10:
        // May overwrite the attenuations in the parameter block. Evaluating this step also starts
        // the clock for the handover's time limit.
        QueueConnectorAndLoss(p, w, out);
        break;
      case 11:
        // Target and handover commands both go to the GSM group, which still carries the call. The
        // WCDMA cell must be fully configured by now, since the call moves onto it. The *OPC? at
        // the end makes the tester answer once the operation is complete.
        out.push_back(kav::Format("%i;CONF:HAND:TARG 'WCDMA1900UEFDD'", g));
        out.push_back(kav::Format("%i;PROC:SIGN:ACT HAND;*OPC?", g));
        // From the next call on, g is read as the WCDMA group, so steps 12 to 14 query the new
        // cell. The commands above are unaffected because g was read before this change.
        Link->CurrentSecAddress = w;
        Link->SystemSwitched = false;
        break;
      case 12:
        out.push_back(kav::Format("%i;SIGN:STAT?", g));
        break;
      case 13:
        out.push_back(kav::Format("%i;SIGN:RITY?", g));
        break;
      case 14:
        out.push_back(kav::Format("%i;SIGN:RID?", g));
        break;
      default:
        break;
    }
    // Step 14 still comes through here. It is the call with step 15 that returns early and ends
    // the item.
    Link->ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<HandoffParams*>(initset);
    auto& m = *static_cast<HandoffMeas*>(measset);
    const std::string answer = kav::NewestAnswer(*Link);
    switch (Link->StepNumber) {
      case 1:
        // Either of these two states is accepted for the GSM call at the start, whereas step 12
        // accepts only CEST on the WCDMA side.
        if (answer != "CEST" && answer != "CED") kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NO_CALL);
        break;
      case 2:
        // RF1 gives connector 0; any other answer, an empty one included, gives 1. The result is
        // written into the parameters, so step 10 configures the WCDMA cell on the port found
        // here.
        if (p.KeepRfPort != 0) p.Connector = answer == "RF1" ? 0 : 1;
        break;
      case 10:
        // Taken once, before the handover command of step 11, so the time limit covers that
        // command as well as the polling.
        m.CallStartingTime = kav::GetTickCount();
        break;
      case 12:
        // The state is tested before the time, so a call found established passes even if the
        // limit has just run out.
        if (answer == "CEST") {
          Decide(m, true);
        } else if (kav::WaitOver(static_cast<double>(m.CallStartingTime), static_cast<double>(p.MaximumTime))) {
          Decide(m, false);
        } else {
          // CallStartingTime is left alone here, so repeated polls share one limit instead of each
          // starting a new one.
          kav::PollAgain(*Link, kPollDelayMs);
        }
        break;
      default:
        break;
    }
    return true;
  }

  // Follows the same steps as EvaluateResult but reads no tester answer, so the handover passes at
  // the first step 12 without polling.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<HandoffParams*>(initset);
    auto& m = *static_cast<HandoffMeas*>(measset);
    switch (Link->StepNumber) {
      case 2:
        // The same value that a real answer other than RF1 would give, so step 10 uses port 2.
        if (p.KeepRfPort != 0) p.Connector = 1;
        break;
      case 10:
        m.CallStartingTime = kav::GetTickCount();
        break;
      case 12:
        Decide(m, true);
        break;
      default:
        break;
    }
    return true;
  }

  // Part 0 shows the settings and returns false, part 1 shows the verdict and returns true, and
  // other parts show nothing.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const HandoffParams*>(initset);
    const auto& m = *static_cast<const HandoffMeas*>(measset);
    if (part == 0) {
      ShowSettings(p);
      return false;
    }
    if (part != 1) return false;
    Link->ShowTestName(ModuleHandle, IDS_HANDOVER, nullptr, nullptr);
    kav::ShowVerdict(*Link, m.HandoverTestPassed != 0, m.HandoverTestExecuted);
    Link->ShowSingleLine();
    return true;
  }

  // No appendix: part 0 is the only one.
  bool DisplayGraphic(void* link, void*, void*, int part) override {
    Use(link);
    return part == 0;
  }

private:
  // Both halves must pass, since step 4 puts them between quotes in a single command. Step 0 asks
  // only when authentication is active, which is also the only case in which step 4 sends the key.
  static bool KeySendable(const HandoffParams& p) {
    return kav::IsSendableText(kav::FieldText(p.AuthenticationPart1)) &&
           kav::IsSendableText(kav::FieldText(p.AuthenticationPart2));
  }

  // Real and demo runs both record their verdict here, which fills the two fields that
  // DisplayResult shows.
  void Decide(HandoffMeas& m, bool passed) {
    kav::RecordVerdict(*Link, passed, m.HandoverTestPassed, m.HandoverTestExecuted);
  }

  // Step 3: band, packet domain, call type, traffic data, test mode, CRC and power control.
  static void QueueCellAndCallType(const HandoffParams& p, int w, kav::StringList& out) {
    // The index counts from 0 and the tester's bands from 1, so index 1 is sent as OB2. An index
    // without a band sends nothing and leaves the tester's band as it is.
    if (kav::wcdma::Band(p.OperatingBandIndex) != nullptr)
      out.push_back(kav::Format("%i;CONF:NETW:OBAN OB%i", w, p.OperatingBandIndex + 1));
    out.push_back(kav::Format("%i;CONF:NETW:PSW:DOM %s", w, p.PacketDataSupport != 0 ? "ON" : "OFF"));
    if (const CallType* type = CallTypeOf(p.CallMode)) {
      out.push_back(kav::Format("%i;CONF:BSS:DCH:TYPE %s", w, type->type));
      if (type->rmcRate != nullptr) out.push_back(kav::Format("%i;CONF:BSS:DCH:RMC:RTYP %s", w, type->rmcRate));
      out.push_back(kav::Format("%i;CONF:BSS:DCH:SRAB:SRB %s", w, type->bearer));
      // The comparison is unsigned, so the upper bound alone keeps the selection inside the AMR
      // sets.
      if (p.CallMode == kCallModeVoice && p.AmrSelection < static_cast<uint32_t>(kav::wcdma::kAmrSetCount)) {
        const char* set = kav::wcdma::AmrSetLetter(static_cast<int>(p.AmrSelection));
        out.push_back(kav::Format("%i;CONF:BSS:DCH:VOIC:ACS %s", w, set));
      }
    }
    // The selection is the position in this list: 3 sends PR9. A value outside it sends no
    // command.
    static const char* const kTraffic[] = {"ALL0", "ALL1", "ALT", "PR9", "PR11", "PR13", "PR15"};
    if (const char* data = Pick(kTraffic, p.TrafficData))
      out.push_back(kav::Format("%i;CONF:BSS:DCH:RMC:SDTC %s", w, data));
    // The order must match the report strings that ShowSettings reaches by adding the same mode to
    // IDS_RMC_TEST_MODE_OFF.
    static const char* const kTestModes[] = {"OFF", "ON", "MODE1", "MODE2"};
    if (const char* mode = Pick(kTestModes, p.RmcTestMode))
      out.push_back(kav::Format("%i;CONF:BSS:DCH:RMC:TMOD %s", w, mode));
    out.push_back(kav::Format("%i;CONF:BSS:DCH:RMC:UCRC %s", w, p.UplinkCrc != 0 ? "ON" : "OFF"));
    // Modes 0 and 1 are both algorithm 1, with step size 1 and 2 respectively. Mode 2 is algorithm
    // 2 and has no step size command; other values send nothing.
    switch (p.TpcAlgorithmMode) {
      case 0:
      case 1:
        out.push_back(kav::Format("%i;CONF:BSS:TPC:MODE ALG1", w));
        out.push_back(kav::Format("%i;CONF:BSS:TPC:SSIZ %i", w, p.TpcAlgorithmMode + 1));
        break;
      case 2:
        out.push_back(kav::Format("%i;CONF:BSS:TPC:MODE ALG2", w));
        break;
      default:
        break;
    }
  }

  // Step 4: network identity, security and key, timers, output power and channel levels.
  static void QueueNetworkAndLevels(const HandoffParams& p, int w, kav::StringList& out) {
    out.push_back(kav::Format("%i;CONF:NETW:IDEN:MCC %i", w, static_cast<int>(p.Mcc)));
    // Sent as a plain number, so a network code written 01 goes out as 1.
    out.push_back(kav::Format("%i;CONF:NETW:IDEN:MNC %i", w, static_cast<int>(p.Mnc)));
    out.push_back(kav::Format("%i;CONF:NETW:IDEN:LAC %i", w, static_cast<int>(p.Lac)));
    out.push_back(kav::Format("%i;CONF:NETW:REQ:SEC %s", w, p.SecurityActive != 0 ? "ON" : "OFF"));
    if (p.AuthenticationActive != 0) {
      out.push_back(kav::Format("%i;CONF:NETW:REQ:AUTH ON", w));
      // The key halves are marked so that no log or command list shows them.
      const std::string first = kav::MarkSecret(kav::FieldText(p.AuthenticationPart1));
      const std::string second = kav::MarkSecret(kav::FieldText(p.AuthenticationPart2));
      out.push_back(kav::Format("%i;CONF:NETW:REQ:SKEY '%s','%s'", w, first.c_str(), second.c_str()));
    } else {
      out.push_back(kav::Format("%i;CONF:NETW:REQ:AUTH OFF", w));
    }
    out.push_back(kav::Format("%i;CONF:NETW:REQ:TTIM %i", w, static_cast<int>(p.T3212)));
    out.push_back(kav::Format("%i;CONF:NETW:REQ:T31T %i", w, p.T313));
    out.push_back(kav::Format("%i;CONF:NETW:REQ:OST %i", w, p.OutOfSyncTime));
    out.push_back(kav::Format("%i;CONF:BSS:LREF OPOW", w));
    out.push_back(kav::Format("%i;CONF:BSS:OPOW %3.2f", w, p.RfLevel));
    const struct {
      const char* channel;
      double level;
    } levels[] = {{"CPIC:PRIM", p.CpichLevel},          {"SCH:PRIM", p.PrimarySchLevel},
                  {"SCH:SEC", p.SecondarySchLevel},      {"CCPC:PRIM", p.PrimaryCcpchLevel},
                  {"CCPC:SEC", p.SecondaryCcpchLevel},   {"PICH", p.PichLevel},
                  {"AICH", p.AichLevel},                 {"DPDC", p.DpdchLevel}};
    // One command per row: a CPICH level of -3.3 becomes CONF:BSS:PHYS:LEV:CPIC:PRIM -3.30 behind
    // the group number.
    for (const auto& l : levels) out.push_back(kav::Format("%i;CONF:BSS:PHYS:LEV:%s %3.2f", w, l.channel, l.level));
    // Only the DPDCH's code is ever set; the other channels keep the tester's.
    if ((p.ExcludeCodeSetting & kav::handoff::kExcludeDpdch) == 0)
      out.push_back(kav::Format("%i;CONF:BSS:PHYS:CODE:DPDC %i", w, static_cast<int>(p.DpchCode)));
    out.push_back(kav::Format("%i;CONF:BSS:PHYS:DPCH:POFF %3.2f", w, p.DpcchDpdchOffset));
  }

  // Step 10: the path loss of the phone's entry for the target cell, then connector and loss.
  void QueueConnectorAndLoss(HandoffParams& p, int w, kav::StringList& out) {
    // Table values replace the stored attenuations in the block, so the report later shows the
    // losses really sent. Without the table, the values already in the block are used.
    if (AttTakenFromTable(false)) {
      // Bands I to IX are 1 to 9 to the lookup; anything else matches no band and gives 0 dB.
      const int band = kav::wcdma::Band(p.OperatingBandIndex) != nullptr ? p.OperatingBandIndex + 1 : 0;
      const int channel = static_cast<int>(p.DownlinkChannel);
      p.AttenuationIn = Link->GetCurrentAttIn(channel, w, band);
      p.AttenuationOut = Link->GetCurrentAttOut(channel, w, band);
    }
    // Connector 0 is RF1 and any other value RF2, matching what step 2 stores.
    const int port = p.Connector == 0 ? 1 : 2;
    out.push_back(kav::Format("%i;INP:STAT RF%i", w, port));
    out.push_back(kav::Format("%i;OUTP:STAT RF%i", w, port));
    // The loss is tied to the port chosen above: connector 1 with 7.5 dB gives SENS:CORR:LOSS:INP2
    // 7.5.
    out.push_back(kav::Format("%i;SENS:CORR:LOSS:INP%i %3.1f", w, port, p.AttenuationIn));
    out.push_back(kav::Format("%i;SENS:CORR:LOSS:OUTP%i %3.1f", w, port, p.AttenuationOut));
  }

  // The report's settings: the cell, its levels and the network, as optional headings.
  void ShowSettings(const HandoffParams& p) {
    // The format text comes from the string resources, so its placeholders must match these
    // arguments in order and type. The same holds for the three headings below.
    const std::string cell = kav::Format(kav::LoadString(ModuleHandle, IDS_CELL).c_str(),
                                         kav::wcdma::BandNumeral(p.OperatingBandIndex),
                                         static_cast<int>(p.DownlinkChannel), static_cast<int>(p.UplinkChannel),
                                         p.RfLevel, p.AttenuationIn, p.AttenuationOut);
    Link->ShowTestSetHeader(cell.c_str(), true);
    const std::string levels =
        kav::Format(kav::LoadString(ModuleHandle, IDS_LEVELS).c_str(), p.CpichLevel, p.PrimarySchLevel,
                    p.SecondarySchLevel, p.PrimaryCcpchLevel, p.SecondaryCcpchLevel);
    Link->ShowTestSetHeader(levels.c_str(), true);
    const std::string channels =
        kav::Format(kav::LoadString(ModuleHandle, IDS_CHANNELS).c_str(), p.PichLevel, p.AichLevel,
                    static_cast<int>(p.DpchCode), p.DpdchLevel, p.DpcchDpdchOffset);
    Link->ShowTestSetHeader(channels.c_str(), true);

    // These stay empty for an unknown call mode, and the network heading is still shown with
    // blanks in their place.
    std::string callType, detail, crc;
    if (const CallType* type = CallTypeOf(p.CallMode)) {
      callType = kav::LoadString(ModuleHandle, type->textId);
      if (type->rmc) {
        // The string id is computed from the mode, so this check keeps a stray value from loading
        // an unrelated text. The CRC note sits inside it and appears only with a valid test mode.
        if (p.RmcTestMode >= 0 && p.RmcTestMode <= 3) {
          detail = kav::LoadString(ModuleHandle, IDS_RMC_TEST_MODE_OFF + p.RmcTestMode);  // the four modes in order
          if (p.UplinkCrc != 0) crc = kav::LoadString(ModuleHandle, IDS_UPLINK_CRC);
        }
      } else if (p.CallMode == kCallModeVoice && p.AmrSelection < static_cast<uint32_t>(kav::wcdma::kAmrSetCount)) {
        // Relies on the profile strings having consecutive ids: selection 2 loads the text for C.
        detail = kav::LoadString(ModuleHandle, IDS_AMR_PROFILE_A + static_cast<int>(p.AmrSelection));  // A to H, M
      }
    }
    const std::string network =
        kav::Format(kav::LoadString(ModuleHandle, IDS_NETWORK).c_str(), static_cast<int>(p.Mcc),
                    static_cast<int>(p.Mnc), static_cast<int>(p.Lac), callType.c_str(), detail.c_str(), crc.c_str());
    Link->ShowTestSetHeader(network.c_str(), true);
  }
};

}  // namespace

// The two block types must be the ones given to FramedItem, because the methods cast their void
// pointers to exactly these.
KAV_ITEM_LIBRARY(myTestItem, HandoffParams, HandoffMeas)
