% wslimport against a stand-in agent (tests/octave/wslagent_fake.sh, copied
% as wslagent32 beside a copy of the module in a folder of this test): every
% way a reply can fail, each with its exact message, empty data and info,
% the message printed; after each call no agent and no block remain.
[dir, cleanup] = make_test_dir();
copyfile(fullfile(getenv('LIMN_BIN'), 'wslimport.mex'), dir);
copyfile(fullfile(getenv('LIMN_SRC'), 'tests', 'octave', 'wslagent_fake.sh'), fullfile(dir, 'wslagent32'));
addpath(dir);
assert(strcmp(which('wslimport'), fullfile(dir, 'wslimport.mex')), 'the copy is the one called');
log = fullfile(dir, 'sample.wsl');
write_bytes(log, uint8('any file: the stand-in does not read it'));
pids = fullfile(dir, 'pids');
reply = fullfile(dir, 'reply.txt');
block = fullfile(dir, 'block.bin');
setenv('LIMN_FAKE_PIDS', pids);
setenv('LIMN_FAKE_REPLY', reply);
setenv('LIMN_FAKE_BLOCK', block);

function pids = fake_pids(file)
  pids = [];
  if exist(file, 'file')
    pids = str2double(strsplit(strtrim(fileread(file)), char(10)));
  end
end

% Runs one import against the stand-in; returns the outputs and what it printed.
function [data, info, msg, printed] = fake_import(log, reply, lines, ending)
  fid = fopen(reply, 'w');
  fprintf(fid, '%s', lines);
  fclose(fid);
  setenv('LIMN_FAKE_END', ending);
  printed = evalc('[data, info, msg] = wslimport(log);');
end

head = sprintf('DEVICE_INFO 00 Level TROLL 700\nDEVICE_INFO 12 00002\n');
cases = {
  % what,                         reply lines,                                      ending, message
  'blank line',                   sprintf('\n'),                                    'wait', 'Invalid input: '''' (-1)'
  'lower-case hex double',        sprintf('DEVICE_INFO 03 0000000000004a40\n'),     'wait', 'Invalid input: ''0000000000004a40'' (1)'
  'UNIT_INFO before 12',          sprintf('UNIT_INFO 0 0 1\nDEVICE_INFO 12 00002\n'), 'wait', 'Unit 0 not allocated.'
  'unit count 1',                 sprintf('DEVICE_INFO 12 00001\n'),                'wait', 'Unit count too low: ''00001'' (1)'
  'unit count 10',                sprintf('DEVICE_INFO 12 00010\n'),                'wait', 'Unit count too high: ''00010'' (10); logs of more than 8 channels cannot be imported.'
  'unit beyond the count',        [head sprintf('UNIT_INFO 2 0 3\n')],              'wait', 'Unit 2 not allocated.'
  'unit field 6',                 [head sprintf('UNIT_INFO 1 6 x\n')],              'wait', 'Invalid input: '' 1 6 x'''
  'DEVICE_INFO 18',               sprintf('DEVICE_INFO 18 x\n'),                    'wait', 'Invalid input: '' 18 x'''
  'DEVICE_INFO without number',   sprintf('DEVICE_INFO x\n'),                       'wait', 'Invalid input: '' x'' (0)'
  'serial beyond 32 bits',        sprintf('DEVICE_INFO 01 4294967296\n'),           'wait', 'Invalid input: ''4294967296'''
  'firmware beyond 16 bits',      sprintf('DEVICE_INFO 02 65536\n'),                'wait', 'Invalid input: ''65536'''
  'unknown word',                 sprintf('HELLO there\n'),                         'wait', 'Invalid input: ''HELLO there'''
  'agent''s ERROR',               sprintf('ERROR File ''x'' not found.\nEND \n'),   'wait', 'File ''x'' not found.'
  'END without DATA',             [head sprintf('END \n')],                         'wait', 'Incomplete reply: no DEVICE_INFO 12 or DATA line before END.'
  'DATA naming no block',         [head sprintf('DATA 0000000001 LIMN_MEMORY_NONE\nEND \n')], 'wait', 'Function OpenFileMapping(LIMN_MEMORY_NONE) failed() failed returning 2: No such file or directory'
  'agent leaves before END',      head,                                             'exit', 'Connection to wslagent32 lost before END.'
  'agent killed before END',      head,                                             'kill', 'Connection to wslagent32 lost before END.'
  'agent gone before the request', head,                                            'gone', 'Connection to wslagent32 lost before END.'
};
for i = 1:rows(cases)
  [data, info, msg, printed] = fake_import(log, reply, cases{i, 2}, cases{i, 3});
  what = cases{i, 1};
  expected = cases{i, 4};
  expect_eq(msg, expected, [what ': message']);
  expect_eq(data, '', [what ': data']);
  expect_eq(info, '', [what ': info']);
  if ~any(strcmp(what, {'END without DATA', 'DATA naming no block'}))
    expect_eq(printed, ['Error: ' msg '. ' char(10)], [what ': printed']);
  end
  wsl_expect_clean(fake_pids(pids), what);
end
expect_eq(numel(fake_pids(pids)), rows(cases), 'one agent per call');
expect_eq(fileread([pids '.request']), sprintf('REQUEST %s\n', log), 'the request line');

% A block: good, too small for its DATA line, and left by an agent killed
% before END (the module removes it: the killed agent cannot).
one = typecast([1 2 3 4], 'uint8');    % 2 rows, 2 columns
write_bytes(block, one);
setenv('LIMN_FAKE_ROWS', '2');
setenv('LIMN_FAKE_THEN', 'end');
[data, info, msg] = fake_import(log, reply, [head sprintf('UNIT_INFO 1 2 PSI\n')], 'block');
expect_eq(msg, '', 'block: message');
expect_eq(data, [1 3; 2 4], 'block: data');
expect_eq(info.units(2).text, 'PSI', 'block: unit text');
expect_eq(info.comment, '', 'block: no comment lines');
wsl_expect_clean(fake_pids(pids), 'block');

setenv('LIMN_FAKE_ROWS', '3');
[data, info, msg] = fake_import(log, reply, head, 'block');
pid = fake_pids(pids)(end);
expect_eq(msg, sprintf('Data block LIMN_MEMORY_%08X too small: 32 bytes for 3 rows of 2 columns.', pid), ...
          'small block: message');
expect_eq(data, '', 'small block: data');
wsl_expect_clean(fake_pids(pids), 'small block');

setenv('LIMN_FAKE_THEN', 'kill');
[data, info, msg] = fake_import(log, reply, head, 'block');
expect_eq(msg, 'Connection to wslagent32 lost before END.', 'killed with its block: message');
wsl_expect_clean(fake_pids(pids), 'killed with its block');

% An agent file that cannot be run.
copyfile(fullfile(getenv('LIMN_SRC'), 'tests', 'octave', 'wslagent_fake.sh'), fullfile(dir, 'wslagent32'));
assert(system(sprintf('chmod a-x ''%s''', fullfile(dir, 'wslagent32'))) == 0);
n = numel(fake_pids(pids));
[data, info, msg, printed] = fake_import(log, reply, head, 'wait');
expect_eq(msg, 'Function CreateProcess() failed returning 13: Permission denied', 'agent not runnable');
expect_eq(printed, ['Error: ' msg '. ' char(10)], 'agent not runnable: printed');
expect_eq(numel(fake_pids(pids)), n, 'agent not runnable: nothing started');

% No agent beside the module.
delete(fullfile(dir, 'wslagent32'));
n = numel(fake_pids(pids));
[data, info, msg] = wslimport(log);
expect_eq(msg, ['File not found: ' fullfile(dir, 'wslagent32')], 'agent missing');
expect_eq(data, '', 'agent missing: data');
expect_eq(numel(fake_pids(pids)), n, 'agent missing: nothing started');
