% SHUTTLE_WAIT  Wait for started transfers to end, then clear them.
%
%   status = shuttle_wait(names)
%   [status, msg] = shuttle_wait(names, Name, Value, ...)
%
% Polls shuttle('progress', ...) for every named transfer until none is
% starting (0) or running (4), optionally drawing one console progress bar
% over all of them, then calls shuttle('clear', ...) on each, which frees
% the name. The outcome of each is its last poll. When the time limit
% passes first, the transfers still running are cleared at once, which
% stops them: their outcome is the answer of that clear (status 2,
% "Transfer stopped by clear before it completed.").
%
% Inputs:
%   names   the transfers' names (the remote file names given to
%           'download' or 'upload'): a char row or a cell array of them
%   Name/Value pairs:
%     'progress'  true: draw a progress bar on the console (default false)
%     'timeout'   seconds to wait at most (default Inf)
%
% Outputs:
%   status  int32, one per name (same size as a cell input): 3 finished,
%           2 failed or stopped, 1 unknown name or refused
%   msg     the message of each (a char row for a char input, else a cell)
%
% Errors (identifier limnotrace:shuttle_wait:REASON):
%   names    names is not a char row or a cell array of char rows
%   option   an unknown name or a bad value among the Name/Value pairs
%
% Example:
%   src = fileparts(limnotrace_sample('station_levels.csv'));
%   s = shuttle('option', 'proto', 'file');
%   s = shuttle('option', 'hostname', 'localhost');
%   s = shuttle('option', 'hostdir', [src '/']);
%   s = shuttle('option', 'localdir', [tempdir '/']);
%   s = shuttle('download', 'station_levels.csv');
%   [status, msg] = shuttle_wait('station_levels.csv', 'timeout', 60)
%
% See also SHUTTLE_GET, SHUTTLE_BATCH, SHUTTLE.
function [status, msg] = shuttle_wait(names, varargin)
  single = ischar(names);
  if single
    names = {names};
  end
  if ~iscell(names) || ~all(cellfun(@(n) ischar(n) && rows(n) <= 1, names(:)))
    error('limnotrace:shuttle_wait:names', 'The names must be a char row or a cell array of char rows.');
  end
  opts = transfer_args('shuttle_wait', varargin);
  status = zeros(size(names), 'int32');
  msg = repmat({''}, size(names));
  percent = zeros(size(names));
  running = true(size(names));
  started = tic();
  while any(running(:))
    for k = find(running(:))'
      [status(k), percent(k), msg{k}] = shuttle('progress', names{k});
      running(k) = status(k) == 0 || status(k) == 4;
      if ~running(k)
        percent(k) = 100;
      end
    end
    if opts.progress
      progress_bar(mean(percent(:)), sprintf('%d of %d done', nnz(~running), numel(names)));
    end
    if ~any(running(:)) || toc(started) >= opts.timeout
      break;
    end
    pause(0.05);
  end
  if opts.progress
    printf('\n');
  end
  % An ended transfer's last poll is its outcome; one still running
  % answers the clear that stops it.
  for k = 1:numel(names)
    if running(k)
      [status(k), ~, msg{k}] = shuttle('clear', names{k});
    else
      [~] = shuttle('clear', names{k});
    end
  end
  if single
    msg = msg{1};
  end
end

%!test
%! [status, msg] = shuttle_wait('limnotrace_no_such_transfer.csv');
%! assert(status, int32(1));
%!error id=limnotrace:shuttle_wait:names shuttle_wait(42)
%!error id=limnotrace:shuttle_wait:option shuttle_wait({'a.csv'}, 'speed', 1)
%!demo
%! src = fileparts(limnotrace_sample('station_levels.csv'));
%! s = shuttle('option', 'proto', 'file');
%! s = shuttle('option', 'hostname', 'localhost');
%! s = shuttle('option', 'hostdir', [src '/']);
%! s = shuttle('option', 'localdir', [tempdir '/']);
%! s = shuttle('download', 'station_levels.csv');
%! [status, msg] = shuttle_wait('station_levels.csv', 'progress', true)
