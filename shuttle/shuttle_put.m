% SHUTTLE_PUT  Upload one file to a URL, in one call.
%
%   status = shuttle_put(file, url)
%   [status, msg] = shuttle_put(file, url, Name, Value, ...)
%   [status, msg, name] = shuttle_put(file, url, 'wait', false, ...)
%
% Sets the options of SHUTTLE from the URL, starts the upload and waits
% for it (see SHUTTLE_WAIT), then clears it. The transfer starts from the
% default options, so options set earlier with shuttle('option', ...) do
% not apply.
%
% Inputs:
%   file   the local file to send (it must exist)
%   url    scheme://user@host:port/folder/name (see SHUTTLE_URL); a URL
%          ending in '/' keeps the local file's name
%   Name/Value pairs: as SHUTTLE_GET ('password', 'proxy', 'proxyuser',
%          'proxypass', 'checkcert', 'checkhost', 'maxspeed', 'pubkey',
%          'privkey', 'knownhosts', 'progress', 'timeout', 'wait')
%
% Outputs:
%   status  int32: 3 done; 2 failed or stopped; 1 refused by the transfer
%           program; 5 the transfer program was lost twice. With 'wait'
%           false: shuttle's answer to the start (0 or 4 when it runs).
%   msg     '' when done, else why
%   name    the transfer's name in shuttle's table (the remote file name)
%
% Errors (identifier limnotrace:shuttle_put:REASON; a transfer that fails
% is not an error, it gives status 2):
%   usage      fewer than two inputs
%   option     an unknown Name or a bad Value
%   no_file    the local file does not exist (or is a folder)
%   busy       a transfer of that name is still held: clear it first
%   refused    shuttle refused an option or the start (its message follows)
%   and the errors of SHUTTLE_URL (limnotrace:shuttle_url:REASON)
%
% Example:
%   inbox = tempname(); mkdir(inbox);
%   [status, msg] = shuttle_put(limnotrace_sample('station_levels.csv'), ['file://' inbox '/'])
%   % status = 3, msg = ''; inbox now holds station_levels.csv
%
% See also SHUTTLE_GET, SHUTTLE_BATCH, SHUTTLE_WAIT, SHUTTLE_URL, SHUTTLE.
function [status, msg, name] = shuttle_put(file, url, varargin)
  if nargin < 2
    error('limnotrace:shuttle_put:usage', 'Usage: [status, msg] = shuttle_put(file, url, Name, Value, ...)');
  end
  if ~ischar(file) || isempty(file)
    error('limnotrace:shuttle_put:no_file', 'The file to send must be named by a char row.');
  end
  [status, msg, name] = transfer_run('shuttle_put', 'upload', url, file, varargin);
end

%!test
%! inbox = tempname(); mkdir(inbox);
%! sample = limnotrace_sample('station_levels.csv');
%! [status, msg] = shuttle_put(sample, ['file://' inbox '/copy.csv']);
%! assert({status, msg}, {int32(3), ''});
%! assert(fileread(fullfile(inbox, 'copy.csv')), fileread(sample));
%! confirm_recursive_rmdir(false, 'local'); rmdir(inbox, 's');
%!error id=limnotrace:shuttle_put:no_file shuttle_put('/limnotrace/no/such/file.csv', 'file:///tmp/')
%!demo
%! inbox = tempname(); mkdir(inbox);
%! [status, msg] = shuttle_put(limnotrace_sample('station_levels.csv'), ['file://' inbox '/'], 'progress', true)
%! dir(inbox)
