// "GSM Call Edge" in the item harness: blocks, keys, steps against a scripted tester, verdicts, report, dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "EdgeBlocks.h"
#include "ItemStrings.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/Messages.h"

namespace {

using edge::EdgeMeas;
using edge::EdgeParams;
using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Channel;
using kav::test::Exchange;
using kav::test::Item;
using kav::test::Marker;
using kav::test::ReportTexts;
using kav::test::ScopedDialogs;
using kav::test::SequenceHarness;
using kav::test::StandIn;
using kav::test::Tester;

// Returns a fresh copy of the item's default block by value, so a test can change any field
// without affecting what the next caller gets.
EdgeParams Defaults() { return kav::test::DefaultsAs<EdgeParams>(Item()); }

// Where the arrays lie when present: behind the fixed part in the order burst, modulation, switching.
constexpr size_t kFixedPart = sizeof(EdgeMeas);
// The block sizes follow from these: the burst array holds 668 doubles, 5344 bytes, and a spectrum
// array 73 doubles, 584 bytes. With the 512 fixed bytes a block with all three arrays has 512 +
// 5344 + 584 + 584 = 7024 bytes.
constexpr size_t kBurstBytes = sizeof(edge::BurstArray);
constexpr size_t kSpectrumBytes = sizeof(edge::SpectrumArray);
constexpr int kBurstPoints = static_cast<int>(std::size(edge::BurstArray{}.Values));
// A spectrum array is a grid with the carrier at index 36 and 50 kHz per index. So 0.4 MHz below
// the carrier is index 28, 0.25 MHz above it is index 41, and 1.8 MHz on either side is index 0 or
// 72.
constexpr int kSpectrumPoints = edge::kGridPoints;

// The doubles of an array that lies `offset` bytes into a measurement block.
std::vector<double> ArrayAt(const std::vector<uint8_t>& meas, size_t offset, int count) {
  // The block is a plain byte vector, so the doubles are copied out rather than read through a
  // cast pointer, which would need correct alignment. Nothing here checks the range: the caller
  // must pass an offset and count that lie inside the block, as 512 and 668 do for a block with
  // the burst array.
  std::vector<double> values(static_cast<size_t>(count));
  std::memcpy(values.data(), meas.data() + offset, values.size() * sizeof(double));
  return values;
}

// Every result and spectrum switched off: only the state steps queue commands.
EdgeParams NothingMeasured() {
  // Clears the 17 result flags, the same number as the passes counted in a run with the defaults.
  // The graph flags are not in the list because their default is 0 already. Tests switch single
  // flags back on, so that a counter or a row can come from that one result alone.
  EdgeParams p = Defaults();
  for (uint8_t* flag : {&p.Evm95Enabled, &p.MagError95Enabled, &p.PhaseError95Enabled, &p.AvgPowerEnabled,
                     &p.EvmPeakEnabled, &p.EvmRmsEnabled, &p.FreqErrorEnabled, &p.RmsMagErrorEnabled,
                     &p.PeakMagErrorEnabled, &p.OriginOffsetEnabled, &p.PeakPowerEnabled, &p.PeakPhaseErrorEnabled,
                     &p.RmsPhaseErrorEnabled, &p.SpecModEnabled, &p.SpecSwEnabled, &p.TemplateEnabled,
                     &p.TimingErrorEnabled})
    *flag = false;
  return p;
}

// Function-group addresses as the initialisation hands them out here: entry i holds address i.
int AddressOf(int group) { return group; }

// Entry 0 gets -1, so a current address of 0 matches no entry of the table, while each other group
// i is found at address i. Scripts therefore carry the numeric group constant as their command
// prefix.
void AssignGroups(SubModuleLink& link, int current) {
  for (int i = 0; i < SecAddrCount; ++i) link.SecAddressTable[i] = i == 0 ? -1 : AddressOf(i);
  link.CurrentSecAddress = current;
}

// Stands for the call set-up item before: the tester's groups, the call's function group and the options.
StandIn CallSetup(int address, const char* options) {
  // The lambda copies the address and the options pointer, not the text behind it. The text must
  // outlive the run, which string literals do.
  return StandIn("GSM Call Setup", [=](SubModuleLink& l) {
    AssignGroups(l, address);
    l.TesterOptions = options;
  });
}

// The many tester lines of the scripts here read better short.
Exchange T(std::string command, std::string answer = {}) { return Tester(std::move(command), std::move(answer)); }

// The report as rows: the texts of one line joined by " | ", an absent limit as "[]", a value
// drawn in the passed or failed colour marked [P] or [F], and "----" for a rule across the report.
std::vector<std::string> ReportRows(const std::vector<std::string>& calls) {
  // Calls are grouped by their y coordinate in drawing order: a piece joins the last row only
  // while its y equals that of the piece before it. Text drawn later at an earlier height
  // therefore opens a new row instead of being sorted back into the old one.
  std::vector<std::string> rows;
  int rowY = -1;
  auto add = [&](int y, const std::string& piece) {
    // The first piece opens a row whatever its y is, because there is no last row to append to.
    if (rows.empty() || y != rowY) {
      rows.push_back(piece);
      rowY = y;
    } else {
      rows.back() += " | " + piece;
    }
  };
  for (const std::string& call : calls) {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    char colour[7] = {};
    // The colour buffer holds six hex digits and the terminator, which is why the scan is bounded
    // to %6s. All three conversions must succeed, so calls of another kind fall through to the
    // next pattern.
    if (std::sscanf(call.c_str(), "text %d %d %6s", &x1, &y1, colour) == 3) {
      const size_t open = call.find('"');
      // Takes what lies between the first quotation mark and the last character of the call, which
      // is the closing mark. Quotation marks inside the text survive, since only the first one is
      // searched for.
      std::string text = call.substr(open + 1, call.size() - open - 2);
      // The digits stand in the order blue, green, red: 008000 is green in either reading, but
      // 000080 is dark red and not blue. Any other colour adds no mark, so rows such as "not
      // performed" and "NAN" show that they were drawn as neither passed nor failed.
      if (std::string(colour) == "008000") text += " [P]";
      if (std::string(colour) == "000080") text += " [F]";
      add(y1, text);
    } else if (std::sscanf(call.c_str(), "rect %d %d %d %d", &x1, &y1, &x2, &y2) == 4) {
      // A limit box counts by its upper edge, so it lands in the row of the text only if both
      // start at the same height.
      add(y1, "[]");
    } else if (std::sscanf(call.c_str(), "line %d %d %d %d", &x1, &y1, &x2, &y2) == 4 && y1 == y2 && x1 == 10 &&
               x2 == 640) {
      rows.push_back("----");
      // Forgetting the height makes the next text open a row of its own, so it cannot be joined to
      // the rule.
      rowY = -1;
    }
  }
  return rows;
}

// A whole run: call set-up, the EDGE item, and a test end.
struct RunResult {
  // The outcome of the harness run itself. It says nothing about the verdicts: a run with failed
  // results can still be ok, as the packet data scenario shows.
  bool ok;
  std::vector<std::string> errors;
  // Both blocks as the run left them. The item writes into its parameter block too, for example
  // Connector, MultiSlot and PacketData, so tests read these back from here and not from the
  // parameters they passed in.
  std::vector<uint8_t> params, meas;
  int passed, failed, nan;
  std::vector<std::string> messages;
  std::vector<std::string> itemsRun;
  std::vector<std::string> report;  // texts of the report lines, without graphs
};

// Builds a three-item sequence, runs it and copies out everything the tests look at, so nothing in
// the result depends on the harness after the return. The item at the end shows whether the run
// reached the test end after the EDGE item finished or stopped. In demo mode the script can be
// empty.
RunResult RunEdge(int address, const char* options, const EdgeParams& p, std::vector<Exchange> script,
                  bool demo = false) {
  // The harness is given the addresses of these two items. They are declared before it, so they
  // are destroyed after it and stay valid as long as it exists.
  StandIn setup = CallSetup(address, options);
  Marker end("Test End");
  SequenceHarness h;
  h.SetDemo(demo);
  h.Add(&setup, nullptr, {});
  // The index is kept because the blocks are asked for by item, and the EDGE item is not the first
  // in the sequence.
  const int edgeIndex = h.Add(Item(), BytesOf(p));
  h.Add(&end, nullptr, {});
  h.Expect(std::move(script));
  RunResult r;
  // The errors, blocks, counters and the report are all read after this call, since the run
  // produces them.
  r.ok = h.Run();
  r.errors = h.Errors();
  r.params = h.Params(edgeIndex);
  r.meas = h.Meas(edgeIndex);
  r.passed = h.Link().PassedCount;
  r.failed = h.Link().FailedCount;
  r.nan = h.Link().NanCount;
  for (const auto& shown : h.Dialogs().Log()) r.messages.push_back(shown.text);
  r.itemsRun = h.ItemsRun();
  r.report = ReportRows(h.DrawReport(false));
  return r;
}

// Puts the separator before each part but the first, so {"a", "b"} gives "a,b" with no trailing
// comma, and an empty list gives an empty text. Part counts of built answers rely on this:
// Repeated("1.5", 5) has exactly five parts.
std::string Join(const std::vector<std::string>& parts, const char* separator = ",") {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? separator : "") + parts[i];
  return text;
}

// An answer of `count` parts, each `value`.
std::string Repeated(const std::string& value, size_t count) { return Join(std::vector<std::string>(count, value)); }

// The modulation answer: per quantity after the three percentiles, current (999, never read),
// average and maximum.
const char* const kModulationAnswer =
    "3.0,2.0,1.5,999,12.0,14.0,999,4.0,5.0,999,8.0,9.0,999,3.0,3.5,999,6.0,7.0,999,1.0,1.2,999,-40.0,-38.0,999,"
    "-25.0,-30.0";

// ---------------------------------------------------------------- blocks and keys

std::string Tag(const char* key) {
  // The store holds keys in a changed spelling: "Timing Error Upper Limit" becomes
  // "Timing_Error_Upper_Limit". Passing the expected keys through the same conversion lets the
  // tables keep the readable form.
  std::string tag;
  SubModuleLink::ConvertToTag(tag, key);
  return tag;
}

// The parameter keys in stored order with the default of each: the file format of the block.
TEST(GsmEdgeCall, StoresSixtySevenParameterKeysInOrderWithTheirDefaults) {
  // The position in this table is part of the check, because tags are compared index by index.
  // "Timing Error Upper Limit" stands at index 23 and again at 44. Floating-point values carry six
  // decimals in the store, while flags, counts and masks are plain integers, such as 24 for the
  // offsets of bits 3 and 4.
  const std::pair<const char*, const char*> expected[] = {
      {"95 Percentile EVM Enabled", "1"}, {"95 Percentile Magnitude Error Enabled", "1"},
      {"95 Percentile Phase Error Enabled", "1"}, {"Average Power Enabled", "1"},
      {"Burst Power Graph Enabled", "0"}, {"EVM Peak Enabled", "1"}, {"EVM RMS Enabled", "1"},
      {"Frequency Error Enabled", "1"}, {"RMS Magnitude Error Enabled", "1"}, {"Peak Magnitude Error Enabled", "1"},
      {"Modulation Graphics Enabled", "0"}, {"Origin Offset Enabled", "1"}, {"Peak Burst Power Enabled", "1"},
      {"Peak Phase Error Enabled", "1"}, {"RMS Phase Error Enabled", "1"},
      {"Spectrum due to Modulation Graphics Enabled", "0"}, {"Spectrum due to Switching Graphics Enabled", "0"},
      {"Spectrum due to Modulation Enabled", "1"}, {"Spectrum due to Switching Enabled", "1"},
      {"Template Matching Enabled", "1"}, {"Timing Error Enabled", "1"},
      {"Description", "Enter your description here"}, {"Meas Slot", "3"},
      {"Timing Error Upper Limit", "2.000000"}, {"Power Measurement Activated", "0"},
      {"Modulation Measurement Activated", "0"}, {"Spectrum Modulation Offsets", "24"},
      {"Spectrum Switching Offsets", "24"}, {"95 Percentile EVM Upper Limit", "15.000000"},
      {"95 Percentile Magnitude Error Upper Limit", "5.000000"}, {"95 Percentile Phase Error Upper Limit", "5.000000"},
      {"Power Modulation Number of Bursts", "100"}, {"EVM Peak Upper Limit", "30.000000"},
      {"EVM RMS Upper Limit", "9.000000"}, {"Frequency Error Upper Limit", "90.000000"},
      {"Peak Magnitude Error Upper Limit", "17.700000"}, {"RMS Magnitude Error Upper Limit", "12.500000"},
      {"Origin Offset Upper Limit", "-30.000000"}, {"Peak Phase Error Upper Limit", "20.000000"},
      {"RMS Phase Error Upper Limit", "5.000000"}, {"Power Lower Limit", "31.000000"},
      {"Power Upper Limit", "33.000000"}, {"Spectrum due to Switching Number of Bursts", "10"},
      {"Spectrum due to Modulation Number of Bursts", "200"}, {"Timing Error Upper Limit", "2.000000"},
      {"Measurement Mode", "0"}, {"Attenuation In", "0.000000"}, {"Attenuation Out", "0.000000"}, {"TCH", "62"},
      {"TCH Level", "-85.000000"}, {"PCL", "5"}, {"Time Slot", "3"}, {"GPRS Option available", "0"},
      {"Packet Data active", "0"}, {"Connector", "0"}, {"Multi Slot active", "0"},
      {"Variable Offset 1 Active", "0"}, {"Variable Offset 2 Active", "0"}, {"Variable Offset 3 Active", "0"},
      {"Variable Offset 4 Active", "0"}, {"Variable Offset 1 Frequency", "0.800000"},
      {"Variable Offset 2 Frequency", "1.000000"}, {"Variable Offset 3 Frequency", "1.400000"},
      {"Variable Offset 4 Frequency", "1.600000"}, {"Slot Count", "1"}, {"Spectrum Measurement active", "0"},
      {"Variable Offset Selected", "0"},
  };
  EXPECT_EQ(Item().Name(), "GSM Call Edge");
  // The byte size of the parameter block is pinned next to its keys, so a field added to or
  // removed from the block shows up here even if no key changes.
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 344);
  SubModuleLink link;
  std::vector<uint8_t> p = Item().DefaultParams();
  link.ClearParams();
  Item().Item()->SaveParameter(&link, p.data());
  // The loop below indexes the stored tags and values by the length of the expected table, so a
  // different length has to end the test here.
  ASSERT_EQ(link.ParamTags.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(link.ParamTags[i], Tag(expected[i].first)) << i;
    EXPECT_EQ(link.ParamValues[i], expected[i].second) << expected[i].first;
  }
}

// "Timing Error Upper Limit" is stored twice; the first field is the limit every step uses, and
// a reload from the store keeps both values in their places.
TEST(GsmEdgeCall, TheTimingLimitKeyTwiceKeepsTheLimitThatIsUsed) {
  EdgeParams p = Defaults();
  // Two different values make the fields distinguishable: if the load gave both keys the first or
  // the last value, one of the two comparisons at the end would fail.
  p.TimingErrorLimit = 5.0;
  p.TimingErrorLimit2 = 7.0;
  SubModuleLink link;
  std::vector<uint8_t> bytes = BytesOf(p);
  link.ClearParams();
  Item().Item()->SaveParameter(&link, bytes.data());
  EXPECT_EQ(link.ParamTags[23], "Timing_Error_Upper_Limit");
  EXPECT_EQ(link.ParamValues[23], "5.000000");
  EXPECT_EQ(link.ParamTags[44], "Timing_Error_Upper_Limit");
  EXPECT_EQ(link.ParamValues[44], "7.000000");
  // The lists are copied before ClearParams, because the same link is then filled again from them
  // as a file would fill it.
  const kav::StringList tags = link.ParamTags, values = link.ParamValues;
  link.ClearParams();
  for (size_t i = 0; i < tags.size(); ++i) link.AddParam(tags[i], values[i]);
  // The target starts as zeros, so a value that is not loaded shows up as 0 and cannot be mistaken
  // for the saved one.
  std::vector<uint8_t> back(bytes.size(), 0);
  Item().Item()->LoadParameter(&link, back.data());
  EXPECT_EQ(BlockAs<EdgeParams>(back).TimingErrorLimit, 5.0);
  EXPECT_EQ(BlockAs<EdgeParams>(back).TimingErrorLimit2, 7.0);

  // A description of 45 characters from a file is cut to 39 and terminated.
  link.ClearParams();
  // The field has 40 bytes, so 39 characters and the terminator are the most it can hold. Only
  // this one key is in the store for this load.
  link.AddParam("Description", std::string(45, 'd'));
  Item().Item()->LoadParameter(&link, back.data());
  EXPECT_EQ(kav::FieldText(BlockAs<EdgeParams>(back).Description), std::string(39, 'd'));
}

// The measurement block: 512 bytes and each selected array behind it in a fixed order; its keys
// with the arrays at their places (57 to 60), and values that survive the store.
TEST(GsmEdgeCall, MeasurementBlockSizesArraysAndKeys) {
  // Offsets of 0 mark an array that is absent; a real one starts at 512 or later. The rows show
  // that arrays close up when one is left out: the switching array starts at 512 when it is alone,
  // at 5856 behind the burst array, and at 6440 when all three are there.
  const struct {
    bool burst, mod, sw;
    int size;
    size_t burstAt, modAt, swAt;
  } cases[] = {
      {false, false, false, 512, 0, 0, 0},
      {false, false, true, 1096, 0, 0, kFixedPart},
      {false, true, false, 1096, 0, kFixedPart, 0},
      {true, false, false, 5856, kFixedPart, 0, 0},
      {true, false, true, 6440, kFixedPart, 0, kFixedPart + kBurstBytes},
      {true, true, true, 7024, kFixedPart, kFixedPart + kBurstBytes, kFixedPart + kBurstBytes + kSpectrumBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(kav::Format("burst %d mod %d sw %d", c.burst, c.mod, c.sw));
    EdgeParams p = Defaults();
    p.BurstGraphEnabled = c.burst, p.SpecModGraphEnabled = c.mod, p.SpecSwGraphEnabled = c.sw;
    std::vector<uint8_t> params = BytesOf(p);
    ASSERT_EQ(Item().Item()->GetMeasDataSize(params.data()), c.size);
    // Every byte of the block (slots and reserved bytes aside) carries a value of its own.
    std::vector<uint8_t> meas(static_cast<size_t>(c.size), 0);
    // The values are all exact in the six decimals of the store, and 0xFF is used for one Executed
    // field to show that it survives as 255 and is not reduced to 1. The block is compared byte
    // for byte at the end, so a field lost in the store would show.
    EdgeMeas m{};
    m.AvgPower.Value = 32.5, m.AvgPower.Passed = true, m.AvgPower.Executed = 1;
    m.TimingError = -1.25, m.TimingErrorExecuted = 0xFF;
    kav::CopyToField(m.Template, "MATC");
    kav::CopyToField(m.SpecSw, "NOMA");
    m.FreqError = 12.0, m.FreqErrorPassed = true;
    m.SpecRefPower = -3.5;
    m.Gamma = 4;
    m.PowerGraphExecuted = c.burst, m.SpecModGraphExecuted = c.mod, m.SpecSwGraphExecuted = c.sw;
    for (int i = 0; i < 16; ++i) m.VarPoints[i] = -40.0 - i;
    std::memcpy(meas.data(), &m, sizeof m);
    const struct {
      bool present;
      size_t at;
      int count;
      const char* key;
    } arrays[] = {{c.burst, c.burstAt, kBurstPoints, "Power Graph"},
                  {c.mod, c.modAt, kSpectrumPoints, "Spectrum due to Modulation Graph"},
                  {c.sw, c.swAt, kSpectrumPoints, "Spectrum due to Switching Graph"}};
    for (const auto& a : arrays) {
      if (!a.present) continue;
      for (int i = 0; i < a.count; ++i) {
        // Each array starts with its own offset as value, so a swapped pair is noticed: behind the
        // fixed part the burst array runs from 512.0 to 678.75, while a modulation array at 5856
        // runs from 5856.0 to 5874.0.
        const double v = static_cast<double>(a.at) + 0.25 * i;  // exact in the store's "%f"
        std::memcpy(meas.data() + a.at + i * sizeof(double), &v, sizeof v);
      }
    }
    SubModuleLink link;
    link.ClearParams();
    Item().Item()->SaveMeasdata(&link, params.data(), meas.data());
    // The flags add as 0 or 1, so the count goes from 57 without arrays to 60 with all three. The
    // "Executed" keys of the graphs are among the 57 and are stored even when the array itself is
    // absent.
    const size_t keys = 57 + c.burst + c.mod + c.sw;
    EXPECT_EQ(link.ParamTags.size(), keys);
    for (const auto& a : arrays) {
      // Searches by tag instead of by a fixed index, because the position of a later key moves by
      // one for each array stored before it.
      const auto it = std::find(link.ParamTags.begin(), link.ParamTags.end(), Tag(a.key));
      EXPECT_EQ(it != link.ParamTags.end(), a.present) << a.key;
      if (it == link.ParamTags.end()) continue;
      // Right before its "Executed" key, and holding the array's own values.
      EXPECT_EQ(*(it + 1), Tag((std::string(a.key) + " Executed").c_str()));
      const std::string& text = link.ParamValues[static_cast<size_t>(it - link.ParamTags.begin())];
      // An array is stored as one value, its numbers parted by semicolons. The first number
      // identifies the array by its offset, and the number of semicolons gives its length: 667 of
      // them for the 668 burst points, 72 for the 73 points of a spectrum.
      EXPECT_EQ(text.substr(0, text.find(';')), kav::Format("%f", static_cast<double>(a.at))) << a.key;
      EXPECT_EQ(std::count(text.begin(), text.end(), ';'), a.count - 1) << a.key;
    }
    const kav::StringList tags = link.ParamTags, values = link.ParamValues;
    link.ClearParams();
    link.ParamDefaults = true;
    for (size_t i = 0; i < tags.size(); ++i) link.AddParam(tags[i], values[i]);
    // Starts as zeros and is compared whole, so this covers the reserved bytes as well: the load
    // must leave them as the saved block had them, which is 0.
    std::vector<uint8_t> back(meas.size(), 0);
    Item().Item()->LoadMeasdata(&link, params.data(), back.data());
    EXPECT_EQ(back, meas);
  }
}

TEST(GsmEdgeCall, MeasurementKeysInOrder) {
  // The list is built in three pieces: 14 power keys, eleven modulation results with three keys
  // each, and 13 for the spectra, together 60. Note that the switching verdict is stored before
  // the modulation verdict, whereas the two graph arrays come in the opposite order.
  std::vector<std::string> expected = {
      "Average Burst Power", "Average Burst Power Passed", "Average Burst Power Executed", "Peak Burst Power",
      "Peak Burst Power Passed", "Peak Burst Power Executed", "Template", "Template Passed", "Template Executed",
      "Timing Error", "Timing Error Passed", "Timing Error Executed", "Power Graph", "Power Graph Executed"};
  for (const char* key :
       {"95 Percentile EVM", "EVM Peak", "EVM RMS", "95 Percentile Magnitude Error", "Peak Magnitude Error",
        "RMS Magnitude Error", "95 Percentile Phase Error", "Peak Phase Error", "RMS Phase Error", "Origin Offset",
        "Frequency Error"}) {
    expected.push_back(key);
    expected.push_back(std::string(key) + " Passed");
    expected.push_back(std::string(key) + " Executed");
  }
  for (const char* key : {"Spectrum Reference Power", "Spectrum due to Switching", "Spectrum due to Switching Passed",
                          "Spectrum due to Switching Executed", "Spectrum due to Modulation",
                          "Spectrum due to Modulation Passed", "Spectrum due to Modulation Executed",
                          "Spectrum due to Modulation Graph", "Spectrum due to Modulation Graph Executed",
                          "Spectrum due to Switching Graph", "Spectrum due to Switching Graph Executed", "Gamma",
                          "Spectrum due to Modulation Var Points"})
    expected.push_back(key);
  ASSERT_EQ(expected.size(), 60u);
  EdgeParams p = Defaults();
  // With all three graphs selected each optional array key is present, which gives the longest
  // list the block can produce.
  p.BurstGraphEnabled = p.SpecModGraphEnabled = p.SpecSwGraphEnabled = true;
  std::vector<uint8_t> params = BytesOf(p);
  std::vector<uint8_t> meas(static_cast<size_t>(Item().Item()->GetMeasDataSize(params.data())), 0);
  SubModuleLink link;
  link.ClearParams();
  Item().Item()->SaveMeasdata(&link, params.data(), meas.data());
  ASSERT_EQ(link.ParamTags.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(link.ParamTags[i], Tag(expected[i].c_str())) << i;
}

TEST(GsmEdgeCall, DescriptionDefaultsAndCommonSettings) {
  TestItems* item = Item().Item();
  EdgeParams p = Defaults();
  // A description equal to the default of the current language counts as none and gives a null
  // pointer. That is why the same German text is a description under English and none once the
  // language is switched to German.
  EXPECT_EQ(item->GetDescription(&p), nullptr);
  // The other language's default is a description of its own.
  kav::CopyToField(p.Description, "Geben Sie hier Ihre Beschreibung ein");
  ASSERT_NE(item->GetDescription(&p), nullptr);
  EXPECT_STREQ(item->GetDescription(&p), "Geben Sie hier Ihre Beschreibung ein");
  kav::SetLanguage(kav::LangGerman);
  EXPECT_EQ(item->GetDescription(&p), nullptr);
  // The language is a process-wide setting, so it is put back for the tests that run after this
  // one.
  kav::SetLanguage(kav::LangEnglish);
  // A field filled to its end (a damaged file) is shown whole, never read beyond.
  std::memset(p.Description, 'x', sizeof p.Description);
  ASSERT_NE(item->GetDescription(&p), nullptr);
  EXPECT_EQ(std::string(item->GetDescription(&p)), std::string(40, 'x'));

  // LoadDefaults leaves the connector the tester named and the flags every step computes.
  p.Connector = 1;
  p.PowerMeasActive = true;
  p.VarOffsetSelected = true;
  // A level away from its default proves that LoadDefaults did its work, next to the three fields
  // that must keep what they hold.
  p.TchLevel = 0;
  item->LoadDefaults(&p);
  EXPECT_EQ(p.Connector, 1);
  EXPECT_TRUE(p.PowerMeasActive);
  EXPECT_TRUE(p.VarOffsetSelected);
  EXPECT_EQ(p.TchLevel, -85.0);

  // Runs through all combinations of the two lowest flag bits. Bit 0 alone decides whether the
  // attenuations are taken, so they arrive for 1 and 3 and stay 0.0 for 0 and 2.
  for (int32_t flags : {0, 1, 2, 3}) {
    EdgeParams q = Defaults();
    CommonSettingsBlock settings{};
    settings.AttenuationIn = 4.5;
    settings.AttenuationOut = 5.5;
    settings.Connector = 1;
    settings.ValidFlags = flags;
    item->CommonSettings(&q, &settings);
    const bool taken = (flags & 1) != 0;
    EXPECT_EQ(q.AttenuationIn, taken ? 4.5 : 0.0) << flags;
    EXPECT_EQ(q.AttenuationOut, taken ? 5.5 : 0.0) << flags;
    EXPECT_EQ(q.Connector, 0) << flags;  // read from the tester, never from the settings
  }
}

// ---------------------------------------------------------------- the step machine

// One step as the sequencer runs it: ExecuteTest, then `answer` as the newest answer (also when
// the step asked nothing: an earlier step's answer), then EvaluateResult.
struct Stepped {
  // The commands queued by ExecuteTest, copied before the evaluation runs. Steps whose condition
  // fails leave this empty.
  std::vector<std::string> commands;
  EdgeParams params;
  std::vector<uint8_t> meas;
  // The step number after the evaluation. It equals the step that ran unless an answer made the
  // item move it forward by one, which leaves out the step after it: "CEST" at step 2 leaves 3, so
  // the packet-data state is not asked.
  int stepAfter;
  bool itemDone;
  int stepResult;
  int passed, failed, nan;
  std::vector<std::string> messages;
};

// Runs a single step on a fresh link, so no state is carried between calls except what the caller
// hands over in the parameters and the block. Both are copies: the changed blocks come back in the
// result and the caller's own stay as they were.
Stepped Step(const EdgeParams& p, int step, const std::string& answer, std::vector<uint8_t> meas = {},
             int address = AddressOf(SecAddrGSM900Sig), const char* options = "") {
  // Collects the messages the item shows while this object lives, so it has to be created before
  // the step runs.
  ScopedDialogs host;
  TestItems* item = Item().Item();
  SubModuleLink link;
  AssignGroups(link, address);
  link.TesterOptions = options;
  std::vector<uint8_t> params = BytesOf(p);
  // An empty vector asks for a zeroed block of the size these parameters require. The arrays only
  // have room when the graph flags are set in p, so those have to be set before the call.
  if (meas.empty()) meas.assign(static_cast<size_t>(item->GetMeasDataSize(params.data())), 0);
  link.StepNumber = step;
  // The link says "done" beforehand. A step after which the item goes on must therefore clear this
  // flag itself, and the tests can tell that from a step that left it alone.
  link.ItemDone = true;
  link.StepResult = 0;
  item->ExecuteTest(&link, params.data());
  Stepped s;
  s.commands = link.TesterCommands;
  // Added whether or not the step queued a command. For steps that ask nothing this plays the part
  // of an older answer still standing as the newest one, and the item must not take it for a
  // reply.
  link.TesterAnswers.push_back(answer);
  link.TesterAnswerCount = 1;
  item->EvaluateResult(&link, params.data(), meas.data());
  s.params = BlockAs<EdgeParams>(params);
  s.meas = meas;
  s.stepAfter = link.StepNumber;
  s.itemDone = link.ItemDone;
  s.stepResult = link.StepResult;
  s.passed = link.PassedCount, s.failed = link.FailedCount, s.nan = link.NanCount;
  for (const auto& shown : host->Log()) s.messages.push_back(shown.text);
  return s;
}

// These texts are compared character by character, including the blank before the exclamation
// mark.
const char* const kWrongState = "This testitem does not support the current instrument state !";
const char* const kNoCall = "The Dorn must be in call state to perform this testitem !";
const char* const kTooFew = "The number of return values was unexpected low !";

// Step 0: only a GSM signalling group of the tester passes.
TEST(GsmEdgeCall, RunsOnlyInAGsmSignallingGroup) {
  // Covers two addresses that could match by accident. Address 0 equals no entry, since entry 0
  // holds -1. In the last row the current address is -1 and so is every table entry, so a plain
  // comparison with the table would let it pass, yet the item must refuse it.
  const struct {
    const char* name;
    int address;
    bool groupsInstalled;
    bool passes;
  } cases[] = {
      {"GSM 400 signalling", AddressOf(SecAddrGSM400Sig), true, true},
      {"GSM 850 signalling", AddressOf(SecAddrGSM850Sig), true, true},
      {"GSM 900 signalling", AddressOf(SecAddrGSM900Sig), true, true},
      {"GSM 1800 signalling", AddressOf(SecAddrGSM1800Sig), true, true},
      {"GSM 1900 signalling", AddressOf(SecAddrGSM1900Sig), true, true},
      {"function group 0", 0, true, false},
      {"GSM 900 non-signalling", AddressOf(SecAddrGSM900NSig), true, false},
      {"WCDMA signalling", AddressOf(SecAddrWCDMASig), true, false},
      {"entry -1: groups not installed", -1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Created inside the loop so that each case has its own message log and the count of one
    // message does not include earlier cases.
    ScopedDialogs host;
    SubModuleLink link;
    AssignGroups(link, c.address);
    if (!c.groupsInstalled) std::fill(std::begin(link.SecAddressTable), std::end(link.SecAddressTable), -1);
    std::vector<uint8_t> params = Item().DefaultParams();
    link.StepNumber = 0;
    link.ItemDone = true;
    link.StepResult = 0;
    Item().Item()->ExecuteTest(&link, params.data());
    EXPECT_TRUE(link.TesterCommands.empty());
    // ExecuteTest alone decides this step. On a refusal it leaves ItemDone set, asks for the jump
    // to the test end and shows one message; otherwise the flag is cleared and nothing is shown.
    // No command goes to the tester in either case.
    EXPECT_EQ(link.ItemDone, !c.passes);
    EXPECT_EQ(link.StepResult, c.passes ? 0 : StepToTestEnd);
    const auto log = host->Log();
    ASSERT_EQ(log.size(), c.passes ? 0u : 1u);
    if (!c.passes) {
      EXPECT_EQ(log[0].text, kWrongState);
    }
  }
}

// The state queries and what their answers decide: skip a query, stop, or steer later steps.
TEST(GsmEdgeCall, StateAnswersSkipStepsOrStopTheItem) {
  EdgeParams multi = Defaults();
  multi.MultiSlot = true;
  EdgeParams packet = Defaults();
  packet.PacketData = true;
  EdgeParams gprs = Defaults();
  gprs.GprsOption = true;
  // Sets all three call values to 0, the number an unreadable text would turn into if it were
  // converted blindly.
  EdgeParams zero = Defaults();
  zero.TimeSlot = zero.Tch = zero.Pcl = 0;
  // A stepAfter one higher than the step means the setting command that follows is left out
  // because the tester already has the value. Values are compared as numbers: "05" equals PCL 5
  // and "62.0" equals channel 62, but 61.9 is not rounded up to it. State words are compared as
  // text, letter case included.
  const struct {
    const char* name;
    EdgeParams params;
    int step;
    const char* answer;
    int stepAfter;
    bool stops;
  } cases[] = {
      {"call established", Defaults(), 2, "CEST", 3, false},
      {"call established (CED)", Defaults(), 2, "CED", 3, false},
      {"synchronised: ask for a packet-data connection", Defaults(), 2, "SYNC", 2, false},
      {"compared case-sensitively", Defaults(), 2, "cest", 2, false},
      {"packet-data test mode", Defaults(), 3, "TEST", 3, false},
      {"packet-data test mode (TED)", Defaults(), 3, "TED", 3, false},
      {"attached only", Defaults(), 3, "ATT", 3, true},
      {"no answer text", Defaults(), 3, "", 3, true},
      {"timeslot as set", Defaults(), 10, "3", 11, false},
      {"timeslot with a tail", Defaults(), 10, "3,x", 11, false},
      {"another timeslot", Defaults(), 10, "4", 10, false},
      {"multislot: never skipped", multi, 10, "3", 10, false},
      {"packet data: the earlier answer decides", packet, 10, "3", 11, false},
      {"channel as set", Defaults(), 12, "62", 13, false},
      {"channel as a decimal", Defaults(), 12, "62.0", 13, false},
      {"another channel", Defaults(), 12, "61.9", 12, false},
      {"PCL as set", Defaults(), 14, "05", 15, false},
      {"another PCL", Defaults(), 14, "6", 14, false},
      {"multislot PCL", multi, 14, "5", 14, false},
      // A setting of 0 is confirmed only by a 0 the tester gave.
      {"timeslot 0 as set", zero, 10, "0", 11, false},
      {"NAN is no timeslot 0", zero, 10, "NAN", 10, false},
      {"a text is no channel 0", zero, 12, "ERR", 12, false},
      {"an empty answer is no PCL 0", zero, 14, "", 14, false},
      // Step 8 asks nothing: an earlier answer equal to the level must not save the level.
      {"stale answer equal to the level", Defaults(), 8, "-85.0", 8, false},
      {"stale connector answer", Defaults(), 8, "RF1", 8, false},
      {"GPRS option: circuit switched", gprs, 5, "CSW", 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Stepped s = Step(c.params, c.step, c.answer);
    // For a step that stops the item, the step number stays where it was and the jump is made
    // through StepResult instead.
    EXPECT_EQ(s.stepAfter, c.stepAfter);
    EXPECT_EQ(s.itemDone, c.stops);
    EXPECT_EQ(s.stepResult, c.stops ? StepToTestEnd : 0);
    EXPECT_EQ(s.messages, c.stops ? std::vector<std::string>{kNoCall} : std::vector<std::string>{});
  }
  // What the state steps note in the run's block.
  EXPECT_TRUE(Step(Defaults(), 4, "MSL").params.MultiSlot);
  EXPECT_FALSE(Step(Defaults(), 4, "SSL").params.MultiSlot);
  EXPECT_TRUE(Step(gprs, 5, "PDAT").params.PacketData);
  EXPECT_FALSE(Step(gprs, 5, "CSW").params.PacketData);
  EXPECT_FALSE(Step(Defaults(), 5, "PDAT").params.PacketData);  // no packet-data option
  EXPECT_EQ(Step(Defaults(), 6, "RF1").params.Connector, 0);
  // "RF1" gives 0 and the other answers tried here give 1, including "NAN".
  EXPECT_EQ(Step(Defaults(), 6, "RF2").params.Connector, 1);
  EXPECT_EQ(Step(Defaults(), 6, "NAN").params.Connector, 1);
  for (const char* options : {"J5,J71", "J72", "J5,J710"})
    EXPECT_TRUE(Step(Defaults(), 1, "", {}, AddressOf(SecAddrGSM900Sig), options).params.GprsOption) << options;
  // The block goes in with the option already set, so this shows that step 1 writes the field in
  // both directions and does not merely switch it on. "J7" alone is not enough, while "J710" above
  // counts because it contains "J71".
  EXPECT_FALSE(Step(gprs, 1, "", {}, AddressOf(SecAddrGSM900Sig), "J5,J7").params.GprsOption);
  // The Gamma of the measured slot: part "Meas Slot" + 25, cut toward zero.
  EdgeParams slot0 = packet;
  // With slot 0 the wanted part is number 25, counted from 0. The answer has 25 zeros as parts 0
  // to 24 and then 2.9, which becomes 2. For the default slot 3 it would be part 28.
  slot0.MeasSlot = 0;
  const Stepped gamma = Step(slot0, 7, Repeated("0", 25) + ",2.9");
  EXPECT_EQ(BlockAs<EdgeMeas>(gamma.meas).Gamma, 2u);
  EXPECT_EQ(gamma.commands, std::vector<std::string>{"5;PROC:SIGN:PDAT:TCH:MSL:SCON?"});
}

// Steps whose condition fails queue nothing and still go on; step 31 ends the item.
TEST(GsmEdgeCall, ConditionsOfTheSteps) {
  EdgeParams p = NothingMeasured();
  // Steps 17 to 30 are the measuring steps. Each has to clear ItemDone even if it has nothing to
  // do, since a step left marked as done would end the item before the later ones.
  for (int step = 17; step <= 30; ++step) {
    const Stepped s = Step(p, step, "");
    EXPECT_TRUE(s.commands.empty()) << step;
    EXPECT_FALSE(s.itemDone) << step;
  }
  const Stepped end = Step(p, 31, "");
  EXPECT_TRUE(end.commands.empty());
  EXPECT_TRUE(end.itemDone);
  // Connector 2 (not from the tester): no path-loss command.
  p.Connector = 2;
  EXPECT_TRUE(Step(p, 8, "").commands.empty());
  // Path loss from a table replaces the block's values (no table loaded here: 0.0).
  EdgeParams table = Defaults();
  table.AttenuationIn = 3.0;
  // This harness runs no sequence. It has to stay alive across the Step call below, because the
  // item asks it for the attenuation mode, and mode 1 selects the table.
  SequenceHarness h;  // answers the attenuation mode
  h.SetAttenuationMode(1);
  const Stepped fromTable = Step(table, 8, "");
  EXPECT_EQ(fromTable.commands, (std::vector<std::string>{"5;SENS:CORR:LOSS:INP1 0.0", "5;SENS:CORR:LOSS:OUTP1 0.0"}));
  // Both offset masks 0: every fixed offset "OFF".
  EdgeParams off = Defaults();
  // A mask of 0 still sends one command per fixed offset, since each has to be switched off
  // explicitly: eleven for the modulation spectrum at step 20 and four for the switching spectrum
  // at step 24.
  off.SpecModOffsets = 0, off.SpecSwOffsets = 0;
  for (int step : {20, 24}) {
    const Stepped s = Step(off, step, "");
    const size_t offs = static_cast<size_t>(std::count_if(s.commands.begin(), s.commands.end(), [](const std::string& c) {
      // The length test has to come first: for a command shorter than four characters the
      // subtraction would wrap around and compare would throw.
      return c.size() > 4 && c.compare(c.size() - 4, 4, " OFF") == 0;
    }));
    EXPECT_EQ(offs, step == 20 ? 11u : 4u);
  }
}

// Whole runs against the scripted tester: every command byte for byte, then the block and the counters.
struct Scenario {
  const char* name;
  int address;
  const char* options;
  EdgeParams params;
  std::vector<Exchange> script;
  // Runs after the checks common to all scenarios, so it can rely on a run that was ok and on the
  // script having been followed.
  std::function<void(const RunResult&)> check;
};

// Puts the function group in front of each command, so "SENS:SIGN:STAT?" becomes
// "5;SENS:SIGN:STAT?" for address 5. The script is taken by value, and the answers stay as they
// are.
std::vector<Exchange> Prefixed(int address, std::vector<Exchange> script) {
  for (Exchange& e : script) e.command = kav::Format("%i;", address) + e.command;
  return script;
}

// One command for each of the eleven fixed offsets, in rising order, where offset n is governed by
// bit n - 1. The default mask 24 has bits 3 and 4 set, so offsets 4 and 5, at 400 and 600 kHz, are
// on and the other nine are off.
std::vector<Exchange> ModulationOffsets(uint32_t mask) {
  std::vector<Exchange> script;
  for (int n = 1; n <= 11; ++n)
    script.push_back(T(kav::Format("CONF:SPEC:MOD:CONT:MPO%i:ENAB %s", n, (mask >> (n - 1)) & 1 ? "ON" : "OFF")));
  return script;
}

// The switching spectrum has four fixed offsets but shares the bit numbering of the modulation
// mask, so its offsets 1 to 4 look at bits 3, 4, 7 and 10: 400, 600, 1200 and 1800 kHz. Mask 24
// switches on offsets 1 and 2, and 0x408 switches on 1 and 4.
std::vector<Exchange> SwitchingOffsets(uint32_t mask) {
  std::vector<Exchange> script;
  const int bits[] = {3, 4, 7, 10};
  for (int n = 1; n <= 4; ++n)
    script.push_back(T(kav::Format("CONF:SPEC:SWIT:CONT:MPO%i:ENAB %s", n, (mask >> bits[n - 1]) & 1 ? "ON" : "OFF")));
  return script;
}

// The longest path of a circuit call: the tester reports another timeslot, channel and PCL than
// the block asks for, so each query is followed by the command that sets the value. With both
// spectra selected they are measured together through the MSW commands and not one after the
// other.
Scenario CircuitCallWithDefaults() {
  EdgeParams p = Defaults();
  // Two different values, so exchanging the input and output loss would change the commands.
  p.AttenuationIn = 1.5, p.AttenuationOut = 2.5;
  std::vector<Exchange> script =
      std::vector<Exchange>{
          T("SENS:SIGN:STAT?", "CEST"),
          T("CONF:SIGN:SMOD?", "SSL"),
          T("INP:STAT?", "RF1"),
          T("SENS:CORR:LOSS:INP1 1.5"),
          T("SENS:CORR:LOSS:OUTP1 2.5"),
          T("PROC:BSS:TCH:LEV:UTIM -85.0"),
          T("PROC:SIGN:TCH:TIM?", "2"),
          T("PROC:SIGN:TCH:TIM 3"),
          T("PROC:SIGN:TCH:CHAN?", "60"),
          T("PROC:SIGN:TCH:CHAN 62"),
          T("PROC:SIGN:MS:PCL?", "4"),
          T("PROC:SIGN:MS:PCL 5"),
          T("CONF:MCON:MSL:MESL 3"),
          T("CONF:POW:EPSK:FILT B600"),
          T("CONF:POW:EPSK:CONT ARR,100"),
          T("CONF:POW:EPSK:CONT:REP SING,NONE,NONE"),
          T("CONF:POW:EPSK:CONT:RPM DCOM"),
          T("INIT:POW:EPSK"),
          T("FETC:POW:EPSK?", "32.10,32.60,0.00,-0.50,0.00,MATC"),
          T("CONF:MOD:OVER:EPSK:CONT ARR,100"),
          T("CONF:MOD:OVER:EPSK:CONT:REP SING,NONE,NONE"),
          T("INIT:MOD:OVER:EPSK"),
          T("FETC:MOD:OVER:EPSK?", kModulationAnswer),
      } +
      ModulationOffsets(24) +
      std::vector<Exchange>{T("CONF:SPEC:MOD:CONT ARR,200"), T("CONF:SPEC:MOD:CONT:REP SING,NONE,NONE")} +
      SwitchingOffsets(24) +
      std::vector<Exchange>{T("CONF:SPEC:SWIT:CONT ARR,10"), T("CONF:SPEC:SWIT:CONT:REP SING,NONE,NONE"),
                            T("CONF:SPEC:SWIT:NOSL 1"), T("INIT:SPEC:MSW"), T("FETC:SPEC:MSW?", "-1.50,0,MATC,MATC")};
  const int a = AddressOf(SecAddrGSM900Sig);
  return {"circuit call, defaults, combined spectrum", a, "J5", p, Prefixed(a, script), [](const RunResult& r) {
            const EdgeMeas m = BlockAs<EdgeMeas>(r.meas);
            // With no graph selected the block is just its fixed part.
            EXPECT_EQ(r.meas.size(), 512u);
            // The power answer has six parts, of which 0, 1, 3 and 5 are stored as average, peak,
            // timing error and template word.
            EXPECT_EQ(m.AvgPower.Value, 32.1);
            EXPECT_EQ(m.PeakPower, 32.6);
            EXPECT_EQ(m.TimingError, -0.5);
            EXPECT_EQ(kav::FieldText(m.Template), "MATC");
            EXPECT_EQ(m.EvmPeak.Value, 12.0);  // the averages: measurement mode 0
            EXPECT_EQ(m.EvmRms.Value, 4.0);
            EXPECT_EQ(m.OriginOffset.Value, -40.0);
            EXPECT_EQ(m.FreqError, -25.0);
            EXPECT_EQ(m.SpecRefPower, -1.5);
            EXPECT_EQ(kav::FieldText(m.SpecMod), "MATC");
            EXPECT_EQ(kav::FieldText(m.SpecSw), "MATC");
            for (uint8_t executed : {m.AvgPower.Executed, m.PeakPowerExecuted, m.TemplateExecuted,
                                     m.TimingErrorExecuted, m.Evm95.Executed, m.OriginOffset.Executed,
                                     m.FreqErrorExecuted, m.SpecModExecuted, m.SpecSwExecuted})
              EXPECT_EQ(executed, 1);
            // All 17 selected results count once each: four from the power step, eleven from the
            // modulation step and two from the combined spectrum.
            EXPECT_EQ(r.passed, 17);
            EXPECT_EQ(r.failed, 0);
            EXPECT_EQ(r.nan, 0);
            const EdgeParams p = BlockAs<EdgeParams>(r.params);
            EXPECT_TRUE(p.PowerMeasActive && p.ModMeasActive && p.SpectrumMeasActive);
            // With option "J5" alone there is no packet data and "SSL" means a single slot, so the
            // flags the steps note stay off, and no variable offset was active either.
            EXPECT_FALSE(p.VarOffsetSelected || p.GprsOption || p.PacketData || p.MultiSlot);
          }};
}

// The packet-data path: "SYNC" leads to the second state query, option J71 adds the service query,
// and the slot configuration is asked for the Gamma. No level, timeslot, channel or PCL command
// may appear between the path loss and the measured slot, because those belong to a circuit call.
Scenario PacketDataWithModulationSpectrum() {
  EdgeParams p = NothingMeasured();
  p.AvgPowerEnabled = p.TemplateEnabled = true;
  p.BurstGraphEnabled = true;
  p.SpecModEnabled = p.SpecModGraphEnabled = true;
  p.VarOffset3Active = true;
  // All eleven fixed offsets are sent as OFF, while variable offset 3 is still programmed with its
  // frequency of 1.4 MHz, printed with two decimals.
  p.SpecModOffsets = 0;
  std::vector<std::string> burst;
  // A pattern of -3 to 3 that repeats every seven points, so neighbouring points differ and a
  // shift of the array by one would show. The last point, 667, has remainder 2 and so the value
  // -1.
  for (int i = 0; i < kBurstPoints; ++i) burst.push_back(kav::Format("%i", i % 7 - 3));
  // Slot 3 reads part 28, so 28 filler parts stand before the 2.9 that becomes Gamma 2.
  std::vector<std::string> scon(28, "1");
  scon.push_back("2.9");
  // The modulation answer has 23 parts: eleven below the carrier, part 11 at the carrier, eleven
  // above. Part 0 and part 8 are not numbers and belong to grid indexes 0 and 31, and the 99 at
  // the carrier must not turn up in the block.
  const std::string modArray = "NAN,-50,-49,-48,-47,-46,-45,-44,x,-42,-41,99,-31,-32,-33,-34,-35,-36,-37,-38,-39,-40,-60";
  std::vector<Exchange> script =
      std::vector<Exchange>{
          T("SENS:SIGN:STAT?", "SYNC"),
          T("SENS:SIGN:PDAT:STAT?", "TEST"),
          T("CONF:SIGN:SMOD?", "SSL"),
          T("NETW:MSER?", "PDAT"),
          T("INP:STAT?", "RF2"),
          T("PROC:SIGN:PDAT:TCH:MSL:SCON?", Join(scon)),
          T("SENS:CORR:LOSS:INP2 0.0"),
          T("SENS:CORR:LOSS:OUTP2 0.0"),
          T("CONF:MCON:MSL:MESL 3"),
          T("CONF:POW:EPSK:FILT B600"),
          T("CONF:POW:EPSK:CONT ARR,100"),
          T("CONF:POW:EPSK:CONT:REP SING,NONE,NONE"),
          T("CONF:POW:EPSK:CONT:RPM DCOM"),
          T("INIT:POW:EPSK"),
          T("FETC:POW:EPSK?", "NAN,30.0,0,0.5,0,NOMA"),
          T("FETC:ARR:POW:EPSK?", Join(burst)),
      } +
      ModulationOffsets(0) +
      std::vector<Exchange>{T("CONF:SPEC:MOD:CONT:VMP3 1.40"), T("CONF:SPEC:MOD:CONT ARR,200"),
                            T("CONF:SPEC:MOD:CONT:REP SING,NONE,NONE"), T("INIT:SPEC:MOD"),
                            T("FETC:SPEC:MOD?", "-2.0,MATC"), T("FETC:ARR:SPEC:MOD?", modArray),
                            T("FETC:ARR:SPEC:MOD:VMP?", "-61,-62,-63,-64,-65,-66,-67,-68")};
  const int a = AddressOf(SecAddrGSM1800Sig);
  return {"packet data on GSM 1800: burst array, modulation spectrum alone", a, "J5,J71", p, Prefixed(a, script),
          [](const RunResult& r) {
            const EdgeParams p = BlockAs<EdgeParams>(r.params);
            EXPECT_TRUE(p.GprsOption && p.PacketData);
            EXPECT_FALSE(p.MultiSlot || p.SpectrumMeasActive);
            EXPECT_EQ(p.Connector, 1);
            ASSERT_EQ(r.meas.size(), kFixedPart + kBurstBytes + kSpectrumBytes);
            const EdgeMeas m = BlockAs<EdgeMeas>(r.meas);
            EXPECT_EQ(m.Gamma, 2u);
            // An invalid value is marked with 0xFF in place of 1 and counted as NAN, so it raises
            // neither the passed nor the failed counter.
            EXPECT_EQ(m.AvgPower.Executed, 0xFF);  // "NAN"
            EXPECT_EQ(m.TemplateExecuted, 1);
            EXPECT_FALSE(m.TemplatePassed);  // "NOMA"
            EXPECT_EQ(m.PeakPowerExecuted, 0);  // not selected
            EXPECT_EQ(m.PeakPower, 30.0);       // but stored
            EXPECT_TRUE(m.PowerGraphExecuted);
            const std::vector<double> burst = ArrayAt(r.meas, kFixedPart, kBurstPoints);
            EXPECT_EQ(burst[0], -3.0);
            EXPECT_EQ(burst[667], 667 % 7 - 3.0);
            EXPECT_EQ(m.SpecRefPower, -2.0);
            EXPECT_TRUE(m.SpecModPassed);
            EXPECT_TRUE(m.SpecModGraphExecuted);
            // The burst array is selected too, so the modulation array starts behind it at byte
            // 5856 and not at 512.
            const std::vector<double> mod = ArrayAt(r.meas, kFixedPart + kBurstBytes, kSpectrumPoints);
            EXPECT_EQ(mod[0], -90.0);  // "NAN"
            EXPECT_EQ(mod[31], -90.0);  // a text
            EXPECT_EQ(mod[4], -50.0);
            EXPECT_EQ(mod[34], -41.0);
            // The carrier is stored as 0.0, since the other levels are relative to it. Grid points
            // no answer part belongs to, such as index 1, hold the floor of -90.0, the same value
            // that unreadable parts get.
            EXPECT_EQ(mod[36], 0.0);  // the carrier: part 11 is not used
            EXPECT_EQ(mod[38], -31.0);
            EXPECT_EQ(mod[72], -60.0);
            EXPECT_EQ(mod[1], -90.0);
            // The 16 variable points are split in two halves: 0 to 7 for the modulation spectrum,
            // 8 to 15 for the switching spectrum. Only the first half was measured here, so point
            // 8 is still 0.
            for (int k = 0; k < 8; ++k) EXPECT_EQ(m.VarPoints[k], -61.0 - k);
            EXPECT_EQ(m.VarPoints[8], 0.0);
            // The passed result is the modulation spectrum, the failed one the template with
            // "NOMA", and the NAN is the average power. The stored but unselected peak power is in
            // no counter.
            EXPECT_EQ(r.passed, 1);
            EXPECT_EQ(r.failed, 1);
            EXPECT_EQ(r.nan, 1);
          }};
}

// "MSL" at the slot-mode query leaves out the level, timeslot, channel and PCL commands, so the
// script goes straight from the path loss to the measured slot. Only the switching spectrum is
// selected, which uses its own SWIT commands and fills the second half of the variable points.
Scenario MultislotWithSwitchingSpectrum() {
  EdgeParams p = NothingMeasured();
  p.SpecSwEnabled = p.SpecSwGraphEnabled = true;
  p.VarOffset1Active = true;
  // Bits 3 and 10, so the first and the last of the four fixed offsets are on.
  p.SpecSwOffsets = 0x408;
  p.SlotCount = 2;
  std::vector<Exchange> script =
      std::vector<Exchange>{T("SENS:SIGN:STAT?", "CED"), T("CONF:SIGN:SMOD?", "MSL"), T("INP:STAT?", "RF1"),
                            T("SENS:CORR:LOSS:INP1 0.0"), T("SENS:CORR:LOSS:OUTP1 0.0"), T("CONF:MCON:MSL:MESL 3")} +
      SwitchingOffsets(0x408) +
      std::vector<Exchange>{T("CONF:SPEC:SWIT:CONT:VMP1 0.80"), T("CONF:SPEC:SWIT:CONT ARR,10"),
                            T("CONF:SPEC:SWIT:CONT:REP SING,NONE,NONE"), T("CONF:SPEC:SWIT:NOSL 2"),
                            T("INIT:SPEC:SWIT"), T("FETC:SPEC:SWIT?", "5.0,NAN"),
                            T("FETC:ARR:SPEC:SWIT?", "-30,-31,-32,-33,NAN,-35,-36,-37,-38"),
                            T("FETC:ARR:SPEC:SWIT:VMP?", "1,2,3,4,5,6,7,8")};
  const int a = AddressOf(SecAddrGSM850Sig);
  return {"multislot on GSM 850: switching spectrum alone, no call moves", a, "", p, Prefixed(a, script),
          [](const RunResult& r) {
            EXPECT_TRUE(BlockAs<EdgeParams>(r.params).MultiSlot);
            const EdgeMeas m = BlockAs<EdgeMeas>(r.meas);
            EXPECT_EQ(m.SpecRefPower, 5.0);
            EXPECT_EQ(m.SpecSwExecuted, 0xFF);
            EXPECT_EQ(kav::FieldText(m.SpecSw), "NAN");
            // Nine parts are spread over the grid indexes 0, 12, 24, 28, 36, 44, 48, 60 and 72.
            // Unlike the modulation array, the part for the carrier is taken, so its "NAN" becomes
            // -90.0 at index 36. The arrays are stored although the verdict itself is invalid.
            const std::vector<double> sw = ArrayAt(r.meas, kFixedPart, kSpectrumPoints);
            EXPECT_EQ(sw[0], -30.0);
            EXPECT_EQ(sw[28], -33.0);
            EXPECT_EQ(sw[36], -90.0);  // "NAN" at the carrier
            EXPECT_EQ(sw[72], -38.0);
            EXPECT_EQ(sw[1], -90.0);
            for (int k = 0; k < 8; ++k) EXPECT_EQ(m.VarPoints[8 + k], 1.0 + k);
            EXPECT_EQ(r.passed + r.failed, 0);
            EXPECT_EQ(r.nan, 1);
          }};
}

// The tester already reports timeslot 3, channel 62 and PCL 5, so the three queries come without a
// setting command behind them. Variable offset 2 is programmed once for each spectrum, and one MSW
// answer then carries the data of both.
Scenario CombinedSpectrumWithArrays() {
  EdgeParams p = NothingMeasured();
  p.SpecModEnabled = p.SpecSwEnabled = p.SpecModGraphEnabled = p.SpecSwGraphEnabled = true;
  p.VarOffset2Active = true;
  std::vector<std::string> arrays;
  // Part i holds -i, so a stored level names the part it came from. The first 23 parts belong to
  // the modulation spectrum and the remaining nine to the switching spectrum.
  for (int i = 0; i < 32; ++i) arrays.push_back(kav::Format("%i", -i));
  std::vector<std::string> points;
  for (int i = 0; i < 16; ++i) points.push_back(kav::Format("%i.5", i));
  std::vector<Exchange> script =
      std::vector<Exchange>{T("SENS:SIGN:STAT?", "CEST"), T("CONF:SIGN:SMOD?", "SSL"), T("INP:STAT?", "RF1"),
                            T("SENS:CORR:LOSS:INP1 0.0"), T("SENS:CORR:LOSS:OUTP1 0.0"),
                            T("PROC:BSS:TCH:LEV:UTIM -85.0"), T("PROC:SIGN:TCH:TIM?", "3"),
                            T("PROC:SIGN:TCH:CHAN?", "62"), T("PROC:SIGN:MS:PCL?", "5"), T("CONF:MCON:MSL:MESL 3")} +
      ModulationOffsets(24) +
      std::vector<Exchange>{T("CONF:SPEC:MOD:CONT:VMP2 1.00"), T("CONF:SPEC:MOD:CONT ARR,200"),
                            T("CONF:SPEC:MOD:CONT:REP SING,NONE,NONE")} +
      SwitchingOffsets(24) +
      std::vector<Exchange>{T("CONF:SPEC:SWIT:CONT:VMP2 1.00"), T("CONF:SPEC:SWIT:CONT ARR,10"),
                            T("CONF:SPEC:SWIT:CONT:REP SING,NONE,NONE"), T("CONF:SPEC:SWIT:NOSL 1"),
                            T("INIT:SPEC:MSW"), T("FETC:SPEC:MSW?", "0.5,x,MATC,NOMA"),
                            T("FETC:ARR:SPEC:MSW?", Join(arrays)), T("FETC:ARR:SPEC:MSW:VMP?", Join(points))};
  const int a = AddressOf(SecAddrGSM1900Sig);
  return {"GSM 1900: combined spectrum with both arrays and variable points", a, "", p, Prefixed(a, script),
          [](const RunResult& r) {
            const EdgeMeas m = BlockAs<EdgeMeas>(r.meas);
            EXPECT_EQ(m.SpecRefPower, 0.5);
            EXPECT_TRUE(m.SpecModPassed);
            EXPECT_FALSE(m.SpecSwPassed);
            EXPECT_EQ(m.SpecModExecuted, 1);
            EXPECT_EQ(m.SpecSwExecuted, 1);
            // Without the burst array the modulation array starts at 512 and the switching array
            // at 1096.
            const std::vector<double> mod = ArrayAt(r.meas, kFixedPart, kSpectrumPoints),
                                      sw = ArrayAt(r.meas, kFixedPart + kSpectrumBytes, kSpectrumPoints);
            EXPECT_EQ(mod[0], 0.0);
            EXPECT_EQ(mod[34], -10.0);
            // Part 11 would have been -11.0 here; the modulation carrier stays 0.0.
            EXPECT_EQ(mod[36], 0.0);
            EXPECT_EQ(mod[72], -22.0);
            // Part 23 is the first of the switching spectrum, so index 0 holds -23.0, the carrier
            // at index 36 comes from part 27 and index 72 from part 31.
            EXPECT_EQ(sw[0], -23.0);
            EXPECT_EQ(sw[36], -27.0);
            EXPECT_EQ(sw[72], -31.0);
            for (int k = 0; k < 16; ++k) EXPECT_EQ(m.VarPoints[k], k + 0.5);
            EXPECT_EQ(r.passed, 1);
            EXPECT_EQ(r.failed, 1);
          }};
}

TEST(GsmEdgeCall, RunsAgainstTheTesterCommandByCommand) {
  for (const Scenario& s : {CircuitCallWithDefaults(), PacketDataWithModulationSpectrum(),
                            MultislotWithSwitchingSpectrum(), CombinedSpectrumWithArrays()}) {
    SCOPED_TRACE(s.name);
    const RunResult r = RunEdge(s.address, s.options, s.params, s.script);
    // Leaves the test on a run that did not follow the script, since the blocks checked after this
    // would then mean little.
    ASSERT_TRUE(r.ok) << r.errors.front();
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.itemsRun, (std::vector<std::string>{"GSM Call Setup", "GSM Call Edge", "Test End"}));
    s.check(r);
  }
}

// No call: the item stops at step 3 with its message and the run goes on at the test end.
TEST(GsmEdgeCall, WithoutACallTheItemGoesToTheTestEnd) {
  const int a = AddressOf(SecAddrGSM900Sig);
  // None of these is a packet-data test state: one is merely attached, one is synchronised, and
  // the last is a word from the circuit-call query with a blank behind it. All three have to be
  // refused alike.
  for (const char* state : {"ATT", "SYNC", "CEST "}) {
    SCOPED_TRACE(state);
    const RunResult r = RunEdge(a, "", Defaults(),
                                Prefixed(a, {T("SENS:SIGN:STAT?", "SYNC"), T("SENS:SIGN:PDAT:STAT?", state)}));
    ASSERT_TRUE(r.ok) << r.errors.front();
    EXPECT_EQ(r.messages, std::vector<std::string>{kNoCall});
    EXPECT_EQ(r.itemsRun, (std::vector<std::string>{"GSM Call Setup", "GSM Call Edge", "Test End"}));
    // Stopping this early leaves the measurement block untouched, all 512 bytes zero.
    EXPECT_EQ(r.meas, std::vector<uint8_t>(sizeof(EdgeMeas), 0));
  }
}

// ---------------------------------------------------------------- verdicts

std::string PowerAnswer(const char* average, const char* peak, const char* timing, const char* word) {
  // Lays out the six parts of the power answer. Parts 2 and 4 are filled with 0.0 because none of
  // the results checked here is taken from them.
  return kav::Format("%s,%s,0.0,%s,0.0,%s", average, peak, timing, word);
}

// One result selected at a time, its value at and around its limits.
TEST(GsmEdgeCall, PowerVerdictsAtTheirLimits) {
  struct Case {
    const char* name;
    // Points to the one flag that is switched on for the case, so the three counters can only come
    // from that result.
    uint8_t EdgeParams::*only;
    std::string answer;
    uint8_t EdgeMeas::*executed;  // null: the average power's Result
    uint8_t expectExecuted;
    int passed, failed, nan;
  };
  // The limits are the defaults, 31 to 33 dBm and 2 for the timing error in either direction, and
  // a value equal to a limit passes. A text in place of a number differs by result: for the
  // average it is judged as 0 and fails, for the timing error 0 would pass, so it is marked
  // invalid. An unselected template gets 0xFF but is not counted.
  const Case cases[] = {
      {"average 32.0", &EdgeParams::AvgPowerEnabled, PowerAnswer("32.0", "0", "0", "MATC"), nullptr, 1, 1, 0, 0},
      {"average at the upper limit", &EdgeParams::AvgPowerEnabled, PowerAnswer("33.0", "0", "0", "MATC"), nullptr, 1, 1,
       0, 0},
      {"average 33.01", &EdgeParams::AvgPowerEnabled, PowerAnswer("33.01", "0", "0", "MATC"), nullptr, 1, 0, 1, 0},
      {"average at the lower limit", &EdgeParams::AvgPowerEnabled, PowerAnswer("31.0", "0", "0", "MATC"), nullptr, 1, 1,
       0, 0},
      {"average 30.99", &EdgeParams::AvgPowerEnabled, PowerAnswer("30.99", "0", "0", "MATC"), nullptr, 1, 0, 1, 0},
      {"average NAN", &EdgeParams::AvgPowerEnabled, PowerAnswer("NAN", "0", "0", "MATC"), nullptr, 0xFF, 0, 0, 1},
      {"average as a text fails as 0", &EdgeParams::AvgPowerEnabled, PowerAnswer("ERR", "0", "0", "MATC"), nullptr, 1,
       0, 1, 0},
      {"peak 33.0", &EdgeParams::PeakPowerEnabled, PowerAnswer("0", "33.0", "0", "MATC"),
       &EdgeMeas::PeakPowerExecuted, 1, 1, 0, 0},
      {"peak 33.5", &EdgeParams::PeakPowerEnabled, PowerAnswer("32", "33.5", "0", "MATC"),
       &EdgeMeas::PeakPowerExecuted, 1, 0, 1, 0},
      {"peak 30.99", &EdgeParams::PeakPowerEnabled, PowerAnswer("32", "30.99", "0", "MATC"),
       &EdgeMeas::PeakPowerExecuted, 1, 0, 1, 0},
      {"timing -2.0", &EdgeParams::TimingErrorEnabled, PowerAnswer("0", "0", "-2.0", "MATC"),
       &EdgeMeas::TimingErrorExecuted, 1, 1, 0, 0},
      {"timing -2.1", &EdgeParams::TimingErrorEnabled, PowerAnswer("0", "0", "-2.1", "MATC"),
       &EdgeMeas::TimingErrorExecuted, 1, 0, 1, 0},
      {"timing 2.0", &EdgeParams::TimingErrorEnabled, PowerAnswer("0", "0", "2.0", "MATC"),
       &EdgeMeas::TimingErrorExecuted, 1, 1, 0, 0},
      {"timing 2.01", &EdgeParams::TimingErrorEnabled, PowerAnswer("0", "0", "2.01", "MATC"),
       &EdgeMeas::TimingErrorExecuted, 1, 0, 1, 0},
      {"timing NAN", &EdgeParams::TimingErrorEnabled, PowerAnswer("0", "0", "NAN", "MATC"),
       &EdgeMeas::TimingErrorExecuted, 0xFF, 0, 0, 1},
      {"timing as a text is invalid, never passed", &EdgeParams::TimingErrorEnabled,
       PowerAnswer("0", "0", "ERR", "MATC"), &EdgeMeas::TimingErrorExecuted, 0xFF, 0, 0, 1},
      {"template MATC", &EdgeParams::TemplateEnabled, PowerAnswer("0", "0", "0", "MATC"), &EdgeMeas::TemplateExecuted,
       1, 1, 0, 0},
      {"template NOMA", &EdgeParams::TemplateEnabled, PowerAnswer("0", "0", "0", "NOMA"), &EdgeMeas::TemplateExecuted,
       1, 0, 1, 0},
      {"template NAN is a word like any other", &EdgeParams::TemplateEnabled, PowerAnswer("0", "0", "0", "NAN"),
       &EdgeMeas::TemplateExecuted, 1, 0, 1, 0},
      {"template not selected", &EdgeParams::AvgPowerEnabled, PowerAnswer("32", "0", "0", "MATC"),
       &EdgeMeas::TemplateExecuted, 0xFF, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EdgeParams p = NothingMeasured();
    p.*c.only = true;
    const Stepped s = Step(p, 17, c.answer);
    // Four settings, the start and the fetch go out in one step, whichever of the power results is
    // selected.
    EXPECT_EQ(s.commands.size(), 6u);
    const EdgeMeas m = BlockAs<EdgeMeas>(s.meas);
    EXPECT_EQ(c.executed ? m.*c.executed : m.AvgPower.Executed, c.expectExecuted);
    EXPECT_EQ(s.passed, c.passed);
    EXPECT_EQ(s.failed, c.failed);
    EXPECT_EQ(s.nan, c.nan);
  }
}

TEST(GsmEdgeCall, ModulationVerdictsByMeasurementMode) {
  // Maximum: the maxima from parts 5, 8, 11 … 26.
  EdgeParams p = Defaults();
  // Each quantity after the three percentiles takes three parts: current, average, maximum. The
  // average of group k lies in part 4 + 3k and the maximum in part 5 + 3k, so the frequency error,
  // group 7, is read from part 25 or 26. The percentiles come from parts 0 to 2 in both modes.
  p.MeasurementMode = 1;
  Stepped s = Step(p, 19, kModulationAnswer);
  EdgeMeas m = BlockAs<EdgeMeas>(s.meas);
  EXPECT_EQ(m.Evm95.Value, 3.0);
  EXPECT_EQ(m.EvmPeak.Value, 14.0);
  EXPECT_EQ(m.EvmRms.Value, 5.0);
  EXPECT_EQ(m.PeakMagError.Value, 9.0);
  EXPECT_EQ(m.RmsMagError.Value, 3.5);
  EXPECT_EQ(m.PeakPhaseError.Value, 7.0);
  EXPECT_EQ(m.RmsPhaseError.Value, 1.2);
  EXPECT_EQ(m.OriginOffset.Value, -38.0);
  EXPECT_EQ(m.FreqError, -30.0);
  EXPECT_EQ(s.passed, 11);
  // "NAN" in part 5 marks the peak EVM invalid in that mode only.
  std::string answer = kModulationAnswer;
  // "14.0" occurs once in the answer, as the maximum of the peak EVM in part 5.
  answer.replace(answer.find("14.0"), 4, "NAN");
  s = Step(p, 19, answer);
  EXPECT_EQ(BlockAs<EdgeMeas>(s.meas).EvmPeak.Executed, 0xFF);
  EXPECT_EQ(s.nan, 1);
  EXPECT_EQ(s.passed, 10);
  // The same answer evaluated for the averages takes 12.0 from part 4, so the "NAN" beside it must
  // not matter.
  p.MeasurementMode = 0;
  s = Step(p, 19, answer);
  EXPECT_EQ(BlockAs<EdgeMeas>(s.meas).EvmPeak.Executed, 1);
  EXPECT_EQ(s.nan, 0);

  // Upper bound for the origin offset; magnitude for the others, where a negative limit passes nothing.
  const struct {
    const char* origin;
    double evmRmsLimit;
    bool originPassed, evmRmsPassed;
  } edges[] = {{"-35.0", 9.0, true, true}, {"-30.0", 9.0, true, true}, {"-29.0", 9.0, false, true},
               {"-35.0", 4.0, true, true}, {"-35.0", 3.9, true, false}, {"-35.0", -1.0, true, false}};
  for (const auto& e : edges) {
    SCOPED_TRACE(kav::Format("origin %s, EVM RMS limit %g", e.origin, e.evmRmsLimit));
    EdgeParams q = NothingMeasured();
    q.OriginOffsetEnabled = q.EvmRmsEnabled = true;
    q.EvmRmsLimit = e.evmRmsLimit;
    std::string a = kModulationAnswer;
    a.replace(a.find("-40.0"), 5, e.origin);
    m = BlockAs<EdgeMeas>(Step(q, 19, a).meas);
    EXPECT_EQ(m.OriginOffset.Passed, e.originPassed);
    EXPECT_EQ(m.EvmRms.Passed, e.evmRmsPassed);
    EXPECT_EQ(m.Evm95.Executed, 0);  // not selected
    EXPECT_EQ(m.Evm95.Value, 3.0);   // but stored
  }

  // Each result judged by its magnitude fails a negative overshoot too: at minus its limit it passes, 0.1 beyond it
  // fails (measurement mode 0: the first part of each group).
  struct MagnitudeRow {
    const char* name;
    edge::Result EdgeMeas::*result;
    uint8_t EdgeParams::*enabled;
    double EdgeParams::*limit;
    // The position of the average in the answer. It must match the row's result, because the value
    // under test is written to this part.
    size_t part;
  };
  const MagnitudeRow magnitudes[] = {
      {"EVM 95%", &EdgeMeas::Evm95, &EdgeParams::Evm95Enabled, &EdgeParams::Evm95Limit, 0},
      {"magnitude error 95%", &EdgeMeas::MagError95, &EdgeParams::MagError95Enabled, &EdgeParams::MagError95Limit, 1},
      {"phase error 95%", &EdgeMeas::PhaseError95, &EdgeParams::PhaseError95Enabled, &EdgeParams::PhaseError95Limit,
       2},
      {"EVM peak", &EdgeMeas::EvmPeak, &EdgeParams::EvmPeakEnabled, &EdgeParams::EvmPeakLimit, 4},
      {"EVM RMS", &EdgeMeas::EvmRms, &EdgeParams::EvmRmsEnabled, &EdgeParams::EvmRmsLimit, 7},
      {"peak magnitude error", &EdgeMeas::PeakMagError, &EdgeParams::PeakMagErrorEnabled,
       &EdgeParams::PeakMagErrorLimit, 10},
      {"RMS magnitude error", &EdgeMeas::RmsMagError, &EdgeParams::RmsMagErrorEnabled, &EdgeParams::RmsMagErrorLimit,
       13},
      {"peak phase error", &EdgeMeas::PeakPhaseError, &EdgeParams::PeakPhaseErrorEnabled,
       &EdgeParams::PeakPhaseErrorLimit, 16},
      {"RMS phase error", &EdgeMeas::RmsPhaseError, &EdgeParams::RmsPhaseErrorEnabled, &EdgeParams::RmsPhaseErrorLimit,
       19},
  };
  const struct {
    const char* value;
    bool passed;
  } sides[] = {{"-4.0", true}, {"-4.1", false}, {"4.0", true}, {"4.1", false}};
  // Nine results with four values each. The frequency error is not in the table because its value
  // and flags are separate fields of the block and not one Result, and the origin offset because
  // it is judged with its sign.
  for (const MagnitudeRow& row : magnitudes) {
    for (const auto& e : sides) {
      SCOPED_TRACE(kav::Format("%s %s, limit 4", row.name, e.value));
      EdgeParams q = NothingMeasured();
      q.MeasurementMode = 0;
      q.*row.enabled = true;
      q.*row.limit = 4.0;
      kav::StringList parts;
      SubModuleLink::SeparateParts(parts, kModulationAnswer);
      // Replaces by position and not by searching for a text, since values such as 3.0 occur more
      // than once in the answer.
      parts[row.part] = e.value;
      std::string a;
      for (const std::string& part : parts) a += (a.empty() ? "" : ",") + part;
      m = BlockAs<EdgeMeas>(Step(q, 19, a).meas);
      // The block keeps the sign; the magnitude is used for the verdict alone.
      EXPECT_EQ((m.*row.result).Value, std::stod(e.value));
      EXPECT_EQ((m.*row.result).Passed, e.passed);
      EXPECT_EQ((m.*row.result).Executed, 1);
    }
  }
}

// The spectrum results: a matching word each, "NAN" invalid; the combined one judged by its reference power, which
// must be a level the tester gave.
TEST(GsmEdgeCall, SpectrumVerdicts) {
  EdgeParams modAlone = NothingMeasured(), swAlone = NothingMeasured(), both = NothingMeasured();
  modAlone.SpecModEnabled = true;
  swAlone.SpecSwEnabled = true;
  both.SpecModEnabled = both.SpecSwEnabled = true;
  // A spectrum measured alone answers with the reference power and one word. The combined answer
  // has four parts: reference, an unused one, the modulation word and the switching word. A "NAN"
  // word alone makes the single result invalid, but in the combined answer it is a word that does
  // not match and fails.
  const struct {
    const char* name;
    EdgeParams params;
    int step;
    const char* answer;
    uint8_t modExecuted, swExecuted;
    int passed, failed, nan;
  } cases[] = {
      {"modulation MATC", modAlone, 21, "-1.0,MATC", 1, 0, 1, 0, 0},
      {"modulation NAN", modAlone, 21, "-1.0,NAN", 0xFF, 0, 0, 0, 1},
      {"switching NOMA", swAlone, 25, "-1.0,NOMA", 0, 1, 0, 1, 0},
      {"combined", both, 28, "-1.0,0,MATC,NOMA", 1, 1, 1, 1, 0},
      {"combined, reference NAN: both invalid", both, 28, "NAN,0,MATC,MATC", 0xFF, 0xFF, 0, 0, 2},
      {"combined, a NAN word is judged as a word", both, 28, "-1.0,0,NAN,MATC", 1, 1, 1, 1, 0},
      {"combined, reference a text: a match is invalid, a mismatch fails", both, 28, "ERR,0,MATC,NOMA", 0xFF, 1, 0,
       1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Stepped s = Step(c.params, c.step, c.answer);
    const EdgeMeas m = BlockAs<EdgeMeas>(s.meas);
    EXPECT_EQ(m.SpecModExecuted, c.modExecuted);
    EXPECT_EQ(m.SpecSwExecuted, c.swExecuted);
    // The rows with a readable reference all start with -1.0; for "NAN" and "ERR" the stored
    // reference is 0.
    EXPECT_EQ(m.SpecRefPower, c.answer[0] == '-' ? -1.0 : 0.0);
    EXPECT_EQ(s.passed, c.passed);
    EXPECT_EQ(s.failed, c.failed);
    EXPECT_EQ(s.nan, c.nan);
  }
}

// Answers with fewer parts than the step reads: string 33, the item ends, nothing of the step is stored.
TEST(GsmEdgeCall, TooFewValuesEndTheItemAndStoreNothing) {
  EdgeParams packet = Defaults();
  packet.PacketData = true;
  EdgeParams graphs = Defaults();
  graphs.BurstGraphEnabled = graphs.SpecModGraphEnabled = graphs.SpecSwGraphEnabled = true;
  graphs.VarOffset1Active = true;
  EdgeParams maximum = Defaults();
  maximum.MeasurementMode = 1;
  // With one of the two spectra switched off the item uses the separate steps, 20 to 23 for
  // modulation and 24 to 27 for switching. The graph and a variable offset are on so that the
  // array and point steps have something to fetch.
  EdgeParams alone[2] = {Defaults(), Defaults()};  // modulation or switching spectrum alone
  alone[0].SpecSwEnabled = false;
  alone[0].SpecModGraphEnabled = true;
  alone[0].VarOffset2Active = true;
  alone[1].SpecModEnabled = false;
  alone[1].SpecSwGraphEnabled = true;
  alone[1].VarOffset2Active = true;
  const struct {
    const char* name;
    EdgeParams params;
    int step;
    // The limits follow from the highest part each step reads. The average mode reads up to part
    // 25 and needs 26 parts, the maximum mode one more; the combined arrays need 23 + 9 = 32 and
    // the combined points 2 * 8 = 16.
    size_t parts;  // one fewer than the step reads
  } cases[] = {
      {"slot configuration, meas slot 3", packet, 7, 28},
      {"power", Defaults(), 17, 5},
      {"burst array", graphs, 18, 667},
      {"modulation, average", Defaults(), 19, 25},
      {"modulation, maximum", maximum, 19, 26},
      {"modulation spectrum", alone[0], 21, 1},
      {"modulation array", alone[0], 22, 22},
      {"modulation points", alone[0], 23, 7},
      {"switching spectrum", alone[1], 25, 1},
      {"switching array", alone[1], 26, 8},
      {"switching points", alone[1], 27, 7},
      {"combined spectrum", Defaults(), 28, 3},
      {"combined arrays", graphs, 29, 31},
      {"combined points", graphs, 30, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Stepped s = Step(c.params, c.step, Repeated("1.5", c.parts));
    // Proves that the step really asked for its values. A step left out by its condition would
    // also leave the block at zero, but without any command.
    EXPECT_FALSE(s.commands.empty());
    EXPECT_EQ(s.messages, std::vector<std::string>{kTooFew});
    EXPECT_TRUE(s.itemDone);
    EXPECT_EQ(s.stepResult, StepToTestEnd);
    // The count has to be checked before the first value is stored, or a short answer would leave
    // half a result behind.
    EXPECT_EQ(s.meas, std::vector<uint8_t>(s.meas.size(), 0));
    EXPECT_EQ(s.passed + s.failed + s.nan, 0);
    // One more part is enough.
    const Stepped enough = Step(c.params, c.step, Repeated("1.5", c.parts + 1));
    EXPECT_TRUE(enough.messages.empty());
    EXPECT_FALSE(enough.itemDone);
    // With the extra part the step stores something, so the zero block above was due to the short
    // answer.
    EXPECT_NE(enough.meas, s.meas);
  }
  // In a run: the item ends there, the results stored before stay.
  const int a = AddressOf(SecAddrGSM900Sig);
  EdgeParams p = NothingMeasured();
  p.AvgPowerEnabled = true;
  p.EvmRmsEnabled = true;
  // Multislot keeps the script short, as no call values are queried. The power step gets a full
  // answer and the modulation step one with three parts, so the item ends between a stored result
  // and one that stays at Executed 0.
  const RunResult r =
      RunEdge(a, "", p,
              Prefixed(a, {T("SENS:SIGN:STAT?", "CEST"), T("CONF:SIGN:SMOD?", "MSL"), T("INP:STAT?", "RF1"),
                           T("SENS:CORR:LOSS:INP1 0.0"), T("SENS:CORR:LOSS:OUTP1 0.0"), T("CONF:MCON:MSL:MESL 3"),
                           T("CONF:POW:EPSK:FILT B600"), T("CONF:POW:EPSK:CONT ARR,100"),
                           T("CONF:POW:EPSK:CONT:REP SING,NONE,NONE"), T("CONF:POW:EPSK:CONT:RPM DCOM"),
                           T("INIT:POW:EPSK"), T("FETC:POW:EPSK?", PowerAnswer("32.0", "0", "0", "MATC")),
                           T("CONF:MOD:OVER:EPSK:CONT ARR,100"), T("CONF:MOD:OVER:EPSK:CONT:REP SING,NONE,NONE"),
                           T("INIT:MOD:OVER:EPSK"), T("FETC:MOD:OVER:EPSK?", "1,2,3")}));
  ASSERT_TRUE(r.ok) << r.errors.front();
  EXPECT_EQ(r.messages, std::vector<std::string>{kTooFew});
  EXPECT_EQ(r.itemsRun.back(), "Test End");
  EXPECT_EQ(BlockAs<EdgeMeas>(r.meas).AvgPower.Executed, 1);
  EXPECT_EQ(BlockAs<EdgeMeas>(r.meas).EvmRms.Executed, 0);
  EXPECT_EQ(r.passed, 1);
}

// The reference slots of a block this item writes hold 0, whatever was there.
TEST(GsmEdgeCall, ReferenceSlotsHoldZero) {
  EdgeParams p = Defaults();
  std::vector<uint8_t> meas(sizeof(EdgeMeas), 0);
  // Fills the three 4-byte slots with a pattern first. After a single power step all three must be
  // 0, including the two that belong to the spectra.
  for (size_t at : {offsetof(EdgeMeas, PowerGraphSlot), offsetof(EdgeMeas, SpecModGraphSlot),
                    offsetof(EdgeMeas, SpecSwGraphSlot)})
    std::memset(meas.data() + at, 0xAB, 4);
  const Stepped s = Step(p, 17, PowerAnswer("32", "32", "0", "MATC"), meas);
  const EdgeMeas m = BlockAs<EdgeMeas>(s.meas);
  EXPECT_EQ(m.PowerGraphSlot, 0u);
  EXPECT_EQ(m.SpecModGraphSlot, 0u);
  EXPECT_EQ(m.SpecSwGraphSlot, 0u);
}

// ---------------------------------------------------------------- demo

TEST(GsmEdgeCall, DemoValuesLieWithinTheLimitsAndAllPass) {
  // In demo mode no script is set, so the item has to produce its values by itself. The second
  // round adds the three arrays to the same checks.
  for (bool graphs : {false, true}) {
    SCOPED_TRACE(graphs ? "with graphs" : "without graphs");
    EdgeParams p = Defaults();
    p.BurstGraphEnabled = p.SpecModGraphEnabled = p.SpecSwGraphEnabled = graphs;
    const RunResult r = RunEdge(AddressOf(SecAddrGSM900Sig), "", p, {}, true);
    ASSERT_TRUE(r.ok) << r.errors.front();
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.passed, 17);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(r.nan, 0);
    const EdgeParams after = BlockAs<EdgeParams>(r.params);
    // The demo run behaves like a packet-data call on the second connector, although the options
    // are empty and the block has no packet data set.
    EXPECT_TRUE(after.PacketData);
    EXPECT_FALSE(after.MultiSlot);
    EXPECT_EQ(after.Connector, 1);
    const EdgeMeas m = BlockAs<EdgeMeas>(r.meas);
    EXPECT_EQ(m.Gamma, 3u);
    for (double power : {m.AvgPower.Value, m.PeakPower}) {
      EXPECT_GE(power, 31.0);
      EXPECT_LE(power, 33.0);
    }
    EXPECT_LE(std::fabs(m.TimingError), 2.0);
    const struct {
      double value, limit;
    } modulation[] = {{m.Evm95.Value, 15.0},        {m.MagError95.Value, 5.0},    {m.PhaseError95.Value, 5.0},
                      {m.EvmPeak.Value, 30.0},      {m.EvmRms.Value, 9.0},        {m.PeakMagError.Value, 17.7},
                      {m.RmsMagError.Value, 12.5},  {m.PeakPhaseError.Value, 20.0}, {m.RmsPhaseError.Value, 5.0},
                      {m.FreqError, 90.0}};
    for (const auto& v : modulation) EXPECT_LE(std::fabs(v.value), v.limit);
    // The origin offset has no magnitude check: it only has to stay at or below its limit of -30,
    // with -80 as the lower end of the generated range.
    EXPECT_GE(m.OriginOffset.Value, -80.0);
    EXPECT_LE(m.OriginOffset.Value, -30.0);
    EXPECT_EQ(kav::FieldText(m.Template), "MATC");
    EXPECT_EQ(kav::FieldText(m.SpecMod), "MATC");
    EXPECT_EQ(kav::FieldText(m.SpecSw), "MATC");
    EXPECT_EQ(m.SpecRefPower, 20.0);
    for (bool passed : {m.AvgPower.Passed, m.PeakPowerPassed, m.TemplatePassed, m.TimingErrorPassed, m.Evm95.Passed,
                        m.OriginOffset.Passed, m.FreqErrorPassed, m.SpecModPassed, m.SpecSwPassed})
      EXPECT_TRUE(passed);
    EXPECT_EQ(m.PowerGraphExecuted, graphs);
    EXPECT_EQ(m.SpecModGraphExecuted, graphs);
    EXPECT_EQ(m.SpecSwGraphExecuted, graphs);
    if (!graphs) {
      EXPECT_EQ(r.meas.size(), 512u);
      // Without graphs the block ends after its fixed part, so reading arrays from it would go
      // past its end.
      continue;
    }
    const std::vector<double> burst = ArrayAt(r.meas, kFixedPart, kBurstPoints);
    const std::vector<double> mod = ArrayAt(r.meas, kFixedPart + kBurstBytes, kSpectrumPoints);
    const std::vector<double> sw = ArrayAt(r.meas, kFixedPart + kBurstBytes + kSpectrumBytes, kSpectrumPoints);
    for (int i = 0; i < kBurstPoints; ++i) {
      // Index 56 to 612 is the burst with values from -6 to 1, the 20 points on either side of it
      // lie between 0 and 1, and the rest is flat at -60. The four boundaries are checked exactly,
      // as each point falls into one of the three ranges.
      if (i >= 56 && i <= 612) {
        EXPECT_TRUE(burst[i] >= -6.0 && burst[i] <= 1.0) << i;
      } else if ((i >= 36 && i <= 55) || (i >= 613 && i <= 632)) {
        EXPECT_TRUE(burst[i] >= 0.0 && burst[i] <= 1.0) << i;
      } else {
        EXPECT_EQ(burst[i], -60.0) << i;
      }
    }
    // The grid indexes that receive a value, eleven on each side of the carrier for modulation and
    // four on each side for switching. Index 36 is in neither list because the carrier has rules
    // of its own below.
    const std::vector<int> modGrid = {0, 4, 8, 12, 16, 20, 24, 28, 31, 32, 34, 38, 40, 41, 44, 48, 52, 56, 60, 64, 68, 72};
    const std::vector<int> swGrid = {0, 12, 24, 28, 44, 48, 60, 72};
    for (int i = 0; i < kSpectrumPoints; ++i) {
      const bool onMod = std::find(modGrid.begin(), modGrid.end(), i) != modGrid.end();
      const bool onSw = std::find(swGrid.begin(), swGrid.end(), i) != swGrid.end();
      if (i == 36) {
        EXPECT_EQ(mod[i], 0.0);
        EXPECT_TRUE(sw[i] >= 0.0 && sw[i] <= 10.0);
        continue;
      }
      // Between the measured offsets the array must hold exactly -90, otherwise the graph would
      // show bars where nothing was measured.
      EXPECT_TRUE(onMod ? mod[i] >= -90.0 && mod[i] <= 0.0 : mod[i] == -90.0) << i;
      EXPECT_TRUE(onSw ? sw[i] >= -90.0 && sw[i] <= 0.0 : sw[i] == -90.0) << i;
    }
  }
}

// ---------------------------------------------------------------- report lines

// The report parts of one block drawn on a fresh surface, as rows; `ended` gets each part's result.
std::vector<std::string> DrawParts(const EdgeParams& p, std::vector<uint8_t> meas, std::vector<bool>* ended = nullptr) {
  // Asks for the parts -1 to 8, one more on each side than the eight that exist, so the end signal
  // of a part outside the range is seen too. The block is a copy because the item takes a pointer
  // it could write through.
  kav::test::RecordingCanvas canvas;
  std::vector<uint8_t> params = BytesOf(p);
  for (int part = -1; part <= 8; ++part) {
    const bool done = Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), part);
    if (ended) ended->push_back(done);
  }
  return ReportRows(canvas.surface.Calls());
}

// Builds a block of the size the parameters demand, with m in front and every selected array at
// zero. The graph flags must be set in p before the call, or there is no room for the arrays.
std::vector<uint8_t> MeasBlock(const EdgeParams& p, const EdgeMeas& m) {
  std::vector<uint8_t> params = BytesOf(p);
  std::vector<uint8_t> meas(static_cast<size_t>(Item().Item()->GetMeasDataSize(params.data())), 0);
  std::memcpy(meas.data(), &m, sizeof m);
  return meas;
}

void PutArray(std::vector<uint8_t>& meas, size_t at, const std::vector<std::pair<int, double>>& values) {
  // The offset counts bytes and the index counts doubles, so index 28 of an array at 512 is byte
  // 736. Points that are not listed keep what the block held.
  for (const auto& [index, value] : values) std::memcpy(meas.data() + at + index * sizeof(double), &value, sizeof value);
}

TEST(GsmEdgeCall, ReportOfARunShowsEightParts) {
  const Scenario s = CircuitCallWithDefaults();
  const RunResult r = RunEdge(s.address, s.options, s.params, s.script);
  ASSERT_TRUE(r.ok);
  // The degree sign as the single byte B0 of the Windows-1252 code page, not the two bytes it has
  // in UTF-8.
  const std::string deg = "\xB0";
  // Rows are matched letter by letter, including the spellings the item draws. Limits judged by
  // magnitude are printed on both sides, as in -15.00 % and 15.00 %, while the origin offset has
  // an empty box below and only an upper limit. The switching spectrum comes before the modulation
  // spectrum, and neither has a burst column.
  const std::vector<std::string> expected = {
      "Average Power (8PSK): | 100 Bursts | 31.00 dBm | 33.00 dBm | 32.10 dBm [P]",
      "Peak Burst Power (8PSK): | 100 Bursts | 31.00 dBm | 33.00 dBm | 32.60 dBm [P]",
      "Power Time Template (8PSK): | 100 Bursts | [] | [] | passed [P]",
      "Timing Error (8PSK): | 100 Bursts | -2.00 Bit | 2.00 Bit | -0.50 Bit [P]",
      "----",
      "95th percentile EVM (8PSK): | 100 Bursts | -15.00 % | 15.00 % | 3.00 % [P]",
      "95th percentile Magitude Error (8PSK): | 100 Bursts | -5.00 % | 5.00 % | 2.00 % [P]",
      "95th percentile Phase Error (8PSK): | 100 Bursts | -5.00 " + deg + " | 5.00 " + deg + " | 1.50 " + deg + " [P]",
      "----",
      "EVM Peak (8PSK): | 100 Bursts | -30.00 % | 30.00 % | 12.00 % [P]",
      "EVM RMS (8PSK): | 100 Bursts | -9.00 % | 9.00 % | 4.00 % [P]",
      "----",
      "Magnitude Error Peak (8PSK): | 100 Bursts | -17.70 % | 17.70 % | 8.00 % [P]",
      "Magnitude Error RMS (8PSK): | 100 Bursts | -12.50 % | 12.50 % | 3.00 % [P]",
      "----",
      "Phase Error Peak (8PSK): | 100 Bursts | -20.00 " + deg + " | 20.00 " + deg + " | 6.00 " + deg + " [P]",
      "Phase Error RMS (8PSK): | 100 Bursts | -5.00 " + deg + " | 5.00 " + deg + " | 1.00 " + deg + " [P]",
      "----",
      "Origin Offset (8PSK): | 100 Bursts | [] | -30.00 dB | -40.00 dB [P]",
      "Frequency Errort (8PSK): | 100 Bursts | -90.00 Hz | 90.00 Hz | -25.00 Hz [P]",
      "----",
      "Spectrum due to Switching (8PSK): | [] | [] | passed [P]",
      "Spectrum due to Modulation (8PSK): | [] | [] | passed [P]",
  };
  EXPECT_EQ(r.report, expected);
}

TEST(GsmEdgeCall, ReportParts) {
  EdgeParams p = Defaults();
  EdgeMeas m{};
  // A block of a run that did not get this far: every selected line "not performed".
  std::vector<bool> ended;
  std::vector<std::string> rows = DrawParts(p, MeasBlock(p, m), &ended);
  // The ten entries stand for the parts -1 to 8. Part 7 alone reports the end; part 8 reports
  // false again, so whoever draws the report has to stop at the first true.
  EXPECT_EQ(ended, (std::vector<bool>{false, false, false, false, false, false, false, false, true, false}));
  // The same 23 rows as a completed run: what was selected decides which lines and rules appear,
  // not what was measured.
  EXPECT_EQ(rows.size(), 23u);
  EXPECT_EQ(rows[0], "Average Power (8PSK): | 100 Bursts | 31.00 dBm | 33.00 dBm | not performed");
  // Nothing selected: no line and no rule.
  EXPECT_TRUE(DrawParts(NothingMeasured(), MeasBlock(NothingMeasured(), m)).empty());

  // Each case starts from both spectra selected and nothing else. In these rows a point line takes
  // its colour from whether the point is valid, not from the spectrum's verdict: the reference
  // power is marked as passed below a spectrum that failed.
  const struct {
    const char* name;
    std::function<void(EdgeParams&, EdgeMeas&)> set;
    std::vector<std::pair<int, double>> mod, sw;  // array values where the block has the array
    std::vector<std::string> rows;
  } cases[] = {
      {"switching offsets 400 kHz with a switching array",
       [](EdgeParams& q, EdgeMeas& n) {
         q.SpecModEnabled = false;
         q.SpecSwGraphEnabled = true, q.SpecSwOffsets = 8;
         n.SpecSwPassed = true, n.SpecSwExecuted = 1, n.SpecSwGraphExecuted = true;
       },
       {},
       {{28, -33.0}, {44, -35.0}},
       {"Spectrum due to Switching (8PSK): | [] | [] | passed [P]",
        "Spectrum Switching:   | @ - 0.4 MHz | [] | [] | -33.00 dBm [P]",
        "Spectrum Switching:   | @ 0.4 MHz | [] | [] | -35.00 dBm [P]", "----"}},
      {"the reference power stands between the offsets, also with no offset selected",
       [](EdgeParams& q, EdgeMeas& n) {
         q.SpecSwEnabled = false;
         q.SpecModGraphEnabled = true, q.SpecModOffsets = 0;
         n.SpecModExecuted = 1, n.SpecModGraphExecuted = true, n.SpecRefPower = -1.5;
       },
       {},
       {},
       {"Spectrum due to Modulation (8PSK): | [] | [] | failed [F]",
        "Spectrum Reference Power: | @ 0 MHz | [] | [] | -1.50 dBm [P]", "----"}},
      {"variable point 3 alone, in both spectra",
       [](EdgeParams& q, EdgeMeas& n) {
         q.SpecModGraphEnabled = q.SpecSwGraphEnabled = true;
         q.SpecModOffsets = q.SpecSwOffsets = 0;
         q.VarOffset3Active = true;
         n.SpecModExecuted = n.SpecSwExecuted = 1;
         // Point i holds -i, so each row names the point it was drawn from. Within a half the
         // points run from offset 4 up to 1 below the carrier and from 1 up to 4 above it. Offset
         // 3 is therefore points 1 and 6 for modulation, and 9 and 14 for switching.
         n.SpecModPassed = n.SpecSwPassed = true;
         n.SpecModGraphExecuted = n.SpecSwGraphExecuted = true;
         for (int i = 0; i < 16; ++i) n.VarPoints[i] = -i;
       },
       {},
       {},
       {"Spectrum due to Switching (8PSK): | [] | [] | passed [P]", "----",
        "Spectrum Switching:   | @ -1.40 MHz | [] | [] | -9.00 dBm [P]",
        "Spectrum Switching:   | @ 1.40 MHz | [] | [] | -14.00 dBm [P]", "----",
        "Spectrum due to Modulation (8PSK): | [] | [] | passed [P]",
        "Spectrum Reference Power: | @ 0 MHz | [] | [] | 0.00 dBm [P]", "----",
        "Spectrum Modulation:   | @ -1.40 MHz | [] | [] | -1.00 dBc [P]",
        "Spectrum Modulation:   | @ 1.40 MHz | [] | [] | -6.00 dBc [P]", "----"}},
      {"all four variable points, each at its own offset below and above the carrier",
       [](EdgeParams& q, EdgeMeas& n) {
         q.SpecModEnabled = false;
         q.SpecSwGraphEnabled = true, q.SpecSwOffsets = 0;
         q.VarOffset1Active = q.VarOffset2Active = q.VarOffset3Active = q.VarOffset4Active = true;
         // Four different frequencies, so each label shows which offset its row belongs to. The
         // switching half starts at point 8, which is offset 4 below the carrier at 1.6 MHz, and
         // ends at point 15 above it.
         q.VarOffset1Freq = 0.3, q.VarOffset2Freq = 0.5, q.VarOffset3Freq = 1.2, q.VarOffset4Freq = 1.6;
         n.SpecSwExecuted = 1, n.SpecSwPassed = true, n.SpecSwGraphExecuted = true;
         for (int i = 0; i < 16; ++i) n.VarPoints[i] = -i;
       },
       {},
       {},
       {"Spectrum due to Switching (8PSK): | [] | [] | passed [P]", "----",
        "Spectrum Switching:   | @ -1.60 MHz | [] | [] | -8.00 dBm [P]",
        "Spectrum Switching:   | @ -1.20 MHz | [] | [] | -9.00 dBm [P]",
        "Spectrum Switching:   | @ -0.50 MHz | [] | [] | -10.00 dBm [P]",
        "Spectrum Switching:   | @ -0.30 MHz | [] | [] | -11.00 dBm [P]",
        "Spectrum Switching:   | @ 0.30 MHz | [] | [] | -12.00 dBm [P]",
        "Spectrum Switching:   | @ 0.50 MHz | [] | [] | -13.00 dBm [P]",
        "Spectrum Switching:   | @ 1.20 MHz | [] | [] | -14.00 dBm [P]",
        "Spectrum Switching:   | @ 1.60 MHz | [] | [] | -15.00 dBm [P]", "----"}},
      {"an invalid spectrum shows its points invalid",
       [](EdgeParams& q, EdgeMeas& n) {
         q.SpecModEnabled = false;
         q.SpecSwGraphEnabled = true, q.SpecSwOffsets = 0x400;
         n.SpecSwExecuted = 0xFF, n.SpecSwGraphExecuted = true;
       },
       {},
       {},
       {"Spectrum due to Switching (8PSK): | [] | [] | NAN", "Spectrum Switching:   | @ - 1.8 MHz | [] | [] | NAN",
        "Spectrum Switching:   | @ 1.8 MHz | [] | [] | NAN", "----"}},
      {"array selected but not measured: no point lines",
       [](EdgeParams& q, EdgeMeas& n) {
         q.SpecModEnabled = false;
         q.SpecSwGraphEnabled = true;
         // The graph's own Executed flag stays 0 here. The verdict line is drawn, but no point
         // lines and no rule follow it.
         n.SpecSwExecuted = 1;
       },
       {},
       {},
       {"Spectrum due to Switching (8PSK): | [] | [] | failed [F]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EdgeParams q = NothingMeasured();
    q.SpecModEnabled = q.SpecSwEnabled = true;
    EdgeMeas n{};
    c.set(q, n);
    std::vector<uint8_t> meas = MeasBlock(q, n);
    // The switching array moves back by 584 bytes when the modulation array is in the block as
    // well.
    const size_t modAt = kFixedPart, swAt = q.SpecModGraphEnabled ? kFixedPart + kSpectrumBytes : kFixedPart;
    if (q.SpecModGraphEnabled) PutArray(meas, modAt, c.mod);
    if (q.SpecSwGraphEnabled) PutArray(meas, swAt, c.sw);
    EXPECT_EQ(DrawParts(q, meas), c.rows);
  }
}

// Every offset of the modulation spectrum, in the report's order, with the reference power at the carrier.
TEST(GsmEdgeCall, ModulationSpectrumOffsetsInOrder) {
  EdgeParams p = NothingMeasured();
  p.SpecModEnabled = p.SpecModGraphEnabled = true;
  p.SpecModOffsets = 0x7FF;
  EdgeMeas m{};
  m.SpecModExecuted = 1, m.SpecModGraphExecuted = true;
  std::vector<uint8_t> meas = MeasBlock(p, m);
  std::vector<std::pair<int, double>> values;
  // Index i holds -i, so the level in a row gives the grid index it was read from: -31.00 next to
  // 0.25 MHz below the carrier is index 31.
  for (int i = 0; i < kSpectrumPoints; ++i) values.push_back({i, -i});
  PutArray(meas, kFixedPart, values);
  const std::vector<std::string> rows = DrawParts(p, meas);
  std::vector<std::string> conditions;
  for (const std::string& row : rows) {
    // Keeps the point lines and the reference line. The verdict line starts with "Spectrum due to"
    // and so is left out, and cutting at the first bar removes the name column.
    if (row.rfind("Spectrum Modulation:  ", 0) == 0 || row.rfind("Spectrum Reference Power:", 0) == 0)
      conditions.push_back(row.substr(row.find('|') + 2));
  }
  // At the carrier the row shows the reference power, 0.00 dBm here, and not the -36 that the
  // array holds at index 36. The blanks inside the labels differ from row to row and have to
  // match.
  EXPECT_EQ(conditions,
            (std::vector<std::string>{
                "@ - 1.8 MHz | [] | [] | 0.00 dBc [P]",     "@ - 1.6 MHz | [] | [] | -4.00 dBc [P]",
                "@ - 1.4 MHz | [] | [] | -8.00 dBc [P]",    "@ - 1.2 MHz | [] | [] | -12.00 dBc [P]",
                "@ - 1.0 MHz | [] | [] | -16.00 dBc [P]",   "@ - 0.8 MHz | [] | [] | -20.00 dBc [P]",
                "@ - 0.6 MHz | [] | [] | -24.00 dBc [P]",   "@ - 0.4 MHz | [] | [] | -28.00 dBc [P]",
                "@ -0.25 MHz | [] | [] | -31.00 dBc [P]",   "@ - 0.2 MHz | [] | [] | -32.00 dBc [P]",
                "@ -0.1 MHz | [] | [] | -34.00 dBc [P]",    "@ 0 MHz | [] | [] | 0.00 dBm [P]",
                "@ 0.1 MHz | [] | [] | -38.00 dBc [P]",     "@ 0.2 MHz | [] | [] | -40.00 dBc [P]",
                "@ 0.25 MHz | [] | [] | -41.00 dBc [P]",    "@ 0.4 MHz | [] | [] | -44.00 dBc [P]",
                "@ 0.6 MHz | [] | [] | -48.00 dBc [P]",     "@ 0.8 MHz | [] | [] | -52.00 dBc [P]",
                "@ 1.0 MHz | [] | [] | -56.00 dBc [P]",     "@ 1.2 MHz | [] | [] | -60.00 dBc [P]",
                "@ 1.4 MHz  | [] | [] | -64.00 dBc [P]",    "@ 1.6 MHz  | [] | [] | -68.00 dBc [P]",
                "@ 1.8 MHz | [] | [] | -72.00 dBc [P]"}));
}

// ---------------------------------------------------------------- graphs

struct Pt {
  double x, y;
};

// One graph part drawn on a fresh surface with the function group `address` current.
struct Drawn {
  bool ended;
  std::vector<std::string> calls;
};
// The group is set on the canvas's link before drawing, because the template and the masks depend
// on the group that is current while drawing and not on anything stored in the block.
Drawn DrawGraph(const EdgeParams& p, std::vector<uint8_t> meas, int address, int part) {
  kav::test::RecordingCanvas canvas;
  AssignGroups(canvas.link, address);
  std::vector<uint8_t> params = BytesOf(p);
  Drawn d;
  d.ended = Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), part);
  d.calls = canvas.surface.Calls();
  return d;
}

const char* const kMaskPen = "pen solid 1 000080";  // RGB(128, 0, 0), PixelsPerInch / 90 wide

// The polylines drawn with the mask pen, in the units of the graph's axes. The plot area comes
// from the two axis lines the graph drew last before them.
std::vector<std::vector<Pt>> MaskPolylines(const std::vector<std::string>& calls, double xmin, double xmax, double ymin,
                                           double ymax) {
  std::vector<std::vector<Pt>> polylines;
  // Works from the first use of the mask pen and reads up to the next pen change, so one call
  // covers one graph. Without that pen there is no mask, and the empty list lets the caller's
  // count check fail clearly.
  const auto pen = std::find(calls.begin(), calls.end(), kMaskPen);
  if (pen == calls.end()) return polylines;
  int left = 0, bottom = 0, right = 0, top = 0;
  for (auto it = pen; it != calls.begin() + 1; --it) {
    int a, b, c, d, e, f, g, h;
    if (std::sscanf((it - 1)->c_str(), "line %d %d %d %d", &a, &b, &c, &d) == 4 &&
        std::sscanf((it - 2)->c_str(), "line %d %d %d %d", &e, &f, &g, &h) == 4 && a == c && e == a && f == b &&
        h == b && g > e) {
      left = a, bottom = b, top = d, right = g;
      break;
    }
  }
  // Expectations and not assertions, since a fatal assertion of the test library can only stand in
  // a function that returns void.
  EXPECT_GT(right, left);
  EXPECT_GT(bottom, top);
  int lastX = INT32_MIN, lastY = INT32_MIN;
  for (auto it = pen + 1; it != calls.end() && it->rfind("pen ", 0) != 0; ++it) {
    int x1, y1, x2, y2;
    if (std::sscanf(it->c_str(), "line %d %d %d %d", &x1, &y1, &x2, &y2) != 4) continue;
    auto unit = [&](int px, int py) {
      // Scales a pixel back to the axis. Pixel rows grow downwards, so the height is measured from
      // the bottom. With left 60, right 600 and an x axis from -36 to 36, pixel 330 is -36 + 270 *
      // 72 / 540 = 0.
      return Pt{xmin + (px - left) * (xmax - xmin) / (right - left), ymin + (bottom - py) * (ymax - ymin) / (bottom - top)};
    };
    // A line that does not start where the last one ended opens a new polyline. The impossible
    // start value makes the first line do so too, which the append below relies on.
    if (x1 != lastX || y1 != lastY) polylines.push_back({unit(x1, y1)});
    polylines.back().push_back(unit(x2, y2));
    lastX = x2, lastY = y2;
  }
  return polylines;
}

std::vector<double> Levels(const std::vector<Pt>& points) {
  std::vector<double> levels;
  for (const Pt& p : points) levels.push_back(p.y);
  return levels;
}

void ExpectLevels(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance) {
  // On a different length this leaves only the helper; the calling test goes on with its next
  // check.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "point " << i;
}

// The burst power graph: the curve, and the 8PSK template whose levels follow the average power and the power level.
TEST(GsmEdgeCall, PowerGraphTemplateLevels) {
  // l1 to l3 are the outer, middle and inner levels of the upper template on both flanks. At 10
  // dBm the first two rise from -59 to -46 and from -30 to -27. The last row keeps PCL 16, which
  // gives 2.0 in a circuit call, so its -6.0 shows that Gamma decides. Taken unsigned, 2 - 3 would
  // wrap to a huge number.
  const struct {
    const char* name;
    int group;
    bool measured;
    double power;
    uint32_t pcl;
    bool packet;
    uint32_t gamma;
    double l1, l2, l3;
  } cases[] = {
      {"27 dBm on GSM 900, PCL 5", SecAddrGSM900Sig, true, 27.0, 5, false, 0, -59.0, -30.0, -6.0},
      {"10 dBm on GSM 900", SecAddrGSM900Sig, true, 10.0, 5, false, 0, -46.0, -27.0, -6.0},
      {"power not measured", SecAddrGSM850Sig, false, 10.0, 5, false, 0, -59.0, -59.0, -6.0},
      {"PCL 16 on GSM 900", SecAddrGSM900Sig, true, 27.0, 16, false, 0, -59.0, -30.0, 2.0},
      {"PCL 17 on GSM 400", SecAddrGSM400Sig, true, 27.0, 17, false, 0, -59.0, -30.0, 4.0},
      {"PCL 18 on GSM 900", SecAddrGSM900Sig, true, 27.0, 18, false, 0, -59.0, -30.0, 5.0},
      {"PCL 12 on GSM 1800", SecAddrGSM1800Sig, true, 27.0, 12, false, 0, -48.0, -30.0, 4.0},
      {"PCL 11 on GSM 1900, 30 dBm", SecAddrGSM1900Sig, true, 30.0, 11, false, 0, -48.0, -30.0, 2.0},
      {"packet data: 2 - Gamma, signed", SecAddrGSM900Sig, true, 27.0, 16, true, 3, -59.0, -30.0, -6.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EdgeParams p = Defaults();
    p.BurstGraphEnabled = true;
    p.Pcl = c.pcl;
    p.PacketData = c.packet;
    EdgeMeas m{};
    m.AvgPower.Value = c.power;
    // An average that was not measured must not be used for the levels, even though the block
    // holds 10 dBm in that row.
    m.AvgPower.Executed = c.measured ? 1 : 0;
    m.PowerGraphExecuted = true;
    m.Gamma = c.gamma;
    std::vector<uint8_t> meas = MeasBlock(p, m);
    std::vector<std::pair<int, double>> curve;
    for (int i = 0; i < kBurstPoints; ++i) curve.push_back({i, -5.0});
    PutArray(meas, kFixedPart, curve);
    const Drawn d = DrawGraph(p, meas, AddressOf(c.group), 0);
    EXPECT_FALSE(d.ended);
    const std::vector<std::string> texts = ReportTexts(d.calls);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Power Graphic"), texts.end());
    const std::string subtitle = c.packet ? kav::Format("Gamma: %u,  Channel: 62, Avg. Burst Power: %3.1f dBm", c.gamma, c.power)
                                          : kav::Format("PCL: %u,  Channel: 62, Avg. Burst Power: %3.1f dBm", c.pcl, c.power);
    EXPECT_NE(std::find(texts.begin(), texts.end(), subtitle), texts.end()) << subtitle;
    // The digits are in the order blue, green, red, so this is the dark blue pen of the curve,
    // which must be set once.
    EXPECT_EQ(std::count(d.calls.begin(), d.calls.end(), "pen solid 1 800000"), 1);  // the curve
    // The ranges must be those of the graph's own axes, or all levels would come back scaled. The
    // x axis spans 167 units for 668 points, which is four points per unit.
    const auto lines = MaskPolylines(d.calls, -10.0, 157.0, -80.0, 10.0);
    ASSERT_EQ(lines.size(), 2u);
    // The upper template has 22 corners, rising through the three levels, with a ripple between 4
    // and 2.4 on top, and falling again. The lower one has 12, with a gap down to -20 in the
    // middle. The tolerance covers the rounding to whole pixels.
    ExpectLevels(Levels(lines[0]), {c.l1, c.l1, c.l2, c.l2, c.l3, c.l3, 4, 4, 2.4, 2.4, 4, 4, 2.4, 2.4, 4, 4, c.l3,
                                    c.l3, c.l2, c.l2, c.l1, c.l1},
                 0.3);
    ExpectLevels(Levels(lines[1]), {-80, -2, -2, 0, 0, -20, -20, 0, 0, -2, -2, -80}, 0.3);
    EXPECT_NEAR(lines[0][1].x, -7.083, 0.4);
    EXPECT_NEAR(lines[1][5].x, 1.5, 0.4);
  }
}

TEST(GsmEdgeCall, SpectrumGraphMasks) {
  // Modulation levels depend on the reference power: going from 0 to -30 dBm lifts -51 to -21 and
  // -36 to -6, and the two inner levels end at -6 as well. Switching levels follow the transmit
  // power given by PCL or Gamma. On GSM 1800, PCL 30 and 31 lie above PCL 0, with innermost levels
  // of -18, -20 and -22.
  const struct {
    const char* name;
    int part;
    int group;
    bool packet;
    uint32_t pcl, gamma;
    double reference;
    std::vector<double> left;  // the left polyline's levels
  } cases[] = {
      {"modulation, reference 0 dBm", 1, SecAddrGSM900Sig, false, 5, 0, 0.0, {-51, -51, -36, -33, -30, 0.5}},
      {"modulation, reference -30 dBm", 1, SecAddrGSM1800Sig, false, 5, 0, -30.0, {-21, -21, -6, -6, -6, 0.5}},
      {"switching, packet data on GSM 900, Gamma 3", 2, SecAddrGSM900Sig, true, 5, 3, 0, {-24, -21, -21, -19}},
      {"switching, packet data on GSM 900, Gamma 4", 2, SecAddrGSM900Sig, true, 5, 4, 0, {-26, -23, -23, -21}},
      {"switching, PCL 11 on GSM 900: the defaults", 2, SecAddrGSM900Sig, false, 11, 0, 0, {-36, -32, -26, -23}},
      {"switching, PCL 2 on GSM 850", 2, SecAddrGSM850Sig, false, 2, 0, 0, {-24, -21, -21, -13}},
      {"switching, PCL 4 on GSM 900: 35 dBm", 2, SecAddrGSM900Sig, false, 4, 0, 0, {-24, -21, -21, -17}},
      {"switching, PCL 0 on GSM 900: 39 dBm", 2, SecAddrGSM900Sig, false, 0, 0, 0, {-24, -21, -21, -13}},
      {"switching, PCL 5 on GSM 900: 33 dBm", 2, SecAddrGSM900Sig, false, 5, 0, 0, {-24, -21, -21, -19}},
      {"switching, PCL 1 on GSM 1900: 28 dBm", 2, SecAddrGSM1900Sig, false, 1, 0, 0, {-29, -26, -25, -23}},
      {"switching, PCL 0 on GSM 1800", 2, SecAddrGSM1800Sig, false, 0, 0, 0, {-27, -24, -24, -22}},
      {"switching, PCL 30 on GSM 1800", 2, SecAddrGSM1800Sig, false, 30, 0, 0, {-24, -21, -21, -18}},
      {"switching, PCL 30 on GSM 1900", 2, SecAddrGSM1900Sig, false, 30, 0, 0, {-25, -22, -22, -19}},
      {"switching, PCL 0 on GSM 1900", 2, SecAddrGSM1900Sig, false, 0, 0, 0, {-27, -24, -24, -22}},
      {"switching, PCL 1 on GSM 1800: 28 dBm", 2, SecAddrGSM1800Sig, false, 1, 0, 0, {-29, -26, -25, -23}},
      {"switching, PCL 2 on GSM 1800", 2, SecAddrGSM1800Sig, false, 2, 0, 0, {-31, -28, -26, -23}},
      {"switching, PCL 4 on GSM 1800: the lowest power", 2, SecAddrGSM1800Sig, false, 4, 0, 0, {-35, -31, -26, -23}},
      {"switching, PCL 31 on GSM 1900", 2, SecAddrGSM1900Sig, false, 31, 0, 0, {-25, -22, -22, -20}},
      {"switching, PCL 31 on GSM 1800", 2, SecAddrGSM1800Sig, false, 31, 0, 0, {-25, -22, -22, -20}},
      {"switching, PCL 3 on GSM 1900", 2, SecAddrGSM1900Sig, false, 3, 0, 0, {-33, -30, -26, -23}},
      {"switching, PCL 4 on GSM 1900: the lowest power", 2, SecAddrGSM1900Sig, false, 4, 0, 0, {-35, -31, -26, -23}},
      {"switching, packet data on GSM 1900, Gamma 1: the defaults", 2, SecAddrGSM1900Sig, true, 5, 1, 0,
       {-36, -32, -26, -23}},
      {"switching, packet data on GSM 1800, Gamma 0", 2, SecAddrGSM1800Sig, true, 5, 0, 0, {-24, -21, -21, -16}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EdgeParams p = Defaults();
    p.SpecModGraphEnabled = p.SpecSwGraphEnabled = true;
    p.Pcl = c.pcl;
    p.PacketData = c.packet;
    EdgeMeas m{};
    m.SpecRefPower = c.reference;
    m.SpecModExecuted = m.SpecSwExecuted = 1;
    m.Gamma = c.gamma;
    const Drawn d = DrawGraph(p, MeasBlock(p, m), AddressOf(c.group), c.part);
    // Part 2 is the last graph, so it is the one that ends the appendix.
    EXPECT_EQ(d.ended, c.part == 2);
    const std::vector<std::string> texts = ReportTexts(d.calls);
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.part == 1 ? "Spectrum due to Modulation" : "Spectrum due to Switching"),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "-1.8"), texts.end());  // the bar labels
    // The x axis counts grid steps from the carrier, -36 to 36, and the upper end of the y axis is
    // 10 for modulation but 40 for switching.
    const auto lines = MaskPolylines(d.calls, -36.0, 36.0, -90.0, c.part == 1 ? 10.0 : 40.0);
    ASSERT_EQ(lines.size(), 2u);
    ExpectLevels(Levels(lines[0]), c.left, 0.45);
    // The right mask is the left one mirrored at the carrier, so its levels come in reverse order.
    std::vector<double> right(c.left.rbegin(), c.left.rend());
    ExpectLevels(Levels(lines[1]), right, 0.45);
  }
}

TEST(GsmEdgeCall, GraphsDrawnOnlyWhereSelectedAndMeasured) {
  EdgeParams p = Defaults();
  EdgeMeas m{};
  m.PowerGraphExecuted = true;
  m.SpecModExecuted = m.SpecSwExecuted = 1;
  // No graph selected: part 0 ends the appendix at once.
  Drawn d = DrawGraph(p, MeasBlock(p, m), AddressOf(SecAddrGSM900Sig), 0);
  EXPECT_TRUE(d.ended);
  EXPECT_TRUE(d.calls.empty());
  // Without either block nothing is drawn, and the appendix ends.
  {
    // The block is built with room for both arrays, so the null pointer passed in each of the two
    // calls is the sole reason for drawing nothing.
    EdgeParams all = p;
    all.SpecModGraphEnabled = all.SpecSwGraphEnabled = true;
    std::vector<uint8_t> params = BytesOf(all), meas = MeasBlock(all, m);
    kav::test::RecordingCanvas canvas;
    EXPECT_TRUE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), nullptr, 1));
    EXPECT_TRUE(Item().Item()->DisplayGraphic(&canvas.link, nullptr, meas.data(), 1));
    EXPECT_TRUE(canvas.surface.Calls().empty());
  }
  // Only the switching graph: parts 0 and 1 draw nothing.
  p.SpecSwGraphEnabled = true;
  // With a later graph still to come, a part that has nothing to draw must not report the end, or
  // the switching graph would never be reached.
  for (int part : {0, 1}) {
    d = DrawGraph(p, MeasBlock(p, m), AddressOf(SecAddrGSM900Sig), part);
    EXPECT_FALSE(d.ended) << part;
    EXPECT_TRUE(ReportTexts(d.calls).empty()) << part;
  }
  d = DrawGraph(p, MeasBlock(p, m), AddressOf(SecAddrGSM900Sig), 2);
  EXPECT_TRUE(d.ended);
  EXPECT_FALSE(ReportTexts(d.calls).empty());
  // A part behind the last one does not report the end again, so the drawing has to stop at the
  // first part that returns true.
  EXPECT_FALSE(DrawGraph(p, MeasBlock(p, m), AddressOf(SecAddrGSM900Sig), 3).ended);
  // Not measured: no graph.
  m.SpecSwExecuted = 0;
  d = DrawGraph(p, MeasBlock(p, m), AddressOf(SecAddrGSM900Sig), 2);
  EXPECT_TRUE(d.ended);
  EXPECT_TRUE(d.calls.empty());

  // Off a GSM signalling group (a report read back later, or the tester moved on): graph and
  // curve or bars, but no template and no mask.
  p.BurstGraphEnabled = p.SpecModGraphEnabled = true;
  m.SpecSwExecuted = 1;
  // Address 0 is in no table entry, and the other two are known groups that are not GSM
  // signalling. In all of them the limits cannot be chosen, so the mask pen must not appear at
  // all, while titles and the burst curve stay.
  for (int address : {0, AddressOf(SecAddrGSM900NSig), AddressOf(SecAddrWCDMASig)}) {
    for (int part : {0, 1, 2}) {
      SCOPED_TRACE(kav::Format("address %i, part %i", address, part));
      d = DrawGraph(p, MeasBlock(p, m), address, part);
      EXPECT_FALSE(ReportTexts(d.calls).empty());
      EXPECT_EQ(std::find(d.calls.begin(), d.calls.end(), kMaskPen), d.calls.end());
      if (part == 0) {
        EXPECT_EQ(std::count(d.calls.begin(), d.calls.end(), "pen solid 1 800000"), 1);
      }
    }
  }
}

// The recording surface of a whole run: the eight parts, then the three graphs with template and masks.
TEST(GsmEdgeCall, ReportOfARunWithAllGraphs) {
  EdgeParams p = Defaults();
  p.BurstGraphEnabled = p.SpecModGraphEnabled = p.SpecSwGraphEnabled = true;
  StandIn setup = CallSetup(AddressOf(SecAddrGSM900Sig), "");
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(&setup, nullptr, {});
  h.Add(Item(), BytesOf(p));
  ASSERT_TRUE(h.Run());
  const std::vector<std::string> calls = h.DrawReport();
  const std::vector<std::string> texts = ReportTexts(calls);
  for (const char* title : {"Power Graphic", "Spectrum due to Modulation", "Spectrum due to Switching"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), title), texts.end()) << title;
  // The texts are compared whole. The 20.0 dBm is the reference power the demo run stores, not its
  // average burst power, which lies between 31 and 33.
  for (const char* subtitle : {"Gamma: 3,  Channel: 62", "Gamma: 3,  Channel: 62, Avg. Burst Power: 20.0 dBm"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), subtitle), texts.end()) << subtitle;
  // One change to the mask pen for each of the three graphs; both polylines of a graph are drawn
  // with it.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), kMaskPen), 3);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Spectrum Reference Power:"), 1);
}

// ---------------------------------------------------------------- dialogs

// The configuration dialog and its limits dialog: what they show, the offset buttons and the
// masks, and that only the configuration dialog's OK changes the block.
TEST(GsmEdgeCall, DialogsEditTheBlockOnlyOnOk) {
  using kav::dlg::DialogSession;
  EdgeParams p = Defaults();
  p.ModGraphicsEnabled = true;  // no control: OK keeps it
  p.SpecSwOffsets |= 0x1;       // a bit no button stands for: OK drops it
  std::vector<uint8_t> block = BytesOf(p);
  // No sequence is run here. The harness has to exist while the dialogs are open, because it
  // answers the attenuation mode and plays the queued dialogs.
  SequenceHarness h;  // the main window's attenuation mode and the dialog host
  h.SetAttenuationMode(1);
  std::string caption, limitsCaption;
  // The queued functions are used in the order in which dialogs open. The two clicks on button 3
  // below open the limits dialog twice and so consume the second and third function before this
  // one goes on to its OK.
  h.Dialogs().QueueDialog([&](DialogSession& s) {
    caption = s.Model().Caption();
    EXPECT_EQ(s.GetText(9004), "62");
    EXPECT_EQ(s.GetText(9003), "5");
    EXPECT_EQ(s.GetText(9027), "3");
    // The edit shows -85 for the stored -85.0. The shortened text of an untouched edit must not be
    // read back as a changed value, which the last check of this block covers.
    EXPECT_EQ(s.GetText(9022), "-85");
    EXPECT_EQ(s.GetText(9028), "3");
    EXPECT_EQ(s.GetText(9019), "Enter your description here");
    // With the path loss from a phone table the attenuation edits are disabled.
    EXPECT_FALSE(s.IsEnabled(9020));
    EXPECT_FALSE(s.IsEnabled(9021));
    EXPECT_TRUE(s.GetCheck(9009));
    EXPECT_FALSE(s.GetCheck(9010));
    s.SetCheck(9010, true);
    s.SetCheck(9006, false);
    s.SetText(9004, "70");
    // 39 characters are the longest text the 40-byte field can hold with its terminator.
    s.SetText(9019, std::string(39, 'e'));
    s.Click(3);
    s.Click(3);
    s.Click(kav::IDOK);
    return s.Result();
  });
  h.Dialogs().QueueDialog([&](DialogSession& s) {  // the limits, first time
    limitsCaption = s.Model().Caption();
    EXPECT_EQ(s.GetText(9023), "100");
    EXPECT_EQ(s.GetSelection(9029), 0);
    EXPECT_EQ(s.GetText(9035), "2");
    EXPECT_EQ(s.GetText(9036), "-30");
    EXPECT_EQ(s.GetText(9059), "0.8");
    // The offset buttons show the masks bit by bit.
    for (int id : {9034, 9049, 9060, 9061}) EXPECT_TRUE(s.GetCheck(id)) << id;
    for (int id : {9031, 9032, 9033, 9050, 9051, 9052, 9053, 9054, 9055, 9064, 9067}) EXPECT_FALSE(s.GetCheck(id)) << id;
    // Traced through the masks: switching loses bit 4 and gains bit 10, giving 0x408; modulation
    // gains bit 0 and loses bit 4, going from 24 to 9.
    s.SetCheck(9061, false);  // switching 600 kHz off
    s.SetCheck(9067, true);   // switching 1800 kHz on
    s.SetCheck(9031, true);   // modulation 100 kHz on
    s.SetCheck(9049, false);  // modulation 600 kHz off
    s.SetText(9035, "3.5");
    s.Select(9029, 1);
    s.SetCheck(9057, true);
    s.SetText(9063, "1.25");
    s.Click(kav::IDOK);
    return s.Result();
  });
  // The edits of the first limits dialog are seen again although the configuration dialog has not
  // been confirmed yet: its OK wrote them to the working copy the two dialogs share. The 9 and the
  // extra offset entered here go away with the cancel.
  h.Dialogs().QueueDialog([&](DialogSession& s) {  // reopened: what its OK took is shown; Escape drops the rest
    EXPECT_EQ(s.GetText(9035), "3.5");
    EXPECT_TRUE(s.GetCheck(9067));
    EXPECT_FALSE(s.GetCheck(9061));
    s.SetText(9035, "9");
    s.SetCheck(9032, true);
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  Item().Item()->ConfigureTest(block.data());
  EXPECT_EQ(caption, "GSM Call Edge ( 8PSK )");
  EXPECT_EQ(limitsCaption, "Edge Limits");
  const EdgeParams q = BlockAs<EdgeParams>(block);
  EXPECT_EQ(q.SpecSwOffsets, 0x408u);  // 400 and 1800 kHz; bit 0 dropped
  EXPECT_EQ(q.SpecModOffsets, 0x9u);   // 100 and 400 kHz
  EXPECT_EQ(q.TimingErrorLimit, 3.5);
  // The dialog edits the first of the two limit fields; the second keeps its default of 2.0.
  EXPECT_EQ(q.TimingErrorLimit2, 2.0);
  EXPECT_EQ(q.MeasurementMode, 1);
  EXPECT_TRUE(q.VarOffset3Active);
  EXPECT_EQ(q.VarOffset3Freq, 1.25);
  EXPECT_EQ(q.Tch, 70u);
  EXPECT_TRUE(q.BurstGraphEnabled);
  EXPECT_FALSE(q.Evm95Enabled);
  EXPECT_TRUE(q.ModGraphicsEnabled);
  EXPECT_EQ(kav::FieldText(q.Description), std::string(39, 'e'));
  EXPECT_EQ(q.TchLevel, -85.0);  // untouched numbers keep their exact value

  // Cancel after a confirmed limits dialog leaves the block byte for byte.
  const std::vector<uint8_t> before = block;
  // Without the phone table the attenuation edits are open again, so one of them can be changed
  // before the cancel.
  h.SetAttenuationMode(0);
  h.Dialogs().QueueDialog([](DialogSession& s) {
    EXPECT_TRUE(s.IsEnabled(9020));
    s.SetText(9020, "7.5");
    s.SetCheck(9012, false);
    s.Click(3);
    // Control numbers count per dialog: 9027 shows 3 in the configuration dialog but holds the
    // upper power limit in the limits dialog. The 40 typed there has reached the working copy and
    // has to vanish with the cancel that follows.
    EXPECT_EQ(s.WorkingField<double>(offsetof(EdgeParams, PowerUpperLimit)), 40.0);  // in the working copy only
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  h.Dialogs().QueueDialog([](DialogSession& s) {
    s.SetText(9027, "40");
    s.SetCheck(9055, true);
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(block.data());
  EXPECT_EQ(block, before);
}

// A timing limit typed in the limits dialog is the one the evaluation judges by.
TEST(GsmEdgeCall, TheTypedTimingLimitJudges) {
  using kav::dlg::DialogSession;
  std::vector<uint8_t> block = Item().DefaultParams();
  SequenceHarness h;
  // Both dialogs must be confirmed: the OK of the limits dialog fills the working copy, and the OK
  // of this one writes it to the block.
  h.Dialogs().QueueDialog([](DialogSession& s) {
    s.Click(3);
    s.Click(kav::IDOK);
    return s.Result();
  });
  h.Dialogs().QueueDialog([](DialogSession& s) {
    s.SetText(9035, "0.25");
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(block.data());
  EdgeParams p = BlockAs<EdgeParams>(block);
  // The other three power results are switched off so that each counter below can only come from
  // the timing error.
  for (uint8_t* flag : {&p.AvgPowerEnabled, &p.PeakPowerEnabled, &p.TemplateEnabled}) *flag = false;
  EXPECT_EQ(Step(p, 17, PowerAnswer("0", "0", "0.25", "MATC")).passed, 1);
  // 0.3 lies within the default limit of 2.0, so a failure here shows that the typed 0.25 is the
  // limit in use. The line before shows that the limit itself still passes.
  EXPECT_EQ(Step(p, 17, PowerAnswer("0", "0", "0.3", "MATC")).failed, 1);
}

}  // namespace
