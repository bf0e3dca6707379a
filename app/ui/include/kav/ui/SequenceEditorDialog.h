// The sequence editor window: the two drag lists, the scrolled-together columns and the buttons over SequenceEditor.
#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "kav/ui/SequenceEditor.h"

class CKavroApp;
class QFileDialog;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace kav::ui {

class ItemsDragList;
class SequenceDragList;

// The data formats of the two drags: an available item, and the selected sequence entries.
inline constexpr const char* kAvailableItemMime = "application/x-kavro-available-item";
inline constexpr const char* kSequenceEntriesMime = "application/x-kavro-sequence-entries";

// The name filters of the sequence file dialogs; sequence files are found whatever the
// letter case of their extension.
QStringList SequenceNameFilters();
// Prepares `dialog` as the editor's open dialog (`save` false: an existing file) or save
// dialog (the editor itself asks before a file is replaced), starting in `initialDir`.
void ConfigureSequenceFileDialog(QFileDialog& dialog, bool save, const QString& initialDir,
                                 const QString& proposedName);

// When this variable names a file, the window writes into it, after every change, where its
// buttons and the lines of its lists are on the screen, for tests that drive the real
// program with the mouse. One tab-separated record per line:
//   state  open|accepted|rejected
//   window <native window id>
//   widget <control id> <x> <y> <width> <height> <enabled 0|1>
//   line   <list's control id> <row> <x> <y> <width> <height> <selected 0|1> <text>
//          (the shown part of each shown line)
//   marker <line of the sequence list the insert marker stands before during a drag, -1 none>
//   file   <text of the file-name line>
inline constexpr const char* kEditorLayoutVariable = "KAV_EDITOR_LAYOUT";

// Control ids of the window, as object names of its widgets ("1065" …).
struct SequenceEditorIds {
  enum : int {
    ItemsList = 1066,
    NumberColumn = 1083,
    SequenceList = 1065,
    DescriptionColumn = 1082,
    ColumnScrollBar = 1149,
    AddItem = 1131,
    RemoveItems = 1068,
    RemoveAll = 1069,
    FileName = 1144,
    LoadSequence = 1132,
    SaveSequence = 1133,
    SaveSelection = 1134,
    InsertSequence = 1135,
    Properties = 1072,
    Duplicate = 1070,
    AppendCopies = 1071,
    CommonSettings = 1145,
    CopyList = 1130,
    Ok = 1136,
  };
};

// The dialog is thin: every widget event becomes one call of the model, and Sync() shows
// the model's state again.
class SequenceEditorDialog : public QDialog, public SequenceEditorHost {
  Q_OBJECT

public:
  explicit SequenceEditorDialog(CKavroApp& app, QWidget* parent = nullptr);
  ~SequenceEditorDialog() override;

  SequenceEditor& Editor() { return *editor_; }
  void Sync();

  // What the widgets report; tests call them the same way.
  void AvailableSelectionChanged(int line);
  void AvailableDoubleClicked();
  bool AvailableDragStarting(int line);
  void AvailableDragFinished();
  void SequencePressed(int hit, bool shift, bool control);
  void SequenceReleased(int hit);
  void SequenceDoubleClicked();
  bool SequenceDragStarting();
  void SequenceDragFinished();
  // A drop on line `line` of the sequence list (-1: no line under the pointer).
  void DroppedOnSequence(bool fromAvailable, int line);
  // The insert marker of the sequence list moved during a drag.
  void DropMarkerMoved();
  void KeyPressed(EditorKey key);
  void ColumnsScrolled(int top);

  QListWidget* AvailableList() const;
  QListWidget* SequenceList() const;
  QListWidget* NumberColumn() const;
  QListWidget* DescriptionColumn() const;
  QScrollBar* ColumnScrollBar() const { return scrollBar_; }
  QLineEdit* FileNameLine() const { return fileName_; }
  QPushButton* Button(int id) const;

  // When set, the file dialogs are answered by this function instead of a QFileDialog.
  std::function<QString(bool save, const QString& initialDir, const QString& proposedName)> fileDialog;

  // SequenceEditorHost
  std::string OpenSequenceFile(const std::string& initialDir) override;
  std::string SaveSequenceFile(const std::string& initialDir, const std::string& proposedName) override;
  ClipboardResult SetClipboardText(const std::string& text) override;

public slots:
  void accept() override;
  void reject() override;

protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPushButton* AddButton(int id, int textId, const char* fallback);
  void Run(const std::function<void()>& action);
  void ApplyTopIndex();
  QString RunFileDialog(bool save, const QString& initialDir, const QString& proposedName);
  void WriteLayout(const char* state) const;

  std::unique_ptr<SequenceEditor> editor_;
  ItemsDragList* available_ = nullptr;
  SequenceDragList* sequence_ = nullptr;
  QListWidget* numbers_ = nullptr;
  QListWidget* descriptions_ = nullptr;
  QScrollBar* scrollBar_ = nullptr;
  QLineEdit* fileName_ = nullptr;
  int rowHeight_ = 16;
  bool syncing_ = false;
  bool closed_ = false;
  std::string layoutFile_;  // see kEditorLayoutVariable
};

// Opens the editor modally over `parent` (command "Configure Tests"); IDOK or IDCANCEL.
int RunSequenceEditor(CKavroApp& app, QWidget* parent);

}  // namespace kav::ui
