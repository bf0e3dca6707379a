// The main program's own texts: its string table (app/resources/strings.tsv) in the current language.
#pragma once
#include <string>

#include "kav/Module.h"

// The descriptor of the module that contains the calling code; for the program, generated
// from app/resources/strings.tsv.
kav::ModuleHandle KavThisModule();

namespace kav::app {

// Bitmap 137 of the program's module: its standard picture (the tester), on the left of Common
// Settings, the path-loss editors and their questions.
inline constexpr int kStandardPicture = 137;

// String `id` of the program's table in the current language (English when the German
// text is empty); empty when the table has no such string.
std::string AppString(int id);

// Why a file could not be written, as one sentence for the operator, from the error number
// (errno) of the write.
std::string WriteFailureReason(int err);

}  // namespace kav::app
