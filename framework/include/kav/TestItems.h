// TestItems: the base class of every test item, and the interface text and tag that guard the plug-in interface.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>
#include "kav/ExportData.h"
#include "kav/Export.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

class KAV_API TestItems {
public:
  TestItems() {}  // sets neither member: the program sets ModuleHandle, the item sets Link
  TestItems(const TestItems& other) = default;
  TestItems& operator=(const TestItems& other) = default;

  // Virtual operations in slot order. Blocks are untyped; the first argument of the
  // run-time operations is the SubModuleLink.
  virtual int32_t GetMeasDataSize(void* initset);
  virtual int32_t GetInitParamSize();
  virtual void GetName(char* buffer, int length);
  virtual void ConfigureTest(void* initset);
  virtual void LoadDefaults(void* initset);
  virtual void CommonSettings(void* initset, void* block);
  virtual bool ExecuteTest(void* link, void* initset);
  virtual bool EvaluateResult(void* link, void* initset, void* measset);
  virtual bool DemoResult(void* link, void* initset, void* measset);
  virtual bool DisplayResult(void* link, void* initset, void* measset, int part);
  virtual bool DisplayGraphic(void* link, void* initset, void* measset, int part);
  virtual const char* GetDescription(void* initset);
  virtual void LoadParameter(void* link, void* initset);
  virtual void SaveParameter(void* link, void* initset);
  virtual void LoadMeasdata(void* link, void* initset, void* measset);
  virtual void SaveMeasdata(void* link, void* initset, void* measset);
  virtual ~TestItems();

  // Copies "Q&N Pavix DLL Version 1.70" with strncpy semantics.
  void GetVerificationString(char* buffer, int length);
  void SeparateParts(kav::StringList* parts, std::string* text);
  // Whether path-loss values come from the phone tables (asks the main window).
  bool AttTakenFromTable(bool ownValues);

  kav::ModuleHandle ModuleHandle;
  SubModuleLink* Link;
};

namespace kav {

constexpr const char* kInterfaceText = "Q&N Pavix DLL Version 1.70";

// ---- The interface tag
// Every plug-in carries, in its module descriptor, a tag of the shared structures as
// the headers it was built with lay them out, and the loader refuses one whose tag
// differs from the program's own. The interface text alone checks nothing, since it
// comes from the framework itself. The tag is taken from the layout, member by member
// (name, offset, size and what the member holds), so that a member moved, retyped or
// swapped with another of the same size changes it, not only a change of size.
namespace layout {

// One member of a shared structure. `kind` says what it holds (KindOf).
struct Member {
  const char* name;
  uint64_t offset;
  uint64_t size;
  uint64_t align;
  uint64_t kind;
};

enum : uint64_t {
  KindBool = 1, KindChar, KindSigned, KindUnsigned, KindFloat, KindEnum, KindPointer, KindArray, KindString,
  KindVector, KindAtomic, KindMap, KindStruct, KindVtable, KindToObject, KindToFunction
};

// FNV-1a, byte by byte: the same value on every build of the same layout.
constexpr uint64_t Mix(uint64_t h, uint64_t value) {
  for (int i = 0; i < 8; ++i) {
    h ^= (value >> (8 * i)) & 0xFFu;
    h *= 1099511628211ull;
  }
  return h;
}
constexpr uint64_t MixText(uint64_t h, const char* text) {
  for (; *text != '\0'; ++text) {
    h ^= static_cast<unsigned char>(*text);
    h *= 1099511628211ull;
  }
  return Mix(h, 0);  // the end of the text: "ab","c" and "a","bc" differ
}
constexpr uint64_t kSeed = 1469598103934665603ull;

template <class T>
constexpr uint64_t KindOf();
template <class T>
constexpr uint64_t StructTag();

// The structures whose members are listed (below, and in tests); a listed structure
// held as a member counts with its own members.
template <class T>
struct Described {
  static constexpr bool listed = false;
};

// Library types count by what they hold: a vector of 16-bit numbers is not one of 32-bit numbers.
template <class T>
struct LibraryKind {
  static constexpr bool known = false;
};
template <class C, class Traits, class Alloc>
struct LibraryKind<std::basic_string<C, Traits, Alloc>> {
  static constexpr bool known = true;
  static constexpr uint64_t Of() {
    return Mix(Mix(Mix(kSeed, KindString), sizeof(std::basic_string<C, Traits, Alloc>)), KindOf<C>());
  }
};
template <class T, class Alloc>
struct LibraryKind<std::vector<T, Alloc>> {
  static constexpr bool known = true;
  static constexpr uint64_t Of() {
    return Mix(Mix(Mix(kSeed, KindVector), sizeof(std::vector<T, Alloc>)), KindOf<T>());
  }
};
template <class T>
struct LibraryKind<std::atomic<T>> {
  static constexpr bool known = true;
  static constexpr uint64_t Of() {
    return Mix(Mix(Mix(kSeed, KindAtomic), sizeof(std::atomic<T>)), KindOf<T>());
  }
};
template <class K, class V, class Less, class Alloc>
struct LibraryKind<std::map<K, V, Less, Alloc>> {
  static constexpr bool known = true;
  static constexpr uint64_t Of() {
    return Mix(Mix(Mix(Mix(kSeed, KindMap), sizeof(std::map<K, V, Less, Alloc>)), KindOf<K>()), KindOf<V>());
  }
};

template <class T>
constexpr uint64_t KindOf() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    return Mix(Mix(kSeed, KindBool), sizeof(U));
  } else if constexpr (std::is_same_v<U, char>) {
    return Mix(Mix(kSeed, KindChar), sizeof(U));
  } else if constexpr (std::is_enum_v<U>) {
    return Mix(Mix(kSeed, KindEnum), KindOf<std::underlying_type_t<U>>());
  } else if constexpr (std::is_integral_v<U>) {
    return Mix(Mix(kSeed, std::is_signed_v<U> ? KindSigned : KindUnsigned), sizeof(U));
  } else if constexpr (std::is_floating_point_v<U>) {
    return Mix(Mix(kSeed, KindFloat), sizeof(U));
  } else if constexpr (std::is_pointer_v<U>) {
    // Followed through numbers, texts and pointers; what an object or function pointer
    // reaches is a structure of its own.
    using Target = std::remove_cv_t<std::remove_pointer_t<U>>;
    const uint64_t h = Mix(Mix(kSeed, KindPointer), sizeof(U));
    if constexpr (std::is_function_v<Target>) return Mix(h, KindToFunction);
    else if constexpr (std::is_class_v<Target> || std::is_union_v<Target> || std::is_void_v<Target>)
      return Mix(h, KindToObject);
    else return Mix(h, KindOf<Target>());
  } else if constexpr (std::is_array_v<U>) {
    return Mix(Mix(Mix(kSeed, KindArray), std::extent_v<U>), KindOf<std::remove_extent_t<U>>());
  } else if constexpr (Described<U>::listed) {
    return Mix(Mix(kSeed, KindStruct), StructTag<U>());
  } else {
    static_assert(LibraryKind<U>::known, "a member of a shared structure has a type whose layout is not described");
    return LibraryKind<U>::Of();
  }
}

// The hidden pointer to the virtual functions that a polymorphic class starts with.
constexpr Member kVtablePointer = {"<vtable>", 0, sizeof(void*), alignof(void*), Mix(kSeed, KindVtable)};

// A member the tag cannot name from outside (private to the framework): placed after
// `previous`, as the compiler places it. The completeness check confirms the guess.
template <class T>
constexpr Member PrivateAfter(const Member& previous, const char* name) {
  const uint64_t end = previous.offset + previous.size;
  return {name, (end + alignof(T) - 1) / alignof(T) * alignof(T), sizeof(T), alignof(T), KindOf<T>()};
}

template <class T>
constexpr uint64_t StructTag() {
  uint64_t h = Mix(Mix(Mix(kSeed, KindStruct), sizeof(T)), alignof(T));
  for (const Member& m : Described<T>::members) h = Mix(Mix(Mix(MixText(h, m.name), m.offset), m.size), m.kind);
  return h;
}

// Whether the list of T accounts for all of T: in declaration order, each member where
// the one before it ends (plus the padding its alignment needs), the vtable pointer
// first exactly when T has one, and T ending with the last. A member left out or
// listed out of order breaks it, unless the member fits where padding would be.
template <class T>
constexpr bool Complete() {
  uint64_t end = 0;
  bool first = true;
  for (const Member& m : Described<T>::members) {
    if (first && std::is_polymorphic_v<T> != (m.kind == kVtablePointer.kind)) return false;
    first = false;
    if (m.offset != (end + m.align - 1) / m.align * m.align) return false;
    end = m.offset + m.size;
  }
  return (end + alignof(T) - 1) / alignof(T) * alignof(T) == sizeof(T);
}

// Whether the list of T opens with the members named, in that order. With Complete<T>() each
// of them then stands where the one before it ends: a member added among them, which would
// move those after it, makes this false; one added after them does not.
template <class T, size_t N>
constexpr bool OpensWith(const std::string_view (&names)[N]) {
  if (std::size(Described<T>::members) < N) return false;
  for (size_t i = 0; i < N; ++i)
    if (names[i] != std::string_view(Described<T>::members[i].name)) return false;
  return true;
}

// The tag of several structures together, in the order given.
template <class... T>
constexpr uint64_t TagOf(uint64_t version) {
  uint64_t h = Mix(kSeed, version);
  ((h = Mix(h, StructTag<T>())), ...);
  return h;
}

}  // namespace layout
}  // namespace kav

// One entry of a structure's member list. offsetof is only conditionally supported on
// classes with virtual functions; g++ and clang compute it like for any other class.
#define KAV_LAYOUT_MEMBER(Type, member)                                                              \
  ::kav::layout::Member {                                                                            \
    #member, offsetof(Type, member), sizeof(Type::member), alignof(decltype(Type::member)),          \
        ::kav::layout::KindOf<decltype(Type::member)>()                                              \
  }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// The member lists of the shared structures, in declaration order. A member added to
// one of them belongs here too (TestItems.cpp checks that each list is complete).
template <>
struct kav::layout::Described<graphaxis> {
  static constexpr bool listed = true;
  static constexpr Member members[] = {
      KAV_LAYOUT_MEMBER(graphaxis, min), KAV_LAYOUT_MEMBER(graphaxis, max), KAV_LAYOUT_MEMBER(graphaxis, step),
      KAV_LAYOUT_MEMBER(graphaxis, format)};
};

template <>
struct kav::layout::Described<ReportCanvas> {
  static constexpr bool listed = true;
  static constexpr Member members[] = {
      KAV_LAYOUT_MEMBER(ReportCanvas, ReportDC),        KAV_LAYOUT_MEMBER(ReportCanvas, Fonts),
      KAV_LAYOUT_MEMBER(ReportCanvas, MarkHeight),      KAV_LAYOUT_MEMBER(ReportCanvas, BitmapScale),
      KAV_LAYOUT_MEMBER(ReportCanvas, PageWidth),       KAV_LAYOUT_MEMBER(ReportCanvas, ZoomedPageWidth),
      KAV_LAYOUT_MEMBER(ReportCanvas, PageHeight),      KAV_LAYOUT_MEMBER(ReportCanvas, ClientWidth),
      KAV_LAYOUT_MEMBER(ReportCanvas, ClientHeight),    KAV_LAYOUT_MEMBER(ReportCanvas, PixelsPerInch),
      KAV_LAYOUT_MEMBER(ReportCanvas, PixelsPerInchY),  KAV_LAYOUT_MEMBER(ReportCanvas, LineHeight),
      KAV_LAYOUT_MEMBER(ReportCanvas, LineOffset),      KAV_LAYOUT_MEMBER(ReportCanvas, HeaderNameX),
      KAV_LAYOUT_MEMBER(ReportCanvas, HeaderValueX),    KAV_LAYOUT_MEMBER(ReportCanvas, ResultColumnX),
      KAV_LAYOUT_MEMBER(ReportCanvas, CurrentLine),     KAV_LAYOUT_MEMBER(ReportCanvas, LinesPerPage),
      KAV_LAYOUT_MEMBER(ReportCanvas, PageCount),       KAV_LAYOUT_MEMBER(ReportCanvas, FirstPart),
      KAV_LAYOUT_MEMBER(ReportCanvas, LastPart),        KAV_LAYOUT_MEMBER(ReportCanvas, ExportMode),
      KAV_LAYOUT_MEMBER(ReportCanvas, PartLines),       KAV_LAYOUT_MEMBER(ReportCanvas, PartBreakLines),
      KAV_LAYOUT_MEMBER(ReportCanvas, PartStartLine),   KAV_LAYOUT_MEMBER(ReportCanvas, ItemPartCounts),
      KAV_LAYOUT_MEMBER(ReportCanvas, PassedBitmapPath), KAV_LAYOUT_MEMBER(ReportCanvas, FailedBitmapPath)};
};

template <>
struct kav::layout::Described<TacAttenuationEntry> {
  static constexpr bool listed = true;
  static constexpr Member members[] = {
      KAV_LAYOUT_MEMBER(TacAttenuationEntry, Mobiletype),   KAV_LAYOUT_MEMBER(TacAttenuationEntry, TAC),
      KAV_LAYOUT_MEMBER(TacAttenuationEntry, pad0),         KAV_LAYOUT_MEMBER(TacAttenuationEntry, Loss),
      KAV_LAYOUT_MEMBER(TacAttenuationEntry, Position),     KAV_LAYOUT_MEMBER(TacAttenuationEntry, Picturefile),
      KAV_LAYOUT_MEMBER(TacAttenuationEntry, RequiresHandling), KAV_LAYOUT_MEMBER(TacAttenuationEntry, pad1),
      KAV_LAYOUT_MEMBER(TacAttenuationEntry, SelectedBands)};
};

template <>
struct kav::layout::Described<ShortcutAttenuationEntry> {
  static constexpr bool listed = true;
  static constexpr Member members[] = {
      KAV_LAYOUT_MEMBER(ShortcutAttenuationEntry, Shortcut),    KAV_LAYOUT_MEMBER(ShortcutAttenuationEntry, Loss),
      KAV_LAYOUT_MEMBER(ShortcutAttenuationEntry, Position),
      KAV_LAYOUT_MEMBER(ShortcutAttenuationEntry, Picturefile),
      KAV_LAYOUT_MEMBER(ShortcutAttenuationEntry, RequiresHandling),
      KAV_LAYOUT_MEMBER(ShortcutAttenuationEntry, pad0),
      KAV_LAYOUT_MEMBER(ShortcutAttenuationEntry, SelectedBands)};
};

template <>
struct kav::layout::Described<C2kAttenuationEntry> {
  static constexpr bool listed = true;
  static constexpr Member members[] = {
      KAV_LAYOUT_MEMBER(C2kAttenuationEntry, Shortcut),    KAV_LAYOUT_MEMBER(C2kAttenuationEntry, Loss),
      KAV_LAYOUT_MEMBER(C2kAttenuationEntry, Position),    KAV_LAYOUT_MEMBER(C2kAttenuationEntry, Picturefile),
      KAV_LAYOUT_MEMBER(C2kAttenuationEntry, RequiresHandling), KAV_LAYOUT_MEMBER(C2kAttenuationEntry, pad0)};
};

template <>
struct kav::layout::Described<CommonSettingsBlock> {
  static constexpr bool listed = true;
  static constexpr Member members[] = {
      KAV_LAYOUT_MEMBER(CommonSettingsBlock, AttenuationIn), KAV_LAYOUT_MEMBER(CommonSettingsBlock, AttenuationOut),
      KAV_LAYOUT_MEMBER(CommonSettingsBlock, Connector), KAV_LAYOUT_MEMBER(CommonSettingsBlock, ValidFlags)};
};

template <>
struct kav::layout::Described<ItemAttenuationRequest> {
  static constexpr bool listed = true;
  static constexpr Member members[] = {KAV_LAYOUT_MEMBER(ItemAttenuationRequest, ItemIndex),
                                       KAV_LAYOUT_MEMBER(ItemAttenuationRequest, AttenuationIn),
                                       KAV_LAYOUT_MEMBER(ItemAttenuationRequest, AttenuationOut)};
};

template <>
struct kav::layout::Described<ViewFilterRequest> {
  static constexpr bool listed = true;
  static constexpr Member members[] = {KAV_LAYOUT_MEMBER(ViewFilterRequest, ViewFilter),
                                       KAV_LAYOUT_MEMBER(ViewFilterRequest, ViewModeMask),
                                       KAV_LAYOUT_MEMBER(ViewFilterRequest, ViewModeBits)};
};

template <>
struct kav::layout::Described<kav::StringEntry> {
  static constexpr bool listed = true;
  static constexpr Member members[] = {KAV_LAYOUT_MEMBER(StringEntry, id), KAV_LAYOUT_MEMBER(StringEntry, english),
                                       KAV_LAYOUT_MEMBER(StringEntry, german)};
};

template <>
struct kav::layout::Described<kav::BitmapEntry> {
  static constexpr bool listed = true;
  static constexpr Member members[] = {KAV_LAYOUT_MEMBER(BitmapEntry, id), KAV_LAYOUT_MEMBER(BitmapEntry, file)};
};

template <>
struct kav::layout::Described<kav::ModuleDescriptor> {
  static constexpr bool listed = true;
  static constexpr Member members[] = {
      KAV_LAYOUT_MEMBER(ModuleDescriptor, name),    KAV_LAYOUT_MEMBER(ModuleDescriptor, version),
      KAV_LAYOUT_MEMBER(ModuleDescriptor, strings), KAV_LAYOUT_MEMBER(ModuleDescriptor, stringCount),
      KAV_LAYOUT_MEMBER(ModuleDescriptor, bitmaps), KAV_LAYOUT_MEMBER(ModuleDescriptor, bitmapCount),
      KAV_LAYOUT_MEMBER(ModuleDescriptor, interfaceTag)};
};

template <>
struct kav::layout::Described<ExportData> {
  static constexpr bool listed = true;
  static constexpr Member members[] = {
      kVtablePointer,                               KAV_LAYOUT_MEMBER(ExportData, PassedWord),
      KAV_LAYOUT_MEMBER(ExportData, FailedWord),    KAV_LAYOUT_MEMBER(ExportData, NotExecutedWord),
      KAV_LAYOUT_MEMBER(ExportData, InvalidWord),   KAV_LAYOUT_MEMBER(ExportData, NanWord),
      KAV_LAYOUT_MEMBER(ExportData, ExportFlags),   KAV_LAYOUT_MEMBER(ExportData, ExportPath)};
};

template <>
struct kav::layout::Described<TestItems> {
  static constexpr bool listed = true;
  static constexpr Member members[] = {kVtablePointer, KAV_LAYOUT_MEMBER(TestItems, ModuleHandle),
                                       KAV_LAYOUT_MEMBER(TestItems, Link)};
};

template <>
struct kav::layout::Described<SubModuleLink> {
  static constexpr bool listed = true;
  static constexpr Member members[] = {
      kVtablePointer,
      KAV_LAYOUT_MEMBER(SubModuleLink, LastSecAddress),
      KAV_LAYOUT_MEMBER(SubModuleLink, SecAddressTable),
      KAV_LAYOUT_MEMBER(SubModuleLink, TransferFlags),
      KAV_LAYOUT_MEMBER(SubModuleLink, CurrentSecAddress),
      KAV_LAYOUT_MEMBER(SubModuleLink, JumpTarget),
      KAV_LAYOUT_MEMBER(SubModuleLink, StepResult),
      KAV_LAYOUT_MEMBER(SubModuleLink, StepDelay),
      KAV_LAYOUT_MEMBER(SubModuleLink, TesterCommands),
      KAV_LAYOUT_MEMBER(SubModuleLink, TesterCommandIndex),
      KAV_LAYOUT_MEMBER(SubModuleLink, TesterCommandLength),
      KAV_LAYOUT_MEMBER(SubModuleLink, TesterAnswers),
      KAV_LAYOUT_MEMBER(SubModuleLink, TesterAnswerCount),
      KAV_LAYOUT_MEMBER(SubModuleLink, TesterAnswerLength),
      KAV_LAYOUT_MEMBER(SubModuleLink, Aux1DeviceName),
      KAV_LAYOUT_MEMBER(SubModuleLink, Aux1Commands),
      KAV_LAYOUT_MEMBER(SubModuleLink, Aux1CommandIndex),
      KAV_LAYOUT_MEMBER(SubModuleLink, Aux1CommandLength),
      KAV_LAYOUT_MEMBER(SubModuleLink, Aux1Answers),
      KAV_LAYOUT_MEMBER(SubModuleLink, Aux1AnswerCount),
      KAV_LAYOUT_MEMBER(SubModuleLink, Aux1AnswerLength),
      KAV_LAYOUT_MEMBER(SubModuleLink, Aux2DeviceName),
      KAV_LAYOUT_MEMBER(SubModuleLink, Aux2Commands),
      KAV_LAYOUT_MEMBER(SubModuleLink, Aux2CommandIndex),
      KAV_LAYOUT_MEMBER(SubModuleLink, Aux2CommandLength),
      KAV_LAYOUT_MEMBER(SubModuleLink, Aux2Answers),
      KAV_LAYOUT_MEMBER(SubModuleLink, Aux2AnswerCount),
      KAV_LAYOUT_MEMBER(SubModuleLink, Aux2AnswerLength),
      KAV_LAYOUT_MEMBER(SubModuleLink, AuxSerialCommands),
      KAV_LAYOUT_MEMBER(SubModuleLink, AuxSerialCommandIndex),
      KAV_LAYOUT_MEMBER(SubModuleLink, AuxSerialCommandLength),
      KAV_LAYOUT_MEMBER(SubModuleLink, AuxSerialAnswers),
      KAV_LAYOUT_MEMBER(SubModuleLink, AuxSerialAnswerCount),
      KAV_LAYOUT_MEMBER(SubModuleLink, AuxSerialAnswerLength),
      KAV_LAYOUT_MEMBER(SubModuleLink, ItemIndex),
      KAV_LAYOUT_MEMBER(SubModuleLink, StepNumber),
      KAV_LAYOUT_MEMBER(SubModuleLink, ItemCount),
      KAV_LAYOUT_MEMBER(SubModuleLink, ItemDone),
      KAV_LAYOUT_MEMBER(SubModuleLink, PassedCount),
      KAV_LAYOUT_MEMBER(SubModuleLink, FailedCount),
      KAV_LAYOUT_MEMBER(SubModuleLink, NanCount),
      KAV_LAYOUT_MEMBER(SubModuleLink, RandomSeeded),
      KAV_LAYOUT_MEMBER(SubModuleLink, Canvas),
      KAV_LAYOUT_MEMBER(SubModuleLink, OperatorName),
      KAV_LAYOUT_MEMBER(SubModuleLink, ReportComment),
      KAV_LAYOUT_MEMBER(SubModuleLink, HeaderBitmapPath),
      KAV_LAYOUT_MEMBER(SubModuleLink, ExportDat),
      KAV_LAYOUT_MEMBER(SubModuleLink, ExportWordDoc),
      KAV_LAYOUT_MEMBER(SubModuleLink, ExportExcelSheet),
      KAV_LAYOUT_MEMBER(SubModuleLink, ExportHtmlPage),
      KAV_LAYOUT_MEMBER(SubModuleLink, ExportXmlFile),
      KAV_LAYOUT_MEMBER(SubModuleLink, CountNanAsFailed),
      KAV_LAYOUT_MEMBER(SubModuleLink, TacEntry),
      KAV_LAYOUT_MEMBER(SubModuleLink, ShortcutEntry),
      KAV_LAYOUT_MEMBER(SubModuleLink, C2kEntry),
      KAV_LAYOUT_MEMBER(SubModuleLink, ActiveExporter),
      KAV_LAYOUT_MEMBER(SubModuleLink, AnswerParts),
      KAV_LAYOUT_MEMBER(SubModuleLink, SystemSwitched),
      KAV_LAYOUT_MEMBER(SubModuleLink, SavedSecAddress),
      KAV_LAYOUT_MEMBER(SubModuleLink, MsSubscriberId),
      KAV_LAYOUT_MEMBER(SubModuleLink, MsSerialNumber),
      KAV_LAYOUT_MEMBER(SubModuleLink, SequenceName),
      KAV_LAYOUT_MEMBER(SubModuleLink, CurrentShortcut),
      KAV_LAYOUT_MEMBER(SubModuleLink, AutosaveRequest),
      KAV_LAYOUT_MEMBER(SubModuleLink, TesterOptions),
      KAV_LAYOUT_MEMBER(SubModuleLink, ViewMode),
      KAV_LAYOUT_MEMBER(SubModuleLink, ViewFilter),
      KAV_LAYOUT_MEMBER(SubModuleLink, SequenceStartTick),
      KAV_LAYOUT_MEMBER(SubModuleLink, SequenceEndTick),
      KAV_LAYOUT_MEMBER(SubModuleLink, ParamDefaults),
      KAV_LAYOUT_MEMBER(SubModuleLink, ParamTags),
      KAV_LAYOUT_MEMBER(SubModuleLink, ParamValues),
      // Fields added later stand after the last one item libraries were built with.
      KAV_LAYOUT_MEMBER(SubModuleLink, RunCutPosition),
      KAV_LAYOUT_MEMBER(SubModuleLink, RunCutReason),
      // The read order of repeated keys: the framework's own, but it sizes the object.
      PrivateAfter<std::map<std::string, int>>(KAV_LAYOUT_MEMBER(SubModuleLink, RunCutReason), "readCounts_")};
};

#pragma GCC diagnostic pop

namespace kav {

// Changed by hand only when the meaning of the interface changes without its layout.
constexpr uint64_t kFrameworkInterfaceVersion = 1;
// The tag of the framework's layout as the including code was compiled.
constexpr uint64_t InterfaceTag() {
  using namespace layout;
  return TagOf<TestItems, SubModuleLink, ReportCanvas, graphaxis, ExportData, TacAttenuationEntry,
               ShortcutAttenuationEntry, C2kAttenuationEntry, CommonSettingsBlock, ItemAttenuationRequest,
               ViewFilterRequest, ModuleDescriptor, StringEntry, BitmapEntry>(kFrameworkInterfaceVersion);
}

// The framework library's own value, for the loader's comparison.
KAV_API uint64_t FrameworkInterfaceTag();
// The framework's module descriptor (its six report words in English and German).
KAV_API ModuleHandle FrameworkModule();

}  // namespace kav

// Report words of the framework's string table.
enum : int { IDS_NOT_PERFORMED = 27, IDS_PASSED = 28, IDS_FAILED = 29, IDS_INVALID = 30, IDS_ANNEX = 37, IDS_NAN = 55 };
