// The receiver tests' frame: FER record, tester steps, evaluation, demo, report and the number filter of their dialogs.
#include "RxTest.h"

#include <optional>
#include <string>
#include <vector>

#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace kav::cdmameas {

using R = FerRecord;
// Carries a receiver test through its numbered steps: QueueRxStep queues the commands of a step,
// EvaluateRxStep turns the answers into the FerRecord, and ShowRxReport prints settings and
// result. DemoRxStep fills in values without reading an answer. They share an RxView, whose
// connector and band class are pointers into the item's parameter block, so what one step stores
// there a later one can read. The rest serves the dialogs, comparing the working copy with a table
// of predefined tests and writing a chosen test back into it.
const Field kFerRecordFields[5] = {
    KAV_FIELD(R, Fer, "FER", 0),
    KAV_FLAG(R, FerPassed, "FER Passed", 0),
    KAV_FIELD(R, FerExecuted, "FER Executed", 0),
    KAV_FIELD(R, OcnsLevel, "OCNS Level", 0),
    KAV_FLAG(R, OcnsLevelMeasured, "OCNS Level Measured", 0),
};

void NameGenerator(SubModuleLink& link, const std::string& auxName) { link.Aux1DeviceName = auxName; }

bool EnterOnCdma2000Call(SubModuleLink& link, ModuleHandle module, int wrongStateId) {
  if (!OnCdma2000Call(link)) {
    StopItemWithMessage(link, module, wrongStateId);
    return false;
  }
  link.ItemDone = false;
  return true;
}

void QueueTone(SubModuleLink& link, const std::string& device, double mhz, double level, bool reset) {
  link.ItemDone = false;
  NameGenerator(link, device);
  auto& gen = link.Aux1Commands;
  // The reset has to come first, as it would otherwise undo the frequency and level queued after
  // it.
  if (reset) gen.push_back("*rst");
  // 881.49 goes out as "SOUR:FREQ 881.49000 MHz", and a level of -30 as "POW -30.00".
  gen.push_back(Format("SOUR:FREQ %6.5f MHz", mhz));
  gen.push_back(Format("POW %3.2f", level));
  gen.push_back("OUTP ON");
  gen.push_back("*OPC?");
}

bool QueueRxStep(SubModuleLink& link, ModuleHandle module, int step, const RxView& v, int wrongStateId) {
  // False hands the step to the caller, which is how the generator step reaches the item's own
  // code.
  if (step < 0 || step > kLastRxStep || step == kGeneratorStep) return false;
  // Returns true although the check failed: the step is dealt with by stopping the item, and false
  // would make ExecuteTest queue an own step on top.
  if (step == 0 && !EnterOnCdma2000Call(link, module, wrongStateId)) return true;
  link.ItemDone = false;
  switch (step) {
    case 0:
      NameGenerator(link, v.auxName);
      link.Aux1Commands.push_back("*rst");
      break;
    case 1: QueueTester(link, "%i;INP:STAT?"); break;
    case 13: {
      // Connector 0 puts both losses on INP1 and OUTP1, any other value on INP2 and OUTP2, so the
      // connector must be known before this step.
      const bool rf1 = *v.connector == 0;
      QueueTester(link, rf1 ? "%i;SENS:CORR:LOSS:INP1 %3.1f" : "%i;SENS:CORR:LOSS:INP2 %3.1f", v.attenuationIn);
      QueueTester(link, rf1 ? "%i;SENS:CORR:LOSS:OUTP1 %3.1f" : "%i;SENS:CORR:LOSS:OUTP2 %3.1f", v.attenuationOut);
      QueueTester(link, "%i;CONF:BSS:LEV:OCNS:ENAB ON");
      QueueTester(link, "%i;CONF:BSS:LEV:OCNS:VAL?");
      break;
    }
    case 14: QueueTester(link, "%i;CONF:NETW:STAN?"); break;
    case 16:
      QueueTester(link, "%i;CONF:RXQ:FER:FSSC:TSET T1");
      QueueTester(link, "%i;CONF:RXQ:FER:FSSC:TSET1:ENV:ENAB ON");
      QueueTester(link, "%i;CONF:RXQ:FER:FSSC:CONT:TSET1:POW:CDMA %3.1f", v.rfLevel);
      // The order is pilot, FCH, SCH0: the default levels give "LEV -7.0,-15.6,-13.5".
      QueueTester(link, "%i;CONF:RXQ:FER:FSSC:CONT:TSET1:LEV %3.1f,%3.1f,%3.1f", v.pilotLevel, v.fchLevel,
                  v.sch0Level);
      QueueTester(link, "%i;CONF:RXQ:FER:FCH:CONT:TSET1:FRAM %i", static_cast<int>(v.rxAveraging));
      QueueTester(link, "%i;CONF:RXQ:FER:FCH:CONT:TSET1:REP SING,CLEX,NONE");
      QueueTester(link, "%i;CONF:RXQ:FER:FCH:LIM:TSET1:MFER %4.2f", v.ferUpperLimit);
      QueueTester(link, "%i;CONF:RXQ:FER:FCH:LIM:TSET1:CLEV %3.1f", v.confidenceLevel);
      break;
    case 17:
      QueueTester(link, "%i;READ:RXQ:FER:FCH?");
      // Overrides the false set above for every queued step; only the last step marks the item as
      // done.
      link.ItemDone = true;
      break;
    // Steps 2 to 12 end up here, since 15 was turned away at the top and the others have their own
    // case.
    default: QueueCallRow(link, step, v.call); break;
  }
  return true;
}

void EvaluateRxStep(SubModuleLink& link, ModuleHandle module, int step, const RxView& v, FerRecord& m,
                    int notInCallId, int tooFewId) {
  if (step >= 1 && step <= 12) {
    EvaluateCallRow(link, module, step, v.call, notInCallId, *v.connector);
    return;
  }
  if (step == 14) {
    ReadBandClass(NewestAnswer(link), *v.bandClass);
    return;
  }
  if (step != kLastRxStep) return;
  // The split must come before the judging below, which takes part 0 of the answer as the rate.
  // With fewer than two parts the item stops and the record is left as it was.
  if (SplitNewestAnswer(link) < 2) {
    StopItemWithMessage(link, module, tooFewId);
    return;
  }
  // A rate the tester did not give is kept as no number and judged as the rate's own reading takes it: a text as
  // 0 %, invalid and never a pass; a rate too large to hold ("1e999") fails the limit.
  KeepAndJudgePart(link, link.AnswerParts, 0, LimitTest::Upper, 0.0, v.ferUpperLimit, m.Fer, m.FerPassed,
                   m.FerExecuted);
}

void DemoRxStep(SubModuleLink& link, int step, const RxView& v, FerRecord& m) {
  switch (step) {
    // Any value but 0 stands for the second connector in step 13.
    case 1: *v.connector = 1; break;
    case 13:
      m.OcnsLevel = 0.0;
      m.OcnsLevelMeasured = 1;
      break;
    case 14: *v.bandClass = 0; break;
    case kLastRxStep:
      // Drawn between 0 and the limit, so the number shown agrees with the pass recorded next.
      m.Fer = link.Randomize(0.0, v.ferUpperLimit);
      RecordVerdict(link, true, m.FerPassed, m.FerExecuted);
      break;
    default: break;
  }
}

void ShowRxHeaders(SubModuleLink& link, ModuleHandle module, const RxView& v,
                   const std::vector<std::string>& generatorLines) {
  constexpr bool optional = true;
  const auto text = [module](int id) { return LoadString(module, id); };
  // The arguments must keep the order and types of the placeholders in string 31: whole, decimal,
  // whole, decimal, decimal. The casts turn the unsigned fields into the int that a whole-number
  // placeholder expects.
  link.ShowTestSetHeader(Format(text(31).c_str(), static_cast<int>(v.call.rfChannel), v.rfLevel,
                                static_cast<int>(v.call.fch), v.fchLevel, v.pilotLevel)
                             .c_str(),
                         optional);
  link.ShowTestSetHeader(Format(text(32).c_str(), static_cast<int>(v.call.frameOffset),
                                static_cast<int>(v.call.pnOffset), v.attenuationIn, v.attenuationOut)
                             .c_str(),
                         optional);
  for (const std::string& line : generatorLines) link.ShowTestSetHeader(line.c_str(), optional);
}

bool ShowRxReport(SubModuleLink& link, ModuleHandle module, int part, const RxView& v, const FerRecord& m,
                  const std::vector<std::string>& generatorLines) {
  if (part == 0) {
    ShowRxHeaders(link, module, v, generatorLines);
    return false;
  }
  if (part != 1) return false;
  link.ShowTestName(module, 33, Format(LoadString(module, 35).c_str(), static_cast<int>(v.rxAveraging)).c_str(), nullptr);
  ShowNumberAtMost(link, v.ferUpperLimit, m.Fer, "%", m.FerPassed, m.FerExecuted);
  link.ShowSingleLine();
  return true;
}

bool CompleteNumber(std::string_view text) {
  if (text.empty() || text == "-") return false;
  const size_t point = text.find('.');
  if (point == std::string_view::npos) return true;
  if (point + 1 == text.size()) return false;
  // "-101.0" is refused because "-101.05" may still be on its way; the same value was already
  // matched when the text read "-101". "-7.50" passes, as its 5 is not a zero.
  return text.find_first_not_of('0', point + 1) != std::string_view::npos;
}

// Compares doubles with ==, which works for a chosen test because the list writes these same table
// values into the working copy. Where two tests hold equal values, the first wins.
int MatchingPreset(const dlg::DialogSession& s, const RxPresetTable& t) {
  const auto d = [&s](long offset) { return s.WorkingField<double>(offset); };
  for (size_t i = 0; i < t.matchable && i < t.count; ++i) {
    const RxPreset& e = t.presets[i];
    // Only the tone value that the test's mode uses is compared: for mode 0 the offset must agree,
    // and whatever the frequency field holds is ignored.
    const bool cw = e.mode == 0 ? d(t.at.cwOffset) == e.cwOffset : d(t.at.cwFrequency) == e.cwFrequency;
    // A block without a test mode field has a negative place, which must not be read; the mode
    // then counts as agreeing.
    const bool mode = t.at.testMode < 0 || s.WorkingField<int32_t>(t.at.testMode) == e.mode;
    if (d(t.at.pilotLevel) == t.pilotLevel && d(t.at.rfLevel) == t.rfLevel && d(t.at.fchLevel) == e.fchLevel &&
        d(t.at.confidenceLevel) == t.confidenceLevel && d(t.at.ferUpperLimit) == t.ferUpperLimit && cw &&
        d(t.at.cwLevel) == e.cwLevel && mode)
      return static_cast<int>(i) + 1;
  }
  return 0;
}

void SelectMatchingPreset(dlg::DialogSession& s, int listId, const RxPresetTable& t) {
  s.Select(listId, MatchingPreset(s, t));
}

dlg::Control& PresetCombo(dlg::DialogModel& model, int listId, int userDefinedId, const std::vector<int>& texts) {
  std::vector<dlg::Choice> choices{{userDefinedId, {}, 0}};
  // Each value is the text's index plus 1, the same numbering MatchingPreset returns, so its
  // result can be selected as it is.
  for (size_t i = 0; i < texts.size(); ++i) choices.push_back({texts[i], {}, static_cast<int32_t>(i) + 1});
  // The empty binding ties the list to no field; its entry is worked out from the other values.
  return model.Combo(listId, dlg::Binding{}, choices);
}

dlg::Control& PresetList(dlg::DialogModel& model, int listId, int userDefinedId, const RxPresetTable& t,
                         size_t shown) {
  std::vector<int> texts;
  for (size_t i = 0; i < shown && i < t.count; ++i) texts.push_back(t.presets[i].textId);
  dlg::Control& list = PresetCombo(model, listId, userDefinedId, texts);
  // The handler keeps a reference to the table, which must therefore outlive the dialog.
  list.onChange = [listId, &t](dlg::DialogSession& s) {
    const int entry = s.GetSelection(listId);
    // Entry 0, "User defined", changes nothing, so the operator's values stay. Entry 3 would take
    // presets[2].
    if (entry < 1 || static_cast<size_t>(entry) > t.count) return;
    const RxPreset& e = t.presets[entry - 1];
    s.SetWorkingField<double>(t.at.confidenceLevel, t.confidenceLevel);
    s.SetWorkingField<double>(t.at.cwLevel, e.cwLevel);
    // The other of offset and frequency keeps what the operator had.
    if (e.mode == 0)
      s.SetWorkingField<double>(t.at.cwOffset, e.cwOffset);
    else
      s.SetWorkingField<double>(t.at.cwFrequency, e.cwFrequency);
    s.SetWorkingField<double>(t.at.fchLevel, e.fchLevel);
    s.SetWorkingField<double>(t.at.ferUpperLimit, t.ferUpperLimit);
    s.SetWorkingField<double>(t.at.pilotLevel, t.pilotLevel);
    // A negative place means the block has no test mode, so there is nothing to write.
    if (t.at.testMode >= 0) s.SetWorkingField<int32_t>(t.at.testMode, e.mode);
    s.SetWorkingField<double>(t.at.rfLevel, t.rfLevel);
  };
  return list;
}

}  // namespace kav::cdmameas
