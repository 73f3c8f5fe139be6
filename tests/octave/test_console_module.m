% The library's console functions inside a module (use_matlab = 1): output
% through the host, the agent found beside the module.
out = evalc('trkprobe(''console'', ''Title'')');
% open_win shows nothing, callback(0) a dot each, callback(1) nothing,
% close_win a line end.
expect_eq(out, sprintf('..\n'), 'console output inside a module');

out = evalc('status = trkprobe(''popup'', ''Logger not found'');');
expect_eq(status, 0, 'popup status');
assert(~isempty(strfind(out, 'Logger not found')), 'popup text not shown');

% find_module looks beside the module's own file, whatever the working folder.
probe_dir = fileparts(which('trkprobe'));
agent = fullfile(probe_dir, 'trkprobe64');
old = pwd();
restore = onCleanup(@() cd(old));
cd('/');
write_bytes(agent, '#!/bin/sh');
remove_agent = onCleanup(@() delete(agent));
[status, path, msg] = trkprobe('find_module', 'trkprobe', 64);
expect_eq([status, 0], [0, 0], 'find_module status');
expect_eq(path, agent, 'agent path');
[status, path, msg] = trkprobe('find_module', 'trkprobe', 32);
expect_eq(status, -1, 'missing agent');
expect_eq(msg, sprintf('File not found: %s', fullfile(probe_dir, 'trkprobe32')), 'missing agent message');
