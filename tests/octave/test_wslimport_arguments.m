% wslimport's argument errors and files it cannot read: every requested
% output is assigned, data and info are empty texts, the message last.
[dir, cleanup] = make_test_dir();
assert(isempty(wsl_agent_pids()), 'no agent before the first call');
exists = fullfile(dir, 'exists.wsl');
write_bytes(exists, uint8('not a log'));

function expect_refused(out, message, what)
  expect_eq(out{1}, '', [what ': data']);
  if numel(out) >= 3
    expect_eq(out{2}, '', [what ': info']);
  end
  expect_eq(out{end}, message, [what ': message']);
end

long = ['/' repmat('a', 1, 600)];
cases = {
  % what,                  call,                                     message
  'no input',              @() wslimport(),                          'One input arguments required.'
  'two inputs',            @() wslimport(exists, exists),            'One input arguments required.'
  'number',                @() wslimport(42),                        'File name argument required.'
  'cell',                  @() wslimport({exists}),                  'File name argument required.'
  'NUL in the name',       @() wslimport([exists char(0) 'x']),      'Input must not contain NUL characters.'
  'LF in the name',        @() wslimport([exists char(10)]),         'File name must not contain line breaks.'
  'CR at the end',         @() wslimport([exists char(13)]),         'File name must not contain line breaks.'
  'name too long',         @() wslimport(long),                      'Input data too long (max. 513 B).'
  'missing file',          @() wslimport([dir '/none.wsl']),         ['Input file ' dir '/none.wsl not found.']
};
for i = 1:rows(cases)
  out = cell(1, 3);
  [out{:}] = cases{i, 2}();
  expect_refused(out, cases{i, 3}, cases{i, 1});
end

% Four outputs: refused, the message still last.
out = cell(1, 4);
[out{:}] = wslimport(exists);
expect_eq(out{4}, 'One, two or three output arguments required.', 'four outputs');
expect_eq(out{1}, '', 'four outputs: data');

% No file is read but a regular one: a folder, a device, a FIFO are refused
% by the agent at once, without blocking.
fifo = fullfile(dir, 'pipe.wsl');
assert(system(sprintf('mkfifo ''%s''', fifo)) == 0);
unopenable = 'Error -2130575356: unable to load log file.';
for f = {dir, '/dev/zero', fifo}
  out = call_bounded(sprintf('wslimport(''%s'')', f{1}), 3, 60);
  expect_refused(out, unopenable, f{1});
end

% Not a log: the reader's message comes back, and it is printed.
printed = evalc('[d, info, msg] = wslimport(exists);');
expect_refused({d, info, msg}, 'Error -2130575355: unable to load log file.', 'not a log');
expect_eq(printed, ['Error: ' msg '. ' char(10)], 'printed message');
wsl_expect_clean(wsl_agent_pids(), 'after the refusals');

% help wslimport: the usage, every info field and unit field, an example.
text = evalc('help wslimport');
words = {'[data, info, msg] = wslimport(file)', 'device_id', 'serial_no', 'firmware_version', 'latitude', ...
         'longitude', 'elevation', 'device_name', 'site_name', 'logtype', 'logname', 'start_time', ...
         'stop_time', 'recorded_channels', 'interval', 'duration', 'avg_count', 'sample_interval', ...
         'comment', 'units', 'channel', 'text', 'description', 'parameter', 'sensor', 'Example:'};
for w = words
  assert(~isempty(strfind(text, w{1})), 'help wslimport lacks "%s"', w{1});
end
