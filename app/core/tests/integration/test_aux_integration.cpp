// Whole WCDMA call runs with auxiliary GPIB instruments against the simulated tester: generator and analyzer items
// on one call, each instrument found by the name its item asks for, and what a silent instrument, a name no port
// carries and an item naming no instrument do to the run.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Ana3gTxSpur1Blocks.h"
#include "Gen3gBlockingBlocks.h"
#include "Gen3gSetupBlocks.h"
#include "RunFixture.h"
#include "kav/ItemSteps.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ReportDocument.h"

namespace {

std::string Wcdma(const std::string& text) { return "tester WCDMA19UEFDD_Sig " + text; }
std::string Genix(const std::string& text) { return "Genix - " + text; }
std::string Lumx(const std::string& text) { return "Lumx - " + text; }

// The generator's bus address on the GPIB stand-in.
constexpr uint16_t kGeneratorAddress = 5;
constexpr uint16_t kAnalyzerAddress = 7;

using runfix::AuxPort;

class AuxRun : public runfix::RunFixture {
protected:
  // The call setup lets the phone settle for seconds.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(PrepareScaled("kav_aux_run")); }
  // The simulator on aux-receiver.scn and the given further files, with a device for every port that has one.
  void StartSimWith(const std::vector<std::string>& more, const std::vector<AuxPort>& ports,
                    uint16_t auxTimeoutSec = 5) {
    std::vector<std::string> files{"aux-receiver.scn"};
    files.insert(files.end(), more.begin(), more.end());
    ASSERT_NO_FATAL_FAILURE(StartSimOn(files, DeviceArgs(ports)));
    ASSERT_NO_FATAL_FAILURE(UseGpibWithPorts(ports, auxTimeoutSec));
  }
  // The transcript's lines of one simulated device.
  std::vector<std::string> LinesOf(const std::string& device) {
    std::vector<std::string> lines;
    for (const std::string& line : Transcript())
      if (line.rfind(device + " ", 0) == 0) lines.push_back(line);
    return lines;
  }
};

// Call, in-band blocking with the generator 15 and 10 MHz below and above the 2140.0 MHz carrier, release:
// the generator answers as the "Ordal" model, so the interferer comes from its own command set; the four
// readings meet the 0.1 % limit, the last one exactly.
TEST_F(AuxRun, InBandBlockingWithTheGeneratorOnTheCall) {
  ASSERT_NO_FATAL_FAILURE(StartSimWith({}, {{"Genix", "Genix", kGeneratorAddress}}));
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

  // Each instrument's lines in their order; across instruments only where a step waits for an answer (a command
  // without one may reach the transcript after the next instrument's line).
  ExpectInOrder({{Wcdma(">> 33;PROC:SIGN:ACT CTM;*OPC?")},
                 {Wcdma(">> 33; CONF:BSS:CHAN?;:CONF:NETW:OBAN?")},
                 {Genix(">> *rst"), Genix(">> *idn?"), Genix("<< Ordal Technologies,E4438C,MY45091234,C.05.21")},
                 {Genix(">> SOUR:FREQ:CW 2125.0 MHz")},
                 {Genix(">> sour:W3GP:PRES")},
                 {Genix(">> sour:W3GP:State ON;*WAI")},
                 {Genix(">> outp:stat on;*wai")},
                 {Genix(">> SOUR:FREQ:CW 2130.0 MHz")},
                 {Genix(">> SOUR:FREQ:CW 2150.0 MHz")},
                 {Genix(">> SOUR:FREQ:CW 2155.0 MHz")}});
  ExpectInOrder({{Wcdma(">> 33; CONF:BSS:CHAN?;:CONF:NETW:OBAN?")},
                 {Wcdma(">> 33;INIT:RXQ:BER"), Wcdma(">> 33;FETC:RXQ:BER?"), Wcdma("<< 0.0400")},
                 {Wcdma(">> 33;FETC:RXQ:BER?"), Wcdma("<< 0.0600")},
                 {Wcdma(">> 33;FETC:RXQ:BER?"), Wcdma("<< 0.0200")},
                 {Wcdma(">> 33;FETC:RXQ:BER?"), Wcdma("<< 0.1000")},
                 {Wcdma(">> 33;PROC:SIGN:ACT CREL")}});
  // The other command set never reaches the generator.
  EXPECT_EQ(runsim::ReadText(transcript_).find("sour:BB:W3GP"), std::string::npos);

  ExpectInReport({{"Call to Mobile:", "passed"},
                  {"In-band Blocking:"},
                  {"  Interferer: -15 MHz"},
                  {"  Interferer: -10 MHz"},
                  {"  Interferer: +10 MHz"},
                  {"  Interferer: +15 MHz"},
                  {"Call Release Test:", "passed"}});
}


// The analyzer's preamble, then per range its sweep, limit line, check and peak, as the spurious item sends them.
std::vector<std::string> AnalyzerHears(const std::vector<std::string>& fails, const std::vector<std::string>& peaks) {
  std::vector<std::string> lines;
  for (const char* c : {"*rst", "syst:disp:upd on", "swe:poin 10001", "det:func rms", "inp:coup dc", "swe:time 500ms"})
    lines.push_back(Lumx(std::string(">> ") + c));
  const struct {
    const char *start, *stop, *rbw, *points, *limit;
  } ranges[] = {{"0.00900", "0.15000", "0.00100", "625", "-36.0"},
                {"0.15000", "30.00000", "0.01000", "10001", "-36.0"},
                {"30.00000", "1000.00000", "0.10000", "30001", "-36.0"},
                {"1000.00000", "1937.50000", "1.00000", "5001", "-30.0"},
                {"1962.50000", "2127.50000", "1.00000", "5001", "-30.0"},
                {"2152.50000", "12750.00000", "1.00000", "30001", "-30.0"}};
  for (size_t r = 0; r < std::size(ranges); ++r) {
    const auto& g = ranges[r];
    const std::string s(g.start), e(g.stop), lim(g.limit);
    // The reference level stands 20 dB below the phone's maximum power of 23.0 dBm.
    for (const std::string& c :
         {std::string("init:cont off"), "freq:star " + s + " MHz", "freq:stop " + e + " MHz",
          std::string("display:trace1:y:rlevel:offset 0.0 dB"), std::string("display:trace:y:rlevel 3.0 dBm"),
          "bwidth:res " + std::string(g.rbw) + " MHz", "swe:poin " + std::string(g.points),
          std::string("calc1:lim1:del"), std::string("calc1:lim1:name 'UpperLimit'"),
          std::string("calc1:lim1:cont:dom freq"), std::string("calc1:lim1:cont:unit hz"),
          std::string("calc1:lim1:cont:mode abs"), std::string("calc1:lim1:upp:stat on"),
          "calc1:lim1:cont " + s + " MHz, " + e + " MHz", std::string("calc1:lim1:cont:unit dbm"),
          std::string("calc1:lim1:upp:mode abs"), std::string("calc1:lim1:upp:stat on"),
          "calc1:lim1:upp " + lim + ", " + lim, std::string("calc1:lim1:upp:stat on"),
          std::string("calc1:lim1:stat on"), std::string("init;*wai"), std::string("calc1:lim1:fail?")})
      lines.push_back(Lumx(">> " + c));
    lines.push_back(Lumx("<< " + fails[r]));
    lines.push_back(Lumx(">> calc1:mark1:max"));
    lines.push_back(Lumx(">> calc1:mark1:y?"));
    lines.push_back(Lumx("<< " + peaks[r]));
  }
  return lines;
}

// Call, in-band blocking with the generator, the transmitter's spurious emissions with the analyzer, release and
// test end. The spurious ranges beside the carriers follow the call's channel, the reference level the phone's
// maximum power; the range from 30 MHz peaks above its line, so the spurious item alone fails.
TEST_F(AuxRun, BlockingThenSpuriousEmissionsOnOneCallAcrossBothInstruments) {
  ASSERT_NO_FATAL_FAILURE(StartSimWith(
      {"run-aux-spur.scn"}, {{"Genix", "Genix", kGeneratorAddress}, {"Lumx", "Lumx", kAnalyzerAddress}}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"WcdmaConnect.so", "WCDMA Call Setup"},
                                    {"Gen3gBlocking.so", "WCDMA UE In-band Blocking (Tavex/Ordal)"},
                                    {"Ana3gTxSpur1.so", "WCDMA UE TX Spur. Emissions 1 (Lumx)"},
                                    {"WcdmaHangup.so", "WCDMA Call Release"},
                                    {"EndOfTest.so", "Test End"}}));
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();

  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.PassedCount.load(), 4);
  EXPECT_EQ(link.FailedCount.load(), 1);
  EXPECT_EQ(link.NanCount.load(), 0);

  const CKavroDoc& doc = *app_.document;
  ASSERT_EQ(doc.measBlocks.size(), 6u);
  gen3gblocking::BlockingMeas blocking;
  ASSERT_EQ(doc.measBlocks[2].size(), sizeof blocking);
  std::memcpy(&blocking, doc.measBlocks[2].data(), sizeof blocking);
  EXPECT_EQ(blocking.Executed, kav::kExecuted);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(blocking.Passed[k], 1) << k;

  ana3gtxspur1::SpurParams p;
  ana3gtxspur1::SpurMeas m;
  ASSERT_EQ(doc.paramBlocks[3].size(), sizeof p);
  ASSERT_EQ(doc.measBlocks[3].size(), sizeof m);
  std::memcpy(&p, doc.paramBlocks[3].data(), sizeof p);
  std::memcpy(&m, doc.measBlocks[3].data(), sizeof m);
  EXPECT_EQ(p.DlChannel, 10700);
  EXPECT_EQ(p.Band, 1);
  EXPECT_DOUBLE_EQ(p.DlFrequency, 2140.0);
  EXPECT_DOUBLE_EQ(p.UlPower, 23.0);
  EXPECT_EQ(p.Count, 6);
  EXPECT_EQ(p.Passed, 0);
  EXPECT_DOUBLE_EQ(p.StopFrequencies[3], 1937.5);
  EXPECT_DOUBLE_EQ(p.StartFrequencies[4], 1962.5);
  EXPECT_DOUBLE_EQ(p.StopFrequencies[4], 2127.5);
  EXPECT_DOUBLE_EQ(p.StartFrequencies[5], 2152.5);
  const double peaks[6] = {-61.2, -58.4, -33.5, -44.8, -41.3, -47.6};
  for (int r = 0; r < 6; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(m.LimitsPassed[r], r == 2 ? 0 : 1);
    EXPECT_DOUBLE_EQ(m.PeakValues[r], peaks[r]);
  }
  EXPECT_EQ(m.Executed, 1);

  // The analyzer hears its preamble and the six ranges and nothing else; the generator none of it.
  EXPECT_EQ(LinesOf("Lumx"), AnalyzerHears({"0", "0", "1", "0", "0", "0"},
                                           {"-61.20", "-58.40", "-33.50", "-44.80", "-41.30", "-47.60"}));
  for (const std::string& line : LinesOf("Genix")) {
    EXPECT_EQ(line.find("calc1:"), std::string::npos) << line;
    EXPECT_EQ(line.find("swe:"), std::string::npos) << line;
  }
  // Across both instruments, by what each step waits for: the analyzer starts after the last BER reading, sweeps
  // after the tester has read the maximum power, and the call is released after the last peak.
  const std::string transcript = runsim::ReadText(transcript_);
  EXPECT_EQ(transcript.find("!! unknown"), std::string::npos) << transcript;
  ExpectInOrder({{Genix(">> *idn?"), Genix("<< Ordal Technologies,E4438C,MY45091234,C.05.21")},
                 {Wcdma(">> 33;FETC:RXQ:BER?"), Wcdma("<< 0.1000")},
                 {Lumx(">> *rst")},
                 {Wcdma(">> 33; fetch:pow:max?"), Wcdma("<< 0,0,0,0,23.0")},
                 {Lumx(">> init:cont off")},
                 {Lumx(">> calc1:mark1:y?"), Lumx("<< -47.60")},
                 {Wcdma(">> 33;PROC:SIGN:ACT CREL")}});

  ExpectInReport({{"Call to Mobile:", "passed"},
                  {"  Interferer: +15 MHz", "0.10 %", "0.10 %"},
                  {"UE TX Spur. Emissions 1:", "  9 kHz < f < 150 kHz", "-36.00 dBm", "-61.20 dBm"},
                  {"UE TX Spur. Emissions 1:", "  30 MHz < f < 1 GHz", "-36.00 dBm", "-33.50 dBm"},
                  {"UE TX Spur. Emissions 1:", "  1 GHz < f < 1937.5 MHz", "-30.00 dBm", "-44.80 dBm"},
                  {"UE TX Spur. Emissions 1:", "  1962.5 MHz < f < 2127.5 MHz"},
                  {"UE TX Spur. Emissions 1:", "  2152.5 MHz < f < 12.75 GHz", "-30.00 dBm", "-47.60 dBm"},
                  {"Call Release Test:", "passed"},
                  {"4 Tests passed / 1 Tests failed"}});
}

// The generator takes its reset but never answers the identity query: the AUX1 time-out. Set to pause at a
// time-out, the run pauses with the AUX1 message and the operator stops it; set to jump to the test end, it goes
// there without a word. Either way the receiver item measures nothing and the generator hears no more.
struct SilentCase {
  const char* name;
  bool jumpToEnd;
  std::vector<int> messages;
};
void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.name; }

class AuxRunSilentGenerator : public AuxRun, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(AuxRunSilentGenerator, GivesTheAux1TimeOut) {
  const SilentCase& c = GetParam();
  // One second of generator time-out: a tenth of a second at the scaled time.
  ASSERT_NO_FATAL_FAILURE(StartSimWith({"run-aux-silent.scn"}, {{"Genix", "Genix", kGeneratorAddress}}, 1));
  app_.config->jumpToEndOfTest = c.jumpToEnd ? 1 : 0;
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"WcdmaConnect.so", "WCDMA Call Setup"},
                                    {"Gen3gBlocking.so", "WCDMA UE In-band Blocking (Tavex/Ordal)"},
                                    {"WcdmaHangup.so", "WCDMA Call Release"},
                                    {"EndOfTest.so", "Test End"}}));
  ASSERT_TRUE(control_.OnCommand(kav::app::ID_START));
  if (!c.messages.empty()) {
    ASSERT_TRUE(dialogs_.WaitForMessages(c.messages.size()));
    const int mode = app_.runMode.load();
    EXPECT_TRUE(mode == RunModePauseRequested || mode == RunModePaused) << mode;
    ASSERT_TRUE(control_.OnCommand(kav::app::ID_STOP));
  }
  ASSERT_TRUE(EndsInTime());
  EXPECT_EQ(app_.runMode.load(), RunModeIdle);
  std::vector<std::string> expected;
  for (int id : c.messages) expected.push_back(kav::app::AppString(id));
  EXPECT_EQ(dialogs_.Texts(), expected);

  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.PassedCount.load(), 2);
  // The blocking test never measured: a run that reaches the test end without it has not shown the phone to pass.
  EXPECT_EQ(link.FailedCount.load(), c.jumpToEnd ? 1 : 0);
  EXPECT_EQ(link.NanCount.load(), 0);
  const CKavroDoc& doc = *app_.document;
  ASSERT_EQ(doc.measBlocks.size(), 5u);
  gen3gblocking::BlockingMeas m;
  ASSERT_EQ(doc.measBlocks[2].size(), sizeof m);
  std::memcpy(&m, doc.measBlocks[2].data(), sizeof m);
  EXPECT_EQ(m.Executed, 0);

  EXPECT_EQ(LinesOf("Genix"), (std::vector<std::string>{Genix(">> *rst"), Genix(">> *idn?"), Genix("!! never")}));
  const std::string transcript = runsim::ReadText(transcript_);
  EXPECT_EQ(transcript.find("RXQ:BER"), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("ACT CREL"), std::string::npos) << transcript;

  // The report says so; the counts appear only where the test end was reached.
  const std::vector<std::string> report = runfix::DrawReport(app_).texts;
  runfix::ExpectGroupsInOrder(report, {{"Call to Mobile:", "passed"},
                                       {"In-band Blocking:", "", "not performed"},
                                       {"Call Release Test:", "not performed"}});
  EXPECT_EQ(std::count(report.begin(), report.end(), "2 Tests passed / 1 Tests failed"), c.jumpToEnd ? 1 : 0);
  EXPECT_EQ(std::count(report.begin(), report.end(), "Run ended early at test 3: no answer came"), c.jumpToEnd ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, AuxRunSilentGenerator,
                         ::testing::Values(SilentCase{"PausesWithTheMessage", false, {kav::app::IDS_GPIB_TIMEOUT_AUX1}},
                                           SilentCase{"JumpsToTheTestEnd", true, {}}),
                         [](const ::testing::TestParamInfo<SilentCase>& info) { return std::string(info.param.name); });

// The spurious item asks for the analyzer by a name no enabled port carries: the run stops with the message
// naming it before anything reaches an instrument, the call left standing and the test end not reached.
struct UnknownNameCase {
  const char* name;
  std::vector<AuxPort> ports;
  int messageId;
};
void PrintTo(const UnknownNameCase& c, std::ostream* os) { *os << c.name; }

class AuxRunAnalyzerName : public AuxRun, public ::testing::WithParamInterface<UnknownNameCase> {};

TEST_P(AuxRunAnalyzerName, StopsTheRunWhenNoPortCarriesIt) {
  const UnknownNameCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartSimWith({"run-aux-spur.scn"}, c.ports));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"WcdmaConnect.so", "WCDMA Call Setup"},
                                    {"Ana3gTxSpur1.so", "WCDMA UE TX Spur. Emissions 1 (Lumx)"},
                                    {"WcdmaHangup.so", "WCDMA Call Release"},
                                    {"EndOfTest.so", "Test End"}}));
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{kav::AppStringWith(c.messageId, "Lumx")});

  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.PassedCount.load(), 2);
  EXPECT_EQ(link.FailedCount.load(), 0);
  EXPECT_EQ(link.NanCount.load(), 0);
  const CKavroDoc& doc = *app_.document;
  ASSERT_EQ(doc.measBlocks.size(), 5u);
  ana3gtxspur1::SpurMeas m;
  ASSERT_EQ(doc.measBlocks[2].size(), sizeof m);
  std::memcpy(&m, doc.measBlocks[2].data(), sizeof m);
  EXPECT_EQ(m.Executed, 0);

  // The analyzer's first command went nowhere, and the run sent nothing after it.
  EXPECT_TRUE(LinesOf("Genix").empty());
  EXPECT_TRUE(LinesOf("Lumx").empty());
  const std::vector<std::string> transcript = runfix::Lines(runsim::ReadText(transcript_));
  ASSERT_FALSE(transcript.empty());
  EXPECT_EQ(transcript.back(), Wcdma("<< \"0987654321\"")) << "the call set-up's last answer";

  const std::vector<std::string> report = runfix::DrawReport(app_).texts;
  runfix::ExpectGroupsInOrder(
      report, {{"Call to Mobile:", "passed"},
               {"UE TX Spur. Emissions 1:", "  9 kHz < f < 150 kHz", "-36.00 dBm", "not performed"},
               {"Call Release Test:", "not performed"}});
}

INSTANTIATE_TEST_SUITE_P(
    Ports, AuxRunAnalyzerName,
    ::testing::Values(UnknownNameCase{"NoPortOfThatName", {{"Genix", "Genix", kGeneratorAddress}}, kav::app::IDS_AUX_DEVICE_UNKNOWN},
                      // The analyzer listens at the disabled port's address, and still hears nothing.
                      UnknownNameCase{"ItsPortDisabled",
                                      {{"Genix", "Genix", kGeneratorAddress}, {"Lumx", "Lumx", kAnalyzerAddress, false}},
                                      kav::app::IDS_AUX_DEVICE_DISABLED}),
    [](const ::testing::TestParamInfo<UnknownNameCase>& info) { return std::string(info.param.name); });

// "Ordal 3G Settings" names no device, so its commands go to the first port whose name is empty, though a named
// port comes before it and another unnamed one after it; the blocking item behind it finds its generator by name
// again. The item sends the enhanced channels' settings and reads their error rates back.
TEST_F(AuxRun, UnnamedSetupTakesTheFirstUnnamedPort) {
  ASSERT_NO_FATAL_FAILURE(StartSimWith(
      {"run-aux-setup.scn"},
      {{"Genix", "Genix", kGeneratorAddress}, {"", "Unnamed", 6}, {"", "Spare", 8}}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"WcdmaConnect.so", "WCDMA Call Setup"},
                                    {"Gen3gSetup.so", "Ordal 3G Settings"},
                                    {"Gen3gBlocking.so", "WCDMA UE In-band Blocking (Tavex/Ordal)"},
                                    {"WcdmaHangup.so", "WCDMA Call Release"},
                                    {"EndOfTest.so", "Test End"}}));
  {
    gen3gsetup::SetupParams p;
    ASSERT_EQ(app_.sequenceParams[2].size(), sizeof p);
    std::memcpy(&p, app_.sequenceParams[2].data(), sizeof p);
    p.SkipEnhanced = 0;
    std::memcpy(app_.sequenceParams[2].data(), &p, sizeof p);
  }
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();

  // The settings item gives no verdict; the initialisation, the call, the blocking and the release pass.
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.PassedCount.load(), 4);
  EXPECT_EQ(link.FailedCount.load(), 0);
  EXPECT_EQ(link.NanCount.load(), 0);

  const CKavroDoc& doc = *app_.document;
  ASSERT_EQ(doc.measBlocks.size(), 6u);
  gen3gsetup::SetupMeas setup;
  ASSERT_EQ(doc.measBlocks[2].size(), sizeof setup);
  std::memcpy(&setup, doc.measBlocks[2].data(), sizeof setup);
  EXPECT_DOUBLE_EQ(setup.DcchBitError, 1.2);
  EXPECT_DOUBLE_EQ(setup.DtchBitError, 0.5);
  EXPECT_DOUBLE_EQ(setup.DcchBlockError, 3.0);
  EXPECT_DOUBLE_EQ(setup.DtchBlockError, 2.5);
  EXPECT_EQ(setup.DcchBitErrorMeasured + setup.DtchBitErrorMeasured + setup.DcchBlockErrorMeasured +
                setup.DtchBlockErrorMeasured,
            4);
  gen3gblocking::BlockingMeas blocking;
  ASSERT_EQ(doc.measBlocks[3].size(), sizeof blocking);
  std::memcpy(&blocking, doc.measBlocks[3].data(), sizeof blocking);
  EXPECT_EQ(blocking.Executed, kav::kExecuted);

  std::vector<std::string> unnamed;
  for (const char* c : {"POW 0.0", "FREQ:CW 1950.0 MHz", "W3GP:LINK REV", "W3GP:PPAR:SCCP:SRAT D15K",
                        "W3GP:MST1:SCOD #H0", "W3GP:MST1:DPCC:TFCI 3", "W3GP:MST1:DPCC:TFCI:STAT ON", "W3GP:SLEN 4",
                        "W3GP:FILT:MODE LEVM", "W3GP:MST1:TPC:PATT #B0,1", "W3GP:MST1:TPC:DATA PATT",
                        "W3GP:MST1:DPCC:TPC:MIS OFF", "W3GP:MST1:DPCC:TPC:PST 0.0", "W3GP:MST1:DPDC:ORAT D960K",
                        "W3GP:TRIG:SOUR INT", "W3GP:TRIG:OUTP CSP", "W3GP:FILT:MODE LACP", "W3GP:MST:ENH:CCOD:STAT OFF",
                        "W3GP:MST1:DPDC1:DATA ONE", "W3GP:MST:ENH:SLEN 100", "W3GP:MST:ENH:DERR:BIT:STAT OFF",
                        "W3GP:MST:ENH:DERR:BLOC:STAT OFF", "W3GP:MST:ENH:STAT ON"})
    unnamed.push_back(std::string("Unnamed - >> ") + c);
  for (const char* c : {"W3GP:MST1:STAT ON;*OPC?", "W3GP:STAT ON;*OPC?", "OUTP ON;*OPC?", "*OPC?"}) {
    unnamed.push_back(std::string("Unnamed - >> ") + c);
    unnamed.push_back("Unnamed - << 1");
  }
  for (const auto& [query, answer] : {std::pair{"W3GP:MST:ENH:DERR:BIT:DCCH?", "0.0120"},
                                      {"W3GP:MST:ENH:DERR:BIT:DTCH?", "0.0050"},
                                      {"W3GP:MST:ENH:DERR:BLOC:DCCH?", "0.0300"},
                                      {"W3GP:MST:ENH:DERR:BLOC:DTCH?", "0.0250"}}) {
    unnamed.push_back(std::string("Unnamed - >> ") + query);
    unnamed.push_back(std::string("Unnamed - << ") + answer);
  }
  EXPECT_EQ(LinesOf("Unnamed"), unnamed);
  EXPECT_TRUE(LinesOf("Spare").empty());
  const std::vector<std::string> genix = LinesOf("Genix");
  ASSERT_FALSE(genix.empty());
  EXPECT_EQ(genix.front(), Genix(">> *rst")) << "the generator hears the blocking item first";
  for (const std::string& line : genix) EXPECT_EQ(line.find("W3GP:MST"), std::string::npos) << line;
  ExpectInOrder({{Wcdma(">> 33;SIGN:CNUM?")},
                 {"Unnamed - >> W3GP:MST:ENH:DERR:BLOC:DTCH?", "Unnamed - << 0.0250"},
                 {Genix(">> *idn?"), Genix("<< Ordal Technologies,E4438C,MY45091234,C.05.21")},
                 {Wcdma(">> 33;FETC:RXQ:BER?"), Wcdma("<< 0.1000")},
                 {Wcdma(">> 33;PROC:SIGN:ACT CREL")}});

  ExpectInReport({{"Call to Mobile:", "passed"},
                  {"Ordal RF Output Frequency 1950.0 MHz, Level 0.0 dBm",
                   "DCCH Resulting Bit Error 1.20%, Block Error 3.00 % ",
                   "DTCH Resulting Bit Error 0.50%, Block Error 2.50 % "},
                  {"In-band Blocking:"},
                  {"Call Release Test:", "passed"}});
}

}  // namespace
