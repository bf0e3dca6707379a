// The GSM test set and "GSM Measure All" on a GSM 900 call against the simulated tester through the real sequencer, with their default selections and with a handover to GSM 1800: the blocks, the counters, the drawn report and the transcript.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GsmFullMeasBlocks.h"
#include "GsmSuiteBlocks.h"
#include "RunFixture.h"

namespace {

using runfix::BlockAs;

double DoubleAt(const Block& block, size_t offset) {
  double value = 0;
  if (offset != gsmsuite::kAbsent && offset + sizeof value <= block.size()) std::memcpy(&value, block.data() + offset, sizeof value);
  return value;
}

std::string Gsm(const std::string& text) { return "tester GSM900MS_Sig " + text; }
std::string Dcs(const std::string& text) { return "tester GSM1800MS_Sig " + text; }

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

class GsmMeasRun : public runfix::RunFixture {
protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Prepare("kav_gsm_meas_run")); }
  // The cell, registration and call of gsm-call.scn, the measurements' answers of the others.
  void StartTester(const std::vector<const char*>& measurements) {
    std::vector<std::string> files{"gsm-call.scn"};
    files.insert(files.end(), measurements.begin(), measurements.end());
    ASSERT_NO_FATAL_FAILURE(StartSimOn(files));
    ASSERT_NO_FATAL_FAILURE(UseGpib());
  }
  // No query went unanswered and nothing was refused.
  void ExpectEveryCommandKnown(const std::vector<std::string>& transcript) {
    for (const std::string& line : transcript) {
      EXPECT_EQ(line.find("!! unknown"), std::string::npos) << line;
      EXPECT_EQ(line.find("!! reject"), std::string::npos) << line;
    }
  }
};

// Call, test set and "GSM Measure All" with their defaults on GSM 900: every judged value passes; the values, the
// long traces and the rising report counter reach the blocks, the report and the transcript in the items' order.
TEST_F(GsmMeasRun, DefaultSelectionsOnGsm900) {
  ASSERT_NO_FATAL_FAILURE(StartTester({"gsm-meas.scn"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"GsmConnect.so", "GSM Call Setup"},
                                    {"GsmSuite.so", "GSM Call Testset"},
                                    {"GsmFullMeas.so", "GSM Measure All"},
                                    {"EndOfTest.so", "Test End"}}));
  ASSERT_NO_FATAL_FAILURE(Run());
  // Only the test end's summary: no item stopped with a message.
  ASSERT_EQ(dialogs_.Log().size(), 1u) << dialogs_.Log().back().text;
  EXPECT_EQ(dialogs_.Log().front().text, "Info Dialog");

  // The call, the test set's 15 judged results (its four traces are not judged), and per channel of "GSM Measure
  // All" six transmitter results, both spectra, RX level and BER, and six results at each of PCL 10 and 15.
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.PassedCount.load(), 1 + 15 + 3 * 10 + 2 * 6);
  EXPECT_EQ(link.FailedCount.load(), 0);
  EXPECT_EQ(link.NanCount.load(), 0);
  EXPECT_EQ(link.CurrentSecAddress, 6) << "no handover on the call's own band";

  const CKavroDoc& doc = *app_.document;
  ASSERT_EQ(doc.measBlocks.size(), 5u);
  {
    using namespace gsmsuite;
    const Block& block = doc.measBlocks[2];
    ASSERT_EQ(block.size(), MeasSizeOf(kAllTests));
    const auto m = BlockAs<GsmSuiteMeas>(block);
    EXPECT_DOUBLE_EQ(m.AvgBurstPower, 33.05);
    EXPECT_DOUBLE_EQ(m.PeakBurstPower, 33.48);
    EXPECT_DOUBLE_EQ(m.TimingError, 0.30);
    EXPECT_STREQ(m.Template, "MATC");
    EXPECT_DOUBLE_EQ(m.PeakPhaseError, 5.10);
    EXPECT_DOUBLE_EQ(m.RmsPhaseError, 1.40);
    EXPECT_DOUBLE_EQ(m.OriginOffset, -38.50);
    EXPECT_DOUBLE_EQ(m.IqImbalance, -42.00);
    EXPECT_DOUBLE_EQ(m.FrequencyError, -18.00);
    EXPECT_DOUBLE_EQ(m.SpectrumRefPower, 21.35);
    EXPECT_DOUBLE_EQ(m.BerClassII, 0.05);
    EXPECT_EQ(m.RxQual, 0u);
    EXPECT_EQ(m.RxLev, 25u);
    EXPECT_EQ(m.MeasReportCounter, 100u) << "the counter read when the measurements were configured";
    EXPECT_EQ(m.HandoverExecuted, 0);
    for (uint8_t executed : {m.PowerGraphExecuted, m.PhaseErrorGraphExecuted, m.ModulationGraphExecuted,
                             m.SwitchingGraphExecuted})
      EXPECT_EQ(executed, 1);
    // The location slots hold no address; the traces lie where the selection puts them, read to their last value.
    EXPECT_EQ(m.PowerGraphSlot, 0u);
    EXPECT_EQ(m.PhaseErrorGraphSlot, 0u);
    const size_t power = TraceOffset(kAllTests, kPowerTrace), phase = TraceOffset(kAllTests, kPhaseErrorTrace);
    const struct {
      size_t at;
      double value;
    } points[] = {{power, -60.0},       {power + 40 * 8, -40.0},  {power + 60 * 8, -0.1},   {power + 61 * 8, -0.3},
                  {power + 667 * 8, -60.0}, {phase + 12 * 8, 2.50}, {phase + 37 * 8, -2.50}, {phase + 587 * 8, -0.32}};
    for (const auto& point : points) EXPECT_DOUBLE_EQ(DoubleAt(block, point.at), point.value) << "byte " << point.at;
  }
  {
    using namespace gsmfullmeas;
    ASSERT_EQ(doc.measBlocks[3].size(), sizeof(GsmFullMeasMeas));
    const auto m = BlockAs<GsmFullMeasMeas>(doc.measBlocks[3]);
    EXPECT_EQ(m.HandoverExecuted, 0);
    EXPECT_EQ(m.RxLevStartCount, 104) << "the counter after the test set's three reads";
    for (int c : {kMid, kLow, kHigh}) {
      const ChannelResults& r = m.Channels[c];
      EXPECT_DOUBLE_EQ(r.AvgBurstPower, 33.10) << c;
      EXPECT_DOUBLE_EQ(r.PeakPhaseError, 4.80) << c;
      EXPECT_DOUBLE_EQ(r.RmsPhaseError, 1.30) << c;
      EXPECT_DOUBLE_EQ(r.FrequencyError, -15.00) << c;
      EXPECT_EQ(r.RxLev, 8u) << c;
      EXPECT_DOUBLE_EQ(r.BerClassII, 0.05) << c;
      EXPECT_DOUBLE_EQ(r.SpectrumRefPower, 21.35) << c;
      EXPECT_EQ(r.ModulationPassed + r.SwitchingPassed + r.RxLevPassed + r.BerClassIIPassed, 4) << c;
    }
    EXPECT_DOUBLE_EQ(m.Pcl[10].AvgBurstPower, 23.40);
    EXPECT_DOUBLE_EQ(m.Pcl[10].TimingError, -0.40);
    EXPECT_DOUBLE_EQ(m.Pcl[15].AvgBurstPower, 13.20);
    EXPECT_DOUBLE_EQ(m.Pcl[15].PeakPhaseError, 4.40);
    EXPECT_EQ(m.Pcl[5].AvgBurstPowerExecuted, 0) << "PCL 5 is measured on the channels, not among the PCLs";
  }
  // The test end counted every result of the run ("Passed Tests" and "Failed Tests" lead its block).
  {
    const Block& end = doc.measBlocks[4];
    ASSERT_GE(end.size(), 8u);
    int32_t passed = 0, failed = -1;
    std::memcpy(&passed, end.data(), sizeof passed);
    std::memcpy(&failed, end.data() + 4, sizeof failed);
    EXPECT_EQ(passed, 58);
    EXPECT_EQ(failed, 0);
  }

  // The report: the test set's part with its limits, then "GSM Measure All" channel by channel and PCL by PCL,
  // then the test set's graphs in the annex.
  std::string missing;
  EXPECT_TRUE(runfix::InOrder(
      runfix::DrawReport(app_).texts,
      {{"Call to Mobile:", "passed"},
       {"GSM 900, Channel 62, PCL 5, Timeslot: 3, BS RF Level -85.0 dBm, Attenuation (In/Out) 0.0 dB / 0.0 dB, Meas. Slot: 3"},
       {"Average Power:", "10 Bursts", "31.00 dBm", "35.00 dBm", "33.05 dBm"},
       {"IQ Imbalance:", "10 Bursts", "-20.00 dB", "-42.00 dB"},
       {"RX Lev:", " 23 ", " 27 ", " 25 "},
       {"BER", "Class II  88 Frames", "0.20 %", "0.05 %"},
       {"GSM 900, Channel 62, PCL 5, Timeslot: 3, BS RF Level -102.0 dBm, Attenuation (In/Out) 0.0 dB / 0.0 dB"},
       {"Average Power:", "20 Bursts", "31.00 dBm", "35.00 dBm", "33.10 dBm"},
       {"RX Lev:", "  6 ", " 11 ", "  8 "},
       {"GSM 900, Channel 1, PCL 5, Timeslot: 3, BS RF Level -102.0 dBm, Attenuation (In/Out) 0.0 dB / 0.0 dB"},
       {"GSM 900, Channel 124, PCL 5, Timeslot: 3, BS RF Level -102.0 dBm, Attenuation (In/Out) 0.0 dB / 0.0 dB"},
       {"GSM 900, Channel 62, PCL 10, Timeslot: 3, BS RF Level -102.0 dBm, Attenuation (In/Out) 0.0 dB / 0.0 dB"},
       {"Average Power:", "5 Bursts", "20.00 dBm", "26.00 dBm", "23.40 dBm"},
       {"GSM 900, Channel 62, PCL 15, Timeslot: 3, BS RF Level -102.0 dBm, Attenuation (In/Out) 0.0 dB / 0.0 dB"},
       {"Average Power:", "5 Bursts", "10.00 dBm", "16.00 dBm", "13.20 dBm"},
       {"Annex:", "Power Graphic"},
       {"Annex:", "Modulation Graphic"},
       {"Annex:", "Spectrum due to Modulation", "PCL: 5,  Channel: 62, Reference Power: 21.4 dBm"}},
      &missing))
      << missing;

  // The transcript: the test set's queries in its order, its wait for three new reports, then "GSM Measure All"
  // lowering the level and waiting for three more before it reads the first RX level; no channel change where the
  // tester already held the channel, slot and PCL.
  const std::vector<std::string> transcript = Transcript();
  ExpectEveryCommandKnown(transcript);
  const std::string powerAnswer = Gsm("<< -60.0,-60.0"), phaseAnswer = Gsm("<< 0.00,0.32,0.63");
  EXPECT_TRUE(runfix::InOrder(
      transcript,
      {{Gsm(">> 6;PROC:BSS:TCH:LEV:UTIM?"), Gsm("<< -85.0"), Gsm(">> 6;PROC:SIGN:CHCC?"), Gsm("<< 62,3,5"),
        Gsm(">> 6;CONF:MCON:MSL:MESL 3")},
       {Gsm(">> 6;RREP:COUNT?"), Gsm("<< 100"), Gsm(">> 6;INIT:RXQ:BER"), Gsm(">> 6;INIT:POW"), Gsm(">> 6;FETC:POW?"),
        Gsm("<< 33.05,33.48,0.00,0.30,0.00,MATC"), Gsm(">> 6;FETC:ARR:POW?")},
       {Gsm(">> 6;INIT:MOD:XPER"), Gsm(">> 6;FETC:MOD:XPER?")},
       {Gsm(">> 6;FETC:ARR:MOD:XPER?")},
       {Gsm(">> 6;INIT:SPEC:MSW"), Gsm(">> 6;FETC:SPEC:MSW?"), Gsm("<< 21.35,0.00,MATC,MATC"), Gsm(">> 6;FETC:ARR:SPEC:MSW?")},
       {Gsm(">> 6;FETC:RXQ:BER?"), Gsm("<< 0,0.05,0.00,0"), Gsm(">> 6;RREP:COUN?"), Gsm("<< 101"), Gsm(">> 6;RREP:COUN?"),
        Gsm("<< 102"), Gsm(">> 6;RREP:COUN?"), Gsm("<< 103"), Gsm(">> 6;RREP:RXQ?"), Gsm("<< 0"), Gsm(">> 6;RREP:RXL?"),
        Gsm("<< 25"), Gsm(">> 6;LEV:MODE?"), Gsm("<< PCL"), Gsm(">> 6;SENS:SIGN:STAT?"), Gsm("<< CEST"),
        Gsm(">> 6;INP:STAT?"), Gsm("<< RF2"), Gsm(">> 6;CONF:NETW:SYST:BIND G18")},
       {Gsm(">> 6;PROC:SIGN:CHCC?"), Gsm("<< 62,3,5"), Gsm(">> 6;CONF:MCON:MSL:MESL 3"),
        Gsm(">> 6;RREP:COUN?;:PROC:BSS:TCH:LEV:UTIM?"), Gsm("<< 104;-85.0"), Gsm(">> 6;PROC:BSS:TCH:LEV:UTIM -102.0")},
       {Gsm(">> 6;READ:POW:MPR?"), Gsm("<< 33.10,33.62,0.00,0.25,0.00,MATC,4.20,4.80,5.20,1.10,1.30,1.60,-12.00,-15.00,-18.00,33.10")},
       {Gsm(">> 6;RREP:COUN?;RXL?;:SENS:SIGN:STAT?"), Gsm("<< 105;8;CEST"), Gsm(">> 6;RREP:COUN?;RXL?;:SENS:SIGN:STAT?"),
        Gsm("<< 106;8;CEST"), Gsm(">> 6;RREP:COUN?;RXL?;:SENS:SIGN:STAT?"), Gsm("<< 107;8;CEST"),
        Gsm(">> 6;PROC:SIGN:CHAN 1;*OPC?")},
       // Once a level was read, later channels read it at once.
       {Gsm(">> 6;RREP:COUN?;RXL?;:SENS:SIGN:STAT?"), Gsm("<< 108;8;CEST"), Gsm(">> 6;PROC:SIGN:CHAN 124;*OPC?")},
       {Gsm(">> 6;RREP:COUN?;RXL?;:SENS:SIGN:STAT?"), Gsm("<< 109;8;CEST"), Gsm(">> 6;CONF:POW:MPR:CONT SCAL,5"),
        Gsm(">> 6;PROC:SIGN:CHCC 62,3,10;*OPC?"), Gsm("<< 1"), Gsm(">> 6;READ:POW:MPR?"),
        Gsm("<< 23.40,23.90,0.00,-0.40,0.00,MATC,4.10,4.60,5.00,1.20,1.40,1.70,-10.00,-14.00,-16.00,23.40"),
        Gsm(">> 6;PROC:SIGN:CHCC 62,3,15;*OPC?"), Gsm("<< 1"), Gsm(">> 6;READ:POW:MPR?"),
        Gsm("<< 13.20,13.70,0.00,0.50,0.00,MATC,3.90,4.40,4.90,1.00,1.20,1.50,-9.00,-13.00,-15.00,13.20")}},
      &missing))
      << missing << "\n"
      << runsim::ReadText(transcript_);
  EXPECT_EQ(transcript.back(), Gsm("<< 13.20,13.70,0.00,0.50,0.00,MATC,3.90,4.40,4.90,1.00,1.20,1.50,-9.00,-13.00,-15.00,13.20"))
      << "the test end sends nothing";
  for (const char* skipped : {">> 6;PROC:SIGN:CHCC 62,3,5;*OPC?", ">> 6;PROC:SIGN:CHCC 1,3,5;*OPC?",
                              ">> 6;PROC:SIGN:ACT HAND;*OPC?", ">> 6;FETC:ARR:SPEC:MSW:VMP?"})
    EXPECT_EQ(Count(transcript, Gsm(skipped)), 0u) << skipped;
  // The long answers left whole: the transcript names their full size.
  for (const auto& [query, bytes] : {std::pair<const char*, size_t>{">> 6;FETC:ARR:POW?", 3451},
                                     std::pair<const char*, size_t>{">> 6;FETC:ARR:MOD:XPER?", 3236}}) {
    const auto at = std::find(transcript.begin(), transcript.end(), Gsm(query));
    ASSERT_NE(at, transcript.end()) << query;
    ASSERT_NE(at + 1, transcript.end()) << query;
    EXPECT_TRUE(at[1].rfind(query == std::string(">> 6;FETC:ARR:POW?") ? powerAnswer : phaseAnswer, 0) == 0) << at[1];
    EXPECT_NE(at[1].find("... (" + std::to_string(bytes) + " bytes)"), std::string::npos) << at[1];
  }
}

// "GSM Measure All" set to GSM 1800 hands the GSM 900 call over, waits on the new group until it reports "CED" and
// measures there at the high bands' PCL 0.
TEST_F(GsmMeasRun, HandoverToGsm1800) {
  ASSERT_NO_FATAL_FAILURE(StartTester({"gsm-meas.scn", "gsm-meas-handover.scn"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"GsmConnect.so", "GSM Call Setup"},
                                    {"GsmFullMeas.so", "GSM Measure All"},
                                    {"EndOfTest.so", "Test End"}}));
  {
    auto p = BlockAs<gsmfullmeas::GsmFullMeasParams>(app_.sequenceParams[2]);
    p.Network = 3;
    p.TchLowChannel = 512;
    p.TchMidChannel = 698;
    p.TchHighChannel = 885;
    std::memcpy(app_.sequenceParams[2].data(), &p, sizeof p);
  }
  ASSERT_NO_FATAL_FAILURE(Run());
  ASSERT_EQ(dialogs_.Log().size(), 1u) << dialogs_.Log().back().text;
  EXPECT_EQ(dialogs_.Log().front().text, "Info Dialog");

  // The call, the handover, and the same 42 results as on GSM 900.
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.PassedCount.load(), 1 + 1 + 3 * 10 + 2 * 6);
  EXPECT_EQ(link.FailedCount.load(), 0);
  EXPECT_EQ(link.CurrentSecAddress, 8) << "the call stays on the GSM 1800 group";
  EXPECT_TRUE(link.SystemSwitched);
  EXPECT_EQ(link.SavedSecAddress, 6);

  const CKavroDoc& doc = *app_.document;
  ASSERT_EQ(doc.measBlocks.size(), 4u);
  {
    using namespace gsmfullmeas;
    const auto m = BlockAs<GsmFullMeasMeas>(doc.measBlocks[2]);
    EXPECT_EQ(m.HandoverExecuted, 1);
    EXPECT_EQ(m.HandoverPassed, 1);
    EXPECT_EQ(BlockAs<GsmFullMeasParams>(doc.paramBlocks[2]).HandoverFlag, 1);
    EXPECT_EQ(m.RxLevStartCount, 101);
    for (int c : {kMid, kLow, kHigh}) {
      EXPECT_DOUBLE_EQ(m.Channels[c].AvgBurstPower, 30.30) << c;
      EXPECT_DOUBLE_EQ(m.Channels[c].FrequencyError, -22.00) << c;
      EXPECT_EQ(m.Channels[c].RxLev, 8u) << c;
    }
    EXPECT_DOUBLE_EQ(m.Pcl[10].AvgBurstPower, 10.60);
    EXPECT_DOUBLE_EQ(m.Pcl[15].AvgBurstPower, 0.80);
  }

  std::string missing;
  EXPECT_TRUE(runfix::InOrder(
      runfix::DrawReport(app_).texts,
      {{"GSM 1800, Channel 698, PCL 0, Timeslot: 3, BS RF Level -102.0 dBm, Attenuation (In/Out) 0.0 dB / 0.0 dB",
        "Handover:", "passed", "Average Power:", "20 Bursts", "28.00 dBm", "32.00 dBm", "30.30 dBm"},
       {"GSM 1800, Channel 512, PCL 0, Timeslot: 3, BS RF Level -102.0 dBm, Attenuation (In/Out) 0.0 dB / 0.0 dB"},
       {"GSM 1800, Channel 885, PCL 0, Timeslot: 3, BS RF Level -102.0 dBm, Attenuation (In/Out) 0.0 dB / 0.0 dB"},
       {"GSM 1800, Channel 698, PCL 10, Timeslot: 3, BS RF Level -102.0 dBm, Attenuation (In/Out) 0.0 dB / 0.0 dB"},
       {"GSM 1800, Channel 698, PCL 15, Timeslot: 3, BS RF Level -102.0 dBm, Attenuation (In/Out) 0.0 dB / 0.0 dB"}},
      &missing))
      << missing;

  // The new group is set up and the handover ordered on the old one; the new group is polled until it reports
  // "CED", and everything after goes to it.
  const std::vector<std::string> transcript = Transcript();
  ExpectEveryCommandKnown(transcript);
  EXPECT_TRUE(runfix::InOrder(
      transcript,
      {{Dcs(">> 8;CONF:BSS:TCH:LEV:UTIM -102.0"), Dcs(">> 8;CONF:BSS:TCH:TIM 3"), Dcs(">> 8;CONF:BSS:TCH:CHAN 698"),
        Dcs(">> 8;CONF:NETW:MS:POW 0"), Dcs(">> 8;LEV:MODE PCL"), Gsm(">> 6;CONF:HAND:TARG 'GSM1800MsDualBand'"),
        Gsm(">> 6;PROC:SIGN:ACT HAND;*OPC?"), Gsm("<< 1"), Dcs(">> 8;SENS:SIGN:STAT?"), Dcs("<< CEST"),
        Dcs(">> 8;SENS:SIGN:STAT?"), Dcs("<< CEST"), Dcs(">> 8;SENS:SIGN:STAT?"), Dcs("<< CED"),
        Dcs(">> 8;CONF:NETW:SYST:BIND G18"), Dcs(">> 8;CONF:MCON:MSL:MESL 3")},
       {Dcs(">> 8;RREP:COUN?;RXL?;:SENS:SIGN:STAT?"), Dcs("<< 102;8;CED")},
       {Dcs(">> 8;RREP:COUN?;RXL?;:SENS:SIGN:STAT?"), Dcs("<< 104;8;CED"), Dcs(">> 8;PROC:SIGN:CHAN 512;*OPC?")},
       {Dcs(">> 8;PROC:SIGN:CHAN 885;*OPC?")},
       {Dcs(">> 8;PROC:SIGN:CHCC 698,3,10;*OPC?")},
       {Dcs(">> 8;PROC:SIGN:CHCC 698,3,15;*OPC?")}},
      &missing))
      << missing << "\n"
      << runsim::ReadText(transcript_);
  // No channel query or change on the old group once the call left it.
  const auto handover = std::find(transcript.begin(), transcript.end(), Gsm(">> 6;PROC:SIGN:ACT HAND;*OPC?"));
  ASSERT_NE(handover, transcript.end());
  for (auto at = handover + 2; at != transcript.end(); ++at) EXPECT_EQ(at->rfind("tester GSM900MS_Sig", 0), std::string::npos) << *at;
}

// The phone drops the call while "GSM Measure All" reads its first RX level: with "Features" bit 1 the run leaves
// the item with the dropped-call message and goes on at "Test End", past the test set, with the call's row failed.
TEST_F(GsmMeasRun, DroppedCallGoesToTestEnd) {
  ASSERT_NO_FATAL_FAILURE(StartTester({"gsm-meas-dropped.scn", "gsm-meas.scn"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"GsmConnect.so", "GSM Call Setup"},
                                    {"GsmFullMeas.so", "GSM Measure All"},
                                    {"GsmSuite.so", "GSM Call Testset"},
                                    {"EndOfTest.so", "Test End"}}));
  {
    auto p = BlockAs<gsmfullmeas::GsmFullMeasParams>(app_.sequenceParams[2]);
    p.Features |= gsmfullmeas::kDroppedCallToTestEnd;
    std::memcpy(app_.sequenceParams[2].data(), &p, sizeof p);
  }
  ASSERT_NO_FATAL_FAILURE(Run());
  ASSERT_EQ(dialogs_.Log().size(), 2u) << dialogs_.Log().back().text;
  EXPECT_EQ(dialogs_.Log().front().text, "The mobile call was dropped !");
  EXPECT_EQ(dialogs_.Log().back().text, "Info Dialog");

  const CKavroDoc& doc = *app_.document;
  {
    using namespace gsmfullmeas;
    ASSERT_GE(doc.measBlocks.size(), 3u);
    const auto m = BlockAs<GsmFullMeasMeas>(doc.measBlocks[2]);
    EXPECT_EQ(m.Channels[kMid].RxLevDroppedCall, 1);
    EXPECT_EQ(m.Channels[kMid].RxLevExecuted, 0);
    EXPECT_EQ(m.Channels[kLow].AvgBurstPowerExecuted, 0) << "nothing measured after the drop";
  }
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.FailedCount.load(), 1);

  const std::vector<std::string> transcript = Transcript();
  ExpectEveryCommandKnown(transcript);
  std::string missing;
  EXPECT_TRUE(runfix::InOrder(transcript, {{Gsm(">> 6;RREP:COUN?;RXL?;:SENS:SIGN:STAT?"), Gsm("<< 102;8;SYNC")}},
                              &missing))
      << missing << "\n"
      << runsim::ReadText(transcript_);
  // The test set never ran: its first query, the level mode, is sent once only, by "GSM Measure All".
  EXPECT_EQ(Count(transcript, Gsm(">> 6;LEV:MODE?")), 1u);
}

}  // namespace
