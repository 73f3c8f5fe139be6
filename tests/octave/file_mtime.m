function t = file_mtime(path)
  % The file's modification time, in seconds since 1970.
  [info, err] = stat(path);
  expect_eq(err, 0, ['stat ' path]);
  t = info.mtime;
end
