// "CDMA 2000 Call Testset" through the item harness: blocks and keys, the call check, the commands of every mask, evaluations and their mends, demo, report, graphs and dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "kav/ItemSteps.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"

#include "../../cdma-call/common/CdmaTestSupport.h"
#include "C2kSuiteBlocks.h"

namespace {

using namespace kav::test;
using namespace c2ksuite;
using cdma::test::Groups;
using cdma::test::kC2kCell;
using cdma::test::Stage;
using P = C2kSuiteParams;
using M = C2kSuiteMeas;

// Starts from the item's own defaults and replaces only the selection, so limits, levels and
// averaging counts that a test does not set are the default ones. The expected commands in many
// scripts rest on these defaults.
P Params(uint32_t selected) {
  P p = DefaultsAs<P>(Item());
  p.SelectedTests = selected;
  return p;
}
std::vector<uint8_t> MeasFor(const P& p) {
  // The item is asked for the size, so the block grows with the selected curves. It starts as
  // zeros, which means that a result no step has touched reads as value 0, not passed, not
  // performed.
  std::vector<uint8_t> params = BytesOf(p);
  return std::vector<uint8_t>(static_cast<size_t>(Item().Item()->GetMeasDataSize(params.data())), 0);
}
// Puts the tester's address in front, so "INP:STAT?" becomes "10;INP:STAT?". Tests that call a
// step directly set CurrentSecAddress to 10 to get the same prefix.
std::string At(const char* command) { return "10;" + std::string(command); }
// One step of the item evaluated with `answer` on the block `p`: the blocks and the link as the step leaves them,
// and the messages it showed.
struct Evaluated {
  // Declared first, so the dialog host is in place before the constructor body evaluates the step
  // and may show a message.
  ScopedDialogs host;
  SubModuleLink link;
  std::vector<uint8_t> params, meas;
  // The whole evaluation happens during construction. Both blocks are kept as members because a
  // step may write to either: the radio configuration changes the parameters, the measured values
  // go to the measurements.
  Evaluated(const P& p, int step, const std::string& answer) : params(BytesOf(p)), meas(MeasFor(p)) {
    EvaluateStep(Item(), link, step, answer, params, meas);
  }
  // Copies the fixed 552 bytes out of the buffer. Curves lie behind them and have to be read from
  // `meas` at CurveAt.
  M Meas() const { return BlockAs<M>(meas); }
};

// The call steps 1 to 17 on a tester that already holds every value, for a non-loopback call.
std::vector<Exchange> CallChecked(const char* rc = "1,1") {
  // The answers equal the default parameters (channel 283, code channel 8, offsets 0), so no set
  // command appears between the queries. The frame offset is asked before and after the PN offset.
  // A speech service ends the list; a loopback one would bring a further query for its frame rate.
  // `rc` decides between HPSK ("3,3") and offset modulation ("1,1").
  return {Tester(At("CONF:ALL:ENV:ENAB OFF")), Tester(At("INP:STAT?"), "RF1"),
          Tester(At("SIGN:STAT?"), "CEST"),     Tester(At("PROC:BSS:CHAN?"), "283.0"),
          Tester(At("PROC:BSS:CHAN:FFCH?"), "8"), Tester(At("PROC:BSS:FROF:FFCH?"), "0"),
          Tester(At("PROC:BSS:PROP:PNOF?"), "0"), Tester(At("PROC:BSS:FROF:FFCH?"), "0"),
          Tester(At("CONF:NETW:STAN?"), "NAPC"), Tester(At("SENS:CORR:LOSS:INP1 0.0")),
          Tester(At("SENS:CORR:LOSS:OUTP1 0.0")), Tester(At("CONF:BSS:LEV:OCNS:ENAB ON")),
          Tester(At("CONF:BSS:LEV:OCNS:VAL?"), "-2.5"), Tester(At("CINF:FCH:RC?"), rc),
          Tester(At("PROC:BSS:POW:CDMA -70.0")), Tester(At("PROC:BSS:LEV:FFCH -14.0")),
          Tester(At("PROC:BSS:LEV:FPCH -7.0")), Tester(At("CONF:IMP:FOFF OFF")),
          Tester(At("CONF:IMP:LEV:AWGN OFF")),
          Tester(At("CONF:SCON:SCL1:SERV?;:CONF:SCON:SCL1:LOOP:SOPT?"), "SPE;S03D")};
}
// An answer of `count` numbers.
std::string Values(int count) {
  // Builds falling negative numbers from -30 on: Values(3) is "-30,-31,-32".
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? ",-" : "-") + std::to_string(30 + i);
  return text;
}
// Closes the script of a run that reaches its end without code domain power. An item stopped by a
// measurement error does not send it.
std::vector<Exchange> TriggerEnd() { return {Tester(At("TRIG:SOUR INT"))}; }

// `before` plays the call item that comes first and leaves its state for this one. Start hands its
// address to the harness, so the struct must stay where it is until the run is over.
struct SuiteRun {
  SequenceHarness h;
  Stage before{Groups(kC2kCell)};
  int item = 0;
};
// The stage is added ahead of the item because the item looks at the state left before it. The
// index returned for the item is what later finds its parameter and measurement blocks.
void Start(SuiteRun& r, const P& p, const std::vector<Exchange>& script) {
  r.h.Add(&r.before, nullptr, {});
  r.item = r.h.Add(Item(), BytesOf(p));
  r.h.Expect(script);
}
// Picks the plain messages out of the log, so dialogs of other kinds do not disturb a comparison
// with the expected texts.
std::vector<std::string> Messages(SequenceHarness& h) {
  std::vector<std::string> texts;
  for (const auto& shown : h.Dialogs().Log())
    if (shown.kind == "message") texts.push_back(shown.text);
  return texts;
}

// ---------------------------------------------------------------- blocks and keys

TEST(C2kSuite, SizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "CDMA 2000 Call Testset");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 576);
  // Covers both halves of each pair: a curve bit without its measurement leaves the size at 552,
  // and only the complete pairs add their 10240 and 512 bytes.
  const struct {
    uint32_t selected;
    int size;
  } sizes[] = {{0, 552},
               {kTimeResponse | kTimeResponseCurves, 552 + 10240},
               {kTimeResponseCurves, 552},
               {kCdpCurves, 552},
               {kCdp | kCdpCurves, 552 + 512},
               {kTimeResponse | kTimeResponseCurves | kCdp | kCdpCurves, 552 + 10240 + 512}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.selected);
    std::vector<uint8_t> p = BytesOf(Params(c.selected));
    EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), c.size);
  }
  // The number of keys and the first and last one pin down the stored list as a whole. Adding or
  // dropping a parameter shows up here.
  const StoredValues stored = SavedParams(Item(), Item().DefaultParams());
  EXPECT_EQ(stored.tags.size(), 79u);
  EXPECT_EQ(stored.tags.front(), "PN_Offset");
  EXPECT_EQ(stored.tags.back(), "Band_Class");
  // 125439 is 0x1E9FF, the default selection, still with its spare bit 0x80.
  EXPECT_EQ(stored["Selected Tests"], "125439");
  EXPECT_EQ(stored["Waveform Quality Lower Limit"], "0.944000");
  EXPECT_EQ(stored["ACP4 Upper Limit"], "-54.000000");
  EXPECT_EQ(stored["Description"], "Enter your description here");
  // The default block holds a description text, yet the item reports none for it.
  EXPECT_EQ(Item().Item()->GetDescription(Item().DefaultParams().data()), nullptr);
}

// Every value, flag and curve comes back from the key list; the curve slots are written 0 whatever they held.
TEST(C2kSuite, MeasurementBlockSurvivesTheKeyList) {
  const struct {
    const char* name;
    uint32_t selected;
    size_t keys;
  } cases[] = {{"no curves", kFer, 88}, {"time response curves", kTimeResponse | kTimeResponseCurves, 92},
               {"all curves", kTimeResponse | kTimeResponseCurves | kCdp | kCdpCurves, 94}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const P p = Params(c.selected);
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    // The curves behind the block, then named fields (the padding between them is not stored).
    for (size_t i = sizeof(M); i + 8 <= meas.size(); i += 8) {
      // Quarters are exact both in binary and in short decimal text, so they can be compared bit
      // by bit afterwards. Taking the position modulo 89 also makes the curves differ: they start
      // 2560 bytes apart, which leaves 68 modulo 89, so two swapped curves would not compare
      // equal. The first value, at byte 552, is -0.25 * 18 = -4.5.
      const double v = -0.25 * static_cast<double>(i % 89);
      std::memcpy(meas.data() + i, &v, 8);
    }
    // Zeroes the reserved bytes too. They have no keys, so the comparison of whole buffers at the
    // end can succeed only when they are 0 on both sides.
    M m{};
    m.OcnsLevel = -1.5;
    m.OcnsLevelMeasured = 1;
    m.Fer = 0.07;
    m.FerPassed = 1;
    // The invalid state is the largest byte value, so it also proves that the state is stored as
    // an unsigned number, 255, and not as -1 or as a plain flag.
    m.FerExecuted = 0xFF;
    m.TimingError = -0.25;
    m.WaveformQuality = 0.97;
    m.GatedExecuted = 1;
    // Uses the last byte of its array, as Acp[7] and AcpGraph[8] do below; a loop that stops one
    // element early would lose it.
    m.TimeResponse[7] = 1;
    m.SbHigherLevel = -50.5;
    m.CurveRead3 = 1;
    m.CdpQPassed = 1;
    m.CdpExecuted = 1;
    m.AcpChannelPower = 12.5;
    m.AcpExecuted = 1;
    m.Acp[7] = -61.0;
    m.AcpGraph[8] = -61.0;
    // Overwrites just the first 552 bytes; the curve values written above stay behind them.
    std::memcpy(meas.data(), &m, sizeof m);
    const StoredValues saved = SavedMeas(Item(), params, meas);
    EXPECT_EQ(saved.tags.size(), c.keys);
    EXPECT_EQ(saved["FER Executed"], "255");
    // The key is spelt this way in the stored list. Spelling it differently would keep values
    // stored under this key from being found.
    EXPECT_TRUE(saved.Has("Timimg_Error"));
    SubModuleLink link;
    // Saving works on a copy, so `meas` stays an untouched reference even if the item changes the
    // buffer it is given.
    std::vector<uint8_t> copy = meas;
    Item().Item()->SaveMeasdata(&link, params.data(), copy.data());
    link.ParamDefaults = true;
    // Starts as zeros, so each nonzero byte found in it later must have come from the keys.
    std::vector<uint8_t> back(meas.size(), 0);
    Item().Item()->LoadMeasdata(&link, params.data(), back.data());
    EXPECT_EQ(back, meas);
  }
}

// ---------------------------------------------------------------- the call

TEST(C2kSuite, RunsOnlyOnACdma2000Call) {
  // The last row is a call state of -1 on a tester without one of the CDMA 2000 groups; the other
  // rows differ in the state that the item before left.
  const struct {
    const char* name;
    int current;
    std::vector<int> missing;
  } cases[] = {{"no call item before", 0, {}},
               {"1xEV-DO", cdma::test::kEvdo, {}},
               {"GSM", cdma::test::kGsm900, {}},
               {"-1 while the tester lacks the 450 group", -1, {SecAddrCDMA2K450Sig}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceHarness h;
    Stage before(Groups(c.current, false, -1, c.missing));
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), BytesOf(Params(kDefaultTests)));
    // Refusing to run is a regular end of the item: the harness reports no error, and no tester
    // exchange has been scripted.
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // Step 0 is the only step that ran, so the refusal comes before the first command to the
    // tester.
    EXPECT_EQ(StepNumbers(h, item), std::vector<int>{0});
    EXPECT_EQ(Messages(h), std::vector<std::string>{"This testitem does not support the current instrument state !"});
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
  }
}

// Each value the tester lacks costs one set command; the frame offset twice. RF2 takes the second path-loss pair;
// a loopback call asks its frame rate, and at full rate the measurements run on the free-running trigger.
TEST(C2kSuite, ChecksAndSetsTheCall) {
  // `extra` lists the commands expected when the tester's answer differs from the parameters. The
  // channel is compared as a number: both "283.0" and "283" count as held for channel 283.
  const struct {
    const char* name;
    std::string input, channel, fch, offset1, pnOffset, offset2, service, rate;
    std::vector<std::string> extra;  // the set commands, in order
    bool rf2, frun;
  } cases[] = {
      {"all held", "RF1", "283.0", "8", "0", "0", "0", "SPE;S03D", "", {}, false, false},
      {"all differ", "RF1", "284", "9", "1", "3", "2", "SPE;S03D", "",
       {"PROC:BSS:CHAN 283", "PROC:BSS:CHAN:FFCH 8", "PROC:BSS:FROF:FFCH 0", "PROC:BSS:PROP:PNOF 0",
        "PROC:BSS:FROF:FFCH 0"}, false, false},
      {"rf1 in lower case is RF2", "rf1", "283", "8", "0", "0", "0", "SPE;S03D", "", {}, true, false},
      {"loopback at full rate", "RF2", "283", "8", "0", "0", "0", "LOOP;S55D", "FULL", {}, true, true},
      {"loopback at half rate", "RF1", "283", "8", "0", "0", "0", "LOOP;S02D", "HALF", {}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteRun r;
    std::vector<Exchange> script = {Tester(At("CONF:ALL:ENV:ENAB OFF")), Tester(At("INP:STAT?"), c.input),
                                    Tester(At("SIGN:STAT?"), "CEST"), Tester(At("PROC:BSS:CHAN?"), c.channel)};
    // Adds the expected set commands that start with `prefix`. The prefixes end in a blank on
    // purpose: "PROC:BSS:CHAN " must not pick up "PROC:BSS:CHAN:FFCH 8", which belongs after a
    // later query.
    const auto set = [&](const char* prefix) {
      for (const auto& e : c.extra)
        if (e.rfind(prefix, 0) == 0) script.push_back(Tester(At(e.c_str())));
    };
    set("PROC:BSS:CHAN ");
    script.push_back(Tester(At("PROC:BSS:CHAN:FFCH?"), c.fch));
    set("PROC:BSS:CHAN:FFCH ");
    script.push_back(Tester(At("PROC:BSS:FROF:FFCH?"), c.offset1));
    // Pushed directly and not through `set`: the frame offset command stands twice in `extra`, so
    // the prefix search would add both copies here and both again after the second query.
    if (!c.extra.empty()) script.push_back(Tester(At("PROC:BSS:FROF:FFCH 0")));
    script.push_back(Tester(At("PROC:BSS:PROP:PNOF?"), c.pnOffset));
    set("PROC:BSS:PROP:PNOF ");
    script.push_back(Tester(At("PROC:BSS:FROF:FFCH?"), c.offset2));
    if (!c.extra.empty()) script.push_back(Tester(At("PROC:BSS:FROF:FFCH 0")));
    script = script + std::vector<Exchange>{
                          Tester(At("CONF:NETW:STAN?"), "XX"),
                          Tester(At(c.rf2 ? "SENS:CORR:LOSS:INP2 0.0" : "SENS:CORR:LOSS:INP1 0.0")),
                          Tester(At(c.rf2 ? "SENS:CORR:LOSS:OUTP2 0.0" : "SENS:CORR:LOSS:OUTP1 0.0")),
                          Tester(At("CONF:BSS:LEV:OCNS:ENAB ON")), Tester(At("CONF:BSS:LEV:OCNS:VAL?"), "-3.0"),
                          Tester(At("CINF:FCH:RC?"), "1,1"), Tester(At("PROC:BSS:POW:CDMA -70.0")),
                          Tester(At("PROC:BSS:LEV:FFCH -14.0")), Tester(At("PROC:BSS:LEV:FPCH -7.0")),
                          Tester(At("CONF:IMP:FOFF OFF")), Tester(At("CONF:IMP:LEV:AWGN OFF")),
                          Tester(At("CONF:SCON:SCL1:SERV?;:CONF:SCON:SCL1:LOOP:SOPT?"), c.service)};
    // Only the loopback rows carry a rate, as the frame rate is asked only for a loopback call.
    if (!c.rate.empty()) {
      // Cuts the service option out of the answer: "LOOP;S55D" from position 5 is "S55D", which
      // becomes part of the next query's path.
      const std::string option = c.service.substr(5);
      script.push_back(Tester(At(("CONF:SCON:SCL1:LOOP:" + option + ":FCH:FRAT?").c_str()), c.rate));
    }
    // The free-running trigger follows full rate alone; the half-rate row goes straight on to the
    // frame error rate.
    if (c.frun) script.push_back(Tester(At("TRIG:SOUR FRUN")));
    script.push_back(Tester(At("CONF:OVER:CQU:CONT:REP SING,CLEX,NONE")));
    script = script + std::vector<Exchange>{Tester(At("CONF:OVER:CQU:CONT:FRAM 10")),
                                            Tester(At("CONF:OVER:CQU:CAMM:LIM:MFER 0.10")),
                                            Tester(At("CONF:OVER:CQU:CAMM:LIM:CLEV 95.0")),
                                            Tester(At("READ:SCAL:OVER:CQU?"), "0,0.05")} +
             TriggerEnd();
    P p = Params(kFer);
    // A value that the run has to overwrite. If the unknown network word left the field alone, 7
    // would still be there at the end.
    p.BandClass = 7;
    Start(r, p, script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    const P after = BlockAs<P>(r.h.Params(r.item));
    // The connector is written back into the parameters: 0 for the first pair of path losses, 1
    // for the second.
    EXPECT_EQ(after.Connector, c.rf2 ? 1 : 0);
    EXPECT_EQ(after.BandClass, 0);  // an unknown word is band class 0 here
    // From "LOOP;S55D" the text after position 6 is "55D", and std::stoi stops at the letter and
    // gives 55. A call that is not a loopback leaves -1.
    EXPECT_EQ(after.ServiceOption, c.rate.empty() ? -1 : std::stoi(c.service.substr(6)));
    const M m = BlockAs<M>(r.h.Meas(r.item));
    EXPECT_EQ(m.OcnsLevel, -3.0);
    EXPECT_EQ(m.Fer, 0.05);
    EXPECT_EQ(m.FerExecuted, 1);
    // With only the frame error rate selected there is exactly one verdict. Checking and setting
    // the call counts none.
    EXPECT_EQ(r.h.Link().PassedCount, 1);
  }
}

// The commands of steps 18 to 22 for every mask: which steps run, and HPSK forms without the free-running trigger.
TEST(C2kSuite, PicksTheTesterMeasurementsByTheMask) {
  const auto in = [](int mask, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), mask) != list.end();
  };
  // Runs through each nonzero combination of the five mask bits. The lists below name the masks
  // one by one, so they do not repeat the item's own logic.
  for (int mask = 1; mask <= 31; ++mask) {
    SCOPED_TRACE(mask);
    // Nothing is selected, so what these steps send depends on the mask and not on the selection
    // bits.
    P p = Params(0);
    p.Optimization = mask;
    p.OptimizeTrigger = 1;
    std::vector<uint8_t> params = BytesOf(p);
    // HPSK is the highest of the five bits, so the masks from 16 on are the ones that carry it.
    const bool hpsk = mask >= 16;
    std::vector<std::string> expected;
    // The set-up is the same whether the frame error rate is read alone or beside the overview, so
    // both lists below use it.
    const std::vector<std::string> fer = {"CONF:OVER:CQU:CONT:REP SING,CLEX,NONE", "CONF:OVER:CQU:CONT:FRAM 10",
                                          "CONF:OVER:CQU:CAMM:LIM:MFER 0.10", "CONF:OVER:CQU:CAMM:LIM:CLEV 95.0"};
    const std::vector<std::string> overview =
        hpsk ? std::vector<std::string>{"CONF:OVER:OVER:HPSK:CONT 10,SING,NONE,NONE",
                                        "CONF:OVER:OVER:HPSK:CONT:FOFF:SBS 900000.0", "READ:SCAL:OVER:OVER:HPSK?"}
             : std::vector<std::string>{"CONF:OVER:OVER:CONT 10,SING,NONE,NONE",
                                        "CONF:OVER:OVER:CONT:FOFF:SBS 900000.0", "READ:SCAL:OVER:OVER?"};
    // The frame error rate is measured alone when neither sideband nor overview calls for the
    // overview measurement, or when the modulation measurement supplies the overview values, as in
    // 13 = 1 + 4 + 8. This form sends the free-running trigger for HPSK too.
    if (in(mask, {1, 9, 13, 17, 25, 29})) {
      expected.push_back("TRIG:SOUR FRUN");
      expected.insert(expected.end(), fer.begin(), fer.end());
      expected.push_back("READ:SCAL:OVER:CQU?");
    }
    // Masks without the frame error rate that need the overview measurement. 12 and 28 are left
    // out, because modulation gives the overview values and no sideband is wanted.
    if (in(mask, {2, 4, 6, 10, 14, 18, 20, 22, 26, 30})) {
      if (!hpsk) expected.push_back("TRIG:SOUR FRUN");
      expected.insert(expected.end(), overview.begin(), overview.end());
    }
    // Frame error rate together with the overview measurement. Mask 5 belongs here while 13 does
    // not, since 13 has modulation to deliver the overview values.
    if (in(mask, {3, 5, 7, 11, 15, 19, 21, 23, 27, 31})) {
      if (!hpsk) expected.push_back("TRIG:SOUR FRUN");
      expected.insert(expected.end(), fer.begin(), fer.end());
      // INIT starts the frame error rate without waiting for its result, the overview is read
      // meanwhile, and FETC collects the rate afterwards. A READ in its place would start the
      // measurement anew.
      expected.push_back("INIT:OVER:CQU");
      expected.insert(expected.end(), overview.begin(), overview.end());
      expected.push_back("FETC:SCAL:OVER:CQU?");
    }
    // Modulation comes on top of whatever was chosen above. For mask 13 that makes nine commands:
    // the trigger, four set-up commands and the read of the frame error rate, then the trigger,
    // the set-up and the read of the modulation.
    if ((mask & 8) != 0) {
      if (!hpsk) expected.push_back("TRIG:SOUR FRUN");
      expected.push_back(hpsk ? "CONF:MOD:OVER:HPSK:CONT 10,SING,NONE,NONE" : "CONF:MOD:OVER:CONT 10,SING,NONE,NONE");
      expected.push_back(hpsk ? "READ:SCAL:MOD:OVER:HPSK?" : "READ:SCAL:MOD:OVER?");
    }
    // One link serves the five steps, so its command list grows in step order and can be compared
    // with `expected` as a whole.
    SubModuleLink link;
    link.CurrentSecAddress = 10;
    for (int step = 18; step <= 22; ++step) {
      link.StepNumber = step;
      // Set before each call, so the check after it proves that the step itself cleared the flag,
      // even where it sent nothing.
      link.ItemDone = true;
      Item().Item()->ExecuteTest(&link, params.data());
      EXPECT_FALSE(link.ItemDone);
    }
    for (std::string& e : expected) e = At(e.c_str());
    EXPECT_EQ(link.TesterCommands, expected);
  }
}

// The closed loop's settling read (step 39) and its first level step (step 40): the HPSK form triggers internally and
// reads the HPSK overview, then goes back to the free-running trigger; the other form frees the trigger where the
// trigger optimisation is on.
TEST(C2kSuite, ClosedLoopReadsInTheFormOfTheMask) {
  // The set-up command has the same form in each row; only the read changes with HPSK. The last
  // row has neither HPSK nor trigger optimisation and so shows the plain sequence without a
  // trigger command.
  const struct {
    int32_t mask;
    uint8_t optimizeTrigger;
    std::vector<std::string> step39, step40;
  } cases[] = {
      {kMaskFer | kMaskHpsk, 0,
       {"CONF:OVER:OVER:CONT 1,SING,NONE,NONE", "PROC:BSS:POW:CDMA -58.0", "TRIG:SOUR INT", "READ:SCAL:OVER:OVER:HPSK?"},
       {"TRIG:SOUR FRUN", "PROC:BSS:POW:CDMA -58.0", "INIT:NPOW", "LEV:MODE MAN", "LEV:MAX -40.0", "CONF:BSS:PCB ADOW"}},
      {kMaskFer, 1,
       {"CONF:OVER:OVER:CONT 1,SING,NONE,NONE", "PROC:BSS:POW:CDMA -58.0", "TRIG:SOUR FRUN", "READ:SCAL:OVER:OVER?"},
       {"PROC:BSS:POW:CDMA -58.0", "INIT:NPOW", "LEV:MODE MAN", "LEV:MAX -40.0", "CONF:BSS:PCB ADOW"}},
      {kMaskFer, 0,
       {"CONF:OVER:OVER:CONT 1,SING,NONE,NONE", "PROC:BSS:POW:CDMA -58.0", "READ:SCAL:OVER:OVER?"},
       {"PROC:BSS:POW:CDMA -58.0", "INIT:NPOW", "LEV:MODE MAN", "LEV:MAX -40.0", "CONF:BSS:PCB ADOW"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mask) + " " + std::to_string(c.optimizeTrigger));
    P p = Params(kClosedLoop);
    p.Optimization = c.mask;
    p.OptimizeTrigger = c.optimizeTrigger;
    p.ClosedLoopBsLevel = -58.0;  // as the steps before it leave it
    std::vector<uint8_t> params = BytesOf(p);
    // Each step gets a link of its own, so the commands of step 39 are not mixed with those of
    // step 40.
    for (const auto& [step, commands] : {std::pair{39, c.step39}, std::pair{40, c.step40}}) {
      SubModuleLink link;
      link.CurrentSecAddress = 10;
      link.StepNumber = step;
      Item().Item()->ExecuteTest(&link, params.data());
      std::vector<std::string> expected = commands;
      for (std::string& e : expected) e = At(e.c_str());
      // The step number is printed on failure because both steps share one trace.
      EXPECT_EQ(link.TesterCommands, expected) << step;
    }
  }
}

// ---------------------------------------------------------------- evaluations

// The frame error rate judged inclusive; "NAN" or text where the rate should be is an invalid result, never a pass.
TEST(C2kSuite, JudgesTheFrameErrorRate) {
  // The rate is the second part of the answer. An answer with one part ends the item with a
  // message and leaves the result as not performed, while an unreadable second part marks it
  // invalid and lets the run go on.
  const struct {
    const char* name;
    std::string answer;
    double fer;
    uint8_t passed, executed;
    int passedCount, failedCount, nanCount;
    bool stopped;
  } cases[] = {
      {"at the limit", "0,0.10", 0.1, 1, 1, 1, 0, 0, false},
      {"over the limit", "0,0.11", 0.11, 0, 1, 0, 1, 0, false},
      // A rate the tester did not give is kept, and shown, as no number.
      {"NAN", "0,NAN", kav::kNoNumber, 0, 0xFF, 0, 0, 1, false},
      {"no number", "0,INV", kav::kNoNumber, 0, 0xFF, 0, 0, 1, false},
      {"one field", "0.05", 0.0, 0, 0, 0, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Params(kFer);
    // Step 18 handles the frame error rate only when the mask asks for it without the overview
    // measurement, so the mask is set by hand here.
    p.Optimization = kMaskFer;
    Evaluated e(p, 18, c.answer);
    const M m = e.Meas();
    // kNoNumber equals itself in this comparison, so it is an ordinary marker value and not a
    // floating-point NaN, which would never compare equal.
    EXPECT_DOUBLE_EQ(m.Fer, c.fer);
    EXPECT_EQ(m.FerPassed, c.passed);
    EXPECT_EQ(m.FerExecuted, c.executed);
    EXPECT_EQ(e.link.PassedCount, c.passedCount);
    EXPECT_EQ(e.link.FailedCount, c.failedCount);
    EXPECT_EQ(e.link.NanCount, c.nanCount);
    // Reduces the step result to one question: does the item end here or not.
    EXPECT_EQ(e.link.StepResult == StepToTestEnd, c.stopped);
    if (c.stopped) {
      // An ASSERT, because the next line reads the first entry and must not run on an empty log.
      ASSERT_EQ(e.host->Log().size(), 1u);
      EXPECT_EQ(e.host->Log()[0].text, "The number of return values was unexpected low !");
    }
  }
}

// A value the tester did not give ("NAN", text) is judged as the 0 it reads as where that fails, and is invalid
// where the 0 would pass; it is kept, and shown, as no number. A phone out of sync that answers "NAN" everywhere
// passes nothing.
TEST(C2kSuite, UnreadValuesFailWhereZeroFailsAndNeverPass) {
  // Builds an answer of `n` equal parts and then replaces single ones: fields(3, "-60", {{1,
  // "NAN"}}) gives "-60,NAN,-60".
  const auto fields = [](size_t n, const char* fill, std::initializer_list<std::pair<size_t, const char*>> set = {}) {
    std::vector<std::string> f(n, fill);
    for (const auto& [k, text] : set) f[k] = text;
    std::string s;
    for (size_t i = 0; i < f.size(); ++i) s += (i ? "," : "") + f[i];
    return s;
  };
  const struct {
    const char* name;
    uint32_t selected;
    int32_t mask;
    int step;
    std::string answer;
    // The three counts add up to the number of values judged. For the all-NAN modulation that is 0
    // + 2 + 8 = 10: two values each for EVM, magnitude and phase error, and one each for
    // frequency, timing, feedthrough and waveform quality. The closed-loop rows show the rule for
    // a derived value: 0 dBm against the -15 dBm reference gives 15 dB, which fails in both
    // directions.
    int passed, failed, nan;
    // A value the step keeps: no number, also where the rule adds to it.
    double M::*kept = nullptr;
  } cases[] = {
      // EVM, magnitude and phase error (peak and RMS), frequency and timing error would pass as 0; the
      // feedthrough (0 dB over -25) and the waveform quality (0 under 0.944) fail.
      {"all-NAN modulation", kEvm | kMagnitudeError | kPhaseError | kFrequencyError | kTimeError | kWaveformQuality |
           kCarrierFeedthrough, kMaskModulation, 22, fields(38, "NAN"), 0, 2, 8, &M::EvmRms},
      {"all-NAN overview", kFrequencyError | kTimeError | kWaveformQuality | kSideband,
       kMaskOverview | kMaskSideband, 19, fields(20, "NAN"), 0, 3, 2, &M::SbLowerLevel},
      {"open loop power 2 NAN, 0 dBm inside its window", kOpenLoop2, kMaskFer, 28, "0,0,0,NAN,0,0", 0, 0, 1,
       &M::OpenLoopPower2},
      {"open loop power 2 measured", kOpenLoop2, kMaskFer, 28, "0,0,0,0.0,0,0", 1, 0, 0},
      {"minimum power NAN fails as 0 dBm", kMinimumPower, kMaskFer, 33, "0,0,0,NAN", 0, 1, 0, &M::MinimumPower},
      {"minimum power as a code fails", kMinimumPower, kMaskFer, 33, "0,0,0,9.91E37", 0, 1, 0, &M::MinimumPower},
      {"maximum power as text fails as 0 dBm", kMaximumPower, kMaskFer, 36, "0,OK,0,ERR", 0, 1, 0, &M::MaximumPower},
      {"closed loop down range NAN: 15 dB fails", kClosedLoop, kMaskFer, 41, "0,0,0,NAN", 0, 1, 0,
       &M::ClosedLoopDownRange},
      {"closed loop up range NAN: 15 dB fails", kClosedLoop, kMaskFer, 44, "0,0,0,NAN", 0, 1, 0, &M::ClosedLoopUpRange},
      {"closed loop up range of minus infinity fails", kClosedLoop, kMaskFer, 44, "0,0,0,-1e999", 0, 1, 0,
       &M::ClosedLoopUpRange},
      {"an ACP value NAN fails as 0 dBc", kAcp, kMaskFer, 55, fields(27, "-60", {{11, "NAN"}, {25, "10"}}), 0, 1, 0},
      {"FER not finite: invalid", kFer, kMaskFer, 18, "0,-1e999", 0, 0, 1, &M::Fer},
      {"FER too large to hold fails", kFer, kMaskFer, 18, "0,1e999", 0, 1, 0, &M::Fer},
      // The SCPI no-value code as read: the waveform quality would pass, the frequency and timing errors fail.
      {"overview of SCPI no-value codes", kFrequencyError | kTimeError | kWaveformQuality, kMaskOverview, 19,
       fields(20, "9.91E37"), 0, 2, 1, &M::CarrierFrequencyError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Params(c.selected);
    p.Optimization = c.mask;
    Evaluated e(p, c.step, c.answer);
    // An unread value does not end the item, in contrast to an answer with too few parts.
    EXPECT_EQ(e.link.StepResult, 0);
    EXPECT_EQ(e.link.PassedCount, c.passed);
    EXPECT_EQ(e.link.FailedCount, c.failed);
    EXPECT_EQ(e.link.NanCount, c.nan);
    // Rows without a member to look at leave the pointer null, and following it would be
    // undefined.
    if (c.kept != nullptr) {
      EXPECT_EQ(e.Meas().*c.kept, kav::kNoNumber);
    }
  }
  {
    P p = Params(kEvm);
    p.Optimization = kMaskModulation;
    Evaluated e(p, 22, fields(38, "NAN"));
    // The invalid state and the cleared verdict belong together: a reader that looks only at the
    // passed byte still sees no pass.
    EXPECT_EQ(e.Meas().EvmPeakExecuted, 0xFF);
    EXPECT_EQ(e.Meas().EvmPeakPassed, 0);
    EXPECT_EQ(e.Meas().EvmPeak, kav::kNoNumber);
  }

  // The code domain power passes on an I answer whose integer is 0 and a Q answer of 0; one the tester did not give
  // is no 0, and fails where its reading is not 0 (the I's "1e999" reads 1). It is never counted, as no code domain
  // verdict is.
  const struct {
    const char* i;
    const char* q;
    uint8_t passed, executed;
  } codes[] = {{"0", "0.0", 1, 1}, {"NAN", "0", 0, 0xFF}, {"0", "NAN", 0, 0xFF}, {"NAN", "1", 0, 1}, {"ERR", "ERR", 0, 0xFF},
               {"0.9", "0", 1, 1},       {"5e-1", "0", 0, 1},  {"1e999", "0", 0, 1},  {"9.91E37", "0", 0, 1},
               {"0", "1e999", 0, 1},     {"0", "-9.9E37", 0, 1}, {"-1e999", "", 0, 1}};
  for (const auto& c : codes) {
    SCOPED_TRACE(std::string(c.i) + " / " + c.q);
    P p = Params(kCdp);
    // Code domain power is evaluated only for a mobile on HPSK, so the bit has to be set here.
    p.Optimization = kMaskFer | kMaskHpsk;
    Evaluated e(p, 58, c.i);
    EvaluateStep(Item(), e.link, 59, c.q, e.params, e.meas);
    EXPECT_EQ(e.Meas().CdpPassed, c.passed);
    EXPECT_EQ(e.Meas().CdpExecuted, c.executed);
    EXPECT_EQ(e.link.PassedCount + e.link.FailedCount + e.link.NanCount, 0);
  }
}

// The modulation answer holds each value three parts after the one before: the average from part 1 on, or with
// "Measurement Mode" 1 the maximum from part 2 on.
TEST(C2kSuite, ReadsTheModulationValuesOfTheMode) {
  // Each part holds its own index, so a stored value tells directly which part it was read from.
  std::string answer = "0";
  for (int k = 1; k < 38; ++k) answer += "," + std::to_string(k);
  for (const int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    // Only EVM is selected, yet the values of the whole answer are expected in the block: the
    // selection decides what is judged, not what is kept.
    P p = Params(kEvm);
    p.Optimization = kMaskModulation;
    p.MeasurementMode = mode;
    Evaluated e(p, 22, answer);
    const M m = e.Meas();
    // Listed in the order of the answer. The position in this array is the k of the formula below.
    const double values[] = {m.EvmPeak,        m.EvmRms,          m.MagnitudeErrorPeak,    m.MagnitudeErrorRms,
                             m.PeakPhaseError, m.RmsPhaseError,   m.CarrierFeedthru,       m.IqImbalance,
                             m.CarrierFrequencyError, m.TimingError, m.WaveformQuality};
    // Value k comes from part 1 + 3 * k + mode. The waveform quality, k = 10, is read from part 31
    // for the average and from part 32 for the maximum.
    for (size_t k = 0; k < std::size(values); ++k) EXPECT_EQ(values[k], 1.0 + 3.0 * k + mode) << k;
  }
}

// Steps that read a word or steer the run: the radio configuration, the service, the band class, ACP.
TEST(C2kSuite, EvaluatesTheSteeringAnswers) {
  // Sets the parts that matter here and leaves the rest at -60. Parts 11 and 15 are -ACP1 and
  // ACP4, part 25 is the channel power.
  const auto acpAnswer = [](const char* power, const char* minus1, const char* plus4) {
    std::vector<std::string> f(27, "-60");
    f[11] = minus1;
    f[15] = plus4;
    f[25] = power;
    std::string text;
    for (size_t i = 0; i < f.size(); ++i) text += (i ? "," : "") + f[i];
    return text;
  };
  // Each row names the state the step must leave, not only its verdict. Note the channel power
  // "NAN" row: its passed byte is 1 while the state is 0, so the state has to be looked at before
  // the verdict.
  const struct {
    const char* name;
    int step;
    std::string answer;
    int32_t optimization;    // after the step (before: kMaskFer)
    // A step skips the next one by raising the number itself: after speech at step 16 it stands at
    // 17, so the sequence goes on behind the frame rate query.
    int stepNumber;          // after the step
    bool stopped;
    uint8_t acpPassed, acpExecuted;
  } cases[] = {
      {"reverse RC 3 is HPSK", 15, "3,3", kMaskFer | kMaskHpsk, 15, false, 0, 0},
      {"reverse RC 4 is HPSK", 15, "4,4", kMaskFer | kMaskHpsk, 15, false, 0, 0},
      {"reverse RC 1 is not", 15, "3,1", kMaskFer, 15, false, 0, 0},
      {"one field of radio configuration ends the item", 15, "3", kMaskFer, 15, true, 0, 0},
      {"loopback 9 keeps step 17", 16, "LOOP;S09D", kMaskFer, 16, false, 0, 0},
      {"speech skips step 17", 16, "SPE;S01D", kMaskFer, 17, false, 0, 0},
      {"ACP at its limits passes", 55, acpAnswer("10.0", "-43", "-54"), kMaskFer, 55, false, 1, 1},
      {"ACP over a limit fails", 55, acpAnswer("10.0", "-42.9", "-54"), kMaskFer, 55, false, 0, 1},
      {"ACP channel power NAN is not performed", 55, acpAnswer("NAN", "-10", "-10"), kMaskFer, 55, false, 1, 0},
      {"ACP of -1e999 would pass as it reads: invalid", 55, acpAnswer("10.0", "-1e999", "-54"), kMaskFer, 55,
       false, 0, 0xFF},
      {"ACP of the SCPI no-value code fails", 55, acpAnswer("10.0", "-43", "9.91E37"), kMaskFer, 55, false, 0, 1},
      // A channel power without a reading in another form than "NAN" gives no pass; a failing offset stays failed.
      {"ACP channel power as text would pass: invalid", 55, acpAnswer("ERR", "-43", "-54"), kMaskFer, 55, false, 0,
       0xFF},
      {"ACP channel power as a code beside an offset over its limit: failed", 55,
       acpAnswer("9.91E37", "-42.9", "-54"), kMaskFer, 55, false, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Params(kAcp | kAcpGraph);
    p.Optimization = kMaskFer;
    Evaluated e(p, c.step, c.answer);
    // The mask is checked in the parameter block because that is where later steps look it up.
    EXPECT_EQ(BlockAs<P>(e.params).Optimization, c.optimization);
    EXPECT_EQ(e.link.StepNumber, c.stepNumber);
    EXPECT_EQ(e.link.StepResult == StepToTestEnd, c.stopped);
    const M m = e.Meas();
    EXPECT_EQ(m.AcpPassed, c.acpPassed);
    EXPECT_EQ(m.AcpExecuted, c.acpExecuted);
    if (c.step == 55) {
      // One verdict covers the eight offsets together, and it is counted only when the measurement
      // ran and gave a usable result.
      EXPECT_EQ(e.link.PassedCount + e.link.FailedCount, c.acpExecuted == 1 ? 1 : 0);
      EXPECT_EQ(e.link.NanCount, c.acpExecuted == 0xFF ? 1 : 0);
      // The graph copy keeps the carrier at index 4 fixed at 0. The lower side keeps its index,
      // the upper side is shifted by one, so Acp[7] has to turn up at index 8.
      EXPECT_EQ(m.AcpGraph[4], 0.0);
      EXPECT_EQ(m.AcpGraph[3], m.Acp[3]);
      EXPECT_EQ(m.AcpGraph[8], m.Acp[7]);
    }
  }
}

// The OCNS level read back at step 14 is measured only when the tester answers a number; otherwise it is kept as
// no number.
TEST(C2kSuite, OcnsLevelIsMeasuredOnlyFromANumber) {
  // Besides "NAN", the rows try an empty answer, a word and the SCPI code for no value, 9.91E37.
  // The last one does parse as a number and must be refused all the same.
  const struct {
    const char* answer;
    uint8_t measured;
    double level;
  } cases[] = {{"-2.5", 1, -2.5},
               {"NAN", 0, kav::kNoNumber},
               {"", 0, kav::kNoNumber},
               {"OFF", 0, kav::kNoNumber},
               {"9.91E37", 0, kav::kNoNumber}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    P p = Params(kFer);
    p.OcnsActive = 1;
    Evaluated e(p, 14, c.answer);
    const M m = e.Meas();
    // The flag and the value are checked as a pair, since the report chooses between the level and
    // "---".
    EXPECT_EQ(m.OcnsLevelMeasured, c.measured);
    EXPECT_EQ(m.OcnsLevel, c.level);
  }
}

// Maximum power asks again once on "NAN"; closed loop settles the base station level until the phone sends
// -15 dBm within 0.2 dB, asking again at most three times on "NAN".
TEST(C2kSuite, RepeatsPowerQueriesWithinTheirBounds) {
  // This is sent once. When the first reading is "NAN", the read alone is repeated and the set-up
  // is not.
  const std::vector<Exchange> maxSetup = {
      Tester(At("LEV:MODE MAN")),          Tester(At("LEV:MAX 30.0")),
      Tester(At("CONF:NPOW:CONT 10,SING,NONE,NONE")), Tester(At("INIT:NPOW")),
      Tester(At("PROC:BSS:POW:CDMA -105.0")), Tester(At("CONF:BSS:PCB AUP"))};
  // Gives the tester back its automatic level and power control and the call's own base station
  // level. It is expected only after a reading was accepted.
  const std::vector<Exchange> restore = {Tester(At("LEV:MODE AUT")), Tester(At("CONF:BSS:PCB AUTO")),
                                         Tester(At("PROC:BSS:POW:CDMA -70.0")), Tester(At("LEV:MAX -3.0"))};
  // The word in the second part tells whether the measurement worked, and the power is the fourth
  // part. In the last row the block therefore still holds its initial 0.
  const struct {
    const char* name;
    std::vector<std::string> answers;
    bool stopped;
    double power;
  } maxCases[] = {
      {"a number at once", {"0,OK,0,24.5"}, false, 24.5},
      {"NAN once, then a number", {"0,NAN,0,0", "0,OK,0,25.0"}, false, 25.0},
      {"NAN twice ends the item", {"0,NAN,0,0", "0,NAN,0,0"}, true, 0.0},
  };
  for (const auto& c : maxCases) {
    SCOPED_TRACE(c.name);
    SuiteRun r;
    std::vector<Exchange> script = CallChecked() + maxSetup;
    for (const auto& a : c.answers) script.push_back(Tester(At("READ:NPOW?"), a));
    // An item that stops sends nothing more, neither the restoring commands nor the final trigger.
    // Scripting them anyway would describe another run.
    if (!c.stopped) script = script + restore + TriggerEnd();
    Start(r, Params(kMaximumPower), script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    const M m = BlockAs<M>(r.h.Meas(r.item));
    EXPECT_EQ(m.MaximumPower, c.power);
    EXPECT_EQ(m.MaximumPowerExecuted, c.stopped ? 0 : 1);
    EXPECT_EQ(Messages(r.h), c.stopped ? std::vector<std::string>{"Measurement error, possibly sync lost !"}
                                       : std::vector<std::string>{});
  }

  // The order matters: the value serves as an index into `executed` further down, which holds the
  // state bytes 1, 0 and 0xFF.
  enum Outcome { Settled, Stopped, GivenUp };
  // A phone stuck 5 dB above -15 dBm: the level is raised ten times, then the ranges are invalid.
  std::vector<std::string> stuckAnswers, stuckLevels;
  // Eleven queries, because ten adjustments lie between them. The phone stays 5 dB above its
  // target, so each one raises the level by 5: -58.0, -53.0 and so on up to -8.0.
  for (int i = 0; i <= 10; ++i) {
    stuckAnswers.push_back("-10.0,OK,0,0");
    stuckLevels.push_back(kav::Format("%3.1f", -58.0 + 5.0 * i));
  }
  // In this overview answer the phone's power is the first part. At -14.79 dBm it is 0.21 dB above
  // -15, just outside the 0.2 dB allowed. The level becomes -57.79 and is sent with one decimal as
  // -57.8. The third "NAN" in a row ends the item, and it never changes the level.
  const struct {
    const char* name;
    std::vector<std::string> answers;
    std::vector<std::string> levels;  // the base station level of each query
    Outcome outcome;
  } closedCases[] = {
      {"-14.8 accepted at once", {"-14.8,OK,0,0"}, {"-58.0"}, Settled},
      {"-15.2 accepted at once", {"-15.2,OK,0,0"}, {"-58.0"}, Settled},
      {"-14.79 raises the level by 0.21 dB", {"-14.79,OK,0,0", "-15.0,OK,0,0"}, {"-58.0", "-57.8"}, Settled},
      {"NAN three times ends the item", {"0,NAN,0,0", "0,NAN,0,0", "0,NAN,0,0"}, {"-58.0", "-58.0", "-58.0"}, Stopped},
      {"NAN twice, then settled", {"0,NAN,0,0", "0,NAN,0,0", "-15.0,OK,0,0"}, {"-58.0", "-58.0", "-58.0"}, Settled},
      {"never settling gives up after ten adjustments", stuckAnswers, stuckLevels, GivenUp},
  };
  const std::vector<Exchange> restoreLevel = {Tester(At("PROC:BSS:POW:CDMA -70.0")), Tester(At("CONF:BSS:PCB AUTO")),
                                              Tester(At("LEV:MODE AUT"))};
  for (const auto& c : closedCases) {
    SCOPED_TRACE(c.name);
    SuiteRun r;
    std::vector<Exchange> script = CallChecked();
    // Each query repeats all three commands, also when only a "NAN" is asked again. The level in
    // the middle shows whether an adjustment took place.
    for (size_t i = 0; i < c.answers.size(); ++i) {
      script.push_back(Tester(At("CONF:OVER:OVER:CONT 1,SING,NONE,NONE")));
      script.push_back(Tester(At(("PROC:BSS:POW:CDMA " + c.levels[i]).c_str())));
      script.push_back(Tester(At("READ:SCAL:OVER:OVER?"), c.answers[i]));
    }
    if (c.outcome == Settled) {
      // The range measurements start from the level that settled, so it is sent once more before
      // the phone is told to go down.
      const std::string level = "PROC:BSS:POW:CDMA " + c.levels.back();
      // First the phone is driven to its minimum with ADOW and read, then to its maximum with AUP
      // and read. The tester's expected maximum is changed for each direction before the read.
      script = script + std::vector<Exchange>{
                            Tester(At(level.c_str())), Tester(At("INIT:NPOW")), Tester(At("LEV:MODE MAN")),
                            Tester(At("LEV:MAX -40.0")), Tester(At("CONF:BSS:PCB ADOW")),
                            Tester(At("CONF:NPOW:CONT 10,SING,NONE,NONE")), Tester(At("READ:NPOW?"), "0,OK,0,-40.0"),
                            Tester(At("CONF:BSS:PCB AUTO")), Tester(At("LEV:MAX -15.0")), Tester(At("LEV:MODE MAN")),
                            Tester(At("LEV:MAX 30.0")), Tester(At("CONF:BSS:PCB AUP")),
                            Tester(At("CONF:NPOW:CONT 10,SING,NONE,NONE")), Tester(At("READ:NPOW?"), "0,OK,0,10.0")} +
               restoreLevel + TriggerEnd();
    } else if (c.outcome == GivenUp) {
      // Without a settled level the range measurements are left out, but the call is restored as
      // after a complete run.
      script = script + restoreLevel + TriggerEnd();
    }
    Start(r, Params(kClosedLoop), script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    const M m = BlockAs<M>(r.h.Meas(r.item));
    // Indexed by the outcome: settled is measured, stopped was never performed, given up is
    // invalid.
    const uint8_t executed[] = {1, 0, 0xFF};
    EXPECT_EQ(m.ClosedLoopDownRangeExecuted, executed[c.outcome]);
    EXPECT_EQ(m.ClosedLoopUpRangeExecuted, executed[c.outcome]);
    if (c.outcome == Settled) {
      // The ranges are the powers read, relative to the -15 dBm target: -40 - (-15) = -25 and 10 -
      // (-15) = 25.
      EXPECT_DOUBLE_EQ(m.ClosedLoopDownRange, -25.0);
      EXPECT_EQ(m.ClosedLoopDownRangePassed, 1);
      EXPECT_DOUBLE_EQ(m.ClosedLoopUpRange, 25.0);
      EXPECT_EQ(m.ClosedLoopUpRangePassed, 1);
    }
    // Giving up marks both ranges invalid and counts each of them; a stop counts none and shows
    // its message instead.
    EXPECT_EQ(r.h.Link().NanCount, c.outcome == GivenUp ? 2 : 0);
    EXPECT_EQ(Messages(r.h).size(), c.outcome == Stopped ? 1u : 0u);
  }
}

// A mobile on HPSK cannot measure gated power, one on offset modulation no code domain power: a message each,
// the result stays not performed and the run goes on.
TEST(C2kSuite, SkipsWhatTheRadioConfigurationRulesOut) {
  // Both rows select the same two measurements. Only the answer about the radio configuration
  // differs, so it alone decides which one runs.
  const struct {
    const char* name;
    const char* rc;
    // In the HPSK row the internal trigger is set ahead of the code domain commands, so no further
    // trigger command follows at the end. In the other row it is the last command, where code
    // domain power would have begun.
    std::vector<Exchange> measured;
    const char* message;
    uint8_t gated, cdp;
  } cases[] = {
      {"offset modulation",
       "1,1",
       {Tester(At("TRIG:SOUR INT")), Tester(At("CONF:POW:GOUT:CONT SCAL,10,SING,NONE,NONE")),
        Tester(At("READ:SCAL:POW:GOUT?"), "0,OK"), Tester(At("TRIG:SOUR INT"))},
       "A CDP Measurement is not possible with this Radio Config (RC) !",
       1,
       0},
      {"HPSK",
       "3,3",
       {Tester(At("TRIG:SOUR INT")), Tester(At("CONF:CDP:CPCC:ENV:ENAB OFF")),
        Tester(At("CONF:CDP:CDPW:CONT:REP SING,NONE,NONE")), Tester(At("CONF:CDP:CDPW:CONT:STAT 10")),
        Tester(At("CONF:CDP:CDPW:CONT:RORD HAD")), Tester(At("CONF:CDP:CDPW:CONT:SFAC 16")),
        Tester(At("CONF:CDP:CDPW:LIM:IQLC ON")), Tester(At("CONF:CDP:CDPW:AVER:LIM:ASYM -23.0")),
        Tester(At("INIT:CDP:CDPW")), Tester(At("FETC:ARR:CDP:CDPW:ISIG:AVER?"), Values(16)),
        Tester(At("FETC:ARR:CDP:CDPW:QSIG:AVER?"), Values(16)),
        Tester(At("CALC:ARR:CDP:CDPW:ISIG:AVER:MATC:LIM?"), "0"),
        Tester(At("CALC:ARR:CDP:CDPW:QSIG:AVER:MATC:LIM?"), "0.0")},
       "A Gated Power Measurement is not possible with this Radio Config (RC) !",
       0,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SuiteRun r;
    P p = Params(kGatedPower | kCdp);
    // Value 1 stands for spreading factor 16, which is why the scripted curves hold 16 numbers.
    p.CdpSpreadingFactor = 1;
    Start(r, p, CallChecked(c.rc) + c.measured);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    // The comparison covers the whole list, so a second message or a repeated one would fail as
    // well.
    EXPECT_EQ(Messages(r.h), std::vector<std::string>{c.message});
    const M m = BlockAs<M>(r.h.Meas(r.item));
    EXPECT_EQ(m.GatedExecuted, c.gated);
    EXPECT_EQ(m.CdpExecuted, c.cdp);
    EXPECT_EQ(m.CdpPassed, c.cdp);
    EXPECT_EQ(r.h.Link().PassedCount, c.gated);  // code domain power counts no verdict
  }
}

// Every modulation verdict against a limit of its own, with values placed only where the average stands: both edges,
// the negative side of each ± limit, and the waveform quality judged as the lower limit it is.
TEST(C2kSuite, JudgesEachModulationValueAgainstItsOwnLimit) {
  using Verdicts = std::vector<std::pair<uint8_t M::*, uint8_t>>;
  // The rows come in pairs around an edge, such as 21 and 21.01, to show that the limit itself
  // still passes. Negative values beyond the limit fail for the peaks, the frequency error and the
  // timing error.
  const struct {
    const char* name;
    uint32_t selected;
    bool hpsk;
    std::vector<std::pair<size_t, const char*>> values;  // value k: 0 EVM peak, 1 EVM RMS … 10 waveform quality
    // The verdicts name the passed bytes to check. Their number is also the number of judgements
    // expected, so an empty list says that nothing may be counted.
    Verdicts verdicts;
  } cases[] = {
      {"EVM peak and RMS at their limits", kEvm, false, {{0, "21"}, {1, "11"}},
       {{&M::EvmPeakPassed, 1}, {&M::EvmRmsPassed, 1}}},
      {"EVM peak at the negative limit, RMS a hundredth over", kEvm, false, {{0, "-21"}, {1, "11.01"}},
       {{&M::EvmPeakPassed, 1}, {&M::EvmRmsPassed, 0}}},
      {"EVM peak a hundredth beyond the negative limit", kEvm, false, {{0, "-21.01"}, {1, "-3"}},
       {{&M::EvmPeakPassed, 0}, {&M::EvmRmsPassed, 1}}},
      {"EVM peak a hundredth over", kEvm, false, {{0, "21.01"}, {1, "10"}},
       {{&M::EvmPeakPassed, 0}, {&M::EvmRmsPassed, 1}}},
      {"magnitude error peak at the negative limit, RMS over", kMagnitudeError, false, {{2, "-22"}, {3, "12.01"}},
       {{&M::MagnitudeErrorPeakPassed, 1}, {&M::MagnitudeErrorRmsPassed, 0}}},
      {"magnitude error peak beyond the negative limit, RMS at its limit", kMagnitudeError, false,
       {{2, "-22.01"}, {3, "12"}}, {{&M::MagnitudeErrorPeakPassed, 0}, {&M::MagnitudeErrorRmsPassed, 1}}},
      {"magnitude error peak over", kMagnitudeError, false, {{2, "22.01"}, {3, "11.99"}},
       {{&M::MagnitudeErrorPeakPassed, 0}, {&M::MagnitudeErrorRmsPassed, 1}}},
      {"phase error peak at its limit, RMS over", kPhaseError, false, {{4, "23"}, {5, "13.01"}},
       {{&M::PeakPhaseErrorPassed, 1}, {&M::RmsPhaseErrorPassed, 0}}},
      {"phase error peak beyond the negative limit, RMS at its limit", kPhaseError, false, {{4, "-23.01"}, {5, "13"}},
       {{&M::PeakPhaseErrorPassed, 0}, {&M::RmsPhaseErrorPassed, 1}}},
      {"phase error peak at the negative limit", kPhaseError, false, {{4, "-23"}, {5, "1"}},
       {{&M::PeakPhaseErrorPassed, 1}, {&M::RmsPhaseErrorPassed, 1}}},
      {"feedthrough at its limit", kCarrierFeedthrough, false, {{6, "-26"}}, {{&M::CarrierFeedthruPassed, 1}}},
      {"feedthrough a hundredth over", kCarrierFeedthrough, false, {{6, "-25.99"}}, {{&M::CarrierFeedthruPassed, 0}}},
      {"I/Q imbalance at its limit", kIqImbalance, false, {{7, "-27"}}, {{&M::IqImbalancePassed, 1}}},
      {"I/Q imbalance a hundredth over", kIqImbalance, false, {{7, "-26.99"}}, {{&M::IqImbalancePassed, 0}}},
      {"I/Q imbalance of HPSK is kept, not judged", kIqImbalance, true, {{7, "-26.99"}}, {}},
      {"frequency error at the negative limit", kFrequencyError, false, {{8, "-310"}},
       {{&M::CarrierFrequencyErrorPassed, 1}}},
      {"frequency error beyond the negative limit", kFrequencyError, false, {{8, "-310.01"}},
       {{&M::CarrierFrequencyErrorPassed, 0}}},
      {"frequency error at its limit", kFrequencyError, false, {{8, "310"}}, {{&M::CarrierFrequencyErrorPassed, 1}}},
      {"frequency error over", kFrequencyError, false, {{8, "310.01"}}, {{&M::CarrierFrequencyErrorPassed, 0}}},
      {"timing error at the negative limit", kTimeError, false, {{9, "-1.5"}}, {{&M::TimingErrorPassed, 1}}},
      {"timing error beyond the negative limit", kTimeError, false, {{9, "-1.51"}}, {{&M::TimingErrorPassed, 0}}},
      {"timing error over", kTimeError, false, {{9, "1.51"}}, {{&M::TimingErrorPassed, 0}}},
      {"waveform quality at its lower limit", kWaveformQuality, false, {{10, "0.95"}}, {{&M::WaveformQualityPassed, 1}}},
      {"waveform quality below it", kWaveformQuality, false, {{10, "0.949"}}, {{&M::WaveformQualityPassed, 0}}},
      {"waveform quality near 1", kWaveformQuality, false, {{10, "0.999"}}, {{&M::WaveformQualityPassed, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Params(c.selected);
    p.Optimization = kMaskModulation | (c.hpsk ? kMaskHpsk : 0);
    // Mode 0 reads the averages, which is what the positions below are computed for.
    p.MeasurementMode = 0;
    // The limits are all different. If a value were compared with a neighbour's limit, one of the
    // rows near an edge would change its verdict: an RMS EVM of 11.01 passes 12 but not its own
    // 11.
    p.EvmPeakUpperLimit = 21.0, p.EvmRmsUpperLimit = 11.0;
    p.PeakMagnitudeErrorUpperLimit = 22.0, p.RmsMagnitudeErrorUpperLimit = 12.0;
    p.PeakPhaseErrorUpperLimit = 23.0, p.RmsPhaseErrorUpperLimit = 13.0;
    p.CarrierFeedthruUpperLimit = -26.0, p.IqImbalanceUpperLimit = -27.0;
    p.CarrierFrequencyErrorUpperLimit = 310.0, p.TimingErrorUpperLimit = 1.5, p.WaveformQualityLowerLimit = 0.95;
    // Every part the average does not stand in fails whatever it is judged as.
    std::vector<std::string> parts(38, "999");
    // Value k stands at part 1 + 3 * k: the I/Q imbalance, k = 7, goes to part 22.
    for (const auto& [k, text] : c.values) parts[1 + 3 * k] = text;
    std::string answer;
    for (size_t i = 0; i < parts.size(); ++i) answer += (i ? "," : "") + parts[i];
    Evaluated e(p, 22, answer);
    const M m = e.Meas();
    int passed = 0;
    for (const auto& [field, verdict] : c.verdicts) {
      EXPECT_EQ(m.*field, verdict);
      passed += verdict;
    }
    // Comparing the counters as well catches a judgement that is made without being listed.
    EXPECT_EQ(e.link.PassedCount, passed);
    EXPECT_EQ(e.link.FailedCount, static_cast<int>(c.verdicts.size()) - passed);
    if (c.hpsk) {
      // For HPSK the value is still stored, so only the state byte tells that it was not judged.
      EXPECT_EQ(m.IqImbalance, -26.99);
      EXPECT_EQ(m.IqImbalanceExecuted, 0);
    }
  }
}

// The overview measurement of steps 19 (without the frame error rate) and 20 (with it): the sideband levels, and the
// frequency error, timing error and waveform quality where the modulation measurement does not give them; the
// maximum one part after each average in "Measurement Mode" 1.
TEST(C2kSuite, JudgesTheOverviewOfItsStep) {
  using Verdicts = std::vector<std::pair<uint8_t M::*, uint8_t>>;
  // The averages stand at parts 6 (frequency), 9 (timing), 12 (waveform quality), 15 and 18 (lower
  // and higher sideband). In mode 1 each moves up by one. The last two rows evaluate a step whose
  // mask belongs to the other step and expect it to leave the block alone.
  const struct {
    const char* name;
    int step;
    int32_t mask, mode;
    std::vector<std::pair<size_t, const char*>> values;  // part, text (every other part fails)
    Verdicts verdicts;
    // State bytes that must stay 0, which separates a value that was never judged from one that
    // failed.
    std::vector<uint8_t M::*> unjudged;
  } cases[] = {
      {"overview alone at step 19", 19, kMaskOverview, 0, {{6, "-310.01"}, {9, "1.5"}, {12, "0.949"}},
       {{&M::CarrierFrequencyErrorPassed, 0}, {&M::TimingErrorPassed, 1}, {&M::WaveformQualityPassed, 0}},
       {&M::SbLowerLevelExecuted, &M::SbHigherLevelExecuted}},
      {"overview with the frame error rate at step 20", 20, kMaskOverview | kMaskFer, 0,
       {{6, "310"}, {9, "-1.51"}, {12, "0.95"}},
       {{&M::CarrierFrequencyErrorPassed, 1}, {&M::TimingErrorPassed, 0}, {&M::WaveformQualityPassed, 1}},
       {&M::SbLowerLevelExecuted, &M::SbHigherLevelExecuted}},
      {"maxima of mode 1", 19, kMaskOverview, 1, {{7, "-310"}, {10, "-1.5"}, {13, "0.999"}},
       {{&M::CarrierFrequencyErrorPassed, 1}, {&M::TimingErrorPassed, 1}, {&M::WaveformQualityPassed, 1}}, {}},
      {"sidebands alone, each at or over its own limit", 19, kMaskSideband, 0, {{15, "-41"}, {18, "-39.99"}},
       {{&M::SbLowerLevelPassed, 1}, {&M::SbHigherLevelPassed, 0}},
       {&M::CarrierFrequencyErrorExecuted, &M::TimingErrorExecuted, &M::WaveformQualityExecuted}},
      {"sidebands of mode 1 with the frame error rate", 20, kMaskSideband | kMaskFer, 1, {{16, "-40.99"}, {19, "-40"}},
       {{&M::SbLowerLevelPassed, 0}, {&M::SbHigherLevelPassed, 1}}, {}},
      {"sidebands while the modulation gives the overview values", 19,
       kMaskSideband | kMaskOverview | kMaskModulation, 0, {{15, "-42"}, {18, "-40"}},
       {{&M::SbLowerLevelPassed, 1}, {&M::SbHigherLevelPassed, 1}},
       {&M::CarrierFrequencyErrorExecuted, &M::TimingErrorExecuted, &M::WaveformQualityExecuted}},
      {"step 19 leaves a run with the frame error rate to step 20", 19, kMaskOverview | kMaskFer, 0,
       {{6, "0"}, {9, "0"}, {12, "0.99"}}, {},
       {&M::CarrierFrequencyErrorExecuted, &M::TimingErrorExecuted, &M::WaveformQualityExecuted}},
      {"step 20 leaves a run without it to step 19", 20, kMaskSideband, 0, {{15, "-50"}, {18, "-50"}}, {},
       {&M::SbLowerLevelExecuted, &M::SbHigherLevelExecuted}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The four tests are selected in each row, so a difference between rows comes from the mask,
    // the mode or the step.
    P p = Params(kFrequencyError | kTimeError | kWaveformQuality | kSideband);
    p.Optimization = c.mask;
    p.MeasurementMode = c.mode;
    p.CarrierFrequencyErrorUpperLimit = 310.0, p.TimingErrorUpperLimit = 1.5, p.WaveformQualityLowerLimit = 0.95;
    // The two sideband limits are one dB apart, so a mix-up shows: -40.99 would pass the higher
    // limit but fails the lower one.
    p.SbLowFrequencyUpperLimit = -41.0, p.SbHighFrequencyUpperLimit = -40.0;
    // Twenty parts are enough for the highest position used, part 19, the maximum of the higher
    // sideband.
    std::vector<std::string> parts(20, "999");
    for (const auto& [k, text] : c.values) parts[k] = text;
    std::string answer;
    for (size_t i = 0; i < parts.size(); ++i) answer += (i ? "," : "") + parts[i];
    Evaluated e(p, c.step, answer);
    const M m = e.Meas();
    int passed = 0;
    for (const auto& [field, verdict] : c.verdicts) {
      EXPECT_EQ(m.*field, verdict);
      passed += verdict;
    }
    // Rows without such a list skip this loop.
    for (const auto field : c.unjudged) EXPECT_EQ(m.*field, 0);
    EXPECT_EQ(e.link.PassedCount, passed);
    EXPECT_EQ(e.link.FailedCount, static_cast<int>(c.verdicts.size()) - passed);
  }
}

// The power measurements read their value from the fourth part, each against limits of its own: the three open
// loops within their windows, the minimum power under its limit, the maximum power within its window.
TEST(C2kSuite, JudgesEachPowerAgainstItsOwnLimits) {
  // Pointers to members let one loop serve five different results. Each row carries both the value
  // and the verdict byte that belong to its step.
  const struct {
    const char* name;
    uint32_t selected;
    int step;
    const char* value;
    double M::*power;
    uint8_t M::*passed;
    uint8_t verdict;
  } cases[] = {
      {"open loop 1 at its lower limit", kOpenLoop1, 26, "-21", &M::OpenLoopPower1, &M::OpenLoopPower1Passed, 1},
      {"open loop 1 under it", kOpenLoop1, 26, "-21.01", &M::OpenLoopPower1, &M::OpenLoopPower1Passed, 0},
      {"open loop 1 at its upper limit", kOpenLoop1, 26, "-11", &M::OpenLoopPower1, &M::OpenLoopPower1Passed, 1},
      {"open loop 1 over it", kOpenLoop1, 26, "-10.99", &M::OpenLoopPower1, &M::OpenLoopPower1Passed, 0},
      {"open loop 2 at its lower limit", kOpenLoop2, 28, "-22", &M::OpenLoopPower2, &M::OpenLoopPower2Passed, 1},
      {"open loop 2 over its upper limit", kOpenLoop2, 28, "-11.99", &M::OpenLoopPower2, &M::OpenLoopPower2Passed, 0},
      {"open loop 2 at its upper limit", kOpenLoop2, 28, "-12", &M::OpenLoopPower2, &M::OpenLoopPower2Passed, 1},
      {"open loop 2 under its lower limit", kOpenLoop2, 28, "-22.01", &M::OpenLoopPower2, &M::OpenLoopPower2Passed, 0},
      {"open loop 3 at its upper limit", kOpenLoop3, 30, "-13", &M::OpenLoopPower3, &M::OpenLoopPower3Passed, 1},
      {"open loop 3 under its lower limit", kOpenLoop3, 30, "-23.01", &M::OpenLoopPower3, &M::OpenLoopPower3Passed, 0},
      {"open loop 3 at its lower limit", kOpenLoop3, 30, "-23", &M::OpenLoopPower3, &M::OpenLoopPower3Passed, 1},
      {"open loop 3 over its upper limit", kOpenLoop3, 30, "-12.99", &M::OpenLoopPower3, &M::OpenLoopPower3Passed, 0},
      {"minimum power at its limit", kMinimumPower, 33, "-49", &M::MinimumPower, &M::MinimumPowerPassed, 1},
      {"minimum power over it", kMinimumPower, 33, "-48.99", &M::MinimumPower, &M::MinimumPowerPassed, 0},
      {"maximum power at its lower limit", kMaximumPower, 36, "23", &M::MaximumPower, &M::MaximumPowerPassed, 1},
      {"maximum power under it", kMaximumPower, 36, "22.99", &M::MaximumPower, &M::MaximumPowerPassed, 0},
      {"maximum power at its upper limit", kMaximumPower, 36, "30", &M::MaximumPower, &M::MaximumPowerPassed, 1},
      {"maximum power over it", kMaximumPower, 36, "30.01", &M::MaximumPower, &M::MaximumPowerPassed, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Params(c.selected);
    p.Optimization = kMaskFer;
    // The three windows are shifted by one dB each. A reading of -21.01 lies inside the window of
    // loop 2 and must still fail loop 1, so using the wrong window would be noticed.
    p.OpenLoopLowerLimit1 = -21.0, p.OpenLoopUpperLimit1 = -11.0;
    p.OpenLoopLowerLimit2 = -22.0, p.OpenLoopUpperLimit2 = -12.0;
    p.OpenLoopLowerLimit3 = -23.0, p.OpenLoopUpperLimit3 = -13.0;
    p.MinimumPowerUpperLimit = -49.0;
    p.MaximumPowerLowerLimit = 23.0, p.MaximumPowerUpperLimit = 30.0;
    // The parts around the value fail every window.
    Evaluated e(p, c.step, std::string("-99,99,-99,") + c.value + ",99,-99");
    const M m = e.Meas();
    // The value has to arrive unchanged; the parts around it are -99 and 99, so a read from a
    // neighbouring part would fail here.
    EXPECT_EQ(m.*c.power, std::stod(c.value));
    EXPECT_EQ(m.*c.passed, c.verdict);
    EXPECT_EQ(e.link.PassedCount, c.verdict);
    // Each row selects a single test, so one verdict is given and the two counters add up to 1.
    EXPECT_EQ(e.link.FailedCount, 1 - c.verdict);
  }
}

// The commands of the open-loop, minimum and maximum power, time-response and ACP steps: each with the values of its
// own fields, only where its measurement is selected, and the pauses the tester needs.
TEST(C2kSuite, QueuesThePowerTimeResponseAndAcpSteps) {
  using Commands = std::vector<std::string>;
  // The four time-response steps end with these two commands, whatever start power and direction
  // they set first.
  const Commands oltr = {"CONF:POW:OLTR:PST 20.0", "READ:POW:OLTR?"};
  // Takes the list by value, so each call extends its own copy and leaves `oltr` as it is.
  const auto then = [&oltr](Commands first) {
    first.insert(first.end(), oltr.begin(), oltr.end());
    return first;
  };
  // A row with an empty list states that the step sends nothing and waits for nothing when its
  // measurement is not selected. The curve rows show that fetching a curve needs both the
  // time-response box and the curve box.
  const struct {
    const char* name;
    uint32_t selected;
    int step;
    Commands commands;
    // The pause that the step asks for after its commands. The open-loop level changes use 500,
    // the set-up and the end of minimum and maximum power 100; plain reads ask for none.
    int32_t delay;
    std::array<uint8_t, 4> enabled = {1, 0, 1, 1};
    int32_t mask = kMaskFer;
  } cases[] = {
      {"call levels with both impairments", kOpenLoop2, 16,
       {"PROC:BSS:POW:CDMA -68.5", "PROC:BSS:LEV:FFCH -15.5", "PROC:BSS:LEV:FPCH -7.5", "CONF:IMP:FOFF 1.5",
        "CONF:IMP:LEV:AWGN 2.5", "CONF:SCON:SCL1:SERV?;:CONF:SCON:SCL1:LOOP:SOPT?"},
       0},
      {"open loop set-up", kOpenLoop2, 24,
       {"TRIG:SOUR FRUN", "PROC:BSS:LEV:FFCH -15.5", "PROC:BSS:LEV:FPCH -7.5", "CONF:NPOW:CONT 7,SING,NONE,NONE",
        "CONF:BSS:PCB HOLD", "INIT:NPOW"},
       0},
      {"no open loop: no set-up", kMinimumPower, 24, {}, 0},
      {"open loop 1 level", kOpenLoop1, 25, {"PROC:BSS:POW:CDMA -61.0", "INIT:NPOW"}, 500},
      {"open loop 2 level", kOpenLoop2, 27, {"PROC:BSS:POW:CDMA -72.0", "INIT:NPOW"}, 500},
      {"open loop 3 level", kOpenLoop3, 29, {"PROC:BSS:POW:CDMA -83.0", "INIT:NPOW"}, 500},
      {"open loop 2 not selected", kOpenLoop1 | kOpenLoop3, 27, {}, 0},
      {"open loop 1 read", kOpenLoop1, 26, {"READ:NPOW?"}, 0},
      {"open loop 3 read", kOpenLoop3, 30, {"READ:NPOW?"}, 0},
      {"open loop 3 not selected", kOpenLoop1 | kOpenLoop2, 30, {}, 0},
      {"open loop end", kOpenLoop3, 31, {"CONF:BSS:PCB AUTO", "PROC:BSS:POW:CDMA -68.5", "INIT:NPOW"}, 500},
      {"minimum power set-up", kMinimumPower, 32,
       {"TRIG:SOUR FRUN", "LEV:MODE MAN", "LEV:MAX -40.0", "CONF:NPOW:CONT 7,SING,NONE,NONE", "INIT:NPOW",
        "PROC:BSS:POW:CDMA -44.5", "CONF:BSS:PCB ADOW"},
       100},
      {"minimum power not selected", kMaximumPower, 32, {}, 0},
      {"minimum power read", kMinimumPower, 33, {"READ:NPOW?"}, 0},
      {"minimum power end", kMinimumPower, 34,
       {"LEV:MODE AUT", "CONF:BSS:PCB AUTO", "PROC:BSS:POW:CDMA -68.5", "LEV:MAX -4.5"}, 100},
      {"maximum power set-up", kMaximumPower, 35,
       {"TRIG:SOUR FRUN", "LEV:MODE MAN", "LEV:MAX 30.0", "CONF:NPOW:CONT 7,SING,NONE,NONE", "INIT:NPOW",
        "PROC:BSS:POW:CDMA -101.5", "CONF:BSS:PCB AUP"},
       100},
      {"time response step 1", kTimeResponse, 46,
       then({"TRIG:SOUR INT", "CONF:POW:OLTR:ENV:ENAB ON", "CONF:POW:OLTR:IBSP -60.0", "CONF:POW:OLTR:PSD UP"}),
       0},
      {"time response step 2", kTimeResponse, 48,
       then({"CONF:POW:OLTR:IBSP -40.0", "CONF:POW:OLTR:PSD DOWN"}), 0},
      {"time response step 3", kTimeResponse, 50,
       then({"CONF:POW:OLTR:IBSP -60.0", "CONF:POW:OLTR:PSD DOWN"}), 0},
      {"time response step 4", kTimeResponse, 52, then({"CONF:POW:OLTR:IBSP -80.0", "CONF:POW:OLTR:PSD UP"}), 0},
      {"time response not selected", kTimeResponseCurves, 48, {}, 0},
      {"a curve fetched", kTimeResponse | kTimeResponseCurves, 49, {"FETC:ARR:POW:OLTR?"}, 0},
      {"no curve without its box", kTimeResponse, 51, {}, 0},
      {"time response end", kTimeResponse, 54, {"ABOR:POW:OLTR"}, 0},
      {"ACP in Hz, each offset of its own, the disabled one off", kAcp, 55,
       {"TRIG:SOUR FRUN", "CONF:SPEC:ACP:CONT:REP SING,NONE,NONE", "CONF:SPEC:ACP:CONT:STAT 12",
        "CONF:SPEC:ACP:CONT:FOFF:ACP1 885.00", "CONF:SPEC:ACP:CONT:FOFF:ACP2 OFF",
        "CONF:SPEC:ACP:CONT:FOFF:ACP3 2500.00", "CONF:SPEC:ACP:CONT:FOFF:ACP4 3120.50", "READ:SPEC:ACP?"},
       0},
      {"ACP with only offset 2 on: offsets 1, 3 and 4 each switched off by its own command", kAcp, 55,
       {"TRIG:SOUR FRUN", "CONF:SPEC:ACP:CONT:REP SING,NONE,NONE", "CONF:SPEC:ACP:CONT:STAT 12",
        "CONF:SPEC:ACP:CONT:FOFF:ACP1 OFF", "CONF:SPEC:ACP:CONT:FOFF:ACP2 1980.00",
        "CONF:SPEC:ACP:CONT:FOFF:ACP3 OFF", "CONF:SPEC:ACP:CONT:FOFF:ACP4 OFF", "READ:SPEC:ACP?"},
       0, {0, 1, 0, 0}},
      {"ACP not selected", kAcpGraph, 55, {}, 0},
      {"code domain power in bit-reverse order, spreading factor 32, no leakage check", kCdp, 56,
       {"TRIG:SOUR INT", "CONF:CDP:CPCC:ENV:ENAB OFF", "CONF:CDP:CDPW:CONT:REP SING,NONE,NONE",
        "CONF:CDP:CDPW:CONT:STAT 9", "CONF:CDP:CDPW:CONT:RORD BITR", "CONF:CDP:CDPW:CONT:SFAC 32",
        "CONF:CDP:CDPW:LIM:IQLC OFF", "CONF:CDP:CDPW:AVER:LIM:ASYM -21.5", "INIT:CDP:CDPW",
        "FETC:ARR:CDP:CDPW:ISIG:AVER?"},
       0, {1, 0, 1, 1}, kMaskFer | kMaskHpsk},
      {"the last step asks the Q signal's limit match", kCdp, 59, {"CALC:ARR:CDP:CDPW:QSIG:AVER:MATC:LIM?"}, 0,
       {1, 0, 1, 1}, kMaskFer | kMaskHpsk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Params(c.selected);
    p.Optimization = c.mask;
    // With trigger optimisation on, the set-up steps send the free-running trigger first. The
    // time-response and code domain steps ask for the internal one even so.
    p.OptimizeTrigger = 1;
    // Result order 1 is sent as BITR and spreading factor 0 as 32, while a cleared leakage flag
    // switches the I/Q check off.
    p.CdpAveraging = 9, p.CdpResultOrder = 1, p.CdpSpreadingFactor = 0, p.CheckLeakage = 0, p.CdpUpperLimit = -21.5;
    // Values that differ from the defaults and from each other, so a command built from a wrong
    // field cannot match by chance.
    p.FchLevel = -15.5, p.PilotLevel = -7.5, p.RfLevel = -68.5, p.PowerAveraging = 7;
    p.OpenLoopBsLevel1 = -61.0, p.OpenLoopBsLevel2 = -72.0, p.OpenLoopBsLevel3 = -83.0;
    p.MinimumPowerBsLevel = -44.5, p.MaximumPowerBsLevel = -101.5;
    p.AcpAveraging = 12;
    p.FrequencyOffset = 1.5, p.AwgnActive = 1, p.AwgnLevel = 2.5;
    // The tester gets these numbers times 1000 with two decimals: 0.885 is sent as 885.00 and
    // 3.1205 as 3120.50.
    const double offsets[] = {0.885, 1.98, 2.5, 3.1205};
    // Sets offset and enable flag together. A disabled offset still holds its number, so the OFF
    // in the expected commands can come only from the flag.
    for (size_t k = 0; k < 4; ++k) p.AcpOffset[k] = offsets[k], p.AcpEnable[k] = c.enabled[k];
    std::vector<uint8_t> params = BytesOf(p);
    SubModuleLink link;
    link.CurrentSecAddress = 10;
    link.StepNumber = c.step;
    link.ItemDone = true;
    Item().Item()->ExecuteTest(&link, params.data());
    // The flag was set just before the call, so finding it cleared proves that the step did this,
    // also when it sent no command.
    EXPECT_FALSE(link.ItemDone);
    Commands expected = c.commands;
    for (std::string& command : expected) command = At(command.c_str());
    EXPECT_EQ(link.TesterCommands, expected);
    // The delay is compared in each row, so a pause that creeps into a plain read is noticed too.
    EXPECT_EQ(link.StepDelay, c.delay);
  }
}

// Each time-response step judges the tester's matching word into its own pair of bytes; with the curve box each
// fetched curve lands in its own slot after the block, the others untouched.
TEST(C2kSuite, JudgesTheTimeResponseStepsAndKeepsTheirCurves) {
  const struct {
    const char* name;
    int step;
    const char* word;
    // Index of the verdict byte in TimeResponse; the state byte follows it. Step 46 uses 0 and 1,
    // step 52 uses 6 and 7.
    size_t pair;
    uint8_t passed;
  } steps[] = {
      {"step 1 within the mask", 46, "MATC", 0, 1},   {"step 2 within the mask", 48, "OK", 2, 1},
      {"step 3 outside the mask", 50, "NMAT", 4, 0},  {"step 4 within the mask", 52, "MATC", 6, 1},
      {"step 4 outside the mask", 52, "MATCH", 6, 0},
  };
  for (const auto& c : steps) {
    SCOPED_TRACE(c.name);
    P p = Params(kTimeResponse);
    p.Optimization = kMaskFer;
    // The first three parts would pass. Only the fourth decides, and it has to be exactly "MATC"
    // or "OK": the longer "MATCH" fails.
    Evaluated e(p, c.step, std::string("MATC,OK,MATC,") + c.word);
    const M m = e.Meas();
    // Looks at all eight bytes: the verdict at `pair`, a 1 for the state right behind it and zeros
    // for the other steps.
    for (size_t i = 0; i < 8; ++i)
      EXPECT_EQ(m.TimeResponse[i], i == c.pair ? c.passed : i == c.pair + 1 ? 1 : 0) << i;
    EXPECT_EQ(e.link.PassedCount, c.passed);
    EXPECT_EQ(e.link.FailedCount, 1 - c.passed);
  }

  const uint32_t selected = kTimeResponse | kTimeResponseCurves;
  // Each step that fetches a curve follows the step that measured it: curves 0 to 3 arrive at
  // steps 47, 49, 51 and 53.
  for (int t = 0; t < 4; ++t) {
    SCOPED_TRACE(t);
    P p = Params(selected);
    p.Optimization = kMaskFer;
    std::string answer;
    std::vector<double> curve(kCurvePoints);
    for (size_t i = 0; i < kCurvePoints; ++i) {
      // The 100 per curve tells the curves apart and the half per point tells the points apart:
      // curve 1 holds 101.5 at point 3. Halves survive the text form with one decimal exactly.
      curve[i] = 100.0 * t + 0.5 * static_cast<double>(i);
      answer += (i ? "," : "") + kav::Format("%.1f", curve[i]);
    }
    Evaluated e(p, 47 + 2 * t, answer);
    const M m = e.Meas();
    const uint8_t read[] = {m.CurveRead1, m.CurveRead2, m.CurveRead3, m.CurveRead4};
    // Checks the other three slots as well. They must still be zero and not be marked as read, so
    // a curve written at a wrong position cannot go unnoticed.
    for (int slot = 0; slot < 4; ++slot) {
      std::vector<double> stored(kCurvePoints);
      std::memcpy(stored.data(), e.meas.data() + CurveAt(selected, slot), kCurvePoints * sizeof(double));
      EXPECT_EQ(stored, slot == t ? curve : std::vector<double>(kCurvePoints, 0.0)) << slot;
      EXPECT_EQ(read[slot], slot == t ? 1 : 0) << slot;
    }
  }
  // A curve with a point the tester did not give is kept but not shown as read: its 0 would be drawn as measured.
  for (const char* unread : {"ERR", "9.91E37", "-1e999"}) {
    SCOPED_TRACE(unread);
    P p = Params(selected);
    p.Optimization = kMaskFer;
    std::vector<std::string> points(kCurvePoints, "1.5");
    // One bad point among 320 good ones is enough to keep the whole curve from counting as read.
    points[100] = unread;
    std::string answer;
    for (size_t i = 0; i < points.size(); ++i) answer += (i ? "," : "") + points[i];
    // Step 49 fetches the second curve, hence CurveRead2 and slot 1 below.
    Evaluated e(p, 49, answer);
    EXPECT_EQ(e.Meas().CurveRead2, 0);
    std::vector<double> stored(kCurvePoints);
    std::memcpy(stored.data(), e.meas.data() + CurveAt(selected, 1), kCurvePoints * sizeof(double));
    // The bad point keeps its place as the marker, so the points after it do not move up; its
    // neighbour still holds 1.5.
    EXPECT_EQ(stored[100], kav::kNoNumber);
    EXPECT_EQ(stored[99], 1.5);
  }
}

// The graphs of answers with values the tester did not give: the ACP subtitle names no reference power and the
// bar of an unread ACP or code power is not drawn (a measured one is).
TEST(C2kSuite, GraphsDrawNoValueTheTesterDidNotGive) {
  // Counts the filled areas on the canvas, one for each bar. The comparison gives true or false,
  // which adds 1 or 0.
  const auto bars = [](const RecordingCanvas& canvas) {
    long n = 0;
    for (const std::string& call : canvas.surface.Calls()) n += call.rfind("fill ", 0) == 0;
    return n;
  };
  // The eight offsets and the carrier make nine bars. An unread channel power changes only the
  // caption and not the carrier's bar, because that bar stands for the fixed 0 in the graph
  // values; an unread offset loses its own bar.
  const struct {
    const char* name;
    std::string channel, minusAcp1;
    const char* reference;
    long bars;
  } acp[] = {
      {"all read", "12.5", "-60", "Reference Power: 12.5 dBm", 9},
      {"channel power as text", "ERR", "-60", "Reference Power: NAN dBm", 9},
      {"-ACP1 as a code", "12.5", "9.91E37", "Reference Power: 12.5 dBm", 8},
      {"channel power of minus infinity, -ACP1 empty", "-1e999", "", "Reference Power: NAN dBm", 8},
  };
  for (const auto& c : acp) {
    SCOPED_TRACE(c.name);
    P p = Params(kAcp | kAcpGraph);
    p.Optimization = kMaskFer;
    std::vector<std::string> f(27, "-60");
    f[25] = c.channel;
    f[11] = c.minusAcp1;
    std::string answer;
    for (size_t i = 0; i < f.size(); ++i) answer += (i ? "," : "") + f[i];
    Evaluated e(p, 55, answer);
    RecordingCanvas canvas;
    // Draws from the blocks exactly as the evaluation left them. Part 4 is the ACP graph.
    Item().Item()->DisplayGraphic(&canvas.link, e.params.data(), e.meas.data(), 4);
    const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
    // Compares the beginning only, since the caption goes on with the four offsets.
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [&c](const std::string& t) { return t.rfind(c.reference, 0) == 0; }),
              texts.end())
        << ::testing::PrintToString(texts);
    EXPECT_EQ(bars(canvas), c.bars);
  }
  for (const char* unread : {"NAN", "ERR", "-9.9E37", "1e999"}) {
    SCOPED_TRACE(unread);
    P p = Params(kCdp | kCdpCurves);
    p.Optimization = kMaskFer | kMaskHpsk;
    p.CdpSpreadingFactor = 1;
    // Spreading factor 16 gives 16 code channels, and with one of them unread 15 bars remain.
    std::vector<std::string> f(16, "-20");
    f[5] = unread;
    std::string answer;
    for (size_t i = 0; i < f.size(); ++i) answer += (i ? "," : "") + f[i];
    Evaluated e(p, 56, answer);
    M m = e.Meas();
    // The graph shows bars only after the measurement ran. That state is set by the later limit
    // steps, which are not evaluated here, so it is set by hand.
    m.CdpExecuted = 1;
    std::memcpy(e.meas.data(), &m, sizeof m);
    RecordingCanvas canvas;
    Item().Item()->DisplayGraphic(&canvas.link, e.params.data(), e.meas.data(), 5);
    EXPECT_EQ(bars(canvas), 15);
  }
}

// The demo's ACP values lie under each offset's own limit on both sides of the carrier; the graph holds them only
// with its box.
TEST(C2kSuite, DemoAcpStaysUnderEachOffsetsLimit) {
  // Runs once without and once with the graph box; the ACP values have to be there in both cases.
  for (const bool graph : {false, true}) {
    SCOPED_TRACE(graph);
    P p = Params(graph ? kAcp | kAcpGraph : kAcp);
    // Limits that fall with each offset, so a demo that used one limit for all four would exceed
    // the tighter ones.
    const double limits[] = {-31.0, -42.0, -53.0, -64.0};
    for (size_t k = 0; k < 4; ++k) p.AcpUpperLimit[k] = limits[k];
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    SubModuleLink link;
    link.StepNumber = 55;
    Item().Item()->DemoResult(&link, params.data(), meas.data());
    const M m = BlockAs<M>(meas);
    for (size_t k = 0; k < 4; ++k) {
      // k = 0 is the offset next to the carrier, at indices 3 and 4; k = 3 is the outermost, at 0
      // and 7. The lower bound of -90 keeps the demo from passing with absurdly small values.
      EXPECT_LE(m.Acp[3 - k], limits[k]) << k;
      EXPECT_LE(m.Acp[4 + k], limits[k]) << k;
      EXPECT_GE(m.Acp[3 - k], -90.0) << k;
      EXPECT_GE(m.Acp[4 + k], -90.0) << k;
    }
    EXPECT_EQ(m.AcpPassed, 1);
    EXPECT_EQ(m.AcpExecuted, 1);
    for (size_t i = 0; i < 9; ++i) {
      // Without the box the nine graph values stay 0. With it, the first four keep their index,
      // the carrier is 0 and the last four come from one index lower.
      const double shown = !graph ? 0.0 : i < 4 ? m.Acp[i] : i == 4 ? 0.0 : m.Acp[i - 1];
      EXPECT_EQ(m.AcpGraph[i], shown) << i;
    }
  }
}

// The demo's code domain power passes both signals and the whole, executed, with HPSK and the measurement selected
// only; it changes no counter, as no code domain verdict does.
TEST(C2kSuite, DemoCodeDomainPowerPassesUncounted) {
  // Each of the last two rows leaves out one of the two conditions, which shows that both are
  // needed.
  const struct {
    const char* name;
    uint32_t selected;
    int32_t mask;
    uint8_t i, q, passed, executed;
  } cases[] = {
      {"selected, HPSK", kCdp, kMaskFer | kMaskHpsk, 1, 1, 1, 1},
      {"selected, offset modulation", kCdp, kMaskFer, 0, 0, 0, 0},
      {"not selected, HPSK", kAcp, kMaskFer | kMaskHpsk, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Params(c.selected);
    p.Optimization = c.mask;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    SubModuleLink link;
    for (const int step : {58, 59}) {
      link.StepNumber = step;
      Item().Item()->DemoResult(&link, params.data(), meas.data());
    }
    const M m = BlockAs<M>(meas);
    EXPECT_EQ(m.CdpIPassed, c.i);
    EXPECT_EQ(m.CdpQPassed, c.q);
    EXPECT_EQ(m.CdpPassed, c.passed);
    EXPECT_EQ(m.CdpExecuted, c.executed);
    EXPECT_EQ(link.PassedCount + link.FailedCount + link.NanCount, 0);
  }
}

// ---------------------------------------------------------------- demo

// The demo asks whether to show HPSK; its values lie within the configured limits and pass.
TEST(C2kSuite, DemoAsksForHpskAndStaysWithinTheLimits) {
  // Adds to the defaults what they leave out, apart from the second and third open loop. Gated
  // power and code domain power are both in, so either answer about HPSK rules one of them out.
  const uint32_t selected = kDefaultTests | kSideband | kOpenLoop1 | kClosedLoop | kAcp | kAcpGraph | kGatedPower |
                            kCdp | kCdpCurves | kTimeResponseCurves;
  for (const int answer : {kav::IDYES, kav::IDNO}) {
    SCOPED_TRACE(answer);
    SequenceHarness h;
    Stage before(Groups(kC2kCell));
    h.SetDemo(true);
    // Queued ahead of the run, because the question comes up in the middle of it.
    h.Dialogs().QueueAnswer(answer);
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), BytesOf(Params(selected)));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto log = h.Dialogs().Log();
    // An ASSERT, since the checks below read the first two entries.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].text, "Should this demo use HPSK measurements instead of OPSK ?");
    EXPECT_EQ(log[0].type, kav::MB_YESNO);
    const bool hpsk = answer == kav::IDYES;
    EXPECT_EQ(log[1].text, hpsk ? "A Gated Power Measurement is not possible with this Radio Config (RC) !"
                                : "A CDP Measurement is not possible with this Radio Config (RC) !");
    const P p = BlockAs<P>(h.Params(item));
    const M m = BlockAs<M>(h.Meas(item));
    // Exactly one of the two measurements runs, the opposite one for each answer.
    EXPECT_EQ(m.GatedExecuted, hpsk ? 0 : 1);
    EXPECT_EQ(m.CdpExecuted, hpsk ? 1 : 0);
    EXPECT_EQ(h.Link().FailedCount, 0);
    EXPECT_GT(h.Link().PassedCount, 20);
    EXPECT_GE(m.Fer, 0.0);
    EXPECT_LE(m.Fer, p.FerUpperLimit);
    // The limit holds for both signs, hence the absolute value.
    EXPECT_LE(std::abs(m.CarrierFrequencyError), p.CarrierFrequencyErrorUpperLimit);
    EXPECT_LE(m.SbLowerLevel, p.SbLowFrequencyUpperLimit);
    EXPECT_GE(m.OpenLoopPower1, p.OpenLoopLowerLimit1);
    EXPECT_LE(m.OpenLoopPower1, p.OpenLoopUpperLimit1);
    EXPECT_LE(m.MinimumPower, p.MinimumPowerUpperLimit);
    EXPECT_GE(m.MaximumPower, p.MaximumPowerLowerLimit);
    // The two ranges point in opposite directions: the downward one must go at least as far below
    // its negative limit as configured, the upward one must reach its limit or more.
    EXPECT_LE(m.ClosedLoopDownRange, p.ClosedLoopDownRange);
    EXPECT_GE(m.ClosedLoopUpRange, p.ClosedLoopUpRange);
    for (size_t k = 0; k < 4; ++k) EXPECT_LE(m.Acp[4 + k], p.AcpUpperLimit[k]);
    // The flags are promoted to int before they are added, so 4 means that each of the four curves
    // was marked as read.
    EXPECT_EQ(m.CurveRead1 + m.CurveRead2 + m.CurveRead3 + m.CurveRead4, 4);
    EXPECT_EQ(m.CurveSlot1, 0u);
  }
}

// ---------------------------------------------------------------- report and graphs

TEST(C2kSuite, ReportsOnlyTheSelectedResults) {
  // The blocks are never measured, so each value is shown as not performed and the OCNS level as
  // "---". What differs between the rows is which headings appear.
  const struct {
    const char* name;
    uint32_t selected;
    double frequencyOffset;
    bool awgn;
    std::vector<std::string> texts;
    // Needed for the I/Q imbalance row, whose modulation run without HPSK is described by the mask
    // in the block.
    int32_t optimization = -1;  // as the run left it (-1: the default)
  } cases[] = {
      {"nothing selected, OCNS never read", 0, 0.0, false,
       {"RF Channel 283, RF Level -70.0 dBm, FCH 8, FCH Level -14.0 dB, Pilot Ch. Level -7.0 dB, OCNS ---",
        "PN Offset 0, FCH Frame Offset 0, Attenuation (In/Out) 0.0 / 0.0 dB, Impairments: AWGN ---, Frequency Offset "
        "---"}},
      {"negative frequency offset and AWGN", kFer, -1.5, true,
       {"RF Channel 283, RF Level -70.0 dBm, FCH 8, FCH Level -14.0 dB, Pilot Ch. Level -7.0 dB, OCNS ---",
        "PN Offset 0, FCH Frame Offset 0, Attenuation (In/Out) 0.0 / 0.0 dB, Impairments: AWGN 1.0 dB, Frequency "
        "Offset -1.5 kHz",
        "Frame Error Rate:", "10 Frames"}},
      {"open loop tests and time response", kOpenLoop2 | kTimeResponse, 0.0, false,
       {"RF Channel 283, RF Level -70.0 dBm, FCH 8, FCH Level -14.0 dB, Pilot Ch. Level -7.0 dB, OCNS ---",
        "PN Offset 0, FCH Frame Offset 0, Attenuation (In/Out) 0.0 / 0.0 dB, Impairments: AWGN ---, Frequency Offset "
        "---",
        "Open Loop Power Test 2:", "BS Power -65.0", "Open Loop Time Response:", "Step -60 dBm to -40 dBm",
        "Open Loop Time Response:", "Step -40 dBm to -60 dBm", "Open Loop Time Response:", "Step -60 dBm to -80 dBm",
        "Open Loop Time Response:", "Step -80 dBm to -60 dBm"}},
      {"I/Q imbalance of a modulation run without HPSK", kIqImbalance | kCarrierFeedthrough, 0.0, false,
       {"RF Channel 283, RF Level -70.0 dBm, FCH 8, FCH Level -14.0 dB, Pilot Ch. Level -7.0 dB, OCNS ---",
        "PN Offset 0, FCH Frame Offset 0, Attenuation (In/Out) 0.0 / 0.0 dB, Impairments: AWGN ---, Frequency Offset "
        "---",
        "IQ Imbalance:", "Carrier Feedthrough:"},
       kMaskFer | kMaskSideband | kMaskOverview | kMaskModulation},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = Params(c.selected);
    p.FrequencyOffset = c.frequencyOffset;
    p.AwgnActive = c.awgn;
    if (c.optimization >= 0) p.Optimization = c.optimization;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    RecordingCanvas canvas;
    std::vector<bool> last;
    // Asks for more parts than the report has. Exactly one call may announce the end, and it must
    // be part 10.
    for (int part = 0; part <= 11; ++part)
      last.push_back(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), part));
    EXPECT_EQ(std::count(last.begin(), last.end(), true), 1);
    EXPECT_TRUE(last[10]);
    std::vector<std::string> texts;
    for (const auto& t : ReportTexts(canvas.surface.Calls()))
      if (!t.empty() && t.find("performed") == std::string::npos && t != "%" && t != "dBm") texts.push_back(t);
    // The texts of the results (values, limits, verdict words) are the framework's: only the item's own here.
    std::vector<std::string> own;
    // Keeps the order and the repetitions of the texts found: the heading of the time response has
    // to come four times, each followed by its own step.
    for (const auto& t : texts)
      if (std::find(c.texts.begin(), c.texts.end(), t) != c.texts.end()) own.push_back(t);
    EXPECT_EQ(own, c.texts);
  }
}

// Each step of the time response shows its own verdict and state: one passed, one failed, one not performed, one
// invalid.
TEST(C2kSuite, ReportsEachTimeResponseStepWithItsOwnVerdict) {
  P p = Params(kTimeResponse);
  std::vector<uint8_t> params = BytesOf(p);
  std::vector<uint8_t> meas = MeasFor(p);
  M m = BlockAs<M>(meas);
  // Steps 3 and 4 both carry a verdict of 1 with the states 0 and 0xFF. They must be shown as not
  // performed and as NAN, so the state goes before the verdict.
  const uint8_t steps[8] = {1, 1, 0, 1, 1, 0, 1, 0xFF};  // verdict, state of steps 1 to 4
  std::memcpy(m.TimeResponse, steps, sizeof steps);
  std::memcpy(meas.data(), &m, sizeof m);
  RecordingCanvas canvas;
  for (int part = 0; part <= 11; ++part) Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), part);
  std::vector<std::string> shown;  // the word after each step's condition
  const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
  // Pairs each condition with the text printed right after it. The bound leaves room for that
  // following entry.
  for (size_t i = 0; i + 1 < texts.size(); ++i)
    if (texts[i].rfind("Step -", 0) == 0) shown.push_back(texts[i] + ": " + texts[i + 1]);
  EXPECT_EQ(shown, (std::vector<std::string>{"Step -60 dBm to -40 dBm: passed", "Step -40 dBm to -60 dBm: failed",
                                            "Step -60 dBm to -80 dBm: not performed", "Step -80 dBm to -60 dBm: NAN"}));
}

// The time-response graph draws the curve the block holds: a stored level of 10 dB lies above one of 0 dB.
TEST(C2kSuite, TimeResponseGraphDrawsTheStoredCurve) {
  const uint32_t selected = kTimeResponse | kTimeResponseCurves;
  // Stores a flat curve of the given level and returns the heights at which it was drawn. A flat
  // curve should give just one.
  const auto curveRows = [selected](double level) {
    P p = Params(selected);
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    M m = BlockAs<M>(meas);
    // Without this flag the graph takes the curve as not read, whatever lies in its slot.
    m.CurveRead1 = 1;
    std::memcpy(meas.data(), &m, sizeof m);
    const std::vector<double> curve(kCurvePoints, level);
    std::memcpy(meas.data() + CurveAt(selected, 0), curve.data(), curve.size() * sizeof(double));
    RecordingCanvas canvas;
    Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 0);
    std::set<int> rows;  // the heights of the curve's segments (drawn with the curve's own pen)
    bool curvePen = false;
    for (const std::string& call : canvas.surface.Calls()) {
      // Each change of pen switches the collection on or off, so lines of the grid and the mask
      // drawn with other pens are not counted.
      if (call.rfind("pen ", 0) == 0) curvePen = call == "pen solid 1 800000";
      int x1, y1, x2, y2;
      // The coordinates are used only when all four were parsed; other calls made while this pen
      // is active are passed over.
      if (curvePen && std::sscanf(call.c_str(), "line %d %d %d %d", &x1, &y1, &x2, &y2) == 4) {
        rows.insert(y1);
        rows.insert(y2);
      }
    }
    return rows;
  };
  const std::set<int> ten = curveRows(10.0), zero = curveRows(0.0);
  // Makes sure that each set holds one height before its first element is read.
  ASSERT_EQ(ten.size(), 1u);
  ASSERT_EQ(zero.size(), 1u);
  // Page coordinates grow downwards, so the higher level has the smaller number.
  EXPECT_LT(*ten.begin(), *zero.begin());
}

// The time-response mask and the ACP staircase are drawn on the page, never into an export; the unexecuted bar
// graphs draw their grid with no bars.
TEST(C2kSuite, DrawsGraphsWithMasksOnlyOnThePage) {
  const uint32_t selected = kTimeResponse | kTimeResponseCurves | kAcp | kAcpGraph | kCdp | kCdpCurves;
  for (const bool exporting : {false, true}) {
    SCOPED_TRACE(exporting);
    P p = Params(selected);
    const double offsets[] = {0.885, 1.98, 2.5, 3.12};
    const double limits[] = {-31.0, -42.0, -53.0, -64.0};
    for (size_t k = 0; k < 4; ++k) p.AcpOffset[k] = offsets[k], p.AcpUpperLimit[k] = limits[k];
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas = MeasFor(p);
    M m = BlockAs<M>(meas);
    m.CurveRead1 = 1;
    m.AcpExecuted = 1;
    // Gives nine different levels from -80 to -40, all of them real numbers, so each has a bar to
    // draw.
    for (size_t i = 0; i < 9; ++i) m.AcpGraph[i] = -80.0 + 5.0 * static_cast<double>(i);
    m.AcpChannelPower = 12.34;
    std::memcpy(meas.data(), &m, sizeof m);
    RecordingCanvas canvas;
    canvas.link.Canvas.ExportMode = exporting;
    // Lines drawn with the item's own pen (solid, dark red), part by part.
    std::vector<int> maskLines;
    // The lines are kept with their coordinates, not only counted, so the shape of both masks can
    // be checked afterwards.
    std::vector<std::array<int, 4>> timeMask;  // the mask lines of part 0: from x, y to x, y
    std::vector<std::array<int, 4>> acpMask;   // and of part 4
    for (int part = 0; part <= 6; ++part) {
      // The canvas collects the calls of all parts in one list. Remembering its length here limits
      // the search below to the part drawn next.
      const size_t before = canvas.surface.Calls().size();
      // Part 6 is the last graph, and only its call may report the end.
      EXPECT_EQ(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), part), part == 6);
      int lines = 0;
      bool maskPen = false;
      for (size_t i = before; i < canvas.surface.Calls().size(); ++i) {
        const std::string& call = canvas.surface.Calls()[i];
        // A pen call of any other kind ends the mask section, so grid and curve lines do not count
        // as mask.
        if (call.rfind("pen ", 0) == 0) maskPen = call == "pen solid 1 000080";
        else if (maskPen && call.rfind("line ", 0) == 0) {
          ++lines;
          std::array<int, 4> at{};
          std::sscanf(call.c_str(), "line %d %d %d %d", &at[0], &at[1], &at[2], &at[3]);
          if (part == 0) timeMask.push_back(at);
          if (part == 4) acpMask.push_back(at);
        }
      }
      maskLines.push_back(lines);
    }
    // Part 0 has its curve: the lower mask through 101 points and the upper in two lines; parts 1 to 3 have no
    // curve and no mask; part 4 the two staircases of seven lines each.
    EXPECT_EQ(maskLines, exporting ? std::vector<int>(7, 0) : (std::vector<int>{103, 0, 0, 0, 14, 0, 0}));
    if (!exporting) {
      // The upper mask rises from 3.5 dB to 25.5 dB over the first 24 % of the time axis, then stays flat.
      ASSERT_GE(timeMask.size(), 2u);
      // The upper mask is drawn after the lower one, so its two lines are the last: first the
      // rising piece, then the flat one.
      const std::array<int, 4> rise = timeMask[timeMask.size() - 2], flat = timeMask.back();
      EXPECT_EQ(flat[1], flat[3]);
      EXPECT_EQ(rise[3], flat[1]);
      // Rising on the page means a smaller vertical coordinate at the end of the line.
      EXPECT_GT(rise[1], rise[3]);
      // Share of the rise in the whole width, measured from the start of the rise to the end of
      // the flat line. The tolerance covers rounding to whole page positions.
      EXPECT_NEAR(static_cast<double>(rise[2] - rise[0]) / (flat[2] - rise[0]), 0.24, 0.005);
      // The lower mask starts at time 0 at -1 dB, under the upper mask's start, and its first two points lie there.
      EXPECT_EQ(timeMask.front()[0], rise[0]);
      EXPECT_EQ(timeMask.front()[2], rise[0]);
      EXPECT_EQ(timeMask.front()[1], timeMask.front()[3]);
      EXPECT_GT(timeMask.front()[1], rise[1]);
      // The ACP mask is a staircase on each side: each offset's own limit, joined by upright steps.
      std::vector<int> levels;
      for (const auto& at : acpMask) {
        // Accepts upright or level lines; a slanted one would mean that two limits were joined
        // directly.
        EXPECT_TRUE(at[0] == at[2] || at[1] == at[3]) << at[0] << "," << at[1] << " to " << at[2] << "," << at[3];
        // Collects the heights of the level pieces without repeats. Both sides use the same four
        // limits, so four heights remain from eight pieces; with three upright steps a side that
        // makes the seven lines each.
        if (at[1] == at[3] && std::find(levels.begin(), levels.end(), at[1]) == levels.end()) levels.push_back(at[1]);
      }
      EXPECT_EQ(levels.size(), 4u);
    }
    const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
    const auto has = [&texts](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    // The texts below are looked for on the page only; for an export the check ends with the mask
    // lines.
    if (exporting) continue;
    EXPECT_TRUE(has("Open Loop Time Response Graphic (Part1)"));
    EXPECT_TRUE(has("RF Channel 283,  Traffic Channel 8, Traffic Level -14.0dB, Pilot Channel 0, Step -60 dBm to -40 dBm"));
    EXPECT_TRUE(has("ACP Graphic"));
    // The ACP caption names the channel power and each offset's own value.
    EXPECT_TRUE(has("Reference Power: 12.3 dBm, ACP1: 0.9 kHz, ACP2: 2.0 kHz, ACP3: 2.5 kHz, ACP4: 3.1 kHz"));
    // Once ACP ran, its graph shows a labelled bar for each of the nine values.
    std::vector<std::string> bars;
    for (const std::string& t : texts)
      if (t.find("ACP") == 0 || t.find("-ACP") == 0 || t == "Channel") bars.push_back(t);
    // The title begins with "ACP" too, so it passes the same filter and stands first in the list.
    EXPECT_EQ(bars, (std::vector<std::string>{"ACP Graphic", "-ACP4", "-ACP3", "-ACP2", "-ACP1", "Channel", "ACP1",
                                              "ACP2", "ACP3", "ACP4"}));
    // Counts over all parts at once. The nine can only be the ACP bars, since the code domain
    // measurement is still marked as not performed and draws none.
    EXPECT_EQ(std::count_if(canvas.surface.Calls().begin(), canvas.surface.Calls().end(),
                            [](const std::string& call) { return call.rfind("fill ", 0) == 0; }),
              9);
    // The code domain graph shows its bars only once the measurement ran.
    const auto cdpLines = [&](uint8_t executed) {
      // Works on copies of the block and a fresh canvas, so the two calls differ in this state
      // byte alone and leave `meas` unchanged.
      M cdp = BlockAs<M>(meas);
      cdp.CdpExecuted = executed;
      std::vector<uint8_t> block = meas;
      std::memcpy(block.data(), &cdp, sizeof cdp);
      RecordingCanvas page;
      Item().Item()->DisplayGraphic(&page.link, params.data(), block.data(), 5);
      return std::count_if(page.surface.Calls().begin(), page.surface.Calls().end(),
                           [](const std::string& call) { return call.rfind("line ", 0) == 0; });
    };
    // The grid is the same in both drawings, so the additional lines come with the bars.
    EXPECT_GT(cdpLines(1), cdpLines(0));
    // The I signal's graph comes first, the Q signal's second.
    const auto at = [&texts](const std::string& t) { return std::find(texts.begin(), texts.end(), t) - texts.begin(); };
    EXPECT_LT(at("I Signal, Result Order: Hadamard, Spreading Factor: 32"),
              at("Q Signal, Result Order: Hadamard, Spreading Factor: 32"));
    // The order check above would also hold if the Q caption were absent, because a failed search
    // gives the end position. This line makes sure that it is there.
    EXPECT_TRUE(has("Q Signal, Result Order: Hadamard, Spreading Factor: 32"));
  }
}

// ---------------------------------------------------------------- dialogs

std::vector<uint8_t> ConfigureWith(std::vector<uint8_t> params,
                                   const std::vector<kav::ScriptedDialogHost::DialogScript>& scripts) {
  // Takes and returns the block by value, so the caller's defaults stay as they are and the result
  // shows what the dialog changed.
  ScopedDialogs host;
  // One script is used for each dialog opened, in this order: the configuration first, then a
  // limits dialog that it opens.
  for (const auto& s : scripts) host->QueueDialog(s);
  Item().Item()->ConfigureTest(params.data());
  return params;
}

TEST(C2kSuite, DialogKeepsDependentBoxesAndDropsTheSpareBit) {
  // Covers the clicks as well as the clean-up on OK: bits that the block already holds without
  // their measurement are dropped even when no box is touched. The default 0x1E9FF becomes
  // 0x1E97F.
  const struct {
    const char* name;
    uint32_t before;
    std::vector<int> clicks;  // boxes clicked, in order
    uint32_t after;
  } cases[] = {
      {"OK drops 0x80", kDefaultTests, {}, kDefaultTests & ~kNoTest},
      {"clearing CDP clears its graphs", kCdp | kCdpCurves, {9009}, 0},
      {"setting CDP again leaves its graphs clear", kCdp | kCdpCurves, {9009, 9009}, kCdp},
      {"a graph without its measurement is dropped", kAcpGraph | kTimeResponseCurves, {}, 0},
      {"time response curves follow their box", kTimeResponse, {9017, 9016}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool graphEnabled = true;
    const auto params = ConfigureWith(BytesOf(Params(c.before)), {[&](kav::dlg::DialogSession& s) {
                                    // Turns each box over from its present state, so naming a box
                                    // twice clears it and sets it again.
                                    for (int id : c.clicks) s.SetCheck(id, !s.GetCheck(id));
                                    // Read before OK is clicked, while the dialog is still open.
                                    graphEnabled = s.IsEnabled(9026);
                                    s.Click(kav::IDOK);
                                    return s.Result();
                                  }});
    EXPECT_EQ(BlockAs<P>(params).SelectedTests, c.after);
    // The box of the code domain graphs can be used exactly while its measurement is ticked.
    EXPECT_EQ(graphEnabled, (c.after & kCdp) != 0);
  }
}

// A confirmed limits dialog reaches the block only with the configuration's OK; AWGN's level follows its box.
TEST(C2kSuite, LimitsReachTheBlockOnlyWithTheConfigurationsOk) {
  // The limits dialog is confirmed in each row; only the end of the outer dialog differs. With
  // Cancel the stored value must still be the default, 95 for the confidence level or 30 for the
  // maximum power.
  const struct {
    const char* name;
    int button;     // the limits button
    int id;         // the edit there
    std::string text;
    int end;        // how the configuration ends
    const char* key;
    std::string stored;
  } cases[] = {
      {"limits 1, then OK", 4, 9041, "90", kav::IDOK, "Confidence Level", "90.000000"},
      {"limits 1, then Cancel", 4, 9041, "90", kav::IDCANCEL, "Confidence Level", "95.000000"},
      {"limits 2, then OK", 3, 9045, "28.5", kav::IDOK, "Maximum Power Upper Limit", "28.500000"},
      {"limits 2, then Cancel", 3, 9045, "28.5", kav::IDCANCEL, "Maximum Power Upper Limit", "30.000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Start with the opposite of what is expected, so the checks fail if the script never ran.
    bool awgnBefore = true, awgnAfter = false;
    const auto params = ConfigureWith(
        Item().DefaultParams(),
        {[&](kav::dlg::DialogSession& s) {
           awgnBefore = s.IsEnabled(7013);
           s.SetCheck(25000, true);
           awgnAfter = s.IsEnabled(7013);
           // Opens the limits dialog, which runs through the second script and closes before the
           // next line ends the outer one.
           s.Click(c.button);
           s.Click(c.end);
           return s.Result();
         },
         [&](kav::dlg::DialogSession& s) {
           s.SetText(c.id, c.text);
           s.Click(kav::IDOK);
           return s.Result();
         }});
    EXPECT_FALSE(awgnBefore);
    EXPECT_TRUE(awgnAfter);
    // Reads the result through its key, so the test also covers the way from the dialog to the
    // stored text.
    EXPECT_EQ(SavedParams(Item(), params)[c.key], c.stored);
  }
}

// The range checks of the limits dialog: confidence 85 to 100, ACP limits -80 to 0.
TEST(C2kSuite, LimitsDialogRefusesValuesOutOfRange) {
  // Tries values at the edges and just beyond them, and a text that is no number. The edges
  // themselves are accepted.
  const struct {
    int id;
    std::string text;
    bool accepted;
  } cases[] = {{9041, "85", true}, {9041, "84.9", false}, {9041, "100.1", false},
               {9045, "-80", true}, {9045, "0.5", false},  {9048, "abc", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
    bool ended = false;
    ConfigureWith(Item().DefaultParams(), {[&](kav::dlg::DialogSession& s) {
                                         s.Click(4);
                                         // The outer dialog is cancelled because only the
                                         // behaviour of the inner one matters here.
                                         s.Click(kav::IDCANCEL);
                                         return s.Result();
                                       },
                                       [&](kav::dlg::DialogSession& s) {
                                         s.SetText(c.id, c.text);
                                         s.Click(kav::IDOK);
                                         // A refused value keeps the dialog open after OK, so
                                         // whether it ended tells whether the value was accepted.
                                         ended = s.Ended();
                                         // Closes a dialog that refused its value; otherwise the
                                         // script would return with it still open.
                                         if (!ended) s.Cancel();
                                         return s.Result();
                                       }});
    EXPECT_EQ(ended, c.accepted);
  }
}

}  // namespace
