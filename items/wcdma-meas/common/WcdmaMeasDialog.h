// The dialog routines of the WCDMA measurement family: band list with its channel rules, downlink power budget, warning icons, Skip and OK.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"

namespace kav::wmeas {

// Control ids the family's configuration dialogs share.
enum : int {
  IDC_BAND = 1000,
  IDC_RF_CHANNEL = 7007,
  IDC_CHANNEL_ICON = 1011,
  IDC_BUDGET_ICON = 1012,
  IDC_PCPICH = 1006,
  IDC_PSCH = 1007,
  IDC_SSCH = 1008,
  IDC_PCCPCH = 7021,
  IDC_SCCPCH = 7022,
  IDC_PICH = 7025,
  IDC_AICH = 7027,
  IDC_DPDCH = 7029,
  IDC_DPCCH_OFFSET = 1019,
  IDC_ATTENUATION_IN = 7009,
  IDC_ATTENUATION_OUT = 7010,
  IDC_OK = 2002,
  IDC_DESCRIPTION = 9019,
  IDB_PICTURE = 9001,
};

// The band list's ten entries: "Operating Band I" to "IX" (codes 0 to 8) and an empty one, which
// stands for no band: it accepts every channel and leaves the stored band as it was.
constexpr int kBandCount = 9;
constexpr int32_t kNoBand = -1;

// Whether the downlink channel (UARFCN) lies in the band of list index `band`: its general range or
// one of its additional channels. Any index outside 0 to 8 accepts every channel.
bool ChannelValidForBand(int32_t band, uint32_t channel);
// The channel moved onto the band: below or above a range to its nearest end, into a gap or
// below the additional channels to the next valid channel above it. A valid channel, or an
// index outside 0 to 8, stays.
uint32_t SnapChannel(int32_t band, uint32_t channel);

// The band as the list shows it: an index outside the list shows no selection.
inline int32_t BandForList(int32_t band) { return band >= 0 && band < kBandCount ? band : kNoBand; }

// The stored band after OK: the chosen list entry when it is a band, else the band held before.
inline int32_t BandAfterOk(int32_t chosen, int32_t before) { return chosen >= 0 && chosen < kBandCount ? chosen : before; }

// The eight downlink channel levels (dB relative to the output power) and their budget weights.
struct DownlinkLevels {
  double aich, dpdch, pccpch, cpich, psch, pich, sccpch, ssch;
};
// The family's weights: AICH 0, DPDCH 1, P-CCPCH 0.9, P-CPICH 1, P-SCH 0.1, PICH 0.96, S-CCPCH 0, S-SCH 0.1.
extern const DownlinkLevels kFamilyWeights;
// The weighted sum of 10^(level/10) over the eight levels.
double BudgetSum(const DownlinkLevels& levels, const DownlinkLevels& weights);
// Whether the weighted sum of 10^(level/10) stays at most 1.0.
bool WithinBudget(const DownlinkLevels& levels, const DownlinkLevels& weights);

// Where a block keeps the band (int32), the downlink channel (uint32) and the eight levels (double),
// as the bindings of the item's field rows.
struct CellBindings {
  dlg::Binding band, channel;
  dlg::Binding aich, dpdch, pccpch, cpich, psch, pich, sccpch, ssch;
};

// Adds the shared controls with their rules to an item's configuration dialog. Keep the object
// while the dialog runs: its rules share the budget state.
class MeasDialogRoutines {
public:
  MeasDialogRoutines(dlg::DialogModel& model, const CellBindings& cell, const DownlinkLevels& weights,
                     bool attenuationFromTable);

  // The picture, then the base station's signal group (string `groupText`) with the band list and the
  // channel under string `channelText` with its icon.
  void SignalGroup(int groupText, int channelText);
  // The channel configuration group (string `groupText`): Skip (id 5012, string `skipText`, bit
  // `skipBit` of `tests`), then the levels.
  void ChannelLevels(int groupText, int skipText, const dlg::Binding& tests, uint32_t skipBit);
  // After the levels: the DPCCH/DPDCH offset under string `labelText`, which Skip disables, and the budget icon.
  void OffsetAndBudget(int labelText, const dlg::Binding& offset);
  // List 1000: a band the channel does not fit moves the channel onto it.
  dlg::Control& BandList();
  // Edit 7007: a typed channel is never corrected; icon 1011 marks it.
  dlg::Control& Channel();
  dlg::Control& ChannelIcon();
  // The level edits; 7025 and 7027 stay disabled. A finished number re-checks the budget.
  void Levels();
  dlg::Control& BudgetIcon();
  // A further downlink level of an item's own (the HSDPA channels): an edit that counts in the budget
  // with its weight and follows "Skip" like the others. Call after Skip().
  void ExtraLevel(int id, int labelId, const dlg::Binding& field, double weight);
  // Check box "Skip" (a bit of a selection word): while set, the level edits other than PICH and
  // AICH and every control passed to SkipDisables are disabled. Call before Levels().
  dlg::Control& Skip(int id, int textId, const dlg::Binding& word, uint32_t mask);
  void SkipDisables(dlg::Control& control);
  // An attenuation edit, disabled while the path loss comes from a phone table.
  dlg::Control& Attenuation(int id, const dlg::Binding& field);
  // OK refused (without a message: icon 1012 says why) while the budget is exceeded; the budget
  // state starts clear when the dialog opens.
  void InstallOkAndInit();
  // The dialog's close: the attenuation edits and the description under their captions (string
  // ids of the item), InstallOkAndInit, then OK and Cancel.
  struct ClosingTexts {
    int attenuations, attenuationIn, attenuationOut, description, ok, cancel;
  };
  void Closing(const ClosingTexts& texts, const dlg::Binding& attenuationIn, const dlg::Binding& attenuationOut,
               const dlg::Binding& description);

  // The budget as the dialog holds it now.
  bool BudgetOk(const dlg::DialogSession& session) const;

private:
  struct State {
    bool budgetExceeded = false;
  };
  bool SkipSet(const dlg::DialogSession& session) const;
  dlg::DialogModel& model_;
  CellBindings cell_;
  DownlinkLevels weights_;
  bool fromTable_;
  dlg::Binding skipWord_;
  uint32_t skipMask_ = 0;
  std::shared_ptr<State> state_;
  struct Extra {
    dlg::Binding field;
    double weight;
  };
  std::vector<Extra> extras_;
};

// Runs the configuration dialog over `working`, a copy of `block` shown as the dialog needs it; on OK
// the block takes it with the band BandAfterOk gives and only the selection bits the dialog shows.
template <class P>
void RunOverCopy(const dlg::DialogModel& model, P& working, P& block, uint32_t dialogBits) {
  if (dlg::RunDialog(model, &working, sizeof working) != kav::IDOK) return;
  working.OperatingBandIndex = BandAfterOk(working.OperatingBandIndex, block.OperatingBandIndex);
  working.SelectedTests &= dialogBits;
  block = working;
}

}  // namespace kav::wmeas
