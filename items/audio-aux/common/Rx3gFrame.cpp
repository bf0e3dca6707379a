// The WCDMA receiver frame: channel frequencies, the call's channel and band, the BER test, the generator's command sets, report lines.
#include "Rx3gFrame.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Rx3g.ids.h"
#include "kav/Dialogs.h"
#include "kav/Messages.h"
#include "kav/ResultLines.h"

namespace kav::rx3g {
namespace {

// A band's rule: the general offset, and the additional channels with their own offset.
struct BandRule {
  double offset;
  // The list only refers to its backing array. That array lives as long as the table because
  // kBands is initialised at namespace scope; a BandRule filled from a temporary list inside a
  // function would be left dangling.
  std::initializer_list<int> additional;
  double additionalOffset;
};
// Bands I to IX, offsets in MHz. The general rule of bands III and IV adds whole channels before dividing
// (CalcRXFrequency), so that the result matches the standard's formula to the last bit; their offsets here
// only document it.
const BandRule kBands[] = {
    {0.0, {}, 0.0},
    {0.0, {412, 437, 462, 487, 512, 537, 562, 587, 612, 637, 662, 687}, 1850.1},
    {1575.0, {}, 0.0},
    {1805.0, {1887, 1912, 1937, 1962, 1987, 2012, 2037, 2062, 2087}, 1735.1},
    {0.0, {1007, 1012, 1032, 1037, 1062, 1087}, 670.1},
    {0.0, {1037, 1062}, 670.1},
    {2175.0, {2587, 2612, 2637, 2662, 2687, 2712, 2737, 2762, 2787, 2812, 2837, 2862, 2887, 2912}, 2105.1},
    {340.0, {}, 0.0},
    {0.0, {}, 0.0},
};

const char* const kConnectionBroken = "Connection broken, test aborted.";
const char* const kSyncLost = "  BER synchronization lost, test aborted.\nUE input sensitivity might be not sufficient.";

// The operator is told and the item ends; StepResult stays 0, so the run goes on with the next item.
void EndItem(SubModuleLink& link, const char* text) {
  MessageBox(text, "Kavro", MB_OK);
  link.ItemDone = true;
}

template <class... Args>
void Tester(SubModuleLink& link, const char* format, Args... args) {
  // The secondary address is always the first argument, so every format passed here must start
  // with its own %i. With address 4, "%i;SIGN:STAT?" becomes "4;SIGN:STAT?".
  link.TesterCommands.push_back(Format(format, link.CurrentSecAddress, args...));
}

}  // namespace

// The additional channels are matched exactly and tested before the general rule. In band 2,
// channel 412 gives 82.4 + 1850.1 = 1932.5 MHz, while 9662 is not listed and gives 1932.4 MHz.
double CalcRXFrequency(int band, int channel) {
  if (band < 1 || band > static_cast<int>(std::size(kBands))) return channel / 5.0;
  // 7875 is 1575 * 5. The sum is made in integers, so only the division rounds; channel 1162 gives
  // 9037 / 5.0 = 1807.4.
  if (band == 3) return (channel + 7875) / 5.0;
  if (band == 4) {
    const BandRule& rule = kBands[3];
    if (std::find(rule.additional.begin(), rule.additional.end(), channel) != rule.additional.end())
      return channel / 5.0 + rule.additionalOffset;
    return (channel + 9025) / 5.0;
  }
  // Bands count from 1 and the table from 0. The range check at the top keeps this index valid,
  // and bands 3 and 4 have already returned.
  const BandRule& rule = kBands[band - 1];
  if (std::find(rule.additional.begin(), rule.additional.end(), channel) != rule.additional.end())
    return channel / 5.0 + rule.additionalOffset;
  return channel / 5.0 + rule.offset;
}

void QueueChannelQuery(SubModuleLink& link) {
  Tester(link, "%i; CONF:BSS:CHAN?;:CONF:NETW:OBAN?");
  link.ItemDone = false;
}

// With the parts "10700" and "OB1" this sets channel 10700, band 1 and centre 2140.0 MHz. The name
// is compared whole, so "OB10" does not pass for band 1.
void ReadChannelAndBand(SubModuleLink& link, int32_t& channel, int32_t& band, double& centre) {
  const size_t parts = SplitNewestAnswer(link);
  if (parts >= 1) channel = static_cast<int32_t>(TruncatedUInt32(PartNumber(link.AnswerParts, 0)));
  const std::string& name = PartAt(link.AnswerParts, 1);
  for (int n = 1; n <= 9; ++n)
    if (name == "OB" + std::to_string(n)) {
      band = n;
      break;
    }
  // Computed whatever was read, so the centre always belongs to the channel and band now held,
  // even when one of them was kept from before.
  centre = CalcRXFrequency(band, channel);
}

void QueueBerSetup(SubModuleLink& link, double ior, double uePower, uint32_t blocks, bool blank) {
  Tester(link, "%i;CONF:BSS:OPOW %3.2f", ior);
  Tester(link, "%i;CONF:BSS:PHYS:LEV:CPIC:PRIM -3.3");
  Tester(link, "%i;CONF:BSS:PHYS:LEV:SCH:PRIM -8.3");
  Tester(link, "%i;CONF:BSS:PHYS:LEV:SCH:SEC -8.3");
  Tester(link, "%i;CONF:BSS:PHYS:LEV:CCPC:PRIM -5.3");
  Tester(link, "%i;CONF:BSS:PHYS:LEV:DPDC -10.3");
  Tester(link, "%i;CONF:BSS:PHYS:DPCH:POFF 0.00");
  if (blank) {
    Tester(link, "%i; LEV:MODE AUT");
    Tester(link, "%i; CONF:BSS:TPC:PTYP CLOP");
    Tester(link, "%i; CONF:UES:PCON:TPOW:REF TPOW");
    Tester(link, "%i; CONF:UES:PCON:TPOW:VAL %3.1f", uePower);
  } else {
    Tester(link, "%i;LEV:MODE AUT");
    Tester(link, "%i;CONF:BSS:TPC:PTYP CLOP");
    Tester(link, "%i;CONF:UES:PCON:TPOW:REF TPOW");
    Tester(link, "%i;CONF:UES:PCON:TPOW:VAL %3.1f", uePower);
  }
  Tester(link, "%i;CONF:RXQ:BER:CONT:REP SING, NONE, NONE");
  Tester(link, "%i;CONF:RXQ:BER:CONT:TBL %i", static_cast<int>(blocks));
}

// Queue this after the set-up commands: JudgeCallCheck looks at the newest answer only, so no
// other query may answer between the two.
void QueueCallCheck(SubModuleLink& link) { Tester(link, "%i;SIGN:STAT?"); }

void JudgeCallCheck(SubModuleLink& link, uint8_t& callFlag) {
  callFlag = NewestAnswer(link) == "CEST" ? 1 : 0;
  if (callFlag == 0) CountVerdict(link, false);
}

void StartBer(SubModuleLink& link, uint8_t callFlag) {
  // Must come first: on a lost call the item has been ended with ItemDone set, and clearing it
  // below would keep the item going.
  if (EndOnLostCall(link, callFlag)) return;
  ShowNotice("Bit error measurement running.");
  Tester(link, "%i;INIT:RXQ:BER");
  // The fetch is queued behind the start of the measurement; its answer is the one JudgeBer
  // splits. The notice stays up until JudgeBer or the demo hides it.
  Tester(link, "%i;FETC:RXQ:BER?");
  link.ItemDone = false;
}

bool JudgeBer(SubModuleLink& link, double limit, uint8_t callFlag, double& value, uint8_t& passed,
              uint8_t& executed, uint8_t& nanFlag) {
  // Hidden before any return, so the notice goes away for invalid results too.
  HideNotice();
  if (callFlag == 0) return false;
  SplitNewestAnswer(link);
  // The failure is counted here and the flag makes CloseItem return early, so a lost
  // synchronisation counts once. The value keeps what it held.
  if (PartIsNan(link.AnswerParts, 0)) {
    nanFlag = 1;
    executed = kExecutedInvalid;
    passed = 0;
    CountVerdict(link, false);
    return false;
  }
  const std::optional<double> reading = ReadPart(link.AnswerParts, 0);
  // Judged separately from the strict reading. With a limit of 0.1, a reading of 0.05 passes and
  // returns false; an answer without a reading whose number is at most 0.1 fails but returns true;
  // one whose number is above 0.1 fails and returns false.
  const bool passedAsRead = PartNumber(link.AnswerParts, 0) <= limit;
  // A rate the tester did not give is kept, and shown, as no number, and never passed.
  value = KeptReading(reading);
  passed = reading && passedAsRead ? 1 : 0;
  return !reading && passedAsRead;
}

void DemoBer(SubModuleLink& link, double limit, double& value, uint8_t& passed) {
  // The clamp keeps the range ordered for a negative limit and small for a large one: a limit of
  // 2.0 draws from 0 to 0.1, a limit of 0.05 from 0 to 0.05. A negative limit draws from 0 to 0,
  // which the next line fails.
  value = link.Randomize(0.0, std::clamp(limit, 0.0, 0.1));
  passed = value <= limit ? 1 : 0;
}

bool EndOnLostSync(SubModuleLink& link, uint8_t nanFlag) {
  // A true result tells the caller to queue nothing more in this step. No verdict is counted here,
  // since JudgeBer did so when it set the flag.
  if (nanFlag == 0) return false;
  EndItem(link, kSyncLost);
  return true;
}

bool EndOnLostCall(SubModuleLink& link, uint8_t callFlag) {
  if (callFlag != 0) return false;
  EndItem(link, kConnectionBroken);
  return true;
}

void CloseItem(SubModuleLink& link, std::span<const uint8_t> passed, uint8_t& executed, uint8_t nanFlag,
               bool unread) {
  if (nanFlag != 0) return;
  uint8_t passedByte = 0;  // the items keep their verdicts per result
  // Only a byte of exactly 1 is a pass, and an empty span would count as passed, so callers must
  // hand over at least one result.
  RecordJudgement(link, std::all_of(passed.begin(), passed.end(), [](uint8_t b) { return b == 1; }), !unread,
                  passedByte, executed);
}

// The message carries the address of the caller's string, which in StartBer is a temporary. It is
// valid only until this call returns, so the message must be handled before then and the pointer
// not kept.
void ShowNotice(const std::string& text) { SendToMainWindow(UM_SHOW_NOTICE, reinterpret_cast<WPARAM>(&text), 0); }
void HideNotice() { SendToMainWindow(UM_HIDE_NOTICE, 0, 0); }

void QueueIdentity(SubModuleLink& link) {
  Generator(link, "*rst");
  Generator(link, "*idn?");
}

int32_t GeneratorTypeOf(const SubModuleLink& link) {
  const auto& answers = link.Aux1Answers;
  const int32_t count = link.Aux1AnswerCount;
  // The count is 1-based: 2 selects answers[1]. Testing for less than 1 first keeps a negative
  // count from turning into a huge size_t. No usable answer falls back to the Tavex set.
  if (count < 1 || static_cast<size_t>(count) > answers.size()) return kTavexSet;
  return answers[static_cast<size_t>(count) - 1].find("Ordal") != std::string::npos ? kOrdalSet : kTavexSet;
}

void QueueModulation(SubModuleLink& link, int32_t type, uint32_t scramblingCode, bool channelCode) {
  if (type == kOrdalSet) {
    // The preset goes first, as it would undo settings sent before it, and the state is switched
    // on last, once the signal is complete. The code is sent in hexadecimal: 16 becomes #H10.
    Generator(link, "sour:W3GP:PRES");
    Generator(link, "sour:W3GP:SETT:TMOD:BST1 'TEST1_16'");
    Generator(link, "sour:W3GP:BST1:chan2:pow -10");
    Generator(link, "sour:W3GP:BST1:chan3:pow -10");
    if (channelCode) Generator(link, "sour:W3GP:BST1:chan24:ccod 125");
    Generator(link, "sour:W3GP:BST1:SCOD #H%x", scramblingCode);
    Generator(link, "sour:W3GP:State ON;*WAI");
  } else if (type == kTavexSet) {
    Generator(link, "sour:BB:W3GP:PRES");
    Generator(link, "sour:BB:W3GP:SETT:TMOD:BST1 'Test_Model_1_16channels'");
    if (channelCode) Generator(link, "sour:BB:W3GP:BST1:chan24:ccod 125");
    Generator(link, "sour:BB:W3GP:BST1:SCOD #H%x", scramblingCode);
    Generator(link, "sour:BB:W3GP:State ON;*WAI");
  }
}

void ShowBerLines(SubModuleLink& link, ModuleHandle module, double limit, std::span<const BerLine> lines,
                  uint8_t executed, uint8_t callFlag, bool fallbackPassed) {
  // An invalid result (0xFF) also takes the fallback line, because only kExecuted itself gets the
  // number lines.
  if (executed == kExecuted && callFlag != 0) {
    for (const BerLine& line : lines) {
      link.ShowTestName(module, kLabelId, line.condition, nullptr);
      ShowNumberAtMost(link, limit, line.value, "%", line.passed, executed);
    }
  } else {
    link.ShowTestName(module, kLabelId, "", nullptr);
    ShowVerdict(link, fallbackPassed, executed);
  }
  link.ShowSingleLine();
}

void StdValuesButton(dlg::DialogModel& model, std::initializer_list<StdValue> values) {
  // Copied into a vector that the handler captures by value: the click comes later, when the array
  // behind the initializer list may be gone.
  const std::vector<StdValue> fields(values);
  model.Button(IDC_STD_VALUES, IDS_STD_VALUES, 0).onClick = [fields](dlg::DialogSession& s) {
    for (const StdValue& f : fields) s.SetWorkingField(f.offset, f.value);
  };
}

int LevelRows(dlg::DialogModel& model, int y, int groupId, int uePowerId, dlg::Binding uePower, int iorLabelId,
              int iorId, dlg::Binding ior) {
  model.Group(IDC_STATIC, groupId);
  // The lambda returns a reference because Row sets y on what it gets; returning by value would
  // place a copy. Starting from y = 10, the rows sit at 22 and 34, and 34 is returned.
  Row(model, y += 12, IDS_UE_POWER, IDS_DBM, [&]() -> auto& { return model.Double(uePowerId, uePower); });
  Row(model, y += 12, iorLabelId, IDS_DBM, [&]() -> auto& { return model.Double(iorId, ior); });
  return y;
}

void BerRows(dlg::DialogModel& model, int y, dlg::Binding limit, dlg::Binding blocks) {
  model.Group(IDC_STATIC, IDS_BER_SETTINGS);
  // An extra step leaves room for the new group: rows that ended at 34 are followed by rows at 58
  // and 70.
  y += 12;
  Row(model, y += 12, IDS_BER_LIMIT, IDS_PERCENT, [&]() -> auto& { return model.Double(IDC_BER_LIMIT, limit); });
  Row(model, y += 12, IDS_TRANSPORT_BLOCKS, 0, [&]() -> auto& { return model.UInt(IDC_TRANSPORT_BLOCKS, blocks); });
}

void RunSettingsDialog(dlg::DialogModel& model, void* block, size_t size) {
  model.Button(IDOK, IDS_OK, IDOK);
  model.Button(IDCANCEL, IDS_CANCEL, IDCANCEL);
  dlg::RunDialog(model, block, size);
}

}  // namespace kav::rx3g
