function [status, msg, name] = transfer_run(caller, direction, url, file, args)
  % One transfer of shuttle_get or shuttle_put: the Name/Value pairs ARGS
  % read, the transfer started and, unless 'wait' is false, waited for.
  % A transfer refused at its start is cleared at once, so its name is free.
  opts = transfer_args(caller, args);
  [status, msg, name] = transfer_start(caller, direction, url, file, opts);
  if ~opts.wait
    return;
  end
  if any(status == [0 4])
    [status, msg] = shuttle_wait(name, 'progress', opts.progress, 'timeout', opts.timeout);
  else
    [~] = shuttle('clear', name);
  end
end
