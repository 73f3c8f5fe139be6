% 32 transfers at once against real servers on loopback (nginx, vsftpd,
% sshd, tftpd-hpa and local files), downloads and uploads of different
% sizes, each polled through "progress" until it ends and byte-identical
% afterwards; one http download of unknown size (chunked) shows one percent
% per million bytes up to 77, then 100. Then "maxspeed" on a download and
% an upload: the elapsed time must reach a generous fraction of size/limit.
function test_shuttle_parallel()
  [root, cleanup] = make_test_dir();
  local = fullfile(root, 'local');
  web = fullfile(root, 'web');
  ssh = fullfile(root, 'ssh');
  ftp = fullfile(root, 'ftp');
  tftp = fullfile(root, 'tftp');
  files = fullfile(root, 'files');
  cellfun(@mkdir, {local, web, ssh, ftp, tftp, files});

  % The unknown size: nginx's SSI filter sends the include chunked; the
  % last million bytes come slowly, so the cap of 77 can be seen.
  unsized_bytes = 80e6;
  write_bytes(fullfile(web, 'site-unsized.conf'), ['location = /unsized.shtml { ssi on; ssi_types *; ' ...
              sprintf('limit_rate_after %d; limit_rate 250k; }\n', unsized_bytes - 1e6)]);
  [web_port, nginx] = loopback_server('nginx', web);
  system(sprintf('truncate -s %d "%s"', unsized_bytes, fullfile(web, 'www', 'big.bin')));
  write_bytes(fullfile(web, 'www', 'unsized.shtml'), '<!--#include virtual="/big.bin" -->');
  [ssh_port, sshd] = loopback_server('sshd', ssh);
  [user, pass, home, account] = loopback_account(ftp);
  [ftp_port, vsftpd] = loopback_server('vsftpd', ftp);
  [tftp_port, tftpd] = loopback_server('tftpd', tftp);
  [~, me] = system('id -un');
  keys = ssh_keys(ssh, strtrim(me), ssh_port);

  servers = struct( ...
    'http', {{'hostname', '127.0.0.1'; 'hostport', web_port; 'hostdir', '/'}}, ...
    'ftp', {{'hostname', '127.0.0.1'; 'hostport', ftp_port; 'hostdir', '/'; 'hostuser', user; 'hostpass', pass}}, ...
    'sftp', {[{'hostname', '127.0.0.1'; 'hostport', ssh_port; 'hostdir', ssh; 'hostuser', strtrim(me)}; keys]}, ...
    'tftp', {{'hostname', '127.0.0.1'; 'hostport', tftp_port; 'hostdir', '/'}}, ...
    'file', {{'hostname', 'localhost'; 'hostdir', files}});
  served = struct('http', fullfile(web, 'www'), 'ftp', home, 'sftp', ssh, 'tftp', fullfile(tftp, 'tftp'), ...
                  'file', files);
  plan = {
    % protocol, server, operation, count, bytes
    'http',  'http', 'download', 7, 600000
    'http',  'http', 'upload',   4, 250000
    'ftp',   'ftp',  'download', 4, 400000
    'ftp',   'ftp',  'upload',   2, 150000
    'sftp',  'sftp', 'download', 4, 500000
    'scp',   'sftp', 'download', 2, 300000
    'sftp',  'sftp', 'upload',   2, 200000
    'tftp',  'tftp', 'download', 2, 100000
    'tftp',  'tftp', 'upload',   1, 50000
    'file',  'file', 'download', 2, 700000
    'file',  'file', 'upload',   1, 90000
  };
  jobs = struct('name', {}, 'op', {}, 'remote_path', {}, 'local_path', {}, 'data', {});
  for i = 1:rows(plan)
    [proto, server, op, count, bytes] = plan{i, :};
    for k = 1:count
      name = sprintf('%s_%s_%d.bin', proto, op, k);
      data = uint8(randi([0 255], 1, bytes + 1000 * k));
      remote_path = fullfile(served.(server), name);
      local_path = fullfile(local, name);
      if strcmp(op, 'download')
        write_bytes(remote_path, data);
      else
        write_bytes(local_path, data);
      end
      if strcmp(server, 'ftp')
        system(sprintf('chown -R %s "%s"', user, home));
      end
      jobs(end + 1) = struct('name', name, 'op', op, 'remote_path', remote_path, 'local_path', local_path, ...
                             'data', data);
      shuttle_set_options([{'proto', proto; 'localdir', [local '/']}; servers.(server)]);
      [status, progress, msg] = shuttle(op, name);
      expect_eq(any(status == [0 4]), true, sprintf('%s started: %s', name, msg));
    end
  end
  shuttle_set_options([{'proto', 'http'; 'localdir', [local '/']}; servers.http]);
  [status, progress, msg] = shuttle('download', 'unsized.shtml');
  expect_eq(any(status == [0 4]), true, ['the unsized download started: ' msg]);
  expect_eq(numel(jobs) + 1, 32, 'transfers at once');
  [status, progress, msg] = shuttle('download', 'one_too_many.bin');
  expect_each({status, msg}, {int32(1), 'Cannot create more than 32 requests.'}, 'a 33rd');

  % ---- poll every transfer until it ends -----------------------------------
  names = [{jobs.name}, {'unsized.shtml'}];
  running = true(size(names));
  unsized_seen = [];
  final = cell(size(names));
  t = tic;
  while any(running)
    expect_eq(toc(t) < 120, true, ['still running after 120 s: ' strjoin(names(running), ', ')]);
    for i = find(running)
      [status, progress, msg] = shuttle('progress', names{i});
      expect_eq(progress >= 0 && progress <= 100, true, sprintf('%s: progress %d', names{i}, progress));
      if strcmp(names{i}, 'unsized.shtml') && status == 4
        unsized_seen(end + 1) = progress;
      end
      if status ~= 0 && status ~= 4
        running(i) = false;
        final{i} = {status, progress, msg};
      end
    end
    pause(0.01);
  end
  for i = 1:numel(names)
    expect_each(final{i}, {int32(3), int32(100), ''}, [names{i} ' ended']);
    expect_eq(shuttle('clear', names{i}), int32(3), [names{i} ' cleared']);
  end
  for j = jobs
    if strcmp(j.op, 'download')
      got = read_bytes(j.local_path);
    else
      got = read_bytes(j.remote_path);
    end
    expect_eq(got, j.data, [j.name ' bytes']);
  end
  [rc, out] = system(sprintf('cmp "%s" "%s"', fullfile(web, 'www', 'big.bin'), fullfile(local, 'unsized.shtml')));
  expect_eq(rc, 0, ['unsized bytes: ' out]);
  expect_eq(max(unsized_seen), 77, 'unknown size: capped at 77');
  expect_eq(all(diff(unsized_seen) >= 0), true, 'unknown size: never going back');
  expect_eq(numel(glob(fullfile(local, '*.tmp'))), 0, 'no temporary file left');

  % ---- maxspeed: the limit is applied ---------------------------------------
  % libcurl takes what the loopback socket already holds (a few MB) at full
  % speed before its average over seconds holds it back: 8 MB at 2 MB/s
  % take 2 to 4 s, unlimited a few hundredths; under 1 s means no limit.
  limit = 2e6;
  write_bytes(fullfile(web, 'www', 'limited.bin'), uint8(randi([0 255], 1, 4 * limit)));
  write_bytes(fullfile(local, 'limited_up.bin'), uint8(randi([0 255], 1, 4 * limit)));
  cases = {'download', 'limited.bin', 'limited.bin'; 'upload', 'limited_sent.bin', 'limited_up.bin'};
  for i = 1:rows(cases)
    [op, remote, local_name] = cases{i, :};
    shuttle_set_options([{'proto', 'http'; 'localdir', [local '/']; 'maxspeed', limit}; servers.http]);
    t = tic;
    status = shuttle(op, remote, local_name);
    expect_eq(any(status == [0 4]), true, ['limited ' op ' started']);
    [status, progress, msg] = shuttle_wait_done(remote);
    seconds = toc(t);
    expect_each({status, progress, msg}, {int32(3), int32(100), ''}, ['limited ' op]);
    expect_eq(seconds > 1, true, sprintf('limited %s took %.2f s', op, seconds));
    expect_eq(shuttle('clear', remote), int32(3), ['limited ' op ' cleared']);
  end
end

% An ed25519 key that may log in as `user`, and the known-hosts file for
% the server: the options that name them.
function options = ssh_keys(ssh, user, port)
  key = fullfile(ssh, 'client_key');
  system(sprintf('ssh-keygen -q -t ed25519 -N "" -f "%s"', key));
  copyfile([key '.pub'], fullfile(ssh, 'authorized_keys', user));
  host_key = strsplit(strtrim(fileread(fullfile(ssh, 'ssh_host_ed25519_key.pub'))), ' ');
  known = fullfile(ssh, 'known_hosts');
  write_bytes(known, sprintf('[127.0.0.1]:%d %s %s\n', port, host_key{1:2}));
  options = {'pubkey', [key '.pub']; 'privkey', key; 'knownhosts', known};
end
