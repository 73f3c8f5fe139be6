#!/usr/bin/env bash
# Transfers over shaped links: nginx (and sshd) in one network namespace,
# the clients in another, joined by netem on a veth pair where the kernel
# has it, else by bench/link_emulator over two TUN devices. Per link, 1, 8
# and 32 downloads at once through shuttle (real Octave, module and agent)
# against as many `curl -s -o` processes, alternating, each repeated; then
# sftp downloads and uploads through shuttle against curl's sftp. Prints
# the medians: throughput ratio (target at least 0.95, sftp 0.9) and CPU
# time (user + system) per GiB of the agent against curl's (target at most
# 1.5 times); then per run the seconds of each tool, with several at once a
# single transfer's median and slowest seconds, and the server's TCP
# retransmitted segments and retransmission timeouts (segments:timeouts),
# which set the time on the lossy link. Needs root; the namespaces are made
# and removed here.
#   SHUTTLE_LINK_CASES   links for the http runs, of "1g 100m 10m" (default:
#                        all; "" for none)
#   SHUTTLE_LINK_COUNTS  transfers at once, default "1 8 32"
#   SHUTTLE_LINK_SFTP    links for the sftp runs, default "100m" ("" for none)
#   SHUTTLE_LINK_ROUNDS  runs of each, default 3
#   SHUTTLE_LINK_SECONDS the seconds one run should last at the line rate,
#                        default 6 (longer where the files would be under
#                        768 KiB)
#   SHUTTLE_LINK_UNPIN   1: the agent may run on every processor (to see what
#                        the pinning costs)
set -euo pipefail
build=$(realpath "${1:-build}")
cases=${SHUTTLE_LINK_CASES-1g 100m 10m}
counts=${SHUTTLE_LINK_COUNTS:-1 8 32}
sftp_cases=${SHUTTLE_LINK_SFTP-100m}
rounds=${SHUTTLE_LINK_ROUNDS:-3}
seconds=${SHUTTLE_LINK_SECONDS:-6}
unpin=${SHUTTLE_LINK_UNPIN:-0}
source "$(dirname "$0")/shuttle_common.sh"

if [ "$(id -u)" != 0 ]; then
  echo "skipped: the shaped links need root (network namespaces)"
  exit 0
fi
bench_need_build_and_curl
for tool in ip nginx octave-cli; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 0; }
done

server_ip=10.203.0.1
client_ip=10.203.0.2
ns_server=limn-bench-s$$
ns_client=limn-bench-c$$
user=$(id -un)
cpus=$(nproc)
# The agent has the highest-numbered processor to itself: the link and the
# servers stand for other machines and stay off it.
others=0-$((cpus > 1 ? cpus - 2 : 0))
emulator=
nginx_pids=()
sshd_pid=

# rate in bit/s, round trip in ms, loss as a fraction, and the label.
link_rate() { case $1 in 1g) echo 1000000000 ;; 100m) echo 100000000 ;; 10m) echo 10000000 ;; esac; }
link_rtt() { case $1 in 1g) echo 1 ;; 100m) echo 40 ;; 10m) echo 80 ;; esac; }
link_loss() { case $1 in 10m) echo 0.001 ;; *) echo 0 ;; esac; }
link_label() {
  case $1 in
    1g) echo "1 Gbit/s, 1 ms round trip" ;;
    100m) echo "100 Mbit/s, 40 ms round trip" ;;
    10m) echo "10 Mbit/s, 80 ms round trip, 0.1% loss" ;;
    *) echo "unknown link $1 (known: 1g 100m 10m)" >&2; exit 2 ;;
  esac
}

link_down() {
  local pid
  for pid in "${nginx_pids[@]}" $sshd_pid; do
    kill "$pid" 2> /dev/null || true
  done
  if [ -n "$emulator" ]; then
    kill "$emulator" 2> /dev/null || true
    wait "$emulator" 2> /dev/null || true
  fi
  nginx_pids=()
  sshd_pid=
  emulator=
  ip netns del "$ns_server" 2> /dev/null || true
  ip netns del "$ns_client" 2> /dev/null || true
}

cleanup() {
  link_down
  rm -rf "$work"
}
work=$(mktemp -d)
trap cleanup EXIT
mkdir -p "$work/www" "$work/curl" "$work/shuttle" "$work/up" "$work/home/.ssh"

netns_pair() {
  ip netns add "$ns_server"
  ip netns add "$ns_client"
  ip -n "$ns_server" link set lo up
  ip -n "$ns_client" link set lo up
}

# netem where the kernel has it; asked once.
netem=no
netns_pair
if ip netns exec "$ns_server" tc qdisc add dev lo root netem delay 1ms 2> /dev/null; then netem=yes; fi
link_down
if [ "$netem" = no ] && [ ! -x "$build/bench/link_emulator" ]; then
  echo "missing $build/bench/link_emulator: build first" >&2
  exit 1
fi

# link_up <case>: the two namespaces joined by the shaped link.
link_up() {
  local rate rtt loss queue ns
  rate=$(link_rate "$1")
  rtt=$(link_rtt "$1")
  loss=$(link_loss "$1")
  # A tail-drop queue of one bandwidth-delay product, at least 100 packets.
  queue=$(awk -v r="$rate" -v t="$rtt" 'BEGIN { q = r / 8 * t / 1000; if (q < 150000) q = 150000; printf "%d", q }')
  netns_pair
  if [ "$netem" = yes ]; then
    ip link add lnk0 netns "$ns_server" type veth peer name lnk0 netns "$ns_client"
    for ns in "$ns_server" "$ns_client"; do
      ip netns exec "$ns" tc qdisc add dev lnk0 root netem rate "$rate"bit \
        delay "$(awk -v t="$rtt" 'BEGIN { print t * 500 }')"us \
        loss "$(awk -v l="$loss" 'BEGIN { print l * 100 }')"% limit $((queue / 1500 + rate / 8 * rtt / 1000 / 1500))
    done
  else
    # Real-time, as a wire would be: on a busy machine a link that waits for
    # a processor adds milliseconds to every round trip.
    chrt -f 50 taskset -c "$others" "$build/bench/link_emulator" --ns-a "$ns_server" --ns-b "$ns_client" --dev lnk0 \
      --rate "$rate" --delay-us $((rtt * 500)) --loss "$loss" --queue-bytes "$queue" \
      > "$work/emulator.out" 2> "$work/emulator.err" &
    emulator=$!
    for _ in $(seq 500); do
      grep -q ready "$work/emulator.out" 2> /dev/null && break
      kill -0 "$emulator" 2> /dev/null || { cat "$work/emulator.err" >&2; exit 1; }
      sleep 0.01
    done
  fi
  ip -n "$ns_server" addr add "$server_ip" peer "$client_ip" dev lnk0
  ip -n "$ns_client" addr add "$client_ip" peer "$server_ip" dev lnk0
  ip -n "$ns_server" link set lnk0 up
  ip -n "$ns_client" link set lnk0 up
}

# wait_listening <namespace> <address> <port>
wait_listening() {
  for _ in $(seq 500); do
    ip netns exec "$1" bash -c "exec 3<>/dev/tcp/$2/$3" 2> /dev/null && return 0
    sleep 0.01
  done
  echo "no server on $2:$3" >&2
  exit 1
}

# nginx_up <namespace> <address> <folder served>
nginx_up() {
  local conf=$work/nginx-$2
  mkdir -p "$conf"
  cat > "$conf/nginx.conf" << EOF
daemon off;
master_process off;
worker_processes 1;
pid $conf/nginx.pid;
error_log $conf/error.log;
events { worker_connections 256; }
http {
  access_log off;
  sendfile on;
  client_body_temp_path $conf;
  server {
    listen $2:80;
    root $3;
  }
}
EOF
  ip netns exec "$1" taskset -c "$others" nginx -c "$conf/nginx.conf" -p "$conf/" -e "$conf/error.log" \
    < /dev/null > /dev/null 2>&1 &
  nginx_pids+=($!)
  wait_listening "$1" "$2" 80
}

sshd_up() {
  [ -e "$work/host_key" ] || ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
  [ -e "$work/key" ] || ssh-keygen -q -t ed25519 -N '' -f "$work/key"
  cat > "$work/sshd.conf" << EOF
ListenAddress $server_ip
Port 22
HostKey $work/host_key
PidFile $work/sshd.pid
AuthorizedKeysFile $work/key.pub
StrictModes no
PermitRootLogin yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
Subsystem sftp internal-sftp
EOF
  echo "$server_ip $(cut -d' ' -f1,2 "$work/host_key.pub")" > "$work/home/.ssh/known_hosts"
  mkdir -p /run/sshd
  ip netns exec "$ns_server" taskset -c "$others" /usr/sbin/sshd -D -e -f "$work/sshd.conf" \
    < /dev/null >> "$work/sshd.log" 2>&1 &
  sshd_pid=$!
  wait_listening "$ns_server" "$server_ip" 22
}

# Bytes of each of <count> files so that one run lasts about `seconds` at
# the line rate, in whole 64 KiB, and at least 768 KiB: many small files on
# the lossy link make a run last as long as its unluckiest transfer, whose
# few packets in flight leave a loss to a retransmission timeout (1 s and
# more); 32 files of 192 KiB there gave runs of 10 to 18 s for 6 s of data,
# either tool faster by turns.
file_bytes() {
  awk -v r="$(link_rate "$1")" -v s="$seconds" -v n="$2" -v least=$((768 * 1024)) \
    'BEGIN { b = r / 8 * s / n; b = int(b / 65536) * 65536; if (b < least) b = least; printf "%d", b }'
}

# The median of the numbers given.
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Runs its arguments (a bash script) in the client namespace, timed; prints
# the seconds and the CPU seconds (user + system) of the processes it
# started.
client_timed() {
  ip netns exec "$ns_client" bash -c "t0=\$EPOCHREALTIME; $1; t1=\$EPOCHREALTIME
    times > $work/times
    awk -v a=\$t0 -v b=\$t1 'NR == 2 {
      split(\$1, u, /[ms]/); split(\$2, s, /[ms]/)
      printf \"%.6f %.3f\\n\", b - a, u[1] * 60 + u[2] + s[1] * 60 + s[2] }' $work/times"
}

# curl_run <count> <bytes> <what>: <what> is "get" (http), "sftp-get" or
# "sftp-put"; prints seconds and CPU seconds.
curl_run() {
  local script= i ssh="HOME=$work/home curl -s -u $user: --key $work/key --pubkey $work/key.pub"
  for i in $(seq 1 "$1"); do
    case $3 in
      get) script+="curl -s -w '%{time_total}\\n' -o $work/curl/f$i.bin http://$server_ip/f$i.bin >> $work/ends & " ;;
      sftp-get) script+="$ssh -o $work/curl/f$i.bin sftp://$server_ip$work/www/f$i.bin & " ;;
      sftp-put) script+="$ssh -T $work/www/f$i.bin sftp://$server_ip$work/up/f$i.bin & " ;;
    esac
  done
  client_timed "${script}wait"
  check_files "$1" "$2" "$3" curl
}

# check_files <count> <bytes> <what> <who>: complete copies are removed,
# anything shorter ends the benchmark.
check_files() {
  local dir=$work/$4 i
  [ "$3" = sftp-put ] && dir=$work/up
  for i in $(seq 1 "$1"); do
    bench_take "$dir/f$i.bin" "$2" "$4" "f$i.bin"
  done
}

# shuttle_run <count> <bytes> <what>: all transfers started from one Octave,
# polled every 2 ms until the last has ended; prints the seconds from the
# first request and the agent's CPU seconds from /proc.
shuttle_run() {
  local opts op=download local=$work/shuttle/ hostdir=/
  case $3 in
    get) opts="{'proto', 'http'; 'hostport', 80}" ;;
    sftp-*)
      opts="{'proto', 'sftp'; 'hostport', 22; 'hostuser', '$user'; 'pubkey', '$work/key.pub';
             'privkey', '$work/key'; 'knownhosts', '$work/home/.ssh/known_hosts'}"
      hostdir=$work/www
      ;;
  esac
  if [ "$3" = sftp-put ]; then
    op=upload
    local=$work/www/
    hostdir=$work/up
  fi
  ip netns exec "$ns_client" octave-cli --norc --no-history --quiet --eval "addpath('$build/bin');
    opts = [$opts; {'hostname', '$server_ip'; 'hostdir', '$hostdir'; 'localdir', '$local'}];
    names = arrayfun(@(i) sprintf('f%d.bin', i), 1:$1, 'UniformOutput', false);
    t = tic;
    for i = 1:$1
      for k = 1:rows(opts)
        s = shuttle('option', opts{k, :});
      end
      if i == 1 && $unpin
        [~, out] = system(sprintf('pgrep -P %d -x shuttle64', getpid()));
        system(sprintf('taskset -a -p -c 0-$((cpus - 1)) %s > /dev/null', strtrim(out)));
      end
      status = shuttle('$op', names{i});
      if status ~= 0 && status ~= 4
        fprintf(stderr, 'shuttle: %s not started (%d)\n', names{i}, status);
        exit(1);
      end
    end
    running = true(1, $1);
    ends = zeros(1, $1);
    while any(running)
      pause(0.002);
      for i = find(running)
        [status, progress, msg] = shuttle('progress', names{i});
        if status ~= 0 && status ~= 4
          running(i) = false;
          ends(i) = toc(t);
          if status ~= 3
            fprintf(stderr, 'shuttle: %s status %d: %s\n', names{i}, status, msg);
            exit(1);
          end
        end
      end
    end
    seconds = toc(t);
    [~, out] = system(sprintf('pgrep -P %d -x shuttle64', getpid()));
    stat = fileread(sprintf('/proc/%d/stat', str2double(out)));
    fields = strsplit(stat(find(stat == ')', 1, 'last') + 2:end), ' ');
    cpu = (str2double(fields{12}) + str2double(fields{13})) / $(getconf CLK_TCK);
    s = shuttle('finished', '');
    fid = fopen('$work/ends', 'a');
    fprintf(fid, '%.6f\n', ends);
    fclose(fid);
    printf('%.6f %.3f\n', seconds, cpu);
  " 2> >(grep -v 'ignoring const execution_exception' >&2)
  check_files "$1" "$2" "$3" shuttle
}

# compare <label> <count> <bytes> <what> [throughput target]: both tools
# alternately, `rounds` times each; prints the medians and the ratios.
compare() {
  local i out ct=() cc=() st=() sc=() cr=() sr=() ce=() se=() before target=${5:-0.95}
  for i in $(seq "$rounds"); do
    : > "$work/ends"
    before=$(tcp_losses)
    out=$(curl_run "$2" "$3" "$4")
    ct+=("${out% *}")
    cc+=("${out#* }")
    cr+=("$(losses_since "$before")")
    ce+=("$(spread < "$work/ends")")
    : > "$work/ends"
    before=$(tcp_losses)
    out=$(shuttle_run "$2" "$3" "$4" | tail -n 1)
    st+=("${out% *}")
    sc+=("${out#* }")
    sr+=("$(losses_since "$before")")
    se+=("$(spread < "$work/ends")")
  done
  awk -v h="$1" -v n="$(($2 * $3))" -v r="$rounds" -v tt="$target" -v rate="$rate" \
    -v c="$(median "${ct[@]}")" -v s="$(median "${st[@]}")" \
    -v cc="$(median "${cc[@]}")" -v sc="$(median "${sc[@]}")" 'BEGIN {
    gib = n / 1073741824
    print h ", median of " r
    printf "  curl:    %8.2f MiB/s (%3.0f%% of the line)  CPU %6.2f s per GiB\n", n / 1048576 / c, n * 8 / c / rate * 100, cc / gib
    printf "  shuttle: %8.2f MiB/s (%3.0f%% of the line)  CPU %6.2f s per GiB\n", n / 1048576 / s, n * 8 / s / rate * 100, sc / gib
    ratio = c / s
    cpu = cc > 0 ? sc / cc : 0
    slow = ratio < tt ? " MISSED" : ""
    costly = cpu > 1.5 ? " MISSED" : ""
    printf "  ratio shuttle / curl: throughput %.2f (target at least %s)%s, CPU %.2f (target at most 1.5)%s\n",
      ratio, tt, slow, cpu, costly
  }'
  echo "  per run, curl / shuttle: seconds $(printf '%.2f ' "${ct[@]}")/ $(printf '%.2f ' "${st[@]}")"
  if [ "$2" -gt 1 ]; then
    echo "  per run, one transfer's median and slowest seconds: ${ce[*]} / ${se[*]}"
  fi
  echo "  per run, server's retransmitted segments and retransmission timeouts: ${cr[*]} / ${sr[*]}"
}

# The server's TCP retransmitted segments and retransmission timeouts so
# far: on the lossy link a transfer's time is set by these, not by its
# client.
tcp_losses() {
  ip netns exec "$ns_server" awk '
    $1 == "Tcp:" && !t { for (i = 2; i <= NF; i++) col[$i] = i; t = 1; next }
    $1 == "Tcp:" { r = $col["RetransSegs"] }
    $1 == "TcpExt:" && !x { for (i = 2; i <= NF; i++) ext[$i] = i; x = 1; next }
    $1 == "TcpExt:" { o = $ext["TCPTimeouts"] }
    END { print r + 0, o + 0 }' /proc/net/snmp /proc/net/netstat
}

# losses_since <"segments timeouts">: what came since, as "segments:timeouts".
losses_since() {
  local now
  now=$(tcp_losses)
  awk -v a="$1" -v b="$now" 'BEGIN { split(a, x, " "); split(b, y, " "); printf "%d:%d", y[1] - x[1], y[2] - x[2] }'
}

# The median and the largest of the numbers on standard input, as "m/max".
spread() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) { print "-"; exit }
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f/%.1f", m, v[NR] }'
}

# Connect time against the round trip, over a few tries.
check_connect() {
  local times=() i
  for i in 1 2 3 4 5; do
    times+=("$(ip netns exec "$ns_client" curl -s -o /dev/null -w '%{time_connect}' "http://$server_ip/small.bin")")
  done
  awk -v t="$(median "${times[@]}")" -v r="$rtt" \
    'BEGIN { printf "link check: curl connect %.2f ms (round trip %s ms)\n", t * 1000, r }'
}

# Both directions at full rate at once: a download from each namespace's
# nginx into the other; prints each goodput and the emulator's CPU share.
check_both_ways() {
  local bytes=$((rate / 8 * 4)) before after
  truncate -s "$bytes" "$work/www/both.bin"
  mkdir -p "$work/www-client"
  truncate -s "$bytes" "$work/www-client/both.bin"
  nginx_up "$ns_client" "$client_ip" "$work/www-client"
  before=$( [ -n "$emulator" ] && awk '{ print $14 + $15 }' "/proc/$emulator/stat" || echo 0)
  local t0 t1
  t0=$EPOCHREALTIME
  ip netns exec "$ns_client" curl -s -o /dev/null -w '%{speed_download}\n' "http://$server_ip/both.bin" > "$work/down.speed" &
  local down=$!
  ip netns exec "$ns_server" curl -s -o /dev/null -w '%{speed_download}\n' "http://$client_ip/both.bin" > "$work/up.speed" &
  wait "$down" $!
  t1=$EPOCHREALTIME
  after=$( [ -n "$emulator" ] && awk '{ print $14 + $15 }' "/proc/$emulator/stat" || echo 0)
  awk -v d="$(cat "$work/down.speed")" -v u="$(cat "$work/up.speed")" -v r="$rate" -v e=$((after - before)) \
    -v hz="$(getconf CLK_TCK)" -v w="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" -v emu="$emulator" 'BEGIN {
    printf "link check, both ways at once: %.1f and %.1f MiB/s (%.0f%% and %.0f%% of the line)", d / 1048576, u / 1048576, d * 8 / r * 100, u * 8 / r * 100
    if (emu != "") printf ", emulator CPU %.0f%% of one core", e / hz / w * 100
    printf "\n"
  }'
  rm -f "$work/www/both.bin"
}

start=$(date +%s)
echo "shaped links by $([ "$netem" = yes ] && echo "netem on a veth pair" || echo "bench/link_emulator over TUN devices (no netem in this kernel)")"
for link in $cases; do
  label=$(link_label "$link")
  rate=$(link_rate "$link")
  rtt=$(link_rtt "$link")
  link_up "$link"
  truncate -s 1024 "$work/www/small.bin"
  nginx_up "$ns_server" "$server_ip" "$work/www"
  echo "== $label"
  check_connect
  [ "$link" = 1g ] && check_both_ways
  for n in $counts; do
    bytes=$(file_bytes "$link" "$n")
    for i in $(seq 1 "$n"); do truncate -s "$bytes" "$work/www/f$i.bin"; done
    cat "$work"/www/f*.bin > /dev/null
    compare "http: $n at once x $((bytes / 1024)) KiB" "$n" "$bytes" get
    rm -f "$work"/www/f*.bin
  done
  link_down
done

for link in $sftp_cases; do
  label=$(link_label "$link")
  rate=$(link_rate "$link")
  rtt=$(link_rtt "$link")
  link_up "$link"
  sshd_up
  echo "== sftp, $label"
  bytes=$(file_bytes "$link" 1)
  truncate -s "$bytes" "$work/www/f1.bin"
  compare "sftp download x $((bytes / 1048576)) MiB" 1 "$bytes" sftp-get 0.9
  compare "sftp upload x $((bytes / 1048576)) MiB" 1 "$bytes" sftp-put 0.9
  rm -f "$work/www/f1.bin"
  link_down
done
echo "shaped links: $(($(date +%s) - start)) s"
