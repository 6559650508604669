# Cross-builds for 64-bit Windows with mingw-w64 (POSIX threads, for std::thread), linked
# statically so that the programs need no mingw DLLs beside them. Libraries for the target
# (a Qt built for it, say) are found in CMAKE_PREFIX_PATH, searched as part of the target's root.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(ZLIB_USE_STATIC_LIBS ON)  # the zlib that the static Qt needs: its archive, not its DLL
# Tests and other programs built here run under wine, with its server kept between them.
cmake_path(SET CMAKE_CROSSCOMPILING_EMULATOR NORMALIZE
  "${CMAKE_CURRENT_LIST_DIR}/../scripts/lib/wine-run")
