// The Qt drawing of a declarative dialog: widgets that forward the operator's input to the session.
#pragma once
#include <QDialog>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kav/DialogModel.h"

class QButtonGroup;
class QHBoxLayout;
class QVBoxLayout;
class QPixmap;
class QScrollArea;
class QShowEvent;
class QTabWidget;

namespace kav {

// Draws the session's model as a modal dialog. The session holds all the logic; the
// widgets only forward what the operator does and show what the session holds after it.
// Every widget of a control is named by the control's id (objectName "1001"); the buttons of
// a radio group by the id and the choice's index ("1008.0", "1008.1", ...).
class DialogRenderer : public QDialog {
public:
  // `resourceDir`: the folder the module's bitmap files are relative to.
  DialogRenderer(dlg::DialogSession& session, std::string resourceDir, QWidget* parent = nullptr);
  ~DialogRenderer() override;

  // Shows the dialog modally until the session ends; returns the session's end code.
  int Run();

  // A computed picture its caller draws itself (scaled into a framed preview, say): `draw` is
  // called instead of showing the control's image whenever the picture is shown anew.
  void SetPictureDrawer(int id, std::function<void()> draw) { pictureDrawers_[id] = std::move(draw); }

  // Enter and Escape (and closing the window) act as the OK and Cancel buttons do.
  void accept() override;
  void reject() override;

protected:
  // The dialog fits the screen it opens on (see FitToScreen).
  void showEvent(QShowEvent* event) override;

private:
  struct Shown {
    QWidget* widget = nullptr;     // the control's widget (a radio group's box, a page), or null
    std::vector<QWidget*> parts;   // a radio group's buttons, by choice
    QButtonGroup* group = nullptr; // a radio group's exclusivity
    int tab = -1;                  // a page's tab
    bool paired = false;           // a label shown beside the control it names
    bool iconic = false;           // a button showing its picture in place of its caption
  };
  // The dialog itself or one of its pages: its frames, and the loose controls between them,
  // stand in columns side by side, read down a column, then the next.
  // What a column holds whole: a frame, or a row of loose controls (a label and its field, one
  // control across, a table of controls side by side), with the row a label alone heads.
  struct Piece {
    QWidget* frame = nullptr;
    int run = -1;  // loose rows: which run of loose controls between frames they belong to
    std::vector<std::pair<QWidget*, QWidget*>> rows;  // label (or null) and field
  };
  struct Sheet {
    QWidget* holder = nullptr;
    QHBoxLayout* columns = nullptr;
    std::vector<Piece> pieces;  // in declaration order, the order of the focus too
  };
  void Build();
  // Lists as wide as their widest line; the frames in as few columns as let the dialog fit the
  // screen's free area; the dialog no larger than that area, its body scrolling when the
  // controls need more.
  void FitToScreen();
  // The pieces of a sheet as the dialog was built, in one column, into `built`.
  void TakePieces(Sheet& sheet, QVBoxLayout* built);
  // Puts the sheet's pieces into `count` columns, the tallest column as short as can be.
  void Arrange(Sheet& sheet, int count);
  // The dialog's wish once its layouts take the present arrangement.
  QSize Wanted();
  QWidget* MakeWidget(size_t index);
  QWidget* MakeLabel(size_t index);
  QWidget* MakeButton(size_t index);
  QPixmap LoadPicture(int bitmapId) const;
  // Puts a button's picture (its image, else its bitmap) on it in place of its caption.
  void ShowButtonImage(size_t index);
  static QPixmap ToPixmap(const Bitmap& bitmap);
  void RefreshAll();
  void RefreshControl(size_t index);
  template <class F> void Forward(F&& change, bool okAttempt = false);
  void AfterChange(bool okAttempt);
  void FocusControl(int id);
  // A key typed into byte field `index` ('\b': Backspace), and the focus and caret after it.
  void ByteFieldKey(size_t index, char key);

  dlg::DialogSession& session_;
  std::string resourceDir_;
  std::vector<Shown> shown_;
  std::vector<Sheet> sheets_;  // the dialog's own (first), then its pages
  std::map<int, std::function<void()>> pictureDrawers_;
  QTabWidget* tabs_ = nullptr;
  QScrollArea* body_ = nullptr;
  unsigned shownRevision_ = 0;
  // > 0 while a change is forwarded: a message box it shows moves the focus, which is no operator's move.
  int forwarding_ = 0;
};

}  // namespace kav
