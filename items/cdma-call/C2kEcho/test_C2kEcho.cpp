// "CDMA 2000 Echotest" through the item harness: the call check, settings the tester already holds skipped, band class and path loss, OCNS, impairments, the operator's verdict, report and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "kav/ItemSteps.h"
#include "kav/DialogModel.h"
#include "kav/Messages.h"
#include "kav/Module.h"

#include "../common/CdmaTestSupport.h"
#include "C2kEchoBlocks.h"

namespace {

using namespace cdma::test;
using namespace c2kecho;

EchoParams Defaults() { return kav::test::DefaultsAs<EchoParams>(Item()); }

const std::string kCell = "10;";

// Steps 1 and 2: the RF input and the call state.
Script CallUp(const std::string& input = "RF2", const std::string& state = "CEST") {
  return {Tester(kCell + "INP:STAT?", input), Tester(kCell + "SIGN:STAT?", state)};
}

// Steps 3 to 12 when the tester holds the configured channel, FCH, frame offset and PN offset of the defaults.
Script Unchanged() {
  return {Tester(kCell + "PROC:BSS:CHAN?", "283"), Tester(kCell + "PROC:BSS:CHAN:FFCH?", "8"),
          Tester(kCell + "PROC:BSS:FROF:FFCH?", "0"), Tester(kCell + "PROC:BSS:PROP:PNOF?", "0"),
          Tester(kCell + "PROC:BSS:FROF:FFCH?", "0")};
}

// Steps 13 to 15 with the defaults: band class, path loss and OCNS, levels and impairments.
Script Rest(const std::string& standard = "USC", const std::string& ocns = "-1.5") {
  return {Tester(kCell + "CONF:NETW:STAN?", standard),
          Tester(kCell + "SENS:CORR:LOSS:INP2 0.0"),
          Tester(kCell + "SENS:CORR:LOSS:OUTP2 0.0"),
          Tester(kCell + "CONF:BSS:LEV:OCNS:ENAB ON"),
          Tester(kCell + "CONF:BSS:LEV:OCNS:VAL?", ocns),
          Tester(kCell + "CONF:OVER:MCQ:LEV -70.0, -14.0, -7.0"),
          Tester(kCell + "CONF:OVER:MCQ:IMP OFF,OFF")};
}

// The operator's answer to the question: Yes (OK) or No.
void Answer(kav::ScriptedDialogHost& host, bool yes) {
  host.QueueDialog([yes](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.GetText(9200), "Did the phone pass the audio test ?");
    s.Click(yes ? kav::IDOK : kav::IDCANCEL);
    return s.Result();
  });
}

using ItemRun = RunOn<EchoParams, EchoMeas, kC2kCell>;

TEST(C2kEcho, NameSizesDefaultsAndDescription) {
  EXPECT_EQ(Item().Name(), "CDMA 2000 Echotest");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 168);
  std::vector<uint8_t> p(168, 0xAB);
  kav::SetLanguage(kav::LangGerman);
  Item().Item()->LoadDefaults(p.data());
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 24);
  const auto d = BlockAs<EchoParams>(p);
  EXPECT_STREQ(d.Description, "Geben Sie hier Ihre Beschreibung ein");
  EXPECT_EQ(d.Connector, static_cast<int32_t>(0xABABABAB));  // learnt from the tester: defaults leave it
  EXPECT_EQ(d.SCH0, 0xABABABABu);
  EXPECT_EQ(d.FCH, 8u);
  EXPECT_EQ(d.OCNSActive, 1);
  EXPECT_EQ(d.AWGNLevel, 1.0);
  // The placeholder of the current language is no description; in the other language it is one.
  EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);
  kav::SetLanguage(kav::LangEnglish);
  ASSERT_NE(Item().Item()->GetDescription(p.data()), nullptr);
  EXPECT_STREQ(Item().Item()->GetDescription(p.data()), "Geben Sie hier Ihre Beschreibung ein");

  // Common settings: the connector is never taken over.
  for (int32_t flags : {1, 2}) {
    auto q = Defaults();
    q.Connector = 1;
    CommonSettingsBlock common{5.0, 6.0, 0, flags};
    Item().Item()->CommonSettings(&q, &common);
    EXPECT_EQ(q.Connector, 1);
    EXPECT_EQ(q.AttenuationIn, flags == 1 ? 5.0 : 0.0);
  }
  SubModuleLink link;
  std::vector<uint8_t> q = BytesOf(Defaults());
  Item().Item()->SaveParameter(&link, q.data());
  EXPECT_EQ(link.ParamTags.size(), 20u);
  EXPECT_EQ(link.ParamTags.back(), "Band_Class");
}

// Step 0 on a cdma2000 group only; step 2 on an established call only.
TEST(C2kEcho, RunsOnlyOnACdma2000Call) {
  const struct {
    const char* name;
    int current;
    std::vector<int> missing;
    const char* state;    // null: step 0 stops
    const char* message;  // null: the item goes on
  } cases[] = {
      {"Cell group, call up", kC2kCell, {}, "CEST", nullptr},
      {"450 group, call up", kC2k450, {}, "CEST", nullptr},
      {"IMT-2000 group, call up", kC2kImt, {}, "CEST", nullptr},
      {"registered only", kC2kPcs, {}, "REG", "The Dorn must be in voice call state to perform this testitem !"},
      {"no group chosen", 0, {}, nullptr, "This testitem does not support the current instrument state !"},
      {"an IS-95 group", kCdmaCell, {}, nullptr, "This testitem does not support the current instrument state !"},
      {"the 1xEV-DO group", kEvdo, {}, nullptr, "This testitem does not support the current instrument state !"},
      {"-1 while the tester lacks a group", -1, {SecAddrCDMA2K450Sig}, nullptr, "This testitem does not support the current instrument state !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ItemRun r(Defaults(), c.current, c.missing);
    const std::string p = std::to_string(c.current) + ";";
    Script script;
    if (c.state != nullptr) script = {Tester(p + "INP:STAT?", "RF2"), Tester(p + "SIGN:STAT?", c.state)};
    if (c.message == nullptr) {
      for (Exchange e : Unchanged() + Rest()) {
        e.command.replace(0, kCell.size(), p);
        script.push_back(e);
      }
      Answer(r.h.Dialogs(), true);
    }
    ASSERT_TRUE(r.Go(script));
    EXPECT_EQ(r.Messages(), c.message ? Texts{c.message} : Texts{"User Input"});  // the question alone
    EXPECT_EQ(r.Meas().EchotestExecuted, c.message ? 0 : 1);
    EXPECT_EQ(r.h.Link().PassedCount, c.message ? 0 : 1);
  }
}

// A setting the tester already holds is not sent; the frame offset is checked again after the PN offset.
TEST(C2kEcho, SendsOnlyTheSettingsTheTesterLacks) {
  const Texts sets = {"PROC:BSS:CHAN 283", "PROC:BSS:CHAN:FFCH 8", "PROC:BSS:FROF:FFCH 0", "PROC:BSS:PROP:PNOF 0",
                      "PROC:BSS:FROF:FFCH 0"};
  const struct {
    const char* name;
    Texts answers;            // channel, FCH, frame offset, PN offset, frame offset again
    std::vector<bool> sent;   // the set command after each
  } cases[] = {
      {"all held", {"283", "8", "0", "0", "0"}, {false, false, false, false, false}},
      {"all differ", {"384", "9", "3", "100", "2"}, {true, true, true, true, true}},
      {"the PN offset moved the frame offset", {"283", "8", "0", "12", "5"}, {false, false, false, true, true}},
      {"a number in another form is the same", {"283.0", "8", "0.0", "+0", "0"}, {false, false, false, false, false}},
      // "NAN", a text or nothing never holds a setting, not even 0.
      {"what is no number is no setting", {"283.0", "x", "NAN", "", "ERR"}, {false, true, true, true, true}},
      {"nor is a number out of range", {"-1e999", "8", "0", "0", "0"}, {true, false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ItemRun r(Defaults());
    Script reads = Unchanged();
    Script script = CallUp();
    for (size_t i = 0; i < reads.size(); ++i) {
      reads[i].answer = c.answers[i];
      script.push_back(reads[i]);
      if (c.sent[i]) script.push_back(Tester(kCell + sets[i]));
    }
    Answer(r.h.Dialogs(), true);
    ASSERT_TRUE(r.Go(script + Rest()));
  }
}

// The band class from the network standard word, and the path loss by it from the phone table in mode 2 only.
TEST(C2kEcho, TakesBandClassAndPathLoss) {
  const struct {
    const char* name;
    int mode;
    const char* standard;
    int bandClass;
    bool fromTable;
  } cases[] = {
      {"own values, KCEL", 0, "KCEL", 0, false},
      {"by phone code: own values", 1, "NAPC", 1, false},
      {"by shortcut: the table", 2, "NAPC", 1, true},
      {"by shortcut, a word the list lacks", 2, "XYZ", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.AttenuationIn = 1.0;
    p.AttenuationOut = 2.0;
    ItemRun r(p);
    r.h.SetAttenuationMode(c.mode);
    ApplyPhoneEntry(r.h.Link());
    Script rest = Rest(c.standard);
    rest[1].command = kCell + (c.fromTable ? "SENS:CORR:LOSS:INP2 3.5" : "SENS:CORR:LOSS:INP2 1.0");
    rest[2].command = kCell + (c.fromTable ? "SENS:CORR:LOSS:OUTP2 4.5" : "SENS:CORR:LOSS:OUTP2 2.0");
    Answer(r.h.Dialogs(), true);
    Script script = CallUp("RF1") + Unchanged() + rest;
    for (Exchange& e : script) {
      if (e.command.find("LOSS:INP2") != std::string::npos) e.command.replace(e.command.find("INP2"), 4, "INP1");
      if (e.command.find("LOSS:OUTP2") != std::string::npos) e.command.replace(e.command.find("OUTP2"), 5, "OUTP1");
    }
    ASSERT_TRUE(r.Go(script));
    EXPECT_EQ(r.Params().BandClass, c.bandClass);
    EXPECT_EQ(r.Params().Connector, 0);
    EXPECT_EQ(r.Params().AttenuationIn, c.fromTable ? 3.5 : 1.0);
  }
}

// OCNS on or off, a level the tester did not give; the four impairment forms; the operator's answer as the verdict.
TEST(C2kEcho, OcnsImpairmentsAndVerdict) {
  const struct {
    const char* name;
    bool ocns, awgn;
    double offset;
    const char* ocnsAnswer;
    const char* impairment;
    bool yes;
    bool measured;
  } cases[] = {
      {"defaults", true, false, 0.0, "-1.5", "CONF:OVER:MCQ:IMP OFF,OFF", true, true},
      {"NAN is no level", true, false, 0.0, "NAN", "CONF:OVER:MCQ:IMP OFF,OFF", true, false},
      {"a text is no level", true, false, 0.0, "ERR", "CONF:OVER:MCQ:IMP OFF,OFF", true, false},
      {"nor is a number out of range", true, false, 0.0, "-1e999", "CONF:OVER:MCQ:IMP OFF,OFF", true, false},
      {"nor is a code", true, false, 0.0, "9.91E37", "CONF:OVER:MCQ:IMP OFF,OFF", true, false},
      {"OCNS off", false, false, 0.0, nullptr, "CONF:OVER:MCQ:IMP OFF,OFF", false, false},
      {"offset only", true, false, -0.5, "-1.5", "CONF:OVER:MCQ:IMP OFF,-0.5", true, true},
      {"AWGN only", true, true, 0.0, "-1.5", "CONF:OVER:MCQ:IMP 1.0,OFF", false, true},
      {"both", true, true, 2.5, "-1.5", "CONF:OVER:MCQ:IMP 1.0,2.5", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.OCNSActive = c.ocns ? 1 : 0;
    p.AWGNActive = c.awgn ? 1 : 0;
    p.FrequencyOffset = c.offset;
    ItemRun r(p);
    Script rest = Rest("USC", c.ocnsAnswer ? c.ocnsAnswer : "");
    if (!c.ocns) {
      rest[3].command = kCell + "CONF:BSS:LEV:OCNS:ENAB OFF";
      rest.erase(rest.begin() + 4);
    }
    rest.back().command = kCell + c.impairment;
    Answer(r.h.Dialogs(), c.yes);
    ASSERT_TRUE(r.Go(CallUp() + Unchanged() + rest));
    const EchoMeas m = r.Meas();
    EXPECT_EQ(m.OCNSLevelMeasured, c.measured ? 1 : 0);
    // A level the tester did not give is kept as no number; with OCNS off none was asked for.
    EXPECT_EQ(m.OCNSLevel, c.measured ? -1.5 : c.ocns ? kav::kNoNumber : 0.0);
    EXPECT_EQ(m.EchotestPassed, c.yes ? 1 : 0);
    EXPECT_EQ(m.EchotestExecuted, 1);
    EXPECT_EQ(r.h.Link().PassedCount, c.yes ? 1 : 0);
    EXPECT_EQ(r.h.Link().FailedCount, c.yes ? 0 : 1);
    EXPECT_EQ(StepNumbers(r.h, r.item).back(), 16);
  }
}

// Demo: every set command is sent, the operator still answers.
TEST(C2kEcho, DemoSendsEverySettingAndAsks) {
  ItemRun r(Defaults());
  r.h.SetDemo(true);
  Answer(r.h.Dialogs(), true);
  ASSERT_TRUE(r.Go({}));
  const Texts sent = kav::test::SentCommands(r.h);
  for (const char* set : {"10;PROC:BSS:CHAN 283", "10;PROC:BSS:CHAN:FFCH 8", "10;PROC:BSS:PROP:PNOF 0"})
    EXPECT_NE(std::find(sent.begin(), sent.end(), set), sent.end()) << set;
  EXPECT_EQ(r.Meas().OCNSLevelMeasured, 1);
  EXPECT_EQ(r.Meas().EchotestPassed, 1);
  EXPECT_EQ(r.Params().Connector, 1);
  EXPECT_EQ(r.h.Link().PassedCount, 1);
}

// The report in both languages (texts in Windows-1252): OCNS only when on and measured, AWGN and offset texts.
TEST(C2kEcho, ReportLines) {
  EnglishAtEnd english;
  const struct {
    const char* name;
    kav::Language language;
    bool ocns, awgn;
    double offset;
    bool executed;
    Texts expected;  // in order
  } cases[] = {
      {"never executed", kav::LangEnglish, true, false, 0.0, false,
       {"RF Channel 283, RF Level -70.0 dBm, FCH 8, FCH Level -14.0 dB, Pilot Ch. Level -7.0 dB, OCNS ---",
        "PN Offset 0, FCH Frame Offset 0, Attenuation (In/Out) 0.0 / 0.0 dB, Impairments: AWGN ---, Frequency Offset ---",
        "Echotest:", "not performed"}},
      {"OCNS off hides an earlier level", kav::LangEnglish, false, true, -0.5, true,
       {"OCNS ---", "AWGN 1.0 dB, Frequency Offset -0.5 kHz", "Echotest:", "passed"}},
      {"measured", kav::LangEnglish, true, false, 0.0, true, {"OCNS -2.5 dB", "Echotest:", "passed"}},
      {"German", kav::LangGerman, true, true, 1.0, true,
       {"HF Kanal 283, HF Pegel -70.0 dBm", "OCNS -2.5 dB", "D\xE4mpfungen (Ein/Aus) 0.0 / 0.0 dB, St\xF6rsignale: AWGN 1.0 dB, Frequenzoffset 1.0 kHz",
        "Echotest:", "bestanden"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::SetLanguage(c.language);
    auto p = Defaults();
    p.OCNSActive = c.ocns ? 1 : 0;
    p.AWGNActive = c.awgn ? 1 : 0;
    p.FrequencyOffset = c.offset;
    EchoMeas m{};
    if (c.executed) {
      m.EchotestPassed = m.EchotestExecuted = 1;
      m.OCNSLevel = -2.5;
      m.OCNSLevelMeasured = 1;
    }
    ExpectInOrder(ReportOf(p, m), c.expected);
  }
}

// The dialog: the AWGN level follows its box, the attenuations are greyed with the path loss from the table,
// a description of 39 characters is taken and one of 40 refused, Cancel keeps the block.
TEST(C2kEcho, ConfigurationDialog) {
  ScopedDialogs host;
  kav::test::ScopedPort port;
  for (int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    port->SetHandler(kav::UM_GET_ATTENUATION_MODE, [mode](kav::WPARAM, kav::LPARAM) { return kav::LRESULT{mode}; });
    host->QueueDialog([mode](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "Echo Test Configuration");
      EXPECT_EQ(s.IsEnabled(7009), mode != 2);
      EXPECT_EQ(s.IsEnabled(7010), mode != 2);
      EXPECT_FALSE(s.IsEnabled(7013));
      s.SetCheck(25000, true);
      EXPECT_TRUE(s.IsEnabled(7013));
      s.SetText(7013, "3.5");
      s.SetCheck(25000, false);
      EXPECT_FALSE(s.IsEnabled(7013));
      s.SetText(9019, std::string(40, 'x'));
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended());
      s.SetText(9019, std::string(39, 'y'));
      s.Click(kav::IDOK);
      return s.Result();
    });
    std::vector<uint8_t> block = BytesOf(Defaults());
    Item().Item()->ConfigureTest(block.data());
    const auto q = BlockAs<EchoParams>(block);
    EXPECT_EQ(q.AWGNLevel, 3.5);  // a greyed level keeps what was typed
    EXPECT_EQ(q.AWGNActive, 0);
    EXPECT_EQ(std::string(q.Description), std::string(39, 'y'));
  }
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    s.SetText(7001, "999");
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  std::vector<uint8_t> block = BytesOf(Defaults());
  Item().Item()->ConfigureTest(block.data());
  EXPECT_EQ(BlockAs<EchoParams>(block).RFChannel, 283u);
}

}  // namespace
