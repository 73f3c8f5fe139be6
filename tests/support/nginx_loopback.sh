#!/usr/bin/env bash
# nginx on 127.0.0.1 for the Octave tests and the benchmarks, everything it
# writes (configuration, pid file, logs, request bodies) inside <dir>.
#   start <dir> [port]  serves <dir>/www (PUT allowed) on the port given
#                or a free one, prints the port; exits 3 with the reason on
#                stderr when nginx is not installed
#   stop <dir>   stops it and waits until it is gone (at most 10 s)
# nginx puts itself in the background, so a caller's system() returns.
set -u
cmd=${1:-}
dir=${2:-}
wanted_port=${3:-}
[ -n "$cmd" ] && [ -n "$dir" ] || {
  echo "usage: $0 start|stop <dir>" >&2
  exit 2
}

stop() {
  local pid
  pid=$(cat "$dir/nginx.pid" 2>/dev/null) || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1000); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.01
  done
  kill -KILL "$pid" 2>/dev/null
  return 0
}

port_open() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# A port from the ephemeral range that nothing listens on now; another
# process may still take it before nginx does, hence the attempts in start.
free_port() {
  local p
  while :; do
    p=$((32768 + RANDOM % 28000))
    port_open "$p" || break
  done
  echo "$p"
}

start() {
  local nginx port
  nginx=$(command -v nginx || ls /usr/sbin/nginx /usr/local/sbin/nginx 2>/dev/null | head -n 1)
  if [ -z "$nginx" ]; then
    echo "nginx is not installed (scripts/deps.sh installs it)" >&2
    exit 3
  fi
  mkdir -p "$dir/www" "$dir/body"
  for _ in 1 2 3 4 5 6 7 8; do
    port=${wanted_port:-$(free_port)}
    cat >"$dir/nginx.conf" <<EOF
master_process off;
worker_processes 1;
pid $dir/nginx.pid;
error_log $dir/error.log;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  client_body_temp_path $dir/body;
  proxy_temp_path $dir/body;
  fastcgi_temp_path $dir/body;
  uwsgi_temp_path $dir/body;
  scgi_temp_path $dir/body;
  server {
    listen 127.0.0.1:$port;
    root $dir/www;
    location / { dav_methods PUT; create_full_put_path on; client_max_body_size 64m; }
  }
}
EOF
    rm -f "$dir/nginx.pid"
    if "$nginx" -c "$dir/nginx.conf" -p "$dir/" -e "$dir/error.log" </dev/null >/dev/null 2>>"$dir/start.log"; then
      for _ in $(seq 1000); do
        if port_open "$port"; then
          echo "$port"
          return 0
        fi
        sleep 0.01
      done
    fi
    stop
  done
  echo "nginx did not start:" >&2
  cat "$dir/start.log" "$dir/error.log" >&2 2>/dev/null
  exit 1
}

case $cmd in
  start) start ;;
  stop) stop ;;
  *)
    echo "usage: $0 start|stop <dir>" >&2
    exit 2
    ;;
esac
