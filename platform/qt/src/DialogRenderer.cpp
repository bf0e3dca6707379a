// The Qt renderer of declarative dialogs: builds widgets from the model and mirrors the session in them.
#include "kav/qt/DialogRenderer.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "kav/Bitmap.h"
#include "kav/Dialogs.h"
#include "kav/Module.h"
#include "kav/Format.h"
#include "kav/ModuleBitmaps.h"
#include "kav/Trace.h"
#include "kav/qt/QtText.h"

namespace kav {

using dlg::Control;
using dlg::ControlList;
using dlg::ControlKind;

namespace {

// Controls a preceding label names: they are shown beside it on one row.
bool TakesLabel(ControlKind kind) {
  switch (kind) {
    case ControlKind::Text:
    case ControlKind::Int:
    case ControlKind::UInt:
    case ControlKind::Double:
    case ControlKind::Radio:
    case ControlKind::Combo:
    case ControlKind::List:
    case ControlKind::Derived:
    case ControlKind::HexBytes:
    case ControlKind::LevelBar:
    case ControlKind::Hex:
    case ControlKind::IpAddress:
      return true;
    default:
      return false;
  }
}

bool IsEdit(ControlKind kind) {
  switch (kind) {
    case ControlKind::Text:
    case ControlKind::Int:
    case ControlKind::UInt:
    case ControlKind::Double:
    case ControlKind::HexBytes:
    case ControlKind::Derived:
    case ControlKind::Hex:
      return true;
    default:
      return false;
  }
}

// A button that stands beside the field declared just before it, as a folder or file button
// beside its path: an ordinary button (no closing one, no wide one, in no row of its own).
bool IsBesideButton(const Control& field, const Control& button) {
  switch (field.kind) {
    case ControlKind::Text:
      if (field.multiline) return false;
      break;
    case ControlKind::Int:
    case ControlKind::UInt:
    case ControlKind::Double:
    case ControlKind::Hex:
    case ControlKind::Derived:
      break;
    default:
      return false;
  }
  return button.kind == ControlKind::Button && button.result == 0 && button.id != IDOK && button.id != IDCANCEL &&
         !button.wide && button.y == 0 && field.y == 0 && button.page == field.page;
}

// Characters an edit needs for the widest value it takes: a text its field's length, a number
// the wider of its bounds (or of its stored type's), in the form it is shown; 0 where there is
// no such limit (a text that takes any length).
int CharactersHeld(const Control& c) {
  const auto widest = [](const std::string& a, const std::string& b) {
    return static_cast<int>(std::max(a.size(), b.size()));
  };
  const auto whole = [](double v) { return std::to_string(std::llround(v)); };
  switch (c.kind) {
    case ControlKind::Text:
      return c.multiline || c.cut || c.size <= 1 ? 0 : c.size - 1;
    case ControlKind::Hex:
      return c.digits > 0 ? c.digits : 8;
    case ControlKind::Int:
    case ControlKind::UInt: {
      if (c.ranged) return widest(whole(c.min), whole(c.max));
      switch (c.type) {
        case FieldType::Char:
        case FieldType::Int8: return 4;     // -128
        case FieldType::Bool:
        case FieldType::UInt8: return 3;    // 255
        case FieldType::Int16: return 6;    // -32768
        case FieldType::UInt16: return 5;   // 65535
        case FieldType::UInt32:
        case FieldType::ULong: return 10;   // 4294967295
        default: return 11;                 // -2147483648
      }
    }
    case ControlKind::Double: {
      // A shown value may carry a fraction its bounds do not: room for three decimals.
      constexpr int kDefault = 10;
      if (!c.ranged) return kDefault;
      const bool general = c.format.find('g') != std::string::npos || c.format.find('G') != std::string::npos;
      const int bounds = widest(Format(c.format.c_str(), c.min), Format(c.format.c_str(), c.max));
      return general ? std::max(bounds + 4, 6) : bounds;
    }
    default:
      return 0;
  }
}

// Controls whose widget takes the focus for the control (frames and texts only hold or name others).
bool TakesFocus(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label:
    case ControlKind::Group:
    case ControlKind::GroupEnd:
    case ControlKind::Page:
    case ControlKind::Picture:
    case ControlKind::Derived:
    case ControlKind::LevelBar:
      return false;
    default:
      return true;
  }
}

// Buttons that end the dialog (OK, Cancel, any end code) sit in the row at the bottom;
// those that only act on the dialog stay where they were declared.
bool IsClosingButton(const Control& c) {
  return c.kind == ControlKind::Button && (c.result != 0 || c.id == IDOK || c.id == IDCANCEL);
}

// A closing button's role by the end code it gives, as the platform's button box orders them.
QDialogButtonBox::ButtonRole ButtonRole(const Control& c) {
  const int code = c.result != 0 ? c.result : c.id;
  switch (code) {
    case IDOK:
    case IDRETRY:
    case IDIGNORE:
      return QDialogButtonBox::AcceptRole;
    case IDCANCEL:
    case IDABORT:
      return QDialogButtonBox::RejectRole;
    case IDYES:
      return QDialogButtonBox::YesRole;
    case IDNO:
      return QDialogButtonBox::NoRole;
    default:
      return QDialogButtonBox::ActionRole;
  }
}

QColor FromColorRef(uint32_t c) {  // 0x00BBGGRR
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// A vertical level bar: the filled part from the bottom in the bar's colour, and a black
// line across the middle; the rest shows the background.
class LevelBarWidget : public QWidget {
public:
  LevelBarWidget() {
    setAutoFillBackground(true);
    setMinimumSize(12, 48);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  }
  void Show(const dlg::LevelBarState& bar) {
    const bool changed = bar.lower != bar_.lower || bar.upper != bar_.upper || bar.position != bar_.position ||
                         bar.color != bar_.color;
    bar_ = bar;
    if (changed) update();
  }
  const dlg::LevelBarState& State() const { return bar_; }
  QSize sizeHint() const override { return QSize(16, 64); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect area = rect();
    const int h = area.height();
    const int filled = dlg::LevelBarFill(bar_, h);
    if (filled > 0) painter.fillRect(QRect(area.left(), area.bottom() - filled + 1, area.width(), filled), FromColorRef(bar_.color));
    painter.setPen(QPen(Qt::black, 1));
    const int middle = area.top() + h / 2;
    painter.drawLine(area.left(), middle, area.right(), middle);
  }

private:
  dlg::LevelBarState bar_;
};

// Hex digits and columns of characters: Courier New, or the fixed-pitch font standing in for it.
QFont FixedPitchFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}

// A byte field of a hex editor: its digits and Backspace go to the session, which also says
// where the focus and the caret go next; every other key (arrows, Delete, Tab, Enter, the
// clipboard's) is the edit's own.
class ByteFieldEdit : public QLineEdit {
public:
  // `key`: the character typed, or '\b' for Backspace.
  explicit ByteFieldEdit(std::function<void(char key)> onKey) : onKey_(std::move(onKey)) {
    setMaxLength(2);
    setFont(FixedPitchFont());
    // Two digits and the frame: as narrow as the byte it holds.
    setFixedWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("WW")) + 14);
  }

  dlg::Caret Caret() const {
    if (!hasSelectedText()) return dlg::Caret{cursorPosition(), cursorPosition()};
    const int start = selectionStart();
    return dlg::Caret{start, start + static_cast<int>(selectedText().size())};
  }
  void ShowCaret(const dlg::Caret& caret) {
    if (caret.start == caret.end)
      setCursorPosition(caret.start);
    else
      setSelection(caret.start, caret.end - caret.start);
  }

protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool command = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    if (!command && event->key() == Qt::Key_Backspace) {
      onKey_('\b');
      event->accept();
      return;
    }
    const QString text = event->text();
    if (!command && text.size() == 1 && text.front().isPrint()) {
      // Only ASCII can be a digit; anything else reaches the session as a character it ignores.
      const char16_t c = text.front().unicode();
      onKey_(c < 0x80 ? static_cast<char>(c) : ' ');
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }

private:
  std::function<void(char)> onKey_;
};

// The dialog's body: as large as what it holds when there is room, scrolling when the dialog
// is cut to the screen. (A plain scroll area asks for a fraction of the screen at most, so a
// dialog that fits would scroll as well.)
class BodyScrollArea : public QScrollArea {
public:
  BodyScrollArea() {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The focus goes to the controls, the first of them when the dialog opens, not to the area.
    setFocusPolicy(Qt::NoFocus);
  }
  QSize sizeHint() const override {
    const QWidget* body = widget();
    if (body == nullptr) return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    return body->sizeHint().expandedTo(body->minimumSizeHint()) + QSize(frame, frame);
  }
};

QFormLayout* NewForm() {
  auto* form = new QFormLayout;
  form->setContentsMargins(0, 0, 0, 0);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  return form;
}

// Where the columns of a sheet begin: the blocks of heights `heights` (in order, `gap` between
// two in a column) cut into `count` runs, the tallest run as short as can be; of equal cuts the
// one whose earlier columns are the fuller.
std::vector<size_t> ColumnStarts(const std::vector<int>& heights, int gap, size_t count) {
  const size_t n = heights.size();
  count = std::max<size_t>(1, std::min(count, n));
  const auto span = [&](size_t from, size_t to) {  // the height of blocks [from, to) in one column
    int total = 0;
    for (size_t k = from; k < to; ++k) total += heights[k] + (k > from ? gap : 0);
    return total;
  };
  // tallest[c][k]: the least height of the tallest column when the first k blocks fill c + 1 columns.
  constexpr int kNone = std::numeric_limits<int>::max();
  std::vector<std::vector<int>> tallest(count, std::vector<int>(n + 1, kNone));
  std::vector<std::vector<size_t>> start(count, std::vector<size_t>(n + 1, 0));
  for (size_t k = 0; k <= n; ++k) tallest[0][k] = span(0, k);
  for (size_t c = 1; c < count; ++c) {
    for (size_t k = c + 1; k <= n; ++k) {
      // The last column takes blocks [j, k); the latest j of the best keeps the earlier columns full.
      for (size_t j = c; j < k; ++j) {
        if (tallest[c - 1][j] == kNone) continue;
        const int worst = std::max(tallest[c - 1][j], span(j, k));
        if (worst <= tallest[c][k]) {
          tallest[c][k] = worst;
          start[c][k] = j;
        }
      }
    }
  }
  std::vector<size_t> starts(count, 0);
  size_t end = n;
  for (size_t c = count - 1; c > 0; --c) {
    starts[c] = start[c][end];
    end = starts[c];
  }
  return starts;
}

}  // namespace

DialogRenderer::DialogRenderer(dlg::DialogSession& session, std::string resourceDir, QWidget* parent)
    : QDialog(parent), session_(session), resourceDir_(std::move(resourceDir)) {
  Build();
  RefreshAll();
  // The session hears where the focus goes, so that an edit left behind runs its onLeave.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (forwarding_ > 0 || now == nullptr || !isAncestorOf(now)) return;
    const ControlList& controls = session_.Model().Controls();
    for (size_t i = 0; i < controls.size(); ++i) {
      QWidget* widget = shown_[i].widget;
      if (widget == nullptr || !TakesFocus(controls[i].kind) || (widget != now && !widget->isAncestorOf(now))) continue;
      const int id = controls[i].id;
      if (id != session_.Focus()) Forward([this, id] { session_.SetFocus(id); });
      return;
    }
  });
}

DialogRenderer::~DialogRenderer() = default;

int DialogRenderer::Run() {
  if (session_.Ended()) return session_.Result();
  RefreshAll();
  const dlg::DialogModel& model = session_.Model();
  if (model.autoCloseMs > 0) {
    // The dialog's own timer: it clicks the control as the operator would.
    const int id = model.autoCloseId;
    QTimer::singleShot(static_cast<int>(std::min<uint32_t>(model.autoCloseMs, INT32_MAX)), this,
                       [this, id] { Forward([this, id] { session_.Click(id); }); });
  }
  exec();
  // Closed some other way (its parent went away): nothing was confirmed.
  if (!session_.Ended()) session_.Cancel();
  return session_.Result();
}

void DialogRenderer::accept() {
  Forward([this] { session_.Click(IDOK); }, true);
}

void DialogRenderer::reject() {
  // As Escape on the original: the Cancel control decides (a disabled one keeps the dialog open).
  Forward([this] { session_.Click(IDCANCEL); });
}

template <class F> void DialogRenderer::Forward(F&& change, bool okAttempt) {
  if (session_.Ended()) return;
  ++forwarding_;
  change();
  --forwarding_;
  AfterChange(okAttempt);
}

void DialogRenderer::AfterChange(bool okAttempt) {
  if (session_.Ended()) {
    QDialog::done(session_.Result());
    return;
  }
  if (session_.Revision() != shownRevision_) RefreshAll();
  // A refused OK has told the operator why; the field at fault takes the focus.
  if (okAttempt && !session_.LastError().empty()) FocusControl(session_.Focus());
}

void DialogRenderer::Build() {
  const dlg::DialogModel& model = session_.Model();
  const ControlList& controls = model.Controls();
  setWindowTitle(ToQString(model.Caption()));
  setObjectName(QString::number(model.DialogId()));
  shown_.assign(controls.size(), Shown{});

  // The controls sit in a body that scrolls when the dialog is taller or wider than the
  // screen; the row of closing buttons stays below it, always in view.
  auto* top = new QVBoxLayout(this);
  body_ = new BodyScrollArea;
  body_->setObjectName(QStringLiteral("body"));
  auto* content = new QWidget;
  auto* bodyColumn = new QVBoxLayout(content);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  // Everything a sheet shows is a child of the sheet itself, whichever column holds it: the
  // focus goes through the controls in the order they were declared. While the dialog is built
  // its frames and loose controls stand in one column, in order.
  std::vector<QVBoxLayout*> building;
  const auto newSheet = [this, &building](QWidget* holder) {
    auto* columns = new QHBoxLayout(holder);
    columns->setContentsMargins(0, 0, 0, 0);
    sheets_.push_back(Sheet{holder, columns, {}});
    building.push_back(new QVBoxLayout);
    columns->addLayout(building.back());
  };
  auto* first = new QWidget;
  newSheet(first);
  bodyColumn->addWidget(first);
  top->addWidget(body_, 1);
  // The form of the dialog (or page) itself, made when a control first needs it; after one of
  // its frames a new one begins below it, for controls that follow the end of that frame.
  QFormLayout* pageForm = nullptr;

  for (const Control& c : controls) {
    if (c.kind == ControlKind::Page) {
      tabs_ = new QTabWidget;
      bodyColumn->addWidget(tabs_);
      break;
    }
  }
  // The closing buttons stand in the order of their roles the platform's button boxes use,
  // whatever order the dialog declares them in.
  auto* buttonRow = new QDialogButtonBox;
  buttonRow->setObjectName(QStringLiteral("buttons"));
  QPushButton* defaultButton = nullptr;  // OK: what Enter presses
  // Wide buttons each fill a row of their own under the closing buttons, as wide as the dialog.
  std::vector<QPushButton*> wideButtons;
  // Controls that share a row hint: the row they fill, and a label waiting for its control.
  // Consecutive rows make a table whose columns line up across its rows.
  QGridLayout* row = nullptr;
  int rowY = 0;
  int rowIndex = 0;
  int cell = 0;
  QFormLayout* rowForm = nullptr;
  size_t rowLabel = controls.size();
  // The form of each frame, by the frame's position; the session says which frame holds a control.
  std::vector<QFormLayout*> frameForms(controls.size(), nullptr);
  const auto formOf = [&](size_t index) {
    const int frame = session_.FrameAt(index);
    if (frame >= 0 && static_cast<size_t>(frame) < frameForms.size() && frameForms[static_cast<size_t>(frame)] != nullptr)
      return frameForms[static_cast<size_t>(frame)];
    if (pageForm == nullptr) {
      pageForm = NewForm();
      building.back()->addLayout(pageForm);
    }
    return pageForm;
  };

  for (size_t i = 0; i < controls.size(); ++i) {
    const Control& c = controls[i];
    const QString name = QString::number(c.id);
    if (c.kind == ControlKind::Page) {
      row = nullptr;
      auto* page = new QWidget;
      page->setObjectName(name);
      shown_[i].widget = page;
      shown_[i].tab = tabs_->addTab(page, QString());
      newSheet(page);
      pageForm = nullptr;
      continue;
    }
    if (c.kind == ControlKind::Group) {
      // A group box holds the controls the model puts into it; a nested one stands in the frame
      // holding it, below what that frame holds so far.
      row = nullptr;
      auto* box = new QGroupBox;
      box->setObjectName(name);
      if (session_.FrameAt(i) >= 0) {
        formOf(i)->addRow(box);
      } else {
        building.back()->addWidget(box);
        pageForm = nullptr;
      }
      auto* form = new QFormLayout(box);
      form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
      if (session_.FrameAt(i) >= 0) {
        // A frame inside a frame is set off by its own border: half the margin above and below
        // keeps a deep nesting from making its column taller than the screen.
        const QMargins m = form->contentsMargins();
        form->setContentsMargins(m.left(), m.top() / 2, m.right(), m.bottom() / 2);
      }
      frameForms[i] = form;
      shown_[i].widget = box;
      continue;
    }
    if (c.kind == ControlKind::GroupEnd) {
      row = nullptr;  // an end draws nothing; what follows goes where the model placed it
      continue;
    }
    if (IsClosingButton(c) || (c.kind == ControlKind::Button && c.wide)) {
      row = nullptr;
      auto* button = static_cast<QPushButton*>(MakeButton(i));
      if (c.result == IDOK || (c.result == 0 && c.id == IDOK)) defaultButton = button;
      if (c.wide) wideButtons.push_back(button);
      else buttonRow->addButton(button, ButtonRole(c));
      continue;
    }
    QFormLayout* form = formOf(i);
    if (c.y != 0) {
      if (row == nullptr || rowForm != form) {
        auto* holder = new QWidget;
        row = new QGridLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        form->addRow(holder);
        rowY = c.y;
        rowIndex = 0;
        cell = 0;
        rowForm = form;
        rowLabel = controls.size();
      } else if (rowY != c.y) {
        rowY = c.y;
        ++rowIndex;
        cell = 0;
        rowLabel = controls.size();
      }
      QWidget* widget = c.kind == ControlKind::Label ? MakeLabel(i) : c.kind == ControlKind::Button ? MakeButton(i)
                                                                                                   : MakeWidget(i);
      if (rowLabel < controls.size() && TakesLabel(c.kind)) {
        static_cast<QLabel*>(shown_[rowLabel].widget)->setBuddy(widget);
        shown_[rowLabel].paired = true;
      }
      rowLabel = c.kind == ControlKind::Label ? i : controls.size();
      // Dialog units across are quarters of the dialog font's average character.
      if (c.w > 0) widget->setMinimumWidth(c.w * fontMetrics().averageCharWidth() / 4);
      // Equal cells where there is room; a bar, and a check box with no caption (the box of a row's switch), stay
      // narrow.
      const bool box = (c.kind == ControlKind::Check || c.kind == ControlKind::Bit) && model.CaptionOf(c).empty();
      if (!box) row->setColumnStretch(cell, 1);
      row->addWidget(widget, rowIndex, cell++, c.kind == ControlKind::LevelBar ? Qt::AlignHCenter : Qt::Alignment());
      continue;
    }
    row = nullptr;
    // A field and the button that acts on it ("...", "Browse...") share one row, the button at the
    // field's right; `field` is the position of the field, the widget the row takes in its place.
    const auto besideButton = [&](size_t field, QWidget* widget) -> QWidget* {
      const size_t next = field + 1;
      if (next >= controls.size() || !IsBesideButton(controls[field], controls[next]) ||
          session_.FrameAt(next) != session_.FrameAt(field))
        return widget;
      auto* holder = new QWidget;
      auto* pair = new QHBoxLayout(holder);
      pair->setContentsMargins(0, 0, 0, 0);
      pair->addWidget(widget, 1);
      QWidget* button = MakeButton(next);
      button->setSizePolicy(QSizePolicy::Fixed, button->sizePolicy().verticalPolicy());
      pair->addWidget(button);
      // A field narrower than the row leaves the rest empty, the button at the field's right.
      pair->addStretch(0);
      i = next;
      return holder;
    };
    switch (c.kind) {
      case ControlKind::Button:
        // As wide as its caption, as a button of a dialog is, not a bar across the column.
        form->addRow(MakeButton(i));
        shown_[i].widget->setSizePolicy(QSizePolicy::Fixed, shown_[i].widget->sizePolicy().verticalPolicy());
        break;
      case ControlKind::Label: {
        auto* label = static_cast<QLabel*>(MakeLabel(i));
        if (i + 1 < controls.size() && TakesLabel(controls[i + 1].kind) && controls[i + 1].page == c.page &&
            session_.FrameAt(i + 1) == session_.FrameAt(i)) {
          QWidget* field = MakeWidget(i + 1);
          label->setBuddy(field);
          shown_[i].paired = true;
          ++i;
          form->addRow(label, besideButton(i, field));
        } else {
          label->setWordWrap(true);
          form->addRow(label);
        }
        break;
      }
      default:
        form->addRow(besideButton(i, MakeWidget(i)));
        break;
    }
  }
  for (size_t s = 0; s < sheets_.size(); ++s) {
    TakePieces(sheets_[s], building[s]);
    Arrange(sheets_[s], 1);
  }
  body_->setWidget(content);
  // The dialog's own background (a result colour, say) shows through the body.
  content->setAutoFillBackground(false);
  body_->viewport()->setAutoFillBackground(false);
  top->addWidget(buttonRow);
  buttonRow->setHidden(buttonRow->buttons().isEmpty());
  // Made the default once it stands in the dialog, so that the dialog keeps it as its own (and
  // gives it back when a button that took the focus lets it go).
  if (defaultButton != nullptr) defaultButton->setDefault(true);
  for (QPushButton* button : wideButtons) {
    button->setSizePolicy(QSizePolicy::Expanding, button->sizePolicy().verticalPolicy());
    top->addWidget(button);
  }
}

void DialogRenderer::showEvent(QShowEvent* event) {
  // Before the dialog centres itself on its parent, which takes the size it has then.
  if (!event->spontaneous()) FitToScreen();
  QDialog::showEvent(event);
}

void DialogRenderer::FitToScreen() {
  const QScreen* display = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  if (display == nullptr) return;
  const QRect available = display->availableGeometry();
  // The window's frame is not known before it is shown: the parent window's frame is the best
  // guess, else a title bar and thin borders.
  const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  QMargins frame(border, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + border, border, border);
  if (parentWidget() != nullptr && parentWidget()->window()->isVisible()) {
    const QWidget* window = parentWidget()->window();
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                     outer.bottom() - inner.bottom());
  }
  const QSize room(available.width() - frame.left() - frame.right(), available.height() - frame.top() - frame.bottom());

  // A list is as wide as its widest line, so that no name is cut, within the screen.
  for (size_t i = 0; i < shown_.size(); ++i) {
    auto* list = qobject_cast<QListWidget*>(shown_[i].widget);
    if (list == nullptr) continue;
    const int lines = list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                      list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    list->setMinimumWidth(std::min(std::max(list->minimumWidth(), lines), room.width() * 3 / 4));
  }
  // An edit is as wide as the widest value it takes, and the value it holds, not as wide as the
  // column it stands in: a slot number does not stretch across a table beside it.
  const ControlList& controls = session_.Model().Controls();
  for (size_t i = 0; i < shown_.size(); ++i) {
    auto* edit = qobject_cast<QLineEdit*>(shown_[i].widget);
    const int held = CharactersHeld(controls[i]);
    if (edit == nullptr || held <= 0 || controls[i].kind == ControlKind::HexBytes) continue;
    const QFontMetrics metrics(edit->font());
    const bool number = controls[i].kind != ControlKind::Text;
    const int character = number ? metrics.horizontalAdvance(QLatin1Char('0')) : metrics.averageCharWidth();
    // The edit's own wish is room for 17 characters; the same frame and margins hold these.
    const int margins = edit->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    const int text = metrics.horizontalAdvance(edit->text());
    const int width = margins + std::max({held * character, text, 4 * character}) + 2;  // and the cursor
    edit->setMaximumWidth(std::max(std::min(width, room.width() * 3 / 4), edit->minimumWidth()));
  }
  // Each sheet takes the fewest columns whose tallest fits the screen's height. The sheets
  // are as tall as their dialog allows: the dialog less what its body does not hold (and, for
  // pages, less their tabs), as measured with each sheet in one column.
  const bool paged = sheets_.size() > 1;
  for (Sheet& sheet : sheets_) Arrange(sheet, 1);  // shown again: measured anew
  const int dialogHeight = Wanted().height();
  int tallestSheet = 0;
  for (size_t s = paged ? 1 : 0; s < sheets_.size(); ++s)
    tallestSheet = std::max(tallestSheet, sheets_[s].holder->sizeHint().height());
  const int sheetRoom = room.height() - (dialogHeight - tallestSheet);
  for (size_t s = paged ? 1 : 0; s < sheets_.size(); ++s) {
    Sheet& sheet = sheets_[s];
    if (sheet.holder->sizeHint().height() <= sheetRoom) continue;
    // Too tall: more columns while the dialog stays within the screen's width; where none lets
    // it fit, the count that leaves the least to scroll.
    int best = 1;
    int bestHeight = sheet.holder->sizeHint().height();
    for (int count = 2; count <= static_cast<int>(sheet.pieces.size()); ++count) {
      Arrange(sheet, count);
      if (Wanted().width() > room.width()) break;
      const int height = sheet.holder->sizeHint().height();
      if (height < bestHeight) {
        best = count;
        bestHeight = height;
      }
      if (height <= sheetRoom) break;
    }
    Arrange(sheet, best);
  }

  // Controls keep their sizes; what does not fit on the screen scrolls.
  QSize wanted = Wanted();
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const bool tall = wanted.height() > room.height();
  const bool wide = wanted.width() > room.width();
  if (tall) wanted.rwidth() += bar;
  if (wide) wanted.rheight() += bar;
  // As wide as the title needs: "Auxiliary GPIB Port 10" differs from port 1 only at its end.
  wanted.setWidth(std::max(wanted.width(), TitleBarWidth(*this)));
  // A bar the body showed while its columns were being chosen would stay, over the controls,
  // with nothing to scroll: the bars are weighed anew once the body has its final size.
  body_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  resize(wanted.boundedTo(room));
  if (QLayout* top = layout()) top->activate();
  body_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void DialogRenderer::TakePieces(Sheet& sheet, QVBoxLayout* built) {
  int run = 0;
  for (int k = 0; k < built->count(); ++k) {
    QLayoutItem* item = built->itemAt(k);
    if (QWidget* frame = item->widget()) {
      sheet.pieces.push_back(Piece{frame, -1, {}});
      continue;
    }
    auto* form = qobject_cast<QFormLayout*>(item->layout());
    if (form == nullptr) continue;
    ++run;
    bool heading = false;  // the last piece ends in a label alone, which heads the row after it
    for (int r = 0; r < form->rowCount(); ++r) {
      QWidget* label = nullptr;
      QWidget* field = nullptr;
      if (QLayoutItem* spanning = form->itemAt(r, QFormLayout::SpanningRole)) {
        field = spanning->widget();
      } else {
        if (QLayoutItem* l = form->itemAt(r, QFormLayout::LabelRole)) label = l->widget();
        if (QLayoutItem* f = form->itemAt(r, QFormLayout::FieldRole)) field = f->widget();
      }
      if (field == nullptr) continue;
      if (heading) sheet.pieces.back().rows.emplace_back(label, field);
      else sheet.pieces.push_back(Piece{nullptr, run, {{label, field}}});
      heading = label == nullptr && qobject_cast<QLabel*>(field) != nullptr;
    }
  }
}

void DialogRenderer::Arrange(Sheet& sheet, int count) {
  // The columns go with the forms of loose controls in them; frames and controls stay the sheet's.
  while (QLayoutItem* column = sheet.columns->takeAt(0)) delete column;
  const int gap = std::max(0, style()->layoutSpacing(QSizePolicy::DefaultType, QSizePolicy::DefaultType,
                                                     Qt::Vertical, nullptr, this));
  // What is hidden takes no room.
  const auto height = [](QWidget* w) { return w == nullptr || w->isHidden() ? 0 : w->sizeHint().height(); };
  std::vector<int> heights;
  for (const Piece& piece : sheet.pieces) {
    if (piece.frame != nullptr) {
      heights.push_back(height(piece.frame));
      continue;
    }
    int total = 0;
    for (const auto& [label, field] : piece.rows) {
      const int row = std::max(height(label), height(field));
      if (row > 0) total += row + (total > 0 ? gap : 0);
    }
    heights.push_back(total);
  }
  const std::vector<size_t> starts = ColumnStarts(heights, gap, static_cast<size_t>(std::max(count, 1)));
  QVBoxLayout* column = nullptr;
  QFormLayout* form = nullptr;
  int formRun = -1;
  size_t next = 0;  // the column to begin next
  for (size_t k = 0; k < sheet.pieces.size(); ++k) {
    if (column == nullptr || (next < starts.size() && k == starts[next])) {
      if (column != nullptr) column->addStretch(1);
      column = new QVBoxLayout;
      sheet.columns->addLayout(column, 1);
      form = nullptr;
      ++next;
    }
    const Piece& piece = sheet.pieces[k];
    if (piece.frame != nullptr) {
      column->addWidget(piece.frame);
      form = nullptr;
      continue;
    }
    // Loose controls of one run in one column share a form, their labels aligned.
    if (form == nullptr || formRun != piece.run) {
      form = NewForm();
      column->addLayout(form);
      formRun = piece.run;
    }
    for (const auto& [label, field] : piece.rows) {
      if (label != nullptr) form->addRow(label, field);
      else form->addRow(field);
    }
  }
  if (column == nullptr) {
    column = new QVBoxLayout;
    sheet.columns->addLayout(column, 1);
  }
  column->addStretch(1);
}

QSize DialogRenderer::Wanted() {
  // Layouts keep what they measured: all of them measure again. (The body's wish follows its
  // content, which the scroll area does not pass on by itself.)
  for (QLayout* each : findChildren<QLayout*>()) each->invalidate();
  for (QWidget* each : findChildren<QWidget*>()) each->updateGeometry();
  if (QLayout* top = layout()) top->activate();
  return sizeHint().expandedTo(minimumSizeHint());
}

QWidget* DialogRenderer::MakeLabel(size_t index) {
  auto* label = new QLabel;
  label->setObjectName(QString::number(session_.Model().Controls()[index].id));
  label->setTextFormat(Qt::PlainText);
  shown_[index].widget = label;
  return label;
}

QWidget* DialogRenderer::MakeButton(size_t index) {
  const Control& c = session_.Model().Controls()[index];
  auto* button = new QPushButton;
  button->setObjectName(QString::number(c.id));
  shown_[index].widget = button;
  ShowButtonImage(index);
  const int id = c.id;
  const bool ok = c.result == IDOK;
  connect(button, &QPushButton::clicked, this, [this, id, ok] { Forward([this, id] { session_.Click(id); }, ok); });
  return button;
}

QWidget* DialogRenderer::MakeWidget(size_t index) {
  const dlg::DialogModel& model = session_.Model();
  const Control& c = model.Controls()[index];
  const int id = c.id;
  Shown& shown = shown_[index];
  QWidget* widget = nullptr;
  switch (c.kind) {
    case ControlKind::Picture: {
      auto* picture = new QLabel;
      const QPixmap pixmap = c.image ? ToPixmap(c.image(session_)) : LoadPicture(c.bitmapId);
      if (!pixmap.isNull()) picture->setPixmap(pixmap);
      widget = picture;
      break;
    }
    case ControlKind::Text:
      if (c.multiline) {
        // Return inserts a line break here; lines scroll sideways rather than wrap.
        auto* edit = new QPlainTextEdit;
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit->setTabChangesFocus(true);
        if (c.monospace) edit->setFont(FixedPitchFont());
        connect(edit, &QPlainTextEdit::textChanged, this, [this, id, edit] {
          const QString text = edit->toPlainText();
          Forward([this, id, &text] { session_.SetText(id, FromQString(text)); });
        });
        widget = edit;
        break;
      }
      [[fallthrough]];
    case ControlKind::Int:
    case ControlKind::UInt:
    case ControlKind::Double: {
      // No validators: the session checks on OK and says what is wrong, as the original did.
      auto* edit = new QLineEdit;
      if (c.kind == ControlKind::Text) {
        // A text cut to its field on OK may be typed longer.
        if (c.size > 0 && !c.cut) edit->setMaxLength(c.size - 1);
        if (c.password) edit->setEchoMode(QLineEdit::Password);
        if (c.monospace) edit->setFont(FixedPitchFont());
      }
      connect(edit, &QLineEdit::textEdited, this,
              [this, id](const QString& text) { Forward([this, id, &text] { session_.SetText(id, FromQString(text)); }); });
      widget = edit;
      break;
    }
    case ControlKind::Hex: {
      // The session puts back what is no number within the limits; the edit shows its text again.
      auto* edit = new QLineEdit;
      if (c.digits > 0) edit->setMaxLength(c.digits);
      edit->setFont(FixedPitchFont());
      connect(edit, &QLineEdit::textEdited, this,
              [this, id](const QString& text) { Forward([this, id, &text] { session_.SetText(id, FromQString(text)); }); });
      widget = edit;
      break;
    }
    case ControlKind::IpAddress: {
      // Four short edits with dots between them, as one control.
      auto* box = new QWidget;
      auto* layout = new QHBoxLayout(box);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(2);
      for (int k = 0; k < 4; ++k) {
        if (k > 0) layout->addWidget(new QLabel(QStringLiteral(".")));
        auto* part = new QLineEdit;
        part->setObjectName(QString::number(id) + QLatin1Char('.') + QString::number(k));
        part->setMaxLength(3);
        part->setAlignment(Qt::AlignRight);
        part->setMaximumWidth(QFontMetrics(part->font()).horizontalAdvance(QStringLiteral("0000")) + 12);
        layout->addWidget(part);
        shown.parts.push_back(part);
        connect(part, &QLineEdit::textEdited, this, [this, id, index] {
          QStringList texts;
          for (QWidget* each : shown_[index].parts) texts << static_cast<QLineEdit*>(each)->text();
          const QString text = texts.join(QLatin1Char('.'));
          Forward([this, id, &text] { session_.SetText(id, FromQString(text)); });
        });
      }
      layout->addStretch(1);
      widget = box;
      break;
    }
    case ControlKind::HexBytes: {
      auto* edit = new ByteFieldEdit([this, index](char key) { ByteFieldKey(index, key); });
      // A paste, Delete, a cut: the session keeps the digits of what the field then holds.
      connect(edit, &QLineEdit::textEdited, this,
              [this, id](const QString& text) { Forward([this, id, &text] { session_.SetText(id, FromQString(text)); }); });
      widget = edit;
      break;
    }
    case ControlKind::Derived: {
      auto* edit = new QLineEdit;
      edit->setReadOnly(true);
      // It looks read-only, as a read-only edit of a dialog does: the face of the dialogs behind
      // its text (not the white of a field to type in, nor a result colour of the dialog), and
      // no place in the tab order, so that a dialog does not open with its focus frame on it.
      // A click still selects its text, for copying.
      QPalette palette;
      palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Window));
      edit->setPalette(palette);
      edit->setFocusPolicy(Qt::ClickFocus);
      if (c.monospace) edit->setFont(FixedPitchFont());
      widget = edit;
      break;
    }
    case ControlKind::LevelBar:
      widget = new LevelBarWidget;
      break;
    case ControlKind::Check:
    case ControlKind::Bit: {
      auto* check = new QCheckBox;
      connect(check, &QCheckBox::clicked, this,
              [this, id](bool checked) { Forward([this, id, checked] { session_.SetCheck(id, checked); }); });
      widget = check;
      break;
    }
    case ControlKind::Radio: {
      auto* box = new QWidget;
      auto* layout = new QVBoxLayout(box);
      layout->setContentsMargins(0, 0, 0, 0);
      shown.group = new QButtonGroup(box);
      for (size_t k = 0; k < c.choices.size(); ++k) {
        auto* radio = new QRadioButton(ToQString(model.ChoiceText(c.choices[k])));
        radio->setObjectName(QString::number(id) + QLatin1Char('.') + QString::number(k));
        shown.group->addButton(radio, static_cast<int>(k));
        layout->addWidget(radio);
        shown.parts.push_back(radio);
        const int choice = static_cast<int>(k);
        connect(radio, &QRadioButton::clicked, this,
                [this, id, choice] { Forward([this, id, choice] { session_.Select(id, choice); }); });
      }
      widget = box;
      break;
    }
    case ControlKind::Combo: {
      auto* combo = new QComboBox;
      for (const dlg::Choice& choice : c.choices) combo->addItem(ToQString(model.ChoiceText(choice)));
      connect(combo, &QComboBox::activated, this,
              [this, id](int choice) { Forward([this, id, choice] { session_.Select(id, choice); }); });
      widget = combo;
      break;
    }
    case ControlKind::List: {
      auto* list = new QListWidget;
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      for (const dlg::Choice& choice : c.choices) list->addItem(ToQString(model.ChoiceText(choice)));
      connect(list, &QListWidget::currentRowChanged, this,
              [this, id](int row) { Forward([this, id, row] { session_.Select(id, row); }); });
      widget = list;
      break;
    }
    case ControlKind::Spin: {
      // The up-down arrows beside a number edit: each click steps the edit's value by one.
      auto* box = new QWidget;
      auto* layout = new QVBoxLayout(box);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(0);
      for (int delta : {+1, -1}) {
        auto* arrow = new QToolButton;
        arrow->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setObjectName(QString::number(id) + (delta > 0 ? QStringLiteral(".up") : QStringLiteral(".down")));
        arrow->setAutoRepeat(true);
        layout->addWidget(arrow);
        shown.parts.push_back(arrow);
        connect(arrow, &QToolButton::clicked, this, [this, id, delta] { Forward([this, id, delta] { session_.Spin(id, delta); }); });
      }
      widget = box;
      break;
    }
    default:
      widget = new QWidget;
      break;
  }
  widget->setObjectName(QString::number(id));
  shown.widget = widget;
  return widget;
}

QPixmap DialogRenderer::ToPixmap(const Bitmap& bitmap) {
  if (!bitmap.Valid() || bitmap.pixels.size() != static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height))
    return QPixmap();
  // The alpha byte counts: a drawn icon leaves its corners transparent (a file's pixels are opaque).
  const QImage image(reinterpret_cast<const uchar*>(bitmap.pixels.data()), bitmap.width, bitmap.height,
                     static_cast<qsizetype>(bitmap.width) * 4, QImage::Format_ARGB32);
  return QPixmap::fromImage(image.copy());
}

void DialogRenderer::ShowButtonImage(size_t index) {
  const Control& c = session_.Model().Controls()[index];
  if (!c.image && c.bitmapId == 0) return;
  auto* button = static_cast<QPushButton*>(shown_[index].widget);
  const QPixmap pixmap = c.image ? ToPixmap(c.image(session_)) : LoadPicture(c.bitmapId);
  // Without a picture to show, the button keeps its caption rather than stand empty.
  if (pixmap.isNull()) {
    if (!shown_[index].iconic) return;
    button->setIcon(QIcon());
    shown_[index].iconic = false;
    button->setText(ToQString(session_.GetTextAt(index)));
    return;
  }
  button->setText(QString());
  button->setIcon(QIcon(pixmap));
  button->setIconSize(pixmap.size());
  shown_[index].iconic = true;
}

QPixmap DialogRenderer::LoadPicture(int bitmapId) const {
  if (IsStandardIcon(bitmapId)) {
    // The system's icons are the style's, at the size of a message box's.
    const QStyle::StandardPixmap icon = bitmapId == IDI_HAND          ? QStyle::SP_MessageBoxCritical
                                        : bitmapId == IDI_QUESTION    ? QStyle::SP_MessageBoxQuestion
                                        : bitmapId == IDI_EXCLAMATION ? QStyle::SP_MessageBoxWarning
                                        : bitmapId == IDI_ASTERISK    ? QStyle::SP_MessageBoxInformation
                                                                      : QStyle::SP_ComputerIcon;
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    return style()->standardIcon(icon, nullptr, this).pixmap(size, size);
  }
  const ModuleHandle module = session_.Model().Module();
  if (module == nullptr || module->bitmaps == nullptr) return QPixmap();
  const std::string path = ModuleBitmapPath(module, bitmapId, resourceDir_);
  if (path.empty()) {
    Trace("dialog %d: module %s has no bitmap %d\n", session_.Model().DialogId(),
          module->name != nullptr ? module->name : "?", bitmapId);
    return QPixmap();
  }
  Bitmap bitmap;
  if (!LoadBmpFile(path, bitmap)) {
    Trace("dialog %d: bitmap %d: cannot read %s\n", session_.Model().DialogId(), bitmapId, path.c_str());
    return QPixmap();
  }
  return ToPixmap(bitmap);
}

void DialogRenderer::ByteFieldKey(size_t index, char key) {
  const int id = session_.Model().Controls()[index].id;
  auto* edit = static_cast<ByteFieldEdit*>(shown_[index].widget);
  Forward([&] {
    session_.SetCaret(id, edit->Caret());
    if (key == '\b')
      session_.Backspace(id);
    else
      session_.TypeChar(id, key);
  });
  if (session_.Ended()) return;
  // The focus and the caret stand where the session put them: this field or a neighbour.
  const ControlList& controls = session_.Model().Controls();
  for (size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].id != session_.Focus() || controls[i].kind != ControlKind::HexBytes) continue;
    auto* target = static_cast<ByteFieldEdit*>(shown_[i].widget);
    if (target == nullptr) break;
    if (target != edit) target->setFocus(Qt::OtherFocusReason);
    target->ShowCaret(session_.GetCaret(controls[i].id));
    break;
  }
}

void DialogRenderer::RefreshAll() {
  for (size_t i = 0; i < shown_.size(); ++i) RefreshControl(i);
  const dlg::DialogModel& model = session_.Model();
  if (model.background) {
    // The fill colour follows the working copy (e.g. passed green, failed red); none: the usual one.
    const std::optional<uint32_t> colour = model.background(session_);
    QPalette palette = QApplication::palette(this);
    if (colour) {
      const uint32_t c = *colour;  // 0x00BBGGRR
      palette.setColor(QPalette::Window, QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                                                static_cast<int>((c >> 16) & 0xFF)));
    }
    setAutoFillBackground(true);
    setPalette(palette);
  }
  shownRevision_ = session_.Revision();
}

void DialogRenderer::RefreshControl(size_t index) {
  const Control& c = session_.Model().Controls()[index];
  Shown& shown = shown_[index];
  if (shown.widget == nullptr) return;
  // Setting a widget from the session is no input of the operator's: no signal goes back.
  const QSignalBlocker blockWidget(shown.widget);
  // Only controls with a visibility rule are shown and hidden; a label shown beside its
  // control is hidden with it.
  const ControlList& controls = session_.Model().Controls();
  const bool pairedRule = shown.paired && index + 1 < controls.size() && controls[index + 1].visible;
  if (c.kind != ControlKind::Page && (c.visible || pairedRule)) {
    bool visible = session_.IsVisibleAt(index);
    if (shown.paired) visible = visible && session_.IsVisibleAt(index + 1);
    shown.widget->setHidden(!visible);
  }
  const bool enabled = session_.IsEnabledAt(index);
  const QString text = ToQString(session_.GetTextAt(index));
  switch (c.kind) {
    case ControlKind::Label: {
      auto* label = static_cast<QLabel*>(shown.widget);
      // Beside its control the label's '&' marks the shortcut to it; alone Qt would show it.
      label->setText(shown.paired ? text : WithoutMnemonic(text));
      label->setEnabled(enabled);
      return;
    }
    case ControlKind::Group:
      // Not disabled as a whole: that would disable the controls inside, which have their own rules.
      static_cast<QGroupBox*>(shown.widget)->setTitle(text);
      return;
    case ControlKind::Page:
      tabs_->setTabText(shown.tab, text);
      return;
    case ControlKind::Button:
      if (c.image) ShowButtonImage(index);
      if (shown.iconic) {
        // A picture button shows its picture alone; its tip (else its caption) says what it does, for the
        // tooltip and screen readers.
        const QString tip = WithoutMnemonic(ToQString(session_.Model().TipOf(c)));
        shown.widget->setToolTip(tip);
        shown.widget->setAccessibleName(tip);
      } else {
        static_cast<QPushButton*>(shown.widget)->setText(text);
      }
      break;
    case ControlKind::Check:
    case ControlKind::Bit: {
      auto* check = static_cast<QCheckBox*>(shown.widget);
      check->setText(text);
      check->setChecked(session_.GetCheck(c.id));
      break;
    }
    case ControlKind::Radio: {
      const int selection = session_.GetSelection(c.id);
      // Exclusive buttons cannot all be cleared, and a field may match no choice.
      shown.group->setExclusive(false);
      for (size_t k = 0; k < shown.parts.size(); ++k) {
        const QSignalBlocker blockRadio(shown.parts[k]);
        static_cast<QRadioButton*>(shown.parts[k])->setChecked(static_cast<int>(k) == selection);
      }
      shown.group->setExclusive(true);
      break;
    }
    case ControlKind::Combo:
      static_cast<QComboBox*>(shown.widget)->setCurrentIndex(session_.GetSelection(c.id));
      break;
    case ControlKind::List:
      static_cast<QListWidget*>(shown.widget)->setCurrentRow(session_.GetSelection(c.id));
      break;
    case ControlKind::Spin:
      break;
    case ControlKind::IpAddress: {
      const QStringList texts = text.split(QLatin1Char('.'));
      for (size_t k = 0; k < shown.parts.size(); ++k) {
        auto* part = static_cast<QLineEdit*>(shown.parts[k]);
        const QString want = static_cast<qsizetype>(k) < texts.size() ? texts[static_cast<qsizetype>(k)] : QString();
        const QSignalBlocker blockPart(part);
        if (part->text() != want) part->setText(want);
      }
      break;
    }
    case ControlKind::LevelBar:
      static_cast<LevelBarWidget*>(shown.widget)->Show(session_.GetLevelBarAt(index));
      break;
    case ControlKind::Picture:
      // A computed picture follows the working copy (the preview of a chosen file, a drawn icon).
      if (const auto drawer = pictureDrawers_.find(c.id); drawer != pictureDrawers_.end()) {
        drawer->second();
      } else if (c.image) {
        static_cast<QLabel*>(shown.widget)->setPixmap(ToPixmap(c.image(session_)));
      }
      break;
    default:
      if (auto* lines = qobject_cast<QPlainTextEdit*>(shown.widget)) {
        if (lines->toPlainText() != text) lines->setPlainText(text);
      } else if (IsEdit(c.kind)) {
        auto* edit = static_cast<QLineEdit*>(shown.widget);
        // Unchanged text is left alone, so the cursor stays where the operator types.
        if (edit->text() != text) {
          edit->setText(text);
          if (c.kind == ControlKind::HexBytes)
            static_cast<ByteFieldEdit*>(edit)->ShowCaret(session_.GetCaret(c.id));
          else if (!edit->hasFocus())
            edit->setCursorPosition(0);  // a text longer than its field shows its beginning, not its end
        }
      }
      if (c.struckOut) {
        QFont font = shown.widget->font();
        font.setStrikeOut(session_.IsStruckOut(c.id));
        shown.widget->setFont(font);
      }
      break;
  }
  shown.widget->setEnabled(enabled);
}

void DialogRenderer::FocusControl(int id) {
  const ControlList& controls = session_.Model().Controls();
  for (size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].id != id || shown_[i].widget == nullptr) continue;
    QWidget* target = shown_[i].widget;
    if (!shown_[i].parts.empty()) {
      target = shown_[i].parts.front();
      for (QWidget* part : shown_[i].parts) {
        auto* radio = qobject_cast<QRadioButton*>(part);
        if (radio != nullptr && radio->isChecked()) target = part;
      }
    }
    if (tabs_ != nullptr) {
      for (int tab = 0; tab < tabs_->count(); ++tab) {
        if (tabs_->widget(tab)->isAncestorOf(target)) tabs_->setCurrentIndex(tab);
      }
    }
    target->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(target)) edit->selectAll();
    return;
  }
}

}  // namespace kav
