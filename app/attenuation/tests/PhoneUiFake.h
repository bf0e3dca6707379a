// A scripted PhoneHandlingUi: answers the placement, the administrator question and the editors from queues and records every call.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "kav/attenuation/PhoneLookup.h"
#include "kav/app/KavroApp.h"

namespace pltest {

// Each override notes its call before it answers, so `calls` shows the order of the whole road,
// also for steps that were declined. The requests, views and given entries are kept apart for
// tests that look at their values.
class ScriptedPhoneUi : public kav::attenuation::PhoneHandlingUi {
public:
  using TacEditor = std::function<bool(const kav::attenuation::TacEditorRequest&, TacAttenuationEntry&)>;
  using ShortcutEditor = std::function<bool(const kav::attenuation::ShortcutEditorRequest&, ShortcutAttenuationEntry&)>;
  using C2kEditor = std::function<bool(const kav::attenuation::ShortcutEditorRequest&, C2kAttenuationEntry&)>;

  std::deque<bool> placements;     // ShowPlacement answers; none queued: OK
  std::deque<bool> administrator;  // AskProceedAsAdministrator; none queued: "Stop the tests"
  TacEditor enterTac;              // unset: the editor is cancelled
  ShortcutEditor enterShortcut;
  C2kEditor enterC2k;

  std::vector<std::string> calls;  // "placement <dialog> <key>", "administrator", "password", "editor <dialog>"
  std::vector<kav::attenuation::PlacementView> views;
  std::vector<kav::attenuation::TacEditorRequest> tacRequests;
  // Filled by both the GSM/WCDMA and the cdma2000 editor; the matching text in `calls` tells which
  // one was asked.
  std::vector<kav::attenuation::ShortcutEditorRequest> shortcutRequests;
  std::vector<TacAttenuationEntry> editedEntries;

  bool ShowPlacement(const kav::attenuation::PlacementView& view) override {
    calls.push_back("placement " + std::to_string(view.dialogId) + " " + view.key);
    views.push_back(view);
    return Take(placements, true);
  }
  bool AskProceedAsAdministrator() override {
    calls.push_back("administrator");
    return Take(administrator, false);
  }
  bool EnterTacPhone(const kav::attenuation::TacEditorRequest& request, TacAttenuationEntry& entry) override {
    calls.push_back("editor 9009");
    tacRequests.push_back(request);
    // Calling an empty std::function would throw, so the first half of the condition turns an
    // unset editor into a cancelled one.
    return enterTac && enterTac(request, entry);
  }
  bool EnterShortcutPhone(const kav::attenuation::ShortcutEditorRequest& request, ShortcutAttenuationEntry& entry) override {
    calls.push_back("editor 9021");
    shortcutRequests.push_back(request);
    return enterShortcut && enterShortcut(request, entry);
  }
  bool EnterC2kPhone(const kav::attenuation::ShortcutEditorRequest& request, C2kAttenuationEntry& entry) override {
    calls.push_back("editor 9019");
    shortcutRequests.push_back(request);
    return enterC2k && enterC2k(request, entry);
  }
  // There is no answer to script, since this call returns nothing; the entry is copied so that a
  // test can compare it afterwards.
  void EditTacPhone(const kav::attenuation::TacEditorRequest& request, const TacAttenuationEntry& given) override {
    calls.push_back("editor 9009 given");
    tacRequests.push_back(request);
    editedEntries.push_back(given);
  }
  // Not scripted: after the note the base class asks the application, so the password state of the
  // app decides the answer.
  bool CheckPassword(CKavroApp& app) override {
    calls.push_back("password");
    return PhoneHandlingUi::CheckPassword(app);
  }

private:
  // Answers are used up from the front, and an empty queue gives the default. With placements
  // {true, false} the first dialog closes with OK, the second is declined and a third gets OK
  // again.
  static bool Take(std::deque<bool>& queue, bool otherwise) {
    if (queue.empty()) return otherwise;
    const bool answer = queue.front();
    queue.pop_front();
    return answer;
  }
};

}  // namespace pltest
