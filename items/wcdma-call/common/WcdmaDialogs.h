// Dialog routines the WCDMA cell dialogs share: band and coupled channels, frequencies, channel levels and budget, their warnings, the AMR dialog.
#pragma once
#include <cstdint>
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

// ---------------------------------------------------------------- the call setups' dialog 7011

// Controls of dialog 7011 that the WCDMA and HSDPA call setups place alike, with the ids of the
// texts their string tables give them (each library checks its own against these).
enum : int {
  IDC_ATTENUATION_IN = 7009,
  IDC_ATTENUATION_OUT = 7010,
  IDC_CONNECTOR = 11007,
  IDC_SCCPCH_DEFAULT = 1023,
  IDC_SCCPCH_CODE = 7023,
  IDC_PICH_DEFAULT = 1021,
  IDC_PICH_CODE = 7026,
  IDC_AICH_DEFAULT = 1020,
  IDC_AICH_CODE = 7028,
  IDC_MANUAL_LEVEL = 1017,
  IDC_LEVEL_FOLLOWS = 1022,
  IDC_AUTORANGING = 1018,
  IDC_RF_LEVEL = 7006,
  IDC_OPEN_LOOP = 19000,
  IDC_MEASUREMENT_SETTINGS = 1027,
  IDC_DPDCH_DEFAULT = 1024,
  IDC_DPDCH_CODE = 7030,
  IDC_DPCCH_OFFSET = 1019,
  IDC_ADDITIONAL_CALL_SETUP = 1025,
  IDC_ADDITIONAL = 1016,
  IDC_OK = 1010,
  IDS_CALL_SETUP_CAPTION = 9100,
  IDS_BAND = 9103,
  IDS_DOWNLINK = 9104,
  IDS_FREQUENCY = 9105,
  IDS_UPLINK = 9106,
  IDS_DUPLEX = 9107,
  IDS_RF_LEVEL = 9108,
  IDS_OPEN_LOOP_MEASUREMENT = 9119,
  IDS_MEASUREMENT_SETTINGS = 9120,
  IDS_ADDITIONAL_CALL_SETUP = 9123,
  IDS_ADDITIONAL_SETTINGS = 9125,
  IDS_CANCEL = 9129,
  IDS_ATTENUATIONS = 9115,
  IDS_ATTENUATION_IN = 9116,
  IDS_ATTENUATION_OUT = 9117,
  IDS_CONNECTOR = 9118,
  IDS_CHANNEL_CONFIGURATION = 9121,
  IDS_LEVEL_COLUMN = 9122,
  IDS_ANALYZER = 9126,
  IDS_MANUAL_LEVEL = 9127,
  IDS_LEVEL_FOLLOWS = 9128,
};

// Checks, where a call setup's string ids are defined, that its table gives these controls' texts the ids above.
#define KAV_WCDMA_CALL_SETUP_DIALOG_TEXTS() \
  static_assert(IDS_ATTENUATIONS == kav::wcdma::IDS_ATTENUATIONS && IDS_ATTENUATION_IN == kav::wcdma::IDS_ATTENUATION_IN &&                  \
                IDS_ATTENUATION_OUT == kav::wcdma::IDS_ATTENUATION_OUT && IDS_CONNECTOR == kav::wcdma::IDS_CONNECTOR &&                      \
                IDS_CHANNEL_CONFIGURATION == kav::wcdma::IDS_CHANNEL_CONFIGURATION &&                                                        \
                IDS_LEVEL_COLUMN == kav::wcdma::IDS_LEVEL_COLUMN && IDS_ANALYZER == kav::wcdma::IDS_ANALYZER &&                              \
                IDS_MANUAL_LEVEL == kav::wcdma::IDS_MANUAL_LEVEL && IDS_LEVEL_FOLLOWS == kav::wcdma::IDS_LEVEL_FOLLOWS);                     \
  static_assert(IDS_CALL_SETUP_CAPTION == kav::wcdma::IDS_CALL_SETUP_CAPTION && IDS_BAND == kav::wcdma::IDS_BAND &&                          \
                IDS_DOWNLINK == kav::wcdma::IDS_DOWNLINK && IDS_FREQUENCY == kav::wcdma::IDS_FREQUENCY &&                                    \
                IDS_UPLINK == kav::wcdma::IDS_UPLINK && IDS_DUPLEX == kav::wcdma::IDS_DUPLEX && IDS_RF_LEVEL == kav::wcdma::IDS_RF_LEVEL &&  \
                IDS_OPEN_LOOP_MEASUREMENT == kav::wcdma::IDS_OPEN_LOOP_MEASUREMENT &&                                                        \
                IDS_MEASUREMENT_SETTINGS == kav::wcdma::IDS_MEASUREMENT_SETTINGS &&                                                          \
                IDS_ADDITIONAL_CALL_SETUP == kav::wcdma::IDS_ADDITIONAL_CALL_SETUP &&                                                        \
                IDS_ADDITIONAL_SETTINGS == kav::wcdma::IDS_ADDITIONAL_SETTINGS && IDS_CANCEL == kav::wcdma::IDS_CANCEL)

// The texts of these pieces by string id: the call setups' ids above by default; the GSM handover's
// target network dialog, which places the same pieces, gives the ids of its own table.
struct DialogTexts {
  int band = IDS_BAND, downlink = IDS_DOWNLINK, frequency = IDS_FREQUENCY, uplink = IDS_UPLINK, duplex = IDS_DUPLEX;
  int rfLevel = IDS_RF_LEVEL;
  int attenuations = IDS_ATTENUATIONS, attenuationIn = IDS_ATTENUATION_IN, attenuationOut = IDS_ATTENUATION_OUT;
  int connector = IDS_CONNECTOR;
  int channelConfiguration = IDS_CHANNEL_CONFIGURATION, levelColumn = IDS_LEVEL_COLUMN;
  int additional = IDS_ADDITIONAL_SETTINGS;
  int analyzer = IDS_ANALYZER, manualLevel = IDS_MANUAL_LEVEL, levelFollows = IDS_LEVEL_FOLLOWS;
  int cancel = IDS_CANCEL;
};

// Where the call setup's block keeps what these controls edit.
struct CallSetupFields {
  dlg::Binding attenuationIn, attenuationOut, connector;
  // "Exclude Code Setting" (uint32): the tester's default codes of S-CCPCH, PICH and AICH by
  // `sccpchBit`, `pichBit`, `aichBit`; a call setup on a running cell by `skipNetworkBit` (0 where
  // the block has no such setup).
  dlg::Binding excludeCodes;
  uint32_t sccpchBit, pichBit, aichBit, skipNetworkBit;
  dlg::Binding sccpchCode, pichCode, aichCode;
  dlg::Binding manualLevel, levelFollows, autoranging;  // double, bool, bool
};

// The dialog's picture and the band group: band, channels and their frequencies, duplex space, the
// cell's level (field `rfLevel`) and the channel warning.
void AddBandGroup(dlg::DialogModel& m, CellControls& cell, const dlg::Binding& rfLevel, const DialogTexts& t = {});

// The open-loop measurement box (bit `enabledBit` of `selected`) and the button of its settings
// dialog `settings`, which the caller keeps alive while the dialog runs. The result: the box.
dlg::Control& AddOpenLoopBox(dlg::DialogModel& m, const dlg::Binding& selected, uint32_t enabledBit,
                             const dlg::DialogModel& settings);

// A channel whose code the item sends unless the box keeps the tester's default (bit `bit` of
// the excluded codes): its name, box, code edited while the box is clear, and level.
struct SentCodeRow {
  const char* name;
  int box, code, level;
  uint32_t bit;
  dlg::Binding codeField, levelField;
};
void AddSentCodeRow(dlg::DialogModel& m, CellControls& cell, const CallSetupFields& f, const SentCodeRow& row);

// The DPCCH/DPDCH offset (field `offset`), the budget warning and the box of a call setup on a
// running cell, where the block has one.
void AddOffsetAndRunningCell(dlg::DialogModel& m, CellControls& cell, const CallSetupFields& f,
                             const dlg::Binding& offset);

// The button of the additional settings dialog `additional` (kept alive by the caller), then the analyzer group.
void AddAdditionalAndAnalyzer(dlg::DialogModel& m, const CallSetupFields& f, const dlg::DialogModel& additional,
                              const DialogTexts& t = {});

// The dialog's OK and Cancel buttons.
void AddOkCancel(dlg::DialogModel& m, const DialogTexts& t = {});

// The attenuations group: both edits disabled while the path loss comes from the table. The
// result: the connector's radio group.
dlg::Control& AddAttenuationGroup(dlg::DialogModel& m, const CallSetupFields& f, bool attFromTable,
                                  const DialogTexts& t = {});

// The channel configuration group's heading and its first seven rows: the four plain levels, then
// S-CCPCH, PICH and AICH, whose codes the tester keeps (box and code shown disabled); a call
// setup on a running cell does not send the PICH and AICH levels.
void AddChannelLevelRows(dlg::DialogModel& m, CellControls& cell, const CellFields& cellFields,
                         const CallSetupFields& f, const DialogTexts& t = {});

// A row of that table with a level and no default box or code, below its last row.
dlg::Control& AddPlainLevelRow(dlg::DialogModel& m, CellControls& cell, const char* name, int level,
                               const dlg::Binding& field);

// The analyzer group: the manual level, edited while neither autoranging nor following the cell.
void AddAnalyzerGroup(dlg::DialogModel& m, const CallSetupFields& f, const DialogTexts& t = {});

}  // namespace kav::wcdma
