// The report settings dialogs: loading and storing the settings, enabling, the declarative models and DatReport.INI.
#include "kav/ui/ReportDialogs.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "kav/Bitmap.h"
#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Ini.h"
#include "kav/Numbers.h"
#include "kav/app/AppStrings.h"
#include "kav/ui/ReportLayout.h"

namespace kav::ui {

using kav::dlg::Choice;
using kav::dlg::DialogModel;
using kav::dlg::DialogSession;
using kav::dlg::FieldType;

namespace {

// Texts of these dialogs in the program's string table.
enum : int {
  // The numbers are keys that AppString looks up, so they must agree with the string table. They
  // are written out because they have gaps and are not all in order: 31941 is followed by 31943
  // and then 31942.
  IDS_CAPTION_REPORT = 31900,
  IDS_OPERATOR = 31901,
  IDS_COMMENT = 31902,
  IDS_AUTOSAVE_PATH = 31903,
  IDS_USER_BITMAP = 31904,
  IDS_BROWSE = 31905,
  IDS_AUTOSAVE = 31906,
  IDS_NAME_FROM_SERIAL = 31907,
  IDS_NAME_FROM_SUBSCRIBER = 31908,
  IDS_AS_REPORT = 31909,
  IDS_AS_TEXT = 31910,
  IDS_AS_XML = 31911,
  IDS_AS_HTML = 31912,
  IDS_OPTIONS = 31913,
  IDS_PRINT = 31914,
  IDS_PRINT_COMPLETE = 31915,
  IDS_PRINT_SUMMARY = 31916,
  IDS_PRINT_FAILED = 31917,
  IDS_PRINT_NO_ANNEX = 31918,
  IDS_STOP_ON_FAIL = 31919,
  IDS_JUMP_TO_END = 31920,
  IDS_ON_THE_FLY = 31921,
  IDS_CAPTION_OPTIONS = 31922,
  IDS_PASSED_TESTS = 31923,
  IDS_FAILED_TESTS = 31924,
  IDS_WITH_DIVIDER = 31925,
  IDS_ONLY_DIGITS = 31926,
  IDS_INCREMENT = 31927,
  IDS_OVERWRITE = 31928,
  IDS_DAILY_FOLDERS = 31929,
  IDS_CAPTION_TEXT_EXPORT = 31930,
  IDS_SPECIAL_CHARACTER = 31931,
  IDS_FILLED_WITH_BLANKS = 31932,
  IDS_DECIMAL = 31933,
  IDS_HEX = 31934,
  IDS_CHARACTER = 31935,
  IDS_CHARS_PER_LINE = 31937,
  IDS_CAPTION_DIRECTORIES = 31941,
  IDS_PICK_FOLDER = 31943,
  IDS_SEQUENCE_PATH = 31942,
  IDS_EXPORT_SETTINGS_NOT_WRITTEN = 31945,
  IDS_PREFIX_GROUP = 31946,
  IDS_SERIAL_FORMAT_GROUP = 31947,
  IDS_EXISTING_FILES_GROUP = 31948,
  IDS_HEADER_GROUP = 31949,
  IDS_PICK_AUTOSAVE_TIP = 31950,
  IDS_PICK_SEQUENCE_TIP = 31951,
};

// Indexed by the printVariant value, which is also the code of the matching radio button. Entry 0,
// the complete printout, has no bit of its own: it is the state in which none of the other three
// is set.
constexpr int kPrintVariantBits[4] = {0, ReportPrintSummary, ReportPrintFailedOnly, ReportPrintWithoutAnnex};
// Indexed by fileForm in the same way. Entry 0, the report file, is again expressed by the absence
// of the other bits, so reordering the entries would change what a stored setting means.
constexpr int kFileFormBits[4] = {0, ReportAutosaveText, ReportAutosaveXml, ReportAutosaveHtml};

// strnlen stops at the field size, so a field filled to its last byte without a terminating zero
// is still read within its bounds.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The source is turned into a terminated string first, because the two fields may differ in size
// and the source may lack its terminating zero. N is deduced from the destination array, so
// passing a plain pointer as destination does not compile.
template <size_t N> void CopyField(char (&to)[N], const char* from, size_t fromSize) {
  kav::CopyText(to, N, FieldText(from, fromSize).c_str());
}

// Both kinds of slash count on every platform, since a stored path may use either.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A colon anywhere is enough, so "D:reports" counts as absolute just like "D:\reports" and
// "/reports". An empty path is not absolute, and the empty test must come before front().
bool IsAbsolute(const std::string& path) {
  return path.find(':') != std::string::npos || (!path.empty() && IsSeparator(path.front()));
}

// The folder browser's title in the current language.
std::string PickFolderTitle() {
  // An empty result means the table has no usable text, in which case the built-in title is taken
  // so that the browser never opens untitled.
  const std::string title = kav::app::AppString(IDS_PICK_FOLDER);
  return title.empty() ? kPickFolderTitle : title;
}

Choice Id(int textId, std::string english, int32_t code) { return Choice{textId, std::move(english), code}; }

// The one-byte check box fields hold exactly 0 or 1. Callers compare with zero first, because a
// masked bit such as 0x100 would be lost if it were narrowed to uint8_t directly.
uint8_t Flag(bool on) { return on ? 1 : 0; }

}  // namespace

ReportDialogUi::~ReportDialogUi() = default;

// The base class has no folder browser. The empty string means that nothing was chosen, and the
// pick handlers then leave their text field as it is.
std::string ReportDialogUi::PickFolder(const std::string&, const std::string&) { return {}; }

void ReportDialogUi::HeaderPreviewChanged() {}

// The model addresses its fields by byte offset from the start of values, so the pointer and size
// given here must be those of the same structure the model was built for.
int ReportDialogUi::RunReportDialog(ReportSettingsDialog& dialog) {
  return kav::dlg::RunDialog(dialog.Model(), &dialog.values, sizeof dialog.values);
}

// ---------------------------------------------------------------------------------------------
// Folders

std::string StoredFolder(const std::string& chosen, const std::string& programDir) {
  // Trailing separators are removed so that exactly one can be added below, whichever way
  // programDir ends. A lone "/" is kept by the size test.
  std::string base = programDir;
  while (base.size() > 1 && IsSeparator(base.back())) base.pop_back();
  // With no program folder there is nothing to be relative to, so the choice is stored whole.
  if (base.empty()) return chosen;
  // Only the separator that ends the prefix is tried both ways. The rest must match character for
  // character, including case and the slashes inside it.
  for (const char separator : {'/', '\\'}) {
    // The separator belongs to the prefix so that a sibling folder does not match: with base
    // "C:\Kavro", "C:\Kavro2\Out" stays whole while "C:\Kavro\Out" becomes "Out".
    const std::string prefix = base + separator;
    // The choice must be longer than the prefix. Otherwise the program folder itself, chosen with
    // a trailing separator, would be stored as an empty string.
    if (chosen.size() > prefix.size() && chosen.compare(0, prefix.size(), prefix) == 0) {
      return chosen.substr(prefix.size());
    }
  }
  return chosen;
}

// The counterpart of StoredFolder: a relative setting is resolved against programDir, an absolute
// one is used as it stands, and an empty one means the program folder. The pick handlers use it to
// find the folder where browsing starts.
std::string FolderOfSetting(const std::string& setting, const std::string& programDir) {
  if (setting.empty()) return programDir;
  if (IsAbsolute(setting)) return kav::JoinPath(setting, std::string());
  return kav::JoinPath(programDir, setting);
}

// Unlike FolderOfSetting, an empty setting stays empty here, because the preview takes an empty
// name as the request for the built-in picture.
std::string HeaderPreviewFile(const std::string& headerBitmap, const std::string& programDir) {
  if (headerBitmap.empty()) return {};
  if (IsAbsolute(headerBitmap)) return kav::JoinPath(headerBitmap, std::string());
  return kav::JoinPath(programDir, headerBitmap);
}

// ---------------------------------------------------------------------------------------------
// Report settings

int PrintVariantOf(int32_t reportSetting) {
  // The record can carry several of these bits at once, but the radio group shows one choice, so
  // the order of the tests decides: without annex wins over failed only, and that wins over
  // summary. The results are the indexes of kPrintVariantBits.
  if ((reportSetting & ReportPrintWithoutAnnex) != 0) return 3;
  if ((reportSetting & ReportPrintFailedOnly) != 0) return 2;
  if ((reportSetting & ReportPrintSummary) != 0) return 1;
  return 0;
}

int FileFormOf(int32_t reportSetting) {
  // Here the first test also wins, in the order text, XML, HTML. With both the text and HTML bits
  // set the result is 1. The results are the indexes of kFileFormBits.
  if ((reportSetting & ReportAutosaveText) != 0) return 1;
  if ((reportSetting & ReportAutosaveXml) != 0) return 2;
  if ((reportSetting & ReportAutosaveHtml) != 0) return 3;
  return 0;
}

ReportSettingsValues LoadReportSettings(const ConfigRecord& c) {
  ReportSettingsValues v;
  // Read once, so that all the flags and both choices below come from the same state of the word
  // even if another thread changes it meanwhile.
  const int32_t bits = c.reportSetting.load();
  CopyField(v.operatorName, c.operatorName, sizeof c.operatorName);
  CopyField(v.comment, c.comment, sizeof c.comment);
  CopyField(v.autoSavePath, c.autoSavePath, sizeof c.autoSavePath);
  CopyField(v.headerBitmap, c.headerBitmap, sizeof c.headerBitmap);
  // There is no stored flag for this box. It is derived from the path, so headerBitmap has to be
  // copied before this line.
  v.userBitmap = Flag(v.headerBitmap[0] != '\0');
  v.autosave = Flag((bits & ReportAutosave) != 0);
  v.nameFromSerial = Flag((bits & ReportNameFromSerialNumber) != 0);
  v.nameFromSubscriber = Flag((bits & ReportNameFromSubscriberId) != 0);
  v.print = Flag((bits & ReportPrint) != 0);
  v.stopOnFail = Flag((bits & ReportStopOnFail) != 0);
  v.jumpToEndOfTest = Flag(c.jumpToEndOfTest.load() != 0);
  v.onTheFlyUpdate = Flag(c.onTheFlyUpdate.load() != 0);
  v.fileForm = FileFormOf(bits);
  v.printVariant = PrintVariantOf(bits);
  CopyField(v.passedPrefix, c.autosavePassedPrefix, sizeof c.autosavePassedPrefix);
  CopyField(v.failedPrefix, c.autosaveFailedPrefix, sizeof c.autosaveFailedPrefix);
  // Any nonzero value becomes 1, because the radio groups in the options dialog know only the
  // codes 0 and 1.
  v.serialNoFormat = c.serialNoFormat != 0 ? 1 : 0;
  v.suffixType = c.autosaveSuffixType != 0 ? 1 : 0;
  v.dailySubfolders = Flag((c.options.load() & OptionDailySubfolders) != 0);
  return v;
}

// Builds the word from zero, so the result holds just what the values describe, and at most one
// file form bit and one print variant bit. For example, autosave with fileForm 2 gives
// ReportAutosave | ReportAutosaveXml.
int32_t ReportSettingOf(const ReportSettingsValues& v) {
  int32_t bits = 0;
  if (v.stopOnFail) bits |= ReportStopOnFail;
  if (v.nameFromSubscriber) bits |= ReportNameFromSubscriberId;
  if (v.nameFromSerial) bits |= ReportNameFromSerialNumber;
  if (v.print) bits |= ReportPrint;
  if (v.autosave) bits |= ReportAutosave;
  // The range test guards the table index. A value outside 0 to 3 adds no bit and therefore means
  // the same as 0.
  if (v.fileForm >= 0 && v.fileForm <= 3) bits |= kFileFormBits[v.fileForm];
  if (v.printVariant >= 0 && v.printVariant <= 3) bits |= kPrintVariantBits[v.printVariant];
  return bits;
}

// Called only after OK. It mirrors LoadReportSettings, except that userBitmap is not written: an
// empty or filled headerBitmap carries that information.
void StoreReportSettings(const ReportSettingsValues& v, ConfigRecord& c) {
  CopyField(c.autosavePassedPrefix, v.passedPrefix, sizeof v.passedPrefix);
  CopyField(c.autosaveFailedPrefix, v.failedPrefix, sizeof v.failedPrefix);
  c.serialNoFormat = v.serialNoFormat != 0 ? 1 : 0;
  c.autosaveSuffixType = v.suffixType != 0 ? 1 : 0;
  // Only this bit: the other options may be changed elsewhere meanwhile.
  if (v.dailySubfolders) {
    // fetch_or and fetch_and change the bit in one atomic step. A separate load and store could
    // overwrite an option set by someone else in between.
    c.options.fetch_or(OptionDailySubfolders);
  } else {
    c.options.fetch_and(~static_cast<int32_t>(OptionDailySubfolders));
  }
  CopyField(c.autoSavePath, v.autoSavePath, sizeof v.autoSavePath);
  CopyField(c.comment, v.comment, sizeof v.comment);
  CopyField(c.operatorName, v.operatorName, sizeof v.operatorName);
  CopyField(c.headerBitmap, v.headerBitmap, sizeof v.headerBitmap);
  // Unlike options, this word is replaced as a whole by what the dialog values give.
  c.reportSetting = ReportSettingOf(v);
  c.onTheFlyUpdate = Flag(v.onTheFlyUpdate != 0);
  c.jumpToEndOfTest = Flag(v.jumpToEndOfTest != 0);
}

// The rules are kept apart from the dialog so that they depend on three plain flags. Note the
// sense of locked: it is true when the settings are not restricted, and the dialog uses it
// directly as the enabled state. The two others also need their parent check box.
ReportEnables ReportEnableRules(bool restricted, bool autosave, bool print) {
  ReportEnables e;
  e.locked = !restricted;
  e.autosaveParts = autosave && !restricted;
  e.printVariants = print && !restricted;
  return e;
}

namespace {

// T must be the real type of the field at that offset, as nothing here checks it: uint8_t for
// check boxes, int32_t for radio groups.
template <class T> T Field(const DialogSession& s, size_t offset) { return s.WorkingField<T>(static_cast<long>(offset)); }

}  // namespace

ReportSettingsDialog::ReportSettingsDialog(const ConfigRecord& config, bool restricted, ReportDialogUi& ui)
    : values(LoadReportSettings(config)),
      programDir_(config.programDir),
      restricted_(restricted),
      ui_(ui),
      optionsModel_(KavThisModule(), IDD_AUTOSAVE_OPTIONS, IDS_CAPTION_OPTIONS, "Additional Options"),
      model_(KavThisModule(), IDD_REPORT_SETTINGS, IDS_CAPTION_REPORT, "Configure Report Settings") {
  // Dialog 9017: only an OK button; Escape cancels.
  DialogModel& o = optionsModel_;
  // This model and the main one both use offsets into ReportSettingsValues, so the fields edited
  // in the options dialog belong to the same structure. Renaming or retyping a field there means
  // checking the FieldType given here.
  o.Group(-1, IDS_PREFIX_GROUP, "Prefix of the report file name");
  o.Label(-1, IDS_PASSED_TESTS, "Passed Tests:");
  o.Text(IDC_PASSED_PREFIX, offsetof(ReportSettingsValues, passedPrefix), sizeof ReportSettingsValues::passedPrefix);
  o.Label(-1, IDS_FAILED_TESTS, "Failed Tests:");
  o.Text(IDC_FAILED_PREFIX, offsetof(ReportSettingsValues, failedPrefix), sizeof ReportSettingsValues::failedPrefix);
  o.Group(-1, IDS_SERIAL_FORMAT_GROUP, "Serial number in the file name");
  // The codes 0 and 1 are the values that LoadReportSettings and StoreReportSettings normalise to,
  // so a new choice needs a change in both.
  o.Radio(IDC_SERIAL_FORMAT, offsetof(ReportSettingsValues, serialNoFormat), FieldType::Int32,
          {Id(IDS_WITH_DIVIDER, "Including Divider (\"12345678-123456-1\")", 0),
           Id(IDS_ONLY_DIGITS, "Only Digits (\"123456781234561\")", 1)});
  o.Group(-1, IDS_EXISTING_FILES_GROUP, "Existing report files");
  o.Radio(IDC_SUFFIX_TYPE, offsetof(ReportSettingsValues, suffixType), FieldType::Int32,
          {Id(IDS_INCREMENT, "Increment (\"_1, _2, _3, ...\")", 0), Id(IDS_OVERWRITE, "Overwrite Report", 1)});
  o.Check(IDC_DAILY_FOLDERS, IDS_DAILY_FOLDERS, offsetof(ReportSettingsValues, dailySubfolders), FieldType::UInt8)
      .text = "Store the files in subdirectories on a daily base";
  o.Button(kav::IDOK, 0, kav::IDOK);

  // Dialog 136.
  const bool r = restricted_;
  // The two false arguments do not matter, because locked depends on the restriction alone.
  auto unlocked = [r](const DialogSession&) { return ReportEnableRules(r, false, false).locked; };
  auto autosaveParts = [r](const DialogSession& s) {
    // Reads the session's working copy instead of values, so the dependent controls follow the box
    // while the dialog is open and before anything is accepted.
    return ReportEnableRules(r, Field<uint8_t>(s, offsetof(ReportSettingsValues, autosave)) != 0, false).autosaveParts;
  };
  auto printVariants = [r](const DialogSession& s) {
    return ReportEnableRules(r, false, Field<uint8_t>(s, offsetof(ReportSettingsValues, print)) != 0).printVariants;
  };
  // Returns the control by reference so that the caller can attach an enabled rule or a click
  // handler. It always declares UInt8, so it may be used only for the one-byte flag fields.
  auto check = [](DialogModel& m, int id, int textId, size_t offset, const char* english) -> kav::dlg::Control& {
    kav::dlg::Control& c = m.Check(id, textId, static_cast<long>(offset), FieldType::UInt8);
    c.text = english;
    return c;
  };

  DialogModel& m = model_;
  m.Label(-1, IDS_OPERATOR, "Operator:");
  m.Text(IDC_OPERATOR, offsetof(ReportSettingsValues, operatorName), sizeof ReportSettingsValues::operatorName);
  m.Label(-1, IDS_COMMENT, "Comment:");
  m.Text(IDC_COMMENT, offsetof(ReportSettingsValues, comment), sizeof ReportSettingsValues::comment);
  m.Label(-1, IDS_AUTOSAVE_PATH, "Auto Save Path:");
  m.Text(IDC_AUTOSAVE_PATH, offsetof(ReportSettingsValues, autoSavePath), sizeof ReportSettingsValues::autoSavePath)
      .enabled = unlocked;
  kav::dlg::Control& pick = m.Button(IDC_PICK_AUTOSAVE_FOLDER, 0, 0, "...");
  pick.image = [](const DialogSession&) { return kav::FolderIcon(); };
  pick.tipId = IDS_PICK_AUTOSAVE_TIP;
  pick.enabled = unlocked;
  // The handlers capture this, so the dialog object must stay at its address and outlive the
  // running dialog. A copied or moved object would carry handlers that still point to the old one.
  pick.onClick = [this](DialogSession& s) { PickAutosaveFolder(s); };

  m.Group(-1, IDS_HEADER_GROUP, "Header");
  kav::dlg::Control& preview = m.Picture(IDC_HEADER_PREVIEW, 0);
  preview.enabled = unlocked;
  // Without a file the preview shows the header picture the report draws then.
  preview.image = [this](const DialogSession& s) {
    const std::string file = PreviewFile(s);
    if (file.empty()) return BuiltInHeaderBitmap();
    kav::Bitmap bitmap;
    // A file that cannot be loaded gives an empty picture, not the built-in one, so a wrong path
    // does not look like the default header. The reset also drops anything a failed load may have
    // left in the bitmap.
    if (!kav::LoadBmpFile(file, bitmap)) bitmap = kav::Bitmap{};
    return bitmap;
  };
  kav::dlg::Control& user = check(m, IDC_USER_BITMAP, IDS_USER_BITMAP, offsetof(ReportSettingsValues, userBitmap),
                                  "Userdefined Bitmap");
  user.enabled = unlocked;
  user.onClick = [this](DialogSession& s) { UserBitmapClicked(s); };
  // The path has no edit of its own: it is chosen with "Browse..." and shown here.
  m.Text(IDC_HEADER_PATH, offsetof(ReportSettingsValues, headerBitmap), sizeof ReportSettingsValues::headerBitmap)
      .enabled = [](const DialogSession&) { return false; };
  kav::dlg::Control& browse = m.Button(IDC_BROWSE_BITMAP, IDS_BROWSE, 0, "Browse...");
  browse.enabled = unlocked;
  browse.onClick = [this](DialogSession& s) { BrowseBitmap(s); };
  // The header picture ends here: autosave, print and the run options stand outside the frame.
  m.GroupEnd();

  check(m, IDC_AUTOSAVE, IDS_AUTOSAVE, offsetof(ReportSettingsValues, autosave), "Autosave File ...").enabled = unlocked;
  check(m, IDC_NAME_FROM_SERIAL, IDS_NAME_FROM_SERIAL, offsetof(ReportSettingsValues, nameFromSerial),
        "Use the mobile serial number for report filename")
      .enabled = autosaveParts;
  check(m, IDC_NAME_FROM_SUBSCRIBER, IDS_NAME_FROM_SUBSCRIBER, offsetof(ReportSettingsValues, nameFromSubscriber),
        "Use the subscriber identifier for report filename")
      .enabled = autosaveParts;
  // The codes are the indexes of kFileFormBits and the results of FileFormOf. All three have to be
  // changed together.
  m.Radio(IDC_FILE_FORM, offsetof(ReportSettingsValues, fileForm), FieldType::Int32,
          {Id(IDS_AS_REPORT, "... as Report File", 0), Id(IDS_AS_TEXT, "... as Text File", 1),
           Id(IDS_AS_XML, "... als XML File", 2), Id(IDS_AS_HTML, "... als HTML File", 3)})
      .enabled = autosaveParts;
  m.Button(IDC_OPTIONS, IDS_OPTIONS, 0, "Options...").onClick = [this](DialogSession& s) {
    s.RunSubDialog(optionsModel_);
  };

  check(m, IDC_PRINT, IDS_PRINT, offsetof(ReportSettingsValues, print), "Print the generated report ...").enabled =
      unlocked;
  // The codes are the indexes of kPrintVariantBits and the results of PrintVariantOf, with the
  // same need to stay in step.
  m.Radio(IDC_PRINT_VARIANT, offsetof(ReportSettingsValues, printVariant), FieldType::Int32,
          {Id(IDS_PRINT_COMPLETE, "... completly", 0), Id(IDS_PRINT_SUMMARY, "... only a summary", 1),
           Id(IDS_PRINT_FAILED, "... only the failed tests", 2), Id(IDS_PRINT_NO_ANNEX, "... without annex", 3)})
      .enabled = printVariants;
  check(m, IDC_STOP_ON_FAIL, IDS_STOP_ON_FAIL, offsetof(ReportSettingsValues, stopOnFail),
        "Stop tests, if one test item fails")
      .enabled = unlocked;
  check(m, IDC_JUMP_TO_END, IDS_JUMP_TO_END, offsetof(ReportSettingsValues, jumpToEndOfTest),
        "Call EndOfTest if the sequence is interrupted")
      .enabled = unlocked;
  check(m, IDC_ON_THE_FLY, IDS_ON_THE_FLY, offsetof(ReportSettingsValues, onTheFlyUpdate),
        "On the fly update of measurement reports")
      .enabled = unlocked;
  m.OkCancel();
}

std::string ReportSettingsDialog::PreviewFile(const DialogSession& session) const {
  // The control's text, not the working copy: handlers call this before the exchange.
  return HeaderPreviewFile(session.GetText(IDC_HEADER_PATH), programDir_);
}

void ReportSettingsDialog::PickAutosaveFolder(DialogSession& s) {
  s.Refresh();
  // Browsing starts from the text now in the control, so a path typed but not yet accepted is
  // taken into account.
  const std::string chosen = ui_.PickFolder(PickFolderTitle(), FolderOfSetting(s.GetText(IDC_AUTOSAVE_PATH), programDir_));
  // An empty answer leaves the old path. Otherwise a folder below the program folder is stored
  // relative to it, so with "C:\Kavro" the choice "C:\Kavro\Reports" shows as "Reports".
  if (!chosen.empty()) s.SetText(IDC_AUTOSAVE_PATH, StoredFolder(chosen, programDir_));
}

void ReportSettingsDialog::BrowseBitmap(DialogSession& s) {
  // Cancel empties the path: the report then shows the built-in picture.
  const std::string path = kav::OpenFileDialog(kBitmapFilter, "BMP", "*.BMP");
  s.SetText(IDC_HEADER_PATH, path);
  // The box follows the path, which keeps the dialog in line with LoadReportSettings, where
  // userBitmap means that headerBitmap is not empty.
  s.SetCheck(IDC_USER_BITMAP, !path.empty());
  ui_.HeaderPreviewChanged();
}

// Keeps the box and the path in agreement after a click. Clearing the box discards the path,
// ticking it without a path is undone, and ticking it with a path changes nothing. The preview is
// told in all three cases.
void ReportSettingsDialog::UserBitmapClicked(DialogSession& s) {
  if (!s.GetCheck(IDC_USER_BITMAP)) {
    s.SetText(IDC_HEADER_PATH, "");
  } else if (s.GetText(IDC_HEADER_PATH).empty()) {
    s.SetCheck(IDC_USER_BITMAP, false);  // there is no picture to use
  }
  ui_.HeaderPreviewChanged();
}

// ---------------------------------------------------------------------------------------------
// Text export

TextExportValues ReadTextExportSettings(const std::string& iniPath) {
  kav::IniFile ini(iniPath);
  ini.Load();
  TextExportValues v;
  // As the text exporter reads it: "%x" with its optional blanks, sign and "0x"; the low
  // eight bits are the code. The exporter writes a code above 0x7F as "FFFFFF..".
  const std::string hex = ini.GetString(kTextExportSection, kKeyDelimiter, "09");
  // end shows whether any digit was read, which the value alone cannot tell: both "00" and "zz"
  // give 0.
  char* end = nullptr;
  const unsigned long code = std::strtoul(hex.c_str(), &end, 16);
  // "3B" and "0x3B" give 59, and "FFFFFFA7" is cut to A7, which is 167. Text without hex digits,
  // such as "zz", falls back to 9, the tab.
  v.delimiter = end != hex.c_str() ? static_cast<int32_t>(code & 0xFFu) : 9;
  v.monospaced = kav::ParseInt(ini.GetString(kTextExportSection, kKeyMonospaced, "0").c_str()) != 0 ? 1 : 0;
  // Taken as it is read. The limits 50 and 250 belong to the edit control in TextExportModel.
  v.charsPerLine = kav::ParseInt(ini.GetString(kTextExportSection, kKeyCharsPerLine, "92").c_str());
  return v;
}

// The file is loaded before the three keys are set, so that saving starts from its present content
// and not from an empty set. The result is that of Save, which also receives error.
bool WriteTextExportSettings(const std::string& iniPath, const TextExportValues& v, std::string* error) {
  kav::IniFile ini(iniPath);
  ini.Load();
  // Written as two hex digits, so 9 becomes "09" and 167 becomes "A7", which
  // ReadTextExportSettings reads back to the same code. The mask comes first, since a negative
  // value would otherwise print as eight digits.
  ini.Set(kTextExportSection, kKeyDelimiter, kav::Format("%02X", static_cast<unsigned>(v.delimiter & 0xFF)));
  ini.Set(kTextExportSection, kKeyMonospaced, kav::Format("%i", v.monospaced));
  ini.Set(kTextExportSection, kKeyCharsPerLine, kav::Format("%i", v.charsPerLine));
  return ini.Save(error);
}

// Shows 9 as "09h" and 255 as "FFh". A code outside one byte gives an empty text instead of a
// longer number.
std::string DelimiterHexText(int32_t code) {
  return code >= 0 && code <= 255 ? kav::Format("%02Xh", static_cast<unsigned>(code)) : std::string();
}

// Code 0 is left out here, although DelimiterHexText shows it as "00h", because a string holding a
// zero character cannot be shown as text.
std::string DelimiterCharText(int32_t code) {
  return code > 0 && code <= 255 ? std::string(1, static_cast<char>(code)) : std::string();
}

namespace {

// While the decimal field is edited, a number above 255 turns into 0.
void ClampDelimiterText(DialogSession& s) {
  // Works on the text and not on the bound field, because this runs on each change, while the
  // entry may still be incomplete.
  const std::string text = s.GetText(IDC_DELIMITER_DECIMAL);
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(begin, &end, 10);
  // No number yet, for instance an empty field or a lone sign: it is left alone so that the user
  // can go on typing.
  if (end == begin) return;
  while (*end == ' ' || *end == '\t') ++end;
  // Trailing blanks are allowed but other text is not, so "256" and "300 " become "0" while "255"
  // and "300a" stay. A number too long for long long is returned as the largest value and so is
  // caught too. Should setting the text call this handler again, "0" passes the test and nothing
  // repeats.
  if (*end == '\0' && value > 255) s.SetText(IDC_DELIMITER_DECIMAL, "0");
}

}  // namespace

DialogModel TextExportModel() {
  DialogModel m(KavThisModule(), IDD_TEXT_EXPORT, IDS_CAPTION_TEXT_EXPORT, "Configure Text Export");
  m.Radio(IDC_MONOSPACED, offsetof(TextExportValues, monospaced), FieldType::Int32,
          {Id(IDS_SPECIAL_CHARACTER, "... using special character", 0),
           Id(IDS_FILLED_WITH_BLANKS, "... filled with blanks for monospaced view", 1)});
  m.Label(-1, IDS_DECIMAL, "decimal");
  // The only one of the three delimiter fields that is bound to the value. The hex and character
  // fields below are computed from it, so they need no storage or parsing.
  m.Int(IDC_DELIMITER_DECIMAL, offsetof(TextExportValues, delimiter), FieldType::Int32, 0, 255).onChange =
      ClampDelimiterText;
  m.Label(-1, IDS_HEX, "hex");
  m.Derived(IDC_DELIMITER_HEX, [](const DialogSession& s) {
    return DelimiterHexText(s.WorkingField<int32_t>(offsetof(TextExportValues, delimiter)));
  });
  m.Label(-1, IDS_CHARACTER, "character");
  m.Derived(IDC_DELIMITER_CHAR, [](const DialogSession& s) {
    return DelimiterCharText(s.WorkingField<int32_t>(offsetof(TextExportValues, delimiter)));
  });
  // Puts the code into the decimal field as if typed, so that field remains the single source of
  // the delimiter.
  m.Button(IDC_TAB, 0, 0, "TAB").onClick = [](DialogSession& s) { s.SetText(IDC_DELIMITER_DECIMAL, "9"); };
  m.Label(-1, IDS_CHARS_PER_LINE, "number of characters");
  m.Int(IDC_CHARS_PER_LINE, offsetof(TextExportValues, charsPerLine), FieldType::Int32, 50, 250);
  m.OkCancel();
  return m;
}

// ---------------------------------------------------------------------------------------------
// P/F symbols and directories

int SymbolIndex(int32_t symbol) { return symbol >= 2 && symbol <= 4 ? symbol - 1 : 0; }

// The reverse of SymbolIndex: indexes 0 to 3 stand for symbols 1 to 4. Anything out of range falls
// back to symbol 1, just as SymbolIndex maps an unknown symbol to index 0, so both sides agree on
// the default.
int32_t SymbolOfIndex(int index) { return index >= 0 && index <= 3 ? index + 1 : 1; }

std::string SymbolFile(const std::string& programDir, bool passed, int index) {
  return SymbolPath(programDir, passed, SymbolOfIndex(index));
}

// The model is returned and outlives this call. The click handler therefore holds its own copy of
// programDir but only a reference to ui, which the caller must keep alive as long as the model is
// in use.
DialogModel DirectoriesModel(const std::string& programDir, ReportDialogUi& ui) {
  DialogModel m(KavThisModule(), IDD_DIRECTORIES, IDS_CAPTION_DIRECTORIES, "Directories...");
  m.Group(-1, IDS_SEQUENCE_PATH, "Path for  Standard Sequences");
  m.Text(IDC_SEQUENCE_DIR, offsetof(DirectoriesValues, sequenceDir), sizeof DirectoriesValues::sequenceDir);
  // This id is also used by the bitmap button of the report dialog. The two belong to different
  // models, so each handler sees only its own control.
  kav::dlg::Control& pick = m.Button(IDC_BROWSE_BITMAP, 0, 0, "...");
  pick.image = [](const DialogSession&) { return kav::FolderIcon(); };
  pick.tipId = IDS_PICK_SEQUENCE_TIP;
  pick.onClick = [programDir, &ui](DialogSession& s) {
    s.Refresh();
    const std::string chosen = ui.PickFolder(PickFolderTitle(), FolderOfSetting(s.GetText(IDC_SEQUENCE_DIR), programDir));
    if (!chosen.empty()) s.SetText(IDC_SEQUENCE_DIR, StoredFolder(chosen, programDir));
  };
  m.OkCancel();
  return m;
}

// ---------------------------------------------------------------------------------------------
// The commands

bool ReportSettingsCommand(CKavroApp& app, ReportDialogUi& ui) {
  ConfigRecord& c = *app.config;
  // Restricted means that a password is active and has not been entered. The dialog still opens
  // then, with the controls bound to the enable rules switched off, whereas the two commands below
  // end if CheckPassword fails.
  const bool restricted = c.passwordActive != 0 && !app.passwordEntered;
  ReportSettingsDialog dialog(c, restricted, ui);
  // Any result other than OK leaves the configuration untouched, because the dialog worked on its
  // own copy in values.
  if (ui.RunReportDialog(dialog) != kav::IDOK) return false;
  StoreReportSettings(dialog.values, c);
  return true;
}

bool TextExportCommand(CKavroApp& app, ReportDialogUi&) {
  if (!app.CheckPassword()) return false;
  const std::string path = kav::JoinPath(app.config->programDir, kTextExportFile);
  // These settings live in the INI file and not in the configuration record, so they are read
  // afresh each time the command runs.
  TextExportValues values = ReadTextExportSettings(path);
  const DialogModel model = TextExportModel();
  if (kav::dlg::RunDialog(model, &values, sizeof values) != kav::IDOK) return false;
  std::string error;
  if (!WriteTextExportSettings(path, values, &error)) {
    kav::MessageBox(kav::Format(kav::app::AppString(IDS_EXPORT_SETTINGS_NOT_WRITTEN).c_str(), path.c_str()), "Kavro",
                    kav::MB_OK | kav::MB_ICONEXCLAMATION);
    // A failed write returns false like a cancelled dialog. True therefore means that the settings
    // are in the file.
    return false;
  }
  return true;
}

bool DirectoriesCommand(CKavroApp& app, ReportDialogUi& ui) {
  if (!app.CheckPassword()) return false;
  ConfigRecord& c = *app.config;
  DirectoriesValues values;
  // The dialog edits this copy, and the record is changed only after OK.
  CopyField(values.sequenceDir, c.sequenceDir, sizeof c.sequenceDir);
  const DialogModel model = DirectoriesModel(c.programDir, ui);
  if (kav::dlg::RunDialog(model, &values, sizeof values) != kav::IDOK) return false;
  CopyField(c.sequenceDir, values.sequenceDir, sizeof values.sequenceDir);
  return true;
}

}  // namespace kav::ui
