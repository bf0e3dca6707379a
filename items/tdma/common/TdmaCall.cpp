// The serial number's decimal form shared by the TDMA and AMPS call setup items, the slot pairs, the passed/failed question and the steps of the items that move the running call.
#include "TdmaCall.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <strings.h>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "TdmaDialogs.ids.h"

namespace kav::tdma {

namespace {

// Both tables are indexed by the stored combination and must keep exactly kSlotCount entries in
// the same order, since SlotWord and SlotText check the index against that count alone.
const char* const kSlotWords[] = {"C14", "C25", "C36"};
const char* const kSlotTexts[] = {"1&4", "2&5", "3&6"};
constexpr int32_t kSlotCount = 3;

constexpr int IDC_STATIC = -1;
constexpr int IDC_QUESTION = 9202;
constexpr int IDB_ITEM = 9001;

// Digits are weighed from the last character towards the first; a skipped character takes no place.
uint64_t ReadHex(std::string_view part) {
  // "1A" gives 10 * 1 for the A, then 1 * 16 for the 1, so 26.
  uint64_t value = 0;
  uint64_t weight = 1;
  for (size_t i = part.size(); i-- > 0;) {
    const char c = part[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) continue;
    value += static_cast<uint64_t>(digit) * weight;  // past sixteen digits the high ones wrap away
    weight *= 16;
  }
  return value;
}


}  // namespace

std::string Hex2Dec(std::string_view text) {
  // The lower bound makes the two-character prefix complete. A text of exactly two characters
  // passes with an empty rest, which reads as serial 0: "82" becomes "13000".
  if (text.size() < 2 || text.size() >= 64) return {};
  const auto manufacturer = static_cast<uint32_t>(ReadHex(text.substr(0, 2)));
  // An ESN is 32 bits: a longer serial keeps its low 32 bits, shown without a sign.
  const auto serial = static_cast<uint32_t>(ReadHex(text.substr(2)));
  // Neither part is padded, so the length varies: "8200000A" gives 130, the separating 0 and 10,
  // hence "130010".
  return Format("%lu0%lu", static_cast<unsigned long>(manufacturer), static_cast<unsigned long>(serial));
}

const char* SlotWord(int32_t combination) {
  return combination >= 0 && combination < kSlotCount ? kSlotWords[combination] : nullptr;
}

const char* SlotText(int32_t combination) {
  return combination >= 0 && combination < kSlotCount ? kSlotTexts[combination] : "---";
}

bool AskPassed(ModuleHandle module, int questionId) {
  dlg::DialogModel m(module, IDD_PASSED_FAILED, IDD_PASSED_FAILED);
  m.Picture(IDC_STATIC, IDB_ITEM);
  m.Label(IDC_QUESTION, questionId);
  m.Button(IDOK, IDS_TDMA_YES, IDOK);
  m.Button(IDCANCEL, IDS_TDMA_NO, IDCANCEL);
  // The dialog binds no control to a field, so a single dummy byte serves as its block and the
  // answer comes from the closing button alone.
  uint8_t nothing = 0;
  return dlg::RunDialog(m, &nothing, sizeof nothing) == IDOK;
}

int Is136Network(const SubModuleLink& link) {
  const int32_t current = link.CurrentSecAddress;
  if (current <= 0) return -1;
  if (current == link.SecAddressTable[SecAddrIS136800Sig]) return 0;
  if (current == link.SecAddressTable[SecAddrIS1361900Sig]) return 1;
  return -1;
}

bool RefuseOffIs136Call(SubModuleLink& link, ModuleHandle module, int32_t slotCombination, int wrongGroupId,
                        int badSlotId) {
  // The group is judged before the slot pair, so a run with both wrong stops with one message, the
  // group's.
  if (!OnIs136Group(link)) {
    StopItemWithMessage(link, module, wrongGroupId);
    return true;
  }
  if (SlotWord(slotCombination) == nullptr) {
    StopItemWithMessage(link, module, badSlotId);
    return true;
  }
  return false;
}

void QueueLosses(SubModuleLink& link, int32_t connector, double in, double out) {
  // Queue puts the group's address before these arguments, so each format needs %i first and then
  // one floating conversion. On group 21, RF1 with 0.5 in gives "21;SENS:CORR:LOSS:INP1 0.5".
  const bool rf1 = connector == 0;
  Queue(link, rf1 ? "%i;SENS:CORR:LOSS:INP1 %3.1f" : "%i;SENS:CORR:LOSS:INP2 %3.1f", in);
  Queue(link, rf1 ? "%i;SENS:CORR:LOSS:OUTP1 %3.1f" : "%i;SENS:CORR:LOSS:OUTP2 %3.1f", out);
}

void QueueLossesAndLevel(SubModuleLink& link, int32_t connector, double in, double out, double level) {
  QueueLosses(link, connector, in, out);
  Queue(link, "%i;PROC:BSS:DTC:LEV %3.1f", level);
}

bool ChannelMatches(const std::string& answer, uint32_t channel) {
  const std::optional<double> value = kav::ReadNumber(answer);
  // Truncating lets 12.7 match channel 12. Comparing as double avoids converting an answer too
  // large for an integer.
  return value && std::trunc(*value) == static_cast<double>(channel);
}

std::optional<int> ReadBackInt(const std::string& answer) {
  const std::optional<double> value = kav::ReadNumber(answer);
  if (!value) return std::nullopt;
  return kav::SaturatedInt<int>(*value);
}

bool MacMatches(const std::string& answer, uint32_t mac) {
  // An empty optional equals no number. Widening `mac` to 64 bits keeps 4294967295 from matching
  // an answer of -1.
  return ReadBackInt(answer) == static_cast<int64_t>(mac);
}

bool SlotMatches(const std::string& answer, int32_t combination) {
  const char* word = SlotWord(combination);
  // The null test must come first, because strcasecmp may not be given a null pointer.
  return word != nullptr && strcasecmp(answer.c_str(), word) == 0;
}

}  // namespace kav::tdma
