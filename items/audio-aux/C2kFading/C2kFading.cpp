// "CDMA 2000 Fading Tavex": FER or forward power control of a cdma2000 call whose downlink baseband runs through the fading generator, with its band-dependent presets and dialog.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "C2kFadingBlocks.h"
#include "FadingFrame.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using c2kfading::FadingMeas;
using c2kfading::FadingParams;
using P = FadingParams;
using M = FadingMeas;
namespace fading = kav::fading;
using fading::Generator;
using fading::Tester;

// Ids for this dialog's own controls. They share one dialog with ids from fading:: such as
// IDC_PICTURE and IDC_USER_DEFINED, so a new value must differ from both sets.
enum : int {
  IDC_DATA_RATE = 7004, IDC_CH_SIM = 7005, IDC_RADIO = 7006, IDC_PILOT = 7007, IDC_TRAFFIC = 7008, IDC_IOR_IOC = 7009,
  IDC_CHANNEL = 7010, IDC_IOC = 7011, IDC_CABLE_DL = 7012, IDC_CABLE_UL = 7013, IDC_BAND = 7014, IDC_DEVICE = 7015,
  IDC_FPC = 7016, IDC_FER_LIMIT = 7017, IDC_FRAMES = 7018, IDC_CONFIDENCE = 7020, IDC_TEST = 7021,
};

// Ties each member of the parameter block to its key and default. Keys don't always match member
// names: UplinkCableLoss goes by "External Input Attenuation". The defaults repeat the preset of
// the first test in band row 0 (8.0, -63.0, -16.1, 3.0), so a change to that kTests row belongs
// here as well.
const kav::Field kParamFields[] = {
    KAV_FIELD(P, IddType, "IDD Type", 0).Keep(),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_TEXT(P, AuxDeviceName, "AUX Device Name", "Tavex"),
    KAV_FIELD(P, TestNumber, "Test Number", 0),
    KAV_FIELD(P, BandClass, "Band Class", 0),
    KAV_FIELD(P, IorIoc, "Signal to Noise Ratio", 8.0),
    KAV_FIELD(P, AwgnLevel, "AWGN Level", -63.0),
    KAV_FIELD(P, PilotEcIor, "Ratio of Combined Pilot per Chip", -7.0),
    KAV_FIELD(P, TrafficEcIor, "Fundamental Channel Level", -16.1),
    KAV_FIELD(P, FerLimit, "Maximum FER Limit", 3.0),
    KAV_FIELD(P, MaxFrames, "Maximum Frames", 2000),
    // The data rate has no key: only the block's bytes keep it.
    kav::Field{nullptr, offsetof(P, DataRate), kav::ParamType::Int32, 0, 0.0, nullptr, nullptr, 0.0},
    KAV_FIELD(P, RfChannel, "RF Channel", 283),
    KAV_FIELD(P, DownlinkCableLoss, "Dorn Downlink Cable Loss", 0.0),
    KAV_FIELD(P, UplinkCableLoss, "External Input Attenuation", 0.0),
    KAV_FLAG(P, Calibration, "Baseband Input Calibration Flag", 0),
    KAV_FLAG(P, UserDefined, "User Defined Parameters Flag", 0),
    KAV_FIELD(P, RadioConfiguration, "Radio Configuration", 0),
    KAV_FIELD(P, ChannelSimulator, "Channel Simulator Configuration", 0),
    KAV_FIELD(P, FpcMode, "FPC Mode", 0),
    KAV_FLAG(P, NotANumber, "Not A Number", 0).Keep(),
    KAV_FIELD(P, RfFrequency, "RF Frequency", 878.49),
    KAV_FIELD(P, InsertionLoss, "Insertion Loss", 0).Keep(),
    KAV_FIELD(P, CrestFactor, "Crest Factor", 0).Keep(),
    KAV_FIELD(P, BasebandInputRms, "Baseband Input RMS Level", 0).Keep(),
    KAV_FIELD(P, BasebandInputCrest, "Baseband Input Crest Factor", 0).Keep(),
    KAV_FIELD(P, BasebandRms, "Baseband RMS Level", 0).Keep(),
    KAV_FIELD(P, Speed, "Speed", 0).Keep(),
    KAV_FIELD(P, MinConfidence, "Minimum Confidence Level", 95.0),
};
// Confidence and Frames are stored next to the FER because the report prints them and the verdict
// depends on the confidence as well as the error rate.
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, Fer, "FER", 0),
    KAV_FLAG(M, Passed, "FER Passed", 0),
    KAV_FIELD(M, Executed, "FER Executed", 0),
    KAV_FIELD(M, Confidence, "Confidence Level", 0),
    KAV_FIELD(M, Frames, "Frames", 0),
};

// BandClass holds the row index, not the number in the band's name. BC0 fills two rows, so row 2
// is BC1 and each later row is likewise one ahead.
struct Band {
  const char* entry;
  const char* network;  // the tester's word for a call in this band
  int group;            // 0 450 MHz, 1 cellular, 2 PCS
};
// Row order is part of the stored data, because a parameter block keeps only the index. `network`
// is compared with the tester's answer in step 1, and `group` picks the column of Test::fer and
// Test::traffic.
const Band kBands[] = {
    {"BC0 (US Cellular)", "USC", 1},         {"BC0 (Korean Cellular)", "KCEL", 1},
    {"BC1 (North American PCS)", "NAPC", 2}, {"BC2 (TACS Band)", "TACS", 1},
    {"BC3 (JTACS Band)", "JTAC", 1},         {"BC4 (Korean PCS)", "KPCS", 2},
    {"BC5 (NMT 450)", "N45T", 0},            {"BC6 (IMT 2000)", "IM2K", 2},
    {"BC7 (North American 700 MHz)", "NA7C", 1}, {"BC8 (1800 MHz Band)", "B18M", 2},
    {"BC9 (North American 900 MHz)", "NA9C", 1}, {"BC10 (Secondary 900 MHz)", "NA8S", 1},
};
// A list row whose `entry` is shown to the operator and whose `word` is sent to an instrument.
struct Named {
  const char* entry;
  const char* word;
};
// ChannelSimulator is the zero-based row, while the entries count from 1. The row helpers for
// kTests therefore subtract 1 from the number they are given.
const Named kChannelSimulators[] = {
    {"1 -     8, 2 Paths (BC 0...11)", "CDMA8"}, {"2 -   30, 2 Paths (BC 0,2,3,5,7,9,10,11)", "CDMA30"},
    {"3 -   30, 1 Path   (BC 0...11)", "C1DMA30"}, {"4 - 100, 3 Paths (BC 0...11)", "CDMA100"},
    {"5 -     0, 2 Paths (BC 0...11)", "CDMA0"}, {"6 -     3, 1 Path   (BC 0...11)", "CDMA3"},
};
// The index does double duty: it selects the word for the tester and counts the 3 dB steps added
// to the traffic level in step 1. Reordering the rows would change the transmitted power.
const Named kDataRates[] = {{"Full", "FULL"}, {"Half", "HALF"}, {"Quarter", "QUART"}, {"Eighth", "EIGHTH"}};
// `forward` and `reverse` are sent as a pair in the RC command, and `option` decides which of the
// two loopback command branches receives them.
struct Radio {
  const char* entry;
  const char* option;  // loopback service option
  int forward, reverse;
};
const Radio kRadios[] = {{"F1 / R1", "S02D", 1, 1}, {"F2 / R2", "S09D", 2, 2}, {"F3 / R3", "S02D", 3, 3},
                         {"F4 / R3", "S02D", 4, 3}, {"F5 / R4", "S09D", 5, 4}};
// The row index itself is sent as the FPCM number, so "010" in row 2 goes out as 2.
const char* const kFpcModes[] = {"000", "001", "010"};
// Yields an array's length at compile time, which lets static_assert use it. A pointer doesn't
// match the parameter, so passing one fails to compile instead of giving a wrong count.
template <class T, size_t N>
constexpr size_t Count(const T (&)[N]) { return N; }

// A test and its preset: the FER limit and the traffic Ec/Ior by band group (NaN keeps the traffic).
constexpr double kKeep = std::numeric_limits<double>::quiet_NaN();
// `rate`, `radio`, `simulator` and `fpc` are zero-based rows of the lists above. `iorIoc` is in dB
// and `ioc` in dBm. Both arrays are indexed by Band::group.
struct Test {
  const char* entry;
  double iorIoc, ioc;
  int32_t rate, radio, simulator, fpc;
  double fer[3], traffic[3];
};
// The "3.4.2" rows: one limit, the traffic outside / inside the PCS group.
constexpr Test Fer(const char* e, double ior, double ioc, int32_t rate, int32_t radio, int32_t sim, double fer,
                   double traffic, double pcs) {
  // Groups 0 and 1 share one traffic level. Test 1 thus gives -16.1 dB to the 450 MHz and cellular
  // bands and -17.2 dB to PCS. The FPC mode is 0, as these tests never send it.
  return {e, ior, ioc, rate, radio, sim - 1, 0, {fer, fer, fer}, {traffic, traffic, pcs}};
}
// The "3.4.7" and "3.4.8" rows: limit and traffic by band group.
constexpr Test Fpc(const char* e, double ior, double ioc, int32_t rate, int32_t radio, int32_t sim, int32_t fpc,
                   double f0, double f1, double f2, double t0, double t1, double t2) {
  // Each band group gets its own limit and level: "3.4.7 Test   4" in a PCS band takes a limit of
  // 0.5 % and -14.8 dB, in a cellular band 1.0 % and -13.0 dB.
  return {e, ior, ioc, rate, radio, sim - 1, fpc, {f0, f1, f2}, {t0, t1, t2}};
}
// The "3.4.9" rows: one limit and a traffic of -3.0 dB.
constexpr Test Loop(const char* e, double ior, double ioc, int32_t radio, int32_t fpc, double fer) {
  // The fixed zeros select the full data rate and the first channel simulator entry.
  return {e, ior, ioc, 0, radio, 0, fpc, {fer, fer, fer}, {-3.0, -3.0, -3.0}};
}
// TestNumber is the row index, and kFirstFpcTest, kFirstLoopTest and SpeedOf all count on this
// order. Inserting a row shifts every later test, including selections already stored in parameter
// blocks.
const Test kTests[] = {
    Fer("3.4.2 Test   1", 8.0, -63.0, 0, 0, 1, 3.0, -16.1, -17.2),
    Fer("3.4.2 Test   2", 8.0, -63.0, 0, 0, 1, 1.0, -13.5, -16.0),
    Fer("3.4.2 Test   3", 8.0, -63.0, 0, 0, 1, 0.5, -11.5, -15.2),
    Fer("3.4.2 Test   4", 0.0, -55.0, 0, 0, 1, 1.0, -6.2, -6.2),
    Fer("3.4.2 Test   5", -4.0, -51.0, 0, 0, 1, 10.0, -7.6, -7.6),
    Fer("3.4.2 Test   6", 4.0, -59.0, 0, 0, 3, 3.0, -12.3, -14.4),
    Fer("3.4.2 Test   7", 4.0, -59.0, 0, 0, 3, 1.0, -9.5, -12.4),
    Fer("3.4.2 Test   8", 4.0, -59.0, 0, 0, 3, 0.5, -7.5, -11.3),
    Fer("3.4.2 Test   9", 4.0, -59.0, 1, 0, 3, 1.0, -14.4, -17.0),
    Fer("3.4.2 Test 10", 4.0, -59.0, 2, 0, 3, 1.0, -17.5, -20.3),
    Fer("3.4.2 Test 11", 4.0, -59.0, 3, 0, 3, 1.0, -21.3, -23.9),
    Fer("3.4.2 Test 12", 2.0, -57.0, 0, 0, 4, 1.0, -14.7, -14.6),
    Fer("3.4.2 Test 13", 8.0, -63.0, 0, 1, 1, 1.0, -13.1, -13.3),
    Fer("3.4.2 Test 14", 8.0, -63.0, 0, 1, 1, 3.0, -9.4, -10.6),
    Fer("3.4.2 Test 15", 12.0, -67.0, 0, 1, 3, 0.5, -14.3, -14.3),
    Fer("3.4.2 Test 16", 12.0, -67.0, 0, 1, 3, 3.0, -9.3, -9.3),
    Fer("3.4.2 Test 17", 12.0, -67.0, 1, 1, 3, 0.5, -19.4, -19.4),
    Fer("3.4.2 Test 18", 12.0, -67.0, 2, 1, 3, 1.0, -23.1, -23.1),
    Fer("3.4.2 Test 19 ", 12.0, -67.0, 3, 1, 3, 1.0, -27.2, -27.2),
    Fer("3.4.2 Test 20", 2.0, -57.0, 0, 1, 4, 1.0, -10.3, -10.6),
    Fer("3.4.2 Test 21", 2.0, -57.0, 1, 1, 4, 3.0, -15.7, -16.0),
    Fer("3.4.2 Test 22", 2.0, -57.0, 2, 1, 4, 3.0, -19.6, -19.8),
    Fer("3.4.2 Test 23", 2.0, -57.0, 3, 1, 4, 3.0, -23.4, -23.5),
    Fpc("3.4.7 Test   2", 6.0, -61.0, 0, 2, 6, 0, 20.0, 10.0, 5.0, -15.6, -16.4, -16.1),
    Fpc("3.4.7 Test   4", 4.0, -59.0, 0, 2, 3, 0, 5.0, 1.0, 0.5, -11.7, -13.0, -14.8),
    Fpc("3.4.7 Test   6", 2.0, -57.0, 0, 2, 4, 0, 5.0, 1.0, 0.5, -14.1, -14.3, -14.3),
    Fpc("3.4.7 Test   8", 6.0, -61.0, 0, 4, 6, 0, 20.0, 10.0, 5.0, -13.8, -13.7, -14.0),
    Fpc("3.4.7 Test 10", 4.0, -59.0, 2, 4, 3, 0, 5.0, 1.0, 0.5, -9.3, -10.2, -12.1),
    Fpc("3.4.7 Test 12", 2.0, -57.0, 0, 4, 4, 0, 5.0, 1.0, 0.5, -12.1, -12.2, -12.2),
    Fpc("3.4.8 Test   1", 8.0, -63.0, 0, 2, 1, 2, 10.0, 5.0, 1.0, kKeep, kKeep, kKeep),
    Fpc("3.4.8 Test   2", 8.0, -63.0, 0, 2, 1, 2, 10.0, 5.0, 1.0, kKeep, kKeep, kKeep),
    Fpc("3.4.8 Test   3", 8.0, -63.0, 0, 2, 1, 2, 10.0, 5.0, 1.0, kKeep, kKeep, kKeep),
    Fpc("3.4.8 Test   4", 8.0, -63.0, 0, 2, 1, 2, 10.0, 5.0, 1.0, kKeep, kKeep, kKeep),
    Fpc("3.4.8 Test   5", 8.0, -63.0, 0, 2, 1, 2, 10.0, 5.0, 1.0, kKeep, kKeep, kKeep),
    Fpc("3.4.8 Test   6", 8.0, -63.0, 0, 2, 1, 2, 10.0, 5.0, 1.0, kKeep, kKeep, kKeep),
    Fpc("3.4.8 Test   7", 6.0, -61.0, 0, 2, 6, 2, 20.0, 10.0, 5.0, kKeep, kKeep, kKeep),
    Fpc("3.4.8 Test   8", 6.0, -61.0, 0, 2, 6, 2, 20.0, 10.0, 5.0, kKeep, kKeep, kKeep),
    Fpc("3.4.8 Test   9", 6.0, -61.0, 0, 2, 6, 2, 20.0, 10.0, 5.0, kKeep, kKeep, kKeep),
    Fpc("3.4.8 Test 10", 6.0, -61.0, 0, 2, 6, 2, 20.0, 10.0, 5.0, kKeep, kKeep, kKeep),
    Fpc("3.4.8 Test 11", 8.0, -57.0, 0, 4, 1, 2, 10.0, 5.0, 1.0, kKeep, kKeep, kKeep),
    Fpc("3.4.8 Test 12", 8.0, -57.0, 0, 4, 1, 2, 10.0, 5.0, 1.0, kKeep, kKeep, kKeep),
    Fpc("3.4.8 Test 13", 8.0, -63.0, 0, 4, 1, 2, 20.0, 10.0, 5.0, kKeep, kKeep, kKeep),
    Fpc("3.4.8 Test 14", 8.0, -63.0, 0, 4, 1, 2, 20.0, 10.0, 5.0, kKeep, kKeep, kKeep),
    Fpc("3.4.8 Test 15", 8.0, -63.0, 0, 4, 1, 2, 20.0, 10.0, 5.0, kKeep, kKeep, kKeep),
    Fpc("3.4.8 Test 16", 8.0, -63.0, 0, 4, 1, 2, 20.0, 10.0, 5.0, kKeep, kKeep, kKeep),
    Fpc("3.4.8 Test 17", 6.0, -61.0, 0, 4, 6, 2, 20.0, 10.0, 5.0, kKeep, kKeep, kKeep),
    Fpc("3.4.8 Test 18", 6.0, -61.0, 0, 4, 6, 2, 20.0, 10.0, 5.0, kKeep, kKeep, kKeep),
    Fpc("3.4.8 Test 19", 6.0, -61.0, 0, 4, 6, 2, 20.0, 10.0, 5.0, kKeep, kKeep, kKeep),
    Fpc("3.4.8 Test 20", 6.0, -61.0, 0, 4, 6, 2, 20.0, 10.0, 5.0, kKeep, kKeep, kKeep),
    Loop("3.4.9 Test   5", 8.0, -63.0, 2, 0, 1.0),
    Loop("3.4.9 Test   6", 8.0, -63.0, 2, 1, 1.0),
    Loop("3.4.9 Test   7", 8.0, -63.0, 2, 2, 1.0),
    Loop("3.4.9 Test   8", 0.0, -55.0, 2, 0, 10.0),
    Loop("3.4.9 Test 13", 8.0, -63.0, 4, 0, 1.0),
    Loop("3.4.9 Test 14", 8.0, -63.0, 4, 1, 1.0),
    Loop("3.4.9 Test 15", 8.0, -63.0, 4, 2, 1.0),
    Loop("3.4.9 Test 16", 0.0, -55.0, 4, 0, 10.0),
};
// Catches a row added or dropped without a look at the index constants below. It can't notice rows
// that merely change places.
static_assert(Count(kTests) == 57);
// FER tests come first; the rest measure forward power control, the last of them with loop limits.
constexpr int32_t kFirstFpcTest = 23;
// 23 FER rows, 6 rows of "3.4.7" and 20 of "3.4.8" come before the first "3.4.9" row: 23 + 6 + 20
// = 49.
constexpr int32_t kFirstLoopTest = 49;
// Pilot level and confidence are the same for every test, so they are kept out of the table.
constexpr double kPresetPilot = -7.0;
constexpr double kPresetConfidence = 95.0;
// Each data rate step halves the power: the traffic channel is sent 3 dB higher per step.
constexpr double kRateStepDb = 3.0;
// Steps run from 0 to 12. ExecuteTest reaches the last one through its default branch and
// EvaluateResult through this constant, so a step added in between means renumbering both
// switches.
constexpr int kLastStep = 12;
// The fundamental channel's frame at every data rate: the FER measurement lasts "Maximum Frames" times this.
constexpr double kFrameS = 0.020;

// Selects between the tester's RXQ:FER and RXQ:FPC commands. Set-up, start, polling and result
// layout must all follow the same choice, so they all ask here.
bool IsFerTest(const P& p) { return p.TestNumber < kFirstFpcTest; }

// The mobile's speed of a FER test in the bands that need it, km/h (0 for none).
double SpeedOf(int32_t test, int32_t band) {
  // `test` is the zero-based row, one less than the number in the "3.4.2" names. Rows 0 to 4 are
  // Tests 1 to 5, and rows 12 and 13 are Tests 13 and 14. Rows left over, 11 and 19 to 22, fall
  // through to 192 km/h.
  if (test >= kFirstFpcTest || (band != 5 && band != 11)) return 0.0;
  if (test <= 4 || test == 12 || test == 13) return 15.0;
  if (test <= 10 || (test >= 14 && test <= 18)) return 58.0;
  return 192.0;
}

// Copies the selected test's row into the dialog's working fields. Fields are addressed by raw
// offset, so the template argument must match the member's type, or bytes of the wrong width would
// be written.
void ApplyPreset(kav::dlg::DialogSession& s) {
  const int32_t test = s.WorkingField<int32_t>(offsetof(P, TestNumber));
  const int32_t band = s.WorkingField<int32_t>(offsetof(P, BandClass));
  // Either index may lie outside its list, since a loaded block can hold any number. In that case
  // the fields stay as they are and the tables aren't read.
  if (!fading::Within(test, Count(kTests)) || !fading::Within(band, Count(kBands))) return;
  const Test& t = kTests[test];
  // The group matters only for the FER limit and the traffic level. The other values are the same
  // in every band.
  const int group = kBands[band].group;
  s.SetWorkingField<double>(offsetof(P, PilotEcIor), kPresetPilot);
  s.SetWorkingField<double>(offsetof(P, IorIoc), t.iorIoc);
  s.SetWorkingField<double>(offsetof(P, AwgnLevel), t.ioc);
  s.SetWorkingField<int32_t>(offsetof(P, DataRate), t.rate);
  s.SetWorkingField<int32_t>(offsetof(P, RadioConfiguration), t.radio);
  s.SetWorkingField<int32_t>(offsetof(P, ChannelSimulator), t.simulator);
  s.SetWorkingField<int32_t>(offsetof(P, FpcMode), t.fpc);
  s.SetWorkingField<double>(offsetof(P, MinConfidence), kPresetConfidence);
  s.SetWorkingField<double>(offsetof(P, FerLimit), t.fer[group]);
  // NaN marks the "3.4.8" rows, which leave the traffic level already in the dialog. The check
  // needs isnan, because NaN compares unequal even to itself.
  if (!std::isnan(t.traffic[group])) s.SetWorkingField<double>(offsetof(P, TrafficEcIor), t.traffic[group]);
}

// Works for any row type with an `entry` member, which is why Band, Named, Radio and Test all name
// that field alike.
template <class Row>
std::vector<kav::dlg::Choice> Choices(const Row* rows, size_t count) {
  std::vector<kav::dlg::Choice> choices;
  // The row index becomes the choice's value, and so the number stored in the bound parameter.
  for (size_t i = 0; i < count; ++i) choices.push_back({0, rows[i].entry, static_cast<int32_t>(i)});
  return choices;
}

class myTestItem : public fading::FadingItem<P, M> {
public:
  // Hands the two field tables to the base class, which serves both blocks through them.
  myTestItem() : FadingItem(kParamFields, kMeasFields) {}

  // Declares the dialog from top to bottom and then runs it on the parameter block in `initset`.
  // Rows placed through `row` share one running y position, so their order in the code is their
  // order on screen.
  void ConfigureTest(void* initset) override {
    using fading::IDC_STATIC;
    using kav::dlg::Control;
    using kav::dlg::DialogSession;
    kav::dlg::DialogModel model(ModuleHandle, fading::IDD_TAVEX, fading::IDD_TAVEX);
    model.Picture(fading::IDC_PICTURE, fading::IDB_PICTURE);
    model.Label(IDC_STATIC, IDS_INSTRUMENTS);
    model.Group(IDC_STATIC, IDS_GROUP_FCH);
    model.Check(fading::IDC_USER_DEFINED, IDS_USER_DEFINED, KAV_BIND(P, UserDefined));
    // `row` adds 14 before placing anything, so the first row lands at 54 and the second at 68.
    int y = 40;
    // A row of the dialog: label, the control `make` declares and `setUp` completes, unit. The control is set up
    // before the next one is declared, which may move it.
    auto row = [&model, &y](int label, auto make, int unit, auto setUp) {
      y += 14;
      model.Label(IDC_STATIC, label).y = y;
      // `make` returns std::ref because a lambda with a deduced return type would return a copy of
      // the Control, and settings made on it would never reach the model.
      Control& control = make();
      control.y = y;
      setUp(control);
      if (unit != 0) model.Label(IDC_STATIC, unit).y = y;
    };
    // `marked` passes the control to fading::Marked with the offset of UserDefined, and `plain`
    // leaves it as declared.
    const auto marked = [](Control& c) { fading::Marked(c, offsetof(P, UserDefined)); };
    const auto plain = [](Control&) {};
    // Built by hand, since kFpcModes holds bare strings and Choices needs rows with an `entry`.
    std::vector<kav::dlg::Choice> fpc;
    for (size_t i = 0; i < Count(kFpcModes); ++i) fpc.push_back({0, kFpcModes[i], static_cast<int32_t>(i)});
    row(IDS_TEST, [&] { return std::ref(model.Combo(IDC_TEST, KAV_BIND(P, TestNumber), Choices(kTests, Count(kTests)))); },
        0, [](Control& test) {
          // Picking a test clears the user-defined flag and then loads the preset, so the flag
          // reflects that the values now come from the table.
          test.onChange = [](DialogSession& s) {
            s.SetWorkingField<uint8_t>(offsetof(P, UserDefined), 0);
            ApplyPreset(s);
          };
        });
    row(IDS_IOR_IOC, [&] { return std::ref(model.Double(IDC_IOR_IOC, KAV_BIND(P, IorIoc))); }, IDS_DB, marked);
    row(IDS_PILOT, [&] { return std::ref(model.Double(IDC_PILOT, KAV_BIND(P, PilotEcIor))); }, IDS_DB, marked);
    row(IDS_TRAFFIC, [&] { return std::ref(model.Double(IDC_TRAFFIC, KAV_BIND(P, TrafficEcIor))); }, IDS_DB, plain);
    row(IDS_IOC, [&] { return std::ref(model.Double(IDC_IOC, KAV_BIND(P, AwgnLevel))); }, IDS_DBM, marked);
    // These four combos differ only in label, id, offset and choices. The offset is a run-time
    // value here, hence BindAt in place of KAV_BIND.
    const struct {
      int label, id;
      long offset;
      std::vector<kav::dlg::Choice> choices;
    } lists[] = {
        {IDS_FPC_MODE, IDC_FPC, offsetof(P, FpcMode), fpc},
        {IDS_DATA_RATE, IDC_DATA_RATE, offsetof(P, DataRate), Choices(kDataRates, Count(kDataRates))},
        {IDS_RADIO, IDC_RADIO, offsetof(P, RadioConfiguration), Choices(kRadios, Count(kRadios))},
        {IDS_CH_SIM, IDC_CH_SIM, offsetof(P, ChannelSimulator), Choices(kChannelSimulators, Count(kChannelSimulators))},
    };
    for (const auto& list : lists) {
      row(list.label, [&] { return std::ref(model.Combo(list.id, BindAt(list.offset), list.choices)); }, 0,
          [](Control& combo) {
            // A setting of its own makes the parameters the operator's.
            combo.onChange = [](DialogSession& s) { s.SetWorkingField<uint8_t>(offsetof(P, UserDefined), 1); };
          });
    }

    model.Group(IDC_STATIC, IDS_GROUP_FER);
    row(IDS_FER_LIMIT, [&] { return std::ref(model.Double(IDC_FER_LIMIT, KAV_BIND(P, FerLimit))); }, IDS_PERCENT,
        marked);
    // The confidence is the one number given a range of its own, 85.0 to 99.99. The preset of 95.0
    // lies inside it.
    row(IDS_CONFIDENCE, [&] { return std::ref(model.Double(IDC_CONFIDENCE, KAV_BIND(P, MinConfidence), 85.0, 99.99)); },
        IDS_PERCENT, plain);
    row(IDS_FRAMES, [&] { return std::ref(model.Int(IDC_FRAMES, KAV_BIND(P, MaxFrames))); }, 0, plain);

    DescriptionRows(model);
    model.Group(IDC_STATIC, IDS_GROUP_RF);
    row(IDS_RF_CHANNEL, [&] { return std::ref(model.Int(IDC_CHANNEL, KAV_BIND(P, RfChannel))); }, 0, plain);
    // The limit and traffic level depend on the band group, so changing the band loads the preset
    // again. With "3.4.2 Test   1", going from cellular to PCS moves the traffic from -16.1 to
    // -17.2 dB.
    row(IDS_NETWORK, [&] { return std::ref(model.Combo(IDC_BAND, KAV_BIND(P, BandClass), Choices(kBands, Count(kBands)))); },
        0, [](Control& band) {
          band.onChange = ApplyPreset;
        });

    model.Group(IDC_STATIC, IDS_GROUP_ATTENUATIONS);
    row(IDS_CABLE_DL, [&] { return std::ref(model.Double(IDC_CABLE_DL, KAV_BIND(P, DownlinkCableLoss))); }, IDS_DB,
        plain);
    row(IDS_CABLE_UL, [&] { return std::ref(model.Double(IDC_CABLE_UL, KAV_BIND(P, UplinkCableLoss))); }, IDS_DB,
        plain);
    BasebandRows(model);
    model.Group(IDC_STATIC, IDS_GROUP_DEVICE);
    model.Text(IDC_DEVICE, KAV_BIND(P, AuxDeviceName));
    RunSettings(model, initset);
  }

  // Queues the commands of one step per call, chosen by StepNumber. EvaluateResult reads the
  // answers under the same number, so a query moved to another step must take its evaluation
  // along. Steps 0 to 2 prepare the tester, 3 to 5 bring the generator into the path, 6 to 9
  // correct the level, and 10 to 12 measure.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    SubModuleLink& l = *Link;
    // strnlen stops at the array's size, so a name that fills the field without a terminator
    // doesn't run into the next member.
    l.Aux1DeviceName = std::string(p.AuxDeviceName, strnlen(p.AuxDeviceName, sizeof p.AuxDeviceName));
    // Set before the switch so that it holds on every path. The comparison also ends the item on a
    // number past the last step.
    l.ItemDone = l.StepNumber >= kLastStep;
    const bool fer = IsFerTest(p);
    switch (l.StepNumber) {
      case 0: {
        // The poll state is a member and outlives a run, so it has to start afresh with each first
        // step.
        measurementPoll_.Reset();
        // Later steps index the tables without a check of their own. This test has to come before
        // the first lookup and covers every list they use.
        if (!ListsHold(p)) {
          kav::StopItemWithMessage(l, ModuleHandle, IDS_SETTING_OUT_OF_LIST);
          return true;
        }
        const Radio& radio = kRadios[p.RadioConfiguration];
        // The baseband path starts out bypassing the generator and is switched through it in step
        // 5, once the generator is set up.
        Tester(l, "%i;CONF:IQIF:RXTX BYP");
        fading::QueueCableLosses(l, p.DownlinkCableLoss, p.UplinkCableLoss);
        Tester(l, "%i;CONF:SCON:SCL1:LOOP:SOPT %s", radio.option);
        // strcmp compares the text, as == on the two pointers would compare addresses. The entry
        // "F4 / R3" takes the S02D branch and sends "RC 4, 3".
        if (std::strcmp(radio.option, "S02D") == 0)
          Tester(l, "%i;CONF:SCON:SCL1:LOOP:S02D:FCH:RC %d, %d", radio.forward, radio.reverse);
        else
          Tester(l, "%i;CONF:SCON:SCL1:LOOP:S09D:FCH:RC %d, %d", radio.forward, radio.reverse);
        // The state query comes last in the step, and EvaluateResult uses its answer to check that
        // a call is up.
        Tester(l, "%i;SIGN:STAT?");
        break;
      }
      case 1: {
        // For example "3.4.2 Test 11" outside PCS, at eighth rate: -21.3 + 3.0 * 3 gives -12.3 dB.
        const double traffic = p.TrafficEcIor + kRateStepDb * p.DataRate;
        const char* rate = kDataRates[p.DataRate].word;
        if (fer) {
          Tester(l, "%i;CONF:RXQ:FER:FSSC:TSET3:ENV:ENAB ON");
          // The tester's own noise stays off, because the generator adds the noise in step 4 and a
          // second source would spoil the ratio.
          Tester(l, "%i;CONF:RXQ:FER:FSSC:TSET3:ENV:IMP:LEV:AWGN OFF");
          // The ratio in dB is added to the noise level in dBm to get the absolute power: -63.0 +
          // 8.0 = -55.0 dBm.
          Tester(l, "%i;CONF:RXQ:FER:FSSC:TSET3:ENV:POW:CDMA %lf", p.AwgnLevel + p.IorIoc);
          Tester(l, "%i;CONF:RXQ:FER:FSSC:TSET3:ENV:LEV:FPIC %lf", p.PilotEcIor);
          Tester(l, "%i;CONF:RXQ:FER:FSSC:TSET3:ENV:LEV:FFCH %lf", traffic);
          Tester(l, "%i;CONF:RXQ:FER:FSSC:TSET3:ENV:FRAT:FFCH %s", rate);
          Tester(l, "%i;CONF:RXQ:FER:FCH:LIM:TSET3:MFER %0.1lf", p.FerLimit);
          Tester(l, "%i;CONF:RXQ:FER:FCH:CONT:TSET3:FRAM %d", p.MaxFrames);
          Tester(l, "%i;CONF:RXQ:FER:FCH:LIM:TSET3:CLEV %lf", p.MinConfidence);
          // A single-shot measurement comes to an end by itself, which step 11 waits for.
          Tester(l, "%i;CONF:RXQ:FER:FCH:CONT:TSET3:REP SING,NONE,NONE");
        } else {
          Tester(l, "%i;CONF:RXQ:FPC:ENV:ENAB ON");
          Tester(l, "%i;CONF:RXQ:FPC:ENV:IMP:LEV:AWGN OFF");
          Tester(l, "%i;CONF:RXQ:FPC:ENV:POW:CDMA %lf", p.AwgnLevel);
          Tester(l, "%i;CONF:RXQ:FPC:ENV:LEV:FPIC %lf", p.PilotEcIor);
          Tester(l, "%i;CONF:RXQ:FPC:ENV:LEV:FFCH %lf", traffic);
          Tester(l, "%i;CONF:RXQ:FPC:ENV:FRAT:FFCH %s", rate);
          Tester(l, "%i;CONF:RXQ:FPC:CONT:REP SING,NONE,NONE");
          Tester(l, "%i;CONF:RXQ:FPC:CONT:FPCM %d", p.FpcMode);
          Tester(l, "%i;CONF:BSS:PCB:SSIZ 0.5");
          Tester(l, "%i;CONF:RXQ:FPC:CONT:FCH:TFER %lf", p.FerLimit);
          // Only the "3.4.9" rows, from index 49 on, turn on the lower and upper set point limits
          // and give the loop its starting value.
          if (p.TestNumber >= kFirstLoopTest) {
            Tester(l, "%i;CONF:RXQ:FPC:CONT:FCH:LSP:DYN:LOW ON");
            Tester(l, "%i;CONF:RXQ:FPC:CONT:FCH:LSP:STT:LOW 0.0");
            Tester(l, "%i;CONF:RXQ:FPC:CONT:FCH:LSP:DYN:UPP ON");
            Tester(l, "%i;CONF:RXQ:FPC:CONT:FCH:LSP:STT:UPP 32.0");
            Tester(l, "%i;CONF:RXQ:FPC:CONT:FCH:LSP:INIT 6.0");
            Tester(l, "%i;CONF:RXQ:FPC:CONT:FCH:LSP:THR 0.0");
          }
        }
        // Asks for the network standard, which EvaluateResult compares with the word of the
        // selected band.
        Tester(l, "%i;CONF:NETW:STAN?");
        break;
      }
      case 2: Tester(l, "%i;UNIT:BSS:CHAN CH"); break;
      case 3: {
        // Noise goes off first and returns in step 4, so the RMS level read at the end of this
        // step is that of the signal without noise.
        Generator(l, "AWGN:STAT OFF");
        Generator(l, "BBIN:STAT ON");
        Generator(l, "FSIM:ILOS:MODE NORM");
        Generator(l, "FSIM ON");
        Generator(l, "FSIM:STAN %s", kChannelSimulators[p.ChannelSimulator].word);
        const double speed = SpeedOf(p.TestNumber, p.BandClass);
        // The speed follows the FSIM:STAN command so that it replaces the one the chosen profile
        // brings. Zero leaves the profile's speed alone. The generator takes metres per second: 58
        // km/h / 3.6 is about 16.1.
        if (speed > 0.0) {
          p.Speed = speed;
          Generator(l, "FSIM:DEL:GRO:PATH:SPE %lf", p.Speed / 3.6);
        }
        Generator(l, "FSIM:FREQ %lf", p.RfFrequency);
        Generator(l, "FSIM:SDES BB");
        fading::QueueBasebandRms(l);
        break;
      }
      case 4:
        // With the noise as reference, its level is set to Ioc and the carrier follows from the
        // ratio: 8.0 dB over -63.0 dBm puts it at -55.0 dBm.
        Generator(l, "AWGN:STAT ON");
        Generator(l, "AWGN:POW:RMOD NOIS");
        Generator(l, "AWGN:BWID:RAT 1.3");
        Generator(l, "AWGN:POW:NOIS %lf", p.AwgnLevel);
        Generator(l, "AWGN:CNR %lf", p.IorIoc);
        break;
      // Routes the baseband through the generator. *OPC? answers only when the switch is complete,
      // which keeps the next step from starting too early.
      case 5: Tester(l, "%i;CONF:IQIF:RXTX FPAT;*OPC?"); break;
      case 6: fading::QueueCalibration(l, p.Calibration); break;
      // The crest factor has to be read before the peak level, because step 8 needs it to turn the
      // peak into an RMS level.
      case 7: fading::QueueCrestFactor(l); break;
      case 8: fading::QueuePeakLevel(l); break;
      case 9:
        // Replaces the cable loss of step 0 with one that takes in the level change through the
        // generator. With a loss of 1.0, a baseband RMS of -10.0 and an input RMS of -12.0, the
        // tester gets 1.0 + 10.0 - 12.0 = -1.0. Steps 3 and 8 must have filled both levels by
        // then.
        fading::QueueCableLosses(l, p.DownlinkCableLoss - p.BasebandRms + p.BasebandInputRms, p.UplinkCableLoss);
        // Checks the call again before measuring, as it may have dropped when the path was
        // switched.
        Tester(l, "%i;SIGN:STAT?");
        break;
      case 10: Tester(l, fer ? "%i;INIT:RXQ:FER:FCH" : "%i;INIT:RXQ:FPC"); break;
      case 11: Tester(l, fer ? "%i;FETC:RXQ:FER:FCH:STAT?" : "%i;FETC:RXQ:FPC:STAT?"); break;
      default: Tester(l, fer ? "%i;FETC:RXQ:FER:FCH?" : "%i;FETC:RXQ:FPC?"); break;
    }
    return true;
  }

  // Reads the answers to the commands ExecuteTest queued for the same step. Levels found on the
  // way go into the parameter block, where later steps pick them up, and only the last step fills
  // the measurement block.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    SubModuleLink& l = *Link;
    switch (l.StepNumber) {
      case 0:
        // A setting outside its list stopped the item before it asked for the call.
        if (ListsHold(p)) fading::CheckCallState(l, ModuleHandle, fading::kInCall);
        break;
      case 9: fading::CheckCallState(l, ModuleHandle, fading::kInCall); break;
      case 1:
        // The measurement would be meaningless in another band. Row 2, for instance, expects
        // "NAPC", and any other answer stops the item.
        if (kav::NewestAnswer(l) != kBands[p.BandClass].network) kav::StopItemWithMessage(l, ModuleHandle, IDS_WRONG_BAND);
        break;
      case 3: p.BasebandRms = fading::GeneratorReadBack(l); break;
      case 7: p.BasebandInputCrest = fading::GeneratorReadBack(l); break;
      // Combines the peak level just read with the crest factor kept from step 7.
      case 8: p.BasebandInputRms = fading::InputRmsLevel(l, p.BasebandInputCrest); break;
      case 11:
        // Only the FER test sends its "Maximum Frames"; the power control test measures the tester's own count.
        fading::PollMeasurement(l, ModuleHandle, measurementPoll_,
                                IsFerTest(p) ? fading::MeasurementBoundS(p.MaxFrames, kFrameS)
                                             : fading::kUntoldLengthBoundS);
        break;
      // The power control answer has one more part in front, so everything shifts by j. The FER is
      // part 0 or 1, the frames follow at j + 2 and the confidence at j + 3. A frame count that
      // can't be read is stored as 0.
      case kLastStep: {
        const size_t parts = fading::SplitResult(l);
        const size_t j = IsFerTest(p) ? 0 : 1;
        m.Fer = kav::KeptPart(l.AnswerParts, j);
        m.Frames = kav::ReadPart(l.AnswerParts, j + 2) ? kav::PartInt(l.AnswerParts, j + 2) : 0;
        m.Confidence = kav::KeptPart(l.AnswerParts, j + 3);
        // Passing takes both an FER at or below the limit and enough confidence. With a limit of
        // 0.5 % and 95 % required, 0.4 % at 95 % passes, but 0.4 % at 90 % does not. The last
        // argument tells whether both numbers could be read at all.
        fading::JudgeResult(l, parts, j, j + 4,
                            kav::PartNumber(l.AnswerParts, j) <= p.FerLimit &&
                                kav::PartNumber(l.AnswerParts, j + 3) >= p.MinConfidence,
                            p.NotANumber, m.Passed, m.Executed,
                            kav::ReadPart(l.AnswerParts, j).has_value() && kav::ReadPart(l.AnswerParts, j + 3).has_value());
        break;
      }
      default: break;
    }
    return true;
  }

  // Fills in a result without using any answer. Earlier steps leave the block alone, and the FER
  // is drawn from 0 up to the limit, which is why the verdict can be a fixed pass.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    auto& m = *static_cast<M*>(measset);
    if (Link->StepNumber != kLastStep) return true;
    m.Fer = Link->Randomize(0.0, p.FerLimit);
    kav::RecordVerdict(*Link, true, m.Passed, m.Executed);
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    // The report has a single part, and false tells the caller there is no other.
    if (part != 0) return false;
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    const std::string condition = Condition(p);
    Link->ShowTestName(ModuleHandle, fading::kReportNameId, condition.c_str(), nullptr);
    kav::ShowNumberAtMost(*Link, p.FerLimit, m.Fer, "%", m.Passed != 0, m.Executed);
    Link->ShowSingleLine();
    // Adds the frame count and confidence below the FER line. The doubled percent sign prints as
    // one.
    const std::string heading = kav::Format("Trans.Frames=%d, Conf.Level=%0.1lf%%", m.Frames, m.Confidence);
    Link->ShowTestSetHeader(heading.c_str(), true);
    return true;
  }

private:
  // Every list index the run reads lies in its list (a block from a file may hold any number).
  static bool ListsHold(const P& p) {
    // Both ExecuteTest and EvaluateResult ask this in step 0 and must get the same answer, or the
    // call state would be judged without having been queried. A new list index used by the run
    // belongs in this condition too.
    return fading::Within(p.TestNumber, Count(kTests)) && fading::Within(p.BandClass, Count(kBands)) &&
           fading::Within(p.RadioConfiguration, Count(kRadios)) &&
           fading::Within(p.ChannelSimulator, Count(kChannelSimulators)) &&
           fading::Within(p.DataRate, Count(kDataRates)) && fading::Within(p.FpcMode, Count(kFpcModes));
  }
};

}  // namespace

// Connects the item class with its parameter and measurement blocks for the library. The types
// must be the ones myTestItem casts `initset` and `measset` to.
KAV_ITEM_LIBRARY(myTestItem, c2kfading::FadingParams, c2kfading::FadingMeas)
