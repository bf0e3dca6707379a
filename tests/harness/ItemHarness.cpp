// The item harness: plug-in loading as the program does it, and a synchronous step engine over scripted instruments.
#include "ItemHarness.h"

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "kav/DynamicLibrary.h"
#include "kav/Format.h"

namespace kav::test {

namespace {
using InitFn = TestItems* (*)();
using LayoutFn = const ItemLayoutDecl* (*)();
}  // namespace

std::unique_ptr<LoadedItem> LoadedItem::Load(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return std::unique_ptr<LoadedItem>();
  };
  std::string why;
  void* handle = OpenLibrary(path, &why);
  if (!handle) return fail(why);
  // Only the library's own symbols: its dependencies (KavFunc) have a descriptor too.
  auto init = reinterpret_cast<InitFn>(OwnSymbol(handle, "InitTestItem"));
  auto descriptor = reinterpret_cast<ModuleDescriptorFn>(OwnSymbol(handle, KAV_MODULE_DESCRIPTOR_SYMBOL));
  auto layout = reinterpret_cast<LayoutFn>(OwnSymbol(handle, "KavItemLayout"));
  if (!init) return fail("no InitTestItem");
  if (!descriptor) return fail("no module descriptor");
  std::unique_ptr<LoadedItem> loaded(new LoadedItem());
  loaded->path_ = path;
  loaded->handle_ = handle;
  loaded->module_ = descriptor();
  loaded->layout_ = layout ? layout() : nullptr;
  loaded->close_ = reinterpret_cast<void (*)(TestItems*)>(OwnSymbol(handle, "CloseTestItem"));
  loaded->item_ = init();
  if (!loaded->item_) return fail("InitTestItem returned null");
  loaded->item_->ModuleHandle = loaded->module_;
  return loaded;
}

LoadedItem::~LoadedItem() {
  if (item_ && close_) close_(item_);
}

std::string LoadedItem::Name() const {
  char buffer[81] = {};
  item_->GetName(buffer, 80);
  return buffer;
}

std::vector<uint8_t> LoadedItem::DefaultParams() const {
  std::vector<uint8_t> block(static_cast<size_t>(std::max(0, item_->GetInitParamSize())), 0);
  item_->LoadDefaults(block.data());
  return block;
}

const char* ChannelName(Channel channel) {
  switch (channel) {
    case Channel::None: return "none";
    case Channel::Tester: return "tester";
    case Channel::Aux1: return "aux1";
    case Channel::Aux2: return "aux2";
    case Channel::AuxSerial: return "auxserial";
  }
  return "?";
}

void PrepareCanvas(SubModuleLink& link, ReportSurface* surface, ReportFont (&fonts)[8]) {
  ReportCanvas& c = link.Canvas;
  for (int i = 0; i < 8; ++i) {
    fonts[i].height = 10 + 2 * i;
    c.Fonts[i] = &fonts[i];
  }
  c.ReportDC = surface;
  c.LineHeight = 20;
  c.LineOffset = 3;
  c.MarkHeight = -15;
  c.BitmapScale = 1.0;
  c.HeaderNameX = 10;
  c.HeaderValueX = 200;
  const int columns[5] = {300, 380, 460, 560, 640};
  std::copy(std::begin(columns), std::end(columns), c.ResultColumnX);
  c.PixelsPerInch = 90;
  c.CurrentLine = 0;
  c.ExportMode = false;
}

SequenceHarness::SequenceHarness() : oldPort_(GetMainWindowPort()), oldHost_(GetDialogHost()) {
  SetMainWindowPort(&port_);
  SetDialogHost(&dialogs_);
  port_.SetHandler(UM_GET_ATTENUATION_MODE, [this](WPARAM, LPARAM) { return static_cast<LRESULT>(attenuationMode_); });
}

SequenceHarness::~SequenceHarness() {
  SetMainWindowPort(oldPort_);
  SetDialogHost(oldHost_);
}

int SequenceHarness::Add(TestItems* item, ModuleHandle module, std::vector<uint8_t> params) {
  char name[81] = {};
  item->GetName(name, 80);
  entries_.push_back(Entry{item, module, name, std::move(params), {}});
  return static_cast<int>(entries_.size()) - 1;
}

int SequenceHarness::Add(const LoadedItem& item, std::vector<uint8_t> params) {
  return Add(item.Item(), item.Module(), std::move(params));
}

void SequenceHarness::Expect(std::vector<Exchange> script) {
  script_ = std::move(script);
  scriptPos_ = 0;
}

std::vector<std::string> SequenceHarness::ItemsRun() const {
  std::vector<std::string> names;
  int previous = -1;
  bool previousDone = true;
  for (const StepRecord& s : steps_) {
    if (s.stepNumber == 0 && (previousDone || previous != s.itemIndex)) names.push_back(s.itemName);
    previous = s.itemIndex;
    previousDone = s.itemDone;
  }
  return names;
}

void SequenceHarness::ResetRun() {
  SubModuleLink& l = link_;
  l.ItemIndex = 0;
  l.ItemCount = static_cast<int32_t>(entries_.size());
  l.StepNumber = 0;
  l.CurrentSecAddress = 0;
  l.StepDelay = 0;
  l.PassedCount = 0;
  l.FailedCount = 0;
  l.NanCount = 0;
  for (int& a : l.SecAddressTable) a = -1;
  l.SavedSecAddress = -1;
  l.ItemDone = false;
  l.SystemSwitched = false;
  l.AutosaveRequest = false;
  l.MsSubscriberId.clear();
  l.MsSerialNumber.clear();
  l.TesterOptions = "";
  for (auto* list : {&l.TesterCommands, &l.TesterAnswers, &l.Aux1Commands, &l.Aux1Answers, &l.Aux2Commands,
                     &l.Aux2Answers, &l.AuxSerialCommands, &l.AuxSerialAnswers})
    list->clear();
  l.TesterAnswerCount = l.Aux1AnswerCount = l.Aux2AnswerCount = l.AuxSerialAnswerCount = 0;
  l.SequenceStartTick = 0;
  for (Entry& e : entries_) e.meas.assign(static_cast<size_t>(std::max(0, e.item->GetMeasDataSize(e.params.data()))), 0);
  steps_.clear();
  errors_.clear();
  pauses_ = 0;
  stopped_ = false;
}

bool SequenceHarness::SendStep(Channel channel, kav::StringList& commands) {
  kav::StringList* answers = nullptr;
  int32_t* count = nullptr;
  switch (channel) {
    case Channel::Tester: answers = &link_.TesterAnswers; count = &link_.TesterAnswerCount; break;
    case Channel::Aux1: answers = &link_.Aux1Answers; count = &link_.Aux1AnswerCount; break;
    case Channel::Aux2: answers = &link_.Aux2Answers; count = &link_.Aux2AnswerCount; break;
    case Channel::AuxSerial: answers = &link_.AuxSerialAnswers; count = &link_.AuxSerialAnswerCount; break;
    case Channel::None: return true;
  }
  for (size_t i = 0; i < commands.size(); ++i) {
    const std::string& cmd = commands[i];
    if (demo_) continue;
    if (scriptPos_ >= script_.size()) {
      errors_.push_back(Format("unexpected command on %s: \"%s\" (script ended)", ChannelName(channel), cmd.c_str()));
      return false;
    }
    const Exchange& ex = script_[scriptPos_];
    if (ex.channel != channel || ex.command != cmd) {
      errors_.push_back(Format("expected \"%s\" on %s, got \"%s\" on %s", ex.command.c_str(), ChannelName(ex.channel),
                               cmd.c_str(), ChannelName(channel)));
      return false;
    }
    ++scriptPos_;
    // The sequencer waits for one answer only when the step's last command asks for one.
    bool last = i + 1 == commands.size();
    bool awaited = channel == Channel::AuxSerial ? !(link_.TransferFlags & TransferNoAnswer)
                                                  : cmd.find('?') != std::string::npos;
    if (last && awaited) {
      answers->push_back(ex.answer);
      ++*count;
    }
  }
  return true;
}

int SequenceHarness::FindBack(const std::string& name, int from) const {
  for (int i = from; i >= 0; --i)
    if (entries_[i].name == name) return i;
  return 0;
}

int SequenceHarness::FindForward(const std::string& name, int from) const {
  for (int i = from; i < static_cast<int>(entries_.size()); ++i)
    if (entries_[i].name == name) return i;
  return -1;
}

int SequenceHarness::FindTestEnd(int from) const {
  for (int i = from; i < static_cast<int>(entries_.size()); ++i)
    if (entries_[i].name == "Test End" || entries_[i].name == "Extended Test End") return i;
  return -1;
}

bool SequenceHarness::Run(int maxSteps) {
  ResetRun();
  SubModuleLink& l = link_;
  int index = 0;
  int taken = 0;
  while (index >= 0 && index < static_cast<int>(entries_.size())) {
    if (++taken > maxSteps) {
      errors_.push_back(Format("more than %d steps", maxSteps));
      break;
    }
    Entry& e = entries_[index];
    l.ItemIndex = index;
    l.StepResult = 0;
    l.TransferFlags = 0;
    l.ItemDone = true;
    int step = l.StepNumber;
    e.item->ExecuteTest(&l, e.params.data());

    Channel channel = Channel::None;
    kav::StringList* commands = nullptr;
    if (!l.TesterCommands.empty()) channel = Channel::Tester, commands = &l.TesterCommands;
    else if (!l.Aux1Commands.empty()) channel = Channel::Aux1, commands = &l.Aux1Commands;
    else if (!l.Aux2Commands.empty()) channel = Channel::Aux2, commands = &l.Aux2Commands;
    else if (!l.AuxSerialCommands.empty()) channel = Channel::AuxSerial, commands = &l.AuxSerialCommands;
    StepRecord rec{index, e.name, step, 0, false, channel, commands ? *commands : kav::StringList{}, {}, 0,
                   l.Aux1DeviceName, l.Aux2DeviceName};
    if (commands && !SendStep(channel, *commands)) {
      steps_.push_back(rec);
      break;
    }
    if (demo_) e.item->DemoResult(&l, e.params.data(), e.meas.data());
    else e.item->EvaluateResult(&l, e.params.data(), e.meas.data());
    rec.stepResult = l.StepResult;
    rec.itemDone = l.ItemDone;
    rec.jumpTarget = l.JumpTarget;
    rec.stepDelay = l.StepDelay;
    steps_.push_back(rec);
    l.StepDelay = 0;

    int result = l.StepResult;
    int next = index;
    const bool done = l.ItemDone;
    for (auto* list : {&l.TesterCommands, &l.Aux1Commands, &l.Aux2Commands, &l.AuxSerialCommands}) list->clear();
    l.Aux1DeviceName.clear();
    l.Aux2DeviceName.clear();
    if (done) {
      l.ItemDone = false;
      for (auto* list : {&l.TesterAnswers, &l.Aux1Answers, &l.Aux2Answers, &l.AuxSerialAnswers}) list->clear();
      l.TesterAnswerCount = l.Aux1AnswerCount = l.Aux2AnswerCount = l.AuxSerialAnswerCount = 0;
      l.StepNumber = 0;
      if (result == StepJumpBack) {
        next = FindBack(l.JumpTarget, index);
        l.PassedCount = 0;
        l.FailedCount = 0;
        for (int i = next; i < index; ++i) std::fill(entries_[i].meas.begin(), entries_[i].meas.end(), 0);
      } else if (result == StepJumpForward) {
        next = FindForward(l.JumpTarget, index);
      } else {
        next = index + 1;
      }
    } else if (result == StepContinue) {
      ++l.StepNumber;
    }
    if (result == StepToTestEnd) {
      if (jumpToEnd_) {
        // The search starts behind a finished item, at the current one otherwise.
        next = FindTestEnd(next);
      } else {
        stopped_ = true;
        break;
      }
    } else if (result == StepPause) {
      ++pauses_;
    }
    index = next;
  }
  // A scripted exchange the run never asked for is a command the item failed to send.
  if (errors_.empty() && scriptPos_ < script_.size()) {
    const Exchange& ex = script_[scriptPos_];
    errors_.push_back(Format("expected \"%s\" on %s was never sent (%zu of the script unused)", ex.command.c_str(),
                             ChannelName(ex.channel), script_.size() - scriptPos_));
  }
  return errors_.empty();
}

std::vector<std::string> SequenceHarness::DrawReport(bool withGraphics) {
  RecordingSurface surface;
  PrepareCanvas(link_, &surface, fonts_);
  for (Entry& e : entries_) {
    for (int part = 0; part < 1000; ++part)
      if (e.item->DisplayResult(&link_, e.params.data(), e.meas.data(), part)) break;
  }
  if (withGraphics) {
    for (Entry& e : entries_) {
      for (int part = 0; part < 1000; ++part)
        if (e.item->DisplayGraphic(&link_, e.params.data(), e.meas.data(), part)) break;
    }
  }
  link_.Canvas.ReportDC = nullptr;
  return surface.Calls();
}

std::vector<std::string> PluginsIn(const std::string& folder) {
  std::vector<std::string> paths;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0 && name.rfind("lib", 0) != 0)
        paths.push_back(folder + "/" + name);
    }
    closedir(dir);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace kav::test
