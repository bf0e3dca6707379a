// "GSM Multi Slot Test" through the item harness: blocks and keys, the group check, both call paths, slot results, traces, demo, report, graph, dialog.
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

#include "../common/GsmMeasTest.h"
#include "GsmMultiSlotBlocks.h"

namespace {

using namespace kav::test;
using multislot::MultiSlotMeas;
using multislot::MultiSlotParams;


// Starts from the item's own defaults, so the fields not set here (100 bursts, guard level 3.0,
// measured slot 3) reach the tester commands that Measure() expects. The count is taken unchecked,
// which lets tests pass 0 or 5. The two attenuations differ from each other and from the default
// 0, so a swap of input and output shows up in the loss commands.
MultiSlotParams Params(uint32_t slots = 2, bool graphics = false) {
  MultiSlotParams p = DefaultsAs<MultiSlotParams>(Item());
  p.NumberOfSlots = slots;
  p.GraphicsSelected = graphics;
  p.AttenuationIn = 1.5;
  p.AttenuationOut = 2.5;
  return p;
}

// The trace behind the fixed part.
std::vector<double> TraceOf(const std::vector<uint8_t>& meas, size_t n) {
  std::vector<double> values(n);
  // A block too short for n values is not read at all; the caller then gets n zeros. The copy goes
  // byte by byte because the block is a plain byte vector.
  if (meas.size() >= multislot::kTraceAt + n * sizeof(double))
    std::memcpy(values.data(), meas.data() + multislot::kTraceAt, n * sizeof(double));
  return values;
}

// ---------------------------------------------------------------- blocks and keys

TEST(GsmMultiSlot, DefaultsAndParameterKeysInOrder) {
  EXPECT_EQ(Item().Name(), "GSM Multi Slot Test");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 128);
  std::vector<uint8_t> p = Item().DefaultParams();
  const StoredValues stored = SavedParams(Item(), p);
  // The keys have an order of their own, which is not the struct's: Attenuation_In is stored
  // before Attenuation_Out although the block holds them the other way round (offsets 72 and 64).
  // The tags therefore have to be compared as a whole list.
  EXPECT_EQ(stored.tags, (std::vector<std::string>{
                             "Average_Power_Selected", "Graphics_Selected", "Peak_Power_Selected",
                             "Power_Template_Selected", "Timing_Error_Selected", "Number_of_Bursts", "Description",
                             "Guard_Level", "Attenuation_In", "Attenuation_Out", "Power_Lower_Limit",
                             "Power_Upper_Limit", "Number_of_Slots", "Timing_Error_Upper_Limit", "Meas_Slot",
                             "Connector", "Packet_Data_Active", "TCH"}));
  EXPECT_EQ(stored.values, (std::vector<std::string>{"1", "0", "1", "1", "1", "100", "Enter your description here",
                                                     "3.000000", "0.000000", "0.000000", "31.000000", "35.000000",
                                                     "2", "2.000000", "3", "0", "0", "0"}));
  // The preset description text does not count as a description: a fresh block is expected to
  // answer null.
  EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);
  // The run's state stays through the defaults.
  MultiSlotParams q = BlockAs<MultiSlotParams>(p);
  // All three run-state values differ from the stored defaults, which are 0, so a LoadDefaults
  // that wrote the whole block would be noticed.
  q.Connector = 1;
  q.PacketDataActive = 1;
  q.Tch = 62;
  std::vector<uint8_t> bytes = BytesOf(q);
  Item().Item()->LoadDefaults(bytes.data());
  EXPECT_EQ(BlockAs<MultiSlotParams>(bytes).Connector, 1);
  EXPECT_EQ(BlockAs<MultiSlotParams>(bytes).PacketDataActive, 1);
  EXPECT_EQ(BlockAs<MultiSlotParams>(bytes).Tch, 62u);
}

// The block grows by the trace of the slot count; a count outside 1 to 4 has none.
TEST(GsmMultiSlot, MeasurementBlockAndKeysPerSelection) {
  // Sizes are 360 + 8 * (113 + 625 * slots): one slot gives 738 values and 360 + 5904 = 6264
  // bytes, four give 2613 values and 21264 bytes. The last two rows ask for a trace with an
  // impossible count and must fall back to the fixed 360 bytes.
  const struct {
    bool graphics;
    uint32_t slots;
    int size;
    const char* traceKey;
  } cases[] = {
      {false, 2, 360, nullptr},
      {true, 1, 6264, "Power_Graph_1_Slot"},
      {true, 2, 11264, "Power_Graph_2_Slots"},
      {true, 3, 16264, "Power_Graph_3_Slots"},
      {true, 4, 21264, "Power_Graph_4_Slots"},
      {true, 0, 360, nullptr},
      {true, 5, 360, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.graphics << " " << c.slots);
    std::vector<uint8_t> params = BytesOf(Params(c.slots, c.graphics));
    EXPECT_EQ(Item().Item()->GetMeasDataSize(params.data()), c.size);
    const StoredValues stored = SavedMeas(Item(), params, std::vector<uint8_t>(static_cast<size_t>(c.size), 0));
    // Each of the four slots stores twelve keys, whatever the slot count, so 48 keys plus
    // Power_Graph_Executed make 49; a trace adds one more. Index 6 follows the three average and
    // three peak keys, and index 47 is the last key of slot 4.
    ASSERT_EQ(stored.tags.size(), c.traceKey != nullptr ? 50u : 49u);
    EXPECT_EQ(stored.tags[0], "Average_Burst_Power_1");
    EXPECT_EQ(stored.tags[6], "Template_1");
    EXPECT_EQ(stored.tags[47], "Timing_Error_4_Executed");
    if (c.traceKey != nullptr) {
      // The trace key comes before Power_Graph_Executed, although in the block the flag (offset
      // 356) lies before the trace (offset 360).
      EXPECT_EQ(stored.tags[48], c.traceKey);
    }
    EXPECT_EQ(stored.tags.back(), "Power_Graph_Executed");
  }
}

TEST(GsmMultiSlot, MeasurementBlockSurvivesTheKeyList) {
  std::vector<uint8_t> params = BytesOf(Params(1, true));
  std::vector<uint8_t> meas(6264, 0);
  // Zero-initialised because the whole block is compared byte for byte at the end, reserved bytes
  // and GraphRef included.
  MultiSlotMeas m{};
  m.Slot[0].AvgBurstPower = 33.25;
  m.Slot[0].AvgBurstPowerPassed = 1;
  m.Slot[0].AvgBurstPowerExecuted = 0xFF;
  // Slot 4 is filled although the parameters measure one slot: the key list covers all four slots,
  // and a loop that stopped at the slot count would lose these values.
  std::strcpy(m.Slot[3].TemplateResult, "NMAT");
  m.Slot[3].TimingError = -1.5;
  m.GraphExecuted = 1;
  std::memcpy(meas.data(), &m, sizeof m);
  for (size_t i = 0; i < 738; ++i) {
    // Multiples of one half are exact both in binary and in short decimal text, so a trip through
    // the stored keys can return the same bits. Each point has its own value, so a shifted or
    // repeated point shows.
    const double v = -0.5 * static_cast<double>(i);
    std::memcpy(meas.data() + multislot::kTraceAt + i * sizeof v, &v, sizeof v);
  }
  SubModuleLink link;
  Item().Item()->SaveMeasdata(&link, params.data(), meas.data());
  link.ParamDefaults = true;
  // Starts as zeros, so each non-zero byte that matches at the end was brought back by the load.
  std::vector<uint8_t> back(meas.size(), 0);
  Item().Item()->LoadMeasdata(&link, params.data(), back.data());
  EXPECT_EQ(back, meas);
}

TEST(GsmMultiSlot, CommonSettingsTakeOnlyTheAttenuations) {
  // Flag bit 1 alone decides: flags 1 and 3 replace 1.5 by the block's 4.5, flag 2 leaves 1.5. The
  // block's third value is 1, and Connector has to stay 0 under all three flags.
  const struct {
    uint32_t flags;
    double in;
  } cases[] = {{1, 4.5}, {2, 1.5}, {3, 4.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    MultiSlotParams p = Params();
    CommonSettingsBlock block{4.5, 5.5, 1, static_cast<int32_t>(c.flags)};
    Item().Item()->CommonSettings(&p, &block);
    EXPECT_EQ(p.AttenuationIn, c.in);
    EXPECT_EQ(p.Connector, 0);
  }
}

// ---------------------------------------------------------------- steps

using SlotRun = MeasRun<MultiSlotParams, MultiSlotMeas>;

// The shared group-check table expects the call-state query to stop on "SYNC"; this item asks for a
// packet-data state then, so its own table checks the refusals.
TEST(GsmMultiSlot, RunsOnlyOnAGsmSignallingGroup) {
  // Each row pairs the installed group addresses with the group that is current. The run may go on
  // only when the current group is an installed signalling group. In the last row nothing is
  // installed and the current group is -1 as well, so an equality test between a missing address
  // and the current group would not be enough.
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> table;
    int current;
  } cases[] = {
      {"no call set up before (0)", {{SecAddrGSM900Sig, kGsm900}}, 0},
      {"foreign group (WCDMA signalling)", {{SecAddrGSM900Sig, kGsm900}, {SecAddrWCDMASig, 7}}, 7},
      {"GSM900 without signalling", {{SecAddrGSM900NSig, 4}}, 4},
      {"address -1 while no group is installed", {}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SlotRun r(Params(), c.table, c.current);
    // The empty script means that the refusal has to come before anything is sent to the tester.
    r.h.Expect({});
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.h.Steps()[1].stepResult, StepToTestEnd);
    ASSERT_EQ(r.h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(r.h.Dialogs().Log()[0].text, "This testitem does not support the current instrument state !");
    // A refused run still goes through the test end, exactly once.
    EXPECT_EQ(r.end.runs, 1);
  }
}

// Loss, measurement set-up and fetch on the connector the run holds.
std::vector<Exchange> Measure(int port, uint32_t slots, const std::string& results) {
  // The port is the stored Connector plus one and appears only in the two loss commands. The other
  // numbers in the list come from Params() and the defaults: losses 1.5 and 2.5, measured slot 3,
  // 100 bursts, guard level 3.0. A test that changes one of these has to replace the matching
  // exchange, and the loss commands must stay at index 0 and 1 for that.
  const std::string n = std::to_string(port);
  return {Tester("3;SENS:CORR:LOSS:INP" + n + " 1.5"),
          Tester("3;SENS:CORR:LOSS:OUTP" + n + " 2.5"),
          Tester("3;CONF:MSS:MCON:MESL 3"),
          Tester("3;CONF:POW:MSL:CONT:REP SING,NONE,NONE"),
          Tester("3;CONF:POW:MSL:CONT ARR,100"),
          Tester("3;CONF:POW:MSL:SCO " + std::to_string(slots)),
          Tester("3;CONF:POW:MSL:MVI ANY,ANY,ANY,ANY"),
          Tester("3;CONF:POW:MSL:FILT G500"),
          Tester("3;CONF:POW:MSL:LIM:LINE:GLEV 3.0"),
          Tester("3;INIT:POW:MSL"),
          Tester("3;FETC:POW:MSL?", results)};
}
// Six parts per slot for four slots: average, peak, timing error, template word of each.
struct Slot {
  std::string average, peak, timing, word;
};
// Builds the tester's answer with a "0" part in front of the average and of the peak, but none
// before the timing error and the word. The first slot of kGood becomes "0,33.0,0,34.0,0.5,MATC",
// which is six parts; an empty value still counts as a part because its commas stay.
std::string Results(const std::vector<Slot>& slots) {
  std::string a;
  for (const Slot& s : slots) {
    if (!a.empty()) a += ',';
    a += "0," + s.average + ",0," + s.peak + "," + s.timing + "," + s.word;
  }
  return a;
}
// Only the first two slots hold readings, all inside the default limits (31 to 35 dBm, 2 bit
// periods). The other two are invalid, so a run of one or two slots that looked too far would
// store or count something wrong.
const std::string kGood = Results({{"33.0", "34.0", "0.5", "MATC"},
                                   {"32.0", "33.0", "-0.5", "MATC"},
                                   {"NAN", "NAN", "NAN", "INV"},
                                   {"NAN", "NAN", "NAN", "INV"}});

// A circuit-switched call passes over the packet-data check and the input query (the run's connector
// stays); any other state must be a packet-data test mode.
TEST(GsmMultiSlot, BothCallPaths) {
  // The start values are chosen against the expected ones. The circuit-switched rows begin with
  // connector 1 and 0 and must end on ports 2 and 1 without an input query. The packet-data rows
  // begin on the opposite connector from the tester's answer, so only the answer can explain the
  // port.
  const struct {
    const char* name;
    int32_t connector;  // in the block before the run
    uint8_t packetBefore;
    std::vector<Exchange> state;
    const char *service, *channelQuery, *channel;
    int port;
    uint8_t packet;
    // The channel answer is cut to a whole number, so "62.7" becomes 62, and an answer without a
    // number, "NAN", becomes 0.
    uint32_t tch;
  } cases[] = {
      {"circuit-switched, connector 1 kept", 1, 0, {Tester("3;SENS:SIGN:STAT?", "CEST")}, "CSW",
       "3;PROC:SIGN:CHAN?", "62.7", 2, 0, 62},
      {"CED, connector 0 kept; a packet flag of an earlier pass is cleared", 0, 1,
       {Tester("3;SENS:SIGN:STAT?", "CED")}, "CSW", "3;PROC:SIGN:CHAN?", "1", 1, 0, 1},
      {"packet data on RF2", 0, 0,
       {Tester("3;SENS:SIGN:STAT?", "SYNC"), Tester("3;SENS:SIGN:PDAT:STAT?", "TEST"), Tester("3;INP:STAT?", "RF2")},
       "PSW", "3;PROCedure:SIGN:PDAT:MSL:CHAN?", "975", 2, 1, 975},
      {"packet data TED on RF1", 1, 0,
       {Tester("3;SENS:SIGN:STAT?", "ATT"), Tester("3;SENS:SIGN:PDAT:STAT?", "TED"), Tester("3;INP:STAT?", "RF1")},
       "PSW", "3;PROCedure:SIGN:PDAT:MSL:CHAN?", "NAN", 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MultiSlotParams p = Params();
    p.Connector = c.connector;
    p.PacketDataActive = c.packetBefore;
    SlotRun r(p);
    // The order is part of the check: call state first, then the service, then the channel query
    // that belongs to that service, and only then the losses and the measurement.
    r.h.Expect(c.state + std::vector<Exchange>{Tester("3;NETW:MSER?", c.service), Tester(c.channelQuery, c.channel)} +
               Measure(c.port, 2, kGood));
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.P().PacketDataActive, c.packet);
    EXPECT_EQ(r.P().Tch, c.tch);
    EXPECT_EQ(r.P().Connector, c.port - 1);
    // Step 9 is the last step of a complete run; the demo test lists them as 0 to 9.
    EXPECT_EQ(StepNumbers(r.h, r.item).back(), 9);
    EXPECT_TRUE(r.h.Dialogs().Log().empty());
  }
}

TEST(GsmMultiSlot, StopsWithoutAPacketDataTestMode) {
  SlotRun r(Params());
  // The word is compared with its case: "test" is refused where "TEST" is accepted in
  // BothCallPaths. The script ends here, so no service query may follow the refusal.
  r.h.Expect({Tester("3;SENS:SIGN:STAT?", "SYNC"), Tester("3;SENS:SIGN:PDAT:STAT?", "test")});
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  ASSERT_EQ(r.h.Dialogs().Log().size(), 1u);
  EXPECT_EQ(r.h.Dialogs().Log()[0].text, "The Dorn must be in call state to perform this testitem !");
  EXPECT_EQ(LastStepOf(r.h, "GSM Multi Slot Test").stepResult, StepToTestEnd);
}

// The shortest way to a measurement. This path sends no input query and keeps the connector of the
// block, which is 0 in Params(), so its users go on with Measure(1, ...).
std::vector<Exchange> CircuitCall() {
  return {Tester("3;SENS:SIGN:STAT?", "CEST"), Tester("3;NETW:MSER?", "CSW"), Tester("3;PROC:SIGN:CHAN?", "62")};
}

// Per slot: the powers inside [lower, upper] with both ends, the timing error inside ±limit, the word "MATC";
// only the measured slots are judged and counted, in the order average, peak, timing, template.
TEST(GsmMultiSlot, SlotResultsJudgedForTheMeasuredSlots) {
  // Four values are judged per slot, and the three counters add up to them unless a value is left
  // out. In the row with NAN and INV two slots give 8 values: 4 pass, 3 are invalid, and the INV
  // template is in no counter.
  const struct {
    const char* name;
    uint32_t slots;
    // The limit switches the timing judgement, not the report box: with 0 one slot gives 3 passes,
    // while with 2.0 and the box clear an error of 3.0 still counts as a failure.
    double timingLimit;
    bool timingSelected;
    std::vector<Slot> answer;
    int passed, failed, nan;
    // The first two bytes are read from slot 1, the last two from slot 2. In the rows that measure
    // one slot the slot 2 bytes are therefore expected to stay 0. A power that comes as text is
    // marked 1, not 0xFF: it is judged as 0 and fails, being below 31.
    uint8_t avg1, peak1, tmpl2, timing2;  // executed bytes
    bool avg1Passed, peak2Passed, tmpl1Passed, timing1Passed;
  } cases[] = {
      {"limits met at both ends", 2, 2.0, true,
       {{"31.0", "35.0", "2.0", "MATC"}, {"35.0", "31.0", "-2.0", "MATC"}, {"0", "0", "0", "X"}, {"0", "0", "0", "X"}},
       8, 0, 0, 1, 1, 1, 1, true, true, true, true},
      {"just past the edges fails", 2, 2.0, true,
       {{"30.99", "35.01", "2.01", "NMAT"}, {"35.01", "30.99", "-2.01", "MATC"}, {"0", "0", "0", "X"},
        {"0", "0", "0", "X"}},
       1, 7, 0, 1, 1, 1, 1, false, false, false, false},
      {"NAN and INV are invalid; INV counts nothing", 2, 2.0, true,
       {{"NAN", "33.0", "NAN", "MATC"}, {"33.0", "NAN", "0.0", "INV"}, {"0", "0", "0", "X"}, {"0", "0", "0", "X"}},
       4, 0, 3, 0xFF, 1, 0xFF, 1, false, false, true, false},
      // A text is no timing error: read as 0 it would pass, so it is invalid.
      {"timing error as text is invalid, not passed", 2, 2.0, true,
       {{"33.0", "33.0", "ERR", "MATC"}, {"33.0", "33.0", "0.0", "MATC"}, {"0", "0", "0", "X"}, {"0", "0", "0", "X"}},
       7, 0, 1, 1, 1, 1, 1, true, true, true, false},
      // The tester's "NAN" is invalid unjudged, also under a limit that 0 would fail.
      {"a NAN timing error stays invalid under any limit", 2, -1.0, true,
       {{"33.0", "33.0", "NAN", "MATC"}, {"33.0", "33.0", "NAN", "MATC"}, {"0", "0", "0", "X"}, {"0", "0", "0", "X"}},
       6, 0, 2, 1, 1, 1, 0xFF, true, true, true, false},
      {"timing limit 0 judges no timing error", 1, 0.0, true,
       {{"33.0", "33.0", "9.0", "MATC"}, {"0", "0", "0", "X"}, {"0", "0", "0", "X"}, {"0", "0", "0", "X"}},
       3, 0, 0, 1, 1, 0, 0, true, false, true, false},
      {"timing judged while its report box is clear", 1, 2.0, false,
       {{"33.0", "33.0", "3.0", "MATC"}, {"0", "0", "0", "X"}, {"0", "0", "0", "X"}, {"0", "0", "0", "X"}},
       3, 1, 0, 1, 1, 0, 0, true, false, true, false},
      // Values without a number: judged as they read (a text as 0, a code as its number, -1e999 as -inf), kept
      // and shown as none.
      {"texts and codes are no readings", 2, 2.0, true,
       {{"ERR", "9.91E37", "-1e999", "MATC"}, {"", "-9.9E37", "9.9E37", "MATC"}, {"0", "0", "0", "X"},
        {"0", "0", "0", "X"}},
       2, 6, 0, 1, 1, 1, 1, false, false, true, false},
      {"four slots", 4, 2.0, true,
       {{"33", "33", "0", "MATC"}, {"33", "33", "0", "MATC"}, {"33", "33", "0", "MATC"}, {"33", "33", "0", "MATC"}},
       16, 0, 0, 1, 1, 1, 1, true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MultiSlotParams p = Params(c.slots);
    p.TimingErrorUpperLimit = c.timingLimit;
    p.TimingErrorSelected = c.timingSelected;
    SlotRun r(p);
    // The answer carries four slots however many are measured, so the item has to stop at its own
    // slot count and not at the end of the answer.
    r.h.Expect(CircuitCall() + Measure(1, c.slots, Results(c.answer)));
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    const MultiSlotMeas m = r.M();
    EXPECT_EQ(r.h.Link().PassedCount, c.passed);
    EXPECT_EQ(r.h.Link().FailedCount, c.failed);
    EXPECT_EQ(r.h.Link().NanCount, c.nan);
    EXPECT_EQ(m.Slot[0].AvgBurstPowerExecuted, c.avg1);
    EXPECT_EQ(m.Slot[0].PeakBurstPowerExecuted, c.peak1);
    EXPECT_EQ(m.Slot[1].TemplateExecuted, c.tmpl2);
    EXPECT_EQ(m.Slot[1].TimingErrorExecuted, c.timing2);
    EXPECT_EQ(m.Slot[0].AvgBurstPowerPassed != 0, c.avg1Passed);
    EXPECT_EQ(m.Slot[1].PeakBurstPowerPassed != 0, c.peak2Passed);
    EXPECT_EQ(m.Slot[0].TemplatePassed != 0, c.tmpl1Passed);
    EXPECT_EQ(m.Slot[0].TimingErrorPassed != 0, c.timing1Passed);
    EXPECT_EQ(kav::FieldText(m.Slot[0].TemplateResult), c.answer[0].word);
    // Each slot keeps its own readings; a value the tester gave no number for is kept as none, never as the 0 or
    // the code it reads as.
    static const std::vector<std::string> kUnread = {"NAN", "ERR", "", "-1e999", "9.91E37", "9.9E37", "-9.9E37"};
    // Readings are kept whether or not they are judged: under timing limit 0 the 9.0 is still
    // stored.
    for (uint32_t i = 0; i < c.slots; ++i) {
      const Slot& a = c.answer[i];
      for (const auto& [text, kept] : {std::pair{a.average, m.Slot[i].AvgBurstPower},
                                       std::pair{a.peak, m.Slot[i].PeakBurstPower},
                                       std::pair{a.timing, m.Slot[i].TimingError}}) {
        // These texts must be sorted out before std::stod: it throws on "ERR", on an empty text
        // and on the out-of-range "-1e999", and for "NAN" it returns a value that equals nothing.
        if (std::find(kUnread.begin(), kUnread.end(), text) != kUnread.end()) {
          // The comparison with EXPECT_EQ works only because kNoNumber equals itself, which a
          // floating-point NaN would not.
          EXPECT_EQ(kept, kav::kNoNumber) << i << " " << text;
        } else {
          EXPECT_EQ(kept, std::stod(text)) << i << " " << text;
        }
      }
    }
    // The report shows each such value as none, never as a number.
    {
      std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
      RecordingCanvas canvas;
      Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 1);
      const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
      // Counts the cells that must read "NAN". This is not the run's NanCount: in the row with
      // texts and codes nothing is counted as invalid, yet all six numbers are shown as none. An
      // unread timing error counts only while its group is selected, since otherwise it has no
      // cell.
      long unread = 0;
      for (uint32_t i = 0; i < c.slots; ++i)
        unread += kav::IsNoNumber(m.Slot[i].AvgBurstPower) + kav::IsNoNumber(m.Slot[i].PeakBurstPower) +
                  (c.timingSelected && kav::IsNoNumber(m.Slot[i].TimingError)) +
                  (m.Slot[i].TemplateExecuted == kav::kExecutedInvalid);  // the template row shows "INV" as none
      EXPECT_EQ(std::count(texts.begin(), texts.end(), "NAN"), unread) << ::testing::PrintToString(texts);
      for (const std::string& t : texts) {
        EXPECT_EQ(t.find("99100"), std::string::npos) << t;
        // "-1e999" reads as minus infinity, which would be printed as "-inf".
        EXPECT_EQ(t.find("inf"), std::string::npos) << t;
      }
    }
    // Slots beyond the count are neither stored nor judged.
    for (uint32_t i = c.slots; i < 4; ++i) {
      EXPECT_EQ(m.Slot[i].AvgBurstPowerExecuted, 0) << i;
      EXPECT_EQ(m.Slot[i].TemplateResult[0], '\0') << i;
    }
    EXPECT_EQ(m.GraphRef, 0u);
  }
}

// The slot answer must carry six parts per measured slot; the trace 113 + 625 per slot.
TEST(GsmMultiSlot, ShortAnswersStopTheItem) {
  // The second row is one part short of twelve: a complete first slot and five parts of the next.
  // Steps 7 and 8 are where the slot answer and the trace are taken, so lastStep tells which of
  // the two stopped the run.
  const struct {
    const char* name;
    uint32_t slots;
    bool graphics;
    std::string results;
    int lastStep;
  } cases[] = {
      {"one slot, five parts", 1, false, "0,33,0,33,0", 7},
      {"two slots, eleven parts", 2, false, Results({{"33", "33", "0", "MATC"}}) + ",0,1,2,3,4", 7},
      {"no slot answer", 1, false, "", 7},
      {"trace one value short (1 slot: 737 of 738)", 1, true, kGood, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SlotRun r(Params(c.slots, c.graphics));
    std::vector<Exchange> script = CircuitCall() + Measure(1, c.slots, c.results);
    std::string trace;
    for (int i = 0; i < 737; ++i) trace += i == 0 ? "1" : ",1";
    // The trace is asked for only after the slot answer was accepted, and only with graphics
    // selected; in the other rows a trace query would not match the script.
    if (c.graphics) script.push_back(Tester("3;FETC:ARR:POW:MSL?", trace));
    r.h.Expect(script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    ASSERT_EQ(r.h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(r.h.Dialogs().Log()[0].text, kTooFew);
    EXPECT_EQ(LastStepOf(r.h, "GSM Multi Slot Test").stepNumber, c.lastStep);
    EXPECT_EQ(LastStepOf(r.h, "GSM Multi Slot Test").stepResult, StepToTestEnd);
    EXPECT_EQ(r.M().GraphExecuted, 0);
    // A short trace keeps the slot results.
    EXPECT_EQ(r.M().Slot[0].AvgBurstPowerExecuted, c.graphics ? 1 : 0);
  }
}

TEST(GsmMultiSlot, TracesOfEachSlotCount) {
  for (uint32_t slots = 1; slots <= 4; ++slots) {
    SCOPED_TRACE(slots);
    // The slot count alone fixes the length: 738, 1363, 1988 or 2613 values.
    const size_t n = multislot::TracePoints(slots);
    SlotRun r(Params(slots, true));
    std::string trace;
    // Two values more than needed are sent; they must be ignored and must not enlarge the block.
    // The values fall from 0 to -79 and start again, so a shift by one or two points changes what
    // is read back.
    for (size_t i = 0; i < n + 2; ++i) trace += kav::Format(i == 0 ? "%i" : ",%i", -static_cast<int>(i % 80));
    r.h.Expect(CircuitCall() + Measure(1, slots, kGood) + std::vector<Exchange>{Tester("3;FETC:ARR:POW:MSL?", trace)});
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.h.Meas(r.item).size(), multislot::kTraceAt + n * sizeof(double));
    EXPECT_EQ(r.M().GraphExecuted, 1);
    const std::vector<double> values = TraceOf(r.h.Meas(r.item), n);
    EXPECT_EQ(values[1], -1.0);
    // With one slot the last point is number 737, and 737 % 80 gives -17. Together with point 1
    // this ties down both ends of the trace.
    EXPECT_EQ(values[n - 1], -static_cast<double>((n - 1) % 80));
  }
}

// A trace point the tester gave no number for is kept as none and breaks the curve, never drawn at 0.
TEST(GsmMultiSlot, TracePointsWithoutANumberBreakTheCurve) {
  const size_t n = multislot::TracePoints(1);
  const char* const unread[] = {"NAN", "ERR", "9.91E37", "-1e999"};  // points 1 to 4
  size_t lines[2] = {0, 0};
  // The first run draws an unbroken curve and gives the line count to compare with; the second
  // differs only in points 1 to 4.
  for (int withUnread = 0; withUnread < 2; ++withUnread) {
    SCOPED_TRACE(withUnread);
    SlotRun r(Params(1, true));
    std::string trace;
    // Each point is -1.5 except the four unread ones in the second run, and the points on both
    // sides, 0 and 5, stay readable.
    for (size_t i = 0; i < n; ++i)
      trace += (i ? "," : "") + (withUnread && i >= 1 && i <= 4 ? std::string(unread[i - 1]) : "-1.5");
    r.h.Expect(CircuitCall() + Measure(1, 1, kGood) + std::vector<Exchange>{Tester("3;FETC:ARR:POW:MSL?", trace)});
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    const std::vector<double> values = TraceOf(r.h.Meas(r.item), n);
    for (size_t i = 1; i <= 4; ++i) EXPECT_EQ(values[i], withUnread ? kav::kNoNumber : -1.5) << i;
    EXPECT_EQ(values[5], -1.5);
    std::vector<uint8_t> params = r.h.Params(r.item), meas = r.h.Meas(r.item);
    RecordingCanvas canvas;
    Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 0);
    lines[withUnread] = LinesInPen(canvas.surface.Calls(), "800000");
  }
  // Points 1 to 4 take the five segments from point 0 to point 5 with them.
  EXPECT_EQ(lines[0], n - 1);
  // With 738 points the whole curve has 737 lines and the broken one 732.
  EXPECT_EQ(lines[1], n - 6);
}

TEST(GsmMultiSlot, LossesFromThePhoneTableAreLookedUpByTheCallsChannel) {
  SlotRun r(Params());
  // In this mode the losses of the block are not used: the run is expected to send 0.0 on both
  // paths in place of the 1.5 and 2.5 that Params() set.
  r.h.SetAttenuationMode(2);
  std::vector<Exchange> measure = Measure(1, 2, kGood);
  measure[0] = Tester("3;SENS:CORR:LOSS:INP1 0.0");
  measure[1] = Tester("3;SENS:CORR:LOSS:OUTP1 0.0");
  r.h.Expect(CircuitCall() + measure);
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  // The looked-up loss also replaces the value in the run's parameter block, not just the one sent
  // to the tester.
  EXPECT_EQ(r.P().AttenuationIn, 0.0);
  EXPECT_EQ(r.P().Tch, 62u);
}

// Demo: every step runs; each judged group passes once per measured slot.
TEST(GsmMultiSlot, DemoPassesEveryMeasuredSlot) {
  // Passes are measured slots times judged groups: 4 * 4 = 16, 2 * 4 = 8, and 3 * 3 = 9 where
  // limit 0 takes the timing error out. No exchanges are scripted, as a demo run makes up its own
  // values.
  const struct {
    uint32_t slots;
    bool graphics;
    double timingLimit;
    int passed;
  } cases[] = {{4, true, 2.0, 16}, {2, false, 2.0, 8}, {3, true, 0.0, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slots);
    MultiSlotParams p = Params(c.slots, c.graphics);
    p.TimingErrorUpperLimit = c.timingLimit;
    SlotRun r(p);
    r.h.SetDemo(true);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(StepNumbers(r.h, r.item), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(r.h.Link().PassedCount, c.passed);
    const MultiSlotMeas m = r.M();
    // The demo average has to lie within the default limits, or the pass count above could not be
    // reached.
    EXPECT_GE(m.Slot[0].AvgBurstPower, 31.0);
    EXPECT_LE(m.Slot[0].AvgBurstPower, 35.0);
    EXPECT_EQ(m.Slot[0].TimingErrorExecuted, c.timingLimit != 0.0 ? 1 : 0);
    EXPECT_EQ(m.GraphExecuted, c.graphics ? 1 : 0);
    if (!c.graphics) continue;
    const std::vector<double> trace = TraceOf(r.h.Meas(r.item), multislot::TracePoints(c.slots));
    EXPECT_TRUE(std::all_of(trace.begin(), trace.end(), [](double v) { return v >= 0.0 && v <= 1.0; }));
  }
}

// ---------------------------------------------------------------- report and graph

TEST(GsmMultiSlot, ReportRowsPerSlotAndGroup) {
  // The slot labels follow the slot index and not their sign: the first slot is 0, the second -1,
  // then +1 and +2. With an impossible count of 5 the rows vanish but the closing rule is still
  // drawn; only with no group selected is the rule dropped too.
  const struct {
    const char* name;
    uint32_t slots;
    bool average, peak, tmpl, timing;
    std::vector<std::string> names;
    std::vector<std::string> conditions;
    bool rule;
  } cases[] = {
      {"three slots, all groups", 3, true, true, true, true,
       {"Average Power:", "Peak Burst Power:", "Power Time Template:", "Timing Error:"},
       {"Slot 0 , 100 Bursts", "Slot -1 , 100 Bursts", "Slot +1 , 100 Bursts"}, true},
      {"four slots, template only", 4, false, false, true, false, {"Power Time Template:"},
       {"Slot 0 , 100 Bursts", "Slot -1 , 100 Bursts", "Slot +1 , 100 Bursts", "Slot +2 , 100 Bursts"}, true},
      {"no slot count of the tester: no rows, the rule stays", 5, true, false, false, false, {}, {}, true},
      {"nothing selected", 2, false, false, false, false, {}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MultiSlotParams p = Params(c.slots);
    p.AveragePowerSelected = c.average;
    p.PeakPowerSelected = c.peak;
    p.PowerTemplateSelected = c.tmpl;
    p.TimingErrorSelected = c.timing;
    MultiSlotMeas m{};
    // All four slots are filled, even where three are reported, so a missing fourth row comes from
    // the slot count and not from an empty slot.
    for (auto& s : m.Slot) {
      s.AvgBurstPower = 33.0;
      s.AvgBurstPowerExecuted = 1;
      s.TemplateExecuted = 1;
      s.TemplatePassed = 1;
    }
    std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
    RecordingCanvas canvas;
    EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
    EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 1));
    std::vector<std::string> texts;
    for (const auto& t : ReportTexts(canvas.surface.Calls()))
      if (!t.empty()) texts.push_back(t);
    ASSERT_FALSE(texts.empty());
    // The head line shows the stored count as it is, including 5.
    EXPECT_EQ(texts[0], kav::Format("Number of Slots: %i, Guard Level (dB): 3.0", static_cast<int>(c.slots)));
    std::vector<std::string> names, conditions;
    for (const auto& t : texts) {
      // Only neighbouring repeats are merged. Rows sorted by group give each name once; rows
      // sorted by slot would bring "Average Power:" back after the others and make the list longer
      // than expected.
      if (std::find(c.names.begin(), c.names.end(), t) != c.names.end() &&
          (names.empty() || names.back() != t))
        names.push_back(t);
      // Each slot label is taken at its first appearance, so the order is that of the first group
      // drawn.
      if (t.rfind("Slot ", 0) == 0 && std::find(conditions.begin(), conditions.end(), t) == conditions.end())
        conditions.push_back(t);
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(conditions, c.conditions);
    // A template row shows no value or unit, only its verdict.
    if (c.tmpl && !c.average) {
      // The block does hold 33.0 as average power, so the text would appear if the template row
      // took over the value of an unselected group.
      EXPECT_EQ(std::count(texts.begin(), texts.end(), "33.00 dBm"), 0);
    }
    const auto lines = ReportLines(canvas.surface.Calls());
    // The rule is the part's last drawing.
    const bool ruled = !lines.empty() && lines.back().rfind("line ", 0) == 0;
    EXPECT_EQ(ruled, c.rule);
  }
}

TEST(GsmMultiSlot, GraphAxesPerSlotCount) {
  const struct {
    uint32_t slots;
    bool graphics;
  } cases[] = {{1, true}, {2, true}, {3, true}, {4, true}, {2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slots);
    std::vector<uint8_t> params = BytesOf(Params(c.slots, c.graphics));
    // Sized by the item itself, so the trace behind the fixed part is there to be read. All bytes
    // are 0, GraphExecuted too, and the axes are still expected: the selection decides about them,
    // not the flag.
    std::vector<uint8_t> meas(static_cast<size_t>(Item().Item()->GetMeasDataSize(params.data())), 0);
    RecordingCanvas canvas;
    EXPECT_TRUE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 0));
    const auto texts = ReportTexts(canvas.surface.Calls());
    if (!c.graphics) {
      // Without graphics the call still reports success but draws nothing at all.
      EXPECT_TRUE(canvas.surface.Calls().empty());
      continue;
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Power Graphic"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        kav::Format("Guard Level (dB): 3.0, Number of Slots: %i", static_cast<int>(c.slots))),
              texts.end());
    // Both axis labels are the same for each slot count.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "-80.0 dB"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "-18"), texts.end());
  }
}

// ---------------------------------------------------------------- dialog

// A description longer than its field is stored cut to it, not refused.
TEST(GsmMultiSlot, DialogCutsALongDescription) {
  // The shared check is told where the field lies, offset 12 and 40 bytes, so it follows the
  // struct if the layout moves.
  ExpectLongDescriptionsStoredCut(Item().DefaultParams(), offsetof(MultiSlotParams, Description), sizeof(MultiSlotParams{}.Description));
}

TEST(GsmMultiSlot, DialogOffersOneToFourSlotsAndCancelLeavesEveryByte) {
  const struct {
    const char* slots;
    bool accepted;
  } cases[] = {{"1", true}, {"4", true}, {"0", false}, {"5", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slots);
    ScopedDialogs host;
    std::vector<uint8_t> block = BytesOf(Params());
    // The handler is only queued here; it runs inside ConfigureTest below, and works on the
    // dialog's fields rather than on the block.
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.GetText(9004), "2");
      EXPECT_EQ(s.GetText(9003), "100");
      EXPECT_TRUE(s.GetCheck(9009));
      EXPECT_FALSE(s.GetCheck(9010));
      s.SetText(9004, c.slots);
      s.SetCheck(9010, true);
      // 39 characters are the longest text that leaves room for the end mark in the 40-byte field.
      s.SetText(9019, std::string(39, 'm'));
      s.Click(kav::IDOK);
      // A refused count keeps the dialog open after OK, so it has to be ended by Cancel.
      EXPECT_EQ(s.Ended(), c.accepted);
      if (!s.Ended()) s.Click(kav::IDCANCEL);
      return s.Result();
    });
    const std::vector<uint8_t> before = block;
    Item().Item()->ConfigureTest(block.data());
    if (!c.accepted) {
      // The graphics box and the description were changed before the refusal, so this also shows
      // that no valid edit slips into the block ahead of the count check.
      EXPECT_EQ(block, before);
      continue;
    }
    const MultiSlotParams q = BlockAs<MultiSlotParams>(block);
    EXPECT_EQ(q.NumberOfSlots, static_cast<uint32_t>(std::stoi(c.slots)));
    EXPECT_EQ(q.GraphicsSelected, 1);
    EXPECT_EQ(kav::FieldText(q.Description), std::string(39, 'm'));
  }
}

TEST(GsmMultiSlot, DialogAttenuationEditsFollowThePhoneTable) {
  ExpectAttenuationEditsFollowThePhoneTable(
      BytesOf(Params()),
      [](kav::dlg::DialogSession& s) {
        // The 2.5 of Params() is shown without trailing zeros and must come back unchanged through
        // OK.
        EXPECT_EQ(s.GetText(9021), "2.5");
        s.Click(kav::IDOK);
      },
      [](const std::vector<uint8_t>& block) { EXPECT_EQ(BlockAs<MultiSlotParams>(block).AttenuationOut, 2.5); });
}

TEST(GsmMultiSlot, TextsInBothLanguages) {
  const struct {
    int language;
    const char *caption, *slots, *cancel, *name;
  } cases[] = {
      {kav::LangEnglish, "MultiSlot test", "No. of Slots:", "Cancel", "Average Power:"},
      {kav::LangGerman, "Multislot", "Anz. Zeitschlitze:", "Abbrechen", "Durchschnittliche Leistung:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    // Held to the end of the loop body, since both the dialog and the report below are read in
    // this language.
    const ScopedLanguage language(c.language);
    std::vector<uint8_t> block = BytesOf(Params());
    LookAtDialog(block, [&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), c.caption);
      const std::vector<std::string> captions = ControlCaptions(s);
      EXPECT_TRUE(Contains(captions, c.slots));
      EXPECT_EQ(s.GetText(kav::IDCANCEL), c.cancel);
    });
    // Graphics are off in Params(), so 360 bytes are the whole block. They are all 0, and the row
    // name has to appear even though nothing was measured.
    EXPECT_TRUE(Contains(ReportTextsOfPart(block, std::vector<uint8_t>(360, 0), 1), c.name));
  }
}

}  // namespace
