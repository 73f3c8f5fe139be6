% idcimport: a clean import in the one-input and the two-input form matches
% every value the file was written from: matrix, all 39 info fields, units
% and message.
[dir, cleanup] = make_test_dir();

f32 = @(x) double(single(x));
word = @(x) typecast(single(x), 'uint32');

t = [45292.0; 45292.25; 45292.5; 45292.75];
channel = [1; 4; 15; 200];
value = single([1.25; -3.5; 7.75; 1e-3]);
rec_word = uint32([0; 1; 4294967295; 77]);
units_in = struct('channel', {1, 4, 2}, 'text', {'P1', 'TOB1', 'ABCDEFG'}, ...
                  'multiplier', {1.5, 1, 0.1}, 'offset', {-0.5, 0, 273.15}, ...
                  'description', {'Pressure', 'Temperature', 'Seven'});
w = uint32([11, hex2dec('02020000'), word(12.5), word(1.75), word(-0.25), word(1000), ...
            word(0.0980665), 7, 8, 9, 10, 4294967295]);
ranges = [-1 1 -2 2 -10 50 -20 60 0 100];

blocks = {
  struct('type', 0, 'text', 'KELLER Reader_ST 1.0')
  struct('type', 1, 'version_minor', 12, 'version_major', 3, 'group', 5, 'class', 21, ...
         'serial_no', 4000000123, 'water_level', 2, 'device_id', 'DCX-22 SG', 'comment', 'Borehole 3, east')
  struct('type', 3, 'mask', 19, 'channels', units_in)
  struct('type', 4, 'words', w, 'mask', 63, 'ranges', ranges)
  struct('type', 5, 'start', 86400 * 10 + 43200, 'stop', 123456789, 'record_mode', 2, ...
         'recorded_channels', 18, 'value1', 0.5, 'value2', 2.5, 'fix_counter', 3600, 'mod_counter', 60, ...
         'mod_channel_low', 9, 'mod_channel', 4, 'fast_mod_counter', 5, 'endless', 1, 'newer', 1)
  struct('type', 6, 'flag', 1)
  struct('type', 7, 'flag', 2)
  struct('type', 8, 'capacity', 73)
  struct('type', 2, 'time', t, 'channel', channel, 'value', value, 'word', rec_word)
};
write_bytes(fullfile(dir, 'full.idc'), idcwrite(blocks));

expected_data = [t + 693960, channel, double(value), double(rec_word)];

e = struct();
e.device_version = '3.12';
e.group = 5;
e.class = 21;
e.serial_no = 4000000123;
e.water_level_configured = 2;
e.device_id = 'DCX-22 SG';
e.comment = 'Borehole 3, east';
e.battery_capacity = 73;
e.available_channels = 63;          % the configuration comes after the channel list
names = {'p1_min', 'p1_max', 'p2_min', 'p2_max', 't_min', 't_max', 'tob1_min', 'tob1_max', 'tob2_min', 'tob2_max'};
for k = 1:10
  e.(names{k}) = ranges(k);
end
e.device_type = 'SG';
e.conversion = 'g';                 % mode 2, byte 3 = 2: the computed case
e.installation_depth = NaN;
e.height_of_wellhead = 1.75;
e.offset = -0.25;
e.water_density = 1000;
e.measured_value = double(single(single(0.0980665) * single(100000) / (single(1000) * single(9.80665))));
e.depth_to_water = 12.5;
e.start_time = 730486 + 10.5;
e.stop_time = 123456789;
e.rec_fast_mod_counter = 5;
e.recorded_channels = 18;
e.record_mode = 2;
e.rec_fix_counter = 3600;
e.rec_mod_counter = 60;
e.rec_mod_channel = 4;
e.rec_endless = 1;
e.water_level_converted = 1;
e.air_pressure_compensated = 0;     % only a stored 1 means yes
e.units = struct('channel', {1, 4, 2}, 'text', {'P1', 'TOB1', 'ABCDEFG'}, ...
                 'offset', {f32(-0.5), 0, f32(273.15)}, 'multiplier', {1.5, 1, f32(0.1)});
assert(numel(fieldnames(e)) == 39);
assert(abs(e.measured_value - 1) < 1e-6);

path = fullfile(dir, 'full.idc');
[d1, info1, msg1] = idcimport(path);
[d2, info2, msg2] = idcimport('full.idc', dir);
forms = {d1, info1, msg1, 'one input'; d2, info2, msg2, 'two inputs'};
for i = 1:2
  [d, info, msg, form] = forms{i, :};
  expect_eq(d, expected_data, [form ' data']);
  idc_expect_info(info, e, form);
  assert(ischar(msg) && isempty(msg), [form ': message not empty: ' msg]);
end

% One output: the matrix only. Two outputs: no message needed.
expect_eq(idcimport(path), expected_data, 'one output');
[d, info] = idcimport('full.idc', [dir '/']);
expect_eq(d, expected_data, 'two outputs, folder with separator');
idc_expect_info(info, e, 'two outputs');

% The example file of the demo imports cleanly.
[d, info, msg] = idcimport(fullfile(getenv('LIMN_SRC'), 'examples', 'sample.idc'));
expect_eq(size(d), [576 4], 'example rows');
expect_eq(msg, '', 'example message');
expect_eq(info.serial_no, 48213, 'example serial');
