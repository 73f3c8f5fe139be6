#!/usr/bin/env bash
# compare.sh MODULE NLHS ARG...: one call of MODULE made by Octave with the
# Linux module and by mexhost.exe under wine64 with the Windows module, both
# in the working directory; the printed outputs and exit statuses must be
# the same. Where the platforms rightly differ, LIMN_WINDOWS_EXPECTED names
# a file with what Windows must print instead. Exit 77 (skipped) when wine64
# or the Windows build is missing.
# Environment: LIMN_BIN (Linux modules), LIMN_WIN_BIN (Windows build's bin/),
# LIMN_WINE (wine64), WINEPREFIX.
set -u
here=$(cd "$(dirname "$0")" && pwd)
module=$1
shift

if [ ! -x "${LIMN_WINE:-}" ]; then
  echo "skipped: wine64 is not installed (make deps installs it)"
  exit 77
fi
if [ ! -f "$LIMN_WIN_BIN/$module.mexw64" ] || [ ! -f "$LIMN_WIN_BIN/mexhost.exe" ]; then
  echo "skipped: $LIMN_WIN_BIN/$module.mexw64 or mexhost.exe is not built (make windows)"
  exit 77
fi

linux_out=$(octave-cli --norc --quiet --no-window-system --path "$LIMN_BIN" "$here/mexhost_call.m" "$module" "$@" 2>&1)
linux_rc=$?
# The Windows module is called from the Windows build's folder, where its
# libmx.dll and libmex.dll are; files are named relative to this folder.
raw=$(mktemp)
trap 'rm -f "$raw"' EXIT
"$LIMN_WINE" "$LIMN_WIN_BIN/mexhost.exe" "$LIMN_WIN_BIN/$module.mexw64" "$@" >"$raw" 2>&1
win_rc=$?
win_out=$(tr -d '\r' <"$raw")

echo "--- Linux (Octave), exit $linux_rc"
echo "$linux_out"
echo "--- Windows (wine64, mexhost.exe), exit $win_rc"
echo "$win_out"
expected=$linux_out
if [ -n "${LIMN_WINDOWS_EXPECTED:-}" ]; then
  expected=$(cat "$LIMN_WINDOWS_EXPECTED")
  echo "--- Windows must print instead: $LIMN_WINDOWS_EXPECTED"
fi
if [ "$expected" != "$win_out" ] || [ "$linux_rc" != "$win_rc" ]; then
  echo "--- differ"
  diff <(echo "$expected") <(echo "$win_out")
  exit 1
fi
echo "--- same"
