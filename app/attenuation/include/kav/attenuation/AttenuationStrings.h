// The texts of the path-loss dialogs, English and German under one id each.
#pragma once
#include <string>

#include "kav/Module.h"

namespace kav::attenuation {

enum AttenuationStringId : int {
  // Texts of the editors' string table.
  IDS_TAC_OTHER_PHONE = 61452,   // "The TAC is already defined for another phone name ('%s')!"
  IDS_ENTRY_COUNTER = 61453,     // "Entry %i/%i"
  IDS_GSM900_CHANNELS = 61454,
  IDS_GSM1800_CHANNELS = 61455,
  IDS_GSM1900_CHANNELS = 61456,
  IDS_GSM400_CHANNELS = 61457,
  IDS_GSM850_CHANNELS = 61458,
  IDS_WCDMA1_CHANNELS = 61459,   // ... 61464 WCDMA band VI
  IDS_WCDMA6_CHANNELS = 61464,
  IDS_INPUT_DB = 61465,
  IDS_OUTPUT_DB = 61466,
  IDS_TAC_LABEL = 61467,         // "TAC:"
  IDS_FOUND_TAC = 61468,         // "Found TAC:"
  IDS_DEFINE_PHONE_TYPE = 61471,
  IDS_WCDMA7_CHANNELS = 61472,   // ... 61474 WCDMA band IX
  // Captions, labels and buttons of the dialogs.
  IDS_ENTER_PATHLOSS = 30570,
  IDS_INVALID_PATHNAME,
  IDS_DATABASE_PATH,
  IDS_PICTURE_PATH,
  IDS_EXISTING_TYPES,
  IDS_NEW_TYPE,
  IDS_PICTURE_FILE,
  IDS_REFERENCE_POSITION,
  IDS_SPECIAL_HANDLING,
  IDS_UPDATE,
  IDS_DELETE_ENTRY,
  IDS_QUIT,
  IDS_IMPORT_VALUES,
  IDS_DEFINED_SHORTCUTS,
  IDS_UNDEFINED_SHORTCUTS,
  IDS_SECTION,
  IDS_CURRENT_SHORTCUT,
  IDS_PLACE_MOBILE,
  IDS_MULTIPLE_TAC,
  IDS_MORE_THAN_ONE_TAC,
  IDS_SAVE_FOR_ALL_TACS,
  IDS_SAVE_FOR_THIS_TAC,
  IDS_CHANGE_VALUES,
  IDS_SAVE_CHANGES,
  IDS_IMPORT_CAPTION,
  IDS_CANCEL,
  IDS_BAND_CLASS_5,
  IDS_BAND_CLASS_CELLULAR,
  IDS_BAND_CLASS_PCS,
  IDS_BAND_CLASS_6,
  IDS_C2K_INPUT_DB,
  IDS_C2K_OUTPUT_DB,
  IDS_SHORTCUT_SELECTION,
};

// The table as a module, for dialog models and kav::LoadString.
kav::ModuleHandle AttenuationModule();
// Text `id` in the current language; empty for an unknown id.
std::string AttString(int id);

}  // namespace kav::attenuation
