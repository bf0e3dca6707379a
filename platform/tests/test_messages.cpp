// Tests of the main-window message port and the headless port.
#include "kav/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using kav::HeadlessMessagePort;

// A one-shot event for handing over between threads.
class Event {
public:
  // Sets the flag under the mutex, so a waiter either finds it already set or is asleep in the
  // wait and gets the notification. The flag is not cleared again, so a Set() that comes before
  // Wait() is not lost.
  void Set() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers both a spurious wake-up and a Set() that has already happened; in the
    // second case the wait returns at once.
    cv_.wait(lock, [this] { return set_; });
  }

private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool set_ = false;
};

TEST(MainWindowPort, WithoutAPortSendAnswersZeroAndPostIsDropped) {
  // The main-window port is process-wide, so it is cleared first to make the result independent of
  // what ran before.
  kav::SetMainWindowPort(nullptr);
  EXPECT_EQ(kav::SendToMainWindow(kav::UM_GET_ATTENUATION_MODE, 1, 2), 0);
  kav::PostToMainWindow(kav::UM_REDRAW_REPORT);

  HeadlessMessagePort port;
  port.SetHandler(kav::UM_GET_ATTENUATION_MODE, [](kav::WPARAM w, kav::LPARAM l) { return kav::LRESULT(w + l); });
  kav::SetMainWindowPort(&port);
  EXPECT_EQ(kav::GetMainWindowPort(), &port);
  EXPECT_EQ(kav::SendToMainWindow(kav::UM_GET_ATTENUATION_MODE, 3, 4), 7);
  kav::PostToMainWindow(kav::UM_REDRAW_REPORT, 5);
  // The port is a local object, so it has to be uninstalled before the test ends; otherwise the
  // global pointer would outlive it.
  kav::SetMainWindowPort(nullptr);

  // Two records show that the calls made while no port was set left no trace. The post is logged
  // although ProcessPosted() has not run, so logging does not wait for delivery.
  const auto log = port.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].message, kav::UM_GET_ATTENUATION_MODE);
  EXPECT_FALSE(log[0].posted);
  EXPECT_EQ(log[1].message, kav::UM_REDRAW_REPORT);
  EXPECT_EQ(log[1].wParam, 5u);
  EXPECT_TRUE(log[1].posted);
}

TEST(HeadlessMessagePort, SendRunsTheHandlerAndLogsEveryMessage) {
  HeadlessMessagePort port;
  // The message carries the address of a string in lParam and the handler writes through it. That
  // works with Send() because the handler has finished before Send() returns, while the caller's
  // string is still alive.
  port.SetHandler(kav::UM_GET_PROGRAM_DIR, [](kav::WPARAM, kav::LPARAM l) {
    *reinterpret_cast<std::string*>(l) = "/opt/kavro";
    return kav::LRESULT(1);
  });
  std::string dir;
  EXPECT_EQ(port.Send(kav::UM_GET_PROGRAM_DIR, 0, reinterpret_cast<kav::LPARAM>(&dir)), 1);
  EXPECT_EQ(dir, "/opt/kavro");
  EXPECT_EQ(port.Send(kav::UM_COUNT_YIELD, 9, -1), 0);  // no handler: 0, still logged

  auto log = port.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].message, kav::UM_COUNT_YIELD);
  EXPECT_EQ(log[1].wParam, 9u);
  EXPECT_EQ(log[1].lParam, -1);
  port.ClearLog();
  EXPECT_TRUE(port.Log().empty());

  port.SetHandler(kav::UM_GET_PROGRAM_DIR, nullptr);  // removed
  // The null lParam also shows that the removed handler does not run, since it would write through
  // that pointer.
  EXPECT_EQ(port.Send(kav::UM_GET_PROGRAM_DIR, 0, 0), 0);
}

TEST(HeadlessMessagePort, AHandlerMaySendAnotherMessage) {
  HeadlessMessagePort port;
  port.SetHandler(kav::UM_GET_ATTENUATION_MODE, [](kav::WPARAM, kav::LPARAM) { return kav::LRESULT(2); });
  // This handler sends while it is itself running, so the port must let the same thread in again
  // or the test would hang. The inner answer 2 plus 10 gives 12, and both sends are logged.
  port.SetHandler(kav::UM_SET_ITEM_ATTENUATION, [&port](kav::WPARAM, kav::LPARAM) {
    return port.Send(kav::UM_GET_ATTENUATION_MODE, 0, 0) + 10;
  });
  EXPECT_EQ(port.Send(kav::UM_SET_ITEM_ATTENUATION, 0, 0), 12);
  EXPECT_EQ(port.Log().size(), 2u);
}

TEST(HeadlessMessagePort, ASendFromAnotherThreadWaitsForTheRunningHandler) {
  HeadlessMessagePort port;
  Event firstEntered;
  Event secondSending;
  std::mutex orderMutex;
  std::vector<std::string> order;
  int inside = 0;  // handlers are serialised by the port; ThreadSanitizer watches this
  // The highest value of inside seen by a handler: 1 if the handlers run one after the other, 2 if
  // they overlap.
  int most = 0;
  auto note = [&](const char* what) {
    std::lock_guard<std::mutex> lock(orderMutex);
    order.push_back(what);
  };
  port.SetHandler(kav::UM_SHOW_NOTICE, [&](kav::WPARAM, kav::LPARAM) {
    most = std::max(most, ++inside);
    note("first begins");
    firstEntered.Set();
    // Holds the first handler open until the second thread is about to send, to give an overlap
    // its chance.
    secondSending.Wait();
    note("first ends");
    --inside;
    return kav::LRESULT(1);
  });
  port.SetHandler(kav::UM_HIDE_NOTICE, [&](kav::WPARAM, kav::LPARAM) {
    most = std::max(most, ++inside);
    note("second");
    --inside;
    return kav::LRESULT(2);
  });

  kav::LRESULT firstResult = 0;
  kav::LRESULT secondResult = 0;
  std::thread first([&] { firstResult = port.Send(kav::UM_SHOW_NOTICE, 0, 0); });
  // Starting the second thread only after the first handler has been entered fixes which handler
  // comes first, so the expected order is the same in each run.
  firstEntered.Wait();
  std::thread second([&] {
    // Must come before the Send(): that call waits for the first handler, which itself waits for
    // this event, so the reverse order would deadlock.
    secondSending.Set();
    secondResult = port.Send(kav::UM_HIDE_NOTICE, 0, 0);
  });
  first.join();
  second.join();

  EXPECT_EQ(firstResult, 1);
  EXPECT_EQ(secondResult, 2);
  EXPECT_EQ(most, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"first begins", "first ends", "second"}));
}

TEST(HeadlessMessagePort, SendsFromManyThreadsNeverOverlap) {
  HeadlessMessagePort port;
  int counter = 0;  // unguarded on purpose: the port serialises the handlers
  port.SetHandler(kav::UM_COUNT_YIELD, [&](kav::WPARAM, kav::LPARAM) { return kav::LRESULT(++counter); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) port.Send(kav::UM_COUNT_YIELD, 0, 0);
    });
  }
  for (auto& thread : threads) thread.join();
  // 4 threads with 200 sends each make 800. Overlapping handlers could lose increments and leave a
  // smaller count.
  EXPECT_EQ(counter, 800);
  EXPECT_EQ(port.Log().size(), 800u);
}

TEST(HeadlessMessagePort, PostsRunOnlyInProcessPostedInOrder) {
  HeadlessMessagePort port;
  std::vector<kav::WPARAM> ran;
  port.SetHandler(kav::UM_REDRAW_REPORT, [&](kav::WPARAM w, kav::LPARAM) {
    ran.push_back(w);
    if (w == 2) port.Post(kav::UM_REDRAW_REPORT, 20, 0);  // runs in a later call
    return kav::LRESULT(0);
  });
  port.Post(kav::UM_REDRAW_REPORT, 1, 0);
  port.Post(kav::UM_REDRAW_REPORT, 2, 0);
  port.Post(kav::UM_DEMO_CLEAR, 3, 0);  // no handler: taken from the queue all the same
  port.Post(kav::UM_REDRAW_REPORT, 4, 0);
  EXPECT_TRUE(ran.empty());

  // Messages 1, 2, 3 and 4 are counted, including 3, which has no handler. The 20 posted while 2
  // is handled stays queued, so the next call returns 1 and the one after that 0.
  EXPECT_EQ(port.ProcessPosted(), 4);
  EXPECT_EQ(ran, (std::vector<kav::WPARAM>{1, 2, 4}));
  EXPECT_EQ(port.ProcessPosted(), 1);
  EXPECT_EQ(ran, (std::vector<kav::WPARAM>{1, 2, 4, 20}));
  EXPECT_EQ(port.ProcessPosted(), 0);

  const auto log = port.Log();
  // Four posts from the test and one from the handler make five. Processing a message adds no
  // second record.
  ASSERT_EQ(log.size(), 5u);
  for (const auto& record : log) EXPECT_TRUE(record.posted);
  EXPECT_EQ(log[4].wParam, 20u);
}

}  // namespace
