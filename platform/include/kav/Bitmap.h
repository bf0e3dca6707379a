// Bitmaps read from .BMP files (report symbols, header pictures, notice pictures).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>
#include "kav/Export.h"

namespace kav {

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, top row first
  bool Valid() const { return width > 0 && height > 0; }
};

// Reads an uncompressed or RLE-less BMP (1, 4, 8, 24 or 32 bits per pixel). The
// file is untrusted: sizes are checked against what the file holds, and anything
// damaged or unsupported gives false.
KAV_API bool LoadBmpFile(const std::string& path, Bitmap& out);
KAV_API bool DecodeBmp(const std::string& data, Bitmap& out);

// A small picture drawn as rows of text, all as wide as the first: '#' in `ink`, 'o' in `fill`, anything else
// transparent.
KAV_API Bitmap BitmapFromRows(std::initializer_list<const char*> rows, uint32_t ink, uint32_t fill);

// The folder picture of the buttons that pick a folder or a file ("..."), 16 x 16, transparent
// around the folder: the program's dialogs put it on such buttons.
KAV_API const Bitmap& FolderIcon();

}  // namespace kav
