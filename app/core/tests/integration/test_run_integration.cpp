// Whole runs against the simulated tester: over the GPIB stand-in and over a pseudo-terminal, the traffic log line by line, and the fault switches.
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunFixture.h"
#include "kav/app/AppStrings.h"
#include "kav/app/Channels.h"

namespace {

using namespace kav::app;
using runfix::Lines;
using runsim::kDueMs;

// What the items saw, in order, from the sequencer thread.
class Recorder {
public:
  void Add(std::string s) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(s));
  }
  std::vector<std::string> Events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }

private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

// An item of fixed steps: each step queues its tester commands; the evaluation records the
// newest answer as "<name>:<step>:<answer>" (or "<name>:<step>" without one).
class SimItem : public TestItems {
public:
  SimItem(std::string name, std::vector<kav::StringList> steps, Recorder& recorder)
      : name_(std::move(name)), steps_(std::move(steps)), recorder_(recorder) {}
  int32_t GetMeasDataSize(void*) override { return 8; }
  int32_t GetInitParamSize() override { return 8; }
  void GetName(char* buffer, int length) override { kav::CopyText(buffer, static_cast<size_t>(length), name_.c_str()); }
  bool ExecuteTest(void* link, void*) override {
    SubModuleLink& l = *static_cast<SubModuleLink*>(link);
    recorder_.Add(name_ + ":" + std::to_string(l.StepNumber) + " >");
    if (l.StepNumber < static_cast<int>(steps_.size()))
      for (const std::string& c : steps_[static_cast<size_t>(l.StepNumber)]) l.TesterCommands.push_back(c);
    return true;
  }
  bool EvaluateResult(void* link, void*, void*) override {
    SubModuleLink& l = *static_cast<SubModuleLink*>(link);
    std::string seen = name_ + ":" + std::to_string(l.StepNumber);
    if (l.TesterAnswerCount > 0) seen += ":" + l.TesterAnswers[static_cast<size_t>(l.TesterAnswerCount - 1)];
    recorder_.Add(seen);
    l.ItemDone = l.StepNumber + 1 >= static_cast<int>(steps_.size());
    return true;
  }

private:
  std::string name_;
  std::vector<kav::StringList> steps_;
  Recorder& recorder_;
};

// The system clock, telling the test when the engine waits as a paused run.
class PauseSignalClock : public SystemEngineClock {
public:
  void WaitForInterrupt() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++pauses_;
    }
    changed_.notify_all();
    SystemEngineClock::WaitForInterrupt();
  }
  bool WaitForPause() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(kDueMs), [&] { return pauses_ > 0; });
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int pauses_ = 0;
};

std::string EscapeRegex(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// A log line: time stamp, " - ", item, " (", step, label, text. `answer` lines carry the
// milliseconds since the send in parentheses; command lines twelve blanks instead.
std::string LogPattern(bool answer, int item, int step, const std::string& label, const std::string& text) {
  const std::string stamp = R"(\d{3}:\d{2}:\d{2}\.\d{3}\.\d)";
  return stamp + (answer ? R"( \( *\d+\.\d{2}\))" : std::string(12, ' ')) + " - " + std::to_string(item) + " \\(" +
         std::to_string(step) + EscapeRegex(label) + EscapeRegex(text);
}

class RunIntegration : public runfix::RunFixture {
protected:
  void SetUp() override {
    auto clock = std::make_unique<PauseSignalClock>();
    clock_ = clock.get();
    ASSERT_NO_FATAL_FAILURE(Prepare("kav_run_integration", std::move(clock)));
    ConfigRecord& config = *app_.config;
    config.debugLog = 1;
    kav::CopyText(config.tacDatabaseDir, sizeof config.tacDatabaseDir, "KnownTAC");
  }

  // The tester on the simulator's pseudo-terminal, named by the port's "Device Path" in Kavro.ini.
  void UseSerial(int timeoutSec = 5) {
    const std::string pty = sim_.Endpoint("pty");
    ASSERT_FALSE(pty.empty());
    std::ofstream(dir_ / "Kavro.ini", std::ios::binary)
        << "[Remote]\r\nIEEE488 Active=0\r\nDebug=1\r\nSerial Port=1\r\nBaudrate=115200\r\nProtocol=0\r\n"
        << "Termination Character=10\r\nTimeout=" << timeoutSec << "\r\nDevice Path=" << pty << "\r\n"
        << "[Application Settings]\r\nJump To EndOfTest=0\r\nOntheFly Update of Reports=0\r\n";
    app_.LoadSettings();
    ASSERT_EQ(app_.config->testerSerialDevice, pty);
    ASSERT_EQ(app_.config->gpibActive, 0);
  }
  void Define(const std::vector<std::pair<std::string, std::vector<kav::StringList>>>& items) {
    app_.sequenceIdents.clear();
    app_.sequenceParams.clear();
    for (const auto& [name, steps] : items) {
      items_.push_back(std::make_unique<SimItem>(name, steps, recorder_));
      app_.loadedItems.push_back(items_.back().get());
      app_.itemNames.push_back(name);
      app_.sequenceIdents.push_back(name);
      app_.sequenceParams.emplace_back(8, 0);
    }
  }
  // The usual sequence: an initialisation that asks for identity and options, one measurement, the test end.
  void DefineUsualSequence() {
    Define({{"Basic Initializing", {{"*IDN?"}, {"*RST", "*OPT?"}}},
            {"Power", {{"CONF:LEV 5", "MEAS:POW?"}}},
            {"Test End", {}}});
  }
  // Starts a run through the Start command and waits for its end.
  void RunToEnd() {
    recorder_.Clear();
    Run();
  }
  void ExpectLog(const std::vector<std::string>& patterns) {
    const std::vector<std::string> lines = Lines(runsim::ReadText((dir_ / "KavDebug.txt").string()));
    ASSERT_EQ(lines.size(), patterns.size()) << runsim::ReadText((dir_ / "KavDebug.txt").string());
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i]))) << "line " << i << ": " << lines[i] << "\n  not " << patterns[i];
  }
  std::vector<std::string> Texts(std::initializer_list<int> ids) {
    std::vector<std::string> out;
    for (int id : ids) out.push_back(AppString(id));
    return out;
  }

  PauseSignalClock* clock_ = nullptr;
  Recorder recorder_;
  std::vector<std::unique_ptr<SimItem>> items_;
};

const char kIdentity[] = "Simulated Dorn60,1115.0008.60,100001,V4.20";
const std::vector<std::string> kUsualItemTrace = {
    "Basic Initializing:0 >", std::string("Basic Initializing:0:") + kIdentity, "Basic Initializing:1 >",
    "Basic Initializing:1:J5",  "Power:0 >", "Power:0:-12.5", "Test End:0 >", "Test End:0"};

TEST_F(RunIntegration, RunOverGpib) {
  ASSERT_NO_FATAL_FAILURE(StartSim("MEAS:POW? => -12.5\n"));
  ASSERT_NO_FATAL_FAILURE(UseGpib());
  DefineUsualSequence();
  // Two runs in a row: the second log replaces the first.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_NO_FATAL_FAILURE(RunToEnd());
    EXPECT_EQ(recorder_.Events(), kUsualItemTrace);
    EXPECT_TRUE(dialogs_.Texts().empty());
    const std::string cmd = ") GPIB  - Dorn:  >> ", ans = ") GPIB  - Dorn:  << ";
    // GPIB answers are logged as received, their line end included.
    ExpectLog({LogPattern(false, 0, 0, cmd, "*IDN?"), LogPattern(true, 0, 0, ans, kIdentity), "",
               LogPattern(false, 0, 1, cmd, "*RST"), LogPattern(false, 0, 1, cmd, "*OPT?"), LogPattern(true, 0, 1, ans, "J5"), "",
               LogPattern(false, 1, 0, cmd, "CONF:LEV 5"), LogPattern(false, 1, 0, cmd, "MEAS:POW?"),
               LogPattern(true, 1, 0, ans, "-12.5"), ""});
    EXPECT_EQ(app_.config->testerGpib.deviceHandle, -1);
  }
  const std::string transcript = runsim::ReadText(transcript_);
  EXPECT_NE(transcript.find("tester - >> *IDN?\ntester - << Simulated Dorn60"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("tester - >> CONF:LEV 5\ntester - >> MEAS:POW?\ntester - << -12.5"), std::string::npos);
}

TEST_F(RunIntegration, RunOverRs232) {
  ASSERT_NO_FATAL_FAILURE(StartSim("MEAS:POW? => -12.5\n", {"--pty"}));
  ASSERT_NO_FATAL_FAILURE(UseSerial());
  DefineUsualSequence();
  ASSERT_NO_FATAL_FAILURE(RunToEnd());
  EXPECT_EQ(recorder_.Events(), kUsualItemTrace);
  EXPECT_TRUE(dialogs_.Texts().empty());
  const std::string cmd = ") RS232 - Dorn:  >> ", ans = ") RS232 - Dorn:  << ";
  ExpectLog({LogPattern(false, 0, 0, cmd, "*IDN?"), LogPattern(true, 0, 0, ans, kIdentity), LogPattern(false, 0, 1, cmd, "*RST"),
             LogPattern(false, 0, 1, cmd, "*OPT?"), LogPattern(true, 0, 1, ans, "J5"), LogPattern(false, 1, 0, cmd, "CONF:LEV 5"),
             LogPattern(false, 1, 0, cmd, "MEAS:POW?"), LogPattern(true, 1, 0, ans, "-12.5")});
  EXPECT_EQ(app_.config->testerSerial.deviceHandle, 0);
}

// ===== Fault switches

struct FaultCase {
  const char* name;
  bool serial;
  const char* scenario;
  bool polling;
  bool jumpToEnd;
  std::vector<int> messages;  // shown, in order
  bool pauses;                // the run pauses (and is then stopped by the operator)
  std::vector<std::string> items;
  uint16_t timeoutSec = 1;
  bool withoutDriverWait = false;  // the program serial-polls, as with a driver of the common API only
};

const FaultCase kFaultCases[] = {
    {"GPIB never answers", false, "MEAS:POW? => <never>\n", true, false, {IDS_GPIB_TIMEOUT_TESTER}, true,
     {"Basic Initializing:0 >", std::string("Basic Initializing:0:") + kIdentity, "Power:0 >"}},
    {"GPIB never answers, jump to the test end", false, "MEAS:POW? => <never>\n", true, true, {}, false,
     {"Basic Initializing:0 >", std::string("Basic Initializing:0:") + kIdentity, "Power:0 >", "Test End:0 >", "Test End:0"}},
    // The tester hangs up while the run waits for its answer: the driver knows, and the run pauses at once
    // with a message that says so, long before the time-out.
    {"GPIB connection dropped", false, "MEAS:POW? => <drop>\n", false, false, {IDS_GPIB_LOST_TESTER}, true,
     {"Basic Initializing:0 >", std::string("Basic Initializing:0:") + kIdentity, "Power:0 >"}, 60},
    {"GPIB connection dropped while polled", false, "MEAS:POW? => <drop>\n", true, false, {IDS_GPIB_LOST_TESTER}, true,
     {"Basic Initializing:0 >", std::string("Basic Initializing:0:") + kIdentity, "Power:0 >"}, 60},
    {"GPIB connection dropped while polled without the driver's wait", false, "MEAS:POW? => <drop>\n", true, false,
     {IDS_GPIB_LOST_TESTER}, true,
     {"Basic Initializing:0 >", std::string("Basic Initializing:0:") + kIdentity, "Power:0 >"}, 60, true},
    {"RS232 never answers", true, "MEAS:POW? => <never>\n", true, false, {IDS_SERIAL_TIMEOUT_TESTER}, true,
     {"Basic Initializing:0 >", std::string("Basic Initializing:0:") + kIdentity, "Power:0 >"}},
    {"RS232 never answers, jump to the test end", true, "MEAS:POW? => <never>\n", true, true, {}, false,
     {"Basic Initializing:0 >", std::string("Basic Initializing:0:") + kIdentity, "Power:0 >", "Test End:0 >", "Test End:0"}},
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class RunIntegrationFaults : public RunIntegration, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(RunIntegrationFaults, EndsAsTheSettingsSay) {
  const FaultCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartSim(c.scenario, c.serial ? std::vector<std::string>{"--pty"} : std::vector<std::string>{}));
  if (c.serial) {
    ASSERT_NO_FATAL_FAILURE(UseSerial(1));
  } else {
    ASSERT_NO_FATAL_FAILURE(UseGpib(c.timeoutSec, c.polling));
    if (c.withoutDriverWait) {
      app_.gpib.WaitMessage = nullptr;
      app_.gpib.AbortWait = nullptr;
    }
  }
  app_.config->jumpToEndOfTest = c.jumpToEnd ? 1 : 0;
  Define({{"Basic Initializing", {{"*IDN?"}}}, {"Power", {{"MEAS:POW?"}}}, {"Test End", {}}});

  ASSERT_TRUE(control_.OnCommand(ID_START));
  if (c.pauses) {
    ASSERT_TRUE(dialogs_.WaitForMessages(c.messages.size()));
    ASSERT_TRUE(clock_->WaitForPause());
    EXPECT_EQ(app_.runMode.load(), RunModePaused);
    EXPECT_TRUE(control_.IsEnabled(ID_STOP));
    EXPECT_FALSE(control_.CanReplaceDocument());
    ASSERT_TRUE(control_.OnCommand(ID_STOP));
  }
  ASSERT_TRUE(EndsInTime());
  EXPECT_EQ(app_.runMode.load(), RunModeIdle);
  std::vector<std::string> expected;
  for (int id : c.messages) expected.push_back(AppString(id));
  EXPECT_EQ(dialogs_.Texts(), expected);
  EXPECT_EQ(recorder_.Events(), c.items);
  EXPECT_EQ(app_.config->testerSerial.deviceHandle, 0);
  EXPECT_EQ(app_.config->testerGpib.deviceHandle, -1);
}

INSTANTIATE_TEST_SUITE_P(Faults, RunIntegrationFaults, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST_F(RunIntegration, SerialTesterGoneWhileWaiting) {
  // The simulator ends while the run waits for an answer: a read error pauses the run; going on
  // repeats the step, whose write fails, which stops the run.
  ASSERT_NO_FATAL_FAILURE(StartSim("MEAS:POW? => <never>\n", {"--pty"}));
  ASSERT_NO_FATAL_FAILURE(UseSerial(10));
  Define({{"Basic Initializing", {{"*IDN?"}}}, {"Power", {{"MEAS:POW?"}}}, {"Test End", {}}});
  ASSERT_TRUE(control_.OnCommand(ID_START));
  ASSERT_TRUE(runsim::WaitForFileText(transcript_, ">> MEAS:POW?"));
  sim_.Stop(SIGKILL);
  ASSERT_TRUE(dialogs_.WaitForMessages(1));
  ASSERT_TRUE(clock_->WaitForPause());
  EXPECT_EQ(app_.runMode.load(), RunModePaused);
  ASSERT_TRUE(control_.OnCommand(ID_PAUSE));  // go on
  ASSERT_TRUE(EndsInTime());
  EXPECT_EQ(app_.runMode.load(), RunModeIdle);
  EXPECT_EQ(dialogs_.Texts(), Texts({IDS_SERIAL_READ_TESTER, IDS_SERIAL_WRITE_TESTER}));
  EXPECT_EQ(recorder_.Events(), (std::vector<std::string>{"Basic Initializing:0 >", std::string("Basic Initializing:0:") + kIdentity,
                                                          "Power:0 >", "Power:0 >"}));
}

TEST_F(RunIntegration, GpibTesterMissing) {
  // Nobody listens at the configured address: the start completes, the run ends at once.
  ASSERT_NO_FATAL_FAILURE(StartSim(""));
  ASSERT_NO_FATAL_FAILURE(UseGpib());
  app_.config->testerGpib.primaryAddress = 21;
  DefineUsualSequence();
  ASSERT_NO_FATAL_FAILURE(RunToEnd());
  EXPECT_EQ(dialogs_.Texts(), Texts({IDS_GPIB_INIT_TESTER}));
  EXPECT_TRUE(recorder_.Events().empty());
  EXPECT_EQ(app_.config->testerGpib.deviceHandle, -1);
}

// The real "Basic Initializing" and "Test End" plug-ins against the simulated tester: the
// address table follows the option list, and the test end asks for the autosave and counts
// one passed device.
TEST_F(RunIntegration, RealInitialisationAndTestEnd) {
  std::string scenario = runsim::ReadText(std::string(KAV_SCENARIO_DIR) + "/startup.scn");
  ASSERT_FALSE(scenario.empty());
  ASSERT_NO_FATAL_FAILURE(StartSim(scenario));
  ASSERT_NO_FATAL_FAILURE(UseGpib());
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"}, {"EndOfTest.so", "Test End"}}));
  ASSERT_NO_FATAL_FAILURE(RunToEnd());

  // Default parameters select every group but 1xEV-DO; "J5" and "H51" install them all.
  const SubModuleLink& link = *app_.link;
  // The table's order differs from the assignment order, so check it entry by entry.
  const std::vector<std::pair<int, int>> expected = {
      {SecAddrRFNSig, 1},          {SecAddrGSM400Sig, 2},       {SecAddrGSM400NSig, 3},     {SecAddrGSM900Sig, 6},
      {SecAddrGSM900NSig, 7},      {SecAddrGSM1900NSig, 11},    {SecAddrCDMA2KIMT2KNSig, 31}, {SecAddrWCDMANSig, 32},
      {SecAddrWCDMASig, 33},       {SecAddrAudioNSig, 34},      {SecAddrEVDONSig, -1},      {SecAddrEVDOSig, -1}};
  for (const auto& [group, address] : expected)
    EXPECT_EQ(link.SecAddressTable[group], address) << kFunctionGroupNames[group];
  EXPECT_EQ(link.LastSecAddress, 34);
  EXPECT_STREQ(link.TesterOptions, "H21,J5,J71,H51");

  int finished = 0, passedDevices = 0;
  for (const kav::HeadlessMessagePort::Record& r : port_.Log()) {
    if (r.message == kav::UM_RUN_FINISHED) ++finished;
    if (r.message == kav::UM_COUNT_YIELD && r.wParam == 1) ++passedDevices;
  }
  EXPECT_EQ(finished, 1) << "one autosave request";
  EXPECT_EQ(passedDevices, 1) << "one passed device counted";
  EXPECT_EQ(link.FailedCount.load(), 0);
}

}  // namespace

