// The per-slot keys of the GSM/GPRS call items' parameter blocks: one key per slot, "<key> 0" to "<key> 7".
#pragma once
#include <cstddef>
#include <cstdint>

#include "kav/ItemKit.h"

// The row of slot `n` of array `member`, stored under "<key> <n>" as `type` (Bool for a flag byte)
// with default `def`.
#define GSM_SLOT_FIELD(S, member, n, key, type, def) KAV_ELEMENT(S, member, n, key " " #n, def).As(type)
// The eight rows of array `member`, slot 0 first, each with the default `defOf(n)`.
#define GSM_SLOT_FIELDS(S, member, key, type, defOf)                                                                   \
  GSM_SLOT_FIELD(S, member, 0, key, type, defOf(0)), GSM_SLOT_FIELD(S, member, 1, key, type, defOf(1)),                \
      GSM_SLOT_FIELD(S, member, 2, key, type, defOf(2)), GSM_SLOT_FIELD(S, member, 3, key, type, defOf(3)),            \
      GSM_SLOT_FIELD(S, member, 4, key, type, defOf(4)), GSM_SLOT_FIELD(S, member, 5, key, type, defOf(5)),            \
      GSM_SLOT_FIELD(S, member, 6, key, type, defOf(6)), GSM_SLOT_FIELD(S, member, 7, key, type, defOf(7))

// The slot keys of the GPRS items (call setup and call change), with their defaults: the main
// timeslot 3 alone in use, levels 0 dB, gamma 3. The enable flags are bytes.
#define GPRS_SLOT_KEYS(S)                                                                                          \
  GSM_SLOT_FIELDS(S, EnableDownlink, "Enable Downlink Slot", ::kav::ParamType::Bool, ::kav::gsmcall::OnlySlot3),   \
      GSM_SLOT_FIELDS(S, EnableUplink, "Enable Uplink Slot", ::kav::ParamType::Bool, ::kav::gsmcall::OnlySlot3),   \
      GSM_SLOT_FIELDS(S, DownlinkLevel, "Downlink Level Slot", ::kav::ParamType::Double, ::kav::gsmcall::NoLevel), \
      GSM_SLOT_FIELDS(S, GammaUplink, "Gamma Uplink Slot", ::kav::ParamType::ULong, ::kav::gsmcall::Gamma3)

namespace kav::gsmcall {

// Slot defaults the items share.
constexpr bool OnlySlot3(int n) { return n == 3; }
constexpr double NoLevel(int) { return 0.0; }
constexpr uint32_t Gamma3(int) { return 3; }

}  // namespace kav::gsmcall
