// ReportDialogs: the report settings, autosave options, text export, P/F symbol and directory dialogs.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "kav/DialogModel.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"

namespace kav::ui {

// ---- Dialogs, controls and texts

enum ReportDialogId : int {
  IDD_REPORT_SETTINGS = 136,     // "Configure Report Settings"
  IDD_TEXT_EXPORT = 9002,        // "Configure Text Export"
  IDD_PF_INDICATOR = 9003,       // "P/F Indicator Settings"
  IDD_DIRECTORIES = 9004,        // "Directories..."
  IDD_AUTOSAVE_OPTIONS = 9017,   // "Additional Options"
};

enum ReportControlId : int {
  // Dialog 136.
  IDC_OPERATOR = 1040,
  IDC_COMMENT = 1041,
  IDC_AUTOSAVE_PATH = 1042,
  IDC_NAME_FROM_SUBSCRIBER = 1046,
  IDC_STOP_ON_FAIL = 1047,
  IDC_USER_BITMAP = 1048,        // "Userdefined Bitmap"
  IDC_NAME_FROM_SERIAL = 1049,
  IDC_AUTOSAVE = 1050,           // "Autosave File ..."
  IDC_PRINT = 1051,              // "Print the generated report ..."
  IDC_HEADER_PREVIEW = 1073,
  IDC_HEADER_PATH = 1074,        // the header picture's path, shown read-only
  IDC_BROWSE_BITMAP = 1075,      // "Browse..." (also "..." of dialog 9004)
  IDC_PICK_AUTOSAVE_FOLDER = 1076,
  IDC_OPTIONS = 1077,            // "Options..."
  IDC_FILE_FORM = 1091,          // "... as Report File", "... as Text File", "... als XML File", "... als HTML File"
  IDC_PRINT_VARIANT = 1092,      // "... completly" ... "... without annex"
  IDC_ON_THE_FLY = 1130,
  IDC_JUMP_TO_END = 1131,
  // Dialog 9017.
  IDC_FAILED_PREFIX = 1043,
  IDC_SUFFIX_TYPE = 1096,
  IDC_PASSED_PREFIX = 1222,
  IDC_SERIAL_FORMAT = 1223,
  IDC_DAILY_FOLDERS = 1260,
  // Dialog 9002.
  IDC_DELIMITER_DECIMAL = 1098,
  IDC_DELIMITER_HEX = 1099,
  IDC_DELIMITER_CHAR = 1100,
  IDC_CHARS_PER_LINE = 1101,
  IDC_MONOSPACED = 1102,         // "... using special character", "... filled with blanks ..."
  IDC_TAB = 1104,
  // Dialog 9004.
  IDC_SEQUENCE_DIR = 1119,
};

// The folder browser's title.
inline constexpr const char* kPickFolderTitle = "Pick a folder, any folder:";
// The header picture's file dialog.
inline constexpr const char* kBitmapFilter = "Bitmap Files (*.bmp)||";

class ReportSettingsDialog;

// What these dialogs need of the desktop besides the dialog host.
class ReportDialogUi {
public:
  virtual ~ReportDialogUi();
  // The system's folder browser (file-system folders only) titled `title`, opened at
  // `start`; the chosen folder's full path, or "" when cancelled. Without one: cancelled.
  virtual std::string PickFolder(const std::string& title, const std::string& start);
  // Shows the header picture's preview anew (the path changed). Nothing without a window.
  virtual void HeaderPreviewChanged();
  // Runs dialog 136 modally over its values; the default goes through the dialog host.
  virtual int RunReportDialog(ReportSettingsDialog& dialog);
};

// ---- Folders below the program directory

// A chosen folder inside the program directory (its path begins with the program
// directory and a separator, compared byte by byte) as the rest of the path after that
// prefix; any other folder as its full path.
std::string StoredFolder(const std::string& chosen, const std::string& programDir);
// The folder a stored setting names, for opening the browser there: relative settings lie
// below the program directory; empty means the program directory.
std::string FolderOfSetting(const std::string& setting, const std::string& programDir);

// ---- Report settings (dialog 136 with dialog 9017)

// The print variant's choice: 0x200 over 0x100 over 0x80; 0 the complete report.
int PrintVariantOf(int32_t reportSetting);
// The autosave form's choice: 0x10 text (1), else 0x400 XML (2), else 0x800 HTML (3), else 0.
int FileFormOf(int32_t reportSetting);

struct ReportSettingsValues {
  char operatorName[ConfigRecord::TextSize] = {};
  char comment[ConfigRecord::TextSize] = {};
  char autoSavePath[ConfigRecord::PathSize] = {};
  char headerBitmap[ConfigRecord::PathSize] = {};
  uint8_t userBitmap = 0;          // ticked exactly while headerBitmap is not empty
  uint8_t autosave = 0;            // 0x20
  uint8_t nameFromSerial = 0;      // 0x4
  uint8_t nameFromSubscriber = 0;  // 0x2
  uint8_t print = 0;               // 0x40
  uint8_t stopOnFail = 0;          // 0x8
  uint8_t jumpToEndOfTest = 0;
  uint8_t onTheFlyUpdate = 0;
  int32_t fileForm = 0;            // 0-3
  int32_t printVariant = 0;        // 0-3
  // Dialog 9017.
  char passedPrefix[ConfigRecord::PrefixSize] = {};
  char failedPrefix[ConfigRecord::PrefixSize] = {};
  int32_t serialNoFormat = 0;      // 0, 1
  int32_t suffixType = 0;          // 0, 1
  uint8_t dailySubfolders = 0;     // bit 0x80 of options
};

ReportSettingsValues LoadReportSettings(const ConfigRecord& config);
// The report setting word the values stand for, rebuilt from zero.
int32_t ReportSettingOf(const ReportSettingsValues& values);
void StoreReportSettings(const ReportSettingsValues& values, ConfigRecord& config);

struct ReportEnables {
  bool locked = false;      // path, its "...", "Browse...", "Userdefined Bitmap", the preview,
                            // "Autosave File ...", "Print ...", stop on fail, EndOfTest, on-the-fly
  bool autosaveParts = false;  // the two file-name checks and the four format radios
  bool printVariants = false;  // the four print radios
};
// Operator, comment, "Options..." and the OK and Cancel buttons are enabled in every mode.
ReportEnables ReportEnableRules(bool restricted, bool autosave, bool print);

// The header picture's file for the preview: relative paths lie below the program
// directory; "" for none (the built-in picture).
std::string HeaderPreviewFile(const std::string& headerBitmap, const std::string& programDir);

// Dialog 136 and its owned dialog 9017. `restricted`: a password is set and was not
// entered; only operator, comment and the autosave options can be changed then.
class ReportSettingsDialog {
public:
  ReportSettingsDialog(const ConfigRecord& config, bool restricted, ReportDialogUi& ui);
  ReportSettingsDialog(const ReportSettingsDialog&) = delete;
  ReportSettingsDialog& operator=(const ReportSettingsDialog&) = delete;

  const kav::dlg::DialogModel& Model() const { return model_; }
  const kav::dlg::DialogModel& OptionsModel() const { return optionsModel_; }
  bool Restricted() const { return restricted_; }
  // The preview's file for the session's current path ("" for the built-in picture).
  std::string PreviewFile(const kav::dlg::DialogSession& session) const;

  ReportSettingsValues values;  // the block the dialog edits

private:
  void PickAutosaveFolder(kav::dlg::DialogSession& session);
  void BrowseBitmap(kav::dlg::DialogSession& session);
  void UserBitmapClicked(kav::dlg::DialogSession& session);

  std::string programDir_;
  bool restricted_;
  ReportDialogUi& ui_;
  kav::dlg::DialogModel optionsModel_;
  kav::dlg::DialogModel model_;
};

// ---- Text export (dialog 9002, DatReport.INI)

inline constexpr const char* kTextExportFile = "DatReport.INI";
inline constexpr const char* kTextExportSection = "User specific export format";
inline constexpr const char* kKeyDelimiter = "Delimiter Character Hex";
inline constexpr const char* kKeyMonospaced = "Monospaced Printout Active";
inline constexpr const char* kKeyCharsPerLine = "Monospaced Printout Chars Per Line";

struct TextExportValues {
  int32_t monospaced = 0;     // 0 delimiter, 1 fixed columns
  int32_t delimiter = 9;      // 0-255
  int32_t charsPerLine = 92;  // 50-250
};

// Reads the three keys as the text exporter does (the delimiter as hexadecimal, its low
// eight bits; no hexadecimal number keeps TAB); missing keys give the defaults.
TextExportValues ReadTextExportSettings(const std::string& iniPath);
// Writes the three keys ("%02X", "%i", "%i") in one atomic write; false with `error` on failure.
bool WriteTextExportSettings(const std::string& iniPath, const TextExportValues& values, std::string* error = nullptr);
// "%02Xh" and the code as one Windows-1252 character (nothing for 0).
std::string DelimiterHexText(int32_t code);
std::string DelimiterCharText(int32_t code);
kav::dlg::DialogModel TextExportModel();

// ---- P/F symbols (dialog 9003)

// The choice of a stored symbol: 2-4 -> 1-3, anything else 0; and back: index + 1.
int SymbolIndex(int32_t symbol);
int32_t SymbolOfIndex(int index);
// The picture beside choice `index` (0-3): "PASSED1.BMP" ... "FAILED4.BMP" in the program directory.
std::string SymbolFile(const std::string& programDir, bool passed, int index);

// ---- Directories (dialog 9004)

struct DirectoriesValues {
  char sequenceDir[ConfigRecord::PathSize] = {};
};
kav::dlg::DialogModel DirectoriesModel(const std::string& programDir, ReportDialogUi& ui);

// ---- The configuration commands (write-back on OK only)
//
// Each returns true when the dialog ended with OK and its values were stored. The
// main window's follow-ups stay with the caller: UM_FILL_SEQUENCE_LIST after the
// directories, reset and repaint after the P/F symbols.

// Command 32779 "&Measurement Report": no password; restricted while a password is set and not entered.
bool ReportSettingsCommand(CKavroApp& app, ReportDialogUi& ui);
// Command 32823 "Configure File Export ...": password; DatReport.INI in the program directory.
bool TextExportCommand(CKavroApp& app, ReportDialogUi& ui);
// Command 32829 "Directories....": password; sequenceDir.
bool DirectoriesCommand(CKavroApp& app, ReportDialogUi& ui);

}  // namespace kav::ui
