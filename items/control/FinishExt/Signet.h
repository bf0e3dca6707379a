// The extended test end's built-in pictures, drawn by code: the inspection signet and the browse button's icon.
#pragma once
#include <string>

#include "kav/Bitmap.h"

namespace finish_ext {

constexpr int kSignetSide = 300;

// An inspection signet: a ring of the month numbers 1 to 12, 12 at the top, around `year`.
kav::Bitmap DrawSignet(int year);

// Bitmap 29000: the signet of the year the program runs in, drawn once.
const kav::Bitmap& BuiltInSignet();

// The picture a signet file name stands for: the file (read into `file`) when it names a
// readable bitmap, the built-in signet otherwise (an empty name, a missing or damaged file).
const kav::Bitmap& SignetPicture(const std::string& path, kav::Bitmap& file);

}  // namespace finish_ext
