// BMP decoding for report pictures; every size and offset in the file is checked before use.
#include "kav/Bitmap.h"

#include <cstring>

#include "kav/Files.h"

namespace kav {
namespace {

constexpr uint64_t kMaxSide = 32768;
constexpr uint64_t kMaxPixels = uint64_t{1} << 27;  // 512 MiB of output

uint16_t U16(const std::string& d, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) | (static_cast<uint8_t>(d[at + 1]) << 8));
}
uint32_t U32(const std::string& d, size_t at) {
  return static_cast<uint32_t>(U16(d, at)) | (static_cast<uint32_t>(U16(d, at + 2)) << 16);
}

// One colour channel described by a bit mask (BI_BITFIELDS, 16-bit defaults).
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  bool Set(uint32_t m) {
    mask = m;
    if (m == 0) return false;
    shift = 0;
    while (((m >> shift) & 1u) == 0) ++shift;
    bits = 0;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1u)) ++bits;
    // Holes in a mask describe no colour format anyone writes.
    return (static_cast<uint64_t>(m) >> shift) == ((uint64_t{1} << bits) - 1);
  }
  uint32_t Get(uint32_t pixel) const {
    uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return v >> (bits - 8);
    uint32_t max = (1u << bits) - 1;
    return (v * 255u + max / 2) / max;
  }
};

bool Decode(const std::string& data, Bitmap& out) {
  const uint64_t size = data.size();
  if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t pixelOffset = U32(data, 10);
  const uint32_t headerSize = U32(data, 14);
  if (headerSize < 12 || uint64_t{14} + headerSize > size) return false;

  int64_t width, height;
  uint32_t bpp, compression = 0, colorsUsed = 0;
  size_t paletteEntry = 4;
  if (headerSize == 12) {  // the old core header: 16-bit sizes, 3-byte palette entries
    width = U16(data, 18);
    height = static_cast<int16_t>(U16(data, 20));
    bpp = U16(data, 24);
    paletteEntry = 3;
  } else if (headerSize >= 40) {
    width = static_cast<int32_t>(U32(data, 18));
    height = static_cast<int32_t>(U32(data, 22));
    bpp = U16(data, 28);
    compression = U32(data, 30);
    colorsUsed = U32(data, 46);
  } else {
    return false;
  }

  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || static_cast<uint64_t>(width) > kMaxSide ||
      static_cast<uint64_t>(height) > kMaxSide)
    return false;
  const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
  if (w * h > kMaxPixels) return false;

  enum : uint32_t { BI_RGB = 0, BI_BITFIELDS = 3 };
  Channel red, green, blue;
  uint64_t paletteStart = uint64_t{14} + headerSize;
  switch (bpp) {
    case 1: case 4: case 8: case 24:
      if (compression != BI_RGB) return false;
      break;
    case 16: case 32:
      if (compression == BI_RGB) {
        if (bpp == 16) {
          red.Set(0x7C00); green.Set(0x03E0); blue.Set(0x001F);
        } else {
          red.Set(0x00FF0000); green.Set(0x0000FF00); blue.Set(0x000000FF);
        }
      } else if (compression == BI_BITFIELDS) {
        // The masks follow a 40-byte header, or sit inside the larger ones.
        uint64_t masksAt = 14 + 40;
        if (masksAt + 12 > size) return false;
        if (!red.Set(U32(data, masksAt)) || !green.Set(U32(data, masksAt + 4)) || !blue.Set(U32(data, masksAt + 8)))
          return false;
        if (headerSize == 40) paletteStart += 12;
      } else {
        return false;
      }
      break;
    default:
      return false;
  }

  // The palette: as many entries as the header says (all the depth allows when 0).
  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    const uint64_t maxColors = uint64_t{1} << bpp;
    uint64_t count = colorsUsed == 0 ? maxColors : colorsUsed;
    if (count > 256) return false;
    if (paletteStart + count * paletteEntry > size) return false;
    palette.resize(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
      size_t at = static_cast<size_t>(paletteStart + i * paletteEntry);
      uint32_t b = static_cast<uint8_t>(data[at]), g = static_cast<uint8_t>(data[at + 1]),
               r = static_cast<uint8_t>(data[at + 2]);
      palette[static_cast<size_t>(i)] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }

  // Rows are padded to four bytes; the last row of some writers lacks its padding.
  const uint64_t rowBytes = (w * bpp + 7) / 8;
  const uint64_t stride = (w * bpp + 31) / 32 * 4;
  if (pixelOffset < uint64_t{14} + headerSize || pixelOffset >= size) return false;
  if (pixelOffset + stride * (h - 1) + rowBytes > size) return false;

  Bitmap result;
  result.width = static_cast<int>(w);
  result.height = static_cast<int>(h);
  result.pixels.resize(static_cast<size_t>(w * h));
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  for (uint64_t y = 0; y < h; ++y) {
    const uint64_t fileRow = topDown ? y : h - 1 - y;
    const uint8_t* row = bytes + pixelOffset + fileRow * stride;
    uint32_t* dst = result.pixels.data() + y * w;
    for (uint64_t x = 0; x < w; ++x) {
      uint32_t argb;
      switch (bpp) {
        case 1: case 4: case 8: {
          uint64_t bit = x * bpp;
          unsigned shift = static_cast<unsigned>(8 - bpp - (bit % 8));
          uint32_t index = (row[bit / 8] >> shift) & ((1u << bpp) - 1);
          // An index beyond a short palette shows black rather than reading past it.
          argb = index < palette.size() ? palette[index] : 0xFF000000u;
          break;
        }
        case 24: {
          const uint8_t* p = row + x * 3;
          argb = 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
          break;
        }
        default: {
          const uint8_t* p = row + x * (bpp / 8);
          uint32_t v = bpp == 16 ? (uint32_t{p[0]} | (uint32_t{p[1]} << 8))
                                 : (uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24));
          argb = 0xFF000000u | (red.Get(v) << 16) | (green.Get(v) << 8) | blue.Get(v);
          break;
        }
      }
      dst[x] = argb;
    }
  }
  out = std::move(result);
  return true;
}

}  // namespace

bool DecodeBmp(const std::string& data, Bitmap& out) {
  try {
    if (Decode(data, out)) return true;
  } catch (...) {
    // Out of memory for a picture is a picture that cannot be shown.
  }
  out = Bitmap{};
  return false;
}

Bitmap BitmapFromRows(std::initializer_list<const char*> rows, uint32_t ink, uint32_t fill) {
  Bitmap b;
  b.width = rows.size() > 0 ? static_cast<int>(std::strlen(*rows.begin())) : 0;
  for (const char* row : rows) {
    const size_t length = std::strlen(row);
    for (size_t x = 0; x < static_cast<size_t>(b.width); ++x) {
      const char c = x < length ? row[x] : '.';
      b.pixels.push_back(c == '#' ? ink : c == 'o' ? fill : 0x00000000u);
    }
    ++b.height;
  }
  return b;
}

const Bitmap& FolderIcon() {
  // A yellow folder with its tab at the top left, in a darker edge.
  static const Bitmap icon = BitmapFromRows(
      {
          "................", "................", "................", ".######.........",
          ".######.........", ".##############.", ".#oooooooooooo#.", ".#oooooooooooo#.",
          ".#oooooooooooo#.", ".#oooooooooooo#.", ".#oooooooooooo#.", ".#oooooooooooo#.",
          ".#oooooooooooo#.", ".##############.", "................", "................",
      },
      0xFF8A6A10u, 0xFFF2C94Cu);
  return icon;
}

bool LoadBmpFile(const std::string& path, Bitmap& out) {
  std::string data;
  // Large enough for the biggest picture the decoder accepts.
  if (!ReadFile(path, data, size_t{768} * 1024 * 1024)) {
    out = Bitmap{};
    return false;
  }
  return DecodeBmp(data, out);
}

}  // namespace kav
