% COUNTLINES  Count the lines of a text file without reading it into memory.
%
%   n = countlines(file)
%   [n, msg] = countlines(file)
%
% The count is the number of line feeds, plus one when the text after the
% last line feed holds a printable character. Carriage returns play no
% part, so files with Windows line ends count alike. The file is read in
% 64 KiB blocks; files of any size are counted in one pass.
%
% Inputs:
%   file   name of a regular text file (a char row; no NUL character)
%
% Outputs:
%   n      int32: the number of lines; -1 when the file cannot be opened or
%          the arguments are wrong
%   msg    empty, a warning, or the reason of a failure
%
% Messages (msg):
%   "Incomplete last line found."   the last line has no line feed (n
%                                   counts it)
%   "File NAME not found!"          no such file (n is -1)
%   "Fopen( 'NAME') failed."        not a regular file or not readable
%   Argument errors (n is -1, msg the reason):
%   "One input argument required."
%   "One or two output arguments required."
%   "Filename argument required."   the input is not a text
%   "Input must not contain NUL characters."
%   "Input data too long (max. 400 B)."   a name of 400 characters or more
% countlines never raises an error. Without an output it still counts:
% the count lands in ans.
%
% Example:
%   [n, msg] = countlines(limnotrace_sample('station_levels.csv'))
%   % n = 49, msg = Incomplete last line found.
%
% See also IDCIMPORT, CHARCELLS, FGETL.

%!test
%! [n, msg] = countlines(limnotrace_sample('station_levels.csv'));
%! assert({n, msg}, {int32(49), 'Incomplete last line found.'});
%!test
%! [n, msg] = countlines(42);
%! assert({n, msg}, {int32(-1), 'Filename argument required.'});
%!demo
%! [n, msg] = countlines(limnotrace_sample('station_levels.csv'))
