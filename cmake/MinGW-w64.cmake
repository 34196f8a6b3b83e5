# Cross-compiling for 64-bit Windows with Debian's mingw-w64 compilers, the
# variant with POSIX threads (winpthreads), which std::thread needs.
#
# Programs link statically: libgcc, libstdc++ and winpthreads go into each
# .exe, so that it runs with no DLL beside it. Libraries and headers are
# looked for only below CMAKE_FIND_ROOT_PATH (the prefix the dependencies
# were built into, and the compiler's own), programs only on the build host.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(RUVELT_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RUVELT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RUVELT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${RUVELT_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${RUVELT_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${RUVELT_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${RUVELT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
