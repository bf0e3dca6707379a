// Conformance rules over whole measuring runs of one item plug-in: every limit its dialogs offer acts on its own result, every value the tester gave stands under one label.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "DialogFields.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "MeasuringContexts.h"
#include "kav/DialogModel.h"
#include "kav/ExportData.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/Tick.h"

namespace {

using kav::test::LoadedItem;
namespace dlg = kav::dlg;

// ---------------------------------------------------------------- the item under test

// The library the conformance run was started for (its first argument), or empty for a run over a folder.
std::string LibraryPath() {
  const std::vector<std::string> args = ::testing::internal::GetArgvs();
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--all") return {};
    if (args[i].rfind("--", 0) == 0) continue;
    if (args[i].size() > 3 && args[i].compare(args[i].size() - 3, 3, ".so") == 0) return args[i];
  }
  return {};
}

std::string LibraryName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  return name.substr(0, name.size() - 3);
}

// ---------------------------------------------------------------- the table of reasoned exceptions

// A limit field of an item that the rule below does not hold for, and why: a limit the item shows but never judges,
// one whose verdict an instrument gives, a rule that judges it together with another. `key` is a tag ("ACP1_Upper_
// Limit", with the elements of an array "Limits", "Limits[1]" ...; the bare key names them all), or "*" and the start
// of the tags it names ("*MAC"). A pending row is a fault, or a place the guided run does not reach, known and not yet
// mended: the check shows what it sees there and goes on. A row whose limits all hold to the rule fails the check.
struct LimitException {
  const char* lib;
  const char* key;
  const char* reason;
  bool pending = false;
};

constexpr const char* kAnalyzerJudges =
    "the analyzer judges each range against the limit line the item sends it (a command that carries the limit); its "
    "fail count decides the line, not the peak the line shows";
constexpr const char* kAclrEither =
    "an adjacent channel passes on its ratio or on its absolute level: with the other of the two open, closing one "
    "cannot fail it";

const LimitException kLimitExceptions[] = {
    {"AmpsModulation", "ST_Peak_Deviation_Lower_Limit",
     "the system's key: the ST deviation's upper limit is stored under \"ST Peak Deviation Lower Limit\", so closed "
     "as a lower limit it opens further"},
    {"AmpsModulation", "SAT_Peak_Deviation_Upper_Limit[1]",
     "the system's key: the ST deviation's lower limit is stored under a second \"SAT Peak Deviation Upper Limit\", "
     "so closed as an upper limit it opens further"},
    {"AmpsRxHum", "AF_Voltage_Lower_Limit",
     "the limits dialog offers the AF voltage row, but the item measures and judges only hum and noise"},
    {"AmpsRxHum", "AF_Voltage_Upper_Limit",
     "the limits dialog offers the AF voltage row, but the item measures and judges only hum and noise"},
    {"Ana3gTxSpur1", "Limits", kAnalyzerJudges},
    {"Ana3gTxSpur2", "Limits", kAnalyzerJudges},
    {"BtAdjPower", "Limit_Channels__plus__minus_2",
     "the report lines show the channel powers without their limits, which only the graph's limit line shows"},
    {"BtAdjPower", "Limit_Channels__plus__minus_3",
     "the report lines show the channel powers without their limits, which only the graph's limit line shows"},
    {"BtOutputPower", "Limit_Control_Average",
     "the power-control run, where this limit judges the minimum power, ends early (\"The number of return values was "
     "unexpected low !\"): mended with the output power item on the branch of issue 50",
     true},
    {"C2kSuite", "CDP_Upper_Limit",
     "the code domain power goes to the tester with its limit; no mode of the guided run reaches the command that "
     "carries it (to be looked into)",
     true},
    {"TdmaSuite", "*MAC",
     "the run measures at the power level of the defaults: only the limit row of that MAC level judges it"},
    {"WcdmaPhaseJump", "Dynamic_PHD_Upper_Limit",
     "offered by the dialog and used by the demo only: the tester counts the discontinuities above its own dynamic "
     "limit, and the count is shown without a verdict"},
    {"WcdmaPhaseJump", "Static_PHD_Upper_Limit",
     "a discontinuity over the limit fails only with a minimum distance of five or more (answer part 7): the scripted "
     "distance is 1"},
    {"WcdmaSuite", "ACLR_Absolute_Level_Peak_Upper_Limit", kAclrEither},
    {"WcdmaSuite", "ACLR_Absolute_Level_RMS_Upper_Limit", kAclrEither},
    {"WcdmaSuite", "ACLR_Channel__minus_1_Peak_Upper_Limit", kAclrEither},
    {"WcdmaSuite", "ACLR_Channel__minus_1_RMS_Upper_Limit", kAclrEither},
    {"WcdmaSuite", "ACLR_Channel__minus_2_Peak_Upper_Limit", kAclrEither},
    {"WcdmaSuite", "ACLR_Channel__minus_2_RMS_Upper_Limit", kAclrEither},
    {"WcdmaSuite", "ACLR_Channel__plus_1_Peak_Upper_Limit", kAclrEither},
    {"WcdmaSuite", "ACLR_Channel__plus_1_RMS_Upper_Limit", kAclrEither},
    {"WcdmaSuite", "ACLR_Channel__plus_2_Peak_Upper_Limit", kAclrEither},
    {"WcdmaSuite", "ACLR_Channel__plus_2_RMS_Upper_Limit", kAclrEither},
    {"WcdmaSuite", "*Innerloop_TPC_Test",
     "the inner loop power control test: no mode of the guided run reaches its judgement (to be looked into)", true},
};

// The row for a limit field: by its key, the array it is an element of, or a row for "*" or "*<start of the key>".
const LimitException* LimitRow(const std::string& lib, const std::string& key) {
  for (const LimitException& e : kLimitExceptions) {
    if (lib != e.lib) continue;
    const std::string_view k = e.key;
    if (key == k || key.rfind(std::string(k) + "[", 0) == 0) return &e;
    if (!k.empty() && k[0] == '*' && key.rfind(std::string(k.substr(1)), 0) == 0) return &e;
  }
  return nullptr;
}

// ---------------------------------------------------------------- the report as lines

// A result line as the exports take it: under which heading and name, with which limits, value and verdict.
struct Line {
  std::string heading, name, condition, label;
  std::optional<double> lower, upper;  // a limit the line shows; none for a limit that does not exist
  std::string lowerText, upperText;    // limits given as texts
  std::optional<double> value;         // none for a verdict without a value
  int verdict = -1;                    // 1 passed, 0 failed, -1 none
  int state = 0;                       // 0 not performed, 0xFF invalid, other measured

  // The line's place in the report: its labels and how many lines with the same labels came before it.
  std::string key;
  bool Judged() const { return (verdict == 0 || verdict == 1) && state != 0 && state != 0xFF; }
  std::string Title() const {
    std::string t = name;
    if (!condition.empty()) t += " " + condition;
    if (!label.empty()) t += " [" + label + "]";
    return heading.empty() ? t : heading + ": " + t;
  }
};

// The link hands every result line over in the forms with an unsigned char verdict (it turns a bool verdict into
// one): the bool forms are left to the base.
class CollectingExporter : public ExportData {
public:
  using ExportData::ShowResult;
  std::vector<Line> lines;

  void ShowTestSetHeader(uint32_t, const char* text) override { heading_ = text ? text : ""; }
  void ShowTestName(uint32_t, const char* name, const char* condition, const char* label) override {
    name_ = name ? name : "";
    condition_ = condition ? condition : "";
    label_ = label ? label : "";
  }
  void ShowInvalid(uint32_t) override { Add({}, {}, {}, -1, 0xFF); }

  void ShowResult(uint32_t, const char* lo, const char* hi, double v, const char*, unsigned char verdict,
                  unsigned char state) override {
    Line& l = Add({}, {}, v, verdict, state);
    l.lowerText = lo ? lo : "";
    l.upperText = hi ? hi : "";
  }
  void ShowResult(uint32_t, bool, bool, bool, const char*, unsigned char verdict, unsigned char state) override {
    Add({}, {}, {}, verdict, state);
  }
  void ShowResult(uint32_t, bool, bool, int v, const char*, unsigned char verdict, unsigned char state) override {
    Add({}, {}, v, verdict, state);
  }
  void ShowResult(uint32_t, bool, bool, double v, const char*, unsigned char verdict, unsigned char state) override {
    Add({}, {}, v, verdict, state);
  }
  void ShowResult(uint32_t, int lo, bool, int v, const char*, unsigned char verdict, unsigned char state) override {
    Add(lo, {}, v, verdict, state);
  }
  void ShowResult(uint32_t, double lo, bool, double v, const char*, unsigned char verdict,
                  unsigned char state) override {
    Add(lo, {}, v, verdict, state);
  }
  void ShowResult(uint32_t, bool, int hi, int v, const char*, unsigned char verdict, unsigned char state) override {
    Add({}, hi, v, verdict, state);
  }
  void ShowResult(uint32_t, bool, double hi, double v, const char*, unsigned char verdict,
                  unsigned char state) override {
    Add({}, hi, v, verdict, state);
  }
  void ShowResult(uint32_t, int lo, int hi, int v, const char*, unsigned char verdict, unsigned char state) override {
    Add(lo, hi, v, verdict, state);
  }
  void ShowResult(uint32_t, double lo, double hi, double v, const char*, unsigned char verdict,
                  unsigned char state) override {
    Add(lo, hi, v, verdict, state);
  }
private:
  Line& Add(std::optional<double> lo, std::optional<double> hi, std::optional<double> v, int verdict, int state) {
    Line l;
    l.heading = heading_;
    l.name = name_;
    l.condition = condition_;
    l.label = label_;
    l.lower = lo;
    l.upper = hi;
    l.value = v;
    l.verdict = verdict == 0 || verdict == 1 ? verdict : -1;
    l.state = state;
    const std::string labels = l.heading + "\x1f" + l.name + "\x1f" + l.condition + "\x1f" + l.label;
    l.key = labels + "#" + std::to_string(seen_[labels]++);
    lines.push_back(std::move(l));
    return lines.back();
  }
  std::string heading_, name_, condition_, label_;
  std::map<std::string, int> seen_;
};

// The item's report of `params` and `meas` as the text export takes it.
std::vector<Line> ReportOf(TestItems* item, std::vector<uint8_t>& params, std::vector<uint8_t>& meas) {
  SubModuleLink link;
  kav::RecordingSurface surface;
  kav::ReportFont fonts[8];
  kav::test::PrepareCanvas(link, &surface, fonts);
  CollectingExporter exporter;
  link.Canvas.ExportMode = true;
  link.ActiveExporter = &exporter;
  link.ExportDat = true;
  for (int part = 0; part < 1000; ++part)
    if (item->DisplayResult(&link, params.data(), meas.data(), part)) break;
  link.Canvas.ReportDC = nullptr;
  link.ActiveExporter = nullptr;
  return exporter.lines;
}

// ---------------------------------------------------------------- a run where the item measures

// The answer the tester gives to the n-th query of a run: a number for every part, none given twice in a run of up to
// kDistinctAnswers queries (the n-th query's part i is 1.00003 + n/20 + ((37 i) mod 320)/10000, so that neither two
// parts nor the steps between neighbouring parts are alike, and none is a whole number a count would give), kept small so that every reading lies well inside the limits
// moved below. More parts than any answer an item reads holds (a trace, a pattern's points).
constexpr int kAnswerParts = 320;
constexpr int kDistinctAnswers = 200;

double PartValue(int n, int i) { return 1.00003 + n / 20.0 + ((37 * i) % kAnswerParts) / 10000.0; }

const std::string& NumberAnswer(size_t n) {
  static const std::vector<std::string> answers = [] {
    std::vector<std::string> all;
    for (int k = 0; k < kDistinctAnswers; ++k) {
      std::string text;
      for (int i = 0; i < kAnswerParts; ++i) {
        if (i) text += ',';
        text += kav::Format("%.5f", PartValue(k, i));
      }
      all.push_back(std::move(text));
    }
    return all;
  }();
  return answers[n % answers.size()];
}

// The words the items' polls wait for, after the numbers: a guided run takes the first that lets the item go on.
const char* const kWords[] = {"CEST", "RF1",  "REG",  "TEST", "VCES", "TCES", "SYNC", "SSL", "SOFF", "TED",
                              "CONN", "ATT",  "RMIN", "RMAX", "CSW",  "CED",  "SOP",  "ON",  "HOLD", "BATC",
                              "AUT",  "AUD",  "VCEL", "SON",  "SBY",  "RDY",  "PARK", "PAG", "INQ",  "FULL",
                              "ALER", "ACEL", "RUN",  "OFF",  "IDLE", "0",    "1",    "MATC", "OK",   "NMAT"};
constexpr size_t kNumber = 0;  // the candidate that stands for NumberAnswer
constexpr size_t kCandidates = 1 + std::size(kWords);

std::string Candidate(size_t c, size_t n) { return c == kNumber ? NumberAnswer(n) : std::string(kWords[c - 1]); }

struct ItemRun {
  bool ended = false;
  int furthestStep = 0;
  int steps = 0;
  int32_t passed = 0, failed = 0;
  std::vector<std::string> commands;
  // How each answered step ended: 0 stopped, 1 repeated, 2 done, 3 went on.
  std::vector<int> ends;
  std::vector<uint8_t> params, meas;
};

constexpr int kMaxRunSteps = 2000;
constexpr uint32_t kStartTick = 1000000;

// Runs the item from `params` in its measuring context, the n-th query answered by candidate `choice(n)`.
ItemRun RunItem(TestItems* item, const MeasuringContext& row, const std::vector<uint8_t>& params,
            const std::function<size_t(size_t)>& choice, size_t maxAnswered = SIZE_MAX) {
  kav::test::ScopedDialogs dialogs;
  kav::test::ScopedPort port;
  kav::test::ManualClock clock(kStartTick);
  ItemRun run;
  run.params = params;
  run.meas.assign(static_cast<size_t>(std::clamp(item->GetMeasDataSize(run.params.data()), 0, 1 << 24)), 0);
  SubModuleLink link;
  for (int32_t& address : link.SecAddressTable) address = ++link.LastSecAddress;
  link.CurrentSecAddress = row.group < SecAddrCount ? link.SecAddressTable[row.group] : 0;
  link.SavedSecAddress = -1;
  link.ItemIndex = 0;
  link.ItemCount = 1;
  link.TesterOptions = kAllTesterOptions;
  struct Channel {
    kav::StringList* commands;
    kav::StringList* answers;
    int32_t* count;
  };
  const Channel channels[] = {{&link.TesterCommands, &link.TesterAnswers, &link.TesterAnswerCount},
                              {&link.Aux1Commands, &link.Aux1Answers, &link.Aux1AnswerCount},
                              {&link.Aux2Commands, &link.Aux2Answers, &link.Aux2AnswerCount},
                              {&link.AuxSerialCommands, &link.AuxSerialAnswers, &link.AuxSerialAnswerCount}};
  uint64_t elapsed = 0;
  link.StepNumber = 0;
  for (; run.steps < kMaxRunSteps && run.ends.size() < maxAnswered; ++run.steps) {
    link.StepResult = StepContinue;
    link.StepDelay = 0;
    link.TransferFlags = 0;
    link.ItemDone = true;
    run.furthestStep = std::max(run.furthestStep, static_cast<int>(link.StepNumber));
    item->ExecuteTest(&link, run.params.data());
    size_t answered = 0;
    for (const Channel& c : channels) {
      if (c.commands->empty()) continue;
      run.commands.insert(run.commands.end(), c.commands->begin(), c.commands->end());
      if (c.commands->back().find('?') == std::string::npos) continue;
      const size_t n = run.ends.size() + answered;
      c.answers->push_back(Candidate(choice(n), n));
      ++*c.count;
      ++answered;
    }
    item->EvaluateResult(&link, run.params.data(), run.meas.data());
    for (const Channel& c : channels) c.commands->clear();
    link.Aux1DeviceName.clear();
    link.Aux2DeviceName.clear();
    const int result = link.StepResult;
    const bool leaves = link.ItemDone || result == StepToTestEnd || result == StepPause ||
                        result == StepJumpBack || result == StepJumpForward;
    const int end = result == StepToTestEnd ? 0 : leaves ? 2 : result == StepContinue ? 3 : 1;
    run.ends.insert(run.ends.end(), answered, end);
    elapsed += static_cast<uint64_t>(std::max(0, link.StepDelay));
    if (result == StepRepeat) elapsed += 1000;
    clock.Set(static_cast<uint32_t>(kStartTick + elapsed));
    if (leaves) {
      run.ended = true;
      break;
    }
    if (result == StepContinue) ++link.StepNumber;
  }
  run.passed = link.PassedCount;
  run.failed = link.FailedCount;
  link.TesterOptions = "";
  return run;
}

// The answers that lead the item through its measurement: for each query, the number, unless another candidate takes
// the item to a later step within the next kLookAhead queries (a call state it must see before it measures, a ready
// word its poll waits for). Past kMaxGuided queries, or once the trials took kGuideSteps steps, numbers.
constexpr size_t kMaxGuided = 120;
constexpr size_t kLookAhead = 3;
constexpr long kGuideSteps = 150000;

std::vector<size_t> GuideAnswers(TestItems* item, const MeasuringContext& row, const std::vector<uint8_t>& params) {
  std::vector<size_t> chosen;
  long steps = 0;
  for (bool goesOn = true; goesOn && chosen.size() < kMaxGuided && steps < kGuideSteps;) {
    const size_t at = chosen.size();
    size_t best = kNumber;
    // The furthest step reached, how many queries the item went on to, and how the step of this query ended.
    std::tuple<int, size_t, int> bestScore{-1, 0, -1};
    for (size_t c = 0; c < kCandidates; ++c) {
      const ItemRun run = RunItem(
          item, row, params, [&](size_t n) { return n < at ? chosen[n] : n == at ? c : kNumber; },
          at + 1 + kLookAhead);
      steps += run.steps;
      if (run.ends.size() <= at) return chosen;  // the run ends before this query
      const std::tuple<int, size_t, int> score{run.furthestStep, run.ends.size(), run.ends[at]};
      if (score > bestScore) {
        best = c;
        bestScore = score;
      }
      // A number that lets the item go on to further queries leads it where it measures.
      if (c == kNumber && run.ends[at] == 3 && !run.ended) break;
    }
    goesOn = std::get<2>(bestScore) == 3 || std::get<2>(bestScore) == 1;
    chosen.push_back(best);
  }
  return chosen;
}

// ---------------------------------------------------------------- the limit fields the dialogs offer

// A number field an item's dialogs bind: where it lies in the parameter block and under which key it is stored.
struct OfferedField {
  long offset;
  dlg::FieldType type;
  std::string key;
};

size_t SizeOf(dlg::FieldType type) { return type == dlg::FieldType::Bool ? 0 : kav::FieldTypeSize(type); }

// Writes `value` into the field, held to what its type can hold.
void PutNumber(std::vector<uint8_t>& block, long offset, dlg::FieldType type, double value) {
  auto put = [&](auto v) {
    using T = decltype(v);
    const double lo = static_cast<double>(std::numeric_limits<T>::lowest());
    const double hi = static_cast<double>(std::numeric_limits<T>::max());
    const T held = static_cast<T>(std::clamp(value, lo, hi));
    std::memcpy(block.data() + offset, &held, sizeof held);
  };
  switch (type) {
    case dlg::FieldType::Int8: put(int8_t{}); break;
    case dlg::FieldType::UInt8: put(uint8_t{}); break;
    case dlg::FieldType::Int16: put(int16_t{}); break;
    case dlg::FieldType::UInt16: put(uint16_t{}); break;
    case dlg::FieldType::Int32:
    case dlg::FieldType::Long: put(int32_t{}); break;
    case dlg::FieldType::UInt32:
    case dlg::FieldType::ULong: put(uint32_t{}); break;
    case dlg::FieldType::Float: put(float{}); break;
    case dlg::FieldType::Double: put(double{}); break;
    default: break;
  }
}

// The key SaveParameter stores a field under: the one whose text changes when the field does.
std::string KeyOf(TestItems* item, const std::vector<uint8_t>& params, long offset, dlg::FieldType type) {
  auto saved = [&](const std::vector<uint8_t>& block) {
    SubModuleLink link;
    std::vector<uint8_t> copy = block;
    link.ClearParams();
    item->SaveParameter(&link, copy.data());
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i < link.ParamTags.size() && i < link.ParamValues.size(); ++i)
      pairs.emplace_back(link.ParamTags[i], link.ParamValues[i]);
    return pairs;
  };
  const auto before = saved(params);
  std::vector<uint8_t> moved = params;
  PutNumber(moved, offset, type, 12345.0);
  const auto after = saved(moved);
  for (size_t i = 0; i < before.size() && i < after.size(); ++i)
    if (before[i] != after[i]) return before[i].first;
  return {};
}

// The limit fields of the item's dialogs: number fields stored under a key that names a limit or a tolerance. With
// `everyBox`, the parameters with every check box of the dialogs ticked (every test and mode they offer on).
// A mode the dialogs offer: a choice of a radio group or list, as the parameters with every box ticked and that choice.
struct Mode {
  std::string name;
  std::vector<uint8_t> params;
};

std::vector<OfferedField> LimitFields(TestItems* item, const std::vector<uint8_t>& params,
                                      std::vector<uint8_t>* everyBox = nullptr, std::vector<Mode>* modes = nullptr) {
  const kav::test::DialogFields collector = kav::test::FieldsOfTheDialogs(item, params);
  // A level setting ("Lower TCH Level") is no limit.
  static const std::regex kLimitKey("limit|toleran|lower|upper", std::regex::icase), kLevel("level", std::regex::icase);
  std::vector<OfferedField> fields;
  for (const auto& [offset, type] : collector.numbers) {
    if (SizeOf(type) == 0 || static_cast<size_t>(offset) + SizeOf(type) > params.size()) continue;
    std::string key = KeyOf(item, params, offset, type);
    if (key.empty() || !std::regex_search(key, kLimitKey)) continue;
    if (std::regex_search(key, kLevel) && !std::regex_search(key, std::regex("limit|toleran", std::regex::icase)))
      continue;
    // The elements of an array share its key: each is named by its place.
    const int before = static_cast<int>(std::count_if(fields.begin(), fields.end(), [&](const OfferedField& f) {
      return f.key == key || f.key.rfind(key + "[", 0) == 0;
    }));
    if (before > 0) key += "[" + std::to_string(before) + "]";
    fields.push_back({offset, type, std::move(key)});
  }
  if (everyBox) {
    *everyBox = kav::test::EveryBoxTicked(collector, params);
    for (const auto& [offset, choice] : collector.choices) {
      const auto& [type, codes] = choice;
      const size_t size = kav::FieldTypeSize(type);
      if (!modes || size == 0 || static_cast<size_t>(offset) + size > params.size()) continue;
      for (int32_t code : codes) {
        std::vector<uint8_t> mode = *everyBox;
        PutNumber(mode, offset, type, code);
        if (mode != *everyBox) modes->push_back({kav::Format("every box ticked, the choice at %ld %d", offset, code), mode});
      }
    }
  }
  return fields;
}

// ---------------------------------------------------------------- every limit acts on its own result

// How far a limit is moved to either side of every reading: well past any value the answers give.
constexpr double kFar = 5000.0;

std::string Shown(const std::optional<double>& v) { return v ? kav::Format("%g", *v) : std::string("-"); }

std::string Describe(const Line& l) {
  return "\"" + l.Title() + "\" (limits " + Shown(l.lower) + " .. " + Shown(l.upper) + ", value " + Shown(l.value) +
         ", " + (l.verdict == 1 ? "passed" : l.verdict == 0 ? "failed" : "no verdict") + ")";
}

// Whether the line's verdict agrees with the limits and the value it shows.
bool VerdictAgreesWithWhatItShows(const Line& l) {
  if (!l.Judged() || !l.value || (!l.lower && !l.upper)) return true;
  const bool inside = (!l.lower || *l.value >= *l.lower) && (!l.upper || *l.value <= *l.upper);
  return inside == (l.verdict == 1);
}

// Which side a limit bounds, from its key: a lower limit (or a minimum) fails a reading below it; an upper limit, a
// maximum and a tolerance fail one above it.
bool BoundsFromBelow(const std::string& key) {
  // Keys are tags here: words joined by '_' ("Limit_low", "Maximum_Power_Lower_Limit").
  static const std::regex kLowerWord("lower", std::regex::icase), kUpperWord("upper", std::regex::icase),
      kLower("(^|_)(low|lo|min|minimum)(_|$)", std::regex::icase);
  if (std::regex_search(key, kLowerWord)) return true;
  if (std::regex_search(key, kUpperWord)) return false;
  return std::regex_search(key, kLower);
}

// A run where every limit is open (each moved far to the side that lets every reading pass), and its report.
struct OpenContext {
  std::string name;
  std::vector<uint8_t> params;
  std::vector<size_t> guided;
  ItemRun run;
  std::vector<Line> lines;
};

OpenContext OpenRun(TestItems* item, const MeasuringContext& row, std::string name, std::vector<uint8_t> params,
                    const std::vector<OfferedField>& limits) {
  OpenContext c{std::move(name), std::move(params), {}, {}, {}};
  for (const OfferedField& f : limits) PutNumber(c.params, f.offset, f.type, BoundsFromBelow(f.key) ? -kFar : kFar);
  c.guided = GuideAnswers(item, row, c.params);
  c.run = RunItem(item, row, c.params, [&](size_t n) { return n < c.guided.size() ? c.guided[n] : kNumber; });
  c.lines = ReportOf(item, c.run.params, c.run.meas);
  std::printf("[ context  ] %s: %zu answers guided, %zu commands, %zu result lines, %s after %d steps\n", c.name.c_str(),
              c.guided.size(), c.run.commands.size(), c.lines.size(), c.run.ended ? "ended" : "cut", c.run.steps);
  if (std::getenv("KAV_RULES_TRACE")) {  // the whole run, for reading why a row fails
    for (const std::string& command : c.run.commands) std::printf("  %s\n", command.c_str());
    for (const Line& l : c.lines) std::printf("  %s\n", Describe(l).c_str());
  }
  return c;
}

// Whether the key says which side the limit bounds; a key that does not ("Delta Limit", "Limit fH - fL") is taken
// as the side its lines show.
bool SideNamed(const std::string& key) {
  static const std::regex kSide("lower|upper|(^|_)(low|lo|upp|up|hi|high|min|minimum|max|maximum)(_|$)",
                                std::regex::icase);
  return std::regex_search(key, kSide);
}

// What is wrong when a limit bounding from below (`below`) or above is moved from where the open run left it
// (`open`, every reading within it) to past every reading (`closed`).
std::vector<std::string> Compare(const ItemRun& openRun, const std::vector<Line>& open, const ItemRun& closedRun,
                                 const std::vector<Line>& closed, bool below, int& turned) {
  std::map<std::string, const Line*> byKey;
  for (const Line& l : closed) byKey[l.key] = &l;
  std::vector<std::string> faults;
  int shownOn = 0;
  turned = 0;
  for (const Line& a : open) {
    auto it = byKey.find(a.key);
    if (it == byKey.end()) continue;
    const Line& b = *it->second;
    const bool shows =
        a.lower != b.lower || a.upper != b.upper || a.lowerText != b.lowerText || a.upperText != b.upperText;
    const bool judged = a.Judged() && b.Judged();
    if (shows) ++shownOn;
    if (judged && a.verdict == 1 && b.verdict == 0) ++turned;
    // A verdict of its own, without limits or a value (a measurement of many values judged as one, whose limits the
    // graph shows), shows no limit that could be the wrong one.
    const bool bare = !a.lower && !a.upper && !a.value && a.lowerText.empty() && a.upperText.empty();
    if (judged && a.verdict != b.verdict && !shows && !bare)
      faults.push_back("turns " + Describe(a) + " into " + Describe(b) + ", a line that does not show it");
    if (judged && a.verdict == 0 && b.verdict == 1)
      faults.push_back("closed, turns " + Describe(a) + " passed: it judges as " + (below ? "an upper" : "a lower") +
                       " limit");
    if (shows && judged && a.verdict == 1 && b.verdict == 1)
      faults.push_back("is shown on " + Describe(b) + " but does not judge it");
    if (shows && judged && a.verdict == 0 && b.verdict == 0)
      faults.push_back("is shown on " + Describe(a) + ", which fails with every limit open");
    for (const Line* l : {&a, &b})
      if (shows && !VerdictAgreesWithWhatItShows(*l)) faults.push_back("judges " + Describe(*l) + " against what it shows");
  }
  if (turned == 0 && shownOn == 0 && closedRun.failed == openRun.failed && closedRun.commands == openRun.commands)
    faults.push_back("closed, changes no verdict, no line and no command");
  std::sort(faults.begin(), faults.end());
  faults.erase(std::unique(faults.begin(), faults.end()), faults.end());
  return faults;
}

// What is wrong when limit `f` alone is closed (moved far past every reading) in the open run `c`; `turned` counts
// the lines that turned failed. A limit whose key names no side is also tried as bounding the other side.
std::vector<std::string> ClosingFaults(TestItems* item, const MeasuringContext& row, const OpenContext& c,
                                       const OfferedField& f, int& turned, int& failedClosed) {
  const bool below = BoundsFromBelow(f.key);
  std::vector<uint8_t> closed = c.params;
  PutNumber(closed, f.offset, f.type, below ? kFar : -kFar);
  ItemRun closedRun =
      RunItem(item, row, closed, [&](size_t n) { return n < c.guided.size() ? c.guided[n] : kNumber; });
  failedClosed = closedRun.failed;
  const std::vector<Line> closedLines = ReportOf(item, closedRun.params, closedRun.meas);
  std::vector<std::string> faults = Compare(c.run, c.lines, closedRun, closedLines, below, turned);
  if (faults.empty() || SideNamed(f.key)) return faults;
  int otherTurned = 0;
  std::vector<std::string> other = Compare(closedRun, closedLines, c.run, c.lines, !below, otherTurned);
  if (!other.empty()) return faults;
  turned = otherTurned;
  failedClosed = c.run.failed;
  return other;
}

// The modes a limit that changes nothing in the defaults' run is tried in at most: every box ticked, then each choice
// of the dialogs' radio groups and lists with every box ticked.
constexpr size_t kMaxModes = 24;

// In a run where every limit is open, one limit at a time is closed: exactly the lines drawn with it turn failed,
// each showing the value it was moved to, and the verdicts agree with the limits the lines show. A limit that
// does not hold to this in the run of the defaults is tried in the modes the dialogs offer (a test or mode the
// defaults leave out); the table above names the limits the rule does not hold for, and why.
TEST(ConformanceRules, EveryLimitActsOnItsOwnResult) {
  const std::string path = LibraryPath();
  if (path.empty()) GTEST_SKIP() << "no item library given";
  LoadedItem* loaded = kav::test::LoadOnce(path);
  if (!loaded) GTEST_SKIP() << "the library does not load";
  TestItems* item = loaded->Item();
  const std::string lib = LibraryName(path);
  const MeasuringContext* row = FindMeasuringContext(lib);
  if (!row) GTEST_SKIP() << "no measuring context";
  const std::vector<uint8_t> defaults = loaded->DefaultParams();
  std::vector<uint8_t> everyBox;
  std::vector<Mode> modes;
  const std::vector<OfferedField> limits = LimitFields(item, defaults, &everyBox, &modes);
  if (limits.empty()) return;
  if (everyBox != defaults) modes.insert(modes.begin(), Mode{"every box ticked", everyBox});
  if (modes.size() > kMaxModes) modes.resize(kMaxModes);
  const OpenContext plain = OpenRun(item, *row, "the defaults", defaults, limits);
  std::deque<OpenContext> others;  // the modes' runs, made when a limit first needs them
  std::vector<std::string> faults;
  // The rows of the table for this item: whether a fault they excuse was seen.
  std::map<const LimitException*, bool> rows;
  for (const OfferedField& f : limits) {
    int turned = 0, failedClosed = 0;
    const OpenContext* where = &plain;
    std::vector<std::string> mine = ClosingFaults(item, *row, plain, f, turned, failedClosed);
    for (size_t m = 0; m < modes.size() && !mine.empty(); ++m) {
      if (others.size() <= m) others.push_back(OpenRun(item, *row, modes[m].name, modes[m].params, limits));
      int modeTurned = 0, modeFailed = 0;
      std::vector<std::string> again = ClosingFaults(item, *row, others[m], f, modeTurned, modeFailed);
      if (again.size() < mine.size() || (again.size() == mine.size() && modeTurned > turned)) {
        mine = std::move(again);
        turned = modeTurned;
        failedClosed = modeFailed;
        where = &others[m];
      }
    }
    const LimitException* excuse = LimitRow(lib, f.key);
    const char* reason = excuse ? excuse->reason : nullptr;
    std::printf("[ limit    ] %s: \"%s\" closed at %+g with %s: %d line(s) turned failed, failed %d -> %d%s\n",
                lib.c_str(), f.key.c_str(), BoundsFromBelow(f.key) ? kFar : -kFar, where->name.c_str(), turned,
                where->run.failed, failedClosed, mine.empty() ? "" : (reason ? " (excused)" : " FAILS"));
    for (const std::string& m : mine) {
      if (reason)
        std::printf("[ %s ] %s: \"%s\" %s (%s)\n", excuse->pending ? "pending " : "excused ", lib.c_str(),
                    f.key.c_str(), m.c_str(), reason);
      else faults.push_back("\"" + f.key + "\" " + m);
    }
    if (excuse) rows[excuse] = rows[excuse] || !mine.empty();
  }
  for (const auto& [row, used] : rows)
    if (!used)
      ADD_FAILURE() << lib << ": \"" << row->key << "\" holds to the rule now: take its row out of the table of exceptions";
  for (const std::string& fault : faults) ADD_FAILURE() << lib << ": " << fault;
}

// ---------------------------------------------------------------- every value under its own label

// The values the answers of a run gave once: each part of each number answer, as a reader takes it from the text (a
// run of more than kDistinctAnswers queries, a scan, gives its numbers again).
std::set<double> AnsweredValues(const std::vector<size_t>& guided, size_t answered) {
  std::map<double, int> given;
  for (size_t n = 0; n < answered; ++n) {
    if ((n < guided.size() ? guided[n] : kNumber) != kNumber) continue;
    const std::string& text = NumberAnswer(n);
    for (size_t at = 0; at < text.size();) {
      char* end = nullptr;
      ++given[std::strtod(text.c_str() + at, &end)];
      at = static_cast<size_t>(end - text.c_str()) + 1;
    }
  }
  std::set<double> values;
  for (const auto& [value, times] : given)
    if (times == 1) values.insert(value);
  return values;
}

// Every number the tester gave in the run of the defaults is its own: a value shown under two labels is one shown
// where another belongs (the maximum under the minimum's label, a loop past its array into its neighbour's line).
TEST(ConformanceRules, EveryValueUnderItsOwnLabel) {
  const std::string path = LibraryPath();
  if (path.empty()) GTEST_SKIP() << "no item library given";
  LoadedItem* loaded = kav::test::LoadOnce(path);
  if (!loaded) GTEST_SKIP() << "the library does not load";
  TestItems* item = loaded->Item();
  const std::string lib = LibraryName(path);
  const MeasuringContext* row = FindMeasuringContext(lib);
  if (!row || row->sendsNoQuery) GTEST_SKIP() << "no query where it measures";
  const OpenContext c = OpenRun(item, *row, "the defaults", loaded->DefaultParams(), {});
  const std::set<double> given = AnsweredValues(c.guided, c.run.ends.size());
  std::map<double, std::vector<const Line*>> shown;
  for (const Line& l : c.lines)
    if (l.value && given.count(*l.value)) shown[*l.value].push_back(&l);
  std::vector<std::string> faults;
  for (const auto& [value, lines] : shown) {
    if (lines.size() < 2) continue;
    std::string where;
    for (const Line* l : lines) where += (where.empty() ? "" : ", ") + Describe(*l);
    faults.push_back(kav::Format("%g", value) + " is shown on " + std::to_string(lines.size()) + " lines: " + where);
  }
  std::printf("[ values   ] %s: %zu values given, %zu shown, %zu shown more than once\n", lib.c_str(), given.size(),
              shown.size(), faults.size());
  for (const std::string& fault : faults) ADD_FAILURE() << lib << ": " << fault;
}

}  // namespace
