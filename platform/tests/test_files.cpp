// Tests of the atomic file writer and the file helpers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "kav/Files.h"

namespace {

namespace fs = std::filesystem;

// Runs the file helpers against real files: atomic saving, capped reading, path joining, existence
// checks and the removal of leftover temporaries. SetUp gives each fixture test a private folder,
// so counting or listing its entries shows whether a save left anything beside its target. Test
// files are written through WriteFileAtomic itself but read back through Slurp, which does not
// rely on ReadFile. The cleanup tests obtain real leftovers by letting the kernel kill a child
// process in the middle of a save, then mix them with files whose names nearly match.
class FilesTest : public testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/kav_files_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // A test may stop at a failed assertion while the folder is still 0500; without write
    // permission on it, remove_all could not delete its entries.
    chmod(dir_.c_str(), 0700);
    fs::remove_all(dir_);
  }
  // Binary mode keeps every byte as stored. A file that cannot be opened also yields an empty
  // string, so an expected "" needs a second check that the file is there.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Counts direct children only, with hidden files and subfolders included, which is why a
  // dot-named temporary shows up here.
  size_t Entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  std::string dir_;
};

}  // namespace

TEST_F(FilesTest, AtomicWriteReplacesContent) {
  std::string path = dir_ + "/data.bin";
  std::string error;
  ASSERT_TRUE(kav::WriteFileAtomic(path, "first version, rather long", &error)) << error;
  EXPECT_EQ(Slurp(path), "first version, rather long");
  // The explicit length of 6 (a, NUL, b, CR, LF, 0xFF) keeps the bytes behind the NUL; building
  // from the literal alone would stop after "a".
  std::string binary("a\0b\r\n\xFF", 6);
  ASSERT_TRUE(kav::WriteFileAtomic(path, binary, &error)) << error;
  EXPECT_EQ(Slurp(path), binary);
  ASSERT_TRUE(kav::WriteFileAtomic(path, "", &error)) << error;
  EXPECT_EQ(Slurp(path), "");
  // Three saves to one path must still leave one entry.
  EXPECT_EQ(Entries(), 1u) << "a temporary file was left behind";
}

TEST_F(FilesTest, AtomicWriteKeepsPermissions) {
  std::string path = dir_ + "/mode.txt";
  ASSERT_TRUE(kav::WriteFileAtomic(path, "x"));
  // 0640 differs from the 0600 that mkstemp gives a new file, so the mode survives a replacing
  // save only if it is carried over from the old file.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(kav::WriteFileAtomic(path, "y"));
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(FilesTest, FailureLeavesOldFileAndNoTemporary) {
  std::string error;
  EXPECT_FALSE(kav::WriteFileAtomic(dir_ + "/missing/data.txt", "x", &error));
  EXPECT_FALSE(error.empty());
  // Zero entries also shows that the absent parent folder was not created on the way.
  EXPECT_EQ(Entries(), 0u);

  std::string path = dir_ + "/keep.txt";
  ASSERT_TRUE(kav::WriteFileAtomic(path, "old"));
  fs::create_directory(dir_ + "/sub");
  error.clear();
  EXPECT_FALSE(kav::WriteFileAtomic(dir_ + "/sub", "x", &error));  // a folder is not replaced
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(dir_ + "/sub"));
  EXPECT_FALSE(kav::WriteFileAtomic("", "x", &error));

  // The checks above hold for root too, so they run before the skip; those below depend on
  // permission bits being enforced.
  if (geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
  // Without write permission on the folder no temporary can be created in it, although the target
  // file itself is still writable.
  ASSERT_EQ(chmod(dir_.c_str(), 0500), 0);
  EXPECT_FALSE(kav::WriteFileAtomic(path, "new", &error));
  ASSERT_EQ(chmod(dir_.c_str(), 0700), 0);
  EXPECT_EQ(Slurp(path), "old");
  // Renaming over a file needs permission on the folder only, so a read-only target is refused
  // only if its own mode is looked at as well.
  ASSERT_EQ(chmod(path.c_str(), 0400), 0);
  EXPECT_FALSE(kav::WriteFileAtomic(path, "new", &error));
  EXPECT_EQ(Slurp(path), "old");
  // The two entries are keep.txt and sub; none of the failed saves added a third.
  EXPECT_EQ(Entries(), 2u);
}

TEST_F(FilesTest, ReadFileRespectsCap) {
  std::string path = dir_ + "/hundred.bin";
  ASSERT_TRUE(kav::WriteFileAtomic(path, std::string(100, 'z')));
  std::string data = "unchanged";
  // The cap is inclusive: 100 bytes fail against 99 and pass against 100. A refused read leaves
  // the caller's string as it was.
  EXPECT_FALSE(kav::ReadFile(path, data, 99));
  EXPECT_EQ(data, "unchanged");
  ASSERT_TRUE(kav::ReadFile(path, data, 100));
  EXPECT_EQ(data, std::string(100, 'z'));
  EXPECT_FALSE(kav::ReadFile(dir_ + "/none", data));
  // Linux lets a folder be opened read-only, so a successful open is not enough to count as a
  // readable file.
  EXPECT_FALSE(kav::ReadFile(dir_, data));
}

// Exactly one slash joins two non-empty parts, whichever side brought its own: "a\" and "\b" give
// "a/b". Backslashes inside either part turn into slashes too. An empty part adds no separator,
// and the root folder "/" keeps its single slash.
TEST(FilesPaths, JoinPath) {
  struct Case {
    const char* folder;
    const char* name;
    const char* expected;
  } cases[] = {
      {"a", "b", "a/b"},           {"a/", "b", "a/b"},          {"a/", "/b", "a/b"},
      {"a\\", "\\b", "a/b"},       {"C:\\x\\y", "z.ini", "C:/x/y/z.ini"},
      {"", "b", "b"},              {"/", "b", "/b"},            {"a", "", "a"},
      {"/opt/kav", "Seq\\one.seq", "/opt/kav/Seq/one.seq"},
  };
  for (const auto& c : cases) EXPECT_EQ(kav::JoinPath(c.folder, c.name), c.expected) << c.folder << " + " << c.name;
}

TEST_F(FilesTest, FileExists) {
  std::string path = dir_ + "/here";
  ASSERT_TRUE(kav::WriteFileAtomic(path, "1"));
  EXPECT_TRUE(kav::FileExists(path));
  EXPECT_FALSE(kav::FileExists(dir_ + "/not-here"));
  // Only files count: a folder that exists still gives false.
  EXPECT_FALSE(kav::FileExists(dir_));
  EXPECT_FALSE(kav::FileExists(""));
}

namespace {

// A folder's entries, links and folders included.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Saves `size` bytes to `path` in a child process that may write only `limit` bytes to a
// file: the kernel kills it inside the write, before the rename, as a power cut or a kill
// would. Returns the name of the temporary file it leaves.
std::string KilledSave(const std::string& dir, const std::string& name, size_t size, rlim_t limit) {
  // Taken before the fork, so that whatever name is new afterwards must come from the child's
  // save.
  const std::set<std::string> before = Names(dir);
  const pid_t child = fork();
  if (child == 0) {
    // SIGXFSZ dumps core by default; a limit of zero keeps a core file from appearing among the
    // entries being compared.
    const rlimit noCore{0, 0};
    const rlimit fileSize{limit, limit};
    setrlimit(RLIMIT_CORE, &noCore);
    // Writing beyond this limit raises SIGXFSZ, whose default action ends the process at once,
    // with no chance to clean up.
    setrlimit(RLIMIT_FSIZE, &fileSize);
    kav::WriteFileAtomic(dir + "/" + name, std::string(size, 'k'));
    // Reached only if the save survived, which the status check below then reports. _exit ends the
    // child without running the exit handlers or flushing the stdio buffers copied from the
    // parent.
    _exit(0);
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the save was not killed: " << status;
  std::string left;
  // Stays empty when the child left nothing new, which the callers' prefix checks then catch.
  for (const std::string& n : Names(dir)) {
    if (before.count(n) == 0) left = n;
  }
  return left;
}

// Sets both times 120 seconds back, past the 60-second age the tests use. The nofollow flag makes
// a link's own times change, not its target's.
void MakeOld(const std::string& path) {
  const timespec twoMinutesAgo[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), twoMinutesAgo, AT_SYMLINK_NOFOLLOW), 0) << path;
}

}  // namespace

TEST_F(FilesTest, LeftoversOfKilledSavesAreRemovedAndNothingElse) {
  ASSERT_TRUE(kav::WriteFileAtomic(dir_ + "/Kavro.ini", "[Remote]\r\nTimeout=60\r\n"));
  // Two saves killed half-way, over a file that exists and of one that does not yet.
  const std::string killed = KilledSave(dir_, "Kavro.ini", 1 << 20, 4096);
  const std::string killedNew = KilledSave(dir_, "Report 7.MRP", 1 << 20, 4096);
  // A temporary is named after its target: a dot, the target's name, another dot and a random
  // suffix. rfind with position 0 tests for a prefix.
  ASSERT_EQ(killed.rfind(".Kavro.ini.", 0), 0u) << killed;
  ASSERT_EQ(killedNew.rfind(".Report 7.MRP.", 0), 0u) << killedNew;
  // The kernel lets the write run up to the limit and signals on the next byte, so exactly 4096 of
  // the 1048576 bytes are on disk.
  EXPECT_EQ(fs::file_size(dir_ + "/" + killed), 4096u);

  // A leftover's name is a dot, a usable file name, a dot and six letters or digits. Taking the
  // first dot and the last seven characters off ".Kavro.cfg.bak.a1B2c3" leaves "Kavro.cfg.bak", so
  // it goes; "..a1B2c3" leaves nothing and "...a1B2c3" leaves ".", so both stay.
  struct Case {
    const char* name;
    bool removed;
  } files[] = {
      {".Kavro.cfg.bak.a1B2c3", true},   // the name may hold dots
      {"..profile.Zz09aA", true},        // of a file whose name starts with a dot
      {"Kavro.ini.a1B2c3", false},       // no leading dot
      {".Kavro.ini.a1B2c", false},       // five characters
      {".Kavro.ini.a1B2c3d", false},     // seven
      {".Kavro.ini.a1-2c3", false},      // not from mkstemp's set
      {".Kavro.ini.a1\xE4" "2c3", false},
      {".Kavro.ini_a1B2c3", false},      // no dot before them
      {"..a1B2c3", false},               // no name
      {"...a1B2c3", false},              // "." is no file's name
      {".Kavro.ini.a1B2c3.swp", false},
      {"Kavro.cfg", false},
  };
  for (const Case& c : files) ASSERT_TRUE(kav::WriteFileAtomic(dir_ + "/" + c.name, "x")) << c.name;
  // Links and folders of a leftover's name, and leftovers behind them: never touched.
  const std::string outside = dir_ + "-outside";
  fs::create_directory(outside);
  ASSERT_TRUE(kav::WriteFileAtomic(outside + "/.target.a1B2c3", "elsewhere"));
  fs::create_symlink(outside + "/.target.a1B2c3", dir_ + "/.link.a1B2c3");
  fs::create_symlink(outside, dir_ + "/.folderlink.a1B2c3");
  fs::create_directory(dir_ + "/.folder.a1B2c3");
  ASSERT_TRUE(kav::WriteFileAtomic(dir_ + "/.folder.a1B2c3/.inner.a1B2c3", "inside"));

  // An age of 0 makes files written a moment ago eligible. The four are the two killed saves and
  // the two table rows marked true.
  EXPECT_EQ(kav::RemoveStaleTemporaryFiles(dir_, 0), 4);
  const std::set<std::string> left = Names(dir_);
  EXPECT_EQ(left.count(killed), 0u);
  EXPECT_EQ(left.count(killedNew), 0u);
  for (const Case& c : files) EXPECT_EQ(left.count(c.name), c.removed ? 0u : 1u) << c.name;
  EXPECT_EQ(Slurp(dir_ + "/Kavro.ini"), "[Remote]\r\nTimeout=60\r\n");
  EXPECT_TRUE(fs::is_symlink(dir_ + "/.link.a1B2c3"));
  EXPECT_TRUE(fs::is_symlink(dir_ + "/.folderlink.a1B2c3"));
  EXPECT_EQ(Slurp(outside + "/.target.a1B2c3"), "elsewhere");
  // The inner file has a leftover's name, so its survival shows that the cleanup does not descend
  // into subfolders.
  EXPECT_EQ(Slurp(dir_ + "/.folder.a1B2c3/.inner.a1B2c3"), "inside");
  fs::remove_all(outside);
}

TEST_F(FilesTest, ATemporaryFileStillInUseStays) {
  // Both suffixes, Fresh1 and Old123, are six letters and digits, so the names match equally and
  // age alone decides.
  const std::string fresh = dir_ + "/.Kavro.ini.Fresh1";
  const std::string old = dir_ + "/.Kavro.cfg.Old123";
  ASSERT_TRUE(kav::WriteFileAtomic(fresh, "being written"));
  ASSERT_TRUE(kav::WriteFileAtomic(old, "left behind"));
  MakeOld(old);
  EXPECT_EQ(kav::RemoveStaleTemporaryFiles(dir_, 60), 1);
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_FALSE(fs::exists(old));
  // A folder that does not exist counts as nothing removed, not as an error value.
  EXPECT_EQ(kav::RemoveStaleTemporaryFiles(dir_ + "/none", 0), 0);

  // Another user's file of that name is no save of ours.
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const std::string foreign = dir_ + "/.Kavro.ini.Other1";
  ASSERT_TRUE(kav::WriteFileAtomic(foreign, "theirs"));
  ASSERT_EQ(chown(foreign.c_str(), 4242, 4242), 0);
  // With a matching name and sufficient age, the owner is the only thing left that can keep this
  // file.
  MakeOld(foreign);
  EXPECT_EQ(kav::RemoveStaleTemporaryFiles(dir_, 60), 0);
  EXPECT_TRUE(fs::exists(foreign));
}
