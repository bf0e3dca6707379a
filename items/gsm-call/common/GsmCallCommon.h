// What the GSM/GPRS call items share: slot lists, bands, phone identity texts, coding-scheme words, and the Multi Slot dialog with its level bars.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kav/DialogModel.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::gsmcall {

// ---------------------------------------------------------------- slot lists

// Slot flags are bytes in some blocks and 32-bit words in others; any byte or word other than 0
// counts as set.
inline bool SlotOn(uint8_t flag) { return flag != 0; }
inline bool SlotOn(int32_t flag) { return flag != 0; }

// The eight words "ON"/"OFF", slot 0 first, joined by "," (no comma after the last), every
// slot as its flag says ("%i;CONF:BSS:MSL:SCON:IND %s,..." and the report's enable lists).
std::string OnOffList(const uint8_t (&enabled)[8]);
std::string OnOffList(const int32_t (&enabled)[8]);
// The same with the control-channel rule of the call change items: slots 0, 1 and 7 are
// "ON" only when their flag and `bcchMode` (the tester's control-channel mode is not
// "BATC") are both set; slots 2 to 6 follow their flags.
std::string BcchModeSlotList(const uint8_t (&enabled)[8], bool bcchMode);
std::string BcchModeSlotList(const int32_t (&enabled)[8], bool bcchMode);

// ---------------------------------------------------------------- answers

// Whether part k of a read-back holds the value that was set. A "NAN", a text or a missing part never does:
// read as 0 it would match a setting of 0 and skip a command the tester never confirmed.
bool ReadsBack(const StringList& parts, size_t k, double set);
// The same for an integer setting, read as the integer the part starts with.
bool ReadsBackInt(const StringList& parts, size_t k, int64_t set);
// The value of part `valuePart` judged and counted: the tester's "NAN" in part `nanPart` (the part the rule
// tests) makes it invalid unjudged; a value part the tester did not give (a text, no finite number) is judged as
// the rule reads it (a text as 0) where that fails, and is invalid where it would pass.
Verdict JudgeAnswerPart(SubModuleLink& link, size_t nanPart, size_t valuePart, LimitTest test, double lower,
                        double upper, uint8_t& passed, uint8_t& executed);

// ---------------------------------------------------------------- bands

// The address of the GSM signalling function group of a "Network" value (0 GSM 400 …
// 4 GSM 1900): the context's table entry, -1 when the group is not installed or the value
// lies outside 0–4.
int GsmSignallingAddress(const SubModuleLink& link, int32_t network);
// The band's number for report texts (400, 850, 900, 1800, 1900), 0 outside 0–4.
int GsmBandNumber(int32_t network);
// The channels the configuration dialogs propose when the operator picks a band
// (GSM 450, 850, 900, 1800, 1900); {-1, -1} outside 0–4.
struct ProposedChannels {
  int32_t bcch;
  int32_t tch;
};
ProposedChannels ChannelsForBand(int32_t network);

// Whether the tester has the GPRS option ("J71" or "J72" among its options).
bool HasGprsOption(const SubModuleLink& link);

// Step 0 of the call setup items: the item starts from no function group or from a GSM
// signalling group (else it stops with string `wrongGroupId`) and moves to the group of its band,
// which the tester must have (else it stops with string `noOptionId`); a band outside the five
// leaves the group as it is. Returns whether the item goes on.
bool EnterBandGroup(SubModuleLink& link, ModuleHandle module, int32_t network, int wrongGroupId, int noOptionId);

// ---------------------------------------------------------------- RF ports and path loss

// The path-loss correction of RF1 (connector 0) or RF2 (connector 1) on the current function
// group ("%i;SENS:CORR:LOSS:INP%i %3.1f", "%i;SENS:CORR:LOSS:OUTP%i %3.1f"); nothing for
// another connector.
void QueueLossCorrection(SubModuleLink& link, int32_t connector, double attenuationIn, double attenuationOut);
// The same after switching input and output to the connector's port ("%i;INP:STAT RF%i",
// "%i;OUTP:STAT RF%i").
void QueuePortAndLoss(SubModuleLink& link, int32_t connector, double attenuationIn, double attenuationOut);

// ---------------------------------------------------------------- phone identity

// The IMEI check digit (the Luhn digit of 3GPP TS 23.003) over the first fourteen characters
// of "%06i%02i%06i" with TAC, FAC and SNR; a character that is no digit counts as 0.
int ImeiCheckDigit(uint32_t tac, uint32_t fac, uint32_t snr);
// `MsSerialNumber`: "%06i%02i-%06i", followed by "-%1i" with the check digit when
// `withCheckDigit` and by "-%02i" with the software version when `withSvn`.
std::string SerialNumberText(uint32_t tac, uint32_t fac, uint32_t snr, uint32_t svn, bool withCheckDigit,
                             bool withSvn);
// `MsSubscriberId`: "%03i-%02i-%s" with MCC, MNC and MSIN.
std::string SubscriberIdText(uint32_t mcc, uint32_t mnc, std::string_view msin);
// The phone-database key of the lookup by TAC: "%06i%02i" with TAC and FAC read as a decimal long.
long TacLookupCode(uint32_t tac, uint32_t fac);

// ---------------------------------------------------------------- coding schemes

// "Coding Scheme" 0 to 12: "CS1" … "CS4", "MCS1" … "MCS9"; any other value: empty.
std::string_view CodingSchemeWord(int32_t codingScheme);

// ---------------------------------------------------------------- the level bars

// Colours of the slot bars (0x00BBGGRR) and dlg::kNoBar for none.
constexpr uint32_t kSlotOffColor = 0x0000C000u;    // green (0, 192, 0): slot switched off
constexpr uint32_t kSlotOnColor = 0x00006000u;     // dark green (0, 96, 0): slot switched on
constexpr uint32_t kMainSlotColor = 0x0020FF20u;   // light green (32, 255, 32): the main timeslot
constexpr uint32_t kBcchSlotColor = 0x00800000u;   // dark blue (0, 0, 128): downlink slot 0 carrying the BCCH

// Bar positions (range 0–100). Downlink: 0 dB at the middle, the scale the largest level
// entered but never below ±10 dB. Uplink: the level in dBm from −24 to 39.
int32_t DownlinkBarPosition(const double (&levels)[8], int slot);
int32_t UplinkDbm(int32_t pcl);       // 39 − 2 × PCL (or gamma)
int32_t UplinkDbm(double gamma);      // 39.0 − 2.0 × gamma, truncated toward zero
int32_t UplinkBarPosition(int32_t dbm);

// ---------------------------------------------------------------- the Multi Slot dialog

// The four variants of the dialog: one source for four libraries.
enum class SlotDialogKind {
  GsmMultiSlot,    // GsmConnect, dialog 7007: uplink "PCL" (whole numbers), "Multi Slot Mode" list 7002, OK only
  GprsMultiSlot,   // GprsConnect, dialog 9001: uplink "Gamma" (whole numbers), list 7002, OK only
  GprsCallChange,  // GprsReconfig, dialog 9001: traffic channel, uplink "Gamma" (numbers), band list 9000,
                   // coding-scheme list 9001, description 9019, OK and Cancel
  GsmCallChange,   // GsmSlotReconfig, dialog 9001: traffic channel, uplink "PCL" (numbers), OK and Cancel
};

// The values the dialog edits (the dialog class's members). The caller copies its block in
// before and out after an OK, as its configuration says; nothing here is stored.
struct MultiSlotValues {
  int32_t downlinkEnabled[8] = {};  // check boxes 10004–10011 (0 or 1)
  int32_t uplinkEnabled[8] = {};    // check boxes 10012–10019
  double downlinkLevel[8] = {};     // edits 9024, 9025, 9026, 9036–9040: dB relative to the reference level
  int32_t uplinkPcl[8] = {};        // GsmMultiSlot, GprsMultiSlot: edits 9027–9029, 9041–9045 (PCL or gamma)
  double uplinkGamma[8] = {};       // GprsCallChange, GsmCallChange: the same edits as numbers with decimals
  int32_t mainTimeslot = 0;         // edit 7012
  int32_t trafficChannel = 0;       // edit 7013 (call change kinds)
  double referenceLevel = 0.0;      // edit 10037, shown only
  int32_t multislotMode = -1;       // list 7002: 0 "BCCH AND TCH", 1 "BCCH OR TCH", -1 none (GsmMultiSlot, GprsMultiSlot)
  int32_t networkIndex = -1;        // list 9000 (GprsCallChange), -1 none
  int32_t codingSchemeIndex = -1;   // list 9001 (GprsCallChange), -1 none
  char description[256] = {};       // edit 9019 (GprsCallChange); the caller cuts it to its field
};

// Control ids of the dialog (the same in all four variants where the control exists).
namespace slotid {
constexpr int kDownlinkCheck = 10004;  // + slot
constexpr int kUplinkCheck = 10012;    // + slot
constexpr int kDownlinkBar = 10020;    // + slot
constexpr int kUplinkBar = 10028;      // + slot
constexpr int kDownlinkLevel[8] = {9024, 9025, 9026, 9036, 9037, 9038, 9039, 9040};
constexpr int kUplinkValue[8] = {9027, 9028, 9029, 9041, 9042, 9043, 9044, 9045};
constexpr int kMainTimeslot = 7012;
constexpr int kTrafficChannel = 7013;
constexpr int kReferenceLevel = 10037;
constexpr int kMultislotMode = 7002;
constexpr int kNetwork = 9000;
constexpr int kCodingScheme = 9001;
constexpr int kDescription = 9019;
constexpr int kPicture = 7005;
}  // namespace slotid

// The bar of one slot as the dialog shows it for these values: position and colour
// (the forced main timeslot, the "BCCH AND TCH" rule of the kinds with a mode list).
dlg::LevelBarState SlotBar(const MultiSlotValues& values, SlotDialogKind kind, int slot, bool downlink);

// The dialog as a model over a MultiSlotValues block. Its texts are strings 31000–31099 of
// the calling library (items/gsm-call/common/SlotDialog.tsv, one of the library's tables:
// STRINGS ../common/SlotDialog.tsv strings.tsv); `bitmapId` is the library's picture.
dlg::DialogModel MultiSlotDialog(ModuleHandle module, SlotDialogKind kind, int bitmapId = 7001);
// Runs the dialog over `values` through the dialog host; `values` change only on OK.
// Returns the end code.
int RunMultiSlotDialog(ModuleHandle module, SlotDialogKind kind, MultiSlotValues& values, int bitmapId = 7001);

// Copying slot flags between a block and the dialog's values: any non-zero byte or word is 1.
template <class FlagType>
void FlagsToValues(const FlagType (&from)[8], int32_t (&to)[8]) {
  for (int slot = 0; slot < 8; ++slot) to[slot] = SlotOn(from[slot]) ? 1 : 0;
}
template <class FlagType>
void ValuesToFlags(const int32_t (&from)[8], FlagType (&to)[8]) {
  for (int slot = 0; slot < 8; ++slot) to[slot] = static_cast<FlagType>(from[slot] != 0);
}

// The call setup items (GsmMultiSlot, GprsMultiSlot) keep their slots alike: flags, levels,
// whole uplink values (PCL or gamma), the main timeslot and the mode. These copy them into the
// dialog's values and back (the main timeslot back is the caller's: GsmConnect takes it only in
// multislot mode).
template <class FlagType>
MultiSlotValues SetupSlotValues(const FlagType (&downlink)[8], const FlagType (&uplink)[8], const double (&levels)[8],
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
template <class FlagType>
void StoreSetupSlotValues(const MultiSlotValues& values, FlagType (&downlink)[8], FlagType (&uplink)[8],
                          double (&levels)[8], uint32_t (&uplinkValues)[8], int32_t& multislotMode) {
  ValuesToFlags(values.downlinkEnabled, downlink);
  ValuesToFlags(values.uplinkEnabled, uplink);
  for (int slot = 0; slot < 8; ++slot) {
    levels[slot] = values.downlinkLevel[slot];
    uplinkValues[slot] = static_cast<uint32_t>(values.uplinkPcl[slot]);
  }
  multislotMode = values.multislotMode;
}

}  // namespace kav::gsmcall
