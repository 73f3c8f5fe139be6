% A module linked against libtrk64.so reads the library's own err_msg, also
% when a module with its own library copy was loaded before it (Octave puts
% every module's exported names into the global scope).
[dir, cleanup] = make_test_dir();
first = fullfile(dir, 'first.txt');
[n, msg] = countlines(first);
first_text = sprintf('File %s not found!', first);
expect_eq(msg, first_text, 'countlines message');

second = fullfile(dir, 'second.txt');
second_text = sprintf('File %s not found!', second);
expect_eq(trkshared(second), second_text, 'message read by the module');
expect_eq(trkprobe('peek_err', fullfile(getenv('LIMN_BIN'), 'libtrk64.so')), second_text, ...
          'the text is in the library''s own err_msg');
expect_eq(trkprobe('peek_err', which('countlines')), first_text, 'countlines keeps its own text');
