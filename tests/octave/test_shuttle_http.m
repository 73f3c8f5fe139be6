% shuttle end to end over HTTP against nginx on loopback, started here on a
% free port and stopped whatever happens: a download polled to 100 % with
% the server's time, an upload by PUT into folders nginx creates, a 404, and
% the names of released transfers erased by the first option after them,
% redirects (3 followed, a 4th refused), a 300 without a place to go, and
% basic authentication with and without "hostuser"/"hostpass".
% Without nginx the test is reported as skipped, with the reason.
function test_shuttle_http()
  [root, cleanup] = make_test_dir();
  server = fullfile(root, 'server');
  www = fullfile(server, 'www');
  local = fullfile(root, 'local');
  mkdir(server);
  mkdir(local);
  log_file = shuttle_log_file();
  helper = fullfile(getenv('LIMN_SRC'), 'tests', 'support', 'nginx_loopback.sh');
  [~, hash] = system('openssl passwd -apr1 -salt limnsalt "Gauge-pw9"');
  write_bytes(fullfile(server, 'htpasswd'), ['reader:' strtrim(hash) "\n"]);
  write_bytes(fullfile(server, 'site-http.conf'), [ ...
    "location = /hop1.bin { return 302 /levels.bin; }\n" ...
    "location = /hop2.bin { return 301 /hop1.bin; }\n" ...
    "location = /hop3.bin { return 307 /hop2.bin; }\n" ...
    "location = /hop4.bin { return 302 /hop3.bin; }\n" ...
    "location = /choices.bin { return 300; }\n" ...
    "location /private/ { auth_basic limn; auth_basic_user_file " server "/htpasswd; }\n"]);
  [rc, out] = system(sprintf('"%s" start "%s" 2>&1', helper, server));
  if rc == 3
    error('limn:skip', '%s', strtrim(out));
  end
  expect_eq(rc, 0, ['nginx started: ' out]);
  port = str2double(strtrim(out));
  unwind_protect
    run_cases(port, www, local, log_file);
  unwind_protect_cleanup
    system(sprintf('"%s" stop "%s"', helper, server));
  end_unwind_protect
end

function run_cases(port, www, local, log_file)
  % ---- a download polled to 100 %, with the server's time ----------------
  data = uint8(randi([0 255], 1, 3e6));
  write_bytes(fullfile(www, 'levels.bin'), data);
  system(sprintf('touch -d "2021-03-04 05:06:07" "%s"', fullfile(www, 'levels.bin')));
  set_http_options(port, '/', local);
  [status, progress, msg] = shuttle('download', 'levels.bin');
  expect_eq(any(status == [0 4]), true, ['download started: ' msg]);
  [status, progress, msg] = shuttle_wait_done('levels.bin');
  expect_each({status, progress, msg}, {int32(3), int32(100), ''}, 'download finished');
  expect_eq(read_bytes(fullfile(local, 'levels.bin')), data, 'downloaded bytes');
  expect_eq(file_mtime(fullfile(local, 'levels.bin')), file_mtime(fullfile(www, 'levels.bin')), 'Last-Modified kept');
  expect_eq(shuttle('clear', 'levels.bin'), int32(3), 'download cleared');

  % ---- an upload by PUT into folders the server creates --------------------
  up = uint8(randi([0 255], 1, 500000));
  write_bytes(fullfile(local, 'to send.bin'), up);
  set_http_options(port, 'inbox/2021/', local);
  [status, progress, msg] = shuttle('upload', 'sent.bin', 'to send.bin');
  expect_eq(any(status == [0 4]), true, ['upload started: ' msg]);
  [status, progress, msg] = shuttle_wait_done('sent.bin');
  expect_each({status, progress, msg}, {int32(3), int32(100), ''}, 'upload finished');
  expect_eq(read_bytes(fullfile(www, 'inbox', '2021', 'sent.bin')), up, 'bytes on the server');
  expect_eq(shuttle('clear', 'sent.bin'), int32(3), 'upload cleared');

  % ---- a 404: failed, the server's text, nothing left locally --------------
  before = dir(local);
  set_http_options(port, '/', local);
  [status, progress, msg] = shuttle('download', 'missing.bin');
  expect_eq(any(status == [0 4]), true, ['404 download started: ' msg]);
  [status, progress, msg] = shuttle_wait_done('missing.bin');
  expect_each({status, progress, msg}, {int32(2), int32(0), 'HTTP 404: Not found'}, '404');
  after = dir(local);
  expect_eq(sort({after.name}), sort({before.name}), 'no local file after the 404');
  [status, progress, msg] = shuttle('clear', 'missing.bin');
  expect_each({status, progress, msg}, {int32(2), int32(0), 'HTTP 404: Not found'}, '404 cleared');

  % ---- names erased by the first option after all were released ------------
  % A download whose preparation fails keeps its name in a slot but uses no
  % connection; its name goes only when no transfer holds a slot.
  write_bytes(fullfile(www, 'late.bin'), data(1:1000));
  set_http_options(port, '/', local);
  expect_eq(shuttle('download', 'levels.bin'), int32(4), 'a download holding a slot');
  expect_eq(shuttle_wait_done('levels.bin'), int32(3), 'held download done');
  values = {'proto', 'http'; 'hostport', port; 'localdir', [local '/']};  % no host name
  shuttle_set_options(values);
  missing_host = {int32(1), int32(0), 'Missing hostname'};
  [status, progress, msg] = shuttle('download', 'late.bin');
  expect_each({status, progress, msg}, missing_host, 'preparation fails');
  % A slot in use: the options leave the names alone, so both downloads
  % are only reported, although they would work now.
  set_http_options(port, '/', local);
  [status, progress, msg] = shuttle('download', 'late.bin');
  expect_each({status, progress, msg}, missing_host, 'late.bin kept while a slot is in use');
  unlink(fullfile(local, 'levels.bin'));
  [status, progress, msg] = shuttle('download', 'levels.bin');
  expect_each({status, progress, msg}, {int32(3), int32(100), ''}, 'levels.bin reported');
  % Released by the clear; the name stays until the next option.
  expect_eq(shuttle('clear', 'levels.bin'), int32(3), 'the last slot in use released');
  [status, progress, msg] = shuttle('download', 'late.bin');
  expect_each({status, progress, msg}, missing_host, 'late.bin kept until an option');
  set_http_options(port, '/', local);
  [status, progress, msg] = shuttle('download', 'late.bin');
  expect_eq(any(status == [0 4]), true, ['late.bin started afresh: ' msg]);
  [status, progress, msg] = shuttle_wait_done('late.bin');
  expect_each({status, progress, msg}, {int32(3), int32(100), ''}, 'late.bin downloaded');
  % A download of levels.bin asked for before late.bin, from the same
  % server, would have ended by now, or still hold its temporary file.
  expect_eq(exist(fullfile(local, 'levels.bin'), 'file'), 0, 'nothing downloaded again');
  expect_eq(numel(glob(fullfile(local, '*.tmp'))), 0, 'nothing downloading again');
  expect_eq(read_bytes(fullfile(local, 'late.bin')), data(1:1000), 'late.bin bytes');
  expect_eq(shuttle('clear', 'late.bin'), int32(3), 'late.bin cleared');

  % ---- redirects and authentication ----------------------------------------
  % libcurl follows 3 redirects and refuses the 4th with its own text; a
  % 300 names no place to go, so it is the final answer.
  mkdir(fullfile(www, 'private'));
  write_bytes(fullfile(www, 'private', 'levels.bin'), data(1:2000));
  cases = {
    % host dir,   remote,         user and password,          status, message, bytes
    '/',          'hop3.bin',     {},                          3, '', data
    '/',          'hop4.bin',     {},                          2, 'Maximum (3) redirects followed', []
    '/',          'choices.bin',  {},                          2, 'HTTP 300: Multiple choices', []
    '/private',   'levels.bin',   {},                          2, 'HTTP 401: Unauthorised', []
    '/private',   'levels.bin',   {'reader', 'Wrong-pw9'},     2, 'HTTP 401: Unauthorised', []
    '/private',   'levels.bin',   {'reader', 'Gauge-pw9'},     3, '', data(1:2000)
  };
  replies = {};
  for i = 1:rows(cases)
    [host_dir, remote, account, want, text, bytes] = cases{i, :};
    what = sprintf('redirect/authentication case %d (%s%s)', i, host_dir, remote);
    name = sprintf('case%d.bin', i);
    set_http_options(port, host_dir, local);
    if ~isempty(account)
      shuttle_set_options({'hostuser', account{1}; 'hostpass', account{2}});
    end
    [status, progress, msg] = shuttle('download', remote, name);
    replies{end + 1} = msg;
    expect_eq(any(status == [0 4]), true, [what ' started: ' msg]);
    replies{end + 1} = shuttle_expect_end(remote, want, text, what, fullfile(local, name), bytes);
  end
  expect_secret_hidden('Gauge-pw9', log_file, replies, 'http');
end

function set_http_options(port, host_dir, local)
  shuttle_set_options({'proto', 'http'; 'hostname', '127.0.0.1'; 'hostport', port; ...
                       'hostdir', host_dir; 'localdir', [local '/']});
end

