// Message boxes, modal dialogs, the file dialogs and the page set-up on Qt, reachable from any thread.
#pragma once
#include <QPageLayout>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "kav/Dialogs.h"

class QObject;
class QPrinter;

namespace kav {

// The system's file filter text ("Desc (*.ext)||", or "Desc|*.a;*.b|Desc2|*.c||") as
// Qt's name filters; an empty text gives "All Files (*)".
QStringList QtNameFilters(const std::string& filter);

// Every call runs on the user-interface thread (the application object's): directly when
// made there, otherwise queued there while the caller blocks until the operator answered.
// Create and destroy the host on the user-interface thread.
// The page set-up as a Qt page layout and back; the printer's default paper gives an invalid
// layout, which leaves a printer as it is.
QPageLayout ToPageLayout(const PageSetup& page);
PageSetup FromPageLayout(const QPageLayout& layout);
// Gives `printer` the chosen paper, orientation and margins (nothing for the printer's default).
void ApplyPageSetup(const PageSetup& page, QPrinter& printer);
// The margins a page left at the printer's default is printed with: half an inch on every side, or what
// the printer cannot print where that is more. The printer's own defaults may lie on the paper's edge.
inline constexpr double kDefaultPageMarginMm = 12.7;
void ApplyDefaultMargins(QPrinter& printer);

class QtDialogHost : public DialogHost {
public:
  QtDialogHost();
  ~QtDialogHost() override;
  QtDialogHost(const QtDialogHost&) = delete;
  QtDialogHost& operator=(const QtDialogHost&) = delete;

  // The window the dialogs are modal to when no other modal dialog is open.
  void SetParentWidget(QWidget* parent);
  // The folder the module's bitmap files are relative to; by default the program's folder.
  void SetResourceDir(std::string dir);
  std::string ResourceDir() const;

  int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
  int RunModal(dlg::DialogSession& session) override;
  // The returned path is in the file system's encoding, so that it opens the file chosen.
  std::string SaveFileName(const std::string& filter, const std::string& defaultExt,
                           const std::string& proposedName) override;
  std::string OpenFileName(const std::string& filter, const std::string& defaultExt,
                           const std::string& proposedName) override;
  // Qt's page set-up dialog over a printer of the default kind.
  bool PageSetupDialog(PageSetup& page) override;

  bool OnUiThread() const;

private:
  void CallOnUiThread(const std::function<void()>& call);
  QWidget* DialogParent() const;

  std::unique_ptr<QObject> receiver_;
  QPointer<QWidget> parent_;
  mutable std::mutex mutex_;  // guards resourceDir_
  std::string resourceDir_;
};

}  // namespace kav
