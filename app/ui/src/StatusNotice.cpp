// The status bar's message pane: a notice fitted to the pane, the name of a file it names kept in sight.
#include "kav/ui/StatusNotice.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <QSizePolicy>

#include <algorithm>

namespace kav::ui {

QString FitNotice(const QString& text, const QString& path, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  const qsizetype at = path.isEmpty() ? -1 : text.lastIndexOf(path);
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (at < 0 || slash <= 0) return metrics.elidedText(text, Qt::ElideRight, width);
  // before | folder | "/name" and whatever follows the path
  const QString before = text.left(at);
  const QString folder = path.left(slash);
  const QString rest = text.mid(at + slash);
  const QString ellipsis(QChar(0x2026));
  const int room = width - metrics.horizontalAdvance(before) - metrics.horizontalAdvance(rest);
  if (room >= metrics.horizontalAdvance(folder.left(1) + ellipsis)) {
    // Qt keeps the folder's first and last characters around the ellipsis as far as they fit.
    const QString shortFolder = metrics.elidedText(folder, Qt::ElideMiddle, room);
    if (!shortFolder.isEmpty() && shortFolder != ellipsis) return before + shortFolder + rest;
  }
  // The folder gives way whole; then the end of the words before it, so that what was done (the
  // verb at their start) and the file name stay in sight.
  const QString withoutFolder = before + ellipsis + rest;
  if (metrics.horizontalAdvance(withoutFolder) <= width) return withoutFolder;
  const int nameWidth = metrics.horizontalAdvance(rest);
  if (nameWidth < width) {
    const QString start = metrics.elidedText(before, Qt::ElideRight, width - nameWidth);
    if (!start.isEmpty() && start != ellipsis) return start + rest;
  }
  // Not even that fits: the end of the file name.
  return metrics.elidedText(withoutFolder, Qt::ElideLeft, width);
}

int NoticeWidth(const QString& text, const QString& path, const QFontMetrics& metrics) {
  const int whole = metrics.horizontalAdvance(text);
  const qsizetype at = path.isEmpty() ? -1 : text.lastIndexOf(path);
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (at < 0 || slash <= 0) return whole;
  const QString withoutFolder = text.left(at) + QChar(0x2026) + text.mid(at + slash);
  return std::min(whole, metrics.horizontalAdvance(withoutFolder));
}

StatusNoticeLabel::StatusNoticeLabel(const QString& text, QWidget* parent) : QLabel(parent), notice_(text) {
  // The pane takes the room the other panes leave, whatever the length of its text.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  Fit();
}

void StatusNoticeLabel::SetNotice(const QString& text, const QString& path) {
  notice_ = text;
  path_ = path;
  Fit();
}

void StatusNoticeLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Fit();
}

void StatusNoticeLabel::Fit() {
  const QString shown = FitNotice(notice_, path_, fontMetrics(), contentsRect().width());
  setText(shown);
  // The whole path while only its folder gave way; the whole text once its words did too (the
  // reason a note gives before its file).
  const qsizetype at = path_.isEmpty() ? -1 : notice_.lastIndexOf(path_);
  const bool wordsWhole = at >= 0 && shown.startsWith(notice_.left(at));
  if (shown == notice_ || wordsWhole) setToolTip(path_);
  else setToolTip(notice_);
}

}  // namespace kav::ui
