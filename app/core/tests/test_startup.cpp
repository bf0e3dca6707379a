// Tests of the application object's construction, start-up below the window, registration switches and exit.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Ini.h"
#include "kav/Module.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"

namespace fs = std::filesystem;

namespace {

// Expected English texts, compared in full with what the dialog host logged. A failed alternative
// library shows the first text and start-up then tries the standard one, so the second can follow
// it in the same start.
const char* const kAltFailed =
    "Unable to load an Agilent GPIB driver.\nThe program tries to load a National Instruments driver.\n"
    "Please check your system !";
const char* const kStdFailed = "Unable to load a National Instruments GPIB driver.\nPlease check your system !";

// ---- The registration switches

struct SwitchCase {
  const char* commandLine;
  int expected;  // 0 none, 1 RegServer, 2 UnregServer
};

// A switch counts when '-' or '/' is followed by its name, in either case, and the name runs to
// the end of the text. "/regserver/unregserver" gives 2: behind the first '/' the text goes on
// past "regserver", behind the second "unregserver" ends it. A single trailing space is enough to
// turn 1 into 0.
const SwitchCase kSwitchCases[] = {
    {"-regserver", 1},
    {"/RegServer", 1},
    {"/UNREGSERVER", 2},
    {"-UnregServer", 2},
    {"report.mrp /RegServer", 1},
    {"my-report.mrp -RegServer", 1},     // the scan goes on behind a '-' that is no switch
    {"--regserver", 1},
    {"/regserver/unregserver", 2},
    {"/RegServer report.mrp", 0},        // not the last text
    {"/RegServer ", 0},
    {"/RegServerX", 0},
    {"/Reg Server", 0},
    {"RegServer", 0},                    // no '-' or '/'
    {"\\RegServer", 0},
    {"/Unreg", 0},
    {"", 0},
};

// The rule is a static function of the text alone, so no application object is built here. Each
// failure prints the command line in quotes, which makes the empty and the space-ended rows
// readable.
TEST(StartupSwitch, RuleTable) {
  for (const SwitchCase& c : kSwitchCases) {
    EXPECT_EQ(CKavroApp::FindRegistrationSwitch(c.commandLine), c.expected) << '"' << c.commandLine << '"';
  }
}

// Checks the state left by the constructor alone, before InitInstance has read settings or loaded
// a plug-in.
TEST(StartupConstruction, StartsIdleWithClosedPortsAndFreshContext) {
  CKavroApp app;
  EXPECT_EQ(app.runMode.load(), RunModeIdle);
  EXPECT_FALSE(app.passwordEntered.load());
  ASSERT_NE(app.config, nullptr);
  EXPECT_EQ(app.config->testerSerial.deviceHandle, 0);
  EXPECT_EQ(app.config->auxSerial.deviceHandle, 0);
  // A closed GPIB port is -1 while a closed serial port is 0, so a record merely filled with zeros
  // would not pass.
  EXPECT_EQ(app.config->testerGpib.deviceHandle, -1);
  for (const GpibDeviceConfig& port : app.config->auxGpib) EXPECT_EQ(port.deviceHandle, -1);
  EXPECT_EQ(app.config->pictureShown, 0);
  EXPECT_EQ(app.config->yieldPassed, 0);
  EXPECT_EQ(app.config->yieldFailed, 0);
  EXPECT_EQ(app.receiveBuffer.size(), 65535u);
  ASSERT_NE(app.link, nullptr);
  EXPECT_EQ(app.link->Canvas.ReportDC, nullptr);
  EXPECT_FALSE(app.link->ExportDat || app.link->ExportWordDoc || app.link->ExportExcelSheet ||
               app.link->ExportHtmlPage || app.link->ExportXmlFile);
  EXPECT_TRUE(app.link->RandomSeeded);
  EXPECT_EQ(app.link->ViewMode.load(), 0);
  EXPECT_EQ(app.gpibLibrary, nullptr);
  // Plug-ins come from the executable's folder.
  EXPECT_EQ(fs::path(app.libraryDir), fs::read_symlink("/proc/self/exe").parent_path());
}

TEST(StartupConstruction, FirstObjectIsTheApplication) {
  // Holds only if no application object is alive when this test begins, so an object with static
  // lifetime elsewhere in the test program would break it.
  ASSERT_EQ(theApp(), nullptr);
  {
    CKavroApp first;
    EXPECT_EQ(theApp(), &first);
    {
      // A second object neither takes over theApp() while it lives nor clears it when it is
      // destroyed. The inner block ends its life before the next check, and only the end of the
      // first object brings back null.
      CKavroApp second;
      EXPECT_EQ(theApp(), &first);
    }
    EXPECT_EQ(theApp(), &first);
  }
  EXPECT_EQ(theApp(), nullptr);
}

// ---- Start-up in a working directory of its own, with plug-ins from a folder of their own

class StartupTest : public ::testing::Test {
protected:
  // Working directory, dialog host and language belong to the whole process, so each is remembered
  // here before a test changes it. The program takes the working directory as its own folder,
  // which is why the test moves into a fresh one instead of passing a path.
  void SetUp() override {
    work_ = MakeDir("/tmp/kav_work_XXXXXX");
    lib_ = MakeDir("/tmp/kav_lib_XXXXXX");
    char* cwd = getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    oldCwd_ = cwd;
    free(cwd);
    ASSERT_EQ(chdir(work_.c_str()), 0);
    oldHost_ = kav::GetDialogHost();
    kav::SetDialogHost(&dialogs_);
    oldLanguage_ = kav::GetLanguage();
  }
  // The old dialog host goes back first because dialogs_ is a member and dies with the fixture;
  // the global pointer must not outlive it. The process also leaves work_ before that folder is
  // deleted. Removal errors are dropped, so they do not fail a test.
  void TearDown() override {
    kav::SetLanguage(oldLanguage_);
    kav::SetDialogHost(oldHost_);
    EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
    std::error_code ignored;
    fs::remove_all(work_, ignored);
    fs::remove_all(lib_, ignored);
  }

  // mkdtemp writes the generated characters into the pattern itself, hence the copy in a string.
  // It creates the folder with mode 0700, and chmod opens it so that the child running as another
  // account can reach the lock file. The canonical path has no links in it, so tests can compare
  // it literally with paths the program or the loader reports. Failure gives an empty string.
  static std::string MakeDir(const char* pattern) {
    std::string name = pattern;
    if (mkdtemp(name.data()) == nullptr) return std::string();
    chmod(name.c_str(), 0755);
    return fs::canonical(name).string();
  }
  // Copies a built fake into the library folder under the name the program looks for, so one fake
  // can play several components. Removing the old file first also matters because copy_file
  // without options refuses an existing target. A missing fake makes copy_file throw, which fails
  // the test.
  void Install(const std::string& fake, const std::string& name) {
    const std::string to = lib_ + "/" + name;
    std::error_code ignored;
    fs::remove(to, ignored);  // never rewrite a file that may still be mapped
    fs::copy_file(std::string(KAV_FAKE_PLUGIN_DIR) + "/" + fake + ".so", to);
    chmod(to.c_str(), 0755);
  }
  void Uninstall(const std::string& name) {
    std::error_code ignored;
    fs::remove(lib_ + "/" + name, ignored);
  }
  // Replaces the whole file. The text in remote lands in the [Remote] section because it comes
  // last, and each of its entries must bring its own line end. The stream is a temporary, so the
  // file is closed and complete when the statement ends.
  void WriteIni(const std::string& remote, int language) {
    std::ofstream(work_ + "/Kavro.ini", std::ios::binary)
        << "[Application Settings]\r\nLanguage=" << language << "\r\n[Remote]\r\n" << remote;
  }
  // The default "<missing>" keeps an absent key apart from one that is present but empty.
  std::string IniValue(const char* section, const char* key) {
    char value[256] = {};
    kav::GetPrivateProfileString(section, key, "<missing>", value, sizeof value, (work_ + "/Kavro.ini").c_str());
    return value;
  }
  // Copies the texts in the order shown, so the result stays valid after ClearLog.
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& shown : dialogs_.Log()) texts.push_back(shown.text);
    return texts;
  }

  std::string work_, lib_, oldCwd_;
  // Stands in for the user: it logs every message and gives the answers queued with QueueAnswer.
  // The log builds up over a test, so tests with several starts clear it between them.
  kav::ScriptedDialogHost dialogs_;
  kav::DialogHost* oldHost_ = nullptr;
  int oldLanguage_ = kav::LangEnglish;
};

// Both plug-ins are installed on purpose: an empty item list and a null GPIB library then show
// that start-up never got to loading, not that there was nothing to load.
TEST_F(StartupTest, RegistrationSwitchEndsWithoutStarting) {
  Install("FakeItem", "FakeItem.so");
  Install("FakeGpibFull", "GpibAccess.so");
  for (const char* which : {"-regserver", "/UNREGSERVER"}) {
    SCOPED_TRACE(which);
    CKavroApp app;
    app.libraryDir = lib_;
    // Starts at a value no path is expected to return, so the 0 below proves that InitInstance
    // wrote it.
    int exitCode = -5;
    EXPECT_FALSE(app.InitInstance({which}, &exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(app.loadedItems.empty());
    EXPECT_EQ(app.gpibLibrary, nullptr);
    EXPECT_TRUE(app.config->programDir.empty());
    // Even an exit after it must not write settings or sequence it never read.
    app.ExitInstance();
    EXPECT_FALSE(fs::exists(work_ + "/Kavro.ini"));
    EXPECT_FALSE(fs::exists(work_ + "/Kavro.cfg"));
  }

  // The counterpart: with a report name behind it the switch is no longer the last text, so this
  // is a normal start that loads the item. The exit code is 0 here too; only the return value
  // tells the two apart.
  CKavroApp app;
  app.libraryDir = lib_;
  int exitCode = -5;
  EXPECT_TRUE(app.InitInstance({"/RegServer", "report.mrp"}, &exitCode));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(app.itemNames, (kav::StringList{"Fake Item"}));
}

TEST_F(StartupTest, ProgramDirectoryIsTheWorkingDirectory) {
  Install("FakeItem", "FakeItem.so");
  Install("FakeGpibFull", "GpibAccess.so");
  // A plug-in in the working directory is not loaded: plug-ins come from the library folder.
  fs::copy_file(std::string(KAV_FAKE_PLUGIN_DIR) + "/FakeItemB.so", work_ + "/FakeItemB.so");
  WriteIni("Installed GPIB Card=1\r\n", 1);
  // Kavro.cfg names the item: it is found only because the items are loaded before it.
  auto appendInt32 = [](std::string& out, uint32_t value) {
    // Writes the lowest byte first, whatever the byte order of the machine: the block size 32
    // becomes 20 00 00 00.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  // The length is given because the heading is stored with its terminating zero: 28 characters and
  // the zero make 29 bytes. Built from the pointer alone, the string would lose that byte. Behind
  // it comes one entry: name length (9), name, block size (32), block.
  std::string cfg("Q&N Pavix Configuration File", 29);
  const std::string ident = "Fake Item";
  appendInt32(cfg, static_cast<uint32_t>(ident.size()));
  cfg += ident;
  appendInt32(cfg, 32);
  std::string block(32, '\0');
  // A single byte that is not zero shows below that the block was really read and not just
  // allocated at the right size.
  block[0] = 7;
  cfg += block;
  ASSERT_TRUE(kav::WriteFileAtomic(work_ + "/Kavro.cfg", cfg));

  CKavroApp app;
  app.libraryDir = lib_;
  ASSERT_TRUE(app.InitInstance({}));
  EXPECT_EQ(app.config->programDir, work_);
  EXPECT_EQ(app.itemNames, (kav::StringList{"Fake Item"}));
  EXPECT_EQ(app.sequenceIdents, (kav::StringList{"Fake Item"}));
  ASSERT_EQ(app.sequenceParams.size(), 1u);
  ASSERT_EQ(app.sequenceParams[0].size(), 32u);
  EXPECT_EQ(app.sequenceParams[0][0], 7);
  EXPECT_NE(app.gpibLibrary, nullptr);
  EXPECT_TRUE(Messages().empty());

  // With the file gone, the one compared below can only have been written by ExitInstance. It must
  // match byte for byte, so loading and saving an unchanged sequence loses nothing.
  fs::remove(work_ + "/Kavro.cfg");
  EXPECT_EQ(app.ExitInstance(), 0);
  EXPECT_EQ(app.link, nullptr);
  EXPECT_TRUE(app.sequenceIdents.empty());
  EXPECT_TRUE(fs::exists(work_ + "/Kavro.ini"));
  std::string written;
  ASSERT_TRUE(kav::ReadFile(work_ + "/Kavro.cfg", written));
  EXPECT_EQ(written, cfg);
}

// One start and exit with a given set of libraries. The first fields set up the folder and
// Kavro.ini, the others say what must hold after InitInstance and what the exit must write back.
struct GpibCase {
  const char* what;
  int card;                  // "Installed GPIB Card" in Kavro.ini
  const char* alternative;   // fake installed as GpibAccessAlt.so, or null
  const char* standard;      // fake installed as GpibAccess.so, or null
  std::vector<std::string> messages;
  int cardAfter;
  const char* activeAfter;   // "IEEE488 Active" written at exit
  const char* bound;         // the bound library's file, or null
};

// Card 2 tries the alternative library, then the standard one; card 1 tries only the standard.
// Each failure adds its message, and when nothing is left the card becomes 0 and GPIB inactive.
// "both missing" thus goes from 2 to 0 with two messages. The rows with FakeGpibNoIbln expect the
// same as those with no file: a library that cannot be bound completely counts as missing. A card
// of 0 in the settings does not mean "none" but is read as 1.
TEST_F(StartupTest, GpibBindingAtStartup) {
  const GpibCase cases[] = {
      {"alternative bound", 2, "FakeGpibFull", "FakeGpibFull", {}, 2, "1", "GpibAccessAlt.so"},
      {"alternative missing", 2, nullptr, "FakeGpibFull", {kAltFailed}, 1, "1", "GpibAccess.so"},
      {"alternative incomplete", 2, "FakeGpibNoIbln", "FakeGpibFull", {kAltFailed}, 1, "1", "GpibAccess.so"},
      {"both missing", 2, nullptr, nullptr, {kAltFailed, kStdFailed}, 0, "0", nullptr},
      {"standard bound", 1, "FakeGpibFull", "FakeGpibFull", {}, 1, "1", "GpibAccess.so"},
      {"standard incomplete", 1, nullptr, "FakeGpibNoIbln", {kStdFailed}, 0, "0", nullptr},
      {"card 0 reads as the standard", 0, nullptr, "FakeGpibFull", {}, 1, "1", "GpibAccess.so"},
  };
  for (const GpibCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Both names are cleared first, so that a null in the row really means a missing file and not
    // the one left by the row before.
    Uninstall("GpibAccess.so");
    Uninstall("GpibAccessAlt.so");
    if (c.alternative != nullptr) Install(c.alternative, "GpibAccessAlt.so");
    if (c.standard != nullptr) Install(c.standard, "GpibAccess.so");
    fs::remove(work_ + "/Kavro.ini");
    WriteIni(kav::Format("IEEE488 Active=1\r\nInstalled GPIB Card=%i\r\n", c.card), 1);
    dialogs_.ClearLog();

    CKavroApp app;
    app.libraryDir = lib_;
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(app.config->gpibCard, c.cardAfter);
    // activeAfter is kept as text for the comparison with Kavro.ini further down; its first
    // character also gives the number expected in memory.
    EXPECT_EQ(app.config->gpibActive, c.activeAfter[0] == '1' ? 1 : 0);
    if (c.bound != nullptr) {
      Dl_info info{};
      // Both names may hold copies of the same fake, which behave alike. dladdr asks the loader
      // which file the bound function lies in, and that is the only way to tell them apart here.
      ASSERT_NE(dladdr(reinterpret_cast<void*>(app.gpib.ibln), &info), 0);
      EXPECT_EQ(std::string(info.dli_fname), lib_ + "/" + c.bound);
    } else {
      // After a failed binding no entry may be left over from a library that was given up, so the
      // first step of any use can test for null.
      EXPECT_EQ(app.gpib.SendIFC, nullptr);
      EXPECT_EQ(app.gpib.ibln, nullptr);
    }
    // The settings reach Kavro.ini at exit, so the two values can be read only after this call.
    app.ExitInstance();
    EXPECT_EQ(IniValue("Remote", "Installed GPIB Card"), std::to_string(c.cardAfter));
    EXPECT_EQ(IniValue("Remote", "IEEE488 Active"), c.activeAfter);
  }
}

// A second program in the station folder says so and lets the operator go on or quit; one that
// quits writes nothing there. The lock goes with the program that held it.
TEST_F(StartupTest, ASecondProgramInTheFolderAsksWhetherToGoOn) {
  Install("FakeGpibFull", "GpibAccess.so");
  WriteIni("IEEE488 Active=0\r\n", 1);
  const std::string question = "The folder " + work_ +
                               " is in use by another Kavro. Two programs in one folder overwrite each other's settings, "
                               "sequence and reports.\n\nGo on anyway? (No ends this program.)";
  // On the heap so that it can be ended in the middle of the test, while the fixture and its
  // folders live on.
  auto first = std::make_unique<CKavroApp>();
  first->libraryDir = lib_;
  ASSERT_TRUE(first->InitInstance({}));
  EXPECT_TRUE(Messages().empty());

  struct Case {
    const char* what;
    int answer;
    bool goesOn;
  } cases[] = {{"quit", kav::IDNO, false}, {"go on", kav::IDYES, true}, {"nobody answers", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs_.ClearLog();
    // Without a queued answer the question comes back unanswered, and that must count as No.
    if (c.answer != 0) dialogs_.QueueAnswer(c.answer);
    // Removed before each start, so that its absence after a quit proves that neither InitInstance
    // nor ExitInstance wrote it.
    fs::remove(work_ + "/Kavro.ini");
    CKavroApp second;
    second.libraryDir = lib_;
    int exitCode = -1;
    EXPECT_EQ(second.InitInstance({}, &exitCode), c.goesOn);
    ASSERT_EQ(dialogs_.Log().size(), 1u);
    EXPECT_EQ(dialogs_.Log()[0].text, question);
    // The type packs several choices into one number: the lowest hex digit names the buttons, the
    // third one the default button. 0x100 there is the second button, which in a Yes/No box is No.
    EXPECT_EQ(dialogs_.Log()[0].type & 0xFu, unsigned{kav::MB_YESNO});
    EXPECT_EQ(dialogs_.Log()[0].type & 0xF00u, 0x100u);  // "No" is the default
    if (!c.goesOn) {
      EXPECT_EQ(exitCode, 1);  // a launcher tells the quit from a normal end
      second.ExitInstance();
      EXPECT_FALSE(fs::exists(work_ + "/Kavro.ini"));
    }
  }
  // In German.
  dialogs_.ClearLog();
  // The loop removed the file, so it is written again, now with language 2. The German question
  // below shows that the language is set before the folder is checked.
  WriteIni("IEEE488 Active=0\r\n", 2);
  {
    CKavroApp german;
    german.libraryDir = lib_;
    EXPECT_FALSE(german.InitInstance({}));
    ASSERT_EQ(Messages().size(), 1u);
    // The message is in a single-byte encoding where FC is the u with two dots. The literal is
    // split behind it because a hex escape takes every hex digit that follows, and the "be" of the
    // next word would be read as part of the number.
    EXPECT_EQ(Messages()[0], "Der Ordner " + work_ +
                                 " wird von einem anderen Kavro benutzt. Zwei Programme in einem Ordner \xFC" "berschreiben "
                                 "gegenseitig ihre Einstellungen, Sequenz und Berichte.\n\nTrotzdem fortfahren? (Nein "
                                 "beendet dieses Programm.)");
  }
  kav::SetLanguage(kav::LangEnglish);

  // Once the first has ended, the folder is free.
  first->ExitInstance();
  first.reset();
  dialogs_.ClearLog();
  {
    CKavroApp next;
    next.libraryDir = lib_;
    EXPECT_TRUE(next.InitInstance({}));
    EXPECT_TRUE(Messages().empty());
  }

  // A program that dies holds the folder no longer: the system drops its lock.
  const std::string lockFile = work_ + "/Kavro.lock";
  // The child reports through this pipe once it has tried for the lock. Without it the next start
  // could come before the lock is held and pass or fail by chance.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child plays the other program with plain system calls and leaves only through _exit or a
  // signal, so it never runs the test framework's or the fixture's clean-up a second time.
  if (child == 0) {
    // Opened without O_CREAT: the lock file stays behind when its programs end, and only the lock
    // on it says whether the folder is in use. LOCK_NB turns a lock still held into the answer '0'
    // instead of a hang.
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
    if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char ok = 0;
  // Blocks until the child has answered. The parent has closed its own write end by now, so a
  // child that died early gives a read of 0 bytes and not an endless wait.
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(ok, '1');
  dialogs_.ClearLog();
  {
    CKavroApp whileAlive;
    whileAlive.libraryDir = lib_;
    EXPECT_FALSE(whileAlive.InitInstance({}));
    EXPECT_EQ(Messages().size(), 1u);
  }
  ::kill(child, SIGKILL);
  int status = 0;
  // kill only sends the signal. Waiting for the child makes sure its descriptors are closed, and
  // the lock gone with them, before the next start looks.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  dialogs_.ClearLog();
  {
    CKavroApp afterDeath;
    afterDeath.libraryDir = lib_;
    EXPECT_TRUE(afterDeath.InitInstance({}));
    EXPECT_TRUE(Messages().empty());
  }
}

// Every program that went on holds the folder too: one started after the first has ended is
// still asked while the second runs.
TEST_F(StartupTest, EveryProgramInTheFolderHoldsItUntilItEnds) {
  Install("FakeGpibFull", "GpibAccess.so");
  WriteIni("IEEE488 Active=0\r\n", 1);
  auto first = std::make_unique<CKavroApp>();
  first->libraryDir = lib_;
  ASSERT_TRUE(first->InitInstance({}));
  // Queued before the start that will ask, since InitInstance does not return until the question
  // has been answered.
  dialogs_.QueueAnswer(kav::IDYES);
  auto second = std::make_unique<CKavroApp>();
  second->libraryDir = lib_;
  ASSERT_TRUE(second->InitInstance({}));
  ASSERT_EQ(Messages().size(), 1u);
  // From here only the second program, which came in by answering Yes, can be the reason for a
  // question.
  first->ExitInstance();
  first.reset();

  dialogs_.ClearLog();
  {
    CKavroApp third;
    third.libraryDir = lib_;
    // Starts at 0, the code of a normal end, so the 1 below must have been set by the quit. No
    // answer is queued, which is why this program does not go on.
    int exitCode = 0;
    EXPECT_FALSE(third.InitInstance({}, &exitCode));
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(exitCode, 1);
  }
  second->ExitInstance();
  second.reset();
  dialogs_.ClearLog();
  // With both earlier programs ended nobody holds the folder, so the start goes through without a
  // message.
  CKavroApp alone;
  alone.libraryDir = lib_;
  EXPECT_TRUE(alone.InitInstance({}));
  EXPECT_TRUE(Messages().empty());
}

// An operator account that may only read the lock file another account made is asked as well.
TEST_F(StartupTest, AnotherAccountIsAskedThroughAReadOnlyLockFile) {
  // Only root can switch to another account, so under any other user the test is skipped, not
  // passed.
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second account";
  Install("FakeGpibFull", "GpibAccess.so");
  WriteIni("IEEE488 Active=0\r\n", 1);
  CKavroApp first;
  first.libraryDir = lib_;
  ASSERT_TRUE(first.InitInstance({}));
  // Sets the mode outright, so that the other account can read but not write the file whatever the
  // umask left.
  ASSERT_EQ(::chmod((work_ + "/Kavro.lock").c_str(), 0644), 0);
  int result[2];
  ASSERT_EQ(::pipe(result), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The group is changed before the user, because a process that has given up root may no longer
  // change its group. The exit code 2 marks a failed switch and 1 a failed write, and the parent
  // prints the status.
  if (child == 0) {
    // Another account: the folder is open to it, the lock file only to read.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    // The child has its own copy of memory, so nothing it logs can be seen by the parent. It uses
    // a host of its own and sends its findings through the pipe.
    kav::ScriptedDialogHost answers;
    answers.QueueAnswer(kav::IDYES);
    kav::SetDialogHost(&answers);
    CKavroApp other;
    // InitInstance is not run here, so the folder that LockProgramFolder works on has to be set by
    // hand.
    other.config->programDir = work_;
    const bool goesOn = other.LockProgramFolder();
    const char seen[3] = {goesOn ? '1' : '0', answers.Log().size() == 1 ? '1' : '0', other.folderLock >= 0 ? '1' : '0'};
    if (::write(result[1], seen, 3) != 3) ::_exit(1);
    ::_exit(0);
  }
  ::close(result[1]);
  // One byte longer than the answer and filled with zeros, so the three characters read form a
  // terminated string for the comparison.
  char seen[4] = {};
  EXPECT_EQ(::read(result[0], seen, 3), 3);
  ::close(result[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_STREQ(seen, "111");  // went on, was asked, holds the folder
}

TEST_F(StartupTest, GpibMessagesFollowTheLanguage) {
  // No library is installed, so card 2 fails twice and both messages appear.
  WriteIni("Installed GPIB Card=2\r\n", 2);
  CKavroApp app;
  app.libraryDir = lib_;
  ASSERT_TRUE(app.InitInstance({}));
  // The language is chosen before the GPIB library is bound.
  const std::vector<std::string> texts = Messages();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], kav::FindString(KavThisModule(), 61450, kav::LangGerman));
  EXPECT_EQ(texts[1], kav::FindString(KavThisModule(), 61451, kav::LangGerman));
  // Guards the two comparisons above: if the German lookup gave the English text, both sides would
  // agree and still be wrong.
  EXPECT_NE(texts[0], kAltFailed);
}

// Settings 1 and 2 fix the language against the environment; 0 and the values outside the range, 3
// and -1, follow LC_ALL. With "de_DE.UTF-8" setting 1 still gives English, while 3 gives German.
TEST_F(StartupTest, LanguageSetting) {
  struct Case {
    int setting;
    const char* environment;  // LC_ALL
    int expected;
  };
  const Case cases[] = {
      {1, "de_DE.UTF-8", kav::LangEnglish}, {2, "C", kav::LangGerman},
      {0, "de_DE.UTF-8", kav::LangGerman},  {0, "C", kav::LangEnglish},
      {3, "de_DE.UTF-8", kav::LangGerman},  {-1, "en_US.UTF-8", kav::LangEnglish},
  };
  const char* old = getenv("LC_ALL");
  // Copied because the setenv calls below may invalidate the pointer from getenv. The optional
  // keeps "not set" apart from "set but empty", so the right one of the two can be restored.
  const std::optional<std::string> oldAll = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
  Install("FakeGpibFull", "GpibAccess.so");
  for (const Case& c : cases) {
    SCOPED_TRACE(kav::Format("Language=%i LC_ALL=%s", c.setting, c.environment));
    setenv("LC_ALL", c.environment, 1);
    fs::remove(work_ + "/Kavro.ini");
    WriteIni("", c.setting);
    CKavroApp app;
    app.libraryDir = lib_;
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(kav::GetLanguage(), c.expected);
  }
  if (oldAll) setenv("LC_ALL", oldAll->c_str(), 1);
  else unsetenv("LC_ALL");
}

// ReadComponentVersions is called without InitInstance; it needs only libraryDir. The fakes stand
// under the names of the report components, one with the "lib" prefix and one without, and both
// forms must be found. A component that is missing or has no descriptor shows dashes and does not
// borrow another module's version.
TEST_F(StartupTest, ComponentVersions) {
  Install("FakeItem", "libXlsReport.so");        // build 12
  Install("FakeBuild1000", "DatReport.so");      // build 1000, the plain name form
  Install("FakeNoDescriptor", "libXmlReport.so");  // no descriptor of its own
  CKavroApp app;
  app.libraryDir = lib_;
  app.ReadComponentVersions();

  const kav::ModuleHandle program = KavThisModule();
  ASSERT_NE(program, nullptr);
  EXPECT_STREQ(program->name, "Kavro");
  const uint16_t* v = program->version;
  // A build below 1000 is shown with three digits, from 1000 on it is left out: 2.3.4 with build
  // 12 reads "2.3.4 Build 012", 1.2.3 with build 1000 just "1.2.3". The program's own text is
  // worked out from its descriptor, so the test survives a new version number.
  const std::string programText = v[3] < 1000 ? kav::Format("%i.%i.%i Build %03i", v[0], v[1], v[2], v[3])
                                              : kav::Format("%i.%i.%i", v[0], v[1], v[2]);
  EXPECT_EQ(app.componentVersions[0], programText);
  EXPECT_EQ(app.componentVersions[1], "2.3.4 Build 012");
  EXPECT_EQ(app.componentVersions[2], "-.-.-.-");  // DocReport missing
  EXPECT_EQ(app.componentVersions[3], "1.2.3");
  EXPECT_EQ(app.componentVersions[4], "-.-.-.-");
  EXPECT_EQ(app.componentVersions[5], "-.-.-.-");  // HtmlReport missing
  const std::vector<std::pair<int, std::string>> about = {
      {1096, "Kavro Version " + programText},         {1098, "XlsReport.DLL Version 2.3.4 Build 012"},
      {1099, "DocReport.DLL Version -.-.-.-"},        {1100, "DatReport.DLL Version 1.2.3"},
      {1101, "XmlReport.DLL Version -.-.-.-"},        {1102, "HtmlReport.DLL Version -.-.-.-"}};
  EXPECT_EQ(app.AboutTexts(), about);

  // A file that exists but is no library must give the same dashes as one that is not there.
  std::ofstream(lib_ + "/Text.so") << "no library";
  chmod((lib_ + "/Text.so").c_str(), 0755);
  EXPECT_EQ(CKavroApp::GetFileVersionText(lib_ + "/Text.so"), "-.-.-.-");
  EXPECT_EQ(CKavroApp::GetFileVersionText(lib_ + "/Missing.so"), "-.-.-.-");
}

// A save killed before its rename leaves its temporary file; the next start removes those
// in every folder the program writes, and nothing else.
TEST_F(StartupTest, LeftoversOfKilledSavesGoAtStart) {
  Install("FakeGpibFull", "GpibAccess.so");
  // Lies beside work_, not in it, so TearDown does not know of it and the test removes it itself.
  const std::string outside = MakeDir("/tmp/kav_outside_XXXXXX");
  for (const char* folder : {"Seq", "Reports", "Reports/20240131", "Office", "Other"}) {
    fs::create_directories(work_ + "/" + folder);
  }
  // Written by hand because WriteIni has no place for these sections. The two files name the
  // folders Seq, Reports and Office, relative to the working directory; "Other" is named nowhere
  // and must stay untouched.
  std::ofstream(work_ + "/Kavro.ini", std::ios::binary)
      << "[Application Settings]\r\nSequence Default Directory=Seq\r\n"
      << "[Measurement Report]\r\nAuto Save Path=Reports\r\n";
  std::ofstream(work_ + "/DatReport.INI", std::ios::binary) << "[Office Export]\r\nExport Folder=Office\r\n";
  fs::create_directory_symlink(outside, work_ + "/Reports/20240201");
  struct Case {
    std::string path;
    bool old;      // last changed two minutes ago, else just now
    bool removed;
  };
  // A leftover is named with a dot, the file's own name, another dot and six characters. It goes
  // only if it is also old, so that a save still running in another program keeps its file.
  const Case cases[] = {
      {work_ + "/.Kavro.ini.a1B2c3", true, true},
      {work_ + "/.Kavro.cfg.Zz0000", true, true},
      {work_ + "/Seq/.Golden.SEQ.q1W2e3", true, true},
      {work_ + "/Reports/.P_00000007.MRP.abcdef", true, true},
      {work_ + "/Reports/20240131/.F_00000008.XML.ABCDEF", true, true},
      {work_ + "/Office/.Summary.TXT.123456", true, true},
      {work_ + "/.Kavro.ini.Fresh1", false, false},          // a save of another instance, maybe
      {work_ + "/Reports/keep.MRP", true, false},
      {work_ + "/Other/.Notes.txt.abcdef", true, false},     // a folder the program does not write
      {outside + "/.Linked.MRP.abcdef", true, false},        // behind a link in the autosave folder
  };
  // Access time and modification time, in the order utimensat expects.
  const timespec twoMinutesAgo[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(kav::WriteFileAtomic(c.path, "unfinished")) << c.path;
    if (c.old) {
      ASSERT_EQ(utimensat(AT_FDCWD, c.path.c_str(), twoMinutesAgo, 0), 0) << c.path;
    }
  }

  CKavroApp app;
  app.libraryDir = lib_;
  ASSERT_TRUE(app.InitInstance({}));
  for (const Case& c : cases) EXPECT_EQ(fs::exists(c.path), !c.removed) << c.path;
  std::error_code ignored;
  fs::remove_all(outside, ignored);
}

// An office export killed before its document took its name leaves ".Report-" and six of
// mkstemp's characters in the export folder; the next start removes those there, and no
// other name, nor the same name anywhere else.
TEST_F(StartupTest, LeftoversOfKilledOfficeExportsGoAtStart) {
  Install("FakeGpibFull", "GpibAccess.so");
  const std::string outside = MakeDir("/tmp/kav_outside_XXXXXX");
  for (const char* folder : {"Seq", "Reports", "Office", "Other"}) fs::create_directories(work_ + "/" + folder);
  std::ofstream(work_ + "/Kavro.ini", std::ios::binary)
      << "[Application Settings]\r\nSequence Default Directory=Seq\r\n"
      << "[Measurement Report]\r\nAuto Save Path=Reports\r\n";
  std::ofstream(work_ + "/DatReport.INI", std::ios::binary) << "[Office Export]\r\nExport Folder=Office\r\n";
  // Only regular files may be removed, so a folder and a link with fitting names are tried as
  // well.
  enum Kind { File, Folder, Link };
  struct Case {
    std::string path;
    Kind kind;
    bool old;  // last changed two minutes ago, else just now
    bool removed;
  };
  const std::string office = work_ + "/Office/";
  // Apart from the fresh file, each row that stays differs from a leftover in one respect: length,
  // characters, ending, case, prefix, kind or folder. All of those are old, so age cannot be what
  // spares them.
  const Case cases[] = {
      {office + ".Report-a1B2c3", File, true, true},
      {office + ".Report-ZZ0099", File, true, true},
      {office + ".Report-Fresh1", File, false, false},  // an export of another instance, maybe
      {office + ".Report-a1B2c", File, true, false},    // five characters
      {office + ".Report-a1B2c3d", File, true, false},  // seven
      {office + ".Report-a1B2c!", File, true, false},
      {office + ".Report-a1B2c3.xlsx", File, true, false},
      {office + ".report-a1B2c3", File, true, false},
      {office + "Report-a1B2c3", File, true, false},
      {office + ".Report_a1B2c3", File, true, false},
      {office + "Report_20240131_120000.xlsx", File, true, false},
      {office + ".Report-dir123", Folder, true, false},
      {office + ".Report-lnk123", Link, true, false},   // nor what it points to
      {work_ + "/.Report-a1B2c3", File, true, false},   // the exports write only in their folder
      {work_ + "/Seq/.Report-a1B2c3", File, true, false},
      {work_ + "/Reports/.Report-a1B2c3", File, true, false},
      {work_ + "/Other/.Report-a1B2c3", File, true, false},
  };
  // Carries a fitting name and gets an old date too, so it would look like a leftover to a
  // clean-up that followed the link.
  const std::string target = outside + "/.Report-tgt123";
  std::ofstream(target) << "kept";
  const timespec twoMinutesAgo[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
  for (const Case& c : cases) {
    if (c.kind == File) std::ofstream(c.path) << "unfinished";
    if (c.kind == Folder) fs::create_directory(c.path);
    if (c.kind == Link) fs::create_symlink(target, c.path);
    if (c.old) {
      // Without AT_SYMLINK_NOFOLLOW the date would go to the link's target. The link itself would
      // stay new and be kept for its age, and the row would prove nothing.
      ASSERT_EQ(utimensat(AT_FDCWD, c.path.c_str(), twoMinutesAgo, AT_SYMLINK_NOFOLLOW), 0) << c.path;
    }
  }
  ASSERT_EQ(utimensat(AT_FDCWD, target.c_str(), twoMinutesAgo, 0), 0);

  CKavroApp app;
  app.libraryDir = lib_;
  ASSERT_TRUE(app.InitInstance({}));
  // symlink_status looks at the link itself. Plain exists follows it and would report a link as
  // gone if only its target had been deleted.
  for (const Case& c : cases) EXPECT_EQ(fs::exists(fs::symlink_status(c.path)), !c.removed) << c.path;
  EXPECT_TRUE(fs::exists(target));
  std::error_code ignored;
  fs::remove_all(outside, ignored);
}

}  // namespace
