// "AUX GPIB1 Direct Command" through the item harness: one command line per step, device name, report heading, dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "GpibAuxCmdBlocks.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"

namespace {

using kav::test::Channel;
using kav::test::Item;
using kav::test::SequenceHarness;
using gpibauxcmd::GpibAuxParams;
using kav::FieldText;
using kav::test::BlockAs;

// A text field filled as a file may hold it: a text as long as the field gets no terminator.
template <size_t N>
void Fill(char (&field)[N], const std::string& text) {
  // The rest of the field must be zero: StoresItsKeysInOrder compares whole blocks byte by byte,
  // so leftovers of the default text behind a shorter one would count as a difference.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

// Starts from the item's own defaults. An empty description therefore leaves the default text in
// the block instead of clearing it, while commands, device name and view flag are written on every
// call.
std::vector<uint8_t> Params(const std::string& commands, const std::string& device = "AUX1",
                            const std::string& description = "", bool view = false) {
  auto p = kav::test::DefaultsAs<GpibAuxParams>(Item());
  Fill(p.CommandText, commands);
  Fill(p.AuxDeviceName, device);
  if (!description.empty()) Fill(p.Description, description);
  p.ViewInReport = view ? 1 : 0;
  return kav::test::BytesOf(p);
}

TEST(GpibAuxCmd, NameAndDefaults) {
  EXPECT_EQ(Item().Name(), "AUX GPIB1 Direct Command");
  std::vector<uint8_t> p = Item().DefaultParams();
  ASSERT_EQ(p.size(), sizeof(GpibAuxParams));
  const auto defaults = BlockAs<GpibAuxParams>(p);
  EXPECT_EQ(FieldText(defaults.Description), "Enter your description here");
  EXPECT_EQ(FieldText(defaults.CommandText), "SYST:ERR?");
  EXPECT_EQ(FieldText(defaults.AuxDeviceName), "AUX1");
  EXPECT_EQ(defaults.ViewInReport, 0);
  // "View In Report" keeps what the block holds.
  GpibAuxParams block{};
  // Set before LoadDefaults, so that the 1 read afterwards shows the call left the field alone.
  block.ViewInReport = 1;
  Item().Item()->LoadDefaults(&block);
  EXPECT_EQ(block.ViewInReport, 1);
}

// One command text and the lines it must produce. An empty `sent` still stands for one step, which
// uses no channel.
struct LineCase {
  const char* name;
  std::string commands;
  std::vector<std::string> sent;  // one per step
};

// Every step sends one line on AUX1; the item ends with its last line, after five at most.
TEST(GpibAuxCmd, SendsOneLinePerStep) {
  std::string seven;
  // Two lines more than the item may send: LINE6 and LINE7 must not show up in any step.
  for (int i = 1; i <= 7; ++i) seven += "LINE" + std::to_string(i) + "\n";
  const std::string full(2048, 'W');  // a damaged file: the field without terminator
  const LineCase cases[] = {
      {"empty line skipped", "*RST\r\n\r\nOUTP ON", {"*RST", "OUTP ON"}},
      {"first five of seven", seven, {"LINE1", "LINE2", "LINE3", "LINE4", "LINE5"}},
      {"carriage return removed", "VOLT 1\r", {"VOLT 1"}},
      {"carriage return inside a line removed", "FR\rEQ 1", {"FREQ 1"}},
      {"no line at all", "", {}},
      {"only line breaks", "\n\r\n\n", {}},
      {"full field", full, {full}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceHarness h;
    h.Add(Item(), Params(c.commands));
    std::vector<kav::test::Exchange> script;
    for (const std::string& line : c.sent) script.push_back({Channel::Aux1, line, ""});
    h.Expect(script);
    // The message is built only when the assertion fails, so front() is not called on an empty
    // error list after a good run.
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // A block without lines still takes one step to finish: 0 lines give 1 step, 5 lines give 5.
    // The template argument is needed because the literal 1 is an int and size() is not.
    const size_t steps = std::max<size_t>(1, c.sent.size());
    // An ASSERT, because the loop below indexes Steps() up to this count.
    ASSERT_EQ(h.Steps().size(), steps);
    for (size_t i = 0; i < steps; ++i) {
      const auto& step = h.Steps()[i];
      EXPECT_EQ(step.stepNumber, static_cast<int>(i));
      // Only the last step may report the item as done: with two lines it is false at step 0 and
      // true at step 1.
      EXPECT_EQ(step.itemDone, i + 1 == steps);
      // Also keeps c.sent[i] below from reading an empty list in the one step of a case without
      // lines.
      if (c.sent.empty()) {
        EXPECT_EQ(step.channel, Channel::None);
      } else {
        EXPECT_EQ(step.channel, Channel::Aux1);
        // Comparing with a list of one element proves both the text and that nothing else was
        // queued in the same step.
        EXPECT_EQ(step.commands, std::vector<std::string>{c.sent[i]});
      }
    }
  }
}

// The default block asks "SYST:ERR?" of "AUX1"; the answer is taken but not shown.
TEST(GpibAuxCmd, DefaultBlockQueriesTheErrorQueue) {
  SequenceHarness h;
  h.Add(Item(), Item().DefaultParams());
  h.Expect({{Channel::Aux1, "SYST:ERR?", "0,\"No error\""}});
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  ASSERT_EQ(h.Steps().size(), 1u);
  // The answer is not judged: a sum of 0 means that the item counted neither a pass, a failure nor
  // an invalid result.
  EXPECT_EQ(h.Link().PassedCount + h.Link().FailedCount + h.Link().NanCount, 0);
  EXPECT_TRUE(kav::test::ReportLines(h.DrawReport()).empty());
}

// The sequencer empties the device name after each step: the item sets it on every one.
TEST(GpibAuxCmd, NamesTheDeviceOnEveryStep) {
  // No harness here: the loop plays the sequencer and calls ExecuteTest itself, which lets it
  // reset the link between steps.
  SubModuleLink link;
  std::vector<uint8_t> p = Params("A\nB\nC", "gen 2");
  TestItems* item = Item().Item();
  for (int step = 0; step < 3; ++step) {
    link.StepNumber = step;
    // Preset to true so that steps 0 and 1 show the item clearing the flag itself. Left at false,
    // they would also succeed if the item never wrote it.
    link.ItemDone = true;
    // Name and commands are emptied before each call, so what is read afterwards was written by
    // this step and not left by the one before.
    link.Aux1DeviceName.clear();
    link.Aux1Commands.clear();
    item->ExecuteTest(&link, p.data());
    EXPECT_EQ(link.Aux1DeviceName, "gen 2") << step;
    // Step 0 expects "A", step 1 "B", step 2 "C". The cast is needed because 'A' + step is an int.
    EXPECT_EQ(link.Aux1Commands, std::vector<std::string>{std::string(1, static_cast<char>('A' + step))});
    EXPECT_EQ(link.ItemDone, step == 2);
    EXPECT_TRUE(link.TesterCommands.empty());
  }
}

TEST(GpibAuxCmd, DemoModeQueuesTheSameLines) {
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(Item(), Params("*RST\nOUTP ON"));
  ASSERT_TRUE(h.Run());
  ASSERT_EQ(h.Steps().size(), 2u);
  EXPECT_EQ(h.Steps()[0].commands, std::vector<std::string>{"*RST"});
  EXPECT_EQ(h.Steps()[1].commands, std::vector<std::string>{"OUTP ON"});
}

// `lines` holds the complete drawing output, so an empty list means that the item draws nothing,
// not even the rule under its heading.
struct ReportCase {
  const char* name;
  std::string description;
  bool view;
  std::vector<std::string> lines;
};

TEST(GpibAuxCmd, ReportShowsAChangedDescriptionWhenAsked) {
  const ReportCase cases[] = {
      {"changed and shown", "Generator setup", true, {"text 10 0 000000 \"Generator setup\"", "line 10 17 640 17"}},
      {"not asked", "Generator setup", false, {}},
      {"default text even when asked", "Enter your description here", true, {}},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceHarness h;
    h.Add(Item(), Params("*RST", "AUX1", c.description, c.view));
    h.Expect({{Channel::Aux1, "*RST", ""}});
    ASSERT_TRUE(h.Run());
    EXPECT_EQ(kav::test::ReportLines(h.DrawReport()), c.lines);
  }
  // A condensed view leaves the optional heading out.
  SequenceHarness h;
  h.Add(Item(), Params("*RST", "AUX1", "Generator setup", true));
  h.Expect({{Channel::Aux1, "*RST", ""}});
  ASSERT_TRUE(h.Run());
  // Set between the run and DrawReport, because only the drawing depends on it. The block equals
  // that of the "changed and shown" case, so the view mode alone removes the heading.
  h.Link().ViewMode = ViewCondensed;
  EXPECT_EQ(kav::test::ReportTexts(h.DrawReport()), std::vector<std::string>{});
}

TEST(GpibAuxCmd, DescriptionForTheSequenceEditor) {
  TestItems* item = Item().Item();
  std::vector<uint8_t> p = Item().DefaultParams();
  // An unchanged default text counts as no description, and the editor gets a null pointer instead
  // of the text.
  EXPECT_EQ(item->GetDescription(p.data()), nullptr);
  p = Params("*RST", "AUX1", "Set the generator");
  ASSERT_NE(item->GetDescription(p.data()), nullptr);
  EXPECT_STREQ(item->GetDescription(p.data()), "Set the generator");
  // 40 characters fill the field to its last byte and leave no terminator in it. The text handed
  // out must still end after the 40th character.
  p = Params("*RST", "AUX1", std::string(40, 'q'));
  ASSERT_NE(item->GetDescription(p.data()), nullptr);
  // Building a string from a null pointer is undefined, hence the ASSERT before it.
  EXPECT_EQ(std::string(item->GetDescription(p.data())), std::string(40, 'q'));
}

TEST(GpibAuxCmd, StoresItsKeysInOrder) {
  TestItems* item = Item().Item();
  SubModuleLink link;
  std::vector<uint8_t> p = Params("*RST\r\nOUTP ON", "GEN", "Setup", true);
  link.ClearParams();
  item->SaveParameter(&link, p.data());
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Description", "Command", "View_In_Report", "AUX_Device_Name"}));
  // Line breaks travel as character references, so a value stays on one line of an XML file.
  EXPECT_EQ(link.ParamValues, (kav::StringList{"Setup", "*RST&#13;&#10;OUTP ON", "1", "GEN"}));
  std::vector<uint8_t> same(sizeof(GpibAuxParams), 0);
  item->LoadParameter(&link, same.data());
  // Compares all bytes, including those behind the terminators, so loading must leave the same
  // zeros there as Fill did.
  EXPECT_EQ(same, p);

  link.ClearParams();
  link.ParamDefaults = true;
  // One of the four keys is present. The other fields must read as empty or 0, not as the defaults
  // of a new block such as "AUX1".
  link.AddParam("Command", "FREQ 1E9");
  GpibAuxParams back{};
  item->LoadParameter(&link, &back);
  EXPECT_EQ(FieldText(back.Description), "");
  EXPECT_EQ(FieldText(back.CommandText), "FREQ 1E9");
  EXPECT_EQ(back.ViewInReport, 0);
  EXPECT_EQ(FieldText(back.AuxDeviceName), "");

  link.ClearParams();
  // One byte is enough as a measurement block, because the item has no measurement keys to save.
  uint8_t meas = 0;
  item->SaveMeasdata(&link, p.data(), &meas);
  EXPECT_TRUE(link.ParamTags.empty());
}

TEST(GpibAuxCmd, DialogStoresTheFieldsOnOk) {
  kav::test::ScopedDialogs host;
  std::vector<uint8_t> p = Item().DefaultParams();
  std::string caption;
  std::vector<std::string> refused;
  // The script is queued first and runs inside ConfigureTest below. It writes to `caption` and
  // `refused` by reference, so both are read only after that call.
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    caption = s.Model().Caption();
    EXPECT_EQ(kav::test::FramesOf(s), "9002:- 7010:Remote Command 7014:- 9019:Description 28000:-");
    const kav::dlg::Control* command = s.Model().Find(7010);
    EXPECT_TRUE(command != nullptr && command->multiline);
    EXPECT_EQ(s.GetText(7010), "SYST:ERR?");
    EXPECT_EQ(s.GetText(7014), "AUX1");
    EXPECT_EQ(s.GetText(9019), "Enter your description here");
    EXPECT_FALSE(s.GetCheck(28000));
    // Each text is exactly as long as its field, one character too many once the terminator is
    // counted: 40 against a limit of 39, 2048 against 2047.
    const struct {
      int id;
      std::string text;
    } tooLong[] = {{9019, std::string(40, 'd')}, {7014, std::string(40, 'n')}, {7010, std::string(2048, 'c')}};
    for (const auto& t : tooLong) {
      const std::string good = s.GetText(t.id);
      s.SetText(t.id, t.text);
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended());
      EXPECT_EQ(s.Focus(), t.id);
      refused.push_back(s.LastError());
      // Puts the accepted text back, so that the next refusal can only come from the next field.
      s.SetText(t.id, good);
    }
    s.SetText(7010, "*RST\r\nSOUR:FREQ 1 GHz");
    s.SetText(7014, "Generator");
    s.SetText(9019, "Generator on");
    s.SetCheck(28000, true);
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  EXPECT_EQ(caption, "Direct Remote Command to AUX1");
  EXPECT_EQ(refused, (std::vector<std::string>{"Please enter no more than 39 characters.",
                                               "Please enter no more than 39 characters.",
                                               "Please enter no more than 2047 characters."}));
  const auto stored = BlockAs<GpibAuxParams>(p);
  EXPECT_EQ(FieldText(stored.CommandText), "*RST\r\nSOUR:FREQ 1 GHz");
  EXPECT_EQ(FieldText(stored.AuxDeviceName), "Generator");
  EXPECT_EQ(FieldText(stored.Description), "Generator on");
  EXPECT_EQ(stored.ViewInReport, 1);

  // Runs the block just as the dialog stored it: the two lines typed with "\r\n" must come out as
  // two steps, blanks inside a line kept.
  SequenceHarness h;
  h.Add(Item(), p);
  h.Expect({{Channel::Aux1, "*RST", ""}, {Channel::Aux1, "SOUR:FREQ 1 GHz", ""}});
  EXPECT_TRUE(h.Run());
}

}  // namespace
