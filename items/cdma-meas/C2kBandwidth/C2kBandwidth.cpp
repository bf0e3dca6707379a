// "CDMA 2000 Occupied Bandwidth": the call brought to its configured channels, then the analyzer's cdma2000 occupied-bandwidth measurement at the phone's transmit carrier, judged against an upper limit.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "C2kBandwidthBlocks.h"
#include "CdmaMeas.h"
#include "ItemStrings.h"
#include "LumxFrame.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using c2kbandwidth::BandwidthMeas;
using c2kbandwidth::BandwidthParams;
using P = BandwidthParams;
using M = BandwidthMeas;
namespace lumx = kav::lumx;
namespace meas = kav::cdmameas;

// Runs an occupied-bandwidth test as steps 0 to 16. Step 0 checks for a cdma2000 call and resets
// the analyzer, steps 1 to 12 deal with the connector and the call's channels, and steps 13 and 14
// set the losses and ask for the band standard. Step 15 sets the analyzer to the carrier and
// sweeps, and step 16 reads the result. ExecuteTest queues a step's commands and EvaluateResult
// handles the answers under the same number, so their case labels must move together. BandClass,
// Connector and TemporaryFrequency carry values between steps inside the parameter block.
enum : int { IDD_CONFIG = 9000, IDB_ANALYZER = 9000, IDC_PICTURE = 9000, IDC_PRESETS = 26004 };

// "Description" is stored before "AUX Device Name", though it lies behind it in the block.
const kav::Field kParamFields[] = {
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, BandClass, "Band Class", 0).Keep(),
    KAV_FIELD(P, RfChannel, "RF Channel", 283),
    KAV_FIELD(P, TemporaryFrequency, "Temporary Frequency", 0).Keep(),
    KAV_FIELD(P, PnOffset, "PN Offset", 0),
    KAV_FIELD(P, FchFrameOffset, "FCH Frame Offset", 0),
    KAV_FIELD(P, Fch, "FCH", 8),
    KAV_FIELD(P, FchLevel, "FCH Level", -15.6),
    KAV_LONG(P, Sch0, "SCH0", 36),
    KAV_FIELD(P, Sch0Level, "SCH0 Level", -13.5),
    KAV_LONG(P, Sch0FrameOffset, "SCH0 Frame Offset", 0),
    KAV_LONG(P, Sch0Qof, "SCH0 Qof", 0),
    KAV_FIELD(P, RfLevel, "RF Level", -101.0),
    KAV_FIELD(P, PilotLevel, "Pilot Level", -7.0),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_TEXT(P, AuxDeviceName, "AUX Device Name", "Lumx"),
    KAV_FIELD(P, InsertionLoss, "Insertion Loss)", 16.8),
    KAV_FIELD(P, ObwUpperLimit, "OBW  Upper Limit", 1.48),
};
// Step 2 clears both flags, so a run that ends between there and step 16 shows no verdict, though
// Obw may still hold an earlier value.
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, Obw, "OBW", 0),
    KAV_FLAG(M, ObwExecuted, "OBW Executed", 0),
    KAV_FLAG(M, ObwPassed, "OBW Passed", 0),
};

// The spreading-rate presets: the limit and the three levels of the test conditions.
constexpr const char* kPresetKeys[] = {"OBW  Upper Limit", "RF Level", "FCH Level", "Pilot Level"};
// One text per row of kPresetValues, in the same order.
constexpr int kPresetTexts[] = {IDS_PRESET1, IDS_PRESET2};
constexpr double kPresetValues[] = {
    1.48, -104.0, -7.4, -7.0,  // SR1
    4.6,  -104.0, -7.4, -7.0,  // SR3
};
// Two presets of four keys need eight values. The check counts only: swapping two keys without
// their columns still compiles and puts the values in the wrong fields.
static_assert(std::size(kPresetValues) == std::size(kPresetTexts) * std::size(kPresetKeys));
constexpr lumx::PresetTable kPresets{IDC_PRESETS, IDS_GROUP_PREDEFINED, IDS_USER_DEFINED,
                                     kPresetTexts, kPresetKeys,         kPresetValues};

using lumx::Entry;
// Only the limit re-matches while it is typed; the levels are matched when the dialog opens.
const lumx::DialogRow kRows[] = {
    {IDS_GROUP_PHYSICAL, IDS_RF_CHANNEL, 7001, "RF Channel", Entry::Whole},
    {0, IDS_LEVEL_DBM, 7006, "RF Level", Entry::Number},
    {IDS_GROUP_FUNDAMENTAL, IDS_CHANNEL, 7004, "FCH", Entry::Whole},
    {0, IDS_LEVEL_DB, 7005, "FCH Level", Entry::Number},
    {0, IDS_FRAME_OFFSET, 7008, "FCH Frame Offset", Entry::Whole},
    {IDS_GROUP_PARAMETER, IDS_PN_OFFSET, 7011, "PN Offset", Entry::Whole},
    {IDS_GROUP_PILOT, IDS_LEVEL_DB, 7012, "Pilot Level", Entry::Number},
    {IDS_GROUP_ATTENUATIONS, IDS_INPUT, 7010, "Attenuation In", Entry::Number},
    {0, IDS_OUTPUT, 7013, "Attenuation Out", Entry::Number},
    {IDS_GROUP_OBW, IDS_LIMIT, 25001, "OBW  Upper Limit", Entry::Number, 0, false, true, true, 0.001, 10.0},
    {IDS_GROUP_ANALYZER, IDS_ANALYZER_ATTENUATION, 7009, "Insertion Loss)", Entry::Number},
    {0, IDS_AUX_NAME, 7015, "AUX Device Name", Entry::Text, 39},
    {IDS_GROUP_DESCRIPTION, 0, 9019, "Description", Entry::Text, 39, true},
};
// Rows and presets name their parameters by the key texts of kParamFields, so the spelling has to
// agree to the letter, including the bracket in "Insertion Loss)" and the two blanks in "OBW
// Upper Limit".
constexpr lumx::DialogSpec kDialog{IDD_CONFIG, IDS_CAPTION, IDC_PICTURE, IDB_ANALYZER, &kPresets, kRows};

// Serves as range check, end mark and label of the reading step; a step added before the reading
// has to raise it.
constexpr int kLastStep = 16;
// Spreading rate 3 needs the wider span.
constexpr double kWideLimit = 2.0;

// The base class receives the field tables and the dialog; this class supplies the steps, their
// evaluation, the demo values and the report.
class myTestItem : public lumx::AnalyzerItem<P, M, meas::Takes::AttenuationsAndConnector> {
public:
  myTestItem() : AnalyzerItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION, kDialog) {}

  bool ExecuteTest(void* link, void* initset) override {
    SubModuleLink& l = *Use(link);
    P& p = *static_cast<P*>(initset);
    const int step = l.StepNumber;
    if (step < 0 || step > kLastStep) return true;
    // Set before the switch, so that whatever StopItemWithMessage does in step 0 comes later and
    // is not overwritten.
    l.ItemDone = step == kLastStep;
    const std::string analyzer = kav::FieldText(p.AuxDeviceName);
    switch (step) {
      case 0:
        // Checked before anything is queued, so without a cdma2000 call the analyzer is not reset.
        if (!meas::OnCdma2000Call(l)) {
          kav::StopItemWithMessage(l, ModuleHandle, IDS_WRONG_STATE);
          break;
        }
        lumx::NameAnalyzer(l, analyzer);
        for (const char* c : {"*rst", "rosc:sour int", "syst:disp:upd on"}) lumx::Analyzer(l, c);
        break;
      case 1: meas::QueueTester(l, "%i;INP:STAT?"); break;
      case 13: {
        // Connector 0 addresses INP1 and OUTP1, any other value INP2 and OUTP2. Losses carry one
        // decimal: 6.84 is sent as 6.8.
        const char* input = p.Connector == 0 ? "%i;SENS:CORR:LOSS:INP1 %3.1f" : "%i;SENS:CORR:LOSS:INP2 %3.1f";
        const char* output = p.Connector == 0 ? "%i;SENS:CORR:LOSS:OUTP1 %3.1f" : "%i;SENS:CORR:LOSS:OUTP2 %3.1f";
        meas::QueueTester(l, input, p.AttenuationIn);
        meas::QueueTester(l, output, p.AttenuationOut);
        meas::QueueTester(l, "%i;CONF:BSS:LEV:OCNS:ENAB ON");
        meas::QueueTester(l, "%i;CONF:BSS:LEV:OCNS:VAL?");
        break;
      }
      // Has to come before step 15, which derives the carrier from the band class read out of this
      // answer.
      case 14: meas::QueueTester(l, "%i;CONF:NETW:STAN?"); break;
      case 15:
        // A band class outside the table keeps the carrier of the last run.
        lumx::TransmitFrequency(p.BandClass, p.RfChannel, p.TemporaryFrequency);
        lumx::NameAnalyzer(l, analyzer);
        lumx::Analyzer(l, "FREQ:CENT %6.5f MHz", p.TemporaryFrequency);
        // Enters the path loss as a level offset on the display, so the levels shown refer to the
        // far side of that path.
        lumx::Analyzer(l, "display:trace1:y:rlevel:offset %3.1f dB", p.InsertionLoss);
        lumx::Analyzer(l, "INST:SEL MC2K");
        lumx::Analyzer(l, "CONF:CDP:MEAS OBAN");
        // The limit stands in for the spreading rate: 1.48 keeps the span as it is, 4.6 widens it
        // to 15 MHz, and exactly 2.0 does not widen it.
        if (p.ObwUpperLimit > kWideLimit) lumx::Analyzer(l, "freq:span 15MHz");
        // Continuous sweeping goes off before INIT, so INIT starts a single sweep, and *WAI holds
        // back later commands until it is over. Moving INIT forward would sweep with settings
        // still incomplete.
        for (const char* c : {"SENS:POW:BWID 90PCT;*WAI", "SENS:POW:PRES OBW", "SWE:TIME 0.5s",
                              "SENS:POW:ACH:PRES:RLEV;*WAI", "INIT:CONT OFF", "INIT;*WAI"})
          lumx::Analyzer(l, c);
        break;
      case kLastStep:
        lumx::NameAnalyzer(l, analyzer);
        // Replaces the 90 percent of step 15 before the query, and *WAI makes the query wait for
        // the change. The query stays last because its answer is the one judged.
        lumx::Analyzer(l, "SENS:POW:BWID 99PCT;*WAI");
        lumx::Analyzer(l, "CALC:MARK:FUNC:POW:RES? OBAN");
        break;
      // Steps 2 to 12, whose commands come from the shared call sequence.
      default: meas::QueueCallRow(l, step, Call(p)); break;
    }
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    SubModuleLink& l = *Use(link);
    P& p = *static_cast<P*>(initset);
    M& m = *static_cast<M*>(measset);
    switch (l.StepNumber) {
      // Leaves the switch with break, not return, because step 2 is also a call row and still
      // needs the evaluation below.
      case 2: m.ObwExecuted = m.ObwPassed = 0; break;
      // Steps 14 and 16 return here, as their answers are not for the call-row evaluation.
      case 14: meas::ReadBandClass(kav::NewestAnswer(l), p.BandClass); return true;
      case kLastStep: JudgeBandwidth(l, p, m); return true;
      default: break;
    }
    meas::EvaluateCallRow(l, ModuleHandle, l.StepNumber, Call(p), IDS_NOT_IN_CALL, p.Connector);
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    SubModuleLink& l = *Use(link);
    P& p = *static_cast<P*>(initset);
    M& m = *static_cast<M*>(measset);
    if (l.StepNumber == 14) {
      // No tester names a standard in the demo, so a fixed band class takes the place of the
      // answer.
      p.BandClass = 0;
    } else if (l.StepNumber == kLastStep) {
      // Drawn within the limit, so the demo's passed verdict holds whatever limit is set.
      m.Obw = lumx::DemoBelow(l, 0.0, 1.48, p.ObwUpperLimit, false);
      kav::RecordVerdict(l, true, m.ObwPassed, m.ObwExecuted);
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    SubModuleLink& l = *Use(link);
    // The whole report is written in part 0, which returns false; other parts write nothing and
    // return true.
    if (part != 0) return true;
    const P& p = *static_cast<const P*>(initset);
    const M& m = *static_cast<const M*>(measset);
    // The order of the values has to follow the placeholders in the string resource, which the
    // compiler cannot check; the same holds for the second header.
    const std::string header1 = kav::Format(kav::LoadString(ModuleHandle, IDS_HEADER1).c_str(),
                                            static_cast<int>(p.RfChannel), p.RfLevel, static_cast<int>(p.Fch),
                                            p.FchLevel, p.PilotLevel);
    l.ShowTestSetHeader(header1.c_str(), true);
    const std::string header2 = kav::Format(kav::LoadString(ModuleHandle, IDS_HEADER2).c_str(),
                                            static_cast<int>(p.FchFrameOffset), static_cast<int>(p.PnOffset),
                                            p.InsertionLoss);
    l.ShowTestSetHeader(header2.c_str(), true);
    l.ShowTestName(ModuleHandle, IDS_TEST_NAME, nullptr, nullptr);
    kav::ShowNumberAtMost(l, p.ObwUpperLimit, m.Obw, " MHz", m.ObwPassed, m.ObwExecuted);
    l.ShowSingleLine();
    return false;
  }

private:
  // Used both to queue the call rows and to evaluate them, so the values set and the values
  // expected cannot drift apart.
  static meas::CallValues Call(const P& p) { return {p.RfChannel, p.Fch, p.FchFrameOffset, p.PnOffset}; }

  // The first part of the answer in Hz; "NAN" or a text that is no number is an invalid result, not a
  // bandwidth of 0 that would pass. No answer at all stores nothing.
  void JudgeBandwidth(SubModuleLink& l, const P& p, M& m) {
    std::string answer;
    // Obw and both flags then stay as they were, with the flags still 0 from step 2.
    if (!lumx::NewestAnalyzerAnswer(l, answer)) return;
    SeparateParts(&l.AnswerParts, &answer);
    // A number too large ("1e999") is no bandwidth either, but it fails the limit as the reading takes it.
    const std::optional<double> hz = kav::ReadPart(l.AnswerParts, 0);
    // The limit is in MHz: an answer of 1260000 becomes 1.26 and lies within 1.48, while 1520000
    // becomes 1.52 and exceeds it. An empty reading stays empty instead of turning into 0.
    const std::optional<double> mhz = hz ? std::optional<double>(*hz / 1e6) : std::nullopt;
    m.Obw = kav::KeptReading(mhz);
    kav::JudgeReading(l, mhz, kav::PartNumber(l.AnswerParts, 0) / 1e6, kav::LimitTest::Upper, 0.0, p.ObwUpperLimit,
                      m.ObwPassed, m.ObwExecuted);
  }

};

}  // namespace

// These must be the same types as P and M, since the class casts the untyped blocks it is handed
// to them.
KAV_ITEM_LIBRARY(myTestItem, BandwidthParams, BandwidthMeas)
