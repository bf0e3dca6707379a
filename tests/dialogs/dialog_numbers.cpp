// Opens every item library's configuration dialogs and the dialogs their buttons open offscreen, in English and German,
// types letters into each number field the operator can reach and presses OK: the dialog stays open, says what the
// field takes and gives the field the focus back. A button that shows only a picture says what it does in its tooltip.
#include <dirent.h>
#include <stdlib.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Module.h"
#include "kav/qt/DialogRenderer.h"

namespace {

std::string g_folder;

using kav::test::PluginsIn;

bool IsNumberField(kav::dlg::ControlKind kind) {
  using kav::dlg::ControlKind;
  return kind == ControlKind::Int || kind == ControlKind::UInt || kind == ControlKind::Double;
}

// Draws each dialog as the program does (the dialogs a choice opens too) and types "abc" into one number field after
// the other, each time pressing OK and then putting the field's text back. Questions are answered OK and noted, file dialogs cancelled.
class LetterTypingHost : public kav::test::DialogWalker {
public:
  LetterTypingHost(std::string resourceDir, std::string library)
      : DialogWalker(3, Choices::Each), resourceDir_(std::move(resourceDir)), library_(std::move(library)) {}

  std::vector<std::string> faults;
  int fields = 0;

protected:
  void Opened(kav::dlg::DialogSession& session) override {
    path_.push_back(session.Model().Caption());
    kav::DialogRenderer dialog(session, resourceDir_);
    dialog.show();
    QApplication::processEvents();
    // A button showing its picture alone says what it does in its tooltip and to screen readers.
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
      if (!button->text().isEmpty() || button->icon().isNull()) continue;
      const QString tip = button->toolTip().trimmed();
      if (tip.isEmpty() || tip.count(QLatin1Char('.')) == tip.size() || button->accessibleName() != button->toolTip())
        faults.push_back(Where("button " + button->objectName().toStdString()) + ": a picture button with the tooltip \"" +
                         button->toolTip().toStdString() + "\"");
    }
    auto* ok = dialog.findChild<QPushButton*>(QString::number(kav::IDOK));
    const kav::dlg::DialogModel& model = session.Model();
    for (const kav::dlg::Control& c : model.Controls()) {
      if (session.Ended()) break;
      // A field bound to nothing keeps nothing (a value the tester does not take, shown only): there is nothing to refuse.
      if (!IsNumberField(c.kind) || c.offset < 0 || model.Find(c.id) != &c || !session.IsEnabled(c.id) ||
          !session.IsVisible(c.id))
        continue;
      auto* edit = dialog.findChild<QLineEdit*>(QString::number(c.id));
      if (edit == nullptr || !edit->isVisible()) continue;
      ++fields;
      const QString before = edit->text();
      const size_t told = MessagesShown();
      edit->setFocus(Qt::OtherFocusReason);
      edit->selectAll();
      QTest::keyClicks(edit, QStringLiteral("abc"));
      if (ok != nullptr) {
        ok->click();
      } else {
        QTest::keyClick(&dialog, Qt::Key_Return);
      }
      const std::string where = Where("field " + std::to_string(c.id));
      if (session.Ended()) {
        faults.push_back(where + ": OK took \"abc\" and closed the dialog");
        break;
      }
      const bool fraction = c.kind == kav::dlg::ControlKind::Double || c.fraction;
      const std::string wanted = fraction ? kav::dlg::MsgEnterNumber() : kav::dlg::MsgEnterInteger();
      const std::string said = MessagesShown() > told ? LastMessage() : std::string("nothing");
      if (said != wanted) faults.push_back(where + ": said \"" + said + "\", not \"" + wanted + "\"");
      if (dialog.focusWidget() != edit) faults.push_back(where + ": the focus did not come back to the field");
      edit->setFocus(Qt::OtherFocusReason);
      edit->selectAll();
      if (before.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Delete);
      } else {
        QTest::keyClicks(edit, before);
      }
    }
    dialog.hide();
  }
  void Closed(kav::dlg::DialogSession&, bool, int) override { path_.pop_back(); }

private:
  size_t MessagesShown() const {
    size_t count = 0;
    for (const Shown& shown : Log()) count += shown.kind == "message" ? 1 : 0;
    return count;
  }
  std::string LastMessage() const {
    const std::vector<Shown> log = Log();
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
      if (it->kind == "message") return it->text;
    }
    return {};
  }
  std::string Where(const std::string& what) const {
    std::string caption;
    for (const std::string& each : path_) caption += (caption.empty() ? "" : " > ") + each;
    return library_ + (kav::GetLanguage() == kav::LangGerman ? " (German): " : ": ") + caption + ", " + what;
  }

  std::string resourceDir_;
  std::string library_;
  std::vector<std::string> path_;
};

TEST(DialogNumbers, EveryNumberFieldRefusesLettersWithItsMessageAndTakesTheFocusBack) {
  const std::vector<std::string> plugins = PluginsIn(g_folder);
  ASSERT_FALSE(plugins.empty()) << "no plug-ins in " << g_folder;
  int fields = 0;
  for (const std::string& path : plugins) {
    std::string error;
    std::unique_ptr<kav::test::LoadedItem> loaded = kav::test::LoadedItem::Load(path, &error);
    if (!loaded) continue;  // an exporter or the GPIB library beside the items
    for (const int language : {kav::LangEnglish, kav::LangGerman}) {
      kav::SetLanguage(language);
      LetterTypingHost host(g_folder, loaded->Name());
      kav::SetDialogHost(&host);
      std::vector<uint8_t> params = loaded->DefaultParams();
      loaded->Item()->ConfigureTest(params.data());
      kav::SetDialogHost(nullptr);
      fields += host.fields;
      for (const std::string& fault : host.faults) ADD_FAILURE() << fault;
    }
  }
  kav::SetLanguage(kav::LangEnglish);
  std::printf("%d number fields typed into\n", fields);
  EXPECT_GT(fields, 0);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) g_folder = argv[1];
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
