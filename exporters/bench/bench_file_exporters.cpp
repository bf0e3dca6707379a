// Benchmarks: a 10,000-row report exported through the text, HTML and XML exporters, file written included.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "ExportFile.h"
#include "ExportHTML.h"
#include "ExportXML.h"
#include "ReportScript.h"
#include "kav/Ini.h"
#include "kav/Messages.h"

namespace {

// Times whole exports through three exporter classes with one shared template. A folder object
// makes a temporary program directory and answers UM_GET_PROGRAM_DIR with it, the optional INI
// setting is written next, and each timed pass then plays the full report into an exporter. The
// folder has to outlive the loop, because its port hands out a pointer into its own path text.
constexpr uint32_t kRows = 10000;

// The program folder in a temporary directory, answered to UM_GET_PROGRAM_DIR.
struct ProgramFolder {
  ProgramFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kav_export_bench_XXXXXX").string();
    // mkdtemp fills in the X's inside the buffer itself, so pattern holds the real name
    // afterwards; on failure path stays empty.
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
    port.SetHandler(kav::UM_GET_PROGRAM_DIR,
                    [this](kav::WPARAM, kav::LPARAM) { return reinterpret_cast<kav::LRESULT>(path.c_str()); });
    kav::SetMainWindowPort(&port);
  }
  ~ProgramFolder() {
    kav::SetMainWindowPort(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
  kav::HeadlessMessagePort port;
};

template <class Exporter>
void ExportLongReport(benchmark::State& state, const char* file) {
  ProgramFolder folder;
  if (state.range(0) != 0) {
    kav::WritePrivateProfileString("User specific export format", "Monospaced Printout Active", "1",
                                   (folder.path + "/DatReport.INI").c_str());
  }
  for (auto _ : state) {
    // Built inside the loop so that no pass inherits state from the one before; its construction
    // and destruction are timed too.
    Exporter e;
    e.ExportPath = folder.path + "/" + file;
    kav::test::PlayLargeReport(e, 0, kRows);
  }
  state.counters["rows"] = kRows;
}

void BM_DatReportDelimited(benchmark::State& state) { ExportLongReport<ExportFile>(state, "report.txt"); }
void BM_HtmlReport(benchmark::State& state) { ExportLongReport<ExportHTML>(state, "report.htm"); }
void BM_XmlReport(benchmark::State& state) { ExportLongReport<ExportXML>(state, "report.xml"); }

}  // namespace

BENCHMARK(BM_DatReportDelimited)->Arg(0)->Arg(1)->ArgName("monospaced")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlReport)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlReport)->Arg(0)->Unit(benchmark::kMillisecond);
