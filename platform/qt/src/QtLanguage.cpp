// Qt's own texts in the program's language: its translation catalogue, installed on the application object.
#include "kav/qt/QtLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include "kav/Module.h"
#include "kav/Trace.h"

namespace kav {

namespace {

// Touched on the user-interface thread only.
QPointer<QTranslator> g_translator;      // a child of the application object
QPointer<QCoreApplication> g_followedBy;  // the application object the texts were installed on
int g_followed = 0;                       // the language they are for; 0 before the first call
bool g_complete = true;

}  // namespace

bool FollowProgramLanguage() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return false;
  const int language = GetLanguage();
  if (language == g_followed && app == g_followedBy) return g_complete;
  g_followed = language;
  g_followedBy = app;
  if (g_translator) {
    QCoreApplication::removeTranslator(g_translator);
    delete g_translator;
  }
  g_complete = true;
  // Dates, month names and the like in Qt's windows (the file dialog's list) follow the language
  // too; the system's own territory stays where it speaks that language. (The program's numbers
  // in texts go through the "C" locale whatever this is.)
  const QLocale::Language wanted = language == LangGerman ? QLocale::German : QLocale::English;
  const QLocale system = QLocale::system();
  QLocale::setDefault(system.language() == wanted ? system : QLocale(wanted));
  if (language != LangGerman) return true;  // Qt's texts are English without a translation
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* translator = new QTranslator(app);
  if (!translator->load(QStringLiteral("qtbase_de"), folder)) {
    Trace("Kavro: Qt's German texts (qtbase_de) are not in %s; its own windows stay English\n",
          folder.toLocal8Bit().constData());
    delete translator;
    g_complete = false;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  g_translator = translator;
  return true;
}

}  // namespace kav
