// The item class the WCDMA and HSDPA call setups derive from: name, common settings, the step-0 check, the report's three parts and the run state their steps share.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "WcdmaCall.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/SilentPoll.h"

namespace kav::wcdma {

// `P` holds the attenuations, the connector and the two halves of the authentication key under the
// names both call setups give them; `nameId` is the item's name in the library's string table.
template <class P, class M>
class CallSetupItem : public kav::FramedItem<P, M, kav::Takes::AttenuationsAndConnector> {
public:
  CallSetupItem(std::span<const kav::Field> paramFields, std::span<const kav::Field> measFields, int nameId)
      : kav::FramedItem<P, M, kav::Takes::AttenuationsAndConnector>(paramFields, measFields, nameId) {}

  // The report: the cell, then the call, then the open-loop results, which end it.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    this->Use(link);
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    switch (part) {
      case 0: ShowCell(p); return false;
      case 1: ShowCall(p, m); return false;
      case 2: ShowOpenLoop(p, m); return true;
      default: return false;
    }
  }

  bool DisplayGraphic(void* link, void*, void*, int part) override {
    this->Use(link);
    return part == 0;
  }

protected:
  virtual void ShowCell(const P& p) = 0;
  virtual void ShowCall(const P& p, const M& m) = 0;
  virtual void ShowOpenLoop(const P& p, const M& m) = 0;

  // Step 0 (see CheckCallGroup): where the item goes on, it runs on the signalling group, and the
  // cell counts as running where it ran there already.
  bool CheckGroup(const P& p, const GroupCheckMessages& messages, const char* option, bool keySent) {
    bool fromOwn = false;
    silentPoll_.Reset();
    const std::string key1 = kav::FieldText(p.AuthenticationPart1), key2 = kav::FieldText(p.AuthenticationPart2);
    if (CheckCallGroup(*this->Link, this->ModuleHandle, messages, option, keySent, key1, key2, fromOwn))
      signallingActive_ = fromOwn;
    return true;
  }

  void Queue(const std::string& command) { kav::wcdma::Queue(*this->Link, command); }

  // A wait for the phone that no notice announces (the registration with signalling on before the
  // item, the attach): past the silent-wait bound the call is failed and the item ends. Returns
  // whether it ended.
  bool SilentWaitFailed(M& m) {
    if (!silentPoll_.Over(*this->Link)) return false;
    kav::RecordVerdict(*this->Link, false, m.CallTestPassed, m.CallTestExecuted);
    this->Link->ItemDone = true;
    return true;
  }

  // Run state of one execution (the steps that read them wrote them first).
  bool signallingActive_ = false;
  bool bandAlreadySet_ = false;
  uint32_t identityTick_ = 0;
  kav::SilentPoll silentPoll_;
};

}  // namespace kav::wcdma
