// A bus of test instruments behind the built GpibAccess and the stand-in driver.
#pragma once
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "InstrumentServer.h"
#include "TestSupport.h"
#include "kav/Trace.h"

namespace kav::gpibtest {

// Board 0 with the tester at 20 (secondary 96, as the program opens it), an
// auxiliary instrument at 5, a port where nothing listens at 7 and a remote host
// at 9 that the loopback rule refuses.
class BusFixture : public ::testing::Test {
protected:
  BusFixture() {
    WriteText(devicesFile_, "[Board 0]\r\n"
                            "Address 20,96=" + tester_.Endpoint() + "\r\n"
                            "Address 5=" + aux_.Endpoint() + "\r\n"
                            "Address 7=127.0.0.1:" + std::to_string(UnusedPort()) + "\r\n"
                            "Address 9=10.1.2.3:5025\r\n");
  }

  int OpenTester(int timeoutSeconds = 10) { return f.ibdev(0, 20, 0x60, timeoutSeconds, 1, 0, nullptr); }

  TempDir dir_;
  InstrumentServer tester_;
  InstrumentServer aux_;
  std::string devicesFile_ = dir_ / "GpibDevices.ini";
  ScopedEnv devicesEnv_{"KAV_GPIB_DEVICES", devicesFile_.c_str()};
  ScopedEnv driverEnv_{"KAV_GPIB_DRIVER", KAV_GPIB_DRIVER_PATH};
  GpibFunctions& f = GpibLibrary::Built().f;
};

// Collects what the libraries trace while it lives.
class TraceCapture {
public:
  TraceCapture() {
    Text().clear();
    SetTraceSink(&Sink);
  }
  ~TraceCapture() { SetTraceSink(nullptr); }
  std::string Captured() {
    std::lock_guard<std::mutex> lock(Mutex());
    return Text();
  }

private:
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static std::string& Text() {
    static std::string t;
    return t;
  }
  static void Sink(const char* text) {
    std::lock_guard<std::mutex> lock(Mutex());
    Text() += text;
  }
};

}  // namespace kav::gpibtest
