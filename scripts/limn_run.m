function limn_run(name)
  % Runs a script by name; on an error prints it with its stack and exits
  % with status 1, else exits with 0.
  try
    evalin('base', name);
  catch err
    printf('%s\n', err.message);
    for s = err.stack(:)'
      printf('  at %s line %d\n', s.name, s.line);
    end
    exit(1);
  end
  exit(0);
end
