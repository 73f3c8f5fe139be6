function [status, msg, remote] = transfer_start(caller, direction, url, file, opts)
  % Starts one transfer from the default options, with those the URL and
  % OPTS give. DIRECTION is 'download' or 'upload'. Returns shuttle's
  % answer to the start and the transfer's name.
  t = shuttle_url(url);
  if strcmp(direction, 'download')
    if isempty(t.name)
      error(['limnotrace:' caller ':no_name'], 'The URL "%s" names no file.', url);
    end
    if isempty(file)
      file = t.name;
    elseif isfolder(file) || any(file(end) == '/')
      file = fullfile(file, t.name);
    end
    [folder, base, ext] = fileparts(make_absolute_filename(file));
    if ~isfolder(folder)
      error(['limnotrace:' caller ':no_folder'], 'The folder "%s" does not exist.', folder);
    end
    remote = t.name;
  else
    file = make_absolute_filename(file);
    if exist(file, 'file') ~= 2 || isfolder(file)
      error(['limnotrace:' caller ':no_file'], 'The file "%s" does not exist.', file);
    end
    [folder, base, ext] = fileparts(file);
    remote = t.name;
    if isempty(remote)
      remote = [base ext];
    end
  end
  local = [base ext];

  if shuttle('progress', remote) ~= 1
    error(['limnotrace:' caller ':busy'], ...
          'A transfer named "%s" is still held: clear it first (shuttle(''clear'', ''%s'')).', remote, remote);
  end
  % A 'clear' (of this free name: it answers 1 and changes nothing) makes
  % the next option start from the defaults, whatever was set before.
  [~] = shuttle('clear', remote);  % one output: a call without any is refused
  [proxyname, proxyport] = split_proxy(opts.proxy);
  settings = {'proto', t.proto; 'hostname', t.hostname; 'hostport', t.hostport; 'hostdir', t.hostdir; ...
              'hostuser', t.hostuser; 'hostpass', opts.password; 'localdir', [folder '/']; ...
              'proxyname', proxyname; 'proxyport', proxyport; 'proxyuser', opts.proxyuser; ...
              'proxypass', opts.proxypass; 'maxspeed', opts.maxspeed; 'checkcert', opts.checkcert; ...
              'checkhost', opts.checkhost; 'pubkey', opts.pubkey; 'privkey', opts.privkey; ...
              'knownhosts', opts.knownhosts};
  for k = 1:rows(settings)
    if isempty(settings{k, 2})
      continue;  % the default, which shuttle takes only by leaving it out
    end
    [status, msg] = shuttle('option', settings{k, :});
    if status ~= 0
      error(['limnotrace:' caller ':refused'], 'shuttle refused option ''%s'': %s', settings{k, 1}, msg);
    end
  end
  [status, msg] = shuttle(direction, remote, local);
  if status == -1
    error(['limnotrace:' caller ':refused'], 'shuttle refused the %s of "%s": %s', direction, remote, msg);
  end
end

function [name, port] = split_proxy(proxy)
  name = '';
  port = 0;
  if ~isempty(proxy)
    colon = find(proxy == ':', 1, 'last');
    name = proxy(1:colon - 1);
    port = str2double(proxy(colon + 1:end));
  end
end
