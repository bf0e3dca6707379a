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
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

#include "GpibAuxCmdBlocks.h"
#include "ItemStrings.h"

namespace {

using gpibauxcmd::GpibAuxMeas;
using gpibauxcmd::GpibAuxParams;

// Controls without a text of their own; the picture is no string of the table.
constexpr int IDB_TESTER = 9002;
constexpr int IDC_COMMAND = 7010;
constexpr int IDC_DEVICE_NAME = 7014;
constexpr int IDC_DESCRIPTION = 9019;

constexpr size_t kMaxLines = 5;

// "View In Report" keeps what the block holds when defaults are loaded.
const kav::Field kParamFields[] = {
    KAV_TEXT(GpibAuxParams, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_TEXT(GpibAuxParams, CommandText, "Command", nullptr).DefaultText(IDS_DEFAULT_COMMAND),
    KAV_FLAG(GpibAuxParams, ViewInReport, "View In Report", 0).Keep(),
    KAV_TEXT(GpibAuxParams, AuxDeviceName, "AUX Device Name", "AUX1"),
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

class myTestItem : public kav::FramedItem<GpibAuxParams, GpibAuxMeas> {
public:
  myTestItem() : FramedItem(kParamFields, {}, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_DIRECT_COMMAND, IDD_DIRECT_COMMAND);
    model.Picture(IDB_TESTER, IDB_TESTER);
    model.Group(IDS_GROUP_COMMAND, IDS_GROUP_COMMAND);
    model.Text(IDC_COMMAND, KAV_BIND(GpibAuxParams, CommandText)).multiline = true;
    // Each frame holds its one edit: the device name and the report switch stand below them.
    model.GroupEnd();
    model.Label(IDS_DEVICE_NAME, IDS_DEVICE_NAME);
    model.Text(IDC_DEVICE_NAME, KAV_BIND(GpibAuxParams, AuxDeviceName));
    model.Group(IDS_GROUP_DESCRIPTION, IDS_GROUP_DESCRIPTION);
    model.Text(IDC_DESCRIPTION, KAV_BIND(GpibAuxParams, Description));
    model.GroupEnd();
    model.Check(IDC_VIEW_IN_REPORT, IDC_VIEW_IN_REPORT, KAV_BIND(GpibAuxParams, ViewInReport));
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
      kav::ShowDescriptionPart(*Link, ModuleHandle, IDS_DEFAULT_DESCRIPTION, params->ViewInReport != 0,
                               params->Description, sizeof params->Description);
    return true;
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, GpibAuxParams, GpibAuxMeas)
