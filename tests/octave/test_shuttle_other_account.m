% Another account takes the request table's names first. The bare name in
% /dev/shm it may take: the table lives in a folder of the account's own,
% where it can make nothing, and its file is never touched. Taking a second
% user's folder before that user's first call leaves the user a clear
% message, never a table in a place the other account controls.
[acc, accounts] = make_test_accounts('sh', {'in', 'Intruder', ''; 'us', 'User', ''}, {});
intruder = acc.users{1};
user = acc.users{2};
q = @(text) ['''' strrep(text, '''', '''\''''') ''''];  % one word for sh
as = @(who, cmd) system(sprintf('runuser -u %s -- sh -c %s 2>&1', who, q(cmd)));

old_style = sprintf('/dev/shm/LIMN_MEMORY_%08X', getpid());
block = shared_block_file(getpid());
squats = onCleanup(@() system(sprintf('rm -rf %s', q(old_style))));
expect_eq(as(intruder, sprintf('echo theirs >%s', old_style)), 0, 'the intruder takes the bare name');
[status, out] = as(intruder, sprintf('echo theirs >%s', block));
expect_eq(status ~= 0, true, ['the intruder cannot make the table''s file: ' out]);

[status, progress, msg] = shuttle('option', 'proto', 'file');
expect_each({status, msg}, {int32(0), ''}, 'an option with the bare name taken');
expect_eq(exist(block, 'file'), 2, 'the table in the account''s folder');
expect_eq(fileread(old_style), sprintf('theirs\n'), 'the intruder''s file untouched');
clear shuttle
expect_eq(exist(block, 'file'), 0, 'the table removed at the unload');

% The user's folder taken before the user's first call.
[~, uid] = system(sprintf('id -u %s', user));
folder = sprintf('/dev/shm/limn-%d', str2double(uid));
home = tempname();
mkdir(home);
places = onCleanup(@() system(sprintf('rm -rf %s %s', q(folder), q(home))));
assert(system(sprintf('chown %s %s', user, home)) == 0);
expect_eq(as(intruder, sprintf('mkdir -m 777 %s', folder)), 0, 'the intruder makes the user''s folder');
call = sprintf(['addpath(''%s''); [s, p, m] = shuttle(''option'', ''proto'', ''file''); ' ...
                'printf(''%%d|%%s|\\n'', s, m);'], getenv('LIMN_BIN'));
[~, out] = as(user, sprintf('cd %s && env -u XDG_RUNTIME_DIR HOME=%s XDG_CONFIG_HOME=%s/.config octave-cli --norc --no-history --quiet --eval "%s"', ...
                            home, home, home, call));
expected = sprintf(['5|Shared memory folder %s belongs to another account and XDG_RUNTIME_DIR names no ' ...
                    'private folder. Function CreateFileMapping() failed returning 1: Operation not permitted|'], folder);
expect_eq(isempty(strfind(out, expected)), false, ['the user''s call: ' out]);
[~, listed] = system(sprintf('ls -A %s', folder));
expect_eq(strtrim(listed), '', 'nothing made in the intruder''s folder');
