#!/usr/bin/env bash
# WSL record export with TZ unset against TZ set to the same zone.
set -euo pipefail
build=${1:-build}
exe="$build/bench/wsl_export_tz_bench"
if [ ! -x "$exe" ]; then
  cmake --build "$build" --target wsl_export_tz_bench >/dev/null
fi
"$exe"
