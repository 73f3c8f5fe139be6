% CHARCELLS  Make a cell array safe for display: no empty or one-character entries.
%
%   out = charcells(c)
%
% Returns a copy of the cell array c, of the same size, in which
%   - an empty text becomes two blanks ('  '),
%   - a one-character text gets a trailing blank ('h' becomes 'h '),
%   - an empty numeric array becomes a zero of its class (int16([])
%     becomes int16(0)),
%   - an empty logical array becomes false.
% Every other entry (longer texts, numbers, nested cells, structures) is
% copied as it is.
%
% Inputs:
%   c      a cell array of any size
%
% Outputs:
%   out    the tidied copy of c
%
% Errors (charcells raises them; identifier and Octave's message):
%   MATLAB:isCharCell:TooFewInputs         "charcells: Too few inputs."
%   MATLAB:isCharCell:TooManyInputs        "charcells: Too many inputs."
%   MATLAB:isCharCell:InvalidSecondInput   "charcells: cellfun works only on cells."
%
% Example:
%   out = charcells({'', 'h'; [], 'level'})
%   % out = {'  ', 'h '; 0, 'level'}
%
% See also COUNTLINES, CELLFUN, ISCELLSTR.

%!assert (charcells ({'', 'h'; [], 'level'}), {'  ', 'h '; 0, 'level'})
%!assert (charcells ({int16([]), false(0, 0)}), {int16(0), false})
%!error <Too few inputs.> charcells ()
%!error <cellfun works only on cells.> charcells ('text')
%!demo
%! out = charcells({'', 'h'; [], 'level'})
