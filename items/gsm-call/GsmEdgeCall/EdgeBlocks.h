// "GSM Call Edge": the parameter and measurement blocks, the rule that sizes and places the arrays, the item class.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

namespace edge {

// ---------------------------------------------------------------- blocks

// The parameter block (344 bytes, stored byte for byte). The flags are bytes: a block from a
// file may hold any byte in them, and any but 0 is set.
struct EdgeParams {
  uint8_t Evm95Enabled;
  uint8_t MagError95Enabled;
  uint8_t PhaseError95Enabled;
  uint8_t AvgPowerEnabled;
  uint8_t BurstGraphEnabled;
  uint8_t EvmPeakEnabled;
  uint8_t EvmRmsEnabled;
  uint8_t FreqErrorEnabled;
  uint8_t RmsMagErrorEnabled;
  uint8_t PeakMagErrorEnabled;
  uint8_t ModGraphicsEnabled;  // stored only
  uint8_t OriginOffsetEnabled;
  uint8_t PeakPowerEnabled;
  uint8_t PeakPhaseErrorEnabled;
  uint8_t RmsPhaseErrorEnabled;
  uint8_t SpecModGraphEnabled;
  uint8_t SpecSwGraphEnabled;
  uint8_t SpecModEnabled;
  uint8_t SpecSwEnabled;
  uint8_t TemplateEnabled;
  uint8_t TimingErrorEnabled;
  char Description[40];
  uint8_t reserved61[3];
  uint32_t MeasSlot;
  uint8_t reserved68[20];
  double TimingErrorLimit;  // the one limit of the timing error that is used
  uint8_t PowerMeasActive;  // run state, computed at every step
  uint8_t ModMeasActive;    // run state, computed at every step
  uint8_t reserved98[2];
  uint32_t SpecModOffsets;
  uint32_t SpecSwOffsets;
  uint8_t reserved108[4];
  double Evm95Limit;
  double MagError95Limit;
  double PhaseError95Limit;
  uint32_t PowerModBursts;
  uint8_t reserved140[4];
  double EvmPeakLimit;
  double EvmRmsLimit;
  double FreqErrorLimit;
  double PeakMagErrorLimit;
  double RmsMagErrorLimit;
  double OriginOffsetLimit;
  double PeakPhaseErrorLimit;
  double RmsPhaseErrorLimit;
  double PowerLowerLimit;
  double PowerUpperLimit;
  uint32_t SpecModBursts;
  uint32_t SpecSwBursts;
  double TimingErrorLimit2;  // stored under the same key as TimingErrorLimit; nothing uses it
  int32_t MeasurementMode;   // 0 average, 1 maximum
  uint8_t reserved244[4];
  double AttenuationIn;
  double AttenuationOut;
  uint32_t Tch;
  uint8_t reserved268[4];
  double TchLevel;
  uint32_t Pcl;
  uint32_t TimeSlot;
  uint8_t GprsOption;  // run state
  uint8_t PacketData;  // run state
  uint8_t reserved290[2];
  int32_t Connector;  // run state: read from the tester
  uint8_t MultiSlot;  // run state
  uint8_t VarOffset1Active;
  uint8_t VarOffset2Active;
  uint8_t VarOffset3Active;
  uint8_t VarOffset4Active;
  uint8_t reserved301[3];
  double VarOffset1Freq;  // MHz
  double VarOffset2Freq;
  double VarOffset3Freq;
  double VarOffset4Freq;
  int32_t SlotCount;
  uint8_t SpectrumMeasActive;  // run state, computed at every step
  uint8_t VarOffsetSelected;   // run state, computed at every step
  uint8_t reserved342[2];
};
static_assert(sizeof(EdgeParams) == 344);
static_assert(offsetof(EdgeParams, TimingErrorEnabled) == 20);
static_assert(offsetof(EdgeParams, Description) == 21);
static_assert(offsetof(EdgeParams, MeasSlot) == 64);
static_assert(offsetof(EdgeParams, TimingErrorLimit) == 88);
static_assert(offsetof(EdgeParams, PowerMeasActive) == 96);
static_assert(offsetof(EdgeParams, SpecModOffsets) == 100);
static_assert(offsetof(EdgeParams, SpecSwOffsets) == 104);
static_assert(offsetof(EdgeParams, Evm95Limit) == 112);
static_assert(offsetof(EdgeParams, PowerModBursts) == 136);
static_assert(offsetof(EdgeParams, EvmPeakLimit) == 144);
static_assert(offsetof(EdgeParams, PowerUpperLimit) == 216);
static_assert(offsetof(EdgeParams, SpecModBursts) == 224);
static_assert(offsetof(EdgeParams, TimingErrorLimit2) == 232);
static_assert(offsetof(EdgeParams, MeasurementMode) == 240);
static_assert(offsetof(EdgeParams, AttenuationIn) == 248);
static_assert(offsetof(EdgeParams, Tch) == 264);
static_assert(offsetof(EdgeParams, TchLevel) == 272);
static_assert(offsetof(EdgeParams, Pcl) == 280);
static_assert(offsetof(EdgeParams, GprsOption) == 288);
static_assert(offsetof(EdgeParams, Connector) == 292);
static_assert(offsetof(EdgeParams, MultiSlot) == 296);
static_assert(offsetof(EdgeParams, VarOffset4Active) == 300);
static_assert(offsetof(EdgeParams, VarOffset1Freq) == 304);
static_assert(offsetof(EdgeParams, SlotCount) == 336);
static_assert(offsetof(EdgeParams, SpectrumMeasActive) == 340);
static_assert(offsetof(EdgeParams, VarOffsetSelected) == 341);

// A measured value with its verdict byte and state byte (0 not performed, 1 measured, 0xFF "NAN").
struct Result {
  double Value;
  uint8_t Passed;
  uint8_t Executed;
  uint8_t reserved[6];
};
static_assert(sizeof(Result) == 16);

// The fixed part of the measurement block (512 bytes); the arrays follow it (see kArrays).
struct EdgeMeas {
  Result AvgPower;
  double PeakPower;
  uint8_t PeakPowerPassed;
  uint8_t PeakPowerExecuted;
  char Template[40];
  uint8_t TemplatePassed;
  uint8_t TemplateExecuted;
  uint8_t reserved68[4];
  double TimingError;
  uint8_t TimingErrorPassed;
  uint8_t TimingErrorExecuted;
  uint8_t reserved82[2];
  uint32_t PowerGraphSlot;  // reference slot: never read, written 0
  uint8_t PowerGraphExecuted;
  uint8_t reserved89[7];
  Result Evm95;
  Result EvmPeak;
  Result EvmRms;
  Result MagError95;
  Result PeakMagError;
  Result RmsMagError;
  Result PhaseError95;
  Result PeakPhaseError;
  Result RmsPhaseError;
  Result OriginOffset;
  double FreqError;
  uint8_t FreqErrorPassed;
  uint8_t FreqErrorExecuted;
  char SpecSw[40];
  uint8_t reserved306[6];
  double SpecRefPower;
  uint8_t SpecSwPassed;
  uint8_t SpecSwExecuted;
  char SpecMod[40];
  uint8_t SpecModPassed;
  uint8_t SpecModExecuted;
  uint32_t SpecModGraphSlot;  // reference slot
  uint8_t SpecModGraphExecuted;
  uint8_t reserved369[3];
  uint32_t SpecSwGraphSlot;  // reference slot
  uint8_t SpecSwGraphExecuted;
  uint8_t reserved377[3];
  uint32_t Gamma;
  double VarPoints[16];  // 0–7 modulation, 8–15 switching: −f4 −f3 −f2 −f1 +f1 +f2 +f3 +f4
};
static_assert(sizeof(EdgeMeas) == 512);
static_assert(offsetof(EdgeMeas, PeakPower) == 16);
static_assert(offsetof(EdgeMeas, Template) == 26);
static_assert(offsetof(EdgeMeas, TemplatePassed) == 66);
static_assert(offsetof(EdgeMeas, TimingError) == 72);
static_assert(offsetof(EdgeMeas, PowerGraphSlot) == 84);
static_assert(offsetof(EdgeMeas, PowerGraphExecuted) == 88);
static_assert(offsetof(EdgeMeas, Evm95) == 96);
static_assert(offsetof(EdgeMeas, MagError95) == 144);
static_assert(offsetof(EdgeMeas, PhaseError95) == 192);
static_assert(offsetof(EdgeMeas, OriginOffset) == 240);
static_assert(offsetof(EdgeMeas, FreqError) == 256);
static_assert(offsetof(EdgeMeas, SpecSw) == 266);
static_assert(offsetof(EdgeMeas, SpecRefPower) == 312);
static_assert(offsetof(EdgeMeas, SpecSwPassed) == 320);
static_assert(offsetof(EdgeMeas, SpecMod) == 322);
static_assert(offsetof(EdgeMeas, SpecModExecuted) == 363);
static_assert(offsetof(EdgeMeas, SpecModGraphSlot) == 364);
static_assert(offsetof(EdgeMeas, SpecModGraphExecuted) == 368);
static_assert(offsetof(EdgeMeas, SpecSwGraphSlot) == 372);
static_assert(offsetof(EdgeMeas, SpecSwGraphExecuted) == 376);
static_assert(offsetof(EdgeMeas, Gamma) == 380);
static_assert(offsetof(EdgeMeas, VarPoints) == 384);

// The four variable measurement points: switch and frequency (MHz from the carrier).
inline constexpr uint8_t EdgeParams::*kVarActive[4] = {&EdgeParams::VarOffset1Active, &EdgeParams::VarOffset2Active,
                                                       &EdgeParams::VarOffset3Active, &EdgeParams::VarOffset4Active};
inline constexpr double EdgeParams::*kVarFreq[4] = {&EdgeParams::VarOffset1Freq, &EdgeParams::VarOffset2Freq,
                                                    &EdgeParams::VarOffset3Freq, &EdgeParams::VarOffset4Freq};

// ---------------------------------------------------------------- the arrays behind the fixed part

enum ArrayIndex { kBurstArray = 0, kModArray = 1, kSwArray = 2, kArrayCount = 3 };

// Each array is present when its flag in the parameter block is set; present arrays
// follow the fixed part one after the other in this order.
struct ArraySpec {
  const char* key;             // stored under this key (the whole array as one value list)
  uint8_t EdgeParams::*flag;  // its flag
  int elements;                // doubles
};
inline constexpr ArraySpec kArrays[kArrayCount] = {
    {"Power Graph", &EdgeParams::BurstGraphEnabled, 668},
    {"Spectrum due to Modulation Graph", &EdgeParams::SpecModGraphEnabled, 73},
    {"Spectrum due to Switching Graph", &EdgeParams::SpecSwGraphEnabled, 73},
};
static_assert(kArrays[kBurstArray].elements * sizeof(double) == 5344);
static_assert(kArrays[kModArray].elements * sizeof(double) == 584);

inline constexpr int kGridPoints = 73;  // spectrum arrays: index i at (i − 36) × 50 kHz
inline constexpr int kCarrierIndex = 36;
inline constexpr double kNoMeasurement = -90.0;

// The arrays as their rows see them: the parameters place them (see LocateArrays).
struct BurstArray {
  double Values[668];
};
struct SpectrumArray {
  double Values[kGridPoints];
};
static_assert(sizeof(BurstArray) == kArrays[kBurstArray].elements * sizeof(double));
static_assert(sizeof(SpectrumArray) == kArrays[kModArray].elements * sizeof(double));
static_assert(sizeof(SpectrumArray) == kArrays[kSwArray].elements * sizeof(double));

// A flag of a stored block: any byte but 0 is set.

bool ArrayPresent(const EdgeParams& p, ArrayIndex which);
// Where each array lies in the measurement block (byte offset), or 0 when it is absent.
struct ArrayLayout {
  size_t offset[kArrayCount] = {};
  size_t size = sizeof(EdgeMeas);
};
ArrayLayout LocateArrays(const EdgeParams& p);

// The located arrays of one block; null where absent. The block is a byte buffer of the
// size the layout gives, and doubles at those offsets are 8-byte aligned.
struct Arrays {
  double* burst = nullptr;
  double* mod = nullptr;
  double* sw = nullptr;
};
Arrays ArraysOf(const EdgeParams& p, void* measset);

// ---------------------------------------------------------------- the item

// The connector stays the one the tester names: of the common settings only the attenuations are taken.
class myTestItem : public kav::FramedItem<EdgeParams, EdgeMeas, kav::Takes::Attenuations> {
public:
  myTestItem();
  int32_t GetMeasDataSize(void* initset) override;
  bool ExecuteTest(void* link, void* initset) override;
  bool EvaluateResult(void* link, void* initset, void* measset) override;
  bool DemoResult(void* link, void* initset, void* measset) override;
  bool DisplayResult(void* link, void* initset, void* measset, int part) override;
  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override;
  void ConfigureTest(void* initset) override;

private:
  // The limits dialog, opened from the configuration dialog over its working copy.
  kav::dlg::DialogModel LimitsModel() const;
  // Evaluation of the state steps 1 to 16 and of the measurement steps 17 to 30.
  void EvaluateState(EdgeParams& p, EdgeMeas& m);
  void EvaluateMeasurement(EdgeParams& p, EdgeMeas& m, const Arrays& arrays);
  // Whether the newest answer has at least `count` parts (split into AnswerParts); otherwise
  // the item ends with string 33 and the caller stores nothing.
  bool EnoughParts(size_t count);
  void DemoStep(EdgeParams& p, EdgeMeas& m, const Arrays& arrays);
  void ShowSpectrumPart(const EdgeParams& p, const EdgeMeas& m, const Arrays& arrays, bool modulation);
};

}  // namespace edge
