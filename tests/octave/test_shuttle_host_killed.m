% The host killed (SIGKILL) after a transfer: it cannot remove its request
% table, so its agent, on seeing the host gone, leaves and removes it.
[root, cleanup] = make_test_dir();
src = fullfile(root, 'src');
dst = fullfile(root, 'dst');
mkdir(src);
mkdir(dst);
write_bytes(fullfile(src, 'levels.bin'), uint8(1:200));
ready = fullfile(root, 'ready');
helpers = fullfile(getenv('LIMN_SRC'), 'tests', 'octave');
host_script = sprintf(['addpath(''%s''); addpath(''%s''); ' ...
                       'shuttle_set_options({''proto'', ''file''; ''hostname'', ''localhost''; ' ...
                       '''hostdir'', ''%s/''; ''localdir'', ''%s/''}); ' ...
                       's = shuttle(''download'', ''levels.bin''); s = shuttle_wait_done(''levels.bin''); ' ...
                       'f = fopen(''%s.tmp'', ''w''); fprintf(f, ''%%d %%d'', getpid(), shuttle_agent_pid()); ' ...
                       'fclose(f); rename(''%s.tmp'', ''%s''); pause(300);'], ...
                      getenv('LIMN_BIN'), helpers, src, dst, ready, ready, ready);
host = system(sprintf('exec octave-cli --norc --no-history --quiet --eval "%s" >/dev/null 2>&1', host_script), ...
              false, 'async');
stop_host = onCleanup(@() kill(host, 9));
wait_for_file(ready, 60);
pids = sscanf(fileread(ready), '%d %d');
expect_eq(pids(1), host, 'the host wrote its own id');
agent = pids(2);
expect_eq(agent > 0, true, 'the host has an agent');
block = shared_block_file(host);
expect_eq(exist(block, 'file'), 2, 'the request table while the host runs');
expect_eq(exist(fullfile(dst, 'levels.bin'), 'file'), 2, 'the transfer was done');

kill(host, 9);
expect_eq(wait_pid_ended(agent), true, 'the agent left after its host was killed');
expect_eq(exist(block, 'file'), 0, 'no request table after the host was killed');
