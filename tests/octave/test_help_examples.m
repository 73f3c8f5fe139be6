% Every example runs as written: the Example section of `help NAME` of
% every function (LIMN_FUNCTIONS) and every piece of Octave code in the
% README, each in a workspace and temporary folder of its own. The README
% tells users to "pkg load limnotrace"; here the build's folder is already
% on the path, so that line is left out (tests/package runs it for real).
% Also the demo's IDC axis labels.
function test_help_examples()
  functions = strsplit(getenv('LIMN_FUNCTIONS'), ',');
  expect_eq(isempty(functions{1}), false, 'LIMN_FUNCTIONS set');
  for f = functions
    run_example(['help ' f{1}], help_examples(f{1}));
  end
  blocks = readme_examples(fullfile(getenv('LIMN_SRC'), 'README.md'));
  expect_eq(rows(blocks) > 5, true, 'README code found');
  for k = 1:rows(blocks)
    code = regexprep(blocks{k, 2}, '(?m)^pkg load limnotrace.*$', '');
    run_example(blocks{k, 1}, code);
  end
  [~] = shuttle('finished', 'now');
  idc_axis_labels();
end

% The demo's IDC plot labels each panel with the channel's name from the
% file and the unit of its sensor kind.
function idc_axis_labels()
  addpath(fullfile(getenv('LIMN_SRC'), 'examples'));
  [data, info, msg] = idcimport(limnotrace_sample('sample.idc'));
  expect_eq(msg, '', 'sample.idc imported');
  expect_eq(arrayfun(@limn_idc_label, info.units, 'UniformOutput', false), {'P1 (bar)', 'TOB1 (°C)'}, ...
            'IDC axis labels');
  expect_eq(limn_idc_label(struct('text', 'CH7')), 'CH7', 'a channel of no known kind keeps its name');
end
