// The item frame of the kit: the name, the description the sequence editor shows and what an item takes of the common settings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

namespace kav {

// What an item takes of the sequence's common settings into its block's AttenuationIn, AttenuationOut and
// Connector.
enum class Takes {
  Nothing,                   // its losses are its own (an analyzer's path loss, a search's start), or it has none
  Attenuations,              // the attenuations, never the connector (the tester names it at every run)
  AttenuationsAndConnector,  // both attenuations and the connector
};

// The description id of an item that shows the sequence editor no description.
constexpr int kNoDescription = 0;

// The bytes of a block's Description field; 0 for a block without one.
template <class P>
constexpr size_t DescriptionSize() {
  if constexpr (requires { sizeof(P::Description); }) return sizeof(P::Description);
  else return 0;
}

// The three operations every item has: its name is string `nameId` of its library; it shows the block's
// Description unless that holds the default description, string `descriptionId` (kNoDescription: it shows none);
// and of the common settings it takes what `takes` says. A family's base derives from it and adds only its own.
template <class Params, class Meas, Takes takes = Takes::Nothing>
class FramedItem : public TableItem<Params, Meas> {
public:
  FramedItem(std::span<const Field> paramFields, std::span<const Field> measFields, int nameId,
             int descriptionId = kNoDescription)
      : TableItem<Params, Meas>(paramFields, measFields), nameId_(nameId), descriptionId_(descriptionId) {}

  void GetName(char* buffer, int length) override { CopyItemName(this->ModuleHandle, nameId_, buffer, length); }
  const char* GetDescription(void* initset) override {
    if constexpr (kDescriptionSize == 0) {
      return nullptr;
    } else {
      if (initset == nullptr || descriptionId_ == kNoDescription) return nullptr;
      return DescriptionForEditor(this->ModuleHandle, descriptionId_, static_cast<const Params*>(initset)->Description,
                                  description_);
    }
  }
  void CommonSettings(void* initset, void* block) override {
    if constexpr (takes != Takes::Nothing) {
      if (initset == nullptr) return;
      auto* p = static_cast<Params*>(initset);
      if constexpr (takes == Takes::Attenuations) TakeCommonSettings(block, p->AttenuationIn, p->AttenuationOut);
      else TakeCommonSettings(block, p->AttenuationIn, p->AttenuationOut, &p->Connector);
    }
  }

private:
  static constexpr size_t kDescriptionSize = DescriptionSize<Params>();
  int nameId_;
  int descriptionId_;
  // GetDescription's terminated copy of a description without terminator. A plain buffer: the program frees the
  // item without running its destructor.
  char description_[kDescriptionSize + 1] = {};
};

}  // namespace kav
