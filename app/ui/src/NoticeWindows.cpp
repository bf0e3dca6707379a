// The four modeless windows of the main window: operator notice, notice with picture, picture, demo command list.
#include "kav/ui/NoticeWindows.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "kav/Bitmap.h"
#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Messages.h"
#include "kav/app/AppStrings.h"
#include "kav/app/KavroApp.h"
#include "kav/app/Sequencer.h"
#include "kav/qt/QtText.h"

namespace kav::ui {

namespace {

// Dialog units of the dialog templates in pixels, from the dialog's font (a horizontal unit
// is a quarter of the average character width, a vertical one an eighth of the height).
class DialogUnits {
public:
  explicit DialogUnits(const QWidget& dialog) {
    const QFontMetrics metrics(dialog.font());
    charWidth_ = std::max(1, metrics.averageCharWidth());
    charHeight_ = std::max(1, metrics.height());
  }
  int X(int units) const { return units * charWidth_ / 4; }
  int Y(int units) const { return units * charHeight_ / 8; }
  QRect Rect(int x, int y, int w, int h) const { return QRect(X(x), Y(y), X(w), Y(h)); }

private:
  int charWidth_ = 6;
  int charHeight_ = 13;
};

// A pop-up window with a title bar, without the system menu's close box.
constexpr Qt::WindowFlags kNoticeFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
// A window with the system menu and a minimize box.
constexpr Qt::WindowFlags kToolFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
    Qt::WindowCloseButtonHint;

// The program directory as the main window answers it.
std::string ProgramDirectory() {
  const auto* dir = reinterpret_cast<const char*>(kav::SendToMainWindow(kav::UM_GET_PROGRAM_DIR, 0, 0));
  return dir != nullptr ? std::string(dir) : std::string();
}

// Text `id` of the program's table in the current language; `english` when the table lacks it.
QString Text(int id, const char* english) {
  const std::string text = kav::app::AppString(id);
  return kav::ToQString(text.empty() ? std::string(english) : text);
}

QLabel* MakeText(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName("1076");
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A notice belongs to the item that showed it: when that item ends, however it ends (its
// last step, a failure, a time-out's jump to the test end, a stop), the notice goes with it,
// even if the item never hid it. Outside a run the notice stays until it is hidden.
void HideWhenTheItemEnds(QDialog* window) {
  CKavroApp* app = theApp();
  if (app == nullptr) return;
  const std::shared_ptr<kav::app::Sequencer> sequencer = app->sequencer;
  if (!sequencer) return;
  QPointer<QDialog> target(window);
  // Called on the sequencer thread: the hide is queued to this thread, ahead of anything the
  // next item sends to the window.
  sequencer->WhenItemEnds([target] {
    // A run that ends while the program closes finds no application left to hide anything in.
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    QMetaObject::invokeMethod(
        application, [target] {
          if (target) target->hide();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace

// ===== Pictures

QImage BuiltInDevicePicture(int width, int height) {
  QImage image(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  image.fill(QColor(236, 236, 236));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double w = image.width();
  const double h = image.height();
  // A phone seen from the front: body, display, keypad.
  const QRectF body(w * 0.3, h * 0.08, w * 0.4, h * 0.84);
  QLinearGradient shade(body.topLeft(), body.topRight());
  shade.setColorAt(0, QColor(70, 74, 82));
  shade.setColorAt(1, QColor(40, 42, 48));
  p.setPen(QPen(QColor(20, 20, 24), 2));
  p.setBrush(shade);
  p.drawRoundedRect(body, w * 0.06, w * 0.06);
  const QRectF display(body.left() + body.width() * 0.12, body.top() + body.height() * 0.1, body.width() * 0.76,
                       body.height() * 0.32);
  p.setBrush(QColor(150, 190, 160));
  p.drawRect(display);
  p.setBrush(QColor(200, 200, 205));
  p.setPen(Qt::NoPen);
  const double keyW = body.width() * 0.2;
  const double keyH = body.height() * 0.06;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 3; ++col)
      p.drawRoundedRect(QRectF(body.left() + body.width() * 0.12 + col * keyW * 1.3,
                               body.top() + body.height() * 0.5 + row * keyH * 1.6, keyW, keyH),
                        3, 3);
  return image;
}

QImage BuiltInHintPicture(int width, int height) {
  QImage image(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  image.fill(QColor(255, 255, 255));
  QPainter p(&image);
  p.setPen(QPen(QColor(160, 160, 160), 1, Qt::DashLine));
  p.drawRect(image.rect().adjusted(4, 4, -5, -5));
  p.setPen(QColor(110, 110, 110));
  QFont font = p.font();
  font.setPixelSize(std::max(10, image.height() / 6));
  p.setFont(font);
  p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Kavro"));
  return image;
}

QImage LoadStretchedBitmap(const std::string& path, int width, int height) {
  if (path.empty() || width <= 0 || height <= 0) return QImage();
  // The file is untrusted: the platform's reader checks every size against the file.
  kav::Bitmap bitmap;
  if (!kav::LoadBmpFile(path, bitmap) || !bitmap.Valid()) return QImage();
  QImage image(bitmap.width, bitmap.height, QImage::Format_ARGB32);
  for (int y = 0; y < bitmap.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const uint32_t* source = bitmap.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(bitmap.width);
    std::copy(source, source + bitmap.width, line);
  }
  // Stretched to the size, not clipped.
  return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// ===== NonModalMessage (dialog 147)

NonModalMessage::NonModalMessage() : QDialog(nullptr, kNoticeFlags) {
  setObjectName("147");
  setModal(false);
  setWindowTitle(Text(IDS_NOTICE_CAPTION, "Message"));
  const DialogUnits du(*this);
  setFixedSize(du.X(187), du.Y(95));
  textControl_ = MakeText(this);
  textControl_->setGeometry(du.Rect(6, 18, 175, 30));
  auto* ok = new QPushButton(Text(IDS_NOTICE_OK, "OK"), this);
  ok->setObjectName("1");
  ok->setDefault(true);
  ok->setGeometry(du.Rect(68, 74, 50, 14));
  connect(ok, &QPushButton::clicked, this, &NonModalMessage::accept);
}

void NonModalMessage::SetNoticeText(const std::string& text) {
  noticeText_ = text;
  textControl_->setText(kav::ToQString(noticeText_));
  HideWhenTheItemEnds(this);
}

// OK ends nothing: the window only hides, and the next notice shows it again.
void NonModalMessage::accept() { hide(); }
void NonModalMessage::reject() { hide(); }

// ===== NonModalMessage2 (dialog 166)

NonModalMessage2::NonModalMessage2() : QDialog(nullptr, kNoticeFlags) {
  setObjectName("166");
  setModal(false);
  setWindowTitle(Text(IDS_NOTICE_CAPTION, "Message"));
  const DialogUnits du(*this);
  pictureControl_ = new QLabel(this);
  pictureControl_->setObjectName("1215");
  // The control takes the size of the built-in picture it is created with.
  picture_ = BuiltInDevicePicture(kDevicePictureWidth, kDevicePictureHeight);
  pictureControl_->setPixmap(QPixmap::fromImage(picture_));
  pictureControl_->setGeometry(0, 0, kDevicePictureWidth, kDevicePictureHeight);
  textControl_ = MakeText(this);
  const int textTop = std::max(du.Y(185), kDevicePictureHeight + 4);
  textControl_->setGeometry(0, textTop, std::max(du.X(175), kDevicePictureWidth), du.Y(30));
  auto* ok = new QPushButton(Text(IDS_NOTICE_OK, "OK"), this);
  ok->setObjectName("1");
  ok->setDefault(true);
  ok->setGeometry(0, textTop + du.Y(40), std::max(du.X(180), kDevicePictureWidth), du.Y(40));
  connect(ok, &QPushButton::clicked, this, &NonModalMessage2::accept);
  // As wide as the button, which is a unit wider than the template's window.
  setFixedSize(ok->geometry().right() + 1, ok->geometry().bottom() + du.Y(4));
}

void NonModalMessage2::SetPicture(int n) {
  pictureNumber_ = n;
  LoadPicture(n);
}

void NonModalMessage2::LoadPicture(int n) {
  const QSize size = pictureControl_->size();
  const std::string file = kav::JoinPath(ProgramDirectory(), NoticePictureFile(n));
  QImage image = LoadStretchedBitmap(file, size.width(), size.height());
  if (image.isNull()) {
    pictureFile_.clear();
    image = BuiltInDevicePicture(size.width(), size.height());
  } else {
    pictureFile_ = file;
  }
  picture_ = image;
  pictureControl_->setPixmap(QPixmap::fromImage(picture_));
}

void NonModalMessage2::SetNoticeText(const std::string& text) {
  noticeText_ = text;
  textControl_->setText(kav::ToQString(noticeText_));
  HideWhenTheItemEnds(this);
}

void NonModalMessage2::accept() { hide(); }
void NonModalMessage2::reject() { hide(); }

// ===== BMPHintDialog (dialog 151)

BMPHintDialog::BMPHintDialog(std::string path) : QDialog(nullptr, kToolFlags), bitmapPath_(std::move(path)) {
  setObjectName("151");
  setModal(false);
  setWindowTitle(QString());
  const DialogUnits du(*this);
  setFixedSize(du.X(312), du.Y(146));
  auto* group = new QGroupBox(this);
  group->setGeometry(du.Rect(10, 5, 295, 130));
  pictureControl_ = new QLabel(this);
  pictureControl_->setObjectName("1073");
  pictureControl_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pictureControl_->setLineWidth(2);
  pictureControl_->setAlignment(Qt::AlignCenter);
  pictureControl_->setGeometry(du.Rect(15, 15, 285, 115));
  picture_ = BuiltInHintPicture(kHintPictureWidth, kHintPictureHeight);
  pictureControl_->setPixmap(QPixmap::fromImage(picture_));
}

void BMPHintDialog::UpdatePicture() {
  // The control's border takes two pixels on every side.
  const int width = std::max(1, pictureControl_->width() - 4);
  const int height = std::max(1, pictureControl_->height() - 4);
  QImage image = LoadStretchedBitmap(bitmapPath_, width, height);
  showsFile_ = !image.isNull();
  if (!showsFile_) image = BuiltInHintPicture(width, height);
  picture_ = image;
  pictureControl_->setPixmap(QPixmap::fromImage(picture_));
}

// ===== The clipboard

bool QtClipboard::Empty() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  clipboard->clear();
  return true;
}

bool QtClipboard::SetText(const std::string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  clipboard->setText(kav::ToQString(text));
  return true;
}

// ===== DemoScriptDialog (dialog 150)

DemoScriptDialog::DemoScriptDialog(QWidget* mainWindow) : QDialog(nullptr, kToolFlags) {
  setObjectName("150");
  setModal(false);
  setWindowTitle(QString());
  const DialogUnits du(*this);
  commandList_ = new QListWidget(this);
  commandList_->setObjectName("1065");
  commandList_->setSortingEnabled(false);
  copyButton_ = new QPushButton(Text(IDS_COPY_COMMAND_LIST, "Copy command list to clipboard"), this);
  copyButton_->setObjectName("1089");
  copyButton_->setMinimumHeight(du.Y(15));
  connect(copyButton_, &QPushButton::clicked, this, &DemoScriptDialog::CopyToClipboard);
  // The list takes whatever the operator gives the window, so that long runs show more lines
  // and long commands more of their text; the button stays below it.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, du.Y(5));
  column->setSpacing(du.Y(10));
  column->addWidget(commandList_, 1);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->setContentsMargins(du.X(5), 0, du.X(5), 0);
  buttonRow->addWidget(copyButton_);
  column->addLayout(buttonRow);
  resize(du.X(227), du.Y(286));
  column->activate();

  // At the right edge of the main window, inside its frame.
  if (mainWindow != nullptr) {
    const QRect outer = mainWindow->frameGeometry();
    const QRect client = mainWindow->geometry();
    const int x = outer.right() + 1 - width() - (outer.width() - client.width()) / 2;
    const int y = outer.top() + (outer.height() - client.height()) / 2;
    move(x, y);
  }
}

void DemoScriptDialog::AddLine(const std::string& line) {
  lines_.push_back(line);
  commandList_->addItem(kav::ToQString(line));
  commandList_->scrollToBottom();
}

void DemoScriptDialog::Clear() {
  lines_.clear();
  commandList_->clear();
}

void DemoScriptDialog::CopyToClipboard() {
  QtClipboard system;
  ClipboardAccess& clipboard = clipboard_ != nullptr ? *clipboard_ : system;
  const int failure = CopyLinesToClipboard(lines_, clipboard);
  if (failure == 0) return;
  static const struct {
    int id;
    const char* english;
  } kMessages[] = {{IDS_CLIPBOARD_OPEN, "Cannot open the clipboard !"},
                   {IDS_CLIPBOARD_EMPTY, "Cannot empty the clipboard !"},
                   {IDS_CLIPBOARD_SET, "Unable to set clipboard data !"}};
  for (const auto& m : kMessages) {
    if (m.id != failure) continue;
    const std::string text = kav::app::AppString(m.id);
    kav::MessageBox(text.empty() ? m.english : text, "Kavro", kav::MB_OK);
  }
}

}  // namespace kav::ui
