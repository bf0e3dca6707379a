// The report script shared by the exporter tests: one export driven the way the report view drives it.
#pragma once
#include <cstdint>

#include "kav/ExportData.h"

namespace kav::test {

// Plays one whole export into `e`: ExportStart(flags), the report header, the
// initialisation item's header entries, the row header, two blocks of results that
// use every one of the twenty ShowResult forms (passed, failed, no verdict, not
// executed, invalid), test names with and without condition and label, ShowInvalid,
// an unwritten line, and ExportEnd. Set e.ExportPath before calling.
// The texts hold the characters a file format must take care of: '&', '<', '>',
// quotes, Windows-1252 letters (0xE4, 0x80, 0x8B, 0x81), tabs and control bytes.
void PlayReportScript(ExportData& e, uint32_t flags);

// The rows the script writes (the same for every exporter), for tests that look at
// single lines.
enum ReportScriptRow : uint32_t {
  kScriptTitleRow = 0,
  kScriptFirstHeaderRow = 3,   // "Date:"
  kScriptOperatorRow = 4,      // "Operator Name"
  kScriptCommentRow = 10,      // the header entry with control bytes
  kScriptRowHeaderRow = 13,
  kScriptFirstResultRow = 17,  // "Call Setup"
  kScriptLastRow = 44,
};

// A long report for the benchmarks: the header, then `resultRows` result rows in
// blocks of 20 (a test-set heading, then test names with results of every form).
void PlayLargeReport(ExportData& e, uint32_t flags, uint32_t resultRows);

}  // namespace kav::test
