function [status, progress, msg] = shuttle_wait_done(name)
  % Polls until the transfer leaves "starting" and "running" (at most 60 s).
  for i = 1:6000
    [status, progress, msg] = shuttle('progress', name);
    if status ~= 0 && status ~= 4
      return;
    end
    pause(0.01);
  end
  error('limn:test', '%s still running after 60 s', name);
end
