% LIMNOTRACE_SAMPLE  Path of a sample file shipped with Limnotrace.
%
%   file = limnotrace_sample(name)
%   names = limnotrace_sample()
%
% The package carries small sample files to try the functions on:
%   'sample.idc'          a Keller IDC logger file (for IDCIMPORT)
%   'sample.wsl'          an In-Situ Level TROLL 700 log (for WSLIMPORT)
%   'station_levels.csv'  a small text file of levels (for COUNTLINES)
%
% Inputs:
%   name    one of the names above
%
% Outputs:
%   file    the full path of that sample file
%   names   without an input: a cell array of the names
%
% Errors (identifier limnotrace:limnotrace_sample:REASON):
%   name      NAME is not the name of a sample file
%   missing   the samples folder beside this file is gone
%
% Example:
%   [data, info, msg] = idcimport(limnotrace_sample('sample.idc'));
%   printf('%d records from %s\n', rows(data), info.device_id);
%
% See also IDCIMPORT, WSLIMPORT, COUNTLINES.
function file = limnotrace_sample(name)
  folder = fullfile(fileparts(mfilename('fullpath')), 'samples');
  names = {'sample.idc', 'sample.wsl', 'station_levels.csv'};
  if nargin == 0
    file = names;
    return;
  end
  if ~ischar(name) || ~any(strcmp(name, names))
    error('limnotrace:limnotrace_sample:name', 'No sample file of that name; the samples are %s.', ...
          strjoin(names, ', '));
  end
  file = fullfile(folder, name);
  if exist(file, 'file') ~= 2
    error('limnotrace:limnotrace_sample:missing', 'The sample file %s is missing.', file);
  end
end

%!test
%! for name = limnotrace_sample()
%!   assert(exist(limnotrace_sample(name{1}), 'file'), 2);
%! end
%!error id=limnotrace:limnotrace_sample:name limnotrace_sample('../COPYING')
%!demo
%! for name = limnotrace_sample()
%!   info = dir(limnotrace_sample(name{1}));
%!   printf('%-20s %6d bytes\n', name{1}, info.bytes);
%! end
