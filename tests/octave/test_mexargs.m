% The library's argument and result conversions on every kind of array,
% through the test module trkprobe (MAX_STRLEN 400).

% get_int_arg: value, status and message per input.
cases = {
  % input,               status, value,  message
  3.9,                    0,      3,      ''
  -3.9,                   0,      -3,     ''
  single(7.5),            0,      7,      ''
  int8(-5),               0,      -5,     ''
  uint8(250),             0,      250,    ''
  int16(-300),            0,      -300,   ''
  uint16(65535),          0,      65535,  ''
  int32(-2147483648),     0,      -2147483648, ''
  uint32(4294967295),     0,      -1,     ''
  '42',                   0,      42,     ''
  '-17',                  0,      -17,    ''
  'abc',                  0,      0,      ''
  '99999999999',          -1,     2147483647, 'Input must be a number.'
  '-99999999999',         -1,     -2147483648, 'Input must be a number.'
  true,                   -1,     -12345, 'Input must be a number.'
  {1},                    -1,     -12345, 'Input must be a number.'
  struct('a', 1),         -1,     -12345, 'Input must be a number.'
  int64(5),               -1,     -12345, 'Input must have numeric type.'
  uint64(5),              -1,     -12345, 'Input must have numeric type.'
  [1 2],                  -1,     -12345, 'Input must be a scalar.'
  [],                     -1,     -12345, 'Input must not be empty.'
  '',                     -1,     -12345, 'Input must not be empty.'
  complex(1, 2),          -1,     -12345, 'Input must not be complex.'
  NaN,                    -1,     -12345, 'Input must be a number.'
  1e20,                   -1,     -12345, 'Input must be a number.'
  ['12'; '34'],           -1,     -12345, 'Input must be a number.'
  ['4' char(0) '2'],      -1,     -12345, 'Input must be a number.'
};
for i = 1:rows(cases)
  [status, value, msg] = trkprobe('get_int', cases{i, 1});
  what = sprintf('get_int_arg case %d', i);
  expect_eq(status, cases{i, 2}, [what ' status']);
  expect_eq(value, cases{i, 3}, [what ' value']);
  expect_eq(msg, cases{i, 4}, [what ' message']);
end

% get_string_arg: at most len - 1 characters.
[status, text, msg] = trkprobe('get_string', 400, repmat('a', 1, 399));
expect_eq([status numel(text)], [0 399], '399 characters accepted');
expect_eq(msg, '', '399 characters message');
[status, ~, msg] = trkprobe('get_string', 400, repmat('a', 1, 400));
expect_eq(status, -1, '400 characters');
expect_eq(msg, 'Input data too long (max. 400 B).', '400 characters message');
string_cases = {
  % input,          status, text,   message
  'hello',           0,     'hello', ''
  ['abc'; 'def'],    -1,    '',      'Input must be a row vector.'
  [],                -1,    '',      'Input must not be empty.'
  '',                -1,    '',      'Input must not be empty.'
  5,                 -1,    '',      'Input must be a string.'
  {'a'},             -1,    '',      'Input must be a string.'
  ('x')',            0,     'x',     ''
  % a NUL would end the copy early and name something shorter
  ['ab' char(0) 'c'], -1,    '',      'Input must not contain NUL characters.'
  ['abc' char(0)],   -1,    '',      'Input must not contain NUL characters.'
  char(0),           -1,    '',      'Input must not contain NUL characters.'
};
for i = 1:rows(string_cases)
  [status, text, msg] = trkprobe('get_string', 10, string_cases{i, 1});
  what = sprintf('get_string_arg case %d', i);
  expect_eq(status, string_cases{i, 2}, [what ' status']);
  expect_eq(text, string_cases{i, 3}, [what ' text']);
  expect_eq(msg, string_cases{i, 4}, [what ' message']);
end
% A column of two characters has two rows.
[status, ~, msg] = trkprobe('get_string', 10, ['a'; 'b']);
expect_eq(status, -1, 'column text');
expect_eq(msg, 'Input must be a row vector.', 'column text message');

% create_int: int32 scalars.
expect_eq(trkprobe('create_int', -1), int32(-1), 'create_int(-1)');
expect_eq(trkprobe('create_int', 2147483647), int32(2147483647), 'create_int(max)');

% The insert functions: class of the stored value, element and field.
[status, s, msg] = trkprobe('insert', 'int', -1, 0, 1);
expect_eq(status, 0, 'insert_int_field status');
expect_eq(s(1).b, uint32(4294967295), 'insert_int_field(-1)');
expect_eq(s(1).a, [], 'other field untouched');
[~, s] = trkprobe('insert', 'num', 2.5, 1, 0);
expect_eq(s(2).a, 2.5, 'insert_num_field');
[~, s] = trkprobe('insert', 'bool', 7, 0, 0);
expect_eq(s(1).a, true, 'insert_bool_field(7)');
[~, s] = trkprobe('insert', 'bool', 0, 1, 1);
expect_eq(s(2).b, false, 'insert_bool_field(0)');
[~, s] = trkprobe('insert', 'string', 'site A', 1, 1);
expect_eq(s(2).b, 'site A', 'insert_string_field');
% An element or field outside the structure is refused, not written.
[status, s, msg] = trkprobe('insert', 'num', 1, 2, 0);
expect_eq(status, -1, 'element out of range');
expect_eq(msg, 'Invalid structure field.', 'element out of range message');
[status, s, msg] = trkprobe('insert', 'string', 'x', 0, 2);
expect_eq(status, -1, 'field out of range');

% get_bool_arg
bool_cases = {true, 1; false, 0; 3, 1; 0, 0; 'on', 1; 'OFF', 0; 'true', 1; {'yes'}, 1; int8(0), 0};
for i = 1:rows(bool_cases)
  [status, value] = trkprobe('get_bool', bool_cases{i, 1});
  expect_eq([status value], [0 bool_cases{i, 2}], sprintf('get_bool_arg case %d', i));
end
[status, ~, msg] = trkprobe('get_bool', 'maybe');
expect_eq(status, -1, 'get_bool_arg on other text');
expect_eq(msg, 'Input must be a logical value.', 'get_bool_arg message');
