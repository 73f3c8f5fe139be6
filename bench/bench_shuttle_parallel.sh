#!/usr/bin/env bash
# 32 parallel downloads of 64 MiB each from nginx on loopback through
# shuttle (one octave-cli starting all 32 and polling each until it ends)
# against 32 parallel `curl -s -o` processes, in one run, alternating, best
# of each. Prints the aggregate throughputs and their ratio; the target is
# shuttle >= 0.9 x curl.
set -euo pipefail
build=$(realpath "${1:-build}")
count=32
size=${SHUTTLE_BENCH_PARALLEL_BYTES:-67108864}
rounds=${SHUTTLE_BENCH_ROUNDS:-2}
for f in shuttle.mex shuttle64; do
  [ -e "$build/bin/$f" ] || { echo "missing $build/bin/$f: build first" >&2; exit 1; }
done
command -v curl >/dev/null || { echo "skipped: curl is not installed"; exit 0; }
support=$(realpath "$(dirname "$0")/../tests/support")
work=$(mktemp -d)
trap 'bash "$support/nginx_loopback.sh" stop "$work/server"; rm -rf "$work"' EXIT
mkdir -p "$work/server" "$work/curl" "$work/shuttle"
set +e
port=$(bash "$support/nginx_loopback.sh" start "$work/server" 2>"$work/nginx.err")
rc=$?
set -e
if [ "$rc" = 3 ]; then
  echo "skipped: $(cat "$work/nginx.err")"
  exit 0
fi
[ "$rc" = 0 ] || { cat "$work/nginx.err" >&2; exit 1; }
for i in $(seq -w 1 $count); do
  truncate -s "$size" "$work/server/www/part$i.bin"
done

check() {
  for i in $(seq -w 1 $count); do
    [ "$(stat -c %s "$1/part$i.bin")" = "$size" ] || { echo "$2: short download part$i.bin" >&2; exit 1; }
  done
  rm -f "$1"/part*.bin
}

curl_once() {
  local t0 t1 pids=()
  t0=$(date +%s.%N)
  for i in $(seq -w 1 $count); do
    curl -s -o "$work/curl/part$i.bin" "http://127.0.0.1:$port/part$i.bin" &
    pids+=($!)
  done
  wait "${pids[@]}"
  t1=$(date +%s.%N)
  check "$work/curl" curl
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }'
}

# Seconds from the first download request until the poll that saw the last
# one end.
shuttle_once() {
  octave-cli --norc --no-history --quiet --eval "
    addpath('$build/bin');
    names = arrayfun(@(i) sprintf('part%02d.bin', i), 1:$count, 'UniformOutput', false);
    t = tic;
    for i = 1:$count
      s = shuttle('option', 'proto', 'http');
      s = shuttle('option', 'hostname', '127.0.0.1');
      s = shuttle('option', 'hostport', $port);
      s = shuttle('option', 'hostdir', '/');
      s = shuttle('option', 'localdir', '$work/shuttle/');
      status = shuttle('download', names{i});
      if status ~= 0 && status ~= 4
        fprintf(stderr, 'shuttle: %s not started (%d)\n', names{i}, status);
        exit(1);
      end
    end
    running = true(1, $count);
    while any(running)
      pause(0.002);
      for i = find(running)
        [status, progress, msg] = shuttle('progress', names{i});
        if status ~= 0 && status ~= 4
          running(i) = false;
          if status ~= 3
            fprintf(stderr, 'shuttle: %s status %d: %s\n', names{i}, status, msg);
            exit(1);
          end
        end
      end
    end
    seconds = toc(t);
    s = shuttle('finished', '');
    printf('%.6f\n', seconds);
  " 2> >(grep -v 'ignoring const execution_exception' >&2)
  check "$work/shuttle" shuttle
}

best_curl=
best_shuttle=
for _ in $(seq "$rounds"); do
  c=$(curl_once)
  s=$(shuttle_once | tail -n 1)
  best_curl=$(awk -v t="$c" -v b="$best_curl" 'BEGIN { if (b == "" || t < b) b = t; print b }')
  best_shuttle=$(awk -v t="$s" -v b="$best_shuttle" 'BEGIN { if (b == "" || t < b) b = t; print b }')
done

awk -v c="$best_curl" -v s="$best_shuttle" -v n="$size" -v k="$count" -v r="$rounds" 'BEGIN {
  mib = n / 1048576 * k
  printf "%d parallel downloads of %d MiB from nginx on loopback, best of %d each\n", k, n / 1048576, r
  printf "%d x curl -s -o:  %8.3f s  %8.1f MiB/s\n", k, c, mib / c
  printf "shuttle:          %8.3f s  %8.1f MiB/s (progress of all polled every 2 ms)\n", s, mib / s
  printf "ratio shuttle / curl throughput: %.2f (target at least 0.9)\n", c / s
}'
