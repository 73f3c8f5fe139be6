#!/usr/bin/env bash
# `make install PREFIX=<temporary folder>`, which must build no benchmark,
# then in Octave addpath of the installed folder alone, one call of every
# module (installed_calls.m) and every function's tests, demo and help
# example (installed_functions.m).
#   make_install.sh <source folder> <build folder>
set -euo pipefail
source "$(dirname "$0")/install_setup.sh"

# make install builds what it installs and nothing else: a benchmark
# removed before is still missing after it.
probe=$build/bench/wsl_load_bench
rm -f "$probe"
prefix=$work/prefix
make --no-print-directory -C "$src" install PREFIX="$prefix" BUILD="$build" JOBS=2 >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }
if [ -e "$probe" ]; then
  echo "make install built the benchmarks:"
  cat "$work/install.log"
  exit 1
fi
dir=$prefix/lib/limnotrace
test -d "$dir" || { echo "make install made no $dir"; exit 1; }
octave-cli --norc --no-history --quiet \
  --eval "addpath('$dir'); addpath('$src/tests/octave'); addpath('$src/tests/package'); addpath('$src/scripts'); limn_run('installed_calls(''$prefix'', ''$src/examples'')');" \
  2> >(grep -v 'ignoring const execution_exception' >&2)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
octave-cli --norc --no-history --quiet \
  --eval "addpath('$dir'); addpath('$src/tests/octave'); addpath('$src/tests/package'); addpath('$src/scripts'); limn_run('installed_functions(''$version'')');" \
  2> >(grep -v 'ignoring const execution_exception' >&2)
