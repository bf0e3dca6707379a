// The item harness: loads real item plug-ins and runs their steps as the sequencer does, against scripted instruments.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "kav/Dialogs.h"
#include "kav/ItemKit.h"
#include "kav/Messages.h"
#include "kav/ReportSurface.h"
#include "kav/SubModuleLink.h"
#include "kav/TestItems.h"

namespace kav::test {

// One item plug-in, loaded the way the program loads it (dlopen by absolute path,
// RTLD_NOW | RTLD_LOCAL). The library stays loaded for the life of the process.
class LoadedItem {
public:
  // Null and `error` set when the library cannot be loaded or is not an item.
  static std::unique_ptr<LoadedItem> Load(const std::string& path, std::string* error);
  // Frees the item through the library's CloseTestItem; the library itself stays loaded.
  ~LoadedItem();

  TestItems* Item() const { return item_; }
  ModuleHandle Module() const { return module_; }
  const ItemLayoutDecl* Layout() const { return layout_; }
  std::string Name() const;
  const std::string& Path() const { return path_; }
  // A zero-filled parameter block with the item's defaults.
  std::vector<uint8_t> DefaultParams() const;

private:
  std::string path_;
  void* handle_ = nullptr;
  TestItems* item_ = nullptr;
  void (*close_)(TestItems*) = nullptr;
  ModuleHandle module_ = nullptr;
  const ItemLayoutDecl* layout_ = nullptr;
};

enum class Channel { None, Tester, Aux1, Aux2, AuxSerial };
const char* ChannelName(Channel channel);

// One expected command and the answer the scripted instrument gives (when the
// step's last command asks for one).
struct Exchange {
  Channel channel;
  std::string command;
  std::string answer;
};

// What happened in one step, for checks on the step protocol.
struct StepRecord {
  int itemIndex;
  std::string itemName;
  int stepNumber;
  int stepResult;
  bool itemDone;
  Channel channel;
  std::vector<std::string> commands;
  std::string jumpTarget;
  int stepDelay;
  // The auxiliary instruments the step named (SubModuleLink's Aux1DeviceName/Aux2DeviceName as
  // ExecuteTest left them), also on a step that queued nothing for them.
  std::string aux1Device;
  std::string aux2Device;
};

// A sequence of items run as the sequencer runs it: the StepResult and ItemDone
// rules, jumps by name, the test-end search, counters. Instruments are a script
// of expected commands and answers; demo mode calls DemoResult instead.
class SequenceHarness {
public:
  SequenceHarness();
  ~SequenceHarness();

  // Adds an occurrence of `item` with its parameter block; returns its index.
  int Add(TestItems* item, ModuleHandle module, std::vector<uint8_t> params);
  int Add(const LoadedItem& item, std::vector<uint8_t> params);
  // Expected traffic in order. A command not in the script (or out of order) is an error.
  void Expect(std::vector<Exchange> script);
  void SetDemo(bool demo) { demo_ = demo; }
  void SetAttenuationMode(int mode) { attenuationMode_ = mode; }
  // The "Jump To EndOfTest" setting: StepResult 4 goes to the test end (on) or stops (off).
  void SetJumpToEndOfTest(bool on) { jumpToEnd_ = on; }

  // Runs from the first item until the sequence ends, a stop is asked or
  // `maxSteps` steps were taken (an error). Returns false when errors occurred.
  bool Run(int maxSteps = 100000);

  SubModuleLink& Link() { return link_; }
  HeadlessMessagePort& Port() { return port_; }
  ScriptedDialogHost& Dialogs() { return dialogs_; }
  std::vector<uint8_t>& Params(int index) { return entries_.at(index).params; }
  std::vector<uint8_t>& Meas(int index) { return entries_.at(index).meas; }
  const std::vector<StepRecord>& Steps() const { return steps_; }
  // Names of the items in the order they ran (one entry per item occurrence run).
  std::vector<std::string> ItemsRun() const;
  const std::vector<std::string>& Errors() const { return errors_; }
  int Pauses() const { return pauses_; }
  bool Stopped() const { return stopped_; }

  // Draws the report of the last run as the report view does: DisplayResult with
  // part 0, 1, 2 ... until true for every item, then DisplayGraphic likewise, on a
  // recording surface with fixed metrics. Returns the surface's log.
  std::vector<std::string> DrawReport(bool withGraphics = true);

private:
  struct Entry {
    TestItems* item;
    ModuleHandle module;
    std::string name;
    std::vector<uint8_t> params;
    std::vector<uint8_t> meas;
  };
  void ResetRun();
  bool SendStep(Channel channel, kav::StringList& commands);
  int FindBack(const std::string& name, int from) const;
  int FindForward(const std::string& name, int from) const;
  int FindTestEnd(int from) const;

  SubModuleLink link_;
  HeadlessMessagePort port_;
  ScriptedDialogHost dialogs_;
  MessagePort* oldPort_;
  DialogHost* oldHost_;
  std::vector<Entry> entries_;
  std::vector<Exchange> script_;
  size_t scriptPos_ = 0;
  std::vector<StepRecord> steps_;
  std::vector<std::string> errors_;
  bool demo_ = false;
  bool jumpToEnd_ = true;
  int attenuationMode_ = 0;
  int pauses_ = 0;
  bool stopped_ = false;
  ReportFont fonts_[8];
};

// Sets up a SubModuleLink's canvas for drawing on `surface` with the harness's
// fixed layout (line height 20, columns at 300/380/460/560/640).
void PrepareCanvas(SubModuleLink& link, ReportSurface* surface, ReportFont (&fonts)[8]);

// The item plug-ins of a program folder, sorted (the shared libraries the program links are named lib*.so).
std::vector<std::string> PluginsIn(const std::string& folder);

}  // namespace kav::test
