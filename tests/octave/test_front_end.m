% The modules' front end through the test module frontprobe: an exception
% of ours inside a call ends that call with the module's failure outputs and
% the session goes on; an error the host raises reaches the host.
memory = 'Not enough memory.';
system_text = 'Internal error: probe thread: Resource temporarily unavailable';

cases = {
  % how,         message or prefix,     exact
  'bad_alloc',   memory,                true
  'system',      system_text,           true
  'range',       'Internal error: basic_string::substr', false
};

function expect_message(msg, expected, exact, what)
  if exact
    expect_eq(msg, expected, what);
  else
    assert(strncmp(msg, expected, numel(expected)), '%s: message "%s"', what, msg);
  end
end

for i = 1:rows(cases)
  [how, expected, exact] = cases{i, :};
  for nout = 1:4
    what = sprintf('%s, %d outputs', how, nout);
    out = cell(1, nout);
    [out{:}] = frontprobe(how);
    expect_eq(out{1}, int32(-1), [what ': failure value']);
    for k = 2:nout - 1
      expect_eq(out{k}, [], sprintf('%s: output %d', what, k));
    end
    if nout >= 2
      expect_message(out{end}, expected, exact, [what ': message']);
    end
    expect_message(trkprobe('peek_err', which('frontprobe')), expected, exact, [what ': err_msg']);
  end
  % No outputs: the failure value as ans.
  frontprobe(how);
  expect_eq(ans, int32(-1), [how ': ans']);
  % The session goes on, and so does the module.
  [v, msg] = frontprobe('none');
  expect_eq(v, int32(7), [how ': next call']);
  expect_eq(msg, 'finished', [how ': next message']);
end

% An output the call set before it failed stays; the message still comes last.
[v, partial, msg] = frontprobe('partial');
expect_eq(v, int32(-1), 'partial: failure value');
expect_eq(partial, 'set before', 'partial: output 2');
expect_eq(msg, memory, 'partial: message');

% The host's own error passes the front end untouched.
raised = false;
try
  [v, msg] = frontprobe('host');
catch err
  raised = true;
  expect_eq(err.identifier, 'frontprobe:host', 'host error: identifier');
  expect_eq(err.message, 'frontprobe: raised by the host', 'host error: message');
end
assert(raised, 'host error: not raised');

% Run as charcells runs its body, a failure is a MATLAB error with the message.
raise_cases = {'bad_alloc', memory; 'system', system_text};
for i = 1:rows(raise_cases)
  [how, expected] = raise_cases{i, :};
  raised = false;
  try
    frontprobe('raise', how);
  catch err
    raised = true;
    expect_eq(err.message, ['frontprobe: ' expected], ['raise ' how]);
  end
  assert(raised, 'raise %s: no error', how);
end
expect_eq(frontprobe('raise', 'none'), 7, 'raise none: value');
