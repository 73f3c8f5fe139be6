#!/usr/bin/env bash
# wslimport of a WSL file of 500,000 records and 4 channels against Octave's
# dlmread of the same matrix written as CSV (what a user does with an export
# of the logger maker's software), in one Octave session: both times (best
# of several runs) and the ratio, target at least 10. Beside them the floor
# of any import: reading the file's bytes into Octave plus making an Octave
# matrix of the result's size. Then the fixed cost of one call on a
# 3-record file (agent start, pipes, block, the agent's end), target under
# 20 ms.
# Usage: bench_wslimport.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:-build}")
for f in "$build/bin/wslimport.mex" "$build/bin/wslagent32" "$build/bench/wsl_import_files"; do
  [ -e "$f" ] || { echo "missing $f: build first" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/bench/wsl_import_files" "$tmp"
mkdir -p "$tmp/config"

XDG_CONFIG_HOME=$tmp/config octave-cli --norc --no-history --quiet --eval "
addpath('$build/bin');
[d, ~, msg] = wslimport('$tmp/big.wsl');
assert(isempty(msg) && isequal(size(d), [500000 5]), ['import failed: ' msg]);
fid = fopen('$tmp/big.csv', 'w');
fprintf(fid, '%.10f,%.7g,%.7g,%.7g,%.7g\n', d');
fclose(fid);
csv = dir('$tmp/big.csv');
clear d;
runs = 5;
wsl = dir('$tmp/big.wsl');
t_import = Inf; t_dlm = Inf; t_floor = Inf;
for r = 1:runs
  tic; [d, ~, msg] = wslimport('$tmp/big.wsl'); t = toc;
  assert(isempty(msg) && rows(d) == 500000);
  t_import = min(t_import, t); clear d;
  tic; c = dlmread('$tmp/big.csv', ','); t = toc;
  assert(isequal(size(c), [500000 5]));
  t_dlm = min(t_dlm, t); clear c;
  % The bytes as doubles: read without a conversion per element.
  tic;
  fid = fopen('$tmp/big.wsl', 'r');
  b = fread(fid, floor(wsl.bytes / 8), '*double');
  fclose(fid);
  z = zeros(500000, 5);
  t = toc;
  assert(numel(b) == floor(wsl.bytes / 8));
  t_floor = min(t_floor, t); clear b z;
end
printf('file:        500000 records x 4 channels, %.1f MB; CSV of the same %.1f MB\n', wsl.bytes / 1e6, csv.bytes / 1e6);
printf('wslimport:   %.1f ms (best of %d)\n', 1000 * t_import, runs);
printf('dlmread:     %.1f ms (best of %d)\n', 1000 * t_dlm, runs);
printf('ratio:       %.1f times faster (target >= 10)\n', t_dlm / t_import);
printf('floor:       %.1f ms (best of %d): the file read into Octave + zeros(500000, 5)\n', 1000 * t_floor, runs);
printf('import / floor: %.1f\n', t_import / t_floor);

calls = 50;
wslimport('$tmp/tiny.wsl');
tic;
for r = 1:calls
  [d, ~, msg] = wslimport('$tmp/tiny.wsl');
end
t = toc / calls;
assert(isempty(msg) && isequal(size(d), [3 2]), ['tiny import failed: ' msg]);
printf('one call:    %.2f ms on a 3-record file (mean of %d; target < 20 ms)\n', 1000 * t, calls);
% For scale: what starting any process costs on this machine now.
tic;
for r = 1:calls
  system('true');
end
printf('for scale:   %.2f ms for system(''true'') (a shell started, mean of %d)\n', 1000 * toc / calls, calls);
" 2> >(grep -v 'ignoring const execution_exception' >&2)
