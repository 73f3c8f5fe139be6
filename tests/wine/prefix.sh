#!/usr/bin/env bash
# Makes (or updates) the wine prefix of the Windows build, so the
# comparisons do not each wait for wine's first start. Exit 77 (skipped)
# when wine64 or the Windows build is missing.
set -u
if [ ! -x "${LIMN_WINE:-}" ]; then
  echo "skipped: wine64 is not installed (make deps installs it)"
  exit 77
fi
if [ ! -d "$LIMN_WIN_BIN" ]; then
  echo "skipped: no Windows build in $LIMN_WIN_BIN (make windows)"
  exit 77
fi
start=$(date +%s)
"$LIMN_WINE" wineboot.exe --init || exit 1
"$(dirname "$LIMN_WINE")/wineserver" --wait
echo "wine prefix $WINEPREFIX ready after $(($(date +%s) - start)) s"
