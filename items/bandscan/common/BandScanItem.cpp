// The band scan item, built once per library: the tester as a narrow-band power meter over every channel of the selected sets.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "BandScanBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"
#include "kav/Module.h"

#ifndef KAV_BANDSCAN_VARIANT
#error "KAV_BANDSCAN_VARIANT chooses the library: 1 GSM, 2 CDMA, 3 WCDMA"
#endif

namespace {

using namespace kav::bandscan;

#if KAV_BANDSCAN_VARIANT == 1
constexpr const Variant& kLib = kGsmVariant;
using BandScanMeas = GsmMeas;
constexpr std::span<const kav::Field> kMeasFields = kGsmMeasFields;
#elif KAV_BANDSCAN_VARIANT == 2
constexpr const Variant& kLib = kCdmaVariant;
using BandScanMeas = CdmaMeas;
constexpr std::span<const kav::Field> kMeasFields = kCdmaMeasFields;
#elif KAV_BANDSCAN_VARIANT == 3
constexpr const Variant& kLib = kWcdmaVariant;
using BandScanMeas = WcdmaMeas;
constexpr std::span<const kav::Field> kMeasFields = kWcdmaMeasFields;
#else
#error "KAV_BANDSCAN_VARIANT must be 1, 2 or 3"
#endif

// Dialog.
constexpr int IDD_SEARCH_CONF = 7000;
constexpr int IDB_TESTER = 7001;
constexpr int IDC_PICTURE = 9002;
constexpr int IDC_BANDWIDTH = 4004;
constexpr int IDC_THRESHOLD = 7005;
constexpr int IDC_AVERAGING = 7006;
constexpr int IDC_MAX_LEVEL = 7008;
constexpr int IDC_DESCRIPTION = 9019;
constexpr int IDC_STATIC = -1;

constexpr int kGraphLines = 21;

// The run fields behind the settings keep their contents through LoadDefaults.
constexpr kav::Field kParamFields[] = {
    KAV_LONG(BandScanParams, SelectedBands, "Selected Bands", kLib.defaultBands),
    KAV_FIELD(BandScanParams, Threshold, "Threshold", kLib.defaultThreshold),
    KAV_TEXT(BandScanParams, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(BandScanParams, Averaging, "Averaging", 3),
    KAV_FIELD(BandScanParams, MaximumLevel, "Maximum Level", -70.0),
    KAV_FIELD(BandScanParams, FilterBandWidth, "Filter BandWidth", 7),
    KAV_FIELD(BandScanParams, CurrentFrequency, "Current Frequency", 0).Keep(),
    KAV_FIELD(BandScanParams, CurrentCount, "Current Count", 0).Keep(),
    KAV_FLAG(BandScanParams, Overranged, "Overranged", 0).Keep(),
    KAV_FLAG(BandScanParams, FallbackToManualLevel, "Fallback To Manual Level", 0).Keep(),
};

// One set's record in the measurement block. Fields are copied byte-wise: the block is a byte layout.
class SetRecordView {
public:
  SetRecordView(void* meas, size_t set)
      : base_(static_cast<uint8_t*>(meas) + RecordOffset(kLib.sets, set)), count_(kLib.sets[set].count) {}
  double Power(int32_t i) const {
    double v;
    std::memcpy(&v, base_ + PowerAt(count_) + 8 * static_cast<size_t>(i), sizeof v);
    return v;
  }
  void SetPower(int32_t i, double v) { std::memcpy(base_ + PowerAt(count_) + 8 * static_cast<size_t>(i), &v, sizeof v); }
  bool Failed(int32_t i) const { return base_[FailedAt(count_) + static_cast<size_t>(i)] != 0; }
  void SetFailed(int32_t i, bool occupied) { base_[FailedAt(count_) + static_cast<size_t>(i)] = occupied ? 1 : 0; }
  bool Started() const { return base_[StartedAt(count_)] != 0; }
  void SetStarted() { base_[StartedAt(count_)] = 1; }
  bool Exectuted() const { return base_[ExectutedAt(count_)] != 0; }
  void SetExectuted() { base_[ExectutedAt(count_)] = 1; }
  std::vector<double> Levels() const {
    std::vector<double> levels(static_cast<size_t>(count_));
    std::memcpy(levels.data(), base_ + PowerAt(count_), levels.size() * sizeof(double));
    return levels;
  }

private:
  uint8_t* base_;
  int32_t count_;
};

const char* const kBandwidthCommands[] = {
    "%i;NPOW:BWID 500kHz", "%i;NPOW:BWID 300kHz", "%i;NPOW:BWID 200kHz", "%i;NPOW:BWID 100kHz",
    "%i;NPOW:BWID 50kHz",  "%i;NPOW:BWID 30kHz",  "%i;NPOW:BWID 20kHz",  "%i;NPOW:BWID 10kHz",
    "%i;NPOW:BWID 5kHz",   "%i;NPOW:BWID 3kHz",   "%i;NPOW:BWID 2kHz",   "%i;NPOW:BWID 1kHz",
};
const char* const kBandwidthTexts[] = {"500 kHz", "300 kHz", "200 kHz", "100 kHz", "50 kHz", "30 kHz",
                                       "20 kHz",  "10 kHz",  "5 kHz",   "3 kHz",   "2 kHz",  "1 kHz"};
static_assert(std::size(kBandwidthCommands) == std::size(kBandwidthTexts));

uint32_t AllBands() {
  uint32_t all = 0;
  for (const BandBox& box : kLib.boxes) all |= box.bit;
  return all;
}

bool Selected(const BandScanParams& p, const ChannelSet& set) { return (p.SelectedBands & set.bit) != 0; }

// The maximum level as whole dBm, the fraction dropped; a value from a file that is no number
// or lies beyond any level gives a bounded number instead of an undefined conversion.
int WholeDbm(double level) { return kav::SaturatedInt<int>(level, -1000000000, 1000000000); }

// What the configuration dialog edits: the block, and the description with room for the 40
// characters the dialog accepts (the block keeps 39 of them and the terminator). That copy is
// no stored field, so no row gives its binding: the control takes its place here.
struct DialogBlock {
  BandScanParams params;
  char description[41];
};
// The rows' bindings are places in the parameters, which begin the working copy.
static_assert(offsetof(DialogBlock, params) == 0);

class myTestItem : public kav::FramedItem<BandScanParams, BandScanMeas> {
public:
  myTestItem() : FramedItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

  void ConfigureTest(void* initset) override {
    DialogBlock working{};
    std::memcpy(&working.params, initset, sizeof working.params);
    kav::CopyText(working.description, sizeof working.description,
                  kav::FieldText(working.params.Description).c_str());

    kav::dlg::DialogModel model(ModuleHandle, IDD_SEARCH_CONF, IDS_NAME);
    model.Picture(IDC_PICTURE, IDB_TESTER);
    std::vector<kav::dlg::Choice> bandwidths;
    for (size_t i = 0; i < std::size(kBandwidthTexts); ++i)
      bandwidths.push_back({0, kBandwidthTexts[i], static_cast<int32_t>(i)});
    model.Label(IDC_STATIC, IDS_BANDWIDTH);
    model.Combo(IDC_BANDWIDTH, Bind("Filter BandWidth"), bandwidths);
    model.Label(IDC_STATIC, IDS_MAX_LEVEL);
    model.Double(IDC_MAX_LEVEL, Bind("Maximum Level"), -70.0, 0.0);
    model.Label(IDC_STATIC, IDS_AVERAGING);
    model.Int(IDC_AVERAGING, Bind("Averaging"));
    model.Group(IDC_STATIC, IDS_SELECTED_BANDS);
    for (const BandBox& box : kLib.boxes) model.Bit(box.id, box.id, Bind("Selected Bands"), box.bit);
    model.Label(IDC_STATIC, IDS_THRESHOLD);
    model.Double(IDC_THRESHOLD, Bind("Threshold"));
    model.Group(IDC_STATIC, IDS_DESCRIPTION_GROUP);
    model.Text(IDC_DESCRIPTION, offsetof(DialogBlock, description), sizeof working.description);
    model.Button(kav::IDOK, 0, kav::IDOK);
    model.Button(kav::IDCANCEL, 0, kav::IDCANCEL);
    if (kav::dlg::RunDialog(model, &working, sizeof working) != kav::IDOK) return;

    auto* p = static_cast<BandScanParams*>(initset);
    kav::CopyToField(p->Description, kav::FieldText(working.description));
    // The boxes alone make the mask: bits above the library's bands go.
    p->SelectedBands = working.params.SelectedBands & AllBands();
    p->Averaging = working.params.Averaging;
    p->MaximumLevel = working.params.MaximumLevel;
    p->Threshold = working.params.Threshold;
    // The list index is what is stored. A value that matches no entry showed none selected, and
    // the combo box keeps it: with no entry selected the index is -1.
    const int32_t bandwidth = working.params.FilterBandWidth;
    p->FilterBandWidth = bandwidth >= 0 && static_cast<size_t>(bandwidth) < std::size(kBandwidthTexts) ? bandwidth : -1;
  }

  // Steps: 0 the function group, 1 set-up, then per set k (from 1) step 2k measures one channel
  // and repeats itself for the next one, step 2k+1 prepares the next set; the last step ends.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<BandScanParams*>(initset);
    const int step = Link->StepNumber;
    if (step == 0) {
      CheckFunctionGroup(p);
    } else if (step == 1) {
      QueueSetUp(p);
      Prepare(p, 0);
      Link->ItemDone = false;
    } else if (MeasuresSet(step)) {
      QueueMeasurement(p, SetOfMeasurement(step));
      Link->ItemDone = false;
    } else if (StartsSet(step)) {
      HideNotice();
      Prepare(p, SetOfStart(step));
      Link->ItemDone = false;
    } else if (step == LastStep()) {
      HideNotice();
      Link->ItemDone = true;
    }
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    ApplyStep(*static_cast<BandScanParams*>(initset), measset, [this](BandScanParams& p) { return TakeReading(p); });
    return true;
  }

  // One invented level per call for the channel the step would have measured.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    ApplyStep(*static_cast<BandScanParams*>(initset), measset, [this](const BandScanParams& p) {
      return Reading{Reading::Level, Link->Randomize(p.Threshold + 1.0, p.Threshold - 30.0)};
    });
    return true;
  }

  // One page of the channel tables per part: every occupied channel of the page, ungraded.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part < 0 || static_cast<size_t>(part) >= kLib.pages.size()) return false;
    const auto& p = *static_cast<const BandScanParams*>(initset);
    const Page& page = kLib.pages[static_cast<size_t>(part)];
    if (page.wholeList) ShowListEntry(p, measset, static_cast<size_t>(page.set));
    else ShowRangeEntry(page.first, page.last, p, measset, static_cast<size_t>(page.set));
    return static_cast<size_t>(part) + 1 == kLib.pages.size();
  }

  // One graph of the levels per part, for the selected sets.
  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part < 0 || static_cast<size_t>(part) >= kLib.graphs.size()) return false;
    const auto& p = *static_cast<const BandScanParams*>(initset);
    const Graph& graph = kLib.graphs[static_cast<size_t>(part)];
    const ChannelSet& set = kLib.sets[static_cast<size_t>(graph.set)];
    if (Selected(p, set)) {
      if (graph.bars) DrawBars(p, measset, graph);
      else DrawCurve(p, measset, graph);
    }
    return static_cast<size_t>(part) + 1 == kLib.graphs.size();
  }

private:
  static int LastStep() { return 2 * static_cast<int>(kLib.sets.size()) + 1; }
  // Step 1 starts set 1, step 2k+1 set k+1; step 2k measures set k.
  static bool StartsSet(int step) { return step % 2 == 1 && step >= 1 && step < LastStep(); }
  static size_t SetOfStart(int step) { return static_cast<size_t>((step - 1) / 2); }
  static bool MeasuresSet(int step) { return step % 2 == 0 && step >= 2 && step < LastStep(); }
  static size_t SetOfMeasurement(int step) { return static_cast<size_t>(step / 2 - 1); }

  std::string Command(const char* format) const { return kav::Format(format, Link->CurrentSecAddress); }

  void CheckFunctionGroup(BandScanParams& p) {
    const int32_t rf = Link->SecAddressTable[SecAddrRFNSig];
    if (rf == -1) {
      kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NO_OPTION);
      return;
    }
    if (Link->CurrentSecAddress != 0 && Link->CurrentSecAddress != rf) {
      kav::StopItemWithMessage(*Link, ModuleHandle, IDS_WRONG_STATE);
      return;
    }
    Link->CurrentSecAddress = rf;
    p.Overranged = 0;
    p.FallbackToManualLevel = 0;
    Link->ItemDone = false;
  }

  void QueueSetUp(const BandScanParams& p) {
    kav::StringList& out = Link->TesterCommands;
    const int address = Link->CurrentSecAddress;
    out.push_back(Command("%i;INP:STAT RF4"));
    out.push_back(Command("%i;SENS:CORR:LOSS:INP4 0.0"));
    out.push_back(Command("%i;TRIG:SOUR IMM"));
    out.push_back(Command("%i;LEV:MODE MAN"));
    out.push_back(kav::Format("%i;SENS:LEV:MAX %3.1f", address, p.MaximumLevel));
    if (p.FilterBandWidth >= 0 && static_cast<size_t>(p.FilterBandWidth) < std::size(kBandwidthCommands))
      out.push_back(Command(kBandwidthCommands[p.FilterBandWidth]));
    out.push_back(kav::Format("%i;CONF:NPOW:CONT %i,SING,NONE,NONE", address, p.Averaging));
  }

  static void Prepare(BandScanParams& p, size_t s) {
    p.CurrentCount = 0;
    if (!kLib.sets[s].keepsFrequency) p.CurrentFrequency = kLib.sets[s].firstMHz;
  }

  void QueueMeasurement(BandScanParams& p, size_t s) {
    const ChannelSet& set = kLib.sets[s];
    const int32_t i = p.CurrentCount;
    // A count outside the set (only a damaged block has one) measures nothing.
    if (!Selected(p, set) || i < 0 || i >= set.count) return;
    kav::StringList& out = Link->TesterCommands;
    if (p.FallbackToManualLevel != 0) out.push_back(Command("%i;LEV:MODE MAN"));
    if (p.Overranged != 0) out.push_back(Command("%i;LEV:MODE AUT"));
    if (set.listMHz != nullptr) p.CurrentFrequency = set.listMHz[i];
    const double mhz = set.listMHz != nullptr ? p.CurrentFrequency : p.CurrentFrequency + set.spacingMHz * i;
    out.push_back(kav::Format(kLib.tuneFormat, Link->CurrentSecAddress, mhz));
    out.push_back(Command("%i;*CLS"));
    out.push_back(Command("%i;READ:NPOW?;:STAT:OPER:SYMB?"));
    std::string notice = kav::Format(kav::LoadString(ModuleHandle, IDS_NOTICE).c_str(), NoticeLabel(set, i));
    kav::SendToMainWindow(kav::UM_SHOW_NOTICE, reinterpret_cast<kav::WPARAM>(&notice), 0);
  }

  static void HideNotice() {
    std::string none;
    kav::SendToMainWindow(kav::UM_HIDE_NOTICE, reinterpret_cast<kav::WPARAM>(&none), 0);
  }

  // What a measuring step got for its channel: no level where the tester gave none ("NAN", text, beyond any number).
  struct Reading {
    enum Kind { Stopped, Overrange, Level } kind;
    std::optional<double> level;
    double asRead = 0.0;  // the level as atof reads the answer, judged where the tester gave none
  };

  // The effect of an evaluated step: step 1 and every step 2k+1 mark the set that the next
  // step measures as started; step 2k stores the reading of a selected set's current channel
  // and repeats itself until the set is complete.
  template <class Take>
  void ApplyStep(BandScanParams& p, void* measset, Take take) {
    const int step = Link->StepNumber;
    if (StartsSet(step)) {
      SetRecordView(measset, SetOfStart(step)).SetStarted();
      return;
    }
    if (!MeasuresSet(step)) return;
    const size_t s = SetOfMeasurement(step);
    const ChannelSet& set = kLib.sets[s];
    const int32_t i = p.CurrentCount;
    // A count outside the set (only a damaged block has one) measured nothing.
    if (!Selected(p, set) || i < 0 || i >= set.count) return;
    const Reading reading = take(p);
    if (reading.kind == Reading::Stopped) return;
    SetRecordView record(measset, s);
    if (reading.kind == Reading::Level) {
      // A channel without a level is kept, and listed, as one without a number, and is never free on it. It is
      // judged as atof reads the answer (a text 0 dBm, "1e999" above every threshold): occupied where that is over
      // the threshold, and listed as occupied but counted as not measured where that would have left it free.
      const bool occupied = reading.level.value_or(reading.asRead) > p.Threshold;
      record.SetPower(i, kav::KeptReading(reading.level));
      record.SetFailed(i, occupied || !reading.level);
      if (!reading.level && !occupied) ++Link->NanCount;
      p.CurrentCount = i + 1;
    }
    if (p.CurrentCount == set.count) record.SetExectuted();
    else Link->StepResult = StepRepeat;
  }

  // The tester's answer: six values, the level sixth, then the status symbols. An input overrange
  // ("IOV" among the symbols) repeats the channel with automatic level setting; the reading after
  // it goes back to the manual level before every later channel.
  Reading TakeReading(BandScanParams& p) {
    const size_t parts = kav::SplitNewestAnswer(*Link);
    if (parts < 6) {
      kav::StopItemWithMessage(*Link, ModuleHandle, IDS_TOO_FEW_VALUES);
      return {Reading::Stopped, std::nullopt};
    }
    if (p.Overranged != 0) p.FallbackToManualLevel = 1;
    p.Overranged = 0;
    for (size_t k = 6; k < parts; ++k) {
      if (Link->AnswerParts[k] == "IOV") {
        p.Overranged = 1;
        p.FallbackToManualLevel = 0;
      }
    }
    if (p.Overranged != 0) return {Reading::Overrange, std::nullopt};
    return {Reading::Level, kav::ReadPart(Link->AnswerParts, 5), kav::PartNumber(Link->AnswerParts, 5)};
  }

  // A range page: nothing at all unless the whole page lies within the set.
  void ShowRangeEntry(int32_t first, int32_t last, const BandScanParams& p, void* measset, size_t s) {
    const ChannelSet& set = kLib.sets[s];
    const int32_t lowest = set.first, highest = LastChannel(set);
    if (first < lowest || first > highest || last < lowest || last > highest) return;
    SetRecordView record(measset, s);
    if (!Selected(p, set) || !record.Started()) return;
    for (int32_t c = first; c <= last; ++c) {
      if (record.Failed(c - set.first)) ShowLine(p, set, c, record.Power(c - set.first));
    }
  }

  void ShowListEntry(const BandScanParams& p, void* measset, size_t s) {
    const ChannelSet& set = kLib.sets[s];
    SetRecordView record(measset, s);
    if (!Selected(p, set) || !record.Started()) return;
    for (int32_t i = 0; i < set.count; ++i) {
      if (record.Failed(i)) ShowLine(p, set, ChannelAt(set, i), record.Power(i));
    }
  }

  // An occupied channel: its number, no lower limit, the threshold, the level in grey without verdict.
  void ShowLine(const BandScanParams& p, const ChannelSet& set, int32_t channel, double level) {
    const std::string number = kav::Format("%i", channel);
    Link->ShowTestName(ModuleHandle, set.lineNameId, number.c_str(), nullptr);
    kav::ShowNumberAtMost(*Link, p.Threshold, level, "dBm", kav::kNoVerdict, 1);
  }

  graphaxis LevelAxis(const BandScanParams& p) const {
    graphaxis y;
    y.min = p.MaximumLevel - 50.0;
    y.max = p.MaximumLevel;
    y.step = 5.0;
    y.format = "%3.1f dB";
    return y;
  }
  std::string Title(const Graph& graph) const {
    char title[256] = {};
    kav::LoadString(ModuleHandle, graph.titleId, title, static_cast<int>(sizeof title));
    return title;
  }
  std::string Subtitle(const BandScanParams& p) const {
    return kav::Format(kav::LoadString(ModuleHandle, IDS_SUBTITLE).c_str(), WholeDbm(p.MaximumLevel), p.Averaging);
  }

  void DrawCurve(const BandScanParams& p, void* measset, const Graph& graph) {
    graphaxis x;
    x.min = graph.xMin;
    x.max = graph.xMax;
    x.step = graph.xStep;
    x.format = "%1.0f";
    graphaxis y = LevelAxis(p);
    const std::string title = Title(graph), subtitle = Subtitle(p);
    kav::Rect plot;
    if (!Link->ShowGraphicGrid(plot, kGraphLines, &x, &y, title.c_str(), subtitle.c_str())) return;
    if (!SetRecordView(measset, static_cast<size_t>(graph.gateSet)).Exectuted()) return;
    const size_t s = static_cast<size_t>(graph.set);
    const std::vector<double> levels = SetRecordView(measset, s).Levels();
    Link->ShowGraphicCurve(plot, levels.data(), kLib.sets[s].count, &y);
  }

  // The fixed lists of WCDMA band V and VI: one slot per channel from 1007 to 1087 in steps of 5;
  // a slot without a channel of the set holds the axis minimum and no label, so it shows no bar.
  void DrawBars(const BandScanParams& p, void* measset, const Graph& graph) {
    graphaxis y = LevelAxis(p);
    std::vector<double> values(kBarSlots, y.min);
    kav::StringList labels(kBarSlots);
    const size_t s = static_cast<size_t>(graph.set);
    const ChannelSet& set = kLib.sets[s];
    SetRecordView record(measset, s);
    for (int32_t i = 0; i < set.count; ++i) {
      const int32_t slot = (ChannelAt(set, i) - kBarFirstChannel) / kBarChannelStep;
      if (slot < 0 || slot >= kBarSlots) continue;
      values[static_cast<size_t>(slot)] = record.Power(i);
      labels[static_cast<size_t>(slot)] = kav::Format("%i", ChannelAt(set, i));
    }
    const std::string title = Title(graph), subtitle = Subtitle(p);
    kav::Rect plot;
    Link->ShowBarGraphic(plot, kGraphLines, &y, values.data(), kBarSlots, &labels, title.c_str(), subtitle.c_str());
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, BandScanParams, BandScanMeas)
