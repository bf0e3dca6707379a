// The stand-in word processor ("Word.Application"): documents, ranges, fonts and tab stops, saved as .docx.
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Publish.h"
#include "Server.h"
#include "kav/Codepage.h"
#include "kav/Format.h"
#include "kav/Trace.h"
#include "kav/automation/Word.h"

namespace kav::automation::detail {

namespace {

namespace id = word::dispid;

// Limits the word processor puts on these values.
constexpr double kMinFontSize = 1.0;
constexpr double kMaxFontSize = 1638.0;
// Tab positions are stored in twentieths of a point, so the largest accepted one becomes 1584 * 20
// = 31680.
constexpr double kMaxTabPosition = 1584.0;  // points

// The formatting of one character. DocumentXml joins neighbouring characters into one run while
// their formats compare equal, so a field added here must take part in the comparison and be
// written by AppendRunProperties.
struct CharFormat {
  float size = 0.0f;  // 0: the document's default size
  bool bold = false;
  bool italic = false;
  bool operator==(const CharFormat&) const = default;
};

// One tab stop. DocumentXml uses alignment and leader directly as indexes into its name tables,
// without a check of its own; TabStops::Call admits only 0 to 4 and 0 to 5. Extend the tables and
// those limits together.
struct TabStopSpec {
  int32_t twips;  // position in 1/20 point
  uint8_t alignment;
  uint8_t leader;
};

struct ParagraphFormat {
  // TabStops::Call keeps the order by inserting each stop at its place, and it overwrites a stop
  // at the same position, so no position occurs twice.
  std::vector<TabStopSpec> tabs;  // ascending positions
};

// The document's text with one format per character. A '\n' ends a paragraph; the
// paragraph after the last '\n' is the document's final one, whose mark is not part
// of the text. New text starts in the default format: only what the client sets
// afterwards changes it.
struct DocumentModel {
  // Windows-1252 bytes, one per character, so client positions are plain indexes. Replace turns
  // carriage returns into '\n', which makes '\n' the only paragraph mark to search for.
  std::string text;
  // Has the same length as text at all times: formats[i] belongs to text[i], including the '\n'
  // characters. Whatever changes the length of one must change the other.
  std::vector<CharFormat> formats;
  // Holds one entry more than text has '\n' characters, so an empty document has one paragraph.
  // ParagraphAt, Replace and DocumentXml all rely on this count.
  std::vector<ParagraphFormat> paragraphs{1};
  // Set once the document has been handed over for saving; the application then passes over it,
  // whether or not the saving worked.
  bool presented = false;

  // The paragraph index is the number of marks before pos. In "a\nb\nc" position 2 lies in
  // paragraph 1, while position 1, the mark itself, still belongs to paragraph 0, which it ends.
  size_t ParagraphAt(size_t pos) const {
    if (pos >= text.size()) return paragraphs.size() - 1;  // the common case: writing at the end
    return static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
  }

  // Replaces [start, end) with `insert`; a paragraph split off takes the format of
  // the paragraph it came from. Returns the length of the inserted text.
  size_t Replace(size_t start, size_t end, std::string_view insert) {
    // Needs start <= end <= text.size(); DocRange clamps its positions before calling. Example: in
    // "ab\ncd\nef", Replace(1, 4, "X\r\nY") first leaves "ad\nef" with two paragraphs, then gives
    // "aX\nYd\nef" with three, and returns 3.
    const size_t k = ParagraphAt(start);
    const auto first = text.begin() + static_cast<std::ptrdiff_t>(start);
    const auto last = text.begin() + static_cast<std::ptrdiff_t>(end);
    // The marks must be counted before the erase, which removes them and invalidates both
    // iterators.
    const auto removedMarks = std::count(first, last, '\n');
    text.erase(start, end - start);
    formats.erase(formats.begin() + static_cast<std::ptrdiff_t>(start), formats.begin() + static_cast<std::ptrdiff_t>(end));
    const auto afterK = paragraphs.begin() + static_cast<std::ptrdiff_t>(k) + 1;
    // Each removed mark joins the following paragraph to paragraph k. The joined paragraph keeps
    // k's format, and the entries of those that followed are dropped.
    paragraphs.erase(afterK, afterK + removedMarks);

    // A carriage return, alone or before a line feed, ends a paragraph as a line feed does.
    std::string normal;
    normal.reserve(insert.size());
    for (size_t i = 0; i < insert.size(); ++i) {
      if (insert[i] == '\r') {
        normal += '\n';
        // Skips the line feed of a CR LF pair so that it counts as one mark: "a\r\n\rb" becomes
        // "a\n\nb".
        if (i + 1 < insert.size() && insert[i + 1] == '\n') ++i;
      } else {
        normal += insert[i];
      }
    }
    text.insert(start, normal);
    formats.insert(formats.begin() + static_cast<std::ptrdiff_t>(start), normal.size(), CharFormat{});
    const auto marks = std::count(normal.begin(), normal.end(), '\n');
    // A copy is needed because the vector's insert must not be given a reference to one of its own
    // elements.
    const ParagraphFormat inherited = paragraphs[k];
    paragraphs.insert(paragraphs.begin() + static_cast<std::ptrdiff_t>(k) + 1, static_cast<size_t>(marks), inherited);
    // This can be less than insert.size(), as CR LF shrinks to one character. Callers must use it,
    // not the length they passed in, to find the end of the new text.
    return normal.size();
  }
};

// ---- the .docx file ----

constexpr const char* kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "</Types>";

// Stored as _rels/.rels, so its target is resolved from the package root. It leads a reader to the
// main document part and must agree with the part name in WriteDocx.
constexpr const char* kPackageRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "</Relationships>";

// Belongs to word/document.xml, so its target is relative to the word folder: "styles.xml" means
// word/styles.xml.
constexpr const char* kDocumentRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "</Relationships>";

// A new document's defaults: Calibri 11 points, single-spaced lines without space
// between paragraphs, so that the report reads as a listing.
constexpr const char* kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:docDefaults><w:rPrDefault><w:rPr>"
    "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:eastAsia=\"Calibri\" w:cs=\"Calibri\"/>"
    "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/></w:rPr></w:rPrDefault>"
    "<w:pPrDefault><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>"
    "</w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/></w:style>"
    "</w:styles>";

void AppendRunProperties(std::string& xml, const CharFormat& f) {
  // Text in the default format gets no properties at all and takes font and size from the defaults
  // in kStyles, where 22 half-points are 11 points.
  if (!f.bold && !f.italic && f.size <= 0.0f) return;
  xml += "<w:rPr>";
  if (f.bold) xml += "<w:b/><w:bCs/>";
  if (f.italic) xml += "<w:i/><w:iCs/>";
  if (f.size > 0.0f) {
    // The file stores sizes in half-points, so finer steps are rounded: 9.5 points gives 19, and
    // 10.3 gives 20.6, written as 21, which is 10.5 points.
    const long halfPoints = std::lround(f.size * 2.0f);
    xml += Format("<w:sz w:val=\"%ld\"/><w:szCs w:val=\"%ld\"/>", halfPoints, halfPoints);
  }
  xml += "</w:rPr>";
}

// The text of one run: Windows-1252 recoded to UTF-8, markup characters escaped, tabs
// and breaks as their elements; other control bytes have no place in the file.
void AppendRunText(std::string& xml, std::string_view text) {
  // Collects ordinary characters until a tab, a break or the end of the run, so that they share
  // one w:t element. Those elements have to stand between w:t elements, so each of them flushes
  // first.
  std::string pending;
  auto flush = [&] {
    if (pending.empty()) return;
    xml += "<w:t xml:space=\"preserve\">";
    for (char c : Cp1252ToUtf8(pending)) {
      // Escaping after the recoding is sound because every byte of a multi-byte UTF-8 character is
      // 0x80 or above and cannot be mistaken for markup.
      switch (c) {
        case '&': xml += "&amp;"; break;
        case '<': xml += "&lt;"; break;
        case '>': xml += "&gt;"; break;
        default: xml += c; break;
      }
    }
    xml += "</w:t>";
    pending.clear();
  };
  for (char c : text) {
    // Where char is signed, accented letters are negative and would fail the test for 0x20 and
    // above; the unsigned value keeps them.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20) {
      pending += c;
    } else if (u == '\t') {
      flush();
      xml += "<w:tab/>";
    } else if (u == 0x0B) {
      flush();
      xml += "<w:br/>";
    } else if (u == 0x0C) {
      flush();
      xml += "<w:br w:type=\"page\"/>";
    }
  }
  flush();
}

// Walks paragraphs and text side by side: each paragraph takes the text up to the next mark, split
// into runs of equal format. The two stay in step only because there is one paragraph more than
// there are marks.
std::string DocumentXml(const DocumentModel& doc) {
  std::string xml;
  xml.reserve(doc.text.size() * 3 + 4096);
  xml +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  static constexpr const char* kAlignments[] = {"left", "center", "right", "decimal", "bar"};
  static constexpr const char* kLeaders[] = {"none", "dot", "hyphen", "underscore", "heavy", "middleDot"};
  size_t pos = 0;
  for (size_t p = 0; p < doc.paragraphs.size(); ++p) {
    // Without a further mark find returns npos, and the minimum turns that into the end of the
    // text. This is the final paragraph, which may be empty.
    const size_t mark = std::min(doc.text.find('\n', pos), doc.text.size());
    xml += "<w:p>";
    const ParagraphFormat& para = doc.paragraphs[p];
    const bool hasMark = mark < doc.text.size();
    if (!para.tabs.empty() || hasMark) {
      xml += "<w:pPr>";
      if (!para.tabs.empty()) {
        xml += "<w:tabs>";
        for (const TabStopSpec& t : para.tabs) {
          xml += Format("<w:tab w:val=\"%s\" w:leader=\"%s\" w:pos=\"%d\"/>", kAlignments[t.alignment],
                        kLeaders[t.leader], t.twips);
        }
        xml += "</w:tabs>";
      }
      // The paragraph mark keeps the format of the line feed that made it.
      if (hasMark) AppendRunProperties(xml, doc.formats[mark]);
      xml += "</w:pPr>";
    }
    size_t runStart = pos;
    while (runStart < mark) {
      // A run starts with one character already taken, so the loop moves forward even when each
      // character has a format of its own.
      size_t runEnd = runStart + 1;
      while (runEnd < mark && doc.formats[runEnd] == doc.formats[runStart]) ++runEnd;
      xml += "<w:r>";
      AppendRunProperties(xml, doc.formats[runStart]);
      AppendRunText(xml, std::string_view(doc.text).substr(runStart, runEnd - runStart));
      xml += "</w:r>";
      runStart = runEnd;
    }
    xml += "</w:p>";
    // Steps over the mark. After the final paragraph this lies one past the end of the text, but
    // the loop ends there and the value is not used.
    pos = mark + 1;
  }
  // A4 with the margins of a new document.
  xml +=
      "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
      "<w:pgMar w:top=\"1417\" w:right=\"1417\" w:bottom=\"1134\" w:left=\"1417\" w:header=\"708\" w:footer=\"708\" "
      "w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
  return xml;
}

// The package in memory: the parts zipped with libzip.
bool ZipParts(const std::vector<std::pair<const char*, std::string>>& parts, std::string& out, std::string& error) {
  zip_error_t ze;
  zip_error_init(&ze);
  // An empty source that libzip allocates and grows itself; the archive is written into it instead
  // of into a file.
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &ze);
  if (buffer == nullptr) {
    error = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return false;
  }
  zip_source_keep(buffer);  // survives zip_close, which writes into it
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &ze);
  bool ok = archive != nullptr;
  if (!ok) error = zip_error_strerror(&ze);
  for (size_t i = 0; ok && i < parts.size(); ++i) {
    // The last argument 0 leaves the bytes with the caller. libzip reads them only in zip_close,
    // so the strings in parts must stay alive and unchanged until then.
    zip_source_t* part = zip_source_buffer(archive, parts[i].second.data(), parts[i].second.size(), 0);
    if (part == nullptr || zip_file_add(archive, parts[i].first, part, ZIP_FL_ENC_UTF_8) < 0) {
      // zip_file_add takes over the source only when it succeeds; after a failure it still has to
      // be freed here.
      if (part != nullptr) zip_source_free(part);
      error = zip_strerror(archive);
      ok = false;
    }
  }
  if (archive != nullptr) {
    if (ok) {
      if (zip_close(archive) < 0) {
        // The message is copied before zip_discard, which frees the archive that owns it. A failed
        // zip_close leaves the archive open, so it has to be discarded.
        error = zip_strerror(archive);
        zip_discard(archive);
        ok = false;
      }
    } else {
      zip_discard(archive);
    }
  }
  if (ok && zip_source_open(buffer) == 0) {
    // The size is learned by seeking to the end; the position must then go back to the start, or
    // the read would find nothing. A short read counts as a failure.
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    out.resize(size > 0 ? static_cast<size_t>(size) : 0);
    ok = size >= 0 && zip_source_read(buffer, out.data(), out.size()) == size;
    zip_source_close(buffer);
    if (!ok) error = "cannot read the zipped package";
  } else if (ok) {
    error = "cannot read the zipped package";
    ok = false;
  }
  zip_source_free(buffer);
  zip_error_fini(&ze);
  return ok;
}

bool WriteDocx(const DocumentModel& doc, const std::string& path, std::string& error) {
  // The part names must match the overrides in kContentTypes and the targets of the two
  // relationship parts; a reader finds the text and styles through those.
  const std::vector<std::pair<const char*, std::string>> parts = {
      {"[Content_Types].xml", kContentTypes},
      {"_rels/.rels", kPackageRels},
      {"word/_rels/document.xml.rels", kDocumentRels},
      {"word/styles.xml", kStyles},
      {"word/document.xml", DocumentXml(doc)},
  };
  // The whole package is built in memory first, so WriteBytes is not reached when the zipping
  // fails.
  std::string bytes;
  // `path` is the export folder's temporary file, renamed once it is complete.
  return ZipParts(parts, bytes, error) && WriteBytes(path, bytes, error);
}

// ---- the objects ----

class DocFont final : public ServerObject {
public:
  // The range is fixed here by position and does not follow later edits. A client that changes the
  // text should ask the range for its font again.
  DocFont(std::shared_ptr<DocumentModel> doc, size_t start, size_t end)
      : ServerObject("Font", kMembers, std::size(kMembers)), doc_(std::move(doc)), start_(start), end_(end) {}

protected:
  Variant Call(int32_t dispId, InvokeKind, const std::vector<Variant>& args) override {
    // All three members are property puts, so one check for exactly one argument serves them all.
    CheckCount(args, 1, 1);
    switch (dispId) {
      case id::Size: {
        const double size = ArgReal(args[0]);
        // The check comes before Apply, so a refused size leaves every character as it was.
        if (size < kMinFontSize || size > kMaxFontSize) throw AutomationError(kDispException, "Value out of range");
        Apply([size](CharFormat& f) { f.size = static_cast<float>(size); });
        break;
      }
      case id::Bold: {
        const bool on = ArgBool(args[0]);
        Apply([on](CharFormat& f) { f.bold = on; });
        break;
      }
      case id::Italic: {
        const bool on = ArgBool(args[0]);
        Apply([on](CharFormat& f) { f.italic = on; });
        break;
      }
    }
    return {};
  }

private:
  static constexpr Member kMembers[] = {
      {id::Size, kPropertyPut, "Size"}, {id::Bold, kPropertyPut, "Bold"}, {id::Italic, kPropertyPut, "Italic"}};
  template <typename F>
  void Apply(F&& set) {
    // The text may have become shorter since this object was made. Both ends are cut to the
    // present length, and a range wholly past it changes nothing.
    const size_t end = std::min(end_, doc_->formats.size());
    for (size_t i = std::min(start_, end); i < end; ++i) set(doc_->formats[i]);
  }
  std::shared_ptr<DocumentModel> doc_;
  size_t start_, end_;
};

// A span of the document that a client writes into and then formats. Setting Text moves the end to
// the end of the new text, so Font then covers exactly what was written, and End tells where to
// continue.
class DocRange final : public ServerObject {
public:
  DocRange(std::shared_ptr<DocumentModel> doc, size_t start, size_t end)
      : ServerObject("Range", kMembers, std::size(kMembers)), doc_(std::move(doc)), start_(start), end_(end) {}

protected:
  Variant Call(int32_t dispId, InvokeKind, const std::vector<Variant>& args) override {
    switch (dispId) {
      case id::End:
        CheckCount(args, 0, 0);
        return Variant(static_cast<int32_t>(end_));
      case id::Font:
        CheckCount(args, 0, 0);
        return Variant(DispatchPtr(std::make_shared<DocFont>(doc_, start_, end_)));
      default: {
        CheckCount(args, 1, 1);
        const std::string& text = ArgText(args[0]);
        // Positions are handed to clients as int32_t, so the text must not outgrow that type. The
        // text about to be replaced is counted too, which makes the test slightly strict.
        if (doc_->text.size() + text.size() > static_cast<size_t>(INT32_MAX)) throw AutomationError(kDispException, "Out of memory.");
        // The range may have been left behind by other edits; it cannot reach past the text.
        start_ = std::min(start_, doc_->text.size());
        // The maximum keeps the end from falling before the start, the minimum keeps it inside the
        // text. With 5 characters left, a range of 8 to 12 becomes 5 to 5 and the new text is
        // appended.
        end_ = std::min(std::max(end_, start_), doc_->text.size());
        end_ = start_ + doc_->Replace(start_, end_, text);
        return {};
      }
    }
  }

private:
  static constexpr Member kMembers[] = {
      {id::End, kPropertyGet, "End"}, {id::Text, kPropertyPut, "Text"}, {id::Font, kPropertyGet, "Font"}};
  std::shared_ptr<DocumentModel> doc_;
  size_t start_, end_;
};

// The result of adding a tab stop. It offers no members and holds no link to the document, so
// later changes have to go through TabStops.
class TabStop final : public ServerObject {
public:
  TabStop() : ServerObject("TabStop", nullptr, 0) {}

protected:
  Variant Call(int32_t, InvokeKind, const std::vector<Variant>&) override { return {}; }
};

class TabStops final : public ServerObject {
public:
  explicit TabStops(std::shared_ptr<DocumentModel> doc)
      : ServerObject("TabStops", kMembers, std::size(kMembers)), doc_(std::move(doc)) {}

protected:
  Variant Call(int32_t, InvokeKind, const std::vector<Variant>& args) override {
    CheckCount(args, 1, 3);
    const double points = ArgReal(args[0]);
    if (points < 0.0 || points > kMaxTabPosition) throw AutomationError(kDispException, "Value out of range");
    const int32_t alignment = Given(args, 1) ? ArgInt(args[1]) : 0;
    const int32_t leader = Given(args, 2) ? ArgInt(args[2]) : 0;
    if (alignment < 0 || alignment > 4 || leader < 0 || leader > 5) throw AutomationError(kDispException, "Value out of range");
    // Rounds to the nearest twip: 72 points become 1440. The casts to uint8_t lose nothing after
    // the range check above.
    const TabStopSpec stop{static_cast<int32_t>(std::lround(points * 20.0)), static_cast<uint8_t>(alignment),
                           static_cast<uint8_t>(leader)};
    // The collection stands for every paragraph of the document.
    for (ParagraphFormat& para : doc_->paragraphs) {
      // Finds the first stop at or after the new position: an equal one is replaced, otherwise the
      // new one goes in before it. With stops at 720 and 2160, a stop at 1440 lands between them.
      auto it = std::find_if(para.tabs.begin(), para.tabs.end(), [&](const TabStopSpec& t) { return t.twips >= stop.twips; });
      if (it != para.tabs.end() && it->twips == stop.twips) {
        *it = stop;
      } else {
        para.tabs.insert(it, stop);
      }
    }
    // Paragraphs added later get the stops as well, because Replace copies the format of the
    // paragraph it splits.
    return Variant(DispatchPtr(std::make_shared<TabStop>()));
  }

private:
  static constexpr Member kMembers[] = {{id::TabStopsAdd, kMethod, "Add"}};
  std::shared_ptr<DocumentModel> doc_;
};

// A step on the path from document to tab stops. It names no single paragraph and passes the whole
// model on to TabStops.
class Paragraphs final : public ServerObject {
public:
  explicit Paragraphs(std::shared_ptr<DocumentModel> doc)
      : ServerObject("Paragraphs", kMembers, std::size(kMembers)), doc_(std::move(doc)) {}

protected:
  Variant Call(int32_t, InvokeKind, const std::vector<Variant>& args) override {
    CheckCount(args, 0, 0);
    return Variant(DispatchPtr(std::make_shared<TabStops>(doc_)));
  }

private:
  static constexpr Member kMembers[] = {{id::TabStops, kPropertyGet, "TabStops"}};
  std::shared_ptr<DocumentModel> doc_;
};

class Document final : public ServerObject {
public:
  explicit Document(std::shared_ptr<DocumentModel> doc)
      : ServerObject("Document", kMembers, std::size(kMembers)), doc_(std::move(doc)) {}

protected:
  Variant Call(int32_t dispId, InvokeKind, const std::vector<Variant>& args) override {
    if (dispId == id::Paragraphs) {
      CheckCount(args, 0, 0);
      return Variant(DispatchPtr(std::make_shared<Paragraphs>(doc_)));
    }
    CheckCount(args, 0, 2);
    // Computed in 64 bits so that the text length and the client's signed numbers compare without
    // conversion surprises.
    const int64_t size = static_cast<int64_t>(doc_->text.size());
    int64_t start = Given(args, 0) ? ArgInt(args[0]) : 0;
    int64_t end = Given(args, 1) ? ArgInt(args[1]) : size;
    if (start < 0 || end < 0) throw AutomationError(kDispException, "Value out of range");
    // Positions past the end are cut back, not refused, and reversed ones are swapped: with 10
    // characters, Range(12, 4) becomes 4 to 10. Without arguments the range is the whole text.
    start = std::min(start, size);
    end = std::min(end, size);
    if (start > end) std::swap(start, end);
    return Variant(DispatchPtr(std::make_shared<DocRange>(doc_, static_cast<size_t>(start), static_cast<size_t>(end))));
  }

private:
  static constexpr Member kMembers[] = {{id::Paragraphs, kPropertyGet, "Paragraphs"}, {id::Range, kMethod, "Range"}};
  std::shared_ptr<DocumentModel> doc_;
};

// Documents and WordApplication refer to each other. The declaration is enough for the pointer
// below, but Documents::Call uses the complete class and is therefore defined after it.
class WordApplication;

class Documents final : public ServerObject {
public:
  explicit Documents(std::shared_ptr<WordApplication> app)
      : ServerObject("Documents", kMembers, std::size(kMembers)), app_(std::move(app)) {}

protected:
  Variant Call(int32_t, InvokeKind, const std::vector<Variant>& args) override;

private:
  static constexpr Member kMembers[] = {{id::DocumentsAdd, kMethod, "Add"}};
  // Keeps the application object in existence while the client holds only this collection. It
  // shares ownership but does not itself add to the client count.
  std::shared_ptr<WordApplication> app_;
};

class WordApplication final : public ServerObject, public std::enable_shared_from_this<WordApplication> {
public:
  WordApplication() : ServerObject("Application", kMembers, std::size(kMembers)) {}

  // Counts clients apart from the shared_ptr ownership, because the end of the client's use, not
  // the destruction of the object, triggers the saving.
  void AddRef() noexcept override { ++clients_; }
  // The last client letting go hands the new documents to the operator: each one
  // becomes a file in the export folder and is opened on the desktop.
  void Release() noexcept override {
    // The first test keeps the unsigned count from wrapping below zero. If clients come back after
    // it reached zero, the next time it does so presents only documents added since.
    if (clients_ > 0 && --clients_ == 0) PresentNewDocuments();
  }

  std::shared_ptr<DocumentModel> AddDocument() {
    auto doc = std::make_shared<DocumentModel>();
    // The application shares the model with the client's objects, so a document is still there to
    // be saved after the client has let go of it.
    docs_.push_back(doc);
    return doc;
  }

protected:
  Variant Call(int32_t dispId, InvokeKind, const std::vector<Variant>& args) override {
    if (dispId == id::Visible) {
      CheckCount(args, 1, 1);
      visible_ = ArgBool(args[0]);
      return {};
    }
    CheckCount(args, 0, 0);
    return Variant(DispatchPtr(std::make_shared<Documents>(shared_from_this())));
  }

private:
  static constexpr Member kMembers[] = {{id::Visible, kPropertyPut, "Visible"}, {id::Documents, kPropertyGet, "Documents"}};

  void PresentNewDocuments() noexcept {
    for (auto& doc : docs_) {
      if (doc->presented) continue;
      // Set before the attempt, so a document that fails is reported once in the trace and not
      // tried again at a later release.
      doc->presented = true;
      try {
        PresentDocument(DocumentKind::Document, ".docx",
                        [&doc](const std::string& path, std::string& error) { return WriteDocx(*doc, path, error); });
        // The document now lives in its file; the running program keeps no copy.
        doc->text = std::string();
        doc->formats = std::vector<CharFormat>();
        // Back to the state of a new document, with its one paragraph. Objects a client still
        // holds share this model and need its counts to agree. An exception above skips the
        // clearing and goes on with the next document.
        doc->paragraphs.assign(1, ParagraphFormat{});
      } catch (const std::exception& e) {
        Trace("Office export: document not saved: %s\n", e.what());
      }
    }
  }

  uint32_t clients_ = 0;
  bool visible_ = false;
  std::vector<std::shared_ptr<DocumentModel>> docs_;
};

Variant Documents::Call(int32_t, InvokeKind, const std::vector<Variant>& args) {
  CheckCount(args, 0, 4);
  // Up to four arguments are accepted but none is read: each call starts an empty document,
  // registered with the application before the client sees it.
  return Variant(DispatchPtr(std::make_shared<Document>(app_->AddDocument())));
}

}  // namespace

// The object has to be created under a shared_ptr, since Call uses shared_from_this to hand out
// the Documents collection.
DispatchPtr NewWordApplication() { return std::make_shared<WordApplication>(); }

}  // namespace kav::automation::detail
