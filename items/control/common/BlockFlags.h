// Reading a flag of a stored block: the byte may hold any value a file gave it.
#pragma once
#include <cstdint>
#include <cstring>

namespace kav::control {

// A bool field of a block as the original read it: any byte but 0 is true. Loading the
// field as a bool would be undefined for bytes other than 0 and 1 (a binary sequence or
// report file stores the block byte for byte), so the byte is read as a byte.
inline bool Flag(const bool& field) {
  uint8_t byte = 0;
  std::memcpy(&byte, &field, 1);
  return byte != 0;
}

}  // namespace kav::control
