// Tests of the atomic file writer and the file helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kav/Files.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kav_files_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    chmod(dir_.c_str(), 0700);
    fs::remove_all(dir_);
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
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
  std::string binary("a\0b\r\n\xFF", 6);
  ASSERT_TRUE(kav::WriteFileAtomic(path, binary, &error)) << error;
  EXPECT_EQ(Slurp(path), binary);
  ASSERT_TRUE(kav::WriteFileAtomic(path, "", &error)) << error;
  EXPECT_EQ(Slurp(path), "");
  EXPECT_EQ(Entries(), 1u) << "a temporary file was left behind";
}

TEST_F(FilesTest, AtomicWriteKeepsPermissions) {
  std::string path = dir_ + "/mode.txt";
  ASSERT_TRUE(kav::WriteFileAtomic(path, "x"));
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
  EXPECT_EQ(Entries(), 0u);

  std::string path = dir_ + "/keep.txt";
  ASSERT_TRUE(kav::WriteFileAtomic(path, "old"));
  fs::create_directory(dir_ + "/sub");
  error.clear();
  EXPECT_FALSE(kav::WriteFileAtomic(dir_ + "/sub", "x", &error));  // a folder is not replaced
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(dir_ + "/sub"));
  EXPECT_FALSE(kav::WriteFileAtomic("", "x", &error));

  if (geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
  ASSERT_EQ(chmod(dir_.c_str(), 0500), 0);
  EXPECT_FALSE(kav::WriteFileAtomic(path, "new", &error));
  ASSERT_EQ(chmod(dir_.c_str(), 0700), 0);
  EXPECT_EQ(Slurp(path), "old");
  ASSERT_EQ(chmod(path.c_str(), 0400), 0);
  EXPECT_FALSE(kav::WriteFileAtomic(path, "new", &error));
  EXPECT_EQ(Slurp(path), "old");
  EXPECT_EQ(Entries(), 2u);
}

TEST_F(FilesTest, ReadFileRespectsCap) {
  std::string path = dir_ + "/hundred.bin";
  ASSERT_TRUE(kav::WriteFileAtomic(path, std::string(100, 'z')));
  std::string data = "unchanged";
  EXPECT_FALSE(kav::ReadFile(path, data, 99));
  EXPECT_EQ(data, "unchanged");
  ASSERT_TRUE(kav::ReadFile(path, data, 100));
  EXPECT_EQ(data, std::string(100, 'z'));
  EXPECT_FALSE(kav::ReadFile(dir_ + "/none", data));
  EXPECT_FALSE(kav::ReadFile(dir_, data));
}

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
  EXPECT_FALSE(kav::FileExists(dir_));
  EXPECT_FALSE(kav::FileExists(""));
}
