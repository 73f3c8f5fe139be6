# The runtime library is compiled once per string-length constant and host
# kind. trk_library(NAME MAXLEN HOST) makes a static library NAME;
# HOST is MEX (copy inside a module), CONSOLE (inside a program) or
# HYBRID (the shared libtrk64.so, serving modules and programs alike).
function(trk_library name maxlen host)
  cmake_parse_arguments(T "SHARED;HOST_UNLINKED" "" "" ${ARGN})
  get_property(srcs GLOBAL PROPERTY TRK_SOURCES)
  get_property(mex_srcs GLOBAL PROPERTY TRK_MEX_SOURCES)
  if(T_SHARED)
    add_library(${name} SHARED ${srcs} ${mex_srcs})
  else()
    add_library(${name} STATIC ${srcs})
    if(NOT host STREQUAL "CONSOLE")
      target_sources(${name} PRIVATE ${mex_srcs})
    endif()
  endif()
  target_compile_definitions(${name} PUBLIC MAX_STRLEN=${maxlen} TRK_HOST_${host}=1)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/lib/include)
  target_link_libraries(${name} PUBLIC limn_platform)
  if(host STREQUAL "MEX" AND T_HOST_UNLINKED)
    # MEX headers only: the module's loader provides the calls.
    target_include_directories(${name} SYSTEM PUBLIC ${OCTAVE_INCLUDE_DIR})
  elseif(host STREQUAL "MEX")
    target_link_libraries(${name} PUBLIC octave_mex)
  elseif(host STREQUAL "HYBRID")
    target_include_directories(${name} SYSTEM PRIVATE ${OCTAVE_INCLUDE_DIR})
  endif()
endfunction()
