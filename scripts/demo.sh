#!/usr/bin/env bash
# The demo: one Octave session per examples/demo_*.m, in name order, with the
# built modules on the path.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
for d in examples/demo_*.m; do
  [ -e "$d" ] || continue
  echo "=== $(basename "$d" .m)"
  octave-cli --norc --no-history --quiet \
    --eval "addpath('$build/bin'); addpath('$PWD/examples'); addpath('$PWD/scripts'); cd('$PWD/examples'); limn_run('$(basename "$d" .m)');" \
    2> >(grep -v 'ignoring const execution_exception' >&2)
done
