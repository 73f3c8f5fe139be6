% shuttle through tinyproxy on loopback: http by "proxyname"/"proxyport",
% with "proxyuser"/"proxypass" where the proxy asks for them (and a 407
% without), and without a proxy option a proxy in the environment is not
% used for the server. The proxy password shows up in no log line, reply
% or process listing.
function test_shuttle_proxy()
  [root, cleanup] = make_test_dir();
  web = fullfile(root, 'web');
  open_proxy = fullfile(root, 'open');
  closed_proxy = fullfile(root, 'closed');
  local = fullfile(root, 'local');
  cellfun(@mkdir, {web, open_proxy, closed_proxy, local});
  log_file = shuttle_log_file();
  [port, nginx] = loopback_server('nginx', web);
  [open_port, open_server] = loopback_server('tinyproxy', open_proxy);
  write_bytes(fullfile(closed_proxy, 'proxy_user'), 'gauger');
  write_bytes(fullfile(closed_proxy, 'proxy_pass'), 'Pr0xy-pw7');
  [closed_port, closed_server] = loopback_server('tinyproxy', closed_proxy);
  data = uint8(randi([0 255], 1, 300000));
  write_bytes(fullfile(web, 'www', 'levels.bin'), data);
  base = {'proto', 'http'; 'hostname', '127.0.0.1'; 'hostport', port; 'hostdir', '/'; 'localdir', [local '/']};

  url = sprintf('GET http://127.0.0.1:%d/levels.bin', port);
  cases = {
    % proxy options,                                                      status, message, proxy log
    {'proxyname', '127.0.0.1'; 'proxyport', open_port},                    3, '', open_proxy
    {'proxyname', '127.0.0.1'; 'proxyport', closed_port},                  2, 'HTTP 407: Proxy authentication required', ''
    {'proxyname', '127.0.0.1'; 'proxyport', closed_port; 'proxyuser', 'gauger'; 'proxypass', 'Pr0xy-pw7'}, 3, '', closed_proxy
  };
  replies = {};
  for i = 1:rows(cases)
    [proxy, want, text, proxy_dir] = cases{i, :};
    what = sprintf('proxy case %d', i);
    name = sprintf('got%d.bin', i);
    shuttle_set_options([base; proxy]);
    [status, progress, msg] = shuttle('download', 'levels.bin', name);
    [~, listing] = system('ps -eww -o args');
    replies = [replies, {msg, listing}];
    replies{end + 1} = shuttle_expect_end('levels.bin', want, text, what);
    if want == 3
      expect_eq(read_bytes(fullfile(local, name)), data, [what ' bytes']);
      requests = numel(strfind(fileread(fullfile(proxy_dir, 'tinyproxy.log')), url));
      expect_eq(requests > 0, true, [what ': the request went through the proxy']);
    end
  end
  expect_secret_hidden('Pr0xy-pw7', log_file, replies, 'proxy');

  % ---- a proxy in the environment is not used for the server ---------------
  % The agent takes its environment when it starts: end it, set the
  % variables, and the next call starts one that sees them.
  expect_eq(shuttle('finished', 'now'), int32(0), 'the agent ended');
  before = numel(strfind(fileread(fullfile(open_proxy, 'tinyproxy.log')), url));
  proxy_url = sprintf('http://127.0.0.1:%d', open_port);
  names = {'http_proxy', 'HTTP_PROXY', 'all_proxy', 'ALL_PROXY'};
  old = cellfun(@getenv, names, 'UniformOutput', false);
  restore = onCleanup(@() cellfun(@setenv, names, old));
  cellfun(@(n) setenv(n, proxy_url), names);
  shuttle_set_options(base);
  [status, progress, msg] = shuttle('download', 'levels.bin', 'direct.bin');
  [status, progress, msg] = shuttle_wait_done('levels.bin');
  expect_each({status, progress, msg}, {int32(3), int32(100), ''}, 'download with a proxy in the environment');
  expect_eq(read_bytes(fullfile(local, 'direct.bin')), data, 'bytes without the proxy');
  after = numel(strfind(fileread(fullfile(open_proxy, 'tinyproxy.log')), url));
  expect_eq(after, before, 'the environment''s proxy saw no request');
  % The same variables do reach a program that honours them.
  [rc, ~] = system(sprintf('curl -s -o /dev/null http://127.0.0.1:%d/levels.bin', port));
  expect_eq(numel(strfind(fileread(fullfile(open_proxy, 'tinyproxy.log')), url)) > after, true, ...
            'curl sent through the environment''s proxy');
end
