// "Bluetooth Call Setup": takes the tester's Bluetooth signalling group, configures it as master, pages the device (after an
// optional inquiry) and reads its name, version and address into the run's identity.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "BtCommon.h"
#include "BtConnectBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/SilentPoll.h"
#include "kav/ResultLines.h"

namespace {

using btconnect::ConnectMeas;
using btconnect::ConnectParams;
using kav::FieldText;
using kav::Format;
using kav::LoadString;

// Runs as a step machine: for each step number ExecuteTest queues the tester's commands, then
// EvaluateResult reads the newest answer and either lets the sequence move on or asks for the same
// step again. Steps 0 to 3 check and configure, 4 to 7 carry the optional inquiry, 8 and 9 page
// and wait, 10 to 12 read the identity. What must last between steps sits in the parameter block
// (StartTime, CallPassed) and in one poll timer, so the step order matters. DisplayResult works
// from the two stored blocks alone, and ConfigureTest edits the parameters by field name.
constexpr int IDC_STATIC = -1;
constexpr int IDB_PICTURE = 7001;
constexpr int IDC_PICTURE = 7100;
// The numbers tie the controls to the dialog resources. 1011 occurs twice, as IDC_CONNECTION in
// the main dialog and as IDC_RX_SETTLING in the child; that works because an ID bound to a field
// has to be unique only within its own dialog.
enum : int {
  IDC_DUT_CHARACTERISTICS = 3, IDC_HOP_SCHEME = 7000, IDC_ATT_IN = 7009, IDC_DEVICE_TO_PAGE = 7010,
  IDC_MAX_LEVEL = 7011, IDC_REPETITION = 7012, IDC_ATT_OUT = 7013, IDC_TX_LEVEL = 7014, IDC_SUPERVISION = 7015,
  IDC_PAGE_TIMEOUT = 7016, IDC_MASTER_ADDRESS = 7017, IDC_PIN = 7018, IDC_CONNECTOR = 1008, IDC_CONNECTION = 1011,
  IDC_INQUIRY = 24003,
  // The child dialog.
  IDC_RX_SETTLING = 1011, IDC_SEQN = 1012, IDC_TESTCTRL = 1013,
};

// The quoted names are keys: parameters are saved under them, with spaces turned into underscores
// ("Inquiry Selected" becomes Inquiry_Selected), and ConfigureTest binds its controls by them.
// Spellings such as "Repition Mode" therefore have to be the same here and in the Bind calls. The
// table order is also the order of the saved tags.
const kav::Field kParamFields[] = {
    KAV_FLAG(ConnectParams, InquirySelected, "Inquiry Selected", true),
    KAV_FIELD(ConnectParams, Country, "Country", 0),
    KAV_FIELD(ConnectParams, HopScheme, "Hop Scheme", 0),
    KAV_FIELD(ConnectParams, PacketType, "Packet Type", 0),
    KAV_FIELD(ConnectParams, Scenario, "Scenario", 15),
    KAV_FIELD(ConnectParams, RepetitionMode, "Repition Mode", 2),
    KAV_FLAG(ConnectParams, Default, "Default", true),
    KAV_FIELD(ConnectParams, ConnectionTimeout, "Connection Timeout", 8096),
    KAV_TEXT(ConnectParams, DeviceToPage, "Device to page", "123456789012"),
    KAV_FIELD(ConnectParams, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(ConnectParams, LengthTestSequence, "Lenght Testsequence", 27),
    KAV_FIELD(ConnectParams, PagingTimeout, "Paging Timeout", 8192),
    KAV_FIELD(ConnectParams, RxFrequency, "RX Frequency", 78),
    KAV_FIELD(ConnectParams, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FIELD(ConnectParams, TxFrequency, "TX Frequency", 0),
    KAV_FIELD(ConnectParams, TxLevel, "TX Level", -30.0),
    KAV_FLAG(ConnectParams, LoopbackDelay, "LoopbackDelay", true),
    KAV_FIELD(ConnectParams, Connector, "Connector", 1),
    KAV_FIELD(ConnectParams, MaximumLevel, "Maximum Level", 5.0),
    KAV_FIELD(ConnectParams, MaximumTime, "Maximum Time", 10.0),
    KAV_TEXT(ConnectParams, AddressOfDorn, "Address of Dorn", "123456123456"),
    KAV_FIELD(ConnectParams, SupervisionTimeout, "Supervision Timeout", 8000),
    KAV_FIELD(ConnectParams, ConnectionMode, "Connection Testmode/Normal", 0),
    KAV_FIELD(ConnectParams, StartTime, "Start Time", 0).Keep(),  // run state
    KAV_FIELD(ConnectParams, RxSettlingTime, "RX Settling Time", 100),
    KAV_FIELD(ConnectParams, TestCtrlOnPacketChange, "TestCtrl on Packet change", 0),
    KAV_FIELD(ConnectParams, SeqnBehaviour, "SEQN Behaviour", 0),
    KAV_TEXT(ConnectParams, PinCode, "Pin Code", "8731"),
    KAV_FLAG(ConnectParams, CallPassed, "Call Passed", false),
};

// "Call Passed" here is the verdict the report shows; the parameter of the same name is the flag
// that steps 10 to 12 consult.
const kav::Field kMeasFields[] = {
    KAV_FLAG(ConnectMeas, CallPassed, "Call Passed", false),
    KAV_FLAG(ConnectMeas, CallExecuted, "Call Executed", false),
    KAV_TEXT(ConnectMeas, DeviceName, "Device Name", nullptr),
    KAV_FIELD(ConnectMeas, LmpVersion, "LMP Version", 0),
    KAV_FIELD(ConnectMeas, CompanyId, "Company ID", 0),
    KAV_TEXT(ConnectMeas, DeviceVersion, "Device Version", nullptr),
    KAV_TEXT(ConnectMeas, BdAddress, "BD Address", nullptr),
    KAV_TEXT(ConnectMeas, Lap, "LAP", nullptr),
    KAV_TEXT(ConnectMeas, Nap, "NAP", nullptr),
    KAV_TEXT(ConnectMeas, Uap, "UAP", nullptr),
};

// Highest company number with a text of its own. Raising it needs string resources that continue
// the run from IDS_COMPANY_43 without a gap, since the text is found by adding an offset.
constexpr int kLastCompany = 60;
// How long after the inquiry command a tester still in standby is taken to have run its inquiry already: far
// longer than a working tester takes to show one it started.
constexpr double kInquiryStartS = 10.0;
// Apart from 0, the texts lie in three runs of consecutive string IDs, and each branch subtracts
// the first number of its run: 45 gives IDS_COMPANY_43 + 2, and 60 gives IDS_COMPANY_43 + 17.
// Negative numbers and those from 61 up fall through to the unassigned text, so whatever a device
// reports can be printed.
int CompanyStringId(int32_t id) {
  if (id == 0) return IDS_COMPANY_0;
  if (id >= 1 && id <= 12) return IDS_COMPANY_1 + (id - 1);
  if (id >= 13 && id <= 42) return IDS_COMPANY_13 + (id - 13);
  if (id >= 43 && id <= kLastCompany) return IDS_COMPANY_43 + (id - 43);
  return IDS_UNASSIGNED;
}

// Maps the number from the version answer, which is not the version itself: 3 selects the text for
// 2.0.
int LmpStringId(int32_t version) {
  switch (version) {
    case 0: return IDS_LMP_1_0;
    case 1: return IDS_LMP_1_1;
    case 2: return IDS_LMP_1_2;
    case 3: return IDS_LMP_2_0;
    default: return IDS_UNASSIGNED;
  }
}

// Part k of the address answer without the two characters in front of its digits, padded with '0' to `width`.
std::string AddressPart(const kav::StringList& parts, size_t k, size_t width) {
  // Parts are taken by position, and a missing one comes out as zeros: the lone answer "0x1"
  // yields LAP 000001, NAP 0000 and UAP 00.
  const std::string& part = kav::PartAt(parts, k);
  // The length test keeps substr away from an empty or one-character part, where starting at 2
  // would throw std::out_of_range.
  std::string digits = part.size() > 2 ? part.substr(2) : std::string();
  // Pads but does not cut: with width 6 "12AB" becomes "0012AB", while a part with more digits
  // than the width passes whole and lengthens the address.
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// The three texts that go between quotes into tester commands.
bool TextsSendable(const ConnectParams& p) {
  // ConfigureTest applies the same rule when OK is pressed, but a stored block can reach a run
  // without passing through the dialog, so step 0 asks again here.
  return kav::IsSendableText(FieldText(p.DeviceToPage)) && kav::IsSendableText(FieldText(p.AddressOfDorn)) &&
         kav::IsSendableText(FieldText(p.PinCode));
}

// The callbacks that receive a link call Use(link) before they touch Link. Heading, QueueConnector
// and Judge work on Link too, so they may be called only after that.
class myTestItem : public kav::FramedItem<ConnectParams, ConnectMeas, kav::Takes::AttenuationsAndConnector> {
public:
  myTestItem() : FramedItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override;

  // A step that is to be followed by more reaches the bottom, where ItemDone is cleared. A return
  // before that point leaves ItemDone alone, which is how a failed call and the end of the
  // sequence stop the item.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto* p = static_cast<ConnectParams*>(initset);
    SubModuleLink& l = *Link;
    switch (l.StepNumber) {
      case 0:
        // The poll object lives in the item and not in the parameter block, so a wait begun in an
        // earlier run would count against this one if it were not cleared before step 5.
        inquiryPoll_.Reset();
        // Both refusals come before step 1 queues its first command, so a refused item leaves the
        // tester's settings as they were.
        if (!kav::bt::TakeBluetoothGroup(l, ModuleHandle, IDS_WRONG_GROUP, IDS_NOT_INSTALLED)) return true;
        if (!TextsSendable(*p)) {
          kav::StopItemWithMessage(l, ModuleHandle, IDS_UNSENDABLE_TEXT);
          return true;
        }
        break;
      case 1:
        // The flag is saved with the parameters, so a stored block can bring in a 1. Once cleared
        // here, it becomes 1 only through Judge.
        p->CallPassed = 0;
        kav::bt::Queue(l, "CONF:MISC:CCD ON");
        kav::bt::Queue(l, Format("LEV:MAX %3.1f", p->MaximumLevel));
        QueueConnector(*p);
        break;
      case 2:
        // A Country or repetition mode outside its list sends no command, so whatever the tester
        // already had stays in force.
        if (p->Country == 0) kav::bt::Queue(l, "CONF:MSIG:PAG:HSCH EUSA");
        else if (p->Country == 1) kav::bt::Queue(l, "CONF:MSIG:PAG:HSCH FRA");
        if (p->RepetitionMode >= 0 && p->RepetitionMode <= 2)
          kav::bt::Queue(l, Format("CONF:MSIG:PAG:PSRM R%i", p->RepetitionMode));
        kav::bt::Queue(l, Format("CONF:MSIG:TXL %3.1f", p->TxLevel));
        // The time-outs go as the signed numbers the tester was always sent.
        kav::bt::Queue(l, Format("CONF:MSIG:PAG:TOUT %i", static_cast<int>(p->PagingTimeout)));
        // The field is unsigned, so the cast prints a value above 2147483647 as negative,
        // 4294967295 as -1. The default 8000 is unaffected.
        kav::bt::Queue(l, Format("CONF:MSIG:SVT %i", static_cast<int>(p->SupervisionTimeout)));
        kav::bt::Queue(l, "CONF:MSIG:INQ:NOR 1");
        kav::bt::Queue(l, Format("CONF:MSIG:BDAD '%s'", FieldText(p->AddressOfDorn).c_str()));
        break;
      case 3:
        // Goes out with or without an inquiry; only an inquiry run follows it with the PTAR
        // command of step 7.
        kav::bt::Queue(l, Format("CONF:MSIG:PAG:TARG '%s'", FieldText(p->DeviceToPage).c_str()));
        kav::bt::Queue(l, Format("CONF:NETW:TEST:RLS %i", static_cast<int>(p->RxSettlingTime)));
        // The two switches treat odd values differently: any nonzero TestCtrlOnPacketChange means
        // ON, while SeqnBehaviour gives NORM for exactly 1 and TEST for everything else.
        kav::bt::Queue(l, p->TestCtrlOnPacketChange != 0 ? "CONF:NETW:TEST:TCPC ON" : "CONF:NETW:TEST:TCPC OFF");
        kav::bt::Queue(l, p->SeqnBehaviour == 1 ? "CONF:NETW:TEST:SNB NORM" : "CONF:NETW:TEST:SNB TEST");
        kav::bt::Queue(l, Format("CONF:DUT:PINC '%s'", FieldText(p->PinCode).c_str()));
        break;
      case 4:
        // Without an inquiry, steps 4 to 7 queue nothing but are still passed through, which keeps
        // the step numbers fixed for EvaluateResult.
        if (p->InquirySelected != 0) kav::bt::Queue(l, "PROC:SIGN:ACT INQ");
        break;
      case 5:
      case 6:
        // Queued afresh on each repeat of the step, so every poll judges a new answer.
        if (p->InquirySelected != 0) kav::bt::Queue(l, "SIGN:XST?");
        break;
      case 7:
        if (p->InquirySelected != 0) kav::bt::Queue(l, "CONF:SIGN:PTAR BD01");
        break;
      case 8:
        kav::bt::Queue(l, p->ConnectionMode == 1 ? "PROC:SIGN:ACT PAGE" : "PROC:SIGN:ACT TEST");
        // Stamped here and not in step 9, because step 9 repeats with each poll and would restart
        // its own "Maximum Time".
        p->StartTime = kav::TickStamp();
        break;
      case 9:
        kav::bt::Queue(l, "SIGN:XST?");
        break;
      case 10:
      case 11:
      case 12:
        if (p->CallPassed == 0) return true;  // no connection: nothing to read
        kav::bt::Queue(l, l.StepNumber == 10 ? "SINF:NAME?" : l.StepNumber == 11 ? "SINF:VERS?" : "SINFo:BDAD?");
        break;
      default:
        // A demo run gets here as step 13; a connected run on a real tester has already ended in
        // step 12.
        return true;
    }
    l.ItemDone = false;
    return true;
  }

  // A break without PollAgain lets the sequence go to the next step, while PollAgain brings the
  // same step round again after kPollMs. Answers are compared exactly, so "CONN " with a trailing
  // space is just one more state to wait through.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<ConnectParams*>(initset);
    auto* m = static_cast<ConnectMeas*>(measset);
    SubModuleLink& l = *Link;
    const std::string answer = kav::NewestAnswer(l);
    switch (l.StepNumber) {
      case 5:
      case 6:
        // No notice is up and "Maximum Time" is the paging's: the inquiry ends at the silent-wait bound,
        // the connection failed.
        if (p->InquirySelected == 0 || answer == (l.StepNumber == 5 ? "INQ" : "SBY")) break;
        // A tester shows a started inquiry at once. Still in standby well after the command, it has run the
        // inquiry already (it waits for one response only, which a phone ready from a run just stopped gives at
        // once): the wait for its start is over, and step 6 finds it ended.
        if (l.StepNumber == 5 && answer == "SBY") {
          // The limit must be exceeded, not just reached: with the first repeat at tick 1000,
          // standby at 11000 polls again and standby at 11001 goes on to step 6.
          if (inquiryPoll_.Over(l, kInquiryStartS)) break;
          kav::PollAgain(l, kav::bt::kPollMs);
          break;
        }
        // Gets "INQ" in step 6 and, in both steps, unexpected or empty answers, which are waited
        // through in the same way.
        if (inquiryPoll_.Over(l)) {
          Judge(*p, *m, false);
          // Unlike a failed paging, a failed inquiry ends the item on the spot; going on would
          // start the paging of step 8.
          l.ItemDone = true;
        } else {
          kav::PollAgain(l, kav::bt::kPollMs);
        }
        break;
      case 9:
        // The answer is looked at before the clock, so a connection reported late still passes,
        // and either state counts whatever the ConnectionMode. With StartTime 1000 and "Maximum
        // Time" 10.0, tick 11000 polls again and 11001 fails. The failure then moves to step 10,
        // where ExecuteTest sees CallPassed 0 and ends the item.
        if (answer == "CONN" || answer == "TEST") Judge(*p, *m, true);
        else if (kav::WaitOver(p->StartTime, p->MaximumTime)) Judge(*p, *m, false);
        else kav::PollAgain(l, kav::bt::kPollMs);
        break;
      case 10:
        // Keeps a failed run from replacing the MsSubscriberId that an earlier item may have set.
        if (p->CallPassed == 0) break;
        kav::CopyToField(m->DeviceName, kav::WithoutQuotes(answer));
        // Read back from the field and not from the answer, so the run's identity and the report
        // hold the same text.
        l.MsSubscriberId = FieldText(m->DeviceName);
        break;
      case 11:
        if (p->CallPassed == 0) break;
        kav::SplitNewestAnswer(l);
        // The answer "3,10,0x1F3" gives LMP version 3, company 10 and device version "0x1F3"; the
        // short answer "0" gives 0, 0 and an empty text.
        m->LmpVersion = kav::PartInt(l.AnswerParts, 0);
        m->CompanyId = kav::PartInt(l.AnswerParts, 1);
        kav::CopyToField(m->DeviceVersion, kav::PartAt(l.AnswerParts, 2));
        break;
      case 12:
        if (p->CallPassed == 0) break;
        // The answer "0x9E8B33,0x0002,0x5B" is put together as 0002, 5B and 9E8B33, which makes
        // 00025B9E8B33.
        kav::SplitNewestAnswer(l);
        // The answer gives LAP, NAP and UAP; the address reads NAP, UAP, LAP.
        kav::CopyToField(m->BdAddress, AddressPart(l.AnswerParts, 1, 4) + AddressPart(l.AnswerParts, 2, 2) +
                                           AddressPart(l.AnswerParts, 0, 6));
        l.MsSerialNumber = FieldText(m->BdAddress);
        l.ItemDone = true;
        break;
      default:
        break;
    }
    return true;
  }

  // Stands in for the tester's answers from step 9 on. The verdict has to be set there, because
  // ExecuteTest ends the item at step 10 while CallPassed is 0. ItemDone is not set in step 12, so
  // a demo runs one step further than a real call.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<ConnectParams*>(initset);
    auto* m = static_cast<ConnectMeas*>(measset);
    switch (Link->StepNumber) {
      case 9:
        Judge(*p, *m, true);
        break;
      case 10:
        kav::CopyToField(m->DeviceName, "Demo");
        Link->MsSubscriberId = FieldText(m->DeviceName);
        break;
      case 11:
        m->LmpVersion = 1;
        m->CompanyId = 0;
        kav::CopyToField(m->DeviceVersion, "123");
        break;
      case 12:
        kav::CopyToField(m->BdAddress, "1234567890");
        Link->MsSerialNumber = FieldText(m->BdAddress);
        break;
      default:
        break;
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto* p = static_cast<const ConnectParams*>(initset);
    const auto* m = static_cast<const ConnectMeas*>(measset);
    SubModuleLink& l = *Link;
    // Part 0 prints the settings and part 1 the device and the verdict; only part 1 returns true.
    if (part == 0) {
      const std::string hopping = p->Country == 0 ? Text(IDS_EUROPE_USA) : p->Country == 1 ? Text(IDS_FRANCE) : "";
      // The layout is a string resource, so its placeholders must match these arguments in order
      // and type: one text, then four numbers.
      Heading(Format(Text(IDS_MASTER_HEADER).c_str(), hopping.c_str(), p->TxLevel, p->AttenuationIn, p->AttenuationOut,
                     p->MaximumLevel));
      const std::string repetition =
          p->RepetitionMode >= 0 && p->RepetitionMode <= 2 ? Text(IDS_R0 + p->RepetitionMode) : "";
      Heading(Format(Text(IDS_PAGING_HEADER).c_str(), FieldText(p->DeviceToPage).c_str(),
                     Text(p->InquirySelected != 0 ? IDS_DONE : IDS_NOT_DONE).c_str(), repetition.c_str()));
      Heading(Format(Text(IDS_MASTER_ADDRESS).c_str(), FieldText(p->AddressOfDorn).c_str()));
      l.ShowSingleLine();
      return false;
    }
    if (part != 1) return false;
    // The device's identity is read only once the connection stands: a failed setup has none to show.
    if (m->CallExecuted != 0 && m->CallPassed != 0)
      Heading(Format(Text(IDS_DEVICE_HEADER).c_str(), FieldText(m->DeviceName).c_str(),
                     Text(LmpStringId(m->LmpVersion)).c_str(), Text(CompanyStringId(m->CompanyId)).c_str(),
                     FieldText(m->DeviceVersion).c_str(), FieldText(m->BdAddress).c_str()));
    l.ShowTestName(ModuleHandle, IDS_TEST_NAME, nullptr, nullptr);
    // CallExecuted outranks the verdict: a block with CallPassed 1 but CallExecuted 0 is reported
    // as not performed.
    kav::ShowVerdict(l, m->CallPassed != 0, m->CallExecuted);
    l.ShowSingleLine();
    return true;
  }

private:
  std::string Text(int id) const { return LoadString(ModuleHandle, id); }
  void Heading(const std::string& text) { Link->ShowTestSetHeader(text.c_str(), true); }

  void QueueConnector(const ConnectParams& p) {
    // Indexed by the Connector value, so the row order is part of the stored format. Row 2
    // receives on RF4 and sends on RF3, and its loss commands carry the matching numbers, INP4 and
    // OUTP3.
    static const struct {
      const char *input, *output, *lossIn, *lossOut;
    } kConnectors[] = {
        {"INP:STAT RF1", "OUTP:STAT RF1", "SENS:CORR:LOSS:INP1 %3.1f", "SENS:CORR:LOSS:OUTP1 %3.1f"},
        {"INP:STAT RF2", "OUTP:STAT RF2", "SENS:CORR:LOSS:INP2 %3.1f", "SENS:CORR:LOSS:OUTP2 %3.1f"},
        {"INP:STAT RF4", "OUTP:STAT RF3", "SENS:CORR:LOSS:INP4 %3.1f", "SENS:CORR:LOSS:OUTP3 %3.1f"},
    };
    if (p.Connector < 0 || p.Connector > 2) return;  // a connector the tester lacks: none is set
    const auto& c = kConnectors[p.Connector];
    kav::bt::Queue(*Link, c.input);
    kav::bt::Queue(*Link, c.output);
    kav::bt::Queue(*Link, Format(c.lossIn, p.AttenuationIn));
    kav::bt::Queue(*Link, Format(c.lossOut, p.AttenuationOut));
  }

  // Records the result twice: in the parameter block for the later steps, and through
  // RecordVerdict in the measurement block and the run's counters. Each way through a run must
  // call it only once, or the item would be counted twice.
  void Judge(ConnectParams& p, ConnectMeas& m, bool passed) {
    p.CallPassed = passed ? 1 : 0;
    kav::RecordVerdict(*Link, passed, m.CallPassed, m.CallExecuted);
  }

  // Serves the waits of both step 5 and step 6.
  kav::SilentPoll inquiryPoll_;
};

// Builds the child dialog first, because the main one opens it from a button, then runs the main
// dialog on the block. The settings are written back only on OK.
void myTestItem::ConfigureTest(void* initset) {
  namespace dlg = kav::dlg;
  using dlg::DialogSession;

  dlg::DialogModel slave(ModuleHandle, IDD_SLAVE, IDD_SLAVE);
  slave.Group(IDC_STATIC, IDS_SLAVE_FRAME);
  slave.Label(IDC_STATIC, IDS_SEQN);
  // Each choice pairs a text with the value stored for it. The text is either a string ID or,
  // where the ID is 0, the literal beside it, as in the R0 to R2 list below.
  slave.Combo(IDC_SEQN, Bind("SEQN Behaviour"), {{IDS_TESTMODE, {}, 0}, {IDS_NORMAL, {}, 1}});
  slave.Label(IDC_STATIC, IDS_TESTCTRL);
  slave.Combo(IDC_TESTCTRL, Bind("TestCtrl on Packet change"), {{IDS_OFF, {}, 0}, {IDS_ON, {}, 1}});
  slave.Label(IDC_STATIC, IDS_RX_SETTLING);
  slave.UInt(IDC_RX_SETTLING, Bind("RX Settling Time"), 0, 200);
  slave.Button(kav::IDOK, 0, kav::IDOK);

  dlg::DialogModel m(ModuleHandle, IDD_CONFIG, IDD_CONFIG);
  m.Picture(IDC_PICTURE, IDB_PICTURE);
  m.Group(IDC_STATIC, IDS_GROUP_MASTER);
  m.Label(IDC_STATIC, IDS_HOP_SCHEME);
  // The hop scheme control edits Country, the field that step 2 turns into the HSCH command.
  m.Combo(IDC_HOP_SCHEME, Bind("Country"), {{IDS_HOP_EUROPE, {}, 0}, {IDS_HOP_FRANCE, {}, 1}});
  m.Label(IDC_STATIC, IDS_TX_LEVEL);
  m.Double(IDC_TX_LEVEL, Bind("TX Level"));
  m.Label(IDC_STATIC, IDS_PAGE_TO);
  m.UInt(IDC_PAGE_TIMEOUT, Bind("Paging Timeout"), 0, 65535);
  m.Label(IDC_STATIC, IDS_SUPERVISION_TO);
  m.UInt(IDC_SUPERVISION, Bind("Supervision Timeout"));
  m.Label(IDC_STATIC, IDS_REPETITION);
  m.Combo(IDC_REPETITION, Bind("Repition Mode"), {{0, "R0", 0}, {0, "R1", 1}, {0, "R2", 2}});
  m.Label(IDC_STATIC, IDS_MASTER_BDADDR);
  m.Text(IDC_MASTER_ADDRESS, Bind("Address of Dorn"));

  m.Group(IDC_STATIC, IDS_GROUP_RF);
  m.Label(IDC_STATIC, IDS_RF_CONNECTOR);
  m.Radio(IDC_CONNECTOR, Bind("Connector"), {{0, "RF1", 0}, {0, "RF2", 1}, {0, "RF3/4", 2}});
  m.Label(IDC_STATIC, IDS_ATT_IN);
  m.Double(IDC_ATT_IN, Bind("Attenuation In"));
  m.Label(IDC_STATIC, IDS_ATT_OUT);
  m.Double(IDC_ATT_OUT, Bind("Attenuation Out"));
  m.Label(IDC_STATIC, IDS_MAX_LEVEL);
  m.Double(IDC_MAX_LEVEL, Bind("Maximum Level"));

  m.Group(IDC_STATIC, IDS_GROUP_CONNECTION);
  m.Radio(IDC_CONNECTION, Bind("Connection Testmode/Normal"), {{IDS_CONNECT_TESTMODE, {}, 0}, {IDS_CONNECT, {}, 1}});
  const long modeAt = static_cast<long>(offsetof(ConnectParams, ConnectionMode));
  kav::dlg::Control& dut = m.Button(IDC_DUT_CHARACTERISTICS, IDS_DUT_CHARACTERISTICS, 0);
  // Holds slave by reference, which is sound because both models live until RunDialog returns.
  dut.onClick = [&slave](DialogSession& s) { s.RunSubDialog(slave); };
  // Reads the dialog's working copy and not the block, so the button follows the radio choice at
  // once. The type given to WorkingField has to match the field at that offset, here int32_t and
  // for the inquiry flag below uint8_t.
  dut.enabled = [modeAt](const DialogSession& s) { return s.WorkingField<int32_t>(modeAt) == 0; };
  m.Group(IDC_STATIC, 0);
  m.Label(IDC_STATIC, IDS_DEVICE_TO_PAGE);
  const long inquiryAt = static_cast<long>(offsetof(ConnectParams, InquirySelected));
  m.Text(IDC_DEVICE_TO_PAGE, Bind("Device to page")).enabled = [inquiryAt](const DialogSession& s) {
    return s.WorkingField<uint8_t>(inquiryAt) == 0;
  };
  m.Check(IDC_INQUIRY, IDS_INCLUDING_INQUIRY, Bind("Inquiry Selected"));
  m.Label(IDC_STATIC, IDS_PIN_CODE);
  m.Text(IDC_PIN, Bind("Pin Code"));
  m.OkCancel();
  // A text with a quote, ';' or a line break would end its quoted tester command early.
  const kav::ModuleHandle module = ModuleHandle;
  // A refusal keeps the dialog open and names the control at fault; the first bad text in list
  // order is the one reported.
  m.okGuard = [module](const DialogSession& s) -> std::optional<dlg::Refusal> {
    for (int id : {IDC_DEVICE_TO_PAGE, IDC_MASTER_ADDRESS, IDC_PIN})
      if (!kav::IsSendableText(s.GetText(id))) return dlg::Refusal{LoadString(module, IDS_UNSENDABLE_TEXT), id};
    return std::nullopt;
  };
  dlg::RunDialog(m, initset, sizeof(ConnectParams));
}

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, ConnectParams, ConnectMeas)
