// CKavroDoc: the report document (idents, parameter and measurement blocks of the last run) and its report files.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kav/app/KavroApp.h"

class CKavroDoc {
public:
  CKavroDoc() = default;
  ~CKavroDoc() = default;
  CKavroDoc(const CKavroDoc&) = delete;
  CKavroDoc& operator=(const CKavroDoc&) = delete;

  // Three parallel lists, indexed by the sequence position; the document owns every block.
  kav::StringList idents;
  std::vector<Block> paramBlocks;
  std::vector<Block> measBlocks;

  // Frees every block and empties the three lists.
  void DeleteContents();
  // Empties the document for a new run; always succeeds.
  bool OnNewDocument();

  // The document as a report file: storing gives the file's content, in XML form when
  // bit 0x20 of "Options" is set, else in the binary archive form.
  std::string Serialize(CKavroApp& app) const;
  // Loading from a report file's content, whatever form it has; the document is emptied
  // first. Returns false when the reading stopped before the end (the positions read
  // so far stay).
  bool Serialize(std::string_view content, CKavroApp& app);

  // Writes the report file atomically (the old file stays intact on failure, and a
  // message says so). Used by the window's save commands and by the autosave.
  bool Store(const std::string& path, CKavroApp& app) const;
  // Reads a report file; false and a message when it cannot be read. A damaged or
  // foreign content is no error: the document holds what could be read.
  bool Load(const std::string& path, CKavroApp& app);

private:
  std::string StoreBinary(CKavroApp& app) const;
  std::string StoreXml(CKavroApp& app) const;
  bool LoadBinary(std::string_view content, CKavroApp& app);
  bool LoadXml(std::string_view content, CKavroApp& app);
};

namespace kav {

// The little-endian reading of the sequence and report files. Every length taken from
// a file is untrusted: it is checked against what is left before anything is copied.
class ByteReader {
public:
  explicit ByteReader(std::string_view data) : data_(data) {}
  size_t Remaining() const { return data_.size() - pos_; }
  bool ReadInt32(int32_t& value);
  bool ReadUInt16(uint16_t& value);
  bool ReadUInt8(uint8_t& value);
  // A view of the next `count` bytes; false (nothing consumed) when fewer are left.
  bool ReadBytes(size_t count, std::string_view& bytes);
  bool Skip(size_t count);
  // A length-prefixed string of the report archive (1 byte, or 0xFF and 16 bits, or
  // 0xFF, 0xFFFF and 32 bits); false when the prefix or the text runs past the end.
  bool ReadArchiveString(std::string_view& text);

private:
  std::string_view data_;
  size_t pos_ = 0;
};

void AppendInt32(std::string& out, int32_t value);
void AppendArchiveString(std::string& out, std::string_view text);
// Splits a file's content at each LF; `keepTail` keeps a last line without LF.
std::vector<std::string_view> SplitLines(std::string_view content, bool keepTail);
// The XML forms: one line ended by LF, and one element "<tag>value</tag>" on its own line.
void AppendXmlLine(std::string& out, std::string_view line);
void AppendXmlElement(std::string& out, std::string_view tag, std::string_view value);
// String `id` of the program's table with its "%s" replaced by `insert` (a replacement,
// not a format: an ident or path may hold '%').
std::string AppStringWith(int id, std::string_view insert);
// The same with two texts, for the first two "%s" in order.
std::string AppStringWith(int id, std::string_view first, std::string_view second);
std::string AppStringWith(int id, std::string_view first, std::string_view second, std::string_view third);

}  // namespace kav
