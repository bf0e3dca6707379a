// "Loop Start": marks where a repeated stretch of the sequence begins; the loop end item jumps back to it.
#include <cstdint>

#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"

#include "ItemStrings.h"

namespace {

// One byte each, always 0: the files still store a block per occurrence.
struct LoopBeginBlock {
  uint8_t Unused;
};
static_assert(sizeof(LoopBeginBlock) == 1);

class myTestItem : public kav::FramedItem<LoopBeginBlock, LoopBeginBlock> {
public:
  myTestItem() : FramedItem({}, {}, IDS_NAME) {}
  // No command: the item ends after its first step, as the sequencer left ItemDone set.
  bool ExecuteTest(void* link, void*) override {
    Use(link);
    return true;
  }
  bool EvaluateResult(void* link, void*, void*) override {
    Use(link);
    return true;
  }
  bool DemoResult(void* link, void*, void*) override {
    Use(link);
    return true;
  }
  bool DisplayResult(void* link, void*, void*, int) override {
    Use(link);
    return true;
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, LoopBeginBlock, LoopBeginBlock)
