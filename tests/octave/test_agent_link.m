% An agent link held by a module inside Octave (the test module linkprobe
% and the test agent beside it): lines both ways, the module's id in the
% agent's environment only, an agent killed between two requests, and the
% link's end when Octave unloads the module.
function test_agent_link()
  [pid, step, err] = linkprobe('open', 'parent');
  expect_eq([step, err], [0, 0], 'started');
  watchdog = start_watchdog(pid);
  [status, reply] = linkprobe('ask', 'echo from Octave');
  expect_eq(status, 0, 'first exchange');
  expect_eq(reply, 'REPLY from Octave', 'first reply');
  [status, reply] = linkprobe('ask', 'stray 4 after noise');
  expect_eq(reply, 'REPLY after noise', 'stray output skipped');
  [status, reply] = linkprobe('ask', 'env parent');
  expect_eq(reply, sprintf('REPLY parent=%d', getpid()), 'the agent has the id');
  expect_eq(getenv('parent'), '', 'Octave does not');
  [status, reply] = linkprobe('ask', 'parent parent');
  expect_eq(reply, sprintf('REPLY found %d', getpid()), 'Octave is the agent''s live parent');

  % Killed between two requests: seen as killed, and the next request finds
  % the link broken without a SIGPIPE ending Octave.
  system(sprintf('kill -KILL %d', pid));
  state = wait_ended();
  [state, code, exit_code] = linkprobe('poll');
  expect_eq(state, 'killed', 'state after kill');
  expect_eq([code, exit_code], [9, 137], 'signal and exit code');
  expect_eq(linkprobe('ask', 'echo lost'), 1, 'link broke');
  expect_eq(gone(pid), true, 'killed agent reaped');
  clear watchdog

  % A new agent after the close; unloading the module ends it.
  linkprobe('close');
  pid = linkprobe('open', 'parent');
  expect_eq(pid > 0, true, 'second agent');
  watchdog = start_watchdog(pid);
  [status, reply] = linkprobe('ask', 'echo again');
  expect_eq(reply, 'REPLY again', 'second agent answers');
  clear linkprobe
  expect_eq(gone(pid), true, 'agent gone and reaped after the unload');
  clear watchdog
end

function state = wait_ended()
  for i = 1:1000
    state = linkprobe('poll');
    if ~strcmp(state, 'running')
      return;
    end
    pause(0.01);
  end
end

% Neither running nor a zombie: the process table no longer lists it.
function g = gone(pid)
  g = ~exist(sprintf('/proc/%d', pid), 'dir');
end

% Kills the agent after 30 s, so that a read that would wait for good ends
% at end of file and the test fails instead of hanging. It runs as a process
% group of its own, stopped as a whole when the returned object goes.
function w = start_watchdog(pid)
  [~, group] = system(sprintf('setsid sh -c ''sleep 30; kill -KILL %d'' </dev/null >/dev/null 2>&1 & echo $!', pid));
  w = onCleanup(@() system(sprintf('kill -- -%d 2>/dev/null', str2double(group))));
end
