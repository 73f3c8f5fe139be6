% Transfers in one call: shuttle_url's reading of URLs (hostile ones
% included), shuttle_get and shuttle_put against nginx and vsftpd on
% loopback and over file://, the console progress bar, a time limit that
% clears (and so stops) a slow transfer, shuttle_batch with a failing row,
% and the errors each function raises with its identifier.
function test_shuttle_oneshot()
  [root, cleanup] = make_test_dir();
  raised = url_cases();
  local = fullfile(root, 'local');
  mkdir(local);
  file_cases(root, local);
  raised = [raised error_cases(root, local)];
  expect_errors_listed(raised);

  server = fullfile(root, 'server');
  mkdir(server);
  [port, nginx] = loopback_server('nginx', server);
  www = fullfile(server, 'www');
  http_cases(port, www, local);
  [user, pass, home, account] = loopback_account(root);
  ftp_cases(root, user, pass, home, local);
  batch_cases(port, www, root, local);
  expect_eq(shuttle('finished', 'now'), int32(0), 'agent ended');
end

function raised = url_cases()
  u = @(proto, host, port, user, dir, name) struct('proto', proto, 'hostname', host, 'hostport', port, ...
                                                  'hostuser', user, 'hostdir', dir, 'name', name);
  good = {
    'https://data.example.org/loggers/levels.csv',       u('https', 'data.example.org', 0, '', '/loggers/', 'levels.csv')
    'SFTP://logger@data.example.org:2222/in/site%201.csv', u('sftp', 'data.example.org', 2222, 'logger', '/in/', 'site 1.csv')
    'ftp://a%40b@127.0.0.1:21/x.bin',                    u('ftp', '127.0.0.1', 21, 'a@b', '/', 'x.bin')
    'http://[::1]:8080/levels/today.csv',                u('http', '[::1]', 8080, '', '/levels/', 'today.csv')
    'http://[fe80::1%25eth0]/x',                         []
    'file:///tmp/levels.csv',                            u('file', 'localhost', 0, '', '/tmp/', 'levels.csv')
    'file://localhost/tmp/a%25b.csv',                    u('file', 'localhost', 0, '', '/tmp/', 'a%b.csv')
    'tftp://127.0.0.1/',                                 u('tftp', '127.0.0.1', 0, '', '/', '')
    'scp://host.example/~/x.csv',                        u('scp', 'host.example', 0, '', '/~/', 'x.csv')
  };
  bad = {
    ['http://example.org/a' char(0) 'b.csv'],  'control_character'
    ["http://example.org/a\r\nHost: evil/b"],  'control_character'
    "http://exa\tmple.org/x",                  'control_character'
    'example.org/levels.csv',                  'scheme'
    '//example.org/levels.csv',                'scheme'
    'gopher://example.org/x',                  'scheme'
    'ftp://reader:secret@example.org/x',       'password'
    'http://good.example@evil.example@x.org/y', 'user'
    'http://@example.org/x',                   'user'
    'http://[::1/x',                           'host'
    'http://[::1]x/y',                         'host'
    'http://::1/x',                            'host'
    'http:///x.csv',                           'host'
    'file://otherhost/tmp/x',                  'host'
    'http://exa mple.org/x',                   'host'
    'http://example.org:0/x',                  'port'
    'http://example.org:65536/x',              'port'
    'http://example.org:-1/x',                 'port'
    'http://example.org:http/x',               'port'
    'http://example.org:/x',                   'port'
    'http://example.org/a/../../etc/passwd',   'path'
    'http://example.org/a/%2e%2e/x',           'path'
    'http://example.org/a%2Fb.csv',            'path'
    'http://example.org/a%00b.csv',            'path'
    'http://example.org/a%0d%0ab.csv',         'path'
    'http://example.org/a%zzb.csv',            'path'
    'http://example.org/x.csv?user=a',         'path'
    'http://example.org/x.csv#top',            'path'
    42,                                        'not_text'
  };
  for k = 1:rows(good)
    if isempty(good{k, 2})
      % A zone index is no host name this module can pass on.
      expect_raised(@() shuttle_url(good{k, 1}), 'limnotrace:shuttle_url:host', good{k, 1});
      continue;
    end
    expect_eq(shuttle_url(good{k, 1}), good{k, 2}, ['shuttle_url ' good{k, 1}]);
  end
  for k = 1:rows(bad)
    expect_raised(@() shuttle_url(bad{k, 1}), ['limnotrace:shuttle_url:' bad{k, 2}], ...
                  sprintf('shuttle_url case %d', k));
  end
  raised = strcat('limnotrace:shuttle_url:', bad(:, 2)');
  % The password's text never appears in the error.
  try
    shuttle_url('ftp://reader:Sec-ret9@example.org/x');
  catch err
    expect_eq(isempty(strfind(err.message, 'Sec-ret9')), true, 'password kept out of the message');
  end
end

function file_cases(root, local)
  src = fullfile(root, 'src dir');
  mkdir(src);
  data = uint8(mod(0:2e6 - 1, 253));
  write_bytes(fullfile(src, 'levels #1.bin'), data);
  url = ['file://' strrep(src, ' ', '%20') '/levels%20%231.bin'];
  % Into a folder (keeps the name), then to a file name of its own.
  [status, msg] = shuttle_get(url, local);
  expect_each({status, msg}, {int32(3), ''}, 'file:// download into a folder');
  expect_eq(read_bytes(fullfile(local, 'levels #1.bin')), data, 'file:// bytes');
  [status, msg, name] = shuttle_get(url, fullfile(local, 'copy.bin'));
  expect_each({status, msg, name}, {int32(3), '', 'levels #1.bin'}, 'file:// download to a file name');
  expect_eq(read_bytes(fullfile(local, 'copy.bin')), data, 'file:// bytes, own name');
  expect_eq(shuttle('progress', 'levels #1.bin'), int32(1), 'the name is cleared');
  % The progress bar ends at 100 % on a line of its own.
  out = evalc('[status, msg] = shuttle_get(url, fullfile(local, ''bar.bin''), ''progress'', true);');
  expect_eq(status, int32(3), ['download with a progress bar: ' msg]);
  expect_eq(isempty(regexp(out, '\[#{30}\] 100 %[^\n]*\n$', 'once')), false, ['progress bar: ' out]);
  % An upload over file://, to a new name and keeping the name.
  inbox = fullfile(root, 'inbox');
  mkdir(inbox);
  [status, msg] = shuttle_put(fullfile(local, 'copy.bin'), ['file://' inbox '/sent.bin']);
  expect_each({status, msg}, {int32(3), ''}, 'file:// upload');
  expect_eq(read_bytes(fullfile(inbox, 'sent.bin')), data, 'uploaded bytes');
  [status, msg] = shuttle_put(fullfile(local, 'copy.bin'), ['file://' inbox '/']);
  expect_each({status, msg}, {int32(3), ''}, 'file:// upload keeping the name');
  expect_eq(read_bytes(fullfile(inbox, 'copy.bin')), data, 'uploaded bytes, kept name');
  % A missing source fails (status 2) without an error and leaves no file.
  [status, msg] = shuttle_get(['file://' src '/absent.bin'], local);
  expect_eq(status, int32(2), ['missing source: ' msg]);
  expect_eq(exist(fullfile(local, 'absent.bin'), 'file'), 0, 'no file for a failed download');

end

function raised = error_cases(root, local)
  src = fullfile(root, 'errsrc');
  mkdir(src);
  write_bytes(fullfile(src, 'held.bin'), uint8(1:100));
  url = ['file://' src '/held.bin'];
  lf_name = fullfile(src, ["line" char(10) "feed.bin"]);
  write_bytes(lf_name, uint8(1:10));
  cases = {
    @() shuttle_get(),                                           'limnotrace:shuttle_get:usage'
    @() shuttle_get(url, 42),                                    'limnotrace:shuttle_get:option'
    @() shuttle_get(url, local, 'pasword', 'x'),                 'limnotrace:shuttle_get:option'
    @() shuttle_get(url, local, 'timeout'),                      'limnotrace:shuttle_get:option'
    @() shuttle_get(url, local, 'timeout', -1),                  'limnotrace:shuttle_get:option'
    @() shuttle_get(url, local, 'proxy', 'proxy.example'),       'limnotrace:shuttle_get:option'
    @() shuttle_get(url, local, 'password', ["pw" char(10)]),    'limnotrace:shuttle_get:option'
    @() shuttle_get(url, local, 'maxspeed', 1.5),                'limnotrace:shuttle_get:option'
    @() shuttle_get(['file://' src '/'], local),                 'limnotrace:shuttle_get:no_name'
    @() shuttle_get(url, fullfile(root, 'no', 'such', 'x.bin')), 'limnotrace:shuttle_get:no_folder'
    @() shuttle_get(url, fullfile(local, ["a" char(10) "b.bin"])), 'limnotrace:shuttle_get:refused'
    @() shuttle_get('levels.csv', local),                        'limnotrace:shuttle_url:scheme'
    @() shuttle_put(fullfile(root, 'absent.bin')),               'limnotrace:shuttle_put:usage'
    @() shuttle_put(fullfile(root, 'absent.bin'), url),          'limnotrace:shuttle_put:no_file'
    @() shuttle_put(src, url),                                   'limnotrace:shuttle_put:no_file'
    @() shuttle_put(fullfile(src, 'held.bin'), url, 'checkcert', 'yes'), 'limnotrace:shuttle_put:option'
    @() shuttle_put(lf_name, ['file://' local '/']),             'limnotrace:shuttle_put:refused'
    @() shuttle_wait(42),                                        'limnotrace:shuttle_wait:names'
    @() shuttle_wait({'a.bin'}, 'progress', 'on'),               'limnotrace:shuttle_wait:option'
    @() shuttle_batch(),                                         'limnotrace:shuttle_batch:usage'
    @() shuttle_batch({'get', url}),                             'limnotrace:shuttle_batch:jobs'
    @() shuttle_batch({'fetch', url, local}),                    'limnotrace:shuttle_batch:jobs'
    @() shuttle_batch(repmat({'get', url, local}, 33, 1)),       'limnotrace:shuttle_batch:jobs'
    @() shuttle_batch({'get', url, local; 'get', ['file:///tmp/held.bin'], local}), 'limnotrace:shuttle_batch:same_name'
  };
  for k = 1:rows(cases)
    expect_raised(cases{k, 1}, cases{k, 2}, sprintf('error case %d', k));
  end
  raised = [cases(:, 2)' {'limnotrace:shuttle_get:busy', 'limnotrace:shuttle_put:busy'}];
  % A name the table still holds: busy, and the held transfer is untouched.
  shuttle_set_options({'proto', 'file'; 'hostname', 'localhost'; 'hostdir', [src '/']; 'localdir', [local '/']});
  expect_eq(any(shuttle('download', 'held.bin') == [0 4]), true, 'held transfer started');
  shuttle_wait_done('held.bin');
  expect_raised(@() shuttle_get(url, local), 'limnotrace:shuttle_get:busy', 'name still held');
  expect_raised(@() shuttle_put(fullfile(src, 'held.bin'), ['file://' local '/']), 'limnotrace:shuttle_put:busy', ...
                'name still held, upload');
  expect_eq(shuttle('clear', 'held.bin'), int32(3), 'the held transfer kept its result');
end

function http_cases(port, www, local)
  data = uint8(randi([0 255], 1, 3e6));
  write_bytes(fullfile(www, 'levels.bin'), data);
  base = sprintf('http://127.0.0.1:%d', port);
  [status, msg] = shuttle_get([base '/levels.bin'], local, 'timeout', 60);
  expect_each({status, msg}, {int32(3), ''}, 'http download');
  expect_eq(read_bytes(fullfile(local, 'levels.bin')), data, 'http bytes');
  % Options set before and never used do not leak into a one-call
  % transfer: a proxy on a port nobody serves would fail it.
  shuttle_set_options({'proxyname', '127.0.0.1'; 'proxyport', 1; 'hostuser', 'nobody'});
  [status, msg] = shuttle_get([base '/levels.bin'], fullfile(local, 'again.bin'));
  expect_each({status, msg}, {int32(3), ''}, 'earlier options left out');
  expect_eq(read_bytes(fullfile(local, 'again.bin')), data, 'http bytes, earlier options left out');
  [status, msg] = shuttle_get([base '/absent.bin'], local);
  expect_each({status, msg}, {int32(2), 'HTTP 404: Not found'}, 'http 404');
  [status, msg] = shuttle_put(fullfile(local, 'levels.bin'), [base '/inbox/up%20load.bin']);
  expect_each({status, msg}, {int32(3), ''}, 'http upload');
  expect_eq(read_bytes(fullfile(www, 'inbox', 'up load.bin')), data, 'http uploaded bytes');
  % A slow transfer and a time limit: the call returns once the limit has
  % passed, the transfer is cleared (stopped), the target is not written.
  started = tic();
  [status, msg] = shuttle_get([base '/levels.bin'], fullfile(local, 'slow.bin'), 'maxspeed', 100000, 'timeout', 1);
  took = toc(started);
  expect_eq(status ~= 3, true, ['slow transfer not finished: ' msg]);
  expect_eq(took >= 1 && took < 20, true, sprintf('returned after the limit (%.1f s)', took));
  expect_eq(shuttle('progress', 'levels.bin'), int32(1), 'slow transfer cleared');
  expect_eq(exist(fullfile(local, 'slow.bin'), 'file'), 0, 'no file from the stopped transfer');
  % The same name can be used again at once.
  [status, msg] = shuttle_get([base '/levels.bin'], fullfile(local, 'fast.bin'));
  expect_each({status, msg}, {int32(3), ''}, 'the name again after the time limit');
  expect_eq(read_bytes(fullfile(local, 'fast.bin')), data, 'http bytes after the time limit');
end

function ftp_cases(root, user, pass, home, local)
  data = uint8(randi([0 255], 1, 1e6));
  write_bytes(fullfile(home, 'station.bin'), data);
  system(sprintf('chown -R %s "%s"', user, home));
  [port, server] = loopback_server('vsftpd', root);
  url = sprintf('ftp://%s@127.0.0.1:%d/station.bin', user, port);
  [status, msg] = shuttle_get(url, fullfile(local, 'ftp.bin'), 'password', pass, 'timeout', 60);
  expect_each({status, msg}, {int32(3), ''}, 'ftp download with a password');
  expect_eq(read_bytes(fullfile(local, 'ftp.bin')), data, 'ftp bytes');
  [status, msg] = shuttle_get(url, fullfile(local, 'ftp2.bin'), 'password', 'wrong');
  expect_eq(status, int32(2), ['ftp wrong password: ' msg]);
  expect_eq(isempty(strfind(msg, pass)), true, 'password not in the message');
  [status, msg] = shuttle_put(fullfile(local, 'ftp.bin'), sprintf('ftp://%s@127.0.0.1:%d/back.bin', user, port), ...
                              'password', pass);
  expect_each({status, msg}, {int32(3), ''}, 'ftp upload');
  expect_eq(read_bytes(fullfile(home, 'back.bin')), data, 'ftp uploaded bytes');
end

% Several at once over http and file://, one failing: each row its own
% answer, all cleared; a failing row among them does not stop the others.
function batch_cases(port, www, root, local)
  dst = fullfile(root, 'batch');
  mkdir(dst);
  names = arrayfun(@(k) sprintf('part%02d.bin', k), 1:6, 'UniformOutput', false);
  jobs = cell(0, 3);
  bytes = {};
  for k = 1:numel(names)
    bytes{k} = uint8(randi([0 255], 1, 200000 * k));
    write_bytes(fullfile(www, names{k}), bytes{k});
    jobs(end + 1, :) = {'get', sprintf('http://127.0.0.1:%d/%s', port, names{k}), dst};
  end
  jobs(end + 1, :) = {'get', sprintf('http://127.0.0.1:%d/absent2.bin', port), dst};
  jobs(end + 1, :) = {'put', fullfile(local, 'levels.bin'), ['file://' dst '/put.bin']};
  out = evalc('[status, msg] = shuttle_batch(jobs, ''progress'', true, ''timeout'', 120);');
  expect_eq(status, int32([3 3 3 3 3 3 2 3]'), ['batch statuses: ' strjoin(msg', ' | ')]);
  expect_eq(msg{7}, 'HTTP 404: Not found', 'batch failing row');
  for k = 1:numel(names)
    expect_eq(read_bytes(fullfile(dst, names{k})), bytes{k}, ['batch bytes ' names{k}]);
  end
  expect_eq(read_bytes(fullfile(dst, 'put.bin')), read_bytes(fullfile(local, 'levels.bin')), 'batch upload');
  expect_eq(isempty(strfind(out, '8 of 8 done')), false, ['batch progress bar: ' out]);
  for k = 1:numel(names)
    expect_eq(shuttle('progress', names{k}), int32(1), ['batch cleared ' names{k}]);
  end
end

% Every reason the Errors section of a function's help lists is raised by
% a case above, and every identifier raised is listed there.
function expect_errors_listed(raised)
  for f = {'shuttle_url', 'shuttle_get', 'shuttle_put', 'shuttle_wait', 'shuttle_batch'}
    text = get_help_text(f{1});
    section = regexp(text, 'Errors \(identifier[^\n]*\n(.*?)\n\s*\n', 'tokens', 'once');
    expect_eq(isempty(section), false, ['help ' f{1} ' has an Errors section']);
    listed = regexp(section{1}, '^\s{2,4}([a-z_]+)\s{2,}', 'tokens', 'lineanchors');
    listed = strcat(['limnotrace:' f{1} ':'], cellfun(@(t) t{1}, listed, 'UniformOutput', false));
    mine = unique(raised(strncmp(raised, ['limnotrace:' f{1} ':'], numel(f{1}) + 12)));
    expect_eq(strjoin(setdiff(listed, mine), ' '), '', ['help ' f{1} ' lists errors no case raised']);
    expect_eq(strjoin(setdiff(mine, listed), ' '), '', ['help ' f{1} ' does not list errors raised']);
  end
end

function expect_raised(f, id, what)
  try
    f();
  catch err
    expect_eq(err.identifier, id, [what ': ' err.message]);
    return;
  end
  error('limn:test', '%s: no error, %s expected', what, id);
end
