% shuttle against vsftpd on loopback, as a throw-away local account with a
% password: ftp download (with the server's time) and upload, a missing
% remote file, a wrong password; ftps (TLS from the first byte, as libcurl
% speaks "ftps://") with the certificate check off and on (a test CA). The password
% shows up in no log line, reply, process listing or the request table
% (not even while the transfer runs, nor in a refused request's slot).
function test_shuttle_ftp()
  [root, cleanup] = make_test_dir();
  local = fullfile(root, 'local');
  mkdir(local);
  log_file = shuttle_log_file();
  [user, pass, home, account] = loopback_account(root);
  helper = fullfile(getenv('LIMN_SRC'), 'tests', 'support', 'servers_loopback.sh');
  expect_eq(system(sprintf('"%s" certs "%s" 127.0.0.1', helper, root)), 0, 'test certificates');
  trust = trust_test_ca(helper, root);
  replies = {};

  data = uint8(randi([0 255], 1, 1.5e6));
  write_bytes(fullfile(home, 'levels.bin'), data);
  system(sprintf('touch -d "2020-02-03 04:05:06 UTC" "%s"; chown -R %s "%s"', ...
                 fullfile(home, 'levels.bin'), user, home));
  up = uint8(randi([0 255], 1, 300000));
  write_bytes(fullfile(local, 'to send.bin'), up);

  for proto = {'ftp', 'ftps'}
    proto = proto{1};
    [port, server] = loopback_server(merge(strcmp(proto, 'ftp'), 'vsftpd', 'vsftpds'), root);
    options = {'proto', proto; 'hostname', '127.0.0.1'; 'hostport', port; 'hostdir', '/'; ...
               'localdir', [local '/']; 'hostuser', user; 'hostpass', pass; 'checkcert', 0};

    % ---- download, with the server's time --------------------------------
    shuttle_set_options(options);
    name = [proto '_levels.bin'];
    [status, progress, msg] = shuttle('download', 'levels.bin', name);
    replies{end + 1} = msg;
    expect_eq(any(status == [0 4]), true, [proto ' download started: ' msg]);
    expect_eq(isempty(strfind(char(shuttle_block_bytes()), pass)), true, ...
              [proto ' download started: the password in the request table']);
    [status, progress, msg] = shuttle_wait_done('levels.bin');
    expect_each({status, progress, msg}, {int32(3), int32(100), ''}, [proto ' download']);
    expect_eq(read_bytes(fullfile(local, name)), data, [proto ' downloaded bytes']);
    expect_eq(file_mtime(fullfile(local, name)), file_mtime(fullfile(home, 'levels.bin')), [proto ' MDTM time']);
    expect_eq(shuttle('clear', 'levels.bin'), int32(3), [proto ' download cleared']);

    % ---- upload ----------------------------------------------------------
    shuttle_set_options(options);
    [status, progress, msg] = shuttle('upload', [proto '_sent.bin'], 'to send.bin');
    expect_eq(any(status == [0 4]), true, [proto ' upload started: ' msg]);
    [status, progress, msg] = shuttle_wait_done([proto '_sent.bin']);
    expect_each({status, progress, msg}, {int32(3), int32(100), ''}, [proto ' upload']);
    expect_eq(read_bytes(fullfile(home, [proto '_sent.bin'])), up, [proto ' bytes on the server']);
    expect_eq(shuttle('clear', [proto '_sent.bin']), int32(3), [proto ' upload cleared']);

    % ---- failures: status 2 and a text, nothing left locally -------------
    before = dir(local);
    failures = {
      % remote name,   options on top,       message
      'missing.bin',   {},                   'The file does not exist'
      'levels.bin',    {'hostpass', 'Wr0ng-pw'}, 'Access denied: 530'
    };
    if strcmp(proto, 'ftps')
      % With the CA trusted, the certificate check still asks for a
      % stapled OCSP answer, which vsftpd does not give.
      failures(end + 1, :) = {'levels.bin', {'checkcert', 1}, 'No OCSP response received'};
    end
    for i = 1:rows(failures)
      [remote, extra, text] = failures{i, :};
      shuttle_set_options([options; reshape(extra, [], 2)]);
      [status, progress, msg] = shuttle('download', remote);
      replies{end + 1} = msg;
      expect_eq(any(status == [0 4]), true, sprintf('%s failure %d started: %s', proto, i, msg));
      replies{end + 1} = shuttle_expect_end(remote, 2, text, sprintf('%s failure %d', proto, i));
    end
    after = dir(local);
    expect_eq(sort({after.name}), sort({before.name}), [proto ': nothing left by the failures']);
    clear server
  end
  % A request refused before it starts keeps its slot until cleared, but
  % not the password.
  shuttle_set_options([options; {'hostname', 'ab'}]);
  [status, progress, msg] = shuttle('download', 'levels.bin');
  expect_each({status, msg}, {int32(1), 'Missing hostname'}, 'a refused request');
  expect_eq(isempty(strfind(char(shuttle_block_bytes()), pass)), true, ...
            'a refused request: the password in the request table');
  expect_eq(shuttle('clear', 'levels.bin'), int32(1), 'the refused request cleared');
  expect_secret_hidden(pass, log_file, replies, 'ftp');
end
