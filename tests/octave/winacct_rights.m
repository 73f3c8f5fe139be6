function r = winacct_rights(folder, varargin)
  % A rights structure of a file (folder false) or a folder (true) with the
  % named fields true and every other false.
  if folder
    names = {'GENERIC_READ', 'GENERIC_WRITE', 'GENERIC_EXECUTE', 'GENERIC_ALL', 'traverse_folder', ...
             'list_folder', 'read_attrib', 'read_ext_attrib', 'create_files', 'create_subfolders', ...
             'write_attrib', 'write_ext_attrib', 'delete_subfolders', 'delete', 'read_permissions', ...
             'change_permissions', 'take_ownership'};
  else
    names = {'GENERIC_READ', 'GENERIC_WRITE', 'GENERIC_EXECUTE', 'GENERIC_ALL', 'execute_file', ...
             'read_data', 'read_attrib', 'read_ext_attrib', 'write_data', 'append_data', ...
             'write_attrib', 'write_ext_attrib', 'delete', 'read_permissions', ...
             'change_permissions', 'take_ownership'};
  end
  r = cell2struct(num2cell(false(numel(names), 1)), names, 1);
  for k = 1:numel(varargin)
    if ~isfield(r, varargin{k})
      error('limn:test', 'no rights field %s', varargin{k});
    end
    r.(varargin{k}) = true;
  end
end
