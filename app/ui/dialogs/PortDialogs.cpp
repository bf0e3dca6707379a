// The port dialogs on the window: the configuration commands and the progress box of the tester search.
#include "kav/ui/PortDialogsQt.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "kav/Module.h"
#include "kav/app/AppStrings.h"
#include "kav/app/KavroApp.h"
#include "kav/qt/QtText.h"

namespace kav::ui {

namespace {

constexpr int kCaptionRemotePort = 31800;  // "Configure Remote Port"

// Queues a call on the user-interface thread. The application object outlives every
// dialog; the calls themselves check whether what they touch still exists.
void PostToUi(std::function<void()> call) {
  QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
}

QString CancelText() { return kav::GetLanguage() == kav::LangGerman ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel"); }

// A small modal box with "Please wait ..." and a busy bar.
void BuildWaitBox(QDialog& box, bool withCancel) {
  box.setObjectName(QtSearchPresenter::kProgressName);
  box.setWindowTitle(kav::ToQString(kav::app::AppString(kCaptionRemotePort)));
  box.setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(&box);
  auto* label = new QLabel(kav::ToQString(kav::app::AppString(IDS_PLEASE_WAIT)), &box);
  label->setObjectName(QString::number(IDC_SEARCH_STATUS));
  layout->addWidget(label);
  auto* bar = new QProgressBar(&box);
  bar->setRange(0, 0);  // busy: the search does not know how far it got
  layout->addWidget(bar);
  if (withCancel) {
    auto* cancel = new QPushButton(CancelText(), &box);
    cancel->setObjectName(QStringLiteral("cancel"));
    QObject::connect(cancel, &QPushButton::clicked, &box, &QDialog::reject);
    layout->addWidget(cancel);
  }
}

}  // namespace

QWidget* QtSearchPresenter::Parent() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return parent_.data();
}

SearchOutcome QtSearchPresenter::Run(TesterSearch& search, const kav::GpibFunctions& gpib, int board) {
  QDialog box(Parent());
  BuildWaitBox(box, true);
  QPointer<QDialog> guard(&box);
  SearchOutcome outcome{SearchOutcome::Cancelled, -1};

  // Runs only while this box is open: a search that ends the box another way is cancelled
  // first, and then reports nothing.
  auto done = [guard, &outcome](const SearchOutcome& result) {
    if (guard.isNull()) return;
    outcome = result;
    guard->accept();
  };
  auto start = [guard, &search, gpib, board, done] {
    if (guard.isNull() || !guard->isVisible()) return;
    if (!search.Start(gpib, board, PostToUi, done)) guard->reject();
  };
  if (search.WorkerRunning()) {
    // The worker of a cancelled search is still in a driver call: this one starts after it.
    search.WhenIdle(PostToUi, start);
  } else {
    QMetaObject::invokeMethod(&box, start, Qt::QueuedConnection);
  }
  box.exec();
  if (search.Active()) search.Cancel();  // Cancel, Escape or the box closed otherwise
  return outcome;
}

void QtSearchPresenter::WaitIdle(TesterSearch& search) {
  if (!search.WorkerRunning()) return;
  // Bounded by the driver's time-outs; the window paints meanwhile, and nothing else can
  // be started before the bus is free.
  QDialog box(Parent());
  BuildWaitBox(box, false);
  box.setWindowFlag(Qt::WindowCloseButtonHint, false);
  QEventLoop loop;
  QPointer<QEventLoop> guard(&loop);
  search.WhenIdle(PostToUi, [guard] {
    if (!guard.isNull()) guard->quit();
  });
  box.show();
  loop.exec();
  box.hide();
}

bool RunRemotePortDialog(CKavroApp& app, QWidget* parent) {
  QtSearchPresenter presenter(parent);
  return RemotePortCommand(app, presenter);
}

bool RunAuxPortDialog(CKavroApp& app, QWidget*) { return AuxSerialPortCommand(app); }

bool RunAuxGpibPortDialog(CKavroApp& app, int port, QWidget*) { return AuxGpibPortCommand(app, port); }

}  // namespace kav::ui
