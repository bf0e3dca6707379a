// "Loop End": asks the sequencer to jump back to the nearest "Loop Start", a configured number of times or forever.
#include <cstddef>
#include <cstdint>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"

#include "ItemStrings.h"
#include "LoopFinishBlocks.h"

namespace {

using loopfinish::LoopFinishCounter;
using loopfinish::LoopFinishParams;

// The count's edit control has no text of its own.
constexpr int IDC_COUNT = 7010;
constexpr int IDC_PICTURE = 9002;
constexpr int IDB_TESTER = 9001;

// "Forever Flag" reads as false when missing, although a new item loops forever.
const kav::Field kParamFields[] = {
    KAV_FLAG(LoopFinishParams, ForeverFlag, "Forever Flag", true),
    KAV_FIELD(LoopFinishParams, Count, "Count", 2),
};
const kav::Field kMeasFields[] = {
    KAV_FLAG(LoopFinishCounter, CounterValid, "Counter Valid Flag", 0),
    KAV_FIELD(LoopFinishCounter, Counter, "Counter", 0),
};

class myTestItem : public kav::FramedItem<LoopFinishParams, LoopFinishCounter> {
public:
  myTestItem() : FramedItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_LOOP, IDD_LOOP);
    model.Picture(IDC_PICTURE, IDB_TESTER);
    model.Group(0, IDS_LOOP_COUNT);
    // The count only matters while the loop does not run forever.
    model.UInt(IDC_COUNT, KAV_BIND(LoopFinishParams, Count)).enabled = [](const kav::dlg::DialogSession& s) {
      return !s.GetCheck(IDC_FOREVER);
    };
    model.Check(IDC_FOREVER, IDC_FOREVER, KAV_BIND(LoopFinishParams, ForeverFlag));
    model.OkCancel();
    kav::dlg::RunDialog(model, initset, sizeof(LoopFinishParams));
  }

  bool ExecuteTest(void* link, void*) override {
    Use(link);
    if (Link->StepNumber == 0) {
      Link->JumpTarget = kav::LoadString(ModuleHandle, IDS_JUMP_TARGET);
      Link->ItemDone = true;
    }
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    if (Link->StepNumber != 0) return true;
    auto* params = static_cast<LoopFinishParams*>(initset);
    auto* counter = static_cast<LoopFinishCounter*>(measset);
    if (params->ForeverFlag != 0) {
      Link->StepResult = StepJumpBack;
      return true;
    }
    if (counter->CounterValid == 0) {
      counter->Counter = params->Count;
      counter->CounterValid = 1;
    }
    --counter->Counter;  // unsigned: a count of 0 wraps and loops practically forever
    if (counter->Counter != 0) Link->StepResult = StepJumpBack;
    return true;
  }

  // Loops run the same way in demo mode.
  bool DemoResult(void* link, void* initset, void* measset) override { return EvaluateResult(link, initset, measset); }

  bool DisplayResult(void* link, void*, void*, int) override {
    Use(link);
    return true;
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, LoopFinishParams, LoopFinishCounter)
