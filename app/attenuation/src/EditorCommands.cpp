// The menu commands of the path-loss tables: the editor is prepared first, then the password is asked, then it runs.
#include "kav/attenuation/EditorCommands.h"

#include "kav/Format.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"

namespace kav::attenuation {

namespace {

// The shortcut editors from the menu: the section number stays unless the editor closes with OK.
template <typename Run>
void RunShortcutEditor(CKavroApp& app, PathLossEditorUi& ui, Run run) {
  ConfigRecord& config = *app.config;
  const ShortcutEditorRequest request = MakeShortcutEditorRequest(config, std::string());
  if (!ui.CheckPassword(app)) return;
  int32_t section = request.sectionNumber;
  if (run(request, section)) config.phoneListSection = section;
}

}  // namespace

PathLossEditorUi::~PathLossEditorUi() = default;

bool PathLossEditorUi::CheckPassword(CKavroApp& app) { return app.CheckPassword(); }

void OnSpecificAttenuationGsmWcdma(CKavroApp& app, PathLossEditorUi& ui) {
  const int32_t options = app.config->options.load();
  if (options & OptionAttenuationByTac) {
    const TacEditorRequest request = MakeTacEditorRequest(*app.config, 0);
    if (ui.CheckPassword(app)) ui.RunTacDatabaseEditor(request);
    return;
  }
  if (options & OptionAttenuationByShortcut) {
    RunShortcutEditor(app, ui, [&ui](const ShortcutEditorRequest& r, int32_t& s) { return ui.RunShortcutDatabaseEditor(r, s); });
  }
}

void OnSpecificAttenuationC2k(CKavroApp& app, PathLossEditorUi& ui) {
  if ((app.config->options.load() & OptionAttenuationByShortcut) == 0) return;
  RunShortcutEditor(app, ui, [&ui](const ShortcutEditorRequest& r, int32_t& s) { return ui.RunC2kDatabaseEditor(r, s); });
}

void OnDefaultAttenuationGsmWcdma(CKavroApp& app, PathLossEditorUi& ui) {
  const std::string directory = kav::FieldText(app.config->tacDatabaseDir);
  if (ui.CheckPassword(app)) ui.RunDefaultEditor(directory);
}

void OnDefaultAttenuationC2k(CKavroApp& app, PathLossEditorUi& ui) {
  const std::string directory = kav::FieldText(app.config->tacDatabaseDir);
  if (ui.CheckPassword(app)) ui.RunDefaultC2kEditor(directory);
}

}  // namespace kav::attenuation
