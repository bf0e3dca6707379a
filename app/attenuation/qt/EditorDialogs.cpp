// The editor windows of the path-loss tables: widgets wired to the editors' logic, refreshed from it after every input.
#include "EditorDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <type_traits>

#include "PathLossWidgets.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/attenuation/AttenuationStrings.h"
#include "kav/attenuation/PathLossDialogsQt.h"
#include "kav/qt/QtText.h"

namespace kav::attenuation::qt {

namespace {

using namespace editordlg;

// A modal window that is already open takes precedence over the caller's parent, so a dialog
// started from within another dialog lies above it and blocks it. Without one, `parent` is used as
// given; null then makes a top-level window.
QWidget* ParentOr(QWidget* parent) {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return parent;
}

// Only a positive id becomes the object name; with the default -1 the label stays unnamed, which
// suits captions that nothing looks up later.
QLabel* Label(int textId, QWidget* parent, int id = -1) {
  auto* label = new QLabel(Text(textId), parent);
  if (id > 0) label->setObjectName(Id(id));
  return label;
}

// A `maxLength` of 0 sets no limit of its own and leaves the one QLineEdit starts with; the
// read-only shortcut field is made that way.
QLineEdit* Edit(int id, size_t maxLength, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(Id(id));
  if (maxLength > 0) edit->setMaxLength(static_cast<int>(maxLength));
  return edit;
}

// The icon is taken from the parent's style, so `parent` must not be null here, unlike in a plain
// Qt constructor.
QToolButton* IconButton(int id, QStyle::StandardPixmap icon, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(Id(id));
  button->setIcon(parent->style()->standardIcon(icon));
  return button;
}

// Lines of a list, replaced only when they changed, with the selection the logic holds.
template <typename List>
void ShowLines(List* list, const std::vector<std::string>& lines, int selection) {
  // Clearing, filling and selecting all make a combo box emit index signals; they are blocked so
  // that showing the logic's state is not reported as a choice by the operator.
  const QSignalBlocker block(list);
  // The counts are compared first, so the loop never reads beyond `lines`, and it stops at the
  // first difference. With three items and three lines that differ at index 1, `same` turns false
  // there, index 2 is not looked at and the list is rebuilt. Equal lists are not touched.
  bool same = list->count() == static_cast<int>(lines.size());
  for (int i = 0; same && i < list->count(); ++i) same = list->itemText(i) == kav::ToQString(lines[static_cast<size_t>(i)]);
  if (!same) {
    list->clear();
    for (const std::string& line : lines) list->addItem(kav::ToQString(line));
  }
  // This runs even when the lines are unchanged, so the logic's selection replaces whatever the
  // operator just picked. A selection of -1 leaves no item current.
  list->setCurrentIndex(selection);
}

// Blocking keeps `toggled` from being emitted when the program sets the box; the operator's own
// click is reported through `clicked`.
void SetChecked(QCheckBox* check, bool on) {
  const QSignalBlocker block(check);
  check->setChecked(on);
}

// An end that is neither Ok nor Cancel leaves the window open, which is how an editor keeps the
// operator in the dialog.
void EndWith(QDialog& dialog, EditorEnd end) {
  if (end == EditorEnd::Ok) dialog.accept();
  else if (end == EditorEnd::Cancel) dialog.reject();
}

// What the three database editors share: the key rows the caller puts into `form` (rows 0 to
// 3), then the picture file, the position and the handling flag, the counter with the arrows;
// the values beside them and the two pictures on the right; below, the directories, the warning
// and the buttons. Every input goes to the editor's logic, then the whole window shows it again.
class DatabaseFrame {
public:
  // Held by value and parent of the widgets made below, directly or through layouts. They are
  // deleted with it, so the raw pointers in this class own nothing and must not be used once the
  // frame is gone.
  EditorDialog dialog;
  QGridLayout* form;
  // These three stay null until Build has made them, so nothing may show or wire them before that.
  QPushButton* update = nullptr;
  QPushButton* remove = nullptr;
  QPushButton* ok = nullptr;

  DatabaseFrame(int dialogId, QWidget* parent) : dialog(ParentOr(parent)) {
    dialog.setObjectName(Id(dialogId));
    dialog.setWindowTitle(Text(IDS_ENTER_PATHLOSS));
    top_ = new QVBoxLayout(&dialog);
    body_ = new QHBoxLayout;
    top_->addLayout(body_);
    // The left column: the program's picture at the top, then the form.
    auto* left = new QVBoxLayout;
    left->addWidget(StandardPicture(&dialog), 0, Qt::AlignLeft);
    form = new QGridLayout;
    form->setColumnMinimumWidth(1, 200);
    left->addLayout(form, 1);
    body_->addLayout(left, 1);
  }

  // Lays out the common controls around `values` (and `extra` below the arrows) and connects
  // them to `editor`; `refresh` shows the editor's state in the window.
  void Build(DatabaseEditorBase& editor, QWidget* values, QWidget* extra, const std::function<void()>& refresh) {
    // Build has to run once, before WireButtons and before the first `refresh`, because both use
    // widgets made here. The connections keep `editor` by reference and a copy of `refresh`, so
    // the editor must live as long as the window.
    picture_ = Edit(IDC_PICTURE_FILE, kTypedPictureChars, &dialog);
    auto* browse = Button(IDC_BROWSE_PICTURE, QStringLiteral("..."), &dialog);
    // The width follows the font: the text's own width plus 16 pixels, which keeps the button
    // narrow beside the picture field.
    browse->setFixedWidth(browse->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    position_ = Edit(IDC_POSITION, kTypedPositionChars, &dialog);
    handling_ = new QCheckBox(Text(IDS_SPECIAL_HANDLING), &dialog);
    handling_->setObjectName(Id(IDC_HANDLING));
    form->addWidget(Label(IDS_PICTURE_FILE, &dialog), 4, 0);
    auto* pictureLine = new QHBoxLayout;
    pictureLine->addWidget(picture_, 1);
    pictureLine->addWidget(browse);
    form->addLayout(pictureLine, 4, 1);
    form->addWidget(Label(IDS_REFERENCE_POSITION, &dialog), 5, 0);
    form->addWidget(position_, 5, 1);
    form->addWidget(handling_, 6, 0, 1, 2);
    counter_ = new QLabel(&dialog);
    counter_->setObjectName(Id(IDC_COUNTER));
    previous_ = IconButton(IDC_PREVIOUS, QStyle::SP_ArrowLeft, &dialog);
    next_ = IconButton(IDC_NEXT, QStyle::SP_ArrowRight, &dialog);
    auto* navigation = new QHBoxLayout;
    navigation->addWidget(counter_, 1);
    navigation->addWidget(previous_);
    navigation->addWidget(next_);
    form->addLayout(navigation, 7, 0, 1, 2);
    // Row 8 stays empty when there is no extra widget. The empty row 9 takes all spare height, so
    // the rows above keep together at the top.
    if (extra != nullptr) form->addWidget(extra, 8, 0, 1, 2);
    form->setRowStretch(9, 1);
    body_->addWidget(values);
    phone_ = new PictureBox(IDC_PHONE_PICTURE, QSize(180, 330), std::nullopt, &dialog);
    placement_ = new PictureBox(IDC_POSITION_PICTURE, QSize(164, 164), QSize(160, 160), &dialog);
    body_->addWidget(phone_, 0, Qt::AlignTop);
    body_->addWidget(placement_, 0, Qt::AlignTop);

    database_ = new DirectoryField(IDS_DATABASE_PATH, IDC_DATABASE_DIR, IDC_DATABASE_FOLDER_BUTTON, &dialog);
    bitmaps_ = new DirectoryField(IDS_PICTURE_PATH, IDC_BITMAP_DIR, IDC_PICTURE_FOLDER_BUTTON, &dialog);
    top_->addWidget(database_);
    top_->addWidget(bitmaps_);
    auto* bottom = new QHBoxLayout;
    warning_ = new PathWarning(&dialog);
    bottom->addWidget(warning_);
    bottom->addStretch(1);
    update = Button(IDC_UPDATE, Text(IDS_UPDATE), &dialog);
    remove = Button(IDC_DELETE, Text(IDS_DELETE_ENTRY), &dialog);
    ok = Button(IDC_OK, QStringLiteral("OK"), &dialog);
    auto* quit = Button(kav::IDCANCEL, Text(IDS_QUIT), &dialog);
    for (QPushButton* b : {update, remove, ok, quit}) bottom->addWidget(b);
    top_->addLayout(bottom);
    // Quit goes straight to `reject` without asking the editor, so input that was not stored by
    // then is not stored by this button either.
    QObject::connect(quit, &QPushButton::clicked, &dialog, &QDialog::reject);

    // `textEdited` comes only from the operator's input, not from text set by the program. That is
    // what lets `refresh` write into the same fields without calling the editor again in an
    // endless loop; `textChanged` would not do here.
    QObject::connect(picture_, &QLineEdit::textEdited, &dialog, [&editor, refresh](const QString& t) {
      editor.SetPicture(kav::FromQString(t));
      refresh();
    });
    // Position and handling flag are handed on without a refresh, since the widget already shows
    // the new input. If their setters ever change something else that the window shows, a refresh
    // is needed here as well.
    QObject::connect(position_, &QLineEdit::textEdited, &dialog, [&editor](const QString& t) { editor.SetPosition(kav::FromQString(t)); });
    QObject::connect(handling_, &QCheckBox::clicked, &dialog, [&editor](bool on) { editor.SetHandling(on); });
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&editor, refresh] {
      editor.BrowsePicture();
      refresh();
    });
    // These callbacks are plain members, so assigning another function replaces this one; they do
    // not add up as signal connections do.
    database_->onEdited = [&editor, refresh](const std::string& text) {
      editor.SetDatabaseDir(text);
      refresh();
    };
    bitmaps_->onEdited = [&editor, refresh](const std::string& text) {
      editor.SetBitmapDir(text);
      refresh();
    };
    // The folder choice arrives as an optional and goes on unchanged, so the editor also learns of
    // a choice without a result. The flag tells it which directory is meant: true for the
    // database, false for the pictures.
    database_->onFolder = [&editor, refresh](const std::optional<std::string>& chosen) {
      editor.FolderChosen(true, chosen);
      refresh();
    };
    bitmaps_->onFolder = [&editor, refresh](const std::optional<std::string>& chosen) {
      editor.FolderChosen(false, chosen);
      refresh();
    };
  }

  // The arrows, "Update", "Delete Entry" and "OK"; Update and OK may close the window.
  template <typename Editor>
  void WireButtons(Editor& editor, const std::function<void()>& refresh) {
    // The arrows exist only after Build; called earlier, this would connect null pointers.
    QObject::connect(previous_, &QToolButton::clicked, &dialog, [&editor, refresh] {
      editor.Previous();
      refresh();
    });
    QObject::connect(next_, &QToolButton::clicked, &dialog, [&editor, refresh] {
      editor.Next();
      refresh();
    });
    QObject::connect(remove, &QPushButton::clicked, &dialog, [&editor, refresh] {
      editor.DeleteEntry();
      refresh();
    });
    // The window is refreshed before it may close, so when Update returns neither Ok nor Cancel
    // the operator sees the resulting values and marks at once. The result is kept in `end`
    // because `refresh` returns nothing. OK below follows the same order.
    QObject::connect(update, &QPushButton::clicked, &dialog, [this, &editor, refresh] {
      const EditorEnd end = editor.Update();
      refresh();
      EndWith(dialog, end);
    });
    QObject::connect(ok, &QPushButton::clicked, &dialog, [this, &editor, refresh] {
      const EditorEnd end = editor.Ok();
      refresh();
      EndWith(dialog, end);
    });
  }

  // Copies the editor's state into the common widgets in one direction only; nothing is read back
  // from them. A new common control therefore needs a line here and a connection in Build.
  void ShowCommon(const DatabaseEditorBase& editor) {
    SetEditText(picture_, editor.Fields().picture);
    SetEditText(position_, editor.Fields().position);
    SetChecked(handling_, editor.Fields().handling);
    counter_->setText(kav::ToQString(editor.Counter()));
    SetEditText(database_->Edit(), editor.DatabaseDir());
    SetEditText(bitmaps_->Edit(), editor.BitmapDir());
    warning_->setVisible(editor.Warning());
    phone_->ShowFile(editor.Pictures().phone);
    placement_->ShowFile(editor.Pictures().position);
    // Two separate conditions apply: DirectoriesEnabled decides whether the paths can be typed,
    // NavigationShown whether the folder buttons and arrows are visible at all. The casts give the
    // loop's list one common type.
    database_->Edit()->setEnabled(editor.DirectoriesEnabled());
    bitmaps_->Edit()->setEnabled(editor.DirectoriesEnabled());
    for (QWidget* w : {static_cast<QWidget*>(database_->FolderButton()), static_cast<QWidget*>(bitmaps_->FolderButton()),
                       static_cast<QWidget*>(previous_), static_cast<QWidget*>(next_)})
      w->setVisible(editor.NavigationShown());
    update->setVisible(editor.UpdateShown());
    remove->setVisible(editor.DeleteShown());
    ok->setVisible(editor.OkShown());
  }

private:
  // The constructor sets these two; the pointers after them are null until Build.
  QVBoxLayout* top_;
  QHBoxLayout* body_;
  QLineEdit* picture_ = nullptr;
  QLineEdit* position_ = nullptr;
  QCheckBox* handling_ = nullptr;
  QLabel* counter_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  PictureBox* phone_ = nullptr;
  PictureBox* placement_ = nullptr;
  DirectoryField* database_ = nullptr;
  DirectoryField* bitmaps_ = nullptr;
  PathWarning* warning_ = nullptr;
};

// A whole-number field the program fills, unless it holds the operator's text that is no number.
void ShowInteger(QLineEdit* edit, int32_t value, bool invalid) {
  // The mark is set on both outcomes, so a field that has become valid loses its old mark. Only
  // then does the invalid case return, leaving the operator's text in place to be corrected.
  MarkInvalid(edit, invalid, true);
  if (invalid) return;
  // The text is rewritten only when it does not read as `value`. With 12 in the field and a value
  // of 12 it is left alone, so typing is not disturbed; when an arrow moves to an entry with 15,
  // the texts differ and "15" is written.
  int32_t typed = 0;
  if (!ParseIntegerField(EditText(edit), typed) || typed != value) SetEditText(edit, kav::Format("%i", value));
}

}  // namespace

// =============================================================================================
// EnterAttenuationDialog (9009)

bool RunTacDatabaseDialog(TacDatabaseEditor& editor, QWidget* parent) {
  // The frame and the widget pointers below are locals captured by reference in the handlers. This
  // works because `exec` returns only when the window has closed, and the frame, declared first,
  // is destroyed last.
  DatabaseFrame frame(IDD_ENTER_TAC, parent);
  QDialog* dialog = &frame.dialog;
  auto* types = new QComboBox(dialog);
  types->setObjectName(Id(IDC_PHONE_TYPES));
  frame.form->addWidget(Label(IDS_EXISTING_TYPES, dialog), 0, 0);
  frame.form->addWidget(types, 0, 1);
  auto* newType = Edit(IDC_NEW_TYPE, kTypedNameChars, dialog);
  frame.form->addWidget(Label(IDS_NEW_TYPE, dialog), 1, 0);
  frame.form->addWidget(newType, 1, 1);
  auto* tacLabel = new QLabel(dialog);
  tacLabel->setObjectName(Id(IDC_TAC_LABEL));
  // Eleven characters hold even the longest 32-bit number, as in "-2147483648".
  auto* tac = Edit(IDC_TAC, 11, dialog);
  frame.form->addWidget(tacLabel, 2, 0);
  frame.form->addWidget(tac, 2, 1);
  auto* pages = new BandPagesView(dialog);
  // The view gets pointers to the editor's own pages and errors instead of copies, which is why
  // its `changed` signal is answered below with a refresh alone and no setter.
  pages->Bind(&editor.Pages(), &editor.Errors());

  // Build and WireButtons copy this function, but the copies still refer to the locals of this
  // call. It must not be called before Build, since ShowCommon uses the widgets made there.
  const std::function<void()> refresh = [&] {
    ShowLines(types, editor.TypeItems(), editor.TypeSelection());
    types->setEnabled(editor.TypeListEnabled());
    SetEditText(newType, editor.NewType());
    tacLabel->setText(kav::ToQString(editor.TacLabel()));
    ShowInteger(tac, editor.Tac(), editor.Errors().Has(IDC_TAC));
    tac->setEnabled(editor.TacEnabled());
    pages->Refresh();
    frame.ShowCommon(editor);
  };
  frame.Build(editor, pages, nullptr, refresh);
  frame.WireButtons(editor, refresh);
  // `activated` is emitted only when the operator picks an item, even the one already current, and
  // not when ShowLines selects one. The overload is named because some Qt versions have a second
  // `activated` taking a text.
  QObject::connect(types, qOverload<int>(&QComboBox::activated), dialog, [&](int index) {
    editor.SelectType(index);
    refresh();
  });
  QObject::connect(newType, &QLineEdit::textEdited, dialog, [&](const QString& t) {
    editor.SetNewType(kav::FromQString(t));
    refresh();
  });
  QObject::connect(tac, &QLineEdit::textEdited, dialog, [&](const QString& t) {
    editor.SetTacText(kav::FromQString(t));
    refresh();
  });
  QObject::connect(pages, &BandPagesView::changed, dialog, [&] { refresh(); });

  // The editor is opened after everything is wired, and the first refresh then fills the still
  // empty widgets before the window appears.
  editor.Open();
  refresh();
  return frame.dialog.exec() == QDialog::Accepted;
}

// =============================================================================================
// EnterGSMWCDMAAttenuationDialog (9021) and EnterCD2KAttenuationDialog (9019)

namespace {

template <typename Editor>
bool RunShortcutDialog(Editor& editor, int dialogId, QWidget* parent) {
  // The editor's type decides at compile time. The branch not taken is not instantiated, so the
  // cdma2000 editor needs no import members and the GSM/WCDMA editor no single loss fields.
  constexpr bool kGsmWcdma = std::is_same_v<Editor, GsmWcdmaShortcutEditor>;
  DatabaseFrame frame(dialogId, parent);
  QDialog* dialog = &frame.dialog;
  // The plain form closes with OK on the confirm key (the menu keeps the section then); the
  // new-phone form reports OK only through its button.
  frame.dialog.onConfirmKey = [&] { EndWith(frame.dialog, editor.ConfirmKey()); };
  auto* defined = new QComboBox(dialog);
  defined->setObjectName(Id(IDC_DEFINED_SHORTCUTS));
  auto* undefined = new QComboBox(dialog);
  undefined->setObjectName(Id(IDC_UNDEFINED_SHORTCUTS));
  frame.form->addWidget(Label(IDS_DEFINED_SHORTCUTS, dialog), 0, 0);
  frame.form->addWidget(defined, 0, 1);
  frame.form->addWidget(Label(IDS_UNDEFINED_SHORTCUTS, dialog), 1, 0);
  frame.form->addWidget(undefined, 1, 1);
  auto* section = Edit(IDC_SECTION, 11, dialog);
  frame.form->addWidget(Label(IDS_SECTION, dialog), 2, 0);
  frame.form->addWidget(section, 2, 1);
  // Read-only, so it needs no input connection; only `refresh` changes its text.
  auto* current = Edit(IDC_CURRENT_SHORTCUT, 0, dialog);
  current->setReadOnly(true);
  frame.form->addWidget(Label(IDS_CURRENT_SHORTCUT, dialog), 3, 0);
  frame.form->addWidget(current, 3, 1);

  // Just one of the two views is made, and the import button only together with `pages`; the
  // others stay null and may be used only within the matching `if constexpr` branch.
  BandPagesView* pages = nullptr;
  C2kValuesView* values = nullptr;
  QPushButton* import = nullptr;
  if constexpr (kGsmWcdma) {
    pages = new BandPagesView(dialog);
    pages->Bind(&editor.GetValues(), &editor.Errors());
    import = Button(IDC_IMPORT, Text(IDS_IMPORT_VALUES), dialog);
  } else {
    values = new C2kValuesView(dialog);
  }

  const std::function<void()> refresh = [&] {
    ShowLines(defined, editor.DefinedItems(), editor.DefinedSelection());
    ShowLines(undefined, editor.UndefinedItems(), editor.UndefinedSelection());
    ShowInteger(section, editor.Section(), editor.Errors().Has(IDC_SECTION));
    SetEditText(current, editor.CurrentShortcut());
    // Both lists and the section field are locked and released together, by one flag of the
    // editor.
    for (QWidget* w : {static_cast<QWidget*>(defined), static_cast<QWidget*>(undefined), static_cast<QWidget*>(section)})
      w->setEnabled(editor.ListsEnabled());
    if constexpr (kGsmWcdma) {
      pages->Refresh();
      import->setEnabled(editor.ImportEnabled());
    } else {
      // The error is looked up under the same C2kFieldId that the `edited` handler below sets, so
      // the two must agree on the index. The invalid flag goes along with the number so that the
      // operator's unreadable text can be told from a value to show.
      for (int i = 0; i < kC2kLosses; ++i) {
        const bool invalid = editor.Errors().Has(C2kFieldId(i));
        MarkInvalid(values->Field(i), invalid);
        SetNumberText(values->Field(i), editor.GetValues().Loss(i), invalid);
      }
    }
    frame.ShowCommon(editor);
  };
  if constexpr (kGsmWcdma) {
    frame.Build(editor, pages, import, refresh);
  } else {
    frame.Build(editor, values, nullptr, refresh);
  }
  frame.WireButtons(editor, refresh);
  QObject::connect(defined, qOverload<int>(&QComboBox::activated), dialog, [&](int index) {
    editor.SelectDefined(index);
    refresh();
  });
  QObject::connect(undefined, qOverload<int>(&QComboBox::activated), dialog, [&](int index) {
    editor.SelectUndefined(index);
    refresh();
  });
  QObject::connect(section, &QLineEdit::textEdited, dialog, [&](const QString& t) {
    editor.SetSectionText(kav::FromQString(t));
    refresh();
  });
  if constexpr (kGsmWcdma) {
    QObject::connect(pages, &BandPagesView::changed, dialog, [&] { refresh(); });
    // The editor calls this when it needs a phone from the TAC database; it cannot open windows
    // itself. The selection dialog gets this window as parent. `dialog` is captured as a pointer
    // and is valid only until this function returns.
    editor.chooseTacPhone = [dialog](const std::string& programDir, const std::string& databaseDir, TacAttenuationEntry& chosen) {
      return RunSelectTacPhoneDialog(programDir, databaseDir, chosen, dialog);
    };
    QObject::connect(import, &QPushButton::clicked, dialog, [&] {
      editor.ImportValues();
      refresh();
    });
  } else {
    // A loss is stored only when the text is a number, while the error is set or cleared each
    // time. With a loss of 12.5, typing "abc" keeps 12.5 in the editor and marks the field; typing
    // "13" then stores 13 and removes the mark.
    QObject::connect(values, &C2kValuesView::edited, dialog, [&](int index, const std::string& text) {
      double value = 0;
      const bool valid = ParseNumberField(text, value);
      if (valid) editor.GetValues().SetLoss(index, value);
      editor.Errors().Set(C2kFieldId(index), !valid);
      refresh();
    });
  }

  editor.Open();
  refresh();
  const bool accepted = frame.dialog.exec() == QDialog::Accepted;
  // The editor belongs to the caller and outlives the window, so the callback with its pointer to
  // the dialog is removed before that pointer becomes invalid.
  if constexpr (kGsmWcdma) editor.chooseTacPhone = nullptr;
  return accepted;
}

}  // namespace

// The id only names the window; the band pages and the import button come from the editor's type.
bool RunGsmWcdmaShortcutDialog(GsmWcdmaShortcutEditor& editor, QWidget* parent) {
  return RunShortcutDialog(editor, IDD_ENTER_GSM_WCDMA, parent);
}

bool RunC2kShortcutDialog(C2kShortcutEditor& editor, QWidget* parent) { return RunShortcutDialog(editor, IDD_ENTER_C2K, parent); }

// =============================================================================================
// DefaultAttenuationDialog (9011) and DefaultCD2KAttenuationDialog (9020)

namespace {

// What the two default editors share: the caption, the path field with its folder button, the
// warning and the buttons "OK" (1191) and "Cancel".
struct DefaultFrame {
  EditorDialog dialog;
  // The constructor sets every pointer here, so this frame is complete at once and has no separate
  // Build step; the caller only adds its values to `body` and calls WirePath.
  QVBoxLayout* top;
  QHBoxLayout* body;
  DirectoryField* path;
  PathWarning* warning;
  QPushButton* ok;
  QPushButton* cancel;

  DefaultFrame(int dialogId, QWidget* parent) : dialog(ParentOr(parent)) {
    dialog.setObjectName(Id(dialogId));
    dialog.setWindowTitle(Text(IDS_ENTER_PATHLOSS));
    top = new QVBoxLayout(&dialog);
    body = new QHBoxLayout;
    // The program's picture at the top left, the values beside it.
    body->addWidget(StandardPicture(&dialog), 0, Qt::AlignTop);
    top->addLayout(body);
    path = new DirectoryField(IDS_DATABASE_PATH, IDC_DATABASE_DIR, IDC_DATABASE_FOLDER_BUTTON, &dialog);
    top->addWidget(path);
    auto* bottom = new QHBoxLayout;
    warning = new PathWarning(&dialog);
    bottom->addWidget(warning);
  // The stretch keeps the warning at the left edge and pushes the buttons to the right.
  bottom->addStretch(1);
    ok = Button(IDC_OK, QStringLiteral("OK"), &dialog);
    cancel = Button(kav::IDCANCEL, Text(IDS_CANCEL), &dialog);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    top->addLayout(bottom);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  }
  // The path field: each text and each folder choice (a cancelled one too) goes to `apply`.
  template <typename Editor>
  void WirePath(Editor& editor, const std::function<void()>& refresh) {
    // As in the database editors, the lambdas refer to the caller's editor and hold their own copy
    // of `refresh`.
    path->onEdited = [&editor, refresh](const std::string& text) {
      editor.SetDirectory(text);
      refresh();
    };
    path->onFolder = [&editor, refresh](const std::optional<std::string>& chosen) {
      editor.FolderChosen(chosen);
      refresh();
    };
    // OK acts directly on the editor's answer, with no refresh in between.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [this, &editor] { EndWith(dialog, editor.Ok()); });
  }
};

}  // namespace

bool RunDefaultTacDialog(DefaultTacEditor& editor, QWidget* parent) {
  DefaultFrame frame(IDD_DEFAULT_GSM_WCDMA, parent);
  auto* pages = new BandPagesView(&frame.dialog);
  // `body` already holds the picture, so the pages come to its right.
  frame.body->addWidget(pages);
  pages->Bind(&editor.Pages(), &editor.Errors());
  // Small enough to show everything itself: the path, the warning and the pages, which read the
  // editor through the pointers bound above.
  const std::function<void()> refresh = [&] {
    SetEditText(frame.path->Edit(), editor.Directory());
    frame.warning->setVisible(editor.Warning());
    pages->Refresh();
  };
  frame.WirePath(editor, refresh);
  QObject::connect(pages, &BandPagesView::changed, &frame.dialog, [&] { refresh(); });
  editor.Open();
  refresh();
  return frame.dialog.exec() == QDialog::Accepted;
}

bool RunDefaultC2kDialog(DefaultC2kEditor& editor, QWidget* parent) {
  DefaultFrame frame(IDD_DEFAULT_C2K, parent);
  auto* values = new C2kValuesView(&frame.dialog);
  frame.body->addWidget(values);
  const std::function<void()> refresh = [&] {
    SetEditText(frame.path->Edit(), editor.Directory());
    frame.warning->setVisible(editor.Warning());
    // Here the editor keeps each field as text and judges it itself, so the typed text is written
    // back as it stands and only the mark depends on its validity. The cdma2000 shortcut dialog
    // instead parses in its handler.
    for (int i = 0; i < kC2kLosses; ++i) {
      SetEditText(values->Field(i), editor.ValueText(i));
      MarkInvalid(values->Field(i), editor.FieldInvalid(i));
    }
  };
  frame.WirePath(editor, refresh);
  // The raw text is passed on even when it is no number; the refresh then fetches text and
  // validity again for all fields.
  QObject::connect(values, &C2kValuesView::edited, &frame.dialog, [&](int index, const std::string& text) {
    editor.SetValueText(index, text);
    refresh();
  });
  editor.Open();
  refresh();
  return frame.dialog.exec() == QDialog::Accepted;
}

}  // namespace kav::attenuation::qt
