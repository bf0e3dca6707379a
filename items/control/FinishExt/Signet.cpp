// Draws the built-in signet (month ring around a year) and the browse icon into bitmaps, with a small digit font.
#include "Signet.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <numbers>

namespace finish_ext {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kInk = 0xFF1C2F6B;     // dark blue

// Digits 0 to 9 in a 5 x 7 cell, one row per byte, the leftmost column in bit 4.
constexpr uint8_t kDigits[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1E, 0x01, 0x01, 0x0E, 0x01, 0x01, 0x1E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};
// Must match the row layout of kDigits; the mask 0x10 in DrawDigits also depends on a width of 5.
constexpr int kCellWidth = 5;
constexpr int kCellHeight = 7;

kav::Bitmap Blank(int width, int height, uint32_t colour) {
  kav::Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  // Rows follow each other without padding, which is what Plot's index y * width + x relies on.
  bitmap.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), colour);
  return bitmap;
}

void Plot(kav::Bitmap& bitmap, int x, int y, uint32_t colour) {
  // Points outside are dropped silently, so the shapes built on Plot may overlap the edge without
  // checks of their own.
  if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return;
  bitmap.pixels[static_cast<size_t>(y) * static_cast<size_t>(bitmap.width) + static_cast<size_t>(x)] = colour;
}

void FillRect(kav::Bitmap& bitmap, int left, int top, int width, int height, uint32_t colour) {
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x) Plot(bitmap, x, y, colour);
}

// A ring between two radii around (cx, cy).
void Ring(kav::Bitmap& bitmap, double cx, double cy, double inner, double outer, uint32_t colour) {
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      // The added 0.5 measures from the pixel's centre, which keeps the ring symmetrical around
      // (cx, cy).
      const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (r >= inner && r <= outer) Plot(bitmap, x, y, colour);
    }
  }
}

// A radial stroke from radius `from` to `to` at `degrees` clockwise from the top.
void Spoke(kav::Bitmap& bitmap, double cx, double cy, double degrees, double from, double to, uint32_t colour) {
  const double a = degrees * std::numbers::pi / 180.0;
  // Half-pixel steps with 2 x 2 blocks leave no gaps at slanting angles.
  for (double r = from; r <= to; r += 0.5) {
    const int x = static_cast<int>(std::lround(cx + r * std::sin(a)));
    const int y = static_cast<int>(std::lround(cy - r * std::cos(a)));
    FillRect(bitmap, x - 1, y - 1, 2, 2, colour);
  }
}

// Each digit takes six columns, less the gap after the last: "12" at scale 3 is 2 * 6 * 3 - 3 = 33
// wide. Every character counts, though DrawDigits skips non-digits, so centring is exact for
// digits only.
int TextWidth(const std::string& digits, int scale) {
  if (digits.empty()) return 0;
  return static_cast<int>(digits.size()) * (kCellWidth + 1) * scale - scale;
}

// Digits centred on (cx, cy), every font pixel a scale x scale square.
void DrawDigits(kav::Bitmap& bitmap, const std::string& digits, int cx, int cy, int scale, uint32_t colour) {
  int x = cx - TextWidth(digits, scale) / 2;
  const int top = cy - kCellHeight * scale / 2;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') continue;
    // Bits are tested from 0x10 downwards, left to right: a row of 0x0E fills columns 1 to 3.
    const uint8_t* rows = kDigits[ch - '0'];
    for (int row = 0; row < kCellHeight; ++row)
      for (int col = 0; col < kCellWidth; ++col)
        if (rows[row] & (0x10 >> col)) FillRect(bitmap, x + col * scale, top + row * scale, scale, scale, colour);
    x += (kCellWidth + 1) * scale;
  }
}

int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 2000;
  return local.tm_year + 1900;
}

}  // namespace

// Months are centred at radius 121, midway between the rings' facing edges at 99 and 143. Changing
// a ring means moving the numbers and the spokes with it.
kav::Bitmap DrawSignet(int year) {
  kav::Bitmap bitmap = Blank(kSignetSide, kSignetSide, kWhite);
  const double c = kSignetSide / 2.0;
  Ring(bitmap, c, c, 143, 148, kInk);
  Ring(bitmap, c, c, 96, 99, kInk);
  for (int month = 1; month <= 12; ++month) {
    // Thirty degrees a month, as on a clock: 3 falls at the right and 12 at the top.
    const double a = month * 30.0 * std::numbers::pi / 180.0;
    const int x = static_cast<int>(std::lround(c + 121 * std::sin(a)));
    const int y = static_cast<int>(std::lround(c - 121 * std::cos(a)));
    DrawDigits(bitmap, std::to_string(month), x, y, 3, kInk);
    // The extra 15 degrees put the stroke between two numbers; month 12 gives 375, which is 15
    // again, between 12 and 1.
    Spoke(bitmap, c, c, month * 30.0 + 15.0, 99, 143, kInk);
  }
  DrawDigits(bitmap, std::to_string(year), static_cast<int>(c), static_cast<int>(c), 6, kInk);
  return bitmap;
}

const kav::Bitmap& BuiltInSignet() {
  // Drawn at the first call and kept, so the year stays that of the first use while the program
  // runs.
  static const kav::Bitmap signet = DrawSignet(CurrentYear());
  return signet;
}

// The result refers either to the caller's `file` or to the lasting built-in picture, so `file`
// must outlive its use. An empty path skips loading altogether.
const kav::Bitmap& SignetPicture(const std::string& path, kav::Bitmap& file) {
  if (!path.empty() && kav::LoadBmpFile(path, file)) return file;
  return BuiltInSignet();
}

}  // namespace finish_ext
