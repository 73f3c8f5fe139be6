function write_bytes(path, bytes)
  % Writes the given bytes (char or numeric) to a file, exactly.
  fid = fopen(path, 'wb');
  assert(fid >= 0, ['cannot write ' path]);
  fwrite(fid, uint8(bytes), 'uint8');
  fclose(fid);
end
