// The operator's description of an item: the default text that means "none" and what the sequence editor is shown.
#include "Description.h"

#include <cstring>

namespace kav::control {

std::string DefaultDescription(ModuleHandle module) {
  char text[40] = {};
  LoadString(module, IDS_DEFAULT_DESCRIPTION, text, static_cast<int>(sizeof text));
  return text;
}

bool IsDefaultDescription(ModuleHandle module, const char* field, size_t size) {
  return FieldText(field, size) == DefaultDescription(module);
}

const char* DescriptionForEditor(ModuleHandle module, const char* field, size_t size, std::string& scratch) {
  if (field == nullptr || IsDefaultDescription(module, field, size)) return nullptr;
  if (strnlen(field, size) < size) return field;
  scratch = FieldText(field, size);
  return scratch.c_str();
}

void ShowDescriptionPart(SubModuleLink& link, ModuleHandle module, bool viewInReport, const char* field, size_t size) {
  if (!viewInReport || IsDefaultDescription(module, field, size)) return;
  link.ShowTestSetHeader(FieldText(field, size).c_str(), true);
  link.ShowSingleLine();
}

}  // namespace kav::control
