# Shared by the tests that drive the real program on a virtual display: its start, main window, end and sequence file.
# Sourced by them with the script's arguments: the program's path, then "--on-display <folder>" in the inner part.
# shellcheck shell=bash

kavro=$(readlink -f "${1:?usage: $0 <path to Kavro>}")
[[ -x $kavro ]] || { echo "FAIL: $kavro is not an executable" >&2; exit 1; }
kavro_pid=""

# The outer part: a fresh folder for the program (`dir`, removed at the end), named after `1`.
kavro_make_folder() {
  dir=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX") || exit 1
  trap 'rm -rf "$dir"' EXIT
  trap 'exit 1' INT TERM HUP
}

# Runs the calling script's inner part in `dir` under xvfb-run, which ends its display when that part ends.
kavro_run_on_display() {
  xvfb-run -a -s '-screen 0 1280x1024x24 -noreset' bash "$0" "$kavro" --on-display "$dir"
}

# Starts the program in the current folder, its output going to kavro.out; it is ended when the shell exits.
# Extra arguments are VARIABLE=value pairs for its environment.
kavro_start() {
  env "$@" "$kavro" >kavro.out 2>&1 &
  kavro_pid=$!
  trap kavro_stop EXIT
  trap 'exit 1' INT TERM HUP
}

kavro_stop() {
  if [[ -n $kavro_pid ]] && kill -0 "$kavro_pid" 2>/dev/null; then
    kill -TERM "$kavro_pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$kavro_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$kavro_pid" 2>/dev/null
    wait "$kavro_pid" 2>/dev/null
  fi
}

kavro_running() { kill -0 "$kavro_pid" 2>/dev/null; }

# Waits at most 30 s for the main window and gives it the keyboard (no window manager does here);
# sets `main_window`. Fails when the program ends first or no window takes the focus.
kavro_focus_main_window() {
  main_window=""
  for _ in $(seq 150); do
    kavro_running || { echo "FAIL: Kavro ended before its window showed" >&2; return 1; }
    main_window=$(timeout 2 xdotool search --onlyvisible --name ' - Kavro$' 2>/dev/null | head -n 1)
    if [[ -n $main_window ]] && timeout 2 xdotool windowfocus --sync "$main_window" 2>/dev/null; then break; fi
    main_window=""
    sleep 0.2
  done
  [[ -n $main_window ]] || { echo "FAIL: no focusable Kavro window within 30 s" >&2; return 1; }
  [[ $(xdotool getwindowfocus 2>/dev/null) == "$main_window" ]] ||
    { echo "FAIL: the Kavro window did not take the focus" >&2; return 1; }
}

# Writes the sequence file (XML form) with the given idents in order. A function
# `kavro_item_parameters IDENT`, when the caller defines one, prints an item's parameter elements.
kavro_write_sequence() {
  local file=$1 ident n=0
  shift
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<root>'
    echo '<header>Tellmark KAVRo Configuration XML File</header>'
    echo '<data>'
    for ident in "$@"; do
      echo '<test_item>'
      echo "<number>$n</number>"
      echo "<ident>$ident</ident>"
      echo '<parameter>'
      if declare -F kavro_item_parameters >/dev/null; then kavro_item_parameters "$ident"; fi
      echo '</parameter>'
      echo '</test_item>'
      n=$((n + 1))
    done
    echo '</data>'
    echo '</root>'
  } >"$file"
}
