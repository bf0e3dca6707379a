// "Test End": takes the run's outcome, asks for the autosave, counts the yield and shows the info dialog.
#include "TestEndItem.h"

namespace {

using kav::control::EndOfTestParams;

// The shared rows are all "Test End" stores.
constexpr auto kParamFields = kav::control::TestEndParamRows<EndOfTestParams>();

class myTestItem : public kav::control::TestEndItem<EndOfTestParams> {
public:
  myTestItem() : TestEndItem("Test End", kParamFields) {}
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, kav::control::EndOfTestParams, kav::control::EndOfTestResult)
