// The open-loop power dialog 7014 of the WCDMA and HSDPA call setups: the values the cell broadcasts, the four tests and what the phone should send in each.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "kav/DialogModel.h"
#include "kav/ItemKit.h"
#include "kav/Module.h"

namespace kav::wcdma {

// Where the caller's block keeps what the dialog edits and shows, as the bindings of its rows.
struct OpenLoopFields {
  dlg::Binding reportedCpichPower;  // double, dBm
  dlg::Binding uplinkInterference;  // double, dB
  dlg::Binding constantValue;       // double, dB
  dlg::Binding selectedTests;       // 32-bit mask: 0x1, 0x2, 0x4 the registration tests, 0x8 the call test
  dlg::Binding bsPower[3];          // double, dBm: Ior of the registration tests
  dlg::Binding tolerance;           // double, dB
  dlg::Binding rfLevel;             // double, dBm: Ior of the call test (shown only)
  dlg::Binding cpichLevel;          // double, dB (not shown)
};

// Those rows of a call setup block `P`, which names them alike, by its field table; the selection of
// tests lies at `selectedOffset`.
template <class P>
OpenLoopFields OpenLoopFieldsOf(std::span<const Field> fields, size_t selectedOffset) {
  const auto at = [fields](size_t offset) { return BindAt(fields, offset); };
  const size_t bs = offsetof(P, OpenLoopBsPower);
  return {at(offsetof(P, ReportedCpichPower)),
          at(offsetof(P, UplinkInterference)),
          at(offsetof(P, ConstantValue)),
          at(selectedOffset),
          {at(bs), at(bs + sizeof(double)), at(bs + 2 * sizeof(double))},
          at(offsetof(P, OpenLoopTolerance)),
          at(offsetof(P, RfLevel)),
          at(offsetof(P, CpichLevel))};
}

// Dialog 7014 as a model over the caller's block, meant as a sub-dialog of the call setup dialog
// (RunSubDialog), which hands the RF and CPICH levels over through the working copy. Its texts are
// strings 32000-32099 of the calling library (items/wcdma-call/common/OpenLoopDialog.tsv, one of its
// tables); the picture is the library's bitmap 9001.
dlg::DialogModel OpenLoopDialog(ModuleHandle module, const OpenLoopFields& fields);

}  // namespace kav::wcdma
