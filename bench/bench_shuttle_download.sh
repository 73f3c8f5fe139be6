#!/usr/bin/env bash
# One 1 GiB download from nginx on loopback through shuttle (octave-cli,
# polling the progress until the transfer has ended) against `curl -s -o`
# of the same URL, in one run, alternating, best of each. Prints both
# throughputs and the ratio; the target is shuttle >= 0.9 x curl.
set -euo pipefail
build=$(realpath "${1:-build}")
size=${SHUTTLE_BENCH_BYTES:-1073741824}
rounds=${SHUTTLE_BENCH_ROUNDS:-2}
source "$(dirname "$0")/shuttle_common.sh"
bench_prepare nginx nginx_loopback.sh
# Sparse: made at once; one read puts it in the page cache.
truncate -s "$size" "$work/server/www/big.bin"
cat "$work/server/www/big.bin" > /dev/null
url=http://127.0.0.1:$port/big.bin

curl_once() {
  bench_time curl -s -o "$work/curl/big.bin" "$url"
  bench_take "$work/curl/big.bin" "$size" curl
}

# Prints the seconds from the download request until the poll that saw it
# end; anything but a complete file is an error.
shuttle_once() {
  bench_octave "
    s = shuttle('option', 'proto', 'http');
    s = shuttle('option', 'hostname', '127.0.0.1');
    s = shuttle('option', 'hostport', $port);
    s = shuttle('option', 'hostdir', '/');
    s = shuttle('option', 'localdir', '$work/shuttle/');
$(bench_polled_download big.bin)
    if status ~= 3 || progress ~= 100
      fprintf(stderr, 'shuttle: status %d, %d %%: %s\n', status, progress, msg);
      exit(1);
    end
    printf('%.6f\n', seconds);
  "
  bench_take "$work/shuttle/big.bin" "$size" shuttle
}

bench_best_of
bench_report "download of $((size / 1048576)) MiB from nginx on loopback, best of $rounds each" "$size" \
  "curl -s -o:  " "shuttle:     " " (progress polled every 2 ms)" " (target at least 0.9)"
