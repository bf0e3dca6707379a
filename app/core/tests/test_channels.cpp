// Tests of the instrument channels: GPIB through a fake driver table, serial ports over pseudo-terminals, demo list, traffic log, secrets.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SequencerFakes.h"
#include "kav/Files.h"
#include "kav/Module.h"
#include "kav/Secret.h"

namespace {

namespace fs = std::filesystem;
using namespace kav::app;
using seqtest::FakeClock;

// ===== A GPIB driver table that records calls and answers from a script

struct FakeGpib {
  // Calls are kept as text, function name first and its arguments behind, so a test can compare
  // order and arguments in one vector. The status getters and the aborts leave no entry here
  // either; aborts have their own list.
  std::vector<std::string> calls;              // everything but serial polls and answer waits
  // Each read takes one entry from the front. A handle with nothing queued reads as an empty
  // answer with its end mark, not as an error, so a test that forgets to queue an answer sees ""
  // and no failure.
  std::map<int, std::deque<std::string>> answers;  // per device handle
  std::set<int> failWrites;                    // handles whose writes fail
  std::set<int> failPrimaries;                 // primary addresses whose ibdev fails
  std::vector<uint16_t> lockoutList;
  bool readError = false;
  // Compared with `polls` after that was counted up: 0 makes the first poll find the message, 2
  // makes the third one find it (3 > 2). A test that sets it usually has to set `polls` back to 0
  // as well.
  int readyAfterPolls = 0;
  // With a clock: the message is there this long after the last write, by that clock.
  seqtest::FakeClock* clock = nullptr;
  // When set, this takes the place of `readyAfterPolls`, and `clock` must then point to a live
  // clock, because the poll reads it without asking.
  std::optional<uint32_t> readyAfterMs;
  uint32_t lastWriteMs = 0;
  std::chrono::microseconds pollCost{0};  // the time each serial poll takes, on the poll-recording clock below
  // This sum only grows. PauseRecordingClock adds it to its microseconds, so setting it back
  // during a test would make that clock jump backwards.
  uint64_t pollTimeUs = 0;                 // the polls' time so far
  bool pollFails = false;
  int polls = 0;
  // The driver's answer wait: what it does, and the waits asked for ("wait <handle> <ms>").
  std::function<int(int handle, int32_t ms)> wait;
  std::vector<std::string> waits;
  // The same mutex guards `aborts` and is the one to hold when waiting on `aborted`. The other
  // members have no lock, so a test must not touch them while a second thread is inside the fake.
  std::mutex abortMutex;  // aborts come from other threads
  std::condition_variable aborted;
  std::vector<int> aborts;
  // Handles are dealt out in order from 100. A failing ibdev uses up none, so after one good, one
  // failed and one more good open the handles are 100 and 101.
  int nextHandle = 100;
  // Every fake call that stores a status writes it here. The error code beside it is never set by
  // a fake; a test chooses it before the call that should fail.
  int sta = 0;
  int err = 0;
  int32_t cnt = 0;
};
// The driver table holds plain functions that carry no object, so the fakes reach their state
// through this pointer. The fixtures set it before a channel can call the driver and clear it only
// after the instruments are closed.
FakeGpib* g_gpib = nullptr;

// Like most fakes below, this one stores the status and returns it in one assignment, so the
// return value and what FakeThreadIbsta reports later cannot differ.
int FakeSendIFC(int board, const char*) {
  g_gpib->calls.push_back(kav::Format("SendIFC %d", board));
  return g_gpib->sta = 0x100;
}
// The address list has no length; it ends at 0xFFFF, and the loop has no other bound. The end mark
// is added to the copy again, so a test comparing the list also shows that the caller ended it.
int FakeSetRWLS(int board, const uint16_t* list, const char*) {
  g_gpib->calls.push_back(kav::Format("SetRWLS %d", board));
  g_gpib->lockoutList.clear();
  for (; *list != 0xFFFF; ++list) g_gpib->lockoutList.push_back(*list);
  g_gpib->lockoutList.push_back(0xFFFF);
  return g_gpib->sta = 0x100;
}
// The two arguments without a name are left out of the record. A failure returns -1 and sets the
// error status, but the call is recorded first, so a test sees the attempt as well.
int FakeIbdev(int board, int primary, int secondary, int timeout, int, int, const char*) {
  g_gpib->calls.push_back(kav::Format("ibdev %d %d %d %d", board, primary, secondary, timeout));
  if (g_gpib->failPrimaries.count(primary)) {
    g_gpib->sta = GpibErr;
    return -1;
  }
  g_gpib->sta = 0x100;
  return g_gpib->nextHandle++;
}
int FakeThreadIbsta() { return g_gpib->sta; }
int FakeThreadIberr() { return g_gpib->err; }
int32_t FakeThreadIbcntl() { return g_gpib->cnt; }
int FakeIbconfig(int descriptor, int option, int value) {
  g_gpib->calls.push_back(kav::Format("ibconfig %d %d %d", descriptor, option, value));
  return g_gpib->sta = 0x100;
}
int FakeIbonl(int descriptor, int value) {
  g_gpib->calls.push_back(kav::Format("ibonl %d %d", descriptor, value));
  return g_gpib->sta = 0x100;
}
// The poll is counted and its time added before anything else, so failed polls count and cost as
// much as good ones. The status byte is cleared first and stays 0 when the poll fails.
int FakeIbrsp(int, char* statusByte) {
  ++g_gpib->polls;
  g_gpib->pollTimeUs += static_cast<uint64_t>(g_gpib->pollCost.count());
  *statusByte = 0;
  if (g_gpib->pollFails) return g_gpib->sta = GpibErr;
  // The comparison is "at least", so a message due after 2000 ms is there at exactly 2000 ms. The
  // difference is taken between unsigned values, which keeps it right even when the millisecond
  // counter has wrapped between the write and the poll.
  const bool ready = g_gpib->readyAfterMs ? g_gpib->clock->NowMs() - g_gpib->lastWriteMs >= *g_gpib->readyAfterMs
                                          : g_gpib->polls > g_gpib->readyAfterPolls;
  if (ready) *statusByte = 0x50;
  return g_gpib->sta = 0x100;
}
// The request is noted before the script runs, so it can be checked even when the wait fails. With
// no script set the wait fails, which leaves the caller to its polls.
int FakeWaitMessage(int descriptor, int32_t ms) {
  g_gpib->waits.push_back(kav::Format("wait %d %d", descriptor, static_cast<int>(ms)));
  return g_gpib->sta = g_gpib->wait ? g_gpib->wait(descriptor, ms) : GpibErr;
}
// Called from the stopping thread while another may be inside FakeWaitMessage. It therefore
// changes only the locked list and leaves `sta` alone, which belongs to the waiting thread. The
// waiter is notified after the lock is released, so it can take the mutex at once.
int FakeAbortWait(int descriptor) {
  {
    std::lock_guard<std::mutex> lock(g_gpib->abortMutex);
    g_gpib->aborts.push_back(descriptor);
  }
  g_gpib->aborted.notify_all();
  return 0x100;
}
// Reads one queued answer. With `readError` set the queue is left as it is, so the answer is still
// there for a later read. An answer longer than `count` is cut, and its rest is lost, not kept for
// the next read.
int FakeIbrd(int descriptor, void* buffer, int32_t count) {
  g_gpib->calls.push_back(kav::Format("ibrd %d", descriptor));
  if (g_gpib->readError) {
    g_gpib->cnt = 0;
    return g_gpib->sta = GpibErr;
  }
  std::string answer;
  // Indexing the map creates an empty queue for a handle that has none, which gives the empty
  // answer.
  auto& queue = g_gpib->answers[descriptor];
  if (!queue.empty()) {
    answer = queue.front();
    queue.pop_front();
  }
  const size_t n = std::min(answer.size(), static_cast<size_t>(count));
  std::memcpy(buffer, answer.data(), n);
  g_gpib->cnt = static_cast<int32_t>(n);
  // The end mark is reported only when the whole answer went into the buffer. For 70000 bytes read
  // into 65535 the status is plain 0x100, which tells the caller that more was to come; exactly
  // 65535 bytes carry the end mark.
  return g_gpib->sta = n < answer.size() ? 0x100 : 0x100 | GpibEnd;
}
// The write is recorded before its result is decided, so Writes() counts failed attempts too. The
// text is built with its length, which keeps zero bytes. Every write restarts the time that
// `readyAfterMs` is measured from.
int FakeIbwrt(int descriptor, const void* buffer, int32_t count) {
  g_gpib->calls.push_back(kav::Format("ibwrt %d ", descriptor) + std::string(static_cast<const char*>(buffer), count));
  if (g_gpib->clock != nullptr) g_gpib->lastWriteMs = g_gpib->clock->NowMs();
  g_gpib->cnt = count;
  return g_gpib->sta = g_gpib->failWrites.count(descriptor) ? GpibErr : 0x100 | GpibEnd;
}

// WaitMessage and AbortWait are not assigned here; FakeGpibTableWithWait adds them. Tests on this
// table therefore expect polls, or the read itself, to wait for the answer.
kav::GpibFunctions FakeGpibTable() {
  kav::GpibFunctions f;
  f.SendIFC = &FakeSendIFC;
  f.SetRWLS = &FakeSetRWLS;
  f.ibdev = &FakeIbdev;
  f.ThreadIbsta = &FakeThreadIbsta;
  f.ThreadIberr = &FakeThreadIberr;
  f.ThreadIbcntl = &FakeThreadIbcntl;
  f.ibconfig = &FakeIbconfig;
  f.ibonl = &FakeIbonl;
  f.ibrsp = &FakeIbrsp;
  f.ibrd = &FakeIbrd;
  f.ibwrt = &FakeIbwrt;
  return f;
}

// The table of an access library that also offers the answer wait.
kav::GpibFunctions FakeGpibTableWithWait() {
  kav::GpibFunctions f = FakeGpibTable();
  f.WaitMessage = &FakeWaitMessage;
  f.AbortWait = &FakeAbortWait;
  return f;
}

// ===== Formats, codes and look-ups

TEST(ChannelsFormats, FormatTimeStamp) {
  constexpr uint64_t ns = 1000000000u;
  const uint64_t t = 3723004500000u;  // 1 h 2 min 3.0045 s
  // Without an answer time, 12 blanks stand where the elapsed time would be, so that commands and
  // answers line up in the log.
  EXPECT_EQ(FormatTimeStamp(ns, t, std::nullopt), "001:02:03.004.5            ");
  // The time shown is that of the answer: 3.0045 s plus 26.7 ms is 3.0312 s, printed as 03.031.2.
  // The brackets hold the elapsed milliseconds, 26.70.
  EXPECT_EQ(FormatTimeStamp(ns, t, t + 26700000u), "001:02:03.031.2 (    26.70)");
  EXPECT_EQ(FormatTimeStamp(ns, t, std::nullopt).size(), FormatTimeStamp(ns, t, t + 26700000u).size());
  // The same moment on a counter of 1000 ticks per second: 3723004 ticks are 3723.004 s, so the
  // tenth of a millisecond is 0.
  EXPECT_EQ(FormatTimeStamp(1000, 3723004, std::nullopt), "001:02:03.004.0            ");
  // A frequency of 0 means there is no counter. The result is empty, where a calculation would
  // divide by zero.
  EXPECT_EQ(FormatTimeStamp(0, t, t), "");
  // Hours do not wrap at 24, and a nanosecond counter of 200 days (x 10000 beyond 64 bits) stays right.
  EXPECT_EQ(FormatTimeStamp(ns, 200ull * 86400 * ns, std::nullopt), "4800:00:00.000.0            ");
  // An answer 30 hours after its command: the elapsed time x 100000 is beyond 64 bits too.
  EXPECT_EQ(FormatTimeStamp(ns, 0, 30ull * 3600 * ns), "030:00:00.000.0 (108000000.00)");
}

// Checks the small look-ups that the serial channels and the traffic log are built on.
TEST(ChannelsFormats, ModemResponsesHexBytesTerminatorsLabels) {
  // A result line counts only once its carriage return is there, which is why a bare "OK" is
  // refused below. Text in front of it, such as the echoed command, does no harm.
  EXPECT_TRUE(IsModemResponse("AT\r\r\nOK\r\n"));
  EXPECT_TRUE(IsModemResponse("xxERROR\r"));
  EXPECT_TRUE(IsModemResponse("CONNECT 9600\r"));
  EXPECT_TRUE(IsModemResponse("NO CARRIER\r"));
  EXPECT_FALSE(IsModemResponse("OK"));
  // CONNECT is accepted with 9600 but not with 1234, so the number behind it matters too.
  EXPECT_FALSE(IsModemResponse("CONNECT 1234\r"));
  EXPECT_FALSE(IsModemResponse(""));

  // Digits are taken in pairs and in either case; the fifth digit has no partner and is dropped.
  EXPECT_EQ(DecodeHexBytes("1b5A0"), std::string("\x1b\x5a"));
  // The expected text needs its length given, because a plain literal would end at the zero byte.
  EXPECT_EQ(DecodeHexBytes("ff00"), std::string("\xff\x00", 2));
  // A character that is no hex digit counts as 0: "G1" gives 0x01 and "zz" gives 0x00. Nothing is
  // reported.
  EXPECT_EQ(DecodeHexBytes("G1zz"), std::string("\x01\x00", 2));
  EXPECT_EQ(DecodeHexBytes("7"), "");

  struct Case {
    int termination;
    const char* tester;
    const char* aux;
  };
  // The tester and the auxiliary port differ in one mode only: 65535 adds nothing for the tester
  // but a carriage return for the auxiliary port. A value that is none of the known modes, such as
  // 7, adds nothing.
  const Case cases[] = {{10, "\n", "\n"}, {13, "\r", "\r"}, {65533, "\r\n", "\r\n"},
                        {65535, "", "\r"}, {0, "", ""},    {7, "", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(CommandTerminator(c.termination, false), c.tester) << c.termination;
    EXPECT_EQ(CommandTerminator(c.termination, true), c.aux) << c.termination;
  }

  // The traffic log's labels, which readers of the log search for.
  struct Labels {
    int channel;
    const char* command;
    const char* answer;
  };
  // The padding behind the colon makes the command and answer texts begin in the same column for
  // every channel. A number that is no channel gives an empty text; a null pointer would fail the
  // comparison.
  const Labels labels[] = {
      {ChannelTesterGpib, ") GPIB  - Dorn:  >> ", ") GPIB  - Dorn:  << "},
      {ChannelTesterSerial, ") RS232 - Dorn:  >> ", ") RS232 - Dorn:  << "},
      {ChannelAux1, ") GPIB  - AUX1: >> ", ") GPIB  - AUX1: << "},
      {ChannelAux2, ") GPIB  - AUX2: >> ", ") GPIB  - AUX2: << "},
      {ChannelAuxSerial, ") RS232 - AUX:  >> ", ") RS232 - AUX:  << "},
      {3, "", ""},
      {0, "", ""},
  };
  for (const Labels& l : labels) {
    EXPECT_STREQ(CommandLabel(l.channel), l.command) << l.channel;
    EXPECT_STREQ(AnswerLabel(l.channel), l.answer) << l.channel;
  }
}

// The look-up returns the port number counted from 1, while the array counts from 0; 0 means no
// port was found.
TEST(ChannelsFormats, AuxPortByNameIgnoresCaseAndEmptyNameNeedsAnEmptyPort) {
  ConfigRecord config;
  kav::CopyText(config.auxGpib[0].deviceName, sizeof config.auxGpib[0].deviceName, "GEN");
  kav::CopyText(config.auxGpib[2].deviceName, sizeof config.auxGpib[2].deviceName, "aux1");
  kav::CopyText(config.auxGpib[3].deviceName, sizeof config.auxGpib[3].deviceName, "AUX1");
  // Ports 5 to 10 get a name so that port 2, array index 1, is the only one without one.
  for (int i = 4; i < ConfigRecord::AuxGpibCount; ++i)
    kav::CopyText(config.auxGpib[i].deviceName, sizeof config.auxGpib[i].deviceName, "X");
  EXPECT_EQ(FindAuxGpibPort(config, "gen"), 1);
  // Index 2 holds "aux1" and index 3 holds "AUX1". The exact spelling gets no preference over the
  // earlier port, so the result is port 3.
  EXPECT_EQ(FindAuxGpibPort(config, "AUX1"), 3);  // the first match
  EXPECT_EQ(FindAuxGpibPort(config, ""), 2);      // port 2 has no name
  // The name is compared whole: a blank at the end is not trimmed away.
  EXPECT_EQ(FindAuxGpibPort(config, "GEN "), 0);
  // With port 2 named, no port without a name is left, so the empty name now finds nothing.
  kav::CopyText(config.auxGpib[1].deviceName, sizeof config.auxGpib[1].deviceName, "SA");
  EXPECT_EQ(FindAuxGpibPort(config, ""), 0);
}

// One marked command text serves two uses: the wire gets it without the markers, and whatever is
// shown gets stars in place of the secret.
TEST(ChannelsFormats, SecretsAreStrippedForTheWireAndMaskedForShowing) {
  const std::string command = "AUTH " + kav::MarkSecret("k3y") + ";PIN " + kav::MarkSecret("1234");
  EXPECT_EQ(kav::StripSecretMarkers(command), "AUTH k3y;PIN 1234");
  // Both secrets become four stars although one has three characters and the other four, so the
  // mask does not give away the length.
  EXPECT_EQ(kav::MaskSecrets(command), "AUTH ****;PIN ****");
  // The literal is split because "c" is a hex digit and would otherwise be read as part of the
  // escape. A secret whose end marker is missing is masked up to the end of the text.
  EXPECT_EQ(kav::MaskSecrets("KEY \x1E" "cut-off"), "KEY ****");
  EXPECT_EQ(kav::MaskSecrets("plain;*OPC?"), "plain;*OPC?");
}

// ===== The channel layer over the fake GPIB table

class ChannelsTest : public ::testing::Test {
protected:
  // Puts the fake driver, a message port and a scripted dialog host in place, then builds the
  // channel layer on them. The port and the host are set for the whole process, so the old ones
  // are kept for TearDown. The run mode starts as running, and tests read any change from it as
  // the channel layer's verdict.
  void SetUp() override {
    g_gpib = &gpib_;
    app_.gpib = FakeGpibTable();
    oldPort_ = kav::GetMainWindowPort();
    kav::SetMainWindowPort(&port_);
    oldHost_ = kav::GetDialogHost();
    kav::SetDialogHost(&dialogs_);
    // The message carries a pointer to the command text. The handler copies the text at once, so
    // nothing depends on how long the sender keeps it.
    port_.SetHandler(kav::UM_DEMO_COMMAND, [this](kav::WPARAM w, kav::LPARAM) {
      demo_.push_back(*reinterpret_cast<const std::string*>(w));
      return 0;
    });
    // mkdtemp writes the name it chose over the X characters, so the pattern has to be an array
    // that can be changed.
    char pattern[] = "/tmp/kav_channels_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ConfigRecord& c = *app_.config;
    c.programDir = dir_;
    c.testerGpib.primaryAddress = 20;
    c.testerGpib.secondaryAddress = 96;
    c.testerGpib.timeoutSec = 3;
    c.testerSerial.timeoutSec = 1;
    c.auxSerial.timeoutSec = 1;
    channels_ = std::make_shared<InstrumentChannels>(app_);
    app_.channels = channels_;
    app_.runMode = RunModeRunning;
  }
  // The instruments are closed while `g_gpib` is still set, because closing an open handle calls
  // FakeIbonl. The process-wide port and host go back afterwards, so the next test finds what this
  // one found.
  void TearDown() override {
    channels_->CloseInstruments();
    app_.channels.reset();
    kav::SetMainWindowPort(oldPort_);
    kav::SetDialogHost(oldHost_);
    g_gpib = nullptr;
    // With an error code passed, a folder that cannot be removed does not throw out of the
    // cleanup.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // `port` counts from 1 as the device look-up does. A handle of -1 stands for a port that is not
  // open; tests that never call OpenInstruments give a handle of their own.
  void NameAuxPort(int port, const char* name, bool enabled, int handle) {
    GpibDeviceConfig& d = app_.config->auxGpib[port - 1];
    kav::CopyText(d.deviceName, sizeof d.deviceName, name);
    d.enabled = enabled ? 1 : 0;
    d.deviceHandle = handle;
  }
  // One whole exchange as the engine drives it; false when no answer was awaited or it failed.
  bool Exchange(int channel, EngineClock& clock, uint32_t maxWaitMs = 1000) {
    // A false here can mean a list without a final query or a failed write; tests tell the two
    // apart by the run mode. ReadAnswer returns nothing, so a failed read shows up only in the
    // result of StoreAnswers.
    if (!channels_->SendCommands(channel)) return false;
    channels_->ArmAnswerWait(channel);
    if (!channels_->WaitAnswer(channel, maxWaitMs, clock)) return false;
    channels_->ReadAnswer(channel);
    return channels_->StoreAnswers(channel);
  }
  // Takes the message boxes out of everything the dialog host logged, in the order shown. ClearLog
  // between two cases keeps them apart.
  std::vector<std::string> MessageBoxes() const {
    std::vector<std::string> out;
    for (const auto& shown : dialogs_.Log())
      if (shown.kind == "message") out.push_back(shown.text);
    return out;
  }
  // The recorded write calls, failed ones included, as "ibwrt <handle> <text>". Searching
  // backwards from position 0 is a test for the start of the text.
  std::vector<std::string> Writes() const {
    std::vector<std::string> out;
    for (const std::string& c : gpib_.calls)
      if (c.rfind("ibwrt", 0) == 0) out.push_back(c);
    return out;
  }
  // Read in binary so that line ends arrive unchanged. A missing file gives an empty text just as
  // an empty one does, so a test that needs to know must ask whether the file exists.
  std::string LogFile() const {
    std::ifstream in(dir_ + "/KavDebug.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Declared first and so destroyed last, after `channels_`, which was built on it.
  CKavroApp app_;
  FakeGpib gpib_;
  kav::HeadlessMessagePort port_;
  kav::ScriptedDialogHost dialogs_;
  std::shared_ptr<InstrumentChannels> channels_;
  std::vector<std::string> demo_;
  std::string dir_;
  FakeClock clock_{500};

private:
  kav::MessagePort* oldPort_ = nullptr;
  kav::DialogHost* oldHost_ = nullptr;
};

// Only the last command decides whether an answer is awaited: {"A?", "B"} sends both and awaits
// nothing, although the first is a query.
TEST_F(ChannelsTest, TesterGpibSendsWholeListAndAwaitsOnlyAfterAFinalQuery) {
  app_.config->testerGpib.deviceHandle = 7;
  SubModuleLink& l = *app_.link;
  l.TesterCommands = {"A?", "B"};
  EXPECT_FALSE(channels_->SendCommands(ChannelTesterGpib));
  l.TesterCommands = {"A", "B;*OPC?"};
  EXPECT_TRUE(channels_->SendCommands(ChannelTesterGpib));
  EXPECT_EQ(Writes(), (std::vector<std::string>{"ibwrt 7 A?", "ibwrt 7 B", "ibwrt 7 A", "ibwrt 7 B;*OPC?"}));
  // The index has moved past the last command, and the length is that of the last one, the 7
  // characters of "B;*OPC?".
  EXPECT_EQ(l.TesterCommandIndex, 2);
  EXPECT_EQ(l.TesterCommandLength, 7);
  // An empty list is no error; there is simply nothing to wait for.
  l.TesterCommands.clear();
  EXPECT_FALSE(channels_->SendCommands(ChannelTesterGpib));
}

// Without the stop at the first failure "B?" would go out too and the step would wait for an
// answer to a list the device never got whole.
TEST_F(ChannelsTest, GpibWriteErrorStopsWithChannelMessageAndSkipsTheRest) {
  struct Case {
    int channel;
    const char* message;
  };
  const Case cases[] = {{ChannelTesterGpib, "Error while writing to the device Dorn"},
                        {ChannelAux1, "Error while writing to the device Auxiliary 1"},
                        {ChannelAux2, "Error while writing to the device Auxiliary 2"}};
  app_.config->testerGpib.deviceHandle = 7;
  NameAuxPort(1, "GEN", true, 8);
  gpib_.failWrites = {7, 8};
  for (const Case& c : cases) {
    gpib_.calls.clear();
    dialogs_.ClearLog();
    app_.runMode = RunModeRunning;
    SubModuleLink& l = *app_.link;
    // Both auxiliary channels select the same port, so handle 8 serves for the two cases and only
    // the message differs.
    l.Aux1DeviceName = l.Aux2DeviceName = "gen";
    *seqtest::FakeChannels::ListOf(l, c.channel) = {"A", "B?"};
    EXPECT_FALSE(channels_->SendCommands(c.channel));  // decided by the failing "A"
    // The fake records the failing write of "A"; a second entry would mean that "B?" was tried.
    EXPECT_EQ(Writes().size(), 1u);
    EXPECT_EQ(app_.runMode.load(), RunModeStopRequested);
    EXPECT_EQ(MessageBoxes(), std::vector<std::string>{c.message});
    seqtest::FakeChannels::ListOf(l, c.channel)->clear();
  }
}

TEST_F(ChannelsTest, TesterGpibAnswerLosesOneFinalLineFeedOrFormFeed) {
  struct Case {
    std::string received;
    std::string stored;
    int length;
  };
  // One final line feed or form feed goes, unless it is the whole answer. The stored text ends at
  // a zero byte. The length follows its own rule here: the received count when nothing was
  // dropped, and two less when something was. So "1\n" gives 2 - 2 = 0, "X" gives 1, and the six
  // bytes with a zero inside give 4.
  const Case cases[] = {
      {"1\n", "1", 0},     {"1\r\n", "1\r", 1}, {"X", "X", 1},
      {"\n", "\n", 1},     {"A\f", "A", 0},     {std::string("ab\0cd\n", 6), "ab", 4},
  };
  app_.config->testerGpib.deviceHandle = 7;
  SubModuleLink& l = *app_.link;
  for (const Case& c : cases) {
    gpib_.answers[7].push_back(c.received);
    l.TesterCommands = {"Q?"};
    ASSERT_TRUE(Exchange(ChannelTesterGpib, clock_));
    EXPECT_EQ(l.TesterAnswers.back(), c.stored);
    EXPECT_EQ(l.TesterAnswerLength, c.length);
  }
  // Answers are added to the list and not replaced: six exchanges leave a count of 6.
  EXPECT_EQ(l.TesterAnswerCount, 6);
  EXPECT_EQ(gpib_.polls, 0);  // without "IEEE488 UsePolling" the read itself waits
}

// The fake clock that also notes the pauses asked for between two serial polls, and when.
class PauseRecordingClock : public FakeClock {
public:
  using FakeClock::FakeClock;
  // The polls take the time the fake driver says they take, not what a busy machine gives them.
  uint64_t NowUs() override {
    // Widened before the multiplication, since in 32 bits the product would overflow after about
    // 71 minutes. The poll time is added so that a costly poll is seen to take time although the
    // fake clock itself stands still during it.
    return uint64_t{NowMs()} * 1000u + (g_gpib != nullptr ? g_gpib->pollTimeUs : 0);
  }
  // The pause is noted before the clock moves, so `pausedAtMs` holds the moment a pause begins.
  // The two lists grow together and share an index.
  bool WaitForMicroseconds(uint32_t us) override {
    pausesUs.push_back(us);
    pausedAtMs.push_back(NowMs());
    return FakeClock::WaitForMicroseconds(us);
  }
  std::vector<uint32_t> pausesUs;
  std::vector<uint32_t> pausedAtMs;
};

// Without the driver's answer wait: a serial poll, then a pause at least as long as the poll
// took (never none) that grows with the time waited, until the message is there or the time
// is up; no look after that. A poll comes at most 1 ms + 1 % of the time waited after the one
// before, so that an answer is seen at most that late.
TEST_F(ChannelsTest, WithoutTheDriversWaitPollsArePausedLongerTheLongerTheDeviceIsSilent) {
  app_.config->testerGpib.deviceHandle = 7;
  // With this set the tester is polled; without it the read itself would wait, and no pause would
  // be recorded.
  app_.config->gpibUsePolling = 1;
  SubModuleLink& l = *app_.link;
  PauseRecordingClock clock(500);
  // An answer that is there is read without a pause.
  gpib_.answers[7].push_back("OK");
  l.TesterCommands = {"Q?"};
  ASSERT_TRUE(Exchange(ChannelTesterGpib, clock));
  EXPECT_EQ(gpib_.polls, 1);
  EXPECT_TRUE(clock.pausesUs.empty());

  struct Case {
    const char* name;
    std::chrono::microseconds pollCost;
    bool pollFails;  // with an error other than a device gone
    uint32_t shortestPauseUs;
  };
  const Case cases[] = {
      {"a poll of next to no time still gets a pause", std::chrono::microseconds(0), false, 20},
      {"a slow poll gets a pause as long", std::chrono::microseconds(3000), false, 3000},
      {"a failed poll: asked again on the same terms", std::chrono::microseconds(0), true, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The poll count must start at 0 for each case, as the fake compares it with
    // `readyAfterPolls`. A million polls is far more than a wait of one second makes here, so the
    // device stays silent.
    gpib_.polls = 0;
    gpib_.readyAfterPolls = 1000000;
    gpib_.pollCost = c.pollCost;
    gpib_.pollFails = c.pollFails;
    clock.pausesUs.clear();
    clock.pausedAtMs.clear();
    const uint32_t start = clock.NowMs();
    ASSERT_TRUE(channels_->SendCommands(ChannelTesterGpib));
    EXPECT_FALSE(channels_->WaitAnswer(ChannelTesterGpib, 1000, clock));
    // The fake clock moves only through the pauses, so their sum must come to exactly the time
    // allowed.
    EXPECT_EQ(clock.NowMs() - start, 1000u);  // the whole time, not beyond
    ASSERT_GE(clock.pausesUs.size(), 3u);
    // Equal counts show that polls and pauses alternate and that the wait ends with a pause: once
    // the time is up there is no further poll.
    EXPECT_EQ(gpib_.polls, static_cast<int>(clock.pausesUs.size()));  // one poll before each pause
    // The last two pauses are cut: one to end in the last millisecond, which still counts, the rest after it.
    for (size_t i = 0; i + 2 < clock.pausesUs.size(); ++i) {
      EXPECT_GE(clock.pausesUs[i], c.shortestPauseUs) << i;
      // A cheap poll comes again within 1 ms + 1 % of the time waited.
      if (c.pollCost.count() == 0) {
        // The limit in microseconds is 1000 plus 10 for each millisecond waited. A pause that
        // begins after 500 ms may last 1000 + 5000 = 6000 µs at most.
        EXPECT_LE(clock.pausesUs[i], 1000u + (clock.pausedAtMs[i] - start) * 10u) << i;
      }
    }
    // The pause before the last is cut to end at 999 ms, which leaves one poll in the final
    // millisecond. The last pause then only fills up the time.
    EXPECT_EQ(clock.pausedAtMs.back() - start, 999u);
  }
  gpib_.pollCost = std::chrono::microseconds(0);
  gpib_.pollFails = false;
  // A device silent for 2 s: the pauses begin at the shortest, so that a quick answer is seen
  // at once, and grow with the time waited to 1 ms + 1 % of it (21 ms at 2 s), so that the
  // silence costs some hundreds of polls, not thousands.
  gpib_.polls = 0;
  clock.pausesUs.clear();
  clock.pausedAtMs.clear();
  const uint32_t start = clock.NowMs();
  ASSERT_TRUE(channels_->SendCommands(ChannelTesterGpib));
  EXPECT_FALSE(channels_->WaitAnswer(ChannelTesterGpib, 2000, clock));
  ASSERT_GE(clock.pausesUs.size(), 3u);
  EXPECT_EQ(clock.pausesUs.front(), 20u);
  // The last two pauses are left out because they are cut to fit the end of the wait and may be
  // shorter than those before them.
  EXPECT_TRUE(std::is_sorted(clock.pausesUs.begin(), clock.pausesUs.end() - 2));
  // Counted from the end this is the third pause, the last one that was not cut. Near 2 s its
  // upper limit is about 21000 µs, and at least 18000 shows that the pause really grew so far.
  const size_t last = clock.pausesUs.size() - 3;
  EXPECT_LE(clock.pausesUs[last], 1000u + (clock.pausedAtMs[last] - start) * 10u);
  EXPECT_GE(clock.pausesUs[last], 18000u);
  // The two bounds pin the growth from both sides: too few polls would mean late answers, too many
  // would mean pauses that stay short.
  EXPECT_GE(gpib_.polls, 250);
  EXPECT_LE(gpib_.polls, 350);
  // A stop wakes the pause between two polls.
  clock.Interrupt();
  gpib_.polls = 0;
  // The interrupt came before the wait, so the first pause ends at once. One poll has been made by
  // then, and no second one follows.
  EXPECT_FALSE(channels_->WaitAnswer(ChannelTesterGpib, 1000, clock));
  EXPECT_EQ(gpib_.polls, 1);
}

// On a real clock a pause ends later than asked whenever the system wakes the thread late. The
// pause meant to end in the wait's last millisecond may then end after the time is up: the
// answer that came in that millisecond is still seen, by one more poll; a device that stays
// silent is not polled again after that one.
class LateWakingClock : public FakeClock {
public:
  using FakeClock::FakeClock;
  // Asks for the pause plus the delay, so the time passed includes the late waking while the
  // channel layer still believes in the pause it asked for.
  bool WaitForMicroseconds(uint32_t us) override { return FakeClock::WaitForMicroseconds(us + lateUs); }
  uint32_t lateUs = 0;
};

// Runs a device that answers at 999 ms and one that stays silent, each with a pause that ends on
// time, 0.9 ms late and 1.5 ms late.
TEST_F(ChannelsTest, AnAnswerInTheLastMillisecondIsSeenAlsoWhenThePauseEndsLate) {
  app_.config->testerGpib.deviceHandle = 7;
  app_.config->gpibUsePolling = 1;
  LateWakingClock clock(500);
  // The fake driver must measure by the same clock as the wait, or its 999 ms would mean nothing.
  gpib_.clock = &clock;
  for (const uint32_t lateUs : {0u, 900u, 1500u}) {
    for (const bool answers : {true, false}) {
      SCOPED_TRACE(testing::Message() << lateUs << " us late, " << (answers ? "answers" : "silent"));
      clock.lateUs = lateUs;
      gpib_.polls = 0;
      gpib_.readyAfterMs = answers ? 999u : 1000000u;
      app_.link->TesterCommands = {"Q?"};
      ASSERT_TRUE(channels_->SendCommands(ChannelTesterGpib));
      const uint32_t start = clock.NowMs();
      EXPECT_EQ(channels_->WaitAnswer(ChannelTesterGpib, 1000, clock), answers);
      if (!answers) {
        EXPECT_GE(clock.NowMs() - start, 1000u) << "a silent device: the whole time";
      }
      // The delay is rounded up to whole milliseconds and one more is allowed: 1500 µs give 2 + 1,
      // so the wait may last 1003 ms at most.
      EXPECT_LE(clock.NowMs() - start, 1000u + (lateUs + 999) / 1000 + 1) << "and not beyond the late pause";
    }
  }
  gpib_.readyAfterMs.reset();
  // The clock is local to this test, so the pointer to it must not stay behind in the fixture's
  // fake.
  gpib_.clock = nullptr;
}

// A device the driver finds gone (no listener at its address) cannot answer: the wait ends at
// once, with or without the driver's wait, without a read, and the run pauses with a message
// that says so. A poll that fails otherwise is asked again until the time is up.
TEST_F(ChannelsTest, ADeviceTheDriverFindsGoneEndsTheWaitAtOnce) {
  // The two error codes the test tells apart. Only the first means that nobody is at the address
  // and ends the wait; the second leaves the device to be asked again.
  constexpr int kNoListener = 2, kAborted = 6;
  ConfigRecord& c = *app_.config;
  c.gpibActive = 1;
  NameAuxPort(1, "GEN", true, -1);
  SubModuleLink& l = *app_.link;
  l.Aux1DeviceName = l.Aux2DeviceName = "GEN";
  PauseRecordingClock clock(500);
  struct Case {
    const char* name;
    int channel;
    // Chooses the driver table. Where it is true, the scripted wait fails first, so the poll
    // behind it is what finds the device gone.
    bool driverWaits;  // the driver's wait fails first, then the poll
    int error;
    bool polled;   // "IEEE488 UsePolling" (without it the read finds the device gone)
    // A null message marks the case that simply runs into its time-out; there the wait must report
    // no answer.
    const char* message;
  };
  const char* lostTester = "The connection to the GPIB device Dorn is lost: no device answers at its address";
  const Case cases[] = {
      {"tester, polled", ChannelTesterGpib, false, kNoListener, true, lostTester},
      {"tester, the driver's wait", ChannelTesterGpib, true, kNoListener, true, lostTester},
      {"tester, read without polling", ChannelTesterGpib, false, kNoListener, false, lostTester},
      {"AUX1", ChannelAux1, false, kNoListener, true,
       "The connection to the GPIB device Auxiliary 1 is lost: no device answers at its address"},
      {"AUX2, the driver's wait", ChannelAux2, true, kNoListener, true,
       "The connection to the GPIB device Auxiliary 2 is lost: no device answers at its address"},
      {"another error: the time-out", ChannelTesterGpib, false, kAborted, true, nullptr},
      {"another read error", ChannelTesterGpib, false, kAborted, false, "Error while reading from the GPIB device Dorn"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    app_.gpib = k.driverWaits ? FakeGpibTableWithWait() : FakeGpibTable();
    channels_->OpenInstruments();
    // Opening dealt out handles of its own. They are replaced by 7 and 8 so that the recorded read
    // can be named further down.
    c.testerGpib.deviceHandle = 7;
    c.auxGpib[0].deviceHandle = 8;
    app_.runMode = RunModeRunning;
    c.gpibUsePolling = k.polled ? 1 : 0;
    dialogs_.ClearLog();
    gpib_.calls.clear();
    gpib_.polls = 0;
    clock.pausesUs.clear();
    gpib_.wait = [](int, int32_t) { return GpibErr; };
    *seqtest::FakeChannels::ListOf(l, k.channel) = {"Q?"};
    ASSERT_TRUE(channels_->SendCommands(k.channel));
    seqtest::FakeChannels::ListOf(l, k.channel)->clear();
    gpib_.err = k.error;
    // The same error comes from the poll when polling is on and from the read when it is off;
    // exactly one of the two fails.
    gpib_.pollFails = k.polled;
    gpib_.readError = !k.polled;
    const uint32_t start = clock.NowMs();
    const bool complete = channels_->WaitAnswer(k.channel, 60000, clock);
    if (k.message == nullptr) {
      EXPECT_FALSE(complete);
      // An error of the other kind costs the whole minute of fake time; nothing is read or shown
      // afterwards, so the case ends here.
      EXPECT_EQ(clock.NowMs() - start, 60000u);
      continue;
    }
    // The wait says true although no answer came. That sends the caller on to ReadAnswer and
    // StoreAnswers, and the latter reports the loss; false would be taken for a time-out.
    ASSERT_TRUE(complete);
    EXPECT_EQ(clock.NowMs() - start, 0u);
    EXPECT_TRUE(clock.pausesUs.empty());
    // Without polling there is no poll at all, with it there is the one that found the device
    // gone.
    EXPECT_LE(gpib_.polls, 1);
    channels_->ReadAnswer(k.channel);
    EXPECT_FALSE(channels_->StoreAnswers(k.channel));
    EXPECT_EQ(app_.runMode.load(), RunModePauseRequested);
    EXPECT_EQ(MessageBoxes(), std::vector<std::string>{k.message});
    // A read after the wait found the device gone would only wait for it.
    const std::string read = kav::Format("ibrd %d", k.channel == ChannelTesterGpib ? 7 : 8);
    EXPECT_EQ(std::count(gpib_.calls.begin(), gpib_.calls.end(), read), k.polled ? 0 : 1);
  }
  gpib_.pollFails = false;
  gpib_.readError = false;
  gpib_.err = 0;
  // No failed exchange may leave an answer behind on any of the three channels.
  EXPECT_EQ(l.TesterAnswerCount + l.Aux1AnswerCount + l.Aux2AnswerCount, 0);
}

// With the driver's answer wait the thread blocks in the driver for all the time that is left,
// then polls. A wait that does not keep its word (fails, reports a message the poll does not
// see, ends early) leaves the device to polls and pauses, never to a spin.
TEST_F(ChannelsTest, TheDriversAnswerWaitBlocksForTheTimeLeft) {
  app_.gpib = FakeGpibTableWithWait();
  ConfigRecord& c = *app_.config;
  c.gpibActive = 1;
  c.gpibUsePolling = 1;
  NameAuxPort(1, "GEN", true, -1);
  NameAuxPort(2, "SA", true, -1);
  channels_->OpenInstruments();
  ASSERT_EQ(app_.runMode.load(), RunModeRunning);
  // Taken from the configuration after opening, because the expected wait calls name the handle.
  const int tester = c.testerGpib.deviceHandle, gen = c.auxGpib[0].deviceHandle, sa = c.auxGpib[1].deviceHandle;
  PauseRecordingClock clock(500);
  // Sets the limit to the polls made so far, so the next poll is the one that finds the message.
  // The clock has moved 5 ms, which must be the whole time used.
  auto answerIn5Ms = [&](int, int32_t) {
    clock.Advance(5);
    gpib_.readyAfterPolls = gpib_.polls;
    return 0x100 | GpibRqs;
  };
  // Uses up the full time it was given, as a driver's time-out does. Nothing is polled after that,
  // hence 0 polls and 1000 ms in the table.
  auto timeOut = [&](int, int32_t ms) {
    clock.Advance(static_cast<uint32_t>(ms));
    return 0x100 | GpibTimo;
  };
  auto fail = [](int, int32_t) { return GpibErr; };
  // This and the next script return at once without moving the clock. If the channel layer simply
  // called such a wait again, it would spin without end; the table allows one wait only.
  auto reportOnly = [](int, int32_t) { return 0x100 | GpibRqs; };
  auto endEarly = [](int, int32_t) { return 0x100 | GpibTimo; };
  // The run mode changes before the wait returns its error. That is what separates a stop from a
  // failed wait: the stop ends everything, the failure goes on to polls.
  auto stop = [this](int, int32_t) {
    app_.runMode = RunModeStopRequested;
    return GpibErr;
  };
  constexpr int kNever = 1000000;  // polls before the message shows without the driver's wait
  struct Case {
    const char* name;
    int channel;
    int handle;
    std::function<int(int, int32_t)> wait;
    bool stopBefore;
    int readyAfterPolls;
    bool answered;
    int waits;
    int polls;
    size_t pauses;
    uint32_t elapsedMs;
  };
  // The last four columns are the waits, polls, pauses and milliseconds expected. In the polled
  // cases the message shows after 3 polls, so the fourth finds it, with 3 pauses in between that
  // add up to 3 ms on the fake clock.
  const Case cases[] = {
      {"tester: the answer comes in the wait", ChannelTesterGpib, tester, answerIn5Ms, false, kNever, true, 1, 1, 0, 5},
      {"AUX1: the same", ChannelAux1, gen, answerIn5Ms, false, kNever, true, 1, 1, 0, 5},
      {"AUX2: the same", ChannelAux2, sa, answerIn5Ms, false, kNever, true, 1, 1, 0, 5},
      {"no answer: one wait to the time-out", ChannelTesterGpib, tester, timeOut, false, kNever, false, 1, 0, 0, 1000},
      {"a stop aborts the wait", ChannelAux1, gen, stop, false, kNever, false, 1, 0, 0, 0},
      {"a stop before the wait: no wait", ChannelTesterGpib, tester, timeOut, true, kNever, false, 0, 0, 0, 0},
      {"a failed wait: polled", ChannelTesterGpib, tester, fail, false, 3, true, 1, 4, 3, 3},
      {"a message the poll does not see: polled", ChannelAux2, sa, reportOnly, false, 3, true, 1, 4, 3, 3},
      {"a wait that ends early: polled", ChannelTesterGpib, tester, endEarly, false, 3, true, 1, 4, 3, 3},
  };
  SubModuleLink& l = *app_.link;
  l.Aux1DeviceName = "GEN";
  l.Aux2DeviceName = "SA";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    app_.runMode = RunModeRunning;
    *seqtest::FakeChannels::ListOf(l, k.channel) = {"Q?"};
    ASSERT_TRUE(channels_->SendCommands(k.channel));
    seqtest::FakeChannels::ListOf(l, k.channel)->clear();
    gpib_.polls = 0;
    gpib_.readyAfterPolls = k.readyAfterPolls;
    gpib_.wait = k.wait;
    gpib_.waits.clear();
    clock.pausesUs.clear();
    // Set after the list has been sent, so that only the wait meets the stop.
    if (k.stopBefore) app_.runMode = RunModeStopRequested;
    const uint32_t start = clock.NowMs();
    EXPECT_EQ(channels_->WaitAnswer(k.channel, 1000, clock), k.answered);
    EXPECT_EQ(gpib_.waits.size(), static_cast<size_t>(k.waits));
    if (k.waits > 0) {
      // The driver is asked to wait for the whole 1000 ms in one call, not in slices.
      EXPECT_EQ(gpib_.waits[0], kav::Format("wait %d 1000", k.handle));
    }
    EXPECT_EQ(gpib_.polls, k.polls);
    EXPECT_EQ(clock.pausesUs.size(), k.pauses);
    EXPECT_EQ(clock.NowMs() - start, k.elapsedMs);
  }
  EXPECT_TRUE(MessageBoxes().empty());
}

// A wait that no stop could end would hold the run until its time-out, so without the abort
// function the driver's wait must not be used at all. The device is polled: ready after 2 polls,
// hence two pauses and no wait.
TEST_F(ChannelsTest, TheDriversWaitIsUsedOnlyWithItsAbort) {
  app_.gpib = FakeGpibTableWithWait();
  app_.gpib.AbortWait = nullptr;
  app_.config->gpibActive = 1;
  app_.config->gpibUsePolling = 1;
  channels_->OpenInstruments();
  gpib_.readyAfterPolls = 2;
  PauseRecordingClock clock(500);
  app_.link->TesterCommands = {"Q?"};
  ASSERT_TRUE(channels_->SendCommands(ChannelTesterGpib));
  EXPECT_TRUE(channels_->WaitAnswer(ChannelTesterGpib, 1000, clock));
  EXPECT_TRUE(gpib_.waits.empty());
  EXPECT_EQ(clock.pausesUs.size(), 2u);
}

// Needs a real second thread, because the wait blocks inside the driver's function and only the
// abort from outside can end it.
TEST_F(ChannelsTest, AStopFromAnotherThreadAbortsTheWaitInTheDriver) {
  app_.gpib = FakeGpibTableWithWait();
  app_.config->gpibActive = 1;
  app_.config->gpibUsePolling = 1;
  channels_->OpenInstruments();
  const int handle = app_.config->testerGpib.deviceHandle;
  // While nothing waits, a stop has nothing to abort.
  channels_->AbortWait();
  EXPECT_TRUE(gpib_.aborts.empty());

  // Guarded by `abortMutex`. It tells the main thread that the wait has really begun.
  bool waiting = false;
  // No poll may find a message, so the abort is the only thing that can end the wait.
  gpib_.readyAfterPolls = 1000000;
  gpib_.wait = [&](int, int32_t) {
    std::unique_lock<std::mutex> lock(gpib_.abortMutex);
    waiting = true;
    gpib_.aborted.notify_all();
    // Blocks as the driver does, until its abort (or, should that never come, the time-out).
    const bool abortCame =
        gpib_.aborted.wait_for(lock, std::chrono::seconds(60), [&] { return !gpib_.aborts.empty(); });
    // After an abort the driver reports an error, which the channel layer has to read together
    // with the run mode. The 60 s only keep a failing test from hanging for good.
    return abortCame ? GpibErr : 0x100 | GpibTimo;
  };
  app_.link->TesterCommands = {"Q?"};
  ASSERT_TRUE(channels_->SendCommands(ChannelTesterGpib));
  bool complete = true;
  // The result is written by the waiting thread and read only after join, which makes the plain
  // bool enough.
  std::thread waiter([&] { complete = channels_->WaitAnswer(ChannelTesterGpib, 60000, clock_); });
  {
    // Without this handshake the abort could come before the wait has begun and, as shown at the
    // top of the test, would then abort nothing.
    std::unique_lock<std::mutex> lock(gpib_.abortMutex);
    gpib_.aborted.wait(lock, [&] { return waiting; });
  }
  // The mode must change before the abort. A wait that ends with an error while the run still
  // counts as running would be taken for a failed wait and go on polling.
  app_.runMode = RunModeStopRequested;
  channels_->AbortWait();
  waiter.join();
  EXPECT_FALSE(complete);
  EXPECT_EQ(gpib_.aborts, std::vector<int>{handle});
  EXPECT_EQ(gpib_.waits, std::vector<std::string>{kav::Format("wait %d 60000", handle)});
}

// The result says how the wait ended: false when its time ran out, true when an interrupt ended
// it.
TEST(ChannelsClock, SystemClockWaitsBelowATickAndAnInterruptEndsAWait) {
  SystemEngineClock clock;
  EXPECT_FALSE(clock.WaitForMicroseconds(20));
  clock.Interrupt();  // one that comes while nobody waits ends the next wait
  EXPECT_TRUE(clock.WaitForMicroseconds(60u * 1000 * 1000));
  clock.Interrupt();
  EXPECT_TRUE(clock.WaitFor(60u * 1000));
  // Each interrupt ends one wait and is used up by it; this one runs its full time again.
  EXPECT_FALSE(clock.WaitForMicroseconds(1));
}

// One row of the device selection table: what the item asks for, and what must come of it.
struct AuxCase {
  const char* name;
  int channel;
  const char* deviceName;
  // True where a port is found and enabled. `port` then holds its number counted from 1; otherwise
  // `message` holds the text shown and the run stops.
  bool sent;
  int port;
  const char* message;
};

class ChannelsAuxSelection : public ChannelsTest, public ::testing::WithParamInterface<AuxCase> {};

// Runs every row twice, with instruments and in demo mode, because the rules for choosing a port
// must be the same in both.
TEST_P(ChannelsAuxSelection, ByDeviceName) {
  const AuxCase& c = GetParam();
  for (bool demo : {false, true}) {
    SCOPED_TRACE(demo ? "demo" : "instruments");
    gpib_.calls.clear();
    dialogs_.ClearLog();
    demo_.clear();
    app_.runMode = RunModeRunning;
    app_.config->demoMode = demo ? 1 : 0;
    app_.config->aux1DeviceIndex = app_.config->aux2DeviceIndex = 0;
    // The handles follow the port number, 10 plus the port, so the handle in a recorded write
    // shows which port was chosen.
    NameAuxPort(1, "Gen", true, 11);
    NameAuxPort(2, "Spec", false, -1);
    NameAuxPort(3, "", true, 13);
    // This row needs a table without any nameless port, so port 3 gets a name for it.
    if (std::string(c.name) == "EmptyNameWithoutEmptyPortIsUnknown") NameAuxPort(3, "Fader", true, 13);
    // Seven ports share one name; the look-up must settle on the first of them, port 4.
    for (int p = 4; p <= 10; ++p) NameAuxPort(p, "Other", true, 10 + p);
    SubModuleLink& l = *app_.link;
    (c.channel == ChannelAux1 ? l.Aux1DeviceName : l.Aux2DeviceName) = c.deviceName;
    *seqtest::FakeChannels::ListOf(l, c.channel) = {"FREQ 1GHZ", "POW?"};
    // The list ends in a query, so a true result means that the port was found and the commands
    // went out.
    const bool awaited = channels_->SendCommands(c.channel);
    seqtest::FakeChannels::ListOf(l, c.channel)->clear();
    if (c.sent) {
      EXPECT_TRUE(awaited);
      EXPECT_EQ(app_.runMode.load(), RunModeRunning);
      // The chosen port is noted in the configuration for each channel apart.
      EXPECT_EQ(c.channel == ChannelAux1 ? app_.config->aux1DeviceIndex : app_.config->aux2DeviceIndex, c.port);
      if (demo) {
        EXPECT_EQ(demo_, (std::vector<std::string>{"FREQ 1GHZ", "POW?"}));
        // Demo mode reports the commands to the window and makes no driver call, not even for a
        // port that has a handle.
        EXPECT_TRUE(gpib_.calls.empty());
      } else {
        const int handle = 10 + c.port;
        EXPECT_EQ(Writes(), (std::vector<std::string>{kav::Format("ibwrt %d FREQ 1GHZ", handle),
                                                      kav::Format("ibwrt %d POW?", handle)}));
      }
      EXPECT_TRUE(MessageBoxes().empty());
    } else {
      EXPECT_EQ(app_.runMode.load(), RunModeStopRequested);
      // The port is checked before the first command goes out, so a refused device leaves no trace
      // on the bus or in the demo list.
      EXPECT_TRUE(gpib_.calls.empty());
      EXPECT_TRUE(demo_.empty());
      EXPECT_EQ(MessageBoxes(), std::vector<std::string>{c.message});
    }
  }
}

// The row names become test names, so they must be unique and made of letters, digits and
// underscores.
const AuxCase kAuxCases[] = {
    {"NameIgnoresCase", ChannelAux1, "GEN", true, 1, ""},
    {"SecondChannelSameRule", ChannelAux2, "gen", true, 1, ""},
    {"EmptyNameSelectsPortWithoutName", ChannelAux2, "", true, 3, ""},
    {"LaterPort", ChannelAux1, "other", true, 4, ""},
    {"UnknownNameStops", ChannelAux1, "Scope", false, 0, "The auxiliary device 'Scope' is unknown !"},
    {"EmptyNameWithoutEmptyPortIsUnknown", ChannelAux1, "", false, 0, "The auxiliary device '' is unknown !"},
    {"DisabledPortStops", ChannelAux2, "spec", false, 0, "The auxiliary device 'spec' is defined, but was not enabled !"},
};
INSTANTIATE_TEST_SUITE_P(ChannelsTable, ChannelsAuxSelection, ::testing::ValuesIn(kAuxCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The tester's final line feed is dropped, but on an auxiliary channel it stays in the answer and
// counts in the length: "-3.5" and the line feed make 5. Polling needs no setting here; ready
// after 2 polls means a third one finds the message.
TEST_F(ChannelsTest, AuxGpibAnswersAreStoredAsReceivedAndAlwaysPolled) {
  NameAuxPort(2, "SA", true, 21);
  SubModuleLink& l = *app_.link;
  l.Aux2DeviceName = "SA";
  l.Aux2Commands = {"MARK:Y?"};
  gpib_.readyAfterPolls = 2;
  gpib_.answers[21].push_back("-3.5\n");
  ASSERT_TRUE(Exchange(ChannelAux2, clock_));
  EXPECT_EQ(l.Aux2Answers, kav::StringList{"-3.5\n"});
  EXPECT_EQ(l.Aux2AnswerLength, 5);
  EXPECT_EQ(l.Aux2AnswerCount, 1);
  EXPECT_EQ(gpib_.polls, 3);
}

// With no error code that means a lost device, a failed read gets the general message of its
// channel. The run is only asked to pause, where a failed write stops it.
TEST_F(ChannelsTest, GpibReadErrorsPauseWithChannelMessage) {
  struct Case {
    int channel;
    const char* message;
  };
  const Case cases[] = {{ChannelTesterGpib, "Error while reading from the GPIB device Dorn"},
                        {ChannelAux1, "Error while reading from the GPIB device Auxiliary 1"},
                        {ChannelAux2, "Error while reading from the GPIB device Auxiliary 2"}};
  app_.config->testerGpib.deviceHandle = 7;
  NameAuxPort(1, "GEN", true, 8);
  gpib_.readError = true;
  SubModuleLink& l = *app_.link;
  for (const Case& c : cases) {
    dialogs_.ClearLog();
    app_.runMode = RunModeRunning;
    l.Aux1DeviceName = l.Aux2DeviceName = "GEN";
    *seqtest::FakeChannels::ListOf(l, c.channel) = {"Q?"};
    EXPECT_FALSE(Exchange(c.channel, clock_));
    seqtest::FakeChannels::ListOf(l, c.channel)->clear();
    EXPECT_EQ(app_.runMode.load(), RunModePauseRequested);
    EXPECT_EQ(MessageBoxes(), std::vector<std::string>{c.message});
  }
  EXPECT_EQ(l.TesterAnswerCount + l.Aux1AnswerCount + l.Aux2AnswerCount, 0);
}

TEST_F(ChannelsTest, GpibAnswerLongerThanTheReceiveBufferIsAReadError) {
  app_.config->testerGpib.deviceHandle = 7;
  // The fake cuts this answer at the size of the buffer and leaves out the end mark; the missing
  // mark, not the count, tells it apart from the next answer, which fills the buffer exactly.
  gpib_.answers[7].push_back(std::string(70000, 'A'));
  gpib_.answers[7].push_back(std::string(65535, 'B'));  // exactly full, with its end: fine
  SubModuleLink& l = *app_.link;
  l.TesterCommands = {"TRACE?"};
  EXPECT_FALSE(Exchange(ChannelTesterGpib, clock_));
  EXPECT_EQ(app_.runMode.load(), RunModePauseRequested);
  EXPECT_EQ(MessageBoxes(), std::vector<std::string>{"Error while reading from the GPIB device Dorn"});
  // The failed read asked for a pause; the mode is put back so that the second exchange starts as
  // in a normal run.
  app_.runMode = RunModeRunning;
  l.TesterCommands = {"TRACE?"};
  EXPECT_TRUE(Exchange(ChannelTesterGpib, clock_));
  EXPECT_EQ(l.TesterAnswers.back().size(), 65535u);
}

TEST_F(ChannelsTest, TimeoutMessagesNameTheChannel) {
  const std::pair<int, const char*> cases[] = {
      {ChannelTesterGpib, "Timeout on the GPIB interface of the device Dorn"},
      {ChannelTesterSerial, "Timeout on the serial interface of the device Dorn"},
      {ChannelAux1, "Timeout on the GPIB interface of the device Auxiliary 1"},
      {ChannelAux2, "Timeout on the GPIB interface of the device Auxiliary 2"},
      {ChannelAuxSerial, "Timeout on the serial interface of the device Auxiliary"},
  };
  for (const auto& [channel, text] : cases) {
    dialogs_.ClearLog();
    channels_->ShowTimeoutMessage(channel);
    EXPECT_EQ(MessageBoxes(), std::vector<std::string>{text});
  }
  dialogs_.ClearLog();
  // A number that is no channel shows no message box.
  channels_->ShowTimeoutMessage(3);
  EXPECT_TRUE(MessageBoxes().empty());
}

// The debug log is switched on here on purpose: demo mode must not create the file all the same.
TEST_F(ChannelsTest, DemoModeListsEveryCommandAndTouchesNoInstrument) {
  ConfigRecord& c = *app_.config;
  c.demoMode = 1;
  c.debugLog = 1;
  c.gpibActive = 0;
  c.auxSerial.enabled = 1;
  c.auxSerial.termination = TerminationCr;
  c.auxGpib[0].enabled = 1;
  NameAuxPort(1, "GEN", true, -1);
  channels_->OpenInstruments();
  EXPECT_EQ(app_.runMode.load(), RunModeRunning);
  SubModuleLink& l = *app_.link;
  // The demo list is shown on screen, so the secret has to arrive there masked.
  l.TesterCommands = {"A", "PIN " + kav::MarkSecret("1234") + ";B?"};
  // Demo mode keeps the rule for a final query: true here, false for the auxiliary command below
  // that does not end in one.
  EXPECT_TRUE(channels_->SendCommands(ChannelTesterSerial));  // no terminator in demo mode
  l.TesterCommands.clear();
  l.Aux1DeviceName = "gen";
  l.Aux1Commands = {"FREQ 1GHZ"};
  EXPECT_FALSE(channels_->SendCommands(ChannelAux1));
  l.Aux1Commands.clear();
  // A binary transfer is announced by a line of its own and then listed as the hex text, not as
  // the decoded bytes.
  l.TransferFlags = TransferBinary;
  l.AuxSerialCommands = {"1b5A"};
  EXPECT_FALSE(channels_->SendCommands(ChannelAuxSerial));
  l.TransferFlags = 0;
  EXPECT_EQ(demo_, (std::vector<std::string>{"A", "PIN ****;B?", "FREQ 1GHZ", "*** binary data on AUXRS232 ***", "1b5A"}));
  channels_->CloseInstruments();
  EXPECT_TRUE(gpib_.calls.empty());
  EXPECT_FALSE(fs::exists(dir_ + "/KavDebug.txt"));
}

// Every line names its channel: the tester's, AUX1's and AUX2's commands and answers.
TEST_F(ChannelsTest, TrafficLogLinesWithTimeStampsAndHiddenSecrets) {
  ConfigRecord& c = *app_.config;
  c.debugLog = 1;
  c.gpibActive = 1;
  NameAuxPort(1, "GEN", true, -1);
  NameAuxPort(2, "SA", true, -1);
  channels_->OpenInstruments();
  ASSERT_TRUE(channels_->TrafficLogOpen());
  const int handle = c.testerGpib.deviceHandle;
  ASSERT_GE(handle, 0);
  // The first two readings belong to the first exchange: 3723.0312 s less 3723.0045 s gives the
  // 26.70 ms in the log.
  std::deque<uint64_t> counter{3723004500000u, 3723031200000u, 3723100000000u, 3723100000000u};
  channels_->SetCounter([&counter] {
    const uint64_t v = counter.front();
    // The last value is kept and given out again for every later reading, which makes all later
    // elapsed times 0.00.
    if (counter.size() > 1) counter.pop_front();
    return v;
  }, 1000000000u);
  SubModuleLink& l = *app_.link;
  // Item and step number appear in each line as "2 (0)"; the step is raised between the exchanges
  // to show which line came from which.
  l.ItemIndex = 2;
  l.StepNumber = 0;
  gpib_.answers[handle] = {"1\n", "OK"};
  l.TesterCommands = {"1;*OPC?"};
  ASSERT_TRUE(Exchange(ChannelTesterGpib, clock_));
  l.StepNumber = 1;
  // The two commands of one list share a single time stamp, taken when the list is sent.
  l.TesterCommands = {"AUTH " + kav::MarkSecret("s3cret"), "KEY?"};
  ASSERT_TRUE(Exchange(ChannelTesterGpib, clock_));
  l.TesterCommands.clear();
  l.StepNumber = 2;
  l.Aux1DeviceName = "GEN";
  l.Aux1Commands = {"FREQ?"};
  gpib_.answers[c.auxGpib[0].deviceHandle] = {"1E9\n"};
  ASSERT_TRUE(Exchange(ChannelAux1, clock_));
  l.Aux1Commands.clear();
  l.StepNumber = 3;
  l.Aux2DeviceName = "SA";
  l.Aux2Commands = {"MARK?"};
  gpib_.answers[c.auxGpib[1].deviceHandle] = {"-42\n"};
  ASSERT_TRUE(Exchange(ChannelAux2, clock_));
  l.Aux2Commands.clear();
  channels_->SetCounter(nullptr, 0);  // no counter: empty stamps
  l.StepNumber = 4;
  l.TesterCommands = {"X"};
  EXPECT_FALSE(channels_->SendCommands(ChannelTesterGpib));
  channels_->CloseInstruments();
  EXPECT_FALSE(channels_->TrafficLogOpen());
  // Answers are logged as received, their own line feed included, so one that ends in a line feed
  // is followed by an empty line. Without a counter the line begins directly with the separator.
  EXPECT_EQ(LogFile(),
            "001:02:03.004.5             - 2 (0) GPIB  - Dorn:  >> 1;*OPC?\n"
            "001:02:03.031.2 (    26.70) - 2 (0) GPIB  - Dorn:  << 1\n\n"
            "001:02:03.100.0             - 2 (1) GPIB  - Dorn:  >> AUTH ****\n"
            "001:02:03.100.0             - 2 (1) GPIB  - Dorn:  >> KEY?\n"
            "001:02:03.100.0 (     0.00) - 2 (1) GPIB  - Dorn:  << OK\n"
            "001:02:03.100.0             - 2 (2) GPIB  - AUX1: >> FREQ?\n"
            "001:02:03.100.0 (     0.00) - 2 (2) GPIB  - AUX1: << 1E9\n\n"
            "001:02:03.100.0             - 2 (3) GPIB  - AUX2: >> MARK?\n"
            "001:02:03.100.0 (     0.00) - 2 (3) GPIB  - AUX2: << -42\n\n"
            " - 2 (4) GPIB  - Dorn:  >> X\n");
  // The device gets the secret in full, without markers; only the log has the stars.
  EXPECT_EQ(Writes()[1], kav::Format("ibwrt %d AUTH s3cret", handle));
  // The next run replaces the log.
  channels_->OpenInstruments();
  channels_->CloseInstruments();
  EXPECT_EQ(LogFile(), "");
}

// A traffic log that cannot be opened, or whose writes fail (a full disk), is told once per run,
// what is wrong first, in the status bar and the trace, and the run goes on without it.
TEST_F(ChannelsTest, ATrafficLogThatCannotBeWrittenIsToldOnce) {
  ConfigRecord& c = *app_.config;
  c.debugLog = 1;
  c.gpibActive = 1;
  std::vector<std::string> status;
  std::vector<std::string> kept;  // the file the status bar keeps in sight
  // The second parameter is optional: when it is set it points to the path of the file, and the
  // test notes an empty text otherwise.
  port_.SetHandler(kav::UM_STATUS_TEXT, [&status, &kept](kav::WPARAM w, kav::LPARAM l) {
    status.emplace_back(reinterpret_cast<const char*>(w));
    kept.emplace_back(l != 0 ? reinterpret_cast<const char*>(l) : "");
    return 0;
  });
  const std::string file = dir_ + "/station";
  // A plain file stands where the log's folder should be, so opening the log must fail without any
  // change of access rights.
  ASSERT_TRUE(kav::WriteFileAtomic(file, "a file where the folder should be"));
  c.programDir = file;
  // Two runs, because the message is due once in each run: a flag that is never set back would
  // lose the second one.
  for (int run = 0; run < 2; ++run) {
    channels_->OpenInstruments();
    EXPECT_FALSE(channels_->TrafficLogOpen());
    app_.link->TesterCommands = {"A"};
    channels_->SendCommands(ChannelTesterGpib);
    app_.link->TesterCommands.clear();
    channels_->CloseInstruments();
    app_.runMode = RunModeRunning;
  }
  const std::string told = "Traffic log not written: A part of the path is a file, not a folder. File: " + file + "/KavDebug.txt";
  EXPECT_EQ(status, (std::vector<std::string>{told, told})) << "once in each run";
  EXPECT_EQ(kept, (std::vector<std::string>{file + "/KavDebug.txt", file + "/KavDebug.txt"}));

  // Writes that fail: every line goes to a full device.
  c.programDir = dir_;
  std::error_code error;
  // Opening /dev/full works and every write to it fails as on a full disk, so the failure comes
  // while the run is going on and not at its start.
  fs::create_symlink("/dev/full", dir_ + "/KavDebug.txt", error);
  if (error) GTEST_SKIP() << "no link to /dev/full: " << error.message();
  status.clear();
  // Run in German to show that the message and the reason in it are both translated; the umlaut
  // arrives as the single byte 0xE4.
  kav::SetLanguage(kav::LangGerman);
  channels_->OpenInstruments();
  EXPECT_TRUE(channels_->TrafficLogOpen());
  // Two steps write to the failing log, but the message may come only once.
  for (int step = 0; step < 2; ++step) {
    app_.link->TesterCommands = {"A"};
    channels_->SendCommands(ChannelTesterGpib);
  }
  app_.link->TesterCommands.clear();
  kav::SetLanguage(kav::LangEnglish);
  // The failed write has closed the log, which is what keeps the second step from trying and
  // telling again.
  EXPECT_FALSE(channels_->TrafficLogOpen());
  EXPECT_EQ(status, std::vector<std::string>{"Verkehrsprotokoll nicht geschrieben: Der Datentr\xE4ger ist voll. Datei: " +
                                             dir_ + "/KavDebug.txt"});
  // Two writes from the two runs at the top and two from the steps here: no command was held back
  // by the missing log.
  EXPECT_EQ(Writes().size(), 4u);  // the run went on
}

TEST_F(ChannelsTest, WithoutTheTrafficLogNoTimeStampIsTaken) {
  ConfigRecord& c = *app_.config;
  c.gpibActive = 1;
  int reads = 0;
  // Each reading is one millisecond later than the one before, so the number of readings can be
  // checked directly and also shows in the log's times.
  channels_->SetCounter([&reads] { return static_cast<uint64_t>(++reads) * 1000000u; }, 1000000000u);
  for (int debug : {0, 1}) {
    SCOPED_TRACE(debug);
    c.debugLog = static_cast<uint8_t>(debug);
    channels_->OpenInstruments();
    SubModuleLink& l = *app_.link;
    gpib_.answers[c.testerGpib.deviceHandle] = {"1\n"};
    l.TesterCommands = {"1;*OPC?"};
    ASSERT_TRUE(Exchange(ChannelTesterGpib, clock_));
    EXPECT_EQ(l.TesterAnswers.back(), "1");
    channels_->CloseInstruments();
    // One reading when the list is sent and one when the answer is stored, only for the log.
    EXPECT_EQ(reads, debug ? 2 : 0);
  }
  // The first reading, 1 ms, belongs to the command and the second, 2 ms, to the answer, 1.00 ms
  // apart.
  EXPECT_EQ(LogFile(), "000:00:00.001.0             - 0 (0) GPIB  - Dorn:  >> 1;*OPC?\n"
                       "000:00:00.002.0 (     1.00) - 0 (0) GPIB  - Dorn:  << 1\n\n");
}

// One device that cannot be opened must neither keep the others from being opened nor go
// unnoticed.
TEST_F(ChannelsTest, OpenInstrumentsLockoutAndFailuresThatDoNotStopTheRest) {
  ConfigRecord& c = *app_.config;
  c.gpibActive = 1;
  c.options = OptionGpibLocalLockout;
  c.niBoardIndex = 1;
  NameAuxPort(1, "GEN", true, -1);
  c.auxGpib[0].primaryAddress = 5;
  NameAuxPort(2, "SA", false, -1);
  NameAuxPort(4, "FADER", true, -1);
  c.auxGpib[3].primaryAddress = 7;
  c.auxGpib[3].secondaryAddress = 2;
  gpib_.failPrimaries = {5};
  channels_->OpenInstruments();
  EXPECT_EQ(app_.runMode.load(), RunModeInitFailed);
  EXPECT_EQ(MessageBoxes(), std::vector<std::string>{"Error while initializing the GPIB device Auxiliary 1"});
  // Each entry is the primary address plus 256 times the secondary: 20 + 256 * 96 = 24596, then 5,
  // then 7 + 512 = 519. The disabled port 2 is left out, and the port that fails to open later is
  // still in the list.
  EXPECT_EQ(gpib_.lockoutList, (std::vector<uint16_t>{20 + 256 * 96, 5, 7 + 256 * 2, 0xFFFF}));
  // The bus is cleared and the lockout sent before any device is opened. Each auxiliary device has
  // its board setting made just before its ibdev, also after the failure of the one before.
  EXPECT_EQ(gpib_.calls, (std::vector<std::string>{"SendIFC 1", "SetRWLS 1", "ibdev 1 20 96 3", "ibconfig 0 23 1",
                                                    "ibdev 1 5 0 0", "ibconfig 0 23 1", "ibdev 1 7 2 0"}));
  EXPECT_EQ(c.testerGpib.deviceHandle, 100);
  EXPECT_EQ(c.auxGpib[0].deviceHandle, -1);
  // The failed port keeps -1 and uses up no handle, so port 4 gets the one after the tester's.
  EXPECT_EQ(c.auxGpib[3].deviceHandle, 101);
  gpib_.calls.clear();
  channels_->CloseInstruments();
  // The tester is closed last. Port 1 never had a handle, so no call is made for it.
  EXPECT_EQ(gpib_.calls, (std::vector<std::string>{"ibonl 101 0", "ibonl 100 0"}));
  EXPECT_EQ(c.testerGpib.deviceHandle, -1);
  EXPECT_EQ(c.auxGpib[3].deviceHandle, -1);
  gpib_.calls.clear();
  channels_->CloseInstruments();  // closed handles are not taken offline again
  EXPECT_TRUE(gpib_.calls.empty());

  // Ports 3 to 10 have messages 56 to 63.
  dialogs_.ClearLog();
  gpib_.failPrimaries = {7};
  channels_->OpenInstruments();
  EXPECT_EQ(MessageBoxes(), std::vector<std::string>{"Error while initializing the GPIB device Auxiliary 4"});
}

// Both ports are tried although the first one fails, so the user sees both messages in one go.
TEST_F(ChannelsTest, SerialPortWithoutDeviceFailsWithItsMessage) {
  ConfigRecord& c = *app_.config;
  c.gpibActive = 0;
  c.testerSerial.comPort = 0;
  c.auxSerial.enabled = 1;
  c.auxSerial.comPort = 0;
  channels_->OpenInstruments();
  EXPECT_EQ(app_.runMode.load(), RunModeInitFailed);
  EXPECT_EQ(MessageBoxes(), (std::vector<std::string>{"Error while initializing the serial interface of device Dorn",
                                                      "Error while initializing the serial interface of device Auxiliary"}));
  // A serial port that is not open has the handle 0, where a GPIB device has -1.
  EXPECT_EQ(c.testerSerial.deviceHandle, 0);
  EXPECT_TRUE(gpib_.calls.empty());  // no GPIB address: no interface clear, no lockout
}

// ===== Serial channels over a pseudo-terminal

class ChannelsSerialTest : public ChannelsTest {
protected:
  // Each port gets a pseudo-terminal: the channel layer opens the slave side by its path, and the
  // test plays the instrument on the master side.
  void SetUp() override {
    ChannelsTest::SetUp();
    testerMaster_ = OpenPty(app_.config->testerSerialDevice);
    auxMaster_ = OpenPty(app_.config->auxSerialDevice);
    ConfigRecord& c = *app_.config;
    c.gpibActive = 0;
    for (SerialPortConfig* p : {&c.testerSerial, &c.auxSerial}) {
      p->comPort = 1;
      p->baudRate = 9600;
      p->dataBits = 8;
      p->stopBits = 1;
      p->termination = TerminationLf;
    }
    c.auxSerial.enabled = 1;
  }
  void TearDown() override {
    // The base class closes the channel's ports first; only then are the masters closed, so the
    // ports never lose their other side while still open.
    ChannelsTest::TearDown();
    if (testerMaster_ >= 0) close(testerMaster_);
    if (auxMaster_ >= 0) close(auxMaster_);
  }
  // The slave cannot be opened before grantpt and unlockpt have run. ptsname returns a buffer that
  // the next call overwrites, so the path is copied at once.
  static int OpenPty(std::string& slavePath) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    slavePath = ptsname(master);
    return master;
  }
  void Open() {
    channels_->OpenInstruments();
    // A failed ASSERT leaves only this helper, not the test that called it; the text of the first
    // message box goes with it to show why.
    ASSERT_EQ(app_.runMode.load(), RunModeRunning) << (MessageBoxes().empty() ? "" : MessageBoxes()[0]);
    ASSERT_NE(app_.config->testerSerial.deviceHandle, 0);
    ASSERT_NE(app_.config->auxSerial.deviceHandle, 0);
  }
  // Reads `n` bytes the port wrote (waiting for them in poll).
  static std::string ReadMaster(int master, size_t n) {
    std::string out;
    // One deadline covers the whole read, so bytes that trickle in cannot stretch the time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDueMs);
    while (out.size() < n) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{master, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      // Never reads more than is still asked for, so what comes behind stays in the terminal for
      // the next call. On a time-out the shorter text is returned, and the caller's comparison
      // shows what is missing.
      const ssize_t k = read(master, buffer, std::min(sizeof buffer, n - out.size()));
      if (k <= 0) break;
      out.append(buffer, static_cast<size_t>(k));
    }
    return out;
  }
  // A write may take only part of the bytes, so the loop goes on with the rest. An error ends it
  // quietly; the missing bytes then show in the test that reads them.
  static void WriteMaster(int master, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t k = write(master, bytes.data(), bytes.size());
      if (k <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(k));
    }
  }

  // Waits until what the device side wrote has reached the port: the terminal hands it on in its own time.
  static void AwaitArrived(int port) {
    pollfd p{port, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, kDueMs), 1);
  }

  // The bound of a wait for bytes already written: only a test that would hang reaches it.
  static constexpr int kDueMs = 20000;
  int testerMaster_ = -1;
  int auxMaster_ = -1;
  // Bytes pass through the terminal in real time, so a wait on a fake clock would not match their
  // arrival.
  kav::app::SystemEngineClock realClock_;
};

TEST_F(ChannelsSerialTest, CommandTerminatorsOfEachMode) {
  struct Case {
    uint16_t termination;
    const char* tester;
    const char* aux;
  };
  const Case cases[] = {{10, "\n", "\n"}, {13, "\r", "\r"}, {65533, "\r\n", "\r\n"},
                        {65535, "", "\r"}, {0, "", ""},    {42, "", ""}};
  SubModuleLink& l = *app_.link;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.termination);
    // Set before opening, and the ports are closed at the end of each round, so that every mode
    // starts with freshly opened ports.
    app_.config->testerSerial.termination = c.termination;
    app_.config->auxSerial.termination = c.termination;
    Open();
    l.TesterCommands = {"CMD", "Z"};
    EXPECT_FALSE(channels_->SendCommands(ChannelTesterSerial));
    const std::string tester = std::string("CMD") + c.tester + "Z" + c.tester;
    EXPECT_EQ(ReadMaster(testerMaster_, tester.size()), tester);
    // On a serial channel the length counts the terminator: "Z" with CR LF gives 3, without any
    // terminator 1.
    EXPECT_EQ(l.TesterCommandLength, static_cast<int32_t>(1 + std::strlen(c.tester)));
    l.TesterCommands.clear();
    l.AuxSerialCommands = {"AT", "Z"};
    channels_->SendCommands(ChannelAuxSerial);
    const std::string aux = std::string("AT") + c.aux + "Z" + c.aux;
    EXPECT_EQ(ReadMaster(auxMaster_, aux.size()), aux);
    l.AuxSerialCommands.clear();
    channels_->CloseInstruments();
  }
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(ChannelsSerialTest, TesterAnswersEndAtTheEventCharacterAndAreCleanedUp) {
  struct Case {
    uint16_t termination;
    std::string received;
    std::string stored;
    int length;
  };
  // The termination decides where an answer ends, and 0 means at a zero byte. In that row the
  // length of 4 counts the zero byte, while the stored text has 3 characters.
  const Case cases[] = {
      {10, "3.25\r\n", "3.25", 4},
      {13, "3.25\r", "3.25", 4},
      {65533, "OK\r\n", "OK", 2},
      {0, std::string("ABC\0", 4), "ABC", 4},
      {10, "\x02" "ABC\n", "ABC", 3},     // a control character in front is dropped
      {10, "\n", "", 0},                  // an empty answer stays empty
      {10, "\xE4" "x\n", "x", 1},         // as is any byte from 0x80 up
  };
  SubModuleLink& l = *app_.link;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    app_.config->testerSerial.termination = c.termination;
    Open();
    l.TesterCommands = {"READ?"};
    ASSERT_TRUE(channels_->SendCommands(ChannelTesterSerial));
    // Takes the five characters of the command and its terminator off the line, so the answer is
    // written after the device has the whole command.
    ReadMaster(testerMaster_, 5 + CommandTerminator(c.termination, false).size());
    // The answer is there before the wait starts: it counts as arrived.
    WriteMaster(testerMaster_, c.received);
    AwaitArrived(app_.config->testerSerial.deviceHandle);
    channels_->ArmAnswerWait(ChannelTesterSerial);
    ASSERT_TRUE(channels_->WaitAnswer(ChannelTesterSerial, kDueMs, realClock_));
    channels_->ReadAnswer(ChannelTesterSerial);
    ASSERT_TRUE(channels_->StoreAnswers(ChannelTesterSerial));
    EXPECT_EQ(l.TesterAnswers.back(), c.stored);
    EXPECT_EQ(l.TesterAnswerLength, c.length);
    channels_->CloseInstruments();
  }
}

TEST_F(ChannelsSerialTest, PartialAnswerWaitsAndTimesOutThenCompletes) {
  Open();
  SubModuleLink& l = *app_.link;
  l.TesterCommands = {"READ?"};
  ASSERT_TRUE(channels_->SendCommands(ChannelTesterSerial));
  // Six bytes: "READ?" and its line feed.
  ReadMaster(testerMaster_, 6);
  EXPECT_FALSE(channels_->WaitAnswer(ChannelTesterSerial, 50, realClock_));
  WriteMaster(testerMaster_, "PART");
  // The four bytes are there but the line feed is not, so the wait must run out. They are kept,
  // and the next wait completes the same answer.
  EXPECT_FALSE(channels_->WaitAnswer(ChannelTesterSerial, 50, realClock_));
  WriteMaster(testerMaster_, "IAL\n");
  ASSERT_TRUE(channels_->WaitAnswer(ChannelTesterSerial, kDueMs, realClock_));
  channels_->ReadAnswer(ChannelTesterSerial);
  ASSERT_TRUE(channels_->StoreAnswers(ChannelTesterSerial));
  EXPECT_EQ(l.TesterAnswers.back(), "PARTIAL");
}

TEST_F(ChannelsSerialTest, InputBeforeTheCommandIsDropped) {
  Open();
  WriteMaster(testerMaster_, "STALE\n");
  AwaitArrived(app_.config->testerSerial.deviceHandle);  // the stale line has reached the port
  SubModuleLink& l = *app_.link;
  l.TesterCommands = {"READ?"};
  ASSERT_TRUE(channels_->SendCommands(ChannelTesterSerial));
  EXPECT_EQ(ReadMaster(testerMaster_, 6), "READ?\n");
  // Only this line was sent after the command, so it must be the single answer stored; a stale one
  // would come first and be taken for it.
  WriteMaster(testerMaster_, "FRESH\n");
  ASSERT_TRUE(channels_->WaitAnswer(ChannelTesterSerial, kDueMs, realClock_));
  channels_->ReadAnswer(ChannelTesterSerial);
  ASSERT_TRUE(channels_->StoreAnswers(ChannelTesterSerial));
  EXPECT_EQ(l.TesterAnswers, kav::StringList{"FRESH"});
}

TEST_F(ChannelsSerialTest, StopWakesAWaitingRead) {
  Open();
  SubModuleLink& l = *app_.link;
  l.TesterCommands = {"READ?"};
  ASSERT_TRUE(channels_->SendCommands(ChannelTesterSerial));
  bool complete = true;
  // There is no handshake here: the stop may come before the thread waits or while it does, and
  // either way the wait must end long before its 60 s.
  std::thread waiter([&] { complete = channels_->WaitAnswer(ChannelTesterSerial, 60000, realClock_); });
  // The mode is set before the abort, so a wait that is woken finds the stop already there.
  app_.runMode = RunModeStopRequested;
  channels_->AbortWait();
  waiter.join();
  EXPECT_FALSE(complete);
}

TEST_F(ChannelsSerialTest, AnswerLongerThanTheReceiveBufferIsAReadError) {
  Open();
  SubModuleLink& l = *app_.link;
  l.TesterCommands = {"DUMP?"};
  ASSERT_TRUE(channels_->SendCommands(ChannelTesterSerial));
  ReadMaster(testerMaster_, 6);
  // More than the pseudo-terminal holds: a writer thread feeds it while the port reads.
  // The port takes 65,536 bytes before it gives up; the last 100 fit in the queue.
  std::thread writer([master = testerMaster_] { WriteMaster(master, std::string(65536 + 100, 'A')); });
  const bool complete = channels_->WaitAnswer(ChannelTesterSerial, 10000, realClock_);
  writer.join();
  // A full buffer ends the wait as complete, not as a time-out; StoreAnswers is what turns it into
  // the read error.
  ASSERT_TRUE(complete);
  channels_->ReadAnswer(ChannelTesterSerial);
  EXPECT_FALSE(channels_->StoreAnswers(ChannelTesterSerial));
  EXPECT_EQ(app_.runMode.load(), RunModePauseRequested);
  EXPECT_EQ(MessageBoxes(), std::vector<std::string>{"Error while reading from the serial interface of device Dorn"});
}

TEST_F(ChannelsSerialTest, WriteThatCannotCompleteStopsWithSendError) {
  Open();
  SubModuleLink& l = *app_.link;
  // Nobody reads the other end: the pseudo-terminal's queue fills and the write cannot finish.
  l.AuxSerialCommands = {std::string(1 << 20, 'x'), "NEVER?"};
  EXPECT_FALSE(channels_->SendCommands(ChannelAuxSerial));
  // The failed write stops the run as on the GPIB channels. The megabyte is far more than the
  // terminal's queue holds.
  EXPECT_EQ(app_.runMode.load(), RunModeStopRequested);
  EXPECT_EQ(MessageBoxes(), std::vector<std::string>{"Error while writing to the serial interface of device Auxiliary"});
  EXPECT_EQ(l.AuxSerialCommandIndex, 0);  // the rest of the list was not sent
}

TEST_F(ChannelsSerialTest, ModemLikeAuxPortWaitsForAResultLineAndKeepsTheWholeAnswer) {
  // In this mode an answer does not end at a character but at a result line such as "OK", so line
  // ends inside it do not complete it.
  app_.config->auxSerial.termination = TerminationModem;
  Open();
  SubModuleLink& l = *app_.link;
  l.AuxSerialCommands = {"AT+CGSN"};
  ASSERT_TRUE(channels_->SendCommands(ChannelAuxSerial));
  EXPECT_EQ(ReadMaster(auxMaster_, 8), "AT+CGSN\r");
  WriteMaster(auxMaster_, "AT+CGSN\r\r\n350000000000000\r\n");
  // The echo and the number are there, yet no result line, so the wait runs out and the text is
  // kept.
  EXPECT_FALSE(channels_->WaitAnswer(ChannelAuxSerial, 50, realClock_));
  WriteMaster(auxMaster_, "\r\nOK\r\n");
  ASSERT_TRUE(channels_->WaitAnswer(ChannelAuxSerial, kDueMs, realClock_));
  channels_->ReadAnswer(ChannelAuxSerial);
  ASSERT_TRUE(channels_->StoreAnswers(ChannelAuxSerial));
  // The answer ends with the carriage return behind "OK"; the line feed after it no longer belongs
  // to it. The length is 7 + 3 for the echo, 15 + 2 for the number, 2 for the empty line and 3 for
  // "OK" and its carriage return, 32 in all.
  EXPECT_EQ(l.AuxSerialAnswers.back(), "AT+CGSN\r\r\n350000000000000\r\n\r\nOK\r");
  EXPECT_EQ(l.AuxSerialAnswerLength, 32);

  // Any transfer flag: the step does not wait.
  for (int flags : {1, 2, 3}) {  // no answer, binary, both
    l.TransferFlags = flags;
    l.AuxSerialCommands = {"0d0a"};
    EXPECT_FALSE(channels_->SendCommands(ChannelAuxSerial)) << flags;
    // With the binary flag the four digits become the two bytes 0x0D 0x0A and no terminator is
    // added; without it they go out as text with a carriage return, 5 bytes.
    EXPECT_EQ(ReadMaster(auxMaster_, flags & TransferBinary ? 2 : 5), flags & TransferBinary ? "\r\n" : "0d0a\r");
  }
  l.TransferFlags = 0;
}

TEST_F(ChannelsSerialTest, BinaryTransferNeedsTheModemLikePortAndIsLogged) {
  ConfigRecord& c = *app_.config;
  c.debugLog = 1;
  c.auxSerial.termination = TerminationModem;
  Open();
  SubModuleLink& l = *app_.link;
  l.TransferFlags = TransferBinary;
  l.AuxSerialCommands = {"1b5A0"};
  EXPECT_FALSE(channels_->SendCommands(ChannelAuxSerial));
  EXPECT_EQ(ReadMaster(auxMaster_, 2), "\x1b\x5a");
  // Two bytes were sent: the odd fifth digit is dropped and nothing is added.
  EXPECT_EQ(l.AuxSerialCommandLength, 2);
  channels_->CloseInstruments();
  const std::string log = LogFile();
  EXPECT_NE(log.find(") RS232 - AUX:  >> binary transfer: 1b5A0\n"), std::string::npos) << log;

  // On any other termination: message 64, nothing written, the next command goes out.
  c.auxSerial.termination = TerminationCr;
  Open();
  // Two commands give two messages: each one is refused by itself, and the list goes on.
  l.AuxSerialCommands = {"1b5A", "41"};
  channels_->SendCommands(ChannelAuxSerial);
  l.TransferFlags = 0;
  l.AuxSerialCommands = {"TEXT"};
  channels_->SendCommands(ChannelAuxSerial);
  // The text command is the first thing to reach the other side, which shows that neither binary
  // command wrote a byte.
  EXPECT_EQ(ReadMaster(auxMaster_, 5), "TEXT\r");
  EXPECT_EQ(MessageBoxes(), (std::vector<std::string>{
                                "Binary data transfer works only with termination set to \"modem like\"",
                                "Binary data transfer works only with termination set to \"modem like\""}));
  EXPECT_EQ(app_.runMode.load(), RunModeRunning);
}

TEST_F(ChannelsSerialTest, SecretsGoOutWholeButAreHiddenInTheLog) {
  app_.config->debugLog = 1;
  Open();
  SubModuleLink& l = *app_.link;
  l.TesterCommands = {"PIN " + kav::MarkSecret("1234")};
  channels_->SendCommands(ChannelTesterSerial);
  // Nine bytes: the eight characters without their markers, and the line feed.
  EXPECT_EQ(ReadMaster(testerMaster_, 9), "PIN 1234\n");
  channels_->CloseInstruments();
  EXPECT_NE(LogFile().find(") RS232 - Dorn:  >> PIN ****\n"), std::string::npos) << LogFile();
  EXPECT_EQ(LogFile().find("1234"), std::string::npos);
}

// ===== Whole runs over the channel layer

class ChannelsEngineTest : public seqtest::EngineFixture {
protected:
  // The engine fixture comes with channels of its own; they are replaced by the real channel layer
  // over the fake driver, so a run goes from the sequencer down to the recorded driver calls. The
  // fixture's own pointer is cleared, as it no longer stands for what the run uses.
  void SetUp() override {
    EngineFixture::SetUp();
    g_gpib = &gpib_;
    app_.gpib = FakeGpibTable();
    app_.channels = std::make_shared<InstrumentChannels>(app_);
    channels_ = nullptr;
    port_.SetHandler(kav::UM_DEMO_COMMAND, [this](kav::WPARAM w, kav::LPARAM) {
      // Demo commands go into the same event list as the item calls, so one trace shows the order
      // between them.
      events_.Add("demo " + *reinterpret_cast<const std::string*>(w));
      return 0;
    });
  }
  void TearDown() override {
    // The fixture is taken down while the fake driver can still be reached; only then is the
    // pointer cleared.
    EngineFixture::TearDown();
    g_gpib = nullptr;
  }
  void NameAux1() {
    GpibDeviceConfig& d = app_.config->auxGpib[0];
    kav::CopyText(d.deviceName, sizeof d.deviceName, "GEN");
    d.enabled = 1;
  }
  std::vector<std::string> Writes() const {
    std::vector<std::string> out;
    for (const std::string& c : gpib_.calls)
      if (c.rfind("ibwrt", 0) == 0) out.push_back(c);
    return out;
  }
  // The blank is left out while the result is still empty, which gives "Init0 A0" without one in
  // front.
  static std::string Join2(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : " ") + p;
    return out;
  }
  FakeGpib gpib_;
};

TEST_F(ChannelsEngineTest, DemoRunListsEveryCommandInOrder) {
  Define({"Init", "A"});
  app_.config->demoMode = 1;
  app_.config->gpibActive = 1;
  Item("Init").execs.push_back(seqtest::Exec({"*RST", "*IDN?"}));
  // The first list is the tester's and stays empty; the second is that of AUX1.
  seqtest::Exec aux({}, {"FREQ 1GHZ"});
  aux.aux1Name = "GEN";
  NameAux1();
  Item("A").execs.push_back(aux);
  RunToEnd();
  std::string trace;
  for (const std::string& e : events_.Events()) trace += e + "|";
  // Each item's commands stand between its call and its demo result, so a command is listed before
  // the next item begins.
  EXPECT_EQ(trace, "Init0|demo *RST|demo *IDN?|=demo Init0:0|A0|demo FREQ 1GHZ|=demo A0:0|invalidate|");
  EXPECT_TRUE(gpib_.calls.empty());
}

// The auxiliary channels wait up to the time-out of port 1 (AUX1) or port 2 (AUX2), whatever
// port the device name selects; an answer there at exactly the time-out is in time, one a
// millisecond later is not. A time-out jumps to the test end, which ends the run here (no
// test end item), so that every case ends its run.
struct AuxTimeoutCase {
  const char* name;
  int channel;
  int devicePort;  // the port whose name the item gives
  uint16_t port1Sec;
  uint16_t port2Sec;
  uint32_t answerAfterMs;
  bool inTime;
};

class ChannelsEngineAuxTimeout : public ChannelsEngineTest, public ::testing::WithParamInterface<AuxTimeoutCase> {};

TEST_P(ChannelsEngineAuxTimeout, AnswerAgainstTheTimeOutOfPortOneOrTwo) {
  const AuxTimeoutCase& c = GetParam();
  Define({"Init", "A", "B"});
  ConfigRecord& config = *app_.config;
  config.jumpToEndOfTest = 1;
  // Every port gets 9 s first, so taking the time of any port but 1 or 2 would let a late answer
  // pass and show up in the result.
  for (GpibDeviceConfig& port : config.auxGpib) port.timeoutSec = 9;
  config.auxGpib[0].timeoutSec = c.port1Sec;
  config.auxGpib[1].timeoutSec = c.port2Sec;
  GpibDeviceConfig& device = config.auxGpib[c.devicePort - 1];
  kav::CopyText(device.deviceName, sizeof device.deviceName, "GEN");
  device.enabled = 1;
  // The run is started without opening instruments for this port, so it needs a handle; the queued
  // answer and the expected write use the same number.
  device.deviceHandle = 31;
  const bool aux1 = c.channel == ChannelAux1;
  seqtest::Exec step;
  (aux1 ? step.aux1 : step.aux2) = {"POW?"};
  (aux1 ? step.aux1Name : step.aux2Name) = "GEN";
  Item("A").execs = {step};
  // The driver and the engine share one clock, so "after the write" and "time waited" are counted
  // from the same milliseconds.
  gpib_.clock = clock_;
  gpib_.readyAfterMs = c.answerAfterMs;
  gpib_.answers[31].push_back("-10.0");
  RunToEnd();
  // An answer in time lets A finish and B run. A late one cuts A off without a result, and the run
  // ends there.
  EXPECT_EQ(Join2(ItemTrace()), c.inTime ? "Init0 =Init0:0 A0 =A0:0 B0 =B0:0" : "Init0 =Init0:0 A0");
  // With the jump to the test end a time-out shows no message box, as nobody is asked to decide.
  EXPECT_TRUE(MessageBoxes().empty());
  EXPECT_EQ(Writes(), std::vector<std::string>{"ibwrt 31 POW?"});
}

// The rows come in pairs around a limit: for AUX1 with 2 s on port 1, 2000 ms is in time and 2001
// ms is not. Port 4 as the device shows that its own 9 s do not count. With 0 s an answer that is
// already there is still taken, so one look is made before the time counts as up.
const AuxTimeoutCase kAuxTimeoutCases[] = {
    {"Aux1AnswerAtItsTimeOut", ChannelAux1, 1, 2, 5, 2000, true},
    {"Aux1AnswerAMillisecondLate", ChannelAux1, 1, 2, 5, 2001, false},
    {"Aux2AnswerAtPort2sTimeOutBeyondPort1s", ChannelAux2, 2, 1, 3, 3000, true},
    {"Aux2AnswerAMillisecondLateWithinPort1s", ChannelAux2, 2, 5, 3, 3001, false},
    {"Aux2OnPort4TakesPort2sTimeOut", ChannelAux2, 4, 1, 3, 3000, true},
    {"Aux1OnPort4AMillisecondLate", ChannelAux1, 4, 2, 5, 2001, false},
    {"NoTimeAtAllTakesAnAnswerThatIsThere", ChannelAux1, 1, 0, 5, 0, true},
    {"NoTimeAtAllAMillisecondLate", ChannelAux2, 2, 5, 0, 1, false},
};
INSTANTIATE_TEST_SUITE_P(ChannelsTable, ChannelsEngineAuxTimeout, ::testing::ValuesIn(kAuxTimeoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A device found gone, by its write or its wait: with "Jump To EndOfTest" the run goes on at its
// test end as after a time-out, noting the lost connection (the phone counts failed); without,
// the run pauses with the message, and the status bar keeps saying why it is paused.
TEST_F(ChannelsEngineTest, ALostConnectionEndsTheRunAtTheTestEndOrPausesAndSaysWhy) {
  constexpr int kNoListener = 2;
  const std::string lost = "The connection to the GPIB device Dorn is lost: no device answers at its address";
  std::vector<std::string> status;
  port_.SetHandler(kav::UM_STATUS_TEXT, [&status](kav::WPARAM w, kav::LPARAM) {
    status.emplace_back(reinterpret_cast<const char*>(w));
    return 0;
  });
  // All four combinations must send just one command: the loss is found by its write or by its
  // wait, and the run then jumps or pauses.
  for (const bool whileWriting : {false, true}) {
    for (const bool jump : {true, false}) {
      SCOPED_TRACE(testing::Message() << (whileWriting ? "the write" : "the wait") << (jump ? ", jump" : ", no jump"));
      events_.Clear();
      dialogs_.ClearLog();
      status.clear();
      gpib_.calls.clear();
      Define({"Init", "A", "B"});
      ConfigRecord& c = *app_.config;
      c.gpibActive = 1;
      c.gpibUsePolling = 1;
      c.jumpToEndOfTest = jump ? 1 : 0;
      c.testerGpib.deviceHandle = 7;
      Item("A").execs = {seqtest::Exec({"POW?"})};
      Item("B").execs = {seqtest::Exec({"FREQ?"})};
      gpib_.err = kNoListener;
      gpib_.failWrites = whileWriting ? std::set<int>{7} : std::set<int>{};
      gpib_.pollFails = !whileWriting;
      // The same link serves all four runs, so the reason and the position of an earlier cut must
      // not be left standing.
      app_.link->RunCutReason = RunCutNone;
      app_.link->RunCutPosition = -1;
      if (jump) {
        RunToEnd();
        EXPECT_EQ(Join2(ItemTrace()), "Init0 =Init0:0 A0") << "B never runs";
        EXPECT_EQ(app_.link->RunCutReason, RunCutLostTester);
        // Positions count from 0 with "Init", so 1 is item "A", where the connection was lost.
        EXPECT_EQ(app_.link->RunCutPosition, 1);
        EXPECT_EQ(app_.link->FailedCount.load(), 1);
        EXPECT_TRUE(MessageBoxes().empty()) << "the test end's report says it";
        EXPECT_TRUE(status.empty());
      } else {
        // Taken before the start, so that one more blocked wait means that this run has reached
        // its pause; the clock goes on counting over the rounds.
        const int blocked = clock_->BlockedWaits();
        ASSERT_TRUE(Start());
        clock_->AwaitBlockedWaits(blocked + 1);
        EXPECT_EQ(app_.runMode.load(), RunModePaused);
        EXPECT_EQ(MessageBoxes(), std::vector<std::string>{lost});
        EXPECT_EQ(status, std::vector<std::string>{"Paused: Dorn lost"});
        EXPECT_EQ(app_.link->RunCutReason, RunCutNone);
        // A paused run would never end by itself, so it is stopped before it is joined.
        kav::app::RequestStop(app_);
        Seq().Join();
      }
      // A failing write is recorded as well, so one entry is right in both cases. "FREQ?" of item
      // B must never appear.
      EXPECT_EQ(Writes(), std::vector<std::string>{"ibwrt 7 POW?"});
    }
  }
  gpib_.err = 0;
  gpib_.failWrites.clear();
  gpib_.pollFails = false;
}

TEST_F(ChannelsEngineTest, AuxTimeoutPausesWithItsMessageAndResumeRepeatsTheStep) {
  Define({"Init", "A"});
  app_.config->auxGpib[0].timeoutSec = 2;
  NameAux1();
  app_.config->auxGpib[0].deviceHandle = 31;
  seqtest::Exec aux({}, {"POW?"});
  aux.aux1Name = "GEN";
  // The script holds two entries because the step runs twice, once until the time-out and once
  // again after the resume.
  Item("A").execs = {aux, aux};
  gpib_.readyAfterPolls = 1000000;  // never ready
  gpib_.answers[31].push_back("-10.0");
  ASSERT_TRUE(Start());
  // Waits until the run's thread sits in its pause; before that the message and the mode may not
  // be set yet.
  clock_->AwaitBlockedWaits(1);
  EXPECT_EQ(MessageBoxes(), std::vector<std::string>{"Timeout on the GPIB interface of the device Auxiliary 1"});
  EXPECT_EQ(app_.runMode.load(), RunModePaused);
  gpib_.readyAfterPolls = 0;
  // Asked for while the run is paused, the same request resumes it.
  ASSERT_TRUE(Seq().RequestPause());
  Seq().Join();
  // A0 appears twice and has a single result: the cut attempt left none, and the step was repeated
  // from its start, command included.
  EXPECT_EQ(Join2(ItemTrace()), "Init0 =Init0:0 A0 A0 =A0:0");
  EXPECT_EQ(Writes(), (std::vector<std::string>{"ibwrt 31 POW?", "ibwrt 31 POW?"}));
}

}  // namespace
