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
% clear it. SHUTTLE_GET and SHUTTLE_PUT do all of that in one call.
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
% ('true', 'off', ...). Passwords are never written to the log.
%
% How calls behave (where users trip):
%   - Ask for at least one output. A call without an output is refused
%     with status -1 in ans and changes nothing: an option is not set,
%     no transfer starts.
%   - Options reset after each request: the first option sent after a
%     'download' or 'upload' starts again from the defaults, so set every
%     option again for the next transfer (SHUTTLE_GET does that for you).
%   - A number option given a text takes the number the text begins with;
%     a text without one ('abc') becomes 0, which is no error ('hostport'
%     0 means the protocol's default port).
%   - 'download' or 'upload' under a name the table still holds reports
%     that transfer instead of starting another: 'clear' it first.
%   - 'clear' of a transfer that still runs stops it (status 2).
%
% Outputs:
%   status    int32: 0 starting, 1 invalid (or unknown name), 2 failed,
%             3 finished, 4 transfer running; -1 bad arguments (nothing
%             sent); 5 the transfer program was lost twice
%   progress  int32 percent, 0..100 (after 'option': over all transfers)
%   msg       the reason of a failure, or the transfer's last message
%
% Messages (msg), with the status they come with:
%   Argument errors (status -1, nothing sent to the transfer program):
%   "At least two input arguments required."
%   "At most three input arguments expected."
%   "One, two three output arguments required."   no output, or four
%   "opcode argument required"        the operation is not a text
%   "opcode NAME not recognised"      an unknown operation
%   "second argument invalidd"        the second input is not a text
%   "option NAME not recognised"      an unknown option
%   "numeric value expected"          a number option without a number
%                                     or text
%   "logical value expected"          'checkhost'/'checkcert' without a
%                                     logical, number or text
%   "string value required"           a text option without a text, or a
%                                     text holding a line break
%   "third argument invalid"          a local name that is no text
%   "Invalid file name NAME"          a name holding '/', '\' or a line break
%   "Input must not be empty."        an empty operation, name or value
%   "Input must not contain NUL characters."
%   "Input must be a scalar."         a number option given an array
%   From the transfer program:
%   "Cannot create more than 32 requests."   32 transfers are held: clear
%                                     one first (status 1)
%   "Remote file PATH is not a regular file"   a 'file' download of a
%                                     folder, FIFO or device (status 1)
%   "HTTP 404: Not found" and the like   the server refused (status 2)
%   "Transfer stopped by clear before it completed."   'clear' of a
%                                     running transfer (status 2)
%   "Transfer agent ended before the transfer completed."   'progress' of
%                                     a transfer whose program died (2)
%   "File not found: PATH"            the transfer program is missing
%                                     beside the module (status 5)
%   libcurl's own text for other failures (status 2), e.g.
%   "Couldn't open file PATH"         a 'file' download of a missing file
%   'progress' of a name nobody started answers status 1 and ''.
% shuttle never raises an error.
%
% Example:
%   % a download over file://, no server needed
%   src = fileparts(limnotrace_sample('station_levels.csv'));
%   dst = tempname(); mkdir(dst);
%   s = shuttle('option', 'proto', 'file');
%   s = shuttle('option', 'hostname', 'localhost');
%   s = shuttle('option', 'hostdir', [src '/']);
%   s = shuttle('option', 'localdir', [dst '/']);
%   [status, msg] = shuttle('download', 'station_levels.csv');
%   while status == 0 || status == 4
%     pause(0.1);
%     [status, progress, msg] = shuttle('progress', 'station_levels.csv');
%     printf('\r%3d %%', progress);
%   end
%   printf('\n');
%   [status, progress, msg] = shuttle('clear', 'station_levels.csv')  % 3 when done
%   s = shuttle('finished', 'now');
%
% For one transfer in one call see SHUTTLE_GET and SHUTTLE_PUT.
%
% See also SHUTTLE_GET, SHUTTLE_PUT, SHUTTLE_BATCH, SHUTTLE_WAIT, SHUTTLE_URL.

%!test
%! [status, msg] = shuttle('option', 'nosuchoption', 1);
%! assert({status, msg}, {int32(-1), 'option nosuchoption not recognised'});
%!test
%! src = fileparts(limnotrace_sample('station_levels.csv'));
%! dst = tempname(); mkdir(dst);
%! for o = {'proto', 'file'; 'hostname', 'localhost'; 'hostdir', [src '/']; 'localdir', [dst '/']}'
%!   assert(shuttle('option', o{:}), int32(0));
%! end
%! status = shuttle('download', 'station_levels.csv');
%! while status == 0 || status == 4
%!   pause(0.05);
%!   status = shuttle('progress', 'station_levels.csv');
%! end
%! assert(shuttle('clear', 'station_levels.csv'), int32(3));
%! assert(fileread(fullfile(dst, 'station_levels.csv')), fileread(limnotrace_sample('station_levels.csv')));
%! confirm_recursive_rmdir(false, 'local'); rmdir(dst, 's');
%!demo
%! src = fileparts(limnotrace_sample('station_levels.csv'));
%! s = shuttle('option', 'proto', 'file');
%! s = shuttle('option', 'hostname', 'localhost');
%! s = shuttle('option', 'hostdir', [src '/']);
%! s = shuttle('option', 'localdir', [tempdir '/']);
%! [status, msg] = shuttle('download', 'station_levels.csv')
%! while status == 0 || status == 4
%!   pause(0.05);
%!   [status, progress, msg] = shuttle('progress', 'station_levels.csv');
%! end
%! [status, progress, msg] = shuttle('clear', 'station_levels.csv')
