// The report document CKavroDoc and its report files (*.MRP): binary archive form and XML form, writer and readers.
#include "kav/app/ReportDocument.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>

#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Trace.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ConfigRecord.h"

namespace {

constexpr int IDS_REPORT_WRITE_ERROR = 30204;
constexpr int IDS_REPORT_READ_ERROR = 30205;

constexpr std::string_view kBinaryHeader = "Q&N Pavix Meas___Report File";
constexpr const char* kReportXmlHeader = "Tellmark KAVRo MeasReport XML File";
constexpr size_t kMaxIdentLength = 160;

// A block taken over from a file: the stored bytes when they have the item's size, else
// the stored bytes at the start of a zeroed block of the item's size. False when the
// stored block is larger (the position is dropped) or the block cannot be had.
bool AdoptBlock(std::string_view stored, int32_t itemSize, Block& block) {
  if (itemSize < 0 || stored.size() > static_cast<size_t>(itemSize)) return false;
  block.assign(static_cast<size_t>(itemSize), 0);
  std::copy(stored.begin(), stored.end(), block.begin());
  return true;
}

void AppendBlock(std::string& out, const Block& block) {
  kav::AppendInt32(out, static_cast<int32_t>(block.size()));
  out.append(reinterpret_cast<const char*>(block.data()), block.size());
}

void AppendStoredPairs(std::string& out, const SubModuleLink& link) {
  const size_t pairs = std::min(link.ParamTags.size(), link.ParamValues.size());
  for (size_t p = 0; p < pairs; ++p) kav::AppendXmlElement(out, link.ParamTags[p], link.ParamValues[p]);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Helpers of the file forms

namespace kav {

bool ByteReader::ReadInt32(int32_t& value) {
  std::string_view bytes;
  if (!ReadBytes(4, bytes)) return false;
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                               (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
  return true;
}

bool ByteReader::ReadUInt16(uint16_t& value) {
  std::string_view bytes;
  if (!ReadBytes(2, bytes)) return false;
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  value = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}

bool ByteReader::ReadUInt8(uint8_t& value) {
  std::string_view bytes;
  if (!ReadBytes(1, bytes)) return false;
  value = static_cast<uint8_t>(bytes[0]);
  return true;
}

bool ByteReader::ReadBytes(size_t count, std::string_view& bytes) {
  if (count > Remaining()) return false;
  bytes = data_.substr(pos_, count);
  pos_ += count;
  return true;
}

bool ByteReader::Skip(size_t count) {
  if (count > Remaining()) return false;
  pos_ += count;
  return true;
}

bool ByteReader::ReadArchiveString(std::string_view& text) {
  const size_t start = pos_;
  uint8_t shortLength = 0;
  uint32_t length = 0;
  bool ok = ReadUInt8(shortLength);
  if (ok && shortLength < 0xFF) {
    length = shortLength;
  } else if (ok) {
    uint16_t midLength = 0;
    ok = ReadUInt16(midLength);
    if (ok && midLength < 0xFFFE) {
      length = midLength;
    } else if (ok && midLength == 0xFFFF) {
      int32_t longLength = 0;
      ok = ReadInt32(longLength);
      length = static_cast<uint32_t>(longLength);
    } else {
      ok = false;  // 0xFFFE announces wide characters, which these files never hold
    }
  }
  if (ok) ok = ReadBytes(length, text);
  if (!ok) pos_ = start;
  return ok;
}

void AppendInt32(std::string& out, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                         static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
  out.append(bytes, 4);
}

void AppendArchiveString(std::string& out, std::string_view text) {
  const size_t n = text.size();
  if (n < 0xFF) {
    out.push_back(static_cast<char>(n));
  } else if (n < 0xFFFE) {
    out.push_back(static_cast<char>(0xFF));
    out.push_back(static_cast<char>(n & 0xFF));
    out.push_back(static_cast<char>((n >> 8) & 0xFF));
  } else {
    out.append("\xFF\xFF\xFF", 3);
    AppendInt32(out, static_cast<int32_t>(n));
  }
  out.append(text);
}

std::vector<std::string_view> SplitLines(std::string_view content, bool keepTail) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t lf = content.find('\n'); lf != std::string_view::npos; lf = content.find('\n', start)) {
    lines.push_back(content.substr(start, lf - start));
    start = lf + 1;
  }
  if (keepTail && start < content.size()) lines.push_back(content.substr(start));
  return lines;
}

void AppendXmlLine(std::string& out, std::string_view line) {
  out.append(line);
  out.push_back('\n');
}

void AppendXmlElement(std::string& out, std::string_view tag, std::string_view value) {
  out.push_back('<');
  out.append(tag);
  out.push_back('>');
  out.append(value);
  out.append("</");
  out.append(tag);
  out.append(">\n");
}

namespace {

// Each insert replaces the next "%s", looked for behind the insert before, so that a "%s"
// inside an insert stays text.
std::string WithInserts(int id, std::initializer_list<std::string_view> inserts) {
  std::string text = kav::app::AppString(id);
  size_t at = 0;
  for (std::string_view insert : inserts) {
    at = text.find("%s", at);
    if (at == std::string::npos) break;
    text.replace(at, 2, insert);
    at += insert.size();
  }
  return text;
}

}  // namespace

std::string AppStringWith(int id, std::string_view insert) { return WithInserts(id, {insert}); }

std::string AppStringWith(int id, std::string_view first, std::string_view second) {
  return WithInserts(id, {first, second});
}

std::string AppStringWith(int id, std::string_view first, std::string_view second, std::string_view third) {
  return WithInserts(id, {first, second, third});
}

}  // namespace kav

// ---------------------------------------------------------------------------------------------
// The document

void CKavroDoc::DeleteContents() {
  measBlocks.clear();
  paramBlocks.clear();
  idents.clear();
}

bool CKavroDoc::OnNewDocument() {
  DeleteContents();
  return true;
}

std::string CKavroDoc::Serialize(CKavroApp& app) const {
  if ((app.config->options & OptionXmlFiles) != 0) return StoreXml(app);
  return StoreBinary(app);
}

bool CKavroDoc::Serialize(std::string_view content, CKavroApp& app) {
  DeleteContents();
  // The form is told by the content, never by the setting, so that either form opens.
  kav::ByteReader in(content);
  std::string_view first;
  if (!in.ReadArchiveString(first)) return false;
  const bool complete = first == kBinaryHeader ? LoadBinary(content, app) : LoadXml(content, app);
  if (complete) app.config->eraseBackground = 1;
  return complete;
}

bool CKavroDoc::Store(const std::string& path, CKavroApp& app) const {
  std::string error;
  if (kav::WriteFileAtomic(path, Serialize(app), &error)) return true;
  kav::Trace("Kavro: report %s not written: %s\n", path.c_str(), error.c_str());
  kav::MessageBox(kav::AppStringWith(IDS_REPORT_WRITE_ERROR, path), "Kavro", kav::MB_OK | kav::MB_ICONEXCLAMATION);
  return false;
}

bool CKavroDoc::Load(const std::string& path, CKavroApp& app) {
  std::string content;
  if (!kav::ReadFile(path, content)) {
    kav::MessageBox(kav::AppStringWith(IDS_REPORT_READ_ERROR, path), "Kavro", kav::MB_OK | kav::MB_ICONEXCLAMATION);
    return false;
  }
  Serialize(content, app);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Binary archive form

std::string CKavroDoc::StoreBinary(CKavroApp&) const {
  std::string out;
  kav::AppendArchiveString(out, kBinaryHeader);
  const size_t count = std::min({idents.size(), paramBlocks.size(), measBlocks.size()});
  for (size_t i = 0; i < count; ++i) {
    kav::AppendInt32(out, static_cast<int32_t>(idents[i].size()));
    kav::AppendArchiveString(out, idents[i]);
    AppendBlock(out, paramBlocks[i]);
    AppendBlock(out, measBlocks[i]);
  }
  return out;
}

// True when the file was read to its end (a file cut short ends there as well).
bool CKavroDoc::LoadBinary(std::string_view content, CKavroApp& app) {
  kav::ByteReader in(content);
  std::string_view header;
  if (!in.ReadArchiveString(header) || header != kBinaryHeader) return false;
  for (;;) {
    int32_t identLength = 0;  // written for older readers; the archive string carries its own
    std::string_view ident;
    int32_t p = 0;
    int32_t q = 0;
    std::string_view storedParams;
    std::string_view storedMeas;
    if (!in.ReadInt32(identLength)) return true;
    if (!in.ReadArchiveString(ident)) return true;
    if (ident.size() > kMaxIdentLength) return false;
    if (!in.ReadInt32(p)) return true;
    if (p < 0) return false;
    if (!in.ReadBytes(static_cast<size_t>(p), storedParams)) return true;
    if (!in.ReadInt32(q)) return true;
    if (q < 0) return false;
    if (!in.ReadBytes(static_cast<size_t>(q), storedMeas)) return true;

    TestItems* item = app.FindTestItem(std::string(ident));
    if (item == nullptr) return false;
    Block params;
    Block meas;
    try {
      if (!AdoptBlock(storedParams, item->GetInitParamSize(), params)) continue;
      if (!AdoptBlock(storedMeas, item->GetMeasDataSize(params.data()), meas)) continue;
    } catch (const std::bad_alloc&) {
      return false;
    }
    idents.emplace_back(ident);
    paramBlocks.push_back(std::move(params));
    measBlocks.push_back(std::move(meas));
  }
}

// ---------------------------------------------------------------------------------------------
// XML form

std::string CKavroDoc::StoreXml(CKavroApp& app) const {
  SubModuleLink& link = *app.link;
  std::string out;
  kav::AppendXmlLine(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  kav::AppendXmlLine(out, "<root>");
  kav::AppendXmlElement(out, "header", kReportXmlHeader);
  kav::AppendXmlLine(out, "<data>");
  const size_t count = std::min({idents.size(), paramBlocks.size(), measBlocks.size()});
  for (size_t i = 0; i < count; ++i) {
    TestItems* item = app.FindTestItem(idents[i]);
    // The items write through the block pointers they are given; the document's blocks
    // are theirs to read only here.
    void* params = const_cast<uint8_t*>(paramBlocks[i].data());
    void* meas = const_cast<uint8_t*>(measBlocks[i].data());
    link.ClearParams();
    if (item != nullptr) item->SaveParameter(&link, params);
    kav::AppendXmlLine(out, "<test_item>");
    kav::AppendXmlElement(out, "number", std::to_string(i));
    kav::AppendXmlElement(out, "ident", idents[i]);
    kav::AppendXmlLine(out, "<parameter>");
    AppendStoredPairs(out, link);
    kav::AppendXmlLine(out, "</parameter>");
    link.ClearParams();
    if (item != nullptr) item->SaveMeasdata(&link, params, meas);
    kav::AppendXmlLine(out, "<measvalues>");
    AppendStoredPairs(out, link);
    kav::AppendXmlLine(out, "</measvalues>");
    kav::AppendXmlLine(out, "</test_item>");
  }
  kav::AppendXmlLine(out, "</data>");
  kav::AppendXmlLine(out, "</root>");
  return out;
}

namespace {

// One item of an XML report while it is read. It reaches the document only as a whole
// (ident, parameter block and measurement block together), so the three lists never get
// out of step, whatever elements the file lacks.
struct PendingItem {
  std::string ident;
  TestItems* item = nullptr;
  Block params;
  Block meas;
  bool paramsLoaded = false;
  bool measReady = false;

  bool PrepareMeas() {
    if (measReady) return true;
    try {
      meas.assign(static_cast<size_t>(std::max<int32_t>(item->GetMeasDataSize(params.data()), 0)), 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    measReady = true;
    return true;
  }
};

}  // namespace

// True when the lines were read to the end without a stop.
bool CKavroDoc::LoadXml(std::string_view content, CKavroApp& app) {
  SubModuleLink& link = *app.link;
  link.ParamDefaults = true;  // a value missing in the file takes the item's default
  std::vector<std::string_view> lines = kav::SplitLines(content, true);
  if (lines.empty() || lines[0].find("<?xml") == std::string_view::npos) return false;

  std::unique_ptr<PendingItem> pending;
  const auto commit = [&]() -> bool {
    if (!pending) return true;
    if (!pending->PrepareMeas()) return false;
    idents.push_back(std::move(pending->ident));
    paramBlocks.push_back(std::move(pending->params));
    measBlocks.push_back(std::move(pending->meas));
    pending.reset();
    return true;
  };
  // A file that stops inside an item keeps the item once its parameters were read.
  const auto stop = [&]() {
    if (pending && pending->paramsLoaded) commit();
    return false;
  };

  bool accepted = false;
  std::vector<std::string> open;
  std::string line;
  std::string tag;
  std::string value;
  bool oneLine = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    line.assign(lines[i]);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!CKavroApp::ParseXmlLine(line, tag, value, oneLine) || tag.empty()) continue;
    if (!oneLine && tag[0] == '/') {
      if (open.empty() || tag.find(open.back()) == std::string::npos) return stop();
      if (open.size() == 4 && open[3] == "parameter" && pending) {
        pending->item->LoadParameter(&link, pending->params.data());
        pending->paramsLoaded = true;
        pending->measReady = false;  // its size may follow from the parameters just read
        if (!pending->PrepareMeas()) return stop();
        link.ClearParams();
      } else if (open.size() == 4 && open[3] == "measvalues" && pending) {
        if (!pending->PrepareMeas()) return stop();
        pending->item->LoadMeasdata(&link, pending->params.data(), pending->meas.data());
      } else if (open.size() == 3 && open[2] == "test_item") {
        if (!commit()) return false;
      }
      open.pop_back();
    } else if (!oneLine) {
      open.push_back(tag);
    } else if (open.size() == 1 && open[0] == "root" && tag == "header") {
      if (value == kReportXmlHeader) accepted = true;
    } else if (open.size() == 3 && open[2] == "test_item" && tag == "ident" && accepted) {
      if (!commit()) return false;
      if (value.size() > kMaxIdentLength) return stop();
      TestItems* item = app.FindTestItem(value);
      if (item == nullptr) return stop();
      auto next = std::make_unique<PendingItem>();
      next->ident = value;
      next->item = item;
      try {
        next->params.assign(static_cast<size_t>(std::max<int32_t>(item->GetInitParamSize(), 0)), 0);
      } catch (const std::bad_alloc&) {
        return stop();
      }
      item->LoadDefaults(next->params.data());
      pending = std::move(next);
      link.ClearParams();
    } else if (open.size() == 4 && (open[3] == "parameter" || open[3] == "measvalues") && accepted &&
               !value.empty()) {
      link.AddParam(tag, value);
    }
  }
  // The end of the file within an item keeps it as a stop would.
  stop();
  return true;
}
