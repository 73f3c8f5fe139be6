% shuttle's argument errors: however many outputs are asked for, every one
% is assigned (-1 first, progress 0 second of three, [] between, the
% message last), and nothing reaches an agent: none is started and no
% request table is made.
block = shared_block_file(getpid());
lf = char(10);

cases = {
  % arguments,                                   message
  {},                                            'At least two input arguments required.'
  {'download'},                                  'At least two input arguments required.'
  {'download', 'a', 'b', 'c'},                   'At most three input arguments expected.'
  {42, 'a.csv'},                                 'opcode argument required'
  {{'download'}, 'a.csv'},                       'opcode argument required'
  {'', 'a.csv'},                                 'Input must not be empty.'
  {'fetch', 'a.csv'},                            'opcode fetch not recognised'
  {'download', 42},                              'second argument invalidd'
  {'download', true},                            'second argument invalidd'
  {'download', {'a.csv'}},                       'Input must be a string.'
  {'download', 'dir/a.csv'},                     'Invalid file name dir/a.csv'
  {'UPLOAD', 'dir\a.csv'},                       'Invalid file name dir\a.csv'
  {'clear', ['a' lf 'DOWNLOAD \b\']},            ['Invalid file name a' lf 'DOWNLOAD \b\']
  {'download', 'a.csv', 'sub/b.csv'},            'Invalid file name sub/b.csv'
  {'download', 'a.csv', '..\b.csv'},             'Invalid file name ..\b.csv'
  {'download', 'a.csv', 42},                     'third argument invalid'
  {'download', 'a.csv', []},                     'Input must not be empty.'
  {'download', repmat('n', 1, 1021)},            'Input data too long (max. 1021 B).'
  {'option', 'password', 'x'},                   'option password not recognised'
  {'option', 42, 'x'},                           'second argument invalidd'
  {'option', 'hostport'},                        'numeric value expected'
  {'option', 'HostPort', true},                  'numeric value expected'
  {'option', 'proxyport', struct()},             'numeric value expected'
  {'option', 'maxspeed', '99999999999'},         'Input must be a number.'
  {'option', 'maxspeed', [1 2]},                 'Input must be a scalar.'
  {'option', 'checkhost'},                       'logical value expected'
  {'option', 'checkcert', struct()},             'logical value expected'
  {'option', 'checkcert', 'maybe'},              'Input must be a logical value.'
  {'option', 'hostname'},                        'string value required'
  {'option', 'hostname', 42},                    'string value required'
  {'option', 'file', true},                      'string value required'
  {'option', 'hostpass', ['secret' lf 'FINISHED']}, 'string value required'
  {'option', 'hostuser', ['ab'; 'cd']},          'Input must be a row vector.'
  {'option', 'hostpass', ''},                    'Input must not be empty.'
};

for i = 1:rows(cases)
  [args, message] = cases{i, :};
  what = sprintf('case %d', i);
  [status, progress, msg] = shuttle(args{:});
  expect_eq(status, int32(-1), [what ': status']);
  expect_eq(progress, int32(0), [what ': progress']);
  expect_eq(msg, message, [what ': message']);
  [status, msg] = shuttle(args{:});
  expect_each({status, msg}, {int32(-1), message}, [what ': two outputs']);
  expect_eq(shuttle(args{:}), int32(-1), [what ': one output']);
end

% Outputs other than one to three: still every slot assigned.
count_message = 'One, two three output arguments required.';
[a, b, c, d] = shuttle('progress', 'a.csv');
expect_each({a, b, c, d}, {int32(-1), [], [], count_message}, 'four outputs');
shuttle('progress', 'a.csv');
expect_eq(ans, int32(-1), 'no output: ans');
[a, b, c, d, e] = shuttle('download');
expect_each({a, e}, {int32(-1), count_message}, 'five outputs, one input: the output count wins');

% No agent was started by any of these.
expect_eq(exist(block, 'file'), 0, 'no request table');

% Progress needs no agent: before any transfer nothing is known.
[status, progress, msg] = shuttle('progress', 'a.csv');
expect_each({status, progress, msg}, {int32(1), int32(0), ''}, 'progress before any transfer');
[status, progress, msg] = shuttle('Progress', 'a.csv', 'ignored');
expect_each({status, progress, msg}, {int32(1), int32(0), ''}, 'a third input is not looked at');
expect_eq(exist(block, 'file'), 0, 'still no request table');

