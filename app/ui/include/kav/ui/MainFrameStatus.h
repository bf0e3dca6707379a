// The main window's status texts (progress, counts, yield, clock) and the softkey's state and action.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct ConfigRecord;

namespace kav::ui {

// String ids of the status bar and the softkey entry.
enum StatusString : int {
  IDS_READY = 57345,
  IDS_IDLE = 133,
  IDS_PROGRESS = 134,        // "Item %i of %i (Step %i)"
  IDS_COUNTS = 135,          // "%4i passed / %4i failed"
  IDS_NO_YIELD = 150,        // "Yield --- % ( --- / --- )"
  IDS_YIELD = 151,           // "Yield %3i%% (%4i/%4i)"
  IDS_INACTIVE_SOFTKEY = 61470,
};

// What one status tick shows, from values read once per tick.
struct StatusInput {
  int runMode = 3;
  int itemIndex = 0;
  int stepNumber = 0;
  int itemCount = 0;
  int passed = 0;
  int failed = 0;
  int32_t yieldPassed = 0;
  int32_t yieldFailed = 0;
  uint8_t yieldIndication = 0;
};

struct StatusTexts {
  std::string progress;       // "IDLE" or the item and step
  int percent = 0;            // the progress bar's position, 0 to 100
  std::string counts;         // empty while no run shows
  std::string countsWidth;    // the text whose width the counter pane takes
  std::string yield;          // empty when hidden
  bool yieldHidden = false;   // the pane then has width 0
};

// Whether the run mode has an item under way whose progress the pane shows (not idle, and
// not a start that failed to open an instrument).
bool RunShowsProgress(int runMode);
// The progress names an item that exists: 1 to itemCount, whatever the index says.
StatusTexts MakeStatusTexts(const StatusInput& in);

// ---- A command prompt or a notice in the message pane.

// One pane right of the message pane as it stands now: its width in pixels, whether it shows
// anything (the counter pane is empty while no run shows), and whether it is shown at all.
struct PaneRoom {
  int width = 0;
  bool showsText = true;
  bool shown = true;
};

// The status bar's room, in pixels: `right` is where the panes end (the bar's right edge, or
// the size grip's left); between panes stand `spacing` pixels, and the message takes all left
// of the first pane but `margin` pixels.
struct BarRoom {
  int right = 0;
  int spacing = 6;
  int margin = 8;
};

// The message pane's width with the panes `shown` of `panes` (left to right).
int MessageRoom(const BarRoom& bar, const std::vector<PaneRoom>& panes, const std::vector<bool>& shown);

// Which panes stay shown while a text `width` pixels wide stands in the message pane: all that are
// shown when it fits beside them; else those that show nothing give their room first, then the
// panes from the right end of the bar, one after the other, until the text fits, the first `kept`
// panes excepted (those nearest the message pane stay longest). A command prompt, shown while the
// operator points at a command, keeps none: wider than the whole bar, it takes the bar whole. A
// notice (a fault the operator must read, which may stay for a run) keeps the run's progress
// (`kept` 1); the counts give way last.
std::vector<bool> PanesBesideMessage(const BarRoom& bar, const std::vector<PaneRoom>& panes, int width, size_t kept = 0);

// The clock pane is rewritten when a second has passed since `lastClockTick` (the timer's
// millisecond time; unsigned, so a wrap of the counter still counts as time passing).
inline bool ClockDue(uint32_t time, uint32_t lastClockTick) { return time - lastClockTick >= 1000u; }

// A locale's time format (Qt's letters: h, H, m, s, AP, ap, t) in the 24-hour form: hours as
// H, without an AM/PM marker or a time zone.
std::string TwentyFourHourFormat(std::string format);

// printf of integers with a format from the string table: used only when `format` holds
// exactly the given number of integer conversions (flags and width allowed, "%%" kept);
// otherwise `fallback` (the English text) is the format. Never reads an argument it was not given.
std::string FormatIntegers(const std::string& format, const char* fallback, std::initializer_list<int> values);

// ---- The softkey ("Softkey Option" chooses what it switches).

// The state of the switch: on or off (options 1 to 6), always on for 7 and above, off for 0.
bool SoftkeyStateOn(const ConfigRecord& config);
// The action of the current option; true when the sequence list must be filled again (option 6).
bool DoSoftkeyAction(ConfigRecord& config);

// How the softkey button and the "Action Softkey" menu entry look.
struct SoftkeyLook {
  bool visible = false;         // the button; hidden for option 0
  bool checked = false;         // the button's mark and the entry's check mark
  std::string caption;          // the button's caption and the entry's text (Windows-1252)
  bool entryEnabled = false;
};
SoftkeyLook SoftkeyAppearance(const ConfigRecord& config);

}  // namespace kav::ui
