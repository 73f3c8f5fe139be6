% IDCIMPORT  Import a Keller IDC logger file: measurements and device information.
%
%   data = idcimport(file)
%   [data, info] = idcimport(file)
%   [data, info, msg] = idcimport(file)
%   [...] = idcimport(name, folder)       reads the file folder/name
%
% The file's data check sum is verified; a damaged or hostile file is
% refused with a message, never with a crash or an error.
%
% Inputs:
%   file     path of the IDC file (a char row; no NUL character)
%   name     file name, with folder: the folder that holds it
%
% Outputs:
%   data     N-by-4 double matrix, one row per measurement:
%              column 1  time, MATLAB serial date (days; datestr works)
%              column 2  channel number
%              column 3  measured value
%              column 4  record word of the record
%            the scalar 0 when the import failed
%   info     1-by-1 structure describing the device (39 fields; numbers
%            are doubles, NaN where the file gives no value):
%              device_version          'major.minor'
%              group, class            device group and class
%              serial_no               serial number
%              water_level_configured  water level configuration number
%              device_id, comment      identification and comment texts
%              battery_capacity        battery capacity
%              available_channels      available-channel mask
%              p1_min, p1_max, p2_min, p2_max, t_min, t_max,
%              tob1_min, tob1_max, tob2_min, tob2_max   measuring ranges
%              device_type             'SG' or 'VG'
%              conversion              level conversion: 'o', 'e', 'f', 'g'
%              installation_depth, height_of_wellhead, offset,
%              water_density, measured_value, depth_to_water
%                                      level conversion values
%              start_time              start of recording, serial date
%              stop_time               stop value as stored
%              rec_fast_mod_counter, rec_fix_counter, rec_mod_counter,
%              rec_mod_channel         recording intervals
%              recorded_channels, record_mode   what and how it records
%              rec_endless, water_level_converted,
%              air_pressure_compensated         flags, 0 or 1
%              units                   1-by-C structure array, one element
%                                      per channel: channel (number), text
%                                      (its name), offset, multiplier
%            after a failure the fields are empty
%   msg      empty after a clean import, else the reason or a warning
%
% Messages (msg):
%   "File NAME not found."       no such file (data is 0)
%   "Fopen( 'NAME') failed."     not a regular file or not readable
%   "File is invalid!!!"         its identification block is damaged
%   "File appears to be corrupt (data check sum is invalid)."   not an
%                                IDC file, or a damaged or cut one
%   "Invalid record count N in data block."
%   "Data block is too short"    a warning: data holds what was read
%   Argument errors (data is 0, the message last; a call without outputs
%   is one):
%   "One or two inputs required."
%   "One to three outputs required."
%   "Input must not contain NUL characters."
%   "Input data too long (max. N B)."  a file name of more than 400
%                                      characters (a folder: 199)
% idcimport never raises an error.
%
% Example:
%   [data, info, msg] = idcimport(limnotrace_sample('sample.idc'));
%   if isequal(data, 0), error(msg); end
%   printf('%s: channels %s\n', info.device_id, strjoin({info.units.text}, ', '));
%   p1 = data(data(:,2) == 1, :);
%   plot(p1(:,1), p1(:,3)); datetick('x');
%   title(sprintf('%s (serial %d)', info.device_id, info.serial_no));
%
% See also WSLIMPORT, COUNTLINES, DATESTR.

%!test
%! [data, info, msg] = idcimport(limnotrace_sample('sample.idc'));
%! assert(msg, '');
%! assert(columns(data), 4);
%! assert(rows(data) > 0);
%! assert(numel(fieldnames(info)), 39);
%! assert(sort(unique(data(:, 2)))', sort([info.units.channel]));
%!test
%! [data, info, msg] = idcimport('no_such_file.idc', tempdir);
%! assert(data, 0);
%! assert(isempty(info.units));
%! assert(~isempty(strfind(msg, 'not found')));
%!demo
%! [data, info, msg] = idcimport(limnotrace_sample('sample.idc'));
%! printf('%s, serial %d: %d records\n', info.device_id, info.serial_no, rows(data));
%! for u = info.units
%!   v = data(data(:, 2) == u.channel, 3);
%!   printf('  channel %d (%s): %d values from %.3f to %.3f\n', u.channel, u.text, numel(v), min(v), max(v));
%! end
