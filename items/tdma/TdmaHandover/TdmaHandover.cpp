// "TDMA IS136 Handoff": hands an IS-136 call over to AMPS or to IS-136 in either band, with or without fallback, and judges whether the call is established on the target.
#include <cstddef>
#include <cstdint>

#include "TdmaHandoverBlocks.h"
#include "Handoff.h"
#include "ItemStrings.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

namespace {

using tdmahandover::HandoverMeas;
using tdmahandover::HandoverParams;
using P = HandoverParams;
using M = HandoverMeas;
namespace amps = kav::amps;

// One table serves the defaults, the stored keys and the dialogs, which get it through
// ConfigureHandoff. The texts become the file keys with underscores for spaces ("AMPS SID1" is
// AMPS_SID1), so rewording one changes the key. Connector and Tail are marked Keep: both are
// filled in by a run, with the tester's connector and the start tick.
const kav::Field kParamFields[] = {
    KAV_FIELD(P, HandoffTarget, "Handoff Target", amps::kTargetAmps),
    KAV_LONG(P, AmpsControlChannel, "AMPS Control Channel", 333),
    KAV_LONG(P, AmpsControlMac, "AMPS Control MAC", 0),
    KAV_FIELD(P, AmpsControlLevel, "AMPS Control Level", -30.0),
    KAV_LONG(P, AmpsVoiceChannel, "AMPS Voice Channel", 1),
    KAV_LONG(P, AmpsVoiceMac, "AMPS Voice MAC", 2),
    KAV_FIELD(P, AmpsVoiceLevel, "AMPS Voice Level", -30.0),
    KAV_LONG(P, AmpsScc, "AMPS SCC", 0),
    KAV_LONG(P, AmpsSid1, "AMPS SID1", 0),
    KAV_LONG(P, DtchChannel, "DTCH Channel", 2),
    KAV_FIELD(P, DtchLevel, "DTCH Level", -80.0),
    KAV_LONG(P, DtchMac, "DTCH MAC", 0),
    KAV_FIELD(P, DtchSlot, "DTCH Slot Combination", 0),
    KAV_FLAG(P, Autoranging, "Autoranging", true),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_LONG(P, Tail, "Call Starting Time", 0).Keep(),
};

// Only the two flags are described; the six reserved bytes behind them belong to the block but
// have no key.
const kav::Field kMeasFields[] = {
    KAV_FLAG(M, HandoffExecuted, "Handoff Executed", 0),
    KAV_FLAG(M, HandoffPassed, "Handoff Passed", 0),
};

// Constant and shared by every instance of the item, so what a run has to remember between steps
// travels in the link and the blocks. AtOrder has the start tick taken when the handoff is
// ordered, which is where the wait for the call begins.
const amps::HandoffMachine kMachine(amps::StartTickTaken::AtOrder,
                                    {IDS_WRONG_GROUP, IDS_BAD_SETTINGS, IDS_NOT_IN_CALL, IDS_NO_TARGET_GROUP});

// The target texts come in pairs, without and then with fallback, for AMPS, 800 and 1900 in turn;
// their position is their meaning, so they cannot be reordered alone.
const amps::HandoffReportTexts kReport = {
    IDS_AMPS_HEADING,
    IDS_SID_HEADING,
    IDS_DTCH_HEADING,
    {IDS_TO_AMPS, IDS_TO_AMPS_FALLBACK, IDS_TO_800, IDS_TO_800_FALLBACK, IDS_TO_1900, IDS_TO_1900_FALLBACK},
    IDS_TO_UNKNOWN,
};

// A thin adapter: it casts the untyped blocks and hands them to the shared handoff code, which
// does the stepping, judging and drawing.
class myTestItem : public kav::TableItem<P, M> {
public:
  myTestItem() : TableItem(kParamFields, kMeasFields) {}

  void GetName(char* buffer, int length) override { kav::CopyItemName(ModuleHandle, IDS_NAME, buffer, length); }
  // The result may point into description_, so it should be used before the next call on the same
  // item.
  const char* GetDescription(void* initset) override {
    return kav::DescriptionForEditor(ModuleHandle, IDS_DEFAULT_DESCRIPTION, static_cast<const P*>(initset)->Description,
                                     description_);
  }
  // The connector comes from the tester at every run.
  void CommonSettings(void* initset, void* block) override {
    auto* p = static_cast<P*>(initset);
    kav::TakeCommonSettings(block, p->AttenuationIn, p->AttenuationOut);
  }
  void ConfigureTest(void* initset) override {
    amps::ConfigureHandoff(ModuleHandle, kParamFields, *static_cast<P*>(initset));
  }

  bool ExecuteTest(void* link, void* initset) override {
    // There is no measurement block at this stage, so the machine gets null verdict pointers and
    // only the parameters and the start tick.
    return kMachine.Execute(*Use(link), ModuleHandle, Blocks(initset, nullptr));
  }
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    return kMachine.Evaluate(*Use(link), ModuleHandle, Blocks(initset, measset));
  }
  bool DemoResult(void* link, void* initset, void* measset) override {
    return kMachine.Demo(*Use(link), Blocks(initset, measset));
  }
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    const auto& m = *static_cast<const M*>(measset);
    // The flags are passed by value and the parameters as const, so drawing the report leaves both
    // blocks as they were.
    return amps::HandoffDisplayResult(*Use(link), ModuleHandle, kReport, *static_cast<const P*>(initset),
                                      m.HandoffExecuted, m.HandoffPassed, part);
  }

private:
  // Collects pointers into the caller's blocks, copying nothing: a verdict or start tick written
  // through them lands directly in the stored data, and they are good only as long as those
  // blocks.
  static amps::HandoffBlocks Blocks(void* initset, void* measset) {
    auto* p = static_cast<P*>(initset);
    auto* m = static_cast<M*>(measset);
    // Null has to be caught before member addresses are formed: HandoffPassed lies at offset 1, so
    // its address taken from a null block would not be a null pointer the machine could test for.
    if (m == nullptr) return {p, nullptr, nullptr, &p->Tail};
    return {p, &m->HandoffExecuted, &m->HandoffPassed, &p->Tail};
  }

  // GetDescription's terminated copy of a field without terminator; a plain buffer, since the program
  // frees the item without running its destructor.
  char description_[sizeof(P::Description) + 1] = {};
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, tdmahandover::HandoverParams, tdmahandover::HandoverMeas)
