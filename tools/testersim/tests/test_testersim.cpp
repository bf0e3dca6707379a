// Integration tests of testersim: the real process over TCP and over a pseudo-terminal.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "kav/SerialPort.h"

extern char** environ;

namespace {

// Every wait of these tests is bounded; a reply that is due comes long before this.
constexpr int kDue = 10000;
// How long a test listens for an answer that must not come.
constexpr int kSilence = 300;

// Reads one line ending in LF from `fd` into `line` (without the LF) within `timeoutMs`;
// bytes after it stay in `buffer`. False on time-out or EOF (`eof` says which).
bool ReadLine(int fd, std::string& buffer, std::string& line, int timeoutMs, bool* eof = nullptr) {
  if (eof) *eof = false;
  for (;;) {
    size_t pos = buffer.find('\n');
    if (pos != std::string::npos) {
      line = buffer.substr(0, pos);
      buffer.erase(0, pos + 1);
      return true;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char chunk[65536];
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) {
      if (eof) *eof = true;
      return false;
    }
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

std::string WriteTemp(const std::string& text, const char* suffix) {
  std::string path = "/tmp/kav_testersim_XXXXXX";
  path += suffix;
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  int fd = mkstemps(name.data(), static_cast<int>(std::string(suffix).size()));
  if (fd < 0) return std::string();
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    close(fd);
    return std::string();
  }
  close(fd);
  return name.data();
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The simulator process: started with an argument vector, its banner read from a pipe.
class SimProcess {
public:
  ~SimProcess() { Stop(); }

  // Starts it and reads the banner up to "ready"; false with the process's stderr otherwise.
  bool Start(const std::vector<std::string>& args, std::string& error) {
    banner_.clear();
    outBuffer_.clear();
    int out[2], in[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> all{TESTERSIM_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, TESTERSIM_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    stderr_ = err[0];
    if (rc != 0) {
      pid_ = -1;
      error = "posix_spawn failed";
      return false;
    }
    std::string line;
    while (ReadLine(stdout_, outBuffer_, line, kDue)) {
      if (line == "ready") return true;
      banner_.push_back(line);
    }
    error = ReadStderr();
    return false;
  }

  // Ends it by SIGTERM (or by closing its standard input) and returns its exit status.
  int Stop(bool byStdin = false) {
    if (pid_ < 0) return exitStatus_;
    if (byStdin) {
      close(stdin_);
      stdin_ = -1;
    } else {
      kill(pid_, SIGTERM);
    }
    // Its standard output closes when it exits.
    std::string line;
    bool eof = false;
    while (ReadLine(stdout_, outBuffer_, line, kDue, &eof)) {
    }
    if (!eof) kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    for (int* fd : {&stdin_, &stdout_, &stderr_}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
    return exitStatus_;
  }

  // Everything it wrote to stderr, up to its end.
  std::string ReadStderr() {
    std::string all;
    char chunk[4096];
    pollfd p{stderr_, POLLIN, 0};
    while (stderr_ >= 0 && poll(&p, 1, kDue) > 0) {
      ssize_t n = read(stderr_, chunk, sizeof chunk);
      if (n <= 0) break;
      all.append(chunk, static_cast<size_t>(n));
    }
    return all;
  }

  // The value of the banner line "<prefix> <value>", e.g. Endpoint("listening").
  std::string Endpoint(const std::string& prefix) const {
    for (const std::string& l : banner_) {
      if (l.rfind(prefix + " ", 0) == 0 && l.find(' ', prefix.size() + 1) == std::string::npos) return l.substr(prefix.size() + 1);
    }
    return std::string();
  }
  int Port(const std::string& prefix = "listening") const {
    std::string ep = Endpoint(prefix);
    size_t colon = ep.rfind(':');
    return colon == std::string::npos ? -1 : std::atoi(ep.c_str() + colon + 1);
  }
  const std::vector<std::string>& Banner() const { return banner_; }

private:
  pid_t pid_ = -1;
  int stdin_ = -1, stdout_ = -1, stderr_ = -1;
  int exitStatus_ = -1;
  std::string outBuffer_;
  std::vector<std::string> banner_;
};

// A tiny line client over TCP.
class Client {
public:
  ~Client() {
    if (fd_ >= 0) close(fd_);
  }
  bool Connect(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    return connected_;
  }
  // Without a connection (a failure already reported) nothing waits.
  void Send(const std::string& command, const char* end = "\n") {
    if (!connected_) return;
    std::string text = command + end;
    ASSERT_EQ(send(fd_, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
  }
  std::optional<std::string> Read(int timeoutMs = kDue) {
    std::string line;
    if (!connected_) return std::nullopt;
    if (!ReadLine(fd_, buffer_, line, timeoutMs, &eof_)) return std::nullopt;
    return line;
  }
  std::string Ask(const std::string& command) {
    Send(command);
    return Read().value_or("<no answer>");
  }
  bool Eof() const { return eof_; }

private:
  int fd_ = -1;
  bool connected_ = false;
  std::string buffer_;
  bool eof_ = false;
};

class TesterSimTest : public testing::Test {
protected:
  void TearDown() override {
    // A clean end also means no sanitizer report in a sanitizer build.
    EXPECT_EQ(sim_.Stop(), 0);
    for (const std::string& f : files_) unlink(f.c_str());
  }
  // Starts the simulator on `scenario` with `extra` arguments and a transcript.
  void Start(const std::string& scenario, std::vector<std::string> extra = {}) {
    scenarioPath_ = WriteTemp(scenario, ".scn");
    transcriptPath_ = WriteTemp("", ".log");
    files_.push_back(scenarioPath_);
    files_.push_back(transcriptPath_);
    std::vector<std::string> args{"--scenario", scenarioPath_, "--transcript", transcriptPath_, "--stdin-lifetime"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string error;
    ASSERT_TRUE(sim_.Start(args, error)) << error;
  }
  void Connect(Client& c, const std::string& prefix = "listening") {
    int port = sim_.Port(prefix);
    ASSERT_GT(port, 0);
    ASSERT_TRUE(c.Connect(port));
  }

  SimProcess sim_;
  std::string scenarioPath_, transcriptPath_;
  std::vector<std::string> files_;
};

TEST_F(TesterSimTest, BuiltInCommands) {
  Start("identity = Dorn60 test unit,1,2,V9\noptions = H21,0,J5\n");
  Client c;
  Connect(c);
  EXPECT_EQ(c.Ask("*IDN?"), "Dorn60 test unit,1,2,V9");
  EXPECT_EQ(c.Ask("*OPT?"), "H21,0,J5");
  EXPECT_EQ(c.Ask("*OPC?"), "1");
  EXPECT_EQ(c.Ask("*CLS;*RST;*OPC?"), "1");
  EXPECT_EQ(c.Ask("*STB?"), "0");
  // CR LF line ends are accepted as well.
  c.Send("*IDN?", "\r\n");
  EXPECT_EQ(c.Read(), "Dorn60 test unit,1,2,V9");
  // Commands without '?' answer nothing; the next query is answered on its own.
  c.Send("*RST");
  c.Send("SYST:NONV:DIS");
  EXPECT_EQ(c.Ask("*OPC?"), "1");
}

TEST_F(TesterSimTest, DefaultIdentityNamesTheTester) {
  Start("# nothing but a comment\n");
  Client c;
  Connect(c);
  EXPECT_NE(c.Ask("*IDN?").find("Dorn"), std::string::npos);
  EXPECT_EQ(c.Ask("*OPT?"), "J5");
}

TEST_F(TesterSimTest, AddressAssignmentRoutesPrefixedCommands) {
  Start(
      "refuse = AUDIO_NSig\n"
      "GSM900MS_Sig: CONF:BSS:CHAN? => 62\n"
      "GSM900MS_NSig: CONF:* => <reject>\n"
      "CONF:BSS:CHAN? => 1\n");
  Client c;
  Connect(c);
  c.Send("*CLS;SYST:REM:ADDR:SEC 3,\"GSM900MS_Sig\"");
  EXPECT_EQ(c.Ask("*STB?"), "0");
  c.Send("SYST:REM:ADDR:SEC 4,\"GSM900MS_NSig\"");
  EXPECT_EQ(c.Ask("SYST:REM:ADDR:SEC? \"GSM900MS_Sig\""), "3");

  EXPECT_EQ(c.Ask("3;CONF:BSS:CHAN?"), "62");  // matched in the group's context
  EXPECT_EQ(c.Ask("CONF:BSS:CHAN?"), "1");     // no prefix: the base address
  EXPECT_EQ(c.Ask("7;CONF:BSS:CHAN?"), "1");   // an unassigned address: entries for any group
  EXPECT_EQ(c.Ask("3;CONF:BSS:CHAN 5;*OPC?"), "1");
  EXPECT_EQ(c.Ask("*STB?"), "0");
  c.Send("4;CONF:BSS:CHAN 5");  // the other group rejects it
  EXPECT_EQ(c.Ask("*STB?"), "4");

  // A refused group gets no address and leaves an error status until "*CLS".
  c.Send("*CLS;SYST:REM:ADDR:SEC 5,\"AUDIO_NSig\"");
  EXPECT_EQ(c.Ask("*STB?"), "4");
  EXPECT_EQ(c.Ask("SYST:REM:ADDR:SEC? \"AUDIO_NSig\""), "0");
  c.Send("*CLS");
  EXPECT_EQ(c.Ask("*STB?"), "0");

  // Reassigning moves a group to its new address.
  c.Send("SYST:REM:ADDR:SEC 9,\"GSM900MS_Sig\"");
  EXPECT_EQ(c.Ask("9;CONF:BSS:CHAN?"), "62");
  EXPECT_EQ(c.Ask("3;CONF:BSS:CHAN?"), "1");
}

TEST_F(TesterSimTest, AnswersInOrderAndPatterns) {
  Start(
      "CALL:STAT? => SYNC | SYNC | CEST\n"
      "MEAS:POW? * => -1.5 | -2.5\n"
      "MEAS:POW? 3 => exact\n"
      "TEXT? => a\\|b \\<c> \\x41\n"
      "EMPTY? =>\n"
      "CONF:ECHO => <delay 0> done\n");
  Client c;
  Connect(c);
  EXPECT_EQ(c.Ask("CALL:STAT?"), "SYNC");
  EXPECT_EQ(c.Ask("CALL:STAT?"), "SYNC");
  EXPECT_EQ(c.Ask("CALL:STAT?"), "CEST");
  EXPECT_EQ(c.Ask("CALL:STAT?"), "CEST");  // the last answer repeats
  EXPECT_EQ(c.Ask("MEAS:POW? 3"), "exact");  // an exact entry wins over a pattern
  EXPECT_EQ(c.Ask("MEAS:POW? 7"), "-1.5");
  EXPECT_EQ(c.Ask("MEAS:POW? 8"), "-2.5");
  EXPECT_EQ(c.Ask("TEXT?"), "a|b <c> A");
  EXPECT_EQ(c.Ask("EMPTY?"), "");
  EXPECT_EQ(c.Ask("CONF:ECHO"), "done");  // a command without '?' answers when the scenario says so
}

TEST_F(TesterSimTest, FaultSwitches) {
  Start(
      "SLOW? => <delay 100> late\n"
      "STUCK? => <delay 600000> much later\n"
      "NEV? => <never>\n"
      "DROP? => <drop>\n"
      "BYE? => <drop> bye\n"
      "BIG? => <flood 100000>\n"
      "CONF:BAD => <reject>\n"
      "BAD? => <reject> -113,\"Undefined header\"\n");
  Client c;
  Connect(c);

  // Delay: the answer comes, and a later command waits behind it.
  c.Send("SLOW?");
  c.Send("*OPC?");
  EXPECT_EQ(c.Read(), "late");
  EXPECT_EQ(c.Read(), "1");

  // While one connection waits for its delayed answer, another is served.
  Client stuck, other;
  Connect(stuck);
  Connect(other);
  stuck.Send("STUCK?");
  EXPECT_EQ(other.Ask("*OPC?"), "1");
  EXPECT_FALSE(stuck.Read(kSilence).has_value());
  EXPECT_FALSE(stuck.Eof());

  // Never: no answer at all, but the connection lives on.
  c.Send("NEV?");
  EXPECT_FALSE(c.Read(kSilence).has_value());
  EXPECT_FALSE(c.Eof());
  EXPECT_EQ(c.Ask("*OPC?"), "1");

  // Flood: one answer of exactly the given size.
  std::string big = c.Ask("BIG?");
  EXPECT_EQ(big.size(), 100000u);
  EXPECT_EQ(big.find_first_not_of("0123456789"), std::string::npos);

  // Reject: an error status, or the error text when the scenario gives one.
  c.Send("CONF:BAD");
  EXPECT_EQ(c.Ask("*STB?"), "4");
  EXPECT_EQ(c.Ask("BAD?"), "-113,\"Undefined header\"");
  c.Send("*CLS");

  // An unknown query gets no answer and flags an error.
  c.Send("WHAT?");
  EXPECT_FALSE(c.Read(kSilence).has_value());
  EXPECT_EQ(c.Ask("*STB?"), "4");

  // Drop: the connection closes, after the text when there is one.
  c.Send("DROP?");
  EXPECT_FALSE(c.Read().has_value());
  EXPECT_TRUE(c.Eof());
  Client d;
  Connect(d);
  d.Send("BYE?");
  EXPECT_EQ(d.Read(), "bye");
  EXPECT_FALSE(d.Read().has_value());
  EXPECT_TRUE(d.Eof());
}

TEST_F(TesterSimTest, TranscriptLineByLine) {
  Start(
      "GSM900MS_Sig: CALL:STAT? => CEST\n"
      "NEV? => <never>\n"
      "RAW? => a\\rb\n");
  Client c;
  Connect(c);
  c.Send("*CLS;SYST:REM:ADDR:SEC 2,\"GSM900MS_Sig\"");
  EXPECT_EQ(c.Ask("2;CALL:STAT?"), "CEST");
  c.Send("NEV?");
  EXPECT_EQ(c.Ask("RAW?"), "a\rb");
  EXPECT_EQ(c.Ask("*OPC?"), "1");

  std::vector<std::string> expected = {
      "tester - >> *CLS;SYST:REM:ADDR:SEC 2,\"GSM900MS_Sig\"",
      "tester - !! assigned 2 GSM900MS_Sig",
      "tester GSM900MS_Sig >> 2;CALL:STAT?",
      "tester GSM900MS_Sig << CEST",
      "tester - >> NEV?",
      "tester - !! never",
      "tester - >> RAW?",
      "tester - << a\\rb",
      "tester - >> *OPC?",
      "tester - << 1",
  };
  EXPECT_EQ(ReadLines(transcriptPath_), expected);
}

TEST_F(TesterSimTest, AuxiliaryDeviceOnItsOwnPort) {
  Start(
      "[Genix]\n"
      "identity = Genix signal generator,1,2,3\n"
      "FREQ? => 1000000000\n",
      {"--device", "Genix=0"});
  Client tester, genix;
  Connect(tester);
  Connect(genix, "listening Genix");
  EXPECT_EQ(genix.Ask("*IDN?"), "Genix signal generator,1,2,3");
  EXPECT_EQ(genix.Ask("FREQ?"), "1000000000");
  EXPECT_NE(tester.Ask("*IDN?").find("Dorn"), std::string::npos);
  tester.Send("FREQ?");  // the tester's section does not know it
  EXPECT_FALSE(tester.Read(kSilence).has_value());
  std::vector<std::string> lines = ReadLines(transcriptPath_);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Genix - >> *IDN?");
}

TEST_F(TesterSimTest, PseudoTerminalWithEachTerminator) {
  struct Case {
    const char* terminator;
    kav::SerialEnd end;
    const char* tail;
  } cases[] = {
      {"lf", kav::SerialEnd::Lf, "\n"},
      {"cr", kav::SerialEnd::Cr, "\r"},
      {"crlf", kav::SerialEnd::CrLf, "\r\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.terminator);
    Start("identity = Dorn60 on a line\n", {"--pty", "--terminator", k.terminator});
    std::string path = sim_.Endpoint("pty");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(sim_.Port(), -1) << "--pty alone opens no TCP port";
    kav::SerialPort port;
    ASSERT_EQ(port.Open(path, {19200, 8, 10, 0, 0}), "");
    ASSERT_EQ(port.Write("*IDN?\r\n", kDue), kav::SerialStatus::Ok);
    auto r = port.ReadUntil(k.end, 65535, kDue);
    ASSERT_EQ(r.status, kav::SerialStatus::Ok) << r.error;
    EXPECT_EQ(r.data, std::string("Dorn60 on a line") + k.tail);
    port.Close();
    EXPECT_EQ(sim_.Stop(), 0);
  }
}

TEST_F(TesterSimTest, ModemLikeDeviceOnAPseudoTerminal) {
  Start(
      "[Phone]\n"
      "AT => AT\\r\\r\\nOK\\r\\n\n"
      "ATD* => <delay 50> ATD\\r\\r\\nCONNECT 9600\\r\\n\n"
      "AT+BAD => AT+BAD\\r\\r\\nERROR\\r\\n\n",
      {"--device", "Phone=pty:none"});
  std::string path = sim_.Endpoint("pty Phone");
  ASSERT_FALSE(path.empty());
  kav::SerialPort port;
  ASSERT_EQ(port.Open(path, {9600, 8, 10, 0, 0}), "");
  struct Case {
    const char* command;
    const char* answer;
  } cases[] = {
      {"AT\r", "AT\r\r\nOK\r"},
      {"ATD0123\r", "ATD\r\r\nCONNECT 9600\r"},
      {"AT+BAD\r", "AT+BAD\r\r\nERROR\r"},
  };
  for (const Case& k : cases) {
    port.Purge();
    ASSERT_EQ(port.Write(k.command, kDue), kav::SerialStatus::Ok);
    auto r = port.ReadUntil(kav::SerialEnd::Modem, 65535, kDue);
    ASSERT_EQ(r.status, kav::SerialStatus::Ok) << r.error;
    EXPECT_EQ(r.data, k.answer);
  }
}

TEST_F(TesterSimTest, BasicInitialisationGetsAddressesInStepOrder) {
  std::string error;
  std::string scenario = std::string(TESTERSIM_SCENARIOS) + "/startup.scn";
  transcriptPath_ = WriteTemp("", ".log");
  files_.push_back(transcriptPath_);
  ASSERT_TRUE(sim_.Start({"--scenario", scenario, "--transcript", transcriptPath_, "--stdin-lifetime"}, error)) << error;
  Client c;
  Connect(c);
  EXPECT_NE(c.Ask("*IDN?").find("Dorn"), std::string::npos);
  EXPECT_EQ(c.Ask("*OPT?"), "H21,0,0,J5,J71,H51");
  c.Send("*SEC 0");
  c.Send("SYST:NONV:DIS");
  EXPECT_EQ(c.Ask("*CLS;*RST;*OPC?"), "1");
  // The group steps: the first command of each begins with the status clear.
  const std::vector<std::vector<std::string>> steps = {
      {"RF_NSig"},          {"GSM400MS_Sig", "GSM400MS_NSig"}, {"GSM900MS_Sig", "GSM900MS_NSig"},
      {"WCDMA19UEFDD_NSig"}, {"WCDMA19UEFDD_Sig"},            {"AUDIO_NSig"},
  };
  int last = 0;
  for (const auto& groups : steps) {
    for (size_t i = 0; i < groups.size(); ++i) {
      c.Send(std::string(i == 0 ? "*CLS;" : "") + "SYST:REM:ADDR:SEC " + std::to_string(last + 1 + static_cast<int>(i)) +
             ",\"" + groups[i] + "\"");
    }
    ASSERT_EQ(c.Ask("*STB?"), "0") << groups[0];
    last += static_cast<int>(groups.size());
  }
  EXPECT_EQ(c.Ask("SYST:REM:ADDR:SEC? \"AUDIO_NSig\""), "8");
  c.Send("4;CONF:BSS:CHAN 62");
  EXPECT_EQ(c.Ask("4;*OPC?"), "1");
  std::vector<std::string> lines = ReadLines(transcriptPath_);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "tester GSM900MS_Sig >> 4;CONF:BSS:CHAN 62");
}

TEST_F(TesterSimTest, EndsWhenStdinClosesOrOnSigterm) {
  Start("");
  EXPECT_EQ(sim_.Stop(/*byStdin=*/true), 0);
  Start("");
  EXPECT_EQ(sim_.Stop(), 0);
}

TEST(TesterSimStart, RefusesBadInput) {
  struct Case {
    std::string scenario;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"CONF:X\n", {}, "line 1: expected"},
      {"\n\nX? => <flood>\n", {}, "line 3: <flood N>"},
      {"X? => <never> text\n", {}, "take no answer text"},
      {"X? => <sometimes>\n", {}, "unknown tag"},
      {"X? => \\q\n", {}, "unknown escape"},
      {"[bad name]\n", {}, "device name"},
      {"", {"--listen", "0.0.0.0:0"}, "without --allow-remote"},
      {"", {"--terminator", "tab"}, "--terminator"},
      {"", {"--device", "tester=0"}, "--device"},
      {"", {"--bogus"}, "unknown argument"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    std::string path = WriteTemp(k.scenario, ".scn");
    std::vector<std::string> args{"--scenario", path, "--stdin-lifetime"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    SimProcess sim;
    std::string error;
    EXPECT_FALSE(sim.Start(args, error));
    EXPECT_NE(error.find(k.message), std::string::npos) << error;
    EXPECT_EQ(sim.Stop(), 2);
    unlink(path.c_str());
  }
}

}  // namespace
