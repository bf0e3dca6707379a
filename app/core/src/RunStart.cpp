// The run start: instruments opened, the link's run fields reset, default path loss loaded, the sequence copied into the report, the sequencer thread started.
#include <algorithm>
#include <cstring>
#include <new>

#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Messages.h"
#include "kav/Tick.h"
#include "kav/Trace.h"
#include "kav/app/AppStrings.h"
#include "kav/app/Channels.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/ReportDocument.h"
#include "kav/app/RunControl.h"
#include "kav/app/Sequencer.h"
#include "kav/attenuation/PathLossTables.h"
#include "kav/attenuation/PhoneLookup.h"

namespace kav::app {

namespace {

// Item names are asked into a buffer of this size.
constexpr int kItemNameSize = 80;
// A block larger than this is taken as a failed allocation: no item needs anything near it,
// and a wrong size must not take the machine's memory.
constexpr int64_t kLargestBlock = 64 * 1024 * 1024;
// The unreadable lines of a table named one by one; more are "...".
constexpr size_t kListedLines = 10;

void ShowMessage(int id) { kav::MessageBox(AppString(id), "Kavro", kav::MB_OK | kav::MB_ICONEXCLAMATION); }

void SetIdle(CKavroApp& app) {
  int current = app.runMode.load();
  while (current != RunModeIdle && !app.runMode.compare_exchange_weak(current, RunModeIdle)) {
  }
}

std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

void ClearChannelLists(SubModuleLink& link) {
  link.TesterCommands.clear();
  link.TesterCommandIndex = link.TesterCommandLength = 0;
  link.TesterAnswers.clear();
  link.TesterAnswerCount = link.TesterAnswerLength = 0;
  link.Aux1DeviceName.clear();
  link.Aux1Commands.clear();
  link.Aux1CommandIndex = link.Aux1CommandLength = 0;
  link.Aux1Answers.clear();
  link.Aux1AnswerCount = link.Aux1AnswerLength = 0;
  link.Aux2DeviceName.clear();
  link.Aux2Commands.clear();
  link.Aux2CommandIndex = link.Aux2CommandLength = 0;
  link.Aux2Answers.clear();
  link.Aux2AnswerCount = link.Aux2AnswerLength = 0;
  link.AuxSerialCommands.clear();
  link.AuxSerialCommandIndex = link.AuxSerialCommandLength = 0;
  link.AuxSerialAnswers.clear();
  link.AuxSerialAnswerCount = link.AuxSerialAnswerLength = 0;
}

// The first item's name must contain string 43 ("Initi").
bool BeginsWithInitialisation(CKavroApp& app, const std::string& ident) {
  TestItems* item = app.FindTestItem(ident);
  if (item == nullptr) return false;
  char name[kItemNameSize] = {};
  try {
    item->GetName(name, kItemNameSize);
  } catch (...) {
    kav::Trace("Kavro: item '%s' failed to give its name\n", ident.c_str());
    return false;
  }
  name[kItemNameSize - 1] = '\0';
  return std::string(name).find(AppString(IDS_INIT_NAME_PART)) != std::string::npos;
}

// The run's parameter block of one position: a copy of the sequence's block, never shorter
// than the item's own (the item reads its whole block in every call, its measurement size
// included). What a short or missing block lacks comes from the item's defaults, as when the
// sequence loader recovers the block of an older version.
bool MakeParamBlock(TestItems* item, const Block* stored, Block& out) {
  const int64_t itemSize = item != nullptr ? std::max<int64_t>(item->GetInitParamSize(), 0) : 0;
  if (itemSize > kLargestBlock) return false;
  const size_t storedSize = stored != nullptr ? stored->size() : 0;
  out.assign(std::max(storedSize, static_cast<size_t>(itemSize)), 0);
  if (storedSize < static_cast<size_t>(itemSize)) item->LoadDefaults(out.data());
  if (storedSize != 0) std::copy(stored->begin(), stored->end(), out.begin());
  return true;
}

// The run's copy of the sequence: every position gets a parameter block of its own and a
// zeroed measurement block of the size its item asks for with that block.
bool FillDocumentBlocks(CKavroApp& app, CKavroDoc& doc) {
  try {
    const size_t count = doc.idents.size();
    doc.paramBlocks.reserve(count);
    doc.measBlocks.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      // A sequence whose lists disagree has no block for the last positions.
      const Block* stored = i < app.sequenceParams.size() ? &app.sequenceParams[i] : nullptr;
      Block params;
      if (!MakeParamBlock(app.FindTestItem(doc.idents[i]), stored, params)) return false;
      doc.paramBlocks.push_back(std::move(params));
    }
    for (size_t i = 0; i < count; ++i) {
      TestItems* item = app.FindTestItem(doc.idents[i]);
      Block& params = doc.paramBlocks[i];
      const int64_t size = item != nullptr ? item->GetMeasDataSize(params.empty() ? nullptr : params.data()) : 0;
      if (size > kLargestBlock) {
        kav::Trace("Kavro: item '%s' asks for a measurement block of %lld bytes\n", doc.idents[i].c_str(),
                   static_cast<long long>(size));
        return false;
      }
      doc.measBlocks.emplace_back(static_cast<size_t>(std::max<int64_t>(size, 0)), 0);
    }
  } catch (const std::bad_alloc&) {
    return false;
  } catch (...) {
    kav::Trace("Kavro: an item failed to give the size of its blocks\n");
    return false;
  }
  return true;
}

}  // namespace

void ResetRunFields(CKavroApp& app) {
  SubModuleLink& link = *app.link;
  const ConfigRecord& config = *app.config;
  ClearChannelLists(link);
  link.CurrentSecAddress = 0;
  link.ItemIndex = 0;
  link.ItemCount = 0;
  link.StepNumber = 0;
  link.ItemDone = false;
  link.FailedCount = 0;
  link.PassedCount = 0;
  link.NanCount = 0;
  link.RunCutPosition = -1;
  link.RunCutReason = RunCutNone;
  kav::CopyText(link.OperatorName, sizeof link.OperatorName, FieldText(config.operatorName, sizeof config.operatorName).c_str());
  kav::CopyText(link.ReportComment, sizeof link.ReportComment, FieldText(config.comment, sizeof config.comment).c_str());
  kav::CopyText(link.HeaderBitmapPath, sizeof link.HeaderBitmapPath,
                FieldText(config.headerBitmap, sizeof config.headerBitmap).c_str());
  link.ExportWordDoc = false;
  link.ExportExcelSheet = false;
  std::fill(std::begin(link.SecAddressTable), std::end(link.SecAddressTable), -1);
  // The option list lives in the previous run's measurement block, which the new document
  // frees: the pointer goes back to an empty text before that happens.
  link.TesterOptions = "";
  link.StepDelay = 0;
  link.SystemSwitched = false;
  link.SavedSecAddress = -1;
  link.AutosaveRequest = false;
  link.MsSubscriberId.clear();
  link.MsSerialNumber.clear();
  link.SequenceStartTick = kav::GetTickCount();
}

void LoadDefaultPathLoss(CKavroApp& app) {
  SubModuleLink& link = *app.link;
  const ConfigRecord& config = *app.config;
  const kav::attenuation::TableLocation where{config.programDir,
                                              FieldText(config.tacDatabaseDir, sizeof config.tacDatabaseDir),
                                              SequenceDirectory(config)};
  // A missing table leaves zero losses, as it always has; a table with lines that cannot be
  // read may leave them too, and that the operator must know before the phones pass on it.
  kav::attenuation::UnreadableLines unreadable[2];
  TacAttenuationEntry tac{};
  kav::attenuation::ReadDefaultAttenuation(tac, where, &unreadable[0]);
  link.TacEntry = tac;
  link.ShortcutEntry = kav::attenuation::TacToShortcutEntry(link.TacEntry);
  C2kAttenuationEntry c2k{};
  kav::attenuation::ReadDefaultC2kAttenuation(c2k, where, &unreadable[1]);
  link.C2kEntry = c2k;

  std::string notes;
  for (const kav::attenuation::UnreadableLines& table : unreadable) {
    if (table.lines.empty()) continue;
    std::string lines;
    for (size_t i = 0; i < table.lines.size() && i < kListedLines; ++i) {
      lines += (i == 0 ? "" : ", ") + std::to_string(table.lines[i]);
    }
    if (table.lines.size() > kListedLines) lines += ", ...";
    kav::MessageBox(kav::AppStringWith(IDS_DEFAULT_TABLE_LINES_UNREAD, lines, table.path), "Kavro",
                    kav::MB_OK | kav::MB_ICONEXCLAMATION);
    const size_t slash = table.path.find_last_of('/');
    const std::string name = slash == std::string::npos ? table.path : table.path.substr(slash + 1);
    notes += (notes.empty() ? "" : "; ") + kav::AppStringWith(IDS_DEFAULT_TABLE_NOTE, name, lines);
  }
  if (notes.empty()) return;
  // The report keeps the run's comment: the note goes in front of it, where no cut reaches it.
  const std::string comment = FieldText(link.ReportComment, sizeof link.ReportComment);
  if (!comment.empty()) notes += "; " + comment;
  kav::CopyText(link.ReportComment, sizeof link.ReportComment, notes.c_str());
}

bool StartRun(CKavroApp& app, CommandUi& ui) {
  ConfigRecord& config = *app.config;
  if (app.sequencer && app.sequencer->Running()) {
    // Only an ended run may be followed by a new one (the commands make sure of it).
    kav::Trace("Kavro: a run start while the previous run's thread is still running; refused\n");
    SetIdle(app);
    return false;
  }
  if (!app.document) app.document = std::make_unique<CKavroDoc>();
  CKavroDoc& doc = *app.document;
  ChannelSet& channels = GetChannels(app);

  kav::SendToMainWindow(kav::UM_HIDE_NOTICE, 0, 0);
  channels.OpenInstruments();
  ResetRunFields(app);
  LoadDefaultPathLoss(app);
  // A phone on a line its database cannot read would take the missing phone's road unannounced.
  kav::attenuation::TellUnreadPhoneDatabaseLines(config);
  if (config.demoMode) kav::SendToMainWindow(kav::UM_DEMO_CLEAR, 0, 0);
  app.passwordEntered = false;

  doc.OnNewDocument();
  ui.NewReportDocument(AppString(IDS_UNTITLED));
  auto refuse = [&](int message) {
    // The document keeps no positions without blocks: the report view draws every position
    // with its blocks.
    doc.DeleteContents();
    SetIdle(app);
    channels.CloseInstruments();
    ShowMessage(message);
    return false;
  };
  try {
    doc.idents = app.sequenceIdents;
  } catch (const std::bad_alloc&) {
    return refuse(IDS_ALLOCATION_FAILED);
  }
  if (doc.idents.empty()) return refuse(IDS_SEQUENCE_EMPTY);
  if (!BeginsWithInitialisation(app, doc.idents.front())) return refuse(IDS_NO_INITIALISATION);
  if (!FillDocumentBlocks(app, doc)) return refuse(IDS_ALLOCATION_FAILED);

  if (!GetSequencer(app).Start()) {
    // Without a thread nobody would ever end the run.
    kav::Trace("Kavro: the sequencer thread did not start\n");
    SetIdle(app);
    channels.CloseInstruments();
    return false;
  }
  config.eraseBackground = 1;
  ui.InvalidateMainWindow();
  return true;
}

}  // namespace kav::app
