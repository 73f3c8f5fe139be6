% shuttle against OpenSSH's sshd on loopback: sftp and scp down and up with
% the key files given as "pubkey"/"privkey"/"knownhosts", with the default
% files of the user's SSH folder (home, then profile, then application
% folder), an unknown or changed host key refused while "checkhost" is on
% (with a password: before it is sent; with no known-hosts file at all:
% before connecting), a password account, and both protocols tunnelled
% through tinyproxy's CONNECT. No password in a log line, reply, process
% listing or the request table.
function test_shuttle_ssh()
  [root, cleanup] = make_test_dir();
  local = fullfile(root, 'local');
  served = fullfile(root, 'served');
  mkdir(local);
  mkdir(served);
  log_file = shuttle_log_file();
  [port, server] = loopback_server('sshd', root);
  keys = fullfile(root, 'keys');
  mkdir(keys);
  [~, me] = system('id -un');
  me = strtrim(me);
  % An ed25519 key given by name, an RSA key (the only kind the default
  % names cover) for the SSH folder; both may log in as this user.
  run_ok(sprintf('ssh-keygen -q -t ed25519 -N "" -f "%s/ed"', keys));
  run_ok(sprintf('ssh-keygen -q -t rsa -b 2048 -m PEM -N "" -f "%s/id_rsa"', keys));
  run_ok(sprintf('cat "%s/ed.pub" "%s/id_rsa.pub" > "%s/authorized_keys/%s"', keys, keys, root, me));
  host_key = strtrim(fileread(fullfile(root, 'ssh_host_ed25519_key.pub')));
  host_key = strjoin(strsplit(host_key, ' ')(1:2), ' ');
  known = fullfile(keys, 'known_hosts');
  write_bytes(known, sprintf('[127.0.0.1]:%d %s\n', port, host_key));
  run_ok(sprintf('ssh-keygen -q -t ed25519 -N "" -f "%s/other"', keys));
  other_key = strjoin(strsplit(strtrim(fileread(fullfile(keys, 'other.pub'))), ' ')(1:2), ' ');
  changed = fullfile(keys, 'changed_hosts');
  write_bytes(changed, sprintf('[127.0.0.1]:%d %s\n', port, other_key));

  data = uint8(randi([0 255], 1, 1e6));
  write_bytes(fullfile(served, 'levels.bin'), data);
  system(sprintf('touch -d "2019-01-02 03:04:05 UTC" "%s"', fullfile(served, 'levels.bin')));
  up = uint8(randi([0 255], 1, 200000));
  write_bytes(fullfile(local, 'to send.bin'), up);
  base = {'hostname', '127.0.0.1'; 'hostport', port; 'hostdir', served; 'localdir', [local '/']; ...
          'hostuser', me};
  named = [base; {'pubkey', fullfile(keys, 'ed.pub'); 'privkey', fullfile(keys, 'ed'); 'knownhosts', known}];

  % ---- key files given by name: down and up over both protocols ----------
  for proto = {'sftp', 'scp'}
    proto = proto{1};
    name = [proto '_levels.bin'];
    expect_done('download', [named; {'proto', proto}], 'levels.bin', name, [proto ' named keys']);
    expect_eq(read_bytes(fullfile(local, name)), data, [proto ' downloaded bytes']);
    expect_done('upload', [named; {'proto', proto}], [proto '_sent.bin'], 'to send.bin', [proto ' upload']);
    expect_eq(read_bytes(fullfile(served, [proto '_sent.bin'])), up, [proto ' bytes on the server']);
  end
  expect_eq(file_mtime(fullfile(local, 'sftp_levels.bin')), file_mtime(fullfile(served, 'levels.bin')), ...
            'sftp keeps the server''s time');

  % ---- host keys: changed or unknown refused while checkhost is on -------
  refused = 'SSL peer certificate or SSH remote key was not OK';
  cases = {
    % options on top of the named keys,          expected status, message
    {'knownhosts', changed},                       2, refused
    {'hostname', 'localhost'},                     2, refused
    {'knownhosts', changed; 'checkhost', 0},       3, ''
  };
  for i = 1:rows(cases)
    [extra, want, text] = cases{i, :};
    options = [named; {'proto', 'sftp'}; extra];
    expect_done('download', options, 'levels.bin', sprintf('host%d.bin', i), sprintf('host key case %d', i), ...
                want, text);
  end

  % ---- the default files of the SSH folder --------------------------------
  % The home folder's .ssh first; without it the account's folder (the
  % profile: left alone here when it has one); then the application
  % folder's ssh.
  home_ssh = fullfile(getenv('HOME'), '.ssh');
  config_ssh = fullfile(getenv('XDG_CONFIG_HOME'), 'ssh');
  profile_ssh = fullfile(getpwuid(getuid()).dir, '.ssh');
  fill_ssh_folder(config_ssh, keys, changed);
  fill_ssh_folder(home_ssh, keys, known);
  expect_done('download', [base; {'proto', 'sftp'}], 'levels.bin', 'default.bin', 'default files in ~/.ssh');
  logged = fileread(log_file);
  for line = {['Child sets known_hosts = ' home_ssh '/known_hosts'], ...
              ['Child sets private key = ' home_ssh '/id_rsa'], ['Child sets public key = ' home_ssh '/id_rsa.pub']}
    expect_eq(isempty(strfind(logged, line{1})), false, ['logged: ' line{1}]);
  end
  % The application folder's known hosts (the changed key) are not read
  % while ~/.ssh exists: the same download works by ~/.ssh alone.
  if ~exist(profile_ssh, 'dir')
    confirm_recursive_rmdir(false);
    rmdir(home_ssh, 's');
    fill_ssh_folder(config_ssh, keys, changed);
    expect_done('download', [base; {'proto', 'sftp'}], 'levels.bin', 'appdir.bin', ...
                'the application folder''s changed host key', 2, refused);
    fill_ssh_folder(config_ssh, keys, known);
    expect_done('download', [base; {'proto', 'scp'}], 'levels.bin', 'appdir.bin', 'the application folder''s files');
    expect_eq(read_bytes(fullfile(local, 'appdir.bin')), data, 'bytes by the application folder''s keys');
  end

  % ---- a password account (no key of its own on the server) ---------------
  [user, pass, home, account] = loopback_account(fullfile(root, 'account'));
  write_bytes(fullfile(home, 'own.bin'), data(1:5000));
  system(sprintf('chown -R %s "%s"', user, home));
  replies = {};
  for proto = {'sftp', 'scp'}
    options = [named; {'proto', proto{1}; 'hostuser', user; 'hostpass', pass; 'hostdir', home}];
    [msg, listing] = expect_done('download', options, 'own.bin', [proto{1} '_own.bin'], [proto{1} ' password']);
    replies = [replies, {msg, listing}];
    expect_eq(read_bytes(fullfile(local, [proto{1} '_own.bin'])), data(1:5000), [proto{1} ' password bytes']);
  end
  bad = [named; {'proto', 'sftp'; 'hostuser', user; 'hostpass', 'Wr0ng-pw'; 'hostdir', home}];
  [msg, listing] = expect_done('download', bad, 'own.bin', 'bad.bin', 'wrong password', 2, ...
                               'Authentication failure');
  replies = [replies, {msg, listing}];
  expect_secret_hidden(pass, log_file, replies, 'ssh');

  % ---- unknown hosts: refused before any password is sent -----------------
  % A ~/.ssh without known_hosts leaves nothing to check a key against: the
  % request is refused before it connects. A known-hosts file that does not
  % list the host (or is not there) makes libcurl refuse the key before it
  % authenticates. sshd then sees one password only: the right one, sent
  % to the known host at the end.
  if exist(home_ssh, 'dir')
    confirm_recursive_rmdir(false);
    rmdir(home_ssh, 's');
  end
  mkdir(home_ssh);
  unchecked = sprintf(['Host key of 127.0.0.1 cannot be checked: no known hosts file given ("knownhosts") ' ...
                       'or found in %s'], home_ssh);
  login = [base; {'hostuser', user; 'hostpass', pass; 'hostdir', home}];
  sshd_log = fullfile(root, 'sshd.out');
  seen = numel(fileread(sshd_log));
  cases = {
    % protocol, options on top,                                status, message
    'sftp',     {},                                            1, unchecked
    'scp',      {},                                            1, unchecked
    'sftp',     {'hostname', 'localhost'; 'knownhosts', known}, 2, refused
    'scp',      {'hostname', 'localhost'; 'knownhosts', known}, 2, refused
    'sftp',     {'knownhosts', fullfile(keys, 'no_such_hosts')}, 2, refused
    'scp',      {'knownhosts', changed},                       2, refused
  };
  for i = 1:rows(cases)
    [proto, extra, want, text] = cases{i, :};
    what = sprintf('unknown host case %d (%s)', i, proto);
    name = sprintf('unknown%d.bin', i);
    shuttle_set_options([login; {'proto', proto}; extra]);
    [status, progress, msg] = shuttle('download', 'own.bin', name);
    if want == 1
      expect_each({status, progress, msg}, {int32(1), int32(0), text}, what);
      expect_eq(shuttle('clear', 'own.bin'), int32(1), [what ' cleared']);
    else
      expect_eq(any(status == [0 4]), true, [what ' started: ' msg]);
      shuttle_expect_end('own.bin', want, text, what);
    end
    expect_eq(exist(fullfile(local, name), 'file'), 0, [what ': nothing downloaded']);
  end
  expect_done('download', [login; {'proto', 'sftp'; 'knownhosts', known}], 'own.bin', 'known.bin', ...
              'the known host');
  sshd_lines = strsplit(fileread(sshd_log)(seen + 1:end), "\n");
  passwords = sshd_lines(~cellfun(@isempty, strfind(sshd_lines, ' password for ')));
  expect_eq(numel(passwords), 1, ['passwords sshd saw: ' strjoin(passwords, ' | ')]);
  expect_eq(isempty(strfind(passwords{1}, ['Accepted password for ' user ' '])), false, passwords{1});
  % The refused requests never connected; the others did, once each.
  connections = sum(~cellfun(@isempty, strfind(sshd_lines, 'Connection from ')));
  expect_eq(connections, sum([cases{:, 3}] == 2) + 1, 'connections sshd saw');

  % ---- tunnelled through tinyproxy's CONNECT --------------------------------
  proxy_dir = fullfile(root, 'proxy');
  mkdir(proxy_dir);
  [proxy_port, proxy] = loopback_server('tinyproxy', proxy_dir);
  for proto = {'sftp', 'scp'}
    options = [named; {'proto', proto{1}; 'proxyname', '127.0.0.1'; 'proxyport', proxy_port}];
    expect_done('download', options, 'levels.bin', [proto{1} '_proxied.bin'], [proto{1} ' through the proxy']);
    expect_eq(read_bytes(fullfile(local, [proto{1} '_proxied.bin'])), data, [proto{1} ' proxied bytes']);
  end
  proxy_log = fileread(fullfile(proxy_dir, 'tinyproxy.log'));
  tunnels = numel(strfind(proxy_log, sprintf('Established connection to host "127.0.0.1"')));
  expect_eq(tunnels, 2, 'two tunnels through the proxy');
  expect_eq(isempty(regexp(proxy_log, sprintf('CONNECT 127.0.0.1:%d', port), 'once')), false, ...
            'CONNECT to the ssh port');
  expect_eq(numel(glob(fullfile(local, '*.tmp'))), 0, 'no temporary file left');
end

% Runs one transfer with `options` and waits for its end: status 3 with
% progress 100 and no message unless `want`/`text` say otherwise. Returns
% the final message and the process listing taken while it ran.
function [msg, listing] = expect_done(op, options, remote, local_name, what, want, text)
  if nargin < 6
    want = 3;
    text = '';
  end
  shuttle_set_options(options);
  [status, progress, msg] = shuttle(op, remote, local_name);
  [~, listing] = system('ps -eww -o args');
  expect_eq(any(status == [0 4]), true, [what ' started: ' msg]);
  msg = shuttle_expect_end(remote, want, text, what);
end

function fill_ssh_folder(folder, keys, known_hosts)
  if ~exist(folder, 'dir')
    mkdir(folder);
  end
  copyfile(fullfile(keys, 'id_rsa'), folder);
  copyfile(fullfile(keys, 'id_rsa.pub'), folder);
  copyfile(known_hosts, fullfile(folder, 'known_hosts'));
end

function run_ok(cmd)
  [rc, out] = system(cmd);
  expect_eq(rc, 0, [cmd ': ' out]);
end
