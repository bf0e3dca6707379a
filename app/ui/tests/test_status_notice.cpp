// Tests of the message pane's fitting: what gives way first when a notice names a file.
#include <QApplication>
#include <QFontMetrics>
#include <QString>
#include <gtest/gtest.h>

#include "kav/ui/StatusNotice.h"

namespace {

using kav::ui::FitNotice;

// The German export notice in panes from wide to narrow: the folder gives way first, the verb and
// the file name stay to the last.
TEST(StatusNotice, AnExportNoticeKeepsWhatWasDoneAndTheFileNameLongest) {
  const QFontMetrics metrics(QApplication::font());
  const QString path = QStringLiteral("/home/station/kavro/werk-3/linie-7/AUTOSAVE/P_262-07-0123456789.TXT");
  const QString before = QStringLiteral("Bericht exportiert nach ");
  const QString text = before + path;
  const QString name = QStringLiteral("/P_262-07-0123456789.TXT");
  const QString ellipsis(QChar(0x2026));
  const int whole = metrics.horizontalAdvance(text);
  EXPECT_EQ(FitNotice(text, path, metrics, whole), text);

  const int withoutFolder = metrics.horizontalAdvance(before + ellipsis + name);
  for (const int width : {whole - 40, withoutFolder + 10, withoutFolder, withoutFolder - 30,
                          metrics.horizontalAdvance(QStringLiteral("Bericht ") + ellipsis + name)}) {
    SCOPED_TRACE(width);
    const QString shown = FitNotice(text, path, metrics, width);
    EXPECT_LE(metrics.horizontalAdvance(shown), width) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Bericht"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(name)) << shown.toStdString();
  }
  // Narrower than the file name: its end.
  const QString least = FitNotice(text, path, metrics, metrics.horizontalAdvance(name) / 2);
  EXPECT_TRUE(least.startsWith(ellipsis)) << least.toStdString();
  EXPECT_TRUE(least.endsWith(QStringLiteral(".TXT"))) << least.toStdString();
}

}  // namespace
