function wait_for_file(path, seconds)
  % Waits until `path` exists, at most `seconds`; fails the test after that.
  for k = 1:ceil(seconds / 0.05)
    if exist(path, 'file')
      return;
    end
    pause(0.05);
  end
  error('limn:test', '%s did not appear within %d s', path, seconds);
end
