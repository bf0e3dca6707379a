// ExportData's defaults: every operation accepts its line and writes nothing.
#include "kav/ExportData.h"

// Gives every operation an empty body, so a derived exporter needs to override only the calls it
// has output for. The constructor sets the English default words, while rows, flags and path are
// left untouched by the operations, so these defaults depend on no call order.
ExportData::ExportData()
    : PassedWord("Passed"), FailedWord("Failed"), NotExecutedWord("Not Executed"), InvalidWord("Invalid"), NanWord("NAN") {}
ExportData::~ExportData() = default;
void ExportData::ExportStart(uint32_t flags) { (void)flags; }
void ExportData::ExportEnd() {}
#define KAV_EXPORT_NOOP(L, H, V, VERDICT)                                                                   \
  void ExportData::ShowResult(uint32_t, L, H, V, const char*, VERDICT, unsigned char) {}
// Each line must match one declaration in the class: a wrong type combination fails to compile,
// and a missing line leaves a virtual function without a body at link time.
KAV_EXPORT_NOOP(const char*, const char*, double, unsigned char)
KAV_EXPORT_NOOP(bool, bool, bool, unsigned char)
KAV_EXPORT_NOOP(bool, bool, int, unsigned char)
KAV_EXPORT_NOOP(bool, bool, double, unsigned char)
KAV_EXPORT_NOOP(int, bool, int, unsigned char)
KAV_EXPORT_NOOP(double, bool, double, unsigned char)
KAV_EXPORT_NOOP(bool, int, int, unsigned char)
KAV_EXPORT_NOOP(bool, double, double, unsigned char)
KAV_EXPORT_NOOP(int, int, int, unsigned char)
KAV_EXPORT_NOOP(double, double, double, unsigned char)
KAV_EXPORT_NOOP(const char*, const char*, double, bool)
KAV_EXPORT_NOOP(bool, bool, bool, bool)
KAV_EXPORT_NOOP(bool, bool, int, bool)
KAV_EXPORT_NOOP(bool, bool, double, bool)
KAV_EXPORT_NOOP(int, bool, int, bool)
KAV_EXPORT_NOOP(double, bool, double, bool)
KAV_EXPORT_NOOP(bool, int, int, bool)
KAV_EXPORT_NOOP(bool, double, double, bool)
KAV_EXPORT_NOOP(int, int, int, bool)
KAV_EXPORT_NOOP(double, double, double, bool)
#undef KAV_EXPORT_NOOP
void ExportData::ShowInvalid(uint32_t) {}
void ExportData::ShowHeaderEntry(uint32_t, const char*, const char*) {}
void ExportData::ShowTestSetHeader(uint32_t, const char*) {}
void ExportData::ShowTestName(uint32_t, const char*, const char*, const char*) {}
// No header is written, so row 0 is still free; ExportFile puts its title there and returns 2.
int ExportData::ShowReportHeader(const char*) { return 0; }
void ExportData::ShowRowHeader(uint32_t) {}
