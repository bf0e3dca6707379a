// Benchmarks of the report view: one screen of a 10,000-line report, drawn as the window draws it, and the layout pass alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "kav/Format.h"
#include "kav/Module.h"
#include "kav/TestItems.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/ReportDocument.h"
#include "kav/ui/ReportLayout.h"

#ifdef KAV_BENCH_QT
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "kav/qt/QtReportSurface.h"
#endif

namespace {

// An item of ten result lines: a test name with its condition and a measured value each.
class TenLines : public TestItems {
public:
  // Both sizes are 4 to match the 4-long blocks that Report adds for each entry.
  int32_t GetMeasDataSize(void*) override { return 4; }
  int32_t GetInitParamSize() override { return 4; }
  void GetName(char* buffer, int length) override { kav::CopyText(buffer, static_cast<size_t>(length), "Ten Lines"); }
  // Ignores the part number and the data: each call writes the same ten lines, with values from
  // -1.0 to 1.25, and only the last line (i == 9) has its flag at 0.
  bool DisplayResult(void* link, void*, void*, int) override {
    auto& l = *static_cast<SubModuleLink*>(link);
    for (int i = 0; i < 10; ++i) {
      l.ShowTestName("Output power", "channel 62", "label");
      l.ShowResult(-3.0, 3.0, 0.25 * i - 1.0, "dB", static_cast<unsigned char>(i == 9 ? 0 : 1),
                   static_cast<unsigned char>(1));
    }
    return true;
  }
};

// The application with a report of 1,000 such items: 10,000 lines.
struct Report {
  // Loads a single item and lets 1,000 document entries refer to it by the same name; 1,000
  // entries of ten lines make the 10,000.
  Report() {
    kav::SetLanguage(kav::LangEnglish);
    app.config->programDir = "/nonexistent";
    app.loadedItems.push_back(&item);
    app.itemNames.push_back("Ten Lines");
    app.document = std::make_unique<CKavroDoc>();
    for (int i = 0; i < 1000; ++i) {
      app.document->idents.push_back("Ten Lines");
      app.document->paramBlocks.emplace_back(4, 0);
      app.document->measBlocks.emplace_back(4, 0);
    }
  }
  // Declared before app so that it is destroyed after it: app.loadedItems holds a plain pointer to
  // this member.
  TenLines item;
  CKavroApp app;
};

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Takes the benchmark argument as a percentage: 50 sets the position to 50 * kScrollPercent.
void Scroll(kav::ui::ReportLayout& layout, int64_t percent) {
  layout.vScrollPos = static_cast<int>(percent) * kav::ui::kScrollPercent;
}

// Paints onto a surface that needs no Qt, at the top, middle and end of the report. Report and
// layout are made once, outside the timed loop.
void BM_ScreenMeasuring(benchmark::State& state) {
  Report report;
  kav::ui::ReportLayout layout(report.app);
  Scroll(layout, state.range(0));
  kav::MeasuringSurface surface;
  for (auto _ : state) layout.Paint(surface, kav::ui::DeviceMetrics{96, 96, kWidth, kHeight, false});
  state.counters["lines"] = report.app.link->Canvas.CurrentLine;
}
BENCHMARK(BM_ScreenMeasuring)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_LayoutPass(benchmark::State& state) {
  Report report;
  kav::ui::ReportLayout layout(report.app);
  // Done once before the loop, so that only LayoutReport is timed.
  layout.PrepareLayout();
  for (auto _ : state) layout.LayoutReport(false);
  state.counters["lines"] = report.app.link->Canvas.CurrentLine;
}
BENCHMARK(BM_LayoutPass)->Unit(benchmark::kMillisecond);

#ifdef KAV_BENCH_QT
// The same painting on a real image. The fill and the making of the painter are timed too; the
// painter ends with each pass, before the next fill touches the image.
void BM_ScreenQtImage(benchmark::State& state) {
  Report report;
  kav::ui::ReportLayout layout(report.app);
  Scroll(layout, state.range(0));
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    kav::QtReportSurface surface(painter);
    layout.Paint(surface, kav::ui::DeviceMetrics{96, 96, kWidth, kHeight, false});
  }
}
BENCHMARK(BM_ScreenQtImage)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

// Has its own main because the Qt build needs a QGuiApplication alive before text is drawn and
// until the benchmarks end.
int main(int argc, char** argv) {
#ifdef KAV_BENCH_QT
  // Fonts need a GUI application; no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows; whatever is left is reported and ends the run with
  // status 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
