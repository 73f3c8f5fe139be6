#!/usr/bin/env bash
# idcimport on an IDC file of 2,000,000 records (about 48 MB) against reading
# the same file into memory with fread, in one Octave session. Prints both
# times (best of several runs) and their ratio; the target is 3 or less.
# Usage: bench_idc.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:-build}")
for m in "$build/bin/idcimport.mex" "$build/tests/mex/idcwrite.mex"; do
  [ -e "$m" ] || { echo "missing $m: build first" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
file=$tmp/bench.idc

octave-cli --norc --no-history --quiet --eval "
addpath('$build/bin'); addpath('$build/tests/mex');
n = 2000000;
k = (0:n-1)';
blocks = {struct('type', 0, 'text', 'Reader_ST'), ...
          struct('type', 1, 'version_minor', 0, 'version_major', 5, 'group', 5, 'class', 20, ...
                 'serial_no', 1, 'water_level', 0, 'device_id', 'bench', 'comment', ''), ...
          struct('type', 2, 'time', 45292 + floor(k / 2) / 96, 'channel', 1 + 3 * mod(k, 2), ...
                 'value', single(sin(k / 500)), 'word', k)};
fid = fopen('$file', 'wb');
fwrite(fid, idcwrite(blocks), 'uint8');
fclose(fid);
clear blocks k;
info = dir('$file');
runs = 5;
t_import = Inf; t_fread = Inf; t_zeros = Inf;
for r = 1:runs
  tic; [d, ~, msg] = idcimport('$file'); t = toc;
  assert(isempty(msg) && rows(d) == n, ['import failed: ' msg]);
  t_import = min(t_import, t); clear d;
  tic; fid = fopen('$file', 'rb'); b = fread(fid, Inf, 'uint8=>uint8'); fclose(fid); t = toc;
  assert(numel(b) == info.bytes);
  t_fread = min(t_fread, t); clear b;
  % What a matrix of the result's size costs by itself (64 MB of doubles).
  tic; z = zeros(n, 4); z(end) = 1; t = toc;
  t_zeros = min(t_zeros, t); clear z;
end
printf('file:      %d records, %.1f MB\n', n, info.bytes / 1e6);
printf('idcimport: %.1f ms (best of %d)\n', 1000 * t_import, runs);
printf('fread:     %.1f ms (best of %d)\n', 1000 * t_fread, runs);
printf('zeros(n,4): %.1f ms (the result matrix alone, for scale)\n', 1000 * t_zeros);
printf('ratio:     %.2f (target <= 3)\n', t_import / t_fread);
" 2> >(grep -v 'ignoring const execution_exception' >&2)
