// Benchmarks: a 10,000-row report exported through the Excel and Word exporters, the .xlsx or .docx file written included.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "ExportExcel.h"
#include "ExportWord.h"
#include "ReportScript.h"
#include "kav/Ini.h"
#include "kav/Messages.h"
#include "kav/automation/Host.h"

namespace {

// Times office exports by playing the same long report into a new exporter on each pass, with the
// settings file written before timing starts. The exporters' automation host is reached through a
// static call and outlives the single exporter, so it is reset both before the loop and after it.
// The benchmark argument travels unchanged into the report script as the export flags.
constexpr uint32_t kRows = 10000;

// A program folder whose DatReport.INI sends the office files to "out" without opening them.
struct OfficeFolder {
  OfficeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kav_office_bench_XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
    const std::string ini = path + "/DatReport.INI";
    kav::WritePrivateProfileString("Office Export", "Export Folder", "out", ini.c_str());
    kav::WritePrivateProfileString("Office Export", "Open Exported Document", "0", ini.c_str());
    // The answer points into path, so path must not change while this port is registered.
    port.SetHandler(kav::UM_GET_PROGRAM_DIR,
                    [this](kav::WPARAM, kav::LPARAM) { return reinterpret_cast<kav::LRESULT>(path.c_str()); });
    kav::SetMainWindowPort(&port);
  }
  ~OfficeFolder() {
    // Unregistered first, since the port is a member and is destroyed right after this body.
    kav::SetMainWindowPort(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
  kav::HeadlessMessagePort port;
};

template <class Exporter>
void ExportLongOfficeReport(benchmark::State& state) {
  OfficeFolder folder;
  kav::automation::Host& host = Exporter::Automation();
  host.Reset();
  host.SetLogging(false);
  for (auto _ : state) {
    Exporter e;
    kav::test::PlayLargeReport(e, static_cast<uint32_t>(state.range(0)), kRows);
  }
  state.counters["rows"] = kRows;
  // Has to be read before the closing Reset, while the host still holds the results of the loop.
  state.counters["files"] = static_cast<double>(host.WrittenFiles().size());
  host.Reset();
}

void BM_ExcelExport(benchmark::State& state) { ExportLongOfficeReport<ExportExcel>(state); }
void BM_WordExport(benchmark::State& state) { ExportLongOfficeReport<ExportWord>(state); }

}  // namespace

BENCHMARK(BM_ExcelExport)->Arg(0)->Arg(ExportVerdictOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordExport)->Arg(0)->Arg(ExportVerdictOnly)->Unit(benchmark::kMillisecond);
