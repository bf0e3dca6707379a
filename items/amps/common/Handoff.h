// The handoff that the AMPS and the TDMA handoff items share: their common parameter layout, the step machine over each item's own blocks, the report and the three configuration dialogs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::amps {

// Both handoff items store the same 144-byte parameter layout; their keys and the last four bytes differ.
struct HandoffParams {
  int32_t HandoffTarget;  // 0 AMPS, 1 AMPS with fallback, 2 IS-136 800, 3 with fallback, 4 IS-136 1900, 5 with fallback
  uint32_t AmpsControlChannel;
  uint32_t AmpsControlMac;
  uint8_t reserved1[4];
  double AmpsControlLevel;  // dBm
  uint32_t AmpsVoiceChannel;
  uint32_t AmpsVoiceMac;
  double AmpsVoiceLevel;  // dBm
  uint32_t AmpsScc;
  uint32_t AmpsSid1;
  uint32_t DtchChannel;
  uint8_t reserved2[4];
  double DtchLevel;  // dBm
  uint32_t DtchMac;
  int32_t DtchSlot;  // 0 slots 1 and 4, 1 slots 2 and 5, 2 slots 3 and 6
  uint8_t Autoranging;  // flag
  uint8_t reserved3[7];
  double AttenuationIn;   // dB
  double AttenuationOut;  // dB
  int32_t Connector;      // the tester's, taken at every run
  char Description[40];
  uint32_t Tail;  // padding in the AMPS item, the handoff's start tick in the TDMA item
};
static_assert(sizeof(HandoffParams) == 144);
static_assert(offsetof(HandoffParams, AmpsControlChannel) == 4);
static_assert(offsetof(HandoffParams, AmpsControlLevel) == 16);
static_assert(offsetof(HandoffParams, AmpsVoiceChannel) == 24);
static_assert(offsetof(HandoffParams, AmpsVoiceLevel) == 32);
static_assert(offsetof(HandoffParams, AmpsScc) == 40);
static_assert(offsetof(HandoffParams, DtchChannel) == 48);
static_assert(offsetof(HandoffParams, DtchLevel) == 56);
static_assert(offsetof(HandoffParams, DtchMac) == 64);
static_assert(offsetof(HandoffParams, DtchSlot) == 68);
static_assert(offsetof(HandoffParams, Autoranging) == 72);
static_assert(offsetof(HandoffParams, AttenuationIn) == 80);
static_assert(offsetof(HandoffParams, Connector) == 96);
static_assert(offsetof(HandoffParams, Description) == 100);
static_assert(offsetof(HandoffParams, Tail) == 140);

enum HandoffTarget : int32_t {
  kTargetAmps = 0,
  kTargetAmpsFallback = 1,
  kTarget800 = 2,
  kTarget800Fallback = 3,
  kTarget1900 = 4,
  kTarget1900Fallback = 5,
};
constexpr int32_t kTargets = 6;
constexpr int32_t kSlotPairs = 3;

// What the step machine reaches in an item's blocks: the parameters, the two verdict bytes and the
// tick the wait counts from, which the items keep in different blocks and take at different steps.
struct HandoffBlocks {
  HandoffParams* params;
  uint8_t* executed;
  uint8_t* passed;
  uint32_t* startTick;
};
enum class StartTickTaken {
  AtConfiguration,  // the evaluation of the target group's configuration step
  AtOrder,          // when the handoff is ordered
};
// The item's own texts the machine shows by id.
struct HandoffTexts {
  int wrongGroup;    // not on an IS-136 group at step 0
  int badSettings;   // a stored target or slot off its list
  int notInCall;     // no established call at step 2
  int missingGroup;  // the target group is not installed
};

class HandoffMachine {
public:
  HandoffMachine(StartTickTaken rule, HandoffTexts texts) : rule_(rule), texts_(texts) {}
  bool Execute(SubModuleLink& link, ModuleHandle module, HandoffBlocks blocks) const;
  bool Evaluate(SubModuleLink& link, ModuleHandle module, HandoffBlocks blocks) const;
  bool Demo(SubModuleLink& link, HandoffBlocks blocks) const;

private:
  StartTickTaken rule_;
  HandoffTexts texts_;
};

// The report of both items. Part 0 the settings of the target as headings (`ampsSettingsId` and
// `ampsSidId` for AMPS, `dtchSettingsId` for IS-136), part 1 the verdict under the target's test name
// (`testNameIds` by target). A stored target or slot off its list shows "---".
struct HandoffReportTexts {
  int ampsSettingsId;
  int ampsSidId;
  int dtchSettingsId;
  int testNameIds[kTargets];
  int unknownTargetId;  // the test name of a target off the list
};
bool HandoffDisplayResult(SubModuleLink& link, ModuleHandle module, const HandoffReportTexts& texts,
                          const HandoffParams& p, uint8_t executed, uint8_t passed, int part);

// The configuration dialogs over the item's parameter block, bound through its field table: the main
// dialog and the AMPS and IS-136 target dialogs that its button opens for the selected target. The
// target dialogs' OK keeps their values only until the main dialog ends; Cancel there drops them.
// Returns whether the block was changed (OK).
bool ConfigureHandoff(ModuleHandle module, std::span<const Field> fields, HandoffParams& p);

// The handoff item itself over a library's blocks: the AMPS and the IS-136 handoff differ only in their keys, their
// texts and where they keep the tick the wait counts from (`blocks` reaches it; without a measurement block, only
// the parameters).
// The connector comes from the tester at every run: of the common settings only the attenuations are taken.
template <class P, class M>
class HandoffItem : public FramedItem<P, M, Takes::Attenuations> {
public:
  using BlocksOf = HandoffBlocks (*)(P& p, M* m);
  struct Texts {
    int nameId;
    int descriptionId;
    const HandoffMachine& machine;
    const HandoffReportTexts& report;
  };
  HandoffItem(std::span<const Field> paramFields, std::span<const Field> measFields, Texts texts, BlocksOf blocks)
      : FramedItem<P, M, Takes::Attenuations>(paramFields, measFields, texts.nameId, texts.descriptionId),
        texts_(texts),
        blocks_(blocks) {}

  void ConfigureTest(void* initset) override {
    ConfigureHandoff(this->ModuleHandle, this->paramFields_, *static_cast<P*>(initset));
  }

  bool ExecuteTest(void* link, void* initset) override {
    return texts_.machine.Execute(*this->Use(link), this->ModuleHandle, Blocks(initset, nullptr));
  }
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    return texts_.machine.Evaluate(*this->Use(link), this->ModuleHandle, Blocks(initset, measset));
  }
  bool DemoResult(void* link, void* initset, void* measset) override {
    return texts_.machine.Demo(*this->Use(link), Blocks(initset, measset));
  }
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    const auto& m = *static_cast<const M*>(measset);
    return HandoffDisplayResult(*this->Use(link), this->ModuleHandle, texts_.report, *static_cast<const P*>(initset),
                                m.HandoffExecuted, m.HandoffPassed, part);
  }

private:
  HandoffBlocks Blocks(void* initset, void* measset) const {
    return blocks_(*static_cast<P*>(initset), static_cast<M*>(measset));
  }

  Texts texts_;
  BlocksOf blocks_;
};

}  // namespace kav::amps
