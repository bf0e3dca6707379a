// What the TDMA call items share beyond the release: the phone's serial number in its decimal form, the traffic slot pairs' words and texts, and the operator's passed/failed question.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "kav/Module.h"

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

}  // namespace kav::tdma
