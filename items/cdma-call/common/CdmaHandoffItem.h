// What the cdma2000, IS-95 and 1xEV-DO handoff items do alike outside their steps: the name, the description the sequence editor shows, and the attenuations taken from the common settings.
#pragma once
#include <span>

#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"

namespace kav::cdma {

// P holds "Description", "Attenuation In" and "Attenuation Out"; `nameId` and `descriptionId` are strings of the
// library (its name, and the placeholder description that shows as none).
template <class P, class M>
class HandoffItem : public TableItem<P, M> {
public:
  HandoffItem(std::span<const Field> paramFields, std::span<const Field> measFields, int nameId, int descriptionId)
      : TableItem<P, M>(paramFields, measFields), nameId_(nameId), descriptionId_(descriptionId) {}

  void GetName(char* buffer, int length) override { CopyItemName(this->ModuleHandle, nameId_, buffer, length); }

  const char* GetDescription(void* initset) override {
    const auto* p = static_cast<const P*>(initset);
    return DescriptionForEditor(this->ModuleHandle, descriptionId_, p->Description, description_);
  }

  // The connector is the tester's: only the attenuations are taken over.
  void CommonSettings(void* initset, void* block) override {
    auto* p = static_cast<P*>(initset);
    TakeCommonSettings(block, p->AttenuationIn, p->AttenuationOut);
  }

private:
  int nameId_;
  int descriptionId_;
  // GetDescription's copy of a description without terminator. A plain buffer: the program
  // frees the object without running its destructor.
  char description_[sizeof(P::Description) + 1] = {};
};

}  // namespace kav::cdma
