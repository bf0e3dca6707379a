// The FER items, one source built three times: KAV_FER_VARIANT 1 "CDMA 2000 FER Testset", 2 "CDMAone FER Testset", 3 "CDMA 2000 FER Search".
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "CdmaMeas.h"
#include "FerBlocks.h"
#include "ItemStrings.h"
#include "RxDialog.h"
#include "RxTest.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

#ifndef KAV_FER_VARIANT
#error "KAV_FER_VARIANT selects the library"
#endif

namespace {

namespace meas = kav::cdmameas;
using kav::dlg::DialogSession;

// These constants choose between expressions that compile in all three builds; where the blocks
// have different field names, the preprocessor has to choose instead.
constexpr bool kIs95 = KAV_FER_VARIANT == 2;
constexpr bool kSearch = KAV_FER_VARIANT == 3;

enum : int {
  IDD_CONFIG = 9000,
  IDC_PICTURE = 9002,
  IDC_PN_OFFSET = 7011,
  IDC_PREDEFINED = 26004,
  IDC_STATIC = -1
};

#if KAV_FER_VARIANT == 1
using P = kav::cdmafer::C2kFerParams;
using M = kav::cdmafer::C2kFerMeas;
// Step 16 queues the one FER reading, and Evaluate judges it under the same number.
constexpr int kLastStep = 16;
constexpr int IDB_PICTURE = 7001;
#elif KAV_FER_VARIANT == 2
using P = kav::cdmafer::CdmaFerParams;
using M = kav::cdmafer::CdmaFerMeas;
// IS-95 has no steps for the network standard or OCNS, so the test set is configured in step 11
// and read in step 12.
constexpr int kLastStep = 12;
constexpr int IDB_PICTURE = 9001;
#else
using P = kav::cdmafer::FerSearchParams;
using M = kav::cdmafer::FerSearchMeas;
// Steps 16, 17 and 18 are the three phases of the search, and each can run many times: a coarse
// approach in 2 dB steps, a finer approach to the target, and the final steps with the configured
// confidence level.
constexpr int kLastStep = 18;
constexpr int IDB_PICTURE = 7001;
#endif

#if KAV_FER_VARIANT == 2
// ConfigureTest passes these same name strings to Bind, so a renamed row needs its key changed
// there too. Connector is not in the dialog: the evaluation of step 1 fills it from the tester's
// answer.
const kav::Field kParamFields[] = {
    KAV_FIELD(P, FrameRate, "Frame Rate", 0),
    KAV_FIELD(P, PnOffset, "PN Offset", 0),
    KAV_FIELD(P, FrameOffset, "Frame Offset", 0),
    KAV_FIELD(P, RfChannel, "RF Channel", 283),
    KAV_FIELD(P, RfLevel, "RF Level", -70.0),
    KAV_FIELD(P, TrafficChannel, "Traffic Channel", 8),
    KAV_FIELD(P, TrafficLevel, "Traffic Level", -14.0),
    KAV_FIELD(P, PilotLevel, "Pilot Level", -7.0),
    KAV_FLAG(P, AwgnActive, "AWGN Active", 0),
    KAV_FIELD(P, AwgnLevel, "AWGN Level", 1.0),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, FerUpperLimit, "FER Upper Limit", 0.5),
    KAV_FIELD(P, FerAveraging, "FER Averaging", 100),
    KAV_FIELD(P, ConfidenceLevel, "Confidence Level", 95.0),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
};
#else
// The cdma2000 test and search store their channel rows alike; the search has no RF level of its own (it finds one)
// and its own rows after the description.
const kav::Field kParamFields[] = {
    KAV_FIELD(P, FrameRate, "Frame Rate", 0),
    KAV_FIELD(P, PnOffset, "PN Offset", 0),
    KAV_FIELD(P, FchFrameOffset, "FCH Frame Offset", 0),
    KAV_FIELD(P, Fch, "FCH", 8),
    KAV_FIELD(P, FchLevel, "FCH Level", kSearch ? -15.6 : -14.0),
    KAV_FIELD(P, Sch0, "SCH0", 36),
    KAV_FIELD(P, Sch0Level, "SCH0 Level", -13.5),
    KAV_FIELD(P, Sch0FrameOffset, "SCH0 Frame Offset", 0),
    KAV_FIELD(P, Sch0Qof, "SCH0 Qof", 0),
    KAV_FIELD(P, RfChannel, "RF Channel", 283),
#if KAV_FER_VARIANT == 1
    KAV_FIELD(P, RfLevel, "RF Level", -70.0),
#endif
    KAV_FIELD(P, PilotLevel, "Pilot Level", -7.0),
    KAV_FLAG(P, AwgnActive, "AWGN Active", 0),
    KAV_FIELD(P, AwgnLevel, "AWGN Level", 1.0),
    KAV_FLAG(P, OcnsActive, "OCNS Active", 1),
    KAV_FIELD(P, FrequencyOffset, "Frequency Offset", 0.0),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
#if KAV_FER_VARIANT == 1
    KAV_FIELD(P, FerUpperLimit, "FER Upper Limit", 0.5),
    KAV_FIELD(P, FerAveraging, "FER Averaging", 100),
    KAV_FIELD(P, ConfidenceLevel, "Confidence Level", 95.0),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, BandClass, "Band Class", 0).Keep(),
#else
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, ConfidenceLevel, "Confidence Level", 95.0),
    KAV_FIELD(P, TargetResolution, "Target Resolution", 0.1),
    KAV_FIELD(P, RfLevelUpperLimit, "RF Level Upper Limit", -104.0),
    KAV_FLAG(P, IncludingLimitCheck, "Including Limit Check", 0),
    KAV_FIELD(P, StartRfLevel, "Start RF Level", -90.0),
    KAV_FIELD(P, SearchValue, "Search Value", 0.5),
    KAV_FIELD(P, TxLevel, "Tx Level", 0).Keep(),
    KAV_FIELD(P, Count, "Count", 0).Keep(),
    KAV_FIELD(P, FerAveraging, "FER Averaging", 2000),
    KAV_FIELD(P, ActualFerAveraging, "Actual FER Averaging", 0).Keep(),
    KAV_FIELD(P, BandClass, "Band Class", 0).Keep(),
    KAV_RUNSTATE(P, Measurements),
#endif
};
#endif

#if KAV_FER_VARIANT == 1
const std::span<const kav::Field> kMeasFields{meas::kFerRecordFields};
#elif KAV_FER_VARIANT == 2
// The first three rows of the FER record: the block ends before the OCNS values.
const std::span<const kav::Field> kMeasFields{meas::kFerRecordFields, 3};
#else
using SM = M;
// FerValues and UsedRfLevels are parallel arrays: one index names the rate and the level of the
// same point.
const kav::Field kSearchMeasFields[] = {
    KAV_FIELD(SM, FerValues, "FER Values", 0),
    KAV_FLAG(SM, SearchExecuted, "Search Executed", 0),
    KAV_FLAG(SM, SearchPassed, "Search Passed", 0),
    KAV_FIELD(SM, UsedRfLevels, "Used RF Levels", 0),
    KAV_FIELD(SM, NumberOfMeasuredPoints, "Number of Measured Points", 0),
    KAV_FIELD(SM, OcnsLevel, "OCNS Level", 0),
    KAV_FLAG(SM, OcnsLevelMeasured, "OCNS Level Measured", 0),
};
const std::span<const kav::Field> kMeasFields{kSearchMeasFields};
#endif

int AsInt(uint32_t value) { return static_cast<int>(value); }

// The call's values the setting steps check, under the names of each standard.
meas::CallValues CallOf(const P& p) {
#if KAV_FER_VARIANT == 2
  // The initializer is positional: RF channel, traffic channel, frame offset, PN offset. All four
  // are uint32_t, so the compiler would not notice two of them swapped. The IS-95 traffic channel
  // takes the place of the FCH.
  return {p.RfChannel, p.TrafficChannel, p.FrameOffset, p.PnOffset};
#else
  return {p.RfChannel, p.Fch, p.FchFrameOffset, p.PnOffset};
#endif
}
// The search build has no caller for this, because its parameter line reads FchLevel directly;
// hence the attribute.
[[maybe_unused]] double TrafficLevelOf(const P& p) {
#if KAV_FER_VARIANT == 2
  return p.TrafficLevel;
#else
  return p.FchLevel;
#endif
}

// The frame-rate words of the forward traffic channel; a rate outside the list sends nothing.
const char* const kRateWords[] = {"FULL", "HALF", "QUAR", "EIGH"};
// The stored rate is the index into the words: 0 gives "FULL" and 3 gives "EIGH", while -1 or 4
// gives null. Callers test for null and leave out the frame-rate command.
const char* RateWord(int32_t rate) {
  return rate >= 0 && rate < static_cast<int32_t>(std::size(kRateWords)) ? kRateWords[rate] : nullptr;
}

// ---------------------------------------------------------------- predefined tests

#if KAV_FER_VARIANT != 3
struct FerPreset {
  int textId;
  // The two channel levels are the same test seen by each standard. They are equal at full rate,
  // and the IS-95 one is 3 dB lower at half rate, 6 dB at quarter and 9 dB at eighth, as in -15.5
  // and -24.5 of the eighth entry.
  double rfLevel, fchLevel, trafficLevel;
  uint8_t awgn;
  // Uses the numbering of the stored FrameRate, which is also the index into kRateWords.
  int32_t rate;
  // The FER upper limit in percent.
  double limit;
};
// Every entry also sets the pilot at -7.0 dB and the noise level at 1.0 dB.
constexpr FerPreset kPresets[] = {
    {IDS_PRESET1, -104.0, -15.6, -15.6, 0, 0, 0.5},  {IDS_PRESET2, -25.0, -15.6, -15.6, 0, 0, 0.5},
    {IDS_PRESET3, -54.0, -16.3, -16.3, 1, 0, 3.0},   {IDS_PRESET4, -54.0, -15.8, -15.8, 1, 0, 1.0},
    {IDS_PRESET5, -54.0, -15.6, -15.6, 1, 0, 0.5},   {IDS_PRESET6, -54.0, -16.1, -19.1, 1, 1, 1.0},
    {IDS_PRESET7, -54.0, -15.6, -21.6, 1, 2, 1.0},   {IDS_PRESET8, -54.0, -15.5, -24.5, 1, 3, 1.0},
    {IDS_PRESET9, -54.0, -13.0, -13.0, 1, 0, 3.0},   {IDS_PRESET10, -54.0, -12.9, -12.9, 1, 0, 3.0},
    {IDS_PRESET11, -54.0, -12.7, -12.7, 1, 0, 1.0},  {IDS_PRESET12, -54.0, -12.5, -12.5, 1, 0, 1.0},
    {IDS_PRESET13, -54.0, -12.4, -12.4, 1, 0, 0.5},  {IDS_PRESET14, -54.0, -12.3, -12.3, 1, 0, 0.5},
    {IDS_PRESET15, -54.0, -14.3, -17.3, 1, 1, 1.0},  {IDS_PRESET16, -54.0, -14.2, -17.2, 1, 1, 1.0},
    {IDS_PRESET17, -54.0, -14.8, -20.8, 1, 2, 1.0},  {IDS_PRESET18, -54.0, -14.7, -20.7, 1, 2, 1.0},
    {IDS_PRESET19, -54.0, -15.4, -24.4, 1, 3, 1.0},  {IDS_PRESET20, -54.0, -15.3, -24.3, 1, 3, 1.0},
};
constexpr double kPresetPilot = -7.0;
constexpr double kPresetAwgnLevel = 1.0;

// Has to choose the same standard as kLevelAt, since the level returned here is compared with and
// written to the field at that offset.
double PresetLevel(const FerPreset& e) { return kIs95 ? e.trafficLevel : e.fchLevel; }
#if KAV_FER_VARIANT == 2
constexpr long kLevelAt = static_cast<long>(offsetof(P, TrafficLevel));
#else
constexpr long kLevelAt = static_cast<long>(offsetof(P, FchLevel));
#endif
constexpr long At(size_t offset) { return static_cast<long>(offset); }

// The list position (1 up) of the first test whose seven values the working copy holds exactly, else 0.
int MatchingPreset(const DialogSession& s) {
  // Exact comparison of doubles works after ApplyPredefinedTest because it stores the very
  // constants that are compared here. Any other value, however near, counts as the user's own
  // setting.
  const auto d = [&s](long at) { return s.WorkingField<double>(at); };
  const bool awgn = s.WorkingField<uint8_t>(At(offsetof(P, AwgnActive))) != 0;
  for (size_t i = 0; i < std::size(kPresets); ++i) {
    const FerPreset& e = kPresets[i];
    if (d(At(offsetof(P, PilotLevel))) == kPresetPilot && awgn == (e.awgn != 0) &&
        d(At(offsetof(P, AwgnLevel))) == kPresetAwgnLevel && d(At(offsetof(P, RfLevel))) == e.rfLevel &&
        d(kLevelAt) == PresetLevel(e) && s.WorkingField<int32_t>(At(offsetof(P, FrameRate))) == e.rate &&
        d(At(offsetof(P, FerUpperLimit))) == e.limit)
      return static_cast<int>(i) + 1;
  }
  // Position 0 is the user-defined entry in front of the predefined tests.
  return 0;
}
void MatchPredefinedTest(DialogSession& s) { s.Select(IDC_PREDEFINED, MatchingPreset(s)); }

// Writes the same seven fields that MatchingPreset compares. A field added to one must be added to
// the other, or a test just chosen could show up as user-defined at the next match.
void ApplyPredefinedTest(DialogSession& s) {
  const int entry = s.GetSelection(IDC_PREDEFINED);
  // Choosing the user-defined entry (0) keeps the values as they are; a negative or too large
  // position is turned away before it can index the table.
  if (entry < 1 || static_cast<size_t>(entry) > std::size(kPresets)) return;
  const FerPreset& e = kPresets[entry - 1];
  s.SetWorkingField<double>(At(offsetof(P, PilotLevel)), kPresetPilot);
  s.SetWorkingField<uint8_t>(At(offsetof(P, AwgnActive)), e.awgn);
  s.SetWorkingField<double>(At(offsetof(P, AwgnLevel)), kPresetAwgnLevel);
  s.SetWorkingField<double>(At(offsetof(P, RfLevel)), e.rfLevel);
  s.SetWorkingField<double>(kLevelAt, PresetLevel(e));
  s.SetWorkingField<int32_t>(At(offsetof(P, FrameRate)), e.rate);
  s.SetWorkingField<double>(At(offsetof(P, FerUpperLimit)), e.limit);
}

// A number being typed re-matches once it is not empty and does not end in its decimal point.
void MatchWhenTyped(DialogSession& s, int id) {
  // While "-15.6" is being typed, the text "-15." is skipped and the list keeps its selection
  // until the next digit arrives.
  const std::string text = s.GetText(id);
  if (!text.empty() && text.back() != '.') MatchPredefinedTest(s);
}
#endif

// ---------------------------------------------------------------- the item

class myTestItem : public meas::ItemFrame<P, M, meas::Takes::Attenuations> {
public:
  myTestItem() : ItemFrame(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

  // Runs once per step and only queues the commands of Link->StepNumber; the answers are read
  // later by Evaluate under the same number. Step 0 checks the call, step 1 asks for the
  // connector, and the rest depends on the standard.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    P& p = *static_cast<P*>(initset);
    const int step = Link->StepNumber;
    if (step < 0 || step > kLastStep) return true;
    if (step == 0) {
      if (!OnOwnCall())
        kav::StopItemWithMessage(*Link, ModuleHandle, IDS_WRONG_STATE);
      else
        Link->ItemDone = false;
      return true;
    }
    // The flag is cleared before the step is queued because the step itself may set it again: the
    // last step does so in the fixed tests, while the search sets it in Decide.
    Link->ItemDone = false;
    if (step == 1) {
      // The answer ends up in Connector, which QueueLoss later needs to address the right input
      // and output.
      meas::QueueTester(*Link, "%i;INP:STAT?");
      return true;
    }
#if KAV_FER_VARIANT == 2
    QueueIs95Step(p, step);
#else
    QueueCdma2000Step(p, step);
#endif
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    Evaluate(*static_cast<P*>(initset), *static_cast<M*>(measset), false);
    return true;
  }

  // Takes the same path as EvaluateResult but makes up the values instead of reading tester
  // answers, so both fill the same fields.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    Evaluate(*static_cast<P*>(initset), *static_cast<M*>(measset), true);
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const P& p = *static_cast<const P*>(initset);
    const M& m = *static_cast<const M*>(measset);
    // Part 0 prints the two parameter lines and, in the search, the result as well; the fixed
    // tests print their result in part 1.
    if (part == 0) {
      Link->ShowTestSetHeader(ParameterLine(p).c_str(), true);
      // The frame offset goes through CallOf because its field has a different name in each
      // standard.
      Link->ShowTestSetHeader(kav::Format(Text(32).c_str(), AsInt(CallOf(p).frameOffset), AsInt(p.PnOffset),
                                          p.AttenuationIn, p.AttenuationOut)
                                  .c_str(),
                              true);
#if KAV_FER_VARIANT == 3
      ShowSearchResult(p, m);
#endif
      return false;
    }
#if KAV_FER_VARIANT == 3
    (void)m;
    return part == 1;
#else
    {
      if (part != 1) return false;
      // The title follows from the RF level: -25 dBm is the dynamic range test, -54 dBm the
      // traffic channel test and -104 dBm the sensitivity test. Both borders, -40.0 and -80.0,
      // belong to the middle one.
      const int nameId = p.RfLevel > -40.0 ? IDS_DYNAMIC_FER : p.RfLevel >= -80.0 ? IDS_TCH_FER : IDS_SENSITIVITY_FER;
      Link->ShowTestName(ModuleHandle, nameId, kav::Format(Text(IDS_FRAMES).c_str(), AsInt(p.FerAveraging)).c_str(),
                         nullptr);
      kav::ShowNumberAtMost(*Link, p.FerUpperLimit, m.Fer, "%", m.FerPassed, m.FerExecuted);
      Link->ShowSingleLine();
      return true;
    }
#endif
  }

  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override {
    Use(link);
#if KAV_FER_VARIANT == 3
    if (part == 0) DrawSearch(*static_cast<const P*>(initset), *static_cast<const M*>(measset));
#else
    (void)initset;
    (void)measset;
    (void)part;
#endif
    return true;
  }

  void ConfigureTest(void* initset) override;

private:
  bool OnOwnCall() const {
    // In the cdma2000 builds the function ends here; the comparison below serves IS-95 with its
    // two signalling groups.
    if constexpr (!kIs95) return meas::OnCdma2000Call(*Link);
    const int32_t current = Link->CurrentSecAddress;
    // An address of 0 or less is ruled out before the table is consulted, as in OnCdma2000Call, so
    // that it cannot equal the entry of a group the tester lacks.
    if (current <= 0) return false;
    return current == Link->SecAddressTable[SecAddrCDMACellSig] || current == Link->SecAddressTable[SecAddrCDMAPCSSig];
  }

  // Connector 0 addresses input and output 1, and any other value addresses 2. The connector must
  // therefore have been evaluated in step 1 before the losses are queued.
  void QueueLoss(const P& p) {
    const bool rf1 = p.Connector == 0;
    meas::QueueTester(*Link, rf1 ? "%i;SENS:CORR:LOSS:INP1 %3.1f" : "%i;SENS:CORR:LOSS:INP2 %3.1f", p.AttenuationIn);
    meas::QueueTester(*Link, rf1 ? "%i;SENS:CORR:LOSS:OUTP1 %3.1f" : "%i;SENS:CORR:LOSS:OUTP2 %3.1f", p.AttenuationOut);
  }

#if KAV_FER_VARIANT == 2
  // Steps 3, 5, 7 and 9 ask for a setting and the step after each one sends it. If the tester
  // answers 283 in step 3 and RfChannel is 283, EvaluateIs95Call moves StepNumber on, and step 4
  // is passed over.
  void QueueIs95Step(P& p, int step) {
    const meas::CallValues v = CallOf(p);
    switch (step) {
      case 2: meas::QueueTester(*Link, "%i;SIGN:STAT?"); break;
      case 3: meas::QueueTester(*Link, "%i;PROC:BSS:SIGN:RFCH?"); break;
      case 4: meas::QueueTester(*Link, "%i;PROC:BSS:SIGN:RFCH %i", AsInt(v.rfChannel)); break;
      case 5: meas::QueueTester(*Link, "%i;PROC:BSS:SIGN:TCH?"); break;
      case 6: meas::QueueTester(*Link, "%i;PROC:BSS:SIGN:TCH %i", AsInt(v.fch)); break;
      case 7: meas::QueueTester(*Link, "%i;PROC:BSS:SIGN:FOFF?"); break;
      case 8: meas::QueueTester(*Link, "%i;PROC:BSS:SIGN:FOFF %i", AsInt(v.frameOffset)); break;
      case 9: meas::QueueTester(*Link, "%i;PROC:BSS:SIGN:PNOF?"); break;
      case 10: meas::QueueTester(*Link, "%i;PROC:BSS:SIGN:PNOF %i", AsInt(v.pnOffset)); break;
      case 11: {
        QueueLoss(p);
        meas::QueueTester(*Link, "%i;CONF:RXQ:FER:TSET T1");
        // The order here is RF level, traffic level, pilot level; the cdma2000 command puts the
        // pilot first.
        meas::QueueTester(*Link, "%i;CONF:RXQ:FER:TSET1:LEV %3.1f,%3.1f,%3.1f", p.RfLevel, TrafficLevelOf(p),
                          p.PilotLevel);
        if (p.AwgnActive != 0)
          meas::QueueTester(*Link, "%i;CONF:RXQ:FER:TSET1:IMP %3.1f, OFF", p.AwgnLevel);
        else
          meas::QueueTester(*Link, "%i;CONF:RXQ:FER:TSET1:IMP OFF, OFF");
        if (const char* rate = RateWord(p.FrameRate)) meas::QueueTester(*Link, "%i;CONF:RXQ:FER:TSET1:FRAT %s", rate);
        meas::QueueTester(*Link, "%i;CONF:RXQ:FER:TSET1:CONT %i,SING,NONE,NONE", AsInt(p.FerAveraging));
        meas::QueueTester(*Link, "%i;CONF:RXQ:FER:TSET1:LIM:SYMM:VAL %3.1f,%3.1f", p.FerUpperLimit,
                          p.ConfidenceLevel);
        break;
      }
      case 12:
        meas::QueueTester(*Link, "%i;READ:RXQ:FER?");
        // Nothing is left to queue after the reading, so the item is marked done here; the answer
        // is still judged by Evaluate for step 12.
        Link->ItemDone = true;
        break;
      default: break;
    }
  }

#else
  // Steps 2 to 12 are the shared call rows, 13 to 15 prepare the measurement, and from 16 on the
  // measurement itself is queued.
  void QueueCdma2000Step(P& p, int step) {
    switch (step) {
      // Has to come before step 14, because the band class read from this answer is an argument of
      // the attenuation lookup there.
      case 13: meas::QueueTester(*Link, "%i;CONF:NETW:STAN?"); break;
      case 14: {
        // The looked-up losses overwrite the item's own values, so the report shows the
        // attenuations that were really sent.
        if (AttTakenFromTable(true)) {
          p.AttenuationIn = Link->GetCurrentAttIn(AsInt(p.RfChannel), Link->CurrentSecAddress, p.BandClass);
          p.AttenuationOut = Link->GetCurrentAttOut(AsInt(p.RfChannel), Link->CurrentSecAddress, p.BandClass);
        }
        QueueLoss(p);
        if (p.OcnsActive != 0) {
          meas::QueueTester(*Link, "%i;CONF:BSS:LEV:OCNS:ENAB ON");
          // Evaluate reads this answer in step 14, and only when OCNS is active, since no level is
          // asked for otherwise.
          meas::QueueTester(*Link, "%i;CONF:BSS:LEV:OCNS:VAL?");
        } else {
          meas::QueueTester(*Link, "%i;CONF:BSS:LEV:OCNS:ENAB OFF");
        }
        break;
      }
      case 15: QueueFerTestSet(p); break;
      default:
        if (step <= 12) {
          meas::QueueCallRow(*Link, step, CallOf(p));
          break;
        }
        QueueMeasurement(p, step);
        break;
    }
  }

  void QueueFerTestSet(P& p) {
    meas::QueueTester(*Link, "%i;CONF:RXQ:FER:FSSC:TSET T1");
    meas::QueueTester(*Link, "%i;CONF:RXQ:FER:FSSC:TSET1:ENV:ENAB ON");
#if KAV_FER_VARIANT == 1
    // Only the fixed test sets its RF level here; the search sends a new level with each
    // measurement.
    meas::QueueTester(*Link, "%i;CONF:RXQ:FER:FSSC:CONT:TSET1:POW:CDMA %3.1f", p.RfLevel);
#endif
    meas::QueueTester(*Link, "%i;CONF:RXQ:FER:FSSC:CONT:TSET1:LEV %3.1f,%3.1f,%3.1f", p.PilotLevel, p.FchLevel,
                      p.Sch0Level);
    const bool awgn = p.AwgnActive != 0;
    // Noise and frequency offset share one command, and each is replaced by the word OFF when
    // unused. An offset of exactly 0.0 means unused, which gives four forms of the command.
    if (p.FrequencyOffset == 0.0) {
      if (awgn)
        meas::QueueTester(*Link, "%i;CONF:RXQ:FER:FSSC:CONT:TSET1:IMP %3.1f,OFF", p.AwgnLevel);
      else
        meas::QueueTester(*Link, "%i;CONF:RXQ:FER:FSSC:CONT:TSET1:IMP OFF,OFF");
    } else if (awgn) {
      meas::QueueTester(*Link, "%i;CONF:RXQ:FER:FSSC:CONT:TSET1:IMP %3.1f,%3.1f", p.AwgnLevel, p.FrequencyOffset);
    } else {
      meas::QueueTester(*Link, "%i;CONF:RXQ:FER:FSSC:CONT:TSET1:IMP OFF,%3.1f", p.FrequencyOffset);
    }
    if (const char* rate = RateWord(p.FrameRate))
      meas::QueueTester(*Link, "%i;CONF:RXQ:FER:FSSC:CONT:TSET1:FRAT:FFCH %s", rate);
#if KAV_FER_VARIANT == 3
    {
      meas::QueueTester(*Link, "%i;CONF:RXQ:FER:FCH:CONT:TSET1:REP SING,CLEX,NONE");
      // The target rate is sent as the tester's FER limit, so the tester judges against the rate
      // being searched for.
      meas::QueueTester(*Link, "%i;CONF:RXQ:FER:FCH:LIM:TSET1:MFER %4.2f", p.SearchValue);
      // Every run searches afresh from the start level.
      p.TxLevel = p.StartRfLevel;
      // Count is the slot of the current point in steps 17 and 18, but in step 16 it is a flag
      // telling whether the last rate was zero.
      p.Count = 0;
      // Zero also tells EvaluateSearch that a new search begins, which makes it forget unreadable
      // rates from the previous one.
      p.Measurements = 0;
    }
#else
    {
      meas::QueueTester(*Link, "%i;CONF:RXQ:FER:FCH:CONT:TSET1:FRAM %i", AsInt(p.FerAveraging));
      meas::QueueTester(*Link, "%i;CONF:RXQ:FER:FCH:CONT:TSET1:REP SING,CLEX,NONE");
      meas::QueueTester(*Link, "%i;CONF:RXQ:FER:FCH:LIM:TSET1:MFER %4.2f", p.FerUpperLimit);
      meas::QueueTester(*Link, "%i;CONF:RXQ:FER:FCH:LIM:TSET1:CLEV %3.1f", p.ConfidenceLevel);
    }
#endif
  }

  void QueueMeasurement(P& p, int step) {
#if KAV_FER_VARIANT == 1
    (void)p;
    if (step == 16) {
      meas::QueueTester(*Link, "%i;READ:RXQ:FER:FCH?");
      Link->ItemDone = true;
    }
#else
    {
      // The level goes out before each reading because Decide has changed it since the last one.
      meas::QueueTester(*Link, "%i;CONF:RXQ:FER:FSSC:CONT:TSET1:POW:CDMA %3.1f", p.TxLevel);
      // The coarse phase uses 100 frames for speed. Step 17 switches to the configured number, and
      // step 18 sends none, so the number from step 17 stays in force.
      if (step == 16) meas::QueueTester(*Link, "%i;CONF:RXQ:FER:FCH:CONT:TSET1:FRAM 100");
      if (step == 17) meas::QueueTester(*Link, "%i;CONF:RXQ:FER:FCH:CONT:TSET1:FRAM %i", AsInt(p.FerAveraging));
      if (step == 18)
        meas::QueueTester(*Link, "%i;CONF:RXQ:FER:FCH:LIM:TSET1:CLEV %3.1f", p.ConfidenceLevel);
      else
        meas::QueueTester(*Link, "%i;CONF:RXQ:FER:FCH:LIM:TSET1:CLEV 85");
      // Call state and FER are asked for together, so each rate arrives with the state of the
      // call: part 0 of the answer is the state and part 1 the rate.
      meas::QueueTester(*Link, "%i;SIGN:STAT?;:READ:RXQ:FER:FCH?");
    }
#endif
  }

#endif

  // ---------------------------------------------------------------- evaluation and demo

  void Evaluate(P& p, M& m, bool demo) {
    // Dispatches the answer of the current step. Step 0 and numbers past the last step have
    // nothing to evaluate.
    const int step = Link->StepNumber;
    if (step < 1 || step > kLastStep) return;
#if KAV_FER_VARIANT == 2
    {
      if (step == kLastStep) {
        demo ? DemoFer(p, m) : JudgeFer(p, m);
        return;
      }
      if (demo) {
        // The demo pretends that the second connector is in use; the other call steps need no
        // made-up answers, and no set step is skipped.
        if (step == 1) p.Connector = 1;
        return;
      }
      EvaluateIs95Call(p, step);
    }
#else
    {
      if (step <= 12) {
        if (demo) {
          if (step == 1) p.Connector = 1;
        } else {
          meas::EvaluateCallRow(*Link, ModuleHandle, step, CallOf(p), IDS_NOT_IN_CALL, p.Connector);
        }
        return;
      }
      if (step == 13) {
        p.BandClass = demo ? 0 : meas::BandClassExact(kav::NewestAnswer(*Link));
        return;
      }
      if (step == 14) {
        // With OCNS off step 14 asked for no level, so the newest answer must not be taken for
        // one.
        if (p.OcnsActive == 0) return;
        if (demo) {
          m.OcnsLevel = 0.0;
          m.OcnsLevelMeasured = 1;
          return;
        }
        const std::optional<double> level = kav::ReadNumber(kav::NewestAnswer(*Link));
        // An unreadable level leaves both the value and its measured flag as they were.
        if (!level) return;
        m.OcnsLevel = *level;
        m.OcnsLevelMeasured = 1;
        return;
      }
      if (step == 15) return;
#if KAV_FER_VARIANT == 3
      demo ? DemoSearch(p, m, step) : EvaluateSearch(p, m, step);
#else
      demo ? DemoFer(p, m) : JudgeFer(p, m);
#endif
    }
#endif
  }

#if KAV_FER_VARIANT == 2
  // The IS-95 counterpart of EvaluateCallRow: it accepts two call states instead of one and
  // compares all four settings as whole numbers.
  void EvaluateIs95Call(P& p, int step) {
    const std::string answer = kav::NewestAnswer(*Link);
    const kav::StringList whole{answer};
    const meas::CallValues v = CallOf(p);
    bool held = false;
    switch (step) {
      case 1: p.Connector = answer == "RF1" ? 0 : 1; return;
      case 2:
        // Either state counts as a call; any other answer stops the item.
        if (answer != "TCES" && answer != "VCES") kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NOT_IN_CALL);
        return;
      case 3: held = kav::PartInt(whole, 0) == AsInt(v.rfChannel); break;
      case 5: held = kav::PartInt(whole, 0) == AsInt(v.fch); break;
      case 7: held = kav::PartInt(whole, 0) == AsInt(v.frameOffset); break;
      case 9: held = kav::PartInt(whole, 0) == AsInt(v.pnOffset); break;
      // The set steps land here and leave StepNumber to the sequencer.
      default: return;
    }
    // "NAN" or a text is no setting of 0: the set step runs.
    held = held && kav::ReadPart(whole, 0).has_value();
    // The sequencer's own advance then passes over the set step that follows.
    if (held) ++Link->StepNumber;
  }
#endif

#if KAV_FER_VARIANT != 3
  // A template because the two fixed tests keep different records; both have the Fer, FerPassed
  // and FerExecuted fields used here.
  template <class Record>
  void JudgeFer(const P& p, Record& m) {
    // An answer of a single value is refused as incomplete, although only the first value is
    // judged.
    if (kav::SplitNewestAnswer(*Link) < 2) {
      kav::StopItemWithMessage(*Link, ModuleHandle, IDS_TOO_FEW_VALUES);
      return;
    }
    // A rate the tester did not give is kept as no number and judged as the rate's own reading takes it: a text
    // as 0 %, invalid and never a pass; a rate too large to hold ("1e999") fails the limit.
    kav::KeepAndJudgePart(*Link, Link->AnswerParts, 0, kav::LimitTest::Upper, 0.0, p.FerUpperLimit, m.Fer,
                          m.FerPassed, m.FerExecuted);
  }

  template <class Record>
  void DemoFer(const P& p, Record& m) {
    // The random rate is drawn between 0 and the limit, which fits the pass recorded on the next
    // line.
    m.Fer = Link->Randomize(0.0, p.FerUpperLimit);
    kav::RecordVerdict(*Link, true, m.FerPassed, m.FerExecuted);
  }
#endif

#if KAV_FER_VARIANT == 3
  // Count is kept in the parameter block, so it is forced into 0 to 39 before it indexes the
  // result arrays.
  static int Slot(int32_t c) { return std::clamp<int32_t>(c, 0, kav::cdmafer::kSearchPoints - 1); }

  void EvaluateSearch(P& p, M& m, int step) {
    // The coarse phase demands one value more than the later phases, though just the first two are
    // read here.
    const size_t needed = step == 16 ? 4 : 3;
    if (kav::SplitNewestAnswer(*Link) < needed) {
      kav::StopItemWithMessage(*Link, ModuleHandle, IDS_TOO_FEW_VALUES);
      return;
    }
    // The call state is checked before the rate is used, so a rate from a dropped call does not
    // steer the search.
    if (Link->AnswerParts[0] != "CEST") {
      kav::StopItemWithMessage(*Link, ModuleHandle, IDS_CALL_DROPPED);
      return;
    }
    const std::optional<double> fer = kav::ReadPart(Link->AnswerParts, 1);
    // A search's path rests on every rate it took: one the tester did not give leaves no pass standing. Such a
    // rate steers the search as the rule reads it (a text as 0 %, "1e999" as +inf, an SCPI code as the number it
    // is) but is kept, and drawn, as no measured point.
    if (p.Measurements == 0) unreadInSearch_ = false;
    // The flag stays set for the rest of the search, so a single unreadable rate is enough to
    // withhold the pass at the end.
    if (!fer) unreadInSearch_ = true;
    // The rate is passed twice: "NAN" steers as 0 but is stored as kNoNumber.
    Decide(p, m, step, kav::PartNumber(Link->AnswerParts, 1), fer.value_or(kav::kNoNumber));
  }

  void DemoSearch(P& p, M& m, int step) {
    unreadInSearch_ = false;
    // The coarse phase is played in two rounds. With a start level of -90 dBm the first goes down
    // to -92 and asks for a repeat; the second returns to -90, stores that as the first point with
    // a rate of 0 and moves on.
    if (step == 16) {
      ++p.Measurements;
      if (p.Count == 0) {
        p.TxLevel -= 2.0;
        p.Count = 1;
        Link->StepResult = 1;
      } else {
        p.TxLevel += 2.0;
        p.Count = 0;
        m.UsedRfLevels[0] = p.TxLevel;
        m.FerValues[0] = 0.0;
        Link->StepResult = 0;
      }
      return;
    }
    // The FER rises linearly from 0 at the first level to the target at the upper limit; a limit at or above
    // the first level has the target reached at once.
    const double upper = p.RfLevelUpperLimit;
    const double first = m.UsedRfLevels[0];
    // With a first level of -90, a limit of -104 and a target of 0.5 %, a level of -97 gives (1 -
    // 7 / 14) * 0.5 = 0.25 %. The test for first > upper also keeps the divisor from being zero.
    const double fer = first > upper ? (1.0 - (p.TxLevel - upper) / (first - upper)) * p.SearchValue : p.SearchValue;
    Decide(p, m, step, fer, fer);
  }

  // One measured rate `fer` steers the search; the point keeps `kept` (no number where the tester gave none).
  void Decide(P& p, M& m, int step, double fer, double kept) {
    const double target = p.SearchValue;
    const double r = p.TargetResolution;
    // Count and TxLevel are changed through references into the parameter block. That is how the
    // result of one measurement reaches QueueMeasurement and the next call of this method.
    int32_t& c = p.Count;
    double& level = p.TxLevel;
    ++p.Measurements;
    // The rate is stored before Count moves, so it shares its slot with the level stored further
    // down.
    m.FerValues[Slot(c)] = kept;
    bool repeat = true;
    // The coarse phase looks for the change from error-free to faulty. From -90 dBm, zero rates
    // lead down to -92 and -94; an error at -94 goes back to -92 and ends the phase. If the first
    // rate already has errors, the level climbs until one is zero and then comes down again.
    if (step == 16) {
      if (fer == 0.0) {
        level -= 2.0;
        c = 1;
      } else {
        level += 2.0;
        // An error ends the phase only if the measurement before it was free of errors; otherwise
        // the level is still too low and goes on rising.
        if (c != 0) {
          c = 0;
          repeat = false;
        }
      }
    } else if (step == 17) {
      m.UsedRfLevels[Slot(c)] = level;
      // With a target of 0.5 % and a resolution of 0.1 dB, a rate below 0.1 % lowers the level by
      // 0.2 dB, and one above 0.5 % raises it by 0.2 dB. A rate from 0.1 to 0.5 % lowers it by 0.1
      // dB and starts step 18.
      if (fer < target / 5.0) {
        level -= 2.0 * r;
        ++c;
      } else if (fer > target) {
        level += 2.0 * r;
        // The next measurement replaces this level's point; never a slot before the first.
        c = std::max<int32_t>(c - 1, 0);
      } else {
        level -= r;
        ++c;
        repeat = false;
      }
    } else {
      m.UsedRfLevels[Slot(c)] = level;
      // The final phase goes down one resolution step at a time until a rate reaches the target.
      // TxLevel is not changed by that last measurement, so it is the level found.
      if (fer < target) {
        level -= r;
        ++c;
      } else {
        // This is the index of the last point, not a count, so DrawSearch adds one.
        m.NumberOfMeasuredPoints = Slot(c);
        // Lower is better: with a limit of -104.0 dBm a found level of -104.3 passes and -103.9
        // fails. The comparison is made even when IncludingLimitCheck is off, since that flag
        // merely changes how the result is shown.
        kav::RecordJudgement(*Link, level <= p.RfLevelUpperLimit, !unreadInSearch_, m.SearchPassed,
                             m.SearchExecuted);
        Link->StepResult = 0;
        // The search learns only from an evaluated rate that it has finished, so the item is
        // marked done here and not when the reading is queued.
        Link->ItemDone = true;
        // Returning here keeps the final index unshifted, and a target reached on the very last
        // permitted measurement still counts as found.
        return;
      }
    }
    // Step 16 is left out because Count is a flag there and not a position in the arrays.
    if (step != 16) ShiftPoints(m, c);
    // A result of 1 stands for measuring again in the same phase, 0 for going on to the next one.
    Link->StepResult = repeat ? 1 : 0;
    if (p.Measurements >= kav::cdmafer::kMaxSearchMeasurements)
      kav::StopItemWithMessage(*Link, ModuleHandle, IDS_SEARCH_ENDLESS);
  }

  // The arrays keep the newest points: once the index reaches the last slot the oldest point is dropped.
  static void ShiftPoints(M& m, int32_t& c) {
    // `c` is already the slot of the next point. When it reaches 39, slots 1 to 39 move down by
    // one and the next point goes to slot 38, right behind the newest one.
    if (c < kav::cdmafer::kSearchPoints - 1) return;
    // Both arrays move together so that rate and level stay paired. The ranges overlap, which
    // std::copy permits because the destination begins before the source.
    std::copy(std::begin(m.FerValues) + 1, std::end(m.FerValues), std::begin(m.FerValues));
    std::copy(std::begin(m.UsedRfLevels) + 1, std::end(m.UsedRfLevels), std::begin(m.UsedRfLevels));
    c = kav::cdmafer::kSearchPoints - 2;
  }

  void ShowSearchResult(const P& p, const M& m) {
    Link->ShowTestName(ModuleHandle, IDS_SEARCH_NAME, nullptr, nullptr);
    // Without the limit check the level is shown as a plain number, with 0xFF in place of the
    // verdict.
    if (p.IncludingLimitCheck != 0)
      kav::ShowNumberAtMost(*Link, p.RfLevelUpperLimit, p.TxLevel, "dBm", m.SearchPassed, m.SearchExecuted);
    else
      kav::ShowNumber(*Link, p.TxLevel, "dBm", 0xFF, m.SearchExecuted);
    Link->ShowSingleLine();
  }

  void DrawSearch(const P& p, const M& m) {
    // The axis ends at twice the target, which puts the target halfway up: 0.5 % gives an axis
    // from 0 to 1.0.
    graphaxis fer{0.0, 2.0 * p.SearchValue, 0.1, "%3.1f"};
    graphaxis level{};
    // After a search the axis runs from the found level to the first stored one, widened to whole
    // dB. Levels of -103.3 and -90.0 give -104 to -90, a span of 14 and thus a grid step of 2.0.
    if (m.SearchExecuted != 0) {
      level.min = std::floor(p.TxLevel);
      level.max = std::ceil(m.UsedRfLevels[0]);
      const double span = level.max - level.min;
      level.step = span > 10.0 ? 2.0 : span > 5.0 ? 1.0 : span > 2.0 ? 0.5 : 0.2;
    } else {
      // With no result to scale by, the grid covers the 20 dB below the start level.
      level.min = p.StartRfLevel - 20.0;
      level.max = p.StartRfLevel;
      level.step = 2.0;
    }
    level.format = "%3.1f";
    kav::Rect plot{};
    const std::string title = Text(IDS_GRAPH_TITLE);
    if (!Link->ShowGraphicGrid(plot, 21, &level, &fer, title.c_str(), ParameterLine(p).c_str())) return;
    // A stored count from a file is not trusted beyond the arrays.
    const int last = std::clamp<int32_t>(m.NumberOfMeasuredPoints, 0, kav::cdmafer::kSearchPoints - 1);
    // A rate kept as no number is no point of the curve: the line goes on from the next measured one.
    kav::ShowGraphicPath(*Link, plot, m.UsedRfLevels, m.FerValues, last + 1, &level, &fer);
  }
#endif

  // The wording comes from the library's strings, so the order and types of the arguments have to
  // match the string chosen. There is one string with the noise level and one without; the search
  // shows its target rate, the fixed tests their RF level.
  std::string ParameterLine(const P& p) const {
    const meas::CallValues v = CallOf(p);
#if KAV_FER_VARIANT == 3
    {
      if (p.AwgnActive != 0)
        return kav::Format(Text(IDS_AWGN_HEADER).c_str(), AsInt(v.rfChannel), AsInt(v.fch), p.FchLevel, p.PilotLevel,
                           p.AwgnLevel, p.SearchValue);
      return kav::Format(Text(IDS_HEADER).c_str(), AsInt(v.rfChannel), AsInt(v.fch), p.FchLevel, p.PilotLevel,
                         p.SearchValue);
    }
#else
    {
      if (p.AwgnActive != 0)
        return kav::Format(Text(IDS_AWGN_HEADER).c_str(), AsInt(v.rfChannel), p.RfLevel, AsInt(v.fch),
                           TrafficLevelOf(p), p.PilotLevel, p.AwgnLevel);
      return kav::Format(Text(IDS_HEADER).c_str(), AsInt(v.rfChannel), p.RfLevel, AsInt(v.fch), TrafficLevelOf(p),
                         p.PilotLevel);
    }
#endif
  }

#if KAV_FER_VARIANT == 3
  // Kept in the item object and not in the parameter block, so it has to be cleared at the start
  // of each search.
  bool unreadInSearch_ = false;  // a rate of this search came without a number
#endif
};

// ---------------------------------------------------------------- the dialog

void myTestItem::ConfigureTest(void* initset) {
  // IS-95 does not look up its losses in QueueIs95Step, so its attenuation edits stay open
  // whatever the setting says.
  const bool lossFromTable = !kIs95 && AttTakenFromTable(true);
  kav::dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDS_CAPTION);
  model.Picture(IDC_PICTURE, IDB_PICTURE);
  const auto label = [&model](int textId) { model.Label(IDC_STATIC, textId); };
  const auto whole = [&](int textId, int id, const char* key) -> kav::dlg::Control& {
    label(textId);
    return model.UInt(id, Bind(key));
  };
#if KAV_FER_VARIANT != 3
  model.Group(IDC_STATIC, IDS_GROUP_PREDEFINED);
  meas::PresetCombo(model, IDC_PREDEFINED, IDS_USER_DEFINED, meas::PresetTexts(kPresets)).onChange = ApplyPredefinedTest;
  // The edits whose values make up a predefined test re-match the list as they are typed.
  const auto number = [&](int textId, int id, const char* key, bool matching) -> kav::dlg::Control& {
    label(textId);
    kav::dlg::Control& edit = model.Double(id, Bind(key));
    // The id is captured by value, because the handler runs after this helper has returned.
    if (matching) edit.onChange = [id](DialogSession& s) { MatchWhenTyped(s, id); };
    return edit;
  };
#else
  // The search has no predefined tests; the unused last parameter lets the calls below stay the
  // same in all builds.
  const auto number = [&](int textId, int id, const char* key, bool) -> kav::dlg::Control& {
    label(textId);
    return model.Double(id, Bind(key));
  };
#endif
  model.Group(IDC_STATIC, IDS_GROUP_FRAME_RATE);
  {
    // The values 0 to 3 are the stored FrameRate and must keep the order of kRateWords.
    kav::dlg::Control& rate = model.Combo(
        7014, Bind("Frame Rate"), {{IDS_RATE_FULL, {}, 0}, {IDS_RATE_HALF, {}, 1}, {IDS_RATE_QUARTER, {}, 2}, {IDS_RATE_EIGHTH, {}, 3}});
#if KAV_FER_VARIANT != 3
    rate.onChange = MatchPredefinedTest;
#else
    (void)rate;
#endif
  }
  model.Group(IDC_STATIC, IDS_GROUP_PHYSICAL);
  whole(IDS_RF_CHANNEL, 7001, "RF Channel");
#if KAV_FER_VARIANT != 3
  number(IDS_LEVEL_DBM, 7006, "RF Level", true);
#endif
  model.Group(IDC_STATIC, IDS_GROUP_TRAFFIC);
  whole(IDS_CHANNEL, 7004, kIs95 ? "Traffic Channel" : "FCH");
  number(IDS_LEVEL_DB, 7005, kIs95 ? "Traffic Level" : "FCH Level", true);
  whole(IDS_FRAME_OFFSET, 7008, kIs95 ? "Frame Offset" : "FCH Frame Offset");
  model.Group(IDC_STATIC, IDS_GROUP_PILOT);
  number(IDS_LEVEL_DB, 7012, "Pilot Level", true);
#if KAV_FER_VARIANT != 3
  whole(IDS_AVERAGING, 7015, "FER Averaging");
#endif
  model.Group(IDC_STATIC, IDS_GROUP_PARAMETER);
  // cdma2000 takes a decimal PN offset and keeps its whole part; IS-95 takes a whole number only.
  whole(IDS_PN_OFFSET, IDC_PN_OFFSET, "PN Offset").fraction = !kIs95;
#if KAV_FER_VARIANT == 2
  {
    model.Group(IDC_STATIC, IDS_GROUP_AWGN);
    // The noise switch is one of the seven values of a predefined test, so a click has to match
    // the list again.
    model.Check(25000, IDS_ACTIVATE, Bind("AWGN Active")).onClick = [](DialogSession& s) { MatchPredefinedTest(s); };
    number(IDS_LEVEL_DB, 7013, "AWGN Level", true).enabled = [](const DialogSession& s) { return s.GetCheck(25000); };
  }
#else
  {
    model.Group(IDC_STATIC, IDS_GROUP_IMPAIRMENTS);
    number(IDS_FREQUENCY_OFFSET, 7020, "Frequency Offset", false);
    // The condition names check box 25001, which is added just below; it is looked up when the
    // condition runs, not while the model is being built.
    number(IDS_AWGN_LEVEL, 7018, "AWGN Level", true).enabled = [](const DialogSession& s) {
      return s.GetCheck(25001);
    };
    kav::dlg::Control& awgn = model.Check(25001, IDS_ACTIVATE_AWGN, Bind("AWGN Active"));
#if KAV_FER_VARIANT == 1
    awgn.onClick = [](DialogSession& s) { MatchPredefinedTest(s); };
#else
    (void)awgn;
#endif
  }
#endif
  model.Group(IDC_STATIC, IDS_GROUP_ATTENUATIONS);
  // With the path loss taken from the phone database the edits only show what OK writes back.
  number(IDS_INPUT, 7009, "Attenuation In", false).enabled = [lossFromTable](const DialogSession&) {
    return !lossFromTable;
  };
  number(IDS_OUTPUT, 7010, "Attenuation Out", false).enabled = [lossFromTable](const DialogSession&) {
    return !lossFromTable;
  };
#if KAV_FER_VARIANT != 2
  model.Group(IDC_STATIC, IDS_GROUP_OCNS);
  model.Check(25002, IDS_OCNS_ACTIVE, Bind("OCNS Active"));
#endif
  label(IDS_CONFIDENCE);
  model.Double(7017, Bind("Confidence Level"), 85.0, 99.9);
#if KAV_FER_VARIANT != 3
  model.Group(IDC_STATIC, IDS_GROUP_UPPER);
  label(IDS_FER);
  // Added directly because the helper takes no range, so the matching handler has to be attached
  // by hand.
  model.Double(7016, Bind("FER Upper Limit"), 0.0, 100.0).onChange = [](DialogSession& s) { MatchWhenTyped(s, 7016); };
#else
  label(IDS_START_LEVEL);
  model.Double(16001, Bind("Start RF Level"));
  label(IDS_TARGET);
  model.Double(16002, Bind("Search Value"), 0.0, 50.0);
  label(IDS_STEP_SIZE);
  // The lower bound keeps the step above zero. A step of 0 would leave the level unchanged in
  // steps 17 and 18, and the search could run on until its measurement limit.
  model.Double(2011, Bind("Target Resolution"), 0.01, 1.0);
  // Applies from step 17 on; the coarse phase uses its own 100 frames.
  whole(IDS_AVERAGING_AT_TARGET, 17000, "FER Averaging");
  label(IDS_LEVEL_LIMIT);
  model.Double(2012, Bind("RF Level Upper Limit"));
  model.Check(16003, IDS_LIMIT_CHECK, Bind("Including Limit Check"));
#endif
  model.Group(IDC_STATIC, IDS_GROUP_DESCRIPTION);
  model.Text(9019, Bind("Description"));
  model.Button(kav::IDOK, 0, kav::IDOK);
  model.Button(kav::IDCANCEL, 0, kav::IDCANCEL);

#if KAV_FER_VARIANT != 3
  // The list has no stored field of its own, so its selection is worked out from the values when
  // the dialog opens.
  model.onInit = MatchPredefinedTest;
#endif
  kav::dlg::RunDialog(model, initset, sizeof(P));
}

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, P, M)
