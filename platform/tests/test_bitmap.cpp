// Tests of the BMP decoder: the supported forms and a table of damaged files.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "kav/Bitmap.h"

namespace {

// Builds small BMP files in memory and checks what DecodeBmp makes of them. A test fills a
// BmpSpec, MakeBmp lays it out as bytes, and the tests of damaged input overwrite header fields or
// cut the string before decoding. Expected pixels are written as 0xFFRRGGBB with the top row
// first, whatever the row order in the file. Put16 and Put32 overwrite bytes in place, low byte
// first, so the string must already reach past the field.
void Put16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// Low half first: 0x00102030 is stored as 30 20 10 00.
void Put32(std::string& s, size_t at, uint32_t v) {
  Put16(s, at, v & 0xFFFF);
  Put16(s, at + 2, v >> 16);
}

// The tests fill this by position, as in {2, 2, 8, 0, palette, masks, rows}, so the members must
// keep their order. Nothing checks that the fields agree with one another.
struct BmpSpec {
  int32_t width = 1;
  // A negative height marks rows stored top row first.
  int32_t height = 1;
  uint16_t bpp = 24;
  uint32_t compression = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<uint32_t> masks;    // BI_BITFIELDS: red, green, blue after the header
  std::string rows;               // pixel rows as stored, padding included
};

// Field offsets of the headers, for the damaged-file table.
enum : size_t { kOffBits = 10, kHeaderSize = 14, kWidth = 18, kHeight = 22, kBpp = 28, kCompression = 30,
                kColorsUsed = 46, kInfoEnd = 54 };

// Lays out 54 header bytes, then masks, palette and rows. ThreeByTwo gives 54 + 24 = 78 bytes with
// the pixels at offset 54.
std::string MakeBmp(const BmpSpec& spec) {
  std::string s(kInfoEnd, '\0');
  s[0] = 'B';
  s[1] = 'M';
  Put32(s, kHeaderSize, 40);
  Put32(s, kWidth, static_cast<uint32_t>(spec.width));
  Put32(s, kHeight, static_cast<uint32_t>(spec.height));
  Put16(s, 26, 1);
  Put16(s, kBpp, spec.bpp);
  Put32(s, kCompression, spec.compression);
  Put32(s, 34, static_cast<uint32_t>(spec.rows.size()));
  Put32(s, kColorsUsed, static_cast<uint32_t>(spec.palette.size()));
  for (uint32_t m : spec.masks) {
    // Put32 does not grow the string, so four bytes are added first and then filled.
    s.append(4, '\0');
    Put32(s, s.size() - 4, m);
  }
  for (uint32_t c : spec.palette) {
    s.append(4, '\0');
    Put32(s, s.size() - 4, c);
  }
  // Taken before the rows are appended, so the offset covers masks and palette: three palette
  // colours put the pixels at 54 + 12 = 66.
  Put32(s, kOffBits, static_cast<uint32_t>(s.size()));
  s += spec.rows;
  // The file size can only be written once the rows are in.
  Put32(s, 2, static_cast<uint32_t>(s.size()));
  return s;
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// 3x2, 24 bits: 9 bytes of pixels and 3 of padding per row, bottom row first.
BmpSpec ThreeByTwo() {
  BmpSpec spec;
  spec.width = 3;
  spec.height = 2;
  spec.bpp = 24;
  // Pixels are stored blue, green, red, so 00 00 FF is red. The padding is 0xEE rather than zero,
  // so a decoder that took it for pixels would give wrong colours.
  spec.rows = Bytes({0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xEE, 0xEE, 0xEE,    // bottom: red green blue
                     0x01, 0x02, 0x03, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xEE, 0xEE, 0xEE});  // top
  return spec;
}

}  // namespace

TEST(Bitmap, TwentyFourBitsWithRowPadding) {
  kav::Bitmap bmp;
  ASSERT_TRUE(kav::DecodeBmp(MakeBmp(ThreeByTwo()), bmp));
  ASSERT_TRUE(bmp.Valid());
  EXPECT_EQ(bmp.width, 3);
  EXPECT_EQ(bmp.height, 2);
  // The row stored second comes out first, and its bytes 01 02 03 become 0xFF030201.
  EXPECT_EQ(bmp.pixels, (std::vector<uint32_t>{0xFF030201, 0xFFFFFFFF, 0xFF000000,
                                                0xFFFF0000, 0xFF00FF00, 0xFF0000FF}));
}

TEST(Bitmap, TopDown) {
  BmpSpec spec = ThreeByTwo();
  // The same bytes as before, so only the order of the output rows may change; the decoded height
  // is positive again.
  spec.height = -2;
  kav::Bitmap bmp;
  ASSERT_TRUE(kav::DecodeBmp(MakeBmp(spec), bmp));
  EXPECT_EQ(bmp.height, 2);
  EXPECT_EQ(bmp.pixels, (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                                0xFF030201, 0xFFFFFFFF, 0xFF000000}));
}

// Within a byte the leftmost pixel sits in the highest bits: 0x21 at 4 bits is index 2, then 1.
// Nine 1-bit pixels need a second byte, of which only the top bit counts. With 5-6-5 masks the
// bytes 1F F8 read as 0xF81F, full red and blue without green, hence 0xFFFF00FF. The fourth byte
// of a plain 32-bit pixel does not reach the alpha, which is 0xFF for both 0x00 and 0x7F.
TEST(Bitmap, PaletteDepths) {
  struct Case {
    const char* name;
    BmpSpec spec;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"8 bit", {2, 2, 8, 0, {0x102030, 0xA0B0C0, 0x00FF00}, {}, Bytes({2, 0, 0, 0, 1, 9, 0, 0})},
       // top row: index 1, index 9 (outside the short palette: black); bottom row: 2, 0
       {0xFFA0B0C0, 0xFF000000, 0xFF00FF00, 0xFF102030}},
      {"4 bit", {3, 1, 4, 0, {0x000000, 0x111111, 0x222222}, {}, Bytes({0x21, 0x00, 0, 0})},
       {0xFF222222, 0xFF111111, 0xFF000000}},
      {"1 bit, row over two bytes", {9, 2, 1, 0, {0x000000, 0xFFFFFF}, {}, Bytes({0x80, 0x80, 0, 0, 0x55, 0x00, 0, 0})},
       {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000,
        0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFFFFFFFF}},
      {"32 bit", {2, 1, 32, 0, {}, {}, Bytes({0x10, 0x20, 0x30, 0x00, 0xFF, 0xFE, 0xFD, 0x7F})},
       {0xFF302010, 0xFFFDFEFF}},
      {"32 bit bit fields", {1, 1, 32, 3, {}, {0x00FF0000, 0x0000FF00, 0x000000FF}, Bytes({0x33, 0x22, 0x11, 0x00})},
       {0xFF112233}},
      {"16 bit 5-6-5", {1, 1, 16, 3, {}, {0xF800, 0x07E0, 0x001F}, Bytes({0x1F, 0xF8, 0, 0})},
       {0xFFFF00FF}},
  };
  for (const auto& c : cases) {
    kav::Bitmap bmp;
    ASSERT_TRUE(kav::DecodeBmp(MakeBmp(c.spec), bmp)) << c.name;
    EXPECT_EQ(bmp.pixels, c.expected) << c.name;
  }
}

TEST(Bitmap, LastRowWithoutPadding) {
  std::string data = MakeBmp(ThreeByTwo());
  // 78 bytes become 75: the three padding bytes of the last row are gone, but its nine pixel bytes
  // are complete.
  data.resize(data.size() - 3);
  kav::Bitmap bmp;
  EXPECT_TRUE(kav::DecodeBmp(data, bmp));
  // At 74 bytes the last pixel lacks a byte, so the file must be refused.
  data.resize(data.size() - 1);
  EXPECT_FALSE(kav::DecodeBmp(data, bmp));
}

TEST(Bitmap, DamagedFilesAreRefused) {
  const std::string good = MakeBmp(ThreeByTwo());
  BmpSpec pal{2, 2, 8, 0, {0x102030, 0xA0B0C0}, {}, Bytes({0, 1, 0, 0, 1, 0, 0, 0})};
  const std::string palGood = MakeBmp(pal);
  // The string is taken by value, so good and palGood stay intact and calls can be nested to
  // change two fields.
  auto with32 = [](std::string s, size_t at, uint32_t v) { Put32(s, at, v); return s; };
  auto with16 = [](std::string s, size_t at, uint32_t v) { Put16(s, at, v); return s; };
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"truncated header", good.substr(0, 20)},
      {"truncated info header", good.substr(0, 40)},
      {"not BM", with16(good, 0, 0x4D42 ^ 0x0101)},
      {"pixel offset beyond end", with32(good, kOffBits, 100000)},
      {"pixel offset at the end", with32(good, kOffBits, static_cast<uint32_t>(good.size()))},
      {"pixel offset inside header", with32(good, kOffBits, 20)},
      {"pixel offset huge", with32(good, kOffBits, 0xFFFFFFF0u)},
      {"pixels cut short", good.substr(0, good.size() - 8)},
      {"header size huge", with32(good, kHeaderSize, 0xFFFFFFFFu)},
      {"header size odd", with32(good, kHeaderSize, 20)},
      {"palette count huge", with32(palGood, kColorsUsed, 0x7FFFFFFF)},
      {"palette count 257", with32(palGood, kColorsUsed, 257)},
      {"palette beyond end", with32(palGood, kColorsUsed, 200)},
      {"width*height overflow", with32(with32(good, kWidth, 0x7FFFFFFF), kHeight, 0x7FFFFFFF)},
      {"width absurd", with32(good, kWidth, 40000)},
      {"height absurd", with32(good, kHeight, 40000)},
      {"more pixels than any file holds", with32(with32(good, kWidth, 30000), kHeight, 30000)},
      {"more pixels than this file holds", with32(with32(good, kWidth, 1000), kHeight, 1000)},
      {"more palette pixels than this file holds", with32(with32(palGood, kWidth, 1000), kHeight, 1000)},
      {"zero width", with32(good, kWidth, 0)},
      {"negative width", with32(good, kWidth, static_cast<uint32_t>(-3))},
      {"zero height", with32(good, kHeight, 0)},
      {"most negative height", with32(good, kHeight, 0x80000000u)},
      {"compression RLE8", with32(with16(palGood, kBpp, 8), kCompression, 1)},
      {"compression RLE4", with32(with16(palGood, kBpp, 4), kCompression, 2)},
      {"compression JPEG", with32(good, kCompression, 4)},
      {"bit fields on 24 bits", with32(good, kCompression, 3)},
      {"bit fields with a zero mask", MakeBmp({1, 1, 32, 3, {}, {0, 0xFF00, 0xFF}, Bytes({1, 2, 3, 4})})},
      {"bit fields with a holed mask", MakeBmp({1, 1, 32, 3, {}, {0xF0F00000, 0xFF00, 0xFF}, Bytes({1, 2, 3, 4})})},
      {"depth 7", with16(good, kBpp, 7)},
      {"depth 0", with16(good, kBpp, 0)},
  };
  for (const auto& c : cases) {
    kav::Bitmap bmp;
    // A leftover width makes the bitmap start out not blank; it must still not be Valid after the
    // refusal.
    bmp.width = 5;
    EXPECT_FALSE(kav::DecodeBmp(c.data, bmp)) << c.name;
    EXPECT_FALSE(bmp.Valid()) << c.name;
  }
}

// Every cut and every single-byte change of valid files must be survived.
TEST(Bitmap, MutationsNeverCrash) {
  const std::string files[] = {MakeBmp(ThreeByTwo()),
                               MakeBmp({9, 2, 1, 0, {0, 0xFFFFFF}, {}, Bytes({0x80, 0x80, 0, 0, 0x55, 0, 0, 0})})};
  for (const auto& file : files) {
    // One bitmap serves all decodes of a file, so each starts from whatever the previous one left
    // behind.
    kav::Bitmap bmp;
    // The result is ignored because some cuts are legal, such as one that loses only the last
    // row's padding.
    for (size_t n = 0; n < file.size(); ++n) kav::DecodeBmp(file.substr(0, n), bmp);
    for (size_t i = 0; i < file.size(); ++i) {
      // Besides the extremes, 0x7F and 0x80 lie on either side of the sign bit when they land in
      // the top byte of a signed field.
      for (int v : {0x00, 0x7F, 0x80, 0xFF}) {
        std::string changed = file;
        changed[i] = static_cast<char>(v);
        // A changed pixel byte still gives a valid file, so success is allowed, but then the pixel
        // count must match the dimensions.
        if (kav::DecodeBmp(changed, bmp)) {
          ASSERT_EQ(bmp.pixels.size(), static_cast<size_t>(bmp.width) * static_cast<size_t>(bmp.height));
        }
      }
    }
  }
}

TEST(Bitmap, LoadFromFile) {
  char tmpl[] = "/tmp/kav_bmp_XXXXXX";
  // mkstemp replaces the X's in place, so tmpl must be a writable array.
  int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    // The inner scope closes the stream, so the data is written out before the file is loaded.
    std::ofstream out(tmpl, std::ios::binary);
    out << MakeBmp(ThreeByTwo());
  }
  kav::Bitmap bmp;
  EXPECT_TRUE(kav::LoadBmpFile(tmpl, bmp));
  EXPECT_EQ(bmp.width, 3);
  std::filesystem::remove(tmpl);
  // bmp still holds the image loaded before; a failed load must not leave it Valid.
  EXPECT_FALSE(kav::LoadBmpFile(tmpl, bmp));
  EXPECT_FALSE(bmp.Valid());
}
