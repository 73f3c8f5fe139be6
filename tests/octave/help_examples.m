function code = help_examples(name)
  % The example of `help NAME` as code: the lines after the heading
  % "Example...:" that are indented deeper than the heading, up to the
  % first line that is not (such as "See also"), with the indent removed.
  text = get_help_text(name);
  lines = strsplit(text, "\n");
  first = find(~cellfun(@isempty, regexp(lines, '^\s*Example.*:\s*$', 'once')), 1);
  if isempty(first)
    error('limn:test', 'help %s has no Example section', name);
  end
  heading_indent = numel(regexp(lines{first}, '^\s*', 'match', 'once'));
  body = {};
  for k = first + 1:numel(lines)
    line = lines{k};
    if isempty(strtrim(line))
      break;
    end
    if numel(regexp(line, '^\s*', 'match', 'once')) <= heading_indent
      break;
    end
    body{end + 1} = line;
  end
  indent = min(cellfun(@(l) numel(regexp(l, '^\s*', 'match', 'once')), body));
  code = strjoin(cellfun(@(l) l(indent + 1:end), body, 'UniformOutput', false), "\n");
  if isempty(strtrim(code))
    error('limn:test', 'help %s has an empty Example section', name);
  end
end
