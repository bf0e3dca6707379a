// "Boxa Close Lid": holds the run until the operator has closed the lid of the shielding box and pressed OK.
#include <cstddef>
#include <cstdint>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"

#include "ItemStrings.h"

namespace {

// The picture has no text of its own.
constexpr int IDB_OPEN_BOX = 1005;

// Neither block is ever written or read.
struct ShieldLidParams {
  uint8_t unused;
};
static_assert(sizeof(ShieldLidParams) == 1);
struct ShieldLidMeas {
  uint8_t unused;
};
static_assert(sizeof(ShieldLidMeas) == 1);

class myTestItem : public kav::FramedItem<ShieldLidParams, ShieldLidMeas> {
public:
  myTestItem() : FramedItem({}, {}, IDS_NAME) {}

  // The step queues nothing, so the sequencer evaluates it at once.
  bool ExecuteTest(void* link, void*) override {
    Use(link);
    if (Link->StepNumber == 0) Link->ItemDone = true;
    return true;
  }

  // The sequencer thread waits here for as long as the prompt is open; OK, Escape and
  // the close box all let the run go on (no command is outstanding, so no time-out applies).
  bool EvaluateResult(void* link, void*, void*) override {
    Use(link);
    if (Link->StepNumber != 0) return true;
    kav::dlg::DialogModel model(ModuleHandle, IDD_CLOSE_LID, IDD_CLOSE_LID);
    model.Picture(IDB_OPEN_BOX, IDB_OPEN_BOX);
    model.Button(kav::IDOK, 0, kav::IDOK).wide = true;
    kav::dlg::RunDialog(model, nullptr, 0);
    return true;
  }
  // The operator is asked in demo mode too.
  bool DemoResult(void* link, void* initset, void* measset) override { return EvaluateResult(link, initset, measset); }

  bool DisplayResult(void* link, void*, void*, int) override {
    Use(link);
    return true;
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, ShieldLidParams, ShieldLidMeas)
