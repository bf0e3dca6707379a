// The configuration dialogs of "GSM Call Setup": 7011 with its Multi Slot (7007), AT-command (9001) and additional (9002) dialogs.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "GsmCallCommon.h"
#include "GsmConnectBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"

namespace gsmconnect {

namespace {

using kav::dlg::Choice;
using kav::dlg::DialogModel;
using kav::dlg::DialogSession;

// What the dialogs hold while they are open: the block, and the texts and the wait in the
// form the operator edits them (cut and converted only when 7011 ends with OK).
struct Form {
  Params p;
  char dialedNumber[41];     // at most 40 characters typed, 39 stored
  char atCommand[2048];
  char atAfterLocationUpdate[1024];
  char description[256];
  double delaySeconds;
};

constexpr long At(size_t offset) { return static_cast<long>(offset); }
constexpr long P(size_t offset) { return static_cast<long>(offsetof(Form, p) + offset); }
// A control bound to a stored field of the block, by its row.
kav::dlg::Binding Field(size_t offset) {
  kav::dlg::Binding b = kav::BindAt(kParamFields, offset);
  b.offset += static_cast<long>(offsetof(Form, p));
  return b;
}
#define FIELD(member) Field(offsetof(Params, member))

constexpr int IDC_STATIC = -1;
constexpr int IDB_PICTURE = 7001;
constexpr int IDC_PICTURE = 7005;

// Dialog 7011.
constexpr int IDD_CONFIG = 7011;
enum : int {
  IDC_NETWORK = 7000, IDC_BCCH_CHANNEL = 7001, IDC_CALL_PROCEDURE = 7002, IDC_TCH_CHANNEL = 7004,
  IDC_BCCH_LEVEL = 7006, IDC_DIALED_NUMBER = 7007, IDC_TCH_LEVEL = 7008, IDC_ATT_IN = 7009, IDC_ATT_OUT = 7010,
  IDC_PCL = 7011, IDC_TIMESLOT = 7012, IDC_CONNECTOR = 7013, IDC_SUPPORT = 7015, IDC_SLOT_MODE = 7016,
  IDC_SEND_SMS = 7017, IDC_AUTORANGING = 7021, IDC_AUX_TX = 10002, IDC_MULTISLOT = 3, IDC_CONFIGURE = 4,
};

// Dialog 9002.
constexpr int IDD_ADDITIONAL = 9002;
enum : int {
  IDC_MCC = 10041, IDC_MNC = 10040, IDC_MNC_DIGITS = 7022, IDC_BIT_STREAM = 10043, IDC_TRAFFIC = 7018,
  IDC_WITH_CD = 7019, IDC_WITH_SVN = 7020, IDC_SKIP_POSITIONING = 7021, IDC_TIMEOUT_ACTIVE = 7024,
  IDC_TIMEOUT = 10042, IDC_DELAY = 9032, IDC_AT_AFTER_LU = 7010, IDC_DESCRIPTION = 9019,
};

// Dialog 9001 (English only).
constexpr int IDD_AT_COMMANDS = 9001;
constexpr int IDC_AT_COMMAND = 7010;

constexpr int32_t kAtDataProcedure = 3;

bool Multislot(const DialogSession& s) { return s.WorkingField<int32_t>(P(offsetof(Params, SlotMode))) == 1; }

DialogModel AtCommandDialog(kav::ModuleHandle module) {
  DialogModel m(module, IDD_AT_COMMANDS, IDS_AT_CAPTION);
  m.Group(IDC_STATIC, IDS_AT_GROUP);
  m.Text(IDC_AT_COMMAND, At(offsetof(Form, atCommand)), sizeof(Form::atCommand)).multiline = true;
  m.Button(kav::IDOK, 0, kav::IDOK);
  return m;
}

DialogModel AdditionalDialog(kav::ModuleHandle module) {
  DialogModel m(module, IDD_ADDITIONAL, IDS_ADDITIONAL_CAPTION);
  m.Picture(IDC_PICTURE, IDB_PICTURE);
  m.Label(IDC_STATIC, IDS_MCC);
  m.UInt(IDC_MCC, FIELD(Mcc));
  m.Label(IDC_STATIC, IDS_MNC);
  m.UInt(IDC_MNC, FIELD(Mnc));
  m.Radio(IDC_MNC_DIGITS, FIELD(MncDigitsMode),
          {{IDS_TWO_DIGITS, {}, 0}, {IDS_THREE_DIGITS, {}, 1}});
  m.Label(IDC_STATIC, IDS_BIT_STREAM);
  m.Combo(IDC_BIT_STREAM, FIELD(BitStream),
          {{0, "ECHO", 0}, {0, "LOOP", 1}, {0, "PR  9", 2}, {0, "PR 11", 3}, {0, "PR 15", 4}, {0, "PR 16", 5},
           {0, "Handset", 6}});
  m.Label(IDC_STATIC, IDS_TRAFFIC);
  m.Combo(IDC_TRAFFIC, FIELD(TrafficMode),
          {{0, "Full Rate V1", 0}, {0, "Full Rate V2", 1}, {0, "Half Rate V1", 2}, {0, "Full Rate Data 4800", 3},
           {0, "Full Rate Data 9600", 4}, {0, "Full Rate Data 14400", 5}, {0, "Half Rate Data 2400", 6},
           {0, "Half Rate Data 4800", 7}, {0, "AMR Full Rate", 8}, {0, "AMR Half Rate", 9}});
  m.Group(IDC_STATIC, IDS_SERIAL_GROUP);
  m.Check(IDC_WITH_CD, IDS_WITH_CD, FIELD(IncludingCheckDigit));
  m.Check(IDC_WITH_SVN, IDS_WITH_SVN, FIELD(IncludingSoftwareVersion));
  // The frame names the serial number's two switches only; what follows stands in no frame.
  m.GroupEnd();
  m.Check(IDC_SKIP_POSITIONING, IDS_SKIP_POSITIONING, FIELD(SkipPositioningDialog));
  // The box that switches the time-out on has no caption of its own: it stands on one row with the time-out's label
  // and edit.
  const int timeout = m.Row();
  m.Check(IDC_TIMEOUT_ACTIVE, 0, FIELD(MtcTimeoutActive)).y = timeout;
  m.Label(IDC_STATIC, IDS_TIMEOUT).y = timeout;
  kav::dlg::Control& timeoutEdit = m.UInt(IDC_TIMEOUT, FIELD(MtcTimeout), 1, 60);
  timeoutEdit.y = timeout;
  timeoutEdit.enabled = [](const DialogSession& s) {
    return s.WorkingField<uint8_t>(P(offsetof(Params, MtcTimeoutActive))) != 0;
  };
  m.Label(IDC_STATIC, IDS_DELAY);
  m.Double(IDC_DELAY, At(offsetof(Form, delaySeconds)));
  m.Group(IDC_STATIC, IDS_AT_AFTER_LU);
  m.Text(IDC_AT_AFTER_LU, At(offsetof(Form, atAfterLocationUpdate)), sizeof(Form::atAfterLocationUpdate)).multiline = true;
  m.Group(IDC_STATIC, IDS_DESCRIPTION_GROUP);
  m.Text(IDC_DESCRIPTION, At(offsetof(Form, description)), sizeof(Form::description));
  m.Button(kav::IDOK, 0, kav::IDOK);
  return m;
}

// The main dialog. The sub-dialogs live as long as it: 9001 and 9002 edit its working copy,
// the Multi Slot dialog its own values, which reach the block only on OK here.
struct ConfigDialog {
  ConfigDialog(kav::ModuleHandle module, bool attFromTable, kav::gsmcall::MultiSlotValues& multi)
      : main(module, IDD_CONFIG, IDS_CONFIG_CAPTION), atCommands(AtCommandDialog(module)),
        additional(AdditionalDialog(module)) {
    DialogModel& m = main;
    m.Picture(IDC_PICTURE, IDB_PICTURE);
    m.Group(IDC_STATIC, IDS_NETWORK);
    // A band proposes its usual channels, over what was typed.
    m.Combo(IDC_NETWORK, FIELD(Network),
            {{0, "GSM 450", 0}, {0, "GSM 850", 1}, {0, "GSM 900", 2}, {0, "GSM1800", 3}, {0, "GSM1900", 4}})
        .onChange = [](DialogSession& s) {
      const kav::gsmcall::ProposedChannels channels =
          kav::gsmcall::ChannelsForBand(s.WorkingField<int32_t>(P(offsetof(Params, Network))));
      if (channels.bcch < 0) return;
      s.SetWorkingField<uint32_t>(P(offsetof(Params, BcchChannel)), static_cast<uint32_t>(channels.bcch));
      s.SetWorkingField<uint32_t>(P(offsetof(Params, TchChannel)), static_cast<uint32_t>(channels.tch));
    };
    m.Group(IDC_STATIC, IDS_BCCH);
    m.Check(IDC_AUX_TX, IDS_AUX_TX, FIELD(UseAuxTx));
    m.Label(IDC_STATIC, IDS_RF_CHANNEL);
    m.UInt(IDC_BCCH_CHANNEL, FIELD(BcchChannel), 0, 1023);
    m.Label(IDC_STATIC, IDS_RF_LEVEL);
    m.Double(IDC_BCCH_LEVEL, FIELD(BcchLevel));
    m.Group(IDC_STATIC, IDS_TCH_GROUP);
    m.Label(IDC_STATIC, IDS_RF_CHANNEL);
    m.UInt(IDC_TCH_CHANNEL, FIELD(TchChannel), 0, 1023);
    m.Label(IDC_STATIC, IDS_RF_LEVEL);
    m.Double(IDC_TCH_LEVEL, FIELD(TchLevel));
    m.Group(IDC_STATIC, IDS_NETWORK_SETUP);
    m.Label(IDC_STATIC, IDS_SUPPORT);
    m.Combo(IDC_SUPPORT, FIELD(NetworkSupport),
            {{IDS_SUPPORT_FIRST, {}, 0}, {IDS_SUPPORT_FIRST + 1, {}, 1}, {IDS_SUPPORT_FIRST + 2, {}, 2}});
    m.Label(IDC_STATIC, IDS_SLOT_MODE);
    m.Combo(IDC_SLOT_MODE, FIELD(SlotMode),
            {{IDS_SINGLE_SLOT, {}, 0}, {IDS_MULTISLOT, {}, 1}});
    m.Group(IDC_STATIC, IDS_SINGLE_SLOT_GROUP);
    auto singleSlot = [](const DialogSession& s) { return !Multislot(s); };
    m.Label(IDC_STATIC, IDS_PCL);
    m.UInt(IDC_PCL, FIELD(Pcl)).enabled = singleSlot;
    m.Label(IDC_STATIC, IDS_TIMESLOT);
    m.UInt(IDC_TIMESLOT, FIELD(TimeSlot)).enabled = singleSlot;
    // The call's own settings are no single-slot settings: they stand in no frame.
    m.GroupEnd();
    m.Label(IDC_STATIC, IDS_DIALED_NUMBER);
    m.Text(IDC_DIALED_NUMBER, At(offsetof(Form, dialedNumber)), sizeof(Form::dialedNumber));
    m.Label(IDC_STATIC, IDS_CALL);
    m.Combo(IDC_CALL_PROCEDURE, FIELD(CallProcedure),
            {{IDS_FROM_MOBILE, {}, 0}, {IDS_TO_MOBILE, {}, 1}, {IDS_AT_VOICE, {}, 2}, {IDS_AT_DATA, {}, 3}})
        .onChange = [this](DialogSession& s) {
      // The data call by AT commands asks for its commands at once.
      if (s.GetSelection(IDC_CALL_PROCEDURE) == kAtDataProcedure) s.RunSubDialog(atCommands);
    };
    m.Check(IDC_SEND_SMS, IDS_SEND_SMS, FIELD(SendSms));
    m.Group(IDC_STATIC, IDS_ATTENUATIONS);
    // With the path loss from the phone database the edits only show the values (still stored on OK).
    auto ownLoss = [attFromTable](const DialogSession&) { return !attFromTable; };
    m.Label(IDC_STATIC, IDS_INPUT);
    m.Double(IDC_ATT_IN, FIELD(AttenuationIn), -40.0, 50.0).enabled = ownLoss;
    m.Label(IDC_STATIC, IDS_OUTPUT);
    m.Double(IDC_ATT_OUT, FIELD(AttenuationOut), -40.0, 50.0).enabled = ownLoss;
    m.Label(IDC_STATIC, IDS_CONNECTOR);
    m.Radio(IDC_CONNECTOR, FIELD(Connector), {{0, "RF1", 0}, {0, "RF2", 1}});
    m.Check(IDC_AUTORANGING, IDS_AUTORANGING, FIELD(Autoranging));
    // The buttons to the other dialogs stand below the frames.
    m.GroupEnd();
    kav::dlg::Control& slots = m.Button(IDC_MULTISLOT, IDS_MULTISLOT_BUTTON, 0);
    slots.enabled = Multislot;
    slots.onClick = [&multi, module](DialogSession& s) {
      multi.referenceLevel = s.WorkingField<double>(P(offsetof(Params, TchLevel)));
      kav::gsmcall::RunMultiSlotDialog(module, kav::gsmcall::SlotDialogKind::GsmMultiSlot, multi, IDB_PICTURE);
    };
    m.Button(IDC_CONFIGURE, IDS_CONFIGURE, 0).onClick = [this](DialogSession& s) { s.RunSubDialog(additional); };
    m.Button(kav::IDOK, 0, kav::IDOK);
    m.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    m.okGuard = [module](const DialogSession& s) -> std::optional<kav::dlg::Refusal> {
      if (DialableNumber(s.GetText(IDC_DIALED_NUMBER))) return std::nullopt;
      return kav::dlg::Refusal{kav::LoadString(module, IDS_BAD_NUMBER), IDC_DIALED_NUMBER};
    };
  }
  ConfigDialog(const ConfigDialog&) = delete;
  ConfigDialog& operator=(const ConfigDialog&) = delete;

  DialogModel main;
  DialogModel atCommands;
  DialogModel additional;
};

// Seconds as typed, stored in whole milliseconds; what no tick count can hold is held at its ends.
uint32_t Milliseconds(double seconds) { return kav::SaturatedInt<uint32_t>(seconds * 1000.0); }

}  // namespace

void Configure(kav::ModuleHandle module, Params& params, bool attFromTable) {
  auto form = std::make_unique<Form>();
  std::memset(form.get(), 0, sizeof(Form));
  form->p = params;
  kav::CopyText(form->dialedNumber, sizeof form->dialedNumber, kav::FieldText(params.DialedNumberReference).c_str());
  kav::CopyText(form->atCommand, sizeof form->atCommand, kav::FieldText(params.AtCommand).c_str());
  kav::CopyText(form->atAfterLocationUpdate, sizeof form->atAfterLocationUpdate,
                kav::FieldText(params.AtCommandAfterLocationUpdate).c_str());
  kav::CopyText(form->description, sizeof form->description, kav::FieldText(params.Description).c_str());
  form->delaySeconds = static_cast<double>(params.DelayBeforeCall) / 1000.0;
  kav::gsmcall::MultiSlotValues multi =
      kav::gsmcall::SetupSlotValues(params.EnableDownlinkSlot, params.EnableUplinkSlot, params.DownlinkLevelSlot,
                                    params.PclUplinkSlot, params.TimeSlot, params.MultislotMode);

  const ConfigDialog dialogs(module, attFromTable, multi);
  if (kav::dlg::RunDialog(dialogs.main, form.get(), sizeof(Form)) != kav::IDOK) return;

  Params& p = form->p;
  p.TimeSlot = p.SlotMode == 1 ? static_cast<uint32_t>(multi.mainTimeslot) : p.TimeSlot;
  p.MaximumTime = static_cast<double>(p.MtcTimeout) + 5.0;
  p.DelayBeforeCall = Milliseconds(form->delaySeconds);
  kav::CopyToField(p.AtCommand, kav::FieldText(form->atCommand).substr(0, 254));
  kav::CopyToField(p.AtCommandAfterLocationUpdate, kav::FieldText(form->atAfterLocationUpdate).substr(0, 254));
  kav::CopyToField(p.Description, kav::FieldText(form->description));
  kav::CopyToField(p.DialedNumberReference, kav::FieldText(form->dialedNumber));
  kav::gsmcall::StoreSetupSlotValues(multi, p.EnableDownlinkSlot, p.EnableUplinkSlot, p.DownlinkLevelSlot,
                                     p.PclUplinkSlot, p.MultislotMode);
  params = p;
}

}  // namespace gsmconnect
