# The Windows build (mingw-w64): the deliverables whose sources build for
# Windows so far, the Win32 platform layer and the MEX test host.
# `make windows` builds limn_windows in build-win64/.
set(LIMN_MATLAB_ROOT "" CACHE PATH
  "A MATLAB installation whose extern/include and mingw64 import libraries the modules use instead of the test host's")
set(LIMN_FUZZ OFF)
# C99 formats (%zu, %lld) in the runtime's printf family, as the library uses them.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)

if(LIMN_MATLAB_ROOT)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(limn_matlab_arch win64)
  else()
    set(limn_matlab_arch win32)
  endif()
  set(OCTAVE_INCLUDE_DIR ${LIMN_MATLAB_ROOT}/extern/include)
  find_library(LIMN_MATLAB_MX libmx.lib PATHS ${LIMN_MATLAB_ROOT}/extern/lib/${limn_matlab_arch}/mingw64
    REQUIRED NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(LIMN_MATLAB_MEX libmex.lib PATHS ${LIMN_MATLAB_ROOT}/extern/lib/${limn_matlab_arch}/mingw64
    REQUIRED NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  set(limn_mex_libs ${LIMN_MATLAB_MX} ${LIMN_MATLAB_MEX})
else()
  add_subdirectory(tests/winmex)
  set(OCTAVE_INCLUDE_DIR ${CMAKE_SOURCE_DIR}/tests/winmex/include)
  set(limn_mex_libs limn_libmx limn_libmex)
endif()

# The MEX API under the target name the library's build files link; the
# modules import from libmx.dll and libmex.dll as a MATLAB module does.
add_library(octave_mex INTERFACE)
target_include_directories(octave_mex SYSTEM INTERFACE ${OCTAVE_INCLUDE_DIR})
target_link_libraries(octave_mex INTERFACE ${limn_mex_libs})

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(LIMN_MEX_SUFFIX .mexw64)
else()
  set(LIMN_MEX_SUFFIX .mexw32)
endif()

# A MEX module: NAME.mexw64 (.mexw32) in bin/, exporting mexFunction only.
function(add_mex_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name}_mex MODULE ${M_SOURCES} ${CMAKE_SOURCE_DIR}/platform/win32/mex_module.def)
  set_target_properties(${name}_mex PROPERTIES
    OUTPUT_NAME ${name} PREFIX "" SUFFIX ${LIMN_MEX_SUFFIX}
    LIBRARY_OUTPUT_DIRECTORY ${LIMN_BIN_DIR})
  target_link_libraries(${name}_mex PRIVATE ${M_LIBS} octave_mex)
  target_link_options(${name}_mex PRIVATE -Wl,--no-undefined)
  if(NOT name IN_LIST limn_windows_pending)
    add_dependencies(limn_windows ${name}_mex)
  endif()
endfunction()

set(limn_windows_pending)

add_custom_target(limn_windows ALL)
if(TARGET limn_mexhost)
  add_dependencies(limn_windows limn_mexhost)
endif()

add_subdirectory(platform/win32 EXCLUDE_FROM_ALL)
add_dependencies(limn_windows limn_platform)
include(cmake/Trk.cmake)
add_subdirectory(lib EXCLUDE_FROM_ALL)
add_subdirectory(small EXCLUDE_FROM_ALL)
add_subdirectory(idc EXCLUDE_FROM_ALL)

# WSL import: the link's records and grammar, the reader and its agent
# wslagent32.exe, and the module wslimport, which starts the agent beside it.
add_subdirectory(links EXCLUDE_FROM_ALL)
add_subdirectory(wsl_agent EXCLUDE_FROM_ALL)
add_subdirectory(wsl EXCLUDE_FROM_ALL)
add_dependencies(limn_windows wslagent32)

# libtrk64.dll (libtrk32.dll in the 32-bit build) with its import library.
add_dependencies(limn_windows trk64)

# Tests are built where they run: in the 64-bit build, whose toolchain names
# wine64 as its emulator. The 32-bit build makes the deliverables only.
enable_testing()
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  return()
endif()
add_subdirectory(tests/platform/win32)
# The library's, the IDC decoder's and libtrk64.dll's tests.
add_subdirectory(tests/win32)
# The WSL reader's unit tests, cross-built and run under wine64 by ctest
# in this build. One ctest per test program ("wsl.unit_tests"): each Wine
# process costs a good part of a second to start, and one per case (362)
# took 100 s against 2 s for the whole program. The programs run in a Wine
# prefix of their own (the text tests change the user's formats and display
# settings for a while, which the comparisons in the shared prefix must not
# see), in Central European time (the zone the text tests are written for:
# Windows takes its zone from the system, not from the process's TZ).
if(TARGET GTest::gtest AND CMAKE_CROSSCOMPILING_EMULATOR AND NOT COMMAND add_unit_tests)
  if(NOT TARGET limn_test_support)
    add_library(limn_test_support INTERFACE)
    target_include_directories(limn_test_support INTERFACE ${CMAKE_SOURCE_DIR}/tests/support)
  endif()
  function(add_unit_tests name)
    cmake_parse_arguments(U "" "PREFIX" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${U_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${U_LIBS} GTest::gtest GTest::gtest_main)
    add_dependencies(limn_windows ${name})
    add_test(NAME ${U_PREFIX}unit_tests COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set_tests_properties(${U_PREFIX}unit_tests PROPERTIES
      ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-unit;WINEDEBUG=-all;TZ=Europe/Amsterdam" TIMEOUT 300)
  endfunction()
endif()
if(COMMAND add_unit_tests)
  add_subdirectory(tests/wsl_agent/logfile)
endif()
