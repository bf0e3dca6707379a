// "GSM Measure All" through the item harness: blocks and keys, the commands of each step, the evaluations, demo, report lines, graphs and dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"

#include "../common/GsmMeasTest.h"
#include "GsmFullMeasBlocks.h"

namespace {

using namespace kav::test;
using namespace gsmfullmeas;
using P = GsmFullMeasParams;
using M = GsmFullMeasMeas;

// GSM1800 commands carry this secondary address as their prefix, "9;", where the GSM900 ones below
// start with "3;".
constexpr int kGsm1800 = 9;
// The refusal of step 3 when the band it must hand over to has no signalling group in the address
// table. Messages are compared whole, so a changed character here breaks the refusal test.
const char* const kOption = "This testitem requires an option, which was not installed on the Dorn!";
// The blank before the exclamation mark belongs to the message; the comparison is exact.
const char* const kDropped = "The mobile call was dropped !";

// Each call gives a fresh copy, so a test may change its fields freely without touching another
// case.
P Defaults() { return DefaultsAs<P>(Item()); }

// A context with the GSM900 and GSM1800 signalling groups installed, the call on `current`.
struct Context {
  SubModuleLink link;
  explicit Context(int current = kGsm900, bool gsm1800 = true) {
    // The value -1 stands for a group that is not installed. Filling the whole table first leaves
    // just the entries set below as possible handover targets.
    std::fill(std::begin(link.SecAddressTable), std::end(link.SecAddressTable), -1);
    link.SecAddressTable[SecAddrGSM900Sig] = kGsm900;
    if (gsm1800) link.SecAddressTable[SecAddrGSM1800Sig] = kGsm1800;
    // The item sends its commands to the group the call is on, so this address decides the prefix
    // the step tests expect.
    link.CurrentSecAddress = current;
  }
};

// The commands of one step and the item's ItemDone afterwards.
struct StepOutcome {
  // Each entry is the secondary address, a semicolon and the command text, in the order the step
  // queued them.
  std::vector<std::string> commands;
  bool done;
};
// Runs the command half of one step, without any tester answer. Both arguments are references:
// what the step writes to the run state and to the link stays there, so step 3 and then step 4 can
// be run on the same pair, as the handover test does.
StepOutcome RunStep(Context& c, P& p, int step) {
  c.link.StepNumber = step;
  // Starts as true, so a false afterwards proves that the step itself cleared it. A step that left
  // the flag alone would fail every case that expects the item to go on.
  c.link.ItemDone = true;
  c.link.StepResult = 0;
  // Without this a second step on the same context would also return the commands of the first.
  c.link.TesterCommands.clear();
  Item().Item()->ExecuteTest(&c.link, &p);
  return {c.link.TesterCommands, c.link.ItemDone};
}

// One evaluated step with `answer` as the tester's answer.
// What the step left in the context.
struct StepState {
  // StepResult as the cases below use it: 0 goes on, 1 repeats the step after StepDelay, 2 jumps
  // to JumpTarget, 4 stops the item.
  int StepNumber, StepResult, StepDelay;
  bool ItemDone;
  int PassedCount, FailedCount, NanCount;
  std::string JumpTarget;
};
// Blocks, link state and shown messages are all copies taken after the step, so checks can be made
// once the link and the dialog host are gone.
struct Evaluated {
  P p;
  M m;
  StepState link;
  std::vector<std::string> messages;
};
// Runs the answer half of one step. The given blocks are copied to bytes first and the changed
// copies come back in the result, so a caller's blocks stay as they were and can serve several
// reads in a row.
Evaluated Evaluate(const P& params, const M& meas, int step, const std::string& answer) {
  ScopedDialogs host;
  Evaluated e;
  std::vector<uint8_t> p = BytesOf(params), m = BytesOf(meas);
  SubModuleLink link;
  // The opposite start to RunStep: here a true afterwards proves that the evaluation ended the
  // item, as a dropped call does.
  link.ItemDone = false;
  EvaluateStep(Item(), link, step, answer, p, m);
  e.link = {link.StepNumber, link.StepResult, link.StepDelay, link.ItemDone,
            link.PassedCount, link.FailedCount, link.NanCount, link.JumpTarget};
  e.p = BlockAs<P>(p);
  e.m = BlockAs<M>(m);
  // Only the texts are kept; an empty list means the step showed no message box.
  for (const auto& shown : host->Log()) e.messages.push_back(shown.text);
  return e;
}

// Draws one report part on a recording canvas and returns its texts in drawing order, leaving out
// empty ones. With `last` given it also receives the return value of DisplayResult, which is true
// for the final part.
std::vector<std::string> PartTexts(const P& p, const M& m, int part, bool* last = nullptr) {
  RecordingCanvas canvas;
  std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
  const bool done = Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), part);
  if (last) *last = done;
  std::vector<std::string> texts;
  for (const auto& t : ReportTexts(canvas.surface.Calls()))
    if (!t.empty()) texts.push_back(t);
  return texts;
}
// Compares the whole text, so leading and trailing blanks count: "  88 Frames" and "@ 1.4 MHz "
// below rely on that.
bool Has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}
// Searching backwards from position 0 can match only at the start of the text. It serves for
// limits and values whose unit or padding is not of interest, such as "31.00".
bool HasPrefix(const std::vector<std::string>& texts, const std::string& prefix) {
  return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
}

// ---------------------------------------------------------------- blocks and keys

TEST(GsmFullMeas, BlocksKeysAndDefaults) {
  EXPECT_EQ(Item().Name(), "GSM Measure All");
  // The sizes are part of the stored format and must agree with the static assertions in the
  // blocks header.
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 328);
  std::vector<uint8_t> params = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetMeasDataSize(params.data()), 5904);
  EXPECT_EQ(Item().Item()->GetDescription(params.data()), nullptr);
  const StoredValues stored = SavedParams(Item(), params);
  // The number of keys and the first and last of them pin the stored list: a key added, lost or
  // moved to an end shows up here.
  ASSERT_EQ(stored.tags.size(), 51u);
  EXPECT_EQ(stored.tags.front(), "Network");
  EXPECT_EQ(stored.tags.back(), "Autoranging");
  // 262013 is 0x3FF7D: the six transmitter tests, RX level, both spectra, BER and the six PCL
  // tests. The variable points (bits 18-21) and the graphs (bit 22) are off by default.
  EXPECT_EQ(stored["Selected Tests"], "262013");
  // 33792 is 0x8400, bits 10 and 15, so PCL 10 and PCL 15 are measured by default. Many step cases
  // below lean on PCL 10 being on and PCL 1 being off.
  EXPECT_EQ(stored["Selected PCLs"], "33792");
  // 1176 is 0x498: bits 3, 4, 7 and 10, the four offsets that exist for switching, all switched
  // on.
  EXPECT_EQ(stored["Spectrum Switching Offsets"], "1176");
  EXPECT_EQ(stored["MaximumTime"], "10");
  EXPECT_EQ(stored["Description"], "Enter your description here");
  // The tolerances come in key order although the block holds them in another.
  const auto at = [&](const char* key) {
    // The stored list holds tags, not the key texts, so the key must go through the same
    // conversion before it is looked up.
    std::string tag;
    SubModuleLink::ConvertToTag(tag, key);
    return std::find(stored.tags.begin(), stored.tags.end(), tag) - stored.tags.begin();
  };
  // In the block the PCL 10-13 tolerance lies at offset 256 and the PCL 1-9 one at 272, the
  // reverse of the key order. Neighbouring positions in the list prove that the keys are not
  // simply written in field order.
  EXPECT_EQ(at("Hi Bands PCL1-9 Power Upper Limit") + 1, at("Hi Bands PCL10-13 Power Upper Limit"));
  EXPECT_EQ(at("Lo Bands PCL6-15 Power Upper Limit") + 1, at("Lo Bands PCL16-19 Power Upper Limit"));
  const P d = Defaults();
  // Three different values, so a key tied to the wrong field would be noticed here.
  EXPECT_EQ(d.HiPcl1to9PowerLimit, 3.0);
  EXPECT_EQ(d.HiPcl10to13PowerLimit, 4.0);
  EXPECT_EQ(d.LoPcl16to19PowerLimit, 5.0);
  // Defaults keep what the run and the tester wrote.
  P run = d;
  // Every value set from here on differs from what the defaults would leave, which makes it
  // visible whether LoadDefaults wrote the field.
  run.Connector = 1;
  run.HandoverFlag = 1;
  run.CallStartingTime = 1234;
  run.KeepTchLevel = 1;
  run.RxLevNanFlag = 1;
  run.Autoranging = 1;
  run.Network = 4;
  std::vector<uint8_t> bytes = BytesOf(run);
  Item().Item()->LoadDefaults(bytes.data());
  const P after = BlockAs<P>(bytes);
  EXPECT_EQ(after.Connector, 1);
  EXPECT_EQ(after.HandoverFlag, 1);
  EXPECT_EQ(after.CallStartingTime, 1234);
  EXPECT_EQ(after.KeepTchLevel, 1);
  EXPECT_EQ(after.RxLevNanFlag, 1);
  // The one run state byte set above that is reset; step 0 sets it again from the tester's level
  // mode.
  EXPECT_EQ(after.Autoranging, 0);
  // Back to 2, GSM 900, which also proves that LoadDefaults wrote to the block and the kept fields
  // were not kept by doing nothing.
  EXPECT_EQ(after.Network, 2);
}

// Every field comes back from the key list, also the bytes stored twice under one key.
TEST(GsmFullMeas, MeasurementBlockSurvivesTheKeyList) {
  M m{};
  m.HandoverExecuted = 1;
  // A negative count shows that the value is stored and read with its sign.
  m.RxLevStartCount = -7;
  for (int c = 0; c < 3; ++c) {
    ChannelResults& r = m.Channels[c];
    r.AvgBurstPower = 32.5 + c;
    r.ModulationGraphExecuted = 1;
    r.SwitchingGraphExecuted = 0;
    r.RxLev = 25;
    // The executed bytes hold more than yes and no: 0xFF marks an invalid result and must come
    // back as 0xFF, not as 1.
    r.RxLevExecuted = 0xFF;
    // The value depends on both point and channel (point 2 is -1.0 on mid, -2.0 on low), so
    // shifted points or swapped channels would not compare equal.
    for (int i = 0; i < 73; ++i) r.ModulationGraph[i] = -0.5 * i - c;
    r.SwitchingGraph[36] = -15.25;
    r.VarPoints[15] = -71.5;
  }
  m.Pcl[3].AvgBurstPowerExecuted = 0xFF;
  m.Pcl[3].PeakPhaseErrorExecuted = 1;
  m.Pcl[19].FrequencyError = 12.5;
  std::vector<uint8_t> params = Item().DefaultParams(), meas = BytesOf(m);
  const StoredValues saved = SavedMeas(Item(), params, meas);
  // The count includes the keys that occur twice, so it is larger than the number of different
  // keys.
  EXPECT_EQ(saved.tags.size(), 445u);
  const auto count = [&](const char* key) {
    std::string tag;
    SubModuleLink::ConvertToTag(tag, key);
    return std::count(saved.tags.begin(), saved.tags.end(), tag);
  };
  // One key stands twice in the list. Both entries must carry the same byte, or the later one
  // would overwrite the earlier on loading.
  EXPECT_EQ(count("Lo Channel Spectrum due to Switching Graph Executed"), 2);
  EXPECT_EQ(count("PCL 3 Average Burst Power Executed"), 2);
  EXPECT_EQ(saved["PCL 3 Average Burst Power Executed"], "255");
  SubModuleLink link;
  // SaveMeasdata takes a writable block, so it gets a copy and `meas` stays the untouched
  // reference for the comparison.
  std::vector<uint8_t> copy = meas;
  Item().Item()->SaveMeasdata(&link, params.data(), copy.data());
  link.ParamDefaults = true;
  // Starts as zeros, so a field that is not loaded keeps 0 and differs from the values set above.
  // The reserved bytes are zero on both sides, which allows comparing the blocks byte by byte.
  std::vector<uint8_t> back(meas.size(), 0);
  Item().Item()->LoadMeasdata(&link, params.data(), back.data());
  EXPECT_EQ(back, meas);
}

TEST(GsmFullMeas, CommonSettingsTakeOnlyValidAttenuations) {
  // Bit 0 of the flags decides: with 1 and 3 the attenuations 1.5 and 2.5 are taken, with 2 they
  // stay 0.0.
  const struct {
    int flags;
    double in, out;
  } cases[] = {{2, 0.0, 0.0}, {3, 1.5, 2.5}, {1, 1.5, 2.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    P p = Defaults();
    // 5 is no real port, so it would be noticed if the settings block wrote the connector; with
    // all three flag values it must stay.
    p.Connector = 5;
    CommonSettingsBlock block{1.5, 2.5, 1, c.flags};
    Item().Item()->CommonSettings(&p, &block);
    EXPECT_EQ(p.AttenuationIn, c.in);
    EXPECT_EQ(p.AttenuationOut, c.out);
    EXPECT_EQ(p.Connector, 5);
  }
}

// ---------------------------------------------------------------- steps

TEST(GsmFullMeas, StepsQueueTheirCommands) {
  using Setup = std::function<void(P&, Context&)>;
  // For the cases that run on plain defaults with the call on GSM900.
  const auto none = [](P&, Context&) {};
  // Step numbers: 0-8 set up the call, channel and level, 9-27 belong to the mid channel, 28-45 to
  // the low and 46-63 to the high one. From 64 on follow the PCLs: PCL n changes at 63 + 2n and is
  // measured at 64 + 2n, so PCL 10 takes 83 and 84 and PCL 19 ends the list at 102.
  const struct {
    const char* name;
    Setup setup;
    int step;
    std::vector<std::string> commands;
    // True where the step itself ends the item, for example when no PCL test is selected or the
    // step number lies past 102.
    bool done;
  } cases[] = {
      {"level mode on the call's group", none, 0, {"3;LEV:MODE?"}, false},
      {"call already in the band: band indicator only", none, 3, {"3;CONF:NETW:SYST:BIND G18"}, false},
      {"band indicator GSM 1900", [](P& p, Context&) { p.BandIndicator = 1; }, 3, {"3;CONF:NETW:SYST:BIND G19"}, false},
      {"no handover: losses of RF2 without switching ports",
       [](P& p, Context&) {
         // Connector 1 is RF2 and must lead to INP2 and OUTP2. No handover was made, so the port
         // itself is already in use and only its losses are sent.
         p.Connector = 1;
         p.AttenuationIn = 1.5;
         p.AttenuationOut = 2.5;
       },
       5, {"3;SENS:CORR:LOSS:INP2 1.5", "3;SENS:CORR:LOSS:OUTP2 2.5"}, false},
      {"no losses for a connector that is neither port", [](P& p, Context&) { p.Connector = 2; }, 5, {}, false},
      {"after a handover step 5 sends the band indicator",
       [](P& p, Context&) {
         // With the flag set the losses were already sent to the new group by step 3, so step 5
         // has just the band indicator left to send.
         p.HandoverFlag = 1;
         p.BandIndicator = 1;
       },
       5, {"3;CONF:NETW:SYST:BIND G19"}, false},
      {"after a handover no channel query", [](P& p, Context&) { p.HandoverFlag = 1; }, 6, {}, false},
      {"low band: the mid channel at PCL 5", none, 7, {"3;PROC:SIGN:CHCC 62,3,5;*OPC?"}, false},
      {"high band, no channel enabled: the mid channel at PCL 0",
       [](P& p, Context& c) {
         // With all three channels off the mid one is still used for the set-up. The PCL is the
         // one of the band's highest power: 0 in the high bands, 5 in the low ones.
         p.Network = 3;
         p.TchMidChannel = 700;
         p.TchMidChannelEnable = p.TchLowChannelEnable = p.TchHighChannelEnable = 0;
         // The call must be on the group of the configured band; the commands then go to address 9
         // instead of 3.
         c.link.CurrentSecAddress = kGsm1800;
       },
       7, {"9;PROC:SIGN:CHCC 700,3,0;*OPC?"}, false},
      {"first enabled channel is the low one",
       [](P& p, Context&) { p.TchMidChannelEnable = 0; }, 7, {"3;PROC:SIGN:CHCC 1,3,5;*OPC?"}, false},
      {"measured slot and level query", none, 8, {"3;CONF:MCON:MSL:MESL 3", "3;RREP:COUN?;:PROC:BSS:TCH:LEV:UTIM?"}, false},
      {"level kept, BER on the mid channel",
       [](P& p, Context&) { p.KeepTchLevel = 1; },
       9,
       {"3;CONF:RXQ:CONT:HTIM 0,0.2", "3;CONF:RXQ:BER1:CONT:REP NONE,NONE", "3;CONF:RXQ:BER1:CONT BBB,88",
        "3;CONF:RXQ:BER1:CONT:LEV:UTIM -102.0", "3;CONF:RXQ:BER:TSET T1", "3;INIT:RXQ:BER"},
       false},
      {"level sent, no BER", [](P& p, Context&) { p.SelectedTests = 0; }, 9, {"3;PROC:BSS:TCH:LEV:UTIM -102.0"}, false},
      {"transmitter set-up", none, 10, {"3;CONF:POW:MPR:CONT:REP SING,NONE,NONE", "3;CONF:POW:MPR:CONT SCAL,20"}, false},
      {"no transmitter test: no set-up", [](P& p, Context&) { p.SelectedTests = kRxLev; }, 10, {}, false},
      {"mid channel power and modulation", none, 11, {"3;READ:POW:MPR?"}, false},
      {"early BER only with the feature", [](P& p, Context&) { p.Features = kBerEarly; }, 12, {"3;FETC:RXQ:BER?"}, false},
      {"late BER without it", none, 26, {"3;FETC:RXQ:BER?"}, false},
      {"late BER skipped with the feature", [](P& p, Context&) { p.Features = kBerEarly; }, 26, {}, false},
      {"both spectra in one measurement", none, 16, {"3;INIT:SPEC:MSW"}, false},
      {"modulation only", [](P& p, Context&) { p.SelectedTests = kSpectrumModulation; }, 14, {"3;INIT:SPEC:MOD"}, false},
      {"modulation only skips the combined start", [](P& p, Context&) { p.SelectedTests = kSpectrumModulation; }, 16, {}, false},
      {"switching arrays need the graphs",
       [](P& p, Context&) { p.SelectedTests = kSpectrumSwitching; }, 21, {}, false},
      {"switching variable points",
       [](P& p, Context&) { p.SelectedTests = kSpectrumSwitching | kSpectrumGraphs | kVarPoint3; },
       42, {"3;FETC:ARR:SPEC:SWIT:VMP?"}, false},
      {"RX level report", none, 27, {"3;RREP:COUN?;RXL?;:SENS:SIGN:STAT?"}, false},
      {"low channel change", none, 28, {"3;PROC:SIGN:CHAN 1;*OPC?"}, false},
      {"high channel change", none, 46, {"3;PROC:SIGN:CHAN 124;*OPC?"}, false},
      {"disabled channel: nothing", [](P& p, Context&) { p.TchHighChannelEnable = 0; }, 46, {}, false},
      {"low channel BER start", none, 29, {"3;INIT:RXQ:BER"}, false},
      {"no test selected: only channel changes", [](P& p, Context&) { p.SelectedTests = 0; }, 30, {}, false},
      {"PCL loop set-up", none, 64, {"3;CONF:POW:MPR:CONT SCAL,5"}, false},
      {"PCL loop without the mid channel ends the item",
       [](P& p, Context&) { p.TchMidChannelEnable = 0; }, 64, {"3;CONF:POW:MPR:CONT SCAL,5"}, true},
      {"no PCL test ends the item", [](P& p, Context&) { p.SelectedTests = kTxTests; }, 64, {}, true},
      {"PCL 10 channel change", none, 83, {"3;PROC:SIGN:CHCC 62,3,10;*OPC?"}, false},
      {"PCL 10 measured", none, 84, {"3;READ:POW:MPR?"}, false},
      {"PCL 1 not selected", none, 65, {}, false},
      {"PCL 19", [](P& p, Context&) { p.SelectedPcls = 1u << 19; }, 101, {"3;PROC:SIGN:CHCC 62,3,19;*OPC?"}, false},
      {"last step", [](P& p, Context&) { p.SelectedPcls = 1u << 19; }, 102, {"3;READ:POW:MPR?"}, false},
      {"past the last step the item ends", none, 103, {}, true},
      {"a stored PCL bit past 19 moves to no PCL", [](P& p, Context&) { p.SelectedPcls = 0xFFFFFFFFu; }, 103, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Parameters and context are new for each case, so nothing a step writes to the run state
    // reaches the next one.
    P p = Defaults();
    Context ctx;
    c.setup(p, ctx);
    const StepOutcome out = RunStep(ctx, p, c.step);
    // The whole list is compared, so an additional command or another order fails as well as a
    // missing one.
    EXPECT_EQ(out.commands, c.commands);
    EXPECT_EQ(out.done, c.done);
  }
}

TEST(GsmFullMeas, SpectrumSetUpFollowsTheOffsets) {
  // Each offset is switched on or off by its own command, so settings left in the tester by an
  // earlier item cannot survive. Modulation bit n goes to MPO n+1: 0x401 turns on MPO1 and MPO11.
  // Switching has four offsets at bits 3, 4, 7 and 10 for MPO1 to MPO4, so 0x90 (bits 4 and 7)
  // turns on MPO2 and MPO3.
  const struct {
    const char* name;
    // The offsets alone cause nothing: in the last case all of them are set but neither spectrum
    // is selected, and no command may go out.
    uint32_t tests, modOffsets, switchOffsets;
    // The combined MSW set-up appears only when both spectra are selected. With modulation alone
    // the repetition is set on MOD itself, and a selected variable point sends its frequency, here
    // 1.00 MHz for point 2.
    std::vector<std::string> expected;
  } cases[] = {
      {"modulation only, no offset",
       kSpectrumModulation | kVarPoint2,
       0,
       0,
       {"3;CONF:SPEC:MOD:CONT:MPO1:ENAB OFF", "3;CONF:SPEC:MOD:CONT:MPO2:ENAB OFF", "3;CONF:SPEC:MOD:CONT:MPO3:ENAB OFF",
        "3;CONF:SPEC:MOD:CONT:MPO4:ENAB OFF", "3;CONF:SPEC:MOD:CONT:MPO5:ENAB OFF", "3;CONF:SPEC:MOD:CONT:MPO6:ENAB OFF",
        "3;CONF:SPEC:MOD:CONT:MPO7:ENAB OFF", "3;CONF:SPEC:MOD:CONT:MPO8:ENAB OFF", "3;CONF:SPEC:MOD:CONT:MPO9:ENAB OFF",
        "3;CONF:SPEC:MOD:CONT:MPO10:ENAB OFF", "3;CONF:SPEC:MOD:CONT:MPO11:ENAB OFF", "3;CONF:SPEC:MOD:CONT:VMP2 1.00",
        "3;CONF:SPEC:MOD:CONT ARR,50", "3;CONF:SPEC:MOD:CONT:REP SING,NONE,NONE"}},
      {"both",
       kSpectrumModulation | kSpectrumSwitching,
       0x401,
       0x90,
       {"3;CONF:SPEC:MOD:CONT:MPO1:ENAB ON", "3;CONF:SPEC:MOD:CONT:MPO2:ENAB OFF", "3;CONF:SPEC:MOD:CONT:MPO3:ENAB OFF",
        "3;CONF:SPEC:MOD:CONT:MPO4:ENAB OFF", "3;CONF:SPEC:MOD:CONT:MPO5:ENAB OFF", "3;CONF:SPEC:MOD:CONT:MPO6:ENAB OFF",
        "3;CONF:SPEC:MOD:CONT:MPO7:ENAB OFF", "3;CONF:SPEC:MOD:CONT:MPO8:ENAB OFF", "3;CONF:SPEC:MOD:CONT:MPO9:ENAB OFF",
        "3;CONF:SPEC:MOD:CONT:MPO10:ENAB OFF", "3;CONF:SPEC:MOD:CONT:MPO11:ENAB ON", "3;CONF:SPEC:MOD:CONT ARR,50",
        "3;CONF:SPEC:SWIT:CONT:MPO1:ENAB OFF", "3;CONF:SPEC:SWIT:CONT:MPO2:ENAB ON", "3;CONF:SPEC:SWIT:CONT:MPO3:ENAB ON",
        "3;CONF:SPEC:SWIT:CONT:MPO4:ENAB OFF", "3;CONF:SPEC:SWIT:NOSL 1", "3;CONF:SPEC:SWIT:CONT ARR,20",
        "3;CONF:SPEC:MSW:CONT ARR", "3;CONF:SPEC:MSW:CONT:REP SING,NONE,NONE"}},
      {"neither", kTxTests, 0x7FF, 0x498, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Defaults();
    p.SelectedTests = c.tests;
    p.SpectrumModOffsets = c.modOffsets;
    p.SpectrumSwitchOffsets = c.switchOffsets;
    Context ctx;
    // Step 13 is the set-up for the spectra, sent once ahead of the steps that start the
    // measurements.
    EXPECT_EQ(RunStep(ctx, p, 13).commands, c.expected);
  }
}

// Step 0 refuses a foreign group or a band outside the five; step 3 refuses a band whose group is missing.
TEST(GsmFullMeas, RefusesWhatItCannotMeasureOn) {
  // In each case the item must stop before it sends anything, because a command to a wrong or
  // absent group would change an instrument the item cannot use.
  const struct {
    const char* name;
    int current, network, step;
    // When false the GSM1800 entry keeps -1, and the handover to network 3 finds no group.
    bool gsm1800;
    const char* message;
  } cases[] = {
      {"no call set up (0)", 0, 2, 0, true, "This testitem does not support the current instrument state !"},
      {"foreign group", 7, 2, 0, true, "This testitem does not support the current instrument state !"},
      {"band outside the five", kGsm900, 7, 0, true, "This testitem does not support the current instrument state !"},
      {"handover target not installed", kGsm900, 3, 3, false, kOption},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedDialogs host;
    P p = Defaults();
    p.Network = c.network;
    Context ctx(c.current, c.gsm1800);
    const StepOutcome out = RunStep(ctx, p, c.step);
    EXPECT_TRUE(out.commands.empty());
    // RunStep sets this flag to true beforehand, so the result code 4 and the message below are
    // what really tell a refusal from a normal step.
    EXPECT_TRUE(out.done);
    EXPECT_EQ(ctx.link.StepResult, 4);
    // A refused handover must not move the call's address, or later items would talk to a group
    // the phone never reached.
    EXPECT_EQ(ctx.link.CurrentSecAddress, c.current);
    ASSERT_EQ(host->Log().size(), 1u);
    EXPECT_EQ(host->Log()[0].text, c.message);
  }
}

TEST(GsmFullMeas, HandoverToTheConfiguredBandAndBack) {
  // The link remembers the group the call came from. A first switch from GSM900 records address 3
  // and sets the switched flag. A switch to the recorded group is the way back and clears the
  // flag. With another record, here 5, both stay, so the first origin is not lost.
  const struct {
    const char* name;
    int connector;
    bool switched;
    int saved;
    bool switchedAfter;
    int savedAfter;
    // The commands that open the port and set its losses. They depend on the connector and come
    // before everything else; connector 2 is neither port and sends none.
    std::vector<std::string> ports;
  } cases[] = {
      {"first switch, RF1", 0, false, -1, true, kGsm900,
       {"9;INP:STAT RF1", "9;OUTP:STAT RF1", "9;SENS:CORR:LOSS:INP1 1.5", "9;SENS:CORR:LOSS:OUTP1 2.5"}},
      {"back to the band an earlier item left, RF2", 1, true, kGsm1800, false, kGsm1800,
       {"9;INP:STAT RF2", "9;OUTP:STAT RF2", "9;SENS:CORR:LOSS:INP2 1.5", "9;SENS:CORR:LOSS:OUTP2 2.5"}},
      {"already switched elsewhere: record kept, no ports", 2, true, 5, true, 5, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fixed clock makes the start of the wait an exact number, checked below as
    // CallStartingTime.
    ManualClock clock(4242);
    P p = Defaults();
    p.Network = 3;
    p.Connector = c.connector;
    p.AttenuationIn = 1.5;
    p.AttenuationOut = 2.5;
    p.TchMidChannel = 700;
    p.TchLevel = -85.0;
    Context ctx;
    ctx.link.SystemSwitched = c.switched;
    ctx.link.SavedSecAddress = c.saved;
    std::vector<std::string> expected = c.ports;
    // The order matters: the new group first gets level, slot, channel, power and level mode
    // through address 9, and only then is the old group at address 3 told to hand the call over.
    // The other way round the phone would move to a channel that is not set up yet.
    for (const char* command : {"9;CONF:BSS:TCH:LEV:UTIM -85.0", "9;CONF:BSS:TCH:TIM 3", "9;CONF:BSS:TCH:CHAN 700",
                                "9;CONF:NETW:MS:POW 0", "9;LEV:MODE PCL", "3;CONF:HAND:TARG 'GSM1800MsDualBand'",
                                "3;PROC:SIGN:ACT HAND;*OPC?"})
      expected.push_back(command);
    EXPECT_EQ(RunStep(ctx, p, 3).commands, expected);
    EXPECT_EQ(p.HandoverFlag, 1);
    EXPECT_EQ(p.CallStartingTime, 4242);
    // From here on the item addresses the new group, although the last command of the step still
    // went to the old one.
    EXPECT_EQ(ctx.link.CurrentSecAddress, kGsm1800);
    EXPECT_EQ(ctx.link.SystemSwitched, c.switchedAfter);
    EXPECT_EQ(ctx.link.SavedSecAddress, c.savedAfter);
    // Step 4 runs on the same parameters and link, so it sees the handover flag and asks the new
    // group for the call state.
    EXPECT_EQ(RunStep(ctx, p, 4).commands, std::vector<std::string>{"9;SENS:SIGN:STAT?"});
  }
}

// ---------------------------------------------------------------- evaluation

TEST(GsmFullMeas, HandoverWaitEndsAfterMaximumTime) {
  // The wait ends when more than MaximumTime has passed since CallStartingTime: with 5 s and a
  // start at 1000 the read at 6000 repeats and the one at 6001 fails. A state of CED ends it at
  // once with a pass.
  const struct {
    const char* name;
    uint32_t now;
    const char* state;
    int repeat, passed, failed;
    uint8_t executed, ok;
  } cases[] = {
      {"CED at once", 1000, "CED", 0, 1, 0, 1, 1},
      {"5000 ms: still waiting", 6000, "CEST", 1, 0, 0, 0, 0},
      {"5001 ms: failed", 6001, "CEST", 0, 0, 1, 1, 0},
      {"across the tick wrap", 0x100, "CEST", 1, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clock(c.now);
    P p = Defaults();
    p.HandoverFlag = 1;
    p.MaximumTime = 5;
    // Start 0xFFFFFF00 and now 0x100 lie 0x200, or 512 ms, apart across the wrap of the 32-bit
    // tick. The difference must be taken modulo 2^32; comparing the two ticks directly would go
    // wrong here.
    p.CallStartingTime = c.now == 0x100 ? static_cast<int32_t>(0xFFFFFF00u) : 1000;
    const Evaluated e = Evaluate(p, M{}, 4, c.state);
    EXPECT_EQ(e.link.StepResult, c.repeat);
    // The delay is set only when the step is repeated, so a finished wait does not slow down the
    // next step.
    EXPECT_EQ(e.link.StepDelay, c.repeat ? 50 : 0);
    EXPECT_EQ(e.link.PassedCount, c.passed);
    EXPECT_EQ(e.link.FailedCount, c.failed);
    // While the wait goes on nothing is written to the results, so repeating the step cannot count
    // a verdict twice.
    EXPECT_EQ(e.m.HandoverExecuted, c.executed);
    EXPECT_EQ(e.m.HandoverPassed, c.ok);
  }
}

TEST(GsmFullMeas, SetUpAnswers) {
  // Step 6 reads channel, slot and PCL. If all three fit, it moves StepNumber on to 7, the channel
  // change, which is thereby skipped; otherwise the number stays 6 and the change is made. The PCL
  // must be 0 in a high band and 5 in a low one.
  const struct {
    const char* name;
    int network, step;
    const char* answer;
    std::function<void(const Evaluated&)> check;
  } cases[] = {
      {"automatic level mode", 2, 0, "AUT", [](const Evaluated& e) { EXPECT_EQ(e.p.Autoranging, 1); }},
      {"level mode by PCL", 2, 0, "PCL", [](const Evaluated& e) { EXPECT_EQ(e.p.Autoranging, 0); }},
      {"call state CED", 2, 1, "CED", [](const Evaluated& e) { EXPECT_TRUE(e.messages.empty()); }},
      {"no call", 2, 1, "SYNC",
       [](const Evaluated& e) {
         // Nothing can be measured without a call, so the item stops with 4 and tells the user
         // why.
         EXPECT_EQ(e.link.StepResult, 4);
         EXPECT_EQ(e.messages, std::vector<std::string>{"The Dorn must be in call state to perform this testitem !"});
       }},
      {"RF1", 2, 2, "RF1", [](const Evaluated& e) { EXPECT_EQ(e.p.Connector, 0); }},
      {"RF2", 2, 2, "RF2", [](const Evaluated& e) { EXPECT_EQ(e.p.Connector, 1); }},
      {"high band at PCL 0 skips the channel change", 3, 6, "62,3,0",
       [](const Evaluated& e) { EXPECT_EQ(e.link.StepNumber, 7); }},
      {"low band needs PCL 5", 2, 6, "62,3,0", [](const Evaluated& e) { EXPECT_EQ(e.link.StepNumber, 6); }},
      {"low band at PCL 5", 2, 6, "62,3,5", [](const Evaluated& e) { EXPECT_EQ(e.link.StepNumber, 7); }},
      {"other slot", 2, 6, "62,2,5", [](const Evaluated& e) { EXPECT_EQ(e.link.StepNumber, 6); }},
      {"short channel answer", 2, 6, "62,3",
       [](const Evaluated& e) {
         // With a part absent the phone's state is not known, so the channel change is not
         // skipped.
         EXPECT_EQ(e.link.StepNumber, 6);
         EXPECT_EQ(e.messages, std::vector<std::string>{kTooFew});
       }},
      {"level equal", 2, 8, "117,-102.0",
       [](const Evaluated& e) {
         // The report count at this moment is the base from which the RX level step later counts
         // new reports.
         EXPECT_EQ(e.m.RxLevStartCount, 117);
         // The tester's level already equals the parameter, -102.0, so step 9 need not send it and
         // the RX level step need not wait for new reports.
         EXPECT_EQ(e.p.KeepTchLevel, 1);
       }},
      {"level differs", 2, 8, "117,-85.0", [](const Evaluated& e) { EXPECT_EQ(e.p.KeepTchLevel, 0); }},
      {"one part only", 2, 8, "117",
       [](const Evaluated& e) {
         EXPECT_EQ(e.link.StepResult, 4);
         // The first part was readable, but a short answer is refused as a whole and nothing of it
         // is stored.
         EXPECT_EQ(e.m.RxLevStartCount, 0);
         EXPECT_EQ(e.messages, std::vector<std::string>{kTooFew});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Defaults();
    p.Network = c.network;
    c.check(Evaluate(p, M{}, c.step, c.answer));
  }
}

TEST(GsmFullMeas, RxLevelLimitsWaitsAndDroppedCall) {
  // The reported number is judged against a window around level + 110: at -85.0 with tolerance 2
  // it runs from 25 - 2 = 23 to 25 + 2 + 1 = 28. At -85.5 the centre is 24.5 and 27 is the last
  // number that passes. Fractions are cut off, so 24.9 counts as 24.
  const struct {
    const char* name;
    double level, tolerance;
    // With keep 0 the level was just changed, and the count must rise by 3 before a report is
    // believed: from 117, 119 waits and 120 is judged. With nanFlag 1 a first NAN was already
    // seen, and the next one is final after 2 more reports: 301 waits, 302 is invalid.
    uint8_t keep, nanFlag;
    int32_t startCount;
    uint32_t features;
    const char* answer;
    int stepResult, passed, failed, nan;
    // Executed is 0 for no verdict, 1 for a pass or fail and 0xFF for an invalid value. A text
    // reads as 0: where 0 fails it stays a fail, where 0 would pass, as at -110.0, it becomes
    // invalid and is never counted as passed.
    uint8_t executed, ok;
  } cases[] = {
      {"23 passes at -85.0", -85.0, 2, 1, 0, 0, 0, "200,23,CEST", 0, 1, 0, 0, 1, 1},
      {"28 passes at -85.0", -85.0, 2, 1, 0, 0, 0, "200,28,CED", 0, 1, 0, 0, 1, 1},
      {"22 fails", -85.0, 2, 1, 0, 0, 0, "200,22,CEST", 0, 0, 1, 0, 1, 0},
      {"29 fails", -85.0, 2, 1, 0, 0, 0, "200,29,CEST", 0, 0, 1, 0, 1, 0},
      {"-85.5: 27 passes", -85.5, 2, 1, 0, 0, 0, "200,27,CEST", 0, 1, 0, 0, 1, 1},
      {"-85.5: 28 fails", -85.5, 2, 1, 0, 0, 0, "200,28,CEST", 0, 0, 1, 0, 1, 0},
      {"24.9 is 24", -85.0, 2, 1, 0, 0, 0, "200,24.9,CEST", 0, 1, 0, 0, 1, 1},
      {"a text fails as 0 at -85.0", -85.0, 2, 1, 0, 0, 0, "200,ERR,CEST", 0, 0, 1, 0, 1, 0},
      {"a text that would pass as 0 at -110.0 is invalid", -110.0, 2, 1, 0, 0, 0, "200,ERR,CEST", 0, 0, 0, 1, 0xFF, 0},
      {"0 passes at -110.0", -110.0, 2, 1, 0, 0, 0, "200,0,CEST", 0, 1, 0, 0, 1, 1},
      {"a no-value code fails where 0 would pass", -110.0, 2, 1, 0, 0, 0, "200,9.91E37,CEST", 0, 0, 1, 0, 1, 0},
      {"-inf fails where 0 would pass", -110.0, 2, 1, 0, 0, 0, "200,-1e999,CEST", 0, 0, 1, 0, 1, 0},
      {"count grew by 2 only: wait", -85.0, 2, 0, 0, 117, 0, "119,25,CEST", 1, 0, 0, 0, 0, 0},
      {"count grew by 3", -85.0, 2, 0, 0, 117, 0, "120,25,CEST", 0, 1, 0, 0, 1, 1},
      {"first NAN: note the count and wait", -85.0, 2, 1, 0, 0, 0, "300,NAN,CEST", 1, 0, 0, 0, 0, 0},
      {"second NAN before 2 more reports", -85.0, 2, 1, 1, 300, 0, "301,NAN,CEST", 1, 0, 0, 0, 0, 0},
      {"second NAN after 2 more reports: invalid", -85.0, 2, 1, 1, 300, 0, "302,NAN,CEST", 0, 0, 0, 1, 0xFF, 0},
      {"dropped, item ends", -85.0, 2, 1, 0, 0, 0, "200,25,SYNC", 4, 0, 1, 0, 0, 0},
      {"dropped, to Test End", -85.0, 2, 1, 0, 0, kDroppedCallToTestEnd, "200,25,IDLE", 2, 0, 1, 0, 0, 0},
      {"short answer", -85.0, 2, 1, 0, 0, 0, "200,25", 4, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Default parameters with just the RX level selected, so every count below comes from this one
    // verdict.
    P p = Defaults();
    p.SelectedTests = kRxLev;
    p.TchLevel = c.level;
    p.RxLevUpperLimit = c.tolerance;
    p.KeepTchLevel = c.keep;
    p.RxLevNanFlag = c.nanFlag;
    p.Features = c.features;
    M m{};
    m.RxLevStartCount = c.startCount;
    const Evaluated e = Evaluate(p, m, 45, c.answer);  // the low channel's RX level
    // Step 45 must write to the low channel; a wrong channel index would leave these fields at
    // zero.
    const ChannelResults& r = e.m.Channels[kLow];
    EXPECT_EQ(e.link.StepResult, c.stepResult);
    EXPECT_EQ(e.link.PassedCount, c.passed);
    EXPECT_EQ(e.link.FailedCount, c.failed);
    EXPECT_EQ(e.link.NanCount, c.nan);
    EXPECT_EQ(r.RxLevExecuted, c.executed);
    EXPECT_EQ(r.RxLevPassed, c.ok);
    // The call counts as dropped in these two states; CEST and CED are the states in which it
    // stands.
    const bool dropped = std::string(c.answer).find("SYNC") != std::string::npos ||
                         std::string(c.answer).find("IDLE") != std::string::npos;
    // A dropped call has its own byte and adds one fail, while the executed byte stays 0 because
    // no level was judged. The report shows its line from this byte alone.
    EXPECT_EQ(r.RxLevDroppedCall, dropped ? 1 : 0);
    if (dropped) {
      EXPECT_TRUE(e.link.ItemDone);
      // The target is set for both ways of ending; the feature bit changes only the step result, 2
      // for the jump and 4 for the stop.
      EXPECT_EQ(e.link.JumpTarget, "Test End");
      EXPECT_EQ(e.messages, std::vector<std::string>{kDropped});
    }
    if (c.executed == 1) {
      // Once a level was judged the reports are current, so the next reading at this level need
      // not wait for three more.
      EXPECT_EQ(e.p.KeepTchLevel, 1);
    }
  }
  // The first NAN notes the report count and marks itself.
  P p = Defaults();
  p.KeepTchLevel = 1;
  const Evaluated e = Evaluate(p, M{}, 27, "300,NAN,CEST");
  // The second NAN is measured from this count: with 300 noted here, the answer at 302 is the
  // first that makes the level invalid.
  EXPECT_EQ(e.m.RxLevStartCount, 300);
  EXPECT_EQ(e.p.RxLevNanFlag, 1);
}

// A phone whose report counter stops rising holds the RX level row for ten seconds at most, then its level is
// invalid; after a first "NAN" the wait for two more reports is bounded the same way.
TEST(GsmFullMeas, RxLevelReportWaitEndsAfterTenSeconds) {
  // Both cases hold the report count below the rise they need, 1 instead of 3 and 1 instead of 2,
  // so only the clock can end the wait.
  const struct {
    const char* name;
    uint8_t keep, nanFlag;
    int32_t startCount;
    const char* answer;
  } cases[] = {
      {"counter stands after the level change", 0, 0, 117, "118,25,CEST"},
      {"counter stands after a NAN", 1, 1, 300, "301,NAN,CEST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clock(5000);
    P p = Defaults();
    p.SelectedTests = kRxLev;
    p.KeepTchLevel = c.keep;
    p.RxLevNanFlag = c.nanFlag;
    M m{};
    m.RxLevStartCount = c.startCount;
    // The first read at 5000 starts the wait. 15000 is exactly 10000 ms later and still repeats;
    // 15001 gives up with an invalid result. The same tick read once more repeats again, because
    // giving up cleared the wait and this read starts a new one.
    const struct {
      uint32_t now;
      int stepResult, nan;
      uint8_t executed;
    } reads[] = {{5000, 1, 0, 0}, {15000, 1, 0, 0}, {15001, 0, 1, 0xFF}, {15001, 1, 0, 0}};
    for (const auto& r : reads) {
      SCOPED_TRACE(r.now);
      clock.Set(r.now);
      // Blocks and link are the same fresh ones on each read, so the start of the wait cannot come
      // from them: the item keeps it between calls, and tests must not leave a wait open.
      const Evaluated e = Evaluate(p, m, 45, c.answer);
      EXPECT_EQ(e.link.StepResult, r.stepResult);
      EXPECT_EQ(e.link.NanCount, r.nan);
      EXPECT_EQ(e.m.Channels[kLow].RxLevExecuted, r.executed);
    }
    // A level read in time ends the wait the last read started.
    p.KeepTchLevel = 1;
    // The good level also closes the wait opened by the last read above. Otherwise the second
    // case, whose clock begins at 5000 again, would start with the old time.
    EXPECT_EQ(Evaluate(p, m, 45, "400,25,CEST").link.StepResult, 0);
  }
}

TEST(GsmFullMeas, BerClassTwo) {
  constexpr double kNone = kav::kNoNumber;
  // The rate is the second part of the answer and passes up to and including the limit of 0.2 %.
  // Features bit 0 chooses which of two steps judges it, 12 or 26; the other one must leave counts
  // and results alone.
  const struct {
    const char* name;
    uint32_t features;
    int step;
    const char* answer;
    int passed, failed, nan;
    uint8_t executed;
    double value;
  } cases[] = {
      {"at the limit", 0, 26, "0,0.2", 1, 0, 0, 1, 0.2},
      {"above", 0, 26, "0,0.21", 0, 1, 0, 1, 0.21},
      {"NAN", 0, 26, "0,NAN", 0, 0, 1, 0xFF, kNone},
      // No reading: judged as read (0 %, ±inf, the code's number); a fail stays failed, a pass is invalid. The rate
      // is kept, and shown, as none.
      {"a text is invalid, never passed", 0, 26, "0,ERR", 0, 0, 1, 0xFF, kNone},
      {"an empty part is invalid", 0, 26, "0,,x", 0, 0, 1, 0xFF, kNone},
      {"-inf is invalid", 0, 26, "0,-1e999", 0, 0, 1, 0xFF, kNone},
      {"+inf fails", 0, 26, "0,1e999", 0, 1, 0, 1, kNone},
      {"a no-value code fails", 0, 26, "0,9.91E37", 0, 1, 0, 1, kNone},
      {"the other no-value code fails", 0, 26, "0,9.9E37", 0, 1, 0, 1, kNone},
      {"early step without the feature: nothing", 0, 12, "0,0.1", 0, 0, 0, 0, 0.0},
      {"early step with it", kBerEarly, 12, "0,0.1", 1, 0, 0, 1, 0.1},
      {"late step with it: nothing", kBerEarly, 26, "0,0.1", 0, 0, 0, 0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Defaults();
    p.Features = c.features;
    const Evaluated e = Evaluate(p, M{}, c.step, c.answer);
    EXPECT_EQ(e.link.PassedCount, c.passed);
    EXPECT_EQ(e.link.FailedCount, c.failed);
    EXPECT_EQ(e.link.NanCount, c.nan);
    // Invalid is 0xFF, not 0, so the report can tell a rate without a reading from a test that
    // never ran.
    EXPECT_EQ(e.m.Channels[kMid].BerClassIIExecuted, c.executed);
    EXPECT_DOUBLE_EQ(e.m.Channels[kMid].BerClassII, c.value);
    if (c.executed != 0) {
      const std::vector<std::string> texts = PartTexts(p, e.m, 5);
      // The report must write NAN exactly when the stored rate is the no-number value.
      EXPECT_EQ(Has(texts, "NAN"), c.value == kNone) << ::testing::PrintToString(texts);
      // The no-value code 9.91E37 written out in digits would begin like this; it must not reach
      // the report as if it were a rate.
      EXPECT_FALSE(HasPrefix(texts, "99100")) << ::testing::PrintToString(texts);
    }
  }
}

// A power and modulation answer: 16 parts, the power in part 15.
std::string ModPowerAnswer(const std::string& power, const std::string& first = "0", const std::string& timing = "0.5",
                           const std::string& word = "MATC") {
  // Counted from 0: part 0 is the validity of the power, 3 the timing error, 5 the template word.
  // Peak phase, RMS phase and frequency error each have an average followed by a maximum, in parts
  // 7 and 8, 10 and 11, 13 and 14.
  return first + ",0,0," + timing + ",0," + word + ",0,3.0,13.0,0,1.0,6.0,0,10,60," + power;
}

TEST(GsmFullMeas, PowerLimitsPerPclAndBandClass) {
  // Nominal power falls by 2 dB per PCL. Low band PCL 10 is 23 dBm, so with tolerance 3 it passes
  // from 20 to 26; PCL 1 is held at 39. High band PCL 9 is 12 dBm, and from PCL 15 on it stays at
  // 0. Each range of PCLs has its own tolerance, and the cases lie on or just beyond its edges.
  const struct {
    const char* name;
    int network, pcl;
    std::string power;
    bool passed;
  } cases[] = {
      {"GSM900 PCL 10 lower edge", 2, 10, "20.0", true},
      {"GSM900 PCL 10 upper edge", 2, 10, "26.0", true},
      {"GSM900 PCL 10 below", 2, 10, "19.99", false},
      {"GSM900 PCL 1 is 39 dBm", 2, 1, "41.0", true},
      {"GSM900 PCL 19 is 5 dBm with the 16-19 tolerance", 2, 19, "0.0", true},
      {"GSM900 PCL 19 past it", 2, 19, "-0.01", false},
      {"GSM900 PCL 16 is 11 dBm with the 16-19 tolerance", 2, 16, "6.0", true},
      {"GSM900 PCL 15 is 13 dBm with the 6-15 tolerance", 2, 15, "9.99", false},
      {"GSM1800 PCL 15 is 0 dBm, 14-15 tolerance", 3, 15, "5.0", true},
      {"GSM1800 PCL 16 is 0 dBm, PCL 0 tolerance", 3, 16, "2.01", false},
      {"GSM1800 PCL 9 is 12 dBm, 1-9 tolerance", 3, 9, "15.0", true},
      {"GSM1800 PCL 13 is 4 dBm, 10-13 tolerance", 3, 13, "8.01", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Defaults();
    p.Network = c.network;
    p.SelectedPcls = 1u << c.pcl;
    p.SelectedTests = kPclAvgPower;
    // PCL n is evaluated at step 64 + 2n, so PCL 19 is read at step 102, the last one.
    const Evaluated e = Evaluate(p, M{}, 64 + 2 * c.pcl, ModPowerAnswer(c.power));
    EXPECT_EQ(e.m.Pcl[c.pcl].AvgBurstPowerExecuted, 1);
    EXPECT_EQ(e.m.Pcl[c.pcl].AvgBurstPowerPassed != 0, c.passed);
    // One selected test gives exactly one verdict, either way.
    EXPECT_EQ(e.link.PassedCount + e.link.FailedCount, 1);
  }
}

TEST(GsmFullMeas, ModulationAndPowerAnswer) {
  // Each case sets the selected tests and the averaging type, runs one step and looks at what was
  // stored and counted. The default limits at work are 2 bits timing, 20 degrees peak phase, 5
  // degrees RMS phase and 90 Hz.
  const struct {
    const char* name;
    int step;
    uint32_t tests, averaging;
    std::string answer;
    std::function<void(const Evaluated&)> check;
  } cases[] = {
      {"mid channel at maximum power, all six", 11, kTxTests, 0, ModPowerAnswer("33.5"),
       [](const Evaluated& e) {
         const ChannelResults& r = e.m.Channels[kMid];
         // Averaging type 0 takes the first number of each pair: 3.0 of 3.0 and 13.0, 1.0 of 1.0
         // and 6.0, 10 of 10 and 60.
         EXPECT_EQ(r.AvgBurstPower, 33.5);
         EXPECT_EQ(r.PeakPhaseError, 3.0);
         EXPECT_EQ(r.RmsPhaseError, 1.0);
         EXPECT_EQ(r.FrequencyError, 10.0);
         EXPECT_EQ(e.link.PassedCount, 6);
       }},
      {"maximum of the statistics", 11, kTxTests, 1, ModPowerAnswer("33.5"),
       [](const Evaluated& e) {
         const ChannelResults& r = e.m.Channels[kMid];
         EXPECT_EQ(r.PeakPhaseError, 13.0);
         EXPECT_EQ(r.RmsPhaseError, 6.0);
         EXPECT_EQ(r.FrequencyError, 60.0);
         EXPECT_EQ(e.link.PassedCount, 5);
         // The maximum of 6.0 is above the RMS limit of 5, while 13.0 and 60 are still within
         // theirs; hence five passes and not six.
         EXPECT_EQ(r.RmsPhaseErrorPassed, 0);
       }},
      {"invalid power, value stored", 30, kAvgPower, 0, ModPowerAnswer("33.5", "NAN"),
       [](const Evaluated& e) {
         // Part 0 says NAN, so the power is marked invalid, yet the number found in part 15 is
         // kept.
         EXPECT_EQ(e.m.Channels[kLow].AvgBurstPower, 33.5);
         EXPECT_EQ(e.m.Channels[kLow].AvgBurstPowerExecuted, 0xFF);
         EXPECT_EQ(e.link.NanCount, 1);
       }},
      {"power NAN reads 0 and fails, kept as none", 48, kAvgPower, 0, ModPowerAnswer("NAN"),
       [](const Evaluated& e) {
         // The other way round: part 0 is good but the power itself is NAN. It is judged as 0 dBm,
         // far below the window, and fails; the stored value is the no-number mark, so the report
         // does not show 0.
         EXPECT_EQ(e.m.Channels[kHigh].AvgBurstPower, kav::kNoNumber);
         EXPECT_EQ(e.m.Channels[kHigh].AvgBurstPowerExecuted, 1);
         EXPECT_EQ(e.link.FailedCount, 1);
       }},
      // Errors the tester gave no number for: judged as they read (a text as 0 is a pass, so invalid; a code fails
      // as its number), kept and shown as none, never as 0.
      {"errors without a number: kept as none", 11, kTxTests, 0,
       "0,0,0,ERR,0,MATC,0,NAN,13.0,0,9.91E37,6.0,0,,60,-1e999",
       [](const Evaluated& e) {
         const ChannelResults& r = e.m.Channels[kMid];
         for (double v : {r.AvgBurstPower, r.TimingError, r.PeakPhaseError, r.RmsPhaseError, r.FrequencyError})
           EXPECT_EQ(v, kav::kNoNumber);
         EXPECT_EQ(r.TimingErrorExecuted, 0xFF);
         EXPECT_EQ(r.PeakPhaseErrorExecuted, 0xFF);
         // The code 9.91E37 is a number above the limit and therefore a real fail, unlike ERR, NAN
         // and the empty part, which read as 0 and would have passed.
         EXPECT_EQ(r.RmsPhaseErrorExecuted, 1);
         EXPECT_EQ(r.RmsPhaseErrorPassed, 0);
         EXPECT_EQ(r.FrequencyErrorExecuted, 0xFF);
         EXPECT_EQ(r.AvgBurstPowerExecuted, 1);
         EXPECT_EQ(r.AvgBurstPowerPassed, 0);
         EXPECT_EQ(e.link.PassedCount, 1);  // the template
         EXPECT_EQ(e.link.FailedCount, 2);
         EXPECT_EQ(e.link.NanCount, 3);
         P p = Defaults();
         p.SelectedTests = kTxTests;
         const std::vector<std::string> texts = PartTexts(p, e.m, 1);
         // One NAN for each of the five measured values; the template has a verdict but no number.
         EXPECT_EQ(std::count(texts.begin(), texts.end(), "NAN"), 5) << ::testing::PrintToString(texts);
         EXPECT_FALSE(HasPrefix(texts, "0.00")) << ::testing::PrintToString(texts);
       }},
      {"template word in lower case fails", 11, kTemplate, 0, ModPowerAnswer("33", "0", "0.5", "matc"),
       [](const Evaluated& e) {
         // The word is compared with its case, and anything other than MATC is a fail, not an
         // invalid result.
         EXPECT_EQ(e.m.Channels[kMid].TemplateExecuted, 1);
         EXPECT_EQ(e.m.Channels[kMid].TemplatePassed, 0);
       }},
      {"timing error at minus the limit", 11, kTimingError, 0, ModPowerAnswer("33", "0", "-2.0"),
       [](const Evaluated& e) { EXPECT_EQ(e.m.Channels[kMid].TimingErrorPassed, 1); }},
      {"phase and frequency errors below minus their limits fail", 11, kPeakPhaseError | kRmsPhaseError | kFrequencyError,
       0, "0,0,0,0.5,0,MATC,0,-20.01,13.0,0,-5.01,6.0,0,-90.01,60,33",
       [](const Evaluated& e) {
         const ChannelResults& r = e.m.Channels[kMid];
         // Limits hold in both directions: -20.01, -5.01 and -90.01 are each just beyond minus the
         // limit. Comparing only against the upper limit would let them pass.
         EXPECT_EQ(r.PeakPhaseErrorExecuted, 1);
         EXPECT_EQ(r.PeakPhaseErrorPassed, 0);
         EXPECT_EQ(r.RmsPhaseErrorPassed, 0);
         EXPECT_EQ(r.FrequencyErrorPassed, 0);
         EXPECT_EQ(e.link.FailedCount, 3);
       }},
      {"phase and frequency errors at minus their limits pass", 11,
       kPeakPhaseError | kRmsPhaseError | kFrequencyError, 0, "0,0,0,0.5,0,MATC,0,-20,13.0,0,-5,6.0,0,-90,60,33",
       [](const Evaluated& e) { EXPECT_EQ(e.link.PassedCount, 3); }},
      {"only the selected verdicts", 84, kPclAvgPower | kPclTimingError, 0, ModPowerAnswer("23"),
       [](const Evaluated& e) {
         const PclResults& r = e.m.Pcl[10];
         // All numbers of the answer are stored, also those of tests that are not selected; only
         // the verdict and its executed byte depend on the selection.
         EXPECT_EQ(r.FrequencyError, 10.0);
         EXPECT_EQ(r.AvgBurstPowerExecuted, 1);
         EXPECT_EQ(r.TimingErrorExecuted, 1);
         EXPECT_EQ(r.TemplateExecuted, 0);
         EXPECT_EQ(r.FrequencyErrorExecuted, 0);
       }},
      {"short answer stops the item, nothing stored", 11, kTxTests, 0, "0,0,0,0.5",
       [](const Evaluated& e) {
         // Four parts instead of sixteen: the length is checked before anything is stored or
         // judged, so no half-filled result remains.
         EXPECT_EQ(e.link.StepResult, 4);
         EXPECT_EQ(e.m.Channels[kMid].TimingErrorExecuted, 0);
         EXPECT_EQ(e.messages, std::vector<std::string>{kTooFew});
       }},
      {"no transmitter test: answer not read", 11, kRxLev, 0, "x",
       [](const Evaluated& e) { EXPECT_TRUE(e.messages.empty()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Defaults();
    p.SelectedTests = c.tests;
    p.AveragingType = c.averaging;
    c.check(Evaluate(p, M{}, c.step, c.answer));
  }
}

// Builds an answer of equal parts, with "NAN" at position `nanAt` counted from 0. The default of
// -1 matches no position.
std::string Parts(int count, const std::string& fill, int nanAt = -1) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i) text += ",";
    text += i == nanAt ? "NAN" : fill;
  }
  return text;
}

TEST(GsmFullMeas, SpectrumAnswers) {
  // The arrays and variable points are read only with the graphs bit set; one selected point is
  // enough for all of them to be stored.
  const uint32_t graphs = kSpectrumGraphs | kVarPoint1;
  // On the mid channel steps 17, 18 and 19 read the summary of modulation, switching or both,
  // steps 20 to 22 the arrays in the same order, and steps 24 and 25 the variable points of
  // switching and of both. Each further channel adds 18, so 37 is step 19 on the low channel and
  // 55 on the high one.
  const struct {
    const char* name;
    uint32_t tests;
    int step;
    std::string answer;
    std::function<void(const Evaluated&)> check;
  } cases[] = {
      {"modulation summary", kSpectrumModulation, 17, "21.5,MATC",
       [](const Evaluated& e) {
         EXPECT_EQ(e.m.Channels[kMid].SpectrumRefPower, 21.5);
         EXPECT_EQ(e.m.Channels[kMid].ModulationPassed, 1);
         EXPECT_EQ(e.m.Channels[kMid].SwitchingExecuted, 0);
       }},
      {"switching summary keeps the reference power", kSpectrumSwitching, 18, "21.5,NMAT",
       [](const Evaluated& e) {
         // Only an answer with modulation in it writes the reference power. A switching summary
         // must not overwrite the one the modulation mask is later drawn from.
         EXPECT_EQ(e.m.Channels[kMid].SpectrumRefPower, 0.0);
         EXPECT_EQ(e.m.Channels[kMid].SwitchingExecuted, 1);
         EXPECT_EQ(e.link.FailedCount, 1);
       }},
      {"both, NAN: two invalid", kSpectrumModulation | kSpectrumSwitching, 19, "NAN,x,MATC,MATC",
       [](const Evaluated& e) {
         // One reference serves both spectra, so a bad one makes both matches invalid.
         EXPECT_EQ(e.link.NanCount, 2);
         EXPECT_EQ(e.m.Channels[kMid].SpectrumRefPower, kav::kNoNumber);
       }},
      // Every reference without a reading does what "NAN" does to a match and is kept as no number; a word that
      // fails still fails.
      {"both, ERR: two invalid", kSpectrumModulation | kSpectrumSwitching, 19, "ERR,x,MATC,MATC",
       [](const Evaluated& e) {
         EXPECT_EQ(e.link.NanCount, 2);
         EXPECT_EQ(e.link.PassedCount, 0);
         EXPECT_EQ(e.m.Channels[kMid].SpectrumRefPower, kav::kNoNumber);
         EXPECT_EQ(e.m.Channels[kMid].ModulationExecuted, 0xFF);
       }},
      {"both, 9.91E37: switching's fail stays", kSpectrumModulation | kSpectrumSwitching, 55, "9.91E37,x,MATC,NMAT",
       [](const Evaluated& e) {
         EXPECT_EQ(e.link.NanCount, 1);
         // The missing reference turns the modulation match into invalid, but a word that already
         // says fail is not softened.
         EXPECT_EQ(e.link.FailedCount, 1);
         EXPECT_EQ(e.link.PassedCount, 0);
         EXPECT_EQ(e.m.Channels[kHigh].SpectrumRefPower, kav::kNoNumber);
         EXPECT_EQ(e.m.Channels[kHigh].SwitchingExecuted, 1);
       }},
      {"modulation, -1e999: invalid", kSpectrumModulation, 35, "-1e999,MATC",
       [](const Evaluated& e) {
         EXPECT_EQ(e.link.NanCount, 1);
         EXPECT_EQ(e.m.Channels[kLow].SpectrumRefPower, kav::kNoNumber);
       }},
      {"switching, -9.9E37: invalid", kSpectrumSwitching, 18, "-9.9E37,MATC",
       [](const Evaluated& e) {
         EXPECT_EQ(e.link.NanCount, 1);
         EXPECT_EQ(e.link.PassedCount, 0);
       }},
      // A variable point without a reading is kept as no number; a real -90 stays the level it is.
      {"variable points without a reading hold no number", kSpectrumSwitching | graphs, 24,
       "ERR,-75.5,1e999,9.91E37,NAN,-9.9E37,-90,-2",
       [](const Evaluated& e) {
         const ChannelResults& r = e.m.Channels[kMid];
         // Eight switching points go into places 8 to 15. Texts, infinities and both no-value
         // codes, with either sign, become the no-number mark; ordinary levels stay as read.
         constexpr double no = kav::kNoNumber;
         const double expected[8] = {no, -75.5, no, no, no, no, -90.0, -2.0};
         for (size_t i = 0; i < 8; ++i) EXPECT_EQ(r.VarPoints[8 + i], expected[i]) << i;
       }},
      {"both, one passes one fails", kSpectrumModulation | kSpectrumSwitching, 37, "20,x,MATC,NMAT",
       [](const Evaluated& e) {
         EXPECT_EQ(e.m.Channels[kLow].ModulationPassed, 1);
         EXPECT_EQ(e.m.Channels[kLow].SwitchingPassed, 0);
         EXPECT_EQ(e.link.PassedCount, 1);
         EXPECT_EQ(e.link.FailedCount, 1);
       }},
      {"modulation array of 22 parts", kSpectrumModulation | graphs, 20, Parts(22, "-50"),
       [](const Evaluated& e) {
         EXPECT_EQ(e.m.Channels[kMid].ModulationGraphExecuted, 0);
         EXPECT_EQ(e.messages, std::vector<std::string>{kTooFew});
       }},
      {"modulation array of 23 parts", kSpectrumModulation | graphs, 20, Parts(23, "-50"),
       [](const Evaluated& e) {
         const ChannelResults& r = e.m.Channels[kMid];
         EXPECT_EQ(r.ModulationGraphExecuted, 1);
         // The array has a part for each of the 11 offsets on either side and one for the carrier.
         // The carrier part is not drawn, which leaves 22 points at -50.
         EXPECT_EQ(std::count(std::begin(r.ModulationGraph), std::end(r.ModulationGraph), -50.0), 22);
         EXPECT_EQ(r.ModulationGraph[36], -90.0);
         // A graph has 73 points 50 kHz apart with the carrier at 36. Point 1 is -1.75 MHz, no
         // measured offset, and stays at the floor of -90.
         EXPECT_EQ(r.ModulationGraph[1], -90.0);
       }},
      {"both arrays, modulation NAN at part 5", kSpectrumModulation | kSpectrumSwitching | graphs, 58,
       Parts(32, "-40", 5),
       [](const Evaluated& e) {
         const ChannelResults& r = e.m.Channels[kHigh];
         // The parts run from the lowest offset upwards: part 5 is -800 kHz, 16 points left of the
         // carrier, hence point 20.
         EXPECT_EQ(r.ModulationGraph[20], kav::kNoNumber);
         // The 9 switching parts follow the 23 of modulation in the same answer. Point 44 is +400
         // kHz, and unlike modulation the carrier at 36 is drawn as well.
         EXPECT_EQ(r.SwitchingGraph[44], -40.0);
         EXPECT_EQ(r.SwitchingGraph[36], -40.0);
         EXPECT_EQ(r.SwitchingGraphExecuted, 1);
         // A point without a reading only leaves a gap in the graph; the verdict comes from the
         // summary step, so nothing is counted here.
         EXPECT_EQ(e.link.NanCount, 0);
       }},
      {"switching array all NAN", kSpectrumSwitching | graphs, 21, "NAN,NAN,NAN,NAN,NAN,NAN,NAN,NAN,NAN",
       [](const Evaluated& e) {
         const ChannelResults& r = e.m.Channels[kMid];
         // The nine points of the array hold no number; the points between them stay at the graph's floor.
         EXPECT_EQ(std::count(std::begin(r.SwitchingGraph), std::end(r.SwitchingGraph), kav::kNoNumber), 9);
         EXPECT_EQ(std::count(std::begin(r.SwitchingGraph), std::end(r.SwitchingGraph), -90.0), 64);
         EXPECT_EQ(r.SwitchingGraphExecuted, 1);
       }},
      {"arrays need the graphs bit", kSpectrumSwitching, 21, Parts(9, "-40"),
       [](const Evaluated& e) { EXPECT_EQ(e.m.Channels[kMid].SwitchingGraphExecuted, 0); }},
      {"switching variable points go to 8-15", kSpectrumSwitching | graphs, 24, Parts(8, "-75.5"),
       [](const Evaluated& e) {
         // Places 0 to 7 belong to modulation and must not be touched by a switching answer.
         EXPECT_EQ(e.m.Channels[kMid].VarPoints[7], 0.0);
         EXPECT_EQ(e.m.Channels[kMid].VarPoints[8], -75.5);
         EXPECT_EQ(e.m.Channels[kMid].VarPoints[15], -75.5);
       }},
      {"short variable points answer", kSpectrumModulation | kSpectrumSwitching | graphs, 25, Parts(15, "-75"),
       [](const Evaluated& e) {
         // Both spectra need 16 parts; with 15 not even the complete modulation half is stored.
         EXPECT_EQ(e.m.Channels[kMid].VarPoints[0], 0.0);
         EXPECT_EQ(e.link.StepResult, 4);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Defaults();
    p.SelectedTests = c.tests;
    c.check(Evaluate(p, M{}, c.step, c.answer));
  }
}

// ---------------------------------------------------------------- demo

// A demo run of every step of the item: the blocks and the passed count it leaves.
struct DemoRun {
  // A copy, because the demo also writes parameters: the test finds the connector set to 1
  // afterwards.
  P p;
  M m{};
  int passed = 0, failed = 0, nan = 0;
  explicit DemoRun(const P& params) : p(params) {
    SubModuleLink link;
    // One link is used for all steps from 0 to 102, so its counts add up over the whole run; steps
    // of tests that are not selected must add nothing.
    for (int step = 0; step <= 102; ++step) {
      link.StepNumber = step;
      Item().Item()->DemoResult(&link, &p, &m);
    }
    passed = link.PassedCount;
    failed = link.FailedCount;
    nan = link.NanCount;
  }
};

TEST(GsmFullMeas, DemoPassesWithinTheLimits) {
  P p = Defaults();
  p.TchLowChannelEnable = p.TchHighChannelEnable = 0;
  // Six transmitter tests, RX level, two spectra and BER on a single channel give the ten passes
  // expected below.
  p.SelectedTests = kTxTests | kRxLev | kSpectrumModulation | kSpectrumSwitching | kFastBer;
  p.SelectedPcls = 0;
  p.TchLevel = -85.0;
  p.RxLevUpperLimit = 3;
  const DemoRun plain(p);
  EXPECT_EQ(plain.passed, 10);
  EXPECT_EQ(plain.failed + plain.nan, 0);
  const ChannelResults& r = plain.m.Channels[kMid];
  EXPECT_EQ(r.SpectrumRefPower, 20.0);
  // Level -85.0 with tolerance 3 gives the window from 25 - 3 = 22 to 25 + 3 + 1 = 29.
  EXPECT_GE(r.RxLev, 22u);
  EXPECT_LE(r.RxLev, 29u);
  // PCL 5 is 33 dBm with a tolerance of 2 dB, so 31 to 35.
  EXPECT_GE(r.AvgBurstPower, 31.0);
  EXPECT_LE(r.AvgBurstPower, 35.0);
  // An RMS value can never exceed the peak of the same signal, so demo values that broke this
  // would look wrong in the report.
  EXPECT_LE(r.RmsPhaseError, r.PeakPhaseError);
  // Without the graphs bit the spectra are judged but not drawn.
  EXPECT_EQ(r.ModulationGraphExecuted, 0);
  EXPECT_EQ(r.ModulationGraph[0], 0.0);
  // The other channels and the PCLs stay zero.
  const M zero{};
  // Compares the raw bytes, so a stray write to any field of a disabled channel is found, not only
  // to the ones listed in a check.
  EXPECT_EQ(std::memcmp(&plain.m.Channels[kLow], &zero.Channels[kLow], sizeof(ChannelResults)), 0);
  EXPECT_EQ(std::memcmp(plain.m.Pcl, zero.Pcl, sizeof zero.Pcl), 0);
  EXPECT_EQ(plain.p.Connector, 1);

  p.SelectedTests |= kSpectrumGraphs | kVarPoint4 | kPclAvgPower;
  p.Network = 3;
  // Bit 0 is set on purpose: the PCL steps begin with PCL 1, so PCL 0 must stay without a result.
  p.SelectedPcls = (1u << 15) | (1u << 19) | 1u;
  const DemoRun graphs(p);
  const ChannelResults& g = graphs.m.Channels[kMid];
  EXPECT_EQ(g.ModulationGraph[36], -90.0);
  EXPECT_EQ(g.ModulationGraph[1], -90.0);
  EXPECT_GE(g.ModulationGraph[0], -70.0);  // the outermost offset is drawn too
  EXPECT_LE(g.ModulationGraph[0], -62.0);
  // Point 34 is -100 kHz, the modulation offset nearest to the carrier.
  EXPECT_GE(g.ModulationGraph[34], -32.0);
  EXPECT_LE(g.ModulationGraph[34], -28.0);
  EXPECT_GE(g.SwitchingGraph[36], -17.0);
  EXPECT_LE(g.SwitchingGraph[36], -13.0);
  // Point 40 is +200 kHz. Switching has no such offset, so it stays at the floor.
  EXPECT_EQ(g.SwitchingGraph[40], -90.0);
  // Every switching offset, both sides of the carrier, lies in its own band.
  const struct {
    int point;
    double low, high;
  } switching[] = {{0, -77, -73},  {72, -77, -73}, {12, -75, -71}, {60, -75, -71},
                   {24, -71, -65}, {48, -71, -65}, {28, -63, -57}, {44, -63, -57}};
  for (const auto& s : switching) {
    EXPECT_GE(g.SwitchingGraph[s.point], s.low) << s.point;
    EXPECT_LE(g.SwitchingGraph[s.point], s.high) << s.point;
  }
  EXPECT_LE(g.VarPoints[15], -70.0);
  EXPECT_GE(g.VarPoints[0], -90.0);
  for (int pcl : {15, 19}) {
    // From PCL 15 on GSM1800 has a nominal power of 0 dBm, which gives this range around 0 for
    // both PCLs.
    EXPECT_GE(graphs.m.Pcl[pcl].AvgBurstPower, -5.0);
    EXPECT_LE(graphs.m.Pcl[pcl].AvgBurstPower, 5.0);
    EXPECT_EQ(graphs.m.Pcl[pcl].AvgBurstPowerExecuted, 1);
  }
  EXPECT_EQ(graphs.m.Pcl[0].AvgBurstPowerExecuted, 0);

  // The BER comes from exactly one of the two steps, as "Features" bit 0 says.
  for (uint32_t features : {0u, static_cast<uint32_t>(kBerEarly)}) {
    P b = Defaults();
    b.SelectedTests = kFastBer;
    b.Features = features;
    // One channel is left enabled, so a BER judged at both steps would count 2 and one judged at
    // neither would count 0.
    b.TchMidChannelEnable = b.TchHighChannelEnable = 0;
    EXPECT_EQ(DemoRun(b).passed, 1);
  }
}

// ---------------------------------------------------------------- report


TEST(GsmFullMeas, ReportPartsEndAt36) {
  P p = Defaults();
  p.TchLowChannelEnable = p.TchMidChannelEnable = p.TchHighChannelEnable = 0;
  // Part 36 is the last one and says so even when there is nothing to print; -1 and 37 lie outside
  // the report and must neither draw nor claim to be the end.
  for (int part = -1; part <= 37; ++part) {
    SCOPED_TRACE(part);
    bool last = false;
    EXPECT_TRUE(PartTexts(p, M{}, part, &last).empty());
    EXPECT_EQ(last, part == 36);
  }
}

TEST(GsmFullMeas, ReportLines) {
  // Draws one part from default parameters, changed by `setup`, and zeroed results. Parts 0 to 5
  // are the mid channel's heading, power and modulation, switching, modulation spectrum, RX level
  // and BER; the low channel starts at 6, the high one at 12, and PCL n is part 17 + n.
  const auto texts = [](const std::function<void(P&, M&)>& setup, int part) {
    P p = Defaults();
    p.TchLevel = -85.0;
    p.AttenuationIn = p.AttenuationOut = 1.5;
    M m{};
    setup(p, m);
    return PartTexts(p, m, part);
  };
  const auto none = [](P&, M&) {};
  const std::string heading =
      "GSM 900, Channel 62, PCL 5, Timeslot: 3, BS RF Level -85.0 dBm, Attenuation (In/Out) 1.5 dB / 1.5 dB";
  // The comparison is with the complete list: without a handover the part holds this one line and
  // nothing else.
  EXPECT_EQ(texts(none, 0), std::vector<std::string>{heading});
  // The handover line follows the first enabled channel only.
  const auto handover = [](P& p, M& m) {
    p.HandoverFlag = 1;
    m.HandoverPassed = m.HandoverExecuted = 1;
  };
  EXPECT_TRUE(Has(texts(handover, 0), "Handover:"));
  EXPECT_FALSE(Has(texts(handover, 6), "Handover:"));
  // With mid and low disabled the high channel is the first enabled one, so the line moves to its
  // heading in part 12.
  EXPECT_TRUE(Has(texts([&](P& p, M& m) { handover(p, m); p.TchMidChannelEnable = p.TchLowChannelEnable = 0; }, 12),
                  "Handover:"));
  // Power limits of the band's highest power.
  const auto power = texts(none, 1);
  EXPECT_TRUE(Has(power, "20 Bursts"));
  // 33 dBm minus and plus the tolerance of 2 dB.
  EXPECT_TRUE(HasPrefix(power, "31.00"));
  EXPECT_TRUE(HasPrefix(power, "35.00"));
  // RX level window, and the dropped call line whatever the verdict.
  const auto rx = texts([](P& p, M& m) { p.TchLevel = -85.5; m.Channels[kMid].RxLevDroppedCall = 1; }, 4);
  EXPECT_TRUE(Has(rx, "RX Lev:"));
  // Level -85.5 has its centre at 24.5, which gives the whole numbers 23 and 27, the same upper
  // edge the evaluation test checks. The leading blank is the padding of the number.
  EXPECT_TRUE(HasPrefix(rx, " 23"));
  EXPECT_TRUE(HasPrefix(rx, " 27"));
  EXPECT_TRUE(Has(rx, "Call  was Dropped:"));
  EXPECT_TRUE(Has(texts(none, 5), "  88 Frames"));
  // A PCL: its own limits; with no PCL test only the heading.
  const auto pcl10 = texts(none, 27);
  EXPECT_TRUE(Has(pcl10, "GSM 900, Channel 62, PCL 10, Timeslot: 3, BS RF Level -85.0 dBm, Attenuation (In/Out) 1.5 dB / 1.5 dB"));
  EXPECT_TRUE(HasPrefix(pcl10, "20.00"));
  EXPECT_TRUE(HasPrefix(pcl10, "26.00"));
  EXPECT_EQ(texts([](P& p, M&) { p.SelectedTests = kTxTests; }, 27).size(), 1u);
  // The PCLs are measured on the mid channel only, so without it even the heading is dropped.
  EXPECT_TRUE(texts([](P& p, M&) { p.TchMidChannelEnable = 0; }, 27).empty());
  // The offset lines need the graph and the graphs bit.
  const auto graphed = [](P& p, M& m) {
    p.SelectedTests |= kVarPoint2 | kSpectrumGraphs;
    m.Channels[kMid].ModulationGraphExecuted = 1;
    m.Channels[kMid].SwitchingGraphExecuted = 1;
  };
  const auto mod = texts(graphed, 3);
  EXPECT_TRUE(Has(mod, "@ -0.25 MHz"));
  EXPECT_TRUE(Has(mod, "@ 0 MHz"));
  // The trailing blank is part of the printed text, and the comparison is exact.
  EXPECT_TRUE(Has(mod, "@ 1.4 MHz "));
  EXPECT_TRUE(Has(mod, "@ -1.00 MHz"));
  EXPECT_TRUE(Has(mod, "@ 1.00 MHz"));
  // 0.80 MHz is variable point 1, which is not selected here; the case below switches it on.
  EXPECT_FALSE(Has(mod, "@ -0.80 MHz"));
  // The innermost point shows on both sides of the carrier.
  const auto inner = texts([&](P& p, M& m) { graphed(p, m); p.SelectedTests |= kVarPoint1; }, 3);
  EXPECT_TRUE(Has(inner, "@ -0.80 MHz"));
  EXPECT_TRUE(Has(inner, "@ 0.80 MHz"));
  // The variable points end the part: the one selected above the carrier is the last offset line, none past it.
  const auto lastOffset = std::find_if(mod.rbegin(), mod.rend(),
                                       [](const std::string& t) { return t.find(" MHz") != std::string::npos; });
  ASSERT_NE(lastOffset, mod.rend());
  EXPECT_NE(lastOffset->find("@ 1.00 MHz"), std::string::npos) << *lastOffset;
  const auto swit = texts(graphed, 2);
  EXPECT_TRUE(Has(swit, "@ - 1.8 MHz"));
  // 1.6 MHz is an offset of the modulation spectrum but not one of the four of switching.
  EXPECT_FALSE(Has(swit, "@ - 1.6 MHz"));
  EXPECT_FALSE(Has(texts([&](P& p, M& m) { graphed(p, m); p.SelectedTests &= ~kSpectrumGraphs; }, 3), "@ 0 MHz"));
  EXPECT_FALSE(Has(texts(none, 3), "@ 0 MHz"));
  // A point or a reference power the tester gave no level for holds no number: its line shows none. A point
  // measured at exactly -90 shows its level.
  const auto placeholders = texts(
      [&](P& p, M& m) {
        graphed(p, m);
        ChannelResults& r = m.Channels[kMid];
        r.ModulationExecuted = 1;
        r.ModulationPassed = 1;
        r.SpectrumRefPower = kav::kNoNumber;
        // Everything is set to no number first and two points get real levels afterwards, so each
        // kind of line is present in the same part.
        std::fill(std::begin(r.ModulationGraph), std::end(r.ModulationGraph), kav::kNoNumber);
        std::fill(std::begin(r.VarPoints), std::end(r.VarPoints), kav::kNoNumber);
        // Points lie 50 kHz apart around 36: 31 is 5 points, or 0.25 MHz, to the left, and 64 is
        // 28 points, or 1.4 MHz, to the right.
        r.ModulationGraph[31] = -62.5;  // the -0.25 MHz line
        r.ModulationGraph[64] = -90.0;  // the +1.4 MHz line
      },
      3);
  EXPECT_TRUE(Has(placeholders, "-62.50 dBc"));
  EXPECT_TRUE(Has(placeholders, "-90.00 dBc"));
  EXPECT_TRUE(Has(placeholders, "NAN"));
  EXPECT_FALSE(HasPrefix(placeholders, "0.00"));
  EXPECT_FALSE(HasPrefix(placeholders, "99100"));
}

// ---------------------------------------------------------------- graphs

struct MaskPoint {
  double x, y;
};
// The lines drawn with the mask pen, and those the mask points give on the plot a bar graph lays out.
std::vector<std::string> MaskLines(const std::vector<std::string>& calls) {
  // Keeps track of the pen while walking through the recorded calls. Every pen call sets or clears
  // the flag, so axis and bar lines drawn after a change of pen are left out.
  std::vector<std::string> lines;
  bool mask = false;
  for (const auto& call : calls) {
    // The recorded colour has its bytes in the order blue, green, red, so RGB(128, 0, 0) reads
    // 000080.
    if (call.rfind("pen ", 0) == 0) mask = call.find(" 000080") != std::string::npos;  // dark red, RGB(128, 0, 0)
    else if (mask && call.rfind("line ", 0) == 0) lines.push_back(call);
  }
  return lines;
}
std::vector<std::string> ExpectedMask(double top, std::vector<std::vector<MaskPoint>> polylines) {
  // Uses its own canvas, so these calls do not mix with the ones under test. The pixel positions
  // come from the same coordinate conversion as the item's, hence the axes must have its ranges.
  RecordingCanvas canvas;
  graphaxis x{-36.0, 36.0, 4.0, ""}, y{-90.0, top, 10.0, "%3.1f"};
  std::vector<double> values(73, -90.0);
  kav::StringList labels(73);
  kav::Rect plot;
  // This call lays out the plot rectangle that GetCoordinate needs below; the bars themselves, all
  // at the floor, do not matter.
  canvas.link.ShowBarGraphic(plot, 21, &y, values.data(), 73, &labels, "", "");
  std::vector<std::string> lines;
  for (const auto& line : polylines) {
    int px0 = 0, py0 = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      int px = 0, py = 0;
      canvas.link.GetCoordinate(plot, line[i].x, line[i].y, px, py, &x, &y);
      // Joins each point to the one before it, so six points give five lines. The two halves are
      // separate lists, and no line crosses the carrier.
      if (i > 0) lines.push_back(kav::Format("line %d %d %d %d", px0, py0, px, py));
      px0 = px;
      py0 = py;
    }
  }
  return lines;
}

TEST(GsmFullMeas, SpectrumGraphsCarryTheirMasks) {
  // The x values are points of 50 kHz: 2 is 100 kHz, 4 is 200, 5 is 250, 8 is 400 and 12 is 600.
  // The limits mirror around the carrier and stay flat from 600 kHz outwards.
  const auto modMask = [](double a, double b, double c, double d, double e) {
    return ExpectedMask(10.0, {{{-36, e}, {-12, e}, {-8, d}, {-5, c}, {-4, b}, {-2, a}},
                               {{2, a}, {4, b}, {5, c}, {8, d}, {12, e}, {36, e}}});
  };
  // The corners lie at 400, 600, 1200 and 1800 kHz. The upper end of this graph is 40 instead of
  // 10, which also changes the pixel positions.
  const auto switchMask = [](double l400, double l600, double l1200, double l1800) {
    return ExpectedMask(40.0, {{{-36, l1800}, {-24, l1200}, {-12, l600}, {-8, l400}},
                               {{8, l400}, {12, l600}, {24, l1200}, {36, l1800}}});
  };
  // A modulation limit is the higher of a relative one and an absolute one less the reference: -36
  // dBm up to 400 kHz, -51 dBm from 600 kHz on. At reference 20 the 400 kHz limit is -36 - 20 =
  // -56; at 33 it would be -69, so -60 holds. At -50 it is -36 + 50 = 14.
  const struct {
    const char* name;
    int network, part;
    double reference;
    uint8_t executed;
    std::vector<std::string> mask;
  } cases[] = {
      {"reference 20", 2, 0, 20.0, 1, modMask(0.5, -30, -33, -56, -60)},
      {"reference 33", 2, 2, 33.0, 1, modMask(0.5, -30, -33, -60, -60)},
      {"reference -50", 2, 4, -50.0, 1, modMask(14.0, 14.0, 14.0, 14.0, -1.0)},
      {"not measured, reference 0", 2, 0, 0.0, 0, modMask(0.5, -30, -33, -36, -51)},
      {"switching, low band", 0, 1, 0.0, 1, switchMask(-19, -21, -21, -24)},
      {"switching, GSM1900", 4, 5, 0.0, 1, switchMask(-22, -24, -24, -27)},
      {"band outside the five: no mask", 7, 1, 0.0, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Defaults();
    p.Network = c.network;
    p.SelectedTests |= kSpectrumGraphs;
    M m{};
    // All three channels get the same values, so a case can choose any part: even parts are
    // modulation, odd ones switching, two for each channel.
    for (ChannelResults& r : m.Channels) {
      r.SpectrumRefPower = c.reference;
      r.ModulationGraphExecuted = r.SwitchingGraphExecuted = c.executed;
    }
    RecordingCanvas canvas;
    std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
    // Only part 5, the switching graph of the high channel, reports the end.
    EXPECT_EQ(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), c.part), c.part == 5);
    EXPECT_EQ(MaskLines(canvas.surface.Calls()), c.mask);
  }
  // A disabled channel or no graphs bit: nothing drawn.
  P p = Defaults();
  p.TchLowChannelEnable = 0;
  M m{};
  for (int part : {0, 2, 3}) {
    RecordingCanvas canvas;
    // Part 0 belongs to an enabled channel and is kept back by the absent graphs bit; parts 2 and
    // 3 have the bit but belong to the disabled low channel.
    if (part == 0) p.SelectedTests &= ~kSpectrumGraphs;
    else p.SelectedTests |= kSpectrumGraphs;
    std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
    EXPECT_FALSE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), part));
    EXPECT_TRUE(canvas.surface.Calls().empty() || ReportTexts(canvas.surface.Calls()).empty());
  }
}

// ---------------------------------------------------------------- dialogs

// Opens the configuration dialog on `p`, runs `main` in it and, when it opens the limits, `limits` there.
std::vector<uint8_t> Configure(const P& p, const std::function<void(kav::dlg::DialogSession&)>& main,
                               const std::function<void(kav::dlg::DialogSession&)>& limits = {}) {
  // Answers the item's dialogs in the order they open: the first queued function gets the
  // configuration dialog, the second the limits dialog. The functions are held by reference and
  // run inside ConfigureTest, before this function returns.
  ScopedDialogs host;
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    main(s);
    return s.Result();
  });
  // Queued only when given, so a dialog is not left waiting in the queue when the test never opens
  // the limits.
  if (limits)
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      limits(s);
      return s.Result();
    });
  std::vector<uint8_t> block = BytesOf(p);
  Item().Item()->ConfigureTest(block.data());
  return block;
}

TEST(GsmFullMeas, ConfigurationDialog) {
  P p = Defaults();
  p.SelectedPcls = 0xFFFFF;
  // Bits 1, 7 and 30 have no control in the dialogs; OK must drop them and keep the rest.
  p.SelectedTests |= (1u << 1) | (1u << 7) | (1u << 30);
  // All eleven bits are set, but switching knows four offsets, so 0x7FF has to come back as 0x498.
  p.SpectrumSwitchOffsets = 0x7FF;
  p.Features = kBerEarly | 0x100;
  // Band changes fill the channels and clear what the band does not offer.
  std::vector<uint8_t> block = Configure(p, [](kav::dlg::DialogSession& s) {
    EXPECT_FALSE(s.IsEnabled(9054));  // PCL 1 on GSM 900
    EXPECT_TRUE(s.IsEnabled(9078));   // PCL 19
    // Choosing entry 3, GSM1800, fills in the mid, low and high channel of that band and changes
    // which PCLs can be ticked.
    s.Select(9000, 3);
    EXPECT_EQ(s.GetText(9016), "740");
    EXPECT_EQ(s.GetText(7001), "512");
    EXPECT_EQ(s.GetText(9028), "885");
    EXPECT_TRUE(s.IsEnabled(9054));
    EXPECT_FALSE(s.IsEnabled(9078));
    EXPECT_FALSE(s.IsEnabled(9080));
    EXPECT_TRUE(s.GetCheck(9065));    // PCL 10 is offered on both
    // A PCL the new band does not offer is not just greyed but cleared, so no hidden bit is stored
    // on OK.
    EXPECT_FALSE(s.GetCheck(9078));
    s.Click(kav::IDOK);
  });
  P after = BlockAs<P>(block);
  EXPECT_EQ(after.Network, 3);
  EXPECT_EQ(after.TchLowChannel, 512u);
  EXPECT_EQ(after.SelectedPcls, 0xFFC0u);  // 6-15: 1-5 were off on GSM 900, 16-19 on GSM1800
  EXPECT_EQ(after.SelectedTests, p.SelectedTests & kKnownTests);
  EXPECT_EQ(after.SpectrumSwitchOffsets, 0x498u);
  EXPECT_EQ(after.Features, kBerEarly);

  // Cancel leaves the block byte for byte, also after the limits were changed.
  block = Configure(
      p,
      [](kav::dlg::DialogSession& s) {
        // Button 3 opens the limits dialog. Its OK writes to the working copy of the configuration
        // only, so the later Cancel discards those changes too.
        s.Click(3);
        s.Click(kav::IDCANCEL);
      },
      [](kav::dlg::DialogSession& s) {
        s.SetText(9024, "120");
        s.Click(kav::IDOK);
      });
  // Compares with the original including its unknown bits: the clean-up of the masks belongs to OK
  // and must not happen on Cancel.
  EXPECT_EQ(block, BytesOf(p));

  // The limits dialog: twice the frequency error, its ranges, one bit per variable point.
  P q = Defaults();
  q.SelectedTests &= ~kVarPoints;
  block = Configure(
      q,
      [](kav::dlg::DialogSession& s) {
        // -35 is the highest level accepted. An OK with -34 leaves the dialog open, which is what
        // Ended checks, so the test can correct the entry and go on.
        s.SetText(9022, "-34");
        s.Click(kav::IDOK);
        EXPECT_FALSE(s.Ended());
        s.SetText(9022, "-35");
        s.Click(3);
        s.Click(kav::IDOK);
      },
      [](kav::dlg::DialogSession& s) {
        // This field follows the frequency error while it is edited: 90 gives 180.00, 45 gives
        // 90.00, and an empty entry empties it instead of showing a number.
        EXPECT_EQ(s.GetText(9027), "180.00");
        s.SetText(9024, "");
        EXPECT_EQ(s.GetText(9027), "");
        s.SetText(9024, "45");
        EXPECT_EQ(s.GetText(9027), "90.00");
        s.SetText(9035, "-10.5");
        s.Click(kav::IDOK);
        EXPECT_FALSE(s.Ended());
        // The lower end of the timing range is itself allowed, where -10.5 was refused.
        s.SetText(9035, "-10");
        // Tried after the timing error was corrected, so this refusal can only come from the
        // number of frames.
        s.SetText(9047, "0");
        s.Click(kav::IDOK);
        EXPECT_FALSE(s.Ended());
        s.SetText(9047, "10000");
        s.SetCheck(9057, true);
        s.Click(kav::IDOK);
      });
  after = BlockAs<P>(block);
  EXPECT_EQ(after.TchLevel, -35.0);
  EXPECT_EQ(after.FrequencyErrorUpperLimit, 45.0);
  EXPECT_EQ(after.TimingErrorUpperLimit, -10.0);
  EXPECT_EQ(after.BerFrames, 10000u);
  // The four bits were cleared before, so exactly the ticked control may be set; a neighbour bit
  // would show a wrong assignment.
  EXPECT_EQ(after.SelectedTests & kVarPoints, kVarPoint3);
}

TEST(GsmFullMeas, AttenuationEditsFollowThePhoneTable) {
  ExpectAttenuationEditsFollowThePhoneTable(Item().DefaultParams(), [](kav::dlg::DialogSession& s) { s.Click(kav::IDCANCEL); });
}

TEST(GsmFullMeas, DescriptionOf39Characters) {
  // The longest text that fits: 39 characters and the terminating zero fill the 40 bytes of the
  // field.
  const std::string text(39, 'd');
  const std::vector<uint8_t> block = Configure(Defaults(), [&](kav::dlg::DialogSession& s) {
    s.SetText(9019, text);
    s.Click(kav::IDOK);
  });
  P p = BlockAs<P>(block);
  EXPECT_EQ(std::string(p.Description), text);
  // A text of the user's own is returned, whereas the default text gives a null pointer, as the
  // first test shows.
  EXPECT_STREQ(Item().Item()->GetDescription(&p), text.c_str());
}

TEST(GsmFullMeas, DialogsInGerman) {
  // Must exist before the dialog opens, since the captions are taken in the language set at that
  // time.
  ScopedLanguage german(kav::LangGerman);
  LookAtDialog(Item().DefaultParams(), [](kav::dlg::DialogSession& s) {
    const auto captions = ControlCaptions(s);
    EXPECT_TRUE(Contains(captions, "Nach Rufabbruch zum Test End springen"));
    EXPECT_TRUE(Contains(captions, "Grenzen..."));
  });
}

// ---------------------------------------------------------------- whole runs

// Runs on the mid channel with the RX level only: the channel check decides about the channel change, and
// a dropped call ends the item on its way to the test end.
TEST(GsmFullMeas, RunsOnTheMidChannel) {
  // Unlike the step tests these cases run the item from its first step to its end against a
  // script, so they also show which steps stay silent.
  const struct {
    const char* name;
    const char* channelState;
    bool channelChange;
    const char* callState;
    uint32_t features;
    int passed, failed;
  } cases[] = {
      {"phone already on channel, slot and PCL", "62,3,5", false, "CEST", 0, 1, 0},
      {"phone at another PCL", "62,3,6", true, "CEST", 0, 1, 0},
      {"dropped call ends the item", "62,3,5", false, "SYNC", 0, 0, 1},
      {"dropped call jumps to the test end", "62,3,5", false, "IDLE", kDroppedCallToTestEnd, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Defaults();
    p.TchLowChannelEnable = p.TchHighChannelEnable = 0;
    p.SelectedTests = kRxLev;
    p.TchLevel = -85.0;
    p.Features = c.features;
    // The parameters are fixed when the run is built, so every change to `p` has to stand above
    // this line.
    MeasRun<P, M> r(p);
    // The exchanges must come in this order. With the call already on GSM900 no handover appears:
    // the script goes from the port query to the band indicator, the losses and the channel query.
    std::vector<Exchange> script = {Tester("3;LEV:MODE?", "PCL"),
                                    Tester("3;SENS:SIGN:STAT?", "CEST"),
                                    Tester("3;INP:STAT?", "RF1"),
                                    Tester("3;CONF:NETW:SYST:BIND G18"),
                                    Tester("3;SENS:CORR:LOSS:INP1 0.0"),
                                    Tester("3;SENS:CORR:LOSS:OUTP1 0.0"),
                                    Tester("3;PROC:SIGN:CHCC?", c.channelState)};
    // PCL 6 instead of 5 is enough to force the change; in the other cases this command would be
    // an unexpected one.
    if (c.channelChange) script.push_back(Tester("3;PROC:SIGN:CHCC 62,3,5;*OPC?", "1"));
    // The report count rises by only 2, from 10 to 12. That suffices because the queried level
    // equals the parameter, so no wait for three new reports applies and no level command is sent.
    script = script + std::vector<Exchange>{Tester("3;CONF:MCON:MSL:MESL 3"),
                                            Tester("3;RREP:COUN?;:PROC:BSS:TCH:LEV:UTIM?", "10,-85.0"),
                                            Tester("3;RREP:COUN?;RXL?;:SENS:SIGN:STAT?",
                                                   std::string("12,25,") + c.callState)};
    r.h.Expect(script);
    // Stops this test at the first mismatch with the script, as the counts below mean nothing
    // after it.
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.h.Link().PassedCount, c.passed);
    EXPECT_EQ(r.h.Link().FailedCount, c.failed);
    // The end is reached once in each case, whether the item finishes normally, stops after a
    // dropped call or jumps there.
    EXPECT_EQ(r.end.runs, 1);
    // In these cases a fail can come only from the dropped call, so the number of fails doubles as
    // the value of the byte.
    EXPECT_EQ(r.M().Channels[kMid].RxLevDroppedCall, c.failed);
    EXPECT_EQ(r.P().KeepTchLevel, 1);  // the level queried equals "TCH Level"
  }
}

}  // namespace
