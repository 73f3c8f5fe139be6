#!/usr/bin/env bash
# One 1 GiB sftp download from OpenSSH's sshd on loopback through shuttle
# against curl's own sftp (`curl -s -o`, same key and known hosts), in one
# run, alternating, best of each. Prints both throughputs and the ratio.
set -euo pipefail
build=$(realpath "${1:-build}")
size=${SHUTTLE_BENCH_SFTP_BYTES:-1073741824}
rounds=${SHUTTLE_BENCH_ROUNDS:-2}
source "$(dirname "$0")/shuttle_common.sh"
bench_prepare sshd servers_loopback.sh sshd
mkdir -p "$work/home/.ssh"
user=$(id -un)
ssh-keygen -q -t ed25519 -N '' -f "$work/key"
cp "$work/key.pub" "$work/server/authorized_keys/$user"
echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$work/server/ssh_host_ed25519_key.pub")" >"$work/home/.ssh/known_hosts"
truncate -s "$size" "$work/server/big.bin"
url=sftp://127.0.0.1:$port$work/server/big.bin

curl_once() {
  bench_time env HOME="$work/home" curl -s -u "$user:" --key "$work/key" --pubkey "$work/key.pub" \
    -o "$work/curl/big.bin" "$url"
  bench_take "$work/curl/big.bin" "$size" curl
}

shuttle_once() {
  bench_octave "
    opts = {'proto', 'sftp'; 'hostname', '127.0.0.1'; 'hostport', $port; 'hostdir', '$work/server';
            'hostuser', '$user'; 'pubkey', '$work/key.pub'; 'privkey', '$work/key';
            'knownhosts', '$work/home/.ssh/known_hosts'; 'localdir', '$work/shuttle/'};
    for i = 1:rows(opts)
      s = shuttle('option', opts{i, :});
    end
$(bench_polled_download big.bin)
    if status ~= 3
      fprintf(stderr, 'shuttle: status %d: %s\n', status, msg);
      exit(1);
    end
    printf('%.6f\n', seconds);
  "
  bench_take "$work/shuttle/big.bin" "$size" shuttle
}

bench_best_of
bench_report "sftp download of $((size / 1048576)) MiB from sshd on loopback, best of $rounds each" "$size" \
  "curl sftp:  " "shuttle:    " " (progress polled every 2 ms)"
