// "Basic Initializing" through the item harness: steps against a scripted tester, the address table, demo, report header, keys and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "StartupInitBlocks.h"
#include "kav/DialogModel.h"
#include "kav/ExportData.h"
#include "kav/Format.h"
#include "kav/Module.h"

namespace {

using kav::test::Channel;
using kav::test::CommandsIn;
using kav::test::Exchange;
using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Item;
using kav::test::SentCommands;
using kav::test::SequenceHarness;
using startupinit::StartupInitParams;
using startupinit::StartupInitResult;

// Drives the item through a harness that plays a scripted tester, then compares the commands sent,
// the address table in the link, and the stored measurement block with expected values. Most
// checks are table driven: a case table feeds a check function, and the test loops over the cases
// under a trace with the case name. For the run cases the expected traffic is computed by a small
// model of the function groups, while the resulting addresses are written out by hand, so the two
// check each other. Later tests call the item directly to check drawing, export, key storage and
// the dialog. The language setting is shared by the tests, so those that switch it set it back to
// English.
constexpr size_t kParamSize = sizeof(StartupInitParams);
constexpr size_t kMeasSize = sizeof(StartupInitResult);

// Returns the struct by value, so a test can change single fields and turn the result into a block
// again with BytesOf without touching the source bytes.
StartupInitResult Result(const std::vector<uint8_t>& meas) { return BlockAs<StartupInitResult>(meas); }

template <size_t N>
std::string Text(const char (&field)[N]) {
  // The bounded search stops at the end of the field, so a text that fills all N characters
  // without a terminator is still read correctly.
  return std::string(field, strnlen(field, N));
}

// A text field filled as a file may hold it: a text as long as the field gets no terminator.
template <size_t N>
void Fill(char (&field)[N], const std::string& text) {
  // Clearing first leaves zeros behind a short text. The copy is limited to N and not N - 1, so a
  // text of N or more characters fills the field to its last byte.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

// The option list inside a stored block, where later items read it.
const char* OptionListIn(const std::vector<uint8_t>& meas) {
  // The pointer leads into the storage of the vector passed in. Tests compare it with
  // TesterOptions by address and not by content, so it must be taken from the harness's own block
  // and not from a copy.
  return reinterpret_cast<const char*>(meas.data() + offsetof(StartupInitResult, OptionList));
}

std::vector<uint8_t> Params(uint32_t mask, bool skipReset = false, bool reportScreen = false, bool extRef = false) {
  // The braces zero the reserved byte too, which matters because blocks are compared byte for
  // byte. Params(0x1, false, true) gives 01 00 00 00, 00, 01, 00, 00 on a little-endian machine.
  StartupInitParams p{};
  p.GroupMask = mask;
  p.SkipReset = skipReset ? 1 : 0;
  p.ReportScreen = reportScreen ? 1 : 0;
  p.ExternalReference = extRef ? 1 : 0;
  return BytesOf(p);
}

uint32_t Mask(const std::vector<uint8_t>& p) { return BlockAs<StartupInitParams>(p).GroupMask; }

// Today as year, month and day of the local calendar.
std::vector<int> LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The tm structure counts years from 1900 and months from 0, while the stored block holds the
  // full year and months from 1. December 2006 arrives as 106 and 11 and becomes 2006 and 12.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Expected table: the listed entries, -1 elsewhere.
std::vector<int> Table(const std::map<int, int>& entries) {
  // An entry of -1 stands for a group without an address. Filling the whole table first means a
  // comparison also fails when the item writes an entry that the case doesn't list.
  std::vector<int> table(SecAddrCount, -1);
  for (auto [entry, address] : entries) table[static_cast<size_t>(entry)] = address;
  return table;
}

// Copies the array out of the link so that it can be compared as a whole with the result of Table,
// unlisted entries included.
std::vector<int> TableOf(const SubModuleLink& link) {
  return std::vector<int>(std::begin(link.SecAddressTable), std::end(link.SecAddressTable));
}

TEST(StartupInit, NameDefaultsAndSizes) {
  EXPECT_EQ(Item().Name(), "Basic Initializing");
  kav::SetLanguage(kav::LangGerman);
  EXPECT_EQ(Item().Name(), "Basic Initializing") << "sequence files find the item by this name";
  // The language is global state. Without this line the tests that run afterwards would see German
  // labels and dates.
  kav::SetLanguage(kav::LangEnglish);
  // Read as a little-endian number the first four bytes are 0x3FFFF, so bits 0 to 17 are selected
  // and bit 18, used by the two EVDO1XAT entries, is off. The three flags are off as well.
  EXPECT_EQ(Item().DefaultParams(), (std::vector<uint8_t>{0xFF, 0xFF, 0x03, 0, 0, 0, 0, 0}));
  // The fill value 0xAA differs from each default byte, so the comparison shows exactly which
  // bytes LoadDefaults writes.
  std::vector<uint8_t> dirty(kParamSize, 0xAA);
  Item().Item()->LoadDefaults(dirty.data());
  EXPECT_EQ(dirty, (std::vector<uint8_t>{0xFF, 0xFF, 0x03, 0, 0, 0, 0, 0xAA})) << "the eighth byte is not touched";
  EXPECT_EQ(Item().Item()->GetMeasDataSize(nullptr), 1814);
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 8);
}

// Default parameters and the option list "J5" alone, command by command.
TEST(StartupInit, DefaultRunWithJ5AssignsEveryDefaultGroupInStepOrder) {
  SequenceHarness h;
  int init = h.Add(Item(), Item().DefaultParams());
  // These link fields are set before the run because the item copies them into its measurement
  // block, where they are checked at the end.
  std::strcpy(h.Link().OperatorName, "Hans");
  std::strcpy(h.Link().ReportComment, "Night shift");
  std::strcpy(h.Link().HeaderBitmapPath, "logo.bmp");
  h.Link().SequenceName = "Production <PHONE1>";
  // Shortens the script below. A command that is not a query gets an empty answer.
  auto cmd = [](const char* c, const char* a = "") { return Exchange{Channel::Tester, c, a}; };
  std::vector<Exchange> script = {
      cmd("*IDN?", "Tellmark,Dorn 60,100001/042,V4.20"),
      cmd("*OPT?", "J5"),
      cmd("*SEC 0"), cmd("SYST:NONV:DIS"),
      cmd("*CLS;*RST;*OPC?", "1"),
      cmd("SYST:GTRM:COMP OFF"), cmd("TRAC:REM:MODE:DISP OFF"), cmd("CONF:SYNC:FREQ:REF:MODE INT"),
      cmd("*CLS;SYST:REM:ADDR:SEC 1,\"RF_NSig\""), cmd("*STB?", "0"),
      cmd("*CLS;SYST:REM:ADDR:SEC 2,\"GSM400MS_Sig\""), cmd("SYST:REM:ADDR:SEC 3,\"GSM400MS_NSig\""), cmd("*STB?", "0"),
      cmd("*CLS;SYST:REM:ADDR:SEC 4,\"GSM850MS_Sig\""), cmd("SYST:REM:ADDR:SEC 5,\"GSM850MS_NSig\""), cmd("*STB?", "0"),
      cmd("*CLS;SYST:REM:ADDR:SEC 6,\"GSM900MS_Sig\""), cmd("SYST:REM:ADDR:SEC 7,\"GSM900MS_NSig\""), cmd("*STB?", "0"),
      cmd("*CLS;SYST:REM:ADDR:SEC 8,\"GSM1800MS_Sig\""), cmd("SYST:REM:ADDR:SEC 9,\"GSM1800MS_NSig\""),
      cmd("*STB?", "0"),
      cmd("*CLS;SYST:REM:ADDR:SEC 10,\"GSM1900MS_Sig\""), cmd("SYST:REM:ADDR:SEC 11,\"GSM1900MS_NSig\""),
      cmd("*STB?", "0"),
      cmd("*CLS;SYST:REM:ADDR:SEC 12,\"IS136800MS_Sig\""), cmd("SYST:REM:ADDR:SEC 13,\"IS136800MS_NSig\""),
      cmd("*STB?", "0"),
      cmd("*CLS;SYST:REM:ADDR:SEC 14,\"IS1361900MS_Sig\""), cmd("SYST:REM:ADDR:SEC 15,\"IS1361900MS_NSig\""),
      cmd("*STB?", "0"),
      cmd("*CLS;SYST:REM:ADDR:SEC 16,\"CDMA_Cell_MS_Sig\""), cmd("SYST:REM:ADDR:SEC 17,\"CDMA_Cell_MS_NSig\""),
      cmd("*STB?", "0"),
      cmd("*CLS;SYST:REM:ADDR:SEC 18,\"CDMA_PCS_MS_Sig\""), cmd("SYST:REM:ADDR:SEC 19,\"CDMA_PCS_MS_NSig\""),
      cmd("*STB?", "0"),
      cmd("*CLS;SYST:REM:ADDR:SEC 20,\"AMPSMS_Sig\""), cmd("SYST:REM:ADDR:SEC 21,\"AMPSMS_NSig\""), cmd("*STB?", "0"),
      cmd("*CLS;SYST:REM:ADDR:SEC 22,\"BLUETOOTH_Sig\""), cmd("SYST:REM:ADDR:SEC 23,\"BLUETOOTH_NSig\""),
      cmd("*STB?", "0"),
      cmd("*CLS;SYST:REM:ADDR:SEC 24,\"CDMA2K450MS_Sig\""), cmd("SYST:REM:ADDR:SEC 25,\"CDMA2K450MS_NSig\""),
      cmd("*STB?", "0"),
      cmd("*CLS;SYST:REM:ADDR:SEC 26,\"CDMA2KCellMS_Sig\""), cmd("SYST:REM:ADDR:SEC 27,\"CDMA2KCellMS_NSig\""),
      cmd("*STB?", "0"),
      cmd("*CLS;SYST:REM:ADDR:SEC 28,\"CDMA2KPCSMS_Sig\""), cmd("SYST:REM:ADDR:SEC 29,\"CDMA2KPCSMS_NSig\""),
      cmd("*STB?", "0"),
      cmd("*CLS;SYST:REM:ADDR:SEC 30,\"CDMA2KIMT2KMS_Sig\""), cmd("SYST:REM:ADDR:SEC 31,\"CDMA2KIMT2KMS_NSig\""),
      cmd("*STB?", "0"),
      cmd("*CLS;SYST:REM:ADDR:SEC 32,\"WCDMA19UEFDD_NSig\""), cmd("*STB?", "0"),
      cmd("*CLS;SYST:REM:ADDR:SEC 33,\"WCDMA19UEFDD_Sig\""), cmd("*STB?", "0"),
  };
  h.Expect(script);
  // The day is taken before and after the run, because the run may cross midnight. The stamped
  // date has to match one of the two.
  const std::vector<int> dayBefore = LocalDate();
  // The message after the macro is evaluated only when the check fails, so front() is not called
  // on an empty error list after a good run.
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  const std::vector<int> dayAfter = LocalDate();
  // Compares the complete command sequence, so an extra, missing or reordered command fails even
  // where the final table would come out the same.
  EXPECT_EQ(SentCommands(h), CommandsIn(script));

  // 26 steps, each one ExecuteTest; only the last one ends the item.
  ASSERT_EQ(h.Steps().size(), 26u);
  // Steps count from 0, and the item may report itself done only in step 25. If it did so earlier,
  // the groups behind that step would get no address.
  for (size_t i = 0; i < 26; ++i) {
    EXPECT_EQ(h.Steps()[i].stepNumber, static_cast<int>(i));
    EXPECT_EQ(h.Steps()[i].itemDone, i == 25) << "step " << i;
    EXPECT_EQ(h.Steps()[i].stepResult, 0);
  }
  // Group steps start at 5, so step 23 is index 18 of the list in Groups(), the audio group. Its
  // bit 2 is set in the default mask, but the option list "J5" holds no "H51".
  EXPECT_TRUE(h.Steps()[23].commands.empty()) << "audio: H51 missing";
  EXPECT_TRUE(h.Steps()[24].commands.empty()) << "1xEV-DO not selected by default";

  // Entries in step order with their addresses 1..33.
  const int order[] = {SecAddrRFNSig,         SecAddrGSM400Sig,     SecAddrGSM400NSig,     SecAddrGSM850Sig,
                       SecAddrGSM850NSig,     SecAddrGSM900Sig,     SecAddrGSM900NSig,     SecAddrGSM1800Sig,
                       SecAddrGSM1800NSig,    SecAddrGSM1900Sig,    SecAddrGSM1900NSig,    SecAddrIS136800Sig,
                       SecAddrIS136800NSig,   SecAddrIS1361900Sig,  SecAddrIS1361900NSig,  SecAddrCDMACellSig,
                       SecAddrCDMACellNSig,   SecAddrCDMAPCSSig,    SecAddrCDMAPCSNSig,    SecAddrAMPSSig,
                       SecAddrAMPSNSig,       SecAddrBluetoothSig,  SecAddrBluetoothNSig,  SecAddrCDMA2K450Sig,
                       SecAddrCDMA2K450NSig,  SecAddrCDMA2KCellSig, SecAddrCDMA2KCellNSig, SecAddrCDMA2KPCSSig,
                       SecAddrCDMA2KPCSNSig,  SecAddrCDMA2KIMT2KSig, SecAddrCDMA2KIMT2KNSig, SecAddrWCDMANSig,
                       SecAddrWCDMASig};
  std::map<int, int> table;
  // Addresses are handed out without gaps from 1 in step order, so the entry at position i expects
  // i + 1.
  for (size_t i = 0; i < std::size(order); ++i) table[order[i]] = static_cast<int>(i) + 1;
  EXPECT_EQ(TableOf(h.Link()), Table(table));
  // The sum is one address for RF, two for each of the 15 paired groups and one for each of the
  // two WCDMA steps: 1 + 30 + 2 = 33.
  EXPECT_EQ(h.Link().LastSecAddress, 33);
  EXPECT_EQ(h.Link().CurrentSecAddress, 0);

  const StartupInitResult m = Result(h.Meas(init));
  EXPECT_EQ(Text(m.TesterIdent), "Tellmark,Dorn 60,100001/042,V4.20");
  EXPECT_EQ(Text(m.OptionList), "J5");
  EXPECT_EQ(Text(m.HeaderOperator), "Hans");
  EXPECT_EQ(Text(m.HeaderComment), "Night shift");
  EXPECT_EQ(Text(m.HeaderBitmap), "logo.bmp");
  EXPECT_EQ(Text(m.SequenceFile), "Production <PHONE1>");
  EXPECT_EQ(m.TimeValid, 1);
  const std::vector<int> stamped = {m.Year, m.Month, m.Day};
  EXPECT_TRUE(stamped == dayBefore || stamped == dayAfter)
      << m.Year << "-" << m.Month << "-" << m.Day << " is not the day of the run";
  // The year and weekday limits are plausibility checks that hold on whatever day the test runs.
  // The exact date was compared above.
  EXPECT_GE(m.Year, 2020) << "year";
  EXPECT_LE(m.DayOfWeek, 6) << "day of week";
  EXPECT_EQ(h.Link().TesterOptions, OptionListIn(h.Meas(init)))
      << "later items read the option list in the running report's block";
}

// ---- The step machine in variants: a model of the expected traffic built from the
// function-group table, and the resulting address table given explicitly per case.

struct GroupDef {
  // Position in GroupMask. Two entries may share a bit when the signalling and non-signalling
  // parts need different options, as with bits 17 and 18.
  int bit;
  // One matching code is enough, and the match is a plain substring search, so "J93" is also found
  // within "J931".
  std::vector<std::string> codes;  // empty: no option test
  // The first name also serves as the key for the group's answer in RunCase::status.
  std::vector<std::string> names;  // one or two groups
};

// The order of the entries is the order of the item's steps: index i belongs to step i + 5.
// Inserting or moving an entry shifts the steps that CheckRun looks at and the addresses that
// ScriptFor predicts.
const std::vector<GroupDef>& Groups() {
  static const std::vector<GroupDef> groups = {
      {0, {}, {"RF_NSig"}},
      {10, {"J5", "J61"}, {"GSM400MS_Sig", "GSM400MS_NSig"}},
      {11, {"J5", "J65"}, {"GSM850MS_Sig", "GSM850MS_NSig"}},
      {12, {"J5", "J62"}, {"GSM900MS_Sig", "GSM900MS_NSig"}},
      {13, {"J5", "J63"}, {"GSM1800MS_Sig", "GSM1800MS_NSig"}},
      {14, {"J5", "J64"}, {"GSM1900MS_Sig", "GSM1900MS_NSig"}},
      {15, {"J5", "J66"}, {"IS136800MS_Sig", "IS136800MS_NSig"}},
      {16, {"J5", "J67"}, {"IS1361900MS_Sig", "IS1361900MS_NSig"}},
      {4, {"J5", "J91"}, {"CDMA_Cell_MS_Sig", "CDMA_Cell_MS_NSig"}},
      {5, {"J5", "J92"}, {"CDMA_PCS_MS_Sig", "CDMA_PCS_MS_NSig"}},
      {1, {"J5", "J68"}, {"AMPSMS_Sig", "AMPSMS_NSig"}},
      {3, {"J5", "J73"}, {"BLUETOOTH_Sig", "BLUETOOTH_NSig"}},
      {6, {"J5", "J93"}, {"CDMA2K450MS_Sig", "CDMA2K450MS_NSig"}},
      {7, {"J5", "J94"}, {"CDMA2KCellMS_Sig", "CDMA2KCellMS_NSig"}},
      {8, {"J5", "J98"}, {"CDMA2KPCSMS_Sig", "CDMA2KPCSMS_NSig"}},
      {9, {"J5", "J98"}, {"CDMA2KIMT2KMS_Sig", "CDMA2KIMT2KMS_NSig"}},
      {17, {"J5", "J75", "J76"}, {"WCDMA19UEFDD_NSig"}},
      {17, {"J5", "J77", "J78", "J79"}, {"WCDMA19UEFDD_Sig"}},
      {2, {"H51"}, {"AUDIO_NSig"}},
      {18, {"J5", "J97"}, {"EVDO1XAT_NSig"}},
      {18, {"J5", "J931", "J941", "J981", "J961"}, {"EVDO1XAT_Sig"}},
  };
  return groups;
}

// One run with its input, the answers of the scripted tester and the expected outcome. The table
// and last address are given by hand rather than computed, so an error in the ScriptFor model
// can't hide an equal error in the item.
struct RunCase {
  const char* name;
  // Raw bytes rather than a struct, so a case can hold flag values other than 0 and 1.
  std::vector<uint8_t> params;
  std::string identity;
  std::string options;                               // the "*OPT?" answer
  std::map<std::string, std::string> status;         // "*STB?" answer after a group's step (default "0")
  // ScriptFor answers each command listed here with "1", since the step ends in an *OPC? query.
  std::vector<std::string> step3;                    // expected commands of step 3
  // ScriptFor gives the commands listed here an empty answer, so only commands without a query
  // belong in this field.
  std::vector<std::string> step4;                    // and of step 4
  bool stops;                                        // the identity names neither tester
  std::string optionList;                            // OptionList afterwards
  std::map<int, int> table;                          // expected SecAddressTable entries (others -1)
  int last;                                          // LastSecAddress
};

std::string Cleaned(std::string list) {
  // The search starts at the front after each cut, so runs of zero entries vanish completely:
  // "J73,0,0" becomes "J73,0" and then "J73". The loop ends because each pass makes the list two
  // characters shorter.
  for (size_t p; (p = list.find(",0")) != std::string::npos;) list.erase(p, 2);
  return list;
}

// The traffic the tester sees for a case: identity, options, reset, settings, then one
// assignment per selected and installed group with addresses that follow the accepted ones.
std::vector<Exchange> ScriptFor(const RunCase& c) {
  std::vector<Exchange> s{{Channel::Tester, "*IDN?", c.identity}};
  // After an identity that names neither tester the item must send nothing more, not even the
  // option query.
  if (c.stops) return s;
  s.push_back({Channel::Tester, "*OPT?", c.options});
  s.push_back({Channel::Tester, "*SEC 0", ""});
  s.push_back({Channel::Tester, "SYST:NONV:DIS", ""});
  for (const auto& x : c.step3) s.push_back({Channel::Tester, x, "1"});
  for (const auto& x : c.step4) s.push_back({Channel::Tester, x, ""});
  // The option search works on the list without its "0" entries, the same form that the item is
  // expected to store.
  const std::string options = Cleaned(c.options);
  const uint32_t mask = Mask(c.params);
  // The highest address accepted so far. It grows only when a group is accepted, so the next group
  // always starts at last + 1.
  int last = 0;
  for (size_t i = 0; i < Groups().size(); ++i) {
    const GroupDef& g = Groups()[i];
    if (!((mask >> g.bit) & 1)) continue;
    // A group without codes, which is only RF, counts as installed whatever the options say, even
    // with an empty option list.
    bool installed = g.codes.empty();
    for (const auto& code : g.codes) installed = installed || options.find(code) != std::string::npos;
    if (!installed) continue;
    // Both commands of a pair take their numbers from the same unchanged value: with last at 1
    // they get 2 and 3. Only the first carries *CLS, which clears the status once, so the *STB?
    // that follows reports on both.
    for (size_t k = 0; k < g.names.size(); ++k) {
      s.push_back({Channel::Tester,
                   kav::Format("%sSYST:REM:ADDR:SEC %i,\"%s\"", k == 0 ? "*CLS;" : "", last + 1 + static_cast<int>(k),
                               g.names[k].c_str()),
                   ""});
    }
    // Looked up by the first name only, because a pair is queried once after both assignments. A
    // group that the case doesn't list answers "0".
    auto st = c.status.find(g.names[0]);
    std::string status = st == c.status.end() ? "0" : st->second;
    s.push_back({Channel::Tester, "*STB?", status});
    // RF at index 0 counts as accepted whatever its status. For the other groups the text must be
    // exactly "0", so "+0" or "0 " is a refusal. In RefusedGroupsGetNoEntry GSM850 is offered 4
    // and 5 and refused, and GSM900 is then offered 4 and 5 again.
    if (i == 0 || status == "0") last += static_cast<int>(g.names.size());
  }
  return s;
}

// The *OPC? at the end makes the tester answer only when the reset is complete, so the settings
// that follow don't overtake it. With SkipReset set the cases expect the same line without *RST.
const std::vector<std::string> kResetStep = {"*CLS;*RST;*OPC?"};
// Expected settings when neither the report screen nor the external reference is selected. It and
// kResetStep must stay above kRunCases: objects in one source file are initialized in order of
// definition, and the table copies both while it is built.
const std::vector<std::string> kPlainSettings = {"SYST:GTRM:COMP OFF", "TRAC:REM:MODE:DISP OFF",
                                                 "CONF:SYNC:FREQ:REF:MODE INT"};

// The masks select groups by the bits listed in Groups(). 0x9 is bits 0 and 3, RF and Bluetooth;
// 0x1001 is bits 0 and 12, RF and GSM900; 0x3C07 is bits 0 to 2 and 10 to 13. In
// J931CountsForTwoGroups, 0x40040 selects bits 6 and 18: "J931" satisfies the search for "J93" and
// the second EVDO entry, but not the first one, which needs "J5" or "J97". That leaves addresses 1
// and 2 for the pair and 3 for EVDO signalling.
const RunCase kRunCases[] = {
    {"BluetoothTesterIsAccepted", Params(0x9), "Tellmark,Wexel 200,100123/007,V2.10", "J73,0,0", {}, kResetStep,
     kPlainSettings, false, "J73",
     {{SecAddrRFNSig, 1}, {SecAddrBluetoothSig, 2}, {SecAddrBluetoothNSig, 3}}, 3},
    {"NeitherTesterStops", Params(0x3FFFF), "Acme,Signal Box 9,1,V1", "J5", {}, {}, {}, true, "", {}, 0},
    {"IdentityIsCaseSensitive", Params(0x3FFFF), "tellmark,dorn 60,1,V1", "J5", {}, {}, {}, true, "", {}, 0},
    {"ZeroEntriesRemoved", Params(0x1001), "Dorn60", "H21,0,0,J5,J71", {}, kResetStep, kPlainSettings, false,
     "H21,J5,J71", {{SecAddrRFNSig, 1}, {SecAddrGSM900Sig, 2}, {SecAddrGSM900NSig, 3}}, 3},
    // A refused assignment hands its numbers to the next group; only an exact "0" counts.
    {"RefusedGroupsGetNoEntry", Params(0x3C07), "Dorn60", "J5,H51",
     {{"GSM850MS_Sig", "4"}, {"AUDIO_NSig", "0 "}, {"AMPSMS_Sig", "+0"}}, kResetStep, kPlainSettings, false,
     "J5,H51",
     {{SecAddrRFNSig, 1}, {SecAddrGSM400Sig, 2}, {SecAddrGSM400NSig, 3}, {SecAddrGSM900Sig, 4},
      {SecAddrGSM900NSig, 5}, {SecAddrGSM1800Sig, 6}, {SecAddrGSM1800NSig, 7}},
     7},
    // RF's status is not looked at.
    {"RfStatusIgnored", Params(0x1), "Dorn60", "", {{"RF_NSig", "4"}}, kResetStep, kPlainSettings, false, "",
     {{SecAddrRFNSig, 1}}, 1},
    {"SkipResetScreenAndExternalReference", Params(0, true, true, true), "Dorn60", "J5", {}, {"*CLS;*OPC?"},
     {"SYST:GTRM:COMP OFF", "TRAC:REM:MODE:DISP ON", "CONF:SYNC:FREQ:REF 10MHz", "CONF:SYNC:FREQ:REF:MODE EXT"},
     false, "J5", {}, 0},
    {"ExternalReferenceWithReset", Params(0, false, false, true), "Dorn60", "J5", {}, kResetStep,
     {"SYST:GTRM:COMP OFF", "TRAC:REM:MODE:DISP OFF", "CONF:SYNC:FREQ:REF 10MHz", "CONF:SYNC:FREQ:REF:MODE EXT"},
     false, "J5", {}, 0},
    // A block read byte for byte from a file may hold other values than 1 in a flag.
    {"FlagBytesFromAFile", {0, 0, 0, 0, 2, 0, 0xFF, 0}, "Dorn60", "J5", {}, {"*CLS;*OPC?"},
     {"SYST:GTRM:COMP OFF", "TRAC:REM:MODE:DISP OFF", "CONF:SYNC:FREQ:REF 10MHz", "CONF:SYNC:FREQ:REF:MODE EXT"},
     false, "J5", {}, 0},
    {"SkipResetInternalReference", Params(0, true), "Dorn60", "J5", {}, {"*CLS;*OPC?"}, kPlainSettings, false, "J5",
     {}, 0},
    // "J931" holds "J93": the cdma2000 450 MHz group and 1xEV-DO signalling count as installed.
    {"J931CountsForTwoGroups", Params(0x40040), "Dorn60", "J931", {}, kResetStep, kPlainSettings, false, "J931",
     {{SecAddrCDMA2K450Sig, 1}, {SecAddrCDMA2K450NSig, 2}, {SecAddrEVDOSig, 3}}, 3},
    {"SingleCodesWithoutJ5", Params(0x3FFFF), "Dorn60", "J62,J75,J98,H51", {}, kResetStep, kPlainSettings,
     false, "J62,J75,J98,H51",
     {{SecAddrRFNSig, 1}, {SecAddrGSM900Sig, 2}, {SecAddrGSM900NSig, 3}, {SecAddrCDMA2KPCSSig, 4},
      {SecAddrCDMA2KPCSNSig, 5}, {SecAddrCDMA2KIMT2KSig, 6}, {SecAddrCDMA2KIMT2KNSig, 7}, {SecAddrWCDMANSig, 8},
      {SecAddrAudioNSig, 9}},
     9},
    {"EveryGroupInstalled", Params(0x7FFFF), "Dorn60", "J5,H51", {}, kResetStep, kPlainSettings, false, "J5,H51",
     {{SecAddrRFNSig, 1},         {SecAddrGSM400Sig, 2},       {SecAddrGSM400NSig, 3},      {SecAddrGSM850Sig, 4},
      {SecAddrGSM850NSig, 5},     {SecAddrGSM900Sig, 6},       {SecAddrGSM900NSig, 7},      {SecAddrGSM1800Sig, 8},
      {SecAddrGSM1800NSig, 9},    {SecAddrGSM1900Sig, 10},     {SecAddrGSM1900NSig, 11},    {SecAddrIS136800Sig, 12},
      {SecAddrIS136800NSig, 13},  {SecAddrIS1361900Sig, 14},   {SecAddrIS1361900NSig, 15},  {SecAddrCDMACellSig, 16},
      {SecAddrCDMACellNSig, 17},  {SecAddrCDMAPCSSig, 18},     {SecAddrCDMAPCSNSig, 19},    {SecAddrAMPSSig, 20},
      {SecAddrAMPSNSig, 21},      {SecAddrBluetoothSig, 22},   {SecAddrBluetoothNSig, 23},  {SecAddrCDMA2K450Sig, 24},
      {SecAddrCDMA2K450NSig, 25}, {SecAddrCDMA2KCellSig, 26},  {SecAddrCDMA2KCellNSig, 27}, {SecAddrCDMA2KPCSSig, 28},
      {SecAddrCDMA2KPCSNSig, 29}, {SecAddrCDMA2KIMT2KSig, 30}, {SecAddrCDMA2KIMT2KNSig, 31}, {SecAddrWCDMANSig, 32},
      {SecAddrWCDMASig, 33},      {SecAddrAudioNSig, 34},      {SecAddrEVDONSig, 35},       {SecAddrEVDOSig, 36}},
     36},
};

// Runs one case on a fresh harness. A failed ASSERT leaves only this function, so the loop in the
// test still goes on to the remaining cases.
void CheckRun(const RunCase& c) {
  SequenceHarness h;
  int init = h.Add(Item(), c.params);
  const std::vector<Exchange> script = ScriptFor(c);
  // The script has to be queued before Run, because the tester's answers are taken from it while
  // the steps execute.
  h.Expect(script);
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(SentCommands(h), CommandsIn(script));
  EXPECT_EQ(TableOf(h.Link()), Table(c.table));
  EXPECT_EQ(h.Link().LastSecAddress, c.last);
  // Bound by reference on purpose. A copy would have its own storage, and the address comparison
  // with TesterOptions at the end would fail.
  const std::vector<uint8_t>& m = h.Meas(init);
  if (c.stops) {
    ASSERT_EQ(h.Steps().size(), 1u);
    // The single step must ask for the end of the whole test and not just finish this item, since
    // later items would find no address table to work with.
    EXPECT_EQ(h.Steps()[0].stepResult, StepToTestEnd);
    EXPECT_TRUE(h.Steps()[0].itemDone);
    // Comparing with a block of zeros shows that operator, time stamp and sequence name are not
    // written either when the tester is not recognized.
    EXPECT_EQ(m, std::vector<uint8_t>(kMeasSize, 0)) << "the header data stays empty";
    EXPECT_STREQ(h.Link().TesterOptions, "");
    auto shown = h.Dialogs().Log();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "message");
    EXPECT_EQ(shown[0].text, "The sequence had been stopped, there was no Dorn found !");
    // The low four bits of a message box type hold its set of buttons. The mask drops the icon and
    // other bits, which this check leaves open.
    EXPECT_EQ(shown[0].type & 0xF, kav::MB_OK);
    // The checks below expect all 26 steps and a filled block, neither of which exists after a
    // stop.
    return;
  }
  // A run with an accepted tester must not open a dialog, because it would hold up an unattended
  // sequence.
  EXPECT_TRUE(h.Dialogs().Log().empty());
  ASSERT_EQ(h.Steps().size(), 26u);
  EXPECT_EQ(h.Steps()[3].commands, c.step3);
  EXPECT_EQ(h.Steps()[4].commands, c.step4);
  // Steps without commands (groups not selected or not installed) are evaluated at once.
  for (int step = 5; step <= 25; ++step) {
    // Step 5 is index 0 in Groups() and step 25 is index 20, so the table must keep its 21
    // entries.
    const GroupDef& g = Groups()[static_cast<size_t>(step - 5)];
    // Only groups without their mask bit are checked here. A selected group whose option is
    // missing is covered by the traffic comparison above, as ScriptFor lists no command for it.
    if (!((Mask(c.params) >> g.bit) & 1)) {
      EXPECT_TRUE(h.Steps()[static_cast<size_t>(step)].commands.empty()) << step;
    }
  }
  EXPECT_EQ(Text(Result(m).TesterIdent), c.identity);
  EXPECT_EQ(Text(Result(m).OptionList), c.optionList);
  EXPECT_EQ(h.Link().TesterOptions, OptionListIn(m));
}

TEST(StartupInit, TrafficAndAddressTable) {
  for (const RunCase& c : kRunCases) {
    // Adds the case name to the failure messages of CheckRun, whose own line numbers are the same
    // for each case.
    SCOPED_TRACE(c.name);
    CheckRun(c);
  }
}

// An item that sends the run back to the initialisation once, with a group in use.
class JumpBackOnce : public TestItems {
public:
  void GetName(char* buffer, int length) override { std::strncpy(buffer, "Jumper", static_cast<size_t>(length)); }
  bool EvaluateResult(void* link, void*, void*) override {
    auto* l = static_cast<SubModuleLink*>(link);
    // From the second call on the link is left alone. Without this the run would jump back again
    // and again and never reach its end.
    if (jumped) return true;
    jumped = true;
    // A nonzero value, so that the final check for 0 proves that the initialization resets the
    // field and doesn't just find it untouched.
    l->CurrentSecAddress = 7;
    l->StepResult = StepJumpBack;
    // The target is given by the item's name, so it must match what GetName of the initialization
    // item returns in each language.
    l->JumpTarget = "Basic Initializing";
    return true;
  }
  // Belongs to the object and not to the link, so it keeps its value when the sequence passes this
  // item a second time.
  bool jumped = false;
};

// A second pass counts from 1 again; a group the tester refuses this time has no entry,
// rather than the first pass's numbers that now belong to the next group.
TEST(StartupInit, SecondPassAssignsAnew) {
  SequenceHarness h;
  JumpBackOnce jumper;
  // 0x3001 sets bits 0, 12 and 13: RF, GSM900 and GSM1800. Another group has to follow GSM900 so
  // that the refused numbers are given to someone else.
  h.Add(Item(), Params(0x3001));
  h.Add(&jumper, nullptr, {});
  std::vector<Exchange> script;
  // The status of GSM900 is the only input that changes between the passes. With "0" GSM1800 gets
  // 4 and 5; with "4" the numbers 2 and 3 stay free and GSM1800 takes them.
  for (const char* gsm900Status : {"0", "4"}) {
    const std::vector<Exchange> pass = {
        {Channel::Tester, "*IDN?", "Dorn60"},
        {Channel::Tester, "*OPT?", "J5"},
        {Channel::Tester, "*SEC 0", ""},
        {Channel::Tester, "SYST:NONV:DIS", ""},
        {Channel::Tester, "*CLS;*RST;*OPC?", "1"},
        {Channel::Tester, "SYST:GTRM:COMP OFF", ""},
        {Channel::Tester, "TRAC:REM:MODE:DISP OFF", ""},
        {Channel::Tester, "CONF:SYNC:FREQ:REF:MODE INT", ""},
        {Channel::Tester, "*CLS;SYST:REM:ADDR:SEC 1,\"RF_NSig\"", ""},
        {Channel::Tester, "*STB?", "0"},
        {Channel::Tester, "*CLS;SYST:REM:ADDR:SEC 2,\"GSM900MS_Sig\"", ""},
        {Channel::Tester, "SYST:REM:ADDR:SEC 3,\"GSM900MS_NSig\"", ""},
        {Channel::Tester, "*STB?", gsm900Status},
        {Channel::Tester, std::string("*CLS;SYST:REM:ADDR:SEC ") + (gsm900Status[0] == '0' ? "4" : "2") +
                              ",\"GSM1800MS_Sig\"", ""},
        {Channel::Tester, std::string("SYST:REM:ADDR:SEC ") + (gsm900Status[0] == '0' ? "5" : "3") +
                              ",\"GSM1800MS_NSig\"", ""},
        {Channel::Tester, "*STB?", "0"},
    };
    // Both passes go into one script, because the jump back happens within a single Run.
    script.insert(script.end(), pass.begin(), pass.end());
  }
  h.Expect(script);
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(SentCommands(h), CommandsIn(script));
  EXPECT_EQ(h.ItemsRun(), (std::vector<std::string>{"Basic Initializing", "Jumper", "Basic Initializing", "Jumper"}));
  // Only the second pass counts. The GSM900 entries held 2 and 3 after the first pass and must be
  // -1 again, or two groups would share the same addresses.
  EXPECT_EQ(TableOf(h.Link()), Table({{SecAddrRFNSig, 1}, {SecAddrGSM1800Sig, 2}, {SecAddrGSM1800NSig, 3}}));
  EXPECT_EQ(h.Link().LastSecAddress, 3);
  EXPECT_EQ(h.Link().CurrentSecAddress, 0) << "no group in use after the initialisation";
}

TEST(StartupInit, OverlongAnswersKeepTheirTerminatorInTheField) {
  // With "0" entries the list closes up inside its field; the time stamp behind it stays.
  for (const char* entry : {"K12,", "K12,0,"}) {
    SCOPED_TRACE(entry);
    SequenceHarness h;
    // With an empty mask no group step sends anything, so the script ends after the settings.
    int init = h.Add(Item(), Params(0));
    // At 404 characters the identity is longer than its field of 255 bytes, and the option text
    // built below passes 700 for a field of 512.
    const std::string identity = "Dorn" + std::string(400, 'x');
    std::string options;
    while (options.size() < 700) options += entry;
    h.Expect({{Channel::Tester, "*IDN?", identity},
              {Channel::Tester, "*OPT?", options},
              {Channel::Tester, "*SEC 0", ""},
              {Channel::Tester, "SYST:NONV:DIS", ""},
              {Channel::Tester, "*CLS;*RST;*OPC?", "1"},
              {Channel::Tester, "SYST:GTRM:COMP OFF", ""},
              {Channel::Tester, "TRAC:REM:MODE:DISP OFF", ""},
              {Channel::Tester, "CONF:SYNC:FREQ:REF:MODE INT", ""}});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const std::vector<uint8_t>& m = h.Meas(init);
    const StartupInitResult r = Result(m);
    // 254 characters are kept and the last byte of the field is the terminator.
    EXPECT_EQ(Text(r.TesterIdent), identity.substr(0, 254));
    EXPECT_EQ(r.TesterIdent[254], 0);
    // The order matters: the answer is first cut to 511 characters and then cleaned. For "K12,0,"
    // the cut keeps 85 whole entries and one "K", and cleaning shortens this to 85 * 4 + 1 = 341
    // characters. Cleaning first would let later entries move up and give a longer list.
    std::string kept = options.substr(0, 511);
    for (size_t p; (p = kept.find(",0")) != std::string::npos;) kept.erase(p, 2);
    EXPECT_EQ(Text(r.OptionList), kept);
    EXPECT_EQ(r.OptionList[511], 0);
    // TimeValid and Hour lie directly behind OptionList, so a write past the field's end would put
    // text characters here. Two such characters read as an hour are far above 23.
    EXPECT_EQ(r.TimeValid, 1);
    EXPECT_LE(r.Hour, 23);
    EXPECT_LE(r.Minute, 59);
  }
}

TEST(StartupInit, DemoRunGivesEverySelectedGroupItsAddresses) {
  SequenceHarness h;
  // Has to be set before Run. No script is queued, as no tester answers in a demo run.
  h.SetDemo(true);
  // 0x7FFFF sets bits 0 to 18, the full range used in Groups(), so each group step has something
  // to do.
  int init = h.Add(Item(), Params(0x7FFFF));
  h.Link().SequenceName = "Demo <D1>";
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  std::map<int, int> all;
  const int order[] = {
      SecAddrRFNSig,         SecAddrGSM400Sig,      SecAddrGSM400NSig,     SecAddrGSM850Sig,    SecAddrGSM850NSig,
      SecAddrGSM900Sig,      SecAddrGSM900NSig,     SecAddrGSM1800Sig,     SecAddrGSM1800NSig,  SecAddrGSM1900Sig,
      SecAddrGSM1900NSig,    SecAddrIS136800Sig,    SecAddrIS136800NSig,   SecAddrIS1361900Sig, SecAddrIS1361900NSig,
      SecAddrCDMACellSig,    SecAddrCDMACellNSig,   SecAddrCDMAPCSSig,     SecAddrCDMAPCSNSig,  SecAddrAMPSSig,
      SecAddrAMPSNSig,       SecAddrBluetoothSig,   SecAddrBluetoothNSig,  SecAddrCDMA2K450Sig, SecAddrCDMA2K450NSig,
      SecAddrCDMA2KCellSig,  SecAddrCDMA2KCellNSig, SecAddrCDMA2KPCSSig,   SecAddrCDMA2KPCSNSig, SecAddrCDMA2KIMT2KSig,
      SecAddrCDMA2KIMT2KNSig, SecAddrWCDMANSig,     SecAddrWCDMASig,       SecAddrAudioNSig,    SecAddrEVDONSig,
      SecAddrEVDOSig};
  for (size_t i = 0; i < std::size(order); ++i) all[order[i]] = static_cast<int>(i) + 1;
  EXPECT_EQ(TableOf(h.Link()), Table(all));
  // The 33 addresses of the default selection plus one for audio and two for EVDO.
  EXPECT_EQ(h.Link().LastSecAddress, 36);
  const std::vector<uint8_t>& m = h.Meas(init);
  const StartupInitResult r = Result(m);
  EXPECT_EQ(Text(r.TesterIdent), "Tellmark,Dorn 60,xxxxxx/xxx,Vx.xx");
  EXPECT_EQ(Text(r.OptionList), "H21/H22,H31,H51,H62,PCMCIA,H63,H93,H05,J5,J71,J74,CPU(RTQ),Memory,uP1");
  EXPECT_EQ(Text(r.SequenceFile), "Demo <D1>");
  EXPECT_EQ(r.TimeValid, 1);
  EXPECT_EQ(h.Link().TesterOptions, OptionListIn(m));
  // The demo list holds "J5" and "H51": every group's assignment is listed for the demo window.
  for (int step = 5; step <= 25; ++step) EXPECT_FALSE(h.Steps()[static_cast<size_t>(step)].commands.empty()) << step;

  // A selection limits the demo addresses to the selected groups, without option test.
  SequenceHarness few;
  // A second harness, so that no address or option pointer is left over from the full run.
  few.SetDemo(true);
  few.Add(Item(), Params(0x40004));
  ASSERT_TRUE(few.Run());
  // 0x40004 is bits 2 and 18. RF is not selected, so audio starts at 1 and the two EVDO entries
  // follow with 2 and 3.
  EXPECT_EQ(TableOf(few.Link()), Table({{SecAddrAudioNSig, 1}, {SecAddrEVDONSig, 2}, {SecAddrEVDOSig, 3}}));

  // The demo option list gives two lines: up to "Memory", then uP1.
  std::vector<std::string> lines;
  // The prefix test keeps only the text calls, since the report also records font changes and
  // other drawing.
  for (const auto& call : h.DrawReport())
    if (call.rfind("text ", 0) == 0) lines.push_back(call);
  bool first = false, second = false;
  for (const auto& l : lines) {
    // The quotation marks belong to the search text, so the line has to end at "Memory". A line
    // that ran on to "uP1" would not match.
    first = first || l.find("\"H21/H22,H31,H51,H62,PCMCIA,H63,H93,H05,J5,J71,J74,CPU(RTQ),Memory\"") != std::string::npos;
    second = second || l.find("\"uP1\"") != std::string::npos;
  }
  EXPECT_TRUE(first && second);
}

// ---- Report header

// A filled measurement block: 2006-12-06 14:05:09.
std::vector<uint8_t> HeaderBlock(const std::string& comment, const std::string& options, const std::string& sequence,
                                 bool timeValid = true) {
  // Starts from zeros, so the bitmap name and the bytes behind each text are defined. Tests that
  // compare whole blocks rely on this.
  StartupInitResult m{};
  Fill(m.HeaderOperator, "Hans");
  Fill(m.HeaderComment, comment);
  Fill(m.TesterIdent, "Tellmark,Dorn 60,100001/042,V4.20");
  Fill(m.OptionList, options);
  Fill(m.SequenceFile, sequence);
  m.TimeValid = timeValid ? 1 : 0;
  m.Hour = 14;
  m.Minute = 5;
  m.Second = 9;
  m.Day = 6;
  m.Month = 12;
  m.Year = 2006;
  // Wednesday counted from Sunday as 0, which agrees with the date set above.
  m.DayOfWeek = 3;
  m.Milliseconds = 250;
  return BytesOf(m);
}

std::string Line(int x, int line, const std::string& text) { return kav::Format("text %d %d 000000 \"%s\"", x, line * 20, text.c_str()); }
// Names start at x 10 and values at x 200. The bar matches the way DrawHeader joins the two calls.
std::string Entry(int line, const std::string& name, const std::string& value) {
  return Line(10, line, name) + "|" + Line(200, line, value);
}

// The header lines as drawn: name and value columns joined per line, extra texts alone.
std::vector<std::string> DrawHeader(const std::vector<uint8_t>& meas) {
  kav::test::RecordingCanvas canvas;
  std::vector<uint8_t> params = Item().DefaultParams();
  // DisplayResult takes a writable pointer, so it gets a copy and the shared case tables stay
  // unchanged.
  std::vector<uint8_t> m = meas;
  EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), m.data(), 0));
  std::vector<std::string> texts = canvas.surface.CallsStartingWith("text ");
  std::vector<std::string> out;
  // The blank at the end of the prefix keeps a text at x 100 from being taken for a name at x 10.
  // The bound on i + 1 covers a name that is the last call.
  for (size_t i = 0; i < texts.size(); ++i) {
    // A header entry is a name at x 10 followed by its value at x 200 on the same line.
    if (texts[i].rfind("text 10 ", 0) == 0 && i + 1 < texts.size()) {
      out.push_back(texts[i] + "|" + texts[i + 1]);
      // Skips the value that has just been joined, or it would appear a second time as a text of
      // its own.
      ++i;
    } else {
      out.push_back(texts[i]);
    }
  }
  return out;
}

struct HeaderCase {
  const char* name;
  std::vector<uint8_t> meas;
  std::vector<std::string> lines;
};

// Two blanks separate date and time. At 38 characters and 7 units each the text starts at x 640 -
// 266 = 374, which lets it end at the right edge.
const std::string kDateTime = "Wednesday, December 06, 2006  14:05:09";
// Exactly as long as the stretch of the option list that is examined for one line, so the comma
// behind it lies out of reach.
const std::string k94 = std::string(94, 'A');
// Six comma-separated windows: the fifth line takes everything after the fourth comma cut.
const std::string kLongList = std::string(80, 'a') + "," + std::string(80, 'b') + "," + std::string(80, 'c') + "," +
                              std::string(80, 'd') + "," + std::string(80, 'e') + "," + std::string(80, 'f');

const HeaderCase kHeaderCases[] = {
    {"Full",
     HeaderBlock("Night shift", "H21,H31,J5", "Production <PHONE1>"),
     {Line(640 - 7 * static_cast<int>(kDateTime.size()), 0, kDateTime), Entry(0, "Operator:", "Hans"),
      Entry(1, "Comment:", "Night shift"), Entry(2, "Dorn Ident:", "Tellmark,Dorn 60,100001/042,V4.20"),
      Entry(3, "Options:", "H21,H31"), Entry(4, "  ", "J5"), Entry(5, "Sequence:", "Production"),
      Entry(6, "Shortcut:", ""), Line(200, 6, "PHONE1")}},
    {"NoTimeNoCommentEmptyOptionsNoSequence",
     HeaderBlock("", "", "", false),
     {Entry(0, "Operator:", "Hans"), Entry(1, "Dorn Ident:", "Tellmark,Dorn 60,100001/042,V4.20"),
      Entry(2, "Options:", ""), Entry(3, "Sequence:", "- - -")}},
    {"NoCommaInTheFirstWindowShowsOnlyIt",
     HeaderBlock("", k94 + "BBB,CCC", "Production", false),
     {Entry(0, "Operator:", "Hans"), Entry(1, "Dorn Ident:", "Tellmark,Dorn 60,100001/042,V4.20"),
      Entry(2, "Options:", k94), Entry(3, "Sequence:", "Production")}},
    {"FifthLineTakesTheRest",
     HeaderBlock("", kLongList, "<PHONE1>", false),
     {Entry(0, "Operator:", "Hans"), Entry(1, "Dorn Ident:", "Tellmark,Dorn 60,100001/042,V4.20"),
      Entry(2, "Options:", std::string(80, 'a')), Entry(3, "  ", std::string(80, 'b')),
      Entry(4, "  ", std::string(80, 'c')), Entry(5, "  ", std::string(80, 'd')),
      Entry(6, "  ", std::string(80, 'e') + "," + std::string(80, 'f')), Entry(7, "Sequence:", ""),
      Entry(8, "Shortcut:", ""), Line(200, 8, "PHONE1")}},
    {"OnlyCommaAtTheStartEndsTheList",
     HeaderBlock("", ",H21 J5", "A<B<C>", false),
     {Entry(0, "Operator:", "Hans"), Entry(1, "Dorn Ident:", "Tellmark,Dorn 60,100001/042,V4.20"),
      Entry(2, "Options:", ",H21 J5"), Entry(3, "Sequence:", "A<"), Entry(4, "Shortcut:", ""), Line(200, 4, "C")}},
    {"OneLetterTitle",
     HeaderBlock("", "J5", "A <S>", false),
     {Entry(0, "Operator:", "Hans"), Entry(1, "Dorn Ident:", "Tellmark,Dorn 60,100001/042,V4.20"),
      Entry(2, "Options:", "J5"), Entry(3, "Sequence:", "A"), Entry(4, "Shortcut:", ""), Line(200, 4, "S")}},
};

void CheckHeaderLines(const HeaderCase& c) {
  EXPECT_EQ(DrawHeader(c.meas), c.lines);
}

TEST(StartupInit, HeaderLinesOnScreen) {
  for (const HeaderCase& c : kHeaderCases) {
    SCOPED_TRACE(c.name);
    CheckHeaderLines(c);
  }
}

TEST(StartupInit, HeaderDateFollowsTheLanguage) {
  kav::SetLanguage(kav::LangGerman);
  std::vector<std::string> lines = DrawHeader(HeaderBlock("", "J5", "P"));
  // Switched back before the first check, so that a failing ASSERT can't leave German set for the
  // tests that follow.
  kav::SetLanguage(kav::LangEnglish);
  const std::string when = "Mittwoch, 6. Dezember 2006  14:05:09";
  // Stops here when nothing was drawn, since the next lines index into the vector.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], Line(640 - 7 * static_cast<int>(when.size()), 0, when));
  EXPECT_EQ(lines[1], Entry(0, "Bediener:", "Hans"));
  // Before ten o'clock only the German time gives the hour two digits.
  std::vector<uint8_t> morning = HeaderBlock("", "J5", "P");
  const uint16_t nine = 9;
  // Overwrites the two bytes of the hour within the block. memcpy needs no alignment and no cast
  // to a uint16_t pointer.
  std::memcpy(morning.data() + offsetof(StartupInitResult, Hour), &nine, sizeof nine);
  const struct {
    int language;
    std::string when;
  } cases[] = {{kav::LangGerman, "Mittwoch, 6. Dezember 2006  09:05:09"},
               {kav::LangEnglish, "Wednesday, December 06, 2006  9:05:09"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    kav::SetLanguage(c.language);
    lines = DrawHeader(morning);
    // Restored inside the loop and ahead of the checks, so each round starts and ends in English.
    kav::SetLanguage(kav::LangEnglish);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], Line(640 - 7 * static_cast<int>(c.when.size()), 0, c.when));
  }
}

TEST(StartupInit, HeaderDateAtTheEdgesOfTheCalendar) {
  // First and last days and months are dates; a stored date that does not exist shows the time alone.
  const struct {
    uint16_t year, month, day;
    std::string date;
  } cases[] = {
      {2006, 12, 1, "Friday, December 01, 2006"},  {2006, 12, 31, "Sunday, December 31, 2006"},
      {2007, 1, 1, "Monday, January 01, 2007"},    {2008, 2, 29, "Friday, February 29, 2008"},
      {2007, 2, 29, ""},                           {2006, 12, 0, ""},
      {2006, 12, 32, ""},                          {2006, 0, 6, ""},
      {2006, 13, 6, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
    // Only the date is replaced. DayOfWeek stays at 3, yet Friday, Sunday and Monday are expected,
    // so the weekday shown must come from the date and not from the stored field.
    StartupInitResult m = Result(HeaderBlock("", "J5", "P"));
    m.Year = c.year;
    m.Month = c.month;
    m.Day = c.day;
    const std::vector<std::string> lines = DrawHeader(BytesOf(m));
    // For a date that doesn't exist the two separating blanks remain, so the text is 10 characters
    // long and starts at x 570.
    const std::string when = c.date + "  14:05:09";
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], Line(640 - 7 * static_cast<int>(when.size()), 0, when));
  }
}

// The date stands in the value font, the shortcut in the name font; both give the previous font back.
TEST(StartupInit, DateAndShortcutFonts) {
  kav::test::RecordingCanvas canvas;
  std::vector<uint8_t> params = Item().DefaultParams();
  std::vector<uint8_t> m = HeaderBlock("", "J5", "P <S>");
  Item().Item()->DisplayResult(&canvas.link, params.data(), m.data(), 0);
  const std::vector<std::string>& calls = canvas.surface.Calls();
  // Returns the call recorded directly before the first drawing of the given text, which is where
  // the font must have been selected. The loop starts at 1 because it looks back by one.
  auto before = [&](const std::string& text) {
    for (size_t i = 1; i < calls.size(); ++i)
      if (calls[i].find("\"" + text + "\"") != std::string::npos) return calls[i - 1];
    return std::string("(not drawn)");
  };
  EXPECT_EQ(before(kDateTime), "font Arial 14 400");
  EXPECT_EQ(before("S"), "font Arial 18 400");
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "text 200 80 000000 \"S\"") << "the shortcut is drawn last";
  EXPECT_EQ(calls.back(), "font null") << "the previous font is selected again";
}

// Records what the report operations hand to the exporter.
class RecordingExport : public ExportData {
public:
  // Keeps row number, name and value in one string, so a single comparison covers content, order
  // and numbering of the rows.
  void ShowHeaderEntry(uint32_t row, const char* name, const char* value) override {
    rows.push_back(kav::Format("%u %s|%s", row, name, value));
  }
  std::vector<std::string> rows;
};

struct ExportCase {
  const char* name;
  // Selects which of the two export flags is set; CheckHeaderExport always sets the other one to
  // the opposite value.
  bool xml;
  std::vector<uint8_t> meas;
  std::vector<std::string> rows;
};

// Rows start at 5, the line CheckHeaderExport sets. The text export splits the option list as on
// screen, while XML gets it in one row and a numeric date. Unlike on screen, the date takes a row
// of its own, and the shortcut comes as one name and value pair.
const ExportCase kExportCases[] = {
    {"Text", false, HeaderBlock("Night shift", "H21,H31,J5", "Production <PHONE1>"),
     {"5 Date & Time:|" + kDateTime, "6 Operator:|Hans", "7 Comment:|Night shift",
      "8 Dorn Ident:|Tellmark,Dorn 60,100001/042,V4.20", "9 Options:|H21,H31", "10   |J5", "11 Sequence:|Production",
      "12 Shortcut:|PHONE1"}},
    {"Xml", true, HeaderBlock("", "H21,H31,J5", "Production"),
     {"5 Date & Time:|2006-12-06  14:05:09", "6 Operator:|Hans", "7 Dorn Ident:|Tellmark,Dorn 60,100001/042,V4.20",
      "8 Options:|H21,H31,J5", "9 Sequence:|Production"}},
    {"XmlWithoutTime", true, HeaderBlock("", "", "<S1>", false),
     {"5 Operator:|Hans", "6 Dorn Ident:|Tellmark,Dorn 60,100001/042,V4.20", "7 Options:|", "8 Sequence:|",
      "9 Shortcut:|S1"}},
};

void CheckHeaderExport(const ExportCase& c) {
  kav::test::RecordingCanvas canvas;
  RecordingExport exporter;
  canvas.link.Canvas.ExportMode = true;
  // A start value other than 0 shows that the item continues from the current line instead of
  // counting its rows from the top.
  canvas.link.Canvas.CurrentLine = 5;
  canvas.link.ExportDat = !c.xml;
  canvas.link.ExportXmlFile = c.xml;
  canvas.link.ActiveExporter = &exporter;
  std::vector<uint8_t> params = Item().DefaultParams();
  std::vector<uint8_t> m = c.meas;
  EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), m.data(), 0));
  EXPECT_EQ(exporter.rows, c.rows);
  // The caller places the next item by this counter. For the text case it must go from 5 to 5 + 8
  // = 13.
  EXPECT_EQ(canvas.link.Canvas.CurrentLine, 5 + static_cast<int>(c.rows.size())) << "one row per entry";
  EXPECT_TRUE(canvas.surface.CallsStartingWith("text ").empty()) << "nothing is drawn during an export";
}

TEST(StartupInit, HeaderRowsOfTheExporter) {
  for (const ExportCase& c : kExportCases) {
    SCOPED_TRACE(c.name);
    CheckHeaderExport(c);
  }
}

// While the view only lays the report out, nothing is drawn and the lines still count.
TEST(StartupInit, LayoutPassDrawsNothing) {
  kav::test::RecordingCanvas canvas;
  // ExportMode is set here without an exporter or a file flag, which distinguishes the layout pass
  // from a real export.
  canvas.link.Canvas.ExportMode = true;
  std::vector<uint8_t> params = Item().DefaultParams();
  std::vector<uint8_t> m = HeaderBlock("c", "H21,H31,J5", "Production <PHONE1>");
  EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), m.data(), 0));
  EXPECT_TRUE(canvas.surface.CallsStartingWith("text ").empty());
  // Operator, comment, identity, two option lines, sequence and shortcut make 7. The date adds
  // none, since it stands on the operator's line.
  EXPECT_EQ(canvas.link.Canvas.CurrentLine, 7);
}

// ---- Stored keys

TEST(StartupInit, StoresItsKeysInOrder) {
  TestItems* item = Item().Item();
  SubModuleLink link;
  // 0x40005 is 262144 + 4 + 1 = 262149. The mask is stored as a decimal number, as the value list
  // below shows.
  std::vector<uint8_t> params = Params(0x40005, true, false, true);
  item->SaveParameter(&link, params.data());
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Selected_FctGroups", "Skip_Reset", "Dorn_Logging", "Ext_Reference"}));
  EXPECT_EQ(link.ParamValues, (kav::StringList{"262149", "1", "0", "1"}));

  std::vector<uint8_t> meas = HeaderBlock("Night shift", "H21,J5", "Production <PHONE1>");
  // HeaderBlock leaves the bitmap name empty, so it is filled in here to have content in each text
  // field for the round trip.
  auto withBitmap = Result(meas);
  Fill(withBitmap.HeaderBitmap, "logo.bmp");
  meas = BytesOf(withBitmap);
  // Empties the lists, so that the next comparison sees the measurement keys alone.
  link.ClearParams();
  item->SaveMeasdata(&link, params.data(), meas.data());
  // Names and order are compared character for character, spellings such as "Time_Vaild" included,
  // because stored data is looked up by these names.
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Operator", "Comment", "User_Bitmap_Filename", "Dorn_Version",
                                             "Dorn_Options", "Time_Vaild", "Hour", "Minute", "Seconds", "Day",
                                             "Month", "Year", "Day_of_Week", "Milliseconds", "Sequence_Filename"}));
  // The angle brackets of the sequence name are stored as entities, and loading has to turn them
  // back for the block comparison below to hold.
  EXPECT_EQ(link.ParamValues,
            (kav::StringList{"Hans", "Night shift", "logo.bmp", "Tellmark,Dorn 60,100001/042,V4.20", "H21,J5", "1",
                             "14", "5", "9", "6", "12", "2006", "3", "250", "Production &lt;PHONE1&gt;"}));

  // Back into a zeroed block; the running report's option pointer is not touched.
  const char* options = "J5,H51";
  link.TesterOptions = options;
  std::vector<uint8_t> back(kMeasSize, 0);
  // Copied before ClearParams empties the lists, since the same pairs are fed back in as input.
  kav::StringList tags = link.ParamTags, values = link.ParamValues;
  link.ClearParams();
  link.ParamDefaults = true;
  for (size_t i = 0; i < tags.size(); ++i) link.AddParam(tags[i], values[i]);
  item->LoadMeasdata(&link, params.data(), back.data());
  // Compares all 1814 bytes, so a key that is written but not read back shows up as a field left
  // at zero.
  EXPECT_EQ(back, meas);
  // An address comparison. Loading an old report must not redirect the options that items of the
  // running sequence are using.
  EXPECT_EQ(link.TesterOptions, options);
  std::vector<uint8_t> drawParams = Item().DefaultParams();
  // Surface and fonts are handed over by address, so they have to live until DisplayResult has
  // returned.
  kav::RecordingSurface surface;
  kav::ReportFont fonts[8];
  kav::test::PrepareCanvas(link, &surface, fonts);
  item->DisplayResult(&link, drawParams.data(), back.data(), 0);
  EXPECT_EQ(link.TesterOptions, options);

  // A block stored without "Selected FctGroups" loads with no group when defaults apply,
  // and keeps the block's mask for a sequence file.
  for (bool defaults : {true, false}) {
    link.ClearParams();
    link.ParamDefaults = defaults;
    // Only this key is present, so the mask can come from nothing but the handling of missing
    // keys.
    link.AddParam("Skip_Reset", "1");
    std::vector<uint8_t> p = Item().DefaultParams();
    item->LoadParameter(&link, p.data());
    // DefaultParams puts 0x3FFFF into the block beforehand. With defaults on, the missing key
    // overwrites it with 0; with defaults off it stays.
    EXPECT_EQ(Mask(p), defaults ? 0u : 0x3FFFFu);
    EXPECT_EQ(p[4], 1);
  }
}

// ---- The dialog

struct DialogCase {
  const char* name;
  std::vector<uint8_t> before;
  // Plays the user: it runs while the dialog is open, reads and sets boxes by control number, and
  // has to end the dialog with OK or Cancel.
  std::function<void(kav::dlg::DialogSession&)> script;
  std::vector<uint8_t> after;
};

// The unused eighth byte keeps whatever it holds.
std::vector<uint8_t> WithByte7(std::vector<uint8_t> p) {
  // A nonzero value, so that a dialog which rebuilt the block from zeros would be noticed.
  p[offsetof(StartupInitParams, reserved)] = 0x5A;
  return p;
}

// In ChangedBoxes the mask 0x3FFFF loses bit 0 and gains bit 18, which gives 0x7FFFE. In
// UnusedBitsAreCleared, OK keeps only bits 0 to 18, so 0xFFF80401 becomes 0x401. Cancel must leave
// the same high bits in place, because the block is then not written at all.
const DialogCase kDialogCases[] = {
    {"ChangedBoxes", WithByte7(Params(0x3FFFF)),
     [](kav::dlg::DialogSession& s) {
       EXPECT_TRUE(s.GetCheck(11005));
       EXPECT_FALSE(s.GetCheck(13000));
       s.SetCheck(11005, false);   // RF
       s.SetCheck(13000, true);    // 1xEvDO
       s.SetCheck(11024, true);    // skip reset
       s.SetCheck(11023, true);    // report screen
       s.Click(kav::IDOK);
     },
     WithByte7(Params(0x7FFFE, true, true, false))},
    {"SelectAllKeepsTheFlags", Params(0x1, false, true, false),
     [](kav::dlg::DialogSession& s) {
       s.Click(13002);
       for (int id : {11005, 11006, 11014, 11007, 11008, 11009, 11010, 11011, 11015, 11016, 11017, 11018, 11019,
                      11020, 11022, 11021, 11012, 11013, 13000})
         EXPECT_TRUE(s.GetCheck(id)) << id;
       EXPECT_FALSE(s.Ended());
       s.Click(kav::IDOK);
     },
     Params(0x7FFFF, false, true, false)},
    {"DeselectAll", Params(0x3FFFF, true, false, true),
     [](kav::dlg::DialogSession& s) {
       s.Click(13001);
       s.Click(kav::IDOK);
     },
     Params(0, true, false, true)},
    {"UnusedBitsAreCleared", Params(0xFFF80401),
     [](kav::dlg::DialogSession& s) {
       EXPECT_TRUE(s.GetCheck(11006)) << "GSM 400 is bit 10";
       s.Click(kav::IDOK);
     },
     Params(0x401)},
    {"CancelLeavesTheBlock", WithByte7(Params(0xFFF80401, true)),
     [](kav::dlg::DialogSession& s) {
       s.Click(13002);
       s.SetCheck(11025, true);
       s.Click(kav::IDCANCEL);
     },
     WithByte7(Params(0xFFF80401, true))},
};

void CheckDialog(const DialogCase& c) {
  kav::test::ScopedDialogs host;
  std::vector<uint8_t> params = c.before;
  std::string caption;
  // Stays 0 when the dialog has no picture control, which makes the later check fail without
  // following a null pointer.
  int pictureBitmap = 0;
  // Queued before ConfigureTest, which opens the dialog and runs this function. Caption and bitmap
  // are copied out because the session is only at hand inside the call.
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    caption = s.Model().Caption();
    if (const kav::dlg::Control* picture = s.Model().Find(11003)) pictureBitmap = picture->bitmapId;
    EXPECT_EQ(s.Model().DialogId(), 7012);
    EXPECT_EQ(s.Model().CaptionOf(*s.Model().Find(11024)), "Skip the Reset (Be aware of possible malfunction)");
    c.script(s);
    // Hands back the button that ended the dialog, by which the item tells OK from Cancel.
    return s.Result();
  });
  Item().Item()->ConfigureTest(params.data());
  EXPECT_EQ(caption, "Basic Initializing");
  EXPECT_EQ(pictureBitmap, 9001);
  // Compares the whole block, so flags and the reserved byte are checked along with the mask.
  EXPECT_EQ(params, c.after);
}

TEST(StartupInit, DialogStoresTheBoxes) {
  for (const DialogCase& c : kDialogCases) {
    // Names the dialog case in failures, including those raised inside its script.
    SCOPED_TRACE(c.name);
    CheckDialog(c);
  }
}

}  // namespace
