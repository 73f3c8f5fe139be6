function label = limn_idc_label(unit)
  % The axis label of an IDC channel: its name from the file and its unit.
  % An IDC file names its channels after the Keller sensors (P1, P2: the
  % pressure sensors, recorded in bar; T, TOB1, TOB2: the temperatures, in
  % degrees Celsius) and gives their measuring ranges, but no unit of its
  % own; a channel of another name keeps its name alone.
  units = {'^P\d*$', 'bar'; '^(T|TOB\d*)$', '°C'};
  label = unit.text;
  for k = 1:rows(units)
    if ~isempty(regexp(unit.text, units{k, 1}, 'once'))
      label = sprintf('%s (%s)', unit.text, units{k, 2});
      return;
    end
  end
end
