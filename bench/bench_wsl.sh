#!/usr/bin/env bash
# WSL load throughput against a plain read of the same file.
set -euo pipefail
build=${1:-build}
exe="$build/bench/wsl_load_bench"
if [ ! -x "$exe" ]; then
  cmake --build "$build" --target wsl_load_bench >/dev/null
fi
"$exe"
