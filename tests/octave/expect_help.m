function expect_help(modules)
  % `help NAME` of every module in the cell `modules` prints a usage text
  % that reads like the others': the H1 line, a call form, inputs, outputs,
  % the messages or errors, an example and "See also"; `lookfor logger`
  % finds every import module (by its H1 line).
  for m = modules
    text = evalc(sprintf('help %s', m{1}));
    what = ['help ' m{1}];
    expect_eq(isempty(regexp(text, ['(^|\n)\s*' upper(m{1}) '  \S'], 'once')), false, [what ': H1 line']);
    expect_eq(isempty(regexp(text, ['\<' m{1} '\('], 'once')), false, [what ': call form']);
    for heading = {'Inputs:', 'Outputs:', 'Example:', 'See also'}
      expect_eq(isempty(strfind(text, heading{1})), false, [what ': ' heading{1}]);
    end
    expect_eq(isempty(regexp(text, '(Messages|Errors)[^\n]*:', 'once')), false, [what ': messages']);
  end
  found = evalc('lookfor logger');
  for m = modules(~cellfun(@isempty, regexp(modules, 'import$')))
    expect_eq(isempty(regexp(found, ['(^|\n)' m{1} '\s'], 'once')), false, ['lookfor logger finds ' m{1}]);
  end
end
