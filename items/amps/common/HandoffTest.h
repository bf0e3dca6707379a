// The cases the AMPS and the TDMA handoff items share (one step machine, report and dialogs behind two stored
// forms), as functions each library's test calls with what tells its form apart.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Handoff.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/Codepage.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Module.h"

namespace kav::amps::handofftest {

// What differs between the two handoff libraries: their name, the keys their blocks store, and where the
// start tick of the handoff is kept (in the verdict for AMPS, at the end of the parameters for TDMA).
struct HandoffTestSpec {
  const char* name;
  std::vector<std::string> paramTags, measTags;
  uint32_t (*startTime)(kav::test::SequenceHarness& h, int item);
};

using HandoverParams = kav::amps::HandoffParams;
using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Exchange;
using kav::test::Item;
using kav::test::ScopedDialogs;
using kav::test::ManualClock;
using kav::test::ScriptedClock;
using kav::test::SequenceHarness;
using kav::test::StepNumbers;
using kav::test::Tester;

constexpr int kAmps = 12, kIs800 = 21, kIs1900 = 22;

inline HandoverParams Params(int32_t target, int32_t slot = 0) {
  auto p = kav::test::DefaultsAs<HandoverParams>(Item());
  p.HandoffTarget = target;
  p.DtchSlot = slot;
  return p;
}

// Stands in for the TDMA call setup: the three groups (those in `missing` left -1), the call on `current`.
inline kav::test::StandIn CallSetup(int current, std::vector<int> missing = {}) {
  std::vector<std::pair<int, int>> groups;
  for (const auto& g : {std::pair{SecAddrAMPSSig, kAmps}, std::pair{SecAddrIS136800Sig, kIs800},
                        std::pair{SecAddrIS1361900Sig, kIs1900}}) {
    bool lacking = false;
    for (int m : missing) lacking = lacking || m == g.first;
    groups.push_back({g.first, lacking ? -1 : g.second});
  }
  return kav::test::GroupsStandIn("TDMA IS136 Call Setup", groups, current);
}

inline std::vector<Exchange> InCall(int group, const char* connector = "RF1") {
  const std::string a = std::to_string(group);
  return {Tester(a + ";INP:STAT?", connector), Tester(a + ";SIGN:STAT?", "CEST")};
}

// The target's settings; `mode` is the level mode the autoranging box gives (AUT on, VMAC/DMAC off).
inline std::vector<Exchange> AmpsConfiguration(const char* in = "INP1", const char* out = "OUTP1",
                                               const std::string& mode = "AUT") {
  return {Tester("12;CONF:BSS:ACC:CHAN 333"),   Tester("12;CONF:BSS:ACC:LEV -30.0"),
          Tester("12;CONF:NETW:CMAC 0"),        Tester("12;CONF:BSS:OCH:AVC:CHAN 1"),
          Tester("12;CONF:BSS:OCH:AVC:LEV -30.0"), Tester("12;CONF:NETW:OCH:VMAC 2"),
          Tester("12;CONF:BSS:OCH:SAT:SCC 0"),  Tester("12;CONF:NETW:IDEN:SID1 0"),
          Tester(std::string("12;SENS:CORR:LOSS:") + in + " 0.0"), Tester(std::string("12;SENS:CORR:LOSS:") + out + " 0.0"),
          Tester("12;LEV:MODE " + mode)};
}

inline std::vector<Exchange> DtchConfiguration(int group, const std::string& mode = "AUT") {
  const std::string a = std::to_string(group);
  return {Tester(a + ";CONF:BSS:DTC:CHAN 2"), Tester(a + ";CONF:NETW:MS:DTCM 0"), Tester(a + ";CONF:BSS:DTC:LEV -80.0"),
          Tester(a + ";SENS:CORR:LOSS:INP1 0.0"), Tester(a + ";SENS:CORR:LOSS:OUTP1 0.0"), Tester(a + ";LEV:MODE " + mode)};
}

template <class HandoverMeas>
void NameSizesDefaultsAndKeys(const HandoffTestSpec& spec) {
  EXPECT_EQ(Item().Name(), spec.name);
  std::vector<uint8_t> p(144, 0xAB);
  Item().Item()->LoadDefaults(p.data());
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 8);
  EXPECT_EQ(BlockAs<HandoverParams>(p).Connector, static_cast<int32_t>(0xABABABAB));
  EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);
  const auto saved = kav::test::SavedParams(Item(), p);
  EXPECT_EQ(saved.tags, spec.paramTags);
  EXPECT_EQ(saved["Description"], "Enter your description here");
  const auto meas = kav::test::SavedMeas(Item(), p, std::vector<uint8_t>(8, 0));
  EXPECT_EQ(meas.tags, spec.measTags);
}

// Step 0: only on an IS-136 group, and only with a target and (for IS-136 targets) a slot on their lists;
// nothing is sent otherwise.
template <class HandoverMeas>
void StopsAtStepZeroOffAnIs136CallOrWithStoredValuesOffTheirLists() {
  const struct {
    const char* name;
    int current;
    std::vector<int> missing;
    int32_t target, slot;
    const char* message;
  } cases[] = {
      {"no call set up (0)", 0, {}, 0, 0, "This testitem does not support the current instrument state !"},
      {"on AMPS", kAmps, {}, 0, 0, "This testitem does not support the current instrument state !"},
      {"-1 while both IS-136 groups lack", -1, {SecAddrIS136800Sig, SecAddrIS1361900Sig}, 0, 0,
       "This testitem does not support the current instrument state !"},
      {"target 6", kIs800, {}, 6, 0, "The handoff target or the DTCH slot of this testitem is out of range !"},
      {"target -1", kIs800, {}, -1, 0, "The handoff target or the DTCH slot of this testitem is out of range !"},
      {"slot 3 for an IS-136 target", kIs800, {}, 2, 3,
       "The handoff target or the DTCH slot of this testitem is out of range !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto before = CallSetup(c.current, c.missing);
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), BytesOf(Params(c.target, c.slot)));
    h.Expect({});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(StepNumbers(h, item), std::vector<int>{0});
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    const auto log = h.Dialogs().Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, c.message);
    EXPECT_EQ(BlockAs<HandoverMeas>(h.Meas(item)).HandoffExecuted, 0);
  }
  // A group at address 1 is a group like any other: an IS-136 call there goes on past step 0.
  kav::test::ScopedDialogs host;
  SubModuleLink link;
  kav::test::InstallGroups(link, {{SecAddrAMPSSig, kAmps}, {SecAddrIS136800Sig, 1}, {SecAddrIS1361900Sig, kIs1900}}, 1);
  link.StepNumber = 0;
  std::vector<uint8_t> params = BytesOf(Params(0));
  Item().Item()->ExecuteTest(&link, params.data());
  EXPECT_NE(link.StepResult, StepToTestEnd);
  EXPECT_TRUE(host->Log().empty());
}

// The branches by target and current group: the target group configured with its own prefix, the handoff
// ordered with the old one, the status asked on the new one; fallback recorded only with a fallback target.
template <class HandoverMeas>
void HandsOverToTheTargetGroup(const HandoffTestSpec& spec) {
  const struct {
    const char* name;
    int32_t target;
    int from;
    const char* connector;
    std::vector<Exchange> configuration;
    const char* targetName;
    int to;
    int firstStep;
    bool autoranging = true;
  } cases[] = {
      {"AMPS from 800", 0, kIs800, "RF1", AmpsConfiguration(), "AMPSMS", kAmps, 10},
      {"AMPS with fallback from 1900 on RF2", 1, kIs1900, "RF2", AmpsConfiguration("INP2", "OUTP2"),
       "AMPSMSFallback", kAmps, 10},
      {"800 from 1900", 2, kIs1900, "RF1", DtchConfiguration(kIs800), "IS136800MS", kIs800, 40},
      {"800 with fallback from 1900", 3, kIs1900, "RF1", DtchConfiguration(kIs800), "IS136800MSFallback", kIs800, 40},
      {"1900 from 800", 4, kIs800, "RF1", DtchConfiguration(kIs1900), "IS1361900MS", kIs1900, 70},
      {"1900 with fallback from 800", 5, kIs800, "RF1", DtchConfiguration(kIs1900), "IS1361900MSFallback", kIs1900,
       70},
      {"AMPS from 800, autoranging off", 0, kIs800, "RF1", AmpsConfiguration("INP1", "OUTP1", "VMAC"), "AMPSMS", kAmps,
       10, false},
      {"1900 from 800, autoranging off", 4, kIs800, "RF1", DtchConfiguration(kIs1900, "DMAC"), "IS1361900MS", kIs1900,
       70, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock({5000, 6000});
    auto before = CallSetup(c.from);
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    HandoverParams p = Params(c.target);
    p.Autoranging = c.autoranging ? 1 : 0;
    const int item = h.Add(Item(), BytesOf(p));
    const std::string from = std::to_string(c.from), to = std::to_string(c.to);
    h.Expect(InCall(c.from, c.connector) + c.configuration +
             std::vector<Exchange>{Tester(from + ";CONF:HAND:TARG '" + c.targetName + "'"),
                                   Tester(from + ";PROC:SIGN:ACT HAND;*OPC?", "1"), Tester(to + ";SIGN:STAT?", "SYNC"),
                                   Tester(to + ";SIGN:STAT?", "CEST")});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const int f = c.firstStep;
    EXPECT_EQ(StepNumbers(h, item), (std::vector<int>{0, 1, 2, 3, f, f + 1, f + 2, f + 2, f + 3}));
    const auto m = BlockAs<HandoverMeas>(h.Meas(item));
    EXPECT_EQ(m.HandoffExecuted, 1);
    EXPECT_EQ(m.HandoffPassed, 1);
    EXPECT_EQ(spec.startTime(h, item), 5000u);
    EXPECT_EQ(h.Link().PassedCount, 1);
    EXPECT_EQ(h.Link().CurrentSecAddress, c.to);
    const bool fallback = c.target % 2 == 1;
    EXPECT_EQ(h.Link().SystemSwitched, fallback);
    EXPECT_EQ(h.Link().SavedSecAddress, fallback ? c.from : -1);
  }
}

// The status is polled every 100 ms up to 10 000 ms after the configuration: at the limit it goes on,
// 1 ms later it fails; the same across the tick wrap. A missing target group stops before anything is sent to it.
template <class HandoverMeas>
void WaitsTenSecondsForTheCallOnTheTarget() {
  const uint32_t nearWrap = 0xFFFFFFFFu - 3000;
  const struct {
    const char* name;
    std::vector<uint32_t> ticks;  // the configuration, then one per state that is not "CEST"
    std::vector<std::string> states;
    bool passed;
  } cases[] = {
      {"at the limit the wait goes on", {1000, 11000}, {"SYNC", "CEST"}, true},
      {"1 ms over fails", {1000, 11001}, {"SYNC"}, false},
      {"across the wrap at the limit", {nearWrap, nearWrap + 10000}, {"SYNC", "CEST"}, true},
      {"across the wrap 1 ms over", {nearWrap, nearWrap + 10001}, {"SYNC"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock(c.ticks);
    auto before = CallSetup(kIs800);
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), BytesOf(Params(0)));
    std::vector<Exchange> script = InCall(kIs800) + AmpsConfiguration() +
                                   std::vector<Exchange>{Tester("21;CONF:HAND:TARG 'AMPSMS'"),
                                                         Tester("21;PROC:SIGN:ACT HAND;*OPC?", "1")};
    for (const auto& s : c.states) script.push_back(Tester("12;SIGN:STAT?", s));
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    for (const auto& s : h.Steps())
      if (s.itemIndex == item && s.stepResult == StepRepeat) {
        EXPECT_EQ(s.stepDelay, 100);
      }
    const auto m = BlockAs<HandoverMeas>(h.Meas(item));
    EXPECT_EQ(m.HandoffExecuted, 1);
    EXPECT_EQ(m.HandoffPassed, c.passed ? 1 : 0);
    EXPECT_EQ(h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(h.Link().FailedCount, c.passed ? 0 : 1);
    EXPECT_EQ(h.Link().CurrentSecAddress, kAmps);  // switched when ordered, whatever the outcome
  }
  for (const auto& target : {std::pair{0, SecAddrAMPSSig}, std::pair{4, SecAddrIS1361900Sig}}) {
    SCOPED_TRACE(target.first);
    auto before = CallSetup(kIs800, {target.second});
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), BytesOf(Params(target.first)));
    h.Expect(InCall(kIs800));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(h.Dialogs().Log().at(0).text, "This testitem requires an option, which was not installed on the Dorn!");
    EXPECT_EQ(h.Link().CurrentSecAddress, kIs800);
    EXPECT_EQ(BlockAs<HandoverMeas>(h.Meas(item)).HandoffExecuted, 0);
  }
}

// Within the band the settings that match are left out (a slot read back in lower case matches), and one
// status query decides; fallback changes nothing here.
template <class HandoverMeas>
void ChangesChannelMacAndSlotWithinTheBand() {
  const struct {
    const char* name;
    int32_t target;
    int group;
    int32_t slot;
    std::vector<std::string> readBacks;  // channel, MAC, slot
    std::vector<std::string> settings;
    const char* state;
    bool passed;
    const char* levelMode = "AUT";  // the autoranging box on; "DMAC" off
  } cases[] = {
      {"all match, c25 in lower case", 3, kIs800, 1, {"2", "0", "c25"}, {}, "CEST", true},
      {"all match, autoranging off", 3, kIs800, 1, {"2", "0", "C25"}, {}, "CEST", true, "DMAC"},
      {"all differ", 4, kIs1900, 2, {"5", "3", "C14"},
       {"PROC:SIGN:CHAN 2", "PROC:SIGN:MAC 0", "PROC:SIGN:SLOT C36"}, "CEST", true},
      {"NAN channel and slot read back", 2, kIs800, 0, {"NAN", "1", "NAN"},
       {"PROC:SIGN:CHAN 2", "PROC:SIGN:MAC 0", "PROC:SIGN:SLOT C14"}, "CEST", true},
      {"a MAC read back without a number is no MAC 0", 2, kIs800, 0, {"ERR", "NAN", "NAN"},
       {"PROC:SIGN:CHAN 2", "PROC:SIGN:MAC 0", "PROC:SIGN:SLOT C14"}, "CEST", true},
      {"no call afterwards", 5, kIs1900, 0, {"2", "0", "C14"}, {}, "SYNC", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto before = CallSetup(c.group);
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    HandoverParams p = Params(c.target, c.slot);
    p.Autoranging = std::string(c.levelMode) == "AUT" ? 1 : 0;
    const int item = h.Add(Item(), BytesOf(p));
    const std::string a = std::to_string(c.group) + ";";
    std::vector<Exchange> script = InCall(c.group);
    const char* queries[] = {"PROC:SIGN:CHAN?", "PROC:SIGN:MAC?", "PROC:SIGN:SLOT?"};
    for (int i = 0; i < 3; ++i) {
      script.push_back(Tester(a + queries[i], c.readBacks[static_cast<size_t>(i)]));
      if (!c.settings.empty()) script.push_back(Tester(a + c.settings[static_cast<size_t>(i)]));
    }
    script = script + std::vector<Exchange>{Tester(a + "SENS:CORR:LOSS:INP1 0.0"), Tester(a + "SENS:CORR:LOSS:OUTP1 0.0"),
                                            Tester(a + "LEV:MODE " + c.levelMode), Tester(a + "PROC:BSS:DTC:LEV -80.0"),
                                            Tester(a + "SIGN:STAT?", c.state)};
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const int f = c.group == kIs800 ? 20 : 50;
    const std::vector<int> skipped = {0, 1, 2, 3, f, f + 2, f + 4, f + 6, f + 7};
    const std::vector<int> all = {0, 1, 2, 3, f, f + 1, f + 2, f + 3, f + 4, f + 5, f + 6, f + 7};
    EXPECT_EQ(StepNumbers(h, item), c.settings.empty() ? skipped : all);
    EXPECT_EQ(BlockAs<HandoverMeas>(h.Meas(item)).HandoffPassed, c.passed ? 1 : 0);
    EXPECT_EQ(h.Link().FailedCount, c.passed ? 0 : 1);
    EXPECT_EQ(h.Link().CurrentSecAddress, c.group);
    EXPECT_FALSE(h.Link().SystemSwitched);
  }
}

// The demo reads nothing back, so every setting of the branch is queued, and passes once. With a spec, the start
// tick is kept as in a run where the target group is configured, and left alone within the band.
template <class HandoverMeas>
void DemoQueuesEverySettingAndPasses(const HandoffTestSpec* spec = nullptr) {
  for (int32_t target : {0, 2}) {
    SCOPED_TRACE(target);
    ManualClock clock(5000);
    auto before = CallSetup(kIs800);
    SequenceHarness h;
    h.SetDemo(true);
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), BytesOf(Params(target)));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const std::vector<int> steps = target == 0 ? std::vector<int>{0, 1, 2, 3, 10, 11, 12, 13}
                                               : std::vector<int>{0, 1, 2, 3, 20, 21, 22, 23, 24, 25, 26, 27};
    EXPECT_EQ(StepNumbers(h, item), steps);
    EXPECT_EQ(BlockAs<HandoverMeas>(h.Meas(item)).HandoffPassed, 1);
    EXPECT_EQ(BlockAs<HandoverParams>(h.Params(item)).Connector, 1);
    EXPECT_EQ(h.Link().PassedCount, 1);
    if (spec != nullptr) {
      EXPECT_EQ(spec->startTime(h, item), target == 0 ? 5000u : 0u);
    }
  }
}

// The report: the target's settings as headings, then the verdict under the target's name; a target or
// slot off its list shows "---".
inline void ReportsTheTargetAndTheVerdict() {
  const struct {
    const char* name;
    int language;
    int32_t target, slot;
    std::vector<std::string> texts;
  } cases[] = {
      {"AMPS", kav::LangEnglish, 1, 0,
       {"Control Channel 333, CMAC 0, ACC RF Level -30.0 dBm, Voice Channel 1, VMAC 2, AVC RF Level -30.0 dBm",
        "SID 0, SCC 0, Attenuation (In/Out) 0.0 / 0.0 dB", "Handoff to AMPS with Fallback:"}},
      {"1900 in German", kav::LangGerman, 4, 2,
       {"DTCH Kanal 2, DTCH MAC 0, DTCH HF Pegel -80.0dBm, DTCH Slot 3&6, Dämpfungen (Eing./Ausg.) 0.0 / 0.0 dB",
        "Handoff zu TDMA IS136 PCS Band 1900 MHz"}},
      {"slot off its list", kav::LangEnglish, 2, 7,
       {"DTCH Channel 2, DTCH MAC 0, DTCH RF Level -80.0dBm, DTCH Slot ---, Attenuation (In/Out) 0.0 / 0.0 dB",
        "Handoff to TDMA IS136 Cellular Band 800 MHz:"}},
      {"target off its list", kav::LangEnglish, 9, 0, {"Handoff to ---:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::SetLanguage(c.language);
    std::vector<uint8_t> params = BytesOf(Params(c.target, c.slot)), meas(8, 0);
    meas[0] = 1;
    kav::test::RecordingCanvas canvas;
    EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
    EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 1));
    EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 2));
    kav::SetLanguage(kav::LangEnglish);
    std::vector<std::string> found;
    for (const auto& t : kav::test::ReportTexts(canvas.surface.Calls()))
      for (const auto& want : c.texts)
        if (t == want || kav::Cp1252ToUtf8(t) == want) found.push_back(want);
    EXPECT_EQ(found, c.texts);
  }
}

// The target button opens the dialog of the target selected now; a target dialog's OK lasts only until
// the main dialog ends: Cancel there drops it, OK keeps it.
inline void TargetDialogsFollowTheListAndTheMainDialogDecides() {
  const struct {
    const char* name;
    int32_t stored;
    int select;
    const char* caption;  // of the target dialog, empty for none
    int edit;
    int endMain;
  } cases[] = {
      {"AMPS with fallback over a stored IS-136 target, OK", 4, 1, "AMPS Configuration", 7005, kav::IDOK},
      {"1900 PCS, Cancel drops the channel", 0, 4, "TDMA IS136 Configuration", 7007, kav::IDCANCEL},
      {"800, OK keeps the channel", 0, 2, "TDMA IS136 Configuration", 7007, kav::IDOK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedDialogs host;
    const auto before = BytesOf(Params(c.stored));
    std::vector<uint8_t> p = before;
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "Handoff Configuration");
      s.Select(26004, c.select);
      s.Click(3);
      s.Click(c.endMain);
      return s.Result();
    });
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), c.caption);
      EXPECT_TRUE(s.Model().Find(kav::IDCANCEL) == nullptr);
      s.SetText(c.edit, "777");
      if (c.edit == 7005) s.SetText(28000, "5");  // no range check on the colour code
      s.Click(kav::IDOK);
      return s.Result();
    });
    Item().Item()->ConfigureTest(p.data());
    const auto q = BlockAs<HandoverParams>(p);
    if (c.endMain == kav::IDCANCEL) {
      EXPECT_EQ(p, before);
      continue;
    }
    EXPECT_EQ(q.HandoffTarget, c.select);
    if (c.edit == 7005) {
      EXPECT_EQ(q.AmpsVoiceChannel, 777u);
      EXPECT_EQ(q.AmpsScc, 5u);
    } else {
      EXPECT_EQ(q.DtchChannel, 777u);
    }
  }
  // A description of 40 characters is refused.
  ScopedDialogs host;
  std::vector<uint8_t> p = BytesOf(Params(0));
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    s.SetText(9019, std::string(40, 'x'));
    s.Click(kav::IDOK);
    EXPECT_FALSE(s.Ended());
    EXPECT_EQ(s.LastError(), "Please enter no more than 39 characters.");
    s.SetText(9019, "to AMPS");
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  EXPECT_STREQ(Item().Item()->GetDescription(p.data()), "to AMPS");
}

// The three dialogs stand as their resources lay them out: each control in its frame, in the order
// declared ("-": in no frame). The target button stands below the description frame, outside it; OK and
// Cancel stand in the row at the bottom wherever they are declared.
inline void DialogsStandInTheirFrames() {
  ScopedDialogs host;
  std::vector<std::string> seen;
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    seen.push_back(kav::test::FramesOf(s));
    s.Select(26004, 0);
    s.Click(3);
    s.Select(26004, 2);
    s.Click(3);
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  for (int target = 0; target < 2; ++target) {
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      seen.push_back(kav::test::FramesOf(s));
      s.Click(kav::IDOK);
      return s.Result();
    });
  }
  std::vector<uint8_t> p = BytesOf(Params(0));
  Item().Item()->ConfigureTest(p.data());
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "9007:- 26004:Target Network 7009:Attenuations 7010:Attenuations 25001:Attenuations "
                      "9019:Description 3:-",
                      "9007:- 7002:Control Channel 7008:Control Channel 7010:Control Channel 7005:Voice Channel "
                      "7009:Voice Channel 7011:Voice Channel 7003:Parameter 28000:Parameter",
                      "9007:- 7007:Traffic Channel (DTCH) 7012:Traffic Channel (DTCH) 7008:Traffic Channel (DTCH) "
                      "11000:Traffic Channel (DTCH)",
                  }));
}

}  // namespace kav::amps::handofftest
