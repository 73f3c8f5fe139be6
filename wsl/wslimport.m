% WSLIMPORT  Import an In-Situ WSL logger file: measurements, device information and units.
%
%   data = wslimport(file)
%   [data, info] = wslimport(file)
%   [data, info, msg] = wslimport(file)
%
% The file is read by the program wslagent32, which every call starts
% beside this module and which ends with the call. Logs in the binary layout
% and in the hex-line text container are read alike.
%
% Inputs:
%   file  path of the WSL log file (a char row; no NUL, CR or LF character)
%
% Outputs:
%   data  N-by-(C+1) double matrix: column 1 the time stamps as serial dates
%         (datenum) in the zone's standard time (TZ; no daylight saving
%         shift), columns 2 to C+1 the values of the C channels. An empty
%         text ('') when the import failed.
%   info  1-by-1 structure describing the log ('' when the import failed):
%         device_id          logger model, e.g. 'Level TROLL 700'
%         serial_no          device serial number (uint32)
%         firmware_version   firmware version, e.g. 2.15
%         latitude, longitude, elevation   the device's position
%         device_name, site_name           names given on the device
%         logtype            'linear', 'linearavg', 'fastlinear', 'steplinear',
%                            'logarithmic', 'event' or 'count'
%         logname            the log's name
%         start_time         log start, serial date
%         stop_time          log stop, serial date; 0 when the log has none
%         recorded_channels  number of columns of data (channels + 1)
%         interval, duration          schedule in seconds (uint32)
%         avg_count, sample_interval  averaging settings (uint32)
%         comment            the log's notes, one line each, each ended by a
%                            line feed, with local date and time in front
%                            (at most 512 characters; '' without notes)
%         units              1-by-(C+1) structure array, element 1 for the
%                            time column, with the fields channel (column
%                            number), text (unit, e.g. 'PSI'), description
%                            (unit name), parameter (e.g. 'Pressure'),
%                            sensor, serial_no (sensor serial, uint32)
%   msg   the reason of a failure; empty after a clean import.
%
% Messages (msg):
%   "Input file FILE not found."        the file does not exist
%   "File name must not contain line breaks."
%   "One input arguments required."     no input, or more than one
%   "One, two or three output arguments required."
%   "Unit count too high: TEXT; logs of more than 8 channels cannot be imported."
%   "Invalid input: TEXT"               the agent's reply could not be read
%   the agent's own reason for a file it cannot read (not a log, no
%   records), such as "Error -2130575355: unable to load log file.";
%   the agent's messages are also printed, as 'Error: MESSAGE. '.
% wslimport never raises an error: check msg (or isempty(data)).
%
% Example:
%   [data, info, msg] = wslimport(limnotrace_sample('sample.wsl'));
%   if isempty(data), error(msg); end
%   plot(data(:,1), data(:,2)); datetick('x');
%   ylabel(sprintf('%s (%s)', info.units(2).parameter, info.units(2).text));
%   title(sprintf('%s, serial %d', info.device_id, info.serial_no));
%
% See also IDCIMPORT.

%!test
%! [data, info, msg] = wslimport(limnotrace_sample('sample.wsl'));
%! assert(msg, '');
%! assert(columns(data), numel(info.units));
%! assert(rows(data) > 0);
%! assert(numel(fieldnames(info)), 19);
%!test
%! [data, info, msg] = wslimport(fullfile(tempdir, 'limnotrace_no_such_file.wsl'));
%! assert({data, info}, {'', ''});
%! assert(~isempty(strfind(msg, 'not found')));
%!demo
%! [data, info, msg] = wslimport(limnotrace_sample('sample.wsl'));
%! printf('%s, serial %d, site %s: %d records\n', info.device_id, info.serial_no, info.site_name, rows(data));
%! for u = info.units(2:end)
%!   printf('  column %d: %s (%s), %.3f .. %.3f\n', u.channel, u.parameter, u.text, ...
%!          min(data(:, u.channel)), max(data(:, u.channel)));
%! end
