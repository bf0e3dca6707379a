#!/usr/bin/env bash
# The real program on a virtual display in a station folder that is wrong: a damaged Kavro.cfg must be told at start and kept whole, an autosave into a file where the AUTOSAVE folder should be must end in a box the operator confirms and make Exit ask, and every later program in the folder must ask whether to go on (quitting ends it with 1).
# Usage: kavro_station_faults.sh <path to Kavro> [language 1|2] [folder for screenshots]
set -uo pipefail

# shellcheck source=kavro_display.sh
source "$(dirname "$(readlink -f "$0")")/kavro_display.sh" "$@"

# Waits at most 30 s for a visible window named exactly `1` other than the main window; sets `box`.
wait_for_box() {
  box=""
  for _ in $(seq 150); do
    box=$(timeout 2 xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vx "${main_window:-none}" | head -n 1)
    [[ -n $box ]] && return 0
    sleep 0.2
  done
  return 1
}

# Saves the screen as `1`.png in the screenshot folder, when one was named.
shot() {
  [[ -n $shots ]] || return 0
  command -v import >/dev/null 2>&1 && import -window root "$shots/$1.png"
}

# Inner part: on the virtual display.
if [[ ${2:-} == --on-display ]]; then
  dir=$3
  shots=${4:-}
  language=${5:-1}
  cd "$dir" || exit 1
  fail() {
    echo "FAIL: $*" >&2
    cat "$dir/kavro.out" >&2
    exit 1
  }

  # Exit through the File menu, in the window's language.
  exit_by_menu() {
    if [[ $language == 2 ]]; then xdotool key --clearmodifiers --window "$window" alt+d b
    else xdotool key --clearmodifiers --window "$window" alt+f x; fi
  }

  cp Kavro.cfg whole.cfg
  kavro_start
  # Kavro.cfg ends in a misspelt end tag: the box names it, its three items and the copy.
  wait_for_box Kavro || fail "no box told of the damaged sequence"
  sleep 0.5
  shot sequence-damaged
  timeout 5 xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key --clearmodifiers Return || fail "the box could not be confirmed"
  cmp -s whole.cfg Kavro.cfg.damaged || fail "the whole sequence was not copied aside"
  kavro_focus_main_window || fail "no main window"
  window=$main_window
  # A time-out beyond the tester dialog's range was read as 120 s; the status bar says so.
  sleep 0.5
  shot start

  # A run whose autosave cannot write: the run waits in a box that names the file and why.
  xdotool key --clearmodifiers --window "$window" ctrl+F5 || fail "xdotool could not press Ctrl+F5"
  wait_for_box Kavro || fail "no box told of the failed autosave"
  sleep 0.5
  shot autosave-box
  timeout 5 xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key --clearmodifiers Return || fail "the box could not be confirmed"
  for _ in $(seq 150); do
    timeout 2 xdotool search --onlyvisible --name '^Kavro$' >/dev/null 2>&1 || break
    sleep 0.2
  done
  sleep 1
  shot autosave-after
  kavro_running || fail "Kavro ended after the box"
  [[ -z $(find "$dir" -name 'P_*' -print -quit) ]] || fail "a report was written somewhere"

  # The report is only in the window: Exit asks, and Cancel keeps the program.
  timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
  exit_by_menu
  wait_for_box Kavro || fail "Exit did not ask for the unsaved report"
  sleep 0.5
  shot exit-asks
  timeout 5 xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key --clearmodifiers Escape
  for _ in $(seq 150); do
    timeout 2 xdotool search --onlyvisible --name '^Kavro$' >/dev/null 2>&1 || break
    sleep 0.2
  done
  sleep 0.5
  kavro_running || fail "Kavro ended on Cancel"

  # A second program in the same folder asks; "No" ends it, and the first keeps the folder.
  env "$kavro" >second.out 2>&1 &
  second=$!
  wait_for_box Kavro || { kill "$second"; fail "the second program did not ask"; }
  sleep 0.5
  shot second-program
  timeout 5 xdotool windowfocus --sync "$box" 2>/dev/null
  # The question's buttons are Yes and No; Escape and "n" both take No where the style allows.
  xdotool key --clearmodifiers Escape
  for _ in $(seq 150); do kill -0 "$second" 2>/dev/null || break; sleep 0.2; done
  if kill -0 "$second" 2>/dev/null; then
    xdotool key --clearmodifiers n
    for _ in $(seq 150); do kill -0 "$second" 2>/dev/null || break; sleep 0.2; done
  fi
  kill -0 "$second" 2>/dev/null && { kill "$second"; fail "the second program did not end on No"; }
  wait "$second"
  code=$?
  # A launcher tells the quit from a normal end.
  [[ $code == 1 ]] || fail "the second program ended with $code, not 1"
  kavro_running || fail "the first program ended"

  # Exit again, No: the program ends without saving, and Kavro.cfg is still the whole file.
  timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
  exit_by_menu
  wait_for_box Kavro || fail "Exit did not ask the second time"
  timeout 5 xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key --clearmodifiers n
  for _ in $(seq 150); do kavro_running || break; sleep 0.2; done
  kavro_running && fail "Kavro did not end on No"
  cmp -s whole.cfg Kavro.cfg || fail "the exit wrote the partly read sequence over Kavro.cfg"

  # The folder with a whole sequence again, and a program holding it.
  sed 's|^</dta>$|</data>|' whole.cfg >Kavro.cfg
  main_window=""
  kavro_start
  kavro_focus_main_window || fail "no main window after the restart"
  window=$main_window
  # A second program that goes on holds the folder too: once the first has ended, a third is
  # still asked.
  env "$kavro" >second.out 2>&1 &
  second=$!
  wait_for_box Kavro || { kill "$second"; fail "the second program did not ask again"; }
  timeout 5 xdotool windowfocus --sync "$box" 2>/dev/null
  # "Yes" is "&Yes", in German "&Ja".
  yes=y
  grep -q '^Language=2' Kavro.ini && yes=j
  xdotool key --clearmodifiers "alt+$yes"
  for _ in $(seq 150); do
    timeout 2 xdotool search --onlyvisible --name '^Kavro$' >/dev/null 2>&1 || break
    sleep 0.2
  done
  timeout 2 xdotool search --onlyvisible --name '^Kavro$' >/dev/null 2>&1 && fail "Yes did not close the question"
  sleep 1
  kill -0 "$second" 2>/dev/null || fail "the second program did not go on after Yes"
  shot second-went-on
  kavro_stop
  main_window=""  # the display gives its window's number to the next program
  env "$kavro" >third.out 2>&1 &
  third=$!
  wait_for_box Kavro || { kill "$second" "$third"; fail "a third program was not asked while the second runs"; }
  sleep 0.5
  shot third-program
  timeout 5 xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key --clearmodifiers Escape
  for _ in $(seq 150); do kill -0 "$third" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$third" 2>/dev/null && xdotool key --clearmodifiers n
  for _ in $(seq 150); do kill -0 "$third" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$third" 2>/dev/null && { kill "$third" "$second"; fail "the third program did not end on No"; }
  wait "$third"
  code=$?
  kill -TERM "$second" 2>/dev/null
  wait "$second" 2>/dev/null
  [[ $code == 1 ]] || fail "the third program ended with $code, not 1"
  echo "PASS: the damaged sequence was told and kept, the failed autosave was confirmed, Exit asked; every later program asked, and one that quit ended with 1"
  exit 0
fi

language=${2:-1}
shots=${3:-}
[[ -n $shots ]] && shots=$(readlink -f "$shots")
kavro_make_folder kavro-station-faults

# Demo mode, autosave after a run into AUTOSAVE, which is a file.
printf '%s\r\n' \
  '[Application Settings]' \
  'Options=0' \
  "Language=$language" \
  '[Remote]' \
  'Demo=1' \
  'Timeout=65531' \
  '[Measurement Report]' \
  'Operator=test' \
  'Setting=32' \
  'Auto Save Path=AUTOSAVE' \
  'Current Auto Save File=0' >"$dir/Kavro.ini"
echo "not a folder" >"$dir/AUTOSAVE"

kavro_item_parameters() {
  if [[ $1 == "Test End" ]]; then
    echo '<Autosave_Active>1</Autosave_Active>'
    echo '<Auto_Close_Dialog>1</Auto_Close_Dialog>'
    echo '<Close_After_Time>100</Close_After_Time>'
  fi
}
kavro_write_sequence "$dir/Kavro.cfg" "Basic Initializing" "Get Time Stamp" "Test End"
sed -i 's|^</data>$|</dta>|' "$dir/Kavro.cfg"

xvfb-run -a -s '-screen 0 1280x1024x24 -noreset' bash "$0" "$kavro" --on-display "$dir" "$shots" "$language"
