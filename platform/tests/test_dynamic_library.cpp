// Tests of the checks before a library is loaded: who may write its folder and file, whether its ELF image is whole.
#include "kav/DynamicLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The number is also spelled out in the expected "uid 65534" texts, so both must change together.
constexpr uid_t kOtherUser = 65534;

class LibraryChecks : public ::testing::Test {
protected:
  void SetUp() override {
    // A writable array is needed because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/kav_dynlib_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // mkdtemp creates the folder with mode 0700. This lets others read and enter it but still not
    // write.
    chmod(dir_.c_str(), 0755);
  }
  void TearDown() override {
    // With an error code, a failed removal doesn't throw out of TearDown.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_ + "/" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::string dir_;
};

// The bytes of a real shared library: the one that holds the checks.
std::vector<uint8_t> PlatformLibraryBytes() {
  // dladdr finds the loaded image that contains the address of CheckElfFile, and that image's file
  // is read back. Failure gives an empty vector, which the size assertion of the test catches.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&kav::CheckElfFile), &info) == 0 || info.dli_fname == nullptr) return {};
  std::ifstream in(info.dli_fname, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// This is a view into the vector, so assigning through it edits the image. The buffer must hold a
// full header, and the reference is not to be used after a resize.
ElfW(Ehdr)& Header(std::vector<uint8_t>& bytes) { return *reinterpret_cast<ElfW(Ehdr)*>(bytes.data()); }

// The program header of the last loadable segment (the one that reaches furthest into the file).
ElfW(Phdr)& LastLoad(std::vector<uint8_t>& bytes) {
  // The table is found through e_phoff and e_phnum, so call this while those are still intact and
  // the image has at least one PT_LOAD entry.
  const ElfW(Ehdr)& h = Header(bytes);
  auto* table = reinterpret_cast<ElfW(Phdr)*>(bytes.data() + h.e_phoff);
  ElfW(Phdr)* last = nullptr;
  for (int i = 0; i < h.e_phnum; ++i)
    if (table[i].p_type == PT_LOAD) last = &table[i];
  return *last;
}

// Each change damages one aspect of an otherwise valid library, so the refusal can be traced to a
// single check.
struct ElfCase {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> change;
  const char* refusal;  // part of the reason; null: the file passes
};

TEST_F(LibraryChecks, ElfImageMustBeWholeAndFitThisProgram) {
  const std::vector<uint8_t> library = PlatformLibraryBytes();
  ASSERT_GT(library.size(), sizeof(ElfW(Ehdr)));
  using Bytes = std::vector<uint8_t>;
  // The magic is judged before the length: four correct bytes count as a cut-short ELF file, while
  // an empty file is no ELF file at all. The cut inside the program headers keeps the first entry
  // and three bytes of the next. The cut inside a segment drops just the last byte that the
  // segment needs.
  const ElfCase cases[] = {
      {"intact", [](Bytes&) {}, nullptr},
      {"empty", [](Bytes& b) { b.clear(); }, "not an ELF file"},
      {"another format", [](Bytes& b) { std::memcpy(b.data(), "\x7f" "ELG", 4); }, "not an ELF file"},
      {"only the magic", [](Bytes& b) { b.resize(4); }, "cut short: the file ends inside its ELF header"},
      {"cut inside the ELF header", [](Bytes& b) { b.resize(40); }, "cut short: the file ends inside its ELF header"},
      {"cut inside the program headers",
       [](Bytes& b) { b.resize(Header(b).e_phoff + Header(b).e_phentsize + 3); },
       "cut short: the file ends inside its program headers"},
      {"cut inside a loadable segment",
       [](Bytes& b) { b.resize(LastLoad(b).p_offset + LastLoad(b).p_filesz - 1); },
       "cut short: the file ends inside its loadable segments"},
      {"a segment that reaches past the end", [](Bytes& b) { LastLoad(b).p_filesz = b.size(); },
       "loadable segments"},
      {"a segment whose end overflows",
       [](Bytes& b) {
         // The sum of offset and size wraps: UINT64_MAX - 0x10 + 0x20 comes out as 15, which would
         // seem to fit in any file. The check must therefore notice the overflow and not merely
         // compare the sum with the file size.
         LastLoad(b).p_offset = UINT64_MAX - 0x10;
         LastLoad(b).p_filesz = 0x20;
       },
       "loadable segments"},
      {"program headers whose end overflows", [](Bytes& b) { Header(b).e_phoff = UINT64_MAX - 8; },
       "program headers"},
      {"another word size", [](Bytes& b) { Header(b).e_ident[EI_CLASS] = ELFCLASS32; }, "ELF class"},
      {"another byte order", [](Bytes& b) { Header(b).e_ident[EI_DATA] = ELFDATA2MSB; }, "byte order"},
      {"another machine",
       [](Bytes& b) { Header(b).e_machine = Header(b).e_machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64; },
       "another machine"},
      {"a program, not a library", [](Bytes& b) { Header(b).e_type = ET_EXEC; }, "not a shared library"},
      {"another ELF header size", [](Bytes& b) { Header(b).e_ehsize = 52; }, "ELF header of 52 bytes"},
      {"another program header size", [](Bytes& b) { Header(b).e_phentsize = 32; }, "program headers of 32 bytes"},
      {"no program headers", [](Bytes& b) { Header(b).e_phnum = 0; }, "0 program headers"},
  };
  int n = 0;
  for (const ElfCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case damages its own copy, so changes never add up.
    std::vector<uint8_t> bytes = library;
    c.change(bytes);
    const std::string path = WriteFile("case" + std::to_string(n++) + ".so", bytes);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string why;
    const bool whole = kav::CheckElfFile(fd, &why);
    close(fd);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(whole) << why;
    } else {
      EXPECT_FALSE(whole);
      EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
    }
  }
}

// Here refusal is compared as the whole text, not searched for as in ElfCase.
struct FolderCase {
  const char* what;
  mode_t mode;
  bool otherOwner;  // needs root to arrange
  const char* refusal;  // null: trusted
};

TEST_F(LibraryChecks, FolderThatOthersMayWriteIsRefused) {
  // One write bit for group (0775) or for others (0757) is enough to refuse. The sticky bit in
  // 01777 doesn't excuse it, though it limits who may delete or rename entries.
  const FolderCase cases[] = {
      {"private", 0700, false, nullptr},
      {"readable by all", 0755, false, nullptr},
      {"group-writable", 0775, false, "writable by group or others"},
      {"writable by others", 0757, false, "writable by group or others"},
      {"sticky and writable by all", 01777, false, "writable by group or others"},
      {"owned by another user", 0755, true, "owned by another user (uid 65534)"},
  };
  int n = 0;
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.otherOwner && geteuid() != 0) continue;  // only root can give a folder away
    const std::string folder = dir_ + "/folder" + std::to_string(n++);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The mode given to mkdir is filtered by the umask: under 022, 0775 would become 0755 and the
    // case would wrongly pass as private. chmod sets the bits exactly.
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    if (c.otherOwner) {
      ASSERT_EQ(chown(folder.c_str(), kOtherUser, kOtherUser), 0);
    }
    std::string why;
    const bool trusted = kav::CheckLibraryFolder(folder, &why);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(trusted) << why;
    } else {
      EXPECT_FALSE(trusted);
      EXPECT_EQ(why, c.refusal);
    }
  }
  // The same string serves both calls, and the exact comparison at the end shows that a new reason
  // replaces the old text.
  std::string why;
  EXPECT_FALSE(kav::CheckLibraryFolder(dir_ + "/missing", &why));
  EXPECT_NE(why.find("cannot be read"), std::string::npos) << why;
  WriteFile("plain", {1, 2, 3});
  EXPECT_FALSE(kav::CheckLibraryFolder(dir_ + "/plain", &why));
  EXPECT_EQ(why, "not a folder");
}

// There is no null reason here: the file is plain text, so even the fully trusted cases end in a
// refusal.
struct OpenCase {
  const char* what;
  mode_t folderMode;
  mode_t fileMode;
  bool otherOwner;  // the file belongs to another user (needs root)
  const char* reason;
};

// The refusals come before dlopen: a text file shows which check stopped it, since
// passing them all ends in the ELF check's "not an ELF file".
TEST_F(LibraryChecks, OpenLibraryChecksFolderFileAndImageFirst) {
  // Each of the last three cases spoils one thing only, so its reason can come from just one
  // check. Mode 0555 shows that a file its owner can't write is accepted too.
  const OpenCase cases[] = {
      {"all trusted", 0755, 0755, false, "not an ELF file"},
      {"read-only file", 0755, 0555, false, "not an ELF file"},
      {"folder others may write", 0777, 0755, false, "its folder is writable by group or others"},
      {"file the group may write", 0755, 0775, false, "writable by group or others"},
      {"file of another user", 0755, 0755, true, "owned by another user (uid 65534)"},
  };
  int n = 0;
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.otherOwner && geteuid() != 0) continue;
    const std::string folder = dir_ + "/folder" + std::to_string(n++);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/Item.so";
    // The text is written before the file's mode is set, because 0555 would stop an ordinary user
    // from opening it for writing.
    std::ofstream(path) << "not a library\n";
    ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);
    if (c.otherOwner) {
      ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0);
    }
    // The folder gets its final mode last, once everything inside is in place.
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    std::string why;
    EXPECT_EQ(kav::OpenLibrary(path, &why), nullptr);
    // Whole texts are compared because the file's "writable by group or others" is also contained
    // in the folder's reason. A search would not tell which of the two checks refused.
    EXPECT_EQ(why, c.reason);
  }
}

}  // namespace
