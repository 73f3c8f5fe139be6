#!/usr/bin/env bash
# The demo: builds only what it runs (the modules and the agents), then
# one Octave session per examples/demo_*.m in name order, each under a short
# heading (the demo's first comment line), and a summary at the end: each
# step's result and heading, the plots' full paths. Build
# output goes to a log that is shown only when the build fails. Exits
# non-zero when any step fails.
#   scripts/demo.sh [build folder] [jobs]      CMAKE_FLAGS: for a first configure
set -uo pipefail
cd "$(dirname "$0")/.."
mkdir -p "${1:-build}"
build=$(realpath "${1:-build}")
jobs=${2:-$(nproc)}
targets=(countlines_mex charcells_mex idcimport_mex wslagent32 wslimport_mex shuttle_mex shuttle64
         proxyfind_mex proxyfind32 winacct_mex)
out=$build/demo
log=$out/build.log
mkdir -p "$out"
rm -f "$out"/*.png

# Make's own chatter stays out of the log too; the outer make's job flags do
# not apply to this build.
export MAKEFLAGS=--no-print-directory
unset MAKELEVEL MFLAGS

steps=()
results=()
shown=()
record() { steps+=("$1"); results+=("$2"); shown+=("${3:-}"); }

echo "== build: ${targets[*]}"
built=passed
{
  [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" ${CMAKE_FLAGS:-}
} >"$log" 2>&1 && cmake --build "$build" -j "$jobs" --target "${targets[@]}" >>"$log" 2>&1 || built=FAILED
if [ "$built" = passed ]; then
  echo "   done (log: ${log#"$PWD"/})"
else
  tail -n 40 "$log"
  echo "   build failed; the full log is $log"
fi
record build "$built" "the modules and agents the steps call, in $build/bin"

for d in examples/demo_*.m; do
  [ -e "$d" ] || continue
  name=$(basename "$d" .m)
  heading=$(sed -n '1s/^% *//p' "$d")
  if [ "$built" != passed ]; then
    record "$name" skipped "$heading"
    continue
  fi
  echo
  echo "== $name: $heading"
  LIMN_DEMO_OUT=$out octave-cli --norc --no-history --quiet \
    --eval "addpath('$build/bin'); addpath('$PWD/examples'); addpath('$PWD/scripts'); cd('$PWD/examples'); limn_run('$name');" \
    2> >(grep -v 'ignoring const execution_exception' >&2)
  if [ $? -eq 0 ]; then record "$name" passed "$heading"; else record "$name" FAILED "$heading"; fi
done

echo
echo "== summary"
status=0
for i in "${!steps[@]}"; do
  printf '   %-19s %-7s %s\n' "${steps[$i]}" "${results[$i]}" "${shown[$i]}"
  [ "${results[$i]}" = passed ] || status=1
done
shopt -s nullglob
pngs=("$out"/*.png)
for p in "${pngs[@]}"; do
  echo "   plot: $p"
done
[ ${#pngs[@]} -gt 0 ] || echo "   plot: none written"
exit $status
