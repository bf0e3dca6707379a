// The stored blocks of "GSM Channel Scan" (parameters 112 bytes, measurements 20560 bytes and the graph arrays behind them).
#pragma once
#include <cstddef>
#include <cstdint>

namespace chanscan {

// Channels the per-channel arrays hold: GSM channel numbers 0 to 1023.
constexpr uint32_t kChannels = 1024;

struct ChanScanParams {
  uint8_t AveragePowerSelected;  // flag
  uint8_t GraphicsSelected;      // flag, stored only
  uint8_t PeakPowerSelected;     // flag
  char Description[40];
  uint8_t reserved43[5];
  double AttenuationIn;   // dB
  double AttenuationOut;  // dB
  uint32_t Pcl;
  uint32_t StartChannel;
  uint32_t StopChannel;     // inclusive
  uint32_t CurrentChannel;  // run state: the channel measured next
  double TchLevel;          // dBm
  uint32_t TimeSlot;
  uint32_t NumberOfBursts;
  uint32_t MeasSlot;
  int32_t Connector;        // run state: 0 RF1, 1 RF2 (2 until the tester named it)
  uint8_t MultiSlotActive;  // run state, flag
  uint8_t reserved105[7];
};
static_assert(sizeof(ChanScanParams) == 112);
static_assert(offsetof(ChanScanParams, Description) == 3);
static_assert(offsetof(ChanScanParams, AttenuationIn) == 48);
static_assert(offsetof(ChanScanParams, Pcl) == 64);
static_assert(offsetof(ChanScanParams, CurrentChannel) == 76);
static_assert(offsetof(ChanScanParams, TchLevel) == 80);
static_assert(offsetof(ChanScanParams, MeasSlot) == 96);
static_assert(offsetof(ChanScanParams, Connector) == 100);
static_assert(offsetof(ChanScanParams, MultiSlotActive) == 104);

// The fixed part of the measurement block; the graph arrays follow it (see GraphTail).
struct ChanScanMeas {
  uint32_t Bcch;
  uint8_t reserved4[4];
  double AveragePower[kChannels];            // dBm, by channel number
  uint8_t AveragePowerPassed[kChannels];     // flags: a value came
  uint8_t AveragePowerExecuted[kChannels];
  double PeakPower[kChannels];               // dBm, by channel number
  uint8_t PeakPowerPassed[kChannels];        // flags
  uint8_t PeakPowerExecuted[kChannels];
  // Slots that held the graph arrays' addresses in the original layout: kept 0, the arrays' place
  // follows from the selection (GraphTail).
  uint32_t AverageGraphRef;
  uint32_t PeakGraphRef;
  double MaxAveragePower;
  uint32_t MaxAveragePowerChannel;
  uint8_t reserved20508[4];
  double MinAveragePower;
  uint32_t MinAveragePowerChannel;
  uint8_t reserved20524[4];
  double MaxPeakPower;
  uint32_t MaxPeakPowerChannel;
  uint8_t reserved20540[4];
  double MinPeakPower;
  uint32_t MinPeakPowerChannel;
  uint8_t reserved20556[4];
};
static_assert(sizeof(ChanScanMeas) == 20560);
static_assert(offsetof(ChanScanMeas, AveragePower) == 8);
static_assert(offsetof(ChanScanMeas, AveragePowerPassed) == 8200);
static_assert(offsetof(ChanScanMeas, AveragePowerExecuted) == 9224);
static_assert(offsetof(ChanScanMeas, PeakPower) == 10248);
static_assert(offsetof(ChanScanMeas, PeakPowerPassed) == 18440);
static_assert(offsetof(ChanScanMeas, PeakPowerExecuted) == 19464);
static_assert(offsetof(ChanScanMeas, AverageGraphRef) == 20488);
static_assert(offsetof(ChanScanMeas, MaxAveragePower) == 20496);
static_assert(offsetof(ChanScanMeas, MinAveragePower) == 20512);
static_assert(offsetof(ChanScanMeas, MaxPeakPower) == 20528);
static_assert(offsetof(ChanScanMeas, MinPeakPower) == 20544);
static_assert(offsetof(ChanScanMeas, MinPeakPowerChannel) == 20552);

// Whether the block's channels make a scan: StartChannel <= StopChannel <= 1023.
inline bool ChannelsValid(const ChanScanParams& p) { return p.StartChannel <= p.StopChannel && p.StopChannel < kChannels; }

// Where the graph arrays lie behind the fixed part: n doubles each, the average array first when it
// is selected, then the peak array when it is selected; offsets 0 for an array that is not there.
// A block whose channels make no scan has no arrays.
struct GraphTail {
  uint32_t points;
  size_t averageAt;
  size_t peakAt;
  size_t size;  // the whole measurement block
};
inline GraphTail TailOf(const ChanScanParams& p) {
  GraphTail t{0, 0, 0, sizeof(ChanScanMeas)};
  if (!ChannelsValid(p)) return t;
  t.points = p.StopChannel - p.StartChannel + 1;
  if (p.AveragePowerSelected != 0) {
    t.averageAt = t.size;
    t.size += t.points * sizeof(double);
  }
  if (p.PeakPowerSelected != 0) {
    t.peakAt = t.size;
    t.size += t.points * sizeof(double);
  }
  return t;
}

// The measurement block of the defaults (channels 0 to 124, the average power only), as the library declares it.
struct ChanScanDefaultMeas {
  ChanScanMeas fixed;
  double AverageGraph[125];
};
static_assert(sizeof(ChanScanDefaultMeas) == 21560);

}  // namespace chanscan
