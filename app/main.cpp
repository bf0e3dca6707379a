// The program Kavro: the application object, the dialog host and the main window over the libraries.
#include <QApplication>
#include <QFile>
#include <QStringList>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kav/Dialogs.h"
#include "kav/Messages.h"
#include "kav/attenuation/PathLossDialogsQt.h"
#include "kav/app/KavroApp.h"
#include "kav/qt/QtDialogHost.h"
#include "kav/qt/QtLanguage.h"
#include "kav/ui/KavroView.h"
#include "kav/app/RunControl.h"
#include "kav/ui/MainFrame.h"
#include "kav/ui/SelectionDialogs.h"
#include "kav/ui/SelectionDialogsQt.h"
#include "kav/ui/SmallDialogsQt.h"

namespace {

// Qt ends a program that cannot reach its window system (no display, or a display that closed
// the connection, as a virtual one does while it resets after its last client left) with an
// abort and a core file. Nothing inside the program failed then: while the application object
// is made, a fatal message ends the program with this status instead, after the message itself.
constexpr int kNoWindowSystem = 1;
std::atomic<bool> g_makingApplication{false};
std::atomic<QtMessageHandler> g_qtMessageHandler{nullptr};

void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (QtMessageHandler qt = g_qtMessageHandler.load()) qt(type, context, text);
  if (type == QtFatalMsg && g_makingApplication.load()) {
    std::fflush(stderr);
    std::_Exit(kNoWindowSystem);
  }
}

}  // namespace

int main(int argc, char** argv) {
  g_makingApplication = true;
  g_qtMessageHandler = qInstallMessageHandler(StartupMessageHandler);
  QApplication application(argc, argv);
  // From here on a fatal message is a fault of the program, and its core file is wanted.
  g_makingApplication = false;
  qInstallMessageHandler(g_qtMessageHandler.load());
  // The window ends the program when its close is accepted, whatever notice windows are open.
  QApplication::setQuitOnLastWindowClosed(false);

  kav::QtDialogHost dialogHost;
  kav::SetDialogHost(&dialogHost);

  // Qt has taken its own options out of the command line; the rest is the program's.
  std::vector<std::string> args;
  const QStringList words = QCoreApplication::arguments();
  for (qsizetype i = 1; i < words.size(); ++i) args.push_back(QFile::encodeName(words[i]).toStdString());

  int exitCode = 0;
  {
    CKavroApp app;
    SetTheApp(&app);
    // The program directory is the working directory; "RegServer"/"UnregServer" end here.
    if (!app.InitInstance(args, &exitCode)) {
      SetTheApp(nullptr);
      kav::SetDialogHost(nullptr);
      return exitCode;
    }
    // The language is known now: Qt's own windows (file dialogs, print preview) speak it too.
    kav::FollowProgramLanguage();
    {
      CMainFrame frame(app);
      CKavroView view(app);
      frame.SetReportView(&view);
      dialogHost.SetParentWidget(&frame);
      // The dialogs of the selection at Start, and the configuration commands whose dialogs
      // live beside the window.
      kav::ui::DialogCommandUi selectionUi(kav::attenuation::ShortcutInputDialogFor(*app.config),
                                           kav::ui::RunAdministratorQuestion);
      frame.SetSelectionUi(&selectionUi);
      frame.SetCommandHandler(kav::app::ID_SEQUENCE_LISTBOX, [&] { kav::ui::RunListBoxConfigDialog(app, &frame); });
      frame.SetCommandHandler(kav::app::ID_BARCODE_READER, [&] { kav::ui::RunScannerConfigDialog(app, &frame); });
      frame.SetCommandHandler(kav::app::ID_SOFTKEY, [&] { kav::ui::RunSoftkeyDialog(app, &frame); });
      frame.SetCommandHandler(kav::app::ID_INSTALLED_ITEMS, [&] { kav::ui::RunInstalledItemsDialog(app, &frame); });
      frame.SetCommandHandler(kav::app::ID_VIEW_FILTER, [&] { kav::ui::RunViewFilterDialog(app, frame); });
      QObject::connect(&frame, &CMainFrame::frameClosed, &application, &QCoreApplication::quit);
      // A report file named on the command line is opened, as the shell command does.
      for (const std::string& arg : args) {
        if (arg.empty() || arg[0] == '-') continue;
        frame.OpenReport(arg);
        break;
      }
      frame.show();
      // Settings read as other values than the file holds are said once, where the operator looks.
      if (const std::string notes = app.SettingsNotesText(); !notes.empty())
        kav::SendToMainWindow(kav::UM_STATUS_TEXT, reinterpret_cast<kav::WPARAM>(notes.c_str()), 0);
      exitCode = QApplication::exec();
      dialogHost.SetParentWidget(nullptr);
      frame.SetReportView(nullptr);
    }
    app.ExitInstance();
    SetTheApp(nullptr);
  }
  kav::SetDialogHost(nullptr);
  return exitCode;
}
