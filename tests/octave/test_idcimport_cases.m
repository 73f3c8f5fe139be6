% idcimport: edge cases of the reader and of the derived info fields.
[dir, cleanup] = make_test_dir();
word = @(x) typecast(single(x), 'uint32');
ident = struct('type', 0, 'text', 'Reader_ST');
dev = @(major, minor) struct('type', 1, 'version_minor', minor, 'version_major', major, 'group', 1, ...
                             'class', 2, 'serial_no', 9, 'water_level', 0, 'device_id', 'ID', 'comment', '');
one_record = struct('type', 2, 'time', 0, 'channel', 3, 'value', 2.5, 'word', 1);

function [d, info, msg] = import_blocks(dir, name, blocks)
  f = fullfile(dir, [name '.idc']);
  write_bytes(f, idcwrite(blocks));
  [d, info, msg] = idcimport(f);
end

% Time stamp 0.0 is serial date 693960; a stored start of 0 is 730486; the
% stop value stays as stored; no channel list gives a 1-by-0 units array.
[d, info, msg] = import_blocks(dir, 'zero', {ident, dev(4, 0), ...
    struct('type', 5, 'start', 0, 'stop', 4000000000, 'newer', 1), one_record});
expect_eq(d, [693960 3 2.5 1], 'time stamp 0');
expect_eq(info.start_time, 730486, 'start time 0');
expect_eq(info.stop_time, 4000000000, 'stop value');
expect_eq(size(info.units), [1 0], 'units without channel list');
expect_eq(fieldnames(info.units), {'channel'; 'text'; 'offset'; 'multiplier'}, 'units fields');
expect_eq(msg, '', 'clean message');

% Level conversion: W1 bytes 0..3 (byte 0 stored first).
cases = {
  % W1,           conversion, type, installation, height, offset, density, measured, depth
  hex2dec('00000001'), 'o', 'VG', NaN, NaN, NaN, NaN, NaN, NaN
  hex2dec('01000000'), 'e', 'SG', NaN, NaN, NaN, NaN, NaN, NaN
  hex2dec('00010000'), 'f', 'VG', 12.5, NaN, NaN, 1000, NaN, NaN
  hex2dec('00010100'), 'f', 'VG', NaN, NaN, NaN, 1000, 1, 12.5
  hex2dec('02020000'), 'g', 'SG', NaN, 1.75, -0.25, 1000, 1, 12.5
  hex2dec('01020000'), 'g', 'SG', 12.5, 1.75, -0.25, 1000, NaN, NaN
  hex2dec('00050000'), '',  'VG', NaN, NaN, NaN, NaN, NaN, NaN
};
fields = {'installation_depth', 'height_of_wellhead', 'offset', 'water_density', 'measured_value', 'depth_to_water'};
for i = 1:rows(cases)
  w = uint32([0, cases{i, 1}, word(12.5), word(1.75), word(-0.25), word(1000), word(0.0980665), 0, 0, 0, 0, 0]);
  [d, info] = import_blocks(dir, sprintf('level%d', i), {struct('type', 4, 'words', w, 'mask', 0)});
  what = sprintf('W1 %08X', cases{i, 1});
  expect_eq(info.conversion, cases{i, 2}, [what ' conversion']);
  expect_eq(info.device_type, cases{i, 3}, [what ' device type']);
  for k = 1:6
    want = cases{i, 3 + k};
    got = info.(fields{k});
    if isnan(want)
      assert(isnan(got), sprintf('%s %s: expected NaN, got %g', what, fields{k}, got));
    else
      assert(abs(got - want) < 1e-6, sprintf('%s %s: expected %g, got %g', what, fields{k}, want, got));
    end
  end
end

% Version 3.9 reads the recording settings in the older layout (counters in
% one word), 3.10 in the newer.
layouts = {3, 9, 0; 3, 10, 1; 4, 0, 1};
for i = 1:rows(layouts)
  rec = struct('type', 5, 'fix_counter', 300, 'mod_counter', 20, 'mod_channel', 2, ...
               'fast_mod_counter', 4, 'endless', 1, 'newer', layouts{i, 3});
  [d, info] = import_blocks(dir, sprintf('layout%d', i), {dev(layouts{i, 1}, layouts{i, 2}), rec});
  what = sprintf('version %d.%d', layouts{i, 1}, layouts{i, 2});
  expect_eq(info.device_version, what(9:end), [what ' text']);
  expect_eq([info.rec_fix_counter, info.rec_mod_counter, info.rec_mod_channel, info.rec_fast_mod_counter, ...
             info.rec_endless], [300 20 2 4 1], what);
end

% Reading past the end: an empty file is one end block, the import succeeds
% without records and leaves the end-of-input note.
f = fullfile(dir, 'empty.idc');
write_bytes(f, []);
[d, info, msg] = idcimport(f);
expect_eq(d, zeros(0, 4), 'empty file data');
expect_eq(msg, 'Input at end of file: ', 'empty file message');
expect_eq(info.serial_no, 0, 'empty file serial');

% An end block first: no check sum is looked at.
[d, info, msg] = import_blocks(dir, 'endfirst', {struct('type', 255), dev(4, 0)});
expect_eq(d, zeros(0, 4), 'end block data');
expect_eq(info.serial_no, 0, 'end block stops reading');
expect_eq(msg, '', 'end block message');

% Unknown blocks are skipped with their bytes in the check sum; texts keep
% only printable bytes.
named = dev(4, 0); named.device_id = uint8([65 31 66 196 67]);
[d, info, msg] = import_blocks(dir, 'skip', {struct('type', 9, 'body', uint8(1:10)), named, one_record});
expect_eq(msg, '', 'skipped block message');
expect_eq(info.device_id, 'ABC', 'filtered text');
expect_eq(size(d), [1 4], 'skipped block data');

% A second data block replaces the matrix.
later = struct('type', 2, 'time', [1; 2], 'channel', [7; 8], 'value', [1; 2], 'word', [5; 6]);
[d, info, msg] = import_blocks(dir, 'twice', {one_record, later});
expect_eq(d, [693961 7 1 5; 693962 8 2 6], 'second data block');
