#!/usr/bin/env bash
# Runs every benchmark program built under <build>/bench, one after the other.
set -euo pipefail
BUILD_DIR=${1:-build}
shopt -s nullglob
found=0
for program in "$BUILD_DIR"/bench/*_bench; do
  found=1
  echo "== $(basename "$program")"
  "$program" "${@:2}"
done
if [ "$found" -eq 0 ]; then
  echo "Aucun programme de mesure dans $BUILD_DIR/bench" >&2
  exit 1
fi
