// The shared opening steps of the WCDMA measurement items and their evaluation.
#include "WcdmaMeasSteps.h"

#include <optional>
#include <utility>

#include "WcdmaMeasDialog.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"

namespace kav::wmeas {

// Splits each opening step into two halves: one queues the tester commands, the other reads the
// newest answer into the caller's connector and band flag. The flag learned at step 3 goes back in
// at step 4, so the steps depend on running in order. The address is filled in last, which is why
// a command that first takes a value writes %%i: band index 2 gives "%i;CONF:NETW:OBAN OB3", then
// "7;CONF:NETW:OBAN OB3" at address 7.
void Queue(SubModuleLink& link, const std::string& command) {
  link.TesterCommands.push_back(kav::Format(command.c_str(), link.CurrentSecAddress));
}

bool QueueOpeningStep(SubModuleLink& link, ModuleHandle module, int step, const Opening& o, bool bandAlreadySet) {
  switch (step) {
    case 0: {
      // An address table without the group holds -1, which no current address may match.
      const int32_t own = link.SecAddressTable[SecAddrWCDMASig];
      if (own == -1 || link.CurrentSecAddress != own) kav::StopItemWithMessage(link, module, o.wrongGroupText);
      return true;
    }
    case 1:
      Queue(link, "%i;INP:STAT?");
      return true;
    case 2:
      Queue(link, o.stateQuery);
      return true;
    case 3:
      Queue(link, "%i;CONF:NETW:OBAN?");
      return true;
    case 4:
      // An index outside the band list sends no band command, yet the channel query below still
      // goes out.
      if (!bandAlreadySet && o.band >= 0 && o.band < kBandCount)
        Queue(link, kav::Format("%%i;CONF:NETW:OBAN OB%i", o.band + 1));
      Queue(link, "%i;CONF:BSS:CHAN?");
      return true;
    case 5:
      Queue(link, kav::Format("%%i;CONF:BSS:CHAN %i CH", static_cast<int>(o.downlinkChannel)));
      return true;
    default:
      return false;
  }
}

bool EvaluateOpeningStep(SubModuleLink& link, ModuleHandle module, int step, const Opening& o, int32_t& connector,
                         bool& bandAlreadySet) {
  switch (step) {
    case 1:
      connector = kav::NewestAnswer(link) == "RF1" ? 0 : 1;
      return true;
    case 2:
      if (kav::NewestAnswer(link) != o.stateWord) kav::StopItemWithMessage(link, module, o.noCallText);
      return true;
    case 3:
      // Written on either outcome, so an old true from the caller cannot survive; an index outside
      // the list gives false.
      bandAlreadySet = o.band >= 0 && o.band < kBandCount && kav::NewestAnswer(link) == kav::Format("OB%i", o.band + 1);
      return true;
    case 4: {
      kav::SplitNewestAnswer(link);
      // The set is skipped only for a channel the tester gave: "NAN" or a text is no channel 0.
      const std::optional<double> channel = kav::ReadPart(link.AnswerParts, 0);
      // The fraction is cut before comparing, so an answer of 10562.9 counts as channel 10562.
      if (channel && kav::TruncatedUInt32(*channel) == o.downlinkChannel) link.StepNumber += 1;
      return true;
    }
    default:
      return false;
  }
}

bool HasParts(SubModuleLink& link, ModuleHandle module, size_t needed, int shortText) {
  if (kav::SplitNewestAnswer(link) >= needed) return true;
  kav::StopItemWithMessage(link, module, shortText);
  return false;
}

void CheckUL_Limits(double& lower, double& upper) {
  // The strict comparison leaves equal limits, or a pair holding a NaN, as they are.
  if (lower > upper) std::swap(lower, upper);
}

}  // namespace kav::wmeas
