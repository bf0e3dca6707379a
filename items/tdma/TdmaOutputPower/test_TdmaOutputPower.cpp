// "TDMA IS136 MAC Power Test" through the item harness: group and call checks, settings sent where the tester differs, the MAC steps with the phone's level remembered, the power judged at its limits, demo, report, the limit editor.
#include <cmath>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "TdmaItemTest.h"
#include "kav/Codepage.h"
#include "kav/DialogModel.h"
#include "kav/ItemSteps.h"

#include "TdmaOutputPowerBlocks.h"

namespace {

using namespace kav::test::tdma;
using tdmaoutputpower::LowerAt;
using tdmaoutputpower::PowerMeas;
using tdmaoutputpower::PowerParams;
using tdmaoutputpower::UpperAt;

PowerParams Defaults() { return kav::test::DefaultsAs<PowerParams>(Item()); }

std::string PowerAnswer(const std::string& power, int parts = 9) {
  std::string a = "0.1,0.2," + power;
  for (int k = 3; k < parts; ++k) a += ",0";
  return a;
}

// Steps 1 to 9 with the tester already on channel 1, slots C14, the phone at MAC `phoneMac`.
std::vector<Exchange> Settings(const std::string& phoneMac, const char* input = "RF2") {
  const std::string n = std::string(input) == "RF1" ? "1" : "2";
  return {Tester("21;INP:STAT?", input),         Tester("21;SIGN:STAT?", "CEST"),
          Tester("21;PROC:SIGN:CHAN?", "1.0"),   Tester("21;PROC:SIGN:MAC?", phoneMac),
          Tester("21;PROC:SIGN:SLOT?", "C14"),   Tester("21;SENS:CORR:LOSS:INP" + n + " 0.0"),
          Tester("21;SENS:CORR:LOSS:OUTP" + n + " 0.0"), Tester("21;PROC:BSS:DTC:LEV -80.0"),
          Tester("21;CONF:POW:CONT SCAL,1")};
}

TEST(TdmaOutputPower, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "TDMA IS136 MAC Power Test");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 272);
  EXPECT_EQ(Item().Item()->GetMeasDataSize(nullptr), 176);
  std::vector<uint8_t> bytes(272, 0);
  reinterpret_cast<PowerParams*>(bytes.data())->Connector = 5;
  Item().Item()->LoadDefaults(bytes.data());
  const auto d = BlockAs<PowerParams>(bytes);
  EXPECT_EQ(d.Connector, 5);
  EXPECT_EQ(d.SelectedTests, 0x7FCu);
  EXPECT_EQ(d.Limits[4], 30.0);  // MAC2 upper first
  EXPECT_EQ(d.Limits[5], 24.0);
  EXPECT_EQ(Item().Item()->GetDescription(bytes.data()), nullptr);

  PowerParams p = d;
  p.Limits[LowerAt(2)] = 21.5;
  p.Limits[UpperAt(2)] = 31.5;
  const auto saved = kav::test::SavedParams(Item(), BytesOf(p));
  ASSERT_EQ(saved.tags.size(), 32u);
  EXPECT_EQ(saved.tags[6], "MAC0_Lower_Limit");
  EXPECT_EQ(saved.tags[8], "MAC1_Lower_Limits");
  // MAC2: the lower key first, holding the field at 120.
  EXPECT_EQ(saved.tags[10], "MAC2_Lower_Limits");
  EXPECT_EQ(saved.values[10], "21.500000");
  EXPECT_EQ(saved.tags[11], "MAC2_Upper_Limit");
  EXPECT_EQ(saved.values[11], "31.500000");
  EXPECT_EQ(saved.tags[28], "Selected_Tests");
  EXPECT_EQ(saved.values[28], "2044");
  EXPECT_EQ(saved.tags[31], "Delay");
  const auto meas = kav::test::SavedMeas(Item(), BytesOf(p), BytesOf(PowerMeas{}));
  ASSERT_EQ(meas.tags.size(), 33u);
  EXPECT_EQ(meas.tags[30], "MAC10");
  EXPECT_EQ(meas.tags[32], "MAC10_Executed");
}

// Step 0 needs an IS-136 group and a slot pair on its list; step 2 a call.
TEST(TdmaOutputPower, StopsWithoutAnIs136CallOrWithAStoredSlotOffItsList) {
  ExpectStops(
      {
          {"no group", 0, {}, 0, nullptr, kWrongGroup},
          {"AMPS", kAmps, {}, 0, nullptr, kWrongGroup},
          {"-1 while both lack", -1, {SecAddrIS136800Sig, SecAddrIS1361900Sig}, 0, nullptr, kWrongGroup},
          {"slot 3", kIs800, {}, 3, nullptr, kBadSlot},
          {"registered only", kIs800, {}, 0, "REG", kNoVoiceCall},
      },
      [](int32_t slot) {
        PowerParams p = Defaults();
        p.DTCHSlotCombination = slot;
        return BytesOf(p);
      },
      "RF1",
      [](const std::vector<uint8_t>& meas) {
        for (const auto& r : BlockAs<PowerMeas>(meas).Mac) EXPECT_EQ(r.Executed, 0);
      });
}

// The phone's reported level gets no MAC command when its turn comes first; any later level does, with the
// delay; each selected level is read and judged, limits inclusive; "NAN" or no number fails, and is kept and shown
// as none.
TEST(TdmaOutputPower, StepsThroughTheSelectedLevels) {
  const struct {
    const char* name;
    uint32_t selected;
    const char* phoneMac;
    std::vector<int> macCommands;  // levels that get "PROC:SIGN:MAC n;*OPC?"
    std::vector<std::string> powers;  // one per selected level, in order
    std::vector<int> passed;
  } cases[] = {
      {"phone at MAC2: no command for it", 0x00C, "2", {3}, {"24.0", "26.0"}, {1, 1}},
      {"phone at MAC5: every level gets its command", 0x021, "5", {0, 5}, {"30.0", "11.99"}, {1, 0}},
      {"limits inclusive, edges outside fail", 0x300, "0", {8, 9}, {"-3.0", "0.01"}, {1, 0}},
      {"NAN fails even where 0 dBm would pass, no number fails too", 0x600, "0", {9, 10}, {"NAN", "abc"}, {0, 0}},
      // The SCPI codes for a missing value fail like no number and are kept, and shown, as none.
      {"SCPI codes fail, none kept", 0x600, "0", {9, 10}, {"9.91E37", "-9.9E37"}, {0, 0}},
      {"an empty power and -1e999 fail, none kept", 0x600, "0", {9, 10}, {"", "-1e999"}, {0, 0}},
      {"no level selected", 0, "0", {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stage before(kIs800);
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    PowerParams p = Defaults();
    p.SelectedTests = c.selected;
    p.Delay = 250;
    const int item = h.Add(Item(), BytesOf(p));
    std::vector<Exchange> s = Settings(c.phoneMac);
    size_t k = 0;
    for (int n = 0; n < 11; ++n) {
      if ((c.selected >> n & 1u) == 0) continue;
      for (int mac : c.macCommands)
        if (mac == n) s.push_back(Tester("21;PROC:SIGN:MAC " + std::to_string(n) + ";*OPC?", "1"));
      s.push_back(Tester("21;READ:POW?", PowerAnswer(c.powers[k++])));
    }
    s.push_back(Tester("21;ABOR:POW"));
    h.Expect(s);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(StepNumbers(h, item).back(), 32);
    for (const auto& st : h.Steps())
      if (st.itemIndex == item && st.stepNumber >= 10 && st.stepNumber % 2 == 0 && st.stepDelay != 0) {
        EXPECT_EQ(st.stepDelay, 250);
      }
    const auto m = BlockAs<PowerMeas>(h.Meas(item));
    k = 0;
    int passes = 0, invalid = 0;
    long unread = 0;
    for (int n = 0; n < 11; ++n) {
      SCOPED_TRACE(n);
      if ((c.selected >> n & 1u) == 0) {
        EXPECT_EQ(m.Mac[n].Executed, 0);
        continue;
      }
      EXPECT_EQ(m.Mac[n].Executed, c.passed[k] == 2 ? 0xFF : 1);
      EXPECT_EQ(m.Mac[n].Passed, c.passed[k] == 2 ? 0 : c.passed[k]);
      const std::optional<double> read = kav::ReadNumber(c.powers[k]);
      EXPECT_EQ(m.Mac[n].Value, read ? *read : kav::kNoNumber);
      unread += read ? 0 : 1;
      passes += c.passed[k] == 1 ? 1 : 0;
      invalid += c.passed[k] == 2 ? 1 : 0;
      ++k;
    }
    EXPECT_EQ(h.Link().PassedCount, passes);
    EXPECT_EQ(h.Link().FailedCount, static_cast<int>(c.powers.size()) - passes - invalid);
    EXPECT_EQ(h.Link().NanCount, invalid);
    // A level's line shows the power as kept: none where the tester gave no number, never a 0 or a code.
    kav::test::RecordingCanvas canvas;
    Item().Item()->DisplayResult(&canvas.link, h.Params(item).data(), h.Meas(item).data(), 0);
    const auto texts = kav::test::ReportTexts(canvas.surface.Calls());
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "NAN"), unread) << ::testing::PrintToString(texts);
    for (const auto& t : texts) EXPECT_EQ(t.find("0000000000"), std::string::npos) << t;
  }
}

// The channel and slots go out only where the tester differs; RF1 picks the first loss pair; an answer of
// 8 values ends the item with the levels before it kept, 9 are enough.
TEST(TdmaOutputPower, ReadBacksConnectorAndShortAnswers) {
  Stage before(kIs800);
  SequenceHarness h;
  h.Add(&before, nullptr, {});
  PowerParams p = Defaults();
  p.DTCHChannel = 12;
  p.DTCHSlotCombination = 1;
  p.SelectedTests = 0x003;
  const int item = h.Add(Item(), BytesOf(p));
  h.Expect({Tester("21;INP:STAT?", "RF1"), Tester("21;SIGN:STAT?", "CEST"), Tester("21;PROC:SIGN:CHAN?", "11"),
            Tester("21;PROC:SIGN:CHAN 12"), Tester("21;PROC:SIGN:MAC?", "NAN"), Tester("21;PROC:SIGN:SLOT?", "c25"),
            Tester("21;SENS:CORR:LOSS:INP1 0.0"), Tester("21;SENS:CORR:LOSS:OUTP1 0.0"),
            Tester("21;PROC:BSS:DTC:LEV -80.0"), Tester("21;CONF:POW:CONT SCAL,1"),
            // "NAN" is no level: MAC 0 gets its command like any other.
            Tester("21;PROC:SIGN:MAC 0;*OPC?", "1"), Tester("21;READ:POW?", PowerAnswer("25.0")),
            Tester("21;PROC:SIGN:MAC 1;*OPC?", "1"),
            Tester("21;READ:POW?", PowerAnswer("25.0", 8))});
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(BlockAs<PowerParams>(h.Params(item)).Connector, 0);
  const auto log = h.Dialogs().Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "The number of return values was unexpected low !");
  EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
  const auto m = BlockAs<PowerMeas>(h.Meas(item));
  EXPECT_EQ(m.Mac[0].Passed, 1);
  EXPECT_EQ(m.Mac[1].Executed, 0);
  EXPECT_EQ(h.Link().PassedCount, 1);
}

// The demo lists every command of the selected levels on RF2 and draws each power within its limits.
TEST(TdmaOutputPower, DemoDrawsWithinTheLimits) {
  Stage before(kIs800);
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(&before, nullptr, {});
  const PowerParams p = Defaults();
  const int item = h.Add(Item(), BytesOf(p));
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(BlockAs<PowerParams>(h.Params(item)).Connector, 1);
  const auto m = BlockAs<PowerMeas>(h.Meas(item));
  for (int n = 2; n < 11; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(m.Mac[n].Passed, 1);
    EXPECT_GE(m.Mac[n].Value, p.Limits[LowerAt(n)]);
    EXPECT_LE(m.Mac[n].Value, p.Limits[UpperAt(n)]);
  }
  EXPECT_EQ(m.Mac[0].Executed, 0);
  EXPECT_EQ(h.Link().PassedCount, 9);
}

// The heading, one line per selected level (a level never measured shows as not performed), the rule.
TEST(TdmaOutputPower, ReportInBothLanguages) {
  const struct {
    const char* name;
    int language;
    uint32_t selected;
    std::vector<std::string> names;
    const char* heading;
  } cases[] = {
      {"English", kav::LangEnglish, 0x005, {"Power at MAC0:", "Power at MAC2:"},
       "DTCH Channel 1,  DTCH RF Level -80.0dBm, DTCH Slot 1&4, Attenuation (In/Out) 0.0 / 0.0 dB"},
      {"German", kav::LangGerman, 0x400, {"Leistung bei MAC10:"},
       "DTCH Kanal 1,  DTCH HF Pegel -80.0dBm, DTCH Slot 1&4, Dämpfung (Ein/Aus) 0.0 / 0.0 dB"},
      {"none selected", kav::LangEnglish, 0, {},
       "DTCH Channel 1,  DTCH RF Level -80.0dBm, DTCH Slot 1&4, Attenuation (In/Out) 0.0 / 0.0 dB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::SetLanguage(c.language);
    SequenceHarness h;
    PowerParams p = Defaults();
    p.SelectedTests = c.selected;
    const int item = h.Add(Item(), BytesOf(p));
    PowerMeas m{};
    m.Mac[0] = {25.0, 1, 1, {}};
    h.Meas(item) = BytesOf(m);
    std::vector<std::string> texts;
    for (const std::string& call : h.DrawReport())
      if (call.rfind("text 10 ", 0) == 0) {
        const size_t open = call.find('"');
        texts.push_back(kav::Cp1252ToUtf8(call.substr(open + 1, call.size() - open - 2)));
      }
    std::vector<std::string> expected = {c.heading};
    expected.insert(expected.end(), c.names.begin(), c.names.end());
    EXPECT_EQ(texts, expected);
  }
  kav::SetLanguage(kav::LangEnglish);
}

// The limit editor: the defaults show set 4; a chosen set fills all 22 fields, disabled rows too, and matches
// itself; 24.0 is 24; 23.99 is "User defined"; a trailing point or an empty field runs no matching;
// "User defined" leaves the fields; the boxes enable their rows and make the selected-levels word.
TEST(TdmaOutputPower, LimitEditorFillsAndMatches) {
  ScopedDialogs host;
  PowerParams p = Defaults();
  p.SelectedTests = 0xFFFFF800u | 0x7FC;  // bits above MAC10 are dropped on OK
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.GetSelection(26004), 4);
    EXPECT_EQ(s.GetText(26004), "Power Class 4 Cellular Band 800 MHz");
    EXPECT_FALSE(s.IsEnabled(7012));  // MAC0 unticked
    EXPECT_TRUE(s.IsEnabled(7014));
    for (int set = 1; set <= 6; ++set) {
      SCOPED_TRACE(set);
      s.Select(26004, set);
      s.SetText(7028, s.GetText(7028));  // any edit runs the matching
      EXPECT_EQ(s.GetSelection(26004), set);
    }
    EXPECT_EQ(s.GetText(7012), "24");  // set 6, MAC0 lower, filled though disabled
    EXPECT_EQ(s.GetText(7027), "-14");
    // MAC2 lower (7014) is 24 in set 6 as well.
    s.SetText(7014, "24.0");
    EXPECT_EQ(s.GetSelection(26004), 6);
    EXPECT_EQ(s.GetText(7014), "24");
    s.SetText(7014, "23.");
    EXPECT_EQ(s.GetSelection(26004), 6);
    EXPECT_EQ(s.GetText(7014), "23.");
    s.SetText(7014, "23.99");
    EXPECT_EQ(s.GetSelection(26004), 0);
    s.SetText(7014, "");
    EXPECT_EQ(s.GetSelection(26004), 0);
    s.SetText(7014, "24");
    EXPECT_EQ(s.GetSelection(26004), 6);
    s.Select(26004, 0);
    EXPECT_EQ(s.GetSelection(26004), 0);
    EXPECT_EQ(s.GetText(7014), "24");
    s.SetText(7012, "20");  // disabled: the operator cannot type there
    EXPECT_EQ(s.GetText(7012), "24");
    s.SetCheck(28002, true);
    EXPECT_TRUE(s.IsEnabled(7012));
    s.SetCheck(28012, false);
    EXPECT_FALSE(s.IsEnabled(7028));
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(&p);
  EXPECT_EQ(p.SelectedTests, 0x3FDu);
  EXPECT_EQ(p.Limits[LowerAt(0)], 24.0);
  EXPECT_EQ(p.Limits[LowerAt(10)], -14.0);
  EXPECT_EQ(p.Limits[UpperAt(0)], 30.0);

  ExpectCancelKeeps(host, p, [](kav::dlg::DialogSession& s) { s.Select(26004, 1); });
}

}  // namespace
