% With every core busy, the agent's refusal still reaches the caller on every
% call: an agent that answers and leaves at once must never look like one
% that was lost before END.
[dir, cleanup] = make_test_dir();
empty = fullfile(dir, 'empty.wsl');
write_bytes(empty, uint8([]));

% Busy loops, one per core and one more, ended by the test (or by timeout
% if the test itself dies).
busy = zeros(1, nproc() + 1);
for i = 1:numel(busy)
  busy(i) = system('exec timeout 300 sh -c ''while :; do :; done'' >/dev/null 2>&1', false, 'async');
end
stop_busy = onCleanup(@() arrayfun(@(pid) kill(pid, 15), busy));

cases = {
  % file,      the reader's message
  empty,       'Error -2130575355: unable to load log file.'
  '/dev/zero', 'Error -2130575356: unable to load log file.'
};
calls = 200;
for c = 1:rows(cases)
  lost = 0;
  other = {};
  for i = 1:calls
    file = cases{c, 1};
    evalc('[d, info, msg] = wslimport(file);');
    if strcmp(msg, 'Connection to wslagent32 lost before END.')
      lost = lost + 1;
    elseif ~strcmp(msg, cases{c, 2})
      other{end + 1} = msg;
    end
    expect_eq(d, '', 'no data');
  end
  if lost > 0 || ~isempty(other)
    error('limn:test', '%s: %d of %d calls lost the reason; other messages: %s', cases{c, 1}, lost, calls, ...
          strjoin(unique(other), ' | '));
  end
end
clear stop_busy;
wsl_expect_clean(wsl_agent_pids(), 'after the busy calls');
