function path = shared_block_file(id)
  % The file that stands for the shared block LIMN_MEMORY_<id> of this
  % account: in the account's own folder under /dev/shm.
  path = sprintf('/dev/shm/limn-%d/LIMN_MEMORY_%08X', geteuid(), id);
end
