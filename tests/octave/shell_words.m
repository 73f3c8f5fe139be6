function w = shell_words(cmd)
  % The words a shell command prints, as a row cell (the command must succeed).
  [status, out] = system(cmd);
  if status ~= 0
    error('limn:test', '%s failed (status %d)', cmd, status);
  end
  w = strsplit(strtrim(out));
  if isequal(w, {''})
    w = {};
  end
end
