// "CDMA 2000 Int.Spur.Resp.Atten.": two auxiliary generators put CW tones at offsets from the forward carrier while the tester measures the FCH's frame error rate.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "C2kImSpurBlocks.h"
#include "CdmaMeas.h"
#include "ItemStrings.h"
#include "RxDialog.h"
#include "RxTest.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

namespace {

using c2kimspur::ImSpurParams;
using P = ImSpurParams;
using kav::dlg::DialogSession;
namespace meas = kav::cdmameas;

// Runs a receiver test with two interfering tones as a chain of numbered steps and offers a dialog
// for its settings. A parameter table describes the stored block, and a preset table fills or
// recognises nine of its fields in the dialog. During a run, steps 1 to 14, 17 and 18 are handed
// to the shared receiver frame, while 0, 15 and 16 are queued here. Step 15 also works out the
// carrier that step 16 reuses, so the first tone has to come before the second.
enum : int { IDD_CONFIG = 9000, IDB_PICTURE = 24000, IDC_PICTURE = 24001 };

// Rows marked Keep() hold what a run fills in, so loading defaults leaves them alone. The dialog
// picks its fields by these same names, so a renamed row must be renamed there too.
const std::vector<kav::Field> kParamFields = meas::RxParamRows<P>(IDS_DEFAULT_DESCRIPTION, {3.9, 1.0, 95.0}, {
    KAV_FIELD(P, BandClass, "Band Class", 0).Keep(),
    KAV_FIELD(P, CwOffset, "CW Offset", 900.0),
    KAV_FIELD(P, CwFrequency, "CW Frequency", 0).Keep(),
    KAV_FIELD(P, CwLevel, "CW Level", -40.0),
    KAV_FIELD(P, GenixAttenuation, "Genix Attenuation", 17.6),
    KAV_TEXT(P, AuxDeviceName, "AUX Device Name", "Genix"),
    KAV_FIELD(P, CwOffset2, "CW Offset 2", 1700.0),
    KAV_FIELD(P, CwFrequency2, "CW Frequency 2", 0).Keep(),
    KAV_FIELD(P, CwLevel2, "CW Level 2", -40.0),
    KAV_FIELD(P, GenixAttenuation2, "Genix Attenuation 2", 17.9),
    KAV_TEXT(P, AuxDeviceName2, "AUX Device Name 2", "Genix2"),
});

// The steps around the receiver tests' frame: this item's call check sends nothing, and its second generator
// moves the frame's FER set-up and read one step later.
constexpr int kCheckStep = 0, kFirstToneStep = 15, kSecondToneStep = 16, kFerSetupStep = 17, kReadStep = 18;
// Stops the build if the shared frame's numbering moves, because FrameStep relies on one extra
// step sitting directly after the frame's generator step.
static_assert(kFirstToneStep == meas::kGeneratorStep && kReadStep == meas::kLastRxStep + 1);

// An IS-98 test of the list: both tones take the same level; pilot -7.0 dB, FER limit 1.0 % and confidence
// 95.0 % are shared by every test.
struct TwoTonePreset {
  int textId;
  // Levels are in dBm or dB, offsets in kHz. A negative offset puts the tone below the carrier:
  // -1250 at 1931.25 MHz gives 1930.00 MHz.
  double rfLevel, fchLevel, cwLevel, cwOffset, cwOffset2;
};
// The order is the order of the dialog list: entry n is kPresets[n - 1], and entry 0 means user
// defined.
constexpr TwoTonePreset kPresets[] = {
    {IDS_PRESET1, -101.0, -15.6, -40.0, 900.0, 1700.0},     {IDS_PRESET2, -101.0, -15.6, -43.0, 900.0, 1700.0},
    {IDS_PRESET3, -101.0, -15.6, -40.0, 1250.0, 2050.0},    {IDS_PRESET4, -101.0, -15.6, -43.0, 1250.0, 2050.0},
    {IDS_PRESET5, -101.0, -15.6, -48.0, 2500.0, 4900.0},    {IDS_PRESET6, -101.0, -20.6, -40.0, 2500.0, 3300.0},
    {IDS_PRESET7, -101.0, -20.6, -43.0, 2500.0, 3300.0},    {IDS_PRESET8, -101.0, -20.6, -48.0, 5000.0, 9700.0},
    {IDS_PRESET9, -101.0, -15.6, -40.0, -900.0, -1700.0},   {IDS_PRESET10, -101.0, -15.6, -43.0, -900.0, -1700.0},
    {IDS_PRESET11, -101.0, -15.6, -40.0, -1250.0, -2050.0}, {IDS_PRESET12, -101.0, -15.6, -43.0, -1250.0, -2050.0},
    {IDS_PRESET13, -101.0, -15.6, -48.0, -2500.0, -4900.0}, {IDS_PRESET14, -101.0, -20.6, -40.0, -2500.0, -3300.0},
    {IDS_PRESET15, -101.0, -20.6, -43.0, -2500.0, -3300.0}, {IDS_PRESET16, -101.0, -20.6, -48.0, -5000.0, -9700.0},
    {IDS_PRESET17, -90.0, -15.6, -32.0, 900.0, 1700.0},     {IDS_PRESET18, -90.0, -15.6, -32.0, -900.0, -1700.0},
    {IDS_PRESET19, -79.0, -15.6, -32.0, 900.0, 1700.0},     {IDS_PRESET20, -79.0, -15.6, -32.0, -900.0, -1700.0},
};
constexpr double kPresetPilotLevel = -7.0, kPresetFerLimit = 1.0, kPresetConfidence = 95.0;

constexpr long At(size_t offset) { return static_cast<long>(offset); }

// The offset must belong to a double field. An int32_t such as BandClass would be misread.
double Working(const DialogSession& s, size_t offset) { return s.WorkingField<double>(At(offset)); }

// The list position (1 up) of the first test the working copy holds exactly, else 0 "User defined".
int MatchingPreset(const DialogSession& s) {
  // The comparison has no tolerance, and both tone levels are held against the one cwLevel: -43
  // typed for the second tone alone gives 0, and typing it for the first as well gives entry 2.
  const auto is = [&s](size_t offset, double value) { return Working(s, offset) == value; };
  for (size_t i = 0; i < std::size(kPresets); ++i) {
    const TwoTonePreset& e = kPresets[i];
    if (is(offsetof(P, PilotLevel), kPresetPilotLevel) && is(offsetof(P, RfLevel), e.rfLevel) &&
        is(offsetof(P, FchLevel), e.fchLevel) && is(offsetof(P, ConfidenceLevel), kPresetConfidence) &&
        is(offsetof(P, FerUpperLimit), kPresetFerLimit) && is(offsetof(P, CwOffset), e.cwOffset) &&
        is(offsetof(P, CwOffset2), e.cwOffset2) && is(offsetof(P, CwLevel), e.cwLevel) &&
        is(offsetof(P, CwLevel2), e.cwLevel))
      return static_cast<int>(i) + 1;
  }
  return 0;
}

// Selecting cannot disturb typed values even when it runs ApplyPreset: a match writes back the
// values just compared, and 0 returns early.
void SelectMatchingPreset(DialogSession& s) { s.Select(meas::kPredefinedList, MatchingPreset(s)); }

// Writes the same nine fields that MatchingPreset compares, so a chosen test is recognised again.
// A field added to one must be added to the other.
void ApplyPreset(DialogSession& s) {
  const int entry = s.GetSelection(meas::kPredefinedList);
  // Entry 0 leaves the values as they are. Testing for less than 1 first keeps a negative
  // selection from wrapping to a huge size_t.
  if (entry < 1 || static_cast<size_t>(entry) > std::size(kPresets)) return;
  const TwoTonePreset& e = kPresets[entry - 1];
  const auto set = [&s](size_t offset, double value) { s.SetWorkingField<double>(At(offset), value); };
  set(offsetof(P, ConfidenceLevel), kPresetConfidence);
  set(offsetof(P, CwLevel), e.cwLevel);
  set(offsetof(P, CwLevel2), e.cwLevel);
  set(offsetof(P, CwOffset), e.cwOffset);
  set(offsetof(P, CwOffset2), e.cwOffset2);
  set(offsetof(P, FchLevel), e.fchLevel);
  set(offsetof(P, RfLevel), e.rfLevel);
  set(offsetof(P, FerUpperLimit), kPresetFerLimit);
  set(offsetof(P, PilotLevel), kPresetPilotLevel);
}

class myTestItem : public meas::RxFerItem<P> {
public:
  myTestItem()
      : RxFerItem(kParamFields,
                  {IDS_NAME, IDS_DEFAULT_DESCRIPTION, IDS_WRONG_STATE, IDS_NOT_IN_CALL, IDS_TOO_FEW_VALUES}) {}

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDS_CAPTION);
    meas::RxDialog d(model, kParamFields, SelectMatchingPreset);
    d.Opening(IDC_PICTURE, IDB_PICTURE);
    // The list works both ways: choosing an entry fills the fields, and edited fields move the
    // selection through SelectMatchingPreset.
    d.List(meas::PresetTexts(kPresets)).onChange = ApplyPreset;
    // A PN offset typed as 12.7 is stored as 12.
    d.Settings(meas::PnEntry::WholeOfDecimal);
    d.ToneGroup(25000, "CW Offset", 25001, "CW Level");
    // A name that fills the field is kept with the characters that fit before its terminator.
    d.Generator(7013, "Genix Attenuation", 7014, "AUX Device Name", meas::TextEntry::CutToField);
    d.ToneGroup(25002, "CW Offset 2", 25003, "CW Level 2");
    // With 40 bytes in the field, a name of 40 characters is stored as its first 39.
    d.Generator(7018, "Genix Attenuation 2", 7019, "AUX Device Name 2", meas::TextEntry::CutToField);
    d.Closing(meas::TextEntry::UpToField);
    kav::dlg::RunDialog(model, initset, sizeof(P));
  }

private:
  // Translates this item's step to the frame's: 1 to 14 stay, 17 becomes 16 and 18 becomes 17. The
  // result -1 marks 0, 15 and 16, which QueueOwnStep must handle.
  int FrameStep(int step) const override {
    if (step > kCheckStep && step < kFirstToneStep) return step;
    if (step == kFerSetupStep || step == kReadStep) return step - 1;
    return -1;
  }

  // Each generator's tone is reset first, so that nothing of an earlier set-up stays.
  void QueueOwnStep(P& p, int step) override {
    switch (step) {
      case kCheckStep: meas::EnterOnCdma2000Call(*Link, ModuleHandle, IDS_WRONG_STATE); break;
      case kFirstToneStep:
        // A band class the tester did not name leaves the carrier of the last run.
        meas::CarrierFrequency(p.BandClass, p.RfChannel, p.CwFrequency);
        // The offset goes from kHz to MHz, and the path loss is added so that the wanted level
        // arrives: 900 / 1000 + 878.49 = 879.39 MHz, and -40 + 17.6 = -22.4 dBm.
        meas::QueueTone(*Link, kav::FieldText(p.AuxDeviceName), p.CwOffset / 1000.0 + p.CwFrequency,
                        p.CwLevel + p.GenixAttenuation, true);
        break;
      case kSecondToneStep:
        // Uses the carrier stored by the first tone's step, not CwFrequency2: 1700 / 1000 + 878.49
        // = 880.19 MHz at -40 + 17.9 = -22.1 dBm.
        meas::QueueTone(*Link, kav::FieldText(p.AuxDeviceName2), p.CwOffset2 / 1000.0 + p.CwFrequency,
                        p.CwLevel2 + p.GenixAttenuation2, true);
        break;
      default: break;
    }
  }

  // Reports the levels as entered, without the path loss added. Both text resources must keep
  // three floating-point placeholders in the order offset, level, loss.
  std::vector<std::string> GeneratorLines(const P& p) const override {
    const auto line = [this](int id, double offset, double level, double loss) {
      return kav::Format(Text(id).c_str(), offset, level, loss);
    };
    return {line(IDS_GENERATOR1_LINE, p.CwOffset, p.CwLevel, p.GenixAttenuation),
            line(IDS_GENERATOR2_LINE, p.CwOffset2, p.CwLevel2, p.GenixAttenuation2)};
  }
};

}  // namespace

// The parameter type named here must be the one the class is built on, since the item's code reads
// and writes the stored block through it.
KAV_ITEM_LIBRARY(myTestItem, c2kimspur::ImSpurParams, c2kimspur::ImSpurMeas)
