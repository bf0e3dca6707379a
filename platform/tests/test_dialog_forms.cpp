// Tests of the dialog model's composite forms: hexadecimal and address edits, a keep box over a radio group, rules on OK and on leaving an edit, cut texts and cut numbers.
#include "kav/DialogModel.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kav/Dialogs.h"
#include "kav/Module.h"

namespace {

using kav::dlg::Binding;
using kav::dlg::DialogModel;
using kav::dlg::DialogSession;
using kav::dlg::FieldType;

struct Block {
  uint32_t code;      // a hex edit's field
  uint16_t shortCode; // a second, narrower one
  uint8_t ip[4];
  int32_t connector;  // a keep box and radio group
  char text[6];
  uint8_t pad[2];
  uint32_t seconds;   // a cut number
  int32_t derived;    // written by the rules
};
static_assert(sizeof(Block) == 32);

Binding At(long offset, FieldType type, int size = 0) { return Binding{offset, type, size, 1}; }
const Binding kCode = At(offsetof(Block, code), FieldType::UInt32);
const Binding kShort = At(offsetof(Block, shortCode), FieldType::UInt16);
const Binding kConnector = At(offsetof(Block, connector), FieldType::Int32);
const Binding kText = At(offsetof(Block, text), FieldType::Chars, 6);
const Binding kSeconds = At(offsetof(Block, seconds), FieldType::UInt32);
Binding IpPart(int k) { return At(static_cast<long>(offsetof(Block, ip) + static_cast<size_t>(k)), FieldType::UInt8); }

enum : int { kHex = 10, kHexShort, kIp, kRadio, kKeep, kName, kTime, kOther };

Block MakeBlock() {
  Block b{};
  b.code = 0x1F;
  b.shortCode = 0xABC;
  const uint8_t ip[4] = {192, 168, 1, 2};
  std::memcpy(b.ip, ip, 4);
  b.connector = 1;
  std::memcpy(b.text, "ABC", 4);
  b.seconds = 20;
  return b;
}

// A hexadecimal edit of at most 3 digits and at most 0x1FF over a 32-bit field.
TEST(DialogForms, HexEditKeepsWhatItWillStore) {
  struct Case {
    const char* name;
    std::vector<std::string> typed;  // in order
    const char* shows;               // after the last
    bool ok;                         // whether OK passes
    uint32_t stored;                 // when it does
    bool emptyKeeps = false;
  };
  const Case cases[] = {
      {"opens with the stored value", {}, "1F", true, 0x1F},
      {"a number in upper case", {"1A0"}, "1A0", true, 0x1A0},
      {"lower case taken as typed", {"ff"}, "ff", true, 0xFF},
      {"the maximum", {"1FF"}, "1FF", true, 0x1FF},
      {"one over the maximum goes back", {"1F", "200"}, "1F", true, 0x1F},
      {"a letter beyond F goes back", {"1G"}, "1F", true, 0x1F},
      {"more digits than it takes go back", {"0001"}, "1F", true, 0x1F},
      {"a sign is no digit", {"-1"}, "1F", true, 0x1F},
      {"back to the last good text, not the opening one", {"12", "12X"}, "12", true, 0x12},
      {"empty refuses OK", {""}, "", false, 0},
      {"empty, then digits again", {"", "7"}, "7", true, 7},
      {"empty keeps the stored value where the dialog says so", {"12", ""}, "", true, 0x1F, true},
      {"digits after an empty edit that keeps", {"", "7"}, "7", true, 7, true},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    DialogModel m(nullptr, 1, 0, "hex");
    m.Hex(kHex, kCode, 3, 0x1FF).emptyKeeps = t.emptyKeeps;
    m.OkCancel();
    Block b = MakeBlock();
    DialogSession s(m, &b, sizeof b);
    for (const std::string& text : t.typed) s.SetText(kHex, text);
    EXPECT_EQ(s.GetText(kHex), t.shows);
    EXPECT_EQ(s.Ok(), t.ok);
    if (t.ok) {
      EXPECT_EQ(b.code, t.stored);
    } else {
      EXPECT_EQ(b.code, 0x1Fu) << "a refused OK stores nothing";
      EXPECT_EQ(s.Focus(), kHex);
      EXPECT_EQ(s.LastError(), kav::dlg::MsgHexRange(0x1FF));
    }
  }
}

// A radio group over a decimal field: the stored step selects its button, a choice is stored as its number,
// and a stored value that is no choice selects nothing and stays as it is.
TEST(DialogForms, RadioGroupOverADecimalField) {
  struct Steps {
    double step;
  };
  const kav::dlg::Binding field = At(offsetof(Steps, step), FieldType::Double);
  const struct {
    const char* name;
    double stored;
    int selected;  // -1: none
    int choose;    // -1: nothing chosen
    double after;
  } cases[] = {
      {"2 dB selects the second", 2.0, 1, -1, 2.0},
      {"choosing 5 dB stores 5.0", 1.0, 0, 2, 5.0},
      {"2.5 dB is no choice and stays", 2.5, -1, -1, 2.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DialogModel m(nullptr, 1, 0, "steps");
    m.Radio(kRadio, field, {{0, "1 dB", 1}, {0, "2 dB", 2}, {0, "5 dB", 5}});
    m.OkCancel();
    Steps b{c.stored};
    DialogSession s(m, &b, sizeof b);
    EXPECT_EQ(s.GetSelection(kRadio), c.selected);
    if (c.choose >= 0) s.Select(kRadio, c.choose);
    ASSERT_TRUE(s.Ok());
    EXPECT_EQ(b.step, c.after);
  }
}

// A value over the maximum from a file shows as it is and is refused, with the module's own text when given.
TEST(DialogForms, HexEditRefusesAStoredValueOverItsMaximum) {
  const kav::StringEntry strings[] = {{7, "At most %X.", "Höchstens %X."}};
  const kav::ModuleDescriptor module{"Forms", {1, 0, 0, 0}, strings, 1, nullptr, 0, 0};
  DialogModel m(&module, 1, 0, "hex");
  m.Hex(kHexShort, kShort, 2, 0xFF).refusalId = 7;
  m.OkCancel();
  Block b = MakeBlock();
  DialogSession s(m, &b, sizeof b);
  EXPECT_EQ(s.GetText(kHexShort), "ABC");
  EXPECT_FALSE(s.Ok());
  EXPECT_EQ(s.LastError(), "At most FF.");
  s.SetText(kHexShort, "A");
  EXPECT_TRUE(s.Ok());
  EXPECT_EQ(b.shortCode, 0xA);
}

TEST(DialogForms, IpAddressBindsFourParts) {
  struct Case {
    const char* name;
    const char* typed;  // nullptr: untouched
    bool ok;
    uint8_t stored[4];
  };
  const Case cases[] = {
      {"opens with the four fields", nullptr, true, {192, 168, 1, 2}},
      {"four new parts", "10.0.0.255", true, {10, 0, 0, 255}},
      {"blanks around a part", "10. 1 .2.3", true, {10, 1, 2, 3}},
      {"a part over 255 refuses OK", "10.0.256.1", false, {192, 168, 1, 2}},
      {"an empty part refuses OK", "10..1.2", false, {192, 168, 1, 2}},
      {"a missing part refuses OK", "10.0.1", false, {192, 168, 1, 2}},
      {"a negative part refuses OK", "10.-1.1.2", false, {192, 168, 1, 2}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    DialogModel m(nullptr, 1, 0, "ip");
    m.IpAddress(kIp, IpPart(0), IpPart(1), IpPart(2), IpPart(3));
    m.OkCancel();
    Block b = MakeBlock();
    DialogSession s(m, &b, sizeof b);
    EXPECT_EQ(s.GetText(kIp), "192.168.1.2");
    if (t.typed != nullptr) s.SetText(kIp, t.typed);
    EXPECT_EQ(s.Ok(), t.ok);
    EXPECT_EQ(std::vector<uint8_t>(b.ip, b.ip + 4), std::vector<uint8_t>(t.stored, t.stored + 4));
    if (!t.ok) {
      EXPECT_EQ(s.LastError(), kav::dlg::MsgIntegerRange(0, 255));
    }
  }
}

TEST(DialogForms, IpAddressShowsAPartTheDialogWrites) {
  DialogModel m(nullptr, 1, 0, "ip");
  m.IpAddress(kIp, IpPart(0), IpPart(1), IpPart(2), IpPart(3));
  Block b = MakeBlock();
  DialogSession s(m, &b, sizeof b);
  s.SetWorkingField<uint8_t>(static_cast<long>(offsetof(Block, ip) + 3), 77);
  EXPECT_EQ(s.GetText(kIp), "192.168.1.77");
}

// "Keep the setting" (-1) ticked, or RF1/RF2 (0/1) from the radio group: one stored value.
TEST(DialogForms, KeepBoxAndRadioMakeOneValue) {
  struct Case {
    const char* name;
    int32_t stored;
    bool opensTicked;
    int opensOn;
    int tick;       // -1 leave, 0 clear, 1 tick
    int choose;     // -1 leave, else the radio's choice
    int32_t after;  // the field after OK
  };
  const Case cases[] = {
      {"RF2 stays RF2", 1, false, 1, -1, -1, 1},
      {"keep stays keep", -1, true, 0, -1, -1, -1},
      {"an unknown code opens as keep", 7, true, 0, -1, -1, -1},
      {"tick the box", 0, false, 0, 1, -1, -1},
      {"clear the box: the first choice", -1, true, 0, 0, -1, 0},
      {"clear the box and choose RF2", -1, true, 0, 0, 1, 1},
      {"choose RF2 under a ticked box: still keep", 0, false, 0, 1, 1, -1},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    DialogModel m(nullptr, 1, 0, "connector");
    m.Radio(kRadio, kConnector, {{0, "RF1", 0}, {0, "RF2", 1}}).enabled = [](const DialogSession&) { return true; };
    m.KeepCheck(kKeep, 0, kRadio, -1).text = "Keep";
    m.OkCancel();
    Block b = MakeBlock();
    b.connector = t.stored;
    DialogSession s(m, &b, sizeof b);
    EXPECT_EQ(s.GetCheck(kKeep), t.opensTicked);
    EXPECT_EQ(s.GetSelection(kRadio), t.opensOn);
    if (t.tick >= 0) s.SetCheck(kKeep, t.tick == 1);
    if (t.choose >= 0) s.Select(kRadio, t.choose);
    EXPECT_EQ(s.WorkingField<int32_t>(offsetof(Block, connector)), t.after) << "the rules read the value it makes";
    ASSERT_TRUE(s.Ok());
    EXPECT_EQ(b.connector, t.after);
  }
}

// A rule on OK sees the validated working copy and its changes are stored; a refused OK runs no rule.
TEST(DialogForms, RuleOnOkRunsAfterValidation) {
  struct Case {
    const char* name;
    const char* seconds;
    bool ok;
    int runs;
    int32_t derived;
  };
  const Case cases[] = {
      {"valid: the rule writes a field no control shows", "30", true, 1, 60},
      {"refused: no rule, nothing stored", "x", false, 0, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    int runs = 0;
    DialogModel m(nullptr, 1, 0, "rule");
    m.UInt(kTime, kSeconds);
    m.onOk = [&runs](DialogSession& s) {
      ++runs;
      s.SetWorkingField<int32_t>(offsetof(Block, derived), static_cast<int32_t>(s.WorkingField<uint32_t>(offsetof(Block, seconds)) * 2));
    };
    m.OkCancel();
    Block b = MakeBlock();
    DialogSession s(m, &b, sizeof b);
    s.SetText(kTime, t.seconds);
    EXPECT_EQ(s.Ok(), t.ok);
    EXPECT_EQ(runs, t.runs);
    EXPECT_EQ(b.derived, t.derived);
  }
}

// An edit runs its onLeave when the operator moves on from it: to another control, by a click, or by OK.
TEST(DialogForms, LeavingAnEditRunsItsHook) {
  struct Case {
    const char* name;
    std::function<void(DialogSession&)> then;  // after typing into kTime
    int leaves;
  };
  const Case cases[] = {
      {"still typing", [](DialogSession& s) { s.SetText(kTime, "45"); }, 0},
      {"on to another edit", [](DialogSession& s) { s.SetText(kOther, "AB"); }, 1},
      {"the focus put elsewhere", [](DialogSession& s) { s.SetFocus(kOther); }, 1},
      {"a click on a button", [](DialogSession& s) { s.Click(kRadio); }, 1},
      {"OK", [](DialogSession& s) { s.Ok(); }, 1},
      {"away and back and away", [](DialogSession& s) {
         s.SetFocus(kOther);
         s.SetFocus(kTime);
         s.SetFocus(kOther);
       }, 2},
      {"to a disabled control: stays", [](DialogSession& s) { s.SetFocus(kName); }, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    int leaves = 0;
    uint32_t seen = 0;
    DialogModel m(nullptr, 1, 0, "leave");
    m.UInt(kTime, kSeconds).onLeave = [&](DialogSession& s) {
      ++leaves;
      seen = s.WorkingField<uint32_t>(offsetof(Block, seconds));
      s.SetWorkingField<int32_t>(offsetof(Block, derived), 5);
    };
    m.Text(kOther, kText);
    m.Text(kName, kText).enabled = [](const DialogSession&) { return false; };
    m.Button(kRadio, 0, 0, "Button");
    m.OkCancel();
    Block b = MakeBlock();
    DialogSession s(m, &b, sizeof b);
    s.SetText(kTime, "40");
    EXPECT_EQ(leaves, 0) << "typing is no leaving";
    t.then(s);
    EXPECT_EQ(leaves, t.leaves);
    if (t.leaves > 0) {
      EXPECT_GE(seen, 40u) << "the hook reads what the edit was left with";
      EXPECT_EQ(s.WorkingField<int32_t>(offsetof(Block, derived)), 5);
    }
  }
}

// A text cut to its field on OK, where the dialog says so; refused otherwise.
TEST(DialogForms, LongTextCutOrRefused) {
  struct Case {
    const char* name;
    bool cut;
    const char* typed;
    bool ok;
    const char* stored;
  };
  const Case cases[] = {
      {"fits", false, "12345", true, "12345"},
      {"too long: refused", false, "123456", false, "ABC"},
      {"fits, cut form", true, "12345", true, "12345"},
      {"too long: cut to the field", true, "123456789", true, "12345"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    DialogModel m(nullptr, 1, 0, "text");
    m.Text(kName, kText).cut = t.cut;
    m.OkCancel();
    Block b = MakeBlock();
    DialogSession s(m, &b, sizeof b);
    s.SetText(kName, t.typed);
    EXPECT_EQ(s.Ok(), t.ok);
    EXPECT_STREQ(b.text, t.stored);
    EXPECT_EQ(b.text[5], '\0') << "always terminated";
  }
}

// An unsigned edit that takes a decimal number and stores it cut toward zero.
TEST(DialogForms, UnsignedEditCutsAFraction) {
  struct Case {
    const char* name;
    bool fraction;
    const char* typed;
    bool ok;
    uint32_t stored;
  };
  const Case cases[] = {
      {"whole", true, "7", true, 7},
      {"2.9 is 2", true, "2.9", true, 2},
      {"0.5 is 0", true, "0.5", true, 0},
      {"an exponent", true, "1.5e1", true, 15},
      {"the top of the range", true, "100.99", true, 100},
      {"over the range", true, "101", false, 20},
      {"negative refused", true, "-0.5", false, 20},
      {"no number", true, "abc", false, 20},
      {"without the option a fraction is refused", false, "2.9", false, 20},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    DialogModel m(nullptr, 1, 0, "seconds");
    m.UInt(kTime, kSeconds, 0, 100).fraction = t.fraction;
    m.OkCancel();
    Block b = MakeBlock();
    DialogSession s(m, &b, sizeof b);
    s.SetText(kTime, t.typed);
    EXPECT_EQ(s.Ok(), t.ok);
    EXPECT_EQ(b.seconds, t.stored);
  }
}

}  // namespace
