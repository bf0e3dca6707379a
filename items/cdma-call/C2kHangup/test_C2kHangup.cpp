// "CDMA 2000 Call Release" through the item harness: group check, the release wait at its limit and across the tick wrap, notices, the return after a fallback handoff, freeing one or both systems, demo, report, dialog.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "kav/DialogModel.h"

#include "../common/CdmaTestSupport.h"
#include "C2kHangupBlocks.h"
#include "ReleaseTest.h"

namespace {

using kav::test::BlockAs;
using kav::test::SequenceHarness;
using namespace cdma::test;

using c2khangup::HangupMeas;
using kav::test::release::Params;

std::string Prefixed(int address, const char* command) { return std::to_string(address) + ";" + command; }

TEST(C2kHangup, NameSizesDefaultsAndKeys) { kav::test::release::ExpectBlocksAndKeys("CDMA 2000 Call Release"); }

// Step 0 runs only on a cdma2000 signalling group; -1 is no group even when the tester lacks one.
TEST(C2kHangup, RunsOnlyOnACdma2000Group) {
  const struct {
    const char* name;
    int current;
    std::vector<int> missing;
    bool runs;
  } cases[] = {
      {"cellular", kC2kCell, {}, true},
      {"PCS", kC2kPcs, {}, true},
      {"450", kC2k450, {}, true},
      {"IMT-2000", kC2kImt, {}, true},
      {"no call set up", 0, {}, false},
      {"1xEV-DO", kEvdo, {}, false},
      {"GSM", kGsm900, {}, false},
      {"-1 while the tester lacks the 450 group", -1, {SecAddrCDMA2K450Sig}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stage before(Groups(c.current, false, -1, c.missing));
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), Params(1));
    if (c.runs) h.Expect({Tester(Prefixed(c.current, "SIGN:STAT?"), "ALER")});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto log = h.Dialogs().Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, c.runs ? "The Dorn must be in call state to perform this testitem !"
                                  : "This testitem does not support the current instrument state !");
    EXPECT_EQ(StepNumbers(h, item), c.runs ? (std::vector<int>{0, 1}) : (std::vector<int>{0}));
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    EXPECT_EQ(BlockAs<HangupMeas>(h.Meas(item)).ReleaseExecuted, 0);
  }
}

// "REG" passes; "CEST" waits in 100 ms steps until more than "Maximum Time" has passed since the release;
// any other state fails at once. Every verdict hides the notice.
TEST(C2kHangup, WaitsForTheRegistrationUpToTheLimit) {
  const uint32_t nearWrap = 0xFFFFFFFFu - 2000;
  const std::vector<int> hidden = {-1}, shownAndHidden = {4, -1};
  Stage before(Groups(kC2kCell));
  kav::test::release::ExpectWaits(
      {
          {"tester: registered at once", 1, 5, {1000}, {"REG"}, true, hidden},
          {"tester: at the limit the wait goes on", 1, 5, {1000, 3000, 6000}, {"CEST", "CEST", "REG"}, true, hidden},
          {"tester: 1 ms over fails", 1, 5, {1000, 6001}, {"CEST"}, false, hidden},
          {"tester: across the wrap at the limit", 1, 5, {nearWrap, nearWrap + 5000}, {"CEST", "REG"}, true, hidden},
          {"tester: across the wrap 1 ms over", 1, 5, {nearWrap, nearWrap + 5001}, {"CEST"}, false, hidden},
          {"tester: signalling on is no registration", 1, 5, {1000}, {"SON"}, false, hidden},
          {"tester: 0 s, 1 ms later fails", 1, 0, {1000, 1001}, {"CEST"}, false, hidden},
          {"phone: registered after a wait", 0, 5, {1000, 2000}, {"CEST", "REG"}, true, shownAndHidden},
          {"phone: never released", 0, 5, {1000, 6001}, {"CEST"}, false, shownAndHidden},
          {"another release type is the tester's", 7, 5, {1000}, {"REG"}, true, hidden},
      },
      before, kC2kCell, [](int32_t type) { return type != 0; });
}

// After a handoff with fallback: the release goes to the switched system, which has until "Maximum Time"
// to report its signalling off; then "REG" or "SON" in the saved group passes within the same limit.
// Freeing the tester switches off the switched system too when it never reported, then the saved group.
TEST(C2kHangup, ReturnsToTheSavedGroupAfterAFallbackHandoff) {
  Stage before(Groups(kC2kPcs, true, kC2kCell));
  kav::test::release::ExpectFallbacks(
      {
          {"registered in the saved group", false, {1000}, {"SOFF"}, kC2kCell, {"REG"}, true, {}, kC2kCell, false},
          {"signalling on counts as back", true, {1000, 2000}, {"CEST", "SOFF"}, kC2kCell, {"SON"}, true,
           {"10;PROC:SIGN:ACT SOFF"}, 0, false},
          {"not registered in time", false, {1000, 6001}, {"SOFF"}, kC2kCell, {"ALER"}, false, {}, kC2kCell, false},
          {"no signalling off in time, kept", false, {1000, 6001, 6001}, {"CEST"}, kC2kPcs, {"CEST"}, false, {},
           kC2kPcs, true},
          {"no signalling off in time, both freed", true, {1000, 6001, 6001}, {"CEST"}, kC2kPcs, {"CEST"}, false,
           {"11;PROC:SIGN:ACT SOFF", "10;PROC:SIGN:ACT SOFF"}, 0, false},
      },
      before, kC2kPcs, kC2kCell);
}

// The demo passes once on either path (the TDMA release's demo); after a fallback it returns to the saved group.
TEST(C2kHangup, DemoPassesOnceOnEitherPath) {
  Stage straight(Groups(kC2kCell));
  Stage switched(Groups(kC2kPcs, true, kC2kCell));
  kav::test::release::ExpectDemoPassesOnce(straight, switched, Params(1, true), 0);
}

// The report is the TDMA release's, with "Call Release Test:" from this library's own table.
TEST(C2kHangup, ReportLineInBothLanguages) { kav::test::release::ExpectReportLine(); }

// The three settings, "Maximum Time" as a whole number; a text that is none keeps the dialog open, and
// Cancel changes nothing.
TEST(C2kHangup, DialogEditsTheThreeSettings) {
  const struct {
    const char* name;
    int language;
    const char* caption;
    const char* fromTester;
  } languages[] = {{"English", kav::LangEnglish, "Call Release Configuration", "Release from Testset Dorn"},
                   {"German", kav::LangGerman, "Konfiguration des Rufabbaus", "Rufabbau vom Dorn"}};
  for (const auto& l : languages) {
    SCOPED_TRACE(l.name);
    kav::SetLanguage(l.language);
    ScopedDialogs host;
    std::vector<uint8_t> p = Params(0, true, 20);
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), l.caption);
      EXPECT_EQ(s.GetSelection(6000), 0);
      EXPECT_TRUE(s.GetCheck(6002));
      s.Select(6000, 1);
      EXPECT_EQ(s.GetText(6000), l.fromTester);
      s.SetCheck(6002, false);
      s.SetText(9031, "2.5");
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended());
      s.SetText(9031, "45");
      s.Click(kav::IDOK);
      return s.Result();
    });
    Item().Item()->ConfigureTest(p.data());
    EXPECT_EQ(p, Params(1, false, 45));

    const std::vector<uint8_t> kept = p;
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      s.SetText(9031, "3");
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    Item().Item()->ConfigureTest(p.data());
    EXPECT_EQ(p, kept);
  }
  kav::SetLanguage(kav::LangEnglish);
}

}  // namespace
