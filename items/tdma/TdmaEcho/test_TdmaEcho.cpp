// "TDMA IS136 Echotest" through the item harness: group and call checks, settings sent only where the tester differs, the connector read back, the operator's verdict, demo, report, dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "TdmaItemTest.h"
#include "kav/Codepage.h"
#include "kav/DialogModel.h"

#include "TdmaEchoBlocks.h"

namespace {

using namespace kav::test::tdma;
using tdmaecho::EchoMeas;
using tdmaecho::EchoParams;

// Starts a test from the item's own defaults, so a test changes only the fields it is about.
// LoadDefaults leaves the connector alone, so a test that depends on its starting value sets it
// itself.
EchoParams Defaults() { return kav::test::DefaultsAs<EchoParams>(Item()); }

// Answers the question: IDOK "Yes", IDCANCEL "No" or closed.
void Answer(SequenceHarness& h, int result) {
  // The script has to be queued before Run, because the item opens the question in the middle of
  // the sequence. The result is captured by value, as the lambda runs after Answer has returned.
  h.Dialogs().QueueDialog([result](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.Model().Caption(), "User Input");
    s.Click(result);
    return s.Result();
  });
}

TEST(TdmaEcho, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "TDMA IS136 Echotest");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 88);
  EXPECT_EQ(Item().Item()->GetMeasDataSize(nullptr), 2);
  // The connector is left as the block was: every run reads it from the tester.
  std::vector<uint8_t> bytes(88, 0);
  // The rest of the block is zero, so a 7 that survives LoadDefaults shows the field was skipped;
  // a default of 0 written there would be caught.
  reinterpret_cast<EchoParams*>(bytes.data())->Connector = 7;
  Item().Item()->LoadDefaults(bytes.data());
  const auto d = BlockAs<EchoParams>(bytes);
  EXPECT_EQ(d.Connector, 7);
  EXPECT_EQ(d.DTCHChannel, 1u);
  EXPECT_EQ(d.DTCHMAC, 6u);
  EXPECT_EQ(d.DTCHLevel, -80.0);
  EXPECT_STREQ(d.Description, "Enter your description here");
  // The untouched default text counts as no description and gives null; only a text of the user's
  // own is returned.
  EXPECT_EQ(Item().Item()->GetDescription(bytes.data()), nullptr);
  // The edit goes into a copy, so the block in bytes still holds plain defaults when it is saved
  // below.
  EchoParams mine = d;
  std::strcpy(mine.Description, "Handset B");
  EXPECT_STREQ(Item().Item()->GetDescription(&mine), "Handset B");

  // Comparing whole vectors pins the order and the number of the saved keys as well as their
  // spelling, so an added, dropped or moved field fails here.
  const auto saved = kav::test::SavedParams(Item(), bytes);
  EXPECT_EQ(saved.tags, (std::vector<std::string>{"DTCH_Channel", "DTCH_Level", "DTCH_MAC", "DTCH_Slot_Combination",
                                                  "Attenuation_In", "Attenuation_Out", "Connector", "Description"}));
  const auto meas = kav::test::SavedMeas(Item(), bytes, std::vector<uint8_t>{1, 1});
  EXPECT_EQ(meas.tags, (std::vector<std::string>{"Echotest_Passed", "Echotest_Executed"}));
}

// Step 0 needs an IS-136 group (never 0, AMPS or a -1 entry) and a slot pair on its list; step 2 a call.
TEST(TdmaEcho, StopsWithoutAnIs136CallOrWithAStoredSlotOffItsList) {
  // Each row gives the current group, the groups the tester lacks, the stored slot, the status
  // answer and the expected message; the status is null where step 0 already stops the item. In
  // the -1 row the lacking groups have the address -1 as well, so a bare comparison with the
  // current group would match and let the item run.
  ExpectStops(
      {
          {"no group", 0, {}, 0, nullptr, kWrongGroup},
          {"AMPS", kAmps, {}, 0, nullptr, kWrongGroup},
          {"-1 while both IS-136 groups lack", -1, {SecAddrIS136800Sig, SecAddrIS1361900Sig}, 0, nullptr, kWrongGroup},
          {"slot combination 3", kIs800, {}, 3, nullptr, kBadSlot},
          {"slot combination -1", kIs800, {}, -1, nullptr, kBadSlot},
          {"registered, no call", kIs1900, {}, 0, "REG", kNoVoiceCall},
      },
      [](int32_t slot) {
        // Only the slot differs from the defaults, so 3 and -1, just outside the list 0 to 2, are
        // the one reason for the refusal.
        EchoParams p = Defaults();
        p.DTCHSlotCombination = slot;
        return BytesOf(p);
      },
      "RF2", [](const std::vector<uint8_t>& meas) { EXPECT_EQ(BlockAs<EchoMeas>(meas).EchotestExecuted, 0); });
}

// Each setting is sent only when the tester's read-back differs; the losses and the level always; the
// connector read at step 1 picks the loss pair; the operator's answer is the verdict.
TEST(TdmaEcho, SendsOnlyTheSettingsThatDifferAndAsksTheOperator) {
  const struct {
    const char* name;
    int32_t slot;
    // The tester's answers to the four queries that steer the run, as raw text, so a row can also
    // give an unreadable or oddly written one.
    const char *input, *channel, *mac, *slotWord;
    int answer;
    // The connector expected after the run: 0 for RF1, 1 for every other answer in the table.
    int32_t connector;
    // Entries must match the commands built below character for character, address included; one
    // spelled differently simply drops out of the expected script.
    std::vector<std::string> sets;  // the setting commands sent besides losses and level
    bool passed;
    uint32_t storedChannel = 12, storedMac = 6;
  } cases[] = {
      {"all match, yes", 0, "RF1", "12", "6", "C14", kav::IDOK, 0, {}, true},
      {"channel 12.0 is 12, slot in lower case", 2, "RF2", "12.0", "6", "c36", kav::IDOK, 1, {}, true},
      {"12.9 is 12 as well", 1, "RF1", "12.9", "6", "C25", kav::IDCANCEL, 0, {}, false},
      {"all differ, no", 1, "RF2", "13", "5", "C14", kav::IDCANCEL, 1,
       {"21;PROC:SIGN:CHAN 12", "21;PROC:SIGN:MAC 6", "21;PROC:SIGN:SLOT C25"}, false},
      {"NAN answers match nothing; another input is RF2", 0, "NAN", "NAN", "NAN", "NAN", kav::IDOK, 1,
       {"21;PROC:SIGN:CHAN 12", "21;PROC:SIGN:MAC 6", "21;PROC:SIGN:SLOT C14"}, true},
      {"no number is no channel or MAC 0", 0, "RF1", "ERR", "NAN", "C14", kav::IDOK, 0,
       {"21;PROC:SIGN:CHAN 0", "21;PROC:SIGN:MAC 0"}, true, 0, 0},
      {"channel and MAC 0 read back", 0, "RF1", "0.0", "0", "C14", kav::IDOK, 0, {}, true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the harness, which is given its address, so it is destroyed after it.
    Stage before(kIs800);
    SequenceHarness h;
    Answer(h, c.answer);
    h.Add(&before, nullptr, {});
    EchoParams p = Defaults();
    p.DTCHChannel = c.storedChannel;
    p.DTCHMAC = c.storedMac;
    p.DTCHSlotCombination = c.slot;
    // The command carries one decimal, and 1.25 lies halfway between two of them: the script below
    // expects 1.2.
    p.AttenuationIn = 1.25;
    p.AttenuationOut = 2.0;
    p.DTCHLevel = -70.0;
    p.Connector = 1 - c.connector;  // the stored value is overwritten by what the tester says
    const int item = h.Add(Item(), BytesOf(p));
    // Gives one exchange if the row lists the command and none otherwise. Each optional command
    // thus keeps its fixed place in the script, right after its query, whatever the row leaves
    // out.
    auto set = [&](const std::string& cmd) {
      std::vector<Exchange> s;
      for (const auto& x : c.sets)
        if (x == cmd) s.push_back(Tester(cmd));
      return s;
    };
    // The block counts connectors from 0, the loss commands from 1: connector 1 uses INP2 and
    // OUTP2.
    const std::string n = c.connector == 0 ? "1" : "2";
    // The order matters: the input is asked first because the loss commands further down need the
    // connector, and "CEST" is the established call without which the item stops.
    std::vector<Exchange> s = {Tester("21;INP:STAT?", c.input), Tester("21;SIGN:STAT?", "CEST"),
                               Tester("21;PROC:SIGN:CHAN?", c.channel)};
    // An unreadable answer must not pass for zero: with channel 0 stored, "ERR" still leads to
    // "CHAN 0" being sent, while "0.0" reads as 0 and sends nothing.
    for (const auto& e : set("21;PROC:SIGN:CHAN " + std::to_string(c.storedChannel))) s.push_back(e);
    s.push_back(Tester("21;SENS:CORR:LOSS:INP" + n + " 1.2"));
    s.push_back(Tester("21;SENS:CORR:LOSS:OUTP" + n + " 2.0"));
    s.push_back(Tester("21;PROC:BSS:DTC:LEV -70.0"));
    s.push_back(Tester("21;PROC:SIGN:MAC?", c.mac));
    for (const auto& e : set("21;PROC:SIGN:MAC " + std::to_string(c.storedMac))) s.push_back(e);
    s.push_back(Tester("21;PROC:SIGN:SLOT?", c.slotWord));
    // Stored slots 0, 1 and 2 go out as C14, C25 and C36. The read-back is compared without regard
    // to case, so "c36" for slot 2 sends nothing.
    for (const auto& e : set(std::string("21;PROC:SIGN:SLOT ") + (c.slot == 0 ? "C14" : c.slot == 1 ? "C25" : "C36")))
      s.push_back(e);
    h.Expect(s);
    // The message is evaluated only when the run fails, so front() is not called on an empty error
    // list after a good run. A failure leaves the whole test, not just this row.
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // Read from the harness's block, since p was only copied into it and still holds the opposite
    // connector.
    EXPECT_EQ(BlockAs<EchoParams>(h.Params(item)).Connector, c.connector);
    const auto m = BlockAs<EchoMeas>(h.Meas(item));
    EXPECT_EQ(m.EchotestPassed, c.passed ? 1 : 0);
    // Executed is 1 after a "No" too: it says the question was reached, and only the passed flag
    // carries the answer.
    EXPECT_EQ(m.EchotestExecuted, 1);
    EXPECT_EQ(h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(h.Link().FailedCount, c.passed ? 0 : 1);
    EXPECT_EQ(StepNumbers(h, item).back(), 10);
    const auto log = h.Dialogs().Log();
    // Exactly one entry means the operator was asked once and no message box came up besides.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, "dialog");
  }
}

// The demo sends nothing, reads connector 1, and still asks the operator; a question left unanswered is "No".
TEST(TdmaEcho, DemoAsksTheOperatorToo) {
  for (int answer : {kav::IDOK, kav::IDCANCEL}) {
    SCOPED_TRACE(answer);
    Stage before(kIs800);
    SequenceHarness h;
    h.SetDemo(true);
    if (answer == kav::IDOK) Answer(h, answer);  // otherwise no script: the dialog is closed
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), BytesOf(Defaults()));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // The full list shows that the demo walks every step once, with none skipped or repeated.
    EXPECT_EQ(StepNumbers(h, item), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(BlockAs<EchoParams>(h.Params(item)).Connector, 1);
    EXPECT_EQ(BlockAs<EchoMeas>(h.Meas(item)).EchotestPassed, answer == kav::IDOK ? 1 : 0);
    EXPECT_EQ(h.Link().PassedCount, answer == kav::IDOK ? 1 : 0);
    EXPECT_EQ(h.Link().FailedCount, answer == kav::IDOK ? 0 : 1);
  }
}

// The settings heading (a slot off its list shows "---"), then the verdict line under "Echotest:".
TEST(TdmaEcho, ReportInBothLanguages) {
  const struct {
    const char* name;
    int language;
    int32_t slot;
    // With 0 here the verdict reads "not performed" even though the block below says passed.
    uint8_t executed;
    const char* heading;
    const char* verdict;
  } cases[] = {
      {"English", kav::LangEnglish, 1, 1,
       "DTCH Channel 1, DTCH MAC 6, DTCH RF Level -80.0dBm, DTCH Slot 2&5, Attenuation (In/Out) 0.0 / 0.0 dB", "passed"},
      {"German, slot off its list", kav::LangGerman, 5, 1,
       "DTCH Kanal 1, DTCH MAC 6, DTCH HF Pegel -80.0dBm, DTCH Slot ---, Dämpfung (Ein/Aus) 0.0 / 0.0 dB", "bestanden"},
      {"not performed", kav::LangEnglish, 0, 0,
       "DTCH Channel 1, DTCH MAC 6, DTCH RF Level -80.0dBm, DTCH Slot 1&4, Attenuation (In/Out) 0.0 / 0.0 dB",
       "not performed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::SetLanguage(c.language);
    SequenceHarness h;
    EchoParams p = Defaults();
    p.DTCHSlotCombination = c.slot;
    const int item = h.Add(Item(), BytesOf(p));
    // The blocks are filled by hand and the report drawn without a run. Passed is 1 in every row,
    // so only the executed flag changes the verdict.
    h.Meas(item) = BytesOf(EchoMeas{1, c.executed});
    std::vector<std::string> texts;
    // Only calls that begin with "text " are kept; lines and other drawing calls would upset the
    // count of three.
    for (const std::string& call : h.DrawReport())
      if (call.rfind("text ", 0) == 0) {
        const size_t open = call.find('"');
        // Takes what stands between the first quote and the closing one at the end: in text 1 "ab"
        // the size is 11 and the quote is at 7, so 2 characters from 8 are taken. The drawn text
        // is in code page 1252, the expected strings in UTF-8, which matters for the "ä".
        texts.push_back(kav::Cp1252ToUtf8(call.substr(open + 1, call.size() - open - 2)));
      }
    // Must stop the test on a mismatch, because the lines below index three entries.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], c.heading);
    EXPECT_EQ(texts[1], "Echotest:");
    EXPECT_EQ(texts[2], c.verdict);
  }
  // The language outlives the test, so it is put back for those that follow.
  kav::SetLanguage(kav::LangEnglish);
}

// Every setting but the connector is edited; a description of 40 characters is refused; Cancel changes nothing.
TEST(TdmaEcho, DialogEditsTheSettings) {
  for (const auto& [language, caption] : {std::pair{kav::LangEnglish, "Echo Test Configuration"},
                                          std::pair{kav::LangGerman, "Echotest Konfiguration"}}) {
    SCOPED_TRACE(caption);
    kav::SetLanguage(language);
    ScopedDialogs host;
    EchoParams p = Defaults();
    // Set to 1 so that the check after OK can tell an untouched connector from one reset to 0.
    p.Connector = 1;
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), caption);
      EXPECT_EQ(s.GetText(7007), "1");
      EXPECT_EQ(s.GetSelection(11000), 0);
      // Every control gets a value of its own, different from the default, so two controls bound
      // to each other's fields would show up in the checks below.
      s.SetText(7007, "1000");
      s.SetText(7008, "-55.5");
      s.SetText(7011, "3");
      s.Select(11000, 2);
      s.SetText(7009, "0.5");
      s.SetText(7010, "1.5");
      s.SetText(9019, std::string(40, 'x'));
      s.Click(kav::IDOK);
      // The refused OK leaves the dialog open with the other entries intact; the second OK, with
      // 39 characters, stores them all.
      EXPECT_FALSE(s.Ended());
      s.SetText(9019, std::string(39, 'x'));
      s.Click(kav::IDOK);
      EXPECT_TRUE(s.Ended());
      return s.Result();
    });
    Item().Item()->ConfigureTest(&p);
    EXPECT_EQ(p.DTCHChannel, 1000u);
    EXPECT_EQ(p.DTCHLevel, -55.5);
    EXPECT_EQ(p.DTCHMAC, 3u);
    EXPECT_EQ(p.DTCHSlotCombination, 2);
    EXPECT_EQ(p.AttenuationIn, 0.5);
    EXPECT_EQ(p.AttenuationOut, 1.5);
    EXPECT_EQ(p.Connector, 1);
    EXPECT_EQ(std::string(p.Description), std::string(39, 'x'));

    // Works on the block just edited, so channel 1000 has to survive the 5 typed before Cancel.
    ExpectCancelKeeps(host, p, [](kav::dlg::DialogSession& s) { s.SetText(7007, "5"); });
  }
  kav::SetLanguage(kav::LangEnglish);
}

}  // namespace
