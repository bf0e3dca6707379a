// The stored type of a block field: one list for the parameter store and the dialog bindings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace kav {

// Long and ULong are 32-bit fields that the files write with the long forms ("%li"/"%lu");
// Char is one signed byte; Text is a char[N] field. To a dialog, Long and ULong are 32-bit
// integers like Int32 and UInt32.
enum class FieldType : uint8_t {
  None,
  Char,
  Bool,
  Int8,
  UInt8,
  Int16,
  UInt16,
  Int32,
  UInt32,
  Long,
  ULong,
  Float,
  Double,
  Text,
  Chars = Text,
};

// Bytes one element of the type takes in a block (0 for None and Text, whose size is the field's).
constexpr size_t FieldTypeSize(FieldType type) {
  switch (type) {
    case FieldType::Char:
    case FieldType::Bool:
    case FieldType::Int8:
    case FieldType::UInt8: return 1;
    case FieldType::Int16:
    case FieldType::UInt16: return 2;
    case FieldType::Int32:
    case FieldType::UInt32:
    case FieldType::Long:
    case FieldType::ULong:
    case FieldType::Float: return 4;
    case FieldType::Double: return 8;
    case FieldType::None:
    case FieldType::Text: break;
  }
  return 0;
}

// The type of a member as the files and dialogs see it. Flags are bytes: a member meant as a
// stored flag is declared uint8_t, and its field row says Bool.
// An element named through an array (`S::member[0]`) comes as a reference: its type is the element's.
template <class T>
constexpr FieldType FieldTypeOf() {
  using U = std::remove_reference_t<T>;
  using E = std::remove_cv_t<std::remove_all_extents_t<U>>;
  if constexpr (std::is_same_v<E, char>) return std::is_array_v<U> ? FieldType::Text : FieldType::Char;
  else if constexpr (std::is_same_v<E, bool>) return FieldType::Bool;
  else if constexpr (std::is_same_v<E, int8_t>) return FieldType::Int8;
  else if constexpr (std::is_same_v<E, uint8_t>) return FieldType::UInt8;
  else if constexpr (std::is_same_v<E, int16_t>) return FieldType::Int16;
  else if constexpr (std::is_same_v<E, uint16_t>) return FieldType::UInt16;
  else if constexpr (std::is_same_v<E, int32_t>) return FieldType::Int32;
  else if constexpr (std::is_same_v<E, uint32_t>) return FieldType::UInt32;
  else if constexpr (std::is_same_v<E, float>) return FieldType::Float;
  else if constexpr (std::is_same_v<E, double>) return FieldType::Double;
  else static_assert(sizeof(E) == 0, "stored fields use fixed-width types");
}

}  // namespace kav
