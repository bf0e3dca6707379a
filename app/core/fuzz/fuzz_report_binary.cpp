// Fuzz target: a report file in the binary archive form (the reader turns to XML when the header says so).
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Context& c = fuzz::Get();
  c.Seed(data, size);
  // The binary header in front, so that the mutations go to the items.
  std::string content("\x1CQ&N Pavix Meas___Report File", 29);
  content.append(reinterpret_cast<const char*>(data), size);
  c.doc.Serialize(content, c.app);
  c.CheckDocument();
  return 0;
}
