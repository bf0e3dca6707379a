// What the cdma2000 measurement items share: the item frame, the call check, the call's setting steps with their skips, the band-class readers, the carrier frequency and number answers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <span>
#include <string_view>
#include <utility>

#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::cdmameas {

// ---------------------------------------------------------------- the item frame

using kav::Takes;

// The frame every cdma2000 measurement item shares: its name and default description are strings `nameId` and
// `descriptionId` of its library, and of the common settings it takes what `takes` says.
template <class Params, class Meas, Takes takes>
class ItemFrame : public FramedItem<Params, Meas, takes> {
public:
  using FramedItem<Params, Meas, takes>::FramedItem;

protected:
  std::string Text(int id) const { return LoadString(this->ModuleHandle, id); }
};

// ---------------------------------------------------------------- the call

// Whether the current function group is one of the four cdma2000 signalling groups the tester has.
// A group the tester lacks stands as -1 in the table, so -1 (and 0, no call yet) is never a call.
bool OnCdma2000Call(const SubModuleLink& link);

// A tester command with the "%i;" prefix of the current function group and the command's own values.
template <class... Args>
void QueueTester(SubModuleLink& link, const char* format, Args... args) {
  link.TesterCommands.push_back(kav::Format(format, link.CurrentSecAddress, args...));
}

// The values of the call the items check and set before they measure.
struct CallValues {
  uint32_t rfChannel;
  uint32_t fch;
  uint32_t frameOffset;
  uint32_t pnOffset;
};

// The call's check-and-set rows, numbered as the receiver tests number their steps: 2 the signalling
// state, 3/4 the RF channel, 5/6 the FCH, 7/8 and 11/12 the FCH frame offset, 9/10 the PN offset.
// Rows outside 2 to 12 queue nothing and return false.
bool QueueCallRow(SubModuleLink& link, int row, const CallValues& v);
// The evaluation of a row: 1 the input connector (0 only for exactly "RF1"), 2 the call state (anything
// but "CEST" stops the item with string `notInCallId`), and the queries that skip their set row when
// the tester already holds the value.
void EvaluateCallRow(SubModuleLink& link, ModuleHandle module, int row, const CallValues& v, int notInCallId,
                     int32_t& connector);

// ---------------------------------------------------------------- band classes

// The band class of the tester's network standard word, compared exactly; a word not in the list is 0.
int BandClassExact(std::string_view word);
// The same list compared without regard to case; a word not in the list leaves `bandClass` as it is.
void ReadBandClass(std::string_view word, int32_t& bandClass);

// The carrier frequency in MHz of RF channel `channel` in band class `bandClass`. Channels in the gaps
// of band classes 2 and 5 lie below the formula's base channel: the difference is taken signed, so the
// carrier lies below the band instead of wrapping to an absurd frequency. False outside band classes 0-10.
bool CarrierFrequency(int bandClass, uint32_t channel, double& mhz);

// ---------------------------------------------------------------- answers

using kav::PartHoldsNumber;

}  // namespace kav::cdmameas
