// The item kit: defaults, saving and loading of a block from its field table, and the item name copy.
#include "kav/ItemKit.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "kav/Module.h"
#include "kav/Trace.h"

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
    // The fraction is cut off toward zero, so 2.9 gives 2; -1.0 becomes -1 and then 255 for
    // uint8_t or 4294967295 for uint32_t.
    return static_cast<T>(static_cast<int64_t>(value));
  }
}

// A count of 0 marks a single value, which still takes up one element.
size_t Elements(const Field& f) { return f.count > 0 ? static_cast<size_t>(f.count) : 1; }
// Where element i of the row lies, for elements of `size` bytes.
size_t ElementAt(const Field& f, size_t i, size_t size) { return f.offset + i * (f.stride != 0 ? f.stride : size); }

uint8_t BoolByte(double value) { return value != 0.0 ? 1 : 0; }

// The default element i has of its own, or null.
const double* OwnDefault(const Field& f, size_t i) {
  if (f.elementDefaults == nullptr || f.firstElementDefault < 0) return nullptr;
  const size_t first = static_cast<size_t>(f.firstElementDefault);
  // With firstElementDefault 2 and elementDefaultCount 3, elements 2 to 4 take entries 0 to 2;
  // elements 0, 1 and 5 get null. The test i < first has to come first, because i - first is
  // unsigned and would wrap.
  if (i < first || i - first >= static_cast<size_t>(std::max(f.elementDefaultCount, 0))) return nullptr;
  return f.elementDefaults + (i - first);
}

// Every element takes its own default or the row's; on a kept row only those with one of their own change.
template <class T, T (*As)(double) = FromDefault<T>>
void FillDefault(void* block, const Field& f) {
  // Without a stride the elements lie sizeof(T) apart, so T must be the type stored in the block,
  // not the one the store uses.
  for (size_t i = 0; i < Elements(f); ++i) {
    const double* own = OwnDefault(f, i);
    if (own == nullptr && f.keep) continue;
    Put(block, ElementAt(f, i, sizeof(T)), As(own != nullptr ? *own : f.def));
  }
}

// Stored type T, handed to the store as type S (the long forms keep 32 bits in the block).
template <class T, class S = T>
void SaveNumbers(SubModuleLink* link, const Field& f, const void* block) {
  // A char row goes out as one value whatever its count. The array form below is not even compiled
  // for char, since a char pointer is how the Text rows call the store.
  if (std::is_same_v<S, char> || f.count == 0) {
    link->WriteParam(f.key, static_cast<S>(Get<T>(block, f.offset)));
    return;
  }
  if constexpr (!std::is_same_v<S, char>) {
    std::vector<S> values(static_cast<size_t>(f.count));
    // The store takes a dense array of S, while the elements in the block may lie a stride apart
    // or have another size, so they are gathered first.
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<S>(Get<T>(block, ElementAt(f, i, sizeof(T))));
    link->WriteParam(f.key, values.data(), static_cast<long>(values.size()));
  }
}

template <class T, class S = T>
void LoadNumbers(SubModuleLink* link, const Field& f, void* block) {
  // The fallback for a missing key is readDef, a separate value from the def that
  // LoadFieldDefaults writes into the block.
  const S def = FromDefault<S>(f.readDef);
  if (std::is_same_v<S, char> || f.count == 0) {
    // Starts from the block's present value, so when the store leaves it alone the same number is
    // written back.
    S value = static_cast<S>(Get<T>(block, f.offset));
    link->ReadParam(f.key, value, def);
    Put(block, f.offset, static_cast<T>(value));
    return;
  }
  if constexpr (!std::is_same_v<S, char>) {
    std::vector<S> values(static_cast<size_t>(f.count));
    // The whole array is filled from the block before the read, so elements the store does not
    // touch keep their values when all of them are written back.
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<S>(Get<T>(block, ElementAt(f, i, sizeof(T))));
    link->ReadParam(f.key, values.data(), static_cast<long>(values.size()), def);
    // Converting back to the stored type keeps only the low bits of an integer: an Int8 row is
    // read as int, and 300 would land in the block as 44.
    for (size_t i = 0; i < values.size(); ++i) Put(block, ElementAt(f, i, sizeof(T)), static_cast<T>(values[i]));
  }
}

// Bools are one byte in a block; any byte that is not 0 is true. A byte the store
// leaves alone (missing key, no defaults) keeps its exact value.
void SaveBools(SubModuleLink* link, const Field& f, const void* block) {
  const size_t n = Elements(f);
  // A plain array, because std::vector<bool> packs its bits and has no bool pointer to hand to the
  // store.
  std::unique_ptr<bool[]> values(new bool[n]);
  for (size_t i = 0; i < n; ++i) values[i] = Get<uint8_t>(block, ElementAt(f, i, 1)) != 0;
  // The count picks the form, not the number of elements: count 0 writes a single value, count 1
  // an array of one. LoadBools picks by the same test, and the two must stay alike for a key to be
  // read as it was written.
  if (f.count == 0) link->WriteParam(f.key, values[0]);
  else link->WriteParam(f.key, values.get(), static_cast<long>(n));
}

void LoadBools(SubModuleLink* link, const Field& f, void* block) {
  const size_t n = Elements(f);
  std::unique_ptr<bool[]> values(new bool[n]);
  for (size_t i = 0; i < n; ++i) values[i] = Get<uint8_t>(block, ElementAt(f, i, 1)) != 0;
  const bool def = f.readDef != 0.0;
  if (f.count == 0) link->ReadParam(f.key, values[0], def);
  else link->ReadParam(f.key, values.get(), static_cast<long>(n), def);
  for (size_t i = 0; i < n; ++i) {
    // Compared as truth values: a byte of 5 stays 5 when true comes back and becomes 0 when false
    // does; a 0 becomes 1 when true comes back.
    if ((Get<uint8_t>(block, ElementAt(f, i, 1)) != 0) != values[i]) Put<uint8_t>(block, ElementAt(f, i, 1), values[i] ? 1 : 0);
  }
}

// The condition looks at the block as it stands when its row is reached. During a load that
// includes what earlier rows have just read, so a row that decides about others must come before
// them in the table. With whenWrites set the condition holds back saving only, and a load reads
// the row regardless.
bool Skipped(const Field& f, const void* block, bool writing) {
  if (f.key == nullptr) return true;
  if (f.when == nullptr || (f.whenWrites && !writing)) return false;
  return !f.when(block);
}

// Bytes the row covers in its block.
size_t Extent(const Field& f) {
  // For text the count is the field's size in bytes, so here 0 means no bytes rather than one
  // element.
  if (f.type == ParamType::Text) return f.count > 0 ? static_cast<size_t>(f.count) : 0;
  const size_t size = FieldTypeSize(f.type);
  // The last element needs only its own size, not a whole stride: 3 elements of 4 bytes at stride
  // 16 cover 2 × 16 + 4 = 36 bytes.
  if (f.stride != 0 && f.count > 0) return (Elements(f) - 1) * f.stride + size;
  return size * Elements(f);
}

// The row as it lies for this call: placed by the other block, and only when it fits the block.
bool Placed(const Field& row, const void* other, size_t blockSize, Field* placed) {
  *placed = row;
  // The offset comes from the other block, so without one the row has no position and is left out
  // of this call.
  if (row.place != nullptr) {
    if (other == nullptr) return false;
    placed->offset = row.place(other);
    if (placed->offset == kNotPlaced) return false;
  }
  if (row.sized != nullptr) {
    if (other == nullptr) return false;
    placed->count = row.sized(other);
    // A computed count of 0 means there are no elements this time. It must not go on to the store,
    // where a count of 0 stands for a single value.
    if (placed->count <= 0) return false;
  }
  const size_t extent = Extent(*placed);
  // Subtracts instead of adding offset and extent, whose sum could wrap; the first test keeps the
  // subtraction from wrapping in turn. In a block of 100 bytes, offset 96 leaves room for an
  // extent of 4 but not of 5.
  return placed->offset <= blockSize && extent <= blockSize - placed->offset;
}

}  // namespace

// Takes no block size and checks none, so the block must be large enough for every row that is
// filled here; only saving and loading test the fit.
void LoadFieldDefaults(std::span<const Field> fields, void* block, ModuleHandle module) {
  if (block == nullptr) return;
  for (const Field& f : fields) {
    // Kept rows hold on to their contents unless some elements have defaults of their own. Rows
    // placed or sized by another block are passed over, because that block is not at hand here.
    if ((f.keep && f.elementDefaults == nullptr) || f.place != nullptr || f.sized != nullptr) continue;
    switch (f.type) {
      case ParamType::None: break;
      case ParamType::Char: FillDefault<char>(block, f); break;
      case ParamType::Int8: FillDefault<int8_t>(block, f); break;
      case ParamType::Int16: FillDefault<int16_t>(block, f); break;
      // BoolByte instead of the plain conversion: a default of 0.5 counts as true and gives 1,
      // where truncation would give 0.
      case ParamType::Bool: FillDefault<uint8_t, BoolByte>(block, f); break;
      case ParamType::UInt8: FillDefault<uint8_t>(block, f); break;
      case ParamType::UInt16: FillDefault<uint16_t>(block, f); break;
      // Long and ULong take 4 bytes in the block on every platform, however wide the compiler's
      // long is.
      case ParamType::Int32:
      case ParamType::Long: FillDefault<int32_t>(block, f); break;
      case ParamType::UInt32:
      case ParamType::ULong: FillDefault<uint32_t>(block, f); break;
      case ParamType::Float: FillDefault<float>(block, f); break;
      case ParamType::Double: FillDefault<double>(block, f); break;
      case ParamType::Text: {
        if (f.count <= 0 || f.keep) break;
        char* text = static_cast<char*>(block) + f.offset;
        // Clears the whole field, so nothing of a longer earlier text remains. The copies below
        // stop at count - 1 bytes, which leaves the last byte as terminator: a field of 8 takes at
        // most 7 characters.
        std::memset(text, 0, static_cast<size_t>(f.count));
        // A text id wins over defText when a row has both.
        if (f.defTextId != 0) {
          const std::string def = LoadString(module, f.defTextId);
          std::memcpy(text, def.data(), std::min(def.size(), static_cast<size_t>(f.count - 1)));
        } else if (f.defText != nullptr) {
          std::strncpy(text, f.defText, static_cast<size_t>(f.count - 1));
        }
        break;
      }
    }
  }
}

void SaveFields(SubModuleLink* link, std::span<const Field> fields, const void* block, const void* other,
                size_t blockSize) {
  if (link == nullptr || block == nullptr) return;
  for (const Field& row : fields) {
    Field f;
    // The condition is tested before the row is placed, so place and sized are not called for a
    // row that is skipped. The placed row is a copy; the table itself stays unchanged.
    if (Skipped(row, block, true) || !Placed(row, other, blockSize, &f)) continue;
    switch (f.type) {
      case ParamType::None: break;
      case ParamType::Char: SaveNumbers<char>(link, f, block); break;
      case ParamType::Int8: SaveNumbers<int8_t, int>(link, f, block); break;
      case ParamType::Int16: SaveNumbers<int16_t, int>(link, f, block); break;
      case ParamType::Bool: SaveBools(link, f, block); break;
      case ParamType::UInt8: SaveNumbers<unsigned char>(link, f, block); break;
      case ParamType::UInt16: SaveNumbers<unsigned short>(link, f, block); break;
      case ParamType::Int32: SaveNumbers<int32_t, int>(link, f, block); break;
      case ParamType::UInt32: SaveNumbers<uint32_t, unsigned int>(link, f, block); break;
      // Same 4 bytes as Int32; only the type used in the call to the store differs. LoadFields
      // must pair each row type with the same two types as here.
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

void LoadFields(SubModuleLink* link, std::span<const Field> fields, void* block, const void* other,
                size_t blockSize) {
  if (link == nullptr || block == nullptr) return;
  for (const Field& row : fields) {
    Field f;
    if (Skipped(row, block, false) || !Placed(row, other, blockSize, &f)) continue;
    switch (f.type) {
      case ParamType::None: break;
      case ParamType::Char: LoadNumbers<char>(link, f, block); break;
      case ParamType::Int8: LoadNumbers<int8_t, int>(link, f, block); break;
      case ParamType::Int16: LoadNumbers<int16_t, int>(link, f, block); break;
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

// The first row with the key wins when a key occurs twice, and rows without a key cannot be found.
const Field* FindField(std::span<const Field> fields, const char* key) {
  if (key == nullptr) return nullptr;
  for (const Field& f : fields)
    if (f.key != nullptr && std::strcmp(f.key, key) == 0) return &f;
  return nullptr;
}

namespace {
dlg::Binding BindingOf(const Field& f, size_t offset) {
  dlg::Binding b;
  b.offset = static_cast<long>(offset);
  b.type = f.type;
  // Only text and byte arrays bind as a whole; other rows leave the size at its initial value. A
  // UInt8 row at offset 20 with count 8 gives a grid of 8 bytes for offset 20, but a single byte
  // for offset 23.
  if (f.type == ParamType::Text)
    b.size = f.count;
  else if (f.type == ParamType::UInt8 && f.count > 0 && f.stride <= 1 && offset == f.offset)
    b.size = f.count;  // a byte array: a grid of its bytes
  return b;
}
}  // namespace

dlg::Binding Bind(std::span<const Field> fields, const char* key) {
  const Field* f = FindField(fields, key);
  // A row placed or sized by another block has no fixed offset that a dialog could be bound to, so
  // it is treated like an unknown key.
  if (f != nullptr && f->place == nullptr && f->sized == nullptr) return BindingOf(*f, f->offset);
  Trace("dialog binding: no stored field \"%s\"\n", key ? key : "");
  return {};
}

// Works without keys, so it also reaches rows that have none. The first row in table order that
// covers the offset decides.
dlg::Binding BindAt(std::span<const Field> fields, size_t offset) {
  for (const Field& f : fields) {
    if (f.place != nullptr || f.sized != nullptr || f.type == ParamType::None) continue;
    if (offset == f.offset) return BindingOf(f, offset);
    // An element of an array row.
    const size_t element = f.stride != 0 ? f.stride : FieldTypeSize(f.type);
    // Only the exact start of an element matches. For a row at 100 with stride 12 and count 3,
    // offsets 112 and 124 match, while 106 lies inside an element and 136 past the last one. The
    // test element > 0 also protects the remainder from a division by zero.
    if (f.type != ParamType::Text && f.count > 0 && element > 0 && offset > f.offset &&
        offset < f.offset + element * static_cast<size_t>(f.count) && (offset - f.offset) % element == 0)
      return BindingOf(f, offset);
  }
  Trace("dialog binding: no stored field at offset %zu\n", offset);
  return {};
}

void CopyItemName(ModuleHandle module, int id, char* buffer, int length) {
  // A negative length would turn into a huge size_t in the copy below.
  if (buffer == nullptr || length <= 0) return;
  char name[80] = {};
  LoadString(module, id, name, static_cast<int>(sizeof(name)));
  // A name shorter than length is padded with zeros up to length, so no old characters stay behind
  // it.
  std::strncpy(buffer, name, static_cast<size_t>(length));
}

}  // namespace kav
