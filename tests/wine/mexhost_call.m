## octave-cli mexhost_call.m MODULE NLHS ARG...: the call mexhost.exe
## makes, made by Octave with the Linux module, and its outputs printed as
## mexhost.exe prints them (arguments: s:TEXT, n:NUMBER, b:0|1, [], { ... }).
## Octave puts "MODULE: " in front of a MEX error's text; it is taken off,
## as MATLAB does not add it.
1;

function [args, rest] = parse_args (words)
  args = {};
  while (! isempty (words))
    w = words{1};
    words(1) = [];
    if (strcmp (w, "}"))
      break;
    elseif (strcmp (w, "{"))
      [inner, words] = parse_args (words);
      args{end + 1} = inner;
      continue;
    elseif (strcmp (w, "[]"))
      args{end + 1} = [];
    elseif (strncmp (w, "s:", 2))
      args{end + 1} = w(3:end);
    elseif (strncmp (w, "n:", 2))
      args{end + 1} = str2double (w(3:end));
    elseif (strcmp (w, "b:0") || strcmp (w, "b:1"))
      args{end + 1} = strcmp (w, "b:1");
    else
      error ("mexhost_call: unknown argument %s", w);
    endif
  endwhile
  rest = words;
endfunction

function text = number (v)
  if (isnan (v))
    text = "NaN";
  elseif (isinf (v))
    text = ifelse_text (v < 0, "-Inf", "Inf");
  else
    text = sprintf ("%.17g", v);
  endif
endfunction

function t = ifelse_text (c, a, b)
  if (c)
    t = a;
  else
    t = b;
  endif
endfunction

function q = quoted (c)
  q = "'";
  for v = double (c(:))'
    if (v >= 32 && v < 127 && v != 92 && v != 39)
      q(end + 1) = char (v);
    else
      q = [q sprintf("\\x%02X", v)];
    endif
  endfor
  q(end + 1) = "'";
endfunction

function show (a, indent)
  sz = size (a);
  printf ("%s %dx%d", class (a), sz(1), prod (sz(2:end)));
  if (ischar (a))
    printf (" %s\n", quoted (a));
  elseif (iscell (a))
    printf ("\n");
    for i = 1:numel (a)
      printf ("%s{%d} = ", indent, i);
      show (a{i}, [indent "  "]);
    endfor
  elseif (isstruct (a))
    printf ("\n");
    names = fieldnames (a);
    for i = 1:numel (a)
      for f = 1:numel (names)
        printf ("%s(%d).%s = ", indent, i, names{f});
        show (a(i).(names{f}), [indent "  "]);
      endfor
    endfor
  else
    v = double (a(:));
    for i = 1:numel (v)
      printf (" %s", number (v(i)));
    endfor
    printf ("\n");
  endif
endfunction

words = argv ();
module = words{1};
nlhs = str2double (words{2});
[args, rest] = parse_args (words(3:end));
if (! isempty (rest))
  error ("mexhost_call: unmatched }");
endif
out = cell (1, nlhs);
try
  [out{1:nlhs}] = feval (module, args{:});
catch err
  msg = err.message;
  prefix = [module ": "];
  if (strncmp (msg, prefix, numel (prefix)))
    msg = msg(numel (prefix) + 1:end);
  endif
  printf ("error: %s: %s\n", err.identifier, msg);
  exit (3);
end_try_catch
for i = 1:nlhs
  printf ("out%d = ", i);
  show (out{i}, "  ");
endfor
