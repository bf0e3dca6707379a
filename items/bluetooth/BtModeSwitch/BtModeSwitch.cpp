// "Bluetooth SubMode": puts the connection into test mode, audio, sniff, hold, park or back to the plain connection and
// checks that the tester reports it; sniff, hold and park are left again after their time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "BtCommon.h"
#include "BtModeSwitchBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"
#include "kav/ResultLines.h"

namespace {

using namespace btmodeswitch;
using kav::FieldText;
using kav::Format;

constexpr int IDC_STATIC = -1;
constexpr int IDB_PICTURE = 9001;
constexpr int IDC_PICTURE = 9100;
enum : int {
  IDC_SUBMODE = 7001, IDC_AIR_CODING = 7002, IDC_BIT_STREAM = 7003, IDC_PACKET_TYPE = 7004, IDC_AUDIO_SETTING = 7005,
  IDC_HOLD_SLOTS = 7007, IDC_PARK_SNIFF_TIME = 7008, IDC_HOLD_SECONDS = 7009, IDC_DESCRIPTION = 9019,
};

// How long the tester may take to report a sub-mode: fixed, not a parameter.
constexpr double kSubmodeSeconds = 5.0;
constexpr double kSecondsPerSlot = 0.000625;

const kav::Field kParamFields[] = {
    KAV_FIELD(ModeParams, Submode, "Submode", kTest),
    KAV_TEXT(ModeParams, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_LONG(ModeParams, HoldSlots, "Hold Slots", 5000),
    KAV_FIELD(ModeParams, ParkSniffTime, "Park / Sniff Time", 4.0),
    KAV_FIELD(ModeParams, AirCoding, "Air Coding", 0),
    KAV_FIELD(ModeParams, BitStream, "Bit Stream", 0),
    KAV_FIELD(ModeParams, PacketType, "Packet Type", 0),
    KAV_FIELD(ModeParams, AudioSetting, "Audio Setting", 0),
    KAV_FIELD(ModeParams, SubmodeStatus, "Submode Status", 0).Keep(),      // run state
    KAV_FIELD(ModeParams, CallStartTime, "Call Start Time", 0).Keep(),     // run state
    KAV_FIELD(ModeParams, DetectedSubmode, "Detected Submode", 0).Keep(),  // run state
};

const kav::Field kMeasFields[] = {
    KAV_FIELD(ModeMeas, Timeout, "Timeout", 0),
    KAV_FLAG(ModeMeas, SubmodePassed, "Submode Passed", false),
    KAV_FLAG(ModeMeas, SubmodeExecuted, "Submode Executed", false),
};

// The state word of each sub-mode in the tester's "SIGN:XST?" answer.
constexpr const char* kSniffWord = "SNIF";

// The step that belongs to one sub-mode only, or -1 for a step of every sub-mode.
int32_t SubmodeOfStep(int step) {
  if (step == 5 || step == 6) return kTest;
  if (step == 7 || step == 8) return kAudio;
  if (step >= 9 && step <= 11) return kNormal;
  if (step >= 12 && step <= 14) return kHold;
  if (step >= 16 && step <= 19) return kSniff;
  if (step >= 20 && step <= 23) return kPark;
  return -1;
}

void ShowNotice(const std::string& text) {
  kav::SendToMainWindow(kav::UM_SHOW_NOTICE, reinterpret_cast<kav::WPARAM>(&text), 0);
}
void HideNotice() { kav::SendToMainWindow(kav::UM_HIDE_NOTICE, 0, 0); }

class myTestItem : public kav::bt::DescribedItem<ModeParams, ModeMeas, IDS_NAME, IDS_DEFAULT_DESCRIPTION> {
public:
  myTestItem() : DescribedItem(kParamFields, kMeasFields) {}

  void ConfigureTest(void* initset) override;

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto* p = static_cast<ModeParams*>(initset);
    SubModuleLink& l = *Link;
    const int step = l.StepNumber;
    if (step > 23) return true;
    const int32_t own = SubmodeOfStep(step);
    if (own != -1 && own != p->Submode) {
      l.ItemDone = false;  // a step of another sub-mode: empty
      return true;
    }
    switch (step) {
      case 0:
        if (p->Submode == kAudio && p->BitStream == 0 && l.SecAddressTable[SecAddrAudioNSig] == -1) {
          kav::StopItemWithMessage(l, ModuleHandle, IDS_NO_AUDIO_OPTION);
          return true;
        }
        break;
      case 1:
        if (!kav::bt::InBluetoothGroup(l, ModuleHandle, IDS_WRONG_GROUP)) return true;
        break;
      case 2:
        kav::bt::Queue(l, "SIGN:STAT?");
        break;
      case 4:
        // Leave the sub-mode the connection is in.
        switch (p->DetectedSubmode) {
          case kTest: kav::bt::Queue(l, "PROC:SIGN:ACT STES;*OPC?"); break;
          case kAudio: kav::bt::Queue(l, "PROC:SIGN:ACT SAUD;*OPC?"); break;
          case kSniff: kav::bt::Queue(l, "PROC:SIGN:ACT SSN;*OPC?"); break;
          case kPark: kav::bt::Queue(l, "PROC:SIGN:ACT SPAR;*OPC?"); break;
          default: break;
        }
        if (p->Submode == kTest) Activate(*p, "PROC:SIGN:ACT TEST;*OPC?");
        break;
      case 5:
        Activate(*p, "PROC:SIGN:ACT TEST;*OPC?");
        break;
      case 7:
        QueueAudioSettings(*p);
        Activate(*p, "PROC:SIGN:ACT AUD;*OPC?");
        break;
      case 10:
        if (p->SubmodeStatus == 0) kav::bt::Queue(l, "PROC:SIGN:ACT SAUD;*OPC?");
        else if (p->SubmodeStatus == 1) kav::bt::Queue(l, "PROC:SIGN:ACT STES;*OPC?");
        p->CallStartTime = kav::TickStamp();
        break;
      case 12:
        kav::bt::Queue(l, Format("CONF:NETW:HOLD:INT %i", static_cast<int>(p->HoldSlots)));
        Activate(*p, "PROC:SIGN:ACT HOLD;*OPC?");
        break;
      case 15:
        kav::bt::Queue(l, "CONF:MSIG:SVT?");
        break;
      case 16:
        Activate(*p, Format("PROC:SIGN:ACT %s;*OPC?", kSniffWord));
        break;
      case 18:
        Activate(*p, "PROC:SIGN:ACT SSN;*OPC?");
        break;
      case 20:
        Activate(*p, "PROC:SIGN:ACT PARK;*OPC?");
        break;
      case 22:
        Activate(*p, "PROC:SIGN:ACT SPAR;*OPC?");
        break;
      case 3: case 6: case 8: case 9: case 11: case 13: case 14: case 17: case 19: case 21: case 23:
        kav::bt::Queue(l, "SIGN:XST?");
        break;
      default:
        break;
    }
    l.ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<ModeParams*>(initset);
    auto* m = static_cast<ModeMeas*>(measset);
    SubModuleLink& l = *Link;
    const int step = l.StepNumber;
    const int32_t own = SubmodeOfStep(step);
    if (own != -1 && own != p->Submode) return true;  // the step sent nothing: its answer is an older one
    const std::string answer = kav::NewestAnswer(l);
    switch (step) {
      case 2:
        if (answer != "CONN") kav::StopItemWithMessage(l, ModuleHandle, IDS_NOT_IN_CALL);
        break;
      case 3:
        if (answer == "SBY" || answer == "INQ" || answer == "PAG") kav::StopItemWithMessage(l, ModuleHandle, IDS_NOT_IN_CALL);
        else if (answer == "CONN") p->DetectedSubmode = kNormal;
        else if (answer == "TEST") p->DetectedSubmode = kTest;
        else if (answer == "HOLD") p->DetectedSubmode = kHold;
        else if (answer == kSniffWord) p->DetectedSubmode = kSniff;
        else if (answer == "PARK") p->DetectedSubmode = kPark;
        else if (answer == "AUD") p->DetectedSubmode = kAudio;
        break;
      case 6:
        if (Await(*p, *m, answer, "TEST")) Judge(*m, true);
        break;
      case 8:
        if (Await(*p, *m, answer, "AUD")) Judge(*m, true);
        break;
      case 9:
        if (answer == "AUD") p->SubmodeStatus = 0;
        else if (answer == "TEST") p->SubmodeStatus = 1;
        break;
      case 11:
        if (Await(*p, *m, answer, "CONN")) Judge(*m, true);
        break;
      case 13:
        if (answer != "HOLD") ShowNotice(Text(IDS_NOTICE_HOLD));
        if (Await(*p, *m, answer, "HOLD")) Judge(*m, true);
        break;
      case 14:
        // The notice only names the mode, it asks nothing of the operator: the return from hold ends
        // at the silent-wait bound, counted from the hold's activation, as a failed switch.
        if (answer == "CONN") {
          HideNotice();
        } else if (kav::SilentWaitOver(p->CallStartTime)) {
          Judge(*m, false);
          l.ItemDone = true;
          l.StepResult = StepToTestEnd;
        } else {
          kav::PollAgain(l, kav::bt::kPollMs);
        }
        break;
      case 15: {
        // A time-out the tester did not give ("NAN", text) is kept as 0 slots, but cuts no park or sniff
        // time: that cut is written back into the sequence's block and would outlive the run.
        const std::optional<double> slots = kav::ReadNumber(answer);
        m->Timeout = slots ? kav::TruncatedUInt32(*slots) : 0;
        timeoutRead_ = slots.has_value();
        break;
      }
      case 17:
        if (Await(*p, *m, answer, kSniffWord)) Linger(*p, *m, IDS_NOTICE_SNIFF);
        break;
      case 21:
        if (Await(*p, *m, answer, "PARK")) Linger(*p, *m, IDS_NOTICE_PARK);
        break;
      case 19:
      case 23:
        if (Await(*p, *m, answer, "CONN")) Judge(*m, true);
        HideNotice();
        break;
      default:
        break;
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    if (Link->StepNumber == 3) static_cast<ModeParams*>(initset)->DetectedSubmode = kTest;
    if (Link->StepNumber == 4) Judge(*static_cast<ModeMeas*>(measset), true);
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto* p = static_cast<const ModeParams*>(initset);
    const auto* m = static_cast<const ModeMeas*>(measset);
    const bool known = p->Submode >= kTest && p->Submode <= kNormal;
    const std::string mode = known ? Text(IDS_MODE_TEST + p->Submode) : std::string();
    std::string heading;
    switch (p->Submode) {
      case kAudio:
        heading = Format(Text(IDS_HEADER_AUDIO).c_str(), mode.c_str(), ListText(p->BitStream, IDS_ANALOG, 2).c_str(),
                         ListText(p->AirCoding, IDS_CVSD, 3).c_str(), ListText(p->PacketType, IDS_HV1, 3).c_str());
        break;
      case kSniff:
      case kPark:
        heading = Format(Text(IDS_HEADER_TIMED).c_str(), mode.c_str(), p->ParkSniffTime);
        break;
      case kHold:
        heading = Format(Text(IDS_HEADER_SLOTS).c_str(), mode.c_str(), static_cast<int>(p->HoldSlots));
        break;
      default:  // Test, Normal, and a value no list holds (no mode name)
        heading = Format(Text(IDS_HEADER_MODE).c_str(), mode.c_str());
        break;
    }
    Link->ShowTestSetHeader(heading.c_str(), true);
    Link->ShowTestName(ModuleHandle, IDS_TEST_NAME, "", nullptr);
    kav::ShowVerdict(*Link, m->SubmodePassed != 0, m->SubmodeExecuted);
    Link->ShowSingleLine();
    return true;
  }

private:
  // Text `first` + value of a list of `count` texts, or an empty text outside the list.
  std::string ListText(int32_t value, int first, int count) const {
    return value >= 0 && value < count ? Text(first + value) : std::string();
  }

  // A sub-mode command: the wait for its state counts from here.
  void Activate(ModeParams& p, const std::string& command) {
    kav::bt::Queue(*Link, command);
    p.CallStartTime = kav::TickStamp();
  }

  void QueueAudioSettings(const ModeParams& p) {
    static const char* const kAirCoding[] = {"CVSD", "ULAW", "ALAW"};
    static const char* const kBitStream[] = {"AIO", "ECHO"};
    static const char* const kPacketType[] = {"HV1", "HV2", "HV3"};
    static const char* const kSpeechEncoder[] = {"HAND", "GEN", "GEN"};
    static const char* const kSpeechDecoder[] = {"ANAL", "HAND", "ANAL"};
    SubModuleLink& l = *Link;
    if (p.AirCoding >= 0 && p.AirCoding < 3) kav::bt::Queue(l, Format("CONF:NETW:AUD:AIRC %s", kAirCoding[p.AirCoding]));
    if (p.BitStream >= 0 && p.BitStream < 2) kav::bt::Queue(l, Format("CONF:NETW:AUD:BITS %s", kBitStream[p.BitStream]));
    if (p.PacketType >= 0 && p.PacketType < 3)
      kav::bt::Queue(l, Format("CONF:NETW:AUD:PTYP %s", kPacketType[p.PacketType]));
    if (p.AudioSetting >= 0 && p.AudioSetting < 3) {
      kav::bt::Queue(l, Format("ROUT:SPEN %s", kSpeechEncoder[p.AudioSetting]));
      kav::bt::Queue(l, Format("ROUT:SPD %s", kSpeechDecoder[p.AudioSetting]));
    }
  }

  // A wait with the fixed limit: true when the state word came; otherwise the query is asked again, or, once more
  // than the limit has passed since the sub-mode command, the sub-mode has failed and the run goes on at the test end.
  bool Await(const ModeParams& p, ModeMeas& m, const std::string& answer, const char* word) {
    if (answer == word) return true;
    if (!kav::WaitOver(p.CallStartTime, kSubmodeSeconds)) {
      kav::PollAgain(*Link, kav::bt::kPollMs);
      return false;
    }
    Judge(m, false);
    Link->ItemDone = true;
    Link->StepResult = StepToTestEnd;
    return false;
  }

  // Sniff or park reached: stay there for the configured time, at most the supervision time-out.
  void Linger(ModeParams& p, const ModeMeas& m, int noticeId) {
    if (timeoutRead_) p.ParkSniffTime = std::min(p.ParkSniffTime, m.Timeout * kSecondsPerSlot);
    // A negative time from a file, or no number, waits not at all; a time-out longer than a delay holds waits that long.
    Link->StepDelay = kav::SaturatedInt<int>(p.ParkSniffTime * 1000, 0, std::numeric_limits<int>::max());
    ShowNotice(Text(noticeId));
  }

  void Judge(ModeMeas& m, bool passed) { kav::RecordVerdict(*Link, passed, m.SubmodePassed, m.SubmodeExecuted); }

  bool timeoutRead_ = false;  // whether step 15 of this run read the supervision time-out
};

void myTestItem::ConfigureTest(void* initset) {
  namespace dlg = kav::dlg;
  using dlg::DialogSession;
  const long submodeAt = static_cast<long>(offsetof(ModeParams, Submode));
  const long bitStreamAt = static_cast<long>(offsetof(ModeParams, BitStream));
  const long slotsAt = static_cast<long>(offsetof(ModeParams, HoldSlots));
  const auto modeIs = [submodeAt](const DialogSession& s, int32_t a, int32_t b) {
    const int32_t mode = s.WorkingField<int32_t>(submodeAt);
    return mode == a || mode == b;
  };

  dlg::DialogModel m(ModuleHandle, IDD_SUBMODE, IDD_SUBMODE);
  m.Picture(IDC_PICTURE, IDB_PICTURE);
  m.Group(IDC_STATIC, IDS_GROUP_SUBMODE);
  m.Label(IDC_STATIC, IDS_SUBMODE_LABEL);
  m.Combo(IDC_SUBMODE, Bind("Submode"),
          {{IDS_MODE_TEST, {}, kTest}, {IDS_MODE_AUDIO, {}, kAudio}, {IDS_MODE_SNIFF, {}, kSniff},
           {IDS_MODE_HOLD, {}, kHold}, {IDS_MODE_PARK, {}, kPark}, {IDS_MODE_NORMAL, {}, kNormal}});
  // "Settings" frames the hold, park/sniff and audio groups.
  m.Group(IDC_STATIC, IDS_GROUP_SETTINGS);
  m.Group(IDC_STATIC, IDS_GROUP_HOLD).nesting = 1;
  // One row: the caption, the seconds, the slots.
  constexpr int kHoldRow = 1;
  m.Label(IDC_STATIC, IDS_HOLD_INTERVAL).y = kHoldRow;
  dlg::Control& seconds = m.Derived(IDC_HOLD_SECONDS, [slotsAt](const DialogSession& s) {
    return Format("%g", s.WorkingField<uint32_t>(slotsAt) * kSecondsPerSlot);
  });
  seconds.enabled = [](const DialogSession&) { return false; };
  seconds.y = kHoldRow;
  dlg::Control& slots = m.UInt(IDC_HOLD_SLOTS, Bind("Hold Slots"));
  slots.enabled = [modeIs](const DialogSession& s) { return modeIs(s, kHold, kHold); };
  slots.y = kHoldRow;
  m.Group(IDC_STATIC, IDS_GROUP_PARK_SNIFF).nesting = 1;
  m.Label(IDC_STATIC, IDS_PARK_SNIFF_TIME);
  m.Double(IDC_PARK_SNIFF_TIME, Bind("Park / Sniff Time")).enabled = [modeIs](const DialogSession& s) {
    return modeIs(s, kSniff, kPark);
  };
  m.Group(IDC_STATIC, IDS_GROUP_AUDIO).nesting = 1;
  const auto audio = [modeIs](const DialogSession& s) { return modeIs(s, kAudio, kAudio); };
  m.Label(IDC_STATIC, IDS_AIR_CODING);
  m.Combo(IDC_AIR_CODING, Bind("Air Coding"), {{0, "CVSD", 0}, {0, "u-law", 1}, {0, "A-law", 2}}).enabled = audio;
  m.Label(IDC_STATIC, IDS_BIT_STREAM);
  m.Combo(IDC_BIT_STREAM, Bind("Bit Stream"), {{0, "Analog In/Out", 0}, {0, "Echo", 1}}).enabled = audio;
  m.Label(IDC_STATIC, IDS_PACKET_TYPE);
  m.Combo(IDC_PACKET_TYPE, Bind("Packet Type"), {{0, "HV1", 0}, {0, "HV2", 1}, {0, "HV3", 2}}).enabled = audio;
  m.Label(IDC_STATIC, IDS_AUDIO_SETTING);
  m.Combo(IDC_AUDIO_SETTING, Bind("Audio Setting"), {{0, "Uplink", 0}, {0, "Downlink", 1}, {0, "Crosstalk", 2}})
      .enabled = [audio, bitStreamAt](const DialogSession& s) {
    return audio(s) && s.WorkingField<int32_t>(bitStreamAt) == 0;
  };
  m.Group(IDC_STATIC, IDS_GROUP_DESCRIPTION);
  m.Text(IDC_DESCRIPTION, Bind("Description"));
  m.Button(kav::IDOK, 0, kav::IDOK);
  m.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
  dlg::RunDialog(m, initset, sizeof(ModeParams));
}

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, ModeParams, ModeMeas)
