#!/usr/bin/env bash
# One 1 GiB sftp download from OpenSSH's sshd on loopback through shuttle
# against curl's own sftp (`curl -s -o`, same key and known hosts), in one
# run, alternating, best of each. Prints both throughputs and the ratio.
set -euo pipefail
build=$(realpath "${1:-build}")
size=${SHUTTLE_BENCH_SFTP_BYTES:-1073741824}
rounds=${SHUTTLE_BENCH_ROUNDS:-2}
for f in shuttle.mex shuttle64; do
  [ -e "$build/bin/$f" ] || { echo "missing $build/bin/$f: build first" >&2; exit 1; }
done
command -v curl >/dev/null || { echo "skipped: curl is not installed"; exit 0; }
support=$(realpath "$(dirname "$0")/../tests/support")
work=$(mktemp -d)
trap 'bash "$support/servers_loopback.sh" sshd stop "$work/server"; rm -rf "$work"' EXIT
mkdir -p "$work/server" "$work/curl" "$work/shuttle" "$work/home/.ssh"
set +e
port=$(bash "$support/servers_loopback.sh" sshd start "$work/server" 2>"$work/sshd.err")
rc=$?
set -e
if [ "$rc" = 3 ]; then
  echo "skipped: $(cat "$work/sshd.err")"
  exit 0
fi
[ "$rc" = 0 ] || { cat "$work/sshd.err" >&2; exit 1; }
user=$(id -un)
ssh-keygen -q -t ed25519 -N '' -f "$work/key"
cp "$work/key.pub" "$work/server/authorized_keys/$user"
echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$work/server/ssh_host_ed25519_key.pub")" >"$work/home/.ssh/known_hosts"
truncate -s "$size" "$work/server/big.bin"
url=sftp://127.0.0.1:$port$work/server/big.bin

curl_once() {
  local t0 t1
  t0=$(date +%s.%N)
  HOME=$work/home curl -s -u "$user:" --key "$work/key" --pubkey "$work/key.pub" -o "$work/curl/big.bin" "$url"
  t1=$(date +%s.%N)
  [ "$(stat -c %s "$work/curl/big.bin")" = "$size" ] || { echo "curl: short download" >&2; exit 1; }
  rm -f "$work/curl/big.bin"
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }'
}

shuttle_once() {
  octave-cli --norc --no-history --quiet --eval "
    addpath('$build/bin');
    opts = {'proto', 'sftp'; 'hostname', '127.0.0.1'; 'hostport', $port; 'hostdir', '$work/server';
            'hostuser', '$user'; 'pubkey', '$work/key.pub'; 'privkey', '$work/key';
            'knownhosts', '$work/home/.ssh/known_hosts'; 'localdir', '$work/shuttle/'};
    for i = 1:rows(opts)
      s = shuttle('option', opts{i, :});
    end
    t = tic;
    [status, msg] = shuttle('download', 'big.bin');
    while status == 0 || status == 4
      pause(0.002);
      [status, progress, msg] = shuttle('progress', 'big.bin');
    end
    seconds = toc(t);
    s = shuttle('finished', '');
    if status ~= 3
      fprintf(stderr, 'shuttle: status %d: %s\n', status, msg);
      exit(1);
    end
    printf('%.6f\n', seconds);
  " 2> >(grep -v 'ignoring const execution_exception' >&2)
  [ "$(stat -c %s "$work/shuttle/big.bin")" = "$size" ] || { echo "shuttle: short download" >&2; exit 1; }
  rm -f "$work/shuttle/big.bin"
}

best_curl=
best_shuttle=
for _ in $(seq "$rounds"); do
  c=$(curl_once)
  s=$(shuttle_once | tail -n 1)
  best_curl=$(awk -v t="$c" -v b="$best_curl" 'BEGIN { if (b == "" || t < b) b = t; print b }')
  best_shuttle=$(awk -v t="$s" -v b="$best_shuttle" 'BEGIN { if (b == "" || t < b) b = t; print b }')
done

awk -v c="$best_curl" -v s="$best_shuttle" -v n="$size" -v r="$rounds" 'BEGIN {
  mib = n / 1048576
  printf "sftp download of %d MiB from sshd on loopback, best of %d each\n", mib, r
  printf "curl sftp:  %8.3f s  %8.1f MiB/s\n", c, mib / c
  printf "shuttle:    %8.3f s  %8.1f MiB/s (progress polled every 2 ms)\n", s, mib / s
  printf "ratio shuttle / curl throughput: %.2f\n", c / s
}'
