% open_file on a path that is a symbolic link: refused in every mode when
% the link belongs to another account than what it names (here another
% account's links to a file only root may use), so the file keeps its bytes
% and its time; nothing is ever created through a link; a link of the
% target's own owner and an ordinary path still open.
[acc, cleanup_accounts] = make_test_accounts('ol', {'mallory', 'Mallory', ''}, {});
mallory = acc.users{1};
[dir, cleanup_dir] = make_test_dir();
sh = @(cmd) assert(system(cmd) == 0, cmd);
sh(sprintf('chmod 755 "%s"', dir));
nl = char(10);

% Root's: a file only root may use, with an old time that any write would
% change, and a link of root's own to it.
secret = fullfile(dir, 'secret.txt');
write_bytes(secret, ['root only' nl]);
sh(sprintf('chmod 600 "%s"; touch -d "2020-01-02 03:04:05" "%s"', secret, secret));
root_link = fullfile(dir, 'root_link');
sh(sprintf('ln -s "%s" "%s"', secret, root_link));

% The other account's folder, its file, and its links: to root's file
% (absolute, relative, through root's own link), to nothing in root's
% folder, and to its own file.
theirs = fullfile(dir, 'theirs');
mkdir(theirs);
own_file = fullfile(theirs, 'own.txt');
write_bytes(own_file, 'own');
link = fullfile(theirs, 'link');
relative = fullfile(theirs, 'relative');
chain = fullfile(theirs, 'chain');
dangling = fullfile(theirs, 'dangling');
planted = fullfile(dir, 'planted.txt');
own_link = fullfile(theirs, 'own_link');
sh(sprintf('ln -s "%s" "%s"; ln -s ../secret.txt "%s"; ln -s "%s" "%s"; ln -s "%s" "%s"; ln -s own.txt "%s"', ...
           secret, link, relative, root_link, chain, planted, dangling, own_link));
sh(sprintf('chown %s "%s" "%s"; chown -h %s "%s" "%s" "%s" "%s" "%s"', mallory, theirs, own_file, ...
           mallory, link, relative, chain, dangling, own_link));
% Root's own link to nothing: creating through it is refused as well.
root_dangling = fullfile(dir, 'root_dangling');
root_planted = fullfile(dir, 'root_planted.txt');
sh(sprintf('ln -s "%s" "%s"', root_planted, root_dangling));

refused = @(path) ['Symbolic link ' path ' and its target belong to different accounts. ' nl];
failed = @(path) sprintf('Fopen( ''%s'') failed.', path);
before = read_bytes(secret);
time = file_mtime(secret);
modes = {'w', 'wb', 'w+', 'w+b', 'wt', 'a', 'ab', 'a+', 'a+b', 'r+', 'r+b', 'r', 'rb'};
for path = {link, relative, chain}
  for mode = modes
    for share = [16 64]
      what = sprintf('open_file(%s, %s, %d)', path{1}, mode{1}, share);
      [fid, msg] = winacct('open_file', path{1}, mode{1}, share);
      if fid >= 0
        winacct('close_file', fid);
      end
      expect_eq(fid, int32(-1), what);
      expect_eq(msg, refused(path{1}), [what ' message']);
      expect_eq(read_bytes(secret), before, [what ': the target''s bytes']);
      expect_eq(file_mtime(secret), time, [what ': the target''s time']);
    end
  end
end
expect_eq(strtrim(readlink(link)), secret, 'the link after the refusals');

% Links to nothing: the file they name is never made.
for path = {dangling, root_dangling}
  for mode = {'w', 'wb', 'w+b', 'a', 'ab', 'a+b'}
    what = sprintf('open_file(%s, %s)', path{1}, mode{1});
    [fid, msg] = winacct('open_file', path{1}, mode{1}, 64);
    if fid >= 0
      winacct('close_file', fid);
    end
    expect_eq(fid, int32(-1), what);
    expect_eq(msg, failed(path{1}), [what ' message']);
    assert(~exist(planted, 'file') && ~exist(root_planted, 'file'), [what ' made the file it names']);
    expect_eq(unix(sprintf('test -L "%s"', path{1})), 0, [what ': the link is still a link']);
  end
end

% Links whose owner owns what they name: root's to root's file (its share
% claims are those of the file), the other account's to its own file.
[fid, msg] = winacct('open_file', root_link, 'ab', 16);
assert(fid >= 0, ['append through root''s own link: ' msg]);
expect_eq(winacct('open_file', secret, 'rb', 64), int32(-1), 'the file while its link holds it');
expect_eq(winacct('close_file', fid), '', 'close through root''s own link');
[fid, msg] = winacct('open_file', root_link, 'wb', 64);
assert(fid >= 0, ['truncate through root''s own link: ' msg]);
expect_eq(winacct('close_file', fid), '', 'close after the truncation');
expect_eq(numel(read_bytes(secret)), 0, 'root''s file truncated through its own link');
[fid, msg] = winacct('open_file', own_link, 'w+b', 64);
assert(fid >= 0, ['truncate through the account''s own link: ' msg]);
expect_eq(winacct('close_file', fid), '', 'close through the account''s own link');
expect_eq(numel(read_bytes(own_file)), 0, 'the account''s file truncated through its own link');

% Ordinary paths: made when missing, kept or truncated as the mode says.
fresh = fullfile(dir, 'fresh.txt');
[fid, msg] = winacct('open_file', fresh, 'ab', 64);
assert(fid >= 0, ['append to a missing file: ' msg]);
expect_eq(winacct('close_file', fid), '', 'close the new file');
expect_eq(unix(sprintf('test -f "%s" -a ! -L "%s"', fresh, fresh)), 0, 'the new file is a plain file');
write_bytes(fresh, 'data');
[fid, msg] = winacct('open_file', fresh, 'r+b', 32);
assert(fid >= 0, ['open a file for update: ' msg]);
expect_eq(winacct('close_file', fid), '', 'close after the update open');
expect_eq(char(read_bytes(fresh)), 'data', 'the file after an update open');
[fid, msg] = winacct('open_file', fresh, 'w', 64);
assert(fid >= 0, ['truncate a file: ' msg]);
expect_eq(winacct('close_file', fid), '', 'close after the truncation');
expect_eq(numel(read_bytes(fresh)), 0, 'the file after a "w" open');
