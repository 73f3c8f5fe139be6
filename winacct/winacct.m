% WINACCT  Accounts, groups, file permissions, drives, shares and open files.
%
%   result = winacct(operation, ...)
%   [result, msg] = winacct(operation, ...)
%
% The operation's name comes first (any letter case), then exactly its
% inputs. winacct never raises an error: a failure gives an empty result
% (false, -1 or an empty text as listed) and the reason in msg. The module
% runs with your rights only: it sees the accounts the name service shows
% you and the open files of processes you may inspect, and changes the
% permissions of files you own (root may change all).
%
% Inputs: OPERATION (a char row, any letter case) and exactly the inputs
% listed with it below.
% Outputs: result as listed with each operation; msg empty on success,
% else the reason.
%
% Accounts and groups (the name service: local files and directories):
%   'get_user'                     your logon name (character row)
%   'check_user',  NAME            true when NAME is a user account
%   'check_group', NAME            true when NAME is a group ('Everyone' too)
%   'get_users'                    N-by-2 cell: user names, full names (normal
%                                  accounts only: root and the uid range of
%                                  ordinary users; no service or machine accounts)
%   'get_groups'                   N-by-2 cell: group names, comments (empty)
%   'get_members',     GROUP       N-by-1 cell: the users of GROUP (primary and
%                                  listed members)
%   'get_memberships', USER        N-by-1 cell: the groups of USER, primary first
%
% File permissions (POSIX ACLs):
%   'get_permission',  PATH, ACCOUNT   rights structure: what ACCOUNT may do with
%                                      PATH (a user with all its groups)
%   'get_permissions', PATH            N-by-1 cell of access-entry structures
%   'set_permission',  PATH, ACCOUNT, RIGHTS, INHERITANCE   grant RIGHTS
%   'deny_permission', PATH, ACCOUNT, RIGHTS, INHERITANCE   take RIGHTS away
%   'reset_permission', PATH, ACCOUNT, RIGHTS, INHERITANCE  remove ACCOUNT's
%                                      entries (RIGHTS are checked, not used)
%   'get_inherit_block', PATH          true when inheritance is blocked
%   'set_inherit_block', PATH, FLAG    set (true) or lift (false) the block
% The three changing operations and 'set_inherit_block' return msg as their
% result: empty on success.
% ACCOUNT is a user name, a group name ('@NAME' for the group when a user
% has the same name), or 'Everyone' (all others).
%
% Drives, shares and open files:
%   'open_file',  PATH, MODE, SHARE    int32 file number, -1 on failure. MODE as
%                                      fopen's ('rb', 'r+b', 'wb', 'ab', ...);
%                                      SHARE: 16 deny read and write, 32 deny
%                                      write, 48 deny read, 64 deny nothing.
%                                      Another open that conflicts (of any
%                                      process using winacct) fails with
%                                      "Fopen( 'PATH') failed."
%   'close_file', NUMBER               msg; an unknown NUMBER is ignored
%   'get_location', PATH               location structure
%   'get_open_files', SERVER, BASE     N-by-1 cell of open-file structures: files
%                                      held open at or below the folder BASE on
%                                      this machine (SERVER 'localhost' or its name).
%                                      It prints two empty lines to the command
%                                      window, one per pass over the processes
%                                      (one pass counts, one fills the cell); they
%                                      are intended.
%
% Structures:
%   rights of a file, 16 logical fields in this order:
%     GENERIC_READ GENERIC_WRITE GENERIC_EXECUTE GENERIC_ALL execute_file
%     read_data read_attrib read_ext_attrib write_data append_data
%     write_attrib write_ext_attrib delete read_permissions
%     change_permissions take_ownership
%   rights of a folder, 17 logical fields in this order:
%     GENERIC_READ GENERIC_WRITE GENERIC_EXECUTE GENERIC_ALL traverse_folder
%     list_folder read_attrib read_ext_attrib create_files create_subfolders
%     write_attrib write_ext_attrib delete_subfolders delete read_permissions
%     change_permissions take_ownership
%   As input every field must be there, logical, and no other (any order).
%   Reading rights selects r, writing, appending and creating w, executing
%   and traversing x; the attribute, delete, permission and ownership fields
%   alone change nothing (docs/platform.md has the whole table).
%   inheritance, 4 logical fields: files folders no_propagate inherit_only
%     (files or folders on a folder: the entry also goes into the folder's
%     default ACL, which new files and folders in it start with;
%     inherit_only: only there).
%   access entry: account, account_type ('user', 'group', 'computer' or
%     'unknown'), access_mode ('grant'), permissions (rights structure),
%     inheritance (inheritance structure)
%   location: drive_type ('removable disc', 'non-removable disc',
%     'network file share', 'CD-ROM disc', 'RAM disc' or 'Unknown or invalid
%     drive'), server, share, file_name (the path on the server, when the
%     mount tells it)
%   open file: file, user, permissions ('write', 'read' or 'none'), locks
%
% Messages (msg):
%   "One or more inputs required."
%   "N input arguments required for OPERATION."   wrong count of inputs, or
%                                  an unknown operation (N is -1 then)
%   "One or two outputs required."
%   "Input argument must be a structure."   RIGHTS or INHERITANCE is not one
%   "Input argument must contain N fields instead of M."
%   "Input field NAME missing or invalid."
%   "Input field NAME is not a logical value"
%   "Fopen( 'PATH') failed."       open_file met a conflicting share, a
%                                  missing file or a folder
%   "Symbolic link PATH and its target belong to different accounts."
%                                  a changing operation or open_file on
%                                  another account's link to a file not its own
%   "Limnotrace requires Linux 3.15 or higher with /proc mounted!"
% Always ask for msg and check it before using result: after a failure
% result is empty ('' or an empty cell), and indexing it fails.
%
% Example:
%   % in a folder of your own, with your own account
%   me = winacct('get_user')                          % who am I
%   [ok, msg] = winacct('check_group', 'root')        % true: root is a group
%   folder = tempname(); mkdir(folder);
%   [r, msg] = winacct('get_permission', folder, me);
%   if ~isempty(msg), error(msg); end                 % r is '' after a failure
%   printf('I may create files there: %d\n', r.create_files);
%   r.create_files = true; r.list_folder = true; r.traverse_folder = true;
%   inh = struct('files', true, 'folders', true, 'no_propagate', false, ...
%                'inherit_only', false);
%   msg = winacct('set_permission', folder, 'Everyone', r, inh)    % '' = granted
%   msg = winacct('reset_permission', folder, 'Everyone', r, inh)  % '' = revoked
%   file = fullfile(folder, 'site1.csv');
%   fclose(fopen(file, 'w'));
%   [fid, msg] = winacct('open_file', file, 'rb', 32);  % hold open: nobody
%   [open, msg] = winacct('get_open_files', 'localhost', folder)  % may write it
%   msg = winacct('close_file', fid)
%   [loc, msg] = winacct('get_location', file)          % drive type, server
%
% See also FOPEN, FILEATTRIB, GETENV, SHUTTLE.

%!test
%! [status, name] = system('id -un');
%! [me, msg] = winacct('get_user');
%! assert({me, msg}, {strtrim(name), ''});
%!test
%! [r, msg] = winacct('no_such_operation', 'x');
%! assert(msg, '-1 input arguments required for no_such_operation.');
%!demo
%! me = winacct('get_user')
%! groups = winacct('get_memberships', me)
