#!/usr/bin/env bash
# The time of one shuttle('progress', name) call, which reads the request
# table in shared memory without asking the transfer agent, against a call
# of an empty MEX module with the same arguments, in the same session
# (target: at most 2 times); an empty Octave function call and a countlines
# call on a one-line file for scale. With the agent built, a file:// download
# is in the table while the calls run; otherwise the calls find no table.
set -euo pipefail
build=$(realpath "${1:-build}")
for f in "$build/bin/shuttle.mex" "$build/bench/mex/empty_mex.mex"; do
  [ -e "$f" ] || { echo "missing $f: build first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/dst"
head -c 8388608 /dev/zero > "$work/src/big.bin"
echo x > "$work/one.txt"
printf 'function r = empty_call(a, b)\n  r = 0;\nend\n' > "$work/empty_call.m"

octave-cli --norc --no-history --quiet --eval "
  addpath('$build/bin'); addpath('$build/bench/mex'); addpath('$work');
  with_agent = exist('$build/bin/shuttle64', 'file') == 2;
  if with_agent
    s = shuttle('option', 'proto', 'file');
    s = shuttle('option', 'hostname', 'localhost');
    s = shuttle('option', 'hostdir', '$work/src/');
    s = shuttle('option', 'localdir', '$work/dst/');
    status = shuttle('download', 'big.bin');
    printf('table:  a file:// download (status %d)\n', status);
  else
    printf('table:  none (no shuttle64 in the build)\n');
  end
  n = 100000;
  s = shuttle('progress', 'big.bin');
  t = tic; for k = 1:n, s = shuttle('progress', 'big.bin'); end; t_progress = toc(t) / n;
  [state, p, m] = shuttle('progress', 'big.bin');
  s = empty_mex('progress', 'big.bin');
  t = tic; for k = 1:n, s = empty_mex('progress', 'big.bin'); end; t_mex = toc(t) / n;
  t = tic; for k = 1:n, s = empty_call('progress', 'big.bin'); end; t_empty = toc(t) / n;
  t = tic; for k = 1:n / 10, s = countlines('$work/one.txt'); end; t_count = toc(t) / (n / 10);
  printf('last progress: status %d, %d %%\n', state, p);
  printf('shuttle progress:    %6.2f us per call (%d calls)\n', 1e6 * t_progress, n);
  printf('empty MEX module:    %6.2f us per call\n', 1e6 * t_mex);
  printf('empty .m function:   %6.2f us per call\n', 1e6 * t_empty);
  printf('countlines(1 line):  %6.2f us per call\n', 1e6 * t_count);
  printf('ratio progress / empty MEX call: %.2f (target <= 2)\n', t_progress / t_mex);
  if with_agent
    s = shuttle('finished', '');
  end
" 2> >(grep -v 'ignoring const execution_exception' >&2)
