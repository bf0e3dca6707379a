// The item kit: field tables that give LoadDefaults/SaveParameter/LoadParameter from one list, and the library frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <span>
#include <type_traits>
#include "kav/Export.h"
#include "kav/SubModuleLink.h"
#include "kav/TestItems.h"

namespace kav {

enum class ParamType { Char, Bool, UInt8, UInt16, Int32, UInt32, Long, ULong, Float, Double, Text };

// One stored field of a block: its key, where it lies, its type, and what
// LoadDefaults puts there. Fields are listed in the order the files store them.
struct Field {
  const char* key;
  size_t offset;
  ParamType type;
  int count;                // 0 for a scalar; element count of an array; byte size of a Text
  double def;               // LoadDefaults value (numbers, bools)
  const char* defText;      // LoadDefaults value of a Text (null: empty)
  bool (*when)(const void* block);  // written and read only when this says so (null: always)
  double readDef;           // what ReadParam takes for a missing key when defaults apply
};

template <class T>
constexpr ParamType ParamTypeOf() {
  using E = std::remove_cv_t<std::remove_all_extents_t<T>>;
  if constexpr (std::is_same_v<E, char>) return std::is_array_v<T> ? ParamType::Text : ParamType::Char;
  else if constexpr (std::is_same_v<E, bool>) return ParamType::Bool;
  else if constexpr (std::is_same_v<E, uint8_t>) return ParamType::UInt8;
  else if constexpr (std::is_same_v<E, uint16_t>) return ParamType::UInt16;
  else if constexpr (std::is_same_v<E, int32_t>) return ParamType::Int32;
  else if constexpr (std::is_same_v<E, uint32_t>) return ParamType::UInt32;
  else if constexpr (std::is_same_v<E, float>) return ParamType::Float;
  else if constexpr (std::is_same_v<E, double>) return ParamType::Double;
  else static_assert(sizeof(E) == 0, "stored fields use fixed-width types");
}

template <class T>
constexpr int ParamCountOf() {
  if constexpr (std::is_array_v<T>) {
    if constexpr (std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>) return sizeof(T);
    else return static_cast<int>(std::extent_v<T>);
  } else {
    return 0;
  }
}

// Stored as "%li"/"%lu" in the files: a 32-bit field written with the long forms.
struct AsLong {};
struct AsULong {};

#define KAV_FIELD(S, member, key, def) \
  ::kav::Field { key, offsetof(S, member), ::kav::ParamTypeOf<decltype(S::member)>(), ::kav::ParamCountOf<decltype(S::member)>(), static_cast<double>(def), nullptr, nullptr, 0.0 }
#define KAV_FIELD_IF(S, member, key, def, when) \
  ::kav::Field { key, offsetof(S, member), ::kav::ParamTypeOf<decltype(S::member)>(), ::kav::ParamCountOf<decltype(S::member)>(), static_cast<double>(def), nullptr, when, 0.0 }
#define KAV_FIELD_READDEF(S, member, key, def, readDef) \
  ::kav::Field { key, offsetof(S, member), ::kav::ParamTypeOf<decltype(S::member)>(), ::kav::ParamCountOf<decltype(S::member)>(), static_cast<double>(def), nullptr, nullptr, static_cast<double>(readDef) }
#define KAV_TEXT(S, member, key, defText) \
  ::kav::Field { key, offsetof(S, member), ::kav::ParamType::Text, static_cast<int>(sizeof(S::member)), 0.0, defText, nullptr, 0.0 }
#define KAV_LONG(S, member, key, def) \
  ::kav::Field { key, offsetof(S, member), std::is_signed_v<decltype(S::member)> ? ::kav::ParamType::Long : ::kav::ParamType::ULong, 0, static_cast<double>(def), nullptr, nullptr, 0.0 }

// Writes every field's default into the block (fields without a default become 0,
// texts their default text cut to the field).
KAV_API void LoadFieldDefaults(std::span<const Field> fields, void* block);
// A byte range of a block.
struct BlockBytes {
  size_t offset;
  size_t size;
};
// LoadFieldDefaults for a block that also holds run state without a default: the listed
// ranges keep what the block held.
KAV_API void LoadFieldDefaultsKeeping(std::span<const Field> fields, void* block,
                                      std::initializer_list<BlockBytes> kept);
// WriteParam for every field in order (skipping those whose `when` says no).
KAV_API void SaveFields(SubModuleLink* link, std::span<const Field> fields, const void* block);
// ReadParam for every field in order with `readDef` as the default.
KAV_API void LoadFields(SubModuleLink* link, std::span<const Field> fields, void* block);

// The parts most items do alike: block sizes from the block types, LoadDefaults and the
// parameter store from the field tables, no graphics, and the link kept from each call.
// An item derives from it and overrides only what it does differently.
template <class Params, class Meas>
class TableItem : public TestItems {
public:
  TableItem(std::span<const Field> paramFields, std::span<const Field> measFields)
      : paramFields_(paramFields), measFields_(measFields) {}
  int32_t GetMeasDataSize(void*) override { return static_cast<int32_t>(sizeof(Meas)); }
  int32_t GetInitParamSize() override { return static_cast<int32_t>(sizeof(Params)); }
  void LoadDefaults(void* initset) override { LoadFieldDefaults(paramFields_, initset); }
  bool DisplayGraphic(void* link, void*, void*, int) override {
    Use(link);
    return true;
  }
  void LoadParameter(void* link, void* initset) override { LoadFields(Use(link), paramFields_, initset); }
  void SaveParameter(void* link, void* initset) override { SaveFields(Use(link), paramFields_, initset); }
  void LoadMeasdata(void* link, void*, void* measset) override { LoadFields(Use(link), measFields_, measset); }
  void SaveMeasdata(void* link, void*, void* measset) override { SaveFields(Use(link), measFields_, measset); }

protected:
  // Every operation keeps the link it was called with, so the item's other routines reach it.
  SubModuleLink* Use(void* link) {
    Link = static_cast<SubModuleLink*>(link);
    return Link;
  }
  std::span<const Field> paramFields_;
  std::span<const Field> measFields_;
};

// A bool field of a stored block as the byte it holds. Loading the field as a bool would be
// undefined for bytes other than 0 and 1 (binary sequence and report files store blocks byte
// for byte), so the byte is read as a byte; a report shows a state byte from a file as it stands.
inline uint8_t FlagByte(const bool& field) {
  uint8_t byte = 0;
  std::memcpy(&byte, &field, 1);
  return byte;
}

// A bool field of a stored block as the items read it: any byte but 0 is true.
inline bool Flag(const bool& field) { return FlagByte(field) != 0; }

// Loads the item's name (string `id` of its module) into the caller's buffer the
// way every item does: at most `length` characters, no terminator when it fills them.
KAV_API void CopyItemName(ModuleHandle module, int id, char* buffer, int length);

}  // namespace kav

// The frame of an item library: the two exported entry points and the declared block
// sizes that the conformance test compares with what the item reports (for an item
// whose measurement block depends on its parameters: the size for the defaults).
// The module descriptor (name, version, strings, interface tag) is generated by kav_add_item.
namespace kav {
struct ItemLayoutDecl {
  int32_t paramSize;
  int32_t measSize;
};
}  // namespace kav
#define KAV_ITEM_LIBRARY(ItemClass, ParamBlock, MeasBlock)                                   \
  extern "C" KAV_API TestItems* InitTestItem() { return new (std::nothrow) ItemClass(); }    \
  extern "C" KAV_API void CloseTestItem(TestItems* item) { ::operator delete(static_cast<void*>(item)); } \
  extern "C" KAV_API const ::kav::ItemLayoutDecl* KavItemLayout() {                          \
    static const ::kav::ItemLayoutDecl layout{static_cast<int32_t>(sizeof(ParamBlock)),      \
                                              static_cast<int32_t>(sizeof(MeasBlock))};      \
    return &layout;                                                                          \
  }

// The descriptor of the module that contains the calling code (generated by kav_add_item).
kav::ModuleHandle KavThisModule();
