// "CDMA 2000 Fading Tavex" through the item harness: keys, FER and power-control runs, their stops, demo, report and the band-dependent presets.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../common/FadingTest.h"
#include "C2kFadingBlocks.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"

namespace {

using namespace kav::test;
using namespace kav::test::fading;
using c2kfading::FadingMeas;
using c2kfading::FadingParams;

// Secondary address of the tester. T() puts it in front of the command and C2kRun stores it in the
// link, so both must use this one value or the script would not match what the item sends.
constexpr int kCdma = 7;
// Compared letter for letter with the text the item shows, so the spelling must stay as the item
// has it.
const char* const kWrongBand = "Bandclass differes from established call!";

// Builds a tester exchange whose command carries the address: T("SIGN:STAT?", "CEST") expects
// "7;SIGN:STAT?" and answers "CEST". A command that returns nothing leaves the answer empty.
Exchange T(const std::string& command, std::string answer = {}) {
  return Tester(std::to_string(kCdma) + ";" + command, std::move(answer));
}

struct C2kRun : FadingRun {
  explicit C2kRun(const FadingParams& p)
      : FadingRun("CDMA2000 Call Setup", [](SubModuleLink& l) { l.CurrentSecAddress = kCdma; }, BytesOf(p)) {}
};

// Pins the stored format (block sizes, keys and their order) and the fields that a load of
// defaults leaves alone.
TEST(C2kFading, SizesDefaultsAndKeysInOrder) {
  EXPECT_EQ(Item().Name(), "CDMA 2000 Fading Tavex");
  std::vector<uint8_t> bytes = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 232);
  EXPECT_EQ(Item().Item()->GetMeasDataSize(bytes.data()), 32);
  const StoredValues saved = SavedParams(Item(), bytes);
  // 28 keys for the 29 fields that are not reserved: DataRate has none, so it gets its own check
  // below. The comparison covers the order as well as the names.
  EXPECT_EQ(saved.tags,
            (std::vector<std::string>{
                "IDD_Type", "Description", "AUX_Device_Name", "Test_Number", "Band_Class", "Signal_to_Noise_Ratio",
                "AWGN_Level", "Ratio_of_Combined_Pilot_per_Chip", "Fundamental_Channel_Level", "Maximum_FER_Limit",
                "Maximum_Frames", "RF_Channel", "Dorn_Downlink_Cable_Loss", "External_Input_Attenuation",
                "Baseband_Input_Calibration_Flag", "User_Defined_Parameters_Flag", "Radio_Configuration",
                "Channel_Simulator_Configuration", "FPC_Mode", "Not_A_Number", "RF_Frequency", "Insertion_Loss",
                "Crest_Factor", "Baseband_Input_RMS_Level", "Baseband_Input_Crest_Factor", "Baseband_RMS_Level", "Speed",
                "Minimum_Confidence_Level"}));
  const FadingParams d = BlockAs<FadingParams>(bytes);
  EXPECT_STREQ(d.AuxDeviceName, "Tavex");
  EXPECT_EQ(d.RfChannel, 283);
  // Channel and frequency are separate fields that belong together: in band class 0 channel 283
  // lies at 870 + 0.03 * 283 = 878.49 MHz.
  EXPECT_EQ(d.RfFrequency, 878.49);
  EXPECT_EQ(d.MinConfidence, 95.0);
  EXPECT_EQ(d.TrafficEcIor, -16.1);
  const StoredValues meas = SavedMeas(Item(), bytes, BytesOf(FadingMeas{}));
  EXPECT_EQ(meas.tags, (std::vector<std::string>{"FER", "FER_Passed", "FER_Executed", "Confidence_Level", "Frames"}));
  // The data rate lives only in the block's bytes: a store and load by key keeps what the block holds.
  FadingParams p = d;
  // Not 0, so a load that cleared the bytes it has no key for would show up here.
  p.DataRate = 2;
  bytes = BytesOf(p);
  // Changes one key on the same bytes. The new band proves that the load took effect, the
  // unchanged rate that it left the other bytes alone.
  SetParams(Item(), bytes, {{"Band Class", "2"}});
  EXPECT_EQ(BlockAs<FadingParams>(bytes).DataRate, 2);
  EXPECT_EQ(BlockAs<FadingParams>(bytes).BandClass, 2);
  // The type code and the stored-only values survive new defaults.
  p.IddType = 9001;
  p.NotANumber = 1;
  p.InsertionLoss = 1.5;
  p.Speed = 30.0;
  bytes = BytesOf(p);
  // Runs on a filled block, not a zeroed one, so clearing the whole block first would lose the
  // four values set above.
  Item().Item()->LoadDefaults(bytes.data());
  const FadingParams kept = BlockAs<FadingParams>(bytes);
  EXPECT_EQ(kept.IddType, 9001);
  EXPECT_EQ(kept.NotANumber, 1);
  EXPECT_EQ(kept.InsertionLoss, 1.5);
  EXPECT_EQ(kept.Speed, 30.0);
  EXPECT_EQ(kept.RfChannel, 283);
}

// Up to the band check for `p`, whose step 1 set-up the case names.
std::vector<Exchange> Start(const std::vector<Exchange>& setup, const char* option, const char* rc, const char* call,
                            const char* network) {
  // The two losses are literals: a test using this script must set DownlinkCableLoss to 1.5 and
  // UplinkCableLoss to 0.5. They go out before the call is checked, so a run without a call sends
  // them too.
  std::vector<Exchange> s = {T("CONF:IQIF:RXTX BYP"), T("SOUR:CORR:LOSS:OUTP2 1.500000"),
                             T("SOUR:CORR:LOSS:INP2 0.500000"), T(std::string("CONF:SCON:SCL1:LOOP:SOPT ") + option),
                             T(rc), T("SIGN:STAT?", call)};
  // Without an established call the item stops at the state query, so neither the set-up nor the
  // band question belongs to the script.
  if (std::string(call) != "CEST") return s;
  s = s + setup;
  // The answer decides whether the run goes on: "USC" fits band index 0, while "NAPC" there ends
  // the run with kWrongBand and nothing more is sent.
  s.push_back(T("CONF:NETW:STAN?", network));
  return s;
}
// The script from the channel unit to the result, appended to Start() when the band fits. `speed`
// is empty where no speed is sent, `fer` picks the FER or the power control commands, and `result`
// is the raw answer to the last fetch.
std::vector<Exchange> Fading(const std::string& standard, const std::vector<Exchange>& speed, bool fer,
                             const std::string& result) {
  // The noise is switched off here and on again after the baseband RMS has been read, so the -3.0
  // answered below stands for a level without noise.
  std::vector<Exchange> s = {T("UNIT:BSS:CHAN CH"), Gen("AWGN:STAT OFF"), Gen("BBIN:STAT ON"),
                             Gen("FSIM:ILOS:MODE NORM"), Gen("FSIM ON"), Gen("FSIM:STAN " + standard)};
  s = s + speed;
  // The second output loss follows from the answers given here: the cable loss 1.5, less the RMS
  // of -3.0, plus the peak 7.5 less the crest factor 12.5, is -0.5. Whoever changes one of these
  // answers must change the OUTP2 value too. The frequency, the noise level and the ratio of 8 are
  // the block's defaults.
  s = s + std::vector<Exchange>{Gen("FSIM:FREQ 878.490000"), Gen("FSIM:SDES BB"), Gen("BB:POW:RMS?", "-3.0"),
                                Gen("AWGN:STAT ON"), Gen("AWGN:POW:RMOD NOIS"), Gen("AWGN:BWID:RAT 1.3"),
                                Gen("AWGN:POW:NOIS -63.000000"), Gen("AWGN:CNR 8.000000"),
                                T("CONF:IQIF:RXTX FPAT;*OPC?", "1"), Gen("BBIN:CFAC?", "12.5"),
                                Gen("BBIN:POW:PEAK?", "7.5"),
                                // 1.5 + 3.0 - 5.0: no headroom here.
                                T("SOUR:CORR:LOSS:OUTP2 -0.500000"), T("SOUR:CORR:LOSS:INP2 0.500000"),
                                T("SIGN:STAT?", "CEST")};
  s.push_back(T(fer ? "INIT:RXQ:FER:FCH" : "INIT:RXQ:FPC"));
  // "RDY" at the first poll ends the wait at once. The time limit test looks for this exchange and
  // puts its "RUN" answers in front of it.
  s.push_back(T(fer ? "FETC:RXQ:FER:FCH:STAT?" : "FETC:RXQ:FPC:STAT?", "RDY"));
  // The power control answer has one more field in front than the FER answer. Counted from 0, its
  // FER is part 1, the frames part 3 and the confidence part 4; in the FER answer they are parts
  // 0, 2 and 3.
  s.push_back(T(fer ? "FETC:RXQ:FER:FCH?" : "FETC:RXQ:FPC?", result));
  return s;
}

// Traffic level and rate vary from case to case. The pilot level, the 3.0 % limit, the 2000 frames
// and the 95 % confidence are the block's defaults, so a test using this script must leave those
// fields alone.
std::vector<Exchange> FerSetup(const char* traffic, const char* rate) {
  return {T("CONF:RXQ:FER:FSSC:TSET3:ENV:ENAB ON"), T("CONF:RXQ:FER:FSSC:TSET3:ENV:IMP:LEV:AWGN OFF"),
          T("CONF:RXQ:FER:FSSC:TSET3:ENV:POW:CDMA -55.000000"), T("CONF:RXQ:FER:FSSC:TSET3:ENV:LEV:FPIC -7.000000"),
          T(std::string("CONF:RXQ:FER:FSSC:TSET3:ENV:LEV:FFCH ") + traffic),
          T(std::string("CONF:RXQ:FER:FSSC:TSET3:ENV:FRAT:FFCH ") + rate), T("CONF:RXQ:FER:FCH:LIM:TSET3:MFER 3.0"),
          T("CONF:RXQ:FER:FCH:CONT:TSET3:FRAM 2000"), T("CONF:RXQ:FER:FCH:LIM:TSET3:CLEV 95.000000"),
          T("CONF:RXQ:FER:FCH:CONT:TSET3:REP SING,NONE,NONE")};
}
// Sends neither a frame count nor a confidence level, unlike FerSetup, which is why the time limit
// test expects another bound for it.
std::vector<Exchange> FpcSetup(bool loop) {
  std::vector<Exchange> s = {T("CONF:RXQ:FPC:ENV:ENAB ON"), T("CONF:RXQ:FPC:ENV:IMP:LEV:AWGN OFF"),
                             T("CONF:RXQ:FPC:ENV:POW:CDMA -63.000000"), T("CONF:RXQ:FPC:ENV:LEV:FPIC -7.000000"),
                             T("CONF:RXQ:FPC:ENV:LEV:FFCH -16.100000"), T("CONF:RXQ:FPC:ENV:FRAT:FFCH FULL"),
                             T("CONF:RXQ:FPC:CONT:REP SING,NONE,NONE"), T("CONF:RXQ:FPC:CONT:FPCM 0"),
                             T("CONF:BSS:PCB:SSIZ 0.5"), T("CONF:RXQ:FPC:CONT:FCH:TFER 3.000000")};
  // The loop limits follow the ten common commands, so the start of the script is the same with
  // and without them.
  if (loop)
    s = s + std::vector<Exchange>{T("CONF:RXQ:FPC:CONT:FCH:LSP:DYN:LOW ON"), T("CONF:RXQ:FPC:CONT:FCH:LSP:STT:LOW 0.0"),
                                  T("CONF:RXQ:FPC:CONT:FCH:LSP:DYN:UPP ON"), T("CONF:RXQ:FPC:CONT:FCH:LSP:STT:UPP 32.0"),
                                  T("CONF:RXQ:FPC:CONT:FCH:LSP:INIT 6.0"), T("CONF:RXQ:FPC:CONT:FCH:LSP:THR 0.0")};
  return s;
}

// Runs each row through the whole sequence and compares what was sent, shown, counted and stored.
// Rows that stop early have a shorter script, so a command sent after the stop fails the row.
TEST(C2kFading, RunsFerAndPowerControlTests) {
  // The speed is sent in metres per second: 15 / 3.6 = 4.166667, and in the rows below 192 / 3.6 =
  // 53.333333 and 58 / 3.6 = 16.111111.
  const std::vector<Exchange> kSpeed15 = {Gen("FSIM:DEL:GRO:PATH:SPE 4.166667")};
  const struct {
    const char* name;
    // List indexes, not class or configuration numbers: band 5 is BC4 and 11 is BC10, radio 3 is
    // sent as "4, 3" and radio 0 as "1, 1", rate 2 as "QUART".
    int test, band, radio, rate;
    std::vector<Exchange> script;
    // Verdicts counted by the link. Both stay 0 when the run stops before its result, and also
    // when a pass would rest on a value that could not be read; nanCount tells the two apart.
    int passed, failed;
    // `executed` is stored with the measurements, `nanFlag` with the parameters. The answer "NAN"
    // gives 0xFF and sets the flag, while "ERR" as the FER gives 0xFF and leaves the flag at 0.
    uint8_t executed, nanFlag;
    // The limits include their end values: a FER of 3.0 against 3.0 with a confidence of 95.0
    // against 95.0 passes. Both must hold, so 0.5 % at a confidence of 90.0 fails.
    double fer, confidence;
    int frames;
    std::vector<std::string> messages;
    // Counts results that would have passed on an unreadable value. "NAN" and a short answer count
    // as failed instead, so it stays 0 in those rows.
    int nanCount = 0;
  } cases[] = {
      {"FerAtTheLimitWithSpeedInBC4", 0, 5, 3, 0,
       Start(FerSetup("-16.100000", "FULL"), "S02D", "CONF:SCON:SCL1:LOOP:S02D:FCH:RC 4, 3", "CEST", "KPCS") +
           Fading("CDMA8", kSpeed15, true, "3.0,0,2000,95.0"),
       1, 0, 1, 0, 3.0, 95.0, 2000, {}},
      // Tests 11 and 19 drive at 192 km/h, 14 to 18 at 58 km/h.
      // BC10 needs the speed as BC4 does; BC9 beside it drives without.
      {"SpeedInBC10", 0, 11, 3, 0,
       Start(FerSetup("-16.100000", "FULL"), "S02D", "CONF:SCON:SCL1:LOOP:S02D:FCH:RC 4, 3", "CEST", "NA8S") +
           Fading("CDMA8", kSpeed15, true, "3.0,0,2000,95.0"),
       1, 0, 1, 0, 3.0, 95.0, 2000, {}},
      {"NoSpeedInBC9", 0, 10, 3, 0,
       Start(FerSetup("-16.100000", "FULL"), "S02D", "CONF:SCON:SCL1:LOOP:S02D:FCH:RC 4, 3", "CEST", "NA9C") +
           Fading("CDMA8", {}, true, "3.0,0,2000,95.0"),
       1, 0, 1, 0, 3.0, 95.0, 2000, {}},
      {"Test11At192KmH", 11, 5, 3, 0,
       Start(FerSetup("-16.100000", "FULL"), "S02D", "CONF:SCON:SCL1:LOOP:S02D:FCH:RC 4, 3", "CEST", "KPCS") +
           Fading("CDMA8", {Gen("FSIM:DEL:GRO:PATH:SPE 53.333333")}, true, "3.0,0,2000,95.0"),
       1, 0, 1, 0, 3.0, 95.0, 2000, {}},
      {"Test19At192KmH", 19, 5, 3, 0,
       Start(FerSetup("-16.100000", "FULL"), "S02D", "CONF:SCON:SCL1:LOOP:S02D:FCH:RC 4, 3", "CEST", "KPCS") +
           Fading("CDMA8", {Gen("FSIM:DEL:GRO:PATH:SPE 53.333333")}, true, "3.0,0,2000,95.0"),
       1, 0, 1, 0, 3.0, 95.0, 2000, {}},
      {"Test18At58KmH", 18, 5, 3, 0,
       Start(FerSetup("-16.100000", "FULL"), "S02D", "CONF:SCON:SCL1:LOOP:S02D:FCH:RC 4, 3", "CEST", "KPCS") +
           Fading("CDMA8", {Gen("FSIM:DEL:GRO:PATH:SPE 16.111111")}, true, "3.0,0,2000,95.0"),
       1, 0, 1, 0, 3.0, 95.0, 2000, {}},
      {"QuarterRateLiftsTheTraffic", 9, 6, 1, 2,
       Start(FerSetup("-10.100000", "QUART"), "S09D", "CONF:SCON:SCL1:LOOP:S09D:FCH:RC 2, 2", "CEST", "N45T") +
           Fading("CDMA8", {}, true, "0.5,0,2000,90.0"),
       0, 1, 1, 0, 0.5, 90.0, 2000, {}},
      {"FpcReadsFromPartOne", 30, 0, 0, 0,
       Start(FpcSetup(false), "S02D", "CONF:SCON:SCL1:LOOP:S02D:FCH:RC 1, 1", "CEST", "USC") +
           Fading("CDMA8", {}, false, "x,1.2,0,2000,96.0"),
       1, 0, 1, 0, 1.2, 96.0, 2000, {}},
      {"LoopTestSendsItsLimits", 50, 0, 0, 0,
       Start(FpcSetup(true), "S02D", "CONF:SCON:SCL1:LOOP:S02D:FCH:RC 1, 1", "CEST", "USC") +
           Fading("CDMA8", {}, false, "x,0.8,0,2000,97.0"),
       1, 0, 1, 0, 0.8, 97.0, 2000, {}},
      // The loop's limits begin at test 49 exactly.
      {"FirstLoopTestSendsItsLimits", 49, 0, 0, 0,
       Start(FpcSetup(true), "S02D", "CONF:SCON:SCL1:LOOP:S02D:FCH:RC 1, 1", "CEST", "USC") +
           Fading("CDMA8", {}, false, "x,0.8,0,2000,97.0"),
       1, 0, 1, 0, 0.8, 97.0, 2000, {}},
      {"LastTestBeforeTheLoopSendsNone", 48, 0, 0, 0,
       Start(FpcSetup(false), "S02D", "CONF:SCON:SCL1:LOOP:S02D:FCH:RC 1, 1", "CEST", "USC") +
           Fading("CDMA8", {}, false, "x,0.8,0,2000,97.0"),
       1, 0, 1, 0, 0.8, 97.0, 2000, {}},
      {"NanIsInvalid", 30, 0, 0, 0,
       Start(FpcSetup(false), "S02D", "CONF:SCON:SCL1:LOOP:S02D:FCH:RC 1, 1", "CEST", "USC") +
           Fading("CDMA8", {}, false, "x,NAN,0,0,0"),
       0, 1, 0xFF, 1, kav::kNoNumber, 0.0, 0, {}},
      // A text where a judged value belongs reads as 0: a pass resting on it is invalid, a fail stays failed.
      {"TextFerIsInvalidNotPassed", 30, 0, 0, 0,
       Start(FpcSetup(false), "S02D", "CONF:SCON:SCL1:LOOP:S02D:FCH:RC 1, 1", "CEST", "USC") +
           Fading("CDMA8", {}, false, "x,ERR,0,2000,96.0"),
       0, 0, 0xFF, 0, kav::kNoNumber, 96.0, 2000, {}, 1},
      {"TextConfidenceStaysFailed", 30, 0, 0, 0,
       Start(FpcSetup(false), "S02D", "CONF:SCON:SCL1:LOOP:S02D:FCH:RC 1, 1", "CEST", "USC") +
           Fading("CDMA8", {}, false, "x,1.2,0,2000,ERR"),
       0, 1, 1, 0, 1.2, kav::kNoNumber, 2000, {}},
      // The SCPI codes are judged as the numbers they are but kept as no number, the frames as 0: a FER of 9.91E37
      // fails, a confidence of 9.9E37 beside a FER within its limit would pass and is invalid.
      {"ScpiCodeFerFailsKeptAsNone", 30, 0, 0, 0,
       Start(FpcSetup(false), "S02D", "CONF:SCON:SCL1:LOOP:S02D:FCH:RC 1, 1", "CEST", "USC") +
           Fading("CDMA8", {}, false, "x,9.91E37,0,9.91E37,96.0"),
       0, 1, 1, 0, kav::kNoNumber, 96.0, 0, {}},
      {"ScpiCodeConfidenceIsInvalid", 30, 0, 0, 0,
       Start(FpcSetup(false), "S02D", "CONF:SCON:SCL1:LOOP:S02D:FCH:RC 1, 1", "CEST", "USC") +
           Fading("CDMA8", {}, false, "x,1.2,0,2000,9.9E37"),
       0, 0, 0xFF, 0, 1.2, kav::kNoNumber, 2000, {}, 1},
      {"ShortAnswerIsInvalid", 30, 0, 0, 0,
       Start(FpcSetup(false), "S02D", "CONF:SCON:SCL1:LOOP:S02D:FCH:RC 1, 1", "CEST", "USC") +
           Fading("CDMA8", {}, false, "x,0.2,0"),
       0, 1, 0xFF, 0, 0.2, kav::kNoNumber, 0, {}},
      {"OtherBandStops", 30, 0, 0, 0,
       Start(FpcSetup(false), "S02D", "CONF:SCON:SCL1:LOOP:S02D:FCH:RC 1, 1", "CEST", "NAPC"), 0, 0, 0, 0, 0.0, 0.0,
       0, {kWrongBand}},
      {"NoCall", 30, 0, 0, 0, Start({}, "S02D", "CONF:SCON:SCL1:LOOP:S02D:FCH:RC 1, 1", "PEST", ""), 0, 0, 0, 0, 0.0,
       0.0, 0, {kNotInCall}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh defaults for each row: the fields not set below must keep the values that the set-up
    // scripts spell out.
    FadingParams p = DefaultsAs<FadingParams>(Item());
    p.TestNumber = c.test;
    p.BandClass = c.band;
    p.RadioConfiguration = c.radio;
    // Rate 2 raises the traffic level that is sent by 6 dB, from the default -16.1 to -10.1,
    // although TrafficEcIor itself is not touched here.
    p.DataRate = c.rate;
    p.DownlinkCableLoss = 1.5;
    p.UplinkCableLoss = 0.5;
    // The FER set-up's power is Ioc + Ior/Ioc (-55.0), the power-control set-up's Ioc alone (-63.0).
    C2kRun r(p);
    r.h.Expect(c.script);
    // The streamed text is evaluated only on a failure, so front() is not called on an empty list
    // after a good run. ASSERT also leaves the test, so the rows after a failed run are not tried.
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    // Compares the complete list, so a script that is only half used fails as well, not just an
    // unexpected command.
    EXPECT_EQ(SentCommands(r.h, Item().Name()), CommandsIn(c.script));
    EXPECT_EQ(r.Messages(), c.messages);
    // A stop ends the item and not the sequence: the closing item must run in the rows with a
    // message too.
    EXPECT_EQ(r.h.ItemsRun().back(), "Test End");
    EXPECT_EQ(r.h.Link().PassedCount, c.passed);
    EXPECT_EQ(r.h.Link().FailedCount, c.failed);
    EXPECT_EQ(r.h.Link().NanCount, c.nanCount);
    const auto m = BlockAs<FadingMeas>(r.h.Meas(r.item));
    EXPECT_EQ(m.Executed, c.executed);
    // A row has at most one verdict, so the expected number of passes doubles as the stored flag.
    EXPECT_EQ(m.Passed, c.passed);
    EXPECT_DOUBLE_EQ(m.Fer, c.fer);
    EXPECT_DOUBLE_EQ(m.Confidence, c.confidence);
    EXPECT_EQ(m.Frames, c.frames);
    // Read from the run's block, because p still holds what went in.
    EXPECT_EQ(BlockAs<FadingParams>(r.h.Params(r.item)).NotANumber, c.nanFlag);
  }
}

// The FER test sends its "Maximum Frames" and is bounded by that length (the silent bound and twice 2000 frames
// of 20 ms); the power control test sends none, so the tester's own count runs and "RUN" is asked again for an
// hour from the first repeat.
TEST(C2kFading, TheRunningMeasurementEndsAtTheBoundOfWhatItSent) {
  // The first tick starts the time. The FER bound is 681000 - 1000 = 680000 ms: 2 * 2000 * 20 =
  // 80000 for the frames and 600000 for the silent bound. For power control 3601000 - 1000 =
  // 3600000 ms is the hour. Reaching the bound is allowed, 1 ms more is not.
  const struct {
    const char* name;
    bool fer;
    // Two readings, matching the two "RUN" answers inserted below; the numbers must change
    // together.
    std::vector<uint32_t> ticks;  // one per "RUN"
    bool stops;
  } cases[] = {
      {"FER: at its length's bound the poll goes on", true, {1000, 681000}, false},
      {"FER: 1 ms over stops", true, {1000, 681001}, true},
      {"power control: past the FER's bound the poll goes on", false, {1000, 681001}, false},
      {"power control: at the hour the poll goes on", false, {1000, 3601000}, false},
      {"power control: 1 ms over the hour stops", false, {1000, 3601001}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop and before the run, so that each row starts with its own ticks and
    // the clock is still there while the item polls.
    ScriptedClock clock(c.ticks);
    FadingParams p = DefaultsAs<FadingParams>(Item());
    // Index 0 is a FER test and 30 a power control test; the set-up, the poll and the result below
    // hang on the same flag.
    p.TestNumber = c.fer ? 0 : 30;
    p.BandClass = 0;
    p.RadioConfiguration = 0;
    p.DataRate = 0;
    p.DownlinkCableLoss = 1.5;
    p.UplinkCableLoss = 0.5;
    std::vector<Exchange> script =
        Start(c.fer ? FerSetup("-16.100000", "FULL") : FpcSetup(false), "S02D", "CONF:SCON:SCL1:LOOP:S02D:FCH:RC 1, 1",
              "CEST", "USC") +
        Fading("CDMA8", {}, c.fer, c.fer ? "3.0,0,2000,95.0" : "x,1.2,0,2000,96.0");
    const std::string state = c.fer ? "FETC:RXQ:FER:FCH:STAT?" : "FETC:RXQ:FPC:STAT?";
    // Searches for a part of the text because the command begins with the address.
    auto at = std::find_if(script.begin(), script.end(),
                           [&state](const Exchange& e) { return e.command.find(state) != std::string::npos; });
    ASSERT_NE(at, script.end());
    // A copy, not a reference: the insert below may move the vector's elements.
    Exchange running = *at;
    running.answer = "RUN";
    // insert returns the first new element, so `at` and `at + 1` are the "RUN" polls and `at + 2`
    // is the original "RDY" poll.
    at = script.insert(at, {running, running});
    // The stop comes right after the second "RUN", with no further poll and no fetch of the
    // result, so the script is cut from the "RDY" poll on.
    if (c.stops) script.erase(at + 2, script.end());
    C2kRun r(p);
    r.h.Expect(script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.Messages(),
              c.stops ? std::vector<std::string>{"The measurement did not finish within the time limit !"}
                      : std::vector<std::string>{});
    // 4 marks a step that stopped the item with a message, 0 one that ended normally.
    EXPECT_EQ(LastStepOf(r.h, Item().Name()).stepResult, c.stops ? 4 : 0);
  }
}

TEST(C2kFading, StoredListsOutsideTheirTablesStopUnsent) {
  // Each entry spoils one index of otherwise valid defaults, so the stop can be put down to that
  // list. The -1 covers the lower side, the others the upper.
  const std::vector<std::pair<const char*, std::function<void(FadingParams&)>>> cases = {
      {"Test", [](FadingParams& p) { p.TestNumber = 57; }},
      {"Band", [](FadingParams& p) { p.BandClass = 12; }},
      {"Radio", [](FadingParams& p) { p.RadioConfiguration = -1; }},
      {"Simulator", [](FadingParams& p) { p.ChannelSimulator = 6; }},
      {"DataRate", [](FadingParams& p) { p.DataRate = 4; }},
      {"FpcMode", [](FadingParams& p) { p.FpcMode = 3; }},
  };
  for (const auto& [name, spoil] : cases) {
    SCOPED_TRACE(name);
    FadingParams p = DefaultsAs<FadingParams>(Item());
    spoil(p);
    // No script is set, because the indexes have to be checked before the first command goes out.
    C2kRun r(p);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_TRUE(SentCommands(r.h, Item().Name()).empty());
    // Fixes the number of messages and leaves their wording open.
    EXPECT_EQ(r.Messages().size(), 1u);
    EXPECT_EQ(LastStepOf(r.h, Item().Name()).stepResult, 4);
  }
}

TEST(C2kFading, DemoAndReport) {
  FadingParams p = DefaultsAs<FadingParams>(Item());
  C2kRun r(p);
  // Has to be set before Run. No exchanges are scripted for the demo, and its FER is only held to
  // the limit, not to one number.
  r.h.SetDemo(true);
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  const auto m = BlockAs<FadingMeas>(r.h.Meas(r.item));
  EXPECT_EQ(m.Passed, 1);
  EXPECT_EQ(m.Executed, 1);
  EXPECT_EQ(r.h.Link().PassedCount, 1) << "one verdict, at the result";
  EXPECT_LE(m.Fer, p.FerLimit);
  // The report is drawn from a block filled by hand, so that its frames and confidence texts are
  // known beforehand.
  FadingMeas shown{};
  shown.Fer = 1.5;
  shown.Passed = 1;
  shown.Executed = 1;
  shown.Frames = 2000;
  shown.Confidence = 95.0;
  RecordingCanvas canvas;
  std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(shown);
  EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
  const auto texts = ReportTexts(canvas.surface.Calls());
  for (const char* t : {"FER Measurement", "Trans.Frames=2000, Conf.Level=95.0%"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
}

// Control numbers of the dialog. kRate, kBand and kTest are lists chosen by index, the others are
// text fields.
enum : int { kRate = 7004, kIorIoc = 7009, kTraffic = 7008, kBand = 7014, kConfidence = 7020, kTest = 7021 };

TEST(C2kFading, DialogPresetsFollowTheBand) {
  const struct {
    const char* name;
    // Test 23 appears with two bands because the band changes its presets: 20 % and -15.6 dB at
    // index 6, 5 % and -16.1 dB at index 2.
    int test, band;
    // A traffic of -1.25 means that the test has no preset for it, since that is the value typed
    // before the selection.
    double fer, traffic;
    int32_t radio, simulator, fpc;  // list indexes the test presets
  } cases[] = {
      {"Test23InBC5", 23, 6, 20.0, -15.6, 2, 5, 0},   {"Test23InBC1", 23, 2, 5.0, -16.1, 2, 5, 0},
      {"Test1InPcs", 0, 2, 3.0, -17.2, 0, 0, 0},      {"Test1Cellular", 0, 0, 3.0, -16.1, 0, 0, 0},
      {"Fpc348KeepsTraffic", 30, 1, 5.0, -1.25, 2, 0, 2}, {"Loop349", 52, 1, 10.0, -3.0, 2, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FadingParams p = DefaultsAs<FadingParams>(Item());
    p.TrafficEcIor = -1.25;
    p.UserDefined = 1;
    // The order matters: the traffic is typed first so that a preset has to overwrite it, and the
    // band is chosen after the test so that the result must reflect both.
    const FadingParams out = RunItemDialog(p, [&c](kav::dlg::DialogSession& s) {
      s.SetText(kTraffic, "-1.25");
      s.Select(kTest, c.test);
      s.Select(kBand, c.band);
      s.Click(kav::IDOK);
    });
    EXPECT_EQ(out.FerLimit, c.fer);
    EXPECT_EQ(out.TrafficEcIor, c.traffic);
    EXPECT_EQ(out.RadioConfiguration, c.radio);
    EXPECT_EQ(out.ChannelSimulator, c.simulator);
    EXPECT_EQ(out.FpcMode, c.fpc);
    EXPECT_EQ(out.MinConfidence, 95.0);
    // Went in as 1, so the selections must have cleared it; the typed traffic level does not set
    // it again.
    EXPECT_EQ(out.UserDefined, 0);
  }
  // A list of its own and a marked field set "User Defined"; the traffic field is not marked.
  EXPECT_EQ(RunItemDialog(DefaultsAs<FadingParams>(Item()),
                   [](kav::dlg::DialogSession& s) {
                     // Picks a rate without touching test or band, so no preset runs afterwards
                     // that could clear the mark.
                     s.Select(kRate, 1);
                     s.Click(kav::IDOK);
                   }).UserDefined,
            1);
  EXPECT_EQ(RunItemDialog(DefaultsAs<FadingParams>(Item()),
                   [](kav::dlg::DialogSession& s) {
                     s.SetText(kIorIoc, "3");
                     s.Click(kav::IDOK);
                   }).UserDefined,
            1);
  EXPECT_EQ(RunItemDialog(DefaultsAs<FadingParams>(Item()),
                   [](kav::dlg::DialogSession& s) {
                     s.SetText(kTraffic, "-3");
                     s.Click(kav::IDOK);
                   }).UserDefined,
            0);
  // A confidence of 80 is refused and OK leaves the dialog open. This is checked inside the
  // callback, while the session is still there.
  RunItemDialog(DefaultsAs<FadingParams>(Item()), [](kav::dlg::DialogSession& s) {
    s.SetText(kConfidence, "80");
    s.Click(kav::IDOK);
    EXPECT_FALSE(s.Ended());
  });
}

}  // namespace
