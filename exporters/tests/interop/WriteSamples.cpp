// export_samples: writes the report script through the text, HTML and XML exporters into a folder, for outside checkers.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "ExportFile.h"
#include "ExportHTML.h"
#include "ExportXML.h"
#include "ReportScript.h"
#include "kav/Messages.h"

namespace {
// Plays the same script with flags 0, 1 and 2 through three exporters, giving nine files such as
// report_1.htm, and returns 1 if a file is missing or a write error was logged. One message port
// serves all the exports and hands out a pointer into this string, which therefore stays unchanged
// after main sets it.
std::string g_programDir;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: export_samples <folder>\n");
    return 2;
  }
  g_programDir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(g_programDir, ec);
  if (ec) {
    std::fprintf(stderr, "export_samples: cannot create %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  kav::HeadlessMessagePort port;
  port.SetHandler(kav::UM_GET_PROGRAM_DIR,
                  [](kav::WPARAM, kav::LPARAM) { return reinterpret_cast<kav::LRESULT>(g_programDir.c_str()); });
  kav::SetMainWindowPort(&port);

  int failures = 0;
  for (uint32_t flags : {0u, 1u, 2u}) {
    const std::string base = g_programDir + "/report_" + std::to_string(flags);
    {
      // The text exporter is destroyed at the end of this block, before the HTML export starts.
      ExportFile text;
      text.ExportPath = base + ".txt";
      kav::test::PlayReportScript(text, flags);
    }
    ExportHTML html;
    html.ExportPath = base + ".htm";
    kav::test::PlayReportScript(html, flags);
    ExportXML xml;
    xml.ExportPath = base + ".xml";
    kav::test::PlayReportScript(xml, flags);
    for (const char* ext : {".txt", ".htm", ".xml"}) {
      if (!std::filesystem::exists(base + ext)) {
        std::fprintf(stderr, "export_samples: %s%s was not written\n", base.c_str(), ext);
        ++failures;
      }
    }
  }
  // The log spans all three flag values, so it is read once, after the loop.
  for (const auto& record : port.Log()) {
    if (record.message == kav::UM_EXPORT_WRITE_ERROR) ++failures;
  }
  // The port is a local of main, so it is unset before it goes away.
  kav::SetMainWindowPort(nullptr);
  return failures == 0 ? 0 : 1;
}
