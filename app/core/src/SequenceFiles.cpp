// The sequence in memory and its files (Kavro.cfg and *.SEQ): binary and XML forms, their reader and writer.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Messages.h"
#include "kav/ModuleBitmaps.h"
#include "kav/Trace.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/ReportDocument.h"

namespace {

constexpr int IDS_ALLOC_FAILED = 8;
constexpr int IDS_FAILED_TO_LOAD_ITEM = 48;
constexpr int IDS_RECOVER_PARAMETERS = 49;
constexpr int IDS_SEQUENCE_WRITE_ERROR = 69;
constexpr int IDS_SEQUENCE_READ_ERROR = 71;
constexpr int IDS_ITEM_NOT_INSTALLED = 30200;
constexpr int IDS_SEQUENCE_READ_IN_PART = 30207;
constexpr int IDS_DONT_SHOW_AGAIN = 30201;
constexpr int IDS_YES = 30202;
constexpr int IDS_NO = 30203;

// The failed-loading dialog.
constexpr int IDD_FAILED_LOADING = 9007;
constexpr int IDC_MESSAGE_TEXT = 1076;
constexpr int IDC_DONT_SHOW_AGAIN = 1129;

// The binary header: 28 characters and the NUL.
constexpr std::string_view kBinaryHeader{"Q&N Pavix Configuration File\0", 29};
constexpr const char* kConfigXmlHeader = "Tellmark KAVRo Configuration XML File";
constexpr const char* kReportXmlHeader = "Tellmark KAVRo MeasReport XML File";
constexpr int32_t kMaxIdentLength = 160;
constexpr size_t kMaxXmlIdentLength = 159;

std::string ConfigPath(const CKavroApp& app, const char* path) {
  if (path != nullptr && path[0] != '\0') return path;
  return kav::JoinPath(app.config->programDir, "Kavro.cfg");
}

void ShowAllocFailed() { kav::MessageBox(kav::app::AppString(IDS_ALLOC_FAILED)); }

void ShowItemNotInstalled(const std::string& ident) { kav::MessageBox(kav::AppStringWith(IDS_ITEM_NOT_INSTALLED, ident)); }

// The failed-loading question with its check box against asking again. The box state
// reaches `dontAsk` whichever button ends the dialog.
int AskFailedLoading(const std::string& ident, bool& dontAsk) {
  struct DialogBlock {
    bool dontShow;
  } block{false};
  kav::dlg::DialogModel model(KavThisModule(), IDD_FAILED_LOADING, 0, "Kavro");
  model.Picture(-1, kav::IDI_EXCLAMATION);
  model.Label(IDC_MESSAGE_TEXT, 0, kav::AppStringWith(IDS_FAILED_TO_LOAD_ITEM, ident));
  model.Check(IDC_DONT_SHOW_AGAIN, IDS_DONT_SHOW_AGAIN, offsetof(DialogBlock, dontShow));
  const auto keepCheck = [&block](kav::dlg::DialogSession& session) {
    block.dontShow = session.GetCheck(IDC_DONT_SHOW_AGAIN);
  };
  model.Button(kav::IDYES, IDS_YES, kav::IDYES).onClick = keepCheck;
  model.Button(kav::IDNO, IDS_NO, kav::IDNO).onClick = keepCheck;
  const int answer = kav::dlg::RunDialog(model, &block, sizeof(block));
  if (answer == kav::IDYES || answer == kav::IDNO) dontAsk = block.dontShow;
  return answer;
}

// A zero-filled block of `size` bytes; false (and message 8) when it cannot be had.
bool AllocateBlock(Block& block, int32_t size) {
  try {
    block.assign(static_cast<size_t>(std::max<int32_t>(size, 0)), 0);
    return true;
  } catch (const std::bad_alloc&) {
    ShowAllocFailed();
    return false;
  }
}

// Positions to write: all of them, or those of the selection in sequence order.
std::vector<size_t> SelectedPositions(size_t count, const std::vector<int>* selection) {
  std::vector<size_t> positions;
  for (size_t i = 0; i < count; ++i) {
    if (selection == nullptr ||
        std::find(selection->begin(), selection->end(), static_cast<int>(i)) != selection->end()) {
      positions.push_back(i);
    }
  }
  return positions;
}

// Writes a sequence file as a whole. Before Kavro.cfg is replaced, its previous content
// is kept as Kavro.cfg.bak: a sequence that was shortened at start-up (a plug-in
// missing) is then still on disk. An unchanged file leaves the backup as it is, so a
// second start without the plug-in does not overwrite the longer sequence either.
bool WriteSequenceFile(const std::string& file, bool isDefault, const std::string& content) {
  if (isDefault) {
    std::string previous;
    if (kav::ReadFile(file, previous) && previous != content) {
      std::string error;
      if (!kav::WriteFileAtomic(file + ".bak", previous, &error)) {
        kav::Trace("Kavro: %s.bak not written: %s\n", file.c_str(), error.c_str());
      }
    }
  }
  std::string error;
  if (kav::WriteFileAtomic(file, content, &error)) return true;
  kav::Trace("Kavro: %s not written: %s\n", file.c_str(), error.c_str());
  return false;
}

// The exit's write of Kavro.cfg would put a sequence read from it in part over the whole
// file; only a sequence the operator has changed since replaces it.
bool KeepsPartlyReadFile(const CKavroApp& app, const std::string& file) {
  const CKavroApp::PartlyReadSequence& part = app.partlyRead;
  return !part.file.empty() && part.file == file && app.sequenceIdents == part.idents &&
         app.sequenceParams == part.params;
}

void AfterSave(const char* path, const std::string& file) {
  if (path == nullptr || path[0] == '\0') return;
  kav::SendToMainWindow(kav::UM_FILL_SEQUENCE_LIST, 0, 0);
  kav::SendToMainWindow(kav::UM_SEQUENCE_CHANGED, reinterpret_cast<kav::WPARAM>(file.c_str()), 0);
}

// A sequence file that could not be read to its end. The exit writes Kavro.cfg from the
// sequence in memory, so the whole of that file is copied aside first; a named file is
// only ever written by the operator's own save.
std::string KeepWholeFile(const std::string& file, bool isDefault, const std::string& content) {
  if (!isDefault) return file;
  const std::string copy = file + ".damaged";
  std::string error;
  if (kav::WriteFileAtomic(copy, content, &error)) return copy;
  kav::Trace("Kavro: %s not written: %s\n", copy.c_str(), error.c_str());
  return file;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Loading

void CKavroApp::LoadSequence(const char* path, bool keepShortcut) {
  const std::string file = ConfigPath(*this, path);
  ClearSequence();

  partlyRead = PartlyReadSequence{};
  SequenceRead read = SequenceRead::Whole;
  std::string content;
  if (kav::ReadFile(file, content) && content.size() >= kBinaryHeader.size()) {
    if (std::string_view(content).substr(0, kBinaryHeader.size()) != kBinaryHeader) {
      read = ParseSequenceXml(content);
    } else {
      kav::ByteReader in(content);
      in.Skip(kBinaryHeader.size());
      // The operator's last answer is kept apart from the forced drop of a larger block:
      // with the box ticked after a No, later smaller blocks are still rebuilt.
      bool deleteAnswer = false;
      bool dontAsk = false;
      // The file ends where the next item would begin; every other stop is damage.
      for (;;) {
        if (in.Remaining() == 0) {
          read = SequenceRead::Whole;
          break;
        }
        read = SequenceRead::Damaged;
        int32_t n = 0;
        std::string_view identBytes;
        if (!in.ReadInt32(n) || n < 0 || n > kMaxIdentLength) break;
        if (!in.ReadBytes(static_cast<size_t>(n), identBytes)) break;
        const std::string ident(identBytes);
        int32_t m = 0;
        if (!in.ReadInt32(m)) break;
        TestItems* item = FindTestItem(ident);
        if (item == nullptr) {
          ShowItemNotInstalled(ident);
          read = SequenceRead::Told;
          break;
        }
        // A block size that the rest of the file cannot hold is damage, not an old version.
        if (m < 0 || static_cast<size_t>(m) > in.Remaining()) break;
        read = SequenceRead::Told;  // a failed allocation says so
        std::string_view stored;
        const int32_t size = item->GetInitParamSize();
        if (m == size) {
          Block block;
          if (!AllocateBlock(block, size)) break;
          in.ReadBytes(static_cast<size_t>(m), stored);
          std::copy(stored.begin(), stored.end(), block.begin());
          sequenceIdents.push_back(ident);
          sequenceParams.push_back(std::move(block));
          continue;
        }
        // The item's block changed between versions.
        if (!dontAsk) {
          deleteAnswer = AskFailedLoading(ident, dontAsk) == kav::IDYES;
          if (!deleteAnswer) kav::MessageBox(kav::AppStringWith(IDS_RECOVER_PARAMETERS, ident));
        }
        const bool deleteIt = deleteAnswer || m > size;  // a larger block cannot be rebuilt
        if (deleteIt) {
          in.Skip(static_cast<size_t>(m));
          continue;
        }
        Block block;
        if (!AllocateBlock(block, size)) break;
        item->LoadDefaults(block.data());
        in.ReadBytes(static_cast<size_t>(m), stored);
        std::copy(stored.begin(), stored.end(), block.begin());
        sequenceIdents.push_back(ident);
        sequenceParams.push_back(std::move(block));
      }
    }
  }

  if (read != SequenceRead::Whole) {
    const bool isDefault = path == nullptr || path[0] == '\0';
    kav::Trace("Kavro: %s read in part: %zu item(s)\n", file.c_str(), sequenceIdents.size());
    partlyRead = PartlyReadSequence{file, sequenceIdents, sequenceParams};
    const std::string kept = KeepWholeFile(file, isDefault, content);
    if (read == SequenceRead::Damaged) {
      kav::MessageBox(kav::AppStringWith(IDS_SEQUENCE_READ_IN_PART, file, std::to_string(sequenceIdents.size()), kept),
                      "Kavro", kav::MB_OK | kav::MB_ICONEXCLAMATION);
    }
  }

  if (path != nullptr && path[0] != '\0') {
    kav::SendToMainWindow(kav::UM_SEQUENCE_CHANGED, reinterpret_cast<kav::WPARAM>(file.c_str()), keepShortcut ? 1 : 0);
  }
}

CKavroApp::SequenceRead CKavroApp::ParseSequenceXml(const std::string& content) {
  link->ParamDefaults = false;  // a parameter missing in the file keeps the item's default
  const std::vector<std::string_view> lines = kav::SplitLines(content, false);
  // Not a sequence file at all.
  if (lines.empty() || lines[0].find("<?xml") == std::string_view::npos) return SequenceRead::Whole;

  bool accepted = false;
  std::vector<std::string> open;  // the element stack
  TestItems* current = nullptr;   // the item whose parameters are being read
  std::string tag;
  std::string value;
  bool oneLine = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (!ParseXmlLine(std::string(lines[i]), tag, value, oneLine) || tag.empty()) continue;
    if (!oneLine && tag[0] == '/') {
      if (open.empty() || tag.find(open.back()) == std::string::npos) return SequenceRead::Damaged;
      if (open.size() == 4 && open[3] == "parameter" && current != nullptr) {
        current->LoadParameter(link, sequenceParams.back().data());
      }
      // Parameters after the end of an item's element belong to no item.
      if (open.size() == 3) current = nullptr;
      open.pop_back();
    } else if (!oneLine) {
      open.push_back(tag);
    } else if (open.size() == 1 && open[0] == "root" && tag == "header") {
      if (value != kConfigXmlHeader && value != kReportXmlHeader) {
        kav::MessageBox(kav::app::AppString(IDS_SEQUENCE_READ_ERROR));
        return SequenceRead::Told;
      }
      accepted = true;
    } else if (open.size() == 3 && open[2] == "test_item" && tag == "ident" && accepted) {
      const std::string ident = value.substr(0, kMaxXmlIdentLength);
      TestItems* item = FindTestItem(ident);
      if (item == nullptr) {
        ShowItemNotInstalled(ident);
        return SequenceRead::Told;
      }
      Block block;
      if (!AllocateBlock(block, item->GetInitParamSize())) return SequenceRead::Told;
      sequenceIdents.push_back(ident);
      sequenceParams.push_back(std::move(block));
      item->LoadDefaults(sequenceParams.back().data());
      link->ClearParams();
      current = item;
    } else if (open.size() == 4 && open[3] == "parameter" && accepted && !value.empty()) {
      link->AddParam(tag, value);
    }
  }
  if (open.empty()) return SequenceRead::Whole;
  // The text behind the last line feed is not read; a last "</root>" there still ends the file.
  const size_t lastLineFeed = content.rfind('\n');
  std::string_view tail = std::string_view(content).substr(lastLineFeed == std::string::npos ? 0 : lastLineFeed + 1);
  while (!tail.empty() && std::string_view(" \t\r").find(tail.back()) != std::string_view::npos) tail.remove_suffix(1);
  return open.size() == 1 && open[0] == "root" && tail == "</root>" ? SequenceRead::Whole : SequenceRead::Damaged;
}

bool CKavroApp::ParseXmlLine(const std::string& line, std::string& tag, std::string& value, bool& oneLine) {
  const size_t lt = line.find('<');
  const size_t gt = line.find('>');
  if (lt == std::string::npos || gt == std::string::npos || lt > gt) return false;
  tag = line.substr(lt + 1, gt - lt - 1);
  const size_t close = line.find("</", gt + 1);
  const size_t gt2 = line.find('>', gt + 1);
  if (close == std::string::npos || gt2 == std::string::npos || close > gt2) {
    value.clear();
    oneLine = false;
    return true;
  }
  if (line.compare(close + 2, gt2 - close - 2, tag) != 0) return false;
  value = line.substr(gt + 1, close - gt - 1);
  oneLine = true;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Saving

void CKavroApp::SaveSequence(const char* path, const std::vector<int>* selection) {
  if ((config->options & OptionXmlFiles) != 0) {
    SaveSequenceXml(path, selection);
    return;
  }
  const std::string file = ConfigPath(*this, path);
  const bool isDefault = path == nullptr || path[0] == '\0';
  if (isDefault && KeepsPartlyReadFile(*this, file)) {
    kav::Trace("Kavro: %s was read in part and the sequence is unchanged: not written\n", file.c_str());
    return;
  }
  std::string content(kBinaryHeader);
  const size_t count = std::min(sequenceIdents.size(), sequenceParams.size());
  for (size_t i : SelectedPositions(count, selection)) {
    const std::string& ident = sequenceIdents[i];
    const Block& block = sequenceParams[i];
    kav::AppendInt32(content, static_cast<int32_t>(ident.size()));
    content.append(ident);
    kav::AppendInt32(content, static_cast<int32_t>(block.size()));
    content.append(reinterpret_cast<const char*>(block.data()), block.size());
  }
  if (!WriteSequenceFile(file, isDefault, content)) kav::MessageBox(kav::app::AppString(IDS_SEQUENCE_WRITE_ERROR));
  else if (file == partlyRead.file) partlyRead = PartlyReadSequence{};  // the file is whole again
  AfterSave(path, file);
}

void CKavroApp::SaveSequenceXml(const char* path, const std::vector<int>* selection) {
  const std::string file = ConfigPath(*this, path);
  const bool isDefault = path == nullptr || path[0] == '\0';
  if (isDefault && KeepsPartlyReadFile(*this, file)) {
    kav::Trace("Kavro: %s was read in part and the sequence is unchanged: not written\n", file.c_str());
    return;
  }
  std::string content;
  kav::AppendXmlLine(content, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  kav::AppendXmlLine(content, "<root>");
  kav::AppendXmlElement(content, "header", kConfigXmlHeader);
  kav::AppendXmlLine(content, "<data>");
  const size_t count = std::min(sequenceIdents.size(), sequenceParams.size());
  for (size_t i : SelectedPositions(count, selection)) {
    link->ClearParams();
    if (TestItems* item = FindTestItem(sequenceIdents[i])) item->SaveParameter(link, sequenceParams[i].data());
    kav::AppendXmlLine(content, "<test_item>");
    kav::AppendXmlElement(content, "number", std::to_string(i));
    kav::AppendXmlElement(content, "ident", sequenceIdents[i]);
    kav::AppendXmlLine(content, "<parameter>");
    const size_t pairs = std::min(link->ParamTags.size(), link->ParamValues.size());
    for (size_t p = 0; p < pairs; ++p) kav::AppendXmlElement(content, link->ParamTags[p], link->ParamValues[p]);
    kav::AppendXmlLine(content, "</parameter>");
    kav::AppendXmlLine(content, "</test_item>");
  }
  kav::AppendXmlLine(content, "</data>");
  kav::AppendXmlLine(content, "</root>");
  if (!WriteSequenceFile(file, isDefault, content)) kav::MessageBox(kav::app::AppString(IDS_SEQUENCE_WRITE_ERROR));
  else if (file == partlyRead.file) partlyRead = PartlyReadSequence{};  // the file is whole again
  AfterSave(path, file);
}

// ---------------------------------------------------------------------------------------------
// The sequence in memory

void CKavroApp::ClearSequence() {
  sequenceParams.clear();
  sequenceIdents.clear();
}

TestItems* CKavroApp::FindTestItem(const std::string& ident) const {
  const size_t count = std::min(loadedItems.size(), itemNames.size());
  for (size_t i = 0; i < count; ++i) {
    if (itemNames[i] == ident) return loadedItems[i];
  }
  return nullptr;
}
