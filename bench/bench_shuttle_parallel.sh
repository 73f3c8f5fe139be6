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
source "$(dirname "$0")/shuttle_common.sh"
bench_prepare nginx nginx_loopback.sh
for i in $(seq -w 1 $count); do
  truncate -s "$size" "$work/server/www/part$i.bin"
done

check() {
  for i in $(seq -w 1 $count); do
    bench_take "$1/part$i.bin" "$size" "$2" "part$i.bin"
  done
}

curl_all() {
  local pids=()
  for i in $(seq -w 1 $count); do
    curl -s -o "$work/curl/part$i.bin" "http://127.0.0.1:$port/part$i.bin" &
    pids+=($!)
  done
  wait "${pids[@]}"
}

curl_once() {
  bench_time curl_all
  check "$work/curl" curl
}

# Seconds from the first download request until the poll that saw the last
# one end.
shuttle_once() {
  bench_octave "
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
  "
  check "$work/shuttle" shuttle
}

bench_best_of
bench_report "$count parallel downloads of $((size / 1048576)) MiB from nginx on loopback, best of $rounds each" \
  "$((size * count))" "$count x curl -s -o:  " "shuttle:          " " (progress of all polled every 2 ms)" \
  " (target at least 0.9)"
