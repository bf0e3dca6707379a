// A small test item for the loader's and the sequence files' tests; defines pick the variant.
//   FAKE_NAME          the item's name (a string literal)
//   FAKE_LARGE_BLOCK   a larger parameter block (the "B" item)
//   FAKE_NAME_THROWS   GetName throws instead of answering
//   FAKE_FOREIGN_TAG   carries a hand-written descriptor whose interface tag is not this framework's
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "kav/ItemKit.h"

#ifndef FAKE_NAME
#error FAKE_NAME must name the item
#endif

namespace {

// The parameter block as the sequence files store it, byte for byte.
struct FakeParams {
  int32_t Level;
  int32_t Unused;  // keeps the double on its 8-byte boundary, written 0
  double Frequency;
  char Label[16];
#ifdef FAKE_LARGE_BLOCK
  char Extra[64];
#endif
};
#ifdef FAKE_LARGE_BLOCK
static_assert(sizeof(FakeParams) == 96);
#else
static_assert(sizeof(FakeParams) == 32);
#endif
static_assert(offsetof(FakeParams, Frequency) == 8 && offsetof(FakeParams, Label) == 16);

struct FakeMeas {
  int32_t Result;
};
static_assert(sizeof(FakeMeas) == 4);

const kav::Field kParamFields[] = {
    KAV_FIELD(FakeParams, Level, "Level", 5),
    KAV_FIELD(FakeParams, Frequency, "Frequency", 900.2),
    KAV_TEXT(FakeParams, Label, "Label", "fake"),
#ifdef FAKE_LARGE_BLOCK
    KAV_TEXT(FakeParams, Extra, "Extra", "extra"),
#endif
};

class myTestItem : public TestItems {
public:
  int32_t GetMeasDataSize(void*) override { return sizeof(FakeMeas); }
  int32_t GetInitParamSize() override { return sizeof(FakeParams); }
  // strncpy semantics like every item: no terminator when the name fills the buffer.
  void GetName(char* buffer, int length) override {
#ifdef FAKE_NAME_THROWS
    (void)buffer;
    (void)length;
    throw std::runtime_error("GetName failed");
#else
    if (buffer != nullptr && length > 0) std::strncpy(buffer, FAKE_NAME, static_cast<size_t>(length));
#endif
  }
  void LoadDefaults(void* initset) override { kav::LoadFieldDefaults(kParamFields, initset); }
  bool ExecuteTest(void* link, void*) override {
    Link = static_cast<SubModuleLink*>(link);
    return true;
  }
  bool EvaluateResult(void* link, void*, void* measset) override {
    Link = static_cast<SubModuleLink*>(link);
    if (measset != nullptr) static_cast<FakeMeas*>(measset)->Result = 1;
    return true;
  }
  bool DemoResult(void* link, void* initset, void* measset) override { return EvaluateResult(link, initset, measset); }
  bool DisplayResult(void* link, void*, void*, int) override {
    Link = static_cast<SubModuleLink*>(link);
    return true;
  }
  bool DisplayGraphic(void* link, void*, void*, int) override {
    Link = static_cast<SubModuleLink*>(link);
    return true;
  }
  void LoadParameter(void* link, void* initset) override {
    Link = static_cast<SubModuleLink*>(link);
    kav::LoadFields(Link, kParamFields, initset);
  }
  void SaveParameter(void* link, void* initset) override {
    Link = static_cast<SubModuleLink*>(link);
    kav::SaveFields(Link, kParamFields, initset);
  }
  void LoadMeasdata(void* link, void*, void*) override { Link = static_cast<SubModuleLink*>(link); }
  void SaveMeasdata(void* link, void*, void*) override { Link = static_cast<SubModuleLink*>(link); }
};

#ifdef FAKE_FOREIGN_TAG
// What a library built against another framework layout carries: everything right but the tag.
const kav::StringEntry kStrings[] = {{0, "", ""}};
const kav::BitmapEntry kBitmaps[] = {{0, ""}};
const kav::ModuleDescriptor kDescriptor = {"FakeForeignTag", {2, 3, 4, 12}, kStrings, 0, kBitmaps, 0,
                                           kav::InterfaceTag() ^ 0x1u};
#endif

}  // namespace

#ifdef FAKE_FOREIGN_TAG
extern "C" KAV_API kav::ModuleHandle KavModuleDescriptor() { return &kDescriptor; }
#endif

KAV_ITEM_LIBRARY(myTestItem, FakeParams, FakeMeas)
