% The changing operations on a path that is a symbolic link: refused when
% the link belongs to another account than what it names (here another
% account's links to root's own file and folder), so the target's ACL and
% inheritance block stay as they were; a link of the target's own owner
% still works.
[acc, cleanup_accounts] = make_test_accounts('ln', {'mallory', 'Mallory', ''}, {});
mallory = acc.users{1};
[dir, cleanup_dir] = make_test_dir();
sh = @(cmd) assert(system(cmd) == 0, cmd);
sh(sprintf('chmod 755 "%s"', dir));
nl = char(10);
none = struct('files', false, 'folders', false, 'no_propagate', false, 'inherit_only', false);
both = struct('files', true, 'folders', true, 'no_propagate', false, 'inherit_only', false);
facl = @(path) shell_words(sprintf('getfacl -cp "%s" 2>/dev/null', path));

% Root's: a file and a folder only root may use, and a link of root's own.
secret = fullfile(dir, 'secret.txt');
vault = fullfile(dir, 'vault');
fclose(fopen(secret, 'w'));
mkdir(vault);
sh(sprintf('chmod 600 "%s"; chmod 700 "%s"', secret, vault));
root_link = fullfile(dir, 'root_link');
sh(sprintf('ln -s "%s" "%s"', secret, root_link));

% The other account's folder, its file, and its links.
theirs = fullfile(dir, 'theirs');
mkdir(theirs);
own_file = fullfile(theirs, 'own.txt');
fclose(fopen(own_file, 'w'));
link = fullfile(theirs, 'link');
folder_link = fullfile(theirs, 'folder');
chain = fullfile(theirs, 'chain');
relative = fullfile(theirs, 'relative');
own_link = fullfile(theirs, 'own_link');
sh(sprintf('ln -s "%s" "%s"; ln -s "%s" "%s"; ln -s "%s" "%s"; ln -s ../secret.txt "%s"; ln -s own.txt "%s"', ...
           secret, link, vault, folder_link, root_link, chain, relative, own_link));
sh(sprintf('chown %s "%s" "%s"; chown -h %s "%s" "%s" "%s" "%s" "%s"', mallory, theirs, own_file, ...
           mallory, link, folder_link, chain, relative, own_link));

refused = @(path) ['Symbolic link ' path ' and its target belong to different accounts. ' nl];
file_read = winacct_rights(false, 'read_data');
folder_all = winacct_rights(true, 'list_folder', 'create_files', 'traverse_folder');
cases = {
  % operation,          path,         target,  account,  rights,                 inheritance
  'set_permission',     link,         secret,  mallory,  file_read,              none
  'deny_permission',    link,         secret,  mallory,  winacct_rights(false),  none
  'reset_permission',   link,         secret,  'root',   file_read,              none
  'set_permission',     relative,     secret,  mallory,  file_read,              none
  'set_permission',     chain,        secret,  mallory,  file_read,              none
  'set_permission',     folder_link,  vault,   mallory,  folder_all,             both
  'deny_permission',    folder_link,  vault,   mallory,  winacct_rights(true),   both
  'reset_permission',   folder_link,  vault,   'root',   folder_all,             both
  'set_permission',     [folder_link '/'], vault, mallory, folder_all,           both
};
for k = 1:rows(cases)
  [op, path, target] = cases{k, 1:3};
  what = sprintf('%s on %s', op, path);
  before = facl(target);
  expect_eq(winacct(op, path, cases{k, 4:6}), refused(path), what);
  expect_eq(facl(target), before, [what ': the target''s ACL']);
end
for path = {link, folder_link}
  before = facl(path{1});
  [first, msg] = winacct('set_inherit_block', path{1}, true);
  expect_eq(msg, refused(path{1}), ['set_inherit_block on ' path{1}]);
  expect_eq(first, msg, ['set_inherit_block on ' path{1} ': first output']);
  expect_eq(facl(path{1}), before, ['set_inherit_block on ' path{1} ': the target''s ACL']);
end
expect_eq(winacct('get_inherit_block', secret), false, 'the file''s block after the refusals');
expect_eq(winacct('get_inherit_block', vault), false, 'the folder''s block after the refusals');
% The links are still there, pointing where they did.
expect_eq(strtrim(readlink(link)), secret, 'the link after the refusals');

% Links whose owner is their target's own: root's to root's file, the
% other account's to its own file.
expect_eq(winacct('set_permission', root_link, mallory, file_read, none), '', 'grant through root''s own link');
assert(any(strcmp(facl(secret), ['user:' mallory ':r--'])), 'the grant did not reach root''s file');
expect_eq(winacct('set_inherit_block', root_link, true), '', 'block through root''s own link');
expect_eq(winacct('get_inherit_block', secret), true, 'the block on root''s file');
expect_eq(winacct('reset_permission', root_link, mallory, file_read, none), '', 'reset through root''s own link');
assert(~any(strncmp(facl(secret), ['user:' mallory], numel(mallory) + 5)), 'the reset did not reach root''s file');
expect_eq(winacct('set_permission', own_link, 'root', file_read, none), '', 'grant through its own link');
assert(any(strcmp(facl(own_file), 'user:root:r--')), 'the grant did not reach the account''s own file');
