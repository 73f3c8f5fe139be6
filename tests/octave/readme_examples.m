function blocks = readme_examples(readme)
  % The Octave code of the README: every ```matlab block (of a block with
  % ">> " prompts only the prompted lines, without what they print), and
  % every code span in the "example" column of a table whose header names
  % that column. Returns a cell of {where, code} rows.
  text = fileread(readme);
  blocks = cell(0, 2);
  [starts, bodies] = regexp(text, '```matlab\n(.*?)```', 'start', 'tokens');
  for k = 1:numel(bodies)
    body = bodies{k}{1};
    line_no = 1 + nnz(text(1:starts(k)) == "\n");
    prompted = regexp(body, '^>> ?([^\n]*)$', 'tokens', 'lineanchors');
    if ~isempty(prompted)
      body = strjoin(cellfun(@(t) t{1}, prompted, 'UniformOutput', false), "\n");
    end
    blocks(end + 1, :) = {sprintf('README.md line %d', line_no), body};
  end
  lines = strsplit(text, "\n");
  column = 0;
  for k = 1:numel(lines)
    cells = strtrim(strsplit(lines{k}, '|'));
    if numel(cells) < 3 || lines{k}(1) ~= '|'
      column = 0;
      continue;
    end
    header = find(strcmp(cells, 'example'), 1);
    if ~isempty(header)
      column = header;
    elseif column > 0 && column <= numel(cells) && isempty(regexp(lines{k}, '^\|[-| ]+\|$', 'once'))
      span = regexp(cells{column}, '^`(.*)`$', 'tokens', 'once');
      if ~isempty(span)
        blocks(end + 1, :) = {sprintf('README.md line %d', k), span{1}};
      end
    end
  end
end
