// The parameter store of SubModuleLink: tags, value texts, reading with defaults, and answer splitting.
#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "kav/Format.h"
#include "kav/Text.h"
#include "kav/Numbers.h"
#include "kav/SubModuleLink.h"

namespace {

using kav::EqualNoCase;
using kav::LowerAscii;

// One left-to-right pass over non-overlapping occurrences, as the tag rule was
// always applied; a replacement is never scanned again.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  size_t pos = 0;
  for (size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(text, pos, hit - pos);
    out += to;
  }
  out.append(text, pos, std::string::npos);
  text = std::move(out);
}

// Escapes a text value for the one-element-per-line XML form. CR and LF become
// character references so that a multi-line value cannot split its element.
std::string EncodeText(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  for (const char* p = text; *p; ++p) {
    switch (*p) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      case '"': out += "&quot;"; break;
      case '\r': out += "&#13;"; break;
      case '\n': out += "&#10;"; break;
      default: out += *p; break;
    }
  }
  return out;
}

// Every entity is decoded exactly once, left to right: a stored "&amp;lt;" is the
// user's "&lt;", never '<'.
std::string DecodeText(const std::string& text) {
  static const struct {
    const char* entity;
    char character;
  } kEntities[] = {{"&lt;", '<'},   {"&gt;", '>'},    {"&apos;", '\''}, {"&quot;", '"'},
                   {"&amp;", '&'},  {"&#13;", '\r'},  {"&#10;", '\n'}};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    bool decoded = false;
    if (text[i] == '&') {
      for (const auto& e : kEntities) {
        size_t len = std::strlen(e.entity);
        if (text.compare(i, len, e.entity) == 0) {
          out += e.character;
          i += len;
          decoded = true;
          break;
        }
      }
    }
    if (!decoded) out += text[i++];
  }
  return out;
}

// A name's tag, and the tag in lower case as the read counts are kept.
struct TagOfName {
  std::string tag;
  std::string lower;
};

// Names seen by one thread, with their tags. The tag rule's twelve passes cost more than
// the rest of storing or reading a value, and the items use the same few hundred names for
// every block of a file; each name's tag is computed once. Bounded, in case something ever
// makes up names without end.
class TagCache {
public:
  const TagOfName& Find(const char* name) {
    const std::string_view key = name != nullptr ? name : "";
    if (const auto it = tags_.find(key); it != tags_.end()) return it->second;
    if (tags_.size() >= kMaxNames) tags_.clear();
    TagOfName entry;
    SubModuleLink::ConvertToTag(entry.tag, name);
    entry.lower = LowerAscii(entry.tag);
    return tags_.emplace(std::string(key), std::move(entry)).first->second;
  }

private:
  static constexpr size_t kMaxNames = 4096;
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, TagOfName, NameHash, std::equal_to<>> tags_;
};

// The tag of `name`; valid until the next call on the same thread. Each thread has its own
// names, so the store needs no lock for them.
const TagOfName& TagEntry(const char* name) {
  thread_local TagCache cache;
  return cache.Find(name);
}
const std::string& TagOf(const char* name) { return TagEntry(name).tag; }

// Stored files hold 32-bit longs: the texts carry the 32-bit value whatever the width of long here.
std::string LongText(long value) { return kav::Format("%li", static_cast<long>(static_cast<int32_t>(value))); }
std::string ULongText(unsigned long value) {
  return kav::Format("%lu", static_cast<unsigned long>(static_cast<uint32_t>(value)));
}

// Scalar texts, one per stored type; the array forms join these with ';'.
std::string ValueText(unsigned char v) { return kav::Format("%u", static_cast<unsigned>(v)); }
std::string ValueText(unsigned short v) { return kav::Format("%u", static_cast<unsigned>(v)); }
std::string ValueText(int v) { return kav::Format("%i", v); }
std::string ValueText(unsigned int v) { return kav::Format("%u", v); }
std::string ValueText(long v) { return LongText(v); }
std::string ValueText(unsigned long v) { return ULongText(v); }
// A number that is none is written as the SCPI code it stands for (9.91E37 not a number, ±9.9E37 an infinity):
// "inf" or "nan" would come back from the file as 0, a number that was never measured.
std::string ValueText(double v) {
  if (std::isnan(v)) return kav::Format("%f", 9.91e37);
  if (std::isinf(v)) return kav::Format("%f", v > 0 ? 9.9e37 : -9.9e37);
  return kav::Format("%f", v);
}
std::string ValueText(float v) { return ValueText(static_cast<double>(v)); }
std::string ValueText(bool v) { return kav::Format("%i", v ? 1 : 0); }

// Conversions of a value text, matching the scalar forms above.
template <class T>
T FromText(const char* text);
template <>
unsigned char FromText<unsigned char>(const char* t) { return static_cast<unsigned char>(kav::ParseInt(t)); }
template <>
unsigned short FromText<unsigned short>(const char* t) { return static_cast<unsigned short>(kav::ParseInt(t)); }
template <>
int FromText<int>(const char* t) { return kav::ParseInt(t); }
template <>
unsigned int FromText<unsigned int>(const char* t) { return static_cast<unsigned int>(kav::ParseInt(t)); }
template <>
long FromText<long>(const char* t) { return static_cast<long>(kav::ParseLong(t)); }
template <>
unsigned long FromText<unsigned long>(const char* t) {
  return static_cast<unsigned long>(static_cast<uint32_t>(kav::ParseLong(t)));
}
template <>
float FromText<float>(const char* t) { return static_cast<float>(kav::ParseDouble(t)); }
template <>
double FromText<double>(const char* t) { return kav::ParseDouble(t); }
template <>
bool FromText<bool>(const char* t) { return kav::ParseInt(t) != 0; }

template <class T>
std::string ArrayText(const T* values, long n) {
  std::string text;
  if (values == nullptr) return text;
  for (long i = 0; i < n; ++i) {
    if (i > 0) text += ';';
    text += ValueText(values[i]);
  }
  return text;
}

}  // namespace

// ---------------------------------------------------------------- the store itself

void SubModuleLink::ClearParams() {
  ParamTags.clear();
  ParamValues.clear();
  readCounts_.clear();
}

void SubModuleLink::AddParam(const std::string& tag, const std::string& value) {
  ParamTags.push_back(tag);
  ParamValues.push_back(value);
}

int SubModuleLink::FindParam(const char* name, bool forRead) {
  const TagOfName& entry = TagEntry(name);
  const std::string& tag = entry.tag;
  const size_t count = std::min(ParamTags.size(), ParamValues.size());
  int first = -1;
  int wanted = 0;
  if (forRead) {
    // Several items write one key for two different fields and read it back in the
    // same order: the n-th read of a tag takes the n-th pair, so the second field is
    // not lost on a reload from XML.
    wanted = readCounts_[entry.lower]++;
  }
  int seen = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!EqualNoCase(ParamTags[i], tag)) continue;
    if (first < 0) first = static_cast<int>(i);
    if (seen++ == wanted) return static_cast<int>(i);
  }
  return first;
}

bool SubModuleLink::GetString(std::string& text, const char* name) const {
  const std::string& tag = TagOf(name);
  const size_t count = std::min(ParamTags.size(), ParamValues.size());
  for (size_t i = 0; i < count; ++i) {
    if (EqualNoCase(ParamTags[i], tag)) {
      text = ParamValues[i];
      return true;
    }
  }
  return false;
}

void SubModuleLink::ConvertToTag(std::string& tag, const char* name) {
  const char* source = name ? name : "";
  const bool digitFirst = source[0] == '0' || (source[0] >= '2' && source[0] <= '9');
  std::string text = digitFirst ? std::string("_") + source : std::string(source);
  // The order is part of the file format: each step sees the result of the one before.
  static const struct {
    const char* from;
    const char* to;
  } kSteps[] = {{" ", "_"},        {":", ""},          {"(", "_"},      {")", "_"},     {"+", "_plus_"},
                {"-", "_minus_"},  {"@", "_at_"},      {"&amp;", ""},   {"&lt;", ""},   {"&gt;", ""},
                {"&apos;", ""},    {"&quot;", ""}};
  for (const auto& step : kSteps) ReplaceAll(text, step.from, step.to);
  tag = std::move(text);
}

void SubModuleLink::SeparateParts(kav::StringList& parts, const std::string& text) {
  parts.clear();
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ',' || text[i] == ';') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < text.size()) parts.push_back(text.substr(start));
}

// ---------------------------------------------------------------- writing

void SubModuleLink::WriteParam(const char* name, char value) {
  // Escaped like a text so that '<' or '&' cannot break the element; a NUL is an
  // empty text, which reads back as NUL.
  const char text[2] = {value, '\0'};
  AddParam(TagOf(name), EncodeText(text));
}
void SubModuleLink::WriteParam(const char* name, unsigned char value) { AddParam(TagOf(name), ValueText(value)); }
void SubModuleLink::WriteParam(const char* name, unsigned short value) { AddParam(TagOf(name), ValueText(value)); }
void SubModuleLink::WriteParam(const char* name, int value) { AddParam(TagOf(name), ValueText(value)); }
void SubModuleLink::WriteParam(const char* name, unsigned int value) { AddParam(TagOf(name), ValueText(value)); }
void SubModuleLink::WriteParam(const char* name, long value) { AddParam(TagOf(name), ValueText(value)); }
void SubModuleLink::WriteParam(const char* name, unsigned long value) { AddParam(TagOf(name), ValueText(value)); }
void SubModuleLink::WriteParam(const char* name, float value) { AddParam(TagOf(name), ValueText(value)); }
void SubModuleLink::WriteParam(const char* name, double value) { AddParam(TagOf(name), ValueText(value)); }
void SubModuleLink::WriteParam(const char* name, bool value) { AddParam(TagOf(name), ValueText(value)); }
void SubModuleLink::WriteParam(const char* name, const char* value) { AddParam(TagOf(name), EncodeText(value)); }

void SubModuleLink::WriteParam(const char* name, const unsigned char* values, long n) {
  AddParam(TagOf(name), ArrayText(values, n));
}
void SubModuleLink::WriteParam(const char* name, const unsigned short* values, long n) {
  AddParam(TagOf(name), ArrayText(values, n));
}
void SubModuleLink::WriteParam(const char* name, const int* values, long n) { AddParam(TagOf(name), ArrayText(values, n)); }
void SubModuleLink::WriteParam(const char* name, const unsigned int* values, long n) {
  AddParam(TagOf(name), ArrayText(values, n));
}
void SubModuleLink::WriteParam(const char* name, const long* values, long n) { AddParam(TagOf(name), ArrayText(values, n)); }
void SubModuleLink::WriteParam(const char* name, const unsigned long* values, long n) {
  AddParam(TagOf(name), ArrayText(values, n));
}
void SubModuleLink::WriteParam(const char* name, const float* values, long n) {
  AddParam(TagOf(name), ArrayText(values, n));
}
void SubModuleLink::WriteParam(const char* name, const double* values, long n) {
  AddParam(TagOf(name), ArrayText(values, n));
}
void SubModuleLink::WriteParam(const char* name, const bool* values, long n) { AddParam(TagOf(name), ArrayText(values, n)); }

// ---------------------------------------------------------------- reading

namespace {

// The scalar and array reads share one shape; these templates keep the default
// handling in one place.
template <class T>
void ReadScalar(SubModuleLink& link, int index, T& out, T def) {
  if (index >= 0) {
    out = FromText<T>(link.ParamValues[static_cast<size_t>(index)].c_str());
  } else if (link.ParamDefaults) {
    out = def;
  }
}

template <class T>
void ReadArray(SubModuleLink& link, int index, T* values, long n, T def) {
  if (values == nullptr || n <= 0) return;
  if (index >= 0) {
    kav::StringList parts;
    SubModuleLink::SeparateParts(parts, link.ParamValues[static_cast<size_t>(index)]);
    const long available = static_cast<long>(parts.size());
    for (long i = 0; i < n; ++i) values[i] = i < available ? FromText<T>(parts[static_cast<size_t>(i)].c_str()) : def;
  } else if (link.ParamDefaults) {
    for (long i = 0; i < n; ++i) values[i] = def;
  }
}

}  // namespace

void SubModuleLink::ReadParam(const char* name, char& out, char def) {
  const int index = FindParam(name, true);
  if (index >= 0) {
    const std::string text = DecodeText(ParamValues[static_cast<size_t>(index)]);
    out = text.empty() ? '\0' : text[0];
  } else if (ParamDefaults) {
    out = def;
  }
}
void SubModuleLink::ReadParam(const char* name, unsigned char& out, unsigned char def) {
  ReadScalar(*this, FindParam(name, true), out, def);
}
void SubModuleLink::ReadParam(const char* name, unsigned short& out, unsigned short def) {
  ReadScalar(*this, FindParam(name, true), out, def);
}
void SubModuleLink::ReadParam(const char* name, int& out, int def) {
  ReadScalar(*this, FindParam(name, true), out, def);
}
void SubModuleLink::ReadParam(const char* name, unsigned int& out, unsigned int def) {
  ReadScalar(*this, FindParam(name, true), out, def);
}
void SubModuleLink::ReadParam(const char* name, long& out, long def) {
  ReadScalar(*this, FindParam(name, true), out, def);
}
void SubModuleLink::ReadParam(const char* name, unsigned long& out, unsigned long def) {
  ReadScalar(*this, FindParam(name, true), out, def);
}
void SubModuleLink::ReadParam(const char* name, float& out, float def) {
  ReadScalar(*this, FindParam(name, true), out, def);
}
void SubModuleLink::ReadParam(const char* name, double& out, double def) {
  ReadScalar(*this, FindParam(name, true), out, def);
}
void SubModuleLink::ReadParam(const char* name, bool& out, bool def) {
  ReadScalar(*this, FindParam(name, true), out, def);
}

void SubModuleLink::ReadParam(const char* name, char* buffer, long length, char fill) {
  const int index = FindParam(name, true);
  if (buffer == nullptr || length <= 0) return;
  if (index >= 0) {
    const std::string text = DecodeText(ParamValues[static_cast<size_t>(index)]);
    std::strncpy(buffer, text.c_str(), static_cast<size_t>(length - 1));
    buffer[length - 1] = '\0';
  } else if (ParamDefaults) {
    std::memset(buffer, fill, static_cast<size_t>(length));
  }
}

void SubModuleLink::ReadParam(const char* name, unsigned char* values, long n, unsigned char def) {
  ReadArray(*this, FindParam(name, true), values, n, def);
}
void SubModuleLink::ReadParam(const char* name, unsigned short* values, long n, unsigned short def) {
  ReadArray(*this, FindParam(name, true), values, n, def);
}
void SubModuleLink::ReadParam(const char* name, int* values, long n, int def) {
  ReadArray(*this, FindParam(name, true), values, n, def);
}
void SubModuleLink::ReadParam(const char* name, unsigned int* values, long n, unsigned int def) {
  ReadArray(*this, FindParam(name, true), values, n, def);
}
void SubModuleLink::ReadParam(const char* name, long* values, long n, long def) {
  ReadArray(*this, FindParam(name, true), values, n, def);
}
void SubModuleLink::ReadParam(const char* name, unsigned long* values, long n, unsigned long def) {
  ReadArray(*this, FindParam(name, true), values, n, def);
}
void SubModuleLink::ReadParam(const char* name, float* values, long n, float def) {
  ReadArray(*this, FindParam(name, true), values, n, def);
}
void SubModuleLink::ReadParam(const char* name, double* values, long n, double def) {
  ReadArray(*this, FindParam(name, true), values, n, def);
}
void SubModuleLink::ReadParam(const char* name, bool* values, long n, bool def) {
  ReadArray(*this, FindParam(name, true), values, n, def);
}
