# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (POSIX threads
# variant, so std::thread and std::mutex work). Libraries built for Windows
# (wxWidgets, libpng, GoogleTest, nlohmann-json) are looked up only below
# VT_WIN_DEPS_PREFIX, programs only on the build machine. Test binaries run
# through wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VT_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VT_MINGW_TRIPLET}-windres)

# Toolchain files are read again for every try_compile; the environment
# carries the prefix there.
if(NOT VT_WIN_DEPS_PREFIX AND DEFINED ENV{VT_WIN_DEPS_PREFIX})
  set(VT_WIN_DEPS_PREFIX $ENV{VT_WIN_DEPS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${VT_MINGW_TRIPLET})
if(VT_WIN_DEPS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${VT_WIN_DEPS_PREFIX})
  set(ENV{VT_WIN_DEPS_PREFIX} ${VT_WIN_DEPS_PREFIX})
  if(EXISTS ${VT_WIN_DEPS_PREFIX}/bin/wx-config)
    set(wxWidgets_CONFIG_EXECUTABLE ${VT_WIN_DEPS_PREFIX}/bin/wx-config CACHE FILEPATH "")
  endif()
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No DLLs of the compiler runtime to ship beside the programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(VT_WINE NAMES wine wine64)
if(VT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VT_WINE})
endif()
