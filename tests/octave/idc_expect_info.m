function idc_expect_info(info, expected, what)
  % Compares an idcimport info structure with the expected one: field names
  % in order, classes and values (NaN equal to NaN), units element by element.
  if ~isequal(fieldnames(info), fieldnames(expected))
    error('limn:test', '%s: field names differ', what);
  end
  names = fieldnames(expected);
  for k = 1:numel(names)
    a = info.(names{k});
    e = expected.(names{k});
    label = sprintf('%s: %s', what, names{k});
    if isstruct(e)
      if ~isstruct(a) || ~isequal(size(a), size(e)) || ~isequal(fieldnames(a), fieldnames(e))
        error('limn:test', '%s: structure shape differs', label);
      end
      for i = 1:numel(e)
        idc_expect_info(a(i), e(i), sprintf('%s(%d)', label, i));
      end
    elseif ~strcmp(class(a), class(e)) || ~isequaln(a, e)
      error('limn:test', '%s: expected %s (%s), got %s (%s)', label, ...
            num2str(e, 10), class(e), num2str(a, 10), class(a));
    end
  end
end
