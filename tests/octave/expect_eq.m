function expect_eq(actual, expected, what)
  % Equality with class check and a readable failure.
  if ~isequal(class(actual), class(expected)) || ~isequal(actual, expected)
    error('limn:test', '%s: expected %s (%s), got %s (%s)', what, ...
          disp_value(expected), class(expected), disp_value(actual), class(actual));
  end
end

function s = disp_value(v)
  if ischar(v)
    s = ['"' v '"'];
  else
    s = mat2str(v);
  end
end
