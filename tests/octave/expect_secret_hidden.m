function expect_secret_hidden(secret, log_file, replies, what)
  % `secret` appears neither in the agent's log, nor in any of the texts
  % in the cell `replies`, nor in the process listing, nor in the request
  % table shared with the running agent.
  [~, listing] = system('ps -eww -o args');
  places = {'the log', fileread(log_file); 'the process listing', listing; ...
            'the request table', char(shuttle_block_bytes())};
  for i = 1:numel(replies)
    places(end + 1, :) = {sprintf('reply %d', i), replies{i}};
  end
  for i = 1:rows(places)
    expect_eq(isempty(strfind(places{i, 2}, secret)), true, sprintf('%s: password in %s', what, places{i, 1}));
  end
end
