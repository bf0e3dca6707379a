// What the cdma2000 call items share: the band list, service options and radio configurations, the service-option and packet-data commands, the ESN's decimal form and the text rules.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kav/SubModuleLink.h"

namespace kav::cdma {

// ---------------------------------------------------------------- band list

constexpr int kBandCount = 12;

struct Band {
  const char* text;     // the list's text (string ids 3 to 14 of the items)
  const char* word;     // the tester's network standard word
  int bandClass;        // the number after "BC": what the path-loss tables take
  int group;            // SecAddressIndex of the signalling group that serves the band
  uint32_t defaultChannel;
  uint32_t defaultSid;
};

// The band at `index`, or null for an index outside the list (a block edited elsewhere).
const Band* BandAt(int index);
// The band class number of the tester's network standard word (the answer to "CONF:NETW:STAN?");
// a word the list does not hold gives 0, as the US and Korean cellular words do.
int BandClassOfStandard(std::string_view word);
// Whether the signalling group `group` (a SecAddressIndex) serves band `index`; an index outside the list
// belongs to no group.
bool GroupServesBand(int group, int index);
// The cdma2000 signalling group `address` is, by the table of the link (-1 for none; -1 is never a group).
int SignallingGroupOf(const SubModuleLink& link, int address);

// Step 0 of a cdma2000 call set-up: the signalling group of the band, or the running connection when its
// group serves the band.
enum class GroupChoice {
  New,         // the band's group is now CurrentSecAddress
  Reuse,       // the running connection serves the band
  WrongState,  // CurrentSecAddress is no cdma2000 signalling group (-1 never is)
  Mismatch,    // the running group does not serve the band, or the band index is outside the list
  Missing,     // the tester lacks the band's group
};
GroupChoice ChooseSignallingGroup(SubModuleLink& link, int bandIndex);

// The RF connector (unless a reused connection keeps it) and the path loss of the connector, without the
// "%i;" prefix.
std::vector<std::string> RfPathCommands(int32_t connector, bool keepConnector, double attenuationIn,
                                        double attenuationOut);
// Whether the tester's RF input ("INP:STAT?") agrees with the stored connector of a kept connection: "RF1" with 0,
// any other answer with 1. A connector off that pair agrees with neither, so the connection is set up anew.
bool KeptInputAgrees(int32_t connector, const std::string& answer);

// The OCNS level the tester reads back into the block: a number is the level, marked measured; "NAN", a text or no
// answer is no level, kept as no number and not marked, so the report shows none.
void KeepOcnsLevel(const std::string& answer, double& level, uint8_t& measured);

// ---------------------------------------------------------------- service options

enum class RcTable { Type1, Type2, Type3, Type4 };

struct ServiceOption {
  int number;              // the option the tester reports (1, 2, 3, 9, 17, 32, 33, 55, 0x8000, 6)
  int listPosition;        // where the configuration dialog lists it
  const char* serviceClass;  // LOOP, SPE, TDAT, PDAT, WMT
  const char* code;          // the tester's option code, null for messaging
  RcTable rc;
};
constexpr int kServiceOptionCount = 10;
constexpr int kMessaging = 9;
// The option stored as `index` ("Call Mode Index"), or null outside 0..9.
const ServiceOption* ServiceOptionAt(int index);
// Speech: the stored values 2 to 5.
bool IsSpeech(int index);
// The stored value of the option the tester reports, -1 for a number the items do not know.
int ServiceOptionIndexOfNumber(int number);
// The stored value shown at list position `position`, and back (-1 outside the list).
int ServiceOptionAtPosition(int position);
int PositionOfServiceOption(int index);

struct RcPair {
  int forward;
  int reverse;
};
// Entries of each radio configuration table.
int RcCount(RcTable table);
// The pair at `index` of `table`; false for an index outside it.
bool RcAt(RcTable table, int index, RcPair* pair);
// The list texts of a table ("F 1 / R 1" …).
std::vector<std::string> RcTexts(RcTable table);

// ---------------------------------------------------------------- commands

// The traffic settings of the test data service option on one supplemental channel.
struct SchTestData {
  int32_t ForwardPatternGeneration;
  int32_t ReversePatternGeneration;
  int32_t ForwardFrameType;
  int32_t ReverseFrameType;
  int32_t ForwardCircularBufferFrames;
  int32_t ReverseCircularBufferFrames;
  int32_t ForwardPattern;
  int32_t ReversePattern;
  int32_t ForwardTxOffPeriod;
  int32_t ForwardTxOnPeriod;
  int32_t ReverseTxOffPeriod;
  int32_t ReverseTxOnPeriod;
  int32_t ForwardMuxPdus;
  int32_t ReverseMuxPdus;
};
static_assert(sizeof(SchTestData) == 56);

struct SchTestChannel {
  uint8_t ForwardEnable;  // flag
  uint8_t ReverseEnable;  // flag, stored only
  uint8_t reserved[2];
  SchTestData Data;
};
static_assert(sizeof(SchTestChannel) == 60);
static_assert(offsetof(SchTestChannel, Data) == 4);

// The fundamental channel's traffic settings of the test data service option.
struct FchTestData {
  int32_t ForwardPatternGeneration;
  int32_t ReversePatternGeneration;
  int32_t ForwardCircularBufferFrames;
  int32_t ReverseCircularBufferFrames;
  int32_t ForwardPattern;
  int32_t ReversePattern;
  int32_t ForwardTxOffPeriod;
  int32_t ForwardTxOnPeriod;
  int32_t ReverseTxOffPeriod;
  int32_t ReverseTxOnPeriod;
};
static_assert(sizeof(FchTestData) == 40);

// One supplemental channel of the packet data service option.
struct SchPacketChannel {
  uint8_t ForwardEnable;  // flag
  uint8_t ReverseEnable;  // flag, stored only
  uint8_t reserved[2];
  int32_t ForwardFrameType;
  int32_t ReverseFrameType;
  int32_t ForwardMuxPdus;
  int32_t ReverseMuxPdus;
};
static_assert(sizeof(SchPacketChannel) == 20);

struct ServiceSettings {
  int32_t serviceOption;  // "Call Mode Index"
  int32_t frameRate;
  int32_t rcIndex[4];     // "Radio Config Type1" to "Radio Config Type4"
  const FchTestData* fch;
  const SchTestChannel* sch[2];
  const SchPacketChannel* packet[2];
  const uint8_t* baseStationIp;  // four bytes, first byte first
  const uint8_t* mobileIp;
};

// The service class, option, radio configuration and traffic commands in the order the tester takes them,
// without the "%i;" prefix. An option outside the list sends nothing; an index outside its table no radio
// configuration.
std::vector<std::string> ServiceOptionCommands(const ServiceSettings& s);

// ---------------------------------------------------------------- handoffs

// The AMPS network a handoff goes to.
struct AmpsTarget {
  uint32_t controlChannel;
  uint32_t controlMac;
  double controlLevel;  // dBm
  uint32_t voiceChannel;
  uint32_t voiceMac;
  double voiceLevel;  // dBm
  uint32_t scc;
  uint32_t sid1;
};
// The AMPS group's access and voice channels, their levels and attenuation codes, the SAT colour code and
// the system identification, without the "%i;" prefix.
std::vector<std::string> AmpsTargetCommands(const AmpsTarget& t);
// The word of the handoff target command ("CONF:HAND:TARG 'CDMA2KPCSMS'") of a cdma2000 signalling group
// (a SecAddressIndex), null for any other group.
const char* HandoffTargetWord(int group);

// ---------------------------------------------------------------- texts

// The phone's hexadecimal ESN in its decimal form: the manufacturer code in three digits, the serial number in eight.
// Only '0'-'9' and 'A'-'F' are digits; a text of fewer than two characters or of 64 or more gives an empty text.
std::string Hex2Dec(std::string_view text);
// What a pattern edit keeps of a text: up to the first character that is no hexadecimal digit.
std::string HexPatternPrefix(std::string_view text);
// Whether a text may go between quotes into a command: decimal digits only (a quote, ';' or line break would
// end the command early or start another).
bool IsDigitText(std::string_view text);

}  // namespace kav::cdma
