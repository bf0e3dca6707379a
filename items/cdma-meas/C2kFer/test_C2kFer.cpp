// "CDMA 2000 FER Testset" and "CDMAone FER Testset" (one source) through the item harness: keys, runs with their skips and variants, verdicts and mends, demo, report and the dialog's predefined tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"

#include "../../cdma-call/common/CdmaTestSupport.h"
#include "FerBlocks.h"
#include "RxTestSupport.h"

namespace {

using namespace kav::test;
using namespace kav::cdmameas::test;
using cdma::test::kCdmaCell;
using kav::cdmafer::C2kFerParams;
using kav::cdmafer::CdmaFerParams;
using Values = std::vector<std::pair<std::string, std::string>>;

// Both accessors have the same signature, so the case tables store them as function pointers and
// the item is fetched only when a case runs. Each must keep returning a reference to one and the
// same object: the dialog test tells the two standards apart by comparing addresses with &C2k().
const LoadedItem& C2k() { return Item(); }
const LoadedItem& Is95() { return RequireItem(TestItemPath("CdmaFer")); }

// Tester exchanges with the "%i;" prefix of the group the call is on.
std::vector<Exchange> On(int group, const std::vector<std::pair<std::string, std::string>>& lines) {
  // Entries keep their order. With group 10, the pair {"INP:STAT?", "RF1"} becomes one exchange
  // that expects "10;INP:STAT?" and answers "RF1". A set command is written as a pair with an
  // empty answer.
  std::vector<Exchange> script;
  for (const auto& [command, answer] : lines) script.push_back(Tester(std::to_string(group) + ";" + command, answer));
  return script;
}

// Both items go through the same checks, each against its own row. The key lists are compared as
// whole vectors, so a renamed, added, dropped or reordered key fails, not just a wrong value. The
// lists hold the tags as saved, with underscores, while the lookups by name use blanks, as in
// "RF_Level" and "RF Level".
TEST(C2kFer, SizesDefaultsAndKeysOfBothStandards) {
  const struct {
    const char* name;
    const LoadedItem& (*item)();
    // Block sizes in bytes. measSize also sets the length of the zeroed result block that is saved
    // further down, so it has to be right for the key check as well.
    int paramSize, measSize;
    std::vector<std::string> params, meas;
  } cases[] = {
      {"CDMA 2000 FER Testset", C2k, 192, 32,
       {"Frame_Rate", "PN_Offset", "FCH_Frame_Offset", "FCH", "FCH_Level", "SCH0", "SCH0_Level", "SCH0_Frame_Offset",
        "SCH0_Qof", "RF_Channel", "RF_Level", "Pilot_Level", "AWGN_Active", "AWGN_Level", "OCNS_Active",
        "Frequency_Offset", "Attenuation_In", "Attenuation_Out", "Description", "FER_Upper_Limit", "FER_Averaging",
        "Confidence_Level", "Connector", "Band_Class"},
       {"FER", "FER_Passed", "FER_Executed", "OCNS_Level", "OCNS_Level_Measured"}},
      {"CDMAone FER Testset", Is95, 152, 16,
       {"Frame_Rate", "PN_Offset", "Frame_Offset", "RF_Channel", "RF_Level", "Traffic_Channel", "Traffic_Level",
        "Pilot_Level", "AWGN_Active", "AWGN_Level", "Attenuation_In", "Attenuation_Out", "Description",
        "FER_Upper_Limit", "FER_Averaging", "Confidence_Level", "Connector"},
       {"FER", "FER_Passed", "FER_Executed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LoadedItem& item = c.item();
    EXPECT_EQ(item.Name(), c.name);
    EXPECT_EQ(item.Item()->GetInitParamSize(), c.paramSize);
    EXPECT_EQ(item.Item()->GetMeasDataSize(item.DefaultParams().data()), c.measSize);
    const StoredValues stored = SavedParams(item, item.DefaultParams());
    EXPECT_EQ(stored.tags, c.params);
    EXPECT_EQ(stored["Description"], "Enter your description here");
    EXPECT_EQ(stored["RF Level"], "-70.000000");
    EXPECT_EQ(stored["FER Averaging"], "100");
    // Zeros are enough here because only the tags are compared, not the values.
    EXPECT_EQ(SavedMeas(item, item.DefaultParams(), std::vector<uint8_t>(c.measSize, 0)).tags, c.meas);
    // The item offers no description through this call, although its block does store a
    // "Description" text.
    EXPECT_EQ(item.Item()->GetDescription(item.DefaultParams().data()), nullptr);
  }
  // This key exists only in the cdma2000 block, so it is checked outside the loop. OCNS being on
  // by default is also why c2kHeld contains the ENAB ON command and the level query, while the
  // scripts of cases that switch it off have neither.
  EXPECT_EQ(SavedParams(C2k(), C2k().DefaultParams())["OCNS Active"], "1");
}

// Each setting is sent only when the tester holds another value; the path loss goes to the connector the tester
// names; the noise, frequency offset and rate variants pick their commands.
TEST(C2kFer, RunsTheFerTestSetOnBothStandards) {
  // Script for the default parameters. Each setting is queried and answered with the value the
  // block already holds (channel 283, FCH 8, offsets 0), so no set command follows those queries.
  // The answer RF1 sends both losses to INP1 and OUTP1, and the -12.5 answered for OCNS must turn
  // up in the results.
  const std::vector<std::pair<std::string, std::string>> c2kHeld = {
      {"INP:STAT?", "RF1"},           {"SIGN:STAT?", "CEST"},          {"PROC:BSS:CHAN?", "283"},
      {"PROC:BSS:CHAN:FFCH?", "8"},   {"PROC:BSS:FROF:FFCH?", "0"},     {"PROC:BSS:PROP:PNOF?", "0"},
      {"PROC:BSS:FROF:FFCH?", "0"},   {"CONF:NETW:STAN?", "NAPC"},      {"SENS:CORR:LOSS:INP1 0.0", ""},
      {"SENS:CORR:LOSS:OUTP1 0.0", ""}, {"CONF:BSS:LEV:OCNS:ENAB ON", ""}, {"CONF:BSS:LEV:OCNS:VAL?", "-12.5"},
      {"CONF:RXQ:FER:FSSC:TSET T1", ""}, {"CONF:RXQ:FER:FSSC:TSET1:ENV:ENAB ON", ""},
      {"CONF:RXQ:FER:FSSC:CONT:TSET1:POW:CDMA -70.0", ""}, {"CONF:RXQ:FER:FSSC:CONT:TSET1:LEV -7.0,-14.0,-13.5", ""},
      {"CONF:RXQ:FER:FSSC:CONT:TSET1:IMP OFF,OFF", ""}, {"CONF:RXQ:FER:FSSC:CONT:TSET1:FRAT:FFCH FULL", ""},
      {"CONF:RXQ:FER:FCH:CONT:TSET1:FRAM 100", ""}, {"CONF:RXQ:FER:FCH:CONT:TSET1:REP SING,CLEX,NONE", ""},
      {"CONF:RXQ:FER:FCH:LIM:TSET1:MFER 0.50", ""}, {"CONF:RXQ:FER:FCH:LIM:TSET1:CLEV 95.0", ""},
      {"READ:RXQ:FER:FCH?", "0.3,100,0.5,95"}};
  // Here the block differs from what the tester answers, so a set command follows each such query:
  // 283 becomes 384, 8 becomes 10, and the offsets become 2 and 12. The second frame offset query
  // is answered with the new 2 and therefore needs no further command. RF2 moves the losses to
  // INP2 and OUTP2. The frequency offset 0.05 goes out with one decimal, as 0.1, and a FER of 0.6
  // exceeds the limit of 0.50.
  const std::vector<std::pair<std::string, std::string>> c2kSet = {
      {"INP:STAT?", "RF2"},           {"SIGN:STAT?", "CEST"},           {"PROC:BSS:CHAN?", "283"},
      {"PROC:BSS:CHAN 384", ""},      {"PROC:BSS:CHAN:FFCH?", "8"},     {"PROC:BSS:CHAN:FFCH 10", ""},
      {"PROC:BSS:FROF:FFCH?", "0"},   {"PROC:BSS:FROF:FFCH 2", ""},     {"PROC:BSS:PROP:PNOF?", "0"},
      {"PROC:BSS:PROP:PNOF 12", ""},  {"PROC:BSS:FROF:FFCH?", "2"},     {"CONF:NETW:STAN?", "KPCS"},
      {"SENS:CORR:LOSS:INP2 3.5", ""}, {"SENS:CORR:LOSS:OUTP2 4.5", ""}, {"CONF:BSS:LEV:OCNS:ENAB OFF", ""},
      {"CONF:RXQ:FER:FSSC:TSET T1", ""}, {"CONF:RXQ:FER:FSSC:TSET1:ENV:ENAB ON", ""},
      {"CONF:RXQ:FER:FSSC:CONT:TSET1:POW:CDMA -70.0", ""}, {"CONF:RXQ:FER:FSSC:CONT:TSET1:LEV -7.0,-14.0,-13.5", ""},
      {"CONF:RXQ:FER:FSSC:CONT:TSET1:IMP 1.5,0.1", ""}, {"CONF:RXQ:FER:FSSC:CONT:TSET1:FRAT:FFCH HALF", ""},
      {"CONF:RXQ:FER:FCH:CONT:TSET1:FRAM 100", ""}, {"CONF:RXQ:FER:FCH:CONT:TSET1:REP SING,CLEX,NONE", ""},
      {"CONF:RXQ:FER:FCH:LIM:TSET1:MFER 0.50", ""}, {"CONF:RXQ:FER:FCH:LIM:TSET1:CLEV 95.0", ""},
      {"READ:RXQ:FER:FCH?", "0.6,100"}};
  // IS-95 counterpart of c2kHeld, with its own command set and the voice call state VCES. The
  // answers equal the defaults, and the FER of 0.5 lies exactly on the limit, which still has to
  // pass.
  const std::vector<std::pair<std::string, std::string>> is95Held = {
      {"INP:STAT?", "RF1"},               {"SIGN:STAT?", "VCES"},       {"PROC:BSS:SIGN:RFCH?", "283"},
      {"PROC:BSS:SIGN:TCH?", "8"},        {"PROC:BSS:SIGN:FOFF?", "0"}, {"PROC:BSS:SIGN:PNOF?", "0"},
      {"SENS:CORR:LOSS:INP1 0.0", ""},    {"SENS:CORR:LOSS:OUTP1 0.0", ""}, {"CONF:RXQ:FER:TSET T1", ""},
      {"CONF:RXQ:FER:TSET1:LEV -70.0,-14.0,-7.0", ""}, {"CONF:RXQ:FER:TSET1:IMP OFF, OFF", ""},
      {"CONF:RXQ:FER:TSET1:FRAT FULL", ""}, {"CONF:RXQ:FER:TSET1:CONT 100,SING,NONE,NONE", ""},
      {"CONF:RXQ:FER:TSET1:LIM:SYMM:VAL 0.5,95.0", ""}, {"READ:RXQ:FER?", "0.5,100"}};
  // The mismatch comes from the other side here: the block keeps its default channel and offsets
  // while the tester answers 200, 9, 1 and 3, so the defaults 283, 8, 0 and 0 are sent. Only noise
  // and frame rate are changed by the case, giving IMP 1.0 and EIGH. TCES is accepted as a call
  // state just like VCES, and 0.51 is just over the limit.
  const std::vector<std::pair<std::string, std::string>> is95Set = {
      {"INP:STAT?", "RF2"},              {"SIGN:STAT?", "TCES"},            {"PROC:BSS:SIGN:RFCH?", "200"},
      {"PROC:BSS:SIGN:RFCH 283", ""},    {"PROC:BSS:SIGN:TCH?", "9"},       {"PROC:BSS:SIGN:TCH 8", ""},
      {"PROC:BSS:SIGN:FOFF?", "1"},      {"PROC:BSS:SIGN:FOFF 0", ""},      {"PROC:BSS:SIGN:PNOF?", "3"},
      {"PROC:BSS:SIGN:PNOF 0", ""},      {"SENS:CORR:LOSS:INP2 0.0", ""},   {"SENS:CORR:LOSS:OUTP2 0.0", ""},
      {"CONF:RXQ:FER:TSET T1", ""},      {"CONF:RXQ:FER:TSET1:LEV -70.0,-14.0,-7.0", ""},
      {"CONF:RXQ:FER:TSET1:IMP 1.0, OFF", ""}, {"CONF:RXQ:FER:TSET1:FRAT EIGH", ""},
      {"CONF:RXQ:FER:TSET1:CONT 100,SING,NONE,NONE", ""}, {"CONF:RXQ:FER:TSET1:LIM:SYMM:VAL 0.5,95.0", ""},
      {"READ:RXQ:FER?", "0.51,100"}};
  // "NAN" to a read-back is no value 0 held: the set command follows.
  std::vector<std::pair<std::string, std::string>> is95Nan = is95Held;
  // The frame offset query is at index 4, so its set command goes in at index 5, directly behind
  // it, and the script grows from 15 to 16 exchanges.
  for (size_t i = 0; i < is95Nan.size(); ++i)
    if (is95Nan[i].first == "PROC:BSS:SIGN:FOFF?") {
      is95Nan[i].second = "NAN";
      is95Nan.insert(is95Nan.begin() + static_cast<std::ptrdiff_t>(i) + 1, {"PROC:BSS:SIGN:FOFF 0", ""});
      break;
    }
  // Noise without a frequency offset, and a frequency offset without noise: each impairment alone.
  const auto impairedBy = [&c2kSet](const char* impairments) {
    // Edits a copy, so c2kSet stays intact for its own case. The argument replaces the matched
    // entry whole and must therefore be the complete command, not just the two impairment values.
    std::vector<std::pair<std::string, std::string>> script = c2kSet;
    // The binding is by reference so that the assignment reaches the script. rfind with position 0
    // can match only at the start of the command, which makes it a prefix test.
    for (auto& [command, answer] : script)
      if (command.rfind("CONF:RXQ:FER:FSSC:CONT:TSET1:IMP ", 0) == 0) command = impairments;
    return script;
  };
  // Noise active at level 1.5 with a frequency offset of 0: the zero offset is sent as OFF, not as
  // a number.
  const std::vector<std::pair<std::string, std::string>> c2kNoiseOnly =
      impairedBy("CONF:RXQ:FER:FSSC:CONT:TSET1:IMP 1.5,OFF");
  // The case keeps AWGN Level at 1.5 but switches the noise off, so the level must not appear in
  // the command. Only the offset of 0.05 does, rounded to 0.1.
  const std::vector<std::pair<std::string, std::string>> c2kOffsetOnly =
      impairedBy("CONF:RXQ:FER:FSSC:CONT:TSET1:IMP OFF,0.1");
  // An OCNS level that is no finite number was not measured.
  std::vector<std::pair<std::string, std::string>> c2kInfiniteOcns = c2kHeld;
  // The number is beyond the range of a double. The case expects OCNS Level Measured to be 0 while
  // the FER is still judged and passes, so an unusable OCNS level does not spoil the verdict.
  for (auto& [command, answer] : c2kInfiniteOcns)
    if (command == "CONF:BSS:LEV:OCNS:VAL?") answer = "-1e999";
  const struct {
    const char* name;
    const LoadedItem& (*item)();
    int group;
    // Values changed from the defaults before the run; an empty list runs the default block
    // unchanged.
    Values set;
    const std::vector<std::pair<std::string, std::string>>& script;
    // Values expected after the run. Only the keys listed are compared, so a key left out of a row
    // is not checked for that case.
    Values params, meas;
    int passed, failed;
  } cases[] = {
      {"cdma2000, tester holds every value, OCNS read back", C2k, kC2kCell, {}, c2kHeld,
       {{"Connector", "0"}, {"Band Class", "1"}},
       {{"FER", "0.300000"}, {"FER Passed", "1"}, {"FER Executed", "1"}, {"OCNS Level", "-12.500000"},
        {"OCNS Level Measured", "1"}},
       1, 0},
      {"cdma2000, noise without a frequency offset", C2k, kC2kCell,
       {{"RF Channel", "384"}, {"FCH", "10"}, {"FCH Frame Offset", "2"}, {"PN Offset", "12"}, {"AWGN Active", "1"},
        {"AWGN Level", "1.5"}, {"Frequency Offset", "0"}, {"Frame Rate", "1"}, {"OCNS Active", "0"},
        {"Attenuation In", "3.5"}, {"Attenuation Out", "4.5"}},
       c2kNoiseOnly, {{"Connector", "1"}}, {{"FER", "0.600000"}, {"FER Passed", "0"}}, 0, 1},
      {"cdma2000, a frequency offset without noise", C2k, kC2kCell,
       {{"RF Channel", "384"}, {"FCH", "10"}, {"FCH Frame Offset", "2"}, {"PN Offset", "12"}, {"AWGN Active", "0"},
        {"AWGN Level", "1.5"}, {"Frequency Offset", "0.05"}, {"Frame Rate", "1"}, {"OCNS Active", "0"},
        {"Attenuation In", "3.5"}, {"Attenuation Out", "4.5"}},
       c2kOffsetOnly, {{"Connector", "1"}}, {{"FER", "0.600000"}, {"FER Passed", "0"}}, 0, 1},
      {"cdma2000, an infinite OCNS level is not measured", C2k, kC2kCell, {}, c2kInfiniteOcns,
       {{"Connector", "0"}}, {{"FER", "0.300000"}, {"FER Passed", "1"}, {"OCNS Level Measured", "0"}}, 1, 0},
      {"cdma2000, every value set, noise with a frequency offset rounded in the command", C2k, kC2kCell,
       {{"RF Channel", "384"}, {"FCH", "10"}, {"FCH Frame Offset", "2"}, {"PN Offset", "12"}, {"AWGN Active", "1"},
        {"AWGN Level", "1.5"}, {"Frequency Offset", "0.05"}, {"Frame Rate", "1"}, {"OCNS Active", "0"},
        {"Attenuation In", "3.5"}, {"Attenuation Out", "4.5"}},
       c2kSet, {{"Connector", "1"}, {"Band Class", "4"}},
       {{"FER", "0.600000"}, {"FER Passed", "0"}, {"FER Executed", "1"}, {"OCNS Level Measured", "0"}}, 0, 1},
      {"IS-95 voice call, tester holds every value, FER at the limit", Is95, kCdmaCell, {}, is95Held,
       {{"Connector", "0"}}, {{"FER", "0.500000"}, {"FER Passed", "1"}, {"FER Executed", "1"}}, 1, 0},
      {"IS-95 voice call, the frame offset read back as NAN is set", Is95, kCdmaCell, {}, is95Nan,
       {{"Connector", "0"}}, {{"FER", "0.500000"}, {"FER Passed", "1"}, {"FER Executed", "1"}}, 1, 0},
      {"IS-95 traffic call, every value set, noise, eighth rate", Is95, kCdmaCell,
       {{"AWGN Active", "1"}, {"Frame Rate", "3"}}, is95Set, {{"Connector", "1"}},
       {{"FER", "0.510000"}, {"FER Passed", "0"}, {"FER Executed", "1"}}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LoadedItem& item = c.item();
    // A fresh copy for each case, so the values set by one row cannot leak into the next.
    std::vector<uint8_t> params = item.DefaultParams();
    if (!c.set.empty()) SetParams(item, params, c.set);
    SequenceHarness h;
    // Plays the part of the preceding call item by making the case's group current. Without it the
    // item would stop in step 0 with a message, as RunsOnlyOnACallOfItsStandard shows. It is
    // handed over by address and so has to exist while the sequence runs.
    Stage before(Groups(c.group));
    h.Add(&before, nullptr, {});
    const int at = h.Add(item, params);
    h.Expect(On(c.group, c.script));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // Reads the block the run worked on, not the local params, because the run itself writes
    // Connector and Band Class: RF1 gives connector 0 and RF2 gives 1, NAPC gives band class 1 and
    // KPCS gives 4.
    const StoredValues p = SavedParams(item, h.Params(at));
    for (const auto& [key, value] : c.params) EXPECT_EQ(p[key], value) << key;
    const StoredValues m = SavedMeas(item, h.Params(at), h.Meas(at));
    for (const auto& [key, value] : c.meas) EXPECT_EQ(m[key], value) << key;
    EXPECT_EQ(h.Link().PassedCount, c.passed);
    EXPECT_EQ(h.Link().FailedCount, c.failed);
    // A FER over the limit counts as a failed result and is no reason for a message, so the list
    // stays empty in the failing cases too.
    EXPECT_TRUE(Messages(h).empty());
  }
}

// The FER test set of the defaults.
const std::vector<std::pair<std::string, std::string>> kFerTestSet = {
    {"CONF:RXQ:FER:FSSC:TSET T1", ""},
    {"CONF:RXQ:FER:FSSC:TSET1:ENV:ENAB ON", ""},
    {"CONF:RXQ:FER:FSSC:CONT:TSET1:POW:CDMA -70.0", ""},
    {"CONF:RXQ:FER:FSSC:CONT:TSET1:LEV -7.0,-14.0,-13.5", ""},
    {"CONF:RXQ:FER:FSSC:CONT:TSET1:IMP OFF,OFF", ""},
    {"CONF:RXQ:FER:FSSC:CONT:TSET1:FRAT:FFCH FULL", ""},
    {"CONF:RXQ:FER:FCH:CONT:TSET1:FRAM 100", ""},
    {"CONF:RXQ:FER:FCH:CONT:TSET1:REP SING,CLEX,NONE", ""},
    {"CONF:RXQ:FER:FCH:LIM:TSET1:MFER 0.50", ""},
    {"CONF:RXQ:FER:FCH:LIM:TSET1:CLEV 95.0", ""}};

// Path loss taken from the phone database replaces the block's values before they are sent, and stays in the run's copy.
TEST(C2kFer, PathLossFromTheTableReplacesTheBlocks) {
  // The same block and phone entry run under both modes. With 0 the block's 1.0 and 2.0 are sent,
  // with 2 the entry's 3.5 and 4.5, so the mode alone decides which pair wins.
  for (const int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    std::vector<uint8_t> params = C2k().DefaultParams();
    // Block values that differ from each other and from the phone's entry, so a swapped or
    // unreplaced loss shows up. OCNS is off to keep its level query out of the script.
    SetParams(C2k(), params, {{"Attenuation In", "1.0"}, {"Attenuation Out", "2.0"}, {"OCNS Active", "0"}});
    SequenceHarness h;
    h.SetAttenuationMode(mode);
    // The call item before has applied the phone's entry.
    Stage before([](SubModuleLink& l) {
      Groups(kC2kCell)(l);
      // Fills 12 pairs, the even elements with the input loss and the odd ones with the output
      // loss. As all pairs are alike, the expected 3.5 and 4.5 do not depend on which pair the
      // item picks.
      for (int i = 0; i < 24; ++i) l.C2kEntry.Loss[i] = i % 2 == 0 ? 3.5 : 4.5;
    });
    h.Add(&before, nullptr, {});
    const int at = h.Add(C2k(), params);
    h.Expect(On(kC2kCell, {{"INP:STAT?", "RF1"}, {"SIGN:STAT?", "CEST"}, {"PROC:BSS:CHAN?", "283"},
                           {"PROC:BSS:CHAN:FFCH?", "8"}, {"PROC:BSS:FROF:FFCH?", "0"}, {"PROC:BSS:PROP:PNOF?", "0"},
                           {"PROC:BSS:FROF:FFCH?", "0"}, {"CONF:NETW:STAN?", "USC"},
                           {mode == 2 ? "SENS:CORR:LOSS:INP1 3.5" : "SENS:CORR:LOSS:INP1 1.0", ""},
                           {mode == 2 ? "SENS:CORR:LOSS:OUTP1 4.5" : "SENS:CORR:LOSS:OUTP1 2.0", ""},
                           {"CONF:BSS:LEV:OCNS:ENAB OFF", ""}}) +
             On(kC2kCell, kFerTestSet) + On(kC2kCell, {{"READ:RXQ:FER:FCH?", "0.1,100"}}));
    const bool ran = h.Run();
    ASSERT_TRUE(ran) << h.Errors().front();
    // The losses are compared exactly, without a tolerance, which works because 1.0, 2.0, 3.5 and
    // 4.5 have exact binary representations.
    const C2kFerParams after = BlockAs<C2kFerParams>(h.Params(at));
    EXPECT_EQ(after.AttenuationIn, mode == 2 ? 3.5 : 1.0);
    EXPECT_EQ(after.AttenuationOut, mode == 2 ? 4.5 : 2.0);
  }
}

// The FER is judged inclusive; "NAN" or text is an invalid result, never a pass; a short answer, a call of the
// other standard or no call ends the item with its message.
TEST(C2kFer, JudgesTheAnswersOfBothStandards) {
  // The number after each name is the step that gets the answer: 16 takes the FER of the cdma2000
  // item, 2 the call state. A result without a usable rate is marked 0xFF instead of 1. The answer
  // "0.1" would be within the limit, but with its second field missing it gives neither a pass nor
  // a fail, only the message.
  kav::cdmameas::test::CheckFerVerdicts(C2k(), {
      {"at the limit", 16, "0.5,100", 1, 1, 1, 0, 0, nullptr},
      {"over the limit", 16, "0.51,100", 0, 1, 0, 1, 0, nullptr},
      {"NAN", 16, "NAN,NAN", 0, 0xFF, 0, 0, 1, nullptr},
      {"not a number", 16, "INV,100", 0, 0xFF, 0, 0, 1, nullptr},
      {"not finite (as -inf it would pass)", 16, "-1e999,100", 0, 0xFF, 0, 0, 1, nullptr},
      {"one field", 16, "0.1", 0, 0, 0, 0, 0, "The number of return values was unexpected low !"},
      {"IS-95 state on a cdma2000 call", 2, "TCES", 0, 0, 0, 0, 0,
       "The Dorn must be in call state to perform this testitem !"},
  });
  // The IS-95 item has its FER in step 12 instead of 16, while the call state is step 2 in both.
  // The last row is the accepted counterpart of the CEST row: VCES lets the item go on without a
  // message. These numbers follow the items' step order, so a step added or removed before them
  // has to be followed up here and in the two calls below.
  kav::cdmameas::test::CheckFerVerdicts(Is95(), {
      {"IS-95 at the limit", 12, "0.5,100", 1, 1, 1, 0, 0, nullptr},
      {"IS-95 NAN", 12, "NAN,100", 0, 0xFF, 0, 0, 1, nullptr},
      {"IS-95 one field", 12, "0.1", 0, 0, 0, 0, 0, "The number of return values was unexpected low !"},
      {"cdma2000 state on an IS-95 call", 2, "CEST", 0, 0, 0, 0, 0,
       "The Dorn must be in call state to perform this testitem !"},
      {"IS-95 voice call", 2, "VCES", 0, 0, 0, 0, 0, nullptr},
  });
  kav::cdmameas::test::CheckUnreadRates(C2k(), 16, "100");
  kav::cdmameas::test::CheckUnreadRates(Is95(), 12, "100");
}

// No exchanges are scripted, since the item has to decide from the current group alone. It
// executes step 0, leaves its message and ends; the run as a whole still succeeds, because an
// unsuitable call is reported as a message and not as an error of the sequence.
TEST(C2kFer, RunsOnlyOnACallOfItsStandard) {
  const struct {
    const char* name;
    const LoadedItem& (*item)();
    // Group made current before the item starts; 0 stands for no call.
    int current;
  } cases[] = {
      {"cdma2000 item, no call yet", C2k, 0},
      {"cdma2000 item on an IS-95 call", C2k, kCdmaCell},
      {"cdma2000 item on 1xEV-DO", C2k, cdma::test::kEvdo},
      {"IS-95 item, no call yet", Is95, 0},
      {"IS-95 item on a cdma2000 call", Is95, kC2kCell},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceHarness h;
    Stage before(Groups(c.current));
    h.Add(&before, nullptr, {});
    const int item = h.Add(c.item(), c.item().DefaultParams());
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(StepNumbers(h, item), std::vector<int>{0});
    EXPECT_EQ(Messages(h), std::vector<std::string>{"This testitem does not support the current instrument state !"});
  }
}

// Demo lists every setting command and passes with a FER within the limit.
TEST(C2kFer, DemoSendsEverySettingAndPasses) {
  const struct {
    const char* name;
    const LoadedItem& (*item)();
    int group;
    // Number of commands listed by a demo run. For IS-95 the 19 equal the length of is95Set, where
    // each setting has both its query and its set command.
    size_t commands;
  } cases[] = {{"cdma2000", C2k, kC2kCell, 28}, {"IS-95", Is95, kCdmaCell, 19}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = c.item().DefaultParams();
    // Moves the limit away from the default 0.5, so the range check below covers a demo FER that
    // goes with the stored limit.
    SetParams(c.item(), params, {{"FER Upper Limit", "2.5"}});
    SequenceHarness h;
    h.SetDemo(true);
    Stage before(Groups(c.group));
    h.Add(&before, nullptr, {});
    const int at = h.Add(c.item(), params);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(SentCommands(h, c.item().Name()).size(), c.commands);
    // One type reads the results of both items. The cdma2000 block is longer, 32 bytes against 16,
    // so it has to begin with the same FER fields for this to work.
    const auto m = BlockAs<kav::cdmafer::CdmaFerMeas>(h.Meas(at));
    EXPECT_GE(m.Fer, 0.0);
    EXPECT_LE(m.Fer, 2.5);
    EXPECT_EQ(m.FerPassed, 1);
    EXPECT_EQ(m.FerExecuted, 1);
    EXPECT_EQ(h.Link().PassedCount, 1);
    // No script answers the connector query here, yet both items are expected to store connector
    // 1.
    EXPECT_EQ(SavedParams(c.item(), h.Params(at))["Connector"], "1");
  }
}

// The test name follows the RF level: above -40 dBm dynamic range, down to -80 dBm inclusive demodulation, below
// it sensitivity; an item that never reached its FER step shows "not performed".
TEST(C2kFer, ReportNamesTheTestByTheLevel) {
  // The levels sit on each bound and 0.1 dB beside it. -40.0 is not above -40 and so already
  // counts as demodulation, and -80.0 still does.
  const struct {
    const char* level;
    const char* name;
  } cases[] = {{"-39.9", "Dynamic Range FER:"},
               {"-40.0", "TCH Demodulation FER:"},
               {"-40.1", "TCH Demodulation FER:"},
               {"-80.0", "TCH Demodulation FER:"},
               {"-80.1", "Sensitivity FER:"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    for (const auto* item : {&C2k(), &Is95()}) {
      std::vector<uint8_t> params = item->DefaultParams();
      // Noise is switched on because the expected parameter line ends with the AWGN level; the 1.0
      // dB in it is the default.
      SetParams(*item, params, {{"RF Level", c.level}, {"AWGN Active", "1"}});
      // With all results zero the FER counts as not executed, which is what brings up "not
      // performed" below.
      std::vector<uint8_t> meas(item->Item()->GetMeasDataSize(params.data()), 0);
      RecordingCanvas canvas;
      // Of the three indices only 1 is expected to return true. All three calls draw on the same
      // canvas, so the texts checked afterwards are those of the whole report.
      EXPECT_FALSE(item->Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
      EXPECT_TRUE(item->Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 1));
      EXPECT_FALSE(item->Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 2));
      const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
      // Compares whole strings, so spacing counts: the report line has "-14.0dB" without a blank
      // but "-7.0 dBm" with one.
      const auto has = [&texts](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
      EXPECT_TRUE(has(c.name));
      EXPECT_TRUE(has("(100 Frames)"));
      EXPECT_TRUE(has(std::string("RF Channel 283, RF Level ") + c.level +
                      " dBm, Traffic Channel 8, Traffic Level -14.0dB, Pilot Level -7.0 dBm, AWGN Level 1.0 dB"));
      EXPECT_TRUE(has("not performed"));
    }
  }
}

// The predefined tests: chosen ones set their values, typed values select the test they match once the number is
// complete, and the two standards differ in the traffic level of the reduced-rate tests.
TEST(C2kFer, DialogAppliesAndMatchesThePredefinedTests) {
  const struct {
    const char* name;
    const LoadedItem& (*item)();
    int choose;      // entry chosen first (0: none)
    int edit;        // edit typed into afterwards (0: none)
    std::string text;
    int selection;   // the list's entry afterwards
    double level;    // FCH or traffic level stored
    double limit;
  } cases[] = {
      {"defaults are user defined", C2k, 0, 0, "", 0, -14.0, 0.5},
      {"sensitivity", C2k, 1, 0, "", 1, -15.6, 0.5},
      {"sensitivity, limit 0.6", C2k, 1, 7016, "0.6", 0, -15.6, 0.6},
      {"sensitivity, limit back at 0.5", C2k, 1, 7016, "0.5", 1, -15.6, 0.5},
      {"sensitivity, level typed up to its point waits", C2k, 1, 7006, "-104.", 1, -15.6, 0.5},
      {"rate set 1 at 4800 bps, cdma2000", C2k, 6, 0, "", 6, -16.1, 1.0},
      {"rate set 1 at 4800 bps, IS-95", Is95, 6, 0, "", 6, -19.1, 1.0},
      {"IS-95 traffic level typed to another test's", Is95, 1, 7005, "-15.6", 1, -15.6, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LoadedItem& item = c.item();
    std::vector<uint8_t> params = item.DefaultParams();
    // -1 is no entry of the list, so a dialog that never opened cannot pass for entry 0, the user
    // defined one.
    int selection = -1;
    bool awgnLevelEnabled = true;
    {
      ScopedDialogs host;
      // The callback is only queued here and runs inside ConfigureTest. It captures locals by
      // reference, so that call has to stay within their scope, and the queueing has to come
      // before it.
      host->QueueDialog([&](kav::dlg::DialogSession& s) {
        // Choosing comes before typing because a chosen test writes its own values into the edits.
        // In the second row sensitivity sets the limit to 0.5, then typing 0.6 matches no test and
        // the selection falls back to 0.
        if (c.choose != 0) s.Select(26004, c.choose);
        if (c.edit != 0) s.SetText(c.edit, c.text);
        selection = s.GetSelection(26004);
        // The AWGN level edit has a different control number in each item's dialog.
        awgnLevelEnabled = s.IsEnabled(&item == &C2k() ? 7018 : 7013);
        // Completes the half-typed level before OK. The selection was read earlier, so it still
        // shows the state while the number ended in its point.
        if (c.edit == 7006) s.SetText(7006, "-104.0");
        s.Click(kav::IDOK);
        return s.Result();
      });
      item.Item()->ConfigureTest(params.data());
    }
    EXPECT_EQ(selection, c.selection);
    const StoredValues stored = SavedParams(item, params);
    // Values are stored as text with six decimals, so -15.6 is expected as "-15.600000". The same
    // level goes under a different key in each standard.
    EXPECT_EQ(stored[&item == &C2k() ? "FCH Level" : "Traffic Level"], kav::Format("%f", c.level));
    EXPECT_EQ(stored["FER Upper Limit"], kav::Format("%f", c.limit));
    // Ties the two together: the level edit is enabled exactly when the stored block has the noise
    // active.
    EXPECT_EQ(awgnLevelEnabled, stored["AWGN Active"] == "1");
  }
}

// A typed PN offset keeps its whole part; Cancel keeps the block; with path loss from the database the
// attenuation edits are disabled.
TEST(C2kFer, DialogStoresTheWholePnOffsetAndGuardsTheLossEdits) {
  const struct {
    const char* name;
    int mode;
    bool ok;
    std::string pn;
    const char* stored;
    bool lossEnabled;
  } cases[] = {
      {"12.7 stored as 12", 0, true, "12.7", "12", true},
      {"cancel keeps 0", 0, false, "12.7", "0", true},
      {"loss from the database", 2, true, "3", "3", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = C2k().DefaultParams();
    // Starts as the opposite of the expected value, so a callback that never ran fails the check.
    bool lossEnabled = !c.lossEnabled;
    {
      ScopedDialogs host;
      ScopedPort port;
      const int mode = c.mode;
      // Answers the dialog's query for the attenuation mode. It has to be installed before
      // ConfigureTest, as mode 2 is what disables the loss edits.
      port->SetHandler(kav::UM_GET_ATTENUATION_MODE, [mode](kav::WPARAM, kav::LPARAM) { return kav::LRESULT{mode}; });
      host->QueueDialog([&](kav::dlg::DialogSession& s) {
        s.SetText(7011, c.pn);
        lossEnabled = s.IsEnabled(7009) && s.IsEnabled(7010);
        // OK writes 12 for a typed 12.7, cutting the fraction instead of rounding up to 13. Cancel
        // drops the same input and the default 0 stays.
        s.Click(c.ok ? kav::IDOK : kav::IDCANCEL);
        return s.Result();
      });
      C2k().Item()->ConfigureTest(params.data());
    }
    EXPECT_EQ(SavedParams(C2k(), params)["PN Offset"], c.stored);
    EXPECT_EQ(lossEnabled, c.lossEnabled);
  }
}

}  // namespace
