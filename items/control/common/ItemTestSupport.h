// Test helpers shared by the control family's item tests: report lines without drawing state, a scoped dialog host.
#pragma once
#include <string>
#include <vector>

#include "kav/Dialogs.h"

namespace kav::test {

// The recorded report calls that carry content (texts and rules), without fonts, pens and colours.
inline std::vector<std::string> ReportLines(const std::vector<std::string>& calls) {
  std::vector<std::string> lines;
  for (const std::string& call : calls)
    if (call.rfind("text ", 0) == 0 || call.rfind("line ", 0) == 0) lines.push_back(call);
  return lines;
}

// Only the texts drawn, in order.
inline std::vector<std::string> ReportTexts(const std::vector<std::string>& calls) {
  std::vector<std::string> texts;
  for (const std::string& call : calls) {
    if (call.rfind("text ", 0) != 0) continue;
    const size_t open = call.find('"');
    texts.push_back(open == std::string::npos ? std::string() : call.substr(open + 1, call.size() - open - 2));
  }
  return texts;
}

// Installs a scripted dialog host for the life of the object.
class ScopedDialogs {
public:
  ScopedDialogs() : old_(GetDialogHost()) { SetDialogHost(&host_); }
  ~ScopedDialogs() { SetDialogHost(old_); }
  ScriptedDialogHost& operator*() { return host_; }
  ScriptedDialogHost* operator->() { return &host_; }

private:
  ScriptedDialogHost host_;
  DialogHost* old_;
};

}  // namespace kav::test
