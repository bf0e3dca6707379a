// The BER answer, channel scans and dialog parts of the Bluetooth receiver items.
#include "BtReceiver.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "BtCommon.h"

#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace kav::bt {

// The channel test comes before the answer is read, so a true return also means that `channel` may
// index the per-channel arrays. As `channel` is unsigned, one comparison covers everything
// outside: 78 goes on to ReadResultParts, 79 stops the item.
bool ReadChannelResult(SubModuleLink& link, ModuleHandle module, uint32_t channel, size_t needed, int outsideId,
                       int tooFewId) {
  if (channel <= kLastChannel) return ReadResultParts(link, module, needed, tooFewId);
  StopItemWithMessage(link, module, outsideId);
  return false;
}

void TakeRate(SubModuleLink& link, const StringList& parts, size_t k, bool judged, double upper, double& value,
              uint8_t& passed, uint8_t& executed) {
  // "NAN" is invalid unjudged; another rate the tester did not give (a text, no finite number) is judged as the
  // rule reads it (a text as 0 %) where that fails, and is invalid where it would pass.
  const bool nan = PartIsNan(parts, k);
  const std::optional<double> reading = ReadPart(parts, k);
  // Kept, and shown, as no number where the tester gave none.
  value = KeptReading(reading);
  // Without judging, both verdict bytes keep what the caller had in them; the value above is
  // stored in either case.
  if (!judged) return;
  if (nan)
    JudgeReading(link, std::nullopt, LimitTest::Upper, 0.0, upper, passed, executed);
  else
    JudgeReading(link, reading, PartNumber(parts, k), LimitTest::Upper, 0.0, upper, passed, executed);
}

// The verdict is set rather than compared, so it relies on the random value staying between 0 and
// `limit`. The report line has to be given the same limit, or a passed demo value could stand
// above it.
void DemoRate(SubModuleLink& link, double limit, double& value, uint8_t& passed, uint8_t& executed) {
  value = link.Randomize(0.0, limit);
  RecordVerdict(link, true, passed, executed);
}

void ShowRateLine(SubModuleLink& link, ModuleHandle module, int nameId, const char* condition, double limit,
                  double value, uint8_t passed, uint8_t executed) {
  link.ShowTestName(module, nameId, condition, nullptr);
  ShowNumberAtMost(link, limit, value, "%", passed, executed);
}

const char* RxHoppingWord(int32_t hopping) {
  static const char* const kWords[] = {"EUSA", "FRA", "RXTX"};
  // The index comes from a stored signed field, so both ends are checked before the table is read:
  // -1 and 3 give null.
  return hopping >= 0 && hopping <= 2 ? kWords[hopping] : nullptr;
}

// Command and query go out as one string, such as "PROC:SIGN:HSCH RXTX;*OPC?". An index outside 0
// to 2 queues neither, so no answer may be awaited for it.
void QueueRxHopping(SubModuleLink& link, std::string_view prefix, int32_t hopping) {
  if (const char* word = RxHoppingWord(hopping)) Queue(link, std::string(prefix) + ":HSCH " + word + ";*OPC?");
}

// Each switch is sent in its off state too, so a setting left on in the tester does not carry
// over. `prefix` comes without a trailing colon, as each part brings its own.
void QueueRxSwitches(SubModuleLink& link, std::string_view prefix, bool delay, bool whitening, int32_t pattern) {
  const std::string at(prefix);
  Queue(link, at + (delay ? ":DEL ON" : ":DEL OFF"));
  Queue(link, at + (whitening ? ":WHIT ON" : ":WHIT OFF"));
  Queue(link, at + (pattern == 1 ? ":PATT DPRS" : ":PATT SPRS"));
}

void QueueBerLevelAndPacket(SubModuleLink& link, double level, int32_t packet, int length) {
  // The level goes out with one decimal: -70.26 is sent as "-70.3".
  Queue(link, Format("CONF:RXQ:BER:TSET1:LEV %3.1f", level));
  // The word serves twice, as the packet type and as part of the length command: word "DH1" with
  // length 27 gives "PTYP DH1" and "LOTS:DH1P 27".
  if (const char* word = PacketWord(packet)) {
    Queue(link, Format("CONF:RXQ:BER:TSET1:PTYP %s", word));
    Queue(link, Format("CONF:RXQ:BER:TSET1:LOTS:%sP %i", word, length));
  }
}

// `index` and `offset` count only in mode 1 and go out with two decimals, so an offset of 75 is
// sent as "75.00". Modes 0 and 1 both set the two parts together, so neither keeps an older value
// beside a new one.
void QueueDirtyTransmitter(SubModuleLink& link, int32_t mode, double index, double offset) {
  if (mode == 0) {
    QueueDirtyOff(link);
  } else if (mode == 1) {
    Queue(link, Format("CONF:MSIG:DTR:MIND %3.2f", index));
    Queue(link, Format("CONF:MSIG:DTR:FOFF %3.2f", offset));
  }
}

void QueueDirtyOff(SubModuleLink& link) {
  Queue(link, "CONF:MSIG:DTR:MIND OFF");
  Queue(link, "CONF:MSIG:DTR:FOFF OFF");
}

void QueueBerStatistics(SubModuleLink& link, uint32_t packets, bool inChannels) {
  Queue(link, "CONF:RXQ:BER:TSET1:CONT:REP SING,NONE,NONE");
  Queue(link, Format("CONF:RXQ:BER:TSET1:CONT:STAT %i", static_cast<int>(packets)));
  Queue(link, "CONF:RXQ:BER:TSET T1");
  if (inChannels) Queue(link, "PROC:SIGN:FREQ:UNIT CH");
}

// The three format strings are filled by position: hopping text, packet text, length, then the TX
// and RX channels as far as the line has them. A translation must keep this order and the
// placeholder types, and the unsigned values are cast because they are printed as int.
std::string HopHeaderLine(ModuleHandle module, const HopHeaderTexts& t, int32_t hopping, int32_t packet,
                          uint32_t length, uint32_t tx, uint32_t rx, bool scan) {
  const std::string hop = PickText(module, hopping, {t.europeUsa, t.france, t.singleFrequency});
  const std::string type = PickText(module, packet, {t.dh1, t.dh3, t.dh5});
  const int n = static_cast<int>(length);
  // This return comes before the scan test, so a scan flag still set under another hopping scheme
  // does not change the line.
  if (hopping != 2) return Format(LoadString(module, t.hop).c_str(), hop.c_str(), type.c_str(), n);
  if (scan) return Format(LoadString(module, t.hopTx).c_str(), hop.c_str(), type.c_str(), n, static_cast<int>(tx));
  return Format(LoadString(module, t.hopTxRx).c_str(), hop.c_str(), type.c_str(), n, static_cast<int>(tx),
                static_cast<int>(rx));
}

// The step is taken before the test, so the counter ends one past the range: from 5 with stop 7 it
// gives 6 and 7 as true, then 8 as false. After a stop at 78 it holds 79, which is no valid array
// index.
bool NextScanChannel(uint32_t& channel, uint32_t stop) {
  ++channel;
  return channel <= stop;
}

ScanExtremes FindScanExtremes(const double* values, uint32_t start, uint32_t stop, double maxFrom, double minFrom) {
  // The seeds are real candidates: if no value lies above `maxFrom`, the result is `maxFrom`
  // itself with the start channel. Seeds should therefore lie outside the values expected. With 2,
  // 5, 5 on channels 10 to 12 and seeds 0 and 100, the maximum is 5 on channel 11 and the minimum
  // 2 on channel 10.
  ScanExtremes e{maxFrom, start, minFrom, start};
  // The second bound keeps the read inside the array even when `stop` is too large.
  for (uint32_t c = start; c <= stop && c <= kLastChannel; ++c) {
    const double v = values[c];
    // Strict: among equal extremes the lowest channel stays.
    if (v > e.max) e.max = v, e.maxChannel = c;
    // Not an else branch, as one value can be both extremes; the first channel often is. A NaN
    // fails both comparisons and so never becomes an extreme.
    if (v < e.min) e.min = v, e.minChannel = c;
  }
  return e;
}

ScanExtremes FillScanGraph(const double* values, uint32_t start, uint32_t stop, double* graph, double maxFrom,
                           double minFrom) {
  // The graph is indexed from the start of the range: with start 10, channel 10 goes to element 0.
  // `graph` needs room for stop - start + 1 values, at most 79.
  for (uint32_t c = start; c <= stop && c <= kLastChannel; ++c) graph[c - start] = values[c];
  return FindScanExtremes(values, start, stop, maxFrom, minFrom);
}

graphaxis ChannelAxis(uint32_t start, uint32_t stop) {
  graphaxis x;
  x.min = start;
  x.max = stop;
  // The difference is unsigned, so `start` must not lie above `stop`, or the span would wrap to a
  // huge number.
  const uint32_t span = stop - start;
  // Channels 10 to 20 have span 10 and step 1; spans 11 to 49 step by 2; the full range, span 78,
  // steps by 10.
  x.step = span < 11 ? 1.0 : span >= 50 ? 10.0 : 2.0;
  x.format = "%2.0f";
  return x;
}

void DrawScanGraph(SubModuleLink& link, ModuleHandle module, int titleId, int channelsId, uint32_t start,
                   uint32_t stop, const double* graph, graphaxis& y) {
  // A graph is as high as every report graph of the family.
  constexpr int kLines = 21;
  graphaxis x = ChannelAxis(start, stop);
  const std::string title = LoadString(module, titleId);
  const std::string sub =
      Format(LoadString(module, channelsId).c_str(), static_cast<int>(start), static_cast<int>(stop));
  // The curve is drawn only when the grid call succeeds, into the rectangle handed to that call
  // and over the same `y` axis, so both share one scale.
  Rect plot{};
  if (link.ShowGraphicGrid(plot, kLines, &x, &y, title.c_str(), sub.c_str()))
    link.ShowGraphicCurve(plot, graph, static_cast<int>(ScanPoints(start, stop)), &y);
}

void ShowScanExtremes(SubModuleLink& link, ModuleHandle module, int atChannelId, int maxId, int minId,
                      const ScanExtremes& e, const char* unit, uint8_t maxVerdict, uint8_t minVerdict, uint8_t state) {
  const std::string at = LoadString(module, atChannelId);
  // The filled condition is a temporary string that lives until the end of this statement, so its
  // pointer serves this call only.
  link.ShowTestName(module, maxId, Format(at.c_str(), static_cast<int>(e.maxChannel)).c_str(), nullptr);
  ShowNumber(link, e.max, unit, maxVerdict, state);
  link.ShowTestName(module, minId, Format(at.c_str(), static_cast<int>(e.minChannel)).c_str(), nullptr);
  ShowNumber(link, e.min, unit, minVerdict, state);
}

// Each bound belongs to the next coarser step: a span of 0.4 gets 0.02, exactly 0.5 gets 0.05,
// exactly 20 gets 5. A span of 0 still yields 0.02, so the step is never zero.
double ValueStep(double span) {
  return span < 0.5 ? 0.02 : span < 1.0 ? 0.05 : span < 10.0 ? 0.5 : span < 20.0 ? 1.0 : 5.0;
}

namespace {
constexpr int IDC_STATIC = -1;
// A condition for controls that stay disabled whatever the working copy holds.
bool Never(const dlg::DialogSession&) { return false; }
std::vector<dlg::Choice> OffOn() { return {{IDS_RX_OFF, {}, 0}, {IDS_RX_ON, {}, 1}}; }
}  // namespace

dlg::DialogModel DirtySingleDialog(ModuleHandle module, std::span<const Field> fields, int dialogId, bool ranged) {
  dlg::DialogModel d(module, dialogId, IDS_RX_CAPTION_SINGLE);
  d.Picture(9002, 9001);
  d.Label(IDC_STATIC, IDS_RX_DRIFT);
  d.Combo(IDC_DRIFT, Bind(fields, "DT Drift Single"), OffOn()).enabled = Never;
  d.Label(IDC_STATIC, IDS_RX_SYMBOL_ERROR);
  (ranged ? d.Double(IDC_SYMBOL_ERROR, Bind(fields, "DT Symbol Error Single"), -20, 20)
          : d.Double(IDC_SYMBOL_ERROR, Bind(fields, "DT Symbol Error Single")))
      .enabled = Never;
  d.Label(IDC_STATIC, IDS_RX_MODULATION_INDEX);
  // The limits 0.2 to 0.44, like those of the offset below, are passed only for a ranged dialog;
  // otherwise the control gets none.
  if (ranged) d.Double(IDC_MODULATION_INDEX, Bind(fields, "DT Modulation Index Single"), 0.2, 0.44);
  else d.Double(IDC_MODULATION_INDEX, Bind(fields, "DT Modulation Index Single"));
  d.Label(IDC_STATIC, IDS_RX_FREQUENCY_OFFSET);
  if (ranged) d.Double(IDC_FREQUENCY_OFFSET, Bind(fields, "DT Frequency Offset Single"), -250, 250);
  else d.Double(IDC_FREQUENCY_OFFSET, Bind(fields, "DT Frequency Offset Single"));
  d.Button(kav::IDOK, 0, kav::IDOK);
  return d;
}

dlg::DialogModel DirtyTableDialog(ModuleHandle module, std::span<const Field> fields, int dialogId) {
  dlg::DialogModel d(module, dialogId, IDS_RX_CAPTION_TABLE);
  d.Picture(9002, 9001);
  d.Label(IDC_STATIC, IDS_RX_DRIFT);
  d.Combo(7030, Bind(fields, "DT Drift Table"), OffOn());
  constexpr int kHeader = 1;
  d.Label(IDC_STATIC, 0).y = kHeader;
  d.Label(IDC_STATIC, IDS_RX_COLUMN_OFFSET).y = kHeader;
  d.Label(IDC_STATIC, IDS_RX_COLUMN_INDEX).y = kHeader;
  d.Label(IDC_STATIC, IDS_RX_COLUMN_SYMBOL).y = kHeader;
  // The order must match the column headings above, as `k` picks both the field and the place in
  // the row.
  const Field* columns[] = {FindField(fields, "DT Frequency Offset Table"), FindField(fields, "DT Modulation Index Table"),
                            FindField(fields, "DT Symbol Error Table")};
  for (int set = 1; set <= kDirtySets; ++set) {
    // The headings take row 1, so set 1 stands in row 2 and set 10 in row 11.
    const int row = kHeader + set;
    d.Label(IDC_STATIC, 0, Format(LoadString(module, IDS_RX_SET).c_str(), set)).y = row;
    for (int k = 0; k < 3; ++k) {
      const Field* column = columns[k];
      // A block without this key leaves the column's cells out instead of reading through a null
      // field.
      if (column == nullptr) continue;
      // Ids run on without overlap: set 1 has 7103 to 7105, set 10 has 7130 to 7132. The offset
      // skips element 0, so set 1 is bound 8 bytes into the array.
      d.Double(7100 + set * 3 + k, BindAt(fields, column->offset + set * sizeof(double))).y = row;
    }
  }
  d.Button(kav::IDOK, 0, kav::IDOK);
  return d;
}

void AddDirtyControls(dlg::DialogModel& m, std::span<const Field> fields, const char* dirtyKey,
                      const dlg::DialogModel& single, const dlg::DialogModel& table) {
  const dlg::Binding dirty = Bind(fields, dirtyKey);
  m.Group(IDC_STATIC, IDS_RX_GROUP_DIRTY);
  m.Label(IDC_STATIC, IDS_RX_DIRTY);
  m.Combo(IDC_DIRTY, dirty, {{IDS_RX_OFF, {}, 0}, {IDS_RX_SINGLE_VALUES, {}, 1}});
  dlg::Control& edit = m.Button(IDC_EDIT_TABLE, IDS_RX_EDIT_TABLE, 0);
  edit.enabled = Never;
  // The dialog model is captured by reference, here and for `single` below, so both must outlive
  // every use of `m`.
  edit.onClick = [&table](dlg::DialogSession& s) { s.RunSubDialog(table); };
  dlg::Control& values = m.Button(IDC_EDIT_SINGLE, IDS_RX_EDIT_SINGLE, 0);
  // The condition reads the working copy, so the button follows the list before anything is
  // stored. The binding is copied because the local one is gone when the dialog runs.
  values.enabled = [dirty](const dlg::DialogSession& s) { return s.WorkingField<int32_t>(dirty.offset) == 1; };
  values.onClick = [&single](dlg::DialogSession& s) { s.RunSubDialog(single); };
}

// The conditions and handlers stay in `m` after this function returns, so they capture the
// bindings by value. They find each other's values through the working copy, by field offset.
void AddBerModeControls(dlg::DialogModel& m, std::span<const Field> fields, const char* txLevelKey) {
  using dlg::DialogSession;
  const dlg::Binding hopping = Bind(fields, "Hopping Scheme"), length = Bind(fields, "Length of Testsequence");
  const dlg::Binding packet = Bind(fields, "Packet Type"), scan = Bind(fields, "Scan Enable");
  const dlg::Binding start = Bind(fields, "Start Channel"), stop = Bind(fields, "Stop Channel");
  const dlg::Binding count = Bind(fields, "Channel Count");
  const auto single = [hopping](const DialogSession& s) { return s.WorkingField<int32_t>(hopping.offset) >= 2; };
  // Builds on `single`, so a scan flag left set while hopping is changed back to Europe/USA does
  // not keep the range fields enabled.
  const auto scanning = [single, scan](const DialogSession& s) {
    return single(s) && s.WorkingField<uint8_t>(scan.offset) != 0;
  };
  m.Picture(9002, 9001);
  m.Group(IDC_STATIC, IDS_RX_GROUP_TEST_MODE);
  m.Label(IDC_STATIC, IDS_RX_HOPPING);
  m.Combo(IDC_HOPPING, hopping, {{0, "Europe/USA", 0}, {0, "France", 1}, {0, "RX/TX on single", 2}});
  m.Label(IDC_STATIC, IDS_RX_PACKET);
  m.Combo(IDC_PACKET, packet, {{0, "DH1", 0}, {0, "DH3", 1}, {0, "DH5", 2}}).onChange =
      [packet, length](DialogSession& s) {
        const int32_t type = s.WorkingField<int32_t>(packet.offset);
        // A new packet type overwrites a length typed by hand, but the length can be edited again
        // afterwards. A type without a known payload length leaves it alone.
        if (PayloadLength(type) > 0) s.SetWorkingField<uint32_t>(length.offset, PayloadLength(type));
      };
  m.Label(IDC_STATIC, IDS_RX_PATTERN);
  m.Combo(IDC_PATTERN, Bind(fields, "Pattern Type"), {{IDS_RX_STATIC_PRBS, {}, 0}, {IDS_RX_DYNAMIC_PRBS, {}, 1}});
  m.Label(IDC_STATIC, IDS_RX_LENGTH);
  m.UInt(IDC_LENGTH, length);
  m.Check(IDC_LOOPBACK, IDS_RX_LOOPBACK, Bind(fields, "Loopback Delay Enable"));
  m.Check(IDC_WHITENING, IDS_RX_WHITENING, Bind(fields, "Whitening Enable"));
  if (txLevelKey != nullptr) {
    m.Label(IDC_STATIC, IDS_RX_TX_LEVEL_LABEL);
    m.Double(IDC_TX_LEVEL, Bind(fields, txLevelKey));
  }
  m.Label(IDC_STATIC, IDS_RX_TX_CHANNEL);
  m.UInt(IDC_TX_CHANNEL, Bind(fields, "TX Frequency"), 0, kLastChannel).enabled = single;
  m.Label(IDC_STATIC, IDS_RX_RX_CHANNEL);
  m.UInt(IDC_RX_CHANNEL, Bind(fields, "RX Frequency"), 0, kLastChannel).enabled =
      [single, scan](const DialogSession& s) { return single(s) && s.WorkingField<uint8_t>(scan.offset) == 0; };
  m.Group(IDC_STATIC, IDS_RX_GROUP_SCAN);
  m.Check(IDC_SCAN, IDS_RX_ENABLE, scan).enabled = single;
  const auto followStart = [start, count](DialogSession& s) {
    s.SetWorkingField<uint32_t>(count.offset, s.WorkingField<uint32_t>(start.offset));
  };
  m.Label(IDC_STATIC, IDS_RX_START);
  dlg::Control& first = m.UInt(IDC_START, start, 0, kLastChannel);
  first.enabled = scanning;
  first.onChange = followStart;
  m.Label(IDC_STATIC, IDS_RX_STOP);
  m.UInt(IDC_STOP, stop, 0, kLastChannel).enabled = scanning;
  // The scan's current channel starts where the start channel says whenever OK stores the block.
  m.onInit = followStart;
  // Taken out beforehand so that the guard holds a copy of the handle and no reference to `m`.
  const ModuleHandle module = m.Module();
  m.okGuard = [module, start, stop](const DialogSession& s) -> std::optional<dlg::Refusal> {
    // The controls limit each channel by itself; this compares the two. It applies with the scan
    // switched off as well, and StartScan likewise checks the range whether or not a scan is on.
    // Equal channels are accepted as a scan of one channel.
    if (s.WorkingField<uint32_t>(start.offset) > s.WorkingField<uint32_t>(stop.offset))
      return dlg::Refusal{LoadString(module, IDS_RX_START_ABOVE_STOP), IDC_START};
    return std::nullopt;
  };
}

void AddPacketsAndBits(dlg::DialogModel& m, std::span<const Field> fields) {
  const dlg::Binding packets = Bind(fields, "Packets"), length = Bind(fields, "Length of Testsequence");
  m.Label(IDC_STATIC, IDS_RX_PACKETS);
  m.UInt(IDC_PACKETS, packets);
  m.Label(IDC_STATIC, IDS_RX_NUMBER_OF_BITS);
  m.Derived(IDC_NUMBER_OF_BITS, [packets, length](const dlg::DialogSession& s) {
    // With length 27 and 1000 packets this shows 216000. The length is the same field the packet
    // type list rewrites, so a new type changes this number too.
    const uint32_t bits = s.WorkingField<uint32_t>(length.offset) * s.WorkingField<uint32_t>(packets.offset) * 8u;
    return std::to_string(bits);
  });
}

void AddRxDescriptionAndButtons(dlg::DialogModel& m, std::span<const Field> fields) {
  m.Group(IDC_STATIC, IDS_RX_GROUP_DESCRIPTION);
  m.Text(IDC_DESCRIPTION, Bind(fields, "Description"));
  // OK and Cancel pass their own id as the last argument, where the edit buttons pass 0 and act
  // through onClick.
  m.Button(kav::IDOK, 0, kav::IDOK);
  m.Button(kav::IDCANCEL, IDS_RX_CANCEL, kav::IDCANCEL);
}

}  // namespace kav::bt
