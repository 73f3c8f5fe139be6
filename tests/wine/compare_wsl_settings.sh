#!/usr/bin/env bash
# compare_wsl_settings.sh WSLFILE NLHS: wslimport of WSLFILE with the same
# display settings on both sides: in HKCU of the Wine prefix for the Windows
# module, in a registry export file (LIMN_REGISTRY_FILE) for the Linux one.
# The key is removed again at the end. Then as compare.sh.
set -u
here=$(cd "$(dirname "$0")" && pwd)
file=$1
nlhs=$2
if [ ! -x "${LIMN_WINE:-}" ] || [ ! -f "$LIMN_WIN_BIN/wslimport.mexw64" ]; then
  exec "$here/compare.sh" wslimport "$nlhs" "s:$file"
fi
key='HKCU\Software\InSitu\WinSitu\SystemSettings'
dwords="ShowDateAndTime=1 TwoColsDateAndTime=1 UseUTC=1 IgnoreDST=0 UseCustomTimeFormat=1 UseCustomListSeparator=1"
texts="CustomDateFormat=yyyy-MM-dd CustomTimeFormat=HH:mm:ss CustomListSeparator=|"

reg_file=$(mktemp)
clean() {
  rm -f "$reg_file"
  "$LIMN_WINE" reg.exe delete "$key" /f >/dev/null 2>&1
}
trap clean EXIT
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\InSitu\\WinSitu\\SystemSettings]\r\n'
  for pair in $dwords; do printf '"%s"=dword:%08x\r\n' "${pair%%=*}" "${pair#*=}"; done
  for pair in $texts; do printf '"%s"="%s"\r\n' "${pair%%=*}" "${pair#*=}"; done
} >"$reg_file"
for pair in $dwords; do
  "$LIMN_WINE" reg.exe add "$key" /v "${pair%%=*}" /t REG_DWORD /d "${pair#*=}" /f >/dev/null || exit 1
done
for pair in $texts; do
  "$LIMN_WINE" reg.exe add "$key" /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}" /f >/dev/null || exit 1
done
LIMN_REGISTRY_FILE=$reg_file "$here/compare.sh" wslimport "$nlhs" "s:$file"
