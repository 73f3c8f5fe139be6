% shuttle end to end with the real agent over file:// (no server): option
% lines of every kind, a download and an upload polled to 100 %, a known
% name asked again, CLEAR twice, the 33rd transfer refused, "finished"
% while a transfer is stuck, a killed agent replaced on the retry, and nothing
% left behind when the module is unloaded (clear shuttle, clear functions).
function test_shuttle_transfers()
  [root, cleanup] = make_test_dir();
  src = fullfile(root, 'src');
  dst = fullfile(root, 'dst');
  mkdir(src);
  mkdir(dst);
  block = shared_block_file(getpid());
  % The log's folder is made only when its parent exists.
  mkdir(fullfile(getenv('XDG_CONFIG_HOME'), 'Limnotrace'));
  log_file = fullfile(getenv('XDG_CONFIG_HOME'), 'Limnotrace', 'limnotrace.log');

  % ---- option lines of every kind, as the agent logs them ----------------
  options = {
    % option,       value,          status, line the agent read (empty: not checked)
    'proto',        'file',         0, 'OPTION PROTO file'
    'HostName',     'localhost',    0, 'OPTION HOSTNAME localhost'
    'hostport',     8021,           0, 'OPTION HOSTPORT 8021'
    'hostport',     '8022',         0, 'OPTION HOSTPORT 8022'
    'proxyport',    int16(3128),    0, 'OPTION PROXYPORT 3128'
    'maxspeed',     {'2000'},       1, ''
    'maxspeed',     2000.9,         0, 'OPTION MAXSPEED 2000'
    'checkhost',    false,          0, 'OPTION CHECKHOST 0'
    'checkcert',    'off',          0, 'OPTION CHECKCERT 0'
    'checkcert',    7,              0, 'OPTION CHECKCERT 1'
    'hostdir',      'a dir/',       0, 'OPTION HOSTDIR a dir/'
    'localdir',     'x',            0, 'OPTION LOCALDIR x'
    'hostuser',     'reader',       0, 'OPTION HOSTUSER reader'
    'hostpass',     'S3cret-pw',    0, ''
    'proxypass',    'Pr0xy-pw',     0, ''
    'file',         'x',            1, 'OPTION FILE x'
    'proto',        repmat('p', 1, 16), 1, ''
  };
  for i = 1:rows(options)
    [option, value, expected, line] = options{i, :};
    [status, progress, msg] = shuttle('option', option, value);
    what = sprintf('option %d (%s)', i, option);
    if expected == 1 && ~iscell(value)
      expect_each({status, progress}, {int32(1), int32(0)}, what);
      expect_eq(strncmp(msg, 'illegal value: ''OPTION ', 22), true, [what ': ' msg]);
    elseif iscell(value)
      % A cell is refused by the library's text reading before anything is sent.
      expect_eq(status, int32(-1), what);
    else
      expect_each({status, progress, msg}, {int32(0), int32(0), ''}, what);
    end
    if ~isempty(line)
      expect_eq(has_line(log_file, ['Child read: ' line]), true, [what ': ' line]);
    end
  end
  logged = fileread(log_file);
  expect_eq(isempty(strfind(logged, 'S3cret-pw')) && isempty(strfind(logged, 'Pr0xy-pw')), true, ...
            'passwords masked in the log');
  pid = shuttle_agent_pid();
  expect_eq(pid > 0, true, 'one agent');
  expect_eq(exist(block, 'file'), 2, 'request table while the agent runs');

  % ---- a download polled to 100 % -----------------------------------------
  % A request line ends this run of options: the next OPTION starts from the
  % defaults (an unknown name finds nothing to clear).
  status = shuttle('clear', 'never.bin');
  data = uint8(randi([0 255], 1, 3e6));
  write_bytes(fullfile(src, 'levels.bin'), data);
  system(sprintf('touch -d "2021-03-04 05:06:07" "%s"', fullfile(src, 'levels.bin')));
  set_file_options(src, dst);
  [status, progress, msg] = shuttle('download', 'levels.bin');
  expect_eq(any(status == [0 4]), true, ['download started: ' msg]);
  [status, progress, msg] = shuttle_wait_done('levels.bin');
  expect_each({status, progress, msg}, {int32(3), int32(100), ''}, ['download finished: ' msg]);
  expect_eq(read_bytes(fullfile(dst, 'levels.bin')), data, 'downloaded bytes');
  expect_eq(file_mtime(fullfile(dst, 'levels.bin')), file_mtime(fullfile(src, 'levels.bin')), 'the source''s time');

  % Asked again under a known name: its state, nothing started.
  unlink(fullfile(dst, 'levels.bin'));
  [status, progress, msg] = shuttle('DOWNLOAD', 'LEVELS.bin');
  expect_each({status, progress}, {int32(3), int32(100)}, 'known name: a status query');

  % CLEAR twice: the transfer's final state, then the same values again.
  [status, progress, msg] = shuttle('clear', 'levels.bin');
  expect_each({status, progress, msg}, {int32(3), int32(100), ''}, 'first clear');
  [status, progress, msg] = shuttle('clear', 'levels.bin');
  expect_each({status, progress, msg}, {int32(3), int32(100), ''}, 'second clear repeats');
  [status, progress, msg] = shuttle('progress', 'levels.bin');
  expect_each({status, progress}, {int32(1), int32(0)}, 'forgotten after clear');

  % ---- an upload, local name given ----------------------------------------
  up = uint8(randi([0 255], 1, 200000));
  write_bytes(fullfile(dst, 'local up.bin'), up);
  set_file_options(src, dst);
  [status, progress, msg] = shuttle('upload', 'up.bin', 'local up.bin');
  expect_eq(any(status == [0 4]), true, ['upload started: ' msg]);
  [status, progress, msg] = shuttle_wait_done('up.bin');
  expect_each({status, progress, msg}, {int32(3), int32(100), ''}, 'upload finished');
  expect_eq(read_bytes(fullfile(src, 'up.bin')), up, 'uploaded bytes');
  % A transfer the status query had started would have ended before this
  % later one, asked for after it, or still hold its temporary file.
  expect_eq(exist(fullfile(dst, 'levels.bin'), 'file'), 0, 'no second transfer');
  expect_eq(numel(glob(fullfile(dst, '*.tmp'))), 0, 'no second transfer running');
  [status, progress, msg] = shuttle('clear', 'up.bin');
  expect_each({status, progress}, {int32(3), int32(100)}, 'upload cleared');

  % ---- 32 slots: the 33rd transfer is refused ------------------------------
  set_file_options(src, dst);
  for k = 1:33
    write_bytes(fullfile(src, sprintf('n%02d.txt', k)), uint8('x'));
  end
  for k = 1:32
    [status, progress, msg] = shuttle('download', sprintf('n%02d.txt', k));
    expect_eq(any(status == [0 4]), true, sprintf('transfer %d: %s', k, msg));
  end
  [status, progress, msg] = shuttle('download', 'n33.txt');
  expect_each({status, progress, msg}, {int32(1), int32(0), 'Cannot create more than 32 requests.'}, '33rd');
  for k = 1:32
    name = sprintf('n%02d.txt', k);
    shuttle_wait_done(name);
    expect_eq(shuttle('clear', name), int32(3), ['clear ' name]);
  end
  [status, progress, msg] = shuttle('download', 'n33.txt');
  expect_eq(any(status == [0 4]), true, ['a slot again after the clears: ' msg]);
  expect_eq(shuttle_wait_done('n33.txt'), int32(3), 'n33 done');

  % ---- "finished" while a transfer runs -------------------------------------
  % file:// knows no speed limit, and the agent refuses a FIFO: a write
  % lease held by another process keeps the transfer waiting in its open,
  % where no stop flag reaches it. The agent still leaves.
  leased = fullfile(src, 'slow.bin');
  write_bytes(leased, uint8(1:200));
  [holder, broken] = start_lease_holder(root, leased);
  set_file_options(src, dst);
  expect_eq(shuttle('download', 'slow.bin'), int32(4), 'slow download runs');
  % The holder hears of the agent's open: the transfer waits in it.
  wait_for_file(broken, 10);
  [status, progress, msg] = shuttle('progress', 'slow.bin');
  expect_eq(status, int32(4), 'still running');
  [status, msg] = shuttle('finished', 'now');
  expect_each({status, msg}, {int32(0), ''}, 'finished');
  expect_eq(wait_pid_ended(pid), true, 'the agent left');
  [status, progress, msg] = shuttle('progress', 'slow.bin');
  expect_each({status, progress}, {int32(1), int32(0)}, 'no table after finished');
  expect_eq(shuttle('option', 'proto', 'file'), int32(0), 'a new agent');
  expect_eq(shuttle('progress', 'n33.txt'), int32(1), 'its table is empty');
  second = shuttle_agent_pid();
  expect_eq(second > 0 && second ~= pid, true, 'another agent');
  expect_eq(gone(pid), true, 'the first agent reaped');
  expect_eq(numel(glob(fullfile(dst, '*.tmp'))), 0, 'no temporary file of the stuck transfer');
  expect_eq(exist(fullfile(dst, 'slow.bin'), 'file'), 0, 'the stuck download not in place');
  clear holder

  % ---- an agent killed between two calls -----------------------------------
  system(sprintf('kill -KILL %d', second));
  wait_pid_ended(second);
  [status, progress, msg] = shuttle('option', 'hostname', 'localhost');
  expect_each({status, progress, msg}, {int32(0), int32(0), ''}, 'the retry succeeds');
  expect_eq(has_line(log_file, 'Parent: child process exited with status 0089 '), true, 'the loss logged');
  third = shuttle_agent_pid();
  expect_eq(third > 0 && third ~= second, true, 'a third agent');
  expect_eq(exist(block, 'file'), 2, 'a new table');

  % ---- unloading leaves nothing behind -------------------------------------
  clear shuttle
  expect_eq(gone(third), true, 'no agent after clear shuttle');
  expect_eq(exist(block, 'file'), 0, 'no request table after clear shuttle');
  expect_eq(has_line(log_file, 'Parent mex-file unloaded.'), true, 'unload logged');
  expect_eq(shuttle('option', 'proto', 'file'), int32(0), 'loaded again');
  fourth = shuttle_agent_pid();
  expect_eq(fourth > 0, true, 'an agent again');
  % Octave's form of MATLAB's "clear mex": every function, modules included.
  clear functions
  expect_eq(gone(fourth), true, 'no agent after clear functions');
  expect_eq(exist(block, 'file'), 0, 'no request table after clear functions');
end

% Holds a write lease on `file` (an open for reading waits until it is
% given up, or for the system's lease-break time, 45 s by default) until the
% returned object goes; a process group of its own, stopped as a whole.
% `broken` appears when an open has asked for the lease (the kernel's
% SIGIO), without giving it up.
function [w, broken] = start_lease_holder(root, file)
  script = fullfile(root, 'lease.pl');
  marker = fullfile(root, 'leased');
  broken = fullfile(root, 'lease-asked');
  fid = fopen(script, 'w');
  fputs(fid, ['use Fcntl; $SIG{IO} = sub { open(my $b, ''>'', $ARGV[2]); close($b); }; ' ...
              'open(my $f, ''>>'', $ARGV[0]) or die; ' ...
              'fcntl($f, 1024, F_WRLCK) or die "lease: $!"; open(my $m, ''>'', $ARGV[1]) or die; ' ...
              'close($m); my $end = time + 120; sleep 1 while time < $end;']);  % 1024: F_SETLEASE
  fclose(fid);
  [~, group] = system(sprintf('setsid perl "%s" "%s" "%s" "%s" </dev/null >/dev/null 2>&1 & echo $!', ...
                              script, file, marker, broken));
  w = onCleanup(@() system(sprintf('kill -- -%d 2>/dev/null', str2double(group))));
  for i = 1:1000
    if exist(marker, 'file')
      return;
    end
    pause(0.01);
  end
  error('limn:test', 'no write lease on %s after 10 s', file);
end

function set_file_options(src, dst)
  shuttle_set_options({'proto', 'file'; 'hostname', 'localhost'; 'hostdir', [src '/']; ...
                       'localdir', [dst '/']});
end

function found = has_line(log_file, text)
  found = ~isempty(strfind(fileread(log_file), text));
end

function g = gone(pid)
  g = ~exist(sprintf('/proc/%d', pid), 'dir');
end

