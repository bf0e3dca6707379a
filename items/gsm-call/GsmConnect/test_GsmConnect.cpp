// "GSM Call Setup" through the item harness: function groups, the call wait, identities, AT lines, demo, report lines, keys and dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GsmCallCommon.h"
#include "GsmConnectBlocks.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/PathLossRecords.h"

namespace {

using gsmconnect::Meas;
using gsmconnect::Params;
using kav::dlg::DialogSession;
using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Channel;
using kav::test::CommandsIn;
using kav::test::Exchange;
using kav::test::InstallGroups;
using kav::test::Item;
using kav::test::ReportTexts;
using kav::test::SentCommands;
using kav::test::SequenceHarness;
using kav::test::StandIn;
namespace slotid = kav::gsmcall::slotid;

// Function group numbers the tests put into the link's address table. The checks need them to be
// non-zero and different from each other, because 0 stands for "no group in use yet" and each case
// tells by the number which group the item ended in.
constexpr int kGsm900 = 6;
constexpr int kGsm1800 = 8;
constexpr int kWcdma = 20;

// Gives each caller its own block with the item's defaults, so a test changes the fields it is
// about and leaves the others as a new item has them.
Params Defaults() { return kav::test::DefaultsAs<Params>(Item()); }

// Reads a fixed text field without running past it: strnlen stops at size, so a field filled to
// its last byte without a terminator gives exactly size characters.
std::string Str(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// What the tester and the phone answer in a run, and what the script expects of the item.
struct Answers {
  // "SYNC" here makes Script leave out the command that switches the signal on and the polls after
  // it; another state makes it expect both.
  const char* syncAtStart = "SOFF";      // answer of step 2
  // One entry per expected poll. The item repeats its step until it reads SYNC, so the list has to
  // end with that state; the SOFF before it causes one repeat after 200 ms.
  std::vector<const char*> syncPolls = {"SOFF", "SYNC"};
  // The same for the call: ALER keeps the item waiting and CEST ends the wait with a passed call,
  // so CEST comes last.
  std::vector<const char*> callPolls = {"ALER", "CEST"};
  const char* msin = "\"262011234567890\"";
  const char* dialed = "\"\"";
  // Has to agree with Sequence::options: with "J5,J71" the item sends the network support command,
  // with "J5" alone it does not, and the script follows this flag rather than the option text.
  bool gprsOption = true;
};

// Lists the complete exchange in the order the item has to produce it. Fields that the tests vary
// are taken from p, while the others stand as literals of the default block (BCCH channel 30, TCH
// channel 62, PCL 15, levels of -85.0). A test that changes one of those, BcchChannel for example,
// has to extend this function too.
std::vector<Exchange> Script(const Params& p, const Answers& r) {
  // The prefix is the value of kGsm900 written as text, so the script fits runs in that function
  // group and has to follow if the constant changes.
  auto t = [](std::string c, std::string a = "") { return Exchange{Channel::Tester, "6;" + c, a}; };
  auto serial = [](std::string c, std::string a = "") { return Exchange{Channel::AuxSerial, c, a}; };
  std::vector<Exchange> s = {t(p.Autoranging ? "LEV:MODE AUT" : "LEV:MODE PCL"), t("SIGN:STAT?", r.syncAtStart)};
  if (r.gprsOption) s.push_back(t("CONF:NETW:NSUP GSM"));
  for (const char* c : {"CONF:NETW:SMOD:TRAF FRV1", "CONF:NETW:SMOD:BITS PR9", "CONF:RXQ:BITS PR9", "CONF:NETW:IDEN:MCC 1",
                        "CONF:NETW:IDEN:MNC:DIG THR", "CONF:NETW:IDEN:MNC 1", "INP:STAT RF2", "OUTP:STAT RF2",
                        "SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"})
    s.push_back(t(c));
  s.push_back(t(p.MultislotMode == 1 ? "CONF:BSS:CCH:MODE BOTC" : "CONF:BSS:CCH:MODE BATC"));
  for (const char* c : {"CONF:BSS:CCH:CHAN 30", "CONF:BSS:CCH:LEV -85.0", "CONF:BSS:CHAN 62"}) s.push_back(t(c));
  const std::string ts = std::to_string(p.TimeSlot);
  s.push_back(t("CONF:BSS:MSL:MTIM " + ts));
  s.push_back(t("CONFigure:BSSignal:CSWitched:TCH:SSLot:TIMeslot " + ts));
  for (const char* c : {"CONF:BSS:MSL:LMOD IND", "CONF:MSS:MS:PCL 15", "CONF:BSS:LEV:UTIM -85.0"}) s.push_back(t(c));
  s.push_back(t(p.MtcTimeoutActive ? "CONF:NETW:TIM:MTC " + std::to_string(p.MtcTimeout) : "CONF:NETW:TIM:MTC OFF"));
  s.push_back(t(p.SlotMode == 1 ? "CONF:SIGN:SMOD MSL" : "CONF:SIGN:SMOD SSL"));
  // The enable list follows the block, but the eight levels are the defaults written out, and so
  // are the PCLs of the uplink line below. A scripted test may switch slots on or off but not
  // change their levels without an edit here.
  s.push_back(t("CONF:BSS:MSL:SCON:IND " + kav::gsmcall::OnOffList(p.EnableDownlinkSlot) +
                ",0.0,-20.0,-20.0,0.0,-20.0,-20.0,-20.0,-20.0"));
  s.push_back(t("CONF:MSS:MSL:SCON " + kav::gsmcall::OnOffList(p.EnableUplinkSlot) + ",15,15,15,15,15,15,15,15"));
  const std::vector<std::string> lu = {"AT+CFUN=1", "AT+COPS=0", "AT+CREG?"};
  // Decides on two separate places below, because the serial line after location update stands
  // between the switch-on command and the polls, and is sent whether or not the phone was
  // synchronised already.
  const bool synchronised = std::string(r.syncAtStart) == "SYNC";
  if (!synchronised) s.push_back(t("PROC:SIGN:ACT SON;*OPC?", "1"));
  // Of several stored lines just the first is expected, and it is a literal: a test that fills
  // this field has to begin its text with AT+CFUN=1.
  if (Str(p.AtCommandAfterLocationUpdate, 255) != "") s.push_back(serial("AT+CFUN=1", "OK"));
  if (!synchronised)
    for (const char* a : r.syncPolls) s.push_back(t("SIGN:STAT?", a));
  // The queries stand in the order of the item's steps, the first eight being steps 7 to 14. The
  // single step tests below use the same numbers, for example 9 for the MSIN and 13 for the SVN.
  for (auto [c, a] : std::vector<std::pair<const char*, const char*>>{
           {"MSS:IMSI:MCC?", "262"}, {"MSS:IMSI:MNC?", "1"}, {"MSS:IMSI:MSIN?", r.msin}, {"MSS:IMEI:FAC?", "78"},
           {"MSS:IMEI:TAC?", "123456"}, {"MSS:IMEI:SNR?", "123456"}, {"MSS:IMEI:SVN?", "5"},
           {"MSS:REV?", "\"PH2P\""}, {"MSS:TRAF?", "FRV1"}, {"MSS:POW:CLAS?", "4"}})
    s.push_back(t(c, a));
  const std::string number = Str(p.DialedNumberReference, 40);
  // The call procedure selects how the call starts. Procedure 0 adds no command, since the phone
  // dials by itself and the item goes straight to polling. For procedure 3 the two AT lines are
  // literals, so the block's AtCommand has to hold these two.
  switch (p.CallProcedure) {
    case 1: s.push_back(t("PROC:SIGN:ACT MTC;*OPC?", "1")); break;
    case 2: s.push_back(serial("ATD " + number + ";", "OK")); break;
    case 3:
      s.push_back(serial("AT+CBST=7,0,1", "OK"));
      s.push_back(serial("AT+CRLP=61", "OK"));
      s.push_back(serial("ATD" + number));  // no answer awaited
      break;
    default: break;
  }
  for (const char* a : r.callPolls) s.push_back(t("SIGN:STAT?", a));
  s.push_back(t("MSS:DNUM?", r.dialed));
  return s;
}

// One item after a stand-in for "Basic Initializing" (the tester's function groups, the one in use
// and its options), run against a script.
struct Sequence {
  explicit Sequence(const Params& p, int current = 0) : current(current) {
    h.Add(&init, nullptr, {});
    index = h.Add(Item(), BytesOf(p));
  }
  // Copies the block out of the harness as it stands now. Results of a run are seen only in a copy
  // taken after Run, and changing the copy does not reach the item.
  Params P() { return BlockAs<Params>(h.Params(index)); }
  Meas M() { return BlockAs<Meas>(h.Meas(index)); }
  int current;
  const char* options = "J5,J71";
  // Captures this and reads current and options through it, so a Sequence has to stay where it was
  // built: a copied or moved one would still point to the old object.
  StandIn init{"Basic Initializing", [this](SubModuleLink& l) {
                 InstallGroups(l, {{SecAddrGSM900Sig, kGsm900}, {SecAddrGSM1800Sig, kGsm1800}, {SecAddrWCDMASig, kWcdma}},
                               current);
                 l.TesterOptions = options;
               }};
  // The order of these members matters. The harness is given the address of init, so init is
  // declared earlier and destroyed later, and the notice recorder takes the harness's port, so it
  // has to come after h.
  SequenceHarness h;
  kav::test::NoticeRecorder notices{h.Port()};
  int index = 0;
};

TEST(GsmConnect, NameSizesAndDefaults) {
  EXPECT_EQ(Item().Name(), "GSM Call Setup");
  // The item's name is the same in both languages. The language is a setting outside this test, so
  // it is put back to English before the other texts are compared.
  kav::SetLanguage(kav::LangGerman);
  EXPECT_EQ(Item().Name(), "GSM Call Setup");
  kav::SetLanguage(kav::LangEnglish);
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 2640);
  std::vector<uint8_t> bytes = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetMeasDataSize(bytes.data()), 196);
  const Params p = Defaults();
  EXPECT_EQ(p.Network, 2);
  EXPECT_EQ(p.BcchChannel, 30u);
  EXPECT_EQ(p.TchChannel, 62u);
  EXPECT_EQ(p.CallProcedure, 1u);
  EXPECT_EQ(p.Connector, 1);
  EXPECT_EQ(p.BitStream, 2);
  EXPECT_EQ(p.MaximumTime, 35.0);
  EXPECT_EQ(p.MtcTimeout, 30u);
  EXPECT_TRUE(p.MtcTimeoutActive && p.MncDigitsMode && p.IncludingCheckDigit);
  EXPECT_EQ(Str(p.AtCommand, 2048), "AT?");
  EXPECT_EQ(Str(p.Description, 40), "Enter your description here");
  EXPECT_EQ(kav::gsmcall::OnOffList(p.EnableDownlinkSlot), "OFF,OFF,OFF,ON,OFF,OFF,OFF,OFF");
  EXPECT_EQ(p.DownlinkLevelSlot[1], -20.0);
  EXPECT_EQ(p.PclUplinkSlot[7], 15u);
  // The raw layout where a file keeps it.
  EXPECT_EQ(bytes[2628], 30);
  // Offset 2639 is MtcTimeoutActive, the last byte of the block, and 2628 above is the lowest byte
  // of MtcTimeout, which holds 30 on a little-endian machine. Reading raw offsets catches a moved
  // field even when the struct and the field table agree with each other.
  EXPECT_EQ(bytes[2639], 1);
  // The downlink flags start at offset 116, so slot 3, the one slot a new item enables, is byte
  // 119.
  EXPECT_EQ(bytes[116 + 3], 1);

  // Defaults leave the run's results and the reserved bytes alone.
  std::vector<uint8_t> dirty(2640, 0xAB);
  // The block is filled with 0xAB beforehand, a value the defaults do not write to the bytes
  // looked at here, so each byte that still holds it was left alone.
  Item().Item()->LoadDefaults(dirty.data());
  EXPECT_EQ(dirty[2370], 0xAB) << "Call Passed";
  // These eight bytes are CallStartingTime, a double at offset 2360, whose row is marked Keep like
  // that of Call Passed.
  EXPECT_EQ(std::vector<uint8_t>(dirty.begin() + 2360, dirty.begin() + 2368), std::vector<uint8_t>(8, 0xAB));
  EXPECT_EQ(dirty[20], 0xAB);
  EXPECT_EQ(dirty[2293], 0xAB);
  // This flag is run state too, but its row has no Keep, so loading the defaults clears it.
  EXPECT_EQ(dirty[2369], 0) << "Synchronization Flag";

  // A description still holding the default text counts as none: the item answers with a null
  // pointer, and a caller has to allow for that.
  EXPECT_EQ(Item().Item()->GetDescription(bytes.data()), nullptr);
  Params own = p;
  // All 40 bytes are used, so there is no room for a terminator in the field. The item still has
  // to return a terminated text of exactly 40 characters, without reading on into the reserved
  // bytes behind it.
  std::memset(own.Description, 'D', sizeof own.Description);  // a full field without terminator
  EXPECT_STREQ(Item().Item()->GetDescription(&own), std::string(40, 'D').c_str());
}

// The flags tell which values of the common block are valid: bit 0 the attenuation and bit 1 the
// connector. With flags 2 the attenuation stays at the default 0.0 although the block offers 2.5,
// and the connector changes from 1 to 0; with 3 both are taken.
TEST(GsmConnect, CommonSettingsTakeWhatIsValid) {
  struct Case {
    int32_t flags;
    double in;
    int32_t connector;
  } cases[] = {{0, 0.0, 1}, {1, 2.5, 1}, {2, 0.0, 0}, {3, 2.5, 0}};
  for (const Case& c : cases) {
    Params p = Defaults();
    CommonSettingsBlock block{2.5, 3.5, 0, c.flags};
    Item().Item()->CommonSettings(&p, &block);
    EXPECT_EQ(p.AttenuationIn, c.in) << c.flags;
    EXPECT_EQ(p.Connector, c.connector) << c.flags;
  }
}

TEST(GsmConnect, StoresItsKeysInOrder) {
  TestItems* item = Item().Item();
  SubModuleLink link;
  Params p = Defaults();
  link.ClearParams();
  item->SaveParameter(&link, &p);
  // 13 single fields, 4 slot fields of 8 keys each and 24 single fields make 69 keys, the same sum
  // the static_assert beside the field table checks.
  ASSERT_EQ(link.ParamTags.size(), 69u);
  EXPECT_EQ(link.ParamTags[0], "Network");
  EXPECT_EQ(link.ParamTags[13], "Enable_Downlink_Slot_0");
  // The slot keys take the indices 13 to 44. The uplink PCLs are the last of the four groups, from
  // 37 to 44, so slot 7 closes them.
  EXPECT_EQ(link.ParamTags[44], "PCL_Uplink_Slot_7");
  // The stored order is the order of the table rows and not of the offsets: MTC Timeout Active has
  // the highest offset of these six but stands second. Sorting the table by offset would change
  // the files.
  EXPECT_EQ(std::vector<std::string>(link.ParamTags.end() - 6, link.ParamTags.end()),
            (std::vector<std::string>{"MTC_Timeout", "MTC_Timeout_Active", "Delay_before_Call", "Autoranging",
                                      "Skip_Positioning_Dialog", "MNC_Digits_Mode"}));
  EXPECT_EQ(link.ParamValues[2], "-85.000000");
  Params back{};
  item->LoadParameter(&link, &back);
  // Compares the first 20 bytes, from Network to TchChannel, and stops before the reserved bytes:
  // these have no key, so they do not travel through the file.
  EXPECT_EQ(std::memcmp(&back, &p, offsetof(Params, reserved20)), 0);
  EXPECT_EQ(back.MaximumTime, 35.0);
  EXPECT_EQ(Str(back.AtCommand, 2048), "AT?");
  EXPECT_EQ(std::memcmp(back.PclUplinkSlot, p.PclUplinkSlot, sizeof p.PclUplinkSlot), 0);

  Meas m{};
  m.DialedNumberPassed = true;
  link.ClearParams();
  item->SaveMeasdata(&link, &p, &m);
  // The tag texts, down to the spelling of "Comparision", are what the stored files contain. A
  // changed letter here means a changed key in the files.
  EXPECT_EQ(link.ParamTags,
            (kav::StringList{"Dialed_Number", "Call_Executed", "MCC", "MNC", "MSIN", "FAC", "TAC", "SNR", "SVN",
                             "Revision", "Traffic_Mode", "Power_Class", "Dialed_Number_Comparision_Passed",
                             "Dialed_Number_Comparision_Executed"}));
}

// Step 0 against the function group in use and the band's group.
TEST(GsmConnect, FunctionGroupCheck) {
  struct Case {
    const char* what;
    int current;
    int32_t network;
    const char* message;  // empty: the item goes on
    // The group in use after the run. It shows whether step 0 switched the group, as from GSM 1800
    // to GSM 900, or left it as it was, as when it refuses the WCDMA group.
    int currentAfter;
  } cases[] = {
      {"after the initialisation", 0, 2, "", kGsm900},
      {"own group", kGsm900, 2, "", kGsm900},
      {"another GSM group", kGsm1800, 2, "", kGsm900},
      {"foreign group", kWcdma, 2, "This testItem does not support the current instrument state!", kWcdma},
      {"entry -1: not installed", 0, 4, "This testitem requires an option, which was not installed on the Dorn!", 0},
      {"band outside 0-4 changes nothing", kGsm1800, 7, "", kGsm1800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Params p = Defaults();
    p.Network = c.network;
    Sequence s(p, c.current);
    // The result of Run is not checked, because no script is set here and the cases look only at
    // what step 0 did.
    s.h.Run();
    const auto& step0 = s.h.Steps()[1];
    EXPECT_EQ(step0.stepNumber, 0);
    EXPECT_TRUE(step0.commands.empty());
    EXPECT_EQ(s.h.Link().CurrentSecAddress, c.currentAfter);
    const auto log = s.h.Dialogs().Log();
    if (std::string(c.message).empty()) {
      EXPECT_FALSE(step0.itemDone);
      EXPECT_TRUE(log.empty());
      ASSERT_GE(s.h.Steps().size(), 3u) << "step 1 follows";
    } else {
      EXPECT_TRUE(step0.itemDone);
      EXPECT_EQ(step0.stepResult, StepToTestEnd);
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].text, c.message);
      EXPECT_EQ(log[0].type, unsigned(kav::MB_OK));
      EXPECT_EQ(s.h.Steps().size(), 2u);
    }
  }
}

// The whole call to the phone, command by command, with its notices and waits.
TEST(GsmConnect, CallToTheMobile) {
  Params p = Defaults();
  p.DelayBeforeCall = 1500;
  Sequence s(p);
  const Answers run;
  const std::vector<Exchange> script = Script(p, run);
  s.h.Expect(script);
  // The text after << is evaluated only when the assertion fails, so front() is not called on the
  // empty error list of a good run.
  ASSERT_TRUE(s.h.Run()) << s.h.Errors().front();
  EXPECT_EQ(SentCommands(s.h, "GSM Call Setup", Channel::Tester), CommandsIn(script));
  // Step 31, the dialled number, is the last: the item ends at the step after it.
  const std::vector<int> steps = kav::test::StepNumbers(s.h, s.index);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back(), 32);

  const Meas m = s.M();
  EXPECT_TRUE(m.CallExecuted);
  EXPECT_TRUE(s.P().CallPassed);
  EXPECT_TRUE(s.P().GprsOptionAvailable);
  EXPECT_EQ(m.Mcc, 262u);
  EXPECT_EQ(m.Mnc, 1u);
  EXPECT_EQ(Str(m.Msin, 40), "262011234567890") << "quotes removed";
  EXPECT_EQ(Str(m.Revision, 40), "\"PH2P\"") << "the revision keeps its quotes";
  EXPECT_EQ(Str(m.TrafficMode, 40), "FRV1");
  EXPECT_EQ(m.PowerClass, 4u);
  EXPECT_FALSE(m.DialedNumberExecuted) << "a call to the phone compares no number";
  // The MNC is answered as "1" and published with two digits as "01", between the three-digit MCC
  // and the MSIN without its quotes.
  EXPECT_EQ(s.h.Link().MsSubscriberId, "262-01-262011234567890");
  // Built from TAC 123456 and FAC 78, the SNR 123456 and the check digit 8. The software version 5
  // is missing because its switch is off by default.
  EXPECT_EQ(s.h.Link().MsSerialNumber, "12345678-123456-8");
  EXPECT_EQ(s.h.Link().PassedCount, 1);
  EXPECT_EQ(s.h.Link().FailedCount, 0);

  // The waits: the poll of the synchronisation and of the call every 200 ms, then the delay.
  std::vector<std::pair<int, int>> waits;
  for (const auto& step : s.h.Steps())
    if (step.itemName == "GSM Call Setup" && step.stepDelay != 0) waits.push_back({step.stepNumber, step.stepDelay});
  // Three waits come from two polls and one setting: SOFF repeats step 6 after 200 ms, SYNC ends
  // it with the configured 1500 ms, and ALER repeats step 30 after 200 ms. The final CEST adds no
  // wait.
  EXPECT_EQ(waits, (std::vector<std::pair<int, int>>{{6, 200}, {6, 1500}, {30, 200}}));

  // Notices: switch off and on, hidden at SYNC; answer the call (again at each poll), hidden at CEST.
  EXPECT_EQ(s.notices.events, (std::vector<int>{1, -1, 3, 3, -1}));
}

TEST(GsmConnect, ASynchronisedPhoneIsNotAskedToSwitchOffAndOn) {
  Params p = Defaults();
  Sequence s(p);
  Answers run;
  run.syncAtStart = "SYNC";
  run.gprsOption = false;
  // Without J71 the item has to clear GprsOptionAvailable and skip the network support command,
  // which is why gprsOption is switched off in the expected answers as well.
  s.options = "J5";
  s.h.Expect(Script(p, run));
  ASSERT_TRUE(s.h.Run()) << s.h.Errors().front();
  EXPECT_FALSE(s.P().GprsOptionAvailable);
  EXPECT_EQ(std::count(s.notices.events.begin(), s.notices.events.end(), 1), 0)
      << "no notice to switch the phone off and on";
}

// Drives single steps of the item as the sequencer does, on a clock of the test's own.
struct Steps {
  // The link starts with the GSM 900 group known and in use, as if step 0 had run, so a test can
  // enter the item at a later step directly.
  Steps() {
    link.SecAddressTable[SecAddrGSM900Sig] = kGsm900;
    link.CurrentSecAddress = kGsm900;
  }
  void Exec(int step) {
    link.StepNumber = step;
    // Preset to true, so a step that wants the item to go on has to clear it. The test of refused
    // numbers reads this flag to tell a stopped item from a running one.
    link.ItemDone = true;
    link.StepResult = 0;
    link.StepDelay = 0;
    link.TransferFlags = 0;
    // The two command lists are emptied before each step, so after Exec they hold what this one
    // step sent and nothing of an earlier one.
    link.TesterCommands.clear();
    link.AuxSerialCommands.clear();
    Item().Item()->ExecuteTest(&link, &p);
  }
  // Evaluates one step with one more answer. The answers pile up from call to call and the count
  // follows the list; the item takes the newest, so Eval(8, "2") after Eval(7, "1") reads 2 as the
  // MNC.
  void Eval(int step, const std::string& answer) {
    link.StepNumber = step;
    link.StepResult = 0;
    link.StepDelay = 0;
    link.TesterAnswers.push_back(answer);
    link.TesterAnswerCount = static_cast<int32_t>(link.TesterAnswers.size());
    Item().Item()->EvaluateResult(&link, &p, &m);
  }
  SequenceHarness h;  // the port and the dialog host
  // A reference into the harness, so h has to be declared before it. The blocks p and m below keep
  // their contents between steps, which lets one step use what an earlier one stored.
  SubModuleLink& link = h.Link();
  Params p = Defaults();
  Meas m{};
};

// The wait of step 30 against "Maximum Time": at the limit it goes on, 1 ms over it fails,
// also when the tick count wraps in between.
TEST(GsmConnect, TheCallWaitEndsOneMillisecondAfterTheLimit) {
  struct Case {
    const char* what;
    uint32_t start;
    bool active;
  } cases[] = {
      {"plain", 1000, true},
      {"across the wrap", 0xFFFFF000u, true},
      {"timer off: no limit", 1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Steps s;
    s.p.MtcTimeoutActive = c.active;
    // The clock hands out these times one after another: one to step 19 and one to each evaluation
    // of step 30. The default limit of 35 s is met at 35000 ms and passed at 35001. In the wrap
    // case the start lies 4096 ms before the 32-bit count runs over, so the limit falls at count
    // 30904, and only an unsigned 32-bit difference gives the right elapsed time.
    kav::test::ScriptedClock clock({c.start, c.start + 35000u, c.start + 35001u, c.start + 3600000u});
    s.Exec(19);
    // Step 19 stores the start in a double, which holds each 32-bit tick count exactly, so no
    // millisecond is lost in the parameter block.
    EXPECT_EQ(s.p.CallStartingTime, static_cast<double>(c.start));
    s.Exec(30);
    s.Eval(30, "ALER");  // at the limit
    EXPECT_EQ(s.link.StepResult, StepRepeat);
    EXPECT_EQ(s.link.StepDelay, 200);
    s.Eval(30, "ALER");  // 1 ms over
    if (c.active) {
      // Result 0 ends the repeating. The call counts as executed but not passed, with one failed
      // result, so the report can tell a timeout from a call that was never tried.
      EXPECT_EQ(s.link.StepResult, 0);
      EXPECT_TRUE(s.m.CallExecuted);
      EXPECT_FALSE(s.p.CallPassed);
      EXPECT_EQ(s.link.FailedCount, 1);
    } else {
      EXPECT_EQ(s.link.StepResult, StepRepeat);
      // With the timer off neither the limit nor a whole hour ends the wait; the item keeps
      // repeating until the phone reaches CEST, and then the call passes.
      s.Eval(30, "ALER");  // an hour later
      EXPECT_EQ(s.link.StepResult, StepRepeat);
      s.Eval(30, "CEST");
      EXPECT_TRUE(s.p.CallPassed);
      EXPECT_EQ(s.link.PassedCount, 1);
      EXPECT_EQ(s.link.FailedCount, 0);
    }
  }
}

TEST(GsmConnect, AnEmptyAnswerListReadsAsAnEmptyAnswer) {
  Steps s;
  s.link.StepNumber = 7;
  s.link.TesterAnswers.clear();
  s.link.TesterAnswerCount = 0;
  // Called directly and not through Eval, because Eval would add an answer and correct the count.
  Item().Item()->EvaluateResult(&s.link, &s.p, &s.m);
  EXPECT_EQ(s.m.Mcc, 0u);
  s.link.TesterAnswerCount = 5;  // a count that does not match the list
  s.link.StepNumber = 14;
  // The count claims five answers while the list is empty. The item has to go by the list itself,
  // or it would read beyond its end.
  Item().Item()->EvaluateResult(&s.link, &s.p, &s.m);
  EXPECT_EQ(Str(s.m.Revision, 40), "");
}

// The IMEI check digits 8 and 2 in the four serial forms, from the identity steps.
TEST(GsmConnect, SerialNumberFromTheIdentitySteps) {
  struct Case {
    const char* snr;
    const char* svn;
    bool cd, withSvn;
    const char* serial;
  } cases[] = {
      {"123456", "5", true, false, "12345678-123456-8"},   {"123456", "5", true, true, "12345678-123456-8-05"},
      {"123456", "5", false, true, "12345678-123456-05"},  {"123456", "5", false, false, "12345678-123456"},
      {"0", "0", true, false, "12345678-000000-2"},        {"0", "0", true, true, "12345678-000000-2-00"},
      {"0", "0", false, true, "12345678-000000-00"},       {"0", "0", false, false, "12345678-000000"},
  };
  // The check digit follows the Luhn rule over TAC, FAC and SNR. For 12345678 123456, the doubled
  // even places give 37 and the odd places 25, together 62, so 8 completes it to 70. With SNR
  // 000000 the sum is 38 and the digit 2. The software version does not enter the sum.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    Steps s;
    s.p.IncludingCheckDigit = c.cd;
    s.p.IncludingSoftwareVersion = c.withSvn;
    s.Eval(7, "1");
    s.Eval(8, "2");
    // The subscriber identity goes out with this step, as soon as MCC, MNC and MSIN are known,
    // with the first two filled up by zeros to 001 and 02.
    s.Eval(9, "\"1000000095\"");
    EXPECT_EQ(s.link.MsSubscriberId, "001-02-1000000095") << "published with the MSIN";
    // Overwrites the published value, so a second publication by one of the steps 10 to 13 would
    // show.
    s.link.MsSubscriberId = "marker";
    // The FAC is read before the TAC, but the serial number starts with the TAC: 78 and then
    // 123456 become 12345678. An SNR of 0 is filled up to six digits and an SVN of 5 to two.
    s.Eval(10, "78");
    s.Eval(11, "123456");
    s.Eval(12, c.snr);
    s.Eval(13, c.svn);
    EXPECT_EQ(s.link.MsSerialNumber, c.serial);
    EXPECT_EQ(s.link.MsSubscriberId, "marker") << "step 13 publishes only the serial number";
  }
}

// The phone database by TAC (mode 1) is asked once the IMEI is known, by shortcut (mode 2) while the network is
// configured; "Skip Positioning Dialog" asks it quietly, else with the positioning dialog.
TEST(GsmConnect, ThePhoneIsLookedUpByItsTacInModeOneAndByShortcutInModeTwo) {
  struct Case {
    int mode;
    bool skipPositioning;
    int atStep;  // -1: no lookup
  } cases[] = {{0, true, -1}, {0, false, -1}, {1, true, 13}, {1, false, 13}, {2, true, 3}, {2, false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.skipPositioning ? ", quiet" : ", with the dialog"));
    Steps s;
    s.h.SetAttenuationMode(c.mode);
    s.p.SkipPositioningDialog = c.skipPositioning;
    std::vector<std::pair<int, unsigned>> lookups;  // step, message
    // Takes the phone database messages out of the port's log and notes them under the given step.
    // Clearing the log afterwards is what ties a message to one step; without it the same lookup
    // would be counted again at the next call.
    auto collect = [&](int step) {
      for (const auto& r : s.h.Port().Log()) {
        if (r.message != kav::UM_APPLY_PHONE_ENTRY_QUIET && r.message != kav::UM_APPLY_PHONE_ENTRY) continue;
        lookups.push_back({step, r.message});
        if (c.mode == 1) {
          // TAC 123456 followed by the two digits of FAC 78, that is 123456 * 100 + 78.
          EXPECT_EQ(r.wParam, 12345678u) << "the TAC and FAC as one number";
        }
      }
      s.h.Port().ClearLog();
    };
    // Drops whatever the preparation left in the log, so the first collect sees the messages of
    // step 3 alone.
    s.h.Port().ClearLog();
    s.Exec(3);
    collect(3);
    s.Eval(10, "78");
    s.Eval(11, "123456");
    s.Eval(12, "1");
    // Collects once before step 13, so a lookup sent too early, with the FAC, TAC or SNR, would be
    // listed under 12 and fail the comparison.
    collect(12);
    s.Eval(13, "0");
    collect(13);
    const unsigned message = c.skipPositioning ? kav::UM_APPLY_PHONE_ENTRY_QUIET : kav::UM_APPLY_PHONE_ENTRY;
    std::vector<std::pair<int, unsigned>> expected;
    if (c.atStep >= 0) expected.push_back({c.atStep, message});
    EXPECT_EQ(lookups, expected);
  }
}

// AT lines on the auxiliary serial port: the first line after location update, a voice call
// dialled by "ATD %s;", a data call's lines and "ATD%s" without an awaited answer.
TEST(GsmConnect, AtLinesOnTheAuxiliarySerialPort) {
  struct Case {
    uint32_t procedure;
    const char* atCommand;
    bool mtcTimer;
  } cases[] = {{2, "AT?", true}, {3, "AT+CBST=7,0,1\r\n\r\nAT+CRLP=61\r\n", true}, {2, "AT?", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.procedure << (c.mtcTimer ? " with" : " without") << " the MTC timer");
    Params p = Defaults();
    p.CallProcedure = c.procedure;
    p.MtcTimeoutActive = c.mtcTimer;
    kav::CopyToField(p.DialedNumberReference, "0123456789");
    kav::CopyToField(p.AtCommand, c.atCommand);
    // Holds three lines with mixed line ends, of which the run sends the first. The other two have
    // to stay out of the serial commands compared below.
    kav::CopyToField(p.AtCommandAfterLocationUpdate, "AT+CFUN=1\nAT+COPS=0\r\nAT+CREG?");
    Sequence s(p);
    s.h.Expect(Script(p, Answers{}));
    ASSERT_TRUE(s.h.Run()) << s.h.Errors().front();
    std::vector<std::string> serial;
    // Holds the numbers of the steps that used the serial port, to be compared with the fixed
    // steps for the location update line, the AT lines and the dialling.
    std::vector<int> flags;
    for (const auto& step : s.h.Steps()) {
      if (step.channel != Channel::AuxSerial) continue;
      serial.insert(serial.end(), step.commands.begin(), step.commands.end());
      flags.push_back(step.stepNumber);
    }
    if (c.procedure == 2) {
      EXPECT_EQ(serial, (std::vector<std::string>{"AT+CFUN=1", "ATD 0123456789;"}));
      EXPECT_EQ(flags, (std::vector<int>{5, 19}));
    } else {
      // The stored text has a blank line between its two commands and a line end after the second.
      // Neither produces a command, and the carriage returns are gone.
      EXPECT_EQ(serial, (std::vector<std::string>{"AT+CFUN=1", "AT+CBST=7,0,1", "AT+CRLP=61", "ATD0123456789"}));
      // A data call sends one AT line per step from step 19 on and dials at step 29, so two lines
      // use 19 and 20 and the steps between 20 and 29 send nothing.
      EXPECT_EQ(flags, (std::vector<int>{5, 19, 20, 29}));
      EXPECT_EQ(s.h.Link().AuxSerialAnswers.size(), 0u) << "cleared when the item ended";
    }
  }
  // "ATD%s" is sent with TransferFlags 1: no answer is awaited.
  Steps s;
  s.p.CallProcedure = 3;
  kav::CopyToField(s.p.DialedNumberReference, "555");
  s.Exec(29);
  EXPECT_EQ(s.link.AuxSerialCommands, kav::StringList{"ATD555"});
  EXPECT_EQ(s.link.TransferFlags, TransferNoAnswer);
  // A step with no AT line left for it sends nothing and asks for no special transfer. The default
  // text has the single line "AT?", which is used up long before step 28.
  s.Exec(28);
  EXPECT_TRUE(s.link.AuxSerialCommands.empty());
  EXPECT_EQ(s.link.TransferFlags, 0);
}

// A number from a file that would change the AT command line ends the item before anything is sent.
TEST(GsmConnect, ANumberThatWouldBreakTheAtCommandEndsTheItem) {
  struct Case {
    uint32_t procedure;
    const char* number;
    bool stops;
  } cases[] = {
      {2, "123\";ATH", true}, {3, "12;3", true}, {2, "12\r\nATH", true}, {3, "+49 (89) 123-45", false},
      {1, "12;3", false},  // a call to the phone never dials it
      {0, "\"12\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    Params p = Defaults();
    p.CallProcedure = c.procedure;
    kav::CopyToField(p.DialedNumberReference, c.number);
    Steps s;
    s.p = p;
    // Undoes the group set by the constructor. When the number is refused the address still has to
    // be 0 at the end, which shows that the check comes before the group is switched.
    s.link.CurrentSecAddress = 0;
    s.Exec(0);
    // Procedures 2 and 3 put the number into an AT command, so the quote, the semicolon and the
    // line break stop them. Procedures 0 and 1 do not dial by AT command and go on with the same
    // characters.
    EXPECT_EQ(s.link.ItemDone, c.stops);
    EXPECT_TRUE(s.link.TesterCommands.empty() && s.link.AuxSerialCommands.empty());
    const auto log = s.h.Dialogs().Log();
    if (c.stops) {
      EXPECT_EQ(s.link.StepResult, StepToTestEnd);
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].text, "The number to dial must not contain quotes, semicolons or line breaks!");
      EXPECT_EQ(s.link.CurrentSecAddress, 0);
    } else {
      EXPECT_TRUE(log.empty());
    }
  }
}

TEST(GsmConnect, DialledNumberVerdict) {
  struct Case {
    uint32_t procedure;
    const char* reference;
    const char* answer;
    bool executed, passed;
    int passedCount, failedCount;
  } cases[] = {
      {0, "0123", "\"0123\"", true, true, 1, 0},
      {0, "0123", "\"0124\"", true, false, 0, 1},
      {0, "", "\"0123\"", false, false, 0, 0},
      {1, "0123", "\"0123\"", false, false, 0, 0},  // read and stored, not compared
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.procedure) + " " + c.reference + " " + c.answer);
    Steps s;
    s.p.CallProcedure = c.procedure;
    kav::CopyToField(s.p.DialedNumberReference, c.reference);
    // Step 31 stores the number in each case but compares it only for a call from the phone with a
    // reference number. Without a comparison neither counter moves, so an empty reference is no
    // failure.
    s.Eval(31, c.answer);
    // Cuts the quotes off the answer: of "0123" with quotes, the four characters from index 1
    // remain.
    EXPECT_EQ(Str(s.m.DialedNumber, 40), std::string(c.answer).substr(1, 4));
    EXPECT_EQ(s.m.DialedNumberExecuted, c.executed);
    EXPECT_EQ(s.m.DialedNumberPassed, c.passed);
    EXPECT_EQ(s.link.PassedCount, c.passedCount);
    EXPECT_EQ(s.link.FailedCount, c.failedCount);
  }
}

TEST(GsmConnect, DemoRun) {
  struct Case {
    uint32_t procedure;
    const char* reference;
    bool compared;
  } cases[] = {{1, "", false}, {0, "0123", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procedure);
    Params p = Defaults();
    p.CallProcedure = c.procedure;
    kav::CopyToField(p.DialedNumberReference, c.reference);
    Sequence s(p);
    // A demo run makes up its answers, so no script is set; the identities checked below are the
    // demo's fixed ones.
    s.h.SetDemo(true);
    ASSERT_TRUE(s.h.Run());
    // The call and the number comparison both pass in the second case, but the run still adds just
    // one passed result.
    EXPECT_EQ(s.h.Link().PassedCount, 1) << "one passed result per run";
    EXPECT_EQ(s.h.Link().FailedCount, 0);
    EXPECT_EQ(s.h.Link().NanCount, 0);
    EXPECT_EQ(s.h.Link().MsSubscriberId, "000-00-1000000095");
    EXPECT_EQ(s.h.Link().MsSerialNumber, "12345678-123456-8");
    const Meas m = s.M();
    EXPECT_EQ(Str(m.Revision, 40), "PH2P");
    EXPECT_EQ(m.PowerClass, 4u);
    // The demo reports the reference itself as the dialled number, so the comparison, where there
    // is one, passes.
    EXPECT_EQ(Str(m.DialedNumber, 40), c.reference);
    EXPECT_EQ(m.DialedNumberPassed, c.compared);
    EXPECT_EQ(m.DialedNumberExecuted, c.compared);
    EXPECT_TRUE(s.P().CallPassed);
  }
}

TEST(GsmConnect, ReportLines) {
  struct Case {
    const char* what;
    std::function<void(Params&)> setup;
    bool demo;
    std::vector<std::string> texts;
  };
  // The report pads MCC and MNC with blanks to three and two places, unlike the published
  // subscriber identity, which fills them with zeros. The blanks after "IMSI:" are therefore part
  // of the expected text.
  const std::string identity =
      "IMSI:   0. 0.1000000095,Serial: 12345678-123456-8, Revision: PH2P, Number: , Traffic: FRV1, Power Class: 4";
  const std::vector<Case> cases = {
      {"single slot, not run", nullptr, false,
       {"Network: GSM 900, BCCH Channel/Level: 30/-85.0 dBm, TCH Channel: 62, TCH Level (dBm): -85.0, Support GSM, PCL: 15",
        "(Main) Timeslot: 3, Attenuation (In/Out): 0.0/0.0 dB, Slot Mode: Single Slot, Bitstream: PR9, AuxTX: Off",
        "Traffic Mode: Full Rate V1", "Call to Mobile:", "not performed"}},
      {"multislot after a demo run",
       [](Params& p) {
         // Multislot changes the layout: the PCL leaves the first line, the TCH level is called
         // the reference level, and a downlink and an uplink line are added.
         p.SlotMode = 1;
         p.UseAuxTx = true;
         p.EnableDownlinkSlot[4] = true;
         // Uplink slot 4 stays switched off, yet its PCL of 5 appears in the line: the report
         // lists the values of all eight slots whether they are enabled or not.
         p.PclUplinkSlot[4] = 5;
       },
       true,
       {"Network: GSM 900, BCCH Channel/Level: 30/-85.0 dBm, TCH Channel: 62, Ref. Level (dBm): -85.0, Support GSM",
        "(Main) Timeslot: 3, Attenuation (In/Out): 0.0/0.0 dB, Slot Mode: Multislot, Bitstream: PR9, AuxTX: BCCH",
        "Downlink (Slot 0..7: Enable, dB): OFF,OFF,OFF,ON,ON,OFF,OFF,OFF, 0.0, -20.0, -20.0, 0.0, -20.0, -20.0, -20.0, "
        "-20.0",
        "Uplink (Slot 0..7: Enable, PCL): OFF,OFF,OFF,ON,OFF,OFF,OFF,OFF, 15, 15, 15, 15, 5, 15, 15, 15",
        "Traffic Mode: Full Rate V1", identity, "Call to Mobile:", "passed"}},
      {"a call from the phone with a reference number",
       [](Params& p) {
         p.CallProcedure = 0;
         kav::CopyToField(p.DialedNumberReference, "0123");
       },
       true,
       {"Network: GSM 900, BCCH Channel/Level: 30/-85.0 dBm, TCH Channel: 62, TCH Level (dBm): -85.0, Support GSM, PCL: 15",
        "(Main) Timeslot: 3, Attenuation (In/Out): 0.0/0.0 dB, Slot Mode: Single Slot, Bitstream: PR9, AuxTX: Off",
        "Traffic Mode: Full Rate V1",
        "IMSI:   0. 0.1000000095,Serial: 12345678-123456-8, Revision: PH2P, Number: 0123, Traffic: FRV1, Power Class: 4",
        "Call from Mobile:", "passed", "Keypad Test:", "(Ref.: 0123)", "passed"}},
      {"bit stream 0: the list's first", [](Params& p) { p.BitStream = 0; }, false,
       {"Network: GSM 900, BCCH Channel/Level: 30/-85.0 dBm, TCH Channel: 62, TCH Level (dBm): -85.0, Support GSM, PCL: 15",
        "(Main) Timeslot: 3, Attenuation (In/Out): 0.0/0.0 dB, Slot Mode: Single Slot, Bitstream: Echo, AuxTX: Off",
        "Traffic Mode: Full Rate V1", "Call to Mobile:", "not performed"}},
      {"bit stream 6: the list's last", [](Params& p) { p.BitStream = 6; }, false,
       {"Network: GSM 900, BCCH Channel/Level: 30/-85.0 dBm, TCH Channel: 62, TCH Level (dBm): -85.0, Support GSM, PCL: 15",
        "(Main) Timeslot: 3, Attenuation (In/Out): 0.0/0.0 dB, Slot Mode: Single Slot, Bitstream: Handset, AuxTX: Off",
        "Traffic Mode: Full Rate V1", "Call to Mobile:", "not performed"}},
      {"values outside their lists give empty names",
       [](Params& p) {
         // Each value lies outside its list: the last valid band is 4, bit stream 6 and traffic
         // mode 9, and the network support is below 0. The report has to print an empty name and
         // not index past the list.
         p.Network = 9;
         p.NetworkSupport = -1;
         p.BitStream = 7;
         p.TrafficMode = 10;
       },
       false,
       {"Network: , BCCH Channel/Level: 30/-85.0 dBm, TCH Channel: 62, TCH Level (dBm): -85.0, Support , PCL: 15",
        "(Main) Timeslot: 3, Attenuation (In/Out): 0.0/0.0 dB, Slot Mode: Single Slot, Bitstream: , AuxTX: Off",
        "Traffic Mode: ", "Call to Mobile:", "not performed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Params p = Defaults();
    // An empty std::function throws when it is called, so the case without a setup has to be
    // skipped here.
    if (c.setup) c.setup(p);
    Sequence s(p);
    s.h.SetDemo(true);
    if (c.demo) {
      ASSERT_TRUE(s.h.Run());
    } else {
      // In a zeroed block CallExecuted is 0, which gives the verdict "not performed" and leaves
      // out the line with the identities.
      s.h.Meas(s.index).assign(sizeof(Meas), 0);  // the zeroed block of a report before its run
    }
    EXPECT_EQ(ReportTexts(s.h.DrawReport()), c.texts);
  }
}

// A report read back later shows the serial number of its own phone and switches, not the run's last one.
TEST(GsmConnect, AReopenedReportShowsItsOwnSerialNumber) {
  Params p = Defaults();
  p.IncludingSoftwareVersion = true;
  Sequence s(p);
  s.h.SetDemo(true);
  ASSERT_TRUE(s.h.Run());
  // Replaces the link's number after the run. The report has to build the serial number from the
  // stored IMEI parts and the item's own switches; the demo's software version 0 adds the -00.
  s.h.Link().MsSerialNumber = "99999999-999999-9";  // another phone ran since
  const std::vector<std::string> texts = ReportTexts(s.h.DrawReport());
  bool found = false;
  for (const std::string& t : texts) found = found || t.find("Serial: 12345678-123456-8-00,") != std::string::npos;
  EXPECT_TRUE(found);
}

// ------------------------------------------------------------------ dialogs

struct DialogRun {
  SequenceHarness h;  // the dialog host and the main window's port
  // Queues the script for one dialog. They are used up in the order in which the dialogs open, and
  // a sub-dialog takes the next one while the script of the dialog that opened it is still
  // running.
  void Queue(std::function<void(DialogSession&)> script) {
    h.Dialogs().QueueDialog([script](DialogSession& s) {
      script(s);
      return 0;
    });
  }
};

TEST(GsmConnect, CancelLeavesTheBlockByteIdentical) {
  DialogRun d;
  Params p = Defaults();
  // Marks the reserved bytes, and the line below the stored start time, so the comparison of the
  // whole block also notices a change in places that no control shows.
  std::memset(p.reserved2353, 0x5A, sizeof p.reserved2353);
  p.CallStartingTime = 1234.0;
  const std::vector<uint8_t> before = BytesOf(p);
  d.Queue([](DialogSession& s) {
    s.Select(7000, 3);
    s.SetText(7007, "0815");
    // Has to come before the click on button 3, which is enabled only in multislot mode.
    s.Select(7016, 1);
    s.Click(4);  // additional configuration
    s.Click(3);  // multislot
    s.Select(7002, 3);  // the AT dialog opens
    s.Click(kav::IDCANCEL);
  });
  d.Queue([](DialogSession& s) {
    s.SetText(10041, "262");
    s.SetText(9032, "9");
    s.Click(kav::IDOK);
  });
  d.Queue([](DialogSession& s) {
    s.SetText(slotid::kMainTimeslot, "5");
    s.Click(kav::IDOK);
  });
  d.Queue([](DialogSession& s) {
    s.SetText(7010, "AT+X");
    s.Click(kav::IDOK);
  });
  Item().Item()->ConfigureTest(&p);
  EXPECT_EQ(BytesOf(p), before);
  // The main dialog and its three sub-dialogs. Without this count, a sub-dialog that never opened
  // would leave the block unchanged too and the test would prove less.
  EXPECT_EQ(d.h.Dialogs().Log().size(), 4u);
}

struct DialogCase {
  const char* what;
  std::vector<std::function<void(DialogSession&)>> scripts;  // 7011 first, then the sub-dialogs it opens
  // Receives the block after ConfigureTest has returned, so it sees what was stored and not the
  // dialog's working copy.
  std::function<void(const Params&)> check;
  // Mode 1 takes the path loss from the phone database, which disables the two attenuation edits
  // of the main dialog.
  int attenuationMode = 0;
  std::function<void(Params&)> setup = nullptr;
  bool german = false;
};

TEST(GsmConnect, ConfigurationDialogs) {
  // Control numbers are valid within one dialog: 7010 is the output attenuation in 7011 but an AT
  // text in 9001 and 9002, and 7021 is autoranging in 7011 but the positioning switch in 9002.
  // Which control a script means depends on its place in the list.
  const std::vector<DialogCase> cases = {
      {"a new item shows the defaults",
       {[](DialogSession& s) {
          EXPECT_EQ(s.GetText(7000), "GSM 900");
          EXPECT_EQ(s.GetText(7001), "30");
          EXPECT_EQ(s.GetText(7004), "62");
          EXPECT_EQ(s.GetText(7002), "to mobile");
          EXPECT_EQ(s.GetSelection(7013), 1);
          EXPECT_EQ(s.GetText(7011), "15");
          EXPECT_FALSE(s.IsEnabled(3)) << "multislot button in single slot mode";
          s.Click(kav::IDOK);
        }},
       [](const Params& p) { EXPECT_EQ(BytesOf(p), BytesOf(Defaults())); }},
      {"each control stands in its frame: the call's settings, the switches after the serial number's and "
       "the buttons in none",
       {[](DialogSession& s) {
          // Each entry is a control number and the caption of its frame, with "-" for a control
          // outside all frames. A missing GroupEnd in the dialog code would show here as a caption
          // in place of a dash.
          EXPECT_EQ(kav::test::FramesOf(s),
                    "7005:- 7000:Network 10002:BCCH 7001:BCCH 7006:BCCH 7004:TCH after call setup "
                    "7008:TCH after call setup 7015:Network Setup 7016:Network Setup 7011:Single Slot Configuration "
                    "7012:Single Slot Configuration 7007:- 7002:- 7017:- 7009:Attenuations 7010:Attenuations "
                    "7013:Attenuations 7021:Attenuations 3:- 4:-");
          s.Click(4);
          s.Click(kav::IDCANCEL);
        },
        [](DialogSession& s) {
          EXPECT_EQ(kav::test::FramesOf(s),
                    "7005:- 10041:- 10040:- 7022:- 10043:- 7018:- 7019:Display of serial number "
                    "7020:Display of serial number 7021:- 7024:- 10042:- 9032:- "
                    "7010:AT Command after location update 9019:Description");
          s.Click(kav::IDOK);
        }},
       [](const Params& p) { EXPECT_EQ(BytesOf(p), BytesOf(Defaults())); }},
      {"a band proposes its channels over what was typed",
       {[](DialogSession& s) {
          // Typed before the band is chosen, since the band's proposal of 735 and 740 has to
          // replace it; in the other order the typed channel would stay.
          s.SetText(7001, "999");
          s.Select(7000, 3);
          EXPECT_EQ(s.GetText(7001), "735");
          EXPECT_EQ(s.GetText(7004), "740");
          s.Click(kav::IDOK);
        }},
       [](const Params& p) {
         EXPECT_EQ(p.Network, 3);
         EXPECT_EQ(p.BcchChannel, 735u);
         EXPECT_EQ(p.TchChannel, 740u);
       }},
      {"timeout and wait from the additional dialog",
       {[](DialogSession& s) {
          s.Click(4);
          s.Click(kav::IDOK);
        },
        [](DialogSession& s) {
          EXPECT_EQ(s.GetText(9032), "0");
          s.SetText(10042, "50");
          s.SetText(9032, "2.5");
          // Comes after the timeout was typed, because clearing the box disables its edit. The 50
          // is still stored, and MaximumTime becomes 50 + 5.
          s.SetCheck(7024, false);
          EXPECT_FALSE(s.IsEnabled(10042));
          s.Click(kav::IDOK);
        }},
       [](const Params& p) {
         EXPECT_EQ(p.MtcTimeout, 50u) << "kept while the timer is off";
         EXPECT_EQ(p.MaximumTime, 55.0);
         EXPECT_EQ(p.DelayBeforeCall, 2500u);
         EXPECT_FALSE(p.MtcTimeoutActive);
       }},
      {"a wait of 0.0015 s is 1 ms",
       {[](DialogSession& s) {
          s.Click(4);
          s.Click(kav::IDOK);
        },
        [](DialogSession& s) {
          // 0.0015 s is 1.5 ms; the conversion to whole milliseconds drops the fraction.
          s.SetText(9032, "0.0015");
          s.SetText(10042, "61");  // outside 1 to 60: refused, the dialog stays
          s.Click(kav::IDOK);
          EXPECT_EQ(s.LastError(), "Please enter an integer between 1 and 60.");
          s.SetText(10042, "60");
          s.Click(kav::IDOK);
        }},
       [](const Params& p) {
         EXPECT_EQ(p.DelayBeforeCall, 1u);
         EXPECT_EQ(p.MaximumTime, 65.0);
       }},
      {"multislot: the main timeslot comes from the Multi Slot dialog",
       {[](DialogSession& s) {
          // The Multi Slot dialog is given the TCH level from the working copy at the moment its
          // button is clicked, so the level has to be typed before that.
          s.SetText(7008, "-70.5");
          s.Select(7016, 1);
          EXPECT_FALSE(s.IsEnabled(7011));
          EXPECT_FALSE(s.IsEnabled(7012));
          EXPECT_TRUE(s.IsEnabled(3));
          s.Click(3);
          s.Click(kav::IDOK);
        },
        [](DialogSession& s) {
          EXPECT_EQ(s.Model().DialogId(), 7007);
          EXPECT_EQ(s.GetText(slotid::kReferenceLevel), "-70.5") << "the TCH level typed in 7011";
          EXPECT_EQ(s.GetLevelBar(slotid::kDownlinkBar + 0).color, kav::gsmcall::kBcchSlotColor);
          EXPECT_FALSE(s.IsEnabled(slotid::kDownlinkCheck + 7)) << "BCCH AND TCH";
          // Choosing slot 5 as the main timeslot also enables it in both directions, as the check
          // of the stored flags shows.
          s.SetText(slotid::kMainTimeslot, "5");
          s.SetText(slotid::kUplinkValue[5], "5");
          EXPECT_EQ(s.GetLevelBar(slotid::kUplinkBar + 5).position, 85);
          s.Select(slotid::kMultislotMode, 1);
          s.Click(kav::IDOK);
        }},
       [](const Params& p) {
         EXPECT_EQ(p.SlotMode, 1);
         EXPECT_EQ(p.TimeSlot, 5u);
         EXPECT_EQ(p.MultislotMode, 1);
         EXPECT_TRUE(p.EnableDownlinkSlot[5] && p.EnableUplinkSlot[5]);
         EXPECT_EQ(p.PclUplinkSlot[5], 5u);
         EXPECT_EQ(p.TchLevel, -70.5);
       }},
      {"single slot keeps its own timeslot",
       {[](DialogSession& s) {
          s.Select(7016, 1);
          s.Click(3);
          s.Select(7016, 0);
          // The timeslot edit works again only after the return to single slot. The 6 entered in
          // the Multi Slot dialog is not used then, because Configure takes that timeslot in
          // multislot mode alone.
          s.SetText(7012, "2");
          s.Click(kav::IDOK);
        },
        [](DialogSession& s) {
          s.SetText(slotid::kMainTimeslot, "6");
          s.Click(kav::IDOK);
        }},
       [](const Params& p) { EXPECT_EQ(p.TimeSlot, 2u); }},
      {"the data call asks for its AT commands at once",
       {[](DialogSession& s) {
          s.Select(7002, 3);
          // Procedure 0 opens no dialog, but it makes the next choice of 3 a change again, so the
          // AT dialog opens a second time.
          s.Select(7002, 0);
          s.Select(7002, 3);
          s.Click(kav::IDOK);
        },
        [](DialogSession& s) {
          EXPECT_EQ(s.Model().DialogId(), 9001);
          EXPECT_EQ(s.GetText(7010), "AT?");
          s.SetText(7010, std::string(300, 'A'));
          s.Click(kav::IDOK);
        },
        [](DialogSession& s) {
          // The second opening shows all 300 characters, because the sub-dialog edits the working
          // copy; texts are cut to 254 characters only when the main dialog ends with OK.
          EXPECT_EQ(s.GetText(7010), std::string(300, 'A'));
          s.SetText(7010, "AT+CBST=7\nAT+CRLP=61");
          s.Click(kav::IDOK);
        }},
       [](const Params& p) {
         EXPECT_EQ(p.CallProcedure, 3u);
         EXPECT_EQ(Str(p.AtCommand, 2048), "AT+CBST=7\nAT+CRLP=61");
       }},
      {"texts are cut to their fields",
       {[](DialogSession& s) {
          s.SetText(7007, std::string(40, '1'));
          s.Click(4);
          s.Click(kav::IDOK);
        },
        [](DialogSession& s) {
          s.SetText(9019, std::string(60, 'd'));
          s.SetText(7010, std::string(300, 'L'));
          s.Click(kav::IDOK);
        }},
       [](const Params& p) {
         // Forty characters can be typed, but the stored field has 40 bytes including its
         // terminator, so 39 remain. In the same way the AT text keeps 254 characters of its 255
         // bytes.
         EXPECT_EQ(Str(p.DialedNumberReference, 40), std::string(39, '1'));
         EXPECT_EQ(Str(p.Description, 40), std::string(39, 'd'));
         EXPECT_EQ(Str(p.AtCommandAfterLocationUpdate, 255), std::string(254, 'L'));
       }},
      {"a number that would break the AT command is refused",
       {[](DialogSession& s) {
          // The same script goes on after each refusal: the dialog stays open with the focus on
          // the number, so the next text can be typed at once.
          for (const char* bad : {"12;3", "12\"3", "12\n3"}) {
            s.SetText(7007, bad);
            s.Click(kav::IDOK);
            EXPECT_FALSE(s.Ended());
            EXPECT_EQ(s.LastError(), "The number to dial must not contain quotes, semicolons or line breaks!");
            EXPECT_EQ(s.Focus(), 7007);
          }
          s.SetText(7007, "+49 89 123");
          s.Click(kav::IDOK);
        }},
       [](const Params& p) { EXPECT_EQ(Str(p.DialedNumberReference, 40), "+49 89 123"); }},
      {"path loss from the phone database: the attenuations are shown only",
       {[](DialogSession& s) {
          EXPECT_FALSE(s.IsEnabled(7009));
          EXPECT_FALSE(s.IsEnabled(7010));
          // The edit is disabled, so this text has no effect and the attenuation is stored as 0.0,
          // the value it had.
          s.SetText(7009, "5");  // the user cannot
          s.Click(kav::IDOK);
        }},
       [](const Params& p) { EXPECT_EQ(p.AttenuationIn, 0.0); }, 1},
      {"German texts",
       {[](DialogSession& s) {
          EXPECT_EQ(s.Model().Caption(), "Rufaufbau Konfiguration");
          EXPECT_EQ(s.GetText(kav::IDCANCEL), "Abbruch");
          EXPECT_EQ(s.GetText(7002), "zum Mobile");
          // The button can be clicked because this case's setup starts in multislot mode, and the
          // check after the cancelled dialog finds that mode unchanged.
          s.Click(3);
          s.Click(kav::IDCANCEL);
        },
        [](DialogSession& s) {
          EXPECT_EQ(s.Model().Caption(), "Multi Slot");
          EXPECT_EQ(s.GetText(slotid::kDownlinkCheck + 2), "Schlitz 2");
          s.Click(kav::IDOK);
        }},
       [](const Params& p) { EXPECT_EQ(p.SlotMode, 1) << "cancelled"; }, 0, [](Params& p) { p.SlotMode = 1; }, true},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.what);
    DialogRun d;
    d.h.SetAttenuationMode(c.attenuationMode);
    // Set before ConfigureTest, since the dialogs take their texts when they are built, and set
    // back to English before the check so that the next case is not affected.
    if (c.german) kav::SetLanguage(kav::LangGerman);
    for (const auto& script : c.scripts) d.Queue(script);
    Params p = Defaults();
    if (c.setup) c.setup(p);
    Item().Item()->ConfigureTest(&p);
    kav::SetLanguage(kav::LangEnglish);
    c.check(p);
  }
}

}  // namespace
