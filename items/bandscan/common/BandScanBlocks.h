// The stored blocks of the band scan libraries: the parameters, and each library's measurement block with its field rows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "BandScanTables.h"
#include "kav/ItemKit.h"

namespace kav::bandscan {

// Fixes the byte layout of the band scan's parameter block and of three measurement blocks, and
// ties that layout to the channel set tables at compile time. Each measurement struct takes its
// array sizes from a set table, and a macro writes four field rows per set that describe the same
// bytes by name, offset, type and count. RowsFollowSets then works out the expected rows from the
// set table alone and compares them with the written ones. Struct, rows and table therefore have
// to change together, or a static_assert stops the build.
struct BandScanParams {
  uint32_t SelectedBands;
  // The number in a reserved name is its byte offset. These four bytes fill 4 to 7, so the double
  // after them starts at 8; spelling the gap out keeps it a visible part of the layout.
  uint8_t reserved4[4];
  double Threshold;
  char Description[40];
  int32_t Averaging;
  uint8_t reserved60[4];
  double MaximumLevel;
  int32_t FilterBandWidth;
  uint8_t reserved76[4];
  double CurrentFrequency;  // the run fields: the scan position, written by the steps
  int32_t CurrentCount;
  uint8_t Overranged;             // flag
  uint8_t FallbackToManualLevel;  // flag
  uint8_t reserved94[2];
};
static_assert(sizeof(BandScanParams) == 96);
// The size check alone would miss two fields of equal size changing places, such as Averaging and
// FilterBandWidth, so the offsets are pinned as well.
static_assert(offsetof(BandScanParams, Threshold) == 8);
static_assert(offsetof(BandScanParams, Description) == 16);
static_assert(offsetof(BandScanParams, Averaging) == 56);
static_assert(offsetof(BandScanParams, MaximumLevel) == 64);
static_assert(offsetof(BandScanParams, FilterBandWidth) == 72);
static_assert(offsetof(BandScanParams, CurrentFrequency) == 80);
static_assert(offsetof(BandScanParams, CurrentCount) == 88);
static_assert(offsetof(BandScanParams, Overranged) == 92);
static_assert(offsetof(BandScanParams, FallbackToManualLevel) == 93);

// ---------------------------------------------------------------- measurement blocks

// The four rows of one set's record, stored under the member's name: "<set> Power", "Failed",
// "Started", "Exectuted".
#define KAV_BANDSCAN_RECORD(M, set)                                                                  \
  KAV_FIELD(M, set.Power, #set " Power", 0), KAV_FLAG(M, set.Failed, #set " Failed", 0),            \
      KAV_FLAG(M, set.Started, #set " Started", 0), KAV_FLAG(M, set.Exectuted, #set " Exectuted", 0)

// Tests whether key equals set followed by word without building the joined string: "GSM450 Power"
// matches "GSM450" and " Power".
constexpr bool KeyIs(const char* key, const char* set, const char* word) {
  // A key shorter than the set name stops here, because its terminator differs from the next set
  // character, so nothing past its end is read.
  while (*set != '\0')
    if (*key++ != *set++) return false;
  while (*word != '\0' && *key == *word) ++key, ++word;
  // Equal only if both ended together: "GSM450 Powers" leaves 's' against the terminator and
  // fails.
  return *key == *word;
}

// The rows are the sets' records in set order, each named after its set, where RecordOffset puts it.
constexpr bool RowsFollowSets(std::span<const ChannelSet> sets, std::span<const Field> rows) {
  // Has to come first, since the loops index rows by set without a further bounds check.
  if (rows.size() != 4 * sets.size()) return false;
  for (size_t s = 0; s < sets.size(); ++s) {
    const int32_t n = sets[s].count;
    const size_t at = RecordOffset(sets, s);
    // Same order as the rows in KAV_BANDSCAN_RECORD. Power and Failed expect the set's count,
    // while Started and Exectuted expect 0 whatever that count is.
    const struct {
      const char* word;
      size_t offset;
      FieldType type;
      int count;
    } expected[] = {{" Power", at + PowerAt(n), FieldType::Double, n},
                    {" Failed", at + FailedAt(n), FieldType::Bool, n},
                    {" Started", at + StartedAt(n), FieldType::Bool, 0},
                    {" Exectuted", at + ExectutedAt(n), FieldType::Bool, 0}};
    // Set s owns rows 4*s to 4*s+3; in the GSM table s = 2, k = 1 is row 9, "GSM850 Failed".
    for (size_t k = 0; k < 4; ++k) {
      const Field& row = rows[4 * s + k];
      if (!KeyIs(row.key, sets[s].name, expected[k].word) || row.offset != expected[k].offset ||
          row.type != expected[k].type || row.count != expected[k].count)
        return false;
    }
  }
  return true;
}

// GSM ("BandScan").
struct GsmMeas {
  // The index is the set's position in kGsmSets, so members must stay in table order; a changed
  // count there resizes the record and shifts those behind it.
  SetRecord<kGsmSets[0].count> GSM450;
  SetRecord<kGsmSets[1].count> GSM480;
  SetRecord<kGsmSets[2].count> GSM850;
  SetRecord<kGsmSets[3].count> GSM900;
  SetRecord<kGsmSets[4].count> EGSM900;
  SetRecord<kGsmSets[5].count> GSM1800;
  SetRecord<kGsmSets[6].count> GSM1900;
};
// Keys are built from the member names, so renaming a member changes its stored keys and fails the
// check unless the set's name changes too.
inline constexpr Field kGsmMeasFields[] = {
    KAV_BANDSCAN_RECORD(GsmMeas, GSM450),  KAV_BANDSCAN_RECORD(GsmMeas, GSM480),
    KAV_BANDSCAN_RECORD(GsmMeas, GSM850),  KAV_BANDSCAN_RECORD(GsmMeas, GSM900),
    KAV_BANDSCAN_RECORD(GsmMeas, EGSM900), KAV_BANDSCAN_RECORD(GsmMeas, GSM1800),
    KAV_BANDSCAN_RECORD(GsmMeas, GSM1900),
};
// The size half covers the block's total length, which the row comparison doesn't look at.
static_assert(sizeof(GsmMeas) == kGsmVariant.measBytes && RowsFollowSets(kGsmSets, kGsmMeasFields));

// CDMA ("BandScan2").
struct CdmaMeas {
  // Lettered parts of a band are separate sets, each with its own record and index.
  SetRecord<kCdmaSets[0].count> Band0A;
  SetRecord<kCdmaSets[1].count> Band0B;
  SetRecord<kCdmaSets[2].count> Band1;
  SetRecord<kCdmaSets[3].count> Band2A;
  SetRecord<kCdmaSets[4].count> Band2B;
  SetRecord<kCdmaSets[5].count> Band3A;
  SetRecord<kCdmaSets[6].count> Band3B;
  SetRecord<kCdmaSets[7].count> Band3C;
  SetRecord<kCdmaSets[8].count> Band3D;
  SetRecord<kCdmaSets[9].count> Band4;
  SetRecord<kCdmaSets[10].count> Band5A;
  SetRecord<kCdmaSets[11].count> Band5B;
  SetRecord<kCdmaSets[12].count> Band5C;
  SetRecord<kCdmaSets[13].count> Band5D;
  SetRecord<kCdmaSets[14].count> Band6;
  SetRecord<kCdmaSets[15].count> Band7;
  SetRecord<kCdmaSets[16].count> Band8;
  SetRecord<kCdmaSets[17].count> Band9;
  SetRecord<kCdmaSets[18].count> Band10A;
  SetRecord<kCdmaSets[19].count> Band10B;
  SetRecord<kCdmaSets[20].count> Band11A;
  SetRecord<kCdmaSets[21].count> Band11B;
};
// 22 sets give 88 rows; a set added to kCdmaSets alone would require 92 and fail the check.
inline constexpr Field kCdmaMeasFields[] = {
    KAV_BANDSCAN_RECORD(CdmaMeas, Band0A),  KAV_BANDSCAN_RECORD(CdmaMeas, Band0B),
    KAV_BANDSCAN_RECORD(CdmaMeas, Band1),   KAV_BANDSCAN_RECORD(CdmaMeas, Band2A),
    KAV_BANDSCAN_RECORD(CdmaMeas, Band2B),  KAV_BANDSCAN_RECORD(CdmaMeas, Band3A),
    KAV_BANDSCAN_RECORD(CdmaMeas, Band3B),  KAV_BANDSCAN_RECORD(CdmaMeas, Band3C),
    KAV_BANDSCAN_RECORD(CdmaMeas, Band3D),  KAV_BANDSCAN_RECORD(CdmaMeas, Band4),
    KAV_BANDSCAN_RECORD(CdmaMeas, Band5A),  KAV_BANDSCAN_RECORD(CdmaMeas, Band5B),
    KAV_BANDSCAN_RECORD(CdmaMeas, Band5C),  KAV_BANDSCAN_RECORD(CdmaMeas, Band5D),
    KAV_BANDSCAN_RECORD(CdmaMeas, Band6),   KAV_BANDSCAN_RECORD(CdmaMeas, Band7),
    KAV_BANDSCAN_RECORD(CdmaMeas, Band8),   KAV_BANDSCAN_RECORD(CdmaMeas, Band9),
    KAV_BANDSCAN_RECORD(CdmaMeas, Band10A), KAV_BANDSCAN_RECORD(CdmaMeas, Band10B),
    KAV_BANDSCAN_RECORD(CdmaMeas, Band11A), KAV_BANDSCAN_RECORD(CdmaMeas, Band11B),
};
static_assert(sizeof(CdmaMeas) == kCdmaVariant.measBytes && RowsFollowSets(kCdmaSets, kCdmaMeasFields));

// WCDMA ("BandScan3").
struct WcdmaMeas {
  // Some member names, such as Band1, also occur in CdmaMeas, so a key like "Band1 Power"
  // identifies a row only within its own table.
  SetRecord<kWcdmaSets[0].count> Band1;
  SetRecord<kWcdmaSets[1].count> Band2A;
  SetRecord<kWcdmaSets[2].count> Band2B;
  SetRecord<kWcdmaSets[3].count> Band3;
  SetRecord<kWcdmaSets[4].count> Band4A;
  SetRecord<kWcdmaSets[5].count> Band4B;
  SetRecord<kWcdmaSets[6].count> Band5A;
  SetRecord<kWcdmaSets[7].count> Band5B;
  SetRecord<kWcdmaSets[8].count> Band6A;
  SetRecord<kWcdmaSets[9].count> Band6B;
};
// Ten sets give rows 0 to 39, the last being "Band6B Exectuted".
inline constexpr Field kWcdmaMeasFields[] = {
    KAV_BANDSCAN_RECORD(WcdmaMeas, Band1),  KAV_BANDSCAN_RECORD(WcdmaMeas, Band2A),
    KAV_BANDSCAN_RECORD(WcdmaMeas, Band2B), KAV_BANDSCAN_RECORD(WcdmaMeas, Band3),
    KAV_BANDSCAN_RECORD(WcdmaMeas, Band4A), KAV_BANDSCAN_RECORD(WcdmaMeas, Band4B),
    KAV_BANDSCAN_RECORD(WcdmaMeas, Band5A), KAV_BANDSCAN_RECORD(WcdmaMeas, Band5B),
    KAV_BANDSCAN_RECORD(WcdmaMeas, Band6A), KAV_BANDSCAN_RECORD(WcdmaMeas, Band6B),
};
static_assert(sizeof(WcdmaMeas) == kWcdmaVariant.measBytes && RowsFollowSets(kWcdmaSets, kWcdmaMeasFields));

}  // namespace kav::bandscan
