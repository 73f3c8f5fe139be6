% charcells: the display-safe copy and the errors it raises.
in = {'', 'x'; [], 'abcd'};
out = charcells(in);
expect_eq(size(out), [2 2], 'shape');
expect_eq(out{1, 1}, '  ', 'empty text');
expect_eq(out{1, 2}, 'x ', 'one-letter text');
expect_eq(out{2, 1}, 0, 'empty double');
expect_eq(out{2, 2}, 'abcd', 'longer text');
expect_eq(in{1, 2}, 'x', 'input untouched');

% A one-character text is one character whatever its code: NUL and a
% character beyond 127 keep it and get their blank.
out = charcells({char(0), char(200), char([0 0])});
expect_eq(out{1}, [char(0) ' '], 'NUL');
expect_eq(out{2}, [char(200) ' '], 'character 200');
expect_eq(out{3}, char([0 0]), 'two NULs, left as they are');

% Empty numeric arrays of every class become a zero of that class.
classes = {'double', 'single', 'int8', 'uint8', 'int16', 'uint16', 'int32', 'uint32', 'int64', 'uint64'};
for k = 1:numel(classes)
  out = charcells({zeros(0, 3, classes{k})});
  expect_eq(out{1}, zeros(1, 1, classes{k}), ['empty ' classes{k}]);
end
out = charcells({logical([])});
expect_eq(out{1}, false, 'empty logical');

% Left as they are: nested cells (empty or not), structures, numbers,
% logical values, longer texts.
s = struct('a', 1);
in = {{}, {''}, s, 7, true, 'ok', zeros(0, 1, 'int16'); [], 'q', '', {}, [1 2], '', 'zz'};
out = charcells(in);
expect_eq(out{1, 1}, {}, 'nested empty cell');
expect_eq(out{1, 2}, {''}, 'nested cell');
expect_eq(out{1, 3}, s, 'structure');
expect_eq(out{1, 4}, 7, 'number');
expect_eq(out{1, 5}, true, 'logical');
expect_eq(out{1, 6}, 'ok', 'two letters');
expect_eq(out{1, 7}, int16(0), 'empty int16');
expect_eq(out{2, 2}, 'q ', 'one letter in second row');
expect_eq(out{2, 3}, '  ', 'empty text in second row');

% An empty cell stays empty.
expect_eq(charcells({}), {}, 'empty cell');
expect_eq(size(charcells(cell(0, 3))), [0 3], 'empty 0x3 cell');

% Errors: identifier and text (Octave puts the function's name in front of
% a module's message).
function check_error(call, id, text)
  try
    call();
  catch err
    expect_eq(err.identifier, id, 'identifier');
    expect_eq(err.message, ['charcells: ' text], 'message');
    return;
  end
  error('limn:test', 'no error raised for %s', id);
end
check_error(@() charcells(), 'MATLAB:isCharCell:TooFewInputs', 'Too few inputs.');
check_error(@() charcells({}, {}), 'MATLAB:isCharCell:TooManyInputs', 'Too many inputs.');
check_error(@() charcells('text'), 'MATLAB:isCharCell:InvalidSecondInput', 'cellfun works only on cells.');
check_error(@() charcells(struct()), 'MATLAB:isCharCell:InvalidSecondInput', 'cellfun works only on cells.');
