// What the item tests share: the library under test, block fields, stand-in items, scoped hosts, the notices shown, clocks and folders, report texts.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Messages.h"
#include "kav/ReportSurface.h"
#include "kav/SubModuleLink.h"
#include "kav/TestItems.h"

namespace kav::test {

// ---------------------------------------------------------------- the library under test

// The library at `path`, loaded once per process the way the program loads it and then kept, as the
// program keeps its items. Null when it cannot be loaded; `error` gets the reason on the first attempt only.
LoadedItem* LoadOnce(const std::string& path, std::string* error = nullptr);
// For tests that cannot run at all without the library: ends the process with the loader's message.
const LoadedItem& RequireItem(const std::string& path);
// For tests that check for the library themselves: null, and a failure of the running test the first time.
LoadedItem* ItemOrFailure(const std::string& path);

// Where the test target's libraries are: kav_add_item generates a small source for each item test that
// defines these (a macro would make the targets' compile options differ, and they share one precompiled header).
// The library under test.
extern const char* const kItemUnderTestPath;
// The library under test or one of the others its tests load (TEST_ITEMS of kav_add_item), by name; another
// name ends the process with a message.
const char* TestItemPath(const char* lib);

// The library of the test target.
inline const LoadedItem& Item() { return RequireItem(kItemUnderTestPath); }
inline LoadedItem* ItemOrNull() { return ItemOrFailure(kItemUnderTestPath); }

// ---------------------------------------------------------------- blocks as the files hold them

namespace detail {
bool FieldFits(size_t blockSize, size_t offset, size_t size);
}  // namespace detail

// A field of a block, by offset. A field outside the block fails the running test and reads 0 (or is not written).
template <class T>
T Get(const std::vector<uint8_t>& block, size_t offset) {
  T value{};
  if (detail::FieldFits(block.size(), offset, sizeof value)) std::memcpy(&value, block.data() + offset, sizeof value);
  return value;
}
template <class T>
void Put(std::vector<uint8_t>& block, size_t offset, T value) {
  if (detail::FieldFits(block.size(), offset, sizeof value)) std::memcpy(block.data() + offset, &value, sizeof value);
}

// A text field: up to its terminator or to the field's end (a full field has no terminator).
std::string TextAt(const std::vector<uint8_t>& block, size_t offset, size_t width);
// Fills a text field: cleared, then at most `width` bytes of `text` (a text that fills it gets no terminator).
void PutText(std::vector<uint8_t>& block, size_t offset, size_t width, const std::string& text);

// A whole stored block as its struct, and back.
template <class T>
T BlockAs(const std::vector<uint8_t>& bytes) {
  static_assert(std::is_trivially_copyable_v<T>);
  T block{};
  if (detail::FieldFits(bytes.size(), 0, sizeof block)) std::memcpy(&block, bytes.data(), sizeof block);
  return block;
}
template <class T>
std::vector<uint8_t> BytesOf(const T& block) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::vector<uint8_t> bytes(sizeof block);
  std::memcpy(bytes.data(), &block, sizeof block);
  return bytes;
}
// The defaults of `item` as its parameter struct.
template <class T>
T DefaultsAs(const LoadedItem& item) {
  return BlockAs<T>(item.DefaultParams());
}

// ---------------------------------------------------------------- blocks by key

// A block's stored values as the item itself writes them (SaveParameter / SaveMeasdata): the
// keys in file order as tags ("Maximum Time" is the tag "Maximum_Time") with their texts. Tests
// reach fields through these (or through the item's own block header), never by offsets of their own.
struct StoredValues {
  std::vector<std::string> tags;
  std::vector<std::string> values;
  // The text stored under `key` (a key or its tag); a missing key fails the running test.
  std::string operator[](const std::string& key) const;
  bool Has(const std::string& key) const;
};
StoredValues SavedParams(const LoadedItem& item, const std::vector<uint8_t>& params);
StoredValues SavedMeas(const LoadedItem& item, const std::vector<uint8_t>& params, const std::vector<uint8_t>& meas);
// Sets stored parameters by key through the item's own LoadParameter: the block is saved, the
// named values replaced, and loaded back. A key the item does not store fails the test.
void SetParams(const LoadedItem& item, std::vector<uint8_t>& params,
               const std::vector<std::pair<std::string, std::string>>& values);

// ---------------------------------------------------------------- stand-in items

// An item that only counts its runs (demo runs too), to see where a sequence goes on.
class Marker : public TestItems {
public:
  explicit Marker(const char* name) : name_(name) {}
  void GetName(char* buffer, int length) override;
  bool EvaluateResult(void* link, void* initset, void* measset) override;
  bool DemoResult(void* link, void* initset, void* measset) override { return EvaluateResult(link, initset, measset); }
  int runs = 0;

private:
  const char* name_;
};

// Stands in for the items before the one under test (the initialisation, a call set-up): when it runs
// it leaves the context as they would, e.g. with the function groups the harness clears at run start.
class StandIn : public TestItems {
public:
  using SetUp = std::function<void(SubModuleLink&)>;
  StandIn(const char* name, SetUp setUp) : name_(name), setUp_(std::move(setUp)) {}
  void GetName(char* buffer, int length) override;
  bool ExecuteTest(void* link, void* initset) override;

private:
  const char* name_;
  SetUp setUp_;
};

// The function groups a set-up hands out, as (table entry, address) pairs, and the one the call is on.
// The other entries keep what they hold.
void InstallGroups(SubModuleLink& link, const std::vector<std::pair<int, int>>& groups, int current);
// A stand-in named `name` that installs `groups` and leaves the call on `current`.
StandIn GroupsStandIn(const char* name, std::vector<std::pair<int, int>> groups, int current);

// ---------------------------------------------------------------- scripts, runs and single steps

// An expected tester command and the answer the scripted tester gives.
inline Exchange Tester(std::string command, std::string answer = {}) {
  return {Channel::Tester, std::move(command), std::move(answer)};
}
// One script after the other.
std::vector<Exchange> operator+(std::vector<Exchange> first, const std::vector<Exchange>& then);
// The commands of a script, in order.
std::vector<std::string> CommandsIn(const std::vector<Exchange>& script);

// Every command a run sent, in order.
std::vector<std::string> SentCommands(const SequenceHarness& h);
// The commands the items named `itemName` sent, on `channel` only when one is given.
std::vector<std::string> SentCommands(const SequenceHarness& h, const std::string& itemName,
                                      std::optional<Channel> channel = std::nullopt);
// The step numbers the item at `index` ran, in order.
std::vector<int> StepNumbers(const SequenceHarness& h, int index);
// The last step the items named `itemName` ran (the run's first step when they ran none).
const StepRecord& LastStepOf(const SequenceHarness& h, const std::string& itemName);

// The evaluation of one step by itself, with `answer` as the tester's newest (and only) answer.
void EvaluateStep(const LoadedItem& item, SubModuleLink& link, int step, const std::string& answer,
                  std::vector<uint8_t>& params, std::vector<uint8_t>& meas);

// ---------------------------------------------------------------- hosts, clocks and folders for a scope

// Installs a `Fake` in place of the process's `Base` (dialog host, main-window port) for the life of
// the object, and gives the one before back.
template <class Fake, class Base, Base* (*Current)(), void (*Install)(Base*)>
class Scoped {
public:
  Scoped() : old_(Current()) { Install(&fake_); }
  ~Scoped() { Install(old_); }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  Fake& operator*() { return fake_; }
  Fake* operator->() { return &fake_; }
  const Fake* operator->() const { return &fake_; }

private:
  Fake fake_;
  Base* old_;
};
// A scripted dialog host.
using ScopedDialogs = Scoped<ScriptedDialogHost, DialogHost, &GetDialogHost, &SetDialogHost>;
// A headless main-window port.
using ScopedPort = Scoped<HeadlessMessagePort, MessagePort, &GetMainWindowPort, &SetMainWindowPort>;

// The notices a run shows and hides on `port` from its making on: the picture of each notice shown and -1 for a
// hide, in order, and the texts shown (copied while the item waits on the send). Read it once the run is over.
class NoticeRecorder {
public:
  explicit NoticeRecorder(HeadlessMessagePort& port);
  NoticeRecorder(const NoticeRecorder&) = delete;
  NoticeRecorder& operator=(const NoticeRecorder&) = delete;
  // Shows and hides as one list in order: "show <text> #<picture>" and "hide".
  std::vector<std::string> Lines() const;
  std::vector<int> events;
  std::vector<std::string> texts;
};

// The end of a call item's wait for the phone to register, from the call verdict bytes of its block: registered,
// the call passed and counted; not registered, the call failed and counted, the item ended at its waiting step
// `waitStep` with no notice shown (a wait no notice announces ends by its bound, as a failed call).
void ExpectRegistrationWaitEnd(SequenceHarness& h, int item, uint8_t callPassed, uint8_t callExecuted,
                               bool registered, int waitStep, const NoticeRecorder& notices);

// A tick clock that gives the scripted counts in order, then keeps the last one; every read by the
// item takes the next, so a wait is judged at exactly the counts the test names. One at a time.
class ScriptedClock {
public:
  explicit ScriptedClock(std::vector<uint32_t> ticks);
  ~ScriptedClock();
  ScriptedClock(const ScriptedClock&) = delete;
  ScriptedClock& operator=(const ScriptedClock&) = delete;
  // How many times the clock was read.
  static size_t Reads();
};

// A tick clock that stands where the test sets it, or moves on by `perRead` ms at every read. One at a time.
class ManualClock {
public:
  explicit ManualClock(uint32_t now = 0, uint32_t perRead = 0);
  ~ManualClock();
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;
  void Set(uint32_t now);
};

// A folder of its own below the temporary folder, removed with all it holds at the end.
class TempDir {
public:
  explicit TempDir(const std::string& prefix);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Empty when the folder could not be made (the running test has failed then).
  const std::string& Path() const { return path_; }

private:
  std::string path_;
};

// ---------------------------------------------------------------- dialogs

// Where the controls of an open dialog stand: "id:frame" for each control that takes part, in the order
// declared, joined by blanks; the frame by its caption, "(untitled)" for a frame without one, "-" for
// none. Frames, their ends and labels are what holds or names, not what is held, and are left out, as
// are OK and Cancel (they stand in the row at the bottom wherever they are declared) and the later
// controls of an id declared twice.
std::string FramesOf(const dlg::DialogSession& session);

// A scripted host that walks the dialogs it is handed: in each it clicks every button that runs a
// handler of its own (not OK or Cancel; enabled, shown, the first control of its id), so that the
// dialogs those buttons open are handed to it in turn, up to `maxDepth` dialogs deep; then it cancels
// the dialog unless a click ended it. The hooks see every dialog, every click and every end.
// With `Choices::Each` it then takes every other entry of each choice (a list, a drop-down list, a
// radio group) in turn and clicks the buttons again, so that a dialog only a choice opens (a service
// option's own settings) is handed to it too; a dialog it was handed before is then cancelled unseen.
// The choice goes back to the one the dialog opened with.
class DialogWalker : public ScriptedDialogHost {
public:
  enum class Choices { AsOpened, Each };
  explicit DialogWalker(int maxDepth = 3, Choices choices = Choices::AsOpened) : maxDepth_(maxDepth), choices_(choices) {}
  int RunModal(dlg::DialogSession& session) override;

protected:
  virtual void Opened(dlg::DialogSession&) {}
  virtual void Clicking(dlg::DialogSession&, const dlg::Control&) {}
  virtual void Clicked(dlg::DialogSession&, const dlg::Control&) {}
  virtual void Closed(dlg::DialogSession&, bool /*byClick*/, int /*result*/) {}

private:
  void ClickButtons(dlg::DialogSession& session);

  int maxDepth_;
  Choices choices_;
  int depth_ = 0;
  int trying_ = 0;  // > 0 while other choices are tried: a dialog handed over before is not walked again
  std::vector<std::pair<const dlg::DialogModel*, std::string>> walked_;  // the dialogs of this walk
};

// Why pictures of `model` would stay empty: one line for each picture whose bitmap is not computed in
// code and which the module lists under no id, or whose file does not load from `resourceDir` the way
// the dialog renderer finds it. Empty when every picture shows.
std::vector<std::string> MissingPictures(const dlg::DialogModel& model, const std::string& resourceDir);

// ---------------------------------------------------------------- the drawn report

// The recorded report calls that carry content (texts and rules), without fonts, pens and colours.
std::vector<std::string> ReportLines(const std::vector<std::string>& calls);
// Only the texts drawn, in order, without position and colour.
std::vector<std::string> ReportTexts(const std::vector<std::string>& calls);
// The texts drawn in green, the colour of a passed result (a measured number drawn so claims a reading).
std::vector<std::string> GreenTexts(const std::vector<std::string>& calls);
// How many lines were drawn with a solid pen of `colour` (a hex text as the recording writes it, "800000" for the
// graphs' dark blue curve): the segments of a curve, which a point without a number breaks.
size_t LinesInPen(const std::vector<std::string>& calls, const std::string& colour);

// A context whose canvas draws on a recording surface with the harness's layout (see PrepareCanvas).
struct RecordingCanvas {
  RecordingCanvas() { PrepareCanvas(link, &surface, fonts); }
  RecordingSurface surface;
  ReportFont fonts[8];
  SubModuleLink link;
};

}  // namespace kav::test
