// Widgets the path-loss dialogs share: pictures from bitmap files, the band pages, the 24 cdma2000 fields and the directory fields.
#pragma once
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "kav/attenuation/BandPages.h"
#include "kav/attenuation/PathLossEditors.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabBar;
class QToolButton;

namespace kav::attenuation::qt {

// Text `id` of the path-loss dialogs as Qt shows it.
QString Text(int id);
// The object name of a control: its id.
QString Id(int id);

// A Windows bitmap file as a pixmap; null when it does not load.
QPixmap LoadBitmap(const std::string& path);

// The program's standard picture (its bitmap 137, from the program's folder) at its own size, as the
// program's dialogs show it at their top left; hidden where the folder lacks it.
QLabel* StandardPicture(QWidget* parent);

// A picture control: the bitmap of a file centred in the control at its own size (smaller
// when it does not fit), or scaled to `scaledTo`; hidden when the file does not load.
class PictureBox : public QLabel {
public:
  PictureBox(int id, QSize box, std::optional<QSize> scaledTo, QWidget* parent = nullptr);
  // Shows the file; false (and hidden) when it does not load.
  bool ShowFile(const std::string& path);
  void ShowPixmap(const QPixmap& pixmap);
  const std::string& File() const { return file_; }

private:
  QSize box_;
  std::optional<QSize> scaledTo_;
  std::string file_;
};

// A text the program puts into an edit: only when it differs, so that the operator's cursor
// stays where it is. A number field keeps a text that means the value shown, and a text that
// is no number while it is marked so.
void SetEditText(QLineEdit* edit, const std::string& text);
void SetNumberText(QLineEdit* edit, double value, bool invalid);
// Marks a number field whose text is no number.
void MarkInvalid(QLineEdit* edit, bool invalid, bool integer = false);
// The operator's text of an edit, Windows-1252.
std::string EditText(const QLineEdit* edit);

// Buttons of the dialogs never act on the confirm key by themselves.
QPushButton* Button(int id, const QString& text, QWidget* parent = nullptr);
// The folder button beside a directory field: the system's folder selection; none when cancelled.
std::optional<std::string> PickFolder(QWidget* parent);

// The five band pages over a BandPages and the editor's number errors.
class BandPagesView : public QWidget {
  Q_OBJECT
public:
  explicit BandPagesView(QWidget* parent = nullptr);
  void Bind(BandPages* pages, FieldErrors* errors);
  // Shows the selected page's fields, labels, check boxes and enabling.
  void Refresh();

signals:
  // The operator changed a value, a band check box or the page.
  void changed();

private:
  void OnValueEdited(int row, int range, int direction);
  BandPages* pages_ = nullptr;
  FieldErrors* errors_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QLabel* headers_[kBandPageRows] = {};
  QLabel* rangeLabels_[kBandPageRows][3] = {};
  QLineEdit* fields_[kBandPageRows][3][2] = {};
  QCheckBox* checks_[kBandPageRows] = {};
};

// The 24 value fields of the cdma2000 dialogs in four band-class groups.
class C2kValuesView : public QWidget {
  Q_OBJECT
public:
  explicit C2kValuesView(QWidget* parent = nullptr);
  QLineEdit* Field(int lossIndex) const { return fields_[lossIndex]; }

signals:
  void edited(int lossIndex, const std::string& text);

protected:
  // Keeps the heads over the first frame's fields as the layout moves them.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QLineEdit* fields_[kC2kLosses] = {};
  QLabel* heads_[2] = {};  // "Input (dB)", "Output (dB)"
};

// "Path of Mobile Database:" / "Path of Mobile Pictures:" with the edit and its folder button.
class DirectoryField : public QWidget {
public:
  DirectoryField(int labelId, int editId, int buttonId, QWidget* parent = nullptr);
  QLineEdit* Edit() const { return edit_; }
  QToolButton* FolderButton() const { return button_; }
  // Each text the operator types.
  std::function<void(const std::string&)> onEdited;
  // After the folder selection, also a cancelled one (none).
  std::function<void(const std::optional<std::string>&)> onFolder;

private:
  QLineEdit* edit_;
  QToolButton* button_;
};

// The warning "Invalid Pathname !" with its icon.
class PathWarning : public QWidget {
public:
  explicit PathWarning(QWidget* parent = nullptr);
};

// A dialog of these editors: the confirm key never clicks a button, and what it does is the dialog's.
class EditorDialog : public QDialog {
public:
  using QDialog::QDialog;
  // The confirm key; the default does nothing.
  std::function<void()> onConfirmKey;

protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace kav::attenuation::qt
