function pids = wsl_agent_pids()
  % The ids of every wslagent32 this test started, from the log they share
  % with the module ("Child process <id> started by <id>."). The log's folder
  % is made here, so that the log lands in this test's home, not in the
  % temporary folder that init_log falls back to.
  config = getenv('XDG_CONFIG_HOME');
  if ~exist(config, 'dir')
    mkdir(config);
  end
  log = fullfile(config, 'Limnotrace', 'limnotrace.log');
  pids = [];
  if ~exist(log, 'file')
    return;
  end
  tokens = regexp(fileread(log), 'Child process (\d+) started by', 'tokens');
  pids = cellfun(@str2double, [tokens{:}]);
end
