% wslimport with the real agent: logs written by the test writer in both
% layouts, every log type, each compared with the values it was written
% from; the zone has daylight saving time, so July and January show what
% shifts by the standard offset (the matrix) and what by the local one (the
% note times of the comment). After every call no agent and no block remain.
[dir, cleanup] = make_test_dir();
assert(isempty(wsl_agent_pids()), 'no agent before the first call');
zone = 'CET-1CEST,M3.5.0,M10.5.0/3';
writer = fullfile(getenv('LIMN_BUILD'), 'tests', 'wsl_cases');
status = system(sprintf('TZ=''%s'' LC_ALL=C ''%s'' ''%s''', zone, writer, dir));
assert(status == 0, 'wsl_cases failed');
run(fullfile(dir, 'expected.m'));
assert(numel(cases) > 10);

% The agent takes the zone and the locale from this process's environment.
setenv('TZ', zone);
setenv('LC_ALL', 'C');

for c = cases
  [data, info, msg] = wslimport(c.file);
  if c.msg_prefix
    assert(strncmp(msg, c.msg, numel(c.msg)), '%s: message "%s"', c.name, msg);
  else
    expect_eq(msg, c.msg, [c.name ': message']);
  end
  expect_eq(data, c.data, [c.name ': data']);
  if ischar(c.info)
    expect_eq(info, c.info, [c.name ': info']);
  else
    expect_eq(fieldnames(info), fieldnames(c.info), [c.name ': field names']);
    for f = fieldnames(c.info)'
      if strcmp(f{1}, 'units')
        expect_eq(fieldnames(info.units), fieldnames(c.info.units), [c.name ': unit fields']);
        expect_eq(size(info.units), size(c.info.units), [c.name ': unit count']);
        for k = 1:numel(c.info.units)
          for g = fieldnames(c.info.units)'
            expect_eq(info.units(k).(g{1}), c.info.units(k).(g{1}), sprintf('%s: units(%d).%s', c.name, k, g{1}));
          end
        end
      else
        expect_eq(info.(f{1}), c.info.(f{1}), [c.name ': ' f{1}]);
      end
    end
  end
  wsl_expect_clean(wsl_agent_pids(), c.name);
end
expect_eq(numel(wsl_agent_pids()), numel(cases), 'one agent per import');

% Independent of the writer's arithmetic: the 11th at 10:30:15 UTC is 11:30
% standard time in the matrix both in January and in July; the note says
% 11:30 in January and 12:30 (summer time) in July.
byname = @(n) cases(strcmp({cases.name}, n));
jan = wslimport(byname('january').file);
[jul, info] = wslimport(byname('july').file);
assert(abs(jan(1, 1) - datenum(2013, 1, 11, 11, 30, 15)) < 1e-8, 'january: column 1');
assert(abs(jul(1, 1) - datenum(2013, 7, 11, 11, 30, 15)) < 1e-8, 'july: column 1');
[~, jinfo] = wslimport(byname('january').file);
expect_eq(jinfo.comment, ['01/11/13 11:30  User Note: "Checked"' char(10)], 'january: comment');
expect_eq(info.comment, ['07/11/13 12:30  User Note: "Checked"' char(10)], 'july: comment');

% One output: the matrix only. Two: matrix and structure.
full = byname('full_binary');
d = wslimport(full.file);
expect_eq(d, full.data, 'one output');
[d, info] = wslimport(full.file);
expect_eq(d, full.data, 'two outputs: data');
expect_eq(info.serial_no, uint32(2147483650), 'serial above 2^31');
expect_eq(info.firmware_version, 2.15, 'firmware 00215');
expect_eq(numel(info.comment), 512, 'comment kept to 512 characters');
wsl_expect_clean(wsl_agent_pids(), 'after the output counts');

% The matrix is made by the host's own zeros: one on the user's path, here
% one whose answer shares its data with a global, is never called, so
% neither the matrix nor the user's variable changes.
shadow = fullfile(dir, 'shadow');
mkdir(shadow);
fid = fopen(fullfile(shadow, 'zeros.m'), 'w');
fprintf(fid, 'function z = zeros(varargin)\n  global LIMN_SHADOW\n  LIMN_SHADOW = ones(varargin{:});\n  z = LIMN_SHADOW;\nend\n');
fclose(fid);
global LIMN_SHADOW
addpath(shadow);
expect_eq(zeros(1, 2), [1 1], 'the stand-in zeros is the one found');
LIMN_SHADOW = [];
[d, ~, msg] = wslimport(full.file);
rmpath(shadow);
expect_eq(msg, '', 'user zeros: message');
expect_eq(d, full.data, 'user zeros: data');
expect_eq(LIMN_SHADOW, [], 'user zeros: never called');
wsl_expect_clean(wsl_agent_pids(), 'with a user zeros');

% When the host cannot give the matrix (here a builtin on the path that
% answers something else), the module makes it itself: the same data.
fallback = fullfile(dir, 'fallback');
mkdir(fallback);
fid = fopen(fullfile(fallback, 'builtin.m'), 'w');
fprintf(fid, 'function z = builtin(varargin)\n  z = single(7);\nend\n');
fclose(fid);
addpath(fallback);
[d, ~, msg] = wslimport(full.file);
rmpath(fallback);
expect_eq(msg, '', 'own matrix: message');
expect_eq(d, full.data, 'own matrix: data');
wsl_expect_clean(wsl_agent_pids(), 'with the module''s own matrix');
