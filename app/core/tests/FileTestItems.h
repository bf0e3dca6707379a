// Fake items and a fixture for the sequence and report file tests: field-table items registered without plug-ins.
#pragma once
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/ReportDocument.h"

namespace filetest {

// An item described by two field tables and two sizes. The sizes may differ from the
// tables' structs, which is how an item of another version is faked.
class FakeItem : public TestItems {
public:
  // The spans only refer to the field tables and do not copy them, so a table must outlive the
  // item. The sizes are stored exactly as given and are not checked against the tables.
  FakeItem(std::string name, std::span<const kav::Field> params, int32_t paramSize, std::span<const kav::Field> meas,
           int32_t measSize)
      : name_(std::move(name)), params_(params), paramSize_(paramSize), meas_(meas), measSize_(measSize) {}
  int32_t GetMeasDataSize(void*) override { return measSize_; }
  int32_t GetInitParamSize() override { return paramSize_; }
  void GetName(char* buffer, int length) override { kav::CopyText(buffer, static_cast<size_t>(length), name_.c_str()); }
  // Only the table and the address of the block are passed on, not paramSize_. The block must
  // therefore have room for every field in the table, even if the item reports a smaller size.
  void LoadDefaults(void* initset) override { kav::LoadFieldDefaults(params_, initset); }
  void LoadParameter(void* link, void* initset) override { kav::LoadFields(static_cast<SubModuleLink*>(link), params_, initset); }
  void SaveParameter(void* link, void* initset) override { kav::SaveFields(static_cast<SubModuleLink*>(link), params_, initset); }
  // The middle pointer stays unnamed because the measurement fields are found through meas_ and
  // measset alone.
  void LoadMeasdata(void* link, void*, void* measset) override { kav::LoadFields(static_cast<SubModuleLink*>(link), meas_, measset); }
  void SaveMeasdata(void* link, void*, void* measset) override { kav::SaveFields(static_cast<SubModuleLink*>(link), meas_, measset); }
  const std::string& Name() const { return name_; }

private:
  std::string name_;
  std::span<const kav::Field> params_;
  int32_t paramSize_;
  std::span<const kav::Field> meas_;
  int32_t measSize_;
};

// "Basic Initializing": the first two parameters of the initialization item.
struct InitParams {
  uint32_t SelectedFctGroups;
  bool SkipReset;
  // Names the bytes that would otherwise be padding: 4 + 1 + 3 = 8.
  uint8_t reserved[3];
};
static_assert(sizeof(InitParams) == 8);
struct InitMeas {
  int32_t Verdict;
  char TesterId[12];
};
static_assert(sizeof(InitMeas) == 16);

inline const kav::Field kInitFields[] = {
    KAV_FIELD(InitParams, SelectedFctGroups, "Selected FctGroups", 262143),
    KAV_FIELD(InitParams, SkipReset, "Skip Reset", 0),
};
inline const kav::Field kInitMeasFields[] = {
    KAV_FIELD(InitMeas, Verdict, "Verdict", 0),
    KAV_TEXT(InitMeas, TesterId, "Tester ID", nullptr),
};

// "Power Level", version 2. Version 1 ended before `Offset` (40 bytes); version 3 has
// 8 more bytes behind it (56).
struct PowerParams {
  // The default "Tx & Rx <power>" has 15 characters, so with its terminator it fills this field
  // exactly. It also holds characters that XML has to escape.
  char Description[16];
  double AttenuationIn;
  int32_t Levels[3];
  // 16 + 8 + 12 = 36, and these 4 bytes bring Offset to 40, the 8-byte boundary a double needs on
  // common 64-bit platforms.
  uint8_t reserved[4];
  double Offset;
};
static_assert(sizeof(PowerParams) == 48);
static_assert(offsetof(PowerParams, Offset) == 40);
constexpr int32_t kPowerV1Size = 40;
constexpr int32_t kPowerV3Size = 56;
struct PowerMeas {
  double Power;
  int32_t Verdict;
  uint8_t reserved[4];
};
static_assert(sizeof(PowerMeas) == 16);

// Offset gets two different values, 0.25 and 9.75, so a test can tell which of the two was
// applied. Keep them distinct.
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

inline constexpr const char* kInitName = "Basic Initializing";
inline constexpr const char* kPowerName = "Power Level";

// The block is zeroed before the fields are set, so the reserved bytes have a known value when
// whole blocks are compared or written as bytes.
inline InitParams InitBlock(uint32_t groups, bool skipReset) {
  InitParams p;
  std::memset(&p, 0, sizeof(p));
  p.SelectedFctGroups = groups;
  p.SkipReset = skipReset;
  return p;
}

// A description longer than 15 characters is cut to fit, and the one level goes into all three
// elements of Levels.
inline PowerParams PowerBlock(const char* description, double attenuation, int32_t level, double offset) {
  PowerParams p;
  std::memset(&p, 0, sizeof(p));
  kav::CopyText(p.Description, sizeof(p.Description), description);
  p.AttenuationIn = attenuation;
  for (int32_t& l : p.Levels) l = level;
  p.Offset = offset;
  return p;
}

// Copies the object as it lies in memory, reserved bytes included, so a PowerParams gives 48
// bytes. Use it only for plain structs without pointers or owning members.
template <class T>
Block BytesOf(const T& value) {
  const auto* b = reinterpret_cast<const uint8_t*>(&value);
  return Block(b, b + sizeof(T));
}

// Little-endian file bytes built by hand from the documented layouts.
struct Bytes {
  std::string data;
  // Returns the object itself, as the other appenders do, so that a file can be written as one
  // chain in the order of its bytes.
  Bytes& I32(int32_t v) {
    kav::AppendInt32(data, v);
    return *this;
  }
  // A bare literal ends at its first zero byte when it becomes a string_view. Pass a std::string,
  // such as kSequenceHeader, where zeros belong to the data.
  Bytes& Raw(std::string_view text) {
    data.append(text);
    return *this;
  }
  Bytes& Raw(const Block& block) {
    data.append(reinterpret_cast<const char*>(block.data()), block.size());
    return *this;
  }
  Bytes& U8(uint8_t v) {
    data.push_back(static_cast<char>(v));
    return *this;
  }
};

// The explicit length keeps the zero at the end: 28 characters and the terminator make 29 bytes.
inline const std::string kSequenceHeader("Q&N Pavix Configuration File\0", 29);
// Here the length stands in front instead: 0x1C is 28, the number of characters that follow, which
// again makes 29 bytes with no terminator.
inline const std::string kReportHeader("\x1CQ&N Pavix Meas___Report File", 29);

// EXPECT is used because ASSERT cannot return from a function that yields a value. A failed read
// marks the test as failed, but the caller still runs on.
inline std::string ReadData(const std::string& name) {
  std::string text;
  EXPECT_TRUE(kav::ReadFile(std::string(KAV_TEST_DATA) + "/" + name, text)) << name;
  return text;
}

// An application with fake items, a scripted dialog host and a headless window port,
// working in a folder of its own.
class FileFixture : public ::testing::Test {
protected:
  void SetUp() override {
    kav::SetLanguage(kav::LangEnglish);
    std::string pattern = (std::filesystem::temp_directory_path() / "kavro-files-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name only after
    // this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    app.config->programDir = dir;
    Register(&init, kInitName);
    Register(&power, kPowerName);
    // The previous host and port are fetched before the fakes replace them, since TearDown has to
    // put them back.
    oldHost = kav::GetDialogHost();
    oldPort = kav::GetMainWindowPort();
    kav::SetDialogHost(&host);
    kav::SetMainWindowPort(&port);
    // The path travels by address: read it while the sender waits.
    for (unsigned message : {unsigned(kav::UM_SEQUENCE_CHANGED), unsigned(kav::UM_FILL_SEQUENCE_LIST)}) {
      port.SetHandler(message, [this, message](kav::WPARAM w, kav::LPARAM l) -> kav::LRESULT {
        // The path is copied into a string of its own, and a zero w is recorded as an empty path.
        sent.push_back({message, w != 0 ? reinterpret_cast<const char*>(w) : "", l});
        return 0;
      });
    }
  }
  // The globals must stop pointing at host and port before these members are destroyed with the
  // fixture. The error_code form of remove_all reports a failure without throwing, so a leftover
  // folder does not fail the test.
  void TearDown() override {
    kav::SetDialogHost(oldHost);
    kav::SetMainWindowPort(oldPort);
    std::error_code error;
    std::filesystem::remove_all(dir, error);
  }

  // The two lists run in parallel: the same index must mean the same item, so always extend both.
  // SetUp puts init at 0 and power at 1. The pointer is stored as it is, so an item added by a
  // test must outlive its use by app.
  void Register(TestItems* item, const std::string& name) {
    app.loadedItems.push_back(item);
    app.itemNames.push_back(name);
  }
  // Changes just the one bit, so other options set by a test survive.
  void SetXml(bool on) {
    if (on) app.config->options |= OptionXmlFiles;
    else app.config->options &= ~OptionXmlFiles;
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  // The result of the read is dropped, so a failed read does not fail the test by itself, unlike
  // in ReadData.
  std::string Read(const std::string& name) const {
    std::string text;
    kav::ReadFile(Path(name), text);
    return text;
  }
  void Write(const std::string& name, const std::string& content) const {
    // A failed ASSERT leaves only this helper; the calling test continues, marked as failed.
    ASSERT_TRUE(kav::WriteFileAtomic(Path(name), content));
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& shown : host.Log()) {
      if (shown.kind == "message") texts.push_back(shown.text);
    }
    return texts;
  }
  int Dialogs() const {
    int count = 0;
    for (const auto& shown : host.Log()) count += shown.kind == "dialog" ? 1 : 0;
    return count;
  }

  struct Sent {
    unsigned message;
    std::string path;
    kav::LPARAM lParam;
  };

  std::string dir;
  CKavroApp app;
  // Both items report the true sizes of their structs. To fake another version, a test builds its
  // own FakeItem with a size such as kPowerV1Size.
  FakeItem init{kInitName, kInitFields, sizeof(InitParams), kInitMeasFields, sizeof(InitMeas)};
  FakeItem power{kPowerName, kPowerFields, sizeof(PowerParams), kPowerMeasFields, sizeof(PowerMeas)};
  kav::ScriptedDialogHost host;
  kav::HeadlessMessagePort port;
  kav::DialogHost* oldHost = nullptr;
  kav::MessagePort* oldPort = nullptr;
  // Filled by the handlers from SetUp in the order of arrival, and only for the two messages
  // registered there.
  std::vector<Sent> sent;
};

}  // namespace filetest
