// "GSM Call Setup": registers the phone on the tester's GSM network, reads its identities, makes the call in one of four ways and checks it.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "GsmCallCommon.h"
#include "GsmConnectBlocks.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/Numbers.h"
#include "kav/PathLossRecords.h"

namespace {

using gsmconnect::Meas;
using gsmconnect::Params;
using gsmconnect::kMeasFields;
using gsmconnect::kParamFields;

// Notice pictures of the main window.
constexpr kav::LPARAM kPictureSwitchOffOn = 1;
constexpr kav::LPARAM kPictureMakeCall = 2;
constexpr kav::LPARAM kPictureAnswerCall = 3;

// The values are compared with the CallProcedure setting, so their numbers must stay as they are.
// The two AT kinds dial through the auxiliary serial port, kFromMobile asks the user to dial, and
// kToMobile lets the tester call.
enum CallProcedure : uint32_t { kFromMobile = 0, kToMobile = 1, kAtVoice = 2, kAtData = 3 };
// Steps 1 to 31 do the work; reaching 32 ends the item. A step added at the end must raise this
// limit, or it would not run.
constexpr int kLastStep = 32;
constexpr int kPollMs = 200;

std::string Text(kav::ModuleHandle module, int id) { return kav::LoadString(module, id); }

// The "%i" placeholders expect a signed int, while many settings and results are stored unsigned.
int AsInt(uint32_t value) { return static_cast<int>(static_cast<int32_t>(value)); }

// The non-empty lines of a text field: cut at line feeds, carriage returns dropped.
std::vector<std::string> Lines(const char* field, size_t size) {
  // The line feed appended to the text flushes the last line even when the field doesn't end with
  // one. "AT\r\n\r\nATZ" gives the two entries "AT" and "ATZ", so later indexes count non-empty
  // lines, not the rows the user sees.
  std::vector<std::string> lines;
  std::string line;
  for (char c : kav::FieldText(field, size) + '\n') {
    if (c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  return lines;
}

// The message carries the address of the caller's string, often a temporary that is destroyed when
// the calling statement ends. The receiver must therefore be done with the text before the send
// returns.
void ShowNotice(const std::string& text, kav::LPARAM picture) {
  kav::SendToMainWindow(kav::UM_SHOW_NOTICE, reinterpret_cast<kav::WPARAM>(&text), picture);
}

void HideNotice() { kav::SendToMainWindow(kav::UM_HIDE_NOTICE, 0, 0); }

// Both the published serial number and the one in the report are built here, so the check digit
// and software version settings affect them alike.
std::string SerialOf(const Meas& m, const Params& p) {
  return kav::gsmcall::SerialNumberText(m.Tac, m.Fac, m.Snr, m.Svn, p.IncludingCheckDigit != 0,
                                        p.IncludingSoftwareVersion != 0);
}

}  // namespace

namespace {

// The name is the item's identity in files: its string is the same in every language.
class myTestItem : public kav::FramedItem<Params, Meas, kav::Takes::AttenuationsAndConnector> {
public:
  myTestItem() : FramedItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

  void ConfigureTest(void* initset) override;

  // Queues the commands of one step. EvaluateResult, or DemoResult in its place, handles the same
  // StepNumber afterwards, so the case numbers of the three switches must be changed together.
  // Results that later steps depend on are kept in the parameter block between calls.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<Params*>(initset);
    const std::vector<std::string> atLines = Lines(p.AtCommand, sizeof p.AtCommand);
    const std::vector<std::string> luLines =
        Lines(p.AtCommandAfterLocationUpdate, sizeof p.AtCommandAfterLocationUpdate);
    const int step = Link->StepNumber;
    // ItemDone is left untouched here, whereas the working steps clear it below to keep the item
    // going.
    if (step < 0 || step >= kLastStep) return true;  // the item ends
    if (step == 0) {
      CheckStart(p);
      return true;
    }
    Link->ItemDone = false;
    switch (step) {
      case 1:
        // Both flags live in the parameter block and may still hold values from an earlier run.
        // EvaluateResult only sets the GPRS flag and doesn't clear it, so the reset has to happen
        // here.
        p.GprsOptionAvailable = 0;
        p.SynchronizationFlag = 0;
        break;
      case 2:
        // The level mode is a setting without a question mark, so the answer evaluated for this
        // step is the one to the status query queued after it.
        Tester(p.Autoranging != 0 ? "%i;LEV:MODE AUT" : "%i;LEV:MODE PCL");
        Tester("%i;SIGN:STAT?");
        break;
      case 3:
        // This must follow step 1, since the network support command depends on the GPRS flag
        // found there. It also runs when the tester already reported SYNC.
        ConfigureNetwork(p);
        break;
      case 4:
        // If step 2 already found SYNC, the signal is not switched on again and the user isn't
        // asked to restart the phone. Step 6 then skips its wait as well.
        if (p.SynchronizationFlag == 0) {
          Tester("%i;PROC:SIGN:ACT SON;*OPC?");
          ShowNotice(Text(ModuleHandle, IDS_SWITCH_OFF_ON), kPictureSwitchOffOn);
        }
        break;
      case 5:
        // Just the first non-empty line of this field is sent; further lines are ignored.
        if (!luLines.empty()) Link->AuxSerialCommands.push_back(luLines.front());
        break;
      case 6:
        if (p.SynchronizationFlag == 0) Tester("%i;SIGN:STAT?");
        break;
      // The order of the identity queries matters. StoreMsin joins MCC and MNC with the MSIN, so
      // steps 7 and 8 come before 9. PublishSerial needs FAC, TAC and SNR, so steps 10 to 12 come
      // before the SVN in 13.
      case 7: Tester("%i;MSS:IMSI:MCC?"); break;
      case 8: Tester("%i;MSS:IMSI:MNC?"); break;
      case 9: Tester("%i;MSS:IMSI:MSIN?"); break;
      case 10: Tester("%i;MSS:IMEI:FAC?"); break;
      case 11: Tester("%i;MSS:IMEI:TAC?"); break;
      case 12: Tester("%i;MSS:IMEI:SNR?"); break;
      case 13: Tester("%i;MSS:IMEI:SVN?"); break;
      case 14: Tester("%i;MSS:REV?"); break;
      // Step 15 has no case of its own and falls to the default branch, which queues nothing for
      // it.
      case 16: Tester("%i;MSS:TRAF?"); break;
      case 17: Tester("%i;MSS:POW:CLAS?"); break;
      case 18:
        // The path loss is worked out a second time because step 13 may have loaded another table
        // entry, once the IMEI was known. The correction sent during network setup would then be
        // out of date.
        if (AttTakenFromTable(false)) {
          UpdatePathLoss(p);
          kav::gsmcall::QueueLossCorrection(*Link, p.Connector, p.AttenuationIn, p.AttenuationOut);
        }
        if (p.SendSms != 0) Tester("%i;PROC:SIGN:ACT SMS;*OPC?");
        break;
      case 19:
        StartCall(p, atLines);
        // The waiting time in step 30 is measured from this stamp, so the AT lines of steps 20 to
        // 29 count towards it.
        p.CallStartingTime = kav::TickStamp();
        break;
      case 29:
        if (p.CallProcedure == kAtData) {
          // A data call dials only now, after its preparing lines have gone out in steps 19 to 28.
          // Unlike the voice command in StartCall, this one has no closing semicolon, which in the
          // AT command set would ask for a voice call.
          Link->TransferFlags = TransferNoAnswer;
          Link->AuxSerialCommands.push_back(kav::Format("ATD%s", kav::FieldText(p.DialedNumberReference).c_str()));
        }
        break;
      case 30:
        if (p.CallProcedure == kToMobile) ShowNotice(Text(ModuleHandle, IDS_ANSWER_CALL), kPictureAnswerCall);
        Tester("%i;SIGN:STAT?");
        break;
      case 31:
        Tester("%i;MSS:DNUM?");
        break;
      default:
        // Steps 20 to 28 send the further AT lines of a data call, one each.
        if (step >= 20 && step <= 28 && p.CallProcedure == kAtData) {
          const size_t k = static_cast<size_t>(step - 19);
          if (k < atLines.size()) Link->AuxSerialCommands.push_back(atLines[k]);
        }
        break;
    }
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<Params*>(initset);
    auto& m = *static_cast<Meas*>(measset);
    // The newest answer is the one that counts, so a step whose result is examined should queue
    // its query last.
    const std::string answer = kav::NewestAnswer(*Link);
    // The number is parsed for every step, but just the numeric cases use it.
    const uint32_t number = static_cast<uint32_t>(kav::ParseInt(answer.c_str()));
    switch (Link->StepNumber) {
      case 1:
        if (kav::gsmcall::HasGprsOption(*Link)) p.GprsOptionAvailable = 1;
        break;
      case 2:
        p.SynchronizationFlag = answer == "SYNC" ? 1 : 0;
        break;
      case 6:
        // A phone that was in SYNC from the start needs neither polling nor the delay before the
        // call.
        if (p.SynchronizationFlag != 0) break;
        if (answer != "SYNC") {
          // There is no time limit here: the step keeps polling until the tester reports SYNC.
          kav::PollAgain(*Link, kPollMs);
        } else {
          HideNotice();
          Link->StepDelay = DelayMs(p);
        }
        break;
      case 7: m.Mcc = number; break;
      case 8: m.Mnc = number; break;
      case 9: StoreMsin(m, answer); break;
      case 10: m.Fac = number; break;
      case 11: m.Tac = number; break;
      case 12: m.Snr = number; break;
      case 13:
        m.Svn = number;
        PublishSerial(p, m);
        break;
      case 14: kav::CopyToField(m.Revision, answer); break;
      case 16: kav::CopyToField(m.TrafficMode, answer); break;
      case 17: m.PowerClass = number; break;
      case 30:
        // CEST means success. Any other state is polled again, without limit if MtcTimeoutActive
        // is 0, otherwise until MaximumTime has passed since step 19. Only then is a failed call
        // recorded. This applies to each call procedure, not just to calls towards the phone.
        if (answer == "CEST") {
          CallEstablished(p, m);
        } else if (p.MtcTimeoutActive == 0 || !kav::WaitOver(p.CallStartingTime, p.MaximumTime)) {
          kav::PollAgain(*Link, kPollMs);
        } else {
          kav::RecordVerdict(*Link, false, p.CallPassed, m.CallExecuted);
        }
        break;
      case 31:
        kav::CopyToField(m.DialedNumber, kav::WithoutQuotes(answer));
        // The dialled number is stored in any case, but judged only if a reference is set and the
        // user dialled on the keypad. In the other procedures the digits don't come from the
        // keypad, so a comparison would test nothing.
        if (!kav::FieldText(p.DialedNumberReference).empty() && p.CallProcedure == kFromMobile) {
          const bool same = kav::FieldText(m.DialedNumber) == kav::FieldText(p.DialedNumberReference);
          kav::RecordVerdict(*Link, same, m.DialedNumberPassed, m.DialedNumberExecuted);
        }
        break;
      default:
        break;  // the answers of "*OPC?", SMS and the call command are not examined
    }
    return true;
  }

  // Fills the blocks with fixed values in the same steps as EvaluateResult and calls the same
  // helpers, so publishing and display follow the normal path without tester answers.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<Params*>(initset);
    auto& m = *static_cast<Meas*>(measset);
    switch (Link->StepNumber) {
      case 1: p.GprsOptionAvailable = 1; break;
      // Reporting no SYNC makes step 4 show its switch-off-and-on notice, which step 6 below takes
      // away again.
      case 2: p.SynchronizationFlag = 0; break;
      case 6:
        HideNotice();
        Link->StepDelay = DelayMs(p);
        break;
      case 7: m.Mcc = 0; break;
      case 8: m.Mnc = 0; break;
      case 9: StoreMsin(m, "1000000095"); break;
      case 10: m.Fac = 78; break;
      case 11: m.Tac = 123456; break;
      case 12: m.Snr = 123456; break;
      case 13:
        m.Svn = 0;
        PublishSerial(p, m);
        break;
      case 14: kav::CopyToField(m.Revision, "PH2P"); break;
      case 16: kav::CopyToField(m.TrafficMode, "FRV1"); break;
      case 17: m.PowerClass = 4; break;
      case 30: CallEstablished(p, m); break;
      case 31:
        // The reference itself is taken as the dialled number, so the keypad check passes in the
        // demo.
        kav::CopyToField(m.DialedNumber, kav::FieldText(p.DialedNumberReference));
        if (!kav::FieldText(p.DialedNumberReference).empty() && p.CallProcedure == kFromMobile) {
          m.DialedNumberPassed = 1;
          m.DialedNumberExecuted = 1;
        }
        break;
      default:
        break;
    }
    return true;
  }

  // Part 0 shows the settings and part 1 the results. Only part 1 returns true; other part numbers
  // show nothing.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const Params*>(initset);
    const auto& m = *static_cast<const Meas*>(measset);
    if (part == 0) {
      ShowSettings(p);
      return false;
    }
    if (part != 1) return false;
    ShowCall(p, m);
    return true;
  }

private:
  // Each format must begin with a "%i" for the tester's address, which is filled in here. Further
  // placeholders take the arguments of the overload below, whose types must match them because
  // nothing converts them.
  void Tester(const char* format) { Link->TesterCommands.push_back(kav::Format(format, Link->CurrentSecAddress)); }
  template <class... A>
  void Tester(const char* format, A... args) {
    Link->TesterCommands.push_back(kav::Format(format, Link->CurrentSecAddress, args...));
  }

  // The cap keeps a large unsigned setting from turning negative in the cast: 3000000000 becomes
  // 2147483647 instead of -1294967296.
  static int32_t DelayMs(const Params& p) { return static_cast<int32_t>(std::min<uint32_t>(p.DelayBeforeCall, INT32_MAX)); }

  // Step 0: the number to dial, the function group, the band's group.
  void CheckStart(const Params& p) {
    // The number goes into an AT command line: a quote, ';' or line break would change the command.
    if ((p.CallProcedure == kAtVoice || p.CallProcedure == kAtData) &&
        !gsmconnect::DialableNumber(kav::FieldText(p.DialedNumberReference))) {
      // Returning here skips the band group, so a number that can't be dialled stops the item
      // before any tester setup.
      kav::StopItemWithMessage(*Link, ModuleHandle, IDS_BAD_NUMBER);
      return;
    }
    // The item goes on only if the band's group could be entered; otherwise ItemDone keeps its
    // value.
    if (kav::gsmcall::EnterBandGroup(*Link, ModuleHandle, p.Network, IDS_WRONG_STATE, IDS_NO_OPTION))
      Link->ItemDone = false;
  }

  void ConfigureNetwork(Params& p) {
    if (p.GprsOptionAvailable != 0) {
      static const char* const kSupport[] = {"%i;CONF:NETW:NSUP GSM", "%i;CONF:NETW:NSUP GGPR", "%i;CONF:NETW:NSUP GEGP"};
      // A value outside the table queues no command, so the tester keeps its current setting. The
      // traffic mode below is treated the same way.
      if (p.NetworkSupport >= 0 && p.NetworkSupport < 3) Tester(kSupport[p.NetworkSupport]);
    }
    static const char* const kTraffic[] = {"FRV1", "FRV2", "HRV1", "FD48", "FD96", "FD14", "HD24", "HD48", "AMRF", "AMRH"};
    if (p.TrafficMode >= 0 && p.TrafficMode < 10) Tester("%i;CONF:NETW:SMOD:TRAF %s", kTraffic[p.TrafficMode]);
    // The table is indexed directly by BitStream, so two empty places stand in front: 2 gives PR9
    // and 5 gives PR16. Only cases 2 to 5 read it, which keeps the null entries out of the format.
    static const char* const kPattern[] = {nullptr, nullptr, "PR9", "PR11", "PR15", "PR16"};
    switch (p.BitStream) {
      case 1: Tester("%i;CONF:NETW:SMOD:BITS LOOP"); break;
      case 2:
      case 3:
      case 4:
      case 5:
        Tester("%i;CONF:NETW:SMOD:BITS %s", kPattern[p.BitStream]);
        // The receiver quality measurement gets the same pattern as the transmitted bit stream, so
        // both sides must be changed together.
        Tester("%i;CONF:RXQ:BITS %s", kPattern[p.BitStream]);
        break;
      case 6: Tester("%i;CONF:NETW:SMOD:BITS HAND"); break;
      // Value 0 and values outside the known range end up here, so a bit stream command is sent in
      // any case.
      default: Tester("%i;CONF:NETW:SMOD:BITS ECHO"); break;
    }
    Tester("%i;CONF:NETW:IDEN:MCC %i", AsInt(p.Mcc));
    Tester(p.MncDigitsMode != 0 ? "%i;CONF:NETW:IDEN:MNC:DIG THR" : "%i;CONF:NETW:IDEN:MNC:DIG TWO");
    Tester("%i;CONF:NETW:IDEN:MNC %i", AsInt(p.Mnc));
    // The table must be loaded and the losses read from it before they are queued below. In
    // shortcut mode the lookup can happen now; in TAC mode it has to wait for PublishSerial, as
    // the IMEI isn't known yet. Without a table, the attenuations already in the settings are
    // used.
    if (AttTakenFromTable(false)) {
      if (kav::SendToMainWindow(kav::UM_GET_ATTENUATION_MODE) == AttModeShortcut)
        Link->GetAttFromTable(0, p.SkipPositioningDialog != 0);
      UpdatePathLoss(p);
    }
    kav::gsmcall::QueuePortAndLoss(*Link, p.Connector, p.AttenuationIn, p.AttenuationOut);
    Tester(p.MultislotMode == 1 ? "%i;CONF:BSS:CCH:MODE BOTC" : "%i;CONF:BSS:CCH:MODE BATC");
    // The BCCH comes either from the auxiliary transmitter or from the main one, with the same
    // channel and level settings in both cases.
    if (p.UseAuxTx != 0) {
      Tester("%i;CONF:BSS:CCH:AUXT:CHTY BCCH");
      Tester("%i;CONF:BSS:CCH:AUXT:CHAN %i", AsInt(p.BcchChannel));
      Tester("%i;CONF:BSS:CCH:AUXT:LEV %3.1f", p.BcchLevel);
    } else {
      Tester("%i;CONF:BSS:CCH:CHAN %i", AsInt(p.BcchChannel));
      Tester("%i;CONF:BSS:CCH:LEV %3.1f", p.BcchLevel);
    }
    Tester("%i;CONF:BSS:CHAN %i", AsInt(p.TchChannel));
    Tester("%i;CONF:BSS:MSL:MTIM %i", AsInt(p.TimeSlot));
    // The time slot goes to the multislot settings above and to the single-slot settings here, so
    // it holds whichever slot mode is chosen further down.
    Tester("%i;CONFigure:BSSignal:CSWitched:TCH:SSLot:TIMeslot %i", AsInt(p.TimeSlot));
    Tester("%i;CONF:BSS:MSL:LMOD IND");
    Tester("%i;CONF:MSS:MS:PCL %i", AsInt(p.Pcl));
    Tester("%i;CONF:BSS:LEV:UTIM %3.1f", p.TchLevel);
    // This sets the tester's own timeout from MtcTimeout. The same switch also enables the item's
    // limit in step 30, which uses MaximumTime instead.
    if (p.MtcTimeoutActive != 0) {
      Tester("%i;CONF:NETW:TIM:MTC %i", AsInt(p.MtcTimeout));
    } else {
      Tester("%i;CONF:NETW:TIM:MTC OFF");
    }
    Tester(p.SlotMode == 1 ? "%i;CONF:SIGN:SMOD MSL" : "%i;CONF:SIGN:SMOD SSL");
    const double* l = p.DownlinkLevelSlot;
    // The on/off list comes first, then one level for each of the eight slots, in slot order. The
    // uplink command below has the same layout with power control levels.
    Tester("%i;CONF:BSS:MSL:SCON:IND %s,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f",
           kav::gsmcall::OnOffList(p.EnableDownlinkSlot).c_str(), l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7]);
    const uint32_t* u = p.PclUplinkSlot;
    Tester("%i;CONF:MSS:MSL:SCON %s,%i,%i,%i,%i,%i,%i,%i,%i", kav::gsmcall::OnOffList(p.EnableUplinkSlot).c_str(),
           AsInt(u[0]), AsInt(u[1]), AsInt(u[2]), AsInt(u[3]), AsInt(u[4]), AsInt(u[5]), AsInt(u[6]), AsInt(u[7]));
  }

  void UpdatePathLoss(Params& p) {
    // The losses are looked up for the traffic channel and written into the settings, so the
    // report shows the values that were really used.
    p.AttenuationIn = Link->GetCurrentAttIn(AsInt(p.TchChannel));
    p.AttenuationOut = Link->GetCurrentAttOut(AsInt(p.TchChannel));
  }

  void StartCall(const Params& p, const std::vector<std::string>& atLines) {
    const std::string number = kav::FieldText(p.DialedNumberReference);
    switch (p.CallProcedure) {
      case kFromMobile:
        if (number.empty()) {
          ShowNotice(Text(ModuleHandle, IDS_ORIGINATE), kPictureMakeCall);
        } else {
          // The loaded string serves as the format, so each translation must keep exactly one "%s"
          // for the number.
          ShowNotice(kav::Format(Text(ModuleHandle, IDS_ORIGINATE_NUMBER).c_str(), number.c_str()), kPictureMakeCall);
        }
        break;
      case kToMobile:
        Tester("%i;PROC:SIGN:ACT MTC;*OPC?");
        break;
      case kAtVoice:
        // The closing semicolon makes this a voice call in the AT command set. CheckStart has
        // already checked the number, so it can't break the command.
        Link->AuxSerialCommands.push_back(kav::Format("ATD %s;", number.c_str()));
        break;
      case kAtData:
        // Only the first preparing line goes out now; the rest follow in steps 20 to 28 and the
        // dial command in step 29.
        if (!atLines.empty()) Link->AuxSerialCommands.push_back(atLines.front());
        break;
      default:
        break;
    }
  }

  // The subscriber identity is published as soon as the IMSI is complete.
  void StoreMsin(Meas& m, const std::string& answer) {
    kav::CopyToField(m.Msin, kav::WithoutQuotes(answer));
    Link->MsSubscriberId = kav::gsmcall::SubscriberIdText(m.Mcc, m.Mnc, kav::FieldText(m.Msin));
  }

  void PublishSerial(const Params& p, const Meas& m) {
    Link->MsSerialNumber = SerialOf(m, p);
    // With the phone database by TAC, the phone is looked up now that its IMEI is known.
    if (AttTakenFromTable(false) && kav::SendToMainWindow(kav::UM_GET_ATTENUATION_MODE) == AttModeTac)
      Link->GetAttFromTable(kav::gsmcall::TacLookupCode(m.Tac, m.Fac), p.SkipPositioningDialog != 0);
  }

  void CallEstablished(Params& p, Meas& m) {
    kav::RecordVerdict(*Link, true, p.CallPassed, m.CallExecuted);
    HideNotice();
  }

  // Part 0: the settings as optional headings.
  void ShowSettings(const Params& p) {
    // Maps a setting to its text by adding it to the first string id, so the ids of a group must
    // stay consecutive and in the order of the values. A support value of 2 gives
    // IDS_SUPPORT_FIRST + 2; a value out of range gives an empty text.
    auto pick = [this](int32_t value, int count, int first) {
      return value >= 0 && value < count ? Text(ModuleHandle, first + value) : std::string();
    };
    const std::string network = pick(p.Network, 5, IDS_NETWORK_FIRST);
    const std::string support = pick(p.NetworkSupport, 3, IDS_SUPPORT_FIRST);
    const bool multislot = p.SlotMode == 1;
    std::string line;
    // The two lines take the same arguments, except that the single-slot one ends with the power
    // control level. In multislot mode the levels are listed per slot in the uplink line.
    if (multislot) {
      line = kav::Format(Text(ModuleHandle, IDS_MULTISLOT_LINE).c_str(), network.c_str(), AsInt(p.BcchChannel),
                         p.BcchLevel, AsInt(p.TchChannel), p.TchLevel, support.c_str());
    } else {
      line = kav::Format(Text(ModuleHandle, IDS_SINGLE_SLOT_LINE).c_str(), network.c_str(), AsInt(p.BcchChannel),
                         p.BcchLevel, AsInt(p.TchChannel), p.TchLevel, support.c_str(), AsInt(p.Pcl));
    }
    Link->ShowTestSetHeader(line.c_str(), true);
    // These string ids don't follow the order of BitStream: 3 gives 61 and 4 gives 60. That is why
    // a table is used here and not the helper above.
    static constexpr int kBitStreamText[] = {57, 58, 59, 61, 60, 62, 63};
    const std::string bitStream =
        p.BitStream >= 0 && p.BitStream < 7 ? Text(ModuleHandle, kBitStreamText[p.BitStream]) : std::string();
    line = kav::Format(Text(ModuleHandle, IDS_SETUP_LINE).c_str(), AsInt(p.TimeSlot), p.AttenuationIn, p.AttenuationOut,
                       Text(ModuleHandle, multislot ? IDS_MULTISLOT : IDS_SINGLE_SLOT).c_str(), bitStream.c_str(),
                       Text(ModuleHandle, p.UseAuxTx != 0 ? IDS_AUX_BCCH : IDS_AUX_OFF).c_str());
    Link->ShowTestSetHeader(line.c_str(), true);
    if (p.SlotMode != 0) {
      const double* l = p.DownlinkLevelSlot;
      line = kav::Format(Text(ModuleHandle, IDS_DOWNLINK_LINE).c_str(), kav::gsmcall::OnOffList(p.EnableDownlinkSlot).c_str(),
                         l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7]);
      Link->ShowTestSetHeader(line.c_str(), true);
      const uint32_t* u = p.PclUplinkSlot;
      line = kav::Format(Text(ModuleHandle, IDS_UPLINK_LINE).c_str(), kav::gsmcall::OnOffList(p.EnableUplinkSlot).c_str(),
                         AsInt(u[0]), AsInt(u[1]), AsInt(u[2]), AsInt(u[3]), AsInt(u[4]), AsInt(u[5]), AsInt(u[6]),
                         AsInt(u[7]));
      Link->ShowTestSetHeader(line.c_str(), true);
    }
    line = kav::Format(Text(ModuleHandle, IDS_TRAFFIC_LINE).c_str(), pick(p.TrafficMode, 10, IDS_TRAFFIC_FIRST).c_str());
    Link->ShowTestSetHeader(line.c_str(), true);
    Link->ShowSingleLine();
  }

  // Part 1: the identities, the call verdict and the dialled-number verdict.
  void ShowCall(const Params& p, const Meas& m) {
    // Without an executed call the identity line is left out, but the test name and verdict lines
    // below are still written.
    if (m.CallExecuted != 0) {
      // The serial number comes from this block, so a report read back shows its own phone.
      const std::string line =
          kav::Format(Text(ModuleHandle, IDS_IDENTITY_LINE).c_str(), AsInt(m.Mcc), AsInt(m.Mnc),
                      kav::FieldText(m.Msin).c_str(), SerialOf(m, p).c_str(), kav::FieldText(m.Revision).c_str(),
                      kav::FieldText(m.DialedNumber).c_str(), kav::FieldText(m.TrafficMode).c_str(), AsInt(m.PowerClass));
      Link->ShowTestSetHeader(line.c_str(), true);
    }
    // Both AT procedures carry the title for a call from the mobile, since the phone dials in them
    // too.
    Link->ShowTestName(ModuleHandle, p.CallProcedure == kToMobile ? IDS_CALL_TO_MOBILE : IDS_CALL_FROM_MOBILE, nullptr,
                       nullptr);
    // The pass flag is kept in the parameter block and the executed flag in the measurement block,
    // so a correct verdict needs both. The keypad verdict below takes both flags from the
    // measurement block.
    kav::ShowVerdict(*Link, p.CallPassed != 0, m.CallExecuted);
    const std::string reference = kav::FieldText(p.DialedNumberReference);
    // The condition matches the one used when the number is judged in step 31, so the keypad lines
    // appear only where that check applies.
    if (!reference.empty() && p.CallProcedure == kFromMobile) {
      const std::string condition = kav::Format("(Ref.: %s)", reference.c_str());
      Link->ShowTestName(ModuleHandle, IDS_KEYPAD_TEST, condition.c_str(), nullptr);
      kav::ShowVerdict(*Link, m.DialedNumberPassed != 0, m.DialedNumberExecuted);
    }
    Link->ShowSingleLine();
  }
};

}  // namespace

void myTestItem::ConfigureTest(void* initset) {
  gsmconnect::Configure(ModuleHandle, *static_cast<Params*>(initset), AttTakenFromTable(false));
}

// The two block types must be the ones the methods above cast their void pointers to.
KAV_ITEM_LIBRARY(myTestItem, Params, Meas)
