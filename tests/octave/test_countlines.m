% countlines: counts, warnings and every failure the module reports.
[dir, cleanup] = make_test_dir();
lf = char(10); cr = char(13);
incomplete = 'Incomplete last line found.';
block = 65536;

% A block of text with a single line feed near its start.
one_block = repmat('x', 1, block); one_block(100) = lf;

cases = {
  % content,                                 count, message
  '',                                          0,    ''
  ['a' lf 'b' lf],                             2,    ''
  ['a' lf 'b'],                                2,    incomplete
  ['a' cr lf 'b' cr lf],                       2,    ''
  ['a' lf cr lf char(9)],                      2,    ''
  ['a' lf '   '],                              2,    incomplete
  cr,                                          0,    ''
  ['a' lf char([200 7 127])],                  1,    ''
  one_block,                                   2,    incomplete
  [one_block(1:end-1) lf],                     2,    ''
  % the open last line starts in one block and ends in the next
  [one_block(1:end-3) lf 'ab' cr],             3,    incomplete
  [repmat(['abc' lf], 1, 50000)],              50000, ''
};
for i = 1:rows(cases)
  f = fullfile(dir, sprintf('case%02d.txt', i));
  write_bytes(f, cases{i, 1});
  [n, msg] = countlines(f);
  expect_eq(n, int32(cases{i, 2}), sprintf('case %d count', i));
  expect_eq(msg, cases{i, 3}, sprintf('case %d message', i));
end

% Beyond 32-bit sizes: a sparse file of 4.5 GiB with lines near its start,
% past 2 GiB, past 4 GiB, and an open last line at its end.
big = fullfile(dir, 'big.txt');
tail = 'open end';
big_size = 4.5 * 2^30 + numel(tail);
assert(system(sprintf('truncate -s %d "%s"', big_size, big)) == 0, 'truncate failed');
fid = fopen(big, 'r+b');
for part = {0, ['first' lf]; 2.5 * 2^30, ['middle' lf]; 4.25 * 2^30, ['late' lf]; 4.5 * 2^30, tail}'
  assert(fseek(fid, part{1}, 'bof') == 0, 'seek failed');
  fwrite(fid, part{2}, 'char');
end
fclose(fid);
info = stat(big);
expect_eq(info.size, big_size, 'sparse file size');
[n, msg] = countlines(big);
expect_eq(n, int32(4), 'sparse 4.5 GiB count');
expect_eq(msg, incomplete, 'sparse 4.5 GiB message');
delete(big);

% One output: the count only, also as ans.
f = fullfile(dir, 'case02.txt');
expect_eq(countlines(f), int32(2), 'single output');
countlines(f);
expect_eq(ans, int32(2), 'ans');

% A missing file.
missing = fullfile(dir, 'no such file.txt');
[n, msg] = countlines(missing);
expect_eq(n, int32(-1), 'missing count');
expect_eq(msg, sprintf('File %s not found!', missing), 'missing message');

% A file that exists but cannot be opened for reading (write-only even for
% root).
unreadable = '/proc/sys/vm/drop_caches';
if exist(unreadable, 'file')
  [n, msg] = countlines(unreadable);
  expect_eq(n, int32(-1), 'unreadable count');
  expect_eq(msg, sprintf('Fopen( ''%s'') failed.', unreadable), 'unreadable message');
else
  disp('skipped: no write-only file to provoke a failed open');
end

% A folder is not a file to open.
[n, msg] = countlines(dir);
expect_eq(n, int32(-1), 'folder count');
expect_eq(msg, sprintf('Fopen( ''%s'') failed.', dir), 'folder message');

% A read error: the process's own memory file opens, but its first page is
% not mapped.
[n, msg] = countlines('/proc/self/mem');
expect_eq(n, int32(0), 'read error count');
expect_eq(msg, 'Function Fread() failed returning 5: Input/output error', 'read error message');

% Argument errors (every output assigned: -1, the message last) are in the
% table of test_argument_errors.m, the 400-character name among them; 399
% characters are accepted.
name399 = repmat('n', 1, 399);
[n, msg] = countlines(name399);
expect_eq(n, int32(-1), '399-character name');
% The message itself is bounded by the library's 400 characters.
full = sprintf('File %s not found!', name399);
expect_eq(msg, full(1:400), '399-character message, cut');
