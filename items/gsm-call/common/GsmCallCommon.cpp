// Slot lists, bands, identity texts and coding-scheme words of the GSM/GPRS call items.
#include "GsmCallCommon.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

namespace kav::gsmcall {

namespace {

// Turns the settings of a GSM/GPRS call into the words, numbers and tester commands the call items
// need, and compares the tester's answers with them. The band and coding-scheme lookups check
// their index first and return a fixed fallback outside their tables. The functions that take a
// SubModuleLink share its state: EnterBandGroup moves CurrentSecAddress to the band's function
// group, and the port and loss functions put that address in front of every command they append.
// EnterBandGroup therefore has to run before them, or the commands go to the group that was
// current earlier.
template <class FlagType>
std::string Words(const FlagType (&enabled)[8], bool edgeSlotsAllowed) {
  std::string list;
  for (int slot = 0; slot < 8; ++slot) {
    const bool edge = slot == 0 || slot == 1 || slot == 7;
    // With all eight flags set and edgeSlotsAllowed false the list is OFF,OFF,ON,ON,ON,ON,ON,OFF.
    const bool on = SlotOn(enabled[slot]) && (!edge || edgeSlotsAllowed);
    if (slot > 0) list += ',';
    list += on ? "ON" : "OFF";
  }
  return list;
}

}  // namespace

std::string OnOffList(const uint8_t (&enabled)[8]) { return Words(enabled, true); }
std::string OnOffList(const int32_t (&enabled)[8]) { return Words(enabled, true); }
std::string BcchModeSlotList(const uint8_t (&enabled)[8], bool bcchMode) { return Words(enabled, bcchMode); }
std::string BcchModeSlotList(const int32_t (&enabled)[8], bool bcchMode) { return Words(enabled, bcchMode); }

// The result -1 has two sources: a network value without a group, and a table entry that is itself
// -1.
int GsmSignallingAddress(const SubModuleLink& link, int32_t network) {
  const int entry = GsmSignallingGroup(network);
  return entry < 0 ? -1 : link.SecAddressTable[entry];
}

bool HasGprsOption(const SubModuleLink& link) {
  // strstr must not get a null pointer, so a missing option string counts as an empty one.
  const char* options = link.TesterOptions != nullptr ? link.TesterOptions : "";
  return std::strstr(options, "J71") != nullptr || std::strstr(options, "J72") != nullptr;
}

bool EnterBandGroup(SubModuleLink& link, ModuleHandle module, int32_t network, int wrongGroupId, int noOptionId) {
  // The starting group is checked before the band, so a foreign group stops the item even when the
  // network value is outside the five.
  if (!IsGsmSignallingAddress(link, link.CurrentSecAddress)) {
    StopItemWithMessage(link, module, wrongGroupId);
    return false;
  }
  const int group = GsmSignallingGroup(network);
  if (group < 0) return true;
  if (link.SecAddressTable[group] == -1) {
    StopItemWithMessage(link, module, noOptionId);
    return false;
  }
  // The group is switched only after both checks have passed.
  link.CurrentSecAddress = link.SecAddressTable[group];
  return true;
}

namespace {

bool OnPort(int32_t connector) { return connector == 0 || connector == 1; }

}  // namespace

void QueueLossCorrection(SubModuleLink& link, int32_t connector, double attenuationIn, double attenuationOut) {
  if (!OnPort(connector)) return;
  // Ports count from 1: connector 1 on address 3 with 0.5 dB in gives "3;SENS:CORR:LOSS:INP2 0.5".
  const int address = link.CurrentSecAddress, port = connector + 1;
  link.TesterCommands.push_back(Format("%i;SENS:CORR:LOSS:INP%i %3.1f", address, port, attenuationIn));
  link.TesterCommands.push_back(Format("%i;SENS:CORR:LOSS:OUTP%i %3.1f", address, port, attenuationOut));
}

void QueuePortAndLoss(SubModuleLink& link, int32_t connector, double attenuationIn, double attenuationOut) {
  // QueueLossCorrection repeats this test, but without it here a connector of 5 would still queue
  // a switch to RF6.
  if (!OnPort(connector)) return;
  const int address = link.CurrentSecAddress, port = connector + 1;
  link.TesterCommands.push_back(Format("%i;INP:STAT RF%i", address, port));
  link.TesterCommands.push_back(Format("%i;OUTP:STAT RF%i", address, port));
  QueueLossCorrection(link, connector, attenuationIn, attenuationOut);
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

// A position past the end and a minus sign also count as 0, so there is a check digit for every
// input.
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
    // A doubled digit above 9 adds its two digits: 7 gives 14, which adds 1 + 4 = 5.
    sum += doubled / 10 + doubled % 10;
  }
  // For 490154, 20 and 323751 the sum is 22 + 30 = 52, the remainder 2 and the check digit 8.
  // Remainder 0 is kept apart because 10 - 0 is no single digit.
  const int r = sum % 10;
  return r == 0 ? 0 : 10 - r;
}

std::string SerialNumberText(uint32_t tac, uint32_t fac, uint32_t snr, uint32_t svn, bool withCheckDigit,
                             bool withSvn) {
  // With SVN 1 and both options the same phone reads "49015420-323751-8-01".
  std::string text = Format("%06i%02i-%06i", AsInt(tac), AsInt(fac), AsInt(snr));
  if (withCheckDigit) text += Format("-%1i", ImeiCheckDigit(tac, fac, snr));
  if (withSvn) text += Format("-%02i", AsInt(svn));
  return text;
}

std::string SubscriberIdText(uint32_t mcc, uint32_t mnc, std::string_view msin) {
  // The MSIN is appended, not formatted with "%s", because a string_view need not end in a null
  // character.
  return Format("%03i-%02i-", AsInt(mcc), AsInt(mnc)) + std::string(msin);
}

bool ReadsBack(const StringList& parts, size_t k, double set) {
  const std::optional<double> reading = ReadPart(parts, k);
  // The comparison is exact, without a tolerance.
  return reading && *reading == set;
}

bool ReadsBackInt(const StringList& parts, size_t k, int64_t set) {
  return ReadPart(parts, k).has_value() && PartInt(parts, k) == set;
}

Verdict JudgeAnswerPart(SubModuleLink& link, size_t nanPart, size_t valuePart, LimitTest test, double lower,
                        double upper, uint8_t& passed, uint8_t& executed) {
  const StringList& parts = link.AnswerParts;
  // The NAN test may look at another part than the value, so it comes before the value part is
  // read.
  if (PartIsNan(parts, nanPart)) return JudgeReading(link, std::nullopt, test, lower, upper, passed, executed);
  return JudgeReading(link, ReadPart(parts, valuePart), PartNumber(parts, valuePart), test, lower, upper, passed,
                      executed);
}

long TacLookupCode(uint32_t tac, uint32_t fac) {
  // Base 10 is fixed because base 0 would take a TAC with a leading zero as octal.
  return std::strtol(Format("%06i%02i", AsInt(tac), AsInt(fac)).c_str(), nullptr, 10);
}

std::string_view CodingSchemeWord(int32_t codingScheme) {
  static constexpr std::string_view kWords[] = {"CS1",  "CS2",  "CS3",  "CS4",  "MCS1", "MCS2", "MCS3",
                                                "MCS4", "MCS5", "MCS6", "MCS7", "MCS8", "MCS9"};
  // The view points into the static table and stays valid; the empty one has a null data pointer.
  return codingScheme >= 0 && codingScheme < 13 ? kWords[codingScheme] : std::string_view();
}

}  // namespace kav::gsmcall
