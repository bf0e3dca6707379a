// "AMPS Modulation Test": carrier frequency error, total peak deviation, SAT and optionally ST frequency error and peak deviation of the phone's transmitter in an AMPS call.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "AmpsCommon.h"
#include "AmpsModulationBlocks.h"
#include "DialogParts.h"
#include "MeasItem.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using ampsmodulation::ModulationMeas;
using ampsmodulation::ModulationParams;
using P = ModulationParams;
using M = ModulationMeas;
using kav::LimitTest;
namespace amps = kav::amps;

// Measures the modulation of the phone's transmitter during a call and judges the results against
// limits from the parameter block. RunStep queues the tester commands of a step, EvaluateStep
// splits and judges the answers of that step, and DemoStep fills in results without them. The
// first reading gives the carrier and SAT values; if ST is included, three more steps start the
// tone, read it and wait until the call is back. Verdicts are kept in the measurement block, from
// which DisplayResult draws the report.
constexpr int IDC_STATIC = -1, IDC_PICTURE = 9007, IDB_PICTURE = 9001;
constexpr int IDC_INCLUDE_ST = 28009;
constexpr int kPollMs = 100;
// Layout rows of the limit table: labels and edits that stand side by side.
constexpr int kFirstLimitRow = 100, kRowStep = 12;

// The steps run in this order. Without ST the item is done after kReadModulation; with it the
// other three follow, and kBackInCall repeats until the call is established again.
constexpr int kReadModulation = 10, kStartSt = 11, kReadSt = 12, kBackInCall = 13;

// Order matters where a key stands twice: the SAT upper limit has to stay ahead of the ST lower
// limit, or loading would exchange 2.2 and 7.2. The default ranges are 10 % either side of a
// middle value: 1.8 to 2.2 around 2.0 and 7.2 to 8.8 around 8.0.
const kav::Field kParamFields[] = {
    KAV_LONG(P, VoiceChannel, "Voice Channel", 1),
    KAV_FIELD(P, VoiceLevel, "Voice Level", -50.0),
    KAV_LONG(P, VoiceMac, "Voice MAC", 2),
    KAV_FIELD(P, IncludeSt, "Include ST", 0),
    KAV_FIELD(P, FrequencyErrorUpper, "Frequency Error Upper Limit", 2.0),
    KAV_FIELD(P, PeakDeviationUpper, "Peak Deviation Upper Limit", 14.0),
    KAV_FIELD(P, SatFrequencyErrorUpper, "SAT Frequency Error Upper Limit", 1.0),
    KAV_FIELD(P, SatPeakDeviationLower, "SAT Peak Deviation Lower Limit", 1.8),
    KAV_FIELD(P, SatPeakDeviationUpper, "SAT Peak Deviation Upper Limit", 2.2),
    KAV_FIELD(P, StFrequencyErrorUpper, "ST Frequency Error Upper Limit", 1.0),
    // The files name the ST upper limit "lower" and store the ST lower limit a second time under the SAT
    // upper limit's key; the store gives the n-th entry of a key to its n-th field.
    KAV_FIELD(P, StPeakDeviationUpper, "ST Peak Deviation Lower Limit", 8.8),
    KAV_FIELD(P, StPeakDeviationLower, "SAT Peak Deviation Upper Limit", 7.2),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, Scc, "SCC", 0),
    KAV_LONG(P, StLeadTime, "ST Tone Test Lead Time", 200),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
};

// A value is stored with its verdict and with a flag that it was judged. The ST flags keep their 0
// when ST is left out, which tells "not measured" from "failed".
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, FrequencyError, "Frequency Error", 0),
    KAV_FLAG(M, FrequencyErrorPassed, "Frequency Error Passed", 0),
    KAV_FLAG(M, FrequencyErrorExecuted, "Frequency Error Executed", 0),
    KAV_FIELD(M, PeakDeviation, "Peak Deviation", 0),
    KAV_FLAG(M, PeakDeviationPassed, "Peak Deviation Passed", 0),
    KAV_FLAG(M, PeakDeviationExecuted, "Peak Deviation Executed", 0),
    KAV_FIELD(M, SatFrequencyError, "SAT Frequency Error", 0),
    KAV_FLAG(M, SatFrequencyErrorPassed, "SAT Frequency Error Passed", 0),
    KAV_FLAG(M, SatFrequencyErrorExecuted, "SAT Frequency Error Executed", 0),
    KAV_FIELD(M, SatPeakDeviation, "SAT Peak Deviation", 0),
    KAV_FLAG(M, SatPeakDeviationPassed, "SAT Peak Deviation Passed", 0),
    KAV_FLAG(M, SatPeakDeviationExecuted, "SAT Peak Deviation Executed", 0),
    KAV_FIELD(M, StFrequencyError, "ST Frequency Error", 0),
    KAV_FLAG(M, StFrequencyErrorPassed, "ST Frequency Error Passed", 0),
    KAV_FLAG(M, StFrequencyErrorExecuted, "ST Frequency Error Executed", 0),
    KAV_FIELD(M, StPeakDeviation, "ST Peak Deviation", 0),
    KAV_FLAG(M, StPeakDeviationPassed, "ST Peak Deviation Passed", 0),
    KAV_FLAG(M, StPeakDeviationExecuted, "ST Peak Deviation Executed", 0),
};

class myTestItem : public amps::MeasItem<P, M> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDD_CONFIG);
    model.Picture(IDC_PICTURE, IDB_PICTURE);
    model.Group(IDC_STATIC, IDS_VOICE_CHANNEL_GROUP);
    model.Label(IDC_STATIC, IDS_CHANNEL);
    model.UInt(7005, KAV_BIND(P, VoiceChannel));
    model.Label(IDC_STATIC, IDS_VMAC);
    model.UInt(7030, KAV_BIND(P, VoiceMac));
    model.Label(IDC_STATIC, IDS_RF_LEVEL);
    model.Double(7011, KAV_BIND(P, VoiceLevel));
    model.Label(IDC_STATIC, IDS_SCC);
    // The SCC is limited to 0 to 2 at entry.
    model.UInt(28000, KAV_BIND(P, Scc), 0, 2);
    // The limits as a table in a frame of their own: a row per value under the lower and upper columns.
    model.Group(IDC_STATIC, 0);
    int y = kFirstLimitRow;
    // Adds one table row and moves y on. A lowerId of 0 means that the value has no lower limit;
    // an empty label then takes the cell, so the upper edit stays in its column. The header stands
    // at 100, the first value row at 112 and the sixth at 172.
    const auto row = [&](int labelId, int lowerId, long lowerOffset, int upperId, long upperOffset, bool st) {
      model.Label(IDC_STATIC, labelId).y = y;
      if (lowerId != 0) Edit(model, lowerId, lowerOffset, st).y = y;
      else model.Label(IDC_STATIC, 0).y = y;
      Edit(model, upperId, upperOffset, st).y = y;
      y += kRowStep;
    };
    // The empty label fills the corner above the row names, so that the two headings stand over
    // the edits.
    model.Label(IDC_STATIC, 0).y = y;
    model.Label(IDC_STATIC, IDS_LOWER_LIMIT).y = y;
    model.Label(IDC_STATIC, IDS_UPPER_LIMIT).y = y;
    y += kRowStep;
    row(IDS_CARRIER_ERROR, 0, 0, 7006, offsetof(P, FrequencyErrorUpper), false);
    row(IDS_TOTAL_DEVIATION, 0, 0, 7007, offsetof(P, PeakDeviationUpper), false);
    row(IDS_SAT_ERROR_ROW, 0, 0, 7008, offsetof(P, SatFrequencyErrorUpper), false);
    row(IDS_SAT_DEVIATION_ROW, 7015, offsetof(P, SatPeakDeviationLower), 7009, offsetof(P, SatPeakDeviationUpper),
        false);
    // The last argument ties the edits of the two ST rows to the "include ST" box.
    row(IDS_ST_ERROR_ROW, 0, 0, 7028, offsetof(P, StFrequencyErrorUpper), true);
    row(IDS_ST_DEVIATION_ROW, 7027, offsetof(P, StPeakDeviationLower), 7029, offsetof(P, StPeakDeviationUpper), true);
    model.Label(IDC_STATIC, IDS_LEAD_TIME);
    // The lead time becomes the step delay of kStartSt, so the 3000 here also bounds how long that
    // step can hold up the run.
    model.UInt(7031, KAV_BIND(P, StLeadTime), 0, 3000).enabled = StChecked;
    model.Check(IDC_INCLUDE_ST, IDS_INCLUDE_ST, KAV_BIND(P, IncludeSt));
    amps::AttenuationGroup<P>(model, kParamFields);
    amps::DialogEnd<P>(model, kParamFields);
    kav::dlg::RunDialog(model, initset, sizeof(P));
  }

  void RunStep(P& p) override {
    switch (Link->StepNumber) {
      case kReadModulation:
        amps::Queue(*Link, "%i;READ:TXT:MOD?");
        // Without ST this reading is the whole test. Otherwise ItemDone stays false and the ST
        // steps follow.
        Link->ItemDone = p.IncludeSt == 0;
        return;
      case kStartSt:
        // The notice goes up before the tone is started and stays through the ST reading;
        // kBackInCall takes it down.
        amps::ShowNotice(kav::LoadString(ModuleHandle, IDS_ACCEPT_CALL), amps::kPictureAnswer);
        amps::Queue(*Link, "%i;PROC:SIGN:ACT FST");
        // The answer to this query is not judged, as EvaluateStep has no case for kStartSt. The ST
        // values come from the new query in kReadSt, after the lead time.
        amps::Queue(*Link, "%i;READ:TXT:MOD?");
        Link->StepDelay = static_cast<int>(p.StLeadTime);
        break;
      case kReadSt: amps::Queue(*Link, "%i;READ:TXT:MOD?"); break;
      case kBackInCall: amps::Queue(*Link, "%i;SIGN:STAT?"); break;
      default: return;
    }
    // Reached by the three ST steps alone; the other branches have returned. It keeps the item
    // going until kBackInCall sees the call and sets the flag.
    Link->ItemDone = false;
  }

  void EvaluateStep(P& p, M& m) override {
    // A reference, not a copy: it is bound before SplitNewestAnswer fills the parts, and the
    // readings below must see the new ones.
    const auto& parts = Link->AnswerParts;
    switch (Link->StepNumber) {
      case kReadModulation:
        kav::SplitNewestAnswer(*Link);
        // The tester reports Hz; the carrier values are kept in kHz, the SAT frequency error in Hz.
        amps::JudgeResult(*Link, kav::ReadPart(parts, 0), 1e-3, LimitTest::Magnitude, 0, p.FrequencyErrorUpper,
                          m.FrequencyError, m.FrequencyErrorPassed, m.FrequencyErrorExecuted);
        // The factor 1e-3 turns an answer of 12000 into 12 kHz, which passes against the default
        // limit of 14. Magnitude ignores the sign, so the lower limit is given as 0.
        amps::JudgeResult(*Link, kav::ReadPart(parts, 1), 1e-3, LimitTest::Magnitude, 0, p.PeakDeviationUpper,
                          m.PeakDeviation, m.PeakDeviationPassed, m.PeakDeviationExecuted);
        amps::JudgeResult(*Link, kav::ReadPart(parts, 2), 1.0, LimitTest::Magnitude, 0, p.SatFrequencyErrorUpper,
                          m.SatFrequencyError, m.SatFrequencyErrorPassed, m.SatFrequencyErrorExecuted);
        // The SAT deviation is the first value here with two limits. An answer of 2000 becomes 2.0
        // kHz and lies within the default range of 1.8 to 2.2.
        amps::JudgeResult(*Link, kav::ReadPart(parts, 3), 1e-3, LimitTest::Range, p.SatPeakDeviationLower,
                          p.SatPeakDeviationUpper, m.SatPeakDeviation, m.SatPeakDeviationPassed,
                          m.SatPeakDeviationExecuted);
        break;
      case kReadSt:
        kav::SplitNewestAnswer(*Link);
        // The ST values are parts 4 and 5 of the same kind of answer whose parts 0 to 3 were
        // judged in kReadModulation. The error stays in Hz, the deviation is scaled to kHz.
        amps::JudgeResult(*Link, kav::ReadPart(parts, 4), 1.0, LimitTest::Magnitude, 0, p.StFrequencyErrorUpper,
                          m.StFrequencyError, m.StFrequencyErrorPassed, m.StFrequencyErrorExecuted);
        amps::JudgeResult(*Link, kav::ReadPart(parts, 5), 1e-3, LimitTest::Range, p.StPeakDeviationLower,
                          p.StPeakDeviationUpper, m.StPeakDeviation, m.StPeakDeviationPassed,
                          m.StPeakDeviationExecuted);
        break;
      case kBackInCall:
        // Only "CEST" ends the item. Any other answer, an empty one included, polls again, and the
        // notice stays up meanwhile.
        if (kav::NewestAnswer(*Link) == "CEST") {
          amps::HideNotice();
          Link->ItemDone = true;
        } else {
          kav::PollAgain(*Link, kPollMs);
        }
        break;
      default: break;
    }
  }

  void DemoStep(P& p, M& m) override {
    switch (Link->StepNumber) {
      case kReadModulation:
        // A limit on the magnitude becomes a range from minus to plus the limit, while values with
        // two limits use these as they are. The results thus follow the limits the user has set.
        amps::DemoResultWithin(*Link, -p.FrequencyErrorUpper, p.FrequencyErrorUpper, m.FrequencyError,
                               m.FrequencyErrorPassed, m.FrequencyErrorExecuted);
        amps::DemoResultWithin(*Link, -p.PeakDeviationUpper, p.PeakDeviationUpper, m.PeakDeviation,
                               m.PeakDeviationPassed, m.PeakDeviationExecuted);
        amps::DemoResultWithin(*Link, -p.SatFrequencyErrorUpper, p.SatFrequencyErrorUpper, m.SatFrequencyError,
                               m.SatFrequencyErrorPassed, m.SatFrequencyErrorExecuted);
        amps::DemoResultWithin(*Link, p.SatPeakDeviationLower, p.SatPeakDeviationUpper, m.SatPeakDeviation,
                               m.SatPeakDeviationPassed, m.SatPeakDeviationExecuted);
        break;
      case kReadSt:
        amps::DemoResultWithin(*Link, -p.StFrequencyErrorUpper, p.StFrequencyErrorUpper, m.StFrequencyError,
                               m.StFrequencyErrorPassed, m.StFrequencyErrorExecuted);
        amps::DemoResultWithin(*Link, p.StPeakDeviationLower, p.StPeakDeviationUpper, m.StPeakDeviation,
                               m.StPeakDeviationPassed, m.StPeakDeviationExecuted);
        break;
      case kBackInCall:
        // There is no state answer to wait for in a demo, so the notice goes at once. RunStep
        // leaves ItemDone false for this step, which is why it is set here.
        amps::HideNotice();
        Link->ItemDone = true;
        break;
      default: break;
    }
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    // The report has a single part: part 0 draws it and returns true, any other number draws
    // nothing.
    if (part != 0) return false;
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    amps::VoiceHeading(*Link, ModuleHandle, IDS_VOICE_HEADING, amps::SccInHeading::Yes, amps::VoiceOf(p));
    Name(IDS_FREQUENCY_ERROR);
    // The range shown matches the judgement: a limit on the magnitude appears as minus to plus the
    // limit, here -2.0 to 2.0 kHz by default.
    kav::ShowNumberInRange(*Link, -p.FrequencyErrorUpper, p.FrequencyErrorUpper, m.FrequencyError, "kHz",
                           m.FrequencyErrorPassed != 0, m.FrequencyErrorExecuted);
    Name(IDS_PEAK_DEVIATION);
    kav::ShowNumberAtMost(*Link, p.PeakDeviationUpper, m.PeakDeviation, "kHz", m.PeakDeviationPassed != 0,
                          m.PeakDeviationExecuted);
    Name(IDS_SAT_FREQUENCY_ERROR);
    kav::ShowNumberInRange(*Link, -p.SatFrequencyErrorUpper, p.SatFrequencyErrorUpper, m.SatFrequencyError, "Hz",
                           m.SatFrequencyErrorPassed != 0, m.SatFrequencyErrorExecuted);
    Name(IDS_SAT_PEAK_DEVIATION);
    kav::ShowNumberInRange(*Link, p.SatPeakDeviationLower, p.SatPeakDeviationUpper, m.SatPeakDeviation, "kHz",
                           m.SatPeakDeviationPassed != 0, m.SatPeakDeviationExecuted);
    // The setting decides whether the ST lines appear, not the measurement. If the run ended
    // before the ST reading they are still drawn, with their executed flags at 0.
    if (p.IncludeSt != 0) {
      Name(IDS_ST_FREQUENCY_ERROR);
      kav::ShowNumberInRange(*Link, -p.StFrequencyErrorUpper, p.StFrequencyErrorUpper, m.StFrequencyError, "Hz",
                             m.StFrequencyErrorPassed != 0, m.StFrequencyErrorExecuted);
      Name(IDS_ST_PEAK_DEVIATION);
      kav::ShowNumberInRange(*Link, p.StPeakDeviationLower, p.StPeakDeviationUpper, m.StPeakDeviation, "kHz",
                             m.StPeakDeviationPassed != 0, m.StPeakDeviationExecuted);
    }
    Link->ShowSingleLine();
    return true;
  }

private:
  // Takes the session as an argument and reads the box from it, so the ST controls follow the
  // current tick mark and not the stored IncludeSt.
  static bool StChecked(const kav::dlg::DialogSession& s) { return s.GetCheck(IDC_INCLUDE_ST); }

  // The offset must be that of a double in P, as the edit is bound to it as one. The control is
  // returned by reference so that the caller can set its row.
  kav::dlg::Control& Edit(kav::dlg::DialogModel& model, int id, long offset, bool st) {
    kav::dlg::Control& edit = model.Double(id, BindAt(static_cast<size_t>(offset)));
    if (st) edit.enabled = StChecked;
    return edit;
  }

  void Name(int id) { Link->ShowTestName(ModuleHandle, id, nullptr, nullptr); }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, ampsmodulation::ModulationParams, ampsmodulation::ModulationMeas)
