#!/usr/bin/env bash
# countlines on a 1 GiB file (page cache warm) against `wc -l` and against
# what an Octave user writes without the module, in one run. Prints the
# ratios; the target is countlines <= 1.2 x wc -l.
set -euo pipefail
build=$1
size=${COUNTLINES_BENCH_BYTES:-1073741824}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/levels.csv
{ yes '2026-06-01 12:00:00;2.314;11.20;0.512' || true; } | head -c "$size" > "$file"
cat "$file" > /dev/null

best_of_3() {
  local best=
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s.%N); "$@" > /dev/null; t1=$(date +%s.%N)
    best=$(awk -v a="$t0" -v b="$t1" -v best="$best" 'BEGIN { t = b - a; if (best == "" || t < best) best = t; printf "%.6f", best }')
  done
  echo "$best"
}
wc_time=$(best_of_3 wc -l "$file")
wc_lines=$(wc -l < "$file")

octave-cli --norc --no-history --quiet --eval "
  addpath('$build/bin');
  f = '$file';
  best = Inf;
  for k = 1:3, t = tic; n = countlines(f); best = min(best, toc(t)); end
  t = tic; m = numel(strfind(fileread(f), char(10))); plain = toc(t);
  printf('file:                 %.0f MiB, %d lines (wc -l: %d)\n', $size / 2^20, n, $wc_lines);
  printf('countlines:           %.3f s\n', best);
  printf('wc -l:                %.3f s\n', $wc_time);
  printf('fileread + strfind:   %.3f s (%d lines)\n', plain, m);
  printf('ratio countlines / wc -l:              %.2f (target <= 1.20)\n', best / $wc_time);
  printf('ratio fileread+strfind / countlines:   %.1f\n', plain / best);
" 2> >(grep -v 'ignoring const execution_exception' >&2)
