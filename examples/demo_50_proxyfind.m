% proxyfind: the proxy this network prescribes, or why there is none.
% Without a proxy auto-configuration script on the network (the usual case
% at home or in a container) the answer is no proxy and the reason. The
% network facts the module also exports (addresses, gateways, name servers)
% have C linkage for programs that load it; Octave reaches only proxyfind.
[proxy, msg] = proxyfind();
if ~isempty(proxy)
  printf('proxyfind() = ''%s'': the network''s script names this proxy\n', proxy);
elseif strcmp(msg, 'DIRECT')
  printf('proxyfind() = '''': the network''s script answers DIRECT (no proxy)\n');
elseif ~isempty(msg)
  printf('proxyfind() = '''': no proxy, %s\n', strtrim(msg));
else
  error('demo:proxyfind', 'proxyfind gave neither a proxy nor a reason');
end
% An input is refused: the reason comes in msg, no Octave error is raised.
[proxy, msg] = proxyfind('www.example.com');
printf('proxyfind(''www.example.com'') = ''%s'' (%s)\n', proxy, msg);
