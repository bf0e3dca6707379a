// A demo run through the real run start and sequencer whose item asks for the phone's path loss: the window's handlers answer with the lookup.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PathLossFixtures.h"
#include "PhoneUiFake.h"
#include "kav/Dialogs.h"
#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"
#include "kav/TestItems.h"
#include "kav/app/Channels.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/Password.h"
#include "kav/app/RunControl.h"
#include "kav/app/Sequencer.h"
#include "kav/attenuation/PathLossFiles.h"
#include "kav/attenuation/PhoneLookup.h"

namespace {

using namespace kav::attenuation;
using namespace pltest;

// Runs a three-item demo sequence through BeginRun and StartRun to its end and checks which path
// loss its middle item reads. The item's request by TAC or by the run's current shortcut goes out
// as a message to the fixture's port, whose handlers pass it to ApplyPhoneEntryMessage with a
// scripted UI. The item then reads the loss pair from the link. Options, shortcut and UI answers
// have to be set before Run, which returns only once the sequencer has finished.
constexpr int32_t kKnownTac = 35123456;
constexpr int kGsm900Address = 1;
constexpr int kGsm900MidChannel = 40;  // GSM900 middle range: loss index 12 (in) and 13 (out)

// A run without instruments.
class NoChannels : public kav::app::ChannelSet {
public:
  void OpenInstruments() override {}
  void CloseInstruments() override {}
  // False says that no query went out, so there is no answer to wait for.
  bool SendCommands(int) override { return false; }
  void ArmAnswerWait(int) override {}
  bool WaitAnswer(int, uint32_t, kav::app::EngineClock&) override { return true; }
  void ReadAnswer(int) override {}
  bool StoreAnswers(int) override { return true; }
  void ShowTimeoutMessage(int) override {}
  void AbortWait() override {}
};

// Refuses each question, so a run that came to need an answer here would get a refusal instead of
// waiting for a user.
class NoCommandUi : public kav::app::CommandUi {
public:
  bool AskScannedCode(const std::string&, std::string&) override { return false; }
  bool AskProceedAsAdministrator() override { return false; }
  bool AskSequenceForCode(const std::string&, const std::string&, int, std::string&) override { return false; }
  bool AskShortcut(const std::string&, const kav::StringList&, int, const std::string&, int, std::string&) override {
    return false;
  }
};

// An item that does nothing but carry a name; the first one makes the run start accept the sequence.
class NamedItem : public TestItems {
public:
  explicit NamedItem(std::string name) : name_(std::move(name)) {}
  void GetName(char* buffer, int length) override { kav::CopyText(buffer, static_cast<size_t>(length), name_.c_str()); }
  bool ExecuteTest(void* link, void*) override {
    Link = static_cast<SubModuleLink*>(link);
    ++executed;
    return true;
  }
  // Shows whether the run reached this item. Run does not zero it, so a test with several runs has
  // to.
  int executed = 0;

private:
  std::string name_;
};

// The item under test: on the GSM900 function group it asks for the phone's path loss in its
// demo evaluation and reads the pair of its middle channel, as a measuring item does.
class PhoneLossItem : public NamedItem {
public:
  PhoneLossItem(long tac, bool quiet) : NamedItem("Phone Loss"), tac_(tac), quiet_(quiet) {}
  bool ExecuteTest(void* link, void* initset) override {
    // The base call sets Link, which the next two lines use.
    NamedItem::ExecuteTest(link, initset);
    // The table entry and the current address get the same value, which puts the item on the
    // GSM900 group before DemoResult reads a channel.
    Link->SecAddressTable[SecAddrGSM900Sig] = kGsm900Address;
    Link->CurrentSecAddress = kGsm900Address;
    return true;
  }
  bool DemoResult(void* link, void*, void*) override {
    Link = static_cast<SubModuleLink*>(link);
    // The request comes before both reads, which return whatever entry is in effect by then: the
    // phone's, or still the run-start default.
    Link->GetAttFromTable(tac_, quiet_);
    attIn = Link->GetCurrentAttIn(kGsm900MidChannel);
    attOut = Link->GetCurrentAttOut(kGsm900MidChannel);
    return true;
  }
  // No case expects -1, while one expects 0.0, so a value left at -1 shows that the demo
  // evaluation never ran.
  double attIn = -1, attOut = -1;

private:
  long tac_;
  bool quiet_;
};

class PhoneLookupRun : public ::testing::Test {
protected:
  void SetUp() override {
    kav::SetLanguage(kav::LangEnglish);
    oldPort_ = kav::GetMainWindowPort();
    // The port and the dialog host are set globally but belong to this fixture, so TearDown has to
    // take them back before the members go.
    kav::SetMainWindowPort(&port_);
    kav::SetDialogHost(&dialogs_);
    const fs::path program = dir_.Path() / "program";
    ConfigRecord& c = *app_.config;
    c.programDir = program.string();
    c.demoMode = 1;
    kav::CopyText(c.tacDatabaseDir, sizeof c.tacDatabaseDir, "KnownTAC");
    // Run-start defaults: GSM900 middle 12.5 in, 13.5 out; the phones' values lie far above.
    WriteText(program / "KnownTAC" / "DEFAULT.TXT", TacHeaderLine() + "\r\n" + TacLine("Default", "0") + "\r\n");
    // The last argument raises the line's losses: 100 gives 112.5 in and 113.5 out, and the
    // shortcut's 200 gives 212.5 and 213.5. The value read thus tells which file it came from.
    WriteText(program / "KnownTAC" / "PATHLOSS.TXT", TacHeaderLine() + "\r\n" + TacLine("Phone A", std::to_string(kKnownTac), 100) + "\r\n");
    WriteText(program / "KnownTAC" / "GSMWCDMAPATHLOSS.TXT", ShortcutHeaderLine() + "\r\n" + ShortcutLine("ABC", 200) + "\r\n");

    // The main window's handlers of the path-loss messages.
    port_.SetHandler(kav::UM_GET_ATTENUATION_MODE,
                     [this](kav::WPARAM, kav::LPARAM) -> kav::LRESULT { return AttenuationModeOf(*app_.config); });
    // This handler and the next differ only in the fourth argument. With true, the quiet TAC case
    // gets its phone without a placement question.
    port_.SetHandler(kav::UM_APPLY_PHONE_ENTRY,
                     [this](kav::WPARAM w, kav::LPARAM l) { return ApplyPhoneEntryMessage(app_, w, l, false, ui_); });
    port_.SetHandler(kav::UM_APPLY_PHONE_ENTRY_QUIET,
                     [this](kav::WPARAM w, kav::LPARAM l) { return ApplyPhoneEntryMessage(app_, w, l, true, ui_); });
    app_.channels = std::make_shared<NoChannels>();
  }
  void TearDown() override {
    // A failed check in Run can leave the sequencer thread going; it is stopped and joined before
    // the port and dialogs it may use are withdrawn.
    if (app_.sequencer) {
      kav::app::RequestStop(app_);
      app_.sequencer->Join();
    }
    kav::SetMainWindowPort(oldPort_);
    kav::SetDialogHost(nullptr);
  }

  // Runs "Demo Initializing", the phone-loss item and a last item to the end of the run.
  void Run(long tac, bool quiet) {
    // A new item for each run starts again at -1. The old one can go because its run was joined.
    item_ = std::make_unique<PhoneLossItem>(tac, quiet);
    std::vector<TestItems*> items = {&init_, item_.get(), &last_};
    app_.loadedItems = items;
    // Names, idents and parameter blocks run parallel to the items, so a fourth item needs an
    // entry in each.
    app_.itemNames = {"Demo Initializing", "Phone Loss", "Last"};
    app_.sequenceIdents = app_.itemNames;
    app_.sequenceParams.assign(3, Block{});
    ASSERT_TRUE(kav::app::BeginRun(app_, RunModeRunning));
    ASSERT_TRUE(kav::app::StartRun(app_, commands_));
    // After the join no other thread writes to the items, so the tests can read their fields
    // directly.
    app_.sequencer->Join();
    EXPECT_EQ(app_.runMode.load(), RunModeIdle);
  }
  // Counts over the port's whole log, not just the last run.
  int Sent(unsigned message) const {
    int n = 0;
    for (const auto& r : port_.Log()) n += r.message == message ? 1 : 0;
    return n;
  }

  ScratchDir dir_;
  CKavroApp app_;
  kav::HeadlessMessagePort port_;
  kav::MessagePort* oldPort_ = nullptr;
  kav::ScriptedDialogHost dialogs_;
  ScriptedPhoneUi ui_;
  NoCommandUi commands_;
  NamedItem init_{"Demo Initializing"};
  NamedItem last_{"Last"};
  std::unique_ptr<PhoneLossItem> item_;
};

TEST_F(PhoneLookupRun, TheItemGetsThePhonesPathLoss) {
  struct Case {
    const char* name;
    int32_t options;
    std::string shortcut;  // the run's current shortcut
    long tac;
    bool quiet;
    std::deque<bool> placements;
    double in, out;
    std::vector<std::string> calls;
  } const cases[] = {
      {"by TAC", OptionAttenuationByTac, "", kKnownTac, false, {true}, 112.5, 113.5, {"placement 9010 35123456"}},
      {"by TAC, quiet", OptionAttenuationByTac, "", kKnownTac, true, {}, 112.5, 113.5, {}},
      {"placement declined: the run-start default", OptionAttenuationByTac, "", kKnownTac, false, {false}, 12.5, 13.5,
       {"placement 9010 35123456"}},
      {"by shortcut", OptionAttenuationByShortcut, "ABC", 0, false, {true}, 212.5, 213.5, {"placement 9024 ABC"}},
      {"unknown shortcut, editor cancelled: the default", OptionAttenuationByShortcut, "XYZ", 0, true, {}, 12.5, 13.5,
       {"editor 9021"}},
      {"no phone database: no lookup, no value", 0, "ABC", kKnownTac, false, {}, 0.0, 0.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigning to ui_ drops earlier calls and unused answers, yet keeps the object that the
    // handlers refer to.
    ui_ = ScriptedPhoneUi{};
    ui_.placements = c.placements;
    // With 0 neither lookup is chosen, and the last case then reads 0.0, not the default's 12.5.
    app_.config->options = c.options;
    app_.link->CurrentShortcut = c.shortcut;
    Run(c.tac, c.quiet);
    EXPECT_DOUBLE_EQ(item_->attIn, c.in);
    EXPECT_DOUBLE_EQ(item_->attOut, c.out);
    EXPECT_EQ(ui_.calls, c.calls);
    EXPECT_EQ(last_.executed, 1) << "the run goes on";
    last_.executed = 0;
  }
}

TEST_F(PhoneLookupRun, AMissingPhoneWithoutTheAdministratorStopsTheRun) {
  std::string form;
  ASSERT_TRUE(kav::app::HashPassword("abcd", form));
  // The record holds the hashed form, not the plain text.
  kav::CopyText(app_.config->password, sizeof app_.config->password, form.c_str());
  app_.config->passwordActive = 1;
  app_.config->options = OptionAttenuationByTac;
  ui_.administrator = {false};  // "Stop the tests"

  // This TAC is in none of the files SetUp writes, so the lookup finds no phone.
  Run(12345678, false);

  EXPECT_EQ(ui_.calls, std::vector<std::string>{"administrator"});
  EXPECT_DOUBLE_EQ(item_->attIn, 12.5) << "the step goes on with the run-start entry";
  EXPECT_DOUBLE_EQ(item_->attOut, 13.5);
  EXPECT_EQ(last_.executed, 0) << "the stop request ends the run";
  EXPECT_EQ(Sent(kav::UM_APPLY_PHONE_ENTRY), 1);
}

}  // namespace
