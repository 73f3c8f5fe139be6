function png = limn_plot_series(name, heading, time_name, series)
  % Draws one panel per series over time, off screen, into the PNG file NAME
  % in the demo's folder and returns its full path. SERIES is a structure
  % array with the fields time (datenums), value and label (the y axis).
  % The x axis counts days from the earliest time, TIME_NAME before it when
  % not empty.
  warning('off', 'Octave:gnuplot-graphics');
  graphics_toolkit('gnuplot');
  fig = figure('visible', 'off');
  closer = onCleanup(@() close(fig));
  t0 = min(arrayfun(@(s) min(s.time), series));
  n = numel(series);
  for k = 1:n
    subplot(n, 1, k);
    plot(series(k).time - t0, series(k).value);
    ylabel(series(k).label);
    grid on;
  end
  axis_text = sprintf('days since %s', datestr(t0, 'yyyy-mm-dd HH:MM'));
  if ~isempty(time_name)
    axis_text = [time_name ': ' axis_text];
  end
  xlabel(axis_text);
  subplot(n, 1, 1);
  title(heading);
  png = fullfile(limn_demo_folder(), name);
  print(fig, png, '-dpng', '-r80');
  printf('plot written to %s\n', png);
end
