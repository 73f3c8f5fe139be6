#!/usr/bin/env bash
# Installs the Debian packages the build, tests, demo, benchmarks and fuzzers
# need. Quiet and quick when everything is present.
set -euo pipefail
packages=(
  build-essential cmake pkg-config clang clang-format libclang-rt-14-dev
  octave liboctave-dev gnuplot-nox fonts-freefont-otf
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev duktape-dev libacl1-dev acl libpsl-dev publicsuffix
  nginx dnsmasq-base vsftpd openssh-server openssh-client tftpd-hpa tftp-hpa tinyproxy
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
# The tests run their own servers; the packages' services must not start
# (and must not fail the install where there is no init).
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod 755 /usr/sbin/policy-rc.d
  trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
