// "CDMA 2000 Push To Talk" through the item harness: group choice and reuse, the packet data set-up, the waits for the call and the registration, path loss, demo, report and dialogs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "kav/DialogModel.h"
#include "kav/Messages.h"
#include "kav/Module.h"

#include "../common/CdmaTestSupport.h"
#include "C2kPushTalkBlocks.h"

namespace {

using namespace cdma::test;
using namespace c2kpushtalk;

PushTalkParams Defaults() { return kav::test::DefaultsAs<PushTalkParams>(Item()); }

const std::string kCell = "10;";
const Texts kPacket = {"CONF:SCON:SCL1:SERV PDAT", "CONF:SCON:SCL1:PDAT:SOPT S33D",
                       "CONF:SCON:SCL1:PDAT:S33D:FSC:RC 3,3", "CONF:SCON:SCL1:PDAT:S33D:SCH:ZERO:FORW:ENAB OFF",
                       "CONF:SCON:SCL1:PDAT:S33D:SCH:ONE:FORW:ENAB OFF",
                       "CONF:SCON:SCL1:PDAT:S33D:FORW:IPAD 192,168,1,2",
                       "CONF:SCON:SCL1:PDAT:S33D:REV:IPAD 192,168,1,1"};
const Texts kLevels = {"CONF:BSS:POW:CDMA -70.0", "CONF:BSS:CHAN:FFCH 8",    "CONF:BSS:LEV:FFCH -14.0",
                       "CONF:BSS:LEV:FPIC -7.0",  "CONF:BSS:LEV:FSYN -16.0", "CONF:BSS:FROF:FFCH 0",
                       "CONF:BSS:LEV:OCNS:ENAB OFF", "CONF:IMP:FOFF OFF", "CONF:IMP:LEV:AWGN OFF"};
const Texts kIdentities = {"CONF:NETW:SYST:SID 1", "CONF:NETW:IDEN:NID 1", "CONF:NETW:IDEN:MCC '1'",
                           "CONF:MSS:MCC '1'", "CONF:NETW:SYST:PREV 6"};

Texts Join(std::vector<Texts> parts) {
  Texts all;
  for (const Texts& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Steps 2 to 5 of a new connection with the defaults (band 0, the Cell group).
Script NewCell(const Texts& packet = kPacket) {
  return Step(kCell, {"INP:STAT RF2", "OUTP:STAT RF2", "SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"}) +
         Step(kCell, Join({{"CONF:NETW:STAN USC"}, kLevels,
                           {"CONF:BSS:CHAN 283", "CONF:BSS:PROP:PNOF 0", "CONF:BSS:PROP:CLDT 5.0"}, packet})) +
         Step(kCell, kIdentities) + Step(kCell, {"PROC:SIGN:ACT SON;*OPC?"}, "1");
}

using ItemRun = RunOn<PushTalkParams, PushTalkMeas>;

TEST(C2kPushTalk, NameSizesDefaultsAndStore) {
  const auto d = NamedDefaults<PushTalkParams>("CDMA 2000 Push To Talk", 216, 8);
  EXPECT_EQ(d.AccLoopCount, static_cast<int32_t>(0xABABABAB));  // stored only: defaults leave it
  EXPECT_EQ(d.AccMaximumNanResults, 8);
  EXPECT_EQ(d.AlreadyInSynchronization, 0xAB);
  EXPECT_EQ(d.RadioConfigType3, 10);
  EXPECT_EQ(d.PacketSch[1].ForwardMuxPdus, 1);
  EXPECT_EQ(d.BSIP[3], 2);
  EXPECT_EQ(d.MSIP[3], 1);
  EXPECT_EQ(d.MOCMaximumTime, 60u);
  EXPECT_EQ(d.CallMaximumTime, 20u);
  EXPECT_EQ(d.Connector, 1);
  // The stored-only fields come back from a file whatever they hold.
  auto p = Defaults();
  p.SCH0Qof = 77;
  p.AccNanCounts = -5;
  p.PacketSch[0].ReverseEnable = 1;
  std::vector<uint8_t> bytes = BytesOf(p);
  SubModuleLink link;
  Item().Item()->SaveParameter(&link, bytes.data());
  ASSERT_EQ(link.ParamTags.size(), 54u);
  std::vector<uint8_t> back(216, 0);
  Item().Item()->LoadParameter(&link, back.data());
  const auto q = BlockAs<PushTalkParams>(back);
  EXPECT_EQ(q.SCH0Qof, 77u);
  EXPECT_EQ(q.AccNanCounts, -5);
  EXPECT_EQ(q.PacketSch[0].ReverseEnable, 1);
}

// Step 0: the group of the band, the running connection of a group that serves it, or a stop without command.
TEST(C2kPushTalk, ChoosesTheGroupOfTheBand) {
  const GroupCase cases[] = {
      {"new connection on 450", 6, 0, {}, nullptr, kC2k450, false},
      {"BC8 on the PCS group is kept", 9, kC2kPcs, {}, nullptr, kC2kPcs, true},
      {"BC8 does not take the IMT-2000 group", 9, kC2kImt, {}, "Mismatch between network setting and current instrument state !", kC2kImt, false},
      {"the Cell group does not serve PCS", 2, kC2kCell, {}, "Mismatch between network setting and current instrument state !", kC2kCell, false},
      {"a GSM group", 0, kGsm900, {}, "This testItem does not support the current instrument state!", kGsm900, false},
      {"-1 is no group while the tester lacks one", 0, -1, {SecAddrCDMA2KCellSig}, "This testItem does not support the current instrument state!", -1, false},
      {"group not installed", 7, 0, {SecAddrCDMA2KIMT2KSig}, "This testitem requires an option, which was not installed on the Dorn!", 0, false},
      {"a band index above the list", 12, 0, {}, "Mismatch between network setting and current instrument state !", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.BandClassIndex = c.index;
    p.AlreadyInSynchronization = c.kept ? 0 : 1;  // step 0 must set it either way
    std::vector<uint8_t> params = BytesOf(p);
    SubModuleLink link;
    StepZero(params, c, link);
    if (c.message != nullptr) continue;
    EXPECT_EQ(BlockAs<PushTalkParams>(params).AlreadyInSynchronization, c.kept ? 1 : 0);
  }
}

// A new connection: the packet data set-up, the phone's call, its registration after it.
TEST(C2kPushTalk, JudgesTheCallAndTheReturnToRegistration) {
  ItemRun r(Defaults());
  ASSERT_TRUE(r.Go(NewCell() + Step(kCell, {"SIGN:STAT?"}, "CEST") + Step(kCell, {"SIGN:STAT?"}, "REG")));
  EXPECT_EQ(r.Meas().Push2TalkTestPassed, 1);
  EXPECT_EQ(r.Meas().Push2TalkTestExecuted, 1);
  EXPECT_EQ(r.h.Link().PassedCount, 1);
  EXPECT_EQ(r.h.Link().CurrentSecAddress, kC2kCell);
  ASSERT_EQ(r.Notices().size(), 1u);
  EXPECT_EQ(r.Notices()[0], (std::pair<std::string, kav::LPARAM>{"Please switch your mobile on !", 1}));
  EXPECT_EQ(r.Hides(), 2);
  EXPECT_EQ(StepNumbers(r.h, r.item).back(), 10);  // the empty step that ends the item
}

// The tester already on the PCS group with band 9: no connector, channel, PN offset or SON; both read back.
// Supplemental channel 0 on with frame type 2 and 4 PDUs: the forward count goes out on the reverse command.
TEST(C2kPushTalk, KeepsARunningConnectionAndSetsTheSupplementalChannel) {
  auto p = Defaults();
  p.BandClassIndex = 9;
  p.PacketSch[0].ForwardEnable = 1;
  p.PacketSch[0].ForwardFrameType = 1;
  p.PacketSch[0].ForwardMuxPdus = 4;
  p.PacketSch[0].ReverseMuxPdus = 4;
  p.RadioConfigType3 = 19;
  p.MCC = 310;
  ItemRun r(p, kC2kPcs);
  const std::string q = "11;";
  Texts packet = kPacket;
  packet[2] = "CONF:SCON:SCL1:PDAT:S33D:FSC:RC 5,4";
  packet[3] = "CONF:SCON:SCL1:PDAT:S33D:SCH:ZERO:FORW:ENAB ON";
  packet.insert(packet.begin() + 4, {"CONF:SCON:SCL1:PDAT:S33D:SCH:ZERO:FORW:FRTY 2",
                                     "CONF:SCON:SCL1:PDAT:S33D:SCH:ZERO:REV:FRTY 1",
                                     "CONF:SCON:SCL1:PDAT:S33D:SCH:ZERO:REV:MPPL 4",
                                     "CONF:SCON:SCL1:PDAT:S33D:SCH:ZERO:REV:MPPL 4"});
  Texts identities = kIdentities;
  identities[2] = "CONF:NETW:IDEN:MCC '310'";
  identities[3] = "CONF:MSS:MCC '310'";
  ASSERT_TRUE(r.Go(Step(q, {"INP:STAT?"}, "RF2") + Step(q, {"SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"}) +
                   Step(q, Join({{"CONF:NETW:STAN B18M"}, kLevels, packet, {"CONF:BSS:CHAN?;PROP:PNOF?"}}), "16,33") +
                   Step(q, identities) + Step(q, {"SIGN:STAT?"}, "CEST") + Step(q, {"SIGN:STAT?"}, "REG")));
  EXPECT_EQ(r.Params().RFChannel, 16u);
  EXPECT_EQ(r.Params().PNOffset, 33u);
  EXPECT_TRUE(r.Notices().empty());
  EXPECT_EQ(r.Meas().Push2TalkTestPassed, 1);
}

// Each wait has its own limit from its own start, in 1 s steps; past it the test fails and the notice goes.
TEST(C2kPushTalk, WaitsForTheCallAndTheRegistrationUpToTheirLimits) {
  const uint32_t nearWrap = 0xFFFFFFFFu - 1000;
  const struct {
    const char* name;
    uint32_t moc, call;
    std::vector<uint32_t> ticks;  // step 6, the waits of step 7, step 8, the waits of step 9
    Texts mocStates, callStates;
    bool passed;
  } cases[] = {
      {"both at their limits", 2, 1, {1000, 3000, 5000, 6000}, {"REG", "CEST"}, {"CEST", "REG"}, true},
      {"the call 1 ms late", 2, 1, {1000, 3001}, {"REG"}, {}, false},
      {"the registration 1 ms late", 2, 1, {1000, 5000, 6001}, {"CEST"}, {"CEST"}, false},
      {"no call time: one query decides", 0, 0, {1000, 1001}, {"REG"}, {}, false},
      {"across the wrap", 2, 1, {nearWrap, nearWrap + 1999, nearWrap + 2000, nearWrap + 3001}, {"REG", "CEST"}, {"CEST"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.MOCMaximumTime = c.moc;
    p.CallMaximumTime = c.call;
    ItemRun r(p);
    Script script = NewCell();
    for (const std::string& s : c.mocStates) script = script + Step(kCell, {"SIGN:STAT?"}, s);
    for (const std::string& s : c.callStates) script = script + Step(kCell, {"SIGN:STAT?"}, s);
    ScriptedClock clock(c.ticks);
    ASSERT_TRUE(r.Go(script));
    EXPECT_EQ(r.Meas().Push2TalkTestExecuted, 1);
    EXPECT_EQ(r.Meas().Push2TalkTestPassed, c.passed ? 1 : 0);
    EXPECT_EQ(r.h.Link().FailedCount, c.passed ? 0 : 1);
    EXPECT_GE(r.Hides(), 1);
    ExpectRepeatDelay(r.h, r.item, 1000);
  }
}

// Path loss: only the phone table by shortcut gives values for the cdma2000 groups.
TEST(C2kPushTalk, TakesThePathLossOnlyFromTheShortcutTable) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    const Script script = NewCell() + Step(kCell, {"SIGN:STAT?"}, "CEST") + Step(kCell, {"SIGN:STAT?"}, "REG");
    const auto q = PathLossRun<PushTalkParams, PushTalkMeas>(Defaults(), mode, script, kCell);
    EXPECT_EQ(q.AttenuationOut, mode == 2 ? 4.5 : 2.0);
  }
}

TEST(C2kPushTalk, DemoPasses) {
  ItemRun r(Defaults());
  r.h.SetDemo(true);
  ASSERT_TRUE(r.Go({}));
  EXPECT_EQ(r.Meas().Push2TalkTestPassed, 1);
  EXPECT_EQ(r.Meas().Push2TalkTestExecuted, 1);
  EXPECT_EQ(r.h.Link().PassedCount, 1);
}

// The report in both languages (texts in Windows-1252): OCNS and impairments always "---", the band as condition.
TEST(C2kPushTalk, ReportLines) {
  EnglishAtEnd english;
  const struct {
    const char* name;
    kav::Language language;
    int band;
    bool executed;
    Texts expected;
  } cases[] = {
      {"never executed", kav::LangEnglish, 6, false,
       {"RF Channel 283, RF Level -70.0 dBm, FCH 8, FCH Level -14.0 dB, Pilot Ch. Level -7.0 dB,Sync Ch. Level -16.0 dB, OCNS ---",
        "SID 1, NID 1, PN Offset 0, FCH Frame Offset 0, Attenuation (In/Out) 0.0 / 0.0 dB, Impairments: AWGN ---, Frequency Offset ---",
        "Push to Talk:", "BC5 (NMT450)", "not performed"}},
      {"a band index above the list", kav::LangEnglish, 12, true, {"Push to Talk:", "---", "passed"}},
      {"German", kav::LangGerman, 2, true,
       {"HF Kanal 283", "D\xE4mpfung (Eing./Ausg.) 0.0 / 0.0 dB, St\xF6rsignale: AWGN ---", "Push to Talk:",
        "BC1 (North American PCS)", "bestanden"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::SetLanguage(c.language);
    auto p = Defaults();
    p.BandClassIndex = c.band;
    PushTalkMeas m{};
    m.Push2TalkTestPassed = m.Push2TalkTestExecuted = c.executed ? 1 : 0;
    ExpectInOrder(ReportOf(p, m), c.expected);
  }
}

// The dialog: the path-loss flag greys the attenuations and frees the skip box, the band's defaults, the packet
// data sub-dialog (a count of 3 shows and stores 8) that a Cancel drops, range refusals.
TEST(C2kPushTalk, ConfigurationDialog) {
  ScopedDialogs host;
  kav::test::ScopedPort port;
  for (int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    port->SetHandler(kav::UM_GET_ATTENUATION_MODE, [mode](kav::WPARAM, kav::LPARAM) { return kav::LRESULT{mode}; });
    host->QueueDialog([mode](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "Call Setup Configuration");
      EXPECT_EQ(s.IsEnabled(7009), mode != 2);
      EXPECT_EQ(s.IsEnabled(7025), mode == 2);
      EXPECT_EQ(s.GetText(7023), "F 3 / R 3");
      s.Select(7000, 7);
      s.Click(19000);
      EXPECT_EQ(s.GetText(7001), "12");
      EXPECT_EQ(s.GetText(7003), "1");
      s.SetText(7020, "121");
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended());
      s.SetText(7020, "120");
      s.SetText(7021, "61");
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended());
      s.SetText(7021, "60");
      s.Click(kav::IDOK);
      return s.Result();
    });
    std::vector<uint8_t> block = BytesOf(Defaults());
    Item().Item()->ConfigureTest(block.data());
    const auto q = BlockAs<PushTalkParams>(block);
    EXPECT_EQ(q.BandClassIndex, 7);
    EXPECT_EQ(q.RFChannel, 12u);
    EXPECT_EQ(q.MOCMaximumTime, 120u);
    EXPECT_EQ(q.CallMaximumTime, 60u);
  }
  for (bool confirm : {true, false}) {
    SCOPED_TRACE(confirm ? "packet settings confirmed" : "the main dialog cancelled");
    auto p = Defaults();
    p.PacketSch[0].ReverseMuxPdus = 3;
    host->QueueDialog([confirm](kav::dlg::DialogSession& s) {
      s.Click(19001);
      s.Click(confirm ? kav::IDOK : kav::IDCANCEL);
      return s.Result();
    });
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.GetSelection(19024), 3);  // a count of 3 shows the last entry
      s.SetCheck(19014, true);
      EXPECT_EQ(s.GetText(19028), "192.168.1.1");
      s.SetText(19028, "192.168.1.7");
      s.Click(kav::IDOK);
      return s.Result();
    });
    std::vector<uint8_t> block = BytesOf(p);
    Item().Item()->ConfigureTest(block.data());
    const auto q = BlockAs<PushTalkParams>(block);
    EXPECT_EQ(q.PacketSch[0].ForwardEnable, confirm ? 1 : 0);
    EXPECT_EQ(q.PacketSch[0].ReverseMuxPdus, confirm ? 8 : 3);
    EXPECT_EQ(q.MSIP[3], confirm ? 7 : 1);
  }
}

}  // namespace
