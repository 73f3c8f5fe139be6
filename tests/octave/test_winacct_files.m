% Files held open with a sharing mode (within Octave and against another
% process), files held open by other processes, and where paths live.
[dir, cleanup_dir] = make_test_dir();
bin = getenv('LIMN_BIN');
file = fullfile(dir, 'levels.csv');
fid = fopen(file, 'w');
fputs(fid, 'keep');
fclose(fid);
failed_open = sprintf('Fopen( ''%s'') failed.', file);

% Deny write: a second open for writing fails, one for reading that also
% denies writing does not; closing ends the claim.
[held, msg] = winacct('open_file', file, 'rb', 32);
assert(held >= 0, ['open_file: ' msg]);
expect_eq(class(held), 'int32', 'file number class');
[second, msg] = winacct('open_file', file, 'r+b', 64);
expect_eq(second, int32(-1), 'second open for writing');
expect_eq(msg, failed_open, 'second open, message');
[reader, msg] = winacct('open_file', file, 'rb', 32);
assert(reader >= 0 && reader ~= held, ['a second reader: ' msg]);
expect_eq(winacct('close_file', reader), '', 'close the second reader');
expect_eq(fileread(file), 'keep', 'a refused "wb" open truncated the file');

% What is not a regular file, bad modes and flags: refused at once.
fifo = fullfile(dir, 'fifo');
assert(system(sprintf('mkfifo "%s"', fifo)) == 0, 'mkfifo failed');
refusals = {
  % path,                   mode,   share
  fifo,                     'rb',   64
  fifo,                     'ab',   64
  '/dev/zero',              'rb',   64
  dir,                      'rb',   64
  fullfile(dir, 'missing'), 'rb',   64
  file,                     'z',    64
  file,                     'rbx',  64
  file,                     'rb',   0
  file,                     'rb',   65
};
for k = 1:rows(refusals)
  out = call_bounded(sprintf('winacct(''open_file'', ''%s'', ''%s'', %d)', refusals{k, :}), 2, 30);
  what = sprintf('open_file(%s, %s, %d)', refusals{k, :});
  expect_eq(out{1}, int32(-1), what);
  expect_eq(out{2}, sprintf('Fopen( ''%s'') failed.', refusals{k, 1}), [what ' message']);
end
expect_eq(fileread(file), 'keep', 'the file after the refusals');

% The same from another process.
out = call_bounded(sprintf('winacct(''open_file'', ''%s'', ''ab'', 64)', file), 2, 30);
expect_eq(out{1}, int32(-1), 'open from another process');
expect_eq(out{2}, failed_open, 'open from another process, message');
expect_eq(winacct('close_file', held), '', 'close');
out = call_bounded(sprintf('winacct(''open_file'', ''%s'', ''ab'', 64)', file), 2, 30);
assert(out{1} >= 0, 'open from another process after the close');

% Another process holds the file open denying everything: this process
% cannot open it, and get_open_files lists it with its user and access.
marker = fullfile(dir, 'held');
holder_script = sprintf(['addpath(''%s''); f = winacct(''open_file'', ''%s'', ''rb'', 16); ' ...
                         'if f >= 0, fclose(fopen(''%s'', ''w'')); end; pause(60);'], bin, file, marker);
holder = system(sprintf('exec octave-cli --norc --no-history --quiet --eval "%s" >/dev/null 2>&1', holder_script), false, 'async');
stop_holder = onCleanup(@() kill(holder, 9));
wait_for_file(marker, 30);
[refused, msg] = winacct('open_file', file, 'rb', 64);
expect_eq(refused, int32(-1), 'open while another process denies reading');
expect_eq(msg, failed_open, 'open while another process denies reading, message');

% Open files under the folder: a writer started from the shell, a reader
% holding a whole-file lock (flock), and the Octave holder above; each
% is one process, ended by its id.
writer_file = fullfile(dir, 'log.txt');
locked_file = fullfile(dir, 'locked.dat');
fclose(fopen(locked_file, 'w'));
writer = system(sprintf('exec sh -c ''exec 3>>"%s"; touch "%s.ready"; exec sleep 60'' >/dev/null 2>&1', writer_file, writer_file), false, 'async');
stop_writer = onCleanup(@() kill(writer, 9));
% The shared flock lock belongs to the description that sleep goes on holding.
locker = system(sprintf('exec sh -c ''exec 3<"%s"; flock -s 3; touch "%s.ready"; exec sleep 60'' >/dev/null 2>&1', locked_file, locked_file), false, 'async');
stop_locker = onCleanup(@() kill(locker, 9));
wait_for_file([writer_file '.ready'], 30);
wait_for_file([locked_file '.ready'], 30);
me = shell_words('id -un');
[open_files, msg] = winacct('get_open_files', 'localhost', [dir '/']);
expect_eq(msg, '', 'get_open_files message');
paths = cellfun(@(e) e.file, open_files, 'UniformOutput', false);
expected = {file, 'read', 0; writer_file, 'write', 0; locked_file, 'read', 1};
for k = 1:rows(expected)
  found = open_files(strcmp(paths, expected{k, 1}));
  assert(~isempty(found), [expected{k, 1} ' is not listed']);
  e = found{1};
  expect_eq(fieldnames(e)', {'file', 'user', 'permissions', 'locks'}, 'open-file fields');
  expect_eq(e.user, me{1}, [expected{k, 1} ' user']);
  expect_eq(e.permissions, expected{k, 2}, [expected{k, 1} ' permissions']);
  expect_eq(e.locks, expected{k, 3}, [expected{k, 1} ' locks']);
end
assert(all(strncmp(paths, [dir '/'], numel(dir) + 1)), 'a file outside the base is listed');
host = shell_words('hostname');
expect_eq(numel(winacct('get_open_files', host{1}, dir)), numel(open_files), 'the machine by its name');
[none, msg] = winacct('get_open_files', 'fileserver.invalid', dir);
expect_eq(none, '', 'open files of another server');
expect_eq(msg, 'Function NetFileEnum() failed returning 53: No route to host', 'another server, message');
expect_eq(winacct('get_open_files', 'localhost', fullfile(dir, 'missing')), cell(0, 1), 'no open files under a missing folder');
clear stop_holder stop_writer stop_locker;

% Locations on this machine.
types = shell_words(sprintf('findmnt -n -o FSTYPE --target "%s"', dir));
switch types{1}
  case {'tmpfs', 'ramfs'}
    local_kind = 'RAM disc';
  otherwise
    local_kind = 'non-removable disc';
end
local = struct('drive_type', local_kind, 'server', '', 'share', '', 'file_name', '');
old_folder = pwd();
cd_back = onCleanup(@() cd(old_folder));
cd(dir);
cases = {
  % path,                          drive_type,                server,   share,   file_name, message
  file,                            local_kind,                '',       '',      '',        ''
  'levels.csv',                    local_kind,                '',       '',      '',        ''
  [dir '/no/such/file'],           local_kind,                '',       '',      '',        ''
  '/proc/self/status',             'Unknown or invalid drive', '',      '',      '',        'Drive /proc non-existent or unknown'
  '//server/share/site/f.csv',     'network file share',      'server', 'share', '',        'Function NetShareGetInfo() failed returning 53: No such file or directory'
  '//server',                      'Unknown or invalid drive', '',      '',      '',        'Path //server is not an UNC name. '
};
for k = 1:rows(cases)
  [loc, msg] = winacct('get_location', cases{k, 1});
  expect_eq(loc, cell2struct(cases(k, 2:5)', {'drive_type', 'server', 'share', 'file_name'}, 1), ['location of ' cases{k, 1}]);
  expect_eq(msg, cases{k, 6}, ['location message of ' cases{k, 1}]);
end

% A relative path cannot be resolved once the current folder is gone.
gone = fullfile(dir, 'gone');
mkdir(gone);
cd(gone);
rmdir(gone);
[loc, msg] = winacct('get_location', 'levels.csv');
cd(dir);
expect_eq(loc.drive_type, 'Unknown or invalid drive', 'location without a current folder');
expect_eq(msg, 'Function GetFullPathName() failed returning 0: No such file or directory', 'location without a current folder, message');

% Network shares: in a mount namespace of its own, tmpfs mounts stand in
% for a CIFS share (source //limnsrv/data) and an NFS export (source
% limnsrv:/export/levels); a mount whose source names a server is a network
% share whatever its type. Needs root and unshare.
if getuid() ~= 0 || system('unshare -m true >/dev/null 2>&1') ~= 0
  error('limn:skip', 'network stand-ins need root and unshare -m');
end
cifs = fullfile(dir, 'cifs');
nfs = fullfile(dir, 'nfs');
mkdir(cifs);
mkdir(nfs);
result = fullfile(dir, 'net.bin');
script = sprintf(['addpath(''%s''); mkdir(''%s/site''); ' ...
                  'out = cell(3, 2); ' ...
                  '[out{1, :}] = winacct(''get_location'', ''%s/site/f.csv''); ' ...
                  '[out{2, :}] = winacct(''get_location'', ''%s/site/f.csv''); ' ...
                  '[out{3, :}] = winacct(''get_location'', ''//LIMNSRV/data/site/f.csv''); ' ...
                  'save(''-binary'', ''%s'', ''out'');'], bin, nfs, cifs, nfs, result);
script_file = fullfile(dir, 'net_locations.m');
fid = fopen(script_file, 'w');
fputs(fid, script);
fclose(fid);
status = system(sprintf(['timeout -s KILL 60 unshare -m --propagation private sh -c ' ...
                         '''mount -t tmpfs //limnsrv/data "%s" && mount -t tmpfs limnsrv:/export/levels "%s" && ' ...
                         'exec octave-cli --norc --no-history --quiet "%s"'''], cifs, nfs, script_file));
expect_eq(status, 0, 'octave in its own mount namespace');
loaded = load(result);
out = loaded.out;
expect_eq(out{1, 1}, struct('drive_type', 'network file share', 'server', 'limnsrv', 'share', 'data', 'file_name', ''), 'a CIFS-like share');
expect_eq(out{1, 2}, 'Function NetShareGetInfo() failed returning 53: Operation not supported', 'a CIFS-like share, message');
expect_eq(out{2, 1}, struct('drive_type', 'network file share', 'server', 'limnsrv', 'share', '/export/levels', ...
                            'file_name', '/export/levels/site/f.csv'), 'an NFS-like export');
expect_eq(out{2, 2}, '', 'an NFS-like export, message');
expect_eq(out{3, 1}, struct('drive_type', 'network file share', 'server', 'LIMNSRV', 'share', 'data', 'file_name', ''), 'a UNC name of the mounted share');
expect_eq(out{3, 2}, 'Function NetShareGetInfo() failed returning 53: Operation not supported', 'a UNC name of the mounted share, message');
assert(isempty(shell_words(sprintf('findmnt -n "%s" || true', cifs))), 'the stand-in mount leaked out of its namespace');
