// What the TDMA call items share beyond the release: the phone's serial number in its decimal form.
#pragma once
#include <string>
#include <string_view>

namespace kav::tdma {

// The ESN the phone reports as hexadecimal text, in the decimal form the reports carry: the manufacturer
// code (first two characters), the digit 0, then the serial number (the rest), both without leading zeros.
// Only '0'-'9' and 'A'-'F' are digits; anything else, lower case too, is skipped without taking a place.
// A text too short to hold a manufacturer code, or of 64 characters or more, gives an empty text.
std::string Hex2Dec(std::string_view text);

}  // namespace kav::tdma
