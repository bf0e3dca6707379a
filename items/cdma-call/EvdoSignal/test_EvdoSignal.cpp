// "1xEVDO Generator" through the item harness: keys in file order, the group claim, the commands of each setting, the stops, report lines and dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/PathLossRecords.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Module.h"

#include "../common/CdmaTestSupport.h"
#include "EvdoSignalBlocks.h"

namespace {

using namespace kav::test;
using namespace evdosignal;
using cdma::test::Groups;
using cdma::test::kEvdo;
using cdma::test::kEvdoNSig;
using cdma::test::Stage;
using P = EvdoSignalParams;

// Returns the defaults as a typed struct by value, so each table row edits its own fresh copy and
// no edit leaks into the next row.
P Defaults() { return DefaultsAs<P>(Item()); }
// Puts the group's address and a semicolon in front of a command, so the tables hold the bare
// command text. Replace compares against the same prefixed form.
std::string At(const std::string& command) { return std::to_string(kEvdoNSig) + ";" + command; }
// Keeps only the log entries of kind "message", in the order shown. Tests compare the whole list,
// so an extra or repeated message fails as much as a missing one.
std::vector<std::string> Messages(SequenceHarness& h) {
  std::vector<std::string> texts;
  for (const auto& shown : h.Dialogs().Log())
    if (shown.kind == "message") texts.push_back(shown.text);
  return texts;
}

TEST(EvdoSignal, SizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "1xEVDO Generator");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 392);
  // The size matches the single unused byte of EvdoSignalMeas.
  EXPECT_EQ(Item().Item()->GetMeasDataSize(Item().DefaultParams().data()), 1);
  const StoredValues stored = SavedParams(Item(), Item().DefaultParams());
  // The 56 keys are the 24 single settings plus 8 settings for each of the 4 terminals (24 + 32).
  // The reserved bytes have no key. A new field in the block has to change this count.
  ASSERT_EQ(stored.tags.size(), 56u);
  // The files keep their own order, not the block's.
  const std::vector<std::string> head(stored.tags.begin(), stored.tags.begin() + 4);
  // AWGN_Level comes second here, although in the block it lies at offset 16, behind GeneratorMode
  // at offset 4.
  EXPECT_EQ(head, (std::vector<std::string>{"AWGN_Activated", "AWGN_Level", "Sync_Message_Activated", "Generator_Mode"}));
  EXPECT_EQ(stored.tags[8], "Attenuation_Out");
  EXPECT_EQ(stored.tags[13], "Free_Resources");
  EXPECT_EQ(stored.tags[23], "AT1_Enabled");
  EXPECT_EQ(stored.tags[27], "AT1_Power_Control_Bit_Settings");
  EXPECT_EQ(stored.tags.back(), "Show_Hint_when_finished");
  // Values are looked up by names with spaces, while the tag list above holds the same names with
  // underscores.
  EXPECT_EQ(stored["Long Code Mask LSB I"], "00000000");
  EXPECT_EQ(stored["Long Code Mask MSB Q"], "000");
  EXPECT_EQ(stored["RAB MAC Level"], "-12.000000");
  EXPECT_EQ(stored["AT2 Enabled"], "0");
  EXPECT_EQ(stored["AT4 DRC Lock Length"], "16");
  EXPECT_EQ(stored["AT4 MAC Index"], "50");
  EXPECT_EQ(stored["Connector"], "1");
  EXPECT_EQ(stored["Sync Data Rate Index"], "1");

  std::vector<uint8_t> params = Item().DefaultParams();
  // The field has 40 bytes. Of the 44 characters offered, 39 are kept and the last byte stays the
  // terminating zero, which the string comparison below needs to stop inside the field.
  SetParams(Item(), params, {{"Long Code Mask LSB Q", std::string(44, 'A')}});
  EXPECT_EQ(BlockAs<P>(params).LongCodeMaskLsbQ, std::string(39, 'A'));
}

TEST(EvdoSignal, TakesTheCommonSettingsMarkedValid) {
  // Bit 1 of the flags covers both attenuations together and bit 2 covers the connector. With
  // flags 1 the attenuations become 3.5 and 4.5 while the connector keeps its default 1; with
  // flags 2 it is the reverse.
  const struct {
    int32_t flags;
    double in, out;
    int32_t connector;
  } cases[] = {{0, 0.0, 0.0, 1}, {1, 3.5, 4.5, 1}, {2, 0.0, 0.0, 0}, {3, 3.5, 4.5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    P p = Defaults();
    CommonSettingsBlock block{};
    // All three values are filled in whatever the flags say, and each differs from its default, so
    // a value taken over without its flag would show.
    block.AttenuationIn = 3.5;
    block.AttenuationOut = 4.5;
    block.Connector = 0;
    block.ValidFlags = c.flags;
    Item().Item()->CommonSettings(&p, &block);
    EXPECT_EQ(p.AttenuationIn, c.in);
    EXPECT_EQ(p.AttenuationOut, c.out);
    EXPECT_EQ(p.Connector, c.connector);
  }
}

// ---------------------------------------------------------------- runs

// The commands of the defaults, step by step (steps 1 to 8).
std::vector<std::vector<Exchange>> DefaultSteps() {
  // Commands ending in *OPC? are queries and get the scripted answer "1"; the other commands are
  // listed without an answer.
  const auto opc = [](const std::string& c) { return Tester(At(c), "1"); };
  // The outer index is the step number minus one: connector and losses, network and generator
  // start, sync message, RAB, then one step for each terminal. Only AT1 is on by default, so the
  // other three get a single ABOR. Rates go out as list index plus one: AT1's stored 0 is sent as
  // DRIN 1.
  return {
      {Tester(At("INP:STAT RF2")), Tester(At("OUTP:STAT RF2")), Tester(At("SENS:CORR:LOSS:INP2 0.0")),
       Tester(At("SENS:CORR:LOSS:OUTP2 0.0"))},
      {Tester(At("CONF:NETW:STAN USC")), Tester(At("RFAN:FREQ:UNIT CH")), Tester(At("RFAN:FREQ 283")),
       Tester(At("RFAN:LCM:I:LSB '00000000'")), Tester(At("RFAN:LCM:Q:LSB '00000000'")),
       Tester(At("RFAN:LCM:I:MSB '000'")), Tester(At("RFAN:LCM:Q:MSB '000'")), Tester(At("SOUR:RFG:FREQ:UNIT CH")),
       Tester(At("SOUR:RFG:FREQ 283")), Tester(At("SOUR:RFG:POW:OUTP -70.0")), Tester(At("SOUR:RFG:PROP:PNOF 0")),
       Tester(At("SOUR:RFG:MODE NORM")), Tester(At("SOUR:IMP:LEV:AWGN OFF")), opc("INIT:RFG;*OPC?")},
      {Tester(At("SOUR:RFG:SNCM:PSOF 0")), Tester(At("SOUR:RFG:SNCM:DRIN 1")), opc("ABOR:RFG:SNCM;*OPC?")},
      {Tester(At("SOUR:RFG:RAB:MAC:LEV -12.0")), Tester(At("SOUR:RFG:RAB:STAT 0")), Tester(At("SOUR:RFG:RAB:OFFS 0")),
       Tester(At("SOUR:RFG:RAB:LENG 8")), Tester(At("SOUR:RFG:OAT:COUN 5"))},
      {Tester(At("SOUR:RFG:AT1:MAC:IND 8")), Tester(At("SOUR:RFG:AT1:MAC:LEV -16.0")), Tester(At("SOUR:RFG:AT1:DRIN 1")),
       Tester(At("SOUR:RFG:AT1:PCB HOLD")), Tester(At("SOUR:RFG:AT1:DRCL:STAT 1")), Tester(At("SOUR:RFG:AT1:DRCL:PER 8")),
       Tester(At("SOUR:RFG:AT1:DRCL:LENG 1")), Tester(At("INIT:RFG:AT1:PSTR")), opc("INIT:RFG:AT1:MAC:IND;*OPC?")},
      {opc("ABOR:RFG:AT2:MAC:IND;*OPC?")},
      {opc("ABOR:RFG:AT3:MAC:IND;*OPC?")},
      {opc("ABOR:RFG:AT4:MAC:IND;*OPC?")},
  };
}
// The harness takes one flat list of expected commands, so the steps are joined in order. The
// grouping exists only to let the cases address a step by its number.
std::vector<Exchange> Flatten(const std::vector<std::vector<Exchange>>& steps) {
  std::vector<Exchange> all;
  for (const auto& s : steps) all = all + s;
  return all;
}
// The defaults' step `step` (1-8) with command `from` replaced by `to` (dropped when `to` is empty).
void Replace(std::vector<std::vector<Exchange>>& steps, int step, const std::string& from, const std::string& to) {
  auto& s = steps[static_cast<size_t>(step - 1)];
  for (auto it = s.begin(); it != s.end(); ++it) {
    // The match must be the complete command, including any ;*OPC? at its end. Only the first
    // match in the step is changed.
    if (it->command != At(from)) continue;
    // Erasing invalidates the iterator, so the return below must follow before the loop advances.
    // A replacement changes the command text alone and keeps the scripted answer, which is why
    // ABOR can become INIT and still be answered with "1".
    if (to.empty()) s.erase(it);
    else it->command = At(to);
    return;
  }
  // A mistyped command in a case is reported here instead of leaving the defaults silently
  // unchanged. The failure is non-fatal, so the case still runs.
  ADD_FAILURE() << "no command " << from;
}

TEST(EvdoSignal, ClaimsTheGroupAndSetsUpTheGenerator) {
  const std::string hint = "Please switch on your AT!";
  const std::string state = "This testItem does not support the current instrument state!";
  const std::string option = "This testitem requires an option, which was not installed on the Dorn!";
  // The masks are sent inside single quotes. A quote in the value would end the string early, and
  // the rest, such as ;*RST, would be read as a further command.
  const std::string mask = "The long code masks may hold hexadecimal digits only !";
  const struct {
    const char* name;
    int current;
    // With the signalling group current and the non-signalling one missing, the state message is
    // expected, not the option message, so the check of the current group takes precedence.
    std::vector<int> missing;
    void (*edit)(P&);
    void (*commands)(std::vector<std::vector<Exchange>>&);  // null: none at all
    std::vector<std::string> messages;
    // A complete run ends at step 9. The group refusals stop in step 0; a bad mask stops in step
    // 2, after the four commands of step 1 and before any of its own.
    int lastStep;
    int address;  // CurrentSecAddress after the item
  } cases[] = {
      {"first 1xEV-DO item", 0, {}, nullptr, [](auto&) {}, {hint}, 9, kEvdoNSig},
      {"a second generator item", kEvdoNSig, {}, [](P& p) { p.ShowHintWhenFinished = 0; }, [](auto&) {}, {}, 9,
       kEvdoNSig},
      {"signalling group, even without the non-signalling one", kEvdo, {SecAddrEVDONSig}, nullptr, nullptr, {state}, 0,
       kEvdo},
      {"group not installed", 0, {SecAddrEVDONSig}, nullptr, nullptr, {option}, 0, 0},
      {"RF1, AWGN, sync, continuous pilot", 0, {},
       [](P& p) {
         p.Connector = 0;
         // 1.25 is exact in binary, so rounding to one decimal meets a true tie. The expected
         // command carries the even digit, 1.2.
         p.AttenuationIn = 1.25;
         p.AwgnActivated = 1;
         p.AwgnLevel = -3.0;
         p.SyncMessageActivated = 1;
         p.GeneratorMode = 1;
       },
       [](auto& s) {
         // The connector number appears in all four commands, so the whole step is replaced.
         s[0] = {Tester(At("INP:STAT RF1")), Tester(At("OUTP:STAT RF1")), Tester(At("SENS:CORR:LOSS:INP1 1.2")),
                 Tester(At("SENS:CORR:LOSS:OUTP1 0.0"))};
         Replace(s, 2, "SOUR:RFG:MODE NORM", "SOUR:RFG:MODE CPIL");
         Replace(s, 2, "SOUR:IMP:LEV:AWGN OFF", "SOUR:IMP:LEV:AWGN -3.0");
         // Only the last command of the step depends on the sync flag. The offset and the rate
         // index are sent whether the message is started or aborted.
         Replace(s, 3, "ABOR:RFG:SNCM;*OPC?", "INIT:RFG:SNCM;*OPC?");
       },
       {hint}, 9, kEvdoNSig},
      {"values outside the lists send nothing", 0, {},
       [](P& p) {
         // Each of the first three values is one past its list: the networks end at 11, the modes
         // at 1 and the power control settings at 2.
         p.BandClassIndex = 12;
         p.GeneratorMode = 2;
         p.AtPowerControlBits[0] = 3;
         p.AtDataRateIndex[0] = 11;
       },
       [](auto& s) {
         Replace(s, 2, "CONF:NETW:STAN USC", "");
         Replace(s, 2, "SOUR:RFG:MODE NORM", "");
         Replace(s, 5, "SOUR:RFG:AT1:PCB HOLD", "");
         // The rate has no text to look up for the command, so it is not dropped: index 11 is sent
         // as 11 + 1 = 12.
         Replace(s, 5, "SOUR:RFG:AT1:DRIN 1", "SOUR:RFG:AT1:DRIN 12");
       },
       {hint}, 9, kEvdoNSig},
      {"all terminals off, AT4 on with all down", 0, {},
       [](P& p) {
         p.AtEnabled[0] = 0;
         p.AtEnabled[3] = 1;
         p.AtPowerControlBits[3] = 2;
         p.AtDrcLockState[3] = 0;
         p.BandClassIndex = 11;
       },
       [](auto& s) {
         // Index 11 is the last network of the list, the upper neighbour of the 12 that sends
         // nothing in the case above.
         Replace(s, 2, "CONF:NETW:STAN USC", "CONF:NETW:STAN NA8S");
         s[4] = {Tester(At("ABOR:RFG:AT1:MAC:IND;*OPC?"), "1")};
         // Apart from the edited fields these are AT4's own defaults: its rate index 3 goes out as
         // DRIN 4. The lock period and length are sent even though the lock state is 0.
         s[7] = {Tester(At("SOUR:RFG:AT4:MAC:IND 50")), Tester(At("SOUR:RFG:AT4:MAC:LEV -16.0")),
                 Tester(At("SOUR:RFG:AT4:DRIN 4")), Tester(At("SOUR:RFG:AT4:PCB ADOW")),
                 Tester(At("SOUR:RFG:AT4:DRCL:STAT 0")), Tester(At("SOUR:RFG:AT4:DRCL:PER 16")),
                 Tester(At("SOUR:RFG:AT4:DRCL:LENG 16")), Tester(At("INIT:RFG:AT4:PSTR")),
                 Tester(At("INIT:RFG:AT4:MAC:IND;*OPC?"), "1")};
       },
       {hint}, 9, kEvdoNSig},
      {"a quote in a mask stops before it is sent", 0, {}, [](P& p) { std::strcpy(p.LongCodeMaskMsbQ, "0';*RST"); },
       [](auto& s) { s.resize(1); }, {mask}, 2, kEvdoNSig},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceHarness h;
    Stage before(Groups(c.current, false, -1, c.missing));
    // The stage is added ahead of the item, so the group state of the case is in place when the
    // item starts.
    h.Add(&before, nullptr, {});
    P p = Defaults();
    if (c.edit) c.edit(p);
    const int item = h.Add(Item(), BytesOf(p));
    std::vector<std::vector<Exchange>> steps = DefaultSteps();
    // A null function means that nothing may be sent, while an empty lambda keeps the default
    // commands. The two must not be swapped.
    if (c.commands) c.commands(steps);
    else steps.clear();
    h.Expect(Flatten(steps));
    // The streamed text is evaluated only on failure, so front() is not called on an empty error
    // list after a good run. A failure here leaves the whole test and skips the remaining cases.
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(StepNumbers(h, item).back(), c.lastStep);
    EXPECT_EQ(Messages(h), c.messages);
    // Compares two truth values: the last step must ask for the end of the test exactly when the
    // item stopped before step 9.
    EXPECT_EQ(h.Steps().back().stepResult == StepToTestEnd, c.lastStep != 9);
    EXPECT_EQ(h.Link().CurrentSecAddress, c.address);
    // The item measures nothing, so it must not add a passed, failed or NaN verdict even when it
    // stops early.
    EXPECT_EQ(h.Link().PassedCount + h.Link().FailedCount + h.Link().NanCount, 0);
  }
}

// ---------------------------------------------------------------- report

TEST(EvdoSignal, WritesTheSettingsAsHeadings) {
  const struct {
    const char* name;
    int language;
    void (*edit)(P&);
    std::vector<std::string> lines;
  } cases[] = {
      {"defaults", 1, nullptr,
       {"Network: US Cellular, TX Channel: 283, RX Channel: 283, TX Level (dBm): -70.0, Attenuation (In/Out [dB]): "
        "0.0/0.0",
        "Long Code Mask: I: 000 00000000 Q: 000 00000000, PN Offset: 0, Gen. Mode: Normal, AWGN: Off",
        "Other Access Terminals: 5, Sync Message: Off", "RAB State: 0, RAB MAC Level (dB): -12.0, RAB Offset: 0, RAB Length: 8",
        "AT1: Mac Index: 8, MAC Level: -16.0, DRI: 1 (38.4 kbit/s), Power Control: Hold, DRC Lock: 1, DRC Lock Period 8, "
        "DRC Lock Length: 1",
        "AT2: Off", "AT3: Off", "AT4: Off"}},
      {"German, AWGN, sync, rates sharing a text", 2,
       [](P& p) {
         p.AwgnActivated = 1;
         p.AwgnLevel = 2.0;
         // Switching the sync message on also adds the rate index and the packet start offset to
         // its report line; when off, the line ends at "Off".
         p.SyncMessageActivated = 1;
         p.SyncDataRateIndex = 2;
         p.SyncPacketStartOffset = 3;
         // The report shows this 5 as "RAB State: 1", so the stored number is reduced to on or
         // off.
         p.RabState = 5;
         p.GeneratorMode = 1;
         p.BandClassIndex = 11;
         // Index 4 is reported as DRI 5 with its rate, 307.2 kbit/s.
         p.AtDataRateIndex[0] = 4;
         p.AtPowerControlBits[0] = 1;
         p.AtEnabled[1] = 1;
         p.AtDrcLockState[1] = 0;
         p.AtPowerControlBits[1] = 2;
         std::strcpy(p.LongCodeMaskMsbI, "3FF");
         std::strcpy(p.LongCodeMaskLsbQ, "ABCDEF01");
       },
       {"Netzwerk: Sec 800, TX Kanal: 283, RX Kanal: 283, TX Pegel (dBm): -70.0, D\xE4mpfung (Ein/Aus [dB]): 0.0/0.0",
        "Long Code Mask: I: 3FF 00000000 Q: 000 ABCDEF01, PN Offset: 0, Gen. Mode: Continous, AWGN: 2.0",
        "Other Access Terminals: 5, Sync Message: Enable, Sync Data Rate Index: 2, Sync PS Offset: 3",
        "RAB State: 1, RAB MAC Level (dB): -12.0, RAB Offset: 0, RAB Length: 8",
        "AT1: Mac Index: 8, MAC Level: -16.0, DRI: 5 (307.2 kbit/s), Power Control: All Up, DRC Lock: 1, DRC Lock Period "
        "8, DRC Lock Length: 1",
        "AT2: Mac Index: 16, MAC Level: -16.0, DRI: 2 (76.8 kbit/s), Power Control: All Down, DRC Lock: 0, DRC Lock "
        "Period 8, DRC Lock Length: 4",
        "AT3: Aus", "AT4: Aus"}},
      {"values outside the lists", 1,
       [](P& p) {
         p.BandClassIndex = -1;
         p.GeneratorMode = 7;
         // The text lookup fails for index 12 and gives "---", but the number in front is still
         // index plus one, 13.
         p.AtDataRateIndex[0] = 12;
         p.AtPowerControlBits[0] = -2;
       },
       {"Network: ---, TX Channel: 283, RX Channel: 283, TX Level (dBm): -70.0, Attenuation (In/Out [dB]): 0.0/0.0",
        "Long Code Mask: I: 000 00000000 Q: 000 00000000, PN Offset: 0, Gen. Mode: ---, AWGN: Off",
        "Other Access Terminals: 5, Sync Message: Off", "RAB State: 0, RAB MAC Level (dB): -12.0, RAB Offset: 0, RAB Length: 8",
        "AT1: Mac Index: 8, MAC Level: -16.0, DRI: 13 (---), Power Control: ---, DRC Lock: 1, DRC Lock Period 8, DRC "
        "Lock Length: 1",
        "AT2: Off", "AT3: Off", "AT4: Off"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The language is global state that outlives the case; it is set back after the loop. The loop
    // uses only EXPECT checks, so a failed comparison does not skip that reset.
    kav::SetLanguage(c.language);
    P p = Defaults();
    if (c.edit) c.edit(p);
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas(1, 0);
    RecordingCanvas canvas;
    std::vector<bool> last;
    // All three parts draw on the same canvas, so the text comparison below covers their combined
    // output in order. Part 1 alone returns true.
    for (int part = 0; part <= 2; ++part)
      last.push_back(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), part));
    EXPECT_EQ(last, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(ReportTexts(canvas.surface.Calls()), c.lines);
    EXPECT_TRUE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 0));
  }
  kav::SetLanguage(1);
}

// ---------------------------------------------------------------- dialogs

TEST(EvdoSignal, DialogRulesAndRefusals) {
  const struct {
    const char* name;
    // The button is both clicked and returned by the main dialog's handler, so the two cannot
    // disagree.
    int mainEnd;
    std::function<void(kav::dlg::DialogSession&)> main;  // before the end button
    std::function<void(kav::dlg::DialogSession&)> terminals;  // in the terminal dialog, before its OK (null: not opened)
    void (*check)(const P&);
  } cases[] = {
      {"AWGN level follows its box", kav::IDOK,
       [](kav::dlg::DialogSession& s) {
         // AWGN is off by default, so the level field starts disabled and opens only once its box
         // is ticked.
         EXPECT_FALSE(s.IsEnabled(7017));
         s.SetCheck(24004, true);
         EXPECT_TRUE(s.IsEnabled(7017));
         s.SetText(7017, "-5.5");
       },
       nullptr, [](const P& p) { EXPECT_EQ(p.AwgnLevel, -5.5); }},
      {"a mask keeps its hexadecimal digits", kav::IDOK,
       [](kav::dlg::DialogSession& s) { s.SetText(7025, "1aF'x9"); }, nullptr,
       [](const P& p) { EXPECT_STREQ(p.LongCodeMaskMsbI, "1aF"); }},
      {"terminal settings reach the block with the main OK", kav::IDOK, nullptr,
       [](kav::dlg::DialogSession& s) {
         EXPECT_FALSE(s.IsEnabled(10044));
         EXPECT_TRUE(s.IsEnabled(10040));
         s.SetCheck(4003, true);
         EXPECT_TRUE(s.IsEnabled(10044));
         s.SetText(4005, "5");
         s.Select(10051, 11);
         s.Select(10047, 7);  // the first terminal's rate lies next to the last lock bit
         // Switching the terminal off after choosing its rate disables the field but must not
         // clear the setting: the check below still finds rate index 7 and MAC index 8.
         s.SetCheck(4000, false);
         EXPECT_FALSE(s.IsEnabled(10047));
       },
       [](const P& p) {
         EXPECT_EQ(p.AtEnabled[1], 1);
         EXPECT_EQ(p.AtDrcLockState[1], 1);
         EXPECT_EQ(p.AtDataRateIndex[1], 11);
         EXPECT_EQ(p.AtEnabled[0], 0);
         // The rates start at offset 316, directly behind the four lock bytes at 312 to 315. A
         // lock flag written wider than one byte would damage this value.
         EXPECT_EQ(p.AtDataRateIndex[0], 7);
         EXPECT_EQ(p.AtMacIndex[0], 8u);
       }},
      {"cancel drops the terminal settings", kav::IDCANCEL, nullptr,
       [](kav::dlg::DialogSession& s) { s.SetCheck(4003, true); },
       [](const P& p) { EXPECT_EQ(p.AtEnabled[1], 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = Item().DefaultParams();
    ScopedDialogs host;
    // Handlers are queued in the order the dialogs open: main first, terminals second. The click
    // on button 3 opens the terminal dialog, so the second handler runs before the main dialog
    // gets its end button.
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      if (c.main) c.main(s);
      if (c.terminals) s.Click(3);
      // In the cancel case the terminal dialog has already been closed with OK, yet the block must
      // stay unchanged. Terminal edits therefore become final only with the main OK.
      s.Click(c.mainEnd);
      return c.mainEnd;
    });
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      // Without a terminals function button 3 is not clicked and this handler does not run;
      // calling the empty function would throw.
      c.terminals(s);
      s.Click(kav::IDOK);
      return kav::IDOK;
    });
    Item().Item()->ConfigureTest(params.data());
    c.check(BlockAs<P>(params));
  }
}

// Values outside the ranges keep the dialog open with a message; the fourth terminal's MAC index has none.
TEST(EvdoSignal, RefusesValuesOutsideTheirRanges) {
  const struct {
    const char* name;
    // Selects the dialog that receives the text: the terminal dialog behind button 3 or the main
    // one.
    bool terminal;
    int id;
    const char* text;
    bool refused;
  } cases[] = {{"PN offset 512", false, 7015, "512", true},        {"PN offset 511", false, 7015, "511", false},
               {"no other terminals", false, 7024, "0", true},     {"AWGN 4.5 dB", false, 7017, "4.5", true},
               {"AT1 MAC index 64", true, 10040, "64", true},       {"AT4 MAC index 64", true, 10052, "64", false},
               {"DRC lock length 0", true, 4004, "0", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = Item().DefaultParams();
    // AWGN is switched on beforehand because its level field is disabled otherwise, and the 4.5 dB
    // case needs to type into it.
    Put<uint8_t>(params, offsetof(P, AwgnActivated), 1);
    ScopedDialogs host;
    bool refused = false;
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      if (c.terminal) {
        s.Click(3);
        // The terminal handler has already stored its result in refused by now, so the main dialog
        // only needs closing.
        s.Cancel();
        return kav::IDCANCEL;
      }
      s.SetText(c.id, c.text);
      // Ok returns false when the dialog refuses the value and stays open. It then has to be
      // cancelled, or the handler would return with the dialog still open.
      refused = !s.Ok();
      if (refused) s.Cancel();
      return refused ? kav::IDCANCEL : kav::IDOK;
    });
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      s.SetCheck(4012, true);
      s.SetText(c.id, c.text);
      refused = !s.Ok();
      if (refused) s.Cancel();
      return refused ? kav::IDCANCEL : kav::IDOK;
    });
    Item().Item()->ConfigureTest(params.data());
    EXPECT_EQ(refused, c.refused);
  }
}

}  // namespace
