// The stored blocks of "AUX RS232 Binary Command" (parameters 128 bytes, measurements 1 byte).
#pragma once
#include <cstddef>
#include <cstdint>

namespace serialraw {

constexpr int kBytes = 80;  // the most one command sends

struct SerialRawParams {
  char Description[40];
  uint8_t Command[kBytes];
  int32_t CommandLength;  // the bytes of Command sent; out of 0..80 it is held there
  uint8_t ViewInReport;   // flag
  uint8_t reserved[3];
};
static_assert(sizeof(SerialRawParams) == 128);
static_assert(offsetof(SerialRawParams, Command) == 40);
static_assert(offsetof(SerialRawParams, CommandLength) == 120);
static_assert(offsetof(SerialRawParams, ViewInReport) == 124);

struct SerialRawMeas {
  uint8_t unused;
};
static_assert(sizeof(SerialRawMeas) == 1);

}  // namespace serialraw
