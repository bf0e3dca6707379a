// "AUX GPIB1 Direct Command": sends the operator's command lines, one per step, to a named auxiliary GPIB device.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

namespace {

constexpr int IDS_DEFAULT_DESCRIPTION = 1;
constexpr int IDS_DEFAULT_COMMAND = 2;
constexpr int IDS_NAME = 22;
constexpr int IDS_CAPTION = 9001;
constexpr int IDS_GROUP_COMMAND = 9101;
constexpr int IDS_GROUP_DESCRIPTION = 9102;
constexpr int IDS_DEVICE_NAME = 9103;
constexpr int IDD_DIRECT_COMMAND = 9001;
constexpr int IDB_TESTER = 9002;
constexpr int IDC_COMMAND = 7010;
constexpr int IDC_DEVICE_NAME = 7014;
constexpr int IDC_DESCRIPTION = 9019;
constexpr int IDC_VIEW_IN_REPORT = 28000;

constexpr size_t kMaxLines = 5;

struct GpibAuxParams {
  char Description[40];
  char CommandText[2048];
  bool ViewInReport;
  char AuxDeviceName[40];
};
static_assert(sizeof(GpibAuxParams) == 2129);
static_assert(offsetof(GpibAuxParams, CommandText) == 40);
static_assert(offsetof(GpibAuxParams, ViewInReport) == 2088);
static_assert(offsetof(GpibAuxParams, AuxDeviceName) == 2089);

struct GpibAuxMeas {
  uint8_t unused;
};
static_assert(sizeof(GpibAuxMeas) == 1);

// The defaults of the description and the command come from the string table (LoadDefaults).
const kav::Field kParamFields[] = {
    KAV_TEXT(GpibAuxParams, Description, "Description", nullptr),
    KAV_TEXT(GpibAuxParams, CommandText, "Command", nullptr),
    KAV_FIELD(GpibAuxParams, ViewInReport, "View In Report", 0),
    KAV_TEXT(GpibAuxParams, AuxDeviceName, "AUX Device Name", nullptr),
};

// The command lines: cut at every line feed, carriage returns removed, empty lines dropped.
std::vector<std::string> CommandLines(const GpibAuxParams& params) {
  const std::string text = kav::FieldText(params.CommandText, sizeof params.CommandText);
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else if (text[i] != '\r') {
      line += text[i];
    }
  }
  return lines;
}

class myTestItem : public kav::TableItem<GpibAuxParams, GpibAuxMeas> {
public:
  myTestItem() : TableItem(kParamFields, {}) {}
  void GetName(char* buffer, int length) override { kav::CopyItemName(ModuleHandle, IDS_NAME, buffer, length); }

  // "View In Report" keeps what the block holds.
  void LoadDefaults(void* initset) override {
    auto* params = static_cast<GpibAuxParams*>(initset);
    kav::CopyToField(params->Description, kav::DefaultDescription(ModuleHandle, IDS_DEFAULT_DESCRIPTION));
    kav::CopyToField(params->CommandText, kav::LoadString(ModuleHandle, IDS_DEFAULT_COMMAND));
    kav::CopyToField(params->AuxDeviceName, "AUX1");
  }

  const char* GetDescription(void* initset) override {
    auto* params = static_cast<GpibAuxParams*>(initset);
    return kav::DescriptionForEditor(ModuleHandle, IDS_DEFAULT_DESCRIPTION, params->Description, descriptionCopy_);
  }

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_DIRECT_COMMAND, IDS_CAPTION);
    model.Picture(IDB_TESTER, IDB_TESTER);
    model.Group(IDS_GROUP_COMMAND, IDS_GROUP_COMMAND);
    model.Text(IDC_COMMAND, offsetof(GpibAuxParams, CommandText), sizeof(GpibAuxParams::CommandText)).multiline = true;
    model.Label(IDS_DEVICE_NAME, IDS_DEVICE_NAME);
    model.Text(IDC_DEVICE_NAME, offsetof(GpibAuxParams, AuxDeviceName), sizeof(GpibAuxParams::AuxDeviceName));
    model.Group(IDS_GROUP_DESCRIPTION, IDS_GROUP_DESCRIPTION);
    model.Text(IDC_DESCRIPTION, offsetof(GpibAuxParams, Description), sizeof(GpibAuxParams::Description));
    model.Check(IDC_VIEW_IN_REPORT, IDC_VIEW_IN_REPORT, offsetof(GpibAuxParams, ViewInReport));
    model.OkCancel();
    kav::dlg::RunDialog(model, initset, sizeof(GpibAuxParams));
  }

  // One line per step, at most five; the lines are rebuilt from the block every step.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto* params = static_cast<GpibAuxParams*>(initset);
    const std::vector<std::string> lines = CommandLines(*params);
    // The sequencer empties the device name after every step.
    Link->Aux1DeviceName = kav::FieldText(params->AuxDeviceName, sizeof params->AuxDeviceName);
    const int step = Link->StepNumber;
    if (step < 0) return true;
    const size_t k = static_cast<size_t>(step);
    if (k < kMaxLines && k < lines.size()) Link->Aux1Commands.push_back(lines[k]);
    Link->ItemDone = !(k + 1 < kMaxLines && k + 1 < lines.size());
    return true;
  }

  // Answers stay in Aux1Answers unread.
  bool EvaluateResult(void* link, void*, void*) override {
    Use(link);
    return true;
  }
  bool DemoResult(void* link, void* initset, void* measset) override { return EvaluateResult(link, initset, measset); }

  bool DisplayResult(void* link, void* initset, void*, int part) override {
    Use(link);
    const auto* params = static_cast<const GpibAuxParams*>(initset);
    if (part == 0)
      kav::ShowDescriptionPart(*Link, ModuleHandle, IDS_DEFAULT_DESCRIPTION, kav::Flag(params->ViewInReport),
                               params->Description, sizeof params->Description);
    return true;
  }


private:
  char descriptionCopy_[41] = {};  // GetDescription's text when the field lacks its terminator
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, GpibAuxParams, GpibAuxMeas)
