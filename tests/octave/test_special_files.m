% Special files are refused at once by every module that opens a file by
% name: a FIFO without a writer would block the open for good, /dev/zero and
% /dev/urandom would be read forever. Each call runs in an octave-cli of its
% own with a deadline, so a call that blocks fails the test.
[dir, cleanup] = make_test_dir();
fifo = fullfile(dir, 'fifo');
assert(system(sprintf('mkfifo "%s"', fifo)) == 0, 'mkfifo failed');
seconds = 20;
failed_open = @(path) sprintf('Fopen( ''%s'') failed.', path);

% countlines: -1 and the message of a failed open.
for special = {fifo, '/dev/zero', '/dev/urandom'}
  name = special{1};
  out = call_bounded(sprintf('countlines(''%s'')', name), 2, seconds);
  expect_eq(out{1}, int32(-1), [name ' count']);
  expect_eq(out{2}, failed_open(name), [name ' message']);
end

% idcimport: data 0, an info structure with empty fields and the message,
% in the one-input and the two-input form.
calls = {
  % call,                                         path in the message
  sprintf('idcimport(''%s'')', fifo),             fifo
  sprintf('idcimport(''fifo'', ''%s'')', dir),    fifo
  'idcimport(''/dev/zero'')',                     '/dev/zero'
};
for i = 1:rows(calls)
  out = call_bounded(calls{i, 1}, 3, seconds);
  expect_eq(out{1}, 0, [calls{i, 1} ' data']);
  assert(isstruct(out{2}) && all(structfun(@isempty, out{2})), [calls{i, 1} ': info fields not empty']);
  expect_eq(out{3}, failed_open(calls{i, 2}), [calls{i, 1} ' message']);
end

