# What a user installs, one line per deliverable. Everything lands in one
# folder (build/bin, the installed folder, the Octave package's folder), so
# that each module finds its agents beside its own file and every object
# finds libtrk64.so through $ORIGIN.
#
# Modules: the target NAME_mex and its help text NAME.m in the folder of the
# CMakeLists.txt that makes the module (comments only: Octave and MATLAB
# show the help of a MEX function from the .m file of its name beside it).
set(LIMN_MODULES
  countlines
  charcells
  idcimport
  wslimport
  shuttle
  winacct
  proxyfind)
# Agents and programs: the executable targets, named as their files.
set(LIMN_PROGRAMS
  wslagent32
  shuttle64
  proxyfind32
  wincheck32
  devprobe32)
# Shared libraries.
set(LIMN_LIBRARIES
  trk64)
# Functions written in Octave's language, shipped beside the modules (paths
# from the source folder); those in private/ are seen only by their neighbours.
set(LIMN_FUNCTIONS
  shuttle/shuttle_get.m
  shuttle/shuttle_put.m
  shuttle/shuttle_wait.m
  shuttle/shuttle_batch.m
  shuttle/shuttle_url.m
  toolbox/limnotrace_sample.m)
set(LIMN_PRIVATE_FUNCTIONS
  shuttle/private/transfer_args.m
  shuttle/private/transfer_start.m
  shuttle/private/transfer_run.m
  shuttle/private/progress_bar.m)
# Sample files for the help examples, tests and demos, in samples/.
set(LIMN_SAMPLES
  examples/sample.idc
  examples/sample.wsl
  examples/station_levels.csv)

# The folder under the prefix; the Octave package sets "." (its own prefix
# is the package's architecture folder).
set(LIMN_INSTALL_DIR lib/limnotrace CACHE STRING "Folder under the install prefix that holds modules, agents, library and help")

set(limn_install_targets ${LIMN_PROGRAMS} ${LIMN_LIBRARIES})
set(limn_help_files)
foreach(m ${LIMN_MODULES})
  get_target_property(dir ${m}_mex SOURCE_DIR)
  configure_file(${dir}/${m}.m ${LIMN_BIN_DIR}/${m}.m COPYONLY)
  list(APPEND limn_help_files ${dir}/${m}.m)
  list(APPEND limn_install_targets ${m}_mex)
endforeach()
# Installed objects find libtrk64.so beside themselves, wherever the folder
# is moved; a build folder's path never reaches an installed file.
set_target_properties(${limn_install_targets} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${limn_install_targets}
  RUNTIME DESTINATION ${LIMN_INSTALL_DIR}
  LIBRARY DESTINATION ${LIMN_INSTALL_DIR})
# The version function and the package's table of contents carry the
# version of project(); limnotrace.m shows that table for `help limnotrace`.
configure_file(${CMAKE_SOURCE_DIR}/toolbox/limnotrace_version.m.in ${LIMN_BIN_DIR}/limnotrace_version.m @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/toolbox/Contents.m.in ${LIMN_BIN_DIR}/Contents.m @ONLY)
file(READ ${LIMN_BIN_DIR}/Contents.m limn_contents)
file(WRITE ${CMAKE_BINARY_DIR}/limnotrace.m.new "${limn_contents}function limnotrace()\n  help('limnotrace');\nend\n\n%!assert (ischar (limnotrace_version ()))\n%!demo\n%! limnotrace\n")
configure_file(${CMAKE_BINARY_DIR}/limnotrace.m.new ${LIMN_BIN_DIR}/limnotrace.m COPYONLY)
list(APPEND limn_help_files ${LIMN_BIN_DIR}/limnotrace_version.m ${LIMN_BIN_DIR}/Contents.m ${LIMN_BIN_DIR}/limnotrace.m)
foreach(f ${LIMN_FUNCTIONS})
  get_filename_component(leaf ${f} NAME)
  configure_file(${CMAKE_SOURCE_DIR}/${f} ${LIMN_BIN_DIR}/${leaf} COPYONLY)
  list(APPEND limn_help_files ${CMAKE_SOURCE_DIR}/${f})
endforeach()
set(limn_private_files)
foreach(f ${LIMN_PRIVATE_FUNCTIONS})
  get_filename_component(leaf ${f} NAME)
  configure_file(${CMAKE_SOURCE_DIR}/${f} ${LIMN_BIN_DIR}/private/${leaf} COPYONLY)
  list(APPEND limn_private_files ${CMAKE_SOURCE_DIR}/${f})
endforeach()
set(limn_sample_files)
foreach(f ${LIMN_SAMPLES})
  get_filename_component(leaf ${f} NAME)
  configure_file(${CMAKE_SOURCE_DIR}/${f} ${LIMN_BIN_DIR}/samples/${leaf} COPYONLY)
  list(APPEND limn_sample_files ${CMAKE_SOURCE_DIR}/${f})
endforeach()
install(FILES ${limn_help_files} DESTINATION ${LIMN_INSTALL_DIR})
install(FILES ${limn_private_files} DESTINATION ${LIMN_INSTALL_DIR}/private)
install(FILES ${limn_sample_files} DESTINATION ${LIMN_INSTALL_DIR}/samples)
# Only what is installed, for the Octave package's build.
add_custom_target(limn_deliverables)
add_dependencies(limn_deliverables ${limn_install_targets})

# The lists for the tests and the package script.
string(REPLACE ";" "," limn_modules_commas "${LIMN_MODULES}")
string(REPLACE ";" "," limn_programs_commas "${LIMN_PROGRAMS}")
string(REPLACE ";" " " limn_modules_words "${LIMN_MODULES}")
# Every function a user calls: the modules and the Octave functions.
set(limn_function_names ${LIMN_MODULES})
foreach(f ${LIMN_FUNCTIONS})
  get_filename_component(name ${f} NAME_WE)
  list(APPEND limn_function_names ${name})
endforeach()
list(APPEND limn_function_names limnotrace_version limnotrace)
string(REPLACE ";" "," limn_functions_commas "${limn_function_names}")
string(REPLACE ";" " " limn_functions_words "${limn_function_names}")
string(REPLACE ";" " " limn_samples_words "${LIMN_SAMPLES}")

# The Octave package: build/limnotrace-<version>.tar.gz (`make package`).
add_custom_target(octave_package
  COMMAND ${CMAKE_COMMAND} -DLIMN_SRC=${CMAKE_SOURCE_DIR} -DLIMN_OUT=${CMAKE_BINARY_DIR}
    -DLIMN_VERSION=${PROJECT_VERSION} "-DLIMN_FUNCTIONS=${limn_functions_words}"
    "-DLIMN_SAMPLES=${limn_samples_words}"
    -P ${CMAKE_SOURCE_DIR}/packaging/make_package.cmake
  VERBATIM)
