// The channel sets, report pages and graphs of the three band scan libraries, and the block layout that follows from them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kav::bandscan {

// One channel set: a range of consecutive channels, or (listed) a short list shown as one report page.
struct ChannelSet {
  const char* name;             // the set's name; also the prefix of its stored keys
  uint32_t bit;                 // its bit in "Selected Bands"
  int32_t first;                // number of the channel at index 0
  int32_t channelStep;          // number step between neighbours (ignored when `channels` is given)
  const int32_t* channels;      // irregular lists: the channel number of each index
  int32_t count;                // channels in the set
  bool listed;                  // the report lists the whole set on one page
  double firstMHz;              // downlink frequency of the channel at index 0
  double spacingMHz;            // tuning step per index, from the frequency of the set's preparation
  const double* listMHz;        // instead: the frequency of each index (stored as the current frequency first)
  int32_t labelBase;            // the operator notice names index i as labelBase + labelStep * i,
  int32_t labelStep;            // or by `channels` when labelStep is 0
  bool keepsFrequency;          // its preparation leaves "Current Frequency" as it is
  int lineNameId;               // string id of its report line name
};

constexpr int32_t ChannelAt(const ChannelSet& s, int32_t index) {
  return s.channels != nullptr ? s.channels[index] : s.first + s.channelStep * index;
}
constexpr int32_t LastChannel(const ChannelSet& s) { return ChannelAt(s, s.count - 1); }
constexpr int32_t NoticeLabel(const ChannelSet& s, int32_t index) {
  return s.labelStep != 0 ? s.labelBase + s.labelStep * index : ChannelAt(s, index);
}

// ---------------------------------------------------------------- measurement block

// One record per set, back to back: the levels, the occupied flags, "Started" and
// "Exectuted", padded to the next multiple of 8 bytes.
constexpr size_t PowerAt(int32_t /*count*/) { return 0; }
constexpr size_t FailedAt(int32_t count) { return 8 * static_cast<size_t>(count); }
constexpr size_t StartedAt(int32_t count) { return 9 * static_cast<size_t>(count); }
constexpr size_t ExectutedAt(int32_t count) { return 9 * static_cast<size_t>(count) + 1; }
constexpr size_t RecordBytes(int32_t count) { return (ExectutedAt(count) + 1 + 7) / 8 * 8; }

// The same record as a struct: each library's measurement block is one member per set (BandScanBlocks.h).
template <int N>
struct SetRecord {
  double Power[N];
  uint8_t Failed[N];  // flags
  uint8_t Started;
  uint8_t Exectuted;
};
static_assert(sizeof(SetRecord<35>) == RecordBytes(35) && offsetof(SetRecord<35>, Failed) == FailedAt(35) &&
              offsetof(SetRecord<35>, Started) == StartedAt(35) && offsetof(SetRecord<35>, Exectuted) == ExectutedAt(35));
static_assert(sizeof(SetRecord<374>) == RecordBytes(374) && sizeof(SetRecord<2>) == RecordBytes(2));

constexpr size_t RecordOffset(std::span<const ChannelSet> sets, size_t index) {
  size_t offset = 0;
  for (size_t i = 0; i < index; ++i) offset += RecordBytes(sets[i].count);
  return offset;
}
constexpr size_t MeasBytes(std::span<const ChannelSet> sets) { return RecordOffset(sets, sets.size()); }

// ---------------------------------------------------------------- report pages

// A page of the channel tables: channels first…last of one set, or the whole of a listed set.
struct Page {
  int set;
  int32_t first;
  int32_t last;
  bool wholeList;
};

// Pages starting at start, start + step, … up to lastStart; each ends where the next page of
// its set starts, the set's last page at the set's last channel.
struct PageRun {
  int set;
  int32_t start;
  int32_t step;
  int32_t lastStart;
  bool wholeList;
};
constexpr PageRun Run(int set, int32_t start, int32_t step, int32_t lastStart) { return {set, start, step, lastStart, false}; }
constexpr PageRun One(int set, int32_t start) { return {set, start, 1, start, false}; }
constexpr PageRun WholeList(int set) { return {set, 0, 1, 0, true}; }

constexpr size_t CountPages(std::span<const PageRun> runs) {
  size_t n = 0;
  for (const PageRun& r : runs) n += r.wholeList ? 1 : static_cast<size_t>((r.lastStart - r.start) / r.step + 1);
  return n;
}

template <size_t N>
constexpr std::array<Page, N> ExpandPages(std::span<const ChannelSet> sets, std::span<const PageRun> runs) {
  std::array<Page, N> pages{};
  size_t k = 0;
  for (const PageRun& r : runs) {
    if (r.wholeList) {
      pages[k++] = {r.set, 0, 0, true};
      continue;
    }
    for (int32_t start = r.start; start <= r.lastStart; start += r.step) pages[k++] = {r.set, start, 0, false};
  }
  for (size_t i = 0; i < N; ++i) {
    if (pages[i].wholeList) continue;
    const bool nextInSet = i + 1 < N && pages[i + 1].set == pages[i].set && !pages[i + 1].wholeList;
    pages[i].last = nextInSet ? pages[i + 1].first - 1 : LastChannel(sets[static_cast<size_t>(pages[i].set)]);
  }
  return pages;
}

// Every set has its pages together; a range set's pages follow each other without gap or
// overlap from its first to its last channel, a listed set has its one whole page.
constexpr bool PagesCoverTheSets(std::span<const ChannelSet> sets, std::span<const Page> pages) {
  for (size_t s = 0; s < sets.size(); ++s) {
    int32_t next = sets[s].first;
    size_t seen = 0, firstAt = pages.size(), lastAt = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
      if (pages[i].set != static_cast<int>(s)) continue;
      if (seen++ == 0) firstAt = i;
      lastAt = i;
      if (pages[i].wholeList != sets[s].listed) return false;
      if (pages[i].wholeList) continue;
      if (pages[i].first != next || pages[i].last < pages[i].first) return false;
      next = pages[i].last + 1;
    }
    if (seen == 0 || lastAt - firstAt + 1 != seen) return false;
    if (sets[s].listed ? seen != 1 : next != LastChannel(sets[s]) + 1) return false;
  }
  return true;
}

// ---------------------------------------------------------------- graphs

struct Graph {
  int set;
  double xMin, xMax, xStep;  // channel axis of a curve
  int titleId;
  bool bars;                 // the fixed-list sets of WCDMA band V and VI: bars in 17 slots
  int gateSet;               // the set whose "Exectuted" flag lets the curve be drawn
};

// The bar slots: channels 1007, 1012, … 1087.
constexpr int32_t kBarFirstChannel = 1007;
constexpr int32_t kBarChannelStep = 5;
constexpr int kBarSlots = 17;

// ---------------------------------------------------------------- dialog check boxes

struct BandBox {
  int id;        // control id, also the string id of its text
  uint32_t bit;
};

// ---------------------------------------------------------------- one library

struct Variant {
  std::span<const ChannelSet> sets;
  std::span<const Page> pages;
  std::span<const Graph> graphs;
  std::span<const BandBox> boxes;
  uint32_t defaultBands;
  double defaultThreshold;
  const char* tuneFormat;  // the tuning command
  size_t measBytes;
};

// ================================================================ GSM ("BandScan")

inline constexpr ChannelSet Range(const char* name, uint32_t bit, int32_t first, int32_t last, double firstMHz,
                                  double spacingMHz, int lineNameId) {
  return ChannelSet{name, bit, first, 1, nullptr, last - first + 1, false, firstMHz, spacingMHz, nullptr, first, 1,
                    false, lineNameId};
}

inline constexpr ChannelSet kGsmSets[] = {
    Range("GSM450", 0x1, 259, 293, 460.6, 0.2, 32),    Range("GSM480", 0x2, 306, 340, 489.0, 0.2, 33),
    Range("GSM850", 0x4, 128, 251, 869.2, 0.2, 34),    Range("GSM900", 0x8, 1, 124, 935.2, 0.2, 35),
    Range("EGSM900", 0x10, 975, 1023, 925.2, 0.2, 36), Range("GSM1800", 0x20, 512, 885, 1805.2, 0.2, 37),
    Range("GSM1900", 0x40, 512, 810, 1930.2, 0.2, 38),
};
inline constexpr PageRun kGsmPageRuns[] = {
    Run(0, 259, 20, 279), Run(1, 306, 20, 326), Run(2, 128, 20, 228), Run(3, 1, 20, 101),
    Run(4, 975, 25, 1000), Run(5, 512, 20, 872), Run(6, 512, 20, 792),
};
inline constexpr auto kGsmPages = ExpandPages<CountPages(kGsmPageRuns)>(kGsmSets, kGsmPageRuns);
inline constexpr Graph kGsmGraphs[] = {
    {0, 259, 294, 5, 23, false, 0}, {1, 306, 341, 5, 24, false, 1},   {2, 128, 252, 5, 25, false, 2},
    {3, 1, 124, 5, 26, false, 3},   {4, 975, 1024, 5, 27, false, 4},  {5, 512, 886, 20, 28, false, 5},
    {6, 512, 811, 20, 29, false, 6},
};
inline constexpr BandBox kGsmBoxes[] = {{7000, 0x1}, {7001, 0x2},  {7002, 0x4},  {9013, 0x8},
                                        {7003, 0x10}, {7004, 0x20}, {9015, 0x40}};
inline constexpr Variant kGsmVariant{kGsmSets, kGsmPages, kGsmGraphs, kGsmBoxes, 0x8, -100.0,
                                     "%i;RFAN:FREQ %3.1f MHz", MeasBytes(kGsmSets)};

static_assert(kGsmVariant.measBytes == 9392);
static_assert(RecordOffset(kGsmSets, 3) == 1760 && RecordOffset(kGsmSets, 6) == 6696);
static_assert(kGsmPages.size() == 52 && PagesCoverTheSets(kGsmSets, kGsmPages));
static_assert(kGsmPages[15].first == 101 && kGsmPages[15].last == 124 && kGsmPages[36].first == 872);

// ================================================================ CDMA ("BandScan2")

// Neighbouring channels lie one band-class channel spacing apart (30 kHz in band class 0,
// 50 kHz in the PCS-like classes, 25 kHz, 20 kHz or 12.5 kHz elsewhere): the tuning command
// carries four decimals so that no two channels of a set are tuned alike.
inline constexpr ChannelSet kCdmaSets[] = {
    Range("Band0A", 0x1, 1, 799, 870.03, 0.03, 38),
    Range("Band0B", 0x1, 991, 1023, 869.04, 0.03, 38),
    Range("Band1", 0x2, 0, 1199, 1930.0, 0.05, 32),
    Range("Band2A", 0x4, 0, 1000, 934.9875, 0.025, 33),
    Range("Band2B", 0x4, 1329, 2047, 917.0125, 0.025, 33),
    Range("Band3A", 0x8, 1, 799, 860.0125, 0.0125, 34),
    Range("Band3B", 0x8, 801, 1039, 843.0125, 0.0125, 34),
    Range("Band3C", 0x8, 1041, 1199, 838.0125, 0.0125, 34),
    Range("Band3D", 0x8, 1201, 1600, 832.0125, 0.0125, 34),
    Range("Band4", 0x10, 0, 599, 1750.0, 0.05, 35),
    Range("Band5A", 0x20, 1, 300, 460.0, 0.025, 36),
    Range("Band5B", 0x20, 539, 871, 421.675, 0.025, 36),
    Range("Band5C", 0x20, 1039, 1473, 461.31, 0.02, 36),
    Range("Band5D", 0x20, 1792, 2016, 489.0, 0.02, 36),
    Range("Band6", 0x40, 0, 1199, 2110.0, 0.05, 37),
    Range("Band7", 0x80, 0, 359, 746.0, 0.05, 40),
    Range("Band8", 0x100, 0, 1499, 1805.0, 0.05, 41),
    Range("Band9", 0x200, 0, 699, 925.0, 0.05, 42),
    Range("Band10A", 0x400, 0, 719, 851.0, 0.025, 43),
    Range("Band10B", 0x400, 720, 919, 935.0, 0.025, 43),
    Range("Band11A", 0x800, 1, 400, 460.0, 0.025, 48),
    Range("Band11B", 0x800, 1001, 1400, 420.0, 0.025, 48),
};
inline constexpr PageRun kCdmaPageRuns[] = {
    Run(0, 1, 25, 776),   One(1, 991),  One(1, 1012),          Run(2, 0, 25, 1175),   Run(3, 0, 25, 975),
    One(4, 1329),         Run(4, 1350, 25, 2025),              One(5, 1),             Run(5, 25, 25, 775),
    One(6, 801),          Run(6, 825, 25, 1025),               One(7, 1041),          Run(7, 1050, 25, 1175),
    One(8, 1201),         Run(8, 1225, 25, 1575),              Run(9, 0, 25, 575),    One(10, 1),
    Run(10, 25, 25, 275), One(11, 539), Run(11, 550, 25, 850), One(12, 1039),         Run(12, 1050, 25, 1450),
    One(13, 1792),        Run(13, 1800, 25, 1975),             One(13, 2001),         Run(14, 0, 25, 1175),
    Run(15, 0, 25, 350),  Run(16, 0, 25, 1475),                Run(17, 0, 25, 675),   Run(18, 0, 25, 700),
    One(19, 720),         Run(19, 750, 25, 900),               One(20, 1),            Run(20, 25, 25, 375),
    One(21, 1001),        Run(21, 1025, 25, 1375),
};
inline constexpr auto kCdmaPages = ExpandPages<CountPages(kCdmaPageRuns)>(kCdmaSets, kCdmaPageRuns);
inline constexpr Graph kCdmaGraphs[] = {
    {0, 1, 799, 50, 29, false, 0},        {1, 991, 1023, 5, 29, false, 1},    {2, 0, 1199, 100, 23, false, 2},
    {3, 0, 1000, 100, 24, false, 3},      {4, 1329, 2047, 50, 24, false, 4},  {5, 1, 799, 50, 25, false, 5},
    {6, 801, 1039, 20, 25, false, 6},     {7, 1041, 1199, 10, 25, false, 7},  {8, 1201, 1600, 25, 25, false, 8},
    {9, 0, 599, 50, 26, false, 9},        {10, 1, 300, 20, 27, false, 10},    {11, 539, 871, 20, 27, false, 11},
    {12, 1039, 1473, 50, 27, false, 12},  {13, 1792, 2016, 20, 27, false, 13}, {14, 0, 1199, 100, 28, false, 14},
    {15, 0, 359, 20, 30, false, 15},      {16, 0, 1499, 100, 44, false, 16},  {17, 0, 699, 50, 45, false, 17},
    {18, 0, 719, 50, 46, false, 18},      {19, 720, 919, 20, 46, false, 19},  {20, 1, 400, 25, 47, false, 20},
    {21, 1001, 1400, 25, 47, false, 21},
};
inline constexpr BandBox kCdmaBoxes[] = {
    {19006, 0x1},  {19000, 0x2},  {19001, 0x4},  {19002, 0x8},   {19003, 0x10},  {19004, 0x20},
    {19005, 0x40}, {19007, 0x80}, {19008, 0x100}, {19009, 0x200}, {19010, 0x400}, {19011, 0x800},
};
inline constexpr Variant kCdmaVariant{kCdmaSets, kCdmaPages, kCdmaGraphs, kCdmaBoxes, 0x2, -106.0,
                                      "%i;RFAN:FREQ %3.4f MHz", MeasBytes(kCdmaSets)};

static_assert(kCdmaVariant.measBytes == 114656);
static_assert(kCdmaPages.size() == 514 && PagesCoverTheSets(kCdmaSets, kCdmaPages));
static_assert(kCdmaPages[34].set == 2 && kCdmaPages[34].first == 0 && kCdmaPages[121].first == 975 &&
              kCdmaPages[121].last == 1000 && kCdmaPages[293].first == 2001 && kCdmaPages[513].first == 1375 &&
              kCdmaPages[513].last == 1400);

// ================================================================ WCDMA ("BandScan3")

inline constexpr int32_t kBand5BChannels[] = {1007, 1012, 1032, 1037, 1062, 1087};
inline constexpr double kBand5BMHz[] = {871.5, 872.5, 876.5, 877.5, 882.5, 887.5};
inline constexpr int32_t kBand6BChannels[] = {1037, 1062};
inline constexpr double kBand6BMHz[] = {877.5, 882.5};

inline constexpr ChannelSet kWcdmaSets[] = {
    Range("Band1", 0x1, 10562, 10838, 2112.4, 0.2, 32),
    Range("Band2A", 0x2, 9662, 9938, 1932.4, 0.2, 33),
    // The additional channels of band II and IV: the notice counts them from the main range's first number.
    ChannelSet{"Band2B", 0x2, 412, 25, nullptr, 12, true, 1932.5, 5.0, nullptr, 9662, 25, false, 33},
    Range("Band3", 0x4, 9037, 9388, 1807.4, 0.2, 34),
    Range("Band4A", 0x8, 10562, 10763, 2112.4, 0.2, 35),
    ChannelSet{"Band4B", 0x8, 1462, 25, nullptr, 9, true, 2112.5, 5.0, nullptr, 1462, 25, false, 35},
    Range("Band5A", 0x10, 4357, 4458, 871.4, 0.2, 36),
    ChannelSet{"Band5B", 0x10, 1007, 0, kBand5BChannels, 6, true, 871.5, 0.0, kBand5BMHz, 0, 0, false, 36},
    Range("Band6A", 0x20, 4387, 4413, 877.4, 0.2, 37),
    ChannelSet{"Band6B", 0x20, 1037, 0, kBand6BChannels, 2, true, 877.5, 0.0, kBand6BMHz, 0, 0, true, 37},
};
inline constexpr PageRun kWcdmaPageRuns[] = {
    Run(0, 10562, 25, 10812), WholeList(2), Run(1, 9662, 25, 9912), Run(3, 9037, 25, 9362), WholeList(5),
    Run(4, 10562, 25, 10737), WholeList(7), Run(6, 4357, 25, 4432), WholeList(9),           Run(8, 4387, 25, 4387),
};
inline constexpr auto kWcdmaPages = ExpandPages<CountPages(kWcdmaPageRuns)>(kWcdmaSets, kWcdmaPageRuns);
inline constexpr Graph kWcdmaGraphs[] = {
    {0, 10562, 10838, 18, 23, false, 0}, {2, 412, 687, 25, 24, false, 1},     {1, 9662, 9938, 18, 24, false, 1},
    {3, 9037, 9388, 25, 25, false, 3},   {5, 1462, 1662, 25, 26, false, 4},   {4, 10562, 10763, 18, 26, false, 4},
    {7, 0, 0, 0, 27, true, 7},           {6, 4357, 4458, 10, 27, false, 6},   {9, 0, 0, 0, 28, true, 9},
    {8, 4387, 4413, 2, 28, false, 8},
};
inline constexpr BandBox kWcdmaBoxes[] = {{19000, 0x1}, {19001, 0x2}, {19002, 0x4},
                                          {19003, 0x8}, {19004, 0x10}, {19005, 0x20}};
inline constexpr Variant kWcdmaVariant{kWcdmaSets, kWcdmaPages, kWcdmaGraphs, kWcdmaBoxes, 0x1, -108.0,
                                       "%i;RFAN:FREQ %3.1f MHz", MeasBytes(kWcdmaSets)};

static_assert(kWcdmaVariant.measBytes == 11440);
static_assert(kWcdmaPages.size() == 53 && PagesCoverTheSets(kWcdmaSets, kWcdmaPages));
static_assert(kWcdmaPages[10].first == 10812 && kWcdmaPages[10].last == 10838 && kWcdmaPages[11].wholeList &&
              kWcdmaPages[52].first == 4387 && kWcdmaPages[52].last == 4413);
static_assert(LastChannel(kWcdmaSets[2]) == 687 && LastChannel(kWcdmaSets[5]) == 1662);

}  // namespace kav::bandscan
