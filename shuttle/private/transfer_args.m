function opts = transfer_args(caller, args)
  % The name/value pairs of shuttle_get, shuttle_put, shuttle_wait and
  % shuttle_batch, checked; unknown names and bad values raise
  % limnotrace:CALLER:option.
  opts = struct('password', '', 'proxy', '', 'proxyuser', '', 'proxypass', '', ...
                'checkcert', true, 'checkhost', true, 'maxspeed', 0, 'pubkey', '', ...
                'privkey', '', 'knownhosts', '', 'progress', false, 'timeout', Inf, 'wait', true);
  if mod(numel(args), 2) ~= 0
    fail(caller, 'Options come in name/value pairs.');
  end
  for k = 1:2:numel(args)
    name = args{k};
    value = args{k + 1};
    if ~ischar(name) || ~isfield(opts, lower(name))
      fail(caller, 'Unknown option ''%s''.', text_of(name));
    end
    name = lower(name);
    switch name
      case {'checkcert', 'checkhost', 'progress', 'wait'}
        if ~(islogical(value) || isnumeric(value)) || ~isscalar(value)
          fail(caller, 'Option ''%s'' takes true or false.', name);
        end
        value = logical(value);
      case 'timeout'
        if ~isnumeric(value) || ~isscalar(value) || ~(value >= 0)
          fail(caller, 'Option ''timeout'' takes a number of seconds, 0 or more (Inf: none).');
        end
      case 'maxspeed'
        if ~isnumeric(value) || ~isscalar(value) || ~(value >= 0) || value ~= fix(value) || value > intmax('int32')
          fail(caller, 'Option ''maxspeed'' takes bytes per second, a whole number (0: no limit).');
        end
      case 'proxy'
        if ~ischar(value) || (~isempty(value) && isempty(regexp(value, '^(\[[0-9A-Fa-f:.]+\]|[^:\[\]]+):[0-9]{1,5}$', 'once')))
          fail(caller, 'Option ''proxy'' takes ''host:port''.');
        end
      otherwise
        if ~ischar(value) || (~isempty(value) && rows(value) ~= 1) || any(value < 32 | value == 127)
          fail(caller, 'Option ''%s'' takes a char row without control characters.', name);
        end
    end
    opts.(name) = value;
  end
end

function t = text_of(name)
  if ischar(name)
    t = name;
  else
    t = class(name);
  end
end

function fail(caller, varargin)
  error(['limnotrace:' caller ':option'], varargin{:});
end
