// The operator's description of an item: the default text that means "none", what the sequence editor is shown, the report part.
#pragma once
#include <cstddef>
#include <string>

#include "kav/Export.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav {

// The default description as items compare it: string `id` of the item's module loaded into
// a 40-character buffer, so at most 39 characters.
KAV_API std::string DefaultDescription(ModuleHandle module, int id);

// Whether the field holds the default description (then it is shown nowhere).
KAV_API bool IsDefaultDescription(ModuleHandle module, int id, const char* field, size_t size);

// GetDescription: null while the field holds the default description; otherwise the field
// itself, or, when a field from a file carries no terminator, `scratch` (size + 1 bytes)
// holding a terminated copy. The item keeps the scratch: CloseTestItem frees an item without
// running its destructor, so an item keeps no member that owns heap memory.
KAV_API const char* DescriptionForEditor(ModuleHandle module, int id, const char* field, size_t size, char* scratch);
template <size_t N>
const char* DescriptionForEditor(ModuleHandle module, int id, const char (&field)[N], char (&scratch)[N + 1]) {
  return DescriptionForEditor(module, id, field, N, scratch);
}

// The report part of an item that only shows its description: the description as an optional
// test-set heading and a rule under it, when the item is to be seen in the report and the
// description is not the default text.
KAV_API void ShowDescriptionPart(SubModuleLink& link, ModuleHandle module, int id, bool viewInReport,
                                 const char* field, size_t size);

}  // namespace kav
