function [user, pass, home, remover] = loopback_account(dir)
  % A throw-away local account (name "limnt" and hex digits, a random
  % password, home folder `dir`/home owned by it) for the ftp and ssh
  % servers; removed when `remover` goes, also when the test fails.
  if getuid() ~= 0
    error('limn:skip', 'a throw-away account for the ftp and ssh servers needs root');
  end
  helper = fullfile(getenv('LIMN_SRC'), 'tests', 'support', 'servers_loopback.sh');
  [rc, out] = system(sprintf('"%s" user add "%s" 2>&1', helper, dir));
  if rc ~= 0
    error('limn:test', 'no test account: %s', out);
  end
  user = strtrim(fileread(fullfile(dir, 'user')));
  pass = strtrim(fileread(fullfile(dir, 'pass')));
  home = fullfile(dir, 'home');
  remover = onCleanup(@() system(sprintf('userdel -f %s 2>/dev/null', user)));
end
