// The WCDMA test set and echo test on a call against the simulated tester through the real sequencer: call setup,
// the test set's default selection, the operator's echo verdict, the release; the blocks, the counters, the drawn
// report, an XML export of it and the transcript.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunFixture.h"
#include "WcdmaBerSweepBlocks.h"
#include "WcdmaEchoBlocks.h"
#include "WcdmaSuiteBlocks.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/ui/ExportDispatch.h"

namespace {

using namespace wcdmasuite;

using runfix::BlockAs;

std::string Wcdma(const std::string& text) { return "tester WCDMA19UEFDD_Sig " + text; }

class WcdmaMeasRun : public runfix::RunFixture {
protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Prepare("kav_wcdma_meas_run")); }
  // The cell and call of one scenario, the measurements' answers of the others. A file whose entries must win
  // over the call's own (the call state) comes first.
  void StartTester(const std::vector<const char*>& measurements, const char* first = nullptr) {
    std::vector<std::string> files;
    if (first != nullptr) files.push_back(first);
    files.push_back("wcdma-call.scn");
    files.insert(files.end(), measurements.begin(), measurements.end());
    ASSERT_NO_FATAL_FAILURE(StartSimOn(files));
    ASSERT_NO_FATAL_FAILURE(UseGpib());
  }
  // Call setup, the test set with its default selection and the release, run to the end.
  void RunTestset() {
    ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                      {"WcdmaConnect.so", "WCDMA Call Setup"},
                                      {"WcdmaSuite.so", "WCDMA Call Testset"},
                                      {"WcdmaHangup.so", "WCDMA Call Release"}}));
    ASSERT_NO_FATAL_FAILURE(Run());
  }
  SuiteMeas TestsetMeas() const {
    EXPECT_GE(app_.document->measBlocks.size(), 3u);
    if (app_.document->measBlocks.size() < 3) return SuiteMeas{};
    return BlockAs<SuiteMeas>(app_.document->measBlocks[2]);
  }
  static size_t Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
  }
};

// Call, test set, echo test answered Yes, release: every judged value passes, and what was measured reaches the
// blocks, the report and the export.
TEST_F(WcdmaMeasRun, TestsetEchoAndRelease) {
  ASSERT_NO_FATAL_FAILURE(StartTester({"wcdma-meas.scn"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"WcdmaConnect.so", "WCDMA Call Setup"},
                                    {"WcdmaSuite.so", "WCDMA Call Testset"},
                                    {"WcdmaEcho.so", "WCDMA Echotest"},
                                    {"WcdmaHangup.so", "WCDMA Call Release"}}));
  // The operator heard the echo.
  dialogs_.QueueDialog([](kav::dlg::DialogSession&) { return kav::IDOK; });
  ASSERT_NO_FATAL_FAILURE(Run());
  const auto shown = dialogs_.Log();
  ASSERT_EQ(shown.size(), 1u) << (shown.empty() ? std::string() : shown.front().text);
  EXPECT_EQ(shown[0].kind, "dialog");
  EXPECT_EQ(shown[0].result, kav::IDOK);

  // The call and its open-loop power, eleven modulation values, BER, BLER and DBLER, maximum and minimum power,
  // four ACLR ratios and the occupied bandwidth, the echo, the release.
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.PassedCount.load(), 25);
  EXPECT_EQ(link.FailedCount.load(), 0);
  EXPECT_EQ(link.NanCount.load(), 0);

  const CKavroDoc& doc = *app_.document;
  ASSERT_EQ(doc.measBlocks.size(), 5u);
  {
    ASSERT_EQ(doc.measBlocks[2].size(), sizeof(SuiteMeas));
    const auto m = BlockAs<SuiteMeas>(doc.measBlocks[2]);
    const auto p = BlockAs<SuiteParams>(doc.paramBlocks[2]);
    EXPECT_EQ(p.TpcAlgorithmMode, 1) << "ALG1 with 1 dB steps";
    // Average values of the modulation answer; the magnitude is judged where the sign says nothing.
    const struct {
      const char* name;
      const Result& result;
      double expected;
    } judged[] = {
        {"EVM peak", m.EvmPeak, 12.50},
        {"EVM RMS", m.EvmRms, 3.20},
        {"magnitude error peak", m.PeakMagnitudeError, 8.40},
        {"phase error RMS", m.RmsPhaseError, 1.50},
        {"origin offset", m.OriginOffset, -42.50},
        {"I/Q imbalance", m.IqImbalance, -38.00},
        {"carrier frequency error", m.CarrierFreqError, -18.00},
        {"waveform quality", m.WaveformQuality, 0.998},
        {"UE power", m.UePowerModulation, 0.40},
        {"maximum power RMS", m.MaxPowerRms, 21.60},
        {"minimum power RMS", m.MinPowerRms, -55.70},
        {"ACLR -2", m.AclrM2Rms, -48.90},
        {"ACLR -1", m.AclrM1Rms, -38.70},
        {"ACLR +1", m.AclrP1Rms, -38.90},
        {"ACLR +2", m.AclrP2Rms, -49.10},
        {"occupied bandwidth", m.OccupiedBw, 4.16},
        {"BER", m.Ber, 0.012},
    };
    for (const auto& j : judged) {
      EXPECT_DOUBLE_EQ(j.result.Value, j.expected) << j.name;
      EXPECT_EQ(j.result.Passed, 1) << j.name;
      EXPECT_EQ(j.result.Executed, kav::kExecuted) << j.name;
    }
    // Not selected by default: nothing judged, nothing stored.
    for (const Result* r : {&m.CodePeakDomainError, &m.MaxPowerPeak, &m.AclrM1Peak, &m.IlpAvgTpc1, &m.RscpMin})
      EXPECT_EQ(r->Executed, 0);
    EXPECT_EQ(m.EmissionMaskExecuted, 0);
    EXPECT_EQ(m.CdpISize, 0);
    EXPECT_DOUBLE_EQ(m.AclrCenterRms, 21.20);
    EXPECT_DOUBLE_EQ(m.OcnsLevel, -1.22);
    EXPECT_EQ(m.OcnsLevelMeasured, 1);
  }
  {
    const auto m = BlockAs<wcdmaecho::EchoResult>(doc.measBlocks[3]);
    EXPECT_EQ(m.EchoPassed, 1);
    EXPECT_EQ(m.EchoState, 1);
    EXPECT_EQ(BlockAs<wcdmaecho::EchoParams>(doc.paramBlocks[3]).TpcAlgorithmMode, 1);
  }

  // The report: each value with its limits in the order the item draws them; the phase error in degrees.
  const runfix::DrawnReport report = runfix::DrawReport(app_);
  runfix::ExpectGroupsInOrder(
      report.texts,
      {{"Call to Mobile:", "passed"},
       {"DL Channel 10562, Attenuation (In/Out) 0.0 / 0.0 dB, Averaging: 10", "Maximum RMS Power:", "19.00 dBm",
        "23.00 dBm", "21.60 dBm"},
       {"Minimum RMS Power:", "-50.00 dBm", "-55.70 dBm"},
       {"DL Channel 10562, Attenuation (In/Out) 0.0 / 0.0 dB, Averaging: 10, RF Target Level  0.0 dBm",
        "WCDMA Demodulation (Average Values)", "Carrier Frequency Error:", "-200.00 Hz", "200.00 Hz", "-18.00 Hz"},
       {"Error Vector Magnitude (RMS):", "17.50 %", "3.20 %"},
       {"Phase Error (RMS):", "10.00 \xB0", "1.50 \xB0"},
       {"UE Power:", "-3.00 dBm", "3.00 dBm", "0.40 dBm"},
       {"ACLR FFT/OBW, 640 Chips (Average Values)", "ACLR Channel -2 (RMS):", "-43.00 dBc", "-48.90 dBc"},
       {"Occupied Bandwidth:", "5.00 MHz", "4.16 MHz"},
       {"DL Channel 10562, Attenuation (In/Out) 0.0 / 0.0 dB, Averaging: 41",
        "RF  Level  -106.7 dBm, P-CPICH -3.3 dB, DPDCH -10.3 dB, OCNS -1.2 dB", "BER:", "0.10 %", "0.01 %"},
       {"DL Channel 10562, Attenuation (In/Out) 0.0 / 0.0 dB, RF Target Level  0.0 dBm", "Echotest:", "passed"},
       {"Call Release Test:", "passed"}});

  // One XML export of the report, as the autosave of a run writes it: a step per verdict, all passed, the degree
  // sign in UTF-8.
  app_.exportTargetPath = (dir_ / "report.XML").string();
  kav::ui::ExportOptions options;
  options.caller = kav::ui::ExportCaller::Autosave;
  ASSERT_EQ(kav::ui::ExportReport(app_, kav::ui::ExportFormat::Xml, options), kav::ui::ExportOutcome::Exported);
  const std::string xml = runsim::ReadText((dir_ / "report.XML").string());
  std::vector<std::string> xmlLines = runfix::Lines(xml);
  for (std::string& line : xmlLines)
    if (!line.empty() && line.back() == '\r') line.pop_back();  // the file is written with CR LF
  std::vector<std::string> statuses;
  for (const std::string& line : xmlLines)
    if (line.rfind("<Status>", 0) == 0) statuses.push_back(line);
  EXPECT_EQ(statuses, std::vector<std::string>(25, "<Status>Passed</Status>"));
  runfix::ExpectGroupsInOrder(
      xmlLines,
      {{"<description>Maximum_RMS_Power</description>", "<Low_Limit>19.00</Low_Limit>",
        "<High_Limit>23.00</High_Limit>", "<Measurement_Value>21.60</Measurement_Value>",
        "<Unit>dBm</Unit>"},
       {"<description>Phase_Error__RMS_</description>", "<Low_Limit></Low_Limit>",
        "<High_Limit>10.00</High_Limit>", "<Measurement_Value>1.50</Measurement_Value>",
        "<Unit>\xC2\xB0</Unit>"},
       {"<description>Occupied_Bandwidth</description>"},
       {"<description>Echotest</description>"}});

  // The transcript: the test set after the call on the tester's band and channel (nothing set again), its RF level
  // for the BER first, the cell back at -50.6 dBm and the call checked before the power measurements; the
  // closed-loop power settled at once; the echo test's own opening, the release.
  const std::vector<std::string> transcript = runfix::Lines(runsim::ReadText(transcript_));
  ExpectInOrder(
      {{Wcdma(">> 33;PROC:SIGN:ACT CTM;*OPC?")},
       {Wcdma(">> 33;INP:STAT?"), Wcdma("<< RF2"), Wcdma(">> 33;SIGN:STAT?"), Wcdma("<< CEST"),
        Wcdma(">> 33;CONF:NETW:OBAN?"), Wcdma("<< OB1"), Wcdma(">> 33;CONF:BSS:CHAN?"), Wcdma("<< 10562"),
        Wcdma(">> 33;CONF:BSS:OPOW -106.70")},
       {Wcdma(">> 33;SENS:CORR:LOSS:INP2 0.0"), Wcdma(">> 33;SENS:CORR:LOSS:OUTP2 0.0"),
        Wcdma(">> 33;CONF:BSS:TPC:MODE?;SSIZ?"), Wcdma("<< ALG1,1")},
       {Wcdma(">> 33;CONF:RXQ:BER:CONT:TBL 41"), Wcdma(">> 33;INIT:RXQ:BER"), Wcdma(">> 33;CONF:BSS:OCNS?"),
        Wcdma("<< -1.22"), Wcdma(">> 33;CONF:MOD:OVER:WCDM:DPCH:CONT:STAT 10"),
        Wcdma(">> 33;READ:MOD:OVER:WCDM:DPCH?")},
       {Wcdma(">> 33;FETC:RXQ:BER?"), Wcdma("<< 0.0120,0.00,0.00"), Wcdma(">> 33;CONF:BSS:OPOW -50.60"),
        Wcdma(">> 33;SIGN:STAT?"), Wcdma("<< CEST"), Wcdma(">> 33;LEV:MODE MAN"), Wcdma(">> 33;LEV:MAX 35.0"),
        Wcdma(">> 33;CONF:BSS:TPC:PTYP ALL1")},
       {Wcdma(">> 33;READ:POW:MAX?")},
       {Wcdma(">> 33;READ:SPEC:MFFT:REL?")},
       {Wcdma(">> 33;LEV:MAX -35.0"), Wcdma(">> 33;CONF:BSS:TPC:PTYP ALL0")},
       {Wcdma(">> 33;READ:POW:MIN?")},
       {Wcdma(">> 33;CONF:BSS:TPC:PTYP CLOP;*OPC?"), Wcdma("<< 1"), Wcdma(">> 33;LEV:MODE AUT;*OPC?"), Wcdma("<< 1"),
        Wcdma(">> 33;TRIG:SOUR FRUN"), Wcdma(">> 33;CONF:NPOW:CONT 1,SING,NONE,NONE"), Wcdma(">> 33;READ:NPOW?"),
        Wcdma("<< 0.40,0,0,0,0,0"), Wcdma(">> 33;TRIG:SOUR SIGN"), Wcdma(">> 33;CONF:BSS:TPC:PTYP CLOP"),
        Wcdma(">> 33;INP:STAT?")},
       {Wcdma(">> 33;CONF:BSS:OPOW -50.60")},
       {Wcdma(">> 33;CONF:BSS:TPC:MODE?;SSIZ?"), Wcdma("<< ALG1,1")},
       {Wcdma(">> 33;PROC:SIGN:ACT CREL"), Wcdma(">> 33;SIGN:STAT?"), Wcdma("<< REG")}});
  // Tests outside the default selection send nothing.
  for (const char* skipped : {">> 33;READ:SPEC:MFIL:REL?", ">> 33;READ:SPEC:EMASK?", ">> 33;INIT:RXQ:UER", ">> 33;READ:CDP:AUT?", ">> 33;INIT:POW:ILTP;*OPC?"})
    EXPECT_EQ(std::count(transcript.begin(), transcript.end(), Wcdma(skipped)), 0) << skipped;
  for (const std::string& line : transcript) {
    EXPECT_EQ(line.find("!! unknown"), std::string::npos) << line;
    EXPECT_EQ(line.find("!! reject"), std::string::npos) << line;
  }
}

// The BER search: 2 dB steps down until the first error, back up, then finer steps until the BER reaches the
// search value; where it ends lies below the limit.
TEST_F(WcdmaMeasRun, BerSearchConverges) {
  ASSERT_NO_FATAL_FAILURE(StartTester({"wcdma-meas.scn", "wcdma-meas-ber.scn"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"WcdmaConnect.so", "WCDMA Call Setup"},
                                    {"WcdmaBerSweep.so", "WCDMA BER Search"},
                                    {"WcdmaHangup.so", "WCDMA Call Release"}}));
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Log().empty()) << dialogs_.Log().front().text;
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.PassedCount.load(), 4) << "call, open-loop power, search, release";
  EXPECT_EQ(link.FailedCount.load(), 0);
  EXPECT_EQ(link.NanCount.load(), 0);

  const CKavroDoc& doc = *app_.document;
  ASSERT_EQ(doc.measBlocks.size(), 4u);
  const auto p = BlockAs<wcdmabersweep::BerSweepParams>(doc.paramBlocks[2]);
  const auto m = BlockAs<wcdmabersweep::BerSweepMeas>(doc.measBlocks[2]);
  EXPECT_NEAR(p.TxLevel, -108.6, 1e-9);
  EXPECT_EQ(m.SearchExecuted, kav::kExecuted);
  EXPECT_EQ(m.SearchPassed, 1);
  EXPECT_EQ(m.LastPointIndex, 4);
  // The fine phase's points, from its restart 2 dB above the first error.
  const double ber[5] = {0.0, 0.1, 0.6, 0.8, 1.2};
  const double level[5] = {-108.0, -108.2, -108.4, -108.5, -108.6};
  for (int i = 0; i < 5; ++i) {
    EXPECT_DOUBLE_EQ(m.BerValues[i], ber[i]) << i;
    EXPECT_NEAR(m.UsedRfLevels[i], level[i], 1e-9) << i;
  }
  EXPECT_DOUBLE_EQ(m.Bler, 0.2);
  EXPECT_DOUBLE_EQ(m.OcnsLevel, -1.22);

  ExpectInReport({{"DL Channel 10562, Attenuation (In/Out) 0.0 / 0.0 dB, Averaging: 82,Target 1.00% BER",
                   "RF  Start Level  -100.0 dBm, P-CPICH -3.3 dB, DPDCH -10.3 dB, OCNS -1.2 dB",
                   "BER Search:", "-108.60 dBm"},
                  {"Call Release Test:", "passed"},
                  {"BER Search Graphic"}});

  // Coarse steps with the short averaging, fine steps with the full one; the search ends at the BER over 1 %.
  std::vector<std::vector<std::string>> steps;
  for (const char* level : {"-100.00", "-102.00", "-104.00", "-106.00", "-108.00", "-110.00"})
    steps.push_back({Wcdma(">> 33;CONF:RXQ:BER:CONT:TBL 10"), Wcdma(std::string(">> 33;CONF:BSS:OPOW ") + level),
                     Wcdma(">> 33;SIGN:STAT?;:READ:RXQ:BER?")});
  for (const char* level : {"-108.00", "-108.20", "-108.40", "-108.50", "-108.60"})
    steps.push_back({Wcdma(">> 33;CONF:RXQ:BER:CONT:TBL 82"), Wcdma(std::string(">> 33;CONF:BSS:OPOW ") + level),
                     Wcdma(">> 33;SIGN:STAT?;:READ:RXQ:BER?")});
  steps.push_back({Wcdma("<< CEST;1.20,0.20,0.00"), Wcdma(">> 33;SIGN:STAT?"), Wcdma("<< CEST"),
                   Wcdma(">> 33;PROC:SIGN:ACT CREL")});
  const std::vector<std::string> transcript = runfix::Lines(runsim::ReadText(transcript_));
  ExpectInOrder(steps);
  EXPECT_EQ(std::count(transcript.begin(), transcript.end(), Wcdma(">> 33;SIGN:STAT?;:READ:RXQ:BER?")), 11);
}

// The tester answers "NAN" for BER and BLER: both stored as invalid and counted so, DBLER judged; the run goes on
// through the power measurements to the release.
TEST_F(WcdmaMeasRun, TestsetWithNanValuesGoesOn) {
  ASSERT_NO_FATAL_FAILURE(StartTester({"wcdma-meas.scn", "wcdma-meas-nan.scn"}));
  ASSERT_NO_FATAL_FAILURE(RunTestset());
  EXPECT_TRUE(dialogs_.Log().empty()) << dialogs_.Log().front().text;
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.NanCount.load(), 2);
  EXPECT_EQ(link.FailedCount.load(), 0);
  EXPECT_EQ(link.PassedCount.load(), 22) << "the default run's 25 without BER, BLER and the echo";
  const SuiteMeas m = TestsetMeas();
  EXPECT_EQ(m.Ber.Executed, kav::kExecutedInvalid);
  EXPECT_EQ(m.Bler.Executed, kav::kExecutedInvalid);
  EXPECT_EQ(m.Dbler.Executed, kav::kExecuted);
  EXPECT_EQ(m.Dbler.Passed, 1);
  EXPECT_EQ(m.MinPowerRms.Executed, kav::kExecuted);
  EXPECT_DOUBLE_EQ(m.MinPowerRms.Value, -55.70);
  const std::vector<std::string> transcript = Transcript();
  EXPECT_EQ(Count(transcript, Wcdma("<< NAN,NAN,0.00")), 1u);
  EXPECT_EQ(Count(transcript, Wcdma(">> 33;PROC:SIGN:ACT CREL")), 1u);
}

// The RMS minimum power reads "NAN": the power was never measured, and the 0 dBm the rule reads it as fails the
// upper limit, so the phone fails, with no number kept for it (an invalid result would let it pass with "NAN Counts As Failed" off); the run goes on
// through the ACLR to the release.
TEST_F(WcdmaMeasRun, TestsetWithNanPowerGoesOn) {
  ASSERT_NO_FATAL_FAILURE(StartTester({"wcdma-meas.scn", "wcdma-meas-nan-power.scn"}));
  ASSERT_NO_FATAL_FAILURE(RunTestset());
  EXPECT_TRUE(dialogs_.Log().empty()) << dialogs_.Log().front().text;
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.NanCount.load(), 0);
  EXPECT_EQ(link.FailedCount.load(), 1);
  EXPECT_EQ(link.PassedCount.load(), 23) << "the default run's 25 without the minimum power and the echo";
  const SuiteMeas m = TestsetMeas();
  EXPECT_EQ(m.MinPowerRms.Executed, kav::kExecuted);
  EXPECT_EQ(m.MinPowerRms.Passed, 0);
  EXPECT_TRUE(kav::IsNoNumber(m.MinPowerRms.Value)) << m.MinPowerRms.Value;
  EXPECT_EQ(m.MaxPowerRms.Passed, 1);
  EXPECT_EQ(m.AclrM1Rms.Passed, 1);
  const std::vector<std::string> transcript = Transcript();
  EXPECT_EQ(Count(transcript, Wcdma(">> 33;PROC:SIGN:ACT CREL")), 1u);
}

// The maximum power comes back with two parts: the test set stops with its message, stores no power and measures
// nothing after it; the run ends there.
TEST_F(WcdmaMeasRun, TestsetStopsOnShortAnswer) {
  ASSERT_NO_FATAL_FAILURE(StartTester({"wcdma-meas.scn", "wcdma-meas-short.scn"}));
  ASSERT_NO_FATAL_FAILURE(RunTestset());
  ASSERT_EQ(dialogs_.Log().size(), 1u);
  EXPECT_EQ(dialogs_.Log().front().text, "The number of return values was unexpected low !");
  const SuiteMeas m = TestsetMeas();
  EXPECT_EQ(m.Ber.Executed, kav::kExecuted) << "measured before the stop";
  for (const Result* r : {&m.MaxPowerRms, &m.MaxPowerPeak, &m.MinPowerRms, &m.AclrM1Rms}) EXPECT_EQ(r->Executed, 0);
  EXPECT_EQ(app_.link->FailedCount.load(), 0);
  const std::vector<std::string> transcript = Transcript();
  EXPECT_EQ(Count(transcript, Wcdma("<< 21.40,24.10")), 1u);
  for (const char* after : {">> 33;READ:SPEC:MFFT:REL?", ">> 33;READ:POW:MIN?", ">> 33;READ:NPOW?",
                            ">> 33;PROC:SIGN:ACT CREL"})
    EXPECT_EQ(Count(transcript, Wcdma(after)), 0u) << after;
}

// The phone drops the call after the BER measurement: the test set's call check stops it, and the run, with its
// message before any power measurement.
TEST_F(WcdmaMeasRun, TestsetStopsWhenTheCallDrops) {
  ASSERT_NO_FATAL_FAILURE(StartTester({"wcdma-meas.scn"}, "wcdma-meas-dropped.scn"));
  ASSERT_NO_FATAL_FAILURE(RunTestset());
  ASSERT_EQ(dialogs_.Log().size(), 1u);
  EXPECT_EQ(dialogs_.Log().front().text, "The call was dropped!");
  const SuiteMeas m = TestsetMeas();
  EXPECT_EQ(m.Ber.Executed, kav::kExecuted);
  EXPECT_EQ(m.MaxPowerRms.Executed, 0);
  const std::vector<std::string> transcript = Transcript();
  ExpectInOrder({{Wcdma(">> 33;FETC:RXQ:BER?"), Wcdma("<< 0.0120,0.00,0.00"),
                  Wcdma(">> 33;CONF:BSS:OPOW -50.60"), Wcdma(">> 33;SIGN:STAT?"), Wcdma("<< REG")}});
  EXPECT_EQ(Count(transcript, Wcdma(">> 33;READ:POW:MAX?")), 0u);
  EXPECT_EQ(Count(transcript, Wcdma(">> 33;PROC:SIGN:ACT CREL")), 0u);
}

class WcdmaMeasAllRun : public WcdmaMeasRun {
protected:
  // Every test selected: the UE reports wait out their hold-off and each ramp segment its settling, seconds of a
  // real run, a fraction of a second on the scaled time.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(PrepareScaled("kav_wcdma_meas_all_run")); }
};

// Call, the test set with every test the configuration dialog offers (the filter ACLR, the one of the two ACLR
// methods that also gives the UE power) and the release: every judged value passes; the reported ones, the
// traces, the codes and both ramps reach the block as answered, the report shows them.
TEST_F(WcdmaMeasAllRun, TestsetWithEveryTestPasses) {
  ASSERT_NO_FATAL_FAILURE(StartTester({"wcdma-meas.scn", "wcdma-meas-all.scn"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"WcdmaConnect.so", "WCDMA Call Setup"},
                                    {"WcdmaSuite.so", "WCDMA Call Testset"},
                                    {"WcdmaHangup.so", "WCDMA Call Release"}}));
  {
    SuiteParams p = BlockAs<SuiteParams>(app_.sequenceParams[2]);
    p.SelectedTests = 0x1FFFFFFFu & ~(AclrFft | SkipChannelSetup);
    p.SelectedTests2 = MaxPowerPeak | MinPowerPeak;
    std::memcpy(app_.sequenceParams[2].data(), &p, sizeof p);
  }
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Log().empty()) << dialogs_.Log().front().text;

  // Call and open-loop power, twelve modulation values, BER, BLER and DBLER, two RSCP values and the maximum
  // Ec/No, maximum and minimum power peak and RMS, eight ACLR ratios and the UE power, the emission mask, the
  // code domain power, the inner loop's TPC_cmd 1 pair, both ramps' two errors, the release.
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.PassedCount.load(), 42);
  EXPECT_EQ(link.FailedCount.load(), 0);
  EXPECT_EQ(link.NanCount.load(), 0);

  const CKavroDoc& doc = *app_.document;
  ASSERT_EQ(doc.measBlocks.size(), 4u);
  ASSERT_EQ(doc.measBlocks[2].size(), sizeof(SuiteMeas));
  const SuiteMeas m = TestsetMeas();
  EXPECT_EQ(BlockAs<SuiteParams>(doc.paramBlocks[2]).TpcAlgorithmMode, 1);
  const struct {
    const char* name;
    const Result& result;
    double expected;
  } judged[] = {
      {"EVM peak", m.EvmPeak, 12.50},
      {"code peak domain error", m.CodePeakDomainError, -35.00},
      {"waveform quality", m.WaveformQuality, 0.998},
      {"UE power at modulation", m.UePowerModulation, 0.40},
      {"BER", m.Ber, 0.012},
      {"DBLER", m.Dbler, 0.0},
      {"RSCP minimum", m.RscpMin, -57.0},
      {"RSCP maximum", m.RscpMax, -53.0},
      {"Ec/No maximum", m.EcNoMax, -4.5},
      {"maximum power peak", m.MaxPowerPeak, 24.10},
      {"maximum power RMS", m.MaxPowerRms, 21.60},
      {"minimum power peak", m.MinPowerPeak, -52.10},
      {"minimum power RMS", m.MinPowerRms, -55.70},
      {"ACLR -2 peak", m.AclrM2Peak, -45.20},
      {"ACLR -1 peak", m.AclrM1Peak, -35.10},
      {"ACLR +1 peak", m.AclrP1Peak, -35.40},
      {"ACLR +2 peak", m.AclrP2Peak, -45.60},
      {"ACLR -2 RMS", m.AclrM2Rms, -48.60},
      {"ACLR -1 RMS", m.AclrM1Rms, -38.40},
      {"ACLR +1 RMS", m.AclrP1Rms, -38.70},
      {"ACLR +2 RMS", m.AclrP2Rms, -48.80},
      {"UE power at ACLR", m.UePowerAclr, 0.60},
      {"inner loop average TPC1", m.IlpAvgTpc1, 0.02},
      {"inner loop maximum TPC1", m.IlpMaxTpc1, 0.10},
      {"full range maximum down", m.FullRangeMaxDown, 0.0},
      {"full range average down", m.FullRangeAvgDown, 0.0},
      {"full range maximum up", m.FullRangeMaxUp, 0.0},
      {"full range average up", m.FullRangeAvgUp, 0.0},
  };
  for (const auto& j : judged) {
    EXPECT_NEAR(j.result.Value, j.expected, 1e-9) << j.name;
    EXPECT_EQ(j.result.Passed, 1) << j.name;
    EXPECT_EQ(j.result.Executed, kav::kExecuted) << j.name;
  }
  // Reported, not judged.
  const struct {
    const char* name;
    double value, expected;
    uint8_t executed;
  } reported[] = {
      {"Ec/No minimum", m.EcNoMin.Value, -5.5, m.EcNoMin.Executed},
      {"UE BLER minimum", m.UeBlerMin.Value, -2.0, m.UeBlerMin.Executed},
      {"UE BLER maximum", m.UeBlerMax.Value, -1.5, m.UeBlerMax.Executed},
      {"UE TX power minimum", m.UeTxPowerMin.Value, -0.5, m.UeTxPowerMin.Executed},
      {"UE TX power maximum", m.UeTxPowerMax, 0.5, m.UeTxPowerMaxExecuted},
      {"timing error minimum", static_cast<double>(m.TimingErrorMin), 1023, m.TimingErrorMinExecuted},
      {"timing error maximum", static_cast<double>(m.TimingErrorMax), 1025, m.TimingErrorMaxExecuted},
      {"path loss", m.Pathloss.Value, 46.0, m.Pathloss.Executed},
  };
  for (const auto& r : reported) {
    EXPECT_DOUBLE_EQ(r.value, r.expected) << r.name;
    EXPECT_EQ(r.executed, kav::kExecuted) << r.name;
  }
  for (const Result* r : {&m.EcNoMin, &m.UeBlerMin, &m.UeBlerMax, &m.UeTxPowerMin, &m.Pathloss})
    EXPECT_EQ(r->Passed, 0);
  // Algorithm 1 judges only TPC_cmd 1; the occupied bandwidth belongs to the FFT ACLR.
  for (const Result* r : {&m.IlpAvgTpc0, &m.IlpMaxTpc0, &m.OccupiedBw}) EXPECT_EQ(r->Executed, 0);
  EXPECT_DOUBLE_EQ(m.AclrCenterPeak, 23.90);
  EXPECT_DOUBLE_EQ(m.AclrCenterRms, 21.30);

  EXPECT_EQ(m.EmissionMaskPassed, 1);
  EXPECT_EQ(m.EmissionMaskExecuted, kav::kExecuted);
  EXPECT_EQ(m.EmissionMaskGraphicExecuted, 1);
  EXPECT_DOUBLE_EQ(m.EmissionMaskGraphic[0], -68.5);
  EXPECT_DOUBLE_EQ(m.EmissionMaskGraphic[669], -20.0);
  EXPECT_DOUBLE_EQ(m.EmissionMaskGraphic[kMaskPoints - 1], -68.5);

  EXPECT_EQ(m.CdpISize, 64);
  EXPECT_EQ(m.CdpQSize, 64);
  EXPECT_DOUBLE_EQ(m.CdpIValues[1], -43.5);
  EXPECT_DOUBLE_EQ(m.CdpQValues[63], -42.5);
  EXPECT_DOUBLE_EQ(m.CdpMaximum, -36.2);
  EXPECT_EQ(m.CdpMaximumAtQ, 1);
  EXPECT_EQ(m.CdpMaximumChannel, 12);
  EXPECT_EQ(m.CdpErrorPassed, 1);
  EXPECT_EQ(m.CdpErrorExecuted, kav::kExecuted);

  const double ilp[22] = {0.2,  -0.8, -1.9, -2.9, -3.9, -4.8, -5.9, -6.9, -7.8, -8.8, -9.8,
                          -9.8, -8.8, -7.7, -6.8, -5.8, -4.8, -3.7, -2.8, -1.8, -0.8, 0.2};
  for (int i = 0; i < 22; ++i) EXPECT_DOUBLE_EQ(m.IlpValues[i], ilp[i]) << i;
  for (int i = 0; i < 20; ++i)
    EXPECT_NEAR(m.IlpSteps[i], i < 10 ? ilp[i + 1] - ilp[i] : ilp[i + 2] - ilp[i + 1], 0.005) << i;
  // Both ramps whole and in order: eight segments of eleven powers each, 1 dB apart, from the UE's maximum to
  // its minimum and back.
  for (int i = 0; i < kRampPoints; ++i) {
    EXPECT_DOUBLE_EQ(m.StepDownValues[i], std::max(23.0 - i, -57.0)) << i;
    EXPECT_DOUBLE_EQ(m.StepUpValues[i], std::min(-57.0 + i, 23.0)) << i;
  }

  // The report: power, modulation, the filter ACLR with its UE power, the mask, the UE reports at the BER level,
  // BER, code domain power with its channel, inner loop and ramps; then the graphs.
  ExpectInReport(
      {{"Maximum RMS Power:", "19.00 dBm", "23.00 dBm", "21.60 dBm", "Maximum Peak Power:", "19.00 dBm", "29.00 dBm",
        "24.10 dBm"},
       {"Minimum RMS Power:", "-50.00 dBm", "-55.70 dBm", "Minimum Peak Power:", "-47.00 dBm", "-52.10 dBm"},
       {"WCDMA Demodulation (Average Values)"},
       {"Code Peak Domain Error:", "-15.00 dB", "-35.00 dB"},
       {"ACLR Filter, 640 Chips (Average Values)", "ACLR Channel -2 (RMS):", "-43.00 dBc", "-48.60 dBc",
        "ACLR Channel -2 (Peak):", "-43.00 dBc", "-45.20 dBc"},
       {"ACLR Channel +2 (Peak):", "-43.00 dBc", "-45.60 dBc", "UE Power:", "-3.00 dBm", "3.00 dBm", "0.60 dBm"},
       {"DL Channel 10562, Attenuation (In/Out) 0.0 / 0.0 dB, Averaging: 10, 640 Chips", "Emission Mask:", "passed"},
       {"DL Channel 10562, Attenuation (In/Out) 0.0 / 0.0 dB, RF Level: -106.7 dBm",
        "Transport Channel BLER log10 (-2.0) - log10 (-1.5), UE Transmitted Power -0.5 - 0.5 dBm",
        "RX/TX time difference 1023.0 - 1025.0 Chip, Pathloss 46.0 dB", "UE Report CPICH RSCP Min:", "-60.00 dBm",
        "-57.00 dBm", "UE Report CPICH RSCP Max:", "-50.00 dBm", "-53.00 dBm", "UE Report Ec/No Max:", "-4.00 dB",
        "-4.50 dB"},
       {"BER:", "0.10 %", "0.01 %"},
       {"Code Domain Power:", "@ Channel Q:12", "-34.00 dB", "-36.20 dB"},
       {"Innerloop TPCcmd 1 Max. Error:", "Algorithm 1, 1dB Steps", "-0.50 dB", "0.50 dB", "0.10 dB",
        "Innerloop TPCcmd 1 Avg. Error:", "Algorithm 1, 1dB Steps", "-0.20 dB", "0.20 dB", "0.02 dB"},
       {"Fullrange Ramp Down Max. Error:", "0.50 dB", "0.00 dB", "Fullrange Ramp Down Avg. Error:", "0.20 dB",
        "0.00 dB"},
       {"Fullrange Ramp Up Max. Error:", "0.50 dB", "0.00 dB", "Fullrange Ramp Up Avg. Error:", "0.20 dB", "0.00 dB"},
       {"Call Release Test:", "passed"},
       {"Emission Mask Graph"},
       {"Code Domain Power I-Channel"},
       {"Code Domain Power Q-Channel"},
       {"Inner Loop TPC Graph"},
       {"Inner Loop TPC Step Graph"},
       {"Fullrange TPC Ramp Down"},
       {"Fullrange TPC Ramp Up"}});

  // The transcript: the UE reports set up before the modulation and read after the hold-off, all six; maximum
  // power, the filter ACLR and the mask under the full-power pattern; minimum power; the codes, the inner loop
  // and the two ramps, each segment started and read under its own level; the closed loop back before the release.
  const auto segment = [](bool down, int k) {
    std::string answer;
    for (int j = 0; j < 22; ++j) {
      const int i = 11 * k + j;
      answer += kav::Format(j == 0 ? "%.2f" : ",%.2f", down ? std::max(23.0 - i, -57.0) : std::min(-57.0 + i, 23.0));
    }
    return answer;
  };
  std::vector<std::vector<std::string>> wanted{
      {Wcdma(">> 33;CONF:RXQ:UER1:ENAB ON"), Wcdma(">> 33;CONF:RXQ:UER2:ENAB ON"),
       Wcdma(">> 33;CONF:RXQ:UER3:ENAB ON"), Wcdma(">> 33;CONF:RXQ:UER4:ENAB ON"),
       Wcdma(">> 33;CONF:RXQ:UER5:ENAB ON"), Wcdma(">> 33;CONF:RXQ:UER6:ENAB ON"), Wcdma(">> 33;INIT:RXQ:UER")},
      {Wcdma(">> 33;READ:MOD:OVER:WCDM:DPCH?")},
      {Wcdma(">> 33;FETC:RXQ:BER?"), Wcdma("<< 0.0120,0.00,0.00"), Wcdma(">> 33;SENS:RXQ:UER1?"),
       Wcdma("<< -57.00,-53.00"), Wcdma(">> 33;SENS:RXQ:UER2?"), Wcdma("<< -5.50,-4.50"),
       Wcdma(">> 33;SENS:RXQ:UER3?"), Wcdma("<< -2.00,-1.50"), Wcdma(">> 33;SENS:RXQ:UER4?"),
       Wcdma("<< -0.50,0.50"), Wcdma(">> 33;SENS:RXQ:UER5?"), Wcdma("<< 1023,1025"), Wcdma(">> 33;SENS:RXQ:UER6?"),
       Wcdma("<< 46,47"), Wcdma(">> 33;ABOR:RXQ:UER"), Wcdma(">> 33;CONF:BSS:OPOW -50.60"),
       Wcdma(">> 33;SIGN:STAT?"), Wcdma("<< CEST"), Wcdma(">> 33;LEV:MODE MAN"), Wcdma(">> 33;LEV:MAX 35.0"),
       Wcdma(">> 33;CONF:BSS:TPC:PTYP ALL1")},
      {Wcdma(">> 33;READ:POW:MAX?")},
      {Wcdma(">> 33;CONF:SPEC:MFIL:CONT:STAT 10"), Wcdma(">> 33;CONF:SPEC:MFIL:CONT:MLEN 640"),
       Wcdma(">> 33;READ:SPEC:MFIL:REL?")},
      {Wcdma(">> 33;ABOR:SPEC:MFIL"), Wcdma(">> 33;CONF:SPEC:EMASK:CONT:STAT 10"),
       Wcdma(">> 33;CONF:SPEC:EMASK:CONT:MLEN 640"), Wcdma(">> 33;READ:SPEC:EMASK?"), Wcdma("<< OK"),
       Wcdma(">> 33;CALC:ARR:SPEC:EMAS:CURR:MATC:LIM?"), Wcdma("<< OK,OK,OK,OK,OK,OK,OK,OK"),
       Wcdma(">> 33;FETC:ARR:SPEC:EMAS:AVER?")},
      {Wcdma(">> 33;ABOR:SPEC:EMASK"), Wcdma(">> 33;LEV:MODE MAN"), Wcdma(">> 33;LEV:MAX -35.0"),
       Wcdma(">> 33;CONF:BSS:TPC:PTYP ALL0")},
      {Wcdma(">> 33;READ:POW:MIN?")},
      {Wcdma(">> 33;CONF:BSS:TPC:PTYP CLOP;*OPC?"), Wcdma("<< 1"), Wcdma(">> 33;LEV:MODE AUT;*OPC?"), Wcdma("<< 1"),
       Wcdma(">> 33;READ:CDP:AUT?"), Wcdma("<< 0.40"), Wcdma(">> 33;CONF:CDP:AUT:CONT:DSF?"), Wcdma("<< 64"),
       Wcdma(">> 33;FETC:ARR:CDP:AUT:ISIG:CURR?")},
      {Wcdma(">> 33;FETC:ARR:CDP:AUT:QSIG:CURR?")},
      {Wcdma(">> 33;CONF:POW:ILTP:CONT:REP SING,NONE,NONE"),
       Wcdma(">> 33;CONF:POW:ILTP:CONT:TPCP:ALG 0,0,0,0,0,0,0,0,0,0"),
       Wcdma(">> 33;CONF:BSS:TPC:PATT '00000000001111111111'"), Wcdma(">> 33;CONF:POW:ILTP:CONT:BSEC ON"),
       Wcdma(">> 33;CONF:BSS:TPC:PTYP CPAT"), Wcdma(">> 33;INIT:POW:ILTP;*OPC?"), Wcdma("<< 1"),
       Wcdma(">> 33;FETC:POW:ILTP:CURR?"), Wcdma("<< 0.02,0.03,0.10,0.10,0,0,0,0"),
       Wcdma(">> 33;FETC:ARR:POW:ILTP:UEP:CURR?"),
       Wcdma("<< 0.20,-0.80,-1.90,-2.90,-3.90,-4.80,-5.90,-6.90,-7.80,-8.80,-9.80,-9.80,-8.80,-7.70,-6.80,-5.80,"
             "-4.80,-3.70,-2.80,-1.80,-0.80,0.20"),
       Wcdma(">> 33;FETC:ARR:POW:ILTP:STEP:CURR?")},
  };
  const char* const downLevels[8] = {"37.0", "26.0", "15.0", "4.0", "-7.0", "-18.0", "-29.0", "-36.0"};
  const char* const upLevels[8] = {"-29.0", "-18.0", "-7.0", "4.0", "15.0", "26.0", "37.0", nullptr};
  for (const bool down : {true, false}) {
    const char* const* levels = down ? downLevels : upLevels;
    wanted.push_back({Wcdma(down ? ">> 33;CONF:POW:ILTP:CONT:TPCP:ALG 0,0,0,0,0,0,0,0,0,0"
                                 : ">> 33;CONF:POW:ILTP:CONT:TPCP:ALG 1,1,1,1,1,1,1,1,1,1"),
                      Wcdma(down ? ">> 33;CONF:BSS:TPC:PATT '000000000000'" : ">> 33;CONF:BSS:TPC:PATT '111111111111'"),
                      Wcdma(">> 33;CONF:POW:ILTP:CONT:BSEC OFF"), Wcdma(std::string(">> 33;LEV:MAX ") + levels[0]),
                      Wcdma(">> 33;LEV:MODE MAN"),
                      Wcdma(down ? ">> 33;CONF:BSS:TPC:PTYP ALL1" : ">> 33;CONF:BSS:TPC:PTYP ALL0"),
                      Wcdma(">> 33;CONF:BSS:TPC:PTYP SPAL"), Wcdma(">> 33;INIT:POW:ILTP;*OPC?"), Wcdma("<< 1")});
    for (int k = 0; k < 8; ++k) {
      std::vector<std::string> read{Wcdma(">> 33;CONF:BSS:TPC:RPAT ON"), Wcdma(">> 33;FETC:ARR:POW:ILTP:UEP:CURR?"),
                                    Wcdma("<< " + segment(down, k))};
      // The last rising segment starts at the level of the one before.
      if (k < 7 && levels[k + 1] != nullptr) read.push_back(Wcdma(std::string(">> 33;LEV:MAX ") + levels[k + 1]));
      if (k < 7) read.insert(read.end(), {Wcdma(">> 33;INIT:POW:ILTP;*OPC?"), Wcdma("<< 1")});
      wanted.push_back(read);
    }
  }
  wanted.push_back({Wcdma(">> 33;LEV:MODE AUT"), Wcdma(">> 33;CONF:BSS:TPC:PTYP CLOP")});
  wanted.push_back({Wcdma(">> 33;PROC:SIGN:ACT CREL"), Wcdma(">> 33;SIGN:STAT?"), Wcdma("<< REG")});
  const std::vector<std::string> transcript = Transcript();
  ExpectInOrder(wanted);
  // The settling of the closed-loop power belongs to runs without power control; the FFT ACLR is not chosen.
  for (const char* skipped : {">> 33;READ:NPOW?", ">> 33;TRIG:SOUR FRUN", ">> 33;READ:SPEC:MFFT:REL?"})
    EXPECT_EQ(Count(transcript, Wcdma(skipped)), 0u) << skipped;
  for (const std::string& line : transcript) {
    EXPECT_EQ(line.find("!! unknown"), std::string::npos) << line;
    EXPECT_EQ(line.find("!! reject"), std::string::npos) << line;
  }
  EXPECT_EQ(Count(transcript, Wcdma(">> 33;FETC:ARR:POW:ILTP:UEP:CURR?")), 17u) << "the inner loop and 16 segments";
}

}  // namespace
