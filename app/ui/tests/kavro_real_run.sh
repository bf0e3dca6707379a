#!/usr/bin/env bash
# Runs the README's real run against the simulated tester as written there, on a virtual display: the section's code blocks start the simulator, make the station folder, write its files and start the program; Ctrl+F5 must end in the autosaved report the README names, holding the scenario's tester identity.
# Usage: kavro_real_run.sh <path to Kavro in <build>/bin>; ends with 77 (skipped) without xvfb-run or xdotool.
set -uo pipefail

for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done

# shellcheck source=kavro_display.sh
source "$(dirname "$(readlink -f "$0")")/kavro_display.sh" "$@"

source_dir=$(readlink -f "$(dirname "$(readlink -f "$0")")/../../..")
readme=$source_dir/README.md
section="## A real run against the simulated tester"

# The code block of the README section whose info string names `1` after the language
# ("```sh simulator", "```ini Kavro.ini"), without the list's indentation.
readme_block() {
  awk -v want="$1" -v section="$section" '
    /^## / { inside = ($0 == section); next }
    !inside { next }
    open && /^[ \t]*```[ \t]*$/ { open = 0; if (found) exit; next }
    open { if (found) print substr($0, indent + 1); next }
    match($0, /^[ \t]*```/) {
      open = 1
      indent = RLENGTH - 3
      n = split(substr($0, RLENGTH + 1), words, /[ \t]+/)
      found = n >= 2 && words[2] == want
    }
  ' "$readme"
}
readme_section() { awk -v section="$section" '/^## / { inside = ($0 == section); next } inside' "$readme"; }

# Inner part: on the virtual display.
if [[ ${2:-} == --on-display ]]; then
  dir=$3
  sim_pid=""

  fail() {
    echo "FAIL: $*" >&2
    for f in "$dir/sim.out" "${station:-/nonexistent}/kavro.out"; do
      [[ -f $f ]] && { echo "--- $f:" >&2; cat "$f" >&2; }
    done
    [[ -n ${station:-} ]] && find "$station" -printf '  %p (%s bytes)\n' >&2
    exit 1
  }
  cleanup() {
    kavro_stop
    if [[ -n $sim_pid ]]; then
      kill -TERM -- "-$sim_pid" 2>/dev/null
      wait "$sim_pid" 2>/dev/null
    fi
  }
  trap cleanup EXIT
  trap 'exit 1' INT TERM HUP

  block() {
    local text
    text=$(readme_block "$1")
    [[ -n $text ]] || fail "the README section has no code block '$1'"
    printf '%s\n' "$text"
  }

  # The README's "~/kavro" is a checkout with its build in "build/": a home of our own holds one
  # made of this source tree and this build, and the station folder it makes is fresh.
  export HOME=$dir/home
  build_dir=$(dirname "$(dirname "$kavro")")
  mkdir -p "$HOME/kavro" || exit 1
  ln -s "$build_dir" "$HOME/kavro/build" && ln -s "$source_dir/tools" "$HOME/kavro/tools" || exit 1
  # Only what the README sets up may reach the program.
  unset KAV_GPIB_DEVICES KAV_GPIB_DRIVER

  # ---- The simulator, on a port the system picks instead of the README's fixed one.
  simulator=$(block simulator)
  [[ $simulator == *"--port 5025"* ]] || fail "the simulator's command names no '--port 5025': $simulator"
  setsid bash -c "${simulator/--port 5025/--port 0}" >"$dir/sim.out" 2>&1 </dev/null &
  sim_pid=$!
  for _ in $(seq 100); do
    grep -q '^ready$' "$dir/sim.out" 2>/dev/null && break
    kill -0 "$sim_pid" 2>/dev/null || fail "the simulator ended at its start"
    sleep 0.1
  done
  grep -q '^ready$' "$dir/sim.out" || fail "the simulator was not ready within 10 s"
  port=$(sed -n 's/^listening 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$dir/sim.out" | head -n 1)
  [[ -n $port ]] || fail "the simulator named no port"

  # The tester's identity is the scenario's.
  scenario=$(sed -n 's/.*--scenario \([^ ]*\).*/\1/p' <<<"$simulator")
  identity=$(sed -n 's/^identity *= *//p' "$HOME/kavro/$scenario" | head -n 1)
  [[ -n $identity ]] || fail "the scenario $scenario names no identity"
  readme_section | grep -qF "$identity" || fail "the README does not show the tester's identity '$identity'"

  # ---- The station folder and its files.
  eval "$(block station)" || fail "the station folder's commands failed"
  station=$(pwd)
  # Below the new home: a fresh folder.
  [[ $station == "$HOME"/* ]] || fail "the station folder $station is not below the home folder"
  block GpibDevices.ini | sed "s/:5025\$/:$port/" >GpibDevices.ini
  grep -q ":$port\$" GpibDevices.ini || fail "GpibDevices.ini does not map the tester to port 5025"
  block Kavro.ini >Kavro.ini
  block Kavro.cfg >Kavro.cfg

  # ---- The program, as the README starts it; the trace says which device file the driver took.
  program=$(block kavro)
  KAV_TRACE=1 bash -c "exec $program" >kavro.out 2>&1 &
  kavro_pid=$!
  kavro_focus_main_window || fail "the main window did not show"
  xdotool key --clearmodifiers --window "$main_window" ctrl+F5 || fail "xdotool could not press Ctrl+F5"

  # The report the README names; the binary report starts with the byte 28 and its header text,
  # which a file still being written may not have yet.
  name=$(readme_section | sed -n 's/.*The autosaved report is `\([^`]*\)`.*/\1/p' | head -n 1)
  [[ -n $name ]] || fail "the README names no autosaved report"
  header=$(printf '\034Q&N Pavix Meas___Report File')
  report=$station/$name
  for _ in $(seq 300); do
    [[ -s $report ]] && [[ $(head -c 29 "$report" | tr -d '\0') == "$header" ]] && break
    kavro_running || fail "Kavro ended during the run"
    sleep 0.2
  done
  [[ -s $report ]] && [[ $(head -c 29 "$report" | tr -d '\0') == "$header" ]] ||
    fail "no autosaved report $name with a valid header within 60 s"

  grep -aqF "$identity" "$report" || fail "the report does not hold the tester's identity '$identity'"
  grep -q "device file GpibDevices.ini of the working folder" kavro.out ||
    fail "the GPIB driver did not read the station folder's GpibDevices.ini"
  grep -aqF '*IDN?' KavDebug.txt 2>/dev/null || fail "the traffic log KavDebug.txt holds no '*IDN?'"
  grep -aqF '*IDN?' "$HOME/testersim.log" 2>/dev/null || fail "the simulator's transcript holds no '*IDN?'"
  if [[ -n ${KAV_REAL_RUN_SCREENSHOT:-} ]]; then
    sleep 1  # the report view repaints after the autosave
    import -window root "$KAV_REAL_RUN_SCREENSHOT" || echo "note: no screenshot taken" >&2
  fi
  echo "PASS: $name ($(stat -c %s "$report") bytes) names the tester '$identity'"
  exit 0
fi

kavro_make_folder kavro-real-run
kavro_run_on_display
