// Benchmark: a 10,000-line report exported to a text file through the export dispatch.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/ReportDocument.h"
#include "kav/ui/ExportDispatch.h"

namespace {

// Times the text export of a report that is built in memory. The ExportBench constructor fills the
// application and its document in step, so one index finds the same item's pointer, name,
// parameter block and measured data. ExportOnce then sends that report through the export dispatch
// into a temporary directory, and LongItem writes the result lines. The main window port has to be
// registered before the first export and stays so until the destructor.
constexpr int kItems = 100;
constexpr int kLinesPerItem = 100;  // 10,000 result lines in all

// An item whose one report part is a group heading and many named result lines.
class LongItem : public TestItems {
public:
  explicit LongItem(std::string name) : name_(std::move(name)) {}
  int32_t GetMeasDataSize(void*) override { return 8; }
  int32_t GetInitParamSize() override { return 4; }
  void GetName(char* buffer, int length) override { kav::CopyText(buffer, static_cast<size_t>(length), name_.c_str()); }
  // Part 0 writes the header entry and returns true only for "Basic Initializing"; any other part
  // writes the heading and 100 result lines.
  bool DisplayResult(void* link, void*, void* measset, int part) override {
    auto& l = *static_cast<SubModuleLink*>(link);
    double base;
    // Copies the value out because measset is an untyped pointer with no promised alignment; the 8
    // bytes match GetMeasDataSize.
    std::memcpy(&base, measset, sizeof base);
    if (part == 0) {
      l.ShowHeaderEntry("Operator", "Bench");
      return name_ == "Basic Initializing";
    }
    l.ShowTestSetHeader(name_.c_str(), false);
    for (int i = 0; i < kLinesPerItem; ++i) {
      l.ShowTestName("Channel power", "Ch 62", nullptr);
      // Values run from base to base + 0.99, here -5.00 to -4.01; the flag is 0 when i is a
      // multiple of 7, so on 15 of 100 lines.
      l.ShowResult(-10.0, 10.0, base + i * 0.01, "dBm", static_cast<unsigned char>(i % 7 != 0), 1);
    }
    return true;
  }

private:
  std::string name_;
};

class ExportBench {
public:
  ExportBench() {
    kav::SetLanguage(kav::LangEnglish);
    std::string pattern = (std::filesystem::temp_directory_path() / "kavro-bench-XXXXXX").string();
    // mkdtemp rewrites the X's in place, so it needs a writable string; on failure dir_ stays
    // empty and the destructor removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    app_.config->programDir = dir_;
    app_.document = std::make_unique<CKavroDoc>();
    items_.push_back(std::make_unique<LongItem>("Basic Initializing"));
    for (int i = 1; i <= kItems; ++i) items_.push_back(std::make_unique<LongItem>(kav::Format("Item %i", i)));
    for (auto& item : items_) {
      char name[81] = {};
      item->GetName(name, 80);
      app_.loadedItems.push_back(item.get());
      app_.itemNames.push_back(name);
      app_.document->idents.push_back(name);
      app_.document->paramBlocks.push_back(Block(4, 0));
      const double base = -5.0;
      Block meas(8);
      std::memcpy(meas.data(), &base, sizeof base);
      app_.document->measBlocks.push_back(meas);
    }
    port_.SetHandler(kav::UM_GET_PROGRAM_DIR,
                     [this](kav::WPARAM, kav::LPARAM) { return reinterpret_cast<kav::LRESULT>(dir_.c_str()); });
    kav::SetMainWindowPort(&port_);
  }
  ~ExportBench() {
    // Unregisters the port while port_ still exists, since members are destroyed after this body.
    kav::SetMainWindowPort(nullptr);
    std::error_code error;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, error);
  }

  bool ExportOnce() {
    app_.exportTargetPath = kav::JoinPath(dir_, "report.txt");
    return kav::ui::ExportReport(app_, kav::ui::ExportFormat::Text) == kav::ui::ExportOutcome::Exported;
  }
  std::string Output() const {
    std::string text;
    kav::ReadFile(kav::JoinPath(dir_, "report.txt"), text);
    return text;
  }

private:
  std::string dir_;
  CKavroApp app_;
  std::vector<std::unique_ptr<LongItem>> items_;
  kav::HeadlessMessagePort port_;
};

void BM_ExportTextReport10000Lines(benchmark::State& state) {
  ExportBench bench;
  for (auto _ : state) {
    if (!bench.ExportOnce()) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError("export failed");
      break;
    }
  }
  // Read after the loop, so reading the file back is not timed.
  state.counters["bytes"] = static_cast<double>(bench.Output().size());
  state.SetItemsProcessed(state.iterations() * kItems * kLinesPerItem);
}
BENCHMARK(BM_ExportTextReport10000Lines)->Unit(benchmark::kMillisecond);

}  // namespace
