// The dialogs that show a phone's picture: placement during a run, the selection at Start, and the choice of a TAC phone type.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "PathLossWidgets.h"
#include "kav/Dialogs.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ConfigRecord.h"
#include "kav/attenuation/AttenuationStrings.h"
#include "kav/attenuation/PathLossDialogsQt.h"
#include "kav/attenuation/PathLossEditors.h"
#include "kav/qt/QtText.h"

namespace kav::attenuation {

namespace {

using qt::Id;
using qt::Text;

constexpr int IDC_PICTURE = 1073;
constexpr int IDC_POSITION_TEXT = 9018;
constexpr int IDC_SHORTCUT_LIST = 1248;
constexpr int IDC_SHORTCUT_OK = 1136;
constexpr int IDS_LIST_FONT = 103;  // "MS Sans Serif" (the program's table)

QWidget* ParentOr(QWidget* parent) {
  // A modal window that is already open becomes the parent, so the new dialog stacks above it and
  // not behind. Without one the given parent is used, which may be null.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return parent;
}

// The placement text in three times the height of the dialog's font.
class PositionText : public QLabel {
public:
  explicit PositionText(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setObjectName(Id(IDC_POSITION_TEXT));
    setAlignment(Qt::AlignCenter);
    QFont font = QApplication::font(this);
    // Measured from the unscaled font: if its line height is 16 pixels, the text gets a pixel size
    // of 48. The minimum height below is then taken from the enlarged font.
    font.setPixelSize(3 * QFontMetrics(font).height());
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    setMinimumHeight(QFontMetrics(font).height() + 8);
  }
};

// The picture shown for a list of sequence files: no phone to show.
QPixmap BuiltInPicture(QStyle* style) { return style->standardIcon(QStyle::SP_ComputerIcon).pixmap(96, 96); }

}  // namespace

bool RunPlacementDialog(const PlacementView& view, QWidget* parent) {
  // The dialog lives on the stack and owns its child widgets, so everything is released when the
  // function returns.
  QDialog dialog(ParentOr(parent));
  dialog.setObjectName(Id(view.dialogId));
  dialog.setWindowTitle(Text(IDS_PLACE_MOBILE));
  auto* layout = new QVBoxLayout(&dialog);
  auto* picture = new qt::PictureBox(IDC_PICTURE, QSize(340, 340), std::nullopt, &dialog);
  layout->addWidget(picture, 0, Qt::AlignHCenter);
  // The result is not needed: if the picture does not load, the box hides itself and the position
  // text still tells the operator what to do.
  picture->ShowFile(view.picturePath);
  layout->addWidget(new PositionText(kav::ToQString(view.position), &dialog));
  // The only button: the placement is confirmed or the window closed (escape, close box).
  auto* ok = qt::Button(kav::IDOK, QStringLiteral("OK"), &dialog);
  // Takes back the setting made by Button, so that here the confirm key does press OK. This works
  // because the window is a plain QDialog; an EditorDialog would keep the key to itself.
  ok->setDefault(true);
  layout->addWidget(ok);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  // Escape and the close box end in a rejected dialog, so only OK gives true.
  return dialog.exec() == QDialog::Accepted;
}

bool RunShortcutInputDialog(const std::string& programDir, const std::string& databaseDir, const std::vector<std::string>& entries,
                            int selected, const std::string& title, int fontSize, int dropdownMode, std::string& chosen,
                            QWidget* parent) {
  // The handlers below capture this object and the widgets by reference. That holds because exec()
  // does not return until the window has closed.
  ShortcutChoice choice(programDir, databaseDir, entries, selected, dropdownMode);
  choice.Open();
  // No onConfirmKey is set, so the confirm key does nothing in this window; the choice is made
  // with the OK button.
  qt::EditorDialog dialog(ParentOr(parent));
  dialog.setObjectName(Id(kDlgShortcutInput));
  dialog.setWindowTitle(title.empty() ? Text(IDS_SHORTCUT_SELECTION) : kav::ToQString(title));
  auto* layout = new QHBoxLayout(&dialog);
  auto* left = new QVBoxLayout;
  auto* list = new QListWidget(&dialog);
  list->setObjectName(Id(IDC_SHORTCUT_LIST));
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont font(kav::ToQString(kav::app::AppString(IDS_LIST_FONT)));
  // A size of zero or less falls back to 12 pixels, since Qt does not accept such a pixel size.
  font.setPixelSize(fontSize > 0 ? fontSize : 12);
  font.setBold(true);
  font.setFixedPitch(true);
  list->setFont(font);
  // Rows of the list are passed to choice as indexes, so the lines must go in unsorted and
  // complete.
  for (const std::string& line : choice.Lines()) list->addItem(kav::ToQString(line));
  list->setCurrentRow(choice.Preselected());
  list->setMinimumSize(440, 320);
  left->addWidget(list);
  auto* ok = qt::Button(IDC_SHORTCUT_OK, QStringLiteral("OK"), &dialog);
  left->addWidget(ok, 0, Qt::AlignLeft);
  layout->addLayout(left);
  auto* picture = new qt::PictureBox(IDC_PICTURE, QSize(180, 330), std::nullopt, &dialog);
  layout->addWidget(picture, 0, Qt::AlignTop);

  // The row is -1 while nothing is selected and is passed on as such; choice decides between a
  // stock icon, a file and no picture.
  auto showPicture = [&] {
    std::string path;
    switch (choice.Picture(list->currentRow(), path)) {
      case ShortcutChoice::PictureKind::BuiltIn: picture->ShowPixmap(BuiltInPicture(dialog.style())); break;
      case ShortcutChoice::PictureKind::File: picture->ShowFile(path); break;
      case ShortcutChoice::PictureKind::Hidden: picture->hide(); break;
    }
  };
  QObject::connect(list, &QListWidget::currentRowChanged, &dialog, showPicture);
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
    // Written only when OK is clicked, before the dialog closes; after escape or the close box the
    // caller's string is unchanged.
    chosen = choice.Result(list->currentRow());
    dialog.accept();
  });
  // The row was preselected before the signal was connected, so the first picture has to be shown
  // by hand.
  showPicture();
  return dialog.exec() == QDialog::Accepted;
}

kav::ui::DialogCommandUi::ShortcutDialog ShortcutInputDialogFor(const ConfigRecord& config) {
  // The configuration is captured by reference and must outlive the returned function. Its program
  // folder and dropdown mode are read at each call, so later changes to them take effect.
  return [&config](const std::string& databaseDir, const kav::StringList& entries, int selected, const std::string& title,
                   int fontSize, std::string& chosen) {
    return RunShortcutInputDialog(config.programDir, databaseDir, entries, selected, title, fontSize, config.dropdownMode, chosen);
  };
}

bool RunSelectTacPhoneDialog(const std::string& programDir, const std::string& databaseDir, TacAttenuationEntry& chosen,
                             QWidget* parent) {
  TacPhoneChoice choice(programDir, databaseDir);
  choice.Open();
  // No button acts on the confirm key: only "OK" with a phone type reports OK.
  qt::EditorDialog dialog(ParentOr(parent));
  dialog.setObjectName(Id(editordlg::IDD_SELECT_TAC_PHONE));
  dialog.setWindowTitle(Text(IDS_IMPORT_CAPTION));
  // The confirm key closes the window like Cancel, even with a phone type selected.
  dialog.onConfirmKey = [&dialog] { dialog.reject(); };
  auto* layout = new QHBoxLayout(&dialog);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(Text(IDS_EXISTING_TYPES), &dialog));
  auto* list = new QListWidget(&dialog);
  list->setObjectName(Id(editordlg::IDC_PHONE_TYPES));
  for (const std::string& item : choice.Items()) list->addItem(kav::ToQString(item));
  // The first type is preselected; with no types the row is -1, which both the picture and OK then
  // receive.
  list->setCurrentRow(choice.Items().empty() ? -1 : 0);
  left->addWidget(list, 1);
  auto* buttons = new QHBoxLayout;
  auto* ok = qt::Button(editordlg::IDC_OK, QStringLiteral("OK"), &dialog);
  auto* cancel = qt::Button(kav::IDCANCEL, Text(IDS_CANCEL), &dialog);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  left->addLayout(buttons);
  layout->addLayout(left, 1);
  auto* picture = new qt::PictureBox(IDC_PICTURE, QSize(180, 330), std::nullopt, &dialog);
  layout->addWidget(picture, 0, Qt::AlignTop);

  auto showPicture = [&] { picture->ShowFile(choice.PicturePath(list->currentRow())); };
  QObject::connect(list, &QListWidget::currentRowChanged, &dialog, showPicture);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
    // Choose reports whether the row gave an entry. When it did not, OK ends the dialog like
    // Cancel, so a true result means that chosen was filled.
    if (choice.Choose(list->currentRow(), chosen)) dialog.accept();
    else dialog.reject();
  });
  // Shows the picture of the preselected row, which was set before the signal was connected.
  showPicture();
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace kav::attenuation
