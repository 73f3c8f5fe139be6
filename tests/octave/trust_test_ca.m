function trust = trust_test_ca(helper, folder)
  % Puts the test CA that `helper` made in `folder` into the system's CA
  % folder until the returned object goes. That needs root; without it the
  % test is skipped.
  if getuid() ~= 0
    error('limn:skip', 'trusting the test CA in the system''s CA folder needs root');
  end
  [rc, link] = system(sprintf('"%s" trust "%s"', helper, folder));
  expect_eq(rc, 0, ['CA trusted: ' link]);
  link = strtrim(link);
  trust = onCleanup(@() unlink(link));
end
