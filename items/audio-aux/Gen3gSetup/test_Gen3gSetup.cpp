// "Ordal 3G Settings" through the item harness: the generator's commands per step, skips, refused patterns, read-back rates, report and dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/Rx3gTest.h"
#include "Gen3gSetupBlocks.h"
#include "kav/ItemSteps.h"

namespace {

using namespace kav::test;
using namespace kav::test::rx3g;
using gen3gsetup::SetupMeas;
using gen3gsetup::SetupParams;

// Runs the generator setup item against scripted instruments and checks what it sends, stores,
// reports and shows in its dialog. The tests start from the item's default parameter block, change
// a few fields and hand the block on as raw bytes. The sequence tests run these bytes through a
// harness that plays back a list of exchanges, and the same list then serves as the expected
// command order. The dialog tests drive a session by control number and compare the block that
// comes back. Tests that switch the language set it back to English before they end.
SetupParams Defaults() { return DefaultsAs<SetupParams>(Item()); }
// Clears the whole field first, so the bytes behind a short text are zero and two blocks can be
// compared byte for byte. The copy is cut at the field size, and a text that fills the field
// leaves no terminator, which is what the case with 25 zeros is after.
void Pattern(SetupParams& p, const std::string& text) {
  std::memset(p.TpcPattern, 0, sizeof p.TpcPattern);
  std::memcpy(p.TpcPattern, text.data(), std::min(text.size(), sizeof p.TpcPattern));
}

// Turns a list of commands into exchanges that name no answer. The lists are joined with + in the
// order the generator must see them, so moving a command between two lists changes the expected
// sequence.
std::vector<Exchange> Gens(std::initializer_list<const char*> commands) {
  std::vector<Exchange> s;
  for (const char* c : commands) s.push_back(Gen(c));
  return s;
}
// Sent whenever the modulation or the enhanced settings are to be sent. The cases that skip both,
// or that are refused for their pattern, expect none of it.
const std::vector<Exchange> kLink = Gens({"W3GP:LINK REV", "W3GP:PPAR:SCCP:SRAT D15K", "W3GP:MST1:SCOD #H0",
                                          "W3GP:MST1:DPCC:TFCI 3", "W3GP:MST1:DPCC:TFCI:STAT ON"});
// The tail of each setup that sent kLink. The *OPC? query answers 1 once the pending operations
// are finished, so the rates are read back after the outputs are really on.
const std::vector<Exchange> kSwitchOn = {Gen("W3GP:MST1:STAT ON;*OPC?", "1"), Gen("W3GP:STAT ON;*OPC?", "1"),
                                         Gen("OUTP ON;*OPC?", "1"), Gen("*OPC?", "1")};

// Pins the stored form of both blocks: their sizes in bytes and the order of their keys. A changed
// size or key would put the item at odds with blocks already stored.
TEST(Gen3gSetup, SizesDefaultsAndKeysInOrder) {
  EXPECT_EQ(Item().Name(), "Ordal 3G Settings");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 120);
  std::vector<uint8_t> bytes = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetMeasDataSize(bytes.data()), 64);
  EXPECT_EQ(Item().Item()->GetDescription(bytes.data()), nullptr);
  // Saves the default block as the item would and keeps both the order of the tags and the values
  // by key.
  const StoredValues saved = SavedParams(Item(), bytes);
  EXPECT_EQ(saved.tags, (std::vector<std::string>{
                            "Misuse_TPC_for_Output_Power_Control", "Skip_Enhanced_Settings", "Skip_Frequency_Settings",
                            "Skip_Level_Settings", "Skip_Modulation_Settings", "DPDCH_Data_Type", "DTCH_Data_Type",
                            "DCCH_Data_Type", "With_Channel_Coding", "DPDCH_Sequence_Length", "RF_Frequency",
                            "RF_Level", "Sequence_Length", "TPC_Power_Step", "Filter_Type", "TPC_Pattern",
                            "Inserted_Nominal_Bit_Errors", "Inserted_Nominal_Block_Errors", "Symbol_Rate_Type",
                            "Trigger_Source_Type"}));
  // Ten of the twenty keys are checked by value. The lookup takes the key with spaces, while the
  // tags above carry underscores.
  const std::pair<const char*, const char*> defaults[] = {
      {"Skip Enhanced Settings", "1"}, {"Skip Modulation Settings", "0"}, {"DPDCH Data Type", "5"},
      {"DPDCH Sequence Length", "100"}, {"RF Frequency", "1950.000000"}, {"Sequence Length", "4"},
      {"Filter Type", "1"}, {"TPC Pattern", "0"}, {"Symbol Rate Type", "6"}, {"Trigger Source Type", "1"}};
  for (const auto& [key, value] : defaults) EXPECT_EQ(saved[key], value) << key;
  // Each rate is followed by its measured flag, and the DTCH comes before the DCCH. The report
  // prints the two channels the other way round.
  EXPECT_EQ(SavedMeas(Item(), bytes, BytesOf(SetupMeas{})).tags,
            (std::vector<std::string>{"DTCH_Bit_Error", "DTCH_Bit_Error_Measured", "DTCH_Block_Error",
                                      "DTCH_Block_Error_Measured", "DCCH_Bit_Error", "DCCH_Bit_Error_Measured",
                                      "DCCH_Block_Error", "DCCH_Block_Error_Measured"}));
  // A stored pattern longer than the field is read up to 24 characters.
  SetParams(Item(), bytes, {{"TPC Pattern", std::string(30, '1')}});
  // Building a string from the array also checks the terminator: without one the text would run on
  // past the field and the comparison with 24 ones would fail.
  EXPECT_EQ(std::string(BlockAs<SetupParams>(bytes).TpcPattern), std::string(24, '1'));
}

// One run of the item: how its parameters differ from the defaults, and what the run must send,
// show and store.
struct RunCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything and work on the
  // given block alone.
  void (*adjust)(SetupParams&);
  // Serves twice: the harness answers from it, and its commands are compared with those the item
  // sent.
  std::vector<Exchange> script;
  // The number of the step in which the item finished: 0 after a refused pattern, 1 when the
  // modulation and enhanced settings are both skipped, and 11 for a full run.
  int lastStep;
  // The dialog texts the operator must see, in order. An empty list means that no dialog may
  // appear.
  std::vector<std::string> messages;
  SetupMeas meas;
};

// Expected rates in percent with all four flags set. The flag says that the rate was asked for,
// not that a number came back: a rate of kNoNumber has its flag set as well.
SetupMeas Rates(double dtchBit, double dtchBlock, double dcchBit, double dcchBlock) {
  SetupMeas m{};
  m.DtchBitError = dtchBit, m.DtchBitErrorMeasured = 1, m.DtchBlockError = dtchBlock, m.DtchBlockErrorMeasured = 1;
  m.DcchBitError = dcchBit, m.DcchBitErrorMeasured = 1, m.DcchBlockError = dcchBlock, m.DcchBlockErrorMeasured = 1;
  return m;
}

// Compared character for character with the dialog, so a change of the item's wording has to be
// repeated here.
const char* const kBadPattern =
    "The TPC pattern must hold 1 to 24 characters, each 0 or 1. The generator settings were not sent.";

// Runs each case in a sequence of its own, with a marker item behind the tested one, and compares
// commands, steps, dialogs, counters and stored rates.
TEST(Gen3gSetup, SetsUpTheGeneratorStepByStep) {
  // Skips take out whole groups of commands. A pattern is judged only if it is to be sent: the
  // case that skips the modulation alone carries the pattern "2" and still runs to step 11 without
  // a dialog, while "10%s1" with the modulation active stops the setup at step 0.
  const RunCase cases[] = {
      {"Defaults", [](SetupParams&) {},
       Gens({"POW 0.0", "FREQ:CW 1950.0 MHz"}) + kLink +
           Gens({"W3GP:SLEN 4", "W3GP:FILT:MODE LEVM", "W3GP:MST1:TPC:PATT #B0,1", "W3GP:MST1:TPC:DATA PATT",
                 "W3GP:MST1:DPCC:TPC:MIS OFF", "W3GP:MST1:DPCC:TPC:PST 0.0", "W3GP:MST1:DPDC:ORAT D960K",
                 "W3GP:TRIG:SOUR INT", "W3GP:TRIG:OUTP CSP", "W3GP:MST:ENH:STAT OFF"}) +
           kSwitchOn,
       11, {}, SetupMeas{}},
      {"CodedChannelWithErrorsReadsTheRatesBack",
       [](SetupParams& p) {
         // With channel coding the DTCH and DCCH data types are sent, and neither the symbol rate
         // nor the DPDCH data command appears. PN9 and PN16 differ so that a mix-up of the two
         // channels would show.
         p.SkipEnhanced = 0, p.WithChannelCoding = 1, p.DtchDataType = gen3gsetup::kPn9;
         // The block holds percent and the generator takes fractions: 0.5 goes out as 0.005000 and
         // 1.0 as 0.010000. The way back is the reverse, so the answer 0.012 is stored as 1.2.
         p.DcchDataType = gen3gsetup::kPn16, p.InsertedBitErrors = 0.5, p.InsertedBlockErrors = 1.0;
         // The external trigger brings its sequence, delay, slope and threshold commands with it.
         // The low ACP filter is sent twice here, once with the modulation and once with the
         // enhanced settings, which select LACP whatever the filter type says.
         p.TriggerSourceType = gen3gsetup::kExternal, p.FilterType = gen3gsetup::kLowAcp, p.MisuseTpc = 1;
         // The level is sent with one decimal. -60.25 lies exactly between two values and comes
         // out as -60.2.
         p.TpcPowerStep = -2.5, p.RfLevel = -60.25, p.RfFrequency = 1922.4, p.DpdchSequenceLength = 2;
         // The generator gets the pattern's bits and their count, here ten. Of the answer "0.25,1"
         // further down only the first part counts, which gives 25 percent, and "NAN" gives no
         // number.
         Pattern(p, "1111100000");
       },
       Gens({"POW -60.2", "FREQ:CW 1922.4 MHz"}) + kLink +
           Gens({"W3GP:SLEN 4", "W3GP:FILT:MODE LACP", "W3GP:MST1:TPC:PATT #B1111100000,10",
                 "W3GP:MST1:TPC:DATA PATT", "W3GP:MST1:DPCC:TPC:MIS ON", "W3GP:MST1:DPCC:TPC:PST -2.5",
                 "W3GP:TRIG:SOUR EXT", "W3GP:SEQ AAUT", "W3GP:TRIG:DEL 0", "DM:TRIG:SLOP NEG", "DM:THR 1.5V",
                 "W3GP:FILT:MODE LACP", "W3GP:MST:ENH:CCOD:STAT ON", "W3GP:MST:ENH:CHAN1:DTCH PN9",
                 "W3GP:MST:ENH:CHAN1:DCCH PN16", "W3GP:MST:ENH:SLEN 2", "W3GP:MST:ENH:DERR:BIT:STAT ON",
                 "W3GP:MST:ENH:DERR:BIT:RATE 0.005000", "W3GP:MST:ENH:DERR:BLOC:RATE 0.010000",
                 "W3GP:MST:ENH:DERR:BLOC:STAT ON", "W3GP:MST:ENH:STAT ON"}) +
           kSwitchOn +
           std::vector<Exchange>{Gen("W3GP:MST:ENH:DERR:BIT:DCCH?", "0.012"), Gen("W3GP:MST:ENH:DERR:BIT:DTCH?", "0.005"),
                                 Gen("W3GP:MST:ENH:DERR:BLOC:DCCH?", "NAN"),
                                 Gen("W3GP:MST:ENH:DERR:BLOC:DTCH?", "0.25,1")},
       11, {}, Rates(0.5, 25.0, 1.2, kav::kNoNumber)},
      {"UncodedChannelWithoutErrorsAndCodesOutsideTheirLists",
       [](SetupParams& p) {
         // A symbol rate or trigger code outside its list sends no command at all, so ORAT and the
         // trigger lines are missing from this script. Skipping the frequency likewise removes its
         // command.
         p.SkipEnhanced = 0, p.SkipFrequency = 1, p.DpdchDataType = gen3gsetup::kAllZero, p.SymbolRateType = 7;
         // 13 is sent as it stands. The empty answer and "x" in this case's script are no numbers
         // and are stored as kNoNumber, whereas "0" and "1" become 0 and 100 percent.
         p.TriggerSourceType = 2, p.SequenceLength = 13;
       },
       Gens({"POW 0.0"}) + kLink +
           Gens({"W3GP:SLEN 13", "W3GP:FILT:MODE LEVM", "W3GP:MST1:TPC:PATT #B0,1", "W3GP:MST1:TPC:DATA PATT",
                 "W3GP:MST1:DPCC:TPC:MIS OFF", "W3GP:MST1:DPCC:TPC:PST 0.0", "W3GP:FILT:MODE LACP",
                 "W3GP:MST:ENH:CCOD:STAT OFF", "W3GP:MST1:DPDC1:DATA ZERO", "W3GP:MST:ENH:SLEN 100",
                 "W3GP:MST:ENH:DERR:BIT:STAT OFF", "W3GP:MST:ENH:DERR:BLOC:STAT OFF", "W3GP:MST:ENH:STAT ON"}) +
           kSwitchOn +
           std::vector<Exchange>{Gen("W3GP:MST:ENH:DERR:BIT:DCCH?", "0"), Gen("W3GP:MST:ENH:DERR:BIT:DTCH?", ""),
                                 Gen("W3GP:MST:ENH:DERR:BLOC:DCCH?", "1"), Gen("W3GP:MST:ENH:DERR:BLOC:DTCH?", "x")},
       11, {}, Rates(kav::kNoNumber, kav::kNoNumber, 0.0, 100.0)},
      {"SkipModulationAndEnhancedEndsAfterTheRf", [](SetupParams& p) { p.SkipModulation = 1; },
       Gens({"POW 0.0", "FREQ:CW 1950.0 MHz"}), 1, {}, SetupMeas{}},
      {"EverythingSkippedSendsNothing",
       [](SetupParams& p) { p.SkipModulation = 1, p.SkipLevel = 1, p.SkipFrequency = 1; }, {}, 1, {}, SetupMeas{}},
      {"SkipModulationAloneKeepsTheEnhancedSteps",
       [](SetupParams& p) { p.SkipModulation = 1, p.SkipLevel = 1, p.SkipEnhanced = 0, p.InsertedBitErrors = 9.99; Pattern(p, "2"); },
       Gens({"FREQ:CW 1950.0 MHz"}) + kLink +
           Gens({"W3GP:FILT:MODE LACP", "W3GP:MST:ENH:CCOD:STAT OFF", "W3GP:MST1:DPDC1:DATA ONE",
                 "W3GP:MST:ENH:SLEN 100", "W3GP:MST:ENH:DERR:BIT:STAT ON", "W3GP:MST:ENH:DERR:BIT:RATE 0.099900",
                 "W3GP:MST:ENH:DERR:BLOC:STAT OFF", "W3GP:MST:ENH:STAT ON"}) +
           kSwitchOn +
           std::vector<Exchange>{Gen("W3GP:MST:ENH:DERR:BIT:DCCH?", "0.001"), Gen("W3GP:MST:ENH:DERR:BIT:DTCH?", "0.002"),
                                 Gen("W3GP:MST:ENH:DERR:BLOC:DCCH?", "0.003"), Gen("W3GP:MST:ENH:DERR:BLOC:DTCH?", "0.004")},
       11, {}, Rates(0.2, 0.4, 0.1, 0.3)},
      {"LongestPatternIsSent", [](SetupParams& p) { p.SkipEnhanced = 1; Pattern(p, std::string(24, '1')); },
       Gens({"POW 0.0", "FREQ:CW 1950.0 MHz"}) + kLink +
           Gens({"W3GP:SLEN 4", "W3GP:FILT:MODE LEVM", "W3GP:MST1:TPC:PATT #B111111111111111111111111,24",
                 "W3GP:MST1:TPC:DATA PATT", "W3GP:MST1:DPCC:TPC:MIS OFF", "W3GP:MST1:DPCC:TPC:PST 0.0",
                 "W3GP:MST1:DPDC:ORAT D960K", "W3GP:TRIG:SOUR INT", "W3GP:TRIG:OUTP CSP", "W3GP:MST:ENH:STAT OFF"}) +
           kSwitchOn,
       11, {}, SetupMeas{}},
      // Patterns the generator cannot take: nothing is sent, the operator is told, the run goes on.
      {"PatternWithOtherCharacters", [](SetupParams& p) { Pattern(p, "10%s1"); }, {}, 0, {kBadPattern}, SetupMeas{}},
      {"EmptyPattern", [](SetupParams& p) { Pattern(p, ""); }, {}, 0, {kBadPattern}, SetupMeas{}},
      {"PatternFillingTheFieldWithoutTerminator", [](SetupParams& p) { Pattern(p, std::string(25, '0')); }, {}, 0,
       {kBadPattern}, SetupMeas{}},
  };
  // The last full case shows how answers map to fields: they are read as DCCH bit, DTCH bit, DCCH
  // block, DTCH block, so 0.001, 0.002, 0.003 and 0.004 land as Rates(0.2, 0.4, 0.1, 0.3).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetupParams p = Defaults();
    c.adjust(p);
    // A new harness for each case, so that dialogs, counters and link state do not carry over.
    SequenceHarness h;
    // Does nothing but show up in the list of items run, which proves that the sequence went on
    // after the tested item.
    Marker end("Test End");
    const int item = h.Add(Item(), BytesOf(p));
    h.Add(&end, nullptr, {});
    h.Expect(c.script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // Compares content and order, so an extra, missing or moved command fails the case.
    EXPECT_EQ(SentCommands(h, Item().Name()), CommandsIn(c.script));
    EXPECT_EQ(h.ItemsRun(), (std::vector<std::string>{Item().Name(), "Test End"})) << "the item never stops the run";
    EXPECT_EQ(StepNumbers(h, item).back(), c.lastStep);
    // No step of this item may report an error, ask for a delay or talk to the tester. The
    // marker's steps are left out by the index.
    for (const auto& s : h.Steps())
      if (s.itemIndex == item) {
        EXPECT_EQ(s.stepResult, 0);
        EXPECT_EQ(s.stepDelay, 0);
        EXPECT_NE(s.channel, Channel::Tester);
      }
    // Just the texts are compared. For the refused patterns this is the single kBadPattern
    // message.
    std::vector<std::string> messages;
    for (const auto& shown : h.Dialogs().Log()) messages.push_back(shown.text);
    EXPECT_EQ(messages, c.messages);
    // The item sets up and reads back but judges nothing, so no counter moves, not even the one
    // for invalid numbers when an answer was NAN.
    EXPECT_EQ(h.Link().PassedCount, 0);
    EXPECT_EQ(h.Link().FailedCount, 0);
    EXPECT_EQ(h.Link().NanCount, 0);
    const auto m = BlockAs<SetupMeas>(h.Meas(item));
    // The tolerance takes up the rounding of the conversion to percent. It also works for
    // kNoNumber, as long as that is a finite value: a real NaN is near nothing, not even itself.
    EXPECT_NEAR(m.DtchBitError, c.meas.DtchBitError, 1e-9);
    EXPECT_NEAR(m.DtchBlockError, c.meas.DtchBlockError, 1e-9);
    EXPECT_NEAR(m.DcchBitError, c.meas.DcchBitError, 1e-9);
    EXPECT_NEAR(m.DcchBlockError, c.meas.DcchBlockError, 1e-9);
    // The flags must match exactly. They stay 0 in the cases that skip the enhanced settings or
    // are refused.
    EXPECT_EQ(m.DtchBitErrorMeasured, c.meas.DtchBitErrorMeasured);
    EXPECT_EQ(m.DtchBlockErrorMeasured, c.meas.DtchBlockErrorMeasured);
    EXPECT_EQ(m.DcchBitErrorMeasured, c.meas.DcchBitErrorMeasured);
    EXPECT_EQ(m.DcchBlockErrorMeasured, c.meas.DcchBlockErrorMeasured);
  }
}

// The item leaves the device unnamed, so its commands reach the port without a name.
TEST(Gen3gSetup, NamesNoDeviceAndSendsNothingToTheTester) {
  // Calls ExecuteTest directly for the steps 0 to 11, without the harness, to look at the link
  // after each single step. The enhanced settings are switched on so that their commands are
  // covered too.
  SetupParams p = Defaults();
  p.SkipEnhanced = 0;
  std::vector<uint8_t> params = BytesOf(p);
  for (int step = 0; step <= 11; ++step) {
    SCOPED_TRACE(step);
    // A new link and port for each step, so the checks below see what this one step queued.
    SubModuleLink link;
    ScopedPort port;
    link.StepNumber = step;
    link.CurrentSecAddress = 5;
    Item().Item()->ExecuteTest(&link, params.data());
    EXPECT_EQ(link.Aux1DeviceName, "");
    EXPECT_TRUE(link.TesterCommands.empty());
    EXPECT_TRUE(link.Aux2Commands.empty());
    // Each step must have something for the generator; an empty one would be a step without a
    // purpose.
    EXPECT_FALSE(link.Aux1Commands.empty());
    // The item must report itself done at step 11 and not earlier, or the remaining commands would
    // be lost.
    EXPECT_EQ(link.ItemDone, step == 11);
  }
}

TEST(Gen3gSetup, ReportShowsTheRfAndTheRatesMeasuredInPairs) {
  SetupParams p = Defaults();
  // Both values are shown with one decimal, so -25.05 reads as -25.1 in the expected line.
  p.RfFrequency = 2112.4, p.RfLevel = -25.05;
  const std::string rf = "Ordal RF Output Frequency 2112.4 MHz, Level -25.1 dBm";
  // Full rates with one flag taken away. A channel's line needs both of its flags, so clearing the
  // block error's flag drops the whole DCCH line although its bit error is there.
  SetupMeas halfDcch = Rates(1.2, 0.5, 3.456, 0.0);
  halfDcch.DcchBlockErrorMeasured = 0;
  // The same for the other channel and the other flag of the pair.
  SetupMeas halfDtch = Rates(1.2, 0.5, 3.456, 0.0);
  halfDtch.DtchBitErrorMeasured = 0;
  const struct {
    const char* name;
    SetupMeas meas;
    std::vector<std::string> lines;
  } cases[] = {
      {"NothingMeasured", SetupMeas{}, {rf}},
      {"AllMeasuredDcchFirst", Rates(1.2, 0.5, 3.456, 0.0),
       {rf, "DCCH Resulting Bit Error 3.46%, Block Error 0.00 % ", "DTCH Resulting Bit Error 1.20%, Block Error 0.50 % "}},
      {"DcchWithoutBlockErrorLeftOut", halfDcch, {rf, "DTCH Resulting Bit Error 1.20%, Block Error 0.50 % "}},
      {"DtchWithoutBitErrorLeftOut", halfDtch, {rf, "DCCH Resulting Bit Error 3.46%, Block Error 0.00 % "}},
      // A rate the generator gave no number for shows as none, never as 0.00 % or a 38-digit number.
      {"AnUnreadRateShowsAsNone", Rates(1.2, kav::kNoNumber, 3.456, 0.0),
       {rf, "DCCH Resulting Bit Error 3.46%, Block Error 0.00 % ", "DTCH Resulting Bit Error 1.20%, Block Error NAN % "}},
  };
  // The whole list of lines is compared, so a line too many fails as well. The RF line comes first
  // in each case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReportOf(BytesOf(p), BytesOf(c.meas)), c.lines);
  }
  // The language is a global setting that outlives the test, hence the switch back to English
  // below.
  kav::SetLanguage(kav::LangGerman);
  EXPECT_EQ(ReportOf(BytesOf(p), BytesOf(SetupMeas{})).at(0), "Ordal HF-Ausgang Frequenz 2112.4 MHz, Pegel -25.1 dBm");
  kav::SetLanguage(kav::LangEnglish);
}

// In demo mode no rates may be made up: the flags stay 0, and the report consists of the RF line
// alone.
TEST(Gen3gSetup, DemoLeavesTheRatesUnmeasured) {
  SetupParams p = Defaults();
  p.SkipEnhanced = 0;
  SequenceHarness h;
  h.SetDemo(true);
  const int item = h.Add(Item(), BytesOf(p));
  ASSERT_TRUE(h.Run());
  const auto m = BlockAs<SetupMeas>(h.Meas(item));
  // The sum covers the four flags in one check, as it is 0 when none of them is set.
  EXPECT_EQ(m.DtchBitErrorMeasured + m.DtchBlockErrorMeasured + m.DcchBitErrorMeasured + m.DcchBlockErrorMeasured, 0);
  EXPECT_EQ(ReportOf(BytesOf(p), h.Meas(item)).size(), 1u);
}

// Control numbers of the item's dialog. The tests find the controls by them, so they have to
// change together with the dialog.
constexpr int kScenario = 7000, kDpdchData = 7001, kRfLevel = 7002, kRfFrequency = 7003, kSequenceLength = 7004,
              kDtchData = 7005, kPattern = 7006, kPowerStep = 7007, kDpdchLength = 7008, kBitErrors = 7009,
              kBlockErrors = 7010, kDcchData = 7011, kTrigger = 7012, kSymbolRate = 7013, kFilter = 6000,
              kMisuse = 11000, kCoding = 11001, kDpdchLabel = 11002, kDtchLabel = 11003, kDcchLabel = 11004,
              kSkipFrequency = 25003, kSkipLevel = 25004, kSkipModulation = 25005, kSkipEnhanced = 25006;

// Walks one session through the skips and the coding. The steps build on each other, since each
// check box stays as the step before left it.
TEST(Gen3gSetup, DialogEnablesAndShowsByTheSkipsAndTheCoding) {
  // The two groups that the skip boxes for modulation and enhanced settings enable and disable as
  // a whole.
  const int modulation[] = {kSequenceLength, kFilter, kPattern, kPowerStep, kMisuse, kSymbolRate, kTrigger};
  const int enhanced[] = {kDpdchData, kDcchData, kDtchData, kDpdchLength, kBitErrors, kBlockErrors, kCoding};
  RunItemDialog(Item().DefaultParams(), [&](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.GetSelection(kScenario), -1) << "the scenario is not stored";
    EXPECT_TRUE(s.IsEnabled(kRfFrequency));
    for (int id : modulation) EXPECT_TRUE(s.IsEnabled(id)) << id;
    for (int id : enhanced) EXPECT_FALSE(s.IsEnabled(id)) << id;
    // Without coding the data type of the DPDCH is shown, with coding those of the DTCH and DCCH.
    // Each label must follow its list.
    EXPECT_TRUE(s.IsVisible(kDpdchData) && s.IsVisible(kDpdchLabel));
    EXPECT_FALSE(s.IsVisible(kDtchData) || s.IsVisible(kDtchLabel) || s.IsVisible(kDcchData) || s.IsVisible(kDcchLabel));
    s.SetCheck(kSkipFrequency, true);
    s.SetCheck(kSkipLevel, true);
    EXPECT_FALSE(s.IsEnabled(kRfFrequency) || s.IsEnabled(kRfLevel));
    // The defaults skip the enhanced settings, so taking the check away is what enables this
    // group.
    s.SetCheck(kSkipEnhanced, false);
    for (int id : enhanced) EXPECT_TRUE(s.IsEnabled(id)) << id;
    // Coding swaps the visible lists and in addition disables the symbol rate, although the
    // modulation group it belongs to is active.
    s.SetCheck(kCoding, true);
    EXPECT_FALSE(s.IsVisible(kDpdchData) || s.IsVisible(kDpdchLabel));
    EXPECT_TRUE(s.IsVisible(kDtchData) && s.IsVisible(kDtchLabel) && s.IsVisible(kDcchData) && s.IsVisible(kDcchLabel));
    EXPECT_FALSE(s.IsEnabled(kSymbolRate)) << "the coded channel sets its own rate";
    EXPECT_TRUE(s.IsEnabled(kTrigger));
    // Checked last, with coding still on: the skip outweighs the other conditions for the whole
    // group.
    s.SetCheck(kSkipModulation, true);
    for (int id : modulation) EXPECT_FALSE(s.IsEnabled(id)) << id;
  });
}

TEST(Gen3gSetup, ScenariosSetTheirFieldsAndKeepTheRest) {
  // Starts from values that are not the defaults, so a scenario that reset a field it should leave
  // alone would be noticed.
  SetupParams start = Defaults();
  start.RfFrequency = 1922.4, start.SequenceLength = 9, start.DpdchDataType = gen3gsetup::kPn15;
  start.SkipEnhanced = 0;
  Pattern(start, "0101");
  // A selection of entries of the scenario list, by index. Each function writes just the fields
  // its scenario sets, and everything else is expected as in the start block.
  const struct {
    const char* name;
    int scenario;
    void (*expect)(SetupParams&);
  } cases[] = {
      {"BerWithoutErrors", 0,
       [](SetupParams& p) {
         p.SkipEnhanced = 0, p.SequenceLength = 4, p.DcchDataType = p.DtchDataType = gen3gsetup::kAllOne;
         p.WithChannelCoding = 1, p.TriggerSourceType = gen3gsetup::kExternal;
         Pattern(p, "0");
       }},
      {"BerWithErrors", 1,
       [](SetupParams& p) {
         p.SequenceLength = 4, p.WithChannelCoding = 1, p.TriggerSourceType = gen3gsetup::kExternal;
         p.InsertedBitErrors = 0.5, p.InsertedBlockErrors = 1.0;
         Pattern(p, "0");
       }},
      {"BerOnZeroPattern", 2,
       [](SetupParams& p) {
         p.SequenceLength = 4, p.DpdchDataType = gen3gsetup::kAllZero, p.SymbolRateType = 1;
         p.TriggerSourceType = gen3gsetup::kExternal;
         Pattern(p, "0");
       }},
      {"PowerDownUpRamp", 4,
       [](SetupParams& p) {
         p.SkipEnhanced = 1, p.MisuseTpc = 1, p.SequenceLength = 4, p.TpcPowerStep = 2.0;
         Pattern(p, "0000011111");
       }},
      {"Acp", 6,
       [](SetupParams& p) {
         p.SkipEnhanced = 1, p.SequenceLength = 1, p.FilterType = gen3gsetup::kLowAcp;
         Pattern(p, "0");
       }},
      {"OnlyRfLevel", 8,
       [](SetupParams& p) { p.SkipFrequency = 1, p.SkipEnhanced = 1, p.SkipModulation = 1; }},
      {"RampDown", 10,
       [](SetupParams& p) {
         // This ramp fills the pattern with 24 zeros, the greatest length, while the down and up
         // ramp above uses five zeros and five ones.
         p.SkipEnhanced = 1, p.MisuseTpc = 1, p.SequenceLength = 1, p.TpcPowerStep = 2.0;
         Pattern(p, std::string(24, '0'));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetupParams want = start;
    c.expect(want);
    const auto after = BlockAs<SetupParams>(RunItemDialog(BytesOf(start), [&](kav::dlg::DialogSession& s) {
      s.Select(kScenario, c.scenario);
      // Checked before OK, so the controls themselves have to follow the selection and not just
      // the stored block.
      EXPECT_EQ(s.GetText(kSequenceLength), std::to_string(want.SequenceLength)) << "the controls show the scenario";
      s.Click(kav::IDOK);
    }));
    // Compares the complete blocks, including the rest of the pattern field behind its text.
    EXPECT_EQ(BytesOf(after), BytesOf(want));
  }
}

// Tries values at and just beyond the limits. A refused text must keep the dialog from being
// accepted.
TEST(Gen3gSetup, DialogRefusesValuesOutsideTheirRanges) {
  const struct {
    const char* name;
    int id;
    const char* text;
    bool accepted;
  } cases[] = {
      {"SequenceLengthLowest", kSequenceLength, "1", true},   {"SequenceLengthOver", kSequenceLength, "14", false},
      {"PowerStepLowest", kPowerStep, "-10", true},           {"PowerStepOver", kPowerStep, "10.1", false},
      {"DpdchLengthUnder", kDpdchLength, "1", false},         {"DpdchLengthHighest", kDpdchLength, "1042", true},
      {"BitErrorsHighest", kBitErrors, "9.99", true},         {"BitErrorsOver", kBitErrors, "10", false},
      {"BlockErrorsOver", kBlockErrors, "99.91", false},      {"PatternOfBits", kPattern, "110011", true},
      {"PatternWithOtherCharacters", kPattern, "1102", false}, {"EmptyPattern", kPattern, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetupParams p = Defaults();
    // The enhanced fields are disabled while they are skipped, and some of the cases edit them.
    p.SkipEnhanced = 0;
    const std::vector<uint8_t> before = BytesOf(p);
    const std::vector<uint8_t> after = RunItemDialog(before, [&](kav::dlg::DialogSession& s) {
      s.SetText(c.id, c.text);
      EXPECT_EQ(s.Ok(), c.accepted);
    });
    // Works in both directions: an accepted text must change the block too, so it has to differ
    // from the default, such as 1 for a sequence length of 4.
    EXPECT_EQ(after != before, c.accepted) << "a refused dialog stores nothing";
  }
}

// Fixes the wording list by list: the DPDCH and DCCH lists are translated, the DTCH list keeps its
// English text.
TEST(Gen3gSetup, DataListsSayAlleInGermanButTheDtchList) {
  kav::SetLanguage(kav::LangGerman);
  SetupParams p = Defaults();
  p.SkipEnhanced = 0, p.DtchDataType = gen3gsetup::kAllZero;
  RunItemDialog(BytesOf(p), [](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.GetText(kDpdchData), "Alle 1");
    EXPECT_EQ(s.GetText(kDcchData), "Alle 1");
    EXPECT_EQ(s.GetText(kDtchData), "All 0");
  });
  kav::SetLanguage(kav::LangEnglish);
}

}  // namespace
