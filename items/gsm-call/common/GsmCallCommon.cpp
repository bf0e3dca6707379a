// Slot lists, bands, identity texts and coding-scheme words of the GSM/GPRS call items.
#include "GsmCallCommon.h"

#include <cstdlib>
#include <cstring>

#include "kav/Format.h"
#include "kav/ItemSteps.h"

namespace kav::gsmcall {

bool SlotFlag(const bool& flag) {
  uint8_t byte = 0;
  std::memcpy(&byte, &flag, 1);
  return byte != 0;
}

namespace {

template <class Flag>
std::string Words(const Flag (&enabled)[8], bool edgeSlotsAllowed) {
  std::string list;
  for (int slot = 0; slot < 8; ++slot) {
    const bool edge = slot == 0 || slot == 1 || slot == 7;
    const bool on = SlotFlag(enabled[slot]) && (!edge || edgeSlotsAllowed);
    if (slot > 0) list += ',';
    list += on ? "ON" : "OFF";
  }
  return list;
}

}  // namespace

std::string OnOffList(const bool (&enabled)[8]) { return Words(enabled, true); }
std::string OnOffList(const int32_t (&enabled)[8]) { return Words(enabled, true); }
std::string BcchModeSlotList(const bool (&enabled)[8], bool bcchMode) { return Words(enabled, bcchMode); }
std::string BcchModeSlotList(const int32_t (&enabled)[8], bool bcchMode) { return Words(enabled, bcchMode); }

int GsmSignallingAddress(const SubModuleLink& link, int32_t network) {
  const int entry = GsmSignallingGroup(network);
  return entry < 0 ? -1 : link.SecAddressTable[entry];
}

int GsmBandNumber(int32_t network) {
  static constexpr int kNumbers[] = {400, 850, 900, 1800, 1900};
  return network >= 0 && network < 5 ? kNumbers[network] : 0;
}

ProposedChannels ChannelsForBand(int32_t network) {
  static constexpr ProposedChannels kChannels[] = {{270, 275}, {162, 192}, {32, 62}, {735, 740}, {600, 610}};
  return network >= 0 && network < 5 ? kChannels[network] : ProposedChannels{-1, -1};
}

namespace {

// The fields are unsigned but were always formatted with "%i": a value above 2^31 shows as negative.
int AsInt(uint32_t value) { return static_cast<int>(static_cast<int32_t>(value)); }

int DigitAt(const std::string& text, size_t i) {
  return i < text.size() && text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : 0;
}

}  // namespace

int ImeiCheckDigit(uint32_t tac, uint32_t fac, uint32_t snr) {
  const std::string body = Format("%06i%02i%06i", AsInt(tac), AsInt(fac), AsInt(snr));
  int sum = 0;
  for (size_t i = 0; i < 14; i += 2) sum += DigitAt(body, i);
  for (size_t i = 1; i < 14; i += 2) {
    const int doubled = 2 * DigitAt(body, i);
    sum += doubled / 10 + doubled % 10;
  }
  const int r = sum % 10;
  return r == 0 ? 0 : 10 - r;
}

std::string SerialNumberText(uint32_t tac, uint32_t fac, uint32_t snr, uint32_t svn, bool withCheckDigit,
                             bool withSvn) {
  std::string text = Format("%06i%02i-%06i", AsInt(tac), AsInt(fac), AsInt(snr));
  if (withCheckDigit) text += Format("-%1i", ImeiCheckDigit(tac, fac, snr));
  if (withSvn) text += Format("-%02i", AsInt(svn));
  return text;
}

std::string SubscriberIdText(uint32_t mcc, uint32_t mnc, std::string_view msin) {
  return Format("%03i-%02i-", AsInt(mcc), AsInt(mnc)) + std::string(msin);
}

long TacLookupCode(uint32_t tac, uint32_t fac) {
  return std::strtol(Format("%06i%02i", AsInt(tac), AsInt(fac)).c_str(), nullptr, 10);
}

std::string_view CodingSchemeWord(int32_t codingScheme) {
  static constexpr std::string_view kWords[] = {"CS1",  "CS2",  "CS3",  "CS4",  "MCS1", "MCS2", "MCS3",
                                                "MCS4", "MCS5", "MCS6", "MCS7", "MCS8", "MCS9"};
  return codingScheme >= 0 && codingScheme < 13 ? kWords[codingScheme] : std::string_view();
}

void FlagsToValues(const bool (&from)[8], int32_t (&to)[8]) {
  for (int slot = 0; slot < 8; ++slot) to[slot] = SlotFlag(from[slot]) ? 1 : 0;
}

void ValuesToFlags(const int32_t (&from)[8], bool (&to)[8]) {
  for (int slot = 0; slot < 8; ++slot) to[slot] = from[slot] != 0;
}

MultiSlotValues SetupSlotValues(const bool (&downlink)[8], const bool (&uplink)[8], const double (&levels)[8],
                                const uint32_t (&uplinkValues)[8], uint32_t mainTimeslot, int32_t multislotMode) {
  MultiSlotValues v;
  FlagsToValues(downlink, v.downlinkEnabled);
  FlagsToValues(uplink, v.uplinkEnabled);
  for (int slot = 0; slot < 8; ++slot) {
    v.downlinkLevel[slot] = levels[slot];
    v.uplinkPcl[slot] = static_cast<int32_t>(uplinkValues[slot]);
  }
  v.mainTimeslot = static_cast<int32_t>(mainTimeslot);
  v.multislotMode = multislotMode;
  return v;
}

void StoreSetupSlotValues(const MultiSlotValues& values, bool (&downlink)[8], bool (&uplink)[8], double (&levels)[8],
                          uint32_t (&uplinkValues)[8], int32_t& multislotMode) {
  ValuesToFlags(values.downlinkEnabled, downlink);
  ValuesToFlags(values.uplinkEnabled, uplink);
  for (int slot = 0; slot < 8; ++slot) {
    levels[slot] = values.downlinkLevel[slot];
    uplinkValues[slot] = static_cast<uint32_t>(values.uplinkPcl[slot]);
  }
  multislotMode = values.multislotMode;
}

}  // namespace kav::gsmcall
