// ExportXML: collects the report rows and writes them as a UTF-8 XML document (header entries, then result blocks).
#include "ExportXML.h"

#include <array>
#include <exception>
#include <string_view>

#include "kav/Codepage.h"
#include "kav/Format.h"
#include "kav/ReportRows.h"
#include "kav/Trace.h"

using kav::Col;

namespace {

// Row kinds of this exporter.
enum : uint16_t { kKindNone = 0, kKindResult = 1, kKindTestName = 2, kKindTestSet = 3, kKindHeaderEntry = 4 };

// UTF-8 of the Windows-1252 bytes 0x80 to 0xFF.
const std::array<std::string, 128>& HighBytes() {
  // Built once, on the first call, and shared by later ones. The index is the byte minus 0x80:
  // 0xE9 sits at 105 and holds the two bytes C3 A9.
  static const std::array<std::string, 128> table = [] {
    std::array<std::string, 128> t;
    for (int b = 0x80; b <= 0xFF; ++b) {
      const char c = static_cast<char>(b);
      t[static_cast<size_t>(b - 0x80)] = kav::Cp1252ToUtf8(std::string_view(&c, 1));
    }
    return t;
  }();
  return table;
}

// Works in one pass from left to right and never rescans what it inserted, so `to` may contain
// `from`. `from` must not be empty: the search would then hit at the same place forever.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (text.find(from) == std::string::npos) return;
  std::string out;
  out.reserve(text.size() + 16);
  size_t start = 0;
  for (size_t hit; (hit = text.find(from, start)) != std::string::npos; start = hit + from.size()) {
    out.append(text, start, hit - start);
    out.append(to);
  }
  out.append(text, start, std::string::npos);
  text.swap(out);
}

// XML 1.0 name characters (fifth edition).
bool IsNameStart(uint32_t cp) {
  // ':' is left out although XML allows it, because it would mark a namespace prefix. The
  // 0xFFFFFFFF that NextCodePoint returns for a malformed byte lies above the last range and is
  // refused like other foreign characters.
  return (cp >= 'A' && cp <= 'Z') || cp == '_' || (cp >= 'a' && cp <= 'z') || (cp >= 0xC0 && cp <= 0xD6) ||
         (cp >= 0xD8 && cp <= 0xF6) || (cp >= 0xF8 && cp <= 0x2FF) || (cp >= 0x370 && cp <= 0x37D) ||
         (cp >= 0x37F && cp <= 0x1FFF) || (cp >= 0x200C && cp <= 0x200D) || (cp >= 0x2070 && cp <= 0x218F) ||
         (cp >= 0x2C00 && cp <= 0x2FEF) || (cp >= 0x3001 && cp <= 0xD7FF) || (cp >= 0xF900 && cp <= 0xFDCF) ||
         (cp >= 0xFDF0 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0xEFFFF);
}
bool IsNameChar(uint32_t cp) {
  return IsNameStart(cp) || cp == '-' || cp == '.' || (cp >= '0' && cp <= '9') || cp == 0xB7 ||
         (cp >= 0x300 && cp <= 0x36F) || (cp >= 0x203F && cp <= 0x2040);
}

// Decodes one UTF-8 sequence at `i`; a malformed one counts as one invalid byte.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
  // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and fail the
  // tests below.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  // The lead byte's high bits give the length; 0 stands for a byte that cannot start a sequence,
  // such as a stray continuation byte.
  size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFFFFFFu;
  }
  // Keeps the payload bits of the lead byte; each continuation byte then adds six. C3 A9 gives
  // 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
  for (size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      // Steps over the lead byte alone, so decoding resumes at the byte that broke the sequence.
      // `i` moves forward on each path, which is what ends the caller's loop.
      ++i;
      return 0xFFFFFFFFu;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3Fu);
  }
  i += len;
  return cp;
}

// The element name of a header entry: the name rule's result, made a valid XML name
// by the smallest change. A name the rule already makes valid stays as it is;
// otherwise every character a name cannot hold becomes '_', a name that starts with
// a digit or '.' gets a '_' in front, and an empty name is "_".
std::string ValidElementName(const std::string& tag) {
  std::string out;
  out.reserve(tag.size() + 1);
  size_t i = 0;
  bool first = true;
  while (i < tag.size()) {
    const size_t start = i;
    const uint32_t cp = NextCodePoint(tag, i);
    // Only the first character needs this: "5V" becomes "_5V". A first character that no name can
    // hold turns into '_' below, which is already a valid start.
    if (first && !IsNameStart(cp) && IsNameChar(cp)) out += '_';
    if (IsNameChar(cp)) {
      // Copies the original bytes, so a character of several bytes stays whole.
      out.append(tag, start, i - start);
    } else {
      out += '_';
    }
    first = false;
  }
  if (out.empty()) out = "_";
  return out;
}

}  // namespace

ExportXML::ExportXML() : rows_(std::make_unique<kav::ReportRows>()) {}

// Defined here because the header only declares ReportRows, and unique_ptr needs the complete type
// to delete it.
ExportXML::~ExportXML() = default;

bool ExportXML::AdjustArrays(uint32_t row) { return rows_->Adjust(row); }

void ExportXML::ExportStart(uint32_t flags) { ExportFlags = flags; }

void ExportXML::CollectResult(uint32_t row, const kav::ResultCells& cells, const char* unit, unsigned char verdict,
                              unsigned char state) {
  // The kind is set only when the row was stored; BuildDocument passes over a row without a kind.
  if (rows_->StoreResult(row, cells, unit, verdict, state, ExportFlags, *this)) (*rows_)[row].kind = kKindResult;
}

KAV_COLLECTING_SHOW_RESULTS(ExportXML)

void ExportXML::ShowInvalid(uint32_t row) {
  // Leaves the row's kind alone, so the word reaches the document only if another call makes this
  // a result or test name row.
  if (!AdjustArrays(row)) return;
  (*rows_)[row][Col::Verdict] = InvalidWord;
}

void ExportXML::ShowHeaderEntry(uint32_t row, const char* name, const char* value) {
  if (!AdjustArrays(row)) return;
  kav::ReportRow& r = (*rows_)[row];
  r[Col::Text] = kav::CellText(name);
  // A header entry has no limits, so its value borrows the lower limit's column; BuildDocument
  // reads it back from there.
  r[Col::LowLimit] = kav::CellText(value);
  r[Col::Label].clear();
  r.kind = kKindHeaderEntry;
}

void ExportXML::ShowTestSetHeader(uint32_t row, const char* text) {
  if (!AdjustArrays(row)) return;
  kav::ReportRow& r = (*rows_)[row];
  r[Col::Text] = kav::CellText(text);
  r[Col::Label].clear();
  r.kind = kKindTestSet;
}

void ExportXML::ShowTestName(uint32_t row, const char* name, const char* condition, const char* label) {
  if (!AdjustArrays(row)) return;
  kav::ReportRow& r = (*rows_)[row];
  r[Col::Text] = kav::CellText(name);
  // Written out only if the row's kind is kKindResult when the document is built; a plain test
  // name row shows no condition.
  r[Col::Condition] = kav::CellText(condition);
  r[Col::Label] = kav::CellText(label);
  r.kind = kKindTestName;
}

int ExportXML::ShowReportHeader(const char*) {
  // No kind is set here, and that is what keeps the title out of the document.
  if (AdjustArrays(0)) {
    (*rows_)[0][Col::Text] = kav::LoadString(KavThisModule(), kav::IDS_REPORT_TITLE);
    (*rows_)[0][Col::Label].clear();
  }
  return 2;
}

void ExportXML::ShowRowHeader(uint32_t) {}

void ExportXML::ConvertISOStrings(std::string& out, const std::string& in) const {
  // `out` is emptied before `in` is read, so the two must be different strings.
  out.clear();
  out.reserve(in.size() + in.size() / 8);
  const auto& high = HighBytes();
  for (char c : in) {
    const auto b = static_cast<unsigned char>(c);
    // The `continue` in these cases goes to the next character of the loop, so an escaped one is
    // not appended again below. Handling each character once also keeps the '&' of a new entity
    // from being escaped.
    switch (c) {
      case '"': out += "&quot;"; continue;
      case '&': out += "&amp;"; continue;
      case '\'': out += "&apos;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      default: break;
    }
    if (b >= 0x80) {
      out += high[b - 0x80];
    } else if (b >= 0x20 || c == '\t' || c == '\n' || c == '\r') {
      out += c;
    }
    // Other control bytes cannot stand in an XML document, not even as references.
  }
}

void ExportXML::ConvertToTag(std::string& out, const std::string& in) const {
  out = in;
  ReplaceAll(out, " ", "_");
  ReplaceAll(out, ":", "");
  ReplaceAll(out, "(", "_");
  ReplaceAll(out, ")", "_");
  ReplaceAll(out, "+", "_plus_");
  ReplaceAll(out, "-", "_minus_");
  ReplaceAll(out, "@", "_at_");
  // Entities go last and are still intact, as no replacement above touches their characters.
  // "R&amp;D (max)" becomes "R&amp;D__max_", then "RD__max_".
  for (std::string_view entity : {"&amp;", "&lt;", "&gt;", "&apos;", "&quot;"}) ReplaceAll(out, entity, "");
}

std::string ExportXML::BuildDocument() const {
  std::string doc;
  doc.reserve(256 + rows_->Size() * 260);
  doc += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<header>\n";

  std::string text, tag, name, value;
  // Header entries get a pass of their own, so they all land in the header element wherever their
  // rows stand among the results.
  for (const kav::ReportRow& r : rows_->Rows()) {
    if (r.kind != kKindHeaderEntry) continue;
    ConvertISOStrings(text, r[Col::Text]);
    ConvertISOStrings(value, r[Col::LowLimit]);
    ConvertToTag(tag, text);
    name = ValidElementName(tag);
    doc += '<';
    doc += name;
    doc += '>';
    doc += value;
    doc += "</";
    doc += name;
    doc += ">\n";
  }
  doc += "</header>\n<Test_Results>\n";

  uint32_t blockNo = 0, lineNo = 0;
  bool blockOpen = false, blockHasResults = false;
  std::array<std::string, 7> cell;  // text, condition, lower, upper, value, unit, verdict
  static constexpr Col kCols[7] = {Col::Text, Col::Condition, Col::LowLimit, Col::HighLimit,
                                   Col::Value, Col::Unit,      Col::Verdict};
  for (const kav::ReportRow& r : rows_->Rows()) {
    if (r.kind != kKindResult && r.kind != kKindTestName && r.kind != kKindTestSet) continue;
    for (size_t k = 0; k < cell.size(); ++k) ConvertISOStrings(cell[k], r[kCols[k]]);
    if (r.kind == kKindTestSet) {
      if (blockOpen && blockHasResults) {
        doc += "</Block>\n";
        blockOpen = blockHasResults = false;
      }
      if (!blockOpen) {
        doc += kav::Format("<Block>\n<block_no>%u</block_no>\n", ++blockNo);
        blockOpen = true;
      }
      doc += kav::Format("<line>\n<no>%u</no>\n<description>", ++lineNo);
      doc += cell[0];
      doc += cell[2];
      doc += "</description>\n</line>\n";
      continue;
    }
    doc += "<test_step>\n<description>";
    if (r.kind == kKindResult) {
      // The result's text is made name-like but stays element content, so it skips
      // ValidElementName and may start with a digit.
      ConvertToTag(tag, cell[0]);
      doc += tag;
    } else {
      doc += cell[0];
    }
    doc += "</description>\n";
    if (r.kind == kKindResult && !cell[1].empty()) {
      doc += "<Additional_Specifier>";
      doc += cell[1];
      doc += "</Additional_Specifier>\n";
    }
    static constexpr const char* kElements[5] = {"Low_Limit", "High_Limit", "Measurement_Value", "Unit", "Status"};
    // The element names follow the order of kCols from its third entry, hence k + 2; change both
    // lists together. Empty cells still get their element.
    for (size_t k = 0; k < 5; ++k) {
      doc += '<';
      doc += kElements[k];
      doc += '>';
      doc += cell[k + 2];
      doc += "</";
      doc += kElements[k];
      doc += ">\n";
    }
    doc += "</test_step>\n";
    // Results before the first test set row stand outside a block. Test name rows do not count as
    // results here.
    if (r.kind == kKindResult && blockOpen) {
      blockHasResults = true;
      lineNo = 0;
    }
  }
  if (blockOpen) doc += "</Block>\n";
  doc += "</Test_Results>\n</root>\n";
  return doc;
}

void ExportXML::ExportEnd() {
  const std::string path = kav::ChooseExportFile(ExportPath, KavThisModule(), kav::IDS_FILTER_XML, "XML", "*.XML");
  if (path.empty()) return;  // cancelled: nothing written, nothing reported
  bool written = false;
  try {
    std::string text;
    kav::AppendTextMode(text, BuildDocument());
    written = kav::WriteExportFile(path, text);
  } catch (const std::exception& e) {
    // `written` is still false here, so an exception ends in the same operator message as a failed
    // write.
    kav::Trace("XmlReport: export failed: %s\n", e.what());
  }
  if (!written) kav::ReportExportWriteError();
  // Cleared after success and failure alike, so the next export does not reuse this path.
  ExportPath.clear();
}
