// The frame every audio and auxiliary-instrument item stands on: its name from its string table, no common settings, and the description the sequence editor shows.
#pragma once
#include <span>

#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"

namespace kav::audioaux {

// An item named by string `NameId` of its table that shows the sequence editor no description. The item takes no
// attenuation or connector from the sequence editor or the override items.
template <class Params, class Meas, int NameId>
class AuxItem : public FramedItem<Params, Meas> {
public:
  AuxItem(std::span<const Field> paramFields, std::span<const Field> measFields)
      : FramedItem<Params, Meas>(paramFields, measFields, NameId) {}
};

// An item whose block has a Description: the sequence editor shows it unless it is the default text,
// string `DescriptionId`.
template <class Params, class Meas, int NameId, int DescriptionId>
class DescribedAuxItem : public FramedItem<Params, Meas> {
public:
  DescribedAuxItem(std::span<const Field> paramFields, std::span<const Field> measFields)
      : FramedItem<Params, Meas>(paramFields, measFields, NameId, DescriptionId) {}
};

}  // namespace kav::audioaux
