// What the cdma2000 measurement items share: the call check, the setting steps, band classes, carrier frequency, number answers.
#include "CdmaMeas.h"

#include <cctype>
#include <string>

#include "kav/ItemSteps.h"

namespace kav::cdmameas {

// The current address is compared with the table entries of the four signalling groups, and one
// match is enough.
bool OnCdma2000Call(const SubModuleLink& link) {
  const int32_t current = link.CurrentSecAddress;
  if (current <= 0) return false;
  for (int group : {SecAddrCDMA2K450Sig, SecAddrCDMA2KCellSig, SecAddrCDMA2KPCSSig, SecAddrCDMA2KIMT2KSig})
    if (current == link.SecAddressTable[group]) return true;
  return false;
}

namespace {

// The cast lets unsigned settings go through "%i" and compare with PartInt; a value above
// 2147483647 turns negative.
int AsInt(uint32_t value) { return static_cast<int>(value); }

// Whether the read-back names the value the step would set (as atoi reads it); "NAN" or a text is no value 0.
bool HoldsWhole(const StringList& whole, uint32_t value) {
  return ReadPart(whole, 0).has_value() && PartInt(whole, 0) == AsInt(value);
}

}  // namespace

// Odd rows from 3 to 11 ask for a setting and the even row after each one sends it, so
// EvaluateCallRow can pass over the set row. Row 1 is not queued here: the caller sends the
// connector query itself.
bool QueueCallRow(SubModuleLink& link, int row, const CallValues& v) {
  switch (row) {
    case 2: QueueTester(link, "%i;SIGN:STAT?"); break;
    case 3: QueueTester(link, "%i;PROC:BSS:CHAN?"); break;
    case 4: QueueTester(link, "%i;PROC:BSS:CHAN %i", AsInt(v.rfChannel)); break;
    case 5: QueueTester(link, "%i;PROC:BSS:CHAN:FFCH?"); break;
    case 6: QueueTester(link, "%i;PROC:BSS:CHAN:FFCH %i", AsInt(v.fch)); break;
    // Rows 11 and 12 send the same commands as 7 and 8, so the frame offset is checked again once
    // the PN offset rows are through.
    case 7:
    case 11: QueueTester(link, "%i;PROC:BSS:FROF:FFCH?"); break;
    case 8:
    case 12: QueueTester(link, "%i;PROC:BSS:FROF:FFCH %i", AsInt(v.frameOffset)); break;
    case 9: QueueTester(link, "%i;PROC:BSS:PROP:PNOF?"); break;
    case 10: QueueTester(link, "%i;PROC:BSS:PROP:PNOF %i", AsInt(v.pnOffset)); break;
    default: return false;
  }
  return true;
}

// Judges the newest answer for the row QueueCallRow has just queued. Set rows end in the default
// branch and leave StepNumber alone; a query row that finds its value already held moves it on by
// one.
void EvaluateCallRow(SubModuleLink& link, ModuleHandle module, int row, const CallValues& v, int notInCallId,
                     int32_t& connector) {
  const std::string answer = NewestAnswer(link);
  const StringList whole{answer};
  bool held = false;
  switch (row) {
    case 1: connector = answer == "RF1" ? 0 : 1; return;
    case 2:
      if (answer != "CEST") StopItemWithMessage(link, module, notInCallId);
      return;
    // An empty optional equals no number, so an unreadable answer does not pass for channel 0. The
    // comparison is made in double, so a fraction in the answer would also count as different.
    case 3: held = ReadPart(whole, 0) == static_cast<double>(v.rfChannel); break;
    case 5: held = HoldsWhole(whole, v.fch); break;
    case 7:
    case 11: held = HoldsWhole(whole, v.frameOffset); break;
    case 9: held = HoldsWhole(whole, v.pnOffset); break;
    default: return;
  }
  // The sequencer's own advance then passes over the set step that follows.
  if (held) ++link.StepNumber;
}

namespace {

struct Standard {
  const char* word;
  int bandClass;
};
// "USC" and "KCEL" share class 0, which is also what BandClassExact returns for an unknown word,
// so its caller cannot tell these cases apart.
constexpr Standard kStandards[] = {{"USC", 0},  {"KCEL", 0}, {"NAPC", 1}, {"TACS", 2}, {"JTAC", 3},  {"KPCS", 4},
                                   {"N45T", 5}, {"IM2K", 6}, {"NA7C", 7}, {"B18M", 8}, {"NA9C", 9}, {"NA8S", 10}};

bool SameCaseless(std::string_view a, std::string_view b) {
  // Equal lengths are needed before the loop, which indexes both views with one counter.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

int BandClassExact(std::string_view word) {
  for (const Standard& s : kStandards)
    if (word == s.word) return s.bandClass;
  return 0;
}

void ReadBandClass(std::string_view word, int32_t& bandClass) {
  for (const Standard& s : kStandards)
    if (SameCaseless(word, s.word)) {
      bandClass = s.bandClass;
      return;
    }
}

bool CarrierFrequency(int bandClass, uint32_t channel, double& mhz) {
  // The signed 64-bit copy lets n - first go negative for a channel below the base channel of its
  // range.
  const int64_t n = channel;
  // `first` is the channel number whose carrier is `base`; each channel above it adds one `step`.
  const auto at = [&mhz, n](double base, double step, int64_t first) {
    mhz = base + step * static_cast<double>(n - first);
    return true;
  };
  switch (bandClass) {
    case 0: return at(870.0, 0.03, 0);
    case 1: return at(1930.0, 0.05, 0);
    // Channel 1000 gives 934.9875 + 25 = 959.9875 MHz and channel 1328 gives 916.9875 MHz. Channel
    // 1100, in the gap, gives 916.9875 - 0.025 * 228 = 911.2875 MHz.
    case 2: return n <= 1000 ? at(934.9875, 0.025, 0) : at(916.9875, 0.025, 1328);
    case 3:
      if (n <= 799) return at(860.0, 0.0125, 0);
      if (n <= 1039) return at(843.0, 0.0125, 800);
      if (n <= 1199) return at(832.0, 0.0125, 1040);
      return at(838.0, 0.0125, 1200);
    case 4: return at(1840.0, 0.05, 0);
    case 5:
      // The tests run upwards, so a gap channel uses the range above it: 400 gives 421.0 - 0.025 *
      // 112 = 418.2 MHz.
      if (n <= 300) return at(460.0, 0.025, 0);
      if (n <= 871) return at(421.0, 0.025, 512);
      if (n <= 1473) return at(461.0, 0.02, 1024);
      return at(489.0, 0.02, 1792);
    case 6: return at(2110.0, 0.05, 0);
    case 7: return at(746.0, 0.05, 0);
    case 8: return at(1805.0, 0.05, 0);
    case 9: return at(925.0, 0.05, 0);
    case 10: return n <= 719 ? at(851.0, 0.025, 0) : at(935.0, 0.025, 720);
    // `mhz` keeps its old value here, so the caller has to look at the result first.
    default: return false;
  }
}


}  // namespace kav::cdmameas
