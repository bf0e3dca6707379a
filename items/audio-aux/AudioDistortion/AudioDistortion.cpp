// "Audio THD Test": total harmonic distortion of the audio path, harmonics below 16 kHz by the multitone measurement, above by the analyzer's band-pass.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "AudioDistortionBlocks.h"
#include "AudioFrame.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using audiothd::HarmonicBit;
using audiothd::ThdMeas;
using audiothd::ThdParams;
using P = ThdParams;
using M = ThdMeas;
using kav::audio::IsDc;

constexpr int IDC_UPPER_PERCENT = 24011;
constexpr int IDC_UPPER_DB = 7017;
// Layout rows of the selection boxes.
constexpr int kLinesRow = 60, kLowHarmonicsRow = 72, kHighHarmonicsRow = 84;

// The multitone measurement covers the tones below 16 kHz, the analyzer's band-pass reaches 20 kHz.
constexpr double kMultitoneTop = 16000.0;
constexpr double kAnalyzerTop = 20000.0;
// Below this fundamental the multitone measurement runs; its answer holds one level per tone.
constexpr double kMultitoneBelow = 8000.0;
constexpr size_t kMultitoneParts = 20;
constexpr size_t kAnalyzerParts = 7;
constexpr double kNoDb = -9999.99;

const kav::Field kParamFields[] = {
    KAV_FIELD(P, GeneratorLevel, "Generator Voltage", 1.0),
    KAV_FIELD(P, GeneratorFrequency, "Generator Frequency", 1000.0),
    KAV_FIELD(P, Coupling, "Path Coupling Mode", 0).As(kav::ParamType::ULong),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, ThdUpperLimit, "THD Upper Limit", 0.1),
    KAV_LONG(P, SelectedTests, "Selected Tests", audiothd::kThdInPercent),
    KAV_LONG(P, SelectedHarmonics, "Selected Harmonics", audiothd::kAllHarmonics),
};
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, Levels, "THD d Values", 0),
    KAV_FIELD(M, Thd, "THD", 0),
    KAV_FLAG(M, Executed, "THD Executed", 0),
    KAV_FLAG(M, Passed, "THD Passed", 0),
};

bool Selected(const P& p, int n) { return (p.SelectedHarmonics & HarmonicBit(n)) != 0; }

// The highest selected harmonic, 0 when none is.
int HighestHarmonic(const P& p) {
  for (int n = 9; n >= 2; --n)
    if (Selected(p, n)) return n;
  return 0;
}

// The analyzer supplies the fundamental from the generator once a selected harmonic lies at 16 kHz or
// above. Without a selected harmonic it has nothing to measure.
bool AnalyzerPath(const P& p) {
  const int highest = HighestHarmonic(p);
  return highest != 0 && p.GeneratorFrequency >= kMultitoneTop / highest;
}
bool MultitonePath(const P& p) { return p.GeneratorFrequency < kMultitoneBelow; }

// Harmonic n goes through the analyzer (steps 6 to 13): at 16 kHz or above and below 20 kHz.
bool AnalyzerMeasures(const P& p, int n) {
  const double f = p.GeneratorFrequency;
  if (!Selected(p, n) || n * f >= kAnalyzerTop) return false;
  if (n == 2) return f >= kMultitoneBelow;
  return f >= kMultitoneTop / n;
}

// A multitone level in volts from its reading in dB relative to the generator's level `v`: none without a reading.
double Level(const std::optional<double>& db, double v) {
  return db ? std::pow(10.0, *db / 20.0) * v : kav::kNoNumber;
}

// A distortion that is no number stays none in dB.
double PercentToDb(double percent) {
  if (kav::IsNoNumber(percent)) return percent;
  return percent > 0.0 ? 20.0 * std::log10(percent / 100.0) : kNoDb;
}

// Clears every harmonic box whose tone would lie above 20 kHz; the dialog runs it when it opens, when a
// harmonic box is clicked and on OK.
uint32_t WithoutUnreachable(uint32_t harmonics, double frequency) {
  for (int n = 9; n >= 2; --n)
    if (n * frequency > kAnalyzerTop) harmonics &= ~HarmonicBit(n);
  return harmonics;
}

class myTestItem : public kav::audio::AudioItem<P, M> {
public:
  myTestItem() : AudioItem(kParamFields, kMeasFields) {}

  void ConfigureTest(void* initset) override {
    using kav::dlg::DialogSession;
    P working;
    std::memcpy(&working, initset, sizeof working);
    const long tests = offsetof(P, SelectedTests), harmonics = offsetof(P, SelectedHarmonics);
    const auto harmonicRule = [harmonics](DialogSession& s) {
      const uint32_t now = s.WorkingField<uint32_t>(harmonics);
      const uint32_t kept = WithoutUnreachable(now, s.WorkingField<double>(offsetof(P, GeneratorFrequency)));
      if (kept != now) s.SetWorkingField(harmonics, kept);
    };
    // At least one of the two THD lines stays selected: clearing one while the other is clear sets the other.
    const auto keepOne = [tests](uint32_t cleared, uint32_t other) {
      return [tests, cleared, other](DialogSession& s) {
        const uint32_t now = s.WorkingField<uint32_t>(tests);
        if ((now & (cleared | other)) == 0) s.SetWorkingField(tests, now | other);
      };
    };

    kav::dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDD_CONFIG);
    model.Picture(kav::audio::IDC_PICTURE, kav::audio::IDB_PICTURE);
    model.Group(kav::audio::IDC_STATIC, IDS_GROUP_GENERATOR);
    model.Label(kav::audio::IDC_STATIC, IDS_RMS_LEVEL);
    model.Double(kav::audio::IDC_LEVEL, KAV_BIND(P, GeneratorLevel), 0.0, 5.0);
    model.Label(kav::audio::IDC_STATIC, IDS_FREQUENCY);
    model.Double(kav::audio::IDC_FREQUENCY, KAV_BIND(P, GeneratorFrequency), 20.0, 10000.0);
    // The selections stand below the generator, in no frame: the three lines in one row, the harmonics in two.
    model.GroupEnd();
    kav::dlg::Control& percent =
        model.Bit(IDC_THD_PERCENT, IDC_THD_PERCENT, KAV_BIND(P, SelectedTests), audiothd::kThdInPercent);
    percent.onClick = keepOne(audiothd::kThdInPercent, audiothd::kThdInDb);
    percent.y = kLinesRow;
    kav::dlg::Control& db = model.Bit(IDC_THD_DB, IDC_THD_DB, KAV_BIND(P, SelectedTests), audiothd::kThdInDb);
    db.onClick = keepOne(audiothd::kThdInDb, audiothd::kThdInPercent);
    db.y = kLinesRow;
    model.Bit(IDC_GRAPHICS, IDC_GRAPHICS, KAV_BIND(P, SelectedTests), audiothd::kBarGraph).y = kLinesRow;
    for (int n = 2; n <= 9; ++n) {
      kav::dlg::Control& box = model.Bit(IDC_D2 + n - 2, IDC_D2 + n - 2, KAV_BIND(P, SelectedHarmonics), HarmonicBit(n));
      box.onClick = harmonicRule;
      box.y = n <= 5 ? kLowHarmonicsRow : kHighHarmonicsRow;
    }
    model.Group(kav::audio::IDC_STATIC, IDS_GROUP_COUPLING);
    kav::audio::CouplingRadio(model, KAV_BIND(P, Coupling), IDS_AC, IDS_DC);
    model.GroupEnd();
    model.Label(kav::audio::IDC_STATIC, IDS_UPPER_PERCENT);
    model.Double(IDC_UPPER_PERCENT, KAV_BIND(P, ThdUpperLimit), 0.001, 100.0);
    model.Label(kav::audio::IDC_STATIC, IDS_UPPER_DB);
    // Shows the limit in dB only; the item stores the percent limit alone.
    model.Derived(IDC_UPPER_DB, [](const DialogSession& s) {
      return kav::Format("%g", PercentToDb(s.WorkingField<double>(offsetof(P, ThdUpperLimit))));
    }).enabled = [](const DialogSession&) { return false; };
    model.Group(kav::audio::IDC_STATIC, IDS_GROUP_DESCRIPTION);
    model.Text(kav::audio::IDC_DESCRIPTION, KAV_BIND(P, Description));
    model.Button(IDC_OK, IDC_OK, kav::IDOK);
    model.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    model.onInit = harmonicRule;
    // OK runs the harmonic rule once more over the frequency as entered; only the boxes make the words.
    model.onOk = [harmonics, tests](DialogSession& s) {
      s.SetWorkingField(harmonics, WithoutUnreachable(s.WorkingField<uint32_t>(harmonics),
                                                      s.WorkingField<double>(offsetof(P, GeneratorFrequency))) &
                                       audiothd::kAllHarmonics);
      s.SetWorkingField(tests, s.WorkingField<uint32_t>(tests) &
                                   (audiothd::kThdInDb | audiothd::kThdInPercent | audiothd::kBarGraph));
    };
    if (kav::dlg::RunDialog(model, &working, sizeof working) != kav::IDOK) return;
    std::memcpy(initset, &working, sizeof working);
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    const int step = Link->StepNumber;
    if (step == 0) {
      levelsUnread_ = false;
      levelsWithoutNumber_ = false;
      for (double& level : asRead_) level = 0.0;
      kav::audio::AcceptAudioGroup(*Link, ModuleHandle);
      return true;
    }
    Link->ItemDone = false;
    const double f = p.GeneratorFrequency, v = p.GeneratorLevel;
    const bool dc = IsDc(p.Coupling);
    switch (step) {
      case 1:
        if (!MultitonePath(p)) break;
        Queue(dc ? "%i;CONF:MULT:AF1C:COUP DC" : "%i;CONF:MULT:AF1C:COUP AC");
        Queue(dc ? "%i;CONF:MULT:AF1C:FILT:BPAS:DCC BP17" : "%i;CONF:MULT:AF1C:FILT:BPAS:ACC BP16");
        Queue("%i;CONF:MULT:AF1C:FILT:WEIG OFF");
        Queue("%i;CONF:MULT:AF1C:RLEV %5.4f", v);
        Queue("%i;CONF:MULT:AF1C:RMOD RLEV");
        break;
      case 2:
        if (!AnalyzerPath(p)) break;
        Queue("%i;AFL:MODE AUT");
        Queue(dc ? "%i;CONF:AFAN:COUP DC" : "%i;CONF:AFAN:COUP AC");
        Queue(dc ? "%i;CONF:AFAN:FILT:BPAS:DCC BP17" : "%i;CONF:AFAN:FILT:BPAS:ACC BP16");
        Queue("%i;CONF:AFAN:FILT:WEIG OFF");
        Queue("%i;CONF:AFAN:FILT:VBP:BWID MIN");
        break;
      case 3:
        if (!MultitonePath(p)) break;
        Queue("%i;CONF:MULT:AF1C:TDEF:MODE SEP");
        Queue("%i;CONF:MULT:AF1C:TDEF:TONE1 %5.4f,%5.4f,ON", f, v);
        Queue("%i;CONF:MULT:AF1C:TDEF:TONE2 %5.4f,0.0,OFF", 2 * f);
        // A tone at 16 kHz or above is parked at 100 Hz: the analyzer measures that harmonic.
        for (int n = 3; n <= 9; ++n) {
          if (f < kMultitoneTop / n) Queue("%i;CONF:MULT:AF1C:TDEF:TONE%i %5.4f,0.0,OFF", n, n * f);
          else Queue("%i;CONF:MULT:AF1C:TDEF:TONE%i %3.1f,0.0,OFF", n, 100.0);
        }
        for (int n = 10; n <= 20; ++n) Queue("%i;CONF:MULT:AF1C:TDEF:TONE%i %3.1f,0.0,OFF", n, 100.0);
        break;
      case 4:
        if (!MultitonePath(p)) break;
        Queue("%i;CONF:MULT:AF1C:CONT:REP SING,NONE,NONE");
        Queue("%i;READ:ARR:MULT:AF1C?");
        break;
      case 5:
        if (!AnalyzerPath(p)) break;
        Queue("%i;SOUR:AFG:FREQ %5.4f", f);
        Queue("%i;SOUR:AFG:LEV %5.4f", v);
        Queue("%i;INIT:AFG;*OPC?");
        break;
      case 6:
        if (f < kMultitoneBelow || 2 * f >= kAnalyzerTop || !AnalyzerPath(p)) break;
        Queue("%i;CONF:AFAN:CONT:REP SING,NONE,NONE");
        if (Selected(p, 2)) QueueAnalyzerRead(2 * f);
        break;
      case 7: case 8: case 9: case 10: case 11: case 12: case 13:
        if (AnalyzerMeasures(p, step - 4)) QueueAnalyzerRead((step - 4) * f);
        break;
      default:
        Link->ItemDone = true;  // 14: evaluated at once
        break;
    }
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    auto& m = *static_cast<M*>(measset);
    const int step = Link->StepNumber;
    if (step == 4 && MultitonePath(p)) {
      if (!Parts(kMultitoneParts)) return true;
      const double v = p.GeneratorLevel;
      // A level the tester gave no number for is kept, and shown, as none; a "NAN" harmonic of the multitone is the
      // 0 V it stands for.
      m.Levels[0] = Level(Reading(0), v);
      asRead_[0] = std::pow(10.0, kav::PartNumber(Link->AnswerParts, 0) / 20.0) * v;
      levelsUnread_ = levelsUnread_ || !Reading(0);
      levelsWithoutNumber_ = levelsWithoutNumber_ || !Reading(0);
      for (int n = 2; n <= 9; ++n) {
        if (!Selected(p, n)) continue;
        const bool nan = kav::PartIsNan(Link->AnswerParts, n - 1);
        m.Levels[n - 1] = nan ? 0.0 : Level(Reading(static_cast<size_t>(n - 1)), v);
        asRead_[n - 1] = nan ? 0.0 : std::pow(10.0, kav::PartNumber(Link->AnswerParts, n - 1) / 20.0) * v;
        // A harmonic the analyzer measures later replaces what the multitone gave for its parked tone.
        if (!AnalyzerMeasures(p, n)) {
          levelsUnread_ = levelsUnread_ || !Reading(static_cast<size_t>(n - 1));
          levelsWithoutNumber_ = levelsWithoutNumber_ || (!nan && !Reading(static_cast<size_t>(n - 1)));
        }
      }
    } else if (step >= 6 && step <= 13 && AnalyzerMeasures(p, step - 4)) {
      if (Parts(kAnalyzerParts)) {
        m.Levels[step - 5] = Kept(5);
        asRead_[step - 5] = kav::PartNumber(Link->AnswerParts, 5);
        levelsUnread_ = levelsUnread_ || !Reading(5);
        levelsWithoutNumber_ = levelsWithoutNumber_ || !Reading(5);
      }
    } else if (step == 14) {
      // The distortion is judged, and kept, as the levels the tester's answers give read as numbers: a
      // "-1e999" fundamental is no level at all (100 %), a "1e999" harmonic an infinite one. A distortion that
      // fails so fails; a pass that rests on a level the tester did not give is invalid.
      double sum = 0.0;
      for (int n = 2; n <= 9; ++n)
        if (Selected(p, n)) sum += asRead_[n - 1] * asRead_[n - 1];
      m.Thd = asRead_[0] != 0.0 ? std::sqrt(sum) * 100.0 / asRead_[0] : 100.0;
      kav::RecordJudgement(*Link, m.Thd <= p.ThdUpperLimit, !levelsUnread_, m.Passed, m.Executed);
      // A distortion computed from a level the tester gave no number for (a "NAN" harmonic of the multitone is
      // the 0 V it stands for) is no measurement: kept, and shown, as none.
      if (levelsWithoutNumber_) m.Thd = kav::kNoNumber;
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    if (Link->StepNumber != 14) return true;
    const auto& p = *static_cast<const P*>(initset);
    auto& m = *static_cast<M*>(measset);
    m.Thd = Link->Randomize(0.0, p.ThdUpperLimit);
    Judge(m, true);
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    Headings(p);
    bool shown = false;
    if (p.SelectedTests & audiothd::kThdInPercent) {
      Link->ShowTestName(ModuleHandle, IDS_THD_PERCENT, nullptr, nullptr);
      kav::ShowNumberAtMost(*Link, p.ThdUpperLimit, m.Thd, "%", m.Passed != 0, m.Executed);
      shown = true;
    }
    if (p.SelectedTests & audiothd::kThdInDb) {
      // The verdict is the one taken against the percent limit.
      Link->ShowTestName(ModuleHandle, IDS_THD_DB, nullptr, nullptr);
      kav::ShowNumberAtMost(*Link, PercentToDb(p.ThdUpperLimit), PercentToDb(m.Thd), "dB", m.Passed != 0, m.Executed);
      shown = true;
    }
    if (shown) Link->ShowSingleLine();
    return true;
  }

  bool DisplayGraphic(void* link, void* initset, void* measset, int) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    if ((p.SelectedTests & audiothd::kBarGraph) == 0) return true;
    const auto& m = *static_cast<const M*>(measset);
    constexpr int kBars = 36;
    double bars[kBars];
    for (double& b : bars) b = -160.0;
    kav::StringList labels(kBars);
    labels[0] = "d1";
    for (int n = 2; n <= 9; ++n)
      if (Selected(p, n)) labels[4 * (n - 1)] = kav::Format("d%i", n);
    const bool executed = m.Executed != 0;
    const double d1 = m.Levels[0];
    // A level the tester gave no number for is no bar: the fundamental's own bar stands only for a measured one.
    const bool d1Read = !kav::IsNoNumber(d1);
    if (executed && d1Read) {
      bars[0] = 0.0;
      // Levels relative to the fundamental exist only while it was measured above 0.
      for (int n = 2; n <= 9 && d1 > 0.0; ++n)
        if (Selected(p, n) && m.Levels[n - 1] != 0.0 && !kav::IsNoNumber(m.Levels[n - 1]))
          bars[4 * (n - 1)] = 20.0 * std::log10(std::fabs(m.Levels[n - 1]) / d1);
    }
    const std::string subtitle =
        executed ? kav::ReportText(Text(IDS_GRAPH_SUBTITLE).c_str(), p.GeneratorFrequency, p.GeneratorLevel, d1)
                 : kav::Format(Text(IDS_GENERATOR).c_str(), p.GeneratorFrequency, p.GeneratorLevel);
    graphaxis y{-160.0, 20.0, 20.0, "%3.1f"};
    kav::Rect plot;
    Link->ShowBarGraphic(plot, 21, &y, bars, kBars, &labels, Text(IDS_GRAPH_TITLE).c_str(), subtitle.c_str());
    return true;
  }

private:
  void QueueAnalyzerRead(double frequency) {
    Queue("%i;CONF:AFAN:FILT:VBP:CFR %5.4f", frequency);
    Queue("%i;CONF:AFAN:MTR EXPF,%5.4f", frequency);
    Queue("%i;READ:AFAN?");
  }
  void Judge(M& m, bool passed) { kav::RecordVerdict(*Link, passed, m.Passed, m.Executed); }
  // Whether a level of this run was not given by the tester (kept as 0, or as 0 dB for the fundamental).
  bool levelsUnread_ = false;
  // Whether a level of this run is no number at all: unread, but for a multitone harmonic's "NAN".
  bool levelsWithoutNumber_ = false;
  // The levels d1 to d9 of this run as the answers read as numbers give them, unread ones too: what the
  // distortion is judged on (a harmonic no step measured stays 0).
  double asRead_[9] = {};
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, audiothd::ThdParams, audiothd::ThdMeas)
