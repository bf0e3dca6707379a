// Tests of the TestItems base: interface text, interface tag, defaults an item inherits, the attenuation-mode question.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/TestItems.h"

// Small structures for the interface tag: each differs from another by one thing a
// plug-in built against it would misread, most at the same size.
namespace tagcase {
// The reference structure for the tag tests: count at offset 0, level at 4, value at 8, which
// makes 16 bytes where double is eight bytes long. The variants below are compared with it, so
// changing a member here changes what several rows of the tests prove.
struct Base { int32_t count; float level; double value; };
struct SameMembers { int32_t count; float level; double value; };
struct Swapped { float level; int32_t count; double value; };
struct Retyped { int32_t count; int32_t level; double value; };
// Two 16-bit members fill the four bytes that count takes in Base, so level and value keep their
// offsets and the size stays the same.
struct Narrowed { int16_t count; int16_t spare; float level; double value; };
struct Counters { int32_t passed; int32_t failed; };
// Types and offsets match Counters exactly; only the names trade places. A tag built from types
// and offsets alone could not tell the two apart.
struct CountersSwapped { int32_t failed; int32_t passed; };
struct ShortNumbers { std::vector<uint16_t> values; };
struct LongNumbers { std::vector<int32_t> values; };
struct Text { char name[8]; };
struct Bytes { uint8_t name[8]; };
struct Holder { Base inner; };
struct HolderRetyped { Retyped inner; };
struct ToText { const char* target; };
struct ToNumbers { const int32_t* target; };
// Equal sizes keep the tag tests meaningful: if one of these structures grew, its tag could differ
// through the size alone and the row would no longer show that the members count.
static_assert(sizeof(Base) == sizeof(Swapped) && sizeof(Base) == sizeof(Retyped) && sizeof(Base) == sizeof(Narrowed));
static_assert(sizeof(ShortNumbers) == sizeof(LongNumbers) && sizeof(Holder) == sizeof(HolderRetyped));

// Lists for the completeness check: padding is no member, a member left out is.
struct Padded { bool flag; double value; };
// The list below names only a and c. That leaves bytes 4 to 7 uncovered, and alignment cannot
// explain the gap, since c could have started at 4. In Padded, by contrast, value must be aligned
// for a double, so the gap after flag is genuine padding.
struct MiddleLeftOut { int32_t a; int32_t b; int32_t c; };
// Only a is listed, so the list ends at byte 4 of an 8-byte structure whose alignment is 4; the
// rest is too large to be tail padding.
struct LastLeftOut { int32_t a; int32_t b; };
struct OutOfOrder { int32_t a; int32_t b; };
// The virtual destructor gives the object a hidden pointer ahead of a. Its list must name that
// pointer as well, or the leading bytes stay unexplained.
struct Virtual {
  virtual ~Virtual() = default;
  int32_t a;
};
// Declared like Virtual, but its list starts at a, so the bytes before a belong to no listed
// member.
struct VirtualWithoutVtable {
  virtual ~VirtualWithoutVtable() = default;
  int32_t a;
};
// Base with a field added: among its members, and after them.
struct AddedAmong { int32_t count; int32_t added; float level; double value; };
// The first three members keep the offsets they have in Base, whereas in AddedAmong the new member
// pushes level from 4 to 8 and value from 8 to 16.
struct AddedAfter { int32_t count; float level; double value; int32_t added; };
}  // namespace tagcase

// Specialises the layout description for one structure. It has to be used outside any other
// namespace and before the first tag or check that needs the structure. The alias T exists only
// inside the specialisation, yet the arguments can use it because they are expanded there. The
// order of the arguments becomes the order of the list.
#define TAGCASE_LIST(Type, ...)                                  \
  template <>                                                    \
  struct kav::layout::Described<tagcase::Type> {                 \
    using T = tagcase::Type;                                     \
    static constexpr bool listed = true;                         \
    static constexpr Member members[] = {__VA_ARGS__};           \
  };
// Lists follow the declaration order of their own structure, so Swapped starts with level. The
// exceptions are deliberate: MiddleLeftOut, LastLeftOut and VirtualWithoutVtable omit something,
// and OutOfOrder reverses its two members.
TAGCASE_LIST(Base, KAV_LAYOUT_MEMBER(T, count), KAV_LAYOUT_MEMBER(T, level), KAV_LAYOUT_MEMBER(T, value))
TAGCASE_LIST(SameMembers, KAV_LAYOUT_MEMBER(T, count), KAV_LAYOUT_MEMBER(T, level), KAV_LAYOUT_MEMBER(T, value))
TAGCASE_LIST(Swapped, KAV_LAYOUT_MEMBER(T, level), KAV_LAYOUT_MEMBER(T, count), KAV_LAYOUT_MEMBER(T, value))
TAGCASE_LIST(Retyped, KAV_LAYOUT_MEMBER(T, count), KAV_LAYOUT_MEMBER(T, level), KAV_LAYOUT_MEMBER(T, value))
TAGCASE_LIST(Narrowed, KAV_LAYOUT_MEMBER(T, count), KAV_LAYOUT_MEMBER(T, spare), KAV_LAYOUT_MEMBER(T, level),
             KAV_LAYOUT_MEMBER(T, value))
TAGCASE_LIST(Counters, KAV_LAYOUT_MEMBER(T, passed), KAV_LAYOUT_MEMBER(T, failed))
TAGCASE_LIST(CountersSwapped, KAV_LAYOUT_MEMBER(T, failed), KAV_LAYOUT_MEMBER(T, passed))
TAGCASE_LIST(ShortNumbers, KAV_LAYOUT_MEMBER(T, values))
TAGCASE_LIST(LongNumbers, KAV_LAYOUT_MEMBER(T, values))
TAGCASE_LIST(Text, KAV_LAYOUT_MEMBER(T, name))
TAGCASE_LIST(Bytes, KAV_LAYOUT_MEMBER(T, name))
TAGCASE_LIST(Holder, KAV_LAYOUT_MEMBER(T, inner))
TAGCASE_LIST(HolderRetyped, KAV_LAYOUT_MEMBER(T, inner))
TAGCASE_LIST(ToText, KAV_LAYOUT_MEMBER(T, target))
TAGCASE_LIST(ToNumbers, KAV_LAYOUT_MEMBER(T, target))
TAGCASE_LIST(Padded, KAV_LAYOUT_MEMBER(T, flag), KAV_LAYOUT_MEMBER(T, value))
TAGCASE_LIST(MiddleLeftOut, KAV_LAYOUT_MEMBER(T, a), KAV_LAYOUT_MEMBER(T, c))
TAGCASE_LIST(LastLeftOut, KAV_LAYOUT_MEMBER(T, a))
TAGCASE_LIST(OutOfOrder, KAV_LAYOUT_MEMBER(T, b), KAV_LAYOUT_MEMBER(T, a))
TAGCASE_LIST(AddedAmong, KAV_LAYOUT_MEMBER(T, count), KAV_LAYOUT_MEMBER(T, added), KAV_LAYOUT_MEMBER(T, level),
             KAV_LAYOUT_MEMBER(T, value))
TAGCASE_LIST(AddedAfter, KAV_LAYOUT_MEMBER(T, count), KAV_LAYOUT_MEMBER(T, level), KAV_LAYOUT_MEMBER(T, value),
             KAV_LAYOUT_MEMBER(T, added))
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
TAGCASE_LIST(Virtual, kVtablePointer, KAV_LAYOUT_MEMBER(T, a))
TAGCASE_LIST(VirtualWithoutVtable, KAV_LAYOUT_MEMBER(T, a))
#pragma GCC diagnostic pop

namespace {

TEST(VerificationString, CopiesLikeStrncpy) {
  const std::string text = "Q&N Pavix DLL Version 1.70";
  // The cases rest on this length: 80 bytes leave 54 zeros after the text, 27 leave one, 26 leave
  // none, and 10 cut the text.
  ASSERT_EQ(text.size(), 26u);
  struct Case {
    int length;
    std::string expected;  // the first `length` bytes
  } cases[] = {
      {80, text + std::string(54, '\0')},
      {27, text + std::string(1, '\0')},
      {26, text},
      {10, text.substr(0, 10)},
      {0, ""},
  };
  TestItems item;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    char buffer[96];
    // Refilled for each case so bytes from the previous one cannot pass as a result. The filler is
    // not zero, so zeros that were written differ from bytes left alone.
    std::memset(buffer, '#', sizeof(buffer));
    item.GetVerificationString(buffer, c.length);
    // Building the string with an explicit length keeps the zeros in the comparison; a plain C
    // string would stop at the first one.
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(c.length)), c.expected);
    EXPECT_EQ(buffer[c.length], '#');  // nothing beyond the length, no terminator added
  }
}

TEST(BaseDefaults, AnItemThatOverridesNothing) {
  TestItems item;
  SubModuleLink link;
  unsigned char block[16];
  // A pattern other than zero, so that a default which clears the block is noticed as well as one
  // which fills it.
  std::memset(block, 0xA5, sizeof(block));
  unsigned char copy[16];
  std::memcpy(copy, block, sizeof(block));

  EXPECT_EQ(item.GetMeasDataSize(block), 0);
  EXPECT_EQ(item.GetInitParamSize(), 0);
  char name[80];
  std::memset(name, '#', sizeof(name));
  item.GetName(name, sizeof(name));
  EXPECT_STREQ(name, "Undefined");
  EXPECT_EQ(name[79], '\0');  // strncpy fills the rest
  EXPECT_TRUE(item.ExecuteTest(&link, block));
  EXPECT_TRUE(item.EvaluateResult(&link, block, block));
  EXPECT_TRUE(item.DemoResult(&link, block, block));
  EXPECT_TRUE(item.DisplayResult(&link, block, block, 0));
  EXPECT_TRUE(item.DisplayGraphic(&link, block, block, 3));
  EXPECT_EQ(item.GetDescription(block), nullptr);
  // These calls return nothing, so their having no effect is judged afterwards, by comparing the
  // block with its copy and by the link's list of tags.
  item.ConfigureTest(block);
  item.LoadDefaults(block);
  item.CommonSettings(block, block);
  item.LoadParameter(&link, block);
  item.SaveParameter(&link, block);
  item.LoadMeasdata(&link, block, block);
  item.SaveMeasdata(&link, block, block);
  EXPECT_EQ(std::memcmp(block, copy, sizeof(block)), 0);
  EXPECT_TRUE(link.ParamTags.empty());
}

TEST(BaseDefaults, NameCutToTheBufferWithoutTerminator) {
  TestItems item;
  char name[8];
  std::memset(name, '#', sizeof(name));
  // Four bytes hold "Unde" and the fifth keeps its filler, which shows that no terminator is
  // squeezed in or added behind.
  item.GetName(name, 4);
  EXPECT_EQ(std::string(name, 5), "Unde#");
  item.GetName(name, 0);
  item.GetName(nullptr, 10);  // must not crash
  EXPECT_EQ(std::string(name, 5), "Unde#");
}

TEST(SeparatePartsPointerForm, SplitsLikeTheLink) {
  TestItems item;
  // The old entry must be gone afterwards: the result replaces the list and is not appended to it.
  kav::StringList parts = {"old"};
  // Comma and semicolon both separate, and the two semicolons in a row yield an empty part, so
  // four parts come out.
  std::string text = "1,2;;x";
  item.SeparateParts(&parts, &text);
  EXPECT_EQ(parts, (kav::StringList{"1", "2", "", "x"}));
  // A null list or a null text leaves everything as it was, hence still four parts.
  item.SeparateParts(nullptr, &text);
  item.SeparateParts(&parts, nullptr);
  EXPECT_EQ(parts.size(), 4u);
}

TEST(AttTakenFromTable, TruthTable) {
  kav::HeadlessMessagePort port;
  kav::LRESULT mode = 0;
  // The handler captures mode by reference, so each value the loop assigns is what the item gets
  // as its next answer.
  port.SetHandler(kav::UM_GET_ATTENUATION_MODE, [&mode](kav::WPARAM, kav::LPARAM) { return mode; });
  kav::SetMainWindowPort(&port);
  struct Case {
    int mode;
    bool ownValues;
    bool expected;
  } cases[] = {{0, false, false}, {0, true, false}, {1, false, true}, {1, true, false},
               {2, false, true},  {2, true, true},  {3, false, false}, {-1, false, false}};
  // Mode 1 uses the table only when the item has no values of its own, mode 2 uses it either way,
  // and 0, 3 and -1 never do.
  TestItems item;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " own " << c.ownValues);
    mode = c.mode;
    EXPECT_EQ(item.AttTakenFromTable(c.ownValues), c.expected);
  }
  // One log entry for each call: the item asks the window every time and keeps no earlier answer.
  EXPECT_EQ(port.Log().size(), std::size(cases));
  // The port is a local object, so it must be unregistered before it goes out of scope, or later
  // tests would reach a dead pointer.
  kav::SetMainWindowPort(nullptr);
  EXPECT_FALSE(item.AttTakenFromTable(false));  // no window: no table
}

TEST(InterfaceTag, FollowsTheLayoutNotOnlyTheSize) {
  using kav::layout::StructTag;
  using kav::layout::TagOf;
  using namespace tagcase;
  struct Case {
    const char* what;
    uint64_t tag;
    uint64_t other;
    bool same;
  } cases[] = {
      {"another structure with the same members", StructTag<Base>(), StructTag<SameMembers>(), true},
      {"two members swapped", StructTag<Base>(), StructTag<Swapped>(), false},
      {"a member of another type of the same size", StructTag<Base>(), StructTag<Retyped>(), false},
      {"a member narrowed, a spare one beside it", StructTag<Base>(), StructTag<Narrowed>(), false},
      {"two members of one type swapped", StructTag<Counters>(), StructTag<CountersSwapped>(), false},
      {"a vector of other numbers", StructTag<ShortNumbers>(), StructTag<LongNumbers>(), false},
      {"text against bytes", StructTag<Text>(), StructTag<Bytes>(), false},
      {"a structure held as a member changed", StructTag<Holder>(), StructTag<HolderRetyped>(), false},
      {"a pointer to text against one to numbers", StructTag<ToText>(), StructTag<ToNumbers>(), false},
      {"one structure of several changed", TagOf<Base, Counters>(1), TagOf<Swapped, Counters>(1), false},
      {"the same structures in another order", TagOf<Base, Counters>(1), TagOf<Counters, Base>(1), false},
      {"the interface version changed", TagOf<Base, Counters>(1), TagOf<Base, Counters>(2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Compares the outcome with the expectation, so one loop covers rows that must match as well
    // as rows that must differ.
    EXPECT_EQ(c.tag == c.other, c.same);
  }
}

TEST(InterfaceTag, CompletenessCheckFindsAMemberLeftOut) {
  using kav::layout::Complete;
  using namespace tagcase;
  // The results are stored as plain values and checked at run time, so a wrong one names its row
  // instead of stopping the build.
  struct Case {
    const char* what;
    bool complete;
    bool expected;
  } cases[] = {
      {"all members", Complete<Base>(), true},
      {"members around padding", Complete<Padded>(), true},
      {"a structure held as a member", Complete<Holder>(), true},
      {"a member in the middle left out", Complete<MiddleLeftOut>(), false},
      {"the last member left out", Complete<LastLeftOut>(), false},
      {"listed out of order", Complete<OutOfOrder>(), false},
      {"vtable pointer listed", Complete<Virtual>(), true},
      {"vtable pointer left out", Complete<VirtualWithoutVtable>(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.complete, c.expected);
  }
}

// A library built for a structure's documented members finds them where it expects them only
// while every member added later stands after them.
TEST(InterfaceTag, DocumentedMembersStayFirst) {
  using kav::layout::OpensWith;
  using namespace tagcase;
  // Names in their required order. Base and AddedAfter begin with all three; Counters has two
  // members, neither of them among these names.
  constexpr std::string_view documented[] = {"count", "level", "value"};
  constexpr std::string_view documentedVirtual[] = {"<vtable>", "a"};
  struct Case {
    const char* what;
    bool opens;
    bool expected;
  } cases[] = {
      {"exactly the documented members", OpensWith<Base>(documented), true},
      {"a member added after them", OpensWith<AddedAfter>(documented), true},
      {"a member added among them", OpensWith<AddedAmong>(documented), false},
      {"two of them swapped", OpensWith<Swapped>(documented), false},
      {"one of them missing", OpensWith<Counters>(documented), false},
      {"the vtable pointer first", OpensWith<Virtual>(documentedVirtual), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.opens, c.expected);
  }
  // Both lists cover their whole structure, so the different answers above come from where the
  // added member stands and not from a gap in a list.
  static_assert(kav::layout::Complete<AddedAmong>() && kav::layout::Complete<AddedAfter>());
}

TEST(Framework, IdentityAndReportWords) {
  // The program compares a plug-in's tag with the framework library's own value.
  EXPECT_EQ(kav::FrameworkInterfaceTag(), kav::InterfaceTag());
  kav::ModuleHandle module = kav::FrameworkModule();
  // Stops the test here on null, because the next line reads through the pointer.
  ASSERT_NE(module, nullptr);
  EXPECT_STREQ(module->name, "KavFunc");
  // The words expected below are English, so the language is chosen before any string is loaded.
  kav::SetLanguage(kav::LangEnglish);
  EXPECT_EQ(kav::LoadString(module, IDS_PASSED), "passed");
  EXPECT_EQ(kav::LoadString(module, IDS_NAN), "NAN");
}

TEST(SubModuleLinkConstruction, NoGroupHasAnAddress) {
  SubModuleLink link;
  // -1 marks a group without an address; zero would not do as a check for this, since the test
  // expects exactly -1 in every slot.
  for (int32_t address : link.SecAddressTable) EXPECT_EQ(address, -1);
  EXPECT_EQ(link.SavedSecAddress, -1);
  EXPECT_TRUE(link.RandomSeeded);
  EXPECT_TRUE(link.ParamTags.empty());
  // Samples taken from the name table by enumerator: if an entry were inserted in the table or the
  // enumeration alone, the names behind it would shift and a sample there would fail.
  EXPECT_STREQ(kFunctionGroupNames[SecAddrRFNSig], "RF_NSig");
  EXPECT_STREQ(kFunctionGroupNames[SecAddrGSM400Sig], "GSM400MS_Sig");
  EXPECT_STREQ(kFunctionGroupNames[SecAddrCDMACellNSig], "CDMA_Cell_MS_NSig");
  EXPECT_STREQ(kFunctionGroupNames[SecAddrWCDMANSig], "WCDMA19UEFDD_NSig");
  EXPECT_STREQ(kFunctionGroupNames[SecAddrEVDOSig], "EVDO1XAT_Sig");
}

}  // namespace
