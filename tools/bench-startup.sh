#!/usr/bin/env bash
# Times the program's start until its main window is mapped, with every built plug-in beside it; prints the median.
# Usage: tools/bench-startup.sh [path to Kavro (default build/bin/Kavro)] [repetitions (default 9)]
# A start that takes longer than KAVRO_START_LIMIT seconds (default 30), or a program that ends by itself, fails the
# run: its output (and its core file, where the core size limit allows one) stay in the folder the script names.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
kavro=$(readlink -f "${1:-$root/build/bin/Kavro}")
runs=${2:-9}
limit=${KAVRO_START_LIMIT:-30}
[[ -x $kavro ]] || { echo "$kavro is not an executable" >&2; exit 1; }
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "repetitions: a positive number, not '$runs'" >&2; exit 1; }
[[ $limit =~ ^[1-9][0-9]*$ ]] || { echo "KAVRO_START_LIMIT: whole seconds, not '$limit'" >&2; exit 1; }

# How a program's wait status reads: "exit status N" or "signal NAME".
describe_status() {
  if (($1 > 128)); then echo "signal $(kill -l $(($1 - 128)) 2>/dev/null || echo $(($1 - 128)))"; else echo "exit status $1"; fi
}

# Inner part: one display for all repetitions, so its own start is not counted.
if [[ ${3:-} == --on-display ]]; then
  dir=$4
  pid=""
  # Ends the program (TERM, then KILL) and leaves its wait status in `status`.
  status=0
  stop() {
    status=0
    [[ -n $pid ]] || return 0
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -KILL "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
    status=$?
    pid=""
  }
  fail() {
    echo "run $i: $1; its output:" >&2
    tail -n 40 "$log" >&2
    exit 2
  }
  trap stop EXIT
  trap 'exit 1' INT TERM HUP
  cd "$dir" || exit 1
  times=()
  for ((i = 1; i <= runs; i++)); do
    cp Kavro.ini.orig Kavro.ini
    log=$dir/run-$i.log
    start=$(date +%s%N)
    deadline=$((start + limit * 1000000000))
    "$kavro" >"$log" 2>&1 &
    pid=$!
    # xdotool's own --sync looks only every 0.5 s, too coarse for the figure: look every 10 ms instead. The limit
    # is one of time, not of looks: on a loaded machine each look takes far longer than 10 ms.
    shown=0
    while :; do
      if xdotool search --onlyvisible --name ' - Kavro$' >/dev/null 2>&1; then shown=1; break; fi
      kill -0 "$pid" 2>/dev/null || break
      (($(date +%s%N) < deadline)) || break
      sleep 0.01
    done
    end=$(date +%s%N)
    if ((!shown)); then
      if kill -0 "$pid" 2>/dev/null; then
        stop
        fail "no window within $limit s"
      fi
      stop
      fail "the program ended before its window showed ($(describe_status "$status"))"
    fi
    stop
    # TERM is how this script ends the program; anything else (an abort while closing, a crash) is a fault.
    if ((status != 143 && status != 0)); then fail "the program did not end cleanly ($(describe_status "$status"))"; fi
    ms=$(((end - start) / 1000000))
    echo "run $i: $ms ms"
    times+=("$ms")
    rm -f "$log"
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}')
  echo "median start to main window: $median ms over $runs runs ($(find "$(dirname "$kavro")" -maxdepth 1 -name '*.so' | wc -l) libraries beside the program)"
  exit 0
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/kavro-bench.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
trap 'exit 1' INT TERM HUP
printf '%s\r\n' '[Application Settings]' 'Options=0' 'Language=1' '[Remote]' 'Demo=1' >"$dir/Kavro.ini.orig"
# Without -noreset the server resets whenever its last client leaves, and closes the connection of a client that
# comes in at that moment: between two starts the only other clients are the looks for the window.
xvfb-run -a -s '-screen 0 1280x1024x24 -noreset' bash "$0" "$kavro" "$runs" --on-display "$dir"
result=$?
if ((result != 0)); then
  trap - EXIT
  echo "kept for a look: $dir" >&2
fi
exit "$result"
