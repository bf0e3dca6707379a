// The operator's description of an item: the default text, the sequence editor's text and the report part.
#include "kav/ItemDescription.h"

#include <cstring>

#include "kav/Format.h"

namespace kav {

std::string DefaultDescription(ModuleHandle module, int id) {
  // Zeroed first, so the description is an empty string if the load writes nothing.
  char text[40] = {};
  LoadString(module, id, text, static_cast<int>(sizeof text));
  return text;
}

bool IsDefaultDescription(ModuleHandle module, int id, const char* field, size_t size) {
  return FieldText(field, size) == DefaultDescription(module, id);
}

// Gives null for a null or default field. Otherwise the result points into field itself when a
// terminator lies within size, else into scratch, which must hold size + 1 bytes: a full field of
// 40 needs 41. It stays valid only as long as that buffer.
const char* DescriptionForEditor(ModuleHandle module, int id, const char* field, size_t size, char* scratch) {
  if (field == nullptr || IsDefaultDescription(module, id, field, size)) return nullptr;
  if (strnlen(field, size) < size) return field;
  std::memcpy(scratch, field, size);
  scratch[size] = '\0';
  return scratch;
}

void ShowDescriptionPart(SubModuleLink& link, ModuleHandle module, int id, bool viewInReport, const char* field,
                         size_t size) {
  if (!viewInReport || IsDefaultDescription(module, id, field, size)) return;
  link.ShowTestSetHeader(FieldText(field, size).c_str(), true);
  link.ShowSingleLine();
}

}  // namespace kav
