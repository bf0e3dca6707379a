// The stand-in GPIB driver's configuration: which TCP endpoint answers at which bus address.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kav {
class IniFile;
}

namespace kav::gpib {

// The device file: the file named by the environment variable KAV_GPIB_DEVICES, else
// "GpibDevices.ini" of the working folder (the program folder of the system, which also
// holds Kavro.ini), else the one beside the driver library, which serves every station
// started from that installation. Per board a section "Board <n>":
//   Address <pad>=host:port          the device at primary address pad; it also
//                                    answers at each secondary address that has
//                                    no entry of its own
//   Address <pad>,<sad>=host:port    the device at secondary address sad, written
//                                    as the driver takes it: 96 (0x60) to 126
//   Primary Address=0                the board's own address (default 0)
//   Allow Remote Hosts=0             1 lets non-loopback hosts be connected
// Hosts are "localhost", an IPv4 address or an IPv6 address in brackets.
struct DeviceEntry {
  int pad = 0;
  int sad = 0;  // 0 when the key names no secondary address
  std::string endpoint;
};

struct BoardConfig {
  std::string path;      // the file that was read
  bool present = false;  // the file has a section for the board
  int primaryAddress = 0;
  bool allowRemoteHosts = false;
  std::vector<DeviceEntry> devices;  // file order, each address once (first wins)
};

struct Endpoint {
  std::string host;
  std::string port;
};

inline constexpr const char* kDevicesFileName = "GpibDevices.ini";

// The device file by the rule above: `environment` is KAV_GPIB_DEVICES (null or empty:
// unset), `workingFolder` the folder relative names count from ("" for the working
// folder itself), `driverFolder` the driver library's folder. With neither file there,
// the working folder's name, so that messages say where the file is looked for first.
std::string ChooseDevicesFile(const char* environment, const std::string& workingFolder,
                              const std::string& driverFolder);
// The device file of this process; the trace says which one was taken.
std::string DevicesFilePath();
BoardConfig LoadBoardConfig(int board);
BoardConfig ParseBoardConfig(const kav::IniFile& ini, int board);

// "Address 20" or "Address 20,96" (any letter case, blanks allowed around the numbers).
bool ParseAddressKey(std::string_view key, int& pad, int& sad);

// The entry of the exact address, else the primary-only entry of that primary address.
const DeviceEntry* FindDevice(const BoardConfig& config, int pad, int sad);

// "host:port" or "[v6-address]:port".
bool SplitEndpoint(std::string_view text, Endpoint& out);

// Whether the host text names the local machine: "localhost", 127.0.0.0/8, ::1 or
// an IPv4-mapped loopback address. Names are never resolved to decide this.
bool IsLoopbackHost(const std::string& host);

// The policy: loopback always, other hosts only when the file allows them.
bool IsHostAllowed(const std::string& host, bool allowRemoteHosts);

}  // namespace kav::gpib
