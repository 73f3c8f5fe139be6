function pid = shuttle_agent_pid()
  % The process id of this Octave's transfer agent, 0 when it has none.
  [~, out] = system(sprintf('pgrep -P %d -x shuttle64', getpid()));
  pid = str2double(strtrim(out));
  if isnan(pid)
    pid = 0;
  end
end
