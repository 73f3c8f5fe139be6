% idcimport: every failure of the reader and of the front end, each with its
% message and outputs. Failures return 0 as data (argument errors too, so
% that the message reaches the caller) and an info structure with empty
% fields.
[dir, cleanup] = make_test_dir();
corrupt = 'File appears to be corrupt (data check sum is invalid).';
ident = struct('type', 0, 'text', 'Reader_ST');
dev = struct('type', 1, 'version_minor', 0, 'version_major', 4, 'group', 1, 'class', 2, ...
             'serial_no', 77, 'water_level', 0, 'device_id', 'ID', 'comment', '');
data = @(n, count) struct('type', 2, 'time', (1:n)', 'channel', ones(n, 1), 'value', zeros(n, 1), ...
                          'word', zeros(n, 1), 'count', count);
good = idcwrite({ident, dev, data(3, 3)});
swapped = good; swapped(end-1:end) = good([end end-1]);
assert(~isequal(swapped, good));

function expect_failed(d, info, msg, message, what)
  expect_eq(d, 0, [what ': data']);
  expect_eq(msg, message, [what ': message']);
  assert(isstruct(info) && numel(fieldnames(info)) == 39, [what ': info shape']);
  assert(all(structfun(@isempty, info)), [what ': info fields not empty']);
end

% Reader failures, each from a file written for it.
cases = {
  % name,                 bytes,                                                  message
  'check sum swapped',    swapped,                                                corrupt
  'marker cut short',     idcwrite({struct('type', 0, 'text', 'xx Reader_S xx'), dev}), 'File is invalid!!!'
  'truncated file',       good(1:end-20),                                         corrupt
  'negative record count', idcwrite({ident, data(2, -1)}),                        'Invalid record count -1 in data block.'
  'count beyond the file', idcwrite({ident, data(2, 2147483647)}),                corrupt
};
for i = 1:rows(cases)
  f = fullfile(dir, sprintf('fail%d.idc', i));
  write_bytes(f, cases{i, 2});
  [d, info, msg] = idcimport(f);
  expect_failed(d, info, msg, cases{i, 3}, cases{i, 1});
end

% A path that exists but cannot be opened as a file.
[d, info, msg] = idcimport(dir);
expect_failed(d, info, msg, sprintf('Fopen( ''%s'') failed.', dir), 'folder');

% A body longer than its declared length: reading goes on, the import succeeds.
f = fullfile(dir, 'short.idc');
dev_short = dev; dev_short.length = 4;
write_bytes(f, idcwrite({ident, dev_short, data(3, 3)}));
[d, info, msg] = idcimport(f);
expect_eq(msg, 'Data block is too short', 'short block message');
expect_eq(size(d), [3 4], 'short block data');
expect_eq(info.serial_no, 77, 'short block serial');

% Front end: missing file, in both forms.
missing = fullfile(dir, 'x.idc');
[d, info, msg] = idcimport(missing);
expect_failed(d, info, msg, sprintf('File %s not found.', missing), 'missing file');
[d, info, msg] = idcimport('x.idc', dir);
expect_failed(d, info, msg, sprintf('File %s/x.idc not found.', dir), 'missing file, two inputs');
expect_eq(idcimport(missing), 0, 'missing file, one output');

% Front end: argument errors (counts, non-texts, the name in the room the
% folder leaves) are in the table of test_argument_errors.m.
f = fullfile(dir, 'good.idc');
write_bytes(f, good);
module = which('idcimport');

% The exported reader, called directly: its own checks that the front end's
% argument and existence checks otherwise come before.
[result, d, msg] = idcreadprobe(module, '');
expect_eq([result, isempty(d)], [-1, true], 'reader, empty path');
expect_eq(msg, 'ERROR: Filename not valid !', 'reader, empty path message');
[result, d, msg] = idcreadprobe(module, missing);
expect_eq(result, -1, 'reader, missing file');
expect_eq(msg, sprintf('File %s not found!', missing), 'reader, missing file message');
[result, d, msg, serial, nch] = idcreadprobe(module, f);
expect_eq([result, size(d), serial, nch], [0, 3, 4, 77, 0], 'reader, sound file');
expect_eq(msg, '', 'reader, sound file message');
