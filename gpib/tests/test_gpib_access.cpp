// GpibAccess: its exports, loading the driver at first use, failed bindings and the time-out codes.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>

#include "BusFixture.h"
#include "TestSupport.h"

namespace kav::gpibtest {
namespace {

constexpr int kErrBit = 0x8000;
// Negative as an int, and its low half 0xDEAD includes 0x8000, so a caller that only tests the
// error bit of a thread value sees a failure too.
constexpr int kBindFailedThreadValue = static_cast<int>(0xDDDDDEADu);

TEST(GpibAccessExports, OnlyTheSixteenEntryPointsAndTheAnswerWait) {
  std::set<std::string> expected(std::begin(kGpibEntryNames), std::end(kGpibEntryNames));
  expected.insert(std::begin(kGpibWaitEntryNames), std::end(kGpibWaitEntryNames));
  // Comparing whole sets catches a helper exported by accident as well as a missing entry point.
  EXPECT_EQ(ExportedNames(KAV_GPIB_ACCESS_PATH), expected);
}

TEST(GpibAccessExports, StandInDriverOffersTheDriverApi) {
  const std::set<std::string> expected = {"ibdev",   "ibwrt",       "ibrd",        "ibrsp",       "ibonl",
                                          "ibconfig", "ibask",      "ibln",        "SendIFC",     "SetRWLS",
                                          "FindLstn", "ThreadIbsta", "ThreadIberr", "ThreadIbcnt", "ThreadIbcntl",
                                          "WaitMessage", "AbortWait"};
  EXPECT_EQ(ExportedNames(KAV_GPIB_DRIVER_PATH), expected);
}

TEST(GpibAccessBinding, StatusCopiesAreZeroAndLoadNothingBeforeTheFirstDriverCall) {
  TempDir dir;
  ScopedEnv driver("KAV_GPIB_DRIVER", (dir / "missing.so").c_str());
  // The shared instance from Built() will not do here, since an earlier test may already have
  // bound its driver.
  GpibLibrary lib = GpibLibrary::FreshCopyIn(dir.Path());
  EXPECT_EQ(lib.f.ibsta(), 0);
  EXPECT_EQ(lib.f.ibcntl(), 0);
  // Had either tried to load the (missing) driver, the copies would now hold the failure.
  EXPECT_EQ(lib.f.ibsta(), 0);
}

TEST(GpibAccessBinding, WithoutTheDriverEveryCallFailsUntilTheDriverIsInstalled) {
  TempDir dir;
  const std::string driverDir = dir / "driver";
  const std::string driverPath = driverDir + "/KavGpibDriver.so";
  WriteText(dir / "GpibDevices.ini", "[Board 0]\r\n");
  ScopedEnv devices("KAV_GPIB_DEVICES", (dir / "GpibDevices.ini").c_str());
  ScopedEnv driver("KAV_GPIB_DRIVER", driverPath.c_str());
  GpibLibrary lib = GpibLibrary::FreshCopyIn(dir.Path());
  GpibFunctions& f = lib.f;

  // Filled beforehand so that the check after the failed read can show that the buffer was left
  // alone.
  char buffer[8] = "unread";
  EXPECT_EQ(f.ibrd(16, buffer, sizeof(buffer)), kErrBit);
  EXPECT_STREQ(buffer, "unread");
  EXPECT_EQ(f.ibwrt(16, "*IDN?", 5), kErrBit);
  EXPECT_EQ(f.ibsta(), kErrBit);
  // After a failed binding the count carries an errno value: ENOENT here, because no file exists
  // at the driver path.
  EXPECT_EQ(f.ibcntl(), ENOENT);
  // ibdev() returns a descriptor and not a status word, so its failure is -1 while the error bit
  // goes to the copies.
  EXPECT_EQ(f.ibdev(0, 20, 0x60, 10, 1, 0, nullptr), -1);
  EXPECT_EQ(f.ThreadIbsta(), kBindFailedThreadValue);
  EXPECT_EQ(f.ThreadIberr(), kBindFailedThreadValue);
  EXPECT_EQ(f.ThreadIbcntl(), kBindFailedThreadValue);
  EXPECT_NE(f.ThreadIbsta() & kErrBit, 0);
  int value = 7;
  EXPECT_EQ(f.ibask(0, 1, &value), kErrBit);
  EXPECT_EQ(value, 7);

  // The calls without a driver result report through the copies only.
  const uint16_t tryList[] = {20, 0xFFFF};
  uint16_t results[4] = {};
  // The value 0xFFFF ends the address list, and the last argument is the room in `results`.
  f.FindLstn(0, tryList, results, 4);
  EXPECT_EQ(f.ibsta(), kErrBit);
  EXPECT_EQ(f.ibcntl(), ENOENT);

  // Nothing of the failure is kept: the driver installed now is bound by the next call.
  std::filesystem::create_directory(driverDir);
  // Copied to the very path the variable already names, so the file's presence is all that changes
  // between the failing calls and the next one.
  CopyFile(KAV_GPIB_DRIVER_PATH, driverPath);
  f.SendIFC(0, nullptr);
  // Masked rather than compared, because a successful status may carry other bits.
  EXPECT_EQ(f.ibsta() & kErrBit, 0);
  EXPECT_EQ(f.ThreadIbsta() & kErrBit, 0);
  EXPECT_EQ(f.ibask(0, 1, &value) & kErrBit, 0);
  // `value` still held 7 from the failed call, so 0 shows that the driver has now written it.
  EXPECT_EQ(value, 0);  // the board's own address
}

TEST(GpibAccessBinding, ALibraryWithoutTheStatusFunctionsIsNoDriver) {
  TempDir dir;
  ScopedEnv driver("KAV_GPIB_DRIVER", KAV_NOT_A_GPIB_DRIVER_PATH);
  GpibLibrary lib = GpibLibrary::FreshCopyIn(dir.Path());
  EXPECT_EQ(lib.f.ibonl(16, 0), kErrBit);
  EXPECT_EQ(lib.f.ibsta(), kErrBit);
  // ENOSYS separates a library that lacks required functions from a driver file that is not there,
  // which gives ENOENT.
  EXPECT_EQ(lib.f.ibcntl(), ENOSYS);
  EXPECT_EQ(lib.f.ThreadIbsta(), kBindFailedThreadValue);
}

TEST(GpibAccessBinding, AMissingDriverFunctionFailsOnlyItsOwnCalls) {
  TempDir dir;
  ScopedEnv driver("KAV_GPIB_DRIVER", KAV_GPIB_PARTIAL_DRIVER_PATH);
  GpibLibrary lib = GpibLibrary::FreshCopyIn(dir.Path());
  GpibFunctions& f = lib.f;

  // The partial driver's ibonl() stores its descriptor as the count, so 42 in ibcntl() proves that
  // the argument arrived and that the copies were taken after the call.
  EXPECT_EQ(f.ibonl(42, 0), 0x100);
  EXPECT_EQ(f.ibsta(), 0x100);
  EXPECT_EQ(f.ibcntl(), 42);

  int16_t listening = 5;
  // The driver has no ibln(). The call fails inside GpibAccess, and the output keeps its 5.
  EXPECT_EQ(f.ibln(0, 20, 0, &listening), kErrBit);
  EXPECT_EQ(listening, 5);
  EXPECT_EQ(f.ibsta(), kErrBit);
  EXPECT_EQ(f.ibcntl(), ENOSYS);
  // The thread values are the driver's own, untouched by the failed binding.
  EXPECT_EQ(f.ThreadIbsta(), 0x100);
  // The two views differ at this point: the copies report the failed ibln(), the thread values
  // still describe the ibonl() before it.
  EXPECT_EQ(f.ThreadIbcntl(), 42);

  // The failed lookup must not undo the binding of functions that were found, and a success
  // replaces the error in the copies.
  EXPECT_EQ(f.ibonl(43, 0), 0x100);
  EXPECT_EQ(f.ibcntl(), 43);

  // A driver without the answer wait fails it; the program then polls.
  ASSERT_NE(f.WaitMessage, nullptr);
  // The pointer checked above belongs to GpibAccess itself, so it is set even though the driver
  // lacks the function; the lack shows only when the call is made.
  EXPECT_EQ(f.WaitMessage(43, 1000), kErrBit);
  EXPECT_EQ(f.ibcntl(), ENOSYS);
  EXPECT_EQ(f.AbortWait(43), kErrBit);
}

// Which driver a fresh GpibAccess loads: KAV_GPIB_DRIVER, else Kavro.ini of the
// working directory, else KavGpibDriver.so beside GpibAccess.so.
TEST(GpibAccessBinding, DriverPathFromEnvironmentThenKavroIniThenBesideTheLibrary) {
  struct Case {
    const char* name;
    bool env;            // KAV_GPIB_DRIVER set
    bool envValid;       // ... to a driver that exists
    bool ini;            // Kavro.ini names a driver
    bool iniValid;       // ... that exists
    bool besideLibrary;  // KavGpibDriver.so lies beside GpibAccess.so
    bool bound;
  } cases[] = {
      {"environment first", true, false, true, true, true, false},
      {"environment", true, true, false, false, false, true},
      {"Kavro.ini before the default", false, false, true, false, true, false},
      {"Kavro.ini", false, false, true, true, false, true},
      {"beside the library", false, false, false, false, true, true},
      {"nowhere", false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir program;
    TempDir elsewhere;
    CopyFile(KAV_GPIB_DRIVER_PATH, elsewhere / "Driver.so");
    if (c.besideLibrary) CopyFile(KAV_GPIB_DRIVER_PATH, program / "KavGpibDriver.so");
    const std::string envValue = c.envValid ? elsewhere / "Driver.so" : elsewhere / "Missing.so";
    // The null pointer unsets the variable, so a value from the surrounding environment cannot
    // decide a row.
    ScopedEnv driver("KAV_GPIB_DRIVER", c.env ? envValue.c_str() : nullptr);
    if (c.ini) {
      WriteText(program / "Kavro.ini", "[GPIB Driver]\r\nDriver Library=" +
                                           (c.iniValid ? elsewhere / "Driver.so" : elsewhere / "Missing.so") +
                                           "\r\n");
    }
    // Declared after `program`, so it is destroyed first and the process leaves the folder before
    // the folder is deleted.
    ScopedCwd cwd(program.Path());
    GpibLibrary lib = GpibLibrary::FreshCopyIn(program.Path());
    // ThreadIbsta() triggers the binding itself. The first and third rows expect failure although
    // a valid driver lies further down the order: a path that is named but wrong ends the search
    // and does not fall through to the next place.
    EXPECT_EQ(lib.f.ThreadIbsta() != kBindFailedThreadValue, c.bound);
  }
}

using GpibAccessTimeouts = BusFixture;

TEST_F(GpibAccessTimeouts, SecondsMapToTheShortestDriverCodeNotShorter) {
  struct Case {
    int seconds;
    int code;
  } cases[] = {
      {INT_MIN, 11}, {-5, 11}, {0, 11},  {1, 11},  {2, 12},   {3, 12},   {4, 13},    {10, 13},
      {11, 14},      {30, 14}, {31, 15}, {100, 15}, {101, 16}, {300, 16}, {301, 17}, {3000, 17}, {5000, 17},
  };
  // The rows sit on both sides of each step: 10 s gives 13 and 11 s gives 14, 100 s gives 15 and
  // 101 s gives 16. Zero and negative times get the same code as 1 s, and from 301 s upwards the
  // code stays at 17, even for 5000 s.
  for (const Case& c : cases) {
    const int ud = OpenTester(c.seconds);
    ASSERT_GE(ud, 0) << c.seconds;
    int code = -1;
    EXPECT_EQ(f.ibask(ud, 3, &code) & kErrBit, 0);
    EXPECT_EQ(code, c.code) << c.seconds << " s";
    // Closed in every row, so that open descriptors do not pile up over the table.
    f.ibonl(ud, 0);
  }
}

TEST_F(GpibAccessTimeouts, TheInterfaceNameArgumentChangesNothing) {
  const int withoutName = f.ibdev(0, 20, 0x60, 30, 1, 0, nullptr);
  // Opened while the first descriptor is still in use, with the name as the only difference
  // between the calls.
  const int withName = f.ibdev(0, 20, 0x60, 30, 1, 0, "gpib0");
  ASSERT_GE(withoutName, 0);
  ASSERT_GE(withName, 0);
  int codeWithout = 0;
  int codeWith = 0;
  f.ibask(withoutName, 3, &codeWithout);
  f.ibask(withName, 3, &codeWith);
  // Both were opened with 30 s, for which the table in the test above gives 14.
  EXPECT_EQ(codeWithout, 14);
  EXPECT_EQ(codeWith, 14);
  EXPECT_EQ(f.SendIFC(0, "gpib0") & kErrBit, 0);
  EXPECT_EQ(f.SendIFC(0, nullptr) & kErrBit, 0);
  f.ibonl(withoutName, 0);
  f.ibonl(withName, 0);
}

}  // namespace
}  // namespace kav::gpibtest
