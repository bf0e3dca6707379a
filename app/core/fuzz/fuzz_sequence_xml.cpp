// Fuzz target: the XML sequence reader ParseSequenceXml.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Context& c = fuzz::Get();
  c.Seed(data, size);
  c.app.ClearSequence();
  c.app.ParseSequenceXml(std::string(reinterpret_cast<const char*>(data), size));
  c.CheckSequence();
  return 0;
}
