// The stored blocks of "CDMA 2000 TX Spurious Init": parameters of 88 bytes and a measurement block of 16 that says whether the settings went out.
#pragma once
#include <cstddef>
#include <cstdint>

namespace c2ktable4512 {

struct Table4512Params {
  char AuxDeviceName[40];  // stored only
  char Description[40];
  double InsertionLoss;  // stored only
};
static_assert(sizeof(Table4512Params) == 88);
static_assert(offsetof(Table4512Params, Description) == 40);
static_assert(offsetof(Table4512Params, InsertionLoss) == 80);

struct Table4512Meas {
  double UePower;             // stored only; never measured
  uint8_t SettingsExecuted;   // flag: the forward-link settings were sent
  uint8_t reserved[7];
};
static_assert(sizeof(Table4512Meas) == 16);
static_assert(offsetof(Table4512Meas, SettingsExecuted) == 8);

}  // namespace c2ktable4512
