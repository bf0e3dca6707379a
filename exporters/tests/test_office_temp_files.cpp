// The office exports' temporary file: an export that fails part-way leaves nothing of it in the export folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "ExportExcel.h"
#include "ExportWord.h"
#include "ReportScript.h"
#include "office/OfficeTestSupport.h"

namespace kav::test {
namespace {

struct Format {
  const char* name;
  bool workbook;
  const char* failed;  // the start of the message the operator gets
};

void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

const Format kFormats[] = {
    {"Xlsx", true, "The workbook could not be saved in the export folder:\n"},
    {"Docx", false, "The document could not be saved in the export folder:\n"},
};

// A limit on the size of the files the process writes, in place while it lives. Writing past
// it fails with EFBIG (the signal that would end the process is ignored meanwhile).
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Ok() const { return ok_; }

private:
  rlimit old_{};
  sighandler_t oldSignal_ = SIG_DFL;
  bool ok_ = false;
};

class OfficeTempFile : public OfficeExportTest, public ::testing::WithParamInterface<Format> {
protected:
  OfficeTempFile()
      : OfficeExportTest(GetParam().workbook ? ExportExcel::Automation() : ExportWord::Automation()) {}

  void Export() {
    if (GetParam().workbook) {
      ExportExcel e;
      PlayReportScript(e, 0);
    } else {
      ExportWord e;
      PlayReportScript(e, 0);
    }
  }

  // Moves the program folder down a chain of folders until the export folder's path is
  // `length` characters long, with the settings of the fixture.
  void DeepProgramFolder(size_t length) {
    std::string dir = programDir_;
    const size_t want = length - std::string("/out").size();
    while (dir.size() < want) dir += "/" + std::string(std::min<size_t>(200, want - dir.size() - 1), 'd');
    ASSERT_EQ(dir.size(), want);
    std::filesystem::create_directories(dir);
    programDir_ = dir;
    SetOfficeSetting("Export Folder", "out");
    SetOfficeSetting("Open Exported Document", "0");
  }

  std::vector<std::string> ExportFolderFiles() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(ExportFolder(), ec), end; !ec && it != end; it.increment(ec))
      names.push_back(it->path().filename().string());
    return names;
  }
};

// Each failure comes after the temporary file was made and written to.
TEST_P(OfficeTempFile, AFailedExportLeavesNoTemporaryFile) {
  struct FailurePoint {
    const char* name;
    rlim_t fileSizeLimit;       // 0: none
    size_t exportFolderLength;  // 0: the fixture's folder
    bool exception;             // the writing throws once the file is written
    bool message;               // the operator is told
  };
  // The temporary name (".Report-XXXXXX") fits within PATH_MAX in a folder this long, the
  // file's own name ("Report_YYYYMMDD_HHMMSS.xlsx") does not: the writing succeeds and the
  // naming fails.
  constexpr size_t kNameTooLong = 4074;
  const FailurePoint points[] = {
      {"the document stops growing part-way", 1024, 0, false, true},
      {"the writing ends in an exception", 0, 0, true, true},
      {"the finished document cannot take its name", 0, kNameTooLong, false, true},
  };
  for (const FailurePoint& p : points) {
    SCOPED_TRACE(p.name);
    host_.Reset();
    dialogs_.ClearLog();
    if (p.exportFolderLength != 0) DeepProgramFolder(p.exportFolderLength);
    std::filesystem::create_directories(ExportFolder());
    if (p.exception) host_.InjectFault("File", "Write", 0);
    if (p.fileSizeLimit != 0) {
      FileSizeLimit limit(p.fileSizeLimit);
      ASSERT_TRUE(limit.Ok());
      Export();
    } else {
      Export();
    }
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), p.message ? 1u : 0u);
    if (p.message) {
      EXPECT_EQ(messages[0].rfind(GetParam().failed, 0), 0u) << messages[0];
    }
    EXPECT_TRUE(host_.WrittenFiles().empty());
    EXPECT_EQ(ExportFolderFiles(), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(OfficeExports, OfficeTempFile, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kav::test
