// The item class the WCDMA measurement items derive from: their name and description from the string table, the attenuations as common settings.
#pragma once
#include <span>

#include "WcdmaMeasDialog.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

namespace kav::wmeas {

// The parameter block keeps the attenuations and the description; `nameId` and `descriptionId` are
// the item's name and its default description in the library's string table.
template <class P, class M>
class MeasItem : public kav::TableItem<P, M> {
public:
  MeasItem(std::span<const kav::Field> paramFields, std::span<const kav::Field> measFields, int nameId,
           int descriptionId)
      : kav::TableItem<P, M>(paramFields, measFields), nameId_(nameId), descriptionId_(descriptionId) {}

  void GetName(char* buffer, int length) override { kav::CopyItemName(this->ModuleHandle, nameId_, buffer, length); }
  const char* GetDescription(void* initset) override {
    const auto* p = static_cast<const P*>(initset);
    return kav::DescriptionForEditor(this->ModuleHandle, descriptionId_, p->Description, description_);
  }
  void CommonSettings(void* initset, void* block) override {
    auto* p = static_cast<P*>(initset);
    kav::TakeCommonSettings(block, p->AttenuationIn, p->AttenuationOut);
  }

protected:
  // The band, channel and downlink levels under the keys every item of the family stores them.
  CellBindings Cell() const {
    auto bind = [this](const char* key) { return this->Bind(key); };
    return {bind("Operating Band Index"), bind("Downlink Channel"),      bind("AICH Level"),
            bind("DPDCH Level"),          bind("Primary CCPCH Level"),   bind("CPICH Level"),
            bind("Primary SCH Level"),    bind("PICH Level"),            bind("Secondary CCPCH Level"),
            bind("Secondary SCH Level")};
  }

private:
  int nameId_;
  int descriptionId_;
  char description_[sizeof(P::Description) + 1] = {};
};

}  // namespace kav::wmeas
