// The serial number's decimal form shared by the TDMA and AMPS call setup items, the slot pairs and the passed/failed question.
#include "TdmaCall.h"

#include <cstdint>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "TdmaDialogs.ids.h"

namespace kav::tdma {

namespace {

const char* const kSlotWords[] = {"C14", "C25", "C36"};
const char* const kSlotTexts[] = {"1&4", "2&5", "3&6"};
constexpr int32_t kSlotCount = 3;

constexpr int IDC_STATIC = -1;
constexpr int IDC_QUESTION = 9202;
constexpr int IDB_ITEM = 9001;

// Digits are weighed from the last character towards the first; a skipped character takes no place.
uint64_t ReadHex(std::string_view part) {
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
  if (text.size() < 2 || text.size() >= 64) return {};
  const auto manufacturer = static_cast<uint32_t>(ReadHex(text.substr(0, 2)));
  // An ESN is 32 bits: a longer serial keeps its low 32 bits, shown without a sign.
  const auto serial = static_cast<uint32_t>(ReadHex(text.substr(2)));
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
  uint8_t nothing = 0;
  return dlg::RunDialog(m, &nothing, sizeof nothing) == IDOK;
}

}  // namespace kav::tdma
