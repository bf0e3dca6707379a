// What "Test End" and "Extended Test End" share: their common blocks, the run's outcome, the info dialog, the report lines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "kav/DialogModel.h"
#include "kav/ItemKit.h"

namespace kav::control {

// Parameter block of "Test End" (12 bytes). "Extended Test End" begins its own block
// with the same first nine bytes.
struct EndOfTestParams {
  uint8_t AutosaveActive;     // flag: request autosave and print after the run
  uint8_t AutoCloseDialog;    // flag: the info dialog closes by itself
  uint8_t reserved1[2];
  uint32_t CloseAfterTime;  // milliseconds
  uint8_t NanCountsAsFailed;  // flag: invalid results make the run failed
  uint8_t reserved2[3];
};
static_assert(sizeof(EndOfTestParams) == 12);
static_assert(offsetof(EndOfTestParams, AutosaveActive) == 0);
static_assert(offsetof(EndOfTestParams, AutoCloseDialog) == 1);
static_assert(offsetof(EndOfTestParams, CloseAfterTime) == 4);
static_assert(offsetof(EndOfTestParams, NanCountsAsFailed) == 8);

// The bytes of the parameter block that both items share.
constexpr size_t kSharedParamBytes = 9;

// Measurement block of both items (276 bytes).
struct EndOfTestResult {
  int32_t PassedTests;
  int32_t FailedTests;
  uint8_t Valid;           // flag: the block was filled by a run
  char SerialNumber[256];
  uint8_t reserved[3];
  uint32_t SequenceTime;   // milliseconds from the run start to this item
  int32_t NanTests;
};
static_assert(sizeof(EndOfTestResult) == 276);
static_assert(offsetof(EndOfTestResult, FailedTests) == 4);
static_assert(offsetof(EndOfTestResult, Valid) == 8);
static_assert(offsetof(EndOfTestResult, SerialNumber) == 9);
static_assert(offsetof(EndOfTestResult, SequenceTime) == 268);
static_assert(offsetof(EndOfTestResult, NanTests) == 272);

// The largest parameter block of the two items; the configuration dialog works on a
// copy of this many bytes.
constexpr size_t kMaxTestEndParamBytes = 508;

// Ids of the shared string table (common/TestEnd.tsv).
enum : int {
  IDS_RESULT = 1,
  IDS_RESULT_COUNTS = 2,
  IDS_SERIAL_LINE = 3,
  IDS_EXECUTION_LINE = 4,
  IDS_SERIAL_NAME = 5,
  IDS_TESTS_PASSED = 6,
  IDS_TESTS_FAILED = 7,
  IDS_TESTS_NAN = 8,
  IDS_RESULT_COUNTS_NAN = 9,
  IDS_EXECUTION_TIME = 10,
};

// Dialog and control ids of the info dialog.
enum : int {
  IDD_END_INFO = 9001,
  IDS_INFO_PASSED = 9002,
  IDS_INFO_FAILED = 9003,
  IDS_INFO_NAN = 9004,
  IDS_INFO_PROCEED = 9005,
  IDC_INFO_PASSED = 7008,
  IDC_INFO_FAILED = 7009,
  IDC_INFO_NAN = 7010,
  IDC_INFO_PROCEED = 1,
};

// Dialog and control ids of the configuration dialog's shared part.
enum : int {
  IDD_END_CONFIG = 30000,
  IDC_AUTOSAVE = 30003,
  IDC_NAN_AS_FAILED = 30010,
  IDC_AUTO_CLOSE = 30008,
  IDC_CLOSE_SECONDS = 30009,
  IDS_AFTER_SECONDS = 30011,
};

// The keys of the shared parameters in their stored order, over EndOfTestParams offsets.
std::span<const Field> EndOfTestParamFields();
// The keys of the measurement block in their stored order.
std::span<const Field> EndOfTestResultFields();

// The counts the info dialog shows.
struct InfoCounts {
  int32_t passed = 0;
  int32_t failed = 0;
  int32_t nan = 0;
  bool nanAsFailed = false;
};

// The info dialog's background: none while nothing was counted, red for a failed run
// (failed results, or invalid ones that count as failed), green otherwise.
std::optional<uint32_t> InfoBackground(const InfoCounts& counts);

// Whether the run counts as passed for the report's signet: no failed result and,
// when invalid results count as failed, no invalid one.
bool RunPassed(const EndOfTestResult& result, bool nanAsFailed);

// The frame both test-end items share; an item adds its own parameters, dialog
// controls and report lines around it.
class TestEndItem : public TestItems {
public:
  TestEndItem(const char* name, int32_t paramSize);

  int32_t GetMeasDataSize(void* initset) override;
  int32_t GetInitParamSize() override;
  // The fixed name the sequencer searches for, not one from the string table.
  void GetName(char* buffer, int length) override;
  void ConfigureTest(void* initset) override;
  void LoadDefaults(void* initset) override;
  bool ExecuteTest(void* link, void* initset) override;
  bool EvaluateResult(void* link, void* initset, void* measset) override;
  bool DemoResult(void* link, void* initset, void* measset) override;
  // Draws the serial number, result and execution time lines; returns true.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override;
  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override;
  void LoadParameter(void* link, void* initset) override;
  void SaveParameter(void* link, void* initset) override;
  void LoadMeasdata(void* link, void* initset, void* measset) override;
  void SaveMeasdata(void* link, void* initset, void* measset) override;

  // The info dialog while it is open in the last step, null otherwise.
  const dlg::DialogModel* InfoDialog = nullptr;

protected:
  // The item's own controls; the dialog binds the parameter block at offset 0, so a
  // control binds a field at its offset in the item's parameter block.
  virtual void AddDialogControls(dlg::DialogModel& model);

private:
  void ShowInfoDialog(const EndOfTestParams& params);
  const char* name_;
  int32_t paramSize_;
};

}  // namespace kav::control
