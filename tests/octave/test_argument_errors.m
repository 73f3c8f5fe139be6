% One argument-error policy for the modules that return their message
% (charcells raises errors instead): however many outputs are asked for,
% every one is assigned, the module's failure value first and the message
% last, [] between (idcimport: its info structure, fields empty, second).
src = getenv('LIMN_SRC');
text_file = fullfile(src, 'examples', 'station_levels.csv');
idc_file = fullfile(src, 'examples', 'sample.idc');
% A NUL must not cut the name short: /etc/passwd exists.
nul_path = ['/etc/passwd' char(0) 'junk'];
nul = 'Input must not contain NUL characters.';

failure = struct('countlines', int32(-1), 'idcimport', 0);
max_outputs = struct('countlines', 2, 'idcimport', 3);

cases = {
  % module,      arguments,                          outputs, message
  'countlines',  {},                                 2, 'One input argument required.'
  'countlines',  {'a', 'b'},                         2, 'One input argument required.'
  'countlines',  {42},                               2, 'Filename argument required.'
  'countlines',  {{'a'}},                            2, 'Filename argument required.'
  'countlines',  {''},                               2, 'Input must not be empty.'
  'countlines',  {['ab'; 'cd']},                     2, 'Input must be a row vector.'
  'countlines',  {repmat('n', 1, 400)},              2, 'Input data too long (max. 400 B).'
  'countlines',  {nul_path},                         2, nul
  'countlines',  {char(0)},                          2, nul
  'countlines',  {text_file},                        3, 'One or two output arguments required.'
  'countlines',  {},                                 4, 'One or two output arguments required.'
  'idcimport',   {},                                 3, 'One or two inputs required.'
  'idcimport',   {'a', 'b', 'c'},                    3, 'One or two inputs required.'
  'idcimport',   {42},                               3, 'Input must be a string.'
  'idcimport',   {'x.idc', 7},                       3, 'Input must be a string.'
  'idcimport',   {''},                               3, 'Input must not be empty.'
  'idcimport',   {['a'; 'b']},                       3, 'Input must be a row vector.'
  'idcimport',   {repmat('a', 1, 401)},              3, 'Input data too long (max. 401 B).'
  % the name gets the room the folder leaves: 400 - 390 - 1 characters
  'idcimport',   {repmat('n', 1, 10), repmat('f', 1, 390)}, 3, 'Input data too long (max. 10 B).'
  'idcimport',   {nul_path},                         3, nul
  'idcimport',   {'passwd', ['/etc' char(0) 'x']},   3, nul
  'idcimport',   {['passwd' char(0) 'x'], '/etc'},   3, nul
  'idcimport',   {idc_file},                         4, 'One to three outputs required.'
  'idcimport',   {},                                 6, 'One or two inputs required.'
};

function expect_empty_info(info, what)
  assert(isstruct(info) && isequal(size(info), [1 1]) && numel(fieldnames(info)) == 39, ...
         [what ': info shape']);
  assert(all(structfun(@isempty, info)), [what ': info fields not empty']);
end

for i = 1:rows(cases)
  [module, args, nout, message] = cases{i, :};
  what = sprintf('%s case %d', module, i);
  out = cell(1, nout);
  [out{:}] = feval(module, args{:});
  expect_eq(out{1}, failure.(module), [what ': failure value']);
  expect_eq(out{end}, message, [what ': message']);
  for k = 2:nout - 1
    if strcmp(module, 'idcimport') && k == 2
      expect_empty_info(out{k}, what);
    else
      expect_eq(out{k}, [], sprintf('%s: output %d', what, k));
    end
  end
  % The message is the module's own last error too.
  expect_eq(trkprobe('peek_err', which(module)), message, [what ': err_msg']);

  if nout <= max_outputs.(module)
    % One output: the failure value alone; none: the failure value as ans.
    expect_eq(feval(module, args{:}), failure.(module), [what ': one output']);
    feval(module, args{:});
    expect_eq(ans, failure.(module), [what ': ans']);
  end
end

% idcimport counts a call without outputs as an argument error; countlines
% counts the lines then too.
idcimport(idc_file);
expect_eq(ans, 0, 'idcimport without outputs');
expect_eq(trkprobe('peek_err', which('idcimport')), 'One to three outputs required.', ...
          'idcimport without outputs: message');
countlines(text_file);
expect_eq(ans, int32(49), 'countlines without outputs');
