# Sourced by the shuttle benchmarks (not a benchmark itself, hence not
# bench_*.sh), which set `build` and `rounds` and define curl_once and
# shuttle_once (each prints the seconds of one transfer): the checks before
# a run, a throw-away folder with a server on loopback, the alternating
# best-of rounds and the report.

bench_support=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../tests/support")
bench_stop=()

# Ends the script unless the build holds the module and its agent; without
# curl, the tool compared against, the benchmark is skipped.
bench_need_build_and_curl() {
  local f
  for f in shuttle.mex shuttle64; do
    [ -e "$build/bin/$f" ] || { echo "missing $build/bin/$f: build first" >&2; exit 1; }
  done
  command -v curl > /dev/null || { echo "skipped: curl is not installed"; exit 0; }
}

bench_cleanup() {
  if [ ${#bench_stop[@]} -gt 0 ]; then bash "${bench_stop[@]}"; fi
  rm -rf "$work"
}

# Makes the throw-away folder $work, removed at exit with any server in it.
bench_make_work() {
  work=$(mktemp -d)
  trap bench_cleanup EXIT
}

# bench_start_server <name> <helper in tests/support> [server kind]: starts
# the server with its files in $work/server and sets `port`. The helper's
# status 3 means the server cannot run here, which skips the benchmark.
bench_start_server() {
  local name=$1 helper=$bench_support/$2 rc
  shift 2
  bench_stop=("$helper" "$@" stop "$work/server")
  mkdir -p "$work/server"
  set +e
  port=$(bash "$helper" "$@" start "$work/server" 2> "$work/$name.err")
  rc=$?
  set -e
  if [ "$rc" = 3 ]; then
    echo "skipped: $(cat "$work/$name.err")"
    exit 0
  fi
  [ "$rc" = 0 ] || { cat "$work/$name.err" >&2; exit 1; }
}

# bench_prepare <name> <helper in tests/support> [server kind]: the checks,
# the throw-away folder with curl/ and shuttle/ for the downloads, and the
# server.
bench_prepare() {
  bench_need_build_and_curl
  bench_make_work
  bench_start_server "$@"
  mkdir -p "$work/curl" "$work/shuttle"
}

# Octave code that downloads the file named `$1` with the options set
# before it and polls its progress every 2 ms until it has ended; it leaves
# status, progress, msg and the seconds from the request to that poll.
bench_polled_download() {
  cat << EOF
    t = tic;
    [status, msg] = shuttle('download', '$1');
    while status == 0 || status == 4
      pause(0.002);
      [status, progress, msg] = shuttle('progress', '$1');
    end
    seconds = toc(t);
    s = shuttle('finished', '');
EOF
}

# Octave code with the build's modules on the path; octave-cli's complaint
# at exit about an exception it ignores is dropped.
bench_octave() {
  octave-cli --norc --no-history --quiet --eval "addpath('$build/bin'); $1" \
    2> >(grep -v 'ignoring const execution_exception' >&2)
}

# Prints the seconds the command took.
bench_time() {
  local t0 t1
  t0=$(date +%s.%N)
  "$@"
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }'
}

# bench_take <file> <bytes> <who> [name]: a complete download is removed,
# anything shorter ends the script.
bench_take() {
  [ "$(stat -c %s "$1")" = "$2" ] || { echo "$3: short download${4:+ $4}" >&2; exit 1; }
  rm -f "$1"
}

# curl_once and shuttle_once alternately, `rounds` times each; the shortest
# times go to best_curl and best_shuttle.
bench_best_of() {
  local c s
  best_curl=
  best_shuttle=
  for _ in $(seq "$rounds"); do
    c=$(curl_once)
    s=$(shuttle_once | tail -n 1)
    best_curl=$(awk -v t="$c" -v b="$best_curl" 'BEGIN { if (b == "" || t < b) b = t; print b }')
    best_shuttle=$(awk -v t="$s" -v b="$best_shuttle" 'BEGIN { if (b == "" || t < b) b = t; print b }')
  done
}

# bench_report <heading> <bytes moved in one run> <curl label> <shuttle
# label> <shuttle note> [ratio note]: both best times, their throughputs
# and the ratio.
bench_report() {
  awk -v h="$1" -v n="$2" -v cl="$3" -v sl="$4" -v sn="$5" -v rn="${6:-}" \
    -v c="$best_curl" -v s="$best_shuttle" 'BEGIN {
    mib = n / 1048576
    print h
    printf "%s%8.3f s  %8.1f MiB/s\n", cl, c, mib / c
    printf "%s%8.3f s  %8.1f MiB/s%s\n", sl, s, mib / s, sn
    printf "ratio shuttle / curl throughput: %.2f%s\n", c / s, rn
  }'
}
