% proxyfind() inside the network namespace of tests/proxy/wpad_netns.sh:
% wpad.<LIMN_WPAD_DOMAIN> resolves to 127.0.0.1, where nginx serves
% LIMN_WPAD_DIR; LIMN_WPAD_RESOLV is the namespace's resolv.conf.
www = getenv('LIMN_WPAD_DIR');
domain = getenv('LIMN_WPAD_DOMAIN');
resolv = getenv('LIMN_WPAD_RESOLV');
if isempty(www) || isempty(resolv)
  error('limn:skip', 'run by tests/proxy/wpad_netns.sh inside its network namespace');
end
script = fullfile(www, 'wpad.dat');
pac = @(body) write_bytes(script, uint8(['function FindProxyForURL(url, host) {' body '}']));

% The script's answer for the build's test address, case by case.
cases = {
  'return "PROXY proxy.corp.example:3128; DIRECT";', 'proxy.corp.example:3128', '';
  'return dnsDomainIs(host, ".example.com") ? "PROXY 10.9.8.7:8080" : "DIRECT";', '10.9.8.7:8080', '';
  'return isInNet(myIpAddress(), "127.0.0.0", "255.0.0.0") ? "PROXY lo.example:1" : "DIRECT";', 'lo.example:1', '';
  'return "DIRECT";', '', 'DIRECT';
  'return "PROXY hostonly";', '', 'Unknown proxy response: PROXY hostonly';
  'for (;;) {}', '', 'PAC script exceeded its time limit of 5000 ms.';
  'throw new Error("broken");', '', 'PAC script failed: Error: broken';
};
for k = 1:rows(cases)
  pac(cases{k, 1});
  [proxy, msg] = proxyfind();
  expect_eq(proxy, cases{k, 2}, ['proxy of: ' cases{k, 1}]);
  expect_eq(msg, cases{k, 3}, ['message of: ' cases{k, 1}]);
end

% Every downloaded script is gone again.
left = dir(fullfile(getenv('TMPDIR'), 'lim*.tmp'));
expect_eq(numel(left), 0, 'temporary script files left behind');

% One output: the proxy alone.
pac('return "PROXY one.example:81";');
expect_eq(proxyfind(), 'one.example:81', 'one output');

% How often nginx served `path`, as its access log says. nginx writes a
% request's line after the client has its answer, so the count is taken
% once a marker request made now is in the log: its one worker logs in
% order, so every earlier request's line is there too.
function n = fetches(access_log, path)
  persistent markers = 0;
  markers += 1;
  marker = sprintf('/log-marker-%d', markers);
  request = sprintf('exec 3<>/dev/tcp/127.0.0.1/80 && printf ''GET %s HTTP/1.0\\r\\n\\r\\n'' >&3 && cat <&3 >/dev/null', marker);
  [status, out] = system(['bash -c "' request '"']);
  assert(status == 0, 'marker request failed: %s', out);
  text = '';
  for tries = 1:500
    if exist(access_log, 'file')
      text = fileread(access_log);
      if ~isempty(strfind(text, ['"GET ' marker ' ']))
        break;
      end
    end
    pause(0.01);
  end
  assert(~isempty(strfind(text, ['"GET ' marker ' '])), 'the marker request never reached the access log');
  n = numel(strfind(text, ['"GET ' path ' ']));
end

% Stale leases: lease files (in LIMN_LEASE_DIR) that name hostile scripts
% through option 252 are passed over, and DNS finds the script. Each hostile
% script has a name of its own in nginx's access log.
access_log = getenv('LIMN_WPAD_LOG');
leases = getenv('LIMN_WPAD_LEASES');
hostile = 'function FindProxyForURL(url, host) { return "PROXY hostile.example:666"; }';
lease = @(iface, name, expire) sprintf('lease {\n  interface "%s";\n  option wpad "http://127.0.0.1/%s.pac";\n%s}\n', ...
                                       iface, name, expire);
stale = {
  'expired', 'lo', '  expire 1 2019/05/13 10:20:30;\n';
  'no_expiry', 'lo', '';
  'unknown_interface', 'limn-absent0', '  expire never;\n';
  'interface_down', 'limn-down', '  expire never;\n';
  'no_link', 'limn-nolink', '  expire never;\n';
};
for k = 1:rows(stale)
  write_bytes(fullfile(www, [stale{k, 1} '.pac']), uint8(hostile));
  write_bytes(fullfile(leases, [stale{k, 1} '.leases']), uint8(lease(stale{k, 2}, stale{k, 1}, sprintf(stale{k, 3}))));
end
setenv('LIMN_LEASE_DIR', leases);
[proxy, msg] = proxyfind();
expect_eq(proxy, 'one.example:81', 'proxy with stale leases only');
expect_eq(msg, '', 'message with stale leases only');
assert(fetches(access_log, '/wpad.dat') > 0, 'the access log records the scripts fetched');
for k = 1:rows(stale)
  expect_eq(fetches(access_log, ['/' stale{k, 1} '.pac']), 0, ['script of a stale lease fetched: ' stale{k, 1}]);
end

% A lease that holds now, on lo (up), names the script.
write_bytes(fullfile(www, 'current.pac'), uint8('function FindProxyForURL(url, host) { return "PROXY lease.example:8080"; }'));
write_bytes(fullfile(leases, 'current.leases'), ...
            uint8(lease('lo', 'current', sprintf('  expire epoch %d;\n', floor(time()) + 3600))));
[proxy, msg] = proxyfind();
expect_eq(proxy, 'lease.example:8080', 'proxy of a current lease');
expect_eq(msg, '', 'message of a current lease');
unsetenv('LIMN_LEASE_DIR');

% A script the server does not have.
delete(script);
[proxy, msg] = proxyfind();
expect_eq(proxy, '', 'proxy without a script');
expect_eq(msg, sprintf('Failed to download proxy script from ''http://wpad.%s/wpad.dat''. \n', domain), ...
          'message without a script');

% Domains under public suffixes: wpad.co.uk and wpad.blogspot.com answer
% (tests/proxy/wpad_netns.sh checks), and serve a script, but belong to
% whoever registered them: neither is asked.
pac('return "PROXY hostile.example:666";');
before = fetches(access_log, '/wpad.dat');
fid = fopen(resolv, 'w');
fprintf(fid, 'nameserver 127.0.0.1\nsearch example.co.uk foo.blogspot.com co.uk\n');
fclose(fid);
[proxy, msg] = proxyfind();
expect_eq(proxy, '', 'proxy under public suffixes');
expect_eq(msg, sprintf('Failed to get proxy information from WPAD server.\n'), 'message under public suffixes');
expect_eq(fetches(access_log, '/wpad.dat'), before, 'a script fetched from a name under a public suffix');
delete(script);

% A network without WPAD: the search domain is one dnsmasq does not know.
% The file is rewritten in place, so the namespace's bind mount sees it.
fid = fopen(resolv, 'w');
fprintf(fid, 'nameserver 127.0.0.1\nsearch nowpad.test\n');
fclose(fid);
[proxy, msg] = proxyfind();
expect_eq(proxy, '', 'proxy without WPAD');
expect_eq(msg, sprintf('Failed to get proxy information from WPAD server.\n'), 'message without WPAD');

% The probe by hand, machine mode: the two lines the module reads.
[status, out] = system([fullfile(getenv('LIMN_BIN'), 'proxyfind32') ' 1']);
expect_eq(status, 0, 'probe exit status');
expect_eq(out, sprintf('\nFailed to get proxy information from WPAD server.\n\n'), 'probe output');

% The probe by hand, interactive mode: the answer between the two banners,
% then the key prompt (no key to wait for: its input is empty).
[status, out] = system([fullfile(getenv('LIMN_BIN'), 'proxyfind32') ' </dev/null']);
expect_eq(status, 0, 'interactive probe exit status');
expect_eq(out, sprintf(['\nWinINet Proxy Test Program output:\n' ...
                        'Failed to get proxy information from WPAD server.\n\n' ...
                        '\n...end of test program!\n\n [Hit any key to end program] \n']), 'interactive probe output');
