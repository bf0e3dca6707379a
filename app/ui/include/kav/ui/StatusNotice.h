// The status bar's message pane: a notice fitted to the pane, the name of a file it names kept in sight.
#pragma once
#include <QLabel>
#include <QString>

class QFontMetrics;
class QResizeEvent;

namespace kav::ui {

// `text` as it fits `width` pixels in `metrics`: whole when it fits. When it holds `path`, the
// middle of the path's folder gives way first, then the whole folder, then the end of the words
// before the path, so that their start (what was done) and the file name stay; any other text is
// cut at its end. An ellipsis marks what is left out.
QString FitNotice(const QString& text, const QString& path, const QFontMetrics& metrics, int width);

// The width `text` needs to show its words and the name of the file at `path` whole, where its
// folder may give way (the whole text's width when it names no file).
int NoticeWidth(const QString& text, const QString& path, const QFontMetrics& metrics);

// The message pane. Its text follows the pane's width (it never widens the window); the whole
// path, or the whole text where words of it had to give way, is its tooltip.
class StatusNoticeLabel : public QLabel {
public:
  StatusNoticeLabel(const QString& text, QWidget* parent);

  void SetNotice(const QString& text, const QString& path = {});
  // The notice as it was given (the pane may show less of it).
  const QString& Notice() const { return notice_; }
  const QString& Path() const { return path_; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void Fit();

  QString notice_;
  QString path_;
};

}  // namespace kav::ui
