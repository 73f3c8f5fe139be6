#!/usr/bin/env bash
# Builds every fuzz target with clang (libFuzzer, ASan, UBSan) in build-fuzz/
# and runs each briefly on a copy of its seed corpus. FUZZ_SECONDS sets the
# time per target; FUZZ_RUNS, when set, a number of executions instead.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-fuzz
CC=clang CXX=clang++ cmake -S . -B $out -DLIMN_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build $out -j "${JOBS:-$(nproc)}"
seconds=${FUZZ_SECONDS:-20}
status=0
while read -r name corpus; do
  [ -n "$name" ] || continue
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  limit=(-max_total_time="$seconds")
  [ -n "${FUZZ_RUNS:-}" ] && limit=(-runs="$FUZZ_RUNS")
  echo "== $name"
  if ! "$out/fuzzers/$name" "${limit[@]}" -print_final_stats=1 "$work" 2>"$out/$name.log"; then
    echo "   FAILED, see $out/$name.log"; status=1
  else
    grep -E 'stat::number_of_executed_units' "$out/$name.log" | sed 's/^/   /'
  fi
  rm -rf "$work"
done < "$out/fuzz_targets.txt"
exit $status
