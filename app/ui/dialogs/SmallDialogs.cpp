// The installed test items and view filter dialogs on the window: the list's tab stop, the system's clipboard and the commands.
#include "kav/ui/SmallDialogsQt.h"

#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <algorithm>
#include <string>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/app/KavroApp.h"
#include "kav/qt/DialogRenderer.h"
#include "kav/qt/QtDialogHost.h"
#include "kav/qt/QtText.h"
#include "kav/ui/NoticeWindows.h"

namespace kav::ui {

namespace {

// Draws a list line with its tab at a fixed distance from the line's start, as a list box with
// one tab stop does.
class TabStopDelegate : public QStyledItemDelegate {
public:
  TabStopDelegate(qreal tabStop, QObject* parent) : QStyledItemDelegate(parent), tabStop_(tabStop) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    item.text.clear();
    const QWidget* widget = item.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    QTextOption layout(Qt::AlignLeft | Qt::AlignVCenter);
    layout.setWrapMode(QTextOption::NoWrap);
    layout.setTabStopDistance(tabStop_);
    const QPalette::ColorGroup group = (item.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    const QPalette::ColorRole role = (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setFont(item.font);
    painter->setPen(item.palette.color(group, role));
    painter->drawText(QRectF(area), text, layout);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0) {
      const QFontMetrics metrics(option.font);
      const int width = static_cast<int>(tabStop_) + metrics.horizontalAdvance(text.mid(tab + 1)) + 2 * metrics.averageCharWidth();
      size.setWidth(std::max(size.width(), width));
    }
    return size;
  }

private:
  qreal tabStop_;
};

}  // namespace

QWidget* QtSmallDialogUi::Parent() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return parent_.data();
}

int QtSmallDialogUi::RunInstalledItems(InstalledItemsDialog& dialog) {
  kav::dlg::DialogSession session(dialog.Model(), nullptr, 0);
  std::string resourceDir;
  if (auto* host = dynamic_cast<kav::QtDialogHost*>(kav::GetDialogHost())) resourceDir = host->ResourceDir();
  kav::DialogRenderer renderer(session, resourceDir, Parent());
  if (auto* list = renderer.findChild<QListWidget*>(QString::number(smalldlg::IDC_ITEM_LIST))) {
    const QFontMetrics metrics(list->font());
    int widest = 0;
    for (const std::string& line : dialog.Lines())
      widest = std::max(widest, metrics.horizontalAdvance(kav::ToQString(ItemNameOf(line))));
    // The horizontal base unit is the font's average character width; a dialog unit is a quarter of it.
    const int baseUnit = std::max(1, metrics.averageCharWidth());
    const qreal tabStop = InstalledItemsTabStop(widest, baseUnit) * baseUnit / 4.0;
    list->setItemDelegate(new TabStopDelegate(tabStop, list));
  }
  return renderer.Run();
}

void RunInstalledItemsDialog(CKavroApp& app, QWidget* parent) {
  QtClipboard clipboard;
  QtSmallDialogUi ui(parent);
  InstalledItemsCommand(app, clipboard, ui);
}

bool RunViewFilterDialog(CKavroApp& app, kav::app::CommandUi& window) {
  const bool stored = ViewFilterCommand(app);
  // A cancelled filter resets the view too: the operator may have scrolled to where the
  // filter left nothing to see.
  window.ResetAndRepaint();
  return stored;
}

}  // namespace kav::ui
