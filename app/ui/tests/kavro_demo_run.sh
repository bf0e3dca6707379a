#!/usr/bin/env bash
# Starts the real program in demo mode on a virtual display, starts a run with Ctrl+F5 and checks the autosaved report.
# Usage: kavro_demo_run.sh <path to Kavro>
set -uo pipefail

# shellcheck source=kavro_display.sh
source "$(dirname "$(readlink -f "$0")")/kavro_display.sh" "$@"

# Inner part: on the virtual display.
if [[ ${2:-} == --on-display ]]; then
  dir=$3
  cd "$dir" || exit 1
  kavro_start
  pid=$kavro_pid
  kavro_focus_main_window || { cat "$dir/kavro.out" >&2; exit 1; }
  window=$main_window

  # As the operator does: Measurements > Start.
  xdotool key --clearmodifiers --window "$window" ctrl+F5 || { echo "FAIL: xdotool could not press Ctrl+F5" >&2; exit 1; }

  # The binary report starts with the byte 28 and its header text; a file still being written may not have it yet.
  header=$(printf '\034Q&N Pavix Meas___Report File')
  report=""
  for _ in $(seq 300); do
    while IFS= read -r -d '' candidate; do
      if [[ -s $candidate ]] && [[ $(head -c 29 "$candidate" | tr -d '\0') == "$header" ]]; then
        report=$candidate
        break
      fi
    done < <(find "$dir/AUTOSAVE" -name '*.MRP' -print0 2>/dev/null)
    [[ -n $report ]] && break
    kill -0 "$pid" 2>/dev/null || { echo "FAIL: Kavro ended during the run" >&2; cat "$dir/kavro.out" >&2; exit 1; }
    sleep 0.2
  done
  if [[ -z $report ]]; then
    echo "FAIL: no autosaved report with a valid header within 60 s" >&2
    find "$dir" -type f -printf '  %p (%s bytes)\n' >&2
    cat "$dir/kavro.out" >&2
    exit 1
  fi
  echo "PASS: autosaved ${report#"$dir"/} ($(stat -c %s "$report") bytes)"
  exit 0
fi

kavro_make_folder kavro-demo-run

# Demo mode (no instruments), autosave after a run (0x20) under the running number, in AUTOSAVE.
printf '%s\r\n' \
  '[Application Settings]' \
  'Options=0' \
  'Language=1' \
  '[Remote]' \
  'Demo=1' \
  '[Measurement Report]' \
  'Operator=test' \
  'Setting=32' \
  'Auto Save Path=AUTOSAVE' \
  'Current Auto Save File=0' >"$dir/Kavro.ini"
mkdir -p "$dir/AUTOSAVE"

# The sequence; the end dialog closes itself so the run does not wait for "Proceed".
kavro_item_parameters() {
  if [[ $1 == "Test End" ]]; then
    echo '<Autosave_Active>1</Autosave_Active>'
    echo '<Auto_Close_Dialog>1</Auto_Close_Dialog>'
    echo '<Close_After_Time>100</Close_After_Time>'
  fi
}
kavro_write_sequence "$dir/Kavro.cfg" "Basic Initializing" "Get Time Stamp" "Test End"

kavro_run_on_display
