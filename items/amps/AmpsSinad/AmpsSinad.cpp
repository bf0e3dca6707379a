// "AMPS SINAD Test": AF voltage, SINAD and distortion of an AMPS phone's receiver audio at a fixed RF level and deviation, each chosen one judged against its limits.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "AmpsCommon.h"
#include "AmpsSinadBlocks.h"
#include "DialogParts.h"
#include "MeasItem.h"
#include "ItemStrings.h"
#include "ToneResponse.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using ampssinad::SinadMeas;
using ampssinad::SinadParams;
using P = SinadParams;
using M = SinadMeas;
using kav::LimitTest;
namespace amps = kav::amps;
namespace sin = ampssinad;

// Feeds the phone's receiver a modulated signal and judges up to three values from one analyzer
// reading: AF voltage, SINAD and distortion. RunStep sets the analyzer, then the generator, then
// reads and finally stops both. EvaluateStep and DemoStep act at the reading step alone and fill
// the same result block. The choice of tests decides which reading is requested, so RunStep and
// EvaluateStep must apply the same selection rules, or the answer won't have the parts that are
// judged.
constexpr int IDC_STATIC = -1;

constexpr int kAnalyzer = 10, kGenerator = 11, kRead = 12, kStop = 13;

// Turns one result member into three rows: value, passed and executed. The suffixes are joined to
// the key by literal concatenation, so key has to be a string literal.
#define KAV_RESULT_ROWS(member, key)                                                                       \
  KAV_FIELD(M, member.Value, key, 0), KAV_FLAG(M, member.Passed, key " Passed", 0),                       \
      KAV_FLAG(M, member.Executed, key " Executed", 0)

// By default only SINAD is selected, though limits for all three tests are filled in. Connector is
// a Keep row: loading defaults doesn't touch what the block holds.
const kav::Field kParamFields[] = {
    KAV_LONG(P, VoiceChannel, "Voice Channel", 1),
    KAV_FIELD(P, VoiceLevel, "Voice Level", -50.0),
    KAV_LONG(P, VoiceMac, "Voice MAC", 2),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, ModGenFrequency, "ModGen Frequency", 1004.0),
    KAV_FIELD(P, ModGenDeviation, "ModGen Deviation", 8000.0),
    KAV_FIELD(P, BandPass, "Analyzer Band Pass Mode", 9),
    KAV_FIELD(P, Weighting, "Analyzer Weighting Mode", 2),
    KAV_FIELD(P, AfVoltageLower, "AF Voltage Lower Limit", 0.2),
    KAV_FIELD(P, AfVoltageUpper, "AF Voltage Upper Limit", 0.4),
    KAV_FIELD(P, SinadLower, "SINAD Lower Limit", 12.0),
    KAV_FIELD(P, DistortionUpper, "Distortion Upper Limit", 5.0),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_LONG(P, SelectedTests, "Selected Tests", sin::kSinad),
    KAV_FLAG(P, Autoranging, "Autoranging", 0),
    KAV_FIELD(P, ManualLevel, "Manual Level", 0.5),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, Scc, "SCC", 0),
};

const kav::Field kMeasFields[] = {
    KAV_RESULT_ROWS(Voltage, "Voltage"),
    KAV_RESULT_ROWS(Sinad, "SINAD"),
    KAV_RESULT_ROWS(Distortion, "Distortion"),
};
#undef KAV_RESULT_ROWS

bool Selected(const P& p, uint32_t bit) { return (p.SelectedTests & bit) != 0; }
// Masks with kAllTests, so a stored word with nothing but foreign bits counts as no test: nothing
// is read and nothing judged.
bool AnySelected(const P& p) { return (p.SelectedTests & sin::kAllTests) != 0; }

class myTestItem : public amps::MeasItem<P, M> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME) {}

  // Builds two dialogs: the limits, and the main one that opens them from a button. The limits
  // model is built first because DialogEnd takes it as an argument.
  void ConfigureTest(void* initset) override {
    namespace dlg = kav::dlg;
    dlg::DialogModel limits(ModuleHandle, IDD_LIMITS, IDD_LIMITS);
    amps::LimitColumns(limits, false);
    amps::AfVoltageRow<P>(limits, kParamFields, IDS_AF_VOLTAGE_ROW, 30);
    // LimitRow returns the row's vertical position, which is then given to the edit field so that
    // label and field line up.
    const int sinad = amps::LimitRow(limits, IDS_SINAD_ROW);
    limits.Double(7016, KAV_BIND(P, SinadLower), 0, 100).y = sinad;
    const int distortion = amps::LimitRow(limits, IDS_DISTORTION_ROW, true);
    // Distortion has just an upper limit and SINAD just a lower one, so each gets a single field,
    // from 0 to 100.
    limits.Double(7008, KAV_BIND(P, DistortionUpper), 0, 100).y = distortion;
    limits.Button(kav::IDOK, 0, kav::IDOK);

    dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDD_CONFIG);
    amps::PictureAndVoiceChannel<P>(model, kParamFields);
    amps::ModGenGroup<P>(model, kParamFields, {IDS_MODGEN_GROUP, IDS_MODGEN_FREQUENCY, IDS_MODGEN_DEVIATION});
    amps::AnalyzerFilters<P>(model, ModuleHandle, kParamFields);
    amps::AnalyzerRange<P>(model, kParamFields, IDS_MANUAL_LEVEL, IDS_AUTO_RANGING);
    model.Group(IDC_STATIC, IDS_SELECTED_TESTS);
    model.Bit(9023, IDS_TEST_AF_VOLTAGE, KAV_BIND(P, SelectedTests), sin::kAfVoltage);
    model.Bit(9025, IDS_TEST_SINAD, KAV_BIND(P, SelectedTests), sin::kSinad);
    model.Bit(9016, IDS_TEST_DISTORTION, KAV_BIND(P, SelectedTests), sin::kDistortion);
    amps::AttenuationGroup<P>(model, kParamFields);
    amps::DialogEnd<P>(model, kParamFields, limits, IDS_LIMITS_BUTTON);
    // Bits outside the three boxes are dropped from the stored word on OK.
    amps::KeepBoxedBits(model, {{offsetof(P, SelectedTests), sin::kAllTests}});
    dlg::RunDialog(model, initset, sizeof(P));
  }

  // Steps 10 to 12 clear ItemDone after the switch and so ask for another step. The stop step and
  // unknown steps return before that, which ends the item.
  void RunStep(P& p) override {
    switch (Link->StepNumber) {
      case kAnalyzer:
        amps::QueueRxAnalyzer(*Link, p.Autoranging != 0, p.ManualLevel, p.BandPass, p.Weighting);
        break;
      case kGenerator: amps::QueueModGen(*Link, p.ModGenFrequency, p.ModGenDeviation); break;
      case kRead:
        // Distortion comes only with the full analyzer reading, which also carries voltage and
        // SINAD. Without it the shorter VMS reading is enough for the other two.
        if (Selected(p, sin::kDistortion)) {
          amps::Queue(*Link, "%i;READ:RXT:AFAN?");
        } else if (AnySelected(p)) {
          amps::Queue(*Link, "%i;CONF:RXT:AFAN:VMS:CONT:MTIM 0.100");
          amps::Queue(*Link, "%i;READ:RXT:AFAN:VMS?");
        }
        break;
      case kStop:
        // The abort has to name the measurement that kRead started, so it repeats the same choice.
        if (Selected(p, sin::kDistortion)) amps::Queue(*Link, "%i;ABOR:RXT:AFAN");
        else if (AnySelected(p)) amps::Queue(*Link, "%i;ABOR:RXT:AFAN:VMS");
        // Sent even with no test selected, because kGenerator sets up the generator without
        // looking at the selection.
        amps::Queue(*Link, "%i;ABOR:MODG");
        return;
      default: return;
    }
    Link->ItemDone = false;
  }

  void EvaluateStep(P& p, M& m) override {
    if (Link->StepNumber != kRead || !AnySelected(p)) return;
    // The full reading must bring at least four parts, the shorter one three. With fewer, no value
    // is judged.
    if (!Enough(Selected(p, sin::kDistortion) ? 4u : 3u)) return;
    const auto& parts = Link->AnswerParts;
    // Voltage is part 0 and SINAD part 1 in both readings, so these indexes don't depend on which
    // one was requested. With the defaults, 0.3 V passes and 0.5 V fails.
    if (Selected(p, sin::kAfVoltage))
      Judge(kav::ReadPart(parts, 0), LimitTest::Range, p.AfVoltageLower, p.AfVoltageUpper, m.Voltage);
    // A Lower test takes its limit from the lower argument; the 0 merely fills the upper place.
    // The distortion call below mirrors this.
    if (Selected(p, sin::kSinad)) Judge(kav::ReadPart(parts, 1), LimitTest::Lower, p.SinadLower, 0, m.Sinad);
    if (Selected(p, sin::kDistortion))
      Judge(kav::ReadPart(parts, 2), LimitTest::Upper, 0, p.DistortionUpper, m.Distortion);
  }

  void DemoStep(P& p, M& m) override {
    if (Link->StepNumber != kRead) return;
    if (Selected(p, sin::kAfVoltage)) Demo(p.AfVoltageLower, p.AfVoltageUpper, m.Voltage);
    // SINAD has no upper limit to draw towards, so twice the lower one serves: 12.0 gives values
    // from 12 to 24 dB.
    if (Selected(p, sin::kSinad)) Demo(p.SinadLower, 2.0 * p.SinadLower, m.Sinad);
    if (Selected(p, sin::kDistortion)) Demo(0.0, p.DistortionUpper, m.Distortion);
  }

  // Shows the selected tests alone, each with the limits held in the parameter block passed in.
  // Parts other than 0 return false.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    VoiceHeaders(p, IDS_VOICE_HEADING, amps::SccInHeading::Yes);
    if (Selected(p, sin::kAfVoltage)) {
      Link->ShowTestName(ModuleHandle, IDS_AF_VOLTMETER, nullptr, nullptr);
      kav::ShowNumberInRange(*Link, p.AfVoltageLower, p.AfVoltageUpper, m.Voltage.Value, "V", m.Voltage.Passed != 0,
                             m.Voltage.Executed);
    }
    if (Selected(p, sin::kSinad)) {
      Link->ShowTestName(ModuleHandle, IDS_AF_SINAD, nullptr, nullptr);
      kav::ShowNumberAtLeast(*Link, p.SinadLower, m.Sinad.Value, "dB", m.Sinad.Passed != 0, m.Sinad.Executed);
    }
    if (Selected(p, sin::kDistortion)) {
      Link->ShowTestName(ModuleHandle, IDS_AF_DISTORTION, nullptr, nullptr);
      kav::ShowNumberAtMost(*Link, p.DistortionUpper, m.Distortion.Value, "%", m.Distortion.Passed != 0,
                            m.Distortion.Executed);
    }
    // The closing line is left out when no test has printed anything above it.
    if (AnySelected(p)) Link->ShowSingleLine();
    return true;
  }

  // This item has no graph; true reports the call as handled with nothing drawn.
  bool DisplayGraphic(void* link, void*, void*, int) override {
    Use(link);
    return true;
  }

private:
  // A part that is "NAN" or no number fails at 0 (a 0 % distortion would pass otherwise).
  void Judge(std::optional<double> part, LimitTest test, double lower, double upper, sin::SinadResult& result) {
    // The factor 1.0 leaves the reading in the tester's own unit, so the limits must be in that
    // unit too: volts, dB and percent.
    amps::JudgeResult(*Link, part, 1.0, test, lower, upper, result.Value, result.Passed, result.Executed);
  }
  void Demo(double lower, double upper, sin::SinadResult& result) {
    amps::DemoResultWithin(*Link, lower, upper, result.Value, result.Passed, result.Executed);
  }
};

}  // namespace

// The two block types named here must be the ones the field tables describe, since those tables
// address members by their place in the block.
KAV_ITEM_LIBRARY(myTestItem, ampssinad::SinadParams, ampssinad::SinadMeas)
