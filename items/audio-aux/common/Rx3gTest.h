// What the WCDMA receiver items' tests share: a run behind a stand-in call set-up, the tester's and the generator's scripts, notices, report and dialog helpers.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "AuxTest.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"

namespace kav::test::rx3g {

// The WCDMA group's address the stand-in call set-up leaves current.
constexpr int kWcdma = 5;
inline const char* const kTavexIdentity = "Tavex,SMU200A,1234,2.0";
inline const char* const kOrdalIdentity = "Ordal Inc.,E4438C,MY123,C.04";
inline const char* const kConnectionBroken = "Connection broken, test aborted.";
inline const char* const kSyncLost =
    "  BER synchronization lost, test aborted.\nUE input sensitivity might be not sufficient.";

// One run of the item under test behind a call set-up that leaves the WCDMA group current; a test
// end follows. The notices shown and hidden are recorded.
struct ReceiverRun {
  SequenceHarness h;
  StandIn call{"WCDMA Call Setup", [](SubModuleLink& l) { l.CurrentSecAddress = kWcdma; }};
  Marker end{"Test End"};
  int item = 0;
  NoticeRecorder notices{h.Port()};
  explicit ReceiverRun(std::vector<uint8_t> params) {
    h.Add(&call, nullptr, {});
    item = h.Add(Item(), std::move(params));
    h.Add(&end, nullptr, {});
  }
  template <class T>
  T M() {
    return BlockAs<T>(h.Meas(item));
  }
  template <class T>
  T P() {
    return BlockAs<T>(h.Params(item));
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& shown : h.Dialogs().Log()) texts.push_back(shown.text);
    return texts;
  }
  int LastStep() { return StepNumbers(h, item).back(); }
};

// A command of the WCDMA group and one of the generator.
inline Exchange Wcdma(const std::string& command, std::string answer = {}) {
  return Tester(std::to_string(kWcdma) + ";" + command, std::move(answer));
}
inline Exchange Gen(std::string command, std::string answer = {}) {
  return {Channel::Aux1, std::move(command), std::move(answer)};
}

inline std::vector<Exchange> ChannelQuery(const std::string& answer) {
  return {Wcdma(" CONF:BSS:CHAN?;:CONF:NETW:OBAN?", answer)};
}
inline std::vector<Exchange> Identity(const std::string& answer) { return {Gen("*rst"), Gen("*idn?", answer)}; }
// The tester's BER set-up at -103.7 dBm, 18 dBm and 50 blocks unless told, then the call check.
inline std::vector<Exchange> BerSetup(bool blank, const std::string& call, const char* ior = "-103.70",
                                      const char* power = "18.0", const char* blocks = "50") {
  const std::string b = blank ? " " : "";
  return {Wcdma(std::string("CONF:BSS:OPOW ") + ior),
          Wcdma("CONF:BSS:PHYS:LEV:CPIC:PRIM -3.3"),
          Wcdma("CONF:BSS:PHYS:LEV:SCH:PRIM -8.3"),
          Wcdma("CONF:BSS:PHYS:LEV:SCH:SEC -8.3"),
          Wcdma("CONF:BSS:PHYS:LEV:CCPC:PRIM -5.3"),
          Wcdma("CONF:BSS:PHYS:LEV:DPDC -10.3"),
          Wcdma("CONF:BSS:PHYS:DPCH:POFF 0.00"),
          Wcdma(b + "LEV:MODE AUT"),
          Wcdma(b + "CONF:BSS:TPC:PTYP CLOP"),
          Wcdma(b + "CONF:UES:PCON:TPOW:REF TPOW"),
          Wcdma(b + "CONF:UES:PCON:TPOW:VAL " + power),
          Wcdma("CONF:RXQ:BER:CONT:REP SING, NONE, NONE"),
          Wcdma(std::string("CONF:RXQ:BER:CONT:TBL ") + blocks),
          Wcdma("SIGN:STAT?", call)};
}
inline std::vector<Exchange> CallCheck(const std::string& call) { return {Wcdma("SIGN:STAT?", call)}; }
// The BER measurement, which the item makes only in a call.
inline std::vector<Exchange> Ber(const std::string& call, const std::string& answer) {
  if (call != "CEST") return {};
  return {Wcdma("INIT:RXQ:BER"), Wcdma("FETC:RXQ:BER?", answer)};
}

// The WCDMA test-model interferer of either generator with scrambling code 255; `channelCode` adds the
// channelization code of channel 24.
inline std::vector<Exchange> Modulation(bool ordal, bool channelCode) {
  std::vector<Exchange> s;
  if (ordal) {
    s = {Gen("sour:W3GP:PRES"), Gen("sour:W3GP:SETT:TMOD:BST1 'TEST1_16'"), Gen("sour:W3GP:BST1:chan2:pow -10"),
         Gen("sour:W3GP:BST1:chan3:pow -10")};
    if (channelCode) s.push_back(Gen("sour:W3GP:BST1:chan24:ccod 125"));
    return s + std::vector<Exchange>{Gen("sour:W3GP:BST1:SCOD #Hff"), Gen("sour:W3GP:State ON;*WAI")};
  }
  s = {Gen("sour:BB:W3GP:PRES"), Gen("sour:BB:W3GP:SETT:TMOD:BST1 'Test_Model_1_16channels'")};
  if (channelCode) s.push_back(Gen("sour:BB:W3GP:BST1:chan24:ccod 125"));
  return s + std::vector<Exchange>{Gen("sour:BB:W3GP:BST1:SCOD #Hff"), Gen("sour:BB:W3GP:State ON;*WAI")};
}

// A run of an item with interferer positions, as far as it gets: the call check before each position's BER
// and that BER's answer, and what the run ends with.
struct PositionCase {
  const char* name;
  bool ordal;
  std::vector<std::string> calls, bers;
  int lastStep, passedCount, failedCount;
  uint8_t executed;
  std::vector<uint8_t> passed;
  std::vector<std::string> messages;
  int nanCount = 0;
};
// The script of such a run after `start`: before each position the generator's move there (`moves`, the first
// one usually empty), the tester's BER set-up with the first call check (at Ior `ior`) or a call check, then
// the BER.
inline std::vector<Exchange> PositionScript(std::vector<Exchange> start, std::span<const std::vector<Exchange>> moves,
                                            bool blank, const char* ior, const PositionCase& c) {
  for (size_t k = 0; k < c.calls.size() && k < moves.size(); ++k)
    start = start + moves[k] + (k == 0 ? BerSetup(blank, c.calls[k], ior) : CallCheck(c.calls[k])) +
            Ber(c.calls[k], c.bers[k]);
  return start;
}
// Runs `script` and checks what every such run shows: the commands, the step it ends at (always with
// StepResult 0, the run going on to the test end), the counters, the operator's messages and the block's
// executed and passed bytes.
template <class Meas>
void ExpectPositionRun(ReceiverRun& r, const std::vector<Exchange>& script, const PositionCase& c) {
  r.h.Expect(script);
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  EXPECT_EQ(SentCommands(r.h, Item().Name()), CommandsIn(script));
  EXPECT_EQ(r.h.ItemsRun(), (std::vector<std::string>{"WCDMA Call Setup", Item().Name(), "Test End"}));
  EXPECT_EQ(r.LastStep(), c.lastStep);
  EXPECT_EQ(LastStepOf(r.h, Item().Name()).stepResult, 0);
  EXPECT_EQ(r.h.Link().PassedCount, c.passedCount);
  EXPECT_EQ(r.h.Link().FailedCount, c.failedCount);
  EXPECT_EQ(r.h.Link().NanCount, c.nanCount);
  EXPECT_EQ(r.Messages(), c.messages);
  const auto m = r.M<Meas>();
  EXPECT_EQ(m.Executed, c.executed);
  EXPECT_EQ(std::vector<uint8_t>(std::begin(m.Passed), std::end(m.Passed)), c.passed);
  // Each position measured keeps the tester's BER, or no number where it gave none (never the 0 % it reads as);
  // the tester's "NAN" ends the run before anything is kept.
  for (size_t k = 0; k < c.bers.size() && k < c.calls.size() && k < std::size(m.Ber); ++k) {
    if (c.calls[k] != "CEST") break;
    const std::string first = c.bers[k].substr(0, c.bers[k].find_first_of(",;"));
    if (first == "NAN") break;
    const std::optional<double> given = ReadNumber(first);
    EXPECT_EQ(m.Ber[k], given ? *given : kNoNumber) << "position " << k << ": " << c.bers[k];
  }
}
// Runs the demo and checks the verdict, that the block is executed, every BER between 0 and the limit (0
// when no BER can pass) and the centre frequency the demo sets.
template <class Params, class Meas>
void ExpectDemoRun(ReceiverRun& r, int passedCount, int failedCount, double centre) {
  r.h.SetDemo(true);
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  EXPECT_EQ(r.h.Link().PassedCount, passedCount);
  EXPECT_EQ(r.h.Link().FailedCount, failedCount);
  const auto p = r.P<Params>();
  const auto m = r.M<Meas>();
  EXPECT_EQ(m.Executed, 1);
  for (double ber : m.Ber) {
    EXPECT_GE(ber, 0.0);
    EXPECT_LE(ber, std::max(p.BerUpperLimit, 0.0));
  }
  EXPECT_NEAR(p.CenterFrequency, centre, 1e-9);
}

// The demo's executed byte after each of `steps`, run by themselves in that order on one measurement block.
template <class Meas>
std::vector<uint8_t> DemoExecutedAt(std::vector<uint8_t> params, std::initializer_list<int> steps) {
  std::vector<uint8_t> meas(sizeof(Meas));
  std::vector<uint8_t> executed;
  SubModuleLink link;
  ScopedPort port;
  for (int step : steps) {
    link.StepNumber = step;
    Item().Item()->DemoResult(&link, params.data(), meas.data());
    executed.push_back(BlockAs<Meas>(meas).Executed);
  }
  return executed;
}

// A field the dialog's "Use Std Values" button (control 3) sets, and the value it takes.
struct StdValue {
  size_t offset;
  double value;
};
// Clicks "Use Std Values" and OK on `p`: the block comes back as `p` with the standard values in their
// fields and no other byte changed.
template <class Params>
void ExpectOnlyStandardValuesSet(const Params& p, std::initializer_list<StdValue> standard) {
  std::vector<uint8_t> expected = BytesOf(p);
  for (const StdValue& v : standard) std::memcpy(expected.data() + v.offset, &v.value, sizeof v.value);
  EXPECT_EQ(RunItemDialog(BytesOf(p),
                          [](dlg::DialogSession& s) {
                            s.Click(3);
                            s.Click(IDOK);
                          }),
            expected);
}

// One step's ExecuteTest by itself: the device it names and the generator commands it queues.
inline std::pair<std::string, std::vector<std::string>> GeneratorStep(int step, std::vector<uint8_t>& params) {
  SubModuleLink link;
  ScopedPort port;
  link.CurrentSecAddress = kWcdma;
  link.StepNumber = step;
  Item().Item()->ExecuteTest(&link, params.data());
  return {link.Aux1DeviceName, std::vector<std::string>(link.Aux1Commands.begin(), link.Aux1Commands.end())};
}

}  // namespace kav::test::rx3g
