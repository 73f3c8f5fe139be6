#!/usr/bin/env bash
# Servers from Debian packages on 127.0.0.1 for the transfer tests and the
# benchmarks (nginx has nginx_loopback.sh). Everything a server reads or
# writes (configuration, keys, pid file, log, served folder) lies in <dir>.
#   vsftpd|vsftpds|sshd|tftpd|tinyproxy start <dir>
#       starts the server in the foreground of a session of its own and
#       prints its port; exits 3 with the reason on stderr when the server
#       is not installed. vsftpd serves the local accounts over ftp,
#       vsftpds over implicit TLS (<dir>/server.crt, <dir>/server.key);
#       sshd takes the keys in <dir>/authorized_keys/<user> and a password
#       by PAM; tftpd serves (and accepts new files into) <dir>/tftp;
#       tinyproxy asks for <dir>/proxy_user and <dir>/proxy_pass when both
#       exist, and logs every request to <dir>/tinyproxy.log.
#   <server> stop <dir>   ends it and waits until it is gone (at most 10 s)
#   certs <dir> <name>    a test CA (<dir>/ca.crt) and a certificate for
#       <name> signed by it (<dir>/server.crt, .key), with a stapled OCSP
#       answer "good" for it (<dir>/ocsp.der)
#   trust <dir>           trusts <dir>/ca.crt through OpenSSL's hashed
#       folder of the system (libcurl's default CA path); prints the link
#       to remove afterwards
#   user add|del <dir>    a throw-away local account: name in <dir>/user,
#       password in <dir>/pass (both 0600), home <dir>/home
set -u
source "$(dirname "${BASH_SOURCE[0]}")/loopback_common.sh"
server=${1:-}
cmd=${2:-}
dir=${3:-}
usage() {
  echo "usage: $0 vsftpd|vsftpds|sshd|tftpd|tinyproxy start|stop <dir>; $0 certs <dir> <name>; $0 trust <dir>; $0 user add|del <dir>" >&2
  exit 2
}

# Writes <dir>/<server>.conf for port $1.
write_config() {
  local port=$1
  case $server in
    vsftpd | vsftpds)
      mkdir -p "$dir/empty"
      chmod 755 "$dir/empty"
      cat >"$dir/$server.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
pam_service_name=vsftpd
userlist_enable=NO
secure_chroot_dir=$dir/empty
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
xferlog_enable=YES
vsftpd_log_file=$dir/$server.log
CONF
      if [ "$server" = vsftpds ]; then
        cat >>"$dir/$server.conf" <<CONF
ssl_enable=YES
implicit_ssl=YES
rsa_cert_file=$dir/server.crt
rsa_private_key_file=$dir/server.key
force_local_logins_ssl=YES
force_local_data_ssl=YES
require_ssl_reuse=NO
CONF
        # No TLS 1.3 session tickets: an uploading client never reads
        # them, so its close would meet unread data and reset the data
        # connection, which vsftpd answers with 426 now and then.
        cat >"$dir/openssl_server.cnf" <<CONF
openssl_conf = limn_conf
[limn_conf]
ssl_conf = limn_ssl
[limn_ssl]
system_default = limn_tls
[limn_tls]
NumTickets = 0
CONF
      fi
      ;;
    sshd)
      mkdir -p "$dir/authorized_keys"
      [ -e "$dir/ssh_host_ed25519_key" ] || ssh-keygen -q -t ed25519 -N '' -f "$dir/ssh_host_ed25519_key"
      cat >"$dir/sshd.conf" <<CONF
ListenAddress 127.0.0.1
Port $port
HostKey $dir/ssh_host_ed25519_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys/%u
StrictModes no
PermitRootLogin yes
PasswordAuthentication yes
KbdInteractiveAuthentication no
UsePAM yes
Subsystem sftp internal-sftp
LogLevel VERBOSE
# libssh2 1.10 (Debian 12) signs with RSA keys only as ssh-rsa (SHA-1),
# which OpenSSH leaves off by default; the id_rsa of ~/.ssh needs it.
PubkeyAcceptedAlgorithms +ssh-rsa
CONF
      ;;
    tinyproxy)
      cat >"$dir/tinyproxy.conf" <<CONF
Port $port
Listen 127.0.0.1
Timeout 60
LogFile "$dir/tinyproxy.log"
LogLevel Info
MaxClients 100
Allow 127.0.0.1
DisableViaHeader Yes
CONF
      if [ -s "$dir/proxy_user" ] && [ -s "$dir/proxy_pass" ]; then
        echo "BasicAuth $(cat "$dir/proxy_user") $(cat "$dir/proxy_pass")" >>"$dir/tinyproxy.conf"
      fi
      ;;
  esac
}

# The server's program and its arguments for port $1, into the array run.
command_line() {
  local port=$1
  case $server in
    vsftpd | vsftpds) run=(/usr/sbin/vsftpd "$dir/$server.conf") ;;
    sshd) run=(/usr/sbin/sshd -D -e -f "$dir/sshd.conf") ;;
    tftpd) run=(/usr/sbin/in.tftpd -L -a "127.0.0.1:$port" -c -p -u root -s "$dir/tftp") ;;
    tinyproxy) run=(/usr/bin/tinyproxy -d -c "$dir/tinyproxy.conf") ;;
  esac
}

listening() {
  if [ "$server" = tftpd ]; then udp_port_bound "$1"; else tcp_port_open "$1"; fi
}

start() {
  local port pid run
  command_line 0
  if [ ! -x "${run[0]}" ]; then
    echo "$server is not installed (scripts/deps.sh installs it)" >&2
    exit 3
  fi
  # sshd's privilege separation needs its empty folder, which only the
  # package's service start would make.
  [ "$server" = sshd ] && mkdir -p /run/sshd
  [ "$server" = tftpd ] && mkdir -p "$dir/tftp"
  [ "$server" = vsftpds ] && export OPENSSL_CONF=$dir/openssl_server.cnf
  for _ in 1 2 3 4 5 6 7 8; do
    port=$(free_port)
    write_config "$port"
    command_line "$port"
    setsid "${run[@]}" </dev/null >>"$dir/$server.out" 2>&1 &
    pid=$!
    echo "$pid" >"$dir/$server.pid.run"
    for _ in $(seq 1000); do
      if listening "$port"; then
        echo "$port"
        return 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.01
    done
    stop_pidfile "$dir/$server.pid.run"
  done
  echo "$server did not start:" >&2
  cat "$dir/$server.out" >&2 2>/dev/null
  exit 1
}

certs() {
  local name=$1
  (
    set -e
    cd "$dir"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Limnotrace test CA $$" \
      -keyout ca.key -out ca.crt 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -subj "/CN=$name" -keyout server.key -out server.csr 2>/dev/null
    if [[ $name =~ ^[0-9.]+$ ]]; then alt="IP:$name"; else alt="DNS:$name"; fi
    printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\n' "$alt" >server.ext
    openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
      -extfile server.ext -out server.crt 2>/dev/null
    serial=$(openssl x509 -in server.crt -noout -serial | cut -d= -f2)
    expiry=$(date -u -d '+2 days' +%y%m%d%H%M%SZ)
    printf 'V\t%s\t\t%s\tunknown\t/CN=%s\n' "$expiry" "$serial" "$name" >index.txt
    openssl ocsp -issuer ca.crt -cert server.crt -no_nonce -reqout ocsp.req 2>/dev/null
    openssl ocsp -index index.txt -CA ca.crt -rsigner ca.crt -rkey ca.key -reqin ocsp.req \
      -ndays 2 -respout ocsp.der >/dev/null 2>&1
    cat ca.crt >>server.crt
    chmod 600 ca.key server.key
  ) || {
    echo "test certificates not made" >&2
    exit 1
  }
}

trust() {
  local hash link
  hash=$(openssl x509 -hash -noout -in "$dir/ca.crt") || exit 1
  for n in 0 1 2 3 4 5 6 7 8 9; do
    link=/etc/ssl/certs/$hash.$n
    if ln -s "$dir/ca.crt" "$link" 2>/dev/null; then
      echo "$link"
      return 0
    fi
  done
  echo "no free name for $hash in /etc/ssl/certs" >&2
  exit 1
}

user() {
  local name
  case $cmd in
    add)
      name=limnt$(printf '%04x%04x' $RANDOM $RANDOM)
      mkdir -p "$dir/home"
      useradd -M -d "$dir/home" -s /bin/sh "$name" || exit 1
      chown "$name" "$dir/home"
      (umask 077 && echo "$name" >"$dir/user" && head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$dir/pass")
      printf '%s:%s\n' "$name" "$(cat "$dir/pass")" >"$dir/chpasswd"
      chmod 600 "$dir/chpasswd"
      chpasswd <"$dir/chpasswd" || exit 1
      rm -f "$dir/chpasswd"
      ;;
    del)
      name=$(cat "$dir/user" 2>/dev/null) || return 0
      userdel -f "$name" 2>/dev/null
      rm -f "$dir/user" "$dir/pass"
      ;;
    *) usage ;;
  esac
}

case $server in
  certs)
    [ -n "$cmd" ] && [ -n "$dir" ] || usage
    name=$dir
    dir=$cmd
    certs "$name"
    ;;
  trust)
    [ -n "$cmd" ] || usage
    dir=$cmd
    trust
    ;;
  user)
    [ -n "$dir" ] || usage
    user
    ;;
  vsftpd | vsftpds | sshd | tftpd | tinyproxy)
    [ -n "$dir" ] || usage
    case $cmd in
      start) start ;;
      stop) stop_pidfile "$dir/$server.pid.run" ;;
      *) usage ;;
    esac
    ;;
  *) usage ;;
esac
