% shuttle against tftpd-hpa on loopback: a download and an upload (the
% server accepts new files), byte for byte, and a missing file failing.
function test_shuttle_tftp()
  [root, cleanup] = make_test_dir();
  local = fullfile(root, 'local');
  mkdir(local);
  [port, server] = loopback_server('tftpd', root);
  served = fullfile(root, 'tftp');
  data = uint8(randi([0 255], 1, 700000));
  write_bytes(fullfile(served, 'levels.bin'), data);
  up = uint8(randi([0 255], 1, 90000));
  write_bytes(fullfile(local, 'to send.bin'), up);
  options = {'proto', 'tftp'; 'hostname', '127.0.0.1'; 'hostport', port; 'hostdir', '/'; ...
             'localdir', [local '/']};

  shuttle_set_options(options);
  [status, progress, msg] = shuttle('download', 'levels.bin');
  expect_eq(any(status == [0 4]), true, ['download started: ' msg]);
  [status, progress, msg] = shuttle_wait_done('levels.bin');
  expect_each({status, progress, msg}, {int32(3), int32(100), ''}, 'download');
  expect_eq(read_bytes(fullfile(local, 'levels.bin')), data, 'downloaded bytes');
  expect_eq(shuttle('clear', 'levels.bin'), int32(3), 'download cleared');

  shuttle_set_options(options);
  [status, progress, msg] = shuttle('upload', 'sent.bin', 'to send.bin');
  expect_eq(any(status == [0 4]), true, ['upload started: ' msg]);
  [status, progress, msg] = shuttle_wait_done('sent.bin');
  expect_each({status, progress, msg}, {int32(3), int32(100), ''}, 'upload');
  expect_eq(read_bytes(fullfile(served, 'sent.bin')), up, 'bytes on the server');
  expect_eq(shuttle('clear', 'sent.bin'), int32(3), 'upload cleared');

  shuttle_set_options(options);
  [status, progress, msg] = shuttle('download', 'missing.bin');
  expect_eq(any(status == [0 4]), true, ['missing file started: ' msg]);
  [status, progress, msg] = shuttle_wait_done('missing.bin');
  expect_each({status, progress}, {int32(2), int32(0)}, ['missing file: ' msg]);
  expect_eq(isempty(msg), false, 'missing file: a text');
  expect_eq(exist(fullfile(local, 'missing.bin'), 'file'), 0, 'missing file: nothing in place');
  expect_eq(numel(glob(fullfile(local, '*.tmp'))), 0, 'no temporary file left');
end
