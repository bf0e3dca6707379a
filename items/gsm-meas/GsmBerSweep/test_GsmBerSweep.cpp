// "GSM BER Search" through the item harness: blocks and keys, the group check, the preparation, scripted searches, short and invalid answers, demo, report, dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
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
#include "GsmBerSweepBlocks.h"

namespace {

using namespace kav::test;
using bersweep::BerSweepMeas;
using bersweep::BerSweepParams;


// The item fills this block itself, from its key defaults. Prep and the dialog tests count on
// those values: channel 62, PCL 5 and timeslot 3 are written out in their scripts, so a changed
// default in the item's field table breaks them too.
BerSweepParams Defaults() { return DefaultsAs<BerSweepParams>(Item()); }

// ---------------------------------------------------------------- blocks and keys

TEST(GsmBerSweep, DefaultsAndKeysInOrder) {
  EXPECT_EQ(Item().Name(), "GSM BER Search");
  // The blocks are stored and read back by size, so the item has to report the same 112 and 672
  // bytes that the structs assert.
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 112);
  std::vector<uint8_t> p = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 672);
  const StoredValues stored = SavedParams(Item(), p);
  // Tags follow the rows of the item's field table, with each blank turned into an underscore.
  // Renaming or moving a row changes what is stored, and this list fails.
  EXPECT_EQ(stored.tags, (std::vector<std::string>{"Attenuation_In", "Attenuation_Out", "BER_Type", "Description",
                                                   "Frames", "Actual_Frames", "TCH", "PCL", "Time_Slot",
                                                   "Search_Value", "Current_BS_RF_Level", "Count",
                                                   "Multi_Slot_Support_Active", "Main_Time_Slot"}));
  // Actual Frames is 10 here and not 88 / 8 = 11, because the division belongs to StartSearch,
  // which runs on dialog OK or at step 0 and not when the defaults are filled in.
  EXPECT_EQ(stored.values, (std::vector<std::string>{"0.000000", "0.000000", "0", "Enter your description here", "88",
                                                     "10", "62", "5", "3", "1.000000", "-90.000000", "0", "0", "0"}));
  // The item offers no short description, whatever the block holds.
  EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);
  // A block of zeros is enough, since only the tags and their order are compared.
  const StoredValues meas = SavedMeas(Item(), p, std::vector<uint8_t>(672, 0));
  EXPECT_EQ(meas.tags, (std::vector<std::string>{"BER_Class_II_Values", "BER_Class_Ib", "FER", "CRC", "Search_Executed",
                                                 "Search_Passed"}));
}

// The key list carries the values and flags; the reserved area of a block read back stays as it was.
TEST(GsmBerSweep, MeasurementBlockSurvivesTheKeyList) {
  std::vector<uint8_t> params = Item().DefaultParams();
  BerSweepMeas m{};
  // Multiples of 0.125 are exact in binary and need only three decimals (the last one is 4.875),
  // so the saved values can be compared with EXPECT_EQ after the round trip.
  for (int i = 0; i < 40; ++i) m.BerClassII[i] = 0.125 * i;
  m.BerClassIb = 1.5;
  m.Fer = 2.5;
  m.Crc = 3.0;
  m.SearchExecuted = 1;
  m.SearchPassed = 1;
  std::vector<uint8_t> meas = BytesOf(m);
  SubModuleLink link;
  Item().Item()->SaveMeasdata(&link, params.data(), meas.data());
  BerSweepMeas back{};
  // A pattern other than zero tells bytes that were left alone from bytes that were cleared. The
  // loading has to leave this area as it finds it.
  std::fill(std::begin(back.reserved352), std::end(back.reserved352), uint8_t{0x5A});
  std::vector<uint8_t> bytes = BytesOf(back);
  link.ParamDefaults = true;
  Item().Item()->LoadMeasdata(&link, params.data(), bytes.data());
  back = BlockAs<BerSweepMeas>(bytes);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(back.BerClassII[i], m.BerClassII[i]) << i;
  EXPECT_EQ(back.Crc, 3.0);
  EXPECT_EQ(back.SearchPassed, 1);
  EXPECT_TRUE(std::all_of(std::begin(back.reserved352), std::end(back.reserved352), [](uint8_t b) { return b == 0x5A; }));
}

// The flags say which settings of the common block are valid: 1 stands for the attenuations and 2
// for the connector. The item has no connector field, so with flag 2 alone its block keeps the
// default losses.
TEST(GsmBerSweep, CommonSettingsTakeOnlyTheAttenuations) {
  const struct {
    const char* name;
    uint32_t flags;
    double in, out;
  } cases[] = {{"attenuations valid", 1, 4.5, 5.5}, {"only the connector valid", 2, 0.0, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> p = Item().DefaultParams();
    // Both rows pass the same values and differ in the flags alone, so 0.0 in the second row can
    // only be the untouched default.
    CommonSettingsBlock block{4.5, 5.5, 1, static_cast<int32_t>(c.flags)};
    Item().Item()->CommonSettings(p.data(), &block);
    EXPECT_EQ(BlockAs<BerSweepParams>(p).AttenuationIn, c.in);
    EXPECT_EQ(BlockAs<BerSweepParams>(p).AttenuationOut, c.out);
  }
}

// ---------------------------------------------------------------- steps

TEST(GsmBerSweep, RunsOnlyOnAGsmSignallingGroup) {
  ExpectRunsOnlyOnAGsmSignallingGroup(Item(), "SENS:SIGN:STAT?",
                                      "This testitem does not support the current instrument state !");
}

using SweepRun = MeasRun<BerSweepParams, BerSweepMeas>;

// Call state, slot mode, main timeslot, losses, and timeslot, channel and PCL each set only where the tester
// differs and the call is single slot.
std::vector<Exchange> Prep(const char* mode, const char* mainSlot, const char* slot, const char* channel,
                           const char* pcl) {
  // The same rule as evaluation step 2: "SSL" is single slot and every other answer counts as
  // multislot.
  const bool single = std::string(mode) == "SSL";
  // These are the exchanges of steps 1 to 4. The losses 1.5 and 2.5 are those Sweep puts into the
  // block. LossesFromThePhoneTable replaces entries 3 and 4 of this list by index, so an exchange
  // inserted before them shifts that test.
  std::vector<Exchange> s = {Tester("3;SENS:SIGN:STAT?", "CEST"), Tester("3;CONF:SIGN:SMOD?", mode),
                             Tester("3;CONF:BSS:MSL:MTIM?", mainSlot), Tester("3;SENS:CORR:LOSS:INP2 1.5"),
                             Tester("3;SENS:CORR:LOSS:OUTP2 2.5"), Tester("3;PROC:SIGN:TCH:TIM?", slot)};
  // The set command appears only on a difference. When the tester already holds the value, the
  // item raises the step number in its evaluation and so passes over the set step.
  if (single && std::string(slot) != "3") s.push_back(Tester("3;PROC:SIGN:TCH:TIM 3"));
  s.push_back(Tester("3;PROC:SIGN:TCH:CHAN?", channel));
  // The channel is compared as a number, because the tester may answer "62.0" for 62, while "61.5"
  // is a real difference and must not be cut to a whole number first.
  if (single && std::stod(channel) != 62.0) s.push_back(Tester("3;PROC:SIGN:TCH:CHAN 62"));
  s.push_back(Tester("3;PROC:SIGN:MS:PCL?", pcl));
  if (single && std::string(pcl) != "5") s.push_back(Tester("3;PROC:SIGN:MS:PCL 5"));
  s.push_back(Tester("3;CONF:RXQ:BER:TSET T1"));
  s.push_back(Tester("3;CONF:RXQ:BER1:CONT:REP NONE,NONE"));
  s.push_back(Tester("3;CONF:RXQ:BER1:CONT:MSL:LEV:IND -20.0,-20.0,-20.0,-20.0,-20.0,-20.0,-20.0,-20.0"));
  const char* levels[8] = {"ZERO", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN"};
  const int main = std::stoi(mainSlot);
  // Step 10 sends a level command only for main timeslots 0 to 7. For 9 the script has none, which
  // also keeps the index inside the table.
  if (main >= 0 && main < 8) s.push_back(Tester(std::string("3;CONF:RXQ:BER1:CONT:LEV:") + levels[main] + " 0.0"));
  return s;
}

// One measurement of the search: the frames and level it is made with and the tester's answer.
struct Measurement {
  // The phases are measured with ActualFrames and the last measurement with Frames, so a search
  // over 88 frames usually starts at 10 and ends at 88.
  int frames;
  // The level as the command prints it, with one decimal. The pointer owns nothing, so a text
  // built at run time has to outlive the measurement.
  const char* level;
  std::string answer;
};
// Turns each measurement into its exchanges in the order QueueMeasurement sends them: frames, the
// two level commands, then the read, which alone has an answer. A null type leaves out the frames
// command, as the item does for a BER type it has no entry for.
std::vector<Exchange> Measure(const char* type, const std::vector<Measurement>& ms) {
  std::vector<Exchange> s;
  for (const Measurement& m : ms) {
    if (type != nullptr) s.push_back(Tester(kav::Format("3;CONF:RXQ:BER1:CONT %s,%i", type, m.frames)));
    s.push_back(Tester(std::string("3;CONF:RXQ:BER1:CONT:LEV:UTIM ") + m.level));
    s.push_back(Tester(std::string("3;CONF:RXQ:BER1:CONT:MSL:RLEV ") + m.level));
    s.push_back(Tester("3;READ:RXQ:BER?", m.answer));
  }
  return s;
}
// Builds a four-part answer: a leading 0, the class II BER that steers the search, 0.5 as class Ib
// and 2 as CRC. That is enough for type BER, which needs four parts, and for BBB, which needs
// three, but not for RFER, which needs five.
std::string Ber(double b) { return kav::Format("0,%g,0.5,2", b); }
// The shortest whole search (one measurement per phase), for cases about what comes before it.
const std::vector<Measurement> kShortestSearch = {{10, "-90.0", Ber(10.0)},
                                                  {10, "-86.0", Ber(6.0)},
                                                  {10, "-85.5", Ber(4.0)},
                                                  {10, "-85.2", Ber(2.2)},
                                                  {88, "-85.1", Ber(2.0)}};

// Gives a block that fits Prep: the losses are the ones scripted there, and channel, PCL and
// timeslot keep their defaults. With 88 frames the search starts at 11 frames by StartSearch, and
// step 11 then sets 10 because 88 is above 39.
BerSweepParams Sweep(double searchValue = 1.0, int32_t type = 0, uint32_t frames = 88) {
  BerSweepParams p = Defaults();
  p.AttenuationIn = 1.5;
  p.AttenuationOut = 2.5;
  p.SearchValue = searchValue;
  p.BerType = type;
  p.Frames = frames;
  return p;
}

// Each row gives the tester's answers, and Prep derives the commands they must lead to. In
// multislot the set steps are still reached on a difference but queue nothing, so the row with
// slot 2, channel 61 and PCL 7 expects queries only.
TEST(GsmBerSweep, PreparesOnlyWhatTheTesterDoesNotHold) {
  const struct {
    const char* name;
    const char *mode, *mainSlot, *slot, *channel, *pcl;
    uint8_t multiSlot;
  } cases[] = {
      {"tester holds all three", "SSL", "0", "3", "62", "5", 0},
      {"tester differs in all three", "SSL", "7", "2", "61.5", "7", 0},
      {"channel compared as a number", "SSL", "3", "3", "62.0", "5", 0},
      {"multislot never sets", "DSL", "4", "2", "61", "7", 1},
      {"a main timeslot out of range sets no level", "SSL", "9", "3", "62", "5", 0},
      // Every main timeslot takes the level command of its own name.
      {"main timeslot 1", "SSL", "1", "3", "62", "5", 0},
      {"main timeslot 2, slot differs", "SSL", "2", "2", "62", "5", 0},
      {"main timeslot 5 in multislot", "DSL", "5", "3", "62", "5", 1},
      {"main timeslot 6, PCL differs", "SSL", "6", "3", "62", "6", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SweepRun r(Sweep());
    r.h.Expect(Prep(c.mode, c.mainSlot, c.slot, c.channel, c.pcl) + Measure("BER", kShortestSearch));
    // The text after the stream operator is evaluated only when the assertion fails, so front() is
    // not called on the empty error list of a good run.
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.P().MultiSlotActive, c.multiSlot);
    // The block keeps the timeslot as the tester gave it, even 9. Only the level command is left
    // out for it.
    EXPECT_EQ(r.P().MainTimeSlot, static_cast<uint32_t>(std::stoi(c.mainSlot)));
  }
}

// Searches with SearchValue 1.0 (thresholds 0.2, 0.3, 0.5, 0.8) and others, from -90 dBm, the BER answered per
// measurement; the level each measurement is made at is what the phase rules left.
TEST(GsmBerSweep, ScriptedSearches) {
  // In a phase, a BER at or below the threshold steps down and repeats. Above it, the level moves
  // on by the next phase's step, first going back up if the BER is over the search value or at the
  // upper bound. In the first row 0.6 at -100.0 leads to -101.0 with 88 / 4 = 22 frames, and 2.0
  // at -102.0 leads to -102.0 + 1.0 - 0.5 = -101.5.
  const struct {
    const char* name;
    BerSweepParams p;
    std::vector<Measurement> ms;
    // The end level lies 0.1 below the last measured one when the final BER is at or below the
    // search value: 0.9 at -102.3 gives -102.4. Above it the level stays, as with 2.0 at -85.1.
    double level;
    // Each phase measurement counts, the final one only if its BER is not above the search value.
    // Ten measurements ending in 0.9 give 10, five ending in 2.0 give 4.
    int32_t count;
    // What the phases left, not the frames of the final measurement. A BER between threshold and
    // upper bound sets it to Frames over the phase's divisor; at or above the bound it stays,
    // hence 10 in the third row. With 39 frames it is 39 / 8 = 4, since step 11 sets 10 only above
    // 39.
    uint32_t actualFrames;
  } cases[] = {
      {"converges through every phase",
       Sweep(),
       {{10, "-90.0", Ber(0.0)},     {10, "-95.0", Ber(0.1)},     {10, "-100.0", Ber(0.6)},  // phase 1
        {22, "-101.0", Ber(0.2)},    {22, "-102.0", Ber(2.0)},                              // phase 2
        {22, "-101.5", Ber(0.4)},    {22, "-102.0", Ber(0.9)},                              // phase 3
        {44, "-102.2", Ber(0.7)},    {44, "-102.4", Ber(1.5)},                              // phase 4
        {88, "-102.3", Ber(0.9)}},                                                          // final
       -102.4, 10, 88},
      {"thresholds are met exactly: each phase steps down once",
       Sweep(),
       {{10, "-90.0", Ber(0.2)},  {10, "-95.0", Ber(1.0)},  {22, "-96.0", Ber(0.3)}, {22, "-97.0", Ber(1.0)},
        {22, "-97.5", Ber(0.5)},  {22, "-98.0", Ber(1.0)},  {44, "-98.2", Ber(0.8)}, {44, "-98.4", Ber(1.0)},
        {88, "-98.5", Ber(1.0)}},
       -98.6, 9, 88},
      {"BER at or above each upper bound raises the level and keeps the frames",
       Sweep(),
       {{10, "-90.0", Ber(10.0)}, {10, "-86.0", Ber(6.0)}, {10, "-85.5", Ber(4.0)}, {10, "-85.2", Ber(2.2)},
        {88, "-85.1", Ber(2.0)}},
       -85.1, 4, 10},
      {"search value 0.4: one threshold 0.2 in all four phases",
       Sweep(0.4),
       {{10, "-90.0", Ber(0.25)}, {22, "-91.0", Ber(0.21)}, {22, "-91.5", Ber(0.21)}, {44, "-91.7", Ber(0.21)},
        {88, "-91.8", Ber(0.3)}},
       -91.9, 5, 88},
      {"the path of the simulated tester's scenario gsm-meas-bersearch.scn",
       Sweep(),
       {{10, "-90.0", "0,0.00,0.00,0"},   {10, "-95.0", "0,0.00,0.00,0"},   {10, "-100.0", "0,0.10,0.00,0"},
        {10, "-105.0", "0,3.20,0.00,2"},  {22, "-101.0", "0,0.20,0.00,0"},  {22, "-102.0", "0,0.40,0.00,0"},
        {22, "-102.5", "0,0.57,0.00,0"},  {44, "-102.7", "0,0.65,0.00,0"},  {44, "-102.9", "0,0.75,0.00,0"},
        {44, "-103.1", "0,0.86,0.00,0"},  {88, "-103.2", "0,0.92,0.00,1"}},
       -103.3, 11, 88},
      {"39 frames keep the configured phase frames", Sweep(1.0, 0, 39),
       {{4, "-90.0", Ber(12.0)}, {4, "-86.0", Ber(7.0)}, {4, "-85.5", Ber(5.0)}, {4, "-85.2", Ber(3.0)},
        {39, "-85.1", Ber(2.0)}},
       -85.1, 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SweepRun r(c.p);
    r.h.Expect(Prep("SSL", "3", "3", "62", "5") + Measure("BER", c.ms));
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    // Steps such as 0.1 and 0.2 are not exact in binary and their errors add up over a search, so
    // the level is compared with a tolerance.
    EXPECT_NEAR(r.P().CurrentBsRfLevel, c.level, 1e-9);
    EXPECT_EQ(r.P().Count, c.count);
    EXPECT_EQ(r.P().ActualFrames, c.actualFrames);
    EXPECT_EQ(r.M().SearchExecuted, 1);
    EXPECT_EQ(r.M().SearchPassed, 1);
    // A value is stored at the index Count has before it is raised, so the final BER is in the
    // block even when it was not counted. std::stod stops at the comma after the BER and ignores
    // the parts behind it.
    for (size_t i = 0; i < c.ms.size() && i < 40; ++i)
      EXPECT_EQ(r.M().BerClassII[i], std::stod(c.ms[i].answer.substr(c.ms[i].answer.find(',') + 1))) << i;
    // The search judges nothing on the way.
    EXPECT_EQ(r.h.Link().PassedCount + r.h.Link().FailedCount + r.h.Link().NanCount, 0);
    // Step 15 must be the last one: a search that ran out of measurements would end at an earlier
    // step.
    EXPECT_EQ(StepNumbers(r.h, r.item).back(), 15);
    EXPECT_TRUE(r.h.Dialogs().Log().empty());
  }
}

// A loop runs the item again over the block its last pass left at the end level: each pass, and a
// block stored in the middle of a search, searches from -90 dBm with the configured frames.
TEST(GsmBerSweep, EveryPassSearchesFromTheStart) {
  const std::vector<Measurement> ms = {
      {10, "-90.0", Ber(10.0)}, {10, "-86.0", Ber(6.0)}, {10, "-85.5", Ber(4.0)}, {10, "-85.2", Ber(2.2)},
      {88, "-85.1", Ber(2.0)}};
  // A block as a stopped search could leave it. With Count kept at 39 there would be room for just
  // one more measurement, so the run passes only if step 0 resets the state.
  BerSweepParams midSearch = Sweep();
  midSearch.CurrentBsRfLevel = -104.0;
  midSearch.Count = 39;
  midSearch.ActualFrames = 44;
  SweepRun r(midSearch);
  // Both passes use the same run object, so the second one begins with the block the first left at
  // -85.1 dBm and a count of 4.
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    r.h.Expect(Prep("SSL", "3", "3", "62", "5") + Measure("BER", ms));
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_NEAR(r.P().CurrentBsRfLevel, -85.1, 1e-9);
    EXPECT_EQ(r.P().Count, 4);
    EXPECT_EQ(r.M().SearchPassed, 1);
  }
}

// A search that does not converge measures 40 times at most and then ends failed. A BER the tester did not give
// ("NAN", a text, an empty part, no finite number, an instrument's no-value code) steers the search as it reads
// (0 %, ±inf, the code's number): where the search then runs out it fails, where it arrives the level is invalid.
TEST(GsmBerSweep, SearchesThatDoNotConverge) {
  // Answers of 0.0 and 0.1 are both below the first threshold of 0.2, so phase 1 repeats until the
  // block is full and the search never gets past step 11.
  std::vector<Measurement> forty;
  for (int i = 0; i < 40; ++i)
    forty.push_back({10, nullptr, i % 2 == 0 ? "0,0.0,0,0" : "0,0.1,0,0"});
  // These strings own the texts that the measurements point to, so they have to live as long as
  // the copies made from them below. The levels run from -90.0 to -285.0, and the fortieth step
  // down leaves -290.0.
  std::vector<std::string> levels;
  for (int i = 0; i < 40; ++i) levels.push_back(kav::Format("%3.1f", -90.0 - 5.0 * i));
  // The pointers are taken only after the list is complete, because a growing vector moves its
  // strings and would leave earlier pointers dangling.
  for (int i = 0; i < 40; ++i) forty[i].level = levels[i].c_str();
  // A type no dialog offers (a block from elsewhere) reads no BER, whatever the tester answers.
  std::vector<Measurement> unread = forty;
  // If it were read, 0.5 would be above the threshold of 0.2 and end phase 1. That the level still
  // falls to -290.0 shows the answer is ignored and the search steers by the zeros in the block.
  for (Measurement& m : unread) m.answer = "0,0.5,0,0";
  std::vector<Measurement> noBer = forty;
  const char* const noValues[] = {"0,NAN,0,0", "0,ERR,0,0", "0,,0,0", "0,-1e999,0,0"};
  // The texts and the empty part steer as 0 and "-1e999" as minus infinity. All are at or below
  // 0.2, so this search takes the same forty steps as the one with real low rates.
  for (size_t i = 0; i < noBer.size(); ++i) noBer[i].answer = noValues[i % 4];
  const struct {
    const char* name;
    int32_t type;
    const char* word;
    std::vector<Measurement> ms;
    // 1 for a search that ran out, since it was carried out and failed, and 0xFF for one that
    // arrived at a level but had an unread BER on its way.
    uint8_t executed;
    // Exactly one of the two is 1 in each row. Running out counts as a failure even after unread
    // rates, because EndSearch does not look at them. On arrival one unread BER anywhere in the
    // run is enough: "abc" in phase 2 makes the level invalid although the final BER of 0.9 is
    // good.
    int failed, nan;
    double level;
  } cases[] = {
      {"BER never above the first threshold", 0, "BER", forty, 1, 1, 0, -290.0},
      {"no BER ever runs out failed, as 0 % would", 0, "BER", noBer, 1, 1, 0, -290.0},
      {"a text in phase 2 steps down as 0 %; the level reached is invalid",
       0,
       "BER",
       {{10, "-90.0", Ber(0.6)},
        {22, "-91.0", "0,abc,0,0"},
        {22, "-92.0", Ber(2.0)},
        {22, "-91.5", Ber(0.9)},
        {44, "-91.7", Ber(1.5)},
        {88, "-91.6", Ber(0.9)}},
       0xFF,
       0,
       1,
       -91.7},
      {"an infinite BER climbs as +inf; the level reached is invalid",
       0,
       "BER",
       {{10, "-90.0", "0,1e999,0,0"},
        {10, "-86.0", "0,1e999,0,0"},
        {10, "-85.5", Ber(4.0)},
        {10, "-85.2", Ber(2.2)},
        {88, "-85.1", "0,1e999,0,0"}},
       0xFF,
       0,
       1,
       -85.1},
      {"a no-value code at the end leaves the level invalid",
       2,
       "BBB",
       {{10, "-90.0", Ber(10.0)},
        {10, "-86.0", Ber(6.0)},
        {10, "-85.5", Ber(4.0)},
        {10, "-85.2", Ber(2.2)},
        {88, "-85.1", "0,9.91E37,0"}},
       0xFF,
       0,
       1,
       -85.1},
      {"type 3 measures nothing and ends failed", 3, nullptr, unread, 1, 1, 0, -290.0},
      {"type -1 the same", -1, nullptr, unread, 1, 1, 0, -290.0},
  };
  // The rows that climb end at the level last measured, since plus infinity and 9.91E37 are both
  // above the search value and the final 0.1 is not taken off. The row with "abc" ends on 0.9 and
  // goes from -91.6 to -91.7.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SweepRun r(Sweep(1.0, c.type));
    r.h.Expect(Prep("SSL", "3", "3", "62", "5") + Measure(c.word, c.ms));
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.M().SearchExecuted, c.executed);
    EXPECT_EQ(r.M().SearchPassed, 0);
    EXPECT_EQ(r.h.Link().FailedCount, c.failed);
    EXPECT_EQ(r.h.Link().NanCount, c.nan);
    EXPECT_EQ(r.h.Link().PassedCount, 0);
    EXPECT_NEAR(r.P().CurrentBsRfLevel, c.level, 1e-9);
    EXPECT_EQ(r.end.runs, 1);  // the run goes on
    EXPECT_TRUE(r.h.Dialogs().Log().empty());
    // The block keeps each rate the tester gave no number for as none, never as the number it steered by.
    static const std::vector<std::string> kUnread = {"NAN", "ERR", "", "-1e999", "1e999", "9.91E37", "abc"};
    // Rows without a type word are left out, as the item stores no rate for a type it does not
    // know.
    for (size_t i = 0; c.word != nullptr && i < c.ms.size() && i < 40; ++i) {
      const std::string& a = c.ms[i].answer;
      // Cuts out the text between the first and second comma: "0,ERR,0,0" gives "ERR" and "0,,0,0"
      // gives an empty text.
      const std::string ber = a.substr(a.find(',') + 1, a.find(',', a.find(',') + 1) - a.find(',') - 1);
      if (std::find(kUnread.begin(), kUnread.end(), ber) != kUnread.end()) {
        EXPECT_EQ(r.M().BerClassII[i], kav::kNoNumber) << i << " " << ber;
      } else {
        EXPECT_EQ(r.M().BerClassII[i], std::stod(ber)) << i << " " << ber;
      }
    }
    RecordingCanvas canvas;
    std::vector<uint8_t> params = r.h.Params(r.item), meas = r.h.Meas(r.item);
    // Part 1 is the result line; part 0 would draw the conditions instead.
    Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 1);
    const auto texts = ReportTexts(canvas.surface.Calls());
    // A failed search still shows the level it stopped at, here "-290.00 dBm", while an invalid
    // one shows NAN in place of the number.
    const std::string value = c.executed == 1 ? kav::Format("%1.2f dBm", c.level) : "NAN";
    EXPECT_NE(std::find(texts.begin(), texts.end(), value), texts.end());
  }
}

// Each type reads its own parts; an answer shorter than its type reads stops the item with the message.
TEST(GsmBerSweep, PartsPerTypeAndShortAnswers) {
  // The needed counts include the unused part 0: four for BER, five for RFER, three for BBB. The
  // three short rows each have one part fewer than that, so they hold the limits from below.
  const struct {
    const char* name;
    int32_t type;
    const char* word;
    std::string answer;
    // True if the first answer is already too short, which ends the run at step 11. The other rows
    // store their first answer and are stopped by the empty second one at step 12.
    bool stops;
    double ib, fer, crc;
  } cases[] = {
      {"BER reads parts 1 to 3", 0, "BER", "9,1.5,2.5,3.5,4.5", false, 2.5, 0.0, 3.5},
      {"RFER reads parts 1 to 4", 1, "RFER", "9,1.5,2.5,3.5,4.5", false, 2.5, 3.5, 4.5},
      {"BBB reads parts 1 and 2", 2, "BBB", "9,1.5,2.5", false, 0.0, 0.0, 2.5},
      // Rates the tester gave no number for are kept as none.
      {"RFER without numbers", 1, "RFER", "9,1.5,ERR,NAN,9.9E37", false, kav::kNoNumber, kav::kNoNumber,
       kav::kNoNumber},
      {"BBB without a number", 2, "BBB", "9,1.5,-1e999", false, 0.0, 0.0, kav::kNoNumber},
      {"BER with three parts", 0, "BER", "9,1.5,2.5", true, 0, 0, 0},
      {"RFER with four parts", 1, "RFER", "9,1.5,2.5,3.5", true, 0, 0, 0},
      {"BBB with two parts", 2, "BBB", "9,1.5", true, 0, 0, 0},
      {"no answer", 0, "BER", "", true, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SweepRun r(Sweep(1.0, c.type));
    // 1.5 lies between the first threshold and its bound: phase 1 ends at once, and phase 2 is answered short.
    std::vector<Measurement> ms = {{10, "-90.0", c.answer}};
    // 1.5 is above the search value of 1.0, so the level goes to -90.0 + 5.0 - 1.0 = -86.0, and
    // the frames to 88 / 4 = 22.
    if (!c.stops) ms.push_back({22, "-86.0", ""});
    r.h.Expect(Prep("SSL", "3", "3", "62", "5") + Measure(c.word, ms));
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    ASSERT_EQ(r.h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(r.h.Dialogs().Log()[0].text, kTooFew);
    EXPECT_EQ(LastStepOf(r.h, "GSM BER Search").stepResult, StepToTestEnd);
    EXPECT_EQ(LastStepOf(r.h, "GSM BER Search").stepNumber, c.stops ? 11 : 12);
    // A short answer is turned away before anything is stored, so there are no values to compare
    // in the rows that stop. For the same reason the empty second answer of the other rows leaves
    // the first one's values in place.
    if (c.stops) continue;
    EXPECT_EQ(r.M().BerClassII[0], 1.5);
    EXPECT_EQ(r.M().BerClassIb, c.ib);
    // FER is written for type RFER alone and class Ib for all but BBB. Elsewhere they keep the 0.0
    // the block started with.
    EXPECT_EQ(r.M().Fer, c.fer);
    EXPECT_EQ(r.M().Crc, c.crc);
  }
}

// Any state but an established call ends the run at step 1. SearchExecuted is set at step 11 at
// the earliest, so the report line stays "not performed".
TEST(GsmBerSweep, StopsWithoutACall) {
  SweepRun r(Sweep());
  r.h.Expect({Tester("3;SENS:SIGN:STAT?", "SYNC")});
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  ASSERT_EQ(r.h.Dialogs().Log().size(), 1u);
  EXPECT_EQ(r.h.Dialogs().Log()[0].text, "The Dorn must be in call state to perform this testitem !");
  EXPECT_EQ(r.M().SearchExecuted, 0);
  EXPECT_EQ(r.end.runs, 1);
}

// Phase losses come from the phone table when one is in use.
TEST(GsmBerSweep, LossesFromThePhoneTable) {
  SweepRun r(Sweep());
  r.h.SetAttenuationMode(2);
  std::vector<Exchange> prep = Prep("SSL", "3", "3", "62", "5");
  // Entries 3 and 4 of the preparation are the two loss commands. They now carry 0.0 instead of
  // the 1.5 and 2.5 that the block was set up with.
  prep[3] = Tester("3;SENS:CORR:LOSS:INP2 0.0");
  prep[4] = Tester("3;SENS:CORR:LOSS:OUTP2 0.0");
  r.h.Expect(prep + Measure("BER", kShortestSearch));
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  // The loss that was used is written back into the block, so the report's conditions name it and
  // not the configured 1.5.
  EXPECT_EQ(r.P().AttenuationIn, 0.0);
}

TEST(GsmBerSweep, DemoArrivesAt102dBmPassed) {
  SweepRun r(Sweep());
  r.h.SetDemo(true);
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  // The set steps 5, 7 and 9 are in the list because demo results never raise the step number, and
  // each search phase appears once because no repeat code is set.
  EXPECT_EQ(StepNumbers(r.h, r.item), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(r.P().CurrentBsRfLevel, -102.0);
  EXPECT_EQ(r.P().MainTimeSlot, 3u);
  EXPECT_EQ(r.M().SearchExecuted, 1);
  EXPECT_EQ(r.M().SearchPassed, 1);
  const auto texts = ReportTexts(r.h.DrawReport());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "-102.00 dBm"), texts.end());
}

// ---------------------------------------------------------------- report

TEST(GsmBerSweep, ReportLines) {
  // Draws the report from hand-made blocks without a run. Multislot shows dashes for PCL and
  // timeslot, as the item sets neither in that mode. A type outside 0 to 2 leaves its name empty,
  // and the header is still drawn.
  const struct {
    const char* name;
    int language;
    int32_t type;
    uint8_t multiSlot, executed, passed;
    // Texts are compared byte for byte. The German umlaut is the single byte 0xE4, not a UTF-8
    // sequence.
    const char *conditions, *frames, *value;
  } cases[] = {
      {"single slot, BER", kav::LangEnglish, 0, 0, 1, 1,
       "Channel 62, PCL 5, Timeslot: 3, Attenuation (In/Out) 1.5 dB / 2.5 dB, Search Value: 1.0, Type: BER",
       "88 Frames", "-104.30 dBm"},
      {"multislot, RFER", kav::LangEnglish, 1, 1, 1, 1,
       "Channel 62, PCL ---, Timeslot: ---, Attenuation (In/Out) 1.5 dB / 2.5 dB, Search Value: 1.0, Type: RFER",
       "88 Frames", "-104.30 dBm"},
      {"type out of range: no name", kav::LangEnglish, 5, 0, 1, 0,
       "Channel 62, PCL 5, Timeslot: 3, Attenuation (In/Out) 1.5 dB / 2.5 dB, Search Value: 1.0, Type: ",
       "88 Frames", "-104.30 dBm"},
      {"not performed", kav::LangEnglish, 2, 0, 0, 0,
       "Channel 62, PCL 5, Timeslot: 3, Attenuation (In/Out) 1.5 dB / 2.5 dB, Search Value: 1.0, Type: BBB",
       "88 Frames", "not performed"},
      {"German: no type", kav::LangGerman, 1, 0, 1, 1,
       "Kanal 62, PCL 5, Zeitschlitz: 3, D\xE4mpfungen (Ein/Aus) 1.5 dB / 2.5 dB, Zielwert: 1.0", "88 Rahmen",
       "-104.30 dBm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedLanguage language(c.language);
    BerSweepParams p = Sweep(1.0, c.type);
    p.MultiSlotActive = c.multiSlot;
    p.CurrentBsRfLevel = -104.3;
    BerSweepMeas m{};
    m.SearchExecuted = c.executed;
    m.SearchPassed = c.passed;
    std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
    const std::vector<std::string> texts = ShownReport(params, meas);
    // Stops the row here if texts are missing, because the next lines index the first three.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], c.conditions);
    EXPECT_EQ(texts[1], "BER Search:");
    EXPECT_EQ(texts[2], c.frames);
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.value), texts.end());
  }
}

// ---------------------------------------------------------------- dialog

// A description longer than its field is stored cut to it, not refused.
TEST(GsmBerSweep, DialogCutsALongDescription) {
  // The field has 40 bytes, so at most 39 characters and the closing zero fit.
  ExpectLongDescriptionsStoredCut(Item().DefaultParams(), offsetof(BerSweepParams, Description), sizeof(BerSweepParams{}.Description));
}

TEST(GsmBerSweep, DialogOkRestartsTheSearchCancelLeavesEveryByte) {
  ScopedDialogs host;
  BerSweepParams start = Sweep();
  start.CurrentBsRfLevel = -104.0;
  start.Count = 12;
  start.ActualFrames = 3;
  std::vector<uint8_t> block = BytesOf(start);
  // This function runs only when ConfigureTest opens the dialog further down. The first checks
  // show that the fields were filled from the block, and the edits after them must reach it
  // through OK.
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.GetText(9004), "62");
    EXPECT_EQ(s.GetText(9003), "5");
    EXPECT_EQ(s.GetText(9027), "3");
    EXPECT_EQ(s.GetText(9047), "88");
    EXPECT_EQ(s.GetText(9048), "1");
    EXPECT_EQ(s.GetSelection(9000), 0);
    s.Select(9000, 2);
    s.SetText(9047, "100");
    s.SetText(9048, "2.5");
    // 39 characters are the longest description that fits uncut, so the stored text must equal the
    // entry in full.
    s.SetText(9019, std::string(39, 'd'));
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(block.data());
  BerSweepParams q = BlockAs<BerSweepParams>(block);
  EXPECT_EQ(q.BerType, 2);
  EXPECT_EQ(q.Frames, 100u);
  // 100 / 8 in whole numbers, which is 12. The 3 that the block held before is gone, as OK starts
  // the search state anew.
  EXPECT_EQ(q.ActualFrames, 12u);
  EXPECT_EQ(q.SearchValue, 2.5);
  EXPECT_EQ(q.CurrentBsRfLevel, -90.0);
  EXPECT_EQ(q.Count, 0);
  EXPECT_EQ(kav::FieldText(q.Description), std::string(39, 'd'));

  // Puts the block back into a state in the middle of a search. A reset on cancel would then show
  // in the comparison, which it could not with -90.0 and 0.
  q.CurrentBsRfLevel = -101.0;
  q.Count = 7;
  block = BytesOf(q);
  const std::vector<uint8_t> before = block;
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    // Edits made before the cancel prove that changed controls are dropped as well, not merely
    // that an untouched dialog stores nothing.
    s.Select(9000, 1);
    s.SetText(9004, "7");
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  Item().Item()->ConfigureTest(block.data());
  EXPECT_EQ(block, before);
}

// Type 7 has no entry in the combo box, so the dialog opens with no selection. OK without a choice
// must store the 7 again.
TEST(GsmBerSweep, DialogAttenuationEditsFollowThePhoneTableAndAStrangeTypeShowsNoSelection) {
  ExpectAttenuationEditsFollowThePhoneTable(
      BytesOf(Sweep(1.0, 7)),
      [](kav::dlg::DialogSession& s) {
        EXPECT_EQ(s.GetText(9020), "1.5");
        EXPECT_EQ(s.GetSelection(9000), -1);
        s.Click(kav::IDOK);
      },
      [](const std::vector<uint8_t>& block) {
        // The dialog model keeps a value no entry stands for instead of storing -1 for it.
        EXPECT_EQ(BlockAs<BerSweepParams>(block).BerType, 7);
        EXPECT_EQ(BlockAs<BerSweepParams>(block).AttenuationIn, 1.5);
      });
}

TEST(GsmBerSweep, DialogTextsInBothLanguages) {
  const struct {
    int language;
    const char *caption, *channel, *averaging, *cancel;
  } cases[] = {
      {kav::LangEnglish, "GSM BER Search", "RF Channel:", "RX Averaging (Frames):", "Cancel"},
      {kav::LangGerman, "GSM BER Suche", "HF Kanal:", "RX Mittelung (Rahmen):", "Abbruch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    const ScopedLanguage language(c.language);
    std::vector<uint8_t> block = Item().DefaultParams();
    LookAtDialog(block, [&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), c.caption);
      const std::vector<std::string> captions = ControlCaptions(s);
      EXPECT_TRUE(Contains(captions, c.channel));
      EXPECT_TRUE(Contains(captions, c.averaging));
      EXPECT_EQ(s.GetText(kav::IDCANCEL), c.cancel);
      // The type names are fixed texts in the item and not taken from the string table, so "BER"
      // is expected in both languages.
      EXPECT_EQ(s.GetText(9000), "BER");
    });
  }
}

}  // namespace
