# Cross build for 64-bit Windows with mingw-w64 (posix threads), run under
# wine64 by ctest and by the build's own test steps.
#   cmake -S . -B build-win64 --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LIMN_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

find_program(LIMN_WINE64 NAMES wine64 wine PATHS /usr/lib/wine NO_CACHE)
if(LIMN_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LIMN_WINE64})
endif()
