// The shared pieces of the GSM measurement items: the band table, the step-0 check over "Network", the call-state and test-mode stops, the count of an answer's parts and the confidence BER.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "GsmCallCommon.h"
#include "GsmMeasCommon.h"
#include "GsmOutputRf.h"
#include "ItemTestKit.h"
#include "kav/ItemKit.h"

namespace {

using kav::gsmmeas::BandClass;
using kav::gsmmeas::BandOf;

constexpr int kGsm900 = 3, kGsm1800 = 9, kWcdma = 7;

TEST(GsmMeasBands, TableByNetworkAndNothingOutsideIt) {
  const struct {
    int32_t network;
    const char* name;
    BandClass cls;
    int32_t maxPcl;
    int number;
  } rows[] = {
      {0, "'GSM400MsDualBand'", BandClass::Low, 5, 400},   {1, "'GSM850MsDualBand'", BandClass::Low, 5, 850},
      {2, "'GSM900MsDualBand'", BandClass::Low, 5, 900},   {3, "'GSM1800MsDualBand'", BandClass::High, 0, 1800},
      {4, "'GSM1900MsDualBand'", BandClass::High, 0, 1900},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.network);
    const auto* band = BandOf(r.network);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->network, r.network);
    EXPECT_STREQ(band->dualBandName, r.name);
    EXPECT_EQ(band->bandClass, r.cls);
    EXPECT_EQ(band->maxPowerPcl, r.maxPcl);
    EXPECT_EQ(kav::gsmcall::GsmBandNumber(r.network), r.number);
  }
  for (int32_t outside : {-1, 5, INT32_MIN, INT32_MAX}) EXPECT_EQ(BandOf(outside), nullptr) << outside;
}

// Step 0 with a band: the group is checked first, then the band; either refusal shows string 20 once,
// queues nothing and goes on at the test end.
TEST(GsmMeasStepZero, AcceptsOnlyAGsmGroupAndABandOfTheTable) {
  const struct {
    const char* name;
    int current;
    int32_t network;
    bool accepted;
  } cases[] = {
      {"GSM900 group, GSM 400", kGsm900, 0, true},
      {"GSM1800 group, GSM 1900", kGsm1800, 4, true},
      {"network -1", kGsm900, -1, false},
      {"network 5", kGsm900, 5, false},
      {"foreign group, good band", kWcdma, 2, false},
      {"no call (0)", 0, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::ScopedDialogs host;
    SubModuleLink link;
    kav::test::InstallGroups(link, {{SecAddrGSM900Sig, kGsm900}, {SecAddrGSM1800Sig, kGsm1800}, {SecAddrWCDMASig, kWcdma}},
                             c.current);
    link.ItemDone = true;
    link.StepResult = 0;
    EXPECT_EQ(kav::gsmmeas::AcceptRun(link, KavThisModule(), c.network), c.accepted);
    EXPECT_TRUE(link.TesterCommands.empty());
    EXPECT_EQ(link.StepResult, c.accepted ? 0 : StepToTestEnd);
    EXPECT_TRUE(link.ItemDone);
    const auto log = host->Log();
    if (c.accepted) {
      EXPECT_TRUE(log.empty());
    } else {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].text, "This testitem does not support the current instrument state !");
    }
  }
}

TEST(GsmMeasAnswers, CallStateTestModeAndConnectorWords) {
  for (const char* a : {"CEST", "CED"}) EXPECT_TRUE(kav::gsmmeas::InCallState(a)) << a;
  for (const char* a : {"", "ced", "CEST ", "SYNC", "TEST"}) EXPECT_FALSE(kav::gsmmeas::InCallState(a)) << a;
  for (const char* a : {"TEST", "TED"}) EXPECT_TRUE(kav::gsmmeas::InPacketTestMode(a)) << a;
  for (const char* a : {"", "test", "TEST ", "ATT", "CEST"}) EXPECT_FALSE(kav::gsmmeas::InPacketTestMode(a)) << a;
  EXPECT_EQ(kav::gsmmeas::ConnectorOf("RF1"), 0);
  for (const char* a : {"RF2", "", "rf1", "RF1 "}) EXPECT_EQ(kav::gsmmeas::ConnectorOf(a), 1) << a;
}

// A short answer (or none) stops the item with its message instead of reading parts that are not there.
TEST(GsmMeasAnswers, TooFewPartsStopTheItem) {
  const struct {
    const char* name;
    std::vector<std::string> answers;
    size_t needed;
    bool enough;
    size_t parts;
  } cases[] = {
      {"exactly enough", {"1.0,2.0"}, 2, true, 2},
      {"more than enough", {"1.0;2.0,3.0"}, 2, true, 3},
      {"one short", {"1.0"}, 2, false, 1},
      {"empty answer", {""}, 1, false, 0},
      {"no answer at all", {}, 1, false, 0},
      {"the newest answer counts", {"1,2,3", "4"}, 2, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::ScopedDialogs host;
    SubModuleLink link;
    for (const auto& a : c.answers) link.TesterAnswers.push_back(a);
    link.TesterAnswerCount = static_cast<int32_t>(c.answers.size());
    link.ItemDone = false;
    EXPECT_EQ(kav::gsmmeas::EnoughParts(link, KavThisModule(), c.needed), c.enough);
    EXPECT_EQ(link.AnswerParts.size(), c.parts);
    EXPECT_EQ(link.ItemDone, !c.enough);
    EXPECT_EQ(link.StepResult, c.enough ? 0 : StepToTestEnd);
    const auto log = host->Log();
    ASSERT_EQ(log.size(), c.enough ? 0u : 1u);
    if (!c.enough) {
      EXPECT_EQ(log[0].text, "The number of return values was unexpected low !");
    }
  }
}

// Without the state the item needs, it stops with the shared text; with it nothing happens.
TEST(GsmMeasAnswers, CallAndTestModeRequirementsStopTheItem) {
  const struct {
    const char* name;
    bool (*require)(SubModuleLink&, kav::ModuleHandle, std::string_view);
    const char* answer;
    bool accepted;
  } cases[] = {
      {"call: CEST", kav::gsmmeas::RequireCall, "CEST", true},
      {"call: CED", kav::gsmmeas::RequireCall, "CED", true},
      {"call: SYNC", kav::gsmmeas::RequireCall, "SYNC", false},
      {"call: test mode is no call", kav::gsmmeas::RequireCall, "TEST", false},
      {"test mode: TEST", kav::gsmmeas::RequirePacketTestMode, "TEST", true},
      {"test mode: TED", kav::gsmmeas::RequirePacketTestMode, "TED", true},
      {"test mode: a call is no test mode", kav::gsmmeas::RequirePacketTestMode, "CEST", false},
      {"test mode: empty", kav::gsmmeas::RequirePacketTestMode, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::ScopedDialogs host;
    SubModuleLink link;
    link.ItemDone = false;
    link.StepResult = 0;
    EXPECT_EQ(c.require(link, KavThisModule(), c.answer), c.accepted);
    EXPECT_TRUE(link.TesterCommands.empty());
    EXPECT_EQ(link.ItemDone, !c.accepted);
    EXPECT_EQ(link.StepResult, c.accepted ? 0 : StepToTestEnd);
    const auto log = host->Log();
    ASSERT_EQ(log.size(), c.accepted ? 0u : 1u);
    if (!c.accepted) {
      EXPECT_EQ(log[0].text, "The Dorn must be in call state to perform this testitem !");
    }
  }
}

// The four verdict words, exactly; anything else is invalid, counted as the item says.
// A spectrum point the tester gave no level for holds no number: "NAN", a text, an empty part and a number that is
// not finite alike; a point no part fills stays at −90 dB, and a real −90 is kept; the carrier point keeps its
// value unless a part fills it.
TEST(GsmMeasSpectrum, PointsWithoutALevelHoldNoNumber) {
  constexpr double kNo = kav::kNoNumber;
  constexpr int kPoints[] = {0, -1, kav::gsmmeas::kCarrierPoint, 40, 72, 44};
  const struct {
    const char* name;
    kav::StringList parts;
    double at0, carrier, at40, at72, at44;
  } cases[] = {
      {"every part a level", {"-10.5", "7", "-3", "-20.25", "-33", "-41"}, -10.5, -3, -20.25, -33, -41},
      {"NAN and text", {"NAN", "7", "ERR", "-20", "", "-41"}, kNo, kNo, -20, kNo, -41},
      {"numbers that are not finite", {"-1e999", "7", "1e999", "-20", "-33", "-41"}, kNo, kNo, -20, -33, -41},
      {"SCPI codes", {"9.91E37", "7", "-9.9E37", "-20", "-33", "9.9E37"}, kNo, kNo, -20, -33, kNo},
      {"a real -90", {"-90", "7", "-90.0", "-20", "-33", "-41"}, -90, -90, -20, -33, -41},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> t = kav::gsmmeas::SpectrumTrace(c.parts, 0, kPoints, std::size(kPoints), 0.0);
    EXPECT_EQ(t[0], c.at0);
    EXPECT_EQ(t[kav::gsmmeas::kCarrierPoint], c.carrier);
    EXPECT_EQ(t[40], c.at40);
    EXPECT_EQ(t[72], c.at72);
    EXPECT_EQ(t[44], c.at44);
    EXPECT_EQ(t[1], kav::gsmmeas::kNoLevel);
  }
}

// The spectrum graphs' subtitle names the reference power; one the tester gave no number for shows as the word
// for none, and its mask is drawn as for 0 dBm.
TEST(GsmMeasSpectrum, SubtitleAndMaskOfAReferenceWithoutNumber) {
  const std::string format = "PCL: %i,  Channel: %i, Reference Power: %3.1f dBm";
  EXPECT_EQ(kav::gsmmeas::SpectrumSubtitle(format, 5, 62, 12.54), "PCL: 5,  Channel: 62, Reference Power: 12.5 dBm");
  EXPECT_EQ(kav::gsmmeas::SpectrumSubtitle(format, 5, 62, kav::kNoNumber),
            "PCL: 5,  Channel: 62, Reference Power: NAN dBm");
  EXPECT_EQ(kav::gsmmeas::SpectrumSubtitle("%i %i", 5, 62, kav::kNoNumber), "5 62");
  const kav::gsmmeas::ModulationMask none = kav::gsmmeas::ModulationMaskOf(kav::kNoNumber);
  const kav::gsmmeas::ModulationMask zero = kav::gsmmeas::ModulationMaskOf(0.0);
  EXPECT_EQ(none.d, zero.d);
  EXPECT_EQ(none.e, zero.e);
}

TEST(GsmMeasConfidence, WordsAndTheirCounts) {
  using kav::gsmmeas::UnknownConfidenceWord;
  const struct {
    const char* word;
    UnknownConfidenceWord unknown;
    uint8_t passed, early, executed;
    int passedCount, failedCount, nanCount;
  } cases[] = {
      {"EPAS", UnknownConfidenceWord::CountNothing, 1, 1, 1, 1, 0, 0},
      {"EFA", UnknownConfidenceWord::CountNothing, 0, 1, 1, 0, 1, 0},
      {"PASS", UnknownConfidenceWord::CountAsInvalid, 1, 0, 1, 1, 0, 0},
      {"FAIL", UnknownConfidenceWord::CountAsInvalid, 0, 0, 1, 0, 1, 0},
      // The bytes other than Executed keep what they held (7).
      {"EFAI", UnknownConfidenceWord::CountNothing, 7, 7, 0xFF, 0, 0, 0},
      {"pass", UnknownConfidenceWord::CountAsInvalid, 7, 7, 0xFF, 0, 0, 1},
      {"", UnknownConfidenceWord::CountAsInvalid, 7, 7, 0xFF, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    SubModuleLink link;
    uint8_t passed = 7, early = 7, executed = 7;
    kav::gsmmeas::JudgeConfidenceWord(link, c.word, passed, early, executed, c.unknown);
    EXPECT_EQ(passed, c.passed);
    EXPECT_EQ(early, c.early);
    EXPECT_EQ(executed, c.executed);
    EXPECT_EQ(link.PassedCount, c.passedCount);
    EXPECT_EQ(link.FailedCount, c.failedCount);
    EXPECT_EQ(link.NanCount, c.nanCount);
  }
}

// The lists are in the dialogs' order, not sorted; an index outside them sends no command of its kind.
TEST(GsmMeasConfidence, LevelAndWindowCommandsByIndex) {
  const struct {
    int32_t fail, pass, window;
    std::vector<std::string> commands;
  } cases[] = {
      {0, 0, 0, {"3;CONF:RXQ:CONT:CONF:FAIL C980", "3;CONF:RXQ:CONT:CONF:PASS C980", "3;CONF:RXQ:CONT:CONF:RWIN OFF"}},
      {1, 2, 3, {"3;CONF:RXQ:CONT:CONF:FAIL C998", "3;CONF:RXQ:CONT:CONF:PASS C900", "3;CONF:RXQ:CONT:CONF:RWIN P30"}},
      {3, -1, 2, {"3;CONF:RXQ:CONT:CONF:FAIL C500", "3;CONF:RXQ:CONT:CONF:RWIN P20"}},
      {4, 1, -1, {"3;CONF:RXQ:CONT:CONF:PASS C998"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fail << "/" << c.pass << "/" << c.window);
    SubModuleLink link;
    link.CurrentSecAddress = 3;
    kav::gsmmeas::QueueConfidenceLevels(link, c.fail, c.pass, c.window);
    EXPECT_EQ(std::vector<std::string>(link.TesterCommands.begin(), link.TesterCommands.end()), c.commands);
  }
  std::vector<std::string> levels, windows;
  for (const auto& choice : kav::gsmmeas::ConfidenceLevelChoices()) levels.push_back(choice.text);
  for (const auto& choice : kav::gsmmeas::ResultWindowChoices()) windows.push_back(choice.text);
  EXPECT_EQ(levels, (std::vector<std::string>{"99.80 %", "99.98 %", "99.00 %", "95.00 %"}));
  EXPECT_EQ(windows, (std::vector<std::string>{"OFF", "10.0 %", "20.0 %", "30.0 %"}));
}

}  // namespace
