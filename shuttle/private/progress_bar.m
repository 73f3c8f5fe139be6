function progress_bar(percent, label)
  % One console line, redrawn in place: [#####.....]  42 %  LABEL.
  width = 30;
  filled = round(width * double(percent) / 100);
  printf('\r[%s%s] %3d %%  %s', repmat('#', 1, filled), repmat('.', 1, width - filled), round(double(percent)), label);
  fflush(stdout);
end
