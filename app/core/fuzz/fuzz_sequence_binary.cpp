// Fuzz target: a sequence file read by LoadSequence (binary form, or XML when the header says so).
#include <cstdio>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Context& c = fuzz::Get();
  c.Seed(data, size);
  FILE* f = std::fopen(c.file.c_str(), "wb");
  if (f == nullptr) return 0;
  const size_t written = std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (written != size) return 0;
  c.app.LoadSequence(c.file.c_str(), false);
  c.CheckSequence();
  return 0;
}
