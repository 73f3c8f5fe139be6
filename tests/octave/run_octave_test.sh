#!/usr/bin/env bash
# Runs one Octave test script with the built modules on the path. The script
# fails by raising an error; octave-cli then exits non-zero. Octave's noise on
# stderr at exit is not a failure.
set -u
script=$1
dir=$(dirname "$script")
name=$(basename "$script" .m)
export HOME=${LIMN_TEST_HOME:-$(mktemp -d)}
export XDG_CONFIG_HOME=$HOME/.config
exec octave-cli --norc --no-history --quiet \
  --eval "addpath('$LIMN_BIN'); addpath('$LIMN_TEST_MEX'); addpath('$dir'); try, $name; catch err, disp(getReport(err)); exit(1); end; exit(0);"
