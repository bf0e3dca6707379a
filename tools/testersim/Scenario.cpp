// Scenario file parsing and command matching of the simulated instruments.
#include "Scenario.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace kav::testersim {

namespace {

// A flood beyond this is a mistake in the scenario, not a test of a bounded reader.
constexpr size_t kMaxFlood = 64u * 1024u * 1024u;
constexpr int kMaxDelayMs = 3600 * 1000;
// The largest number of 12 digits, which is also the longest text ParseCount reads.
constexpr unsigned long long kMaxCount = 999999999999ull;
// A series is a trace a test reads back, not a load test: this many values in one answer at most.
constexpr size_t kMaxSeriesValues = 100000;
// Series values are held in millionths; a value has at most 12 digits before its point and 6 after.
constexpr long long kMicro = 1000000;
// Stands for 999999999999.999999, the largest value ParseDecimal can yield; it fits a long long
// with either sign.
constexpr long long kMaxMicro = 999999999999999999ll;

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts digits only, without sign or blanks. The length is checked first, so 12 digits cannot
// overflow before the comparison with `limit`; leading zeros count towards the 12. On false,
// `value` may hold a partial number.
bool ParseCount(const std::string& text, unsigned long long limit, unsigned long long& value) {
  if (text.empty() || text.size() > 12) return false;
  value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + static_cast<unsigned long long>(c - '0');
  }
  return value <= limit;
}

// A decimal as a series writes it: an optional '-', 1 to 12 digits, then optionally '.' and 1 to 6 digits. `micro` is
// its value in millionths, `decimals` the digits after its point.
bool ParseDecimal(const std::string& text, long long& micro, int& decimals) {
  size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  const size_t point = text.find('.');
  const size_t intEnd = point == std::string::npos ? text.size() : point;
  // Refuses an empty text, a lone "-" and forms such as ".5" that have no digit before the point.
  if (intEnd <= i || intEnd - i > 12) return false;
  decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
  if (point != std::string::npos && (decimals < 1 || decimals > 6)) return false;
  long long units = 0, fraction = 0;
  for (; i < intEnd; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    units = units * 10 + (text[i] - '0');
  }
  // Without a point this starts past the end and does nothing. A second point fails the digit
  // test.
  for (size_t k = intEnd + 1; k < text.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
    fraction = fraction * 10 + (text[k] - '0');
  }
  // Scales the fraction to millionths: "-1.25" has units 1 and fraction 25 with 2 decimals, so
  // four steps make it 250000 and the result is -1250000.
  for (int d = decimals; d < 6; ++d) fraction *= 10;
  micro = units * kMicro + fraction;
  // The sign goes on last, so that "-0.5" keeps it although its whole part is 0.
  if (text[0] == '-') micro = -micro;
  return true;
}

// A value in millionths with `decimals` digits after the point ("C" notation, no exponent).
std::string DecimalText(long long micro, int decimals) {
  unsigned long long magnitude = static_cast<unsigned long long>(micro < 0 ? -micro : micro);
  // For -1250000 with 2 decimals the magnitude becomes 125; with scale 100 that splits into 1 and
  // 25, giving "-1.25".
  for (int d = decimals; d < 6; ++d) magnitude /= 10;  // exact: no value has more decimals than that
  unsigned long long scale = 1;
  for (int d = 0; d < decimals; ++d) scale *= 10;
  std::string text = (micro < 0 ? "-" : "") + std::to_string(magnitude / scale);
  if (decimals > 0) {
    const std::string fraction = std::to_string(magnitude % scale);
    // Restores the zeros to_string leaves out: 1050000 with 2 decimals has the remainder 5, which
    // must read "05".
    text += "." + std::string(static_cast<size_t>(decimals) - fraction.size(), '0') + fraction;
  }
  return text;
}

// "<series N FROM [STEP]>": appends N values to `values` (joined by ','), the k-th FROM + k * STEP (STEP 0 when
// left out), each written with as many decimals as FROM or STEP has. `count` is the number of values so far.
bool AppendSeries(const std::string& arg, std::string& values, size_t& count, std::string& error) {
  std::istringstream words(arg);
  std::vector<std::string> w;
  for (std::string word; words >> word;) w.push_back(word);
  unsigned long long n = 0;
  long long from = 0, step = 0;
  int fromDecimals = 0, stepDecimals = 0;
  if (w.size() < 2 || w.size() > 3 || !ParseCount(w[0], kMaxSeriesValues, n) || n == 0 ||
      !ParseDecimal(w[1], from, fromDecimals) || (w.size() == 3 && !ParseDecimal(w[2], step, stepDecimals))) {
    error = "<series N FROM [STEP]> needs a count N from 1 to " + std::to_string(kMaxSeriesValues) +
            " and decimals FROM and STEP (up to 12 digits before the point, 6 after)";
    return false;
  }
  long long span = 0, last = 0;
  // The values run in a straight line from `from` to `last`, so checking the last one bounds them
  // all and the loop below needs no overflow checks. The product itself can exceed a long long,
  // hence the checked builtins.
  if (__builtin_mul_overflow(static_cast<long long>(n - 1), step, &span) || __builtin_add_overflow(from, span, &last) ||
      last > kMaxMicro || last < -kMaxMicro) {
    error = "<series N FROM [STEP]>: its last value has more than 12 digits before the point";
    return false;
  }
  if (count + n > kMaxSeriesValues) {
    error = "the series of one answer hold more than " + std::to_string(kMaxSeriesValues) + " values";
    return false;
  }
  // One width for the whole series: 3 values from 10 with step 0.25 read "10.00,10.25,10.50".
  const int decimals = std::max(fromDecimals, stepDecimals);
  for (unsigned long long k = 0; k < n; ++k) {
    // `count` carries on from earlier series tags of the same answer, so a comma also joins one
    // series to the next.
    if (count++ > 0) values += ',';
    values += DecimalText(from + static_cast<long long>(k) * step, decimals);
  }
  return true;
}

// Splits the answer side at unescaped '|'.
std::vector<std::string> SplitAnswers(const std::string& s) {
  // Starts with one part, so even an empty answer side yields one reply; Entry::Next relies on
  // there being at least one.
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      // The backslash is kept with its character because Unescape decodes the part later; dropping
      // it here would turn "\|" into a plain '|' too early and break other escapes.
      parts.back() += s[i];
      parts.back() += s[++i];
    } else if (s[i] == '|') {
      parts.emplace_back();
    } else {
      parts.back() += s[i];
    }
  }
  return parts;
}

// One answer: leading tags <delay N> <count FROM [STEP]> <series N FROM [STEP]> <never> <drop> <flood N> <reject>,
// then the text.
bool ParseReply(const std::string& raw, Reply& reply, std::string& error) {
  std::string s = Trim(raw);
  bool sawKind = false;
  // The values of the series tags, fixed once here: a series answers the same list at every use.
  std::string series;
  size_t seriesValues = 0;
  // Only tags at the front are read. A text starting with "\<" begins with a backslash, so it ends
  // the loop and is decoded as a literal '<'.
  while (!s.empty() && s[0] == '<') {
    size_t close = s.find('>');
    if (close == std::string::npos) {
      error = "unterminated tag in \"" + s + "\" (write \\< for a literal '<')";
      return false;
    }
    std::string tag = Trim(s.substr(1, close - 1));
    std::string word = tag.substr(0, tag.find(' '));
    std::string arg = word.size() < tag.size() ? Trim(tag.substr(word.size())) : std::string();
    unsigned long long n = 0;
    if (word == "delay") {
      if (!ParseCount(arg, kMaxDelayMs, n)) {
        error = "<delay N> needs milliseconds up to " + std::to_string(kMaxDelayMs);
        return false;
      }
      reply.delayMs = static_cast<int>(n);
    } else if (word == "count") {
      const size_t blank = arg.find(' ');
      const std::string from = arg.substr(0, blank);
      const std::string step = blank == std::string::npos ? std::string("1") : Trim(arg.substr(blank));
      // A step of 0 must be refused, since Reply::Take divides by it.
      if (!ParseCount(from, kMaxCount, reply.countFrom) || !ParseCount(step, kMaxCount, reply.countStep) ||
          reply.countStep == 0) {
        error = "<count FROM [STEP]> needs whole numbers up to " + std::to_string(kMaxCount) + ", STEP above 0";
        return false;
      }
      reply.counter = true;
    } else if (word == "series") {
      if (!AppendSeries(arg, series, seriesValues, error)) return false;
    } else if (word == "never" || word == "drop" || word == "reject" || word == "flood") {
      // A flag rather than a look at reply.kind, so that repeating the same tag is refused as
      // well.
      if (sawKind) {
        error = "only one of <never>, <drop>, <reject>, <flood N> per answer";
        return false;
      }
      sawKind = true;
      if (word == "never") reply.kind = ReplyKind::Never;
      if (word == "drop") reply.kind = ReplyKind::Drop;
      if (word == "reject") reply.kind = ReplyKind::Reject;
      if (word == "flood") {
        if (!ParseCount(arg, kMaxFlood, n) || n == 0) {
          error = "<flood N> needs a byte count from 1 to " + std::to_string(kMaxFlood);
          return false;
        }
        reply.kind = ReplyKind::Flood;
        reply.floodBytes = static_cast<size_t>(n);
      }
      if (word != "flood" && !arg.empty()) {
        error = "<" + word + "> takes no argument";
        return false;
      }
    } else {
      error = "unknown tag <" + tag + ">";
      return false;
    }
    // Blanks around the text are lost here, before escapes are decoded; a leading or trailing
    // blank that matters has to be written as \x20.
    s = Trim(s.substr(close + 1));
  }
  // AppendSeries refuses a count of 0, so a value count above 0 means that a series tag was
  // present.
  if (seriesValues > 0) {
    if (!s.empty() || reply.counter || reply.kind != ReplyKind::Text) {
      error = "<series N FROM [STEP]> is the whole answer: no text, no <count>, <never>, <drop>, <reject> or <flood N>";
      return false;
    }
    reply.text = std::move(series);
    return true;
  }
  if (!Unescape(s, reply.text, nullptr, error)) return false;
  if ((reply.kind == ReplyKind::Never || reply.kind == ReplyKind::Flood) && !reply.text.empty()) {
    error = "<never> and <flood N> take no answer text";
    return false;
  }
  // Checked after the text is decoded, so the order of <count> and the other tags does not matter.
  if (reply.counter && (reply.kind != ReplyKind::Text || !reply.text.empty())) {
    error = "<count FROM [STEP]> is the whole answer: no text, no <never>, <drop>, <reject> or <flood N>";
    return false;
  }
  return true;
}

bool IsGroupName(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

// "key = value" for the few settings of a section; commands never start with these words.
bool SplitSetting(const std::string& line, std::string& key, std::string& value) {
  static const char* const kKeys[] = {"identity", "options", "refuse"};
  for (const char* k : kKeys) {
    std::string ks(k);
    if (line.compare(0, ks.size(), ks) != 0) continue;
    std::string rest = Trim(line.substr(ks.size()));
    // Lets an entry whose command is one of these words through: "options => 1" is an entry,
    // "options = 1" a setting.
    if (rest.empty() || rest[0] != '=' || rest.compare(0, 2, "=>") == 0) continue;
    key = ks;
    value = Trim(rest.substr(1));
    return true;
  }
  return false;
}

// Takes the conditions "{HEADER ARGUMENT}" off the end of a command, in the order written.
bool TakeConditions(std::string& command, std::vector<Condition>& conditions, std::string& error) {
  auto escaped = [](const std::string& s, size_t i) {
    // Counts the backslashes right before position i. An odd number escapes the character; in
    // "\\}" the two form one literal backslash and the brace is real.
    size_t backslashes = 0;
    while (i > backslashes && s[i - 1 - backslashes] == '\\') ++backslashes;
    return backslashes % 2 == 1;
  };
  while (!command.empty() && command.back() == '}' && !escaped(command, command.size() - 1)) {
    // Moves left to just after the nearest unescaped '{'. In "CMD? {A 1}" the '{' is at 5, so
    // `open` stops at 6, the inside is "A 1" and the command becomes "CMD?". Reaching 0 means no
    // brace was found.
    size_t open = command.size() - 1;
    while (open > 0 && !(command[open - 1] == '{' && !escaped(command, open - 1))) --open;
    if (open == 0) {
      error = "a '}' without its '{' (write \\} for a literal '}')";
      return false;
    }
    const std::string inside = Trim(command.substr(open, command.size() - 1 - open));
    command = Trim(command.substr(0, open - 1));
    const size_t blank = inside.find_first_of(" \t");
    Condition condition;
    std::vector<bool> headerWild;
    // The wildcard marks of the header are not used: it is compared literally, so "{*RST}" needs
    // no escape.
    if (!Unescape(inside.substr(0, blank), condition.header, &headerWild, error)) return false;
    condition.header = FromRoot(condition.header);
    if (condition.header.empty()) {
      error = "a condition is written {HEADER ARGUMENT}";
      return false;
    }
    // Without an argument the condition holds only if the command last came without one; "{A *}"
    // accepts any argument, including none.
    const std::string argument = blank == std::string::npos ? std::string() : Trim(inside.substr(blank));
    if (!Unescape(argument, condition.argument, &condition.wild, error)) return false;
    // Conditions are taken from the right end, so inserting at the front restores the written
    // order.
    conditions.insert(conditions.begin(), std::move(condition));
  }
  return true;
}

}  // namespace

// Every call counts as one use: FROM 5 and STEP 10 give 5, 15, 25. A plain text stays the same.
// countStep must not be 0.
std::string Reply::Take() {
  if (!counter) return text;
  // A counter run long enough to pass the largest number stays there rather than wrap.
  const unsigned long long room = (~0ull - countFrom) / countStep;
  const unsigned long long n = uses < room ? countFrom + uses * countStep : ~0ull;
  ++uses;
  return std::to_string(n);
}

// Replies "A | B" are handed out as A, B, B and so on. The result is a reference because Take
// counts uses in the stored reply; on a copy a counter would never advance. `replies` must not be
// empty.
Reply& Entry::Next() {
  Reply& r = replies[std::min(used, replies.size() - 1)];
  ++used;
  return r;
}

bool GlobMatch(const std::string& pattern, const std::vector<bool>& wild, const std::string& text) {
  // Backtracking to the last '*': linear enough for command lines.
  size_t p = 0, c = 0, starP = std::string::npos, starC = 0;
  while (c < text.size()) {
    // `wild` must be as long as `pattern`. The mark is tested before the character, so an
    // unescaped '*' is a wildcard even where the text has a '*' too.
    if (p < pattern.size() && wild[p]) {
      starP = p++;
      starC = c;
    } else if (p < pattern.size() && pattern[p] == text[c]) {
      ++p;
      ++c;
    } else if (starP != std::string::npos) {
      // Lets the last '*' swallow one more character and retries what follows it. "A*C" on "ABCC"
      // first matches the C at 2, finds text left over, comes back here and succeeds with the C at
      // 3.
      p = starP + 1;
      c = ++starC;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && wild[p]) ++p;
  return p == pattern.size();
}

void Remember(CommandMemory& memory, const std::set<std::string>& watched, const std::string& command) {
  const size_t blank = command.find_first_of(" \t");
  const std::string header = command.substr(0, blank);
  if (watched.count(header) == 0) return;
  // A command without argument is stored as an empty string, which differs from having no record
  // at all.
  memory[header] = blank == std::string::npos ? std::string() : Trim(command.substr(blank));
}

bool Condition::Holds(const CommandMemory& memory) const {
  const auto it = memory.find(header);
  // A header never received fails the condition even when its argument is a bare '*'.
  return it != memory.end() && GlobMatch(argument, wild, it->second);
}

bool Entry::ConditionsHold(const CommandMemory& memory) const {
  for (const Condition& c : conditions)
    if (!c.Holds(memory)) return false;
  return true;
}

// `out` is cleared before `in` is read, so the two must be different strings. When given, `wild`
// ends up with one mark per character of `out`. After a failure both hold only the part decoded so
// far.
bool Unescape(const std::string& in, std::string& out, std::vector<bool>* wild, std::string& error) {
  out.clear();
  if (wild) wild->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    bool isWild = false;
    if (c == '\\') {
      if (i + 1 >= in.size()) {
        error = "a '\\' ends the text (write \\\\ for a backslash)";
        return false;
      }
      char e = in[++i];
      switch (e) {
        case 'r': c = '\r'; break;
        case 'n': c = '\n'; break;
        case 't': c = '\t'; break;
        // '#' is among these because Parse skips a line that begins with one; a command starting
        // with '#' is written "\#".
        case '\\': case '|': case '<': case '*': case '#': case '{': case '}': c = e; break;
        case 'x': {
          int hi = i + 1 < in.size() ? HexDigit(in[i + 1]) : -1;
          int lo = i + 2 < in.size() ? HexDigit(in[i + 2]) : -1;
          if (hi < 0 || lo < 0) {
            error = "\\x needs two hexadecimal digits";
            return false;
          }
          // "\x41" gives 4 * 16 + 1 = 65, the letter A. The two digits are skipped here and the
          // loop steps past them.
          c = static_cast<char>(hi * 16 + lo);
          i += 2;
          break;
        }
        default:
          error = std::string("unknown escape \\") + e;
          return false;
      }
    } else if (c == '*') {
      isWild = true;
    }
    out += c;
    if (wild) wild->push_back(isWild);
  }
  return true;
}

std::string EscapeForTranscript(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      default:
        // Bytes from 0x80 up pass unchanged; the unsigned loop variable keeps them from looking
        // like control characters.
        if (c < 0x20 || c == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

// Adds to the sections already held rather than replacing them, and what was read before a mistake
// stays in place when it returns false.
bool Scenario::Parse(const std::string& text, std::string& error) {
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  std::string device = kTester;
  sections_[device];
  auto fail = [&](const std::string& why) {
    // `why` may refer to `error` itself; the new text is complete before it is assigned, so that
    // works.
    error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;

    if (line.front() == '[' && line.back() == ']') {
      device = Trim(line.substr(1, line.size() - 2));
      if (!IsGroupName(device)) return fail("a device name is letters, digits and '_'");
      // Creates the section, or goes on with it if the same name appeared before.
      sections_[device];
      continue;
    }
    DeviceSection& section = sections_[device];

    std::string key, value;
    if (SplitSetting(line, key, value)) {
      std::string decoded;
      if (!Unescape(value, decoded, nullptr, error)) return fail(error);
      if (key == "identity") {
        section.identity = decoded;
        section.identitySet = true;
      } else if (key == "options") {
        section.options = decoded;
        section.optionsSet = true;
      } else {
        std::istringstream groups(decoded);
        std::string g;
        // Names add up over several refuse lines; an empty value adds none.
        while (std::getline(groups, g, ',')) {
          g = Trim(g);
          if (!IsGroupName(g)) return fail("refuse takes function-group names separated by ','");
          section.refused.insert(g);
        }
      }
      continue;
    }

    // PATTERN => ANSWER | ANSWER ...   (the arrow needs a blank before it)
    size_t arrow = std::string::npos;
    for (size_t pos = line.find(" =>"); pos != std::string::npos; pos = line.find(" =>", pos + 1)) {
      // The arrow also needs a blank or the line end after it, so in "A =>B => C" the command is
      // "A =>B". Later arrows belong to the answer.
      if (pos + 3 == line.size() || line[pos + 3] == ' ' || line[pos + 3] == '\t') {
        arrow = pos;
        break;
      }
    }
    if (arrow == std::string::npos) return fail("expected \"COMMAND => ANSWER\", \"[DEVICE]\" or a setting");
    std::string left = Trim(line.substr(0, arrow));
    std::string right = arrow + 3 < line.size() ? line.substr(arrow + 3) : std::string();

    Entry entry;
    entry.line = lineNo;
    size_t colon = left.find(": ");
    // The blank after the colon tells a group prefix from a command path: "ABC: CMD?" has the
    // group ABC, "SYST:REM" has none.
    if (colon != std::string::npos && IsGroupName(left.substr(0, colon))) {
      entry.group = left.substr(0, colon);
      left = Trim(left.substr(colon + 2));
    }
    // Has to run before the pattern is decoded, while "\}" can still be told from a closing brace.
    if (!TakeConditions(left, entry.conditions, error)) return fail(error);
    if (left.empty()) return fail("the command is empty");
    if (!Unescape(left, entry.pattern, &entry.wild, error)) return fail(error);
    if (entry.pattern.size() > 1 && entry.pattern[0] == ':' && !entry.wild[0]) {
      // Pattern and marks lose the same first position, or each mark would apply to the wrong
      // character. Handle strips the ':' from received commands in the same way.
      entry.pattern.erase(0, 1);
      entry.wild.erase(entry.wild.begin());
    }
    // An unescaped "*IDN?" serves both searches: the exact one finds the command *IDN?, the
    // wildcard one any text that ends in IDN?. Writing "\*IDN?" leaves only the first.
    for (bool w : entry.wild) entry.hasWildcard = entry.hasWildcard || w;
    for (const std::string& part : SplitAnswers(right)) {
      Reply reply;
      if (!ParseReply(part, reply, error)) return fail(error);
      entry.replies.push_back(reply);
    }
    section.entries.push_back(std::move(entry));
  }
  return true;
}

bool Scenario::Load(const std::string& path, std::string& error) {
  // Binary mode hands over the bytes as stored; Parse removes the '\r' of a CRLF line end itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream s;
  s << in.rdbuf();
  // An empty file reads as an empty text, which parses as a scenario without entries.
  if (!Parse(s.str(), error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace kav::testersim
