% SHUTTLE  Background file transfers (upload, download) with progress.
%
%   status = shuttle(operation, name_or_option [, value_or_local_name])
%   [status, msg] = shuttle(...)
%   [status, progress, msg] = shuttle(...)
%
% The transfers (ftp, http, https, sftp, scp, ftps, tftp, file) run in the
% background, in the transfer program shuttle64 that the first call starts
% beside this module; each call returns at once. Set the options of the
% next transfer, start it, poll its progress until it has ended, then
% clear it. Ask for at least one output: a call without outputs is refused
% (status -1 in ans, nothing done).
%
% Inputs: the operation (any letter case), then its arguments:
%   'option',   OPTION, VALUE   set one option of the next transfer
%   'download', REMOTE [, LOCAL]  start a download of REMOTE (or, when a
%                               transfer of that name is known, report it)
%   'upload',   REMOTE [, LOCAL]  start an upload (or report it)
%   'progress', REMOTE          state and progress of a transfer, read
%                               without asking the transfer program
%   'clear',    REMOTE [, LOCAL]  report a transfer's final state and forget it
%   'finished', ANY_TEXT        end every transfer and the transfer program;
%                               the next call starts a new one
% REMOTE and LOCAL are plain file names: a name holding '/' or '\' is
% refused. Folders are options. LOCAL defaults to REMOTE.
%
% Options (any letter case) and their values; the options apply to the
% transfers started after them, and the first option after a transfer was
% started begins again from the defaults:
%   'proto'       'ftp', 'http', 'https' (default), 'sftp', 'file', 'scp',
%                 'ftps' or 'tftp'
%   'hostname'    server name ('localhost' for 'file')
%   'hostport'    server port, a number (0: the protocol's default)
%   'hostdir'     remote folder (for 'file': the absolute folder)
%   'hostuser', 'hostpass'    account on the server
%   'localdir'    local folder
%   'localfile'   local file name
%   'proxyname', 'proxyport', 'proxyuser', 'proxypass'   HTTP proxy
%   'maxspeed'    speed limit in bytes per second, a number (up to 10: none)
%   'checkhost'   verify the server's name and known host key, a logical
%                 (default true; sftp and scp then need a known-hosts file
%                 that lists the server)
%   'checkcert'   verify the server's certificate, a logical (default true;
%                 https then follows redirects to https only)
%   'pubkey', 'privkey', 'knownhosts'   SSH key and known-hosts files
% Numbers may be given as text ('8080'), logicals as numbers or as text
% ('true', 'off', ...).
%
% Outputs:
%   status    int32: 0 starting, 1 invalid (or unknown name), 2 failed,
%             3 finished, 4 transfer running; -1 bad arguments (nothing
%             sent); 5 the transfer program was lost twice
%   progress  int32 percent, 0..100 (after 'option': over all transfers)
%   msg       the reason of a failure, or the transfer's last message
%
% Messages (msg):
%   'HTTP 404: Not found' and the like   the server refused (status 2)
%   'Cannot create more than 32 requests.'   32 transfers are held: clear
%                               one first
%   'Invalid file name NAME'    a name holding '/', '\' or a line break
%   'Invalid option: 'NAME''    an unknown option (status 1)
%   'Integer expected: 'TEXT''  a number option given something else
%   'Remote file PATH is not a regular file'   a 'file' download of a
%                               folder, FIFO or device (status 1)
%   'File not found: PATH'      the transfer program is missing beside
%                               the module
%   'At least two input arguments required.'   argument errors: status
%   'At most three input arguments expected.'  -1, nothing sent
%   'One, two three output arguments required.'
% shuttle never raises an error.
%
% Example:
%   s = shuttle('option', 'proto', 'https');
%   s = shuttle('option', 'hostname', 'data.example.org');
%   s = shuttle('option', 'hostdir', 'loggers');
%   s = shuttle('option', 'localdir', tempdir);
%   [status, msg] = shuttle('download', 'station_levels.csv');
%   while status == 0 || status == 4
%     pause(0.2);
%     [status, progress, msg] = shuttle('progress', 'station_levels.csv');
%     printf('\r%3d %%', progress);
%   end
%   [status, progress, msg] = shuttle('clear', 'station_levels.csv')  % 3 when done
%   s = shuttle('finished', '');
%
% See also URLREAD, URLWRITE, WEBSAVE, FTP.
