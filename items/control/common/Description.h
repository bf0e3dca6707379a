// The operator's description of an item: the default text that means "none" and what the sequence editor is shown.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include "kav/Format.h"
#include "kav/Module.h"

namespace kav::control {

// String 1 of every item table that offers a description.
constexpr int IDS_DEFAULT_DESCRIPTION = 1;

// The default description as items compare it: string 1 loaded into a 40-character
// buffer, so at most 39 characters.
std::string DefaultDescription(ModuleHandle module);

// A text field of a block (the description, a name) as a text; a field that fills its size without a
// terminator (a damaged file) is taken up to its end, never beyond.
std::string FieldText(const char* field, size_t size);

// Whether the field holds the default description (then it is not shown anywhere).
bool IsDefaultDescription(ModuleHandle module, const char* field, size_t size);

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

// Stores `text` in a text field of a block: cut to the field with its terminator, the rest zero
// (a block is a file format: no left-overs of an earlier text behind the terminator).
template <size_t N>
void SetField(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  CopyText(field, N, text.c_str());
}

}  // namespace kav::control
