// What every file-reader fuzz target shares: an application with fake items, a scripted dialog host, invariant checks.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemKit.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/ReportDocument.h"

namespace fuzz {

// Stops the run with a crash report when an invariant does not hold.
#define KAV_FUZZ_CHECK(cond)                                                       \
  do {                                                                             \
    if (!(cond)) {                                                                 \
      std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                \
    }                                                                              \
  } while (0)

// Serves as a test item driven by field tables: the load and save calls hand the parameter or
// measurement table to the kav field helpers together with the caller's block. It owns neither
// tables nor blocks; the spans must stay valid as long as the item, which the namespace-level
// tables below ensure.
class FakeItem : public TestItems {
public:
  FakeItem(std::span<const kav::Field> params, int32_t paramSize, std::span<const kav::Field> meas, int32_t measSize)
      : params_(params), paramSize_(paramSize), meas_(meas), measSize_(measSize) {}
  int32_t GetMeasDataSize(void* initset) override {
    // A measurement block whose size follows from the parameters, like the sweep items'.
    if (measSize_ >= 0) return measSize_;
    int32_t count = 0;
    // Reads the first four bytes of the parameter block, so an item with a negative measSize_
    // needs its count as first member, as SweepParams has, and a block of at least that size.
    std::memcpy(&count, initset, sizeof(count));
    // Clamping keeps a hostile count from asking for a huge block: 4 gives 32 bytes, -3 gives 0
    // and 1000 gives 128.
    return 8 * (count < 0 ? 0 : count > 16 ? 16 : count);
  }
  int32_t GetInitParamSize() override { return paramSize_; }
  void LoadDefaults(void* initset) override { kav::LoadFieldDefaults(params_, initset); }
  void LoadParameter(void* link, void* initset) override { kav::LoadFields(static_cast<SubModuleLink*>(link), params_, initset); }
  void SaveParameter(void* link, void* initset) override { kav::SaveFields(static_cast<SubModuleLink*>(link), params_, initset); }
  void LoadMeasdata(void* link, void*, void* measset) override {
    // An item without a measurement table, such as the sweep, leaves the block untouched, although
    // its size may be above 0.
    if (!meas_.empty()) kav::LoadFields(static_cast<SubModuleLink*>(link), meas_, measset);
  }
  void SaveMeasdata(void* link, void*, void* measset) override {
    if (!meas_.empty()) kav::SaveFields(static_cast<SubModuleLink*>(link), meas_, measset);
  }

private:
  std::span<const kav::Field> params_;
  int32_t paramSize_;
  std::span<const kav::Field> meas_;
  int32_t measSize_;
};

struct InitParams {
  uint32_t SelectedFctGroups;
  bool SkipReset;
  uint8_t reserved[3];
};
struct InitMeas {
  int32_t Verdict;
  char TesterId[12];
};
struct PowerParams {
  char Description[16];
  double AttenuationIn;
  int32_t Levels[3];
  // Fills the gap after the 12 bytes of Levels, so that Offset sits at byte 40 and the struct
  // takes 48 bytes; the field table has no entry for it.
  uint8_t reserved[4];
  double Offset;
};
struct PowerMeas {
  double Power;
  int32_t Verdict;
  uint8_t reserved[4];
};
struct SweepParams {
  int32_t Count;
  float Step;
};

inline const kav::Field kInitFields[] = {
    KAV_FIELD(InitParams, SelectedFctGroups, "Selected FctGroups", 262143),
    KAV_FIELD(InitParams, SkipReset, "Skip Reset", 0),
};
inline const kav::Field kInitMeasFields[] = {
    KAV_FIELD(InitMeas, Verdict, "Verdict", 0),
    KAV_TEXT(InitMeas, TesterId, "Tester ID", nullptr),
};
// The description default contains & and angle brackets, which XML text must escape, and Levels
// puts an array of three under one entry.
inline const kav::Field kPowerFields[] = {
    KAV_TEXT(PowerParams, Description, "Description", "Tx & Rx <power>"),
    KAV_FIELD(PowerParams, AttenuationIn, "Attenuation In", 1.5),
    KAV_FIELD(PowerParams, Levels, "Levels (dBm)", -60),
    KAV_FIELD(PowerParams, Offset, "2nd Offset", 0.25).ReadDefault(9.75),
};
inline const kav::Field kPowerMeasFields[] = {
    KAV_FIELD(PowerMeas, Power, "Power", 0),
    KAV_FIELD(PowerMeas, Verdict, "Verdict", 0).ReadDefault(7),
};
inline const kav::Field kSweepFields[] = {
    KAV_FIELD(SweepParams, Count, "Count", 4),
    KAV_FIELD(SweepParams, Step, "Step", 0.5),
};

// Answers the failed-loading dialog from the bits of each input.
class FuzzDialogHost : public kav::DialogHost {
public:
  uint32_t bits = 0;
  int MessageBox(const std::string&, const std::string&, unsigned) override { return kav::IDOK; }
  // Each dialog uses up the two lowest bits: bit 0 decides the click on 1129, bit 1 the answer.
  // With bits = 6 the first dialog gets only IDYES; the rotation then leaves 0x80000001, so the
  // next gets 1129 and IDNO. After 16 dialogs the pattern repeats.
  int RunModal(kav::dlg::DialogSession& session) override {
    if ((bits & 1) != 0) session.Click(1129);
    session.Click((bits & 2) != 0 ? kav::IDYES : kav::IDNO);
    bits = (bits >> 2) | (bits << 30);
    return session.Result();
  }
};

struct Context {
  CKavroApp app;
  CKavroDoc doc;
  FuzzDialogHost host;
  FakeItem init{kInitFields, sizeof(InitParams), kInitMeasFields, sizeof(InitMeas)};
  FakeItem power{kPowerFields, sizeof(PowerParams), kPowerMeasFields, sizeof(PowerMeas)};
  // The -1 makes the measurement size follow from Count.
  FakeItem sweep{kSweepFields, sizeof(SweepParams), {}, -1};
  std::string file;

  // The application and the dialog layer receive pointers to members of this object, so it must
  // stay at its address while they are in use.
  Context() {
    app.loadedItems = {&init, &power, &sweep};
    app.itemNames = {"Basic Initializing", "Power Level", "Sweep"};
    const char* tmp = std::getenv("TMPDIR");
    app.config->programDir = tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
    // The process id keeps fuzzers running in parallel from overwriting each other's file.
    file = app.config->programDir + "/kavro-fuzz-" + std::to_string(::getpid()) + ".SEQ";
    kav::SetDialogHost(&host);
  }

  // Hashes at most the first 64 bytes (FNV-1a), so the same input starts with the same dialog
  // answers whenever it is replayed. Call it before the reader runs; empty input leaves the start
  // value.
  void Seed(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size && i < 64; ++i) h = (h ^ data[i]) * 16777619u;
    host.bits = h;
  }

  // The sequence always has parallel lists and blocks of the items' sizes.
  void CheckSequence() {
    KAV_FUZZ_CHECK(app.sequenceIdents.size() == app.sequenceParams.size());
    for (size_t i = 0; i < app.sequenceIdents.size(); ++i) {
      TestItems* item = app.FindTestItem(app.sequenceIdents[i]);
      KAV_FUZZ_CHECK(item != nullptr);
      KAV_FUZZ_CHECK(app.sequenceParams[i].size() == static_cast<size_t>(item->GetInitParamSize()));
    }
  }

  // The document's three lists stay in step, and what it holds survives the binary form.
  void CheckDocument() {
    KAV_FUZZ_CHECK(doc.idents.size() == doc.paramBlocks.size());
    KAV_FUZZ_CHECK(doc.idents.size() == doc.measBlocks.size());
    for (size_t i = 0; i < doc.idents.size(); ++i) {
      TestItems* item = app.FindTestItem(doc.idents[i]);
      KAV_FUZZ_CHECK(item != nullptr);
      KAV_FUZZ_CHECK(doc.paramBlocks[i].size() == static_cast<size_t>(item->GetInitParamSize()));
      // Comes after the size check of the parameter block, because the sweep reads its count from
      // there.
      KAV_FUZZ_CHECK(doc.measBlocks[i].size() == static_cast<size_t>(item->GetMeasDataSize(doc.paramBlocks[i].data())));
    }
    // Copies are needed because reading the stored form back refills the same document.
    const kav::StringList idents = doc.idents;
    const std::vector<Block> params = doc.paramBlocks;
    const std::vector<Block> meas = doc.measBlocks;
    // With this bit cleared the document is written in binary form; the bit is not restored
    // afterwards.
    app.config->options &= ~OptionXmlFiles;
    const std::string stored = doc.Serialize(app);
    KAV_FUZZ_CHECK(doc.Serialize(stored, app));
    KAV_FUZZ_CHECK(doc.idents == idents && doc.paramBlocks == params && doc.measBlocks == meas);
  }
};

// Creates one context at first use and keeps it for all inputs of the process, so application and
// document state carries over unless a target resets it. It is never deleted, which keeps it valid
// for the exit handler that removes the scratch file.
inline Context& Get() {
  static Context* context = [] {
    auto* created = new Context();
    std::atexit([] { std::remove(Get().file.c_str()); });
    return created;
  }();
  return *context;
}

}  // namespace fuzz
