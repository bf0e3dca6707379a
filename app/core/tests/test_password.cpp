// Tests of the configuration password: stored form, the prompt (CheckPassword) and the password setting command.
#include <gtest/gtest.h>

#include <crypt.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Ini.h"
#include "kav/Module.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/Password.h"

namespace {
std::atomic<int> g_hashesComputed{0};
}  // namespace

// Every hash the program computes goes through crypt_rn: this definition stands in front of the
// library's, counts the call and passes it on, so that a test can tell that a stored value was
// refused from its text, without the library spending its cost on it.
extern "C" char* crypt_rn(const char* phrase, const char* setting, void* data, int size) noexcept {
  using CryptFn = char* (*)(const char*, const char*, void*, int);
  static const auto library = reinterpret_cast<CryptFn>(dlsym(RTLD_NEXT, "crypt_rn"));
  ++g_hashesComputed;
  return library != nullptr ? library(phrase, setting, data, size) : nullptr;
}

namespace {

namespace fs = std::filesystem;
using kav::dlg::DialogSession;

constexpr int kEditPassword = 1074;
constexpr int kCheckKeep = 1217;
constexpr int kEditInput = 1037;
constexpr int kEditRepetition = 1038;
constexpr int kCheckActivate = 1039;

const char kInvalid[] = "The entered password is invalid!";
const char kNotEqual[] = "The entered password and it's repetition are not equal!";
const char kTooShort[] = "The entered password is too short!";

class PasswordTest : public testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kav_password_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    kav::SetLanguage(kav::LangEnglish);
    kav::SetDialogHost(&host_);
    Restart();
  }
  void TearDown() override {
    kav::SetDialogHost(nullptr);
    app_.reset();
    fs::remove_all(dir_);
  }
  // A fresh application object over the same folder, as after a restart.
  void Restart() {
    app_ = std::make_unique<CKavroApp>();
    app_->config->programDir = dir_;
    app_->LoadSettings();
  }
  std::string IniText() const {
    std::ifstream in(dir_ + "/Kavro.ini", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string StoredForm() const {
    kav::IniFile ini(dir_ + "/Kavro.ini");
    ini.Load();
    return ini.GetString("Application Settings", "Password", "<none>");
  }
  // The operator types into the prompt and presses OK (or Cancel).
  void QueueEntry(const std::string& text, bool keepProtected, int button = kav::IDOK) {
    host_.QueueDialog([=, this](DialogSession& s) {
      EXPECT_EQ(s.Model().DialogId(), 140);
      EXPECT_EQ(s.GetText(kEditPassword), "") << "the prompt opens empty";
      EXPECT_EQ(s.GetCheck(kCheckKeep), (app_->config->options & 0x8) != 0);
      s.SetText(kEditPassword, text);
      s.SetCheck(kCheckKeep, keepProtected);
      s.Click(button);
      return button;
    });
  }
  // `reopened`: the dialog opens again after a refused entry, with "&Activate" as it was left
  // (checked, since only an activated entry is refused); otherwise it shows the stored state.
  void QueueSetting(const std::string& input, const std::string& repetition, bool activate, int button = kav::IDOK,
                    bool reopened = false) {
    host_.QueueDialog([=, this](DialogSession& s) {
      EXPECT_EQ(s.Model().DialogId(), 135);
      EXPECT_EQ(s.GetText(kEditInput), "");
      EXPECT_EQ(s.GetText(kEditRepetition), "");
      EXPECT_EQ(s.GetCheck(kCheckActivate), reopened || app_->config->passwordActive != 0);
      s.SetText(kEditInput, input);
      s.SetText(kEditRepetition, repetition);
      s.SetCheck(kCheckActivate, activate);
      s.Click(button);
      return button;
    });
  }
  // Sets a password through the command while none is set.
  void SetPassword(const std::string& text) {
    QueueSetting(text, text, true);
    ASSERT_TRUE(app_->OnPasswordSetting());
    ASSERT_TRUE(app_->config->passwordActive);
    host_.ClearLog();
  }
  std::vector<std::string> Shown(const char* kind) const {
    std::vector<std::string> out;
    for (const auto& s : host_.Log()) {
      if (s.kind == kind) out.push_back(s.text);
    }
    return out;
  }

  std::string dir_;
  kav::ScriptedDialogHost host_;
  std::unique_ptr<CKavroApp> app_;
};

TEST(PasswordForm, TheStoredFormsAreTold) {
  const std::string def = kav::app::DefaultPasswordForm();
  ASSERT_EQ(def.size(), 40u);
  EXPECT_EQ(def.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  std::string hash;
  ASSERT_TRUE(kav::app::HashPassword("abcd", hash));
  std::string lower = def;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  struct Case {
    std::string stored;
    kav::app::PasswordForm form;
  } const cases[] = {
      {"", kav::app::PasswordForm::None},
      {def, kav::app::PasswordForm::None},
      {lower, kav::app::PasswordForm::None},
      {hash, kav::app::PasswordForm::Hash},
      {"0123456789ABCDEF0123456789ABCDEF01234567", kav::app::PasswordForm::Scrambled},  // an older station's form
      {"0123456789abcdef0123456789abcdef01234567", kav::app::PasswordForm::Scrambled},
      {"0123456789ABCDEF0123456789ABCDEF0123456", kav::app::PasswordForm::Unknown},  // a digit short
      {"0123456789ABCDEF0123456789ABCDEF0123456G", kav::app::PasswordForm::Unknown},
      {"$y$broken", kav::app::PasswordForm::Unknown},
      {"abcd", kav::app::PasswordForm::Unknown},  // clear text put in by hand is no hash
  };
  for (const Case& k : cases) {
    EXPECT_EQ(kav::app::ClassifyPasswordForm(k.stored), k.form) << k.stored;
    EXPECT_EQ(kav::app::PasswordFormIsSet(k.stored), k.form != kav::app::PasswordForm::None) << k.stored;
  }
}

// The setting the library makes for its cost count `count` ("$y$" and the parameters, '$', a salt).
std::string LibrarySetting(unsigned long count) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  const char* made = crypt_gensalt_rn("$y$", count, nullptr, 0, setting, sizeof setting);
  return made != nullptr ? made : "";
}

// A real hash of `phrase` at the library's cost count `count`.
std::string LibraryHash(unsigned long count, const char* phrase) {
  auto data = std::make_unique<crypt_data>();
  const char* out = crypt_rn(phrase, LibrarySetting(count).c_str(), data.get(), sizeof *data);
  return out != nullptr && out[0] != '*' ? out : "";
}

const std::string kSalt = "abcdefghijklmnopqrstuv";
const std::string kHashPart(43, 'A');

// Values of "Password" that the program refuses from their text: out of bounds, incomplete or no
// hash of the kind it writes. The hashing library is never asked, whatever the value costs.
struct StoredCase {
  const char* name;
  std::string stored;
};
std::vector<StoredCase> UncheckableValues() {
  return {
      {"the library's count 8: twice the margin", LibrarySetting(8) + "$" + kHashPart},
      {"the library's top count 11: 1 GiB", LibrarySetting(11) + "$" + kHashPart},
      {"huge cost: N of 2^22, 40 s and 16 GiB", "$y$jJT$" + kSalt + "$" + kHashPart},
      {"huge memory: r of 64 at N of 2^16", "$y$jDz$" + kSalt + "$" + kHashPart},
      {"further parameters the program never sets", "$y$j9T5.$" + kSalt + "$" + kHashPart},
      {"another flavour", "$y$i9T$" + kSalt + "$" + kHashPart},
      {"no hash part", "$y$j9T$$"},
      {"a salt and no hash part", "$y$j9T$" + kSalt + "$"},
      {"a setting alone", "$y$j9T$" + kSalt},
      {"a hash part and no salt", "$y$j9T$$" + kHashPart},
      {"hash part one short", "$y$j9T$" + kSalt + "$" + kHashPart.substr(1)},
      {"hash part one long", "$y$j9T$" + kSalt + "$" + kHashPart + "A"},
      {"a character outside the alphabet", "$y$j9T$" + kSalt + "$" + kHashPart.substr(1) + "!"},
      {"garbage after the prefix", "$y$broken"},
      {"the prefix alone", "$y$"},
      {"clear text put in by hand", "abcd"},
  };
}

TEST(PasswordForm, ValuesOutOfBoundsOrIncompleteCannotBeCheckedAndCostNoHashing) {
  // The program's own hashes, and those of up to four times their memory, are checked.
  std::string own;
  ASSERT_TRUE(kav::app::HashPassword("abcd", own));
  const std::string margin = LibraryHash(7, "ABCD");
  ASSERT_FALSE(margin.empty());
  for (const std::string& stored : {own, margin}) {
    SCOPED_TRACE(stored);
    g_hashesComputed = 0;
    EXPECT_EQ(kav::app::ClassifyPasswordForm(stored), kav::app::PasswordForm::Hash);
    EXPECT_EQ(g_hashesComputed, 1) << "the count sees the library's work";
    EXPECT_TRUE(kav::app::VerifyPassword("abcd", stored));
  }

  for (const StoredCase& c : UncheckableValues()) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.stored.size(), static_cast<size_t>(ConfigRecord::PasswordSize));
    g_hashesComputed = 0;
    EXPECT_EQ(kav::app::ClassifyPasswordForm(c.stored), kav::app::PasswordForm::Unknown);
    EXPECT_TRUE(kav::app::PasswordFormIsSet(c.stored)) << "a value nobody can check still protects";
    EXPECT_FALSE(kav::app::VerifyPassword("abcd", c.stored));
    EXPECT_EQ(g_hashesComputed, 0) << "refused from the text alone";
  }
}

TEST(PasswordForm, HashesAreSaltedYescryptAndFollowTheTextRules) {
  std::string a, b;
  ASSERT_TRUE(kav::app::HashPassword("abcd", a));
  ASSERT_TRUE(kav::app::HashPassword("abcd", b));
  EXPECT_EQ(a.rfind("$y$", 0), 0u) << a;
  EXPECT_NE(a, b) << "every hash has its own salt";
  EXPECT_LT(a.size(), static_cast<size_t>(ConfigRecord::PasswordSize));
  EXPECT_EQ(a.find("abcd"), std::string::npos);
  EXPECT_EQ(a.find("ABCD"), std::string::npos);

  const std::string twentyFive = "abcdefghijklmnopqrstuvwxy";
  std::string longForm;
  ASSERT_TRUE(kav::app::HashPassword(twentyFive, longForm));
  struct Case {
    const std::string* form;
    std::string entered;
    bool ok;
  } const cases[] = {
      {&a, "abcd", true},   {&a, "ABCD", true},   {&a, "aBcD", true},  {&b, "abcd", true},
      {&a, "abcde", false}, {&a, "abc", false},   {&a, "", false},     {&a, "abce", false},
      // Only the first 20 characters count.
      {&longForm, twentyFive.substr(0, 20), true}, {&longForm, twentyFive, true},
      {&longForm, "ABCDEFGHIJKLMNOPQRST-more", true}, {&longForm, twentyFive.substr(0, 19), false},
      // A form that is no hash never matches, whatever is entered.
      {nullptr, "", false},
  };
  for (const Case& k : cases) {
    const std::string stored = k.form ? *k.form : std::string(kav::app::DefaultPasswordForm());
    EXPECT_EQ(kav::app::VerifyPassword(k.entered, stored), k.ok) << k.entered;
  }
  EXPECT_EQ(kav::app::NormalizePassword("ab\xE4\xFF" "cdefghijklmnopqrstuvwxyz"), "AB\xC4\x9F" "CDEFGHIJKLMNOPQR");
  EXPECT_TRUE(kav::app::SamePasswordText("Abc\xF6", "aBC\xD6"));
  EXPECT_FALSE(kav::app::SamePasswordText("abcd", "abcde"));
}

TEST_F(PasswordTest, WithoutAPasswordEveryCheckPassesWithoutADialog) {
  EXPECT_FALSE(app_->config->passwordActive);
  EXPECT_TRUE(app_->CheckPassword());
  EXPECT_TRUE(app_->CheckPassword());
  EXPECT_TRUE(host_.Log().empty());
  // The password command's first dialog is the configuration dialog itself.
  QueueSetting("", "", false, kav::IDCANCEL);
  EXPECT_FALSE(app_->OnPasswordSetting());
  EXPECT_EQ(Shown("dialog"), std::vector<std::string>{"Configure Password"});
}

TEST_F(PasswordTest, SettingStoresASaltedHashAtOnceAndNeverTheClearText) {
  QueueSetting("abcd", "ABCD", true);  // input and repetition compare without regard to case
  ASSERT_TRUE(app_->OnPasswordSetting());
  EXPECT_TRUE(Shown("message").empty());
  EXPECT_TRUE(app_->config->passwordActive);
  EXPECT_FALSE(app_->passwordEntered) << "setting the password does not unlock";
  const std::string form = app_->config->password;
  EXPECT_EQ(form.rfind("$y$", 0), 0u);
  // Written to the file at once, as the hash.
  EXPECT_EQ(StoredForm(), form);
  const std::string text = IniText();
  EXPECT_EQ(text.find("abcd"), std::string::npos);
  EXPECT_EQ(text.find("ABCD"), std::string::npos);
  // Still protected after a restart.
  Restart();
  EXPECT_TRUE(app_->config->passwordActive);
  EXPECT_STREQ(app_->config->password, form.c_str());
}

TEST_F(PasswordTest, ThePromptAcceptsThePasswordInAnyCaseAndRefusesEverythingElse) {
  SetPassword("abcd");
  struct Case {
    std::string entered;
    bool ok;
  } const cases[] = {
      {"abcd", true}, {"ABCD", true}, {"AbcD", true}, {"abcde", false}, {"abc", false}, {"", false}, {"abce", false},
  };
  for (const Case& k : cases) {
    host_.ClearLog();
    app_->passwordEntered = false;
    QueueEntry(k.entered, true);
    EXPECT_EQ(app_->CheckPassword(), k.ok) << k.entered;
    EXPECT_EQ(Shown("dialog"), std::vector<std::string>{"Enter Password"});
    EXPECT_EQ(Shown("message"), k.ok ? std::vector<std::string>{} : std::vector<std::string>{kInvalid}) << k.entered;
    EXPECT_FALSE(app_->passwordEntered);
  }
}

TEST_F(PasswordTest, CancelRefusesWithoutAMessage) {
  SetPassword("abcd");
  QueueEntry("abcd", false, kav::IDCANCEL);
  EXPECT_FALSE(app_->CheckPassword());
  EXPECT_TRUE(Shown("message").empty());
  EXPECT_FALSE(app_->passwordEntered);
  // Without a dialog host nothing is ever taken as confirmed.
  kav::SetDialogHost(nullptr);
  EXPECT_FALSE(app_->CheckPassword());
}

TEST_F(PasswordTest, KeepPasswordProtectedAsksAgainAtEveryCheck) {
  SetPassword("abcd");
  QueueEntry("abcd", true);
  EXPECT_TRUE(app_->CheckPassword());
  EXPECT_TRUE(app_->config->options & OptionKeepPasswordProtected);
  EXPECT_FALSE(app_->passwordEntered);
  QueueEntry("abcd", true);  // the check box now opens checked
  EXPECT_TRUE(app_->CheckPassword());
  EXPECT_EQ(Shown("dialog").size(), 2u);

  // Unchecked: unlocked until the program ends, no further prompt.
  QueueEntry("ABCD", false);
  EXPECT_TRUE(app_->CheckPassword());
  EXPECT_FALSE(app_->config->options & OptionKeepPasswordProtected);
  EXPECT_TRUE(app_->passwordEntered);
  host_.ClearLog();
  EXPECT_TRUE(app_->CheckPassword());
  EXPECT_TRUE(host_.Log().empty());

  // The box is stored even when the password was wrong, and reaches the file at the next save.
  app_->passwordEntered = false;
  QueueEntry("wrong", true);
  EXPECT_FALSE(app_->CheckPassword());
  EXPECT_TRUE(app_->config->options & OptionKeepPasswordProtected);
  ASSERT_TRUE(app_->SaveSettings());
  Restart();
  EXPECT_TRUE(app_->config->options & OptionKeepPasswordProtected);
  EXPECT_FALSE(app_->passwordEntered);
}

TEST_F(PasswordTest, TwentyCharactersCount) {
  const std::string entered = "abcdefghijklmnopqrstuvwxy";  // 25 characters
  SetPassword(entered);
  struct Case {
    std::string entered;
    bool ok;
  } const cases[] = {{entered.substr(0, 20), true}, {entered, true}, {entered.substr(0, 19), false}};
  for (const Case& k : cases) {
    QueueEntry(k.entered, true);
    EXPECT_EQ(app_->CheckPassword(), k.ok) << k.entered;
  }
}

TEST_F(PasswordTest, RefusedSettingsShowTheirMessageAndOpenTheDialogAgain) {
  struct Case {
    std::string input, repetition;
    const char* message;
  } const cases[] = {
      {"abc", "abc", kTooShort},
      {"", "", kTooShort},
      {"abcd", "abce", kNotEqual},
      {"abcd", "abcde", kNotEqual},
      {"abc", "abcd", kNotEqual},  // the comparison comes first
  };
  for (const Case& k : cases) {
    host_.ClearLog();
    QueueSetting(k.input, k.repetition, true);
    QueueSetting("", "", true, kav::IDCANCEL, true);  // the dialog opens again; then Cancel
    EXPECT_FALSE(app_->OnPasswordSetting()) << k.input;
    EXPECT_EQ(Shown("message"), std::vector<std::string>{k.message}) << k.input;
    EXPECT_EQ(Shown("dialog").size(), 2u);
    // Nothing changed: still no protection (in memory and in the file, which was not written).
    EXPECT_FALSE(app_->config->passwordActive) << k.input;
    EXPECT_STREQ(app_->config->password, kav::app::DefaultPasswordForm());
    EXPECT_FALSE(fs::exists(dir_ + "/Kavro.ini"));
  }
  // Refused once, then accepted.
  QueueSetting("abc", "abc", true);
  QueueSetting("abcd", "abcd", true, kav::IDOK, true);
  EXPECT_TRUE(app_->OnPasswordSetting());
  EXPECT_TRUE(app_->config->passwordActive);
}

// The dialog that opens again after a refused entry shows "&Activate" as the operator left it,
// so typing the password correctly the second time and pressing OK sets it.
TEST_F(PasswordTest, TheDialogOpensAgainWithActivateAsTheOperatorLeftIt) {
  for (const char* refused : {"abce", "abc"}) {  // a repetition that differs; too short
    SCOPED_TRACE(refused);
    host_.ClearLog();
    QueueSetting(refused, refused == std::string("abc") ? "abc" : "abcd", true);
    host_.QueueDialog([](DialogSession& s) {
      EXPECT_TRUE(s.GetCheck(kCheckActivate)) << "the operator's choice, not the stored state";
      EXPECT_EQ(s.GetText(kEditInput), "");
      s.SetText(kEditInput, "abcd");
      s.SetText(kEditRepetition, "abcd");
      s.Click(kav::IDOK);
      return kav::IDOK;
    });
    ASSERT_TRUE(app_->OnPasswordSetting());
    EXPECT_EQ(Shown("dialog").size(), 2u);
    EXPECT_TRUE(app_->config->passwordActive);
    EXPECT_EQ(kav::app::ClassifyPasswordForm(StoredForm()), kav::app::PasswordForm::Hash) << "written at once";
    Restart();
    host_.ClearLog();
    QueueEntry("wxyz", true);
    EXPECT_FALSE(app_->CheckPassword()) << "the station is locked";
    EXPECT_EQ(Shown("dialog"), std::vector<std::string>{"Enter Password"});
    fs::remove(dir_ + "/Kavro.ini");
    Restart();
  }
}

TEST_F(PasswordTest, ChangingAnExistingPasswordAsksForItFirst) {
  SetPassword("abcd");
  QueueEntry("wxyz", true);
  EXPECT_FALSE(app_->OnPasswordSetting());
  EXPECT_EQ(Shown("dialog"), std::vector<std::string>{"Enter Password"});
  EXPECT_EQ(Shown("message"), std::vector<std::string>{kInvalid});

  host_.ClearLog();
  QueueEntry("abcd", true);
  QueueSetting("wxyz", "WXYZ", true);
  EXPECT_TRUE(app_->OnPasswordSetting());
  EXPECT_EQ(Shown("dialog"), (std::vector<std::string>{"Enter Password", "Configure Password"}));
  QueueEntry("abcd", true);
  EXPECT_FALSE(app_->CheckPassword());
  QueueEntry("wxyz", true);
  EXPECT_TRUE(app_->CheckPassword());
}

TEST_F(PasswordTest, ClearingActivateRemovesTheProtectionAlsoAfterARestart) {
  SetPassword("abcd");
  QueueEntry("abcd", false);
  QueueSetting("", "", false);  // both edits empty: no length check
  ASSERT_TRUE(app_->OnPasswordSetting());
  EXPECT_TRUE(Shown("message").empty());
  EXPECT_FALSE(app_->config->passwordActive);
  EXPECT_TRUE(app_->passwordEntered) << "clearing the protection leaves passwordEntered as it was";
  EXPECT_EQ(StoredForm(), kav::app::DefaultPasswordForm());
  Restart();
  EXPECT_FALSE(app_->config->passwordActive);
  host_.ClearLog();
  EXPECT_TRUE(app_->CheckPassword());
  EXPECT_TRUE(host_.Log().empty());
}

TEST_F(PasswordTest, AFormThatCannotBeCheckedLocksEveryCommandUntilRemovedByHand) {
  {
    std::ofstream(dir_ + "/Kavro.ini", std::ios::binary) << "[Application Settings]\r\nPassword=$y$j9T$$\r\n";
  }
  Restart();
  EXPECT_TRUE(app_->config->passwordActive);
  EXPECT_FALSE(app_->CheckPassword());
  EXPECT_TRUE(Shown("dialog").empty()) << "no entry could ever match: no prompt";
  ASSERT_EQ(Shown("message").size(), 1u);
  EXPECT_NE(Shown("message")[0].find("cannot check"), std::string::npos);

  // Nobody at the station may replace it: the password command stays guarded.
  host_.ClearLog();
  QueueSetting("abcd", "abcd", true);
  EXPECT_FALSE(app_->OnPasswordSetting());
  EXPECT_TRUE(Shown("dialog").empty());
  EXPECT_EQ(StoredForm(), "$y$j9T$$");

  // Once an administrator removed the line, a new password can be set.
  {
    std::ofstream(dir_ + "/Kavro.ini", std::ios::binary) << "[Application Settings]\r\n";
  }
  Restart();
  EXPECT_FALSE(app_->config->passwordActive);
  host_.ClearLog();
  QueueSetting("abcd", "abcd", true);
  ASSERT_TRUE(app_->OnPasswordSetting());
  EXPECT_EQ(StoredForm().rfind("$y$", 0), 0u);
}

// What a start and the prompt make of a stored value: the start computes no hash, whatever the
// value names; a checkable hash opens the prompt; anything else is refused as "cannot be
// checked" at once, never as a wrong password.
TEST_F(PasswordTest, StoredValuesAtTheStartAndAtThePrompt) {
  std::string own;
  ASSERT_TRUE(kav::app::HashPassword("abcd", own));
  struct Case {
    const char* name;
    std::string stored;
    bool checkable;
  } const cases[] = {
      {"valid", own, true},
      {"huge cost", "$y$jJT$" + kSalt + "$" + kHashPart, false},
      {"huge memory", "$y$jDz$" + kSalt + "$" + kHashPart, false},
      {"no hash part", "$y$j9T$$", false},
      {"garbage", "$y$j9T$" + kSalt + "$" + kHashPart.substr(1) + "!", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::ofstream(dir_ + "/Kavro.ini", std::ios::binary) << "[Application Settings]\r\nPassword=" << c.stored << "\r\n";
    }
    g_hashesComputed = 0;
    Restart();
    EXPECT_EQ(g_hashesComputed, 0) << "the start reads the value without hashing";
    EXPECT_TRUE(app_->config->passwordActive);
    host_.ClearLog();
    if (c.checkable) {
      QueueEntry("abce", false);
      EXPECT_FALSE(app_->CheckPassword());
      EXPECT_EQ(Shown("message"), std::vector<std::string>{kInvalid});
      QueueEntry("abcd", false);
      EXPECT_TRUE(app_->CheckPassword());
      EXPECT_EQ(Shown("dialog"), (std::vector<std::string>{"Enter Password", "Enter Password"}));
    } else {
      EXPECT_FALSE(app_->CheckPassword());
      EXPECT_TRUE(Shown("dialog").empty()) << "no entry could ever match: no prompt";
      ASSERT_EQ(Shown("message").size(), 1u);
      EXPECT_NE(Shown("message")[0].find("cannot check"), std::string::npos) << Shown("message")[0];
      EXPECT_EQ(g_hashesComputed, 0);
    }
  }
}

// A file taken over from a station that stored the 40-digit scrambled form: the entry is checked
// against it once, and the file then holds this program's hash; a wrong entry still fails.
TEST_F(PasswordTest, AScrambledFormIsCheckedOnceThenStoredAsAHash) {
  const char* const kScrambledAbcd = "F2B3B57EEEBBA17E9A335D6E962B696EA257621B";
  const std::string stored[] = {kScrambledAbcd, "f2b3b57eeebba17e9a335d6e962b696ea257621b"};
  for (const std::string& form : stored) {
    SCOPED_TRACE(form);
    {
      std::ofstream(dir_ + "/Kavro.ini", std::ios::binary) << "[Application Settings]\r\nPassword=" << form << "\r\n";
    }
    Restart();
    EXPECT_TRUE(app_->config->passwordActive);
    host_.ClearLog();
    QueueEntry("abce", true);
    EXPECT_FALSE(app_->CheckPassword());
    EXPECT_EQ(Shown("message"), std::vector<std::string>{kInvalid});
    EXPECT_EQ(StoredForm(), form) << "a wrong entry changes nothing";

    host_.ClearLog();
    QueueEntry("aBcD", true);
    EXPECT_TRUE(app_->CheckPassword());
    EXPECT_TRUE(Shown("message").empty());
    EXPECT_FALSE(app_->passwordEntered);
    EXPECT_EQ(StoredForm().rfind("$y$", 0), 0u) << StoredForm();
    EXPECT_EQ(IniText().find(form), std::string::npos);

    // From the hash on, as any password set here.
    Restart();
    EXPECT_TRUE(app_->config->passwordActive);
    QueueEntry("F2B3B57EEEBBA17E9A335D6E962B696EA257621B", true);  // the stored form itself is no entry
    EXPECT_FALSE(app_->CheckPassword());
    QueueEntry("abcd", false);
    EXPECT_TRUE(app_->CheckPassword());
    EXPECT_TRUE(app_->passwordEntered);
  }
  // A 40-digit form no entry of up to 20 characters gives never matches.
  {
    std::ofstream(dir_ + "/Kavro.ini", std::ios::binary)
        << "[Application Settings]\r\nPassword=0123456789ABCDEF0123456789ABCDEF01234567\r\n";
  }
  Restart();
  host_.ClearLog();
  QueueEntry("", true);
  EXPECT_FALSE(app_->CheckPassword());
  EXPECT_EQ(Shown("message"), std::vector<std::string>{kInvalid});
  EXPECT_EQ(StoredForm(), "0123456789ABCDEF0123456789ABCDEF01234567");
}

TEST_F(PasswordTest, OldFilesWithTheDefaultFormStayUnprotected) {
  {
    std::ofstream(dir_ + "/Kavro.ini", std::ios::binary)
        << "[Application Settings]\r\nPassword=" << kav::app::DefaultPasswordForm() << "\r\n";
  }
  Restart();
  EXPECT_FALSE(app_->config->passwordActive);
  {
    std::ofstream(dir_ + "/Kavro.ini", std::ios::binary) << "[Application Settings]\r\nPassword=\r\n";
  }
  Restart();
  EXPECT_FALSE(app_->config->passwordActive);
  EXPECT_TRUE(app_->CheckPassword());
}

TEST_F(PasswordTest, ThePasswordEditsAreMasked) {
  SetPassword("abcd");
  bool checked = false;
  host_.QueueDialog([&](DialogSession& s) {
    const kav::dlg::Control* edit = s.Model().Find(kEditPassword);
    EXPECT_TRUE(edit != nullptr && edit->password);
    checked = true;
    return kav::IDCANCEL;
  });
  EXPECT_FALSE(app_->CheckPassword());
  EXPECT_TRUE(checked);
}

}  // namespace
