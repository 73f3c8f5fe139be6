# Fails when a source file outside platform/posix/ includes a POSIX-only
# header, unless EXCEPTIONS lists it (or a folder holding it) with a reason.
#   cmake -DROOT=<tree> -DEXCEPTIONS=<list file> -P check_posix_headers.cmake
# List lines: "<path or folder/> | <reason>"; '#' starts a comment.
if(NOT ROOT OR NOT EXCEPTIONS)
  message(FATAL_ERROR "ROOT and EXCEPTIONS are needed")
endif()

set(posix_headers
  "unistd\\.h" "fcntl\\.h" "sys/[a-z_/]+\\.h" "pwd\\.h" "grp\\.h" "strings\\.h" "termios\\.h" "dirent\\.h" "dlfcn\\.h"
  "pthread\\.h" "sched\\.h" "signal\\.h" "poll\\.h" "spawn\\.h" "langinfo\\.h" "acl/libacl\\.h" "netdb\\.h"
  "arpa/[a-z_]+\\.h" "netinet/[a-z_]+\\.h" "net/[a-z_]+\\.h" "ifaddrs\\.h" "link\\.h" "syslog\\.h" "utmpx?\\.h"
  "mntent\\.h" "ftw\\.h" "fnmatch\\.h" "glob\\.h" "wordexp\\.h" "semaphore\\.h" "mqueue\\.h" "aio\\.h"
  "linux/[a-z_]+\\.h" "limn/posix_acl\\.h")
list(JOIN posix_headers "|" alternatives)
set(include_re "^[ \t]*#[ \t]*include[ \t]*[<\"](${alternatives})[>\"]")

set(allowed)
file(STRINGS "${EXCEPTIONS}" lines)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  if(line MATCHES "^[ \t]*([^ \t|]+)[ \t]*\\|[ \t]*[^ \t]")
    list(APPEND allowed "${CMAKE_MATCH_1}")
  elseif(NOT line MATCHES "^[ \t]*$")
    message(FATAL_ERROR "${EXCEPTIONS}: an exception needs a reason after '|': ${line}")
  endif()
endforeach()

# Build folders are left out before the walk, and links are not followed:
# a Wine prefix in a build folder links its drive z: to /.
cmake_policy(SET CMP0009 NEW)
file(GLOB top RELATIVE "${ROOT}" LIST_DIRECTORIES true "${ROOT}/*")
set(sources)
foreach(entry IN LISTS top)
  if(entry MATCHES "^(build.*|\\.git)$" OR IS_SYMLINK "${ROOT}/${entry}")
    continue()
  endif()
  if(IS_DIRECTORY "${ROOT}/${entry}")
    file(GLOB_RECURSE found_here RELATIVE "${ROOT}" LIST_DIRECTORIES false
      "${ROOT}/${entry}/*.c" "${ROOT}/${entry}/*.cc" "${ROOT}/${entry}/*.cpp" "${ROOT}/${entry}/*.h"
      "${ROOT}/${entry}/*.hpp")
    list(APPEND sources ${found_here})
  elseif(entry MATCHES "\\.(c|cc|cpp|h|hpp)$")
    list(APPEND sources "${entry}")
  endif()
endforeach()
set(found 0)
foreach(source IN LISTS sources)
  if(source MATCHES "^(build[^/]*|platform/posix|\\.git)/")
    continue()
  endif()
  set(excepted FALSE)
  foreach(entry IN LISTS allowed)
    if(source STREQUAL entry OR (entry MATCHES "/$" AND source MATCHES "^${entry}"))
      set(excepted TRUE)
    endif()
  endforeach()
  if(excepted)
    continue()
  endif()
  file(STRINGS "${ROOT}/${source}" includes REGEX "${include_re}")
  foreach(include IN LISTS includes)
    string(STRIP "${include}" include)
    message("${source}: ${include}")
    math(EXPR found "${found} + 1")
  endforeach()
endforeach()
if(found GREATER 0)
  message(FATAL_ERROR "${found} POSIX-only include(s) outside platform/posix/; move the calls behind "
                      "platform/include/limn or list the file in ${EXCEPTIONS} with its reason")
endif()
message("No POSIX-only include outside platform/posix/ and the listed exceptions")
