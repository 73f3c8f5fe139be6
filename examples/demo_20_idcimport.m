% idcimport: a Keller IDC logger file, its measured series plotted to a PNG.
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
  printf('  channel %d, %s: %d values, %.3f .. %.3f\n', u.channel, limn_idc_label(u), nnz(sel), ...
         min(data(sel, 3)), max(data(sel, 3)));
end

% One panel per channel over time.
series = struct('time', {}, 'value', {}, 'label', {});
for u = info.units
  sel = data(:, 2) == u.channel;
  series(end + 1) = struct('time', data(sel, 1), 'value', data(sel, 3), 'label', limn_idc_label(u));
end
limn_plot_series('limnotrace_idc_demo.png', sprintf('%s, serial %d', info.device_id, info.serial_no), '', series);
