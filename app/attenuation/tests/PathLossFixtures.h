// Helpers of the path-loss tests: a scratch program folder, entries whose every value can be told apart, table texts built by hand.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kav/Format.h"
#include "kav/PathLossRecords.h"
#include "kav/Trace.h"

namespace pltest {

namespace fs = std::filesystem;

// A folder of its own under /tmp, removed at the end.
class ScratchDir {
public:
  // mkdtemp writes the unique name over the six X characters, so the pattern must be a writable
  // array and not a pointer to the literal. When it fails, path_ stays empty.
  ScratchDir() {
    char pattern[] = "/tmp/kav_path_loss_XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  // The overload with an error code reports a failed removal there instead of throwing, since an
  // exception leaving a destructor would end the test program.
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // Each object owns its folder: a copy would remove the folder while the other object still uses
  // it.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
  fs::path path_;
};

// Missing parent folders are made first and an existing file is replaced. Binary mode keeps the
// "\r\n" endings of the table texts exactly as given.
inline void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A file that is missing or cannot be opened reads as an empty text, so a caller that must tell
// the two apart has to check for existence itself.
inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Empty parts are kept, so column numbers stay right: "a\t\tb" split at the tab gives "a", "" and
// "b". An empty text gives one empty part.
inline std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// The losses of a hand-made line: value i is `first` + i + 0.5 (one decimal, as the files keep).
inline std::string Losses(int count, double first = 0.0, char separator = '.') {
  std::string out;
  for (int i = 0; i < count; ++i) {
    // With first = 30, value 0 becomes "30.5" and value 12 becomes "42.5"; the tests rely on this
    // sum when they expect a loss by index.
    std::string v = kav::Format("%3.1f", first + i + 0.5);
    if (separator != '.') std::replace(v.begin(), v.end(), '.', separator);
    out += "\t" + v;
  }
  return out;
}

// Columns are type, TAC, 80 losses, position, picture, handling and band mask. Losses puts a tab
// before each value, so the ending must bring its own leading tab. The TAC is a text so that a
// test can write one that is no number.
inline std::string TacLine(const std::string& type, const std::string& tac, double first = 0.0,
                           const std::string& ending = "\tP1\tpic.bmp\tyes\t61") {
  return type + "\t" + tac + Losses(80, first) + ending;
}
inline std::string ShortcutLine(const std::string& shortcut, double first = 0.0,
                                const std::string& ending = "\tP2\tsc.bmp\tno\t12") {
  return shortcut + Losses(80, first) + ending;
}
// The cdma2000 line has 24 losses and ends with the handling column; unlike the two other tables
// it carries no band mask.
inline std::string C2kLine(const std::string& shortcut, double first = 0.0, const std::string& ending = "\tP3\tc2k.bmp\tyes") {
  return shortcut + Losses(24, first) + ending;
}

// Entries as the editors build them: every loss a distinct value with one decimal.
inline TacAttenuationEntry MakeTac(const char* type, int32_t tac, double first = 0.0) {
  TacAttenuationEntry e{};
  kav::CopyText(e.Mobiletype, sizeof e.Mobiletype, type);
  e.TAC = tac;
  // Halves are exact in binary and survive the one decimal of the files, so entries can be
  // compared with == after a write and a read. With first = 100, Loss[12] is 112.5.
  for (int i = 0; i < 80; ++i) e.Loss[i] = first + i + 0.5;
  kav::CopyText(e.Position, sizeof e.Position, "Left 2.5");
  kav::CopyText(e.Picturefile, sizeof e.Picturefile, "phone.bmp");
  e.RequiresHandling = 1;
  e.SelectedBands = 8191;
  return e;
}
inline ShortcutAttenuationEntry MakeShortcut(const char* shortcut, double first = 0.0) {
  ShortcutAttenuationEntry e{};
  kav::CopyText(e.Shortcut, sizeof e.Shortcut, shortcut);
  // The values run downwards here: from first = 0 they are -0.5, -1.5 and so on, which also puts
  // negative losses through the files.
  for (int i = 0; i < 80; ++i) e.Loss[i] = first - i - 0.5;
  kav::CopyText(e.Position, sizeof e.Position, "Top");
  kav::CopyText(e.Picturefile, sizeof e.Picturefile, "sc.bmp");
  e.RequiresHandling = 0;
  e.SelectedBands = 60;
  return e;
}
inline C2kAttenuationEntry MakeC2k(const char* shortcut, double first = 0.0) {
  C2kAttenuationEntry e{};
  kav::CopyText(e.Shortcut, sizeof e.Shortcut, shortcut);
  // Steps of two set these apart from the lines of C2kLine: with first = 10, Loss[18] is 46.5 here
  // but 28.5 there.
  for (int i = 0; i < 24; ++i) e.Loss[i] = first + 2 * i + 0.5;
  kav::CopyText(e.Position, sizeof e.Position, "Right");
  kav::CopyText(e.Picturefile, sizeof e.Picturefile, "c2k.bmp");
  e.RequiresHandling = 1;
  return e;
}

// Field by field (padding bytes carry no meaning).
inline bool Same(const TacAttenuationEntry& a, const TacAttenuationEntry& b) {
  // The losses are compared exactly, without a tolerance, so an entry that went through a file
  // matches only if its values have one decimal.
  return std::strcmp(a.Mobiletype, b.Mobiletype) == 0 && a.TAC == b.TAC && std::equal(std::begin(a.Loss), std::end(a.Loss), b.Loss) &&
         std::strcmp(a.Position, b.Position) == 0 && std::strcmp(a.Picturefile, b.Picturefile) == 0 &&
         a.RequiresHandling == b.RequiresHandling && a.SelectedBands == b.SelectedBands;
}
inline bool Same(const ShortcutAttenuationEntry& a, const ShortcutAttenuationEntry& b) {
  return std::strcmp(a.Shortcut, b.Shortcut) == 0 && std::equal(std::begin(a.Loss), std::end(a.Loss), b.Loss) &&
         std::strcmp(a.Position, b.Position) == 0 && std::strcmp(a.Picturefile, b.Picturefile) == 0 &&
         a.RequiresHandling == b.RequiresHandling && a.SelectedBands == b.SelectedBands;
}
inline bool Same(const C2kAttenuationEntry& a, const C2kAttenuationEntry& b) {
  return std::strcmp(a.Shortcut, b.Shortcut) == 0 && std::equal(std::begin(a.Loss), std::end(a.Loss), b.Loss) &&
         std::strcmp(a.Position, b.Position) == 0 && std::strcmp(a.Picturefile, b.Picturefile) == 0 &&
         a.RequiresHandling == b.RequiresHandling;
}

// Collects the trace while it lives.
class TraceCapture {
public:
  // The text is emptied before the sink is set, since it is static and still holds what an earlier
  // capture collected.
  TraceCapture() {
    Text().clear();
    kav::SetTraceSink(&Sink);
  }
  // The sink is cleared, not put back to an earlier one, so two captures must not overlap: the end
  // of the inner one would also stop the outer.
  ~TraceCapture() { kav::SetTraceSink(nullptr); }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;
  std::string Get() const { return Text(); }
  bool Has(const std::string& part) const { return Text().find(part) != std::string::npos; }

private:
  // Shared by all captures because the sink is a plain function without an object to write to. The
  // static inside the function is built at first use.
  static std::string& Text() {
    static std::string text;
    return text;
  }
  static void Sink(const char* text) { Text() += text; }
};

}  // namespace pltest
