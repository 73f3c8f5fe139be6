function expect_each(actual, expected, what)
  % expect_eq on each element of two cells, so a failure names the value.
  for k = 1:numel(expected)
    expect_eq(actual{k}, expected{k}, sprintf('%s, value %d', what, k));
  end
end
