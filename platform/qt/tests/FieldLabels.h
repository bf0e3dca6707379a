// Whether every field of a drawn dialog stands where its label names it, as the operator reads the dialog: for the
// dialog walks of the items' dialogs and of the program's own.
#pragma once
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QListView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kavtest {

// One field of a dialog that stands without its label, or one heading over no field: what it is and why it fails.
struct LabelFault {
  std::string name;  // "7006" (the widget's name), or the heading's text
  std::string what;  // the fault, for the operator reading the test's output
  bool inRow = false;  // a cell on its label's row after another, under no column head of its own
};

namespace labels {

// A label without a text is no label: where one stands beside or over a field, the field has none.
enum class Kind { Label, Field, Other, Empty };

struct Piece {
  QWidget* widget = nullptr;
  Kind kind = Kind::Other;
  QRect at;                  // in the dialog's coordinates
  const QWidget* frame = nullptr;  // the group box (or tab page, or the dialog) it stands in
  std::string text;          // a label's text
  bool captioned = false;    // a check box or radio button with its own caption, which can name a row or a column
  int column = -1;           // the column of its frame it stands in, where the frame's controls stand in columns
};

inline bool Holds(QLayout* layout, const QWidget* w) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item->widget() == w) return true;
    if (item->layout() != nullptr && Holds(item->layout(), w)) return true;
  }
  return false;
}

// Whether an item of a row stands as a column of its own: a layout of lines (vertical, or a grid), or a widget laid
// out so.
inline bool ColumnLike(QLayoutItem* item) {
  const QLayout* inner = item->layout() != nullptr   ? item->layout()
                         : item->widget() != nullptr ? item->widget()->layout()
                                                     : nullptr;
  return qobject_cast<const QVBoxLayout*>(inner) != nullptr || qobject_cast<const QGridLayout*>(inner) != nullptr;
}

// Whether an item stands beside the columns of a row without being one: room, a picture, a widget not shown.
inline bool Aside(QLayoutItem* item) {
  if (item->spacerItem() != nullptr) return true;
  const QWidget* w = item->widget();
  if (w == nullptr) return false;
  if (w->isHidden()) return true;
  const auto* label = qobject_cast<const QLabel*>(w);
  return label != nullptr && !label->pixmap().isNull();
}

// The rows of columns in `layout` that hold `w`, innermost first: the index of the column holding it in each.
inline void ColumnsHolding(QLayout* layout, const QWidget* w, std::vector<int>& out) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    const bool holds = item->widget() == w || (item->layout() != nullptr && Holds(item->layout(), w));
    if (!holds) continue;
    if (item->layout() != nullptr) ColumnsHolding(item->layout(), w, out);
    if (qobject_cast<QHBoxLayout*>(layout) == nullptr) return;
    bool columns = false;
    for (int k = 0; k < layout->count(); ++k) {
      QLayoutItem* each = layout->itemAt(k);
      if (ColumnLike(each)) {
        columns = true;
      } else if (!Aside(each)) {
        return;
      }
    }
    if (columns) out.push_back(i);
    return;
  }
}

// A dialog stands its frames and loose rows in columns side by side (a row of column layouts, or of widgets laid out
// in lines, pictures beside them): the columns that hold `w` within its frame, as one number, -1 where its frame is
// laid out otherwise. Pieces of two columns never share a row.
inline int ColumnOf(const QWidget* w, const QWidget* frame) {
  std::vector<int> indices;  // innermost first
  for (const QWidget* level = w; level != nullptr && level != frame; level = level->parentWidget()) {
    const QWidget* parent = level->parentWidget();
    if (parent != nullptr && parent->layout() != nullptr) ColumnsHolding(parent->layout(), level, indices);
  }
  if (indices.empty()) return -1;
  int column = 0;
  for (auto it = indices.rbegin(); it != indices.rend(); ++it) column = column * 32 + *it + 1;
  return column;
}

// A field the operator types into or chooses in, or a check box whose meaning only a label can give.
// (A table or tree has its own column heads.)
inline bool IsField(const QWidget* w) {
  if (qobject_cast<const QComboBox*>(w) != nullptr || qobject_cast<const QAbstractSpinBox*>(w) != nullptr) return true;
  if (const auto* check = qobject_cast<const QCheckBox*>(w)) return check->text().trimmed().isEmpty();
  if (qobject_cast<const QPlainTextEdit*>(w) != nullptr || qobject_cast<const QTextEdit*>(w) != nullptr) return true;
  if (qobject_cast<const QListView*>(w) != nullptr) return true;
  return qobject_cast<const QLineEdit*>(w) != nullptr;
}

// The widget a compound field is drawn as: the parts of an address (named "<id>.<k>") make one field, an editable
// choice's edit is the choice's.
inline QWidget* FieldOf(QWidget* w) {
  QWidget* parent = w->parentWidget();
  if (parent == nullptr) return w;
  if (qobject_cast<QComboBox*>(parent) != nullptr || qobject_cast<QAbstractSpinBox*>(parent) != nullptr) return nullptr;
  if (w->objectName().contains(QLatin1Char('.')) && qobject_cast<QLineEdit*>(w) != nullptr) return parent;
  return w;
}

inline const QWidget* FrameOf(const QWidget* w, const QWidget* dialog) {
  for (const QWidget* p = w->parentWidget(); p != nullptr && p != dialog; p = p->parentWidget()) {
    if (qobject_cast<const QGroupBox*>(p) != nullptr) return p;
    if (p->parentWidget() != nullptr && qobject_cast<const QTabWidget*>(p->parentWidget()->parentWidget()) != nullptr)
      return p;  // a page of tabs
  }
  return dialog;
}

inline std::string NameOf(const QWidget* w) {
  const std::string name = w->objectName().toStdString();
  return name.empty() ? std::string(w->metaObject()->className()) : name;
}

}  // namespace labels

// The fields of `dialog` as it is drawn now (the page of tabs shown now) that stand without their label: every edit
// field, choice and caption-less check box stands beside its own label on its row, under its own column head in a
// table row (a row led by its label), right under a label that names it alone, or first in a frame whose title names
// it; and the headings that stand over no field. The caller's table names the fields a dialog places so on purpose.
inline std::vector<LabelFault> FieldsWithoutLabels(QWidget* dialog) {
  using namespace labels;
  std::vector<Piece> pieces;
  std::set<QWidget*> seen;
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != dialog) continue;
    Piece p;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      // The dots between the parts of an address belong to the address.
      if (label->text() == QStringLiteral(".")) continue;
      // An empty cell of a table, or a label whose text is missing.
      const bool empty = label->pixmap().isNull() && label->text().trimmed().isEmpty();
      p.kind = empty ? Kind::Empty : label->pixmap().isNull() ? Kind::Label : Kind::Other;
      p.text = label->text().toStdString();
      p.widget = w;
    } else if (IsField(w)) {
      QWidget* field = FieldOf(w);
      if (field == nullptr || !seen.insert(field).second) continue;
      p.kind = Kind::Field;
      p.widget = field;
    } else if (qobject_cast<QAbstractButton*>(w) != nullptr || qobject_cast<QGroupBox*>(w) != nullptr) {
      if (w->parentWidget() != nullptr && IsField(w->parentWidget())) continue;
      p.kind = Kind::Other;
      p.widget = w;
      if (qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr) {
        p.captioned = true;
        p.text = static_cast<QAbstractButton*>(w)->text().toStdString();
      }
    } else {
      continue;
    }
    p.at = QRect(p.widget->mapTo(dialog, QPoint(0, 0)), p.widget->size());
    p.frame = FrameOf(p.widget, dialog);
    p.column = ColumnOf(p.widget, p.frame);
    pieces.push_back(std::move(p));
  }
  const auto sameRow = [](const QRect& a, const QRect& b) {
    return (a.top() <= b.center().y() && b.center().y() <= a.bottom()) ||
           (b.top() <= a.center().y() && a.center().y() <= b.bottom());
  };
  const auto acrossOverlap = [](const QRect& a, const QRect& b) { return a.left() <= b.right() && b.left() <= a.right(); };
  // The nearest piece of the same frame to the left of `p` on its row, or to its right (`empties`: an empty
  // label too).
  const auto beside = [&](const Piece& p, bool left, bool empties = false) -> const Piece* {
    const Piece* best = nullptr;
    for (const Piece& q : pieces) {
      if (&q == &p || q.frame != p.frame || q.column != p.column || !sameRow(q.at, p.at)) continue;
      if (q.kind == Kind::Empty && !empties) continue;
      if (left ? q.at.right() > p.at.left() : q.at.left() < p.at.right()) continue;
      if (best == nullptr || (left ? q.at.right() > best->at.right() : q.at.left() < best->at.left())) best = &q;
    }
    return best;
  };
  // The nearest piece of the same frame above `p` that overlaps it across (`column`: that holds its middle;
  // `empties`: an empty label too).
  const auto above = [&](const Piece& p, const QRect& from, bool column, bool empties = false) -> const Piece* {
    const Piece* best = nullptr;
    for (const Piece& q : pieces) {
      if (&q == &p || q.frame != p.frame || q.column != p.column || q.at.bottom() >= from.top()) continue;
      if (q.kind == Kind::Empty && !empties) continue;
      const bool over = column ? (q.at.left() <= p.at.center().x() && p.at.center().x() <= q.at.right())
                               : acrossOverlap(q.at, p.at);
      if (!over) continue;
      if (best == nullptr || q.at.bottom() > best->at.bottom()) best = &q;
    }
    return best;
  };
  std::map<const Piece*, int> named;       // labels and how many fields they name from above
  std::set<const Piece*> used;             // labels that name a field, head a column or lead a row
  std::vector<std::pair<const Piece*, const Piece*>> underLabel;  // a field and the label right above it
  std::vector<LabelFault> faults;
  // The head of the column `p` stands in: the first piece above it that is no cell of the column, a label over this
  // column alone (not over the cells beside `p`); null where there is none.
  // A frame without heads of its own in a stack of frames takes the heads over the stack: the first piece over the
  // frame, in the frame around it, over the middle of `p` that is neither a field nor another frame of the stack.
  const auto headOverFrames = [&](const Piece& p) -> const Piece* {
    const int x = p.at.center().x();
    // The nearest piece in the frame and column of `box` above `top` that holds x.
    const auto over = [&](const Piece& box, int top) -> const Piece* {
      const Piece* best = nullptr;
      for (const Piece& q : pieces) {
        if (q.kind == Kind::Empty || q.frame != box.frame || q.column != box.column || q.at.bottom() >= top ||
            q.at.left() > x || x > q.at.right())
          continue;
        if (best == nullptr || q.at.bottom() > best->at.bottom()) best = &q;
      }
      return best;
    };
    for (const QWidget* frame = p.frame; qobject_cast<const QGroupBox*>(frame) != nullptr;) {
      const auto box = std::find_if(pieces.begin(), pieces.end(), [frame](const Piece& q) { return q.widget == frame; });
      if (box == pieces.end()) return nullptr;
      const Piece* head = over(*box, box->at.top());
      while (head != nullptr && (head->kind == Kind::Field || qobject_cast<const QGroupBox*>(head->widget) != nullptr))
        head = over(*box, head->at.top());
      if (head != nullptr) return head;
      frame = box->frame;
    }
    return nullptr;
  };
  const auto headOf = [&](const Piece& p) -> const Piece* {
    const Piece* head = above(p, p.at, true);
    while (head != nullptr && head->kind == Kind::Field) head = above(p, head->at, true);
    if (head == nullptr) head = headOverFrames(p);
    if (head == nullptr || (head->kind != Kind::Label && !head->captioned)) return nullptr;
    const auto covers = [head](const Piece* q) {
      return q != nullptr && head->at.left() <= q->at.center().x() && q->at.center().x() <= head->at.right();
    };
    return covers(beside(p, true)) || covers(beside(p, false)) ? nullptr : head;
  };
  for (const Piece& p : pieces) {
    if (p.kind != Kind::Field) continue;
    const Piece* left = beside(p, true);
    if (left != nullptr && left->kind == Kind::Label) {
      used.insert(left);
      if (const Piece* head = headOf(p)) used.insert(head);
      continue;
    }
    // Nothing but an empty label at its left, or right over it: the place of its label, with no text.
    if (left == nullptr) {
      const Piece* blankLeft = beside(p, true, true);
      const Piece* blankOver = above(p, p.at, false, true);
      if ((blankLeft != nullptr && blankLeft->kind == Kind::Empty) ||
          (blankOver != nullptr && blankOver->kind == Kind::Empty && beside(*blankOver, true) == nullptr &&
           beside(*blankOver, false) == nullptr)) {
        faults.push_back({NameOf(p.widget), "stands by a label without a text"});
        continue;
      }
    }
    // A check box takes its label at its right, as one with its own caption has it.
    if (qobject_cast<const QCheckBox*>(p.widget) != nullptr) {
      const Piece* right = beside(p, false);
      if (right != nullptr && right->kind == Kind::Label && left == nullptr) {
        used.insert(right);
        continue;
      }
    }
    // Under the head of its column in a row of heads, as a list under its heading beside others.
    if (const Piece* head = headOf(p); head != nullptr) {
      const Piece* l = beside(*head, true);
      const Piece* r = beside(*head, false);
      if ((l != nullptr && l->kind == Kind::Label) || (r != nullptr && r->kind == Kind::Label)) {
        used.insert(head);
        continue;
      }
    }
    if (left != nullptr) {
      // A cell of a table row: the row begins with its label, and the column has its head, the first piece above
      // that is no cell of the column, standing over this column alone.
      // The row's leader: the first piece to the left that is no cell.
      const Piece* first = left;
      while (first->kind == Kind::Field) {
        const Piece* further = beside(*first, true);
        if (further == nullptr) break;
        first = further;
      }
      const Piece* head = headOf(p);
      if ((first->kind == Kind::Label || first->captioned) && head != nullptr) {
        used.insert(first);
        used.insert(head);
        continue;
      }
      if (first->kind == Kind::Label || first->captioned)
        faults.push_back({NameOf(p.widget), "stands on the row of \"" + first->text + "\" under no head of its own", true});
      else
        faults.push_back({NameOf(p.widget), "stands in a row that no label leads"});
      continue;
    }
    // Right under a label (or a switch whose caption names it), alone on its row.
    if (const Piece* over = above(p, p.at, false);
        over != nullptr && (over->kind == Kind::Label || over->captioned) && beside(*over, false) == nullptr) {
      underLabel.emplace_back(&p, over);
      ++named[over];
      continue;
    }
    // First in a frame whose title names it: nothing above it in the frame, nothing beside it but the button that
    // acts on it ("...", a folder).
    if (const auto* box = qobject_cast<const QGroupBox*>(p.frame);
        box != nullptr && !box->title().trimmed().isEmpty() && above(p, p.at, false) == nullptr) {
      const Piece* right = beside(p, false);
      if (right == nullptr || qobject_cast<const QPushButton*>(right->widget) != nullptr ||
          qobject_cast<const QToolButton*>(right->widget) != nullptr)
        continue;
    }
    faults.push_back({NameOf(p.widget), "stands without a label"});
  }
  for (const auto& [field, label] : underLabel) {
    if (named[label] == 1 && (label->captioned || used.count(label) == 0)) {
      used.insert(label);
      continue;
    }
    faults.push_back({NameOf(field->widget), "stands under \"" + label->text + "\", which names another field too"});
  }
  // A label that leads no row, names no field and heads no column is a heading over nothing where it stands in a
  // row of headings, or alone on its row over a field or over another such label. (A text after a field, its unit
  // say, and a note over a labelled row are none.)
  const auto unusedLabel = [&](const Piece* q) { return q != nullptr && q->kind == Kind::Label && used.count(q) == 0; };
  for (const Piece& p : pieces) {
    if (!unusedLabel(&p)) continue;
    const Piece* left = beside(p, true);
    const Piece* right = beside(p, false);
    if (left != nullptr || right != nullptr) {
      bool headings = true;
      for (const Piece* q = left; q != nullptr && headings; q = beside(*q, true)) headings = q->kind == Kind::Label;
      for (const Piece* q = right; q != nullptr && headings; q = beside(*q, false)) headings = q->kind == Kind::Label;
      if (headings) faults.push_back({p.text, "heads a column with nothing under it"});
      continue;
    }
    const Piece* under = nullptr;
    for (const Piece& q : pieces) {
      if (&q == &p || q.kind == Kind::Empty || q.frame != p.frame || q.column != p.column ||
          q.at.top() <= p.at.bottom() || !acrossOverlap(q.at, p.at))
        continue;
      if (under == nullptr || q.at.top() < under->at.top()) under = &q;
    }
    if (under != nullptr && (under->kind == Kind::Field || unusedLabel(under)))
      faults.push_back({p.text, "stands as a heading over nothing"});
  }
  return faults;
}

}  // namespace kavtest
