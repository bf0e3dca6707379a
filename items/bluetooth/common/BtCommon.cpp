// The function-group checks and command helpers of the Bluetooth items.
#include "BtCommon.h"

#include <cmath>
#include <deque>
#include <optional>

#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"

namespace kav::bt {

namespace {
// Reads the table at every call, so both group checks below compare with the tester's present
// entry; they take -1 there as a tester without the group.
int BluetoothGroup(const SubModuleLink& link) { return link.SecAddressTable[SecAddrBluetoothSig]; }
}  // namespace

bool TakeBluetoothGroup(SubModuleLink& link, ModuleHandle module, int wrongGroupId, int missingId) {
  const int group = BluetoothGroup(link);
  // This test precedes the one for a missing group, so a tester that stands on group 3 and has no
  // Bluetooth entry (-1) stops with the wrong-group text, not the missing one.
  if (link.CurrentSecAddress != 0 && link.CurrentSecAddress != group) {
    StopItemWithMessage(link, module, wrongGroupId);
    return false;
  }
  if (group == -1) {
    StopItemWithMessage(link, module, missingId);
    return false;
  }
  // Set only after both checks passed, so a stopped item leaves the selection as it was. Queue
  // takes its prefix from this field, so the item's commands depend on this step having run.
  link.CurrentSecAddress = group;
  return true;
}

bool InBluetoothGroup(SubModuleLink& link, ModuleHandle module, int stringId) {
  const int group = BluetoothGroup(link);
  // The -1 test is needed beside the comparison: a current address of -1 would otherwise equal a
  // missing entry and pass.
  if (group == -1 || link.CurrentSecAddress == 0 || link.CurrentSecAddress != group) {
    StopItemWithMessage(link, module, stringId);
    return false;
  }
  return true;
}

bool RequireConnected(SubModuleLink& link, ModuleHandle module, int notInCallId) {
  // The whole answer must match, unlike the prefix test in AwaitReady: an empty answer or one with
  // trailing text counts as not connected.
  if (NewestAnswer(link) == "CONN") return true;
  StopItemWithMessage(link, module, notInCallId);
  return false;
}

bool ReadResultParts(SubModuleLink& link, ModuleHandle module, size_t needed, int tooFewId) {
  if (SplitNewestAnswer(link) >= needed) return true;
  StopItemWithMessage(link, module, tooFewId);
  return false;
}

std::string PickText(ModuleHandle module, int32_t index, std::initializer_list<int> ids) {
  return index >= 0 && static_cast<size_t>(index) < ids.size() ? LoadString(module, ids.begin()[index]) : std::string();
}

void Queue(SubModuleLink& link, std::string_view command) {
  // With group 2 current, "SIGN:STAT?" goes out as "2;SIGN:STAT?". The group is read when the
  // command is queued. The command is appended outside Format, so a percent sign in it stays
  // literal.
  link.TesterCommands.push_back(Format("%i;", link.CurrentSecAddress) + std::string(command));
}

bool AwaitReady(SubModuleLink& link, ModuleHandle module, int& polls, int maxPolls, int delayMs, int notReadyId) {
  // An answer shorter than three characters, even an empty one, compares unequal without an error
  // and counts as not ready.
  if (NewestAnswer(link).compare(0, 3, "RDY") == 0) {
    polls = 0;
    return true;
  }
  // With maxPolls 5, five answers that are not ready each lead to another poll and the sixth stops
  // the item. Both ways out clear the counter, so the next measurement starts with its full
  // allowance.
  if (++polls > maxPolls) {
    polls = 0;
    StopItemWithMessage(link, module, notReadyId);
    return false;
  }
  // The true that follows says only that the item was not stopped. The counter tells the two cases
  // apart: it is at least 1 here and 0 once the tester was ready.
  PollAgain(link, delayMs);
  return true;
}

const char* TestModeWord(int32_t scenario) {
  return scenario == kTxTest ? "TXT" : scenario == kLoopback ? "LBT" : nullptr;
}

const char* PacketWord(int32_t packet) {
  // The order is that of the "Packet Type" index and must match the lengths in PayloadLength.
  static const char* const kWords[kPacketTypes] = {"DH1", "DH3", "DH5"};
  return packet >= 0 && packet < kPacketTypes ? kWords[packet] : nullptr;
}

int PayloadLength(int32_t packet) {
  static const int kLengths[kPacketTypes] = {27, 183, 339};
  return packet >= 0 && packet < kPacketTypes ? kLengths[packet] : 0;
}

bool QueuePacketType(SubModuleLink& link, int32_t scenario, int32_t packet) {
  const char* mode = TestModeWord(scenario);
  const char* word = PacketWord(packet);
  // Both words are looked up before anything is queued, so an unknown index cannot leave half a
  // setting behind.
  if (mode == nullptr || word == nullptr) return false;
  Queue(link, Format("PROC:SSIG:TMOD:%s:PTYP %s", mode, word));
  // Loopback with packet type 1 gives "PROC:SSIG:TMOD:LBT:LOTS:DH3P 183".
  Queue(link, Format("PROC:SSIG:TMOD:%s:LOTS:%sP %i", mode, word, PayloadLength(packet)));
  return true;
}

void QueueTxLevelAndPacket(SubModuleLink& link, double txLevel, int32_t scenario, int32_t packet) {
  // The level is sent with one decimal, -40 as "-40.0", and goes out even when the packet type is
  // off its list and queues nothing.
  Queue(link, Format("CONF:MSIG:TXL %3.1f", txLevel));
  QueuePacketType(link, scenario, packet);
}

void QueueHoppingScheme(SubModuleLink& link, int32_t hopping) {
  if (hopping == 0) Queue(link, "PROC:SIGN:HSCH EUSA;*OPC?");
  else if (hopping == 1) Queue(link, "PROC:SIGN:HSCH RXTX;*OPC?");
}

void QueueTestMode(SubModuleLink& link, int32_t scenario, std::string_view pattern) {
  const char* mode = TestModeWord(scenario);
  if (mode == nullptr) return;
  Queue(link, Format("PROC:SSIG:TMOD:TMTY %s", mode));
  // Only the last command of the step may ask for completion. In TX test that is the pattern; in
  // loopback the whitening command follows and carries "*OPC?", so either way one answer comes
  // back.
  QueuePattern(link, scenario, pattern, scenario == kTxTest);
  if (scenario == kLoopback) Queue(link, "PROC:SSIG:TMOD:LBT:WHIT OFF;*OPC?");
}

void QueuePattern(SubModuleLink& link, int32_t scenario, std::string_view pattern, bool answered) {
  const char* mode = TestModeWord(scenario);
  if (mode == nullptr) return;
  Queue(link, Format("PROC:SSIG:TMOD:%s:PATT ", mode) + std::string(pattern) + (answered ? ";*OPC?" : ""));
}

void QueueDeviceChannel(SubModuleLink& link, int32_t scenario, uint32_t tx, uint32_t rx, bool answered) {
  const char* end = answered ? ";*OPC?" : "";
  // TX test sends one channel and ignores `rx`. Loopback sends both, transmit first: tx 0 and rx
  // 78 give "PROC:SSIG:LBT:FREQ 0,78;*OPC?".
  if (scenario == kTxTest) Queue(link, Format("PROC:SSIG:TXT:FREQ %i%s", static_cast<int>(tx), end));
  else if (scenario == kLoopback)
    Queue(link, Format("PROC:SSIG:LBT:FREQ %i,%i%s", static_cast<int>(tx), static_cast<int>(rx), end));
}

void QueueModulationSetup(SubModuleLink& link, uint32_t bursts) {
  Queue(link, "CONF:MOD:DEV:CONT:REP SING,NONE,NONE");
  Queue(link, "CONF:MOD:DEV:CONT:RMOD SCAL");
  Queue(link, Format("CONF:MOD:DEV:CONT:STAT %i", static_cast<int>(bursts)));
  Queue(link, "CONF:MOD:DEV:MMOD SING");
  Queue(link, "CONF:MOD:DEV:MFR:UNIT CH");
}

void QueueModulationMeasurement(SubModuleLink& link, std::string_view query) {
  // The start is queued ahead of the query, so the values fetched belong to this run.
  Queue(link, "INIT:MOD:DEV");
  Queue(link, query);
}

std::string TxModeHeaderLine(ModuleHandle module, const TxModeTexts& t, int32_t hopping, int32_t packet,
                             uint32_t length, int32_t scenario) {
  const std::string hop = PickText(module, hopping, {t.europeUsa, t.singleFrequency});
  const std::string type = PickText(module, packet, {t.dh1, t.dh3, t.dh5});
  const std::string mode = PickText(module, scenario, {t.txTest, t.loopback});
  // The library's header string is itself the format, so its placeholders must be text, text,
  // integer, text in this order. An index off its list prints as empty text.
  return Format(LoadString(module, t.header).c_str(), hop.c_str(), type.c_str(), static_cast<int>(length),
                mode.c_str());
}

bool TxModeReportStart(SubModuleLink& link, ModuleHandle module, const TxModeTexts& t, int32_t hopping, int32_t packet,
                       uint32_t& length, int32_t scenario, int part) {
  if (const int payload = PayloadLength(packet); payload != 0) length = static_cast<uint32_t>(payload);
  if (part != 0) return false;
  link.ShowTestSetHeader(TxModeHeaderLine(module, t, hopping, packet, length, scenario).c_str(), true);
  return true;
}

// -3 beats 2, while 2 against -2 stays 2. Comparisons with a NaN are false, so the first value is
// returned if either one is NaN.
double LargestOfTwo(double first, double second) { return std::fabs(second) > std::fabs(first) ? second : first; }

void JudgeResultValue(SubModuleLink& link, std::initializer_list<size_t> parts, double& value, LimitTest test,
                      double lower, double upper, uint8_t& passed, uint8_t& executed) {
  // `nan` records the tester's own "NAN" in any part, `read` that every part gave a number. They
  // are separate because a part that cannot be read need not be a "NAN".
  bool nan = false, read = true;
  for (const size_t k : parts) {
    nan = nan || PartIsNan(link.AnswerParts, k);
    read = read && ReadPart(link.AnswerParts, k).has_value();
  }
  // The caller has already computed `value` from these parts. It is judged before the code below
  // replaces it, because the limits must see it as first read.
  if (nan)
    JudgeReading(link, std::nullopt, test, lower, upper, passed, executed);
  else
    JudgeReading(link, read ? std::optional<double>(value) : std::nullopt, value, test, lower, upper, passed,
                 executed);
  if (read) {
    if (IsNoNumber(value)) value = kNoNumber;
    return;
  }
  // Kept of a value the tester did not give in full: of several parts the largest of those it gave (the one rule
  // that joins them), no number where it gave none.
  std::optional<double> kept;
  // Readings of -7 and 5 beside an unreadable third part keep -7.
  for (const size_t k : parts) {
    if (const std::optional<double> reading = ReadPart(link.AnswerParts, k))
      kept = kept ? LargestOfTwo(*kept, *reading) : *reading;
  }
  value = KeptReading(kept);
}

void DrawGraphRuns(SubModuleLink& link, Rect& plot, graphaxis& x, graphaxis& y, Color colour,
                   std::initializer_list<std::initializer_list<GraphPoint>> runs) {
  ReportSurface* dc = link.Canvas.ReportDC;
  // Leaves before a pen is selected, so there is nothing to restore on this path.
  if (link.Canvas.ExportMode || dc == nullptr) return;
  // Integer division scales the line with the resolution: 600 pixels per inch give 6, 96 give 1.
  const Pen old = dc->SelectPen(Pen{PenStyle::Solid, link.Canvas.PixelsPerInch / 90, colour});
  for (const auto& run : runs) {
    // Reset for each run, so separate runs are not joined; a run of one point only moves the
    // position.
    bool first = true;
    for (const GraphPoint& point : run) {
      int px = 0, py = 0;
      link.GetCoordinate(plot, point.x, point.y, px, py, &x, &y);
      if (first) dc->MoveTo(px, py);
      else dc->LineTo(px, py);
      first = false;
    }
  }
  dc->SelectPen(old);
}

void AddResultRows(std::vector<Field>& rows, const std::string& key, size_t valueAt, size_t passedAt,
                   size_t executedAt, bool executedFirst) {
  // Composed keys must live as long as the library's field tables.
  static std::deque<std::string> keys;
  // The fields hold bare pointers into `keys`. Adding at the end of a deque does not move its
  // elements, so earlier pointers stay valid; a vector could relocate them. No key is ever
  // removed.
  const auto row = [&](std::string name, size_t at, ParamType type) {
    rows.push_back(Field{keys.emplace_back(std::move(name)).c_str(), at, type, 0, 0.0, nullptr, nullptr, 0.0});
  };
  row(key, valueAt, ParamType::Double);
  if (executedFirst) row(key + " Executed", executedAt, ParamType::UInt8);
  row(key + " Passed", passedAt, ParamType::Bool);
  if (!executedFirst) row(key + " Executed", executedAt, ParamType::UInt8);
}

namespace {
constexpr int IDC_STATIC = -1;
}  // namespace

TestModeControls AddTestModeControls(dlg::DialogModel& m, std::span<const Field> fields, bool packetList,
                                     bool rxOnlyWhenSplit) {
  TestModeControls made{};
  m.Picture(9002, 9001);
  m.Group(IDC_STATIC, IDS_DLG_GROUP_TEST_MODE);
  m.Label(IDC_STATIC, IDS_DLG_TEST_MODE);
  m.Combo(7001, Bind(fields, "Scenario"), {{0, "TX Test", kTxTest}, {0, "Loopback", kLoopback}});
  m.Label(IDC_STATIC, IDS_DLG_HOPPING);
  made.hopping =
      &m.Combo(7002, Bind(fields, "Hopping Scheme"), {{IDS_DLG_HOP_EUROPE, {}, 0}, {IDS_DLG_HOP_SINGLE, {}, 1}});
  if (packetList) {
    m.Label(IDC_STATIC, IDS_DLG_PACKET);
    // The byte counts in these texts repeat the table in PayloadLength, and the stored values are
    // its indices; change them together.
    m.Combo(7003, Bind(fields, "Packet Type"),
            {{0, "DH1 ( 27 byte )", 0}, {0, "DH3 ( 183 byte )", 1}, {0, "DH5 ( 339 byte )", 2}});
  }
  const struct {
    int id;
    const char* key;
    bool rx;
  } channels[] = {{7007, "TX Frequency 1", false}, {7008, "RX Frequency 1", true},
                  {7009, "TX Frequency 2", false}, {7010, "RX Frequency 2", true},
                  {7013, "TX Frequency 3", false}, {7014, "RX Frequency 3", true}};
  const dlg::Binding scenario = Bind(fields, "Scenario"), hopping = Bind(fields, "Hopping Scheme");
  // Labels take consecutive string ids from IDS_DLG_TX1, so the order of `channels` must follow
  // the string table.
  int label = IDS_DLG_TX1, n = 0;
  for (const auto& c : channels) {
    m.Label(IDC_STATIC, label++);
    dlg::Control& edit = m.UInt(c.id, Bind(fields, c.key), 0, 78);
    // The table alternates transmit and receive, so n / 2 is the channel set: entries 0 and 1 give
    // set 0, entries 4 and 5 set 2.
    if (c.rx) made.rx[n / 2] = &edit;
    else made.tx[n / 2] = &edit;
    ++n;
    if (c.rx && rxOnlyWhenSplit) {
      // The bindings are captured by value because the rule runs after this function has returned.
      // It reads the dialog's working values, so loopback with the Europe/USA scheme (1 and 0)
      // keeps the receive edits disabled.
      edit.enabled = [scenario, hopping](const dlg::DialogSession& s) {
        return s.WorkingField<int32_t>(scenario.offset) >= 1 && s.WorkingField<int32_t>(hopping.offset) >= 1;
      };
    }
  }
  m.Group(IDC_STATIC, 0);
  m.Label(IDC_STATIC, IDS_DLG_TX_LEVEL);
  m.Double(7011, Bind(fields, "TX Level"));
  return made;
}

void AddMeasurementsStart(dlg::DialogModel& m, std::span<const Field> fields) {
  m.Group(IDC_STATIC, IDS_DLG_GROUP_MEASUREMENTS);
  m.Label(IDC_STATIC, IDS_DLG_BURSTS);
  m.UInt(9043, Bind(fields, "Bursts"));
  m.Group(IDC_STATIC, IDS_DLG_GROUP_LIMITS).nesting = 1;
  constexpr int kHeader = 1;
  // The empty title stands over the column of row labels. Row 1 is taken by these titles, so limit
  // rows need another `y`.
  m.Label(IDC_STATIC, 0).y = kHeader;
  m.Label(IDC_STATIC, IDS_DLG_LOWER).y = kHeader;
  m.Label(IDC_STATIC, IDS_DLG_UPPER).y = kHeader;
}

void AddLimitRow(dlg::DialogModel& m, std::span<const Field> fields, int y, int labelId, int lowerId,
                 const char* lowerKey, int upperId, const char* upperKey) {
  m.Label(IDC_STATIC, labelId).y = y;
  // An empty label fills the place of a missing edit, so the other edit stays under its own title.
  // The key that belongs to id 0 is not used.
  if (lowerId != 0) m.Double(lowerId, Bind(fields, lowerKey)).y = y;
  else m.Label(IDC_STATIC, 0).y = y;
  if (upperId != 0) m.Double(upperId, Bind(fields, upperKey)).y = y;
  else m.Label(IDC_STATIC, 0).y = y;
}

dlg::Control& AddDescriptionAndButtons(dlg::DialogModel& m, std::span<const Field> fields) {
  m.Group(IDC_STATIC, IDS_DLG_GROUP_DESCRIPTION);
  // The reference is returned after the buttons were added, so the model must not move its
  // controls as it grows.
  dlg::Control& description = m.Text(9019, Bind(fields, "Description"));
  m.Button(kav::IDOK, 0, kav::IDOK);
  m.Button(kav::IDCANCEL, IDS_DLG_CANCEL, kav::IDCANCEL);
  return description;
}

}  // namespace kav::bt
