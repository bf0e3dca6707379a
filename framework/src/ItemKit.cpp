// The item kit: defaults, saving and loading of a block from its field table, and the item name copy.
#include "kav/ItemKit.h"

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace kav {
namespace {

// Blocks are byte layouts: fields may sit at any offset, so every access copies bytes.
template <class T>
T Get(const void* block, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(block) + offset, sizeof(T));
  return value;
}

template <class T>
void Put(void* block, size_t offset, const T& value) {
  std::memcpy(static_cast<unsigned char*>(block) + offset, &value, sizeof(T));
}

// A double default as the stored type; negative values wrap into the unsigned types
// instead of taking the undefined direct conversion.
template <class T>
T FromDefault(double value) {
  if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    return value != 0.0;
  } else {
    return static_cast<T>(static_cast<int64_t>(value));
  }
}

size_t Elements(const Field& f) { return f.count > 0 ? static_cast<size_t>(f.count) : 1; }

template <class T>
void FillDefault(void* block, const Field& f, T value) {
  for (size_t i = 0; i < Elements(f); ++i) Put(block, f.offset + i * sizeof(T), value);
}

template <class T>
void FillDefault(void* block, const Field& f) {
  FillDefault(block, f, FromDefault<T>(f.def));
}

// Stored type T, handed to the store as type S (the long forms keep 32 bits in the block).
template <class T, class S = T>
void SaveNumbers(SubModuleLink* link, const Field& f, const void* block) {
  if (std::is_same_v<S, char> || f.count == 0) {
    link->WriteParam(f.key, static_cast<S>(Get<T>(block, f.offset)));
    return;
  }
  if constexpr (!std::is_same_v<S, char>) {
    std::vector<S> values(static_cast<size_t>(f.count));
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<S>(Get<T>(block, f.offset + i * sizeof(T)));
    link->WriteParam(f.key, values.data(), static_cast<long>(values.size()));
  }
}

template <class T, class S = T>
void LoadNumbers(SubModuleLink* link, const Field& f, void* block) {
  const S def = FromDefault<S>(f.readDef);
  if (std::is_same_v<S, char> || f.count == 0) {
    S value = static_cast<S>(Get<T>(block, f.offset));
    link->ReadParam(f.key, value, def);
    Put(block, f.offset, static_cast<T>(value));
    return;
  }
  if constexpr (!std::is_same_v<S, char>) {
    std::vector<S> values(static_cast<size_t>(f.count));
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<S>(Get<T>(block, f.offset + i * sizeof(T)));
    link->ReadParam(f.key, values.data(), static_cast<long>(values.size()), def);
    for (size_t i = 0; i < values.size(); ++i) Put(block, f.offset + i * sizeof(T), static_cast<T>(values[i]));
  }
}

// Bools are one byte in a block; any byte that is not 0 is true. A byte the store
// leaves alone (missing key, no defaults) keeps its exact value.
void SaveBools(SubModuleLink* link, const Field& f, const void* block) {
  const size_t n = Elements(f);
  std::unique_ptr<bool[]> values(new bool[n]);
  for (size_t i = 0; i < n; ++i) values[i] = Get<uint8_t>(block, f.offset + i) != 0;
  if (f.count == 0) link->WriteParam(f.key, values[0]);
  else link->WriteParam(f.key, values.get(), static_cast<long>(n));
}

void LoadBools(SubModuleLink* link, const Field& f, void* block) {
  const size_t n = Elements(f);
  std::unique_ptr<bool[]> values(new bool[n]);
  for (size_t i = 0; i < n; ++i) values[i] = Get<uint8_t>(block, f.offset + i) != 0;
  const bool def = f.readDef != 0.0;
  if (f.count == 0) link->ReadParam(f.key, values[0], def);
  else link->ReadParam(f.key, values.get(), static_cast<long>(n), def);
  for (size_t i = 0; i < n; ++i) {
    if ((Get<uint8_t>(block, f.offset + i) != 0) != values[i]) Put<uint8_t>(block, f.offset + i, values[i] ? 1 : 0);
  }
}

bool Skipped(const Field& f, const void* block) { return f.when != nullptr && !f.when(block); }

}  // namespace

void LoadFieldDefaults(std::span<const Field> fields, void* block) {
  if (block == nullptr) return;
  for (const Field& f : fields) {
    switch (f.type) {
      case ParamType::Char: FillDefault<char>(block, f); break;
      case ParamType::Bool: FillDefault<uint8_t>(block, f, f.def != 0.0 ? 1 : 0); break;
      case ParamType::UInt8: FillDefault<uint8_t>(block, f); break;
      case ParamType::UInt16: FillDefault<uint16_t>(block, f); break;
      case ParamType::Int32:
      case ParamType::Long: FillDefault<int32_t>(block, f); break;
      case ParamType::UInt32:
      case ParamType::ULong: FillDefault<uint32_t>(block, f); break;
      case ParamType::Float: FillDefault<float>(block, f); break;
      case ParamType::Double: FillDefault<double>(block, f); break;
      case ParamType::Text: {
        if (f.count <= 0) break;
        char* text = static_cast<char*>(block) + f.offset;
        std::memset(text, 0, static_cast<size_t>(f.count));
        if (f.defText != nullptr) std::strncpy(text, f.defText, static_cast<size_t>(f.count - 1));
        break;
      }
    }
  }
}

void LoadFieldDefaultsKeeping(std::span<const Field> fields, void* block, std::initializer_list<BlockBytes> kept) {
  if (block == nullptr) return;
  auto* bytes = static_cast<unsigned char*>(block);
  std::vector<unsigned char> saved;
  for (const BlockBytes& k : kept) saved.insert(saved.end(), bytes + k.offset, bytes + k.offset + k.size);
  LoadFieldDefaults(fields, block);
  size_t at = 0;
  for (const BlockBytes& k : kept) {
    std::memcpy(bytes + k.offset, saved.data() + at, k.size);
    at += k.size;
  }
}

void SaveFields(SubModuleLink* link, std::span<const Field> fields, const void* block) {
  if (link == nullptr || block == nullptr) return;
  for (const Field& f : fields) {
    if (Skipped(f, block)) continue;
    switch (f.type) {
      case ParamType::Char: SaveNumbers<char>(link, f, block); break;
      case ParamType::Bool: SaveBools(link, f, block); break;
      case ParamType::UInt8: SaveNumbers<unsigned char>(link, f, block); break;
      case ParamType::UInt16: SaveNumbers<unsigned short>(link, f, block); break;
      case ParamType::Int32: SaveNumbers<int32_t, int>(link, f, block); break;
      case ParamType::UInt32: SaveNumbers<uint32_t, unsigned int>(link, f, block); break;
      case ParamType::Long: SaveNumbers<int32_t, long>(link, f, block); break;
      case ParamType::ULong: SaveNumbers<uint32_t, unsigned long>(link, f, block); break;
      case ParamType::Float: SaveNumbers<float>(link, f, block); break;
      case ParamType::Double: SaveNumbers<double>(link, f, block); break;
      case ParamType::Text: {
        // A text that fills its field carries no terminator: never read past the field.
        const char* text = static_cast<const char*>(block) + f.offset;
        const std::string value(text, strnlen(text, f.count > 0 ? static_cast<size_t>(f.count) : 0));
        link->WriteParam(f.key, value.c_str());
        break;
      }
    }
  }
}

void LoadFields(SubModuleLink* link, std::span<const Field> fields, void* block) {
  if (link == nullptr || block == nullptr) return;
  for (const Field& f : fields) {
    if (Skipped(f, block)) continue;
    switch (f.type) {
      case ParamType::Char: LoadNumbers<char>(link, f, block); break;
      case ParamType::Bool: LoadBools(link, f, block); break;
      case ParamType::UInt8: LoadNumbers<unsigned char>(link, f, block); break;
      case ParamType::UInt16: LoadNumbers<unsigned short>(link, f, block); break;
      case ParamType::Int32: LoadNumbers<int32_t, int>(link, f, block); break;
      case ParamType::UInt32: LoadNumbers<uint32_t, unsigned int>(link, f, block); break;
      case ParamType::Long: LoadNumbers<int32_t, long>(link, f, block); break;
      case ParamType::ULong: LoadNumbers<uint32_t, unsigned long>(link, f, block); break;
      case ParamType::Float: LoadNumbers<float>(link, f, block); break;
      case ParamType::Double: LoadNumbers<double>(link, f, block); break;
      case ParamType::Text:
        link->ReadParam(f.key, static_cast<char*>(block) + f.offset, static_cast<long>(f.count), '\0');
        break;
    }
  }
}

void CopyItemName(ModuleHandle module, int id, char* buffer, int length) {
  if (buffer == nullptr || length <= 0) return;
  char name[80] = {};
  LoadString(module, id, name, static_cast<int>(sizeof(name)));
  std::strncpy(buffer, name, static_cast<size_t>(length));
}

}  // namespace kav
