#!/usr/bin/env bash
# Times the program's start until its main window is mapped, with every built plug-in beside it; prints the median.
# Usage: tools/bench-startup.sh [path to Kavro (default build/bin/Kavro)] [repetitions (default 9)]
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
kavro=$(readlink -f "${1:-$root/build/bin/Kavro}")
runs=${2:-9}
[[ -x $kavro ]] || { echo "$kavro is not an executable" >&2; exit 1; }

# Inner part: one display for all repetitions, so its own start is not counted.
if [[ ${3:-} == --on-display ]]; then
  dir=$4
  pid=""
  stop() {
    if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -KILL "$pid" 2>/dev/null
    fi
    [[ -n $pid ]] && wait "$pid" 2>/dev/null
    pid=""
  }
  trap stop EXIT
  trap 'exit 1' INT TERM HUP
  cd "$dir" || exit 1
  times=()
  for ((i = 0; i < runs; i++)); do
    cp Kavro.ini.orig Kavro.ini
    start=$(date +%s%N)
    "$kavro" >/dev/null 2>&1 &
    pid=$!
    # xdotool's own --sync looks only every 0.5 s, too coarse for the figure: look every 10 ms instead.
    shown=0
    for _ in $(seq 3000); do
      if xdotool search --onlyvisible --name ' - Kavro$' >/dev/null 2>&1; then shown=1; break; fi
      sleep 0.01
    done
    ((shown)) || { echo "run $((i + 1)): no window within 30 s" >&2; exit 1; }
    end=$(date +%s%N)
    stop
    ms=$(((end - start) / 1000000))
    echo "run $((i + 1)): $ms ms"
    times+=("$ms")
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}')
  echo "median start to main window: $median ms over $runs runs ($(find "$(dirname "$kavro")" -maxdepth 1 -name '*.so' | wc -l) libraries beside the program)"
  exit 0
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/kavro-bench.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
trap 'exit 1' INT TERM HUP
printf '%s\r\n' '[Application Settings]' 'Options=0' 'Language=1' '[Remote]' 'Demo=1' >"$dir/Kavro.ini.orig"
xvfb-run -a -s '-screen 0 1280x1024x24' bash "$0" "$kavro" "$runs" --on-display "$dir"
