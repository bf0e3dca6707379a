// The band table, the step-0 check, the answer helpers and the confidence BER of the GSM measurement items.
#include "GsmMeasCommon.h"

#include "GsmMeas.ids.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"

namespace kav::gsmmeas {

namespace {

// Turns "Network" values, list indices and tester answers into band rows, tester codes and
// go-or-stop decisions. The checks that return false have already stopped the item through
// StopItemWithMessage, so a caller only has to leave its step. Lookups give null for an index
// outside their table, and the code that queues commands tests for that. Apart from the clock in
// ReportWait nothing is kept here: commands, answer parts and counts live in the link.
constexpr GsmBand kBands[] = {
    {0, "'GSM400MsDualBand'", BandClass::Low, 5},   {1, "'GSM850MsDualBand'", BandClass::Low, 5},
    {2, "'GSM900MsDualBand'", BandClass::Low, 5},   {3, "'GSM1800MsDualBand'", BandClass::High, 0},
    {4, "'GSM1900MsDualBand'", BandClass::High, 0},
};
// Only the number of rows is checked. BandOf takes the network value as the row's position, so the
// rows must stay in the order of their network field.
static_assert(std::size(kBands) == 5);

// The confidence lists: the dialogs' entries and the tester's codes, by index.
struct ListEntry {
  const char* entry;
  const char* code;
};
// The position in a list is both the value of the dialog's choice and the index CodeAt looks up,
// so moving a row gives an existing index another code.
constexpr ListEntry kConfidenceLevels[] = {{"99.80 %", "C980"}, {"99.98 %", "C998"}, {"99.00 %", "C900"}, {"95.00 %", "C500"}};
constexpr ListEntry kResultWindows[] = {{"OFF", "OFF"}, {"10.0 %", "P10"}, {"20.0 %", "P20"}, {"30.0 %", "P30"}};

template <size_t N>
const char* CodeAt(const ListEntry (&list)[N], int32_t index) {
  // N comes from the list itself, so the bound follows when a row is added; with four rows, -1 and
  // 4 both give null.
  return index >= 0 && index < static_cast<int32_t>(N) ? list[index].code : nullptr;
}
template <size_t N>
std::vector<dlg::Choice> ChoicesOf(const ListEntry (&list)[N]) {
  std::vector<dlg::Choice> choices;
  for (size_t i = 0; i < N; ++i) choices.push_back({0, list[i].entry, static_cast<int32_t>(i)});
  return choices;
}

}  // namespace

const GsmBand* BandOf(int32_t network) {
  if (network < 0 || network >= static_cast<int32_t>(std::size(kBands))) return nullptr;
  return &kBands[network];
}

bool AcceptRun(SubModuleLink& link, ModuleHandle module) {
  return InGsmSignallingGroup(link, module, IDS_WRONG_STATE);
}

bool AcceptRun(SubModuleLink& link, ModuleHandle module, int32_t network) {
  // The group check comes first and ends the run on failure, so a wrong group with a wrong band
  // shows one message, not two.
  if (!AcceptRun(link, module)) return false;
  if (BandOf(network) != nullptr) return true;
  StopItemWithMessage(link, module, IDS_WRONG_STATE);
  return false;
}

bool ReportWait::Over(int step) {
  // A new step number restarts the clock. Coming back to the same step without Reset goes on from
  // the old stamp, and step numbers must not be -1, the value that means no wait is running.
  if (step != step_) {
    step_ = step;
    since_ = kav::TickStamp();
  }
  return kav::WaitOver(since_, kSeconds);
}

bool InCallState(std::string_view answer) { return answer == "CEST" || answer == "CED"; }

bool InPacketTestMode(std::string_view answer) { return answer == "TEST" || answer == "TED"; }

bool RequireCall(SubModuleLink& link, ModuleHandle module, std::string_view answer) {
  if (InCallState(answer)) return true;
  StopItemWithMessage(link, module, IDS_NOT_IN_CALL);
  return false;
}

bool RequirePacketTestMode(SubModuleLink& link, ModuleHandle module, std::string_view answer) {
  if (InPacketTestMode(answer)) return true;
  StopItemWithMessage(link, module, IDS_NOT_IN_CALL);
  return false;
}

int32_t ConnectorOf(std::string_view answer) { return answer == "RF1" ? 0 : 1; }

bool EnoughParts(SubModuleLink& link, ModuleHandle module, size_t needed) {
  // The split leaves the parts in the link, so after true the caller may read parts 0 to needed -
  // 1 directly.
  if (SplitNewestAnswer(link) >= needed) return true;
  StopItemWithMessage(link, module, IDS_TOO_FEW_VALUES);
  return false;
}

const char* ConfidenceLevelCode(int32_t index) { return CodeAt(kConfidenceLevels, index); }
const char* ResultWindowCode(int32_t index) { return CodeAt(kResultWindows, index); }

void QueueConfidenceLevels(SubModuleLink& link, int32_t failIndex, int32_t passIndex, int32_t windowIndex) {
  const int address = link.CurrentSecAddress;
  // Each setting is queued on its own: fail 3, pass -1, window 2 sends FAIL C500 and RWIN P20 and
  // no PASS command.
  if (const char* code = ConfidenceLevelCode(failIndex))
    link.TesterCommands.push_back(Format("%i;CONF:RXQ:CONT:CONF:FAIL %s", address, code));
  if (const char* code = ConfidenceLevelCode(passIndex))
    link.TesterCommands.push_back(Format("%i;CONF:RXQ:CONT:CONF:PASS %s", address, code));
  if (const char* code = ResultWindowCode(windowIndex))
    link.TesterCommands.push_back(Format("%i;CONF:RXQ:CONT:CONF:RWIN %s", address, code));
}

std::vector<dlg::Choice> ConfidenceLevelChoices() { return ChoicesOf(kConfidenceLevels); }
std::vector<dlg::Choice> ResultWindowChoices() { return ChoicesOf(kResultWindows); }

void JudgeConfidenceWord(SubModuleLink& link, std::string_view word, uint8_t& passed, uint8_t& early,
                         uint8_t& executed, UnknownConfidenceWord unknown) {
  static constexpr struct {
    std::string_view word;
    bool passed, early;
  } kWords[] = {{"EPAS", true, true}, {"EFA", false, true}, {"PASS", true, false}, {"FAIL", false, false}};
  for (const auto& w : kWords) {
    // The whole word must match, so "EFAI" is not taken for "EFA" and ends as unknown.
    if (w.word != word) continue;
    early = w.early ? 1 : 0;
    RecordVerdict(link, w.passed, passed, executed);
    return;
  }
  executed = kExecutedInvalid;
  if (unknown == UnknownConfidenceWord::CountAsInvalid) ++link.NanCount;
}

}  // namespace kav::gsmmeas
