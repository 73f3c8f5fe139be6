# Shared by the mingw-w64 toolchain files; LIMN_MINGW_TRIPLE names the target.
# The posix-thread compilers give C++ std::thread and std::mutex.
set(CMAKE_C_COMPILER ${LIMN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LIMN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LIMN_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LIMN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every deliverable carries the MinGW runtime (libgcc, libstdc++,
# winpthread) inside, so a MATLAB machine needs nothing but the DLLs and
# programs we ship.
set(limn_mingw_static "-static-libgcc -static-libstdc++ -static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${limn_mingw_static}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${limn_mingw_static}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${limn_mingw_static}")
