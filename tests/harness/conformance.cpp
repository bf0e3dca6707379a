// Conformance test of one item plug-in (or, with --all, of every plug-in in a folder): what the program relies on.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "DialogFields.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "MeasuringContexts.h"
#include "ReportReading.h"
#include "kav/ExportData.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/PathLossRecords.h"
#include "kav/Trace.h"

namespace {

std::string g_path;
std::string g_folder;
std::string g_loadError;
kav::test::LoadedItem* g_item = nullptr;
// The file name the library traces its loading and unloading under, and what it traced on a first load and unload.
std::string g_traceName;
std::vector<std::string> g_traced;
std::vector<std::string> g_loadTrace;
std::vector<std::string> g_unloadTrace;
// The loader keeps a library whose code has unique symbols (the debug build's inline statics) until the
// process ends; its unload line comes then, not at dlclose.
bool g_stayedLoaded = false;
void CaptureTrace(const char* text) { g_traced.emplace_back(text); }

// Loads the library once and unloads it again before the program's own load, with the trace captured.
void TraceLoadAndUnload(const std::string& path) {
  kav::SetTraceSink(CaptureTrace);
  if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    g_loadTrace = std::exchange(g_traced, {});
    dlclose(handle);
    g_unloadTrace = std::exchange(g_traced, {});
    if (void* kept = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
      g_stayedLoaded = true;
      dlclose(kept);
    }
  }
  kav::SetTraceSink(nullptr);
}

using kav::test::PluginsIn;

class Conformance : public ::testing::Test {
protected:
  void SetUp() override {
    if (!g_item) GTEST_SKIP() << "no item loaded";
    item = g_item->Item();
  }
  TestItems* item = nullptr;
  SubModuleLink link;
};

TEST(ConformanceLoad, LoadsLikeTheProgramAndCarriesTheInterfaceTag) {
  if (!g_folder.empty()) GTEST_SKIP();
  ASSERT_TRUE(g_item) << g_loadError;
  kav::test::LoadedItem* loaded = g_item;
  ASSERT_NE(loaded->Module(), nullptr);
  EXPECT_EQ(loaded->Module()->interfaceTag, kav::InterfaceTag()) << "built against another framework layout";
  EXPECT_EQ(loaded->Module()->interfaceTag, kav::FrameworkInterfaceTag());
  ASSERT_NE(loaded->Layout(), nullptr) << "no KavItemLayout: build the library with KAV_ITEM_LIBRARY";
  char text[80];
  std::memset(text, 'x', sizeof text);
  loaded->Item()->GetVerificationString(text, 80);
  EXPECT_STREQ(text, kav::kInterfaceText);
}

// The debugger trace names the library's file when it is loaded and when it is unloaded, once each.
TEST(ConformanceLoad, TracesItsFileNameWhenLoadedAndUnloaded) {
  if (g_traceName.empty()) GTEST_SKIP() << "no trace name given";
  EXPECT_EQ(g_loadTrace, std::vector<std::string>{g_traceName + ".DLL Initializing!\n"});
  if (g_stayedLoaded) {
    EXPECT_TRUE(g_unloadTrace.empty()) << "the library is still loaded, so it cannot have said it left";
  } else {
    EXPECT_EQ(g_unloadTrace, std::vector<std::string>{g_traceName + ".DLL Terminating!\n"});
  }
}

TEST_F(Conformance, NameIsPresentShortAndInBothLanguages) {
  for (int language : {kav::LangEnglish, kav::LangGerman}) {
    kav::SetLanguage(language);
    char name[81];
    std::memset(name, 0, sizeof name);
    item->GetName(name, 80);
    size_t length = strnlen(name, 80);
    EXPECT_GT(length, 0u) << "language " << language;
    EXPECT_LT(length, 80u) << "language " << language;
  }
  kav::SetLanguage(kav::LangEnglish);
}

TEST_F(Conformance, BlockSizesMatchTheDeclaredLayouts) {
  ASSERT_NE(g_item->Layout(), nullptr);
  std::vector<uint8_t> params = g_item->DefaultParams();
  EXPECT_EQ(item->GetInitParamSize(), g_item->Layout()->paramSize);
  EXPECT_EQ(item->GetMeasDataSize(params.data()), g_item->Layout()->measSize);
}

// Defaults -> store -> a zeroed block must give the same bytes, for sequence files
// (missing keys keep the block) and for reports (missing keys take defaults).
TEST_F(Conformance, ParametersSurviveTheStore) {
  std::vector<uint8_t> params = g_item->DefaultParams();
  for (bool defaults : {false, true}) {
    link.ClearParams();
    item->SaveParameter(&link, params.data());
    kav::StringList tags = link.ParamTags, values = link.ParamValues;
    ASSERT_EQ(tags.size(), values.size());
    link.ClearParams();
    link.ParamDefaults = defaults;
    for (size_t i = 0; i < tags.size(); ++i) link.AddParam(tags[i], values[i]);
    std::vector<uint8_t> back(params.size(), 0);
    item->LoadParameter(&link, back.data());
    EXPECT_EQ(back, params) << "ParamDefaults " << defaults;
  }
}

TEST_F(Conformance, MeasurementsSurviveTheStore) {
  std::vector<uint8_t> params = g_item->DefaultParams();
  std::vector<uint8_t> meas(static_cast<size_t>(std::max(0, item->GetMeasDataSize(params.data()))), 0);
  link.ClearParams();
  item->SaveMeasdata(&link, params.data(), meas.data());
  kav::StringList tags = link.ParamTags, values = link.ParamValues;
  link.ClearParams();
  link.ParamDefaults = true;
  for (size_t i = 0; i < tags.size(); ++i) link.AddParam(tags[i], values[i]);
  std::vector<uint8_t> back(meas.size(), 0);
  item->LoadMeasdata(&link, params.data(), back.data());
  EXPECT_EQ(back, meas);
}

TEST_F(Conformance, DisplayOfAZeroedBlockEnds) {
  std::vector<uint8_t> params = g_item->DefaultParams();
  std::vector<uint8_t> meas(static_cast<size_t>(std::max(0, item->GetMeasDataSize(params.data()))), 0);
  kav::RecordingSurface surface;
  kav::ReportFont fonts[8];
  kav::test::PrepareCanvas(link, &surface, fonts);
  bool ended = false;
  for (int part = 0; part < 1000 && !ended; ++part) ended = item->DisplayResult(&link, params.data(), meas.data(), part);
  EXPECT_TRUE(ended) << "DisplayResult never returned true";
  ended = false;
  for (int part = 0; part < 1000 && !ended; ++part) ended = item->DisplayGraphic(&link, params.data(), meas.data(), part);
  EXPECT_TRUE(ended) << "DisplayGraphic never returned true";
}

TEST_F(Conformance, CancelledConfigurationLeavesTheBlockUnchanged) {
  kav::ScriptedDialogHost host;  // no script queued: every dialog is cancelled
  kav::DialogHost* old = kav::GetDialogHost();
  kav::SetDialogHost(&host);
  std::vector<uint8_t> params = g_item->DefaultParams();
  std::vector<uint8_t> before = params;
  item->ConfigureTest(params.data());
  kav::SetDialogHost(old);
  EXPECT_EQ(params, before);
}

// ---------------------------------------------------------------- blocks as any file may hold them
//
// Sequence and report files hand an item its blocks byte for byte, so every operation must cope
// with any byte in any field: a flag byte of 2, a text without terminator, a number outside every
// range. Each block lies between guard bytes that must stay as they were.

// How a block is filled: one byte everywhere, or the bytes of a fixed seed.
struct BlockFill {
  const char* name;
  int byte;  // the byte of every position, or -1 for seeded random bytes
  uint32_t seed;
};
void PrintTo(const BlockFill& fill, std::ostream* os) { *os << fill.name; }

const BlockFill kFills[] = {
    {"Bytes02", 0x02, 0}, {"BytesFF", 0xFF, 0}, {"Random1", -1, 1}, {"Random2", -1, 2}, {"Random3", -1, 3},
};

// What the instruments answer to every step that sent commands: the texts in turn, one per
// answered step (none: the answer lists stay empty).
struct AnswerCase {
  const char* name;
  std::vector<std::string> texts;
};
void PrintTo(const AnswerCase& answer, std::ostream* os) { *os << answer.name; }

const AnswerCase kAnswers[] = {
    {"NoAnswer", {}},
    {"EmptyText", {""}},
    {"Nan", {"NAN"}},
    {"Separators", {",,,;;"}},
    {"LongText", {std::string(300, '9')}},
    {"Overflow", {"1e999"}},
    {"Negative", {"-5"}},
    // The words items wait for, so that a run gets past its waits, among numbers no field holds
    // (the last case: the store's runs take it).
    {"TesterWords",
     {"Dorn,1e999", "CEST", "SYNC", "ATT", "TEST", "TED", "CED", "SOFF", "RF1", "AUT", "SSL", "BATC", "0",
      "MATC,1e999,-1e999,NAN", "1e999,-1e999,NAN,-5,,;", "OK"}},
};

// Value texts a damaged file may hold under any key.
const std::string kGarbageValues[] = {"", "NAN", ",,,;;", std::string(300, '9'), "1e999", "-1e999", "-5"};

// A scanned code as long as no field takes it.
const std::string kLongScannedCode(300, '7');

constexpr int kMaxSteps = 64;
constexpr int kMaxRepeats = 16;
// Answers a guided run chooses at most.
constexpr size_t kMaxGuidedAnswers = 200;
constexpr int kMaxParts = 1000;
// Larger than any block a program would allocate for one item.
constexpr int32_t kMaxBlockSize = 1 << 24;

// A block inside a larger allocation, with guard bytes before and after it. The guards keep
// the block at the allocation's alignment, as the program's blocks are.
class GuardedBlock {
public:
  static constexpr size_t kGuard = 64;

  // Each salt draws its own guard pattern: a field placed past the block that carries the guard bytes of one block
  // through the store into another breaks the other's guards instead of writing back what was there.
  GuardedBlock(size_t size, const BlockFill& fill, uint32_t salt)
      : size_(size), guardSalt_(static_cast<uint8_t>(salt * 113u)), bytes_(size + 2 * kGuard) {
    // Byte by byte only where it must be: a scan's block holds megabytes, and runs make thousands of blocks.
    uint8_t* bytes = bytes_.data();
    for (size_t i = 0; i < kGuard; ++i) bytes[i] = GuardByte(i);
    for (size_t i = kGuard + size_; i < bytes_.size(); ++i) bytes[i] = GuardByte(i);
    uint8_t* block = bytes + kGuard;
    if (fill.byte >= 0) {
      std::memset(block, fill.byte, size_);
    } else {
      std::mt19937 random(fill.seed * 7919u + salt);
      for (size_t i = 0; i < size_; ++i) block[i] = static_cast<uint8_t>(random() >> 24);
    }
  }

  uint8_t* data() { return bytes_.data() + kGuard; }
  size_t size() const { return size_; }
  std::vector<uint8_t> Bytes() const {
    return std::vector<uint8_t>(bytes_.begin() + kGuard, bytes_.begin() + static_cast<std::ptrdiff_t>(kGuard + size_));
  }

  ::testing::AssertionResult GuardsIntact() const {
    for (size_t i = 0; i < kGuard; ++i)
      if (bytes_[i] != GuardByte(i))
        return ::testing::AssertionFailure() << "byte " << (kGuard - i) << " before the " << size_
                                             << "-byte block was written";
    for (size_t i = kGuard + size_; i < bytes_.size(); ++i)
      if (bytes_[i] != GuardByte(i))
        return ::testing::AssertionFailure() << "byte " << (i - kGuard - size_) << " past the end of the " << size_
                                             << "-byte block was written";
    return ::testing::AssertionSuccess();
  }

  // A text the item hands out: when it lies in this allocation, it lies in the block and ends there.
  ::testing::AssertionResult HoldsTerminatedText(const char* text) const {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* begin = bytes_.data();
    const uint8_t* block = begin + kGuard;
    const uint8_t* end = block + size_;
    if (p < begin || p >= begin + bytes_.size()) return ::testing::AssertionSuccess();  // the item's own text
    if (p < block || p >= end) return ::testing::AssertionFailure() << "the text lies outside the block";
    if (std::memchr(p, 0, static_cast<size_t>(end - p)) == nullptr)
      return ::testing::AssertionFailure() << "the text at byte " << (p - block) << " runs past the block";
    return ::testing::AssertionSuccess();
  }

private:
  uint8_t GuardByte(size_t i) const { return static_cast<uint8_t>(0xA5 ^ (i * 29) ^ guardSalt_); }
  size_t size_;
  uint8_t guardSalt_;
  std::vector<uint8_t> bytes_;
};

// What such blocks may reach during a run: a folder of their own as working directory and as the
// program's and the sequence's folder (items keep state files there), a main window that answers
// nothing else, dialogs that are cancelled and message boxes answered at once. Items open no port
// themselves: the sequencer does, and here nothing does.
class SafeContext {
public:
  SafeContext() : dir_(std::make_unique<kav::test::TempDir>("kav-conformance")) { Enter(dir_->Path()); }
  // In `folder`, which the context empties when it ends: runs one after another in one folder see no more of each
  // other than runs in folders of their own, and a folder for each of many thousand short runs costs the disk
  // more than the runs cost.
  explicit SafeContext(const std::string& folder) : emptied_(folder) { Enter(folder); }
  ~SafeContext() {
    if (!saved_.empty() && chdir(saved_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << saved_;
    if (emptied_.empty()) return;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(emptied_, error))
      std::filesystem::remove_all(entry.path(), error);
  }
  SafeContext(const SafeContext&) = delete;
  SafeContext& operator=(const SafeContext&) = delete;

  kav::ScriptedDialogHost& Dialogs() { return *dialogs_; }
  kav::HeadlessMessagePort& Port() { return *port_; }

private:
  void Enter(const std::string& folder) {
    folder_ = folder;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) saved_ = cwd;
    if (folder_.empty() || chdir(folder_.c_str()) != 0) ADD_FAILURE() << "cannot work in " << folder_;
    for (unsigned message : {kav::UM_GET_PROGRAM_DIR, kav::UM_GET_SEQUENCE_DIR})
      port_->SetHandler(message, [this](kav::WPARAM, kav::LPARAM) {
        return reinterpret_cast<kav::LRESULT>(folder_.c_str());
      });
    port_->SetHandler(kav::UM_GET_SCANNED_CODE, [](kav::WPARAM, kav::LPARAM) {
      return reinterpret_cast<kav::LRESULT>(kLongScannedCode.c_str());
    });
  }

  std::unique_ptr<kav::test::TempDir> dir_;
  std::string folder_, emptied_;
  std::string saved_;
  kav::test::ScopedDialogs dialogs_;
  kav::test::ScopedPort port_;
};

// What the items before this one left in the context.
struct LinkState {
  const char* name;
  int current;          // the function group the run is on (-1: none assigned yet; SecAddrCount: none)
  const char* options;  // the tester's option list
};
void PrintTo(const LinkState& state, std::ostream* os) { *os << state.name; }

const LinkState kLinkStates[] = {
    {"RunStart", -1, ""},
    {"Initialised", SecAddrCount, "J71,J72,K41,K42,K43,K44,K45"},
    {"GsmCall", SecAddrGSM900Sig, "J71,J72,K41,K42,K43,K44,K45"},
    {"WcdmaCall", SecAddrWCDMASig, "J71,J72,K41,K42,K43,K44,K45"},
};

// A context as the sequencer leaves it for an item: at the run start, or after an
// initialisation that assigned every function group and, for a group in `state.current`, a
// call set-up on that group.
void PrepareRun(SubModuleLink& link, const LinkState& state) {
  for (int32_t& address : link.SecAddressTable) address = -1;
  link.LastSecAddress = 0;
  link.CurrentSecAddress = 0;
  if (state.current >= 0) {
    for (int32_t& address : link.SecAddressTable) address = ++link.LastSecAddress;
    if (state.current < SecAddrCount) link.CurrentSecAddress = link.SecAddressTable[state.current];
  }
  link.SavedSecAddress = -1;
  link.ItemIndex = 0;
  link.ItemCount = 1;
  link.TesterOptions = state.options;
}

struct ChannelLists {
  kav::StringList* commands;
  kav::StringList* answers;
  int32_t* count;
};

// The link's command lists with the answers and count of each.
std::array<ChannelLists, 4> ChannelsOf(SubModuleLink& link) {
  return {{{&link.TesterCommands, &link.TesterAnswers, &link.TesterAnswerCount},
           {&link.Aux1Commands, &link.Aux1Answers, &link.Aux1AnswerCount},
           {&link.Aux2Commands, &link.Aux2Answers, &link.Aux2AnswerCount},
           {&link.AuxSerialCommands, &link.AuxSerialAnswers, &link.AuxSerialAnswerCount}}};
}

// Runs the link's step as the sequencer starts one: nothing asked yet, done unless the item says otherwise.
void StartStep(TestItems* item, SubModuleLink& link, GuardedBlock& params) {
  link.StepResult = StepContinue;
  link.StepDelay = 0;
  link.TransferFlags = 0;
  link.ItemDone = true;
  item->ExecuteTest(&link, params.data());
}

// How the step that took an answer ended, from worst to best for a run that is to go on.
enum class StepEnd { Stopped, Repeated, Done, Advanced };

// How a step with result `result` ended; `leaves`: the item is done or goes elsewhere.
StepEnd EndOf(int result, bool leaves) {
  if (result == StepToTestEnd) return StepEnd::Stopped;
  if (leaves) return StepEnd::Done;
  return result == StepContinue ? StepEnd::Advanced : StepEnd::Repeated;
}

// The answer to the n-th step that sent commands (null: the answer lists stay empty).
using AnswerSource = std::function<const std::string*(size_t n)>;

AnswerSource InTurn(const AnswerCase& answer) {
  return [&answer](size_t n) { return answer.texts.empty() ? nullptr : &answer.texts[n % answer.texts.size()]; };
}

// Runs the item's steps 0, 1, 2 ... until it is done or asks to go elsewhere (up to step
// kMaxSteps, or until `maxAnswered` steps that sent commands were answered), each channel with
// commands answered from `answers`; answers gather until the item is done, as in the sequencer.
// A step the item repeats runs again, kMaxRepeats times at most, so that a wait which the answers
// never end cannot hold the run at one step. Returns how each answered step ended.
std::vector<StepEnd> RunSteps(TestItems* item, SubModuleLink& link, GuardedBlock& params, GuardedBlock& meas,
                              const AnswerSource& answers, const LinkState& state, bool demo,
                              size_t maxAnswered = SIZE_MAX) {
  PrepareRun(link, state);
  const std::array<ChannelLists, 4> channels = ChannelsOf(link);
  std::vector<StepEnd> ends;
  int repeats = 0;
  for (int step = 0; step < kMaxSteps && ends.size() < maxAnswered;) {
    link.StepNumber = step;
    StartStep(item, link, params);
    size_t answered = 0;
    for (const ChannelLists& c : channels) {
      if (c.commands->empty()) continue;
      if (const std::string* text = answers(ends.size() + answered)) {
        c.answers->push_back(*text);
        ++*c.count;
      }
      ++answered;
    }
    if (demo) item->DemoResult(&link, params.data(), meas.data());
    else item->EvaluateResult(&link, params.data(), meas.data());
    for (const ChannelLists& c : channels) c.commands->clear();
    link.Aux1DeviceName.clear();
    link.Aux2DeviceName.clear();
    const int result = link.StepResult;
    const bool leaves = link.ItemDone || result == StepJumpForward || result == StepJumpBack || result == StepToTestEnd;
    const StepEnd end = EndOf(result, leaves);
    ends.insert(ends.end(), answered, end);
    if (leaves) break;
    if (result == StepContinue || ++repeats > kMaxRepeats) {
      ++step;
      repeats = 0;
    }
  }
  link.TesterOptions = "";  // an initialisation points it into its measurement block
  return ends;
}

enum class ReportTarget { Screen, TextExport, XmlExport };
const char* TargetName(ReportTarget target) {
  switch (target) {
    case ReportTarget::Screen: return "screen";
    case ReportTarget::TextExport: return "text export";
    case ReportTarget::XmlExport: return "XML export";
  }
  return "?";
}

const ReportTarget kAllTargets[] = {ReportTarget::Screen, ReportTarget::TextExport, ReportTarget::XmlExport};

// Every part of the report, as the view draws it and as the exports take it, until the item says
// it is done.
void DrawReport(TestItems* item, GuardedBlock& params, GuardedBlock& meas,
                std::span<const ReportTarget> targets = kAllTargets) {
  for (ReportTarget target : targets) {
    SCOPED_TRACE(TargetName(target));
    SubModuleLink link;
    kav::RecordingSurface surface;
    kav::ReportFont fonts[8];
    kav::test::PrepareCanvas(link, &surface, fonts);
    ExportData exporter;
    if (target != ReportTarget::Screen) {
      link.Canvas.ExportMode = true;
      link.ActiveExporter = &exporter;
      (target == ReportTarget::TextExport ? link.ExportDat : link.ExportXmlFile) = true;
    }
    bool ended = false;
    for (int part = 0; part < kMaxParts && !ended; ++part)
      ended = item->DisplayResult(&link, params.data(), meas.data(), part);
    EXPECT_TRUE(ended) << "DisplayResult never returned true";
    ended = false;
    for (int part = 0; part < kMaxParts && !ended; ++part)
      ended = item->DisplayGraphic(&link, params.data(), meas.data(), part);
    EXPECT_TRUE(ended) << "DisplayGraphic never returned true";
    link.Canvas.ReportDC = nullptr;
    link.ActiveExporter = nullptr;
    EXPECT_TRUE(params.GuardsIntact()) << "parameters";
    EXPECT_TRUE(meas.GuardsIntact()) << "measurements";
  }
}

// The pairs a save left in the store, as a file gives them back.
struct StoredPairs {
  kav::StringList tags;
  kav::StringList values;
};

void Refill(SubModuleLink& link, const StoredPairs& pairs, bool defaults) {
  link.ClearParams();
  link.ParamDefaults = defaults;
  for (size_t i = 0; i < pairs.tags.size() && i < pairs.values.size(); ++i) link.AddParam(pairs.tags[i], pairs.values[i]);
}

// The saved keys, every one with `value`.
StoredPairs WithEveryValue(const StoredPairs& pairs, const std::string& value) {
  return {pairs.tags, kav::StringList(pairs.tags.size(), value)};
}

// The store's variants a load meets: the saved pairs, no pairs at all, and the saved keys with
// values no field holds; with ParamDefaults off (sequence files) and on (reports).
struct StoreCase {
  std::string name;
  StoredPairs pairs;
  bool defaults;
};
std::vector<StoreCase> StoreCases(const StoredPairs& saved) {
  std::vector<StoreCase> cases;
  for (bool defaults : {false, true}) {
    const std::string suffix = defaults ? ", ParamDefaults on" : ", ParamDefaults off";
    cases.push_back({"the saved pairs" + suffix, saved, defaults});
    cases.push_back({"an empty store" + suffix, {}, defaults});
    for (const std::string& value : kGarbageValues)
      cases.push_back({"every key \"" + value.substr(0, 12) + "\"" + suffix, WithEveryValue(saved, value), defaults});
  }
  return cases;
}

template <class P>
class GarbageTest : public ::testing::TestWithParam<P> {
protected:
  void SetUp() override {
    if (!g_item) GTEST_SKIP() << "no item loaded";
    item = g_item->Item();
    context_ = std::make_unique<SafeContext>();
  }
  void TearDown() override { context_.reset(); }

  virtual const BlockFill& Fill() const = 0;

  GuardedBlock Params(uint32_t salt = 1) const {
    return GuardedBlock(static_cast<size_t>(std::max(0, item->GetInitParamSize())), Fill(), salt);
  }
  // The measurement block `params` asks for, when its size is one a program can allocate.
  std::unique_ptr<GuardedBlock> Meas(GuardedBlock& params, uint32_t salt = 2) const {
    const int32_t size = item->GetMeasDataSize(params.data());
    EXPECT_TRUE(params.GuardsIntact()) << "GetMeasDataSize";
    EXPECT_GE(size, 0) << "GetMeasDataSize";
    EXPECT_LE(size, kMaxBlockSize) << "GetMeasDataSize";
    if (size < 0 || size > kMaxBlockSize) return nullptr;
    return std::make_unique<GuardedBlock>(static_cast<size_t>(size), Fill(), salt);
  }
  void ExpectDescriptionEnds(GuardedBlock& params) const {
    const char* description = item->GetDescription(params.data());
    EXPECT_TRUE(params.GuardsIntact()) << "GetDescription";
    if (description == nullptr) return;
    EXPECT_TRUE(params.HoldsTerminatedText(description)) << "GetDescription";
    EXPECT_LT(std::strlen(description), 1u << 20) << "GetDescription";
  }

  TestItems* item = nullptr;
  std::unique_ptr<SafeContext> context_;
};

class GarbageBlocks : public GarbageTest<BlockFill> {
protected:
  const BlockFill& Fill() const override { return GetParam(); }
};

TEST_P(GarbageBlocks, DefaultsStayInTheBlock) {
  GuardedBlock params = Params();
  item->LoadDefaults(params.data());
  EXPECT_TRUE(params.GuardsIntact());
  ExpectDescriptionEnds(params);
}

TEST_P(GarbageBlocks, SizesAndDescriptionHold) {
  GuardedBlock params = Params();
  EXPECT_EQ(item->GetInitParamSize(), g_item->Layout() ? g_item->Layout()->paramSize : item->GetInitParamSize());
  Meas(params);
  ExpectDescriptionEnds(params);
}

TEST_P(GarbageBlocks, ParametersGoThroughTheStore) {
  GuardedBlock params = Params();
  SubModuleLink link;
  link.ClearParams();
  item->SaveParameter(&link, params.data());
  EXPECT_TRUE(params.GuardsIntact()) << "SaveParameter";
  ASSERT_EQ(link.ParamTags.size(), link.ParamValues.size());
  for (const StoreCase& c : StoreCases({link.ParamTags, link.ParamValues})) {
    SCOPED_TRACE(c.name);
    GuardedBlock back = Params(3);
    Refill(link, c.pairs, c.defaults);
    item->LoadParameter(&link, back.data());
    EXPECT_TRUE(back.GuardsIntact()) << "LoadParameter";
    ExpectDescriptionEnds(back);
    std::unique_ptr<GuardedBlock> meas = Meas(back);
    if (!meas) continue;
    if (c.defaults) {
      DrawReport(item, back, *meas);  // a report file's parameters
      continue;
    }
    for (const LinkState& state : kLinkStates) {  // a sequence file's parameters
      SCOPED_TRACE(state.name);
      SubModuleLink run;
      RunSteps(item, run, back, *meas, InTurn(kAnswers[std::size(kAnswers) - 1]), state, false);
      EXPECT_TRUE(back.GuardsIntact()) << "ExecuteTest/EvaluateResult";
      EXPECT_TRUE(meas->GuardsIntact()) << "ExecuteTest/EvaluateResult";
    }
  }
}

TEST_P(GarbageBlocks, MeasurementsGoThroughTheStore) {
  GuardedBlock params = Params();
  std::unique_ptr<GuardedBlock> meas = Meas(params);
  ASSERT_TRUE(meas);
  SubModuleLink link;
  link.ClearParams();
  item->SaveMeasdata(&link, params.data(), meas->data());
  EXPECT_TRUE(params.GuardsIntact()) << "SaveMeasdata";
  EXPECT_TRUE(meas->GuardsIntact()) << "SaveMeasdata";
  ASSERT_EQ(link.ParamTags.size(), link.ParamValues.size());
  for (const StoreCase& c : StoreCases({link.ParamTags, link.ParamValues})) {
    SCOPED_TRACE(c.name);
    GuardedBlock back(meas->size(), Fill(), 4);
    Refill(link, c.pairs, c.defaults);
    item->LoadMeasdata(&link, params.data(), back.data());
    EXPECT_TRUE(params.GuardsIntact()) << "LoadMeasdata";
    EXPECT_TRUE(back.GuardsIntact()) << "LoadMeasdata";
    if (c.defaults) DrawReport(item, params, back);  // as a report file's results
  }
}

TEST_P(GarbageBlocks, CommonSettingsStayInTheBlock) {
  GuardedBlock params = Params();
  GuardedBlock common(sizeof(CommonSettingsBlock), Fill(), 5);
  const std::vector<uint8_t> before = common.Bytes();
  item->CommonSettings(params.data(), common.data());
  EXPECT_TRUE(params.GuardsIntact());
  EXPECT_TRUE(common.GuardsIntact());
  EXPECT_EQ(common.Bytes(), before) << "the common settings are only read";
}

TEST_P(GarbageBlocks, ConfigurationStaysInTheBlock) {
  {
    SCOPED_TRACE("cancelled");
    GuardedBlock params = Params();
    const std::vector<uint8_t> before = params.Bytes();
    item->ConfigureTest(params.data());
    EXPECT_TRUE(params.GuardsIntact());
    EXPECT_EQ(params.Bytes(), before);
  }
  {
    SCOPED_TRACE("confirmed unchanged");
    GuardedBlock params = Params();
    context_->Dialogs().QueueDialog([](kav::dlg::DialogSession& session) {
      if (!session.Ok()) session.Cancel();  // the values on show may be refused
      return session.Result();
    });
    item->ConfigureTest(params.data());
    EXPECT_TRUE(params.GuardsIntact());
  }
}

TEST_P(GarbageBlocks, ReportEnds) {
  GuardedBlock params = Params();
  std::unique_ptr<GuardedBlock> meas = Meas(params);
  ASSERT_TRUE(meas);
  DrawReport(item, params, *meas);
}

TEST_P(GarbageBlocks, DemoRunStaysInTheBlocks) {
  GuardedBlock params = Params();
  std::unique_ptr<GuardedBlock> meas = Meas(params);
  ASSERT_TRUE(meas);
  for (const LinkState& state : kLinkStates) {
    SCOPED_TRACE(state.name);
    SubModuleLink link;
    RunSteps(item, link, params, *meas, InTurn(kAnswers[0]), state, true);
    EXPECT_TRUE(params.GuardsIntact());
    EXPECT_TRUE(meas->GuardsIntact());
    DrawReport(item, params, *meas);
  }
}

// A run led past the item's checks into the steps behind them: each answer is, of the tester's
// words, the first that takes the item furthest (to its next step, else to its end, else to a
// repetition), found by trying them in turn, each trial a run of its own on a copy of the blocks.
TEST_P(GarbageBlocks, GuidedRunStaysInTheBlocks) {
  const std::vector<std::string>& words = kAnswers[std::size(kAnswers) - 1].texts;
  GuardedBlock params = Params();
  std::unique_ptr<GuardedBlock> meas = Meas(params);
  ASSERT_TRUE(meas);
  for (const LinkState& state : kLinkStates) {
    SCOPED_TRACE(state.name);
    std::vector<size_t> chosen;
    std::unique_ptr<GuardedBlock> lastParams, lastMeas;
    for (bool goesOn = true; goesOn && chosen.size() < kMaxGuidedAnswers;) {
      std::string path;
      for (size_t n : chosen) path += words[n] + " | ";
      size_t best = 0;
      StepEnd bestEnd = StepEnd::Stopped;
      goesOn = false;
      for (size_t w = 0; w < words.size(); ++w) {
        auto p = std::make_unique<GuardedBlock>(params);
        auto m = std::make_unique<GuardedBlock>(*meas);
        SubModuleLink link;
        const AnswerSource answers = [&](size_t n) { return &words[n < chosen.size() ? chosen[n] : w]; };
        const std::vector<StepEnd> ends = RunSteps(item, link, *p, *m, answers, state, false, chosen.size() + 1);
        EXPECT_TRUE(p->GuardsIntact()) << "answers " << path << words[w];
        EXPECT_TRUE(m->GuardsIntact()) << "answers " << path << words[w];
        lastParams = std::move(p);
        lastMeas = std::move(m);
        if (ends.size() <= chosen.size()) break;  // the run ends before it asks for this answer
        const StepEnd end = ends[chosen.size()];
        if (w == 0 || end > bestEnd) {
          best = w;
          bestEnd = end;
        }
        goesOn = bestEnd == StepEnd::Advanced || bestEnd == StepEnd::Repeated;
        if (bestEnd == StepEnd::Advanced) break;
      }
      chosen.push_back(best);
    }
    if (lastParams && lastMeas) DrawReport(item, *lastParams, *lastMeas);
  }
}

INSTANTIATE_TEST_SUITE_P(Fills, GarbageBlocks, ::testing::ValuesIn(kFills),
                         [](const ::testing::TestParamInfo<BlockFill>& info) { return std::string(info.param.name); });

using RunCase = std::tuple<BlockFill, AnswerCase, LinkState>;

class GarbageRuns : public GarbageTest<RunCase> {
protected:
  const BlockFill& Fill() const override { return std::get<0>(GetParam()); }
  const AnswerCase& Answer() const { return std::get<1>(GetParam()); }
  const LinkState& State() const { return std::get<2>(GetParam()); }
};

// Whether no earlier run left the same two blocks behind.
bool FirstToLeave(const GuardedBlock& params, const GuardedBlock& meas) {
  static std::set<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> seen;
  return seen.emplace(params.Bytes(), meas.Bytes()).second;
}

// A run on such blocks, then its report and its results through the store.
TEST_P(GarbageRuns, StepsStayInTheBlocks) {
  GuardedBlock params = Params();
  std::unique_ptr<GuardedBlock> meas = Meas(params);
  ASSERT_TRUE(meas);
  SubModuleLink link;
  RunSteps(item, link, params, *meas, InTurn(Answer()), State(), false);
  EXPECT_TRUE(params.GuardsIntact()) << "ExecuteTest/EvaluateResult";
  EXPECT_TRUE(meas->GuardsIntact()) << "ExecuteTest/EvaluateResult";
  // The report and the store read nothing but the two blocks: blocks an earlier case left alike
  // were drawn and stored there. Most runs on garbage stop at the same check, and a library with
  // hundreds of report pages would otherwise draw them all again for every case.
  if (!FirstToLeave(params, *meas)) return;
  // The exports take the same fields as the view; the other tests draw them too.
  const ReportTarget screen[] = {ReportTarget::Screen};
  DrawReport(item, params, *meas, screen);
  link.ClearParams();
  item->SaveMeasdata(&link, params.data(), meas->data());
  const StoredPairs saved{link.ParamTags, link.ParamValues};
  Refill(link, saved, true);
  item->LoadMeasdata(&link, params.data(), meas->data());
  EXPECT_TRUE(meas->GuardsIntact()) << "SaveMeasdata/LoadMeasdata";
}

// The pictures of every dialog the item shows, in its configuration (and the dialogs its buttons open)
// and during demo and answered runs, in both languages: each bitmap that is not computed in code must
// be one the library lists and whose file loads from the program folder, or the operator sees an empty
// frame and only a trace says why.
class PictureCollector : public kav::test::DialogWalker {
public:
  explicit PictureCollector(std::string resourceDir) : resourceDir_(std::move(resourceDir)) {}
  std::set<std::string> missing;

protected:
  void Opened(kav::dlg::DialogSession& session) override {
    for (std::string& line : kav::test::MissingPictures(session.Model(), resourceDir_)) missing.insert(std::move(line));
  }

private:
  std::string resourceDir_;
};

TEST(ConformancePictures, EveryPictureOfTheDialogsShows) {
  if (!g_item) GTEST_SKIP() << "no item loaded";
  TestItems* item = g_item->Item();
  // The program folder, fixed before the runs move into folders of their own.
  const std::string resourceDir = std::filesystem::absolute(g_path).parent_path().string();
  std::set<std::string> missing;
  for (int language : {kav::LangEnglish, kav::LangGerman}) {
    kav::SetLanguage(language);
    SafeContext context;
    PictureCollector walker(resourceDir);
    kav::DialogHost* old = kav::GetDialogHost();
    kav::SetDialogHost(&walker);
    std::vector<uint8_t> defaults = g_item->DefaultParams();
    item->ConfigureTest(defaults.data());
    for (const LinkState& state : kLinkStates) {
      for (bool demo : {true, false}) {
        GuardedBlock params(defaults.size(), kFills[0], 0);
        std::memcpy(params.data(), defaults.data(), defaults.size());
        const int32_t size = item->GetMeasDataSize(params.data());
        ASSERT_GE(size, 0);
        GuardedBlock meas(static_cast<size_t>(size), BlockFill{"Zeroes", 0, 0}, 0);
        SubModuleLink link;
        RunSteps(item, link, params, meas, InTurn(kAnswers[demo ? 0 : std::size(kAnswers) - 1]), state, demo);
      }
    }
    kav::SetDialogHost(old);
    missing.insert(walker.missing.begin(), walker.missing.end());
  }
  kav::SetLanguage(kav::LangEnglish);
  for (const std::string& line : missing) ADD_FAILURE() << line;
}

INSTANTIATE_TEST_SUITE_P(FillsAnswersAndStates, GarbageRuns,
                         ::testing::Combine(::testing::ValuesIn(kFills), ::testing::ValuesIn(kAnswers),
                                            ::testing::ValuesIn(kLinkStates)),
                         [](const ::testing::TestParamInfo<RunCase>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name +
                                  "_" + std::get<2>(info.param).name;
                         });

// ---------------------------------------------------------------- verdicts and waits where the item measures
//
// Each plug-in runs in the context its table row names (the function group a call set-up left current,
// every tester option present) from its defaults, on a manual clock, with one answer to every query.
// A value the instruments never gave is never a pass, and a wait no notice announces ends by itself:
// the answers that keep a poll waiting (nothing, an unreadable text, any word the items poll for,
// repeated for ever) must not hold an unattended line.

// Answers none of which is a value, also where a query asks for many: the tester's "NAN", a text, nothing, numbers
// that are not finite, and the codes instruments speaking SCPI give for a value they do not have.
const char* const kUnreadable[] = {
    "NAN", "ERR", "", "9.91E37", "9.9E37", "-9.9E37", "1e999", "-1e999",
    "NAN,NAN,NAN,NAN,NAN,NAN,NAN,NAN,NAN,NAN,NAN,NAN,NAN,NAN,NAN,NAN,NAN,NAN,NAN,NAN",
    "ERR,ERR,ERR,ERR,ERR,ERR,ERR,ERR,ERR,ERR,ERR,ERR,ERR,ERR,ERR,ERR,ERR,ERR,ERR,ERR",
    ",,,,,,,,,,,,,,,,,,,",
    "9.91E37,9.91E37,9.91E37,9.91E37,9.91E37,9.91E37,9.91E37,9.91E37,9.91E37,9.91E37,9.91E37,9.91E37,9.91E37,9.91E37,"
    "9.91E37,9.91E37,9.91E37,9.91E37,9.91E37,9.91E37",
    "9.9E37,9.9E37,9.9E37,9.9E37,9.9E37,9.9E37,9.9E37,9.9E37,9.9E37,9.9E37,9.9E37,9.9E37,9.9E37,9.9E37,9.9E37,9.9E37,"
    "9.9E37,9.9E37,9.9E37,9.9E37",
    "-9.9E37,-9.9E37,-9.9E37,-9.9E37,-9.9E37,-9.9E37,-9.9E37,-9.9E37,-9.9E37,-9.9E37,-9.9E37,-9.9E37,-9.9E37,-9.9E37,"
    "-9.9E37,-9.9E37,-9.9E37,-9.9E37,-9.9E37,-9.9E37",
    "1e999,1e999,1e999,1e999,1e999,1e999,1e999,1e999,1e999,1e999,1e999,1e999,1e999,1e999,1e999,1e999,1e999,1e999,"
    "1e999,1e999",
    "-1e999,-1e999,-1e999,-1e999,-1e999,-1e999,-1e999,-1e999,-1e999,-1e999,-1e999,-1e999,-1e999,-1e999,-1e999,-1e999,"
    "-1e999,-1e999,-1e999,-1e999"};
// The words the items' polls wait for or judge, each one given for ever.
const char* const kStatusWords[] = {"CEST", "RF1", "REG",  "TEST", "VCES", "TCES", "SYNC", "SSL",  "SOFF", "TED",
                                    "CONN", "ATT", "RMIN", "RMAX", "CSW",  "CED",  "SOP",  "ON",   "HOLD", "BATC",
                                    "AUT",  "AUD", "VCEL", "SON",  "SBY",  "RDY",  "PARK", "PAG",  "INQ",  "FULL",
                                    "ALER", "ACEL", "RUN", "OFF",  "IDLE", "0",    "1",    "MATC", "NMAT"};

// How a run on the manual clock went.
struct ClockedRun {
  bool ended = false;         // the item finished or left for elsewhere
  bool operatorWait = false;  // it still waits, or paused the run, while a notice asks the operator to act
  double seconds = 0;         // clock time from its first step to its end (or to where the run was cut)
  int32_t passed = 0;
  int32_t failed = 0;
  bool queried = false;       // it asked an instrument something
  int lastStep = 0;
  std::string flood;          // a step that repeated its query without a pause
  // For each answered step: how it ended, and whether a verdict passed in it.
  std::vector<StepEnd> ends;
  std::vector<bool> passedIn;
  // For each answered step: the query it answered (the channel's last command), and the passes counted so far.
  std::vector<std::string> queries;
  std::vector<int32_t> passedAt;
};

// The answer to the n-th query of a run, which asks `query` (null: the answer lists stay empty).
using QuerySource = std::function<const std::string*(size_t n, const std::string& query)>;

// What a run leaves beyond its counts: the report as the view draws it (the recording surface's calls), and what
// the item filed in the program folder, as "file [section] key" with its value.
struct RunTraces {
  kav::test::RecordedReport report;
  std::map<std::string, std::string> filed;
};

// The phone a call set-up before the item identified (items file what they derive under it).
const char* const kPhoneSerial = "350000000000017";

constexpr uint32_t kRunStartTick = 1000000;
// A repeated step moves the clock on at least this far: the waits are measured to the second, not to the
// millisecond (each item's own tests do that), and a run of ten minutes takes a few hundred steps.
constexpr uint32_t kRepeatJumpMs = 1000;
// Clock time past its bound after which a run is given up as one that never ends.
constexpr double kCutAfterBoundS = 120;
constexpr int kMaxClockedSteps = 400000;

// Every file the run left in its folder, as "file [section] key" and value (a line without '=' is its own key).
std::map<std::string, std::string> FiledInFolder() {
  std::map<std::string, std::string> filed;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::current_path(), error)) {
    if (!entry.is_regular_file(error)) continue;
    std::FILE* file = std::fopen(entry.path().c_str(), "rb");
    if (!file) continue;
    const std::string name = entry.path().filename().string();
    std::string section, line;
    const auto take = [&] {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (line.size() > 1 && line.front() == '[' && line.back() == ']') section = line;
      else if (!line.empty()) {
        const size_t eq = line.find('=');
        filed[name + " " + section + " " + line.substr(0, eq)] = eq == std::string::npos ? "" : line.substr(eq + 1);
      }
      line.clear();
    };
    for (int c; (c = std::fgetc(file)) != EOF;) {
      if (c == '\n') take();
      else line.push_back(static_cast<char>(c));
    }
    take();
    std::fclose(file);
  }
  return filed;
}

// Runs the item from its defaults (or from `start`) as the sequencer does, every query answered from `answers`
// (none: the answer lists stay empty), until it ends or `cutS` seconds of clock time have passed; with `traces`, the
// run's report and files are kept there. The phone is one a call set-up before identified.
ClockedRun RunOnClock(TestItems* item, const MeasuringContext& row, const QuerySource& answers, double cutS,
                      size_t maxAnswered, RunTraces* traces, const std::vector<uint8_t>* start = nullptr) {
  static const kav::test::TempDir folder("kav-conformance-runs");
  SafeContext context(folder.Path());
  kav::test::NoticeRecorder notices(context.Port());
  kav::test::ManualClock clock(kRunStartTick);
  const std::vector<uint8_t> defaults = start ? *start : g_item->DefaultParams();
  GuardedBlock params(defaults.size(), BlockFill{"Zeroes", 0, 0}, 0);
  std::memcpy(params.data(), defaults.data(), defaults.size());
  const int32_t measSize = item->GetMeasDataSize(params.data());
  GuardedBlock meas(static_cast<size_t>(std::clamp(measSize, 0, kMaxBlockSize)), BlockFill{"Zeroes", 0, 0}, 0);
  SubModuleLink link;
  PrepareRun(link, LinkState{row.lib, row.group, kAllTesterOptions});
  link.MsSerialNumber = kPhoneSerial;
  const std::array<ChannelLists, 4> channels = ChannelsOf(link);
  ClockedRun run;
  uint64_t elapsedMs = 0;
  int lastStep = -1;
  std::vector<std::string> lastCommands;
  link.StepNumber = 0;
  for (int taken = 0; taken < kMaxClockedSteps && run.ends.size() < maxAnswered; ++taken) {
    run.lastStep = link.StepNumber;
    const int32_t passedBefore = link.PassedCount;
    StartStep(item, link, params);
    size_t answered = 0;
    std::vector<std::string> commands;
    for (const ChannelLists& c : channels) {
      if (c.commands->empty()) continue;
      commands.insert(commands.end(), c.commands->begin(), c.commands->end());
      if (c.commands->back().find('?') == std::string::npos) continue;
      run.queried = true;
      run.queries.push_back(c.commands->back());
      if (const std::string* text = answers(run.ends.size() + answered, c.commands->back())) {
        c.answers->push_back(*text);
        ++*c.count;
      }
      ++answered;
    }
    item->EvaluateResult(&link, params.data(), meas.data());
    for (const ChannelLists& c : channels) c.commands->clear();
    link.Aux1DeviceName.clear();
    link.Aux2DeviceName.clear();
    const int result = link.StepResult;
    const bool leaves = link.ItemDone || result == StepToTestEnd || result == StepPause;
    const StepEnd end = EndOf(result, leaves);
    run.ends.insert(run.ends.end(), answered, end);
    run.passedIn.insert(run.passedIn.end(), answered, link.PassedCount > passedBefore);
    run.passedAt.insert(run.passedAt.end(), answered, link.PassedCount);
    // The same query again at once (a scan that asks for the next channel is no repetition).
    const bool again = !commands.empty() && run.lastStep == lastStep && commands == lastCommands;
    lastStep = run.lastStep;
    lastCommands = commands;
    if (result == StepRepeat && again && link.StepDelay < kav::kMinPollPauseMs && run.flood.empty())
      run.flood = "step " + std::to_string(run.lastStep) + " repeats its query after " +
                  std::to_string(link.StepDelay) + " ms";
    uint64_t advance = static_cast<uint64_t>(std::max(0, link.StepDelay));
    if (result == StepRepeat) advance = std::max<uint64_t>(advance, kRepeatJumpMs);
    elapsedMs += advance;
    clock.Set(static_cast<uint32_t>(kRunStartTick + elapsedMs));
    if (result == StepPause) {
      run.operatorWait = true;  // the operator goes on
      break;
    }
    if (link.ItemDone || result == StepToTestEnd) {
      run.ended = true;
      break;
    }
    if (result == StepContinue) ++link.StepNumber;
    if (static_cast<double>(elapsedMs) / 1000.0 > cutS) break;
  }
  run.seconds = static_cast<double>(elapsedMs) / 1000.0;
  run.passed = link.PassedCount;
  run.failed = link.FailedCount;
  if (!run.ended && !notices.events.empty() && notices.events.back() >= 0) run.operatorWait = true;
  link.TesterOptions = "";
  EXPECT_TRUE(params.GuardsIntact());
  EXPECT_TRUE(meas.GuardsIntact());
  if (traces) {
    traces->report = kav::test::RecordReport(item, params.data(), meas.data());
    traces->filed = FiledInFolder();
  }
  return run;
}

ClockedRun RunOnClock(TestItems* item, const MeasuringContext& row, const AnswerSource& answers, double cutS,
                      size_t maxAnswered = SIZE_MAX) {
  return RunOnClock(
      item, row, [&answers](size_t n, const std::string&) { return answers(n); }, cutS, maxAnswered, nullptr);
}

// The answers a verdict run chooses at most: past its first measurements an item repeats what it did.
constexpr size_t kMaxVerdictAnswers = 60;

bool IsUnreadable(const std::string& text) {
  return std::find(std::begin(kUnreadable), std::end(kUnreadable), text) != std::end(kUnreadable);
}

// The kit's reader switched to atof's reading for the life of the object (only the exact "NAN" stays unread).
struct AtofReadingOn {
  AtofReadingOn() { kav::SetAtofReading(true); }
  ~AtofReadingOn() { kav::SetAtofReading(false); }
  AtofReadingOn(const AtofReadingOn&) = delete;
  AtofReadingOn& operator=(const AtofReadingOn&) = delete;
};

// A fail stays failed: the same answers, once with the kit's reader and once read as atof reads them (a text 0,
// "1e999" +inf, an SCPI code as the number it is). The kit may count a pass of that reading as invalid, never a
// failure of it as anything but failed, and never pass where that reading does not.
std::vector<std::string> FailsLostToTheKit(const MeasuringContext& row, const QuerySource& answers, double cutS,
                                           const ClockedRun& kit, const std::string& shown,
                                           size_t maxAnswered = SIZE_MAX, const std::vector<uint8_t>* start = nullptr) {
  ClockedRun atof;
  {
    AtofReadingOn on;
    atof = RunOnClock(g_item->Item(), row, answers, cutS, maxAnswered, nullptr, start);
  }
  std::vector<std::string> faults;
  if (kit.failed < atof.failed)
    faults.push_back(std::to_string(kit.failed) + " failed with the kit, " + std::to_string(atof.failed) +
                     " read as atof reads, on " + shown);
  if (kit.passed > atof.passed)
    faults.push_back(std::to_string(kit.passed) + " passed with the kit, " + std::to_string(atof.passed) +
                     " read as atof reads, on " + shown);
  return faults;
}
std::vector<std::string> FailsLostToTheKit(const MeasuringContext& row, const AnswerSource& answers, double cutS,
                                           const ClockedRun& kit, const std::string& shown) {
  return FailsLostToTheKit(
      row, [&answers](size_t n, const std::string&) { return answers(n); }, cutS, kit, shown);
}

// A run led to where the item measures: each query is answered with an unreadable text where the item
// goes on after it, else with the tester's word that takes it furthest (a call state, a ready state), as
// the guided run above finds them. No verdict may pass in a step whose answer was unreadable.
std::vector<std::string> PassesOnUnreadableWhereItMeasures(const MeasuringContext& row) {
  std::vector<std::string> candidates(std::begin(kUnreadable), std::end(kUnreadable));
  candidates.insert(candidates.end(), std::begin(kStatusWords), std::end(kStatusWords));
  std::vector<size_t> chosen;
  const double cutS = row.boundS + kCutAfterBoundS;
  for (bool goesOn = true; goesOn && chosen.size() < kMaxVerdictAnswers;) {
    size_t best = 0;
    StepEnd bestEnd = StepEnd::Stopped;
    goesOn = false;
    for (size_t w = 0; w < candidates.size(); ++w) {
      const ClockedRun run = RunOnClock(
          g_item->Item(), row, [&](size_t n) { return &candidates[n < chosen.size() ? chosen[n] : w]; }, cutS,
          chosen.size() + 1);
      if (run.ends.size() <= chosen.size()) return {};  // no query reached
      const StepEnd end = run.ends[chosen.size()];
      if (w == 0 || end > bestEnd) {
        best = w;
        bestEnd = end;
      }
      if (end == StepEnd::Advanced) break;  // unreadable texts come first
    }
    goesOn = bestEnd == StepEnd::Advanced || bestEnd == StepEnd::Repeated;
    chosen.push_back(best);
  }
  const AnswerSource guided = [&](size_t n) { return n < chosen.size() ? &candidates[chosen[n]] : nullptr; };
  const ClockedRun run = RunOnClock(g_item->Item(), row, guided, cutS);
  std::vector<std::string> faults;
  std::string path;
  for (size_t n = 0; n < run.passedIn.size() && n < chosen.size(); ++n) {
    const std::string& text = candidates[chosen[n]];
    path += (n == 0 ? "" : " | ") + (text.empty() ? std::string("\"\"") : text);
    if (run.passedIn[n] && IsUnreadable(text))
      faults.push_back("a verdict passed on \"" + text + "\" at answer " + std::to_string(n + 1) + " (answers " +
                       path + ")");
  }
  for (std::string& fault : FailsLostToTheKit(row, guided, cutS, run, "the answers " + path))
    faults.push_back(std::move(fault));
  return faults;
}

std::string LibraryOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

std::string Shown(const std::optional<std::string>& answer) { return answer ? "\"" + *answer + "\"" : "no answer"; }

TEST(ConformanceVerdictsAndWaits, UnreadableAnswersNeverPassAndEveryWaitEnds) {
  if (!g_item) GTEST_SKIP() << "no item loaded";
  const std::string lib = LibraryOf(g_path);
  const MeasuringContext* row = FindMeasuringContext(lib);
  ASSERT_NE(row, nullptr) << lib << " has no row in the table of measuring contexts (MeasuringContexts.cpp)";
  std::vector<std::optional<std::string>> answers = {std::nullopt};
  for (const char* text : kUnreadable) answers.emplace_back(text);
  for (const char* word : kStatusWords) answers.emplace_back(word);
  std::vector<std::string> faults;
  bool queried = false;
  double longest = 0;
  std::vector<std::string> lost;
  for (const auto& answer : answers) {
    const AnswerSource always = [&](size_t) { return answer ? &*answer : nullptr; };
    const ClockedRun run = RunOnClock(g_item->Item(), *row, always, row->boundS + kCutAfterBoundS);
    queried = queried || run.queried;
    if (answer && IsUnreadable(*answer) && !row->sendsNoQuery)
      for (std::string& fault : FailsLostToTheKit(*row, always, row->boundS + kCutAfterBoundS, run, Shown(answer)))
        lost.push_back(std::move(fault));
    if (run.ended) longest = std::max(longest, run.seconds);
    const bool unreadable = !answer || std::find(std::begin(kUnreadable), std::end(kUnreadable), *answer) !=
                                           std::end(kUnreadable);
    if (unreadable && run.passed > 0 && !row->sendsNoQuery)
      faults.push_back(std::to_string(run.passed) + " passed on " + Shown(answer));
    if (!run.ended && !run.operatorWait)
      faults.push_back("still waiting at step " + std::to_string(run.lastStep) + " after " +
                       std::to_string(static_cast<int>(run.seconds)) + " s on " + Shown(answer) + " (bound " +
                       std::to_string(static_cast<int>(row->boundS)) + " s)");
    else if (run.ended && run.seconds > row->boundS)
      faults.push_back("ended only after " + std::to_string(static_cast<int>(run.seconds)) + " s on " +
                       Shown(answer) + " (bound " + std::to_string(static_cast<int>(row->boundS)) + " s)");
    if (!run.flood.empty()) faults.push_back(run.flood + " on " + Shown(answer));
  }
  if (row->sendsNoQuery && queried) faults.push_back("its row says it sends no query, but it asked");
  if (!row->sendsNoQuery)
    for (std::string& fault : PassesOnUnreadableWhereItMeasures(*row))
      (fault.find("read as atof reads") != std::string::npos ? lost : faults).push_back(std::move(fault));
  // Where the item's own rule legitimately counts fewer failures than atof's reading (a sound mend that stops
  // earlier), its row names the reason and the differences are shown, not failed.
  std::sort(lost.begin(), lost.end());
  lost.erase(std::unique(lost.begin(), lost.end()), lost.end());
  if (row->atofDiffers)
    for (const std::string& fault : lost) std::printf("[ differs  ] %s: %s (%s)\n", lib.c_str(), fault.c_str(),
                                                      row->atofDiffers);
  else
    faults.insert(faults.end(), lost.begin(), lost.end());
  std::sort(faults.begin(), faults.end());
  faults.erase(std::unique(faults.begin(), faults.end()), faults.end());
  std::printf("[ waits    ] %s in %s, bound %.0f s, longest run %.0f s%s: %s\n", lib.c_str(),
              row->group >= 0 && row->group < SecAddrCount ? kFunctionGroupNames[row->group] : "no group", row->boundS,
              longest, queried ? "" : ", no query",
              faults.empty() ? "ok" : (row->pending ? "fails as its row expects" : "FAILS"));
  if (row->pending) {
    EXPECT_FALSE(faults.empty()) << lib << " passes now: its row's pending mend (" << row->pending
                                 << ") has come; take the mark out of MeasuringContexts.cpp";
    for (const std::string& fault : faults) std::printf("[ pending  ] %s: %s\n", lib.c_str(), fault.c_str());
    return;
  }
  for (const std::string& fault : faults) ADD_FAILURE() << lib << ": " << fault;
}

// ---------------------------------------------------------------- one query unread inside a good run
//
// A station meets a value the tester did not give one query at a time, inside a run whose other answers are good.
// The run is led as far as good answers take it: readings with as many parts as a query asks for, and the tester's
// words where a poll waits for one. Then each query the item reads a value from is, in turn, answered with each form
// that carries no reading, as the whole answer and in one part of it, while every other answer stays good. Against
// the exact "NAN" at the same place such an answer passes no more; against atof's reading of it it fails no less;
// nothing the item files and nothing its report shows is a value it never was given: no text drawn anew is green or
// shows an infinity, a NaN or a code, no line or graph text shows a number the good run did not show in its place
// (the kit shows such a value as "NAN"), no graph draws a point, line or bar where the good run drew none (the kit
// breaks a curve at a value it has no number for), and the exports hold what the screen shows. The check runs from
// the defaults and again with every check box of the dialogs ticked, there for the queries the defaults never ask.

// As many parts as the answers of measurements hold (a trace longer than this is read from the whole answer only,
// or from the long reading below): `first`, then `rest`.
constexpr int kReadingParts = 100;
// As many parts as the longest trace an item reads (a spectrum of 2,500 points).
constexpr int kTraceParts = 2600;
std::string ReadingParts(const std::string& first, const std::string& rest, int parts = kReadingParts) {
  std::string text = first;
  for (int k = 1; k < parts; ++k) text += "," + rest;
  return text;
}

// Answers a working tester gives: small errors and rates, levels, powers, a level before the tester's matching words
// (results that report a word beside their reference), values behind the call state (a query that asks both), and a
// trace as long as the longest an item reads.
// None is 0, the reading atof gives a text, so that what an unread answer leaves differs from what a reading does.
const std::vector<std::string>& GoodReadings() {
  static const std::vector<std::string> readings = {ReadingParts("0.5", "0.5"), ReadingParts("-10.5", "-10.5"),
                                                    ReadingParts("25.5", "25.5"), ReadingParts("-60.5", "-60.5"),
                                                    ReadingParts("-90.5", "-90.5"), ReadingParts("20.5", "MATC"),
                                                    ReadingParts("CEST", "0.5"),
                                                    ReadingParts("-40.5", "-40.5", kTraceParts)};
  return readings;
}
// The tester's words a good run gives where a query waits for one: those the polls wait for, and the states and
// settings other queries of a working run report.
const std::vector<std::string>& GoodWords() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> all(std::begin(kStatusWords), std::end(kStatusWords));
    for (const char* word : {"OK", "PEST", "TDAT", "PDAT", "LOOP", "PSRM", "HSCH", "FRAT", "AMRF", "AMRH"})
      all.emplace_back(word);
    return all;
  }();
  return words;
}
bool IsGoodReading(const std::string& text) {
  const std::vector<std::string>& readings = GoodReadings();
  return std::find(readings.begin(), readings.end(), text) != readings.end();
}

// Answers a good run gives at most, unless the item's row says otherwise: past them the run is cut.
constexpr size_t kMaxGoodAnswers = 60;
// Queries of one item checked at most, the first the good run asks (each with every form, in the whole answer and
// in each part): past its first measurements an item reads the same kinds of answers again.
constexpr size_t kMaxUnreadQueries = 8;
// The forms that carry no reading: each as the whole answer, in every part of it, and in each part the item reads.
const char* const kNoReadings[] = {"NAN", "ERR", "", "9.91E37", "9.9E37", "-9.9E37", "1e999", "-1e999"};
// Parts of an answer checked one at a time at most (the first ones: a result's reference and its values), and of a
// trace (its points are read alike, each as the others).
constexpr size_t kMaxPartsChecked = 24;
constexpr size_t kMaxTracePartsChecked = 4;
// Answers a good run looks ahead to choose each (a poll's word decides only at a later step whether the run goes on).
constexpr size_t kLookAhead = 3;

// A run led by good answers: the answer chosen for each query in turn, and the run they make.
struct GoodRun {
  std::vector<std::string> answers;
  ClockedRun run;
  RunTraces traces;
  std::map<std::string, std::string> byQuery;  // the first good answer given to each query
  // The answers a run with one of them replaced gets at most: where the good run was cut at kMaxGoodAnswers, as
  // many as it got, so that no such run measures more than the good one did.
  size_t cap = SIZE_MAX;
};

// Each answer the good one that takes the item furthest: the most answers on (looking a few ahead, with the answers
// the run's queries got before, else the first reading), then to its next step rather than to its end or to a
// repetition, then with the most passes. Readings first, the tester's words only where no reading goes as far.
GoodRun LeadWithGoodAnswers(const MeasuringContext& row, double cutS, const std::vector<uint8_t>* start) {
  GoodRun good;
  std::vector<std::string>& chosen = good.answers;
  const std::vector<std::string>& readings = GoodReadings();
  const size_t most = row.goodAnswers > 0 ? row.goodAnswers : kMaxGoodAnswers;
  for (bool goesOn = true; goesOn && chosen.size() < most;) {
    const size_t at = chosen.size(), furthest = at + 1 + kLookAhead;
    std::string best, query;
    std::tuple<size_t, StepEnd, int32_t> bestScore{0, StepEnd::Stopped, -1};
    int32_t passedBefore = 0;
    bool reached = false;
    // Looking ahead, a query not answered before gets the reading tried (a band of markers, all alike).
    const auto trial = [&](const std::string& text) {
      const std::string& ahead = IsGoodReading(text) ? text : readings[0];
      const ClockedRun run = RunOnClock(
          g_item->Item(), row,
          [&](size_t n, const std::string& asked) -> const std::string* {
            if (n < at) return &chosen[n];
            if (n == at) return &text;
            const auto known = good.byQuery.find(asked);
            return known == good.byQuery.end() ? &ahead : &known->second;
          },
          cutS, furthest, nullptr, start);
      if (run.ends.size() <= at) return false;
      query = run.queries[at];
      passedBefore = at == 0 ? 0 : run.passedAt[at - 1];
      const std::tuple<size_t, StepEnd, int32_t> score{std::min(run.ends.size(), furthest), run.ends[at], run.passed};
      if (!reached || score > bestScore) {
        best = text;
        bestScore = score;
      }
      reached = true;
      return true;
    };
    const auto goesFurthest = [&] {
      return std::get<0>(bestScore) == furthest && std::get<1>(bestScore) == StepEnd::Advanced;
    };
    if (!trial(readings[0])) break;  // the run ends before it asks
    // The answer that took the item on at the same query before takes it on again (a scan, a repeated
    // measurement): the other readings are tried only where it does not, or where no verdict passes on it.
    const auto before = good.byQuery.find(query);
    if (before != good.byQuery.end() && before->second != readings[0]) trial(before->second);
    if (before == good.byQuery.end() || !goesFurthest() || std::get<2>(bestScore) <= passedBefore)
      for (size_t r = 1; r < readings.size(); ++r) trial(readings[r]);
    for (size_t w = 0; w < GoodWords().size() && !goesFurthest(); ++w) trial(GoodWords()[w]);
    goesOn = std::get<1>(bestScore) == StepEnd::Advanced || std::get<1>(bestScore) == StepEnd::Repeated;
    chosen.push_back(best);
    good.byQuery.emplace(query, best);
  }
  good.byQuery.clear();
  if (chosen.size() == most) good.cap = chosen.size();
  good.run = RunOnClock(
      g_item->Item(), row, [&](size_t n, const std::string&) { return n < chosen.size() ? &chosen[n] : nullptr; },
      cutS, good.cap, &good.traces, start);
  for (size_t n = 0; n < chosen.size() && n < good.run.queries.size(); ++n)
    good.byQuery.emplace(good.run.queries[n], chosen[n]);
  return good;
}

// The good run's answers with answer `at` replaced: later queries get the good answer of their place where the run
// asks there what the good run asked, else the good answer the query got first, else none.
QuerySource WithAnswerAt(const GoodRun& good, size_t at, const std::string& text) {
  return [&good, at, &text](size_t n, const std::string& query) -> const std::string* {
    if (n == at) return &text;
    if (n < good.answers.size() && (n < at || (n < good.run.queries.size() && good.run.queries[n] == query)))
      return &good.answers[n];
    const auto known = good.byQuery.find(query);
    return known == good.byQuery.end() ? nullptr : &known->second;
  };
}

// What a run with one unread answer drew that the good run did not (a text green or showing a value that is none,
// a number where the good run showed another, a point or bar of a graph), what its exports take that its screen
// does not show, and what it filed that the good run did not.
std::vector<std::string> ShownOrFiledFromUnread(const RunTraces& good, const RunTraces& unread,
                                                const std::vector<std::string>& echoes) {
  std::vector<std::string> faults = kav::test::GreenOrNoNumberTexts(good.report, unread.report);
  for (std::string& fault : kav::test::NumbersNotShownByTheGoodRun(good.report, unread.report, echoes))
    faults.push_back(std::move(fault));
  for (std::string& fault : kav::test::ExportDiffersFromScreen(unread.report)) faults.push_back(std::move(fault));
  for (const auto& [key, value] : unread.filed) {
    const auto was = good.filed.find(key);
    if (was == good.filed.end() || was->second != value) faults.push_back("files " + key + "=" + value);
  }
  return faults;
}

std::string Quoted(const std::string& text) {
  return "\"" + (text.size() > 24 ? text.substr(0, 21) + "..." : text) + "\"";
}

// The pieces of the answers a text holds where it shows an answer as it came (an identity, a revision): two parts
// of a good answer side by side, and of the unread answer the part that differs from the good one with the parts on
// either side, or the whole answer where it has one part (where that is long enough to tell it from a word of the
// report: "NAN" alone is one).
std::vector<std::string> Echoes(const std::string& good, const std::string& unread) {
  static const std::vector<std::string> kGood = [] {
    std::vector<std::string> pieces;
    for (const std::string& reading : GoodReadings())
      pieces.push_back(reading.substr(0, reading.find(',', reading.find(',') + 1)));
    return pieces;
  }();
  std::vector<std::string> echoes = kGood;
  size_t differs = 0;
  while (differs < good.size() && differs < unread.size() && good[differs] == unread[differs]) ++differs;
  const auto partStart = [&](size_t at) {
    const size_t comma = at == 0 ? std::string::npos : unread.rfind(',', at - 1);
    return comma == std::string::npos ? 0 : comma + 1;
  };
  const size_t part = partStart(differs);
  const size_t from = part == 0 ? 0 : partStart(part - 1);
  const size_t end = unread.find(',', part), next = end == std::string::npos ? end : unread.find(',', end + 1);
  const std::string piece = unread.substr(from, next == std::string::npos ? std::string::npos : next - from);
  if (piece.size() >= 5) echoes.push_back(piece);
  return echoes;
}

// The good answer with part k replaced.
std::string WithPart(const std::string& answer, size_t k, const std::string& form) {
  size_t from = 0;
  for (size_t i = 0; i < k && from != std::string::npos; ++i) {
    from = answer.find(',', from);
    if (from != std::string::npos) ++from;
  }
  if (from == std::string::npos) return answer;
  const size_t end = answer.find(',', from);
  return answer.substr(0, from) + form + (end == std::string::npos ? std::string() : answer.substr(end));
}

// The findings of the one-at-a-time check: leaks (faults), and fewer failures or more passes than atof's reading
// gives (lost), each with the places and forms it was seen on. `runs` counts the runs made.
struct OneUnreadFindings {
  std::map<std::string, std::set<std::string>> faults;
  std::map<std::string, std::set<std::string>> lost;
  size_t queries = 0;
  size_t runs = 0;
  size_t goodAnswers = 0;
  std::string path;  // the good run's queries and answers, and how it ended
};

// Whether a run did all the good run did: the same counts, the same report, the same files.
bool SameAsGood(const GoodRun& good, const ClockedRun& run, const RunTraces& traces) {
  return run.passed == good.run.passed && run.failed == good.run.failed && traces.report.calls == good.traces.report.calls &&
         traces.report.exported == good.traces.report.exported &&
         traces.filed == good.traces.filed;
}

// The check from the item's defaults, or from `start`.
OneUnreadFindings OneUnreadAnswerAtATime(const MeasuringContext& row, const std::vector<uint8_t>* start) {
  OneUnreadFindings found;
  const double cutS = row.boundS + kCutAfterBoundS;
  const GoodRun good = LeadWithGoodAnswers(row, cutS, start);
  found.goodAnswers = good.answers.size();
  for (const std::string& fault : kav::test::ExportDiffersFromScreen(good.traces.report))
    found.faults["the good run: " + fault].insert("good answers");
  // With KAV_RULES_TRACE set, the good run's report and that of each run that shows something new, for reading why.
  const bool trace = std::getenv("KAV_RULES_TRACE") != nullptr;
  if (trace)
    for (const std::string& call : good.traces.report.calls) std::printf("  good run: %s\n", call.c_str());
  for (size_t n = 0; n < good.answers.size() && n < good.run.queries.size(); ++n)
    found.path += good.run.queries[n] + " " + Quoted(good.answers[n]) + " | ";
  found.path += "ends at step " + std::to_string(good.run.lastStep) + (good.run.ended ? "" : ", cut") + ", " +
                std::to_string(good.run.passed) + " passed, " + std::to_string(good.run.failed) + " failed, " +
                std::to_string(good.traces.filed.size()) + " values filed";
  std::set<std::string> asked;
  for (size_t at = 0; at < good.answers.size() && at < good.run.queries.size(); ++at) {
    const std::string& query = good.run.queries[at];
    const std::string& answer = good.answers[at];
    if (!IsGoodReading(answer) || query.ends_with("*OPC?") || !asked.insert(query).second) continue;
    if (found.queries == kMaxUnreadQueries) break;
    const std::string where = "answer " + std::to_string(at + 1) + " (" + query + ")";
    // One unread answer, and how the findings name it, against the exact "NAN" at the same place (none: it is
    // that "NAN").
    struct Form {
      std::string text;
      std::string shown;
    };
    struct Checked {
      ClockedRun run;
      RunTraces traces;
    };
    const auto check = [&](const Form& form, const std::string& place, const Form* nan, const ClockedRun* nanRun) {
      Checked c;
      const QuerySource answers = WithAnswerAt(good, at, form.text);
      c.run = RunOnClock(g_item->Item(), row, answers, cutS, good.cap, &c.traces, start);
      ++found.runs;
      bool fresh = false;
      for (std::string& fault : ShownOrFiledFromUnread(good.traces, c.traces, Echoes(answer, form.text))) {
        auto& forms = found.faults[where + place + ": " + fault];
        fresh = fresh || forms.empty();
        forms.insert(form.shown);
      }
      if (trace && fresh)
        for (const std::string& call : c.traces.report.calls)
          std::printf("  %s%s on %s: %s\n", where.c_str(), place.c_str(), form.shown.c_str(), call.c_str());
      if (!nanRun) return c;
      if (c.run.passed > nanRun->passed)
        found.faults[where + place + ": " + std::to_string(c.run.passed) + " passed, " +
                     std::to_string(nanRun->passed) + " with " + nan->shown]
            .insert(form.shown);
      ++found.runs;  // atof reads the exact "NAN" as the kit does: only the other forms need its run
      for (std::string& lost : FailsLostToTheKit(row, answers, cutS, c.run, "it", good.cap, start))
        found.lost[where + place + ": " + lost].insert(form.shown);
      return c;
    };
    const size_t parts = static_cast<size_t>(std::count(answer.begin(), answer.end(), ',')) + 1;
    const auto whole = [](const std::string& form) { return Form{form, "\"" + form + "\""}; };
    const auto everyPart = [parts](const std::string& form) {
      Form f{form, "\"" + form + "\" in every part"};
      for (size_t k = 1; k < parts; ++k) f.text += "," + form;
      return f;
    };
    // A query whose answer, "NAN" in every part, changes nothing the item does gives the item no value.
    const Form nanAll = everyPart(kNoReadings[0]), nanOne = whole(kNoReadings[0]);
    const Checked all = check(nanAll, "", nullptr, nullptr);
    if (SameAsGood(good, all.run, all.traces)) continue;
    ++found.queries;
    const Checked one = check(nanOne, "", nullptr, nullptr);
    for (size_t f = 1; f < std::size(kNoReadings); ++f) {
      check(whole(kNoReadings[f]), "", &nanOne, &one.run);
      check(everyPart(kNoReadings[f]), "", &nanAll, &all.run);
    }
    // One part of the answer: where "NAN" there changes nothing the item does, it does not read that part.
    const size_t most = parts > static_cast<size_t>(kReadingParts) ? kMaxTracePartsChecked : kMaxPartsChecked;
    for (size_t k = 0; k < parts && k < most && parts > 1; ++k) {
      const std::string place = ", part " + std::to_string(k + 1);
      const Form nan{WithPart(answer, k, kNoReadings[0]), nanOne.shown};
      const Checked nanHere = check(nan, place, nullptr, nullptr);
      if (SameAsGood(good, nanHere.run, nanHere.traces)) continue;
      for (size_t f = 1; f < std::size(kNoReadings); ++f)
        check(Form{WithPart(answer, k, kNoReadings[f]), "\"" + std::string(kNoReadings[f]) + "\""}, place, &nan,
              &nanHere.run);
    }
  }
  return found;
}

TEST(ConformanceVerdictsAndWaits, OneUnreadAnswerInAGoodRunNeitherPassesNorShows) {
  if (!g_item) GTEST_SKIP() << "no item loaded";
  const std::string lib = LibraryOf(g_path);
  const MeasuringContext* row = FindMeasuringContext(lib);
  ASSERT_NE(row, nullptr) << lib << " has no row in the table of measuring contexts (MeasuringContexts.cpp)";
  if (row->sendsNoQuery) GTEST_SKIP() << "it asks the instruments nothing";
  // The defaults, then every check box of the dialogs ticked (a test, a part or a graph the defaults leave out); what
  // the second finds that the first did too is told once.
  OneUnreadFindings found = OneUnreadAnswerAtATime(*row, nullptr);
  std::printf("[ good run ] %s: %s\n", lib.c_str(), found.path.c_str());
  const std::vector<uint8_t> defaults = g_item->DefaultParams();
  const std::vector<uint8_t> everyBox =
      kav::test::EveryBoxTicked(kav::test::FieldsOfTheDialogs(g_item->Item(), defaults), defaults);
  if (everyBox != defaults) {
    const OneUnreadFindings ticked = OneUnreadAnswerAtATime(*row, &everyBox);
    std::printf("[ good run ] %s, every box ticked: %s\n", lib.c_str(), ticked.path.c_str());
    const auto merge = [](const std::map<std::string, std::set<std::string>>& from,
                          std::map<std::string, std::set<std::string>>& into) {
      for (const auto& [what, forms] : from)
        if (!into.count(what)) into["every box ticked, " + what].insert(forms.begin(), forms.end());
    };
    merge(ticked.faults, found.faults);
    merge(ticked.lost, found.lost);
    found.queries += ticked.queries;
    found.runs += ticked.runs;
  }
  const auto lines = [](const std::map<std::string, std::set<std::string>>& findings) {
    std::vector<std::string> out;
    for (const auto& [what, forms] : findings) {
      std::string on;
      for (const std::string& form : forms) on += (on.empty() ? "" : " ") + form;
      out.push_back(what + " (on " + on + ")");
    }
    return out;
  };
  std::vector<std::string> faults = lines(found.faults);
  const std::vector<std::string> lost = lines(found.lost);
  if (row->atofDiffers)
    for (const std::string& fault : lost)
      std::printf("[ differs  ] %s: %s (%s)\n", lib.c_str(), fault.c_str(), row->atofDiffers);
  else
    faults.insert(faults.end(), lost.begin(), lost.end());
  // A finding an excuse of the row names is shown, not failed; an excuse that names none has become wrong.
  std::vector<std::string> unexcused;
  std::vector<bool> used(MeasuringContext::kMaxExcuses, false);
  for (const std::string& fault : faults) {
    size_t e = 0;
    while (e < MeasuringContext::kMaxExcuses && row->oneUnreadDiffers[e].where &&
           fault.find(row->oneUnreadDiffers[e].where) == std::string::npos)
      ++e;
    if (e == MeasuringContext::kMaxExcuses || !row->oneUnreadDiffers[e].where) {
      unexcused.push_back(fault);
      continue;
    }
    used[e] = true;
    std::printf("[ differs  ] %s: %s (%s)\n", lib.c_str(), fault.c_str(), row->oneUnreadDiffers[e].why);
  }
  faults = std::move(unexcused);
  for (size_t e = 0; e < MeasuringContext::kMaxExcuses && row->oneUnreadDiffers[e].where; ++e)
    if (!used[e])
      faults.push_back("nothing holds \"" + std::string(row->oneUnreadDiffers[e].where) +
                       "\" any more: take that excuse out of its row in MeasuringContexts.cpp");
  std::printf("[ one unread ] %s: %zu good answers, %zu queries, %zu runs: %s\n", lib.c_str(), found.goodAnswers,
              found.queries, found.runs,
              faults.empty() ? "ok" : (row->oneUnreadPending ? "fails as its row expects" : "FAILS"));
  if (row->oneUnreadPending) {
    EXPECT_FALSE(faults.empty()) << lib << " passes now: its row's pending mend (" << row->oneUnreadPending
                                 << ") has come; take the mark out of MeasuringContexts.cpp";
    for (const std::string& fault : faults) std::printf("[ pending  ] %s: %s\n", lib.c_str(), fault.c_str());
    return;
  }
  for (const std::string& fault : faults) ADD_FAILURE() << lib << ": " << fault;
}

TEST(ConformanceAll, ItemNamesAreUniqueAcrossTheBuild) {
  if (g_folder.empty()) GTEST_SKIP();
  std::map<std::string, std::string> seen;
  static std::vector<std::unique_ptr<kav::test::LoadedItem>> kept;
  int loaded = 0;
  for (const std::string& path : PluginsIn(g_folder)) {
    std::string error;
    auto item = kav::test::LoadedItem::Load(path, &error);
    if (!item) continue;  // not an item library
    ++loaded;
    std::string name = item->Name();
    auto [it, fresh] = seen.emplace(name, path);
    EXPECT_TRUE(fresh) << "\"" << name << "\" in " << path << " and " << it->second;
    kept.push_back(std::move(item));  // libraries and items stay, as in the program
  }
  EXPECT_GT(loaded, 0) << "no item library in " << g_folder;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc == 3 && std::string(argv[1]) == "--all") {
    g_folder = argv[2];
    ::testing::GTEST_FLAG(filter) = "ConformanceAll.*";
  } else if (argc == 2 || (argc == 4 && std::string(argv[2]) == "--trace-name")) {
    g_path = argv[1];
    if (argc == 4) {
      g_traceName = argv[3];
      TraceLoadAndUnload(g_path);
    }
    // A filter given on the command line picks among one library's tests.
    const std::string given = ::testing::GTEST_FLAG(filter);
    // A filter with a negative part takes the suite into it; "-A:-B" would exclude nothing.
    const std::string positive = given == "*" ? std::string() : given;
    ::testing::GTEST_FLAG(filter) =
        positive + (positive.find('-') == std::string::npos ? "-ConformanceAll.*" : ":ConformanceAll.*");
    // Loaded once, before any test, and kept loaded like the program keeps its items.
    g_item = kav::test::LoadedItem::Load(g_path, &g_loadError).release();
  } else {
    fprintf(stderr, "usage: kav_conformance <item.so> [--trace-name <name>] | --all <folder>\n");
    return 2;
  }
  return RUN_ALL_TESTS();
}
