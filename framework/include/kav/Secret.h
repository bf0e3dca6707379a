// Marking secret parts of instrument commands (authentication keys) so that logs and lists never show them.
#pragma once
#include <string>
#include <string_view>

namespace kav {

// Two control bytes that never occur in instrument text enclose a secret inside a command.
// The channel layer strips them before the bytes go out and shows the enclosed part as
// "****" wherever a command is written down (traffic log, demo command list).
constexpr char kSecretBegin = '\x1E';
constexpr char kSecretEnd = '\x1F';

// The secret wrapped in the two markers, ready to be placed inside a command text.
inline std::string MarkSecret(std::string_view secret) {
  std::string out;
  out.reserve(secret.size() + 2);
  out += kSecretBegin;
  out.append(secret.data(), secret.size());
  out += kSecretEnd;
  return out;
}

// The command as it goes to the instrument: the markers removed, the secret kept.
inline std::string StripSecretMarkers(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != kSecretBegin && c != kSecretEnd) out += c;
  return out;
}

// The command as it may be shown: every marked part replaced by "****". A part whose end
// marker is missing runs to the end of the text, so a cut-off secret is hidden too.
inline std::string MaskSecrets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == kSecretBegin) {
      out += "****";
      const size_t end = text.find(kSecretEnd, i + 1);
      i = end == std::string_view::npos ? text.size() : end + 1;
      continue;
    }
    if (c != kSecretEnd) out += c;
    ++i;
  }
  return out;
}

}  // namespace kav
