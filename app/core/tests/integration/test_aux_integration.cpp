// A receiver item with its interferer generator as an auxiliary GPIB instrument, in a whole WCDMA call run
// against the simulated tester: the generator's identity picks its command set, the four BER readings and the
// verdicts land in the item's block, the counters and the report.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Gen3gBlockingBlocks.h"
#include "RunFixture.h"
#include "kav/ItemSteps.h"
#include "kav/Tick.h"

namespace {

namespace fs = std::filesystem;

// The call setup lets the phone settle for seconds: time runs ten times faster for the engine and the items
// alike, the simulator answering on loopback far inside the time-outs shortened with it.
constexpr uint32_t kTimeScale = 10;
uint32_t ScaledTick() {
  static const auto start = std::chrono::steady_clock::now();
  const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return static_cast<uint32_t>(real.count() * kTimeScale);
}
class ScaledClock : public kav::app::SystemEngineClock {
public:
  bool WaitFor(uint32_t ms) override { return WaitForMicroseconds(ms * 1000 / kTimeScale); }
  bool WaitForMicroseconds(uint32_t us) override {
    return SystemEngineClock::WaitForMicroseconds(std::max(us / kTimeScale, 1u));
  }
};

std::string Wcdma(const std::string& text) { return "tester WCDMA19UEFDD_Sig " + text; }
std::string Genix(const std::string& text) { return "Genix - " + text; }

// The generator's bus address on the GPIB stand-in.
constexpr uint16_t kGeneratorAddress = 5;

class AuxRun : public runfix::RunFixture {
protected:
  void SetUp() override {
    kav::SetTickSource(&ScaledTick);
    ASSERT_NO_FATAL_FAILURE(Prepare("kav_aux_run", std::make_unique<ScaledClock>()));
    ASSERT_NO_FATAL_FAILURE(
        StartSimFile(fs::path(KAV_SCENARIO_DIR) / "aux-receiver.scn", {"--device", "Genix=0"}));
    ASSERT_NO_FATAL_FAILURE(UseGpibWithGenerator());
  }
  void TearDown() override {
    RunFixture::TearDown();
    kav::SetTickSource(nullptr);
  }
  // The tester at 20,96 and the generator, by the name the receiver items ask for, at its own address.
  void UseGpibWithGenerator() {
    const std::string generator = sim_.Endpoint("listening Genix");
    ASSERT_FALSE(generator.empty());
    const fs::path devices = dir_ / "GpibDevices.ini";
    std::ofstream(devices, std::ios::binary) << "[Board 0]\r\nAddress 20,96=127.0.0.1:" << sim_.Port() << "\r\n"
                                             << "Address " << kGeneratorAddress << "=" << generator << "\r\n";
    setenv("KAV_GPIB_DEVICES", devices.c_str(), 1);
    ASSERT_TRUE(app_.BindGpibLibrary("GpibAccess"));
    ConfigRecord& config = *app_.config;
    config.gpibActive = 1;
    config.gpibUsePolling = 1;
    config.testerGpib.primaryAddress = 20;
    config.testerGpib.secondaryAddress = 96;
    config.testerGpib.eotMode = 1;
    config.testerGpib.timeoutSec = 5;
    GpibDeviceConfig& aux = config.auxGpib[0];
    kav::CopyText(aux.deviceName, sizeof aux.deviceName, "Genix");
    aux.enabled = 1;
    aux.primaryAddress = kGeneratorAddress;
    aux.eotMode = 1;
    aux.timeoutSec = 5;
    kav::CopyText(config.siclInterface, sizeof config.siclInterface, "hpib");
  }
};

// Call, in-band blocking with the generator 15 and 10 MHz below and above the 2140.0 MHz carrier, release:
// the generator answers as the "Ordal" model, so the interferer comes from its own command set; the four
// readings meet the 0.1 % limit, the last one exactly.
TEST_F(AuxRun, InBandBlockingWithTheGeneratorOnTheCall) {
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"WcdmaConnect.so", "WCDMA Call Setup"},
                                    {"Gen3gBlocking.so", "WCDMA UE In-band Blocking (Tavex/Ordal)"},
                                    {"WcdmaHangup.so", "WCDMA Call Release"}}));
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();

  const SubModuleLink& link = *app_.link;
  // The initialisation, the call, the blocking item's one verdict, the release.
  EXPECT_EQ(link.PassedCount.load(), 4);
  EXPECT_EQ(link.FailedCount.load(), 0);
  EXPECT_EQ(link.NanCount.load(), 0);

  ASSERT_EQ(app_.document->measBlocks.size(), 4u);
  ASSERT_EQ(app_.document->paramBlocks[2].size(), sizeof(gen3gblocking::BlockingParams));
  ASSERT_EQ(app_.document->measBlocks[2].size(), sizeof(gen3gblocking::BlockingMeas));
  gen3gblocking::BlockingParams p;
  std::memcpy(&p, app_.document->paramBlocks[2].data(), sizeof p);
  gen3gblocking::BlockingMeas m;
  std::memcpy(&m, app_.document->measBlocks[2].data(), sizeof m);
  EXPECT_DOUBLE_EQ(p.CenterFrequency, 2140.0);
  EXPECT_EQ(p.DlChannel, 10700);
  EXPECT_EQ(p.Band, 1);
  EXPECT_EQ(p.CallEstablished, 1);
  EXPECT_EQ(p.NanFlag, 0);
  const double readings[] = {0.04, 0.06, 0.02, 0.10};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_DOUBLE_EQ(m.Ber[k], readings[k]);
    EXPECT_EQ(m.Passed[k], 1);
  }
  EXPECT_EQ(m.Executed, kav::kExecuted);

  std::string missing;
  EXPECT_TRUE(runfix::InOrder(
      runfix::Lines(runsim::ReadText(transcript_)),
      {{Wcdma(">> 33;PROC:SIGN:ACT CTM;*OPC?")},
       {Wcdma(">> 33; CONF:BSS:CHAN?;:CONF:NETW:OBAN?")},
       {Genix(">> *rst"), Genix(">> *idn?"), Genix("<< Ordal Technologies,E4438C,MY45091234,C.05.21")},
       {Genix(">> SOUR:FREQ:CW 2125.0 MHz")},
       {Genix(">> sour:W3GP:PRES")},
       {Genix(">> sour:W3GP:State ON;*WAI")},
       {Genix(">> outp:stat on;*wai")},
       {Wcdma(">> 33;INIT:RXQ:BER"), Wcdma(">> 33;FETC:RXQ:BER?"), Wcdma("<< 0.0400")},
       {Genix(">> SOUR:FREQ:CW 2130.0 MHz")},
       {Wcdma(">> 33;FETC:RXQ:BER?"), Wcdma("<< 0.0600")},
       {Genix(">> SOUR:FREQ:CW 2150.0 MHz")},
       {Wcdma(">> 33;FETC:RXQ:BER?"), Wcdma("<< 0.0200")},
       {Genix(">> SOUR:FREQ:CW 2155.0 MHz")},
       {Wcdma(">> 33;FETC:RXQ:BER?"), Wcdma("<< 0.1000")},
       {Wcdma(">> 33;PROC:SIGN:ACT CREL")}},
      &missing))
      << missing << "\n" << runsim::ReadText(transcript_);
  // The other command set never reaches the generator.
  EXPECT_EQ(runsim::ReadText(transcript_).find("sour:BB:W3GP"), std::string::npos);

  EXPECT_TRUE(runfix::InOrder(runfix::DrawReport(app_).texts,
                              {{"Call to Mobile:", "passed"},
                               {"In-band Blocking:"},
                               {"  Interferer: -15 MHz"},
                               {"  Interferer: -10 MHz"},
                               {"  Interferer: +10 MHz"},
                               {"  Interferer: +15 MHz"},
                               {"Call Release Test:", "passed"}},
                              &missing))
      << missing;
}

}  // namespace
