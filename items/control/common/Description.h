// The operator's description of an item: the default text that means "none" and what the sequence editor is shown.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"

namespace kav::control {

// String 1 of every item table that offers a description.
constexpr int IDS_DEFAULT_DESCRIPTION = 1;

// The default description as items compare it: string 1 loaded into a 40-character
// buffer, so at most 39 characters.
std::string DefaultDescription(ModuleHandle module);

// Whether the field holds the default description (then it is not shown anywhere).
bool IsDefaultDescription(ModuleHandle module, const char* field, size_t size);

// The report part of an item that only shows its description: the description as an optional
// test-set heading and a rule under it, when the item is to be seen in the report and the
// description is not the default text.
void ShowDescriptionPart(SubModuleLink& link, ModuleHandle module, bool viewInReport, const char* field, size_t size);

// GetDescription: null while the field holds the default description; otherwise the
// field itself, or, when it carries no terminator, `scratch` holding a terminated copy.
const char* DescriptionForEditor(ModuleHandle module, const char* field, size_t size, std::string& scratch);

// The same for an item object's own copy: CloseTestItem frees an item without running its
// destructor, so an item keeps no member that owns heap memory.
template <size_t N>
const char* DescriptionForEditor(ModuleHandle module, const char (&field)[N], char (&scratch)[N + 1]) {
  if (IsDefaultDescription(module, field, N)) return nullptr;
  if (strnlen(field, N) < N) return field;
  std::memcpy(scratch, field, N);
  scratch[N] = '\0';
  return scratch;
}

}  // namespace kav::control
