% The Messages (or Errors) section of every function's help lists what the
% function really answers. Each row below provokes one message and names
% the line of the help that announces it: the real answer must match that
% line (upper-case words such as NAME or PATH stand for any text), and the
% line must be in the help's Messages section. Every quoted message of a
% section needs a row. A message that needs a crafted file, a fake agent or
% a server names instead the test (a file under tests/) that provokes it,
% which must hold the message's fixed words; the few that no test can
% provoke on this machine say why.
function test_help_messages()
  [root, cleanup] = make_test_dir();
  log_file = shuttle_log_file();  % before the agent starts: it logs where the folder is
  csv = limnotrace_sample('station_levels.csv');
  garbage = fullfile(root, 'garbage.idc');
  write_bytes(garbage, uint8('This is no logger file at all, just some text.'));
  missing = fullfile(root, 'missing.csv');
  folder16 = winacct('get_permission', root, winacct('get_user'));
  inh = struct('files', false, 'folders', false, 'no_propagate', false, 'inherit_only', false);
  renamed = cell2struct(struct2cell(folder16), [fieldnames(folder16)(1:end - 1); {'owner'}]);
  nonlogical = folder16;
  nonlogical.delete = 1;
  me = winacct('get_user');
  big = 'x';
  % module, the help's line, the call giving the message (or the test that
  % provokes it)
  table = {
    'countlines', 'Incomplete last line found.',   @() last_output(2, @countlines, csv)
    'countlines', 'File NAME not found!',          @() last_output(2, @countlines, missing)
    'countlines', 'Fopen( ''NAME'') failed.',       @() last_output(2, @countlines, root)
    'countlines', 'One input argument required.',  @() last_output(2, @countlines)
    'countlines', 'One or two output arguments required.', @() last_output(3, @countlines, csv)
    'countlines', 'Filename argument required.',   @() last_output(2, @countlines, 42)
    'countlines', 'Input must not contain NUL characters.', @() last_output(2, @countlines, ['a' char(0)])
    'countlines', 'Input data too long (max. 400 B).', @() last_output(2, @countlines, repmat('a', 1, 400))

    'charcells', 'charcells: Too few inputs.',                @() caught(@() charcells())
    'charcells', 'charcells: Too many inputs.',               @() caught(@() charcells({}, {}))
    'charcells', 'charcells: cellfun works only on cells.',   @() caught(@() charcells('text'))

    'idcimport', 'File NAME not found.',           @() last_output(3, @idcimport, missing)
    'idcimport', 'Fopen( ''NAME'') failed.',        @() last_output(3, @idcimport, root)
    'idcimport', 'File is invalid!!!',             'octave/test_idcimport_failures.m'
    'idcimport', 'File appears to be corrupt (data check sum is invalid).', @() last_output(3, @idcimport, garbage)
    'idcimport', 'Invalid record count N in data block.', 'octave/test_idcimport_failures.m'
    'idcimport', 'Data block is too short',        'octave/test_idcimport_failures.m'
    'idcimport', 'One or two inputs required.',    @() last_output(3, @idcimport)
    'idcimport', 'One to three outputs required.', @() last_output(4, @idcimport, csv)
    'idcimport', 'Input must not contain NUL characters.', @() last_output(3, @idcimport, ['a' char(0)])
    'idcimport', 'Input data too long (max. N B).', @() last_output(3, @idcimport, repmat('a', 1, 401))

    'wslimport', 'Input file FILE not found.',           @() last_output(3, @wslimport, missing)
    'wslimport', 'File name must not contain line breaks.', @() last_output(3, @wslimport, [csv char(10)])
    'wslimport', 'One input arguments required.',  @() last_output(3, @wslimport)
    'wslimport', 'One, two or three output arguments required.', @() last_output(4, @wslimport, csv)
    'wslimport', 'Unit count too high: TEXT; logs of more than 8 channels cannot be imported.', 'octave/test_wslimport_failures.m'
    'wslimport', 'Invalid input: TEXT',            'octave/test_wslimport_failures.m'
    'wslimport', 'Error -2130575355: unable to load log file.', @() last_output(3, @wslimport, garbage)

    'shuttle', 'At least two input arguments required.', @() last_output(2, @shuttle, 'progress')
    'shuttle', 'At most three input arguments expected.', @() last_output(2, @shuttle, 'option', 'proto', 'ftp', 'x')
    'shuttle', 'One, two three output arguments required.', @() last_output(4, @shuttle, 'progress', 'x')
    'shuttle', 'opcode argument required',        @() last_output(2, @shuttle, 42, 'x')
    'shuttle', 'opcode NAME not recognised',      @() last_output(2, @shuttle, 'fetch', 'x')
    'shuttle', 'second argument invalidd',        @() last_output(2, @shuttle, 'progress', 42)
    'shuttle', 'option NAME not recognised',      @() last_output(2, @shuttle, 'option', 'port', 21)
    'shuttle', 'numeric value expected',          @() last_output(2, @shuttle, 'option', 'hostport', struct())
    'shuttle', 'logical value expected',          @() last_output(2, @shuttle, 'option', 'checkcert', struct())
    'shuttle', 'string value required',           @() last_output(2, @shuttle, 'option', 'hostname', 42)
    'shuttle', 'third argument invalid',          @() last_output(2, @shuttle, 'download', 'a.csv', 42)
    'shuttle', 'Invalid file name NAME',          @() last_output(2, @shuttle, 'download', '../a.csv')
    'shuttle', 'Input must not be empty.',        @() last_output(2, @shuttle, 'progress', '')
    'shuttle', 'Input must not contain NUL characters.', @() last_output(2, @shuttle, 'progress', ['a' char(0)])
    'shuttle', 'Input must be a scalar.',         @() last_output(2, @shuttle, 'option', 'hostport', [21 22])
    'shuttle', 'Cannot create more than 32 requests.', 'octave/test_shuttle_parallel.m'
    'shuttle', 'Remote file PATH is not a regular file', @() shuttle_folder_source(root)
    'shuttle', 'HTTP 404: Not found',             'octave/test_shuttle_http.m'
    'shuttle', 'Transfer stopped by clear before it completed.', 'not provoked here: a text of the transfer agent, checked by its own tests'
    'shuttle', 'Transfer agent ended before the transfer completed.', 'not provoked here: a text of the transfer agent, checked by its own tests'
    'shuttle', 'File not found: PATH',            @() shuttle_without_agent(root)
    'shuttle', 'Couldn''t open file PATH',         @() shuttle_failure(root)

    'winacct', 'One or more inputs required.',    @() last_output(2, @winacct)
    'winacct', 'N input arguments required for OPERATION.', @() last_output(2, @winacct, 'get_user', 'x')
    'winacct', 'One or two outputs required.',    @() last_output(3, @winacct, 'get_user')
    'winacct', 'Input argument must be a structure.', @() last_output(1, @winacct, 'set_permission', root, me, 42, inh)
    'winacct', 'Input argument must contain N fields instead of M.', @() last_output(1, @winacct, 'set_permission', root, me, rmfield(folder16, 'delete'), inh)
    'winacct', 'Input field NAME missing or invalid.', @() last_output(1, @winacct, 'set_permission', root, me, renamed, inh)
    'winacct', 'Input field NAME is not a logical value', @() last_output(1, @winacct, 'set_permission', root, me, nonlogical, inh)
    'winacct', 'Fopen( ''PATH'') failed.',         @() last_output(2, @winacct, 'open_file', root, 'rb', 32)
    'winacct', 'Symbolic link PATH and its target belong to different accounts.', 'octave/test_winacct_open_links.m'
    'winacct', 'Limnotrace requires Linux 3.15 or higher with /proc mounted!', 'not provoked here: needs a kernel older than 3.15 or no /proc'

    'proxyfind', 'No input arguments expected.',  @() last_output(2, @proxyfind, 1)
    'proxyfind', 'One or two output arguments required.', @() last_output(3, @proxyfind)
    'proxyfind', 'Failed to get proxy information from WPAD server.', 'octave/test_proxyfind.m'
    'proxyfind', 'Failed to download proxy script from ''URL''.', 'octave/proxyfind_wpad.m'
    'proxyfind', 'Unknown proxy response: TEXT',  'octave/proxyfind_wpad.m'
    'proxyfind', 'PAC script failed: TEXT',       'octave/proxyfind_wpad.m'
    'proxyfind', 'PAC script exceeded its time limit of N ms.', 'octave/proxyfind_wpad.m'
    'proxyfind', 'PAC script exceeded its memory limit of N bytes.', 'proxy/pac_sandbox_test.cpp'
  };
  tests = fileparts(fileparts(mfilename('fullpath')));
  for k = 1:rows(table)
    [module, line, call] = table{k, :};
    what = sprintf('%s: "%s"', module, line);
    section = messages_section(module);
    expect_eq(isempty(strfind(section, ['"' line '"'])), false, [what ' listed in help ' module]);
    if ischar(call)
      if strncmp(call, 'not provoked here: ', 19)
        continue;
      end
      file = fullfile(tests, call);
      expect_eq(exist(file, 'file'), 2, [what ': ' call ' exists']);
      fixed = regexp(line, placeholder_pattern(), 'split');
      fixed = fixed(~cellfun(@isempty, strtrim(fixed)));
      source = strrep(fileread(file), '''''', '''');
      for f = fixed
        expect_eq(isempty(strfind(source, strtrim(f{1}))), false, [what ' provoked in ' call]);
      end
      continue;
    end
    msg = call();
    msg = regexprep(msg, '\n$', '');  % proxyfind's and the link's texts end in a line feed
    pattern = ['^' regexprep(regexptranslate('escape', line), placeholder_pattern(), '.*') '$'];
    expect_eq(isempty(regexp(msg, pattern, 'once')), false, sprintf('%s: the real answer is "%s"', what, msg));
  end
  % Every quoted line of each section has its row.
  for module = unique(table(:, 1))'
    listed = regexp(messages_section(module{1}), '"([^"\n]*)"', 'tokens');
    for m = listed
      expect_eq(any(strcmp(table(strcmp(table(:, 1), module{1}), 2), m{1}{1})), true, ...
                sprintf('help %s lists "%s": a row of this test must provoke it', module{1}, m{1}{1}));
    end
  end
  conventions(root, log_file);
end

% What the help texts say about conventions users trip over, as behaviour:
% shuttle's option call without an output is refused and sends nothing, a
% number option given letters sends 0; winacct's get_open_files prints two
% empty lines.
function conventions(root, log_file)
  expect_eq(shuttle('option', 'proto', 'file'), int32(0), 'an option with an output');
  shuttle('option', 'localfile', 'refused_marker.csv');
  expect_eq(ans, int32(-1), 'an option call without an output answers -1 in ans');
  [status, msg] = shuttle('option', 'hostport', 'abc');
  expect_each({status, msg}, {int32(0), ''}, 'letters for a number option');
  [status, msg] = shuttle('option', 'hostport', '8080x');
  expect_each({status, msg}, {int32(0), ''}, 'digits and letters for a number option');
  log = fileread(log_file);
  expect_eq(isempty(strfind(log, 'refused_marker.csv')), true, 'the refused option was not sent');
  expect_eq(isempty(regexp(log, 'OPTION HOSTPORT 0\s', 'once')), false, 'letters sent as 0');
  expect_eq(isempty(regexp(log, 'OPTION HOSTPORT 8080\s', 'once')), false, 'leading digits sent');
  for said = {'call without an output is refused', '(''abc'') becomes 0', 'Options reset after each request'}
    expect_eq(isempty(strfind(get_help_text('shuttle'), said{1})), false, ['help shuttle says: ' said{1}]);
  end
  out = evalc('[open, msg] = winacct(''get_open_files'', ''localhost'', root);');
  expect_eq(out, "\n\n", 'get_open_files prints two empty lines');
  expect_eq(isempty(strfind(get_help_text('winacct'), 'two empty lines')), false, 'help winacct tells of them');
end

function p = placeholder_pattern()
  p = '\<(NAME|PATH|FILE|TEXT|URL|OPERATION|N|M)\>';
end

% The help's lines from the heading "Messages" (or "Errors") to the example.
function section = messages_section(name)
  text = get_help_text(name);
  first = regexp(text, '(?m)^\s*(Messages|Errors)[^\n]*:', 'start', 'once');
  expect_eq(isempty(first), false, ['help ' name ' has a Messages section']);
  rest = text(first:end);
  stop = regexp(rest, '(?m)^\s*(Example|See also)', 'start', 'once');
  section = rest(1:stop - 1);
end

% The last of N outputs of a call: a module's message.
function msg = last_output(n, f, varargin)
  out = cell(1, n);
  [out{:}] = f(varargin{:});
  msg = out{end};
end

function msg = caught(f)
  msg = '';
  try
    f();
  catch err
    msg = err.message;
  end
end

% A file:// download of a folder.
function msg = shuttle_folder_source(root)
  shuttle_set_options({'proto', 'file'; 'hostname', 'localhost'; 'hostdir', [fileparts(root) '/']; ...
                       'localdir', [root '/']});
  [~, name, ext] = fileparts(root);
  [status, msg] = shuttle('download', [name ext]);
  if any(status == [0 4])
    [status, progress, msg] = shuttle_wait_done([name ext]);
  end
  expect_eq(status, int32(1), ['folder as a file:// source: ' msg]);
  [~] = shuttle('clear', [name ext]);
end

% The module copied without its agent, called in an Octave of its own.
function msg = shuttle_without_agent(root)
  alone = fullfile(root, 'alone');
  mkdir(alone);
  bin = fileparts(which('shuttle'));
  copyfile(fullfile(bin, 'shuttle.mex'), alone);
  copyfile(fullfile(bin, 'libtrk64.so'), alone);
  out = fullfile(alone, 'msg.txt');
  [rc, text] = system(sprintf(['octave-cli --norc --no-history --quiet --eval "addpath(''%s''); ' ...
                               '[s, m] = shuttle(''option'', ''proto'', ''ftp''); f = fopen(''%s'', ''w''); ' ...
                               'fprintf(f, ''%%d %%s'', s, m); fclose(f);" 2>&1'], alone, out));
  expect_eq(exist(out, 'file'), 2, ['shuttle without its agent answered: ' text]);
  answer = fileread(out);
  expect_eq(strncmp(answer, '5 ', 2), true, ['status 5 without the agent: ' answer]);
  msg = answer(3:end);
end

% A file:// download of a file that is not there: libcurl's own text.
function msg = shuttle_failure(root)
  src = fullfile(root, 'empty');
  mkdir(src);
  shuttle_set_options({'proto', 'file'; 'hostname', 'localhost'; 'hostdir', [src '/']; 'localdir', [root '/']});
  status = shuttle('download', 'absent.csv');
  expect_eq(any(status == [0 1 2 4]), true, 'download of a missing file answered');
  [status, progress, msg] = shuttle_wait_done('absent.csv');
  expect_eq(status, int32(2), ['missing file:// source: ' msg]);
  [~] = shuttle('clear', 'absent.csv');
end
