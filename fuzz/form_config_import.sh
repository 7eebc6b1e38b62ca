#!/bin/sh
# Builds the form-configuration import fuzzer with clang's libFuzzer and runs
# it for a bounded time (default 60 s) over the seed corpus.
#   fuzz/form_config_import.sh [seconds]
# The binary and the grown corpus stay under build/fuzz/ (not committed).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/fuzz"
seconds="${1:-60}"
mkdir -p "$out/form_config_import_corpus"
cp -n "$root"/fuzz/form_config_import_corpus/* "$out/form_config_import_corpus/" 2>/dev/null || true
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" $(pkg-config --cflags Qt6Core) \
  "$root/fuzz/form_config_import_fuzz.cpp" \
  "$root/src/features/parametrages/data/form_configuration_codec.cpp" \
  "$root/src/features/parametrages/domain/entities/weighing_form_field_entity.cpp" \
  $(pkg-config --libs Qt6Core) -o "$out/form_config_import_fuzz"
"$out/form_config_import_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  "$out/form_config_import_corpus"
