% proxyfind's argument checks and help, and a probe that misbehaves: one
% that is missing, a folder, leaves without a word, dies midway, or writes
% CR LF lines, a NUL or more lines than two. The misbehaving probes are
% shell scripts beside a copy of the module in a folder of their own.
bin = getenv('LIMN_BIN');

% Arguments: nothing is looked up, every requested output is assigned.
[proxy, msg] = proxyfind(1);
expect_eq(proxy, '', 'proxy with an input');
expect_eq(msg, 'No input arguments expected.', 'message with an input');
expect_eq(proxyfind('x', 2), '', 'one output with inputs');
[proxy, middle, msg] = proxyfind();
expect_eq(proxy, '', 'proxy with three outputs');
expect_eq(middle, [], 'middle output with three outputs');
expect_eq(msg, 'One or two output arguments required.', 'message with three outputs');
[~, ~, ~, msg] = proxyfind();
expect_eq(msg, 'One or two output arguments required.', 'message with four outputs');

% help proxyfind: usage, outputs and an example, from proxyfind.m.
text = evalc('help proxyfind');
for part = {'[proxy, msg] = proxyfind()', 'Outputs:', 'DIRECT', ...
            'Failed to get proxy information from WPAD server.', 'Example:'}
  assert(~isempty(strfind(text, part{1})), ['help proxyfind lacks: ' part{1}]);
end

% Misbehaving probes.
[dir, cleanup] = make_test_dir();
copyfile(fullfile(bin, 'proxyfind.mex'), dir);
probe = fullfile(dir, 'proxyfind32');
addpath(dir);
clear proxyfind;
assert(strcmp(which('proxyfind'), fullfile(dir, 'proxyfind.mex')), 'the copy of the module is used');

function write_probe(path, body)
  write_bytes(path, sprintf('#!/bin/sh\n%s\n', body));
  system(['chmod 755 ''' path '''']);
end

printed = evalc('[proxy, msg] = proxyfind();');
expect_eq(proxy, '', 'proxy without a probe');
expect_eq(msg, ['File not found: ' probe], 'message without a probe');
expect_eq(printed, sprintf('detect_proxy() failed: File not found: %s\n', probe), 'printed without a probe');

mkdir(probe);
evalc('[proxy, msg] = proxyfind();');
expect_eq(proxy, '', 'proxy of a folder');
expect_eq(msg, 'Function CreateProcess() failed returning 0: Permission denied', 'message of a folder');
rmdir(probe);

% What each probe writes, and what proxyfind makes of it.
cases = {
  'exit 0', '', 'Function fread() failed returning 0: Broken pipe';
  'printf half; kill -9 $$', '', 'Function fread() failed returning 0: Broken pipe';
  'printf ''p.example:8080\r\n\r\n''', 'p.example:8080', '';
  'printf ''\nDIRECT\n''', '', 'DIRECT';
  'printf ''p\000x:1\nmsg\n''', '', 'Function fread() failed returning 0: Broken pipe';
  'printf ''\nFailed to get proxy information from WPAD server.\n\n''', '', ...
      sprintf('Failed to get proxy information from WPAD server.\n');
  'printf ''\nline one\nline two\n''', '', sprintf('line one\nline two');
};
for k = 1:rows(cases)
  write_probe(probe, cases{k, 1});
  evalc('[proxy, msg] = proxyfind();');
  expect_eq(proxy, cases{k, 2}, ['proxy of probe: ' cases{k, 1}]);
  expect_eq(msg, cases{k, 3}, ['message of probe: ' cases{k, 1}]);
end

rmpath(dir);
clear proxyfind;
