// "Print Report Parts" through the item harness: the filter handed to the main window, printing, keys and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"

#include "ReportPrintBlocks.h"

namespace {

using kav::test::Item;
using kav::test::SequenceHarness;

// Builds the stored block as raw bytes, flags in the order of the struct. The block starts zeroed,
// so a filter shorter than 40 characters ends in zeros and whole blocks can be compared byte by
// byte.
std::vector<uint8_t> Params(const std::string& filter, bool basicInit, bool testEnd, bool overwrite, bool print) {
  reportprint::ReportPrintParams p{};
  // A filter that fills the field gets no terminator.
  std::memcpy(p.FilterText, filter.data(), std::min(filter.size(), sizeof p.FilterText));
  p.AlwaysShowBasicInit = basicInit ? 1 : 0;
  p.AlwaysShowEndItems = testEnd ? 1 : 0;
  p.OverwriteViewFilter = overwrite ? 1 : 0;
  p.StartPrinting = print ? 1 : 0;
  return kav::test::BytesOf(p);
}

// What the main window saw: the messages in order, and the view state when it printed.
struct Seen {
  std::vector<unsigned> messages;
  std::string printedFilter;
  // Stays -1 until the print handler runs, so a print that never came cannot pass for a view mode
  // of 0.
  int32_t printedMode = -1;
};

// One run and its expected outcome. modeAfter leaves out the extra view bits of the second pass;
// the test ORs them in when it compares.
struct RunCase {
  const char* what;
  std::vector<uint8_t> params;
  bool demo;
  std::vector<unsigned> messages;
  std::string filterAfter;
  int32_t modeAfter;
};

// View bits the item must leave alone: ViewShowInit and ViewShowTestEnd are missing here because
// the request's mask covers just those two.
constexpr int32_t kOtherBits = ViewFailedOnly | ViewSummaryOnly | ViewNoAnnex | ViewCondensed | ViewVerdictsOnly |
                               ViewNoLimits | ViewNoRefresh;

TEST(ReportPrint, HandsTheFilterToTheMainWindowAndPrints) {
  const std::string full(40, 'f');  // a damaged block: the filter fills its field without terminator
  // Each run starts with filter "1-3" and mode ViewShowTestEnd | ViewFailedOnly. With overwrite
  // set, the two show bits are replaced: basic init on and test end off gives ViewShowInit |
  // ViewFailedOnly. With overwrite clear, filter "9" and both show flags have no effect.
  const std::vector<RunCase> cases = {
      {"print only: the view keeps its filter", Params("9", true, true, false, true), false,
       {kav::UM_PRINT_REPORT}, "1-3", ViewShowTestEnd | ViewFailedOnly},
      {"both switches off: nothing but the end", Params("9", true, true, false, false), false, {}, "1-3",
       ViewShowTestEnd | ViewFailedOnly},
      {"empty filter, init shown, end items not", Params("", true, false, true, false), false,
       {kav::UM_REFRESH_MAIN_WINDOW}, "", ViewShowInit | ViewFailedOnly},
      {"filter and print: printed with the new filter", Params("2,4-6", true, true, true, true), false,
       {kav::UM_REFRESH_MAIN_WINDOW, kav::UM_PRINT_REPORT}, "2,4-6", ViewShowInit | ViewShowTestEnd | ViewFailedOnly},
      {"demo mode alike", Params("2,4-6", false, false, true, true), true,
       {kav::UM_REFRESH_MAIN_WINDOW, kav::UM_PRINT_REPORT}, "2,4-6", ViewFailedOnly},
      {"filter filling its field", Params(full, false, true, true, false), false, {kav::UM_REFRESH_MAIN_WINDOW},
       full, ViewShowTestEnd | ViewFailedOnly},
  };
  for (const RunCase& c : cases) {
    // The second pass sets the remaining view bits, to show that they come through a filter change
    // as they were.
    for (int32_t other : {int32_t{0}, kOtherBits}) {
      SCOPED_TRACE(std::string(c.what) + (other ? ", other view bits set" : ""));
      SequenceHarness h;
      h.SetDemo(c.demo);
      SubModuleLink& link = h.Link();
      std::strcpy(link.ViewFilter, "1-3");
      link.ViewMode = ViewShowTestEnd | ViewFailedOnly | other;
      Seen seen;
      // Plays the main window. The request is a local of ExecuteTest, so it has to be applied
      // before this handler returns; the pointer must not be kept.
      h.Port().SetHandler(kav::UM_REFRESH_MAIN_WINDOW, [&](kav::WPARAM w, kav::LPARAM l) {
        seen.messages.push_back(kav::UM_REFRESH_MAIN_WINDOW);
        EXPECT_EQ(l, 0);
        // The item left the view state alone: the main window applies the request on its thread.
        EXPECT_STREQ(link.ViewFilter, "1-3");
        EXPECT_EQ(link.ViewMode.load(), ViewShowTestEnd | ViewFailedOnly | other);
        EXPECT_NE(w, 0u);
        // EXPECT_NE does not stop the handler, so a null address needs this guard as well.
        if (w) reinterpret_cast<const ViewFilterRequest*>(w)->ApplyTo(link);
        return kav::LRESULT{0};
      });
      // Takes the view state at the moment of printing. When both messages are sent, the refresh
      // has been applied by then, so the new filter is seen here.
      h.Port().SetHandler(kav::UM_PRINT_REPORT, [&](kav::WPARAM w, kav::LPARAM l) {
        seen.messages.push_back(kav::UM_PRINT_REPORT);
        EXPECT_EQ(w, 0u);
        EXPECT_EQ(l, 0);
        seen.printedFilter = link.ViewFilter;
        seen.printedMode = link.ViewMode.load();
        return kav::LRESULT{0};
      });
      const int index = h.Add(Item(), c.params);
      ASSERT_TRUE(h.Run());
      // Must be an ASSERT, since the lines below index the first step.
      ASSERT_EQ(h.Steps().size(), 1u);
      EXPECT_TRUE(h.Steps()[0].itemDone);
      EXPECT_TRUE(h.Steps()[0].commands.empty());
      EXPECT_EQ(seen.messages, c.messages);
      // seen.messages holds just the two handled kinds; comparing the log's length also rules out
      // any further logged message.
      EXPECT_EQ(h.Port().Log().size(), c.messages.size());
      // A posted refresh could be handled after ExecuteTest had returned, when its request no
      // longer exists.
      for (const auto& r : h.Port().Log()) EXPECT_FALSE(r.posted);
      EXPECT_EQ(std::string(link.ViewFilter), c.filterAfter);
      EXPECT_EQ(link.ViewMode.load(), c.modeAfter | other);
      // The empty check comes first because back() on an empty vector is undefined. Runs without a
      // print leave printedFilter and printedMode unset.
      if (!c.messages.empty() && c.messages.back() == kav::UM_PRINT_REPORT) {
        EXPECT_EQ(seen.printedFilter, c.filterAfter);
        EXPECT_EQ(seen.printedMode, c.modeAfter | other);
      }
      EXPECT_EQ(h.Params(index), c.params);
      EXPECT_TRUE(h.DrawReport().empty()) << "no lines in the report";
    }
  }
}

TEST(ReportPrint, RefreshRequestLayout) {
  // The main window and the items exchange it by address: a fixed layout.
  static_assert(offsetof(ViewFilterRequest, ViewModeMask) == 44);
  static_assert(offsetof(ViewFilterRequest, ViewModeBits) == 48);
  SubModuleLink link;
  link.ViewMode = 0x1ff;
  ViewFilterRequest r{};
  std::memset(r.ViewFilter, 'x', sizeof r.ViewFilter);  // even an unterminated text stays inside the field
  r.ViewModeMask = ViewShowInit | ViewShowTestEnd;
  r.ViewModeBits = ViewShowInit | ViewFailedOnly;  // a bit outside the mask changes nothing
  // Mask bits are taken from ViewModeBits, the others from the link. ViewShowInit stays set and
  // ViewShowTestEnd is cleared, which turns 0x1ff into 0x17f.
  r.ApplyTo(link);
  // The text is cut to 43 characters, which leaves room for a terminator.
  EXPECT_EQ(std::string(link.ViewFilter), std::string(43, 'x'));
  EXPECT_EQ(link.ViewMode.load(), 0x17f);
}

TEST(ReportPrint, DefaultsAndKeysInOrder) {
  EXPECT_EQ(Item().Name(), "Print Report Parts");
  // All zero means an empty filter and four cleared flags, so an item with its defaults sends no
  // message.
  EXPECT_EQ(Item().DefaultParams(), std::vector<uint8_t>(44, 0));
  TestItems* item = Item().Item();
  SubModuleLink link;
  std::vector<uint8_t> params = Params("1,3", true, false, true, true);
  link.ClearParams();
  item->SaveParameter(&link, params.data());
  // The tags are the labels in kParamFields with underscores for blanks. Changing a label there
  // changes the stored key, and its spelling counts too.
  EXPECT_EQ(link.ParamTags, (kav::StringList{"View_Filter", "Always_Show_Basic_Initializing", "Always_Show_Test_End",
                                             "Overwrite_View_Filter", "Start_Priniting"}));
  EXPECT_EQ(link.ParamValues, (kav::StringList{"1,3", "1", "0", "1", "1"}));
  std::vector<uint8_t> back(44, 0);
  item->LoadParameter(&link, back.data());
  EXPECT_EQ(back, params);
}

TEST(ReportPrint, DialogStoresWhatIsCheckedOnOkOnly) {
  kav::test::ScopedDialogs host;
  std::vector<uint8_t> params = Params("5", false, true, false, false);
  std::string caption, refused;
  // The script is only queued here and runs inside the next ConfigureTest. It captures by
  // reference, so its variables must outlive that call.
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    caption = s.Model().Caption();
    // The frame holds the filter alone and names it.
    EXPECT_EQ(kav::test::FramesOf(s), "9002:- 1250:Filter Test Item Numbers ( e.g. 1;3;6-9 ) 1252:- 1251:- 22000:- 22001:-");
    EXPECT_EQ(s.GetText(1250), "5");
    EXPECT_FALSE(s.GetCheck(1252));
    EXPECT_TRUE(s.GetCheck(1251));
    for (int id : {1250, 1251, 1252, 22000, 22001}) EXPECT_TRUE(s.IsEnabled(id)) << "nothing is greyed";
    EXPECT_EQ(s.GetText(1252), "Always show \"Basic Initializing\" ");
    // The field has 40 bytes and one is kept for the terminator, so 40 characters are one too
    // many. The refused OK leaves the dialog open and the script goes on.
    s.SetText(1250, std::string(40, '1'));
    EXPECT_FALSE(s.Ok());
    refused = s.LastError();
    s.SetText(1250, "1-2,7");
    s.SetCheck(1252, true);
    s.SetCheck(1251, false);
    s.SetCheck(22000, true);
    s.SetCheck(22001, true);
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(params.data());
  // Copied between the two dialogs: it holds the result of the OK and is the yardstick for the
  // Cancel.
  std::vector<uint8_t> unchanged = params;
  // Changes two controls before cancelling, so that a dialog writing through to the block at once
  // would show up.
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    s.SetText(1250, "x");
    s.SetCheck(22000, false);
    s.Cancel();
    return s.Result();
  });
  Item().Item()->ConfigureTest(params.data());
  EXPECT_EQ(caption, "View Filter");
  EXPECT_EQ(refused, "Please enter no more than 39 characters.");
  EXPECT_EQ(unchanged, Params("1-2,7", true, false, true, true));
  EXPECT_EQ(params, unchanged) << "Cancel leaves the block unchanged";
}

}  // namespace
