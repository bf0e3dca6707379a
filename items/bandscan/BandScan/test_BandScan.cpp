// The three band scan libraries through the item harness: blocks and keys, steps and level states, report pages, graphs, demo and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "../common/BandScanBlocks.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"

namespace {

using Block = std::vector<uint8_t>;
using kav::test::Channel;
using kav::test::Exchange;
using kav::test::Get;
using kav::test::LoadedItem;
using kav::test::Put;
using kav::test::SequenceHarness;
using kav::test::StandIn;
using kav::test::TextAt;

using kav::bandscan::BandScanParams;
using kav::bandscan::ChannelSet;

// One library: its sets and its blocks as the files hold them.
struct Library {
  // The three constants below fill these members by position, so a member inserted or moved here
  // shifts the initialisers that follow it.
  const char* path;
  std::span<const ChannelSet> layout;  // where the item's header puts the records
  const char* name;
  std::vector<const char*> sets;
  // Runs parallel to sets: counts[i] belongs to sets[i], and RecordOf depends on that pairing to
  // find where a record's flags start.
  std::vector<int> counts;  // channels per set, in set order
  uint32_t defaultBands;
  double defaultThreshold;
  // Sum of the records. A record holds 8 bytes of level and 1 byte of flag per channel plus two
  // status bytes, rounded up to a multiple of 8. GSM450 with 35 channels needs 280 + 35 + 2 = 317
  // bytes and takes 320; the seven GSM sets together come to 9392.
  size_t measSize;
  // Highest valid part numbers, counted from 0, so GSM has 52 report parts and 7 graphs. Neither
  // is a set index: the 124 channels of GSM900 alone spread over report parts 10 to 15.
  int lastPart, lastGraph;
  double firstMHz;  // frequency of the first set's first channel
};

// The position in this order decides the step numbers: GSM900 stands at index 3, so it is prepared
// in step 2 * 3 + 1 = 7 and measured in step 8.
const Library kGsm{kav::test::kItemUnderTestPath,
                   kav::bandscan::kGsmSets,
                   "Search for Occupied GSM Channels",
                   {"GSM450", "GSM480", "GSM850", "GSM900", "EGSM900", "GSM1800", "GSM1900"},
                   {35, 35, 124, 124, 49, 374, 299},
                   0x8, -100.0, 9392, 51, 6, 460.6};
// Several sets can share one selection bit: Band0A and Band0B both belong to 0x1, which is how 22
// sets fit into 12 band bits.
const Library kCdma{kav::test::TestItemPath("BandScan2"),
                    kav::bandscan::kCdmaSets,
                    "Search for Occupied CDMA Channels",
                    {"Band0A", "Band0B", "Band1", "Band2A", "Band2B", "Band3A", "Band3B", "Band3C", "Band3D", "Band4",
                     "Band5A", "Band5B", "Band5C", "Band5D", "Band6", "Band7", "Band8", "Band9", "Band10A", "Band10B",
                     "Band11A", "Band11B"},
                    {799, 33, 1200, 1001, 719, 799, 239, 159, 400, 600, 300, 333, 435, 225, 1200, 360, 1500, 700, 720,
                     200, 400, 400},
                    0x2, -106.0, 114656, 513, 21, 870.03};
// Band5B and Band6B take their channel frequencies from lists, the long ranges from an even
// spacing, so the tests treat the two kinds separately.
const Library kWcdma{kav::test::TestItemPath("BandScan3"),
                     kav::bandscan::kWcdmaSets,
                     "Search for Occupied WCDMA Channels",
                     {"Band1", "Band2A", "Band2B", "Band3", "Band4A", "Band4B", "Band5A", "Band5B", "Band6A", "Band6B"},
                     {277, 277, 12, 352, 202, 9, 102, 6, 27, 2},
                     0x1, -108.0, 11440, 52, 9, 2112.4};
const Library* const kLibraries[] = {&kGsm, &kCdma, &kWcdma};

const LoadedItem& Item(const Library& lib) { return kav::test::RequireItem(lib.path); }

// ---------------------------------------------------------------- blocks as the files hold them

constexpr size_t kParamSize = sizeof(BandScanParams), kBands = offsetof(BandScanParams, SelectedBands),
                 kThreshold = offsetof(BandScanParams, Threshold), kDescription = offsetof(BandScanParams, Description),
                 kAveraging = offsetof(BandScanParams, Averaging), kMaxLevel = offsetof(BandScanParams, MaximumLevel),
                 kFilter = offsetof(BandScanParams, FilterBandWidth),
                 kFrequency = offsetof(BandScanParams, CurrentFrequency),
                 kCount = offsetof(BandScanParams, CurrentCount), kOverranged = offsetof(BandScanParams, Overranged),
                 kFallback = offsetof(BandScanParams, FallbackToManualLevel);
// Bytes that no key stores.
constexpr size_t kReserved[] = {offsetof(BandScanParams, reserved4), offsetof(BandScanParams, reserved60),
                                offsetof(BandScanParams, reserved76), offsetof(BandScanParams, reserved94)};

// NAN stands for "keep the library's default threshold". It is not a value a test could pass on to
// the block.
Block Params(const Library& lib, uint32_t bands, double threshold = NAN) {
  Block p = Item(lib).DefaultParams();
  Put<uint32_t>(p, kBands, bands);
  if (!std::isnan(threshold)) Put(p, kThreshold, threshold);
  return p;
}

// A set's record: levels, occupied flags, "Started", "Exectuted".
size_t RecordAt(const Library& lib, size_t set) { return kav::bandscan::RecordOffset(lib.layout, set); }
// The name is compared by content. An unknown one marks the test as failed but still returns index
// 0, so the caller goes on with the first set instead of reading outside the tables.
size_t SetIndex(const Library& lib, const std::string& name) {
  for (size_t s = 0; s < lib.sets.size(); ++s)
    if (name == lib.sets[s]) return s;
  ADD_FAILURE() << name;
  return 0;
}
// A view into a measurement block, not a copy: writing through it changes the block the item sees.
// It works with offsets from `at`, so it must not outlive the block it refers to.
struct Record {
  Block& meas;
  size_t at;
  size_t n;
  int32_t Channels() const { return static_cast<int32_t>(n); }
  // Levels are 8-byte doubles in a byte vector, hence the stride of 8 and the access through Get
  // instead of a reference as for the one-byte flags below.
  double Power(size_t i) const { return Get<double>(meas, at + kav::bandscan::PowerAt(Channels()) + 8 * i); }
  void SetPower(size_t i, double v) { Put(meas, at + kav::bandscan::PowerAt(Channels()) + 8 * i, v); }
  uint8_t& Failed(size_t i) { return meas[at + kav::bandscan::FailedAt(Channels()) + i]; }
  uint8_t& Started() { return meas[at + kav::bandscan::StartedAt(Channels())]; }
  uint8_t& Exectuted() { return meas[at + kav::bandscan::ExectutedAt(Channels())]; }
};
// Ties the name, the record's offset and its channel count together, so callers never work out a
// position in the block themselves.
Record RecordOf(const Library& lib, Block& meas, const std::string& set) {
  const size_t s = SetIndex(lib, set);
  return Record{meas, RecordAt(lib, s), static_cast<size_t>(lib.counts[s])};
}

// ---------------------------------------------------------------- driving single steps

// Sets the tester's function groups the way the initialisation leaves them.
StandIn GroupSetter(int32_t rf) {
  // Only the address table is filled. CurrentSecAddress is left alone, so the scan's own step 0
  // has to select the group.
  return StandIn("Groups", [rf](SubModuleLink& l) { l.SecAddressTable[SecAddrRFNSig] = rf; });
}

// One item's steps called one at a time on a context whose "RF_NSig" group has address 1,
// with the notices and message boxes it shows.
class Stepper {
public:
  // The measurement block starts as zeros at the library's full size, so a level of 0.0 or a flag
  // of 0 later means that the item stored nothing there.
  explicit Stepper(const Library& lib, Block params) : lib_(lib), params(std::move(params)), meas(lib.measSize, 0) {
    // -1 marks a group as not installed. With just the RF group given an address, a step that
    // looked up another group would find none.
    for (int32_t& a : link.SecAddressTable) a = -1;
    link.SecAddressTable[SecAddrRFNSig] = 1;
    link.CurrentSecAddress = 1;
  }

  struct Result {
    kav::StringList commands;
    int stepResult;
    bool itemDone;
  };
  // ExecuteTest, the answer when the step asks for one, EvaluateResult.
  Result Step(int step, const std::string& answer = {}) {
    // The item keeps its place between calls in the parameter block and the link, not in this
    // class, so a test can jump straight to a step, for example 7 and then 8 for GSM900, without
    // running the earlier ones.
    link.StepNumber = step;
    link.StepResult = 0;
    // Set to true beforehand, so an itemDone of false in the result proves that the step itself
    // cleared it.
    link.ItemDone = true;
    link.TesterCommands.clear();
    Item(lib_).Item()->ExecuteTest(&link, params.data());
    // The commands are copied before EvaluateResult runs, so the result shows what ExecuteTest
    // queued whatever the evaluation does to the link.
    Result r{link.TesterCommands, 0, false};
    // Only the last queued command is examined, since the scan puts its query after tuning and
    // *CLS. Steps without a query get no answer, and the text passed in is then ignored.
    if (!r.commands.empty() && r.commands.back().find('?') != std::string::npos) {
      link.TesterAnswers.push_back(answer);
      link.TesterAnswerCount = static_cast<int32_t>(link.TesterAnswers.size());
    }
    // Runs even when nothing was queued, because this is where the item decides whether to repeat
    // the step, go on or end.
    Item(lib_).Item()->EvaluateResult(&link, params.data(), meas.data());
    r.stepResult = link.StepResult;
    r.itemDone = link.ItemDone;
    return r;
  }
  // The texts of the notices shown, in order, and how often a notice was hidden.
  const std::vector<std::string>& Notices() const { return notices_.texts; }
  // The recorder notes a hidden notice as the event -1.
  size_t Hides() const { return static_cast<size_t>(std::count(notices_.events.begin(), notices_.events.end(), -1)); }

private:
  // Kept as a reference, which is enough because the libraries are constants that live as long as
  // the program.
  const Library& lib_;

public:
  SubModuleLink link;
  Block params;
  Block meas;
  kav::test::ScopedDialogs dialogs;

private:
  // Has to be declared before notices_, which is built from it; members are initialised in the
  // order of their declaration.
  kav::test::ScopedPort port_;
  kav::test::NoticeRecorder notices_{*port_};
};

// A reading: five values, the level sixth, then the status symbols.
std::string Reading(const std::string& level, const std::string& symbols = "NONE,NONE") {
  // Commas and the semicolon both separate parts, so the level is the sixth part and the symbols
  // begin with the seventh. Reading("-90") gives "0,0,0,0,0,-90;NONE,NONE", eight parts in all.
  return "0,0,0,0,0," + level + ";" + symbols;
}

// ================================================================ blocks, defaults and keys

TEST(BandScan, NamesDefaultsAndBlockSizes) {
  for (const Library* lib : kLibraries) {
    SCOPED_TRACE(lib->name);
    const LoadedItem& item = Item(*lib);
    EXPECT_EQ(item.Name(), lib->name);
    // The block's size is written as a plain number, not as sizeof, so a changed struct cannot
    // move the expectation along with it.
    EXPECT_EQ(item.Item()->GetInitParamSize(), 96);
    // Run fields keep what they held: defaults go over a block that is not zero.
    Block p(kParamSize, 0xAB);
    // The 0xAB filling makes it visible which bytes LoadDefaults writes: a field that still reads
    // 0xAB afterwards was left alone.
    item.Item()->LoadDefaults(p.data());
    EXPECT_EQ(Get<uint32_t>(p, kBands), lib->defaultBands);
    EXPECT_EQ(Get<double>(p, kThreshold), lib->defaultThreshold);
    EXPECT_EQ(TextAt(p, kDescription, 40), "Enter your description here");
    EXPECT_EQ(Get<int32_t>(p, kAveraging), 3);
    EXPECT_EQ(Get<double>(p, kMaxLevel), -70.0);
    EXPECT_EQ(Get<int32_t>(p, kFilter), 7);
    // The run fields and the reserved bytes. One byte at the start of each is taken as proof that
    // the field was not written.
    for (size_t at : {kReserved[0], kReserved[1], kReserved[2], kFrequency, kCount, kOverranged, kFallback,
                      kReserved[3]})
      EXPECT_EQ(p[at], 0xAB) << at;
    EXPECT_EQ(item.Item()->GetMeasDataSize(p.data()), static_cast<int32_t>(lib->measSize));
    // The size must not depend on the selection: sets that are not selected keep their room, which
    // holds the record offsets fixed for any choice of bands.
    Put<uint32_t>(p, kBands, 0);
    EXPECT_EQ(item.Item()->GetMeasDataSize(p.data()), static_cast<int32_t>(lib->measSize));
    // The item's header holds the sets this test expects, and the last record ends the block.
    ASSERT_EQ(lib->layout.size(), lib->sets.size());
    for (size_t s = 0; s < lib->sets.size(); ++s) {
      EXPECT_STREQ(lib->layout[s].name, lib->sets[s]);
      EXPECT_EQ(lib->layout[s].count, lib->counts[s]) << lib->sets[s];
    }
    // Asking for the record one past the last set gives the end of the last record, which has to
    // be the block's size.
    EXPECT_EQ(RecordAt(*lib, lib->sets.size()), lib->measSize);

    // The text LoadDefaults enters counts as no description at all, so the caller gets null rather
    // than the prompt.
    EXPECT_EQ(item.Item()->GetDescription(p.data()), nullptr);
    // 13 bytes are the 12 characters and the terminator; the rest of the old prompt stays behind
    // it and must not show.
    std::memcpy(&p[kDescription], "Roof antenna", 13);
    EXPECT_STREQ(item.Item()->GetDescription(p.data()), "Roof antenna");
    std::memset(&p[kDescription], 'x', 40);  // no terminator, as a damaged file may have it
    // With the field full to its last byte, the text must still end after 40 characters and not
    // run on into the Averaging field.
    EXPECT_EQ(std::string(item.Item()->GetDescription(p.data())), std::string(40, 'x'));
  }
}

// The layout check that holds every library's block rows to its sets: a key names its set and its row exactly.
TEST(BandScan, TheRowCheckTakesOnlyTheExactKey) {
  // The near misses differ in one respect each: another word, one letter too many, two letters too
  // few, another set. A comparison by prefix alone would let some of them through.
  const struct {
    const char *key, *set, *word;
    bool same;
  } cases[] = {
      {"GSM450 Power", "GSM450", " Power", true},     {"GSM450 Failed", "GSM450", " Power", false},
      {"GSM450 Powers", "GSM450", " Power", false},   {"GSM450 Pow", "GSM450", " Power", false},
      {"GSM480 Power", "GSM450", " Power", false},    {"Band5B Exectuted", "Band5B", " Exectuted", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(kav::bandscan::KeyIs(c.key, c.set, c.word), c.same);
  }
}

TEST(BandScan, StoresItsKeysInOrder) {
  for (const Library* lib : kLibraries) {
    SCOPED_TRACE(lib->name);
    TestItems* item = Item(*lib).Item();
    SubModuleLink link;
    Block p = Item(*lib).DefaultParams();
    // Values that differ from the defaults go into three run fields, so the saved text shows that
    // each is read from its own place.
    Put(p, kFrequency, 935.4);
    Put<int32_t>(p, kCount, 7);
    p[kFallback] = 1;
    link.ClearParams();
    item->SaveParameter(&link, p.data());
    EXPECT_EQ(link.ParamTags, (kav::StringList{"Selected_Bands", "Threshold", "Description", "Averaging", "Maximum_Level",
                                                "Filter_BandWidth", "Current_Frequency", "Current_Count", "Overranged",
                                                "Fallback_To_Manual_Level"}));
    // Tags and values are parallel lists, so index 0 is Selected_Bands, 6 the frequency with six
    // decimals, 7 the count and 9 the fallback flag.
    EXPECT_EQ(link.ParamValues[0], kav::Format("%u", lib->defaultBands));
    EXPECT_EQ(link.ParamValues[6], "935.400000");
    EXPECT_EQ(link.ParamValues[7], "7");
    EXPECT_EQ(link.ParamValues[9], "1");

    // Four keys per set in set order; values of one set keep their places.
    Block meas(lib->measSize, 0);
    // The last set is used because its offset depends on the size of every record before it.
    Record last = RecordOf(*lib, meas, lib->sets.back());
    last.SetPower(0, -95.5);
    last.Failed(0) = 1;
    last.Exectuted() = 1;
    link.ClearParams();
    item->SaveMeasdata(&link, p.data(), meas.data());
    ASSERT_EQ(link.ParamTags.size(), 4 * lib->sets.size());
    const std::string first = lib->sets.front(), lastName = lib->sets.back();
    // The saved tags join set and row with an underscore, while the row check above works on names
    // with a space.
    EXPECT_EQ(std::vector<std::string>(link.ParamTags.begin(), link.ParamTags.begin() + 4),
              (std::vector<std::string>{first + "_Power", first + "_Failed", first + "_Started", first + "_Exectuted"}));
    const size_t end = link.ParamTags.size();
    EXPECT_EQ(link.ParamTags[end - 1], lastName + "_Exectuted");
    // rfind with start position 0 is a prefix test: the value lists every channel of the set, but
    // only its first two entries matter here.
    EXPECT_EQ(link.ParamValues[end - 4].rfind("-95.500000;0.000000", 0), 0u);
    EXPECT_EQ(link.ParamValues[end - 3].rfind("1;0", 0), 0u);
    EXPECT_EQ(link.ParamValues[end - 2], "0");
    EXPECT_EQ(link.ParamValues[end - 1], "1");
    Block back(lib->measSize, 0);
    const kav::StringList tags = link.ParamTags, values = link.ParamValues;
    link.ClearParams();
    link.ParamDefaults = true;
    // The saved pairs are fed back in unchanged, so loading is tested against exactly what saving
    // produced.
    for (size_t i = 0; i < tags.size(); ++i) link.AddParam(tags[i], values[i]);
    item->LoadMeasdata(&link, p.data(), back.data());
    // Compares the whole block, so a value that landed in a neighbouring record would show as well
    // as one that was lost.
    EXPECT_EQ(back, meas);
  }
}

// ================================================================ steps

TEST(BandScan, FunctionGroupCheck) {
  // `rf` is the address of the RF group (-1 when it is not installed) and `current` the group
  // selected before the step. Current 0 takes over the RF group's address, 0 becoming 4; a
  // different group such as 6 is refused and stays selected.
  struct Case {
    const char* name;
    int32_t rf, current;
    int32_t currentAfter;
    const char* message;  // null: the scan goes on
  } cases[] = {
      {"function group 0", 4, 0, 4, nullptr},
      {"own group", 4, 4, 4, nullptr},
      {"foreign group", 4, 6, 6, "This testitem does not support the current instrument state !"},
      {"RF not installed", -1, 0, 0, "This testitem requires an option, which was not installed on the Dorn!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stepper s(kGsm, Params(kGsm, 0x8));
    s.link.SecAddressTable[SecAddrRFNSig] = c.rf;
    s.link.CurrentSecAddress = c.current;
    // Both flags are set beforehand to stand for leftovers of an earlier run. A scan that goes on
    // must clear them, otherwise its first channel would start in the automatic level state.
    s.params[kOverranged] = 1;
    s.params[kFallback] = 1;
    const Stepper::Result r = s.Step(0);
    EXPECT_TRUE(r.commands.empty());
    EXPECT_EQ(s.link.CurrentSecAddress, c.currentAfter);
    if (c.message == nullptr) {
      EXPECT_FALSE(r.itemDone);
      EXPECT_EQ(r.stepResult, 0);
      EXPECT_EQ(s.params[kOverranged], 0);
      EXPECT_EQ(s.params[kFallback], 0);
      EXPECT_TRUE(s.dialogs->Log().empty());
    } else {
      EXPECT_TRUE(r.itemDone);
      EXPECT_EQ(r.stepResult, StepToTestEnd);
      // On a refusal the step leaves before it resets the flags, so the leftover value survives.
      EXPECT_EQ(s.params[kOverranged], 1);
      ASSERT_EQ(s.dialogs->Log().size(), 1u);
      EXPECT_EQ(s.dialogs->Log()[0].text, c.message);
    }
  }
}

TEST(BandScan, SetUpCommandsFollowTheBandwidthAndStartTheFirstSet) {
  // The bandwidth is an index into a list whose last entry is 11. Indexes 12 and -1 lie outside it
  // and leave the bandwidth command out, while the rest of the set-up is still sent.
  struct Case {
    int32_t filter;
    const char* bandwidth;  // null: no bandwidth command
  } cases[] = {{0, "1;NPOW:BWID 500kHz"}, {7, "1;NPOW:BWID 10kHz"}, {11, "1;NPOW:BWID 1kHz"}, {12, nullptr}, {-1, nullptr}};
  for (const Library* lib : kLibraries) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(lib->name) + " " + std::to_string(c.filter));
      // No band is selected, which shows that the set-up commands and the start of the first set
      // do not depend on the selection.
      Block p = Params(*lib, 0);
      Put(p, kFilter, c.filter);
      // Exactly between two values of one decimal, and exact in binary, so formatting rounds to
      // the even digit: -12.25 is sent as -12.2, not -12.3.
      Put(p, kMaxLevel, -12.25);
      Put<int32_t>(p, kAveraging, 10);
      // A leftover count that step 1 has to reset, or the first set would begin at channel index
      // 99.
      Put<int32_t>(p, kCount, 99);
      Stepper s(*lib, p);
      const Stepper::Result r = s.Step(1);
      kav::StringList expected{"1;INP:STAT RF4", "1;SENS:CORR:LOSS:INP4 0.0", "1;TRIG:SOUR IMM", "1;LEV:MODE MAN",
                               "1;SENS:LEV:MAX -12.2"};
      if (c.bandwidth) expected.push_back(c.bandwidth);
      expected.push_back("1;CONF:NPOW:CONT 10,SING,NONE,NONE");
      EXPECT_EQ(r.commands, expected);
      EXPECT_FALSE(r.itemDone);
      EXPECT_EQ(Get<int32_t>(s.params, kCount), 0);
      EXPECT_EQ(Get<double>(s.params, kFrequency), lib->firstMHz);
      // Step 1 does two jobs: it sends the set-up and also prepares the set at index 0. Later sets
      // have a preparation step of their own.
      EXPECT_EQ(RecordOf(*lib, s.meas, lib->sets.front()).Started(), 1);
    }
  }
}

// The whole GSM 900 scan through the harness: 124 channels at 935.2 + 0.2 MHz steps, one reading each.
TEST(BandScan, ScansGsm900ChannelByChannel) {
  StandIn groups = GroupSetter(1);
  SequenceHarness h;
  h.Add(&groups, nullptr, {});
  const int scan = h.Add(Item(kGsm), Params(kGsm, 0x8));
  std::vector<Exchange> script;
  for (const char* c : {"1;INP:STAT RF4", "1;SENS:CORR:LOSS:INP4 0.0", "1;TRIG:SOUR IMM", "1;LEV:MODE MAN",
                        "1;SENS:LEV:MAX -70.0", "1;NPOW:BWID 10kHz", "1;CONF:NPOW:CONT 3,SING,NONE,NONE"})
    script.push_back({Channel::Tester, c, ""});
  std::vector<std::string> tuned;
  for (int i = 0; i < 124; ++i) {
    // Worked out from the index instead of by repeated addition, so no rounding error builds up:
    // index 123 gives 935.2 + 24.6 = 959.8.
    tuned.push_back(kav::Format("1;RFAN:FREQ %3.1f MHz", 935.2 + 0.2 * i));
    script.push_back({Channel::Tester, tuned.back(), ""});
    script.push_back({Channel::Tester, "1;*CLS", ""});
    // Channels 5 and 124 are occupied.
    const char* level = i == 4 ? "-60.25" : i == 123 ? "-99.99" : "-112.0";
    // Level and status symbols come from one combined query, so both belong to the same reading.
    script.push_back({Channel::Tester, "1;READ:NPOW?;:STAT:OPER:SYMB?", Reading(level)});
  }
  EXPECT_EQ(tuned.front(), "1;RFAN:FREQ 935.2 MHz");
  EXPECT_EQ(tuned.back(), "1;RFAN:FREQ 959.8 MHz");
  h.Expect(script);
  ASSERT_TRUE(h.Run()) << h.Errors().front();

  int notices = 0, hides = 0;
  // The comma joins two counts in one statement: each adds 1 when the message matches.
  for (const auto& r : h.Port().Log()) notices += r.message == kav::UM_SHOW_NOTICE, hides += r.message == kav::UM_HIDE_NOTICE;
  EXPECT_EQ(notices, 124);
  EXPECT_EQ(hides, 7);  // six preparations and the end
  EXPECT_EQ(h.Steps().size(), 1u + 16u + 123u);
  // An occupied channel is a finding and not a verdict, so the scan leaves the sequence's counters
  // at zero.
  EXPECT_EQ(h.Link().PassedCount.load() + h.Link().FailedCount.load() + h.Link().NanCount.load(), 0);
  Block& meas = h.Meas(scan);
  for (size_t s = 0; s < kGsm.sets.size(); ++s) {
    Record r = RecordOf(kGsm, meas, kGsm.sets[s]);
    // Started is set by the preparation step, which runs for unselected sets too. Only Exectuted
    // tells that a set was really measured.
    EXPECT_EQ(r.Started(), 1) << kGsm.sets[s];
    EXPECT_EQ(r.Exectuted(), s == 3 ? 1 : 0) << kGsm.sets[s];
  }
  Record gsm900 = RecordOf(kGsm, meas, "GSM900");
  EXPECT_EQ(gsm900.Power(0), -112.0);
  EXPECT_EQ(gsm900.Power(4), -60.25);
  EXPECT_EQ(gsm900.Failed(4), 1);
  EXPECT_EQ(gsm900.Failed(123), 1);
  EXPECT_EQ(gsm900.Failed(0), 0);
  // GSM850 was prepared but not selected, so its levels keep the block's initial zero.
  EXPECT_EQ(RecordOf(kGsm, meas, "GSM850").Power(0), 0.0);
  // The report lists the two occupied channels.
  EXPECT_EQ(kav::test::ReportTexts(h.DrawReport(false)),
            (std::vector<std::string>{"GSM 900 Channel:", "5", "-100.00 dBm", "-60.25 dBm", "GSM 900 Channel:", "124",
                                      "-100.00 dBm", "-99.99 dBm"}));
}

TEST(BandScan, NoBandSelectedSendsOnlyTheSetUp) {
  for (const Library* lib : kLibraries) {
    SCOPED_TRACE(lib->name);
    StandIn groups = GroupSetter(1);
    SequenceHarness h;
    h.Add(&groups, nullptr, {});
    const int scan = h.Add(Item(*lib), Params(*lib, 0));
    std::vector<Exchange> script;
    for (const char* c : {"1;INP:STAT RF4", "1;SENS:CORR:LOSS:INP4 0.0", "1;TRIG:SOUR IMM", "1;LEV:MODE MAN",
                          "1;SENS:LEV:MAX -70.0", "1;NPOW:BWID 10kHz", "1;CONF:NPOW:CONT 3,SING,NONE,NONE"})
      script.push_back({Channel::Tester, c, ""});
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const size_t sets = lib->sets.size();
    EXPECT_EQ(h.Steps().size(), 1 + 2 * sets + 2);
    size_t notices = 0, hides = 0;
    for (const auto& r : h.Port().Log()) notices += r.message == kav::UM_SHOW_NOTICE, hides += r.message == kav::UM_HIDE_NOTICE;
    EXPECT_EQ(notices, 0u);
    // Every preparation but the first hides the notice, and so does the end: sets - 1 + 1.
    EXPECT_EQ(hides, sets);
    for (size_t s = 0; s < sets; ++s) {
      Record r = RecordOf(*lib, h.Meas(scan), lib->sets[s]);
      EXPECT_EQ(r.Started(), 1);
      EXPECT_EQ(r.Exectuted(), 0);
    }
  }
}

// The input level: manual at first; an overrange ("IOV" among the symbols from the seventh part
// on) repeats the channel with automatic level, and every channel after it starts with manual level.
TEST(BandScan, LevelStates) {
  // The rows form one continuous run on a single Stepper, so their order matters: each relies on
  // the channel count and level state left by the row before.
  struct Row {
    const char* answer;
    // Empty until the first overrange, because the set-up has already chosen manual level. After
    // an overrange the same channel is tried with AUT, and later channels send MAN explicitly, not
    // just the first one after the fallback.
    kav::StringList levelCommands;  // queued before tuning
    int channel;                    // GSM 900 channel tuned
    // NAN means that the channel is expected again. It differs from kNoNumber, an ordinary
    // comparable value that is really stored and lets the scan move on.
    double stored;                  // NAN: nothing stored
    bool occupied;
  };
  const Row rows[] = {
      {"0,0,0,0,0,-95.3;NONE,NONE", {}, 1, -95.3, true},
      {"0,0,0,0,0,-100.0;NONE,NONE", {}, 2, -100.0, false},  // at the threshold: not occupied
      {"0,0,0,0,0,IOV;NONE", {}, 3, kav::kNoNumber, true},   // the sixth part is the level, never a symbol
      {"0,0,0,0,0,-110;iov,NONE", {}, 4, -110.0, false},     // case counts
      {"0,0,0,0,0,-50;NONE,IOV", {}, 5, NAN, false},         // overrange: the same channel again
      {"0,0,0,0,0,-20;NONE,IOV", {"1;LEV:MODE AUT"}, 5, NAN, false},  // again, still automatic
      {"0,0,0,0,0,-51.5;NONE,NONE", {"1;LEV:MODE AUT"}, 5, -51.5, true},
      {"0,0,0,0,0,-111;NONE,NONE", {"1;LEV:MODE MAN"}, 6, -111.0, false},
      {"0,0,0,0,0,-112;NONE,NONE", {"1;LEV:MODE MAN"}, 7, -112.0, false},
      {"0,0,0,0,0,-30;IOV", {"1;LEV:MODE MAN"}, 8, NAN, false},
      {"0,0,0,0,0,-31;NONE", {"1;LEV:MODE AUT"}, 8, -31.0, true},
      {"0,0,0,0,0,-96.5", {"1;LEV:MODE MAN"}, 9, -96.5, true},  // six values and no symbols: enough
  };
  Stepper s(kGsm, Params(kGsm, 0x8));
  s.Step(0);
  s.Step(7);  // prepares GSM 900
  // Refers to the Stepper's own block, so it shows each new reading without being fetched again.
  Record gsm900 = RecordOf(kGsm, s.meas, "GSM900");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer);
    const Stepper::Result r = s.Step(8, row.answer);
    kav::StringList expected = row.levelCommands;
    // The channel number counts from 1, hence the base of 935.0: channel 1 is tuned to 935.2.
    expected.push_back(kav::Format("1;RFAN:FREQ %3.1f MHz", 935.0 + 0.2 * row.channel));
    expected.push_back("1;*CLS");
    expected.push_back("1;READ:NPOW?;:STAT:OPER:SYMB?");
    EXPECT_EQ(r.commands, expected);
    // Holds for a stored reading and for an overrange alike: both need step 8 again, one for the
    // next channel and the other for the same one.
    EXPECT_EQ(r.stepResult, StepRepeat);
    EXPECT_FALSE(r.itemDone);
    EXPECT_EQ(s.link.StepDelay, 0);  // a repeated overrange waits for nothing: only Stop ends it
    EXPECT_EQ(s.Notices().back(), kav::Format("Currently measuring channel %i", row.channel));
    // The count is a zero-based index. After the overrange on channel 5 it stays at 4, and after
    // that channel's good reading it becomes 5, which is channel 6.
    const int next = std::isnan(row.stored) ? row.channel : row.channel + 1;
    EXPECT_EQ(Get<int32_t>(s.params, kCount), next - 1);
    if (!std::isnan(row.stored)) {
      EXPECT_EQ(gsm900.Power(static_cast<size_t>(row.channel - 1)), row.stored);
      EXPECT_EQ(gsm900.Failed(static_cast<size_t>(row.channel - 1)), row.occupied ? 1 : 0);
    }
  }
  // Nine of the 124 channels are done, so the set must not be marked as complete yet.
  EXPECT_EQ(gsm900.Exectuted(), 0);
  EXPECT_TRUE(s.dialogs->Log().empty());
}

// A report page drawn by itself: its calls, the lines it took and whether it ended the report.
struct Drawn {
  // Drawing calls in order as text. Tests pick the texts or the pens and lines out of them.
  std::vector<std::string> calls;
  int linesTaken;
  bool ended;
};
// Each call gets a canvas of its own, so linesTaken counts this part alone and pages can be drawn
// in any order.
Drawn DrawPart(const Library& lib, Block& params, Block& meas, int part, bool graph = false) {
  kav::test::RecordingCanvas canvas;
  TestItems* item = Item(lib).Item();
  const bool ended = graph ? item->DisplayGraphic(&canvas.link, params.data(), meas.data(), part)
                           : item->DisplayResult(&canvas.link, params.data(), meas.data(), part);
  // Checked for every part drawn through here: report pages and graphs must not add to the verdict
  // counters.
  EXPECT_EQ(canvas.link.PassedCount.load() + canvas.link.FailedCount.load() + canvas.link.NanCount.load(), 0);
  return {canvas.surface.Calls(), canvas.link.Canvas.CurrentLine, ended};
}

// A level the tester did not give ("NAN", text, an empty part, beyond any number, an SCPI code) is kept, and listed,
// as no number and never leaves its channel free: it is occupied, and counted as not measured where atof's reading
// of it would be free.
TEST(BandScan, UnreadLevelsNeverLeaveAChannelFree) {
  // The stored level and the verdict are separate matters: an unusable level is stored as
  // kNoNumber, while the verdict follows the number atof makes of the text.
  struct Row {
    double threshold;
    const char* level;
    double stored;
    bool occupied;
    // 1 only where the rule alone would have called the channel free. "NAN" counts as 0.0 dBm:
    // above a threshold of -100 it is occupied by the rule, so 0; below a threshold of 5 it is
    // forced to occupied, so 1.
    int32_t notMeasured;
  };
  constexpr double kNo = kav::kNoNumber;
  const Row rows[] = {
      {-100.0, "NAN", kNo, true, 0},   // occupied on 0.0 dBm anyway
      {5.0, "NAN", kNo, true, 1},      // 0.0 dBm would be free
      {5.0, "ERR", kNo, true, 1},
      {5.0, "", kNo, true, 1},
      {5.0, "-1e999", kNo, true, 1},   // no infinite level stored, and never free
      {-100.0, "1e999", kNo, true, 0},
      // Judged as atof reads them: over the threshold they are occupied, a fail of the rule and not "not measured".
      {5.0, "1e999", kNo, true, 0},
      {5.0, "9.91E37", kNo, true, 0},
      {5.0, "9.9E37", kNo, true, 0},
      {5.0, "-9.9E37", kNo, true, 1},
      {5.0, "4.5", 4.5, false, 0},     // read levels on either side of the threshold
      {5.0, "5.5", 5.5, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.level);
    SCOPED_TRACE(row.threshold);
    Stepper s(kGsm, Params(kGsm, 0x8, row.threshold));
    s.Step(7);
    Record gsm900 = RecordOf(kGsm, s.meas, "GSM900");
    const Stepper::Result r = s.Step(8, Reading(row.level));
    EXPECT_EQ(r.stepResult, StepRepeat);
    // The scan moves on after an unusable level. Unlike an overrange, it does not cause another
    // try at the same channel.
    EXPECT_EQ(Get<int32_t>(s.params, kCount), 1);
    EXPECT_EQ(gsm900.Power(0), row.stored);
    EXPECT_EQ(gsm900.Failed(0), row.occupied ? 1 : 0);
    EXPECT_EQ(s.link.NanCount, row.notMeasured);
    EXPECT_EQ(s.link.PassedCount, 0);
    EXPECT_EQ(s.link.FailedCount, 0);
    // The first GSM 900 page lists an occupied channel with its level, or with none where the tester gave none.
    const std::vector<std::string> listed =
        row.occupied ? std::vector<std::string>{"GSM 900 Channel:", "1", kav::Format("%1.2f dBm", row.threshold),
                                                row.stored == kNo ? "NAN" : kav::Format("%1.2f dBm", row.stored)}
                     : std::vector<std::string>{};
    // Part 10 is the first GSM 900 page. A channel flagged without a level still gets its line,
    // with "NAN" in place of the number.
    EXPECT_EQ(kav::test::ReportTexts(DrawPart(kGsm, s.params, s.meas, 10).calls), listed);
  }
}

TEST(BandScan, TooFewValuesEndTheItemKeepingWhatWasStored) {
  // Five values, none, and two. In the last, "IOV" is the second part, so it is not taken for a
  // status symbol and the shortage of values decides.
  for (const char* answer : {"0,0,0,0,-95.3", "", "-95.3;IOV"}) {
    SCOPED_TRACE(answer);
    Stepper s(kGsm, Params(kGsm, 0x8));
    s.Step(7);
    // A good reading first, so the test can tell that the short answer after it neither removes
    // channel 1 nor writes channel 2.
    s.Step(8, Reading("-95.3"));
    const Stepper::Result r = s.Step(8, answer);
    EXPECT_TRUE(r.itemDone);
    EXPECT_EQ(r.stepResult, StepToTestEnd);
    ASSERT_EQ(s.dialogs->Log().size(), 1u);
    EXPECT_EQ(s.dialogs->Log()[0].text, "The number of return values was unexpected low !");
    Record gsm900 = RecordOf(kGsm, s.meas, "GSM900");
    EXPECT_EQ(gsm900.Power(0), -95.3);
    EXPECT_EQ(gsm900.Power(1), 0.0);
    EXPECT_EQ(gsm900.Exectuted(), 0);
    // The count still points to the channel whose answer was short, because nothing was stored for
    // it.
    EXPECT_EQ(Get<int32_t>(s.params, kCount), 1);
  }
}

// Where each channel is tuned and what the notice calls it. CDMA channels lie one band-class
// spacing apart and are tuned with four decimals, so no two neighbours share a frequency.
TEST(BandScan, TunesEachChannelAndNamesItInTheNotice) {
  // `index` is the zero-based place in the set and `label` the number the notice shows. The label
  // follows the band's own numbering: in Band5B the neighbouring indexes 3 and 4 are called 1037
  // and 1062.
  struct Case {
    const Library* lib;
    const char* set;
    int32_t index;
    const char* tuned;
    int label;
  } cases[] = {
      {&kGsm, "GSM450", 0, "1;RFAN:FREQ 460.6 MHz", 259},
      {&kGsm, "GSM900", 123, "1;RFAN:FREQ 959.8 MHz", 124},
      {&kGsm, "EGSM900", 48, "1;RFAN:FREQ 934.8 MHz", 1023},
      {&kGsm, "GSM1900", 298, "1;RFAN:FREQ 1989.8 MHz", 810},
      {&kCdma, "Band0A", 0, "1;RFAN:FREQ 870.0300 MHz", 1},
      {&kCdma, "Band0A", 1, "1;RFAN:FREQ 870.0600 MHz", 2},
      {&kCdma, "Band0B", 32, "1;RFAN:FREQ 870.0000 MHz", 1023},
      {&kCdma, "Band1", 1, "1;RFAN:FREQ 1930.0500 MHz", 1},
      {&kCdma, "Band2A", 1, "1;RFAN:FREQ 935.0125 MHz", 1},
      {&kCdma, "Band3A", 1, "1;RFAN:FREQ 860.0250 MHz", 2},
      {&kCdma, "Band3D", 399, "1;RFAN:FREQ 837.0000 MHz", 1600},
      {&kCdma, "Band5B", 1, "1;RFAN:FREQ 421.7000 MHz", 540},
      {&kCdma, "Band5C", 1, "1;RFAN:FREQ 461.3300 MHz", 1040},
      {&kCdma, "Band5D", 224, "1;RFAN:FREQ 493.4800 MHz", 2016},
      {&kCdma, "Band10B", 199, "1;RFAN:FREQ 939.9750 MHz", 919},
      {&kWcdma, "Band1", 276, "1;RFAN:FREQ 2167.6 MHz", 10838},
      {&kWcdma, "Band2B", 1, "1;RFAN:FREQ 1937.5 MHz", 9687},  // the notice counts from 9662, the report from 412
      {&kWcdma, "Band4B", 8, "1;RFAN:FREQ 2152.5 MHz", 1662},
      {&kWcdma, "Band5B", 2, "1;RFAN:FREQ 876.5 MHz", 1032},
      {&kWcdma, "Band5B", 3, "1;RFAN:FREQ 877.5 MHz", 1037},
      {&kWcdma, "Band5B", 4, "1;RFAN:FREQ 882.5 MHz", 1062},
      {&kWcdma, "Band5B", 5, "1;RFAN:FREQ 887.5 MHz", 1087},
      {&kWcdma, "Band6B", 1, "1;RFAN:FREQ 882.5 MHz", 1062},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.set) + " " + std::to_string(c.index));
    const size_t set = SetIndex(*c.lib, c.set);
    // The twelve lowest bits cover the bands of all three libraries, so the set under test is
    // always selected.
    Block p = Params(*c.lib, 0xFFF);
    Stepper s(*c.lib, p);
    // Band0B at index 1 is prepared in step 3 and measured in step 4. Step 0, the group check,
    // accounts for the offset of one.
    const int prepare = static_cast<int>(2 * set + 1), measure = prepare + 1;
    s.Step(prepare);
    // Jumps straight to the channel under test. The tuned frequency must therefore come from the
    // count and not from adding a spacing channel by channel.
    Put<int32_t>(s.params, kCount, c.index);
    const Stepper::Result r = s.Step(measure, Reading("-120"));
    // Tuning, *CLS and the query. No level command comes first, since there has been no overrange.
    ASSERT_EQ(r.commands.size(), 3u);
    EXPECT_EQ(r.commands[0], c.tuned);
    ASSERT_EQ(s.Notices().size(), 1u);
    EXPECT_EQ(s.Notices()[0], kav::Format("Currently measuring channel %i", c.label));
  }
}

// A count outside the set (a damaged block) tunes nothing and names no channel: neither at the set's size nor below 0,
// for a set with its own frequency list and for one of evenly spaced channels.
TEST(BandScan, MeasuresNothingForACountOutsideTheSet) {
  const struct {
    const Library* lib;
    const char* set;
    int32_t count;
  } cases[] = {{&kWcdma, "Band5B", 6}, {&kGsm, "GSM900", 124}};
  for (const auto& c : cases) {
    const size_t set = SetIndex(*c.lib, c.set);
    // The first index past the end and the last one before the start: the two nearest values that
    // must be refused.
    for (const int32_t index : {c.count, -1}) {
      SCOPED_TRACE(std::string(c.set) + " " + std::to_string(index));
      Stepper s(*c.lib, Params(*c.lib, 0xFFF));
      const int prepare = static_cast<int>(2 * set + 1), measure = prepare + 1;
      s.Step(prepare);
      Put<int32_t>(s.params, kCount, index);
      // With no command queued, the Stepper supplies no answer either, so the item has to cope
      // without a reading.
      EXPECT_TRUE(s.Step(measure).commands.empty());
      EXPECT_TRUE(s.Notices().empty());
    }
  }
}

TEST(BandScan, PreparationsAndTheEnd) {
  // Bits 0x10 and 0x20 select bands V and VI, sets 6 to 9, whose steps run from 13 to 20; step 21
  // is the end.
  Stepper s(kWcdma, Params(kWcdma, 0x30));
  Put(s.params, kFrequency, 123.0);
  Put<int32_t>(s.params, kCount, 5);
  s.Step(15);  // Band5B: its list's first frequency
  EXPECT_EQ(Get<double>(s.params, kFrequency), 871.5);
  EXPECT_EQ(Get<int32_t>(s.params, kCount), 0);
  s.Step(16, Reading("-90"));
  s.Step(16, Reading("-91"));
  // After two readings the field holds the second list entry, not the third: a step sets the
  // frequency for its own channel and does not look ahead.
  EXPECT_EQ(Get<double>(s.params, kFrequency), 872.5);  // taken from the list before tuning
  s.Step(17);  // Band6A
  EXPECT_EQ(Get<double>(s.params, kFrequency), 877.4);
  Put(s.params, kFrequency, 123.0);
  s.Step(19);  // Band6B keeps the frequency: its channels take theirs from the list
  EXPECT_EQ(Get<double>(s.params, kFrequency), 123.0);
  EXPECT_EQ(RecordOf(kWcdma, s.meas, "Band6B").Started(), 1);
  s.Step(20, Reading("-70"));
  const Stepper::Result last = s.Step(20, Reading("-71"));
  // Band6B has two channels, so the second reading completes it. Until then the step asks to be
  // repeated; now it returns 0 and marks the set Exectuted.
  EXPECT_EQ(last.stepResult, 0);  // the set is complete: on to the next step
  EXPECT_EQ(RecordOf(kWcdma, s.meas, "Band6B").Exectuted(), 1);
  const Stepper::Result end = s.Step(21);
  EXPECT_TRUE(end.itemDone);
  EXPECT_TRUE(end.commands.empty());
  // The preparations in steps 15, 17 and 19 and the end in step 21.
  EXPECT_EQ(s.Hides(), 4u);
}

// ================================================================ report pages

TEST(BandScan, ReportPagesListOccupiedChannels) {
  // Selection, the Started byte and the part number all have to fit before a line appears. The
  // three cases with empty texts each break one of them.
  struct Case {
    const char* name;
    const Library* lib;
    uint32_t bands;
    const char* set;
    std::vector<int> occupied;  // indexes flagged
    bool started;
    // GSM450 and GSM480 take two parts each and GSM850 takes six, so GSM900 begins at part 10. Its
    // pages hold 20 channels, except that the last one, part 15, takes the remaining 24, indexes
    // 100 to 123.
    int part;
    std::vector<std::string> texts;  // name, channel, threshold, level per line
  };
  const Case cases[] = {
      {"first GSM 900 page", &kGsm, 0x8, "GSM900", {0, 19, 20}, true, 10,
       {"GSM 900 Channel:", "1", "-100.00 dBm", "-90.00 dBm", "GSM 900 Channel:", "20", "-100.00 dBm", "-88.10 dBm"}},
      {"the next page", &kGsm, 0x8, "GSM900", {0, 19, 20}, true, 11,
       {"GSM 900 Channel:", "21", "-100.00 dBm", "-88.00 dBm"}},
      {"the last GSM 900 page holds 24 channels", &kGsm, 0x8, "GSM900", {100, 123}, true, 15,
       {"GSM 900 Channel:", "101", "-100.00 dBm", "-80.00 dBm", "GSM 900 Channel:", "124", "-100.00 dBm", "-77.70 dBm"}},
      {"a set not selected", &kGsm, 0x10, "GSM900", {0}, true, 10, {}},
      {"a set not started", &kGsm, 0x8, "GSM900", {0}, false, 10, {}},
      {"another set's page", &kGsm, 0x8, "GSM900", {0}, true, 9, {}},
      {"CDMA band class 0 B, second page", &kCdma, 0x1, "Band0B", {20, 21, 32}, true, 33,
       {"CDMA Bandclass 0 Channel:", "1012", "-106.00 dBm", "-87.90 dBm", "CDMA Bandclass 0 Channel:", "1023",
        "-106.00 dBm", "-86.80 dBm"}},
      {"CDMA last part", &kCdma, 0x800, "Band11B", {399}, true, 513,
       {"CDMA Bandclass 11 Channel:", "1400", "-106.00 dBm", "-50.10 dBm"}},
      {"WCDMA band II additional channels before the main range", &kWcdma, 0x2, "Band2B", {0, 11}, true, 11,
       {"WCDMA Band II Channel:", "412", "-108.00 dBm", "-90.00 dBm", "WCDMA Band II Channel:", "687", "-108.00 dBm",
        "-88.90 dBm"}},
      {"WCDMA band V list", &kWcdma, 0x10, "Band5B", {2}, true, 46,
       {"WCDMA Band V Channel:", "1032", "-108.00 dBm", "-89.80 dBm"}},
      {"WCDMA band VI range on one page", &kWcdma, 0x20, "Band6A", {26}, true, 52,
       {"WCDMA Band VI Channel:", "4413", "-108.00 dBm", "-87.40 dBm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Block p = Params(*c.lib, c.bands);
    Block meas(c.lib->measSize, 0);
    Record r = RecordOf(*c.lib, meas, c.set);
    r.Started() = c.started ? 1 : 0;
    for (int i : c.occupied) {
      r.Failed(static_cast<size_t>(i)) = 1;
      // Gives every flagged channel a level of its own, so a line that read the wrong index would
      // show: index 19 yields -88.10 and index 123 yields -77.70.
      r.SetPower(static_cast<size_t>(i), -90.0 + i / 10.0);
    }
    // The report goes by the stored flag and does not compare levels again.
    r.SetPower(1, -30.0);  // a level above the threshold that was not flagged: no line
    const Drawn d = DrawPart(*c.lib, p, meas, c.part);
    EXPECT_EQ(kav::test::ReportTexts(d.calls), c.texts);
    EXPECT_EQ(d.linesTaken, static_cast<int>(c.texts.size() / 4));
    // The last part ends the report even if its set had no line to print; the other parts leave it
    // open.
    EXPECT_EQ(d.ended, c.part == c.lib->lastPart);
    // Levels in grey, no verdict picture.
    for (const std::string& call : d.calls) {
      EXPECT_EQ(call.rfind("bitmap", 0), std::string::npos) << call;
      // The threshold on each line carries the same unit, so the three default thresholds are
      // skipped and only measured levels are checked for the grey colour.
      if (call.find(" dBm\"") != std::string::npos && call.find("\"-100.00") == std::string::npos &&
          call.find("\"-106.00") == std::string::npos && call.find("\"-108.00") == std::string::npos) {
        EXPECT_NE(call.find(" 808080 "), std::string::npos) << call;
      }
    }
  }
}

TEST(BandScan, OnlyTheLastPartEndsTheReport) {
  for (const Library* lib : kLibraries) {
    SCOPED_TRACE(lib->name);
    Block p = Params(*lib, 0xFFFFFFFF);
    Block meas(lib->measSize, 0xFF);  // every set started, every channel occupied
    for (int part : {-1, lib->lastPart + 1, lib->lastPart + 100}) {
      const Drawn d = DrawPart(*lib, p, meas, part);
      // A part number outside the range must not claim the end of the report, or a caller that
      // waits for it could stop at the wrong place.
      EXPECT_TRUE(d.calls.empty()) << part;
      EXPECT_FALSE(d.ended) << part;
    }
    // The same for the graphs: a part past either end draws nothing.
    for (int part : {-1, lib->lastGraph + 1, lib->lastGraph + 100}) {
      const Drawn d = DrawPart(*lib, p, meas, part, true);
      EXPECT_TRUE(d.calls.empty()) << part;
      EXPECT_FALSE(d.ended) << part;
    }
    for (int part = 0; part < lib->lastPart; ++part) EXPECT_FALSE(DrawPart(*lib, p, meas, part).ended) << part;
    EXPECT_TRUE(DrawPart(*lib, p, meas, lib->lastPart).ended);
    // Every channel of every set appears exactly once over all pages.
    int lines = 0;
    // Added over all parts, the lines must equal the channels, 1040 for GSM: a gap between two
    // pages would lower the sum and an overlap would raise it.
    for (int part = 0; part <= lib->lastPart; ++part) lines += DrawPart(*lib, p, meas, part).linesTaken;
    int channels = 0;
    for (int n : lib->counts) channels += n;
    EXPECT_EQ(lines, channels);
  }
}

// ================================================================ graphs

size_t Count(const std::vector<std::string>& calls, const std::string& prefix) {
  // A match at position 0 adds 1, so only calls that begin with the prefix are counted.
  size_t n = 0;
  for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0;
  return n;
}

TEST(BandScan, GraphsPerSelectedSet) {
  Block p = Params(kGsm, 0x8);
  // The top of the level axis follows the maximum input level and the axis spans 50 dB, so -70.5
  // gives labels from -120.5 to -70.5. The heading rounds the same value to -70.
  Put(p, kMaxLevel, -70.5);
  Block meas(kGsm.measSize, 0);
  Record gsm900 = RecordOf(kGsm, meas, "GSM900");
  // Levels from -100 to -94, all inside the axis, so no part of the curve is cut off and the
  // segments can be counted.
  for (size_t i = 0; i < 124; ++i) gsm900.SetPower(i, -100.0 + static_cast<double>(i % 7));

  const Drawn other = DrawPart(kGsm, p, meas, 2, true);
  EXPECT_TRUE(other.calls.empty());
  EXPECT_EQ(other.linesTaken, 0);  // no graph, no lines: the next one follows at once

  // The set is selected but not yet Exectuted: heading, axes and labels are drawn, the curve is
  // not.
  const Drawn open = DrawPart(kGsm, p, meas, 3, true);
  const std::vector<std::string> texts = kav::test::ReportTexts(open.calls);
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Annex:");
  EXPECT_EQ(texts[1], "GSM 900 Channel Scan");
  EXPECT_EQ(texts[2], "Max. Inputlevel -70 dBm, Averaging 3");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "-120.5 dB"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "-70.5 dB"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "121"), texts.end());  // channel axis from 1 in steps of 5
  EXPECT_EQ(open.linesTaken, 21);
  EXPECT_FALSE(open.ended);

  gsm900.Exectuted() = 1;
  const Drawn done = DrawPart(kGsm, p, meas, 3, true);
  // The curve: one solid dark blue segment per neighbouring pair.
  EXPECT_EQ(Count(done.calls, "pen solid 1 800000"), 1u);
  // The drawing without the curve serves as the baseline, so the lines of the grid cancel out. 124
  // points joined in sequence make 123 segments.
  EXPECT_EQ(Count(done.calls, "line ") - Count(open.calls, "line "), 123u);
  Block gsm1900 = Params(kGsm, 0x40);
  // The last graph part reports the end although GSM1900 has not been measured here.
  EXPECT_TRUE(DrawPart(kGsm, gsm1900, meas, 6, true).ended);
  EXPECT_FALSE(DrawPart(kGsm, p, meas, 7, true).ended);
}

TEST(BandScan, WcdmaCurvesWaitForTheMainRangeAndBandVHasBars) {
  // 0x02 + 0x08 + 0x10.
  Block p = Params(kWcdma, 0x1A);  // bands II, IV and V
  Block meas(kWcdma.measSize, 0);
  Record band2b = RecordOf(kWcdma, meas, "Band2B");
  band2b.Exectuted() = 1;
  // The Band2B graph (annex part 1) waits for Band2A.
  EXPECT_EQ(Count(DrawPart(kWcdma, p, meas, 1, true).calls, "pen solid 1 800000"), 0u);
  RecordOf(kWcdma, meas, "Band2A").Exectuted() = 1;
  // Now only Band2A is complete, and the curve appears: the graph goes by the main range and does
  // not ask whether the additional channels were measured.
  band2b.Exectuted() = 0;
  EXPECT_EQ(Count(DrawPart(kWcdma, p, meas, 1, true).calls, "pen solid 1 800000"), 1u);

  Record band5b = RecordOf(kWcdma, meas, "Band5B");
  // With the default maximum level of -70 the axis runs from -120 to -70. That leaves -100, -90,
  // -80 and -75 as visible bars.
  const double levels[] = {-100.0, -90.0, -130.0, -80.0, -75.0, -60.0};  // -130 and -60 lie outside the axis
  for (size_t i = 0; i < 6; ++i) band5b.SetPower(i, levels[i]);
  // Graph parts do not follow the set index: Band5B is set 7 but its bars are part 6, and Band6B
  // is set 9 with its bars in part 8.
  const Drawn bars = DrawPart(kWcdma, p, meas, 6, true);  // drawn whatever "Started" and "Exectuted" say
  const std::vector<std::string> texts = kav::test::ReportTexts(bars.calls);
  EXPECT_EQ(texts[1], "WCDMA Band V Channel Scan");
  for (const char* label : {"1007", "1012", "1032", "1037", "1062", "1087"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end()) << label;
  // The axis names just the six listed channels; an evenly stepped axis from 1007 would also show
  // 1017.
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "1017"), texts.end());
  size_t tallBars = 0;
  for (const std::string& c : bars.calls) {
    int l, t, w, h;
    // A bar outside the axis does not count: only filled rectangles with a positive height do.
    if (std::sscanf(c.c_str(), "fill %d %d %d %d", &l, &t, &w, &h) == 4 && h > 0) ++tallBars;
  }
  EXPECT_EQ(tallBars, 4u);
  EXPECT_EQ(bars.linesTaken, 21);
  // Band VI not selected: its bars (part 8) take nothing.
  EXPECT_TRUE(DrawPart(kWcdma, p, meas, 8, true).calls.empty());
  EXPECT_TRUE(DrawPart(kWcdma, p, meas, 9, true).ended);
}

// ================================================================ demo

TEST(BandScan, DemoFillsOnlySelectedSets) {
  // `selected` names the sets behind the chosen bits. A single bit can mean two sets, as with 0x1
  // for Band0A and Band0B.
  struct Case {
    const Library* lib;
    uint32_t bands;
    std::vector<std::string> selected;
  } cases[] = {{&kGsm, 0x8, {"GSM900"}}, {&kCdma, 0x1, {"Band0A", "Band0B"}}, {&kWcdma, 0x10, {"Band5A", "Band5B"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lib->name);
    StandIn groups = GroupSetter(1);
    SequenceHarness h;
    h.SetDemo(true);
    h.Add(&groups, nullptr, {});
    const int scan = h.Add(Item(*c.lib), Params(*c.lib, c.bands));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const double threshold = c.lib->defaultThreshold;
    size_t occupied = 0, selectedChannels = 0;
    for (size_t s = 0; s < c.lib->sets.size(); ++s) {
      Record r = RecordOf(*c.lib, h.Meas(scan), c.lib->sets[s]);
      const bool selected = std::find(c.selected.begin(), c.selected.end(), c.lib->sets[s]) != c.selected.end();
      EXPECT_EQ(r.Started(), 1) << c.lib->sets[s];
      EXPECT_EQ(r.Exectuted(), selected ? 1 : 0) << c.lib->sets[s];
      for (size_t i = 0; i < r.n; ++i) {
        if (!selected) {
          // An unselected set is started but keeps its zeros, so made-up levels cannot be mistaken
          // for a scan of that band.
          EXPECT_EQ(r.Power(i), 0.0);
          EXPECT_EQ(r.Failed(i), 0);
          continue;
        }
        ++selectedChannels;
        EXPECT_GE(r.Power(i), threshold - 30.0);
        EXPECT_LE(r.Power(i), threshold + 1.0);
        // The demo applies the same strict comparison as a real scan: a level equal to the
        // threshold is not occupied.
        EXPECT_EQ(r.Failed(i), r.Power(i) > threshold ? 1 : 0);
        occupied += r.Failed(i);
      }
    }
    // GSM900 alone has 124 channels, Band0A and Band0B have 799 + 33 = 832, and Band5A and Band5B
    // have 102 + 6 = 108.
    EXPECT_EQ(selectedChannels, c.lib == &kGsm ? 124u : c.lib == &kCdma ? 832u : 108u);
    EXPECT_EQ(h.Link().PassedCount.load() + h.Link().FailedCount.load(), 0);
    // Each occupied channel appears once in the report.
    int lines = 0;
    for (int part = 0; part <= c.lib->lastPart; ++part)
      lines += DrawPart(*c.lib, h.Params(scan), h.Meas(scan), part).linesTaken;
    // The occupied flags from the measurement block and the lines of the report must agree,
    // whatever levels the demo produced.
    EXPECT_EQ(static_cast<size_t>(lines), occupied);
  }
}

// ================================================================ dialog

TEST(BandScan, DialogShowsChecksAndStores) {
  kav::test::ScopedDialogs host;
  Block p = Params(kGsm, 0xFFFF0008u);  // bits above the GSM bands come from a file
  Put<int32_t>(p, kFilter, 12);         // matches no entry
  Put(p, kFrequency, 901.5);
  Put<int32_t>(p, kCount, 17);
  p[kReserved[0]] = 0x5A;
  std::vector<std::string> refusals;
  std::string caption;
  // The function is only queued here. It runs when ConfigureTest opens the dialog further down, so
  // the captured variables have to stay alive until then.
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    caption = s.Model().Caption();
    EXPECT_EQ(s.GetSelection(4004), -1);
    EXPECT_EQ(s.GetText(7008), "-70");
    EXPECT_EQ(s.GetText(7006), "3");
    EXPECT_EQ(s.GetText(7005), "-100");
    EXPECT_EQ(s.GetText(9019), "Enter your description here");
    EXPECT_TRUE(s.GetCheck(9013));
    EXPECT_FALSE(s.GetCheck(7000));
    // One value below the range, one above it and one that is no number. After each refusal the
    // dialog must stay open so that the entry can be corrected.
    for (const char* level : {"-70.5", "0.1", "abc"}) {
      s.SetText(7008, level);
      // Emptied before every click, so that entry 0 is the refusal this click caused.
      host->ClearLog();
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended()) << level;
      if (!host->Log().empty()) refusals.push_back(host->Log()[0].text);
    }
    s.SetText(7008, "0");
    // The level 0 is the upper limit and valid, so the refusal that follows can only be about the
    // description, one character too long.
    s.SetText(9019, std::string(41, 'd'));
    host->ClearLog();
    s.Click(kav::IDOK);
    EXPECT_FALSE(s.Ended());
    if (!host->Log().empty()) refusals.push_back(host->Log()[0].text);
    s.SetText(9019, std::string(39, 'd') + "e");  // 40 characters are accepted
    s.SetCheck(7000, true);
    s.SetCheck(9013, false);
    s.SetText(7006, "5");
    s.SetText(7005, "-95.5");
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item(kGsm).Item()->ConfigureTest(p.data());
  EXPECT_EQ(caption, "Search for Occupied GSM Channels");
  EXPECT_EQ(refusals, (std::vector<std::string>{kav::dlg::MsgNumberRange(-70, 0), kav::dlg::MsgNumberRange(-70, 0),
                                                kav::dlg::MsgEnterNumber(), kav::dlg::MsgMaxChars(40)}));
  // Rebuilt from the check boxes alone: GSM 450 was ticked and GSM 900 cleared, and the bits above
  // the GSM bands are gone.
  EXPECT_EQ(Get<uint32_t>(p, kBands), 0x1u);
  EXPECT_EQ(Get<double>(p, kMaxLevel), 0.0);
  EXPECT_EQ(Get<int32_t>(p, kAveraging), 5);
  EXPECT_EQ(Get<double>(p, kThreshold), -95.5);
  // With no entry selected, the dialog stores -1 in place of 12. The set-up step treats both alike
  // and sends no bandwidth command.
  EXPECT_EQ(Get<int32_t>(p, kFilter), -1);
  // The dialog accepts 40 characters, but the field has 40 bytes including the terminator, so the
  // final "e" is dropped.
  EXPECT_EQ(TextAt(p, kDescription, 40), std::string(39, 'd'));
  // Run fields and reserved bytes are never touched here.
  EXPECT_EQ(Get<double>(p, kFrequency), 901.5);
  EXPECT_EQ(Get<int32_t>(p, kCount), 17);
  EXPECT_EQ(p[kReserved[0]], 0x5A);

  // A chosen bandwidth stores its index; -70 is accepted.
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    s.Select(4004, 2);
    s.SetText(7008, "-70");
    s.Click(kav::IDOK);
    return s.Result();
  });
  // Runs on the block the first dialog left behind, so the -1 stored there is what the selection
  // replaces.
  Item(kGsm).Item()->ConfigureTest(p.data());
  EXPECT_EQ(Get<int32_t>(p, kFilter), 2);
  EXPECT_EQ(Get<double>(p, kMaxLevel), -70.0);
}

TEST(BandScan, DialogOffersEachLibrarysBandsAndCancelKeepsTheBlock) {
  struct Case {
    const Library* lib;
    int box;
    const char* text;
    uint32_t bit;
  } cases[] = {
      {&kGsm, 7000, "GSM 450", 0x1},
      {&kGsm, 7001, "GSM 480", 0x2},
      {&kGsm, 7002, "GSM 850", 0x4},
      {&kGsm, 9013, "GSM 900", 0x8},
      {&kGsm, 7003, "EGSM 900", 0x10},
      {&kGsm, 7004, "GSM 1800", 0x20},
      {&kGsm, 9015, "GSM 1900", 0x40},
      {&kCdma, 19006, "Band Class 0 (US Cellular / Korean Cellular)", 0x1},
      {&kCdma, 19000, "Band Class 1 (North American PCS)", 0x2},
      {&kCdma, 19001, "Band Class 2 (TACS Band)", 0x4},
      {&kCdma, 19002, "Band Class 3 (JTACS Band)", 0x8},
      {&kCdma, 19003, "Band Class 4 (Korean PCS)", 0x10},
      {&kCdma, 19004, "Band Class 5 (NMT-450)", 0x20},
      {&kCdma, 19005, "Band Class 6 (IMT 2000)", 0x40},
      {&kCdma, 19007, "Band Class 7 (North American 700 MHz Cellular Band)", 0x80},
      {&kCdma, 19008, "Band Class 8 (1800 MHz Band)", 0x100},
      {&kCdma, 19009, "Band Class 9 (900 MHz Band)", 0x200},
      {&kCdma, 19010, "Band Class 10 (Secondary 800 MHz Band)", 0x400},
      {&kCdma, 19011, "Band Class 11 (400 MHz European PAMR Band)", 0x800},
      {&kWcdma, 19000, "Band I", 0x1},
      {&kWcdma, 19001, "Band II", 0x2},
      {&kWcdma, 19002, "Band III", 0x4},
      {&kWcdma, 19003, "Band IV", 0x8},
      {&kWcdma, 19004, "Band V", 0x10},
      {&kWcdma, 19005, "Band VI", 0x20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    kav::test::ScopedDialogs host;
    Block p = Params(*c.lib, 0);
    // A pattern other than zero, so the comparison after Cancel also notices a reserved byte that
    // was cleared.
    for (size_t at : kReserved) p[at] = 0x77;
    const Block before = p;
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      const kav::dlg::Control* box = s.Model().Find(c.box);
      EXPECT_NE(box, nullptr);
      if (box) {
        EXPECT_EQ(s.Model().CaptionOf(*box), c.text);
      }
      EXPECT_EQ(s.Model().Caption(), c.lib->name);
      s.SetCheck(c.box, true);
      s.SetText(7005, "-1");
      s.Select(4004, 0);
      // The check box, threshold and bandwidth have been changed by now; Cancel has to discard all
      // three.
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    Item(*c.lib).Item()->ConfigureTest(p.data());
    EXPECT_EQ(p, before);
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      s.SetCheck(c.box, true);
      s.Click(kav::IDOK);
      return s.Result();
    });
    Item(*c.lib).Item()->ConfigureTest(p.data());
    // The block started with no band selected, so the value must be this box's bit and nothing
    // else, which also shows that no other box was ticked.
    EXPECT_EQ(Get<uint32_t>(p, kBands), c.bit);
  }
}

}  // namespace
