#!/usr/bin/env bash
# Starts the real program in demo mode on a virtual display, starts a run with Ctrl+F5 and checks the autosaved report.
# Usage: kavro_demo_run.sh <path to Kavro>
set -uo pipefail

kavro=${1:?usage: $0 <path to Kavro>}
kavro=$(readlink -f "$kavro")
[[ -x $kavro ]] || { echo "FAIL: $kavro is not an executable" >&2; exit 1; }

# Inner part: runs under xvfb-run, which ends its display when this part ends.
if [[ ${2:-} == --on-display ]]; then
  dir=$3
  pid=""
  stop() {
    if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -KILL "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  }
  trap stop EXIT
  trap 'exit 1' INT TERM HUP

  cd "$dir" || exit 1
  "$kavro" >"$dir/kavro.out" 2>&1 &
  pid=$!

  # No window manager here: the window gets the keyboard only when focused explicitly.
  window=""
  for _ in $(seq 150); do
    kill -0 "$pid" 2>/dev/null || { echo "FAIL: Kavro ended before its window showed" >&2; cat "$dir/kavro.out" >&2; exit 1; }
    window=$(timeout 2 xdotool search --onlyvisible --name ' - Kavro$' 2>/dev/null | head -n 1)
    if [[ -n $window ]] && timeout 2 xdotool windowfocus --sync "$window" 2>/dev/null; then break; fi
    window=""
    sleep 0.2
  done
  [[ -n $window ]] || { echo "FAIL: no focusable Kavro window within 30 s" >&2; exit 1; }
  [[ $(xdotool getwindowfocus 2>/dev/null) == "$window" ]] || { echo "FAIL: the Kavro window did not take the focus" >&2; exit 1; }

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

dir=$(mktemp -d "${TMPDIR:-/tmp}/kavro-demo-run.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
trap 'exit 1' INT TERM HUP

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
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<root>'
  echo '<header>Tellmark KAVRo Configuration XML File</header>'
  echo '<data>'
  n=0
  for ident in "Basic Initializing" "Get Time Stamp" "Test End"; do
    echo '<test_item>'
    echo "<number>$n</number>"
    echo "<ident>$ident</ident>"
    echo '<parameter>'
    if [[ $ident == "Test End" ]]; then
      echo '<Autosave_Active>1</Autosave_Active>'
      echo '<Auto_Close_Dialog>1</Auto_Close_Dialog>'
      echo '<Close_After_Time>100</Close_After_Time>'
    fi
    echo '</parameter>'
    echo '</test_item>'
    n=$((n + 1))
  done
  echo '</data>'
  echo '</root>'
} >"$dir/Kavro.cfg"

xvfb-run -a -s '-screen 0 1280x1024x24' bash "$0" "$kavro" --on-display "$dir"
