# GNU Octave as the MEX host: headers and libraries through mkoctfile.
find_program(MKOCTFILE mkoctfile REQUIRED)
find_program(OCTAVE_CLI octave-cli REQUIRED)
execute_process(COMMAND ${MKOCTFILE} -p OCTINCLUDEDIR OUTPUT_VARIABLE OCTAVE_INCLUDE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${MKOCTFILE} -p OCTLIBDIR OUTPUT_VARIABLE OCTAVE_LIB_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
find_library(OCTINTERP_LIB octinterp PATHS ${OCTAVE_LIB_DIR} REQUIRED NO_DEFAULT_PATH)
find_library(OCTAVE_LIB octave PATHS ${OCTAVE_LIB_DIR} REQUIRED NO_DEFAULT_PATH)

add_library(octave_mex INTERFACE)
target_include_directories(octave_mex SYSTEM INTERFACE ${OCTAVE_INCLUDE_DIR})
target_link_libraries(octave_mex INTERFACE ${OCTINTERP_LIB} ${OCTAVE_LIB})

# A MEX module: NAME.mex in build/bin, exporting mexFunction and whatever its
# sources mark with TRK_API; bound to its own symbols so that two modules
# loaded together never share the library's state. Its exported names carry
# a version named after the module, so that no other object's reference
# (libtrk64.so's err_msg) binds to them.
function(add_mex_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name}_mex MODULE ${M_SOURCES})
  set_target_properties(${name}_mex PROPERTIES
    OUTPUT_NAME ${name} PREFIX "" SUFFIX ".mex"
    LIBRARY_OUTPUT_DIRECTORY ${LIMN_BIN_DIR})
  target_link_libraries(${name}_mex PRIVATE ${M_LIBS} octave_mex)
  target_link_options(${name}_mex PRIVATE -Wl,-Bsymbolic -Wl,--no-undefined -Wl,--default-symver)
endfunction()
