// Dialog routines the WCDMA cell dialogs share: band and coupled channels, frequencies, channel levels and budget, their warnings, the AMR dialog.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "WcdmaCell.h"
#include "kav/DialogModel.h"
#include "kav/Module.h"

namespace kav::wcdma {

// Control ids shared by the cell dialogs of the WCDMA call items and the handover.
enum : int {
  IDC_BAND = 1000,
  IDC_DOWNLINK_CHANNEL = 1001,
  IDC_DOWNLINK_FREQUENCY = 7015,
  IDC_UPLINK_CHANNEL = 7013,
  IDC_UPLINK_FREQUENCY = 7016,
  IDC_DUPLEX_SPACE = 7014,
  IDC_CHANNEL_WARNING = 1011,
  IDC_BUDGET_WARNING = 1012,
  IDC_CALL_TYPE = 1002,
  IDC_PCPICH_LEVEL = 1006,
  IDC_PSCH_LEVEL = 1007,
  IDC_SSCH_LEVEL = 1008,
  IDC_PCCPCH_LEVEL = 7021,
  IDC_SCCPCH_LEVEL = 7022,
  IDC_PICH_LEVEL = 7025,
  IDC_AICH_LEVEL = 7027,
  IDC_DPDCH_LEVEL = 7029,
  // The AMR dialog.
  IDD_AMR = 7012,
  IDC_AMR_SET = 1020,
  IDC_AMR_RATE_FIRST = 1021,  // to 1028, lowest rate first
  // The picture at the left of every dialog: each library carries its own.
  IDB_DIALOG_PICTURE = 9001,
};

// An edit whose text is still being typed: empty, ending in ".", or a lone "-". Handlers
// that re-check a number leave such a text alone.
bool IsNumberBeingTyped(const std::string& text);

// Where a block keeps the fields the cell rules read, as the bindings of the caller's field rows:
// the band (int32), the two channels (uint32) and the eight downlink levels (double).
struct CellFields {
  CellFields(dlg::Binding band, dlg::Binding downlink, dlg::Binding uplink, dlg::Binding pcpich, dlg::Binding psch,
             dlg::Binding ssch, dlg::Binding pccpch, dlg::Binding sccpch, dlg::Binding pich, dlg::Binding aich,
             dlg::Binding dpdch);
  dlg::Binding band;
  dlg::Binding downlink;
  dlg::Binding uplink;
  dlg::Binding pcpich, psch, ssch, pccpch, sccpch, pich, aich, dpdch;
  // The HSDPA channels of an HSDPA cell; unbound (a WCDMA cell) they add nothing to the budget.
  dlg::Binding hspdsch, hsscch1;
};

// The channel levels a running dialog holds now.
ChannelLevels LevelsOf(const dlg::DialogSession& session, const CellFields& fields);

// Adds the cell controls with their rules to a dialog model; the caller places its own
// labels and groups between them. Keep the object while the dialog runs: the rules share
// its warnings state.
class CellControls {
public:
  CellControls(dlg::DialogModel& model, const CellFields& fields);

  // List 1000: "Operating Band I" to "IX". A change to a band the channels do not fit
  // moves the downlink channel onto it and the uplink channel with it.
  dlg::Control& BandList();
  // Edits 1001 and 7013: a valid channel moves its partner by the band's distance.
  dlg::Control& DownlinkChannel();
  dlg::Control& UplinkChannel();
  // Read-only 7015, 7016 (hidden while their channel is not valid for the band) and 7014.
  dlg::Control& DownlinkFrequency();
  dlg::Control& UplinkFrequency();
  dlg::Control& DuplexSpace();
  // Icon 1011: shown while a channel does not fit the band.
  dlg::Control& ChannelWarning();
  // A level edit (ids IDC_..._LEVEL) whose finished numbers re-check the power budget.
  dlg::Control& Level(int id, const dlg::Binding& level);
  // Icon 1012: shown while the last check found the budget exceeded.
  dlg::Control& BudgetWarning();
  // The dialog's OK check: both warnings are decided anew; a refusal carries no message
  // (the icons say why).
  std::optional<dlg::Refusal> CheckOk(const dlg::DialogSession& session) const;
  // The OK check of a dialog without channels: the budget warning alone is decided anew.
  std::optional<dlg::Refusal> CheckBudget(const dlg::DialogSession& session) const;

private:
  struct Warnings {
    bool budgetExceeded = false;
  };
  dlg::DialogModel& model_;
  CellFields fields_;
  std::shared_ptr<Warnings> warnings_;
};

// The OK check of the two halves of the authentication key (char[17] each at `offset1` and `offset2`
// of the working copy): a half that is no 16 hexadecimal digits refuses with string `messageId` of
// `module`, the focus on `focus1` or `focus2`. The caller decides first whether a key is sent at all.
std::optional<dlg::Refusal> CheckKeyHalves(const dlg::DialogSession& session, ModuleHandle module, int messageId,
                                           long offset1, int focus1, long offset2, int focus2);

// The call type list of the cell dialogs (list position, text, "Call Mode" value).
std::vector<dlg::Choice> CallTypeChoices();

// The question-mark icon of the warnings.
Bitmap WarningIcon();

// Dialog 7012: the AMR codec set of a voice call, over a block whose set selection (0 to 8)
// is the whole-number field `set`; eight disabled boxes show the set's rates. The caption is
// string `captionId` of `module`.
dlg::DialogModel AmrDialog(ModuleHandle module, int captionId, const dlg::Binding& set);

}  // namespace kav::wcdma
