// The port dialogs on the window: the commands the main window calls and the tester search's progress box.
#pragma once
#include <QPointer>
#include <QWidget>

#include "kav/GpibApi.h"
#include "kav/ui/PortDialogs.h"

class CKavroApp;

namespace kav::ui {

// While the tester search runs: a modal box with "Please wait ..." and Cancel; the
// window keeps painting and the search's outcome comes back through the event loop.
class QtSearchPresenter : public SearchPresenter {
public:
  explicit QtSearchPresenter(QWidget* parent = nullptr) : parent_(parent) {}
  SearchOutcome Run(TesterSearch& search, const kav::GpibFunctions& gpib, int board) override;
  // While a cancelled search's driver call ends: a modal "Please wait ..." box, no freezing.
  void WaitIdle(TesterSearch& search) override;
  // The object name of the progress box, for finding it.
  static constexpr const char* kProgressName = "TesterSearchProgress";

private:
  QWidget* Parent() const;
  QPointer<QWidget> parent_;
};

// The configuration commands of the port dialogs (password check, dialog, values stored on
// OK). `parent` hosts the search's progress box; the dialogs follow the dialog host's parent.
// Command 32781 "&Remote Port" (binds the GPIB library again when the controller changed).
bool RunRemotePortDialog(CKavroApp& app, QWidget* parent);
// Command 32792 "Auxiliary RS232 Port".
bool RunAuxPortDialog(CKavroApp& app, QWidget* parent);
// Commands 32791, 32793, 32833-32840 "Auxiliary GPIB Port 1" ... "10"; `port` 1-10.
bool RunAuxGpibPortDialog(CKavroApp& app, int port, QWidget* parent);

}  // namespace kav::ui
