function shuttle_set_options(values)
  % Sends each row {option, value} of `values` to shuttle; each must succeed.
  for i = 1:rows(values)
    [status, progress, msg] = shuttle('option', values{i, :});
    expect_eq(status, int32(0), ['option ' values{i, 1} ': ' msg]);
  end
end
