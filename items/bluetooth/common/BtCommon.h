// What the Bluetooth items share: the item frame, the function-group checks of their first steps, commands on the current group, polls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kav/DialogModel.h"
#include "kav/ItemFrame.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::bt {

// The delay of a state poll that asks again, in ms.
constexpr int kPollMs = 200;

// Step 0 of the call setup: the tester is free (0) or already on the Bluetooth signalling group, which then becomes
// current. Another group stops the item with string `wrongGroupId`, a tester without the group with `missingId`.
bool TakeBluetoothGroup(SubModuleLink& link, ModuleHandle module, int wrongGroupId, int missingId);
// Step 0 of an item that works on the connection: the current group is the Bluetooth signalling group (never 0, and
// never a group the tester lacks); otherwise the item stops with string `stringId`.
bool InBluetoothGroup(SubModuleLink& link, ModuleHandle module, int stringId);
// Step 1 of an item that measures on the connection: the newest answer of "SIGN:STAT?" is "CONN"; any other stops
// the item with string `notInCallId`. Returns whether the item goes on.
bool RequireConnected(SubModuleLink& link, ModuleHandle module, int notInCallId);
// Splits the newest answer into the link's parts. With fewer than `needed` parts the item stops with string
// `tooFewId` (nothing of the answer may be stored then) and the result is false.
bool ReadResultParts(SubModuleLink& link, ModuleHandle module, size_t needed, int tooFewId);
// The text of list index `index` among `ids`; none for an index the list does not have.
std::string PickText(ModuleHandle module, int32_t index, std::initializer_list<int> ids);
// Queues `command` for the tester with the "%i;" prefix of the current group.
void Queue(SubModuleLink& link, std::string_view command);
// A measurement's state poll: an answer beginning with "RDY" goes on and clears `polls`; any other asks again after
// `delayMs`, until more than `maxPolls` answers in a row were not ready: then the item stops with string
// `notReadyId`, so that a tester that never finishes cannot hold the run. Returns whether the item goes on.
bool AwaitReady(SubModuleLink& link, ModuleHandle module, int& polls, int maxPolls, int delayMs, int notReadyId);

// ---------------------------------------------------------------- the item frame

// What every Bluetooth item with a described block does alike: its name and default description are the library's
// strings `NameId` and `DescriptionId`, it takes no common settings, and it reads its texts and queues its commands
// on the current group.
template <class Params, class Meas, int NameId, int DescriptionId>
class DescribedItem : public FramedItem<Params, Meas> {
public:
  DescribedItem(std::span<const Field> paramFields, std::span<const Field> measFields)
      : FramedItem<Params, Meas>(paramFields, measFields, NameId, DescriptionId) {}

protected:
  std::string Text(int id) const { return LoadString(this->ModuleHandle, id); }
  // The text of list index `index` among `ids`; none for an index the list does not have.
  std::string Pick(int32_t index, std::initializer_list<int> ids) const {
    return PickText(this->ModuleHandle, index, ids);
  }
  void Queue(const std::string& command) { bt::Queue(*this->Link, command); }
  // Steps 0 and 1 of an item on the connection: the function group is checked (false when that stopped the item),
  // then the signalling state is asked. Other steps are left to the item.
  bool OpenOnConnection(int wrongGroupId) {
    if (this->Link->StepNumber == 0) return InBluetoothGroup(*this->Link, this->ModuleHandle, wrongGroupId);
    if (this->Link->StepNumber == 1) Queue("SIGN:STAT?");
    return true;
  }
  // What the evaluation of an item on the connection opens with: after a stop at step 0 nothing was asked, and step
  // 1 is the connection check, which stops the item with string `notInCallId` unless the state is "CONN". Returns
  // whether the step's answer is the item's own to evaluate (never at step 1).
  bool OwnStep(int notInCallId) {
    SubModuleLink& l = *this->Link;
    if (l.StepResult == StepToTestEnd) return false;
    if (l.StepNumber != 1) return true;
    RequireConnected(l, this->ModuleHandle, notInCallId);
    return false;
  }
};

// The transmit and the receive channel of channel set `k` (0 to 2) of a block that names three.
template <class Params>
uint32_t TxOf(const Params& p, int k) {
  return k == 0 ? p.Tx1 : k == 1 ? p.Tx2 : p.Tx3;
}
template <class Params>
uint32_t RxOf(const Params& p, int k) {
  return k == 0 ? p.Rx1 : k == 1 ? p.Rx2 : p.Rx3;
}

// ---------------------------------------------------------------- test-mode commands

// "Scenario", the test-mode type of the transmitter items: 0 TX test, 1 loopback.
enum Scenario : int32_t { kTxTest = 0, kLoopback = 1 };
// "Packet Type": 0 DH1, 1 DH3, 2 DH5.
constexpr int kPacketTypes = 3;

// The tester's word of a test-mode type ("TXT", "LBT"), or null outside the two.
const char* TestModeWord(int32_t scenario);
// The tester's word of a packet type ("DH1", "DH3", "DH5"), or null outside the three.
const char* PacketWord(int32_t packet);
// The payload length the packet type fixes (27, 183, 339 bytes), or 0 outside the three.
int PayloadLength(int32_t packet);

// The packet type and its payload length for the test-mode type; a packet type or test-mode type outside its
// list sends nothing. Returns whether the commands were queued.
bool QueuePacketType(SubModuleLink& link, int32_t scenario, int32_t packet);
// The transmitter items' first setting: the tester's transmit level in dBm, then the packet type as above.
void QueueTxLevelAndPacket(SubModuleLink& link, double txLevel, int32_t scenario, int32_t packet);
// "Hopping Scheme" 0 Europe/USA, 1 receive and transmit on one frequency, answered by "*OPC?"; another value sends
// nothing.
void QueueHoppingScheme(SubModuleLink& link, int32_t hopping);
// The test-mode type, then the payload pattern of that type (loopback also switches whitening off); the last
// command is answered by "*OPC?". Another test-mode type sends nothing.
void QueueTestMode(SubModuleLink& link, int32_t scenario, std::string_view pattern);
// Only the pattern of the test-mode type, answered by "*OPC?" when `answered`; another type sends nothing.
void QueuePattern(SubModuleLink& link, int32_t scenario, std::string_view pattern, bool answered);
// Steps 2 to 4 of a transmitter item that takes one setting a step: 2 the transmit level with the packet type, 3 the
// hopping scheme, 4 the test-mode type with its payload `pattern`; other steps send nothing.
template <class Params>
void QueueTestModeStep(SubModuleLink& link, int step, const Params& p, std::string_view pattern) {
  if (step == 2) QueueTxLevelAndPacket(link, p.TxLevel, p.Scenario, p.PacketType);
  else if (step == 3) QueueHoppingScheme(link, p.HoppingScheme);
  else if (step == 4) QueueTestMode(link, p.Scenario, pattern);
}
// The device's channels: in TX test it transmits on `tx`, in loopback it receives on `rx` and sends on `tx`. With
// `answered` the command ends in ";*OPC?". Another test-mode type sends nothing.
void QueueDeviceChannel(SubModuleLink& link, int32_t scenario, uint32_t tx, uint32_t rx, bool answered = true);
// The single modulation measurement over `bursts` bursts, the frequency in channels (the measured channel follows).
void QueueModulationSetup(SubModuleLink& link, uint32_t bursts);
// One modulation measurement and its query.
void QueueModulationMeasurement(SubModuleLink& link, std::string_view query = "FETC:MOD:DEV?");

// The string ids of the transmitter items' test-mode texts, which each library holds.
struct TxModeTexts {
  int header;  // formats hopping, packet type, payload length and test-mode type
  int europeUsa, singleFrequency;
  int dh1, dh3, dh5;
  int txTest, loopback;
};
// The first header line of a transmitter item's report.
std::string TxModeHeaderLine(ModuleHandle module, const TxModeTexts& t, int32_t hopping, int32_t packet,
                             uint32_t length, int32_t scenario);
// Every part of a transmitter item's report first sets `length` to the packet type's payload length where the type
// is on the list (the block keeps what the report showed); part 0 then shows the first header line. Returns whether
// `part` is 0, which shows the item's own header lines after it.
bool TxModeReportStart(SubModuleLink& link, ModuleHandle module, const TxModeTexts& t, int32_t hopping, int32_t packet,
                       uint32_t& length, int32_t scenario, int part);

// Of two readings of one result, the first unless the second is strictly larger in magnitude (signed value kept).
double LargestOfTwo(double first, double second);

// A value built from the result parts `parts` names, judged and counted: the tester's "NAN" in any of them makes
// it invalid unjudged; another part the tester did not give (a text, no finite number, an SCPI code) leaves `value`
// as the rule reads it (a text as 0, "1e999" +inf) to judge where that fails, and makes it invalid where it would
// pass. `value` then keeps what the tester gave: of several parts (joined by LargestOfTwo) the largest of those it
// gave, and no number (kNoNumber) where it gave none, so no number it did not measure is shown.
void JudgeResultValue(SubModuleLink& link, std::initializer_list<size_t> parts, double& value, LimitTest test,
                      double lower, double upper, uint8_t& passed, uint8_t& executed);

// ---------------------------------------------------------------- report graphs

struct GraphPoint {
  double x, y;
};
// Lines of the item's own in a graph just drawn in `plot` (limit, detection or centre lines): each run joins its
// points by straight lines in a solid pen of the report's line width and `colour`, starting at its first point
// without a line to it; the previous pen is restored. Nothing is drawn during an export or without a surface.
void DrawGraphRuns(SubModuleLink& link, Rect& plot, graphaxis& x, graphaxis& y, Color colour,
                   std::initializer_list<std::initializer_list<GraphPoint>> runs);

// ---------------------------------------------------------------- spectra kept after the block

// The three spectra a transmitter item keeps right after its measurement block while "Graphics Selected" is on,
// `Points` doubles each, stored under "Graphical Spectrum 1" to "Graphical Spectrum 3".
template <class Params, class Meas, int Points>
struct TailSpectra {
  static constexpr size_t kAt = sizeof(Meas);
  static constexpr size_t kBytes = Points * sizeof(double);

  // The measurement block's size with the spectra or without them.
  static int32_t MeasSize(const void* params) {
    const auto* p = static_cast<const Params*>(params);
    return static_cast<int32_t>(p != nullptr && p->GraphicsSelected != 0 ? kAt + 3 * kBytes : kAt);
  }
  // Where spectrum `K` of a stored block lies; nowhere without graphics.
  template <int K>
  static size_t Place(const void* params) {
    return static_cast<const Params*>(params)->GraphicsSelected != 0 ? kAt + K * kBytes : kNotPlaced;
  }
  static int Length(const void*) { return Points; }
  static void AddRows(std::vector<Field>& rows) {
    rows.push_back(TailArray("Graphical Spectrum 1", ParamType::Double).PlacedBy(Place<0>).SizedBy(Length));
    rows.push_back(TailArray("Graphical Spectrum 2", ParamType::Double).PlacedBy(Place<1>).SizedBy(Length));
    rows.push_back(TailArray("Graphical Spectrum 3", ParamType::Double).PlacedBy(Place<2>).SizedBy(Length));
  }
  // Spectrum `k` of a measurement block that holds them.
  static double* Of(void* measset, int k) {
    return reinterpret_cast<double*>(static_cast<uint8_t*>(measset) + kAt + k * kBytes);
  }
};

// ---------------------------------------------------------------- result records

// Appends the three keys of one result record: the value under `key`, then its two bytes under `key` + " Passed" and
// `key` + " Executed" in the order the library stores them (`executedFirst`).
void AddResultRows(std::vector<Field>& rows, const std::string& key, size_t valueAt, size_t passedAt,
                   size_t executedAt, bool executedFirst);

// ---------------------------------------------------------------- dialogs of the transmitter items

// Dialog texts each library that uses the shared dialog parts holds at these ids of its string table.
constexpr int IDS_DLG_GROUP_TEST_MODE = 20000;
constexpr int IDS_DLG_TEST_MODE = 20001;
constexpr int IDS_DLG_HOPPING = 20002;
constexpr int IDS_DLG_PACKET = 20003;
constexpr int IDS_DLG_TX1 = 20004;  // to 20009: TX 1, RX 1, TX 2, RX 2, TX 3, RX 3
constexpr int IDS_DLG_TX_LEVEL = 20010;
constexpr int IDS_DLG_GROUP_MEASUREMENTS = 20011;
constexpr int IDS_DLG_BURSTS = 20014;
constexpr int IDS_DLG_GROUP_LIMITS = 20015;
constexpr int IDS_DLG_LOWER = 20016;
constexpr int IDS_DLG_UPPER = 20017;
constexpr int IDS_DLG_GROUP_DESCRIPTION = 20028;
constexpr int IDS_DLG_CANCEL = 20029;
constexpr int IDS_DLG_HOP_EUROPE = 20030;
constexpr int IDS_DLG_HOP_SINGLE = 20031;

// The controls of the test-mode frame that a dialog may give rules of its own; they stay valid with the model.
struct TestModeControls {
  dlg::Control* hopping;
  dlg::Control* tx[3];
  dlg::Control* rx[3];
};
// The controls every transmitter dialog opens with: picture, test-mode and hopping lists, the packet-type list
// when `packetList`, the six channel edits (0-78) and the transmit level, bound by their keys in `fields`. With
// `rxOnlyWhenSplit` the receive channels are enabled only while both lists stand at their second entry or later.
TestModeControls AddTestModeControls(dlg::DialogModel& m, std::span<const Field> fields, bool packetList,
                                     bool rxOnlyWhenSplit);
// The opening of the measurement frame: its group, the burst count and, inside it, the limit frame with its
// column titles.
void AddMeasurementsStart(dlg::DialogModel& m, std::span<const Field> fields);
// One limit row: its label, the lower edit (none for id 0) and the upper edit (none for id 0), side by side.
void AddLimitRow(dlg::DialogModel& m, std::span<const Field> fields, int y, int labelId, int lowerId,
                 const char* lowerKey, int upperId, const char* upperKey);
// The description frame and OK, Cancel; returns the description edit.
dlg::Control& AddDescriptionAndButtons(dlg::DialogModel& m, std::span<const Field> fields);

}  // namespace kav::bt
