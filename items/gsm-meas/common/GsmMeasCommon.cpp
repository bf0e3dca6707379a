// The band table, the step-0 check and the answer helpers of the GSM measurement items.
#include "GsmMeasCommon.h"

#include "GsmMeas.ids.h"
#include "kav/ItemSteps.h"

namespace kav::gsmmeas {

namespace {

constexpr GsmBand kBands[] = {
    {0, "'GSM400MsDualBand'", BandClass::Low, 5},   {1, "'GSM850MsDualBand'", BandClass::Low, 5},
    {2, "'GSM900MsDualBand'", BandClass::Low, 5},   {3, "'GSM1800MsDualBand'", BandClass::High, 0},
    {4, "'GSM1900MsDualBand'", BandClass::High, 0},
};
static_assert(std::size(kBands) == 5);

}  // namespace

const GsmBand* BandOf(int32_t network) {
  if (network < 0 || network >= static_cast<int32_t>(std::size(kBands))) return nullptr;
  return &kBands[network];
}

bool AcceptRun(SubModuleLink& link, ModuleHandle module) {
  return InGsmSignallingGroup(link, module, IDS_WRONG_STATE);
}

bool AcceptRun(SubModuleLink& link, ModuleHandle module, int32_t network) {
  if (!AcceptRun(link, module)) return false;
  if (BandOf(network) != nullptr) return true;
  StopItemWithMessage(link, module, IDS_WRONG_STATE);
  return false;
}

bool InCallState(std::string_view answer) { return answer == "CEST" || answer == "CED"; }

int32_t ConnectorOf(std::string_view answer) { return answer == "RF1" ? 0 : 1; }

bool EnoughParts(SubModuleLink& link, ModuleHandle module, size_t needed) {
  if (SplitNewestAnswer(link) >= needed) return true;
  StopItemWithMessage(link, module, IDS_TOO_FEW_VALUES);
  return false;
}

}  // namespace kav::gsmmeas
