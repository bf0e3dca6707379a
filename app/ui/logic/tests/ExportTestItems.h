// Test support for the autosave and export tests: fake report items, a recording exporter, an application in a temp folder.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kav/Dialogs.h"
#include "kav/ExportData.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/ReportDocument.h"
#include "kav/ui/ExportDispatch.h"

namespace exporttest {

// The measurement block of every fake item: one value and its verdict (1 passed, 0 failed).
struct Meas {
  double value;
  int32_t verdict;
  int32_t reserved;
};
static_assert(sizeof(Meas) == 16);

inline Block MeasBlock(double value, int32_t verdict) {
  Meas m{value, verdict, 0};
  const auto* b = reinterpret_cast<const uint8_t*>(&m);
  return Block(b, b + sizeof m);
}

// An item whose report has `parts` parts; part k writes `linesPerPart` result lines,
// part 0 of a header item writes two header entries instead. Optional misbehaviour:
// throwing in a part, or never reporting the last part.
class FakeItem : public TestItems {
public:
  enum class Kind { Header, Results };
  FakeItem(std::string name, Kind kind, int parts, int linesPerPart = 1)
      : name_(std::move(name)), kind_(kind), parts_(parts), linesPerPart_(linesPerPart) {}

  int32_t GetMeasDataSize(void*) override { return sizeof(Meas); }
  int32_t GetInitParamSize() override { return 4; }
  void GetName(char* buffer, int length) override { kav::CopyText(buffer, static_cast<size_t>(length), name_.c_str()); }
  bool DisplayResult(void* link, void*, void* measset, int part) override {
    ++calls;
    if (part == throwAtPart) throw std::runtime_error("item failed");
    auto& l = *static_cast<SubModuleLink*>(link);
    Meas m;
    std::memcpy(&m, measset, sizeof m);
    if (kind_ == Kind::Header && part == 0) {
      l.ShowHeaderEntry("Operator", "Ann");
      l.ShowHeaderEntry("Tester", "Dorn");
    } else {
      for (int i = 0; i < linesPerPart_; ++i) {
        l.ShowTestName(name_.c_str(), "cond", "L");
        l.ShowResult(-10.0, 10.0, m.value, "dBm", static_cast<unsigned char>(m.verdict), 1);
      }
    }
    return !neverEnds && part + 1 >= parts_;
  }

  int calls = 0;
  int throwAtPart = -1;
  bool neverEnds = false;

private:
  std::string name_;
  Kind kind_;
  int parts_;
  int linesPerPart_;
};

// An exporter that logs what reaches it, with the link's state at ExportStart.
class RecordingExporter : public ExportData {
public:
  RecordingExporter(std::vector<std::string>& log, SubModuleLink& link, int headerRows = 2, bool throwAtRowHeader = false)
      : log_(log), link_(link), headerRows_(headerRows), throwAtRowHeader_(throwAtRowHeader) {}
  ~RecordingExporter() override { log_.push_back("deleted"); }

  void ExportStart(uint32_t flags) override {
    const bool active = link_.ActiveExporter == this;
    log_.push_back(kav::Format("start flags=%u active=%i switches=%i%i%i%i%i path=%s", flags, active ? 1 : 0,
                               link_.ExportDat, link_.ExportXmlFile, link_.ExportExcelSheet, link_.ExportWordDoc,
                               link_.ExportHtmlPage, ExportPath.c_str()));
  }
  void ExportEnd() override { log_.push_back("end"); }
  void ShowResult(uint32_t row, double low, double high, double value, const char* unit, unsigned char verdict,
                  unsigned char) override {
    log_.push_back(kav::Format("result %u %.0f %.0f %.1f %s %u", row, low, high, value, unit, verdict));
  }
  void ShowHeaderEntry(uint32_t row, const char* name, const char* value) override {
    log_.push_back(kav::Format("entry %u %s=%s", row, name, value));
  }
  void ShowTestName(uint32_t row, const char* name, const char*, const char*) override {
    log_.push_back(kav::Format("name %u %s", row, name));
  }
  int ShowReportHeader(const char* bitmap) override {
    log_.push_back(kav::Format("header %s", bitmap));
    return headerRows_;
  }
  void ShowRowHeader(uint32_t row) override {
    if (throwAtRowHeader_) throw std::runtime_error("exporter failed");
    log_.push_back(kav::Format("rowheader %u", row));
  }

private:
  std::vector<std::string>& log_;
  SubModuleLink& link_;
  int headerRows_;
  bool throwAtRowHeader_;
};

inline constexpr const char* kInitName = "Basic Initializing";
inline constexpr const char* kPowerName = "Power Level";
inline constexpr const char* kEndName = "Test End";

// An application with three fake items and a report of three entries, in a folder of its
// own that is the program directory; the main window port answers UM_GET_PROGRAM_DIR as
// the exporters expect, and message boxes and file dialogs answer from a script.
class AppFixture : public ::testing::Test {
protected:
  void SetUp() override {
    kav::SetLanguage(kav::LangEnglish);
    std::string pattern = (std::filesystem::temp_directory_path() / "kavro-ui-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    app.config->programDir = dir;
    app.document = std::make_unique<CKavroDoc>();
    Register(&init);
    Register(&power);
    Register(&end);
    Add(kInitName, 0, 1);
    Add(kPowerName, -3.5, 1);
    Add(kEndName, 0, 1);
    port.SetHandler(kav::UM_GET_PROGRAM_DIR,
                    [this](kav::WPARAM, kav::LPARAM) { return reinterpret_cast<kav::LRESULT>(dir.c_str()); });
    oldHost = kav::GetDialogHost();
    oldPort = kav::GetMainWindowPort();
    kav::SetDialogHost(&host);
    kav::SetMainWindowPort(&port);
  }
  void TearDown() override {
    kav::SetDialogHost(oldHost);
    kav::SetMainWindowPort(oldPort);
    std::error_code error;
    std::filesystem::remove_all(dir, error);
  }

  void Register(FakeItem* item) {
    char name[81] = {};
    item->GetName(name, 80);
    app.loadedItems.push_back(item);
    app.itemNames.push_back(name);
  }
  void Add(const std::string& ident, double value, int32_t verdict) {
    app.document->idents.push_back(ident);
    app.document->paramBlocks.push_back(Block(4, 0));
    app.document->measBlocks.push_back(MeasBlock(value, verdict));
  }
  // An exporter factory that hands out recording exporters logging into `log`.
  std::function<std::unique_ptr<ExportData>(kav::ui::ExportFormat)> Recorder(bool throwAtRowHeader = false) {
    return [this, throwAtRowHeader](kav::ui::ExportFormat) {
      ++created;
      return std::make_unique<RecordingExporter>(log, *app.link, 2, throwAtRowHeader);
    };
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& shown : host.Log()) {
      if (shown.kind == "message") texts.push_back(shown.text);
    }
    return texts;
  }
  int SaveDialogs() const {
    int n = 0;
    for (const auto& shown : host.Log()) n += shown.kind == "save" ? 1 : 0;
    return n;
  }
  std::string Read(const std::string& path) const {
    std::string text;
    EXPECT_TRUE(kav::ReadFile(path, text)) << path;
    return text;
  }

  std::string dir;
  CKavroApp app;
  FakeItem init{kInitName, FakeItem::Kind::Header, 2};
  FakeItem power{kPowerName, FakeItem::Kind::Results, 2};
  FakeItem end{kEndName, FakeItem::Kind::Results, 1};
  kav::ScriptedDialogHost host;
  kav::HeadlessMessagePort port;
  kav::DialogHost* oldHost = nullptr;
  kav::MessagePort* oldPort = nullptr;
  std::vector<std::string> log;
  int created = 0;
};

}  // namespace exporttest
