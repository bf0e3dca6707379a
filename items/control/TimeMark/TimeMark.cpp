// "Get Time Stamp": reports the time since the run start and since the previous time stamp of the same run.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ControlTicks.h"
#include "ItemStrings.h"
#include "TimeMarkBlocks.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ResultLines.h"
#include "kav/Tick.h"

namespace {

using kav::FieldText;
using timemark::kSinceLastStamp;
using timemark::kSinceStart;
using timemark::TimeMarkParams;
using timemark::TimeMarkResult;

// The edit control of the remark has no text of its own; the ids with texts come from the string table.
constexpr int IDC_REMARK = 7017;
constexpr int IDC_PICTURE = 9002;
constexpr int IDB_TESTER = 9001;

const kav::Field kParamFields[] = {
    KAV_TEXT(TimeMarkParams, Remark, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(TimeMarkParams, SelectedItems, "Selected Items", kSinceStart),
};
const kav::Field kMeasFields[] = {
    KAV_FIELD(TimeMarkResult, ElapsedTime, "Elapsed Time", 0),
    KAV_FIELD(TimeMarkResult, BlockTime, "Block Time", 0),
    KAV_FLAG(TimeMarkResult, BlockTimeAvailable, "Block Time Available", 0),
    KAV_FIELD(TimeMarkResult, StampExecuted, "Stamp Exectued", 0),
};

class myTestItem : public kav::FramedItem<TimeMarkParams, TimeMarkResult> {
public:
  myTestItem() : FramedItem(kParamFields, kMeasFields, IDS_NAME) {}

  // The description the editor shows is the remark, not a Description field.
  const char* GetDescription(void* initset) override {
    // A remark without terminator (a damaged file) is handed on cut to its field.
    const auto* params = static_cast<const TimeMarkParams*>(initset);
    return kav::DescriptionForEditor(ModuleHandle, IDS_DEFAULT_DESCRIPTION, params->Remark, description_);
  }

  void ConfigureTest(void* initset) override {
    TimeMarkParams working;
    std::memcpy(&working, initset, sizeof working);
    kav::dlg::DialogModel model(ModuleHandle, IDD_REMARKS, IDD_REMARKS);
    model.Picture(IDC_PICTURE, IDB_TESTER);
    model.Group(0, IDS_GROUP_DESCRIPTION);
    model.Text(IDC_REMARK, KAV_BIND(TimeMarkParams, Remark));
    model.Bit(IDC_SINCE_START, IDC_SINCE_START, KAV_BIND(TimeMarkParams, SelectedItems), kSinceStart);
    model.Bit(IDC_SINCE_LAST, IDC_SINCE_LAST, KAV_BIND(TimeMarkParams, SelectedItems), kSinceLastStamp);
    model.OkCancel();
    if (kav::dlg::RunDialog(model, &working, sizeof working) != kav::IDOK) return;
    // The two boxes alone make the mask; any other bit goes.
    working.SelectedItems &= kSinceStart | kSinceLastStamp;
    std::memcpy(initset, &working, sizeof working);
  }

  bool ExecuteTest(void* link, void*) override {
    Use(link);
    Link->ItemDone = true;  // one step without commands, evaluated at once
    return true;
  }

  bool EvaluateResult(void* link, void*, void* measset) override {
    Use(link);
    if (Link->StepNumber != 0) return true;
    auto* result = static_cast<TimeMarkResult*>(measset);
    const uint32_t start = Link->SequenceStartTick;
    const uint32_t now = kav::GetTickCount();
    result->ElapsedTime = kav::control::TickSpan(start, now);
    if (LastStampRunStart == start) {
      // An earlier stamp of this run, taken after its start and before now; measured
      // from the run start, so a wrap of the tick count in between changes nothing.
      if (kav::control::TickStrictlyBetween(start, LastStampTick, now)) {
        result->BlockTime = kav::control::TickSpan(LastStampTick, now);
        result->BlockTimeAvailable = 1;
      }
    } else {
      LastStampRunStart = start;  // the first stamp of this run: no block time
    }
    LastStampTick = now;
    result->StampExecuted = 1;
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override { return EvaluateResult(link, initset, measset); }

  bool DisplayResult(void* link, void* initset, void* measset, int) override {
    Use(link);
    const auto* params = static_cast<const TimeMarkParams*>(initset);
    const auto* result = static_cast<const TimeMarkResult*>(measset);
    Link->Canvas.CurrentLine += 1;
    if (!kav::IsDefaultDescription(ModuleHandle, IDS_DEFAULT_DESCRIPTION, params->Remark, sizeof params->Remark))
      Link->ShowTestSetHeader(FieldText(params->Remark, sizeof params->Remark).c_str(), false);
    const uint32_t selected = params->SelectedItems;
    // A stamp asking only for the block time shows the time since the start while it has none.
    const bool sinceStart = (selected & kSinceStart) ||
                            ((selected & kSinceLastStamp) && result->BlockTimeAvailable == 0 && result->StampExecuted == 1);
    const bool sinceLast =
        (selected & kSinceLastStamp) && (result->BlockTimeAvailable != 0 || result->StampExecuted == 0);
    if (sinceStart) ShowTime(IDS_SINCE_START, result->ElapsedTime, result->StampExecuted);
    if (sinceLast) ShowTime(IDS_LAST_BLOCK, result->BlockTime, result->StampExecuted);
    Link->Canvas.CurrentLine += 1;
    Link->ShowSingleLine();
    return true;
  }

  // The last stamp taken by any occurrence: the run it belonged to (by its start tick)
  // and its tick. One object serves every occurrence, so all of them share these.
  uint32_t LastStampRunStart = 0;
  uint32_t LastStampTick = 0;

private:
  void ShowTime(int nameId, uint32_t milliseconds, uint8_t state) {
    Link->ShowTestName(ModuleHandle, nameId, nullptr, nullptr);
    // No limits, no verdict; the state says whether the stamp was taken.
    kav::ShowWhole(*Link, static_cast<int32_t>(milliseconds), "ms", kav::kNoVerdict, state);
  }

  // GetDescription's copy of a remark without terminator. A plain buffer: the program
  // frees the object without running its destructor.
  char description_[sizeof(TimeMarkParams::Remark) + 1] = {};
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, TimeMarkParams, TimeMarkResult)
