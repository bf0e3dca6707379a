// "Print Report Parts": sets the report view's item filter and prints the report in the middle of a run.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/Messages.h"

#include "ItemStrings.h"
#include "ReportPrintBlocks.h"

namespace {

using reportprint::ReportPrintMeas;
using reportprint::ReportPrintParams;

// Dialog controls without a text of their own.
constexpr int IDC_PICTURE = 9002;
constexpr int IDB_TESTER = 9002;
constexpr int IDC_STATIC = -1;
constexpr int IDC_FILTER = 1250;

const kav::Field kParamFields[] = {
    KAV_TEXT(ReportPrintParams, FilterText, "View Filter", nullptr),
    KAV_FLAG(ReportPrintParams, AlwaysShowBasicInit, "Always Show Basic Initializing", false),
    KAV_FLAG(ReportPrintParams, AlwaysShowEndItems, "Always Show Test End", false),
    KAV_FLAG(ReportPrintParams, OverwriteViewFilter, "Overwrite View Filter", false),
    KAV_FLAG(ReportPrintParams, StartPrinting, "Start Priniting", false),
};

class myTestItem : public kav::FramedItem<ReportPrintParams, ReportPrintMeas> {
public:
  myTestItem() : FramedItem(kParamFields, {}, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    using P = ReportPrintParams;
    kav::dlg::DialogModel model(ModuleHandle, IDD_VIEW_FILTER, IDD_VIEW_FILTER);
    model.Picture(IDC_PICTURE, IDB_TESTER);
    model.Group(IDC_STATIC, IDS_FILTER_TEXT);
    model.Text(IDC_FILTER, KAV_BIND(P, FilterText));
    // The frame holds the filter alone; the switches stand below it.
    model.GroupEnd();
    model.Check(IDC_SHOW_BASIC_INIT, IDC_SHOW_BASIC_INIT, KAV_BIND(P, AlwaysShowBasicInit));
    model.Check(IDC_SHOW_TEST_END, IDC_SHOW_TEST_END, KAV_BIND(P, AlwaysShowEndItems));
    model.Check(IDC_OVERWRITE, IDC_OVERWRITE, KAV_BIND(P, OverwriteViewFilter));
    model.Check(IDC_PRINT, IDC_PRINT, KAV_BIND(P, StartPrinting));
    model.OkCancel();
    kav::dlg::RunDialog(model, initset, sizeof(P));
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    if (Link->StepNumber != 0) return true;
    const auto* p = static_cast<const ReportPrintParams*>(initset);
    if (p->OverwriteViewFilter != 0) {
      // The view draws with ViewFilter on the user-interface thread: the main window
      // takes the new filter over on that thread and redraws, instead of this thread
      // writing it under the painter's hands.
      ViewFilterRequest request{};
      kav::CopyText(request.ViewFilter, sizeof request.ViewFilter,
                    kav::FieldText(p->FilterText).c_str());
      request.ViewModeMask = ViewShowInit | ViewShowTestEnd;
      request.ViewModeBits =
          (p->AlwaysShowBasicInit != 0 ? ViewShowInit : 0) | (p->AlwaysShowEndItems != 0 ? ViewShowTestEnd : 0);
      kav::SendToMainWindow(kav::UM_REFRESH_MAIN_WINDOW, reinterpret_cast<kav::WPARAM>(&request), 0);
    }
    // The send returns once the report was printed, with the filter the view has by then.
    if (p->StartPrinting != 0) kav::SendToMainWindow(kav::UM_PRINT_REPORT, 0, 0);
    Link->ItemDone = true;
    return true;
  }

  bool EvaluateResult(void* link, void*, void*) override {
    Use(link);
    return true;
  }
  bool DemoResult(void* link, void* initset, void* measset) override { return EvaluateResult(link, initset, measset); }

  bool DisplayResult(void* link, void*, void*, int) override {
    Use(link);
    return true;
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, ReportPrintParams, ReportPrintMeas)
