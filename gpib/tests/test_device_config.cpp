// The stand-in driver's device file: address keys, endpoints and the loopback policy.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DeviceConfig.h"
#include "kav/GpibDriver.h"
#include "kav/Ini.h"

namespace kav::gpib {
namespace {

// Follows a device file through the steps of a lookup: a key becomes an address pair, a section
// becomes a BoardConfig, an address pair selects an entry, and the entry's endpoint is split and
// its host held against the loopback rule. Several tests are tables whose rows stream their input
// into the failure message, so a failing row can be identified and the remaining rows still run.
// Parsing is tested on text in memory; the last two tests use real files, namely the example
// configuration and a temporary pair of folders.
TEST(DeviceConfig, AddressKeys) {
  struct Case {
    const char* key;
    bool ok;
    int pad;
    int sad;
  } cases[] = {
      {"Address 20", true, 20, 0},    {"address 5", true, 5, 0},         {"ADDRESS 0", true, 0, 0},
      {"Address 20,96", true, 20, 96}, {"Address 20 , 126", true, 20, 126}, {"Address 3,0", true, 3, 0},
      {"Address 31", false, 0, 0},    {"Address 5,12", false, 0, 0},     {"Address 5,127", false, 0, 0},
      {"Address -1", false, 0, 0},    {"Address x", false, 0, 0},        {"Address", false, 0, 0},
      {"Address20", false, 0, 0},     {"Address 5,", false, 0, 0},       {"Addresses 5", false, 0, 0},
  };
  // The rows mark the limits: primary 0 passes and 31 fails, while secondary 0, 96 and 126 pass
  // and 12 and 127 fail. Case and blanks around the comma do not matter, but the blank after
  // "Address" is required.
  for (const Case& c : cases) {
    // Starting from -1 shows that the parser writes both values: "Address 20" has to set the
    // secondary address to 0, not leave it alone. After a refusal the outputs are not examined.
    int pad = -1;
    int sad = -1;
    EXPECT_EQ(ParseAddressKey(c.key, pad, sad), c.ok) << c.key;
    if (c.ok) {
      EXPECT_EQ(pad, c.pad) << c.key;
      EXPECT_EQ(sad, c.sad) << c.key;
    }
  }
}

TEST(DeviceConfig, BoardSectionReadInFileOrderFirstAddressWins) {
  IniFile ini;
  ini.SetText(
      "[Board 1]\r\nAddress 4=127.0.0.1:1\r\n"
      "[board 0]\r\nPrimary Address=3\r\nAddress 20,96=127.0.0.1:5025\r\nAddress 31=127.0.0.1:9\r\n"
      "address 20, 96=127.0.0.1:6000\r\nAddress 5= localhost:7000 \r\nAllow Remote Hosts=1\r\n");
  // The section is written "[board 0]" and comes second in the text, so neither its case nor its
  // position may matter.
  const BoardConfig board0 = ParseBoardConfig(ini, 0);
  ASSERT_TRUE(board0.present);
  EXPECT_EQ(board0.primaryAddress, 3);
  EXPECT_TRUE(board0.allowRemoteHosts);
  // Four address lines shrink to two entries: primary 31 is out of range, and "20, 96" repeats the
  // pair 20,96 despite its different spacing.
  ASSERT_EQ(board0.devices.size(), 2u);
  EXPECT_EQ(board0.devices[0].pad, 20);
  EXPECT_EQ(board0.devices[0].sad, 96);
  // The first line for the pair wins, so port 6000 from the repeated line must not appear.
  EXPECT_EQ(board0.devices[0].endpoint, "127.0.0.1:5025");
  EXPECT_EQ(board0.devices[1].pad, 5);
  // The blanks around the value in the file are gone.
  EXPECT_EQ(board0.devices[1].endpoint, "localhost:7000");

  // Board 1 sets neither option, so it must show the defaults and nothing carried over from board
  // 0.
  const BoardConfig board1 = ParseBoardConfig(ini, 1);
  EXPECT_TRUE(board1.present);
  EXPECT_FALSE(board1.allowRemoteHosts);
  EXPECT_EQ(board1.primaryAddress, 0);
  EXPECT_FALSE(ParseBoardConfig(ini, 2).present);
}

TEST(DeviceConfig, SecondaryAddressFallsBackToThePrimaryEntryOnly) {
  BoardConfig config;
  config.present = true;
  config.devices = {{20, 0, "a"}, {20, 97, "b"}, {7, 96, "c"}};
  EXPECT_EQ(FindDevice(config, 20, 0)->endpoint, "a");
  EXPECT_EQ(FindDevice(config, 20, 97)->endpoint, "b");
  // There is no entry for 20,96. The lookup falls back to 20 with secondary 0 and does not take
  // the neighbouring 97.
  EXPECT_EQ(FindDevice(config, 20, 96)->endpoint, "a");
  // An exact match needs no entry for the bare primary address.
  EXPECT_EQ(FindDevice(config, 7, 96)->endpoint, "c");
  // A device that only answers at a secondary address is not there without one.
  EXPECT_EQ(FindDevice(config, 7, 0), nullptr);
  EXPECT_EQ(FindDevice(config, 8, 96), nullptr);
}

TEST(DeviceConfig, Endpoints) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    const char* port;
  } cases[] = {
      {"127.0.0.1:5025", true, "127.0.0.1", "5025"}, {" localhost:1 ", true, "localhost", "1"},
      {"[::1]:5025", true, "::1", "5025"},           {"host.example:65535", true, "host.example", "65535"},
      {"127.0.0.1", false, "", ""},                  {"127.0.0.1:0", false, "", ""},
      {"127.0.0.1:65536", false, "", ""},            {":5025", false, "", ""},
      {"::1:5025", false, "", ""},                   {"[::1]5025", false, "", ""},
      {"127.0.0.1:50x", false, "", ""},              {"", false, "", ""},
  };
  // Ports run from 1 to 65535, so 0 and 65536 fail. An IPv6 host needs brackets, which are removed
  // from the result; without them "::1:5025" does not show where the address ends.
  for (const Case& c : cases) {
    Endpoint e;
    EXPECT_EQ(SplitEndpoint(c.text, e), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(e.host, c.host) << c.text;
      EXPECT_EQ(e.port, c.port) << c.text;
    }
  }
}

TEST(DeviceConfig, OnlyLoopbackHostsUnlessRemoteHostsAreAllowed) {
  struct Case {
    const char* host;
    bool loopback;
  } cases[] = {
      {"127.0.0.1", true},      {"127.1.2.3", true},  {"localhost", true},         {"LocalHost", true},
      {"::1", true},            {"::ffff:127.0.0.1", true}, {"10.1.2.3", false},   {"0.0.0.0", false},
      {"128.0.0.1", false},     {"::", false},        {"::ffff:10.0.0.1", false}, {"localhost.example", false},
      {"instrument.lab", false}, {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLoopbackHost(c.host), c.loopback) << c.host;
    EXPECT_EQ(IsHostAllowed(c.host, false), c.loopback) << c.host;
    // With remote hosts allowed the host is not judged at all: even the empty one passes.
    EXPECT_TRUE(IsHostAllowed(c.host, true)) << c.host;
  }
}

TEST(DeviceConfig, TheExampleFileDescribesTheTesterAndOneInstrument) {
  IniFile ini(KAV_GPIB_EXAMPLE_DEVICES_PATH);
  ASSERT_TRUE(ini.Load());
  const BoardConfig config = ParseBoardConfig(ini, 0);
  ASSERT_TRUE(config.present);
  EXPECT_FALSE(config.allowRemoteHosts);
  ASSERT_EQ(config.devices.size(), 2u);
  const DeviceEntry* tester = FindDevice(config, 20, kFirstSad);
  ASSERT_NE(tester, nullptr);
  // FindDevice() would also accept an entry without a secondary address, so this confirms that the
  // match was exact.
  EXPECT_EQ(tester->sad, kFirstSad);
  for (const DeviceEntry& e : config.devices) {
    Endpoint endpoint;
    EXPECT_TRUE(SplitEndpoint(e.endpoint, endpoint)) << e.endpoint;
    // Tested with remote hosts off, as the file itself leaves them, so each endpoint in the
    // example has to be a loopback one.
    EXPECT_TRUE(IsHostAllowed(endpoint.host, false)) << e.endpoint;
  }
}

// Which device file the driver reads: the environment's, the working folder's, the one
// beside the driver; a file in both folders is the working folder's (a station's own
// devices win over the installation's).
TEST(DeviceConfig, DeviceFileFromTheEnvironmentTheWorkingFolderOrBesideTheDriver) {
  namespace fs = std::filesystem;
  // An array and not a pointer to a literal, because mkdtemp() writes the final name into it.
  char pattern[] = "/tmp/kav_devices_file_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  const fs::path working = root / "station";
  const fs::path driver = root / "bin";
  fs::create_directories(working);
  fs::create_directories(driver);
  const std::string inWorking = (working / kDevicesFileName).string();
  const std::string besideDriver = (driver / kDevicesFileName).string();
  const struct {
    const char* name;
    const char* environment;
    bool workingHasOne;
    bool driverHasOne;
    std::string chosen;
  } cases[] = {
      {"the environment names it", "/etc/kavro/devices.ini", true, true, "/etc/kavro/devices.ini"},
      {"an empty variable counts as unset", "", true, false, inWorking},
      {"only the working folder has one", nullptr, true, false, inWorking},
      {"both have one", nullptr, true, true, inWorking},
      {"only the driver's folder has one", nullptr, false, true, besideDriver},
      {"none: named where it is looked for first", nullptr, false, false, inWorking},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts with both files gone. Removing a file that does not exist is not an error,
    // so the first row needs no special case.
    fs::remove(inWorking);
    fs::remove(besideDriver);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // choice is made.
    if (c.workingHasOne) std::ofstream(inWorking) << "[Board 0]\n";
    if (c.driverHasOne) std::ofstream(besideDriver) << "[Board 0]\n";
    // The path from the environment is expected back unchanged although the test does not create
    // it, and the last row likewise expects a path with no file behind it. A returned name is
    // therefore no proof that the file exists.
    EXPECT_EQ(ChooseDevicesFile(c.environment, working.string(), driver.string()), c.chosen);
  }
  // A folder named like the file is no device file.
  fs::remove(inWorking);
  // The name now exists in the working folder, but as a directory, so a plain existence check
  // would choose wrongly.
  fs::create_directory(inWorking);
  std::ofstream(besideDriver) << "[Board 0]\n";
  EXPECT_EQ(ChooseDevicesFile(nullptr, working.string(), driver.string()), besideDriver);
  fs::remove_all(root);
}

}  // namespace
}  // namespace kav::gpib
