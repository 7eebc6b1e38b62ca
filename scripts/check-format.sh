#!/usr/bin/env bash
# Fails when a C/C++ file of the project is not formatted as .clang-format
# says. The formatter's version is pinned (clang-format-14, installed by
# setup-deps.sh): another version may format the same code differently.
# With --fix, formats the files in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=clang-format-14
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.c')
if [ "${1:-}" = "--fix" ]; then
  "$formatter" -i "${files[@]}"
  exit 0
fi
if ! "$formatter" --dry-run -Werror "${files[@]}"; then
  echo "Fichiers non formatés : lancez 'make format' (scripts/check-format.sh --fix)." >&2
  exit 1
fi
