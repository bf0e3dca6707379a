// The sequence editor window on Qt: drag lists, the columns that scroll together, file dialogs and the clipboard.
#include "kav/ui/SequenceEditorDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Trace.h"
#include "kav/app/AppStrings.h"
#include "kav/qt/QtText.h"

namespace kav::ui {

namespace {

// These ids look up captions through Text(), and each caption's place of use also supplies an
// English fallback. IDS_SEQUENCE_FILTER is the exception: SequenceNameFilters() reads it directly,
// because it has to be cut apart first.
constexpr int IDS_SEQUENCE_FILTER = 39;
constexpr int IDS_CAPTION = 31070;
constexpr int IDS_AVAILABLE = 31071;
constexpr int IDS_ITEM = 31072;
constexpr int IDS_SELECTED = 31073;
constexpr int IDS_DESCRIPTION = 31074;
constexpr int IDS_LOAD = 31075;
constexpr int IDS_SAVE = 31076;
constexpr int IDS_SAVE_SELECTION = 31077;
constexpr int IDS_INSERT = 31078;
constexpr int IDS_PROPERTIES = 31079;
constexpr int IDS_DUPLICATE = 31080;
constexpr int IDS_APPEND_COPIES = 31081;
constexpr int IDS_COMMON_SETTINGS = 31082;
constexpr int IDS_COPY_LIST = 31083;
constexpr int IDS_OK = 31084;

// The format name is what tells the two kinds of drag apart. Ours() accepts both, and dropEvent()
// picks the editor call from whichever one is present, so the two must stay different.
constexpr const char* kAvailableMime = kAvailableItemMime;
constexpr const char* kSequenceMime = kSequenceEntriesMime;
// Height of the lists in rows of rowHeight_. How many lines the editor scrolls by is measured from
// the viewport in showEvent(), not taken from here.
constexpr int kListLines = 16;

// An empty resource string counts as missing and gives way to the fallback, which has to be plain
// Latin-1.
QString Text(int id, const char* fallback) {
  const std::string text = kav::app::AppString(id);
  return text.empty() ? QString::fromLatin1(fallback) : kav::ToQString(text);
}

// Widgets are named by their decimal id. Button() finds them by that name and WriteLayout() turns
// it back into a number, so a widget named otherwise appears in neither.
QString IdName(int id) { return QString::number(id); }

bool IsWildcard(const QString& name) { return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?')); }

// A list of item names wide enough for the longest of `names` in its font, so that no name is
// cut, and no narrower than `least`; at most a third of the screen, which the other columns
// and the buttons share.
int NameListWidth(const QListWidget& list, const std::vector<std::string>& names, int least) {
  // The names are measured in the list's own font, so the list must have its final font before
  // this is called.
  const QFontMetrics metrics(list.font());
  int widest = 0;
  for (const std::string& name : names) widest = std::max(widest, metrics.horizontalAdvance(kav::ToQString(name)));
  const QStyle* style = list.style();
  // The item view keeps a margin either side of a line's text.
  int width = widest + 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1) + 2 * list.frameWidth();
  // Room for the scroll bar is added unless the policy rules it out. The sequence list switches
  // its bar off and so comes out narrower than the available list for the same names.
  if (list.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
    width += style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
  if (const QScreen* screen = list.screen()) width = std::min(width, screen->availableGeometry().width() / 3);
  // The lower bound is applied last and wins over the screen limit: on a screen 900 wide the limit
  // is 300, yet with `least` at 320 the result is 320.
  return std::max(width, least);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The available items: a single-selection list whose items can be dragged into the sequence.

class ItemsDragList : public QListWidget {
public:
  explicit ItemsDragList(SequenceEditorDialog* dialog) : dialog_(dialog) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    // Drops are accepted here so that the drag events arrive at all and AcceptOwn() can answer
    // them.
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }

protected:
  // The editor is asked first and can refuse the row. exec() returns once the drag is over, so a
  // drop on the sequence has already run DroppedOnSequence() by the time AvailableDragFinished()
  // is called; that method relies on this order to tell a drop from a cancelled drag.
  void startDrag(Qt::DropActions) override {
    const int line = currentRow();
    if (!dialog_->AvailableDragStarting(line)) return;
    auto* mime = new QMimeData;
    // The row travels as text, but the drop side tests just for the format. The dragged item is
    // the one the editor was given in AvailableDragStarting().
    mime->setData(QString::fromLatin1(kAvailableMime), QByteArray::number(line));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    dialog_->AvailableDragFinished();
  }
  // Over its own list a drag shows the move cursor; a drop there adds nothing.
  void dragEnterEvent(QDragEnterEvent* event) override { AcceptOwn(event); }
  void dragMoveEvent(QDragMoveEvent* event) override { AcceptOwn(event); }
  void dropEvent(QDropEvent* event) override { AcceptOwn(event); }

private:
  // Entries dragged over from the sequence carry the other format and are ignored here, so they
  // cannot be dropped on this list.
  static void AcceptOwn(QDropEvent* event) {
    if (event->mimeData()->hasFormat(QString::fromLatin1(kAvailableMime))) {
      event->setDropAction(Qt::MoveAction);
      event->accept();
    } else {
      event->ignore();
    }
  }
  SequenceEditorDialog* dialog_;
};

// ---------------------------------------------------------------------------------------------
// The sequence: a multiple-selection list whose selection follows the editor's click rules and
// whose selected entries are dragged as a whole; it takes drops from both lists.

class SequenceDragList : public QListWidget {
public:
  explicit SequenceDragList(SequenceEditorDialog* dialog) : dialog_(dialog) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAcceptDrops(true);
    setDragEnabled(false);  // drags start from the editor's own press handling
    setDropIndicatorShown(false);
    setAutoScroll(true);
    // Scrolling per item makes the scroll bar's value a row number. ApplyTopIndex() and
    // ColumnsScrolled() pass that value to and from the editor as its top index, so per-pixel
    // scrolling would break both.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(true);
  }

  // The entry nearest to `pos` (viewport coordinates): the one under it, else the last one.
  int NearestEntry(const QPoint& pos) const {
    // The editor's count is used and not the widget's, because the list also shows the drop line
    // behind the last entry. With 3 entries, a hit on row 3 or in the blank space below gives 2, a
    // position above the top edge gives 0, and an empty sequence gives -1.
    const int entries = dialog_->Editor().Count();
    if (entries == 0) return -1;
    const QModelIndex index = indexAt(pos);
    if (index.isValid() && index.row() < entries) return index.row();
    if (index.isValid() || pos.y() >= 0) return entries - 1;
    return 0;
  }
  // Unlike NearestEntry(), this can return the drop line's own row, and it gives -1 where there is
  // no line. DroppedOnSequence() depends on seeing both cases.
  int LineAt(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    return index.isValid() ? index.row() : -1;
  }
  // The line the insert marker stands before during a drag, -1 none.
  int Marker() const { return marker_; }

protected:
  // The base class is not called, so Qt changes no selection of its own. The press goes to the
  // editor with its modifier keys, and Sync() then shows the selection the editor has settled on.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    pressPos_ = event->position().toPoint();
    const int hit = NearestEntry(pressPos_);
    // With no entries there is nothing to drag, so a press on an empty sequence leaves dragging
    // off.
    mayDrag_ = hit >= 0;
    if (hit >= 0) {
      dialog_->SequencePressed(hit, (event->modifiers() & Qt::ShiftModifier) != 0,
                               (event->modifiers() & Qt::ControlModifier) != 0);
    }
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if ((event->buttons() & Qt::LeftButton) == 0 || !mayDrag_) return;
    // Small movements during a click stay below Qt's drag distance and start nothing. The distance
    // is the sum of the horizontal and vertical offsets from the press.
    if ((event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared before the editor is asked, so one press leads to at most one attempt, even when the
    // editor refuses it.
    mayDrag_ = false;
    if (!dialog_->SequenceDragStarting()) return;
    auto* mime = new QMimeData;
    // The data is empty on purpose: the editor knows which entries are being dragged, and the drop
    // reads no more than the format name.
    mime->setData(QString::fromLatin1(kSequenceMime), QByteArray());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    dialog_->SequenceDragFinished();
  }
  // The row under the release is reported even if the press was elsewhere. What a press and its
  // release add up to is decided in the editor.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    mayDrag_ = false;
    dialog_->SequenceReleased(NearestEntry(event->position().toPoint()));
  }
  // A double click in the blank space below the lines does nothing. No row is passed on, because
  // OnProperties() works from the editor's own state.
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid()) {
      dialog_->SequenceDoubleClicked();
    }
  }
  // The selection keys belong to the dialog; the rest (Enter, Esc) go on to it as well.
  void keyPressEvent(QKeyEvent* event) override { event->ignore(); }

  void dragEnterEvent(QDragEnterEvent* event) override {
    if (!Ours(event)) {
      event->ignore();
      return;
    }
    // The base class's drag handlers are bypassed, so the view's state is set by hand here and put
    // back in EndTracking().
    setState(QAbstractItemView::DraggingState);
    Track(event);
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (!Ours(event)) {
      event->ignore();
      return;
    }
    Track(event);
  }
  void dragLeaveEvent(QDragLeaveEvent*) override { EndTracking(); }
  void dropEvent(QDropEvent* event) override {
    // Tracking ends before the format is checked, so the marker disappears for a foreign drop too.
    // Clearing marker_ this early costs nothing, since the target line is read from the drop
    // position below.
    EndTracking();
    if (!Ours(event)) {
      event->ignore();
      return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    dialog_->DroppedOnSequence(event->mimeData()->hasFormat(QString::fromLatin1(kAvailableMime)),
                               LineAt(event->position().toPoint()));
  }
  void paintEvent(QPaintEvent* event) override {
    QListWidget::paintEvent(event);
    // The marker can point past the end if the list has become shorter since the last move, so it
    // is checked against the current count before it is drawn.
    if (marker_ < 0 || marker_ >= count()) return;
    // The insert marker: a line above the entry the drop goes before.
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Text), 2));
    const QRect rect = visualRect(model()->index(marker_, 0));
    // The pen is 2 wide, so the line is set one pixel below the row's top edge; on the first
    // visible row it would otherwise be cut off by the viewport.
    painter.drawLine(rect.left(), rect.top() + 1, rect.right(), rect.top() + 1);
  }

private:
  static bool Ours(const QDropEvent* event) {
    return event->mimeData()->hasFormat(QString::fromLatin1(kAvailableMime)) ||
           event->mimeData()->hasFormat(QString::fromLatin1(kSequenceMime));
  }
  // Shared by drag enter and drag move. Near the top or bottom edge it starts auto-scroll: with a
  // margin of 16 and a viewport 320 high, that is y below 16 or above 304. The scrolling moves the
  // list's scroll bar, and ColumnsScrolled() then brings the other columns along.
  void Track(QDropEvent* event) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
    const QPoint pos = event->position().toPoint();
    const int margin = autoScrollMargin();
    if (pos.y() < margin || pos.y() > viewport()->height() - margin) startAutoScroll();
    const int line = LineAt(pos);
    // Move events come in quick succession, so the repaint and the layout file are limited to real
    // changes of line.
    if (line != marker_) {
      marker_ = line;
      viewport()->update();
      dialog_->DropMarkerMoved();
    }
  }
  // Undoes what dragEnterEvent() and Track() set up. It must run on both ways out, leaving and
  // dropping, or the list would keep scrolling and go on showing the marker.
  void EndTracking() {
    stopAutoScroll();
    setState(QAbstractItemView::NoState);
    if (marker_ != -1) {
      marker_ = -1;
      dialog_->DropMarkerMoved();
    }
    viewport()->update();
  }

  // Not owned. The list is a child of this dialog and goes away with it.
  SequenceEditorDialog* dialog_;
  // Where the left button went down, in viewport coordinates; the drag distance is measured from
  // here.
  QPoint pressPos_;
  // True from a press that hit an entry until a drag is attempted or the button is released.
  bool mayDrag_ = false;
  int marker_ = -1;
};

// ---------------------------------------------------------------------------------------------
// File dialogs

QStringList SequenceNameFilters() {
  // "Sequence Files (*.seq)||": the description, with the pattern in both letter cases.
  QString description = kav::ToQString(kav::app::AppString(IDS_SEQUENCE_FILTER));
  // For the text above, this leaves "Sequence Files (*.seq)", and the next step cuts it to
  // "Sequence Files". Without a '|', indexOf() gives -1 and left(-1) returns the whole text, so a
  // plain description works as well.
  description = description.left(description.indexOf(QLatin1Char('|'))).trimmed();
  const int open = description.lastIndexOf(QLatin1Char('('));
  // A bracket at position 0 is left alone, since cutting there would leave no description.
  if (open > 0) description = description.left(open).trimmed();
  if (description.isEmpty()) description = QStringLiteral("Sequence Files");
  return {description + QStringLiteral(" (*.seq *.SEQ)")};
}

// Sets the dialog up without running it. Saving allows a name that does not exist yet, while
// opening demands an existing file.
void ConfigureSequenceFileDialog(QFileDialog& dialog, bool save, const QString& initialDir,
                                 const QString& proposedName) {
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // When saving, the dialog itself asks no question before an existing name is accepted.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, save);
  // Qt's own dialog: a desktop's native one speaks the desktop's language, not the program's.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(SequenceNameFilters());
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  // A name typed without an extension gets this one: "line1" comes back as "line1.SEQ".
  dialog.setDefaultSuffix(QStringLiteral("SEQ"));
  if (!initialDir.isEmpty()) dialog.setDirectory(initialDir);
  // "*.SEQ" is a pattern, not a name to offer.
  if (!proposedName.isEmpty() && !IsWildcard(proposedName)) dialog.selectFile(proposedName);
}

// ---------------------------------------------------------------------------------------------
// The dialog

SequenceEditorDialog::SequenceEditorDialog(CKavroApp& app, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("139"));
  setWindowTitle(Text(IDS_CAPTION, "Configure Tests"));
  // If the variable is unset, layoutFile_ stays empty and WriteLayout() returns at once.
  if (const char* file = std::getenv(kEditorLayoutVariable); file != nullptr) layoutFile_ = file;
  // The editor receives this dialog as its host before a single widget exists. It has to come
  // first all the same, because the list widths and the available items below are taken from its
  // names.
  editor_ = std::make_unique<SequenceEditor>(app, *this);
  // One row height for all three columns. FillLines() gives it to every line, and showEvent()
  // divides by it, so the rows line up across the columns.
  rowHeight_ = fontMetrics().height() + 4;

  available_ = new ItemsDragList(this);
  available_->setObjectName(IdName(SequenceEditorIds::ItemsList));
  sequence_ = new SequenceDragList(this);
  sequence_->setObjectName(IdName(SequenceEditorIds::SequenceList));
  numbers_ = new QListWidget(this);
  numbers_->setObjectName(IdName(SequenceEditorIds::NumberColumn));
  descriptions_ = new QListWidget(this);
  descriptions_->setObjectName(IdName(SequenceEditorIds::DescriptionColumn));
  for (QListWidget* column : {numbers_, descriptions_}) {
    column->setEnabled(false);
    column->setSelectionMode(QAbstractItemView::NoSelection);
    column->setFocusPolicy(Qt::NoFocus);
    column->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    column->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->setFrameShape(QFrame::NoFrame);
    column->setUniformItemSizes(true);
    // Disabled only against clicks: the columns read like one table with the sequence.
    QPalette palette = column->palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Text}) {
      palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    }
    column->setPalette(palette);
  }
  scrollBar_ = new QScrollBar(Qt::Vertical, this);
  scrollBar_->setObjectName(IdName(SequenceEditorIds::ColumnScrollBar));
  fileName_ = new QLineEdit(this);
  fileName_->setObjectName(IdName(SequenceEditorIds::FileName));
  fileName_->setReadOnly(true);
  fileName_->setFocusPolicy(Qt::NoFocus);

  const int listHeight = rowHeight_ * kListLines;
  const int leastNameWidth = fontMetrics().horizontalAdvance(QLatin1Char('M')) * 16;
  const auto& names = editor_->AvailableNames();
  // The extra 4 allows for the 2 + 2 margins that the frame around the three columns adds above
  // and below them; the scroll bar gets the same.
  available_->setFixedSize(NameListWidth(*available_, names, leastNameWidth), listHeight + 4);
  for (QListWidget* list : {static_cast<QListWidget*>(sequence_), numbers_, descriptions_}) list->setFixedHeight(listHeight);
  // Wide enough for a four-digit number plus a little space.
  numbers_->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 8);
  // The sequence holds the same names.
  sequence_->setFixedWidth(NameListWidth(*sequence_, names, leastNameWidth));
  descriptions_->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 20);
  scrollBar_->setFixedHeight(listHeight + 4);

  // The three columns sit in one sunken frame.
  auto* frame = new QFrame(this);
  frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* columns = new QHBoxLayout(frame);
  columns->setContentsMargins(2, 2, 2, 2);
  columns->setSpacing(0);
  columns->addWidget(numbers_);
  columns->addWidget(sequence_);
  columns->addWidget(descriptions_, 1);

  auto* headings = new QHBoxLayout;
  auto* itemHeading = new QLabel(Text(IDS_ITEM, "Item"), this);
  // The extra 2 matches the frame's left margin, so that the next heading starts above the
  // sequence column. This needs the column widths fixed beforehand, as they are above.
  itemHeading->setFixedWidth(numbers_->width() + 2);
  auto* selectedHeading = new QLabel(Text(IDS_SELECTED, "Selected"), this);
  selectedHeading->setFixedWidth(sequence_->width());
  headings->setSpacing(0);
  headings->addWidget(itemHeading);
  headings->addWidget(selectedHeading);
  headings->addWidget(new QLabel(Text(IDS_DESCRIPTION, "Description"), this), 1);

  auto* middle = new QVBoxLayout;
  middle->addStretch(1);
  // A text id of 0 makes AddButton() use the given text as it stands, without a lookup.
  QPushButton* add = AddButton(SequenceEditorIds::AddItem, 0, ">");
  add->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  QPushButton* remove = AddButton(SequenceEditorIds::RemoveItems, 0, "<");
  remove->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  QPushButton* removeAll = AddButton(SequenceEditorIds::RemoveAll, 0, "<<");
  removeAll->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  for (QPushButton* button : {add, remove, removeAll}) middle->addWidget(button);
  middle->addStretch(1);

  auto* right = new QVBoxLayout;
  right->addWidget(AddButton(SequenceEditorIds::LoadSequence, IDS_LOAD, "Load Sequence ..."));
  right->addWidget(AddButton(SequenceEditorIds::SaveSequence, IDS_SAVE, "Save Sequence ..."));
  right->addWidget(AddButton(SequenceEditorIds::SaveSelection, IDS_SAVE_SELECTION, "Save Selection ..."));
  right->addWidget(AddButton(SequenceEditorIds::InsertSequence, IDS_INSERT, "Insert Sequence ..."));
  right->addWidget(fileName_);
  right->addSpacing(rowHeight_);
  right->addWidget(AddButton(SequenceEditorIds::Properties, IDS_PROPERTIES, "Properties ..."));
  right->addWidget(AddButton(SequenceEditorIds::Duplicate, IDS_DUPLICATE, "Duplicate Test Item"));
  right->addWidget(AddButton(SequenceEditorIds::AppendCopies, IDS_APPEND_COPIES, "Append a copy of selected Test Item"));
  right->addWidget(AddButton(SequenceEditorIds::CommonSettings, IDS_COMMON_SETTINGS, "Common Settings ..."));
  right->addWidget(AddButton(SequenceEditorIds::CopyList, IDS_COPY_LIST, "Copy List to Clipboard"));
  right->addStretch(1);
  QPushButton* ok = AddButton(SequenceEditorIds::Ok, IDS_OK, "OK");
  ok->setDefault(true);
  right->addWidget(ok);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(Text(IDS_AVAILABLE, "Available"), this), 0, 0);
  grid->addLayout(headings, 0, 2);
  grid->addWidget(available_, 1, 0);
  grid->addLayout(middle, 1, 1);
  grid->addWidget(frame, 1, 2);
  grid->addWidget(scrollBar_, 1, 3);
  grid->addLayout(right, 0, 4, 2, 1);
  // The dialog keeps to the size its layout asks for, and the operator cannot resize it.
  grid->setSizeConstraint(QLayout::SetFixedSize);

  // The editor commands all go through Run(), so the widgets are brought up to date after each. OK
  // is connected to accept() instead, which closes the dialog and needs no refresh.
  connect(Button(SequenceEditorIds::AddItem), &QPushButton::clicked, this, [this] { Run([this] { editor_->OnAdd(); }); });
  connect(Button(SequenceEditorIds::RemoveItems), &QPushButton::clicked, this, [this] { Run([this] { editor_->OnRemove(); }); });
  connect(Button(SequenceEditorIds::RemoveAll), &QPushButton::clicked, this, [this] { Run([this] { editor_->OnRemoveAll(); }); });
  connect(Button(SequenceEditorIds::LoadSequence), &QPushButton::clicked, this, [this] { Run([this] { editor_->OnLoadSequence(); }); });
  connect(Button(SequenceEditorIds::SaveSequence), &QPushButton::clicked, this, [this] { Run([this] { editor_->OnSaveSequence(); }); });
  connect(Button(SequenceEditorIds::SaveSelection), &QPushButton::clicked, this, [this] { Run([this] { editor_->OnSaveSelection(); }); });
  connect(Button(SequenceEditorIds::InsertSequence), &QPushButton::clicked, this, [this] { Run([this] { editor_->OnInsertSequence(); }); });
  connect(Button(SequenceEditorIds::Properties), &QPushButton::clicked, this, [this] { Run([this] { editor_->OnProperties(); }); });
  connect(Button(SequenceEditorIds::Duplicate), &QPushButton::clicked, this, [this] { Run([this] { editor_->OnDuplicate(); }); });
  connect(Button(SequenceEditorIds::AppendCopies), &QPushButton::clicked, this, [this] { Run([this] { editor_->OnAppendCopies(); }); });
  connect(Button(SequenceEditorIds::CommonSettings), &QPushButton::clicked, this, [this] { Run([this] { editor_->OnCommonSettings(); }); });
  connect(Button(SequenceEditorIds::CopyList), &QPushButton::clicked, this, [this] { Run([this] { editor_->OnCopyToClipboard(); }); });
  connect(ok, &QPushButton::clicked, this, &SequenceEditorDialog::accept);

  connect(available_, &QListWidget::itemSelectionChanged, this, [this] {
    const QList<QListWidgetItem*> selected = available_->selectedItems();
    // The editor is told -1 when the selection has become empty.
    AvailableSelectionChanged(selected.isEmpty() ? -1 : available_->row(selected.first()));
  });
  connect(available_, &QListWidget::itemDoubleClicked, this, [this] { AvailableDoubleClicked(); });
  // Whatever scrolls the sequence list (wheel, drag at its edge) or the scroll bar moves all three columns.
  connect(sequence_->verticalScrollBar(), &QScrollBar::valueChanged, this, &SequenceEditorDialog::ColumnsScrolled);
  connect(scrollBar_, &QScrollBar::valueChanged, this, &SequenceEditorDialog::ColumnsScrolled);

  available_->blockSignals(true);
  for (const std::string& name : editor_->AvailableNames()) available_->addItem(kav::ToQString(name));
  available_->blockSignals(false);

  // The dialog's keys reach the editor whichever control has the focus, except in the
  // available list, whose own keys move its selection.
  available_->setFocus();
  // This has to follow the creation of the widgets, since findChildren() sees just those that
  // exist now; a control added later would need the filter installed separately. The available
  // list's direct children are left out too, because its viewport is one of them.
  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>()) {
    if (child != available_ && child->parentWidget() != available_) child->installEventFilter(this);
  }
  // Fills the columns and sets the buttons for the first time. The dialog is not visible yet, so
  // no layout is written.
  Sync();
}

SequenceEditorDialog::~SequenceEditorDialog() = default;

// Creates the button and names it by its id, but leaves placing it in a layout and connecting it
// to the caller.
QPushButton* SequenceEditorDialog::AddButton(int id, int textId, const char* fallback) {
  auto* button = new QPushButton(textId != 0 ? Text(textId, fallback) : QString::fromLatin1(fallback), this);
  button->setObjectName(IdName(id));
  // Without this, a button that has the focus would take over as the default, and Enter would
  // press it in place of OK.
  button->setAutoDefault(false);
  // The style's own margin leaves the longest captions (German above all) touching the frame.
  button->setMinimumWidth(button->sizeHint().width() + 2 * button->fontMetrics().averageCharWidth());
  return button;
}

// Returns null for an id that no button carries. The callers use the result unchecked, so an id
// must have gone through AddButton() before it is looked up here.
QPushButton* SequenceEditorDialog::Button(int id) const { return findChild<QPushButton*>(IdName(id)); }
QListWidget* SequenceEditorDialog::AvailableList() const { return available_; }
QListWidget* SequenceEditorDialog::SequenceList() const { return sequence_; }
QListWidget* SequenceEditorDialog::NumberColumn() const { return numbers_; }
QListWidget* SequenceEditorDialog::DescriptionColumn() const { return descriptions_; }

// The editor holds the state and the widgets merely show it: the action changes the editor, then
// Sync() copies everything back. An action therefore never has to update a widget itself.
void SequenceEditorDialog::Run(const std::function<void()>& action) {
  action();
  Sync();
}

namespace {

// Makes `list` hold `lines` lines of the same height with the given texts.
void FillLines(QListWidget* list, int lines, int rowHeight, const std::function<QString(int)>& text) {
  while (list->count() > lines) delete list->takeItem(list->count() - 1);
  while (list->count() < lines) list->addItem(QString());
  // Lines are reused, and a text is set just where it differs, which spares a change notice and a
  // repaint for lines that stayed the same.
  for (int i = 0; i < lines; ++i) {
    QListWidgetItem* item = list->item(i);
    const QString value = text(i);
    if (item->text() != value) item->setText(value);
    item->setSizeHint(QSize(list->viewport()->width(), rowHeight));
  }
}

}  // namespace

// Copies the editor's whole state into the widgets. While syncing_ is set, ColumnsScrolled() and
// AvailableSelectionChanged() return at once, so changes made here are not taken for the
// operator's and sent back to the editor. The flag also stops a nested call.
void SequenceEditorDialog::Sync() {
  if (syncing_) return;
  syncing_ = true;
  SequenceEditor& e = *editor_;

  available_->blockSignals(true);
  const int availableSelection = e.AvailableSelection();
  for (int i = 0; i < available_->count(); ++i) available_->item(i)->setSelected(i == availableSelection);
  if (availableSelection >= 0) {
    // Moves the list's current row along with the selection, so that its arrow keys go on from
    // there. NoUpdate keeps this from altering the selection; at -1 the current row stays where it
    // was.
    available_->selectionModel()->setCurrentIndex(available_->model()->index(availableSelection, 0),
                                                  QItemSelectionModel::NoUpdate);
  }
  available_->blockSignals(false);

  // The drop line behind the last entry stands in all three columns, so that they stay aligned.
  const int lines = e.LineCount();
  sequence_->blockSignals(true);
  // Ident() and Description() are asked for every line, the drop line included, so both must
  // accept an index equal to Count(). NumberText() is asked for real entries alone, and the drop
  // line's number stays blank.
  FillLines(sequence_, lines, rowHeight_, [&e](int i) { return kav::ToQString(e.Ident(i)); });
  for (int i = 0; i < lines; ++i) sequence_->item(i)->setSelected(e.IsSelected(i));
  const int caret = e.Caret();
  // A negative caret becomes an invalid index, which leaves the list with no current row. As
  // above, NoUpdate protects the selection set just before.
  sequence_->selectionModel()->setCurrentIndex(caret >= 0 ? sequence_->model()->index(caret, 0) : QModelIndex(),
                                               QItemSelectionModel::NoUpdate);
  sequence_->blockSignals(false);
  FillLines(numbers_, lines, rowHeight_,
            [&e](int i) { return i < e.Count() ? kav::ToQString(e.NumberText(i)) : QString(); });
  for (int i = 0; i < lines; ++i) numbers_->item(i)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FillLines(descriptions_, lines, rowHeight_, [&e](int i) { return kav::ToQString(e.Description(i)); });

  // Buttons not set here, such as OK and Load Sequence, stay enabled whatever the editor's state.
  const EditorButtons buttons = e.Buttons();
  Button(SequenceEditorIds::AddItem)->setEnabled(buttons.add);
  Button(SequenceEditorIds::RemoveItems)->setEnabled(buttons.remove);
  Button(SequenceEditorIds::Properties)->setEnabled(buttons.properties);
  Button(SequenceEditorIds::Duplicate)->setEnabled(buttons.duplicate);
  Button(SequenceEditorIds::AppendCopies)->setEnabled(buttons.appendCopies);
  Button(SequenceEditorIds::InsertSequence)->setEnabled(buttons.insertSequence);
  Button(SequenceEditorIds::SaveSelection)->setEnabled(buttons.saveSelection);
  // The line holds a file name in the file system's encoding, so it is decoded as one and not with
  // ToQString() like the other texts.
  fileName_->setText(QFile::decodeName(e.FileNameLine().c_str()));

  // Must come after the columns are filled, because the scroll range depends on the number of
  // lines.
  ApplyTopIndex();
  syncing_ = false;
  // Nothing is written before the dialog is shown, nor after it has closed, when "open" would
  // replace the final state.
  if (isVisible() && !closed_) WriteLayout("open");
}

void SequenceEditorDialog::ApplyTopIndex() {
  // Sync() calls this with the flag already set, ColumnsScrolled() with it clear. Restoring the
  // earlier value keeps Sync() protected until it has finished.
  const bool wasSyncing = syncing_;
  syncing_ = true;
  for (QListWidget* list : {static_cast<QListWidget*>(sequence_), numbers_, descriptions_}) {
    // Qt lays items out lazily. Without forcing it here, the scroll bar could still have its old
    // maximum and cut the new value down to it.
    list->doItemsLayout();
    list->verticalScrollBar()->setValue(editor_->TopIndex());
  }
  // The list may show a line more or less than the model counts; the columns take what it shows.
  const int top = sequence_->verticalScrollBar()->value();
  // If the editor asks for 10 but the list's maximum is 9, the list stays at 9. That value then
  // goes back to the editor and to the other two columns.
  if (top != editor_->TopIndex()) {
    editor_->SetTopIndex(top);
    numbers_->verticalScrollBar()->setValue(top);
    descriptions_->verticalScrollBar()->setValue(top);
  }
  // The range is set before the value, since a scroll bar limits its value to the range in force.
  scrollBar_->setRange(0, sequence_->verticalScrollBar()->maximum());
  scrollBar_->setPageStep(editor_->VisibleLines());
  scrollBar_->setSingleStep(1);
  scrollBar_->setValue(top);
  syncing_ = wasSyncing;
}

// Reached from the separate scroll bar and from the sequence list's hidden one. The editor gets
// the position first and may settle on another, so ApplyTopIndex() reads it back and moves all
// columns to it.
void SequenceEditorDialog::ColumnsScrolled(int top) {
  if (syncing_) return;
  editor_->Scroll(ScrollAction::Thumb, top);
  ApplyTopIndex();
}

void SequenceEditorDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Measured once the layout has given the list its height. With a row height of 20 the list is
  // 320 high and the result is 16 lines.
  editor_->SetVisibleLines(sequence_->viewport()->height() / rowHeight_);
  Sync();
}

void SequenceEditorDialog::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  // The layout file holds screen positions, so moving the window makes the last one out of date.
  if (isVisible() && !closed_) WriteLayout("open");
}

void SequenceEditorDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (isVisible() && !closed_) WriteLayout("open");
}

namespace {

// A text for one tab-separated field of the layout file.
std::string LayoutText(const QString& text) {
  std::string bytes = text.toUtf8().toStdString();
  // A tab or line break inside a text would shift the fields after it or split the record, so each
  // becomes a space: "a", tab, "b" is written as "a b".
  for (char& c : bytes) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return bytes;
}

// Four fields in a fixed order: x, y, width, height.
std::string LayoutRect(const QPoint& topLeft, const QSize& size) {
  return kav::Format("%i\t%i\t%i\t%i", topLeft.x(), topLeft.y(), size.width(), size.height());
}

}  // namespace

// Written whole and renamed into place, so that a reader never sees half a layout.
void SequenceEditorDialog::WriteLayout(const char* state) const {
  if (layoutFile_.empty()) return;
  // Each record is one line that starts with its kind, followed by tab-separated fields. The state
  // passed in is "open", "accepted" or "rejected".
  std::string text = kav::Format("state\t%s\nwindow\t%llu\n", state,
                                 static_cast<unsigned long long>(effectiveWinId()));
  for (const QWidget* widget : findChildren<QWidget*>()) {
    bool numbered = false;
    const int id = widget->objectName().toInt(&numbered);
    // Widgets without a numeric name, such as labels, layout frames and Qt's own inner parts, are
    // left out.
    if (!numbered) continue;
    text += kav::Format("widget\t%i\t", id) + LayoutRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()) +
            (widget->isEnabled() ? "\t1\n" : "\t0\n");
  }
  for (const QListWidget* list : {AvailableList(), SequenceList(), NumberColumn(), DescriptionColumn()}) {
    const int id = list->objectName().toInt();
    const QRect shown = list->viewport()->rect();
    for (int row = 0; row < list->count(); ++row) {
      const QListWidgetItem* item = list->item(row);
      // Rows are clipped to the visible part of the list, and those scrolled out of view are
      // skipped. The row number still counts from the start: with the top at 5 and 16 lines
      // visible, rows 5 to 20 are written.
      const QRect rect = list->visualItemRect(item).intersected(shown);
      if (rect.isEmpty()) continue;
      text += kav::Format("line\t%i\t%i\t", id, row) +
              LayoutRect(list->viewport()->mapToGlobal(rect.topLeft()), rect.size()) +
              (item->isSelected() ? "\t1\t" : "\t0\t") + LayoutText(item->text()) + "\n";
    }
  }
  text += kav::Format("marker\t%i\n", sequence_->Marker());
  text += "file\t" + LayoutText(fileName_->text()) + "\n";
  std::string error;
  // A failed write is traced and nothing more; the dialog carries on.
  if (!kav::WriteFileAtomic(layoutFile_, text, &error)) {
    kav::Trace("Kavro: the editor's layout file %s was not written: %s\n", layoutFile_.c_str(), error.c_str());
  }
}

// Returning true consumes the four keys, so the focused control does not act on them as well.
// Everything else, Enter and Esc included, takes its usual way.
bool SequenceEditorDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Up: KeyPressed(EditorKey::Up); return true;
      case Qt::Key_Down: KeyPressed(EditorKey::Down); return true;
      case Qt::Key_PageUp: KeyPressed(EditorKey::PageUp); return true;
      case Qt::Key_PageDown: KeyPressed(EditorKey::PageDown); return true;
      default: break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ---- What the widgets report

void SequenceEditorDialog::AvailableSelectionChanged(int line) {
  if (syncing_) return;
  Run([&] { editor_->SelectAvailable(line); });
}

void SequenceEditorDialog::AvailableDoubleClicked() { Run([this] { editor_->OnAdd(); }); }

bool SequenceEditorDialog::AvailableDragStarting(int line) {
  // Run() is not used because the result is needed. The widgets are refreshed before the drag
  // begins, whether or not the editor agreed to it.
  const bool started = editor_->BeginAvailableDrag(line);
  Sync();
  return started;
}

void SequenceEditorDialog::AvailableDragFinished() {
  // Dropped anywhere but on the sequence list, or cancelled with Esc.
  if (editor_->AvailableDragActive()) editor_->CancelAvailableDrag();
  Sync();
}

void SequenceEditorDialog::SequencePressed(int hit, bool shift, bool control) {
  Run([&] { editor_->PressSequence(hit, shift, control); });
}

void SequenceEditorDialog::SequenceReleased(int hit) { Run([&] { editor_->ReleaseSequence(hit); }); }

void SequenceEditorDialog::SequenceDoubleClicked() { Run([this] { editor_->OnProperties(); }); }

// There is no refresh at this point; it follows in SequenceDragFinished() once the drag is over.
bool SequenceEditorDialog::SequenceDragStarting() { return editor_->BeginSequenceDrag(); }

void SequenceEditorDialog::SequenceDragFinished() {
  // Released outside the sequence list: nothing moves.
  if (editor_->SequenceDragActive()) editor_->DropSequence(-1, false);
  Sync();
}

void SequenceEditorDialog::DroppedOnSequence(bool fromAvailable, int line) {
  Run([&] {
    if (fromAvailable) editor_->DropAvailable(line, true);
    else editor_->DropSequence(line >= editor_->Count() ? -1 : line, true);
  });
}

// The marker belongs to the list and not to the editor, so writing the layout is enough and no
// Sync() is needed.
void SequenceEditorDialog::DropMarkerMoved() {
  if (isVisible() && !closed_) WriteLayout("open");
}

void SequenceEditorDialog::KeyPressed(EditorKey key) { Run([&] { editor_->KeyDown(key); }); }

// ---- Host

QString SequenceEditorDialog::RunFileDialog(bool save, const QString& initialDir, const QString& proposedName) {
  // If this function is set, it replaces Qt's dialog and receives the arguments unchanged, the
  // pattern "*.SEQ" included.
  if (fileDialog) return fileDialog(save, initialDir, proposedName);
  QFileDialog dialog(this);
  ConfigureSequenceFileDialog(dialog, save, initialDir, proposedName);
  // An empty result stands for cancelled, and the two callers below hand it on as an empty string.
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}

// Paths cross between the editor's bytes and Qt's strings through decodeName() and encodeName(),
// so they keep the file system's encoding in both directions.
std::string SequenceEditorDialog::OpenSequenceFile(const std::string& initialDir) {
  const QString path = RunFileDialog(false, QFile::decodeName(initialDir.c_str()), QStringLiteral("*.SEQ"));
  return path.isEmpty() ? std::string() : QFile::encodeName(path).toStdString();
}

std::string SequenceEditorDialog::SaveSequenceFile(const std::string& initialDir, const std::string& proposedName) {
  const QString path =
      RunFileDialog(true, QFile::decodeName(initialDir.c_str()), QFile::decodeName(proposedName.c_str()));
  return path.isEmpty() ? std::string() : QFile::encodeName(path).toStdString();
}

// setText() reports no failure, so the text is read back and compared to find out whether the
// clipboard took it.
ClipboardResult SequenceEditorDialog::SetClipboardText(const std::string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return ClipboardResult::CannotOpen;
  const QString value = kav::ToQString(text);
  clipboard->setText(value);
  return clipboard->text() == value ? ClipboardResult::Ok : ClipboardResult::CannotSet;
}

void SequenceEditorDialog::accept() {
  if (closed_) return;
  // Set before OnOk() and the closing itself, so that a refresh, move or resize they set off
  // writes no "open" layout, and a second accept() or reject() returns at once. "accepted" is
  // written last and remains the file's final state.
  closed_ = true;
  editor_->OnOk();
  QDialog::accept();
  WriteLayout("accepted");
}

// Esc and the title bar's close alike (QDialog's close event comes here).
void SequenceEditorDialog::reject() {
  if (closed_) return;
  // The editor can refuse to be cancelled. closed_ is set after this check, so a refusal leaves
  // the dialog open and fully working.
  if (!editor_->OnCancel()) return;
  closed_ = true;
  QDialog::reject();
  WriteLayout("rejected");
}

// Blocks until the dialog is closed. Any result other than Accepted is reported as IDCANCEL.
int RunSequenceEditor(CKavroApp& app, QWidget* parent) {
  SequenceEditorDialog dialog(app, parent);
  return dialog.exec() == QDialog::Accepted ? kav::IDOK : kav::IDCANCEL;
}

}  // namespace kav::ui
