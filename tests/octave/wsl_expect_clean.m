function wsl_expect_clean(pids, what)
  % After a wslimport call: none of the agents `pids` runs any more (not even
  % as a zombie) and none left its block LIMN_MEMORY_<id> behind.
  for pid = pids(:)'
    if exist(sprintf('/proc/%d', pid), 'dir')
      error('limn:test', '%s: agent %d still there', what, pid);
    end
    block = shared_block_file(pid);
    if exist(block, 'file')
      error('limn:test', '%s: block %s left behind', what, block);
    end
  end
end
