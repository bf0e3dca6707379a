// The stored blocks of "AUX GPIB1 Direct Command" (parameters 2129 bytes, no results).
#pragma once
#include <cstddef>
#include <cstdint>

namespace gpibauxcmd {

struct GpibAuxParams {
  char Description[40];
  char CommandText[2048];  // command lines, one per step
  uint8_t ViewInReport;    // flag
  char AuxDeviceName[40];
};
static_assert(sizeof(GpibAuxParams) == 2129);
static_assert(offsetof(GpibAuxParams, CommandText) == 40);
static_assert(offsetof(GpibAuxParams, ViewInReport) == 2088);
static_assert(offsetof(GpibAuxParams, AuxDeviceName) == 2089);

struct GpibAuxMeas {
  uint8_t unused;
};
static_assert(sizeof(GpibAuxMeas) == 1);

}  // namespace gpibauxcmd
