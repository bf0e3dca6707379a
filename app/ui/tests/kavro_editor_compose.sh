#!/usr/bin/env bash
# Composes a sequence in the real program's editor with the mouse and keyboard on a virtual display (an item
# dragged in, configured and saved), then loads the saved file in the editor again and checks it.
# Usage: kavro_editor_compose.sh <path to Kavro>
set -uo pipefail

# shellcheck source=kavro_display.sh
source "$(dirname "$(readlink -f "$0")")/kavro_display.sh" "$@"

# Inner part: on the virtual display.
if [[ ${2:-} == --on-display ]]; then
  dir=$3
  layout=$dir/editor-layout.txt
  remark="Stamp set by xdotool"

  fail() {
    echo "FAIL: $*" >&2
    if [[ -f $layout ]]; then
      echo "--- the editor's last layout:" >&2
      grep -v $'^line\t1066\t' "$layout" >&2
    fi
    echo "--- windows:" >&2
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do echo "  $w $(xdotool getwindowname "$w" 2>/dev/null)" >&2; done
    echo "--- program output:" >&2
    cat "$dir/kavro.out" >&2
    exit 1
  }

  # Polls `condition` (a command) every 0.1 s for at most `seconds`; the program must stay up meanwhile.
  wait_until() {
    local seconds=$1 what=$2
    shift 2
    local tries=$((seconds * 10)) i
    for ((i = 0; i < tries; i++)); do
      "$@" && return 0
      kavro_running || fail "Kavro ended while waiting for: $what"
      sleep 0.1
    done
    fail "not within $seconds s: $what"
  }

  # ---- What the editor's layout file says (see kEditorLayoutVariable in SequenceEditorDialog.h).
  state() { awk -F'\t' '$1 == "state" { print $2 }' "$layout" 2>/dev/null; }
  marker() { awk -F'\t' '$1 == "marker" { print $2 }' "$layout" 2>/dev/null; }
  file_line() { awk -F'\t' '$1 == "file" { print $2 }' "$layout" 2>/dev/null; }
  # The texts of a list's shown lines, joined by '|'.
  lines_of() { awk -F'\t' -v id="$1" '$1 == "line" && $2 == id { printf "%s%s", (n++ ? "|" : ""), $9 }' "$layout" 2>/dev/null; }
  line_count() { awk -F'\t' -v id="$1" '$1 == "line" && $2 == id { n++ } END { print n + 0 }' "$layout" 2>/dev/null; }
  # The centre of the shown line of list `id` whose text is `text`.
  line_center() {
    awk -F'\t' -v id="$1" -v text="$2" '$1 == "line" && $2 == id && $9 == text { printf "%d %d\n", $4 + $6 / 2, $5 + $7 / 2; exit }' "$layout"
  }
  is_selected() { awk -F'\t' -v id="$1" -v row="$2" '$1 == "line" && $2 == id && $3 == row { ok = $8 == 1 } END { exit !ok }' "$layout"; }
  widget_center() { awk -F'\t' -v id="$1" '$1 == "widget" && $2 == id { printf "%d %d\n", $3 + $5 / 2, $4 + $6 / 2; exit }' "$layout"; }
  widget_enabled() { awk -F'\t' -v id="$1" '$1 == "widget" && $2 == id { ok = $7 == 1 } END { exit !ok }' "$layout"; }

  line_shown() { [[ -n $(line_center "$1" "$2") ]]; }
  widget_moved() { [[ $(widget_center "$1") != "$2" ]]; }
  state_is() { [[ $(state) == "$1" ]]; }
  marker_is() { [[ $(marker) == "$1" ]]; }
  file_line_is() { [[ $(file_line) == "$1" ]]; }
  lines_are() { [[ $(lines_of "$1") == "$2" ]]; }
  line_count_is() { [[ $(line_count "$1") == "$2" ]]; }
  window_named() { [[ -n $(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) ]]; }
  no_window_named() { ! window_named "$1"; }
  file_written() { [[ -s $1 ]]; }

  click_widget() {
    local at
    at=$(widget_center "$1")
    [[ -n $at ]] || fail "the editor shows no control $1"
    # shellcheck disable=SC2086
    xdotool mousemove --sync $at click 1 || fail "xdotool could not click control $1"
  }
  # Gives the keyboard to the shown window named by the pattern; no window manager does it here.
  focus_window() {
    wait_until 20 "a window named '$1'" window_named "$1"
    local window
    window=$(xdotool search --onlyvisible --name "$1" | head -n 1)
    xdotool windowfocus --sync "$window" || fail "could not focus the window '$1'"
  }

  # Moves the pointer with `move N` (N = 1, 2, …), the button held, until `condition` holds.
  drag_until() {
    local what=$1 move=$2 i
    shift 2
    for i in $(seq 100); do
      $move "$i" || fail "xdotool could not move the pointer"
      "$@" && return 0
      kavro_running || fail "Kavro ended during the drag"
      sleep 0.1
    done
    xdotool mouseup 1
    fail "$what"
  }

  cd "$dir" || exit 1
  kavro_start KAV_EDITOR_LAYOUT="$layout"
  kavro_focus_main_window || fail "the main window did not show"

  # As the operator does: Configuration > Configure Tests, from the keyboard (the menu bar takes Alt).
  xdotool key --clearmodifiers alt Right Right Down t || fail "xdotool could not open the menu"
  wait_until 30 "the sequence editor" state_is open
  wait_until 10 "the opened sequence in the editor" lines_are 1065 "Basic Initializing|Test End"

  # ---- Drag "Get Time Stamp" from the available items onto "Test End": it goes in before it.
  # With many libraries installed the item may lie below the list's end: the list's own type-ahead search scrolls
  # to it, and a step down and back up has the editor write its layout with the item in view.
  if ! line_shown 1066 "Get Time Stamp"; then
    click_widget 1066
    xdotool type --delay 60 "Get Time" || fail "xdotool could not type into the available list"
    xdotool key Down Up || fail "xdotool could not move in the available list"
    # A layout read now may still be one the letters left, a line from where the list ends up. The program takes
    # its window's move after the keys before it, so the layout the move writes is the one the keys left.
    before_move=$(widget_center 1066)
    editor_window=$(awk -F'\t' '$1 == "window" { print $2 }' "$layout")
    [[ -n $editor_window ]] || fail "the editor's layout names no window"
    xdotool windowmove --relative "$editor_window" 1 0 || fail "xdotool could not move the editor"
    wait_until 20 "the editor's layout after its move" widget_moved 1066 "$before_move"
    wait_until 10 "'Get Time Stamp' in view in the available list" line_shown 1066 "Get Time Stamp"
  fi
  from=$(line_center 1066 "Get Time Stamp")
  [[ -n $from ]] || fail "the available list shows no 'Get Time Stamp'"
  read -r fx fy <<<"$from"
  xdotool mousemove --sync "$fx" "$fy" mousedown 1 || fail "xdotool could not press the button"
  # The list starts a drag on the second move past the drag distance; nudge the pointer sideways
  # (staying on the item) until the editor shows the empty drop line behind the sequence.
  nudge_on_item() { xdotool mousemove --sync $((fx + 14 + $1 % 2)) "$fy"; }
  drag_until "no drag started from the available list" nudge_on_item line_count_is 1065 3
  read -r tx ty <<<"$(line_center 1065 "Test End")"
  # Over the target until the sequence list's insert marker stands before "Test End" (line 1).
  over_target() { xdotool mousemove --sync $(((fx + tx) / 2)) $(((fy + ty) / 2)) mousemove --sync $((tx + $1 % 2)) "$ty"; }
  drag_until "the drag never reached the sequence list" over_target marker_is 1
  xdotool mouseup 1 || fail "xdotool could not release the button"
  wait_until 10 "the dropped item before Test End" lines_are 1065 "Basic Initializing|Get Time Stamp|Test End"

  # ---- Configure it: select it, "Properties ...", type a remark in the item's own dialog, OK by Enter.
  read -r sx sy <<<"$(line_center 1065 "Get Time Stamp")"
  xdotool mousemove --sync "$sx" "$sy" click 1 || fail "xdotool could not click the entry"
  wait_until 10 "the new entry selected" is_selected 1065 1
  wait_until 10 "Properties enabled" widget_enabled 1072
  click_widget 1072
  focus_window '^Remark Configuration$'
  xdotool key --clearmodifiers ctrl+a type --delay 20 "$remark" || fail "xdotool could not type the remark"
  xdotool key --clearmodifiers Return
  wait_until 20 "the remark in the description column" lines_are 1082 "|$remark|"

  # ---- Save it as "composed" (the dialog adds the extension).
  click_widget 1133
  focus_window '^Save As$'
  xdotool type --delay 20 composed && xdotool key --clearmodifiers Return || fail "xdotool could not name the file"
  saved=$dir/composed.SEQ
  wait_until 20 "the saved file $saved" file_written "$saved"
  wait_until 10 "the save dialog closed" no_window_named '^Save As$'

  # ---- Empty the editor ("<<", Yes), then load the saved file into it.
  click_widget 1069
  focus_window '^Kavro$'
  xdotool key --clearmodifiers Return
  wait_until 10 "an empty sequence" line_count_is 1065 0
  click_widget 1132
  focus_window '^Open$'
  xdotool type --delay 20 composed.SEQ && xdotool key --clearmodifiers Return || fail "xdotool could not name the file"
  wait_until 20 "the loaded file's name" file_line_is composed.SEQ
  lines_are 1065 "Basic Initializing|Get Time Stamp|Test End" || fail "the loaded sequence is $(lines_of 1065)"
  lines_are 1082 "|$remark|" || fail "the loaded descriptions are $(lines_of 1082)"
  lines_are 1083 "  1|  2|  3" || fail "the loaded numbers are $(lines_of 1083)"
  click_widget 1136
  wait_until 10 "the editor closed with OK" state_is accepted

  # ---- The file as stored: the header, then per item the ident's length and bytes, the block's length
  # and bytes (little-endian 32-bit lengths); "Get Time Stamp" keeps its remark in its first 80 bytes.
  int32_at() { od -An -tu4 -j "$1" -N4 "$saved" | tr -d ' '; }
  header=$(head -c 28 "$saved")
  [[ $header == "Q&N Pavix Configuration File" ]] || fail "the saved file starts with '$header'"
  size=$(stat -c %s "$saved")
  offset=29
  idents=""
  stored_remark=""
  while ((offset < size)); do
    n=$(int32_at "$offset")
    [[ -n $n ]] && ((n > 0 && offset + 4 + n + 4 <= size)) || fail "a damaged entry at byte $offset"
    ident=$(tail -c +$((offset + 5)) "$saved" | head -c "$n")
    m=$(int32_at $((offset + 4 + n)))
    [[ -n $m ]] && ((offset + 8 + n + m <= size)) || fail "a damaged block at byte $offset"
    if [[ $ident == "Get Time Stamp" ]]; then
      ((m == 84)) || fail "the time stamp's block has $m bytes"
      IFS= read -r -d '' stored_remark < <(tail -c +$((offset + 9 + n)) "$saved" | head -c 80)
    fi
    idents+="${idents:+|}$ident"
    offset=$((offset + 8 + n + m))
  done
  [[ $idents == "Basic Initializing|Get Time Stamp|Test End" ]] || fail "the saved file holds $idents"
  [[ $stored_remark == "$remark" ]] || fail "the saved remark is '$stored_remark'"

  echo "PASS: composed, saved and loaded back $idents ($size bytes)"
  exit 0
fi

kavro_make_folder kavro-editor

# Demo mode (no instruments), English, sequences in the program directory.
printf '%s\r\n' \
  '[Application Settings]' \
  'Options=0' \
  'Language=1' \
  '[Remote]' \
  'Demo=1' >"$dir/Kavro.ini"

# The sequence the editor opens with.
kavro_write_sequence "$dir/Kavro.cfg" "Basic Initializing" "Test End"

kavro_run_on_display
