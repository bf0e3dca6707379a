// The sequence editor's model: the working copy of the sequence, the two lists, selection, dragging and the commands.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kav/PathLossRecords.h"
#include "kav/app/KavroApp.h"

namespace kav::ui {

// The values of the common-settings dialog (9001), with the editor's initial choice.
struct CommonSettingsChoice {
  double attenuationIn = 0.0;   // dB
  double attenuationOut = 0.0;  // dB
  bool skipAttenuation = false;
  int32_t connector = 1;        // 0 RF1, 1 RF2
  bool skipConnector = true;
};

// Runs the common-settings dialog through the dialog host; true (and `values` updated) on OK.
bool RunCommonSettingsDialog(CommonSettingsChoice& values);
// What every item's CommonSettings receives for the dialog's values.
CommonSettingsBlock MakeCommonSettingsBlock(const CommonSettingsChoice& values);

enum class ClipboardResult { Ok, CannotOpen, CannotEmpty, CannotSet };

// What the window does for the editor. Paths are in the file system's encoding.
class SequenceEditorHost {
public:
  virtual ~SequenceEditorHost();
  // The open dialog in `initialDir`: an existing file, or "" when cancelled.
  virtual std::string OpenSequenceFile(const std::string& initialDir) = 0;
  // The save dialog in `initialDir`, offering `proposedName` ("*.SEQ" offers none): the
  // full path with the default extension "SEQ" added to a name without one, or "" when
  // cancelled. It never asks about an existing file; the editor does.
  virtual std::string SaveSequenceFile(const std::string& initialDir, const std::string& proposedName) = 0;
  // By default the declarative dialog through the dialog host (RunCommonSettingsDialog).
  virtual bool EditCommonSettings(CommonSettingsChoice& values);
  // Puts `text` (Windows-1252, lines ending CR LF) on the clipboard as plain text.
  virtual ClipboardResult SetClipboardText(const std::string& text) = 0;
};

enum class EditorKey { Up, Down, PageUp, PageDown };
enum class ScrollAction { LineUp, LineDown, PageUp, PageDown, Thumb, Top, Bottom, EndScroll };

// Which of the selection-dependent buttons are enabled; the others always are.
struct EditorButtons {
  bool add = false;             // ">"
  bool remove = false;          // "<"
  bool properties = false;      // "Properties ..."
  bool duplicate = false;       // "Duplicate Test Item"
  bool appendCopies = false;    // "Append a copy of selected Test Item"
  bool insertSequence = false;  // "Insert Sequence ..."
  bool saveSelection = false;   // "Save Selection ..."
};

// The editor works on a copy of the application's sequence; OnOk makes the copy the
// application's sequence, OnCancel drops it (the file commands have changed the application's
// sequence already). Indices are sequence positions from 0; -1 means none.
class SequenceEditor {
public:
  SequenceEditor(CKavroApp& app, SequenceEditorHost& host, int visibleLines = 10);
  SequenceEditor(const SequenceEditor&) = delete;
  SequenceEditor& operator=(const SequenceEditor&) = delete;

  // ---- What the lists show
  const StringList& AvailableNames() const { return available_; }  // sorted ascending, byte-wise
  int AvailableSelection() const { return availableSelection_; }
  int Count() const { return static_cast<int>(entries_.size()); }
  // Entries plus the empty drop line that stands behind them while an available item is dragged.
  int LineCount() const { return Count() + (availableDrag_ ? 1 : 0); }
  const std::string& Ident(int index) const;
  const Block& BlockOf(int index) const;
  std::string NumberText(int index) const;         // "%3i" of index + 1
  const std::string& Description(int index) const;  // as of the last refresh of the columns
  bool IsSelected(int index) const;
  std::vector<int> Selection() const;               // ascending
  int Caret() const;                                // the current item
  int Anchor() const { return anchor_; }
  const std::string& FileNameLine() const { return fileNameLine_; }
  EditorButtons Buttons() const;
  // The folder the file dialogs start in: the sequence directory, else the program's.
  std::string SequenceDirectory() const;

  // ---- Scrolling: the number and description columns always show the sequence list's top line
  int VisibleLines() const { return visibleLines_; }
  void SetVisibleLines(int lines);
  int TopIndex() const { return topIndex_; }
  int MaxTopIndex() const;
  void SetTopIndex(int top);  // limited to 0 .. MaxTopIndex()
  void Scroll(ScrollAction action, int thumb = 0);

  // ---- Selecting
  void SelectAvailable(int line);                           // -1 clears
  void PressSequence(int hit, bool shift, bool control);    // left button down on the nearest line
  void ReleaseSequence(int hit);                            // left button up
  void SetSequenceSelection(const std::vector<int>& indices);
  void KeyDown(EditorKey key);

  // ---- Operations on the working copy
  void InsertItemAt(int sourceLine, int position);
  void MoveItem(int from, int to);
  void RemoveItemAt(int index);
  void RemoveAllItems();
  void ConfigureItemAt(int index);
  void RefreshColumns();

  // ---- Dragging
  bool BeginAvailableDrag(int line);
  bool AvailableDragActive() const { return availableDrag_; }
  // The pointer was released over `line` of the sequence list (-1: no line under it) or,
  // with `overSequence` false, anywhere else.
  void DropAvailable(int line, bool overSequence);
  void CancelAvailableDrag();
  bool BeginSequenceDrag();
  bool SequenceDragActive() const { return sequenceDrag_; }
  // The pointer was released over entry `target` (-1: below the last one) inside the
  // sequence list or, with `insideList` false, outside it.
  void DropSequence(int target, bool insideList);
  void CancelSequenceDrag();

  // ---- Buttons
  void OnAdd();            // ">" and a double-click in the available list
  void OnRemove();         // "<"
  void OnRemoveAll();      // "<<"
  void OnProperties();     // also a double-click in the sequence list
  void OnDuplicate();
  void OnAppendCopies();
  void OnCommonSettings();
  void OnLoadSequence();
  void OnInsertSequence();
  void OnSaveSequence();
  void OnSaveSelection();
  void OnCopyToClipboard();
  std::string ClipboardText() const;
  void OnOk();
  // Whether the working copy differs from the application's sequence (what OK would apply).
  bool HasUnappliedChanges() const;
  // Esc: true when the editor may close; with unapplied changes the operator is asked first.
  bool OnCancel();

private:
  struct Entry {
    std::string ident;
    Block block;
    std::string description;
    bool selected = false;
    bool caret = false;
  };
  Entry CopyOf(const Entry& entry) const;
  void InsertEntry(int position, Entry entry);
  void DeselectAll();
  void SetCaret(int index);
  void AfterSequenceSelectionChange();
  void AfterStructureChange();
  void CopyIntoWorking(const kav::StringList& idents, const std::vector<Block>& blocks, int position);
  void StoreWorkingCopy();
  bool ChooseSaveFile(const std::string& proposedName, std::string& path);
  void EnsureVisible(int index);

  CKavroApp& app_;
  SequenceEditorHost& host_;
  StringList available_;
  int availableSelection_ = -1;
  std::vector<Entry> entries_;
  std::string fileNameLine_;
  int visibleLines_ = 10;
  int topIndex_ = 0;
  int anchor_ = -1;
  int pending_ = -1;
  bool lastShift_ = false;
  bool lastControl_ = false;
  bool availableDrag_ = false;
  int draggedLine_ = -1;
  bool sequenceDrag_ = false;
};

}  // namespace kav::ui
