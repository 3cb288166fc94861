# Cross build of tessaro.exe for 64-bit Windows with Debian's MinGW-w64 (posix threads:
# std::shared_mutex needs them). scripts/build-windows.sh prepares the dependencies and uses it:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTQ_WINDOWS_DEPS_DIR=<prefix>
#     -DTQ_HOST_TOOLS_DIR=<native tq_embed and tq_prepare_metadata>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# yaml-cpp, libzip, GoogleTest and the header-only libraries, built or linked there by the
# script; zlib comes from Debian's MinGW package.
set(TQ_WINDOWS_DEPS_DIR ${CMAKE_CURRENT_LIST_DIR}/../build-windows/deps CACHE PATH
  "MinGW builds of the libraries tessaro needs")
set(CMAKE_FIND_ROOT_PATH ${TQ_WINDOWS_DEPS_DIR} /usr/x86_64-w64-mingw32)
# Libraries, headers and CMake packages only from the Windows side: a host header such as
# glibc's in /usr/include must never reach the MinGW compiler. Programs from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${TQ_WINDOWS_DEPS_DIR}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# Wine runs the Windows programs the build or CTest start (the test listing, the tests),
# through a runner that tells a program Wine failed to start from a failed test.
find_program(TQ_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(TQ_WINE64 NAMES wine64)
if(TQ_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh
    ${TQ_WINE64})
endif()
