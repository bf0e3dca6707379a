// The UARFCN tables of operating bands I to IX (3GPP TS 25.101) and the cell computations built on them.
#include "WcdmaCell.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kav::wcdma {

namespace {

// Every 25th channel from `first` to `last`.
template <uint32_t First, uint32_t Last>
constexpr std::array<uint32_t, (Last - First) / 25 + 1> EveryTwentyFifth() {
  // The count includes both ends, so 412 to 687 gives 275 / 25 + 1 = 12 channels. A span that is
  // no multiple of 25 would stop below `Last`. The entries come out ascending, which the searches
  // below need.
  std::array<uint32_t, (Last - First) / 25 + 1> channels{};
  for (size_t i = 0; i < channels.size(); ++i) channels[i] = First + static_cast<uint32_t>(25 * i);
  return channels;
}

constexpr auto kBand2Down = EveryTwentyFifth<412, 687>();
constexpr auto kBand2Up = EveryTwentyFifth<12, 287>();
constexpr auto kBand4Down = EveryTwentyFifth<1887, 2087>();
constexpr auto kBand4Up = EveryTwentyFifth<1662, 1862>();
// These channels are unevenly spaced and so written out. They must stay ascending, and each uplink
// entry lies 225 below its downlink partner (1007 and 782), the distance the band's row gives.
constexpr uint32_t kBand5Down[] = {1007, 1012, 1032, 1037, 1062, 1087};
constexpr uint32_t kBand5Up[] = {782, 787, 807, 812, 837, 862};
constexpr uint32_t kBand6Down[] = {1037, 1062};
constexpr uint32_t kBand6Up[] = {812, 837};
constexpr auto kBand7Down = EveryTwentyFifth<2587, 2912>();
constexpr auto kBand7Up = EveryTwentyFifth<2362, 2687>();
// A mistyped bound that changes a list's length stops the build here; one that shifts both ends
// alike does not.
static_assert(kBand2Down.size() == 12 && kBand4Down.size() == 9 && kBand7Down.size() == 14);
static_assert(kBand2Up.size() == 12 && kBand4Up.size() == 9 && kBand7Up.size() == 14);

const BandInfo kBands[kBandCount] = {
    {"I", {10562, 10838, {}}, {9612, 9888, {}}, 950, 0.0, 0.0, 0.0, 0.0, 190.0},
    {"II", {9662, 9938, kBand2Down}, {9262, 9538, kBand2Up}, 400, 0.0, 1850.1, 0.0, 1850.1, 80.0},
    {"III", {1162, 1513, {}}, {937, 1288, {}}, 225, 1575.0, 0.0, 1525.0, 0.0, 95.0},
    {"IV", {1537, 1738, kBand4Down}, {1312, 1513, kBand4Up}, 225, 1805.0, 1735.1, 1450.0, 1380.1, 400.0},
    {"V", {4357, 4458, kBand5Down}, {4132, 4233, kBand5Up}, 225, 0.0, 670.1, 0.0, 670.1, 45.0},
    {"VI", {4387, 4413, kBand6Down}, {4162, 4188, kBand6Up}, 225, 0.0, 670.1, 0.0, 670.1, 45.0},
    {"VII", {2237, 2563, kBand7Down}, {2012, 2338, kBand7Up}, 225, 2175.0, 2105.1, 2100.0, 2030.1, 120.0},
    {"VIII", {2937, 3088, {}}, {2712, 2863, {}}, 225, 340.0, 0.0, 340.0, 0.0, 45.0},
    {"IX", {9237, 9387, {}}, {8762, 8912, {}}, 475, 0.0, 0.0, 0.0, 0.0, 95.0},
};

bool IsAdditional(const ChannelSet& set, uint32_t channel) {
  // Binary search is right only on an ascending list; an empty one finds nothing.
  return std::binary_search(set.additional.begin(), set.additional.end(), channel);
}

bool InSet(const ChannelSet& set, uint32_t channel) {
  return (channel >= set.first && channel <= set.last) || IsAdditional(set, channel);
}

double Frequency(const ChannelSet& set, uint32_t channel, double offset, double additionalOffset) {
  // Dividing by 5.0 keeps the 0.2 MHz steps that integer division would drop. In band II,
  // additional channel 412 gives 82.4 + 1850.1 = 1932.5 MHz, while 9662 gives 1932.4 with offset
  // 0.
  return channel / 5.0 + (IsAdditional(set, channel) ? additionalOffset : offset);
}

}  // namespace

const BandInfo* Band(int band) { return band >= 0 && band < kBandCount ? &kBands[band] : nullptr; }

const char* BandNumeral(int band) {
  const BandInfo* info = Band(band);
  return info != nullptr ? info->numeral : "";
}

bool DownlinkValid(int band, uint32_t channel) {
  const BandInfo* info = Band(band);
  return info != nullptr && InSet(info->downlink, channel);
}

bool UplinkValid(int band, uint32_t channel) {
  const BandInfo* info = Band(band);
  return info != nullptr && InSet(info->uplink, channel);
}

bool ChannelsValid(int band, uint32_t downlink, uint32_t uplink) {
  // An unknown band accepts every pair here, although DownlinkValid and UplinkValid both refuse
  // it.
  if (Band(band) == nullptr) return true;
  return DownlinkValid(band, downlink) && UplinkValid(band, uplink);
}

std::optional<uint32_t> UplinkFromDownlink(int band, uint32_t downlink) {
  // This check also rules out a null band below and keeps the unsigned subtraction from wrapping.
  if (!DownlinkValid(band, downlink)) return std::nullopt;
  return downlink - Band(band)->distance;
}

std::optional<uint32_t> DownlinkFromUplink(int band, uint32_t uplink) {
  if (!UplinkValid(band, uplink)) return std::nullopt;
  return uplink + Band(band)->distance;
}

uint32_t SnapDownlinkChannel(int band, uint32_t downlink) {
  const BandInfo* info = Band(band);
  if (info == nullptr) return downlink;
  const ChannelSet& set = info->downlink;
  if (InSet(set, downlink)) return downlink;
  // The additional channels lie below the range in some bands (II, V, VI) and above it in others
  // (IV, VII), so both ends have to be compared.
  const uint32_t lowest = set.additional.empty() ? set.first : std::min(set.first, set.additional.front());
  const uint32_t highest = set.additional.empty() ? set.last : std::max(set.last, set.additional.back());
  if (downlink < lowest) return lowest;
  if (downlink > highest) return highest;
  // In a gap. Just above the range (additional channels above it) the range's end is next.
  if (downlink > set.last) {
    // Band IV shows this case: 1800 lies between 1738 and the first additional channel 1887, so it
    // goes down to 1738. 1900 is past 1887 and goes up to 1912 below.
    const auto above = std::upper_bound(set.additional.begin(), set.additional.end(), set.last);
    if (above != set.additional.end() && downlink < *above) return set.last;
  }
  // Otherwise up to the next channel of the band: an additional one or the range's start.
  const auto next = std::upper_bound(set.additional.begin(), set.additional.end(), downlink);
  // In band V, 1020 goes to 1032. 1090 has no additional channel above it, so `up` starts at 4458
  // and the next line lowers it to the range's start, 4357.
  uint32_t up = next != set.additional.end() ? *next : highest;
  if (set.first > downlink) up = std::min(up, set.first);
  return up;
}

std::optional<CellFrequencies> Frequencies(int band, uint32_t downlink, uint32_t uplink) {
  const BandInfo* info = Band(band);
  if (info == nullptr) return std::nullopt;
  // The channels are not checked against the band; one outside it is still computed, with the
  // general offset.
  return CellFrequencies{Frequency(info->downlink, downlink, info->downlinkOffset, info->downlinkAdditionalOffset),
                         Frequency(info->uplink, uplink, info->uplinkOffset, info->uplinkAdditionalOffset),
                         info->duplexSpacing};
}

double PowerBudgetShare(const ChannelLevels& l) {
  struct Weighted {
    double weight;
    double level;
  };
  const Weighted channels[] = {{1.0, l.pcpich}, {0.1, l.psch}, {0.1, l.ssch}, {0.9, l.pccpch},
                               {0.0, l.sccpch}, {0.96, l.pich}, {0.0, l.aich}, {1.0, l.dpdch},
                               {1.0, l.hspdsch}, {1.0, l.hsscch1}};
  double share = 0.0;
  // Levels in dB become linear shares before weighting: at -10 dB the P-CPICH adds 0.1, the PICH
  // 0.096 and the P-SCH 0.01. The zero weights leave S-CCPCH and AICH out at finite levels.
  for (const Weighted& c : channels) share += c.weight * std::pow(10.0, c.level / 10.0);
  return share;
}

bool PowerBudgetOk(const ChannelLevels& levels) {
  // A level too high to compute (an infinity, or no number at all) never fits.
  const double share = PowerBudgetShare(levels);
  // Comparisons with NaN are false, so this form rejects it; `!(share > 1.0)` would let it
  // through.
  return share <= 1.0;
}

double DpcchPowerOffset(double reportedCpichPower, double uplinkInterference, double constantValue) {
  return reportedCpichPower + uplinkInterference + constantValue;
}

OpenLoopLine OpenLoopExpectation(double reportedCpichPower, double uplinkInterference, double constantValue,
                                 double ior, double cpichLevel) {
  const double rscp = ior + cpichLevel;
  // With 31, -80 and -29 the sum is -78; at `ior` -60 and CPICH -10 the received level is -70 and
  // the expected power -8. Each dB less cell power raises the expectation by one dB.
  return {rscp, (uplinkInterference + constantValue + reportedCpichPower) - rscp};
}

const char* const kAmrRateNames[kAmrRateCount] = {"4.75 kbps", "5.15 kbps", "5.90 kbps", "6.70 kbps",
                                                  "7.40 kbps", "7.95 kbps", "10.20 kbps", "12.20 kbps"};

uint8_t AmrRates(int selection) {
  // A 12.20, B 10.20 … H 4.75, one rate each; M 4.75, 5.90, 7.95 and 12.20.
  static constexpr uint8_t kSets[kAmrSetCount] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0xA5};
  return selection >= 0 && selection < kAmrSetCount ? kSets[selection] : 0;
}

const char* AmrSetLetter(int selection) {
  static constexpr const char* kLetters[kAmrSetCount] = {"A", "B", "C", "D", "E", "F", "G", "H", "M"};
  return selection >= 0 && selection < kAmrSetCount ? kLetters[selection] : "";
}

bool IsHexKey(std::string_view text) {
  // Exactly 16 digits of either case pass, so an empty text, a blank or a quote fails.
  return text.size() == 16 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

}  // namespace kav::wcdma
