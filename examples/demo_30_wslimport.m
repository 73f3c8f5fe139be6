% wslimport: a one-day Level TROLL log, its channels plotted to a PNG.
[data, info, msg] = wslimport(fullfile(pwd, 'sample.wsl'));
if isempty(data)
  error('demo:wslimport', 'import failed: %s', msg);
end
printf('wslimport(''sample.wsl''): %d records of %d channels from %s (serial %d, firmware %.2f)\n', ...
       rows(data), columns(data) - 1, info.device_id, info.serial_no, info.firmware_version);
printf('  %s at %s, log "%s" (%s, every %d s) from %s\n', info.device_name, info.site_name, ...
       info.logname, info.logtype, info.interval, datestr(info.start_time, 'yyyy-mm-dd HH:MM'));
notes = strsplit(info.comment(1:end-1), char(10));   % each note ends with a line feed
printf('  notes:\n');
printf('    %s\n', notes{:});
for k = 2:numel(info.units)
  u = info.units(k);
  printf('  column %d: %s in %s (%s), %.3f .. %.3f\n', u.channel, u.parameter, u.text, u.description, ...
         min(data(:, k)), max(data(:, k)));
end

% One panel per channel over time; the first unit describes the time column.
series = struct('time', {}, 'value', {}, 'label', {});
for k = 2:numel(info.units)
  u = info.units(k);
  series(end + 1) = struct('time', data(:, 1), 'value', data(:, k), ...
                           'label', sprintf('%s (%s)', u.parameter, strtrim(u.text)));
end
limn_plot_series('limnotrace_wsl_demo.png', ...
                 sprintf('%s, serial %d, %s', info.device_id, info.serial_no, info.device_name), ...
                 info.units(1).description, series);
