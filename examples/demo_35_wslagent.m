% wslagent32, wslimport's agent, in its test mode: its reply lines for that log.
% Runs wslagent32 as a user would, gives it the file name and reads its reply
% lines; its prompt on standard error is kept for a failure report.
agent = fullfile(fileparts(which('countlines')), 'wslagent32');
file = fullfile(pwd, 'sample.wsl');
zone = 'CET-1CEST,M3.5.0,M10.5.0/3';
shq = @(s) ['''' strrep(s, '''', '''\''''') ''''];  % one shell word

% The agent keeps a log under XDG_CONFIG_HOME: give it a folder of its own.
config = tempname();
if ~mkdir(config)
  error('demo:wsl', 'cannot create %s', config);
end
unwind_protect
  errors = fullfile(config, 'stderr.txt');
  cmd = sprintf('printf ''%%s\\n'' %s | XDG_CONFIG_HOME=%s TZ=%s LC_ALL=C %s 2>%s', ...
                shq(file), shq(config), shq(zone), shq(agent), shq(errors));
  [status, out] = system(cmd);
  err = fileread(errors);
unwind_protect_cleanup
  confirm_recursive_rmdir(false, 'local');
  rmdir(config, 's');
end_unwind_protect

lines = strtrim(strsplit(out, "\n"));
if status ~= 0
  error('demo:wsl', 'wslagent32 ended with status %d:\n%s%s', status, out, err);
end
if ~any(strcmp(lines, 'END'))
  error('demo:wsl', 'wslagent32 sent no END line:\n%s', out);
end

% Lines 03-05, 10 and 11 carry doubles as 16 hex digits (little-endian).
hexdouble = @(h) typecast(uint8(hex2dec(reshape(h, 2, [])')), 'double');
% Lines 10 and 11 (first and last record) carry doubles as 16 hex digits
% (little-endian); the other device lines are counted only.
hexdouble = @(h) typecast(uint8(hex2dec(reshape(h, 2, [])')), 'double');
printf('wslagent32 on sample.wsl (TZ=%s):\n', zone);
device = lines(strncmp(lines, 'DEVICE_INFO ', 12));
for k = 1:numel(device)
  line = device{k};
  switch str2double(line(13:14))
    case {0, 1}
      printf('  %s\n', line);
    case {10, 11}
      printf('  %s  (%s)\n', line, datestr(hexdouble(line(16:end)), 'yyyy-mm-dd HH:MM'));
  end
end
printf('  %d DEVICE_INFO lines, %d UNIT_INFO lines\n', numel(device), nnz(strncmp(lines, 'UNIT_INFO ', 10)));
data = lines(strncmp(lines, 'DATA ', 5));
if isempty(data)
  error('demo:wsl', 'wslagent32 sent no DATA line:\n%s', out);
end
printf('  %s\n', data{:});
