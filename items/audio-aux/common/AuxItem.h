// The frame every audio and auxiliary-instrument item stands on: its name from its string table, no common settings, and the description the sequence editor shows.
#pragma once
#include <cstddef>

#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"

namespace kav::audioaux {

// An item named by string `NameId` of its table that shows the sequence editor no description.
template <class Params, class Meas, int NameId>
class AuxItem : public TableItem<Params, Meas> {
public:
  using TableItem<Params, Meas>::TableItem;

  void GetName(char* buffer, int length) override { CopyItemName(this->ModuleHandle, NameId, buffer, length); }
  const char* GetDescription(void*) override { return nullptr; }
  // The item takes no attenuation or connector from the sequence editor or the override items.
  void CommonSettings(void*, void*) override {}
};

// An item whose block has a Description: the sequence editor shows it unless it is the default text,
// string `DescriptionId`.
template <class Params, class Meas, int NameId, int DescriptionId>
class DescribedAuxItem : public AuxItem<Params, Meas, NameId> {
public:
  using AuxItem<Params, Meas, NameId>::AuxItem;

  const char* GetDescription(void* initset) override {
    return DescriptionForEditor(this->ModuleHandle, DescriptionId, static_cast<const Params*>(initset)->Description,
                                description_);
  }

private:
  // A terminated copy of a field without terminator; a plain buffer, since the program frees the item
  // without running its destructor.
  char description_[sizeof(Params::Description) + 1] = {};
};

}  // namespace kav::audioaux
