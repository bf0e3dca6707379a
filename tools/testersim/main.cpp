// testersim: a simulated tester and auxiliary instruments on loopback TCP ports and pseudo-terminals.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "Instrument.h"
#include "Scenario.h"

namespace {

using kav::testersim::EscapeForTranscript;
using kav::testersim::Instrument;
using kav::testersim::Outcome;
using kav::testersim::Scenario;
using Clock = std::chrono::steady_clock;

// A command line longer than this without a line end is not a command; the connection goes.
constexpr size_t kMaxLine = 1u << 20;
// Answers are cut to this in the transcript, so that a flood stays one readable line.
constexpr size_t kTranscriptCut = 256;

const char kUsage[] =
    "usage: testersim --scenario FILE [options]\n"
    "\n"
    "A simulated tester (and auxiliary instruments) speaking the tester's text command\n"
    "language: one command per line (LF, CR LF or CR), answers end with LF.\n"
    "\n"
    "  --scenario FILE       commands and answers (see tools/testersim/README.md); again for\n"
    "                        more files, whose entries follow those of the files before\n"
    "  --listen HOST:PORT    the tester's TCP port (default 127.0.0.1:0, an ephemeral port)\n"
    "  --port PORT           the same as --listen 127.0.0.1:PORT\n"
    "  --allow-remote        allow a HOST other than loopback\n"
    "  --pty                 serve the tester on a pseudo-terminal instead of TCP (add --port\n"
    "                        to have both); its path is printed as \"pty PATH\"\n"
    "  --terminator lf|cr|crlf|none   line end of answers on pseudo-terminals (default lf)\n"
    "  --device NAME=WHERE    an auxiliary instrument with the scenario section [NAME];\n"
    "                        WHERE is PORT, HOST:PORT, pty or pty:TERMINATOR\n"
    "  --transcript FILE     one line per command, answer and fault: DEVICE GROUP MARK TEXT\n"
    "  --stdin-lifetime      end when standard input closes (a test that dies takes us along)\n"
    "  --help                this text\n"
    "\n"
    "On start it prints, and flushes, one line per endpoint and then \"ready\":\n"
    "  listening 127.0.0.1:PORT        the tester on TCP\n"
    "  pty /dev/pts/N                  the tester on a pseudo-terminal\n"
    "  listening NAME 127.0.0.1:PORT   an auxiliary instrument on TCP\n"
    "  pty NAME /dev/pts/N             an auxiliary instrument on a pseudo-terminal\n"
    "It ends cleanly on SIGTERM, SIGINT or SIGHUP.\n"
    "\n"
    "Instead of --pty, socat can link a pseudo-terminal to the TCP port (answers then end with LF):\n"
    "  socat pty,raw,echo=0,link=/tmp/ttyDorn tcp:127.0.0.1:PORT\n";

// One `--device` argument, split at its first `=`. `name` is both the label on the banner line and
// the scenario section that answers; `where` stays raw text until main decides between TCP and a
// pseudo-terminal.
struct DeviceArg {
  std::string name;
  std::string where;
};

// What ParseArgs collects. `scenarios` and `devices` grow with each use of their option, while for
// the other options that take a value the last use wins. An empty `listen` after parsing means no
// TCP port for the tester, which happens only with `--pty` alone.
struct Options {
  std::vector<std::string> scenarios;
  std::string listen;
  bool pty = false;
  bool allowRemote = false;
  // Used for pseudo-terminals only, including devices given as plain `pty`; TCP connections keep
  // the LF default of Connection.
  std::string terminator = "\n";
  std::string transcript;
  bool stdinLifetime = false;
  std::vector<DeviceArg> devices;
};

// An unknown name returns false and leaves `terminator` as it was. "none" succeeds with an empty
// string, so callers must test the result and not the string.
bool TerminatorFromName(const std::string& name, std::string& terminator) {
  if (name == "lf") terminator = "\n";
  else if (name == "cr") terminator = "\r";
  else if (name == "crlf") terminator = "\r\n";
  else if (name == "none") terminator.clear();
  else return false;
  return true;
}

// The optional log of the exchange. Until Open succeeds `file_` is null and Line returns at once,
// so callers log without asking whether a transcript was requested.
class Transcript {
public:
  ~Transcript() {
    if (file_) std::fclose(file_);
  }
  bool Open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
  }
  void Line(const std::string& device, const std::string& group, const char* mark, const std::string& text) {
    if (!file_) return;
    std::string shown = text;
    // The cut is made before escaping, so the escaped line can be longer than the limit. A text of
    // 1000 bytes shows its first 256 and then "... (1000 bytes)", the count being that of the
    // whole text.
    if (shown.size() > kTranscriptCut) {
      shown = shown.substr(0, kTranscriptCut) + "... (" + std::to_string(text.size()) + " bytes)";
    }
    std::fprintf(file_, "%s %s %s %s\n", device.c_str(), group.c_str(), mark, EscapeForTranscript(shown).c_str());
    // Tests read the file while we run; a line is complete before its answer leaves.
    std::fflush(file_);
  }

private:
  std::FILE* file_ = nullptr;
};

// One byte stream to an instrument: an accepted TCP client or the master of a pseudo-terminal.
// Received bytes gather in `in`, Service turns complete lines into outcomes, Deliver appends
// answers to `out`, and Flush sends what the kernel takes. There is no destructor that closes
// `fd`; the main loop does that before it erases the entry, or at the end of the run.
struct Connection {
  // Not owned. All clients of one port point to the same instrument, as do the tester's TCP port
  // and pseudo-terminal, so they share the commands it remembers.
  Instrument* instrument = nullptr;
  int fd = -1;
  bool serial = false;  // a pseudo-terminal master: never closed, answers end with `terminator`
  std::string terminator = "\n";
  std::string in;
  std::string out;
  bool waiting = false;  // a delayed answer is due at `due`; later commands wait behind it
  Clock::time_point due;
  Outcome pending;
  bool closing = false;  // close once `out` is sent
  // Nothing more is read or sent. Unlike `closing`, this does not wait for `out` to empty.
  bool dead = false;
};

struct Listener {
  Instrument* instrument = nullptr;
  int fd = -1;
};

// Opens a non-blocking IPv4 listener at `where`, which is PORT or HOST:PORT. On success the caller
// owns `fd`, and `bound` holds the address with the port really in use, which matters when port 0
// asked the kernel to choose one.
bool Listen(const std::string& where, bool allowRemote, int& fd, std::string& bound, std::string& error) {
  size_t colon = where.rfind(':');
  std::string host = colon == std::string::npos ? "127.0.0.1" : where.substr(0, colon);
  std::string portText = colon == std::string::npos ? where : where.substr(colon + 1);
  if (host == "localhost") host = "127.0.0.1";
  char* end = nullptr;
  long port = std::strtol(portText.c_str(), &end, 10);
  // strtol stops at the first character that is no digit, so `*end` catches "80x". Empty text
  // needs its own test because there `*end` is the terminating null as well. A number too large
  // for long is clamped and then fails the upper limit.
  if (portText.empty() || *end != '\0' || port < 0 || port > 65535) {
    error = "bad port in \"" + where + "\"";
    return false;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
    error = "bad IPv4 address in \"" + where + "\"";
    return false;
  }
  if ((ntohl(addr.sin_addr.s_addr) >> 24) != 127 && !allowRemote) {
    error = "refusing to listen on " + host + " without --allow-remote";
    return false;
  }
  fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  int one = 1;
  // Lets a new run bind a fixed port while connections of an earlier run are still in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    // The message is built before close, which could change errno.
    error = "cannot listen on " + where + ": " + std::strerror(errno);
    close(fd);
    fd = -1;
    return false;
  }
  bound = host + ":" + std::to_string(ntohs(addr.sin_port));
  return true;
}

// A pseudo-terminal whose slave side the program opens as its serial port. We keep a slave
// descriptor open ourselves, so the master never sees a hang-up while the program has the
// port closed, and set it raw, so that our answers are not echoed back to us as commands.
bool OpenPty(int& master, int& keep, std::string& path, std::string& error) {
  master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128];
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  path = name;
  keep = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios t{};
  if (keep < 0 || tcgetattr(keep, &t) != 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  // Raw mode also turns off line buffering and the translation of CR and LF, so commands and
  // answer terminators pass through byte for byte.
  cfmakeraw(&t);
  tcsetattr(keep, TCSANOW, &t);
  // Only the master is made non-blocking, because the loop reads and writes that side; the kept
  // slave is just held open.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  return true;
}

// Sends as much of `out` as the kernel accepts now. On a full buffer the rest stays in `out`, and
// the main loop asks for POLLOUT and calls again. An error on a socket only marks it dead, so
// callers may go on using `c` afterwards.
void Flush(Connection& c) {
  while (!c.out.empty() && !c.dead) {
    // MSG_NOSIGNAL makes a vanished client an EPIPE error here, not a SIGPIPE.
    ssize_t n = c.serial ? write(c.fd, c.out.data(), c.out.size()) : send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
    if (n > 0) {
      c.out.erase(0, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else if (c.serial) {
      c.out.clear();  // nobody reads the terminal now; what it missed is lost, as on a line
    } else {
      c.dead = true;
    }
  }
}

// Carries out an outcome whose delay, if it had one, is over. Only Answer and Drop may send text,
// and a Drop with an answer sends it first: `closing` lets the main loop close the socket once
// `out` is empty.
void Deliver(Connection& c, const Outcome& o, Transcript& transcript) {
  bool send = o.hasAnswer && (o.action == Outcome::Action::Answer || o.action == Outcome::Action::Drop);
  if (send) {
    transcript.Line(c.instrument->Name(), o.group, "<<", o.answer);
    c.out += o.answer;
    c.out += c.terminator;
  }
  // A terminal cannot be dropped like a connection: there a drop ends in silence.
  if (o.action == Outcome::Action::Drop && !c.serial) c.closing = true;
  Flush(c);
}

// Handles the complete lines of a connection, in order, until one waits for a delayed answer.
void Service(Connection& c, Clock::time_point now, Transcript& transcript) {
  // The delayed answer leaves before further lines are looked at, so answers keep the order of
  // their commands.
  if (c.waiting && now >= c.due) {
    c.waiting = false;
    Deliver(c, c.pending, transcript);
  }
  while (!c.waiting && !c.closing && !c.dead) {
    size_t pos = c.in.find_first_of("\r\n");
    if (pos == std::string::npos) {
      // The limit is tested only when no line end is in the buffer, so many short commands
      // arriving together are not mistaken for one long one.
      if (c.in.size() > kMaxLine) {
        transcript.Line(c.instrument->Name(), "-", "!!", "overlong line of " + std::to_string(c.in.size()) + " bytes");
        c.in.clear();
        if (!c.serial) c.dead = true;
      }
      return;
    }
    std::string line = c.in.substr(0, pos);
    size_t used = pos + 1;
    // CR LF counts as one line end. If the LF arrives only with a later read, it is left as an
    // empty line and skipped below: "A\r" followed by "\nB\r" still gives just A and B.
    if (c.in[pos] == '\r' && used < c.in.size() && c.in[used] == '\n') ++used;
    c.in.erase(0, used);
    if (line.empty()) continue;

    Outcome o = c.instrument->Handle(line);
    // Logged after Handle because the group is known only from its outcome; the command still
    // comes before its notes and its answer.
    transcript.Line(c.instrument->Name(), o.group, ">>", line);
    for (const std::string& note : o.notes) transcript.Line(c.instrument->Name(), o.group, "!!", note);
    // The command itself has already been handled; only its answer waits. Lines behind it stay in
    // `in`, and the main loop's poll timeout brings us back when `due` is reached.
    if (o.delayMs > 0) {
      c.waiting = true;
      c.due = now + std::chrono::milliseconds(o.delayMs);
      c.pending = o;
      return;
    }
    Deliver(c, o, transcript);
  }
}

// Reads the options from left to right and stops at the first mistake, with its text in `error`.
// `--help` ends the process on the spot, before later arguments are checked.
bool ParseArgs(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the value whatever it looks like, and moves `i` past it so that
    // the loop does not read it as an option.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (a == "--scenario") {
      if (!value(v)) return false;
      o.scenarios.push_back(v);
    } else if (a == "--listen") {
      if (!value(o.listen)) return false;
    } else if (a == "--port") {
      if (!value(v)) return false;
      o.listen = "127.0.0.1:" + v;
    } else if (a == "--allow-remote") {
      o.allowRemote = true;
    } else if (a == "--pty") {
      o.pty = true;
    } else if (a == "--terminator") {
      if (!value(v)) return false;
      if (!TerminatorFromName(v, o.terminator)) {
        error = "--terminator takes lf, cr, crlf or none";
        return false;
      }
    } else if (a == "--transcript") {
      if (!value(o.transcript)) return false;
    } else if (a == "--stdin-lifetime") {
      o.stdinLifetime = true;
    } else if (a == "--device") {
      if (!value(v)) return false;
      size_t eq = v.find('=');
      // Refuses a missing `=`, an empty name or place, and the name of the tester's own section,
      // which belongs to the main endpoint.
      if (eq == std::string::npos || eq == 0 || eq + 1 == v.size() || v.substr(0, eq) == Scenario::kTester) {
        error = "--device takes NAME=PORT, NAME=HOST:PORT or NAME=pty[:TERMINATOR]";
        return false;
      }
      o.devices.push_back({v.substr(0, eq), v.substr(eq + 1)});
    } else {
      error = "unknown argument " + a;
      return false;
    }
  }
  if (o.scenarios.empty()) {
    error = "--scenario is required";
    return false;
  }
  // The default port applies only if no endpoint was chosen, so `--pty` alone opens no TCP port
  // for the tester.
  if (o.listen.empty() && !o.pty) o.listen = "127.0.0.1:0";
  return true;
}

// Returns the exit status 2, so that main can report and leave in one statement.
int Fail(const std::string& text) {
  std::fprintf(stderr, "testersim: %s\n", text.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  std::string error;
  if (!ParseArgs(argc, argv, opt, error)) return Fail(error + " (see --help)");

  Scenario scenario;
  for (const std::string& file : opt.scenarios)
    if (!scenario.Load(file, error)) return Fail(error);
  Transcript transcript;
  if (!opt.transcript.empty() && !transcript.Open(opt.transcript)) return Fail("cannot write " + opt.transcript);

  // Signals arrive as readable events of the loop, never in the middle of a write.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  // signalfd reports only signals that are blocked. Without this, SIGTERM would still take its
  // default action and kill the process before the loop saw it.
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  int signalFd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signalFd < 0) return Fail(std::string("signalfd: ") + std::strerror(errno));
  std::signal(SIGPIPE, SIG_IGN);

  // Listeners and connections keep pointers to these elements. Appending to a deque leaves
  // references to its elements valid; a vector could move them when it grows.
  std::deque<Instrument> instruments;
  std::vector<Listener> listeners;
  std::vector<std::unique_ptr<Connection>> connections;
  std::vector<int> keptSlaves;
  // Collected while the endpoints are opened and printed only when all of them exist, so a failed
  // start prints no endpoint lines.
  std::string banner;

  auto addTcp = [&](Instrument& inst, const std::string& where, const std::string& label) {
    Listener l{&inst, -1};
    std::string bound;
    if (!Listen(where, opt.allowRemote, l.fd, bound, error)) return false;
    listeners.push_back(l);
    banner += "listening " + label + bound + "\n";
    return true;
  };
  // A pseudo-terminal has nothing to accept: its connection exists from the start and stays in the
  // list until the program ends.
  auto addPty = [&](Instrument& inst, const std::string& terminator, const std::string& label) {
    auto c = std::make_unique<Connection>();
    int keep = -1;
    std::string path;
    if (!OpenPty(c->fd, keep, path, error)) return false;
    keptSlaves.push_back(keep);
    c->instrument = &inst;
    c->serial = true;
    c->terminator = terminator;
    connections.push_back(std::move(c));
    banner += "pty " + label + path + "\n";
    return true;
  };

  Instrument& tester = instruments.emplace_back(Scenario::kTester, scenario.Section(Scenario::kTester));
  if (!opt.listen.empty() && !addTcp(tester, opt.listen, "")) return Fail(error);
  if (opt.pty && !addPty(tester, opt.terminator, "")) return Fail(error);
  for (const DeviceArg& d : opt.devices) {
    Instrument& inst = instruments.emplace_back(d.name, scenario.Section(d.name));
    if (d.where == "pty" || d.where.rfind("pty:", 0) == 0) {
      std::string terminator = opt.terminator;
      // Both "pty" and "pty:" have at most four characters and keep the default from
      // `--terminator`; "pty:crlf" passes "crlf" on.
      if (d.where.size() > 4 && !TerminatorFromName(d.where.substr(4), terminator)) {
        return Fail("--device " + d.name + ": unknown terminator " + d.where.substr(4));
      }
      if (!addPty(inst, terminator, d.name + " ")) return Fail(error);
    } else {
      std::string where = d.where.find(':') == std::string::npos ? "127.0.0.1:" + d.where : d.where;
      if (!addTcp(inst, where, d.name + " ")) return Fail(error);
    }
  }
  std::fputs(banner.c_str(), stdout);
  std::fputs("ready\n", stdout);
  // Standard output is fully buffered when it is a pipe, so a parent waiting for "ready" would
  // otherwise see nothing.
  std::fflush(stdout);

  bool stop = false;
  std::vector<pollfd> fds;
  // Each round handles buffered lines, removes finished connections, sleeps in poll until the next
  // event or due answer, and then only moves bytes. Input read at the end of a round is therefore
  // handled at the start of the next, before any further read can find that the client has closed.
  while (!stop) {
    auto now = Clock::now();
    for (auto& c : connections) Service(*c, now, transcript);
    for (auto it = connections.begin(); it != connections.end();) {
      Connection& c = **it;
      // Serial entries are never erased, even when dead; they are polled with descriptor -1
      // instead.
      if (!c.serial && (c.dead || (c.closing && c.out.empty()))) {
        close(c.fd);
        it = connections.erase(it);
      } else {
        ++it;
      }
    }

    // -1 lets poll sleep without limit; the earliest delayed answer shortens it.
    int timeoutMs = -1;
    for (auto& c : connections) {
      if (!c->waiting) continue;
      auto us = std::chrono::duration_cast<std::chrono::microseconds>(c->due - now).count();
      // Rounds up to whole milliseconds: 300 microseconds left give (300 + 999) / 1000 = 1.
      // Rounding down would give 0 and make the loop spin until the answer is due.
      int ms = us <= 0 ? 0 : static_cast<int>(std::min<long long>((us + 999) / 1000, INT_MAX));
      timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
    }

    fds.clear();
    fds.push_back({signalFd, POLLIN, 0});
    // poll skips an entry with descriptor -1 and sets its revents to 0, so standard input keeps
    // index 1 whether it is watched or not.
    fds.push_back({opt.stdinLifetime ? STDIN_FILENO : -1, POLLIN, 0});
    for (const Listener& l : listeners) fds.push_back({l.fd, POLLIN, 0});
    for (auto& c : connections) {
      short events = 0;
      // Input is not read while the buffer is over the limit. A client that keeps sending behind a
      // delayed answer is thus held back by the kernel's own buffers until Service has used up
      // some lines.
      if (!c->dead && !c->closing && c->in.size() <= kMaxLine) events |= POLLIN;
      if (!c->dead && !c->out.empty()) events |= POLLOUT;
      fds.push_back({c->dead ? -1 : c->fd, events, 0});
    }
    int r = poll(fds.data(), fds.size(), timeoutMs);
    if (r < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "testersim: poll: %s\n", std::strerror(errno));
      break;
    }
    if (fds[0].revents & POLLIN) stop = true;
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      char sink[512];
      // Input is read and thrown away, or poll would report it again at once; only end of file or
      // a real error stops the program.
      ssize_t n = read(STDIN_FILENO, sink, sizeof sink);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) stop = true;
    }
    // Walks `fds` in the order it was filled: signals, standard input, listeners, connections. A
    // new entry there needs the same place here.
    size_t at = 2;
    for (const Listener& l : listeners) {
      if (fds[at++].revents & POLLIN) {
        // The listener is non-blocking, so this takes all clients waiting now and ends when
        // accept4 has no more.
        for (;;) {
          int fd = accept4(l.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
          if (fd < 0) break;
          int one = 1;
          // Sends short answers at once instead of holding them back until earlier data is
          // acknowledged.
          setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          auto c = std::make_unique<Connection>();
          c->instrument = l.instrument;
          c->fd = fd;
          connections.push_back(std::move(c));
        }
      }
    }
    // Connections accepted just now have no entry in `fds`; they are polled next round.
    for (size_t i = 0; at < fds.size() && i < connections.size(); ++i, ++at) {
      // Index `i` still matches its poll entry because connections are erased only before `fds` is
      // filled, and new ones are appended.
      Connection& c = *connections[i];
      short ev = fds[at].revents;
      if (ev & POLLOUT) Flush(c);
      // Tested before the hang-up flags, so bytes a client sent just before closing are still
      // read. One read per round gives the other connections their turn.
      if (ev & POLLIN) {
        char buffer[65536];
        ssize_t n = c.serial ? read(c.fd, buffer, sizeof buffer) : recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
          c.in.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
          if (!c.serial) c.dead = true;
        }
      } else if (ev & (POLLHUP | POLLERR | POLLNVAL)) {
        if (c.serial) {
          std::fprintf(stderr, "testersim: the pseudo-terminal of %s failed\n", c.instrument->Name().c_str());
        }
        c.dead = true;
      }
    }
  }

  // Answers still unsent or delayed are given up here.
  for (auto& c : connections) close(c->fd);
  for (const Listener& l : listeners) close(l.fd);
  for (int fd : keptSlaves) close(fd);
  close(signalFd);
  return 0;
}
