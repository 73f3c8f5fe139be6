#!/usr/bin/env bash
# proxyfind() against a real WPAD set-up, in a network namespace made here:
# dnsmasq answers wpad.<test domain> with 127.0.0.1, nginx serves the
# script on 127.0.0.1:80, and the namespace's own resolv.conf (ip netns
# exec bind-mounts /etc/netns/<ns>/resolv.conf) names the domain. Hostile
# names answer too: wpad.co.uk and wpad.blogspot.com, which anyone could
# register. Two veth interfaces are there for stale leases: one down, one
# up without a link. Octave runs tests/octave/proxyfind_wpad.m inside the
# namespace; nginx's access log tells it which scripts were fetched.
# Everything made here is removed again, pass or fail. Exit 77 (skipped)
# with the reason where the machine cannot make the set-up.
set -u
src=$1
domain=limn-wpad.test
ns=limn-wpad-$$
work=$(mktemp -d)
dns_pid=

skip() {
  echo "SKIPPED: $*"
  exit 77
}

cleanup() {
  ip netns exec "$ns" bash "$src/tests/support/nginx_loopback.sh" stop "$work/http" 2>/dev/null
  if [ -n "$dns_pid" ]; then
    kill -TERM "$dns_pid" 2>/dev/null
    wait "$dns_pid" 2>/dev/null
  fi
  ip netns delete "$ns" 2>/dev/null
  rm -rf "/etc/netns/$ns" "$work"
}
trap cleanup EXIT

[ "$(id -u)" -eq 0 ] || skip "a network namespace needs root"
command -v ip >/dev/null || skip "ip (iproute2) is not installed"
dnsmasq=$(command -v dnsmasq || ls /usr/sbin/dnsmasq 2>/dev/null)
[ -n "$dnsmasq" ] || skip "dnsmasq is not installed (scripts/deps.sh installs dnsmasq-base)"
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || skip "nginx is not installed"
ip netns add "$ns" 2>"$work/netns.err" || skip "cannot make a network namespace: $(cat "$work/netns.err")"
ip netns exec "$ns" true 2>"$work/netns.err" || skip "cannot enter a network namespace: $(cat "$work/netns.err")"
ip -n "$ns" link set lo up || exit 1
ip -n "$ns" link add limn-down type veth peer name limn-peer1 || exit 1
ip -n "$ns" link add limn-nolink type veth peer name limn-peer2 || exit 1
ip -n "$ns" link set limn-nolink up || exit 1

mkdir -p "/etc/netns/$ns"
printf 'nameserver 127.0.0.1\nsearch %s\n' "$domain" >"/etc/netns/$ns/resolv.conf"

ip netns exec "$ns" "$dnsmasq" --keep-in-foreground --no-resolv --no-hosts --no-poll \
  --listen-address=127.0.0.1 --bind-interfaces --port=53 --user=root \
  --address="/wpad.$domain/127.0.0.1" --address=/wpad.co.uk/127.0.0.1 --address=/wpad.blogspot.com/127.0.0.1 \
  --pid-file="$work/dnsmasq.pid" --log-facility="$work/dnsmasq.log" &
dns_pid=$!

mkdir -p "$work/http"
echo "access_log $work/http/access.log;" >"$work/http/site-log.conf"
ip netns exec "$ns" bash "$src/tests/support/nginx_loopback.sh" start "$work/http" 80 >/dev/null || exit 1

# dnsmasq is ready when it answers.
for _ in $(seq 100); do
  ip netns exec "$ns" getent hosts "wpad.$domain" >/dev/null && break
  sleep 0.05
done
for name in "wpad.$domain" wpad.co.uk wpad.blogspot.com; do
  ip netns exec "$ns" getent hosts "$name" >/dev/null || {
    echo "dnsmasq does not answer $name:" >&2
    cat "$work/dnsmasq.log" >&2
    exit 1
  }
done

# A temporary folder of its own, so the test sees every file the probe leaves.
mkdir -p "$work/tmp"
export TMPDIR=$work/tmp
mkdir -p "$work/leases"
export LIMN_WPAD_DIR=$work/http/www LIMN_WPAD_DOMAIN=$domain LIMN_WPAD_RESOLV=/etc/netns/$ns/resolv.conf
export LIMN_WPAD_LOG=$work/http/access.log LIMN_WPAD_LEASES=$work/leases
ip netns exec "$ns" bash "$src/tests/octave/run_octave_test.sh" "$src/tests/octave/proxyfind_wpad.m"
