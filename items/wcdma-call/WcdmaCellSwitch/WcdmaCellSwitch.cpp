// "WCDMA Handover": hands a running WCDMA call over to a GSM cell of the tester and leaves the sequence in that GSM group.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "ItemStrings.h"
#include "WcdmaCellSwitchBlocks.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/ResultLines.h"

namespace {

using namespace wcdmacellswitch;
namespace dlg = kav::dlg;

// Takes a call from the WCDMA group to a GSM cell and judges whether it is up there in time.
// ExecuteTest queues the tester commands of one step and EvaluateResult reads the answers to that
// same step; both share the stored parameter block, which steps 1 and 5 also write to. The steps
// build on each other: step 1 settles the connector that step 5 uses, step 5 sets up the cell and
// its evaluation stamps the start time, step 6 starts the handover and switches the current
// address, and step 7 polls until Judge records the verdict.
constexpr int kLastStep = 7;
constexpr int kPollMs = 100;
// The GSM call must be up this long after the GSM cell was configured.
constexpr double kHandoverSeconds = 20.0;

// Each row ties a member of HandoverParams to its stored key and its default. The dialog looks its
// rows up by member offset, so a member edited there needs a row here. Saved parameters come out
// in this order, with the spaces of a key turned into underscores.
constexpr kav::Field kParamFields[] = {
    KAV_FIELD(HandoverParams, Network, "Network", 2),
    KAV_LONG(HandoverParams, BcchChannel, "BCCH Channel", 30),
    KAV_FIELD(HandoverParams, BcchLevel, "BCCH Level", -85.0),
    KAV_LONG(HandoverParams, TchChannel, "TCH Channel", 62),
    KAV_FIELD(HandoverParams, TchLevel, "TCH Level", -85.0),
    KAV_FIELD(HandoverParams, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(HandoverParams, AttenuationOut, "Attenuation Out", 0.0),
    KAV_LONG(HandoverParams, Pcl, "PCL", 15),
    KAV_LONG(HandoverParams, TimeSlot, "Time Slot", 3),
    KAV_FIELD(HandoverParams, MultislotMode, "Multislot Mode", 0),
    KAV_FIELD(HandoverParams, NetworkSupport, "Network Support", 0),
    KAV_FIELD(HandoverParams, BitStream, "Bit Stream", 2),
    KAV_FLAG(HandoverParams, UseAuxTx, "Use AuxTx", false),
    KAV_FIELD(HandoverParams, Connector, "Connector", -1),
    KAV_FIELD(HandoverParams, StartingTime, "Starting Time", 0),
    KAV_FIELD(HandoverParams, CellSynchronizationMode, "Cell Synchronization Mode", 0),
    KAV_FLAG(HandoverParams, Alerting, "Alerting", false),
    KAV_FIELD(HandoverParams, Mcc, "MCC", 1),
    KAV_FIELD(HandoverParams, Mnc, "MNC", 1),
    KAV_FIELD(HandoverParams, Lac, "LAC", 1),
    KAV_FLAG(HandoverParams, ThreeDigitMnc, "MNC Digits Mode", true),
};
static_assert(std::size(kParamFields) == 21);

// The defaults describe an item without a verdict yet. Judge has the two flags filled, while the
// start time is already written when step 5 is evaluated.
constexpr kav::Field kMeasFields[] = {
    KAV_FLAG(HandoverMeas, HandoverExecuted, "Handover Executed", false),
    KAV_FLAG(HandoverMeas, HandoverPassed, "Handover Passed", false),
    KAV_FIELD(HandoverMeas, CallStartingTime, "Call Starting Time", 0.0),
};
static_assert(std::size(kMeasFields) == 3);

// The target cells of "Network" 0 to 4, by the names the tester gives its GSM cells.
const char* const kTargets[] = {"GSM400MSInterCell", "GSM850MSInterCell", "GSM900MSInterCell", "GSM1800MSInterCell",
                                "GSM1900MSInterCell"};
// Indexed by "Network Support", so callers check for 0 to 2 first. These are the words of the
// tester command; the report takes its own texts from the string table.
const char* const kSupport[] = {"GSM", "GGPR", "GEGP"};
// "Bit Stream" 1 to 6; the receiver takes the pseudo-random ones as well.
struct Stream {
  const char* word;
  // When set, QueueGsmCell sends the same word a second time, to the receiver quality setting.
  bool receiver;
};
// The index is "Bit Stream" minus 1: the default 2 picks entry 1, PR9, which goes to both
// settings. Values outside 1 to 6 must not reach this table; QueueGsmCell sends ECHO for them.
const Stream kStreams[] = {{"LOOP", false}, {"PR9", true}, {"PR11", true}, {"PR15", true}, {"PR16", true}, {"HAND", false}};

// ---------------------------------------------------------------- dialog

constexpr int IDC_STATIC = -1;
// The same number also serves as IDC_KEEP_CONNECTOR. The two do not meet, as this one names the
// dialog and the other a control inside it.
constexpr int IDD_HANDOVER = 13000;
constexpr int IDC_PICTURE = 7005, IDC_BAND = 7000, IDC_MNC = 10040, IDC_MCC = 10041, IDC_THREE_DIGITS = 13002;
constexpr int IDC_LAC = 10042, IDC_SYNC = 7002, IDC_STARTING_TIME = 7003, IDC_ALERTING = 13001;
constexpr int IDC_SUPPORT = 7015, IDC_CONNECTOR = 11007, IDC_KEEP_CONNECTOR = 13000, IDC_AUXTX = 10002;
constexpr int IDC_BCCH_CHANNEL = 7001, IDC_BCCH_LEVEL = 7006, IDC_TCH_CHANNEL = 7004, IDC_TCH_LEVEL = 7008;
constexpr int IDC_PCL = 7011, IDC_TIMESLOT = 7012, IDC_ATT_IN = 7009, IDC_ATT_OUT = 7010;
constexpr int kBitmapPicture = 9001;

// Builds the dialog model, with each input bound to a parameter by its offset, and runs it. The
// caller's block changes only when the dialog ends with OK. With attFromTable set, both
// attenuation inputs are disabled, because step 5 then overwrites those values from the table.
void RunHandoverDialog(kav::ModuleHandle module, bool attFromTable, HandoverParams& params) {
  // Turns a member offset into a binding to its row in kParamFields, so that a control names the
  // member and not a row number that would shift with the table.
  const auto field = [](size_t offset) { return kav::BindAt(kParamFields, offset); };
  dlg::DialogModel m(module, IDD_HANDOVER, IDS_CAPTION);
  m.Picture(IDC_PICTURE, kBitmapPicture);
  m.Group(IDC_STATIC, IDS_NETWORK);
  // Named in German too: a list without its label leaves the operator guessing what it sets.
  m.Label(IDC_STATIC, IDS_BAND);
  // The list shows the bands in the order of their values in every language.
  m.Combo(IDC_BAND, field(offsetof(HandoverParams, Network)),
          {{0, "GSM 450", 0}, {0, "GSM 850", 1}, {0, "GSM 900", 2}, {0, "GSM1800", 3}, {0, "GSM1900", 4}});
  m.Label(IDC_STATIC, 0, "Mobile Network Code (MNC):");
  m.UInt(IDC_MNC, field(offsetof(HandoverParams, Mnc)), 0, 999);
  m.Label(IDC_STATIC, 0, "Mobile Country Code (MCC):");
  m.UInt(IDC_MCC, field(offsetof(HandoverParams, Mcc)), 0, 999);
  m.Check(IDC_THREE_DIGITS, 0, field(offsetof(HandoverParams, ThreeDigitMnc))).text = "Three Digit MNC";
  m.Label(IDC_STATIC, 0, "Location Area Code (LAC):");
  m.UInt(IDC_LAC, field(offsetof(HandoverParams, Lac)), 0, 65535);
  m.Label(IDC_STATIC, 0, "Cell Synchronisation:");
  m.Combo(IDC_SYNC, field(offsetof(HandoverParams, CellSynchronizationMode)), {{0, "Finally", 0}, {0, "None", 1}});
  m.Label(IDC_STATIC, 0, "Starting Time:");
  m.Int(IDC_STARTING_TIME, field(offsetof(HandoverParams, StartingTime)), 0, 600);
  m.Check(IDC_ALERTING, 0, field(offsetof(HandoverParams, Alerting))).text = "Alerting";
  m.Group(IDC_STATIC, IDS_NETWORK_SETUP);
  m.Label(IDC_STATIC, 0, "Support");
  m.Combo(IDC_SUPPORT, field(offsetof(HandoverParams, NetworkSupport)), {{0, "GSM", 0}, {0, "GPRS", 1}, {0, "EGPRS", 2}});
  m.Label(IDC_STATIC, IDS_CONNECTOR);
  // "Connector" is RF1 (0) or RF2 (1), or -1 to keep the tester's connector while the box is ticked.
  m.Radio(IDC_CONNECTOR, field(offsetof(HandoverParams, Connector)), {{0, "RF1", 0}, {0, "RF2", 1}}).enabled =
      [](const dlg::DialogSession& s) { return !s.GetCheck(IDC_KEEP_CONNECTOR); };
  // Ticking the box stores -1 in "Connector", which makes step 1 ask the tester. Unticking it
  // enables the radio buttons, whose values are 0 and 1.
  m.KeepCheck(IDC_KEEP_CONNECTOR, IDS_KEEP_CONNECTOR, IDC_CONNECTOR, -1);
  m.Group(IDC_STATIC, 0, "BCCH");
  m.Check(IDC_AUXTX, IDS_AUXTX, field(offsetof(HandoverParams, UseAuxTx)));
  m.Label(IDC_STATIC, IDS_RF_CHANNEL);
  m.UInt(IDC_BCCH_CHANNEL, field(offsetof(HandoverParams, BcchChannel)), 0, 1023);
  m.Label(IDC_STATIC, IDS_RF_LEVEL);
  m.Double(IDC_BCCH_LEVEL, field(offsetof(HandoverParams, BcchLevel)), -150.0, -35.0);
  m.Group(IDC_STATIC, IDS_TCH_GROUP);
  m.Label(IDC_STATIC, IDS_RF_CHANNEL);
  m.UInt(IDC_TCH_CHANNEL, field(offsetof(HandoverParams, TchChannel)), 0, 1023);
  m.Label(IDC_STATIC, IDS_RF_LEVEL);
  m.Double(IDC_TCH_LEVEL, field(offsetof(HandoverParams, TchLevel)), -150.0, -35.0);
  m.Group(IDC_STATIC, IDS_SINGLE_SLOT);
  m.Label(IDC_STATIC, 0, "PCL:");
  m.UInt(IDC_PCL, field(offsetof(HandoverParams, Pcl)));
  m.Label(IDC_STATIC, IDS_TIMESLOT);
  m.UInt(IDC_TIMESLOT, field(offsetof(HandoverParams, TimeSlot)));
  m.Group(IDC_STATIC, IDS_ATTENUATIONS);
  const auto ownAttenuation = [attFromTable](const dlg::DialogSession&) { return !attFromTable; };
  m.Label(IDC_STATIC, IDS_INPUT);
  m.Double(IDC_ATT_IN, field(offsetof(HandoverParams, AttenuationIn)), -40.0, 50.0).enabled = ownAttenuation;
  m.Label(IDC_STATIC, IDS_OUTPUT);
  m.Double(IDC_ATT_OUT, field(offsetof(HandoverParams, AttenuationOut)), -40.0, 50.0).enabled = ownAttenuation;
  m.Button(kav::IDOK, 0, kav::IDOK);
  m.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);

  // The dialog edits a copy as raw bytes at the bound offsets, so it must have the full layout of
  // HandoverParams. Leaving by anything other than OK drops the copy with all its edits.
  HandoverParams working = params;
  if (dlg::RunDialog(m, &working, sizeof working) != kav::IDOK) return;
  params = working;
}

// ---------------------------------------------------------------- item

// The connector of the common settings is not taken: the handover keeps the call's.
class myTestItem : public kav::FramedItem<HandoverParams, HandoverMeas, kav::Takes::Attenuations> {
public:
  myTestItem() : FramedItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    if (initset != nullptr) RunHandoverDialog(ModuleHandle, AttTakenFromTable(false), *static_cast<HandoverParams*>(initset));
  }

  // Queues the commands of the current step and returns; nothing is judged here. A step outside 0
  // to 7 returns at once and leaves ItemDone as it was. The commands go to the current address,
  // except in step 5, which addresses the target GSM group while the call is still on WCDMA.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<HandoverParams*>(initset);
    const int step = Link->StepNumber;
    if (step < 0 || step > kLastStep) return true;
    // Cleared in each step, so that the item goes on until Judge sets it in step 7.
    Link->ItemDone = false;
    switch (step) {
      case 0:
        CheckGroups(p);
        break;
      case 1:
        // Asks for the connector only if the parameters leave it open. EvaluateResult repeats this
        // condition, and the two must stay alike: otherwise it would take an answer to some other
        // command for the connector.
        if (p.Connector != 0 && p.Connector != 1) Queue(Link->CurrentSecAddress, "%i;INP:STAT?");
        break;
      case 2:
        Queue(Link->CurrentSecAddress, "%i;SIGN:STAT?");
        break;
      case 3:
        Queue(Link->CurrentSecAddress, "%i;CONF:BSS:TPC:PTYP CLOP");
        Queue(Link->CurrentSecAddress, "%i;CONF:BSS:TPC:PSET SET1");
        Queue(Link->CurrentSecAddress, "%i;CONF:UES:PCON:TPOW:VAL?");
        break;
      case 4:
        Queue(Link->CurrentSecAddress, "%i;CONF:NPOW:CONT 1,SING,NONE,NONE");
        Queue(Link->CurrentSecAddress, "%i;READ:NPOW?");
        break;
      case 5:
        // Looks the target up again, since the address found in step 0 is not kept. Without a
        // target the step queues nothing.
        if (const auto g = Target(p)) QueueGsmCell(p, *g);
        break;
      case 6:
        if (const auto g = Target(p)) {
          // A target was found, so "Network" is within 0 to 4 and can index kTargets.
          Queue(Link->CurrentSecAddress, kav::Format("%%i;CONF:HAND:TARG '%s'", kTargets[p.Network]));
          Queue(Link->CurrentSecAddress, "%i;PROC:SIGN:ACT HAND");
          // Must follow the two commands above: Queue writes the address into the text at once, so
          // they still go to the WCDMA group. From here on the GSM group is current, which sends
          // the polls of step 7 there, and it stays current even if the handover fails.
          Link->CurrentSecAddress = *g;
        }
        break;
      case 7:
        Queue(Link->CurrentSecAddress, "%i;SIGN:STAT?");
        break;
      default:
        break;
    }
    return true;
  }

  // Checks the answers to the step that ExecuteTest has just queued. Steps 2 to 5 can stop the
  // item with a message and without a verdict; step 7 is the one that passes or fails it.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<HandoverParams*>(initset);
    auto& m = *static_cast<HandoverMeas*>(measset);
    const std::string answer = kav::NewestAnswer(*Link);
    switch (Link->StepNumber) {
      case 1:
        // Writes the answer into the parameter block, so step 5 finds 0 or 1 there instead of -1.
        // Any answer other than "RF1" counts as RF2.
        if (p.Connector != 0 && p.Connector != 1) p.Connector = answer == "RF1" ? 0 : 1;
        break;
      case 2:
        // Without an established WCDMA call there is nothing to hand over, so the item stops
        // before any setting is changed.
        if (answer != "CEST") kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NO_CALL);
        break;
      case 3:
      case 4:
        if (kav::SplitNewestAnswer(*Link) == 0) kav::StopItemWithMessage(*Link, ModuleHandle, IDS_TOO_FEW_VALUES);
        break;
      case 5:
        // The time is stamped before step 6 sends the handover command, so the wait in step 7
        // covers that command too.
        if (kav::SplitNewestAnswer(*Link) == 0) kav::StopItemWithMessage(*Link, ModuleHandle, IDS_TOO_FEW_VALUES);
        else m.CallStartingTime = kav::TickStamp();
        break;
      case 7:
        // The state is tested before the clock, so a call that is up passes even if the time has
        // run out by then. A call not yet up at exactly 20 s is polled once more: started at 1000
        // ms, it fails at 21001 ms but not at 21000 ms.
        if (answer == "CEST") {
          Judge(m, true);
        } else if (kav::WaitOver(m.CallStartingTime, kHandoverSeconds)) {
          Judge(m, false);
        } else {
          // Leaves ItemDone false and asks for the state again after the pause, which repeats step
          // 7.
          kav::PollAgain(*Link, kPollMs);
        }
        break;
      default:
        break;
    }
    return true;
  }

  // Stands in for the evaluation in demo mode: no answer is read and step 7 passes. The start time
  // is not set here.
  bool DemoResult(void* link, void*, void* measset) override {
    Use(link);
    auto& m = *static_cast<HandoverMeas*>(measset);
    if (Link->StepNumber == 5) kav::SendToMainWindow(kav::UM_HIDE_NOTICE);
    if (Link->StepNumber == 7) Judge(m, true);
    return true;
  }

  // Reports part 0 only: one line describing the cell, then the verdict. It reads the stored
  // blocks and sends nothing to the tester.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto& p = *static_cast<const HandoverParams*>(initset);
    const auto& m = *static_cast<const HandoverMeas*>(measset);
    // Counts on the string ids of the five bands following each other in the order of "Network": 2
    // gives IDS_GSM400 + 2, "GSM 900". A value outside the list leaves the name empty, so that no
    // unrelated string is loaded.
    const std::string band = p.Network >= 0 && p.Network <= 4 ? Text(IDS_GSM400 + p.Network) : std::string();
    const std::string support =
        p.NetworkSupport >= 0 && p.NetworkSupport <= 2 ? Text(IDS_SUPPORT_GSM + p.NetworkSupport) : std::string();
    // The format comes from the string table, so the number, order and types of these arguments
    // must match its text in each language.
    const std::string line = kav::Format(Text(IDS_CELL_LINE).c_str(), band.c_str(), static_cast<int>(p.BcchChannel),
                                         p.BcchLevel, static_cast<int>(p.TchChannel), p.TchLevel, support.c_str(),
                                         static_cast<int>(p.Pcl));
    Link->ShowTestSetHeader(line.c_str(), true);
    Link->ShowTestName(ModuleHandle, IDS_HANDOVER, nullptr, nullptr);
    kav::ShowVerdict(*Link, m.HandoverPassed != 0, m.HandoverExecuted);
    Link->ShowSingleLine();
    return true;
  }

  // Answers true for part 0 without drawing anything itself.
  bool DisplayGraphic(void* link, void*, void*, int part) override {
    Use(link);
    return part == 0;
  }

private:
  std::string Text(int id) const { return kav::LoadString(ModuleHandle, id); }

  // Fills the address into the one "%i" left in the command. Commands with values are formatted
  // twice, hence their "%%i": "%%i;CONF:NETW:IDEN:MCC %i" with 1 becomes "%i;CONF:NETW:IDEN:MCC
  // 1", and for group 3 "3;CONF:NETW:IDEN:MCC 1". A command must hold no other percent sign at
  // this point.
  void Queue(int address, const std::string& command) {
    Link->TesterCommands.push_back(kav::Format(command.c_str(), address));
  }

  // The address of the target GSM group, none for a "Network" outside 0 to 4 or a group not installed.
  std::optional<int> Target(const HandoverParams& p) const {
    const int group = kav::GsmSignallingGroup(p.Network);
    if (group < 0) return std::nullopt;
    // Negative means not installed. Address 0 is a valid GSM group, so callers must test the
    // optional and not the number in it.
    const int32_t address = Link->SecAddressTable[group];
    if (address < 0) return std::nullopt;
    return address;
  }

  // Step 0: on the WCDMA call, with the target GSM group installed. A "Network" no group
  // belongs to (an edited file) has no group to hand over to either.
  void CheckGroups(const HandoverParams& p) {
    // Unlike for the GSM groups, 0 does not count as installed here. Without that test, an empty
    // WCDMA entry of 0 would match a current address of 0.
    const int32_t w = Link->SecAddressTable[SecAddrWCDMASig];
    if (w <= 0 || Link->CurrentSecAddress != w) {
      kav::StopItemWithMessage(*Link, ModuleHandle, IDS_WRONG_STATE);
    } else if (!Target(p)) {
      kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NO_OPTION);
    }
  }

  // Step 5: the GSM target cell, on its own group.
  void QueueGsmCell(HandoverParams& p, int g) {
    // The options may be null, which strstr does not accept; an empty text then simply contains no
    // option.
    const char* options = Link->TesterOptions != nullptr ? Link->TesterOptions : "";
    // The support command is sent only if option J71 or J72 is listed and the value has a word in
    // kSupport. Otherwise it is left out and the remaining commands still follow.
    if ((std::strstr(options, "J71") != nullptr || std::strstr(options, "J72") != nullptr) &&
        p.NetworkSupport >= 0 && p.NetworkSupport <= 2)
      Queue(g, kav::Format("%%i;CONF:NETW:NSUP %s", kSupport[p.NetworkSupport]));
    Queue(g, kav::Format("%%i;CONF:NETW:IDEN:MCC %i", static_cast<int>(p.Mcc)));
    Queue(g, p.ThreeDigitMnc != 0 ? "%i;CONF:NETW:IDEN:MNC:DIG 3" : "%i;CONF:NETW:IDEN:MNC:DIG 2");
    Queue(g, kav::Format("%%i;CONF:NETW:IDEN:MNC %i", static_cast<int>(p.Mnc)));
    Queue(g, kav::Format("%%i;CONF:NETW:IDEN:LAC %i", static_cast<int>(p.Lac)));
    if (p.BitStream >= 1 && p.BitStream <= 6) {
      const Stream& s = kStreams[p.BitStream - 1];
      Queue(g, kav::Format("%%i;CONF:NETW:SMOD:BITS %s", s.word));
      if (s.receiver) Queue(g, kav::Format("%%i;CONF:RXQ:BITS %s", s.word));
    } else {
      Queue(g, "%i;CONF:NETW:SMOD:BITS ECHO");
    }
    // The BCCH channel and level go either to the auxiliary transmitter or to the normal control
    // channel, never to both.
    if (p.UseAuxTx != 0) {
      Queue(g, "%i;CONF:BSS:CCH:AUXT:CHTY BCCH");
      Queue(g, kav::Format("%%i;CONF:BSS:CCH:AUXT:CHAN %u", p.BcchChannel));
      Queue(g, kav::Format("%%i;CONF:BSS:CCH:AUXT:LEV %3.1f", p.BcchLevel));
    } else {
      Queue(g, kav::Format("%%i;CONF:BSS:CCH:CHAN %u", p.BcchChannel));
      Queue(g, kav::Format("%%i;CONF:BSS:CCH:LEV %3.1f", p.BcchLevel));
    }
    Queue(g, kav::Format("%%i;CONF:BSS:CHAN %u", p.TchChannel));
    Queue(g, kav::Format("%%i;CONF:BSS:MSL:MTIM %u", p.TimeSlot));
    Queue(g, kav::Format("%%i;CONF:BSS:CSW:TCH:SSL:TIM %u", p.TimeSlot));
    Queue(g, kav::Format("%%i;CONF:MSS:MS:PCL %u", p.Pcl));
    Queue(g, kav::Format("%%i;CONF:BSS:LEV:UTIM %3.1f", p.TchLevel));
    // The table values replace those in the parameter block, so the item's stored attenuations
    // change as well. They must be fetched before the loss commands below, which send them.
    if (AttTakenFromTable(false)) {
      // The lookup takes a signed channel. A stored value too large for int is looked up as
      // channel 0 instead of turning negative.
      const int channel = p.TchChannel > INT32_MAX ? 0 : static_cast<int>(p.TchChannel);
      p.AttenuationIn = Link->GetCurrentAttIn(channel, g, 0);
      p.AttenuationOut = Link->GetCurrentAttOut(channel, g, 0);
    }
    // The tester counts its ports from 1: "Connector" 0 is port 1, and anything else is port 2,
    // including a -1 that step 1 has not replaced.
    const int port = p.Connector == 0 ? 1 : 2;
    Queue(g, kav::Format("%%i;SENS:CORR:LOSS:INP%i %3.1f", port, p.AttenuationIn));
    Queue(g, kav::Format("%%i;SENS:CORR:LOSS:OUTP%i %3.1f", port, p.AttenuationOut));
    Queue(g, p.Alerting != 0 ? "%i;CONF:HAND:ALER WGSM" : "%i;CONF:HAND:ALER NONE");
    Queue(g, kav::Format("%%i;CONF:NETW:SMOD:STIM %i", p.StartingTime));
    Queue(g, p.CellSynchronizationMode == 1 ? "%i;CONF:HAND:CSYN NSYN" : "%i;CONF:HAND:CSYN FSYN");
  }

  // Records the verdict in the measurement block and ends the item. Both the real evaluation and
  // the demo finish here, so a verdict and ItemDone go together.
  void Judge(HandoverMeas& m, bool passed) {
    kav::RecordVerdict(*Link, passed, m.HandoverPassed, m.HandoverExecuted);
    Link->ItemDone = true;
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, HandoverParams, HandoverMeas)
