#!/usr/bin/env bash
# Runs every benchmark under bench/ (bench_*.sh) against the given build.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
for b in bench/bench_*.sh; do
  [ -e "$b" ] || continue
  echo "=== $(basename "$b" .sh)"
  bash "$b" "$build"
done
