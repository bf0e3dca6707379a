// One simulated instrument: its function-group addresses, status and the answer to each command line.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Scenario.h"

namespace kav::testersim {

// What a command line leads to.
struct Outcome {
  enum class Action { Answer, Silent, Never, Drop };
  Action action = Action::Silent;
  std::string group;   // the function group the line was addressed to: its name, "#N" when N is unassigned, "-" for none
  std::string answer;  // Answer and Drop (with hasAnswer): the text, without its line end
  bool hasAnswer = false;
  int delayMs = 0;
  std::vector<std::string> notes;  // transcript remarks: "reject …", "unknown …", "refused …", "assigned …"
};

class Instrument {
public:
  Instrument(std::string name, DeviceSection& section);

  const std::string& Name() const { return name_; }
  // Handles one command line (without its line end).
  Outcome Handle(const std::string& line);

private:
  Entry* Match(const std::string& group, const std::string& command, bool patterns, const CommandMemory& memory);
  // 0: not a built-in command; 1: handled, no answer; 2: handled, `answer` set.
  int BuiltIn(const std::string& command, std::string& answer, Outcome& out);
  void Apply(Entry& entry, const std::string& command, std::vector<std::string>& answers, Outcome& out);

  std::string name_;
  DeviceSection& section_;
  std::map<int, std::string> groups_;  // secondary address → function group
  bool errorStatus_ = false;           // set by refused or unknown commands, cleared by "*CLS"
  std::set<std::string> watched_;      // the command headers the section's conditions ask about
  CommandMemory memory_;               // their last arguments
};

// Splits a command line at the ';' that separate commands (not inside quotes).
std::vector<std::string> SplitCommands(const std::string& line);

}  // namespace kav::testersim
