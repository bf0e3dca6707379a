// The band pages of the GSM/WCDMA path-loss editors: which band each field shows, the range labels, number texts and folder fields.
#include "kav/attenuation/BandPages.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "kav/Format.h"
#include "kav/Numbers.h"
#include "kav/attenuation/AttenuationStrings.h"
#include "kav/attenuation/PathLossFiles.h"

namespace kav::attenuation {

namespace {

// One row per band; its position in kBands is also the band number, the index into flags_ and the
// bit number in a band mask, so moving a row would change the meaning of stored masks. A range
// takes two neighbouring losses, one per direction, so firstLoss grows by twice the ranges of the
// row before: GSM400 has 2 ranges and fills 0 to 3, GSM850 starts at 4, and the last row starts at
// 74 and ends at 79.
struct BandInfo {
  int firstLoss;  // index of its Low input in the 80 losses
  // Two or three. A band with two ranges has an empty third label, so the label array can be read
  // at index 2 for it as well.
  int ranges;
  int headerId;
  const char* labels[3];
};

// In the column order of the tables: GSM400, GSM850, GSM900, GSM1800, GSM1900, WCDMA I-IX.
constexpr BandInfo kBands[kGsmWcdmaBands] = {
    {0, 2, IDS_GSM400_CHANNELS, {"259-293:", "306-340:", ""}},
    {4, 3, IDS_GSM850_CHANNELS, {"128-168:", "169-209:", "210-251:"}},
    {10, 3, IDS_GSM900_CHANNELS, {"0-30/955-1023:", "31-78:", "79-124:"}},
    {16, 3, IDS_GSM1800_CHANNELS, {"512-635:", "636-759:", "760-885:"}},
    {22, 3, IDS_GSM1900_CHANNELS, {"512-611:", "612-711:", "712-810:"}},
    {28, 3, 61459, {"10562-10653:", "10654-10745:", "10746-10838:"}},
    {34, 3, 61460, {"412-487/9662-9753:", "512-587/9754-9845:", "612-687/9846-9938:"}},
    {40, 3, 61461, {"1162-1278:", "1279-1395:", "1396-1513:"}},
    {46, 3, 61462, {"1537-1603/1887-1937:", "1604-1670/1962-2012:", "1671-1738/2037-2087:"}},
    {52, 3, 61463, {"1007-1037/4357-4390:", "1062/4391-4423:", "1087/4424-4458:"}},
    {58, 2, IDS_WCDMA6_CHANNELS, {"1037/4387-4399:", "1062/4400-4413:", ""}},
    {62, 3, IDS_WCDMA7_CHANNELS, {"2237-2346/2587-2687:", "2347-2455/2712-2787:", "2456-2563/2812-2912:"}},
    {68, 3, 61473, {"2937-2987:", "2988-3037:", "3038-3088:"}},
    {74, 3, 61474, {"9237-9287:", "9288-9337:", "9338-9387:"}},
};

// In the same page order as kPageBands below; the two arrays have to be changed together.
constexpr const char* kPageTitles[kBandPageCount] = {"GSM 900/1800/1900", "GSM400/850", "WCDMA Band I-III",
                                                     "WCDMA Band IV-VI", "WCDMA Band VII-IX"};
// The band shown in each row of a page, -1 for a row left empty: page 1 shows GSM400 and GSM850
// and nothing in its third row. Each of the bands 0 to 13 stands on exactly one page, so none is
// out of the operator's reach.
constexpr int kPageBands[kBandPageCount][kBandPageRows] = {{2, 3, 4}, {0, 1, -1}, {5, 6, 7}, {8, 9, 10}, {11, 12, 13}};

bool ValidBand(int band) { return band >= 0 && band < kGsmWcdmaBands; }
bool ValidRow(int row) { return row >= 0 && row < kBandPageRows; }

// A plain comparison, so the result does not depend on the locale and a byte above 127 is no
// problem, as it would be for isdigit with a signed char.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text without blanks around it, and whether it is a sign, digits, an optional fraction
// and an optional exponent (`fraction` false: digits only).
bool NumberSyntax(const std::string& text, bool fraction, std::string& trimmed) {
  size_t begin = text.find_first_not_of(" \t");
  size_t end = text.find_last_not_of(" \t");
  // Empty or blank text ends here; substr would throw with the npos that the search returned.
  if (begin == std::string::npos) return false;
  trimmed = text.substr(begin, end - begin + 1);
  size_t i = 0;
  const std::string& s = trimmed;
  if (s[i] == '+' || s[i] == '-') ++i;
  // Counts the digits before and after the point together: "5." and ".5" pass, while "." and "-"
  // have none and fail.
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (fraction && i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (fraction && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exponent = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++exponent;
    // An exponent mark needs digits after it: "2.5e-3" passes, "1e" and "1e+" do not.
    if (exponent == 0) return false;
  }
  // The whole text must be used up. "12dB" and "1,5" stop early and fail, and so does "1.5" when a
  // fraction is not allowed.
  return i == s.size();
}

}  // namespace

namespace bandpage {
int RowHeaderId(int row) {
  constexpr int kIds[kBandPageRows] = {1179, 1182, 1189};
  return ValidRow(row) ? kIds[row] : 0;
}
// The ids do not rise with the row throughout (row 1 starts at 1183, the row header 1182 lies
// between), hence a table; 0 stands for a place that does not exist.
int RangeLabelId(int row, int range) {
  constexpr int kIds[kBandPageRows][3] = {{1176, 1177, 1178}, {1183, 1184, 1185}, {1186, 1187, 1188}};
  return ValidRow(row) && range >= 0 && range < 3 ? kIds[row][range] : 0;
}
}  // namespace bandpage

int RangesOfBand(int band) { return ValidBand(band) ? kBands[band].ranges : 0; }

// Gives -1 for a place without a loss, including the band -1 that BandOnPage returns for an empty
// row. The check against the band's own ranges matters: range 2 of GSM400 would otherwise give 0 +
// 4 = 4, which belongs to GSM850.
int LossIndex(int band, int range, int direction) {
  if (!ValidBand(band) || range < 0 || range >= kBands[band].ranges || direction < 0 || direction > 1) return -1;
  // For example band 3 (GSM 1800), range 2, direction 1: 16 + 4 + 1 = 21, the last place before
  // band 4 starts at 22.
  return kBands[band].firstLoss + 2 * range + direction;
}

const char* PageTitle(int page) { return page >= 0 && page < kBandPageCount ? kPageTitles[page] : ""; }

int BandOnPage(int page, int row) {
  if (page < 0 || page >= kBandPageCount || !ValidRow(row)) return -1;
  return kPageBands[page][row];
}

int BandHeaderStringId(int band) { return ValidBand(band) ? kBands[band].headerId : 0; }

const char* RangeLabel(int band, int range) {
  return ValidBand(band) && range >= 0 && range < 3 ? kBands[band].labels[range] : "";
}

// ===== BandPages

BandPages::BandPages() {
  for (double& v : loss_) v = 0.0;
  for (bool& f : flags_) f = false;
}

void BandPages::Load(const double (&loss)[kGsmWcdmaLosses], int32_t selectedBands) {
  for (int i = 0; i < kGsmWcdmaLosses; ++i) loss_[i] = loss[i];
  // Bit b stands for band b: a mask of 5 checks bands 0 and 2. Bits above the last band are
  // dropped and do not come back from Mask.
  for (int b = 0; b < kGsmWcdmaBands; ++b) flags_[b] = (selectedBands & (int32_t{1} << b)) != 0;
}

void BandPages::CopyLosses(double (&loss)[kGsmWcdmaLosses]) const {
  for (int i = 0; i < kGsmWcdmaLosses; ++i) loss[i] = loss_[i];
}

// The reverse of Load: with GSM 900 (band 2) and WCDMA I (band 5) checked, the result is 4 + 32 =
// 36.
int32_t BandPages::Mask() const {
  int32_t mask = 0;
  for (int b = 0; b < kGsmWcdmaBands; ++b)
    if (flags_[b]) mask |= int32_t{1} << b;
  return mask;
}

// Changes which bands the row methods address. The losses and checks of the other pages stay in
// this object, so turning pages loses nothing.
void BandPages::SelectPage(int page) {
  if (page >= 0 && page < kBandPageCount) page_ = page;
}

// Direction 0 is enough for the test, since both directions of a range exist together.
bool BandPages::FieldShown(int row, int range) const { return LossIndex(BandOnPage(page_, row), range, 0) >= 0; }

bool BandPages::RowEnabled(int row) const {
  const int band = BandOnPage(page_, row);
  // The test for band comes first, because an empty row would index flags_ with -1.
  return band >= 0 && flags_[band];
}

// A place without a field gives 0.0 just like a stored zero; FieldShown tells the two apart.
double BandPages::FieldValue(int row, int range, int direction) const {
  const int index = LossIndex(BandOnPage(page_, row), range, direction);
  return index >= 0 ? loss_[index] : 0.0;
}

bool BandPages::SetFieldValue(int row, int range, int direction, double value) {
  const int index = LossIndex(BandOnPage(page_, row), range, direction);
  if (index < 0) return false;
  loss_[index] = value;
  return true;
}

void BandPages::SetRowCheck(int row, bool on) {
  const int band = BandOnPage(page_, row);
  if (band >= 0) flags_[band] = on;
}

// ===== Number and folder fields

bool ParseNumberField(const std::string& text, double& value) {
  std::string s;
  // On failure `value` keeps what it held. DefaultC2kEditor::Ok relies on this to keep the loss
  // last read.
  if (!NumberSyntax(text, true, s)) return false;
  const double v = kav::ParseDouble(s.c_str());
  // Digits beyond the range of a double are no number the tables can hold.
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

bool ParseIntegerField(const std::string& text, int32_t& value) {
  std::string s;
  // The longest 32-bit number, "-2147483648", has 11 characters. The limit of 12 keeps strtoll far
  // from its own overflow, but also refuses long rows of leading zeros.
  if (!NumberSyntax(text, false, s) || s.size() > 12) return false;
  const long long v = std::strtoll(s.c_str(), nullptr, 10);
  // Twelve characters can still hold 999999999999, so the range is checked before the cast.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

std::string NumberFieldText(double value) {
  // Negative zero shows as 0, as a typed 0 would.
  return kav::Format("%.15g", value == 0.0 ? 0.0 : value);
}

std::string FolderFieldText(const std::string& chosen, const std::string& programDir) {
  std::string base = programDir;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string prefix = base + "/";
  // The slash is part of the prefix, so with the program directory "/opt/kav" the folder
  // "/opt/kav/db" becomes "db", while "/opt/kavdb" stays whole. The program directory itself stays
  // whole too, as it is not longer than the prefix.
  if (!base.empty() && chosen.size() > prefix.size() && chosen.compare(0, prefix.size(), prefix) == 0)
    return chosen.substr(prefix.size());
  return chosen;
}

std::string PictureInFolder(const std::string& folder, const std::string& fileName) {
  return PicturePathInFolder(folder, fileName);
}

}  // namespace kav::attenuation
