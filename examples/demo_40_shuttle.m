% shuttle: a background download over file://, its progress as a console bar.
% The transfer runs in the agent shuttle64 while Octave polls its progress
% from the shared request table (a local copy is quick: the bar fills in a
% few polls).
src = tempname();
dst = tempname();
mkdir(src);
mkdir(dst);

function t = ifelse_text(condition, yes, no)
  if condition
    t = yes;
  else
    t = no;
  end
end

function remove_dirs(dirs)
  confirm_recursive_rmdir(false);
  for k = 1:numel(dirs)
    rmdir(dirs{k}, 's');
  end
end

cleanup = onCleanup(@() remove_dirs({src, dst}));
name = 'levels_2026.bin';
fid = fopen(fullfile(src, name), 'wb');
fwrite(fid, uint8(mod(0:64 * 2^20 - 1, 251)), 'uint8');
fclose(fid);

settings = {'proto', 'file'; 'hostname', 'localhost'; 'hostdir', [src '/']; 'localdir', [dst '/']};
for i = 1:rows(settings)
  [status, msg] = shuttle('option', settings{i, :});
  if status ~= 0
    error('option %s: %s', settings{i, 1}, msg);
  end
end
[status, msg] = shuttle('download', name);
printf('shuttle(''download'', ''%s'') = %d (4: running), 64 MiB\n', name, status);

width = 40;
progress = 0;
for tick = 1:3000  % at most a minute
  [status, progress, msg] = shuttle('progress', name);
  filled = round(width * double(progress) / 100);
  printf('\r  [%s%s] %3d %%', repmat('#', 1, filled), repmat('.', 1, width - filled), progress);
  fflush(stdout);
  if status ~= 0 && status ~= 4
    break;
  end
  pause(0.02);
end
printf('\n');
[status, progress, msg] = shuttle('clear', name);
printf('shuttle(''clear'', ''%s'') = %d (3: finished), progress %d %%%s\n', name, status, progress, ...
       ifelse_text(isempty(msg), '', [', ' msg]));
same = isequal(fileread(fullfile(src, name)), fileread(fullfile(dst, name)));
printf('the copy is %s the source\n', ifelse_text(same, 'identical to', 'DIFFERENT from'));
status_end = shuttle('finished', 'now');
if status ~= 3 || ~same
  error('the download did not finish: %s', msg);
end
