// Benchmarks of the phone databases: reading a table of 50,000 phones with a second file of 50,000 more, and the look-up a run makes.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "kav/Format.h"
#include "kav/Text.h"
#include "kav/attenuation/PathLossFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace kav::attenuation;

constexpr int kPhones = 50000;        // in the main file, and as many again in the second file
constexpr int32_t kFirstTac = 35000000;

// Phone i of the main file has TAC kFirstTac + 2i, phone i of the second file kFirstTac + 2i + 1: every key of
// the second file is new, so each of its lines is checked against everything read before it.
TacAttenuationEntry Tac(int i, bool second) {
  TacAttenuationEntry e{};
  kav::CopyText(e.Mobiletype, sizeof e.Mobiletype, kav::Format("Model %d", i / 7).c_str());
  e.TAC = kFirstTac + 2 * i + (second ? 1 : 0);
  for (int n = 0; n < 80; ++n) e.Loss[n] = (n % 17) * 0.5 + 1.0;
  kav::CopyText(e.Position, sizeof e.Position, "Left 2");
  kav::CopyText(e.Picturefile, sizeof e.Picturefile, "phone.bmp");
  e.RequiresHandling = i % 3 == 0;
  e.SelectedBands = 60;
  return e;
}

ShortcutAttenuationEntry Shortcut(int i, bool second) {
  ShortcutAttenuationEntry e{};
  kav::CopyText(e.Shortcut, sizeof e.Shortcut, kav::Format(second ? "Extra %05d" : "Phone %05d", i).c_str());
  for (int n = 0; n < 80; ++n) e.Loss[n] = (n % 13) * 0.5 + 2.0;
  kav::CopyText(e.Position, sizeof e.Position, "Top");
  kav::CopyText(e.Picturefile, sizeof e.Picturefile, "sc.bmp");
  e.SelectedBands = 60;
  return e;
}

// A program folder under /tmp with the two TAC files and the two shortcut files, written once for all cases.
class Tables {
public:
  Tables() {
    char pattern[] = "/tmp/kav_bench_phones_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    Write("PATHLOSS.TXT", TacHeaderLine(), [](int i) { return FormatTacEntryLine(Tac(i, false), '.'); });
    Write("PATHLOSS._XT", TacHeaderLine(), [](int i) { return FormatTacEntryLine(Tac(i, true), '.'); });
    Write("GSMWCDMAPATHLOSS.TXT", ShortcutHeaderLine(),
          [](int i) { return FormatShortcutEntryLine(Shortcut(i, false), '.'); });
    Write("GSMWCDMAPATHLOSS._XT", ShortcutHeaderLine(),
          [](int i) { return FormatShortcutEntryLine(Shortcut(i, true), '.'); });
  }
  ~Tables() {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;

  TableLocation Where() const { return {dir_.string(), "KnownTAC", dir_.string()}; }

private:
  template <typename LineOf>
  void Write(const char* name, const std::string& header, LineOf lineOf) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << header << "\r\n";
    for (int i = 0; i < kPhones; ++i) out << lineOf(i) << "\r\n";
  }
  fs::path dir_;
};

const Tables& SharedTables() {
  static const Tables tables;
  return tables;
}

void BM_ReadTacDatabase(benchmark::State& state) {
  const TableLocation where = SharedTables().Where();
  for (auto _ : state) {
    TacAttenuationList list;
    const bool read = GetAttenuationList(list, where, ReadTraces::Placement);
    if (!read || list.GetCount() != 2 * kPhones) state.SkipWithError("the tables did not read back whole");
    benchmark::DoNotOptimize(list);
  }
  state.SetItemsProcessed(state.iterations() * 2 * kPhones);
}
BENCHMARK(BM_ReadTacDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

// What every TAC look-up of a run costs: the database read afresh, then the phone found (the last one of the
// second file, the farthest from the start of the list).
void BM_TacLookUp(benchmark::State& state) {
  const TableLocation where = SharedTables().Where();
  const int32_t tac = Tac(kPhones - 1, true).TAC;
  for (auto _ : state) {
    TacAttenuationList list;
    GetAttenuationList(list, where, ReadTraces::Placement);
    const int index = FindTac(list, tac);
    if (index != 2 * kPhones - 1) state.SkipWithError("the phone of the second file was not found last");
    benchmark::DoNotOptimize(index);
  }
}
BENCHMARK(BM_TacLookUp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadShortcutDatabase(benchmark::State& state) {
  const TableLocation where = SharedTables().Where();
  for (auto _ : state) {
    ShortcutAttenuationList list;
    const bool read = ReadShortcutDatabase(list, where);
    if (!read || list.GetCount() != 2 * kPhones) state.SkipWithError("the tables did not read back whole");
    benchmark::DoNotOptimize(list);
  }
  state.SetItemsProcessed(state.iterations() * 2 * kPhones);
}
BENCHMARK(BM_ReadShortcutDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scan alone, in a list already read: what is left of a look-up once the file is in memory.
void BM_FindTacInList(benchmark::State& state) {
  TacAttenuationList list;
  GetAttenuationList(list, SharedTables().Where());
  const int32_t tac = Tac(kPhones - 1, true).TAC;
  for (auto _ : state) benchmark::DoNotOptimize(FindTac(list, tac));
}
BENCHMARK(BM_FindTacInList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
