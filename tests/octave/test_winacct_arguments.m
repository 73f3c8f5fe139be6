% winacct's dispatcher: input counts per operation, the conversions of the
% inputs, the output count, names in any letter case. Every case is run
% with two outputs, and the message is compared whole.
long_name = repmat('a', 1, 512);
cases = {
  % inputs,                                   result,  message
  {},                                         '',      'One or more inputs required.'
  {'get_user', 1},                            '',      '1 input arguments required for get_user.'
  {'GET_USER', 1},                            '',      '1 input arguments required for GET_USER.'
  {'no_such_operation', 'x'},                 '',      '-1 input arguments required for no_such_operation.'
  {'check_user'},                             '',      '2 input arguments required for check_user.'
  {'get_permission', '/tmp'},                 '',      '3 input arguments required for get_permission.'
  {'set_permission', '/tmp', 'root', 1},      '',      '5 input arguments required for set_permission.'
  {'open_file', '/tmp/x', 'rb'},              '',      '4 input arguments required for open_file.'
  {'get_open_files', ''},                     '',      '3 input arguments required for get_open_files.'
  {42},                                       '',      'Input must be a string.'
  {['get_user' char(0)]},                     '',      'Input must not contain NUL characters.'
  {'check_user', long_name},                  '',      'Input data too long (max. 512 B).'
  {'check_user', ['root' char(0) 'x']},       '',      'Input must not contain NUL characters.'
  {'close_file', [1 2]},                      '',      'Input must be a scalar.'
  {'close_file', int64(3)},                   '',      'Input must have numeric type.'
};
for k = 1:rows(cases)
  in = cases{k, 1};
  [result, msg] = winacct(in{:});
  what = sprintf('case %d (%s)', k, strjoin(cellfun(@(v) class(v), in, 'UniformOutput', false), ','));
  expect_eq(result, cases{k, 2}, [what ' result']);
  expect_eq(msg, cases{k, 3}, [what ' message']);
end

% A text fourth input of open_file is not a number: the share flag stays -1,
% which no open accepts.
[fid, msg] = winacct('open_file', '/tmp', 'rb', 'abc');
expect_eq(fid, int32(-1), 'open_file with a text share flag');
expect_eq(msg, 'Fopen( ''/tmp'') failed.', 'open_file with a text share flag, message');

% Three outputs: every one assigned, the message last.
[a, b, c] = winacct('get_user');
expect_eq(a, '', 'three outputs: first');
expect_eq(b, [], 'three outputs: second');
expect_eq(c, 'One or two outputs required.', 'three outputs: message');

% Any letter case; one output is the result alone.
[name, msg] = winacct('Get_User');
me = shell_words('id -un');
expect_eq(name, me{1}, 'get_user in mixed case');
expect_eq(msg, '', 'get_user message');
expect_eq(winacct('GET_USER'), name, 'get_user in capitals');

% close_file of a number open_file never gave fails silently.
for n = {0, 7, 511, 512, -1, 1e9}
  expect_eq(winacct('close_file', n{1}), '', sprintf('close_file(%g)', n{1}));
  [m1, m2] = winacct('close_file', n{1});
  expect_eq(m1, '', sprintf('close_file(%g), two outputs', n{1}));
  expect_eq(m2, '', sprintf('close_file(%g), two outputs, message', n{1}));
end

% The changing operations return the message as their only output.
expect_eq(winacct('set_inherit_block', '/no/such/path', true), ...
          sprintf('File or directory /no/such/path does not exist. \n'), 'set_inherit_block of a missing path');
[first, msg] = winacct('set_inherit_block', '/no/such/path', true);
expect_eq(first, msg, 'set_inherit_block, two outputs');

% help winacct names every operation and every structure field.
text = evalc('help winacct');
ops = {'get_user', 'check_user', 'check_group', 'get_users', 'get_groups', 'get_members', ...
       'get_memberships', 'get_permission', 'get_permissions', 'set_permission', 'deny_permission', ...
       'reset_permission', 'get_inherit_block', 'set_inherit_block', 'open_file', 'close_file', ...
       'get_location', 'get_open_files'};
fields = [fieldnames(winacct_rights(true))' {'execute_file', 'read_data', 'write_data', 'append_data', ...
          'files', 'folders', 'no_propagate', 'inherit_only', 'account', 'account_type', 'access_mode', ...
          'permissions', 'inheritance', 'drive_type', 'server', 'share', 'file_name', 'file', 'user', 'locks'}];
for w = [cellfun(@(o) ['''' o ''''], ops, 'UniformOutput', false) fields]
  assert(~isempty(strfind(text, w{1})), ['help winacct does not name ' w{1}]);
end
