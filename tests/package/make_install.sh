#!/usr/bin/env bash
# `make install PREFIX=<temporary folder>`, then in Octave addpath of the
# installed folder alone and one call of every module (installed_calls.m).
#   make_install.sh <source folder> <build folder>
set -euo pipefail
source "$(dirname "$0")/install_setup.sh"

prefix=$work/prefix
make --no-print-directory -C "$src" install PREFIX="$prefix" BUILD="$build" JOBS=2 >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }
dir=$prefix/lib/limnotrace
test -d "$dir" || { echo "make install made no $dir"; exit 1; }
octave-cli --norc --no-history --quiet \
  --eval "addpath('$dir'); addpath('$src/tests/octave'); addpath('$src/tests/package'); addpath('$src/scripts'); limn_run('installed_calls(''$prefix'', ''$src/examples'')');" \
  2> >(grep -v 'ignoring const execution_exception' >&2)
