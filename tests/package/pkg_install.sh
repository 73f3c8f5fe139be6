#!/usr/bin/env bash
# The Octave package end to end: `make package` from the checkout and what
# the tarball holds, pkg install into a temporary prefix (the package's own
# CMake build, whose progress must show), then in a fresh Octave pkg load,
# one call of every module (installed_calls.m), `test` and `demo` and the
# help example of every function and the README's code
# (installed_functions.m), then pkg uninstall, after which the prefix must
# be empty.
#   pkg_install.sh <source folder> <build folder>
# LIMN_PKG_JOBS: build jobs of pkg install (default 2).
set -euo pipefail
source "$(dirname "$0")/install_setup.sh"
# pkg install builds with nproc("overridable") jobs.
export OMP_NUM_THREADS=${LIMN_PKG_JOBS:-2}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
tarball=$build/limnotrace-$version.tar.gz
rm -f "$tarball"
make --no-print-directory -C "$src" package BUILD="$build" >"$work/package.log" 2>&1 || { cat "$work/package.log"; exit 1; }
test -f "$tarball" || { echo "make package wrote no $tarball"; exit 1; }

# What the tarball carries: NEWS, the samples, every function named in
# DESCRIPTION and INDEX.
tar -xzf "$tarball" -C "$work"
for f in DESCRIPTION INDEX NEWS COPYING src/Makefile src/toolbox/Contents.m.in \
         src/examples/sample.idc src/examples/sample.wsl src/examples/station_levels.csv; do
  test -f "$work/limnotrace/$f" || { echo "the package lacks $f"; exit 1; }
done
for f in ${LIMN_FUNCTIONS//,/ }; do
  grep -q "\b$f\b" "$work/limnotrace/DESCRIPTION" || { echo "DESCRIPTION does not name $f"; exit 1; }
  grep -qx " $f" "$work/limnotrace/INDEX" || { echo "INDEX does not list $f"; exit 1; }
done

prefix=$work/prefix
list=$work/octave_packages
octave() {
  octave-cli --norc --no-history --quiet \
    --eval "addpath('$src/tests/octave'); addpath('$src/tests/package'); addpath('$src/scripts'); pkg local_list $list; $1" \
    2> >(grep -v 'ignoring const execution_exception' >&2)
}
mkdir -p "$prefix"
octave "pkg prefix $prefix $prefix; try, pkg install -local $tarball; catch e, disp(e.message); exit(1); end" \
  >"$work/install.log" 2>&1 || { cat "$work/install.log"; echo "pkg install failed"; exit 1; }
# pkg install keeps the build's standard output; the progress reaches the
# user all the same.
for line in '^limnotrace: configuring the build' '^\[ *[0-9]+%\] Building CXX object' \
            '^limnotrace: built and installed'; do
  grep -Eq "$line" "$work/install.log" || { cat "$work/install.log"; echo "pkg install did not print $line"; exit 1; }
done

# A fresh session: only the package's folder holds the modules.
octave "pkg load limnotrace; limn_run('installed_calls(''$prefix'', ''$src/examples'')')"
# Every function's tests, demo and help example, and the README's code,
# as a user meets them after pkg install.
octave "pkg load limnotrace; limn_run('installed_functions(''$version'', ''$src/README.md'')')"

octave "pkg uninstall -local limnotrace; if ~isempty(pkg('list')), disp('still listed'); exit(1); end"
left=$(find "$prefix" -mindepth 1)
if [ -n "$left" ]; then
  echo "left in the prefix after pkg uninstall:"
  echo "$left"
  exit 1
fi
echo "package $tarball: installed, loaded, called, uninstalled"
