// ExportData: the base class of the report exporters; the report operations hand their lines to it during an export.
#pragma once
#include <cstdint>
#include <string>
#include "kav/Export.h"

// Flags of ExportStart.
enum : uint32_t { ExportVerdictOnly = 1, ExportNoLimits = 2 };

// Takes a report row by row through virtual calls and leaves storing and writing to the derived
// exporters. ExportStart opens an export with flags for the rows that follow, and ExportEnd closes
// it; ExportFile writes its collected rows there. The argument types of limits, value and verdict
// select the ShowResult overload. The public words, flags and path are state that a derived
// exporter reads while it handles these calls.
class KAV_API ExportData {
public:
  ExportData();
  // Virtual because deleting through an ExportData pointer must run the derived destructor:
  // ExportFile writes its delimiter setting back there.
  virtual ~ExportData();
  // The flags are bits and can be combined: both together give 3. This base version does not fill
  // ExportFlags, so an override that relies on the field must store them, as ExportFile does.
  virtual void ExportStart(uint32_t flags);
  virtual void ExportEnd();
  // Verdict: 1 passed, 0 failed, other no verdict. State: 0 not performed, 0xFF invalid,
  // other measured. A bool limit means that this limit does not exist.
  virtual void ShowResult(uint32_t row, const char* low, const char* high, double value, const char* unit, unsigned char verdict, unsigned char state);
  virtual void ShowResult(uint32_t row, bool low, bool high, bool value, const char* unit, unsigned char verdict, unsigned char state);
  virtual void ShowResult(uint32_t row, bool low, bool high, int value, const char* unit, unsigned char verdict, unsigned char state);
  virtual void ShowResult(uint32_t row, bool low, bool high, double value, const char* unit, unsigned char verdict, unsigned char state);
  // One-sided check: with low 5, high false and value 7 there is a lower limit of 5 and no upper
  // one.
  virtual void ShowResult(uint32_t row, int low, bool high, int value, const char* unit, unsigned char verdict, unsigned char state);
  virtual void ShowResult(uint32_t row, double low, bool high, double value, const char* unit, unsigned char verdict, unsigned char state);
  virtual void ShowResult(uint32_t row, bool low, int high, int value, const char* unit, unsigned char verdict, unsigned char state);
  virtual void ShowResult(uint32_t row, bool low, double high, double value, const char* unit, unsigned char verdict, unsigned char state);
  virtual void ShowResult(uint32_t row, int low, int high, int value, const char* unit, unsigned char verdict, unsigned char state);
  // Both limits and the value must share one numeric type. Limits 1 and 2.5 with value 2.0 do not
  // compile: the int 1 converts equally well to bool or double, so the call is ambiguous.
  virtual void ShowResult(uint32_t row, double low, double high, double value, const char* unit, unsigned char verdict, unsigned char state);
  // From here on the verdict is a bool, which can only say passed or failed; "no verdict" needs
  // the unsigned char forms. A plain int verdict matches neither better and is ambiguous.
  virtual void ShowResult(uint32_t row, const char* low, const char* high, double value, const char* unit, bool verdict, unsigned char state);
  virtual void ShowResult(uint32_t row, bool low, bool high, bool value, const char* unit, bool verdict, unsigned char state);
  virtual void ShowResult(uint32_t row, bool low, bool high, int value, const char* unit, bool verdict, unsigned char state);
  virtual void ShowResult(uint32_t row, bool low, bool high, double value, const char* unit, bool verdict, unsigned char state);
  virtual void ShowResult(uint32_t row, int low, bool high, int value, const char* unit, bool verdict, unsigned char state);
  virtual void ShowResult(uint32_t row, double low, bool high, double value, const char* unit, bool verdict, unsigned char state);
  virtual void ShowResult(uint32_t row, bool low, int high, int value, const char* unit, bool verdict, unsigned char state);
  virtual void ShowResult(uint32_t row, bool low, double high, double value, const char* unit, bool verdict, unsigned char state);
  virtual void ShowResult(uint32_t row, int low, int high, int value, const char* unit, bool verdict, unsigned char state);
  virtual void ShowResult(uint32_t row, double low, double high, double value, const char* unit, bool verdict, unsigned char state);
  // ExportFile sets just the verdict cell here, so the name already stored in the row stays.
  virtual void ShowInvalid(uint32_t row);
  virtual void ShowHeaderEntry(uint32_t row, const char* name, const char* value);
  virtual void ShowTestSetHeader(uint32_t row, const char* text);
  // condition and label may be null.
  virtual void ShowTestName(uint32_t row, const char* name, const char* condition, const char* label);
  // Returns the first free row after the report header.
  virtual int ShowReportHeader(const char* headerBitmapPath);
  virtual void ShowRowHeader(uint32_t row);

  // Change these words before the rows arrive: ExportFile copies InvalidWord into the row during
  // ShowInvalid, not at ExportEnd.
  std::string PassedWord;
  std::string FailedWord;
  std::string NotExecutedWord;
  std::string InvalidWord;
  std::string NanWord;
  uint32_t ExportFlags = 0;
  // Set it for each export: ExportFile clears it after a write attempt, even a failed one, but
  // keeps it when the file choice is cancelled.
  std::string ExportPath;
};

// Declares the twenty ShowResult overrides in an exporter class (each exporter defines them).
#define KAV_EXPORTDATA_SHOW_RESULTS_FOR(VERDICT)                                                                                      \
  void ShowResult(uint32_t row, const char* low, const char* high, double value, const char* unit, VERDICT verdict, unsigned char state) override; \
  void ShowResult(uint32_t row, bool low, bool high, bool value, const char* unit, VERDICT verdict, unsigned char state) override;   \
  void ShowResult(uint32_t row, bool low, bool high, int value, const char* unit, VERDICT verdict, unsigned char state) override;    \
  void ShowResult(uint32_t row, bool low, bool high, double value, const char* unit, VERDICT verdict, unsigned char state) override; \
  void ShowResult(uint32_t row, int low, bool high, int value, const char* unit, VERDICT verdict, unsigned char state) override;     \
  void ShowResult(uint32_t row, double low, bool high, double value, const char* unit, VERDICT verdict, unsigned char state) override; \
  void ShowResult(uint32_t row, bool low, int high, int value, const char* unit, VERDICT verdict, unsigned char state) override;     \
  void ShowResult(uint32_t row, bool low, double high, double value, const char* unit, VERDICT verdict, unsigned char state) override; \
  void ShowResult(uint32_t row, int low, int high, int value, const char* unit, VERDICT verdict, unsigned char state) override;      \
  void ShowResult(uint32_t row, double low, double high, double value, const char* unit, VERDICT verdict, unsigned char state) override;
// Declares both verdict families together, because a class that declares only some ShowResult
// overloads hides the inherited rest from calls on its own type. Use it without a semicolon; each
// declaration brings its own.
#define KAV_EXPORTDATA_SHOW_RESULTS         \
  KAV_EXPORTDATA_SHOW_RESULTS_FOR(unsigned char) \
  KAV_EXPORTDATA_SHOW_RESULTS_FOR(bool)

