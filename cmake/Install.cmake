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
install(FILES ${limn_help_files} DESTINATION ${LIMN_INSTALL_DIR})
# Only what is installed, for the Octave package's build.
add_custom_target(limn_deliverables)
add_dependencies(limn_deliverables ${limn_install_targets})

# The lists for the tests and the package script.
string(REPLACE ";" "," limn_modules_commas "${LIMN_MODULES}")
string(REPLACE ";" "," limn_programs_commas "${LIMN_PROGRAMS}")
string(REPLACE ";" " " limn_modules_words "${LIMN_MODULES}")

# The Octave package: build/limnotrace-<version>.tar.gz (`make package`).
add_custom_target(octave_package
  COMMAND ${CMAKE_COMMAND} -DLIMN_SRC=${CMAKE_SOURCE_DIR} -DLIMN_OUT=${CMAKE_BINARY_DIR}
    -DLIMN_VERSION=${PROJECT_VERSION} "-DLIMN_MODULES=${limn_modules_words}"
    -P ${CMAKE_SOURCE_DIR}/packaging/make_package.cmake
  VERBATIM)
