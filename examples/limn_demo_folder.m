function folder = limn_demo_folder()
  % The folder the demo writes into: the one scripts/demo.sh names, or the
  % temporary folder when a demo file runs alone.
  folder = getenv('LIMN_DEMO_OUT');
  if isempty(folder)
    folder = tempdir();
  end
end
