#!/usr/bin/env bash
# Builds the libFuzzer targets with the fuzz preset and runs each for a short while.
# FUZZ_SECONDS sets how long (default 60), FUZZ_BUILD_DIR where to build (default build/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
build_dir="${FUZZ_BUILD_DIR:-build/fuzz}"

cmake --preset fuzz -B "$build_dir" >/dev/null
cmake --build "$build_dir" --target text_fuzzer

# New inputs the fuzzer finds go to a scratch corpus; the checked-in seeds are only read.
corpus="$build_dir/corpus/text_fuzzer"
mkdir -p "$corpus"
log="$build_dir/text_fuzzer.log"
"$build_dir/fuzz/text_fuzzer" -max_total_time="$seconds" -dict=fuzz/text.dict \
  -print_final_stats=1 -artifact_prefix="$build_dir/" "$corpus" fuzz/seeds/text_fuzzer >"$log" 2>&1 || {
  tail -n 40 "$log"
  echo "text_fuzzer: FAILED (log: $log)" >&2
  exit 1
}
executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
echo "text_fuzzer: ${executions} executions in ${seconds} s, no rule broken"
