// The cdma2000 call items' shared tables and commands.
#include "CdmaCall.h"

#include <cstdio>
#include <iterator>
#include <optional>

#include "kav/Format.h"
#include "kav/ItemSteps.h"

namespace kav::cdma {

namespace {

// A band's position in this table is the index that BandAt and the other band functions take, so
// moving a row changes what a stored index means. Band class 0 fills the first two rows, so from
// index 1 on the index is one more than the class: index 2 is BC1 and index 11 is BC10.
constexpr Band kBands[kBandCount] = {
    {"BC0 (US Cellular)", "USC", 0, SecAddrCDMA2KCellSig, 283, 1},
    {"BC0 (Korean Cellular)", "KCEL", 0, SecAddrCDMA2KCellSig, 283, 1},
    {"BC1 (North American PCS)", "NAPC", 1, SecAddrCDMA2KPCSSig, 150, 1},
    {"BC2 (TACS Band)", "TACS", 2, SecAddrCDMA2KCellSig, 79, 1},
    {"BC3 (JTACS Band)", "JTAC", 3, SecAddrCDMA2KCellSig, 76, 1},
    {"BC4 (Korean PCS)", "KPCS", 4, SecAddrCDMA2KPCSSig, 45, 1},
    {"BC5 (NMT450)", "N45T", 5, SecAddrCDMA2K450Sig, 243, 98},
    {"BC6 (IMT-2000)", "IM2K", 6, SecAddrCDMA2KIMT2KSig, 12, 1},
    {"BC7 (North American 700 MHz)", "NA7C", 7, SecAddrCDMA2KCellSig, 14, 1},
    // Band class 8 is a PCS band: the group that reuses a connection is the one step 0 moves to.
    {"BC8 (1800 MHz Band)", "B18M", 8, SecAddrCDMA2KPCSSig, 16, 1},
    {"BC9 (North American 900 MHz)", "NA9C", 9, SecAddrCDMA2KCellSig, 18, 1},
    {"BC10 (Secondary 800 MHz)", "NA8S", 10, SecAddrCDMA2KCellSig, 50, 1},
};

// SignallingGroupOf searches only these groups. A band row with a group not listed here could
// start a connection, but the next set-up would then find that connection to be in the wrong
// state.
constexpr int kSignallingGroups[] = {SecAddrCDMA2K450Sig, SecAddrCDMA2KCellSig, SecAddrCDMA2KPCSSig,
                                     SecAddrCDMA2KIMT2KSig};

// The position here is the stored option value, while the second column is the place in the
// dialog's list. The two orders differ: option 55 is stored as 6 but listed at position 2.
// IsSpeech also relies on the four SPE rows staying at 2 to 5.
constexpr ServiceOption kOptions[kServiceOptionCount] = {
    {2, 0, "LOOP", "S02D", RcTable::Type1},      {9, 1, "LOOP", "S09D", RcTable::Type2},
    {1, 3, "SPE", "S01D", RcTable::Type1},       {3, 4, "SPE", "S03D", RcTable::Type1},
    {17, 5, "SPE", "S17D", RcTable::Type2},      {0x8000, 6, "SPE", "SX8T", RcTable::Type2},
    {55, 2, "LOOP", "S55D", RcTable::Type1},     {32, 7, "TDAT", "S32D", RcTable::Type3},
    {33, 8, "PDAT", "S33D", RcTable::Type3},     {6, 9, "WMT", nullptr, RcTable::Type4},
};

// Each pair is forward, then reverse. The stored radio configuration index is a position in the
// table, so new pairs belong at the end.
constexpr RcPair kType1[] = {{1, 1}, {1, 3}, {3, 1}, {3, 3}, {4, 1}, {4, 3}};
constexpr RcPair kType2[] = {{2, 2}, {2, 4}, {5, 2}, {5, 4}};
// Five forward times four reverse configurations; RcAt computes these pairs instead of reading
// them from a table.
constexpr int kType3Count = 20;

// Indexed directly by the stored frame rate, so the caller has to check for 0 to 3 first.
const char* const kFrameRates[] = {"FULL", "HALF", "QUAR", "EIGH"};

// Any other count sends no command, which leaves the tester's present setting alone.
bool IsMuxCount(int32_t count) { return count == 1 || count == 2 || count == 4 || count == 8; }

void Add(std::vector<std::string>& out, const std::string& command) { out.push_back(command); }

// Pattern generation 0 random, 1 fixed with the pattern byte; any other value sends nothing.
void PatternCommands(std::vector<std::string>& out, const std::string& base, int32_t generation, int32_t pattern) {
  if (generation == 0) Add(out, base + ":PGEN RAND");
  if (generation == 1) {
    Add(out, base + ":PGEN FIX");
    // At least two uppercase digits: 10 goes out as 0A. A value above 255 is not cut and takes
    // more digits.
    Add(out, base + Format(":PATT %02X", static_cast<unsigned>(pattern)));
  }
}

// The stored 0 and 1 go out as frame types 1 and 2; any other value sends nothing.
void FrameTypeCommand(std::vector<std::string>& out, const std::string& base, int32_t frameType) {
  if (frameType == 0 || frameType == 1) Add(out, base + Format(":FRTY %i", frameType + 1));
}

// The tester has only the reverse form of the mux-PDU command: the forward count goes out with it first, so
// the reverse count is the one left in effect.
void MuxCommands(std::vector<std::string>& out, const std::string& channel, int32_t forward, int32_t reverse) {
  // Forward 4 and reverse 2 send 4, then 2, and 2 stays. If the reverse count is not a valid one,
  // nothing follows the forward count, and that one remains in effect.
  if (IsMuxCount(forward)) Add(out, channel + Format(":REV:MPPL %i", forward));
  if (IsMuxCount(reverse)) Add(out, channel + Format(":REV:MPPL %i", reverse));
}

// The forward flag decides for the whole channel: when it is 0, a single OFF command goes out and
// the reverse settings are left out as well. `channel` is the command path up to and including the
// channel's name, without a trailing colon.
void TestDataChannel(std::vector<std::string>& out, const std::string& channel, const SchTestChannel& sch) {
  if (sch.ForwardEnable == 0) {
    Add(out, channel + ":FORW:ENAB OFF");
    return;
  }
  Add(out, channel + ":FORW:ENAB ON");
  const SchTestData& d = sch.Data;
  PatternCommands(out, channel + ":FORW", d.ForwardPatternGeneration, d.ForwardPattern);
  PatternCommands(out, channel + ":REV", d.ReversePatternGeneration, d.ReversePattern);
  Add(out, channel + Format(":FORW:CBFR %i", d.ForwardCircularBufferFrames));
  Add(out, channel + Format(":REV:CBFR %i", d.ReverseCircularBufferFrames));
  Add(out, channel + Format(":FORW:TXON %i", d.ForwardTxOnPeriod));
  Add(out, channel + Format(":REV:TXON %i", d.ReverseTxOnPeriod));
  Add(out, channel + Format(":FORW:TXOF %i", d.ForwardTxOffPeriod));
  Add(out, channel + Format(":REV:TXOF %i", d.ReverseTxOffPeriod));
  FrameTypeCommand(out, channel + ":FORW", d.ForwardFrameType);
  FrameTypeCommand(out, channel + ":REV", d.ReverseFrameType);
  MuxCommands(out, channel, d.ForwardMuxPdus, d.ReverseMuxPdus);
}

// Gated by the forward flag in the same way as the test data channel, but this option has no
// pattern, buffer or on/off period to send.
void PacketDataChannel(std::vector<std::string>& out, const std::string& channel, const SchPacketChannel& sch) {
  if (sch.ForwardEnable == 0) {
    Add(out, channel + ":FORW:ENAB OFF");
    return;
  }
  Add(out, channel + ":FORW:ENAB ON");
  FrameTypeCommand(out, channel + ":FORW", sch.ForwardFrameType);
  FrameTypeCommand(out, channel + ":REV", sch.ReverseFrameType);
  MuxCommands(out, channel, sch.ForwardMuxPdus, sch.ReverseMuxPdus);
}

// The tester takes the four bytes as separate decimal arguments, so commas stand between them. A
// null pointer becomes four zeros, which keeps the command complete.
std::string Address(const uint8_t* ip) {
  if (ip == nullptr) return "0,0,0,0";
  return Format("%i,%i,%i,%i", ip[0], ip[1], ip[2], ip[3]);
}

}  // namespace

const Band* BandAt(int index) { return index >= 0 && index < kBandCount ? &kBands[index] : nullptr; }

int BandClassOfStandard(std::string_view word) {
  for (const Band& band : kBands)
    if (word == band.word) return band.bandClass;
  return 0;
}

bool GroupServesBand(int group, int index) {
  const Band* band = BandAt(index);
  return band != nullptr && band->group == group;
}

int SignallingGroupOf(const SubModuleLink& link, int address) {
  // The address table marks a group the tester lacks with -1. Without this test, an address of -1
  // would match the first such group.
  if (address == -1) return -1;
  for (int group : kSignallingGroups)
    if (link.SecAddressTable[group] == address) return group;
  return -1;
}

// CurrentSecAddress is written only when the result is New or Reuse; after the other results the
// link is as it was before the call.
GroupChoice ChooseSignallingGroup(SubModuleLink& link, int bandIndex) {
  const Band* band = BandAt(bandIndex);
  if (band == nullptr) return GroupChoice::Mismatch;
  GroupChoice choice = GroupChoice::New;
  // An address of 0 means no connection is running, so the band's group can be taken freely.
  if (link.CurrentSecAddress != 0) {
    const int group = SignallingGroupOf(link, link.CurrentSecAddress);
    if (group < 0) return GroupChoice::WrongState;
    if (group != band->group) return GroupChoice::Mismatch;
    choice = GroupChoice::Reuse;
  }
  // For a reused connection this is the address already in use, since the group was found through
  // the same table entry. Missing can therefore only come up for a new connection.
  const int32_t address = link.SecAddressTable[band->group];
  if (address == -1) return GroupChoice::Missing;
  link.CurrentSecAddress = address;
  return choice;
}

std::vector<std::string> RfPathCommands(int32_t connector, bool keepConnector, double attenuationIn,
                                        double attenuationOut) {
  // Only 0 selects RF1; every other value is treated as RF2.
  const bool rf1 = connector == 0;
  std::vector<std::string> out;
  if (!keepConnector) {
    out.push_back(rf1 ? "INP:STAT RF1" : "INP:STAT RF2");
    out.push_back(rf1 ? "OUTP:STAT RF1" : "OUTP:STAT RF2");
  }
  // The losses are sent even when the connector is kept, because the attenuations may differ from
  // those of the earlier item. They carry one decimal: 7.46 goes out as 7.5.
  out.push_back(Format(rf1 ? "SENS:CORR:LOSS:INP1 %3.1f" : "SENS:CORR:LOSS:INP2 %3.1f", attenuationIn));
  out.push_back(Format(rf1 ? "SENS:CORR:LOSS:OUTP1 %3.1f" : "SENS:CORR:LOSS:OUTP2 %3.1f", attenuationOut));
  return out;
}

bool KeptInputAgrees(int32_t connector, const std::string& answer) {
  return answer == "RF1" ? connector == 0 : connector == 1;
}

void KeepOcnsLevel(const std::string& answer, double& level, uint8_t& measured) {
  const std::optional<double> reading = ReadNumber(answer);
  level = KeptReading(reading);
  measured = reading ? 1 : 0;
}

const ServiceOption* ServiceOptionAt(int index) {
  return index >= 0 && index < kServiceOptionCount ? &kOptions[index] : nullptr;
}

// These are positions in kOptions, not service option numbers.
bool IsSpeech(int index) { return index >= 2 && index <= 5; }

int ServiceOptionIndexOfNumber(int number) {
  for (int i = 0; i < kServiceOptionCount; ++i)
    if (kOptions[i].number == number) return i;
  return -1;
}

// Undoes PositionOfServiceOption: position 2 gives stored value 6, and stored value 6 gives
// position 2. This holds as long as no two rows of kOptions share a list position.
int ServiceOptionAtPosition(int position) {
  for (int i = 0; i < kServiceOptionCount; ++i)
    if (kOptions[i].listPosition == position) return i;
  return -1;
}

int PositionOfServiceOption(int index) {
  const ServiceOption* option = ServiceOptionAt(index);
  return option != nullptr ? option->listPosition : -1;
}

// RcAt takes its bounds from here, and RcTexts stops where RcAt does, so a count must match its
// table exactly.
int RcCount(RcTable table) {
  switch (table) {
    case RcTable::Type1: return static_cast<int>(std::size(kType1));
    case RcTable::Type2: return static_cast<int>(std::size(kType2));
    case RcTable::Type3: return kType3Count;
    case RcTable::Type4: return 1;
  }
  return 0;
}

// On false `pair` is left untouched, so the caller must test the result before using it.
bool RcAt(RcTable table, int index, RcPair* pair) {
  if (index < 0 || index >= RcCount(table)) return false;
  switch (table) {
    case RcTable::Type1: *pair = kType1[index]; break;
    case RcTable::Type2: *pair = kType2[index]; break;
    // The reverse configuration runs fastest: index 7 gives forward 2 and reverse 4, and the last
    // index, 19, gives forward 5 and reverse 4.
    case RcTable::Type3: *pair = {index / 4 + 1, index % 4 + 1}; break;
    case RcTable::Type4: *pair = {1, 1}; break;
  }
  return true;
}

// A text's place in the list equals the index RcAt takes, so a list selection can be stored as it
// is.
std::vector<std::string> RcTexts(RcTable table) {
  std::vector<std::string> texts;
  RcPair pair{};
  for (int i = 0; RcAt(table, i, &pair); ++i) texts.push_back(Format("F %i / R %i", pair.forward, pair.reverse));
  return texts;
}

// Builds the list from the general to the particular: class, option, radio configuration, then the
// traffic settings of that class. Later commands carry the class and option code in their path.
std::vector<std::string> ServiceOptionCommands(const ServiceSettings& s) {
  std::vector<std::string> out;
  const ServiceOption* option = ServiceOptionAt(s.serviceOption);
  if (option == nullptr) return out;
  const std::string serviceClass = option->serviceClass;
  // The tester takes the loopback class with two blanks, as it always got it.
  Add(out, serviceClass == "LOOP" ? "CONF:SCON:SCL1:SERV  LOOP" : "CONF:SCON:SCL1:SERV " + serviceClass);
  if (option->code == nullptr) return out;  // messaging: the class alone
  const std::string base = "CONF:SCON:SCL1:" + serviceClass;
  const std::string code = option->code;
  Add(out, base + ":SOPT " + code);
  const bool data = serviceClass == "TDAT" || serviceClass == "PDAT";
  RcPair pair{};
  // The table's enum value also picks the slot in rcIndex, so the order of RcTable must match the
  // four stored settings. Options that share a table share one stored choice, as options 2 and 55
  // do.
  if (RcAt(option->rc, s.rcIndex[static_cast<int>(option->rc)], &pair))
    Add(out, base + ":" + code + (data ? ":FSC" : ":FCH") + Format(":RC %i,%i", pair.forward, pair.reverse));
  // The range test also protects the read from kFrameRates; a rate outside it sends no rate
  // command.
  if (serviceClass == "LOOP" && s.frameRate >= 0 && s.frameRate <= 3)
    Add(out, base + ":" + code + ":FCH:FRAT " + kFrameRates[s.frameRate]);
  // The supplemental channels depend on `fch` too: when it is null, neither of them is sent.
  if (serviceClass == "TDAT" && s.fch != nullptr) {
    const std::string fch = base + ":S32D:FCH";
    const FchTestData& f = *s.fch;
    PatternCommands(out, fch + ":FORW", f.ForwardPatternGeneration, f.ForwardPattern);
    PatternCommands(out, fch + ":REV", f.ReversePatternGeneration, f.ReversePattern);
    Add(out, fch + Format(":FORW:CBFR %i", f.ForwardCircularBufferFrames));
    Add(out, fch + Format(":REV:CBFR %i", f.ReverseCircularBufferFrames));
    Add(out, fch + Format(":FORW:TXON %i", f.ForwardTxOnPeriod));
    Add(out, fch + Format(":REV:TXON %i", f.ReverseTxOnPeriod));
    Add(out, fch + Format(":FORW:TXOF %i", f.ForwardTxOffPeriod));
    Add(out, fch + Format(":REV:TXOF %i", f.ReverseTxOffPeriod));
    if (s.sch[0] != nullptr) TestDataChannel(out, base + ":S32D:SCH:ZERO", *s.sch[0]);
    if (s.sch[1] != nullptr) TestDataChannel(out, base + ":S32D:SCH:ONE", *s.sch[1]);
  }
  // A null channel is skipped, but both IP address commands always go out for packet data.
  if (serviceClass == "PDAT") {
    if (s.packet[0] != nullptr) PacketDataChannel(out, base + ":S33D:SCH:ZERO", *s.packet[0]);
    if (s.packet[1] != nullptr) PacketDataChannel(out, base + ":S33D:SCH:ONE", *s.packet[1]);
    Add(out, base + ":S33D:FORW:IPAD " + Address(s.baseStationIp));
    Add(out, base + ":S33D:REV:IPAD " + Address(s.mobileIp));
  }
  return out;
}

std::string Hex2Dec(std::string_view text) {
  // The lower bound lets the first two characters be split off below.
  if (text.size() < 2 || text.size() >= 64) return {};
  // Read from the last character to the first; a character that is no digit takes no position.
  auto read = [](std::string_view part) {
    uint32_t value = 0;
    uint32_t weight = 1;
    for (size_t i = part.size(); i-- > 0;) {
      const char c = part[i];
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      // Skipping without raising the weight makes separators harmless: "A-1" reads as A1, which is
      // 161. Lowercase letters are skipped in the same way.
      if (digit < 0) continue;
      value += static_cast<uint32_t>(digit) * weight;  // 32 bits: only the last eight digits count
      // After eight digits the weight wraps to 0, so digits further left add nothing.
      weight *= 16;
    }
    return value;
  };
  // For "82A1B2C3" the manufacturer is hexadecimal 82, or 130, and the serial is A1B2C3, or
  // 10597059, giving "13010597059".
  const uint32_t manufacturer = read(text.substr(0, 2));
  const uint32_t serial = read(text.substr(2));
  return Format("%03lu%08lu", static_cast<unsigned long>(manufacturer), static_cast<unsigned long>(serial));
}

std::string HexPatternPrefix(std::string_view text) {
  // When every character is a hexadecimal digit the search gives npos, and substr then returns the
  // whole text. "12G4" keeps "12".
  const size_t end = text.find_first_not_of("abcdef1234567890ABCDEF");
  return std::string(text.substr(0, end));
}

// An empty text contains no other character and so counts as digit text.
bool IsDigitText(std::string_view text) { return text.find_first_not_of("0123456789") == std::string_view::npos; }

// All eight commands go out each time, with no range check here. The casts give %i the int it
// expects, and the levels are rounded to one decimal.
std::vector<std::string> AmpsTargetCommands(const AmpsTarget& t) {
  return {Format("CONF:BSS:ACC:CHAN %i", static_cast<int>(t.controlChannel)),
          Format("CONF:BSS:ACC:LEV %3.1f", t.controlLevel),
          Format("CONF:NETW:CMAC %i", static_cast<int>(t.controlMac)),
          Format("CONF:BSS:OCH:AVC:CHAN %i", static_cast<int>(t.voiceChannel)),
          Format("CONF:BSS:OCH:AVC:LEV %3.1f", t.voiceLevel),
          Format("CONF:NETW:OCH:VMAC %i", static_cast<int>(t.voiceMac)),
          Format("CONF:BSS:OCH:SAT:SCC %i", static_cast<int>(t.scc)),
          Format("CONF:NETW:IDEN:SID1 %i", static_cast<int>(t.sid1))};
}

// Covers the same four groups as kSignallingGroups. The word comes without the quotes the command
// needs, and the caller must test for null before formatting it.
const char* HandoffTargetWord(int group) {
  switch (group) {
    case SecAddrCDMA2KCellSig: return "CDMA2KCellMS";
    case SecAddrCDMA2KPCSSig: return "CDMA2KPCSMS";
    case SecAddrCDMA2K450Sig: return "CDMA2K450MS";
    case SecAddrCDMA2KIMT2KSig: return "CDMA2KIMT2KMS";
    default: return nullptr;
  }
}

}  // namespace kav::cdma
