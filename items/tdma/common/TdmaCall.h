// What the TDMA call items share beyond the release: the phone's serial number in its decimal form, the traffic slot pairs' words and texts, the operator's passed/failed question, and the frame and steps of the items that change the running call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::tdma {

// The ESN the phone reports as hexadecimal text, in the decimal form the reports carry: the manufacturer
// code (first two characters), the digit 0, then the serial number (the rest), both without leading zeros.
// Only '0'-'9' and 'A'-'F' are digits; anything else, lower case too, is skipped without taking a place.
// A text too short to hold a manufacturer code, or of 64 characters or more, gives an empty text.
std::string Hex2Dec(std::string_view text);

// The traffic slot pair of a stored "DTCH Slot Combination" (0 slots 1&4, 1 slots 2&5, 2 slots 3&6): the tester's
// word ("C14") or null, and the report's text ("1&4") or "---", for a combination off the list.
const char* SlotWord(int32_t combination);
const char* SlotText(int32_t combination);

// The operator's verdict in a modal question ("User Input") with the item's picture, question string
// `questionId` of `module`, "Yes" and "No": true only for "Yes"; closing the dialog counts as "No".
// The item's table holds the shared texts of TdmaDialogs.tsv.
bool AskPassed(ModuleHandle module, int questionId);

// The IS-136 network the call is on: 0 the 800 MHz group, 1 the 1900 MHz group, -1 none. 0 is no group chosen yet and
// -1 a group the tester lacks: neither is an IS-136 call, even where the table holds the same.
int Is136Network(const SubModuleLink& link);
inline bool OnIs136Group(const SubModuleLink& link) { return Is136Network(link) >= 0; }

// Step 0 of the items that move the running IS-136 call: off an IS-136 group the item stops with `wrongGroupId`, with
// a stored slot pair off its list (its command would lack the word) with `badSlotId`; true when it stopped.
bool RefuseOffIs136Call(SubModuleLink& link, ModuleHandle module, int32_t slotCombination, int wrongGroupId,
                        int badSlotId);

// A command of the current function group: the format's first conversion takes its address.
template <class... Args>
void Queue(SubModuleLink& link, const char* format, Args... args) {
  link.TesterCommands.push_back(Format(format, link.CurrentSecAddress, args...));
}

// The losses on the connector (0 RF1, else RF2).
void QueueLosses(SubModuleLink& link, int32_t connector, double in, double out);
// The losses on the connector the tester named, then the traffic channel's level (dBm).
void QueueLossesAndLevel(SubModuleLink& link, int32_t connector, double in, double out, double level);

// Whether the tester's read-back already holds the setting: its channel as it answers it ("12.0" is 12), its MAC as
// a whole number, its slot word in any case (none for a pair off the list). An answer without a number ("NAN", an
// empty one) matches no channel or MAC, 0 included, so the setting is sent.
bool ChannelMatches(const std::string& answer, uint32_t channel);
bool MacMatches(const std::string& answer, uint32_t mac);
// A read-back's number cut toward zero, or none for an answer without a number ("NAN", text, an empty one).
std::optional<int> ReadBackInt(const std::string& answer);
bool SlotMatches(const std::string& answer, int32_t combination);

// The frame of the TDMA items that move the running call: their name, the description for the editor and the
// attenuations from the common settings (the connector is what the tester says at every run, never a common
// setting), and their commands.
template <class P, class M>
class CallItem : public FramedItem<P, M, Takes::Attenuations> {
public:
  CallItem(std::span<const Field> paramFields, std::span<const Field> measFields, int nameId, int descriptionId)
      : FramedItem<P, M, Takes::Attenuations>(paramFields, measFields, nameId, descriptionId) {}

protected:
  // A command of the current function group.
  template <class... Args>
  void Queue(const char* format, Args... args) {
    ::kav::tdma::Queue(*this->Link, format, args...);
  }
};

}  // namespace kav::tdma
