// Reading the stand-in GPIB driver's device file and the loopback policy for its endpoints.
#include "DeviceConfig.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>

#include <cstdlib>
#include <cstring>

#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/GpibDriver.h"
#include "kav/Ini.h"
#include "kav/Text.h"
#include "kav/Trace.h"

namespace kav::gpib {
namespace {

constexpr int kMaxPad = 30;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

using kav::StartsWithNoCase;
constexpr std::string_view Trim(std::string_view s) { return kav::TrimBlanks(s); }

// Decimal digits only, at most `max`; anything else is not a number here.
bool ParseSmall(std::string_view s, int max, int& value) {
  s = Trim(s);
  // The six-character cap keeps the sum at 999999 or less, so the loop below cannot overflow an
  // int. Leading zeros count towards it: "000020" gives 20, while "0000020" is refused.
  if (s.empty() || s.size() > 6) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > max) return false;
  value = v;
  return true;
}

}  // namespace

std::string ChooseDevicesFile(const char* environment, const std::string& workingFolder,
                              const std::string& driverFolder) {
  // The environment's path is returned without checking that it exists, so a wrong one shows up as
  // that file missing and does not fall back to another folder.
  if (environment != nullptr && *environment != '\0') return environment;
  const std::string working = kav::JoinPath(workingFolder, kDevicesFileName);
  if (kav::FileExists(working)) return working;
  if (!driverFolder.empty()) {
    const std::string beside = kav::JoinPath(driverFolder, kDevicesFileName);
    if (kav::FileExists(beside)) return beside;
  }
  return working;
}

namespace {

// The folder of the library this code is linked into (the driver), empty when unknown.
std::string DriverFolder() {
  Dl_info info{};
  // The address of this very function makes dladdr report the library that holds it, whichever
  // program loaded it.
  if (dladdr(reinterpret_cast<void*>(&DriverFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  const std::string self = info.dli_fname;
  const size_t slash = self.rfind('/');
  if (slash == std::string::npos) return {};
  // A slash at index 0 is kept, so "/a.so" gives "/" and not an empty string, which would read as
  // unknown; "/opt/kav/a.so" gives "/opt/kav".
  return self.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

std::string DevicesFilePath() {
  const char* environment = std::getenv("KAV_GPIB_DEVICES");
  const std::string path = ChooseDevicesFile(environment, "", DriverFolder());
  if (environment != nullptr && *environment != '\0') {
    Trace("KavGpibDriver: device file %s (KAV_GPIB_DEVICES)\n", path.c_str());
  } else if (path == kDevicesFileName) {
    Trace("KavGpibDriver: device file %s of the working folder%s\n", path.c_str(),
          kav::FileExists(path) ? "" : " (missing there and beside the driver)");
  } else {
    Trace("KavGpibDriver: device file %s beside the driver (the working folder has none)\n", path.c_str());
  }
  return path;
}

bool ParseAddressKey(std::string_view key, int& pad, int& sad) {
  key = Trim(key);
  constexpr std::string_view kPrefix = "Address";
  if (!StartsWithNoCase(key, kPrefix)) return false;
  std::string_view rest = key.substr(kPrefix.size());
  // The blank is required, so "Address20" and "Addresses 20" are not taken as keys.
  if (rest.empty() || !IsBlank(rest.front())) return false;
  const size_t comma = rest.find(',');
  int p = 0;
  int s = kNoSad;
  if (comma == std::string_view::npos) {
    if (!ParseSmall(rest, kMaxPad, p)) return false;
  } else {
    if (!ParseSmall(rest.substr(0, comma), kMaxPad, p)) return false;
    if (!ParseSmall(rest.substr(comma + 1), kLastSad, s)) return false;
    // An explicit 0 passes and means the same as no secondary address, so "Address 20,0" equals
    // "Address 20"; 1 to 95 are refused.
    if (s != kNoSad && s < kFirstSad) return false;
  }
  // The outputs are written only after every check has passed; on false the caller's values are
  // unchanged.
  pad = p;
  sad = s;
  return true;
}

BoardConfig ParseBoardConfig(const kav::IniFile& ini, int board) {
  BoardConfig config;
  config.path = ini.Path();
  const std::string section = Format("Board %i", board);
  for (const std::string& name : ini.Sections()) {
    // Equal length plus a matching prefix amounts to equality without letter case; the prefix
    // alone would let "Board 1" match "Board 10".
    if (name.size() == section.size() && StartsWithNoCase(name, section)) config.present = true;
  }
  if (!config.present) return config;
  config.primaryAddress = ini.GetInt(section, "Primary Address", 0);
  config.allowRemoteHosts = ini.GetInt(section, "Allow Remote Hosts", 0) != 0;
  for (const std::string& key : ini.Keys(section)) {
    if (!StartsWithNoCase(Trim(key), "Address")) continue;
    int pad = 0;
    int sad = 0;
    if (!ParseAddressKey(key, pad, sad)) {
      Trace("KavGpibDriver: \"%s\" in section \"%s\" of %s is no bus address (pad 0-30, sad 96-126); ignored\n",
            key.c_str(), section.c_str(), config.path.c_str());
      continue;
    }
    bool known = false;
    for (const DeviceEntry& e : config.devices) known = known || (e.pad == pad && e.sad == sad);
    if (known) continue;
    // The endpoint text is stored unchecked. It is split and held against the host policy when the
    // address is opened or probed, so one bad entry does not spoil the others.
    config.devices.push_back(DeviceEntry{pad, sad, std::string(Trim(ini.GetString(section, key, "")))});
  }
  return config;
}

// The file is read again at each call, so an edit counts from the next open or probe, while open
// devices keep the endpoint they were given.
BoardConfig LoadBoardConfig(int board) {
  kav::IniFile ini(DevicesFilePath());
  ini.Load();
  return ParseBoardConfig(ini, board);
}

// The result points into config.devices, so it must not outlive the configuration or a change to
// that list.
const DeviceEntry* FindDevice(const BoardConfig& config, int pad, int sad) {
  for (const DeviceEntry& e : config.devices) {
    if (e.pad == pad && e.sad == sad) return &e;
  }
  // The fallback runs one way only: with just "Address 20" set, 20,97 finds it, but with just
  // "Address 20,96" set, plain 20 finds nothing.
  if (sad == kNoSad) return nullptr;
  for (const DeviceEntry& e : config.devices) {
    if (e.pad == pad && e.sad == kNoSad) return &e;
  }
  return nullptr;
}

bool SplitEndpoint(std::string_view text, Endpoint& out) {
  text = Trim(text);
  std::string_view host;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
    // For "[::1]:5025" the bracket closes at index 4, so the host is the three characters "::1"
    // and the port starts at index 6.
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    // A bare IPv6 address would be cut at its own colons.
    if (host.find(':') != std::string_view::npos) return false;
  }
  int number = 0;
  if (host.empty() || !ParseSmall(port, 65535, number) || number == 0) return false;
  out.host = std::string(host);
  out.port = std::to_string(number);
  return true;
}

bool IsLoopbackHost(const std::string& host) {
  if (host.size() == 9 && StartsWithNoCase(host, "localhost")) return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

bool IsHostAllowed(const std::string& host, bool allowRemoteHosts) {
  return allowRemoteHosts || IsLoopbackHost(host);
}

}  // namespace kav::gpib
