function bytes = read_bytes(path)
  % The whole file as a row of uint8.
  fid = fopen(path, 'rb');
  assert(fid >= 0, ['cannot read ' path]);
  bytes = fread(fid, Inf, 'uint8=>uint8')';
  fclose(fid);
end
