function run_example(what, code)
  % Runs CODE as a user would type it, in a workspace of its own, in a
  % fresh temporary folder, with figures drawn off screen; an error names
  % WHAT and the code.
  folder = tempname();
  mkdir(folder);
  old = cd(folder);
  restore = onCleanup(@() leave(old, folder));
  set(0, 'defaultfigurevisible', 'off');
  try
    evalc_code(code);
  catch err
    error('limn:test', '%s: the example fails: %s\n---\n%s\n---', what, err.message, code);
  end
end

% A function of its own, so the example's variables stay there.
function evalc_code(limn_example_code__)
  evalc(limn_example_code__);
  close all;
end

function leave(old, folder)
  cd(old);
  confirm_recursive_rmdir(false, 'local');
  [~] = rmdir(folder, 's');
end
