#!/bin/sh
# Test-only stand-in for wslagent32, copied as "wslagent32" beside a copy of
# wslimport.mex: notes its id, reads the request line, sends the lines of
# $LIMN_FAKE_REPLY, then ends as $LIMN_FAKE_END says:
#   wait    read to end of input, as the real agent does
#   exit    leave at once
#   kill    die of SIGKILL
#   gone    leave before reading the request
#   block   make a block of $LIMN_FAKE_BLOCK bytes (the file's bytes, or
#           zeros) under the real agent's name (in the account's folder), name it in a DATA line of
#           $LIMN_FAKE_ROWS rows, then end as $LIMN_FAKE_THEN says (wait
#           removes the block after end of input, as the real agent does)
echo $$ >>"$LIMN_FAKE_PIDS"
# gone: leave before the request arrives, so the module writes into a
# closed pipe.
[ "$LIMN_FAKE_END" = gone ] && exit 3
IFS= read -r request
printf '%s\n' "$request" >"$LIMN_FAKE_PIDS.request"
cat "$LIMN_FAKE_REPLY"
case "$LIMN_FAKE_END" in
  wait) cat >/dev/null ;;
  exit) exit 0 ;;
  kill) kill -KILL $$ ;;
  block)
    name=$(printf 'LIMN_MEMORY_%08X' $$)
    folder=/dev/shm/limn-$(id -u)
    mkdir -p -m 700 "$folder"
    cat "$LIMN_FAKE_BLOCK" >"$folder/$name"
    printf 'DATA %010d %s\n' "$LIMN_FAKE_ROWS" "$name"
    case "$LIMN_FAKE_THEN" in
      kill) kill -KILL $$ ;;
      *)
        printf 'END \n'
        cat >/dev/null
        rm -f "$folder/$name"
        ;;
    esac
    ;;
esac
