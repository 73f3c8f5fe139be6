% winacct: who I am, my groups, my rights on a file, a file held open against writers.
% The file lives in the demo's folder and is removed at the end, held or not.
me = winacct('get_user');
if isempty(me)
  error('demo:winacct', 'get_user failed');
end
[groups, msg] = winacct('get_memberships', me);
if isempty(groups)
  error('demo:winacct', 'get_memberships: %s', msg);
end
printf('winacct(''get_user'') = ''%s'', member of: %s\n', me, strjoin(groups', ', '));

folder = limn_demo_folder();
file = fullfile(folder, 'winacct_demo.csv');
fid = fopen(file, 'w');
if fid < 0
  error('demo:winacct', 'cannot create %s', file);
end
fprintf(fid, 'timestamp;level_m\n2026-06-01 00:00;2.314\n');
fclose(fid);
held = -1;
unwind_protect
  [rights, msg] = winacct('get_permission', file, me);
  if ~isstruct(rights)
    error('demo:winacct', 'get_permission: %s', msg);
  end
  names = fieldnames(rights);
  granted = names(cellfun(@(f) rights.(f), names));
  printf('rights of %s on %s:\n  %s\n', me, file, strjoin(granted', ' '));

  % Share mode 32 denies writing to every other open through winacct.
  [held, msg] = winacct('open_file', file, 'rb', 32);
  if held < 0
    error('demo:winacct', 'open_file: %s', msg);
  end
  printf('open_file(..., ''rb'', 32 deny write) = %d\n', held);
  open = winacct('get_open_files', 'localhost', folder);
  for k = 1:numel(open)
    printf('  held open: %s by %s (%s)\n', open{k}.file, open{k}.user, open{k}.permissions);
  end
  [writer, msg] = winacct('open_file', file, 'r+b', 64);
  printf('a second open for writing = %d: %s\n', writer, msg);
  if writer >= 0
    winacct('close_file', writer);
    error('demo:winacct', 'the second open should have failed');
  end
  [reader, msg] = winacct('open_file', file, 'rb', 64);
  printf('a second open for reading = %d %s\n', reader, msg);
  winacct('close_file', reader);
  winacct('close_file', held);
  held = -1;
  [writer, msg] = winacct('open_file', file, 'r+b', 64);
  printf('after close_file, an open for writing = %d %s\n', writer, msg);
  winacct('close_file', writer);
  if reader < 0 || writer < 0
    error('demo:winacct', 'an open that should work failed');
  end
unwind_protect_cleanup
  if held >= 0
    winacct('close_file', held);
  end
  delete(file);
end_unwind_protect
printf('%s removed\n', file);
