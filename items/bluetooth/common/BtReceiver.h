// What the Bluetooth receiver items share: the rows their blocks lay out alike, the BER answer read and judged, the
// channel scan with its graph, and the dirty-transmitter and test-mode parts of their dialogs.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kav/DialogModel.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::bt {

// Bluetooth RF channels 0 to 78: the per-channel result arrays hold one element each.
constexpr int kChannels = 79;
constexpr uint32_t kLastChannel = kChannels - 1;
// The user table of the dirty transmitter holds sets 1 to 10 in elements 1 to 10 (element 0 unused).
constexpr int kDirtySets = 10;

// ---------------------------------------------------------------- stored rows

// The user table's defaults, sets 1 to 10.
inline constexpr double kDirtyOffsetSets[kDirtySets] = {75, 14, -2, 1, 39, 0, -42, 74, -19, -75};
inline constexpr double kDirtyIndexSets[kDirtySets] = {0.28, 0.30, 0.29, 0.32, 0.33, 0.34, 0.29, 0.31, 0.28, 0.35};
inline constexpr double kDirtySymbolSets[kDirtySets] = {-20, -20, 20, 20, 20, -20, -20, -20, -20, 20};

// The rates a receiver item's measurement block `M` stores first: BER, then PER, each as values, verdicts and states
// per channel (or channel pair).
template <class M>
constexpr std::array<Field, 6> RateRows() {
  return {
      KAV_FIELD(M, Ber, "BER", 0),
      KAV_FLAG(M, BerPassed, "BER Passed", 0),
      KAV_FIELD(M, BerExecuted, "BER Executed", 0),
      KAV_FIELD(M, Per, "PER", 0),
      KAV_FLAG(M, PerPassed, "PER Passed", 0),
      KAV_FIELD(M, PerExecuted, "PER Executed", 0),
  };
}

// The channel scan of the BER test and the BER search, and the dirty-transmitter values both store but never send,
// laid out alike in both parameter blocks (from "Start Channel" to "DT Offset").
template <class P>
constexpr std::array<Field, 8> ScanRows() {
  return {
      KAV_LONG(P, StartChannel, "Start Channel", 0),
      KAV_LONG(P, StopChannel, "Stop Channel", kLastChannel),
      KAV_LONG(P, ChannelCount, "Channel Count", 0),
      KAV_FLAG(P, ScanEnable, "Scan Enable", 0),
      KAV_FLAG(P, LoopbackDelay, "Loopback Delay Enable", 0),
      KAV_FIELD(P, DirtyTransmitter, "Dirty Transmitter", 0).Keep(),
      KAV_FIELD(P, DtIndex, "DT Index", 0).Keep(),
      KAV_FIELD(P, DtOffset, "DT Offset", 0).Keep(),
  };
}

// The dirty transmitter's single values and user table with the two pattern switches behind them, laid out alike in
// the parameter blocks of the BER test and the sensitivity item (from "DT Drift Single" to "Pattern Type"). The
// table's drift is `tableDrift` by default.
template <class P>
constexpr std::array<Field, 10> DirtyTransmitterRows(int32_t tableDrift) {
  return {
      KAV_FIELD(P, DtDriftSingle, "DT Drift Single", 0),
      KAV_FIELD(P, DtOffsetSingle, "DT Frequency Offset Single", 0.0),
      KAV_FIELD(P, DtIndexSingle, "DT Modulation Index Single", 0.32),
      KAV_FIELD(P, DtSymbolSingle, "DT Symbol Error Single", 0.0),
      KAV_FIELD(P, DtDriftTable, "DT Drift Table", tableDrift),
      // Element 0 holds no set: defaults leave it as it was.
      KAV_FIELD(P, DtOffsetTable, "DT Frequency Offset Table", 0).Keep().ElementDefaults(kDirtyOffsetSets, 1),
      KAV_FIELD(P, DtIndexTable, "DT Modulation Index Table", 0).Keep().ElementDefaults(kDirtyIndexSets, 1),
      KAV_FIELD(P, DtSymbolTable, "DT Symbol Error Table", 0).Keep().ElementDefaults(kDirtySymbolSets, 1),
      KAV_FLAG(P, Whitening, "Whitening Enable", 0),
      KAV_FIELD(P, PatternType, "Pattern Type", 0),
  };
}

// ---------------------------------------------------------------- answers

// One rate of a result answer: `value` takes part k (0.0 for "NAN"). Only when `judged`: "NAN" marks it invalid
// and counts it, any other value is judged against the upper limit (a value at the limit passes) and counted.
void TakeRate(SubModuleLink& link, const StringList& parts, size_t k, bool judged, double upper, double& value,
              uint8_t& passed, uint8_t& executed);

// The result of a scan item for `channel`: a channel outside the arrays stops the item with string `outsideId`, an
// answer of fewer than `needed` parts with `tooFewId`. Returns whether the result lies in the link's parts.
bool ReadChannelResult(SubModuleLink& link, ModuleHandle module, uint32_t channel, size_t needed, int outsideId,
                       int tooFewId);
// A demo rate: a value up to `limit`, passed and counted.
void DemoRate(SubModuleLink& link, double limit, double& value, uint8_t& passed, uint8_t& executed);
// A rate's report line under string `nameId`, judged against its upper limit.
void ShowRateLine(SubModuleLink& link, ModuleHandle module, int nameId, const char* condition, double limit,
                  double value, uint8_t passed, uint8_t executed);

// ---------------------------------------------------------------- BER commands

// The tester's word of "Hopping Scheme" 0 Europe/USA, 1 France, 2 receive and transmit on one frequency, or null
// outside the three.
const char* RxHoppingWord(int32_t hopping);
// "<prefix>:HSCH", answered by "*OPC?"; another hopping scheme sends nothing.
void QueueRxHopping(SubModuleLink& link, std::string_view prefix, int32_t hopping);
// Loopback delay, whitening and payload pattern (1 dynamic PRBS, any other static) under `prefix`, in this order.
void QueueRxSwitches(SubModuleLink& link, std::string_view prefix, bool delay, bool whitening, int32_t pattern);
// The BER test set's transmit level, then the packet type with `length` (neither for a type outside the table).
void QueueBerLevelAndPacket(SubModuleLink& link, double level, int32_t packet, int length);
// "Dirty Transmitter" 0 switches modulation index and frequency offset off, 1 sends the single values; another
// value sends nothing.
void QueueDirtyTransmitter(SubModuleLink& link, int32_t mode, double index, double offset);
// The dirty transmitter's parts off, as the BER items leave the tester.
void QueueDirtyOff(SubModuleLink& link);
// One statistics cycle of `packets` packets on test set 1; with `inChannels` frequencies are given in channels.
void QueueBerStatistics(SubModuleLink& link, uint32_t packets, bool inChannels);

// The string ids of the first header line of the BER test and search, which each library holds.
struct HopHeaderTexts {
  int hop, hopTx, hopTxRx;
  int europeUsa, france, singleFrequency;
  int dh1, dh3, dh5;
};
// That line: hopping, packet and length; on a single frequency also the TX channel, and the RX channel unless the
// channels are scanned.
std::string HopHeaderLine(ModuleHandle module, const HopHeaderTexts& t, int32_t hopping, int32_t packet,
                          uint32_t length, uint32_t tx, uint32_t rx, bool scan);

// ---------------------------------------------------------------- channel scans

// Whether a channel range lies within the arrays and runs upwards.
constexpr bool ChannelsFit(uint32_t start, uint32_t stop) { return start <= stop && stop <= kLastChannel; }
// Points of a scan graph: none when the range does not fit the arrays.
constexpr uint32_t ScanPoints(uint32_t start, uint32_t stop) { return ChannelsFit(start, stop) ? stop - start + 1 : 0; }
// A scan that walks its channels one after the other: switched on, with the channels given (hopping index 2).
template <class Params>
bool ScanWalked(const Params& p) {
  return p.ScanEnable != 0 && p.HoppingScheme == 2;
}
// Step 0 of a BER item that may scan: a block naming a channel outside 0 to 78, or a scan running downwards, stops
// the item with string `outsideId`; otherwise the scan starts at its start channel, also on a second pass of the
// item in one run. Other steps pass.
template <class Params>
bool StartScan(SubModuleLink& link, ModuleHandle module, Params& p, int outsideId) {
  if (link.StepNumber != 0) return true;
  if (!ChannelsFit(p.StartChannel, p.StopChannel) || p.TxFrequency > kLastChannel || p.RxFrequency > kLastChannel) {
    StopItemWithMessage(link, module, outsideId);
    return false;
  }
  p.ChannelCount = p.StartChannel;
  return true;
}
// Moves the scan to its next channel; true while that channel is still to be measured.
bool NextScanChannel(uint32_t& channel, uint32_t stop);

struct ScanExtremes {
  double max;
  uint32_t maxChannel;
  double min;
  uint32_t minChannel;
};
// The extremes of channels start to stop, starting from `maxFrom` and `minFrom`; among equal extremes the lowest
// channel stays. The range must fit (ScanPoints > 0).
ScanExtremes FindScanExtremes(const double* values, uint32_t start, uint32_t stop, double maxFrom, double minFrom);
// Copies the values of channels start to stop into `graph` and finds their extremes as FindScanExtremes does.
ScanExtremes FillScanGraph(const double* values, uint32_t start, uint32_t stop, double* graph, double maxFrom,
                           double minFrom);
// The channel axis of a scan graph: its step follows the width of the range.
graphaxis ChannelAxis(uint32_t start, uint32_t stop);
// The tick step of a value axis by the span its values cover.
double ValueStep(double span);
// A scan graph in the report's annex: the values in `graph` of channels start to stop (the range must fit) over
// the channel axis and `y`, titled string `titleId` with string `channelsId` filled with the first and last channel
// beneath.
void DrawScanGraph(SubModuleLink& link, ModuleHandle module, int titleId, int channelsId, uint32_t start,
                   uint32_t stop, const double* graph, graphaxis& y);
// The report lines of a scan's largest and smallest value under strings `maxId` and `minId`, each with the
// condition string `atChannelId` filled with its channel, with their verdicts and the state of the scan.
void ShowScanExtremes(SubModuleLink& link, ModuleHandle module, int atChannelId, int maxId, int minId,
                      const ScanExtremes& e, const char* unit, uint8_t maxVerdict, uint8_t minVerdict, uint8_t state);

// ---------------------------------------------------------------- dirty transmitter

// Dialog texts each receiver library holds at these ids of its string table.
constexpr int IDS_RX_GROUP_DIRTY = 20040;
constexpr int IDS_RX_DIRTY = 20041;
constexpr int IDS_RX_OFF = 20042;
constexpr int IDS_RX_SINGLE_VALUES = 20043;
constexpr int IDS_RX_EDIT_TABLE = 20044;
constexpr int IDS_RX_EDIT_SINGLE = 20045;
constexpr int IDS_RX_DRIFT = 20046;
constexpr int IDS_RX_ON = 20047;
constexpr int IDS_RX_SYMBOL_ERROR = 20048;
constexpr int IDS_RX_MODULATION_INDEX = 20049;
constexpr int IDS_RX_FREQUENCY_OFFSET = 20050;
constexpr int IDS_RX_COLUMN_OFFSET = 20051;
constexpr int IDS_RX_COLUMN_INDEX = 20052;
constexpr int IDS_RX_COLUMN_SYMBOL = 20053;
constexpr int IDS_RX_SET = 20054;  // "Set %i:"
constexpr int IDS_RX_CAPTION_SINGLE = 20055;
constexpr int IDS_RX_CAPTION_TABLE = 20056;
constexpr int IDS_RX_START_ABOVE_STOP = 20057;
constexpr int IDS_RX_GROUP_TEST_MODE = 20058;
constexpr int IDS_RX_HOPPING = 20059;
constexpr int IDS_RX_PACKET = 20060;
constexpr int IDS_RX_PATTERN = 20061;
constexpr int IDS_RX_LENGTH = 20062;
constexpr int IDS_RX_LOOPBACK = 20063;
constexpr int IDS_RX_WHITENING = 20064;
constexpr int IDS_RX_TX_CHANNEL = 20065;
constexpr int IDS_RX_RX_CHANNEL = 20066;
constexpr int IDS_RX_GROUP_SCAN = 20067;
constexpr int IDS_RX_ENABLE = 20068;
constexpr int IDS_RX_START = 20069;
constexpr int IDS_RX_STOP = 20070;
constexpr int IDS_RX_GROUP_MEASUREMENTS = 20071;
constexpr int IDS_RX_PACKETS = 20072;
constexpr int IDS_RX_NUMBER_OF_BITS = 20073;
constexpr int IDS_RX_GROUP_DESCRIPTION = 20074;
constexpr int IDS_RX_CANCEL = 20075;
constexpr int IDS_RX_STATIC_PRBS = 20076;
constexpr int IDS_RX_DYNAMIC_PRBS = 20077;
constexpr int IDS_RX_BER = 20078;
constexpr int IDS_RX_PER = 20079;
constexpr int IDS_RX_TX_LEVEL_LABEL = 20080;

// Control ids of the dirty-transmitter frame, for tests.
constexpr int IDC_DIRTY = 7020;
constexpr int IDC_EDIT_TABLE = 7021;
constexpr int IDC_EDIT_SINGLE = 7022;
constexpr int IDC_DRIFT = 7023;
constexpr int IDC_SYMBOL_ERROR = 7024;
constexpr int IDC_MODULATION_INDEX = 7025;
constexpr int IDC_FREQUENCY_OFFSET = 7026;

// The single-values dialog over the keys "DT Drift Single" and the like; drift and symbol time error are shown but
// not sent, so they cannot be edited. `ranged` checks the values on OK.
dlg::DialogModel DirtySingleDialog(ModuleHandle module, std::span<const Field> fields, int dialogId, bool ranged);
// The user-table dialog over "DT Drift Table" and the three table keys, sets 1 to 10.
dlg::DialogModel DirtyTableDialog(ModuleHandle module, std::span<const Field> fields, int dialogId);
// The "Dirty Transmitter" frame: the list bound to `dirtyKey`, "Edit table" always disabled (the table is never sent),
// "Edit single values" enabled with single values, running `single` over the working copy.
void AddDirtyControls(dlg::DialogModel& m, std::span<const Field> fields, const char* dirtyKey,
                      const dlg::DialogModel& single, const dlg::DialogModel& table);

// ---------------------------------------------------------------- the BER test and search dialogs

// Control ids of the test-mode frame, for tests.
constexpr int IDC_HOPPING = 7002;
constexpr int IDC_PACKET = 7003;
constexpr int IDC_PATTERN = 7004;
constexpr int IDC_LENGTH = 7005;
constexpr int IDC_LOOPBACK = 7006;
constexpr int IDC_WHITENING = 7007;
constexpr int IDC_TX_LEVEL = 7008;
constexpr int IDC_TX_CHANNEL = 7009;
constexpr int IDC_RX_CHANNEL = 7010;
constexpr int IDC_SCAN = 7011;
constexpr int IDC_START = 7012;
constexpr int IDC_STOP = 7013;
constexpr int IDC_PACKETS = 7014;
constexpr int IDC_NUMBER_OF_BITS = 7015;
constexpr int IDC_DESCRIPTION = 9019;

// The "Test mode BER" and "Channel Scan" frames of the BER test and the BER search: lists, length (set by a new
// packet type), loopback delay, whitening, the transmit level under `txLevelKey` (none when null), the channels
// (0 to 78; single pair only with hopping index 2, RX not while scanning) and the scan range, whose start the
// current channel ("Channel Count") follows. OK is refused for a start above the stop.
void AddBerModeControls(dlg::DialogModel& m, std::span<const Field> fields, const char* txLevelKey);
// "Packets" and the read-only "Number of Bit" (length × packets × 8 in 32-bit arithmetic).
void AddPacketsAndBits(dlg::DialogModel& m, std::span<const Field> fields);
// The description frame and OK, Cancel.
void AddRxDescriptionAndButtons(dlg::DialogModel& m, std::span<const Field> fields);

}  // namespace kav::bt
