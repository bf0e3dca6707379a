// The phone lookup during a run: placement, the missing phone's administrator road and editor, the copy into the link.
#include "kav/attenuation/PhoneLookup.h"

#include <cstring>
#include <string_view>

#include "kav/Files.h"
#include "kav/Trace.h"
#include "kav/SubModuleLink.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/RunControl.h"
#include "kav/app/Sequencer.h"
#include "kav/attenuation/PathLossFiles.h"

namespace kav::attenuation {

namespace {

// A shortcut handed by address is read up to its terminator, and never further than this.
constexpr size_t kLongestShortcutText = ConfigRecord::PathSize - 1;

template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N - 1));
}

// What every road of one lookup shares: the settings as they were when the request came (both
// placement runs and the editor use this copy).
struct Context {
  CKavroApp& app;
  PhoneHandlingUi& ui;
  bool quiet;
  std::string programDir;
  TacEditorRequest tacRequest;  // the directory settings too

  Context(CKavroApp& a, PhoneHandlingUi& u, bool q, int32_t tac = 0)
      : app(a),
        ui(u),
        quiet(q),
        programDir(a.config->programDir),
        tacRequest(MakeTacEditorRequest(*a.config, tac)) {}
};

template <typename Entry>
struct Placement {
  bool ok = true;  // the dialog closed with OK
  bool found = false;
  Entry entry{};
};

// One run of a placement dialog: read the database, find the phone, show it unless quiet. A
// phone that is missing (or a database that cannot be read) closes the dialog at once with OK.
template <typename Entry, typename List, typename Read, typename Find>
Placement<Entry> Place(const Context& c, int dialogId, const std::string& key, const TableLocation& where, Read read,
                       Find find, const char* what) {
  Placement<Entry> p;
  List list;
  if (!read(list, where)) return p;
  const int index = find(list);
  if (index < 0) {
    kav::Trace("%s not found in database\n", what);
    return p;
  }
  kav::Trace("%s found in database (index %i)\n", what, index);
  p.found = true;
  p.entry = list.GetAt(index);
  if (c.quiet) return p;
  PlacementView view;
  view.dialogId = dialogId;
  view.key = key;
  view.position = FieldText(p.entry.Position);
  view.picturePath = PlacementPicturePath(c.tacRequest.bitmapDir, c.programDir, FieldText(p.entry.Picturefile));
  p.ok = c.ui.ShowPlacement(view);
  return p;
}

// The missing phone: when a password is set, the administrator question and the password
// guard the editor, and declining either stops the run. The settings are locked again after
// the administrator road, whatever the prompt left.
bool MayEnterPhone(const Context& c) {
  if (!c.app.config->passwordActive) return true;
  if (c.ui.AskProceedAsAdministrator() && c.ui.CheckPassword(c.app)) {
    c.app.passwordEntered = false;
    return true;
  }
  kav::Trace("Kavro: phone not in the database and no administrator; the run stops\n");
  // A compare-and-swap from the running modes only: a run that has ended meanwhile stays idle.
  kav::app::RequestStop(c.app);
  return false;
}

// The common road of the three lookups. `place` runs the placement dialog, `enter` the editor
// for a new phone, `store` copies an entry into the link.
template <typename Entry, typename PlaceFn, typename EnterFn, typename StoreFn>
void ApplyEntry(const Context& c, PlaceFn place, EnterFn enter, StoreFn store) {
  if (c.app.link == nullptr) {
    kav::Trace("Kavro: no link for the path-loss lookup\n");
    return;
  }
  const Placement<Entry> first = place();
  if (!first.ok) return;  // declined placement: the link keeps its entry
  if (first.found) {
    store(first.entry);
    return;
  }
  if (!MayEnterPhone(c)) return;
  Entry entered{};
  if (!enter(entered)) return;
  // The new phone is shown where it belongs; the editor's entry counts even when the second
  // lookup does not find it (its append failed), since the operator gave its values.
  const Placement<Entry> second = place();
  if (!second.ok) return;
  store(entered);
}

}  // namespace

PhoneHandlingUi::~PhoneHandlingUi() = default;

bool PhoneHandlingUi::CheckPassword(CKavroApp& app) { return app.CheckPassword(); }

TacEditorRequest MakeTacEditorRequest(const ConfigRecord& config, int32_t tac) {
  TacEditorRequest r;
  r.tablePath = kav::app::SequenceDirectory(config);
  r.tac = tac;
  r.databaseDir = FieldText(config.tacDatabaseDir);
  r.bitmapDir = FieldText(config.tacBitmapDir);
  return r;
}

ShortcutEditorRequest MakeShortcutEditorRequest(const ConfigRecord& config, const std::string& shortcut) {
  ShortcutEditorRequest r;
  r.tablePath = kav::app::SequenceDirectory(config);
  r.shortcutIniPath = kav::JoinPath(r.tablePath, "Shortcut.ini");
  r.shortcut = shortcut;
  r.databaseDir = FieldText(config.tacDatabaseDir);
  r.bitmapDir = FieldText(config.tacBitmapDir);
  r.sectionNumber = config.phoneListSection;
  return r;
}

AttenuationMode AttenuationModeOf(const ConfigRecord& config) {
  const int32_t options = config.options.load();
  if (options & OptionAttenuationByTac) return AttModeTac;
  if (options & OptionAttenuationByShortcut) return AttModeShortcut;
  return AttModeNone;
}

kav::LRESULT ApplyPhoneEntryMessage(CKavroApp& app, kav::WPARAM wParam, kav::LPARAM lParam, bool quiet,
                                    PhoneHandlingUi& ui) {
  const int32_t options = app.config->options.load();
  // A TAC request carries a number: it is never read as a text, also when lookup by shortcut
  // is set as well.
  if ((options & OptionAttenuationByTac) && lParam == 0) {
    ApplyTacEntry(app, static_cast<int32_t>(wParam), quiet, ui);
    return 0;
  }
  if (options & OptionAttenuationByShortcut) {
    const auto* text = reinterpret_cast<const char*>(wParam);
    const std::string shortcut = text != nullptr ? std::string(text, strnlen(text, kLongestShortcutText)) : std::string();
    if (lParam == 0) ApplyShortcutEntry(app, shortcut, quiet, ui);
    else ApplyC2kShortcutEntry(app, shortcut, quiet, ui);
  }
  return 0;
}

void ApplyTacEntry(CKavroApp& app, int32_t tac, bool quiet, PhoneHandlingUi& ui) {
  const Context c(app, ui, quiet, tac);
  const TableLocation where{c.programDir, c.tacRequest.databaseDir, c.programDir};
  ApplyEntry<TacAttenuationEntry>(
      c,
      [&] {
        return Place<TacAttenuationEntry, TacAttenuationList>(
            c, kDlgHandlingTac, std::to_string(tac), where,
            [](TacAttenuationList& l, const TableLocation& w) { return GetAttenuationList(l, w, ReadTraces::Placement); },
            [tac](const TacAttenuationList& l) { return FindTac(l, tac); }, "TAC");
      },
      [&](TacAttenuationEntry& entry) { return ui.EnterTacPhone(c.tacRequest, entry); },
      [&](const TacAttenuationEntry& entry) { app.link->TacEntry = entry; });
}

void ApplyShortcutEntry(CKavroApp& app, const std::string& shortcut, bool quiet, PhoneHandlingUi& ui) {
  const Context c(app, ui, quiet);
  // This dialog has always resolved a relative database setting against the sequence directory.
  const TableLocation where{c.programDir, c.tacRequest.databaseDir, c.tacRequest.tablePath};
  ApplyEntry<ShortcutAttenuationEntry>(
      c,
      [&] {
        return Place<ShortcutAttenuationEntry, ShortcutAttenuationList>(
            c, kDlgHandlingGsmWcdma, shortcut, where, ReadShortcutDatabase,
            [&shortcut](const ShortcutAttenuationList& l) { return FindShortcut(l, shortcut); }, "Shortcut");
      },
      [&](ShortcutAttenuationEntry& entry) {
        return ui.EnterShortcutPhone(MakeShortcutEditorRequest(*app.config, shortcut), entry);
      },
      [&](const ShortcutAttenuationEntry& entry) { app.link->ShortcutEntry = entry; });
}

void ApplyC2kShortcutEntry(CKavroApp& app, const std::string& shortcut, bool quiet, PhoneHandlingUi& ui) {
  const Context c(app, ui, quiet);
  const TableLocation where{c.programDir, c.tacRequest.databaseDir, c.programDir};
  ApplyEntry<C2kAttenuationEntry>(
      c,
      [&] {
        return Place<C2kAttenuationEntry, C2kAttenuationList>(
            c, kDlgHandlingC2k, shortcut, where, ReadC2kDatabase,
            [&shortcut](const C2kAttenuationList& l) { return FindShortcut(l, shortcut); }, "Shortcut");
      },
      [&](C2kAttenuationEntry& entry) { return ui.EnterC2kPhone(MakeShortcutEditorRequest(*app.config, shortcut), entry); },
      [&](const C2kAttenuationEntry& entry) { app.link->C2kEntry = entry; });
}

std::vector<UnreadLine> UnreadPhoneDatabaseLines(const ConfigRecord& config) {
  std::vector<UnreadLine> unread;
  const int32_t options = config.options.load();
  const std::string programDir = config.programDir;
  const std::string databaseDir = FieldText(config.tacDatabaseDir);
  const auto take = [&unread](const auto& list) {
    unread.insert(unread.end(), list.UnreadLines().begin(), list.UnreadLines().end());
  };
  // The databases the lookups of a run read, where they read them.
  if (options & OptionAttenuationByTac) {
    TacAttenuationList tacs;
    GetAttenuationList(tacs, TableLocation{programDir, databaseDir, programDir});
    take(tacs);
  }
  if (options & OptionAttenuationByShortcut) {
    ShortcutAttenuationList shortcuts;
    ReadShortcutDatabase(shortcuts, TableLocation{programDir, databaseDir, kav::app::SequenceDirectory(config)});
    take(shortcuts);
    C2kAttenuationList c2k;
    ReadC2kDatabase(c2k, TableLocation{programDir, databaseDir, programDir});
    take(c2k);
  }
  return unread;
}

void TellUnreadPhoneDatabaseLines(const ConfigRecord& config) { TellUnreadLines(UnreadPhoneDatabaseLines(config)); }

void EditTacEntry(CKavroApp& app, int32_t tac, const TacAttenuationEntry& entry, PhoneHandlingUi& ui) {
  const TacEditorRequest request = MakeTacEditorRequest(*app.config, tac);
  if (ui.CheckPassword(app)) ui.EditTacPhone(request, entry);
}

}  // namespace kav::attenuation
