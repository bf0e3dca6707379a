// "AMPS Handoff": hands an IS-136 call over to AMPS or to IS-136 in either band, with or without fallback, and judges whether the call is established on the target.
#include <cstdint>

#include "AmpsHandoverBlocks.h"
#include "Handoff.h"
#include "ItemStrings.h"
#include "kav/ItemKit.h"

namespace {

using ampshandover::HandoverMeas;
using ampshandover::HandoverParams;
using P = HandoverParams;
using M = HandoverMeas;
namespace amps = kav::amps;

// Describes the AMPS handoff item to the shared handoff code instead of programming its own steps.
// The field tables give names and defaults for both blocks, the machine gets its message texts and
// the moment of the start tick, and the report gets its headings. The constructor of myTestItem
// passes these on together with BlocksOfItem, through which the shared code reaches the verdict
// and the tick in this item's measurement block.
const kav::Field kParamFields[] = {
    KAV_FIELD(P, HandoffTarget, "Handoff Target", amps::kTargetAmps),
    KAV_LONG(P, AmpsControlChannel, "AMPS Control Channel", 333),
    KAV_LONG(P, AmpsControlMac, "AMPS Control MAC", 0),
    KAV_FIELD(P, AmpsControlLevel, "AMPS Control Level", -30.0),
    KAV_LONG(P, AmpsVoiceChannel, "AMPS Voice CHannel", 1),
    KAV_LONG(P, AmpsVoiceMac, "AMPS Voice MAC", 2),
    KAV_FIELD(P, AmpsVoiceLevel, "AMPS Voice Level", -30.0),
    KAV_LONG(P, AmpsScc, "AMPS SCC", 0),
    KAV_LONG(P, AmpsSid1, "AMPS SID1", 0),
    KAV_LONG(P, DtchChannel, "DTCH Channel", 2),
    KAV_FIELD(P, DtchLevel, "DTCH RF Level", -80.0),
    KAV_LONG(P, DtchMac, "DTCH MAC", 0),
    KAV_FIELD(P, DtchSlot, "DTCH Slot", 0),
    KAV_FLAG(P, Autoranging, "Autoranging", true),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
};

const kav::Field kMeasFields[] = {
    KAV_FLAG(M, HandoffExecuted, "Handoff Executed", 0),
    KAV_FLAG(M, HandoffPassed, "Handoff Passed", 0),
    KAV_LONG(M, StartTime, "Start Time", 0),
};

const amps::HandoffMachine kMachine(amps::StartTickTaken::AtConfiguration,
                                    {IDS_WRONG_GROUP, IDS_BAD_SETTINGS, IDS_NOT_IN_CALL, IDS_NO_TARGET_GROUP});

// The target texts stand in pairs, without and with fallback, for AMPS, 800 and 1900. Their order
// carries the meaning, as nothing else here ties a text to its target.
const amps::HandoffReportTexts kReport = {
    IDS_AMPS_HEADING,
    IDS_SID_HEADING,
    IDS_DTCH_HEADING,
    {IDS_TO_AMPS, IDS_TO_AMPS_FALLBACK, IDS_TO_800, IDS_TO_800_FALLBACK, IDS_TO_1900, IDS_TO_1900_FALLBACK},
    IDS_TO_UNKNOWN,
};

// The wait counts from a tick kept in the measurement block.
amps::HandoffBlocks BlocksOfItem(P& p, M* m) {
  // Without a measurement block the flag and tick pointers are null while the parameters stay
  // reachable, so they need a check before use.
  if (m == nullptr) return {&p, nullptr, nullptr, nullptr};
  return {&p, &m->HandoffExecuted, &m->HandoffPassed, &m->StartTime};
}

class myTestItem : public amps::HandoffItem<P, M> {
public:
  myTestItem() : HandoffItem(kParamFields, kMeasFields, {IDS_NAME, IDS_DEFAULT_DESCRIPTION, kMachine, kReport},
                             BlocksOfItem) {}
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, ampshandover::HandoverParams, ampshandover::HandoverMeas)
