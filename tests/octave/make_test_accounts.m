function [acc, cleanup] = make_test_accounts(tag, users, groups)
  % Users and groups made for one test under a random prefix ("lw" + tag +
  % 4 hex digits), removed again when `cleanup` goes out of scope, also when
  % the test fails. users: cell of {suffix, full name, supplementary group
  % suffixes (comma-separated)}; each user gets a primary group suffix + "g".
  % groups: cell of group suffixes. Skips the test when not root.
  if getuid() ~= 0
    error('limn:skip', 'making test accounts needs root');
  end
  if system('command -v useradd groupadd userdel groupdel >/dev/null 2>&1') ~= 0
    error('limn:skip', 'useradd and groupadd are not installed');
  end
  acc.prefix = sprintf('lw%s%04x', tag, randi(65535));
  acc.users = {};
  acc.groups = {};
  cleanup = onCleanup(@() remove_accounts(acc.prefix));
  for g = groups
    name = [acc.prefix g{1}];
    run_or_fail(sprintf('groupadd %s', name));
    acc.groups{end + 1} = name;
  end
  for k = 1:rows(users)
    name = [acc.prefix users{k, 1}];
    run_or_fail(sprintf('groupadd %sg', name));
    supplementary = '';
    if ~isempty(users{k, 3})
      parts = strsplit(users{k, 3}, ',');
      supplementary = [' -G ' strjoin(cellfun(@(p) [acc.prefix p], parts, 'UniformOutput', false), ',')];
    end
    run_or_fail(sprintf('useradd -M -N -g %sg -s /bin/sh -c "%s"%s %s', name, users{k, 2}, supplementary, name));
    acc.users{end + 1} = name;
  end
end

% Tests running at once may hold the account files' lock a moment: retry.
function run_or_fail(cmd)
  for attempt = 1:5
    [status, out] = system([cmd ' 2>&1']);
    if status == 0
      return;
    end
    pause(0.5);
  end
  error('limn:test', '%s failed: %s', cmd, out);
end

% Every account of the prefix goes, whichever were made before a failure.
function remove_accounts(prefix)
  system(sprintf(['for u in $(getent passwd | cut -d: -f1 | grep "^%s"); do ' ...
                  'for i in 1 2 3 4 5; do userdel "$u" && break; sleep 0.5; done; done; ' ...
                  'for g in $(getent group | cut -d: -f1 | grep "^%s"); do ' ...
                  'for i in 1 2 3 4 5; do groupdel "$g" && break; sleep 0.5; done; done'], prefix, prefix));
end
