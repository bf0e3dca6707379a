// What "Test End" and "Extended Test End" share: their common blocks, the run's outcome, the info dialog, the report lines.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "TestEnd.ids.h"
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
  uint8_t CutReason;       // RunCutCode: the run reached this item early (0: it did not)
  uint16_t CutPosition;    // the sequence position (from 0) of the item that ended it early
  uint32_t SequenceTime;   // milliseconds from the run start to this item
  int32_t NanTests;
};
static_assert(sizeof(EndOfTestResult) == 276);
static_assert(offsetof(EndOfTestResult, FailedTests) == 4);
static_assert(offsetof(EndOfTestResult, Valid) == 8);
static_assert(offsetof(EndOfTestResult, SerialNumber) == 9);
static_assert(offsetof(EndOfTestResult, CutReason) == 265);
static_assert(offsetof(EndOfTestResult, CutPosition) == 266);
static_assert(offsetof(EndOfTestResult, SequenceTime) == 268);
static_assert(offsetof(EndOfTestResult, NanTests) == 272);

// The largest parameter block of the two items; the configuration dialog works on a
// copy of this many bytes.
constexpr size_t kMaxTestEndParamBytes = 508;

// Ids of the info dialog's controls without a text of their own (the texts come from common/TestEnd.tsv).
enum : int {
  IDC_INFO_PASSED = 7008,
  IDC_INFO_FAILED = 7009,
  IDC_INFO_NAN = 7010,
  IDC_INFO_PROCEED = 1,
};

// The shared parameter rows over block P, in their stored order: both items lay the
// shared bytes out alike, so each item's own rows follow behind them in one table.
template <class P>
constexpr std::array<Field, 4> TestEndParamRows() {
  return {
      KAV_FLAG(P, AutosaveActive, "Autosave Active", 1),
      KAV_FLAG(P, AutoCloseDialog, "Auto Close Dialog", 0),
      KAV_FIELD(P, CloseAfterTime, "Close After Time", 3000),
      KAV_FLAG(P, NanCountsAsFailed, "NAN Counts As Failed", 0),
  };
}
template <class P, size_t N>
constexpr std::array<Field, 4 + N> TestEndParamRows(const std::array<Field, N>& own) {
  return JoinRows(TestEndParamRows<P>(), own);
}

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

// The parts of the frame below that do not depend on the item's parameter block; `params`
// is the item's block, which begins with the shared bytes.

// Copies the item's fixed name: at most `length` characters, no terminator when it fills them.
void CopyFixedName(const char* name, char* buffer, int length);
// The configuration dialog over `params` (`paramSize` bytes, bound through `rows`); the item
// adds its own controls through `addControls`.
void ConfigureTestEnd(ModuleHandle module, std::span<const Field> rows, void* params, size_t paramSize,
                      const std::function<void(dlg::DialogModel&)>& addControls);
// Three steps without commands; only the last ends the item.
void StepTestEnd(SubModuleLink& link);
// The run's outcome into `result`, the messages, and in the last step the info dialog,
// which `infoDialog` names while it is open.
void EvaluateTestEnd(SubModuleLink& link, ModuleHandle module, const void* params, EndOfTestResult& result,
                     const dlg::DialogModel*& infoDialog);
// Draws or exports the serial number, result and execution time lines.
void ShowTestEndSummary(SubModuleLink& link, ModuleHandle module, const EndOfTestResult& result);

// The frame both test-end items share; an item adds its own parameter rows (behind the
// shared ones, see TestEndParamRows), dialog controls and report lines around it.
template <class Params>
class TestEndItem : public TableItem<Params, EndOfTestResult> {
  static_assert(offsetof(Params, AutosaveActive) == offsetof(EndOfTestParams, AutosaveActive) &&
                    offsetof(Params, AutoCloseDialog) == offsetof(EndOfTestParams, AutoCloseDialog) &&
                    offsetof(Params, CloseAfterTime) == offsetof(EndOfTestParams, CloseAfterTime) &&
                    offsetof(Params, NanCountsAsFailed) == offsetof(EndOfTestParams, NanCountsAsFailed),
                "the shared bytes lie as in the block of \"Test End\"");
  static_assert(sizeof(Params) <= kMaxTestEndParamBytes);

public:
  TestEndItem(const char* name, std::span<const Field> paramFields)
      : TableItem<Params, EndOfTestResult>(paramFields, EndOfTestResultFields()), name_(name) {}

  // The fixed name the sequencer searches for, not one from the string table.
  void GetName(char* buffer, int length) override { CopyFixedName(name_, buffer, length); }
  void ConfigureTest(void* initset) override {
    ConfigureTestEnd(this->ModuleHandle, this->paramFields_, initset, sizeof(Params),
                     [this](dlg::DialogModel& model) { AddDialogControls(model); });
  }
  bool ExecuteTest(void* link, void*) override {
    StepTestEnd(*this->Use(link));
    return true;
  }
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    EvaluateTestEnd(*this->Use(link), this->ModuleHandle, initset, *static_cast<EndOfTestResult*>(measset),
                    InfoDialog);
    return true;
  }
  bool DemoResult(void* link, void* initset, void* measset) override { return EvaluateResult(link, initset, measset); }
  bool DisplayResult(void* link, void*, void* measset, int) override {
    ShowTestEndSummary(*this->Use(link), this->ModuleHandle, *static_cast<const EndOfTestResult*>(measset));
    return true;
  }

  // The info dialog while it is open in the last step, null otherwise.
  const dlg::DialogModel* InfoDialog = nullptr;

protected:
  // The item's own controls; the dialog binds the parameter block at offset 0, so a
  // control binds through the item's rows.
  virtual void AddDialogControls(dlg::DialogModel&) {}

private:
  const char* name_;
};

}  // namespace kav::control
