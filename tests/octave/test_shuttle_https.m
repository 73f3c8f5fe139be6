% shuttle over https against nginx on loopback with a certificate from a
% test CA and a stapled OCSP answer (the certificate check asks for one):
% the untrusted certificate fails with libcurl's text; trusted through
% OpenSSL's CA folder (libcurl's default) it succeeds; "checkcert" 0
% accepts it untrusted; "checkhost" 0 accepts a name the certificate does
% not carry, which "checkhost" 1 refuses; without a stapled answer only
% "checkcert" 0 gets through. With "checkcert" on, a redirect leads to
% https only (plain http is never contacted); file:// is refused always.
function test_shuttle_https()
  [root, cleanup] = make_test_dir();
  server = fullfile(root, 'server');
  plain = fullfile(root, 'plain');
  local = fullfile(root, 'local');
  cellfun(@mkdir, {server, plain, local});
  helper = fullfile(getenv('LIMN_SRC'), 'tests', 'support', 'servers_loopback.sh');
  expect_eq(system(sprintf('"%s" certs "%s" 127.0.0.1', helper, server)), 0, 'test certificates');
  write_bytes(fullfile(server, 'site-tls.conf'), ...
              sprintf('ssl_stapling on;\nssl_stapling_file %s/ocsp.der;\n', server));
  % Plain http, with an access log, for the https server to redirect to.
  web = fullfile(root, 'web');
  mkdir(web);
  write_bytes(fullfile(web, 'site-log.conf'), sprintf('access_log %s/access.log;\n', web));
  [web_port, web_nginx] = loopback_server('nginx', web);
  write_bytes(fullfile(server, 'site-redirect.conf'), strjoin({
    sprintf('location = /to-http.bin { return 302 http://127.0.0.1:%d/levels.bin; }', web_port)
    sprintf('location = /to-http-301.bin { return 301 http://127.0.0.1:%d/levels.bin; }', web_port)
    'location = /to-https.bin { return 302 https://127.0.0.1:$server_port/levels.bin; }'
    sprintf('location = /to-file.bin { return 302 file://%s/www/levels.bin; }', web)
    ''}, "\n"));
  [port, nginx] = loopback_server('nginx', server);
  % The same certificate without the stapled answer.
  copyfile(fullfile(server, 'server.*'), plain);
  [plain_port, plain_nginx] = loopback_server('nginx', plain);
  data = uint8(randi([0 255], 1, 400000));
  write_bytes(fullfile(server, 'www', 'levels.bin'), data);
  write_bytes(fullfile(plain, 'www', 'levels.bin'), data);
  write_bytes(fullfile(web, 'www', 'levels.bin'), data);

  % The server sends the CA along with its certificate.
  untrusted = 'SSL certificate problem: self-signed certificate in certificate chain';
  wrong_name = 'SSL: no alternative certificate subject name matches target host name ''localhost''';
  no_staple = 'No OCSP response received';
  base = @(host, p) {'proto', 'https'; 'hostname', host; 'hostport', p; 'hostdir', '/'; ...
                        'localdir', [local '/']};
  cases = {
    % trusted, host,        server port, checkcert, checkhost, status, message
    false, '127.0.0.1', port,       1, 1, 2, untrusted
    false, '127.0.0.1', port,       0, 1, 3, ''
    false, 'localhost', port,       0, 1, 2, wrong_name
    false, 'localhost', port,       0, 0, 3, ''
    true,  '127.0.0.1', port,       1, 1, 3, ''
    true,  'localhost', port,       1, 1, 2, wrong_name
    true,  'localhost', port,       1, 0, 3, ''
    true,  '127.0.0.1', plain_port, 1, 1, 2, no_staple
    true,  '127.0.0.1', plain_port, 0, 1, 3, ''
  };
  trust = [];
  for i = 1:rows(cases)
    [trusted, host, p, check_cert, check_host, want, text] = cases{i, :};
    if trusted && isempty(trust)
      trust = trust_test_ca(helper, server);
    end
    what = sprintf('case %d (%s, checkcert %d, checkhost %d)', i, host, check_cert, check_host);
    name = sprintf('got%d.bin', i);
    shuttle_set_options([base(host, p); {'checkcert', check_cert; 'checkhost', check_host}]);
    [status, progress, msg] = shuttle('download', 'levels.bin', name);
    expect_eq(any(status == [0 4]), true, [what ' started: ' msg]);
    shuttle_expect_end('levels.bin', want, text, what, fullfile(local, name), data);
  end

  % ---- redirects -------------------------------------------------------------
  % While the certificate is checked, https leads to https only: the plain
  % http server is never asked, and nothing lands. A file:// target stays
  % refused either way. Unchecked, http may follow (last, so the access
  % log shows it would have seen a request).
  downgrade = 'Redirect to a non-https URL refused while "checkcert" is on';
  cases = {
    % remote,           checkcert, status, message
    'to-http.bin',      1,         2, downgrade
    'to-http-301.bin',  1,         2, downgrade
    'to-file.bin',      1,         2, downgrade
    'to-https.bin',     1,         3, ''
    'to-file.bin',      0,         2, 'Protocol "file" not supported or disabled in libcurl'
  };
  for i = 1:rows(cases)
    [remote, check_cert, want, text] = cases{i, :};
    what = sprintf('redirect case %d (%s, checkcert %d)', i, remote, check_cert);
    name = sprintf('redirected%d.bin', i);
    shuttle_set_options([base('127.0.0.1', port); {'checkcert', check_cert}]);
    [status, progress, msg] = shuttle('download', remote, name);
    expect_eq(any(status == [0 4]), true, [what ' started: ' msg]);
    shuttle_expect_end(remote, want, text, what, fullfile(local, name), data);
  end
  access_log = fullfile(web, 'access.log');
  expect_eq(dir(access_log).bytes, 0, 'the http server was not asked');
  shuttle_set_options([base('127.0.0.1', port); {'checkcert', 0}]);
  [status, progress, msg] = shuttle('download', 'to-http.bin', 'downgraded.bin');
  expect_eq(any(status == [0 4]), true, ['unchecked redirect to http started: ' msg]);
  shuttle_expect_end('to-http.bin', 3, '', 'unchecked redirect to http', fullfile(local, 'downgraded.bin'), data);
  expect_eq(isempty(strfind(fileread(access_log), 'GET /levels.bin')), false, 'the http server asked unchecked');
  expect_eq(numel(glob(fullfile(local, '*.tmp'))), 0, 'no temporary file left');
end
