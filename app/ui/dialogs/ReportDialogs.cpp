// The report settings dialogs on the window: the commands, the header preview, the folder browser and the P/F symbols.
#include "kav/ui/ReportDialogsQt.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>

#include "kav/Bitmap.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/qt/DialogRenderer.h"
#include "kav/qt/QtDialogHost.h"
#include "kav/qt/QtText.h"
#include "kav/ui/ReportLayout.h"

namespace kav::ui {

namespace {

// Connects the report settings commands to Qt windows. For the report, text export and directories
// commands, a QtReportDialogUi on the stack gives the command its folder browser, its dialog run
// and its header preview. While RunReportDialog runs, the object borrows the dialog, the session
// and the preview label, which HeaderPreviewChanged needs for drawing. The P/F symbol dialog goes
// another way: it is built here widget by widget and writes its two choices into the configuration
// only after OK.
constexpr int kCaptionPFIndicator = 31938;  // "P/F Indicator Settings"
constexpr int kTextPassed = 31939;
constexpr int kTextFailed = 31940;

// A picture as the control shows it: stretched to `size`.
QPixmap PictureOf(const kav::Bitmap& bitmap, QSize size) {
  // QImage trusts the size it is told, so the pixel count must be exactly width * height or it
  // would read past the buffer. The factors are widened before multiplying so that the product
  // cannot overflow an int.
  if (!bitmap.Valid() || bitmap.pixels.size() != static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height))
    return QPixmap();
  // Wraps the bitmap's own memory without copying, so the bitmap must outlive this image. A row
  // takes 4 bytes per pixel: a width of 100 gives 400.
  const QImage image(reinterpret_cast<const uchar*>(bitmap.pixels.data()), bitmap.width, bitmap.height,
                     static_cast<qsizetype>(bitmap.width) * 4, QImage::Format_RGB32);
  return QPixmap::fromImage(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// A picture file read by the system's checked reader; null when it cannot be read.
QPixmap PictureOfFile(const std::string& path, QSize size) {
  kav::Bitmap bitmap;
  if (path.empty() || !kav::LoadBmpFile(path, bitmap)) return QPixmap();
  return PictureOf(bitmap, size);
}

// An open modal dialog comes before the given parent, so that a new dialog opens above it and not
// behind it.
QWidget* ParentOr(QWidget* parent) {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return parent;
}

}  // namespace

QWidget* QtReportDialogUi::Parent() const { return ParentOr(parent_.data()); }

// Returns an empty string when the operator cancels, so callers must not take that as a folder.
std::string QtReportDialogUi::PickFolder(const std::string& title, const std::string& start) {
  const QString chosen = QFileDialog::getExistingDirectory(Parent(), kav::ToQString(title), QFile::decodeName(start.c_str()),
                                                           QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  // Checked before cleanPath. A chosen path is then normalised: "/data/../out/" becomes "/out".
  if (chosen.isEmpty()) return {};
  // In the file system's encoding, so that the stored folder opens the folder chosen.
  return QFile::encodeName(QDir::cleanPath(chosen)).toStdString();
}

// Draws only while RunReportDialog has all three pointers set; at other times it returns without
// doing anything.
void QtReportDialogUi::HeaderPreviewChanged() {
  if (preview_.isNull() || dialog_ == nullptr || session_ == nullptr) return;
  // Four pixels smaller than the label each way, which leaves room for the box frame around the
  // picture.
  const QSize inner(kPreviewWidth - 4, kPreviewHeight - 4);
  const std::string file = dialog_->PreviewFile(*session_);
  // A file that cannot be read leaves the picture empty; no file shows the report's own
  // header picture.
  const QPixmap pixmap = file.empty() ? PictureOf(BuiltInHeaderBitmap(), inner) : PictureOfFile(file, inner);
  if (pixmap.isNull()) {
    // Without this the picture of the file chosen before would stay on show.
    preview_->clear();
  } else {
    preview_->setPixmap(pixmap);
  }
}

// The session works on dialog.values through its address and size, so the dialog must outlive this
// call. Returns the result of the renderer's run.
int QtReportDialogUi::RunReportDialog(ReportSettingsDialog& dialog) {
  kav::dlg::DialogSession session(dialog.Model(), &dialog.values, sizeof dialog.values);
  std::string resourceDir;
  // With no host, or a host of another type, the cast gives null and resourceDir stays empty.
  if (auto* host = dynamic_cast<kav::QtDialogHost*>(kav::GetDialogHost())) resourceDir = host->ResourceDir();
  kav::DialogRenderer renderer(session, resourceDir, Parent());
  // This dialog draws its preview itself: the chosen file, or the built-in picture, scaled into the frame.
  preview_ = renderer.findChild<QLabel*>(QString::number(IDC_HEADER_PREVIEW));
  // A dialog model without the preview control still runs, just without a picture.
  if (!preview_.isNull()) {
    renderer.SetPictureDrawer(IDC_HEADER_PREVIEW, [this] { HeaderPreviewChanged(); });
    preview_->setFixedSize(kPreviewWidth, kPreviewHeight);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setFrameShape(QFrame::Box);
  }
  dialog_ = &dialog;
  session_ = &session;
  // The first drawing has to come after dialog_ and session_ are set, or HeaderPreviewChanged
  // would return early.
  HeaderPreviewChanged();
  const int result = renderer.Run();
  // Session and renderer are locals, so the borrowed pointers are dropped before they dangle; a
  // late HeaderPreviewChanged then finds nulls.
  dialog_ = nullptr;
  session_ = nullptr;
  preview_ = nullptr;
  return result;
}

bool RunReportSettingsDialog(CKavroApp& app, QWidget* parent) {
  QtReportDialogUi ui(parent);
  return ReportSettingsCommand(app, ui);
}

bool RunTextExportDialog(CKavroApp& app, QWidget* parent) {
  QtReportDialogUi ui(parent);
  return TextExportCommand(app, ui);
}

bool RunDirectoriesDialog(CKavroApp& app, QWidget* parent) {
  QtReportDialogUi ui(parent);
  return DirectoriesCommand(app, ui);
}

// Asks for the password before anything is built. False means a refused password or a cancelled
// dialog, and the configuration is unchanged in both cases.
bool RunPFIndicatorDialog(CKavroApp& app, QWidget* parent) {
  if (!app.CheckPassword()) return false;
  ConfigRecord& config = *app.config;
  QDialog dialog(ParentOr(parent));
  dialog.setObjectName(QString::number(IDD_PF_INDICATOR));
  dialog.setWindowTitle(kav::ToQString(kav::app::AppString(kCaptionPFIndicator)));
  auto* top = new QVBoxLayout(&dialog);
  auto* row = new QHBoxLayout;
  top->addLayout(row);

  const QSize inner(PFIndicatorIds::kPictureSize - 4, PFIndicatorIds::kPictureSize - 4);
  // Builds one column of four radio buttons with their pictures and returns its button group. The
  // box is a child of the dialog, so the group remains valid after exec for reading the choice.
  auto makeGroup = [&](bool passed, int stored) {
    auto* box = new QGroupBox(kav::ToQString(kav::app::AppString(passed ? kTextPassed : kTextFailed)), &dialog);
    auto* grid = new QGridLayout(box);
    auto* group = new QButtonGroup(box);
    const int* radios = passed ? PFIndicatorIds::kPassedRadios : PFIndicatorIds::kFailedRadios;
    const int* pictures = passed ? PFIndicatorIds::kPassedPictures : PFIndicatorIds::kFailedPictures;
    for (int i = 0; i < 4; ++i) {
      auto* radio = new QRadioButton(box);
      radio->setObjectName(QString::number(radios[i]));
      // The row number becomes the button's id, which SymbolOfIndex turns back into a symbol when
      // OK is pressed.
      group->addButton(radio, i);
      auto* picture = new QLabel(box);
      picture->setObjectName(QString::number(pictures[i]));
      picture->setFixedSize(PFIndicatorIds::kPictureSize, PFIndicatorIds::kPictureSize);
      picture->setAlignment(Qt::AlignCenter);
      // A file that cannot be read leaves its picture empty.
      const QPixmap pixmap = PictureOfFile(ProgramPicture(app, SymbolName(passed, SymbolOfIndex(i))), inner);
      if (!pixmap.isNull()) picture->setPixmap(pixmap);
      grid->addWidget(radio, i, 0);
      grid->addWidget(picture, i, 1);
    }
    // Preselecting the stored symbol also ensures that checkedId is not -1 later. SymbolIndex must
    // yield 0 to 3, since button() returns null for an unknown id.
    group->button(SymbolIndex(stored))->setChecked(true);
    row->addWidget(box);
    return group;
  };
  QButtonGroup* passed = makeGroup(true, config.passedSymbol);
  QButtonGroup* failed = makeGroup(false, config.failedSymbol);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QString::number(kav::IDOK));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QString::number(kav::IDCANCEL));
  if (kav::GetLanguage() == kav::LangGerman) buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  top->addWidget(buttons);
  dialog.adjustSize();
  kav::WidenForTitle(dialog);

  // Cancel leaves here, before either symbol is written, so the two change together or not at all.
  if (dialog.exec() != QDialog::Accepted) return false;
  // With the third radio button checked, checkedId is 2 and SymbolOfIndex(2) is stored. This
  // changes the record in memory.
  config.passedSymbol = SymbolOfIndex(passed->checkedId());
  config.failedSymbol = SymbolOfIndex(failed->checkedId());
  return true;
}

}  // namespace kav::ui
