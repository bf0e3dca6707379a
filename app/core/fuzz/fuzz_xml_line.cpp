// Fuzz target: the line splitter ParseXmlLine, checked against what it claims to have found.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  std::string tag;
  std::string value;
  bool oneLine = false;
  if (!CKavroApp::ParseXmlLine(line, tag, value, oneLine)) return 0;
  KAV_FUZZ_CHECK(line.find("<" + tag + ">") != std::string::npos);
  if (oneLine) {
    KAV_FUZZ_CHECK(line.find("<" + tag + ">" + value + "</" + tag + ">") != std::string::npos);
  } else {
    KAV_FUZZ_CHECK(value.empty());
  }
  return 0;
}
