// Test helpers the WCDMA call items' tests share: the tester's exchanges, one step or evaluation by itself, the common settings, the call setups' scripts, the check of one open-loop judgement and of the waits no notice announces.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/Secret.h"

namespace kav::test {

namespace wcdmacall {

// The function groups the tests install: the WCDMA signalling group, and a GSM one as the foreign group.
constexpr int kWcdma = 8;
constexpr int kGsm900 = 3;

// One exchange with the WCDMA signalling group.
inline Exchange W(const std::string& command, const std::string& answer = {}) {
  return Tester("8;" + command, answer);
}

// The default authentication key as the "SKEY" command carries it.
inline std::string DefaultKey() {
  return "'" + kav::MarkSecret("5A7C19E3B4D2F86B") + "','" + kav::MarkSecret("C3E19B57A2D8E46F") + "'";
}

// What the step-0 check shows.
inline const std::string kWrongState = "This testitem does not support the current instrument state !";
inline const std::string kNoOption = "This testitem requires an option, which was not installed on the Dorn!";
inline const std::string kMismatch = "Mismatch between network setting and current instrument state !";
inline const std::string kBadKey =
    "The authentication key must be 16 hexadecimal digits: the call setup was not started !";

// The commands of one step of the item under test, by itself, for its default block as `change` leaves it.
template <class Params>
std::vector<std::string> StepCommands(int step, const std::function<void(Params&)>& change, int current = kWcdma) {
  SubModuleLink link;
  Params p = DefaultsAs<Params>(Item());
  change(p);
  link.CurrentSecAddress = current;
  link.StepNumber = step;
  Item().Item()->ExecuteTest(&link, &p);
  return link.TesterCommands;
}

// The call setups' step 2 with the defaults from no function group: connector RF2, no losses, band already OB1.
inline std::vector<Exchange> ConnectorAndLossScript() {
  return {W("INP:STAT RF2"), W("OUTP:STAT RF2"), W("SENS:CORR:LOSS:INP2 0.0"), W("SENS:CORR:LOSS:OUTP2 0.0"),
          W("CONF:NETW:OBAN?", "OB1")};
}

// Steps 7, 9 and 11 of a tester that already holds the block's open-loop values.
inline std::vector<Exchange> OpenLoopValuesHeld() {
  return {W("CONF:UES:PCON:OLPC:INT?", "-80"), W("CONF:UES:PCON:OLPC:CVAL?", "-29"),
          W("CONF:UES:PCON:OLPC:PCP:RPOW?", "31")};
}

// Steps 28 to 30: registered after one poll, then the identity.
inline std::vector<Exchange> RegisteredAndIdentified() {
  return {W("SIGN:STAT?", "SYNC"), W("SIGN:STAT?", "REG"), W("SIGN:RITY?", "\"IMSI\""),
          W("SIGN:RID?", "\"001010123456789\"")};
}

// The texts of the messages a run showed, in order.
inline std::vector<std::string> ShownMessages(SequenceHarness& h) {
  std::vector<std::string> messages;
  for (const auto& shown : h.Dialogs().Log()) messages.push_back(shown.text);
  return messages;
}

// Opens the item's dialog on block `p` and runs `script` in it; `p` is what the dialog leaves.
template <class Params>
void ConfigureWithScript(Params& p, const std::function<void(dlg::DialogSession&)>& script) {
  ScopedDialogs host;
  host->QueueDialog([&](dlg::DialogSession& s) {
    script(s);
    return s.Result();
  });
  Item().Item()->ConfigureTest(&p);
}

// What a call setup's run shows, judges and counts.
struct CallSetupOutcome {
  std::vector<std::string> messages;
  uint8_t callPassed, callExecuted;
  int passed, failed;
};

// Runs block `params` of the item under test after `init` and before `end` (a "Test End" marker)
// to the answers of `script`, and checks the outcome and that the run reached `end` once; a run
// that a message stopped stops at step 0. The result: the item's index in `h`, -1 when the run
// failed or was stopped.
template <class Meas>
int RunCallSetup(SequenceHarness& h, StandIn& init, Marker& end, const std::vector<uint8_t>& params,
                 const std::vector<Exchange>& script, const CallSetupOutcome& expected) {
  h.Add(&init, nullptr, {});
  const int index = h.Add(Item(), params);
  h.Add(&end, nullptr, {});
  h.Expect(script);
  if (!h.Run()) {
    ADD_FAILURE() << h.Errors().front();
    return -1;
  }
  EXPECT_EQ(ShownMessages(h), expected.messages);
  const Meas m = BlockAs<Meas>(h.Meas(index));
  EXPECT_EQ(m.CallTestPassed, expected.callPassed);
  EXPECT_EQ(m.CallTestExecuted, expected.callExecuted);
  EXPECT_EQ(h.Link().PassedCount, expected.passed);
  EXPECT_EQ(h.Link().FailedCount, expected.failed);
  EXPECT_EQ(end.runs, 1);
  if (expected.messages.empty()) return index;
  EXPECT_EQ(StepNumbers(h, index), std::vector<int>{0});
  return -1;
}

// A demo run of block `params` after `init`, with the IMEI requested: the identity and serial
// number `serial` it gives, five passed verdicts and none failed. The result: the measurement block.
template <class Meas>
Meas RunDemoCallSetup(StandIn& init, const std::vector<uint8_t>& params, const std::string& serial) {
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(&init, nullptr, {});
  const int index = h.Add(Item(), params);
  if (!h.Run()) {
    ADD_FAILURE() << h.Errors().front();
    return {};
  }
  EXPECT_EQ(h.Link().MsSubscriberId, "IMSI-12345678");
  EXPECT_EQ(h.Link().MsSerialNumber, serial);
  EXPECT_EQ(h.Link().PassedCount, 5);
  EXPECT_EQ(h.Link().FailedCount, 0);
  return BlockAs<Meas>(h.Meas(index));
}

}  // namespace wcdmacall

// One evaluation of the item under test by itself, with the answer given.
template <class Params, class Meas>
struct Evaluated {
  Params p;
  Meas m;
  SubModuleLink link;
};
template <class Params, class Meas>
void Evaluate(Evaluated<Params, Meas>& e, int step, const std::string& answer) {
  std::vector<uint8_t> p = BytesOf(e.p), m = BytesOf(e.m);
  EvaluateStep(Item(), e.link, step, answer, p, m);
  e.p = BlockAs<Params>(p);
  e.m = BlockAs<Meas>(m);
}

// The run state a call setup keeps for its later steps, as step 0 on the WCDMA group and step 1's
// connector answer leave it: with `signallingOn` the group was current already and no switch-on notice
// is shown, else the cell is set up afresh.
template <class Params, class Meas>
void StartOnTheGroup(Evaluated<Params, Meas>& e, bool signallingOn, const char* options) {
  for (int32_t& address : e.link.SecAddressTable) address = -1;
  e.link.SecAddressTable[SecAddrWCDMASig] = wcdmacall::kWcdma;
  e.link.CurrentSecAddress = signallingOn ? wcdmacall::kWcdma : 0;
  e.link.TesterOptions = options;
  e.link.StepNumber = 0;
  std::vector<uint8_t> p = BytesOf(e.p);
  Item().Item()->ExecuteTest(&e.link, p.data());
  e.p = BlockAs<Params>(p);
  e.link.TesterCommands.clear();
  Evaluate(e, 1, e.p.Connector == 0 ? "RF1" : "RF2");
}

// One evaluation of a polling step as the sequencer starts it: no result asked yet.
template <class Params, class Meas>
void EvaluatePoll(Evaluated<Params, Meas>& e, int step, const std::string& answer) {
  e.link.StepResult = StepContinue;
  e.link.StepDelay = 0;
  e.link.ItemDone = false;
  Evaluate(e, step, answer);
}

// A wait for the phone that no notice announces: polled at `step` with `answer`, one tick per evaluation.
struct SilentWait {
  const char* name;
  bool signallingOn;
  int step;
  const char* answer;
  std::vector<uint32_t> ticks;
  bool ends;
};

// The call setups' registration (step 28) and registration test's measurement (step 17): with the
// signalling on before the item they end 600 s after their first repeat, after the switch-on notice never.
inline std::vector<SilentWait> RegistrationSilentWaits() {
  return {
      {"registration: at the bound the wait goes on", true, 28, "SYNC", {1000, 601000}, false},
      {"registration: 1 ms over fails", true, 28, "SYNC", {1000, 601001}, true},
      {"registration: unreadable, 1 ms over fails", true, 28, "NAN", {1000, 601001}, true},
      {"registration after switch-on notice: no bound", false, 28, "SYNC", {1000, 4000000000u}, false},
      {"registration test: at the bound the wait goes on", true, 17, "RUN", {1000, 601000}, false},
      {"registration test: 1 ms over fails", true, 17, "RUN", {1000, 601001}, true},
      {"registration test after switch-on notice: no bound", false, 17, "RUN", {1000, 4000000000u}, false},
  };
}

// Each wait of `cases` polled on block `p` after step 0 with tester options `options`: a wait that ends
// is a failed call, one that goes on repeats every 100 ms.
template <class Params, class Meas>
void ExpectSilentWaitsBounded(const std::vector<SilentWait>& cases, const Params& p, const char* options) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock(c.ticks);
    Evaluated<Params, Meas> e{p, {}, {}};
    StartOnTheGroup(e, c.signallingOn, options);
    for (size_t n = 0; n < c.ticks.size(); ++n) EvaluatePoll(e, c.step, c.answer);
    EXPECT_EQ(e.link.ItemDone, c.ends);
    EXPECT_EQ(e.m.CallTestExecuted, c.ends ? 1 : 0);
    EXPECT_EQ(e.m.CallTestPassed, 0);
    EXPECT_EQ(e.link.FailedCount, c.ends ? 1 : 0);
    EXPECT_EQ(e.link.PassedCount, 0);
    if (!c.ends) {
      EXPECT_EQ(e.link.StepResult, StepRepeat);
      EXPECT_EQ(e.link.StepDelay, 100);
    }
  }
}

// The block after common settings of 4.5/5.5 dB and connector `connector`, valid by `flags`.
template <class Params>
Params AfterCommonSettings(std::vector<uint8_t> params, uint32_t flags, int32_t connector) {
  CommonSettingsBlock block{};
  block.AttenuationIn = 4.5;
  block.AttenuationOut = 5.5;
  block.Connector = connector;
  block.ValidFlags = flags;
  Item().Item()->CommonSettings(params.data(), &block);
  return BlockAs<Params>(params);
}

// The call setups take the attenuations by bit 0 and the connector by bit 1.
template <class Params>
void ExpectCommonSettingsTaken() {
  const struct {
    uint32_t flags;
    double in, out;
    int32_t connector;
  } common[] = {{1, 4.5, 5.5, 1}, {2, 0.0, 0.0, 0}, {0, 0.0, 0.0, 1}};
  for (const auto& c : common) {
    SCOPED_TRACE(c.flags);
    const Params r = AfterCommonSettings<Params>(Item().DefaultParams(), c.flags, 0);
    EXPECT_EQ(r.AttenuationIn, c.in);
    EXPECT_EQ(r.AttenuationOut, c.out);
    EXPECT_EQ(r.Connector, c.connector);
  }
}

// An open-loop answer and what its judgement stores and counts; `stopped`: too few values, the item
// stops with its message.
struct OpenLoopJudgement {
  const char* answer;
  uint8_t passed, executed;
  int passedCount, failedCount, nanCount;
  bool stopped;
};
inline void ExpectOpenLoopJudged(const OpenLoopJudgement& c, uint8_t passed, uint8_t executed,
                                 const SubModuleLink& link, ScopedDialogs& host) {
  EXPECT_EQ(passed, c.passed);
  EXPECT_EQ(executed, c.executed);
  EXPECT_EQ(link.PassedCount, c.passedCount);
  EXPECT_EQ(link.FailedCount, c.failedCount);
  EXPECT_EQ(link.NanCount, c.nanCount);
  EXPECT_EQ(link.StepResult == StepToTestEnd, c.stopped);
  if (c.stopped) {
    ASSERT_EQ(host->Log().size(), 1u);
    EXPECT_EQ(host->Log()[0].text, "The number of return values was unexpected low !");
  }
}

// Each answer of `cases` judged at step 18 (registration test 1's result) of block `p`.
template <class Params, class Meas, size_t N>
void ExpectRegistrationJudged(const OpenLoopJudgement (&cases)[N], const Params& p) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ScopedDialogs host;
    Evaluated<Params, Meas> e{p, {}, {}};
    Evaluate(e, 18, c.answer);
    ExpectOpenLoopJudged(c, e.m.Registration[0].Passed, e.m.Registration[0].Executed, e.link, host);
  }
}

}  // namespace kav::test
