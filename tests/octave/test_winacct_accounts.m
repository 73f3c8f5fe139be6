% Accounts and groups against getent and id, with users and groups made for
% the test (a group, two users, a machine account), removed afterwards.
% Enough extra groups that the groups fill more than one page of 100.
extra = arrayfun(@(k) sprintf('x%03d', k), 1:max(0, 101 - numel(shell_words('getent group | cut -d: -f1'))), 'UniformOutput', false);
[acc, cleanup] = make_test_accounts('ac', {'alice', 'Alice Field,Room 4', 'team'; 'bob', 'Bob', ''; 'pc$', '', ''}, [{'team'} extra]);
alice = acc.users{1};
bob = acc.users{2};
machine = acc.users{3};
team = acc.groups{1};
nl = char(10);

% Who am I.
me = shell_words('id -un');
expect_eq(winacct('get_user'), me{1}, 'get_user');

% Users: normal accounts only (root and the ordinary uid range; no service
% or machine accounts), with the first part of the full name.
[status, lines] = system(['getent passwd | awk -F: -v min=$(awk ''/^UID_MIN/{print $2}'' /etc/login.defs) ' ...
                          '-v max=$(awk ''/^UID_MAX/{print $2}'' /etc/login.defs) ' ...
                          '''($3 == 0 || ($3 >= (min ? min : 1000) && $3 <= (max ? max : 60000))) && $1 !~ /\$$/ ' ...
                          '{ split($5, g, ","); print $1 ":" g[1] }''']);
assert(status == 0, 'getent passwd failed');
expected = regexp(strtrim(lines), '\n', 'split')';
[users, msg] = winacct('get_users');
expect_eq(msg, '', 'get_users message');
expect_eq(size(users, 2), 2, 'get_users columns');
expect_eq(strcat(users(:, 1), ':', users(:, 2)), expected, 'get_users against getent');
assert(any(strcmp(users(:, 1), alice)), 'alice missing from get_users');
expect_eq(users{strcmp(users(:, 1), alice), 2}, 'Alice Field', 'full name of alice');
assert(~any(strcmp(users(:, 1), machine)), 'a machine account is listed');
assert(~any(strcmp(users(:, 1), 'daemon')), 'a service account is listed');

% Groups: every group, comments empty.
[groups, msg] = winacct('get_groups');
expect_eq(msg, '', 'get_groups message');
expect_eq(groups(:, 1)', shell_words('getent group | cut -d: -f1'), 'get_groups against getent');
assert(all(cellfun(@isempty, groups(:, 2))), 'group comments not empty');
assert(rows(groups) > 100, 'fewer than 100 groups: the paging is not exercised');

% Users, groups and what is neither.
cases = {
  % operation,    name,          result, message
  'check_user',   alice,         true,   ''
  'check_user',   machine,       true,   ''
  'check_user',   team,          false,  ['Name ' team ' is not a user account. ' nl]
  'check_user',   'Everyone',    false,  ['Name Everyone is not a user account. ' nl]
  'check_user',   [acc.prefix 'none'], false, 'Function LookupAccountName() failed returning 0: No such file or directory'
  'check_group',  team,          true,   ''
  'check_group',  ['@' team],    true,   ''
  'check_group',  'Everyone',    true,   ''
  'check_group',  [alice 'g'],   true,   ''
  'check_group',  bob,           false,  ['Name ' bob ' is not a group account. ' nl]
  'check_group',  [acc.prefix 'none'], false, 'Function LookupAccountName() failed returning 0: No such file or directory'
};
for k = 1:rows(cases)
  [result, msg] = winacct(cases{k, 1}, cases{k, 2});
  what = sprintf('%s(%s)', cases{k, 1}, cases{k, 2});
  expect_eq(result, cases{k, 3}, what);
  expect_eq(msg, cases{k, 4}, [what ' message']);
end

% Members: those the group lists and those whose primary group it is.
[members, msg] = winacct('get_members', team);
expect_eq(members, {alice}, 'members of the team');
expect_eq(msg, '', 'get_members message');
expect_eq(winacct('get_members', [bob 'g']), {bob}, 'members of a primary group');
getent_members = strsplit(shell_words(['getent group ' team ' | cut -d: -f4']){1}, ',');
expect_eq(members', getent_members, 'members against getent');
[members, msg] = winacct('get_members', [acc.prefix 'none']);
expect_eq(members, '', 'members of no group');
expect_eq(msg, 'Function NetGroupGetUsers() failed returning 2220: No such file or directory', 'get_members message');

% Memberships: as id shows them, the primary group first.
[groups_of_alice, msg] = winacct('get_memberships', alice);
expect_eq(groups_of_alice', shell_words(['id -Gn ' alice]), 'memberships of alice against id');
expect_eq(groups_of_alice{1}, [alice 'g'], 'primary group first');
expect_eq(msg, '', 'get_memberships message');
[none, msg] = winacct('get_memberships', [acc.prefix 'none']);
expect_eq(none, '', 'memberships of no user');
expect_eq(msg, 'Function NetUserGetGroups() failed returning 2221: No such file or directory', 'get_memberships message');

% Hostile names: a line break, a name that only looks like an option.
for name = {[alice char(13)], [alice nl], '-a', '../etc'}
  [result, msg] = winacct('check_user', name{1});
  expect_eq(result, false, sprintf('check_user of %s', mat2str(double(name{1}))));
  assert(~isempty(msg), 'no message for a hostile name');
end
[result, msg] = winacct('check_user', '');
expect_eq(result, '', 'check_user of an empty name');
expect_eq(msg, 'Input must not be empty.', 'check_user of an empty name, message');
