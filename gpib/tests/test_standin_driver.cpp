// The stand-in driver behind GpibAccess: instrument traffic over loopback TCP, polls, time-outs, the bus search.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "BusFixture.h"

namespace kav::gpibtest {
namespace {

constexpr int kErr = 0x8000;
constexpr int kTimo = 0x4000;
constexpr int kEnd = 0x2000;
constexpr int kRqs = 0x0800;
constexpr int kEdvr = 0, kEnol = 2, kEarg = 4, kEabo = 6, kEneb = 7, kEcap = 11, kEtab = 20;
constexpr char kMav = 0x10;
const std::string kIdentity = "Kavro Test,Dorn60,100001,1.0\n";

class StandInDriver : public BusFixture {
protected:
  // Writes a command as the channel code does: its bytes, no terminator of its own.
  int Send(int ud, const std::string& command) {
    return f.ibwrt(ud, command.data(), static_cast<int32_t>(command.size()));
  }
  // Reads one answer; `status` gets the status word.
  std::string Receive(int ud, int32_t size, int* status = nullptr) {
    std::vector<char> buffer(static_cast<size_t>(size));
    const int sta = f.ibrd(ud, buffer.data(), size);
    if (status != nullptr) *status = sta;
    return std::string(buffer.data(), static_cast<size_t>(f.ThreadIbcntl()));
  }
  char Poll(int ud) {
    char statusByte = 0x7f;
    EXPECT_EQ(f.ibrsp(ud, &statusByte) & kErr, 0);
    return statusByte;
  }
};

TEST_F(StandInDriver, WriteAndReadAnAnswer) {
  const int ud = OpenTester();
  ASSERT_GE(ud, 0);
  EXPECT_EQ(Send(ud, "*IDN?") & kErr, 0);
  EXPECT_EQ(f.ThreadIbcntl(), 5);

  int status = 0;
  EXPECT_EQ(Receive(ud, 65535, &status), kIdentity);
  EXPECT_EQ(status & (kErr | kEnd), kEnd);
  EXPECT_EQ(f.ibcntl(), static_cast<int32_t>(kIdentity.size()));
  EXPECT_EQ(f.ibsta(), status);
  // The line end is added once, never twice.
  EXPECT_EQ(Send(ud, "ECHO? x\n") & kErr, 0);
  EXPECT_EQ(Receive(ud, 100), "x\n");
  EXPECT_EQ(tester_.Received(), "*IDN?\nECHO? x\n");
  f.ibonl(ud, 0);
}

TEST_F(StandInDriver, WithoutEoiTheCommandGoesOnInTheNextWrite) {
  const int ud = OpenTester();
  ASSERT_GE(ud, 0);
  EXPECT_EQ(f.ibconfig(ud, 4, 0) & kErr, 0);
  Send(ud, "ECHO? pa");
  EXPECT_EQ(f.ibconfig(ud, 4, 1) & kErr, 0);
  Send(ud, "rt");
  EXPECT_EQ(Receive(ud, 100), "part\n");
  f.ibonl(ud, 0);
}

TEST_F(StandInDriver, AnAnswerLongerThanTheBufferIsReadInPieces) {
  const int ud = OpenTester();
  ASSERT_GE(ud, 0);
  Send(ud, "LONG? 100");
  int status = 0;
  EXPECT_EQ(Receive(ud, 40, &status), std::string(40, 'x'));
  EXPECT_EQ(status & (kErr | kEnd), 0);
  EXPECT_EQ(Receive(ud, 40, &status), std::string(40, 'x'));
  EXPECT_EQ(status & (kErr | kEnd), 0);
  EXPECT_EQ(Receive(ud, 40, &status), std::string(20, 'x') + "\n");
  EXPECT_EQ(status & (kErr | kEnd), kEnd);
  f.ibonl(ud, 0);
}

TEST_F(StandInDriver, AnswersArrivingTogetherAreReadOneAtATime) {
  const int ud = OpenTester();
  ASSERT_GE(ud, 0);
  Send(ud, "TWO?");
  EXPECT_EQ(Receive(ud, 100), "A\n");
  EXPECT_EQ(Poll(ud) & kMav, kMav);
  EXPECT_EQ(Receive(ud, 100), "B\n");
  f.ibonl(ud, 0);
}

TEST_F(StandInDriver, SerialPollShowsMavOnlyOnceTheAnswerIsThere) {
  const int ud = OpenTester();
  ASSERT_GE(ud, 0);
  Send(ud, "HOLD?");
  ASSERT_TRUE(tester_.WaitForLines(1));
  EXPECT_EQ(Poll(ud) & kMav, 0);
  EXPECT_EQ(Poll(ud) & kMav, 0);
  tester_.Release();
  EXPECT_EQ(Poll(ud) & kMav, kMav);
  EXPECT_EQ(Receive(ud, 65535), "HELD\n");
  EXPECT_EQ(Poll(ud) & kMav, 0);
  f.ibonl(ud, 0);
}

TEST_F(StandInDriver, AReadWithoutAnswerEndsAtTheTimeOut) {
  const int ud = OpenTester(1);
  ASSERT_GE(ud, 0);
  Send(ud, "SILENT?");
  int status = 0;
  EXPECT_EQ(Receive(ud, 65535, &status), "");
  EXPECT_EQ(status & (kErr | kTimo), kErr | kTimo);
  EXPECT_EQ(f.ThreadIberr(), kEabo);
  // The instrument is still there for the next command.
  Send(ud, "*IDN?");
  EXPECT_EQ(Receive(ud, 65535), kIdentity);
  f.ibonl(ud, 0);
}

TEST_F(StandInDriver, AClosedConnectionFailsTheReadAndTheNextWriteConnectsAgain) {
  const int ud = OpenTester();
  ASSERT_GE(ud, 0);
  Send(ud, "QUIT");
  int status = 0;
  Receive(ud, 100, &status);
  EXPECT_EQ(status & kErr, kErr);
  EXPECT_EQ(f.ThreadIberr(), kEnol);
  char statusByte = 0x7f;
  EXPECT_EQ(f.ibrsp(ud, &statusByte) & kErr, kErr);
  EXPECT_EQ(statusByte, 0);

  EXPECT_EQ(Send(ud, "*IDN?") & kErr, 0);
  EXPECT_EQ(Receive(ud, 65535), kIdentity);
  EXPECT_EQ(tester_.Connections(), 2);
  f.ibonl(ud, 0);
}

// An instrument that closes its connection in mid-answer: the bytes that came are no answer,
// whether they and the end arrived before the read or while it waited.
TEST_F(StandInDriver, AnAnswerCutByTheClosedConnectionIsAFailedRead) {
  struct Case {
    const char* name;
    const char* sent;  // the text before the instrument closes
    bool duringTheRead;
  } cases[] = {
      {"a level before the read", "-12", false},
      {"an option list while the read waits", "H21,0,0,J5,J7", true},
      {"one byte while the read waits", "1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int ud = OpenTester();
    ASSERT_GE(ud, 0);
    const size_t linesBefore = tester_.Lines().size();
    Send(ud, std::string("CUT? ") + c.sent);
    ASSERT_TRUE(tester_.WaitForLines(linesBefore + 1));
    std::thread release;
    if (c.duringTheRead) {
      release = std::thread([this, reader = ThisThread()] {
        EXPECT_TRUE(AwaitBlocked(reader, Blocked::InEither)) << "the read never waited";
        tester_.Release();
      });
    } else {
      tester_.Release();
    }
    int status = 0;
    EXPECT_EQ(Receive(ud, 65535, &status), c.sent);
    if (release.joinable()) release.join();
    EXPECT_EQ(status & (kErr | kEnd), kErr);
    EXPECT_EQ(f.ThreadIberr(), kEnol);
    // Nothing of it is left for the next read, and the next write connects again.
    Receive(ud, 65535, &status);
    EXPECT_EQ(status & kErr, kErr);
    EXPECT_EQ(f.ThreadIbcntl(), 0);
    Send(ud, "*IDN?");
    EXPECT_EQ(Receive(ud, 65535, &status), kIdentity);
    EXPECT_EQ(status & (kErr | kEnd), kEnd);
    f.ibonl(ud, 0);
  }
}

// The answer wait: returns once the first byte of an answer is there, at the time-out, at
// the end of the connection, or when another thread aborts it.
TEST_F(StandInDriver, WaitMessageReturnsWhenTheAnswerArrives) {
  const int ud = OpenTester();
  ASSERT_GE(ud, 0);
  Send(ud, "HOLD?");
  ASSERT_TRUE(tester_.WaitForLines(1));
  std::thread release([this, waiter = ThisThread()] {
    EXPECT_TRUE(AwaitBlocked(waiter, Blocked::InEither)) << "the wait never began";
    tester_.Release();
  });
  const int status = f.WaitMessage(ud, 60000);
  release.join();
  EXPECT_EQ(status & (kErr | kTimo | kRqs), kRqs);
  EXPECT_EQ(Poll(ud) & kMav, kMav);
  // An answer that is there already needs no time at all.
  EXPECT_EQ(f.WaitMessage(ud, 0) & (kErr | kTimo | kRqs), kRqs);
  EXPECT_EQ(Receive(ud, 65535), "HELD\n");
  f.ibonl(ud, 0);
}

TEST_F(StandInDriver, WaitMessageEndsAtTheTimeOutWithoutAnError) {
  const int ud = OpenTester();
  ASSERT_GE(ud, 0);
  Send(ud, "SILENT?");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(f.WaitMessage(ud, 50) & (kErr | kTimo | kRqs), kTimo);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_EQ(f.WaitMessage(ud, 0) & (kErr | kTimo | kRqs), kTimo);
  f.ibonl(ud, 0);
}

TEST_F(StandInDriver, AnAbortEndsTheWaitItFindsOrTheNextOne) {
  const int ud = OpenTester();
  ASSERT_GE(ud, 0);
  Send(ud, "SILENT?");
  std::thread stopper([&, waiter = ThisThread()] {
    EXPECT_TRUE(AwaitBlocked(waiter, Blocked::InEither)) << "the wait never began";
    EXPECT_EQ(f.AbortWait(ud) & kErr, 0);
  });
  EXPECT_EQ(f.WaitMessage(ud, 60000) & (kErr | kTimo | kRqs), kErr);
  EXPECT_EQ(f.ThreadIberr(), kEabo);
  stopper.join();
  // An abort that finds no wait ends the next one at once, and only that one.
  EXPECT_EQ(f.AbortWait(ud) & kErr, 0);
  EXPECT_EQ(f.WaitMessage(ud, 60000) & kErr, kErr);
  EXPECT_EQ(f.ThreadIberr(), kEabo);
  EXPECT_EQ(f.WaitMessage(ud, 0) & (kErr | kTimo), kTimo);
  // Bringing the device online again starts afresh, without an abort left over.
  EXPECT_EQ(f.AbortWait(ud) & kErr, 0);
  EXPECT_EQ(f.ibonl(ud, 1) & kErr, 0);
  EXPECT_EQ(f.WaitMessage(ud, 0) & (kErr | kTimo), kTimo);
  f.ibonl(ud, 0);
}

// A wait long enough begins blocked in the socket's own receive for a short slice, which
// neither a late answer nor the time-out nor an abort may notice: an answer after the slice
// is still taken, the time-out is not cut short, and an abort during the slice ends the wait.
TEST_F(StandInDriver, TheFirstSliceOfAWaitChangesNeitherItsAnswerNorItsEnd) {
  using Clock = std::chrono::steady_clock;
  // When the other thread answers or aborts: at once (before the wait or during its slice), once the wait sleeps in
  // its slice, once the slice is over and the wait sleeps in its poll, or never.
  enum class When { AtOnce, InTheSlice, AfterTheSlice, Never };
  struct Case {
    const char* name;
    bool read;           // ibrd (1 s time-out) rather than WaitMessage
    int waitMs;          // WaitMessage's time-out
    When when;
    bool abort;          // abort then instead of answering
    int status;          // of kErr | kTimo | kRqs | kEnd
    std::string answer;  // ibrd's
    int atLeastMs;
  };
  constexpr int kSliceMs = 10;  // the driver's
  const Case cases[] = {
      {"answer within the slice", false, 5000, When::AtOnce, false, kRqs, "", 0},
      {"answer after the slice", false, 5000, When::AfterTheSlice, false, kRqs, "", kSliceMs},
      {"no answer: the whole time-out", false, 120, When::Never, false, kTimo, "", 120},
      {"abort during the slice", false, 5000, When::InTheSlice, true, kErr, "", 0},
      {"read: answer after the slice", true, 0, When::AfterTheSlice, false, kEnd, "HELD\n", kSliceMs},
      {"read: no answer, the whole time-out", true, 0, When::Never, false, kErr | kTimo, "", 1000},
  };
  size_t lines = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int ud = OpenTester(1);
    ASSERT_GE(ud, 0);
    Send(ud, c.when != When::Never && !c.abort ? "HOLD?" : "SILENT?");
    ASSERT_TRUE(tester_.WaitForLines(++lines));
    const Clock::time_point start = Clock::now();
    std::thread other([&, waiter = ThisThread()] {
      if (c.when == When::Never) return;
      if (c.when != When::AtOnce) {
        const Blocked where = c.when == When::InTheSlice ? Blocked::InReceive : Blocked::InPoll;
        ASSERT_TRUE(AwaitBlocked(waiter, where)) << "the wait never slept there";
      }
      if (c.abort) {
        f.AbortWait(ud);
      } else {
        tester_.Release();
      }
    });
    int status = 0;
    std::string answer;
    if (c.read) {
      answer = Receive(ud, 65535, &status);
    } else {
      status = f.WaitMessage(ud, c.waitMs);
    }
    const auto elapsed = Clock::now() - start;
    other.join();
    EXPECT_EQ(status & (kErr | kTimo | kRqs | kEnd), c.status);
    EXPECT_EQ(answer, c.answer);
    EXPECT_GE(elapsed, std::chrono::milliseconds(c.atLeastMs));
    if (c.abort) {
      EXPECT_EQ(f.ThreadIberr(), kEabo);
    }
    f.ibonl(ud, 0);
  }
}

TEST_F(StandInDriver, WaitMessageFailsWithoutAConnectionOrADevice) {
  const int ud = OpenTester();
  ASSERT_GE(ud, 0);
  EXPECT_EQ(f.WaitMessage(ud, -1) & kErr, kErr);
  EXPECT_EQ(f.ThreadIberr(), kEarg);
  EXPECT_EQ(f.WaitMessage(0, 10) & kErr, kErr);
  EXPECT_EQ(f.ThreadIberr(), kEcap);
  EXPECT_EQ(f.AbortWait(0) & kErr, kErr);
  EXPECT_EQ(f.ThreadIberr(), kEcap);
  // The instrument hangs up: the wait ends at once, failed, not at its time-out.
  Send(ud, "QUIT");
  EXPECT_EQ(f.WaitMessage(ud, 60000) & kErr, kErr);
  EXPECT_EQ(f.ThreadIberr(), kEnol);
  f.ibonl(ud, 0);
  EXPECT_EQ(f.WaitMessage(ud, 10) & kErr, kErr);
  EXPECT_EQ(f.ThreadIberr(), kEdvr);
  EXPECT_EQ(f.ThreadIbcntl(), EBADF);
  EXPECT_EQ(f.AbortWait(ud) & kErr, kErr);
}

TEST_F(StandInDriver, AReleasedDescriptorIsInvalid) {
  const int ud = OpenTester();
  ASSERT_GE(ud, 0);
  EXPECT_EQ(f.ibonl(ud, 0) & kErr, 0);
  EXPECT_EQ(Send(ud, "*IDN?") & kErr, kErr);
  EXPECT_EQ(f.ThreadIberr(), kEdvr);
  EXPECT_EQ(f.ThreadIbcntl(), EBADF);
  EXPECT_EQ(f.ibonl(ud, 0) & kErr, kErr);
}

// A descriptor given again to another device reaches that device, also from the thread that
// used it for the one before.
TEST_F(StandInDriver, AReusedDescriptorNamesItsNewDevice) {
  const int ud = OpenTester();
  ASSERT_GE(ud, 0);
  EXPECT_EQ(Send(ud, "ECHO? tester") & kErr, 0);
  EXPECT_EQ(Receive(ud, 100), "tester\n");
  EXPECT_EQ(f.ibonl(ud, 0) & kErr, 0);
  const int again = f.ibdev(0, 5, 0, 10, 1, 0, nullptr);
  ASSERT_EQ(again, ud);
  EXPECT_EQ(Send(again, "ECHO? aux") & kErr, 0);
  EXPECT_EQ(Receive(again, 100), "aux\n");
  EXPECT_EQ(tester_.Received(), "ECHO? tester\n");
  EXPECT_EQ(aux_.Received(), "ECHO? aux\n");
  f.ibonl(again, 0);
}

TEST_F(StandInDriver, OpeningFailsForAddressesWithoutAnInstrument) {
  struct Case {
    const char* name;
    int board;
    int pad;
    int sad;
    int error;
  } cases[] = {
      {"not configured", 0, 11, 0, kEnol},
      {"only at a secondary address", 0, 20, 0, kEnol},
      {"nothing listening", 0, 7, 0, kEnol},
      {"no such board", 1, 20, 0x60, kEneb},
      {"board index out of range", 99, 20, 0x60, kEneb},
      {"primary address out of range", 0, 31, 0, kEarg},
      {"secondary address out of range", 0, 20, 0x7f, kEarg},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.ibdev(c.board, c.pad, c.sad, 10, 1, 0, nullptr), -1) << c.name;
    EXPECT_EQ(f.ThreadIbsta() & kErr, kErr) << c.name;
    EXPECT_EQ(f.ThreadIberr(), c.error) << c.name;
  }
}

TEST_F(StandInDriver, ARemoteHostIsRefusedUnlessTheFileAllowsIt) {
  TraceCapture trace;
  EXPECT_EQ(f.ibdev(0, 9, 0, 10, 1, 0, nullptr), -1);
  EXPECT_EQ(f.ThreadIbsta() & kErr, kErr);
  EXPECT_EQ(f.ThreadIberr(), kEarg);
  EXPECT_NE(trace.Captured().find("10.1.2.3:5025"), std::string::npos);
  EXPECT_NE(trace.Captured().find("Allow Remote Hosts"), std::string::npos);
  // Not a listener for the bus search either.
  int16_t listening = 1;
  EXPECT_EQ(f.ibln(0, 9, 0, &listening) & kErr, 0);
  EXPECT_EQ(listening, 0);
}

TEST_F(StandInDriver, FindLstnListsTheAddressesThatAcceptAConnection) {
  std::vector<uint16_t> tryList;
  for (uint16_t pad = 0; pad <= 30; ++pad) tryList.push_back(pad);
  tryList.push_back(0xFFFF);
  uint16_t results[120] = {};
  EXPECT_EQ(f.FindLstn(0, tryList.data(), results, 120) & kErr, 0);
  EXPECT_EQ(f.ibsta() & kErr, 0);
  ASSERT_EQ(f.ibcntl(), 2);
  EXPECT_EQ(results[0], 5);
  EXPECT_EQ(results[1], 20 + 256 * 0x60);

  EXPECT_EQ(f.FindLstn(0, tryList.data(), results, 1) & kErr, kErr);
  EXPECT_EQ(f.ThreadIberr(), kEtab);

  EXPECT_EQ(f.FindLstn(1, tryList.data(), results, 120) & kErr, kErr);
  EXPECT_EQ(f.ThreadIberr(), kEneb);
}

TEST_F(StandInDriver, IblnAsksOneAddress) {
  struct Case {
    int pad;
    int sad;
    int16_t listening;
  } cases[] = {{20, 0x60, 1}, {20, -1, 1}, {20, 0, 0}, {5, 0, 1}, {5, 0x61, 1}, {7, 0, 0}, {12, 0, 0}};
  for (const Case& c : cases) {
    int16_t listening = -1;
    EXPECT_EQ(f.ibln(0, c.pad, c.sad, &listening) & kErr, 0);
    EXPECT_EQ(listening, c.listening) << c.pad << "," << c.sad;
  }
}

// The run start: interface clear, remote with lockout, local lockout on open, then the devices.
TEST_F(StandInDriver, OpeningTheInstrumentsForARun) {
  const uint16_t lockout[] = {20 + 256 * 0x60, 5, 0xFFFF};
  EXPECT_EQ(f.SendIFC(0, "") & kErr, 0);
  EXPECT_EQ(f.ibsta() & kErr, 0);
  EXPECT_EQ(f.SetRWLS(0, lockout, "") & kErr, 0);
  EXPECT_EQ(f.ThreadIbsta() & kErr, 0);
  const int tester = OpenTester(60);
  EXPECT_EQ(f.ThreadIbsta() & kErr, 0);
  EXPECT_EQ(f.ibconfig(0, 23, 1) & kErr, 0);
  const int aux = f.ibdev(0, 5, 0, 60, 1, 0, "");
  EXPECT_EQ(f.ThreadIbsta() & kErr, 0);
  ASSERT_GE(tester, 0);
  ASSERT_GE(aux, 0);
  EXPECT_NE(tester, aux);
  int value = 0;
  EXPECT_EQ(f.ibask(0, 23, &value) & kErr, 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(f.ibonl(aux, 0) & kErr, 0);
  EXPECT_EQ(f.ibonl(tester, 0) & kErr, 0);
}

// The remote-port dialog's search for the tester, call for call.
TEST_F(StandInDriver, BusSearchFindsTheTester) {
  std::vector<uint16_t> tryList;
  for (uint16_t pad = 0; pad <= 30; ++pad) tryList.push_back(pad);
  tryList.push_back(0xFFFF);
  f.SendIFC(0, nullptr);
  ASSERT_EQ(f.ibsta() & kErr, 0);
  int own = -1;
  f.ibask(0, 1, &own);
  EXPECT_EQ(own, 0);
  uint16_t results[120] = {};
  f.FindLstn(0, tryList.data(), results, 120);
  ASSERT_EQ(f.ibsta() & kErr, 0);
  int found = -1;
  for (int i = 0; i < f.ibcntl() && found < 0; ++i) {
    if ((results[i] >> 8) != 0x60 || (results[i] & 0xff) == own) continue;
    const int pad = results[i] & 0xff;
    int ud = f.ibdev(0, pad, 0x60, 3000, 1, 0, nullptr);
    ASSERT_GE(ud, 0);
    int16_t listening = 0;
    f.ibln(0, pad, 0x60, &listening);
    f.ibonl(ud, 0);
    f.ibonl(0, 0);
    ud = f.ibdev(0, pad, 0x60, 3000, 1, 0, nullptr);
    ASSERT_GE(ud, 0);
    ASSERT_EQ(f.ibwrt(ud, "*IDN?", 5) & kErr, 0);
    char identity[129] = {};
    ASSERT_EQ(f.ibrd(ud, identity, 128) & kErr, 0);
    f.ibonl(ud, 0);
    if (std::string(identity).find("Dorn60") != std::string::npos) found = pad;
  }
  EXPECT_EQ(found, 20);
}

TEST_F(StandInDriver, TwoThreadsOnTwoDescriptors) {
  auto talk = [this](int pad, int sad, const std::string& tag, int& mismatches) {
    const int ud = f.ibdev(0, pad, sad, 10, 1, 0, nullptr);
    if (ud < 0) {
      mismatches = -1;
      return;
    }
    for (int i = 0; i < 200; ++i) {
      const std::string text = tag + std::to_string(i);
      const std::string command = "ECHO? " + text;
      const int written = f.ibwrt(ud, command.data(), static_cast<int32_t>(command.size()));
      if ((written & kErr) != 0 || f.ThreadIbcntl() != static_cast<int32_t>(command.size())) ++mismatches;
      char answer[64] = {};
      const int read = f.ibrd(ud, answer, sizeof(answer));
      const std::string got(answer, static_cast<size_t>(f.ThreadIbcntl()));
      if ((read & (kErr | kEnd)) != kEnd || got != text + "\n") ++mismatches;
    }
    f.ibonl(ud, 0);
  };
  int testerMismatches = 0;
  int auxMismatches = 0;
  std::thread first(talk, 20, 0x60, "tester-", std::ref(testerMismatches));
  std::thread second(talk, 5, 0, "aux-", std::ref(auxMismatches));
  first.join();
  second.join();
  EXPECT_EQ(testerMismatches, 0);
  EXPECT_EQ(auxMismatches, 0);
  EXPECT_EQ(tester_.Lines().size(), 200u);
  EXPECT_EQ(aux_.Lines().size(), 200u);
}

}  // namespace
}  // namespace kav::gpibtest
