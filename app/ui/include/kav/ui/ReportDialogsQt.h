// The report settings dialogs on the window: the commands the main window calls, the header preview and the folder browser.
#pragma once
#include <QPointer>
#include <QWidget>
#include <string>

#include "kav/ui/ReportDialogs.h"

class CKavroApp;
class QLabel;

namespace kav::ui {

// The desktop's side of the report dialogs: the folder browser ("Pick a folder, any
// folder:"), dialog 136 drawn with its header preview.
class QtReportDialogUi : public ReportDialogUi {
public:
  explicit QtReportDialogUi(QWidget* parent = nullptr) : parent_(parent) {}
  std::string PickFolder(const std::string& title, const std::string& start) override;
  void HeaderPreviewChanged() override;
  int RunReportDialog(ReportSettingsDialog& dialog) override;

  // The preview's size; the picture is scaled to it less 4 pixels each way.
  static constexpr int kPreviewWidth = 240;
  static constexpr int kPreviewHeight = 60;

private:
  QWidget* Parent() const;
  QPointer<QWidget> parent_;
  ReportSettingsDialog* dialog_ = nullptr;
  const kav::dlg::DialogSession* session_ = nullptr;
  QPointer<QLabel> preview_;
};

// Control ids of dialog 9003 as object names of its widgets.
struct PFIndicatorIds {
  static constexpr int kPassedRadios[4] = {1115, 1116, 1110, 1112};
  static constexpr int kPassedPictures[4] = {1109, 1074, 1111, 1077};
  static constexpr int kFailedRadios[4] = {1117, 1118, 1113, 1114};
  static constexpr int kFailedPictures[4] = {1075, 1076, 1078, 1079};
  static constexpr int kPictureSize = 48;  // picture 1109; the symbols are scaled to it less 4 pixels
};

// The configuration commands of the report dialogs; each returns true when OK stored the
// values. The caller does what the main window does next (UM_FILL_SEQUENCE_LIST after the
// directories, reset and repaint after the P/F symbols).
// Command 32779 "&Measurement Report" (no password; restricted while one is set and not entered).
bool RunReportSettingsDialog(CKavroApp& app, QWidget* parent);
// Command 32823 "Configure File Export ...": DatReport.INI in the program directory.
bool RunTextExportDialog(CKavroApp& app, QWidget* parent);
// Command 32827 "P/F Indication".
bool RunPFIndicatorDialog(CKavroApp& app, QWidget* parent);
// Command 32829 "Directories....".
bool RunDirectoriesDialog(CKavroApp& app, QWidget* parent);

}  // namespace kav::ui
