// The fields an item's configuration dialogs bind, as a walk through every dialog it opens finds them, and the
// parameters with every check box of those dialogs ticked.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "kav/DialogModel.h"
#include "kav/TestItems.h"

namespace kav::test {

struct DialogFields {
  // The number fields: where they lie in the parameter block, and their types.
  std::map<long, dlg::FieldType> numbers;
  // The check boxes: their fields with the bits they set (0 for a box that stores 1).
  std::map<long, std::pair<dlg::FieldType, uint32_t>> checks;
  // The radio groups and lists: their fields with the codes they store.
  std::map<long, std::pair<dlg::FieldType, std::set<int32_t>>> choices;
};

// The fields of every dialog the item's configuration opens (and the dialogs their buttons open) from `params`.
DialogFields FieldsOfTheDialogs(TestItems* item, const std::vector<uint8_t>& params);

// `params` with every check box of the dialogs ticked: every test and mode they offer on.
std::vector<uint8_t> EveryBoxTicked(const DialogFields& fields, const std::vector<uint8_t>& params);

}  // namespace kav::test
