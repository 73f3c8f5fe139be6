function log_file = shuttle_log_file()
  % The agent's log file; its folder is made here, as the log is written
  % only where the folder exists.
  folder = fullfile(getenv('XDG_CONFIG_HOME'), 'Limnotrace');
  if ~exist(folder, 'dir')
    mkdir(folder);
  end
  log_file = fullfile(folder, 'limnotrace.log');
end
