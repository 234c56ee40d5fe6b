#!/usr/bin/env bash
# Fails when a C or C++ file of the project is not as clang-format (.clang-format) would write it.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files '*.c' '*.h' '*.cpp')
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "clang-format: the files above deviate; run: clang-format -i \$(git ls-files '*.c' '*.h' '*.cpp')" >&2
  exit 1
fi
echo "clang-format: ${#files[@]} files as written"
