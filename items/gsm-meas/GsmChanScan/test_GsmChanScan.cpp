// "GSM Channel Scan" through the item harness: blocks and keys, the group check, the scan loop, short answers, extremes, report, graph, dialog.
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

#include "../../gsm-call/common/GsmGroupCheckTest.h"
#include "../common/GsmMeasTest.h"
#include "GsmChanScanBlocks.h"

namespace {

using namespace kav::test;
using chanscan::ChanScanMeas;
using chanscan::ChanScanParams;

// The run refuses with this text. The dialog has two texts of its own for the same rule, one for a
// number outside 0 to 1023 and one for a start above the stop, so a change of wording here does
// not touch the dialog tests.
const char* const kBadChannels =
    "The channels of the scan must lie between 0 and 1023, the start channel not above the stop channel !";

ChanScanParams Defaults() { return DefaultsAs<ChanScanParams>(Item()); }

// Starts from the item's defaults and changes only the range, the selection and the losses, so PCL
// 5, timeslot 3, level -85.0, 10 bursts and meas slot 3 stay as PrepScript expects them. The two
// losses differ from each other and from the default 0, so swapped or unsent values show up in the
// exchange. CurrentChannel equals the start, as in a block nobody has run yet.
ChanScanParams Scan(uint32_t start, uint32_t stop, bool average = true, bool peak = false) {
  ChanScanParams p = Defaults();
  p.StartChannel = p.CurrentChannel = start;
  p.StopChannel = stop;
  p.AveragePowerSelected = average;
  p.PeakPowerSelected = peak;
  p.AttenuationIn = 1.5;
  p.AttenuationOut = 2.5;
  return p;
}

// The length comes from the item and depends on the range and the selection, so a block made for
// one set of parameters must not be used with another. Scan(1, 3, true, true) gives 20560 + 2 * 3
// * 8 = 20608 bytes, all zero.
std::vector<uint8_t> MeasFor(const ChanScanParams& p) {
  std::vector<uint8_t> params = BytesOf(p);
  return std::vector<uint8_t>(static_cast<size_t>(Item().Item()->GetMeasDataSize(params.data())), 0);
}

// The graph array that starts `at` bytes into the block.
std::vector<double> ArrayAt(const std::vector<uint8_t>& meas, size_t at, size_t n) {
  // Copied out with memcpy because the block is plain bytes and holds no double objects to point
  // at. Nothing checks the range here: the caller must keep at + n * 8 within the block.
  std::vector<double> values(n);
  std::memcpy(values.data(), meas.data() + at, n * sizeof(double));
  return values;
}

// ---------------------------------------------------------------- blocks and keys

TEST(GsmChanScan, DefaultsAndParameterKeysInOrder) {
  EXPECT_EQ(Item().Name(), "GSM Channel Scan");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 112);
  std::vector<uint8_t> p = Item().DefaultParams();
  const StoredValues stored = SavedParams(Item(), p);
  // The order is compared as well as the names. It follows the fields of the block, with
  // CurrentChannel stored under the key Channel_Count.
  const std::vector<std::string> tags = {
      "Average_Power_Selected", "Graphics_Selected", "Peak_Power_Selected", "Description", "Attenuation_In",
      "Attenuation_Out", "PCL", "Start_Channel", "Stop_Channel", "Channel_Count", "TCH_Level", "Time_Slot",
      "Number_of_Bursts", "Meas_Slot", "Connector", "Multi_Slot_Support_Active"};
  // Connector is stored as 2, the state before the tester has named its input, and the channel
  // count as 0, which is the start channel.
  const std::vector<std::string> values = {"1", "0", "0", "Enter your description here", "0.000000", "0.000000", "5",
                                           "0", "124", "0", "-85.000000", "3", "10", "3", "2", "0"};
  EXPECT_EQ(stored.tags, tags);
  EXPECT_EQ(stored.values, values);
  // The item hands out no description pointer, although the block has a Description field and
  // stores it under its own key.
  EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);
  // "Graphics Selected" is not the defaults' to set; the channel count starts at the start channel.
  std::vector<uint8_t> filled(112, 0x5A);
  // Loading over a block full of 0x5A tells written bytes from untouched ones, which a zeroed
  // block could not. So the "0" expected above for Graphics_Selected is not a value that
  // LoadDefaults writes.
  Item().Item()->LoadDefaults(filled.data());
  EXPECT_EQ(BlockAs<ChanScanParams>(filled).GraphicsSelected, 0x5A);
  EXPECT_EQ(BlockAs<ChanScanParams>(filled).CurrentChannel, 0u);
}

// The block grows by one array per selected measurement, as long as the scan; a block whose channels
// make no scan has no arrays. The arrays' keys stand between the per-channel arrays and the extremes.
TEST(GsmChanScan, MeasurementBlockSizesAndKeys) {
  // Each size is 20560 plus 8 bytes per channel and selected measurement: 0 to 124 with both gives
  // 20560 + 2 * 125 * 8 = 22560, one channel with the peak gives 20568. The two ranges that make
  // no scan stay at 20560 although both measurements are selected there.
  const struct {
    const char* name;
    uint32_t start, stop;
    bool average, peak;
    int size;
    std::vector<std::string> graphs;
  } cases[] = {
      {"both, 0 to 124", 0, 124, true, true, 22560, {"Average_Power_Graphic", "Peak_Power_Graphic"}},
      {"average only", 0, 124, true, false, 21560, {"Average_Power_Graphic"}},
      {"peak only, one channel", 7, 7, false, true, 20568, {"Peak_Power_Graphic"}},
      {"neither", 0, 124, false, false, 20560, {}},
      {"start above stop", 10, 9, true, true, 20560, {}},
      {"stop beyond 1023", 0, 1024, true, true, 20560, {}},
      {"0 to 1023", 0, 1023, true, true, 20560 + 2 * 1024 * 8, {"Average_Power_Graphic", "Peak_Power_Graphic"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChanScanParams p = Scan(c.start, c.stop, c.average, c.peak);
    std::vector<uint8_t> params = BytesOf(p);
    // This has to hold before the block is saved: MeasFor takes its length from the same call, and
    // saving reads the graph arrays behind the fixed part.
    ASSERT_EQ(Item().Item()->GetMeasDataSize(params.data()), c.size);
    const StoredValues stored = SavedMeas(Item(), params, MeasFor(p));
    std::vector<std::string> expected = {"BCCH",
                                         "Average_Power_Values",
                                         "Average_Power_Values_Passed",
                                         "Average_Power_Values_Executed",
                                         "Peak_Power_Values",
                                         "Peak_Power_Values_Passed",
                                         "Peak_Power_Values_Executed"};
    // The graph keys go in at the place where the struct keeps AverageGraphRef and PeakGraphRef.
    // An array that is not there has no key at all, rather than an empty one.
    expected.insert(expected.end(), c.graphs.begin(), c.graphs.end());
    for (const char* key : {"Maximum_Average_Power", "Maximum_Average_Power_at_Channel", "Minimum_Average_Power",
                            "Minimum_Average_Power_at_Channel", "Maximum_Peak_Power", "Maximum_Peak_Power_at_Channel",
                            "Minimum_Peak_Power", "Minimum_Peak_Power_at_Channel"})
      expected.push_back(key);
    EXPECT_EQ(stored.tags, expected);
  }
}

// The measurement block through the key list and back: every array, both graphs and each extreme with
// its own channel; the address slots stay 0.
TEST(GsmChanScan, MeasurementBlockSurvivesTheKeyList) {
  const ChanScanParams p = Scan(1, 3, true, true);
  std::vector<uint8_t> params = BytesOf(p);
  std::vector<uint8_t> meas = MeasFor(p);
  // This is a copy of the fixed part. Changes to it reach the block only through the memcpy below,
  // and the graph arrays are written separately behind it.
  auto m = BlockAs<ChanScanMeas>(meas);
  m.Bcch = 30;
  for (int c = 1; c <= 3; ++c) {
    // Every channel and both measurements get different values, so an element loaded into the
    // wrong channel or the wrong array makes the final comparison fail.
    m.AveragePower[c] = 30.0 + c / 10.0;
    m.PeakPower[c] = 31.0 + c / 10.0;
    m.AveragePowerPassed[c] = m.AveragePowerExecuted[c] = m.PeakPowerPassed[c] = m.PeakPowerExecuted[c] = 1;
  }
  m.MaxAveragePower = 30.3, m.MaxAveragePowerChannel = 3, m.MinAveragePower = 30.1, m.MinAveragePowerChannel = 1;
  m.MaxPeakPower = 31.3, m.MaxPeakPowerChannel = 3, m.MinPeakPower = 31.1, m.MinPeakPowerChannel = 1;
  std::memcpy(meas.data(), &m, sizeof m);
  const double average[3] = {30.1, 30.2, 30.3}, peak[3] = {31.1, 31.2, 31.3};
  // With three channels the average array takes bytes 20560 to 20583 and the peak array starts at
  // 20584, the same places TailOf works out for this range and selection.
  std::memcpy(meas.data() + 20560, average, sizeof average);
  std::memcpy(meas.data() + 20560 + sizeof average, peak, sizeof peak);

  SubModuleLink link;
  Item().Item()->SaveMeasdata(&link, params.data(), meas.data());
  // The lists are copied before ClearParams, because the link's own lists are then emptied and
  // filled again from these copies.
  const kav::StringList tags = link.ParamTags, values = link.ParamValues;
  link.ClearParams();
  for (size_t i = 0; i < tags.size(); ++i) link.AddParam(tags[i], values[i]);
  link.ParamDefaults = true;
  // Starting from zeros means that a key that is not read back leaves zeros where the original has
  // values. Bytes without a key, such as the reserved ones and the address slots, are 0 on both
  // sides and so compare equal.
  std::vector<uint8_t> back(meas.size(), 0);
  Item().Item()->LoadMeasdata(&link, params.data(), back.data());
  EXPECT_EQ(back, meas);
}

TEST(GsmChanScan, CommonSettingsTakeOnlyTheAttenuations) {
  // Bit 0 of the flags marks the attenuations as valid, bit 1 the connector. With flags 2 the
  // block's 4.5 and 5.5 must be ignored and Scan's 1.5 and 2.5 stay.
  const struct {
    const char* name;
    uint32_t flags;
    double in, out;
  } cases[] = {{"attenuations valid", 1, 4.5, 5.5}, {"only the connector valid", 2, 1.5, 2.5}, {"both", 3, 4.5, 5.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChanScanParams p = Scan(0, 124);
    // The cast is needed because brace initialisation does not accept a narrowing conversion from
    // a uint32_t that is not a constant.
    CommonSettingsBlock block{4.5, 5.5, 0, static_cast<int32_t>(c.flags)};
    Item().Item()->CommonSettings(&p, &block);
    EXPECT_EQ(p.AttenuationIn, c.in);
    EXPECT_EQ(p.AttenuationOut, c.out);
    // Connector keeps its default 2 even when the connector is marked valid. Its value comes from
    // the tester's answer to INP:STAT? during the run.
    EXPECT_EQ(p.Connector, 2);
  }
}

// ---------------------------------------------------------------- steps

TEST(GsmChanScan, RunsOnlyOnAGsmSignallingGroup) {
  // The query passed here is the first one of PrepScript, without the group prefix.
  ExpectRunsOnlyOnAGsmSignallingGroup(Item(), "SENS:SIGN:STAT?",
                                      "This testitem does not support the current instrument state !");
}

// A stored block whose scan would leave channels 0 to 1023 is refused before anything is sent.
TEST(GsmChanScan, RefusesABlockWhoseChannelsMakeNoScan) {
  // The second range ends just one past the last channel: 1024 would index one element behind the
  // arrays of 1024, whose last index is 1023.
  const struct {
    const char* name;
    uint32_t start, stop, current;
  } cases[] = {
      {"start above stop", 20, 10, 20},
      {"stop beyond 1023", 1000, 1024, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChanScanParams p = Scan(c.start, c.stop);
    p.CurrentChannel = c.current;
    StandIn call = GroupsStandIn("GSM Call Setup", {{SecAddrGSM900Sig, kGsm900}}, kGsm900);
    SequenceHarness h;
    h.Add(&call, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    // The script is empty, so the item has to refuse the block before its first query, even the
    // one for the call state.
    h.Expect({});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // Only step 0 ran, so the channels are checked there, ahead of every step that talks to the
    // tester.
    EXPECT_EQ(StepNumbers(h, item), std::vector<int>{0});
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    ASSERT_EQ(h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(h.Dialogs().Log()[0].text, kBadChannels);
  }
}

// The preparation on group 3: call state, slot mode, input, losses, then the queries of a single-slot call
// with their set commands where the tester differs, and the measurement set-up.
struct Prep {
  // These defaults describe a tester that already holds what Scan asks for, so PrepScript({})
  // contains queries but no set commands for level, timeslot and PCL. A case overrides only the
  // fields in which its tester differs.
  const char* smod = "SSL";
  const char* input = "RF1";
  const char* level = "-85.0";
  const char* slot = "3";
  const char* pcl = "5";
};
std::vector<Exchange> PrepScript(const Prep& r) {
  // Any answer other than "SSL" counts as a multislot call here, and the script then leaves out
  // the whole block of single-slot queries.
  const bool single = std::string(r.smod) == "SSL";
  // The input that the tester names picks the number for both loss commands. "RF2" therefore leads
  // to INP2 with 1.5 and OUTP2 with 2.5.
  const std::string port = std::string(r.input) == "RF1" ? "1" : "2";
  std::vector<Exchange> s = {Tester("3;SENS:SIGN:STAT?", "CED"), Tester("3;CONF:SIGN:SMOD?", r.smod),
                             Tester("3;INP:STAT?", r.input), Tester("3;SENS:CORR:LOSS:INP" + port + " 1.5"),
                             Tester("3;SENS:CORR:LOSS:OUTP" + port + " 2.5")};
  // Each query is followed by a set command only when the answer differs from Scan's value: a
  // level of "-85.1" adds LEV:UTIM -85.0, while "-85.0" adds nothing. The comparison is on text,
  // so a case must write an equal value in exactly this form.
  if (single) {
    s.push_back(Tester("3;PROC:BSS:TCH:LEV:UTIM?", r.level));
    if (std::string(r.level) != "-85.0") s.push_back(Tester("3;PROC:BSS:TCH:LEV:UTIM -85.0"));
    s.push_back(Tester("3;PROC:SIGN:TCH:TIM?", r.slot));
    if (std::string(r.slot) != "3") s.push_back(Tester("3;PROC:SIGN:TCH:TIM 3"));
    s.push_back(Tester("3;PROC:SIGN:MS:PCL?", r.pcl));
    if (std::string(r.pcl) != "5") s.push_back(Tester("3;PROC:SIGN:MS:PCL 5"));
    // The answer carries a fraction on purpose of the check on Bcch: the tests expect 30 from
    // "30.9", so the fraction is cut off and not rounded up to 31.
    s.push_back(Tester("3;CONF:BSS:CCH:CHAN?", "30.9"));
  }
  // These three commands go out for single-slot and multislot calls alike. The 3 and the 10 are
  // the default MeasSlot and NumberOfBursts, which Scan leaves alone.
  return s + std::vector<Exchange>{Tester("3;CONF:MCON:MSL:MESL 3"), Tester("3;CONF:POW:MPR:CONT:REP SING,NONE,NONE"),
                                   Tester("3;CONF:POW:MPR:CONT SCAL,10")};
}
std::vector<Exchange> ChannelScript(uint32_t channel, const std::string& answer) {
  // The order matters: *OPC? holds the item until the tester reports the channel change as
  // complete, and only then is the measurement started and fetched. Started earlier, it could
  // still measure the previous channel. The answer holds the average power first and the peak
  // power second.
  return {Tester(kav::Format("3;PROC:SIGN:CSW:TCH:CHAN %u;*OPC?", channel), "1"), Tester("3;INIT:POW:MPR"),
          Tester("3;FETC:POW:MPR?", answer)};
}

using ScanRun = MeasRun<ChanScanParams, ChanScanMeas>;

// The preparation: what the tester already holds is not set again; "RF2" moves the losses to input and
// output 2; a multislot call gets neither the queries nor the sets of steps 4 to 10 and keeps BCCH 0.
TEST(GsmChanScan, PreparesOnlyWhatTheTesterDoesNotHold) {
  // The connector column is 0 for RF1 and 1 for RF2. In the multislot rows the timeslot, level and
  // PCL of Prep do not matter, because PrepScript never asks for them.
  const struct {
    const char* name;
    Prep prep;
    uint32_t bcch;
    int32_t connector;
    bool multislot;
  } cases[] = {
      {"tester holds level, timeslot and PCL", {}, 30, 0, false},
      {"all three differ, RF2", {"SSL", "RF2", "-80.0", "2", "7"}, 30, 1, false},
      {"a level that differs only in the tenth", {"SSL", "RF1", "-85.1", "3", "5"}, 30, 0, false},
      {"multislot call", {"DSL", "RF1"}, 0, 0, true},
      {"multislot call on RF2", {"DSL", "RF2"}, 0, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRun r(Scan(62, 62));
    r.h.Expect(PrepScript(c.prep) + ChannelScript(62, "20.5,21.5"));
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.M().Bcch, c.bcch);
    EXPECT_EQ(r.P().Connector, c.connector);
    EXPECT_EQ(r.P().MultiSlotActive, c.multislot);
    // Step 14 is the last one in every case, so a multislot call passes over its queries but still
    // goes on through the scan to the same end.
    EXPECT_EQ(StepNumbers(r.h, r.item).back(), 14);
    EXPECT_EQ(r.end.runs, 1);
  }
}

// Every pass scans from the start channel: a jump back finds the run's copy of the block past the stop
// channel, and a channel count stored in a file is only where an earlier pass ended.
TEST(GsmChanScan, EveryPassScansFromTheStartChannel) {
  // The scan is always 5 to 6. A stored count of 7 lies past the stop and would leave nothing to
  // measure if it were taken as the starting point; a count of 6 would skip channel 5.
  const struct {
    const char* name;
    uint32_t current;
    int passes;
  } cases[] = {
      {"two passes over one block", 5, 2},
      {"three passes over one block", 5, 3},
      {"a stored channel count past the stop channel", 7, 1},
      {"a stored channel count inside the range", 6, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChanScanParams p = Scan(5, 6);
    p.CurrentChannel = c.current;
    int jumps = c.passes - 1;
    StandIn call = GroupsStandIn("GSM Call Setup", {{SecAddrGSM900Sig, kGsm900}}, kGsm900);
    // Sends the sequence back passes - 1 times and then lets it go on. With three passes jumps is
    // 2, 1 and 0 on the three calls, so the first two jump and the third returns. The counter is
    // captured by reference and has to outlive the run.
    StandIn loop("Loop End", [&jumps](SubModuleLink& l) {
      if (jumps-- <= 0) return;
      l.StepResult = StepJumpBack;
      l.JumpTarget = "GSM Channel Scan";
    });
    Marker end{"Test End"};
    SequenceHarness h;
    h.Add(&call, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    h.Add(&loop, nullptr, {});
    h.Add(&end, nullptr, {});
    // Each pass expects the whole preparation again and then both channels, so a pass that kept
    // the earlier tester state or channel count would not match the script.
    std::vector<Exchange> script;
    for (int pass = 0; pass < c.passes; ++pass)
      script = script + PrepScript({}) + ChannelScript(5, "20.0,21.0") + ChannelScript(6, "22.0,23.0");
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_TRUE(h.Dialogs().Log().empty());
    const std::vector<std::string> run = h.ItemsRun();
    EXPECT_EQ(std::count(run.begin(), run.end(), "GSM Channel Scan"), c.passes);
    EXPECT_EQ(end.runs, 1);
    // The counters start again with the jump back: the last pass's two channels.
    EXPECT_EQ(h.Link().PassedCount, 2);
    EXPECT_EQ(h.Link().FailedCount, 0);
    const ChanScanMeas m = BlockAs<ChanScanMeas>(h.Meas(item));
    EXPECT_EQ(m.AveragePowerExecuted[5], 1);
    EXPECT_EQ(m.AveragePowerExecuted[6], 1);
    // Both extremes belong to the last pass: 20.0 on channel 5 and 22.0 on channel 6.
    EXPECT_EQ(m.MaxAveragePower, 22.0);
    EXPECT_EQ(m.MaxAveragePowerChannel, 6u);
    EXPECT_EQ(m.MinAveragePowerChannel, 5u);
  }
}

// Every channel from start to stop is moved to and measured once; each selected measurement counts
// one verdict per channel, a "NAN" as failed, another text as invalid; the extremes come from the channels that
// brought a value.
TEST(GsmChanScan, ScansEveryChannelAndKeepsTheExtremes) {
  const struct {
    const char* name;
    uint32_t start, stop;
    bool average, peak;
    std::vector<std::string> answers;  // one per channel; more channels repeat the last
    // The three counts add up to channels times selected measurements. Despite its name, nan
    // counts the invalid answers: the text "NAN" counts as failed, while "ERR" and "-1e999" count
    // here. Three channels with both selected make 6, split as 4, 2, 0 in the one case and 4, 0, 2
    // in the other.
    int passed, failed, nan;
    // A measurement that is not selected is expected to keep 0 for its extremes and their
    // channels, as in a block that was never written.
    double maxAvg, minAvg;
    uint32_t maxAvgAt, minAvgAt;
    double maxPeak, minPeak;
    uint32_t maxPeakAt, minPeakAt;
  } cases[] = {
      {"start = stop", 62, 62, true, false, {"20.5,21.5"}, 1, 0, 0, 20.5, 20.5, 62, 62, 0, 0, 0, 0},
      {"ties keep the lowest channel", 1, 3, true, true, {"30.1,5.0", "30.4,5.0", "30.4,4.0"}, 6, 0, 0,
       30.4, 30.1, 2, 1, 5.0, 4.0, 1, 3},
      {"channels 1 to 124, both", 1, 124, true, true, {"25.0,26.0"}, 248, 0, 0, 25.0, 25.0, 1, 1, 26.0, 26.0, 1, 1},
      {"powers below 0 and above 47 dBm are extremes too", 10, 12, true, false, {"-3.0,0", "50.0,0", "12.0,0"}, 3, 0, 0,
       50.0, -3.0, 11, 10, 0, 0, 0, 0},
      {"a NAN channel fails and is no extreme", 5, 7, true, true, {"NAN,10.0", "12.0,NAN", "11.0,9.0"}, 4, 2, 0,
       12.0, 11.0, 6, 7, 10.0, 9.0, 5, 7},
      {"a text or an infinite power is invalid and no extreme", 5, 7, true, true, {"ERR,10.0", "12.0,-1e999",
       "11.0,9.0"}, 4, 0, 2, 12.0, 11.0, 6, 7, 10.0, 9.0, 5, 7},
      {"peak only: average values stored, not judged", 0, 1, false, true, {"20.0,22.0", "21.0,23.0"}, 2, 0, 0,
       0, 0, 0, 0, 23.0, 22.0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRun r(Scan(c.start, c.stop, c.average, c.peak));
    std::vector<Exchange> script = PrepScript({});
    for (uint32_t ch = c.start; ch <= c.stop; ++ch) {
      // Channels past the end of the list use its last answer. With the one answer for channels 1
      // to 124 the index stays 0 throughout.
      const size_t i = std::min<size_t>(ch - c.start, c.answers.size() - 1);
      script = script + ChannelScript(ch, c.answers[i]);
    }
    r.h.Expect(script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.h.Link().PassedCount, c.passed);
    EXPECT_EQ(r.h.Link().FailedCount, c.failed);
    EXPECT_EQ(r.h.Link().NanCount, c.nan);
    const ChanScanMeas m = r.M();
    EXPECT_EQ(m.MaxAveragePower, c.maxAvg);
    EXPECT_EQ(m.MinAveragePower, c.minAvg);
    EXPECT_EQ(m.MaxAveragePowerChannel, c.maxAvgAt);
    EXPECT_EQ(m.MinAveragePowerChannel, c.minAvgAt);
    EXPECT_EQ(m.MaxPeakPower, c.maxPeak);
    EXPECT_EQ(m.MinPeakPower, c.minPeak);
    EXPECT_EQ(m.MaxPeakPowerChannel, c.maxPeakAt);
    EXPECT_EQ(m.MinPeakPowerChannel, c.minPeakAt);
    // The flag compares with the selection itself: 1 when the measurement is selected, 0 when it
    // is not, even though every answer brings both powers.
    EXPECT_EQ(m.AveragePowerExecuted[c.stop], c.average);
    EXPECT_EQ(m.PeakPowerExecuted[c.stop], c.peak);
    // Values outside the scan are untouched; the slots that held addresses stay 0.
    if (c.start > 0) {
      // Checked only when start is above 0, because start - 1 on an unsigned 0 would wrap round
      // and index far outside the array.
      EXPECT_EQ(m.AveragePowerExecuted[c.start - 1], 0);
    }
    EXPECT_EQ(m.AverageGraphRef, 0u);
    EXPECT_EQ(m.PeakGraphRef, 0u);
    // The count ends one past the stop, for example at 63 after a scan of 62 alone. A further pass
    // therefore has to go back to the start channel by itself.
    EXPECT_EQ(r.P().CurrentChannel, c.stop + 1);
    // The graph arrays hold the scan, channel by channel.
    const size_t n = c.stop - c.start + 1;
    // The raw block is needed here, because ChanScanMeas covers only the fixed part and the graph
    // arrays lie behind it.
    const auto& meas = r.h.Meas(r.item);
    if (c.average) {
      // Element 0 of a graph array belongs to the start channel, not to channel 0. The + 1 makes
      // the end of the range exclusive, so the stop channel is included.
      EXPECT_EQ(ArrayAt(meas, 20560, n), std::vector<double>(m.AveragePower + c.start, m.AveragePower + c.stop + 1));
    }
    if (c.peak) {
      // The peak array moves up behind the average array only when that one exists. For channels 1
      // to 124 it starts at 20560 + 992 = 21552 with both selected, and at 20560 when only the
      // peak is.
      EXPECT_EQ(ArrayAt(meas, 20560 + (c.average ? n * 8 : 0), n),
                std::vector<double>(m.PeakPower + c.start, m.PeakPower + c.stop + 1));
    }
  }
}

// A channel's power the tester gave no number for is kept as none, whatever its verdict: the curve breaks there
// instead of passing through a 0 dBm never measured. The value range still spans the 0 such an answer reads as.
TEST(GsmChanScan, PowersWithoutANumberBreakTheCurve) {
  // Five channels with numbers give four lines per curve, 8 in all. Without channels 2 and 3 each
  // curve keeps only the line from 4 to 5, so 2. In the last case the average has channels 2 to 4
  // and the peak 1 to 4, which gives 2 + 3 = 5.
  const struct {
    const char* name;
    std::vector<std::string> answers;  // channels 1 to 5
    int failed, nan;
    long segments;  // of both curves
  } cases[] = {
      {"every power read", {"30,31", "31,32", "32,33", "31,32", "30,31"}, 0, 0, 8},
      {"channels 2 and 3 without numbers", {"30,31", "ERR,NAN", "9.91E37,-1e999", "31,32", "30,31"}, 1, 3, 2},
      {"channel 5 empty, channel 1 a code", {"-9.9E37,31", "31,32", "32,33", "31,32", ",1e999"}, 0, 3, 5},
  };
  // Tells whether part k of an answer, 0 for the average and 1 for the peak, reads as no number.
  // It uses the library's own ReadNumber, so an empty part and an overflowing one are judged by
  // the same rule. The answer must have a comma: without one, both parts would be the whole text,
  // since npos + 1 is 0.
  const auto none = [](const std::string& answer, size_t k) {
    const size_t comma = answer.find(',');
    return !kav::ReadNumber(k == 0 ? answer.substr(0, comma) : answer.substr(comma + 1)).has_value();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChanScanParams p = Scan(1, 5, true, true);
    ScanRun r(p);
    std::vector<Exchange> script = PrepScript({});
    for (uint32_t ch = 1; ch <= 5; ++ch) script = script + ChannelScript(ch, c.answers[ch - 1]);
    r.h.Expect(script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.h.Link().FailedCount, c.failed);
    EXPECT_EQ(r.h.Link().NanCount, c.nan);
    const ChanScanMeas m = r.M();
    for (uint32_t ch = 1; ch <= 5; ++ch) {
      const std::string& a = c.answers[ch - 1];
      if (none(a, 0)) {
        // The comparison works with plain equality, so kNoNumber is an ordinary value. A
        // floating-point NaN would never equal itself.
        EXPECT_EQ(m.AveragePower[ch], kav::kNoNumber) << ch;
      }
      if (none(a, 1)) {
        EXPECT_EQ(m.PeakPower[ch], kav::kNoNumber) << ch;
      }
    }
    // The graph is drawn from the blocks the run left behind, so the curves are checked on values
    // the item itself stored.
    std::vector<uint8_t> params = r.h.Params(r.item), meas = r.h.Meas(r.item);
    RecordingCanvas canvas;
    Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 0);
    const auto& calls = canvas.surface.Calls();
    // The average curve is drawn in pen 800000 and the peak curve in 008000. Their lines are added
    // up, because the case gives one number for both.
    EXPECT_EQ(static_cast<long>(LinesInPen(calls, "800000") + LinesInPen(calls, "008000")), c.segments);
    const auto texts = ReportTexts(canvas.surface.Calls());
    // The lowest label lies 0.1 below the bottom of the value range, so "-0.10 dBm" appears when
    // the range goes down to 0. With every power read the values run from 30 to 33 and the label
    // must be missing; a segment count other than 8 marks the cases with a power that had no
    // number.
    const bool lowest = std::find(texts.begin(), texts.end(), "-0.10 dBm") != texts.end();
    EXPECT_EQ(lowest, c.segments != 8) << ::testing::PrintToString(texts);
    // Ten zeros in a row or "inf" would mean that the placeholder or an infinite power was printed
    // as if it had been measured.
    for (const std::string& t : ReportTexts(r.h.DrawReport(false))) {
      EXPECT_EQ(t.find("0000000000"), std::string::npos) << t;
      EXPECT_EQ(t.find("inf"), std::string::npos) << t;
    }
  }
}

// A short answer stops the item with its message instead of reading a part that is not there; the
// channels before it keep their values, and the scan has no extremes.
TEST(GsmChanScan, ShortPowerAnswersStopTheScan) {
  // The first answer does contain the average, the only power selected here, and is still refused,
  // because both parts must be present.
  for (const char* answer : {"20.5", ""}) {
    SCOPED_TRACE(answer);
    ScanRun r(Scan(10, 11));
    r.h.Expect(PrepScript({}) + ChannelScript(10, "20.0,21.0") + ChannelScript(11, answer));
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    ASSERT_EQ(r.h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(r.h.Dialogs().Log()[0].text, kTooFew);
    EXPECT_EQ(LastStepOf(r.h, "GSM Channel Scan").stepResult, StepToTestEnd);
    const ChanScanMeas m = r.M();
    EXPECT_EQ(m.AveragePower[10], 20.0);
    // Channel 11 gets no executed flag. As it is the stop channel, the report below takes the scan
    // as unfinished and leaves out the extreme lines.
    EXPECT_EQ(m.AveragePowerExecuted[11], 0);
    EXPECT_EQ(m.MaxAveragePowerChannel, 0u);
    // The one verdict is channel 10's; the short answer adds none.
    EXPECT_EQ(r.h.Link().PassedCount, 1);
    // No extreme lines for a scan that did not reach its stop channel.
    const auto texts = ReportTexts(r.h.DrawReport(false));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Average Power Maximum:"), 0);
  }
}

TEST(GsmChanScan, StopsWithoutACall) {
  for (const char* state : {"SYNC", "", "cest"}) {
    SCOPED_TRACE(state);
    ScanRun r(Scan(0, 124));
    // The script holds only the query for the call state. Anything sent after one of these answers
    // would not match it, so the item has to stop right there.
    r.h.Expect({Tester("3;SENS:SIGN:STAT?", state)});
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    ASSERT_EQ(r.h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(r.h.Dialogs().Log()[0].text, "The Dorn must be in call state to perform this testitem !");
    EXPECT_EQ(r.h.Link().PassedCount + r.h.Link().FailedCount, 0);
  }
}

// The call state is taken afresh on every pass: a run after a multislot run measures single slot again.
TEST(GsmChanScan, SlotModeIsReadOnEveryPass) {
  ChanScanParams p = Scan(5, 5);
  p.MultiSlotActive = 1;  // left from an earlier pass in the run's copy
  ScanRun r(p);
  r.h.Expect(PrepScript({}) + ChannelScript(5, "20.0,21.0"));
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  // The answer "SSL" has to clear the flag left in the block. The BCCH of 30 shows that the
  // single-slot queries were made as well, since a multislot pass leaves it at 0.
  EXPECT_EQ(r.P().MultiSlotActive, 0);
  EXPECT_EQ(r.M().Bcch, 30u);
}

// Demo mode: every channel between 10.0 and 20.0 dBm, one pass per selected measurement and channel.
TEST(GsmChanScan, DemoScansEveryChannelWithinItsRange) {
  for (bool peak : {false, true}) {
    SCOPED_TRACE(peak);
    ScanRun r(Scan(0, 124, true, peak));
    // No exchanges are scripted, as the values come from the item itself in demo mode.
    r.h.SetDemo(true);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    // Channels 0 to 124 are 125 verdicts per selected measurement, so 250 with the peak.
    EXPECT_EQ(r.h.Link().PassedCount, peak ? 250 : 125);
    EXPECT_EQ(r.h.Link().FailedCount, 0);
    const ChanScanMeas m = r.M();
    for (int c = 0; c <= 124; ++c) {
      EXPECT_GE(m.AveragePower[c], 10.0);
      EXPECT_LE(m.AveragePower[c], 20.0);
    }
    EXPECT_EQ(m.Bcch, 30u);
    EXPECT_EQ(r.P().Connector, 1);
    EXPECT_EQ(m.MaxAveragePower, *std::max_element(m.AveragePower, m.AveragePower + 125));
    EXPECT_EQ(m.MinAveragePower, *std::min_element(m.AveragePower, m.AveragePower + 125));
    // The demo values are not known in advance, so the channel is checked by looking up its value
    // in the array instead of against a fixed number.
    EXPECT_EQ(m.AveragePower[m.MaxAveragePowerChannel], m.MaxAveragePower);
  }
}

// ---------------------------------------------------------------- report

std::vector<std::string> ReportOf(const ChanScanParams& p, const std::vector<uint8_t>& meas, int part) {
  // Part 0 is the line with the conditions, part 1 the lines with the extremes.
  return ReportTextsOfPart(BytesOf(p), meas, part);
}

TEST(GsmChanScan, ConditionsLinePerSlotMode) {
  ChanScanParams p = Scan(0, 124);
  EXPECT_EQ(ReportOf(p, MeasFor(p), 0),
            std::vector<std::string>{"PCL 5, Timeslot: 3, BS RF Level -85.0 dBm, Attenuation (In/Out) 1.5 dB / 2.5 dB, "
                                     "10 Bursts, Meas Slot: 3"});
  // In a multislot call PCL, timeslot and level are neither read nor set, so the line shows dashes
  // for them. Losses, bursts and meas slot are sent in both modes and keep their values.
  p.MultiSlotActive = 1;
  EXPECT_EQ(ReportOf(p, MeasFor(p), 0),
            std::vector<std::string>{"PCL ---, Timeslot: ---, BS RF Level --- dBm, Attenuation (In/Out) 1.5 dB / 2.5 dB, "
                                     "10 Bursts, Meas Slot: 3"});
}

// The extreme lines from the block as the scan's end left it, also in an export (no annex drawn): the
// lines of each selected, finished measurement; a finished scan without any value shows them invalid.
TEST(GsmChanScan, ExtremeLinesFromTheScansEnd) {
  // When no value came, the scan is still finished, so the lines appear with channel 0 and NAN
  // instead of being left out. In the average case 30.4 comes on channels 2 and 3, and the lower
  // channel is shown.
  const struct {
    const char* name;
    bool average, peak;
    std::vector<std::string> answers;
    std::vector<std::string> texts;
  } cases[] = {
      {"average only", true, false, {"30.1,1", "30.4,1", "30.4,1"},
       {"Average Power Maximum:", "@ Channel: 2", "30.40 dBm", "Average Power Minimum:", "@ Channel: 1", "30.10 dBm"}},
      {"peak only", false, true, {"1,22.5", "1,21.0", "1,23.0"},
       {"Peak Power Maximum:", "@ Channel: 3", "23.00 dBm", "Peak Power Minimum:", "@ Channel: 2", "21.00 dBm"}},
      {"no value came", true, false, {"NAN,1"}, {"Average Power Maximum:", "@ Channel: 0", "NAN",
                                                  "Average Power Minimum:", "@ Channel: 0", "NAN"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRun r(Scan(1, 3, c.average, c.peak));
    std::vector<Exchange> script = PrepScript({});
    for (uint32_t ch = 1; ch <= 3; ++ch) script = script + ChannelScript(ch, c.answers[std::min<size_t>(ch - 1, c.answers.size() - 1)]);
    r.h.Expect(script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    // A copy, not a reference, because it has to hold the state before drawing for the comparison
    // at the end.
    const std::vector<uint8_t> before = r.h.Meas(r.item);
    const auto texts = ReportOf(r.P(), r.h.Meas(r.item), 1);
    std::vector<std::string> shown;
    for (const auto& t : texts)
      if (!t.empty()) shown.push_back(t);
    EXPECT_EQ(shown, c.texts);
    r.h.DrawReport(true);
    EXPECT_EQ(r.h.Meas(r.item), before) << "drawing the report writes no block";
  }
}

// The graph: the x axis step by the scan's width, the value range around the curves, one curve per
// selected measurement (the peak in green), and nothing written into the block.
TEST(GsmChanScan, GraphAxesAndCurves) {
  // The ranges sit on both sides of each change of step: a width of 10 still has step 1, 11 has
  // step 2, 49 still has step 2 and 50 has step 10. Labels below 10 are padded with a space, hence
  // " 2".
  const struct {
    const char* name;
    uint32_t start, stop;
    bool average, peak, finished;
    std::vector<std::string> expectTexts;
    int greenPens;
    std::vector<std::string> absentTexts;  // axis labels a wider step leaves out
  } cases[] = {
      {"0 to 10: step 1", 0, 10, true, false, true, {"10", "24.90 dBm", "28.90 dBm"}, 0, {}},
      {"0 to 11: step 2", 0, 11, true, false, true, {" 2"}, 0, {" 1"}},
      {"0 to 49: step 2", 0, 49, true, false, true, {"48"}, 0, {}},
      {"0 to 50: step 10", 0, 50, true, false, true, {"50"}, 0, {" 2", "48"}},
      {"0 to 124: step 10, both curves", 0, 124, true, true, true, {"120", "Power Graphic"}, 1, {}},
      {"unfinished scan: 0 to 47 dBm", 0, 20, true, false, false, {" 2", "-0.10 dBm", "44.90 dBm"}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChanScanParams p = Scan(c.start, c.stop, c.average, c.peak);
    std::vector<uint8_t> params = BytesOf(p), meas = MeasFor(p);
    auto m = BlockAs<ChanScanMeas>(meas);
    // A measurement counts as finished when its executed flag is set on the stop channel. Without
    // the flag the axis falls back to 0 to 47 dBm, even though the graph array below is filled
    // with 25 to 29.
    if (c.finished) {
      m.AveragePowerExecuted[c.stop] = c.average;
      m.PeakPowerExecuted[c.stop] = c.peak;
    }
    std::memcpy(meas.data(), &m, sizeof m);
    const size_t n = c.stop - c.start + 1;
    // The arrays lie directly behind one another, so one loop fills whichever are selected. The
    // values repeat 25 to 29, and the label 24.90 is 0.1 below the lowest of them. The per-channel
    // arrays and the extremes stay 0, so the axis must take its range from the graph arrays.
    for (size_t i = 0; i < n * ((c.average ? 1 : 0) + (c.peak ? 1 : 0)); ++i) {
      const double v = 25.0 + static_cast<double>(i % 5);
      std::memcpy(meas.data() + 20560 + i * 8, &v, sizeof v);
    }
    const std::vector<uint8_t> before = meas;
    RecordingCanvas canvas;
    EXPECT_TRUE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 0));
    // There is only one graph, so index 1 is refused even when both measurements are selected;
    // both curves share index 0.
    EXPECT_FALSE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 1));
    EXPECT_EQ(meas, before);
    const auto calls = canvas.surface.Calls();
    const auto texts = ReportTexts(calls);
    for (const auto& t : c.expectTexts) EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    for (const auto& t : c.absentTexts) EXPECT_EQ(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    // The subtitle names both colours whatever is selected, so it cannot tell which curves were
    // drawn. The pens are counted for that.
    const std::string subtitle = kav::Format(
        "PCL: 5,  Start Channel: %u,  Stop Channel: %u, Average Power: blue, Peak Power: green", c.start, c.stop);
    EXPECT_NE(std::find(texts.begin(), texts.end(), subtitle), texts.end());
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.rfind("pen ", 0) == 0 && call.find(" 008000") != std::string::npos; }),
              c.greenPens);
  }
}

// ---------------------------------------------------------------- dialog

// A description longer than its field is stored cut to it, not refused.
TEST(GsmChanScan, DialogCutsALongDescription) {
  // The offset and size are taken from the struct, so the check follows the field if the block
  // changes.
  ExpectLongDescriptionsStoredCut(Item().DefaultParams(), offsetof(ChanScanParams, Description), sizeof(ChanScanParams{}.Description));
}

TEST(GsmChanScan, DialogEditsTheScanAndResetsTheChannelCount) {
  ScopedDialogs host;
  ChanScanParams p = Scan(0, 124);
  p.CurrentChannel = 77;  // a run's copy left it there
  std::vector<uint8_t> block = BytesOf(p);
  // The dialog is only queued here. The function runs inside ConfigureTest below, which is when
  // the controls are filled from the block.
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.GetText(9004), "0");
    EXPECT_EQ(s.GetText(9005), "124");
    EXPECT_EQ(s.GetText(9003), "5");
    EXPECT_EQ(s.GetText(9027), "3");
    EXPECT_EQ(s.GetText(9022), "-85");
    EXPECT_EQ(s.GetText(9020), "1.5");
    EXPECT_TRUE(s.IsEnabled(9020));
    EXPECT_TRUE(s.GetCheck(9009));
    EXPECT_FALSE(s.GetCheck(9023));
    EXPECT_EQ(s.GetText(9025), "10");
    EXPECT_EQ(s.GetText(9024), "3");
    EXPECT_EQ(s.GetText(9019), "Enter your description here");
    // The new range ends at 1023, the highest stop the dialog accepts.
    s.SetText(9004, "512");
    s.SetText(9005, "1023");
    s.SetCheck(9023, true);
    // 39 characters and the closing zero fill the 40-byte field exactly, so this text must come
    // back uncut.
    s.SetText(9019, std::string(39, 'd'));
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(block.data());
  const ChanScanParams q = BlockAs<ChanScanParams>(block);
  EXPECT_EQ(q.StartChannel, 512u);
  EXPECT_EQ(q.StopChannel, 1023u);
  // The count follows the new start channel, 512, instead of keeping the 77 from the block.
  EXPECT_EQ(q.CurrentChannel, 512u);
  EXPECT_EQ(q.PeakPowerSelected, 1);
  EXPECT_EQ(kav::FieldText(q.Description), std::string(39, 'd'));
  // The level was shown as "-85" and not edited, so the way through the text must give the same
  // number back.
  EXPECT_EQ(q.TchLevel, -85.0);

  // OK without an edit still resets the channel count.
  auto r = q;
  r.CurrentChannel = 600;
  block = BytesOf(r);
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(block.data());
  EXPECT_EQ(BlockAs<ChanScanParams>(block).CurrentChannel, 512u);
}

// Channels outside 0 to 1023 and a start above the stop keep the dialog open; Cancel leaves every byte.
TEST(GsmChanScan, DialogRefusesChannelsThatMakeNoScan) {
  const struct {
    const char* name;
    const char *start, *stop;
    std::string message;
    int focus;
  } cases[] = {
      {"stop beyond 1023", "0", "1024", "Please enter an integer between 0 and 1023.", 9005},
      {"start above stop", "200", "100", "The start channel must not lie above the stop channel !", 9004},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedDialogs host;
    std::vector<uint8_t> block = BytesOf(Scan(0, 124));
    const std::vector<uint8_t> before = block;
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      s.SetText(9004, c.start);
      s.SetText(9005, c.stop);
      // This edit is valid on its own. It must not reach the block either, neither on the refused
      // OK nor on Cancel.
      s.SetText(9019, "changed");
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended());
      EXPECT_EQ(s.LastError(), c.message);
      // The focus goes to the field at fault: the stop field for a number out of range, the start
      // field when the two are in the wrong order.
      EXPECT_EQ(s.Focus(), c.focus);
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    Item().Item()->ConfigureTest(block.data());
    EXPECT_EQ(block, before);
  }
}

TEST(GsmChanScan, DialogTextsInBothLanguages) {
  // In the German refusal the literal is split after \xFC because a hex escape takes in every hex
  // digit that follows, and the "be" of "ber" would be read as part of it.
  const struct {
    int language;
    const char *caption, *start, *average, *measSlotLabel, *cancel, *refusal;
  } cases[] = {
      {kav::LangEnglish, "GSM Channel Scan", "Start Channel:", "Average Burst Power", "Meas Slot:", "Cancel",
       "The start channel must not lie above the stop channel !"},
      {kav::LangGerman, "GSM Kanal Scan", "Start Kanal:", "Durchschnittliche Burst Leistung", "gemessener Zeitschlitz:",
       "Abbruch", "Der Start Kanal darf nicht \xFC" "ber dem Stop Kanal liegen !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    // The language is set before the dialog is opened, and the object lives until the end of the
    // loop pass, so it covers both the captions and the refusal.
    const ScopedLanguage language(c.language);
    std::vector<uint8_t> block = BytesOf(Scan(0, 124));
    LookAtDialog(block, [&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), c.caption);
      const std::vector<std::string> captions = ControlCaptions(s);
      for (const char* t : {c.start, c.measSlotLabel})
        EXPECT_TRUE(Contains(captions, t)) << t;
      EXPECT_EQ(s.GetText(9009), c.average);
      EXPECT_EQ(s.GetText(kav::IDCANCEL), c.cancel);
      // Start 9 and stop 8 are each in range, so only the rule on their order can refuse them,
      // which brings up the translated message.
      s.SetText(9004, "9");
      s.SetText(9005, "8");
      s.Click(kav::IDOK);
      EXPECT_EQ(s.LastError(), c.refusal);
    });
  }
}

}  // namespace
