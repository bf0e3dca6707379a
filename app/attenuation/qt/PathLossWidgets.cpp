// Widgets the path-loss dialogs share: bitmap pictures, band pages, cdma2000 fields, directory fields and the confirm-key rule.
#include "PathLossWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "kav/Bitmap.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ModuleBitmaps.h"
#include "kav/app/AppStrings.h"
#include "kav/attenuation/AttenuationStrings.h"
#include "kav/qt/QtDialogHost.h"
#include "kav/qt/QtText.h"

namespace kav::attenuation::qt {

namespace {

constexpr int IDS_PICK_FOLDER = 31943;  // "Pick a folder, any folder:" (the program's table)
// In pixels, for the value fields of both the band pages and the cdma2000 groups.
constexpr int kValueFieldWidth = 70;

}  // namespace

QString Text(int id) { return kav::ToQString(AttString(id)); }

QString Id(int id) { return QString::number(id); }

// The tests run in order: an empty path is never opened, and the pixels are touched only once the
// bitmap has loaded and reports itself valid. Each failure ends in the same null pixmap, which
// callers test with isNull().
QPixmap LoadBitmap(const std::string& path) {
  kav::Bitmap bitmap;
  if (path.empty() || !kav::LoadBmpFile(path, bitmap) || !bitmap.Valid()) return QPixmap();
  // The image only borrows the pixel memory. The stride is passed explicitly as four bytes a pixel
  // with no padding, so a bitmap 100 pixels wide has rows of 400 bytes.
  const QImage image(reinterpret_cast<const uchar*>(bitmap.pixels.data()), bitmap.width, bitmap.height,
                     static_cast<qsizetype>(bitmap.width) * 4, QImage::Format_RGB32);
  // The local bitmap frees its pixels on return, so the deep copy gives the image data of its own
  // before the pixmap is made.
  return QPixmap::fromImage(image.copy());
}

// ===== PictureBox

QLabel* StandardPicture(QWidget* parent) {
  auto* picture = new QLabel(parent);
  picture->setObjectName(Id(editordlg::IDC_STANDARD_PICTURE));
  // Found the way every dialog of the program finds its module's pictures.
  std::string folder;
  // With no dialog host, or one that is not the Qt host, the folder stays empty and the path is
  // built from that.
  if (auto* host = dynamic_cast<kav::QtDialogHost*>(kav::GetDialogHost())) folder = host->ResourceDir();
  const QPixmap pixmap = LoadBitmap(kav::ModuleBitmapPath(KavThisModule(), kav::app::kStandardPicture, folder));
  // The label is returned even without a picture, only hidden, so a caller can put it in a layout
  // without testing for null.
  if (pixmap.isNull()) {
    picture->hide();
    return picture;
  }
  picture->setPixmap(pixmap);
  picture->setFixedSize(pixmap.size());
  return picture;
}

PictureBox::PictureBox(int id, QSize box, std::optional<QSize> scaledTo, QWidget* parent)
    : QLabel(parent), box_(box), scaledTo_(scaledTo) {
  setObjectName(Id(id));
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAlignment(Qt::AlignCenter);
  setFixedSize(box);
  // Stays hidden until ShowFile succeeds or ShowPixmap is called.
  hide();
}

bool PictureBox::ShowFile(const std::string& path) {
  // Remembered before loading, so File() gives the path last asked for even when it did not load.
  // ShowPixmap does not touch it.
  file_ = path;
  const QPixmap pixmap = LoadBitmap(path);
  if (pixmap.isNull()) {
    clear();
    hide();
    return false;
  }
  ShowPixmap(pixmap);
  return true;
}

void PictureBox::ShowPixmap(const QPixmap& pixmap) {
  QPixmap shown = pixmap;
  // A given target size wins and stretches the picture to it without keeping its proportions.
  // Otherwise the picture is only ever shrunk, to the box less four pixels each way: a box of 180
  // x 330 leaves 176 x 326, so a picture of 352 x 326 is shown at 176 x 163, and one of 100 x 100
  // keeps its size.
  if (scaledTo_) {
    shown = pixmap.scaled(*scaledTo_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  } else if (pixmap.width() > box_.width() - 4 || pixmap.height() > box_.height() - 4) {
    shown = pixmap.scaled(box_ - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  setPixmap(shown);
  show();
}

// ===== Edits

void SetEditText(QLineEdit* edit, const std::string& text) {
  const QString shown = kav::ToQString(text);
  // Setting even an equal text would move the cursor to the end, and the dialogs refresh after
  // every input.
  if (edit->text() == shown) return;
  const QSignalBlocker block(edit);
  edit->setText(shown);
}

void SetNumberText(QLineEdit* edit, double value, bool invalid) {
  // An invalid text is left for the operator to finish; replacing it would wipe out a half-typed
  // number.
  if (invalid) return;
  double typed = 0;
  // Compares numbers, not texts: a typed "1.50" that parses to 1.5 stays while the value is 1.5,
  // instead of being rewritten under the cursor.
  if (ParseNumberField(EditText(edit), typed) && typed == value) return;
  SetEditText(edit, NumberFieldText(value));
}

void MarkInvalid(QLineEdit* edit, bool invalid, bool integer) {
  // The state is kept in a property of the edit, and an unset property reads as false. A refresh
  // that changes nothing therefore stops here and does not set the style sheet again.
  if (edit->property("kavInvalid").toBool() == invalid) return;
  edit->setProperty("kavInvalid", invalid);
  edit->setStyleSheet(invalid ? QStringLiteral("QLineEdit { background: #ffd8d8; }") : QString());
  edit->setToolTip(invalid ? kav::ToQString(integer ? kav::dlg::MsgEnterInteger() : kav::dlg::MsgEnterNumber()) : QString());
}

std::string EditText(const QLineEdit* edit) { return kav::FromQString(edit->text()); }

QPushButton* Button(int id, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(Id(id));
  // Qt makes push buttons in a dialog auto-default, so one of them would be clicked by the confirm
  // key. A dialog that wants this sets the default again afterwards, as the placement dialog does
  // for its OK.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

std::optional<std::string> PickFolder(QWidget* parent) {
  // An open modal window takes the place of the given parent, so that the selection opens above
  // the window the operator is working in.
  if (QWidget* modal = QApplication::activeModalWidget()) parent = modal;
  const QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  const QString chosen =
      QFileDialog::getExistingDirectory(parent, kav::ToQString(kav::app::AppString(IDS_PICK_FOLDER)), start,
                                        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  // Qt returns an empty string on cancel; it becomes "none" so that callers cannot take it for a
  // folder.
  if (chosen.isEmpty()) return std::nullopt;
  // In the file system's encoding, so that the stored folder opens the folder chosen.
  return QFile::encodeName(QDir::cleanPath(chosen)).toStdString();
}

// ===== Band pages

BandPagesView::BandPagesView(QWidget* parent) : QWidget(parent) {
  // The widgets are built once, for rows and not for bands. Changing the page only gives the same
  // fields other labels and values, so object names and error ids belong to a row position.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QTabBar(this);
  tabs_->setObjectName(Id(bandpage::IDC_TAB));
  tabs_->setExpanding(false);
  tabs_->setUsesScrollButtons(false);
  for (int page = 0; page < kBandPageCount; ++page) tabs_->addTab(QString::fromLatin1(PageTitle(page)));
  layout->addWidget(tabs_);

  auto* grid = new QGridLayout;
  auto* inputHeader = new QLabel(Text(IDS_INPUT_DB), this);
  inputHeader->setObjectName(Id(bandpage::IDC_INPUT_HEADER));
  auto* outputHeader = new QLabel(Text(IDS_OUTPUT_DB), this);
  outputHeader->setObjectName(Id(bandpage::IDC_OUTPUT_HEADER));
  grid->addWidget(inputHeader, 0, 1);
  grid->addWidget(outputHeader, 0, 2);
  int line = 1;
  for (int row = 0; row < kBandPageRows; ++row) {
    checks_[row] = new QCheckBox(this);
    checks_[row]->setObjectName(Id(bandpage::RowCheckId(row)));
    headers_[row] = new QLabel(this);
    headers_[row]->setObjectName(Id(bandpage::RowHeaderId(row)));
    auto* head = new QHBoxLayout;
    head->addWidget(checks_[row]);
    // The band's name stands over the range labels, not over the value columns with their heads.
    head->addWidget(headers_[row]);
    head->addStretch(1);
    grid->addLayout(head, line++, 0, 1, 3);
    // The clicked signal comes only from the operator, not from setChecked, so Refresh cannot
    // write back through here. Until Bind has been called there is nothing to store into.
    connect(checks_[row], &QCheckBox::clicked, this, [this, row](bool on) {
      if (pages_ == nullptr) return;
      pages_->SetRowCheck(row, on);
      emit changed();
    });
    for (int range = 0; range < 3; ++range) {
      rangeLabels_[row][range] = new QLabel(this);
      rangeLabels_[row][range]->setObjectName(Id(bandpage::RangeLabelId(row, range)));
      grid->addWidget(rangeLabels_[row][range], line, 0);
      for (int direction = 0; direction < 2; ++direction) {
        auto* field = new QLineEdit(this);
        field->setObjectName(Id(bandpage::ValueFieldId(row, range, direction)));
        field->setFixedWidth(kValueFieldWidth);
        grid->addWidget(field, line, 1 + direction);
        fields_[row][range][direction] = field;
        // textEdited is not sent for setText, so values put in by Refresh do not come back as
        // input.
        connect(field, &QLineEdit::textEdited, this, [this, row, range, direction] { OnValueEdited(row, range, direction); });
      }
      ++line;
    }
  }
  layout->addLayout(grid);
  layout->addStretch(1);
  // Errors are keyed by row, range and direction. A mark left standing would therefore show on the
  // new page's band and keep SetNumberText from filling in its value.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int page) {
    if (pages_ == nullptr) return;
    // The fields now show other bands: what they held is neither shown nor stored.
    for (int row = 0; row < kBandPageRows; ++row)
      for (int range = 0; range < 3; ++range)
        for (int direction = 0; direction < 2; ++direction) errors_->Set(bandpage::ValueFieldId(row, range, direction), false);
    // The page is selected before the signal, so a receiver that calls Refresh sees the new one.
    // This handler does not refresh the fields itself.
    pages_->SelectPage(page);
    emit changed();
  });
}

// Both objects are borrowed and must outlive their use by the view. Only pages_ is tested for null
// later, so a non-null pages needs a non-null errors with it.
void BandPagesView::Bind(BandPages* pages, FieldErrors* errors) {
  pages_ = pages;
  errors_ = errors;
  Refresh();
}

void BandPagesView::OnValueEdited(int row, int range, int direction) {
  if (pages_ == nullptr) return;
  const int id = bandpage::ValueFieldId(row, range, direction);
  double value = 0;
  const bool ok = ParseNumberField(EditText(fields_[row][range][direction]), value);
  // A text that is no number leaves the stored value unchanged and only sets the error; the next
  // valid text stores its value and clears the error again.
  if (ok) pages_->SetFieldValue(row, range, direction, value);
  errors_->Set(id, !ok);
  emit changed();
}

void BandPagesView::Refresh() {
  if (pages_ == nullptr) return;
  const int page = pages_->Page();
  if (tabs_->currentIndex() != page) {
    // Without the blocker, setCurrentIndex would run the page handler, which clears the errors and
    // emits changed in the middle of this refresh.
    const QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(page);
  }
  for (int row = 0; row < kBandPageRows; ++row) {
    // A negative band means that this row is unused on the page. Its head is hidden, and neither
    // the header text nor the flag is looked up for it.
    const int band = BandOnPage(page, row);
    const bool rowShown = band >= 0;
    headers_[row]->setVisible(rowShown);
    checks_[row]->setVisible(rowShown);
    headers_[row]->setText(rowShown ? Text(BandHeaderStringId(band)) : QString());
    {
      const QSignalBlocker block(checks_[row]);
      checks_[row]->setChecked(rowShown && pages_->Flag(band));
    }
    const bool enabled = pages_->RowEnabled(row);
    for (int range = 0; range < 3; ++range) {
      const bool shown = pages_->FieldShown(row, range);
      rangeLabels_[row][range]->setVisible(shown);
      // Also called for unused rows, so RangeLabel has to accept a negative band.
      rangeLabels_[row][range]->setText(QString::fromLatin1(RangeLabel(band, range)));
      for (int direction = 0; direction < 2; ++direction) {
        QLineEdit* field = fields_[row][range][direction];
        field->setVisible(shown);
        field->setEnabled(enabled);
        // The error is read before the value is set, since an invalid field must keep the
        // operator's text.
        const bool invalid = errors_->Has(bandpage::ValueFieldId(row, range, direction));
        MarkInvalid(field, invalid);
        // Hidden fields keep the text they had.
        if (shown) SetNumberText(field, pages_->FieldValue(row, range, direction), invalid);
      }
    }
  }
}

// ===== cdma2000 fields

C2kValuesView::C2kValuesView(QWidget* parent) : QWidget(parent) {
  struct Group {
    int header;
    const char* rows;
  };
  // The order of the groups is part of the loss index computed below; moving one would connect its
  // fields to other values.
  const Group groups[] = {{IDS_BAND_CLASS_5, "N45-T"}, {IDS_BAND_CLASS_CELLULAR, "Cellular"}, {IDS_BAND_CLASS_PCS, "PCS"},
                          {IDS_BAND_CLASS_6, "IMT-2000"}};
  const char* ranges[] = {"Low", "Mid", "High"};
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The heads stand once over the four frames, each over its column of fields (placed where the fields are).
  auto* heads = new QWidget(this);
  for (int direction = 0; direction < 2; ++direction) {
    heads_[direction] = new QLabel(Text(direction == 0 ? IDS_C2K_INPUT_DB : IDS_C2K_OUTPUT_DB), heads);
    heads_[direction]->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  }
  // The head labels are in no layout, so this widget would get no height from them; it is fixed to
  // that of the first head.
  heads->setFixedHeight(heads_[0]->sizeHint().height());
  layout->addWidget(heads);
  for (int g = 0; g < 4; ++g) {
    auto* box = new QGroupBox(Text(groups[g].header), this);
    auto* grid = new QGridLayout(box);
    grid->setColumnStretch(0, 1);
    for (int range = 0; range < 3; ++range) {
      grid->addWidget(new QLabel(QStringLiteral("%1 %2").arg(QString::fromLatin1(groups[g].rows), QString::fromLatin1(ranges[range])), box),
                      range, 0);
      for (int direction = 0; direction < 2; ++direction) {
        // Six values a group, two a range, input before output. PCS (2), Mid (1), output (1) gives
        // 12 + 2 + 1 = 15; the last field is 18 + 4 + 1 = 23.
        const int index = g * 6 + range * 2 + direction;
        auto* field = new QLineEdit(box);
        field->setObjectName(Id(editordlg::C2kFieldId(index)));
        field->setFixedWidth(kValueFieldWidth);
        grid->addWidget(field, range, 1 + direction);
        fields_[index] = field;
        // Sends the raw text; whether it is a number is for the receiver to decide.
        connect(field, &QLineEdit::textEdited, this, [this, index](const QString& text) { emit edited(index, kav::FromQString(text)); });
      }
    }
    layout->addWidget(box);
  }
  // Fields 0 and 1 are the input and output of the first group's Low row, and the heads take their
  // columns from these two.
  for (int direction = 0; direction < 2; ++direction) fields_[direction]->installEventFilter(this);
}

bool C2kValuesView::eventFilter(QObject* watched, QEvent* event) {
  // The final position of the fields is known only once the layout has run, so both heads are
  // placed again whenever either field moves, changes size or is shown.
  if ((watched == fields_[0] || watched == fields_[1]) &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    for (int direction = 0; direction < 2; ++direction) {
      QLabel* head = heads_[direction];
      const QWidget* field = fields_[direction];
      // A head wider than its field is centred over it: with a field of 70 and a head of 90, it
      // starts (70 - 90) / 2 = 10 pixels to the left of the field.
      const int width = std::max(field->width(), head->sizeHint().width());
      const int x = field->mapTo(this, QPoint(0, 0)).x() + (field->width() - width) / 2;
      // x was measured in this view, but the geometry counts from the heads' own widget, so that
      // widget's offset is taken off.
      head->setGeometry(x - head->parentWidget()->x(), 0, width, head->parentWidget()->height());
    }
  }
  // The event is only observed and passed on, so the fields still handle it.
  return QWidget::eventFilter(watched, event);
}

// ===== Directory fields and the warning

DirectoryField::DirectoryField(int labelId, int editId, int buttonId, QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(Text(labelId), this));
  edit_ = new QLineEdit(this);
  edit_->setObjectName(Id(editId));
  // Qt applies the limit to typing and to setText alike, cutting off a longer text.
  edit_->setMaxLength(static_cast<int>(kTypedDirectoryChars));
  layout->addWidget(edit_, 1);
  button_ = new QToolButton(this);
  button_->setObjectName(Id(buttonId));
  button_->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
  layout->addWidget(button_);
  // The callbacks are looked up at the time of the event, so the dialog can set them after
  // construction; an unset one is skipped.
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (onEdited) onEdited(kav::FromQString(text));
  });
  connect(button_, &QToolButton::clicked, this, [this] {
    // Blocks until the selection closes. The edit itself is not changed here: onFolder has to put
    // the chosen folder into it.
    const std::optional<std::string> chosen = PickFolder(window());
    if (onFolder) onFolder(chosen);
  });
}

PathWarning::PathWarning(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* icon = new QLabel(this);
  icon->setObjectName(Id(editordlg::IDC_WARNING_ICON));
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(24, 24));
  auto* text = new QLabel(Text(IDS_INVALID_PATHNAME), this);
  text->setObjectName(Id(editordlg::IDC_WARNING_TEXT));
  layout->addWidget(icon);
  layout->addWidget(text);
  layout->addStretch(1);
}

void EditorDialog::keyPressEvent(QKeyEvent* event) {
  // Return is the main key and Enter the one on the keypad. Both stop here, since QDialog would
  // click a default button; accepting the event keeps it from going on to the parent. Other keys,
  // such as escape, keep their usual QDialog behaviour.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (onConfirmKey) onConfirmKey();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace kav::attenuation::qt
