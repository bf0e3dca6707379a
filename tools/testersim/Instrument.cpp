// Command handling of one simulated instrument: group prefixes, scenario answers, built-in commands.
#include "Instrument.h"

#include <algorithm>
#include <cctype>

namespace kav::testersim {

namespace {

// Turns one received command line into an Outcome that tells what to send, after what delay, and
// whether to stay mute or close. Handle strips a numeric group prefix, splits the rest at ';' and
// looks for a scenario entry, first for the whole line, then per command; BuiltIn takes over where
// no entry matches. Match picks the entry, Apply uses up its next reply and collects the texts,
// which Handle joins with ';'. Group addresses, the error status and remembered arguments persist
// between lines, so the order of lines matters.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

std::string Unquote(std::string s) {
  s = Trim(s);
  // The size check keeps a lone quote as it is; blanks inside the quotes survive, those outside
  // are trimmed first.
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) return s.substr(1, s.size() - 2);
  return s;
}

bool ParseAddress(const std::string& text, int& value) {
  std::string s = Trim(text);
  // Three digits at most, the same width Handle accepts as a line prefix, so an address that can
  // be assigned can also be used.
  if (s.empty() || s.size() > 3) return false;
  value = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

std::string Filler(size_t n) {
  std::string s(n, '0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('0' + i % 10);
  return s;
}

constexpr int kMaxTotalDelayMs = 3600 * 1000;

}  // namespace

std::vector<std::string> SplitCommands(const std::string& line) {
  std::vector<std::string> parts(1);
  // Holds the open quote character, so a ';' or the other kind of quote inside it is plain text.
  // The quotes themselves stay in the part.
  char quote = 0;
  for (char c : line) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      parts.emplace_back();
      continue;
    }
    parts.back() += c;
  }
  return parts;
}

Instrument::Instrument(std::string name, DeviceSection& section) : name_(std::move(name)), section_(section) {
  if (!section_.identitySet) {
    section_.identity = name_ == Scenario::kTester ? "Simulated Dorn60,1115.0008.60,100001,V4.20"
                                                    : "Simulated," + name_ + ",000000,V1.00";
  }
  if (!section_.optionsSet) section_.options = name_ == Scenario::kTester ? "J5" : "0";
  // Collected once, here: a condition added to the section later would ask about a header that
  // Remember ignores.
  for (const Entry& e : section_.entries)
    for (const Condition& c : e.conditions) watched_.insert(c.header);
}

Entry* Instrument::Match(const std::string& group, const std::string& command, bool patterns,
                         const CommandMemory& memory) {
  // Entries for the command's own function group first, then those for any group; within
  // each, the entries whose conditions hold before those without conditions.
  for (int pass = group.empty() ? 1 : 0; pass < 2; ++pass) {
    const std::string& wanted = pass == 0 ? group : std::string();
    for (bool conditional : {true, false}) {
      for (Entry& e : section_.entries) {
        // A group's own entries need a non-empty group, so a line without prefix or with an
        // unassigned address sees only entries without a group.
        if (e.group != wanted || e.conditions.empty() == conditional) continue;
        if (!(patterns ? (e.hasWildcard && e.MatchesPattern(command)) : e.MatchesExactly(command))) continue;
        if (conditional && !e.ConditionsHold(memory)) continue;
        return &e;
      }
    }
  }
  return nullptr;
}

void Instrument::Apply(Entry& entry, const std::string& command, std::vector<std::string>& answers, Outcome& out) {
  Reply& r = entry.Next();
  if (r.delayMs > 0) {
    // Delays add up over the commands of a line. Both operands are at most 3600000, so the sum
    // fits an int before it is capped.
    out.delayMs = std::min(out.delayMs + r.delayMs, kMaxTotalDelayMs);
    out.notes.push_back("delay " + std::to_string(r.delayMs));
  }
  switch (r.kind) {
    case ReplyKind::Text:
      // Take advances a counter reply, so it must be called just once per answer.
      answers.push_back(r.Take());
      break;
    case ReplyKind::Never:
      out.action = Outcome::Action::Never;
      out.notes.push_back("never");
      break;
    case ReplyKind::Drop:
      if (!r.text.empty()) answers.push_back(r.text);
      out.action = Outcome::Action::Drop;
      out.notes.push_back("drop");
      break;
    case ReplyKind::Flood:
      answers.push_back(Filler(r.floodBytes));
      out.notes.push_back("flood " + std::to_string(r.floodBytes));
      break;
    case ReplyKind::Reject:
      errorStatus_ = true;
      out.notes.push_back("reject " + command);
      if (!r.text.empty()) answers.push_back(r.text);
      break;
  }
}

int Instrument::BuiltIn(const std::string& command, std::string& answer, Outcome& out) {
  size_t blank = command.find_first_of(" \t");
  // Built-in headers match in any case, while scenario entries compare case-sensitively.
  std::string header = Upper(command.substr(0, blank));
  std::string args = blank == std::string::npos ? std::string() : Trim(command.substr(blank));

  if (header == "*IDN?") answer = section_.identity;
  else if (header == "*OPT?") answer = section_.options;
  else if (header == "*OPC?") answer = "1";
  else if (header == "*STB?") answer = errorStatus_ ? "4" : "0";
  else if (header == "*CLS") errorStatus_ = false;
  else if (header == "*RST" || header == "*OPC" || header == "*WAI") {
  } else if (header == "SYST:REM:ADDR:SEC") {
    // "N,\"GROUP\"": the group answers to secondary address N from now on.
    size_t comma = args.find(',');
    int address = 0;
    std::string group = comma == std::string::npos ? std::string() : Unquote(args.substr(comma + 1));
    // For args 2,"ABC" the comma is at 1, giving address 2 and group ABC. Address 0 is rejected
    // because the query below answers 0 for a group without an address.
    if (comma == std::string::npos || !ParseAddress(args.substr(0, comma), address) || address < 1 || group.empty()) {
      errorStatus_ = true;
      out.notes.push_back("reject " + command);
    } else if (section_.refused.count(group)) {
      errorStatus_ = true;
      out.notes.push_back("refused " + group);
    } else {
      // A group has one address at most: its old one is dropped before the new one is set. A
      // different group already at the new address is replaced.
      for (auto it = groups_.begin(); it != groups_.end();) {
        it = it->second == group ? groups_.erase(it) : std::next(it);
      }
      groups_[address] = group;
      out.notes.push_back("assigned " + std::to_string(address) + " " + group);
    }
    return 1;
  } else if (header == "SYST:REM:ADDR:SEC?") {
    std::string group = Unquote(args);
    answer = "0";
    for (const auto& [address, name] : groups_) {
      if (name == group) answer = std::to_string(address);
    }
  } else {
    return 0;
  }
  return header.back() == '?' ? 2 : 1;
}

Outcome Instrument::Handle(const std::string& line) {
  Outcome out;
  out.group = "-";
  std::string context;  // the group name scenario entries are matched in
  std::string rest = line;
  size_t digits = 0;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
  // "7;CMD" and "007;CMD" both address 7. With four or more digits, or no ';' after them, the
  // digits stay part of the command; the limit also keeps stoi in range.
  if (digits > 0 && digits <= 3 && digits < line.size() && line[digits] == ';') {
    int address = std::stoi(line.substr(0, digits));
    auto it = groups_.find(address);
    if (it != groups_.end()) {
      context = it->second;
      out.group = context;
    } else {
      out.group = "#" + std::to_string(address);
    }
    rest = line.substr(digits + 1);
  }

  std::vector<std::string> commands;
  for (const std::string& raw : SplitCommands(rest)) {
    std::string command = FromRoot(Trim(raw));
    if (!command.empty()) commands.push_back(std::move(command));
  }
  // A line answered whole has all its commands behind it; split, each command is
  // remembered just before it is answered.
  CommandMemory afterLine = memory_;
  for (const std::string& command : commands) Remember(afterLine, watched_, command);

  std::vector<std::string> answers;
  // Compared with the text exactly as received after the prefix, neither trimmed nor split, so one
  // entry can answer a line of several commands.
  if (Entry* whole = Match(context, rest, false, afterLine)) {
    memory_ = std::move(afterLine);
    Apply(*whole, rest, answers, out);
  } else {
    for (const std::string& command : commands) {
      Remember(memory_, watched_, command);
      Entry* e = Match(context, command, false, memory_);
      // Wildcards come only after the exact search has failed for the group and for any group, so
      // an exact general entry beats a wildcard entry of the group.
      if (!e) e = Match(context, command, true, memory_);
      std::string answer;
      if (e) {
        Apply(*e, command, answers, out);
      } else if (int handled = BuiltIn(command, answer, out)) {
        if (handled == 2) answers.push_back(answer);
      } else if (command.find('?') != std::string::npos) {
        // An instrument that does not know a query answers nothing and flags an error.
        errorStatus_ = true;
        out.notes.push_back("unknown " + command);
      }
      // The commands after a Never or Drop are neither answered nor remembered.
      if (out.action == Outcome::Action::Never || out.action == Outcome::Action::Drop) break;
    }
  }

  // Never discards even the answers of earlier commands in the line; Drop keeps them, to be sent
  // before closing. An empty text still counts as an answer.
  if (out.action != Outcome::Action::Never && !answers.empty()) {
    out.hasAnswer = true;
    for (size_t i = 0; i < answers.size(); ++i) {
      if (i) out.answer += ';';
      out.answer += answers[i];
    }
    if (out.action == Outcome::Action::Silent) out.action = Outcome::Action::Answer;
  }
  return out;
}

}  // namespace kav::testersim
