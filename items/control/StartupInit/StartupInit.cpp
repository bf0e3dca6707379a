// "Basic Initializing": identifies the tester, reads its options, resets it, assigns the function groups' secondary addresses and writes the report header.
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"

#include "ItemStrings.h"
#include "StartupInitBlocks.h"

namespace {

using startupinit::StartupInitParams;
using startupinit::StartupInitResult;

using kav::FieldText;
using kav::NewestAnswer;

// Controls without a text of their own; the picture is no string of the table. The group boxes
// carry the ids of their texts.
constexpr int IDD_INIT = 7012;
constexpr int IDB_TESTER = 9001;
constexpr int IDC_PICTURE = 11003;

constexpr uint32_t kDefaultGroups = 0x3FFFF;  // every group but 1xEV-DO
constexpr uint32_t kAllGroups = 0x7FFFF;      // the nineteen check boxes

// A missing "Selected FctGroups" reads as no group at all, not as the defaults.
const kav::Field kParamFields[] = {
    KAV_FIELD(StartupInitParams, GroupMask, "Selected FctGroups", kDefaultGroups).ReadDefault(0),
    KAV_FLAG(StartupInitParams, SkipReset, "Skip Reset", 0),
    KAV_FLAG(StartupInitParams, ReportScreen, "Dorn Logging", 0),
    KAV_FLAG(StartupInitParams, ExternalReference, "Ext Reference", 0),
};

const kav::Field kMeasFields[] = {
    KAV_TEXT(StartupInitResult, HeaderOperator, "Operator", nullptr),
    KAV_TEXT(StartupInitResult, HeaderComment, "Comment", nullptr),
    KAV_TEXT(StartupInitResult, HeaderBitmap, "User Bitmap Filename", nullptr),
    KAV_TEXT(StartupInitResult, TesterIdent, "Dorn Version", nullptr),
    KAV_TEXT(StartupInitResult, OptionList, "Dorn Options", nullptr),
    KAV_FLAG(StartupInitResult, TimeValid, "Time Vaild", 0),
    KAV_FIELD(StartupInitResult, Hour, "Hour", 0),
    KAV_FIELD(StartupInitResult, Minute, "Minute", 0),
    KAV_FIELD(StartupInitResult, Second, "Seconds", 0),
    KAV_FIELD(StartupInitResult, Day, "Day", 0),
    KAV_FIELD(StartupInitResult, Month, "Month", 0),
    KAV_FIELD(StartupInitResult, Year, "Year", 0),
    KAV_FIELD(StartupInitResult, DayOfWeek, "Day of Week", 0),
    KAV_FIELD(StartupInitResult, Milliseconds, "Milliseconds", 0),
    KAV_TEXT(StartupInitResult, SequenceFile, "Sequence Filename", nullptr),
};

// One group step (5 to 25): the selecting bit, the option codes that make the group
// installed, and the one or two groups it assigns.
struct GroupStep {
  int bit;
  const char* codes[5];
  int firstEntry;
  int secondEntry;  // -1: the step assigns one group
};

constexpr int kFirstGroupStep = 5;
constexpr int kLastStep = 25;

const GroupStep kGroupSteps[] = {
    {0, {}, SecAddrRFNSig, -1},
    {10, {"J5", "J61"}, SecAddrGSM400Sig, SecAddrGSM400NSig},
    {11, {"J5", "J65"}, SecAddrGSM850Sig, SecAddrGSM850NSig},
    {12, {"J5", "J62"}, SecAddrGSM900Sig, SecAddrGSM900NSig},
    {13, {"J5", "J63"}, SecAddrGSM1800Sig, SecAddrGSM1800NSig},
    {14, {"J5", "J64"}, SecAddrGSM1900Sig, SecAddrGSM1900NSig},
    {15, {"J5", "J66"}, SecAddrIS136800Sig, SecAddrIS136800NSig},
    {16, {"J5", "J67"}, SecAddrIS1361900Sig, SecAddrIS1361900NSig},
    {4, {"J5", "J91"}, SecAddrCDMACellSig, SecAddrCDMACellNSig},
    {5, {"J5", "J92"}, SecAddrCDMAPCSSig, SecAddrCDMAPCSNSig},
    {1, {"J5", "J68"}, SecAddrAMPSSig, SecAddrAMPSNSig},
    {3, {"J5", "J73"}, SecAddrBluetoothSig, SecAddrBluetoothNSig},
    {6, {"J5", "J93"}, SecAddrCDMA2K450Sig, SecAddrCDMA2K450NSig},
    {7, {"J5", "J94"}, SecAddrCDMA2KCellSig, SecAddrCDMA2KCellNSig},
    {8, {"J5", "J98"}, SecAddrCDMA2KPCSSig, SecAddrCDMA2KPCSNSig},
    {9, {"J5", "J98"}, SecAddrCDMA2KIMT2KSig, SecAddrCDMA2KIMT2KNSig},
    {17, {"J5", "J75", "J76"}, SecAddrWCDMANSig, -1},
    {17, {"J5", "J77", "J78", "J79"}, SecAddrWCDMASig, -1},
    {2, {"H51"}, SecAddrAudioNSig, -1},
    {18, {"J5", "J97"}, SecAddrEVDONSig, -1},
    {18, {"J5", "J931", "J941", "J981", "J961"}, SecAddrEVDOSig, -1},
};
static_assert(std::size(kGroupSteps) == kLastStep - kFirstGroupStep + 1);

const GroupStep* GroupStepOf(int step) {
  if (step < kFirstGroupStep || step > kLastStep) return nullptr;
  return &kGroupSteps[step - kFirstGroupStep];
}

bool Selected(const StartupInitParams& p, const GroupStep& g) { return (p.GroupMask >> g.bit) & 1u; }

// Plain, case-sensitive substring test: "J93" is also found inside "J931".
bool Installed(const GroupStep& g, const char* options) {
  if (options == nullptr) options = "";
  for (const char* code : g.codes) {
    if (code != nullptr && std::strstr(options, code) != nullptr) return true;
  }
  return false;
}

template <size_t N>
void StoreText(char (&field)[N], const std::string& text) {
  kav::CopyText(field, N, text.c_str());
}

// Every "0" entry of the tester's option list goes: each ",0" closes up by two characters.
void RemoveZeroEntries(char* list) {
  while (char* pair = std::strstr(list, ",0")) std::memmove(pair, pair + 2, std::strlen(pair + 2) + 1);
}

// ---- Date and time of the report header

const char* const kDayNames[2][7] = {
    {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
    {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"},
};
const char* const kMonthNames[2][12] = {
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
     "December"},
    {"Januar", "Februar", "M\xE4rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
     "Dezember"},
};

bool ValidDate(const StartupInitResult& m) {
  // The calendar types keep only the low byte of a month or day, so a stored 0x0202 would pass
  // as February 2nd: the stored values are checked as they stand before they name a month.
  if (m.Month < 1 || m.Month > 12 || m.Day < 1 || m.Day > 31) return false;
  const std::chrono::year_month_day date{std::chrono::year{m.Year}, std::chrono::month{m.Month},
                                         std::chrono::day{m.Day}};
  return date.ok();
}

// The long date of the user's language (English "Wednesday, December 06, 2006", German
// "Mittwoch, 6. Dezember 2006"), or "yyyy-MM-dd" for XML. The weekday follows from the
// date itself; a date that does not exist gives no text.
std::string DateText(const StartupInitResult& m, bool iso) {
  if (!ValidDate(m)) return {};
  const unsigned year = m.Year, month = m.Month, day = m.Day;
  if (iso) return kav::Format("%04u-%02u-%02u", year, month, day);
  const std::chrono::year_month_day date{std::chrono::year{m.Year}, std::chrono::month{m.Month},
                                         std::chrono::day{m.Day}};
  const unsigned weekday = std::chrono::weekday{std::chrono::sys_days{date}}.c_encoding();
  const int lang = kav::GetLanguage() == kav::LangGerman ? 1 : 0;
  const char* dayName = kDayNames[lang][weekday];
  const char* monthName = kMonthNames[lang][month - 1];
  if (lang == 1) return kav::Format("%s, %u. %s %04u", dayName, day, monthName, year);
  return kav::Format("%s, %s %02u, %04u", dayName, monthName, day, year);
}

// The user's time format with the 24-hour form forced.
std::string TimeText(const StartupInitResult& m) {
  const unsigned hour = m.Hour, minute = m.Minute, second = m.Second;
  if (hour > 23 || minute > 59 || second > 59) return {};
  if (kav::GetLanguage() == kav::LangGerman) return kav::Format("%02u:%02u:%02u", hour, minute, second);
  return kav::Format("%u:%02u:%02u", hour, minute, second);
}

void StampLocalTime(StartupInitResult& m) {
  timeval now{};
  gettimeofday(&now, nullptr);
  const time_t seconds = now.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  m.Hour = static_cast<uint16_t>(local.tm_hour);
  m.Minute = static_cast<uint16_t>(local.tm_min);
  m.Second = static_cast<uint16_t>(local.tm_sec);
  m.Day = static_cast<uint16_t>(local.tm_mday);
  m.Month = static_cast<uint16_t>(local.tm_mon + 1);
  m.Year = static_cast<uint16_t>(local.tm_year + 1900);
  m.DayOfWeek = static_cast<uint16_t>(local.tm_wday);
  m.Milliseconds = static_cast<uint16_t>(now.tv_usec / 1000);
  m.TimeValid = 1;
}

bool AnyExport(const SubModuleLink& link) {
  return link.ExportDat || link.ExportWordDoc || link.ExportExcelSheet || link.ExportHtmlPage || link.ExportXmlFile;
}

// The dialog's nineteen group check boxes in tab order: control id (also its caption's string id) and bit.
struct GroupBox {
  int id;
  uint32_t bit;
};
const GroupBox kGroupBoxes[] = {
    {11005, 0},  {11006, 10}, {11014, 11}, {11007, 12}, {11008, 13}, {11009, 14}, {11010, 15},
    {11011, 16}, {11015, 4},  {11016, 5},  {11017, 6},  {11018, 7},  {11019, 8},  {11020, 9},
    {11022, 17}, {11021, 3},  {11012, 1},  {11013, 2},  {13000, 18},
};
static_assert(std::size(kGroupBoxes) == 19);

void CheckAllGroups(kav::dlg::DialogSession& s, bool checked) {
  for (const GroupBox& box : kGroupBoxes) s.SetCheck(box.id, checked);
}

class myTestItem : public kav::FramedItem<StartupInitParams, StartupInitResult> {
public:
  myTestItem() : FramedItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_INIT, IDS_NAME);
    model.Picture(IDC_PICTURE, IDB_TESTER);
    model.Group(0, IDS_GROUPS_BOX);
    for (const GroupBox& box : kGroupBoxes)
      model.Bit(box.id, box.id, KAV_BIND(StartupInitParams, GroupMask), 1u << box.bit);
    model.Button(IDC_DESELECT_ALL, IDC_DESELECT_ALL, 0).onClick = [](kav::dlg::DialogSession& s) {
      CheckAllGroups(s, false);
    };
    model.Button(IDC_SELECT_ALL, IDC_SELECT_ALL, 0).onClick = [](kav::dlg::DialogSession& s) {
      CheckAllGroups(s, true);
    };
    model.Group(0, 0);
    model.Check(IDC_EXT_REFERENCE, IDC_EXT_REFERENCE, KAV_BIND(StartupInitParams, ExternalReference));
    model.Check(IDC_REPORT_SCREEN, IDC_REPORT_SCREEN, KAV_BIND(StartupInitParams, ReportScreen));
    model.Check(IDC_SKIP_RESET, IDC_SKIP_RESET, KAV_BIND(StartupInitParams, SkipReset));
    model.Button(kav::IDCANCEL, 0, kav::IDCANCEL);
    model.Button(kav::IDOK, 0, kav::IDOK);
    if (kav::dlg::RunDialog(model, initset, sizeof(StartupInitParams)) == kav::IDOK) {
      // The mask is rebuilt from the boxes alone: bits no box stands for become 0.
      auto* params = static_cast<StartupInitParams*>(initset);
      params->GroupMask &= kAllGroups;
    }
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    const auto& p = *static_cast<const StartupInitParams*>(initset);
    const int step = Link->StepNumber;
    if (step < 0 || step > kLastStep) return true;
    kav::StringList& out = Link->TesterCommands;
    switch (step) {
      case 0:
        out.push_back("*IDN?");
        break;
      case 1:
        out.push_back("*OPT?");
        Link->CurrentSecAddress = 0;
        Link->LastSecAddress = 0;
        // A second pass (a jump back to this item) hands the numbers out anew from 1: an
        // entry left from the first pass would name an address that now belongs to another group.
        std::fill(std::begin(Link->SecAddressTable), std::end(Link->SecAddressTable), -1);
        break;
      case 2:
        out.push_back("*SEC 0");
        out.push_back("SYST:NONV:DIS");
        break;
      case 3:
        out.push_back(p.SkipReset != 0 ? "*CLS;*OPC?" : "*CLS;*RST;*OPC?");
        break;
      case 4:
        out.push_back("SYST:GTRM:COMP OFF");
        out.push_back(p.ReportScreen != 0 ? "TRAC:REM:MODE:DISP ON" : "TRAC:REM:MODE:DISP OFF");
        if (p.ExternalReference != 0) {
          out.push_back("CONF:SYNC:FREQ:REF 10MHz");
          out.push_back("CONF:SYNC:FREQ:REF:MODE EXT");
        } else {
          out.push_back("CONF:SYNC:FREQ:REF:MODE INT");
        }
        break;
      case kFirstGroupStep:
        if (Selected(p, kGroupSteps[0])) {
          out.push_back(AssignCommand(true, 1, SecAddrRFNSig));
          out.push_back("*STB?");
        }
        break;
      default: {
        const GroupStep& g = *GroupStepOf(step);
        if (!Selected(p, g) || !Installed(g, Link->TesterOptions)) break;
        out.push_back(AssignCommand(true, Link->LastSecAddress + 1, g.firstEntry));
        if (g.secondEntry >= 0) out.push_back(AssignCommand(false, Link->LastSecAddress + 2, g.secondEntry));
        out.push_back("*STB?");
        break;
      }
    }
    Link->ItemDone = step == kLastStep;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    const auto& p = *static_cast<const StartupInitParams*>(initset);
    auto& m = *static_cast<StartupInitResult*>(measset);
    const std::string answer = NewestAnswer(*Link);
    const int step = Link->StepNumber;
    switch (step) {
      case 0:
        if (answer.find("Dorn") == std::string::npos && answer.find("Wexel") == std::string::npos) {
          Link->ItemDone = true;
          Link->StepResult = StepToTestEnd;
          kav::MessageBox(kav::LoadString(ModuleHandle, IDS_NO_TESTER), "Kavro", kav::MB_OK);
          return true;
        }
        StoreText(m.TesterIdent, answer);
        RecordRunIdentity(m);
        break;
      case 1:
        StoreText(m.OptionList, answer);
        RemoveZeroEntries(m.OptionList);
        PointTesterOptionsAt(m);
        break;
      default:
        if (const GroupStep* g = GroupStepOf(step)) {
          // RF needs no option and its status is not looked at.
          if (step == kFirstGroupStep) {
            if (Selected(p, *g)) RecordAddresses(*g);
          } else if (Selected(p, *g) && Installed(*g, Link->TesterOptions) && answer == "0") {
            RecordAddresses(*g);
          }
        }
        break;
    }
    return true;
  }

  // Fixed answers stand in for the tester; every selected group gets its addresses.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    const auto& p = *static_cast<const StartupInitParams*>(initset);
    auto& m = *static_cast<StartupInitResult*>(measset);
    const int step = Link->StepNumber;
    if (step == 0) {
      StoreText(m.TesterIdent, "Tellmark,Dorn 60,xxxxxx/xxx,Vx.xx");
      RecordRunIdentity(m);
    } else if (step == 1) {
      StoreText(m.OptionList, "H21/H22,H31,H51,H62,PCMCIA,H63,H93,H05,J5,J71,J74,CPU(RTQ),Memory,uP1");
      PointTesterOptionsAt(m);
    } else if (const GroupStep* g = GroupStepOf(step)) {
      if (Selected(p, *g)) RecordAddresses(*g);
    }
    return true;
  }

  bool DisplayResult(void* link, void*, void* measset, int) override {
    Use(link);
    const auto& m = *static_cast<const StartupInitResult*>(measset);
    ReportCanvas& c = Link->Canvas;
    const bool exporting = AnyExport(*Link);
    const bool xml = Link->ExportXmlFile;

    if (m.TimeValid != 0) {
      const std::string when = kav::Format("%s  %s", DateText(m, xml).c_str(), TimeText(m).c_str());
      if (!c.ExportMode && c.ReportDC != nullptr) {
        // At the right end of the "Operator:" line that follows; the line does not advance.
        const kav::ReportFont* old = c.ReportDC->SelectFont(c.Fonts[2]);
        const int width = c.ReportDC->GetTextExtent(when).cx;
        c.ReportDC->TextOut(c.ResultColumnX[4] - width, c.CurrentLine * c.LineHeight, when);
        c.ReportDC->SelectFont(old);
      }
      if (exporting) Link->ShowHeaderEntry(ModuleHandle, IDS_DATE_TIME, when.c_str());
    }
    Link->ShowHeaderEntry(ModuleHandle, IDS_OPERATOR, FieldText(m.HeaderOperator).c_str());
    const std::string comment = FieldText(m.HeaderComment);
    if (!comment.empty()) Link->ShowHeaderEntry(ModuleHandle, IDS_COMMENT, comment.c_str());
    Link->ShowHeaderEntry(ModuleHandle, IDS_TESTER_IDENT, FieldText(m.TesterIdent).c_str());
    if (xml) {
      Link->ShowHeaderEntry(ModuleHandle, IDS_OPTIONS, FieldText(m.OptionList).c_str());
    } else {
      ShowOptionLines(FieldText(m.OptionList));
    }
    ShowSequence(FieldText(m.SequenceFile), exporting);
    return true;
  }

  // Loading a report's block leaves TesterOptions alone: it belongs to the running report.

private:
  static std::string AssignCommand(bool first, int address, int entry) {
    return kav::Format(first ? "*CLS;SYST:REM:ADDR:SEC %i,\"%s\"" : "SYST:REM:ADDR:SEC %i,\"%s\"", address,
                       kFunctionGroupNames[entry]);
  }

  void RecordAddresses(const GroupStep& g) {
    Link->SecAddressTable[g.firstEntry] = ++Link->LastSecAddress;
    if (g.secondEntry >= 0) Link->SecAddressTable[g.secondEntry] = ++Link->LastSecAddress;
  }

  // Only while the report runs: the block belongs to the document of this run, and
  // the run start points TesterOptions back at an empty text before the document goes.
  void PointTesterOptionsAt(StartupInitResult& m) { Link->TesterOptions = m.OptionList; }

  void RecordRunIdentity(StartupInitResult& m) {
    StoreText(m.HeaderComment, FieldText(Link->ReportComment));
    StoreText(m.HeaderOperator, FieldText(Link->OperatorName));
    StoreText(m.HeaderBitmap, FieldText(Link->HeaderBitmapPath));
    StoreText(m.SequenceFile, Link->SequenceName);
    StampLocalTime(m);
  }

  // At most five lines, each cut at the last comma of a 94-character window; a window
  // without a comma (after its first character) ends the list there.
  void ShowOptionLines(std::string rest) {
    for (int line = 1; line <= 4; ++line) {
      const int name = line == 1 ? IDS_OPTIONS : IDS_OPTIONS_MORE;
      const std::string window = rest.substr(0, 94);
      const size_t comma = window.rfind(',');
      if (comma == std::string::npos || comma == 0) {
        Link->ShowHeaderEntry(ModuleHandle, name, window.c_str());
        return;
      }
      Link->ShowHeaderEntry(ModuleHandle, name, window.substr(0, comma).c_str());
      rest.erase(0, comma + 1);
    }
    Link->ShowHeaderEntry(ModuleHandle, IDS_OPTIONS_MORE, rest.c_str());
  }

  // The main window stores the title followed by " <shortcut>".
  void ShowSequence(const std::string& sequence, bool exporting) {
    if (sequence.empty()) {
      Link->ShowHeaderEntry(ModuleHandle, IDS_SEQUENCE, kav::LoadString(ModuleHandle, IDS_NO_SEQUENCE).c_str());
      return;
    }
    const size_t open = sequence.rfind('<');
    if (open == std::string::npos) {
      Link->ShowHeaderEntry(ModuleHandle, IDS_SEQUENCE, sequence.c_str());
      return;
    }
    const std::string title = open > 1 ? sequence.substr(0, open - 1) : std::string();
    Link->ShowHeaderEntry(ModuleHandle, IDS_SEQUENCE, title.c_str());
    std::string shortcut;
    for (char ch : sequence.substr(open))
      if (ch != '<' && ch != '>') shortcut += ch;
    if (exporting) {
      Link->ShowHeaderEntry(ModuleHandle, IDS_SHORTCUT, shortcut.c_str());
      return;
    }
    Link->ShowHeaderEntry(ModuleHandle, IDS_SHORTCUT, "");
    // The shortcut stands in the value column in the name font; nothing is drawn while
    // the view only lays the report out.
    ReportCanvas& c = Link->Canvas;
    if (c.ExportMode || c.ReportDC == nullptr) return;
    const kav::ReportFont* old = c.ReportDC->SelectFont(c.Fonts[4]);
    c.ReportDC->TextOut(c.HeaderValueX, (c.CurrentLine - 1) * c.LineHeight, shortcut);
    c.ReportDC->SelectFont(old);
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, StartupInitParams, StartupInitResult)
