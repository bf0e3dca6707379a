// Fuzz target: a report file as the document reads it, XML form above all.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Context& c = fuzz::Get();
  c.Seed(data, size);
  c.doc.Serialize(std::string_view(reinterpret_cast<const char*>(data), size), c.app);
  c.CheckDocument();
  return 0;
}
