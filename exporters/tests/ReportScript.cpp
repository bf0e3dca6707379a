// The report script shared by the exporter tests and benchmarks: the calls the report view makes in one export.
#include "ReportScript.h"

#include <string>

namespace kav::test {

namespace {

// Verdicts and states as the items pass them (unsigned char forms).
constexpr unsigned char kPassed = 1;
constexpr unsigned char kFailed = 0;
constexpr unsigned char kNoVerdict = 2;
constexpr unsigned char kMeasured = 1;
constexpr unsigned char kNotPerformed = 0;
constexpr unsigned char kInvalidState = 0xFF;

// The report view's line counter: a test name stays on its line, every other
// report operation moves on by one.
struct Line {
  uint32_t n;
  uint32_t Next() { return n++; }
};

}  // namespace

void PlayReportScript(ExportData& e, uint32_t flags) {
  e.ExportStart(flags);
  e.ShowReportHeader("C:\\Kavro\\header.bmp");
  // The view goes on one line after the line ShowReportHeader returns, 3 for the
  // exporters that return 2; the script keeps those rows for every exporter, so that
  // all of them see the same line numbers.
  Line line{3};

  // The initialisation item: the report header entries.
  e.ShowHeaderEntry(line.Next(), "Date:", "17.05.2024 10:42:07");
  e.ShowHeaderEntry(line.Next(), "Operator Name", "J\xF6rg M\xFCller & Co <QA>");
  e.ShowHeaderEntry(line.Next(), "Temp (C)", "23.5 \xB0" "C");
  e.ShowHeaderEntry(line.Next(), "+5 V", "5.02");
  e.ShowHeaderEntry(line.Next(), "-3 dB", "Yes");
  e.ShowHeaderEntry(line.Next(), "Q&A", "it's \"ok\"");
  e.ShowHeaderEntry(line.Next(), "2nd Tester", "Dorn60 \x80 \x8B\x81 \xE4");
  e.ShowHeaderEntry(line.Next(), "Comment", "bell\x07 tab\there\x01" "end");
  e.ShowHeaderEntry(line.Next(), "Serial No./IMEI #", "35123456-789012-3");

  // The row header as the view draws it: one line free, the headings, one line free.
  line.n += 1;
  e.ShowRowHeader(line.Next());
  line.n += 1;

  // First block: two headings before the first result; the unsigned-char verdict forms.
  e.ShowTestSetHeader(line.Next(), "GSM 900 Call Setup");
  e.ShowTestSetHeader(line.Next(), "Band: GSM 900, Channel 62");
  e.ShowTestName(line.n, "Call Setup", nullptr, "1");
  e.ShowResult(line.Next(), false, false, true, "", true, kMeasured);
  e.ShowTestName(line.n, "Peak Power", "PCL 5", "2");
  e.ShowResult(line.Next(), "30.00", "34.00", 32.51, "dBm", kPassed, kMeasured);
  e.ShowTestName(line.n, "Audio Loop", nullptr, nullptr);
  e.ShowResult(line.Next(), false, false, true, "", kPassed, kMeasured);
  e.ShowTestName(line.n, "RX Quality", "Channel 62", nullptr);
  e.ShowResult(line.Next(), false, false, 3, "", kNoVerdict, kMeasured);
  e.ShowTestName(line.n, "Timing Advance", nullptr, "3");
  e.ShowResult(line.Next(), false, false, 1.5, "bit", kPassed, kNotPerformed);
  e.ShowTestName(line.n, "RX Level (dBm)", nullptr, nullptr);
  e.ShowResult(line.Next(), -100, false, -62, "dBm", kPassed, kMeasured);
  e.ShowTestName(line.n, "Burst Power", "Slot 3", nullptr);
  e.ShowResult(line.Next(), 5.0, false, 4.25, "dBm", kFailed, kMeasured);
  e.ShowTestName(line.n, "BER Class II", nullptr, nullptr);
  e.ShowResult(line.Next(), false, 2, 0, "%", kPassed, kInvalidState);
  e.ShowTestName(line.n, "Frequency Error: Channel 62, PCL 5", nullptr, nullptr);
  e.ShowResult(line.Next(), false, 90.0, 12.0, "Hz", kPassed, kMeasured);
  e.ShowTestName(line.n, "Slots", nullptr, nullptr);
  e.ShowResult(line.Next(), 1, 4, 2, "", kPassed, kMeasured);
  e.ShowTestName(line.n, "Phase Error RMS", nullptr, nullptr);
  e.ShowResult(line.Next(), -5.0, 5.0, 1.234, "deg", kPassed, kMeasured);
  line.n += 1;  // a line no operation writes

  // Second block: the bool-verdict forms, after a heading that closes the first block.
  e.ShowTestSetHeader(line.Next(), "EDGE & WCDMA <Tests>");
  e.ShowTestName(line.n, "Answer <OK> & done", "\"quoted\" 'single'", "4");
  e.ShowResult(line.Next(), "&lt;", ">=1", 1.5, "V", true, kMeasured);
  e.ShowTestName(line.n, "Echo Count", nullptr, nullptr);
  e.ShowResult(line.Next(), false, false, 7, "", false, kMeasured);
  e.ShowTestName(line.n, "Supply Current", nullptr, nullptr);
  e.ShowResult(line.Next(), false, false, 0.35, "A", true, kMeasured);
  e.ShowTestName(line.n, "Power Steps", nullptr, nullptr);
  e.ShowResult(line.Next(), 10, false, 12, "", true, kMeasured);
  e.ShowTestName(line.n, "Sensitivity", "Band I", nullptr);
  e.ShowResult(line.Next(), -105.5, false, -106.25, "dBm", true, kMeasured);
  e.ShowTestName(line.n, "Drift", nullptr, nullptr);
  e.ShowResult(line.Next(), false, 25, 7, "kHz", true, kNotPerformed);
  e.ShowTestName(line.n, "Modulation Index", nullptr, nullptr);
  e.ShowResult(line.Next(), false, 0.35, 0.32, "", true, kInvalidState);
  e.ShowTestName(line.n, "Handover Time", nullptr, nullptr);
  e.ShowResult(line.Next(), 0, 500, 230, "ms", false, kMeasured);
  e.ShowTestName(line.n, "Long test name without any colon that runs well past the limit column", nullptr, nullptr);
  e.ShowResult(line.Next(), -1.5, 1.5, 0.75, "dB", true, kMeasured);
  // A test name whose result is invalid, and a result without a name whose verdict
  // is replaced by ShowInvalid.
  e.ShowTestName(line.n, "Handover to WCDMA", "Band I", nullptr);
  e.ShowInvalid(line.Next());
  e.ShowResult(line.n, 0, 10, 4, "", kPassed, kMeasured);
  e.ShowInvalid(line.Next());

  // Third block: test names only, so the block stays open over the next heading.
  e.ShowTestSetHeader(line.Next(), "Release");
  e.ShowTestName(line.Next(), "Release Call", nullptr, nullptr);
  e.ShowTestSetHeader(line.Next(), "Summary");
  e.ShowTestName(line.n, "Yield (%)", nullptr, "\xB5");
  e.ShowResult(line.Next(), 90.0, false, 95.0, "%", true, kMeasured);

  e.ExportEnd();
}

void PlayLargeReport(ExportData& e, uint32_t flags, uint32_t resultRows) {
  e.ExportStart(flags);
  e.ShowReportHeader("");
  Line line{3};
  e.ShowHeaderEntry(line.Next(), "Date:", "17.05.2024 10:42:07");
  e.ShowHeaderEntry(line.Next(), "Operator Name", "J\xF6rg M\xFCller & Co <QA>");
  e.ShowHeaderEntry(line.Next(), "Comment", "nightly run");
  line.n += 1;
  e.ShowRowHeader(line.Next());
  line.n += 1;
  std::string name;
  for (uint32_t i = 0; i < resultRows; ++i) {
    if (i % 20 == 0) e.ShowTestSetHeader(line.Next(), "GSM 900 Measurements: Channel 62");
    name = "Peak Power Slot " + std::to_string(i % 8);
    const uint32_t r = line.n;
    e.ShowTestName(r, name.c_str(), (i % 3 == 0) ? "PCL 5" : nullptr, nullptr);
    switch (i % 5) {
      case 0: e.ShowResult(r, 30.0, 34.0, 32.0 + (i % 100) * 0.01, "dBm", kPassed, kMeasured); break;
      case 1: e.ShowResult(r, -100, false, -62 - static_cast<int>(i % 10), "dBm", true, kMeasured); break;
      case 2: e.ShowResult(r, "-90.00", "90.00", 12.0, "Hz", kFailed, kMeasured); break;
      case 3: e.ShowResult(r, false, false, true, "", true, kMeasured); break;
      default: e.ShowResult(r, false, 2, 0, "%", kPassed, (i % 2) ? kInvalidState : kNotPerformed); break;
    }
    line.Next();
  }
  e.ExportEnd();
}

}  // namespace kav::test
