// "Overwrite Seq. Attenuation Settings": applies per-tester path losses kept in an INI file beside the sequence.
#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Ini.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"
#include "kav/Trace.h"

#include "ItemStrings.h"
#include "LossOverrideBlocks.h"

namespace {

using lossoverride::LossOverrideMeas;
using lossoverride::LossOverrideParams;

// Controls without a text of their own (the labelled ones take their ids from the string table).
constexpr int IDC_PICTURE = 137;
constexpr int IDB_TESTER = 137;
constexpr int IDC_STATIC = -1;
constexpr int IDC_SET = 3;
constexpr int IDC_SPIN = 12000;
constexpr int IDC_FOUND_IN = 12004;
constexpr int IDC_FOUND_OUT = 12005;

constexpr const char* kDemoSerial = "123456/123";
constexpr uint32_t kMinPosition = 1;
constexpr uint32_t kMaxPosition = 10000;

// The serial found in the last run stays when defaults are loaded.
const kav::Field kParamFields[] = {
    KAV_TEXT(LossOverrideParams, DetectedSerial, "Detected Dorn Serial Number", nullptr).Keep(),
    KAV_TEXT(LossOverrideParams, EnteredSequenceName, "Entered Sequence Name", nullptr),
    KAV_TEXT(LossOverrideParams, EnteredSerial, "Entered Dorn Serial Number", kDemoSerial),
    KAV_FIELD(LossOverrideParams, EnteredStep, "Entered Step", 2),
};

// A value of the file: a decimal number and nothing else but blanks. "NAN", an empty
// value or a damaged one ("12,5", "abc") is no value, so the item keeps its own
// attenuation instead of taking 0 dB or a cut-off number.
bool ParseAttenuation(const std::string& text, double* value) {
  size_t begin = text.find_first_not_of(" \t");
  size_t end = text.find_last_not_of(" \t");
  if (begin == std::string::npos) return false;
  std::string s = text.substr(begin, end - begin + 1);
  if (s[0] == '+') s.erase(0, 1);
  // Only digits, one point, a sign and an exponent: from_chars would also take "inf" and "nan".
  if (s.empty() || s.find_first_not_of("0123456789.-eE+") != std::string::npos) return false;
  double v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// The sequence name becomes a file name in the sequence folder: it must not name a
// folder of its own. Titles of sequences from the sequence folder never do.
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\") == std::string::npos;
}

// A section name that a section header line can carry.
bool IsUsableSection(const std::string& section) {
  return section.find_first_not_of(" \t") != std::string::npos &&
         std::none_of(section.begin(), section.end(),
                      [](char c) { return c == ']' || static_cast<unsigned char>(c) < 0x20; });
}

std::string SequenceDirectory() {
  // Without an answer the working directory is meant: the program directory.
  const auto* dir = reinterpret_cast<const char*>(kav::SendToMainWindow(kav::UM_GET_SEQUENCE_DIR, 0, 0));
  return dir ? dir : "";
}

// "<dir>/<name>.INI". The file system of the stations ignored letter case, and the run
// names the file after the upper-cased sequence title while the dialog takes the name
// as typed: an existing file whose name differs only in case is the same file.
std::string AttenuationFile(const std::string& dir, const std::string& name) {
  const std::string fileName = name + ".INI";
  const std::string exact = kav::JoinPath(dir, fileName);
  if (kav::FileExists(exact)) return exact;
  std::vector<std::string> matches;
  if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (strcasecmp(e->d_name, fileName.c_str()) == 0) matches.emplace_back(e->d_name);
    closedir(d);
  }
  std::sort(matches.begin(), matches.end());
  for (const std::string& m : matches) {
    const std::string path = kav::JoinPath(dir, m);
    if (kav::FileExists(path)) return path;
  }
  return exact;
}

// Both values of one sequence position, when the file holds both as numbers.
struct PositionValues {
  bool hasIn = false, hasOut = false;
  double in = 0, out = 0;
  bool Both() const { return hasIn && hasOut; }
};

PositionValues ReadPosition(const kav::IniFile& ini, const std::string& section, long position) {
  PositionValues v;
  std::string text;
  if (ini.Get(section, kav::Format("%li_AttIn", position), text)) v.hasIn = ParseAttenuation(text, &v.in);
  if (ini.Get(section, kav::Format("%li_AttOut", position), text)) v.hasOut = ParseAttenuation(text, &v.out);
  return v;
}

// What the dialog edits; only serial, name and position reach the parameter block.
struct AttenuationMembers {
  char Serial[11];
  char SequenceName[80];
  uint8_t reserved;
  uint32_t Position;
  double AttIn;
  double AttOut;
};
// The dialog's own rows: it binds its controls to them; none is stored.
const kav::Field kMemberRows[] = {
    KAV_TEXT(AttenuationMembers, Serial, "Serial", nullptr),
    KAV_TEXT(AttenuationMembers, SequenceName, "Sequence Name", nullptr),
    KAV_FIELD(AttenuationMembers, Position, "Position", 0),
    KAV_FIELD(AttenuationMembers, AttIn, "Attenuation In", 0),
    KAV_FIELD(AttenuationMembers, AttOut, "Attenuation Out", 0),
};

class AttenuationDialog {
public:
  AttenuationDialog(kav::ModuleHandle module, const LossOverrideParams& p) : module_(module) {
    std::memcpy(members_.Serial, p.EnteredSerial, sizeof members_.Serial);
    members_.Serial[sizeof members_.Serial - 1] = '\0';
    std::memcpy(members_.SequenceName, p.EnteredSequenceName, sizeof members_.SequenceName);
    members_.SequenceName[sizeof members_.SequenceName - 1] = '\0';
    members_.Position = p.EnteredStep;
    directory_ = SequenceDirectory();
  }

  bool Run(LossOverrideParams& p) {
    using kav::dlg::DialogSession;
    auto member = [](const char* key) { return kav::Bind(kMemberRows, key); };
    kav::dlg::DialogModel model(module_, IDD_ATTENUATION, IDD_ATTENUATION);
    model.Picture(IDC_PICTURE, IDB_TESTER);
    model.Label(IDC_STATIC, IDC_SERIAL);
    model.Text(IDC_SERIAL, member("Serial"));
    model.Label(IDC_STATIC, IDC_SEQUENCE);
    model.Text(IDC_SEQUENCE, member("Sequence Name"));
    model.Label(IDC_STATIC, IDC_POSITION);
    model.UInt(IDC_POSITION, member("Position"), kMinPosition, kMaxPosition).onChange =
        [this](DialogSession& s) {
          // Half-typed numbers wait for the next key.
          const std::string text = s.GetText(IDC_POSITION);
          if (!text.empty() && text.back() != '.') Lookup(s);
        };
    model.Spin(IDC_SPIN, IDC_POSITION);
    auto never = [](const DialogSession&) { return false; };
    // Each "found" indicator stands on the row of the attenuation it tells about, beside its edit.
    const struct {
      int edit, found;
      const char* key;
    } attenuations[] = {{IDC_ATT_IN, IDC_FOUND_IN, "Attenuation In"}, {IDC_ATT_OUT, IDC_FOUND_OUT, "Attenuation Out"}};
    for (const auto& [edit, found, key] : attenuations) {
      const int row = model.Row();
      // The label's text has the edit's id in the string table.
      model.Label(IDC_STATIC, edit).y = row;
      kav::dlg::Control& value = model.Double(edit, member(key));
      value.format = "%.15g";
      value.y = row;
      kav::dlg::Control& indicator = model.Check(found, 0, -1);
      indicator.enabled = never;
      indicator.y = row;
    }
    model.Button(IDC_SET, IDS_SET, 0).onClick = [this](DialogSession& s) { Set(s); };
    model.OkCancel();
    model.onInit = [this](DialogSession& s) { Lookup(s); };
    if (kav::dlg::RunDialog(model, &members_, sizeof members_) != kav::IDOK) return false;
    kav::CopyText(p.EnteredSerial, sizeof p.EnteredSerial, members_.Serial);
    kav::CopyText(p.EnteredSequenceName, sizeof p.EnteredSequenceName, members_.SequenceName);
    p.EnteredStep = members_.Position;
    return true;
  }

private:
  // The position as the field shows it, when it is a whole number in range.
  static bool Position(const kav::dlg::DialogSession& s, long* position) {
    const std::string text = s.GetText(IDC_POSITION);
    const char* begin = text.c_str();
    while (*begin == ' ') ++begin;
    const char* end = text.c_str() + text.size();
    while (end > begin && end[-1] == ' ') --end;
    long value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || begin == end) return false;
    *position = value;
    return value >= static_cast<long>(kMinPosition) && value <= static_cast<long>(kMaxPosition);
  }

  // Shows the stored values of the position. An empty sequence name leaves the fields alone.
  void Lookup(kav::dlg::DialogSession& s) {
    const std::string name = s.GetText(IDC_SEQUENCE);
    long position = 0;
    if (name.empty() || !Position(s, &position)) return;
    PositionValues v;
    if (IsPlainFileName(name)) {
      kav::IniFile ini(AttenuationFile(directory_, name));
      ini.Load();
      v = ReadPosition(ini, s.GetText(IDC_SERIAL), position);
    }
    s.SetText(IDC_ATT_IN, kav::Format("%.15g", v.hasIn ? v.in : 0.0));
    s.SetText(IDC_ATT_OUT, kav::Format("%.15g", v.hasOut ? v.out : 0.0));
    s.SetCheck(IDC_FOUND_IN, v.Both());
    s.SetCheck(IDC_FOUND_OUT, v.Both());
  }

  static void Refuse(kav::dlg::DialogSession&, const std::string& message) {
    kav::MessageBox(message, "Kavro", kav::MB_OK | kav::MB_ICONEXCLAMATION);
  }

  // "Set...": writes both values of the position, or nothing. The indicators wait for the next lookup.
  void Set(kav::dlg::DialogSession& s) {
    const std::string serial = s.GetText(IDC_SERIAL);
    const std::string name = s.GetText(IDC_SEQUENCE);
    long position = 0;
    double in = 0, out = 0;
    if (serial.size() > sizeof members_.Serial - 1) return Refuse(s, kav::dlg::MsgMaxChars(sizeof members_.Serial - 1));
    if (name.size() > sizeof members_.SequenceName - 1)
      return Refuse(s, kav::dlg::MsgMaxChars(sizeof members_.SequenceName - 1));
    if (!Position(s, &position)) return Refuse(s, kav::dlg::MsgIntegerRange(kMinPosition, kMaxPosition));
    if (!ParseAttenuation(s.GetText(IDC_ATT_IN), &in) || !ParseAttenuation(s.GetText(IDC_ATT_OUT), &out))
      return Refuse(s, kav::dlg::MsgEnterNumber());
    if (name.empty()) return;
    if (!IsPlainFileName(name)) return Refuse(s, kav::LoadString(module_, IDS_NAME_NOT_PLAIN));
    if (!IsUsableSection(serial)) return Refuse(s, kav::LoadString(module_, IDS_SERIAL_NOT_USABLE));
    // Each write replaces the file atomically and refuses a file it cannot read; a half
    // written pair has no output value and so is no value to a run.
    const std::string path = AttenuationFile(directory_, name);
    if (!kav::WritePrivateProfileString(serial.c_str(), kav::Format("%li_AttIn", position).c_str(),
                                        kav::Format("%3.2f", in).c_str(), path.c_str()) ||
        !kav::WritePrivateProfileString(serial.c_str(), kav::Format("%li_AttOut", position).c_str(),
                                        kav::Format("%3.2f", out).c_str(), path.c_str())) {
      kav::Trace("LossOverride: cannot write %s\n", path.c_str());
      Refuse(s, kav::LoadString(module_, IDS_WRITE_FAILED));
    }
  }

  kav::ModuleHandle module_;
  AttenuationMembers members_{};
  std::string directory_;
};

class myTestItem : public kav::FramedItem<LossOverrideParams, LossOverrideMeas> {
public:
  myTestItem() : FramedItem(kParamFields, {}, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    auto* p = static_cast<LossOverrideParams*>(initset);
    AttenuationDialog dialog(ModuleHandle, *p);
    dialog.Run(*p);
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    if (Link->StepNumber == 0) {
      Link->TesterCommands.push_back("*IDN?");
      Link->ItemDone = false;
    } else {
      if (Link->StepNumber == 1) ApplyFile(*static_cast<const LossOverrideParams*>(initset));
      Link->ItemDone = true;
    }
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void*) override {
    Use(link);
    if (Link->StepNumber != 0) return true;
    auto* p = static_cast<LossOverrideParams*>(initset);
    std::string answer = kav::NewestAnswer(*Link);
    kav::StringList parts;
    SeparateParts(&parts, &answer);
    if (parts.size() < 4) {
      Link->ItemDone = true;
      Link->StepResult = StepToTestEnd;
      kav::MessageBox(kav::LoadString(ModuleHandle, IDS_TOO_FEW_VALUES), "Kavro", kav::MB_OK);
      return true;
    }
    kav::CopyText(p->DetectedSerial, sizeof p->DetectedSerial, parts[2].c_str());
    return true;
  }

  bool DemoResult(void* link, void* initset, void*) override {
    Use(link);
    if (Link->StepNumber == 0) {
      auto* p = static_cast<LossOverrideParams*>(initset);
      kav::CopyText(p->DetectedSerial, sizeof p->DetectedSerial, kDemoSerial);
    }
    return true;
  }

  bool DisplayResult(void* link, void*, void*, int) override {
    Use(link);
    return true;
  }

private:
  // Step 1: hands every position from this item on that the tester's section holds to the main window.
  void ApplyFile(const LossOverrideParams& p) {
    const std::string& title = Link->SequenceName;
    const std::string name = title.substr(0, title.find(" <"));
    if (name.empty()) return;
    if (!IsPlainFileName(name)) {
      kav::Trace("LossOverride: sequence name \"%s\" names no file of the sequence folder\n", name.c_str());
      return;
    }
    kav::IniFile ini(AttenuationFile(SequenceDirectory(), name));
    ini.Load();
    const std::string section = kav::FieldText(p.DetectedSerial);
    for (int32_t i = std::max(Link->ItemIndex, 0); i < Link->ItemCount; ++i) {
      const PositionValues v = ReadPosition(ini, section, static_cast<long>(i) + 1);
      if (!v.Both()) continue;
      ItemAttenuationRequest request{};
      request.ItemIndex = i;
      request.AttenuationIn = v.in;
      request.AttenuationOut = v.out;
      kav::SendToMainWindow(kav::UM_SET_ITEM_ATTENUATION, reinterpret_cast<kav::WPARAM>(&request), 0);
    }
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, LossOverrideParams, LossOverrideMeas)
