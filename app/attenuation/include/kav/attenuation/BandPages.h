// The band pages of the GSM/WCDMA path-loss editors, the number fields and the folder fields that every path-loss editor shares.
#pragma once
#include <cstdint>
#include <string>

namespace kav::attenuation {

inline constexpr int kGsmWcdmaBands = 14;   // GSM400, GSM850, GSM900, GSM1800, GSM1900, WCDMA I to IX
inline constexpr int kGsmWcdmaLosses = 80;  // input and output of 40 channel ranges
inline constexpr int kC2kLosses = 24;
inline constexpr int kBandPageCount = 5;
inline constexpr int kBandPageRows = 3;

// Controls of the band pages.
namespace bandpage {
enum : int {
  IDC_TAB = 1156,
  IDC_INPUT_HEADER = 1180,
  IDC_OUTPUT_HEADER = 1181,
};
// Number field of `row` (0-2), channel range (0 Low, 1 Mid, 2 High) and direction (0 input,
// 1 output): 1157-1174.
constexpr int ValueFieldId(int row, int range, int direction) { return 1157 + 6 * row + 2 * range + direction; }
int RowHeaderId(int row);                // 1179, 1182, 1189
int RangeLabelId(int row, int range);    // 1176-1178, 1183-1185, 1186-1188
constexpr int RowCheckId(int row) { return 1245 + row; }
}  // namespace bandpage

// Channel ranges of a band: 2 for GSM400 and WCDMA VI, else 3.
int RangesOfBand(int band);
// Index in the 80 losses of a band's range and direction; -1 when the band lacks the range.
int LossIndex(int band, int range, int direction);
const char* PageTitle(int page);
// The band a row of a page shows; -1 for the empty third row of page 1.
int BandOnPage(int page, int row);
// The row header's string id and the range labels (empty: the band lacks the range).
int BandHeaderStringId(int band);
const char* RangeLabel(int band, int range);

// The working values of one GSM/WCDMA entry as the pages show them: 80 losses, 14 band flags
// and the selected page. Every change is stored here at once, so switching pages loses nothing.
class BandPages {
public:
  BandPages();
  void Load(const double (&loss)[kGsmWcdmaLosses], int32_t selectedBands);
  void CopyLosses(double (&loss)[kGsmWcdmaLosses]) const;
  // Bit n set for each band flag n that is on, no other bit.
  int32_t Mask() const;
  double Loss(int index) const { return loss_[index]; }
  void SetLoss(int index, double value) { loss_[index] = value; }
  bool Flag(int band) const { return flags_[band]; }
  void SetFlag(int band, bool on) { flags_[band] = on; }

  int Page() const { return page_; }
  void SelectPage(int page);

  // What the selected page shows. Hidden fields are neither shown nor stored.
  bool RowShown(int row) const { return BandOnPage(page_, row) >= 0; }
  bool FieldShown(int row, int range) const;
  // A row's six fields are enabled while its band is ticked.
  bool RowEnabled(int row) const;
  double FieldValue(int row, int range, int direction) const;
  // The operator's value for a field of the selected page; false when the field stores nothing there.
  bool SetFieldValue(int row, int range, int direction, double value);
  void SetRowCheck(int row, bool on);

private:
  double loss_[kGsmWcdmaLosses];
  bool flags_[kGsmWcdmaBands];
  int page_ = 0;
};

// ---- Number fields: decimal numbers only (sign, digits, point, exponent; blanks around
// them allowed), shown with up to 15 significant digits and no trailing zeros.
bool ParseNumberField(const std::string& text, double& value);
bool ParseIntegerField(const std::string& text, int32_t& value);
std::string NumberFieldText(double value);

// ---- Directory fields

// The text a folder button puts into its field: the chosen path relative to the program
// directory when it lies below it, else the whole path.
std::string FolderFieldText(const std::string& chosen, const std::string& programDir);

// The path of `fileName` in `folder` for showing a picture: empty when the name is empty or
// would leave the folder; a file whose name differs only in letter case is found.
std::string PictureInFolder(const std::string& folder, const std::string& fileName);

}  // namespace kav::attenuation
