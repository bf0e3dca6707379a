// The logic of the path-loss editors: the default tables, the three phone databases, the save questions and the copy from the TAC database.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kav/PathLossRecords.h"
#include "kav/attenuation/BandPages.h"
#include "kav/attenuation/PathLossFiles.h"
#include "kav/attenuation/PhoneLookup.h"

struct ConfigRecord;

namespace kav::attenuation {

// Controls the editors share (also the object names of their widgets).
namespace editordlg {
enum : int {
  IDD_ENTER_TAC = 9009,
  IDD_DEFAULT_GSM_WCDMA = 9011,
  IDD_MULTIPLE_TAC = 9014,
  IDD_CHANGE_VALUES = 9015,
  IDD_ENTER_C2K = 9019,
  IDD_DEFAULT_C2K = 9020,
  IDD_ENTER_GSM_WCDMA = 9021,
  IDD_SELECT_TAC_PHONE = 9022,

  IDC_UPDATE = 1127,
  IDC_DELETE = 1128,
  IDC_COUNTER = 1129,
  IDC_NEXT = 1130,
  IDC_PREVIOUS = 1131,
  IDC_WARNING_TEXT = 1133,
  IDC_WARNING_ICON = 1134,
  IDC_OK = 1191,
  IDC_TAC_LABEL = 1194,
  IDC_TAC = 1196,
  IDC_CURRENT_SHORTCUT = 1201,
  IDC_DEFINED_SHORTCUTS = 1237,
  IDC_IMPORT = 1238,
  IDC_BROWSE_PICTURE = 1244,
  IDC_PICTURE_FOLDER_BUTTON = 1252,
  IDC_PHONE_PICTURE = 1073,
  IDC_POSITION_PICTURE = 1074,
  IDC_DATABASE_DIR = 7008,
  IDC_BITMAP_DIR = 7009,
  IDC_SECTION = 7017,
  IDC_PHONE_TYPES = 9012,
  IDC_UNDEFINED_SHORTCUTS = 9013,
  IDC_NEW_TYPE = 9014,
  IDC_HANDLING = 9015,
  IDC_PICTURE_FILE = 9016,
  IDC_POSITION = 9017,
  IDC_DATABASE_FOLDER_BUTTON = 9018,
  IDC_STANDARD_PICTURE = 9002,  // the program's standard picture, at the top left
  // 9014 "Multiple TAC"
  IDC_SAVE_THIS_TAC = 1208,
  IDC_SAVE_ALL_TACS = 1209,
};
// The 24 value fields of the cdma2000 dialogs: Loss index i (input at even, output at odd
// indexes, Low, Mid, High of NMT450, CELLULAR, PCS, IMT2000).
int C2kFieldId(int lossIndex);
}  // namespace editordlg

// How typed texts are held while the operator types (the stored entry keeps less, see the records).
inline constexpr size_t kTypedNameChars = 39;
inline constexpr size_t kTypedPictureChars = 255;
inline constexpr size_t kTypedPositionChars = 20;
inline constexpr size_t kTypedDirectoryChars = 256;

// How an editor's action ends: the dialog stays open, or closes with OK or Cancel.
enum class EditorEnd { Stay, Ok, Cancel };

// The two save questions ("Multiple TAC" 9014, "Change Values" 9015) through the dialog host.
enum class MultipleTacAnswer { AllTacs, ThisTac, Cancel };
MultipleTacAnswer AskMultipleTac();
bool AskChangeValues();

// The fields of an entry besides its key and losses, as the form holds them.
struct PlacementFields {
  std::string picture;   // "Filename for Picture"
  std::string position;  // "Reference Position"
  bool handling = false; // "Special handling required"
};

// The phone picture and the placement picture ("Pos_" before the name) of a picture file in
// the picture folder; empty paths are hidden pictures.
struct PicturePaths {
  std::string phone;
  std::string position;
};
PicturePaths LoadPictures(const std::string& pictureFolder, const std::string& pictureFile);

// Number fields whose text is no number: they keep their last value, and the next action that
// reads the form tells the operator with the class library's request.
class FieldErrors {
public:
  void Set(int id, bool invalid, bool integer = false);
  bool Has(int id) const { return invalid_.count(id) != 0; }
  // Shows the request for the first field that holds no number; false when there was one.
  bool Report() const;

private:
  std::map<int, bool> invalid_;  // id -> the field takes whole numbers
};

// The directory settings every editor writes while the operator types ("TAC Dependent
// Attentuation Database Directory" and "... Bitmap Directory"), each cut to 259 characters.
void StoreDirectorySettings(ConfigRecord& config, const std::string& databaseDir, const std::optional<std::string>& bitmapDir);

// =============================================================================================
// Default tables (DEFAULT.TXT on the band pages, C2KDEFAULT.TXT on 24 fields)

class DefaultTacEditor {
public:
  DefaultTacEditor(ConfigRecord& config, std::string directory);
  void Open();

  const std::string& Directory() const { return directory_; }
  bool Warning() const { return warning_; }
  BandPages& Pages() { return pages_; }
  const BandPages& Pages() const { return pages_; }
  FieldErrors& Errors() { return errors_; }
  const FieldErrors& Errors() const { return errors_; }

  // Every change of the path field: the setting takes it, the table is read again, and the
  // values are those of the last table read.
  void SetDirectory(const std::string& text);
  // The folder button: the field takes the chosen folder (none: cancelled), then as a change.
  void FolderChosen(const std::optional<std::string>& chosen);
  // Writes the table from the values and closes (also when the write failed: it said so).
  EditorEnd Ok();

private:
  void Read();
  ConfigRecord& config_;
  std::string programDir_;
  std::string directory_;
  TacAttenuationEntry working_{};
  BandPages pages_;
  FieldErrors errors_;
  bool warning_ = false;
};

class DefaultC2kEditor {
public:
  DefaultC2kEditor(ConfigRecord& config, std::string directory);
  void Open();

  const std::string& Directory() const { return directory_; }
  bool Warning() const { return warning_; }
  // The text a field shows; its value is read only when OK is pressed or the directory changes.
  std::string ValueText(int index) const { return texts_[index]; }
  void SetValueText(int index, const std::string& text);
  bool FieldInvalid(int index) const;

  void SetDirectory(const std::string& text);
  void FolderChosen(const std::optional<std::string>& chosen);
  EditorEnd Ok();

private:
  void Read();
  void ShowEntry();
  void TakeFields();
  ConfigRecord& config_;
  std::string programDir_;
  std::string directory_;
  C2kAttenuationEntry working_{};
  std::string texts_[kC2kLosses];
  bool warning_ = false;
};

// =============================================================================================
// What the three database editors share: the directory fields (stored into the settings as the
// operator types them), the placement fields with their pictures, the number errors and the
// control states of their two or three forms.

class DatabaseEditorBase {
public:
  virtual ~DatabaseEditorBase() = default;

  // ---- What the form shows
  std::string Counter() const;
  bool Warning() const { return warning_; }
  const std::string& DatabaseDir() const { return databaseDir_; }
  const std::string& BitmapDir() const { return bitmapDir_; }
  const PlacementFields& Fields() const { return fields_; }
  FieldErrors& Errors() { return errors_; }
  const FieldErrors& Errors() const { return errors_; }
  const PicturePaths& Pictures() const { return pictures_; }
  // The picture directory setting resolved, as each display uses it.
  std::string PictureFolder() const;
  // Control states: the plain form (from the menu) has the directories, the folder and arrow
  // buttons, "Update" and "Delete Entry"; the new-phone form has "OK".
  bool PlainForm() const { return plain_; }
  bool DirectoriesEnabled() const { return plain_; }
  bool NavigationShown() const { return plain_; }
  virtual bool UpdateShown() const { return plain_; }
  bool DeleteShown() const { return plain_; }
  virtual bool OkShown() const { return !plain_; }

  // ---- The operator's input
  void SetPicture(const std::string& text);
  void SetPosition(const std::string& text);
  void SetHandling(bool on);
  void SetDatabaseDir(const std::string& text);
  void SetBitmapDir(const std::string& text);
  // A folder button: the field takes the chosen folder (none: cancelled), then both
  // directories are stored and the database read again.
  void FolderChosen(bool databaseField, const std::optional<std::string>& chosen);
  // "...": a phone picture of the picture folder (dialog 167, the position pictures left out).
  void BrowsePicture();

protected:
  DatabaseEditorBase(ConfigRecord& config, const std::string& tablePath, const std::string& databaseDir,
                     const std::string& bitmapDir, bool plain);
  // The database read again after a directory changed, with the first entry shown.
  virtual void ReloadAfterDirectories() = 0;
  // The selected entry's position from 1 (0: none) and the number of entries, for the counter.
  virtual int CounterSelection() const = 0;
  virtual size_t CounterCount() const = 0;
  void ShowPictures() { pictures_ = LoadPictures(PictureFolder(), fields_.picture); }
  TableLocation Where() const { return TableLocation{programDir_, databaseDir_, programDir_}; }

  ConfigRecord& config_;
  std::string programDir_;
  std::string databaseDir_;
  std::string bitmapDir_;
  bool plain_;
  PlacementFields fields_;
  FieldErrors errors_;
  PicturePaths pictures_;
  bool warning_ = false;

private:
  void ApplyDirectories();
};

// =============================================================================================
// The phone database by TAC (PATHLOSS.TXT): plain form from the menu, new-phone form for a
// phone missing during a run, given-entry form for UM_EDIT_TAC_ENTRY.

class TacDatabaseEditor : public DatabaseEditorBase {
public:
  enum class Form { Plain, NewPhone, GivenEntry };

  // `given`: the entry of the given-entry form; a TAC of 0 is no TAC.
  TacDatabaseEditor(ConfigRecord& config, const TacEditorRequest& request, const TacAttenuationEntry* given = nullptr);
  void Open();

  Form GetForm() const;
  // ---- What the form shows
  const std::vector<std::string>& TypeItems() const { return typeItems_; }
  int TypeSelection() const { return typeSelection_; }
  const std::string& NewType() const { return newType_; }
  int32_t Tac() const { return tacField_; }
  std::string TacLabel() const;
  BandPages& Pages() { return pages_; }
  const BandPages& Pages() const { return pages_; }
  // Control states besides those of every database editor.
  bool TypeListEnabled() const { return newType_.empty(); }
  bool TacEnabled() const { return PlainForm(); }
  bool UpdateShown() const override { return GetForm() != Form::NewPhone; }
  bool OkShown() const override { return GetForm() == Form::NewPhone; }
  // The phone stored by OK in the new-phone form.
  const TacAttenuationEntry& ResultEntry() const { return resultEntry_; }
  // The entries as read last, sorted by phone type and TAC.
  const TacAttenuationList& AllEntries() const { return allEntries_; }

  // ---- The operator's input
  void SelectType(int index);
  void SetNewType(const std::string& text);
  void SetTacText(const std::string& text);

  // ---- Buttons. Update closes the given-entry form with OK; OK (new-phone form) closes with
  // OK after it stored the phone, or as cancelled without a phone type.
  EditorEnd Update();
  EditorEnd Ok();
  void DeleteEntry();
  // The first entry of the following phone type, the last entry of the preceding one.
  void Next();
  void Previous();

private:
  void ReloadAfterDirectories() override;
  int CounterSelection() const override { return typeSelection_; }
  size_t CounterCount() const override { return typeItems_.size(); }
  void ReloadDatabase();
  void ShowSelectedEntry();
  TacAttenuationEntry EntryOfItem(int item) const;
  TacAttenuationEntry BuildEntry(int32_t tac) const;
  void SelectItemOfTac(int32_t tac);

  int32_t givenTac_ = 0;
  bool tacGiven_ = false;
  TacAttenuationEntry givenEntry_{};
  bool entryGiven_ = false;

  std::string newType_;
  int32_t tacField_ = 0;
  BandPages pages_;
  int typeSelection_ = -1;
  TacAttenuationList allEntries_;
  TacAttenuationList phoneTypes_;
  std::vector<std::string> typeItems_;
  TacAttenuationEntry resultEntry_{};
};

// =============================================================================================
// The phone databases by shortcut: GSMWCDMAPATHLOSS.TXT (band pages) and C2KPATHLOSS.TXT
// (24 fields), with the shortcuts of Shortcut.ini that the database does not hold yet.

// The 24 values of the cdma2000 editor.
class C2kValues {
public:
  C2kValues() { Clear(); }
  void Clear();
  double Loss(int index) const { return loss_[index]; }
  void SetLoss(int index, double value) { loss_[index] = value; }

private:
  double loss_[kC2kLosses];
};

struct GsmWcdmaShortcutKind;
struct C2kShortcutKind;

template <typename Kind>
class ShortcutDatabaseEditor : public DatabaseEditorBase {
public:
  using Entry = typename Kind::Entry;
  using List = typename Kind::List;
  using Values = typename Kind::Values;

  // `newPhone`: the new-phone form for request.shortcut (an empty shortcut too); otherwise
  // the plain form, and request.shortcut is not used.
  ShortcutDatabaseEditor(ConfigRecord& config, const ShortcutEditorRequest& request, bool newPhone);
  void Open();

  bool NewPhoneForm() const { return !PlainForm(); }
  // ---- What the form shows
  const std::vector<std::string>& DefinedItems() const { return definedItems_; }
  const std::vector<std::string>& UndefinedItems() const { return undefinedItems_; }
  int DefinedSelection() const { return definedSelection_; }
  int UndefinedSelection() const { return undefinedSelection_; }
  const std::string& CurrentShortcut() const { return currentShortcut_; }
  int32_t Section() const { return section_; }
  Values& GetValues() { return values_; }
  const Values& GetValues() const { return values_; }
  // Control states besides those of every database editor.
  bool ListsEnabled() const { return PlainForm(); }  // both lists and the section field
  bool ImportEnabled() const;
  const Entry& ResultEntry() const { return resultEntry_; }
  const List& Entries() const { return entries_; }

  // ---- The operator's input
  void SelectDefined(int index);
  void SelectUndefined(int index);
  void SetSectionText(const std::string& text);

  // ---- Buttons
  void Next();
  void Previous();
  EditorEnd Update();
  void DeleteEntry();
  EditorEnd Ok();
  // "Import values..." (GSM/WCDMA only): the values of a phone type of the TAC database,
  // chosen with `chooseTacPhone` (dialog 9022; unset: nothing to choose from).
  void ImportValues();
  std::function<bool(const std::string& programDir, const std::string& databaseDir, TacAttenuationEntry& chosen)>
      chooseTacPhone;
  // The confirm key: OK in the plain form (the menu then keeps the section), Cancel in the
  // new-phone form, which reports OK only through its OK button.
  EditorEnd ConfirmKey() const { return PlainForm() ? EditorEnd::Ok : EditorEnd::Cancel; }

private:
  void ReloadAfterDirectories() override;
  int CounterSelection() const override { return definedSelection_; }
  size_t CounterCount() const override { return definedItems_.size(); }
  void RefreshLists();
  void LoadSelectedEntry();
  Entry BuildEntry(const std::string& shortcut) const;

  std::string shortcutIniPath_;
  std::string givenShortcut_;
  int32_t section_ = 0;
  std::string currentShortcut_;
  Values values_;
  int definedSelection_ = -1;
  int undefinedSelection_ = -1;
  List entries_;
  std::vector<std::string> definedItems_;
  std::vector<std::string> undefinedItems_;
  Entry resultEntry_{};
};

struct GsmWcdmaShortcutKind {
  using Entry = ShortcutAttenuationEntry;
  using List = ShortcutAttenuationList;
  using Values = BandPages;
};
struct C2kShortcutKind {
  using Entry = C2kAttenuationEntry;
  using List = C2kAttenuationList;
  using Values = C2kValues;
};
using GsmWcdmaShortcutEditor = ShortcutDatabaseEditor<GsmWcdmaShortcutKind>;
using C2kShortcutEditor = ShortcutDatabaseEditor<C2kShortcutKind>;
extern template class ShortcutDatabaseEditor<GsmWcdmaShortcutKind>;
extern template class ShortcutDatabaseEditor<C2kShortcutKind>;

// =============================================================================================
// "Import Values from TAC Dependent Mode" (9022): a phone type of the TAC database, with its picture.

class TacPhoneChoice {
public:
  TacPhoneChoice(std::string programDir, std::string databaseDir);
  // Reads the database: one item per phone type (first entry in file order), the first selected.
  void Open();
  const std::vector<std::string>& Items() const { return items_; }
  // The picture of the phone type at `index` (empty: hidden). Pictures are looked for in the
  // folder of the database directory setting, where the TAC editor keeps them by default.
  std::string PicturePath(int index) const;
  // The entry of the phone type at `index`; false for no selection.
  bool Choose(int index, TacAttenuationEntry& chosen) const;

private:
  std::string programDir_;
  std::string databaseDir_;
  TacAttenuationList phoneTypes_;
  std::vector<std::string> items_;
};

// =============================================================================================
// The selection at Start (ShortCutInputDialog 9025): the toolbar list's entries with the
// picture of the selected phone.

class ShortcutChoice {
public:
  // `dropdownMode` 1: the entries are phone shortcuts (otherwise file names, shown with the
  // built-in picture).
  ShortcutChoice(std::string programDir, std::string databaseDir, const std::vector<std::string>& entries, int selected,
                 int dropdownMode);
  void Open();
  // The entries as the sorted list shows them, and the preselected line (-1: none).
  const std::vector<std::string>& Lines() const { return lines_; }
  int Preselected() const { return preselected_; }
  enum class PictureKind { Hidden, BuiltIn, File };
  PictureKind Picture(int line, std::string& path) const;
  // The text OK returns: the selected line, empty without one.
  std::string Result(int line) const;

private:
  std::string programDir_;
  std::string databaseDir_;
  std::vector<std::string> lines_;
  int preselected_ = -1;
  int dropdownMode_ = 0;
  C2kAttenuationList c2k_;
  ShortcutAttenuationList gsmWcdma_;
};

}  // namespace kav::attenuation
