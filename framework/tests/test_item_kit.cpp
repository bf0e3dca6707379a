// Tests of the item kit: field-table defaults, save order, load back into identical bytes, conditional keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/PathLossRecords.h"

namespace {

struct Block {
  bool Enabled;
  uint32_t Mask;
  int32_t Level;
  double Attenuation;
  char Name[16];
  uint8_t Bytes[4];
  double Limits[3];
  int32_t Extra;  // stored only while Enabled is set
  int32_t Count;  // stored in the long form
  uint16_t Port;
  float Gain;
};

bool ExtraStored(const void* block) {
  bool enabled;
  std::memcpy(&enabled, static_cast<const char*>(block) + offsetof(Block, Enabled), sizeof(bool));
  return enabled;
}

const kav::Field kFields[] = {
    KAV_FIELD(Block, Enabled, "Enabled", true),
    KAV_FIELD(Block, Mask, "Selected FctGroups", 0x3FFFF),
    KAV_FIELD(Block, Level, "Level (dBm)", -70),
    KAV_FIELD(Block, Attenuation, "Attenuation In", 1.5),
    KAV_TEXT(Block, Name, "Description", "Enter your description here"),
    KAV_FIELD(Block, Bytes, "Bytes", 7),
    KAV_FIELD(Block, Limits, "Limits", -2.25),
    KAV_FIELD(Block, Extra, "Extra", 42).When(ExtraStored),
    KAV_LONG(Block, Count, "Count", -5),
    KAV_FIELD(Block, Port, "Port", 3).ReadDefault(8),
    KAV_FIELD(Block, Gain, "Gain", 0.5),
};

Block Zeroed() {
  Block b;
  std::memset(&b, 0, sizeof(b));
  return b;
}

Block Defaults() {
  Block b = Zeroed();
  kav::LoadFieldDefaults(kFields, &b);
  return b;
}

// The program's round trip: save, write the pairs, empty the store, read them back in, load.
kav::StringList Reload(SubModuleLink& from, SubModuleLink& to) {
  to.ClearParams();
  for (size_t i = 0; i < from.ParamTags.size(); ++i) to.AddParam(from.ParamTags[i], from.ParamValues[i]);
  return to.ParamTags;
}

TEST(ItemKit, DefaultsFillEveryField) {
  const Block b = Defaults();
  EXPECT_TRUE(b.Enabled);
  EXPECT_EQ(b.Mask, 0x3FFFFu);
  EXPECT_EQ(b.Level, -70);
  EXPECT_EQ(b.Attenuation, 1.5);
  EXPECT_EQ(std::string(b.Name, 16), std::string("Enter your desc\0", 16));  // cut, terminated
  EXPECT_EQ(std::vector<uint8_t>(b.Bytes, b.Bytes + 4), (std::vector<uint8_t>{7, 7, 7, 7}));
  EXPECT_EQ(std::vector<double>(b.Limits, b.Limits + 3), (std::vector<double>{-2.25, -2.25, -2.25}));
  EXPECT_EQ(b.Extra, 42);
  EXPECT_EQ(b.Count, -5);
  EXPECT_EQ(b.Port, 3);
  EXPECT_EQ(b.Gain, 0.5f);
}

TEST(ItemKit, DefaultsKeepTheRowsMarkedKeep) {
  // The same table with Level and Bytes kept: LoadDefaults leaves exactly their bytes.
  kav::Field kept[std::size(kFields)];
  std::copy(std::begin(kFields), std::end(kFields), kept);
  kept[2] = kept[2].Keep();
  kept[5] = kept[5].Keep();
  Block b = Zeroed();
  std::memset(&b, 0x5A, sizeof b);
  b.Level = 12345;
  kav::LoadFieldDefaults(kept, &b);
  const Block d = Defaults();
  EXPECT_EQ(b.Level, 12345);
  EXPECT_EQ(std::vector<uint8_t>(b.Bytes, b.Bytes + 4), (std::vector<uint8_t>{0x5A, 0x5A, 0x5A, 0x5A}));
  EXPECT_EQ(b.Mask, d.Mask);
  EXPECT_EQ(b.Extra, d.Extra);
  EXPECT_EQ(std::string(b.Name, 16), std::string(d.Name, 16));
}

TEST(ItemKit, SavesEveryKeyInTableOrder) {
  SubModuleLink link;
  const Block b = Defaults();
  kav::SaveFields(&link, kFields, &b);
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Enabled", "Selected_FctGroups", "Level__dBm_", "Attenuation_In",
                                             "Description", "Bytes", "Limits", "Extra", "Count", "Port", "Gain"}));
  EXPECT_EQ(link.ParamValues,
            (kav::StringList{"1", "262143", "-70", "1.500000", "Enter your desc", "7;7;7;7",
                             "-2.250000;-2.250000;-2.250000", "42", "-5", "3", "0.500000"}));
}

TEST(ItemKit, SaveAndLoadGiveIdenticalBytes) {
  Block b = Defaults();
  std::memcpy(b.Name, "full sixteen chr", 16);  // no terminator: must not be read past
  b.Mask = 0xFFFFFFFFu;
  b.Bytes[2] = 255;
  b.Limits[1] = 1e-3;
  b.Count = -2147483647 - 1;
  SubModuleLink writer, reader;
  kav::SaveFields(&writer, kFields, &b);
  EXPECT_EQ(writer.ParamValues[4], "full sixteen chr");
  Reload(writer, reader);
  Block back = Zeroed();
  kav::LoadFields(&reader, kFields, &back);
  // A full 16-character text comes back cut to 15 and a terminator, as every text read does.
  b.Name[15] = '\0';
  EXPECT_EQ(std::memcmp(&back, &b, sizeof(Block)), 0);
}

// Records of several statistics per channel, each statistic stored as its own array: every key holds its
// statistic's values in channel order, defaults fill only its elements, and a load puts each back in its place.
TEST(ItemKit, StridedArraysKeepEachStatisticApart) {
  struct Record {
    double stat[3];
    uint8_t passed[3];
  };
  struct Channels {
    Record channel[4];
  };
  const kav::Field rows[] = {
      kav::Field{"Average", offsetof(Channels, channel[0].stat[0]), kav::ParamType::Double, 4, 1.5, nullptr,
                 nullptr, 0.0}
          .Strided(sizeof(Record)),
      kav::Field{"Maximum", offsetof(Channels, channel[0].stat[2]), kav::ParamType::Double, 4, 0.0, nullptr,
                 nullptr, 0.0}
          .Strided(sizeof(Record)),
      kav::Field{"Maximum Passed", offsetof(Channels, channel[0].passed[2]), kav::ParamType::Bool, 4, 0.0, nullptr,
                 nullptr, 0.0}
          .Strided(sizeof(Record)),
  };
  Channels c{};
  c.channel[1].stat[1] = 7.0;  // a statistic no row names stays as it is
  kav::LoadFieldDefaults(rows, &c);
  for (const Record& r : c.channel) EXPECT_EQ(r.stat[0], 1.5);
  EXPECT_EQ(c.channel[1].stat[1], 7.0);
  for (int k = 0; k < 4; ++k) {
    c.channel[k].stat[2] = 10.0 + k;
    c.channel[k].passed[2] = k % 2 == 0 ? 1 : 0;
  }
  SubModuleLink writer, reader;
  kav::SaveFields(&writer, rows, &c, nullptr, sizeof c);
  EXPECT_EQ(writer.ParamValues, (kav::StringList{"1.500000;1.500000;1.500000;1.500000",
                                                 "10.000000;11.000000;12.000000;13.000000", "1;0;1;0"}));
  Reload(writer, reader);
  Channels back{};
  back.channel[1].stat[1] = 7.0;
  kav::LoadFields(&reader, rows, &back, nullptr, sizeof back);
  EXPECT_EQ(std::memcmp(&back, &c, sizeof c), 0);
  // The last element must lie within the block: one record short leaves the row out.
  SubModuleLink cut;
  kav::SaveFields(&cut, rows, &c, nullptr, sizeof c - sizeof(Record));
  EXPECT_TRUE(cut.ParamTags.empty());
}

// A row of a two-dimensional array stored under its own key, beside single elements of a plain one.
TEST(ItemKit, ElementRowsOfATwoDimensionalArray) {
  struct Bands {
    double results[2][3];
    int32_t counts[2];
  };
  const kav::Field rows[] = {
      KAV_ELEMENT(Bands, results, 0, "Results 1", 1.0),
      KAV_ELEMENT(Bands, results, 1, "Results 2", 2.0),
      KAV_ELEMENT(Bands, counts, 1, "Count 2", 7),
  };
  Bands b{};
  kav::LoadFieldDefaults(rows, &b);
  SubModuleLink link;
  kav::SaveFields(&link, rows, &b, nullptr, sizeof b);
  EXPECT_EQ(link.ParamValues,
            (kav::StringList{"1.000000;1.000000;1.000000", "2.000000;2.000000;2.000000", "7"}));
  EXPECT_EQ(b.counts[0], 0);
}

// Defaults of single elements, over a block that held other bytes: the elements given take their values, the others
// the row's default or, on a kept row, stay as they were; also a row of a two-dimensional array, flags and elements a
// stride apart.
struct Tables {
  double Offsets[5];
  int32_t Points[4];
  uint8_t Flags[3];
  double Grid[2][3];
  float Gains[3];
  int32_t Spaced[6];  // elements 0, 2, 4 belong to the strided row
};
constexpr double kTwo[] = {75, -2.5};
constexpr double kThree[] = {0.28, 0, 2};

TEST(ItemKit, ElementDefaultsFillTheirElementsAndLeaveTheRestToTheRow) {
  const kav::Field rows[] = {
      KAV_FIELD(Tables, Offsets, "Offsets", -1).ElementDefaults(kTwo, 1),
      KAV_FIELD(Tables, Points, "Points", 0).Keep().ElementDefaults(kTwo, 2),
      KAV_FLAG(Tables, Flags, "Flags", 0).ElementDefaults(kThree),
      KAV_ELEMENT(Tables, Grid, 1, "Row 2", 9).ElementDefaults(kThree),
      KAV_FIELD(Tables, Gains, "Gains", 0).Keep().ElementDefaults(kTwo),
      kav::Field{"Spaced", offsetof(Tables, Spaced), kav::ParamType::Int32, 3, 7.0, nullptr, nullptr, 0.0}
          .Strided(2 * sizeof(int32_t))
          .ElementDefaults(kTwo, 1),
  };
  Tables t;
  std::memset(&t, 0x5A, sizeof t);
  kav::LoadFieldDefaults(rows, &t);
  constexpr int32_t kHeld = 0x5A5A5A5A;
  float heldFloat;
  std::memset(&heldFloat, 0x5A, sizeof heldFloat);
  const auto all = [](const auto& array) { return std::vector<double>(std::begin(array), std::end(array)); };
  const struct {
    const char* name;
    std::vector<double> got, want;
  } cases[] = {
      {"given from element 1, the others at the row's default", all(t.Offsets), {-1, 75, -2.5, -1, -1}},
      {"a kept row: only the elements given change", all(t.Points), {kHeld, kHeld, 75, -2}},
      {"flags: any value but 0 is a set flag", all(t.Flags), {1, 0, 1}},
      {"a row of a two-dimensional array", all(t.Grid[1]), {0.28, 0, 2}},
      {"floats, kept past the values", all(t.Gains), {75, -2.5, heldFloat}},
      {"elements a stride apart", all(t.Spaced), {7, kHeld, 75, kHeld, -2, kHeld}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
  // The other row of the two-dimensional array belongs to no row here: its bytes stay.
  uint8_t otherRow[sizeof t.Grid[0]];
  std::memcpy(otherRow, t.Grid[0], sizeof otherRow);
  EXPECT_EQ(std::vector<uint8_t>(otherRow, otherRow + sizeof otherRow), std::vector<uint8_t>(sizeof otherRow, 0x5A));
  // The row stores its array like any other.
  SubModuleLink link;
  kav::SaveFields(&link, rows, &t, nullptr, sizeof t);
  EXPECT_EQ(link.ParamValues[0], "-1.000000;75.000000;-2.500000;-1.000000;-1.000000");
}

// More values than the array holds from the first one given are refused where the table is compiled (a build test
// compiles such a table and expects the refusal); a text or a single value has no elements to give.
static_assert(KAV_FIELD(Tables, Offsets, "", 0).HoldsElements(2, 3));
static_assert(!KAV_FIELD(Tables, Offsets, "", 0).HoldsElements(2, 4));
static_assert(!KAV_FIELD(Tables, Offsets, "", 0).HoldsElements(6, 0));
static_assert(!KAV_FIELD(Tables, Offsets, "", 0).HoldsElements(1, -1));
static_assert(!KAV_FIELD(Tables, Offsets, "", 0).HoldsElements(1, 6));
static_assert(KAV_ELEMENT(Tables, Grid, 1, "", 0).HoldsElements(3, 0));
static_assert(!KAV_ELEMENT(Tables, Grid, 1, "", 0).HoldsElements(4, 0));
static_assert(!KAV_ELEMENT(Tables, Offsets, 1, "", 0).HoldsElements(1, 0));
static_assert(!KAV_TEXT(Block, Name, "", nullptr).HoldsElements(1, 0));

// Rows shared by several libraries join their own in save order.
constexpr auto kJoined = kav::JoinRows(std::array{KAV_FIELD(Block, Level, "Level (dBm)", 0)},
                                       std::array{KAV_FIELD(Block, Gain, "Gain", 0), KAV_FIELD(Block, Port, "Port", 0)});
static_assert(kJoined.size() == 3 && kJoined[0].offset == offsetof(Block, Level) &&
              kJoined[1].offset == offsetof(Block, Gain) && kJoined[2].offset == offsetof(Block, Port));

TEST(ItemKit, WorksOnUnalignedBlocks) {
  const Block b = Defaults();
  alignas(8) unsigned char source[sizeof(Block) + 1];
  alignas(8) unsigned char target[sizeof(Block) + 1] = {};
  std::memcpy(source + 1, &b, sizeof(Block));
  SubModuleLink writer, reader;
  kav::SaveFields(&writer, kFields, source + 1);
  Reload(writer, reader);
  kav::LoadFields(&reader, kFields, target + 1);
  EXPECT_EQ(std::memcmp(target + 1, &b, sizeof(Block)), 0);
}

TEST(ItemKit, ConditionSkipsTheKeyBothWays) {
  Block b = Defaults();
  b.Enabled = false;
  SubModuleLink link;
  kav::SaveFields(&link, kFields, &b);
  for (const std::string& tag : link.ParamTags) EXPECT_NE(tag, "Extra");
  EXPECT_EQ(link.ParamTags.size(), std::size(kFields) - 1);

  SubModuleLink reader;
  reader.ParamDefaults = true;
  reader.AddParam("Enabled", "0");
  reader.AddParam("Extra", "99");
  Block back = Zeroed();
  back.Extra = 7;
  kav::LoadFields(&reader, kFields, &back);
  EXPECT_EQ(back.Extra, 7);  // not read while Enabled is clear
}

// A note some blocks carry: written only where its own bytes say so, read wherever a file has it.
TEST(ItemKit, AWrittenWhenRowIsReadWheneverTheFileHoldsIt) {
  struct Note {
    int32_t Reason;
    int32_t Position;
  };
  static constexpr auto noted = [](const void* block) { return static_cast<const Note*>(block)->Reason != 0; };
  const kav::Field rows[] = {
      KAV_FIELD(Note, Reason, "Reason", 0).WrittenWhen(+noted),
      KAV_FIELD(Note, Position, "Position", 0).WrittenWhen(+noted),
  };
  Note none{0, 5};
  SubModuleLink link;
  kav::SaveFields(&link, rows, &none);
  EXPECT_TRUE(link.ParamTags.empty());
  const Note cut{2, 4};
  kav::SaveFields(&link, rows, &cut);
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Reason", "Position"}));
  Note back{0, 0};
  kav::LoadFields(&link, rows, &back);
  EXPECT_EQ(back.Reason, 2);
  EXPECT_EQ(back.Position, 4);
}

TEST(ItemKit, MissingKeysTakeReadDefaultsOrKeepTheBlock) {
  SubModuleLink link;
  Block b = Defaults();
  b.Enabled = false;  // keep Extra out of the way
  const Block before = b;
  link.ParamDefaults = false;
  kav::LoadFields(&link, kFields, &b);
  EXPECT_EQ(std::memcmp(&b, &before, sizeof(Block)), 0);

  link.ParamDefaults = true;
  kav::LoadFields(&link, kFields, &b);
  EXPECT_FALSE(b.Enabled);
  EXPECT_EQ(b.Mask, 0u);
  EXPECT_EQ(b.Level, 0);
  EXPECT_EQ(b.Port, 8);  // its read default, not its LoadDefaults value
  EXPECT_EQ(std::string(b.Name, 16), std::string(16, '\0'));
  EXPECT_EQ(std::vector<double>(b.Limits, b.Limits + 3), (std::vector<double>{0, 0, 0}));
}

TEST(ItemKit, CopyItemNameCutsLikeStrncpy) {
  kav::SetLanguage(kav::LangEnglish);
  char name[16];
  std::memset(name, '#', sizeof(name));
  kav::CopyItemName(kav::FrameworkModule(), IDS_PASSED, name, sizeof(name));
  EXPECT_EQ(std::string(name, 16), std::string("passed") + std::string(10, '\0'));
  std::memset(name, '#', sizeof(name));
  kav::CopyItemName(kav::FrameworkModule(), IDS_PASSED, name, 3);
  EXPECT_EQ(std::string(name, 4), "pas#");
  kav::CopyItemName(kav::FrameworkModule(), IDS_PASSED, nullptr, 3);  // must not crash
}

// ---- Rows that say more than key and default

struct Measured {
  uint8_t Passed;       // a flag byte stored as a bool key
  uint32_t StartTick;   // run state: not stored, kept by defaults
  int32_t Connector;    // stored, but defaults keep what the tester named
  char Remark[12];      // default text from the module's strings
  double Trace[4];      // placed by the parameters: present only while they ask for it
};

size_t TracePlace(const void* params) {
  return *static_cast<const uint8_t*>(params) != 0 ? offsetof(Measured, Trace) : kav::kNotPlaced;
}
size_t PastTheEnd(const void*) { return sizeof(Measured) - 8; }  // 4 doubles cannot fit there

const kav::Field kRows[] = {
    KAV_FLAG(Measured, Passed, "Passed", true),
    KAV_RUNSTATE(Measured, StartTick),
    KAV_FIELD(Measured, Connector, "Connector", 2).Keep(),
    KAV_TEXT(Measured, Remark, "Remark", nullptr).DefaultText(IDS_PASSED),
    KAV_FIELD(Measured, Trace, "Trace", 0).PlacedBy(TracePlace),
};

TEST(ItemKitRows, DefaultsKeepRunStateAndKeptFieldsAndTakeTextsFromTheModule) {
  kav::SetLanguage(kav::LangEnglish);
  Measured m;
  std::memset(&m, 0x5A, sizeof m);
  kav::LoadFieldDefaults(kRows, &m, kav::FrameworkModule());
  EXPECT_EQ(m.Passed, 1);
  EXPECT_EQ(m.StartTick, 0x5A5A5A5Au);
  EXPECT_EQ(m.Connector, 0x5A5A5A5A);
  EXPECT_EQ(std::string(m.Remark, 12), std::string("passed") + std::string(6, '\0'));
  uint8_t trace[sizeof m.Trace];
  std::memcpy(trace, m.Trace, sizeof trace);
  EXPECT_EQ(std::vector<uint8_t>(trace, trace + sizeof trace), std::vector<uint8_t>(sizeof trace, 0x5A))
      << "a placed field has no default";
}

TEST(ItemKitRows, RunStateIsNeverStoredAndPlacedFieldsFollowTheOtherBlock) {
  Measured m{};
  m.Passed = 2;  // a byte a file left: stored as true
  m.Trace[1] = 1.5;
  const struct {
    const char* name;
    uint8_t traced;
    kav::StringList tags;
  } cases[] = {
      {"without the trace", 0, {"Passed", "Connector", "Remark"}},
      {"with the trace", 1, {"Passed", "Connector", "Remark", "Trace"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SubModuleLink link;
    kav::SaveFields(&link, kRows, &m, &c.traced, sizeof m);
    EXPECT_EQ(link.ParamTags, c.tags);
    EXPECT_EQ(link.ParamValues.front(), "1");
    SubModuleLink reader;
    Reload(link, reader);
    Measured back{};
    kav::LoadFields(&reader, kRows, &back, &c.traced, sizeof m);
    EXPECT_EQ(back.Trace[1], c.traced ? 1.5 : 0.0);
    EXPECT_EQ(back.StartTick, 0u);
  }
  // Without the other block a placed field cannot be placed: it is left out, never guessed.
  SubModuleLink link;
  kav::SaveFields(&link, kRows, &m);
  EXPECT_EQ(link.ParamTags.size(), 3u);
}

TEST(ItemKitRows, AFieldThatWouldReachPastTheBlockIsLeftOut) {
  const kav::Field rows[] = {KAV_FIELD(Measured, Trace, "Trace", 0).PlacedBy(PastTheEnd)};
  std::vector<uint8_t> block(sizeof(Measured) + 16, 0xEE);
  const uint8_t any = 1;
  SubModuleLink writer;
  writer.AddParam("Trace", "1;2;3;4");
  writer.ParamDefaults = true;
  kav::LoadFields(&writer, rows, block.data(), &any, sizeof(Measured));
  EXPECT_EQ(block, std::vector<uint8_t>(sizeof(Measured) + 16, 0xEE));
  SubModuleLink saved;
  kav::SaveFields(&saved, rows, block.data(), &any, sizeof(Measured));
  EXPECT_TRUE(saved.ParamTags.empty());
}

// A trace as long as the parameters say: the first byte of the other block counts its values.
int TraceLength(const void* params) { return *static_cast<const uint8_t*>(params); }

TEST(ItemKitRows, ASizedArrayIsAsLongAsTheOtherBlockSaysAndNeverReachesPastTheBlock) {
  const kav::Field rows[] = {KAV_FIELD(Measured, Trace, "Trace", 0).SizedBy(TraceLength)};
  Measured m{};
  m.Trace[0] = 1.5;
  m.Trace[1] = -2;
  m.Trace[2] = 3.25;
  const struct {
    const char* name;
    uint8_t length;
    bool stored;
  } cases[] = {
      {"none", 0, false},
      {"one", 1, true},
      {"three", 3, true},
      {"more than the block holds", 9, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SubModuleLink link;
    kav::SaveFields(&link, rows, &m, &c.length, sizeof m);
    if (!c.stored) {
      EXPECT_TRUE(link.ParamTags.empty());
      continue;
    }
    ASSERT_EQ(link.ParamTags, kav::StringList{"Trace"});
    EXPECT_EQ(std::count(link.ParamValues.front().begin(), link.ParamValues.front().end(), ';'), c.length - 1);
    SubModuleLink reader;
    Reload(link, reader);
    Measured back{};
    back.Trace[3] = 9;
    kav::LoadFields(&reader, rows, &back, &c.length, sizeof m);
    for (int i = 0; i < c.length; ++i) EXPECT_EQ(back.Trace[i], m.Trace[i]) << i;
    EXPECT_EQ(back.Trace[3], 9) << "past the length nothing is read";
  }
  // Without the other block the length is unknown: left out, never guessed; and no default, no dialog binding.
  SubModuleLink link;
  kav::SaveFields(&link, rows, &m);
  EXPECT_TRUE(link.ParamTags.empty());
  Measured d{};
  d.Trace[0] = 4;
  kav::LoadFieldDefaults(rows, &d);
  EXPECT_EQ(d.Trace[0], 4);
  EXPECT_EQ(kav::Bind(rows, "Trace").type, kav::FieldType::None);
}

// Elements named through their array take the element's type and place.
constexpr kav::Field kSecondLimit = KAV_ELEMENT(Block, Limits, 1, "Limit 1", 0);
static_assert(kSecondLimit.type == kav::FieldType::Double && kSecondLimit.count == 0 &&
              kSecondLimit.offset == offsetof(Block, Limits) + sizeof(double));
static_assert(KAV_ELEMENT(Block, Bytes, 3, "Byte 3", 0).type == kav::FieldType::UInt8);
static_assert(KAV_ELEMENT(Block, Name, 0, "Initial", 0).type == kav::FieldType::Char);

TEST(ItemKitRows, DialogBindingsComeFromTheRows) {
  const struct {
    const char* name;
    kav::dlg::Binding binding;
    long offset;
    kav::FieldType type;
    int size;
  } cases[] = {
      {"a flag by key", kav::Bind(kRows, "Passed"), offsetof(Measured, Passed), kav::FieldType::Bool, 0},
      {"a text by key", kav::Bind(kRows, "Remark"), offsetof(Measured, Remark), kav::FieldType::Text, 12},
      {"a number by member", kav::BindAt(kRows, offsetof(Measured, Connector)), offsetof(Measured, Connector),
       kav::FieldType::Int32, 0},
      {"an element of an array row", kav::BindAt(kFields, offsetof(Block, Limits) + 2 * sizeof(double)),
       offsetof(Block, Limits) + 2 * sizeof(double), kav::FieldType::Double, 0},
      {"a byte array as a grid", kav::Bind(kFields, "Bytes"), offsetof(Block, Bytes), kav::FieldType::UInt8, 4},
      {"the long form is a 32-bit integer", kav::Bind(kFields, "Count"), offsetof(Block, Count),
       kav::FieldType::Long, 0},
      {"no such key", kav::Bind(kRows, "Nothing"), -1, kav::FieldType::None, 0},
      {"inside an element", kav::BindAt(kFields, offsetof(Block, Limits) + 4), -1, kav::FieldType::None, 0},
      {"run state has no key to bind", kav::Bind(kRows, nullptr), -1, kav::FieldType::None, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.binding.offset, c.offset);
    EXPECT_EQ(c.binding.type, c.type);
    EXPECT_EQ(c.binding.size, c.size);
    EXPECT_EQ(c.binding.scale, 1);
  }
  EXPECT_EQ(kav::Bind(kRows, "Connector").Scaled(1000).scale, 1000);
}

// ---- The item frame: name, description and common settings

struct Framed {
  double AttenuationIn;
  double AttenuationOut;
  int32_t Connector;
  char Description[12];
  int32_t After;  // must never be written by the frame
};
struct Undescribed {
  double AttenuationIn;
  double AttenuationOut;
  int32_t Connector;
};

constexpr int IDS_FRAME_NAME = 1;
constexpr int IDS_FRAME_DEFAULT = 2;
const kav::StringEntry kFrameStrings[] = {
    {IDS_FRAME_NAME, "Framed Item", "Gerahmtes Item"},
    {IDS_FRAME_DEFAULT, "Your text", "Ihr Text"},
};
const kav::ModuleDescriptor kFrameModule{"Framed", {1, 0, 0, 0}, kFrameStrings, std::size(kFrameStrings), nullptr, 0, 0};

template <class P, kav::Takes takes = kav::Takes::Nothing>
struct FrameItem : kav::FramedItem<P, P, takes> {
  explicit FrameItem(int descriptionId = kav::kNoDescription)
      : kav::FramedItem<P, P, takes>({}, {}, IDS_FRAME_NAME, descriptionId) {
    this->ModuleHandle = &kFrameModule;
  }
};

Framed Sentinel() {
  Framed b;
  std::memset(&b, 0x5A, sizeof b);
  b.AttenuationIn = -1.0;
  b.AttenuationOut = -2.0;
  b.Connector = 7;
  return b;
}

TEST(ItemFrame, NameIsTheLibrarysStringCutLikeStrncpy) {
  kav::SetLanguage(kav::LangEnglish);
  FrameItem<Framed> item;
  char name[16];
  std::memset(name, '#', sizeof name);
  item.GetName(name, sizeof name);
  EXPECT_EQ(std::string(name, 16), std::string("Framed Item") + std::string(5, '\0'));
  std::memset(name, '#', sizeof name);
  item.GetName(name, 6);  // the buffer filled: no terminator, nothing past it
  EXPECT_EQ(std::string(name, 7), "Framed#");
}

TEST(ItemFrame, DescriptionIsNoneForTheDefaultOrWithoutIdAndATerminatedCopyOfAFullField) {
  kav::SetLanguage(kav::LangEnglish);
  struct Case {
    const char* name;
    int descriptionId;
    std::string field;  // the field's bytes; 12 of them leave no terminator
    const char* shown;  // null: none
  };
  const Case cases[] = {
      {"default text", IDS_FRAME_DEFAULT, "Your text", nullptr},
      {"own text", IDS_FRAME_DEFAULT, "Roof", "Roof"},
      {"empty field", IDS_FRAME_DEFAULT, "", ""},
      {"field filled", IDS_FRAME_DEFAULT, std::string(12, 'x'), "xxxxxxxxxxxx"},
      {"no description id", kav::kNoDescription, "Roof", nullptr},
      {"no description id, default text", kav::kNoDescription, "Your text", nullptr},
  };
  for (const Case& c : cases) {
    FrameItem<Framed> item(c.descriptionId);
    Framed b = Sentinel();
    std::memset(b.Description, 0, sizeof b.Description);
    std::memcpy(b.Description, c.field.data(), c.field.size());
    const Framed before = b;
    const char* shown = item.GetDescription(&b);
    if (c.shown == nullptr) {
      EXPECT_EQ(shown, nullptr) << c.name;
    } else {
      ASSERT_NE(shown, nullptr) << c.name;
      EXPECT_STREQ(shown, c.shown) << c.name;
    }
    EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0) << c.name << ": the block is only read";
  }
  FrameItem<Framed> item(IDS_FRAME_DEFAULT);
  EXPECT_EQ(item.GetDescription(nullptr), nullptr);
  Undescribed bare{};
  EXPECT_EQ(FrameItem<Undescribed>(IDS_FRAME_DEFAULT).GetDescription(&bare), nullptr);
}

// What CommonSettings leaves in a block for each kind of frame, against the block as the settings mark it valid.
template <kav::Takes takes>
Framed AfterCommonSettings(const CommonSettingsBlock* settings) {
  FrameItem<Framed, takes> item;
  Framed b = Sentinel();
  item.CommonSettings(&b, const_cast<CommonSettingsBlock*>(settings));
  return b;
}

TEST(ItemFrame, EachKindOfCommonSettingsWritesExactlyItsFields) {
  using kav::Takes;
  struct Case {
    const char* name;
    Framed (*apply)(const CommonSettingsBlock*);
    int32_t validFlags;  // -1: no block at all
    bool attenuations, connector;
  };
  const Case cases[] = {
      {"nothing", AfterCommonSettings<Takes::Nothing>, 3, false, false},
      {"attenuations", AfterCommonSettings<Takes::Attenuations>, 3, true, false},
      {"attenuations, only the connector valid", AfterCommonSettings<Takes::Attenuations>, 2, false, false},
      {"both", AfterCommonSettings<Takes::AttenuationsAndConnector>, 3, true, true},
      {"both, only the attenuations valid", AfterCommonSettings<Takes::AttenuationsAndConnector>, 1, true, false},
      {"both, only the connector valid", AfterCommonSettings<Takes::AttenuationsAndConnector>, 2, false, true},
      {"both, nothing valid", AfterCommonSettings<Takes::AttenuationsAndConnector>, 0, false, false},
      {"both, no block", AfterCommonSettings<Takes::AttenuationsAndConnector>, -1, false, false},
  };
  for (const Case& c : cases) {
    const CommonSettingsBlock settings{3.5, 4.25, 1, c.validFlags};
    Framed expected = Sentinel();
    if (c.attenuations) {
      expected.AttenuationIn = 3.5;
      expected.AttenuationOut = 4.25;
    }
    if (c.connector) expected.Connector = 1;
    const Framed b = c.apply(c.validFlags < 0 ? nullptr : &settings);
    EXPECT_EQ(std::memcmp(&b, &expected, sizeof b), 0) << c.name;
  }
  // No block to take them into: nothing happens.
  FrameItem<Framed, Takes::AttenuationsAndConnector> item;
  const CommonSettingsBlock settings{3.5, 4.25, 1, 3};
  item.CommonSettings(nullptr, const_cast<CommonSettingsBlock*>(&settings));
}

}  // namespace
