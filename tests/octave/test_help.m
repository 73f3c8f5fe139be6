% `help` of every installed module (LIMN_MODULES) from build/bin, where each
% help file lies beside its module, and `lookfor logger`.
function test_help()
  bin = getenv('LIMN_BIN');
  modules = strsplit(getenv('LIMN_MODULES'), ',');
  expect_eq(isempty(modules{1}), false, 'LIMN_MODULES set');
  for m = modules
    expect_eq(which(m{1}), fullfile(bin, [m{1} '.mex']), [m{1} ' in build/bin']);
    expect_eq(exist(fullfile(bin, [m{1} '.m']), 'file'), 2, ['help file beside ' m{1}]);
  end
  expect_help(modules);
end
