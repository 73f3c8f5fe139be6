% PROXYFIND  The web proxy the network prescribes (Web Proxy Auto-Discovery).
%
%   proxy = proxyfind()
%   [proxy, msg] = proxyfind()
%
% Finds the network's proxy auto-configuration script (option 252 of a
% current DHCP lease of an interface that is up, else the DNS name
% wpad.<domain> for each domain suffix of this computer, longest first, down
% to the registered domain: never wpad.co.uk or wpad.com), downloads it and
% asks it which proxy serves the build's test address. The script runs in
% the program proxyfind32 beside this module, in a sandbox with a time and a
% memory limit, never inside Octave.
%
% Inputs: none.
%
% Outputs:
%   proxy  'host:port' of the proxy, or '' when the script answers DIRECT
%          or the lookup fails.
%   msg    '' after a proxy answer; 'DIRECT' after a DIRECT answer; else
%          why there is no proxy (below).
%
% Messages (msg; the first two end in a line feed):
%   "Failed to get proxy information from WPAD server."
%          the network offers no script
%   "Failed to download proxy script from 'URL'."   (and a blank) the
%          script could not be fetched (http/https only, 1 MiB, 30 s)
%   "Unknown proxy response: TEXT"   the script's whole answer, when it
%          names a proxy without a port
%   "PAC script failed: TEXT"        the script threw or has no answer
%   "PAC script exceeded its time limit of N ms."
%   "PAC script exceeded its memory limit of N bytes."
%   "No input arguments expected."   any input; proxy is ''
%   "One or two output arguments required."   three or more outputs
% No Octave error is raised.
%
% Example:
%   [proxy, msg] = proxyfind();
%   if ~isempty(proxy)
%     parts = strsplit(proxy, ':');
%     status = shuttle('option', 'proxyname', parts{1});
%     status = shuttle('option', 'proxyport', str2double(parts{2}));
%   elseif ~strcmp(msg, 'DIRECT')
%     warning('No proxy found: %s', msg);
%   end
%
% See also SHUTTLE.

%!test
%! [proxy, msg] = proxyfind(1);
%! assert({proxy, msg}, {'', 'No input arguments expected.'});
%!test
%! [proxy, msg] = proxyfind();
%! assert(~(isempty(proxy) && isempty(msg)));
%!demo
%! [proxy, msg] = proxyfind()
