function bytes = shuttle_block_bytes()
  % The bytes of the request table as this Octave maps it, found through
  % its own memory map (whatever the shared block is named, and also once
  % its name is gone), as a row of uint8.
  maps = strsplit(fileread(sprintf('/proc/%d/maps', getpid())), "\n");
  shared = maps(~cellfun(@isempty, regexp(maps, ' /dev/shm/', 'once')));
  expect_eq(numel(shared), 1, ['one shared block mapped: ' strjoin(shared, '; ')]);
  range = strtok(shared{1});
  fid = fopen(sprintf('/proc/%d/map_files/%s', getpid(), range), 'r');
  expect_eq(fid >= 0, true, ['the shared block ' range ' readable']);
  bytes = fread(fid, Inf, 'uint8=>uint8')';
  fclose(fid);
  expect_eq(numel(bytes) >= 2579200, true, 'the whole request table read');
end
