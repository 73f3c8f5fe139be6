function msg = shuttle_expect_end(remote, want, text, what, file, bytes)
  % Waits for the transfer of `remote` to end with status `want` and the
  % message `text` (progress 100 when done, else 0), then clears it. With
  % `file`: after a transfer that was done it holds `bytes`, after one that
  % failed it does not exist. Returns the final message.
  [status, progress, msg] = shuttle_wait_done(remote);
  expect_each({status, progress, msg}, {int32(want), int32(100 * (want == 3)), text}, what);
  expect_eq(shuttle('clear', remote), int32(want), [what ' cleared']);
  if nargin > 4
    if want == 3
      expect_eq(read_bytes(file), bytes, [what ' bytes']);
    else
      expect_eq(exist(file, 'file'), 0, [what ' nothing in place']);
    end
  end
end
