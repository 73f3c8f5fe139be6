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
% Errors (charcells raises them; identifier and message):
%   MATLAB:isCharCell:TooFewInputs         'Too few inputs.'
%   MATLAB:isCharCell:TooManyInputs        'Too many inputs.'
%   MATLAB:isCharCell:InvalidSecondInput   'cellfun works only on cells.'
%
% Example:
%   out = charcells({'', 'h'; [], 'level'})
%   % out = {'  ', 'h '; 0, 'level'}
%
% See also COUNTLINES, CELLFUN, ISCELLSTR.
