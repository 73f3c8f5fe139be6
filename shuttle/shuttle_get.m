% SHUTTLE_GET  Download one URL to a file, in one call.
%
%   status = shuttle_get(url)
%   [status, msg] = shuttle_get(url, file, Name, Value, ...)
%   [status, msg, name] = shuttle_get(url, file, 'wait', false, ...)
%
% Sets the options of SHUTTLE from the URL, starts the download and waits
% for it (see SHUTTLE_WAIT), then clears it. The transfer starts from the
% default options, so options set earlier with shuttle('option', ...) do
% not apply.
% The file appears only when the download is whole; a failed one leaves
% an older file as it was.
%
% Inputs:
%   url    scheme://user@host:port/folder/name (see SHUTTLE_URL): ftp,
%          ftps, http, https, sftp, scp, tftp or file
%   file   where to put it: a file path, or a folder (an existing one, or
%          a path ending in '/') to keep the remote name; '' or left out:
%          the remote name in the current folder
%   Name/Value pairs:
%     'password'     the user's password on the server
%     'proxy'        an HTTP proxy, 'host:port'
%     'proxyuser', 'proxypass'   the proxy's account
%     'checkcert'    verify the server's certificate (default true)
%     'checkhost'    verify the server's name and SSH host key (default true)
%     'maxspeed'     bytes per second at most (0: no limit)
%     'pubkey', 'privkey', 'knownhosts'   SSH key files
%     'progress'     true: draw a console progress bar (default false)
%     'timeout'      seconds to wait at most (default Inf); then the
%                    transfer is cleared, which stops it
%     'wait'         false: return once started, with the transfer's name
%                    as third output, for SHUTTLE_WAIT (default true)
%
% Outputs:
%   status  int32: 3 done; 2 failed or stopped; 1 refused by the transfer
%           program (or its link lost); 5 the transfer program was lost
%           twice. With 'wait' false: shuttle's answer to the start (0 or
%           4 when it runs).
%   msg     '' when done, else why (e.g. 'HTTP 404: Not found',
%           'Transfer stopped by clear before it completed.')
%   name    the transfer's name in shuttle's table (the remote file name)
%
% Errors (identifier limnotrace:shuttle_get:REASON; a transfer that fails
% is not an error, it gives status 2):
%   usage      no URL given
%   option     an unknown Name or a bad Value, or a target that is no text
%   no_name    the URL ends in '/'
%   no_folder  the target's folder does not exist
%   busy       a transfer of that name is still held: clear it first
%   refused    shuttle refused an option or the start (its message follows)
%   and the errors of SHUTTLE_URL (limnotrace:shuttle_url:REASON)
%
% Example:
%   url = ['file://' limnotrace_sample('station_levels.csv')];
%   [status, msg] = shuttle_get(url, tempdir, 'progress', true, 'timeout', 60)
%   % status = 3, msg = ''
%
% See also SHUTTLE_PUT, SHUTTLE_BATCH, SHUTTLE_WAIT, SHUTTLE_URL, SHUTTLE.
function [status, msg, name] = shuttle_get(url, file, varargin)
  if nargin < 1
    error('limnotrace:shuttle_get:usage', 'Usage: [status, msg] = shuttle_get(url, file, Name, Value, ...)');
  end
  if nargin < 2
    file = '';
  end
  if ~ischar(file)
    error('limnotrace:shuttle_get:option', 'The target must be a char row (a file or folder path).');
  end
  [status, msg, name] = transfer_run('shuttle_get', 'download', url, file, varargin);
end

%!test
%! dst = tempname(); mkdir(dst);
%! [status, msg] = shuttle_get(['file://' limnotrace_sample('station_levels.csv')], [dst '/']);
%! assert({status, msg}, {int32(3), ''});
%! assert(fileread(fullfile(dst, 'station_levels.csv')), fileread(limnotrace_sample('station_levels.csv')));
%! confirm_recursive_rmdir(false, 'local'); rmdir(dst, 's');
%!test
%! [status, msg] = shuttle_get('file:///limnotrace/no/such/file.csv', tempdir);
%! assert(status ~= 3);
%!error id=limnotrace:shuttle_get:no_name shuttle_get('http://example.org/', tempdir)
%!error id=limnotrace:shuttle_get:option shuttle_get('http://example.org/x', tempdir, 'pasword', 'x')
%!error id=limnotrace:shuttle_url:scheme shuttle_get('example.org/x.csv')
%!demo
%! url = ['file://' limnotrace_sample('station_levels.csv')];
%! [status, msg] = shuttle_get(url, tempdir, 'progress', true)
