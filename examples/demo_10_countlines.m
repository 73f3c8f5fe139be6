% countlines: the lines of a logger export, and what a bad argument returns.
file = fullfile(pwd, 'station_levels.csv');
[n, msg] = countlines(file);
printf('countlines(''%s'') = %d\n', 'station_levels.csv', n);
if n < 0
  error('demo:countlines', 'countlines: %s', msg);
end
if ~isempty(msg)
  printf('  message: %s\n', msg);   % the file's last line has no line feed
end
% A module never raises an error: a bad argument gives the failure value and
% the reason in the last output.
[n, msg] = countlines(42);
printf('countlines(42) = %d (%s)\n', n, msg);
