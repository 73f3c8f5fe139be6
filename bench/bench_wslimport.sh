#!/usr/bin/env bash
# wslimport of a WSL file of 500,000 records and 4 channels against Octave's
# dlmread of the same matrix written as CSV (what a user does with an export
# of the logger maker's software), in one Octave session: both times (best
# and median of six runs) and the ratio, target at least 10. Beside them the
# floor of any import: reading the file's bytes into Octave plus making an
# Octave matrix of the result's size. The three take turns in a rotating
# order: on this virtual machine a fresh page costs tens of microseconds
# under load, and whether a step gets fresh pages or reuses those the step
# before it freed decides its time more than its own work does (a fixed
# order once printed a floor of 150 ms that takes 3 ms after an import).
# The page faults each step took in Octave are printed beside it. Then the
# fixed cost of one call on a 3-record file (agent start, pipes, block, the
# agent's end), target under 20 ms.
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
function a = load_average()
  f = strsplit(fileread('/proc/loadavg'), ' ');
  a = strjoin(f(1:3), ' ');
end
% Page faults of this process so far: a fresh page costs dear on a virtual
% machine, and how many a step takes depends on what the step before it
% left in Octave's heap.
function n = faults()
  s = fileread('/proc/self/stat');
  f = strsplit(s(find(s == ')', 1, 'last') + 2:end), ' ');
  n = str2double(f{8});
end
load_before = load_average();
wsl = dir('$tmp/big.wsl');
steps = {'wslimport', 'dlmread', 'floor'};
% Each step runs in every place of the cycle in turn, so no step always
% follows the one whose freed memory helps or hurts it most.
orders = [1 2 3; 2 3 1; 3 1 2];
runs = 2 * rows(orders);
t = zeros(runs, 3); pf = zeros(runs, 3);
for r = 1:runs
  for s = orders(mod(r - 1, rows(orders)) + 1, :)
    f0 = faults();
    switch s
      case 1
        tic; [d, ~, msg] = wslimport('$tmp/big.wsl'); t(r, s) = toc;
        assert(isempty(msg) && rows(d) == 500000);
        clear d;
      case 2
        tic; c = dlmread('$tmp/big.csv', ','); t(r, s) = toc;
        assert(isequal(size(c), [500000 5]));
        clear c;
      case 3
        % The file's bytes as doubles (no conversion per element) and a
        % matrix of the result's size; Octave's zeros writes every element,
        % so its pages are touched as the import's are.
        tic;
        fid = fopen('$tmp/big.wsl', 'r');
        b = fread(fid, floor(wsl.bytes / 8), '*double');
        fclose(fid);
        z = zeros(500000, 5);
        t(r, s) = toc;
        assert(numel(b) == floor(wsl.bytes / 8));
        clear b z;
    end
    pf(r, s) = faults() - f0;
  end
end
printf('file:        500000 records x 4 channels, %.1f MB; CSV of the same %.1f MB\n', wsl.bytes / 1e6, csv.bytes / 1e6);
printf('load average before: %s; after: %s\n', load_before, load_average());
for s = 1:3
  printf('%-12s best %6.1f ms, median %6.1f ms of %d (page faults in Octave, median: %d)\n', [steps{s} ':'], ...
         1000 * min(t(:, s)), 1000 * median(t(:, s)), runs, round(median(pf(:, s))));
end
printf('ratio:       %.1f times faster by the best, %.1f by the medians (target >= 10)\n', ...
       min(t(:, 2)) / min(t(:, 1)), median(t(:, 2)) / median(t(:, 1)));
printf('floor:       the file read into Octave + zeros(500000, 5); import / floor %.1f (best), %.1f (medians)\n', ...
       min(t(:, 1)) / min(t(:, 3)), median(t(:, 1)) / median(t(:, 3)));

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
