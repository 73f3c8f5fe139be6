function installed_functions(version, readme)
  % Checks every installed function (LIMN_FUNCTIONS) as an Octave user
  % meets it: `test NAME` passes all its tests, `demo NAME` runs its
  % demonstration without a failure, its help example runs as written;
  % `help limnotrace` lists every function, limnotrace_version() is
  % VERSION, the sample files are there; with README, every piece of code
  % of that file runs.
  functions = strsplit(getenv('LIMN_FUNCTIONS'), ',');
  assert(~isempty(functions{1}), 'LIMN_FUNCTIONS must be set');
  set(0, 'defaultfigurevisible', 'off');
  contents = evalc('help limnotrace');
  for f = functions
    name = f{1};
    [passed, total] = test(name, 'quiet', stdout);
    expect_eq(total > 0, true, ['test ' name ' finds tests']);
    expect_eq(passed, total, sprintf('test %s: %d of %d passed', name, passed, total));
    out = evalc(sprintf('demo %s', name));
    expect_eq(isempty(strfind(out, 'example 1:')), false, ['demo ' name ' ran: ' out]);
    expect_eq(isempty(strfind(out, ': failed')), true, ['demo ' name ': ' out]);
    run_example(['help ' name], help_examples(name));
    if ~strcmp(name, 'limnotrace')
      expect_eq(isempty(regexp(contents, ['\n\s*' name '\s+-'], 'once')), false, ['help limnotrace lists ' name]);
    end
  end
  expect_eq(limnotrace_version(), version, 'limnotrace_version');
  for s = limnotrace_sample()
    expect_eq(exist(limnotrace_sample(s{1}), 'file'), 2, ['sample ' s{1}]);
  end
  if nargin > 1
    blocks = readme_examples(readme);
    for k = 1:rows(blocks)
      run_example(blocks{k, 1}, blocks{k, 2});
    end
  end
  [~] = shuttle('finished', 'now');
end
