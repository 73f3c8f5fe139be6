function reaped = wait_pid_reaped(pid)
  % Whether process `pid` is gone and reaped within 10 s; a zombie (state Z
  % in /proc/<pid>/stat) is not reaped yet.
  stat = sprintf('/proc/%d/stat', pid);
  for i = 1:1000
    if ~exist(stat, 'file')
      reaped = true;
      return;
    end
    pause(0.01);
  end
  reaped = false;
end
