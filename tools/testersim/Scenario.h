// The simulator's scenario: per device its identity, options, refused groups and command → answer entries.
#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kav::testersim {

// A leading ':' only anchors a command's header at the root of the command tree: the command
// is the same without it, in a scenario as on the wire.
inline std::string FromRoot(std::string command) {
  if (command.size() > 1 && command[0] == ':') command.erase(0, 1);
  return command;
}

enum class ReplyKind {
  Text,    // send the text (an empty text is an empty line)
  Never,   // send nothing, ever
  Drop,    // send the text when there is one, then close the connection
  Flood,   // send `floodBytes` filler bytes as the answer
  Reject,  // refuse the command: error status until "*CLS"; the text is sent when there is one
};

struct Reply {
  ReplyKind kind = ReplyKind::Text;
  int delayMs = 0;
  size_t floodBytes = 0;
  std::string text;
  // "<count FROM [STEP]>": the answer is a number that starts at FROM and grows by STEP with every use,
  // as an instrument's counters do (measurement reports, bursts, frames).
  bool counter = false;
  unsigned long long countFrom = 0;
  unsigned long long countStep = 1;
  unsigned long long uses = 0;

  // The counter's next value (the text when the answer is no counter).
  std::string Take();
};

// Glob matching: each position of `pattern` marked in `wild` matches any run of characters.
bool GlobMatch(const std::string& pattern, const std::vector<bool>& wild, const std::string& text);

// What an instrument remembers of the commands it received: per command header (the command's
// first word, without the group prefix) the argument it last came with.
using CommandMemory = std::map<std::string, std::string>;
// Notes `command` when its header is one of `watched` (the headers conditions ask about, so
// that what a client sends cannot grow the memory beyond the scenario's own words).
void Remember(CommandMemory& memory, const std::set<std::string>& watched, const std::string& command);

// A condition of an entry, written "{HEADER ARGUMENT}": a command with `header` was received
// and the argument it last came with matches `argument`.
struct Condition {
  std::string header;
  std::string argument;    // unescaped; may hold wildcards
  std::vector<bool> wild;

  bool Holds(const CommandMemory& memory) const;
};

struct Entry {
  std::string group;       // function group the command must be addressed to; empty: any
  std::string pattern;     // unescaped text
  std::vector<bool> wild;  // per character of `pattern`: an unescaped '*' wildcard
  bool hasWildcard = false;
  std::vector<Condition> conditions;  // all must hold; an entry with conditions is preferred while they do
  std::vector<Reply> replies;  // used in order; the last one repeats
  size_t used = 0;
  int line = 0;

  Reply& Next();
  bool MatchesExactly(const std::string& command) const { return pattern == command; }
  bool MatchesPattern(const std::string& command) const { return GlobMatch(pattern, wild, command); }
  bool ConditionsHold(const CommandMemory& memory) const;
};

struct DeviceSection {
  std::string identity;
  std::string options;
  std::set<std::string> refused;  // groups whose address assignment the device refuses
  std::vector<Entry> entries;
  bool identitySet = false;
  bool optionsSet = false;
};

class Scenario {
public:
  // Section name of the tester; entries before any "[NAME]" line belong to it.
  static constexpr const char* kTester = "tester";

  // Parses a scenario text; false with `error` ("line N: why") on a mistake.
  bool Parse(const std::string& text, std::string& error);
  bool Load(const std::string& path, std::string& error);

  // The section of `device`; an empty one when the scenario has none.
  DeviceSection& Section(const std::string& device) { return sections_[device]; }

private:
  std::map<std::string, DeviceSection> sections_;
};

// Decodes the escapes \r \n \t \\ \| \< \* \{ \} and \xHH; `wild` (when given) marks each
// unescaped '*' of the result.
bool Unescape(const std::string& in, std::string& out, std::vector<bool>* wild, std::string& error);

// Writes control bytes and '\' as escapes, so that a transcript line stays one line.
std::string EscapeForTranscript(const std::string& text);

}  // namespace kav::testersim
