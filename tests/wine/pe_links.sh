#!/usr/bin/env bash
# pe_links.sh OBJDUMP: every program, DLL and module of the Windows build
# carries the MinGW runtime inside (no libstdc++, libgcc or winpthread DLL
# among its imports), every module exports mexFunction and nothing else,
# and libtrk64.dll imports no MATLAB DLL. Exit 77 (skipped) when the build
# or objdump is missing.
set -u
objdump=$1
if ! command -v "$objdump" >/dev/null; then
  echo "skipped: $objdump is not installed (make deps installs mingw-w64)"
  exit 77
fi
shopt -s nullglob
files=("$LIMN_WIN_BIN"/*.exe "$LIMN_WIN_BIN"/*.dll "$LIMN_WIN_BIN"/*.mexw64)
if [ ${#files[@]} -eq 0 ]; then
  echo "skipped: no Windows build in $LIMN_WIN_BIN (make windows)"
  exit 77
fi
status=0
for f in "${files[@]}"; do
  dump=$("$objdump" -p "$f") || { echo "$f: not a PE file"; status=1; continue; }
  imports=$(sed -n 's/^\tDLL Name: //p' <<<"$dump" | tr '\n' ' ')
  echo "$(basename "$f"): imports $imports"
  if grep -qiE 'libstdc\+\+|libgcc|winpthread' <<<"$imports"; then
    echo "  imports a MinGW runtime DLL: not linked statically"
    status=1
  fi
  # A console program uses libtrk64.dll without MATLAB's DLLs on the machine.
  if [[ $(basename "$f") == libtrk64.dll ]] && grep -qiE 'libmx|libmex' <<<"$imports"; then
    echo "  imports a MATLAB DLL: console programs could not load it"
    status=1
  fi
  if [[ $f == *.mexw64 ]]; then
    exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^\t\[ *[0-9]*\] //p' | tr '\n' ' ')
    echo "  exports $exports"
    if [ "$exports" != "mexFunction " ]; then
      echo "  exports more or less than mexFunction"
      status=1
    fi
  fi
done
exit $status
