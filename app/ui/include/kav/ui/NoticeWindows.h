// The four modeless windows of the main window: operator notice, notice with picture, picture, demo command list.
#pragma once
#include <QDialog>
#include <QImage>
#include <string>
#include <vector>

#include "kav/ui/MessagesRules.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace kav::ui {

// The windows' texts in the program's string table (app/resources/strings.tsv).
enum NoticeString : int {
  IDS_NOTICE_CAPTION = 31000,     // "Message"
  IDS_NOTICE_OK = 31001,          // "OK"
  IDS_COPY_COMMAND_LIST = 31002,  // "Copy command list to clipboard"
};

// Sizes of the built-in pictures (pixels).
inline constexpr int kDevicePictureWidth = 268;   // bitmap 165, the device of the picture notice
inline constexpr int kDevicePictureHeight = 292;
inline constexpr int kHintPictureWidth = 424;     // bitmap 29000, the picture window's stand-in
inline constexpr int kHintPictureHeight = 175;

// The built-in pictures, drawn here (their contents are ours to choose).
QImage BuiltInDevicePicture(int width, int height);
QImage BuiltInHintPicture(int width, int height);
// A bitmap file stretched to `width` × `height`; a null image when the file is missing or no
// bitmap we can read. `path` is in the file system's bytes.
QImage LoadStretchedBitmap(const std::string& path, int width, int height);

// Dialog 147 "Message": a text from an item. OK (and Escape) only hide it.
class NonModalMessage : public QDialog {
  Q_OBJECT
public:
  NonModalMessage();
  // Sets noticeText and puts it into the static text.
  void SetNoticeText(const std::string& text);
  const std::string& NoticeText() const { return noticeText_; }
  void accept() override;
  void reject() override;

private:
  std::string noticeText_;
  QLabel* textControl_ = nullptr;
};

// Dialog 166 "Message": the text under a picture of the device, chosen by number.
class NonModalMessage2 : public QDialog {
  Q_OBJECT
public:
  NonModalMessage2();
  // pictureNumber := n, then LoadPicture(n).
  void SetPicture(int n);
  // The picture of number n from the program directory (UM_GET_PROGRAM_DIR), stretched to the
  // picture control's size; the built-in device picture when the file is missing.
  void LoadPicture(int n);
  void SetNoticeText(const std::string& text);
  const std::string& NoticeText() const { return noticeText_; }
  int PictureNumber() const { return pictureNumber_; }
  // The file the last LoadPicture showed; empty when it showed the built-in picture.
  const std::string& PictureFile() const { return pictureFile_; }
  const QImage& Picture() const { return picture_; }
  void accept() override;
  void reject() override;

private:
  QLabel* pictureControl_ = nullptr;
  std::string noticeText_;
  int pictureNumber_ = 0;
  QLabel* textControl_ = nullptr;
  std::string pictureFile_;
  QImage picture_;
};

// Dialog 151: a bitmap file named by the test-end items.
class BMPHintDialog : public QDialog {
  Q_OBJECT
public:
  explicit BMPHintDialog(std::string path);
  // bitmapPath := path; nothing is reloaded.
  void SetPath(std::string path) { bitmapPath_ = std::move(path); }
  const std::string& BitmapPath() const { return bitmapPath_; }
  // Loads bitmapPath stretched to the picture control (less its border), or the built-in picture.
  void UpdatePicture();
  // Whether the last UpdatePicture showed the file (else the built-in picture).
  bool ShowsFile() const { return showsFile_; }
  const QImage& Picture() const { return picture_; }

private:
  QLabel* pictureControl_ = nullptr;
  std::string bitmapPath_;
  bool showsFile_ = false;
  QImage picture_;
};

// The system's clipboard for the copy of a list.
class QtClipboard : public ClipboardAccess {
public:
  bool Open() override { return true; }
  bool Empty() override;
  bool SetText(const std::string& text) override;
  void Close() override {}
};

// Dialog 150: the commands a demo run would have sent, with a copy to the clipboard.
class DemoScriptDialog : public QDialog {
  Q_OBJECT
public:
  // `mainWindow`: the window it is placed beside when created (not its parent).
  explicit DemoScriptDialog(QWidget* mainWindow);
  void AddLine(const std::string& line);
  void Clear();
  // The lines as they came, byte for byte.
  const std::vector<std::string>& Lines() const { return lines_; }
  // Button 1089: every line with CR LF as one text; failures are told (136, 137, 138).
  void CopyToClipboard();
  // The clipboard the copy uses; null: the system's.
  void SetClipboard(ClipboardAccess* clipboard) { clipboard_ = clipboard; }
  QPushButton* CopyButton() const { return copyButton_; }
  QListWidget* CommandList() const { return commandList_; }

private:
  QListWidget* commandList_ = nullptr;
  QPushButton* copyButton_ = nullptr;
  ClipboardAccess* clipboard_ = nullptr;
  std::vector<std::string> lines_;
};

}  // namespace kav::ui
