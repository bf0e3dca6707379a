// "1xEVDO Handoff" through the item harness: group and call check, the connector from the tester, the handoff command per target, verdicts, path loss by mode, demo, report in both languages and dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ItemHarness.h"
#include "kav/DialogModel.h"
#include "kav/Messages.h"

#include "../common/CdmaTestSupport.h"
#include "EvdoHandoverBlocks.h"

namespace {

using namespace cdma::test;
using evdohandover::HandoverMeas;
using evdohandover::HandoverParams;

HandoverParams Defaults() { return kav::test::DefaultsAs<HandoverParams>(Item()); }

// The whole item on the tester's answers: in call, the connector, the handoff, the state after it, the path loss.
Script Handoff(const std::string& connector, const std::string& command, const std::string& after,
               const Texts& loss) {
  // The exchanges stand in the order of steps 0 to 4, each with the group's address 15 in front.
  Script s = {Tester("15;SIGN:STAT?", "CEST"), Tester("15;INP:STAT?", connector)};
  // An empty command stands for a target without a band: step 2 then sends nothing, and the state
  // query follows the connector query directly.
  if (!command.empty()) s.push_back(Tester("15;" + command));
  s.push_back(Tester("15;SIGN:STAT?", after));
  for (const std::string& l : loss) s.push_back(Tester("15;" + l));
  return s;
}

using ItemRun = RunOn<HandoverParams, HandoverMeas, kEvdo>;

TEST(EvdoHandover, NameSizesDefaultsKeysAndDescription) {
  EXPECT_EQ(Item().Name(), "1xEVDO Handoff");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 72);
  // The fill of 0xAB shows which bytes LoadDefaults leaves alone: Connector must still read
  // 0xABABABAB afterwards, while the fields with defaults are overwritten.
  std::vector<uint8_t> raw(72, 0xAB);
  Item().Item()->LoadDefaults(raw.data());
  const auto p = BlockAs<HandoverParams>(raw);
  EXPECT_EQ(p.HandoffTarget, 2);
  EXPECT_EQ(p.RFChannel, 150u);
  EXPECT_EQ(p.Connector, static_cast<int32_t>(0xABABABAB));  // the tester's, kept
  EXPECT_STREQ(p.Description, "Enter your description here");
  EXPECT_EQ(Item().Item()->GetMeasDataSize(raw.data()), 2);

  const auto saved = kav::test::SavedParams(Item(), BytesOf(Defaults()));
  // Tags are the field keys with underscores for spaces, in the order of the field table.
  EXPECT_EQ(saved.tags, (Texts{"Handoff_Target", "RF_Channel", "Attenuation_In", "Attenuation_Out", "Connector",
                               "Description"}));
  const auto meas = kav::test::SavedMeas(Item(), BytesOf(Defaults()), {1, 0});
  EXPECT_EQ(meas.tags, (Texts{"Handoff_Executed", "Handoff_Passed"}));
  EXPECT_EQ(meas.values, (Texts{"1", "0"}));

  // The default text in the current language is no description; any other text is, a full field too.
  const std::string full(40, 'x');
  // The full text has 40 characters, as many as the field has bytes, so no terminator fits and the
  // description must end at the field's edge.
  const struct {
    const char* name;
    int language;
    std::string text;
    bool shown;
  } cases[] = {
      {"English default", kav::LangEnglish, "Enter your description here", false},
      {"German default", kav::LangGerman, "Geben Sie hier Ihre Beschreibung ein", false},
      {"English default in German", kav::LangGerman, "Enter your description here", true},
      {"own text", kav::LangEnglish, "Cell to PCS", true},
      {"a full field without terminator", kav::LangEnglish, full, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::SetLanguage(c.language);
    auto q = BytesOf(Defaults());
    kav::test::PutText(q, offsetof(HandoverParams, Description), sizeof(HandoverParams::Description), c.text);
    const char* shown = Item().Item()->GetDescription(q.data());
    if (c.shown) {
      // ASSERT, not EXPECT: building a std::string from a null pointer in the next line would be
      // undefined.
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(std::string(shown), c.text);
    } else {
      EXPECT_EQ(shown, nullptr);
    }
  }
  // The language is global state, so it goes back to English for the tests that follow.
  kav::SetLanguage(kav::LangEnglish);

  // Common settings take the attenuations only, never the connector.
  auto q = Defaults();
  // Starts at 0, which differs from the 1 and the 3 in the common block, so taking over either of
  // them would show.
  q.Connector = 0;
  CommonSettingsBlock common{5.0, 6.0, 1, 3};
  Item().Item()->CommonSettings(&q, &common);
  EXPECT_EQ(q.AttenuationIn, 5.0);
  EXPECT_EQ(q.AttenuationOut, 6.0);
  EXPECT_EQ(q.Connector, 0);
}

// Step 0 runs only on the 1xEV-DO signalling group with a call; -1 is no group even when the tester lacks it.
TEST(EvdoHandover, NeedsACallOnThe1xEvdoSignallingGroup) {
  // A null state means the item must stop before asking anything; with a state the query is
  // answered and the call check decides. In the row with -1 the current address equals the table's
  // entry for the absent group, so a plain comparison of the two would let the item run.
  const struct {
    const char* name;
    int current;
    std::vector<int> missing;
    const char* state;  // the answer of step 0, null when nothing is asked
    const char* message;
  } cases[] = {
      {"no call set up", 0, {}, nullptr, "This testitem does not support the current instrument state !"},
      {"a cdma2000 call", kC2kCell, {}, nullptr, "This testitem does not support the current instrument state !"},
      {"the non-signalling group", kEvdoNSig, {}, nullptr,
       "This testitem does not support the current instrument state !"},
      {"-1 while the tester lacks 1xEV-DO", -1, {SecAddrEVDOSig}, nullptr,
       "This testitem does not support the current instrument state !"},
      {"session open but no call", kEvdo, {}, "SOP", "The Dorn must be in call state to perform this testitem !"},
      {"empty answer", kEvdo, {}, "", "The Dorn must be in call state to perform this testitem !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ItemRun r(Defaults(), c.current, c.missing);
    if (c.state != nullptr) r.h.Expect({Tester("15;SIGN:STAT?", c.state)});
    // The text after ASSERT_TRUE is evaluated only on failure, so front() is not called on an
    // empty list when the run succeeds.
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.Messages(), Texts{c.message});
    EXPECT_EQ(StepNumbers(r.h, r.item), std::vector<int>{0});
    EXPECT_EQ(r.h.Steps().back().stepResult, StepToTestEnd);
    // A stop records no verdict: HandoffExecuted stays 0, which the report shows as "not
    // performed".
    EXPECT_EQ(r.Meas().HandoffExecuted, 0);
    EXPECT_EQ(r.h.Link().CurrentSecAddress, c.current);
  }
}

// The handoff command per target, the connector the tester names, and the verdict on the state after it.
TEST(EvdoHandover, HandsOffAndJudgesTheConnection) {
  // The targets cover both ends of the list, 0 and 11, and the first values outside it, -1 and 12.
  // Without a handoff command the call stays up, so the state after it is "CEST" and the verdict
  // is a pass.
  const struct {
    const char* name;
    int32_t target;
    uint32_t channel;
    const char* connector;
    const char* after;
    const char* command;  // empty: none
    bool passed;
    Texts loss;
  } cases[] = {
      {"fresh item to NAPC on 150", 2, 150, "RF2", "CEST", "PROC:BC:HAND NAPC,150", true,
       {"SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"}},
      {"RF1 named by the tester", 0, 384, "RF1", "CEST", "PROC:BC:HAND USC,384", true,
       {"SENS:CORR:LOSS:INP1 0.0", "SENS:CORR:LOSS:OUTP1 0.0"}},
      {"the last target", 11, 20, "RF2", "CEST", "PROC:BC:HAND NA8S,20", true,
       {"SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"}},
      {"connection lost", 6, 160, "RF2", "SOP", "PROC:BC:HAND N45T,160", false,
       {"SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"}},
      {"a target above the list sends no handoff", 12, 150, "RF2", "CEST", "", true,
       {"SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"}},
      {"a negative target sends no handoff", -1, 150, "RF2", "CEST", "", true,
       {"SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.HandoffTarget = c.target;
    p.RFChannel = c.channel;
    // Seeds the opposite of what the tester will answer: for "RF1" the block starts at 1 and must
    // end at 0, so the check below cannot pass on the old value.
    p.Connector = std::string(c.connector) == "RF1" ? 1 : 0;  // the block's value never decides
    ItemRun r(p);
    ASSERT_TRUE(r.Go(Handoff(c.connector, c.command, c.after, c.loss)));
    // All five steps run in each row, after a lost connection and without a handoff too.
    EXPECT_EQ(StepNumbers(r.h, r.item), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(r.Meas().HandoffExecuted, 1);
    EXPECT_EQ(r.Meas().HandoffPassed, c.passed ? 1 : 0);
    EXPECT_EQ(r.h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(r.h.Link().FailedCount, c.passed ? 0 : 1);
    EXPECT_EQ(r.Params().Connector, std::string(c.connector) == "RF1" ? 0 : 1);
    EXPECT_TRUE(r.Messages().empty());
    EXPECT_EQ(r.h.Link().CurrentSecAddress, kEvdo);
  }
}

// In attenuation mode 2 step 4 sends the table's values of the target's band class, without asking for the
// phone's entry again; otherwise the item's own.
TEST(EvdoHandover, AppliesThePathLossOfTheTarget) {
  // Modes 0 and 1 leave the item's own 1.0 and 2.0; only mode 2 goes to the table. There a channel
  // outside the ranges and a target outside the list both give 0.0.
  const struct {
    const char* name;
    int mode;
    int32_t target;
    uint32_t channel;
    const char* in;
    const char* out;
  } cases[] = {
      {"no table", 0, 2, 150, "1.0", "2.0"},
      {"by TAC", 1, 2, 150, "1.0", "2.0"},
      {"by shortcut: PCS low", 2, 2, 150, "3.0", "4.0"},
      {"by shortcut: NMT450 is band class 5", 2, 6, 600, "5.0", "6.0"},
      {"by shortcut: a channel between the ranges", 2, 0, 900, "0.0", "0.0"},
      {"by shortcut: a target above the list", 2, 12, 150, "0.0", "0.0"},
  };
  // Indexed by target, and long enough for the highest listed target used here, 6. A new row with
  // a target from 7 to 11 needs its word here and a higher bound in the command below; otherwise
  // the script would lack the command the item sends.
  static const char* const kWords[] = {"USC", "KCEL", "NAPC", "TACS", "JTAC", "KPCS", "N45T"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.HandoffTarget = c.target;
    p.RFChannel = c.channel;
    p.AttenuationIn = 1.0;
    p.AttenuationOut = 2.0;
    ItemRun r(p);
    r.h.SetAttenuationMode(c.mode);
    // Columns: NMT450, CELLULAR, PCS, IMT2000; each L, M, H; each IN, OUT.
    auto& loss = r.h.Link().C2kEntry.Loss;
    // 99.0 marks the cells that must not be read. A cell's index is 6 * column + 2 * range, plus 1
    // for OUT: PCS is column 2 and L is range 0, which gives 12 and 13.
    for (double& v : loss) v = 99.0;
    loss[0] = 5.0, loss[1] = 6.0;    // NMT450 L
    loss[12] = 3.0, loss[13] = 4.0;  // PCS L
    int asked = 0;
    // Both request messages are counted, and asked must still be 0 at the end: step 4 works with
    // the entry that is already in the link.
    for (int message : {kav::UM_APPLY_PHONE_ENTRY, kav::UM_APPLY_PHONE_ENTRY_QUIET})
      r.h.Port().SetHandler(message, [&asked](kav::WPARAM, kav::LPARAM) {
        ++asked;
        return kav::LRESULT{0};
      });
    const std::string command = c.target >= 0 && c.target < 7
                                    ? std::string("PROC:BC:HAND ") + kWords[c.target] + "," + std::to_string(c.channel)
                                    : std::string();
    ASSERT_TRUE(r.Go(Handoff("RF2", command, "CEST",
                             {std::string("SENS:CORR:LOSS:INP2 ") + c.in, std::string("SENS:CORR:LOSS:OUTP2 ") + c.out})));
    EXPECT_EQ(asked, 0);
  }
}

TEST(EvdoHandover, DemoPassesOnRf2) {
  auto p = Defaults();
  // Starts at 0 so that the 1 at the end can only come from the demo. The empty script means that
  // the demo runs without any tester exchange.
  p.Connector = 0;
  ItemRun r(p);
  r.h.SetDemo(true);
  ASSERT_TRUE(r.Go({}));
  EXPECT_EQ(r.Meas().HandoffExecuted, 1);
  EXPECT_EQ(r.Meas().HandoffPassed, 1);
  EXPECT_EQ(r.h.Link().PassedCount, 1);
  EXPECT_EQ(r.Params().Connector, 1);
}

// The settings heading, the target's test name in the report's language and the verdict.
TEST(EvdoHandover, ReportInBothLanguages) {
  // In the German row the byte \xe4 is an a-umlaut in Latin-1; the escape ends before the m, which
  // is no hex digit.
  const struct {
    const char* name;
    int language;
    int32_t target;
    std::vector<uint8_t> meas;
    Texts lines;
  } cases[] = {
      {"passed", kav::LangEnglish, 2, {1, 1},
       {"RF Channel: 150, Attenuation (In/Out): 1.5/2.0 dB", "Handoff to BC1 (North American PCS):", "passed"}},
      {"failed, German", kav::LangGerman, 10, {1, 0},
       {"HF Kanal: 150, D\xe4mpfungen (Eing./Ausg.): 1.5/2.0 dB", "Handoff zu BC9 (North American 900 MHz):",
        "nicht bestanden"}},
      {"never ran", kav::LangEnglish, 0, {0, 0},
       {"RF Channel: 150, Attenuation (In/Out): 1.5/2.0 dB", "Handoff to BC0 (US Cellular):", "not performed"}},
      {"target above the list: no test name", kav::LangEnglish, 12, {1, 1},
       {"RF Channel: 150, Attenuation (In/Out): 1.5/2.0 dB", "passed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::SetLanguage(c.language);
    auto p = Defaults();
    p.HandoffTarget = c.target;
    p.AttenuationIn = 1.5;
    p.AttenuationOut = 2.0;
    SequenceHarness h;
    const int item = h.Add(Item(), BytesOf(p));
    // No run takes place: the measurement block is set by hand, and the report is drawn from the
    // stored blocks alone.
    h.Meas(item) = c.meas;
    EXPECT_EQ(kav::test::ReportTexts(h.DrawReport()), c.lines);
  }
  kav::SetLanguage(kav::LangEnglish);
}

// The dialog: the twelve targets, attenuations only without the phone table, a description of at most 39
// characters, and only OK stores; the connector is not shown.
TEST(EvdoHandover, DialogEditsTargetChannelAttenuationsAndDescription) {
  for (int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    ScopedDialogs host;
    kav::test::ScopedPort port;
    // ConfigureTest asks for the mode to decide whether the attenuations can be edited; in mode 2
    // they come from the table.
    port->SetHandler(kav::UM_GET_ATTENUATION_MODE, [mode](kav::WPARAM, kav::LPARAM) { return kav::LRESULT(mode); });
    auto p = Defaults();
    p.Connector = 1;
    // The callback plays the user and has to be queued before ConfigureTest opens the dialog.
    host->QueueDialog([mode](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "Handoff Configuration");
      EXPECT_EQ(s.GetText(26004), "BC1 (North American PCS)");
      EXPECT_EQ(s.Model().Find(26004)->choices.size(), 12u);
      EXPECT_EQ(s.GetText(7001), "150");
      EXPECT_EQ(s.IsEnabled(7009), mode != 2);
      EXPECT_EQ(s.IsEnabled(7010), mode != 2);
      s.Select(26004, 6);
      EXPECT_EQ(s.GetText(26004), "BC5 (NMT450) ");
      s.SetText(7001, "283");
      // Forty characters leave no room for the terminator in the 40-byte field, so OK is refused:
      // the dialog stays open and the focus moves to the description. With 39 the same click ends
      // it.
      s.SetText(9019, std::string(40, 'd'));
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended());
      EXPECT_EQ(s.Focus(), 9019);
      s.SetText(9019, std::string(39, 'd'));
      // In mode 2 the field is disabled, so AttenuationIn must keep its default of 0.0.
      if (mode == 0) s.SetText(7009, "3.5");
      s.Click(kav::IDOK);
      return s.Result();
    });
    Item().Item()->ConfigureTest(&p);
    EXPECT_EQ(p.HandoffTarget, 6);
    EXPECT_EQ(p.RFChannel, 283u);
    EXPECT_EQ(std::string(p.Description), std::string(39, 'd'));
    EXPECT_EQ(p.AttenuationIn, mode == 0 ? 3.5 : 0.0);
    EXPECT_EQ(p.Connector, 1);

    // The second dialog edits and then cancels; the block must match byte for byte, padding
    // included.
    const auto kept = BytesOf(p);
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      s.Select(26004, 0);
      s.SetText(7001, "1");
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    Item().Item()->ConfigureTest(&p);
    EXPECT_EQ(BytesOf(p), kept);
  }
  kav::SetLanguage(kav::LangEnglish);
}

}  // namespace
