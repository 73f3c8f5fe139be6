function out = call_bounded(call, nout, seconds)
  % Evaluates `call` (Octave code with `nout` outputs) in a separate
  % octave-cli with the modules on its path, killed after `seconds`: a call
  % that would block fails the test instead of hanging it. The outputs come
  % back in a cell.
  result = [tempname() '.bin'];
  cleanup = onCleanup(@() exist(result, 'file') && unlink(result));
  script = sprintf(['addpath(''%s''); out = cell(1, %d); [out{:}] = %s; ' ...
                    'save(''-binary'', ''%s'', ''out'');'], getenv('LIMN_BIN'), nout, call, result);
  status = system(sprintf('timeout -s KILL %d octave-cli --norc --no-history --quiet --eval "%s"', ...
                          seconds, script));
  if status == 128 + 9
    error('limn:test', '%s still running after %d s', call, seconds);
  elseif status ~= 0
    error('limn:test', '%s failed (status %d)', call, status);
  end
  loaded = load(result);
  out = loaded.out;
end
