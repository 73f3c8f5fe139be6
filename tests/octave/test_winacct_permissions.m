% File permissions over POSIX ACLs on real files and folders, with accounts
% made for the test; every result is checked against getfacl.
[acc, cleanup_accounts] = make_test_accounts('pm', {'alice', 'Alice', 'team'; 'bob', 'Bob', ''}, {'team'});
alice = acc.users{1};
bob = acc.users{2};
team = acc.groups{1};
[dir, cleanup_dir] = make_test_dir();
system(sprintf('chmod 755 "%s"', dir));
file = fullfile(dir, 'levels.csv');
folder = fullfile(dir, 'data');
fclose(fopen(file, 'w'));
mkdir(folder);
system(sprintf('chmod 644 "%s"; chmod 755 "%s"', file, folder));
nl = char(10);
none = struct('files', false, 'folders', false, 'no_propagate', false, 'inherit_only', false);
both = struct('files', true, 'folders', true, 'no_propagate', false, 'inherit_only', false);
facl = @(path) shell_words(sprintf('getfacl -cp "%s" 2>/dev/null', path));
has = @(lines, entry) any(strcmp(lines, entry));

% Files have 16 fields, folders 17, in the order of winacct_rights.
r = winacct('get_permission', file, 'root');
expect_eq(fieldnames(r), fieldnames(winacct_rights(false)), 'fields of a file''s rights');
r = winacct('get_permission', folder, 'root');
expect_eq(fieldnames(r), fieldnames(winacct_rights(true)), 'fields of a folder''s rights');
expect_eq([r.list_folder r.create_files r.traverse_folder r.change_permissions], true(1, 4), 'owner of the folder');

% Grant: the entry appears as getfacl shows it; the account gets the rights.
expect_eq(winacct('set_permission', file, alice, winacct_rights(false, 'read_data', 'write_data'), none), '', 'grant');
assert(has(facl(file), ['user:' alice ':rw-']), 'grant not in getfacl');
r = winacct('get_permission', file, alice);
expect_eq([r.read_data r.write_data r.append_data r.GENERIC_WRITE r.execute_file r.delete r.change_permissions], ...
          [true true true true false false false], 'rights of alice after the grant');

% A group entry counts for its members; others keep the other entry.
expect_eq(winacct('set_permission', file, team, winacct_rights(false, 'execute_file'), none), '', 'grant to a group');
assert(has(facl(file), ['group:' team ':--x']), 'group entry not in getfacl');
r = winacct('get_permission', file, bob);
expect_eq([r.read_data r.write_data r.execute_file], [true false false], 'bob: other r--');
r = winacct('get_permission', file, team);
expect_eq([r.read_data r.write_data r.execute_file], [false false true], 'the team as such');

% The entries, as get_permissions lists them: owner, named users, owning
% group, named groups, Everyone; the mask is not an account.
entries = winacct('get_permissions', file);
expect_eq(size(entries), [5 1], 'number of entries');
expect_eq(cellfun(@(e) e.account, entries, 'UniformOutput', false)', {'root', alice, 'root', team, 'Everyone'}, 'accounts');
expect_eq(cellfun(@(e) e.account_type, entries, 'UniformOutput', false)', {'user', 'user', 'group', 'group', 'group'}, 'types');
expect_eq(entries{2}.access_mode, 'grant', 'access mode');
expect_eq([entries{2}.permissions.read_data entries{2}.permissions.write_data entries{2}.permissions.execute_file], ...
          [true true false], 'alice''s entry');
expect_eq(fieldnames(entries{2}.inheritance)', {'files', 'folders', 'no_propagate', 'inherit_only'}, 'inheritance fields');
expect_eq(numel(fieldnames(entries{1}.permissions)), 16, 'a file''s entries have 16 fields');

% Deny takes rights from the account's entry, or gives it one with what it
% had less the denied rights.
expect_eq(winacct('deny_permission', file, alice, winacct_rights(false, 'write_data'), none), '', 'deny');
assert(has(facl(file), ['user:' alice ':r--']), 'deny: alice still writes');
expect_eq(winacct('deny_permission', file, bob, winacct_rights(false, 'read_data'), none), '', 'deny without an entry');
assert(has(facl(file), ['user:' bob ':---']), 'deny: no entry for bob');
r = winacct('get_permission', file, bob);
expect_eq(r.read_data, false, 'bob after the deny');

% Reset removes the account's entries whatever rights are passed.
expect_eq(winacct('reset_permission', file, alice, winacct_rights(false), none), '', 'reset');
expect_eq(winacct('reset_permission', file, ['@' team], winacct_rights(false, 'GENERIC_ALL'), none), '', 'reset of a group');
lines = facl(file);
assert(~any(strncmp(lines, ['user:' alice], numel(alice) + 5)), 'reset left alice');
assert(~any(strncmp(lines, ['group:' team], numel(team) + 6)), 'reset left the team');

% Everyone is the other entry.
expect_eq(winacct('set_permission', file, 'everyone', winacct_rights(false, 'append_data'), none), '', 'grant to Everyone');
assert(has(facl(file), 'other::rw-'), 'Everyone not in getfacl');

% Folders: inheritable entries go into the default ACL, which new files and
% folders start with; inherit_only goes there alone.
expect_eq(winacct('set_permission', folder, alice, winacct_rights(true, 'list_folder', 'create_files', 'traverse_folder'), both), '', 'grant with inheritance');
lines = facl(folder);
assert(has(lines, ['user:' alice ':rwx']) && has(lines, ['default:user:' alice ':rwx']), 'inheritable grant');
r = winacct('get_permission', folder, alice);
expect_eq([r.create_files r.delete_subfolders r.delete], [true true false], 'alice in the folder');
only = both;
only.inherit_only = true;
expect_eq(winacct('set_permission', folder, bob, winacct_rights(true, 'list_folder'), only), '', 'inherit only');
lines = facl(folder);
assert(has(lines, ['default:user:' bob ':r--']) && ~any(strncmp(lines, ['user:' bob], numel(bob) + 5)), 'inherit only');
child = fullfile(folder, 'new.csv');
fclose(fopen(child, 'w'));
assert(has(facl(child), ['user:' bob ':r--']), 'a new file did not inherit');
entries = winacct('get_permissions', folder);
accounts = cellfun(@(e) e.account, entries, 'UniformOutput', false);
a = entries{find(strcmp(accounts, alice), 1)};
expect_eq([a.inheritance.files a.inheritance.folders a.inheritance.inherit_only], [true true false], 'alice inherits');
b = entries{find(strcmp(accounts, bob), 1)};
expect_eq([b.inheritance.files b.inheritance.inherit_only], [true true], 'bob inherits only');
expect_eq(numel(fieldnames(b.permissions)), 17, 'a folder''s entries have 17 fields');
expect_eq(winacct('reset_permission', folder, bob, winacct_rights(true), none), '', 'reset takes the inheritable entry');
assert(~any(strncmp(facl(folder), ['default:user:' bob], numel(bob) + 13)), 'reset left the inheritable entry');
% Whatever the inheritance passed, reset removes both of alice's entries.
expect_eq(winacct('reset_permission', folder, alice, winacct_rights(true, 'GENERIC_ALL'), only), '', 'reset with inherit_only');
lines = facl(folder);
assert(~any(strncmp(lines, ['user:' alice], numel(alice) + 5)) && ~any(strncmp(lines, ['default:user:' alice], numel(alice) + 13)), ...
       'reset with inherit_only left an entry of alice');
expect_eq(winacct('set_permission', folder, alice, winacct_rights(true, 'list_folder', 'create_files', 'traverse_folder'), both), '', 'grant alice again');

% The inheritance block: set, read back; lifting it lets the parent's
% inheritable entries in again, which a blocked folder kept out.
sub = fullfile(folder, 'sub');
mkdir(sub);
assert(has(facl(sub), ['user:' alice ':rwx']), 'the subfolder did not inherit');
expect_eq(winacct('get_inherit_block', sub), false, 'no block at first');
expect_eq(winacct('set_inherit_block', sub, true), '', 'set the block');
expect_eq(winacct('get_inherit_block', sub), true, 'block read back');
expect_eq(winacct('reset_permission', sub, alice, winacct_rights(true), none), '', 'reset in the blocked folder');
assert(~any(strncmp(facl(sub), ['user:' alice], numel(alice) + 5)), 'alice still in the blocked folder');
expect_eq(winacct('set_inherit_block', sub, false), '', 'lift the block');
expect_eq(winacct('get_inherit_block', sub), false, 'block lifted');
lines = facl(sub);
assert(has(lines, ['user:' alice ':rwx']) && has(lines, ['default:user:' alice ':rwx']), 'lifting did not re-inherit');
% A flag that is not a logical sets the block.
expect_eq(winacct('set_inherit_block', sub, 0), '', 'a numeric flag');
expect_eq(winacct('get_inherit_block', sub), true, 'a numeric flag sets the block');
expect_eq(winacct('set_inherit_block', sub, false), '', 'lift it again');

% Wrong structures, paths and accounts: the message of the first failing check.
fifo = fullfile(dir, 'fifo');
system(sprintf('mkfifo "%s"', fifo));
file16 = winacct_rights(false);
nonlogical = file16;
nonlogical.delete = 1;
renamed = rmfield(file16, 'take_ownership');
renamed.take_owner = false;
cases = {
  % operation,         path,    account,   rights,                       inheritance,                 message
  'set_permission',    file,    alice,     42,                           none,                        'Input argument must be a structure.'
  'set_permission',    file,    alice,     [file16 file16],              none,                        'Input argument must contain one (1) element.'
  'set_permission',    folder,  alice,     file16,                       none,                        'Input argument must contain 17 fields instead of 16.'
  'deny_permission',   file,    alice,     winacct_rights(true),         none,                        'Input argument must contain 16 fields instead of 17.'
  'set_permission',    file,    alice,     nonlogical,                   none,                        'Input field delete is not a logical value'
  'set_permission',    file,    alice,     renamed,                      none,                        'Input field take_ownership missing or invalid.'
  'set_permission',    file,    alice,     file16,                       rmfield(none, 'files'),      'Input argument must contain 4 fields instead of 3.'
  'set_permission',    file,    alice,     file16,                       setfield(none, 'files', 1),  'Input field files is not a logical value'
  'set_permission',    file,    alice,     file16,                       'x',                         'Input argument must be a structure.'
  'reset_permission',  fifo,    alice,     file16,                       none,                        [fifo ' is neither a file nor a directory. ' nl]
  'set_permission',    [dir '/missing'], alice, file16,                  none,                        [dir '/missing is neither a file nor a directory. ' nl]
  'set_permission',    file,    [acc.prefix 'none'], file16,             none,                        'Function SetEntriesInAcl() failed returning 1332: No such file or directory'
};
for k = 1:rows(cases)
  [first, msg] = winacct(cases{k, 1:5});
  expect_eq(msg, cases{k, 6}, sprintf('case %d message', k));
  expect_eq(first, msg, sprintf('case %d first output', k));
end
checks = {
  % call,                                                       result,  message
  {'get_permission', [dir '/missing'], alice},                  '',      ['File or directory ' dir '/missing does not exist. ' nl]
  {'get_permission', fifo, alice},                              '',      [fifo ' is neither a file nor a directory. ' nl]
  {'get_permission', file, [acc.prefix 'none']},                '',      'Function GetEffectiveRightsFromAcl() failed returning 1332: No such file or directory'
  {'get_permission', '/proc/self/status', alice},               '',      'Function GetFileSecurity() failed returning 0: Operation not supported'
  {'get_permissions', [dir '/missing']},                        '',      ['File or directory ' dir '/missing does not exist. ' nl]
  {'get_permissions', '/proc/1'},                               '',      'Function LookupSecurityDescriptorParts() failed returning 0: Operation not supported'
  {'get_inherit_block', [dir '/missing']},                      true,    ['File or directory ' dir '/missing does not exist. ' nl]
  {'get_inherit_block', '/proc/self/status'},                   true,    'Function GetFileSecurity() failed returning 0: Operation not supported'
  {'set_inherit_block', fifo, true},                            '',      'Function SetFileSecurity() failed returning 0: Operation not permitted'
};
for k = 1:rows(checks)
  [result, msg] = winacct(checks{k, 1}{:});
  what = sprintf('%s(%s)', checks{k, 1}{1}, checks{k, 1}{2});
  if ~strcmp(checks{k, 1}{1}, 'set_inherit_block')
    expect_eq(result, checks{k, 2}, what);
  end
  expect_eq(msg, checks{k, 3}, [what ' message']);
end

% A name with a carriage return is an ordinary file name here.
odd = fullfile(dir, ['odd' char(13) 'name']);
fclose(fopen(odd, 'w'));
expect_eq(winacct('set_permission', odd, alice, winacct_rights(false, 'read_data'), none), '', 'grant on a name with CR');
r = winacct('get_permission', odd, alice);
expect_eq(r.read_data, true, 'rights on a name with CR');

% Another user may write the file but neither change its ACL nor its block:
% winacct in an octave-cli running as bob.
expect_eq(winacct('reset_permission', file, bob, file16, none), '', 'bob loses his entry');
copyfile(fullfile(getenv('LIMN_BIN'), 'winacct.mex'), dir);
system(sprintf('chmod 666 "%s"; chmod 755 "%s/winacct.mex"', file, dir));
script = sprintf(['addpath(''%s''); r = struct(); ' ...
                  'm1 = winacct(''set_permission'', ''%s'', ''%s'', %s, %s); ' ...
                  'm2 = winacct(''set_inherit_block'', ''%s'', true); printf(''%%s|%%s\\n'', m1, m2);'], ...
                 dir, file, bob, 'cell2struct(num2cell(true(16,1)), fieldnames(winacct(''get_permission'', ''/etc/hostname'', ''root'')), 1)', ...
                 'struct(''files'',false,''folders'',false,''no_propagate'',false,''inherit_only'',false)', file);
before = facl(file);
[status, out] = system(sprintf('cd / && timeout -s KILL 60 runuser -u %s -- octave-cli --norc --no-history --quiet --eval "%s" 2>/dev/null', bob, script));
expect_eq(status, 0, 'octave as bob');
expect_eq(strtrim(out), ['Function SetFileSecurity() failed returning 0: Operation not permitted|' ...
                         'Function SetFileSecurity() failed returning 0: Operation not permitted'], 'bob''s changes refused');
expect_eq(facl(file), before, 'the ACL after bob''s attempt');
expect_eq(winacct('get_inherit_block', file), false, 'the block after bob''s attempt');
