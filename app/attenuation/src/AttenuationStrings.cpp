// The texts of the path-loss dialogs (Windows-1252), sorted by id as the string lookup needs them.
#include "kav/attenuation/AttenuationStrings.h"

#include "kav/app/AppStrings.h"

namespace kav::attenuation {

namespace {

// The three columns of a row are the id, the English text and the German text. Seven WCDMA headers
// (61459 to 61463, 61473 and 61474) carry a bare number instead of a named id; the band table in
// BandPages.cpp names them by the same numbers, so both places have to change together. An octal
// escape such as \374 is one Windows-1252 byte whatever the encoding of the source, and it ends
// after three digits, so a following letter is not swallowed. The placeholders %s and %i are found
// by plain text search, so a translation must keep them spelled exactly so.
const kav::StringEntry kStrings[] = {
    {IDS_ENTER_PATHLOSS, "Enter Pathlossvalues", "Eingabe der Pfadverluste"},
    {IDS_INVALID_PATHNAME, "Invalid Pathname !", "Ung\374ltige Pfadangabe !"},
    {IDS_DATABASE_PATH, "Path of Mobile Database:", "Pfad Mobiltelefon Datenbank:"},
    {IDS_PICTURE_PATH, "Path of Mobile Pictures:", "Pfad Mobiltelefon Bilder:"},
    {IDS_EXISTING_TYPES, "Existing Phone Types:", "Vorhandene Telefontypen:"},
    {IDS_NEW_TYPE, "New Phone Type:", "Neuer Telefontyp:"},
    {IDS_PICTURE_FILE, "Filename for Picture", "Dateiname f\374r Bild"},
    {IDS_REFERENCE_POSITION, "Reference Position", "Referenzposition"},
    {IDS_SPECIAL_HANDLING, "Special handling required", "Spezielle Handhabung erforderlich"},
    {IDS_UPDATE, "Update", "Aktualisieren"},
    {IDS_DELETE_ENTRY, "Delete Entry", "Eintrag l\366schen"},
    {IDS_QUIT, "Quit", "Beenden"},
    {IDS_IMPORT_VALUES, "Import values...", "Werte importieren..."},
    {IDS_DEFINED_SHORTCUTS, "Defined Shortcuts", "Definierte Shortcuts"},
    {IDS_UNDEFINED_SHORTCUTS, "Undefined Shortcuts", "Undefinierte Shortcuts"},
    {IDS_SECTION, "Section (PHONELISTx]:", "Sektion (PHONELISTx]:"},
    {IDS_CURRENT_SHORTCUT, "Current Shortcut", "Aktueller Shortcut"},
    {IDS_PLACE_MOBILE, "Please place the mobile like shown !", "Bitte das Handy wie gezeigt einlegen !"},
    {IDS_MULTIPLE_TAC, "Multiple TAC", "Mehrfache TAC"},
    {IDS_MORE_THAN_ONE_TAC, "The database keeps more than one TAC for this mobile type",
     "Die Datenbank enth\344lt mehr als eine TAC f\374r diesen Mobiltelefontyp"},
    {IDS_SAVE_FOR_ALL_TACS, "Save changes for all TACs", "\304nderungen f\374r alle TACs speichern"},
    {IDS_SAVE_FOR_THIS_TAC, "Save changes only for this TAC", "\304nderungen nur f\374r diese TAC speichern"},
    {IDS_CHANGE_VALUES, "Change Values", "Werte \344ndern"},
    {IDS_SAVE_CHANGES, "Save changes", "\304nderungen speichern"},
    {IDS_IMPORT_CAPTION, "Import Values from TAC Dependent Mode", "Werte aus dem TAC Dependent Mode kopieren"},
    {IDS_CANCEL, "Cancel", "Abbruch"},
    {IDS_BAND_CLASS_5, "BandClass 5", "Band Klasse 5"},
    {IDS_BAND_CLASS_CELLULAR, "BandClass 0 / 2 / 3 / 7 / 9 / 10", "Band Klasse 0 / 2 / 3 / 7 / 9 / 10"},
    {IDS_BAND_CLASS_PCS, "Band Class 1 / 4 / 8", "Band Klasse 1 / 4 / 8"},
    {IDS_BAND_CLASS_6, "Band Class 6", "Band Klasse 6"},
    {IDS_C2K_INPUT_DB, "Input (dB)", "Eing. (dB)"},
    {IDS_C2K_OUTPUT_DB, "Output (dB)", "Ausg.(dB)"},
    {IDS_SHORTCUT_SELECTION, "Shortcut Selection", "Shortcut Auswahl"},
    {IDS_TAC_OTHER_PHONE, "The TAC is already defined for another phone name ('%s')!",
     "TAC is identisch zu einem bereits vorhandenem Telefon ('%s')!"},
    {IDS_ENTRY_COUNTER, "Entry %i/%i", "Eintrag %i/%i"},
    {IDS_GSM900_CHANNELS, "GSM 900 Channels", "GSM 900 Kan\344le"},
    {IDS_GSM1800_CHANNELS, "GSM 1800 Channels", "GSM 1800 Kan\344le"},
    {IDS_GSM1900_CHANNELS, "GSM 1900 Channels", "GSM 1900 Kan\344le"},
    {IDS_GSM400_CHANNELS, "GSM 400 Channels", "GSM 400 Kan\344le"},
    {IDS_GSM850_CHANNELS, "GSM 850 Channels", "GSM 850 Kan\344le"},
    {61459, "WCDMA Band I Channels", "WCDMA Band I Kan\344le"},
    {61460, "WCDMA Band II Channels", "WCDMA Band II Kan\344le"},
    {61461, "WCDMA Band III Channels", "WCDMA Band III Kan\344le"},
    {61462, "WCDMA Band IV Channels", "WCDMA Band IV Kan\344le"},
    {61463, "WCDMA Band V Channels", "WCDMA Band V Kan\344le"},
    {IDS_WCDMA6_CHANNELS, "WCDMA Band VI Channels", "WCDMA Band VI Kan\344le"},
    {IDS_INPUT_DB, "Input (dB)", "Eingang (dB)"},
    {IDS_OUTPUT_DB, "Output (dB)", "Ausgang (dB)"},
    {IDS_TAC_LABEL, "TAC:", "TAC:"},
    {IDS_FOUND_TAC, "Found TAC:", "Gefundene TAC:"},
    {IDS_DEFINE_PHONE_TYPE, "Please define a phone type first!", "Bitte zuerst den Telefontyp eingeben!"},
    {IDS_WCDMA7_CHANNELS, "WCDMA Band VII Channels", "WCDMA Band VII Kan\344le"},
    {61473, "WCDMA Band VIII Channels", "WCDMA Band VIII Kan\344le"},
    {61474, "WCDMA Band IX Channels", "WCDMA Band IX Kan\344le"},
};

}  // namespace

// The descriptor is built at the first call and not at program start, so KavThisModule() is not
// asked while static objects of other source files may still be waiting for their construction.
// The language makes this first construction safe against calls from several threads. The number
// of strings comes from the size of kStrings, so a new row needs no second change here.
kav::ModuleHandle AttenuationModule() {
  // The dialogs' pictures are the program's own (its standard picture).
  static const kav::ModuleDescriptor table = {"Kavro",
                                              {1, 0, 0, 0},
                                              kStrings,
                                              sizeof kStrings / sizeof kStrings[0],
                                              KavThisModule()->bitmaps,
                                              KavThisModule()->bitmapCount,
                                              0};
  // The handle points to a static object: it is the same at each call, stays valid while the
  // program runs, and callers must not free it. The picture table and its count were taken over at
  // the first call and are not read from the program's module again.
  return &table;
}

// For code that needs the text itself, for example to fill a placeholder or show a message. The
// dialog models get the module handle and the bare id instead.
std::string AttString(int id) { return kav::LoadString(AttenuationModule(), id); }

}  // namespace kav::attenuation
