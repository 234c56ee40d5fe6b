#!/usr/bin/env bash
# Start-up benchmark: time from process start to the first expose of the window, and peak memory,
# for fx2-control against an empty Qt Widgets window built the same way. The two are run in turns
# on one private X server with a window manager; prints each one's medians and their ratios.
#   tools/bench-startup.sh [BUILD_DIR] [ROUNDS]     (defaults: build/release, 20)
# A BUILD_DIR that is not configured yet is configured with the release preset.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build/release}
rounds=${2:-20}

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake --preset release -B "$build_dir" >/dev/null
fi
cmake --build "$build_dir" --target fx2-control empty_window first_expose >/dev/null

results=$(mktemp)
trap 'rm -f "$results"' EXIT

# Takes turns, and swaps who goes first every round, so that a slow moment of the machine weighs
# on both alike. One untimed start of each first warms the disk cache.
tools/run-on-xvfb.sh bash -c '
  build_dir=$1 rounds=$2
  stopwatch=$build_dir/bench/first_expose
  "$stopwatch" "$build_dir/bench/empty_window" >/dev/null
  "$stopwatch" "$build_dir/window/fx2-control" >/dev/null
  for round in $(seq "$rounds"); do
    if [ $((round % 2)) -eq 0 ]; then order="empty fx2"; else order="fx2 empty"; fi
    for who in $order; do
      case $who in
        empty) program=$build_dir/bench/empty_window ;;
        fx2) program=$build_dir/window/fx2-control ;;
      esac
      echo "$who $("$stopwatch" "$program")"
    done
  done' bench "$build_dir" "$rounds" 2>/dev/null >"$results"

median() {  # of column $2 for the rows of program $1
  awk -v who="$1" -v column="$2" '$1 == who { print $column }' "$results" | sort -n |
    awk '{ value[NR] = $1 } END { if (NR % 2) print value[(NR + 1) / 2];
                                   else print (value[NR / 2] + value[NR / 2 + 1]) / 2 }'
}

empty_ms=$(median empty 2) fx2_ms=$(median fx2 2)
empty_kib=$(median empty 3) fx2_kib=$(median fx2 3)
empty_cpu=$(median empty 4) fx2_cpu=$(median fx2 4)
echo "start-up to first expose, medians of $rounds runs each, on Xvfb with openbox ($build_dir):"
awk -v em="$empty_ms" -v fm="$fx2_ms" -v ek="$empty_kib" -v fk="$fx2_kib" \
    -v ec="$empty_cpu" -v fc="$fx2_cpu" 'BEGIN {
  format = "  %-13s %7.1f ms %14.1f MiB %15.1f ms\n"
  printf "  %-13s %10s %18s %18s\n", "", "wall time", "peak RSS", "CPU time"
  printf format, "empty window", em, ek / 1024, ec
  printf format, "fx2-control", fm, fk / 1024, fc
  printf "  %-13s %7.2f %17.2f %18.2f     (target: wall-time ratio <= 1.10)\n", "ratio", fm / em,
         fk / ek, fc / ec
}'
