// Path-loss lookup of SubModuleLink: asking the main window for the phone's entry and picking a band's value pair.
#include <string>

#include "kav/Messages.h"
#include "kav/SubModuleLink.h"

namespace {

// Which entry columns a function group reads.
enum class System { Gsm400, Gsm850, Gsm900, Gsm1800, Gsm1900, Wcdma, C2k };

// First value pair (low range) of each band in the GSM/WCDMA entries; the pairs of a
// band follow in the order low, middle, high (GSM400 and WCDMA band VI have no high).
constexpr int kGsm400 = 0, kGsm850 = 2, kGsm900 = 5, kGsm1800 = 8, kGsm1900 = 11;
// These count value pairs, not doubles, and each start is the previous one plus that band's number
// of ranges: kWcdma6 is 29 and has two, so kWcdma7 is 31. Inserting a range moves every later
// start and must match the layout of the Loss arrays.
constexpr int kWcdma1 = 14, kWcdma2 = 17, kWcdma3 = 20, kWcdma4 = 23, kWcdma5 = 26, kWcdma6 = 29, kWcdma7 = 31,
              kWcdma8 = 34, kWcdma9 = 37;
// First value pair of each column group of the cdma2000 entry.
constexpr int kNmt450 = 0, kCellular = 3, kPcs = 6, kImt2000 = 9;
// Offsets of the ranges within a band.
constexpr int L = 0, M = 1, H = 2;

// One row ties an inclusive channel span to a value pair. A range made of separate spans has
// several rows with the same pair, as GSM900 low does with 0 to 30 and 955 to 1023.
struct ChannelRange {
  System system;
  int band;  // WCDMA operating band or cdma2000 band class; unused (0) for GSM
  int pair;  // index of the value pair in the entry
  int low;   // inclusive
  int high;  // inclusive
};

// Spans within one system and band do not overlap, so the order of rows does not affect the
// result; a new row should keep it so. Spans do repeat across bands: WCDMA channel 1062 is pair 27
// in band 5 but pair 30 in band 6. Channels in a gap, such as 300 for GSM400, have no pair.
constexpr ChannelRange kRanges[] = {
    {System::Gsm400, 0, kGsm400 + L, 259, 293},
    {System::Gsm400, 0, kGsm400 + M, 306, 340},

    {System::Gsm850, 0, kGsm850 + L, 128, 168},
    {System::Gsm850, 0, kGsm850 + M, 169, 209},
    {System::Gsm850, 0, kGsm850 + H, 210, 251},

    {System::Gsm900, 0, kGsm900 + L, 0, 30},
    {System::Gsm900, 0, kGsm900 + L, 955, 1023},
    {System::Gsm900, 0, kGsm900 + M, 31, 78},
    {System::Gsm900, 0, kGsm900 + H, 79, 124},

    {System::Gsm1800, 0, kGsm1800 + L, 512, 635},
    {System::Gsm1800, 0, kGsm1800 + M, 636, 759},
    {System::Gsm1800, 0, kGsm1800 + H, 760, 885},

    {System::Gsm1900, 0, kGsm1900 + L, 512, 611},
    {System::Gsm1900, 0, kGsm1900 + M, 612, 711},
    {System::Gsm1900, 0, kGsm1900 + H, 712, 810},

    {System::Wcdma, 1, kWcdma1 + L, 10562, 10653},
    {System::Wcdma, 1, kWcdma1 + M, 10654, 10745},
    {System::Wcdma, 1, kWcdma1 + H, 10746, 10838},

    {System::Wcdma, 2, kWcdma2 + L, 9662, 9753},
    {System::Wcdma, 2, kWcdma2 + L, 412, 487},
    {System::Wcdma, 2, kWcdma2 + M, 9754, 9845},
    {System::Wcdma, 2, kWcdma2 + M, 512, 587},
    {System::Wcdma, 2, kWcdma2 + H, 9846, 9938},
    {System::Wcdma, 2, kWcdma2 + H, 612, 687},

    {System::Wcdma, 3, kWcdma3 + L, 1162, 1278},
    {System::Wcdma, 3, kWcdma3 + M, 1279, 1395},
    {System::Wcdma, 3, kWcdma3 + H, 1396, 1513},

    {System::Wcdma, 4, kWcdma4 + L, 1537, 1603},
    {System::Wcdma, 4, kWcdma4 + L, 1887, 1937},
    {System::Wcdma, 4, kWcdma4 + M, 1604, 1670},
    {System::Wcdma, 4, kWcdma4 + M, 1962, 2012},
    {System::Wcdma, 4, kWcdma4 + H, 1671, 1738},
    {System::Wcdma, 4, kWcdma4 + H, 2037, 2087},

    {System::Wcdma, 5, kWcdma5 + L, 4357, 4390},
    {System::Wcdma, 5, kWcdma5 + L, 1007, 1037},
    {System::Wcdma, 5, kWcdma5 + M, 4391, 4423},
    {System::Wcdma, 5, kWcdma5 + M, 1062, 1062},
    {System::Wcdma, 5, kWcdma5 + H, 4424, 4458},
    {System::Wcdma, 5, kWcdma5 + H, 1087, 1087},

    {System::Wcdma, 6, kWcdma6 + L, 4387, 4399},
    {System::Wcdma, 6, kWcdma6 + L, 1037, 1037},
    {System::Wcdma, 6, kWcdma6 + M, 4400, 4413},
    {System::Wcdma, 6, kWcdma6 + M, 1062, 1062},

    {System::Wcdma, 7, kWcdma7 + L, 2237, 2346},
    {System::Wcdma, 7, kWcdma7 + L, 2587, 2687},
    {System::Wcdma, 7, kWcdma7 + M, 2347, 2455},
    {System::Wcdma, 7, kWcdma7 + M, 2712, 2787},
    {System::Wcdma, 7, kWcdma7 + H, 2456, 2563},
    {System::Wcdma, 7, kWcdma7 + H, 2812, 2912},

    {System::Wcdma, 8, kWcdma8 + L, 2937, 2987},
    {System::Wcdma, 8, kWcdma8 + M, 2988, 3037},
    {System::Wcdma, 8, kWcdma8 + H, 3038, 3088},

    {System::Wcdma, 9, kWcdma9 + L, 9237, 9287},
    {System::Wcdma, 9, kWcdma9 + M, 9288, 9337},
    {System::Wcdma, 9, kWcdma9 + H, 9338, 9387},

    {System::C2k, 0, kCellular + L, 1, 245},
    {System::C2k, 0, kCellular + L, 991, 1023},
    {System::C2k, 0, kCellular + M, 246, 522},
    {System::C2k, 0, kCellular + H, 523, 799},

    {System::C2k, 1, kPcs + L, 0, 399},
    {System::C2k, 1, kPcs + M, 400, 799},
    {System::C2k, 1, kPcs + H, 800, 1199},

    {System::C2k, 2, kCellular + L, 1329, 1902},
    {System::C2k, 2, kCellular + M, 1903, 2047},
    {System::C2k, 2, kCellular + M, 0, 427},
    {System::C2k, 2, kCellular + H, 428, 1000},

    {System::C2k, 3, kCellular + L, 1041, 1199},
    {System::C2k, 3, kCellular + L, 1201, 1600},
    {System::C2k, 3, kCellular + M, 1, 280},
    {System::C2k, 3, kCellular + M, 801, 1039},
    {System::C2k, 3, kCellular + H, 281, 799},

    {System::C2k, 4, kPcs + L, 0, 199},
    {System::C2k, 4, kPcs + M, 200, 399},
    {System::C2k, 4, kPcs + H, 400, 599},

    {System::C2k, 5, kNmt450 + L, 539, 871},
    {System::C2k, 5, kNmt450 + M, 1, 300},
    {System::C2k, 5, kNmt450 + M, 1039, 1473},
    {System::C2k, 5, kNmt450 + H, 1792, 2016},

    {System::C2k, 6, kImt2000 + L, 0, 399},
    {System::C2k, 6, kImt2000 + M, 400, 799},
    {System::C2k, 6, kImt2000 + H, 800, 1199},

    {System::C2k, 7, kCellular + L, 0, 119},
    {System::C2k, 7, kCellular + M, 120, 239},
    {System::C2k, 7, kCellular + H, 240, 359},

    {System::C2k, 8, kPcs + L, 0, 499},
    {System::C2k, 8, kPcs + M, 500, 999},
    {System::C2k, 8, kPcs + H, 1000, 1499},

    {System::C2k, 9, kCellular + L, 0, 232},
    {System::C2k, 9, kCellular + M, 233, 465},
    {System::C2k, 9, kCellular + H, 466, 699},

    {System::C2k, 10, kCellular + L, 0, 359},
    {System::C2k, 10, kCellular + M, 360, 719},
    {System::C2k, 10, kCellular + H, 720, 919},
};

// Function groups in the order the lookup tries them.
struct GroupSystem {
  // Index into SecAddressTable, not an address itself.
  SecAddressIndex entry;
  System system;
};
// The cdma2000 rows must stay together at the end, because SelectPair stops at the first of them
// outside shortcut mode. If two groups hold the same address, the earlier row decides the system.
constexpr GroupSystem kGroups[] = {
    {SecAddrGSM400Sig, System::Gsm400},      {SecAddrGSM400NSig, System::Gsm400},
    {SecAddrGSM850Sig, System::Gsm850},      {SecAddrGSM850NSig, System::Gsm850},
    {SecAddrGSM900Sig, System::Gsm900},      {SecAddrGSM900NSig, System::Gsm900},
    {SecAddrGSM1800Sig, System::Gsm1800},    {SecAddrGSM1800NSig, System::Gsm1800},
    {SecAddrGSM1900Sig, System::Gsm1900},    {SecAddrGSM1900NSig, System::Gsm1900},
    {SecAddrWCDMASig, System::Wcdma},        {SecAddrWCDMANSig, System::Wcdma},
    {SecAddrCDMA2K450Sig, System::C2k},      {SecAddrCDMA2K450NSig, System::C2k},
    {SecAddrCDMA2KCellSig, System::C2k},     {SecAddrCDMA2KCellNSig, System::C2k},
    {SecAddrCDMA2KPCSSig, System::C2k},      {SecAddrCDMA2KPCSNSig, System::C2k},
    {SecAddrCDMA2KIMT2KSig, System::C2k},    {SecAddrCDMA2KIMT2KNSig, System::C2k},
    {SecAddrEVDOSig, System::C2k},           {SecAddrEVDONSig, System::C2k},
};

// A group that is not installed keeps -1, and so does every other missing group:
// -1 must never count as a match, or an address of -1 would select the first of them.
bool IsAddressOf(const SubModuleLink& link, SecAddressIndex entry, int secAddress) {
  const int32_t tableAddress = link.SecAddressTable[entry];
  return tableAddress != -1 && tableAddress == secAddress;
}

// Looks at the cdma2000 rows alone and does not ask for the attenuation mode, so an address that
// an earlier GSM or WCDMA row also holds still counts here.
bool IsC2kGroup(const SubModuleLink& link, int secAddress) {
  for (const GroupSystem& g : kGroups) {
    if (g.system == System::C2k && IsAddressOf(link, g.entry, secAddress)) return true;
  }
  return false;
}

// The value pair of (secAddress, band, channel) in the entry of the current mode, or
// null when no rule selects one.
const double* SelectPair(const SubModuleLink& link, int channel, int secAddress, int band) {
  // The mode is asked for on every lookup, so a change in the main window takes effect with the
  // next call. Any mode but these two selects no pair.
  const auto mode = static_cast<int>(kav::SendToMainWindow(kav::UM_GET_ATTENUATION_MODE));
  if (mode != AttModeTac && mode != AttModeShortcut) return nullptr;

  // A separate flag is needed because the starting value of system is itself a valid one: without
  // it an unknown address would be looked up as GSM400.
  bool found = false;
  System system = System::Gsm400;
  for (const GroupSystem& g : kGroups) {
    // In TAC mode a cdma2000 address therefore ends as not found.
    if (g.system == System::C2k && mode != AttModeShortcut) break;  // the cdma2000 groups come last
    if (IsAddressOf(link, g.entry, secAddress)) {
      system = g.system;
      found = true;
      break;
    }
  }
  if (!found) return nullptr;

  // The cdma2000 entry has its own column layout, where pair 0 is kNmt450 and not kGsm400, so the
  // array and the pair index must both follow from the same system.
  const double* loss = system == System::C2k ? link.C2kEntry.Loss
                       : mode == AttModeTac  ? link.TacEntry.Loss
                                             : link.ShortcutEntry.Loss;
  // GSM rows ignore the caller's band, since the group address already names the band: channel 512
  // is in both GSM1800 and GSM1900, and only system separates them.
  const bool byBand = system == System::Wcdma || system == System::C2k;
  for (const ChannelRange& r : kRanges) {
    if (r.system != system || (byBand && r.band != band)) continue;
    // A pair takes two doubles, hence the factor 2. GSM900 channel 60 falls in 31 to 78, pair 5 +
    // 1 = 6, so the result points at Loss[12], with Loss[13] behind it. The pointer leads into the
    // link's own entry and is not a copy.
    if (channel >= r.low && channel <= r.high) return loss + 2 * r.pair;
  }
  return nullptr;
}

}  // namespace

// Returns no loss values; it only sends the main window the key of the phone entry, chosen by
// group and mode.
void SubModuleLink::GetAttFromTable(long tac, bool quiet) {
  const unsigned message = quiet ? kav::UM_APPLY_PHONE_ENTRY_QUIET : kav::UM_APPLY_PHONE_ENTRY;
  // A copy: the handler may change CurrentShortcut while it holds the address.
  const std::string shortcut = CurrentShortcut;
  // The address is that of a local string, so the receiver must not keep it after the call.
  const auto shortcutParam = reinterpret_cast<kav::WPARAM>(shortcut.c_str());

  // This test comes before the mode is asked: a cdma2000 address sends the shortcut in every mode,
  // marked by 1 as the last argument, and tac goes unused.
  if (IsC2kGroup(*this, CurrentSecAddress)) {
    kav::SendToMainWindow(message, shortcutParam, 1);
    return;
  }
  switch (static_cast<int>(kav::SendToMainWindow(kav::UM_GET_ATTENUATION_MODE))) {
    case AttModeTac:
      // The parameter carries the number itself here, but the address of a text in the other
      // branches.
      kav::SendToMainWindow(message, static_cast<kav::WPARAM>(tac), 0);
      break;
    case AttModeShortcut:
      kav::SendToMainWindow(message, shortcutParam, 0);
      break;
    default:
      break;
  }
}

// Gives the first value of the pair. 0.0 also stands for no matching mode, group, band or channel,
// so a caller cannot tell that from a stored loss of zero.
double SubModuleLink::GetCurrentAttIn(int channel, int secAddress, int band) {
  const double* pair = SelectPair(*this, channel, secAddress, band);
  return pair ? pair[0] : 0.0;
}

// Gives the second value of the pair, through a full lookup of its own that asks for the mode
// again.
double SubModuleLink::GetCurrentAttOut(int channel, int secAddress, int band) {
  const double* pair = SelectPair(*this, channel, secAddress, band);
  return pair ? pair[1] : 0.0;
}

// Band 0 suits GSM, where it is ignored, and means band class 0 for cdma2000. No WCDMA row has
// band 0, so a WCDMA address yields 0.0 here and needs the overload with a band.
double SubModuleLink::GetCurrentAttIn(int channel) { return GetCurrentAttIn(channel, CurrentSecAddress, 0); }

double SubModuleLink::GetCurrentAttOut(int channel) { return GetCurrentAttOut(channel, CurrentSecAddress, 0); }
