// Benchmarks of the sequence and report files: save and load of 1,000 items, binary and XML form, through real files.
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include <benchmark/benchmark.h>

#include "kav/ItemKit.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/ReportDocument.h"

namespace {

// Setup fills its lists with this many items and the load benchmarks compare against it, so the
// two stay in step.
constexpr int kItems = 1000;

// An item of the usual size: some twenty parameters and a dozen results.
struct Params {
  char Description[64];
  double AttenuationIn;
  double AttenuationOut;
  int32_t Channels[8];
  double Limits[6];
  uint32_t Flags;
  int32_t Count;
  bool Enabled;
  // Fills the struct out by hand: the members before it end at byte 169, and seven more bytes make
  // 176, a multiple of eight as the doubles want. It has no row in kParamFields.
  uint8_t reserved[7];
};
struct Meas {
  double Values[12];
  int32_t Verdicts[12];
  char Remark[32];
};

// One table serves defaults, loading and saving, so a member added to Params needs a row here or
// its value is not carried through a file. The ampersand in the description has to be escaped in
// XML, so the XML form pays for that too.
const kav::Field kParamFields[] = {
    KAV_TEXT(Params, Description, "Description", "Transmitter power & frequency error"),
    KAV_FIELD(Params, AttenuationIn, "Attenuation In", 1.5),
    KAV_FIELD(Params, AttenuationOut, "Attenuation Out", 2.5),
    KAV_FIELD(Params, Channels, "Channels", 62),
    KAV_FIELD(Params, Limits, "Limits (dB)", -1.25),
    KAV_FIELD(Params, Flags, "Flags", 0x3FFFF),
    KAV_FIELD(Params, Count, "Count", 10),
    KAV_FIELD(Params, Enabled, "Enabled", true),
};
const kav::Field kMeasFields[] = {
    KAV_FIELD(Meas, Values, "Values", -12.345),
    KAV_FIELD(Meas, Verdicts, "Verdicts", 1),
    KAV_TEXT(Meas, Remark, "Remark", "passed"),
};

// Stands in for a real test item: each load or save hands the matching field table and the
// caller's block to the kav helpers. The block must be laid out as Params or Meas, because the
// untyped pointer carries no size to check.
class BenchItem : public TestItems {
public:
  int32_t GetMeasDataSize(void*) override { return sizeof(Meas); }
  int32_t GetInitParamSize() override { return sizeof(Params); }
  void LoadDefaults(void* initset) override { kav::LoadFieldDefaults(kParamFields, initset); }
  void LoadParameter(void* link, void* initset) override { kav::LoadFields(static_cast<SubModuleLink*>(link), kParamFields, initset); }
  void SaveParameter(void* link, void* initset) override { kav::SaveFields(static_cast<SubModuleLink*>(link), kParamFields, initset); }
  void LoadMeasdata(void* link, void*, void* measset) override { kav::LoadFields(static_cast<SubModuleLink*>(link), kMeasFields, measset); }
  void SaveMeasdata(void* link, void*, void* measset) override { kav::SaveFields(static_cast<SubModuleLink*>(link), kMeasFields, measset); }
};

template <class T>
Block DefaultBlock(std::span<const kav::Field> fields) {
  // Zero-filled first, so bytes that no row describes, such as reserved, have a known value. The
  // fields passed must describe T, since T alone sets the size.
  Block block(sizeof(T), 0);
  kav::LoadFieldDefaults(fields, block.data());
  return block;
}

// An application with 1,000 sequence items and a report of them, in a folder of its own.
struct Setup {
  // Declared before app, which keeps its address in loadedItems: members are destroyed in reverse
  // order, so the item outlives the application. For the same reason a Setup must not be copied.
  BenchItem item;
  CKavroApp app;
  CKavroDoc doc;
  std::string dir;

  Setup() {
    // A writable array, not a pointer to a literal, because mkdtemp replaces the six X characters
    // in place.
    char pattern[] = "/tmp/kav_bench_files_XXXXXX";
    dir = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    app.config->programDir = dir;
    app.loadedItems = {&item};
    app.itemNames = {"Power Measurement"};
    for (int i = 0; i < kItems; ++i) {
      app.sequenceIdents.push_back("Power Measurement");
      app.sequenceParams.push_back(DefaultBlock<Params>(kParamFields));
      doc.idents.push_back("Power Measurement");
      // The report gets the same parameters as the sequence. Its idents, paramBlocks and
      // measBlocks grow together, so one index means one item in all three.
      doc.paramBlocks.push_back(app.sequenceParams.back());
      doc.measBlocks.push_back(DefaultBlock<Meas>(kMeasFields));
    }
  }
  ~Setup() {
    std::error_code error;
    std::filesystem::remove_all(dir, error);
  }
  void SetXml(bool xml) {
    // Only this one bit is changed, so the other options keep their state.
    if (xml) app.config->options |= OptionXmlFiles;
    else app.config->options &= ~OptionXmlFiles;
  }
  std::string Path(const char* name) const { return dir + "/" + name; }
};

void SequenceSave(benchmark::State& state) {
  Setup s;
  s.SetXml(state.range(0) != 0);
  const std::string path = s.Path("bench.SEQ");
  for (auto _ : state) s.app.SaveSequence(path.c_str(), nullptr);
  state.SetLabel(state.range(0) != 0 ? "xml" : "binary");
}

void SequenceLoad(benchmark::State& state) {
  Setup s;
  s.SetXml(state.range(0) != 0);
  const std::string path = s.Path("bench.SEQ");
  // The file to load is written before the timed loop, after SetXml has chosen its form.
  s.app.SaveSequence(path.c_str(), nullptr);
  for (auto _ : state) {
    s.app.LoadSequence(path.c_str(), false);
    benchmark::DoNotOptimize(s.app.sequenceParams.data());
  }
  // Setup already left 1,000 entries in the list, so a load that appended would show 2,000 after
  // one round and be reported here.
  if (s.app.sequenceIdents.size() != kItems) state.SkipWithError("sequence not loaded whole");
  state.SetLabel(state.range(0) != 0 ? "xml" : "binary");
}

void ReportStore(benchmark::State& state) {
  Setup s;
  s.SetXml(state.range(0) != 0);
  const std::string path = s.Path("bench.MRP");
  for (auto _ : state) s.doc.Store(path, s.app);
  state.SetLabel(state.range(0) != 0 ? "xml" : "binary");
}

// Follows the same pattern as SequenceLoad: one untimed Store, then timed loads into the document
// that was stored.
void ReportLoad(benchmark::State& state) {
  Setup s;
  s.SetXml(state.range(0) != 0);
  const std::string path = s.Path("bench.MRP");
  s.doc.Store(path, s.app);
  for (auto _ : state) {
    s.doc.Load(path, s.app);
    benchmark::DoNotOptimize(s.doc.measBlocks.data());
  }
  if (s.doc.idents.size() != kItems) state.SkipWithError("report not loaded whole");
  state.SetLabel(state.range(0) != 0 ? "xml" : "binary");
}

// Each benchmark is registered twice, with 0 for the binary form and 1 for XML; the function reads
// the value through state.range(0).
BENCHMARK(SequenceSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SequenceLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ReportStore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ReportLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
