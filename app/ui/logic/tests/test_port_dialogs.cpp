// Tests of the port dialogs: code maps both ways, write-back, range checks, enabling and the tester search on the bus.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Ini.h"
#include "kav/Module.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/Password.h"
#include "kav/ui/PortDialogs.h"

namespace {

namespace fs = std::filesystem;
using kav::dlg::DialogSession;
using namespace kav::ui;

// ---------------------------------------------------------------------------------------------
// Code maps

TEST(PortDialogsMaps, BaudRatesBothWays) {
  // A rate outside the list, such as 14400, shows the default of its dialog: choice 7 (19200) for
  // the remote port and choice 10 (115200) for the auxiliary one. BaudRateListed tells such a
  // default from a real match, which lets the dialog leave the selection empty.
  struct Case {
    int32_t rate;
    int remoteIndex;
    int auxIndex;
    bool listed;
  };
  const Case cases[] = {
      {110, 0, 0, true},      {300, 1, 1, true},     {600, 2, 2, true},       {1200, 3, 3, true},
      {2400, 4, 4, true},     {4800, 5, 5, true},    {9600, 6, 6, true},      {19200, 7, 7, true},
      {38400, 8, 8, true},    {57600, 9, 9, true},   {115200, 10, 10, true},  {14400, 7, 10, false},
      {0, 7, 10, false},      {-9600, 7, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(BaudRateToIndex(c.rate, SerialDialog::Remote), c.remoteIndex);
    EXPECT_EQ(BaudRateToIndex(c.rate, SerialDialog::Aux), c.auxIndex);
    EXPECT_EQ(BaudRateListed(c.rate), c.listed);
    // The way back is checked for listed rates only, since an unlisted one comes back as the
    // default and not as itself.
    if (c.listed) {
      EXPECT_EQ(IndexToBaudRate(c.remoteIndex, SerialDialog::Remote), c.rate);
      EXPECT_EQ(IndexToBaudRate(c.auxIndex, SerialDialog::Aux), c.rate);
    }
  }
  // Choices outside the list fall back to each dialog's default.
  for (const int index : {-1, 11, 99}) {
    EXPECT_EQ(IndexToBaudRate(index, SerialDialog::Remote), 19200) << index;
    EXPECT_EQ(IndexToBaudRate(index, SerialDialog::Aux), 115200) << index;
  }
}

// The maps are not exact inverses of each other. A stop bit code of 1 or 10 shows choice 0, but
// that choice is written as 10, and in the same way 2 and 20 share a choice that is written as 20.
// A choice out of range, such as -1, writes the default code.
TEST(PortDialogsMaps, SmallCodesBothWays) {
  struct Case {
    const char* what;
    // The pairs of functions are passed as data, so the same three loops check each map.
    std::function<int(uint16_t)> toIndex;
    std::function<uint16_t(int)> toCode;
    std::function<bool(uint16_t)> listed;
    std::vector<std::pair<uint16_t, int>> listedCodes;  // stored code -> choice
    std::vector<std::pair<int, uint16_t>> writtenCodes; // choice -> code written
    std::vector<std::pair<uint16_t, int>> unlisted;     // code -> the default choice
  };
  const Case cases[] = {
      {"data bits", DataBitsToIndex, IndexToDataBits, DataBitsListed,
       {{5, 0}, {6, 1}, {7, 2}, {8, 3}}, {{0, 5}, {1, 6}, {2, 7}, {3, 8}, {-1, 8}, {4, 8}},
       {{9, 3}, {0, 3}, {4, 3}}},
      {"stop bits", StopBitsToIndex, IndexToStopBits, StopBitsListed,
       {{10, 0}, {1, 0}, {15, 1}, {20, 2}, {2, 2}}, {{0, 10}, {1, 15}, {2, 20}, {3, 10}},
       {{0, 0}, {11, 0}, {30, 0}}},
      {"parity", ParityToIndex, IndexToParity, ParityListed,
       {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {-1, 0}},
       {{4, 0}, {65535, 0}}},
      {"protocol", ProtocolToIndex, IndexToProtocol, ProtocolListed,
       {{1, 0}, {2, 1}, {0, 2}}, {{0, 1}, {1, 2}, {2, 0}, {3, 2}},
       {{3, 1}, {5, 1}}},
      {"termination", TerminationToIndex, IndexToTermination, TerminationListed,
       {{13, 0}, {10, 1}, {65533, 2}, {0, 3}, {65535, 4}}, {{0, 13}, {1, 10}, {2, 65533}, {3, 0}, {4, 65535}, {9, 65535}},
       {{7, 4}, {65534, 4}}},
      {"COM port", ComPortToIndex, IndexToComPort, ComPortListed,
       {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}},
       {{0, 1}, {1, 2}, {4, 5}, {7, 8}, {8, 1}, {-1, 1}},
       {{9, 0}, {0, 0}, {64, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [code, index] : c.listedCodes) {
      EXPECT_TRUE(c.listed(code)) << code;
      EXPECT_EQ(c.toIndex(code), index) << code;
    }
    for (const auto& [index, code] : c.writtenCodes) EXPECT_EQ(c.toCode(index), code) << "choice " << index;
    for (const auto& [code, index] : c.unlisted) {
      // An unlisted code still gets a valid default index, so the caller has to ask the "listed"
      // function to tell the two apart.
      EXPECT_FALSE(c.listed(code)) << code;
      EXPECT_EQ(c.toIndex(code), index) << code;
    }
  }
}

// The stored 0 means that no library is bound and shows the first card, just as 1 does, and so
// does an unknown 7. Going back, the choices 0 and 1 give the cards 1 and 2, so the dialog can't
// store 0 by itself.
TEST(PortDialogsMaps, ControllerCard) {
  EXPECT_EQ(GpibCardToIndex(0), 0);
  EXPECT_EQ(GpibCardToIndex(1), 0);
  EXPECT_EQ(GpibCardToIndex(2), 1);
  EXPECT_EQ(GpibCardToIndex(7), 0);
  EXPECT_EQ(IndexToGpibCard(0), 1);
  EXPECT_EQ(IndexToGpibCard(1), 2);
}

// With GPIB off, the serial controls and the SICL name are usable whichever card is chosen. With
// GPIB on, the first card brings the address, the search and the board index, and the second one
// the address and the SICL name. During a search the activate box, the address and the search
// button are locked as well, so that nothing changes under the running search.
TEST(PortDialogsMaps, EnableRulesOfTheRemotePort) {
  struct Case {
    bool active;
    int card;
    bool searching;
    RemotePortEnables want;  // com, configure, activate, cards, primary, search, board, sicl
  };
  const Case cases[] = {
      {false, 0, false, {true, true, true, false, false, false, false, true}},
      {false, 1, false, {true, true, true, false, false, false, false, true}},
      {true, 0, false, {false, false, true, true, true, true, true, false}},
      {true, 1, false, {false, false, true, true, true, false, false, true}},
      {true, 0, true, {false, false, false, true, false, false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "active " << c.active << " card " << c.card << " searching " << c.searching);
    // The wanted values are filled in by position, so their order must follow the members of
    // RemotePortEnables.
    const RemotePortEnables e = RemotePortEnableRules(c.active, c.card, c.searching);
    EXPECT_EQ(e.comPorts, c.want.comPorts);
    EXPECT_EQ(e.configureSerial, c.want.configureSerial);
    EXPECT_EQ(e.activate, c.want.activate);
    EXPECT_EQ(e.cards, c.want.cards);
    EXPECT_EQ(e.primaryAddress, c.want.primaryAddress);
    EXPECT_EQ(e.search, c.want.search);
    EXPECT_EQ(e.boardIndex, c.want.boardIndex);
    EXPECT_EQ(e.siclName, c.want.siclName);
  }
}

// ---------------------------------------------------------------------------------------------
// A GPIB bus in memory, reached through the application's entry-point table

// A one-shot event the test and the worker wait on.
class Event {
public:
  // The flag stays set, so a Set() that comes before the Wait() is not lost, and an event once set
  // lets later waits pass at once.
  void Set() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested again after each wake-up, since a condition variable may wake
    // without a notification.
    cv_.wait(lock, [this] { return set_; });
  }

private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool set_ = false;
};

// What the bus holds and what was asked of it. The search worker and the test both use it from
// their own threads, so the fake driver functions take the mutex before they touch it. A test
// fills in the listeners and the failures first, runs a search and then reads the recorded calls.
struct FakeBus {
  std::mutex mutex;
  int ownAddress = 0;
  std::vector<uint16_t> listeners;
  std::map<int, std::string> identities;  // primary address -> answer to "*IDN?"
  int32_t reportedCount = -1;             // count FindLstn reports (-1: the real one)
  // Each flag makes one driver call report an error, so a test can break the conversation at a
  // chosen step.
  bool failIfc = false, failFind = false, failWrite = false, failRead = false;
  // Makes FindLstn signal findEntered and then wait for findReleased. A test can so hold the
  // worker inside a driver call for as long as it needs.
  bool blockFind = false;
  Event findEntered, findReleased;
  std::vector<std::string> calls;
  // Filled by ibdev and emptied by ibonl. Anything left after a search is a device that was not
  // taken offline.
  std::map<int, int> openDevices;  // descriptor -> primary address
  std::vector<int> devTimeouts;
  int nextDescriptor = 16;
  // The three values behind ibsta, ibcntl and ThreadIbcntl. The last one holds the length of the
  // latest read.
  int status = 0;
  int32_t count = 0;
  int32_t lastRead = 0;

  // Does not lock by itself: the caller already holds the mutex, which can't be locked twice by
  // one thread.
  void Log(std::string call) { calls.push_back(std::move(call)); }
  // Counts the calls that begin with the prefix, so "ibdev" counts any device and "ibdev 7 96"
  // just one address. It takes the mutex itself and must not be called while that is held.
  int Calls(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }
};

// The driver's entry points are plain functions without a context argument, so they find the bus
// through this pointer. The fixtures set it before a test and clear it afterwards.
FakeBus* g_bus = nullptr;

// Stores the status for a later ibsta call and returns the same value, as the driver's functions
// do. The caller must hold the mutex.
int Status(bool error) { return g_bus->status = error ? GpibErr : 0x100; }

int FakeSendIFC(int board, const char*) {
  std::lock_guard<std::mutex> lock(g_bus->mutex);
  g_bus->Log("SendIFC " + std::to_string(board));
  return Status(g_bus->failIfc);
}
int FakeIbsta() {
  std::lock_guard<std::mutex> lock(g_bus->mutex);
  return g_bus->status;
}
int32_t FakeIbcntl() {
  std::lock_guard<std::mutex> lock(g_bus->mutex);
  return g_bus->count;
}
int32_t FakeThreadIbcntl() {
  std::lock_guard<std::mutex> lock(g_bus->mutex);
  return g_bus->lastRead;
}
// Answers each option with the controller's own address, which the search needs in order to leave
// the controller out.
int FakeIbask(int, int option, int* value) {
  std::lock_guard<std::mutex> lock(g_bus->mutex);
  g_bus->Log("ibask " + std::to_string(option));
  *value = g_bus->ownAddress;
  return Status(false);
}
int FakeFindLstn(int board, const uint16_t* tryList, uint16_t* results, int capacity) {
  bool block = false;
  {
    // The lock ends with this block, before the wait below. If it were held while waiting, the
    // test could not read the calls and both threads would stand still.
    std::lock_guard<std::mutex> lock(g_bus->mutex);
    g_bus->Log("FindLstn " + std::to_string(board));
    block = g_bus->blockFind;
    // The try list holds 0-30 and its end marker.
    int n = 0;
    while (tryList[n] != 0xFFFF && n < 64) ++n;
    EXPECT_EQ(n, 31);
  }
  if (block) {
    // A driver call that takes its time: it returns only when the test lets it.
    g_bus->findEntered.Set();
    g_bus->findReleased.Wait();
  }
  std::lock_guard<std::mutex> lock(g_bus->mutex);
  // Never writes more entries than the caller's array can take.
  const int n = std::min<int>(capacity, static_cast<int>(g_bus->listeners.size()));
  std::copy_n(g_bus->listeners.begin(), n, results);
  // A test can make the driver report more listeners than were written, to see whether the search
  // trusts that number.
  g_bus->count = g_bus->reportedCount >= 0 ? g_bus->reportedCount : n;
  return Status(g_bus->failFind);
}
int FakeIbdev(int, int pad, int sad, int timeout, int, int, const char*) {
  std::lock_guard<std::mutex> lock(g_bus->mutex);
  // Both addresses are logged in decimal, so the secondary address 0x60 appears as 96.
  g_bus->Log("ibdev " + std::to_string(pad) + " " + std::to_string(sad));
  g_bus->devTimeouts.push_back(timeout);
  const int descriptor = g_bus->nextDescriptor++;
  g_bus->openDevices[descriptor] = pad;
  // ibdev returns a descriptor and not the status, so the status has to be stored separately.
  Status(false);
  return descriptor;
}
int FakeIbln(int, int pad, int, int16_t* listening) {
  std::lock_guard<std::mutex> lock(g_bus->mutex);
  g_bus->Log("ibln " + std::to_string(pad));
  *listening = 1;
  return Status(false);
}
int FakeIbonl(int descriptor, int value) {
  std::lock_guard<std::mutex> lock(g_bus->mutex);
  g_bus->Log("ibonl " + std::to_string(descriptor) + " " + std::to_string(value));
  // Any value takes the device out of the list, since the tests only ask whether it was released.
  g_bus->openDevices.erase(descriptor);
  return Status(false);
}
int FakeIbwrt(int descriptor, const void* data, int32_t count) {
  std::lock_guard<std::mutex> lock(g_bus->mutex);
  // The descriptor is looked up with count() first, because operator[] would add an entry for an
  // unknown one and the device would then seem to be open. An unknown descriptor is logged as -1.
  g_bus->Log("ibwrt " + std::to_string(g_bus->openDevices.count(descriptor) ? g_bus->openDevices[descriptor] : -1) +
             " " + std::string(static_cast<const char*>(data), static_cast<size_t>(count)));
  return Status(g_bus->failWrite);
}
int FakeIbrd(int descriptor, void* buffer, int32_t size) {
  std::lock_guard<std::mutex> lock(g_bus->mutex);
  const int pad = g_bus->openDevices.count(descriptor) ? g_bus->openDevices[descriptor] : -1;
  g_bus->Log("ibrd " + std::to_string(pad));
  // An address without an entry gives an empty answer.
  const std::string answer = g_bus->identities[pad];
  // What follows the answer in the buffer is whatever was there: here a text that
  // would name the tester if it were read past the count.
  std::string filled = answer + "Dorn60 left over";
  // Cut or padded to exactly the size asked for, so the copy below fills the buffer and does not
  // read past the string.
  filled.resize(static_cast<size_t>(size), 'x');
  std::memcpy(buffer, filled.data(), static_cast<size_t>(size));
  // The count covers the answer only, not the filling behind it.
  g_bus->lastRead = std::min<int32_t>(size, static_cast<int32_t>(answer.size()));
  return Status(g_bus->failRead);
}

// The table the application would otherwise get by loading a driver library. With these functions
// in place the search runs without hardware.
kav::GpibFunctions FakeTable() {
  kav::GpibFunctions g;
  g.SendIFC = FakeSendIFC;
  g.ibsta = FakeIbsta;
  g.ibcntl = FakeIbcntl;
  g.ThreadIbcntl = FakeThreadIbcntl;
  g.ibask = FakeIbask;
  g.FindLstn = FakeFindLstn;
  g.ibdev = FakeIbdev;
  g.ibln = FakeIbln;
  g.ibonl = FakeIbonl;
  g.ibwrt = FakeIbwrt;
  g.ibrd = FakeIbrd;
  return g;
}

// The primary address sits in the low byte and the secondary in the high one, so At(7, 0x60) is
// 0x6007.
uint16_t At(int pad, int sad) { return static_cast<uint16_t>(pad | (sad << 8)); }

// The user-interface thread's queue: calls posted by the worker wait here until the
// test, standing for the event loop, runs them.
class UiQueue {
public:
  // The function returned keeps a pointer to this queue, so the queue must outlive the worker that
  // posts to it. The search tests therefore declare the queue before the search, which is then
  // destroyed first and waits for its worker.
  TesterSearch::Post Poster() {
    return [this](std::function<void()> call) {
      std::lock_guard<std::mutex> lock(mutex_);
      calls_.push_back(std::move(call));
      cv_.notify_all();
    };
  }
  // Runs posted calls until `done` holds.
  void RunUntil(const std::function<bool()>& done) {
    // The condition is checked before each wait, so nothing blocks if it already holds. If it
    // never comes true and no more calls arrive, the test hangs here.
    while (!done()) {
      std::function<void()> call;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return !calls_.empty(); });
        call = std::move(calls_.front());
        calls_.pop_front();
      }
      // Runs after the lock is released, because the call may post another one or make the worker
      // do so.
      call();
    }
  }

private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> calls_;
};

// Calls the search directly or through TesterSearch, without a dialog. Each test gets a new bus,
// so no listeners, failures or set events carry over.
class PortDialogsSearch : public testing::Test {
protected:
  void SetUp() override { ResetBus(); }
  void TearDown() override { g_bus = nullptr; }
  void ResetBus() {
    bus_ = std::make_unique<FakeBus>();
    g_bus = bus_.get();
  }
  // Runs the whole search on the calling thread with a cancel flag that stays false, so the bus
  // conversation can be checked without a worker.
  SearchOutcome Search() {
    std::atomic<bool> cancel{false};
    return SearchTesterOnBus(FakeTable(), 0, cancel);
  }
  std::unique_ptr<FakeBus> bus_;
};

TEST_F(PortDialogsSearch, FindsTheTesterAmongTheListeners) {
  bus_->ownAddress = 0;
  // The order matters, since the search takes the listeners as they come. Address 3 answers with
  // another name, 7 names the tester with a blank ("Dorn 60"), and 8 would match too but comes
  // later. The listeners at 5 and 9 have the wrong secondary address.
  bus_->listeners = {At(0, 0), At(3, 0x60), At(5, 0), At(9, 0x61), At(7, 0x60), At(8, 0x60)};
  bus_->identities = {{3, "Lumx Instruments,SG-4,0,1.0"}, {7, "Wexel,Dorn 60,1234,2.1"}, {8, "Dorn60"}};
  const SearchOutcome outcome = Search();
  EXPECT_EQ(outcome.kind, SearchOutcome::Found);
  EXPECT_EQ(outcome.primaryAddress, 7);
  // Only listeners at secondary address 0x60 are asked, the controller itself not, and
  // the search ends at the first that names the tester.
  EXPECT_EQ(bus_->Calls("ibdev 3 96"), 2);
  EXPECT_EQ(bus_->Calls("ibdev 7 96"), 2);
  EXPECT_EQ(bus_->Calls("ibdev 0"), 0);
  EXPECT_EQ(bus_->Calls("ibdev 5"), 0);
  EXPECT_EQ(bus_->Calls("ibdev 9"), 0);
  EXPECT_EQ(bus_->Calls("ibdev 8"), 0);
  EXPECT_EQ(bus_->Calls("ibwrt 3 *IDN?"), 1);
  EXPECT_EQ(bus_->Calls("ibwrt 7 *IDN?"), 1);
  // Every device opened was taken offline again, with a short time-out.
  EXPECT_TRUE(bus_->openDevices.empty());
  for (const int timeout : bus_->devTimeouts) EXPECT_EQ(timeout, kSearchTimeoutSeconds);
}

TEST_F(PortDialogsSearch, OutcomesOfTheBusConversation) {
  struct Case {
    const char* what;
    // Changes the fresh bus before the search runs. An empty function leaves it without listeners.
    std::function<void(FakeBus&)> setup;
    SearchOutcome::Kind want;
  };
  const Case cases[] = {
      {"no tester among the listeners",
       [](FakeBus& b) {
         // The device answers properly but is not the tester, which is a normal end and not a
         // failure.
         b.listeners = {At(4, 0x60)};
         b.identities = {{4, "Other,Box"}};
       },
       SearchOutcome::NotFound},
      {"no listener at all", [](FakeBus&) {}, SearchOutcome::NotFound},
      {"interface clear fails", [](FakeBus& b) { b.failIfc = true; }, SearchOutcome::Failed},
      {"listener search fails", [](FakeBus& b) { b.failFind = true; }, SearchOutcome::Failed},
      {"identity request cannot be written",
       [](FakeBus& b) {
         b.listeners = {At(4, 0x60)};
         b.failWrite = true;
       },
       SearchOutcome::Failed},
      {"identity cannot be read",
       [](FakeBus& b) {
         b.listeners = {At(4, 0x60)};
         b.failRead = true;
       },
       SearchOutcome::Failed},
      // The answer carries no terminator: bytes after the count are not part of it.
      {"answer shorter than the buffer",
       [](FakeBus& b) {
         // The buffer begins with "DorDorn60 left over", but the count is 3. A search that reads
         // the buffer up to a terminator would find the tester here by mistake.
         b.listeners = {At(4, 0x60)};
         b.identities = {{4, "Dor"}};
       },
       SearchOutcome::NotFound},
      // A driver that reports more listeners than the list holds.
      {"count beyond the list",
       [](FakeBus& b) {
         b.listeners = {At(6, 0x60)};
         b.identities = {{6, "Dorn60 V1"}};
         // The search has to limit the reported 5000 to the size of its own list, or it would read
         // past the end. The one real listener must still be found.
         b.reportedCount = 5000;
       },
       SearchOutcome::Found},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without a new bus, a failure flag of one case would stay set for the next.
    ResetBus();
    c.setup(*bus_);
    EXPECT_EQ(Search().kind, c.want);
    // Holds for the failing cases too: a device opened before a failed write or read must still be
    // taken offline.
    EXPECT_TRUE(bus_->openDevices.empty()) << "a device was left open";
  }
}

// A default table has no entry points, as when no driver was loaded. The search must notice this
// and report a failure instead of calling through an empty pointer.
TEST_F(PortDialogsSearch, WithoutAGpibLibraryTheSearchFails) {
  std::atomic<bool> cancel{false};
  EXPECT_EQ(SearchTesterOnBus(kav::GpibFunctions{}, 0, cancel).kind, SearchOutcome::Failed);
}

TEST_F(PortDialogsSearch, TheWorkerDeliversOnTheUserInterfaceThread) {
  bus_->listeners = {At(12, 0x60)};
  bus_->identities = {{12, "Dorn60"}};
  UiQueue ui;
  TesterSearch search;
  std::thread::id deliveredOn;
  SearchOutcome got;
  // The callback writes to locals without a lock. That works because it runs on this thread,
  // inside RunUntil, and not on the worker.
  ASSERT_TRUE(search.Start(FakeTable(), 0, ui.Poster(), [&](const SearchOutcome& o) {
    deliveredOn = std::this_thread::get_id();
    got = o;
  }));
  EXPECT_TRUE(search.Active());
  // The search stays active until its result has been delivered, so `got` is filled when the loop
  // ends.
  ui.RunUntil([&] { return !search.Active(); });
  EXPECT_EQ(deliveredOn, std::this_thread::get_id());
  EXPECT_EQ(got.kind, SearchOutcome::Found);
  EXPECT_EQ(got.primaryAddress, 12);
}

TEST_F(PortDialogsSearch, CancelEndsTheSearchAtOnceWhileTheDriverBlocks) {
  bus_->blockFind = true;
  bus_->listeners = {At(7, 0x60)};
  bus_->identities = {{7, "Dorn60"}};
  UiQueue ui;
  TesterSearch search;
  bool delivered = false;
  ASSERT_TRUE(search.Start(FakeTable(), 0, ui.Poster(), [&](const SearchOutcome&) { delivered = true; }));
  // Start returned while the worker sits in the driver: this thread, the user-interface
  // thread, goes on.
  bus_->findEntered.Wait();
  EXPECT_TRUE(search.Active());
  EXPECT_TRUE(search.WorkerRunning());

  // A driver call can't be interrupted, so Cancel only marks the search and returns. The worker
  // notices when the driver comes back.
  search.Cancel();
  EXPECT_FALSE(search.Active()) << "the search ended for the window at once";
  EXPECT_TRUE(search.WorkerRunning()) << "the driver call is still going on";
  // A new search waits until the old worker has ended.
  EXPECT_FALSE(search.Start(FakeTable(), 0, ui.Poster(), [&](const SearchOutcome&) { delivered = true; }));

  // Lets the driver call return with a listener that would match. The worker must then see the
  // cancel and stop before it opens a device.
  bus_->findReleased.Set();
  bool idle = false;
  // WhenIdle reports through the queue once the worker has ended, so the user-interface thread
  // need not block for it.
  search.WhenIdle(ui.Poster(), [&] { idle = true; });
  ui.RunUntil([&] { return idle; });
  EXPECT_FALSE(search.WorkerRunning());
  EXPECT_FALSE(delivered) << "a cancelled search reports nothing";
  EXPECT_EQ(bus_->Calls("ibdev"), 0) << "no bus call after the cancel";
  EXPECT_EQ(bus_->Calls("ibwrt"), 0);

  // The next search runs normally.
  bus_->blockFind = false;
  SearchOutcome got;
  // Accepted again now that the old worker has ended. The same object can be used for further
  // searches.
  ASSERT_TRUE(search.Start(FakeTable(), 0, ui.Poster(), [&](const SearchOutcome& o) { got = o; }));
  ui.RunUntil([&] { return !search.Active(); });
  EXPECT_EQ(got.kind, SearchOutcome::Found);
  EXPECT_EQ(got.primaryAddress, 7);
}

TEST_F(PortDialogsSearch, DestroyingASearchWaitsForItsWorker) {
  bus_->blockFind = true;
  UiQueue ui;
  auto search = std::make_unique<TesterSearch>();
  ASSERT_TRUE(search->Start(FakeTable(), 0, ui.Poster(), [](const SearchOutcome&) { ADD_FAILURE() << "delivered"; }));
  bus_->findEntered.Wait();
  // The reset below blocks this thread until the worker ends, and the worker waits for the
  // release, so the release has to come from a second thread. The bus has no listeners, so no
  // device is opened whichever comes first, the release or the cancel.
  std::thread releaser([this] { bus_->findReleased.Set(); });
  search.reset();  // cancels and joins: the worker never touches a destroyed search
  releaser.join();
  EXPECT_EQ(bus_->Calls("ibdev"), 0);
}

// ---------------------------------------------------------------------------------------------
// The dialogs through the scripted dialog host

class PortDialogsCommand : public testing::Test {
protected:
  // Each test gets its own empty folder as program folder, so the settings start from their
  // defaults and nothing of an installed program is read or written.
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be an array that can be changed and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/kav_port_dialogs_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    kav::SetLanguage(kav::LangEnglish);
    kav::SetDialogHost(&host_);
    app_ = std::make_unique<CKavroApp>();
    app_->config->programDir = dir_;
    app_->libraryDir = dir_;  // no GPIB library there: a binding fails
    // Must come after programDir is set, because Kavro.ini is looked for there.
    app_->LoadSettings();
    ResetBus();
  }
  void ResetBus() {
    bus_ = std::make_unique<FakeBus>();
    g_bus = bus_.get();
  }
  void TearDown() override {
    g_bus = nullptr;
    // The host is a member of the fixture but is registered globally, so it is taken out before
    // the fixture goes away.
    kav::SetDialogHost(nullptr);
    // The application is destroyed before its folder is removed.
    app_.reset();
    fs::remove_all(dir_);
  }
  ConfigRecord& Config() { return *app_->config; }
  // Queues a script for the next dialog; it checks the dialog's id first.
  void Queue(int dialogId, std::function<int(DialogSession&)> script) {
    // The script runs later, when the dialog opens, so it keeps copies of the id and the function.
    // Dialogs take their scripts in the order queued, so one opened from inside another takes the
    // next script.
    host_.QueueDialog([dialogId, script](DialogSession& s) {
      EXPECT_EQ(s.Model().DialogId(), dialogId);
      return script(s);
    });
  }
  // The host logs dialogs and messages together, and this picks out the message texts.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& shown : host_.Log()) {
      if (shown.kind == "message") texts.push_back(shown.text);
    }
    return texts;
  }

  std::string dir_;
  kav::ScriptedDialogHost host_;
  std::unique_ptr<CKavroApp> app_;
  std::unique_ptr<FakeBus> bus_;
  SearchPresenter presenter_;
};

// A value the list can't show gives the selection -1, and OK then leaves the stored value alone.
// Stop bits 2 is a subtler case: it shows choice 2, and writing that back would turn it into 20.
// So a choice is written only if the operator changed it.
TEST_F(PortDialogsCommand, UnchangedRemoteDialogKeepsValuesTheListsCannotShow) {
  SerialPortConfig& s = Config().testerSerial;
  s.comPort = 9;
  s.baudRate = 14400;
  s.stopBits = 2;
  s.dataBits = 9;
  s.parity = 4;
  s.protocol = 5;
  Config().niBoardIndex = 7;
  Config().gpibActive = 0;
  Queue(IDD_REMOTE_PORT, [](DialogSession& d) {
    EXPECT_EQ(d.GetSelection(IDC_COM_PORT), -1) << "COM 9 is not in the list";
    EXPECT_EQ(d.GetSelection(IDC_BOARD_INDEX), -1);
    // Opens the serial dialog at once, inside this click, and that dialog runs the second script.
    d.Click(IDC_CONFIGURE_SERIAL);
    return kav::IDOK;
  });
  Queue(IDD_SERIAL_REMOTE, [](DialogSession& d) {
    EXPECT_EQ(d.GetSelection(IDC_BAUDRATE), -1);
    EXPECT_EQ(d.GetSelection(IDC_STOPBITS), 2) << "two stop bits, spelt 2";
    EXPECT_EQ(d.GetSelection(IDC_DATABITS), -1);
    EXPECT_EQ(d.GetSelection(IDC_PARITY), -1);
    EXPECT_EQ(d.GetSelection(IDC_PROTOCOL), -1);
    return kav::IDOK;
  });
  EXPECT_TRUE(RemotePortCommand(*app_, presenter_));
  EXPECT_EQ(s.comPort, 9);
  EXPECT_EQ(s.baudRate, 14400);
  EXPECT_EQ(s.stopBits, 2);
  EXPECT_EQ(s.dataBits, 9);
  EXPECT_EQ(s.parity, 4);
  EXPECT_EQ(s.protocol, 5);
  EXPECT_EQ(Config().niBoardIndex, 7);
  // Values that the lists can't show are kept without any message.
  EXPECT_TRUE(Messages().empty());
}

// COM 9 and stop bits 2 are replaced this time, because the operator picks something else. Choice
// 2 in the port list is COM 3, choice 10 is 115200 baud, and stop bit choice 1 is stored as 15.
TEST_F(PortDialogsCommand, ChosenValuesAreStoredAsTheRecordsCodes) {
  SerialPortConfig& s = Config().testerSerial;
  s.comPort = 9;
  s.stopBits = 2;
  Config().gpibActive = 1;
  Queue(IDD_REMOTE_PORT, [](DialogSession& d) {
    d.SetCheck(IDC_GPIB_ACTIVE, false);  // the serial controls become usable
    d.Select(IDC_COM_PORT, 2);
    d.SetText(IDC_TIMEOUT, "45");
    d.Click(IDC_CONFIGURE_SERIAL);
    return kav::IDOK;
  });
  Queue(IDD_SERIAL_REMOTE, [](DialogSession& d) {
    d.Select(IDC_BAUDRATE, 10);
    d.Select(IDC_STOPBITS, 1);
    d.Select(IDC_PARITY, 3);
    d.Select(IDC_PROTOCOL, 2);
    d.Select(IDC_DATABITS, 0);
    return kav::IDOK;
  });
  EXPECT_TRUE(RemotePortCommand(*app_, presenter_));
  EXPECT_EQ(s.comPort, 3);
  EXPECT_EQ(s.baudRate, 115200);
  EXPECT_EQ(s.stopBits, 15);
  EXPECT_EQ(s.parity, 3);
  EXPECT_EQ(s.protocol, 0);
  EXPECT_EQ(s.dataBits, 5);
  EXPECT_EQ(Config().gpibActive, 0);
  // The one time-out field fills both records, the serial one here and the GPIB one below, so the
  // value holds whichever link is used.
  EXPECT_EQ(s.timeoutSec, 45);
  EXPECT_EQ(Config().testerGpib.timeoutSec, 45) << "one time-out for both links";
}

TEST_F(PortDialogsCommand, SerialValuesReachTheRecordOnlyWithTheRemoteDialogsOk) {
  Config().gpibActive = 0;
  Config().testerSerial.baudRate = 9600;
  // Cancel in the sub-dialog keeps what it had; OK there and Cancel of dialog 133 stores nothing.
  Queue(IDD_REMOTE_PORT, [](DialogSession& d) {
    // Two clicks open the serial dialog twice. The first visit ends with Cancel and the second
    // with OK, so the second can check that the first left nothing behind.
    d.Click(IDC_CONFIGURE_SERIAL);
    d.Click(IDC_CONFIGURE_SERIAL);
    return kav::IDCANCEL;
  });
  Queue(IDD_SERIAL_REMOTE, [](DialogSession& d) {
    d.Select(IDC_BAUDRATE, 0);
    return kav::IDCANCEL;
  });
  Queue(IDD_SERIAL_REMOTE, [](DialogSession& d) {
    EXPECT_EQ(d.GetSelection(IDC_BAUDRATE), 6) << "the cancelled choice is gone";
    // Choice 8 is 38400 baud. The remote dialog holds it in its own working values and drops it
    // with its Cancel, so the record still has 9600.
    d.Select(IDC_BAUDRATE, 8);
    return kav::IDOK;
  });
  EXPECT_FALSE(RemotePortCommand(*app_, presenter_));
  EXPECT_EQ(Config().testerSerial.baudRate, 9600);
}

// A refused OK leaves the dialog open, names the range and puts the focus on the field at fault.
// The last valid values are 120 for the time-out and 31 for the address, so 121 and 32 lie just
// outside.
TEST_F(PortDialogsCommand, RemoteDialogRefusesValuesOutOfRange) {
  struct Case {
    int control;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {IDC_TIMEOUT, "0", "Please enter an integer between 1 and 120."},
      {IDC_TIMEOUT, "121", "Please enter an integer between 1 and 120."},
      {IDC_PRIMARY_ADDRESS, "32", "Please enter an integer between 0 and 31."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Messages from the previous round would otherwise pile up in the log.
    host_.ClearLog();
    Config().testerGpib.primaryAddress = 20;
    Config().testerGpib.timeoutSec = 60;
    Queue(IDD_REMOTE_PORT, [c](DialogSession& d) {
      d.SetText(c.control, c.text);
      EXPECT_FALSE(d.Ok());
      EXPECT_EQ(d.LastError(), c.message);
      EXPECT_EQ(d.Focus(), c.control);
      return kav::IDCANCEL;
    });
    EXPECT_FALSE(RemotePortCommand(*app_, presenter_));
    EXPECT_EQ(Config().testerGpib.primaryAddress, 20);
    EXPECT_EQ(Config().testerGpib.timeoutSec, 60);
  }
  // The SICL name field holds nine characters (it is editable with GPIB off).
  Config().gpibActive = 0;
  Queue(IDD_REMOTE_PORT, [](DialogSession& d) {
    // Exactly nine characters, so the longest name allowed must arrive whole.
    d.SetText(IDC_SICL_NAME, "gpib12345");
    return kav::IDOK;
  });
  EXPECT_TRUE(RemotePortCommand(*app_, presenter_));
  EXPECT_STREQ(Config().siclInterface, "gpib12345");
}

// Checks that the enabling rules are applied again after each change inside the open dialog, and
// not just when it opens. Turning GPIB off frees the serial controls and keeps the SICL name
// usable, whichever card is chosen.
TEST_F(PortDialogsCommand, EnablingFollowsActivateAndTheCard) {
  Config().gpibActive = 1;
  Config().gpibCard = 1;
  Queue(IDD_REMOTE_PORT, [](DialogSession& d) {
    EXPECT_TRUE(d.IsEnabled(IDC_SEARCH));
    EXPECT_TRUE(d.IsEnabled(IDC_BOARD_INDEX));
    EXPECT_FALSE(d.IsEnabled(IDC_SICL_NAME));
    EXPECT_FALSE(d.IsEnabled(IDC_COM_PORT));
    EXPECT_FALSE(d.IsEnabled(IDC_CONFIGURE_SERIAL));
    d.Select(IDC_GPIB_CARD, 1);
    EXPECT_FALSE(d.IsEnabled(IDC_SEARCH));
    EXPECT_FALSE(d.IsEnabled(IDC_BOARD_INDEX));
    EXPECT_TRUE(d.IsEnabled(IDC_SICL_NAME));
    d.SetCheck(IDC_GPIB_ACTIVE, false);
    EXPECT_FALSE(d.IsEnabled(IDC_SEARCH));
    EXPECT_FALSE(d.IsEnabled(IDC_PRIMARY_ADDRESS));
    EXPECT_FALSE(d.IsEnabled(IDC_GPIB_CARD));
    EXPECT_TRUE(d.IsEnabled(IDC_SICL_NAME));
    EXPECT_TRUE(d.IsEnabled(IDC_COM_PORT));
    EXPECT_TRUE(d.IsEnabled(IDC_CONFIGURE_SERIAL));
    return kav::IDCANCEL;
  });
  EXPECT_FALSE(RemotePortCommand(*app_, presenter_));
}

// Binding loads the driver library again, so an OK that leaves the card as it was must not do it.
TEST_F(PortDialogsCommand, ControllerChoiceBindsTheLibraryOnlyWhenChanged) {
  Config().gpibCard = 1;
  Queue(IDD_REMOTE_PORT, [](DialogSession&) { return kav::IDOK; });
  EXPECT_TRUE(RemotePortCommand(*app_, presenter_));
  EXPECT_EQ(Config().gpibCard, 1);
  EXPECT_TRUE(Messages().empty()) << "an unchanged choice binds nothing";

  // No alternative library beside the program: the binding fails with its message.
  Queue(IDD_REMOTE_PORT, [](DialogSession& d) {
    // Choice 1 means card 2. Its library is looked for in the empty test folder, so the binding
    // fails.
    d.Select(IDC_GPIB_CARD, 1);
    return kav::IDOK;
  });
  EXPECT_TRUE(RemotePortCommand(*app_, presenter_));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Unable to load GPIB driver.\nThe GPIB functionality is not available.\nPlease check your system !");
  // After a failed binding no card is stored and GPIB is switched off, so the program does not go
  // on with functions that were never loaded.
  EXPECT_EQ(Config().gpibCard, 0);
  EXPECT_EQ(Config().gpibActive, 0);

  // Nothing bound now: OK on either card the dialog shows tries again (the operator may have
  // mended the driver), and says so when it still fails.
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    // Cleared so that the one message counted below belongs to this attempt.
    host_.ClearLog();
    Queue(IDD_REMOTE_PORT, [index](DialogSession& d) {
      d.Select(IDC_GPIB_CARD, index);
      return kav::IDOK;
    });
    EXPECT_TRUE(RemotePortCommand(*app_, presenter_));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Unable to load GPIB driver.\nThe GPIB functionality is not available.\nPlease check your system !");
    EXPECT_EQ(Config().gpibCard, 0);
  }
  // Builds the values of a dialog that was opened with card 2. CardToBind compares them with the
  // card bound at present, its first argument: the same card needs nothing, while 0 (none bound)
  // or 1 asks for card 2.
  const RemotePortValues bound = [&] {
    Config().gpibCard = 2;
    return LoadRemotePort(Config());
  }();
  EXPECT_EQ(CardToBind(2, bound), std::nullopt);
  EXPECT_EQ(CardToBind(0, bound), 2);
  EXPECT_EQ(CardToBind(1, bound), 2);
}

TEST_F(PortDialogsCommand, PasswordDeclinedOpensNoDialog) {
  std::string form;
  // The record holds the hashed form and not the password itself.
  ASSERT_TRUE(kav::app::HashPassword("SECRET", form));
  kav::CopyText(Config().password, sizeof Config().password, form.c_str());
  Config().passwordActive = 1;
  // Once the password has been entered the prompt would no longer appear, so the flag is cleared.
  app_->passwordEntered = false;
  // The prompt is cancelled (no script queued).
  EXPECT_FALSE(RemotePortCommand(*app_, presenter_));
  EXPECT_FALSE(AuxSerialPortCommand(*app_));
  EXPECT_FALSE(AuxGpibPortCommand(*app_, 1));
  // The prompt itself is logged as a dialog, so the test looks at the titles instead of expecting
  // an empty log.
  for (const auto& shown : host_.Log()) {
    if (shown.kind == "dialog") {
      EXPECT_EQ(shown.text, "Enter Password") << "only the password prompt opened";
    }
  }
}

TEST_F(PortDialogsCommand, SearchFillsThePrimaryAddress) {
  Config().gpibActive = 1;
  Config().gpibCard = 1;
  Config().testerGpib.primaryAddress = 20;
  // Takes the place of the loaded driver. The card stays as it was, so OK does not bind again and
  // the fake table stays in use.
  app_->gpib = FakeTable();
  bus_->listeners = {At(14, 0x60)};
  bus_->identities = {{14, "Wexel Dorn60"}};
  Queue(IDD_REMOTE_PORT, [](DialogSession& d) {
    // The default presenter returns only when the search is over, so the field can be read
    // directly after the click.
    d.Click(IDC_SEARCH);
    EXPECT_EQ(d.GetText(IDC_PRIMARY_ADDRESS), "14");
    EXPECT_TRUE(d.IsEnabled(IDC_SEARCH)) << "the search has ended";
    return kav::IDOK;
  });
  EXPECT_TRUE(RemotePortCommand(*app_, presenter_));
  EXPECT_EQ(Config().testerGpib.primaryAddress, 14);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(PortDialogsCommand, SearchMessages) {
  struct Case {
    const char* what;
    int card;
    std::function<void(FakeBus&)> setup;
    std::string message;
    // Tells whether the search was allowed to reach the bus at all.
    bool busAsked;
  };
  const Case cases[] = {
      {"tester not on the bus", 1, [](FakeBus& b) { b.listeners = {At(2, 0x60)}; },
       "Expected IEEE 488 device not connected !", true},
      {"bus error", 1, [](FakeBus& b) { b.failFind = true; }, "Error while initializing the IEEE488 interface !", true},
      {"opened with the SICL card", 2, [](FakeBus&) {},
       "The system configuration has to be changed !\nPlease close the \"Configure Remote Port\" dialog and call it again.",
       false},
  };
  // The third case opens the dialog with card 2 bound. Switching to the first card enables the
  // search button, but the library loaded is still the other one. The click must therefore explain
  // what to do and leave the bus alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.ClearLog();
    ResetBus();
    c.setup(*bus_);
    app_->gpib = FakeTable();
    Config().gpibActive = 1;
    Config().gpibCard = c.card;
    Config().testerGpib.primaryAddress = 20;
    Queue(IDD_REMOTE_PORT, [](DialogSession& d) {
      // Opened with SICL, the operator switches to NI to reach the button.
      d.Select(IDC_GPIB_CARD, 0);
      d.Click(IDC_SEARCH);
      // A search without a result must not touch the address the operator had.
      EXPECT_EQ(d.GetText(IDC_PRIMARY_ADDRESS), "20");
      return kav::IDCANCEL;
    });
    EXPECT_FALSE(RemotePortCommand(*app_, presenter_));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], c.message);
    EXPECT_EQ(host_.Log().front().caption, "Warning");
    EXPECT_EQ(host_.Log().front().type, static_cast<unsigned>(kav::MB_OK | kav::MB_ICONEXCLAMATION));
    // The interface clear is the search's first call on the bus, so its presence shows whether the
    // bus was used.
    EXPECT_EQ(bus_->Calls("SendIFC") > 0, c.busAsked);
  }
}

// A presenter like the window's: it returns when the operator cancels, while the
// worker is still in the driver, and releases the driver only when asked to wait.
class CancellingPresenter : public SearchPresenter {
public:
  CancellingPresenter(FakeBus& bus, ConfigRecord& config) : bus_(bus), config_(config) {}
  // Waits until the worker is inside the driver, then cancels and returns while it is still there.
  // The dialog so goes on with a live worker, which is the state WaitIdle has to deal with.
  SearchOutcome Run(TesterSearch& search, const kav::GpibFunctions& gpib, int board) override {
    EXPECT_TRUE(search.Start(gpib, board, ui_.Poster(), [](const SearchOutcome&) { ADD_FAILURE() << "delivered"; }));
    bus_.findEntered.Wait();
    search.Cancel();
    return {SearchOutcome::Cancelled, -1};
  }
  void WaitIdle(TesterSearch& search) override {
    // The library is not bound again while the worker may still call into it.
    EXPECT_EQ(config_.gpibCard, 1);
    EXPECT_TRUE(search.WorkerRunning());
    waited = true;
    // The driver is released only now. A command that bound the library without waiting would do
    // so while the worker was still inside the old one.
    bus_.findReleased.Set();
    bool idle = false;
    search.WhenIdle(ui_.Poster(), [&] { idle = true; });
    ui_.RunUntil([&] { return idle; });
  }
  bool waited = false;

private:
  FakeBus& bus_;
  ConfigRecord& config_;
  UiQueue ui_;
};

// Covers the whole path: the search is cancelled, the dialog stays usable, and OK with another
// card wants to load another library. The command must first wait for the old worker through the
// presenter and only then bind.
TEST_F(PortDialogsCommand, CancelledSearchLeavesTheDialogAsItWasAndEndsBeforeTheBinding) {
  Config().gpibActive = 1;
  Config().gpibCard = 1;
  Config().testerGpib.primaryAddress = 20;
  app_->gpib = FakeTable();
  bus_->blockFind = true;
  bus_->listeners = {At(14, 0x60)};
  bus_->identities = {{14, "Dorn60"}};
  CancellingPresenter presenter(*bus_, Config());
  Queue(IDD_REMOTE_PORT, [](DialogSession& d) {
    d.Click(IDC_SEARCH);
    EXPECT_EQ(d.GetText(IDC_PRIMARY_ADDRESS), "20");
    EXPECT_TRUE(d.IsEnabled(IDC_SEARCH));
    // A changed card makes OK bind a library, which is what forces the wait.
    d.Select(IDC_GPIB_CARD, 1);
    return kav::IDOK;
  });
  EXPECT_TRUE(RemotePortCommand(*app_, presenter));
  EXPECT_TRUE(presenter.waited);
  EXPECT_EQ(Config().testerGpib.primaryAddress, 20);
  // The worker returned from the listener search after the cancel and must not have opened the
  // matching device.
  EXPECT_EQ(bus_->Calls("ibdev"), 0);
  ASSERT_EQ(Messages().size(), 1u) << "only the failed binding of the other library";
}

// Checks the auxiliary dialog in two passes, first left untouched and then changed. Its COM port
// is a number field and not a list, so 12 is shown as it is, while 14400 baud and termination 7
// leave their lists without a selection.
TEST_F(PortDialogsCommand, AuxiliarySerialPort) {
  SerialPortConfig& a = Config().auxSerial;
  a.baudRate = 14400;
  a.termination = 7;
  a.stopBits = 20;
  a.comPort = 12;
  // Unchanged: the values the lists cannot show stay.
  Queue(IDD_SERIAL_AUX, [](DialogSession& d) {
    EXPECT_EQ(d.GetSelection(IDC_BAUDRATE), -1);
    EXPECT_EQ(d.GetSelection(IDC_TERMINATION), -1);
    EXPECT_EQ(d.GetSelection(IDC_STOPBITS), 2);
    EXPECT_EQ(d.GetText(IDC_AUX_COM_PORT), "12");
    return kav::IDOK;
  });
  EXPECT_TRUE(AuxSerialPortCommand(*app_));
  EXPECT_EQ(a.baudRate, 14400);
  EXPECT_EQ(a.termination, 7);
  EXPECT_EQ(a.stopBits, 20);

  // Changed: each choice written as its code; numbers refused out of range, not cut.
  Queue(IDD_SERIAL_AUX, [](DialogSession& d) {
    d.SetText(IDC_DEVICE_NAME, "AT port");
    d.SetCheck(IDC_ENABLE_PORT, true);
    d.Select(IDC_BAUDRATE, 7);
    // Choice 2 is stored as 65533.
    d.Select(IDC_TERMINATION, 2);
    d.SetText(IDC_AUX_COM_PORT, "65");
    // A refused OK keeps the dialog open, so the same script can correct the field and go on to
    // the next check.
    EXPECT_FALSE(d.Ok());
    EXPECT_EQ(d.LastError(), "Please enter an integer between 1 and 64.");
    d.SetText(IDC_AUX_COM_PORT, "64");
    // The time-outs the settings reader takes: 0 s would be read as 1 s at the next start.
    for (const char* refused : {"65536", "0"}) {
      d.SetText(IDC_TIMEOUT, refused);
      EXPECT_FALSE(d.Ok());
      EXPECT_EQ(d.LastError(), "Please enter an integer between 1 and 65535.");
    }
    d.SetText(IDC_TIMEOUT, "300");
    return kav::IDOK;
  });
  EXPECT_TRUE(AuxSerialPortCommand(*app_));
  EXPECT_STREQ(a.deviceName, "AT port");
  EXPECT_EQ(a.enabled, 1);
  EXPECT_EQ(a.baudRate, 19200);
  EXPECT_EQ(a.termination, 65533);
  EXPECT_EQ(a.comPort, 64);
  EXPECT_EQ(a.timeoutSec, 300);
}

// The ports are numbered from 1 and the array from 0, so port 7 is auxGpib[6]. The fields are
// stored in 16 bits, and the range check has to come before that: 70000 - 65536 = 4464 would
// otherwise be stored without a word.
TEST_F(PortDialogsCommand, AuxiliaryGpibPortIsCaptionedAndRangeChecked) {
  Queue(IDD_AUX_GPIB, [](DialogSession& d) {
    EXPECT_EQ(d.Model().Caption(), "Auxiliary GPIB Port 7");
    d.SetText(IDC_DEVICE_NAME, "Lumx");
    d.SetCheck(IDC_ENABLE_PORT, true);
    d.SetText(IDC_AUX_PRIMARY, "70000");
    EXPECT_FALSE(d.Ok()) << "70000 would be stored as 4464";
    EXPECT_EQ(d.LastError(), "Please enter an integer between 0 and 65535.");
    d.SetText(IDC_AUX_PRIMARY, "5");
    d.SetText(IDC_AUX_SECONDARY, "96");
    d.SetText(IDC_AUX_EOT, "1");
    d.SetText(IDC_AUX_EOS, "10");
    d.SetText(IDC_TIMEOUT, "0");
    EXPECT_FALSE(d.Ok());
    EXPECT_EQ(d.LastError(), "Please enter an integer between 1 and 65535.");
    d.SetText(IDC_TIMEOUT, "65535");
    return kav::IDOK;
  });
  EXPECT_TRUE(AuxGpibPortCommand(*app_, 7));
  // A reference into the record, so it also shows whether the cancelled dialog further down
  // changed anything.
  const GpibDeviceConfig& p = Config().auxGpib[6];
  EXPECT_STREQ(p.deviceName, "Lumx");
  EXPECT_EQ(p.enabled, 1);
  EXPECT_EQ(p.primaryAddress, 5);
  EXPECT_EQ(p.secondaryAddress, 96);
  EXPECT_EQ(p.eotMode, 1);
  EXPECT_EQ(p.eosChar, 10);
  EXPECT_EQ(p.timeoutSec, 65535);
  EXPECT_STREQ(Config().auxGpib[5].deviceName, "") << "only port 7 changed";

  // Cancel stores nothing; a port outside 1-10 opens nothing.
  Queue(IDD_AUX_GPIB, [](DialogSession& d) {
    d.SetText(IDC_DEVICE_NAME, "Other");
    return kav::IDCANCEL;
  });
  EXPECT_FALSE(AuxGpibPortCommand(*app_, 7));
  EXPECT_STREQ(p.deviceName, "Lumx");
  // 11 and 0 lie just outside the ports 1 to 10. No script is queued for them, and they must be
  // refused before the array is indexed.
  EXPECT_FALSE(AuxGpibPortCommand(*app_, 11));
  EXPECT_FALSE(AuxGpibPortCommand(*app_, 0));
}

// ---------------------------------------------------------------------------------------------
// "Device Path": the device file a serial port opens instead of the COM number's

// Both serial dialogs over a path typed into their field: OK takes it or refuses it with the
// focus on the field, and only an accepted path reaches the record.
TEST_F(PortDialogsCommand, DevicePathIsJudgedAtOkInBothSerialDialogs) {
  // Sets up a file that exists, a link to it, and a link whose target is missing, like the link of
  // an adapter that has been pulled out. The check follows links, so the last one counts as absent
  // although the link itself is there.
  const std::string present = dir_ + "/ttyPresent";
  std::ofstream(present) << "";
  fs::create_symlink(present, dir_ + "/by-id-present");
  fs::create_symlink(dir_ + "/unplugged", dir_ + "/by-id-unplugged");
  const struct {
    const char* name;
    std::string typed;
    bool accepted;
    std::string stored;
  } cases[] = {
      {"empty: the COM number's device", "", true, ""},
      {"blanks only count as empty", "   ", true, ""},
      {"a device node", "/dev/null", true, "/dev/null"},
      {"blanks around the path are dropped", "  /dev/null\t", true, "/dev/null"},
      {"a file standing in for the device", present, true, present},
      {"a link to a device that is there", dir_ + "/by-id-present", true, dir_ + "/by-id-present"},
      {"a link to an adapter that is unplugged", dir_ + "/by-id-unplugged", false, ""},
      {"an adapter that is not plugged in", "/dev/ttyUSB_kavro_absent", false, ""},
      {"a name in the working folder that is not there", "ttyKavroAbsent", false, ""},
      {"a folder's file where the folder is missing", dir_ + "/missing/ttyUSB0", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool auxiliary : {false, true}) {
      SCOPED_TRACE(auxiliary ? "auxiliary port" : "remote port");
      host_.ClearLog();
      // With GPIB on, the remote dialog would disable the path field and not judge it.
      Config().gpibActive = 0;
      // The stored path differs from each typed one. A path left as it was would not be judged, so
      // the case would prove nothing.
      Config().testerSerialDevice = "/dev/ttyS-before";
      Config().auxSerialDevice = "/dev/ttyS-before";
      Queue(auxiliary ? IDD_SERIAL_AUX : IDD_REMOTE_PORT, [&c](DialogSession& d) {
        EXPECT_EQ(d.GetText(IDC_DEVICE_PATH), "/dev/ttyS-before");
        EXPECT_TRUE(d.IsEnabled(IDC_DEVICE_PATH));
        d.SetText(IDC_DEVICE_PATH, c.typed);
        EXPECT_EQ(d.Ok(), c.accepted);
        if (c.accepted) return kav::IDOK;
        EXPECT_EQ(d.Focus(), IDC_DEVICE_PATH);
        // The message names the path as it would be stored, without the blanks around it, so the
        // expected text goes through DevicePathOf as well.
        EXPECT_NE(d.LastError().find(DevicePathOf(c.typed.c_str(), c.typed.size())), std::string::npos) << d.LastError();
        EXPECT_FALSE(d.Ended()) << "the dialog stays open for a correction";
        return kav::IDCANCEL;
      });
      const bool stored = auxiliary ? AuxSerialPortCommand(*app_) : RemotePortCommand(*app_, presenter_);
      EXPECT_EQ(stored, c.accepted);
      const std::string& now = auxiliary ? Config().auxSerialDevice : Config().testerSerialDevice;
      // After a refusal the record keeps the path it had before.
      EXPECT_EQ(now, c.accepted ? c.stored : "/dev/ttyS-before");
      EXPECT_EQ(Messages().size(), c.accepted ? 0u : 1u) << "a refusal is shown once";
    }
  }
}

TEST_F(PortDialogsCommand, DevicePathRefusalSpeaksTheOperatorsLanguage) {
  // The expected texts hold single bytes for the German letters. The literal is split after \xDF
  // because the "e" that follows is a hex digit and would be read as part of the escape.
  const struct {
    int language;
    std::string message;
  } cases[] = {
      {kav::LangEnglish,
       "The device \"/dev/ttyUSB_kavro_absent\" does not exist.\nConnect the device, correct the path, or leave it "
       "empty to use the COM port."},
      {kav::LangGerman,
       "Das Ger\xE4t \"/dev/ttyUSB_kavro_absent\" gibt es nicht.\nSchlie\xDF" "en Sie das Ger\xE4t an, berichtigen Sie "
       "den Pfad oder lassen Sie ihn leer, dann gilt die COM-Schnittstelle."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // The language is global, so it is set back to English after the loop for the tests that
    // follow.
    kav::SetLanguage(c.language);
    host_.ClearLog();
    Queue(IDD_SERIAL_AUX, [](DialogSession& d) {
      d.SetText(IDC_DEVICE_PATH, "/dev/ttyUSB_kavro_absent");
      EXPECT_FALSE(d.Ok());
      return kav::IDCANCEL;
    });
    EXPECT_FALSE(AuxSerialPortCommand(*app_));
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
  }
  kav::SetLanguage(kav::LangEnglish);
}

// A path the run does not use is not judged, and a path left as it opened is never cut.
TEST_F(PortDialogsCommand, DevicePathOutOfUseOrUntouchedIsKept) {
  // The tester on GPIB: the field is greyed and an unplugged adapter's path stays stored.
  Config().gpibActive = 1;
  // The adapter is absent, so this path would be refused if it were typed in now.
  Config().testerSerialDevice = "/dev/ttyUSB_kavro_absent";
  Queue(IDD_REMOTE_PORT, [](DialogSession& d) {
    EXPECT_FALSE(d.IsEnabled(IDC_DEVICE_PATH));
    d.SetText(IDC_TIMEOUT, "30");
    return kav::IDOK;
  });
  EXPECT_TRUE(RemotePortCommand(*app_, presenter_));
  EXPECT_EQ(Config().testerSerialDevice, "/dev/ttyUSB_kavro_absent");
  EXPECT_EQ(Config().testerGpib.timeoutSec, 30);
  // With the path in use, a stored path whose adapter is unplugged now is not judged again
  // while it stays as it was (the run says so when it opens the port): the other settings can
  // be changed. Typed anew, it is judged.
  Queue(IDD_REMOTE_PORT, [](DialogSession& d) {
    // Brings the path back into use without changing it. OK must pass, or an unplugged adapter
    // would block a change to the time-out.
    d.SetCheck(IDC_GPIB_ACTIVE, false);
    EXPECT_TRUE(d.IsEnabled(IDC_DEVICE_PATH));
    d.SetText(IDC_TIMEOUT, "31");
    EXPECT_TRUE(d.Ok());
    return kav::IDOK;
  });
  EXPECT_TRUE(RemotePortCommand(*app_, presenter_));
  EXPECT_EQ(Config().testerSerialDevice, "/dev/ttyUSB_kavro_absent");
  EXPECT_EQ(Config().testerGpib.timeoutSec, 31);
  EXPECT_EQ(Config().gpibActive, 0);
  Queue(IDD_REMOTE_PORT, [](DialogSession& d) {
    // A path that differs from the stored one is judged, even though the stored one is missing
    // just the same. Emptying the field is the way out, and it means the COM port's own device.
    d.SetText(IDC_DEVICE_PATH, "/dev/ttyUSB_kavro_absent2");
    EXPECT_FALSE(d.Ok());
    EXPECT_EQ(d.Focus(), IDC_DEVICE_PATH);
    d.SetText(IDC_DEVICE_PATH, "");
    return kav::IDOK;
  });
  EXPECT_TRUE(RemotePortCommand(*app_, presenter_));
  EXPECT_EQ(Config().testerSerialDevice, "");
  Config().auxSerialDevice = "/dev/ttyUSB_kavro_absent";
  host_.ClearLog();
  // The auxiliary path is kept in the same way, whether its port is enabled or not.
  for (const bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    Queue(IDD_SERIAL_AUX, [enabled](DialogSession& d) {
      d.SetCheck(IDC_ENABLE_PORT, enabled);
      d.SetText(IDC_TIMEOUT, "9");
      EXPECT_TRUE(d.Ok());
      return kav::IDOK;
    });
    EXPECT_TRUE(AuxSerialPortCommand(*app_));
    EXPECT_EQ(Config().auxSerialDevice, "/dev/ttyUSB_kavro_absent");
    EXPECT_EQ(Config().auxSerial.timeoutSec, 9);
  }
  EXPECT_TRUE(Messages().empty());

  // Kavro.ini may hold a path longer than the field: OK without touching it keeps it whole.
  std::string longPath = "/dev";
  while (longPath.size() <= kDevicePathSize) longPath += "/.";  // there, whole and cut
  // Each "/." leaves the path pointing at /dev, so it exists at any length and a cut path would
  // pass the check unnoticed. Only the comparison of the stored text shows whether it was
  // shortened to the size of the field.
  Config().auxSerialDevice = longPath;
  Queue(IDD_SERIAL_AUX, [](DialogSession& d) {
    d.SetText(IDC_TIMEOUT, "7");
    return kav::IDOK;
  });
  EXPECT_TRUE(AuxSerialPortCommand(*app_));
  EXPECT_EQ(Config().auxSerialDevice, longPath);
}

// The dialog's path is the one Kavro.ini keeps: written at exit, read at the next start.
TEST_F(PortDialogsCommand, DevicePathReachesKavroIni) {
  Config().gpibActive = 0;
  Queue(IDD_REMOTE_PORT, [](DialogSession& d) {
    d.SetText(IDC_DEVICE_PATH, "/dev/null");
    return kav::IDOK;
  });
  ASSERT_TRUE(RemotePortCommand(*app_, presenter_));
  // Writes Kavro.ini into the test folder. The dialog changes the record in memory only.
  ASSERT_TRUE(app_->SaveSettings());
  const std::string ini = dir_ + "/Kavro.ini";
  char value[64] = {};
  // The default "-" tells a missing key from one that is there but empty.
  kav::GetPrivateProfileString("Remote", "Device Path", "-", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "/dev/null");
  kav::GetPrivateProfileString("Auxilary RS232 Port", "Device Path", "-", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "-") << "no key where no path is set";
  // Emptied first, so that the value found after loading can only come from the file.
  app_->config->testerSerialDevice.clear();
  app_->LoadSettings();
  EXPECT_EQ(app_->config->testerSerialDevice, "/dev/null");
}

}  // namespace
