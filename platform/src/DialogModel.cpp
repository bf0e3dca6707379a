// The declarative dialog model and its session: data exchange, enable rules, validation and the end of a dialog.
#include "kav/DialogModel.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <locale.h>
#include <utility>

#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Module.h"
#include "kav/Trace.h"

namespace kav::dlg {

namespace {

size_t TypeSize(FieldType type) { return FieldTypeSize(type); }

// Together with IsIntegerType this decides which of the paired readers and writers
// (ReadInt/WriteInt or ReadReal/WriteReal) a field goes through. A type that is in neither group
// reads as 0 and is left alone by the writers.
bool IsRealType(FieldType type) { return type == FieldType::Double || type == FieldType::Float; }
bool IsIntegerType(FieldType type) {
  switch (type) {
    case FieldType::Char:
    case FieldType::Long:
    case FieldType::ULong:
    case FieldType::Bool:
    case FieldType::Int8:
    case FieldType::UInt8:
    case FieldType::Int16:
    case FieldType::UInt16:
    case FieldType::Int32:
    case FieldType::UInt32:
      return true;
    default:
      return false;
  }
}

// The unit conversion of a number control (stored = shown x scale); anything below 1 is none.
int64_t Scale(const Control& c) { return c.scale > 1 ? c.scale : 1; }

bool IsChoiceKind(ControlKind kind) {
  return kind == ControlKind::Radio || kind == ControlKind::Combo || kind == ControlKind::List;
}

// Bounds are kept as doubles so that one type serves whole and decimal fields. A double holds any
// 32-bit whole number exactly, so comparing against the limits of the integer types loses nothing.
struct Range {
  double min;
  double max;
};

// What a field of the type can hold.
Range TypeRange(FieldType type) {
  // The widths here must agree with ReadInt and WriteInt: Char is signed, and Long and ULong are
  // 32 bits whatever width the platform gives its own long. A type added to one of the three
  // switches needs the same treatment in the others.
  switch (type) {
    case FieldType::Bool: return {0, 1};
    case FieldType::Char:
    case FieldType::Int8: return {-128, 127};
    case FieldType::UInt8: return {0, 255};
    case FieldType::Int16: return {-32768, 32767};
    case FieldType::UInt16: return {0, 65535};
    case FieldType::Long:
    case FieldType::Int32: return {-2147483648.0, 2147483647.0};
    case FieldType::ULong:
    case FieldType::UInt32: return {0, 4294967295.0};
    case FieldType::Float: return {-FLT_MAX, FLT_MAX};
    case FieldType::Double: return {-DBL_MAX, DBL_MAX};
    case FieldType::None:
    case FieldType::Text:
      break;
  }
  // A type without numbers gets a range that holds nothing but 0.
  return {0, 0};
}

// Goes through memcpy because a field may stand at any byte offset of the block; reading it
// through a cast pointer would need an aligned address and break the aliasing rules. Put is the
// counterpart.
template <class T> T Load(const uint8_t* field) {
  T value;
  std::memcpy(&value, field, sizeof(T));
  return value;
}

template <class T> void Put(uint8_t* field, T value) { std::memcpy(field, &value, sizeof(T)); }

// Widens the field to 64 bits with the sign of its type: the byte 0xFF gives 255 from a UInt8 and
// -1 from an Int8. The result can therefore be divided, compared or scaled without regard to the
// field's width.
int64_t ReadInt(const uint8_t* field, FieldType type) {
  switch (type) {
    case FieldType::Bool:
    case FieldType::UInt8: return Load<uint8_t>(field);
    case FieldType::Char:
    case FieldType::Int8: return Load<int8_t>(field);
    case FieldType::Int16: return Load<int16_t>(field);
    case FieldType::UInt16: return Load<uint16_t>(field);
    case FieldType::Long:
    case FieldType::Int32: return Load<int32_t>(field);
    case FieldType::ULong:
    case FieldType::UInt32: return Load<uint32_t>(field);
    default: return 0;
  }
}

// `value` lies in the type's range (checked by the caller).
void WriteInt(uint8_t* field, FieldType type, int64_t value) {
  switch (type) {
    case FieldType::Bool:
    case FieldType::UInt8: Put(field, static_cast<uint8_t>(value)); break;
    case FieldType::Char:
    case FieldType::Int8: Put(field, static_cast<int8_t>(value)); break;
    case FieldType::Int16: Put(field, static_cast<int16_t>(value)); break;
    case FieldType::UInt16: Put(field, static_cast<uint16_t>(value)); break;
    case FieldType::Long:
    case FieldType::Int32: Put(field, static_cast<int32_t>(value)); break;
    case FieldType::ULong:
    case FieldType::UInt32: Put(field, static_cast<uint32_t>(value)); break;
    default: break;
  }
}

double ReadReal(const uint8_t* field, FieldType type) {
  if (type == FieldType::Double) return Load<double>(field);
  if (type == FieldType::Float) return Load<float>(field);
  return 0;
}

void WriteReal(uint8_t* field, FieldType type, double value) {
  if (type == FieldType::Double) Put(field, value);
  if (type == FieldType::Float) Put(field, static_cast<float>(value));
}

// A choice's code into its field, as a number in a decimal field.
void WriteCode(uint8_t* field, FieldType type, int64_t code) {
  if (IsRealType(type)) WriteReal(field, type, static_cast<double>(code));
  else WriteInt(field, type, code);
}

// The bits of an integer word, whatever its signedness.
uint32_t ReadBits(const uint8_t* field, FieldType type) {
  uint32_t bits = 0;
  // Starting from zero and copying no more than four bytes, a narrow field leaves the upper bits
  // clear: a UInt16 holding 0x8001 gives 0x00008001, without the sign extension ReadInt would
  // apply to an Int16.
  std::memcpy(&bits, field, std::min<size_t>(TypeSize(type), sizeof bits));  // little-endian layout
  return bits;
}

// Writes the low bytes back in the field's own width. Mask bits beyond that width are dropped, and
// the neighbouring bytes of the block are not touched.
void WriteBits(uint8_t* field, FieldType type, uint32_t bits) {
  std::memcpy(field, &bits, std::min<size_t>(TypeSize(type), sizeof bits));
}

// A fixed set rather than isspace, so the answer does not change with the process locale and a
// char with the high bit set is harmless.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text without leading and trailing blanks, and only up to an embedded terminator.
std::string Trim(const std::string& text) {
  // Building the copy from c_str() ends it at the first zero byte, so the parsers see the same
  // text that Store would measure with strlen.
  const std::string s(text.c_str());
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && IsBlank(s[begin])) ++begin;
  while (end > begin && IsBlank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

// A whole number filling the text but for blanks, with an optional sign. Values beyond
// 62 bits saturate, so they still fail every range check.
bool ParseWhole(const std::string& text, int64_t* value) {
  const std::string s = Trim(text);
  size_t i = 0;
  bool negative = false;
  // The sign is consumed whether it is plus or minus; just the minus sets the flag. No blank is
  // accepted between sign and digits, since Trim has removed the outer ones only.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Covers both an empty text and a lone sign. Without it "-" would pass as the number 0.
  if (i == s.size()) return false;
  constexpr uint64_t kLimit = uint64_t{1} << 62;
  uint64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
    magnitude = std::min(kLimit, magnitude * 10 + static_cast<uint64_t>(s[i] - '0'));
  }
  const int64_t v = static_cast<int64_t>(magnitude);
  *value = negative ? -v : v;
  return true;
}

// Created once, on first use, and kept for the life of the process. A null result means the locale
// could not be made; ParseReal then refuses its text instead of parsing with a null locale.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// A decimal number (sign, digits, point, exponent) filling the text but for blanks, read
// in the "C" locale. Hexadecimal forms, "inf" and "nan" are not numbers to a user.
bool ParseReal(const std::string& text, double* value) {
  const std::string s = Trim(text);
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // Digits on both sides of the point are counted together, so "5." and ".5" are numbers while "."
  // is not.
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++exponentDigits;
    // An exponent mark must be followed by at least one digit: "1e5" and "1e-5" pass, "1e" and
    // "1e+" do not. strtod would accept the latter two by stopping before the mark.
    if (exponentDigits == 0) return false;
  }
  // Anything left over makes the whole text invalid. A decimal comma ends here: in "1,5" the scan
  // stops at the comma.
  if (i != s.size()) return false;
  const locale_t c = CLocale();
  if (c == static_cast<locale_t>(0)) return false;
  *value = strtod_l(s.c_str(), nullptr, c);  // an overflow gives an infinity, refused by the range check
  return true;
}

// A shown format must take exactly one double: anything else would read a missing argument.
bool IsNumberFormat(const std::string& format) {
  // Walks the text as printf would and counts the conversions. "%.1f dB" has one and passes, "%d"
  // is refused by its letter, and "100 %%" holds no conversion at all and is refused by the final
  // count.
  int conversions = 0;
  const size_t n = format.size();
  for (size_t i = 0; i < n; ++i) {
    if (format[i] != '%') continue;
    if (++i < n && format[i] == '%') continue;
    while (i < n && (format[i] == '-' || format[i] == '+' || format[i] == ' ' || format[i] == '#' || format[i] == '0')) ++i;
    size_t width = 0;
    while (i < n && IsDigit(format[i])) ++i, ++width;
    size_t precision = 0;
    if (i < n && format[i] == '.') {
      ++i;
      while (i < n && IsDigit(format[i])) ++i, ++precision;
    }
    // Two digits each for width and precision keep the padding below 100 characters. A '*' is not
    // skipped by the scan and fails the letter test below, which matters because it would take an
    // argument of its own.
    if (width > 2 || precision > 2) return false;
    if (i < n && format[i] == 'l') ++i;
    // strchr also finds the terminating zero of its search string, so a zero byte embedded in the
    // format would count as a match without the extra test.
    if (i >= n || std::strchr("fFeEgGaA", format[i]) == nullptr || format[i] == '\0') return false;
    ++conversions;
  }
  return conversions == 1;
}

// An unusable format falls back to "%g", which shows six significant digits. The pointer may lead
// into the control's own string, so it is good for as long as that string is unchanged.
const char* ShownFormat(const Control& control) {
  return IsNumberFormat(control.format) ? control.format.c_str() : "%g";
}

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value of a text of 1 to `digits` hexadecimal digits that is at most `max`; none otherwise.
std::optional<uint64_t> HexNumber(const std::string& text, int digits, uint32_t max) {
  // The length counts leading zeros too: with two digits allowed, "1F" is read and "01F" is
  // refused even though the value is the same.
  if (text.empty() || text.size() > static_cast<size_t>(digits)) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
    // Testing after each digit stops the loop as soon as the limit is passed. Since `max` has 32
    // bits, the 64-bit value cannot overflow however many digits are allowed.
    if (value > max) return std::nullopt;
  }
  return value;
}

// The parts of an address text at its dots: always four, the missing ones empty.
std::vector<std::string> AddressParts(const std::string& text) {
  std::vector<std::string> parts(4);
  size_t k = 0;
  for (char c : text) {
    if (c == '.') {
      // The fourth dot ends the scan, so "1.2.3.4.5" gives 1, 2, 3 and 4 and drops the rest. A
      // short text such as "10.0.0" leaves the last part empty, which ParseWhole later refuses.
      if (++k == parts.size()) break;
    } else {
      parts[k] += c;
    }
  }
  return parts;
}

char UpperDigit(char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c; }

// What a byte field keeps of a text put into it (pasted, set by the dialog's code): its
// hexadecimal digits in upper case, at most two.
std::string ByteFieldText(const std::string& text) {
  // Characters that are no digits are skipped rather than ending the text: "1-F" becomes "1F". The
  // prefix of "0x1F" is not understood as such: its 0 is a digit, so the result is "01".
  std::string kept;
  for (char c : text) {
    if (HexDigit(c) < 0) continue;
    kept += UpperDigit(c);
    if (kept.size() == 2) break;
  }
  return kept;
}

// The caret held within a text of `length` characters, its ends in order.
Caret Clamped(Caret caret, size_t length) {
  // Both ends are clamped first and ordered afterwards. A caret of 5 to 1 in a text of two
  // characters becomes 2 to 1 and then 1 to 2, so callers can use start and end directly as
  // substring bounds.
  const int last = static_cast<int>(length);
  const int a = std::clamp(caret.start, 0, last);
  const int b = std::clamp(caret.end, 0, last);
  return Caret{std::min(a, b), std::max(a, b)};
}

// Range bounds as the class library showed them: whole numbers in full, others with
// the precision of a double.
std::string Bound(double value) { return Format("%.15g", value); }

// Replaces the first %1 and the first %2; a marker the text does not have is passed over, so
// messages with one value hand in an empty second one. The callers insert numbers, which cannot
// bring in a marker of their own.
std::string Fill(std::string text, const std::string& first, const std::string& second) {
  const size_t one = text.find("%1");
  if (one != std::string::npos) text.replace(one, 2, first);
  const size_t two = text.find("%2");
  if (two != std::string::npos) text.replace(two, 2, second);
  return text;
}

// Item code runs inside the dialog; an exception from it must not unwind through a
// backend's event loop.
template <class F> bool Guarded(const DialogModel& model, int controlId, const char* what, F&& call) {
  try {
    call();
    return true;
  } catch (const std::exception& e) {
    Trace("dialog %d, control %d: %s failed: %s\n", model.DialogId(), controlId, what, e.what());
  } catch (...) {
    Trace("dialog %d, control %d: %s failed\n", model.DialogId(), controlId, what);
  }
  // The return value tells whether the call ran to its end. Callers that assign the result inside
  // the lambda keep their previous value after an exception, because the assignment never takes
  // place.
  return false;
}

// Whether the control's binding can be used over a block of `blockSize` bytes; a
// binding outside the block or of the wrong type is a mistake in the model.
bool BindingFits(const DialogModel& model, const Control& control, size_t blockSize) {
  size_t fieldSize = 0;
  bool typeFits = false;
  switch (control.kind) {
    case ControlKind::Text:
      // A text field needs room for at least the terminator; Store subtracts one from the size and
      // relies on it being positive.
      typeFits = control.size > 0 && (control.type == FieldType::Chars || control.type == FieldType::None);
      fieldSize = control.size > 0 ? static_cast<size_t>(control.size) : 0;
      break;
    case ControlKind::HexBytes:
      typeFits = control.type == FieldType::UInt8;
      fieldSize = 1;
      break;
    case ControlKind::Int:
    case ControlKind::UInt:
    case ControlKind::Check:
    case ControlKind::Bit:
      typeFits = IsIntegerType(control.type);
      fieldSize = TypeSize(control.type);
      break;
    case ControlKind::Radio:
    case ControlKind::Combo:
    case ControlKind::List:
      // A choice of whole-numbered values may also stand in a decimal field (a step of 1, 2 or 5 dB).
      typeFits = IsIntegerType(control.type) || IsRealType(control.type);
      fieldSize = TypeSize(control.type);
      break;
    case ControlKind::Double:
      // An integer field shown as a number takes a unit conversion (ms shown in s).
      typeFits = control.type == FieldType::Double || control.type == FieldType::Float ||
                 (control.scale > 1 && IsIntegerType(control.type));
      fieldSize = TypeSize(control.type);
      break;
    case ControlKind::LevelBar:
      typeFits = IsIntegerType(control.type) || control.type == FieldType::Double || control.type == FieldType::Float;
      fieldSize = TypeSize(control.type);
      break;
    case ControlKind::Hex:
      typeFits = IsIntegerType(control.type) && control.digits > 0;
      fieldSize = TypeSize(control.type);
      break;
    case ControlKind::IpAddress:
      // An address is checked part by part and returns from inside the switch, as its four fields
      // may lie anywhere in the block and the single-field test further down would say nothing
      // about parts 1 to 3.
      if (control.parts.size() != 4) return false;
      for (const Binding& part : control.parts) {
        if (part.offset < 0 || !IsIntegerType(part.type)) {
          Trace("dialog %d, control %d: address part of an unsuitable field, ignored\n", model.DialogId(), control.id);
          return false;
        }
        const size_t at = static_cast<size_t>(part.offset);
        // The position is compared first, so the subtraction cannot wrap below zero. In a block of
        // 10 bytes, an Int32 part at offset 8 needs 4 bytes where 2 are left and is refused.
        if (at > blockSize || TypeSize(part.type) > blockSize - at) {
          Trace("dialog %d, control %d: address part at offset %ld lies outside the block, ignored\n",
                model.DialogId(), control.id, part.offset);
          return false;
        }
      }
      return true;
    // Labels, buttons, pages, derived texts and other kinds without a field end here as unbound,
    // which Exchange and LoadControl take as a sign to leave the block alone.
    default:
      return false;
  }
  // A negative offset stands for a control without a field. It returns ahead of the traces below,
  // since that is no mistake in the model.
  if (control.offset < 0) return false;
  if (!typeFits) {
    Trace("dialog %d, control %d: binding of an unsuitable field type, ignored\n", model.DialogId(), control.id);
    return false;
  }
  const size_t offset = static_cast<size_t>(control.offset);
  // The same wrap-proof comparison as for address parts. Every later access to working_ at this
  // control's offset depends on this result, so a kind that gains a field must set fieldSize
  // above.
  if (offset > blockSize || fieldSize > blockSize - offset) {
    Trace("dialog %d, control %d: field at offset %ld (%zu bytes) lies outside the block of %zu bytes, ignored\n",
          model.DialogId(), control.id, control.offset, fieldSize, blockSize);
    return false;
  }
  return true;
}

// The frames of a dialog as its declarations give them: the frame holding each control (its
// position, -1 none) and the frames still open after the last control, outermost first.
struct FrameWalk {
  std::vector<int> holder;
  std::vector<int> open;
};

// `open` is used as a stack of frame positions. Take a group of nesting 0, a label, a group of
// nesting 1, an end of nesting 1 and a label at positions 0 to 4: the holders come out as -1, 0,
// 0, 0, 0. The inner frame opened at 2 is closed again by the end at 3, so the last label is back
// in the outer frame.
FrameWalk WalkFrames(const ControlList& controls, int dialogId, bool trace) {
  FrameWalk walk;
  for (size_t i = 0; i < controls.size(); ++i) {
    const Control& c = controls[i];
    const int depth = static_cast<int>(walk.open.size());
    switch (c.kind) {
      case ControlKind::Page:
        walk.open.clear();  // a page starts with no frame open
        break;
      case ControlKind::Group:
        // A frame inside a frame that is not open stands in the dialog itself.
        if (trace && c.nesting > depth)
          Trace("dialog %d: frame of nesting %d with %d open: a frame of the dialog\n", dialogId, c.nesting, depth);
        // The nesting of a new frame says how many open frames stay around it. With two frames
        // open, nesting 1 closes the inner one and makes the new frame its sibling; nesting 0
        // closes both.
        walk.open.resize(c.nesting > 0 && c.nesting <= depth ? static_cast<size_t>(c.nesting) : 0);
        break;
      case ControlKind::GroupEnd:
        // An end leaves `nesting` frames open, so it has to name fewer than are open now;
        // otherwise it would close nothing, or resize would add frames that do not exist.
        if (c.nesting < 0 || c.nesting >= depth) {
          if (trace) Trace("dialog %d: end of a frame of nesting %d with %d open, ignored\n", dialogId, c.nesting, depth);
          break;
        }
        walk.open.resize(static_cast<size_t>(c.nesting));
        break;
      default:
        break;
    }
    // One entry is added for each control, page and end markers included, so positions in `holder`
    // match positions in the control list.
    walk.holder.push_back(walk.open.empty() ? -1 : walk.open.back());
    // Pushed after the holder was recorded: a frame is held by the one around it, not by itself.
    if (c.kind == ControlKind::Group) walk.open.push_back(static_cast<int>(i));
  }
  return walk;
}

}  // namespace

// Gives the filled height of a bar in the unit of `height`. With limits 0 and 200, position 50 and
// a height of 50 it is 50 * 50 / 200 = 12, the fraction being cut. A position outside the limits
// counts as the nearer one, so the result stays between 0 and `height`.
int LevelBarFill(const LevelBarState& bar, int height) {
  // An empty range would divide by zero: such a bar shows nothing, like one without colour.
  if (bar.color == kNoBar || bar.upper <= bar.lower || height <= 0) return 0;
  // Widened before subtracting: the distance between two 32-bit limits can need 33 bits, as with
  // limits near both ends of the type. The product below is taken in 64 bits for the same reason.
  const int64_t span = int64_t{bar.upper} - bar.lower;
  const int64_t filled = std::clamp<int64_t>(int64_t{bar.position} - bar.lower, 0, span);
  return static_cast<int>(int64_t{height} * filled / span);
}

// ---------------------------------------------------------------------------------------------
// The model

DialogModel::DialogModel(ModuleHandle module, int dialogId, int captionId, std::string caption)
    : module_(module), dialogId_(dialogId), captionId_(captionId), caption_(std::move(caption)) {}

// Each declaring method ends here. The returned reference is to the stored control, not to the one
// passed in, so callers can go on to set a range, a scale or handlers on it right after declaring.
Control& DialogModel::Add(Control control) {
  // Static texts commonly share one id; anything the user works with must be reachable by its own.
  auto isStatic = [](ControlKind kind) {
    return kind == ControlKind::Label || kind == ControlKind::Group || kind == ControlKind::Picture ||
           kind == ControlKind::GroupEnd;
  };
  if (!isStatic(control.kind)) {
    for (const Control& other : controls_) {
      if (other.id == control.id && !isStatic(other.kind)) {
        Trace("dialog %d: control id %d used twice; the second is reached only by position\n", dialogId_, control.id);
        break;
      }
    }
  }
  // The counter moves before the page number is assigned, so a page control belongs to the page it
  // opens. The controls after it follow until the next page is declared.
  if (control.kind == ControlKind::Page) ++page_;
  control.page = page_;
  controls_.push_back(std::move(control));
  return controls_.back();
}

Control& DialogModel::Label(int id, int textId, std::string text) {
  Control c;
  c.id = id;
  c.kind = ControlKind::Label;
  c.textId = textId;
  c.text = std::move(text);
  return Add(std::move(c));
}

Control& DialogModel::Group(int id, int textId, std::string text) {
  Control c;
  c.id = id;
  c.kind = ControlKind::Group;
  c.textId = textId;
  c.text = std::move(text);
  return Add(std::move(c));
}

Control& DialogModel::Picture(int id, int bitmapId) {
  Control c;
  c.id = id;
  c.kind = ControlKind::Picture;
  c.bitmapId = bitmapId;
  return Add(std::move(c));
}

Control& DialogModel::Text(int id, long offset, int size) {
  Control c;
  c.id = id;
  c.kind = ControlKind::Text;
  c.offset = offset;
  c.type = FieldType::Chars;
  c.size = size;
  return Add(std::move(c));
}

namespace {

Control BoundControl(int id, ControlKind kind, long offset, FieldType type) {
  Control c;
  c.id = id;
  c.kind = kind;
  c.offset = offset;
  c.type = type;
  return c;
}

// Both ends are inclusive and are given in the unit the user sees: Store compares them with the
// typed number before it applies the scale.
Control& WithRange(Control& c, double min, double max) {
  c.ranged = true;
  c.min = min;
  c.max = max;
  return c;
}

}  // namespace

Control& DialogModel::Int(int id, long offset, FieldType type) {
  return Add(BoundControl(id, ControlKind::Int, offset, type));
}

Control& DialogModel::Int(int id, long offset, FieldType type, double min, double max) {
  return WithRange(Int(id, offset, type), min, max);
}

Control& DialogModel::UInt(int id, long offset, FieldType type) {
  return Add(BoundControl(id, ControlKind::UInt, offset, type));
}

Control& DialogModel::UInt(int id, long offset, FieldType type, double min, double max) {
  return WithRange(UInt(id, offset, type), min, max);
}

Control& DialogModel::Double(int id, long offset, FieldType type) {
  return Add(BoundControl(id, ControlKind::Double, offset, type));
}

Control& DialogModel::Double(int id, long offset, FieldType type, double min, double max) {
  return WithRange(Double(id, offset, type), min, max);
}

Control& DialogModel::Check(int id, int textId, long offset, FieldType type) {
  Control c;
  c.id = id;
  c.kind = ControlKind::Check;
  c.textId = textId;
  c.offset = offset;
  c.type = type;
  return Add(std::move(c));
}

// Several Bit controls may share one field, each with its own mask; loading and storing touch the
// masked bits alone.
Control& DialogModel::Bit(int id, int textId, long offset, FieldType type, uint32_t mask) {
  Control c;
  c.id = id;
  c.kind = ControlKind::Bit;
  c.textId = textId;
  c.offset = offset;
  c.type = type;
  c.mask = mask;
  return Add(std::move(c));
}

namespace {
Control ChoiceControl(int id, ControlKind kind, long offset, FieldType type, std::vector<Choice> choices) {
  Control c;
  c.id = id;
  c.kind = kind;
  c.offset = offset;
  c.type = type;
  c.choices = std::move(choices);
  return c;
}
}  // namespace

Control& DialogModel::Radio(int id, long offset, FieldType type, std::vector<Choice> choices) {
  return Add(ChoiceControl(id, ControlKind::Radio, offset, type, std::move(choices)));
}

Control& DialogModel::Combo(int id, long offset, FieldType type, std::vector<Choice> choices) {
  return Add(ChoiceControl(id, ControlKind::Combo, offset, type, std::move(choices)));
}

Control& DialogModel::List(int id, long offset, FieldType type, std::vector<Choice> choices) {
  return Add(ChoiceControl(id, ControlKind::List, offset, type, std::move(choices)));
}

// A derived text has no field. Its function is run by UpdateDerived on each refresh and gets the
// session read-only.
Control& DialogModel::Derived(int id, std::function<std::string(const DialogSession&)> derive) {
  Control c;
  c.id = id;
  c.kind = ControlKind::Derived;
  c.derive = std::move(derive);
  return Add(std::move(c));
}

Control& DialogModel::HexBytes(int id, long offset) {
  return Add(BoundControl(id, ControlKind::HexBytes, offset, FieldType::UInt8));
}

// A nonzero result ends the dialog once the click handler has run; with IDOK the click goes
// through the full check of Ok first. A result of 0 leaves the dialog open.
Control& DialogModel::Button(int id, int textId, int result, std::string text) {
  Control c;
  c.id = id;
  c.kind = ControlKind::Button;
  c.textId = textId;
  c.result = result;
  c.text = std::move(text);
  return Add(std::move(c));
}

Control& DialogModel::Page(int id, int textId, std::string text) {
  Control c;
  c.id = id;
  c.kind = ControlKind::Page;
  c.textId = textId;
  c.text = std::move(text);
  return Add(std::move(c));
}

Control& DialogModel::GroupEnd(int nesting) {
  Control c;
  c.id = -1;  // no control of its own: it only closes frames
  c.kind = ControlKind::GroupEnd;
  // The frames declared so far are complete: the innermost one is known now.
  const int open = static_cast<int>(WalkFrames(controls_, dialogId_, false).open.size());
  c.nesting = nesting < 0 && open > 0 ? open - 1 : nesting;
  return Add(std::move(c));
}

Control& DialogModel::Spin(int id, int buddy) {
  Control c;
  c.id = id;
  c.kind = ControlKind::Spin;
  c.buddy = buddy;
  return Add(std::move(c));
}

// Without a field the bar gets its position from the `level` function, if one is set afterwards.
// The limits go into min and max without setting `ranged`, as nobody types a value here.
Control& DialogModel::LevelBar(int id, int32_t lower, int32_t upper) {
  Control c;
  c.id = id;
  c.kind = ControlKind::LevelBar;
  c.min = lower;
  c.max = upper;
  return Add(std::move(c));
}

Control& DialogModel::LevelBar(int id, long offset, FieldType type, int32_t lower, int32_t upper) {
  Control& c = LevelBar(id, lower, upper);
  c.offset = offset;
  c.type = type;
  return c;
}

namespace {
Control& Bound(Control& c, const Binding& field) {
  c.offset = field.offset;
  c.type = field.type;
  // A binding without a size leaves the one the control already has, which matters for the kinds
  // that take their width from the field type.
  if (field.size > 0) c.size = field.size;
  c.scale = field.scale;
  return c;
}
}  // namespace

Control& DialogModel::Text(int id, const Binding& field) { return Bound(Text(id, field.offset, field.size), field); }
Control& DialogModel::Int(int id, const Binding& field) { return Bound(Int(id, field.offset, field.type), field); }
Control& DialogModel::Int(int id, const Binding& field, double min, double max) {
  return WithRange(Int(id, field), min, max);
}
Control& DialogModel::UInt(int id, const Binding& field) { return Bound(UInt(id, field.offset, field.type), field); }
Control& DialogModel::UInt(int id, const Binding& field, double min, double max) {
  return WithRange(UInt(id, field), min, max);
}
Control& DialogModel::Double(int id, const Binding& field) {
  return Bound(Double(id, field.offset, field.type), field);
}
Control& DialogModel::Double(int id, const Binding& field, double min, double max) {
  return WithRange(Double(id, field), min, max);
}
Control& DialogModel::Check(int id, int textId, const Binding& field) {
  return Bound(Check(id, textId, field.offset, field.type), field);
}
Control& DialogModel::Bit(int id, int textId, const Binding& field, uint32_t mask) {
  return Bound(Bit(id, textId, field.offset, field.type, mask), field);
}
Control& DialogModel::Radio(int id, const Binding& field, std::vector<Choice> choices) {
  return Bound(Radio(id, field.offset, field.type, std::move(choices)), field);
}
Control& DialogModel::Combo(int id, const Binding& field, std::vector<Choice> choices) {
  return Bound(Combo(id, field.offset, field.type, std::move(choices)), field);
}
Control& DialogModel::List(int id, const Binding& field, std::vector<Choice> choices) {
  return Bound(List(id, field.offset, field.type, std::move(choices)), field);
}
// Takes nothing but the offset from the binding: a byte field is one UInt8 whatever type the
// binding names.
Control& DialogModel::HexBytes(int id, const Binding& field) { return HexBytes(id, field.offset); }
Control& DialogModel::LevelBar(int id, const Binding& field, int32_t lower, int32_t upper) {
  return Bound(LevelBar(id, field.offset, field.type, lower, upper), field);
}

// `digits` limits the length of the text and `max` its value. Both apply while the user types as
// well as on OK: SetText puts back a text that breaks either.
Control& DialogModel::Hex(int id, const Binding& field, int digits, uint32_t max) {
  Control& c = WithRange(Add(BoundControl(id, ControlKind::Hex, field.offset, field.type)), 0, max);
  c.digits = digits;
  return c;
}

Control& DialogModel::IpAddress(int id, const Binding& part0, const Binding& part1, const Binding& part2,
                                const Binding& part3) {
  // The control's own offset and type repeat part 0. Loading, storing and the bounds check work
  // from `parts`, so a change of one field has to be made there.
  Control& c = Add(BoundControl(id, ControlKind::IpAddress, part0.offset, part0.type));
  c.parts = {part0, part1, part2, part3};
  return WithRange(c, 0, 255);
}

// Makes a check box and a radio group share one field. The two point at each other through
// `buddy`, and KeepPartner accepts the pair just when both links and both kinds agree. While the
// box is ticked the field gets keepCode; when it is cleared, the code of the selected radio
// choice.
Control& DialogModel::KeepCheck(int id, int textId, int radioId, int32_t keepCode) {
  Control* radio = nullptr;
  for (Control& other : controls_) {
    // The search does not stop at the first hit, so of several groups with this id the one
    // declared last is taken.
    if (other.id == radioId && other.kind == ControlKind::Radio) radio = &other;
  }
  Control c;
  c.id = id;
  c.kind = ControlKind::Check;
  c.textId = textId;
  c.keepCode = keepCode;
  if (radio == nullptr) {
    Trace("dialog %d: keep box %d has no radio group %d declared before it: a plain box\n", dialogId_, id, radioId);
    return Add(std::move(c));
  }
  // The group is changed and read before Add puts the box into the same list, so the pointer is
  // not used after the list has grown.
  radio->buddy = id;
  c.buddy = radioId;
  c.offset = radio->offset;
  c.type = radio->type;
  return Add(std::move(c));
}

void DialogModel::OkCancel() {
  // No caption: CaptionOf gives the standard ones in the current language.
  Button(IDOK, 0, IDOK);
  Button(IDCANCEL, 0, IDCANCEL);
}

int DialogModel::Row() {
  // Past every row hint declared so far, so that a new row never joins one it follows.
  for (const Control& c : controls_) lastRow_ = std::max(lastRow_, c.y);
  // Each call reserves a new row: with 7 the highest so far it gives 8, and then 9 even if nothing
  // was placed in row 8.
  return ++lastRow_;
}

Control& DialogModel::Gap(int row) {
  // Gaps share the id -1 with the frame ends. Add raises no duplicate trace for them because
  // labels and ends count as static.
  Control& gap = Label(-1, 0);
  gap.y = row;
  return gap;
}

std::string DialogModel::Caption() const {
  // The string resource has precedence, and the literal steps in when the id is 0 or the resource
  // gives an empty text. TipOf, CaptionOf and ChoiceText follow the same order.
  if (captionId_ != 0) {
    std::string text = LoadString(module_, captionId_);
    if (!text.empty()) return text;
  }
  return caption_;
}

std::string DialogModel::TipOf(const Control& control) const {
  if (control.tipId != 0) {
    std::string text = LoadString(module_, control.tipId);
    if (!text.empty()) return text;
  }
  return CaptionOf(control);
}

std::string DialogModel::CaptionOf(const Control& control) const {
  if (control.textId != 0) {
    std::string text = LoadString(module_, control.textId);
    if (!text.empty()) return text;
  }
  // Reached when the resource gave nothing. The standard captions are for buttons without a text
  // of their own, so a button with result IDOK can still be declared with another wording.
  if (!control.text.empty() || control.kind != ControlKind::Button) return control.text;
  if (control.result == IDOK) return "OK";
  if (control.result == IDCANCEL) return GetLanguage() == LangGerman ? "Abbrechen" : "Cancel";
  return control.text;
}

std::string DialogModel::ChoiceText(const Choice& choice) const {
  if (choice.textId != 0) {
    std::string text = LoadString(module_, choice.textId);
    if (!text.empty()) return text;
  }
  return choice.text;
}

// With a repeated id this gives the first control, in agreement with the session's index.
const Control* DialogModel::Find(int id) const {
  for (const Control& control : controls_) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

std::vector<int> DialogModel::Frames() const { return WalkFrames(controls_, dialogId_, true).holder; }

// ---------------------------------------------------------------------------------------------
// The session

DialogSession::DialogSession(const DialogModel& model, void* block, size_t blockSize)
    : model_(model), block_(block), blockSize_(block != nullptr ? blockSize : 0), working_(blockSize_) {
  // From here on the controls exchange with this copy. A null block was given size 0 above, so no
  // control can be bound and nothing is read through the pointer.
  if (blockSize_ > 0) std::memcpy(working_.data(), block_, blockSize_);
  frames_ = model_.Frames();
  const ControlList& controls = model_.Controls();
  for (size_t i = 0; i < controls.size(); ++i) {
    index_.emplace(controls[i].id, i);  // the first control with an id answers to it
    Value value;
    // Decided once, before the first load. LoadControl, Store and UpdateBar use the offset without
    // checking it again and rely on this flag.
    value.bound = BindingFits(model_, controls[i], blockSize_);
    values_.emplace(static_cast<int>(i), std::move(value));
  }
  LoadFromBlock();
  if (model_.onInit) {
    // The raised depth keeps values set by onInit from running the onChange and onClick handlers
    // as if the user had made them. The controls were loaded just before, so onInit sees the
    // block's values.
    ++handlerDepth_;
    Guarded(model_, 0, "onInit", [&] { model_.onInit(*this); });
    --handlerDepth_;
  }
  Refresh();
}

DialogSession::~DialogSession() = default;

const Control* DialogSession::FrameOf(int id) const {
  auto it = index_.find(id);
  if (it == index_.end()) return nullptr;
  const int frame = FrameAt(it->second);
  return frame >= 0 ? &model_.Controls()[static_cast<size_t>(frame)] : nullptr;
}

// `value` is written just when a control is found, so callers must test the returned pointer
// before using it. A second control with the same id cannot be reached this way; the methods
// ending in At go by position instead.
const Control* DialogSession::ControlOf(int id, Value** value) {
  auto it = index_.find(id);
  if (it == index_.end()) return nullptr;
  *value = &values_.at(static_cast<int>(it->second));
  return &model_.Controls()[it->second];
}

const Control* DialogSession::ControlOf(int id, const Value** value) const {
  auto it = index_.find(id);
  if (it == index_.end()) return nullptr;
  *value = &values_.at(static_cast<int>(it->second));
  return &model_.Controls()[it->second];
}

// Fills the controls from the working copy (the caller's block when the session starts).
void DialogSession::LoadFromBlock() {
  for (size_t i = 0; i < model_.Controls().size(); ++i) LoadControl(i);
  UpdateDerived();
}

// Works in two steps: captions first, which need no field, then the value for bound controls.
// Check boxes take part in both. It overwrites whatever the user typed, so WriteWorking calls it
// for the controls concerned and no others.
void DialogSession::LoadControl(size_t i) {
  const Control& c = model_.Controls()[i];
  Value& v = values_.at(static_cast<int>(i));
  switch (c.kind) {
    case ControlKind::Label:
    case ControlKind::Group:
    case ControlKind::GroupEnd:
    case ControlKind::Button:
    case ControlKind::Page:
      v.text = model_.CaptionOf(c);
      return;
    case ControlKind::Check:
    case ControlKind::Bit:
      v.text = model_.CaptionOf(c);
      break;
    default:
      break;
  }
  // An unbound control keeps its initial value and, apart from the captions above, an empty text.
  if (!v.bound) return;
  const uint8_t* field = working_.data() + c.offset;
  switch (c.kind) {
    case ControlKind::Text:
      // The length is bounded by the field size, because a text that fills its field to the last
      // byte may have no terminator.
      v.text.assign(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field),
                                                                  static_cast<size_t>(c.size)));
      break;
    case ControlKind::Int:
    case ControlKind::UInt:
      // shownValue keeps the exact stored value behind the text (in the stored unit).
      v.shownValue = static_cast<double>(ReadInt(field, c.type));
      // The division cuts toward zero: a stored 1500 with scale 1000 shows as "1". shownText
      // remembers this wording so that Store can tell an untouched control and put back 1500
      // instead of 1000.
      v.text = Format("%lld", static_cast<long long>(ReadInt(field, c.type) / Scale(c)));
      v.shownText = v.text;
      break;
    case ControlKind::Double:
      v.shownValue = IsIntegerType(c.type) ? static_cast<double>(ReadInt(field, c.type)) : ReadReal(field, c.type);
      // With scale 1000 and format "%.1f" a stored 1549 shows as "1.5". The exact 1549 remains in
      // shownValue and is what an untouched control stores.
      v.text = Format(ShownFormat(c), v.shownValue / static_cast<double>(Scale(c)));
      v.shownText = v.text;
      break;
    case ControlKind::Check:
      if (c.buddy != 0) {
        // A keep box is ticked while the field holds no choice of its radio group.
        Value* rv = nullptr;
        const Control* radio = KeepPartner(c, &rv);
        const int64_t code = ReadInt(field, c.type);
        // With choices 0 and 1, a field holding 1 leaves the box clear and a field holding 9 ticks
        // it. The comparison with keepCode is for a box whose partner group cannot be found.
        v.checked = radio == nullptr ? code == c.keepCode
                                     : std::none_of(radio->choices.begin(), radio->choices.end(),
                                                    [code](const Choice& choice) { return choice.code == code; });
        break;
      }
      v.checked = ReadInt(field, c.type) != 0;
      break;
    case ControlKind::Bit:
      // A mask of several bits shows as ticked when all of them are set: mask 6 over a field of 2
      // gives 2, which is not 6, so the box is clear.
      v.checked = (ReadBits(field, c.type) & c.mask) == c.mask;
      break;
    case ControlKind::Radio:
    case ControlKind::Combo:
    case ControlKind::List: {
      const bool real = IsRealType(c.type);
      const int64_t code = real ? 0 : ReadInt(field, c.type);
      const double value = real ? ReadReal(field, c.type) : 0.0;
      v.selection = -1;
      for (size_t k = 0; k < c.choices.size(); ++k) {
        // The first choice with the code wins. In a decimal field the match must be exact: 2.0
        // selects the choice with code 2, while 2.5 selects none and stays in the field until the
        // user picks something.
        if (real ? static_cast<double>(c.choices[k].code) == value : c.choices[k].code == code) {
          v.selection = static_cast<int>(k);
          break;
        }
      }
      // Under a ticked keep box the radio shows its first choice, ready for when the box is cleared.
      if (v.selection < 0 && c.kind == ControlKind::Radio && c.buddy != 0 && !c.choices.empty()) v.selection = 0;
      break;
    }
    case ControlKind::Hex: {
      // "%0nX" shows n digits with leading zeros; anything else the digits the value needs.
      const std::string& f = c.format;
      // Only this exact four-character shape is taken over, with a width of 1 to 8. The length
      // modifier has to be added since the value is passed as 64 bits: "%04X" becomes "%04llX" and
      // shows 0x1F as "001F".
      const bool padded = f.size() == 4 && f[0] == '%' && f[1] == '0' && f[2] >= '1' && f[2] <= '8' && f[3] == 'X';
      const std::string shown = padded ? "%0" + f.substr(2, 1) + "llX" : std::string("%llX");
      v.text = Format(shown.c_str(), static_cast<unsigned long long>(ReadInt(field, c.type)));
      // The text SetText goes back to when the user enters something that is no number within the
      // limits.
      v.goodText = v.text;
      break;
    }
    case ControlKind::IpAddress: {
      std::string text;
      for (size_t k = 0; k < c.parts.size(); ++k) {
        const Binding& part = c.parts[k];
        if (k > 0) text += '.';
        text += Format("%lld", static_cast<long long>(ReadInt(working_.data() + part.offset, part.type)));
      }
      v.text = text;
      break;
    }
    case ControlKind::HexBytes:
      v.text = Format("%02X", *field);
      v.caret = Caret{};
      break;
    default:
      break;
  }
}

// Takes one control's value into the working copy. Returns false when the value does
// not parse or (validating) does not pass the checks; `message` then says why.
bool DialogSession::Store(size_t index, bool validate, std::string* message) {
  const Control& c = model_.Controls()[index];
  Value& v = values_.at(static_cast<int>(index));
  uint8_t* field = working_.data() + c.offset;
  switch (c.kind) {
    case ControlKind::Text: {
      // One byte is kept for the terminator: a field of 8 takes 7 characters.
      const size_t capacity = static_cast<size_t>(c.size) - 1;
      const size_t length = std::strlen(v.text.c_str());
      // Only a validating exchange refuses a long text. During a refresh, or when the control is
      // marked `cut`, the text is shortened in the working copy while the edit keeps what was
      // typed.
      if (validate && length > capacity && !c.cut) {
        *message = MsgMaxChars(static_cast<int>(capacity));
        return false;
      }
      const size_t count = std::min(length, capacity);
      std::memcpy(field, v.text.data(), count);
      // The rest of the field is cleared, not just terminated, so no characters of a longer
      // earlier text stay behind in the block: "abc" in a field of 8 is followed by five zero
      // bytes.
      std::memset(field + count, 0, static_cast<size_t>(c.size) - count);
      return true;
    }
    case ControlKind::Int:
    case ControlKind::UInt: {
      // Goes by the sign and not by the value, so "-0" is refused as well. It applies in a refresh
      // too, where the field then keeps its last number.
      if (c.kind == ControlKind::UInt && Trim(v.text).starts_with('-')) {
        *message = MsgEnterPositiveInteger();
        return false;
      }
      int64_t value = 0;
      double real = 0;
      if (c.fraction && ParseReal(v.text, &real) && std::isfinite(real)) {
        // Cut toward zero; beyond 62 bits it saturates like a typed whole number and fails every range.
        value = static_cast<int64_t>(std::clamp(std::trunc(real), -4611686018427387904.0, 4611686018427387904.0));
      } else if (!ParseWhole(v.text, &value)) {
        *message = c.fraction ? MsgEnterNumber() : MsgEnterInteger();
        return false;
      }
      const double number = static_cast<double>(value);
      // The declared range is checked ahead of the untouched-text case below, so a value that came
      // out of range from the block is refused on OK even if the user never edited it.
      if (validate && c.ranged && (number < c.min || number > c.max)) {
        *message = MsgIntegerRange(c.min, c.max);
        return false;
      }
      // A converted field keeps its exact value while its text is untouched: the shown
      // unit may be coarser than the stored one.
      const int64_t scale = Scale(c);
      // Compares texts, not an edit flag: a user who changes "1" to "2" and back to "1" gets the
      // original 1500 again, not 1000.
      if (v.text == v.shownText) {
        WriteInt(field, c.type, static_cast<int64_t>(v.shownValue));
        return true;
      }
      const Range range = TypeRange(c.type);
      // The limits are rounded inward to whole shown units. An Int16 with scale 1000 reaches
      // 32767, so 32.767 becomes 32 and -32.768 becomes -32. Any accepted number times the scale
      // then fits the field.
      const Range shown = {std::ceil(range.min / static_cast<double>(scale)),
                           std::floor(range.max / static_cast<double>(scale))};
      if (number < shown.min || number > shown.max) {
        *message = MsgIntegerRange(shown.min, shown.max);
        return false;
      }
      WriteInt(field, c.type, value * scale);
      return true;
    }
    case ControlKind::Double: {
      double value = 0;
      if (!ParseReal(v.text, &value)) {
        *message = MsgEnterNumber();
        return false;
      }
      // As for whole numbers, the limits are in the shown unit and come before the untouched-text
      // case.
      if (validate && c.ranged && (value < c.min || value > c.max)) {
        *message = MsgNumberRange(c.min, c.max);
        return false;
      }
      // An untouched text keeps the exact value: the shown format may round it.
      if (v.text == v.shownText) {
        if (IsIntegerType(c.type))
          WriteInt(field, c.type, static_cast<int64_t>(v.shownValue));
        else
          WriteReal(field, c.type, v.shownValue);
        return true;
      }
      const double scale = static_cast<double>(Scale(c));
      const Range range = TypeRange(c.type);
      // The value is compared with the type's limits divided by the scale, so the multiplication
      // further down stays within the field. An infinity from a number too large for a double
      // fails here too.
      if (value < range.min / scale || value > range.max / scale) {
        *message = MsgNumberRange(range.min / scale, range.max / scale);
        return false;
      }
      // Rounded, not cut, because decimal fractions have no exact binary form: 0.29 * 100 comes
      // out slightly below 29, and cutting would store 28.
      if (IsIntegerType(c.type))
        WriteInt(field, c.type, std::llround(value * scale));
      else
        WriteReal(field, c.type, value * scale);
      return true;
    }
    case ControlKind::Check:
      if (c.buddy != 0) {
        Value* rv = nullptr;
        const Control* radio = KeepPartner(c, &rv);
        // Box and group both write the shared field in an exchange. They reach the same code from
        // the same two states, so it does not matter which of them is stored last.
        if (v.checked) {
          WriteInt(field, c.type, c.keepCode);
        } else if (radio != nullptr && rv->selection >= 0 && static_cast<size_t>(rv->selection) < radio->choices.size()) {
          WriteInt(field, c.type, radio->choices[static_cast<size_t>(rv->selection)].code);
        }
        return true;
      }
      WriteInt(field, c.type, v.checked ? 1 : 0);
      return true;
    case ControlKind::Bit: {
      const uint32_t bits = ReadBits(field, c.type);
      // Sets or clears the masked bits in the value just read, so the bits belonging to other
      // controls on the same field survive.
      WriteBits(field, c.type, v.checked ? (bits | c.mask) : (bits & ~c.mask));
      return true;
    }
    case ControlKind::Radio:
    case ControlKind::Combo:
    case ControlKind::List:
      if (c.buddy != 0 && c.kind == ControlKind::Radio) {
        // The keep box over the group decides while it is ticked.
        Value* kv = nullptr;
        const Control* keep = KeepPartner(c, &kv);
        if (keep != nullptr && kv->checked) {
          WriteCode(field, c.type, keep->keepCode);
          return true;
        }
      }
      // No selection: the field keeps its code (it matched no choice when loaded).
      if (v.selection >= 0 && static_cast<size_t>(v.selection) < c.choices.size()) {
        const int64_t code = c.choices[static_cast<size_t>(v.selection)].code;
        const Range range = TypeRange(c.type);
        if (static_cast<double>(code) < range.min || static_cast<double>(code) > range.max) {
          Trace("dialog %d, control %d: choice code %lld does not fit the field, not stored\n", model_.DialogId(),
                c.id, static_cast<long long>(code));
          // Reports success on purpose of the flow: the field keeps its old code, and OK is not
          // refused for something the user cannot correct.
          return true;
        }
        WriteCode(field, c.type, code);
      }
      return true;
    case ControlKind::Hex: {
      // Typing keeps the text a number within its limits; only an empty edit (or a text the
      // dialog's code set) is none.
      if (v.text.empty() && c.emptyKeeps) {
        // What the block held when the dialog opened, not what was typed before the edit was cleared.
        std::memcpy(field, static_cast<const uint8_t*>(block_) + c.offset, TypeSize(c.type));
        return true;
      }
      // Converting a negative double to an unsigned type is undefined, so a limit below zero is
      // raised to 0 first.
      const std::optional<uint64_t> value = HexNumber(v.text, c.digits, static_cast<uint32_t>(std::max(0.0, c.max)));
      const Range range = TypeRange(c.type);
      // A second limit from the field itself: a UInt8 refuses 100 (hexadecimal) even when the
      // declared maximum is FFFF.
      if (!value || static_cast<double>(*value) > range.max) {
        if (validate) {
          // The control may bring its own wording from the resources; the maximum is handed to it
          // as an unsigned argument. Without one, the standard hexadecimal message is used.
          const std::string format = c.refusalId != 0 ? LoadString(model_.Module(), c.refusalId) : std::string();
          *message = format.empty() ? MsgHexRange(static_cast<uint32_t>(c.max))
                                    : Format(format.c_str(), static_cast<unsigned>(c.max));
        }
        return false;
      }
      WriteInt(field, c.type, static_cast<int64_t>(*value));
      return true;
    }
    case ControlKind::IpAddress: {
      const std::vector<std::string> texts = AddressParts(v.text);
      bool whole = true;
      for (size_t k = 0; k < c.parts.size(); ++k) {
        int64_t value = 0;
        if (!ParseWhole(texts[k], &value) || value < 0 || value > 255) {
          whole = false;
          // In a refresh the good parts still reach their fields: with "10.x.0.1" the first, third
          // and fourth are written and the second field stays as it was. A validating exchange
          // then refuses the whole address.
          continue;  // the part keeps its last good value
        }
        const Binding& part = c.parts[k];
        if (static_cast<double>(value) <= TypeRange(part.type).max) WriteInt(working_.data() + part.offset, part.type, value);
      }
      if (!whole && validate) {
        *message = MsgIntegerRange(0, 255);
        return false;
      }
      return whole;
    }
    case ControlKind::HexBytes: {
      // The field is no byte until both digits are there; a hex editor keeps such a field as erased.
      const std::string& digits = v.text;
      // A half-typed field does not block OK: it returns true like a full one and stores kNoByte.
      // "7" is therefore not taken as the byte 07.
      const bool whole = digits.size() == 2 && HexDigit(digits[0]) >= 0 && HexDigit(digits[1]) >= 0;
      *field = whole ? static_cast<uint8_t>(HexDigit(digits[0]) * 16 + HexDigit(digits[1])) : kNoByte;
      return true;
    }
    default:
      return true;
  }
}

// Stores the bound controls in the order of their declaration; when two share bytes, the later one
// has the last word. Validating, it stops at the first refusal and names that control, with the
// earlier ones already stored in the working copy. Without validating it passes over texts that do
// not parse and returns true.
bool DialogSession::Exchange(bool validate, int* failedId, std::string* message) {
  const ControlList& controls = model_.Controls();
  for (size_t i = 0; i < controls.size(); ++i) {
    // Disabled controls take part too, as in the class library's data exchange.
    if (!values_.at(static_cast<int>(i)).bound) continue;
    std::string why;
    if (!Store(i, validate, &why) && validate) {
      if (failedId != nullptr) *failedId = controls[i].id;
      if (message != nullptr) *message = why;
      return false;
    }
  }
  return true;
}

void DialogSession::UpdateDerived() {
  const ControlList& controls = model_.Controls();
  for (size_t i = 0; i < controls.size(); ++i) {
    const Control& c = controls[i];
    if (c.kind != ControlKind::Derived || !c.derive) continue;
    Value& v = values_.at(static_cast<int>(i));
    std::string text;
    // The text is built aside and moved in after success, so a failing function leaves the last
    // text in place. Functions run in declaration order: one that reads another derived control
    // sees its new text if that one was declared earlier, else the previous one.
    if (Guarded(model_, c.id, "derive", [&] { text = c.derive(*this); })) v.text = std::move(text);
  }
}

void DialogSession::Refresh() {
  // Comes first because the derived texts, rules and bars below are computed from the working
  // copy; run earlier, they would lag one change behind the user.
  Exchange(false, nullptr, nullptr);
  UpdateDerived();
  const ControlList& controls = model_.Controls();
  for (size_t i = 0; i < controls.size(); ++i) {
    const Control& c = controls[i];
    Value& v = values_.at(static_cast<int>(i));
    bool enabled = true;
    // A rule that throws leaves `enabled` at true, so a faulty rule does not lock the control. The
    // visibility rule below behaves alike.
    if (c.enabled) Guarded(model_, c.id, "enable rule", [&] { enabled = c.enabled(*this); });
    // A control switched off with SetEnabled stays off whatever its rule says; a control switched
    // on there still has to satisfy its rule.
    v.enabled = enabled && !v.forcedDisabled;
    bool visible = true;
    if (c.visible) Guarded(model_, c.id, "visibility rule", [&] { visible = c.visible(*this); });
    v.visible = visible;
    if (c.kind == ControlKind::LevelBar) UpdateBar(i);
  }
  // Counts up with each refresh, and in the methods that change the shown state without one, so a
  // changed number means there may be something to draw anew.
  ++revision_;
}

void DialogSession::UpdateBar(size_t index) {
  const Control& c = model_.Controls()[index];
  Value& v = values_.at(static_cast<int>(index));
  LevelBarState bar;
  bar.lower = static_cast<int32_t>(c.min);
  bar.upper = static_cast<int32_t>(c.max);
  // The function has precedence over the field. If it throws, the position stays at its initial
  // value and is still brought into the limits below.
  if (c.level) {
    Guarded(model_, c.id, "level", [&] { bar.position = c.level(*this); });
  } else if (v.bound) {
    const uint8_t* field = working_.data() + c.offset;
    if (IsIntegerType(c.type)) {
      // An unsigned field can exceed the bar's 32-bit signed position: 4000000000 becomes
      // 2147483647 instead of turning negative.
      bar.position = static_cast<int32_t>(std::clamp<int64_t>(ReadInt(field, c.type), INT32_MIN, INT32_MAX));
    } else {
      const double value = ReadReal(field, c.type);
      // Converting NaN or an infinity to an integer is undefined, so both count as 0.
      bar.position = std::isfinite(value) ? static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0)) : 0;
    }
  }
  // A progress control holds its position within its range.
  if (bar.lower < bar.upper) bar.position = std::clamp(bar.position, bar.lower, bar.upper);
  if (c.barColor) Guarded(model_, c.id, "bar colour", [&] { bar.color = c.barColor(*this); });
  v.bar = bar;
}

// After a user's change: the exchange, the control's handlers, then the exchange again. Changes made by the
// handlers themselves run no handlers again (as setting a control from code sends no click).
void DialogSession::AfterUserChange(const Control& control, bool click) {
  if (handlerDepth_ == 0) {
    // The handlers read the working copy: it holds the change already.
    Exchange(false, nullptr, nullptr);
    ++handlerDepth_;
    if (control.onChange) Guarded(model_, control.id, "onChange", [&] { control.onChange(*this); });
    // onChange may have ended the dialog; the click handler of the same control is skipped then.
    if (click && control.onClick && !ended_) Guarded(model_, control.id, "onClick", [&] { control.onClick(*this); });
    --handlerDepth_;
  }
  // Also reached when a handler changes a control, so its later reads see the new value, and
  // derived texts and rules follow at once. An ended dialog keeps its last state.
  if (!ended_) Refresh();
}

// Repeats the parsing of Store without the range checks, so a number out of range still counts as
// one. Kinds other than the number edits answer true, an unknown id false. The two must be changed
// together, since RunSubDialog uses this to find the texts Store could not take.
bool DialogSession::HoldsNumber(int id) const {
  const Value* v = nullptr;
  const Control* c = ControlOf(id, &v);
  if (c == nullptr) return false;
  int64_t whole = 0;
  double real = 0;
  switch (c->kind) {
    case ControlKind::Int:
    case ControlKind::UInt:
      if (c->kind == ControlKind::UInt && Trim(v->text).starts_with('-')) return false;
      return (c->fraction && ParseReal(v->text, &real) && std::isfinite(real)) || ParseWhole(v->text, &whole);
    case ControlKind::Double:
      return ParseReal(v->text, &real);
    default:
      return true;
  }
}

std::string DialogSession::GetText(int id) const {
  auto it = index_.find(id);
  return it != index_.end() ? GetTextAt(it->second) : std::string();
}

std::string DialogSession::GetTextAt(size_t index) const {
  if (index >= model_.Controls().size()) return {};
  const Control& c = model_.Controls()[index];
  const Value& v = values_.at(static_cast<int>(index));
  // A choice has no text of its own in the session; the caption of the selected entry is looked up
  // on each call. Without a selection the result is empty.
  if (IsChoiceKind(c.kind)) {
    if (v.selection < 0 || static_cast<size_t>(v.selection) >= c.choices.size()) return {};
    return model_.ChoiceText(c.choices[static_cast<size_t>(v.selection)]);
  }
  return v.text;
}

void DialogSession::SetText(int id, const std::string& text) {
  if (ended_) return;
  Value* v = nullptr;
  const Control* c = ControlOf(id, &v);
  if (c == nullptr) {
    Trace("dialog %d: SetText on unknown control %d\n", model_.DialogId(), id);
    return;
  }
  // A user cannot type into a disabled or hidden control; the dialog's own code may fill it.
  if (!TakesInput(*v)) return;
  switch (c->kind) {
    case ControlKind::Text:
    case ControlKind::Int:
    case ControlKind::UInt:
    case ControlKind::Double:
    case ControlKind::IpAddress:
      // Taking the focus comes before the new text, so the onLeave handler of the previous control
      // runs while this one still holds its old value.
      Enter(id);
      v->text = text;
      AfterUserChange(*c, false);
      return;
    case ControlKind::Hex:
      Enter(id);
      // The edit always shows what it will store: anything but a number within its limits goes back.
      if (text.empty() || HexNumber(text, c->digits, static_cast<uint32_t>(std::max(0.0, c->max)))) {
        v->text = text;
        // An empty edit is accepted but not remembered. After "1F", then an empty edit, then "XY",
        // the text goes back to "1F".
        if (!text.empty()) v->goodText = text;
      } else {
        v->text = v->goodText;
      }
      AfterUserChange(*c, false);
      ++revision_;  // a text put back is shown anew even when the working copy did not change
      return;
    case ControlKind::HexBytes:
      Enter(id);
      v->text = ByteFieldText(text);
      v->caret = Caret{static_cast<int>(v->text.size()), static_cast<int>(v->text.size())};
      AfterUserChange(*c, false);
      return;
    case ControlKind::Radio:
    case ControlKind::Combo:
    case ControlKind::List:
      // Selects the first entry whose caption equals the text in the current wording; Select then
      // does the focus, the handlers and the refresh. A text that matches nothing changes nothing.
      for (size_t k = 0; k < c->choices.size(); ++k) {
        if (model_.ChoiceText(c->choices[k]) == text) {
          Select(id, static_cast<int>(k));
          return;
        }
      }
      return;
    case ControlKind::Label:
    case ControlKind::Group:
    case ControlKind::Button:
    case ControlKind::Page:
    case ControlKind::Check:
    case ControlKind::Bit:
      // A new caption, e.g. a warning line the dialog changes.
      v->text = text;
      ++revision_;
      return;
    default:
      return;  // derived texts come from their rule; pictures have no text
  }
}

bool DialogSession::GetCheck(int id) const {
  const Value* v = nullptr;
  const Control* c = ControlOf(id, &v);
  return c != nullptr && v->checked;
}

// Counts as a click, so both onChange and onClick run, even when the box already had this state.
void DialogSession::SetCheck(int id, bool checked) {
  if (ended_) return;
  Value* v = nullptr;
  const Control* c = ControlOf(id, &v);
  if (c == nullptr || (c->kind != ControlKind::Check && c->kind != ControlKind::Bit)) {
    Trace("dialog %d: SetCheck on control %d, which is no check box\n", model_.DialogId(), id);
    return;
  }
  if (!TakesInput(*v)) return;
  Enter(id);
  v->checked = checked;
  AfterUserChange(*c, true);
}

int DialogSession::GetSelection(int id) const {
  const Value* v = nullptr;
  const Control* c = ControlOf(id, &v);
  return c != nullptr && IsChoiceKind(c->kind) ? v->selection : -1;
}

void DialogSession::Select(int id, int index) {
  if (ended_) return;
  Value* v = nullptr;
  const Control* c = ControlOf(id, &v);
  // An index of -1 is allowed and removes the selection; Store then leaves the field's code as it
  // is.
  if (c == nullptr || !IsChoiceKind(c->kind) || index < -1 || index >= static_cast<int>(c->choices.size())) {
    Trace("dialog %d: Select(%d) on control %d refused\n", model_.DialogId(), index, id);
    return;
  }
  if (!TakesInput(*v)) return;
  Enter(id);
  v->selection = index;
  // Picking a radio choice is a click on it and runs onClick too. Combos and lists report a change
  // alone.
  AfterUserChange(*c, c->kind == ControlKind::Radio);
}

bool DialogSession::IsEnabled(int id) const {
  auto it = index_.find(id);
  return it != index_.end() && IsEnabledAt(it->second);
}

bool DialogSession::IsEnabledAt(size_t index) const {
  return index < model_.Controls().size() && values_.at(static_cast<int>(index)).enabled;
}

bool DialogSession::IsVisible(int id) const {
  auto it = index_.find(id);
  return it != index_.end() && IsVisibleAt(it->second);
}

bool DialogSession::IsVisibleAt(size_t index) const {
  return index < model_.Controls().size() && values_.at(static_cast<int>(index)).visible;
}

LevelBarState DialogSession::GetLevelBar(int id) const {
  auto it = index_.find(id);
  return it != index_.end() ? GetLevelBarAt(it->second) : LevelBarState{};
}

LevelBarState DialogSession::GetLevelBarAt(size_t index) const {
  if (index >= model_.Controls().size() || model_.Controls()[index].kind != ControlKind::LevelBar) return {};
  return values_.at(static_cast<int>(index)).bar;
}

void DialogSession::WriteWorking(long offset, const void* data, size_t size) {
  // Checked in this order so that neither the cast of a negative offset nor the sum of offset and
  // size can wrap around and pass.
  if (offset < 0 || static_cast<size_t>(offset) > working_.size() || size > working_.size() - static_cast<size_t>(offset)) {
    Trace("dialog %d: write of %zu bytes at offset %ld lies outside the block of %zu bytes, ignored\n",
          model_.DialogId(), size, offset, working_.size());
    return;
  }
  if (size == 0) return;
  std::memcpy(working_.data() + offset, data, size);
  // Only the controls showing these bytes are filled anew: the others keep the user's text,
  // even one that does not parse yet.
  const size_t begin = static_cast<size_t>(offset);
  const size_t end = begin + size;
  const ControlList& controls = model_.Controls();
  for (size_t i = 0; i < controls.size(); ++i) {
    const Control& c = controls[i];
    if (!values_.at(static_cast<int>(i)).bound) continue;
    auto covers = [&](long offset, size_t width) {
      const size_t at = static_cast<size_t>(offset);
      // Both spans include their begin and exclude their end: a write to bytes 4 to 7 has end 8
      // and does not touch a field that starts at 8.
      return at < end && begin < at + width;
    };
    bool shows = false;
    if (c.kind == ControlKind::IpAddress) {
      for (const Binding& part : c.parts) shows = shows || covers(part.offset, TypeSize(part.type));
    } else {
      shows = covers(c.offset, c.kind == ControlKind::Text ? static_cast<size_t>(c.size) : TypeSize(c.type));
    }
    // Must happen before the refresh below. Its exchange stores the controls into the working
    // copy, and one still holding its old text would overwrite the bytes just written.
    if (shows) LoadControl(i);
  }
  Refresh();
}

void DialogSession::SetEnabled(int id, bool enabled) {
  Value* v = nullptr;
  const Control* c = ControlOf(id, &v);
  if (c == nullptr) return;
  // Remembered apart from `enabled`, because each refresh computes that one anew from the rule.
  // The lines below give the same result at once, without running an exchange.
  v->forcedDisabled = !enabled;
  bool ruled = true;
  if (c->enabled) Guarded(model_, c->id, "enable rule", [&] { ruled = c->enabled(*this); });
  v->enabled = enabled && ruled;
  ++revision_;
}

// Buttons run their own handler and then their result; a check box is turned over through
// SetCheck. Other kinds do not react. A button the model declares with id IDOK takes the normal
// path, and its result decides.
void DialogSession::Click(int id) {
  if (ended_) return;
  Value* v = nullptr;
  const Control* c = ControlOf(id, &v);
  if (c == nullptr) {
    // The standard buttons work even when the model draws its own.
    if (id == IDOK) {
      Ok();
    } else if (id == IDCANCEL) {
      Cancel();
    } else {
      Trace("dialog %d: click on unknown control %d\n", model_.DialogId(), id);
    }
    return;
  }
  if (!TakesInput(*v)) return;
  switch (c->kind) {
    case ControlKind::Button:
      Enter(id);
      // Entering the button runs the onLeave handler of the control the user came from, and that
      // may have ended the dialog.
      if (ended_) return;
      break;
    case ControlKind::Check:
    case ControlKind::Bit:
      SetCheck(id, !v->checked);
      return;
    default:
      return;
  }
  if (c->onClick) {
    ++handlerDepth_;
    Guarded(model_, c->id, "onClick", [&] { c->onClick(*this); });
    --handlerDepth_;
  }
  // The handler may have ended the dialog itself; its result then stands and the button's own is
  // not applied.
  if (ended_) return;
  if (c->result == IDOK) {
    Ok();
  } else if (c->result == IDCANCEL) {
    Cancel();
  } else if (c->result != 0) {
    End(c->result);
  } else {
    Refresh();
  }
}

void DialogSession::Spin(int id, int delta) {
  if (ended_) return;
  Value* v = nullptr;
  const Control* c = ControlOf(id, &v);
  if (c == nullptr || c->kind != ControlKind::Spin) {
    Trace("dialog %d: Spin on control %d, which is no up-down control\n", model_.DialogId(), id);
    return;
  }
  Value* bv = nullptr;
  const Control* buddy = ControlOf(c->buddy, &bv);
  if (buddy == nullptr || (buddy->kind != ControlKind::Int && buddy->kind != ControlKind::UInt) || !bv->bound) {
    Trace("dialog %d: up-down control %d has no whole-number edit %d\n", model_.DialogId(), id, c->buddy);
    return;
  }
  if (!TakesInput(*v) || !TakesInput(*bv)) return;
  // A text that does not parse steps from the value the field last held.
  int64_t value = 0;
  // The step starts from what is shown, not from the field, so several steps build on each other.
  if (!ParseWhole(bv->text, &value)) value = ReadInt(working_.data() + buddy->offset, buddy->type);
  const Range range = TypeRange(buddy->type);
  // The declared limits are narrowed to what the field can hold. A UInt8 declared from 0 to 300
  // gets 255 as its top: from 250, a step of 10 stops at 255.
  const double low = buddy->ranged ? std::max(buddy->min, range.min) : range.min;
  const double high = buddy->ranged ? std::min(buddy->max, range.max) : range.max;
  const double next = std::clamp(static_cast<double>(value) + delta, low, high);
  bv->text = Format("%lld", static_cast<long long>(next));
  // The change belongs to the edit, so its onChange runs and not one of the up-down control. The
  // focus stays where it was.
  AfterUserChange(*buddy, false);
}

// Searches from `index` in the direction of `step`, passing over other kinds and byte fields that
// are disabled or hidden. It returns 0 when there is none, so a byte field must not have the id 0.
int DialogSession::NeighbourByteField(size_t index, int step) const {
  const ControlList& controls = model_.Controls();
  // Signed, so that stepping down past position 0 gives -1 and ends the loop.
  const long count = static_cast<long>(controls.size());
  for (long i = static_cast<long>(index) + step; i >= 0 && i < count; i += step) {
    const Value& v = values_.at(static_cast<int>(i));
    if (controls[static_cast<size_t>(i)].kind == ControlKind::HexBytes && v.enabled && v.visible)
      return controls[static_cast<size_t>(i)].id;
  }
  return 0;
}

// Moves the focus without running the onLeave handler, unlike Enter. It is used when typing or
// erasing runs on from one byte field into the next.
void DialogSession::MoveFocus(int id, Caret caret) {
  Value* v = nullptr;
  if (ControlOf(id, &v) == nullptr) return;
  focus_ = id;
  v->caret = Clamped(caret, v->text.size());
  ++revision_;
}

void DialogSession::SetFocus(int id) {
  if (ended_) return;
  Value* v = nullptr;
  if (ControlOf(id, &v) == nullptr || !TakesInput(*v)) return;
  Enter(id);
}

void DialogSession::Enter(int id) {
  // Inside a handler the focus does not move, so values set by code do not pull it away from the
  // user's control or start a further onLeave.
  if (focus_ == id || handlerDepth_ > 0 || ended_) {
    if (handlerDepth_ == 0) focus_ = id;
    return;
  }
  const int leaving = focus_;
  focus_ = id;
  Value* lv = nullptr;
  const Control* left = leaving != 0 ? ControlOf(leaving, &lv) : nullptr;
  // Focus 0 means none, which is the case before the first control is entered; there is nobody to
  // notify then.
  if (left == nullptr || !left->onLeave) return;
  // The handler reads the working copy: it holds what the control was left with.
  Exchange(false, nullptr, nullptr);
  ++handlerDepth_;
  Guarded(model_, left->id, "onLeave", [&] { left->onLeave(*this); });
  --handlerDepth_;
  if (!ended_) Refresh();
}

const Control* DialogSession::KeepPartner(const Control& control, Value** value) {
  const Control* partner = ControlOf(control.buddy, value);
  // The link has to lead both ways. If another control with the same id is found in place of the
  // partner, its `buddy` does not point back and the pair is not used.
  if (partner == nullptr || partner->buddy != control.id) return nullptr;
  const bool paired = (control.kind == ControlKind::Check && partner->kind == ControlKind::Radio) ||
                      (control.kind == ControlKind::Radio && partner->kind == ControlKind::Check);
  return paired ? partner : nullptr;
}

void DialogSession::SetCaret(int id, Caret caret) {
  Value* v = nullptr;
  if (ControlOf(id, &v) != nullptr) v->caret = Clamped(caret, v->text.size());
}

Caret DialogSession::GetCaret(int id) const {
  const Value* v = nullptr;
  return ControlOf(id, &v) != nullptr ? v->caret : Caret{};
}

void DialogSession::TypeChar(int id, char key) {
  if (ended_) return;
  Value* v = nullptr;
  const Control* c = ControlOf(id, &v);
  if (c == nullptr || c->kind != ControlKind::HexBytes) {
    Trace("dialog %d: TypeChar on control %d, which is no byte field\n", model_.DialogId(), id);
    return;
  }
  if (!TakesInput(*v)) return;
  Enter(id);
  // Tested after the focus has moved: a key that is no hexadecimal digit still makes this the
  // focused control but leaves its text alone.
  if (HexDigit(key) < 0) return;
  Caret caret = Clamped(v->caret, v->text.size());
  // A full field is typed over: the digit takes the place of the one behind the caret.
  if (v->text.size() == 2 && caret.start == caret.end && caret.start < 2) caret.end = caret.start + 1;
  const size_t index = index_.at(id);
  if (caret.start >= 2) {
    // At the end of a full field the digit begins the next byte.
    const int next = NeighbourByteField(index, +1);
    // On the last byte field there is nowhere to go, and the digit is dropped.
    if (next == 0) return;
    MoveFocus(next, Caret{});
    // The caret of the next field was just set to its start, so this call types there and does not
    // move on a second time.
    TypeChar(next, key);
    return;
  }
  const size_t start = static_cast<size_t>(caret.start);
  // Replaces the characters between caret start and end by the digit. In "12" with the caret at 0,
  // typing a covers the 1 and gives "A2" with the caret at 1; typing b then gives "AB", and the
  // focus passes to the next byte field.
  v->text = v->text.substr(0, start) + UpperDigit(key) + v->text.substr(static_cast<size_t>(caret.end));
  v->caret = Caret{caret.start + 1, caret.start + 1};
  AfterUserChange(*c, false);
  // The byte is complete: on to the next one.
  if (caret.start >= 1 && !ended_) {
    const int next = NeighbourByteField(index, +1);
    if (next != 0) MoveFocus(next, Caret{});
  }
}

void DialogSession::Backspace(int id) {
  if (ended_) return;
  Value* v = nullptr;
  const Control* c = ControlOf(id, &v);
  if (c == nullptr || c->kind != ControlKind::HexBytes) {
    Trace("dialog %d: Backspace on control %d, which is no byte field\n", model_.DialogId(), id);
    return;
  }
  if (!TakesInput(*v)) return;
  Enter(id);
  Caret caret = Clamped(v->caret, v->text.size());
  // Without a selection the character before the caret becomes the one to erase. At the start of a
  // filled field there is none, and nothing changes.
  if (caret.start == caret.end && caret.start > 0) --caret.start;
  if (caret.start != caret.end) {
    v->text = v->text.substr(0, static_cast<size_t>(caret.start)) + v->text.substr(static_cast<size_t>(caret.end));
    v->caret = Caret{caret.start, caret.start};
    AfterUserChange(*c, false);
  }
  // From "AB" with the caret at the end, the first call leaves "A" and the second empties the
  // field and moves to the end of the previous one. An already empty field passes the focus back
  // in the same way.
  if (v->text.empty() && !ended_) {
    const int previous = NeighbourByteField(index_.at(id), -1);
    if (previous != 0) {
      Value* pv = nullptr;
      ControlOf(previous, &pv);
      const int end = static_cast<int>(pv->text.size());
      MoveFocus(previous, Caret{end, end});
    }
  }
}

bool DialogSession::Ok() {
  // A repeated call, for instance from a handler, reports how the dialog ended and checks nothing
  // again.
  if (ended_) return result_ == IDOK;
  // OK takes the focus from the edit: it finishes first. The focus itself stays for a refusal.
  if (focus_ != 0 && handlerDepth_ == 0) {
    const int at = focus_;
    // Leaving for no control runs the onLeave handler of the focused edit, so what it corrects or
    // completes is part of the checks below.
    Enter(0);
    focus_ = at;
    if (ended_) return result_ == IDOK;
  }
  if (model_.okGuard) {
    Refresh();  // the guard judges what the controls hold now
    std::optional<Refusal> refusal;
    // Starts with no refusal, and an empty result lets OK go on. The guard comes before the field
    // checks, so its message is the one shown if both would refuse.
    if (!Guarded(model_, IDOK, "OK guard", [&] { refusal = model_.okGuard(*this); })) {
      refusal = Refusal{};  // a guard that failed confirms nothing
    }
    if (refusal) {
      if (refusal->focus != 0) focus_ = refusal->focus;
      lastError_ = refusal->message;
      if (!refusal->message.empty()) kav::MessageBox(refusal->message, "Kavro", MB_OK | MB_ICONEXCLAMATION);
      Refresh();
      return false;
    }
  }
  int failedId = 0;
  std::string message;
  // All controls are stored with their checks; the first that fails gets the focus and its message
  // is shown. The caller's block is untouched at this point, so the user can go on editing or
  // cancel.
  if (!Exchange(true, &failedId, &message)) {
    focus_ = failedId;
    lastError_ = message;
    kav::MessageBox(message, "Kavro", MB_OK | MB_ICONEXCLAMATION);
    Refresh();
    return false;
  }
  lastError_.clear();
  // Runs after the checks and before the copy into the block, so what the handler writes into the
  // working copy reaches the caller. If it ends the dialog itself, the block is left unwritten.
  if (model_.onOk) {
    ++handlerDepth_;
    Guarded(model_, IDOK, "onOk", [&] { model_.onOk(*this); });
    --handlerDepth_;
    if (ended_) return result_ == IDOK;
  }
  // The one step that hands the changes to the caller. Because the session worked on its copy
  // until now, Cancel has nothing to undo.
  if (blockSize_ > 0) std::memcpy(block_, working_.data(), blockSize_);
  End(IDOK);
  return true;
}

void DialogSession::Cancel() { End(IDCANCEL); }

void DialogSession::End(int code) {
  // The first end wins: a later End or Cancel cannot replace the result.
  if (ended_) return;
  ended_ = true;
  result_ = code;
  ++revision_;
}

// The sub-dialog gets this session's working copy as its block, so its OK changes the copy and the
// caller's block follows with this dialog's own OK. Its model must use offsets into the same
// block. After any result but IDOK the controls stay as they are.
int DialogSession::RunSubDialog(const DialogModel& sub) {
  // Stores the current entries first, so the sub-dialog opens with what the user sees here and not
  // with older values.
  Refresh();
  // A text that gives no value (letters in a number field) is no part of the working copy: the
  // sub-dialog's OK shows the copy anew around it, and this dialog's OK still refuses it.
  std::vector<std::pair<int, std::string>> unread;
  const ControlList& controls = model_.Controls();
  for (size_t i = 0; i < controls.size(); ++i) {
    const Value& v = values_.at(static_cast<int>(i));
    // HoldsNumber goes by id and would answer for the first control that has it, so controls with
    // a repeated id are left out.
    if (v.bound && model_.Find(controls[i].id) == &controls[i] && !HoldsNumber(controls[i].id))
      unread.emplace_back(static_cast<int>(i), v.text);
  }
  const int result = RunDialog(sub, working_.data(), working_.size());
  if (result == IDOK) {
    LoadFromBlock();
    // Put back after the reload and before the refresh: the exchange cannot parse these texts, so
    // the fields keep the values the sub-dialog left.
    for (const auto& [index, text] : unread) values_.at(index).text = text;
    Refresh();
  }
  return result;
}

// The entry point for a modal dialog. The block must stay valid during the call, as the session
// writes to it on OK. Without a host there is nobody to answer, and the result is the same as for
// a cancelled dialog, with the block unchanged.
int RunDialog(const DialogModel& model, void* block, size_t blockSize) {
  DialogHost* host = GetDialogHost();
  if (host == nullptr) {
    Trace("dialog %d \"%s\" without a dialog host: cancelled\n", model.DialogId(), model.Caption().c_str());
    return IDCANCEL;
  }
  DialogSession session(model, block, blockSize);
  host->RunModal(session);
  // A host that returns with the dialog still open confirmed nothing.
  if (!session.Ended()) session.Cancel();
  return session.Result();
}

// ---------------------------------------------------------------------------------------------
// The class library's validation messages

namespace {

struct Message {
  const char* english;
  const char* german;  // Windows-1252
};

constexpr Message kEnterInteger{"Please enter an integer.", "Bitte geben Sie eine ganze Zahl ein."};
constexpr Message kEnterNumber{"Please enter a number.", "Bitte geben Sie eine Zahl ein."};
constexpr Message kEnterPositiveInteger{"Please enter a positive integer.",
                                        "Bitte geben Sie eine positive ganze Zahl ein."};
constexpr Message kIntegerRange{"Please enter an integer between %1 and %2.",
                                "Bitte geben Sie eine ganze Zahl zwischen %1 und %2 ein."};
constexpr Message kNumberRange{"Please enter a number between %1 and %2.",
                               "Bitte geben Sie eine Zahl zwischen %1 und %2 ein."};
constexpr Message kHexRange{"Please enter a hexadecimal number from 0 to %1.",
                            "Bitte geben Sie eine Hexadezimalzahl von 0 bis %1 ein."};
constexpr Message kMaxChars{"Please enter no more than %1 characters.",
                            "Bitte geben Sie nicht mehr als %1 Zeichen ein."};

std::string InLanguage(const Message& message) {
  return GetLanguage() == LangGerman ? message.german : message.english;
}

}  // namespace

std::string MsgEnterInteger() { return InLanguage(kEnterInteger); }

std::string MsgEnterNumber() { return InLanguage(kEnterNumber); }

std::string MsgEnterPositiveInteger() { return InLanguage(kEnterPositiveInteger); }

std::string MsgIntegerRange(double min, double max) { return Fill(InLanguage(kIntegerRange), Bound(min), Bound(max)); }

std::string MsgNumberRange(double min, double max) { return Fill(InLanguage(kNumberRange), Bound(min), Bound(max)); }

// The limit is shown in hexadecimal like the edit itself: 255 appears as FF.
std::string MsgHexRange(uint32_t max) { return Fill(InLanguage(kHexRange), Format("%X", max), std::string()); }

std::string MsgMaxChars(int count) { return Fill(InLanguage(kMaxChars), std::to_string(count), std::string()); }

}  // namespace kav::dlg
