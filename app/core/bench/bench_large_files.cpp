// Benchmarks of large files: XML sequence and report files of 1,000 items (typical and band scans), Kavro.ini of 1 M lines.
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <span>
#include <string>

#include <benchmark/benchmark.h>

#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Ini.h"
#include "kav/ItemKit.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/ReportDocument.h"

namespace {

constexpr int kItems = 1000;

// Keys with every character the tag rule rewrites, as the items spell them.
struct Params {
  char Description[64];
  double AttenuationIn;
  double AttenuationOut;
  double MaxTime;
  int32_t Channel;
  int32_t Level;
  double PowerLimits[4];
  double FreqError;
  double Offset;
  uint32_t Mode;
  int32_t Slots[8];
  uint8_t Enabled;
  uint8_t reserved[7];
};
// Takes 160 bytes: four doubles (32), eight levels (64), eight verdicts (32) and the remark (32).
// BenchItem and XmlSetup both receive this size as a template argument.
struct Meas {
  double Power;
  double FreqError;
  double PhaseError;
  double Ratio;
  double Levels[8];
  int32_t Verdicts[8];
  char Remark[32];
};

// XML names may not contain spaces, parentheses, slashes or plus signs, nor begin with a digit or
// a hyphen, so keys such as "2nd Carrier Channel" and "-10 dB Offset" cannot serve as tags as they
// stand. Keep such keys when editing the table, or the benchmark stops covering that work.
const kav::Field kParamFields[] = {
    KAV_TEXT(Params, Description, "Description", "Transmitter power & frequency error"),
    KAV_FIELD(Params, AttenuationIn, "Attenuation In", 1.5),
    KAV_FIELD(Params, AttenuationOut, "Attenuation Out", 2.5),
    KAV_FIELD(Params, MaxTime, "Maximum Time (s)", 10),
    KAV_FIELD(Params, Channel, "2nd Carrier Channel", 62),
    KAV_FIELD(Params, Level, "Level:", -60),
    KAV_FIELD(Params, PowerLimits, "Power Limits (dBm)", 33),
    KAV_FIELD(Params, FreqError, "Freq. Error +/- (Hz)", 90),
    KAV_FIELD(Params, Offset, "-10 dB Offset", -10),
    KAV_FIELD(Params, Mode, "Tx@Rx Mode", 3),
    KAV_FIELD(Params, Slots, "Slots", 1),
    KAV_FLAG(Params, Enabled, "S+N Enabled", 1),
};
const kav::Field kMeasFields[] = {
    KAV_FIELD(Meas, Power, "Burst Power (dBm)", 32.5),
    KAV_FIELD(Meas, FreqError, "Freq. Error (Hz)", -12.0),
    KAV_FIELD(Meas, PhaseError, "Phase Error RMS (deg)", 1.25),
    KAV_FIELD(Meas, Ratio, "S+N/N Ratio", 40.0),
    KAV_FIELD(Meas, Levels, "Levels (dBm)", -60.5),
    KAV_FIELD(Meas, Verdicts, "Verdicts", 1),
    KAV_TEXT(Meas, Remark, "Remark", "passed"),
};

// A band scan's measurement block: seven sets of channels with a power and a verdict each,
// about the size of the GSM scan's (some 1,000 channels).
constexpr int kScanChannels = 149;
// Holds 149 powers, 149 verdicts and two flags, which is 300 values. Seven sets make 2,100 values
// for an item, so a report of 1,000 items carries 2.1 million.
struct ScanSet {
  double Power[kScanChannels];
  bool Failed[kScanChannels];
  bool Started;
  bool Exectuted;
};
struct ScanMeas {
  ScanSet Sets[7];
};
// Makes the four rows of one set. The name must be a string literal, because the key is built by
// joining adjacent literals: "GSM450" gives "GSM450 Power", "GSM450 Failed" and so on. Seven uses
// give 28 rows.
#define KAV_BENCH_SET(i, name)                                                    \
  KAV_FIELD(ScanMeas, Sets[i].Power, name " Power", -71.25),                      \
      KAV_FIELD(ScanMeas, Sets[i].Failed, name " Failed", 0),                     \
      KAV_FIELD(ScanMeas, Sets[i].Started, name " Started", 1),                   \
      KAV_FIELD(ScanMeas, Sets[i].Exectuted, name " Exectuted", 1)
const kav::Field kScanFields[] = {
    KAV_BENCH_SET(0, "GSM450"),  KAV_BENCH_SET(1, "GSM480"),  KAV_BENCH_SET(2, "GSM850"), KAV_BENCH_SET(3, "GSM900"),
    KAV_BENCH_SET(4, "EGSM900"), KAV_BENCH_SET(5, "GSM1800"), KAV_BENCH_SET(6, "GSM1900"),
};
#undef KAV_BENCH_SET

// The measurement table and its size are template arguments, so the typical and the band-scan item
// share this code and the same Params. The two arguments must belong together: MeasSize has to be
// the size of the struct that the rows from MeasFields describe.
template <std::span<const kav::Field> (*MeasFields)(), size_t MeasSize>
class BenchItem : public TestItems {
public:
  int32_t GetMeasDataSize(void*) override { return static_cast<int32_t>(MeasSize); }
  int32_t GetInitParamSize() override { return sizeof(Params); }
  void LoadDefaults(void* initset) override { kav::LoadFieldDefaults(kParamFields, initset); }
  void LoadParameter(void* link, void* initset) override {
    kav::LoadFields(static_cast<SubModuleLink*>(link), kParamFields, initset);
  }
  void SaveParameter(void* link, void* initset) override {
    kav::SaveFields(static_cast<SubModuleLink*>(link), kParamFields, initset);
  }
  void LoadMeasdata(void* link, void*, void* measset) override {
    // MeasFields is called for its span, which carries the number of rows along with the table.
    kav::LoadFields(static_cast<SubModuleLink*>(link), MeasFields(), measset);
  }
  void SaveMeasdata(void* link, void*, void* measset) override {
    kav::SaveFields(static_cast<SubModuleLink*>(link), MeasFields(), measset);
  }
};
// These two functions exist to be template arguments of BenchItem; the array turns into a span
// that knows its length.
std::span<const kav::Field> MeasRows() { return kMeasFields; }
std::span<const kav::Field> ScanRows() { return kScanFields; }
using MeasItem = BenchItem<MeasRows, sizeof(Meas)>;
using ScanItem = BenchItem<ScanRows, sizeof(ScanMeas)>;

Block DefaultBlock(std::span<const kav::Field> fields, size_t size) {
  // The size comes from the caller, as the measurement struct differs between setups. It must
  // cover every row in fields, or the defaults would be written past the end of the block.
  Block block(size, 0);
  kav::LoadFieldDefaults(fields, block.data());
  return block;
}

// A folder of its own, removed at the end.
struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp writes the final name into this array, so it has to be modifiable.
    char pattern[] = "/tmp/kav_bench_large_XXXXXX";
    path = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
  }
  ~TempDir() {
    // The overload with an error code reports a failed removal without throwing, which matters in
    // a destructor.
    std::error_code error;
    // When no folder could be made, path is the shared /tmp itself, which must not be emptied.
    if (path != "/tmp") std::filesystem::remove_all(path, error);
  }
  std::string File(const char* name) const { return path + "/" + name; }
};

// 1,000 sequence items and a report of them, in XML form.
template <class Item, size_t MeasSize>
struct XmlSetup {
  // Declared ahead of app, which holds a pointer to it, so it is destroyed after app. Copying the
  // setup would leave that pointer aimed at the old item.
  Item item;
  CKavroApp app;
  CKavroDoc doc;
  TempDir dir;

  // The table given here must be the one Item uses for its measurements, with MeasSize as its
  // struct's size: kMeasFields for MeasSetup, kScanFields for ScanSetup. Otherwise the blocks
  // would not match what the item saves.
  explicit XmlSetup(std::span<const kav::Field> measFields) {
    app.config->programDir = dir.path;
    // Set once before any file is written, so the files in these benchmarks are saved and loaded
    // with the XML option on.
    app.config->options |= OptionXmlFiles;
    app.loadedItems = {&item};
    app.itemNames = {"Power Measurement"};
    for (int i = 0; i < kItems; ++i) {
      app.sequenceIdents.push_back("Power Measurement");
      app.sequenceParams.push_back(DefaultBlock(kParamFields, sizeof(Params)));
      doc.idents.push_back("Power Measurement");
      doc.paramBlocks.push_back(app.sequenceParams.back());
      doc.measBlocks.push_back(DefaultBlock(measFields, MeasSize));
    }
  }
};
using MeasSetup = XmlSetup<MeasItem, sizeof(Meas)>;
using ScanSetup = XmlSetup<ScanItem, sizeof(ScanMeas)>;

void XmlSequenceSave(benchmark::State& state) {
  MeasSetup s(kMeasFields);
  const std::string path = s.dir.File("bench.SEQ");
  for (auto _ : state) s.app.SaveSequence(path.c_str(), nullptr);
}

void XmlSequenceLoad(benchmark::State& state) {
  MeasSetup s(kMeasFields);
  const std::string path = s.dir.File("bench.SEQ");
  // Runs once outside the timed loop, so only loading is measured.
  s.app.SaveSequence(path.c_str(), nullptr);
  for (auto _ : state) {
    s.app.LoadSequence(path.c_str(), false);
    benchmark::DoNotOptimize(s.app.sequenceParams.data());
  }
  // The list held 1,000 entries before the first load, so the count also shows that loading
  // replaces entries and does not add to them.
  if (s.app.sequenceIdents.size() != kItems) state.SkipWithError("sequence not loaded whole");
}

// Setup selects the item and block size, and measFields must be the table that goes with it; the
// wrappers below pair them.
template <class Setup>
void XmlReportStore(benchmark::State& state, std::span<const kav::Field> measFields) {
  Setup s(measFields);
  const std::string path = s.dir.File("bench.MRP");
  for (auto _ : state) s.doc.Store(path, s.app);
  // The file is read back after the timed loop just to report its size, in millions of bytes, so
  // times can be set against the amount written.
  std::string content;
  kav::ReadFile(path, content);
  state.counters["MB"] = static_cast<double>(content.size()) / 1e6;
}

template <class Setup>
void XmlReportLoad(benchmark::State& state, std::span<const kav::Field> measFields) {
  Setup s(measFields);
  const std::string path = s.dir.File("bench.MRP");
  s.doc.Store(path, s.app);
  for (auto _ : state) {
    s.doc.Load(path, s.app);
    benchmark::DoNotOptimize(s.doc.measBlocks.data());
  }
  if (s.doc.idents.size() != kItems) state.SkipWithError("report not loaded whole");
}

// BENCHMARK registers a function that takes only the state, so these wrappers fix the setup type
// and its table.
void XmlReportStoreTypical(benchmark::State& state) { XmlReportStore<MeasSetup>(state, kMeasFields); }
void XmlReportLoadTypical(benchmark::State& state) { XmlReportLoad<MeasSetup>(state, kMeasFields); }
void XmlReportStoreBandScan(benchmark::State& state) { XmlReportStore<ScanSetup>(state, kScanFields); }
void XmlReportLoadBandScan(benchmark::State& state) { XmlReportLoad<ScanSetup>(state, kScanFields); }

BENCHMARK(XmlSequenceSave)->Unit(benchmark::kMillisecond);
BENCHMARK(XmlSequenceLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(XmlReportStoreTypical)->Unit(benchmark::kMillisecond);
BENCHMARK(XmlReportLoadTypical)->Unit(benchmark::kMillisecond);
BENCHMARK(XmlReportStoreBandScan)->Unit(benchmark::kMillisecond);
BENCHMARK(XmlReportLoadBandScan)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- Kavro.ini of 1 M lines

constexpr int kIniLines = 1000000;

// A Kavro.ini that other tools have grown to a million lines (sections of phone entries
// with comments), with the program's own sections, as SaveSettings writes them, after them.
std::string LargeIni(const std::string& ownSections) {
  std::string text;
  // Reserves 24 bytes a line, 24 MB in all. A late section takes about 163 bytes for its ten
  // lines, some 16 a line, so the text grows without being moved.
  text.reserve(static_cast<size_t>(kIniLines) * 24);
  int lines = 0;
  // Each pass adds ten lines, a header, a comment and eight entries, so the loop ends at 999,800
  // after 99,980 sections. The last 200 lines are left for ownSections.
  for (int section = 0; lines < kIniLines - 200; ++section) {
    text += kav::Format("[Phone %i]\r\n; entered by the line tool\r\n", section);
    lines += 2;
    // Values run on across sections: entry 2 of section 3 is 3 * 8 + 2 = 26, so no two entries
    // share a value.
    for (int k = 0; k < 8; ++k, ++lines) text += kav::Format("Entry%i=%i\r\n", k, section * 8 + k);
  }
  return text + ownSections;
}

// Keeps the large file both on disk, for the settings benchmarks, and in text, so that IniParse
// and IniText can work without touching the disk.
struct IniSetup {
  TempDir dir;
  CKavroApp app;
  std::string path;
  std::string text;

  IniSetup() {
    // Has to come before SaveSettings, so that Kavro.ini is written to the temporary folder, where
    // the next lines read it.
    app.config->programDir = dir.path;
    path = dir.File("Kavro.ini");
    app.SaveSettings();
    std::string own;
    kav::ReadFile(path, own);
    // The program's own sections go last, so a reader looking for them has to get past the whole
    // foreign part first.
    text = LargeIni(own);
    kav::WriteFileAtomic(path, text);
  }
};

void IniParse(benchmark::State& state) {
  IniSetup s;
  for (auto _ : state) {
    // A new object each round, so its construction and the release of a million parsed lines count
    // towards the time along with SetText.
    kav::IniFile ini;
    ini.SetText(s.text);
    benchmark::DoNotOptimize(&ini);
  }
}

void IniText(benchmark::State& state) {
  IniSetup s;
  kav::IniFile ini;
  // Parsed once before the loop, which leaves only the building of the text to be timed.
  ini.SetText(s.text);
  for (auto _ : state) benchmark::DoNotOptimize(ini.Text());
}

void SettingsLoad(benchmark::State& state) {
  IniSetup s;
  for (auto _ : state) s.app.LoadSettings();
}

void SettingsSave(benchmark::State& state) {
  IniSetup s;
  // Only the first round starts from the file IniSetup wrote; later rounds start from what the
  // previous save left.
  for (auto _ : state) {
    if (!s.app.SaveSettings()) state.SkipWithError("Kavro.ini not written");
  }
}

BENCHMARK(IniParse)->Unit(benchmark::kMillisecond);
BENCHMARK(IniText)->Unit(benchmark::kMillisecond);
BENCHMARK(SettingsLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(SettingsSave)->Unit(benchmark::kMillisecond);

}  // namespace
