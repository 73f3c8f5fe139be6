% Faults during downloads from nginx on loopback, each with nothing lost
% and nothing left behind: the server killed mid-download, the disk full
% (a 1 MiB tmpfs mounted here), the agent killed (by SIGTERM and by
% SIGKILL) while transfers run, and the module unloaded while transfers
% run. An older local file keeps its content through every failure.
function test_shuttle_faults()
  [root, cleanup] = make_test_dir();
  local = fullfile(root, 'local');
  web = fullfile(root, 'web');
  cellfun(@mkdir, {local, web});
  % Apart from the test folder, so the removal of that never meets it.
  small = tempname();
  mkdir(small);
  [mount_rc, mount_error] = system(sprintf('mount -t tmpfs -o size=1m limnt_small "%s" 2>&1', small));
  if mount_rc == 0
    mounted = onCleanup(@() system(sprintf('umount -l "%s"; rmdir "%s"', small, small)));
  else
    rmdir(small);
  end
  % Slow under /slow/ (30 MB files there), so a transfer is surely still
% running.
  write_bytes(fullfile(web, 'site-slow.conf'), 'location /slow/ { limit_rate 200k; }');
  [port, nginx] = loopback_server('nginx', web);
  mkdir(fullfile(web, 'www', 'slow'));
  data = uint8(randi([0 255], 1, 3e6));
  write_bytes(fullfile(web, 'www', 'slow', 'levels.bin'), data);
  write_bytes(fullfile(web, 'www', 'levels.bin'), data);
  for k = 1:3
    system(sprintf('truncate -s 30M "%s"', fullfile(web, 'www', 'slow', sprintf('slow%d.bin', k))));
  end
  old = uint8('the older levels, kept');
  http = @(dir, host_dir) {'proto', 'http'; 'hostname', '127.0.0.1'; 'hostport', port; 'hostdir', host_dir; ...
                           'localdir', [dir '/']};

  % ---- the server goes away mid-download (and mid-upload) -------------------
  write_bytes(fullfile(local, 'levels.bin'), old);
  up = uint8(randi([0 255], 1, 6e6));
  write_bytes(fullfile(local, 'up.bin'), up);
  shuttle_set_options(http(local, '/slow'));
  expect_eq(shuttle('download', 'levels.bin'), int32(4), 'slow download runs');
  shuttle_set_options([http(local, '/inbox'); {'maxspeed', 1e6}]);
  expect_eq(shuttle('upload', 'sent.bin', 'up.bin'), int32(4), 'slow upload runs');
  wait_progress('levels.bin');
  wait_progress('sent.bin');
  clear nginx  % stops it: the connections close mid-body
  [status, progress, msg] = shuttle_wait_done('sent.bin');
  expect_each({status, progress}, {int32(2), int32(0)}, ['server gone mid-upload: ' msg]);
  expect_eq(isempty(msg), false, 'server gone mid-upload: a text');
  expect_eq(read_bytes(fullfile(local, 'up.bin')), up, 'server gone mid-upload: the source kept');
  expect_eq(exist(fullfile(web, 'www', 'inbox', 'sent.bin'), 'file'), 0, 'server gone mid-upload: nothing put');
  expect_eq(shuttle('clear', 'sent.bin'), int32(2), 'server gone mid-upload: cleared');
  [status, progress, msg] = shuttle_wait_done('levels.bin');
  expect_each({status, progress}, {int32(2), int32(0)}, ['server gone: ' msg]);
  expect_eq(isempty(regexp(msg, '^transfer closed with \d+ bytes remaining to read$', 'once')), false, ...
            ['server gone, libcurl''s text: ' msg]);
  expect_nothing_left(local, old, 'server gone');
  expect_eq(shuttle('clear', 'levels.bin'), int32(2), 'server gone: cleared');
  [port, nginx] = loopback_server('nginx', web);
  http = @(dir, host_dir) {'proto', 'http'; 'hostname', '127.0.0.1'; 'hostport', port; 'hostdir', host_dir; ...
                           'localdir', [dir '/']};

  % ---- the disk fills -------------------------------------------------------
  % Without a file system of its own (no mount here) the case cannot run;
  % the test says so at its end.
  if mount_rc == 0
    write_bytes(fullfile(small, 'levels.bin'), old);
    [~, used_before] = system(sprintf('df --output=used "%s" | tail -n 1', small));
    shuttle_set_options(http(small, '/'));
    [status, progress, msg] = shuttle('download', 'levels.bin');
    expect_eq(any(status == [0 4]), true, ['disk full: started: ' msg]);
    [status, progress, msg] = shuttle_wait_done('levels.bin');
    expect_each({status, progress, msg}, {int32(2), int32(0), 'Failure writing output to destination'}, 'disk full');
    expect_nothing_left(small, old, 'disk full');
    [~, used_after] = system(sprintf('df --output=used "%s" | tail -n 1', small));
    expect_eq(strtrim(used_after), strtrim(used_before), 'disk full: the space given back');
    expect_eq(shuttle('clear', 'levels.bin'), int32(2), 'disk full: cleared');
  end

  % ---- the agent killed while transfers run ----------------------------------
  for signal = {'TERM', 'KILL'}
    start_slow(http(local, '/slow'), 3);
    pid = shuttle_agent_pid();
    expect_eq(pid > 0, true, ['an agent before SIG' signal{1}]);
    system(sprintf('kill -%s %d', signal{1}, pid));
    expect_eq(wait_pid_ended(pid), true, ['agent ended by SIG' signal{1}]);
    % The next call finds the agent lost and starts another.
    shuttle_set_options(http(local, '/'));
    [status, progress, msg] = shuttle('download', 'levels.bin', 'after.bin');
    expect_eq(any(status == [0 4]), true, ['a new agent after SIG' signal{1} ': ' msg]);
    [status, progress, msg] = shuttle_wait_done('levels.bin');
    expect_each({status, progress, msg}, {int32(3), int32(100), ''}, ['download after SIG' signal{1}]);
    expect_eq(read_bytes(fullfile(local, 'after.bin')), data, ['bytes after SIG' signal{1}]);
    expect_eq(shuttle_agent_pid() ~= pid, true, ['another agent after SIG' signal{1}]);
    expect_eq(shuttle('clear', 'levels.bin'), int32(3), ['cleared after SIG' signal{1}]);
    unlink(fullfile(local, 'after.bin'));
    for k = 1:3
      expect_nothing_left(local, old, sprintf('SIG%s, transfer %d', signal{1}, k), sprintf('slow%d.bin', k));
    end
  end

  % ---- the module unloaded while transfers run --------------------------------
  start_slow(http(local, '/slow'), 3);
  pid = shuttle_agent_pid();
  block = shared_block_file(getpid());
  expect_eq(exist(block, 'file'), 2, 'the request table while transfers run');
  clear shuttle
  expect_eq(wait_pid_ended(pid), true, 'no agent after the unload');
  expect_eq(exist(block, 'file'), 0, 'no request table after the unload');
  for k = 1:3
    expect_nothing_left(local, old, sprintf('unload, transfer %d', k), sprintf('slow%d.bin', k));
  end
  if mount_rc ~= 0
    error('limn:skip', 'all but the disk-full case passed; no small tmpfs could be mounted for it (%s)', ...
          strtrim(mount_error));
  end
end

% Starts `count` slow downloads slow1.bin... over older local files; returns
% once each has received bytes. The server sends slowly, and the agent
% holds each at 1 MB/s beyond what the socket holds at once.
function start_slow(options, count)
  local = options{end, 2}(1:end - 1);
  for k = 1:count
    name = sprintf('slow%d.bin', k);
    write_bytes(fullfile(local, name), uint8('the older levels, kept'));
    shuttle_set_options([options; {'maxspeed', 1e6}]);
    expect_eq(shuttle('download', name), int32(4), [name ' runs']);
  end
  for k = 1:count
    name = sprintf('slow%d.bin', k);
    wait_progress(name);
    expect_eq(shuttle('progress', name), int32(4), [name ' still runs']);
  end
end

function wait_progress(name)
  for i = 1:1000
    [status, progress, msg] = shuttle('progress', name);
    if status ~= 4 || progress > 0
      return;
    end
    pause(0.01);
  end
  error('limn:test', '%s received nothing in 10 s', name);
end

function expect_nothing_left(folder, old, what, name)
  if nargin < 4
    name = 'levels.bin';
  end
  expect_eq(read_bytes(fullfile(folder, name)), old, [what ': the older file kept']);
  expect_eq(numel(glob(fullfile(folder, '*.tmp'))), 0, [what ': no temporary file']);
end
