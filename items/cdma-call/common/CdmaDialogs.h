// The dialogs the cdma2000 call items share: the operator's input of channel, SID and NID, the yes/no question, and the packet data settings.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kav/DialogModel.h"
#include "kav/ItemKit.h"
#include "kav/Module.h"

namespace kav::cdma {

// The item's picture, left in every dialog of these items.
constexpr int IDB_ITEM_PICTURE = 7001;

struct UserInput {
  uint32_t rfChannel;
  uint32_t sid;
  uint32_t nid;
};

// The operator notice with `picture` (1 switch on, 2 originate, 3 answer, 4 release) on the main window,
// and the end of every notice once the awaited state is reached.
void ShowNotice(const std::string& text, long picture);
void HideNotice();

// "Input" (dialog 9202): RF channel, SID and NID before the cell is configured. True, with the values
// in `input`, when the operator confirms; Cancel leaves `input` as it was.
bool AskUserInput(ModuleHandle module, UserInput& input);

// The yes/no question (dialog 9201) with string `questionId` of the item: OK ("Yes") is a pass,
// any other end a failure.
bool AskPassed(ModuleHandle module, int questionId);

// "Additional Settings" (dialog 9003) of the packet data service option, bound by key to the item's
// fields: the SO33 supplemental channels and the PPP addresses.
dlg::DialogModel TcpIpDialog(ModuleHandle module, std::span<const Field> fields);

// The band list's entries in list order, each storing its index; the NMT450 band shows a trailing blank, as
// the system always did.
std::vector<dlg::Choice> BandChoices();

// A mux-PDU list: counts 1, 2, 4, 8; a stored count that is none of them shows the last entry (see
// SelectLastWhenUnset).
dlg::Control& MuxPduList(dlg::DialogModel& model, int id, const dlg::Binding& field);
// For onInit: each list in `ids` that shows no entry shows its last one.
void SelectLastWhenUnset(dlg::DialogSession& session, std::span<const int> ids);

// ---------------------------------------------------------------- handoffs

// "AMPS Configuration" (dialog 9001) of the handoff items: the AMPS target, bound by key; only OK.
// The caption, the level-mode box's text and the picture are the library's own (their wording differs).
dlg::DialogModel AmpsHandoverDialog(ModuleHandle module, std::span<const Field> fields, int captionId,
                                    int autoRangingId, int pictureId);

// The two forms of the handoff configuration (dialog 9000).
struct HandoffForm {
  int captionId;                     // the caption in the library's table
  int targetButtonId;                // "Target Parameter ..." in the library's wording
  int pictureId;
  std::vector<dlg::Choice> targets;  // the target list, each storing its "Handoff Target"
  int firstNetworkTarget;            // list positions before it open the AMPS settings, from it the network's
  bool fallbackBox;                  // cdma2000: "With Fallback" is a box of its own, not a target
  bool fromTable;                    // cdma2000: a network target takes its path loss from the phone table
};
// The handoff configuration: target, attenuations and description; "Target Parameter ..." opens `amps` or
// `network` over the same working copy, so a Cancel here drops what they took.
dlg::DialogModel HandoffDialog(ModuleHandle module, std::span<const Field> fields, const HandoffForm& form,
                               const dlg::DialogModel& amps, const dlg::DialogModel& network);

}  // namespace kav::cdma

// The rows of what "Additional Settings" binds, in the order the items store them: the two SO33 supplemental
// channels (P's PacketSch, each a kav::cdma::SchPacketChannel), then the base station's and the phone's PPP
// address (P's BSIP and MSIP, first byte first).
#define KAV_CDMA_SCH_PACKET_ROWS(P, n)                                                             \
  KAV_FLAG(P, PacketSch[n].ForwardEnable, "SCH" #n " SO33 Forward Enable", false),                \
      KAV_FLAG(P, PacketSch[n].ReverseEnable, "SCH" #n " SO33 Reverse Enable", false),            \
      KAV_FIELD(P, PacketSch[n].ForwardFrameType, "SCH" #n " SO33 Forward Frame Type", 0),        \
      KAV_FIELD(P, PacketSch[n].ReverseFrameType, "SCH" #n " SO33 Reverse Frame Type", 0),        \
      KAV_FIELD(P, PacketSch[n].ForwardMuxPdus, "SCH" #n " SO33 Forward Mux PDUs", 1),            \
      KAV_FIELD(P, PacketSch[n].ReverseMuxPdus, "SCH" #n " SO33 Reverse Mux PDUs", 1)
#define KAV_CDMA_PACKET_DATA_ROWS(P)                                                                              \
  KAV_CDMA_SCH_PACKET_ROWS(P, 0), KAV_CDMA_SCH_PACKET_ROWS(P, 1), KAV_ELEMENT(P, BSIP, 0, "BSIP_Field0", 192),     \
      KAV_ELEMENT(P, BSIP, 1, "BSIP_Field1", 168), KAV_ELEMENT(P, BSIP, 2, "BSIP_Field2", 1),                       \
      KAV_ELEMENT(P, BSIP, 3, "BSIP_Field3", 2), KAV_ELEMENT(P, MSIP, 0, "MSIP_Field0", 192),                       \
      KAV_ELEMENT(P, MSIP, 1, "MSIP_Field1", 168), KAV_ELEMENT(P, MSIP, 2, "MSIP_Field2", 1),                       \
      KAV_ELEMENT(P, MSIP, 3, "MSIP_Field3", 1)
