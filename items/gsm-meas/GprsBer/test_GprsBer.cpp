// "GPRS BER/DBLER Test" through the item harness: blocks and keys, the group check, both modes, confidence, short answers, demo, report, dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"

#include "../../gsm-call/common/GsmGroupCheckTest.h"
#include "../common/GsmMeasTest.h"
#include "GprsBerBlocks.h"

namespace {

using namespace kav::test;
using gprsber::GprsBerMeas;
using gprsber::GprsBerParams;

GprsBerParams Params(int32_t mode = 0, bool confidence = false) {
  GprsBerParams p = DefaultsAs<GprsBerParams>(Item());
  p.BerMode = mode;
  p.Confidence = confidence;
  p.AttenuationIn = 1.5;
  p.AttenuationOut = 2.5;
  p.SlotLevel[3] = -3.0;
  return p;
}

// ---------------------------------------------------------------- blocks and keys

TEST(GprsBer, DefaultsAndKeysInOrder) {
  EXPECT_EQ(Item().Name(), "GPRS BER/DBLER Test");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 432);
  std::vector<uint8_t> p = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 112);
  // The tags come back in the order they were saved, and the vector comparison is strict about it.
  // The order is that of the fields in GprsBerParams; the reserved bytes have no key, while
  // Connector and TchChannel are saved although a run sets them.
  const StoredValues stored = SavedParams(Item(), p);
  EXPECT_EQ(stored.tags,
            (std::vector<std::string>{"Description", "Frames", "BER_Upper_Limit", "Attenuation_In", "DBLER_Upper_Limit",
                                      "USF_BLER_Upper_Limit", "Attenuation_Out", "Slot0_Level", "Slot1_Level",
                                      "Slot2_Level", "Slot3_Level", "Slot4_Level", "Slot5_Level", "Slot6_Level",
                                      "Slot7_Level", "RF_Level", "Block_Rate", "BER_Mode", "BLER_Upper_Limit",
                                      "Confidence", "Confidence_Failed", "Confidence_Passed", "Result_Window",
                                      "Bad_DUT", "Minimum_Test_Time", "Connector", "TCH"}));
  // Values are looked up by name with spaces, although the tags above have underscores in their
  // place: "BER Upper Limit" finds the tag BER_Upper_Limit.
  EXPECT_EQ(stored["Frames"], "100");
  EXPECT_EQ(stored["BER Upper Limit"], "0.200000");
  EXPECT_EQ(stored["RF Level"], "-85.000000");
  EXPECT_EQ(stored["Block Rate"], "2000");
  EXPECT_EQ(stored["Bad DUT"], "1.500000");
  EXPECT_EQ(stored["Description"], "Enter your description here");
  const StoredValues meas = SavedMeas(Item(), p, std::vector<uint8_t>(112, 0));
  EXPECT_EQ(meas.tags, (std::vector<std::string>{"BER", "BER_Passed", "BER_Executed", "USF_BLER", "USFBLER_Passed",
                                                 "USFBLER_Executed", "DBLER", "DBLER_Passed", "DBLER_Executed", "CRC",
                                                 "CRC_Passed", "CRC_Executed", "BLER", "BLER_Passed", "BLER_Executed",
                                                 "Confidence_Text", "Confidence_Passed", "Confidence_Early",
                                                 "Confidence_Executed"}));
}

// The default text means no description; any other text, an empty one too, is shown.
TEST(GprsBer, DescriptionForTheEditor) {
  const struct {
    const char* text;
    bool shown;
  } cases[] = {{"Enter your description here", false}, {"", true}, {"Cell B", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    GprsBerParams p = Params();
    std::vector<uint8_t> bytes = BytesOf(p);
    // Writes the text into the raw block at the offset of Description, since GetDescription reads
    // the block's bytes and not the struct.
    PutText(bytes, offsetof(GprsBerParams, Description), sizeof p.Description, c.text);
    const char* shown = Item().Item()->GetDescription(bytes.data());
    // A null pointer means no description. The empty text must give a pointer to an empty string
    // instead, so the two cases cannot be told apart by length alone.
    EXPECT_EQ(shown != nullptr, c.shown);
    if (shown != nullptr) {
      EXPECT_STREQ(shown, c.text);
    }
  }
}

TEST(GprsBer, MeasurementBlockSurvivesTheKeyList) {
  std::vector<uint8_t> params = BytesOf(Params());
  // The empty braces zero the whole block, reserved bytes included. That matters for the
  // comparison at the end: reserved bytes have no key, so they come back as the zeros that the
  // loading block starts with.
  GprsBerMeas m{};
  // 0.125 is exact in binary and needs only three decimals, so a trip through text can bring back
  // the same bits; a value like 0.1234567 could be rounded on the way.
  m.Ber = 0.125;
  m.BerPassed = 1;
  m.BerExecuted = 1;
  m.UsfBlerExecuted = 0xFF;
  m.Crc = 17;
  std::strcpy(m.ConfidenceText, "EFA");
  m.ConfidenceEarly = 1;
  m.ConfidenceExecuted = 1;
  const std::vector<uint8_t> meas = BytesOf(m);
  SubModuleLink link;
  // SaveMeasdata takes a writable pointer, so it gets a copy; the original stays as the reference
  // for the comparison.
  std::vector<uint8_t> copy = meas;
  Item().Item()->SaveMeasdata(&link, params.data(), copy.data());
  link.ParamDefaults = true;
  std::vector<uint8_t> back(112, 0);
  Item().Item()->LoadMeasdata(&link, params.data(), back.data());
  EXPECT_EQ(back, meas);
}

// ---------------------------------------------------------------- steps

TEST(GprsBer, RunsOnlyOnAGsmSignallingGroup) {
  ExpectRunsOnlyOnAGsmSignallingGroup(Item(), "SENS:SIGN:PDAT:STAT?",
                                      "This testitem does not support the current instrument state !");
}

// The item runs behind a GPRS call setup.
struct BerRun : MeasRun<GprsBerParams, GprsBerMeas> {
  // Each run in this document uses the same GSM 900 signalling entry and the same call setup in
  // front of the item, so the tests differ only in their parameters, script and harness settings.
  explicit BerRun(const GprsBerParams& p) : MeasRun(p, {{SecAddrGSM900Sig, kGsm900}}, kGsm900, "GPRS Call Setup") {}
};

// The slot levels as sent, slot 0 first, with one decimal. They must match Params, which sets slot
// 3 to -3.0; a change there also touches the report header and the dialog test below.
const char* const kSlots = "0.0,0.0,0.0,-3.0,0.0,0.0,0.0,0.0";

// The three queries that open a run that goes on. The answer "TEST" lets the item continue, the
// input decides the port for the losses ("RF1" gives 1, "RF2" and the unknown "XYZ" give 2), and
// the channel ends up in TchChannel as a whole number.
std::vector<Exchange> Connect(const char* input, const char* channel) {
  return {Tester("3;SENS:SIGN:PDAT:STAT?", "TEST"), Tester("3;INP:STAT?", input),
          Tester("3;PROC:SIGN:PDAT:MSL:CHAN?", channel)};
}
// The port stands in the command header itself, so the input answer given to Connect and the port
// given here must agree. The values are those of Params, so these lines do not fit a run that
// takes its losses from a phone table.
std::vector<Exchange> Losses(int port) {
  const std::string n = std::to_string(port);
  return {Tester("3;SENS:CORR:LOSS:INP" + n + " 1.5"), Tester("3;SENS:CORR:LOSS:OUTP" + n + " 2.5")};
}
// Confidence replaces the single report command with six commands; the four that follow are common
// to both. C998, C500 and P20 belong to the list indexes 1, 3 and 2 that BerModeResults sets; a
// block with its default indexes sends C980, C980 and OFF instead. The limit 0.2 is the BER upper
// limit, which doubles as the confidence limit.
std::vector<Exchange> BerSetUp(bool confidence) {
  std::vector<Exchange> s;
  if (confidence) {
    s = {Tester("3;CONF:RXQ:BER1:CONT:REP CLEV,NONE"), Tester("3;CONF:RXQ:CONT:CONF:MTT 0.0"),
         Tester("3;CONF:RXQ:BER1:LIM:CLII 0.2"), Tester("3;CONF:RXQ:CONT:CONF:FAIL C998"),
         Tester("3;CONF:RXQ:CONT:CONF:PASS C500"), Tester("3;CONF:RXQ:CONT:CONF:RWIN P20")};
  } else {
    s = {Tester("3;CONF:RXQ:BER1:CONT:REP NONE,NONE")};
  }
  return s + std::vector<Exchange>{Tester("3;CONF:RXQ:BER1:CONT BDBL,100"),
                                   Tester("3;CONF:RXQ:BER1:CONT:PDAT:TCH:MSL:RLEV -85.0"),
                                   Tester(std::string("3;CONF:RXQ:BER1:CONT:PDAT:TCH:MSL:LEV:IND ") + kSlots),
                                   Tester("3;CONF:RXQ:BER:TSET T1")};
}
// The answer's parts count from 0: part 1 is the BER, 2 the USF BLER, 3 the DBLER, 4 the CRC and 6
// the confidence word. In "0,0.1,0.1,0.1,0,x,EPAS" the x fills part 5, which no expected result
// depends on.
std::vector<Exchange> BerMeasure(const std::string& answer) {
  return {Tester("3;INIT:RXQ:BER"), Tester("3;FETC:RXQ:BER?", answer)};
}

// BER mode: each rate judged against its upper limit (at the limit passes), "NAN" invalid, the CRC passed
// when it came and failed when it did not; the confidence word judged when asked for.
// The texts of every result part of the report.
std::vector<std::string> ResultTexts(std::vector<uint8_t> params, std::vector<uint8_t> meas) {
  RecordingCanvas canvas;
  // Part 0 is the header, so the loop starts at 1; part 2 is the last one. Both parts draw on one
  // canvas, and the blocks are taken by value because DisplayResult wants writable pointers.
  for (int part = 1; part <= 2; ++part) Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), part);
  return ReportTexts(canvas.surface.Calls());
}

TEST(GprsBer, BerModeResults) {
  // The value kept for a rate without a number. It is compared with EXPECT_EQ below, so it has to
  // be equal to itself, which a floating point NaN is not.
  constexpr double kNone = kav::kNoNumber;
  // The counts add up over the results of a run. In the row "NAN USF BLER and NAN CRC", BER and
  // DBLER pass (2), the missing CRC fails (1) and the USF BLER is invalid (1). The CRC's number
  // itself is not judged: both 3 and 0 pass.
  const struct {
    const char* name;
    bool confidence;
    const char* input;
    int port;
    std::string answer;
    uint8_t berExec, usfExec, crcExec, confExec;
    bool berPassed, dblerPassed, crcPassed, confPassed, early;
    int passed, failed, nan;
    const char* confText;
    double ber, usf, dbler;  // as kept: a rate the tester gave no number for as none
  } cases[] = {
      {"at the limits", false, "RF1", 1, "0,0.2,1.0,10.0,3", 1, 1, 1, 0, true, true, true, false, false, 4, 0, 0, "",
       0.2, 1.0, 10.0},
      {"past the limits on RF2", false, "RF2", 2, "0,0.21,1.01,10.01,0", 1, 1, 1, 0, false, false, true, false, false,
       1, 3, 0, "", 0.21, 1.01, 10.01},
      {"NAN USF BLER and NAN CRC", false, "RF1", 1, "0,0.1,NAN,1.0,NAN", 1, 0xFF, 0, 0, true, true, false, false,
       false, 2, 1, 1, "", 0.1, kNone, 1.0},
      {"texts where BER, USF BLER and CRC belong: invalid, never passed", false, "RF1", 1, "0,ERR,-1e999,1.0,ERR",
       0xFF, 0xFF, 0xFF, 0, false, true, false, false, false, 1, 0, 3, "", kNone, kNone, 1.0},
      // The no-value codes are judged as the numbers they read as: above a limit failed, below it invalid.
      {"codes where the rates belong", false, "RF1", 1, "0,9.91E37,9.9E37,-9.9E37,3", 1, 1, 1, 0, false, false, true,
       false, false, 1, 2, 1, "", kNone, kNone, kNone},
      {"confidence EPAS", true, "RF1", 1, "0,0.1,0.1,0.1,0,x,EPAS", 1, 1, 1, 1, true, true, true, true, true, 5, 0, 0,
       "EPAS", 0.1, 0.1, 0.1},
      {"confidence EFA", true, "XYZ", 2, "0,0.1,0.1,0.1,0,x,EFA", 1, 1, 1, 1, true, true, true, false, true, 4, 1, 0,
       "EFA", 0.1, 0.1, 0.1},
      {"confidence FAILED is no word: invalid, counted nowhere", true, "RF1", 1, "0,0.1,0.1,0.1,0,x,FAILED", 1, 1, 1,
       0xFF, true, true, true, false, false, 4, 0, 0, "FAIL", 0.1, 0.1, 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GprsBerParams p = Params(0, c.confidence);
    // These indexes are set in every row, but only the rows with confidence send them; without it
    // the script has no command that carries them.
    p.ConfidenceFailed = 1;
    p.ConfidencePassed = 3;
    p.ResultWindow = 2;
    BerRun r(p);
    r.h.Expect(Connect(c.input, "62.7") + Losses(c.port) + BerSetUp(c.confidence) + BerMeasure(c.answer));
    // The error text is only built when the check fails, so front() is not called on an empty list
    // after a good run.
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    const GprsBerMeas m = r.M();
    // The tester named channel 62.7, which is cut to 62 and not rounded to 63.
    EXPECT_EQ(r.P().TchChannel, 62u);
    // The port counts from 1 and the stored connector from 0, so "RF2" and the unknown "XYZ" both
    // end as connector 1.
    EXPECT_EQ(r.P().Connector, c.port - 1);
    EXPECT_EQ(m.BerExecuted, c.berExec);
    EXPECT_EQ(m.UsfBlerExecuted, c.usfExec);
    EXPECT_EQ(m.CrcExecuted, c.crcExec);
    EXPECT_EQ(m.ConfidenceExecuted, c.confExec);
    EXPECT_EQ(m.BerPassed != 0, c.berPassed);
    EXPECT_EQ(m.DblerPassed != 0, c.dblerPassed);
    EXPECT_EQ(m.CrcPassed != 0, c.crcPassed);
    EXPECT_EQ(m.ConfidencePassedFlag != 0, c.confPassed);
    EXPECT_EQ(m.ConfidenceEarly != 0, c.early);
    // The word is judged whole but stored cut to four characters: "FAILED" is kept as "FAIL" with
    // its Executed byte at 0xFF, while "EFA" fits and counts as a failed verdict.
    EXPECT_EQ(kav::FieldText(m.ConfidenceText), c.confText);
    EXPECT_EQ(m.BlerExecuted, 0);
    EXPECT_EQ(r.h.Link().PassedCount, c.passed);
    EXPECT_EQ(r.h.Link().FailedCount, c.failed);
    EXPECT_EQ(r.h.Link().NanCount, c.nan);
    // All eight steps run whatever the verdicts are; a failed or invalid result does not end the
    // item early.
    EXPECT_EQ(StepNumbers(r.h, r.item), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(r.h.Dialogs().Log().empty());
    EXPECT_EQ(m.Ber, c.ber);
    EXPECT_EQ(m.UsfBler, c.usf);
    EXPECT_EQ(m.Dbler, c.dbler);
    const std::vector<std::string> texts = ResultTexts(r.h.Params(r.item), r.h.Meas(r.item));
    // An invalid CRC or confidence verdict shows as none too.
    const long none = (c.ber == kNone) + (c.usf == kNone) + (c.dbler == kNone) +
                      (m.CrcExecuted == kav::kExecutedInvalid) + (m.ConfidenceExecuted == kav::kExecutedInvalid);
    // Showing and counting differ for the no-value codes. In the row "codes where the rates
    // belong" all three rates are kept as none and print NAN, although two of them were counted as
    // failed and only one as invalid. A CRC answered with NAN has Executed 0 and adds no NAN text.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "NAN"), none) << ::testing::PrintToString(texts);
    for (const std::string& t : texts) {
      // 9.91E37 written without an exponent starts with 99100, and -1e999 is beyond the range of a
      // double and could print as inf. Neither may reach the report.
      EXPECT_EQ(t.find("99100"), std::string::npos) << t;
      EXPECT_EQ(t.find("inf"), std::string::npos) << t;
    }
  }
}

// BLER mode: step 4 sends only the losses; the BLER is judged against its own limit.
TEST(GprsBer, BlerModeResults) {
  constexpr double kNone = kav::kNoNumber;
  // The channel column also covers the conversion: "NAN" as channel is stored as 0 and the run
  // still goes on. The answer "0,10.5,7" has a part more than needed, which changes nothing.
  const struct {
    const char* name;
    const char* channel;
    std::string answer;
    uint32_t tch;
    uint8_t executed;
    bool passed;
    int passedCount, failedCount, nanCount;
    double kept;  // a BLER the tester gave no number for as none
  } cases[] = {
      {"at the limit", "62", "0,10.0", 62, 1, true, 1, 0, 0, 10.0},
      {"past it", "NAN", "0,10.5,7", 0, 1, false, 0, 1, 0, 10.5},
      {"NAN", "1", "0,NAN", 1, 0xFF, false, 0, 0, 1, kNone},
      {"a text is invalid, never passed", "62", "0,ERR", 62, 0xFF, false, 0, 0, 1, kNone},
      {"below zero only the upper limit applies", "62", "0,-10.5", 62, 1, true, 1, 0, 0, -10.5},
      {"-1e999 would pass: invalid", "62", "0,-1e999", 62, 0xFF, false, 0, 0, 1, kNone},
      {"a no-value code fails as its number", "62", "0,9.91E37", 62, 1, false, 0, 1, 0, kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The confidence flag is set on purpose of the check that BLER mode ignores it: the script
    // below holds no confidence command, and one sent would not match.
    BerRun r(Params(1, true));
    r.h.Expect(Connect("RF1", c.channel) + Losses(1) +
               std::vector<Exchange>{Tester("3;CONF:RXQ:BLER:CONT:REP SING,NONE,NONE"),
                                     Tester("3;CONF:RXQ:BLER:CONT:RLBC 2000"),
                                     Tester("3;CONF:RXQ:BLER:CONT:PDAT:TCH:MSL:RLEV -85.0"),
                                     Tester(std::string("3;CONF:RXQ:BLER:CONT:PDAT:TCH:MSL:LEV:IND ") + kSlots),
                                     Tester("3;INIT:RXQ:BLER"), Tester("3;FETC:RXQ:BLER?", c.answer)});
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.P().TchChannel, c.tch);
    EXPECT_EQ(r.M().BlerExecuted, c.executed);
    EXPECT_EQ(r.M().BlerPassed != 0, c.passed);
    EXPECT_EQ(r.M().BerExecuted, 0);
    EXPECT_EQ(r.h.Link().PassedCount, c.passedCount);
    EXPECT_EQ(r.h.Link().FailedCount, c.failedCount);
    EXPECT_EQ(r.h.Link().NanCount, c.nanCount);
    EXPECT_EQ(StepNumbers(r.h, r.item).back(), 7);
    EXPECT_EQ(r.M().Bler, c.kept);
    const std::vector<std::string> texts = ResultTexts(r.h.Params(r.item), r.h.Meas(r.item));
    // In BLER mode only the BLER is shown, so the report holds one NAN at most.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "NAN"), c.kept == kNone ? 1 : 0)
        << ::testing::PrintToString(texts);
    for (const std::string& t : texts) EXPECT_EQ(t.find("99100"), std::string::npos) << t;
  }
}

// With a phone table the losses come from it, looked up by the channel the tester named.
TEST(GprsBer, LossesFromThePhoneTable) {
  BerRun r(Params(1));
  // Must be set before the run, since the losses are chosen while the item runs. The table gives
  // 0.0 both ways here, so Losses with its 1.5 and 2.5 cannot be used for the script.
  r.h.SetAttenuationMode(1);
  r.h.Expect(Connect("RF1", "62") + std::vector<Exchange>{Tester("3;SENS:CORR:LOSS:INP1 0.0"),
                                                           Tester("3;SENS:CORR:LOSS:OUTP1 0.0")} +
             std::vector<Exchange>{Tester("3;CONF:RXQ:BLER:CONT:REP SING,NONE,NONE"),
                                   Tester("3;CONF:RXQ:BLER:CONT:RLBC 2000"),
                                   Tester("3;CONF:RXQ:BLER:CONT:PDAT:TCH:MSL:RLEV -85.0"),
                                   Tester(std::string("3;CONF:RXQ:BLER:CONT:PDAT:TCH:MSL:LEV:IND ") + kSlots),
                                   Tester("3;INIT:RXQ:BLER"), Tester("3;FETC:RXQ:BLER?", "0,1.0")});
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  // The loss looked up replaces the 1.5 from Params in the run's own parameter block, so later
  // readers of the block see the value that was sent.
  EXPECT_EQ(r.P().AttenuationIn, 0.0);
}

// Answers shorter than the parts the mode reads stop the item with the message and judge nothing.
TEST(GprsBer, ShortAnswersStopTheItem) {
  // Each answer stays below what its mode reads: BER mode needs five parts, seven with confidence,
  // and BLER mode two. The six-part row holds good rates and a CRC, yet nothing is judged, so the
  // length has to be checked before the first result is.
  const struct {
    const char* name;
    int32_t mode;
    bool confidence;
    std::string answer;
  } cases[] = {
      {"BER mode, four parts", 0, false, "0,0.1,0.1,0.1"},
      {"BER mode with confidence, six parts", 0, true, "0,0.1,0.1,0.1,0,x"},
      {"BER mode, no answer", 0, false, ""},
      {"BLER mode, one part", 1, false, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BerRun r(Params(c.mode, c.confidence));
    std::vector<Exchange> script = Connect("RF1", "62") + Losses(1);
    if (c.mode == 0) {
      script = script + BerSetUp(false) + BerMeasure(c.answer);
      // This row builds its script anew, because its block keeps the default list indexes and
      // BerSetUp(true) carries the words for other ones.
      if (c.confidence) {
        script = Connect("RF1", "62") + Losses(1) +
                 std::vector<Exchange>{Tester("3;CONF:RXQ:BER1:CONT:REP CLEV,NONE"),
                                       Tester("3;CONF:RXQ:CONT:CONF:MTT 0.0"), Tester("3;CONF:RXQ:BER1:LIM:CLII 0.2"),
                                       Tester("3;CONF:RXQ:CONT:CONF:FAIL C980"),
                                       Tester("3;CONF:RXQ:CONT:CONF:PASS C980"),
                                       Tester("3;CONF:RXQ:CONT:CONF:RWIN OFF")};
        // The first command of the set-up without confidence is "CONT:REP NONE,NONE", which the
        // confidence commands replace; begin() + 1 drops it and keeps the four common ones. A
        // change to the order in BerSetUp would break this.
        const std::vector<Exchange> tail = BerSetUp(false);
        script = script + std::vector<Exchange>(tail.begin() + 1, tail.end()) + BerMeasure(c.answer);
      }
    } else {
      script = script + std::vector<Exchange>{Tester("3;CONF:RXQ:BLER:CONT:REP SING,NONE,NONE"),
                                              Tester("3;CONF:RXQ:BLER:CONT:RLBC 2000"),
                                              Tester("3;CONF:RXQ:BLER:CONT:PDAT:TCH:MSL:RLEV -85.0"),
                                              Tester(std::string("3;CONF:RXQ:BLER:CONT:PDAT:TCH:MSL:LEV:IND ") + kSlots),
                                              Tester("3;INIT:RXQ:BLER"), Tester("3;FETC:RXQ:BLER?", c.answer)};
    }
    r.h.Expect(script);
    // Stopping with a message is a regular end for the harness, so Run still succeeds; the stop
    // shows in the dialog log and in the step result.
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    ASSERT_EQ(r.h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(r.h.Dialogs().Log()[0].text, kTooFew);
    EXPECT_EQ(LastStepOf(r.h, "GPRS BER/DBLER Test").stepResult, StepToTestEnd);
    // The bytes are unsigned and are added as int, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(r.M().BerExecuted + r.M().CrcExecuted + r.M().BlerExecuted, 0);
    EXPECT_EQ(r.h.Link().PassedCount + r.h.Link().FailedCount + r.h.Link().NanCount, 0);
  }
}

TEST(GprsBer, StopsWithoutAPacketDataTestMode) {
  BerRun r(Params());
  // The only exchange scripted: with any answer that stops the item here, neither the input nor
  // the channel is asked for, and the measurement block stays all zero.
  r.h.Expect({Tester("3;SENS:SIGN:PDAT:STAT?", "CEST")});
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  ASSERT_EQ(r.h.Dialogs().Log().size(), 1u);
  EXPECT_EQ(r.h.Dialogs().Log()[0].text, "The Dorn must be in call state to perform this testitem !");
  EXPECT_EQ(r.h.Meas(r.item), std::vector<uint8_t>(112, 0));
}

// Demo needs no script. It fills and passes all six results whatever the mode, and the confidence
// too, although the flag is off in these parameters.
TEST(GprsBer, DemoPassesSixResultsInEitherMode) {
  for (int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    BerRun r(Params(mode, false));
    r.h.SetDemo(true);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.h.Link().PassedCount, 6);
    EXPECT_EQ(r.P().Connector, 1);
    const GprsBerMeas m = r.M();
    EXPECT_LE(m.Ber, 0.2);
    EXPECT_LE(m.Bler, 10.0);
    EXPECT_EQ(kav::FieldText(m.ConfidenceText), "EPAS");
    EXPECT_EQ(m.ConfidenceExecuted, 1);
  }
}

// ---------------------------------------------------------------- report

TEST(GprsBer, ReportLinesPerMode) {
  const struct {
    const char* name;
    int language;
    int32_t mode;
    bool confidence, early;
    std::vector<std::string> expected;  // test names and conditions, in order
  } cases[] = {
      {"BER mode", kav::LangEnglish, 0, false, false,
       {"BER:", "100 Frames", "0.20 %", "USFBLER:", "100 Frames", "1.00 %", "DBLER:", "100 Frames", "10.00 %", "CRC:",
        "100 Frames"}},
      {"BER mode, early confidence", kav::LangEnglish, 0, true, true,
       {"BER:", "100 Frames", "0.20 %", "USFBLER:", "100 Frames", "1.00 %", "DBLER:", "100 Frames", "10.00 %", "CRC:",
        "100 Frames", "Confidence:", "for limit 0.20 : Early"}},
      {"BER mode, late confidence keeps the frames", kav::LangEnglish, 0, true, false,
       {"BER:", "100 Frames", "0.20 %", "USFBLER:", "100 Frames", "1.00 %", "DBLER:", "100 Frames", "10.00 %", "CRC:",
        "100 Frames", "Confidence:", "100 Frames"}},
      {"BLER mode", kav::LangEnglish, 1, true, true, {"BLER:", "2000 Blocks", "10.00 %"}},
      {"German, early", kav::LangGerman, 0, true, true,
       {"BER:", "100 Rahmen", "0.20 %", "USFBLER:", "100 Rahmen", "1.00 %", "DBLER:", "100 Rahmen", "10.00 %", "CRC:",
        "100 Rahmen", "Confidence:", "f\xFCr Grenze 0.20 : Early"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedLanguage language(c.language);
    std::vector<uint8_t> params = BytesOf(Params(c.mode, c.confidence));
    GprsBerMeas m{};
    // Only the early flag is set, and the Executed bytes stay 0. The early flag alone decides
    // whether the confidence line names the limit or the number of frames.
    m.ConfidenceEarly = c.early;
    std::vector<uint8_t> meas = BytesOf(m);
    RecordingCanvas canvas;
    // DisplayResult returns false while more parts follow and true with the last one, so parts 0
    // and 1 give false and part 2 gives true.
    EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
    const auto header = ReportTexts(canvas.surface.Calls());
    ASSERT_FALSE(header.empty());
    EXPECT_EQ(header[0], c.language == kav::LangEnglish
                             ? "BS Reference Level (dBm): -85.0, Slots (0...7, dB) 0.0/0.0/0.0/-3.0/0.0/0.0/0.0/0.0, "
                               "Attenuation In/Out (dB): 1.5/2.5"
                             : "BS Referenz Pegel (dBm): -85.0, Zeitschlitze (0...7, dB) "
                               "0.0/0.0/0.0/-3.0/0.0/0.0/0.0/0.0, D\xE4mpfungen Ein/Aus (dB): 1.5/2.5");
    RecordingCanvas body;
    EXPECT_FALSE(Item().Item()->DisplayResult(&body.link, params.data(), meas.data(), 1));
    EXPECT_TRUE(Item().Item()->DisplayResult(&body.link, params.data(), meas.data(), 2));
    std::vector<std::string> texts;
    // Results with Executed 0 print "not performed" in the report's language. Dropping those and
    // the empty texts leaves the names and conditions that the table lists.
    for (const auto& t : ReportTexts(body.surface.Calls()))
      if (!t.empty() && t != "not performed" && t != "nicht durchgef\xFChrt") texts.push_back(t);
    EXPECT_EQ(texts, c.expected);
  }
}

// A result is shown in the colour of its own verdict byte: green passed, red failed.
TEST(GprsBer, ReportShowsEachResultWithItsOwnVerdict) {
  const struct {
    const char* name;
    int32_t mode;
    uint8_t passed;
    const char* value;  // the value's text in the report
    const char* colour;
  } cases[] = {
      {"BLER passed", 1, 1, "5.00 %", "008000"},
      {"BLER failed", 1, 0, "5.00 %", "000080"},
      {"BER passed", 0, 1, "0.12 %", "008000"},
      {"BER failed", 0, 0, "0.12 %", "000080"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = BytesOf(Params(c.mode));
    GprsBerMeas m{};
    // Both results are filled in every row, and the mode alone decides which one is shown. 0.125
    // lies exactly between two steps of two decimals and goes to the even one, so the report reads
    // "0.12 %" and not "0.13 %".
    m.Bler = 5.0, m.BlerPassed = c.passed, m.BlerExecuted = 1;
    m.Ber = 0.125, m.BerPassed = c.passed, m.BerExecuted = 1;
    std::vector<uint8_t> meas = BytesOf(m);
    RecordingCanvas body;
    EXPECT_FALSE(Item().Item()->DisplayResult(&body.link, params.data(), meas.data(), 1));
    EXPECT_TRUE(Item().Item()->DisplayResult(&body.link, params.data(), meas.data(), 2));
    // The colour is written blue, green, red, so 000080 is a red. The leading space and the quotes
    // make the match cover the whole colour and the whole text, not just the end of a longer one.
    const std::string ending = std::string(" ") + c.colour + " \"" + c.value + "\"";
    const auto texts = body.surface.CallsStartingWith("text ");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
      // The length is compared first because the sizes are unsigned: for a shorter text the
      // subtraction would wrap to a huge position and compare would throw.
      return t.size() >= ending.size() && t.compare(t.size() - ending.size(), ending.size(), ending) == 0;
    })) << ::testing::PrintToString(texts);
  }
}

// ---------------------------------------------------------------- dialog

// A description longer than its field is stored cut to it, not refused.
TEST(GprsBer, DialogCutsALongDescription) {
  ExpectLongDescriptionsStoredCut(Item().DefaultParams(), offsetof(GprsBerParams, Description), sizeof(GprsBerParams{}.Description));
}

TEST(GprsBer, DialogEditsTheBlockAndCancelLeavesEveryByte) {
  ScopedDialogs host;
  GprsBerParams p = Params();
  p.ConfidencePassed = 6;  // a file's index no entry stands for
  std::vector<uint8_t> block = BytesOf(p);
  // The queued function plays the user when ConfigureTest opens the dialog, so it must be queued
  // before that call. Its first checks see the block as loaded; index 6 shows as no selection
  // (-1).
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.GetSelection(10038), 0);
    EXPECT_EQ(s.GetSelection(7001), 0);
    EXPECT_EQ(s.GetSelection(7002), -1);
    EXPECT_EQ(s.GetText(7003), "OFF");
    EXPECT_FALSE(s.IsEnabled(9036));
    EXPECT_EQ(s.GetText(9036), "1.5");
    EXPECT_EQ(s.GetText(9027), "-3");
    // The edits reach the block as follows: 10038 is the mode, 7003 the result window, 13000 the
    // confidence flag, 9035 the block rate, 9031 the level of slot 7 and 9019 the description. The
    // 200 characters fit the 256 bytes and are stored whole.
    s.Select(10038, 1);
    s.Select(7003, 3);
    s.SetCheck(13000, true);
    s.SetText(9035, "500");
    s.SetText(9031, "-1.5");
    s.SetText(9019, std::string(200, 'g'));
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(block.data());
  GprsBerParams q = BlockAs<GprsBerParams>(block);
  EXPECT_EQ(q.BerMode, 1);
  EXPECT_EQ(q.ResultWindow, 3);
  EXPECT_EQ(q.Confidence, 1);
  EXPECT_EQ(q.BlockRate, 500);
  EXPECT_EQ(q.SlotLevel[7], -1.5);
  EXPECT_EQ(q.BadDut, 1.5);
  EXPECT_EQ(kav::FieldText(q.Description), std::string(200, 'g'));

  // Taken after the first dialog was confirmed, so the second one starts from the edited block.
  // Its changes differ from what is stored, which makes a Cancel that writes anything back
  // visible.
  const std::vector<uint8_t> before = block;
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    s.Select(10038, 0);
    s.SetCheck(13000, false);
    s.SetText(9022, "-60");
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  Item().Item()->ConfigureTest(block.data());
  EXPECT_EQ(block, before);
}

TEST(GprsBer, DialogAttenuationEditsFollowThePhoneTable) {
  ExpectAttenuationEditsFollowThePhoneTable(BytesOf(Params()), [](kav::dlg::DialogSession& s) { s.Click(kav::IDCANCEL); });
}

TEST(GprsBer, DialogTextsInBothLanguages) {
  const struct {
    int language;
    const char *caption, *confidence, *slot, *cancel;
  } cases[] = {
      {kav::LangEnglish, "GPRS BER Configuration", "Enable Confidence BER", "Slot 7 (dB):", "Cancel"},
      {kav::LangGerman, "GPRS BER Konfiguration", "aktiviere Confidence BER", "Zeitschlitz 7 (dB):", "Abbrechen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    const ScopedLanguage language(c.language);
    std::vector<uint8_t> block = BytesOf(Params());
    LookAtDialog(block, [&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), c.caption);
      const std::vector<std::string> captions = ControlCaptions(s);
      EXPECT_TRUE(Contains(captions, c.slot));
      EXPECT_EQ(s.GetText(13000), c.confidence);
      EXPECT_EQ(s.GetText(kav::IDCANCEL), c.cancel);
      // The entry keeps its decimal point in German too, so one expected text serves both
      // languages.
      EXPECT_EQ(s.GetText(7001), "99.80 %");
    });
  }
}

}  // namespace
