// Tests of the declarative dialog model: loading, data exchange, enable rules, validation and ending.
#include "kav/DialogModel.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Module.h"
#include "kav/ReportSurface.h"
#include "kav/Trace.h"

namespace {

using kav::dlg::Binding;
using kav::dlg::Choice;
using kav::dlg::ControlKind;
using kav::dlg::DialogModel;
using kav::dlg::DialogSession;
using kav::dlg::FieldType;

// The explicit pad and tail arrays give every byte of the block a name: count starts at 8, active
// at 24, flags at 28, key at 40, and tail ends at 48. The tests compare whole blocks with memcmp,
// so there must be no unnamed padding whose content a struct copy may leave open.
struct TestBlock {
  char name[8];
  int32_t count;
  uint32_t total;
  double level;
  uint8_t active;
  uint8_t pad[3];
  uint32_t flags;
  int32_t mode;
  int32_t band;
  uint8_t key[4];
  uint8_t tail[4];
};
// A changed field or alignment stops the build here, before the byte comparisons and the raw
// offsets such as Working() + 8 could check the wrong bytes.
static_assert(sizeof(TestBlock) == 48);
static_assert(offsetof(TestBlock, level) == 16 && offsetof(TestBlock, flags) == 28 && offsetof(TestBlock, key) == 40);

// The key's four byte fields are kKey to kKey + 3.
enum : int { kName = 1000, kCount, kTotal, kLevel, kActive, kFast, kMode, kBand, kTwice, kCountLabel, kKey };

// An entry holds an id, the English text and the German one. The null German text of 101 is
// deliberate: CaptionsFollowTheLanguage expects the English text to be shown in its place. Entry
// 200 is the caption of the fixture's model.
const kav::StringEntry kStrings[] = {
    {100, "Count", "Anzahl"}, {101, "Active", nullptr}, {102, "Fast mode", "Schnell"},
    {103, "Off", "Aus"},      {200, "Test Dialog", "Testdialog"},
};
const kav::ModuleDescriptor kModule{"TestLib", {1, 0, 0, 0}, kStrings, std::size(kStrings), nullptr, 0, 0};

// CaptureTrace is a plain function without an object to write to, so the lines land in this
// global. It outlives a single test, and a test that looks at the trace has to clear it first.
std::vector<std::string> g_traced;
void CaptureTrace(const char* text) { g_traced.emplace_back(text); }
// Looks for a part of a line, so a test can name just the words it cares about and need not know
// what the trace puts before or after them.
bool Traced(const std::string& part) {
  for (const std::string& line : g_traced) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

// The values are picked so that a wrong conversion shows: a total above the signed 32-bit range, a
// negative fraction, a bit word with foreign bits set, and choices that are not the first of their
// lists.
TestBlock MakeBlock() {
  TestBlock b;
  std::memset(&b, 0xEE, sizeof b);  // padding and the bytes after the name's terminator are not zero
  // Six bytes are the five letters and the terminator. Bytes 6 and 7 keep 0xEE from the memset,
  // which lets the load test see that the working copy clears the rest of the field.
  std::memcpy(b.name, "PHONE", 6);
  b.count = 10;
  // 4000000000 is more than INT32_MAX (2147483647), so reading the field as signed would show a
  // negative number.
  b.total = 4000000000u;
  b.level = -12.5;
  b.active = 0;
  // Bits 0x80 and 0x01 are set and 0x4 is clear. The kFast box therefore starts unchecked, and
  // switching it on must give 0x85, with the two foreign bits kept.
  b.flags = 0x81;
  b.mode = 5;
  b.band = 1800;
  // The four bytes cover a leading zero, hex letters, the highest value and zero, so the shown
  // texts must be two upper-case digits even for 0x00 and 0x01.
  const uint8_t key[4] = {0x01, 0xAB, 0xFF, 0x00};
  std::memcpy(b.key, key, 4);
  return b;
}

// The fixture offers one model with nearly all control kinds, a scripted host that logs messages
// and plays queued dialogs, and a block with a copy of its starting state. GoogleTest builds a new
// fixture object for each test, so a test may change the block or the host without touching the
// next one. Trace sink, host and language are global and need SetUp and TearDown.
class DialogModelTest : public ::testing::Test {
protected:
  // The order of the declarations matters: OK checks the controls in this order, and
  // TheFirstFailingControlInOrderGetsTheFocus relies on the count standing before the level.
  DialogModelTest() : model_(&kModule, 9000, 200) {
    model_.Label(kCountLabel, 100);
    // The size passed is that of the whole field, 8 bytes. One is needed for the terminator, which
    // is why the refusal speaks of no more than 7 characters.
    model_.Text(kName, offsetof(TestBlock, name), sizeof(TestBlock::name));
    // The count only counts while the device is not active.
    model_.Int(kCount, offsetof(TestBlock, count), FieldType::Int32, 1, 120).enabled = [](const DialogSession& s) {
      // The rule reads the session's working copy and not the caller's block. Checking kActive
      // changes that copy at once, so the rule can follow the box long before OK writes to the
      // block.
      return s.WorkingField<uint8_t>(offsetof(TestBlock, active)) == 0;
    };
    model_.UInt(kTotal, offsetof(TestBlock, total));
    model_.Double(kLevel, offsetof(TestBlock, level), FieldType::Double, -40, 50);
    model_.Check(kActive, 101, offsetof(TestBlock, active));
    // The mask 0x4 ties the box to one bit of the 32-bit word at offset 28. Taking the box back
    // has to change this bit alone.
    model_.Bit(kFast, 102, offsetof(TestBlock, flags), FieldType::UInt32, 0x4);
    // A choice is a string id, a literal text and the code stored in the field. The first takes
    // its text from string 103 and so follows the language; the other two have id 0 and show their
    // literal text. Selections count from 0, so code 5 is selection 1.
    model_.Radio(kMode, offsetof(TestBlock, mode), FieldType::Int32, {{103, "", 0}, {0, "Slow", 5}, {0, "Fast", 9}});
    model_.Combo(kBand, offsetof(TestBlock, band), FieldType::Int32,
                 {{0, "GSM 900", 900}, {0, "GSM1800", 1800}, {0, "GSM1900", 1900}});
    // The text is computed from the working copy, where the count stands as a number. A text in
    // the count field that does not parse therefore leaves this text as it was.
    model_.Derived(kTwice, [](const DialogSession& s) {
      return kav::Format("%d", s.WorkingField<int32_t>(offsetof(TestBlock, count)) * 2);
    });
    // Four one-byte fields with consecutive ids sit on consecutive offsets, 40 to 43. The keyboard
    // tests address them as kKey + i and expect the focus to move along them in this order.
    for (int i = 0; i < 4; ++i) model_.HexBytes(kKey + i, static_cast<long>(offsetof(TestBlock, key)) + i);
    model_.OkCancel();
  }
  // The block is copied from original_, so both start with the same 48 bytes. A test that alters
  // block_ before it opens a session copies it back into original_, as BlockUnchanged would
  // otherwise report the test's own preparation.
  void SetUp() override {
    g_traced.clear();
    kav::SetTraceSink(&CaptureTrace);
    kav::SetDialogHost(&host_);
    original_ = MakeBlock();
    block_ = original_;
  }
  // The global host pointer refers to a member of this fixture and has to be cleared before the
  // fixture is destroyed. The language goes back to English because some tests switch to German
  // and the others expect English messages.
  void TearDown() override {
    kav::SetDialogHost(nullptr);
    kav::SetTraceSink(nullptr);
    kav::SetLanguage(kav::LangEnglish);
  }
  // Compares the padding too, so a write to a byte that belongs to no control is noticed as well.
  bool BlockUnchanged() const { return std::memcmp(&block_, &original_, sizeof block_) == 0; }

  kav::ScriptedDialogHost host_;
  DialogModel model_;
  TestBlock original_;
  TestBlock block_;
};

// Checks the way from block to controls and, through Working(), the way back without any input.
// Count 10 gives the derived text "20", and code 5 gives selection 1 with the text "Slow".
TEST_F(DialogModelTest, LoadsEveryControlFromTheBlock) {
  DialogSession s(model_, &block_, sizeof block_);
  EXPECT_EQ(s.GetText(kName), "PHONE");
  EXPECT_EQ(s.GetText(kCount), "10");
  EXPECT_EQ(s.GetText(kTotal), "4000000000");
  EXPECT_EQ(s.GetText(kLevel), "-12.5");
  EXPECT_FALSE(s.GetCheck(kActive));
  EXPECT_FALSE(s.GetCheck(kFast));
  EXPECT_EQ(s.GetSelection(kMode), 1);
  EXPECT_EQ(s.GetText(kMode), "Slow");
  EXPECT_EQ(s.GetSelection(kBand), 1);
  EXPECT_EQ(s.GetText(kBand), "GSM1800");
  EXPECT_EQ(s.GetText(kTwice), "20");
  EXPECT_EQ(s.GetText(kKey), "01");
  EXPECT_EQ(s.GetText(kKey + 1), "AB");
  EXPECT_EQ(s.GetText(kKey + 2), "FF");
  EXPECT_EQ(s.GetText(kKey + 3), "00");
  EXPECT_EQ(s.GetText(kCountLabel), "Count");
  EXPECT_EQ(s.GetText(kActive), "Active");
  EXPECT_EQ(s.GetText(kav::IDOK), "OK");
  EXPECT_EQ(s.GetText(kav::IDCANCEL), "Cancel");
  EXPECT_EQ(model_.Caption(), "Test Dialog");
  EXPECT_TRUE(s.IsEnabled(kCount));
  // An id the model does not have is answered with false and is no error.
  EXPECT_FALSE(s.IsEnabled(4711));
  EXPECT_FALSE(s.Ended());
  EXPECT_GT(s.Revision(), 0u);
  // Taking the untouched controls back gives the very same bytes, but for the text
  // field, which is cleared after its terminator.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Working()), 8), std::string("PHONE\0\0\0", 8));
  // The comparison starts at byte 8, behind the name. The name is the one field whose bytes differ
  // after loading, since its 0xEE rest has become zero; the 0xEE padding must still be there.
  EXPECT_EQ(std::memcmp(s.Working() + 8, reinterpret_cast<const uint8_t*>(&original_) + 8, sizeof original_ - 8), 0);
  EXPECT_TRUE(BlockUnchanged());
}

// The table separates texts that are no number from numbers out of range. The 23-digit negative
// number and "1e999" fit no built-in type here but are still well-formed, so they get the range
// message. "nan", "inf" and "0x10" are forms strtod accepts and the field must refuse. A negative
// number in an unsigned field has a message of its own, "-5" being no positive integer.
TEST_F(DialogModelTest, OkRefusesBadInputWithTheStandardMessage) {
  struct Case {
    int id;
    const char* text;
    const char* message;
  } cases[] = {
      {kCount, "abc", "Please enter an integer."},
      {kCount, "", "Please enter an integer."},
      {kCount, "12x", "Please enter an integer."},
      {kCount, "1.5", "Please enter an integer."},
      {kCount, "- 5", "Please enter an integer."},
      {kCount, "500", "Please enter an integer between 1 and 120."},
      {kCount, "0", "Please enter an integer between 1 and 120."},
      {kCount, "-99999999999999999999999", "Please enter an integer between 1 and 120."},
      {kTotal, "-5", "Please enter a positive integer."},
      {kTotal, "4294967296", "Please enter an integer between 0 and 4294967295."},
      {kTotal, "x", "Please enter an integer."},
      {kLevel, "1,5", "Please enter a number."},
      {kLevel, "abc", "Please enter a number."},
      {kLevel, "nan", "Please enter a number."},
      {kLevel, "inf", "Please enter a number."},
      {kLevel, "0x10", "Please enter a number."},
      {kLevel, "1e", "Please enter a number."},
      {kLevel, "", "Please enter a number."},
      {kLevel, "60", "Please enter a number between -40 and 50."},
      {kLevel, "-40.5", "Please enter a number between -40 and 50."},
      {kLevel, "1e999", "Please enter a number between -40 and 50."},
      {kName, "ABCDEFGH", "Please enter no more than 7 characters."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " \"" + c.text + "\"");
    host_.ClearLog();
    // A new session per case starts from the good block, so a bad text of the case before cannot
    // be the one that is refused. The log is cleared for the same reason: exactly one message box
    // has to belong to this click.
    DialogSession s(model_, &block_, sizeof block_);
    s.SetText(c.id, c.text);
    s.Click(kav::IDOK);
    EXPECT_FALSE(s.Ended());
    EXPECT_EQ(s.Focus(), c.id);
    EXPECT_EQ(s.LastError(), c.message);
    const auto log = host_.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, "message");
    EXPECT_EQ(log[0].text, c.message);
    EXPECT_EQ(log[0].type, unsigned(kav::MB_OK | kav::MB_ICONEXCLAMATION));
    EXPECT_TRUE(BlockUnchanged());
  }
}

// The level is typed first, yet the count is reported first, because the check follows the order
// of declaration and stops at the first failure. Once the count is 12, the next OK gets as far as
// the level.
TEST_F(DialogModelTest, TheFirstFailingControlInOrderGetsTheFocus) {
  DialogSession s(model_, &block_, sizeof block_);
  s.SetText(kLevel, "high");
  s.SetText(kCount, "abc");
  EXPECT_FALSE(s.Ok());
  EXPECT_EQ(s.Focus(), kCount);
  s.SetText(kCount, "12");
  EXPECT_FALSE(s.Ok());
  EXPECT_EQ(s.Focus(), kLevel);
  EXPECT_EQ(s.LastError(), "Please enter a number.");
  EXPECT_TRUE(BlockUnchanged());
}

// One session goes through a refused OK, a correction and an accepted OK. A refusal must leave the
// session open and usable, and the later success must clear the old error text.
TEST_F(DialogModelTest, OkAfterFixingTheInputCopiesEverythingBack) {
  DialogSession s(model_, &block_, sizeof block_);
  s.SetText(kCount, "abc");
  s.Click(kav::IDOK);
  ASSERT_FALSE(s.Ended());

  // Blanks around a whole number are accepted and dropped, while the blank inside "- 5" is refused
  // in the table above. The total below likewise accepts a leading plus sign.
  s.SetText(kCount, " 42 ");
  s.SetText(kName, "XY");
  s.SetText(kTotal, "+123");
  s.SetText(kLevel, "7.25");
  s.SetCheck(kFast, true);
  // Select takes the position in the list, and the block gets the code found there: position 2
  // stores 9 as the mode, position 0 stores 900 as the band.
  s.Select(kMode, 2);
  s.Select(kBand, 0);
  const char* key[4] = {"de", "ad", "be", "EF"};  // a text put into a byte field keeps its digits in upper case
  for (int i = 0; i < 4; ++i) s.SetText(kKey + i, key[i]);
  s.SetCheck(kActive, true);  // disables the count, whose value still goes to the block
  EXPECT_FALSE(s.IsEnabled(kCount));
  EXPECT_TRUE(BlockUnchanged());

  s.Click(kav::IDOK);
  ASSERT_TRUE(s.Ended());
  EXPECT_EQ(s.Result(), kav::IDOK);
  EXPECT_EQ(s.LastError(), "");
  const char name[8] = {'X', 'Y', 0, 0, 0, 0, 0, 0};  // the rest of the field cleared
  EXPECT_EQ(std::memcmp(block_.name, name, 8), 0);
  EXPECT_EQ(block_.count, 42);
  EXPECT_EQ(block_.total, 123u);
  EXPECT_EQ(block_.level, 7.25);
  EXPECT_EQ(block_.active, 1);
  // 0x81 with the bit 0x4 added is 0x85.
  EXPECT_EQ(block_.flags, 0x85u);
  EXPECT_EQ(block_.mode, 9);
  EXPECT_EQ(block_.band, 900);
  const uint8_t stored[4] = {0xDE, 0xAD, 0xBE, 0xEF};
  EXPECT_EQ(std::memcmp(block_.key, stored, 4), 0);
  EXPECT_EQ(s.GetText(kKey + 3), "EF");
  EXPECT_EQ(std::memcmp(block_.pad, original_.pad, 3), 0);  // bytes no control owns stay

  // Clearing a bit leaves the other bits of the word.
  DialogSession again(model_, &block_, sizeof block_);
  EXPECT_TRUE(again.GetCheck(kFast));
  again.SetCheck(kFast, false);
  EXPECT_TRUE(again.Ok());
  EXPECT_EQ(block_.flags, 0x81u);
  // The block is changed behind the ended session. If the second Ok() copied again, the working
  // copy's 0x81 would replace this zero.
  block_.flags = 0;
  EXPECT_TRUE(again.Ok());  // already ended with OK: nothing copied again
  EXPECT_EQ(block_.flags, 0u);
}

// The button and the direct call must behave alike. Every kind of input used here has reached the
// working copy before, so an unchanged block shows that cancelling drops that copy.
TEST_F(DialogModelTest, CancelLeavesTheBlockUntouched) {
  for (bool byButton : {true, false}) {
    DialogSession s(model_, &block_, sizeof block_);
    s.SetText(kName, "CHANGED");
    s.SetText(kCount, "99");
    s.SetCheck(kActive, true);
    s.Select(kMode, 0);
    for (int i = 0; i < 4; ++i) s.SetText(kKey + i, "00");
    if (byButton) {
      s.Click(kav::IDCANCEL);
    } else {
      s.Cancel();
    }
    EXPECT_TRUE(s.Ended());
    EXPECT_EQ(s.Result(), kav::IDCANCEL);
    EXPECT_TRUE(BlockUnchanged());
    // Input after the end is ignored.
    s.SetText(kCount, "5");
    // A cancelled session stays cancelled: Ok() returns false, keeps the result and copies
    // nothing. After an accepted OK the same call returns true.
    EXPECT_FALSE(s.Ok());
    EXPECT_EQ(s.Result(), kav::IDCANCEL);
    EXPECT_TRUE(BlockUnchanged());
  }
}

TEST_F(DialogModelTest, EnableRuleFollowsTheCheckBoxAtOnce) {
  DialogSession s(model_, &block_, sizeof block_);
  EXPECT_TRUE(s.IsEnabled(kCount));
  // The revision number has to grow when a rule changes what is shown, even though the count's own
  // text stayed the same. The test compares for greater and not for a fixed step.
  const unsigned revision = s.Revision();
  s.SetCheck(kActive, true);
  EXPECT_FALSE(s.IsEnabled(kCount));
  EXPECT_GT(s.Revision(), revision);
  s.SetText(kCount, "77");  // a user cannot type into a disabled edit
  EXPECT_EQ(s.GetText(kCount), "10");
  s.Click(kActive);  // a click toggles the box
  EXPECT_FALSE(s.GetCheck(kActive));
  EXPECT_TRUE(s.IsEnabled(kCount));
  s.SetText(kCount, "77");
  EXPECT_EQ(s.GetText(kCount), "77");
}

// Follows the count through a good value, a broken one and one out of range. "30" gives 60; "3z"
// has no value, so the working copy keeps 30 and the text 60; "500" parses, so 1000 is shown
// although OK would refuse it.
TEST_F(DialogModelTest, DerivedTextFollowsTheLastGoodValue) {
  DialogSession s(model_, &block_, sizeof block_);
  s.SetText(kCount, "30");
  EXPECT_EQ(s.GetText(kTwice), "60");
  EXPECT_EQ(s.WorkingField<int32_t>(offsetof(TestBlock, count)), 30);
  s.SetText(kCount, "3z");
  EXPECT_EQ(s.GetText(kTwice), "60");
  s.SetText(kCount, "500");  // outside the range but a whole number: the working copy has it
  EXPECT_EQ(s.GetText(kTwice), "1000");
  s.SetText(kTwice, "1");  // read-only
  EXPECT_EQ(s.GetText(kTwice), "1000");
  EXPECT_TRUE(BlockUnchanged());
}

TEST_F(DialogModelTest, TextIsCutInTheWorkingCopyAndAFullFieldIsShownWhole) {
  std::memcpy(block_.name, "ABCDEFGH", 8);  // no terminator in the field
  // The starting state was changed on purpose, so the reference copy has to follow it for
  // BlockUnchanged to be meaningful.
  original_ = block_;
  DialogSession s(model_, &block_, sizeof block_);
  // Eight letters fill the field without a terminator, and the edit shows the eight. The working
  // copy has room for seven and a terminator, so it holds "ABCDEFG". OK refuses the untouched text
  // because it measures what is shown, not what was cut.
  EXPECT_EQ(s.GetText(kName), "ABCDEFGH");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Working()), 8), std::string("ABCDEFG\0", 8));
  EXPECT_FALSE(s.Ok());
  EXPECT_EQ(s.LastError(), "Please enter no more than 7 characters.");
  EXPECT_TRUE(BlockUnchanged());
  s.SetText(kName, "ABCDEFG");
  EXPECT_TRUE(s.Ok());
  EXPECT_EQ(std::string(block_.name, 8), std::string("ABCDEFG\0", 8));
}

TEST_F(DialogModelTest, ChoiceWithoutAMatchingCodeKeepsTheField) {
  // 2100 is the code of no band, so the combo has no selection, which is -1 with an empty text. OK
  // accepts that and leaves 2100 in the field instead of storing the code of some entry.
  block_.band = 2100;
  block_.mode = 9;
  original_ = block_;
  DialogSession s(model_, &block_, sizeof block_);
  EXPECT_EQ(s.GetSelection(kBand), -1);
  EXPECT_EQ(s.GetText(kBand), "");
  EXPECT_EQ(s.GetSelection(kMode), 2);
  // The list has positions 0 to 2, so 3 is just past its end and the selection stays as it was.
  s.Select(kBand, 3);  // no such entry
  EXPECT_EQ(s.GetSelection(kBand), -1);
  s.SetText(kMode, "Off");  // selects by the shown text
  EXPECT_EQ(s.GetSelection(kMode), 0);
  EXPECT_TRUE(s.Ok());
  EXPECT_EQ(block_.band, 2100);
  EXPECT_EQ(block_.mode, 0);
}

TEST_F(DialogModelTest, CaptionsFollowTheLanguage) {
  kav::SetLanguage(kav::LangGerman);
  // The session is opened after the language was set. Strings of the module's table, the built-in
  // button texts and choices with a string id must all come out in German, and a missing German
  // text in English.
  DialogSession s(model_, &block_, sizeof block_);
  EXPECT_EQ(model_.Caption(), "Testdialog");
  EXPECT_EQ(s.GetText(kCountLabel), "Anzahl");
  EXPECT_EQ(s.GetText(kActive), "Active");  // no German text: the English one
  EXPECT_EQ(s.GetText(kFast), "Schnell");
  EXPECT_EQ(s.GetText(kav::IDCANCEL), "Abbrechen");
  s.Select(kMode, 0);
  EXPECT_EQ(s.GetText(kMode), "Aus");
}

TEST(DialogModel, PagesNumberTheControlsThatFollow) {
  // With no module there is no string table, so the caption and the labels use text id 0 and the
  // literal text given beside it.
  DialogModel model(nullptr, 1, 0, "Paged");
  model.Label(1, 0, "Before");
  model.Page(2, 0, "General");
  model.Label(3, 0, "On general");
  model.Page(4, 0, "Limits");
  model.Label(5, 0, "On limits");
  std::vector<int> pages;
  // A page control belongs to the page it opens, and controls before the first page have number 0.
  // The five controls therefore give 0, 1, 1, 2, 2.
  for (const auto& control : model.Controls()) pages.push_back(control.page);
  EXPECT_EQ(pages, (std::vector<int>{0, 1, 1, 2, 2}));
  EXPECT_EQ(model.Find(4)->kind, ControlKind::Page);
  EXPECT_EQ(model.Find(99), nullptr);
  EXPECT_EQ(model.Caption(), "Paged");
}

// A frame holds the controls after it up to its end, the next frame of its nesting or less, or a
// page; the model says which frame holds each control, and a mistaken end or nesting changes nothing.
TEST(DialogModel, AFrameHoldsTheControlsUpToItsEnd) {
  // 'F' a frame of the given nesting, 'E' the end of one (-1: the innermost), 'L' a label, 'P' a page.
  struct Step {
    char what;
    const char* name;
    int nesting;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* holders;  // each control as name:holding frame ("-" none); an end shows as "end"
    const char* traced;   // what the model traces, if anything
  };
  // The expected string lists the controls in order with their holders. In the second case Inner
  // has the holder Outer, b has Inner, and the first end is listed with Outer: an end is held by
  // what is open after it, not by the frame it closed. Where an end matches no open frame, the
  // frames stay open and one line is traced.
  const Case cases[] = {
      {"controls after an end belong to the dialog again",
       {{'F', "Target", 0}, {'L', "a", 0}, {'E', "", -1}, {'L', "button", 0}},
       "Target:- a:Target end:- button:-", nullptr},
      {"an end of the inner frame goes back to the outer one",
       {{'F', "Outer", 0}, {'L', "a", 0}, {'F', "Inner", 1}, {'L', "b", 0}, {'E', "", -1}, {'L', "c", 0},
        {'E', "", -1}, {'L', "d", 0}},
       "Outer:- a:Outer Inner:Outer b:Inner end:Outer c:Outer end:- d:-", nullptr},
      {"an end of a given nesting ends the frames inside it too",
       {{'F', "Outer", 0}, {'F', "Inner", 1}, {'F', "Core", 2}, {'L', "a", 0}, {'E', "", 1}, {'L', "b", 0}},
       "Outer:- Inner:Outer Core:Inner a:Core end:Outer b:Outer", nullptr},
      {"an end of nesting 0 ends them all",
       {{'F', "Outer", 0}, {'F', "Inner", 1}, {'L', "a", 0}, {'E', "", 0}, {'L', "b", 0}},
       "Outer:- Inner:Outer a:Inner end:- b:-", nullptr},
      {"a frame after the end of its neighbour stands beside it, not in it",
       {{'F', "Outer", 0}, {'F', "First", 1}, {'E', "", 1}, {'F', "Second", 1}, {'L', "a", 0}},
       "Outer:- First:Outer end:Outer Second:Outer a:Second", nullptr},
      {"the next frame of the same nesting still ends the one before",
       {{'F', "One", 0}, {'L', "a", 0}, {'F', "Two", 0}, {'L', "b", 0}}, "One:- a:One Two:- b:Two", nullptr},
      {"an end with no frame open ends nothing",
       {{'L', "a", 0}, {'E', "", -1}, {'L', "b", 0}}, "a:- end:- b:-", "end of a frame of nesting -1 with 0 open"},
      {"an end of a nesting that is not open ends nothing",
       {{'F', "Outer", 0}, {'L', "a", 0}, {'E', "", 1}, {'L', "b", 0}}, "Outer:- a:Outer end:Outer b:Outer",
       "end of a frame of nesting 1 with 1 open"},
      {"a page ends the frames of the page before it",
       {{'F', "Outer", 0}, {'P', "Page", 0}, {'L', "a", 0}, {'E', "", -1}}, "Outer:- Page:- a:- end:-",
       "end of a frame of nesting -1 with 0 open"},
      {"a frame inside a frame that is not open stands in the dialog",
       {{'F', "Outer", 0}, {'E', "", -1}, {'F', "Lost", 1}, {'L', "a", 0}}, "Outer:- end:- Lost:- a:Lost",
       "frame of nesting 1 with 0 open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_traced.clear();
    kav::SetTraceSink(&CaptureTrace);
    DialogModel model(nullptr, 5, 0, "Frames");
    for (const Step& step : c.steps) {
      switch (step.what) {
        // Group returns the control, and the nesting is set on it afterwards. The model cannot
        // know it during the call, so who holds whom must be worked out later.
        case 'F': model.Group(-1, 0, step.name).nesting = step.nesting; break;
        case 'E': model.GroupEnd(step.nesting); break;
        case 'P': model.Page(-1, 0, step.name); break;
        default: model.Label(-1, 0, step.name); break;
      }
    }
    DialogSession s(model, nullptr, 0);  // frames are read when a session starts, as every view reads them
    kav::SetTraceSink(nullptr);
    std::string holders;
    for (size_t i = 0; i < model.Controls().size(); ++i) {
      const auto& control = model.Controls()[i];
      // FrameAt answers with a position in Controls(), or a negative number when the dialog itself
      // holds the control. Positions are used because every control made here shares the id -1.
      const int frame = s.FrameAt(i);
      const std::string name = control.kind == ControlKind::GroupEnd ? "end" : control.text;
      const std::string holder = frame < 0 ? "-" : model.Controls()[static_cast<size_t>(frame)].text;
      holders += (holders.empty() ? "" : " ") + name + ":" + holder;
    }
    EXPECT_EQ(holders, c.holders);
    // GoogleTest builds the text behind << just when the check fails. In the else branch that
    // means g_traced is not empty, so front() has a line to return.
    if (c.traced != nullptr) EXPECT_TRUE(Traced(c.traced)) << (g_traced.empty() ? "nothing traced" : g_traced.front());
    else EXPECT_TRUE(g_traced.empty()) << g_traced.front();
  }
}

// The controls after an end are reached, exchanged and found outside the frame by their ids, as
// any others.
TEST(DialogModel, ControlsAfterAnEndWorkAsAnyOthers) {
  struct Values {
    int32_t inside;
    int32_t after;
  };
  DialogModel model(nullptr, 6, 0, "Ended");
  model.Group(-1, 0, "Frame");
  model.Int(10, offsetof(Values, inside));
  model.GroupEnd();
  model.Int(20, offsetof(Values, after));
  model.OkCancel();
  // Control 2 is the end, after the frame and the first edit. It was declared without a nesting,
  // which means the innermost frame, and the model has replaced that by the 0 of the frame it
  // closed.
  EXPECT_EQ(model.Controls()[2].nesting, 0) << "the end names the frame it ended";
  Values block{3, 4};
  DialogSession s(model, &block, sizeof block);
  ASSERT_NE(s.FrameOf(10), nullptr);
  EXPECT_EQ(s.FrameOf(10)->text, "Frame");
  // A null pointer means that no frame holds the control. The unknown id 99 below gives the same
  // answer, so a caller cannot tell the two apart by it.
  EXPECT_EQ(s.FrameOf(20), nullptr);
  EXPECT_EQ(s.FrameOf(kav::IDOK), nullptr);
  EXPECT_EQ(s.FrameOf(99), nullptr);
  s.SetText(20, "40");
  EXPECT_TRUE(s.Ok());
  EXPECT_EQ(block.inside, 3);
  EXPECT_EQ(block.after, 40);
}

// Items keep the control a builder call returned and attach its rules later, after declaring
// others: the reference must still be the model's control.
TEST(DialogModel, AReturnedControlStaysTheModelsWhileMoreAreDeclared) {
  DialogModel model(nullptr, 1, 0);
  kav::dlg::Control& first = model.Label(1, 0, "First");
  // 198 further declarations would make a std::vector of controls grow and move its elements,
  // leaving the reference dangling. The changes made to it afterwards must show up in the session.
  for (int id = 2; id < 200; ++id) model.Label(id, 0, "More");
  first.text = "Changed";
  first.enabled = [](const DialogSession&) { return false; };
  DialogSession s(model, nullptr, 0);
  EXPECT_EQ(s.GetText(1), "Changed");
  EXPECT_FALSE(s.IsEnabled(1));
}

// Both labels have the id -1, so a search by id could not tell them apart. The At functions take
// the position instead, and the position 2 behind the last control gives an empty text and false.
TEST(DialogModel, ControlsSharingAnIdAreReachedByPosition) {
  DialogModel model(nullptr, 1, 0);
  model.Label(-1, 0, "First");
  model.Label(-1, 0, "Second");
  DialogSession s(model, nullptr, 0);
  EXPECT_EQ(s.GetTextAt(0), "First");
  EXPECT_EQ(s.GetTextAt(1), "Second");
  EXPECT_TRUE(s.IsEnabledAt(1));
  EXPECT_EQ(s.GetTextAt(2), "");
  EXPECT_FALSE(s.IsEnabledAt(2));
}

// Small field types at offsets 0, 1, 2, 4, 8 and 12, with the gaps filled by named arrays, so that
// the whole block can be compared with a zeroed one after a refusal.
struct Narrow {
  int8_t i8;
  uint8_t u8;
  int16_t i16;
  uint16_t u16;
  uint8_t pad[2];
  float f;
  uint8_t flag;
  uint8_t tail[3];
};
static_assert(sizeof(Narrow) == 16 && offsetof(Narrow, f) == 8);

TEST(DialogModel, ValuesMustFitTheFieldType) {
  DialogModel model(nullptr, 1, 0);
  // No range is given for these controls, so the limits in the messages have to come from the
  // field type: -128 to 127 here, and 0 to 1 for the Bool field below.
  model.Int(1, offsetof(Narrow, i8), FieldType::Int8);
  model.UInt(2, offsetof(Narrow, u8), FieldType::UInt8);
  model.Int(3, offsetof(Narrow, i16), FieldType::Int16);
  model.UInt(4, offsetof(Narrow, u16), FieldType::UInt16);
  model.Double(5, offsetof(Narrow, f), FieldType::Float);
  model.Int(6, offsetof(Narrow, flag), FieldType::Bool);
  struct Case {
    int id;
    const char* text;
    const char* message;  // empty: accepted
    // A case without a function is one that must be refused. For the others the function checks
    // the typed field itself, which would reveal a value cut to the wrong width, such as 300
    // stored as 44.
    std::function<bool(const Narrow&)> stored;
  } cases[] = {
      {2, "300", "Please enter an integer between 0 and 255.", nullptr},
      {2, "255", "", [](const Narrow& n) { return n.u8 == 255; }},
      {1, "-129", "Please enter an integer between -128 and 127.", nullptr},
      {1, "-128", "", [](const Narrow& n) { return n.i8 == -128; }},
      {3, "40000", "Please enter an integer between -32768 and 32767.", nullptr},
      {3, "-32768", "", [](const Narrow& n) { return n.i16 == -32768; }},
      {4, "65535", "", [](const Narrow& n) { return n.u16 == 65535; }},
      {4, "65536", "Please enter an integer between 0 and 65535.", nullptr},
      {4, "-1", "Please enter a positive integer.", nullptr},
      {5, "1e39", "Please enter a number between -3.40282346638529e+38 and 3.40282346638529e+38.", nullptr},
      {5, "0.5", "", [](const Narrow& n) { return n.f == 0.5f; }},
      {6, "2", "Please enter an integer between 0 and 1.", nullptr},
      {6, "1", "", [](const Narrow& n) { return n.flag == 1; }},
  };
  kav::SetDialogHost(nullptr);  // the messages go to the trace
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " \"" + c.text + "\"");
    Narrow block{};
    DialogSession s(model, &block, sizeof block);
    s.SetText(c.id, c.text);
    const bool ok = s.Ok();
    EXPECT_EQ(ok, c.stored != nullptr);
    EXPECT_EQ(s.LastError(), c.message);
    if (ok) {
      EXPECT_TRUE(c.stored(block));
    } else {
      // The block started as zeros, so a refused value must leave it entirely zero, the neighbours
      // of the field included.
      const Narrow zero{};
      EXPECT_EQ(std::memcmp(&block, &zero, sizeof block), 0);
    }
  }
}

// The edit shows fewer digits than the double has, so writing the shown text back would lose some.
// The exact value must survive as long as the text equals the one shown at loading, even if other
// text stood there in between.
TEST(DialogModel, NumbersKeepTheirExactValueUnlessEdited) {
  struct Levels {
    double a;
    double b;
    float c;
    uint8_t tail[4];
  };
  DialogModel model(nullptr, 1, 0);
  model.Double(1, offsetof(Levels, a));
  // The format can be set on the returned control because the text is made when the session loads,
  // not when the control is declared.
  model.Double(2, offsetof(Levels, b)).format = "%.3f";
  model.Double(3, offsetof(Levels, c), FieldType::Float).format = "%s";  // unusable: shown with "%g"
  Levels block{0.1234567891234, -12.5, 3.14159274f, {}};
  const Levels original = block;
  DialogSession s(model, &block, sizeof block);
  EXPECT_EQ(s.GetText(1), "0.123457");
  EXPECT_EQ(s.GetText(2), "-12.500");
  EXPECT_EQ(s.GetText(3), "3.14159");
  s.SetText(1, "0.5");
  EXPECT_EQ(s.WorkingField<double>(offsetof(Levels, a)), 0.5);
  s.SetText(1, "0.123457");  // back to the text shown: the exact value again
  EXPECT_TRUE(s.Ok());
  // Comparing the bytes and not the numbers also catches a last-bit change, such as 0.123457
  // stored for 0.1234567891234.
  EXPECT_EQ(std::memcmp(&block, &original, sizeof block), 0);
}

// A field kept in ms and shown in s: the conversion is one declaration on the binding.
TEST(DialogModel, AConvertedFieldShowsItsUnitAndKeepsItsExactValue) {
  struct Times {
    uint32_t waitMs;
    int32_t offsetMs;
    uint32_t delayMs;
  };
  DialogModel model(nullptr, 1, 0);
  // Scaled(1000) divides for display and multiplies for storing, and the range 0 to 3600 counts in
  // the shown seconds. Typing "7" stores 7000.
  model.UInt(1, Binding{offsetof(Times, waitMs), FieldType::UInt32}.Scaled(1000), 0, 3600);
  // No range is given, so it follows from the 32-bit field divided by 1000: 2147483647 ms allow
  // 2147483 whole seconds, and 2147484 is refused.
  model.Int(2, Binding{offsetof(Times, offsetMs), FieldType::Long}.Scaled(1000));
  // A number control may sit on an integer field: 750 ms are shown as "0.75", and "0.25" is stored
  // as the whole number 250. The upper limit is 4294967295 / 1000 = 4294967.295.
  model.Double(3, Binding{offsetof(Times, delayMs), FieldType::UInt32}.Scaled(1000));
  struct Case {
    const char* name;
    int id;
    const char* text;
    const char* message;  // empty: accepted
    Times stored;
  } cases[] = {
      {"untouched keeps the milliseconds", 0, "", "", {1500, -2500, 750}},
      {"whole seconds", 1, "7", "", {7000, -2500, 750}},
      {"the shown range", 1, "3601", "Please enter an integer between 0 and 3600.", {}},
      {"negative seconds of a signed field", 2, "-3", "", {1500, -3000, 750}},
      {"what the stored type holds, in the shown unit", 2, "2147484",
       "Please enter an integer between -2147483 and 2147483.", {}},
      {"a number of seconds into whole ms", 3, "0.25", "", {1500, -2500, 250}},
      {"past the stored type", 3, "4294968", "Please enter a number between 0 and 4294967.295.", {}},
  };
  kav::SetDialogHost(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Times block{1500, -2500, 750};
    DialogSession s(model, &block, sizeof block);
    // Whole-number display cuts toward zero: 1500 ms show "1" and -2500 ms show "-2", not "-3".
    EXPECT_EQ(s.GetText(1), "1");
    EXPECT_EQ(s.GetText(2), "-2");
    EXPECT_EQ(s.GetText(3), "0.75");
    // Id 0 marks the case without input. The shown "1" must then not turn the stored 1500 into
    // 1000, so an untouched text keeps the stored value.
    if (c.id != 0) s.SetText(c.id, c.text);
    EXPECT_EQ(s.Ok(), c.message[0] == '\0');
    EXPECT_EQ(s.LastError(), c.message);
    if (c.message[0] == '\0') {
      EXPECT_EQ(block.waitMs, c.stored.waitMs);
      EXPECT_EQ(block.offsetMs, c.stored.offsetMs);
      EXPECT_EQ(block.delayMs, c.stored.delayMs);
    }
  }
}

// The block is 8 bytes long. A binding that reaches past it, such as offset 6 with 4 bytes, is
// left out with a trace line, while the other controls go on working. Control 6 lies inside but
// has a type no whole number can use.
TEST(DialogModel, BindingsOutsideTheBlockAreIgnored) {
  g_traced.clear();
  kav::SetTraceSink(&CaptureTrace);
  struct Small {
    int32_t a;
    char t[4];
  };
  DialogModel model(nullptr, 77, 0);
  model.Int(1, offsetof(Small, a));
  model.Int(2, 6, FieldType::Int32);                // crosses the end
  model.Text(3, 4, 8);                              // crosses the end
  model.Double(4, 1000, FieldType::Double, 0, 1);   // far beyond
  model.HexBytes(5, 8);                             // just behind the end
  model.Int(6, 4, FieldType::Chars);                // no whole-number field
  model.Check(7, 0, 7);                             // the last byte: fine
  Small block{5, {'a', 'b', 'c', 0}};
  DialogSession s(model, &block, sizeof block);
  for (int id : {2, 3, 4, 5}) EXPECT_TRUE(Traced("control " + std::to_string(id) + ": field at offset")) << id;
  EXPECT_TRUE(Traced("control 6: binding of an unsuitable field type"));
  // A control whose binding was dropped shows an empty text. What is typed into it below reaches
  // no field and does not keep OK from succeeding, although the text would be too long and the
  // number has nowhere to go.
  EXPECT_EQ(s.GetText(2), "");
  s.SetText(2, "123456");
  s.SetText(3, "way too long");
  s.SetText(4, "0.5");
  s.SetCheck(7, true);
  EXPECT_TRUE(s.Ok());
  EXPECT_EQ(block.a, 5);
  // The checked box at offset 7 has put 1 into the last byte of the block, which was the
  // terminator. The three letters before it are unchanged.
  EXPECT_EQ(std::memcmp(block.t, "abc\x01", 4), 0);

  // No block at all: every binding is ignored.
  DialogSession none(model, nullptr, 64);
  EXPECT_EQ(none.GetText(1), "");
  EXPECT_TRUE(none.Ok());
  kav::SetTraceSink(nullptr);
}

// User input runs a control's handler; what the handler itself then sets runs no further one,
// which keeps handlers from calling each other in circles. The list of calls records what ran, and
// in which order.
TEST(DialogModel, HandlersRunOnUserInputAndTheirOwnChangesRunNoHandlers) {
  struct Block {
    int32_t value;
    uint8_t check;
    uint8_t shown;
    uint8_t tail[2];
  };
  std::vector<std::string> calls;
  DialogModel model(nullptr, 1, 0);
  model.onInit = [&](DialogSession& s) {
    // onInit runs while the session is being built but after the controls were loaded, so it
    // already sees the text "1".
    calls.push_back("init " + s.GetText(11));
    s.SetEnabled(13, false);  // a display-only box
  };
  model.Int(11, offsetof(Block, value)).onChange = [&](DialogSession& s) {
    calls.push_back("change " + s.GetText(11));
    // A handler may change a disabled control, which the same call from the user's side may not.
    // Box 13 can therefore be filled here while SetCheck(13, true) from the test is ignored.
    s.SetCheck(13, s.GetText(11) == "7");  // the dialog fills its disabled box
  };
  model.Check(12, 0, offsetof(Block, check)).onClick = [&](DialogSession& s) {
    calls.push_back(std::string("click ") + (s.GetCheck(12) ? "on" : "off"));
  };
  model.Check(13, 0, offsetof(Block, shown)).onClick = [&](DialogSession&) { calls.push_back("display clicked"); };
  // The Apply button has result code 0 and does not end the dialog. Its handler changes edit 11
  // without running that edit's onChange, so no "change 9" appears in the list.
  model.Button(14, 0, 0, "Apply").onClick = [&](DialogSession& s) { s.SetText(11, "9"); };
  // A button with a code other than 0 and no handler ends the dialog with this code, and the
  // working copy is dropped as with Cancel.
  model.Button(15, 0, 42, "Skip");
  // The handler ends the session itself through Ok(), so the result is IDOK and not the button's
  // own 43, and the block is written.
  model.Button(16, 0, 43, "Save").onClick = [](DialogSession& s) { s.Ok(); };
  model.OkCancel();

  Block block{1, 0, 0, {}};
  {
    DialogSession s(model, &block, sizeof block);
    EXPECT_FALSE(s.IsEnabled(13));
    s.SetCheck(13, true);  // the user cannot
    EXPECT_FALSE(s.GetCheck(13));
    s.SetText(11, "7");
    EXPECT_TRUE(s.GetCheck(13));
    s.SetCheck(12, true);
    s.Click(14);
    EXPECT_EQ(s.GetText(11), "9");
    EXPECT_FALSE(s.Ended());
    s.SetEnabled(13, true);
    EXPECT_TRUE(s.IsEnabled(13));
    s.Click(15);
    EXPECT_TRUE(s.Ended());
    EXPECT_EQ(s.Result(), 42);
  }
  // Checked before the second session is opened, since that one runs the same handlers and adds to
  // the list. Three entries for all the input above show that "display clicked" and a second
  // change did not happen.
  EXPECT_EQ(calls, (std::vector<std::string>{"init 1", "change 7", "click on"}));
  EXPECT_EQ(block.value, 1);  // ending with another code copies nothing back

  DialogSession save(model, &block, sizeof block);
  save.SetText(11, "8");
  save.Click(16);
  EXPECT_EQ(save.Result(), kav::IDOK);
  EXPECT_EQ(block.value, 8);
}

// A sub-dialog works on the working copy of the dialog that opened it. Its OK hands the change up
// one level, and the caller's block sees it just after the outer OK. The two queued functions play
// the operator, one for each click on the button.
TEST_F(DialogModelTest, ASubDialogEditsTheWorkingCopy) {
  DialogModel limits(&kModule, 9001, 0, "Limits");
  limits.UInt(10, offsetof(TestBlock, total), FieldType::UInt32, 0, 1000);
  limits.OkCancel();
  DialogModel main(&kModule, 9000, 200);
  main.UInt(kTotal, offsetof(TestBlock, total));
  // The handler holds the limits model by reference, so that model has to outlive the sessions
  // that run it; here it is declared before them in the same function.
  main.Button(3000, 0, 0, "Limits...").onClick = [&limits](DialogSession& s) { s.RunSubDialog(limits); };
  main.OkCancel();

  host_.QueueDialog([](DialogSession& sub) {
    // The value is far above the sub-dialog's range of 0 to 1000 and is shown all the same. The
    // range is checked on OK, not on loading.
    EXPECT_EQ(sub.GetText(10), "4000000000");
    sub.SetText(10, "777");
    sub.Click(kav::IDOK);
    return 0;
  });
  host_.QueueDialog([](DialogSession& sub) {
    sub.SetText(10, "5");
    sub.Click(kav::IDCANCEL);
    return 0;
  });
  DialogSession s(main, &block_, sizeof block_);
  s.Click(3000);
  // The outer edit must be loaded anew from the working copy after the sub-dialog, or its old text
  // would overwrite 777 on OK.
  EXPECT_EQ(s.GetText(kTotal), "777");
  EXPECT_TRUE(BlockUnchanged());
  s.Click(3000);  // cancelled: nothing taken
  EXPECT_EQ(s.GetText(kTotal), "777");
  EXPECT_TRUE(s.Ok());
  EXPECT_EQ(block_.total, 777u);
}

// Letters typed into a number field are no value: a sub-dialog's OK shows its changes without putting the old number
// back over them, and the dialog's OK still refuses them.
TEST_F(DialogModelTest, ASubDialogKeepsATextThatIsNoNumberForOkToRefuse) {
  DialogModel limits(&kModule, 9001, 0, "Limits");
  limits.UInt(10, offsetof(TestBlock, total), FieldType::UInt32, 0, 1000);
  limits.OkCancel();
  DialogModel main(&kModule, 9000, 200);
  main.Int(kCount, offsetof(TestBlock, count), FieldType::Int32, 1, 120);
  main.UInt(kTotal, offsetof(TestBlock, total));
  main.Button(3000, 0, 0, "Limits...").onClick = [&limits](DialogSession& s) { s.RunSubDialog(limits); };
  main.OkCancel();
  host_.QueueDialog([](DialogSession& sub) {
    sub.SetText(10, "777");
    sub.Click(kav::IDOK);
    return 0;
  });
  DialogSession s(main, &block_, sizeof block_);
  // The working copy still has the count 10, as "abc" has no value. Showing the fields anew after
  // the sub-dialog must not turn the text into "10", for then OK would accept something the user
  // did not type.
  s.SetText(kCount, "abc");
  s.Click(3000);
  EXPECT_EQ(s.GetText(kCount), "abc");
  EXPECT_EQ(s.GetText(kTotal), "777");
  EXPECT_FALSE(s.Ok());
  EXPECT_EQ(s.LastError(), "Please enter an integer.");
  EXPECT_EQ(s.Focus(), kCount);
  EXPECT_TRUE(BlockUnchanged());
}

// RunDialog opens a session and hands it to the host registered in SetUp, which plays the queued
// function as the operator. The function returns 0, yet the result is IDOK: what counts is how the
// session was ended. With nothing queued the dialog counts as cancelled.
TEST_F(DialogModelTest, RunDialogThroughTheHost) {
  host_.QueueDialog([](DialogSession& s) {
    s.SetText(kCount, "50");
    s.Click(kav::IDOK);
    return 0;
  });
  EXPECT_EQ(kav::dlg::RunDialog(model_, &block_, sizeof block_), kav::IDOK);
  EXPECT_EQ(block_.count, 50);
  block_ = original_;
  EXPECT_EQ(kav::dlg::RunDialog(model_, &block_, sizeof block_), kav::IDCANCEL);  // nothing queued
  EXPECT_TRUE(BlockUnchanged());
}

TEST(DialogModel, ValidationMessagesInBothLanguages) {
  struct Case {
    // The message is a function and not a text because it has to be made after the language was
    // switched. The lambdas supply the bounds where a message needs some.
    std::function<std::string()> message;
    const char* english;
    const char* german;
  } cases[] = {
      {kav::dlg::MsgEnterInteger, "Please enter an integer.", "Bitte geben Sie eine ganze Zahl ein."},
      {kav::dlg::MsgEnterNumber, "Please enter a number.", "Bitte geben Sie eine Zahl ein."},
      {kav::dlg::MsgEnterPositiveInteger, "Please enter a positive integer.",
       "Bitte geben Sie eine positive ganze Zahl ein."},
      {[] { return kav::dlg::MsgIntegerRange(1, 64); }, "Please enter an integer between 1 and 64.",
       "Bitte geben Sie eine ganze Zahl zwischen 1 und 64 ein."},
      {[] { return kav::dlg::MsgIntegerRange(-2147483648.0, 2147483647.0); },
       "Please enter an integer between -2147483648 and 2147483647.",
       "Bitte geben Sie eine ganze Zahl zwischen -2147483648 und 2147483647 ein."},
      // The bounds are written as the field reads numbers, with a point in either language.
      {[] { return kav::dlg::MsgNumberRange(-40, 50.5); }, "Please enter a number between -40 and 50.5.",
       "Bitte geben Sie eine Zahl zwischen -40 und 50.5 ein."},
      {[] { return kav::dlg::MsgMaxChars(39); }, "Please enter no more than 39 characters.",
       "Bitte geben Sie nicht mehr als 39 Zeichen ein."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    // German is tried first and English last, so the loop leaves the global language as the other
    // tests expect it.
    kav::SetLanguage(kav::LangGerman);
    EXPECT_EQ(c.message(), c.german);
    kav::SetLanguage(kav::LangEnglish);
    EXPECT_EQ(c.message(), c.english);
  }
}

// Checks the whole way of a refusal in German: the text kept in the session and the one shown by
// the host must be the same.
TEST_F(DialogModelTest, ARefusedOkSpeaksTheProgramsLanguage) {
  kav::SetLanguage(kav::LangGerman);
  DialogSession s(model_, &block_, sizeof block_);
  s.SetText(kCount, "500");
  s.Click(kav::IDOK);
  EXPECT_FALSE(s.Ended());
  EXPECT_EQ(s.LastError(), "Bitte geben Sie eine ganze Zahl zwischen 1 und 120 ein.");
  ASSERT_EQ(host_.Log().size(), 1u);
  EXPECT_EQ(host_.Log()[0].text, "Bitte geben Sie eine ganze Zahl zwischen 1 und 120 ein.");
  EXPECT_TRUE(BlockUnchanged());
}

// ---------------------------------------------------------------------------------------------
// Byte fields typed key by key

struct KeyCase {
  const char* name;
  std::vector<std::string> fields;  // the four byte fields' texts before the keys
  int field;                        // the field the operator starts in
  // Start and end of the selection, counted in characters. Equal numbers mean a plain caret, so
  // {2, 2} stands behind the second digit and {0, 2} selects both.
  kav::dlg::Caret caret;            // and the caret in it
  const char* keys;                 // '\b' is Backspace
  std::vector<std::string> shown;   // the fields' texts after the keys
  int focus;                        // the field with the focus after them
  // A field that is empty or has a single digit is no error: OK stores 0xFF for it.
  std::vector<uint8_t> bytes;       // what OK stores
};

TEST_F(DialogModelTest, ByteFieldsTakeTheKeyboardLikeAHexEditor) {
  const std::vector<std::string> full = {"01", "AB", "FF", "00"};
  const std::vector<std::string> empty = {"", "", "", ""};
  // Typing over a full field shows the rules: in "01" with the caret in front, '7' gives "71" and
  // the second '7' gives "77", which completes the byte. The focus goes to the next field, where
  // 'c' turns "AB" into "CB". In the last case four of the seven backspaces empty fields 1 and 0,
  // the other three find nothing more to erase, and "4154" fills both anew.
  const KeyCase cases[] = {
      {"the second digit moves on", empty, 0, {0, 0}, "ab", {"AB", "", "", ""}, 1, {0xAB, 0xFF, 0xFF, 0xFF}},
      {"a whole key in one go, the last field keeps the focus", empty, 0, {0, 0}, "0a0b0c0dE",
       {"0A", "0B", "0C", "0D"}, 3, {0x0A, 0x0B, 0x0C, 0x0D}},
      {"a single digit is no byte", empty, 0, {0, 0}, "7", {"7", "", "", ""}, 0, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"other characters are ignored", empty, 0, {0, 0}, "xg- z1", {"1", "", "", ""}, 0, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"a digit at the start of a full field replaces the first digit and stays", full, 0, {0, 0}, "7",
       {"71", "AB", "FF", "00"}, 0, {0x71, 0xAB, 0xFF, 0x00}},
      {"typing over a full field moves on after its second digit", full, 0, {0, 0}, "77c",
       {"77", "CB", "FF", "00"}, 1, {0x77, 0xCB, 0xFF, 0x00}},
      {"a digit at the end of a full field begins the next byte", full, 0, {2, 2}, "7", {"01", "7B", "FF", "00"}, 1,
       {0x01, 0x7B, 0xFF, 0x00}},
      {"a digit at the end of the last field is not taken", full, 3, {2, 2}, "7", full, 3, {0x01, 0xAB, 0xFF, 0x00}},
      {"a selection is replaced", full, 1, {0, 2}, "5", {"01", "5", "FF", "00"}, 1, {0x01, 0xFF, 0xFF, 0x00}},
      {"the selected second digit is replaced and the byte is complete", full, 1, {1, 2}, "5",
       {"01", "A5", "FF", "00"}, 2, {0x01, 0xA5, 0xFF, 0x00}},
      {"backspace erases back through the fields", full, 2, {2, 2}, "\b\b\b", {"01", "A", "", "00"}, 1,
       {0x01, 0xFF, 0xFF, 0x00}},
      {"backspace in an empty field moves back without erasing", {"01", "", "", ""}, 1, {0, 0}, "\b",
       {"01", "", "", ""}, 0, {0x01, 0xFF, 0xFF, 0xFF}},
      {"backspace in the first field stays there", {"", "AB", "", ""}, 0, {0, 0}, "\b", {"", "AB", "", ""}, 0,
       {0xFF, 0xAB, 0xFF, 0xFF}},
      {"backspace erases a selection", full, 3, {0, 2}, "\b", {"01", "AB", "FF", ""}, 2, {0x01, 0xAB, 0xFF, 0xFF}},
      {"erased and typed anew", full, 1, {2, 2}, "\b\b\b\b\b\b\b4154", {"41", "54", "FF", "00"}, 2,
       {0x41, 0x54, 0xFF, 0x00}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    block_ = original_;
    DialogSession s(model_, &block_, sizeof block_);
    for (int i = 0; i < 4; ++i) s.SetText(kKey + i, c.fields[static_cast<size_t>(i)]);
    // Focus and caret are set after the four texts, so the keys start from the place the case
    // names, whatever the filling did.
    s.SetFocus(kKey + c.field);
    s.SetCaret(kKey + c.field, c.caret);
    for (const char* key = c.keys; *key != '\0'; ++key) {
      // Each key goes to the field that has the focus at that moment. A completed byte or a field
      // emptied by Backspace moves the focus, so sending the keys to the starting field would miss
      // the point of the test.
      if (*key == '\b')
        s.Backspace(s.Focus());
      else
        s.TypeChar(s.Focus(), *key);
    }
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) shown.push_back(s.GetText(kKey + i));
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(s.Focus(), kKey + c.focus);
    EXPECT_TRUE(s.Ok());
    EXPECT_EQ(std::vector<uint8_t>(block_.key, block_.key + 4), c.bytes);
  }
}

// With the second field disabled, "12" in the first must carry the focus two fields on, and
// Backspace in the emptied third must carry it two fields back. The passed field keeps "AB" and
// its byte.
TEST_F(DialogModelTest, TheFocusPassesOverByteFieldsThatTakeNoInput) {
  DialogSession s(model_, &block_, sizeof block_);
  s.SetEnabled(kKey + 1, false);
  s.SetFocus(kKey);
  s.SetCaret(kKey, {0, 0});
  s.TypeChar(kKey, '1');
  s.TypeChar(kKey, '2');
  EXPECT_EQ(s.Focus(), kKey + 2);
  // Moving forward puts the caret in front, so the next digit begins the new byte. Moving back
  // puts it at the end, as checked further down.
  EXPECT_EQ(s.GetCaret(kKey + 2).start, 0);
  s.SetText(kKey + 2, "");
  s.Backspace(kKey + 2);
  EXPECT_EQ(s.Focus(), kKey);
  EXPECT_EQ(s.GetCaret(kKey).start, 2);  // at the end, so that Backspace goes on erasing
  EXPECT_EQ(s.GetText(kKey + 1), "AB");
  s.TypeChar(kKey + 1, '5');  // no key reaches a disabled field
  EXPECT_EQ(s.GetText(kKey + 1), "AB");
  s.TypeChar(kCount, '5');  // nor is any other edit typed into this way
  EXPECT_EQ(s.GetText(kCount), "10");
  EXPECT_TRUE(s.Ok());
  EXPECT_EQ(block_.key[0], 0x12);
  EXPECT_EQ(block_.key[1], 0xAB);
  EXPECT_EQ(block_.key[2], kav::dlg::kNoByte);
}

// ---------------------------------------------------------------------------------------------
// Level bars, visibility rules, writes by handlers, the OK guard and masked edits

struct Slots {
  int32_t pcl;
  uint8_t on;
  uint8_t pad[3];
  double level;
  char pin[8];
  int32_t mode;
  int32_t channel;
  int32_t hidden;   // a field no control shows
  uint8_t tail[4];
};
// 40 bytes are the fields and the two named arrays without hidden padding; the tests below compare
// whole blocks by their bytes.
static_assert(sizeof(Slots) == 40);

// A bar shows a field or a computed value and follows each edit, but has nothing to store. Bars 10
// and 11 share their fields with edits 1 and 3; bar 12 computes position and colour from the
// working copy.
TEST(DialogModelBars, ALevelBarShowsItsPositionRangeAndColour) {
  DialogModel model(nullptr, 1, 0);
  model.Int(1, offsetof(Slots, pcl));
  model.Check(2, 0, offsetof(Slots, on), FieldType::UInt8);
  model.Double(3, offsetof(Slots, level));
  model.LevelBar(10, offsetof(Slots, pcl), FieldType::Int32, 0, 31);
  model.LevelBar(11, offsetof(Slots, level), FieldType::Double, -20, 20);
  kav::dlg::Control& computed = model.LevelBar(12);
  // With pcl 5 the position is 39 - 10 = 29, and after "15" is typed it is 39 - 30 = 9. Without a
  // range of its own the bar runs from 0 to 100.
  computed.level = [](const DialogSession& s) { return 39 - 2 * s.WorkingField<int32_t>(offsetof(Slots, pcl)); };
  computed.barColor = [](const DialogSession& s) {
    return s.WorkingField<uint8_t>(offsetof(Slots, on)) != 0 ? kav::Rgb(0, 96, 0) : kav::dlg::kNoBar;
  };
  model.LevelBar(13, 5, 5);  // an empty range
  model.OkCancel();
  Slots block{};
  block.pcl = 5;
  block.level = -7.9;
  const Slots original = block;
  DialogSession s(model, &block, sizeof block);

  // The cases share one session and build on each other: the box checked in the fourth gives the
  // fifth its colour, and 99 typed into the level leaves the bar at 20 for the case with "x".
  // Their order must be kept.
  struct Case {
    const char* what;
    std::function<void(DialogSession&)> act;
    int id;
    int32_t lower, upper, position;
    uint32_t color;
  } cases[] = {
      {"bound whole number", nullptr, 10, 0, 31, 5, kav::dlg::kDefaultBarColor},
      {"bound number, truncated toward zero", nullptr, 11, -20, 20, -7, kav::dlg::kDefaultBarColor},
      {"computed, no bar while off", nullptr, 12, 0, 100, 29, kav::dlg::kNoBar},
      {"computed colour follows the box", [](DialogSession& d) { d.SetCheck(2, true); }, 12, 0, 100, 29,
       kav::Rgb(0, 96, 0)},
      {"follows the edit at once", [](DialogSession& d) { d.SetText(1, "15"); }, 12, 0, 100, 9, kav::Rgb(0, 96, 0)},
      {"held within the range", [](DialogSession& d) { d.SetText(1, "-40"); }, 10, 0, 31, 0,
       kav::dlg::kDefaultBarColor},
      {"held within the range above", [](DialogSession& d) { d.SetText(3, "99"); }, 11, -20, 20, 20,
       kav::dlg::kDefaultBarColor},
      {"an edit that does not parse keeps the last position", [](DialogSession& d) { d.SetText(3, "x"); }, 11, -20,
       20, 20, kav::dlg::kDefaultBarColor},
      {"empty range", nullptr, 13, 5, 5, 0, kav::dlg::kDefaultBarColor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.act) c.act(s);
    const kav::dlg::LevelBarState bar = s.GetLevelBar(c.id);
    EXPECT_EQ(bar.lower, c.lower);
    EXPECT_EQ(bar.upper, c.upper);
    EXPECT_EQ(bar.position, c.position);
    EXPECT_EQ(bar.color, c.color);
  }
  EXPECT_EQ(s.GetLevelBar(1).color, kav::dlg::kDefaultBarColor) << "no bar: defaults";
  s.Cancel();
  EXPECT_EQ(std::memcmp(&block, &original, sizeof block), 0) << "a bar stores nothing";
}

TEST(DialogModelBars, TheFilledHeightIsThePositionsShareOfTheRange) {
  using kav::dlg::LevelBarState;
  struct Case {
    LevelBarState bar;
    int height;
    int filled;
  } cases[] = {
      {{0, 100, 50, 0}, 64, 32},
      {{0, 100, 85, 0}, 64, 54},         // truncated toward zero
      {{0, 100, 100, 0}, 64, 64},
      {{0, 100, 0, 0}, 64, 0},
      {{-10, 10, 0, 0}, 20, 10},
      {{0, 100, 150, 0}, 64, 64},        // beyond the range: full
      {{0, 100, -5, 0}, 64, 0},
      {{5, 5, 5, 0}, 64, 0},             // empty range: no bar, no division by zero
      {{10, 0, 5, 0}, 64, 0},            // reversed range
      {{0, 100, 50, kav::dlg::kNoBar}, 64, 0},
      {{INT32_MIN, INT32_MAX, INT32_MAX, 0}, 1000, 1000},
      {{0, 100, 50, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bar.lower) + ".." + std::to_string(c.bar.upper) + " at " +
                 std::to_string(c.bar.position));
    EXPECT_EQ(kav::dlg::LevelBarFill(c.bar, c.height), c.filled);
  }
}

// Hiding and disabling are separate states, but neither lets the user in. The value typed while
// the edit was visible stays in the working copy after hiding, and OK stores it.
TEST(DialogModelRules, AHiddenControlTakesNoInputButItsValueIsStillStored) {
  DialogModel model(nullptr, 1, 0);
  model.Check(2, 0, offsetof(Slots, on), FieldType::UInt8);
  model.Label(20, 0, "PCL:").visible = [](const DialogSession& s) {
    return s.WorkingField<uint8_t>(offsetof(Slots, on)) != 0;
  };
  model.Int(1, offsetof(Slots, pcl)).visible = [](const DialogSession& s) {
    return s.WorkingField<uint8_t>(offsetof(Slots, on)) != 0;
  };
  kav::dlg::Control& set = model.Button(30, 0, 0, "Set 7");
  set.visible = [](const DialogSession& s) { return s.WorkingField<uint8_t>(offsetof(Slots, on)) != 0; };
  set.onClick = [](DialogSession& s) { s.SetText(1, "7"); };
  model.OkCancel();
  Slots block{};
  block.pcl = 3;
  DialogSession s(model, &block, sizeof block);
  EXPECT_FALSE(s.IsVisible(1));
  EXPECT_FALSE(s.IsVisible(20));
  EXPECT_TRUE(s.IsVisible(2));
  EXPECT_TRUE(s.IsEnabled(1)) << "hidden is not disabled";
  s.SetText(1, "9");
  // The handler would set "7". The text staying "3" shows that the hidden button did not run it.
  s.Click(30);
  EXPECT_EQ(s.GetText(1), "3") << "no typing into or clicking a hidden control";
  s.SetCheck(2, true);
  EXPECT_TRUE(s.IsVisible(1));
  EXPECT_TRUE(s.IsVisible(20));
  s.SetText(1, "9");
  EXPECT_EQ(s.GetText(1), "9");
  s.SetCheck(2, false);
  EXPECT_FALSE(s.IsVisible(1));
  EXPECT_FALSE(s.IsVisible(4711));
  EXPECT_TRUE(s.Ok());
  EXPECT_EQ(block.pcl, 9) << "the hidden edit's value goes to the block";
  EXPECT_EQ(block.on, 0);
}

TEST(DialogModelRules, AHandlerWritesFieldsAndOnlyTheirControlsShowItAnew) {
  DialogModel model(nullptr, 1, 0);
  // Choosing a mode proposes a channel and remembers the choice in a field no control shows.
  model.Combo(5, offsetof(Slots, mode), FieldType::Int32, {{0, "A", 0}, {0, "B", 1}}).onChange = [](DialogSession& s) {
    const int32_t mode = s.WorkingField<int32_t>(offsetof(Slots, mode));
    s.SetWorkingField<int32_t>(offsetof(Slots, channel), mode == 1 ? 735 : 32);
    s.SetWorkingField<int32_t>(offsetof(Slots, hidden), 100 + mode);
  };
  model.Int(6, offsetof(Slots, channel), FieldType::Int32, 0, 1023);
  model.Double(3, offsetof(Slots, level));
  model.Derived(7, [](const DialogSession& s) { return std::to_string(s.WorkingField<int32_t>(offsetof(Slots, channel))); });
  model.OkCancel();
  Slots block{};
  block.channel = 62;
  block.level = 0.123456789;
  DialogSession s(model, &block, sizeof block);
  s.SetText(3, "1,5");  // not a number yet
  s.Select(5, 1);
  EXPECT_EQ(s.GetText(6), "735");
  EXPECT_EQ(s.GetText(7), "735");
  // Showing every control anew would put the old number over the unfinished "1,5". Just the
  // controls tied to the written field may be refreshed.
  EXPECT_EQ(s.GetText(3), "1,5") << "the user's text elsewhere stays";
  EXPECT_EQ(s.WorkingField<int32_t>(offsetof(Slots, hidden)), 101);
  s.SetText(6, "740");  // the user may still change the proposal
  // Offset 200 lies beyond the 40 bytes of the block, so the write has to be turned away without
  // touching memory.
  s.SetWorkingField<double>(200, 1.0);  // outside the block: refused
  s.SetText(3, "0.123457");
  EXPECT_TRUE(s.Ok());
  EXPECT_EQ(block.channel, 740);
  EXPECT_EQ(block.hidden, 101);
  EXPECT_EQ(block.level, 0.123456789) << "the shown text unchanged: the exact value";
}

TEST(DialogModelRules, AnOkGuardRefusesWithTheItemsMessageBeforeTheStandardChecks) {
  kav::ScriptedDialogHost host;
  kav::SetDialogHost(&host);
  DialogModel model(nullptr, 1, 0);
  model.Text(8, offsetof(Slots, pin), sizeof(Slots::pin));
  model.Int(41, offsetof(Slots, pcl), FieldType::Int32, 0, 31);
  int guardRuns = 0;
  // Returning nothing lets OK go on to the standard checks. A Refusal carries the message to show
  // and the id of the control that gets the focus.
  model.okGuard = [&guardRuns](const DialogSession& s) -> std::optional<kav::dlg::Refusal> {
    ++guardRuns;
    const std::string pin = s.GetText(8);
    if (pin.find_first_of("\";\r\n") != std::string::npos) return kav::dlg::Refusal{"No quotes here!", 8};
    // An exception must not leave the session or count as consent: the dialog stays open, the
    // block stays as it was, and no message is shown.
    if (pin == "throw") throw std::runtime_error("broken rule");
    return std::nullopt;
  };
  model.OkCancel();
  Slots block{};
  block.pcl = 3;
  const Slots original = block;
  struct Case {
    const char* pin;
    const char* pcl;
    bool ends;
    const char* message;
    int focus;
  } cases[] = {
      {"12;3", "3", false, "No quotes here!", 8},
      {"\"12", "99", false, "No quotes here!", 8},  // the guard speaks first
      {"1\n2", "3", false, "No quotes here!", 8},
      {"throw", "3", false, "", 0},                  // a failing rule confirms nothing
      {"123", "99", false, "Please enter an integer between 0 and 31.", 41},
      {"123", "7", true, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pin) + " / " + c.pcl);
    host.ClearLog();
    block = original;
    DialogSession s(model, &block, sizeof block);
    s.SetText(8, c.pin);
    s.SetText(41, c.pcl);
    s.Click(kav::IDOK);
    EXPECT_EQ(s.Ended(), c.ends);
    EXPECT_EQ(s.LastError(), c.message);
    // Focus 0 in the table means that the case says nothing about the focus, not that no control
    // has it.
    if (c.focus != 0) {
      EXPECT_EQ(s.Focus(), c.focus);
    }
    const auto log = host.Log();
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(log.empty());
    } else {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].text, c.message);
    }
    if (c.ends) {
      EXPECT_STREQ(block.pin, "123");
      EXPECT_EQ(block.pcl, 7);
    } else {
      EXPECT_EQ(std::memcmp(&block, &original, sizeof block), 0);
    }
  }
  // Six cases, six clicks on OK, one run each. The guard is asked exactly once per OK, also when a
  // standard check refuses the input afterwards.
  EXPECT_EQ(guardRuns, 6);
  // The host is a local variable here, so the global pointer to it has to be cleared before the
  // function returns.
  kav::SetDialogHost(nullptr);
}

// A key half is typed into a masked edit: no trace line or host log may carry it, even when refused.
TEST(DialogModelRules, AMaskedEditsTextIsNeverTracedOrLogged) {
  g_traced.clear();
  kav::SetTraceSink(&CaptureTrace);
  kav::ScriptedDialogHost host;
  kav::SetDialogHost(&host);
  DialogModel model(nullptr, 1, 0, "Keys");
  model.Text(8, offsetof(Slots, pin), sizeof(Slots::pin)).password = true;
  model.OkCancel();
  Slots block{};
  DialogSession s(model, &block, sizeof block);
  // Nine characters are more than the seven that fit, so this OK is refused with a message. That
  // path and the unknown id below are places where the typed text could slip into a trace line.
  s.SetText(8, "S3CRETKEY");  // too long
  EXPECT_FALSE(s.Ok());
  s.SetText(4711, "S3CRETKEY");
  s.SetText(8, "S3CRET");
  EXPECT_TRUE(s.Ok());
  EXPECT_STREQ(block.pin, "S3CRET");
  // Searching for the shorter word also finds the longer text, which begins with it, so one search
  // covers everything typed.
  for (const std::string& line : g_traced) EXPECT_EQ(line.find("S3CRET"), std::string::npos) << line;
  for (const auto& shown : host.Log()) {
    EXPECT_EQ(shown.text.find("S3CRET"), std::string::npos);
    EXPECT_EQ(shown.caption.find("S3CRET"), std::string::npos);
  }
  kav::SetDialogHost(nullptr);
  kav::SetTraceSink(nullptr);
}

}  // namespace

namespace {

// A table's rows never join the row before them, even one a dialog placed by hand; an empty cell keeps its column.
TEST(DialogModelRows, EachRowIsNewAndAGapIsAnEmptyCellOfIt) {
  DialogModel m(nullptr, 1, 0, "Limits");
  // A label moved by hand after its declaration. Row() must look at where the controls stand now,
  // so the next row has to lie below 40.
  m.Label(-1, 0, "Lower").y = 40;  // a row placed by hand
  const int heads = m.Row();
  EXPECT_GT(heads, 40);
  // A gap is an ordinary label without text or string id, placed in the given row. It takes up the
  // cell, so the cells after it stay under their headings.
  const kav::dlg::Control& corner = m.Gap(heads);
  EXPECT_EQ(corner.kind, ControlKind::Label);
  EXPECT_TRUE(corner.text.empty());
  EXPECT_EQ(corner.textId, 0);
  EXPECT_EQ(corner.y, heads);
  const int first = m.Row();
  // The first row is still empty at this point. Row() has to remember what it handed out, as
  // looking at the placed controls alone would return the same position twice.
  const int second = m.Row();  // asked before anything stands in the first
  EXPECT_NE(first, heads);
  EXPECT_NE(second, first);
  m.Label(-1, 0, "later by hand").y = second + 7;
  EXPECT_GT(m.Row(), second + 7);
}

}  // namespace
