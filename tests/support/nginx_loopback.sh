#!/usr/bin/env bash
# nginx on 127.0.0.1 for the Octave tests and the benchmarks, everything it
# writes (configuration, pid file, logs, request bodies) inside <dir>.
#   start <dir> [port]  serves <dir>/www (PUT allowed) on the port given
#                or a free one, prints the port; exits 3 with the reason on
#                stderr when nginx is not installed. With <dir>/server.crt
#                and <dir>/server.key it speaks https; <dir>/site*.conf are
#                included in the server block.
#   stop <dir>   stops it and waits until it is gone (at most 10 s)
# nginx puts itself in the background, so a caller's system() returns.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/loopback_common.sh"
cmd=${1:-}
dir=${2:-}
wanted_port=${3:-}
[ -n "$cmd" ] && [ -n "$dir" ] || {
  echo "usage: $0 start|stop <dir>" >&2
  exit 2
}

stop() {
  stop_pidfile "$dir/nginx.pid"
}

start() {
  local nginx port tls=
  nginx=$(command -v nginx || ls /usr/sbin/nginx /usr/local/sbin/nginx 2>/dev/null | head -n 1)
  if [ -z "$nginx" ]; then
    echo "nginx is not installed (scripts/deps.sh installs it)" >&2
    exit 3
  fi
  mkdir -p "$dir/www" "$dir/body"
  if [ -e "$dir/server.crt" ] && [ -e "$dir/server.key" ]; then
    tls="ssl; ssl_certificate $dir/server.crt; ssl_certificate_key $dir/server.key"
  fi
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
    listen 127.0.0.1:$port $tls;
    root $dir/www;
    include $dir/site*.conf;
    location / { dav_methods PUT; create_full_put_path on; client_max_body_size 64m; }
  }
}
EOF
    rm -f "$dir/nginx.pid"
    if "$nginx" -c "$dir/nginx.conf" -p "$dir/" -e "$dir/error.log" </dev/null >/dev/null 2>>"$dir/start.log"; then
      for _ in $(seq 1000); do
        if tcp_port_open "$port"; then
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
