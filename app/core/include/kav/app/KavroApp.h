// CKavroApp: the application object that owns the loaded items, the sequence, the settings and the context object.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kav/GpibApi.h"
#include "kav/SubModuleLink.h"
#include "kav/TestItems.h"

struct ConfigRecord;  // the settings and run record (ConfigRecord.h)
class CKavroDoc;      // the report document (ReportDocument.h)
// ---- Sequencer additions: declarations (Channels.h, Sequencer.h) ----
namespace kav::app {
class ChannelSet;
class Sequencer;
}  // namespace kav::app

// RunMode values.
enum RunMode : int {
  RunModeRunning = 1,
  RunModeStopRequested = 2,
  RunModeIdle = 3,
  RunModePauseRequested = 4,
  RunModePaused = 5,
  RunModeInitFailed = 6,
  RunModeSingleStep = 7,
};

// A parameter or measurement block: raw bytes whose size is the block's size.
using Block = std::vector<uint8_t>;

// A value of Kavro.ini read as another one: the section of a port's "Timeout", the text read,
// the dialog's highest value and the value used.
struct SettingsNote {
  std::string section;
  std::string read;
  uint16_t highest = 0;
  uint16_t used = 0;
};

class CKavroApp {
public:
  CKavroApp();
  ~CKavroApp();
  CKavroApp(const CKavroApp&) = delete;
  CKavroApp& operator=(const CKavroApp&) = delete;

  // ---- Start-up and shut-down (the parts below the window)
  // `args` are the command-line words after the program name. Returns false when the
  // program is to end at once (e.g. "RegServer"/"UnregServer"); `exitCode` then holds
  // the exit code. The program directory is the current working directory.
  bool InitInstance(const std::vector<std::string>& args, int* exitCode = nullptr);
  int ExitInstance();
  // The folder of the executable, where plug-ins and the GPIB library are loaded from
  // (by absolute path). Defaults to the folder of /proc/self/exe; tests set it.
  std::string libraryDir;
  // "RegServer"/"UnregServer" behind '-' or '/' as the last text of the command line: 1 / 2, else 0.
  static int FindRegistrationSwitch(const std::string& commandLine);
  void ReadComponentVersions();
  // "%i.%i.%i Build %03i" (build below 1000), "%i.%i.%i", or "-.-.-.-".
  static std::string GetFileVersionText(const std::string& path);
  // The six texts of the About dialog with their control ids (1096 program, 1098 XlsReport,
  // 1099 DocReport, 1100 DatReport, 1101 XmlReport, 1102 HtmlReport), after ReadComponentVersions.
  std::vector<std::pair<int, std::string>> AboutTexts() const;

  // ---- Plug-in loading and GPIB binding
  void LoadTestItems();
  bool LoadTestItemDll(const std::string& fileName);
  bool BindGpibLibrary(const std::string& name);
  void BindGpibAtStartup();

  // ---- Loader additions (begin) ------------------------------------------------------
  // Opens a library by absolute path the way plug-ins are opened (kav::OpenLibrary): a
  // whole ELF shared object for this machine, in a folder and a file that nobody but
  // this user or root may write, RTLD_NOW | RTLD_LOCAL. Null otherwise, with the reason
  // in `why`; `lastWrite` gets the file's last-write time (seconds since 1970).
  static void* OpenLibrary(const std::string& path, std::string* why = nullptr, int64_t* lastWrite = nullptr);
  // A symbol that the library itself defines; dlsym alone would also answer with a
  // symbol of one of its dependencies (every plug-in depends on KavFunc, which has a
  // module descriptor of its own).
  static void* OwnSymbol(void* library, const char* name);
  // The controller choice of the remote-port dialog (1 standard, 2 alternative library):
  // binds the matching library when the choice differs from `gpibCard`; on failure
  // message 61448, no GPIB. Returns false only when a binding failed.
  bool SwitchGpibCard(int card);
  // InitInstance has read Kavro.ini and Kavro.cfg: only then does ExitInstance write them
  // back (a start that ends early must not overwrite them with defaults).
  bool startedUp = false;
  // The station folder's lock ("Kavro.lock"), held from the start-up until this object ends,
  // or until the program dies: the system releases it then. -1 while not held.
  int folderLock = -1;
  // Takes the lock; when another Kavro holds it, asks the operator whether to go on. False
  // when the operator chose to quit.
  bool LockProgramFolder();
  // ---- Loader additions (end) --------------------------------------------------------

  // ---- Settings (Kavro.ini) and password
  void LoadSettings();
  // What LoadSettings read differently from the file: a port's time-out outside its dialog's
  // range, taken as the nearer bound. The window says it once it is up (SettingsNotesText, in
  // the language then set; empty when there is nothing to say).
  std::vector<SettingsNote> settingsNotes;
  std::string SettingsNotesText() const;
  bool SaveSettings();
  bool CheckPassword();
  // After an entry matched: a scrambled form taken over from an older station becomes this
  // program's hash of the entry, in the file at once.
  void RestoreAsHash(std::string_view entered);

  // ---- Sequence and configuration files
  void LoadSequence(const char* path, bool keepShortcut);
  void SaveSequence(const char* path, const std::vector<int>* selection);
  // How far a reader got: to the file's end, stopped by damage, or stopped where it has told
  // the operator why itself (an item not installed, a foreign header, no memory).
  enum class SequenceRead { Whole, Damaged, Told };
  SequenceRead ParseSequenceXml(const std::string& content);
  void SaveSequenceXml(const char* path, const std::vector<int>* selection);
  static bool ParseXmlLine(const std::string& line, std::string& tag, std::string& value, bool& oneLine);
  void ClearSequence();
  TestItems* FindTestItem(const std::string& ident) const;

  // ---- Sequence read in part (begin) ---------------------------------------------------
  // The last load stopped before the end of `file` (empty: it read its file whole, or found
  // no sequence file there); `idents` and `params` are the sequence it left. While the
  // sequence is still that one, the exit does not write it over Kavro.cfg.
  struct PartlyReadSequence {
    std::string file;
    kav::StringList idents;
    std::vector<Block> params;
  };
  PartlyReadSequence partlyRead;
  // ---- Sequence read in part (end) -----------------------------------------------------

  // ---- State, in the order of the original's members
  std::vector<TestItems*> loadedItems;
  kav::StringList itemNames;
  kav::StringList itemVersions;
  kav::StringList itemPaths;            // the library file of each loaded item
  std::string componentVersions[6];     // program, XlsReport, DocReport, DatReport, XmlReport, HtmlReport
  kav::StringList sequenceIdents;
  std::vector<Block> sequenceParams;
  SubModuleLink* link = nullptr;
  std::atomic<bool> passwordEntered{false};
  // The guarded command at hand passed its password check: its own check inside passes while
  // the program is idle. Never stands in for passwordEntered ("Keep Password Protected"
  // unlocks nothing beyond the command, and no run may borrow it).
  std::atomic<bool> passwordPassedForCommand{false};
  ConfigRecord* config = nullptr;
  std::atomic<int> runMode{RunModeIdle};
  std::vector<uint8_t> receiveBuffer;   // 65,535 bytes
  std::string exportTargetPath;
  void* gpibLibrary = nullptr;
  kav::GpibFunctions gpib;
  std::unique_ptr<CKavroDoc> document;  // the report document (the window's document once it exists)

  // ---- Settings and password additions (begin) ------------------------------------------
  // Command 32783 "&Password Setting": the password check, then the configure-password
  // dialog until it is accepted or cancelled; an accepted setting is saved at once.
  // True when a new setting was accepted (a failed save has shown its message).
  bool OnPasswordSetting();
  // ---- Settings and password additions (end) --------------------------------------------

  // ---- Sequencer additions (begin) ----------------------------------------------------
  // The instrument channels (Channels.h: opened at run start, closed by the sequencer thread
  // at the run's end) and the step engine (Sequencer.h), each created at first use by
  // kav::app::GetChannels / GetSequencer; tests put fakes in their place before a run. A run
  // must have ended (Sequencer::Join) before the application object is destroyed.
  std::shared_ptr<kav::app::ChannelSet> channels;
  std::shared_ptr<kav::app::Sequencer> sequencer;
  // ---- Sequencer additions (end) ------------------------------------------------------

  // ---- Report lock additions (begin) --------------------------------------------------
  // The running report's measurement blocks and the link fields a step's result changes.
  // Held by the sequencer thread while an item evaluates a step (EvaluateResult/DemoResult)
  // and while the step's results are applied to the document; never while the sequencer
  // sends or posts to the user-interface thread. Readers of the running report on the
  // user-interface thread (paint, print, export) only ever take it with try_lock and treat
  // a failure as "busy, try again": an item may open a modal dialog or make a blocking send
  // to that thread while the lock is held, so the thread must never wait for it. Inside
  // UM_RUN_FINISHED and UM_PRINT_REPORT the sequencer waits in its send without the lock,
  // so the autosave and the print there always get it.
  std::mutex reportMutex;
  // ---- Report lock additions (end) ----------------------------------------------------

private:
  std::vector<void*> itemLibraries_;
};

// The one application object of the process (null until created).
CKavroApp* theApp();
void SetTheApp(CKavroApp* app);
