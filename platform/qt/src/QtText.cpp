// Windows-1252 <-> QString through UTF-8, and caption clean-up for texts Qt shows literally.
#include "kav/qt/QtText.h"

#include <QByteArray>
#include <QFont>
#include <QFontMetrics>
#include <algorithm>

#include "kav/Codepage.h"

namespace kav {

QString ToQString(std::string_view cp1252) {
  const std::string utf8 = Cp1252ToUtf8(cp1252);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return Utf8ToCp1252(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

QString WithoutMnemonic(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
        out += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

int TitleBarWidth(const QWidget& window) {
  QFont font = window.font();
  font.setBold(true);
  const QFontMetrics metrics(font);
  // The icon and the three buttons are about as wide as the bar is high, a little less than two lines of text.
  const int bar = metrics.height() * 7 / 4;
  return metrics.horizontalAdvance(window.windowTitle()) + 4 * bar + 2 * metrics.averageCharWidth();
}

void WidenForTitle(QWidget& window) {
  const int need = TitleBarWidth(window);
  if (window.maximumWidth() < need) window.setMaximumWidth(need);
  if (window.minimumWidth() < need) window.setMinimumWidth(need);
  if (window.width() < need) window.resize(need, window.height());
}

}  // namespace kav
