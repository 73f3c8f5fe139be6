% Importing the WSL log with wslimport and plotting its channels.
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

% Off-screen drawing: one panel per channel over time.
warning('off', 'Octave:gnuplot-graphics');
graphics_toolkit('gnuplot');
fig = figure('visible', 'off');
n = columns(data) - 1;
for k = 1:n
  u = info.units(k + 1);
  subplot(n, 1, k);
  plot(data(:, 1) - data(1, 1), data(:, k + 1));
  ylabel(sprintf('%s (%s)', u.parameter, strtrim(u.text)));
  grid on;
end
t = info.units(1);
xlabel(sprintf('%s: days since %s', t.description, datestr(data(1, 1), 'yyyy-mm-dd HH:MM')));
subplot(n, 1, 1);
title(sprintf('%s, serial %d, %s', info.device_id, info.serial_no, info.device_name));
% scripts/demo.sh names a folder of its own; run alone, the temporary folder.
folder = getenv('LIMN_DEMO_OUT');
if isempty(folder)
  folder = tempdir();
end
png = fullfile(folder, 'limnotrace_wsl_demo.png');
print(fig, png, '-dpng', '-r80');
close(fig);
printf('plot written to %s\n', png);
