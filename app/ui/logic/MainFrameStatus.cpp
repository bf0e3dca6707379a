// The status bar's texts, the 24-hour clock format and the softkey's state and action.
#include "kav/ui/MainFrameStatus.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "kav/Format.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"

namespace kav::ui {

namespace {

constexpr const char* kIdle = "IDLE";
constexpr const char* kProgress = "Item %i of %i (Step %i)";
constexpr const char* kCounts = "%4i passed / %4i failed";
constexpr const char* kNoYield = "Yield --- % ( --- / --- )";
constexpr const char* kYield = "Yield %3i%% (%4i/%4i)";

std::string TableText(int id, const char* fallback) {
  std::string text = kav::app::AppString(id);
  return text.empty() ? std::string(fallback) : text;
}

// The integer conversions of a printf format; -1 when it holds anything else.
int IntegerConversions(const std::string& format) {
  int count = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    ++i;
    if (i < format.size() && format[i] == '%') continue;
    while (i < format.size() && std::strchr("-+ 0#", format[i]) != nullptr) ++i;
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
    if (i >= format.size() || (format[i] != 'i' && format[i] != 'd')) return -1;
    ++count;
  }
  return count;
}

std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

std::string FormatIntegers(const std::string& format, const char* fallback, std::initializer_list<int> values) {
  const std::string& chosen = IntegerConversions(format) == static_cast<int>(values.size()) ? format : std::string(fallback);
  std::vector<int> v(values);
  v.resize(3, 0);  // the formats take at most three numbers; unused ones are never read
  return kav::Format(chosen.c_str(), v[0], v[1], v[2]);
}

bool RunShowsProgress(int runMode) {
  switch (runMode) {
    case RunModeRunning:
    case RunModeStopRequested:
    case RunModePauseRequested:
    case RunModePaused:
    case RunModeSingleStep:
      return true;
    default:  // idle, and a start that could not open its instruments: no item runs
      return false;
  }
}

StatusTexts MakeStatusTexts(const StatusInput& in) {
  StatusTexts out;
  if (RunShowsProgress(in.runMode) && in.itemCount > 0) {
    // A run ends by moving its index past the last item, and a start whose instruments do not
    // open still holds the previous run's index: the pane shows the items that exist.
    const int item = std::clamp(in.itemIndex, 0, in.itemCount - 1) + 1;
    out.progress = FormatIntegers(TableText(IDS_PROGRESS, kProgress), kProgress, {item, in.itemCount, in.stepNumber});
    out.percent = static_cast<int>(static_cast<int64_t>(item) * 100 / in.itemCount);
    out.counts = FormatIntegers(TableText(IDS_COUNTS, kCounts), kCounts, {in.passed, in.failed});
    out.countsWidth = out.counts;
  } else {
    out.progress = TableText(IDS_IDLE, kIdle);
    out.percent = 0;
    out.countsWidth = FormatIntegers(TableText(IDS_COUNTS, kCounts), kCounts, {1, 1});
  }

  if (in.yieldIndication != 0) {
    out.yieldHidden = true;
  } else {
    const int64_t total = static_cast<int64_t>(in.yieldPassed) + in.yieldFailed;
    if (total > 0) {
      // Cut toward zero, as an integer conversion of the quotient does.
      const int percent = static_cast<int>(static_cast<double>(in.yieldPassed) * 100.0 / static_cast<double>(total));
      out.yield = FormatIntegers(TableText(IDS_YIELD, kYield), kYield,
                                 {percent, in.yieldPassed, static_cast<int>(total)});
    } else {
      out.yield = TableText(IDS_NO_YIELD, kNoYield);
    }
  }
  return out;
}

int MessageRoom(const BarRoom& bar, const std::vector<PaneRoom>& panes, const std::vector<bool>& shown) {
  int left = bar.right;
  int count = 0;
  for (size_t i = 0; i < panes.size(); ++i) {
    if (i >= shown.size() || !shown[i]) continue;
    left -= panes[i].width;
    ++count;
  }
  if (count > 1) left -= bar.spacing * (count - 1);
  return std::max(0, left - bar.margin);
}

std::vector<bool> PanesBesideMessage(const BarRoom& bar, const std::vector<PaneRoom>& panes, int width, size_t kept) {
  std::vector<bool> shown(panes.size());
  for (size_t i = 0; i < panes.size(); ++i) shown[i] = panes[i].shown;
  const auto fits = [&] { return width <= MessageRoom(bar, panes, shown); };
  // Those that show nothing first, from the right; then the others from the right.
  for (const bool empty : {true, false}) {
    for (size_t i = panes.size(); i-- > 0 && !fits();) {
      if (shown[i] && panes[i].showsText != empty && (empty || i >= kept)) shown[i] = false;
    }
  }
  return shown;
}

std::string TwentyFourHourFormat(std::string format) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '\'') {  // quoted literal text stays as it is
      const size_t end = format.find('\'', i + 1);
      const size_t stop = end == std::string::npos ? format.size() : end + 1;
      out.append(format, i, stop - i);
      i = stop - 1;
      continue;
    }
    if (c == 'A' || c == 'a') {  // "AP", "ap", "A" and "a" are the AM/PM marker
      if (i + 1 < format.size() && (format[i + 1] == 'P' || format[i + 1] == 'p')) ++i;
      continue;
    }
    if (c == 't') continue;
    out += c == 'h' ? 'H' : c;
  }
  // Blanks and separators that stood next to a removed marker.
  const size_t first = out.find_first_not_of(" ");
  const size_t last = out.find_last_not_of(" ");
  if (first == std::string::npos) return "HH:mm:ss";
  return out.substr(first, last - first + 1);
}

bool SoftkeyStateOn(const ConfigRecord& config) {
  const int32_t setting = config.reportSetting.load();
  switch (config.softkeyOption) {
    case 0: return false;
    case 1: return (setting & ReportAutosave) != 0;
    case 2: return (setting & ReportPrint) != 0;
    case 3: return (setting & ReportStopOnFail) != 0;
    case 4: return config.jumpToEndOfTest.load() != 0;
    case 5: return config.onTheFlyUpdate.load() != 0;
    case 6: return config.phoneListSection != 1;
    default: return true;
  }
}

bool DoSoftkeyAction(ConfigRecord& config) {
  // The sequencer reads these words during a run: each change is one atomic step.
  auto invert = [&config](int32_t bit) { config.reportSetting.fetch_xor(bit); };
  switch (config.softkeyOption) {
    case 1: invert(ReportAutosave); return false;
    case 2: invert(ReportPrint); return false;
    case 3: invert(ReportStopOnFail); return false;
    case 4: config.jumpToEndOfTest.store(config.jumpToEndOfTest.load() != 0 ? 0 : 1); return false;
    case 5: config.onTheFlyUpdate.store(config.onTheFlyUpdate.load() != 0 ? 0 : 1); return false;
    case 6:
      config.phoneListSection = config.phoneListSection == 1 ? 2 : 1;
      return true;
    default: return false;
  }
}

SoftkeyLook SoftkeyAppearance(const ConfigRecord& config) {
  SoftkeyLook look;
  if (config.softkeyOption == 0) {
    look.caption = kav::app::AppString(IDS_INACTIVE_SOFTKEY);
    if (look.caption.empty()) look.caption = "Inactive Softkey";
    return look;
  }
  look.visible = true;
  look.entryEnabled = true;
  look.checked = SoftkeyStateOn(config);
  look.caption = look.checked ? FieldText(config.softkeyPressedText, sizeof config.softkeyPressedText)
                              : FieldText(config.softkeyReleasedText, sizeof config.softkeyReleasedText);
  return look;
}

}  // namespace kav::ui
