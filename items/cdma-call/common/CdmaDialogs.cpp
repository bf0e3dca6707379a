// The dialogs the cdma2000 call items share, as dialog models.
#include "CdmaDialogs.h"

#include <string>

#include "CdmaCall.h"
#include "CdmaDialogs.ids.h"
#include "kav/Dialogs.h"
#include "kav/Messages.h"

namespace kav::cdma {

namespace {

constexpr int IDC_STATIC = -1;
// Ids need to be unique only inside one dialog. Several repeat across them: 7003 is the SID here
// and SID1 in dialog 9001, and 7009 and 7010 are AMPS edits there but the attenuations in dialog
// 9000.
constexpr int IDC_RF_CHANNEL = 7001, IDC_SID = 7003, IDC_NID = 7007;
constexpr int IDC_QUESTION = 9200;

// Dialog 9003.
constexpr int IDC_SCH0_FORWARD_MUX = 19023, IDC_SCH0_REVERSE_MUX = 19024;
constexpr int IDC_SCH0_FORWARD_FRAME = 19013, IDC_SCH0_REVERSE_FRAME = 19010, IDC_SCH0_ENABLED = 19014;
constexpr int IDC_SCH1_FORWARD_MUX = 19021, IDC_SCH1_REVERSE_MUX = 19015;
constexpr int IDC_SCH1_FORWARD_FRAME = 19022, IDC_SCH1_REVERSE_FRAME = 19016, IDC_SCH1_ENABLED = 19020;
constexpr int IDC_MS_IP = 19028, IDC_BS_IP = 19029;

// Dialog 9001.
constexpr int IDC_AMPS_CONTROL_CHANNEL = 7002, IDC_AMPS_CMAC = 7008, IDC_AMPS_CONTROL_LEVEL = 7010;
constexpr int IDC_AMPS_VOICE_CHANNEL = 7005, IDC_AMPS_VMAC = 7009, IDC_AMPS_VOICE_LEVEL = 7011;
constexpr int IDC_AMPS_SID1 = 7003, IDC_AMPS_SCC = 28000, IDC_AMPS_AUTORANGING = 25001;

// Dialog 9000.
constexpr int IDC_HANDOFF_TARGET = 26004, IDC_WITH_FALLBACK = 23000, IDC_HANDOFF_ATT_IN = 7009;
constexpr int IDC_HANDOFF_ATT_OUT = 7010, IDC_HANDOFF_DESCRIPTION = 9019, IDC_TARGET_PARAMETER = 3;

// AskUserInput looks these rows up by their key text, so a key changed here must change in its
// Bind call too.
const Field kUserInputFields[] = {
    KAV_FIELD(UserInput, rfChannel, "RF Channel", 0),
    KAV_FIELD(UserInput, sid, "SID", 0),
    KAV_FIELD(UserInput, nid, "NID", 0),
};

// The last number is what the field stores: 0 for Rate 1, which is also the default of the frame
// type rows, and 1 for Rate 2.
std::vector<dlg::Choice> FrameTypes() { return {{0, "Rate 1", 0}, {0, "Rate 2", 1}}; }

// The four bytes of an address, first byte first, on table row `y` after its label.
void AddressRow(dlg::DialogModel& m, int labelId, int id, std::span<const Field> fields, const char* const keys[4],
                int y) {
  // Label and address get the same y, which puts them side by side on one row.
  m.Label(IDC_STATIC, labelId).y = y;
  m.IpAddress(id, Bind(fields, keys[0]), Bind(fields, keys[1]), Bind(fields, keys[2]), Bind(fields, keys[3])).y = y;
}

}  // namespace

// The message carries the address of the caller's string, not its characters, so the pointer is
// good only while that string lives.
void ShowNotice(const std::string& text, long picture) {
  SendToMainWindow(UM_SHOW_NOTICE, reinterpret_cast<WPARAM>(&text), static_cast<LPARAM>(picture));
}

void HideNotice() { SendToMainWindow(UM_HIDE_NOTICE, 0, 0); }

bool AskUserInput(ModuleHandle module, UserInput& input) {
  dlg::DialogModel m(module, IDD_USER_INPUT, IDD_USER_INPUT);
  m.Picture(IDC_STATIC, IDB_ITEM_PICTURE);
  m.Label(IDC_STATIC, IDS_CDMA_RF_CHANNEL);
  // The bounds differ at the low end: channel and SID start at 1, while NID may be 0. The upper
  // ends are the largest 11-bit, 15-bit and 16-bit numbers.
  m.UInt(IDC_RF_CHANNEL, Bind(kUserInputFields, "RF Channel"), 1, 2047);
  m.Label(IDC_STATIC, 0, "SID:");
  m.UInt(IDC_SID, Bind(kUserInputFields, "SID"), 1, 32767);
  m.Label(IDC_STATIC, 0, "NID:");
  m.UInt(IDC_NID, Bind(kUserInputFields, "NID"), 0, 65535);
  m.Button(IDOK, IDS_CDMA_OK, IDOK);
  m.Button(IDCANCEL, IDS_CDMA_CANCEL, IDCANCEL);
  // The dialog edits this copy, and the caller's values are overwritten only after IDOK, so any
  // other result leaves them untouched.
  UserInput working = input;
  if (dlg::RunDialog(m, &working, sizeof working) != IDOK) return false;
  input = working;
  return true;
}

bool AskPassed(ModuleHandle module, int questionId) {
  dlg::DialogModel m(module, IDD_PASSED_FAILED, IDD_PASSED_FAILED);
  m.Picture(IDC_STATIC, IDB_ITEM_PICTURE);
  m.Label(IDC_QUESTION, questionId);
  m.Button(IDOK, IDS_CDMA_YES, IDOK);
  m.Button(IDCANCEL, IDS_CDMA_NO, IDCANCEL);
  // The question binds no field, but RunDialog takes a block and its size, so one unused byte is
  // passed.
  uint8_t nothing = 0;
  return dlg::RunDialog(m, &nothing, sizeof nothing) == IDOK;
}

// The stored value is the position in the band table. Inserting or reordering bands there would
// change the meaning of settings already stored.
std::vector<dlg::Choice> BandChoices() {
  std::vector<dlg::Choice> bands;
  for (int i = 0; i < kBandCount; ++i) {
    std::string text = BandAt(i)->text;
    // The blank is tied to position 6, not to the band's name, so it has to move along if the
    // table's order changes.
    if (i == 6) text += ' ';
    bands.push_back({0, text, i});
  }
  return bands;
}

// The field holds the count itself, not the list position: a stored 4 shows the third entry. The
// control is returned so that the caller can set its row and its enabling.
dlg::Control& MuxPduList(dlg::DialogModel& model, int id, const dlg::Binding& field) {
  return model.Combo(id, field, {{0, "1", 1}, {0, "2", 2}, {0, "4", 4}, {0, "8", 8}});
}

// A negative selection means that no entry matches the stored value. With the four mux entries, a
// stored 3 matches none and position 4 - 1 = 3, the "8", is selected. Ids the model lacks and
// empty lists are skipped; an empty list would otherwise give position -1.
void SelectLastWhenUnset(dlg::DialogSession& session, std::span<const int> ids) {
  for (int id : ids) {
    const dlg::Control* c = session.Model().Find(id);
    if (c != nullptr && session.GetSelection(id) < 0 && !c->choices.empty())
      session.Select(id, static_cast<int>(c->choices.size()) - 1);
  }
}

// The fields must include the keys of KAV_CDMA_PACKET_DATA_ROWS that are bound here. Binding goes
// by key, so the order on screen is free to differ from the stored order: the phone's address
// comes first here, the base station's first in the rows.
dlg::DialogModel TcpIpDialog(ModuleHandle module, std::span<const Field> fields) {
  dlg::DialogModel m(module, IDD_TCPIP, IDD_TCPIP);
  m.Picture(IDC_STATIC, IDB_ITEM_PICTURE);
  // The key is resolved to an offset once, while the model is built. The returned test captures
  // just that number and reads the flag byte from the session's working copy, so it follows the
  // unconfirmed state and needs nothing local to this function.
  const auto ticked = [fields](const char* key) {
    const long offset = Bind(fields, key).offset;
    return [offset](const dlg::DialogSession& s) { return s.WorkingField<uint8_t>(offset) != 0; };
  };
  // Ties the control ids of one channel to the keys they bind. The single enable key governs all
  // four lists of the channel, reverse as well as forward.
  struct Channel {
    int group, enabled, forwardMux, reverseMux, forwardFrame, reverseFrame;
    const char *enableKey, *forwardMuxKey, *reverseMuxKey, *forwardFrameKey, *reverseFrameKey;
  };
  const Channel channels[] = {
      {IDS_CDMA_SCH0_GROUP, IDC_SCH0_ENABLED, IDC_SCH0_FORWARD_MUX, IDC_SCH0_REVERSE_MUX, IDC_SCH0_FORWARD_FRAME,
       IDC_SCH0_REVERSE_FRAME, "SCH0 SO33 Forward Enable", "SCH0 SO33 Forward Mux PDUs", "SCH0 SO33 Reverse Mux PDUs",
       "SCH0 SO33 Forward Frame Type", "SCH0 SO33 Reverse Frame Type"},
      {IDS_CDMA_SCH1_GROUP, IDC_SCH1_ENABLED, IDC_SCH1_FORWARD_MUX, IDC_SCH1_REVERSE_MUX, IDC_SCH1_FORWARD_FRAME,
       IDC_SCH1_REVERSE_FRAME, "SCH1 SO33 Forward Enable", "SCH1 SO33 Forward Mux PDUs", "SCH1 SO33 Reverse Mux PDUs",
       "SCH1 SO33 Forward Frame Type", "SCH1 SO33 Reverse Frame Type"},
  };
  // Each channel's frame is a table: the forward and the reverse choice of a row under their heads.
  for (const Channel& c : channels) {
    m.Group(IDC_STATIC, c.group);
    // The head row has three cells, a gap and two heads, to match the label, forward and reverse
    // cells of the rows below.
    const int heads = m.Row();
    m.Gap(heads);
    m.Label(IDC_STATIC, 0, "Forward").y = heads;
    m.Label(IDC_STATIC, 0, "Reverse").y = heads;
    const auto on = ticked(c.enableKey);
    const int mux = m.Row();
    m.Label(IDC_STATIC, 0, "MuxPDUs / Layer:").y = mux;
    // Each returned reference is finished with before the next control is added, so nothing here
    // depends on it staying valid while the model grows. Keep that order when adding controls.
    dlg::Control& forwardMux = MuxPduList(m, c.forwardMux, Bind(fields, c.forwardMuxKey));
    forwardMux.y = mux;
    forwardMux.enabled = on;
    dlg::Control& reverseMux = MuxPduList(m, c.reverseMux, Bind(fields, c.reverseMuxKey));
    reverseMux.y = mux;
    reverseMux.enabled = on;
    const int frame = m.Row();
    m.Label(IDC_STATIC, IDS_CDMA_FRAME_TYPE).y = frame;
    dlg::Control& forwardFrame = m.Combo(c.forwardFrame, Bind(fields, c.forwardFrameKey), FrameTypes());
    forwardFrame.y = frame;
    forwardFrame.enabled = on;
    dlg::Control& reverseFrame = m.Combo(c.reverseFrame, Bind(fields, c.reverseFrameKey), FrameTypes());
    reverseFrame.y = frame;
    reverseFrame.enabled = on;
    // The box may come after the lists it governs because their tests read the stored flag, not
    // this control.
    m.Check(c.enabled, IDS_CDMA_ENABLED, Bind(fields, c.enableKey));
  }
  m.Group(IDC_STATIC, IDS_CDMA_IP_GROUP);
  static const char* const kMs[4] = {"MSIP_Field0", "MSIP_Field1", "MSIP_Field2", "MSIP_Field3"};
  static const char* const kBs[4] = {"BSIP_Field0", "BSIP_Field1", "BSIP_Field2", "BSIP_Field3"};
  AddressRow(m, IDS_CDMA_MS_IP, IDC_MS_IP, fields, kMs, m.Row());
  AddressRow(m, IDS_CDMA_BS_IP, IDC_BS_IP, fields, kBs, m.Row());
  // Only an OK button: closing the dialog otherwise keeps what it opened with.
  m.Button(IDOK, IDS_CDMA_OK, IDOK);
  // Only the mux lists need this, since their field can hold a count that is not offered, such as
  // 3.
  m.onInit = [](dlg::DialogSession& s) {
    static const int kMuxLists[] = {IDC_SCH0_FORWARD_MUX, IDC_SCH0_REVERSE_MUX, IDC_SCH1_FORWARD_MUX,
                                    IDC_SCH1_REVERSE_MUX};
    SelectLastWhenUnset(s, kMuxLists);
  };
  return m;
}

// The fields must hold the AMPS keys that KAV_CDMA_HANDOFF_ROWS defines. Unlike in AskUserInput,
// no limits are passed for the numbers.
dlg::DialogModel AmpsHandoverDialog(ModuleHandle module, std::span<const Field> fields, int captionId,
                                    int autoRangingId, int pictureId) {
  dlg::DialogModel m(module, captionId, captionId);
  m.Picture(IDC_STATIC, pictureId);
  m.Group(IDC_STATIC, IDS_CDMA_CONTROL_CHANNEL);
  m.Label(IDC_STATIC, IDS_CDMA_CHANNEL);
  // The control and voice groups reuse the same label texts; only the id and the key tell their
  // edits apart.
  m.UInt(IDC_AMPS_CONTROL_CHANNEL, Bind(fields, "AMPS Control Channel"));
  m.Label(IDC_STATIC, 0, "CMAC:");
  m.UInt(IDC_AMPS_CMAC, Bind(fields, "AMPS Control MAC"));
  m.Label(IDC_STATIC, IDS_CDMA_AMPS_RF_LEVEL);
  m.Double(IDC_AMPS_CONTROL_LEVEL, Bind(fields, "AMPS Control Level"));
  m.Group(IDC_STATIC, IDS_CDMA_VOICE_CHANNEL);
  m.Label(IDC_STATIC, IDS_CDMA_CHANNEL);
  m.UInt(IDC_AMPS_VOICE_CHANNEL, Bind(fields, "AMPS Voice Channel"));
  m.Label(IDC_STATIC, 0, "VMAC:");
  m.UInt(IDC_AMPS_VMAC, Bind(fields, "AMPS Voice MAC"));
  m.Label(IDC_STATIC, IDS_CDMA_AMPS_RF_LEVEL);
  m.Double(IDC_AMPS_VOICE_LEVEL, Bind(fields, "AMPS Voice Level"));
  m.Group(IDC_STATIC, 0, "Parameter");
  m.Label(IDC_STATIC, 0, "SID1:");
  m.UInt(IDC_AMPS_SID1, Bind(fields, "AMPS SID1"));
  m.Label(IDC_STATIC, 0, "SAT Color Code (SCC):");
  m.UInt(IDC_AMPS_SCC, Bind(fields, "AMPS SCC"));
  m.Group(IDC_STATIC, 0);
  m.Check(IDC_AMPS_AUTORANGING, autoRangingId, Bind(fields, "AMPS Autoranging"));
  // Only OK: closing the dialog otherwise keeps what it opened with.
  m.Button(IDOK, IDS_CDMA_OK, IDOK);
  return m;
}

// The returned model keeps references to `amps` and `network` for its button, so both must outlive
// it. `form` is needed only during this call, as the handlers copy the values they use.
dlg::DialogModel HandoffDialog(ModuleHandle module, std::span<const Field> fields, const HandoffForm& form,
                               const dlg::DialogModel& amps, const dlg::DialogModel& network) {
  dlg::DialogModel m(module, form.captionId, form.captionId);
  m.Picture(IDC_STATIC, form.pictureId);
  m.Group(IDC_STATIC, IDS_CDMA_TARGET_NETWORK);
  m.Combo(IDC_HANDOFF_TARGET, Bind(fields, "Handoff Target"), form.targets);
  // "With Fallback" is looked up only when the form has the box, so forms without it need no such
  // field.
  if (form.fallbackBox) m.Check(IDC_WITH_FALLBACK, IDS_CDMA_WITH_FALLBACK, Bind(fields, "With Fallback"));
  // With the path loss from the phone table a network target's attenuations are the table's: the edits
  // only show them. AMPS always takes the item's own.
  const int first = form.firstNetworkTarget;
  const bool tableDecides = form.fallbackBox && form.fromTable;
  // Reads the current selection, so the edits follow the target list. If the table decides and the
  // first network target is 1, position 0 leaves them editable and position 1 locks them. No
  // selection, being negative, counts as editable.
  const auto own = [tableDecides, first](const dlg::DialogSession& s) {
    return !(tableDecides && s.GetSelection(IDC_HANDOFF_TARGET) >= first);
  };
  m.Group(IDC_STATIC, IDS_CDMA_ATTENUATIONS);
  m.Label(IDC_STATIC, IDS_CDMA_INPUT_DB);
  m.Double(IDC_HANDOFF_ATT_IN, Bind(fields, "Attenuation In")).enabled = own;
  m.Label(IDC_STATIC, IDS_CDMA_OUTPUT_DB);
  m.Double(IDC_HANDOFF_ATT_OUT, Bind(fields, "Attenuation Out")).enabled = own;
  m.Group(IDC_STATIC, IDS_CDMA_DESCRIPTION);
  m.Text(IDC_HANDOFF_DESCRIPTION, Bind(fields, "Description"));
  // Ends the description group so that the buttons stand outside it.
  m.GroupEnd();
  m.Button(IDC_TARGET_PARAMETER, form.targetButtonId, 0).onClick = [&amps, &network, first](dlg::DialogSession& s) {
    const int position = s.GetSelection(IDC_HANDOFF_TARGET);
    // Without a selected target there is no telling which settings apply, so the click does
    // nothing.
    if (position < 0) return;
    // Compares the list position, not the stored "Handoff Target" value, so `form.targets` must
    // list the AMPS entries ahead of the network ones.
    s.RunSubDialog(position < first ? amps : network);
  };
  m.Button(IDOK, IDS_CDMA_OK, IDOK);
  m.Button(IDCANCEL, IDS_CDMA_CANCEL, IDCANCEL);
  return m;
}

}  // namespace kav::cdma
