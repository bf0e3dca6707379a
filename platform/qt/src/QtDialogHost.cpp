// The Qt dialog host: message boxes, modal dialogs and the Save As dialog, marshalled to the user-interface thread.
#include "kav/qt/QtDialogHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QGuiApplication>
#include <QIdentityProxyModel>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QMetaObject>
#include <QObject>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "kav/DialogModel.h"
#include "kav/Module.h"
#include "kav/qt/DialogRenderer.h"
#include "kav/qt/QtLanguage.h"
#include "kav/qt/QtText.h"

namespace kav {

namespace {

std::unique_ptr<QObject> MakeReceiver() {
  auto receiver = std::make_unique<QObject>();
  if (QCoreApplication* app = QCoreApplication::instance()) receiver->moveToThread(app->thread());
  return receiver;
}

std::string ProgramFolder() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : exe.parent_path().string();
}


struct BoxButton {
  QMessageBox::StandardButton button;
  int id;
};

std::vector<BoxButton> ButtonsOf(unsigned type) {
  switch (type & 0xFu) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
      return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
  }
}

QMessageBox::Icon IconOf(unsigned type) {
  switch (type & 0xF0u) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

int ShowMessageBox(QWidget* parent, const std::string& text, const std::string& caption, unsigned type) {
  QMessageBox box(parent);
  box.setWindowTitle(ToQString(caption));
  box.setTextFormat(Qt::PlainText);  // a '<' in a message is text, not markup
  box.setText(ToQString(text));
  box.setIcon(IconOf(type));
  const std::vector<BoxButton> buttons = ButtonsOf(type);
  for (const BoxButton& b : buttons) box.addButton(b.button);
  // The default button: the first, or the second or third (0x100, 0x200) as the type asks.
  const size_t defaultIndex = (type >> 8) & 0xFu;
  box.setDefaultButton(buttons[defaultIndex < buttons.size() ? defaultIndex : 0].button);
  box.exec();
  const QAbstractButton* clicked = box.clickedButton();
  for (const BoxButton& b : buttons) {
    if (clicked != nullptr && box.button(b.button) == clicked) return b.id;
  }
  return RefusingAnswer(type);
}

bool IsPatternList(const std::string& text) {
  return !text.empty() && text.find_first_of("()") == std::string::npos && text.find_first_of("*?.") != std::string::npos;
}

std::string PatternsWithBlanks(std::string patterns) {
  for (char& c : patterns)
    if (c == ';') c = ' ';
  return patterns;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The file list's dates and sizes in the program's language: Qt's file model writes them in the
// system's locale, whatever language the program speaks.
class ProgramLocaleFiles : public QIdentityProxyModel {
public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files == nullptr || role != Qt::DisplayRole || (index.column() != kSize && index.column() != kDate))
      return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == kDate) return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    if (files->isDir(source)) return QIdentityProxyModel::data(index, role);
    return QLocale().formattedDataSize(files->size(source));
  }

private:
  static constexpr int kSize = 1;  // Qt's file model: name, size, type, date modified
  static constexpr int kDate = 3;
};

// Room for a file's name in the list beside the other columns: at least this, at most the widest name shown, up to a
// third of the screen.
constexpr int kNameRoom = 200;

// Once a folder is read: the dialog grows, as far as the screen lets it, until the list shows
// every column whole beside room for the names and the places beside it show theirs whole.
void GrowFileDialog(QFileDialog& dialog, QTreeView& list) {
  const QHeaderView* heads = list.header();
  const auto* view = static_cast<const QAbstractItemView*>(&list);
  const QScreen* screen = dialog.screen() != nullptr ? dialog.screen() : QGuiApplication::primaryScreen();
  const int most = screen != nullptr ? screen->availableGeometry().width() : 1024;
  int wanted = std::max({heads->sectionSizeHint(0), kNameRoom, std::min(view->sizeHintForColumn(0), most / 3)});
  for (int column = 1; column < heads->count(); ++column) {
    if (!heads->isSectionHidden(column))
      wanted += std::max(heads->sectionSizeHint(column), view->sizeHintForColumn(column));
  }
  int lack = std::max(0, wanted - list.viewport()->width());
  auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
  auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
  int placesWanted = 0;
  if (places != nullptr && splitter != nullptr && places->model() != nullptr) {
    placesWanted = places->sizeHintForColumn(0) + (places->width() - places->viewport()->width());
    lack += std::max(0, placesWanted - places->width());
  }
  if (lack == 0) return;
  dialog.resize(std::min(most, dialog.width() + lack), dialog.height());
  if (placesWanted > places->width()) {
    const QList<int> sizes = splitter->sizes();
    int total = 0;
    for (int size : sizes) total += size;
    if (sizes.size() == 2) splitter->setSizes({placesWanted, std::max(0, total - placesWanted)});
  }
}

// Qt's own file dialog as the operator reads it: the dates and sizes in the program's language,
// and every column of the detail list as wide as its heading and what it shows (the German
// headings and dates are longer than the room Qt gives them), the name taking the room left.
void FitFileDialog(QFileDialog& dialog) {
  auto* proxy = new ProgramLocaleFiles(&dialog);
  dialog.setProxyModel(proxy);
  auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (list == nullptr) return;
  QHeaderView* heads = list->header();
  heads->setStretchLastSection(false);
  heads->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < heads->count(); ++column) heads->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  // The files come in batches while the folder is read: the dialog grows once a batch is in.
  auto* grow = new QTimer(&dialog);
  grow->setSingleShot(true);
  grow->setInterval(0);
  QObject::connect(grow, &QTimer::timeout, &dialog, [&dialog, list] { GrowFileDialog(dialog, *list); });
  QObject::connect(proxy, &QAbstractItemModel::rowsInserted, grow, qOverload<>(&QTimer::start));
  if (auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel()))
    QObject::connect(files, &QFileSystemModel::directoryLoaded, grow, qOverload<>(&QTimer::start));
}

}  // namespace

QStringList QtNameFilters(const std::string& filter) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= filter.size()) {
    const size_t bar = filter.find('|', start);
    const std::string piece = filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (!piece.empty()) pieces.push_back(piece);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  QStringList out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string entry = pieces[i];
    if (i + 1 < pieces.size() && IsPatternList(pieces[i + 1])) {
      // A description and its patterns: Qt reads the patterns from the parentheses at the end.
      const std::string patterns = PatternsWithBlanks(pieces[++i]);
      if (!EndsWith(entry, "(" + patterns + ")")) entry += " (" + patterns + ")";
    } else if (IsPatternList(entry)) {
      entry = PatternsWithBlanks(entry);
    } else if (entry.find('(') == std::string::npos) {
      entry += " (*)";  // a description without patterns would be read as patterns itself
    }
    out << ToQString(entry);
  }
  if (out.isEmpty()) out << QStringLiteral("All Files (*)");
  return out;
}

QtDialogHost::QtDialogHost() : receiver_(MakeReceiver()), resourceDir_(ProgramFolder()) {}

QtDialogHost::~QtDialogHost() { receiver_.reset(); }

void QtDialogHost::SetParentWidget(QWidget* parent) { parent_ = parent; }

void QtDialogHost::SetResourceDir(std::string dir) {
  std::lock_guard<std::mutex> lock(mutex_);
  resourceDir_ = std::move(dir);
}

std::string QtDialogHost::ResourceDir() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return resourceDir_;
}

bool QtDialogHost::OnUiThread() const { return QThread::currentThread() == receiver_->thread(); }

void QtDialogHost::CallOnUiThread(const std::function<void()>& call) {
  // Qt's own buttons and dialogs speak the program's language, also in a window shown while the
  // program starts, before its main window exists.
  auto followed = [&call] {
    FollowProgramLanguage();
    call();
  };
  if (OnUiThread()) {
    followed();
    return;
  }
  // When the host goes away first, the queued call is dropped and the caller released unanswered.
  QMetaObject::invokeMethod(receiver_.get(), followed, Qt::BlockingQueuedConnection);
}

QWidget* QtDialogHost::DialogParent() const {
  // On top of whatever modal dialog is open (a message from a dialog's own check), else the main window.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return parent_.data();
}

int QtDialogHost::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  int answer = RefusingAnswer(type);
  CallOnUiThread([&] { answer = ShowMessageBox(DialogParent(), text, caption, type); });
  return answer;
}

int QtDialogHost::RunModal(dlg::DialogSession& session) {
  CallOnUiThread([&] {
    if (session.Ended()) return;
    DialogRenderer dialog(session, ResourceDir(), DialogParent());
    dialog.Run();
  });
  // Not shown at all (the host went away): nothing was confirmed.
  if (!session.Ended()) session.Cancel();
  return session.Result();
}

std::string QtDialogHost::SaveFileName(const std::string& filter, const std::string& defaultExt,
                                       const std::string& proposedName) {
  std::string chosen;
  CallOnUiThread([&] {
    QFileDialog dialog(DialogParent());
    // Qt's own dialog, as every file dialog of the program: a desktop's native one speaks the
    // desktop's language, not the program's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    FitFileDialog(dialog);
    dialog.setNameFilters(QtNameFilters(filter));
    if (!defaultExt.empty()) dialog.setDefaultSuffix(ToQString(defaultExt));
    // A proposed name with wildcards ("*.TXT") is a filter, not a name to offer.
    const QString proposed = QFile::decodeName(proposedName.c_str());
    if (!proposed.isEmpty() && !proposed.contains(QLatin1Char('*')) && !proposed.contains(QLatin1Char('?')))
      dialog.selectFile(proposed);
    while (dialog.exec() == QDialog::Accepted) {
      const QStringList files = dialog.selectedFiles();
      if (files.isEmpty()) return;
      const QFileInfo info(files.first());
      // The file itself may be new; the folder it goes into must be there.
      if (info.absoluteDir().exists()) {
        chosen = QFile::encodeName(info.absoluteFilePath()).toStdString();
        return;
      }
      const QString missing = GetLanguage() == LangGerman ? QStringLiteral("Der Ordner %1 existiert nicht.")
                                                          : QStringLiteral("The folder %1 does not exist.");
      ShowMessageBox(&dialog, FromQString(missing.arg(info.absolutePath())),
                     FromQString(dialog.windowTitle()), MB_OK | MB_ICONEXCLAMATION);
    }
  });
  return chosen;
}

std::string QtDialogHost::OpenFileName(const std::string& filter, const std::string& defaultExt,
                                       const std::string& proposedName) {
  std::string chosen;
  CallOnUiThread([&] {
    QFileDialog dialog(DialogParent());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);  // only a file that is there can be opened
    FitFileDialog(dialog);
    dialog.setNameFilters(QtNameFilters(filter));
    if (!defaultExt.empty()) dialog.setDefaultSuffix(ToQString(defaultExt));
    const QString proposed = QFile::decodeName(proposedName.c_str());
    if (!proposed.isEmpty() && !proposed.contains(QLatin1Char('*')) && !proposed.contains(QLatin1Char('?')))
      dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted) return;
    const QStringList files = dialog.selectedFiles();
    if (!files.isEmpty()) chosen = QFile::encodeName(QFileInfo(files.first()).absoluteFilePath()).toStdString();
  });
  return chosen;
}

QPageLayout ToPageLayout(const PageSetup& page) {
  if (page.IsPrinterDefault()) return QPageLayout();
  return QPageLayout(QPageSize(QSizeF(page.paperWidthMm, page.paperHeightMm), QPageSize::Millimeter),
                     page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(page.marginLeftMm, page.marginTopMm, page.marginRightMm, page.marginBottomMm),
                     QPageLayout::Millimeter);
}

PageSetup FromPageLayout(const QPageLayout& layout) {
  PageSetup page;
  if (!layout.isValid()) return page;
  const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
  const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
  page.paperWidthMm = paper.width();
  page.paperHeightMm = paper.height();
  page.landscape = layout.orientation() == QPageLayout::Landscape;
  page.marginLeftMm = margins.left();
  page.marginTopMm = margins.top();
  page.marginRightMm = margins.right();
  page.marginBottomMm = margins.bottom();
  return page;
}

void ApplyPageSetup(const PageSetup& page, QPrinter& printer) {
  const QPageLayout layout = ToPageLayout(page);
  if (!layout.isValid()) return;
  // A named size the printer knows keeps its name (A4, Letter); margins below the printer's
  // minimum are raised to it.
  const QPageSize::PageSizeId id =
      QPageSize::id(layout.pageSize().size(QPageSize::Millimeter), QPageSize::Millimeter, QPageSize::FuzzyMatch);
  printer.setPageSize(id != QPageSize::Custom ? QPageSize(id) : layout.pageSize());
  printer.setPageOrientation(layout.orientation());
  printer.setPageMargins(layout.margins(QPageLayout::Millimeter), QPageLayout::Millimeter);
}

void ApplyDefaultMargins(QPrinter& printer) {
  QPageLayout layout = printer.pageLayout();
  layout.setUnits(QPageLayout::Millimeter);
  const QMarginsF least = layout.minimumMargins();
  const QMarginsF margins(std::max(kDefaultPageMarginMm, least.left()), std::max(kDefaultPageMarginMm, least.top()),
                          std::max(kDefaultPageMarginMm, least.right()), std::max(kDefaultPageMarginMm, least.bottom()));
  printer.setPageMargins(margins, QPageLayout::Millimeter);
}

bool QtDialogHost::PageSetupDialog(PageSetup& page) {
  bool accepted = false;
  CallOnUiThread([&] {
    QPrinter printer(QPrinter::HighResolution);
    ApplyPageSetup(page, printer);
    // The dialog offers the margins a printout of the printer's default page gets.
    if (page.IsPrinterDefault()) ApplyDefaultMargins(printer);
    QPageSetupDialog dialog(&printer, DialogParent());
    if (dialog.exec() != QDialog::Accepted) return;
    page = FromPageLayout(printer.pageLayout());
    accepted = true;
  });
  return accepted;
}

}  // namespace kav
