function ended = wait_pid_ended(pid)
  % Whether process `pid` is gone, or ended and not yet reaped (at most 10 s).
  for i = 1:1000
    [~, state] = system(sprintf('ps -o stat= -p %d', pid));
    if isempty(strtrim(state)) || strtrim(state)(1) == 'Z'
      ended = true;
      return;
    end
    pause(0.01);
  end
  ended = false;
end
