% SHUTTLE_BATCH  Run several downloads and uploads at once and wait for all.
%
%   status = shuttle_batch(jobs)
%   [status, msg] = shuttle_batch(jobs, Name, Value, ...)
%
% Starts every transfer of JOBS (each from the default options and those
% of its URL, as SHUTTLE_GET and SHUTTLE_PUT do), then waits for all of them with one
% progress bar and one time limit (see SHUTTLE_WAIT) and clears them. The
% transfers run side by side in the transfer program, at most 32.
%
% Inputs:
%   jobs   N-by-3 cell, one row per transfer:
%            {'get', URL, FILE}   download URL to FILE (a file or folder)
%            {'put', FILE, URL}   upload FILE to URL
%          The remote file names must differ (shuttle keeps its transfers
%          by that name).
%   Name/Value pairs: as SHUTTLE_GET, for every transfer ('password',
%          'proxy', 'checkcert', ..., 'progress', 'timeout')
%
% Outputs:
%   status  N-by-1 int32, one per row: 3 done, 2 failed or stopped, 1
%           refused by the transfer program (e.g. 'Cannot create more
%           than 32 requests.')
%   msg     N-by-1 cell: '' for each done, else why
%
% Errors (identifier limnotrace:shuttle_batch:REASON):
%   usage      no JOBS given
%   jobs       JOBS is not an N-by-3 cell of 'get'/'put' rows, or holds
%              more than 32 rows
%   same_name  two rows name the same remote file
%   and those of SHUTTLE_GET and SHUTTLE_PUT for a row (then the
%   transfers started before it are cleared, which stops them)
%
% Example:
%   dst = tempname(); mkdir(dst);
%   jobs = {'get', ['file://' limnotrace_sample('station_levels.csv')], dst
%           'get', ['file://' limnotrace_sample('sample.idc')], dst};
%   [status, msg] = shuttle_batch(jobs, 'progress', true, 'timeout', 60)
%   % status = [3; 3]
%
% See also SHUTTLE_GET, SHUTTLE_PUT, SHUTTLE_WAIT, SHUTTLE.
function [status, msg] = shuttle_batch(jobs, varargin)
  if nargin < 1
    error('limnotrace:shuttle_batch:usage', 'Usage: [status, msg] = shuttle_batch(jobs, Name, Value, ...)');
  end
  if ~iscell(jobs) || columns(jobs) ~= 3 || rows(jobs) > 32 || ...
     ~all(ismember(jobs(:, 1), {'get', 'put'}))
    error('limnotrace:shuttle_batch:jobs', ...
          'JOBS must be an N-by-3 cell of {''get'', URL, FILE} and {''put'', FILE, URL} rows, at most 32.');
  end
  opts = transfer_args('shuttle_batch', varargin);
  n = rows(jobs);
  remotes = cell(n, 1);
  for k = 1:n
    [url, file] = job_parts(jobs(k, :));
    t = shuttle_url(url);
    remotes{k} = t.name;
    if isempty(t.name) && strcmp(jobs{k, 1}, 'put') && ischar(file)
      [~, base, ext] = fileparts(file);
      remotes{k} = [base ext];
    end
  end
  [~, first] = unique(remotes);
  if numel(first) < n
    twice = remotes{setdiff(1:n, first)(1)};
    error('limnotrace:shuttle_batch:same_name', 'Two transfers name the remote file "%s".', twice);
  end

  status = zeros(n, 1, 'int32');
  msg = repmat({''}, n, 1);
  started = false(n, 1);
  for k = 1:n
    [url, file] = job_parts(jobs(k, :));
    try
      if strcmp(jobs{k, 1}, 'get')
        [status(k), msg{k}, remotes{k}] = transfer_start('shuttle_get', 'download', url, file, opts);
      else
        [status(k), msg{k}, remotes{k}] = transfer_start('shuttle_put', 'upload', url, file, opts);
      end
    catch err
      for j = find(started)'
        [~] = shuttle('clear', remotes{j});
      end
      rethrow(err);
    end
    started(k) = any(status(k) == [0 4]);
    if ~started(k)
      [~] = shuttle('clear', remotes{k});
    end
  end
  if any(started)
    [status(started), msg(started)] = shuttle_wait(remotes(started), 'progress', opts.progress, ...
                                                   'timeout', opts.timeout);
  end
end

% URL and local file of one row, whichever way it goes.
function [url, file] = job_parts(row)
  if strcmp(row{1}, 'get')
    url = row{2};
    file = row{3};
  else
    url = row{3};
    file = row{2};
  end
end

%!test
%! dst = tempname(); mkdir(dst);
%! jobs = {'get', ['file://' limnotrace_sample('station_levels.csv')], dst
%!         'get', ['file://' limnotrace_sample('sample.idc')], dst
%!         'get', 'file:///limnotrace/no/such/file.csv', dst};
%! [status, msg] = shuttle_batch(jobs);
%! assert(status(1:2), int32([3; 3]));
%! assert(status(3) ~= 3);
%! assert(exist(fullfile(dst, 'sample.idc'), 'file'), 2);
%! confirm_recursive_rmdir(false, 'local'); rmdir(dst, 's');
%!error id=limnotrace:shuttle_batch:same_name shuttle_batch({'get', 'file:///a/x.csv', tempdir; 'get', 'file:///b/x.csv', tempdir})
%!error id=limnotrace:shuttle_batch:jobs shuttle_batch({'copy', 'file:///a/x.csv', tempdir})
%!demo
%! dst = tempname(); mkdir(dst);
%! jobs = {'get', ['file://' limnotrace_sample('station_levels.csv')], dst
%!         'get', ['file://' limnotrace_sample('sample.wsl')], dst};
%! [status, msg] = shuttle_batch(jobs, 'progress', true)
