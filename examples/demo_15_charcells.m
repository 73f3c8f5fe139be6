% charcells: a cell array made safe for display, entry by entry.
labels = {'', 'h', 'level', []; 'm', int16([]), 'logger 7', logical([])};

function show(name, c)
  printf('  %-4s', name);
  for k = 1:numel(c)
    v = c{k};
    if ischar(v)
      printf(' ''%s''', v);
    else
      printf(' %s(%s)', class(v), mat2str(v));
    end
  end
  printf('\n');
end

tidy = charcells(labels);
printf('charcells of a 2-by-4 cell, entry by entry:\n');
show('in', labels);
show('out', tidy);
if ~isequal(size(tidy), size(labels)) || any(cellfun(@isempty, tidy(:)))
  error('demo:charcells', 'charcells left an empty entry');
end
