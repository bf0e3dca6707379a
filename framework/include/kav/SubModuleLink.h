// SubModuleLink: the one context object every item call receives (steps, channels, counters, parameter store, report).
#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "kav/Export.h"
#include "kav/Module.h"
#include "kav/PathLossRecords.h"
#include "kav/ReportSurface.h"

class ExportData;

namespace kav {
using StringList = std::vector<std::string>;
}

// Secondary-address table entries, one per function group of the tester.
enum SecAddressIndex : int {
  SecAddrRFNSig = 0, SecAddrGSM400Sig, SecAddrGSM400NSig, SecAddrGSM850Sig, SecAddrGSM850NSig,
  SecAddrGSM900Sig, SecAddrGSM900NSig, SecAddrGSM1800Sig, SecAddrGSM1800NSig, SecAddrGSM1900Sig,
  SecAddrGSM1900NSig, SecAddrIS136800NSig, SecAddrIS136800Sig, SecAddrIS1361900NSig, SecAddrIS1361900Sig,
  SecAddrCDMACellNSig, SecAddrCDMACellSig, SecAddrCDMAPCSNSig, SecAddrCDMAPCSSig, SecAddrAMPSNSig,
  SecAddrAMPSSig, SecAddrAudioNSig, SecAddrBluetoothNSig, SecAddrBluetoothSig, SecAddrCDMA2K450Sig,
  SecAddrCDMA2K450NSig, SecAddrCDMA2KCellSig, SecAddrCDMA2KCellNSig, SecAddrCDMA2KPCSSig, SecAddrCDMA2KPCSNSig,
  SecAddrCDMA2KIMT2KSig, SecAddrCDMA2KIMT2KNSig, SecAddrWCDMANSig, SecAddrWCDMASig, SecAddrEVDONSig,
  SecAddrEVDOSig,
  SecAddrCount
};
static_assert(SecAddrCount == 36);

// The tester's names of the function groups, in table order.
KAV_API extern const char* const kFunctionGroupNames[SecAddrCount];

// StepResult values.
enum StepResultCode : int {
  StepContinue = 0, StepRepeat = 1, StepJumpForward = 2, StepJumpBack = 3, StepToTestEnd = 4, StepPause = 5
};

// TransferFlags bits of the auxiliary serial channel.
enum : int { TransferNoAnswer = 0x1, TransferBinary = 0x2 };
// Why a run went on at the test end before its items were done (SubModuleLink::RunCutReason).
// The lost connections name the GPIB device that was found gone: the tester, AUX1 or AUX2.
enum RunCutCode : int32_t {
  RunCutNone = 0, RunCutNoAnswer = 1, RunCutItemStop = 2, RunCutLostTester = 3, RunCutLostAux1 = 4, RunCutLostAux2 = 5
};

// ViewMode bits.
enum : int {
  ViewFailedOnly = 0x1, ViewSummaryOnly = 0x2, ViewNoAnnex = 0x4, ViewCondensed = 0x8, ViewVerdictsOnly = 0x10,
  ViewNoLimits = 0x20, ViewNoRefresh = 0x40, ViewShowTestEnd = 0x80, ViewShowInit = 0x100
};

// An axis of a report graph.
struct graphaxis {
  double min = 0;
  double max = 0;
  double step = 0;
  std::string format = "%3.1f";  // printf format of a tick label, applied to one double
};

// The drawing state the report view prepares and the report operations read.
struct KAV_API ReportCanvas {
  kav::ReportSurface* ReportDC = nullptr;
  const kav::ReportFont* Fonts[8] = {};
  int32_t MarkHeight = 0;
  double BitmapScale = 1.0;
  int32_t PageWidth = 0, ZoomedPageWidth = 0, PageHeight = 0, ClientWidth = 0, ClientHeight = 0;
  int32_t PixelsPerInch = 96;
  int32_t PixelsPerInchY = 96;
  int32_t LineHeight = 0;
  int32_t LineOffset = 0;
  int32_t HeaderNameX = 0;
  int32_t HeaderValueX = 0;
  int32_t ResultColumnX[5] = {};
  int32_t CurrentLine = 0;
  int32_t LinesPerPage = 0, PageCount = 0, FirstPart = 0, LastPart = 0;
  bool ExportMode = false;
  std::vector<uint16_t> PartLines;
  std::vector<uint16_t> PartBreakLines;
  std::vector<int32_t> PartStartLine;
  std::vector<uint16_t> ItemPartCounts;
  std::string PassedBitmapPath;
  std::string FailedBitmapPath;
};

class KAV_API SubModuleLink {
public:
  SubModuleLink();
  virtual ~SubModuleLink();
  SubModuleLink(const SubModuleLink&) = delete;
  SubModuleLink& operator=(const SubModuleLink&) = delete;

  // ---- Function groups of the tester
  int32_t LastSecAddress = 0;
  int32_t SecAddressTable[SecAddrCount];
  int32_t TransferFlags = 0;
  int32_t CurrentSecAddress = 0;

  // ---- Step protocol
  std::string JumpTarget;
  int32_t StepResult = 0;
  int32_t StepDelay = 0;

  // ---- Channels: tester, first and second auxiliary GPIB device, auxiliary serial port
  kav::StringList TesterCommands;
  int32_t TesterCommandIndex = 0;
  int32_t TesterCommandLength = 0;
  kav::StringList TesterAnswers;
  int32_t TesterAnswerCount = 0;
  int32_t TesterAnswerLength = 0;
  std::string Aux1DeviceName;
  kav::StringList Aux1Commands;
  int32_t Aux1CommandIndex = 0;
  int32_t Aux1CommandLength = 0;
  kav::StringList Aux1Answers;
  int32_t Aux1AnswerCount = 0;
  int32_t Aux1AnswerLength = 0;
  std::string Aux2DeviceName;
  kav::StringList Aux2Commands;
  int32_t Aux2CommandIndex = 0;
  int32_t Aux2CommandLength = 0;
  kav::StringList Aux2Answers;
  int32_t Aux2AnswerCount = 0;
  int32_t Aux2AnswerLength = 0;
  kav::StringList AuxSerialCommands;
  int32_t AuxSerialCommandIndex = 0;
  int32_t AuxSerialCommandLength = 0;
  kav::StringList AuxSerialAnswers;
  int32_t AuxSerialAnswerCount = 0;
  int32_t AuxSerialAnswerLength = 0;
  int32_t ItemIndex = 0;
  int32_t StepNumber = 0;
  int32_t ItemCount = 0;
  bool ItemDone = false;

  // ---- Counters: the status bar reads them from the user-interface thread while
  // the sequencer thread writes them, hence atomics.
  std::atomic<int32_t> PassedCount{0};
  std::atomic<int32_t> FailedCount{0};
  std::atomic<int32_t> NanCount{0};
  bool RandomSeeded = true;

  // ---- Report
  ReportCanvas Canvas;
  char OperatorName[255] = {};
  char ReportComment[255] = {};
  char HeaderBitmapPath[260] = {};
  bool ExportDat = false;
  bool ExportWordDoc = false;
  bool ExportExcelSheet = false;
  bool ExportHtmlPage = false;
  bool ExportXmlFile = false;
  bool CountNanAsFailed = false;

  // ---- Path-loss entries of the phone
  TacAttenuationEntry TacEntry{};
  ShortcutAttenuationEntry ShortcutEntry{};
  C2kAttenuationEntry C2kEntry{};
  ExportData* ActiveExporter = nullptr;
  kav::StringList AnswerParts;
  bool SystemSwitched = false;
  int32_t SavedSecAddress = -1;

  // ---- Run identity
  std::string MsSubscriberId;
  std::string MsSerialNumber;
  std::string SequenceName;
  std::string CurrentShortcut;
  bool AutosaveRequest = false;
  // Never dangling: an empty text until the initialisation item points it at its
  // option list, and the run start points it back here.
  const char* TesterOptions = "";
  // Written by the window (view commands) and the sequencer (clears 0x40) from two threads.
  std::atomic<int32_t> ViewMode{0};
  char ViewFilter[44] = {};
  uint32_t SequenceStartTick = 0;
  uint32_t SequenceEndTick = 0;

  // ---- Parameter store
  bool ParamDefaults = false;
  kav::StringList ParamTags;
  kav::StringList ParamValues;

  // ---- Added after the fields above, which item libraries find where they have always stood
  // A run that reached the test end because an answer never came or an item stopped on an error
  // has not tested the device: the sequencer counts it failed and notes here which item (its
  // sequence position) ended it and why (RunCutCode), for the test end's report.
  int32_t RunCutPosition = -1;
  int32_t RunCutReason = RunCutNone;

  // ===== Parameter store
  // Empties the store before one block is written or read (resets the read order of repeated keys).
  void ClearParams();
  // Appends one pair as read from a file (the tag as it stands there, the raw value text).
  void AddParam(const std::string& tag, const std::string& value);

  void WriteParam(const char* name, char value);
  void WriteParam(const char* name, unsigned char value);
  void WriteParam(const char* name, unsigned short value);
  void WriteParam(const char* name, int value);
  void WriteParam(const char* name, unsigned int value);
  void WriteParam(const char* name, long value);
  void WriteParam(const char* name, unsigned long value);
  void WriteParam(const char* name, float value);
  void WriteParam(const char* name, double value);
  void WriteParam(const char* name, bool value);
  void WriteParam(const char* name, const char* value);
  void WriteParam(const char* name, const unsigned char* values, long n);
  void WriteParam(const char* name, const unsigned short* values, long n);
  void WriteParam(const char* name, const int* values, long n);
  void WriteParam(const char* name, const unsigned int* values, long n);
  void WriteParam(const char* name, const long* values, long n);
  void WriteParam(const char* name, const unsigned long* values, long n);
  void WriteParam(const char* name, const float* values, long n);
  void WriteParam(const char* name, const double* values, long n);
  void WriteParam(const char* name, const bool* values, long n);

  void ReadParam(const char* name, char& out, char def);
  void ReadParam(const char* name, unsigned char& out, unsigned char def);
  void ReadParam(const char* name, unsigned short& out, unsigned short def);
  void ReadParam(const char* name, int& out, int def);
  void ReadParam(const char* name, unsigned int& out, unsigned int def);
  void ReadParam(const char* name, long& out, long def);
  void ReadParam(const char* name, unsigned long& out, unsigned long def);
  void ReadParam(const char* name, float& out, float def);
  void ReadParam(const char* name, double& out, double def);
  void ReadParam(const char* name, bool& out, bool def);
  void ReadParam(const char* name, char* buffer, long length, char fill);
  void ReadParam(const char* name, unsigned char* values, long n, unsigned char def);
  void ReadParam(const char* name, unsigned short* values, long n, unsigned short def);
  void ReadParam(const char* name, int* values, long n, int def);
  void ReadParam(const char* name, unsigned int* values, long n, unsigned int def);
  void ReadParam(const char* name, long* values, long n, long def);
  void ReadParam(const char* name, unsigned long* values, long n, unsigned long def);
  void ReadParam(const char* name, float* values, long n, float def);
  void ReadParam(const char* name, double* values, long n, double def);
  void ReadParam(const char* name, bool* values, long n, bool def);

  bool GetString(std::string& text, const char* name) const;
  static void ConvertToTag(std::string& tag, const char* name);
  static void SeparateParts(kav::StringList& parts, const std::string& text);

  // ===== Report lines
  void ShowResult(const char* lo, const char* hi, double value, const char* unit, unsigned char verdict, unsigned char state);
  void ShowResult(bool lo, bool hi, bool value, const char* unit, unsigned char verdict, unsigned char state);
  void ShowResult(bool lo, bool hi, int value, const char* unit, unsigned char verdict, unsigned char state);
  void ShowResult(bool lo, bool hi, double value, const char* unit, unsigned char verdict, unsigned char state);
  void ShowResult(int lo, bool hi, int value, const char* unit, unsigned char verdict, unsigned char state);
  void ShowResult(double lo, bool hi, double value, const char* unit, unsigned char verdict, unsigned char state);
  void ShowResult(bool lo, int hi, int value, const char* unit, unsigned char verdict, unsigned char state);
  void ShowResult(bool lo, double hi, double value, const char* unit, unsigned char verdict, unsigned char state);
  void ShowResult(int lo, int hi, int value, const char* unit, unsigned char verdict, unsigned char state);
  void ShowResult(double lo, double hi, double value, const char* unit, unsigned char verdict, unsigned char state);
  void ShowResult(const char* lo, const char* hi, double value, const char* unit, bool verdict, unsigned char state);
  void ShowResult(bool lo, bool hi, bool value, const char* unit, bool verdict, unsigned char state);
  void ShowResult(bool lo, bool hi, int value, const char* unit, bool verdict, unsigned char state);
  void ShowResult(bool lo, bool hi, double value, const char* unit, bool verdict, unsigned char state);
  void ShowResult(int lo, bool hi, int value, const char* unit, bool verdict, unsigned char state);
  void ShowResult(double lo, bool hi, double value, const char* unit, bool verdict, unsigned char state);
  void ShowResult(bool lo, int hi, int value, const char* unit, bool verdict, unsigned char state);
  void ShowResult(bool lo, double hi, double value, const char* unit, bool verdict, unsigned char state);
  void ShowResult(int lo, int hi, int value, const char* unit, bool verdict, unsigned char state);
  void ShowResult(double lo, double hi, double value, const char* unit, bool verdict, unsigned char state);
  void ShowInvalid();
  void ShowHeaderEntry(const char* name, const char* value);
  void ShowHeaderEntry(kav::ModuleHandle module, int id, const char* value);
  void ShowTestSetHeader(const char* text, bool optional);
  void ShowTestName(const char* name, const char* condition, const char* label);
  void ShowTestName(kav::ModuleHandle module, int id, const char* condition, const char* label);
  void ShowSingleLine();

  // ===== Report graphs
  bool ShowGraphicGrid(kav::Rect& plot, int lines, graphaxis* x, graphaxis* y, const char* title, const char* subtitle);
  void ShowGraphicCurve(kav::Rect& plot, const double* values, int n, graphaxis* y, kav::Color colour);
  void ShowGraphicCurve(kav::Rect& plot, const double* values, int n, graphaxis* y);
  void GetCoordinate(kav::Rect& plot, double x, double y, int& px, int& py, graphaxis* xaxis, graphaxis* yaxis);
  bool ShowBarGraphic(kav::Rect& plot, int lines, graphaxis* y, const double* values, int n, const kav::StringList* labels,
                      const char* title, const char* subtitle);

  // ===== Path-loss lookup
  void GetAttFromTable(long tac, bool quiet);
  double GetCurrentAttIn(int channel, int secAddress, int band);
  double GetCurrentAttOut(int channel, int secAddress, int band);
  double GetCurrentAttIn(int channel);
  double GetCurrentAttOut(int channel);

  // ===== Demo values
  double Randomize(double a, double b);
  int Randomize(int a, int b);
  unsigned long Randomize(unsigned long a, unsigned long b);

private:
  // How many times each tag was read while the current block is loaded: the n-th
  // read of a tag that was written several times takes the n-th pair.
  std::map<std::string, int> readCounts_;
  int FindParam(const char* name, bool forRead);
};

// Argument of UM_REFRESH_MAIN_WINDOW when an item changes the report view's filter
// (wParam null: only the refresh). ViewFilter is drawn by the user-interface thread,
// so an item on the sequencer thread never writes it: it hands the change over and
// the main window applies it, on its own thread, before it redraws.
struct ViewFilterRequest {
  char ViewFilter[44];   // the new filter text, terminated
  int32_t ViewModeMask;  // the ViewMode bits this request decides
  int32_t ViewModeBits;  // their new values (bits outside the mask are ignored)

  void ApplyTo(SubModuleLink& link) const {
    std::memcpy(link.ViewFilter, ViewFilter, sizeof link.ViewFilter);
    link.ViewFilter[sizeof link.ViewFilter - 1] = '\0';
    int32_t mode = link.ViewMode.load();
    while (!link.ViewMode.compare_exchange_weak(mode, (mode & ~ViewModeMask) | (ViewModeBits & ViewModeMask))) {
    }
  }
};
static_assert(sizeof(ViewFilterRequest) == 52);
