// "HSDPA Enhanced, Type 1": HSDPA throughput or HS-SCCH detection of a packet call whose downlink baseband runs through the fading generator, with its presets and dialog.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "FadingFrame.h"
#include "HsdpaFadingBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using hsdpafading::FadingMeas;
using hsdpafading::FadingParams;
using P = FadingParams;
using M = FadingMeas;
namespace fading = kav::fading;
using fading::Generator;
using fading::Tester;

// Measures HSDPA reception under fading, either as throughput against a minimum or as missed
// HS-SCCH detections against a maximum; the number of the chosen test decides which. The dialog
// turns a table entry into channel levels, propagation, reference channel and limits in the
// parameter block. A run then walks through numbered steps: ExecuteTest queues the commands of a
// step, and EvaluateResult reads the answers to it. Frequency and baseband levels read on the way
// are written into the parameter block, where later steps need them, so the steps depend on their
// order. The last step fetches and judges the result, which DisplayResult judges again for the
// report.
enum : int {
  IDC_BAND = 7003, IDC_PROPAGATION = 7006, IDC_HS_PDSCH = 7007, IDC_HSET = 7008, IDC_IOC = 7009,
  IDC_CHANNEL = 7010, IDC_IOR_IOC = 7011, IDC_CABLE_DL = 7012, IDC_CABLE_UL = 7013, IDC_HS_SCCH = 7014,
  IDC_AUX_NAME = 7015, IDC_P_CPICH = 7016, IDC_TPUT_MIN = 7017, IDC_SUBFRAMES = 7018, IDC_TAVEX_CABLE_DL = 7019,
  IDC_PEM_MAX = 7020, IDC_TEST = 7021, IDC_P_CCPCH = 7022, IDC_SCH = 7023, IDC_PICH = 7024, IDC_DPCH = 7025,
  IDC_OCNS = 7026, IDC_MODE = 7027,
};

// Ties each member of the parameter block to its key and default value. Besides the settings it
// holds values that a run measures itself, such as the RF frequency and the baseband levels,
// because they travel from step to step in this block.
const kav::Field kParamFields[] = {
    KAV_FIELD(P, IddType, "IDD Type", 0).Keep(),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_TEXT(P, AuxDeviceName, "AUX Device Name", fading::kGenerator),
    KAV_FIELD(P, TestNumber, "Test Number", 0),
    KAV_FIELD(P, IorIoc, "Signal to Noise Ratio", 0.6),
    KAV_FIELD(P, AwgnLevel, "AWGN Level", -60.0),
    KAV_FIELD(P, HsPdsch, "High Speed Physical Downlink Shared Channel", -5.9),
    KAV_FIELD(P, HsScch, "High Speed Shared Control Channel", -8.4),
    KAV_FIELD(P, PCpich, "Primary Common Pilot Channel", -9.9),
    KAV_FIELD(P, PCcpch, "Primary Common Control Physical Channel", -11.9),
    KAV_FIELD(P, Sch, "Synchronisation Channel", -11.9),
    KAV_FIELD(P, Pich, "Pilot Channel", -14.9),
    KAV_FIELD(P, Dpch, "Dedicated Packet Channel", -5.0),
    KAV_FIELD(P, Ocns, "Orthogonal Channel Noise Simulator", -5.0),
    KAV_FIELD(P, MaximumFrames, "Maximum Frames", 2000),
    KAV_FIELD(P, RfChannel, "RF Channel", 10562),
    KAV_FIELD(P, Band, "Band Selection", 0),
    KAV_FIELD(P, DownlinkCableLoss, "Dorn Downlink Cable Loss", 0.0),
    KAV_FIELD(P, GeneratorCableLoss, "Tavex Downlink Cable Loss", 0.0),
    KAV_FIELD(P, UplinkCableLoss, "External Input Attenuation", 0.0),
    KAV_FLAG(P, UserDefined, "User Defined Parameters Flag", 0),
    KAV_FLAG(P, NotANumber, "Not A Number", 0).Keep(),
    KAV_FIELD(P, RfFrequency, "RF Frequency", 2112.4),
    KAV_FIELD(P, InsertionLoss, "Insertion Loss", 0).Keep(),
    KAV_FIELD(P, CrestFactor, "Crest Factor", 0).Keep(),
    KAV_FIELD(P, BasebandInputRms, "Baseband Input RMS Level", 0.0),
    // The input's crest factor is stored with the block but has no key of its own.
    kav::Field{nullptr, offsetof(P, BasebandInputCrest), kav::ParamType::Double, 0, 0.0, nullptr, nullptr, 0.0},
    KAV_FIELD(P, BasebandInputPeak, "Baseband Input Peak Level", 0.0),
    KAV_FIELD(P, BasebandRms, "Baseband RMS Level", 0).Keep(),
    KAV_FLAG(P, Calibration, "Baseband Input Calibration Flag", 0),
    KAV_FIELD(P, Propagation, "Propagation Condition", 0),
    KAV_FIELD(P, MinimumThroughput, "Minimum Throughput", 65.0),
    KAV_FIELD(P, HSet, "H-Set", 0),
    KAV_FIELD(P, MaximumPem, "Maximum Data Transmission", 1.0),
    KAV_FIELD(P, Mode, "Mode", 0),
};
// Two groups of value, passed and executed, one for each kind of test. Both values are stored
// after a run, but just the pair of flags that belongs to the chosen kind is set.
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, Throughput, "Throughput", 0),
    KAV_FLAG(M, ThroughputPassed, "Throughput Passed", 0),
    KAV_FIELD(M, ThroughputExecuted, "Throughput Executed", 0),
    KAV_FIELD(M, Pem, "Data Transmission", 0),
    KAV_FLAG(M, PemPassed, "Data Transmission Passed", 0),
    KAV_FIELD(M, PemExecuted, "Data Transmission Executed", 0),
    KAV_FIELD(M, Frames, "Frames", 0),
};

// Gives the length of an array at compile time. It takes a reference to an array, so a plain
// pointer does not compile instead of giving a wrong length.
template <class T, size_t N>
constexpr size_t Count(const T (&)[N]) {
  return N;
}

// The names for the dialog. The stored propagation is an index into this list and at the same time
// into the list below, which holds the generator's names: index 2 shows VA30 and sends G3UEVA30.
const char* const kPropagations[] = {"PA3", "PB3", "VA30", "VA120"};
const char* const kFadingStandards[] = {"G3UEPA3", "G3UEPB3", "G3UEVA30", "G3UEVA120"};
// Both lists are read with the same index, so an entry added to one alone must not compile.
static_assert(Count(kPropagations) == Count(kFadingStandards));
// The stored H-Set counts from 0, so index 3 is "H-Set 4".
const char* const kHSets[] = {"H-Set 1", "H-Set 2", "H-Set 3", "H-Set 4", "H-Set 5", "H-Set 6"};
// The tester's fixed reference channel of an H-Set, by mode.
const char* const kReferenceChannels[][2] = {{"S1QP", "S1Q"}, {"S2QP", "S2Q"}, {"S3QP", "S3Q"},
                                             {"S4QP", "S4Q"}, {"S5QP", "S5Q"}, {"S6QP", "S6Q"}};
// An H-Set that can be chosen in the dialog must have a reference channel for the tester.
static_assert(Count(kHSets) == Count(kReferenceChannels));
// The number of columns in kReferenceChannels. It bounds the mode before the table is read: H-Set
// 1 gives S1QP with mode 0 and S1Q with mode 1.
constexpr size_t kModeCount = 2;

// The channel levels of a preset in dB. The rows below fill the members by position, so their
// order here must not change on its own.
struct Levels {
  double pCpich, pCcpch, sch, pich, hsPdsch, hsScch, dpch, ocns;
};
// The level sets the tests share, chosen by Test::row. The first four columns are the same in all
// rows; the rows differ in the HS-PDSCH, HS-SCCH, DPCH and OCNS levels. The last two rows belong
// to the detection tests.
const Levels kLevelRows[] = {
    {-9.9, -11.9, -11.9, -14.9, -5.9, -7.4, -5.0, -13.3},  {-9.9, -11.9, -11.9, -14.9, -5.9, -8.4, -5.0, -10.75},
    {-9.9, -11.9, -11.9, -14.9, -2.9, -8.4, -8.4, 0.0},    {-9.9, -11.9, -11.9, -14.9, -8.9, -8.4, -5.0, -6.75},
    {-9.9, -11.9, -11.9, -14.9, -11.9, -8.4, -5.0, -5.6},  {-9.9, -11.9, -11.9, -14.9, -9.9, -11.9, -8.0, 0.0},
    {-9.9, -11.9, -11.9, -14.9, -9.9, -15.5, -8.0, 0.0},
};

// A test of the list and the preset that choosing it writes; where an entry's text and its preset differ,
// the preset is what the test runs with.
struct Test {
  // Text for the list in the dialog; no code reads values out of it.
  const char* entry;
  // Index into kPropagations and kFadingStandards.
  int32_t propagation;
  // Ratio of signal to noise in dB. Added to the noise level it gives the tester's output power.
  double iorIoc;
  // Index into kLevelRows, counted from 0. It is used without a check, so a new entry must name an
  // existing row.
  int row;
  // The limits for the two kinds of test; the one that does not apply is 0. The throughput is a
  // base value that ThroughputFor scales by the H-Set before it becomes the limit.
  double throughput, pemMax;
  // Mode picks the column and H-Set the row of kReferenceChannels. Both count from 0, so the
  // entries for H-Set 6 hold 5.
  int32_t mode, hset;
};
// The position in this table is the stored test number. An entry put in the middle would give
// blocks already stored a different test and would shift the two limits below, 75 for the first
// 9.2.1D entry and 121 for the first HS-SCCH entry.
const Test kTests[] = {
    {"9.2.1A   QPSK T1,     PA3,   -5.9dB,   0.6dB, H-Set 1/2/3", 0, 0.6, 0, 65.0, 0.0, 0, 0},
    {"9.2.1A   QPSK T1,     PA3,   -5.9dB, 10.6dB, H-Set 1/2/3", 0, 10.6, 1, 309.0, 0.0, 0, 0},
    {"9.2.1A   QPSK T1,     PA3,   -2.9dB, 10.6dB, H-Set 1/2/3", 0, 10.6, 2, 423.0, 0.0, 0, 0},
    {"9.2.1A   QPSK T2,     PB3,   -5.9dB,   0.6dB, H-Set 1/2/3", 1, 0.6, 1, 23.0, 0.0, 0, 0},
    {"9.2.1A   QPSK T2,     PB3,   -5.9dB, 10.6dB, H-Set 1/2/3", 1, 10.6, 1, 181.0, 0.0, 0, 0},
    {"9.2.1A   QPSK T2,     PB3,   -2.9dB,   0.6dB, H-Set 1/2/3", 1, 0.6, 2, 138.0, 0.0, 0, 0},
    {"9.2.1A   QPSK T2,     PB3,   -2.9dB, 10.6dB, H-Set 1/2/3", 1, 10.6, 2, 287.0, 0.0, 0, 0},
    {"9.2.1A   QPSK T3,   VA30,   -5.9dB,   0.6dB, H-Set 1/2/3", 2, 0.6, 1, 22.0, 0.0, 0, 0},
    {"9.2.1A   QPSK T3,   VA30,   -5.9dB, 10.6dB, H-Set 1/2/3", 2, 10.6, 1, 190.0, 0.0, 0, 0},
    {"9.2.1A   QPSK T3,   VA30,   -2.9dB,   0.6dB, H-Set 1/2/3", 2, 0.6, 2, 142.0, 0.0, 0, 0},
    {"9.2.1A   QPSK T3,   VA30,   -2.9dB, 10.6dB, H-Set 1/2/3", 2, 10.6, 2, 295.0, 0.0, 0, 0},
    {"9.2.1A   QPSK T4, VA120,   -5.9dB,   0.6dB, H-Set 1/2/3", 3, 0.6, 1, 13.0, 0.0, 0, 0},
    {"9.2.1A   QPSK T4, VA120,   -5.9dB, 10.6dB, H-Set 1/2/3", 3, 10.6, 1, 181.0, 0.0, 0, 0},
    {"9.2.1A   QPSK T4, VA120,   -2.9dB,   0.6dB, H-Set 1/2/3", 3, 0.6, 2, 140.0, 0.0, 0, 0},
    {"9.2.1A   QPSK T4, VA120,   -2.9dB, 10.6dB, H-Set 1/2/3", 3, 10.6, 2, 275.0, 0.0, 0, 0},
    {"9.2.1A 16QAM T1,     PA3,   -5.9dB, 10.6dB, H-Set 1/2/3", 0, 10.6, 1, 198.0, 0.0, 0, 0},
    {"9.2.1A 16QAM T1,     PA3,   -2.9dB, 10.6dB, H-Set 1/2/3", 0, 10.6, 2, 368.0, 0.0, 1, 0},
    {"9.2.1A 16QAM T2,     PB3,   -5.9dB, 10.6dB, H-Set 1/2/3", 1, 10.6, 1, 34.0, 0.0, 0, 0},
    {"9.2.1A 16QAM T2,     PB3,   -2.9dB, 10.6dB, H-Set 1/2/3", 1, 10.6, 2, 219.0, 0.0, 1, 0},
    {"9.2.1A 16QAM T3,   VA30,   -5.9dB, 10.6dB, H-Set 1/2/3", 2, 10.6, 1, 47.0, 0.0, 0, 0},
    {"9.2.1A 16QAM T3,   VA30,   -2.9dB, 10.6dB, H-Set 1/2/3", 2, 10.6, 2, 214.0, 0.0, 1, 0},
    {"9.2.1A 16QAM T4, VA120,   -5.9dB, 10.6dB, H-Set 1/2/3", 3, 10.6, 1, 28.0, 0.0, 0, 0},
    {"9.2.1A 16QAM T4, VA120,   -2.9dB, 10.6dB, H-Set 1/2/3", 3, 10.6, 2, 167.0, 0.0, 1, 0},
    {"9.2.1B   QPSK T1,     PA3,   -5.9dB,   0.6dB, H-Set 4", 0, 0.6, 0, 72.0, 0.0, 0, 3},
    {"9.2.1B   QPSK T1,     PA3,   -5.9dB, 10.6dB, H-Set 4", 0, 10.6, 1, 340.0, 0.0, 0, 3},
    {"9.2.1B   QPSK T1,     PA3,   -2.9dB, 10.6dB, H-Set 4", 0, 10.6, 2, 439.0, 0.0, 0, 3},
    {"9.2.1B   QPSK T2,     PB3,   -5.9dB,   0.6dB, H-Set 4", 1, 0.6, 1, 24.0, 0.0, 0, 3},
    {"9.2.1B   QPSK T2,     PB3,   -5.9dB, 10.6dB, H-Set 4", 1, 10.6, 1, 186.0, 0.0, 0, 3},
    {"9.2.1B   QPSK T2,     PB3,   -2.9dB,   0.6dB, H-Set 4", 1, 0.6, 2, 142.0, 0.0, 0, 3},
    {"9.2.1B   QPSK T2,     PB3,   -2.9dB, 10.6dB, H-Set 4", 1, 10.6, 2, 299.0, 0.0, 0, 3},
    {"9.2.1B   QPSK T3,   VA30,   -5.9dB,   0.6dB, H-Set 4", 2, 0.6, 1, 19.0, 0.0, 0, 3},
    {"9.2.1B   QPSK T3,   VA30,   -5.9dB, 10.6dB, H-Set 4", 2, 10.6, 1, 183.0, 0.0, 0, 3},
    {"9.2.1B   QPSK T3,   VA30,   -2.9dB,   0.6dB, H-Set 4", 2, 0.6, 2, 148.0, 0.0, 0, 3},
    {"9.2.1B   QPSK T3,   VA30,   -2.9dB, 10.6dB, H-Set 4", 2, 10.6, 2, 306.0, 0.0, 0, 3},
    {"9.2.1B   QPSK T4, VA120,   -5.9dB,   0.6dB, H-Set 4", 3, 0.6, 1, 11.0, 0.0, 0, 3},
    {"9.2.1B   QPSK T4, VA120,   -5.9dB, 10.6dB, H-Set 4", 3, 10.6, 1, 170.0, 0.0, 0, 3},
    {"9.2.1B   QPSK T4, VA120,   -2.9dB,   0.6dB, H-Set 4", 3, 0.6, 2, 144.0, 0.0, 0, 3},
    {"9.2.1B   QPSK T4, VA120,   -2.9dB, 10.6dB, H-Set 4", 3, 10.6, 2, 284.0, 0.0, 0, 3},
    {"9.2.1B   QPSK T1,     PA3,   -5.9dB,   0.6dB, H-Set 5", 0, 0.6, 0, 98.0, 0.0, 0, 4},
    {"9.2.1B   QPSK T1,     PA3,   -5.9dB, 10.6dB, H-Set 5", 0, 10.6, 1, 464.0, 0.0, 0, 4},
    {"9.2.1B   QPSK T1,     PA3,   -2.9dB, 10.6dB, H-Set 5", 0, 10.6, 2, 635.0, 0.0, 0, 4},
    {"9.2.1B   QPSK T2,     PB3,   -5.9dB,   0.6dB, H-Set 5", 1, 0.6, 1, 35.0, 0.0, 0, 4},
    {"9.2.1B   QPSK T2,     PB3,   -5.9dB, 10.6dB, H-Set 5", 1, 10.6, 1, 272.0, 0.0, 0, 4},
    {"9.2.1B   QPSK T2,     PB3,   -2.9dB,   0.6dB, H-Set 5", 1, 0.6, 2, 207.0, 0.0, 0, 4},
    {"9.2.1B   QPSK T2,     PB3,   -2.9dB, 10.6dB, H-Set 5", 1, 10.6, 2, 431.0, 0.0, 0, 4},
    {"9.2.1B   QPSK T3,   VA30,   -5.9dB,   0.6dB, H-Set 5", 2, 0.6, 1, 33.0, 0.0, 0, 4},
    {"9.2.1B   QPSK T3,   VA30,   -5.9dB, 10.6dB, H-Set 5", 2, 10.6, 1, 285.0, 0.0, 0, 4},
    {"9.2.1B   QPSK T3,   VA30,   -2.9dB,   0.6dB, H-Set 5", 2, 0.6, 2, 213.0, 0.0, 0, 4},
    {"9.2.1B   QPSK T3,   VA30,   -2.9dB, 10.6dB, H-Set 5", 2, 10.6, 2, 443.0, 0.0, 0, 4},
    {"9.2.1B   QPSK T4, VA120,   -5.9dB,   0.6dB, H-Set 5", 3, 0.6, 1, 20.0, 0.0, 0, 4},
    {"9.2.1B   QPSK T4, VA120,   -5.9dB, 10.6dB, H-Set 5", 3, 10.6, 1, 272.0, 0.0, 0, 4},
    {"9.2.1B   QPSK T4, VA120,   -2.9dB,   0.6dB, H-Set 5", 3, 0.6, 2, 210.0, 0.0, 0, 4},
    {"9.2.1B   QPSK T4, VA120,   -2.9dB, 10.6dB, H-Set 5", 3, 10.6, 2, 413.0, 0.0, 0, 4},
    {"9.2.1C   QPSK T1,     PA3,   -5.9dB, 10.6dB, H-Set 6", 0, 10.6, 1, 1407.0, 0.0, 0, 5},
    {"9.2.1C   QPSK T1,     PA3,   -2.9dB, 10.6dB, H-Set 6", 0, 10.6, 1, 2090.0, 0.0, 0, 5},
    {"9.2.1C 16QAM T1,     PA3,   -5.9dB, 10.6dB, H-Set 6", 0, 10.6, 1, 887.0, 0.0, 0, 5},
    {"9.2.1C 16QAM T1,     PA3,   -2.9dB, 10.6dB, H-Set 6", 0, 10.6, 1, 1664.0, 0.0, 1, 5},
    {"9.2.1C   QPSK T2,     PB3,   -5.9dB,   0.6dB, H-Set 3", 1, 0.6, 1, 23.0, 0.0, 0, 2},
    {"9.2.1C   QPSK T2,     PB3,   -5.9dB, 10.6dB, H-Set 3", 1, 10.6, 1, 181.0, 0.0, 0, 2},
    {"9.2.1C   QPSK T2,     PB3,   -2.9dB,   0.6dB, H-Set 3", 1, 0.6, 2, 138.0, 0.0, 0, 2},
    {"9.2.1C   QPSK T2,     PB3,   -2.9dB, 10.6dB, H-Set 3", 1, 10.6, 2, 287.0, 0.0, 0, 2},
    {"9.2.1C   QPSK T3,   VA30,   -5.9dB,   0.6dB, H-Set 3", 2, 0.6, 1, 22.0, 0.0, 0, 2},
    {"9.2.1C   QPSK T3,   VA30,   -5.9dB, 10.6dB, H-Set 3", 2, 10.6, 1, 190.0, 0.0, 0, 2},
    {"9.2.1C   QPSK T3,   VA30,   -2.9dB,   0.6dB, H-Set 3", 2, 0.6, 2, 142.0, 0.0, 0, 2},
    {"9.2.1C   QPSK T3,   VA30,   -2.9dB, 10.6dB, H-Set 3", 2, 10.6, 2, 295.0, 0.0, 0, 2},
    {"9.2.1C   QPSK T4, VA120,   -5.9dB,   0.6dB, H-Set 3", 3, 0.6, 1, 13.0, 0.0, 0, 2},
    {"9.2.1C   QPSK T4, VA120,   -5.9dB, 10.6dB, H-Set 3", 3, 10.6, 1, 181.0, 0.0, 0, 2},
    {"9.2.1C   QPSK T4, VA120,   -2.9dB,   0.6dB, H-Set 3", 3, 0.6, 2, 140.0, 0.0, 0, 2},
    {"9.2.1C   QPSK T4, VA120,   -2.9dB, 10.6dB, H-Set 3", 3, 10.6, 2, 275.0, 0.0, 0, 2},
    {"9.2.1C 16QAM T2,     PB3,   -5.9dB, 10.6dB, H-Set 3", 1, 10.6, 1, 34.0, 0.0, 0, 2},
    {"9.2.1C 16QAM T2,     PB3,   -2.9dB, 10.6dB, H-Set 3", 1, 10.6, 2, 219.0, 0.0, 1, 2},
    {"9.2.1C 16QAM T3,   VA30,   -5.9dB, 10.6dB, H-Set 3", 2, 10.6, 1, 47.0, 0.0, 0, 2},
    {"9.2.1C 16QAM T3,   VA30,   -2.9dB, 10.6dB, H-Set 3", 2, 10.6, 2, 214.0, 0.0, 1, 2},
    {"9.2.1C 16QAM T4, VA120,   -5.9dB, 10.6dB, H-Set 3", 3, 10.6, 1, 28.0, 0.0, 0, 2},
    {"9.2.1C 16QAM T4, VA120,   -2.9dB, 10.6dB, H-Set 3", 3, 0.6, 2, 167.0, 0.0, 1, 2},
    {"9.2.1D   QPSK T1,     PA3, -11.9dB, 10.6dB, H-Set 1/2/3", 0, 10.6, 4, 247.0, 0.0, 0, 0},
    {"9.2.1D   QPSK T1,     PA3,   -8.9dB, 10.6dB, H-Set 1/2/3", 0, 10.6, 3, 349.0, 0.0, 0, 0},
    {"9.2.1D   QPSK T1,     PA3,   -5.9dB,   0.6dB, H-Set 1/2/3", 0, 0.6, 0, 195.0, 0.0, 0, 0},
    {"9.2.1D   QPSK T1,     PA3,   -2.9dB,   0.6dB, H-Set 1/2/3", 0, 0.6, 2, 329.0, 0.0, 0, 0},
    {"9.2.1D   QPSK T2,     PB3,   -8.9dB, 10.6dB, H-Set 1/2/3", 1, 10.6, 3, 195.0, 0.0, 0, 0},
    {"9.2.1D   QPSK T2,     PB3,   -5.9dB,   0.6dB, H-Set 1/2/3", 1, 0.6, 1, 156.0, 0.0, 0, 0},
    {"9.2.1D   QPSK T2,     PB3,   -5.9dB, 10.6dB, H-Set 1/2/3", 1, 10.6, 1, 316.0, 0.0, 0, 0},
    {"9.2.1D   QPSK T2,     PB3,   -2.9dB,   0.6dB, H-Set 1/2/3", 1, 0.6, 2, 263.0, 0.0, 0, 0},
    {"9.2.1D   QPSK T3,   VA30,   -8.9dB, 10.6dB, H-Set 1/2/3", 2, 10.6, 3, 212.0, 0.0, 0, 0},
    {"9.2.1D   QPSK T3,   VA30,   -5.9dB,   0.6dB, H-Set 1/2/3", 2, 0.6, 1, 171.0, 0.0, 0, 0},
    {"9.2.1D   QPSK T3,   VA30,   -5.9dB, 10.6dB, H-Set 1/2/3", 2, 10.6, 1, 329.0, 0.0, 0, 0},
    {"9.2.1D   QPSK T3,   VA30,   -2.9dB,   0.6dB, H-Set 1/2/3", 2, 0.6, 2, 273.0, 0.0, 0, 0},
    {"9.2.1D   QPSK T4, VA120,   -8.9dB, 10.6dB, H-Set 1/2/3", 3, 10.6, 3, 191.0, 0.0, 0, 0},
    {"9.2.1D   QPSK T4, VA120,   -5.9dB,   0.6dB, H-Set 1/2/3", 3, 0.6, 1, 168.0, 0.0, 0, 0},
    {"9.2.1D   QPSK T4, VA120,   -5.9dB, 10.6dB, H-Set 1/2/3", 3, 10.6, 1, 293.0, 0.0, 0, 0},
    {"9.2.1D   QPSK T4, VA120,   -2.9dB,   0.6dB, H-Set 1/2/3", 3, 0.6, 2, 263.0, 0.0, 0, 0},
    {"9.2.1D 16QAM T1,     PA3,   -8.9dB, 10.6dB, H-Set 1/2/3", 0, 10.6, 3, 312.0, 0.0, 1, 0},
    {"9.2.1D 16QAM T1,     PA3,   -5.9dB, 10.6dB, H-Set 1/2/3", 0, 10.6, 1, 487.0, 0.0, 1, 0},
    {"9.2.1D 16QAM T2,     PB3,   -5.9dB, 10.6dB, H-Set 1/2/3", 1, 10.6, 1, 275.0, 0.0, 1, 0},
    {"9.2.1D 16QAM T2,     PB3,   -2.9dB, 10.6dB, H-Set 1/2/3", 1, 10.6, 2, 408.0, 0.0, 1, 0},
    {"9.2.1D 16QAM T3,   VA30,   -5.9dB, 10.6dB, H-Set 1/2/3", 2, 10.6, 1, 296.0, 0.0, 1, 0},
    {"9.2.1D 16QAM T3,   VA30,   -2.9dB, 10.6dB, H-Set 1/2/3", 2, 10.6, 2, 430.0, 0.0, 1, 0},
    {"9.2.1D 16QAM T4, VA120,   -5.9dB, 10.6dB, H-Set 1/2/3", 3, 10.6, 1, 271.0, 0.0, 1, 0},
    {"9.2.1D 16QAM T4, VA120,   -2.9dB, 10.6dB, H-Set 1/2/3", 3, 10.6, 2, 392.0, 0.0, 1, 0},
    {"9.2.1E   QPSK T1,     PA3, -11.9dB, 10.6dB, H-Set 6", 0, 10.6, 4, 672.0, 0.0, 0, 5},
    {"9.2.1E   QPSK T1,     PA3,   -8.9dB, 10.6dB, H-Set 6", 0, 10.6, 3, 1305.0, 0.0, 0, 5},
    {"9.2.1E 16QAM T1,     PA3,   -8.9dB, 10.6dB, H-Set 6", 0, 10.6, 3, 912.0, 0.0, 1, 5},
    {"9.2.1E 16QAM T1,     PA3,   -5.9dB, 10.6dB, H-Set 6", 0, 10.6, 1, 1730.0, 0.0, 1, 5},
    {"9.2.1E   QPSK T2,     PB3,   -8.9dB, 10.6dB, H-Set 3", 1, 10.6, 3, 195.0, 0.0, 0, 2},
    {"9.2.1E   QPSK T2,     PB3,   -5.9dB,   0.6dB, H-Set 3", 1, 0.6, 1, 156.0, 0.0, 0, 2},
    {"9.2.1E   QPSK T2,     PB3,   -5.9dB, 10.6dB, H-Set 3", 1, 10.6, 1, 316.0, 0.0, 0, 2},
    {"9.2.1E   QPSK T2,     PB3,   -2.9dB,   0.6dB, H-Set 3", 1, 0.6, 2, 263.0, 0.0, 0, 2},
    {"9.2.1E   QPSK T3,   VA30,   -8.9dB, 10.6dB, H-Set 3", 2, 10.6, 3, 212.0, 0.0, 0, 2},
    {"9.2.1E   QPSK T3,   VA30,   -5.9dB,   0.6dB, H-Set 3", 2, 0.6, 1, 171.0, 0.0, 0, 2},
    {"9.2.1E   QPSK T3,   VA30,   -5.9dB, 10.6dB, H-Set 3", 2, 10.6, 1, 329.0, 0.0, 0, 2},
    {"9.2.1E   QPSK T3,   VA30,   -2.9dB,   0.6dB, H-Set 3", 2, 0.6, 2, 273.0, 0.0, 0, 2},
    {"9.2.1E   QPSK T4, VA120,   -8.9dB, 10.6dB, H-Set 3", 3, 10.6, 3, 191.0, 0.0, 0, 2},
    {"9.2.1E   QPSK T4, VA120,   -5.9dB,   0.6dB, H-Set 3", 3, 0.6, 1, 168.0, 0.0, 0, 2},
    {"9.2.1E   QPSK T4, VA120,   -5.9dB, 10.6dB, H-Set 3", 3, 10.6, 1, 293.0, 0.0, 0, 2},
    {"9.2.1E   QPSK T4, VA120,   -2.9dB,   0.6dB, H-Set 3", 3, 0.6, 2, 263.0, 0.0, 0, 2},
    {"9.2.1E 16QAM T2,     PB3,   -5.9dB, 10.6dB, H-Set 3", 1, 10.6, 1, 275.0, 0.0, 1, 2},
    {"9.2.1E 16QAM T2,     PB3,   -2.9dB, 10.6dB, H-Set 3", 1, 10.6, 2, 408.0, 0.0, 1, 2},
    {"9.2.1E 16QAM T3,   VA30,   -5.9dB, 10.6dB, H-Set 3", 2, 10.6, 1, 296.0, 0.0, 1, 2},
    {"9.2.1E 16QAM T3,   VA30,   -2.9dB, 10.6dB, H-Set 3", 2, 10.6, 2, 430.0, 0.0, 1, 2},
    {"9.2.1E 16QAM T4, VA120,   -5.9dB, 10.6dB, H-Set 3", 3, 10.6, 1, 271.0, 0.0, 1, 2},
    {"9.2.1E 16QAM T4, VA120,   -2.9dB, 10.6dB, H-Set 3", 3, 10.6, 2, 392.0, 0.0, 1, 2},
    {"9.4.1A HS-SCCH T1, PA3,  -11.9dB,   0.6dB", 0, 0.6, 5, 0.0, 1.0, 0, 0},
    {"9.4.1A HS-SCCH T2,VA30, -15.5dB,   0.6dB", 0, 15.5, 6, 0.0, 1.0, 0, 0},
};
constexpr size_t kTestCount = Count(kTests);
// Catches an entry added or lost by accident, since stored numbers and the two limits below count
// on the positions.
static_assert(kTestCount == 123);
// From this test on path A fades as well and feeds the generator's RF output.
constexpr int32_t kFirstTwoSignalTest = 75;
// From this test on the item judges the missed HS-SCCH detections instead of the throughput.
constexpr int32_t kFirstDetectionTest = 121;
// The noise level in dBm that choosing a test sets. It is the same for all of them, so the table
// has no column for it.
constexpr double kPresetIoc = -60.0;
// The I/Q interface's attenuation before the generator levels its input.
constexpr double kIqAttenuation = 2.0;
// The result answer's parts: P(Em) is the sum of four, the throughput one further on.
constexpr size_t kFirstPemPart = 12, kPemParts = 4, kThroughputPart = 18;
// The steps run from 0 to 15. The item reports itself done with this step, and the same number
// selects the evaluation of the result.
constexpr int kLastStep = 15;
// The call state handed to the check after steps 1 and 11, before the setup and again before the
// measurement.
const char* const kInPacketCall = "PEST";

// The single place that tells the two kinds of test apart. Evaluation, demo, report and the
// visibility of the dialog rows all go through it, so they cannot disagree. It makes no range
// check: a negative number counts as a throughput test.
bool IsThroughputTest(int32_t test) { return test < kFirstDetectionTest; }

// The minimum throughput of test base value `t` with H-Set index `hset`: H-Sets 2 and 3 carry more.
double ThroughputFor(double t, int32_t hset) {
  // Adding 0.5 and cutting off rounds to the nearest whole number, halves upwards. A base of 65
  // gives 97.5, which becomes 98 for H-Set 2, and 195 for H-Set 3.
  if (hset == 1) return std::floor(t * 1.5 + 0.5);
  if (hset == 2) return std::floor(t * 3.0 + 0.5);
  // H-Set 1 is the base itself. H-Sets 4 to 6 have table entries of their own with values that
  // need no factor.
  return t;
}

// Queues the generator's setup for step 4. Path B fades the baseband for each test, path A is set
// up in addition for the tests from kFirstTwoSignalTest on. The RF frequency must already have
// been read from the tester in step 2.
void QueueGeneratorSetup(SubModuleLink& l, const P& p) {
  // An index outside the list gives an empty name here instead of a read past the table.
  const char* standard = fading::Within(p.Propagation, Count(kFadingStandards)) ? kFadingStandards[p.Propagation] : "";
  Generator(l, "BBIN:ROUT AB");
  Generator(l, "BB:IQO:SOUR B");
  Generator(l, "OUTP ON");
  // Path A gets the same standard and noise as path B below, but its fading refers to the RF
  // output, whose frequency is set with FREQ.
  if (p.TestNumber >= kFirstTwoSignalTest) {
    Generator(l, "AWGN:STAT OFF");
    Generator(l, "BBIN:STAT ON");
    Generator(l, "FSIM:ILOS:MODE NORM");
    Generator(l, "FSIM ON");
    Generator(l, "FSIM:STAN %s", standard);
    Generator(l, "FREQ %lf", p.RfFrequency);
    Generator(l, "FSIM:SDES RF");
    Generator(l, "AWGN:STAT ON");
    Generator(l, "AWGN:POW:RMOD NOIS");
    Generator(l, "AWGN:BWID:RAT 1.3");
    // The noise level is set directly and the signal through its ratio to the noise. With -60 and
    // 0.6 the signal lies at -59.4 dBm, the same sum that step 1 gives the tester as output power.
    Generator(l, "AWGN:POW:NOIS %lf", p.AwgnLevel);
    Generator(l, "AWGN:CNR %lf", p.IorIoc);
    Generator(l, "OUTP ON");
  } else {
    // Takes back the OUTP ON from above, as tests with one signal do not use the RF output.
    Generator(l, "OUTP OFF");
  }
  // Path B is the path the downlink baseband runs through, so these lines are sent for each test.
  // Here the fading refers to the baseband, and the frequency has to be told separately with
  // FSIM:FREQ.
  Generator(l, "SOUR2:AWGN:STAT OFF");
  Generator(l, "BBIN:STAT ON");
  Generator(l, "SOUR2:FSIM:ILOS:MODE NORM");
  Generator(l, "SOUR2:FSIM ON");
  Generator(l, "SOUR2:FSIM:STAN %s", standard);
  Generator(l, "SOUR2:FSIM:FREQ %lf", p.RfFrequency);
  Generator(l, "SOUR2:FSIM:SDES BB");
  Generator(l, "SOUR2:AWGN:STAT ON");
  Generator(l, "SOUR2:AWGN:POW:RMOD NOIS");
  Generator(l, "SOUR2:AWGN:BWID:RAT 1.3");
  Generator(l, "SOUR2:AWGN:POW:NOIS %lf", p.AwgnLevel);
  Generator(l, "SOUR2:AWGN:CNR %lf", p.IorIoc);
  // Queued last, when fading and noise are set, so the level read belongs to the finished setup.
  // EvaluateResult stores the answer as BasebandRms in the same step.
  fading::QueueBasebandRms(l);
}

// The acknowledgement count: both values are kept, the test's own is judged. An answer that stops before the
// throughput's part is no result.
void Result(SubModuleLink& l, P& p, M& m) {
  // Splits the answer into the link's parts, which all the reads below use, and gives their number
  // for the check of completeness.
  const size_t parts = fading::SplitResult(l);
  // Judged on the parts as they read; kept only as far as the tester gave numbers: a count summed over one it did
  // not give is none.
  double pem = 0.0, kept = 0.0;
  // Becomes false as soon as one of the four parts is not a number, and stays so.
  bool pemRead = true;
  // Adds up the parts 12 to 15. Each is read twice: once as the plain number for the verdict, once
  // as an optional that tells whether the tester gave a number at all.
  for (size_t k = kFirstPemPart; k < kFirstPemPart + kPemParts; ++k) {
    pem += kav::PartNumber(l.AnswerParts, k);
    const std::optional<double> part = kav::ReadPart(l.AnswerParts, k);
    pemRead = pemRead && part.has_value();
    if (part) kept += *part;
  }
  // A sum with a gap would look like a good low rate, so the stored value is then kNoNumber. With
  // 0.1, 0.2, 0.0 and 0.3 it is 0.6.
  m.Pem = pemRead ? kept : kav::kNoNumber;
  // Kept for a detection test too, where it is not judged.
  m.Throughput = kav::KeptPart(l.AnswerParts, kThroughputPart);
  const bool throughput = IsThroughputTest(p.TestNumber);
  // References choose the flags to write, so a single call below serves both kinds of test and
  // leaves the other pair as it was.
  uint8_t& passed = throughput ? m.ThroughputPassed : m.PemPassed;
  uint8_t& executed = throughput ? m.ThroughputExecuted : m.PemExecuted;
  // Asks for 19 parts, since the throughput sits at index 18. Both limits count as passed when met
  // exactly: 65.0 passes a minimum of 65.0, and 64.9 fails it.
  fading::JudgeResult(l, parts, 0, kThroughputPart + 1,
                      throughput ? kav::PartNumber(l.AnswerParts, kThroughputPart) >= p.MinimumThroughput
                                 : pem <= p.MaximumPem,
                      p.NotANumber, passed, executed,
                      throughput ? kav::ReadPart(l.AnswerParts, kThroughputPart).has_value() : pemRead);
}

// The item itself. Most of what it needs between two steps is kept in the parameter block; the
// poll of the running measurement is the state it keeps as a member.
class myTestItem : public fading::FadingItem<P, M> {
public:
  myTestItem() : FadingItem(kParamFields, kMeasFields) {}

  // Builds the dialog from top to bottom and runs it on the parameter block. The controls work on
  // a working copy, which the callbacks read and write through the offsets of the members.
  void ConfigureTest(void* initset) override {
    using fading::IDC_STATIC;
    using kav::dlg::DialogSession;
    kav::dlg::DialogModel model(ModuleHandle, fading::IDD_TAVEX, fading::IDD_TAVEX);
    model.Picture(fading::IDC_PICTURE, fading::IDB_PICTURE);
    model.Label(IDC_STATIC, IDS_INSTRUMENTS);
    // Reads the test number from the working copy, so rows appear and disappear as soon as another
    // test is chosen, before anything is stored.
    const auto throughputShown = [](const DialogSession& s) {
      return IsThroughputTest(s.WorkingField<int32_t>(offsetof(P, TestNumber)));
    };
    const auto detectionShown = [](const DialogSession& s) {
      return !IsThroughputTest(s.WorkingField<int32_t>(offsetof(P, TestNumber)));
    };

    model.Group(IDC_STATIC, IDS_GROUP_TEST);
    // The vertical position shared by the rows of this dialog. Each row moves it on by 14 before
    // it places its controls, so the H-Set row below stands at 54.
    int y = 40;
    // Collects the entries in table order, so the selected index is the test number without any
    // conversion.
    std::vector<const char*> tests;
    for (const Test& t : kTests) tests.push_back(t.entry);
    auto& test = model.Combo(IDC_TEST, KAV_BIND(P, TestNumber), fading::Choices(tests.data(), tests.size()));
    test.w = 160;
    // Writes the preset of the chosen test over all fields it covers, including values the user
    // had changed.
    test.onChange = [](DialogSession& s) {
      const int32_t index = s.WorkingField<int32_t>(offsetof(P, TestNumber));
      // Without a table entry for the number there is no preset, and the fields stay as they are.
      if (!fading::Within(index, kTestCount)) return;
      const Test& t = kTests[index];
      const Levels& l = kLevelRows[t.row];
      // The values are the preset's again, so the mark that an edit had set is taken away.
      s.SetWorkingField<uint8_t>(offsetof(P, UserDefined), 0);
      s.SetWorkingField<int32_t>(offsetof(P, Propagation), t.propagation);
      s.SetWorkingField<double>(offsetof(P, IorIoc), t.iorIoc);
      s.SetWorkingField<double>(offsetof(P, AwgnLevel), kPresetIoc);
      // Pairs each level with its member. Six of the eight have no visible control and reach the
      // block through the hidden ones at the end of the dialog.
      const std::pair<size_t, double> levels[] = {
          {offsetof(P, PCpich), l.pCpich}, {offsetof(P, PCcpch), l.pCcpch}, {offsetof(P, Sch), l.sch},
          {offsetof(P, Pich), l.pich},     {offsetof(P, HsPdsch), l.hsPdsch}, {offsetof(P, HsScch), l.hsScch},
          {offsetof(P, Dpch), l.dpch},     {offsetof(P, Ocns), l.ocns}};
      for (const auto& [offset, value] : levels) s.SetWorkingField<double>(static_cast<long>(offset), value);
      s.SetWorkingField<int32_t>(offsetof(P, Mode), t.mode);
      s.SetWorkingField<int32_t>(offsetof(P, HSet), t.hset);
      // Scales the base value for the H-Set of the entry: a base of 23 with H-Set 3 gives a limit
      // of 69.
      s.SetWorkingField<double>(offsetof(P, MinimumThroughput), ThroughputFor(t.throughput, t.hset));
      s.SetWorkingField<double>(offsetof(P, MaximumPem), t.pemMax);
    };
    // Shown for information and not to be clicked: choosing a test clears the mark, and editing a
    // condition sets it.
    model.Check(fading::IDC_USER_DEFINED, IDS_USER_DEFINED, KAV_BIND(P, UserDefined)).enabled =
        [](const DialogSession&) { return false; };
    model.Label(IDC_STATIC, IDS_HSET).y = y += 14;
    auto& hset = model.Combo(IDC_HSET, KAV_BIND(P, HSet), fading::Choices(kHSets, Count(kHSets)));
    hset.y = y;
    // Another H-Set changes the expected data rate, so the minimum is worked out again from the
    // test's base value. For the first test a change from H-Set 1 to 3 turns 65 into 195. A
    // minimum typed in by hand is replaced.
    hset.onChange = [](DialogSession& s) {
      const int32_t index = s.WorkingField<int32_t>(offsetof(P, TestNumber));
      if (!fading::Within(index, kTestCount)) return;
      s.SetWorkingField<double>(offsetof(P, MinimumThroughput),
                                ThroughputFor(kTests[index].throughput, s.WorkingField<int32_t>(offsetof(P, HSet))));
    };
    // Edits of the test's conditions; the two channel levels show only for the kind of test that uses them.
    const struct {
      int label, id;
      long offset;
      int unit;
      std::function<bool(const DialogSession&)> shown;
    } rows[] = {
        {IDS_IOC, IDC_IOC, offsetof(P, AwgnLevel), IDS_DBM, nullptr},
        {IDS_HS_PDSCH, IDC_HS_PDSCH, offsetof(P, HsPdsch), IDS_DB, throughputShown},
        {IDS_HS_SCCH, IDC_HS_SCCH, offsetof(P, HsScch), IDS_DB, detectionShown},
        {IDS_IOR_IOC, IDC_IOR_IOC, offsetof(P, IorIoc), IDS_DB, nullptr},
    };
    // Builds the rows in the order of the table, with the propagation list put in between.
    for (const auto& row : rows) {
      // Places the propagation list in front of the HS-PDSCH row. The test is made on the row's
      // number and not on its visibility, so the list appears for both kinds of test.
      if (row.id == IDC_HS_PDSCH) {
        model.Label(IDC_STATIC, IDS_PROPAGATION).y = y += 14;
        auto& propagation =
            model.Combo(IDC_PROPAGATION, KAV_BIND(P, Propagation), fading::Choices(kPropagations, Count(kPropagations)));
        propagation.y = y;
        // The edits get their mark through fading::Marked. This list is not wrapped in it and sets
        // the flag itself.
        propagation.onChange = [](DialogSession& s) { s.SetWorkingField<uint8_t>(offsetof(P, UserDefined), 1); };
      }
      // The position moves on for a hidden row as well, so no two rows share a place and the
      // layout does not jump with the test.
      y += 14;
      auto& label = model.Label(IDC_STATIC, row.label);
      label.y = y;
      label.visible = row.shown;
      auto& edit = fading::Marked(model.Double(row.id, BindAt(row.offset)), offsetof(P, UserDefined));
      edit.y = y;
      edit.visible = row.shown;
      auto& unit = model.Label(IDC_STATIC, row.unit);
      unit.y = y;
      unit.visible = row.shown;
    }

    model.Group(IDC_STATIC, IDS_GROUP_MEASUREMENT);
    // One row: label, edit and unit side by side, shown while `shown` says so (always when null).
    const auto row = [&model, &y](int labelId, const std::function<kav::dlg::Control&()>& edit, int unitId,
                                  const std::function<bool(const DialogSession&)>& shown) {
      // Counts on with the same position as the rows above, which is why it is captured by
      // reference.
      y += 14;
      // The edit comes as a function, so it is created between its label and its unit instead of
      // before both.
      for (int part = 0; part < 3; ++part) {
        kav::dlg::Control& c = part == 1 ? edit() : model.Label(IDC_STATIC, part == 0 ? labelId : unitId);
        c.y = y;
        c.visible = shown;
      }
    };
    // A minimum changed by hand marks the test as user defined. Of the two limits just one is
    // shown, depending on the kind of test.
    row(IDS_TPUT_MIN, [&]() -> kav::dlg::Control& {
      return fading::Marked(model.Double(IDC_TPUT_MIN, KAV_BIND(P, MinimumThroughput)), offsetof(P, UserDefined));
    }, IDS_KBPS, throughputShown);
    // This limit is bound without the mark, so changing it leaves the user defined flag alone.
    row(IDS_PEM_MAX, [&]() -> kav::dlg::Control& {
      return model.Double(IDC_PEM_MAX, KAV_BIND(P, MaximumPem));
    }, IDS_PERCENT, detectionShown);
    y += 14;
    model.Label(IDC_STATIC, IDS_SUBFRAMES).y = y;
    model.Int(IDC_SUBFRAMES, KAV_BIND(P, MaximumFrames)).y = y;

    DescriptionRows(model);
    WcdmaChannelRows(model, IDS_GROUP_RF, IDS_BAND, IDC_CHANNEL, IDC_BAND);

    model.Group(IDC_STATIC, IDS_GROUP_ATTENUATIONS);
    // Three rows of the same form, each with its label, control number and the member it edits.
    for (const auto& [label, id, offset] :
         {std::tuple{IDS_DORN_CABLE_DL, IDC_CABLE_DL, offsetof(P, DownlinkCableLoss)},
          std::tuple{IDS_DORN_CABLE_UL, IDC_CABLE_UL, offsetof(P, UplinkCableLoss)},
          std::tuple{IDS_TAVEX_CABLE_DL, IDC_TAVEX_CABLE_DL, offsetof(P, GeneratorCableLoss)}}) {
      // The names of a structured binding cannot be captured directly under older language
      // standards, so they are copied into captures of the same name.
      row(label, [&, id = id, offset = offset]() -> kav::dlg::Control& {
        return model.Double(id, BindAt(offset));
      }, IDS_DB, nullptr);
    }

    BasebandRows(model);
    model.Group(IDC_STATIC, IDS_GROUP_AUX_NAME);
    model.Text(IDC_AUX_NAME, KAV_BIND(P, AuxDeviceName));

    // The levels a preset writes and the reference channel's mode travel with the dialog unseen.
    const auto hidden = [](const DialogSession&) { return false; };
    const std::pair<int, size_t> levels[] = {{IDC_P_CPICH, offsetof(P, PCpich)}, {IDC_P_CCPCH, offsetof(P, PCcpch)},
                                             {IDC_SCH, offsetof(P, Sch)},        {IDC_PICH, offsetof(P, Pich)},
                                             {IDC_DPCH, offsetof(P, Dpch)},      {IDC_OCNS, offsetof(P, Ocns)}};
    // Bound like visible edits, so the values that a preset wrote into the working copy have
    // controls of their own without appearing on the screen.
    for (const auto& [id, offset] : levels) model.Double(id, BindAt(offset)).visible = hidden;
    model.Int(IDC_MODE, KAV_BIND(P, Mode)).visible = hidden;
    // Runs the finished model on the block, so controls have to be added before this call.
    RunSettings(model, initset);
  }

  // Queues the commands of one step and sends nothing itself. The answers are read by
  // EvaluateResult under the same step number, so a query moved to another step has to move there
  // as well.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    SubModuleLink& l = *Link;
    // The name may fill its field without a terminator, so the length is limited to the size of
    // the field.
    l.Aux1DeviceName = std::string(p.AuxDeviceName, strnlen(p.AuxDeviceName, sizeof p.AuxDeviceName));
    // Uses "at least", so the item also ends if it is called with a number beyond the last step.
    l.ItemDone = l.StepNumber >= kLastStep;
    switch (l.StepNumber) {
      case 0:
        // The poll is a member and would otherwise carry the state of the last run into this one.
        // The checks below are chained: the first index outside its list ends them, and the others
        // are not looked at.
        measurementPoll_.Reset();
        // The lists the run reads: a block from a file may hold any number.
        if (fading::InList(l, ModuleHandle, p.TestNumber, kTestCount) &&
            fading::InList(l, ModuleHandle, p.Propagation, Count(kFadingStandards)) &&
            fading::InList(l, ModuleHandle, p.HSet, Count(kReferenceChannels)))
          fading::InList(l, ModuleHandle, p.Mode, kModeCount);
        break;
      case 1:
        // The baseband bypasses the generator while the call is being checked and set up. Step 5
        // switches it into the fading path.
        Tester(l, "%i;CONF:IQIF:RXTX BYP");
        Tester(l, "%i;INP RF2;OUTP RF2");
        fading::QueueCableLosses(l, p.DownlinkCableLoss, p.UplinkCableLoss);
        Tester(l, "%i;CONF:BSS:LREF OPOW");
        // Noise level plus ratio: with -60 and 0.6 the tester sends -59.4 dBm.
        Tester(l, "%i;CONF:BSS:OPOW %lf", p.AwgnLevel + p.IorIoc);
        // The synchronisation and the common control channel are each made up of two equal parts.
        // Half the power is 3 dB less, so -11.9 is sent as -14.9 twice. The tester takes the
        // levels by position, so the order of the arguments has to match the command.
        Tester(l, "%i;CONF:BSS:HSDP:PHYS:LEV %lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,OFF,OFF,OFF,%lf", p.PCpich,
               p.Sch - 3.0, p.Sch - 3.0, p.PCcpch - 3.0, p.PCcpch - 3.0, p.Pich, -5.0, p.Dpch, 0.0, p.HsScch,
               p.HsPdsch);
        Tester(l, "%i;SOUR:HSDP:UDCH:HARQ 2");
        // Repeats the check of step 0, because the table must not be read with an index outside
        // it. Without a valid pair no reference channel is sent.
        if (fading::Within(p.HSet, Count(kReferenceChannels)) && fading::Within(p.Mode, kModeCount))
          Tester(l, "%i;CONF:BSS:HSDS:FRCH:HSET %s", kReferenceChannels[p.HSet][p.Mode]);
        Tester(l, "%i;SIGN:PSW:STAT?");
        break;
      case 2:
        // Sets the channel by its number and then changes the unit to hertz, so the same query
        // answers with the frequency that belongs to it. The generator needs this frequency in
        // step 4.
        Tester(l, "%i;UNIT:BSS:CHAN CH");
        Tester(l, "%i;CONF:BSS:CHAN %d", p.RfChannel);
        Tester(l, "%i;UNIT:BSS:CHAN HZ");
        Tester(l, "%i;CONF:BSS:CHAN?");
        break;
      // Goes back to channel numbers once the frequency has been read.
      case 3: Tester(l, "%i;UNIT:BSS:CHAN CH"); break;
      case 4: QueueGeneratorSetup(l, p); break;
      case 5:
        // A calibration starts from the fixed attenuation of 2.0 dB. Step 9 adds the measured peak
        // level to the same value.
        if (p.Calibration != 0) Tester(l, "%i;IQIF:ATT 2.0");
        Tester(l, "%i;CONF:IQIF:RXTX FPAT;*OPC?");
        break;
      // Steps 6 to 8 belong together: calibrate the baseband input, read its crest factor, then
      // its peak level. The order matters, because the RMS level in step 8 is worked out with the
      // crest factor of step 7.
      case 6: fading::QueueCalibration(l, p.Calibration); break;
      case 7: fading::QueueCrestFactor(l); break;
      case 8: fading::QueuePeakLevel(l); break;
      case 9:
        // Corrects the attenuation by the measured peak: a reading of -1.5 gives 0.5 dB. Without
        // calibration the attenuation is left alone.
        if (p.Calibration != 0) Tester(l, "%i;IQIF:ATT %lf;*OPC?", kIqAttenuation + p.BasebandInputPeak);
        break;
      case 10: fading::QueueCalibration(l, p.Calibration); break;
      // The attenuation has just changed, so the calibration of step 6 no longer fits and is done
      // once more.
      case 11:
        // Makes up in the cable loss for what the fading path does to the level, with the values
        // from steps 4 and 8. A loss of 0.5, an output RMS of -12, an input RMS of -10 and a peak
        // of -1 give 0.5 + 12 - 10 - 1 = 1.5.
        fading::QueueCableLosses(l, p.DownlinkCableLoss - p.BasebandRms + p.BasebandInputRms + p.BasebandInputPeak,
                                 p.UplinkCableLoss);
        // The path was switched since the first check and the call may have been lost on the way,
        // so its state is asked for again.
        Tester(l, "%i;SIGN:PSW:STAT?");
        break;
      case 12:
        // The offset is the cable loss with its sign turned: a loss of 1.5 dB is sent as -1.5. The
        // noise level follows it, so it is set with the offset already in force.
        Generator(l, "POW:OFFS %lf", -p.GeneratorCableLoss);
        Generator(l, "AWGN:POW:NOIS %lf", p.AwgnLevel);
        break;
      // Starts the measurement. Step 14 asks for its state, and the last step fetches the result
      // when it has finished.
      case 13: Tester(l, "%i;INIT:RXQ:HACK"); break;
      case 14: Tester(l, "%i;FETC:RXQ:HACK:STAT?"); break;
      // Step 15, and the branch for any number beyond it.
      default: Tester(l, "%i;FETC:RXQ:HACK?"); break;
    }
    return true;
  }

  // Reads the answers to the step that ExecuteTest has queued. Steps that are not listed have no
  // answer to keep.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    // Not const, unlike in the demo and the report: frequency and baseband levels are written here
    // for the steps that follow.
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    SubModuleLink& l = *Link;
    switch (l.StepNumber) {
      case 1:
      // Covers both places where the call must be up: before the setup starts and after the
      // baseband path has been switched.
      case 11: fading::CheckCallState(l, ModuleHandle, kInPacketCall); break;
      // The answer to the channel query in hertz units. It replaces the stored frequency, so the
      // generator gets the one that belongs to the channel.
      case 2: p.RfFrequency = kav::ParseDouble(kav::NewestAnswer(l).c_str()); break;
      // The RMS level that QueueGeneratorSetup asked for. Step 11 takes it off the cable loss.
      case 4: p.BasebandRms = fading::GeneratorReadBack(l); break;
      case 7: p.BasebandInputCrest = fading::GeneratorReadBack(l); break;
      // Kept for the next step, which needs it to work out the RMS level.
      case 8:
        p.BasebandInputPeak = fading::GeneratorReadBack(l);
        // Has to come after step 7, since the crest factor stored there goes into the calculation.
        p.BasebandInputRms = fading::InputRmsLevel(l, p.BasebandInputCrest);
        break;
      case 14:
        // "Maximum Frames" goes to no command: the tester measures its own count, of a length the item cannot know.
        fading::PollMeasurement(l, ModuleHandle, measurementPoll_, fading::kUntoldLengthBoundS);
        break;
      case kLastStep: Result(l, p, m); break;
      default: break;
    }
    return true;
  }

  // Stands in for the instruments in a demo run. It takes the same limits and sets the same flags
  // as a real result, but for the value of the chosen kind of test alone.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    auto& m = *static_cast<M*>(measset);
    // The earlier steps yield no result, so there is nothing to make up for them.
    if (Link->StepNumber != kLastStep) return true;
    // Judged like a measured value, so that a passed line never shows a value beyond its limit.
    if (IsThroughputTest(p.TestNumber)) {
      // From the limit up to 20 percent above it, for example 65 to 78 for a minimum of 65.
      m.Throughput = Link->Randomize(p.MinimumThroughput, 1.2 * p.MinimumThroughput);
      kav::RecordVerdict(*Link, m.Throughput >= p.MinimumThroughput, m.ThroughputPassed, m.ThroughputExecuted);
    } else {
      // From 0 up to the limit, as a lower rate is the better one here.
      m.Pem = Link->Randomize(0.0, p.MaximumPem);
      kav::RecordVerdict(*Link, m.Pem <= p.MaximumPem, m.PemPassed, m.PemExecuted);
    }
    return true;
  }

  // Writes the single part of the report, and what it shows depends on the kind of test. It also
  // updates the passed flag in the measurement block.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    // There is just part 0, and false for a higher number says that nothing was shown.
    if (part != 0) return false;
    const auto& p = *static_cast<const P*>(initset);
    auto& m = *static_cast<M*>(measset);
    const std::string condition = Condition(p);
    // A measured value is judged again against the limit the block holds now; an invalid one stays failed.
    if (IsThroughputTest(p.TestNumber)) {
      Link->ShowTestName(ModuleHandle, IDS_REPORT_THROUGHPUT, condition.c_str(), nullptr);
      // The limit may have been edited since the run: a throughput of 70 that passed against 65
      // fails once the minimum is raised to 75. Values that were not executed keep their flag.
      if (m.ThroughputExecuted == kav::kExecuted) m.ThroughputPassed = m.Throughput >= p.MinimumThroughput ? 1 : 0;
      kav::ShowNumberAtLeast(*Link, p.MinimumThroughput, m.Throughput, "", m.ThroughputPassed != 0 ? 1 : 0,
                             m.ThroughputExecuted);
    } else {
      Link->ShowTestName(ModuleHandle, IDS_REPORT_PEM, condition.c_str(), nullptr);
      // The same for the detection rate, with the comparison turned round because a lower rate is
      // better.
      if (m.PemExecuted == kav::kExecuted) m.PemPassed = m.Pem <= p.MaximumPem ? 1 : 0;
      kav::ShowNumberAtMost(*Link, p.MaximumPem, m.Pem, "", m.PemPassed != 0 ? 1 : 0, m.PemExecuted);
    }
    Link->ShowSingleLine();
    return true;
  }
};

}  // namespace

// Makes the item available to the program, together with the types of its parameter and
// measurement blocks. They must be the same two the class is built on.
KAV_ITEM_LIBRARY(myTestItem, hsdpafading::FadingParams, hsdpafading::FadingMeas)
