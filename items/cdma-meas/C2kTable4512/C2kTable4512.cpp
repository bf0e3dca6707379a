// "CDMA 2000 TX Spurious Init": puts the forward link of a cdma2000 call into the fixed transmitter test conditions (all power-control bits up) for the transmitter measurements after it.
#include <string>

#include "C2kTable4512Blocks.h"
#include "CdmaMeas.h"
#include "ItemStrings.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using c2ktable4512::Table4512Meas;
using c2ktable4512::Table4512Params;
using M = Table4512Meas;
using P = Table4512Params;
namespace meas = kav::cdmameas;

const kav::Field kParamFields[] = {
    KAV_TEXT(P, AuxDeviceName, "AUX Device Name", nullptr).Keep(),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, InsertionLoss, "Insertion Loss", 0).Keep(),
};

const kav::Field kMeasFields[] = {
    KAV_FIELD(M, UePower, "UE Power", 0),
    KAV_FLAG(M, SettingsExecuted, "Settings Executed", 0),
};

constexpr int kCheckStep = 0, kStateStep = 1, kSettingsStep = 2;

class myTestItem : public meas::ItemFrame<P, M, meas::Takes::Nothing> {
public:
  myTestItem() : ItemFrame(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    (void)initset;
    switch (Link->StepNumber) {
      case kCheckStep:
        if (meas::OnCdma2000Call(*Link))
          Link->ItemDone = false;
        else
          kav::StopItemWithMessage(*Link, ModuleHandle, IDS_WRONG_STATE);
        break;
      case kStateStep:
        Link->ItemDone = false;
        meas::QueueTester(*Link, "%i;SIGN:STAT?");
        break;
      case kSettingsStep:
        // The tester takes these with the blank after the address, and the bare address first, as they are.
        meas::QueueTester(*Link, "%i; ");
        meas::QueueTester(*Link, "%i; PROC:BSS:POW:CDMA -104.0");
        meas::QueueTester(*Link, "%i; CONF:BSS:LEV:FPIC -7.0");
        meas::QueueTester(*Link, "%i; CONF:BSS:LEV:FFCH -7.4");
        meas::QueueTester(*Link, "%i; CONF:BSS:LEV:OCNS:ENAB OFF");
        meas::QueueTester(*Link, "%i; CONF:BSS:PCB AUP");
        Link->ItemDone = true;
        break;
      default: break;
    }
    return true;
  }

  // A real run counts nothing: the item measures nothing, its line only says whether the settings went out.
  bool EvaluateResult(void* link, void*, void* measset) override {
    Use(link);
    auto& m = *static_cast<M*>(measset);
    switch (Link->StepNumber) {
      case kCheckStep: m.SettingsExecuted = 0; break;
      case kStateStep:
        if (kav::NewestAnswer(*Link) != "CEST") kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NOT_IN_CALL);
        break;
      case kSettingsStep: m.SettingsExecuted = 1; break;
      default: break;
    }
    return true;
  }

  bool DemoResult(void* link, void*, void* measset) override {
    Use(link);
    if (Link->StepNumber == kStateStep) {
      static_cast<M*>(measset)->SettingsExecuted = 1;
      kav::CountVerdict(*Link, true);
    }
    return true;
  }

  bool DisplayResult(void* link, void*, void* measset, int part) override {
    Use(link);
    if (part != 0) return part == 1;
    Link->ShowTestName(ModuleHandle, IDS_NAME, nullptr, nullptr);
    kav::ShowVerdict(*Link, true, static_cast<const M*>(measset)->SettingsExecuted, " ");
    Link->ShowSingleLine();
    return false;
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, c2ktable4512::Table4512Params, c2ktable4512::Table4512Meas)
