function limn_run(name)
  % Runs a script by name; on an error prints it with its stack and exits
  % with status 1, else exits with 0. An error 'limn:skip' (something the
  % test needs is missing) prints its reason and exits with 77, which ctest
  % reports as skipped.
  try
    evalin('base', name);
  catch err
    if strcmp(err.identifier, 'limn:skip')
      printf('SKIPPED: %s\n', err.message);
      exit(77);
    end
    printf('%s\n', err.message);
    for s = err.stack(:)'
      printf('  at %s line %d\n', s.name, s.line);
    end
    exit(1);
  end
  exit(0);
end
