function installed_calls(prefix, examples)
  % Checks an installed Limnotrace on the path: every module of LIMN_MODULES
  % and every program of LIMN_PROGRAMS in one folder under `prefix` with
  % libtrk64.so, no build folder in any runpath, `help` of each module, the
  % import modules found by `lookfor logger`, one call of every module that
  % needs no server and a run of every program (files from `examples`, the
  % checkout's examples).
  modules = strsplit(getenv('LIMN_MODULES'), ',');
  programs = strsplit(getenv('LIMN_PROGRAMS'), ',');
  assert(~isempty(modules{1}) && ~isempty(programs{1}), 'LIMN_MODULES and LIMN_PROGRAMS must be set');

  dir = fileparts(which(modules{1}));
  expect_eq(strncmp(dir, prefix, numel(prefix)), true, [modules{1} ' found in ' dir ', not under ' prefix]);
  for m = modules
    expect_eq(which(m{1}), fullfile(dir, [m{1} '.mex']), [m{1} ' beside ' modules{1}]);
    expect_eq(exist(fullfile(dir, [m{1} '.m']), 'file'), 2, ['help file of ' m{1}]);
  end
  objects = [strcat(modules, '.mex'), programs, {'libtrk64.so'}];
  for p = programs
    expect_eq(system(sprintf('test -x "%s"', fullfile(dir, p{1}))), 0, [p{1} ' executable beside the modules']);
  end
  for f = objects
    expect_runpath(fullfile(dir, f{1}));
  end

  expect_help(modules);

  [root, cleanup] = make_test_dir();
  fx = struct('root', root, 'examples', examples);
  % One call of each module: {module, function that calls it and checks
  % what it gives}. Every module of the list needs a line here.
  calls = {
    'countlines', @call_countlines
    'charcells',  @call_charcells
    'idcimport',  @call_idcimport
    'wslimport',  @call_wslimport
    'shuttle',    @call_shuttle
    'winacct',    @call_winacct
    'proxyfind',  @call_proxyfind
  };
  for m = modules
    row = find(strcmp(calls(:, 1), m{1}));
    if isempty(row)
      error('limn:test', 'no call of %s in installed_calls.m', m{1});
    end
    calls{row, 2}(fx);
  end
  % How each program is run: by the call of the module that starts it, or
  % on its own (a function given the installed folder).
  runs = {
    'shuttle64',  'shuttle'
    'wslagent32', @run_wslagent32
    'proxyfind32', 'proxyfind'
    'wincheck32', @run_wincheck32
    'devprobe32', @run_devprobe32
  };
  for p = programs
    row = find(strcmp(runs(:, 1), p{1}));
    if isempty(row)
      error('limn:test', 'no run of %s in installed_calls.m', p{1});
    elseif ischar(runs{row, 2})
      expect_eq(any(strcmp(modules, runs{row, 2})), true, [p{1} ' started by ' runs{row, 2}]);
    else
      runs{row, 2}(fx, dir);
    end
  end

  % The library the modules use is the installed one.
  maps = fileread('/proc/self/maps');
  loaded = unique(regexp(maps, '\S*libtrk64\.so', 'match'));
  expect_eq(loaded, {fullfile(dir, 'libtrk64.so')}, 'libtrk64.so loaded');
end

% An installed object's runpath is $ORIGIN or none: a build folder's path
% would hide a missing installed libtrk64.so.
function expect_runpath(file)
  [status, out] = system(sprintf('readelf -d "%s"', file));
  expect_eq(status, 0, ['readelf ' file]);
  paths = regexp(out, '\((?:RPATH|RUNPATH)\)[^\[]*\[([^\]]*)\]', 'tokens');
  for p = paths
    expect_eq(p{1}{1}, '$ORIGIN', ['runpath of ' file]);
  end
end

function call_countlines(fx)
  file = fullfile(fx.root, 'three.txt');
  write_bytes(file, uint8(sprintf('a\nb\nc')));
  [n, msg] = countlines(file);
  expect_each({n, msg}, {int32(3), 'Incomplete last line found.'}, 'countlines');
end

function call_charcells(fx)
  expect_eq(charcells({'', 'h'; [], 'level'}), {'  ', 'h '; 0, 'level'}, 'charcells');
end

function call_idcimport(fx)
  [data, info, msg] = idcimport('sample.idc', fx.examples);
  expect_eq(msg, '', 'idcimport message');
  expect_eq(size(data, 2) == 4 && rows(data) > 0, true, 'idcimport matrix');
  expect_eq(numel(fieldnames(info)), 39, 'idcimport info fields');
  expect_eq(isempty(info.units), false, 'idcimport units');
end

function call_shuttle(fx)
  src = fullfile(fx.root, 'remote');
  dst = fullfile(fx.root, 'local');
  mkdir(src);
  mkdir(dst);
  bytes = uint8(mod(0:99999, 251));
  write_bytes(fullfile(src, 'levels.bin'), bytes);
  shuttle_set_options({'proto', 'file'; 'hostname', 'localhost'; 'hostdir', [src '/']; 'localdir', [dst '/']});
  [status, msg] = shuttle('download', 'levels.bin');
  expect_eq(any(status == [0 4]), true, ['shuttle download: ' msg]);
  [status, progress, msg] = shuttle_wait_done('levels.bin');
  expect_each({status, progress, msg}, {int32(3), int32(100), ''}, ['shuttle download: ' msg]);
  expect_eq(shuttle('clear', 'levels.bin'), int32(3), 'shuttle clear');
  expect_eq(read_bytes(fullfile(dst, 'levels.bin')), bytes, 'downloaded bytes');
  expect_eq(shuttle('finished', 'now'), int32(0), 'shuttle finished');
end

function call_wslimport(fx)
  [data, info, msg] = wslimport(fullfile(fx.examples, 'sample.wsl'));
  expect_eq(msg, '', 'wslimport message');
  expect_eq(rows(data) > 0 && columns(data) == numel(info.units), true, 'wslimport matrix');
  expect_eq(numel(fieldnames(info)), 19, 'wslimport info fields');
end

function call_winacct(fx)
  [status, name] = system('id -un');
  expect_eq(status, 0, 'id -un');
  [me, msg] = winacct('get_user');
  expect_each({me, msg}, {strtrim(name), ''}, 'winacct get_user');
end

% Discovery runs its probe whatever the network offers: an answer or the
% reason for none, never both empty.
function call_proxyfind(fx)
  [proxy, msg] = proxyfind();
  expect_eq(isempty(proxy) && isempty(msg), false, 'proxyfind answers');
end

% The agent's test mode, as a user runs it: the file name on its input.
function run_wslagent32(fx, dir)
  input = fullfile(fx.root, 'wsl_name.txt');
  write_bytes(input, [fullfile(fx.examples, 'sample.wsl') char(10)]);
  [status, out] = system(sprintf('timeout 60 "%s" < "%s"', fullfile(dir, 'wslagent32'), input));
  expect_eq(status, 0, ['wslagent32: ' out]);
  expect_eq(isempty(regexp(out, '\nDATA \d+ LIMN_MEMORY_[0-9A-F]{8}\nEND', 'once')), false, ['wslagent32 output: ' out]);
end

% The checker as a user runs it: its report ends with the key wait, which
% redirected input answers.
function run_wincheck32(fx, dir)
  [status, out] = system(sprintf('timeout 60 "%s" < /dev/null', fullfile(dir, 'wincheck32')));
  expect_eq(status, 0, ['wincheck32: ' out]);
  expect_eq(isempty(strfind(out, 'LIMNOTRACE WINDOWS CHECKER')), false, ['wincheck32 banner: ' out]);
end

% The probe with a page nobody serves: the folders are printed, the fetch
% fails with libcurl's text and the exit status says so.
function run_devprobe32(fx, dir)
  [status, out] = system(sprintf('timeout 60 "%s" http://127.0.0.1:1/ 2>&1', fullfile(dir, 'devprobe32')));
  expect_eq(status, 1, ['devprobe32: ' out]);
  expect_eq(isempty(strfind(out, 'libcurl error')), false, ['devprobe32 fetch: ' out]);
end

