// The configuration password: its text rules and its stored form (a salted yescrypt hash in "Password").
#pragma once
#include <string>
#include <string_view>

namespace kav::app {

// At most this many characters of an entry count; more are ignored.
inline constexpr size_t PasswordMaxLength = 20;
// A new password needs at least this many characters.
inline constexpr size_t PasswordMinLength = 4;

// What the stored "Password" value holds.
enum class PasswordForm {
  None,     // empty, or the 40-digit form that switching protection off stored: no protection
  Hash,     // a hash this program can check
  // The 40 hexadecimal digits older stations stored (other than the form of None): checked
  // once by its own rule, then replaced by a hash of the entry that matched.
  Scrambled,
  // Anything else: a password is set, but it cannot be checked. A value
  // without its hash part, parameters the program never writes, or a cost beyond a small margin
  // over the program's own (refused from the text, before any hashing).
  Unknown,
};

// The stored form that means "no protection": the 40 hexadecimal digits that switching
// protection off has always stored, so that files written before still read as unprotected.
const char* DefaultPasswordForm();

// Runs the hash of an empty text once when the form is in bounds, to learn whether the library takes it.
PasswordForm ClassifyPasswordForm(std::string_view stored);
// passwordActive as read from the file: a password is set unless the form means none. Decided
// from the text alone (it runs at every start), the same as ClassifyPasswordForm(...) != None.
bool PasswordFormIsSet(std::string_view stored);

// The text that counts: cut to PasswordMaxLength characters and upper-cased
// (Windows-1252), so that the password is not case sensitive.
std::string NormalizePassword(std::string_view entered);
// Compares two entries as the password rules do: without regard to case, whole texts.
bool SamePasswordText(std::string_view a, std::string_view b);

// Hashes an entry (normalised here) with a fresh random salt. False when the system
// cannot hash (then `form` is empty); the clear text is never stored.
bool HashPassword(std::string_view entered, std::string& form);
// True when the entry (normalised here) matches a stored hash or scrambled form; the comparison
// takes the same time wherever the texts differ. Other forms never match, and a form out of
// bounds is refused before any hashing.
bool VerifyPassword(std::string_view entered, std::string_view stored);

}  // namespace kav::app
