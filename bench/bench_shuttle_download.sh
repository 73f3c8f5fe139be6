#!/usr/bin/env bash
# One 1 GiB download from nginx on loopback through shuttle (octave-cli,
# polling the progress until the transfer has ended) against `curl -s -o`
# of the same URL, in one run, alternating, best of each. Prints both
# throughputs and the ratio; the target is shuttle >= 0.9 x curl.
set -euo pipefail
build=$(realpath "${1:-build}")
size=${SHUTTLE_BENCH_BYTES:-1073741824}
rounds=${SHUTTLE_BENCH_ROUNDS:-2}
for f in shuttle.mex shuttle64; do
  [ -e "$build/bin/$f" ] || { echo "missing $build/bin/$f: build first" >&2; exit 1; }
done
command -v curl > /dev/null || { echo "skipped: curl is not installed"; exit 0; }
nginx_helper=$(realpath "$(dirname "$0")/../tests/support/nginx_loopback.sh")
work=$(mktemp -d)
trap 'bash "$nginx_helper" stop "$work/server"; rm -rf "$work"' EXIT
mkdir -p "$work/server" "$work/curl" "$work/shuttle"
set +e
port=$(bash "$nginx_helper" start "$work/server" 2> "$work/nginx.err")
rc=$?
set -e
if [ "$rc" = 3 ]; then
  echo "skipped: $(cat "$work/nginx.err")"
  exit 0
fi
[ "$rc" = 0 ] || { cat "$work/nginx.err" >&2; exit 1; }
# Sparse: made at once; one read puts it in the page cache.
truncate -s "$size" "$work/server/www/big.bin"
cat "$work/server/www/big.bin" > /dev/null
url=http://127.0.0.1:$port/big.bin

curl_once() {
  local t0 t1
  rm -f "$work/curl/big.bin"
  t0=$(date +%s.%N)
  curl -s -o "$work/curl/big.bin" "$url"
  t1=$(date +%s.%N)
  [ "$(stat -c %s "$work/curl/big.bin")" = "$size" ] || { echo "curl: short download" >&2; exit 1; }
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }'
}

# Prints the seconds from the download request until the poll that saw it
# end; anything but a complete file is an error.
shuttle_once() {
  rm -f "$work/shuttle/big.bin"
  octave-cli --norc --no-history --quiet --eval "
    addpath('$build/bin');
    s = shuttle('option', 'proto', 'http');
    s = shuttle('option', 'hostname', '127.0.0.1');
    s = shuttle('option', 'hostport', $port);
    s = shuttle('option', 'hostdir', '/');
    s = shuttle('option', 'localdir', '$work/shuttle/');
    t = tic;
    [status, msg] = shuttle('download', 'big.bin');
    while status == 0 || status == 4
      pause(0.002);
      [status, progress, msg] = shuttle('progress', 'big.bin');
    end
    seconds = toc(t);
    s = shuttle('finished', '');
    if status ~= 3 || progress ~= 100
      fprintf(stderr, 'shuttle: status %d, %d %%: %s\n', status, progress, msg);
      exit(1);
    end
    printf('%.6f\n', seconds);
  " 2> >(grep -v 'ignoring const execution_exception' >&2)
  [ "$(stat -c %s "$work/shuttle/big.bin")" = "$size" ] || { echo "shuttle: short download" >&2; exit 1; }
}

best_curl=
best_shuttle=
for _ in $(seq "$rounds"); do
  c=$(curl_once)
  s=$(shuttle_once | tail -n 1)
  best_curl=$(awk -v t="$c" -v b="$best_curl" 'BEGIN { if (b == "" || t < b) b = t; print b }')
  best_shuttle=$(awk -v t="$s" -v b="$best_shuttle" 'BEGIN { if (b == "" || t < b) b = t; print b }')
  rm -f "$work/curl/big.bin" "$work/shuttle/big.bin"
done

awk -v c="$best_curl" -v s="$best_shuttle" -v n="$size" -v r="$rounds" 'BEGIN {
  mib = n / 1048576
  printf "download of %d MiB from nginx on loopback, best of %d each\n", mib, r
  printf "curl -s -o:  %8.3f s  %8.1f MiB/s\n", c, mib / c
  printf "shuttle:     %8.3f s  %8.1f MiB/s (progress polled every 2 ms)\n", s, mib / s
  printf "ratio shuttle / curl throughput: %.2f (target at least 0.9)\n", c / s
}'
