#!/usr/bin/env bash
# Start-up benchmark: time from process start to the first expose of the window, and peak memory,
# for fx2-control against an empty Qt Widgets window built the same way. The two are run in turns
# on one private X server with a window manager; prints each one's medians and their ratios. The
# same empty window showing one line of text is measured too, as a second yardstick.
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
  "$stopwatch" "$build_dir/bench/empty_window" --with-text >/dev/null
  for round in $(seq "$rounds"); do
    if [ $((round % 2)) -eq 0 ]; then order="empty fx2"; else order="fx2 empty"; fi
    for who in $order text; do
      case $who in
        empty) program=("$build_dir/bench/empty_window") ;;
        fx2) program=("$build_dir/window/fx2-control") ;;
        text) program=("$build_dir/bench/empty_window" --with-text) ;;
      esac
      echo "$who $("$stopwatch" "${program[@]}")"
    done
  done' bench "$build_dir" "$rounds" 2>/dev/null >"$results"

median() {  # of column $2 for the rows of program $1
  awk -v who="$1" -v column="$2" '$1 == who { print $column }' "$results" | sort -n |
    awk '{ value[NR] = $1 } END { if (NR % 2) print value[(NR + 1) / 2];
                                   else print (value[NR / 2] + value[NR / 2 + 1]) / 2 }'
}

row() {  # label, program
  printf '%s %s %s %s\n' "$1" "$(median "$2" 2)" "$(median "$2" 3)" "$(median "$2" 4)"
}
echo "start-up to first expose, medians of $rounds runs each, on Xvfb with openbox ($build_dir):"
{ row empty empty; row fx2 fx2; row text text; } | awk '
  { name[NR] = $1; ms[NR] = $2; kib[NR] = $3; cpu[NR] = $4 }
  END {
    label["empty"] = "empty window"; label["fx2"] = "fx2-control"
    label["text"] = "one text line"
    printf "  %-14s %10s %17s %17s\n", "", "wall time", "peak RSS", "CPU time"
    for (i = 1; i <= NR; i++)
      printf "  %-14s %7.1f ms %13.1f MiB %14.1f ms\n", label[name[i]], ms[i], kib[i] / 1024, cpu[i]
    printf "  %-14s %7.2f %17.2f %17.2f   (target: wall-time ratio <= 1.10)\n",
           "fx2 / empty", ms[2] / ms[1], kib[2] / kib[1], cpu[2] / cpu[1]
    printf "  %-14s %7.2f %17.2f %17.2f   (the same against a window that shows text)\n",
           "fx2 / text", ms[2] / ms[3], kib[2] / kib[3], cpu[2] / cpu[3]
  }'
