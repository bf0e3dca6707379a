// The configuration password: stored as a salted yescrypt hash, asked by CheckPassword, set by its command.
#include "kav/app/Password.h"

#include <crypt.h>
#include <string.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Trace.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"

namespace kav::app {
namespace {

// The 40-digit scrambled form older stations stored: the entry (upper case, padded with blanks
// to 20 characters) chained by exclusive-or from a seed byte, written last byte first as "%02X".
// It hides nothing (anyone can run it backwards): it is only read, to take such a file over.
constexpr uint8_t kActiveSeed = 0x5A;
constexpr uint8_t kInactiveSeed = 0xA5;
constexpr uint8_t kMultiplier = 0x3B;
constexpr size_t kScrambledLength = 2 * PasswordMaxLength;

constexpr std::array<char, kScrambledLength + 1> Scramble(std::string_view entry, uint8_t seed) {
  uint8_t out[PasswordMaxLength] = {};
  for (size_t i = 0; i < PasswordMaxLength; ++i) {
    const auto in = static_cast<uint8_t>(i < entry.size() ? entry[i] : ' ');
    out[i] = i == 0 ? static_cast<uint8_t>(in ^ seed)
                    : static_cast<uint8_t>(in ^ out[i - 1] ^ static_cast<uint8_t>(i * kMultiplier));
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  std::array<char, kScrambledLength + 1> text{};
  for (size_t i = 0; i < PasswordMaxLength; ++i) {
    const uint8_t b = out[PasswordMaxLength - 1 - i];
    text[2 * i] = kHex[b >> 4];
    text[2 * i + 1] = kHex[b & 0xF];
  }
  return text;
}
// The form that switching protection off stored before passwords were hashed: a blank
// password under the "inactive" seed. Files holding it read as unprotected, and it is
// written again whenever protection is switched off.
constexpr std::array<char, kScrambledLength + 1> kDefaultForm = Scramble("", kInactiveSeed);

bool IsScrambledForm(std::string_view stored) {
  return stored.size() == kScrambledLength && stored.find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos;
}

constexpr const char* kHashPrefix = "$y$";
// The library's cost setting the program hashes with: 16 MiB and a few tens of milliseconds.
constexpr unsigned long kHashCount = 5;
// The stored value comes from a file anyone at the station can edit, and the library spends
// whatever time and memory a value names (N = 2^22 takes 40 s and 16 GiB). A stored hash may
// cost at most four times what the program's own hashes cost.
constexpr uint64_t kOwnHashMemory = uint64_t{128} * 32 * 4096;  // 128 * r * N of count 5
constexpr uint64_t kMaxHashMemory = 4 * kOwnHashMemory;
// The hash part of a yescrypt value: 32 bytes in the crypt alphabet.
constexpr size_t kHashPartLength = 43;
constexpr std::string_view kCryptAlphabet = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

bool InCryptAlphabet(std::string_view text) { return text.find_first_not_of(kCryptAlphabet) == std::string_view::npos; }

// Whether a stored value has the shape of the hashes this program writes, at a bounded cost:
// "$y$", the parameters, '$', the salt, '$', the hash. Decided from the text alone, before the
// library spends anything on it.
bool HashFormWithinBounds(std::string_view stored) {
  if (stored.substr(0, 3) != kHashPrefix) return false;
  std::string_view rest = stored.substr(3);
  const size_t paramsEnd = rest.find('$');
  if (paramsEnd == std::string_view::npos) return false;
  const std::string_view params = rest.substr(0, paramsEnd);
  rest = rest.substr(paramsEnd + 1);
  const size_t saltEnd = rest.find('$');
  if (saltEnd == std::string_view::npos) return false;
  const std::string_view salt = rest.substr(0, saltEnd);
  const std::string_view hash = rest.substr(saltEnd + 1);
  if (salt.empty() || !InCryptAlphabet(salt) || hash.size() != kHashPartLength || !InCryptAlphabet(hash)) return false;

  // The parameters the program writes: the default flavour 'j', then one character each for
  // the exponent of N and for r, both stored less one. Anything longer carries further costs
  // (parallelism, a time factor, a ROM) that the program never sets.
  if (params.size() != 3 || params[0] != 'j') return false;
  const size_t logN = kCryptAlphabet.find(params[1]) + 1;
  const size_t r = kCryptAlphabet.find(params[2]) + 1;
  if (logN == 0 || r == 0 || logN > 32) return false;  // npos + 1 is 0
  return uint64_t{128} * r * (uint64_t{1} << logN) <= kMaxHashMemory;
}

// Upper case in Windows-1252, as the program's texts are.
char UpperCp1252(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 0x20);
  switch (c) {
    case 0x9A: return static_cast<char>(0x8A);  // s with caron
    case 0x9C: return static_cast<char>(0x8C);  // oe
    case 0x9E: return static_cast<char>(0x8E);  // z with caron
    case 0xFF: return static_cast<char>(0x9F);  // y with diaeresis
    default: return ch;
  }
}

bool SameTextNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperCp1252(a[i]) != UpperCp1252(b[i])) return false;
  }
  return true;
}

// Takes as long for a mismatch in the first byte as for one in the last.
bool SameBytesConstantTime(std::string_view a, std::string_view b) {
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  unsigned diff = a.size() == b.size() ? 0u : 1u;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned>(x ^ y);
  }
  return diff == 0;
}

// crypt_rn's work area holds material derived from the phrase: it lives on the heap
// (it is large) and is wiped before it is freed.
struct CryptArea {
  CryptArea() : data(std::make_unique<crypt_data>()) { explicit_bzero(data.get(), sizeof *data); }
  ~CryptArea() { explicit_bzero(data.get(), sizeof *data); }
  CryptArea(const CryptArea&) = delete;
  CryptArea& operator=(const CryptArea&) = delete;
  std::unique_ptr<crypt_data> data;
};

// The hash of `phrase` under `setting` (a stored hash or a fresh salt); false when the
// library refuses the setting.
bool Crypt(const std::string& phrase, const std::string& setting, std::string& hash) {
  CryptArea area;
  const char* out = crypt_rn(phrase.c_str(), setting.c_str(), area.data.get(), sizeof *area.data);
  // Some libraries answer a failure with a text starting with '*' instead of null.
  if (out == nullptr || out[0] == '*') return false;
  hash = out;
  return true;
}

// Overwrites a text before it goes (entered passwords never stay in memory longer than needed).
void Wipe(std::string& text) {
  if (!text.empty()) explicit_bzero(text.data(), text.size());
  text.clear();
}

}  // namespace

const char* DefaultPasswordForm() { return kDefaultForm.data(); }

bool PasswordFormIsSet(std::string_view stored) {
  return !stored.empty() && !SameTextNoCase(stored, DefaultPasswordForm());
}

PasswordForm ClassifyPasswordForm(std::string_view stored) {
  if (!PasswordFormIsSet(stored)) return PasswordForm::None;
  if (HashFormWithinBounds(stored)) {
    // Only a hash the library can work with counts as one; anything else cannot be checked.
    std::string probe;
    if (Crypt(std::string(), std::string(stored), probe)) return PasswordForm::Hash;
  }
  if (IsScrambledForm(stored)) return PasswordForm::Scrambled;
  return PasswordForm::Unknown;
}

std::string NormalizePassword(std::string_view entered) {
  std::string text(entered.substr(0, PasswordMaxLength));
  for (char& c : text) c = UpperCp1252(c);
  return text;
}

bool SamePasswordText(std::string_view a, std::string_view b) { return SameTextNoCase(a, b); }

bool HashPassword(std::string_view entered, std::string& form) {
  form.clear();
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // A null random source lets the library take the salt from the system's generator.
  if (crypt_gensalt_rn(kHashPrefix, kHashCount, nullptr, 0, setting, sizeof setting) == nullptr || setting[0] == '*') {
    Trace("password: no salt for \"%s\"\n", kHashPrefix);
    return false;
  }
  std::string phrase = NormalizePassword(entered);
  std::string hash;
  const bool ok = Crypt(phrase, setting, hash);
  Wipe(phrase);
  if (!ok || hash.size() >= static_cast<size_t>(ConfigRecord::PasswordSize)) {
    Trace("password: hashing failed\n");
    return false;
  }
  form = hash;
  return true;
}

bool VerifyPassword(std::string_view entered, std::string_view stored) {
  if (IsScrambledForm(stored) && PasswordFormIsSet(stored)) {
    std::string phrase = NormalizePassword(entered);
    std::array<char, kScrambledLength + 1> form = Scramble(phrase, kActiveSeed);
    Wipe(phrase);
    std::string upper(stored);
    for (char& ch : upper) ch = UpperCp1252(ch);
    const bool same = SameBytesConstantTime(std::string_view(form.data(), kScrambledLength), upper);
    explicit_bzero(form.data(), form.size());
    return same;
  }
  if (!HashFormWithinBounds(stored)) return false;
  std::string phrase = NormalizePassword(entered);
  std::string hash;
  const bool computed = Crypt(phrase, std::string(stored), hash);
  Wipe(phrase);
  const bool same = computed && SameBytesConstantTime(hash, stored);
  Wipe(hash);
  return same;
}

}  // namespace kav::app

namespace {

constexpr int kMsgRepetitionDiffers = 5;
constexpr int kMsgTooShort = 6;
constexpr int kMsgInvalid = 7;
constexpr int kMsgUncheckable = 30101;
constexpr int kMsgNoHashing = 30102;
constexpr int kCaptionEnterPassword = 30110;
constexpr int kTextKeepProtected = 30111;
constexpr int kCaptionConfigurePassword = 30112;
constexpr int kTextInput = 30113;
constexpr int kTextRepetition = 30114;
constexpr int kTextActivate = 30115;

// Dialog 140 "Enter Password" and 135 "Configure Password".
constexpr int kDlgEnterPassword = 140;
constexpr int kEditPassword = 1074;
constexpr int kCheckKeepProtected = 1217;
constexpr int kDlgConfigurePassword = 135;
constexpr int kEditInput = 1037;
constexpr int kEditRepetition = 1038;
constexpr int kCheckActivate = 1039;

// Room for what an operator may type; only the first 20 characters count.
constexpr int kEntrySize = 256;

struct EnterPasswordBlock {
  char password[kEntrySize];
  uint8_t keepProtected;
};

struct ConfigurePasswordBlock {
  char input[kEntrySize];
  char repetition[kEntrySize];
  uint8_t activate;
};

// The blocks hold typed passwords: they are wiped whatever way the dialog ends.
template <class Block>
struct WipedBlock {
  WipedBlock() { explicit_bzero(&block, sizeof block); }
  ~WipedBlock() { explicit_bzero(&block, sizeof block); }
  WipedBlock(const WipedBlock&) = delete;
  WipedBlock& operator=(const WipedBlock&) = delete;
  Block block;
};

void ShowMessage(int id) { kav::MessageBox(kav::app::AppString(id), "Kavro", kav::MB_OK | kav::MB_ICONEXCLAMATION); }

}  // namespace

bool CKavroApp::CheckPassword() {
  ConfigRecord& c = *config;
  if (!c.passwordActive || passwordEntered) return true;
  if (passwordPassedForCommand && runMode == RunModeIdle) return true;

  if (kav::app::ClassifyPasswordForm(c.password) == kav::app::PasswordForm::Unknown) {
    // No entry can ever match a form this program cannot check; asking would only lock
    // the operator out with "invalid" messages.
    ShowMessage(kMsgUncheckable);
    return false;
  }

  kav::dlg::DialogModel model(KavThisModule(), kDlgEnterPassword, kCaptionEnterPassword);
  model.Text(kEditPassword, offsetof(EnterPasswordBlock, password), kEntrySize).password = true;
  model.Check(kCheckKeepProtected, kTextKeepProtected, offsetof(EnterPasswordBlock, keepProtected),
              kav::dlg::FieldType::UInt8);
  model.OkCancel();

  WipedBlock<EnterPasswordBlock> dialog;
  dialog.block.keepProtected = (c.options & OptionKeepPasswordProtected) != 0 ? 1 : 0;
  if (kav::dlg::RunDialog(model, &dialog.block, sizeof dialog.block) != kav::IDOK) return false;

  if (dialog.block.keepProtected) {
    c.options |= OptionKeepPasswordProtected;
  } else {
    c.options &= ~static_cast<int32_t>(OptionKeepPasswordProtected);
  }
  const std::string_view entered(dialog.block.password, strnlen(dialog.block.password, kEntrySize));
  if (!kav::app::VerifyPassword(entered, c.password)) {
    ShowMessage(kMsgInvalid);
    return false;
  }
  if ((c.options & OptionKeepPasswordProtected) == 0) passwordEntered = true;
  RestoreAsHash(entered);
  return true;
}

void CKavroApp::RestoreAsHash(std::string_view entered) {
  ConfigRecord& c = *config;
  if (kav::app::ClassifyPasswordForm(c.password) != kav::app::PasswordForm::Scrambled) return;
  // The entry matched a scrambled form taken over from an older station: from now on the
  // file holds this program's own hash of it. Where no hash can be made, the old form stays
  // (it still guards as before).
  std::string form;
  if (!kav::app::HashPassword(entered, form)) {
    kav::Trace("password: the scrambled form stays, no hash could be made\n");
    return;
  }
  kav::CopyText(c.password, sizeof c.password, form.c_str());
  SaveSettings();
  kav::Trace("password: the scrambled form was replaced by a hash\n");
}

bool CKavroApp::OnPasswordSetting() {
  ConfigRecord& c = *config;
  // A stored form that cannot be checked still guards the configuration: nobody at the
  // station may replace it. An administrator removes the "Password" line from Kavro.ini.
  if (!CheckPassword()) return false;

  kav::dlg::DialogModel model(KavThisModule(), kDlgConfigurePassword, kCaptionConfigurePassword);
  model.Label(-1, kTextInput);
  model.Text(kEditInput, offsetof(ConfigurePasswordBlock, input), kEntrySize).password = true;
  model.Label(-1, kTextRepetition);
  model.Text(kEditRepetition, offsetof(ConfigurePasswordBlock, repetition), kEntrySize).password = true;
  model.Check(kCheckActivate, kTextActivate, offsetof(ConfigurePasswordBlock, activate), kav::dlg::FieldType::UInt8);
  model.OkCancel();

  // A refused entry opens the dialog again with the check box as the operator left it: read
  // from the stored state, a cleared box would make the next OK remove the protection unasked.
  uint8_t shownActivate = c.passwordActive ? 1 : 0;
  for (;;) {
    WipedBlock<ConfigurePasswordBlock> dialog;
    dialog.block.activate = shownActivate;
    if (kav::dlg::RunDialog(model, &dialog.block, sizeof dialog.block) != kav::IDOK) return false;

    const bool activate = dialog.block.activate != 0;
    shownActivate = dialog.block.activate;
    const std::string_view input(dialog.block.input, strnlen(dialog.block.input, kEntrySize));
    const std::string_view repetition(dialog.block.repetition, strnlen(dialog.block.repetition, kEntrySize));
    std::string form;
    if (activate) {
      if (!kav::app::SamePasswordText(input, repetition)) {
        ShowMessage(kMsgRepetitionDiffers);
        continue;
      }
      if (input.size() < kav::app::PasswordMinLength) {
        ShowMessage(kMsgTooShort);
        continue;
      }
      if (!kav::app::HashPassword(input, form)) {
        // Never fall back to storing something weaker; the setting stays as it was.
        ShowMessage(kMsgNoHashing);
        return false;
      }
    } else {
      form = kav::app::DefaultPasswordForm();
    }
    // The protection state changes together with the stored form, never alone: a
    // dialog that is cancelled after a refused entry leaves both as they were.
    kav::CopyText(c.password, sizeof c.password, form.c_str());
    c.passwordActive = activate ? 1 : 0;
    SaveSettings();
    return true;
  }
}
