% Importing a Keller IDC logger file and plotting its measured series.
[data, info, msg] = idcimport('sample.idc', pwd);
if ~isempty(msg)
  printf('idcimport message: %s\n', msg);
end
if isequal(data, 0)
  error('demo:idc', 'import failed: %s', msg);
end
printf('idcimport(''sample.idc''): %d records from device %s (serial %d, version %s)\n', ...
       rows(data), info.device_id, info.serial_no, info.device_version);
printf('  comment: %s; battery %d %%\n', info.comment, info.battery_capacity);
printf('  recording from %s, every %d s\n', datestr(info.start_time, 'yyyy-mm-dd HH:MM'), info.rec_fix_counter);
printf('  level conversion "%s", installation depth %.2f m, water density %.1f kg/m3\n', ...
       info.conversion, info.installation_depth, info.water_density);
for u = info.units
  sel = data(:, 2) == u.channel;
  printf('  channel %d (%s): %d values, %.3f .. %.3f\n', u.channel, u.text, nnz(sel), ...
         min(data(sel, 3)), max(data(sel, 3)));
end

% Off-screen drawing: one panel per channel over time.
warning('off', 'Octave:gnuplot-graphics');
graphics_toolkit('gnuplot');
fig = figure('visible', 'off');
n = numel(info.units);
for k = 1:n
  u = info.units(k);
  sel = data(:, 2) == u.channel;
  subplot(n, 1, k);
  plot(data(sel, 1) - data(1, 1), data(sel, 3));
  ylabel(u.text);
  grid on;
end
xlabel(sprintf('days since %s', datestr(data(1, 1), 'yyyy-mm-dd HH:MM')));
subplot(n, 1, 1);
title(sprintf('%s, serial %d', info.device_id, info.serial_no));
% scripts/demo.sh names a folder of its own; run alone, the temporary folder.
folder = getenv('LIMN_DEMO_OUT');
if isempty(folder)
  folder = tempdir();
end
png = fullfile(folder, 'limnotrace_idc_demo.png');
print(fig, png, '-dpng', '-r80');
close(fig);
printf('plot written to %s\n', png);
