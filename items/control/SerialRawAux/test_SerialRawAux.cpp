// "AUX RS232 Binary Command" through the item harness: the hex text it queues, its report heading, keys and hex editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"

#include "SerialRawAuxBlocks.h"

namespace {

using kav::test::Channel;
using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Item;
using kav::test::SequenceHarness;
using serialraw::SerialRawParams;

constexpr size_t kParamSize = sizeof(SerialRawParams);

// The byte fields of the first row and of the first field of each other row.
constexpr int kRow0[16] = {9001, 7011, 7012, 7013, 7027, 7028, 7030, 7031, 7032, 7033, 7034, 7035, 7036, 7037, 7038, 7039};
constexpr int kRowStart[5] = {9001, 9002, 9003, 9004, 9005};
constexpr int kDisplay[5] = {9000, 9006, 9007, 9008, 9009};
// Byte field i of the whole editor, in byte order.
int Cell(int i) {
  static const std::vector<int> ids = [] {
    std::vector<int> v(std::begin(kRow0), std::end(kRow0));
    for (int id : {9002, 7014, 7015, 7016, 7029}) v.push_back(id);
    for (int id = 7040; id <= 7050; ++id) v.push_back(id);
    for (int id : {9003, 7017, 7018, 7019}) v.push_back(id);
    for (int id = 7051; id <= 7062; ++id) v.push_back(id);
    for (int id : {9004, 7020, 7021, 7022}) v.push_back(id);
    for (int id = 7063; id <= 7074; ++id) v.push_back(id);
    for (int id : {9005, 7023, 7024, 7025}) v.push_back(id);
    for (int id = 7075; id <= 7086; ++id) v.push_back(id);
    return v;
  }();
  return ids.at(static_cast<size_t>(i));
}

std::vector<uint8_t> Params(const std::vector<uint8_t>& bytes, int32_t length, const std::string& description = "",
                            bool view = false) {
  auto p = kav::test::DefaultsAs<SerialRawParams>(Item());
  if (!bytes.empty()) std::memcpy(p.Command, bytes.data(), std::min<size_t>(bytes.size(), 80));
  p.CommandLength = length;
  if (!description.empty()) {
    // A text that fills the field gets no terminator.
    std::memset(p.Description, 0, sizeof p.Description);
    std::memcpy(p.Description, description.data(), std::min(description.size(), sizeof p.Description));
  }
  p.ViewInReport = view ? 1 : 0;
  return BytesOf(p);
}

SerialRawParams Block(const std::vector<uint8_t>& p) { return BlockAs<SerialRawParams>(p); }
int32_t Length(const std::vector<uint8_t>& p) { return Block(p).CommandLength; }
// The first `count` bytes of the stored command.
std::vector<uint8_t> Command(const std::vector<uint8_t>& p, size_t count = serialraw::kBytes) {
  const SerialRawParams block = Block(p);
  return std::vector<uint8_t>(block.Command, block.Command + count);
}

TEST(SerialRawAux, NameAndDefaults) {
  EXPECT_EQ(Item().Name(), "AUX RS232 Binary Command");
  std::vector<uint8_t> expected(kParamSize, 0);
  std::memcpy(expected.data(), "Enter your description here", 27);
  EXPECT_EQ(Item().DefaultParams(), expected);
  // "View in Report" and the reserved bytes keep what the block holds.
  std::vector<uint8_t> block(kParamSize, 0xAB);
  Item().Item()->LoadDefaults(block.data());
  EXPECT_EQ(Block(block).ViewInReport, 0xAB);
  EXPECT_EQ(Block(block).reserved[0], 0xAB);
  EXPECT_EQ(Length(block), 0);
  EXPECT_EQ(Command(block), std::vector<uint8_t>(80, 0));
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

struct SendCase {
  const char* name;
  std::vector<uint8_t> bytes;
  int32_t length;
  std::string text;
};

// One step: the hex text on the auxiliary serial channel, flagged binary and not awaiting an answer.
TEST(SerialRawAux, QueuesTheCountedBytesAsHexText) {
  const SendCase cases[] = {
      {"at command", {0x41, 0x54, 0x3F, 0x0D}, 4, "41543F0D"},
      {"nothing entered", {}, 0, ""},
      {"negative count", {0x41}, -5, ""},
      {"bytes above 0x7F unchanged", {0x80, 0xFF, 0x00}, 3, "80FF00"},
      {"count below the filled bytes", {1, 2, 3}, 2, "0102"},
      {"count beyond the block", std::vector<uint8_t>(80, 0x5A), 1000, Repeat("5A", 80)},
  };
  for (const SendCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& text = c.text;
    SequenceHarness h;
    h.Add(Item(), Params(c.bytes, c.length));
    h.Expect({{Channel::AuxSerial, text, ""}});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    ASSERT_EQ(h.Steps().size(), 1u);
    EXPECT_EQ(h.Steps()[0].channel, Channel::AuxSerial);
    EXPECT_EQ(h.Steps()[0].commands, std::vector<std::string>{text});
    EXPECT_TRUE(h.Steps()[0].itemDone);
    EXPECT_EQ(h.Steps()[0].stepResult, 0);
    EXPECT_EQ(h.Link().TransferFlags, TransferNoAnswer | TransferBinary);
    EXPECT_TRUE(h.Link().AuxSerialAnswers.empty());
    EXPECT_EQ(h.Meas(0), std::vector<uint8_t>{0});
  }
}

TEST(SerialRawAux, DemoModeQueuesTheSameStep) {
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(Item(), Params({0x41, 0x54, 0x0D}, 3));
  ASSERT_TRUE(h.Run());
  ASSERT_EQ(h.Steps().size(), 1u);
  EXPECT_EQ(h.Steps()[0].commands, std::vector<std::string>{"41540D"});
  EXPECT_EQ(h.Link().TransferFlags, TransferNoAnswer | TransferBinary);
  EXPECT_EQ(h.Meas(0), std::vector<uint8_t>{0});
}

struct ReportCase {
  const char* name;
  std::string description;
  bool view;
  std::vector<std::string> lines;
};

TEST(SerialRawAux, ReportShowsAChangedDescriptionWhenAsked) {
  const ReportCase cases[] = {
      {"changed and shown", "Modem reset", true, {"text 10 0 000000 \"Modem reset\"", "line 10 17 640 17"}},
      {"not asked", "Modem reset", false, {}},
      {"default text even when asked", "Enter your description here", true, {}},
      {"forty characters without terminator", std::string(40, 'D'), true,
       {"text 10 0 000000 \"" + std::string(40, 'D') + "\"", "line 10 17 640 17"}},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceHarness h;
    h.Add(Item(), Params({0x41}, 1, c.description, c.view));
    h.Expect({{Channel::AuxSerial, "41", ""}});
    ASSERT_TRUE(h.Run());
    EXPECT_EQ(kav::test::ReportLines(h.DrawReport()), c.lines);
  }
  // Any byte but 0 in the flag (a binary file may hold one) asks for the heading.
  SequenceHarness h;
  std::vector<uint8_t> p = Params({0x41}, 1, "Modem reset", false);
  auto flagged = Block(p);
  flagged.ViewInReport = 0x02;
  h.Add(Item(), BytesOf(flagged));
  h.Expect({{Channel::AuxSerial, "41", ""}});
  ASSERT_TRUE(h.Run());
  EXPECT_EQ(kav::test::ReportTexts(h.DrawReport()), std::vector<std::string>{"Modem reset"});
}

TEST(SerialRawAux, DescriptionForTheSequenceEditor) {
  TestItems* item = Item().Item();
  std::vector<uint8_t> p = Item().DefaultParams();
  EXPECT_EQ(item->GetDescription(p.data()), nullptr);
  p = Params({}, 0, "Wake up the modem");
  ASSERT_NE(item->GetDescription(p.data()), nullptr);
  EXPECT_STREQ(item->GetDescription(p.data()), "Wake up the modem");
  // A full field from a damaged file is given up to its end, not into the command bytes.
  p = Params({0x41, 0x42}, 2, std::string(40, 'x'));
  ASSERT_NE(item->GetDescription(p.data()), nullptr);
  EXPECT_EQ(std::string(item->GetDescription(p.data())), std::string(40, 'x'));
}

TEST(SerialRawAux, StoresItsKeysInOrder) {
  TestItems* item = Item().Item();
  SubModuleLink link;
  std::vector<uint8_t> p = Params({0x41, 0x54, 0xFF}, 2, "Reset", true);
  link.ClearParams();
  item->SaveParameter(&link, p.data());
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Description", "Command", "Command_Length", "View_in_Report"}));
  std::string command = "65;84;255";
  for (int i = 3; i < 80; ++i) command += ";0";
  EXPECT_EQ(link.ParamValues, (kav::StringList{"Reset", command, "2", "1"}));

  // A file with a shorter "Command" fills the missing bytes with 0.
  link.ClearParams();
  link.ParamDefaults = true;
  link.AddParam("Description", "From file");
  link.AddParam("Command", "1;2;3");
  link.AddParam("Command_Length", "3");
  std::vector<uint8_t> back(kParamSize, 0xEE);
  item->LoadParameter(&link, back.data());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.data())), "From file");
  EXPECT_EQ(Command(back, 4), (std::vector<uint8_t>{1, 2, 3, 0}));
  EXPECT_EQ(Block(back).Command[79], 0);
  EXPECT_EQ(Length(back), 3);
  EXPECT_EQ(Block(back).ViewInReport, 0);

  // The measurement block has no keys.
  link.ClearParams();
  uint8_t meas = 0;
  item->SaveMeasdata(&link, p.data(), &meas);
  EXPECT_TRUE(link.ParamTags.empty());
}

// The hex editor: what the byte fields give, what they look like, what OK stores.
class HexEditor : public ::testing::Test {
protected:
  // Runs the dialog over `params` with `script`; returns the dialog's end code.
  int Run(std::vector<uint8_t>& params, std::function<void(kav::dlg::DialogSession&)> script) {
    host_->QueueDialog([&](kav::dlg::DialogSession& s) {
      caption_ = s.Model().Caption();
      script(s);
      return s.Result();
    });
    Item().Item()->ConfigureTest(params.data());
    return host_->Log().empty() ? 0 : host_->Log().back().result;
  }
  kav::test::ScopedDialogs host_;
  std::string caption_;
};

TEST_F(HexEditor, FourBytesAtTheStartMakeAnAtCommand) {
  std::vector<uint8_t> p = Item().DefaultParams();
  Run(p, [](kav::dlg::DialogSession& s) {
    for (int i = 0; i < 80; ++i) EXPECT_EQ(s.GetText(Cell(i)), "") << i;
    EXPECT_FALSE(s.IsStruckOut(Cell(0)));  // the next field to fill
    EXPECT_TRUE(s.IsStruckOut(Cell(1)));
    const char* bytes[] = {"41", "54", "3F", "0D"};
    for (int i = 0; i < 4; ++i) s.SetText(Cell(i), bytes[i]);
    EXPECT_EQ(s.GetText(kDisplay[0]), "AT? ");
    EXPECT_FALSE(s.IsEnabled(kDisplay[0]));
    for (int i = 0; i <= 4; ++i) EXPECT_FALSE(s.IsStruckOut(Cell(i))) << i;
    for (int i = 5; i < 80; ++i) EXPECT_TRUE(s.IsStruckOut(Cell(i))) << i;
    s.Click(kav::IDOK);
  });
  EXPECT_EQ(caption_, "Direct Binary Remote Command to AUX (RS232)");
  EXPECT_EQ(Length(p), 4);
  std::vector<uint8_t> command(80, 0xFF);
  command[0] = 0x41, command[1] = 0x54, command[2] = 0x3F, command[3] = 0x0D;
  EXPECT_EQ(Command(p), command);

  SequenceHarness h;
  h.Add(Item(), p);
  h.Expect({{Channel::AuxSerial, "41543F0D", ""}});
  EXPECT_TRUE(h.Run());
}

TEST_F(HexEditor, TypedDigitsBecomeUpperCaseAndOtherCharactersAreIgnored) {
  std::vector<uint8_t> p = Item().DefaultParams();
  Run(p, [](kav::dlg::DialogSession& s) {
    s.SetText(Cell(0), "a");
    EXPECT_EQ(s.GetText(Cell(0)), "A");
    s.SetText(Cell(0), "ab");
    EXPECT_EQ(s.GetText(Cell(0)), "AB");
    s.SetText(Cell(1), "x1yc");  // x and y are not typed; the third digit is not entered
    EXPECT_EQ(s.GetText(Cell(1)), "1C");
    s.SetText(Cell(2), "f0e");
    EXPECT_EQ(s.GetText(Cell(2)), "F0");
    s.Click(kav::IDOK);
  });
  EXPECT_EQ(Length(p), 3);
  EXPECT_EQ(Command(p, 4),
            (std::vector<uint8_t>{0xAB, 0x1C, 0xF0, 0xFF}));
}

struct KeyCase {
  const char* name;
  std::vector<uint8_t> bytes;  // the command the dialog opens with
  int field;                   // the byte field the operator starts in
  kav::dlg::Caret caret;       // and the caret in it
  const char* keys;            // '\b' is Backspace
  std::vector<uint8_t> sent;   // the command stored by OK
  int focus;                   // the byte field with the focus at the end
};

// The byte fields take the keyboard as a hex editor's: on with each completed byte, back
// with Backspace, across the ends of the rows.
TEST_F(HexEditor, KeysMoveTheFocusFromFieldToField) {
  const std::vector<uint8_t> fifteen(15, 0x41);
  std::vector<uint8_t> seventeen(17, 0x41);
  seventeen[15] = 0x42, seventeen[16] = 0x43;
  const KeyCase cases[] = {
      {"the second digit moves on", {}, 0, {0, 0}, "41543f0d", {0x41, 0x54, 0x3F, 0x0D}, 4},
      {"on into the next row", fifteen, 15, {0, 0}, "4243", seventeen, 17},
      {"backspace goes back into the previous row", seventeen, 16, {2, 2}, "\b\b\b", fifteen, 15},
      {"backspace in the first field stays there", {}, 0, {0, 0}, "\b\b", {}, 0},
      {"a digit at the end of a full field goes into the next", {0x41, 0x54}, 0, {2, 2}, "3", {0x41, 0x34}, 1},
      {"a digit at the start of a full field replaces its first digit", {0x41, 0x54}, 0, {0, 0}, "3", {0x31, 0x54}, 0},
      {"the last field keeps the focus and takes no digit at its end", std::vector<uint8_t>(80, 0x20), 79, {2, 2},
       "7", std::vector<uint8_t>(80, 0x20), 79},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> p = Params(c.bytes, static_cast<int32_t>(c.bytes.size()));
    int focus = 0;
    Run(p, [&](kav::dlg::DialogSession& s) {
      s.SetFocus(Cell(c.field));
      s.SetCaret(Cell(c.field), c.caret);
      for (const char* key = c.keys; *key != '\0'; ++key) {
        if (*key == '\b')
          s.Backspace(s.Focus());
        else
          s.TypeChar(s.Focus(), *key);
      }
      focus = s.Focus();
      s.Click(kav::IDOK);
    });
    EXPECT_EQ(focus, Cell(c.focus));
    ASSERT_EQ(Length(p), static_cast<int32_t>(c.sent.size()));
    EXPECT_EQ(Command(p, c.sent.size()), c.sent);
  }
}

TEST_F(HexEditor, AnIncompleteFieldEndsTheCommand) {
  std::vector<uint8_t> p = Item().DefaultParams();
  Run(p, [](kav::dlg::DialogSession& s) {
    s.SetText(Cell(0), "31");
    s.SetText(Cell(1), "3");   // a single digit
    s.SetText(Cell(2), "33");  // behind the gap: kept, not sent
    s.SetText(Cell(17), "34");
    EXPECT_EQ(s.GetText(kDisplay[0]), "1");
    EXPECT_EQ(s.GetText(kDisplay[1]), "");
    EXPECT_FALSE(s.IsStruckOut(Cell(1)));
    EXPECT_TRUE(s.IsStruckOut(Cell(2)));
    s.Click(kav::IDOK);
  });
  EXPECT_EQ(Length(p), 1);
  EXPECT_EQ(Command(p, 4),
            (std::vector<uint8_t>{0x31, 0xFF, 0x33, 0xFF}));
  EXPECT_EQ(Block(p).Command[17], 0x34);
}

TEST_F(HexEditor, DisplaysShowPrintableBytesPerRow) {
  // Sixty-four bytes fill four rows; the fifth display stays empty. Control bytes and
  // bytes from 0x80 show as blanks, 0x7F as itself.
  std::vector<uint8_t> bytes(64, 'A');
  bytes[0] = 0x80, bytes[1] = 0x1F, bytes[2] = 0x7F, bytes[3] = 0x20, bytes[16] = 0xFF;
  std::vector<uint8_t> p = Params(bytes, 64, "Sixty-four", true);
  Run(p, [](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.GetText(Cell(0)), "80");
    EXPECT_EQ(s.GetText(Cell(63)), "41");
    EXPECT_EQ(s.GetText(Cell(64)), "");
    EXPECT_EQ(s.GetText(kDisplay[0]), "  \x7F AAAAAAAAAAAA");
    EXPECT_EQ(s.GetText(kDisplay[1]), " AAAAAAAAAAAAAAA");
    EXPECT_EQ(s.GetText(kDisplay[3]), std::string(16, 'A'));
    EXPECT_EQ(s.GetText(kDisplay[4]), "");
    EXPECT_FALSE(s.IsStruckOut(Cell(64)));
    EXPECT_TRUE(s.IsStruckOut(Cell(65)));
    EXPECT_EQ(s.GetText(9019), "Sixty-four");
    EXPECT_TRUE(s.GetCheck(28000));
    s.Click(kav::IDOK);
  });
  EXPECT_EQ(Length(p), 64);
  EXPECT_EQ(Block(p).Command[64], 0xFF);  // empty fields are stored as 255
  EXPECT_EQ(Block(p).Command[0], 0x80);
}

TEST_F(HexEditor, OpensWithTheCountedBytesOnly) {
  // Bytes behind the count are not shown; OK turns them into 255.
  std::vector<uint8_t> p = Params({0x01, 0x02, 0x03}, 2, "", false);
  Run(p, [](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.GetText(Cell(0)), "01");
    EXPECT_EQ(s.GetText(Cell(1)), "02");
    EXPECT_EQ(s.GetText(Cell(2)), "");
    EXPECT_EQ(s.GetText(9019), "Enter your description here");
    s.Click(kav::IDOK);
  });
  EXPECT_EQ(Length(p), 2);
  EXPECT_EQ(Block(p).Command[2], 0xFF);
  // A count from a damaged file outside 0..80 opens clamped.
  p = Params(std::vector<uint8_t>(80, 0x22), 500);
  Run(p, [](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.GetText(Cell(79)), "22");
    s.Click(kav::IDOK);
  });
  EXPECT_EQ(Length(p), 80);
  p = Params({0x22}, -1);
  Run(p, [](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.GetText(Cell(0)), "");
    s.Click(kav::IDOK);
  });
  EXPECT_EQ(Length(p), 0);
}

TEST_F(HexEditor, DescriptionAndCheckBoxAreStoredOnOkOnly) {
  std::vector<uint8_t> p = Item().DefaultParams();
  const std::vector<uint8_t> before = p;
  Run(p, [](kav::dlg::DialogSession& s) {
    s.SetText(Cell(0), "41");
    s.SetText(9019, "Changed");
    s.SetCheck(28000, true);
    s.Click(kav::IDCANCEL);
  });
  EXPECT_EQ(p, before);

  std::string refused;
  Run(p, [&](kav::dlg::DialogSession& s) {
    // The byte fields and displays stand in the command's frame, the description in its own, the switch below.
    const std::string frames = kav::test::FramesOf(s);
    size_t inCommand = 0;
    for (size_t at = frames.find(":Remote Command"); at != std::string::npos; at = frames.find(":Remote Command", at + 1))
      ++inCommand;
    EXPECT_EQ(inCommand, 85u) << frames;
    EXPECT_TRUE(frames.ends_with(std::to_string(kDisplay[4]) + ":Remote Command 9019:Description 28000:-")) << frames;
    s.SetText(9019, std::string(40, 'y'));  // one more than the field holds
    s.Click(kav::IDOK);
    EXPECT_FALSE(s.Ended());
    refused = s.LastError();
    EXPECT_EQ(s.Focus(), 9019);
    s.SetText(9019, "Changed");
    s.SetCheck(28000, true);
    s.Click(kav::IDOK);
  });
  EXPECT_EQ(refused, "Please enter no more than 39 characters.");
  const SerialRawParams stored = Block(p);
  EXPECT_EQ(std::string(stored.Description, 7), "Changed");
  EXPECT_EQ(std::vector<char>(stored.Description + 7, std::end(stored.Description)), std::vector<char>(33, 0));
  EXPECT_EQ(Block(p).ViewInReport, 1);
  EXPECT_EQ(Length(p), 0);
}

}  // namespace
