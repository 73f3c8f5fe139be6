#!/usr/bin/env bash
# Runs one Octave test script with the built modules on the path, in a home
# folder of its own (the log file and settings land there), removed after.
# The script fails by raising an error; octave-cli then exits non-zero.
# Octave's noise on stderr at exit is not a failure.
set -u
script=$1
dir=$(dirname "$script")
name=$(basename "$script" .m)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home
export XDG_CONFIG_HOME=$home/.config
export TMPDIR=${TMPDIR:-/tmp}
octave-cli --norc --no-history --quiet \
  --eval "addpath('$LIMN_BIN'); addpath('$LIMN_TEST_MEX'); addpath('$dir'); addpath('$LIMN_SRC/scripts'); limn_run('$name');" \
  2> >(grep -v 'ignoring const execution_exception' >&2)
