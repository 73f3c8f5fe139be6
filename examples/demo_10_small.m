% Counting the lines of a logger export and tidying a cell array for display.
file = fullfile(pwd, 'station_levels.csv');
[n, msg] = countlines(file);
printf('countlines(''%s'') = %d\n', 'station_levels.csv', n);
if ~isempty(msg)
  printf('  message: %s\n', msg);
end
% A module never raises an error: a bad argument gives the failure value and
% the reason in the last output.
[n, msg] = countlines(42);
printf('countlines(42) = %d (%s)\n', n, msg);

labels = {'', 'h', 'level', []; 'm', int16([]), 'logger 7', logical([])};
tidy = charcells(labels);
printf('charcells: ');
for k = 1:numel(tidy)
  v = tidy{k};
  if ischar(v)
    printf('''%s'' ', v);
  else
    printf('%s(%s) ', class(v), mat2str(v));
  end
end
printf('\n');
