// Tests of the plug-in loader (which libraries become items, names, version texts) and of the GPIB binding.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kav/Dialogs.h"
#include "kav/Trace.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"

namespace fs = std::filesystem;

namespace {

// Shared by the whole program because the trace sink is a plain function with no context argument,
// so lines from one scan stay until someone clears them. Tests that check for a trace clear the
// list before the scan they look at.
std::vector<std::string> g_traces;
void CollectTrace(const char* text) { g_traces.emplace_back(text); }

// Matches a substring of a single traced line, so the tables can give just the reason and leave
// out the path, which changes with each temporary folder.
bool Traced(const std::string& part) {
  for (const std::string& t : g_traces)
    if (t.find(part) != std::string::npos) return true;
  return false;
}

// A fresh folder to load from, and an application object that loads from it.
class PluginLoaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A writable array and not a literal, because mkdtemp replaces the X characters in place with
    // the name it created.
    char pattern[] = "/tmp/kav_loader_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // mkdtemp creates the folder with mode 0700. A plain 0755 is the common starting point, and
    // the folder tests change it from there.
    chmod(dir_.c_str(), 0755);
    app_.libraryDir = dir_;
    g_traces.clear();
    kav::SetTraceSink(&CollectTrace);
    // The dialog host is global, so the previous one is kept here and put back in TearDown.
    oldHost_ = kav::GetDialogHost();
    kav::SetDialogHost(&dialogs_);
  }
  void TearDown() override {
    // Has to happen before the fixture is destroyed: dialogs_ is a member, and the global host
    // pointer would otherwise outlive it.
    kav::SetDialogHost(oldHost_);
    kav::SetTraceSink(nullptr);
    std::error_code ignored;
    // The error_code overload does not throw, so a failed clean-up does not turn a passing test
    // into a failing one. Libraries still mapped keep working after their files are unlinked.
    fs::remove_all(dir_, ignored);
  }

  // Copies fake library `fake` (a target of tests/plugins) into the folder as `name`.
  std::string Install(const std::string& fake, const std::string& name, mode_t mode = 0755) {
    const std::string to = dir_ + "/" + name;
    // A new file, never rewritten in place: the old one may still be mapped.
    std::error_code ignored;
    fs::remove(to, ignored);
    // With default options copy_file throws when the source is missing or the target exists. A
    // wrong fake name therefore fails the test at once instead of looking like a library that was
    // refused.
    fs::copy_file(std::string(KAV_FAKE_PLUGIN_DIR) + "/" + fake + ".so", to);
    // Set explicitly, because copy_file carries over the permissions of the source and the
    // loader's decision depends on the mode of the copy.
    chmod(to.c_str(), mode);
    return to;
  }
  std::string WriteText(const std::string& name, const std::string& text) {
    const std::string to = dir_ + "/" + name;
    // The temporary stream is closed at the end of this statement, so the text is fully on disk
    // before the mode is set and the folder is scanned.
    std::ofstream(to) << text;
    // Not writable by group or others, so that a refusal comes from the content or the name and
    // not from the permissions.
    chmod(to.c_str(), 0755);
    return to;
  }

  std::string dir_;
  CKavroApp app_;
  kav::ScriptedDialogHost dialogs_;
  kav::DialogHost* oldHost_ = nullptr;
};

// One file placed alone in the folder, with what a scan must make of it. A non-null name means
// accepted; otherwise the item lists must stay empty.
struct LoadCase {
  const char* what;
  const char* fake;      // fake library, or null for a text file
  const char* fileName;  // name in the folder
  mode_t mode;
  const char* name;      // accepted item's name; null when refused
  const char* trace;     // part of the traced reason of a refusal; null when nothing is traced
};

// Exactly 80 characters, which is why it breaks off inside a word at "lo". The accepted name is
// expected to stop there, the same limit that is passed to GetName in
// OneBadLibraryDoesNotStopTheScan.
const char* const kLongName80 =
    "Fake Item whose name runs on and on, well past the eighty characters that the lo";

// Several rows install the same FakeItem and differ only in mode or file name, which pins the
// cause of the result. Mode 0555 is accepted, 0775 fails on the group write bit and 0757 on the
// write bit for others; "libFakeItem.so" and "FakeItem.so.1" fail on the name alone.
const LoadCase kLoadCases[] = {
    {"good item", "FakeItem", "FakeItem.so", 0755, "Fake Item", nullptr},
    {"second item", "FakeItemB", "FakeItemB.so", 0755, "Fake Item B", nullptr},
    {"build 1000", "FakeBuild1000", "FakeBuild1000.so", 0755, "Fake Build 1000", nullptr},
    {"name without terminator", "FakeLongName", "FakeLongName.so", 0755, kLongName80, nullptr},
    {"read-only file", "FakeItem", "ReadOnly.so", 0555, "Fake Item", nullptr},
    {"other framework layout", "FakeForeignTag", "FakeForeignTag.so", 0755, nullptr, "another framework layout"},
    {"GetName throws", "FakeNameThrows", "FakeNameThrows.so", 0755, nullptr, "threw"},
    {"no module descriptor", "FakeNoDescriptor", "FakeNoDescriptor.so", 0755, nullptr, "no module descriptor"},
    {"library without InitTestItem", "FakeGpibFull", "GpibAccess.so", 0755, nullptr, nullptr},
    {"group-writable", "FakeItem", "FakeItem.so", 0775, nullptr, "writable by group or others"},
    {"writable by others", "FakeItem", "FakeItem.so", 0757, nullptr, "writable by group or others"},
    {"not a library", nullptr, "Broken.so", 0755, nullptr, "Broken.so skipped"},
    {"system shared library", "FakeItem", "libFakeItem.so", 0755, nullptr,
     "libFakeItem.so skipped: a shared library of the system (lib*.so)"},
    {"other extension", "FakeItem", "FakeItem.so.1", 0755, nullptr, nullptr},
};

TEST_F(PluginLoaderTest, AcceptsOnlyGoodItems) {
  for (const LoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    // The folder is emptied between rows, since a library left from an earlier row would be loaded
    // as well and break the count of one.
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path(), ignored);
    // Two neighbouring rows expect the same "writable by group or others" text, so a line left
    // from the first could satisfy the second.
    g_traces.clear();
    if (c.fake != nullptr) Install(c.fake, c.fileName, c.mode);
    else WriteText(c.fileName, "not a shared library\n");

    app_.LoadTestItems();

    if (c.name != nullptr) {
      // Fatal on a mismatch, because the checks below index element 0.
      ASSERT_EQ(app_.loadedItems.size(), 1u);
      EXPECT_EQ(app_.itemNames, (kav::StringList{c.name}));
      EXPECT_EQ(app_.itemPaths, (kav::StringList{dir_ + "/" + c.fileName}));
      ASSERT_EQ(app_.itemVersions.size(), 1u);
      // The item loads its own strings through the handle the loader stored.
      ASSERT_NE(app_.loadedItems[0]->ModuleHandle, nullptr);
      // Compared with the name of the fake library and not of the file: the row that installs
      // FakeItem as ReadOnly.so still expects "FakeItem".
      EXPECT_STREQ(app_.loadedItems[0]->ModuleHandle->name, c.fake);
    } else {
      EXPECT_TRUE(app_.loadedItems.empty());
      EXPECT_TRUE(app_.itemNames.empty());
      EXPECT_TRUE(app_.itemVersions.empty());
      // Rows without a trace text, such as GpibAccess.so without InitTestItem, are judged by the
      // empty lists above.
      if (c.trace != nullptr) {
        EXPECT_TRUE(Traced(c.trace)) << c.trace;
      }
    }
  }
}

// A state of the plug-in folder itself. The files in it stay the same throughout, so the outcome
// depends on the folder's mode and owner.
struct FolderCase {
  const char* what;
  mode_t mode;
  bool otherOwner;      // the folder belongs to another user (needs root to arrange)
  const char* refusal;  // the traced reason; null when the folder is used
};

// Any write bit for group or others refuses the folder: 0775 has 020, 0757 has 002, 01777 has
// both. The sticky bit in 01777 makes no difference, although it limits who may delete files
// there.
const FolderCase kFolderCases[] = {
    {"private folder", 0700, false, nullptr},
    {"folder readable by all", 0755, false, nullptr},
    {"group-writable folder", 0775, false, "writable by group or others"},
    {"folder writable by others", 0757, false, "writable by group or others"},
    {"sticky folder writable by all", 01777, false, "writable by group or others"},
    {"folder of another user", 0755, true, "owned by another user (uid 65534)"},
};

// Whoever may put files into the folder chooses the code that runs: neither the items
// nor the GPIB library are loaded from such a folder.
TEST_F(PluginLoaderTest, FolderOthersMayWriteIsRefused) {
  // Both libraries get the default mode 0755, which is acceptable for a file, so a refusal below
  // can only come from the folder.
  Install("FakeItem", "FakeItem.so");
  Install("FakeGpibFull", "GpibAccess.so");
  for (const FolderCase& c : kFolderCases) {
    SCOPED_TRACE(c.what);
    // Giving a folder to another user needs root, so without it this row is passed over and the
    // others still run.
    if (c.otherOwner && geteuid() != 0) continue;
    ASSERT_EQ(chmod(dir_.c_str(), c.mode), 0);
    if (c.otherOwner) {
      ASSERT_EQ(chown(dir_.c_str(), 65534, 65534), 0);
    }
    g_traces.clear();
    // Clears what an earlier row bound; otherwise the null check on gpibLibrary after a refusal
    // could see the library of the row before.
    app_.gpibLibrary = nullptr;
    app_.gpib = kav::GpibFunctions{};

    app_.LoadTestItems();
    // The name is given without folder or extension; the file it stands for here is GpibAccess.so
    // in dir_.
    const bool gpibBound = app_.BindGpibLibrary("GpibAccess");

    if (c.refusal == nullptr) {
      EXPECT_EQ(app_.itemNames, (kav::StringList{"Fake Item"}));
      EXPECT_TRUE(gpibBound);
    } else {
      EXPECT_TRUE(app_.loadedItems.empty());
      // The full line is expected, folder path included, which ties the reason to the folder and
      // not to one of the files in it.
      EXPECT_TRUE(Traced("plug-in folder " + dir_ + " refused: " + c.refusal)) << c.refusal;
      EXPECT_FALSE(gpibBound);
      EXPECT_EQ(app_.gpibLibrary, nullptr);
    }
    if (c.otherOwner) {
      // Ownership goes back to the running user, so a row added after this one would not be
      // refused for the owner left over from here.
      ASSERT_EQ(chown(dir_.c_str(), geteuid(), getegid()), 0);
    }
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  }
}

// Reads in binary mode so that the bytes match the file exactly. A file that cannot be opened
// gives an empty vector, which the caller's size check catches.
std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Describes how much of a good plug-in reaches the disk. When text is set it is written instead
// and length is not used.
struct CutCase {
  const char* what;
  size_t length;        // bytes of the plug-in kept
  const char* text;     // written instead of the plug-in, when not null
  const char* refusal;  // part of the traced reason; null when the item loads
};

// A plug-in cut short would end the program with SIGBUS inside dlopen: the loader
// skips it like any library that does not load, and goes on.
TEST_F(PluginLoaderTest, PluginCutShortIsSkipped) {
  const std::vector<char> whole = FileBytes(std::string(KAV_FAKE_PLUGIN_DIR) + "/FakeItem.so");
  // Makes sure a whole ELF header is there before it is copied out of the buffer.
  ASSERT_GT(whole.size(), sizeof(ElfW(Ehdr)));
  ElfW(Ehdr) header{};
  // Copied with memcpy and not read through a cast pointer, since the bytes of a char buffer carry
  // no alignment guarantee for ELF structures.
  std::memcpy(&header, whole.data(), sizeof header);
  std::vector<ElfW(Phdr)> loads;
  for (int i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment{};
    std::memcpy(&segment, whole.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    // Keeps the loadable segments only, in the order of the program header table. The cut
    // positions are computed from them, so they follow the library however it was built.
    if (segment.p_type == PT_LOAD) loads.push_back(segment);
  }
  ASSERT_GE(loads.size(), 2u);
  const ElfW(Phdr)& code = loads[1];
  const ElfW(Phdr)& last = loads.back();
  // With more than 2 bytes, half of the size is at least 1 and less than the whole, so the cut
  // falls strictly inside the segment.
  ASSERT_GT(code.p_filesz, 2u);
  // The last case subtracts one byte from this size; a segment with no bytes in the file would put
  // that cut before the segment starts.
  ASSERT_GT(last.p_filesz, 0u);

  // Each length ends the file in a different structure, and the reason must name that one. 40
  // bytes keep the ELF magic but not the whole header, which takes 64 bytes in a 64-bit file. The
  // next cut keeps two program headers and 5 bytes of the third. The intact row shows that the
  // copying itself does no harm.
  const CutCase cases[] = {
      {"intact", whole.size(), nullptr, nullptr},
      {"empty", 0, nullptr, "not an ELF file"},
      {"inside the ELF header", 40, nullptr, "cut short: the file ends inside its ELF header"},
      {"inside the program headers", header.e_phoff + 2 * sizeof(ElfW(Phdr)) + 5, nullptr,
       "cut short: the file ends inside its program headers"},
      {"inside the code segment", code.p_offset + code.p_filesz / 2, nullptr,
       "cut short: the file ends inside its loadable segments"},
      {"one byte short of the last segment", last.p_offset + last.p_filesz - 1, nullptr,
       "cut short: the file ends inside its loadable segments"},
      {"text under a library's name", 0, "not a shared library\n", "not an ELF file"},
  };
  int n = 0;
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path(), ignored);
    g_traces.clear();
    // A new name each time: a file dlopen mapped once is never rewritten.
    const std::string name = "Cut" + std::to_string(n++) + ".so";
    if (c.text != nullptr) {
      WriteText(name, c.text);
    } else {
      // The temporary stream closes at the end of the statement, so exactly c.length bytes are in
      // the file when the loader opens it. Length 0 still creates an empty file.
      std::ofstream(dir_ + "/" + name, std::ios::binary).write(whole.data(), static_cast<std::streamsize>(c.length));
      chmod((dir_ + "/" + name).c_str(), 0755);
    }

    app_.LoadTestItems();

    if (c.refusal == nullptr) {
      EXPECT_EQ(app_.itemNames, (kav::StringList{"Fake Item"}));
    } else {
      EXPECT_TRUE(app_.loadedItems.empty());
      // The name differs for each case, so the expected line can only come from this file.
      EXPECT_TRUE(Traced("Kavro: " + dir_ + "/" + name + " skipped: " + c.refusal)) << c.refusal;
    }
  }
}

TEST_F(PluginLoaderTest, DirectoryIsNotAPlugin) {
  // The name ends in .so, so the extension does not rule it out and the check of the file type has
  // to.
  ASSERT_TRUE(fs::create_directory(dir_ + "/Folder.so"));
  app_.LoadTestItems();
  EXPECT_TRUE(app_.loadedItems.empty());
  EXPECT_TRUE(Traced("not a regular file"));
}

// Nine files of which three are good items. The others fail in different ways, one by throwing
// from GetName, and none of them may end the scan or leave an entry in just some of the lists.
TEST_F(PluginLoaderTest, OneBadLibraryDoesNotStopTheScan) {
  Install("FakeNameThrows", "AAThrows.so");
  Install("FakeItem", "FakeItem.so");
  Install("FakeForeignTag", "FakeForeignTag.so");
  Install("FakeNoDescriptor", "FakeNoDescriptor.so");
  Install("FakeItemB", "FakeItemB.so");
  Install("FakeGpibFull", "GpibAccess.so");
  Install("FakeBuild1000", "FakeBuild1000.so");
  WriteText("Broken.so", "nothing");
  WriteText("Readme.txt", "nothing");

  app_.LoadTestItems();

  ASSERT_EQ(app_.loadedItems.size(), 3u);
  ASSERT_EQ(app_.itemNames.size(), 3u);
  ASSERT_EQ(app_.itemVersions.size(), 3u);
  ASSERT_EQ(app_.itemPaths.size(), 3u);
  // A copy is sorted because the folder is read in no fixed order. Sorting itemNames itself would
  // break the match by index that is checked below.
  std::vector<std::string> names = app_.itemNames;
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Fake Build 1000", "Fake Item", "Fake Item B"}));
  // The lists stay parallel: each name belongs to the item at its index.
  for (size_t i = 0; i < app_.loadedItems.size(); ++i) {
    // One byte more than the 80 passed to GetName and zeroed, so a name that fills all 80
    // characters is still terminated.
    char name[81] = {};
    app_.loadedItems[i]->GetName(name, 80);
    EXPECT_EQ(app_.itemNames[i], name);
  }

  // A second scan starts afresh.
  app_.LoadTestItems();
  EXPECT_EQ(app_.loadedItems.size(), 3u);
  EXPECT_EQ(app_.itemNames.size(), 3u);
}

// The version text of one item ends in the time of its file, so the test sets that time first. The
// other item shows the short form without build or time.
TEST_F(PluginLoaderTest, VersionTexts) {
  const std::string good = Install("FakeItem", "FakeItem.so");
  const std::string big = Install("FakeBuild1000", "FakeBuild1000.so");
  std::tm local{};
  // tm counts years from 1900 and months from 0, so 121 and 2 mean March 2021. The weekday is not
  // set here; the expected "Thu" follows from the date.
  local.tm_year = 2021 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 4;
  local.tm_hour = 5;
  local.tm_min = 6;
  local.tm_sec = 7;
  // Lets mktime work out whether summer time applies, so 05:06:07 is local time in whatever zone
  // the test runs.
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  const timespec times[2] = {{when, 0}, {when, 0}};
  // Must come after Install, since copying creates a new file with the current time, and before
  // the scan that builds the version texts.
  ASSERT_EQ(utimensat(AT_FDCWD, good.c_str(), times, 0), 0);

  app_.LoadTestItems();

  ASSERT_EQ(app_.loadedItems.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    // The order of the two items is not fixed, so the expected text is chosen by name and not by
    // index.
    if (app_.itemNames[i] == "Fake Item") {
      EXPECT_EQ(app_.itemVersions[i], "2.3.4 Build 012 - Thu Mar  4 05:06:07 2021");
    } else {
      EXPECT_EQ(app_.itemVersions[i], "1.2.3");
    }
  }
}

// Equal names are both kept as separate items. A lookup by name returns the one at the lower index
// and tells upper from lower case.
TEST_F(PluginLoaderTest, SameNameTwice) {
  Install("FakeItem", "FakeItem.so");
  Install("FakeItem", "FakeItemCopy.so");
  app_.LoadTestItems();
  ASSERT_EQ(app_.loadedItems.size(), 2u);
  EXPECT_EQ(app_.itemNames, (kav::StringList{"Fake Item", "Fake Item"}));
  EXPECT_NE(app_.loadedItems[0], app_.loadedItems[1]);
  EXPECT_EQ(app_.FindTestItem("Fake Item"), app_.loadedItems[0]);
  EXPECT_EQ(app_.FindTestItem("fake item"), nullptr);
}

TEST_F(PluginLoaderTest, OwnSymbolIgnoresDependencies) {
  // The descriptor-less plug-in links KavFunc, which has a descriptor: dlsym alone finds that one.
  const std::string path = Install("FakeNoDescriptor", "FakeNoDescriptor.so");
  void* library = CKavroApp::OpenLibrary(path);
  ASSERT_NE(library, nullptr);
  // Shows the trap: dlsym on a handle also searches the libraries it depends on, so a descriptor
  // is found although the plug-in has none.
  EXPECT_NE(dlsym(library, KAV_MODULE_DESCRIPTOR_SYMBOL), nullptr);
  EXPECT_EQ(CKavroApp::OwnSymbol(library, KAV_MODULE_DESCRIPTOR_SYMBOL), nullptr);
  // The counterpart: a symbol the plug-in does define must still be found, so OwnSymbol cannot
  // pass by returning null for everything.
  EXPECT_NE(CKavroApp::OwnSymbol(library, "InitTestItem"), nullptr);
  dlclose(library);
}

// ---- GPIB binding

std::string LibraryOf(void* function) {
  // dladdr reports the file of the library that contains the address. A null or unknown function
  // gives an empty string, so a comparison with a real path fails without a crash.
  Dl_info info{};
  if (function == nullptr || dladdr(function, &info) == 0 || info.dli_fname == nullptr) return std::string();
  return info.dli_fname;
}

// Puts the sixteen required functions into one list so that tests can loop over them. WaitMessage
// and AbortWait are left out because a library may lack them; NoSlotBound checks them separately.
std::vector<void*> Slots(const kav::GpibFunctions& g) {
  return {reinterpret_cast<void*>(g.SendIFC),  reinterpret_cast<void*>(g.SetRWLS),
          reinterpret_cast<void*>(g.ibdev),    reinterpret_cast<void*>(g.ThreadIbsta),
          reinterpret_cast<void*>(g.ThreadIberr), reinterpret_cast<void*>(g.ThreadIbcntl),
          reinterpret_cast<void*>(g.ibconfig), reinterpret_cast<void*>(g.ibonl),
          reinterpret_cast<void*>(g.ibrsp),    reinterpret_cast<void*>(g.ibrd),
          reinterpret_cast<void*>(g.ibwrt),    reinterpret_cast<void*>(g.ibask),
          reinterpret_cast<void*>(g.FindLstn), reinterpret_cast<void*>(g.ibsta),
          reinterpret_cast<void*>(g.ibcntl),   reinterpret_cast<void*>(g.ibln)};
}

bool NoSlotBound(const kav::GpibFunctions& g) {
  for (void* slot : Slots(g))
    if (slot != nullptr) return false;
  return g.WaitMessage == nullptr && g.AbortWait == nullptr;
}

using PluginLoaderGpibTest = PluginLoaderTest;

TEST_F(PluginLoaderGpibTest, BindsAllSixteenFromTheNamedLibrary) {
  const std::string path = Install("FakeGpibFull", "GpibAccess.so");
  ASSERT_TRUE(app_.BindGpibLibrary("GpibAccess"));
  EXPECT_NE(app_.gpibLibrary, nullptr);
  for (void* slot : Slots(app_.gpib)) EXPECT_EQ(LibraryOf(slot), path);
  // Starts at 0, so the 1 expected below must have been written by the library through the bound
  // pointer.
  int16_t listening = 0;
  EXPECT_EQ(app_.gpib.ibln(0, 20, 0, &listening), 0x100);
  EXPECT_EQ(listening, 1);
  EXPECT_EQ(app_.gpib.ibdev(0, 20, 96, 10, 1, 0, "hpib"), 20);
}

TEST_F(PluginLoaderGpibTest, FailuresLeaveNoSlotBound) {
  Install("FakeGpibFull", "GpibAccess.so");
  Install("FakeGpibNoIbln", "GpibAccessAlt.so");
  // A complete library is bound first, so the failure that follows has to clear real pointers and
  // not just leave empty ones alone.
  ASSERT_TRUE(app_.BindGpibLibrary("GpibAccess"));

  // The last name is missing: nothing of the library may be called, nor of the one before.
  EXPECT_FALSE(app_.BindGpibLibrary("GpibAccessAlt"));
  EXPECT_TRUE(NoSlotBound(app_.gpib));
  EXPECT_TRUE(Traced("lacks GPIB_ibln"));

  // Bound again so that the missing library also fails over a working one. Here the file does not
  // exist at all, where the case above had a file lacking one function.
  ASSERT_TRUE(app_.BindGpibLibrary("GpibAccess"));
  EXPECT_FALSE(app_.BindGpibLibrary("NoSuchLibrary"));
  EXPECT_TRUE(NoSlotBound(app_.gpib));
  EXPECT_EQ(app_.gpibLibrary, nullptr);

  // Code from a file anyone in the group may change is not run.
  Install("FakeGpibFull", "GpibAccess.so", 0775);
  EXPECT_FALSE(app_.BindGpibLibrary("GpibAccess"));
  EXPECT_TRUE(NoSlotBound(app_.gpib));
}

// The optional answer wait is bound with the sixteen, from the same library, and only with
// its abort. Each case binds over a library that has both, so what is left is its own.
TEST_F(PluginLoaderGpibTest, BindsTheAnswerWaitWithItsAbortOrNeither) {
  struct Case {
    const char* what;
    const char* fake;
    bool bound;
  };
  const Case cases[] = {
      {"wait and abort", "FakeGpibWait", true},
      {"a wait without its abort", "FakeGpibWaitNoAbort", false},
      {"no wait", "FakeGpibFull", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The two libraries have different file names, so LibraryOf can tell a pointer left from the
    // first binding from one set by the second.
    const std::string before = Install("FakeGpibWait", "GpibAccessAlt.so");
    ASSERT_TRUE(app_.BindGpibLibrary("GpibAccessAlt"));
    ASSERT_EQ(LibraryOf(reinterpret_cast<void*>(app_.gpib.WaitMessage)), before);
    const std::string path = Install(c.fake, "GpibAccess.so");
    ASSERT_TRUE(app_.BindGpibLibrary("GpibAccess"));
    if (c.bound) {
      EXPECT_EQ(LibraryOf(reinterpret_cast<void*>(app_.gpib.WaitMessage)), path);
      EXPECT_EQ(LibraryOf(reinterpret_cast<void*>(app_.gpib.AbortWait)), path);
    } else {
      // Binding still succeeds in these cases: a missing wait or abort costs only this pair, and a
      // lone wait is dropped as well.
      EXPECT_EQ(app_.gpib.WaitMessage, nullptr);
      EXPECT_EQ(app_.gpib.AbortWait, nullptr);
    }
  }
}

// State before the choice, the files present, and what must hold afterwards. In the rows that load
// a library, choice 1 leads to GpibAccess.so and choice 2 to GpibAccessAlt.so.
struct SwitchCase {
  const char* what;
  int card;             // gpibCard before
  int choice;           // the dialog's controller choice
  bool standardThere;   // GpibAccess.so present
  bool alternativeThere;
  bool result;
  int cardAfter;
  uint8_t activeAfter;
  bool message;         // 61448 shown
  const char* bound;    // library bound afterwards (file name), null: none
};

// Going from card 1 to 2 with both files present ends with card 2 and the alternative bound.
// Without the alternative, card and active both drop to 0 and the message appears, even though the
// standard library is there.
const SwitchCase kSwitchCases[] = {
    {"unchanged choice binds nothing", 1, 1, true, true, true, 1, 1, false, nullptr},
    {"to the alternative", 1, 2, true, true, true, 2, 1, false, "GpibAccessAlt.so"},
    {"to the standard", 2, 1, true, true, true, 1, 1, false, "GpibAccess.so"},
    {"alternative missing, no fall-back", 1, 2, true, false, false, 0, 0, true, nullptr},
    {"standard missing", 2, 1, false, true, false, 0, 0, true, nullptr},
};

TEST_F(PluginLoaderGpibTest, RemotePortDialogChoice) {
  for (const SwitchCase& c : kSwitchCases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    fs::remove(dir_ + "/GpibAccess.so", ignored);
    fs::remove(dir_ + "/GpibAccessAlt.so", ignored);
    if (c.standardThere) Install("FakeGpibFull", "GpibAccess.so");
    if (c.alternativeThere) Install("FakeGpibFull", "GpibAccessAlt.so");
    // Starts with nothing bound. In the unchanged row this makes an early return visible: the
    // slots are still empty although GpibAccess.so could have been loaded.
    app_.gpibLibrary = nullptr;
    app_.gpib = kav::GpibFunctions{};
    app_.config->gpibCard = c.card;
    app_.config->gpibActive = 1;
    // The log would otherwise still hold the message of an earlier row and upset the count of one.
    dialogs_.ClearLog();

    EXPECT_EQ(app_.SwitchGpibCard(c.choice), c.result);

    EXPECT_EQ(app_.config->gpibCard, c.cardAfter);
    EXPECT_EQ(app_.config->gpibActive, c.activeAfter);
    const auto log = dialogs_.Log();
    if (c.message) {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].text, kav::app::AppString(61448));
    } else {
      EXPECT_TRUE(log.empty());
    }
    if (c.bound != nullptr) {
      // One slot stands for the library here; that all sixteen come from the same file is checked
      // in BindsAllSixteenFromTheNamedLibrary.
      EXPECT_EQ(LibraryOf(reinterpret_cast<void*>(app_.gpib.ibsta)), dir_ + "/" + c.bound);
    } else {
      EXPECT_TRUE(NoSlotBound(app_.gpib));
    }
  }
}

}  // namespace
