// The item kit: field tables that give LoadDefaults/SaveParameter/LoadParameter from one list, and the library frame.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <span>
#include <type_traits>
#include "kav/DialogModel.h"
#include "kav/Export.h"
#include "kav/FieldType.h"
#include "kav/ResultLines.h"
#include "kav/SubModuleLink.h"
#include "kav/TestItems.h"

namespace kav {

// The stored type of a field (one list with the dialog bindings).
using ParamType = FieldType;

// One stored field of a block: its key, where it lies, its type, and what LoadDefaults puts
// there. Fields are listed in the order the files store them. Rows are written with the
// KAV_ macros below and refined with the modifiers, e.g.
//   KAV_FIELD(P, MaxTime, "Maximum Time", 10).ReadDefault(5)
struct Field {
  const char* key;          // null: run state the files do not hold (see KAV_RUNSTATE)
  size_t offset;
  ParamType type;
  int count;                // 0 for a scalar; element count of an array; byte size of a Text
  double def;               // LoadDefaults value (numbers, bools)
  const char* defText;      // LoadDefaults value of a Text (null: empty)
  bool (*when)(const void* block);  // written and read only when this says so (null: always)
  double readDef;           // what ReadParam takes for a missing key when defaults apply
  int defTextId = 0;        // LoadDefaults value of a Text: this string of the item's module
  bool keep = false;        // LoadDefaults leaves the bytes as they are
  // Where the field lies, computed from the other block of the call (the parameters, for a
  // measurement field whose place they decide); kNotPlaced leaves the field out.
  size_t (*place)(const void* other) = nullptr;
  // How many elements the array holds, computed from the other block (a scan's graph as long as its
  // channel range); 0 or less leaves the field out.
  int (*sized)(const void* other) = nullptr;
  // Bytes from one element of an array to the next; 0: the element's own size. Files keep one
  // array per key while a block may hold its elements interleaved with others (per channel a
  // record of several statistics, each statistic stored as its own array).
  size_t stride = 0;
  // LoadDefaults values of single elements of an array: element firstElementDefault + i takes
  // elementDefaults[i] (see ElementDefaults); the others take `def`, or keep their bytes on a kept row.
  const double* elementDefaults = nullptr;
  int elementDefaultCount = 0;
  int firstElementDefault = 0;
  bool whenWrites = false;  // `when` decides the writing only; a file that holds the key is read

  // The bytes are run state or a setting defaults must not reset (a connector the tester names).
  constexpr Field Keep() const { return With(&Field::keep, true); }
  // A file without the key gives this value (when the store applies defaults).
  constexpr Field ReadDefault(double value) const { return With(&Field::readDef, value); }
  // Stored only while `rule` says so over the block.
  constexpr Field When(bool (*rule)(const void* block)) const { return With(&Field::when, rule); }
  // Written only while `rule` says so over the block, but read whenever the file holds the key: for a
  // rule over the very bytes the read fills (a note that only some blocks carry).
  constexpr Field WrittenWhen(bool (*rule)(const void* block)) const {
    return With(&Field::when, rule).With(&Field::whenWrites, true);
  }
  // A text whose default is string `stringId` of the item's module in the current language.
  constexpr Field DefaultText(int stringId) const { return With(&Field::defTextId, stringId); }
  // A field placed by the other block (see `place`).
  constexpr Field PlacedBy(size_t (*rule)(const void* other)) const { return With(&Field::place, rule); }
  // An array whose length the other block decides (see `sized`); the block's size still bounds it.
  constexpr Field SizedBy(int (*rule)(const void* other)) const { return With(&Field::sized, rule); }
  // Stored as another type than the member's, e.g. Bool for a flag byte declared uint8_t.
  constexpr Field As(ParamType stored) const { return With(&Field::type, stored); }
  // An array whose elements lie `bytes` apart (see `stride`).
  constexpr Field Strided(size_t bytes) const { return With(&Field::stride, bytes); }
  // An array (or a row of a two-dimensional one) whose elements from `first` on have defaults of their own, one
  // value each; the other elements take the row's default, or keep their bytes on a row marked Keep. `values` is a
  // named constant array (the table points at it). More values than the array holds from `first` do not compile.
  template <size_t N>
  consteval Field ElementDefaults(const double (&values)[N], int first = 0) const {
    if (!HoldsElements(N, first)) ElementDefaultsPastTheArray();
    Field f = *this;
    f.elementDefaults = values;
    f.elementDefaultCount = static_cast<int>(N);
    f.firstElementDefault = first;
    return f;
  }
  // Whether elements `first` to `first` + n - 1 lie within this row's array (a text has no elements).
  constexpr bool HoldsElements(size_t n, int first) const {
    if (count <= 0 || type == ParamType::Text || type == ParamType::None || first < 0 || first > count) return false;
    return n <= static_cast<size_t>(count - first);
  }

private:
  // Called only where element defaults would reach past their array: it is no constant expression, so the table
  // that asks for them does not compile.
  static void ElementDefaultsPastTheArray() {}
  template <class T>
  constexpr Field With(T Field::*member, T value) const {
    Field f = *this;
    f.*member = value;
    return f;
  }
};

// A field table written in pieces (rows several libraries share, rows of their own), joined in save order.
template <size_t... N>
constexpr std::array<Field, (N + ...)> JoinRows(const std::array<Field, N>&... pieces) {
  std::array<Field, (N + ...)> rows{};
  size_t at = 0;
  const auto append = [&rows, &at](const auto& piece) {
    for (const Field& f : piece) rows[at++] = f;
  };
  (append(pieces), ...);
  return rows;
}

// The offset a `place` rule gives for a field that the other block leaves out.
constexpr size_t kNotPlaced = static_cast<size_t>(-1);

// An array behind a block's fixed part, which has no member to name it: placed and sized by the other block,
// e.g. TailArray("Trace", ParamType::Double).PlacedBy(TraceAt).SizedBy(TracePoints).
constexpr Field TailArray(const char* key, ParamType type) { return Field{key, 0, type, 0, 0.0, nullptr, nullptr, 0.0}; }

template <class T>
constexpr ParamType ParamTypeOf() {
  return FieldTypeOf<T>();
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
#define KAV_TEXT(S, member, key, defText) \
  ::kav::Field { key, offsetof(S, member), ::kav::ParamType::Text, static_cast<int>(sizeof(S::member)), 0.0, defText, nullptr, 0.0 }
#define KAV_LONG(S, member, key, def) \
  ::kav::Field { key, offsetof(S, member), std::is_signed_v<decltype(S::member)> ? ::kav::ParamType::Long : ::kav::ParamType::ULong, 0, static_cast<double>(def), nullptr, nullptr, 0.0 }

// Element `n` of array `member` as a field of its own, stored under `key`; of a two-dimensional
// array, row `n` as an array of its own.
#define KAV_ELEMENT(S, member, n, key, def)                                                                    \
  ::kav::Field {                                                                                              \
    key, offsetof(S, member) + (n) * sizeof(S::member[0]), ::kav::ParamTypeOf<decltype(S::member[0])>(),     \
        ::kav::ParamCountOf<std::remove_reference_t<decltype(S::member[0])>>(), static_cast<double>(def),     \
        nullptr, nullptr, 0.0                                                                                 \
  }
// A flag byte (uint8_t member) stored as a bool key: any byte but 0 is true.
#define KAV_FLAG(S, member, key, def) KAV_FIELD(S, member, key, def).As(::kav::ParamType::Bool)
// Bytes of run state the files do not hold and LoadDefaults keeps (a start tick, a step's state).
#define KAV_RUNSTATE(S, member)                                                                           \
  ::kav::Field {                                                                                         \
    nullptr, offsetof(S, member), ::kav::ParamTypeOf<decltype(S::member)>(),                             \
        ::kav::ParamCountOf<decltype(S::member)>(), 0.0, nullptr, nullptr, 0.0, 0, true, nullptr          \
  }

// Writes every field's default into the block (fields without a default become 0, texts
// their default text cut to the field; a text's string id is looked up in `module`). Rows
// marked Keep, and run state, leave their bytes as they are, but for elements given defaults of
// their own.
KAV_API void LoadFieldDefaults(std::span<const Field> fields, void* block, ModuleHandle module = nullptr);
// WriteParam for every field in order (skipping those whose `when` says no, run state, and
// fields that `other` leaves out). `blockSize` bounds every field: one that would reach past
// the block is left out. `other` is the other block of the call (the parameters of a
// measurement block) for placed fields.
KAV_API void SaveFields(SubModuleLink* link, std::span<const Field> fields, const void* block,
                        const void* other = nullptr, size_t blockSize = static_cast<size_t>(-1));
// ReadParam for every field in order with `readDef` as the default.
KAV_API void LoadFields(SubModuleLink* link, std::span<const Field> fields, void* block, const void* other = nullptr,
                        size_t blockSize = static_cast<size_t>(-1));

// The dialog binding of a stored field, from its row: by key, or by the member's offset (an
// element of an array row binds that element). A field no row describes gives an unbound
// control (and a trace), which the dialog ignores.
KAV_API dlg::Binding Bind(std::span<const Field> fields, const char* key);
KAV_API dlg::Binding BindAt(std::span<const Field> fields, size_t offset);
// The row of a key, or null.
KAV_API const Field* FindField(std::span<const Field> fields, const char* key);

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
  void LoadDefaults(void* initset) override { LoadFieldDefaults(paramFields_, initset, ModuleHandle); }
  bool DisplayGraphic(void* link, void*, void*, int) override {
    Use(link);
    return true;
  }
  void LoadParameter(void* link, void* initset) override {
    LoadFields(Use(link), paramFields_, initset, nullptr, sizeof(Params));
  }
  void SaveParameter(void* link, void* initset) override {
    SaveFields(Use(link), paramFields_, initset, nullptr, sizeof(Params));
  }
  void LoadMeasdata(void* link, void* initset, void* measset) override {
    LoadFields(Use(link), measFields_, measset, initset, MeasSize(initset));
  }
  void SaveMeasdata(void* link, void* initset, void* measset) override {
    SaveFields(Use(link), measFields_, measset, initset, MeasSize(initset));
  }

protected:
  // Every operation keeps the link it was called with, so the item's other routines reach it.
  SubModuleLink* Use(void* link) {
    Link = static_cast<SubModuleLink*>(link);
    return Link;
  }
  // A dialog control's binding to a parameter field, by key or by member:
  //   model.UInt(IDC_TIME, Bind("Maximum Time").Scaled(1000));
  //   model.Check(IDC_FREE, IDC_FREE, KAV_BIND(Params, FreeResources));
  dlg::Binding Bind(const char* key) const { return ::kav::Bind(paramFields_, key); }
  dlg::Binding BindAt(size_t offset) const { return ::kav::BindAt(paramFields_, offset); }
  // The measurement block's size for these parameters (the declared size unless the item
  // sizes it by its parameters).
  size_t MeasSize(void* initset) {
    const int32_t size = GetMeasDataSize(initset);
    return size > 0 ? static_cast<size_t>(size) : 0;
  }
  std::span<const Field> paramFields_;
  std::span<const Field> measFields_;
};

// A parameter field's binding by member, inside a TableItem.
#define KAV_BIND(S, member) BindAt(offsetof(S, member))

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
