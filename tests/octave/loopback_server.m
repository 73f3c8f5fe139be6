function [port, stopper] = loopback_server(kind, dir)
  % Starts a server of tests/support on 127.0.0.1 with its files in `dir`:
  % kind 'nginx' (nginx_loopback.sh) or 'vsftpd', 'vsftpds', 'sshd',
  % 'tftpd', 'tinyproxy' (servers_loopback.sh). Returns its port and an
  % object that stops the server when it goes, also when the test fails
  % (by the pid, so the folder may already be gone). A server that is not
  % installed skips the test with the helper's reason.
  support = fullfile(getenv('LIMN_SRC'), 'tests', 'support');
  if strcmp(kind, 'nginx')
    cmd = sprintf('"%s/nginx_loopback.sh" start "%s"', support, dir);
    pid_file = fullfile(dir, 'nginx.pid');
  else
    cmd = sprintf('"%s/servers_loopback.sh" %s start "%s"', support, kind, dir);
    pid_file = fullfile(dir, [kind '.pid.run']);
  end
  err_file = fullfile(dir, [kind '.start.err']);
  [rc, out] = system(sprintf('%s 2>"%s"', cmd, err_file));
  reason = '';
  if exist(err_file, 'file')
    reason = strtrim(fileread(err_file));
  end
  if rc == 3
    error('limn:skip', '%s', reason);
  elseif rc ~= 0
    error('limn:test', '%s did not start: %s', kind, reason);
  end
  port = str2double(strtrim(out));
  pid = str2double(fileread(pid_file));
  stopper = onCleanup(@() stop_process(pid));
end

function stop_process(pid)
  system(sprintf(['kill -TERM %d 2>/dev/null; for i in $(seq 500); do kill -0 %d 2>/dev/null || exit 0; ' ...
                  'sleep 0.02; done; kill -KILL %d 2>/dev/null'], pid, pid, pid));
end
