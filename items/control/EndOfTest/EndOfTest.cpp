// "Test End": takes the run's outcome, asks for the autosave, counts the yield and shows the info dialog.
#include "TestEndItem.h"

namespace {

class myTestItem : public kav::control::TestEndItem {
public:
  myTestItem() : TestEndItem("Test End", sizeof(kav::control::EndOfTestParams)) {}
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, kav::control::EndOfTestParams, kav::control::EndOfTestResult)
