% SHUTTLE_URL  Split a transfer URL into the options of SHUTTLE.
%
%   t = shuttle_url(url)
%
% Reads scheme://user@host:port/folder/name and returns the pieces as
% shuttle's options take them. Percent escapes (%20, %40, ...) are decoded:
% shuttle encodes the names again when it builds the URL.
%
% Inputs:
%   url   a char row: ftp, ftps, http, https, sftp, scp, tftp or file URL.
%         An IPv6 address is written in brackets (http://[::1]:8080/x);
%         a file URL names an absolute path (file:///data/x.csv, or
%         file://localhost/data/x.csv).
%
% Outputs:
%   t     structure with the fields
%           proto      the scheme in lower case (shuttle's 'proto')
%           hostname   the host ('localhost' for file), brackets kept
%                      around an IPv6 address
%           hostport   the port, a double (0: the protocol's default)
%           hostuser   the user before '@' ('' without one)
%           hostdir    the folder part of the path, ending in '/'
%           name       the file name after the last '/' ('' when the URL
%                      ends in '/')
%
% Errors (identifier limnotrace:shuttle_url:REASON):
%   not_text            the URL is not a char row
%   control_character   it holds a NUL, CR, LF or another control character
%   scheme              no 'scheme://' or a scheme shuttle does not speak
%   password            a password inside the URL (give it as 'password')
%   user                a user name with a raw second '@' (write %40)
%   host                no host, a bad IPv6 literal, or a file URL's host
%                       other than localhost
%   port                a port that is not a number from 1 to 65535
%   path                a '..' segment, a query or fragment ('?', '#'), a
%                       bad escape, or an escape that makes '/' or '\' or
%                       a control character
%
% Example:
%   t = shuttle_url('sftp://logger@data.example.org:2222/incoming/site 1.csv')
%   t = shuttle_url('http://[::1]:8080/levels/today.csv');
%   printf('%s on port %d\n', t.hostname, t.hostport);
%
% See also SHUTTLE_GET, SHUTTLE_PUT, SHUTTLE.
function t = shuttle_url(url)
  if ~ischar(url) || (~isempty(url) && rows(url) ~= 1)
    fail('not_text', 'The URL must be a char row.');
  end
  if any(url < 32 | url == 127)
    fail('control_character', 'The URL must not hold control characters (NUL, CR, LF, ...).');
  end
  m = regexp(url, '^([A-Za-z][A-Za-z0-9+.-]*)://(.*)$', 'tokens', 'once');
  if isempty(m)
    fail('scheme', 'The URL "%s" does not begin with scheme://.', url);
  end
  proto = lower(m{1});
  rest = m{2};
  if ~any(strcmp(proto, {'ftp', 'ftps', 'http', 'https', 'sftp', 'scp', 'tftp', 'file'}))
    fail('scheme', 'Scheme "%s" is not one of ftp, ftps, http, https, sftp, scp, tftp, file.', proto);
  end
  if any(rest == '?' | rest == '#')
    fail('path', 'The URL "%s" holds a query or fragment, which a file transfer cannot send.', url);
  end
  slash = find(rest == '/', 1);
  if isempty(slash)
    authority = rest;
    path = '/';
  else
    authority = rest(1:slash - 1);
    path = rest(slash:end);
  end

  user = '';
  at = find(authority == '@');
  if numel(at) > 1
    fail('user', 'The URL "%s" holds more than one "@" before its host: write "@" in a user name as %%40.', url);
  elseif numel(at) == 1
    user = authority(1:at - 1);
    authority = authority(at + 1:end);
    if any(user == ':')
      fail('password', 'The URL holds a password: give it as the option ''password''.');
    end
    user = unescape(user, 'user');
    if isempty(user)
      fail('user', 'The URL "%s" has an empty user name before "@".', url);
    end
  end

  port = 0;
  if ~isempty(authority) && authority(1) == '['
    bracket = find(authority == ']', 1);
    if isempty(bracket) || isempty(regexp(authority(2:bracket - 1), '^[0-9A-Fa-f:.]*:[0-9A-Fa-f:.]*$', 'once'))
      fail('host', 'The URL "%s" holds a bad IPv6 address.', url);
    end
    host = authority(1:bracket);
    port_text = authority(bracket + 1:end);
    if ~isempty(port_text) && port_text(1) ~= ':'
      fail('host', 'The URL "%s" holds text after its IPv6 address.', url);
    end
  else
    colon = find(authority == ':');
    if numel(colon) > 1
      fail('host', 'The URL "%s" holds a bare IPv6 address: write it in brackets.', url);
    end
    if isempty(colon)
      host = authority;
      port_text = '';
    else
      host = authority(1:colon - 1);
      port_text = authority(colon:end);
    end
    if ~isempty(regexp(host, '[^A-Za-z0-9._~!$&''()*+,;=-]', 'once'))
      fail('host', 'The host name "%s" holds characters a host name cannot have.', host);
    end
  end
  if ~isempty(port_text)
    digits = port_text(2:end);
    if isempty(regexp(digits, '^[0-9]{1,5}$', 'once')) || str2double(digits) < 1 || str2double(digits) > 65535
      fail('port', 'The port "%s" is not a number from 1 to 65535.', digits);
    end
    port = str2double(digits);
  end

  if strcmp(proto, 'file')
    if ~isempty(user) || port ~= 0 || ~any(strcmpi(host, {'', 'localhost'}))
      fail('host', 'A file URL names a path on this computer: file:///path or file://localhost/path.');
    end
    host = 'localhost';
  elseif isempty(host)
    fail('host', 'The URL "%s" names no host.', url);
  end

  segments = strsplit(path, '/');
  decoded = cellfun(@(s) unescape(s, 'path'), segments, 'UniformOutput', false);
  if any(strcmp(decoded, '..'))
    fail('path', 'The path "%s" holds a ".." segment.', path);
  end
  t = struct('proto', proto, 'hostname', host, 'hostport', port, 'hostuser', user, ...
             'hostdir', [strjoin(decoded(1:end - 1), '/') '/'], 'name', decoded{end});
end

% Percent escapes decoded; one that makes a separator or a control
% character would change what the name means.
function out = unescape(text, what)
  if ~isempty(regexp(text, '%(?![0-9A-Fa-f]{2})', 'once'))
    fail(what, 'Bad percent escape in "%s".', text);
  end
  [parts, hex] = regexp(text, '%([0-9A-Fa-f]{2})', 'split', 'tokens');
  codes = cellfun(@(h) hex2dec(h{1}), hex);
  if any(codes < 32 | codes == 127 | codes == '/' | codes == '\')
    fail(what, 'The escape in "%s" makes a control character, "/" or "\\".', text);
  end
  out = parts{1};
  for k = 1:numel(codes)
    out = [out char(codes(k)) parts{k + 1}];
  end
end

function fail(reason, varargin)
  error(['limnotrace:shuttle_url:' reason], varargin{:});
end

%!test
%! t = shuttle_url('sftp://logger@data.example.org:2222/incoming/site%201.csv');
%! assert(t, struct('proto', 'sftp', 'hostname', 'data.example.org', 'hostport', 2222, ...
%!                  'hostuser', 'logger', 'hostdir', '/incoming/', 'name', 'site 1.csv'));
%!test
%! t = shuttle_url('file:///tmp/levels.csv');
%! assert({t.proto, t.hostname, t.hostdir, t.name}, {'file', 'localhost', '/tmp/', 'levels.csv'});
%!error id=limnotrace:shuttle_url:scheme shuttle_url('example.org/levels.csv')
%!error id=limnotrace:shuttle_url:user shuttle_url('ftp://a@b@example.org/x')
%!error id=limnotrace:shuttle_url:port shuttle_url('http://example.org:65536/x')
%!error id=limnotrace:shuttle_url:path shuttle_url('http://example.org/a/../x')
%!demo
%! t = shuttle_url('https://reader@data.example.org:8443/loggers/site%201/levels.csv')
