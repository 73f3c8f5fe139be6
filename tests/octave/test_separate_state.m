% Two modules loaded together keep separate last-error texts.
[dir, cleanup] = make_test_dir();
missing = fullfile(dir, 'missing.txt');
[n, msg] = countlines(missing);
expected = sprintf('File %s not found!', missing);
expect_eq(msg, expected, 'countlines message');

trkprobe('set_err', 'probe text');
expect_eq(trkprobe('err_msg'), 'probe text', 'probe keeps its own text');
expect_eq(trkprobe('peek_err', which('countlines')), expected, 'countlines keeps its own text');

% And the other way round: a new countlines call does not touch the probe's.
write_bytes(fullfile(dir, 'two.txt'), sprintf('a\nb\n'));
expect_eq(countlines(fullfile(dir, 'two.txt')), int32(2), 'second count');
expect_eq(trkprobe('err_msg'), 'probe text', 'probe text after countlines');
expect_eq(trkprobe('peek_err', which('countlines')), '', 'countlines emptied its own text');
