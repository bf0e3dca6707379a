// Qt's own texts (standard buttons, file, print and preview dialogs) in the program's language.
#pragma once

namespace kav {

// Installs Qt's translation of its own texts for the language kav::GetLanguage() gives, or takes
// it away again for English, and makes Qt's default locale (dates in its windows) that language's. Does nothing while that language is the one already followed, so it
// may be called before every window; call it on the user-interface thread. False when the
// language's translation is not installed on this system: Qt's windows then stay English.
bool FollowProgramLanguage();

}  // namespace kav
