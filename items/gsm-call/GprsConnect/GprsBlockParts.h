// What the GPRS items' parameter blocks have alike: per-slot keys, run state without a default, the description.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/Module.h"

// One key per slot, "<key> 0" to "<key> 7", each with the default `defOf(n)`.
#define GPRS_SLOT_FIELD(S, member, n, key, type, def)                                                            \
  ::kav::Field {                                                                                                 \
    key " " #n, offsetof(S, member) + (n) * sizeof(S::member[0]), type, 0, static_cast<double>(def), nullptr, \
        nullptr, 0.0                                                                                             \
  }
#define GPRS_SLOT_FIELDS(S, member, key, type, defOf)                                                                    \
  GPRS_SLOT_FIELD(S, member, 0, key, type, defOf(0)), GPRS_SLOT_FIELD(S, member, 1, key, type, defOf(1)),                \
      GPRS_SLOT_FIELD(S, member, 2, key, type, defOf(2)), GPRS_SLOT_FIELD(S, member, 3, key, type, defOf(3)),            \
      GPRS_SLOT_FIELD(S, member, 4, key, type, defOf(4)), GPRS_SLOT_FIELD(S, member, 5, key, type, defOf(5)),            \
      GPRS_SLOT_FIELD(S, member, 6, key, type, defOf(6)), GPRS_SLOT_FIELD(S, member, 7, key, type, defOf(7))

// The slot defaults of both items: the main timeslot 3 alone in use, levels 0 dB, gamma 3.
#define GPRS_SLOT_KEYS(S)                                                                                        \
  GPRS_SLOT_FIELDS(S, EnableDownlink, "Enable Downlink Slot", ::kav::ParamType::Bool, ::gprs::OnlySlot3),        \
      GPRS_SLOT_FIELDS(S, EnableUplink, "Enable Uplink Slot", ::kav::ParamType::Bool, ::gprs::OnlySlot3),        \
      GPRS_SLOT_FIELDS(S, DownlinkLevel, "Downlink Level Slot", ::kav::ParamType::Double, ::gprs::NoLevel),      \
      GPRS_SLOT_FIELDS(S, GammaUplink, "Gamma Uplink Slot", ::kav::ParamType::ULong, ::gprs::Gamma3)

namespace gprs {

constexpr bool OnlySlot3(int n) { return n == 3; }
constexpr double NoLevel(int) { return 0.0; }
constexpr uint32_t Gamma3(int) { return 3; }

// A byte range of a block.
struct Bytes {
  size_t offset;
  size_t size;
};

// LoadDefaults of a block with run state: the defaults of the field table, while the listed
// ranges (run state that has no default) keep what the block held.
inline void LoadDefaultsKeeping(std::span<const kav::Field> fields, void* block, std::initializer_list<Bytes> kept) {
  auto* bytes = static_cast<unsigned char*>(block);
  std::vector<unsigned char> saved;
  for (const Bytes& k : kept) saved.insert(saved.end(), bytes + k.offset, bytes + k.offset + k.size);
  kav::LoadFieldDefaults(fields, block);
  size_t at = 0;
  for (const Bytes& k : kept) {
    std::memcpy(bytes + k.offset, saved.data() + at, k.size);
    at += k.size;
  }
}

// The default description: string `id` of the item as a 40-character buffer holds it.
inline std::string DefaultDescription(kav::ModuleHandle module, int id) {
  char text[40] = {};
  kav::LoadString(module, id, text, sizeof text);
  return text;
}

// GetDescription: none while the field holds the default text, else a terminated copy of it
// in `scratch` (a field from a file need not be terminated).
inline const char* DescriptionForEditor(kav::ModuleHandle module, int id, const char (&field)[40],
                                        char (&scratch)[41]) {
  const std::string text = kav::FieldText(field);
  if (text == DefaultDescription(module, id)) return nullptr;
  kav::CopyText(scratch, sizeof scratch, text.c_str());
  return scratch;
}

}  // namespace gprs
