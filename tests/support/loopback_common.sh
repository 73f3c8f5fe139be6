# Shared by the loopback server helpers (sourced): free ports and stopping
# a server by the pid it recorded.

tcp_port_open() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# True when some UDP socket is bound to the port (any address).
udp_port_bound() {
  local hex
  hex=$(printf '%04X' "$1")
  grep -q ":$hex " /proc/net/udp /proc/net/udp6 2>/dev/null
}

# A port from the ephemeral range that nothing uses now; another process
# may still take it before the server does, hence the callers' attempts.
free_port() {
  local p
  while :; do
    p=$((32768 + RANDOM % 28000))
    tcp_port_open "$p" || udp_port_bound "$p" || break
  done
  echo "$p"
}

# Ends the process whose id is in <pidfile> (TERM, then KILL after 10 s)
# and waits until it is gone.
stop_pidfile() {
  local pid
  pid=$(cat "$1" 2>/dev/null) || return 0
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1000); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.01
  done
  kill -KILL "$pid" 2>/dev/null
  return 0
}
