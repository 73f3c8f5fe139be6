% "clear" of a download that still runs, a poll after the agent was killed
% mid-download, and the agent reaped by "finished". nginx on loopback sends
% slowly (limit_rate on a 20 MB file), so a download surely still runs.
function test_shuttle_clear()
  [root, cleanup] = make_test_dir();
  log_file = shuttle_log_file();
  local = fullfile(root, 'local');
  web = fullfile(root, 'web');
  cellfun(@mkdir, {local, web});
  write_bytes(fullfile(web, 'site-slow.conf'), 'location /slow/ { limit_rate 200k; }');
  [port, nginx] = loopback_server('nginx', web);
  mkdir(fullfile(web, 'www', 'slow'));
  system(sprintf('truncate -s 20M "%s"', fullfile(web, 'www', 'slow', 'levels.bin')));
  small = uint8(randi([0 255], 1, 5000));
  write_bytes(fullfile(web, 'www', 'small.bin'), small);
  old = uint8('the older levels, kept');
  write_bytes(fullfile(local, 'levels.bin'), old);
  http = @(host_dir) {'proto', 'http'; 'hostname', '127.0.0.1'; 'hostport', port; 'hostdir', host_dir; ...
                      'localdir', [local '/']; 'maxspeed', 1e6};

  % ---- clear while the download runs -----------------------------------------
  shuttle_set_options(http('/slow'));
  expect_eq(shuttle('download', 'levels.bin'), int32(4), 'download runs');
  wait_progress('levels.bin');
  [status, progress, msg] = shuttle('clear', 'levels.bin');
  expect_each({status, progress, msg}, {int32(2), int32(0), 'Transfer stopped by clear before it completed.'}, ...
              'clear of a running download');
  [status, progress, msg] = shuttle('progress', 'levels.bin');
  expect_each({status, progress, msg}, {int32(1), int32(0), ''}, 'forgotten after the clear');

  % ---- "finished" reaps the agent --------------------------------------------
  pid = shuttle_agent_pid();
  expect_eq(pid > 0, true, 'an agent before finished');
  [status, msg] = shuttle('finished', 'now');
  expect_each({status, msg}, {int32(0), ''}, 'finished');
  expect_eq(wait_pid_reaped(pid), true, 'the agent reaped after finished, no zombie');
  % It left by the end of its input, its answer to "finished" taken.
  log_text = fileread(log_file);
  expect_eq(isempty(strfind(log_text, sprintf('Child process %d exiting with status = 0 ', pid))), false, ...
            'the agent left at the end of its input');
  % The agent is gone: whatever it had running can no longer write.
  expect_eq(read_bytes(fullfile(local, 'levels.bin')), old, 'the older file kept through the clear');
  expect_eq(numel(glob(fullfile(local, '*.tmp'))), 0, 'no temporary file after the clear');

  % ---- the agent killed mid-download: the poll sees it -----------------------
  shuttle_set_options(http('/slow'));
  expect_eq(shuttle('download', 'levels.bin', 'second.bin'), int32(4), 'second download runs');
  wait_progress('levels.bin');
  pid = shuttle_agent_pid();
  system(sprintf('kill -KILL %d', pid));
  [status, progress, msg] = poll_while_running('levels.bin');
  expect_each({status, progress, msg}, ...
              {int32(2), int32(0), 'Transfer agent ended before the transfer completed.'}, 'poll after SIGKILL');
  expect_eq(exist(sprintf('/proc/%d/stat', pid), 'file'), 0, 'the killed agent reaped by that poll');
  [status, progress, msg] = shuttle('progress', 'levels.bin');
  expect_each({status, progress, msg}, ...
              {int32(2), int32(0), 'Transfer agent ended before the transfer completed.'}, 'the next poll too');
  % The next request starts another agent and works.
  shuttle_set_options(http('/'));
  expect_eq(shuttle('download', 'small.bin'), int32(4), 'a download with a new agent');
  expect_eq(shuttle_agent_pid() ~= pid, true, 'another agent');
  shuttle_expect_end('small.bin', 3, '', 'download with a new agent', fullfile(local, 'small.bin'), small);
  expect_eq(shuttle('progress', 'levels.bin'), int32(1), 'the killed agent''s transfers are gone');
  expect_eq(exist(fullfile(local, 'second.bin'), 'file'), 0, 'the killed download not in place');
  expect_eq(numel(glob(fullfile(local, '*.tmp'))), 0, 'no temporary file of the killed download');
  pid = shuttle_agent_pid();
  expect_eq(shuttle('finished', 'now'), int32(0), 'finished again');
  expect_eq(wait_pid_reaped(pid), true, 'the second agent reaped after finished');
end

function wait_progress(name)
  for i = 1:1000
    [status, progress, msg] = shuttle('progress', name);
    if status ~= 4 || progress > 0
      return;
    end
    pause(0.01);
  end
  error('limn:test', '%s received nothing in 10 s (status %d: %s)', name, status, msg);
end

% Polls as a caller does, until the status leaves 4 (at most 10 s).
function [status, progress, msg] = poll_while_running(name)
  for i = 1:1000
    [status, progress, msg] = shuttle('progress', name);
    if status ~= 4
      return;
    end
    pause(0.01);
  end
  error('limn:test', '%s still running 10 s after its agent was killed', name);
end
