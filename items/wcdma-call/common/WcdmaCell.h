// WCDMA cell rules the call items share: UARFCNs and frequencies per operating band, coupled channels, power budget, open loop, AMR sets, sendable texts.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kav::wcdma {

// Operating bands I to IX by their index 0 to 8 (the "Operating Band Index" of the blocks).
constexpr int kBandCount = 9;

// One direction's channels of a band: a range and the additional channels that lie outside it.
struct ChannelSet {
  uint32_t first;
  uint32_t last;
  std::span<const uint32_t> additional;  // ascending
};

struct BandInfo {
  const char* numeral;     // "I" to "IX"
  ChannelSet downlink;
  ChannelSet uplink;
  uint32_t distance;       // downlink channel − uplink channel
  double downlinkOffset;   // MHz, f = N / 5 + offset
  double downlinkAdditionalOffset;
  double uplinkOffset;
  double uplinkAdditionalOffset;
  double duplexSpacing;    // MHz
};

// The band of an index, or null outside 0 to 8.
const BandInfo* Band(int band);
// "I" to "IX", or an empty text outside 0 to 8.
const char* BandNumeral(int band);

bool DownlinkValid(int band, uint32_t channel);
bool UplinkValid(int band, uint32_t channel);
// Both channels belong to the band; true without a band to check against.
bool ChannelsValid(int band, uint32_t downlink, uint32_t uplink);

// The partner of a valid channel; none for an invalid one or without a band.
std::optional<uint32_t> UplinkFromDownlink(int band, uint32_t downlink);
std::optional<uint32_t> DownlinkFromUplink(int band, uint32_t uplink);

// The downlink channel moved onto the band: a valid one stays, one outside all the band's
// channels goes to the nearest end, one in a gap goes up to the next channel, except in the
// gap just above the range (bands whose additional channels lie above it), which goes down
// to the range's end. Without a band the channel stays.
uint32_t SnapDownlinkChannel(int band, uint32_t downlink);

// Carrier frequencies in MHz, also for channels that are not valid (additional channels
// take the additional offset). None without a band.
struct CellFrequencies {
  double downlink;
  double uplink;
  double duplex;
};
std::optional<CellFrequencies> Frequencies(int band, uint32_t downlink, uint32_t uplink);

// The downlink channel levels of a cell in dB relative to its output power.
struct ChannelLevels {
  double pcpich;
  double psch;
  double ssch;
  double pccpch;
  double sccpch;
  double pich;
  double aich;
  double dpdch;
  // The HSDPA channels of an HSDPA cell (HS-PDSCH over all codes, HS-SCCH 1); a WCDMA cell has
  // none, which adds nothing to the share.
  double hspdsch = -HUGE_VAL;
  double hsscch1 = -HUGE_VAL;
};
// Share of the cell's output power the levels take (weighted sum of their powers).
double PowerBudgetShare(const ChannelLevels& levels);
// The levels fit into the cell's output power (a share of exactly 1.0 fits).
bool PowerBudgetOk(const ChannelLevels& levels);

// Open-loop power control parameters the cell broadcasts and the limits an operator may set.
struct ValueRange {
  double min;
  double max;
};
constexpr ValueRange kReportedCpichPowerRange{-10.0, 50.0};   // dBm
constexpr ValueRange kUplinkInterferenceRange{-110.0, -70.0};  // dB
constexpr ValueRange kConstantValueRange{-35.0, -10.0};        // dB
// DPCCH power offset the parameters give (dB).
double DpcchPowerOffset(double reportedCpichPower, double uplinkInterference, double constantValue);
// What a phone should send at cell power `ior` (dBm) with the P-CPICH `cpichLevel` dB below it.
struct OpenLoopLine {
  double cpichRscp;  // dBm the phone receives on the P-CPICH
  double expected;   // dBm it should send
};
OpenLoopLine OpenLoopExpectation(double reportedCpichPower, double uplinkInterference, double constantValue,
                                 double ior, double cpichLevel);

// AMR codec sets A to H and M by their selection 0 to 8, as masks of the eight rates
// 4.75, 5.15, 5.90, 6.70, 7.40, 7.95, 10.20 and 12.20 kbps (bit 0 to bit 7).
constexpr int kAmrSetCount = 9;
constexpr int kAmrRateCount = 8;
// The rates as the dialog names them, lowest first.
extern const char* const kAmrRateNames[kAmrRateCount];
// The set's rates; none (0) outside 0 to 8.
uint8_t AmrRates(int selection);
// "A" to "H", "M"; an empty text outside 0 to 8.
const char* AmrSetLetter(int selection);


// Whether a half of the network's authentication key is exactly 16 hexadecimal digits: the only
// form the tester takes, and one that cannot end the quoted key command early.
bool IsHexKey(std::string_view text);

}  // namespace kav::wcdma
