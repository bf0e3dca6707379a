// Test helpers of the cdma2000 and 1xEV-DO call items: the function groups a stand-in for the items before hands out, one item's run after it, a call set-up's step 0 alone, and the report read in order.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/Messages.h"
#include "kav/Module.h"

namespace cdma::test {

using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Exchange;
using kav::test::Item;
using kav::test::ScopedDialogs;
using kav::test::ScriptedClock;
using kav::test::SequenceHarness;
using kav::test::StepNumbers;
using kav::test::Tester;

using Script = std::vector<Exchange>;
using Texts = std::vector<std::string>;

// Function-group addresses the stand-in hands out.
constexpr int kGsm900 = 5, kC2kCell = 10, kC2kPcs = 11, kC2k450 = 12, kC2kImt = 13, kEvdoNSig = 14, kEvdo = 15;
constexpr int kCdmaCell = 16, kCdmaPcs = 17;  // IS-95
constexpr int kAmps = 18;

// Stands in for the items before the one under test: installs the function groups (the harness clears
// them at run start) and the state an earlier item left.
class Stage : public kav::test::StandIn {
public:
  explicit Stage(SetUp setUp) : StandIn("Stage", std::move(setUp)) {}
};

// Every cdma2000 and IS-95 signalling group, both 1xEV-DO groups, AMPS and GSM 900 installed but those in `missing`
// (left -1), the call on `current`, a switch recorded or not.
inline std::function<void(SubModuleLink&)> Groups(int current, bool switched = false, int saved = -1,
                                                  std::vector<int> missing = {}) {
  return [=](SubModuleLink& l) {
    std::vector<std::pair<int, int>> groups;
    const std::pair<int, int> all[] = {{SecAddrGSM900Sig, kGsm900},     {SecAddrCDMA2KCellSig, kC2kCell},
                                       {SecAddrCDMA2KPCSSig, kC2kPcs},  {SecAddrCDMA2K450Sig, kC2k450},
                                       {SecAddrCDMA2KIMT2KSig, kC2kImt}, {SecAddrEVDONSig, kEvdoNSig},
                                       {SecAddrEVDOSig, kEvdo},
                                       {SecAddrCDMACellSig, kCdmaCell}, {SecAddrCDMAPCSSig, kCdmaPcs},
                                       {SecAddrAMPSSig, kAmps}};
    for (const auto& g : all) {
      bool lacking = false;
      for (int m : missing) lacking = lacking || m == g.first;
      if (!lacking) groups.push_back(g);
    }
    kav::test::InstallGroups(l, groups, current);
    l.SystemSwitched = switched;
    l.SavedSecAddress = saved;
  };
}

// The commands of one step to the tester, each with `prefix` (the group's "%i;"), the last one answered.
inline std::vector<kav::test::Exchange> Step(const std::string& prefix, const std::vector<std::string>& commands,
                                             const std::string& answer = {}) {
  std::vector<kav::test::Exchange> s;
  for (const std::string& c : commands) s.push_back(Tester(prefix + c));
  if (!s.empty()) s.back().answer = answer;
  return s;
}
// The same to the group at `address`.
inline std::vector<kav::test::Exchange> Step(int address, const std::vector<std::string>& commands,
                                             const std::string& answer = {}) {
  return Step(std::to_string(address) + ";", commands, answer);
}

// The item under test with the block `p`, after a stand-in that sets the link up (`setUp`, usually Groups)
// and, with `next`, before a marker that shows whether the run went on past it. The notices the item shows
// and hides are recorded.
template <class P, class M>
struct CallRun {
  Stage before;
  kav::test::SequenceHarness h;
  kav::test::Marker next{"Next"};
  int item = 0;
  kav::test::NoticeRecorder recorder{h.Port()};
  CallRun(const P& p, std::function<void(SubModuleLink&)> setUp, bool withNext = false)
      : before(std::move(setUp)) {
    h.Add(&before, nullptr, {});
    item = h.Add(Item(), kav::test::BytesOf(p));
    if (withNext) h.Add(&next, nullptr, {});
  }
  CallRun(const CallRun&) = delete;
  CallRun& operator=(const CallRun&) = delete;
  // Runs the sequence against the tester's `script`; a run that went astray fails the test.
  bool Go(const std::vector<kav::test::Exchange>& script) {
    h.Expect(script);
    const bool ok = h.Run();
    if (!ok) ADD_FAILURE() << h.Errors().front();
    return ok;
  }
  // The notices shown (text and picture) in order, and how often one was hidden.
  std::vector<std::pair<std::string, kav::LPARAM>> Notices() const {
    std::vector<std::pair<std::string, kav::LPARAM>> shown;
    for (int picture : recorder.events)
      if (picture >= 0) shown.emplace_back(recorder.texts.at(shown.size()), picture);
    return shown;
  }
  int Hides() const { return static_cast<int>(std::count(recorder.events.begin(), recorder.events.end(), -1)); }
  P Params() { return kav::test::BlockAs<P>(h.Params(item)); }
  M Meas() { return kav::test::BlockAs<M>(h.Meas(item)); }
  // The texts of the message boxes shown, in order.
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& m : h.Dialogs().Log()) texts.push_back(m.text);
    return texts;
  }
};

// A run of the item on `Groups(current)` with no switch recorded, the groups in `missing` lacking.
template <class P, class M, int kDefaultGroup = 0>
struct RunOn : CallRun<P, M> {
  explicit RunOn(const P& p, int current = kDefaultGroup, std::vector<int> missing = {})
      : CallRun<P, M>(p, Groups(current, false, -1, std::move(missing))) {}
};

// The item's name and block sizes, and the defaults it writes over a block of 0xAB bytes: the fields it
// leaves (run state, what the tester names) keep those bytes.
template <class P>
P NamedDefaults(const char* name, int32_t paramSize, int32_t measSize) {
  EXPECT_EQ(Item().Name(), name);
  EXPECT_EQ(Item().Item()->GetInitParamSize(), paramSize);
  std::vector<uint8_t> block(sizeof(P), 0xAB);
  Item().Item()->LoadDefaults(block.data());
  EXPECT_EQ(Item().Item()->GetMeasDataSize(block.data()), measSize);
  return BlockAs<P>(block);
}

// Every repeat of the item's steps `steps` (of any step when none are named) waited `delayMs` before it.
inline void ExpectRepeatDelay(const SequenceHarness& h, int item, int delayMs, std::vector<int> steps = {}) {
  for (const auto& s : h.Steps()) {
    if (s.itemIndex != item || s.stepResult != StepRepeat) continue;
    bool named = steps.empty();
    for (int n : steps) named = named || n == s.stepNumber;
    if (!named) continue;
    EXPECT_EQ(s.stepDelay, delayMs) << "step " << s.stepNumber;
  }
}

// The phone table's entry as the program applies it: 3.5 dB in and 4.5 dB out on every band.
inline void ApplyPhoneEntry(SubModuleLink& l) {
  for (int i = 0; i < 24; ++i) l.C2kEntry.Loss[i] = i % 2 == 0 ? 3.5 : 4.5;
}

// A call set-up on a new connection with "Attenuation In" 1.0 and "Attenuation Out" 2.0 under attenuation
// mode `mode`, the program applying the entry above when asked: `script`, its third and fourth commands (the
// losses on RF2 after the group's `prefix`) holding the table's values in mode 2 and the block's otherwise.
// Returns the parameters after the run.
template <class P, class M>
P PathLossRun(P p, int mode, Script script, const std::string& prefix) {
  p.AttenuationIn = 1.0;
  p.AttenuationOut = 2.0;
  RunOn<P, M> r(p);
  r.h.SetAttenuationMode(mode);
  r.h.Port().SetHandler(kav::UM_APPLY_PHONE_ENTRY, [&r](kav::WPARAM, kav::LPARAM) {
    ApplyPhoneEntry(r.h.Link());
    return kav::LRESULT{0};
  });
  const bool table = mode == 2;
  script[2].command = prefix + (table ? "SENS:CORR:LOSS:INP2 3.5" : "SENS:CORR:LOSS:INP2 1.0");
  script[3].command = prefix + (table ? "SENS:CORR:LOSS:OUTP2 4.5" : "SENS:CORR:LOSS:OUTP2 2.0");
  EXPECT_TRUE(r.Go(script));
  return r.Params();
}

// One case of a call set-up's step 0: the band (or network) index, the call's group before and the groups the
// tester lacks; the stop's message (null: none), the group the call is on after, and whether the running
// connection is kept.
struct GroupCase {
  const char* name;
  int index;
  int current;
  std::vector<int> missing;
  const char* message;
  int address;
  bool kept;
};

// Step 0 alone for the block `params` on `link`, with the case's groups installed and the dialogs hosted: it
// sends nothing, leaves the call on the case's group and stops with the case's message, or not at all.
inline void StepZero(std::vector<uint8_t>& params, const GroupCase& c, SubModuleLink& link) {
  for (int& a : link.SecAddressTable) a = -1;
  Groups(c.current, false, -1, c.missing)(link);
  link.StepNumber = 0;
  ScopedDialogs host;
  Item().Item()->ExecuteTest(&link, params.data());
  EXPECT_EQ(link.CurrentSecAddress, c.address);
  EXPECT_TRUE(link.TesterCommands.empty());
  EXPECT_EQ(link.ItemDone, c.message != nullptr);
  if (c.message == nullptr) {
    EXPECT_TRUE(host->Log().empty());
    return;
  }
  EXPECT_EQ(link.StepResult, 4);
  ASSERT_EQ(host->Log().size(), 1u);
  EXPECT_EQ(host->Log()[0].text, c.message);
}

// Puts the language back to English when the test ends, whatever the test switched to.
struct EnglishAtEnd {
  EnglishAtEnd() = default;
  EnglishAtEnd(const EnglishAtEnd&) = delete;
  EnglishAtEnd& operator=(const EnglishAtEnd&) = delete;
  ~EnglishAtEnd() { kav::SetLanguage(kav::LangEnglish); }
};

// The report lines the item draws for the blocks `p` and `m`, one text a line.
template <class P, class M>
std::string ReportOf(const P& p, const M& m) {
  kav::test::SequenceHarness h;
  const int item = h.Add(Item(), kav::test::BytesOf(p));
  h.Meas(item) = kav::test::BytesOf(m);
  std::string all;
  for (const std::string& t : kav::test::ReportTexts(h.DrawReport())) all += t + "\n";
  return all;
}

// Each of `expected` stands in `all`, in this order.
inline void ExpectInOrder(const std::string& all, const std::vector<std::string>& expected) {
  size_t at = 0;
  for (const std::string& e : expected) {
    const size_t found = all.find(e, at);
    ASSERT_NE(found, std::string::npos) << e << "\n" << all;
    at = found + e.size();
  }
}

}  // namespace cdma::test
