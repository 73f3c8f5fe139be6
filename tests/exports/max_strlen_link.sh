#!/usr/bin/env bash
# max_strlen_link.sh CC SOURCE INCLUDE_DIR LIB_DIR PLATFORM_INCLUDE_DIR
# Compiles SOURCE and links it with -ltrk64: with MAX_STRLEN 1020 it links,
# with 400 or 512 the link fails on the missing trk_max_strlen_<n>.
set -u
cc=$1 src=$2 inc=$3 lib=$4 platform_inc=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
link() { "$cc" -std=c11 -DMAX_STRLEN="$1" -I"$inc" -I"$platform_inc" "$src" -o "$work/prog$1" -L"$lib" -ltrk64 -lm 2>"$work/err$1"; }
if ! link 1020; then
  echo "MAX_STRLEN 1020 does not link:"; cat "$work/err1020"; status=1
fi
for n in 400 512; do
  if link "$n"; then
    echo "MAX_STRLEN $n links against libtrk64.so"; status=1
  elif ! grep -q "trk_max_strlen_$n" "$work/err$n"; then
    echo "MAX_STRLEN $n fails for another reason:"; cat "$work/err$n"; status=1
  fi
done
exit $status
