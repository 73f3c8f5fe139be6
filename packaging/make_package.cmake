# Writes the Octave package LIMN_OUT/limnotrace-LIMN_VERSION.tar.gz from the
# checkout LIMN_SRC: DESCRIPTION, INDEX, NEWS and COPYING, and src/ holding
# the project's CMake build (the top-level CMakeLists.txt, cmake/, toolbox/,
# the sample files of examples/ and every top-level folder with a
# CMakeLists.txt but the tests, benchmarks and fuzz targets) with the driver
# packaging/src.mk as its Makefile. A new module's folder is taken along
# without a change here.
#   cmake -DLIMN_SRC=... -DLIMN_OUT=... -DLIMN_VERSION=... -DLIMN_FUNCTIONS="a b"
#         -DLIMN_SAMPLES="examples/x ..." -P make_package.cmake
foreach(v LIMN_SRC LIMN_OUT LIMN_VERSION LIMN_FUNCTIONS LIMN_SAMPLES)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "make_package.cmake: ${v} is required")
  endif()
endforeach()
separate_arguments(functions UNIX_COMMAND "${LIMN_FUNCTIONS}")
separate_arguments(samples UNIX_COMMAND "${LIMN_SAMPLES}")

set(stage ${LIMN_OUT}/package)
set(root ${stage}/limnotrace)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${root}/src)

string(TIMESTAMP LIMN_DATE "%Y-%m-%d" UTC)
string(REPLACE ";" ", " LIMN_FUNCTION_LIST "${functions}")
configure_file(${LIMN_SRC}/packaging/DESCRIPTION.in ${root}/DESCRIPTION @ONLY)
configure_file(${LIMN_SRC}/packaging/COPYING ${root}/COPYING COPYONLY)
configure_file(${LIMN_SRC}/packaging/NEWS ${root}/NEWS COPYONLY)
set(index "limnotrace >> Limnotrace field-logger import, transfers and file tools\nLimnotrace functions\n")
foreach(m ${functions})
  string(APPEND index " ${m}\n")
endforeach()
file(WRITE ${root}/INDEX "${index}")

configure_file(${LIMN_SRC}/packaging/src.mk ${root}/src/Makefile COPYONLY)
configure_file(${LIMN_SRC}/CMakeLists.txt ${root}/src/CMakeLists.txt COPYONLY)
file(COPY ${LIMN_SRC}/cmake ${LIMN_SRC}/toolbox DESTINATION ${root}/src)
foreach(f ${samples})
  get_filename_component(dir ${f} DIRECTORY)
  file(COPY ${LIMN_SRC}/${f} DESTINATION ${root}/src/${dir})
endforeach()
file(GLOB entries RELATIVE ${LIMN_SRC} ${LIMN_SRC}/*)
foreach(e ${entries})
  if(e MATCHES "^(tests|bench|fuzz|cmake|toolbox)$" OR NOT IS_DIRECTORY ${LIMN_SRC}/${e})
    continue()
  endif()
  # A build folder inside the checkout is never a source folder.
  if(EXISTS ${LIMN_SRC}/${e}/CMakeLists.txt AND NOT EXISTS ${LIMN_SRC}/${e}/CMakeCache.txt)
    # The links' fuzz targets and seeds stay out, as fuzz/ does.
    file(COPY ${LIMN_SRC}/${e} DESTINATION ${root}/src PATTERN fuzz EXCLUDE)
  endif()
endforeach()

set(tarball ${LIMN_OUT}/limnotrace-${LIMN_VERSION}.tar.gz)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${tarball} limnotrace
  WORKING_DIRECTORY ${stage} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not write ${tarball}")
endif()
file(REMOVE_RECURSE ${stage})
message(STATUS "Octave package: ${tarball}")
