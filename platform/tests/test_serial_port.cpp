// Tests of the serial port through a pseudo-terminal pair: settings, terminators, time-outs, Cancel, bounds.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "kav/SerialPort.h"

namespace {

using kav::SerialEnd;
using kav::SerialPort;
using kav::SerialSettings;
using kav::SerialStatus;

// A pseudo-terminal pair. The test keeps a descriptor of the slave open itself, to read the
// settings the port applied and so that the master never sees a hang-up between opens.
class SerialPortTest : public testing::Test {
protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    const char* name = ptsname(master_);
    ASSERT_NE(name, nullptr);
    slavePath_ = name;
    slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave_, 0);
  }
  void TearDown() override {
    port_.Close();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }

  void OpenPort(const SerialSettings& settings = SerialSettings{}) {
    std::string error = port_.Open(slavePath_, settings);
    ASSERT_EQ(error, "");
  }
  // What the device side sends to the port.
  void DeviceSends(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Waits until the port has at least `count` bytes to read: the terminal hands on what the device wrote in its
  // own time, after the write has returned.
  void AwaitArrived(size_t count) {
    int ready = 0;
    while (ioctl(slave_, FIONREAD, &ready) == 0 && static_cast<size_t>(ready) < count) {
      pollfd p{slave_, POLLIN, 0};
      ASSERT_GT(poll(&p, 1, 5000), 0) << ready << " of " << count << " bytes arrived";
    }
  }
  // What the port sent to the device: reads exactly `count` bytes, each wait bounded.
  std::string DeviceReceives(size_t count) {
    std::string got;
    while (got.size() < count) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) break;
      char buffer[256];
      ssize_t n = read(master_, buffer, std::min(sizeof buffer, count - got.size()));
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }

  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  SerialPort port_;
};

TEST(SerialPortNames, ComPortMapsToTtyS) {
  EXPECT_EQ(kav::SerialDevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(kav::SerialDevicePath(4), "/dev/ttyS3");
  EXPECT_EQ(kav::SerialDevicePath(12), "/dev/ttyS11");
  EXPECT_EQ(kav::SerialDevicePath(0), "");
  EXPECT_EQ(kav::SerialDevicePath(-3), "");
}

TEST(SerialPortNames, TerminationCodesMapToEndRules) {
  struct Case {
    int termination;
    bool aux;
    SerialEnd end;
  } cases[] = {
      {10, false, SerialEnd::Lf},    {13, false, SerialEnd::Cr},   {65533, false, SerialEnd::CrLf},
      {0, false, SerialEnd::Nul},    {65535, true, SerialEnd::Modem}, {65535, false, SerialEnd::Lf},
      {7, true, SerialEnd::Lf},      {13, true, SerialEnd::Cr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kav::SerialEndForTermination(c.termination, c.aux), c.end) << c.termination << " aux " << c.aux;
  }
}

TEST(SerialPortSettings, StoredCodesBecomeTermiosFlags) {
  struct Case {
    SerialSettings s;
    speed_t speed;
    tcflag_t size;
    bool parenb, parodd, cmspar, cstopb, crtscts, xon;
  } cases[] = {
      {{19200, 8, 10, 0, 0}, B19200, CS8, false, false, false, false, false, false},
      {{9600, 7, 20, 1, 1}, B9600, CS7, true, false, false, true, false, true},
      {{115200, 6, 2, 2, 2}, B115200, CS6, true, true, false, true, true, false},
      {{110, 5, 15, 3, 0}, B110, CS5, true, true, true, true, false, false},
      {{57600, 9, 1, 4, 3}, B57600, CS8, false, false, false, false, false, false},  // unknown codes: 8 N 1, no handshake
  };
  for (const Case& c : cases) {
    termios t{};
    t.c_cflag = CRTSCTS | CSTOPB | PARENB;  // what an earlier user left must not survive
    t.c_iflag = IXON;
    std::string error;
    ASSERT_TRUE(kav::BuildSerialTermios(c.s, t, &error)) << error;
    SCOPED_TRACE(c.s.baud);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size);
    EXPECT_EQ((t.c_cflag & PARENB) != 0, c.parenb);
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.parodd);
    EXPECT_EQ((t.c_cflag & CMSPAR) != 0, c.cmspar);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.cstopb);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.crtscts);
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.xon);
    EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xon);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_NE(t.c_cflag & CREAD, 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  }
  termios t{};
  std::string error;
  EXPECT_FALSE(kav::BuildSerialTermios({14400, 8, 1, 0, 0}, t, &error));
  EXPECT_NE(error.find("14400"), std::string::npos);
}

TEST_F(SerialPortTest, SettingsReachTheDevice) {
  OpenPort({9600, 7, 20, 3, 2});
  termios t{};
  ASSERT_EQ(tcgetattr(slave_, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
  // Mark parity travels as odd parity with the stick bit; a pseudo-terminal keeps both even
  // though it forces 8 data bits and drops the parity enable (checked above on the flags).
  EXPECT_NE(t.c_cflag & CMSPAR, 0u);
  EXPECT_NE(t.c_cflag & PARODD, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);

  port_.Close();
  OpenPort({115200, 8, 10, 0, 1});
  ASSERT_EQ(tcgetattr(slave_, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
  EXPECT_EQ(t.c_cflag & (CSTOPB | CRTSCTS | CMSPAR | PARODD), 0u);
  EXPECT_NE(t.c_iflag & IXON, 0u);
}

TEST_F(SerialPortTest, OpenFailuresSayWhy) {
  SerialPort other;
  EXPECT_NE(other.Open("/dev/kav-no-such-port", {}).find("cannot open"), std::string::npos);
  EXPECT_FALSE(other.IsOpen());
  EXPECT_NE(other.Open("/dev/null", {}).find("not a serial device"), std::string::npos);
  EXPECT_NE(other.Open(slavePath_, {14400, 8, 1, 0, 0}).find("unsupported baud rate"), std::string::npos);
  EXPECT_FALSE(other.IsOpen());
  EXPECT_NE(other.Open("", {}), "");

  OpenPort();
  EXPECT_NE(other.Open(slavePath_, {}).find("in use"), std::string::npos);
  port_.Close();
  EXPECT_EQ(other.Open(slavePath_, {}), "") << "closing must release the port";
  EXPECT_GT(other.Fd(), 2);
}

TEST_F(SerialPortTest, WriteThenReadAnswer) {
  OpenPort();
  ASSERT_EQ(port_.Write("*IDN?\n", 5000), SerialStatus::Ok);
  EXPECT_EQ(DeviceReceives(6), "*IDN?\n");
  DeviceSends("Dorn,60,1\n");
  auto r = port_.ReadUntil(SerialEnd::Lf, 65535, 5000);
  ASSERT_EQ(r.status, SerialStatus::Ok) << r.error;
  EXPECT_EQ(r.data, "Dorn,60,1\n");

  port_.Close();
  EXPECT_EQ(port_.Write("x", 100), SerialStatus::Error);
  EXPECT_EQ(port_.ReadUntil(SerialEnd::Lf, 10, 100).status, SerialStatus::Error);
}

TEST_F(SerialPortTest, EachEndRuleEndsTheAnswer) {
  struct Case {
    SerialEnd end;
    std::string sent;
    std::string answer;
    std::string rest;  // bytes behind the end mark, left for the next read
  } cases[] = {
      {SerialEnd::Lf, "abc\r\nnext", "abc\r\n", "next"},
      {SerialEnd::Cr, "abc\rdef\n", "abc\r", "def\n"},
      {SerialEnd::CrLf, "a\rb\r\n", "a\rb\r\n", ""},
      {SerialEnd::Nul, std::string("ab\0cd", 5), std::string("ab\0", 3), "cd"},
      {SerialEnd::Modem, "AT\r\r\nOK\r\n", "AT\r\r\nOK\r", "\n"},
      {SerialEnd::Modem, "ATD1\r\r\nCONNECT 9600\r\nxx", "ATD1\r\r\nCONNECT 9600\r", "\nxx"},
      {SerialEnd::Modem, "ATH\r\r\nNO CARRIER\r", "ATH\r\r\nNO CARRIER\r", ""},
      {SerialEnd::Modem, "AT+X\r\r\nERROR\r", "AT+X\r\r\nERROR\r", ""},
      {SerialEnd::Modem, "CONNECT 14401\r\nCONNECT 115200\r", "CONNECT 14401\r\nCONNECT 115200\r", ""},
      {SerialEnd::Modem, "\nOK\n\r\nOK\r", "\nOK\n\r\nOK\r", ""},  // "OK" needs its CR
      {SerialEnd::Quiet, "raw\x01\x02", "raw\x01\x02", ""},
  };
  OpenPort();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.sent));
    port_.Purge();
    DeviceSends(c.sent);
    auto r = port_.ReadUntil(c.end, 1000, 5000, 20);
    ASSERT_EQ(r.status, SerialStatus::Ok) << r.error;
    EXPECT_EQ(r.data, c.answer);
    auto rest = port_.ReadUntil(SerialEnd::Quiet, 1000, 0, 0);
    if (c.rest.empty()) {
      EXPECT_EQ(rest.status, SerialStatus::Timeout);
      EXPECT_EQ(rest.data, "");
    } else {
      ASSERT_EQ(rest.status, SerialStatus::Ok);
      EXPECT_EQ(rest.data, c.rest);
    }
  }
}

TEST_F(SerialPortTest, AnswerInPiecesContinuesAcrossReads) {
  OpenPort();
  DeviceSends("CONNECT 96");
  AwaitArrived(10);  // a read without time takes only what is there
  auto first = port_.ReadUntil(SerialEnd::Modem, 100, 0);
  EXPECT_EQ(first.status, SerialStatus::Timeout);
  EXPECT_EQ(first.data, "CONNECT 96");
  DeviceSends("00\r");
  auto second = port_.ReadUntil(SerialEnd::Modem, 100, 5000);
  ASSERT_EQ(second.status, SerialStatus::Ok) << second.error;
  EXPECT_EQ(second.data, "CONNECT 9600\r");
}

TEST_F(SerialPortTest, TimeoutWithoutDataReturns) {
  OpenPort();
  auto r = port_.ReadUntil(SerialEnd::Lf, 100, 50);
  EXPECT_EQ(r.status, SerialStatus::Timeout);
  EXPECT_EQ(r.data, "");
  auto q = port_.ReadUntil(SerialEnd::Quiet, 100, 50, 10);
  EXPECT_EQ(q.status, SerialStatus::Timeout);
}

TEST_F(SerialPortTest, TooLongAnswerIsAnErrorNotAnOverflow) {
  OpenPort();
  struct Case {
    SerialEnd end;
    std::string sent;
  } cases[] = {
      {SerialEnd::Lf, std::string(200, 'x')},               // no end mark within the limit
      {SerialEnd::Lf, std::string(150, 'x') + "\n"},        // end mark beyond the limit
      {SerialEnd::Modem, std::string(101, 'y') + "OK\r"},   // result line beyond the limit
      {SerialEnd::Quiet, std::string(101, 'z')},
  };
  for (const Case& c : cases) {
    port_.Purge();
    DeviceSends(c.sent);
    auto r = port_.ReadUntil(c.end, 100, 5000, 20);
    EXPECT_EQ(r.status, SerialStatus::TooLong) << c.sent.size();
    EXPECT_TRUE(r.data.empty());
  }
  // Exactly at the limit is still an answer.
  port_.Purge();
  DeviceSends(std::string(99, 'a') + "\n");
  auto r = port_.ReadUntil(SerialEnd::Lf, 100, 5000);
  ASSERT_EQ(r.status, SerialStatus::Ok) << r.error;
  EXPECT_EQ(r.data.size(), 100u);
}

TEST_F(SerialPortTest, CancelWakesABlockedRead) {
  OpenPort();
  std::mutex m;
  std::condition_variable cv;
  bool started = false;
  kav::SerialReadResult result;
  std::thread reader([&] {
    {
      std::lock_guard<std::mutex> lock(m);
      started = true;
    }
    cv.notify_one();
    // Far beyond the test's run time: only Cancel() can end this read early.
    result = port_.ReadUntil(SerialEnd::Lf, 100, 600000);
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return started; });
  }
  port_.Cancel();  // before or during the read: both end it
  reader.join();
  EXPECT_EQ(result.status, SerialStatus::Cancelled);

  // It stays cancelled until reset; then the port works again.
  EXPECT_EQ(port_.ReadUntil(SerialEnd::Lf, 100, 600000).status, SerialStatus::Cancelled);
  EXPECT_EQ(port_.Write("x\n", 600000), SerialStatus::Cancelled);
  port_.ResetCancel();
  DeviceSends("ok\n");
  auto r = port_.ReadUntil(SerialEnd::Lf, 100, 5000);
  EXPECT_EQ(r.status, SerialStatus::Ok);
  EXPECT_EQ(r.data, "ok\n");
}

TEST_F(SerialPortTest, BlockedWriteTimesOutOrIsCancelled) {
  OpenPort();
  // Nobody reads the device side, so the terminal's queues fill and the write must wait.
  const std::string lots(4 * 1024 * 1024, 'w');
  EXPECT_EQ(port_.Write(lots, 50), SerialStatus::Timeout);

  SerialStatus status = SerialStatus::Ok;
  std::mutex m;
  std::condition_variable cv;
  bool started = false;
  std::thread writer([&] {
    {
      std::lock_guard<std::mutex> lock(m);
      started = true;
    }
    cv.notify_one();
    status = port_.Write(lots, 600000);
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return started; });
  }
  port_.Cancel();
  writer.join();
  EXPECT_EQ(status, SerialStatus::Cancelled);
}

TEST_F(SerialPortTest, HangUpIsAnError) {
  OpenPort();
  close(slave_);
  slave_ = -1;
  close(master_);
  master_ = -1;
  auto r = port_.ReadUntil(SerialEnd::Lf, 100, 600000);
  EXPECT_EQ(r.status, SerialStatus::Error);
  EXPECT_FALSE(r.error.empty());
}

TEST(SerialPortModem, FindsTheEarliestResultLine) {
  EXPECT_EQ(kav::FindModemResponseEnd("ATZ\r\r\nOK\r\n"), 9u);
  EXPECT_EQ(kav::FindModemResponseEnd("CONNECT 57600\rOK\r"), 14u);
  EXPECT_EQ(kav::FindModemResponseEnd("CONNECT 56000\r"), std::string::npos);
  EXPECT_EQ(kav::FindModemResponseEnd("OK\n"), std::string::npos);
  EXPECT_EQ(kav::FindModemResponseEnd(""), std::string::npos);
}

}  // namespace
